// The file layer's objects, shared by its source files only.
//
// Invariants (all under the file lock):
//   - a file object is in the open-file table, under its path, from its open
//     to its destruction; at most one object per path;
//   - every request in flight holds a reference on its buffer and on the
//     buffer's owner (reads and writes) or on the file that issued it
//     (flushes and barriers), so a file object is destroyed, and its
//     platform file closed, only when nothing of it is in flight;
//   - a buffer has at most one request in flight (state 1 or 2);
//   - bytesInFlight is the sum of the sizes of the reads and writes issued
//     and not completed.
#pragma once

#include <atomic>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Fifo.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"

// ---------------------------------------------------------------------------
// Buffers. Header and data in one block; the data pointer identifies it.
// ---------------------------------------------------------------------------
enum : uint8_t {
    kFileBufferIdle = 0,
    kFileBufferReading = 1,
    kFileBufferWriting = 2,
};

struct CFileBuffer {
    uint32_t refCount;       // starts at 1
    uint32_t lockCount;      // callers holding the data pointer; the first lock takes a reference
    uint32_t error;          // a failed checksum or undecodable content: size is then 0
    uint32_t expectedCrc;    // verified when the read completes; 0 = none
    uint16_t trailerLength;  // bytes at the end that are the stream trailer
    uint8_t state;           // kFileBuffer*
    ExeIoFile *requestFile;  // the request in flight
    uint32_t requestId;
    CHandleObject *owner;    // kept alive by the request in flight
    CExeFile *file;          // the file the request in flight is on
    bool notifyFile;         // the file hears of the completion (writes of ordinary files)
    uint32_t size;

    uint8_t *Data() const;
};

inline constexpr size_t kFileBufferHeader = (sizeof(CFileBuffer) + 15) & ~size_t{15};

inline uint8_t *CFileBuffer::Data() const {
    return reinterpret_cast<uint8_t *>(const_cast<CFileBuffer *>(this)) + kFileBufferHeader;
}

// All of these REQUIRE the file lock.
CFileBuffer *FileBufferFromData(const void *data);
// A buffer of size bytes followed by the 16-bit zero; reference count 1.
CFileBuffer *FileBufferCreate(uint32_t size, uint16_t trailerLength);
void FileBufferRelease(CFileBuffer *buffer);
// Locks the buffer for a caller (the first lock takes a reference).
void FileBufferLock(CFileBuffer *buffer);
void FileBufferUnlock(CFileBuffer *buffer);
// Sets the size to 0 with the error flag (the data keeps its 16-bit zero).
void FileBufferSetError(CFileBuffer *buffer);
// Issues the asynchronous read or write of size bytes at data (within the
// buffer) at offset, keeping owner alive until it completes.
void FileBufferIssue(CFileBuffer *buffer, CExeFile *file, bool write, const uint8_t *data, uint64_t offset,
                     uint32_t size, CHandleObject *owner, bool notifyFile);
// Waits for the buffer's read in flight, releasing the file lock meanwhile.
void FileBufferWaitRead(CFileBuffer *buffer);

// ---------------------------------------------------------------------------
// File objects
// ---------------------------------------------------------------------------
enum : uint32_t {
    kExeFileKindDisk = 0,
    kExeFileKindArchive = 1,
};

struct ExeFileEntry {
    CHashLink link;  // in the open-file table
    CExeFile *file;
};

// The base of both kinds: a reference-counted object per open path.
class CExeFile : public CHandleObject {
public:
    CExeFile(uint32_t kind, const char16_t *path, ExeIoFile *io, uint32_t openResult, uint64_t lastWriteTime);
    // Takes the object out of the open-file table.
    ~CExeFile() override;
    // A flush (0), barrier (2) or write (3) this object asked to hear of.
    virtual void Completion(uint32_t kind, uint32_t result) = 0;

    ExeFileEntry entry;
    char16_t *path;
    uint32_t kind;
    ExeIoFile *io;
    uint32_t openResult;  // 0 read-write; else the code that refused it (open read-only)
    uint64_t lastWriteTime;
    bool failed = false;  // a write or flush reported an error
};

// Logs the failure and marks the file failed.
void FileMarkFailed(CExeFile *file, const char *what, uint32_t result);

// One queued operation of an ordinary file: a write of [offset, offset +
// size) of buffer, or with no buffer a change of the length to offset.
struct CExeDiskOp {
    uint64_t offset;
    uint32_t size;
    bool afterFlush;  // only once the writes before it are durable
    CFileBuffer *buffer;
};

