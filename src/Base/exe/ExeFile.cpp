// The file layer's core: the file lock, buffers, the completion entry, the
// open-file table and ordinary files.
//
// Ordinary-file writes go out in order: an operation is issued at once only
// when no flush is pending, no write is in flight and nothing is queued;
// otherwise it waits in the file's queue, which issues one operation at a
// time as the earlier ones complete. An operation marked after-flush (the
// head of a grown file in grow-safe mode) goes out only after a flush that
// followed the last write has completed, so a crash leaves the old content
// or the new tail appended to an intact old head, never a torn head.
#include "Base/exe/ExeFilePriv.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Crc.h"
#include "Base/rtl/Fifo.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"

namespace {

// Depth of the file lock on this thread, either 0 or 1. It is set after entering and cleared
// before leaving, so the assertions catch a second take.
thread_local uint32_t t_lockDepth = 0;

// A failed exchange reloads peak, so the loop ends once another thread has stored a value at least
// as large. With peak 100 and inFlight 150, if another thread stores 200 first, the reload sees
// 200 and 150 is dropped.
void NotePeak(ExeFileState &s, uint64_t inFlight) {
    uint64_t peak = s.peakBytesInFlight.load(std::memory_order_relaxed);
    while (inFlight > peak && !s.peakBytesInFlight.compare_exchange_weak(peak, inFlight)) {
    }
}

// Releases the file lock for a wait and takes it again.
class CFileUnlock {
public:
    // While the lock is released, completions and other threads may change any shared state.
    // Callers therefore copy what the wait needs beforehand and test their condition again
    // afterwards.
    CFileUnlock() {
        ASSERTMSG(t_lockDepth == 1, "ExeFile: a wait with the file lock taken twice");
        t_lockDepth = 0;
        OsCritLeave(&FileState().lock);
    }
    // Declared inside a loop body, the object retakes the lock at the end of each pass, so the
    // loop condition is evaluated under the lock.
    ~CFileUnlock() {
        OsCritEnter(&FileState().lock);
        t_lockDepth = 1;
    }
};

}  // namespace

ExeFileState &FileState() {
    // Never destroyed: completions may still run while the process exits.
    static ExeFileState *state = [] {
        auto *s = new ExeFileState;
        OsCritInit(&s->lock);
        HashInitialize(&s->files, offsetof(ExeFileEntry, link), 8);
        return s;
    }();
    return *state;
}

// ExeFileIoDone takes this lock too, so a holder that waits for a request must release it through
// CFileUnlock or the completion could not run.
CFileLock::CFileLock() {
    ASSERTMSG(t_lockDepth == 0, "ExeFile: the file lock taken twice");
    OsCritEnter(&FileState().lock);
    t_lockDepth = 1;
}

CFileLock::~CFileLock() {
    t_lockDepth = 0;
    OsCritLeave(&FileState().lock);
}

// ---------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------
CFileBuffer *FileBufferFromData(const void *data) {
    // Works only for the exact start of a buffer's data, because it steps back by the fixed header
    // size.
    ASSERT(data);
    return reinterpret_cast<CFileBuffer *>(reinterpret_cast<uintptr_t>(data) - kFileBufferHeader);
}

CFileBuffer *FileBufferCreate(uint32_t size, uint16_t trailerLength) {
    ASSERT(trailerLength <= size);
    // The two extra bytes hold a zero terminator for 8-bit or 16-bit text. For size 10 they are
    // bytes 10 and 11. They also give FileBufferSetError two bytes to write when the size is 0.
    void *block = MEM_ALLOC(kFileBufferHeader + size_t{size} + 2, 0);
    auto *b = static_cast<CFileBuffer *>(block);
    // Only the header is cleared; the data bytes stay uninitialised until a read or a copy fills
    // them.
    memset(b, 0, kFileBufferHeader);
    b->refCount = 1;
    b->size = size;
    b->trailerLength = trailerLength;
    b->Data()[size] = 0;
    b->Data()[size + 1] = 0;
    return b;
}

