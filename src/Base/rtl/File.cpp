// The file interface: pseudo names of archive streams, and handles on files.
// Ordinary files go through a thin synchronous adapter over the platform file
// operations; archives wait for the executive file layer, so until then every
// archive operation reports that there is no default archive.
#include "Base/rtl/File.h"

#include <atomic>
#include <cstring>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Platform/PlatApi.h"
#include "Base/rtl/RtlApi.h"

namespace {

// FileKind and ArchiveKind share this key and CFileObject, so a key check alone does not tell a
// file handle from an archive handle. Where the difference matters, the object's archiveFile has
// to be looked at.
constexpr HandleAccessKey kFileKey = HandleKey("file");

// One open ordinary file: the platform file and what the adapter knows of it.
struct DiskFile {
    // Owned through CFileObject, whose destructor closes it before the record is deleted.
    ExeIoFile *io;
    // FileReadAll takes its read size from here, and FileWrite compares with it to choose between
    // growing and cutting.
    uint64_t contentLength;  // the size of the last content written, or the length at open
    uint64_t lastWriteTime;
    // Stored by AdapterDone and read by FlushAndWait; atomic, so the store and the read do not
    // race whichever thread the completion runs on.
    std::atomic<uint32_t> lastResult;  // of the adapter's last flush
};

// The object behind an HFile or HArchive (one per handle).
class CFileObject : public CHandleObject {
public:
    ~CFileObject() override;

