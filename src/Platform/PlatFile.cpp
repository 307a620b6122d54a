// Files and folders on POSIX. The descriptor calls that tests fault (open,
// reads, writes, sizes, syncs) go through the platform services.
#include "Platform/PlatFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Platform/PlatApi.h"
#include "Platform/PlatServices.h"

static_assert(kPlatMaxPath == PATH_MAX, "the system's longest path");
static_assert(kPlatMaxName == NAME_MAX + 1, "the system's longest name");

namespace {

const PlatServices &Svc() {
    return PlatGetServices();
}

bool Fail(int err) {
    PlatSetLastErrorFromErrno(err);
    return false;
}

uint64_t FileTimeOf(int64_t sec, int64_t nsec) {
    // 100-ns intervals since 1601-01-01 UTC.
    return (static_cast<uint64_t>(sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(nsec) / 100;
}

void Fill(const struct stat &st, PlatFileInfo *info) {
    info->directory = S_ISDIR(st.st_mode);
    info->regular = S_ISREG(st.st_mode);
    info->ownerWritable = (st.st_mode & S_IWUSR) != 0;
    info->size = info->directory ? 0 : static_cast<uint64_t>(st.st_size);
    info->lastWriteTime = FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    info->lastAccessTime = FileTimeOf(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    info->creationTime = info->lastWriteTime;
}

// ---------------------------------------------------------------------------
// Share modes.
//
// Every opener of a file holds shared open-file-description locks on marker
// bytes far beyond any data: one per access it has (read, write) and one per
// access it denies to others. An open fails when another opener denies an
// access it asks for, or has an access it denies. Locks are taken first and
// tested second, so of two racing openers at worst both fail; never do both
// get in. The locks go with the descriptor when it is closed.
// ---------------------------------------------------------------------------
constexpr off_t kShareBase = 0x7FFFFFFF00000000ll;
enum : off_t { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

bool LockByte(int fd, off_t which) {
    struct flock fl{};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareBase + which;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when another open file description holds a lock on the byte.
bool OthersHold(int fd, off_t which) {
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareBase + which;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return true;
    return fl.l_type != F_UNLCK;
}

bool TakeShare(int fd, bool reads, bool writes, bool deniesRead, bool deniesWrite) {
    if ((reads && !LockByte(fd, kHasRead)) || (writes && !LockByte(fd, kHasWrite)) ||
        (deniesRead && !LockByte(fd, kDeniesRead)) || (deniesWrite && !LockByte(fd, kDeniesWrite)))
        return false;
    if ((reads && OthersHold(fd, kDeniesRead)) || (writes && OthersHold(fd, kDeniesWrite)) ||
        (deniesRead && OthersHold(fd, kHasRead)) || (deniesWrite && OthersHold(fd, kHasWrite)))
        return false;
    return true;
}

constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenAlways = 4, kTruncateExisting = 5;

}  // namespace

int PlatFileOpen(const char *path, uint32_t access, uint32_t share, uint32_t disposition, bool writeThrough,
                 bool readOnly) {
    const bool reads = (access & 0x80000000u) != 0;
    const bool writes = (access & 0x40000000u) != 0;
    // Write access opens for reading too: the share locks need a readable
    // descriptor. Not blocking keeps a FIFO from stalling the open; the
    // callers refuse it as no disk file.
    uint32_t flags = kPlatOpenNonBlocking | (writes ? kPlatOpenWrite : 0u);
    if (writeThrough)
        flags |= kPlatOpenWriteThrough;
    const uint32_t mode = readOnly ? 0444 : 0666;
    bool existed = true;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        if (disposition == kCreateNew) {
            fd = Svc().open(path, flags | kPlatOpenCreate | kPlatOpenExclusive, mode);
            existed = false;
            break;
        }
        fd = Svc().open(path, flags, mode);
        existed = true;
        const bool mayCreate = disposition == kCreateAlways || disposition == kOpenAlways;
        if (fd >= 0 || fd != -ENOENT || !mayCreate)
            break;
        // Created here, unless another opener created it meanwhile (retry).
        fd = Svc().open(path, flags | kPlatOpenCreate | kPlatOpenExclusive, mode);
        existed = false;
        if (fd < 0 && fd != -EEXIST)
            break;
    }
    if (fd < 0) {
        const int err = -fd;
        PlatSetLastErrorFromErrno(err);
        if (err == ENOENT) {
            // A missing folder on the way is a bad path, a missing file not.
            char parent[PATH_MAX];
            strncpy(parent, path, sizeof parent - 1);
            parent[sizeof parent - 1] = 0;
            char *slash = strrchr(parent, '/');
            if (slash && slash != parent) {
                *slash = 0;
                struct stat st;
                if (stat(parent, &st) != 0)
                    PlatSetLastError(kErrorPathNotFound);
            }
        }
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        Svc().close(fd);
        PlatSetLastError(kErrorAccessDenied);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // An open without data access (attributes only) neither checks nor sets
    // share modes, as on Win32.
    if (S_ISREG(st.st_mode) && (reads || writes) && !TakeShare(fd, reads, writes, !(share & 1), !(share & 2))) {
        Svc().close(fd);
        if (!existed)
            unlink(path);  // created only now: nobody else can want it yet
        PlatSetLastError(kErrorSharingViolation);
        return -1;
    }
    // Truncation waits for the share check, as the refused opener must not
    // have changed the file.
    if (existed && (disposition == kCreateAlways || disposition == kTruncateExisting)) {
        const int r = Svc().setSize(fd, 0);
        if (r != 0) {
            Svc().close(fd);
            PlatSetLastErrorFromErrno(-r);
            return -1;
        }
    }
    PlatSetLastError(existed && (disposition == kCreateAlways || disposition == kOpenAlways) ? kErrorAlreadyExists : 0);
    return fd;
}

bool PlatFileClose(int fd) {
    if (fd < 0 || Svc().close(fd) != 0) {
        PlatSetLastError(kErrorInvalidHandle);
        return false;
    }
    return true;
}

namespace {

// A transfer repeated while a signal interrupts it: its count of bytes, or
// -1 with the last error set.
template <class Transfer>
int64_t Transferred(Transfer transfer) {
    for (;;) {
        const int64_t n = transfer();
        if (n == -EINTR)
            continue;
        if (n < 0) {
            Fail(static_cast<int>(-n));
            return -1;
        }
        return n;
    }
}

}  // namespace

int64_t PlatFileReadAt(int fd, void *buffer, uint32_t size, uint64_t offset) {
    return Transferred([&] { return Svc().readAt(fd, buffer, size, offset); });
}

int64_t PlatFileWriteAt(int fd, const void *data, uint32_t size, uint64_t offset) {
    return Transferred([&] { return Svc().writeAt(fd, data, size, offset); });
}

bool PlatFileSetSize(int fd, uint64_t size) {
    for (;;) {
        const int r = Svc().setSize(fd, size);
        if (r == -EINTR)
            continue;
        return r == 0 || Fail(-r);
    }
}

bool PlatFileSyncData(int fd) {
    const int r = Svc().syncData(fd);
    return r == 0 || Fail(-r);
}

bool PlatFileDescribe(int fd, PlatFileInfo *info) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return Fail(errno);
    Fill(st, info);
    return true;
}

bool PlatFileSetMode(int fd, uint32_t mode) {
    const int r = Svc().setMode(fd, mode);
    return r == 0 || Fail(-r);
}

bool PlatPathIsWritable(const char *path) {
    const int r = Svc().canWrite(path);
    return r == 0 || Fail(-r);
}

bool PlatFileSetLastWriteTime(int fd, uint64_t fileTime) {
    const uint64_t unix100ns = fileTime - 116444736000000000ull;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unix100ns / 10000000ull);
    times[1].tv_nsec = static_cast<long>(unix100ns % 10000000ull) * 100;
    return futimens(fd, times) == 0 || Fail(errno);
}

void PlatFolderSync(const char *folder) {
    const int d = Svc().open(folder, kPlatOpenDirectory, 0);
    if (d >= 0) {
        Svc().sync(d);
        Svc().close(d);
    }
}

bool PlatFileStat(const char *path, PlatFileInfo *info) {
    struct statx sx;
    if (statx(AT_FDCWD, path, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return Fail(errno);
    struct stat st{};
    st.st_mode = sx.stx_mode;
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
    st.st_atim = {static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)};
    Fill(st, info);
    if (sx.stx_mask & STATX_BTIME)
        info->creationTime = FileTimeOf(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return true;
}

bool PlatPathIsLink(const char *path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool PlatFileSetWritable(const char *path, bool writable) {
    struct stat st;
    if (stat(path, &st) != 0)
        return Fail(errno);
    mode_t mode = st.st_mode & 07777;
    mode = writable ? (mode | S_IWUSR) : (mode & ~static_cast<mode_t>(0222));
    return chmod(path, mode) == 0 || Fail(errno);
}

bool PlatFileDelete(const char *path) {
    return unlink(path) == 0 || Fail(errno);
}

bool PlatFileReplace(const char *from, const char *to) {
    if (rename(from, to) == 0)
        return true;
    if (errno == EXDEV)
        PlatSetLastError(kErrorNotSameDevice);
    else
        Fail(errno);
    return false;
}

bool PlatFileMove(const char *from, const char *to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename: test, then rename.
        struct stat st;
        if (lstat(to, &st) == 0) {
            PlatSetLastError(kErrorAlreadyExists);
            return false;
        }
        if (rename(from, to) == 0)
            return true;
        err = errno;
    }
    if (err == EEXIST)
        PlatSetLastError(kErrorAlreadyExists);
    else if (err == EXDEV)
        PlatSetLastError(kErrorNotSameDevice);
    else
        Fail(err);
    return false;
}

bool PlatDirCreate(const char *path) {
    if (mkdir(path, 0777) == 0)
        return true;
    const int err = errno;
    if (err == EEXIST)
        PlatSetLastError(kErrorAlreadyExists);
    else
        Fail(err == ENOENT ? ENOTDIR : err);  // a missing parent is a bad path
    return false;
}

bool PlatDirRemove(const char *path) {
    if (rmdir(path) == 0)
        return true;
    const int err = errno;
    if (err == ENOTEMPTY || err == EEXIST)
        PlatSetLastError(kErrorDirNotEmpty);
    else
        Fail(err);
    return false;
}

bool PlatDirGetCurrent(char *out, size_t outBytes) {
    return getcwd(out, outBytes) != nullptr || Fail(errno);
}

bool PlatDirSetCurrent(const char *path) {
    return chdir(path) == 0 || Fail(errno);
}

bool PlatProgramPath(char *out, size_t outBytes) {
    if (outBytes == 0)
        return false;
    const ssize_t n = readlink("/proc/self/exe", out, outBytes - 1);
    if (n <= 0)
        return Fail(errno);
    out[n] = 0;
    return true;
}

bool PlatDiskFreeBytes(const char *path, uint64_t *bytes) {
    struct statvfs st;
    if (statvfs(path, &st) != 0)
        return Fail(errno);
    // What this caller may write (bavail), never the total free bytes
    // (bfree), which counts space reserved for the superuser.
    *bytes = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    return true;
}

struct PlatDir {
    DIR *dir;
};

PlatDir *PlatDirOpen(const char *path) {
    DIR *d = opendir(path);
    if (!d) {
        const int err = errno;
        PlatSetLastError(err == ENOENT || err == ENOTDIR ? kErrorPathNotFound : PlatWin32ErrorFromErrno(err));
        return nullptr;
    }
    return new PlatDir{d};
}

const char *PlatDirNext(PlatDir *dir) {
    const dirent *entry = readdir(dir->dir);
    return entry ? entry->d_name : nullptr;
}

void PlatDirClose(PlatDir *dir) {
    if (!dir)
        return;
    closedir(dir->dir);
    delete dir;
}