// An issued request holds its own reference, so the count cannot reach zero while a read or write
// still uses the memory.
void FileBufferRelease(CFileBuffer *buffer) {
    ASSERT(buffer->refCount > 0);
    if (--buffer->refCount == 0) {
        ASSERT(buffer->state == kFileBufferIdle && buffer->lockCount == 0);
        MemFree(buffer);
    }
}

// All data locks together own one reference: the first takes it and the last gives it back. Two
// ExeFileGetData calls raise lockCount by two but refCount by one.
void FileBufferLock(CFileBuffer *buffer) {
    if (buffer->lockCount++ == 0)
        ++buffer->refCount;
}

void FileBufferUnlock(CFileBuffer *buffer) {
    ASSERTMSG(buffer->lockCount > 0, "ExeFile: data freed twice");
    if (--buffer->lockCount == 0)
        FileBufferRelease(buffer);
}

// Turns the content into an empty one in place. The block keeps its allocated length, and pointers
// to its data stay valid.
void FileBufferSetError(CFileBuffer *buffer) {
    buffer->error = 1;
    buffer->size = 0;
    buffer->trailerLength = 0;
    buffer->Data()[0] = 0;
    buffer->Data()[1] = 0;
}

void FileBufferIssue(CFileBuffer *buffer, CExeFile *file, bool write, const uint8_t *data, uint64_t offset,
                     uint32_t size, CHandleObject *owner, bool notifyFile) {
    // A buffer carries one request at a time, since its state, owner and request id have room for
    // just one.
    ASSERT(buffer->state == kFileBufferIdle);
    // A read must fill the whole buffer because the checksum in ExeFileIoDone covers b->size
    // bytes. A write may cover a part, such as the tail of a grown file.
    ASSERT(write || size == buffer->size);
    ASSERT(size > 0 && data >= buffer->Data() && data + size <= buffer->Data() + buffer->size);
    ExeFileState &s = FileState();
    // The references on the buffer and the owner taken here are given back at the end of
    // ExeFileIoDone.
    ++buffer->refCount;
    owner->AddRef();
    buffer->owner = owner;
    buffer->file = file;
    buffer->notifyFile = notifyFile;
    // fetch_add returns the old total, so the size is added again to get the new one: 300 in
    // flight plus a request of 50 reports 350.
    NotePeak(s, s.bytesInFlight.fetch_add(size) + size);
    buffer->state = write ? kFileBufferWriting : kFileBufferReading;
    buffer->requestFile = file->io;
    // The completion needs the file lock, which is held: it cannot see the
    // request id before it is stored.
    buffer->requestId = write ? ExeIoFileWrite(file->io, data, offset, size, kExeIoNotify,
                                               reinterpret_cast<uintptr_t>(buffer))
                              : ExeIoFileRead(file->io, const_cast<uint8_t *>(data), offset, size, kExeIoNotify,
                                              reinterpret_cast<uintptr_t>(buffer));
}

// The caller must hold a reference or data lock on the buffer, as the file lock is dropped during
// the wait. The state leaves kFileBufferReading only in ExeFileIoDone, under the lock, so it is
// tested again after each wait.
void FileBufferWaitRead(CFileBuffer *buffer) {
    while (buffer->state == kFileBufferReading) {
        ExeIoFile *io = buffer->requestFile;
        const uint32_t id = buffer->requestId;
        CFileUnlock unlock;
        ExeIoFileWait(io, id, kPlatInfinite);
    }
}

// Needs no file lock, because no other thread knows the buffer until its data pointer is returned.
// ExeFileFreeData ends its life.
void *ExeFileAllocData(uint32_t size) {
    CFileBuffer *b = FileBufferCreate(size, 0);
    b->lockCount = 1;  // the creation reference is the lock's
    return b->Data();
}

void ExeFileFreeData(const void *data) {
    CFileLock lock;
    FileBufferUnlock(FileBufferFromData(data));
}

