// The executive file layer: one object per open file, shared by every handle
// on it; whole-file reads into one reference-counted buffer through queued
// platform requests; whole-content writes issued in order; and archive files
// behind the same model, a stream read and written as a whole, compressed on
// the way in and expanded on its first read. Included from ExeApi.h.
//
// Thread rules: any thread. One lock (the file lock) guards every object of
// this layer, the archive engines included; the platform completions take it
// too. It is released only while waiting for a read and in the write throttle.
//
// Data pointers handed out here point into buffers that end in a 16-bit zero
// the size does not count; give each back with ExeFileFreeData.
#pragma once

#include <cstdint>

#include "Base/exe/ExeIoFile.h"

template <typename T>
struct CArray;
struct ArchiveExportRecord;
class CExeFile;
class CExeDiskFile;
class CExeArchiveFile;

// Open flags (the file interface's mode flags).
inline constexpr uint32_t kExeFileRead = 1;
inline constexpr uint32_t kExeFileWrite = 2;
inline constexpr uint32_t kExeFileGrowSafe = 4;    // ordinary files: the head is rewritten after the new tail is durable
inline constexpr uint32_t kExeFileSharedRead = 8;  // do not try to take the file for writing

// Result codes this layer adds to the platform's (0, 2, 3, 4, 5).
enum : uint32_t {
    kExeFileInUse = 5,      // open as the other kind of file, or (delete) open at all
    kExeFileDeleteFailed = 4,
    kExeFileNoArchive = 6,  // the file holds no usable archive
};

// The write limit of a copy between archives, on bytes in flight.
inline constexpr uint64_t kExeFileCopyWriteLimit = 0x4000000;
// The standing write limit outside copies: writes, stream writes and opens
// wait while this many bytes are issued and not yet done, so a fill of many
// streams holds at most the budget, the one write that crossed it and one
// commit's tables in memory, whatever the disk's speed.
inline constexpr uint64_t kExeFileWriteBudget = 0x400000;

// ---------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------
// A new buffer of size bytes (plus the 16-bit zero), handed out locked.
void *ExeFileAllocData(uint32_t size);
// Unlocks a data pointer of this layer (ordinary files and streams alike).
void ExeFileFreeData(const void *data);

// ---------------------------------------------------------------------------
// Ordinary files. Paths are full paths of the program's form.
// ---------------------------------------------------------------------------
// Waits out the write limit first. With read asked, the whole file is read
// once into the object's buffer (no read when another open already did).
// Null with *code on failure: an object open as an archive gives 5; asking
// write of an object open read-only gives the code that refused read-write.
CExeDiskFile *ExeFileOpen(const char16_t *fullPath, uint32_t flags, uint32_t *code);
// 1 when the content can be taken without waiting for a read.
uint32_t ExeFileIsReadable(CExeDiskFile *file);
// The content, locked; waits for the read in flight. REQUIRES: opened for
// reading (or written since).
void *ExeFileGetData(CExeDiskFile *file, uint32_t *size);
// Replaces the content; the writes are issued in order behind the earlier
// ones. Throttled. REQUIRES: size below 4 GiB.
void ExeFileWrite(CExeDiskFile *file, const void *data, uint32_t size, bool growSafe);
// 1 on success; 0 with 5 when the path is open, 4 when the delete failed.
uint32_t ExeFileDelete(const char16_t *fullPath, uint32_t *code);
// The last-write time (FILETIME) taken at open.
uint64_t ExeFileGetTime(CExeDiskFile *file);
uint64_t ExeFileGetTime(CExeArchiveFile *file);
void ExeFileAddRef(CExeDiskFile *file);
void ExeFileAddRef(CExeArchiveFile *file);
// Drops one reference of an ordinary or archive file object.
void ExeFileRelease(CExeDiskFile *file);
void ExeFileRelease(CExeArchiveFile *file);
// True once a write or flush of the file reported an error (logged).
bool ExeFileHasFailed(CExeDiskFile *file);
bool ExeFileHasFailed(CExeArchiveFile *file);
// The limit on bytes in flight above which writes and opens wait; 0 restores
// kExeFileWriteBudget.
void ExeFileSetWriteLimit(uint64_t bytes);

// Bytes of reads and writes issued and not completed, and the most seen
// since the last reset (tests and benchmarks).
struct ExeFileIoStats {
    uint64_t bytesInFlight;
    uint64_t peakBytesInFlight;
};
void ExeFileGetIoStats(ExeFileIoStats *out);
void ExeFileResetPeak();

