// The program's questions to the file system about folders: where things
// are, absolute paths, directory walks and folder chains. The system calls
// themselves go through the file wrappers, which translate the separators.
#include <atomic>
#include <cstdlib>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsPathShown.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatFile.h"

namespace {

constexpr uint32_t kAttrSystem = 0x04;

}  // namespace

// Accepts the variable only when it holds an absolute Unix path. The path is converted to the
// program's separators, extended by subfolder when that is not null, and written with a closing
// separator. False covers a missing, empty or relative value as well as a path that does not
// convert or fit.
bool OsGetFolderFromEnv(const char *variable, const char16_t *subfolder, char16_t *out, uint32_t outChars) {
    const char *value = PlatGetEnv(variable);
    if (!value || value[0] != '/')
        return false;
    char16_t folder[kOsMaxPath];
    uint32_t length = 0;
    if (!OsPathFromNative(value, folder, kOsMaxPath, &length))
        return false;
    char16_t joined[kOsMaxPath];
    if (subfolder) {
        if (!PathCombine(joined, folder, subfolder, kOsMaxPath))
            return false;
    } else {
        StrCopyW(joined, folder, kOsMaxPath);
    }
    // The final "\" marks a folder, as the program's folder queries return.
    return OsPathJoin(out, outChars, nullptr, joined, nullptr, nullptr);
}