// ---------------------------------------------------------------------------
// Completion
// ---------------------------------------------------------------------------
void ExeFileIoDone(ExeIoFile *, uint32_t kind, const ExeIoCompletion *record, uintptr_t *) {
    CFileLock lock;
    if (kind == kExeIoFlush || kind == kExeIoBarrier) {
        // Flush requests pass the file as a CExeFile pointer in callerData, while reads and writes
        // pass their buffer, so the kind must be tested before the cast.
        auto *file = reinterpret_cast<CExeFile *>(record->callerData);
        file->Completion(kind, record->result);
        file->Release();  // the request's reference
        return;
    }
    ASSERT(kind == kExeIoRead || kind == kExeIoWrite);
    auto *b = reinterpret_cast<CFileBuffer *>(record->callerData);
    ExeFileState &s = FileState();
    // Undoes the addition made in FileBufferIssue; FileThrottle waits for this total to fall.
    s.bytesInFlight.fetch_sub(record->size);
    // An expectedCrc of 0 means no check was asked for.
    if (kind == kExeIoRead && b->expectedCrc != 0 && CrcCompute(0, b->Data(), b->size) != b->expectedCrc)
        FileBufferSetError(b);
    b->expectedCrc = 0;
    b->state = kFileBufferIdle;
    // The fields are copied out and cleared before the file is told, because Completion may issue
    // the same buffer again at once. In a grow-safe write the tail's completion can lead to the
    // head being sent from that buffer, and clearing afterwards would wipe the new request's
    // fields.
    CHandleObject *owner = b->owner;
    CExeFile *file = b->file;
    const bool notify = b->notifyFile;
    b->owner = nullptr;
    b->file = nullptr;
    b->notifyFile = false;
    if (notify)
        file->Completion(kind, record->result);
    else if (kind == kExeIoWrite && record->result != 0)
        FileMarkFailed(file, "write", record->result);
    // Drops the finished request's reference; if Completion issued the buffer again, that request
    // took its own.
    FileBufferRelease(b);
    owner->Release();  // last: it may destroy the file
}

// ---------------------------------------------------------------------------
// File objects and the open-file table
// ---------------------------------------------------------------------------
CExeFile::CExeFile(uint32_t kind_, const char16_t *path_, ExeIoFile *io_, uint32_t openResult_,
                   uint64_t lastWriteTime_)
    : path(StrDupW(path_)), kind(kind_), io(io_), openResult(openResult_), lastWriteTime(lastWriteTime_) {
    entry = ExeFileEntry{};
    entry.file = this;
    // The table links the entry embedded in the file, so the file must stay at its address until
    // the destructor removes it. FileFind must use the same hash function.
    HashInsert(&FileState().files, &entry, StrHashW(path));
}

// The entry goes before the path is freed, since FileFind compares through that path. The file
// lock must be held, because the table is shared.
CExeFile::~CExeFile() {
    HashRemove(&FileState().files, &entry);
    MemFree(path);
}

// The mark is sticky: later successful operations do not clear it.
void FileMarkFailed(CExeFile *file, const char *what, uint32_t result) {
    LogPrintf(2, "File %S: %s failed (error %u)", file->path, what, result);
    file->failed = true;
}

// Adds no reference, so a caller that keeps the file must call AddRef before it lets go of the
// lock.
CExeFile *FileFind(const char16_t *path) {
    // Paths compare exactly: the file system here tells case apart.
    ExeFileEntry *e = HashFind(&FileState().files, StrHashW(path),
                               [&](const ExeFileEntry *x) { return StrCompareW(x->file->path, path) == 0; });
    return e ? e->file : nullptr;
}

// Makes ExeFileIoDone the completion entry of the opened file. kExeFileRead is not passed on; it
// only decides in ExeFileOpen whether the content is loaded.
ExeIoFile *FilePlatformOpen(const char16_t *path, uint32_t flags, uint32_t *code, uint64_t *length,
                            uint64_t *lastWriteTime) {
    uint32_t ioFlags = 0;
    if (flags & kExeFileWrite)
        ioFlags |= kExeIoOpenWrite;
    if (flags & kExeFileSharedRead)
        ioFlags |= kExeIoOpenSharedRead;
    return ExeIoFileOpen(path, ExeFileIoDone, code, ioFlags, 0, length, lastWriteTime);
}

// The first pass sleeps 0 ms, later ones 1 ms. The limit is a threshold for starting, not a cap:
// with a limit of 1000 and 999 bytes in flight, a write of 500 still goes ahead. The lock is
// released while sleeping, so call this before looking anything up.
void FileThrottle() {
    ExeFileState &s = FileState();
    for (uint32_t ms = 0; s.writeLimit != 0 && s.bytesInFlight.load() >= s.writeLimit; ms = 1) {
        CFileUnlock unlock;
        ExeIoSleep(ms);
    }
}