// ---------------------------------------------------------------------------
// Archive files
// ---------------------------------------------------------------------------
using ExeFileArchiveProgress = void (*)(uint32_t step, uint32_t total);
// (user value, bytes copied so far, total) -> 0 to cancel
using ExeFileCopyProgress = uint32_t (*)(void *user, uint64_t copied, uint64_t total);

// Null with *code on failure (6 when the file holds no usable archive and
// write was not asked). With write the archive is created when missing.
CExeArchiveFile *ExeFileArchiveOpen(const char16_t *fullPath, uint32_t flags, uint32_t *code,
                                    ExeFileArchiveProgress progress);
uint32_t ExeFileStreamExists(CExeArchiveFile *archive, uint32_t id, uint8_t stream);
// *refFlag must be 0. Neither read nor write: 1 when the stream exists.
// Write only: 1. Read: opens the stream (throttled); when it exists the
// caller holds a reference and *refFlag becomes 1; 1 when it exists or
// write was asked too.
uint32_t ExeFileStreamOpen(CExeArchiveFile *archive, uint32_t id, uint8_t stream, uint32_t flags, uint32_t *refFlag);
// The operations below on a stream that is not open (its id was deleted or
// relinked while open) log it and fail an assertion.
uint32_t ExeFileStreamIsReadable(CExeArchiveFile *archive, uint32_t id, uint8_t stream);
// The expanded content, locked. A stream whose checksum, trailer or
// compressed data is bad reads as size 0, is logged, and marks a writable
// archive for repair at its next open.
void *ExeFileStreamGetData(CExeArchiveFile *archive, uint32_t id, uint8_t stream, uint32_t *size);
// The stored bytes, locked, undecoded (size and trailer 0 after a failed read).
void *ExeFileStreamGetRaw(CExeArchiveFile *archive, uint32_t id, uint8_t stream, uint32_t *size,
                          uint32_t *trailerLength);
// Replaces the stream: compressed with an expanded-size trailer when that
// saves more than 8 bytes, else stored raw. With *refFlag 0, the caller
// gets a reference on the stream and *refFlag becomes 1. Throttled.
void ExeFileStreamWrite(CExeArchiveFile *archive, uint32_t id, uint8_t stream, const void *data, uint32_t size,
                        bool storeRaw, uint32_t *refFlag);
// Writes already stored bytes. REQUIRES: the stream is not open. Throttled.
void ExeFileStreamWriteRaw(CExeArchiveFile *archive, uint32_t id, uint8_t stream, const void *data, uint32_t size,
                           uint32_t trailerLength);
// With *refFlag 1: drops the caller's references and clears it.
void ExeFileStreamClose(CExeArchiveFile *archive, uint32_t id, uint8_t stream, uint32_t *refFlag);
uint32_t ExeFileIdDelete(CExeArchiveFile *archive, uint32_t id);
uint32_t ExeFileIdLink(CExeArchiveFile *archive, uint32_t newId, uint32_t existingId);
uint32_t ExeFileIdRange(CExeArchiveFile *archive, uint32_t id, uint32_t *lowest, uint32_t *highest);
void ExeFileArchiveSetAutoCommit(CExeArchiveFile *archive, bool on);
// Appends to out.
void ExeFileArchiveExport(CExeArchiveFile *archive, CArray<ArchiveExportRecord> *out);
// Copies every stream of source that destination lacks or holds under a
// different chain, reading the source front to back, with bytes in flight
// bounded by kExeFileCopyWriteLimit. sourceExport is the source's export; it
// is sorted and marked. A cancel (progress returned 0) sets *cancelled.
// progress runs under the file lock: it must not call this layer.
void ExeFileArchiveCopy(CExeArchiveFile *source, CExeArchiveFile *destination, CArray<ArchiveExportRecord> *sourceExport,
                        ExeFileCopyProgress progress, void *user, uint32_t *cancelled);
// The engine of an archive file (tests and tools; use under no other call).
struct ExeArchive;
ExeArchive *ExeFileArchiveEngine(CExeArchiveFile *archive);

// The completion entry given to the platform at open: kinds 0 flush, 1 read,
// 2 barrier, 3 write.
void ExeFileIoDone(ExeIoFile *file, uint32_t kind, const ExeIoCompletion *record, uintptr_t *ownerData);