namespace {

void LogFailure(const char *call) {
    LogPrintf(2, "%s() failed %#x", call, PlatGetLastError());
}

// A symbolic link is never followed into by a walk (it may loop or leave
// the tree) nor removed as a folder.
bool IsSymbolicLink(const char16_t *path) {
    char native[kPlatMaxPath];
    return OsPathToNative(path, native, sizeof native) && PlatPathIsLink(native);
}

bool IsDotOrDotDot(const char16_t *name) {
    return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

// Turns attributes into the kind stored in a PathFindEntry, or 0 for an entry that was not asked
// for. The base values, 1 for a file and 2 for a folder, are also the bits tested in flags. Hidden
// adds 4 and system 8, so a hidden system folder gives 2 + 4 + 8 = 14.
uint32_t KindOf(uint32_t attributes, uint32_t flags) {
    uint32_t kind = (attributes & kOsAttrDirectory) ? 2 : 1;
    if (!(flags & kind))
        return 0;
    if (attributes & kOsAttrHidden) {
        if (!(flags & kPathFindHidden))
            return 0;
        kind += 4;
    }
    if (attributes & kAttrSystem) {
        if (!(flags & kPathFindSystem))
            return 0;
        kind += 8;
    }
    return kind;
}

// Lists one folder without descending. The find returns bare names, so dir must be the folder part
// of pattern for the joined paths to be right.
void FindMatches(CArray<PathFindEntry> *entries, const char16_t *pattern, const char16_t *dir, uint32_t flags) {
    OsFindData data;
    OsFind *find = OsFindFirst(pattern, &data);
    if (!find) {
        uint32_t error = PlatGetLastError();
        if (error != kErrorFileNotFound && error != kErrorPathNotFound)
            LogPrintf(2, "PathFindFiles(%S) failed %#x", pattern, error);
        return;
    }
    // OsFindFirst has already filled data with the first match, so the body runs before the first
    // OsFindNext. A continue jumps to the loop condition and so still advances.
    do {
        if (IsDotOrDotDot(data.name))
            continue;
        uint32_t kind = KindOf(data.attributes, flags);
        if (!kind)
            continue;
        PathFindEntry entry;
        entry.kind = kind;
        entry.size = (uint64_t(data.sizeHigh) << 32) | data.sizeLow;
        entry.lastWriteTime = data.lastWriteTime;
        if (PathCombine(entry.path, dir, data.name, kOsMaxPath))
            ArrayPush(entries, entry);
    } while (OsFindNext(find, &data));
    OsFindClose(find);
}

// Adds the matches of this folder first, then calls itself for its subfolders with the same name
// pattern. Besides the flag, ** in the pattern turns the descent on.
void FindRecursive(CArray<PathFindEntry> *entries, const char16_t *pattern, uint32_t flags) {
    char16_t dir[kOsMaxPath];
    if (!PathGetDir(dir, pattern, kOsMaxPath))
        return;
    FindMatches(entries, pattern, dir, flags);
    if (!(flags & kPathFindRecurse) && !StrFindW(pattern, u"**"))
        return;

    const char16_t *namePattern = OsPathFindFileName(pattern);
    char16_t all[kOsMaxPath];
    // The second listing uses * because subfolder names need not match the pattern: for *.txt a
    // folder named docs still has to be entered.
    if (!PathCombine(all, dir, u"*", kOsMaxPath))
        return;
    OsFindData data;
    OsFind *find = OsFindFirst(all, &data);
    if (!find)
        return;
    do {
        if (!(data.attributes & kOsAttrDirectory) || IsDotOrDotDot(data.name))
            continue;
        // Without its flag a hidden or system folder is not entered, so the files inside it are
        // not reported either.
        if (((data.attributes & kOsAttrHidden) && !(flags & kPathFindHidden)) ||
            ((data.attributes & kAttrSystem) && !(flags & kPathFindSystem)))
            continue;
        char16_t sub[kOsMaxPath], subPattern[kOsMaxPath];
        if (!PathCombine(sub, dir, data.name, kOsMaxPath) || IsSymbolicLink(sub) ||
            !PathCombine(subPattern, sub, namePattern, kOsMaxPath))
            continue;
        FindRecursive(entries, subPattern, flags);
    } while (OsFindNext(find, &data));
    OsFindClose(find);
}

uint32_t CreateOnce(const char16_t *path) {
    return OsDirCreate(path, nullptr) ? 0 : PlatGetLastError();
}

}  // namespace

void OsGetModuleName(const void *module, char16_t *out, uint32_t outChars) {
    ASSERT(out && outChars > 0);
    out[0] = 0;
    char16_t name[kOsMaxPath];
    uint32_t n = OsModuleGetFileName(module, name, kOsMaxPath);
    if (n == 0 || n >= kOsMaxPath) {
        LogFailure("GetModuleName");
        return;
    }
    if (!OsGetFullPath(out, name, outChars))
        LogFailure("GetFullPathName");
}

void OsGetExePath(char16_t *out, uint32_t outChars) {
    OsGetModuleName(nullptr, out, outChars);
}

// VD_PROGRAM_FOLDER, when it holds an absolute path, overrides the folder of the executable. An
// empty out means that neither could be found.
void OsGetProgramDir(char16_t *out, uint32_t outChars) {
    ASSERT(out && outChars > 0);
    if (OsGetFolderFromEnv("VD_PROGRAM_FOLDER", nullptr, out, outChars))
        return;
    char16_t exe[kOsMaxPath];
    OsGetExePath(exe, kOsMaxPath);
    if (!exe[0] || !PathGetDir(out, exe, outChars))
        out[0] = 0;
}

void OsGetCurrentDir(char16_t *out, uint32_t outChars) {
    ASSERT(out && outChars > 0);
    uint32_t n = OsDirGetCurrent(outChars, out);
    // The terminator needs a place too: with outChars 10, a count of 9 fits and 10 does not.
    if (n == 0 || n >= outChars) {
        LogFailure("GetDir");
        out[0] = 0;
    }
}

uint32_t OsSetCurrentDir(const char16_t *path) {
    ASSERT(path);
    return OsDirSetCurrent(path) ? 1 : 0;
}

void OsSetCurrentDirToProgram() {
    char16_t dir[kOsMaxPath];
    OsGetProgramDir(dir, kOsMaxPath);
    if (dir[0])
        OsSetCurrentDir(dir);
}

// Returns the length from the system, or 0 when the fixed folder is used, so 0 does not mean that
// out is empty. The fixed path has 5 characters and a terminator; a buffer of fewer than 6 units
// gets an empty string.
uint32_t OsGetTempDir(char16_t *out, uint32_t outChars) {
    ASSERT(out && outChars > 0);
    uint32_t n = OsDirGetTemp(outChars, out);
    if (n != 0 && n < outChars)
        return n;
    // The system's own temporary folder stands in.
    StrCopyW(out, outChars > 5 ? u"\\tmp\\" : u"", outChars);
    return 0;
}

void OsGetPersonalDir(char16_t *out, uint32_t outChars) {
    ASSERT(out);
    if (outChars > 0)
        out[0] = 0;
    ASSERT(outChars >= kOsMaxPath);
    if (!OsDirGetPersonal(outChars, out)) {
        LogFailure("GetPersonalDir");
        out[0] = 0;
        return;
    }
    // Chosen only when first asked for (asking creates it), so it is logged
    // then rather than with the other folders at start-up.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) {
        char16_t shown[kOsMaxPath];
        OsPathToShown(out, shown, kOsMaxPath);
        LogPrintf(1, "Folder documents: %S", shown);
    }
}

