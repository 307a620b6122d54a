// Files and folders by their system path (UTF-8, "/" separated), and open
// file descriptors. Failures set the last error (PlatApi.h) to the Win32
// number the layers above report; EINTR is retried here.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest system path and name, with the terminator.
inline constexpr size_t kPlatMaxPath = 4096;
inline constexpr size_t kPlatMaxName = 256;

// What a file or folder is.
struct PlatFileInfo {
    bool directory;
    bool regular;
    bool ownerWritable;
    uint64_t size;           // 0 for a folder
    uint64_t lastWriteTime;  // FILETIMEs (UTC)
    uint64_t lastAccessTime;
    uint64_t creationTime;   // the birth time where the file system keeps one, else the last write
};

// ---------------------------------------------------------------------------
// Opening with Win32 share modes: access bits 0x80000000 read and 0x40000000
// write, share bits 1 read and 2 write, disposition 1..5 (create new, create
// always, open existing, open always, truncate existing). Every opener holds
// open-file-description locks, so share modes hold between processes. A
// folder fails with access denied (5), a refused share with 32, a missing
// folder on the way with 3. On success the last error is 183 when an
// always-disposition found the file, else 0. readOnly creates a read-only
// file.
// ---------------------------------------------------------------------------
int PlatFileOpen(const char *path, uint32_t access, uint32_t share, uint32_t disposition, bool writeThrough,
                 bool readOnly);
bool PlatFileClose(int fd);
// Bytes read (0 at the end), or -1.
int64_t PlatFileReadAt(int fd, void *buffer, uint32_t size, uint64_t offset);
// Bytes written (perhaps fewer than asked), or -1.
int64_t PlatFileWriteAt(int fd, const void *data, uint32_t size, uint64_t offset);
bool PlatFileSetSize(int fd, uint64_t size);
// fdatasync.
bool PlatFileSyncData(int fd);
bool PlatFileDescribe(int fd, PlatFileInfo *info);
// Sets the permission bits of an open file (0755 for a program image).
bool PlatFileSetMode(int fd, uint32_t mode);
bool PlatFileSetLastWriteTime(int fd, uint64_t fileTime);
// Makes the entries of a folder durable (a new file's name survives a crash).
void PlatFolderSync(const char *folder);

// ---------------------------------------------------------------------------
// By path.
// ---------------------------------------------------------------------------
bool PlatFileStat(const char *path, PlatFileInfo *info);
// True when the effective user may write into path (a file or a folder).
bool PlatPathIsWritable(const char *path);
// True when the path itself is a symbolic link.
bool PlatPathIsLink(const char *path);
// Gives or takes the write permission of every class (taking) or the owner's
// (giving).
bool PlatFileSetWritable(const char *path, bool writable);
bool PlatFileDelete(const char *path);
// Never replaces: an existing target fails with 183; across file systems 17.
bool PlatFileMove(const char *from, const char *to);
// Renames over an existing target in one step (a reader sees the old file or
// the new one); across file systems 17.
bool PlatFileReplace(const char *from, const char *to);
// A missing parent fails with 3, an existing entry with 183.
bool PlatDirCreate(const char *path);
// A folder that is not empty fails with 145.
bool PlatDirRemove(const char *path);
bool PlatDirGetCurrent(char *out, size_t outBytes);
bool PlatDirSetCurrent(const char *path);
// The running program's own file.
bool PlatProgramPath(char *out, size_t outBytes);
// Bytes free to the caller on the file system of path.
bool PlatDiskFreeBytes(const char *path, uint64_t *bytes);

// A folder's entries one by one ("." and ".." included). A missing folder
// fails with 3.
struct PlatDir;
PlatDir *PlatDirOpen(const char *path);
// The next name, or null at the end; valid until the next call.
const char *PlatDirNext(PlatDir *dir);
void PlatDirClose(PlatDir *dir);