class CExeDiskFile final : public CExeFile {
public:
    CExeDiskFile(const char16_t *path, ExeIoFile *io, uint32_t openResult, uint64_t lastWriteTime, uint64_t length);
    // Cuts a file that is longer than its content.
    ~CExeDiskFile() override;
    void Completion(uint32_t kind, uint32_t result) override;
    // Issues the operation at once when nothing is ahead of it, else queues it.
    void Submit(uint64_t offset, uint32_t size, bool afterFlush, CFileBuffer *buffer);

    CFileBuffer *content = nullptr;
    uint32_t flushesPending = 0;
    uint32_t writesInFlight = 0;
    bool flushedSinceWrite = true;
    CFifo<CExeDiskOp *> queue;
    uint64_t physicalLength;  // the largest extent written or set
    uint64_t contentLength;   // the size of the last content written, or the length at open

private:
    void Issue(CExeDiskOp *op);
    void Pump();
};

class CExeStream;

struct ExeStreamEntry {
    CHashLink link;  // in the archive's table, keyed by MFT index
    CExeStream *stream;
    uint32_t mftIndex;
};

class CExeArchiveFile final : public CExeFile {
public:
    CExeArchiveFile(const char16_t *path, ExeIoFile *io, uint32_t openResult, uint64_t lastWriteTime,
                    bool writable);
    // Closes the engine; an archive with streams still open is a failed
    // assertion.
    ~CExeArchiveFile() override;
    void Completion(uint32_t kind, uint32_t result) override;
    CExeStream *FindOpen(uint32_t mftIndex) const;

    ExeArchive *engine = nullptr;
    bool writable;
    bool modified = false;  // streams written or ids deleted or linked through this object
    CHashTable<ExeStreamEntry> streams;
    CExeStream *current = nullptr;  // the stream being read or written through the engine
};

// One open stream, shared by every handle on the same MFT entry.
class CExeStream final : public CHandleObject {
public:
    CExeStream(CExeArchiveFile *archive, uint32_t id, uint8_t stream);
    ~CExeStream() override;
    void Enter(uint32_t mftIndex);
    void Leave();

    ExeStreamEntry entry;
    CExeArchiveFile *archive;  // a reference is held
    uint32_t id;
    uint8_t stream;
    bool valid = false;  // entered in the archive's table under entry.mftIndex
    CFileBuffer *buffer = nullptr;
};

// ---------------------------------------------------------------------------
// Global state
// ---------------------------------------------------------------------------
struct ExeFileState {
    OsCritSect lock;
    CHashTable<ExeFileEntry> files;
    std::atomic<uint64_t> bytesInFlight{0};
    std::atomic<uint64_t> peakBytesInFlight{0};
    uint64_t writeLimit = kExeFileWriteBudget;
    uint64_t copyWriteLimit = kExeFileCopyWriteLimit;
};

ExeFileState &FileState();

// The file lock for one scope. The waits release it once, so it is never
// taken twice on one thread: entry points take it, internal calls assume it.
class CFileLock {
public:
    CFileLock();
    ~CFileLock();
    CFileLock(const CFileLock &) = delete;
    CFileLock &operator=(const CFileLock &) = delete;
};

// REQUIRE the file lock.
// Waits while the bytes in flight are at least the write limit.
void FileThrottle();
// The open object of path, or null.
CExeFile *FileFind(const char16_t *path);
// Opens path through the platform with the layer's flags; null with *code.
ExeIoFile *FilePlatformOpen(const char16_t *path, uint32_t flags, uint32_t *code, uint64_t *length,
                            uint64_t *lastWriteTime);

// Archive operations for the copy, under the file lock.
uint32_t FileStreamOpenReadLocked(CExeArchiveFile *archive, uint32_t id, uint8_t stream);
void FileStreamCloseLocked(CExeArchiveFile *archive, uint32_t id, uint8_t stream);
// The open stream's buffer, locked once no read of it is in flight.
CFileBuffer *FileStreamLockRawLocked(CExeArchiveFile *archive, uint32_t id, uint8_t stream);
void FileStreamWriteRawLocked(CExeArchiveFile *archive, uint32_t id, uint8_t stream, const CFileBuffer *stored);
uint32_t FileIdDeleteLocked(CExeArchiveFile *archive, uint32_t id);
uint32_t FileIdLinkLocked(CExeArchiveFile *archive, uint32_t newId, uint32_t existingId);