namespace {

uint64_t GetTime(CExeFile *file) {
    CFileLock lock;
    return file->lastWriteTime;
}

void AddRef(CExeFile *file) {
    CFileLock lock;
    file->AddRef();
}

// The last release destroys the file, and that must happen under the lock because the destructor
// changes the open-file table.
void Release(CExeFile *file) {
    CFileLock lock;
    file->Release();
}

bool HasFailed(CExeFile *file) {
    CFileLock lock;
    return file->failed;
}

}  // namespace

uint64_t ExeFileGetTime(CExeDiskFile *file) {
    return GetTime(file);
}
uint64_t ExeFileGetTime(CExeArchiveFile *file) {
    return GetTime(file);
}
void ExeFileAddRef(CExeDiskFile *file) {
    AddRef(file);
}
void ExeFileAddRef(CExeArchiveFile *file) {
    AddRef(file);
}
void ExeFileRelease(CExeDiskFile *file) {
    Release(file);
}
void ExeFileRelease(CExeArchiveFile *file) {
    Release(file);
}
bool ExeFileHasFailed(CExeDiskFile *file) {
    return HasFailed(file);
}
bool ExeFileHasFailed(CExeArchiveFile *file) {
    return HasFailed(file);
}

void ExeFileSetWriteLimit(uint64_t bytes) {
    CFileLock lock;
    // Zero restores the default budget; it does not switch the limit off.
    FileState().writeLimit = bytes ? bytes : kExeFileWriteBudget;
}

// The two counters are loaded separately and without the lock, so they may belong to slightly
// different moments.
void ExeFileGetIoStats(ExeFileIoStats *out) {
    ExeFileState &s = FileState();
    out->bytesInFlight = s.bytesInFlight.load();
    out->peakBytesInFlight = s.peakBytesInFlight.load();
}

void ExeFileResetPeak() {
    ExeFileState &s = FileState();
    // Restarts from the bytes still in flight rather than from zero, so the peak is not below the
    // current load.
    s.peakBytesInFlight.store(s.bytesInFlight.load());
}

// ---------------------------------------------------------------------------
// Ordinary files
// ---------------------------------------------------------------------------
CExeDiskFile::CExeDiskFile(const char16_t *path_, ExeIoFile *io_, uint32_t openResult_, uint64_t lastWriteTime_,
                           uint64_t length)
    : CExeFile(kExeFileKindDisk, path_, io_, openResult_, lastWriteTime_), physicalLength(length),
      contentLength(length) {}

// Queued operations and running requests hold references, so none can remain here. physicalLength
// follows the issued operations, contentLength the latest write: a plain write of 60 bytes over a
// file of 100 leaves 100 and 60, and the close cuts the file to 60.
CExeDiskFile::~CExeDiskFile() {
    ASSERT(queue.Count() == 0 && writesInFlight == 0 && flushesPending == 0);
    if (content)
        FileBufferRelease(content);
    // A shorter content written without the grow-safe mode left the old
    // file's end behind it.
    ExeIoFileClose(io, physicalLength > contentLength ? contentLength : kExeIoKeepSize);
}

// A null buffer asks for the file to end at offset. Otherwise offset is the position both in the
// file and in the buffer. The operation's own buffer reference keeps the data alive if a later
// write replaces the content first.
void CExeDiskFile::Submit(uint64_t offset, uint32_t size, bool afterFlush, CFileBuffer *buffer) {
    auto *op = new CExeDiskOp{offset, size, afterFlush, buffer};
    if (buffer)
        ++buffer->refCount;
    if (!afterFlush && flushesPending == 0 && writesInFlight == 0 && queue.Count() == 0) {
        Issue(op);
        return;
    }
    if (queue.Count() == 0)
        AddRef();  // the queue keeps the file alive
    FifoPush(&queue, op);
    // An after-flush operation can be queued while nothing is in flight; no completion would then
    // come to start it, so the queue is tried here.
    Pump();
}

