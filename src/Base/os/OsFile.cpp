// The file and folder calls of the program, mapped onto POSIX. This is the
// one place where "\" and "/" are translated, and where Win32 results and
// error numbers are made from POSIX ones.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Base/exe/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/RtlUtf.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"

namespace {


// System paths are at most PATH_MAX bytes.
using NativePath = char[PATH_MAX];

void SetErrno(int err) {
    PlatSetLastErrorFromErrno(err);
}

// Converts a program path for a system call; false (last error 206) when it
// does not fit.
bool ToNative(const char16_t *path, NativePath &out) {
    if (!path || !OsPathToNative(path, out, sizeof out)) {
        PlatSetLastError(path ? kErrorFilenameTooLong : kErrorInvalidParameter);
        return false;
    }
    return true;
}

// The Win32 shape of a path result: its length when it fits out, else the
// size needed with the terminator (out untouched).
uint32_t DeliverPath(const char *native, char16_t *out, uint32_t outChars) {
    char16_t wide[PATH_MAX];
    uint32_t length = 0;
    if (!OsPathFromNative(native, wide, PATH_MAX, &length)) {
        PlatSetLastError(kErrorFilenameTooLong);
        return 0;
    }
    if (length + 1 > outChars)
        return length + 1;
    memcpy(out, wide, (length + 1) * sizeof(char16_t));
    return length;
}

uint64_t FileTimeOf(const timespec &t) {
    return (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(t.tv_nsec) / 100;
}

uint32_t AttributesOf(const struct stat &st) {
    if (S_ISDIR(st.st_mode))
        return kOsAttrDirectory | ((st.st_mode & S_IWUSR) ? 0 : kOsAttrReadOnly);
    return (st.st_mode & S_IWUSR) ? kOsAttrNormal : kOsAttrReadOnly;
}

// Removes "." and ".." and repeated separators from an absolute system path
// in place, keeping a trailing "/".
void Normalise(char *path) {
    size_t len = strlen(path);
    bool trailing = len > 1 && path[len - 1] == '/';
    char result[PATH_MAX + 2];
    size_t n = 1;
    result[0] = '/';
    for (const char *p = path; *p;) {
        while (*p == '/')
            ++p;
        const char *seg = p;
        while (*p && *p != '/')
            ++p;
        size_t segLen = static_cast<size_t>(p - seg);
        if (segLen == 0 || (segLen == 1 && seg[0] == '.'))
            continue;
        if (segLen == 2 && seg[0] == '.' && seg[1] == '.') {
            if (n > 1) {
                --n;  // the separator after the last segment, then the segment
                while (n > 1 && result[n - 1] != '/')
                    --n;
            }
            continue;
        }
        memcpy(result + n, seg, segLen);
        n += segLen;
        result[n++] = '/';
    }
    if (n > 1 && !trailing)
        --n;
    result[n] = 0;
    memcpy(path, result, n + 1);
}

// * and ? over names; case-sensitive, as the system's names are.
bool Matches(const char *pattern, const char *name) {
    const char *star = nullptr;
    const char *resume = nullptr;
    while (*name) {
        if (*pattern == '?' || (*pattern && *pattern == *name)) {
            ++pattern;
            ++name;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

}  // namespace

bool OsPathToNative(const char16_t *path, char *out, size_t outBytes) {
    size_t n = 0;
    char enc[4];
    while (*path) {
        uint32_t cp;
        path += UtfDecode16(path, &cp);
        if (cp == '\\')
            cp = '/';
        uint32_t len = UtfEncode8(cp, enc);
        if (n + len + 1 > outBytes)
            return false;
        memcpy(out + n, enc, len);
        n += len;
    }
    if (outBytes == 0)
        return false;
    out[n] = 0;
    return true;
}

bool OsPathFromNative(const char *native, char16_t *out, uint32_t outChars, uint32_t *length) {
    uint32_t n = 0;
    while (*native) {
        uint32_t cp;
        native += UtfDecode8(native, &cp);
        if (cp == '/')
            cp = '\\';
        if (n + UtfLength16(cp) + 1 > outChars)
            return false;
        n += UtfEncode16(cp, out + n);
    }
    if (outChars == 0)
        return false;
    out[n] = 0;
    if (length)
        *length = n;
    return true;
}

uint32_t OsModuleGetFileName(const void *module, char16_t *out, uint32_t outChars) {
    if (module) {
        PlatSetLastError(kErrorInvalidHandle);
        return 0;
    }
    NativePath exe;
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        SetErrno(errno);
        return 0;
    }
    exe[n] = 0;
    char16_t wide[PATH_MAX];
    uint32_t length = 0;
    if (!OsPathFromNative(exe, wide, PATH_MAX, &length) || outChars == 0) {
        PlatSetLastError(kErrorInsufficientBuffer);
        return 0;
    }
    if (length + 1 > outChars) {
        // As the Win32 call: cut, terminated, and the full size returned.
        memcpy(out, wide, (outChars - 1) * sizeof(char16_t));
        out[outChars - 1] = 0;
        PlatSetLastError(kErrorInsufficientBuffer);
        return outChars;
    }
    memcpy(out, wide, (length + 1) * sizeof(char16_t));
    PlatSetLastError(0);
    return length;
}

uint32_t OsPathGetFullName(const char16_t *path, uint32_t outChars, char16_t *out, char16_t **filePart) {
    NativePath rel;
    if (!ToNative(path, rel))
        return 0;
    NativePath full;
    if (rel[0] == '/') {
        memcpy(full, rel, strlen(rel) + 1);
    } else {
        if (!getcwd(full, sizeof full)) {
            SetErrno(errno);
            return 0;
        }
        size_t n = strlen(full);
        size_t m = strlen(rel);
        if (n + 1 + m + 1 > sizeof full) {
            PlatSetLastError(kErrorFilenameTooLong);
            return 0;
        }
        full[n] = '/';
        memcpy(full + n + 1, rel, m + 1);
    }
    Normalise(full);
    uint32_t r = DeliverPath(full, out, outChars);
    if (filePart && r != 0 && r < outChars) {
        char16_t *last = StrFindLastCharW(out, u'\\');
        *filePart = last && last[1] ? last + 1 : nullptr;
    }
    return r;
}

uint32_t OsDirGetTemp(uint32_t outChars, char16_t *out) {
    const char *tmp = getenv("TMPDIR");
    NativePath dir;
    StrCopyA(dir, tmp && tmp[0] == '/' ? tmp : "/tmp", sizeof dir - 1);
    size_t n = strlen(dir);
    if (dir[n - 1] != '/') {
        dir[n] = '/';
        dir[n + 1] = 0;
    }
    return DeliverPath(dir, out, outChars);
}

bool OsDirGetPersonal(uint32_t outChars, char16_t *out) {
    NativePath dir;
    const char *docs = getenv("XDG_DOCUMENTS_DIR");
    const char *home = getenv("HOME");
    if (docs && docs[0] == '/') {
        StrCopyA(dir, docs, sizeof dir);
    } else if (home && home[0] == '/') {
        if (StrPrintfA(dir, sizeof dir, "%s/Documents", home) >= sizeof dir - 1)
            return false;
    } else {
        PlatSetLastError(kErrorPathNotFound);
        return false;
    }
    // Create it with every missing parent.
    for (char *p = dir + 1;; ++p) {
        if (*p == '/' || *p == 0) {
            char saved = *p;
            *p = 0;
            if (mkdir(dir, 0777) != 0 && errno != EEXIST) {
                SetErrno(errno);
                return false;
            }
            *p = saved;
            if (!saved)
                break;
        }
    }
    uint32_t r = DeliverPath(dir, out, outChars);
    return r != 0 && r < outChars;
}

uint32_t OsDirGetCurrent(uint32_t outChars, char16_t *out) {
    NativePath dir;
    if (!getcwd(dir, sizeof dir)) {
        SetErrno(errno);
        return 0;
    }
    return DeliverPath(dir, out, outChars);
}

bool OsDirSetCurrent(const char16_t *path) {
    NativePath dir;
    if (!ToNative(path, dir))
        return false;
    if (chdir(dir) != 0) {
        SetErrno(errno);
        return false;
    }
    return true;
}

bool OsDirCreate(const char16_t *path, const void *security) {
    ASSERT(security == nullptr);
    NativePath dir;
    if (!ToNative(path, dir))
        return false;
    if (mkdir(dir, 0777) != 0) {
        int err = errno;
        if (err == EEXIST)
            PlatSetLastError(kErrorAlreadyExists);
        else
            SetErrno(err == ENOENT ? ENOTDIR : err);  // a missing parent is a bad path
        return false;
    }
    return true;
}

bool OsDirRemove(const char16_t *path) {
    NativePath dir;
    if (!ToNative(path, dir))
        return false;
    if (rmdir(dir) != 0) {
        int err = errno;
        if (err == ENOTEMPTY || err == EEXIST)
            PlatSetLastError(kErrorDirNotEmpty);
        else
            SetErrno(err);
        return false;
    }
    return true;
}

uint32_t OsFileGetAttributes(const char16_t *path) {
    NativePath file;
    if (!ToNative(path, file))
        return kOsInvalidAttributes;
    struct stat st;
    if (stat(file, &st) != 0) {
        SetErrno(errno);
        return kOsInvalidAttributes;
    }
    return AttributesOf(st);
}

bool OsFileSetAttributes(const char16_t *path, uint32_t attributes) {
    NativePath file;
    if (!ToNative(path, file))
        return false;
    struct stat st;
    if (stat(file, &st) != 0) {
        SetErrno(errno);
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & kOsAttrReadOnly) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (chmod(file, mode) != 0) {
        SetErrno(errno);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Finding files.
// ---------------------------------------------------------------------------
struct OsFind {
    DIR *dir;
    NativePath folder;   // with a trailing "/"
    char pattern[NAME_MAX + 1];
};

namespace {

bool FillFindData(OsFind *find, const char *name, OsFindData *data) {
    NativePath full;
    size_t fl = strlen(find->folder);
    size_t nl = strlen(name);
    if (fl + nl + 1 > sizeof full)
        return false;
    memcpy(full, find->folder, fl);
    memcpy(full + fl, name, nl + 1);
    struct statx sx;
    if (statx(AT_FDCWD, full, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;  // vanished since it was listed
    memset(data, 0, sizeof *data);
    uint32_t length = 0;
    if (!OsPathFromNative(name, data->name, kOsMaxPath, &length))
        return false;
    struct stat st{};
    st.st_mode = sx.stx_mode;
    data->attributes = AttributesOf(st);
    timespec mtime{static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
    timespec atime{static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)};
    timespec btime{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)};
    data->lastWriteTime = FileTimeOf(mtime);
    data->lastAccessTime = FileTimeOf(atime);
    data->creationTime = (sx.stx_mask & STATX_BTIME) ? FileTimeOf(btime) : data->lastWriteTime;
    uint64_t size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    data->sizeHigh = static_cast<uint32_t>(size >> 32);
    data->sizeLow = static_cast<uint32_t>(size);
    return true;
}

bool NextMatch(OsFind *find, OsFindData *data) {
    while (dirent *entry = readdir(find->dir)) {
        if (Matches(find->pattern, entry->d_name) && FillFindData(find, entry->d_name, data))
            return true;
    }
    return false;
}

}  // namespace

OsFind *OsFindFirst(const char16_t *pattern, OsFindData *data) {
    NativePath native;
    if (!ToNative(pattern, native))
        return nullptr;
    char *slash = strrchr(native, '/');
    const char *namePattern = slash ? slash + 1 : native;
    if (strlen(namePattern) > NAME_MAX) {
        PlatSetLastError(kErrorFilenameTooLong);
        return nullptr;
    }
    auto *find = static_cast<OsFind *>(MEM_ALLOC(sizeof(OsFind), 0));
    // "*.*" is every name, with or without a dot.
    StrCopyA(find->pattern, strcmp(namePattern, "*.*") == 0 ? "*" : namePattern, sizeof find->pattern);
    if (slash) {
        size_t n = static_cast<size_t>(slash - native) + 1;
        memcpy(find->folder, native, n);
        find->folder[n] = 0;
    } else {
        StrCopyA(find->folder, "./", sizeof find->folder);
    }
    find->dir = opendir(find->folder);
    if (!find->dir) {
        int err = errno;
        MemFree(find);
        PlatSetLastError(err == ENOENT || err == ENOTDIR ? kErrorPathNotFound : PlatWin32ErrorFromErrno(err));
        return nullptr;
    }
    if (!NextMatch(find, data)) {
        closedir(find->dir);
        MemFree(find);
        PlatSetLastError(kErrorFileNotFound);
        return nullptr;
    }
    return find;
}

bool OsFindNext(OsFind *find, OsFindData *data) {
    if (!find) {
        PlatSetLastError(kErrorInvalidHandle);
        return false;
    }
    if (NextMatch(find, data))
        return true;
    PlatSetLastError(kErrorNoMoreFiles);
    return false;
}

void OsFindClose(OsFind *find) {
    if (!find)
        return;
    closedir(find->dir);
    MemFree(find);
}

// ---------------------------------------------------------------------------
// Opening files with share modes.
//
// Every opener of a file holds shared open-file-description locks on marker
// bytes far beyond any data: one per access it has (read, write) and one per
// access it denies to others. An open fails when another opener denies an
// access it asks for, or has an access it denies. Locks are taken first and
// tested second, so of two racing openers at worst both fail; never do both
// get in. The locks go with the descriptor when it is closed.
// ---------------------------------------------------------------------------
namespace {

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

}  // namespace

OsFileHandle OsFileCreate(const char16_t *path, uint32_t access, uint32_t share, const void *security,
                          uint32_t disposition, uint32_t flags, const void *templateFile) {
    ASSERT(security == nullptr);
    ASSERT(templateFile == nullptr);
    if (disposition < kOsCreateNew || disposition > kOsTruncateExisting) {
        PlatSetLastError(kErrorInvalidParameter);
        return kOsInvalidFile;
    }
    NativePath file;
    if (!ToNative(path, file))
        return kOsInvalidFile;
    bool reads = (access & kOsGenericRead) != 0;
    bool writes = (access & kOsGenericWrite) != 0;
    if (disposition == kOsTruncateExisting && !writes) {
        PlatSetLastError(kErrorInvalidParameter);
        return kOsInvalidFile;
    }
    // Write access opens for reading too: the share locks need a readable
    // descriptor. O_NONBLOCK keeps a FIFO from stalling the open; it is
    // refused below as no disk file.
    int oflags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (writes ? O_RDWR : O_RDONLY);
    if (flags & kOsFlagWriteThrough)
        oflags |= O_DSYNC;
    mode_t mode = (flags & kOsAttrReadOnly) ? 0444 : 0666;
    bool existed = true;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        if (disposition == kOsCreateNew) {
            fd = open(file, oflags | O_CREAT | O_EXCL, mode);
            existed = false;
            break;
        }
        fd = open(file, oflags);
        existed = true;
        bool mayCreate = disposition == kOsCreateAlways || disposition == kOsOpenAlways;
        if (fd >= 0 || errno != ENOENT || !mayCreate)
            break;
        // Created here, unless another opener created it meanwhile (retry).
        fd = open(file, oflags | O_CREAT | O_EXCL, mode);
        existed = false;
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        int err = errno;
        SetErrno(err);
        if (err == ENOENT) {
            // A missing folder on the way is a bad path, a missing file not.
            NativePath parent;
            StrCopyA(parent, file, sizeof parent);
            char *slash = strrchr(parent, '/');
            if (slash && slash != parent) {
                *slash = 0;
                struct stat st;
                if (stat(parent, &st) != 0)
                    PlatSetLastError(kErrorPathNotFound);
            }
        }
        return kOsInvalidFile;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        PlatSetLastError(kErrorAccessDenied);
        return kOsInvalidFile;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // An open without data access (attributes only) neither checks nor sets
    // share modes, as on Win32.
    if (S_ISREG(st.st_mode) && (reads || writes) &&
        !TakeShare(fd, reads, writes, !(share & kOsShareRead), !(share & kOsShareWrite))) {
        close(fd);
        if (!existed)
            unlink(file);  // created only now: nobody else can want it yet
        PlatSetLastError(kErrorSharingViolation);
        return kOsInvalidFile;
    }
    // Truncation waits for the share check, as the refused opener must not
    // have changed the file.
    if (existed && (disposition == kOsCreateAlways || disposition == kOsTruncateExisting) && ftruncate(fd, 0) != 0) {
        int err = errno;
        close(fd);
        SetErrno(err);
        return kOsInvalidFile;
    }
    PlatSetLastError(existed && (disposition == kOsCreateAlways || disposition == kOsOpenAlways) ? kErrorAlreadyExists
                                                                                               : 0);
    return fd;
}

bool OsFileClose(OsFileHandle file) {
    if (file < 0 || close(file) != 0) {
        PlatSetLastError(kErrorInvalidHandle);
        return false;
    }
    return true;
}

bool OsFileDelete(const char16_t *path) {
    NativePath file;
    if (!ToNative(path, file))
        return false;
    if (unlink(file) != 0) {
        SetErrno(errno);
        return false;
    }
    return true;
}

bool OsFileMove(const char16_t *from, const char16_t *to) {
    NativePath src, dst;
    if (!ToNative(from, src) || !ToNative(to, dst))
        return false;
    if (renameat2(AT_FDCWD, src, AT_FDCWD, dst, RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename: test, then rename.
        struct stat st;
        if (lstat(dst, &st) == 0) {
            PlatSetLastError(kErrorAlreadyExists);
            return false;
        }
        if (rename(src, dst) == 0)
            return true;
        err = errno;
    }
    if (err == EEXIST)
        PlatSetLastError(kErrorAlreadyExists);
    else if (err == EXDEV)
        PlatSetLastError(kErrorNotSameDevice);
    else
        SetErrno(err);
    return false;
}
