// The file interface: names of ordinary files and of archive streams, whole-
// file reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Handle.h"

// ---------------------------------------------------------------------------
// File names. A FileName is a terminated UTF-16 string: an ordinary path, or
// a pseudo name of two units (three with a stream) at or above 0x100 that
// encodes an archive file id (1 .. 0xFF00 x 0xFF00) and stream of the
// default archive.
// ---------------------------------------------------------------------------
using FileName = const char16_t *;
inline constexpr uint32_t kFileMaxId = 0xFF00u * 0xFF00u;

// out holds 3 units: the pseudo name of stream 0.
void FileIdToName(uint32_t id, char16_t out[3]);
// A file id's name as a value, to pass straight to a call.
struct FileIdName {
    explicit FileIdName(uint32_t id) { FileIdToName(id, name); }
    char16_t name[3];
};
// out holds 4 units (3 for stream 0). REQUIRES: id in 1..kFileMaxId.
void FileIdToNameStream(uint32_t id, uint8_t stream, char16_t out[4]);
// The id of a pseudo name, or 0 for an ordinary path (stream 0 then).
uint32_t FileIdFromName(FileName name, uint8_t *stream = nullptr);

// ---------------------------------------------------------------------------
// Files and archives, reached through handles of key "file", over the
// executive file layer (Base/exe/ExeFile.h): a file is read once, as a whole,
// and shared by every handle on it; writes replace the whole content and are
// issued in order in the background. Any thread may use them.
// ---------------------------------------------------------------------------

VD_DECLARE_HANDLE(HFile);
VD_DECLARE_HANDLE(HArchive);

// Mode flags.
inline constexpr uint32_t kFileRead = 1;
inline constexpr uint32_t kFileWrite = 2;
inline constexpr uint32_t kFileGrowSafe = 4;    // ordinary files: a longer content never leaves a torn head
inline constexpr uint32_t kFileSharedRead = 8;  // do not try to take the file for writing

// Error codes of the opening and deleting operations (else the executive
// layer's: 2 not found, 3 bad path, 4 access denied or exists, 5 sharing).
enum : uint32_t {
    kFileErrNoDefaultArchive = 1,
    kFileErrRefused = 2,
    kFileErrNoFullPath = 3,
};

using ArchiveOpenProgress = void (*)(uint32_t step, uint32_t total);

HFile FileOpen(FileName name, uint32_t flags, uint32_t *error);
HFile FileOpenId(uint32_t id, uint32_t flags, uint32_t *error);
HFile FileOpenStream(HArchive archive, uint32_t id, uint8_t stream, uint32_t flags, uint32_t *error);
HArchive ArchiveOpen(FileName path, uint32_t flags, uint32_t *error, ArchiveOpenProgress progress);
// REQUIRES: no context is current (start-up only).
void FileSetDefaultArchive(HArchive archive);
uint32_t FileDelete(FileName name, uint32_t *error);
uint32_t FileDeleteId(HArchive archive, uint32_t id);
uint32_t FileExistsByName(HArchive archive, FileName name);
uint32_t FileIdExists(HArchive archive, uint32_t id, uint8_t stream);
uint32_t FileIdRange(HArchive archive, uint32_t id, uint32_t *lowest, uint32_t *highest);
void ArchiveFlush(HArchive archive, uint32_t on);
// Records a state of the archive (null: the default one); a nonzero state
// means its content was changed outside the normal flow (a corrupt file
// deleted) and commits its directory at once, so that a stop that follows
// keeps the change. REQUIRES: the archive exists.
void FileArchiveSetState(HArchive archive, uint32_t value);
// The last-write time (FILETIME) taken at open.
uint64_t FileGetTime(HFile file);
// The executive object behind a file or archive handle.
void *ArchiveGetEngine(HHandle handle);
// REQUIRES for the reading calls: the file was opened for reading; for
// FileWrite: for writing.
uint32_t FileIsReadable(HFile file);
// 1 when the file was opened for writing.
uint32_t FileIsWritable(HFile file);
// The whole content, followed by a 16-bit zero that size does not count;
// give it back with FileFreeData. A failed read gives size 0.
void *FileReadAll(HFile file, uint32_t *size);
// FileReadAll as UTF-16 with a leading U+FEFF (size in bytes).
char16_t *FileReadText(HFile file, uint32_t *size);
void FileFreeData(HFile file, void *data);
// Replaces the whole content (an archive stream is compressed on the way).
// The writes go out in the background; false when a write or flush of the
// file (or its archive) has already reported an error.
bool FileWrite(HFile file, const void *data, uint32_t size);
