// Platform file operations of the executive: a disk file opened here is a
// reference-counted work object whose reads, writes, flushes and barriers run
// either at once on the calling thread or as queued work items on the
// workers, one at a time per file and in issue order, each completing through
// the file's callback exactly once, also when it fails. Included from ExeApi.h.
//
// Thread rules: entry points run on any thread. Queued requests of one file
// run in queue order under the file's lock; their callbacks run after it, on
// a worker, in the same order (a callback waits for the one before it).
// Synchronous reads and writes and closing run on the calling thread without
// the file's lock: callers do not mix them with queued requests of the file.
#pragma once

#include <cstddef>
#include <cstdint>

struct ExeIoFile;

// Request kinds, as completions report them.
enum : uint32_t {
    kExeIoFlush = 0,
    kExeIoRead = 1,
    kExeIoBarrier = 2,
    kExeIoWrite = 3,
};

// The completion record of a request; valid only during the callback.
struct ExeIoCompletion {
    uintptr_t callerData;
    uint32_t sequenceId;
    uint32_t result;   // 0, or the executive result code of the failure
    uint64_t offset;   // read, write: the file offset; flush: the new size or kExeIoKeepSize
    void *buffer;      // read, write
    uint32_t size;     // read, write: bytes asked
};

// (file, kind, completion record, the file's owner data word)
using ExeIoFileCallback = void (*)(ExeIoFile *file, uint32_t kind, const ExeIoCompletion *record,
                                   uintptr_t *ownerData);

inline constexpr uint64_t kExeIoKeepSize = ~uint64_t{0};

// Open flags.
inline constexpr uint32_t kExeIoOpenWrite = 1;       // read and write, exclusively; create when missing
inline constexpr uint32_t kExeIoOpenNoCreate = 4;    // never create
inline constexpr uint32_t kExeIoOpenSharedRead = 8;  // do not try read-write (not with kExeIoOpenWrite)

// Read and write modes.
inline constexpr uint32_t kExeIoNotify = 1;  // queued: call the callback when done
inline constexpr uint32_t kExeIoSync = 2;    // done at once on the calling thread

// Opens path (a full path of the program's form, "\" separated). Returns the
// file, or null with the result code in *code: 2 not found (also not a
// regular file), 3 bad path, 4 access denied or exists, 5 sharing violation.
// A file returned with a nonzero *code is open read-only, the code saying why
// read-write was refused. Share modes are open-file-description locks: a
// read-write open excludes every other open of the file, by this process or
// another; read-only opens share.
ExeIoFile *ExeIoFileOpen(const char16_t *path, ExeIoFileCallback callback, uint32_t *code, uint32_t flags,
                         uintptr_t ownerData, uint64_t *size, uint64_t *lastWriteTime);
// Drops the opener's reference; the file closes at once when no queued
// operation is left to run (completions may still be on their way), else when
// the last one has run. With a new size the file is cut or extended to it first, at once.
// REQUIRES: with a new size, no request of the file is queued.
void ExeIoFileClose(ExeIoFile *file, uint64_t newSize);
// Queued: returns the sequence id. Synchronous: returns 0, or the executive
// result code of a failure. A read past the end fills the rest with zeros.
uint32_t ExeIoFileRead(ExeIoFile *file, void *buffer, uint64_t offset, uint32_t size, uint32_t mode,
                       uintptr_t callerData);
uint32_t ExeIoFileWrite(ExeIoFile *file, const void *data, uint64_t offset, uint32_t size, uint32_t mode,
                        uintptr_t callerData);
// Sets the size first unless newSize is kExeIoKeepSize, then flushes the data
// to the disk (fdatasync). Its result also reports a failed write since the
// last flush or barrier.
uint32_t ExeIoFileFlush(ExeIoFile *file, uint32_t notify, uint64_t newSize, uintptr_t callerData);
// Completes after every request queued before it; its result reports a failed
// write since the last flush or barrier.
uint32_t ExeIoFileBarrier(ExeIoFile *file, uint32_t notify, uintptr_t callerData);
// 1 when the request is done, 0 when it is still pending after waitMs.
uint32_t ExeIoFileWait(ExeIoFile *file, uint32_t sequenceId, uint32_t waitMs);
// Nonzero on success.
uint32_t ExeIoFileDelete(const char16_t *path);

// The service slots 6..14 and 16..17 of the executive's table.
struct ExeFileServices {
    void *(*allocBuffer)(size_t size);
    void (*freeBuffer)(void *block);
    ExeIoFile *(*open)(const char16_t *path, ExeIoFileCallback callback, uint32_t *code, uint32_t flags,
                       uintptr_t ownerData, uint64_t *size, uint64_t *lastWriteTime);
    // Win32-style creation arguments: access (0x80000000 read, 0x40000000
    // write), disposition 1..5, share bits 1 read, 2 write.
    ExeIoFile *(*openExplicit)(const char16_t *path, ExeIoFileCallback callback, uint32_t *code, uint32_t access,
                               uint32_t disposition, uint32_t share, uint32_t flags, uintptr_t ownerData,
                               uint64_t *size, uint64_t *lastWriteTime);
    void (*close)(ExeIoFile *file, uint64_t newSize);
    uint32_t (*read)(ExeIoFile *file, void *buffer, uint64_t offset, uint32_t size, uint32_t mode,
                     uintptr_t callerData);
    uint32_t (*write)(ExeIoFile *file, const void *data, uint64_t offset, uint32_t size, uint32_t mode,
                      uintptr_t callerData);
    uint32_t (*flush)(ExeIoFile *file, uint32_t notify, uint64_t newSize, uintptr_t callerData);
    uint32_t (*returnsOne)();
};
static_assert(sizeof(ExeFileServices) == 9 * sizeof(void *), "slots 6..14");

struct ExeFileLateServices {
    uint32_t (*barrier)(ExeIoFile *file, uint32_t notify, uintptr_t callerData);
    uint32_t (*setLastWriteTime)(ExeIoFile *file, uint64_t fileTime);
};
static_assert(sizeof(ExeFileLateServices) == 2 * sizeof(void *), "slots 16..17");

const ExeFileServices &ExeIoFileGetServices();
const ExeFileLateServices &ExeIoFileGetLateServices();
