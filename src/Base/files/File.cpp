// The file interface: pseudo names of archive streams, and handles on the
// file layer's objects. Every handle has its own file object; the work, and
// the sharing between handles on one file, is the file layer's.
#include "Base/files/File.h"

#include <atomic>
#include <cstring>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Prop.h"
#include "Platform/PlatApi.h"

// Turns file and archive handles into calls on the file layer's objects, and archive ids into
// short pseudo names and back. An open first tries its name as a pseudo name: an id leads to a
// stream of the default archive, anything else is made an absolute path. Either way a success ends
// in a new CFileObject holding one reference, which its destructor gives back. The calls on an
// open file fetch that object from the handle and pass on to the disk or the archive side. The
// default archive is shared state, set while no context is current and cleared when its object
// goes.
static_assert(kFileRead == kExeFileRead && kFileWrite == kExeFileWrite && kFileGrowSafe == kExeFileGrowSafe &&
                  kFileSharedRead == kExeFileSharedRead,
              "the mode flags pass through to the file layer");

namespace {

// Files and archives share this key, so ArchiveGetEngine can take either handle. The key therefore
// doesn't tell them apart; ArchiveFor and OpenFile do that by looking at the fields.
constexpr HandleAccessKey kFileKey = HandleKey("file");

// The object behind an HFile or HArchive (one per handle). An HFile has
// exactly one of the two executive objects; the HFile of a stream has the
// archive object and a nonzero id, an HArchive the archive object and id 0.
class CFileObject : public CHandleObject {
public:
    ~CFileObject() override;

