// The self-update hand-off.
#include "Base/os/OsPatch.h"

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsLock.h"
#include "Base/os/OsLockPriv.h"
#include "Base/rtl/Log.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatFile.h"
#include "Platform/PlatLock.h"
#include "Platform/PlatProcess.h"

namespace {

constexpr char kUpdateLock[] = "OsPatch";
constexpr uint32_t kPiece = 65536;
constexpr uint32_t kImageMode = 0755;
constexpr uint32_t kRetryMs = 50;

// Taken once per process and kept until it ends; only OsPatchFinish frees it.
OsNamedLock g_update;

bool TakeUpdateLock() {
    return OsNamedLockTake(&g_update, kUpdateLock, true) == kPlatLockTaken;
}

// The side name of path with the extension ".nnn".
bool Numbered(char16_t *out, const char16_t *path, uint32_t n) {
    char16_t ext[8];
    StrPrintfW(ext, 8, u".%03u", n);
    return PathSetExt(out, path, ext, kOsMaxPath);
}

// What follows the program name of a Windows-style command line, the blank
// included; the name ends after its closing quote when it begins with one,
// and a missing closing quote leaves no arguments.
const char16_t *ArgumentsOf(const char16_t *line) {
    const char16_t *p = line;
    if (*p == u'"') {
        for (++p; *p && *p != u'"'; ++p) {
        }
        if (!*p)
            return p;
        ++p;
    }
    for (; *p && *p != u' '; ++p) {
    }
    return p;
}

}  // namespace

bool OsPatchBuildCommandLine(const char16_t *path, char16_t *out, uint32_t outChars) {
    ASSERT(path && out && outChars > 0);
    const char16_t *line = OsCmdLineGet();
    const char16_t *args = ArgumentsOf(line ? line : u"");
    const uint64_t length = 2 + uint64_t{StrLenW(path)} + StrLenW(args);
    if (length >= outChars) {
        out[0] = 0;
        return false;
    }
    StrPrintfW(out, outChars, u"\"%s\"%s", path, args);
    return true;
}

OsFileHandle OsPatchOpen(const char16_t *path, bool write, uint32_t waitMs) {
    ASSERT(path);
    const uint32_t access = write ? kOsGenericWrite : kOsGenericRead;
    const uint32_t share = write ? 0 : kOsShareRead;
    const uint32_t disposition = write ? kOsOpenAlways : kOsOpenExisting;
    OsFileHandle file = OsFileCreate(path, access, share, nullptr, disposition, 0, nullptr);
    if (file != kOsInvalidFile)
        return file;
    // A program that is running cannot be opened for writing (ETXTBSY) but
    // can be renamed: move it aside and make a new file under its name.
    for (uint32_t n = 0; n < 100; ++n) {
        char16_t aside[kOsMaxPath];
        if (!Numbered(aside, path, n))
            break;
        OsFileDelete(aside);
        if (OsFileMove(path, aside))
            break;
    }
    const uint32_t start = PlatTickMs();
    for (;;) {
        file = OsFileCreate(path, access, share, nullptr, disposition, 0, nullptr);
        if (file != kOsInvalidFile || PlatGetLastError() != kErrorSharingViolation)
            return file;
        const uint32_t elapsed = PlatTickMs() - start;
        if (elapsed >= waitMs)
            return kOsInvalidFile;
        const uint32_t left = waitMs - elapsed;
        PlatSleepMs(left < kRetryMs ? left : kRetryMs);
    }
}

uint32_t OsPatch(const char16_t *path, const void *data, uint32_t size, uint32_t waitMs) {
    ASSERT(path && (data || size == 0));
    const uint32_t attributes = OsFileGetAttributes(path);
    if (attributes != kOsInvalidAttributes && (attributes & kOsAttrReadOnly))
        OsFileSetAttributes(path, attributes & ~kOsAttrReadOnly);
    const OsFileHandle file = OsPatchOpen(path, true, waitMs);
    if (file == kOsInvalidFile)
        return 0;
    const auto *bytes = static_cast<const uint8_t *>(data);
    uint32_t written = 0;
    bool ok = true;
    while (written < size) {
        const uint32_t piece = size - written < kPiece ? size - written : kPiece;
        const int64_t n = PlatFileWriteAt(file, bytes + written, piece, written);
        if (n > 0)
            written += static_cast<uint32_t>(n);
        if (n != piece) {
            if (n >= 0)
                PlatSetLastError(kErrorDiskFull);
            LogPrintf(2, "OsPatch: write failed [%u]", PlatGetLastError());
            ok = false;
            break;
        }
    }
    // Durable before anything starts or registers the file.
    if (!PlatFileSetSize(file, written) || !PlatFileSetMode(file, kImageMode) || !PlatFileSyncData(file)) {
        LogPrintf(2, "OsPatch: write failed [%u]", PlatGetLastError());
        ok = false;
    }
    if (!OsFileClose(file))
        LogPrintf(2, "OsPatch: close failed [%u]", PlatGetLastError());
    OsFileGrantAll(path);
    return ok ? 1 : 0;
}