void OsGetUserDataDir(char16_t *out, uint32_t outChars) {
    ASSERT(out && outChars > 0);
    if (OsGetFolderFromEnv("XDG_DATA_HOME", ProductGetName(), out, outChars))
        return;
    char16_t sub[64];
    StrPrintfW(sub, 64, u".local\\share\\%s", ProductGetName());
    if (!OsGetFolderFromEnv("HOME", sub, out, outChars)) {
        PlatSetLastError(kErrorPathNotFound);
        LogFailure("GetUserDataDir");
        out[0] = 0;
    }
}

void OsLogFolders() {
    struct Row {
        const char *label;
        void (*get)(char16_t *, uint32_t);
    };
    static const Row kRows[] = {
        {"program", OsGetProgramDir},
        {"user data", OsGetUserDataDir},
        {"temporary", [](char16_t *out, uint32_t n) { OsGetTempDir(out, n); }},
    };
    for (const Row &row : kRows) {
        char16_t folder[kOsMaxPath];
        row.get(folder, kOsMaxPath);
        OsPathToShown(folder, folder, kOsMaxPath);
        LogPrintf(1, "Folder %s: %S", row.label, folder);
    }
}

// Returns 1 on success; with 0, out is an empty string. out and path may be the same buffer.
uint32_t OsGetFullPath(char16_t *out, const char16_t *path, uint32_t outChars) {
    ASSERT(out && path && outChars > 0);
    char16_t copy[kOsMaxPath];
    if (out == path) {
        if (StrLenW(path) >= kOsMaxPath) {
            out[0] = 0;
            return 0;
        }
        path = StrCopyW(copy, path, kOsMaxPath);
    }
    if (!path[0]) {
        // The system is not asked about an empty path, so the error is set by hand for callers
        // that read it, such as PathCreateDirectory.
        PlatSetLastError(kErrorInvalidName);
        out[0] = 0;
        return 0;
    }
    uint32_t n = OsPathGetFullName(path, outChars, out, nullptr);
    if (n == 0 || n >= outChars) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

// Resolves path against baseDir, which must be an existing folder even when path is absolute and
// the base goes unused.
uint32_t OsGetFullPathIn(char16_t *out, const char16_t *path, uint32_t outChars, const char16_t *baseDir) {
    ASSERT(out && path && baseDir && outChars > 0);
    uint32_t attributes = OsFileGetAttributes(baseDir);
    if (attributes == kOsInvalidAttributes || !(attributes & kOsAttrDirectory)) {
        out[0] = 0;
        return 0;
    }
    // A path that begins with a separator is absolute already. An empty one goes the same way so
    // that OsGetFullPath refuses it, instead of being joined to baseDir.
    if (!path[0] || OsPathIsSep(path[0]))
        return OsGetFullPath(out, path, outChars);
    char16_t joined[kOsMaxPath];
    if (!PathCombine(joined, baseDir, path, kOsMaxPath)) {
        out[0] = 0;
        return 0;
    }
    return OsGetFullPath(out, joined, outChars);
}

void PathFindFiles(CArray<PathFindEntry> *entries, const char16_t *pattern, uint32_t flags) {
    ASSERT(entries && pattern);
    if (entries->step < 64)
        entries->step = 64;
    FindRecursive(entries, pattern, flags);
}

// Answers in one of two vocabularies: kPathCreate values, or system error codes with
// kPathCreateSystemErrors. kPathCreateForFile drops the last name first, so the path of a file can
// be passed as it is.
uint32_t PathCreateDirectory(const char16_t *path, uint32_t flags) {
    ASSERT(path);
    const bool systemErrors = (flags & kPathCreateSystemErrors) != 0;
    char16_t full[kOsMaxPath];
    if (!OsGetFullPath(full, path, kOsMaxPath))
        return systemErrors ? PlatGetLastError() : kPathCreateFailed;
    if ((flags & kPathCreateForFile) && !PathGetDir(full, full, kOsMaxPath))
        return systemErrors ? kErrorInvalidName : kPathCreateFailed;

    uint32_t error;
    if (!(flags & kPathCreateChain)) {
        error = CreateOnce(full);
    } else {
        uint32_t i = 0;
        while (OsPathIsSep(full[i]))
            ++i;
        while (full[i] && !OsPathIsSep(full[i]))
            ++i;
        for (; full[i]; ++i) {
            if (OsPathIsSep(full[i]) && full[i + 1]) {
                char16_t saved = full[i + 1];
                full[i + 1] = 0;
                // The result is ignored because an upper folder that exists already also counts as
                // an error here. If one cannot be made, the last call fails and reports it.
                CreateOnce(full);
                full[i + 1] = saved;
            }
        }
        error = CreateOnce(full);
    }
    if (error == 0)
        return kPathCreateOk;

    if (systemErrors) {
        if (error != kErrorAlreadyExists)
            return error;
        // Something with that name exists. A folder counts as success unless
        // kPathCreateExistsIsError is set; a file gives kErrorAlreadyExists.
        uint32_t attributes = OsFileGetAttributes(full);
        bool isDir = attributes != kOsInvalidAttributes && (attributes & kOsAttrDirectory);
        return isDir && !(flags & kPathCreateExistsIsError) ? kPathCreateOk : error;
    }
    if (error == kErrorAccessDenied)
        return kPathCreateAccessDenied;
    if (error != kErrorAlreadyExists)
        return kPathCreateFailed;
    uint32_t attributes = OsFileGetAttributes(full);
    if (attributes == kOsInvalidAttributes)
        return kPathCreateFailed;
    if (!(attributes & kOsAttrDirectory))
        return kPathCreateIsFile;
    return (flags & kPathCreateExistsIsError) ? kPathCreateExists : kPathCreateOk;
}

// Returns whether the named folder itself was removed. With kPathRemoveParents it goes on upwards
// until a parent cannot be removed, and stopping there is not a failure.
bool PathRemoveDirectory(const char16_t *path, uint32_t flags) {
    ASSERT(path);
    char16_t dir[kOsMaxPath];
    if (!OsGetFullPath(dir, path, kOsMaxPath))
        return false;
    if ((flags & kPathRemoveForFile) && !PathGetDir(dir, dir, kOsMaxPath))
        return false;
    bool removedFirst = false;
    for (;;) {
        uint32_t len = StrLenW(dir);
        // With a trailing separator left on, the cut below would yield the same folder again
        // instead of its parent. A lone root separator is kept.
        while (len > 1 && OsPathIsSep(dir[len - 1]))
            dir[--len] = 0;
        uint32_t attributes = OsFileGetAttributes(dir);
        if (attributes == kOsInvalidAttributes || !(attributes & kOsAttrDirectory) || IsSymbolicLink(dir) ||
            !OsDirRemove(dir))
            break;
        removedFirst = true;
        if (!(flags & kPathRemoveParents))
            break;
        // Cutting at the last separator gives the parent: \a\b becomes \a. After that the last
        // separator is the first character, which ends the loop.
        char16_t *last = nullptr;
        for (char16_t *p = dir; *p; ++p) {
            if (OsPathIsSep(*p))
                last = p;
        }
        // Stop when no shorter path remains (the root is never removed).
        if (!last || last == dir)
            break;
        *last = 0;
    }
    return removedFirst;
}

uint32_t PathIsFile(const char16_t *path) {
    ASSERT(path);
    uint32_t attributes = OsFileGetAttributes(path);
    return attributes != kOsInvalidAttributes && !(attributes & kOsAttrDirectory) ? 1 : 0;
}

uint32_t PathDeleteFile(const char16_t *path) {
    ASSERT(path);
    return OsFileDelete(path) ? 1 : 0;
}