    CExeArchiveFile *archiveFile = nullptr;  // a reference is held
    CExeDiskFile *diskFile = nullptr;        // a reference is held
    uint32_t fileId = 0;
    uint8_t stream = 0;
    // The flags given at open. The file layer gets them too, but the checks here read this copy,
    // and for an archive it decides whether its streams may be opened for writing.
    uint32_t mode = 0;
    uint32_t streamRef = 0;  // kept by the file layer's stream open and close
    std::atomic<uint32_t> buffersOut{0};
};

using FileKind = THandleKind<HFile, CFileObject, kFileKey>;
using ArchiveKind = THandleKind<HArchive, CFileObject, kFileKey>;

// The default archive: not a reference; cleared when its object goes.
std::atomic<CFileObject *> g_defaultArchive{nullptr};

CFileObject::~CFileObject() {
    ASSERTMSG(buffersOut.load() == 0, "File: buffers still out");
    // compare_exchange writes the value it found into its first argument, so it gets a copy of
    // this. It swaps only when this very object is the default archive; closing another handle
    // leaves the default as it is.
    CFileObject *self = this;
    if (g_defaultArchive.compare_exchange_strong(self, nullptr))
        ASSERT(!PropGetContext());
    if (archiveFile) {
        // The id separates a stream, which must be closed while the archive reference is still
        // held, from the archive itself, which only drops its reference.
        if (fileId)
            ExeFileStreamClose(archiveFile, fileId, stream, &streamRef);
        ExeFileRelease(archiveFile);
    }
    if (diskFile)
        ExeFileRelease(diskFile);
}

// The absolute form of an ordinary path; false when none can be made.
bool FullPath(FileName name, char16_t (&out)[kOsMaxPath]) {
    // A count of 0 is a failure, and one of kOsMaxPath or more means the path with its terminator
    // doesn't fit in out; in both cases out must not be used.
    const uint32_t n = OsPathGetFullName(name, kOsMaxPath, out, nullptr);
    return n > 0 && n < kOsMaxPath;
}

// The archive an operation names: the given one, else the default.
CExeArchiveFile *ArchiveFor(HArchive archive) {
    CFileObject *object = archive ? ArchiveKind::Get(archive) : g_defaultArchive.load();
    if (!object)
        return nullptr;
    ASSERTMSG(object->archiveFile && !object->fileId, "File: not an archive");
    return object->archiveFile;
}

// The open file of a handle, checked: exactly one executive object, and a
// stream has an id.
CFileObject *OpenFile(HFile file) {
    CFileObject *object = FileKind::Get(file);
    ASSERT(object);
    ASSERT(!object->archiveFile != !object->diskFile);
    ASSERT(!object->archiveFile || object->fileId);
    return object;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
void FileIdToName(uint32_t id, char16_t out[3]) {
    FileIdToNameStream(id, 0, out);
}

void FileIdToNameStream(uint32_t id, uint8_t stream, char16_t out[4]) {
    ASSERT(out && id != 0 && id <= kFileMaxId);
    // The id less one is written as two digits in base 0xFF00, low digit first, each raised by
    // 0x100 so that no unit is zero or falls in the range of ASCII text. Id 1 gives 0x100, 0x100;
    // id 0xFF01 gives 0x100, 0x101; kFileMaxId gives 0xFFFF twice.
    out[0] = static_cast<char16_t>(0x100 + (id - 1) % 0xFF00);
    out[1] = static_cast<char16_t>(0x100 + (id - 1) / 0xFF00);
    if (stream == 0) {
        out[2] = 0;
    } else {
        out[2] = static_cast<char16_t>(0x100 + stream);
        out[3] = 0;
    }
}

uint32_t FileIdFromName(FileName name, uint8_t *stream) {
    ASSERT(name);
    if (stream)
        *stream = 0;
    // The tests go from left to right and stop at the terminator: a name of no or one unit fails
    // here before anything past its end is read. A drive path such as C:\a fails at its first
    // unit, which is below 0x100.
    if (name[0] < 0x100 || name[1] < 0x100)
        return 0;
    if (name[2] != 0 && (name[2] < 0x100 || name[3] != 0))
        return 0;
    if (stream && name[2] != 0)
        *stream = static_cast<uint8_t>((name[2] - 0x100) % 256);
    // The reverse of FileIdToNameStream: units 0x100, 0x101 give 1 * 0xFF00 + 0 + 1 = 0xFF01. The
    // largest pair gives 0xFF00 * 0xFF00, which still fits in 32 bits.
    return static_cast<uint32_t>(name[1] - 0x100) * 0xFF00u + static_cast<uint32_t>(name[0] - 0x100) + 1;
}


// ---------------------------------------------------------------------------
// Opening and deleting
// ---------------------------------------------------------------------------
HFile FileOpen(FileName name, uint32_t flags, uint32_t *error) {
    ASSERT(name && error);
    *error = 0;
    uint8_t stream;
    if (const uint32_t id = FileIdFromName(name, &stream))
        return FileOpenStream(nullptr, id, stream, flags, error);
    char16_t full[kOsMaxPath];
    if (!FullPath(name, full)) {
        *error = kFileErrNoFullPath;
        return nullptr;
    }
    CExeDiskFile *disk = ExeFileOpen(full, flags, error);
    if (!disk)
        return nullptr;
    auto *object = new CFileObject;
    object->diskFile = disk;
    object->mode = flags;
    return FileKind::Create(object, "HFile");
}

HFile FileOpenId(uint32_t id, uint32_t flags, uint32_t *error) {
    return FileOpenStream(nullptr, id, 0, flags, error);
}

HFile FileOpenStream(HArchive archive, uint32_t id, uint8_t stream, uint32_t flags, uint32_t *error) {
    ASSERT(error && id != 0);
    *error = 0;
    CFileObject *owner = archive ? ArchiveKind::Get(archive) : g_defaultArchive.load();
    if (!owner) {
        *error = kFileErrNoDefaultArchive;
        return nullptr;
    }
    CExeArchiveFile *archiveFile = ArchiveFor(archive);
    ASSERTMSG(!(flags & kFileWrite) || (owner->mode & kFileWrite), "File: a stream written in a read-only archive");
    auto *object = new CFileObject;
    object->mode = flags;
    if (!ExeFileStreamOpen(archiveFile, id, stream, flags, &object->streamRef)) {
        // archiveFile is still null here, so the destructor neither closes the stream that was
        // refused nor releases an archive reference that was not taken.
        delete object;
        *error = kFileErrRefused;
        return nullptr;
    }
    // The handle keeps the archive alive whatever the stream's own
    // references are (a write-only stream has none until its first write).
    ExeFileAddRef(archiveFile);
    object->archiveFile = archiveFile;
    object->fileId = id;
    object->stream = stream;
    return FileKind::Create(object, "HFile");
}

HArchive ArchiveOpen(FileName path, uint32_t flags, uint32_t *error, ArchiveOpenProgress progress) {
    ASSERT(path && error);
    ASSERTMSG(FileIdFromName(path) == 0, "File: an archive must have an ordinary path");
    *error = 0;
    char16_t full[kOsMaxPath];
    if (!FullPath(path, full)) {
        *error = kFileErrNoFullPath;
        return nullptr;
    }
    CExeArchiveFile *archive = ExeFileArchiveOpen(full, flags, error, progress);
    if (!archive)
        return nullptr;
    auto *object = new CFileObject;
    object->archiveFile = archive;
    object->mode = flags;
    return ArchiveKind::Create(object, "HArchive");
}

void FileSetDefaultArchive(HArchive archive) {
    ASSERT(!PropGetContext());
    CFileObject *object = archive ? ArchiveKind::Get(archive) : nullptr;
    ASSERTMSG(!object || (object->archiveFile && !object->fileId), "File: the default archive must be an archive");
    // Only the pointer is stored, without a reference: the caller keeps the handle open for as
    // long as the default is wanted. Null clears it.
    g_defaultArchive.store(object);
}

uint32_t FileDelete(FileName name, uint32_t *error) {
    ASSERT(name && error);
    *error = 0;
    // Only the id counts here: a stream in the pseudo name isn't read, and the deletion goes to
    // the default archive by id.
    if (const uint32_t id = FileIdFromName(name)) {
        CExeArchiveFile *archive = ArchiveFor(nullptr);
        if (!archive) {
            *error = kFileErrNoDefaultArchive;
            return 0;
        }
        if (!ExeFileIdDelete(archive, id)) {
            *error = kFileErrRefused;
            return 0;
        }
        return 1;
    }
    char16_t full[kOsMaxPath];
    if (!FullPath(name, full)) {
        *error = kFileErrNoFullPath;
        return 0;
    }
    return ExeFileDelete(full, error);
}

uint32_t FileDeleteId(HArchive archive, uint32_t id) {
    ASSERT(id != 0);
    CExeArchiveFile *a = ArchiveFor(archive);
    return a ? ExeFileIdDelete(a, id) : 0;
}

uint32_t FileExistsByName(HArchive archive, FileName name) {
    ASSERT(name);
    uint8_t stream;
    const uint32_t id = FileIdFromName(name, &stream);
    // An ordinary path gives 0 without a look at the disk; the question is only about archives.
    return id ? FileIdExists(archive, id, stream) : 0;
}

uint32_t FileIdExists(HArchive archive, uint32_t id, uint8_t stream) {
    ASSERT(id != 0);
    CExeArchiveFile *a = ArchiveFor(archive);
    return a ? ExeFileStreamExists(a, id, stream) : 0;
}

uint32_t FileIdRange(HArchive archive, uint32_t id, uint32_t *lowest, uint32_t *highest) {
    ASSERT(id != 0 && lowest && highest);
    *lowest = *highest = 0;
    CExeArchiveFile *a = ArchiveFor(archive);
    return a ? ExeFileIdRange(a, id, lowest, highest) : 0;
}

void ArchiveFlush(HArchive archive, uint32_t on) {
    if (CExeArchiveFile *a = ArchiveFor(archive))
        ExeFileArchiveSetAutoCommit(a, on != 0);
}

void FileArchiveSetState(HArchive archive, uint32_t value) {
    // A zero value changes nothing: it doesn't switch automatic commits off again, which is left
    // to ArchiveFlush.
    CExeArchiveFile *a = ArchiveFor(archive);
    ASSERTMSG(a, "FileArchiveSetState: no archive");
    if (a && value)
        ExeFileArchiveSetAutoCommit(a, true);
}

// ---------------------------------------------------------------------------
// Open files
// ---------------------------------------------------------------------------
uint64_t FileGetTime(HFile file) {
    CFileObject *object = OpenFile(file);
    return object->diskFile ? ExeFileGetTime(object->diskFile) : ExeFileGetTime(object->archiveFile);
}

void *ArchiveGetEngine(HHandle handle) {
    auto *object = static_cast<CFileObject *>(HandleGetObject(handle, kFileKey));
    ASSERT(object);
    return object->archiveFile ? static_cast<void *>(object->archiveFile) : static_cast<void *>(object->diskFile);
}

uint32_t FileIsReadable(HFile file) {
    CFileObject *object = OpenFile(file);
    ASSERTMSG(object->mode & kFileRead, "File: not open for reading");
    if (object->diskFile)
        return ExeFileIsReadable(object->diskFile);
    return ExeFileStreamIsReadable(object->archiveFile, object->fileId, object->stream);
}

uint32_t FileIsWritable(HFile file) {
    return (OpenFile(file)->mode & kFileWrite) ? 1 : 0;
}

void *FileReadAll(HFile file, uint32_t *size) {
    CFileObject *object = OpenFile(file);
    ASSERTMSG((object->mode & kFileRead) && size, "File: not open for reading");
    void *data = object->diskFile ? ExeFileGetData(object->diskFile, size)
                                  : ExeFileStreamGetData(object->archiveFile, object->fileId, object->stream, size);
    // Counted per handle: giving the buffer back through another handle leaves this count above 0
    // and fails the destructor's assertion.
    object->buffersOut.fetch_add(1);
    return data;
}

char16_t *FileReadText(HFile file, uint32_t *size) {
    ASSERT(size);
    uint32_t bytes = 0;
    void *data = FileReadAll(file, &bytes);
    // The result is either data itself, when no conversion was needed, or a new block to be freed
    // with MemFree; the two must not be mixed up.
    const char16_t *text = ExeFileToText(data, bytes, size);
    if (text == data)
        return static_cast<char16_t *>(data);
    // Handed out as a buffer of the file layer, so FileFreeData takes it
    // back like any content; the buffer count carries over.
    auto *out = static_cast<char16_t *>(ExeFileAllocData(*size));
    memcpy(out, text, *size);
    MemFree(const_cast<char16_t *>(text));
    ExeFileFreeData(data);
    return out;
}

void FileFreeData(HFile file, void *data) {
    CFileObject *object = OpenFile(file);
    ASSERTMSG((object->mode & kFileRead) && data, "File: not open for reading");
    ASSERT(object->buffersOut.load() > 0);
    object->buffersOut.fetch_sub(1);
    ExeFileFreeData(data);
}

bool FileWrite(HFile file, const void *data, uint32_t size) {
    CFileObject *object = OpenFile(file);
    ASSERTMSG((object->mode & kFileWrite) && (data || size == 0), "File: not open for writing");
    if (object->diskFile) {
        ExeFileWrite(object->diskFile, data, size, (object->mode & kFileGrowSafe) != 0);
        return !ExeFileHasFailed(object->diskFile);
    }
    // streamRef goes along because the first write may be what gives a write-only stream its
    // reference; the destructor hands the same variable to the close.
    ExeFileStreamWrite(object->archiveFile, object->fileId, object->stream, data, size, false, &object->streamRef);
    return !ExeFileHasFailed(object->archiveFile);
}