uint32_t OsPatchReadFile(const char16_t *path, CArray<uint8_t> *out) {
    ASSERT(path && out);
    const OsFileHandle file = OsPatchOpen(path, false, 0);
    if (file == kOsInvalidFile)
        return 0;
    PlatFileInfo info;
    bool ok = PlatFileDescribe(file, &info) && info.size < 0x80000000u;
    if (ok) {
        const auto size = static_cast<uint32_t>(info.size);
        ArraySetCount(out, size, 0);
        ok = size == 0 || PlatFileReadAt(file, out->data, size, 0) == static_cast<int64_t>(size);
    }
    OsFileClose(file);
    return ok ? 1 : 0;
}

uint32_t OsPatchLaunch(const char16_t *path) {
    ASSERT(path);
    char16_t line[kOsPatchMaxCommandLine + 1];
    char narrowLine[sizeof line * 3];
    if (!OsPatchBuildCommandLine(path, line, kOsPatchMaxCommandLine + 1)) {
        OsWideToAnsi(narrowLine, path, sizeof narrowLine);
        LogPrintf(2, "CreateProcess(%s) failed [%u]", narrowLine, kErrorFilenameTooLong);
        return 0;
    }
    OsWideToAnsi(narrowLine, line, sizeof narrowLine);
    char native[kPlatMaxPath];
    if (!OsPathToNative(path, native, sizeof native)) {
        LogPrintf(2, "CreateProcess(%s) failed [%u]", narrowLine, kErrorFilenameTooLong);
        return 0;
    }
    // The started program sees its own path first, then this process's
    // arguments as they came, never this program's name.
    const OsCmdLine &record = OsCmdLineRecord();
    const int argc = record.argc > 0 ? record.argc : 1;
    CArray<char *> argv;
    ArrayPush(&argv, static_cast<char *>(native));
    for (int i = 1; i < argc && record.argv; ++i)
        ArrayPush(&argv, record.argv[i]);
    ArrayPush(&argv, static_cast<char *>(nullptr));
    int error = 0;
    if (!PlatProcessStartFile(native, argv.data, &error)) {
        LogPrintf(2, "CreateProcess(%s) failed [%u]", narrowLine, PlatGetLastError());
        return 0;
    }
    return 1;
}

void OsPatchStart(const void *image, uint32_t size, const char16_t *target) {
    ASSERT(image || size == 0);
    if (!TakeUpdateLock())
        FATAL("OsPatch: the update lock cannot be taken");
    char16_t program[kOsMaxPath];
    PlatFileInfo info;
    char native[kPlatMaxPath];
    if (target && target[0] && OsPathToNative(target, native, sizeof native) && PlatFileStat(native, &info) &&
        info.regular && info.size > 0)
        StrCopyW(program, target, kOsMaxPath);
    else
        OsGetExePath(program, kOsMaxPath);
    if (size) {
        char16_t side[kOsMaxPath];
        bool written = PathSetExt(side, program, u".tmp", kOsMaxPath) && OsPatch(side, image, size, 0);
        for (uint32_t n = 0; !written && PathIsFile(side) && n < 1000; ++n)
            written = Numbered(side, program, n) && OsPatch(side, image, size, 0);
        if (!written) {
            char text[kOsMaxPath * 3 + 64];
            StrPrintfA(text, sizeof text, "Unable to write patch file '%S'", side);
            EdAssertFail(text, __FILE__, __LINE__);
        }
        StrCopyW(program, side, kOsMaxPath);
    }
    if (!OsPatchLaunch(program)) {
        char text[kOsMaxPath * 3 + 64];
        StrPrintfA(text, sizeof text, "Unable to execute patch file '%S'", program);
        EdAssertFail(text, __FILE__, __LINE__);
    }
}

uint32_t OsPatchFinish() {
    if (!TakeUpdateLock()) {
        // A home or runtime folder that cannot be written: the user has to
        // hear of it, so the caller ends the start-up with an error.
        const uint32_t error = PlatGetLastError();
        char folder[kPlatMaxPath];
        if (!OsLockGetFolder(folder, sizeof folder))
            StrCopyA(folder, "(none)", sizeof folder);
        LogPrintf(2, "OsPatch: the update lock cannot be taken in %s (error %u)", folder, error);
        return kOsPatchNoLock;
    }
    char16_t self[kOsMaxPath];
    OsGetExePath(self, kOsMaxPath);
    if (!PathHasProgramExt(self)) {
        // A side image: copy itself over the program and start that.
        char16_t program[kOsMaxPath];
        CArray<uint8_t> image;
        if (self[0] && PathSetExt(program, self, kPathProgramExt, kOsMaxPath) && OsPatchReadFile(self, &image) &&
            OsPatch(program, image.data, image.count, kOsPatchFinishWaitMs) && OsPatchLaunch(program))
            return 0;
        OsNamedLockRelease(&g_update);
        return 1;
    }
    char16_t side[kOsMaxPath];
    if (PathSetExt(side, self, u".tmp", kOsMaxPath))
        OsPatch(side, nullptr, 0, 0);
    for (uint32_t n = 0; n < 100; ++n) {
        if (!Numbered(side, self, n) || !OsFileDelete(side))
            break;
    }
    if (!OsNamedLockRelease(&g_update))
        FATAL("OsPatch: the update lock was not held");
    return 1;
}

#if VD_TEST_BUILD
void OsPatchResetForTest() {
    OsNamedLockClose(&g_update);
}
#endif
