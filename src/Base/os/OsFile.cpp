// The file and folder calls of the program, mapped onto POSIX. This is the
// one place where "\" and "/" are translated, and where Win32 results and
// error numbers are made from POSIX ones.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsPathShown.h"
#include "Base/rtl/RtlUtf.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatFile.h"

namespace {


// System paths are at most kPlatMaxPath bytes.
using NativePath = char[kPlatMaxPath];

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
    char16_t wide[kPlatMaxPath];
    uint32_t length = 0;
    if (!OsPathFromNative(native, wide, kPlatMaxPath, &length)) {
        PlatSetLastError(kErrorFilenameTooLong);
        return 0;
    }
    if (length + 1 > outChars)
        return length + 1;
    memcpy(out, wide, (length + 1) * sizeof(char16_t));
    return length;
}

uint32_t AttributesOf(const PlatFileInfo &info) {
    if (info.directory)
        return kOsAttrDirectory | (info.ownerWritable ? 0 : kOsAttrReadOnly);
    return info.ownerWritable ? kOsAttrNormal : kOsAttrReadOnly;
}

// Removes "." and ".." and repeated separators from an absolute system path
// in place, keeping a trailing "/".
void Normalise(char *path) {
    size_t len = strlen(path);
    bool trailing = len > 1 && path[len - 1] == '/';
    char result[kPlatMaxPath + 2];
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

void OsPathToShown(const char16_t *path, char16_t *out, uint32_t outChars) {
    ASSERT(path && out && outChars > 0);
    uint32_t n = 0;
    for (; path[n] && n + 1 < outChars; ++n)
        out[n] = path[n] == u'\\' ? u'/' : path[n];
    out[n] = 0;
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
    if (!PlatProgramPath(exe, sizeof exe))
        return 0;
    char16_t wide[kPlatMaxPath];
    uint32_t length = 0;
    if (!OsPathFromNative(exe, wide, kPlatMaxPath, &length) || outChars == 0) {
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
        if (!PlatDirGetCurrent(full, sizeof full))
            return 0;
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
    const char *tmp = PlatGetEnv("TMPDIR");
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
    const char *docs = PlatGetEnv("XDG_DOCUMENTS_DIR");
    const char *home = PlatGetEnv("HOME");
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
            if (!PlatDirCreate(dir) && PlatGetLastError() != kErrorAlreadyExists)
                return false;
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
    if (!PlatDirGetCurrent(dir, sizeof dir))
        return 0;
    return DeliverPath(dir, out, outChars);
}

bool OsDirSetCurrent(const char16_t *path) {
    NativePath dir;
    if (!ToNative(path, dir))
        return false;
    return PlatDirSetCurrent(dir);
}

bool OsDirCreate(const char16_t *path, const void *security) {
    ASSERT(security == nullptr);
    NativePath dir;
    if (!ToNative(path, dir))
        return false;
    return PlatDirCreate(dir);
}

bool OsDirRemove(const char16_t *path) {
    NativePath dir;
    if (!ToNative(path, dir))
        return false;
    return PlatDirRemove(dir);
}

uint32_t OsFileGetAttributes(const char16_t *path) {
    NativePath file;
    if (!ToNative(path, file))
        return kOsInvalidAttributes;
    PlatFileInfo info;
    if (!PlatFileStat(file, &info))
        return kOsInvalidAttributes;
    return AttributesOf(info);
}

bool OsFileSetAttributes(const char16_t *path, uint32_t attributes) {
    NativePath file;
    if (!ToNative(path, file))
        return false;
    return PlatFileSetWritable(file, !(attributes & kOsAttrReadOnly));
}

// ---------------------------------------------------------------------------
// Finding files.
// ---------------------------------------------------------------------------
struct OsFind {
    PlatDir *dir;
    NativePath folder;   // with a trailing "/"
    char pattern[kPlatMaxName];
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
    PlatFileInfo info;
    if (!PlatFileStat(full, &info))
        return false;  // vanished since it was listed
    memset(data, 0, sizeof *data);
    uint32_t length = 0;
    if (!OsPathFromNative(name, data->name, kOsMaxPath, &length))
        return false;
    data->attributes = AttributesOf(info);
    data->lastWriteTime = info.lastWriteTime;
    data->lastAccessTime = info.lastAccessTime;
    data->creationTime = info.creationTime;
    const uint64_t size = info.size;
    data->sizeHigh = static_cast<uint32_t>(size >> 32);
    data->sizeLow = static_cast<uint32_t>(size);
    return true;
}

bool NextMatch(OsFind *find, OsFindData *data) {
    while (const char *name = PlatDirNext(find->dir)) {
        if (Matches(find->pattern, name) && FillFindData(find, name, data))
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
    if (strlen(namePattern) >= kPlatMaxName) {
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
    find->dir = PlatDirOpen(find->folder);
    if (!find->dir) {
        MemFree(find);
        return nullptr;
    }
    if (!NextMatch(find, data)) {
        PlatDirClose(find->dir);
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
    PlatDirClose(find->dir);
    MemFree(find);
}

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
    if (disposition == kOsTruncateExisting && !(access & kOsGenericWrite)) {
        PlatSetLastError(kErrorInvalidParameter);
        return kOsInvalidFile;
    }
    return PlatFileOpen(file, access & (kOsGenericRead | kOsGenericWrite), share & (kOsShareRead | kOsShareWrite),
                        disposition, (flags & kOsFlagWriteThrough) != 0, (flags & kOsAttrReadOnly) != 0);
}

bool OsFileClose(OsFileHandle file) {
    return PlatFileClose(file);
}

bool OsFileDelete(const char16_t *path) {
    NativePath file;
    return ToNative(path, file) && PlatFileDelete(file);
}

bool OsFileMove(const char16_t *from, const char16_t *to) {
    NativePath src, dst;
    return ToNative(from, src) && ToNative(to, dst) && PlatFileMove(src, dst);
}