    void *archiveFile = nullptr;  // the executive archive-file object (none yet)
    // Owned; deleted with the object.
    DiskFile *diskFile = nullptr;
    uint32_t fileId = 0;
    uint8_t stream = 0;
    // The caller's open flags. The read and write entry points check them on each call, and
    // kFileGrowSafe picks the write order.
    uint32_t mode = 0;
    uint32_t streamRef = 0;
    // Buffers from FileReadAll or FileReadText that FileFreeData has not taken back; must be 0
    // when the object dies.
    std::atomic<uint32_t> buffersOut{0};
};

using FileKind = THandleKind<HFile, CFileObject, kFileKey>;
using ArchiveKind = THandleKind<HArchive, CFileObject, kFileKey>;

// The default archive: not a reference; cleared when its object goes.
std::atomic<CFileObject *> g_defaultArchive{nullptr};

// The owner value is the DiskFile address that FileOpen passed to ExeIoFileOpen. Only flushes are
// recorded here, because the synchronous reads and writes return their result to the caller
// directly.
void AdapterDone(ExeIoFile *, uint32_t kind, const ExeIoCompletion *record, uintptr_t *owner) {
    if (kind == kExeIoFlush)
        reinterpret_cast<DiskFile *>(*owner)->lastResult.store(record->result);
}

// Flushes (setting the size first when asked) and waits; 0 or the failure.
uint32_t FlushAndWait(DiskFile *disk, uint64_t newSize) {
    const uint32_t seq = ExeIoFileFlush(disk->io, 1, newSize, 0);
    // The wait must come before the load below, or lastResult could still hold the outcome of an
    // earlier flush.
    ExeIoFileWait(disk->io, seq, kPlatInfinite);
    return disk->lastResult.load();
}

// Runs when the last reference is released, normally by closing the last handle.
CFileObject::~CFileObject() {
    ASSERTMSG(buffersOut.load() == 0, "File: buffers still out");
    // The exchange needs a variable it can overwrite. It clears the default only if that is this
    // object, and leaves another archive's registration alone.
    CFileObject *self = this;
    if (g_defaultArchive.compare_exchange_strong(self, nullptr))
        ASSERT(!PropGetContext());
    if (diskFile) {
        // The file is closed before the record goes, since its completion callback writes into
        // that record.
        ExeIoFileClose(diskFile->io, kExeIoKeepSize);
        delete diskFile;
    }
}

// The absolute form of an ordinary path; false when none can be made.
bool FullPath(FileName name, char16_t (&out)[kOsMaxPath]) {
    // A length of 0 means failure, and one of kOsMaxPath or more means the path did not fit in the
    // buffer.
    const uint32_t n = OsPathGetFullName(name, kOsMaxPath, out, nullptr);
    return n > 0 && n < kOsMaxPath;
}

// Two zero bytes follow the data, so it can be read as terminated narrow or 16-bit text. The sum
// is made in size_t so that it cannot wrap at 32 bits.
void *NewBuffer(uint32_t size) {
    auto *data = static_cast<uint8_t *>(MEM_ALLOC(size_t{size} + 2, 0));
    data[size] = 0;
    data[size + 1] = 0;
    return data;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
void FileIdToName(uint32_t id, char16_t out[3]) {
    // Stream 0 writes three units only, which is what lets the shorter buffer be passed on.
    FileIdToNameStream(id, 0, out);
}

// Writes id - 1 as two digits in base 0xFF00, low digit first, each raised by 0x100 so that no
// unit is zero or an ASCII character. Id 1 becomes 0x100, 0x100; id 0xFF01 becomes 0x100, 0x101.
void FileIdToNameStream(uint32_t id, uint8_t stream, char16_t out[4]) {
    ASSERT(out && id != 0 && id <= kFileMaxId);
    out[0] = static_cast<char16_t>(0x100 + (id - 1) % 0xFF00);
    out[1] = static_cast<char16_t>(0x100 + (id - 1) / 0xFF00);
    if (stream == 0) {
        out[2] = 0;
    } else {
        out[2] = static_cast<char16_t>(0x100 + stream);
        out[3] = 0;
    }
}

// The inverse of FileIdToNameStream; returns 0 for an ordinary path, which is how callers tell the
// two apart.
uint32_t FileIdFromName(FileName name, uint8_t *stream) {
    ASSERT(name);
    if (stream)
        *stream = 0;
    // The first unit is tested before the second, so an empty or one-character name is never read
    // past its terminator. The next test guards name[3] in the same way.
    if (name[0] < 0x100 || name[1] < 0x100)
        return 0;
    if (name[2] != 0 && (name[2] < 0x100 || name[3] != 0))
        return 0;
    if (stream && name[2] != 0)
        *stream = static_cast<uint8_t>((name[2] - 0x100) % 256);
    // Units 0x100, 0x101 give 1 * 0xFF00 + 0 + 1 = 0xFF01. The largest units, 0xFFFF twice, give
    // 0xFE010000, so the sum fits in 32 bits.
    return static_cast<uint32_t>(name[1] - 0x100) * 0xFF00u + static_cast<uint32_t>(name[0] - 0x100) + 1;
}

// ---------------------------------------------------------------------------
// Opening and deleting
// ---------------------------------------------------------------------------
HFile FileOpen(FileName name, uint32_t flags, uint32_t *error) {
    ASSERT(name && error);
    *error = 0;
    uint8_t stream;
    // Pseudo names leave here and are never resolved as paths.
    if (const uint32_t id = FileIdFromName(name, &stream))
        return FileOpenStream(nullptr, id, stream, flags, error);
    char16_t full[kOsMaxPath];
    if (!FullPath(name, full)) {
        *error = kFileErrNoFullPath;
        return nullptr;
    }
    // Allocated before the open because its address is the owner value handed to the callback, and
    // the open fills in its length and time.
    auto *disk = new DiskFile{};
    uint32_t ioFlags = (flags & kFileWrite) ? kExeIoOpenWrite : 0;
    if (flags & kFileSharedRead)
        ioFlags = kExeIoOpenSharedRead;
    uint32_t code = 0;
    disk->io = ExeIoFileOpen(full, AdapterDone, &code, ioFlags, reinterpret_cast<uintptr_t>(disk),
                             &disk->contentLength, &disk->lastWriteTime);
    if (!disk->io) {
        // No object owns the record yet, so it is deleted by hand.
        delete disk;
        *error = code;
        return nullptr;
    }
    // From here the object owns the record, and closing the last handle frees both.
    auto *object = new CFileObject;
    object->diskFile = disk;
    object->mode = flags;
    return FileKind::Create(object, "HFile");
}

HFile FileOpenId(uint32_t id, uint32_t flags, uint32_t *error) {
    return FileOpenStream(nullptr, id, 0, flags, error);
}

HFile FileOpenStream(HArchive archive, uint32_t id, uint8_t, uint32_t, uint32_t *error) {
    ASSERT(error && id != 0);
    *error = 0;
    if (archive)
        ArchiveKind::Get(archive);  // checks the handle
    // No archive object can exist before the executive file layer.
    *error = kFileErrNoDefaultArchive;
    return nullptr;
}

HArchive ArchiveOpen(FileName path, uint32_t, uint32_t *error, ArchiveOpenProgress) {
    ASSERT(path && error);
    ASSERTMSG(FileIdFromName(path) == 0, "File: an archive must have an ordinary path");
    *error = kFileErrNoDefaultArchive;
    return nullptr;
}

// Stores a plain pointer without a reference, so the archive can still be closed; its destructor
// then resets the default. A null handle clears it.
void FileSetDefaultArchive(HArchive archive) {
    ASSERT(!PropGetContext());
    CFileObject *object = archive ? ArchiveKind::Get(archive) : nullptr;
    // Rejects an ordinary file's handle, which passes the key check above.
    ASSERTMSG(!object || object->archiveFile, "File: the default archive must be an archive");
    g_defaultArchive.store(object);
}

uint32_t FileDelete(FileName name, uint32_t *error) {
    ASSERT(name && error);
    *error = 0;
    if (FileIdFromName(name)) {
        *error = kFileErrNoDefaultArchive;
        return 0;
    }
    char16_t full[kOsMaxPath];
    if (!FullPath(name, full)) {
        *error = kFileErrNoFullPath;
        return 0;
    }
    // Whatever the reason for a failed delete, the caller gets kExeAccessDenied.
    if (!ExeIoFileDelete(full)) {
        *error = kExeAccessDenied;
        return 0;
    }
    return 1;
}

// Deletes nothing and returns 0, but a stale archive handle still fails its check.
uint32_t FileDeleteId(HArchive archive, uint32_t id) {
    ASSERT(id != 0);
    if (archive)
        ArchiveKind::Get(archive);
    return 0;
}

uint32_t FileExistsByName(HArchive archive, FileName name) {
    ASSERT(name);
    uint8_t stream;
    const uint32_t id = FileIdFromName(name, &stream);
    // An ordinary path yields 0 without a look at the disk, so 0 does not mean that no such file
    // exists.
    return id ? FileIdExists(archive, id, stream) : 0;
}

uint32_t FileIdExists(HArchive archive, uint32_t id, uint8_t) {
    ASSERT(id != 0);
    if (archive)
        ArchiveKind::Get(archive);
    return 0;
}

uint32_t FileIdRange(HArchive archive, uint32_t id, uint32_t *lowest, uint32_t *highest) {
    ASSERT(id != 0 && lowest && highest);
    *lowest = *highest = 0;
    if (archive)
        ArchiveKind::Get(archive);
    return 0;
}

void ArchiveFlush(HArchive archive, uint32_t) {
    if (archive)
        ArchiveKind::Get(archive);
}

// ---------------------------------------------------------------------------
// Open files
// ---------------------------------------------------------------------------
uint64_t FileGetTime(HFile file) {
    CFileObject *object = FileKind::Get(file);
    ASSERT(object && object->diskFile);
    // The time stored when the file was opened; FileWrite does not refresh it.
    return object->diskFile->lastWriteTime;
}

// Accepts either handle kind, and the caller must know which pointer it gets. The handle's object
// keeps ownership of the file, so the pointer must not outlive it.
void *ArchiveGetEngine(HHandle handle) {
    auto *object = static_cast<CFileObject *>(HandleGetObject(handle, kFileKey));
    ASSERT(object);
    return object->archiveFile ? object->archiveFile : static_cast<void *>(object->diskFile->io);
}

// Not a probe for the open mode: a handle opened without kFileRead fails the assertion instead of
// returning 0.
uint32_t FileIsReadable(HFile file) {
    CFileObject *object = FileKind::Get(file);
    ASSERTMSG(object && (object->mode & kFileRead), "File: not open for reading");
    return 1;  // the adapter reads synchronously
}

void *FileReadAll(HFile file, uint32_t *size) {
    CFileObject *object = FileKind::Get(file);
    ASSERTMSG(object && (object->mode & kFileRead) && size, "File: not open for reading");
    DiskFile *disk = object->diskFile;
    ASSERT(disk);
    // Whole-file reads and writes are below 4 GiB.
    ASSERT(disk->contentLength < 0xFFFFFFFFu);
    *size = static_cast<uint32_t>(disk->contentLength);
    // Allocated even for an empty file, so the result is never null and must be given back like
    // any other.
    void *data = NewBuffer(*size);
    if (*size && ExeIoFileRead(disk->io, data, 0, *size, kExeIoSync, 0) != 0) {
        LogPrintf(2, "File read failed: %u bytes", *size);
        *size = 0;
        // After a failed read the buffer is made to look like empty text and is still handed out,
        // so the count and the caller's FileFreeData stay balanced.
        static_cast<uint8_t *>(data)[0] = 0;
        static_cast<uint8_t *>(data)[1] = 0;
    }
    object->buffersOut.fetch_add(1);
    return data;
}

// Returns 16-bit text that starts with the mark 0xFEFF, whatever the file's encoding. The size is
// in bytes and includes the mark but not the terminator.
char16_t *FileReadText(HFile file, uint32_t *size) {
    uint32_t bytes = 0;
    auto *data = static_cast<uint8_t *>(FileReadAll(file, &bytes));
    uint16_t first = 0;
    if (bytes >= 2)
        memcpy(&first, data, 2);
    if (bytes >= 2 && first == 0xFEFF) {
        *size = bytes;
        return reinterpret_cast<char16_t *>(data);
    }
    CFileObject *object = FileKind::Get(file);
    char16_t *text;
    if (bytes >= 2 && first == 0xFFFE) {
        text = static_cast<char16_t *>(NewBuffer(bytes));
        // Swaps each pair: bytes FE FF 00 41 become 0xFEFF, 0x0041. The mark is swapped along with
        // the text.
        for (uint32_t i = 0; i + 1 < bytes; i += 2)
            text[i / 2] = static_cast<char16_t>(data[i] << 8 | data[i + 1]);
        *size = bytes & ~1u;
    } else {
        // Narrow text, in the fixed narrow encoding (UTF-8).
        text = static_cast<char16_t *>(NewBuffer(2 * bytes + 2));
        text[0] = 0xFEFF;
        // UTF-8 never decodes to more 16-bit units than it has bytes, so one unit per byte plus
        // the mark is enough. The extra input byte is the terminator from NewBuffer.
        const uint32_t n = OsAnsiToWide(text + 1, reinterpret_cast<const char *>(data), static_cast<int32_t>(bytes + 1));
        text[1 + n] = 0;
        *size = 2 * (n + 1);
    }
    MemFree(data);  // the buffer count carries over to the text
    (void)object;
    return text;
}

void FileFreeData(HFile file, void *data) {
    CFileObject *object = FileKind::Get(file);
    ASSERTMSG(object && (object->mode & kFileRead) && data, "File: not open for reading");
    // Catches a surplus release. The pointer itself is not compared with the buffers handed out,
    // so it must come from a read on this file.
    ASSERT(object->buffersOut.load() > 0);
    object->buffersOut.fetch_sub(1);
    MemFree(data);
}

// Replaces the whole content. On failure contentLength keeps its old value, though the file may
// already be partly rewritten.
bool FileWrite(HFile file, const void *data, uint32_t size) {
    CFileObject *object = FileKind::Get(file);
    ASSERTMSG(object && (object->mode & kFileWrite) && (data || size == 0), "File: not open for writing");
    DiskFile *disk = object->diskFile;
    ASSERT(disk);
    const auto *bytes = static_cast<const uint8_t *>(data);
    const uint64_t old = disk->contentLength;
    uint32_t result = 0;
    if ((object->mode & kFileGrowSafe) && size > old) {
        // The appended tail is durable before the head is rewritten, so a
        // crash leaves the old content or a file whose head is still whole.
        const uint32_t c = static_cast<uint32_t>(old);
        // Growing from 100 to 150 bytes writes 100 to 149, flushes, then writes 0 to 99 and
        // flushes again. Each step runs only if the one before succeeded. From an empty file the
        // tail is everything, and the head write is skipped.
        result = ExeIoFileWrite(disk->io, bytes + c, c, size - c, kExeIoSync, 0);
        if (!result)
            result = FlushAndWait(disk, kExeIoKeepSize);
        if (!result && c)
            result = ExeIoFileWrite(disk->io, bytes, 0, c, kExeIoSync, 0);
        if (!result)
            result = FlushAndWait(disk, kExeIoKeepSize);
    } else {
        if (size)
            result = ExeIoFileWrite(disk->io, bytes, 0, size, kExeIoSync, 0);
        // A shorter content is written first and the file cut by the flush: from 100 to 40 bytes,
        // the flush sets the size to 40. Size 0 skips the write and only cuts.
        if (!result)
            result = FlushAndWait(disk, size < old ? size : kExeIoKeepSize);
    }
    if (result) {
        LogPrintf(2, "File write of %u bytes failed (error %u)", size, result);
        return false;
    }
    disk->contentLength = size;
    return true;
}