// Takes ownership of the operation and deletes it.
void CExeDiskFile::Issue(CExeDiskOp *op) {
    if (op->buffer) {
        ++writesInFlight;
        // A new write makes any earlier flush worthless for a later after-flush operation.
        flushedSinceWrite = false;
        physicalLength = std::max(physicalLength, op->offset + op->size);
        FileBufferIssue(op->buffer, this, true, op->buffer->Data() + op->offset, op->offset, op->size, this, true);
        // The request holds its own reference by now, so the operation's can go.
        FileBufferRelease(op->buffer);
    } else {
        // A length change is a flush that sets the end of file first.
        physicalLength = op->offset;
        ++flushesPending;
        AddRef();
        // The cast to CExeFile comes first because ExeFileIoDone turns the number back into
        // exactly that type.
        ExeIoFileFlush(io, 1, op->offset, reinterpret_cast<uintptr_t>(static_cast<CExeFile *>(this)));
    }
    delete op;
}

void CExeDiskFile::Pump() {
    AddRef();  // the queue's reference may go below
    // Issue raises one of the two counters, so the condition fails after one operation and the
    // next waits for a completion.
    while (queue.Count() != 0 && writesInFlight == 0 && flushesPending == 0) {
        // Only peeked at: if a flush is needed first, the operation stays at the front until
        // Completion records the flush and pumps again.
        CExeDiskOp *op = FifoPeek(&queue);
        if (op->afterFlush && !flushedSinceWrite) {
            ++flushesPending;
            AddRef();
            ExeIoFileFlush(io, 1, kExeIoKeepSize, reinterpret_cast<uintptr_t>(static_cast<CExeFile *>(this)));
            break;
        }
        FifoPop(&queue);
        Issue(op);
        if (queue.Count() == 0)
            Release();  // the queue's reference
    }
    // May destroy the file, so no member may be touched after it.
    Release();
}

// Runs under the file lock, from ExeFileIoDone, whose request reference keeps the file alive
// throughout. A failed operation marks the file but does not stop the queue; the operations behind
// it still go out.
void CExeDiskFile::Completion(uint32_t kind, uint32_t result) {
    if (kind == kExeIoWrite) {
        ASSERT(writesInFlight > 0);
        --writesInFlight;
        if (result != 0)
            FileMarkFailed(this, "write", result);
    } else if (kind == kExeIoFlush) {
        ASSERT(flushesPending > 0);
        --flushesPending;
        if (result != 0)
            FileMarkFailed(this, "flush", result);
        // Also after a failure: the flush was tried, and asking again would
        // not end while the disk keeps failing.
        flushedSinceWrite = true;
    }
    Pump();
}

// Gives the caller one reference. An ordinary file that is already open is shared, so two opens of
// the same path return the same object.
CExeDiskFile *ExeFileOpen(const char16_t *fullPath, uint32_t flags, uint32_t *code) {
    ASSERT(fullPath && code);
    CFileLock lock;
    // Comes before FileFind because it may release the lock, during which the file found could be
    // destroyed.
    FileThrottle();
    CExeDiskFile *disk;
    if (CExeFile *found = FileFind(fullPath)) {
        if (found->kind != kExeFileKindDisk) {
            *code = kExeFileInUse;
            return nullptr;
        }
        // The platform open can return a file together with a non-zero code. That code is kept in
        // openResult and refuses a later open for writing.
        if ((flags & kExeFileWrite) && found->openResult != 0) {
            *code = found->openResult;
            return nullptr;
        }
        disk = static_cast<CExeDiskFile *>(found);
        disk->AddRef();
    } else {
        uint64_t length = 0, time = 0;
        uint32_t openCode = 0;
        ExeIoFile *io = FilePlatformOpen(fullPath, flags, &openCode, &length, &time);
        if (!io) {
            *code = openCode;
            return nullptr;
        }
        // Whole-file reads and writes hold the content in one buffer, which
        // a read allocates at once: a file the allocator cannot hold must be
        // refused here, not end the program in its size assertion.
        const uint64_t readable = kMemMaxRequest - kFileBufferHeader - 2;
        // Lengths must fit the 32-bit content size, and 0xFFFFFFFF itself is refused, as in
        // ExeFileWrite. The tighter allocator limit applies only when the content is to be read.
        if (length >= 0xFFFFFFFFu || ((flags & kExeFileRead) && length > readable)) {
            LogPrintf(2, "File %S is too large to open (%llu bytes)", fullPath, static_cast<unsigned long long>(length));
            ExeIoFileClose(io, kExeIoKeepSize);
            *code = kExeBadPath;
            return nullptr;
        }
        disk = new CExeDiskFile(fullPath, io, openCode, time, length);
        disk->AddRef();
    }
    // The content is loaded once and shared. After a write it is the written buffer, so a later
    // reader gets the newest data without touching the disk. If there is none, nothing has been
    // written through this object, and the read cannot overtake a queued write.
    if ((flags & kExeFileRead) && !disk->content) {
        const auto size = static_cast<uint32_t>(disk->contentLength);
        disk->content = FileBufferCreate(size, 0);
        // An empty file needs no request, and its buffer is readable at once; FileBufferIssue does
        // not accept a size of 0.
        if (size != 0)
            FileBufferIssue(disk->content, disk, false, disk->content->Data(), 0, size, disk, false);
    }
    *code = 0;
    return disk;
}

