// Archive files of the file layer: the engine's storage callbacks over the
// platform file, and streams read and written as a whole.
//
// A stream is stored compressed with one trailer record {u16 8, u16 0x8001,
// u32 expanded size} when that saves more than 8 bytes, else raw. Its first
// read is verified against the entry's checksum; its first successful
// expansion replaces the stored bytes for every later reader.
//
// Open streams are keyed by MFT index. An id deleted or relinked while one of
// its streams is open leaves that stream unreachable by id: using it then is
// a failed assertion. A stream whose entry the engine freed leaves the table
// at once, so a later file that reuses the index never meets it.
#include "Base/exe/ExeFilePriv.h"

#include <cstring>

#include "Base/compress/CmpApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

namespace {

constexpr uint32_t kTrailerSize = 8;

CExeArchiveFile *ArchiveOf(void *user) {
    return static_cast<CExeArchiveFile *>(user);
}

uintptr_t AsCaller(CExeArchiveFile *a) {
    return reinterpret_cast<uintptr_t>(static_cast<CExeFile *>(a));
}

// ---------------------------------------------------------------------------
// Storage callbacks: the engine calls them under the file lock.
// ---------------------------------------------------------------------------
void StoreReadAsync(void *user, void *buffer, uint64_t offset, uint32_t size) {
    CExeArchiveFile *a = ArchiveOf(user);
    CExeStream *s = a->current;
    ASSERTMSG(s && s->buffer->Data() == buffer, "ExeFile: a read of a buffer that is not the current stream's");
    FileBufferIssue(s->buffer, a, false, s->buffer->Data(), offset, size, s, false);
}

uint32_t StoreReadSync(void *user, void *buffer, uint64_t offset, uint32_t size) {
    return ExeIoFileRead(ArchiveOf(user)->io, buffer, offset, size, kExeIoSync, 0);
}

void StoreWriteAsync(void *user, const void *data, uint64_t offset, uint32_t size) {
    CExeArchiveFile *a = ArchiveOf(user);
    CExeStream *s = a->current;
    if (s && s->buffer->Data() == data) {
        FileBufferIssue(s->buffer, a, true, s->buffer->Data(), offset, size, s, false);
        return;
    }
    // The engine's own tables change at once: write a copy.
    CFileBuffer *copy = FileBufferCreate(size, 0);
    memcpy(copy->Data(), data, size);
    FileBufferIssue(copy, a, true, copy->Data(), offset, size, a, false);
    FileBufferRelease(copy);
}

uint32_t StoreWriteSync(void *user, const void *data, uint64_t offset, uint32_t size) {
    return ExeIoFileWrite(ArchiveOf(user)->io, data, offset, size, kExeIoSync, 0);
}

void StoreFlush(void *user) {
    CExeArchiveFile *a = ArchiveOf(user);
    a->AddRef();
    ExeIoFileFlush(a->io, 1, kExeIoKeepSize, AsCaller(a));
}

void StoreBarrier(void *user) {
    CExeArchiveFile *a = ArchiveOf(user);
    a->AddRef();
    ExeIoFileBarrier(a->io, 1, AsCaller(a));
}

// ---------------------------------------------------------------------------
// Streams (all under the file lock)
// ---------------------------------------------------------------------------
[[noreturn]] void DeletedWhileOpen(uint32_t id, uint8_t stream) {
    LogPrintf(2, "File 0x%x stream 0x%x deleted while open for reading", id, static_cast<uint32_t>(stream));
    FATAL("ExeFile: a stream's id was deleted or relinked while it was open");
}

// The open stream of (id, stream); its absence is a failed assertion.
CExeStream *FindOpenStream(CExeArchiveFile *a, uint32_t id, uint8_t stream) {
    const uint32_t index = ExeArchiveFindStream(a->engine, id, stream);
    CExeStream *s = index ? a->FindOpen(index) : nullptr;
    if (!s)
        DeletedWhileOpen(id, stream);
    return s;
}

// Locks the stream's buffer once no read of it is in flight, following the
// stream to a buffer that replaced it meanwhile.
CFileBuffer *LockStreamBuffer(CExeStream *s) {
    for (;;) {
        CFileBuffer *b = s->buffer;
        FileBufferLock(b);
        FileBufferWaitRead(b);
        if (s->buffer == b)
            return b;
        FileBufferUnlock(b);
    }
}

// Opens the stream for reading; the caller gets references on the stream
// and the archive. 0 when the archive lacks the stream.
uint32_t StreamOpenRead(CExeArchiveFile *a, uint32_t id, uint8_t stream) {
    uint32_t index, size, trailer;
    if (!ExeArchiveStreamInfo(a->engine, id, stream, &index, &size, &trailer))
        return 0;
    CExeStream *s = a->FindOpen(index);
    if (!s) {
        s = new CExeStream(a, id, stream);
        s->Enter(index);
        s->buffer = FileBufferCreate(size, static_cast<uint16_t>(trailer));
        if (size != 0) {
            a->current = s;
            ExeArchiveReadStream(a->engine, index, s->buffer->Data(), &s->buffer->expectedCrc);
            a->current = nullptr;
        }
    }
    s->AddRef();
    a->AddRef();
    return 1;
}

void StreamClose(CExeArchiveFile *a, uint32_t id, uint8_t stream) {
    CExeStream *s = FindOpenStream(a, id, stream);
    s->Release();
    a->Release();
}

// Replaces the stream's content with b (stored bytes), taking the caller's
// references when refFlag points to 0.
void StreamWrite(CExeArchiveFile *a, uint32_t id, uint8_t stream, CFileBuffer *b, uint32_t *refFlag) {
    ASSERTMSG(a->openResult == 0, "ExeFile: a write to a read-only archive");
    a->modified = true;
    const uint32_t index = ExeArchiveFindStream(a->engine, id, stream);
    CExeStream *s = index ? a->FindOpen(index) : nullptr;
    const bool fresh = !s;
    if (fresh)
        s = new CExeStream(a, id, stream);
    s->AddRef();  // held for this call
    if (refFlag && *refFlag == 0) {
        *refFlag = 1;
        s->AddRef();
        a->AddRef();
    }
    if (s->buffer)
        FileBufferRelease(s->buffer);
    s->buffer = b;
    a->current = s;
    const uint32_t written = ExeArchiveWriteStream(a->engine, id, stream, b->Data(), b->size, b->trailerLength);
    a->current = nullptr;
    if (fresh)
        s->Enter(written);
    else
        ASSERT(s->entry.mftIndex == written);
    s->Release();  // a stream nobody holds goes when its write completes
}

// Streams whose entries the engine has freed leave the table.
void DropFreedStreams(CExeArchiveFile *a) {
    const CArray<MftEntry> &mft = ExeArchiveMft(a->engine);
    ExeStreamEntry *e = ListFirst(&a->streams.all);
    while (e) {
        ExeStreamEntry *next = ListNext(&a->streams.all, e);
        const uint32_t i = e->mftIndex;
        if (i >= mft.count || !(mft.data[i].flags & MFT_USED))
            e->stream->Leave();
        e = next;
    }
}

// Stored bytes for n bytes of data: compressed with the expanded-size trailer
// when that saves more than 8 bytes, else raw.
CFileBuffer *StoreBytes(const void *data, uint32_t n, bool storeRaw) {
    CFileBuffer *b = FileBufferCreate(n, 0);
    if (n == 0)
        return b;
    if (storeRaw || n >= 0x80000000u) {
        memcpy(b->Data(), data, n);
        return b;
    }
    uint32_t m = 0;
    CmpCompress(b->Data(), &m, data, n, nullptr, 0, 0);
    if (m < n && m + kTrailerSize <= n) {
        uint8_t *t = b->Data() + m;
        const uint16_t recordSize = kTrailerSize, type = kArchiveTrailerExpanded;
        memcpy(t, &recordSize, 2);
        memcpy(t + 2, &type, 2);
        memcpy(t + 4, &n, 4);
        b->size = m + kTrailerSize;
        b->trailerLength = kTrailerSize;
        b->Data()[b->size] = 0;
        b->Data()[b->size + 1] = 0;
    } else if (m < n) {
        memcpy(b->Data(), data, n);  // too little saved to pay for the trailer
    }
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
CExeArchiveFile::CExeArchiveFile(const char16_t *path_, ExeIoFile *io_, uint32_t openResult_,
                                 uint64_t lastWriteTime_, bool writable_)
    : CExeFile(kExeFileKindArchive, path_, io_, openResult_, lastWriteTime_), writable(writable_) {
    HashInitialize(&streams, offsetof(ExeStreamEntry, link), 8);
}

CExeArchiveFile::~CExeArchiveFile() {
    if (ExeStreamEntry *e = ListFirst(&streams.all)) {
        char text[1024];
        uint32_t used = 0;
        for (; e && used + 32 < sizeof text; e = ListNext(&streams.all, e))
            used += StrPrintfA(text + used, sizeof text - used, "File 0x%x:0x%x\r\n", e->stream->id,
                               static_cast<uint32_t>(e->stream->stream));
        EdReportAddSection("Open files", text);
        FATAL("ExeFile: an archive destroyed with streams still open");
    }
    uint64_t newLength = kExeIoKeepSize;
    if (engine) {
        const uint64_t end = ExeArchiveClose(engine);
        if (modified)
            newLength = end;
    }
    ExeIoFileClose(io, newLength);
}

void CExeArchiveFile::Completion(uint32_t kind, uint32_t result) {
    if (result != 0)
        FileMarkFailed(this, kind == kExeIoFlush ? "flush" : "barrier", result);
    // The engine abandons a failed commit: the header keeps naming the last
    // durable tables.
    ExeArchiveIoDone(engine, kind, result);
}

CExeStream *CExeArchiveFile::FindOpen(uint32_t mftIndex) const {
    ExeStreamEntry *e = HashFindOwnHash(&streams, &ExeStreamEntry::mftIndex, mftIndex);
    return e ? e->stream : nullptr;
}

CExeStream::CExeStream(CExeArchiveFile *archive_, uint32_t id_, uint8_t stream_)
    : archive(archive_), id(id_), stream(stream_) {
    entry = ExeStreamEntry{};
    entry.stream = this;
    archive->AddRef();
}

CExeStream::~CExeStream() {
    Leave();
    if (buffer)
        FileBufferRelease(buffer);
    archive->Release();
}

void CExeStream::Enter(uint32_t mftIndex) {
    ASSERT(!valid && !archive->FindOpen(mftIndex));
    entry.mftIndex = mftIndex;
    HashInsert(&archive->streams, &entry, mftIndex);
    valid = true;
}

void CExeStream::Leave() {
    if (valid)
        HashRemove(&archive->streams, &entry);
    valid = false;
}

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------
CExeArchiveFile *ExeFileArchiveOpen(const char16_t *fullPath, uint32_t flags, uint32_t *code,
                                    ExeFileArchiveProgress progress) {
    ASSERT(fullPath && code);
    CFileLock lock;
    if (CExeFile *found = FileFind(fullPath)) {
        if (found->kind != kExeFileKindArchive) {
            *code = kExeFileInUse;
            return nullptr;
        }
        if ((flags & kExeFileWrite) && found->openResult != 0) {
            *code = found->openResult;
            return nullptr;
        }
        found->AddRef();
        *code = 0;
        return static_cast<CExeArchiveFile *>(found);
    }
    uint64_t length = 0, time = 0;
    uint32_t openCode = 0;
    ExeIoFile *io = FilePlatformOpen(fullPath, flags | kExeFileRead, &openCode, &length, &time);
    if (!io) {
        *code = openCode;
        return nullptr;
    }
    auto *a = new CExeArchiveFile(fullPath, io, openCode, time, (flags & kExeFileWrite) != 0);
    a->AddRef();
    ArchiveStorage storage{};
    storage.readAsync = StoreReadAsync;
    storage.readSync = StoreReadSync;
    if (openCode == 0) {
        storage.writeAsync = StoreWriteAsync;
        storage.writeSync = StoreWriteSync;
        storage.flush = StoreFlush;
        storage.barrier = StoreBarrier;
    }
    uint32_t error = 0;
    a->engine = ExeArchiveOpen(length, (flags & kExeFileWrite) != 0, progress, &storage, a, &error);
    if (!a->engine) {
        a->Release();
        *code = error == kArchiveOpenIoError ? uint32_t{kExeBadPath} : uint32_t{kExeFileNoArchive};
        return nullptr;
    }
    // A repair or a reclaim commits at the open: the file changed, and its
    // close cuts it at the end of the used space.
    a->modified = ExeArchiveCommitPhase(a->engine) != 0;
    *code = 0;
    return a;
}

ExeArchive *ExeFileArchiveEngine(CExeArchiveFile *archive) {
    return archive->engine;
}

uint32_t ExeFileStreamExists(CExeArchiveFile *archive, uint32_t id, uint8_t stream) {
    CFileLock lock;
    return ExeArchiveFindStream(archive->engine, id, stream) != 0 ? 1 : 0;
}

uint32_t ExeFileStreamOpen(CExeArchiveFile *archive, uint32_t id, uint8_t stream, uint32_t flags, uint32_t *refFlag) {
    ASSERT(archive && refFlag && *refFlag == 0);
    CFileLock lock;
    if (!(flags & (kExeFileRead | kExeFileWrite)))
        return ExeArchiveFindStream(archive->engine, id, stream) != 0 ? 1 : 0;
    if (!(flags & kExeFileRead))
        return 1;
    FileThrottle();
    if (StreamOpenRead(archive, id, stream)) {
        *refFlag = 1;
        return 1;
    }
    return (flags & kExeFileWrite) ? 1 : 0;
}

uint32_t ExeFileStreamIsReadable(CExeArchiveFile *archive, uint32_t id, uint8_t stream) {
    CFileLock lock;
    CExeStream *s = FindOpenStream(archive, id, stream);
    return s->buffer->state != kFileBufferReading ? 1 : 0;
}

void *ExeFileStreamGetData(CExeArchiveFile *archive, uint32_t id, uint8_t stream, uint32_t *size) {
    ASSERT(archive && size);
    CFileLock lock;
    CExeStream *s = FindOpenStream(archive, id, stream);
    CFileBuffer *b = LockStreamBuffer(s);
    if (!b->error) {
        if (b->trailerLength == 0) {
            *size = b->size;
            return b->Data();
        }
        uint32_t expanded = 0;
        if (ArchiveTrailerParse(b->Data(), b->size, b->trailerLength, &expanded)) {
            const uint32_t body = b->size - b->trailerLength;
            CFileBuffer *n;
            if (expanded == 0) {
                // Trailer records that mark no compression: the content is
                // copied so that the 16-bit zero follows it.
                n = FileBufferCreate(body, 0);
                memcpy(n->Data(), b->Data(), body);
            } else {
                n = FileBufferCreate(expanded, 0);
                if (!CmpDecompress(n->Data(), expanded, b->Data(), body, nullptr, 0)) {
                    FileBufferRelease(n);
                    n = nullptr;
                }
            }
            if (n) {
                FileBufferRelease(s->buffer);
                s->buffer = n;
                FileBufferUnlock(b);
                FileBufferLock(n);
                *size = n->size;
                return n->Data();
            }
        }
    }
    LogPrintf(2, "File 0x%x stream 0x%x is corrupt", id, static_cast<uint32_t>(stream));
    FileBufferSetError(b);
    if (archive->writable)
        ExeArchiveMarkCorrupt(archive->engine);
    *size = 0;
    return b->Data();
}

void *ExeFileStreamGetRaw(CExeArchiveFile *archive, uint32_t id, uint8_t stream, uint32_t *size,
                          uint32_t *trailerLength) {
    ASSERT(archive && size && trailerLength);
    CFileLock lock;
    CFileBuffer *b = LockStreamBuffer(FindOpenStream(archive, id, stream));
    *size = b->error ? 0 : b->size;
    *trailerLength = b->error ? 0 : b->trailerLength;
    return b->Data();
}

void ExeFileStreamWrite(CExeArchiveFile *archive, uint32_t id, uint8_t stream, const void *data, uint32_t size,
                        bool storeRaw, uint32_t *refFlag) {
    ASSERT(archive && refFlag && (data || size == 0));
    // Compressing needs only the caller's bytes: done before the lock.
    CFileBuffer *b = StoreBytes(data, size, storeRaw);
    CFileLock lock;
    FileThrottle();
    StreamWrite(archive, id, stream, b, refFlag);
}

void ExeFileStreamWriteRaw(CExeArchiveFile *archive, uint32_t id, uint8_t stream, const void *data, uint32_t size,
                           uint32_t trailerLength) {
    ASSERT(archive && (data || size == 0) && trailerLength <= size && trailerLength <= 0xFFFF);
    CFileBuffer *b = FileBufferCreate(size, static_cast<uint16_t>(trailerLength));
    if (size)
        memcpy(b->Data(), data, size);
    CFileLock lock;
    FileThrottle();
    const uint32_t index = ExeArchiveFindStream(archive->engine, id, stream);
    ASSERTMSG(!index || !archive->FindOpen(index), "ExeFile: a raw write to an open stream");
    StreamWrite(archive, id, stream, b, nullptr);
}

void ExeFileStreamClose(CExeArchiveFile *archive, uint32_t id, uint8_t stream, uint32_t *refFlag) {
    ASSERT(archive && refFlag);
    CFileLock lock;
    if (*refFlag != 1)
        return;
    *refFlag = 0;
    StreamClose(archive, id, stream);
}

uint32_t FileIdDeleteLocked(CExeArchiveFile *archive, uint32_t id) {
    ASSERTMSG(archive->openResult == 0, "ExeFile: a change to a read-only archive");
    archive->modified = true;
    const uint32_t result = ExeArchiveDeleteId(archive->engine, id);
    DropFreedStreams(archive);
    return result;
}

uint32_t FileIdLinkLocked(CExeArchiveFile *archive, uint32_t newId, uint32_t existingId) {
    ASSERTMSG(archive->openResult == 0, "ExeFile: a change to a read-only archive");
    archive->modified = true;
    const uint32_t result = ExeArchiveLinkId(archive->engine, newId, existingId);
    DropFreedStreams(archive);
    return result;
}

uint32_t ExeFileIdDelete(CExeArchiveFile *archive, uint32_t id) {
    CFileLock lock;
    return FileIdDeleteLocked(archive, id);
}

uint32_t ExeFileIdLink(CExeArchiveFile *archive, uint32_t newId, uint32_t existingId) {
    CFileLock lock;
    return FileIdLinkLocked(archive, newId, existingId);
}

uint32_t ExeFileIdRange(CExeArchiveFile *archive, uint32_t id, uint32_t *lowest, uint32_t *highest) {
    CFileLock lock;
    return ExeArchiveIdRange(archive->engine, id, lowest, highest) ? 1 : 0;
}

void ExeFileArchiveSetAutoCommit(CExeArchiveFile *archive, bool on) {
    CFileLock lock;
    ExeArchiveSetAutoCommit(archive->engine, on);
}

void ExeFileArchiveExport(CExeArchiveFile *archive, CArray<ArchiveExportRecord> *out) {
    CFileLock lock;
    ExeArchiveExport(archive->engine, out);
}

// ---------------------------------------------------------------------------
// Used by the copy, under the file lock.
// ---------------------------------------------------------------------------
uint32_t FileStreamOpenReadLocked(CExeArchiveFile *archive, uint32_t id, uint8_t stream) {
    return StreamOpenRead(archive, id, stream);
}

void FileStreamCloseLocked(CExeArchiveFile *archive, uint32_t id, uint8_t stream) {
    StreamClose(archive, id, stream);
}

CFileBuffer *FileStreamLockRawLocked(CExeArchiveFile *archive, uint32_t id, uint8_t stream) {
    return LockStreamBuffer(FindOpenStream(archive, id, stream));
}

void FileStreamWriteRawLocked(CExeArchiveFile *archive, uint32_t id, uint8_t stream, const CFileBuffer *stored) {
    CFileBuffer *b = FileBufferCreate(stored->size, stored->trailerLength);
    memcpy(b->Data(), stored->Data(), stored->size);
    const uint32_t index = ExeArchiveFindStream(archive->engine, id, stream);
    ASSERTMSG(!index || !archive->FindOpen(index), "ExeFile: a raw write to an open stream");
    StreamWrite(archive, id, stream, b, nullptr);
}