// Does not wait. It also returns 1 when the file has no content buffer.
uint32_t ExeFileIsReadable(CExeDiskFile *file) {
    CFileLock lock;
    return !file->content || file->content->state != kFileBufferReading ? 1 : 0;
}

void *ExeFileGetData(CExeDiskFile *file, uint32_t *size) {
    ASSERT(file && size);
    CFileLock lock;
    CFileBuffer *b = file->content;
    ASSERTMSG(b, "ExeFile: not open for reading");
    // Locked before the wait, because ExeFileWrite on another thread may replace the content while
    // the file lock is released. The caller gives the lock back with ExeFileFreeData.
    FileBufferLock(b);
    FileBufferWaitRead(b);
    *size = b->size;
    return b->Data();
}

// The data is copied, so the caller may reuse its memory on return. The writes themselves finish
// later, and a failure shows through ExeFileHasFailed.
void ExeFileWrite(CExeDiskFile *file, const void *data, uint32_t size, bool growSafe) {
    ASSERT(file && (data || size == 0) && size < 0xFFFFFFFFu);
    CFileLock lock;
    FileThrottle();
    if (file->content)
        FileBufferRelease(file->content);
    CFileBuffer *b = FileBufferCreate(size, 0);
    if (size)
        memcpy(b->Data(), data, size);
    file->content = b;
    const uint64_t n = size;
    // This is the length the previous write aimed at, even if its operations are still queued; the
    // new ones go out behind them.
    const uint64_t c = file->contentLength;
    // Shrinking from 100 to 60 writes bytes 0 to 59, then sets the end of file to 60. For a size
    // of 0 only the length change is sent.
    if (growSafe && n < c) {
        if (n > 0)
            file->Submit(0, size, false, b);
        file->Submit(n, 0, false, nullptr);
    } else if (growSafe && n > c) {
        const auto head = static_cast<uint32_t>(c);
        // Growing from 100 to 150 sends the 50 new bytes at offset 100, then, after a flush, the
        // first 100 bytes. An empty old file has no head to protect, so the tail is the whole
        // content.
        file->Submit(c, size - head, false, b);
        if (head > 0)
            file->Submit(0, head, true, b);
    } else if (n > 0) {
        // Covers plain writes and grow-safe ones of unchanged length. A plain write of size 0
        // sends nothing; the file is cut when it is closed.
        file->Submit(0, size, false, b);
    }
    file->contentLength = n;
}

uint32_t ExeFileDelete(const char16_t *fullPath, uint32_t *code) {
    ASSERT(fullPath && code);
    CFileLock lock;
    *code = 0;
    // A released file still counts as open while its queued writes or running requests hold
    // references to it.
    if (FileFind(fullPath)) {
        *code = kExeFileInUse;
        return 0;
    }
    if (!ExeIoFileDelete(fullPath)) {
        *code = kExeFileDeleteFailed;
        return 0;
    }
    return 1;
}
