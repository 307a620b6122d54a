// The install folder: the proposal, the check that a chosen folder can be
// created and written and has room, and the chooser (a window of the dialog
// layer, reached through the UI services).
#include <atomic>

#include "App/InApi.h"
#include "App/InPriv.h"
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsPath.h"
#include "Base/os/OsSys.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"

namespace {

// Proposes an install folder and tests a folder by really creating it and a file in it, then
// measures the free space. InFolderValidate does the test and leaves the folder standing;
// TryCandidate and InFolderCheck call RemoveCreated after a successful validation to take away
// what was made. The link between the two is t_created, a record for each thread that the next
// validation overwrites, so the removal must follow on the same thread before another folder is
// validated.
constexpr uint32_t kErrEmpty = 3;
// Counted in units of 1,000,000 bytes, not in mebibytes.
constexpr uint64_t kRequiredMillions = 3600;
constexpr uint32_t kTextCaption = 4;
constexpr uint32_t kTextCreateFailed = 5;
constexpr uint32_t kTextNoSpace = 13;
constexpr const char16_t *kTestFile = u"_temp$.dat";

#if VD_TEST_BUILD
std::atomic<uint64_t (*)(const char16_t *)> g_freeSpaceForTest{nullptr};
std::atomic<const char16_t *> g_exeForTest{nullptr};
#endif

uint64_t FreeSpace(const char16_t *path) {
#if VD_TEST_BUILD
    if (auto hook = g_freeSpaceForTest.load())
        return hook(path);
#endif
    return OsDiskFreeSpace(path);
}

// The folders the last validation created, outermost first: removing the
// test folder again removes these and nothing the user had.
struct Created {
    char16_t outermost[kOsMaxPath] = {};
};
// One record for each thread, so validations on two threads do not remove each other's folders.
thread_local Created t_created;

// Cuts the last component ("a\b\c" -> "a\b"); false at the root.
bool Parent(char16_t *path) {
    // Also drops separators at the end. "\a\b" becomes "\a", and for "\a" the answer is false with
    // the path unchanged, so the root itself is not handed out as a folder to create or remove.
    uint32_t n = StrLenW(path);
    while (n > 0 && path[n - 1] == u'\\')
        --n;
    while (n > 0 && path[n - 1] != u'\\')
        --n;
    if (n <= 1)
        return false;
    path[n - 1] = 0;
    return true;
}

// Creates path's missing folders one by one, noting the outermost created.
uint32_t CreateChain(const char16_t *path) {
    t_created.outermost[0] = 0;
    char16_t prefixes[32][kOsMaxPath];
    uint32_t depth = 0;
    char16_t walk[kOsMaxPath];
    StrCopyW(walk, path, kOsMaxPath);
    do {
        // A path with more than 32 levels is created in a single call. Nothing is recorded then,
        // and RemoveCreated returns at once.
        if (depth == 32)
            return PathCreateDirectory(path, kPathCreateChain | kPathCreateSystemErrors);
        StrCopyW(prefixes[depth++], walk, kOsMaxPath);
    } while (Parent(walk));
    // The prefixes were stored from the deepest up, so counting down creates parents before
    // children. The first one really created is therefore the outermost, and a folder that already
    // exists is simply passed.
    for (uint32_t i = depth; i-- > 0;) {
        const uint32_t r = PathCreateDirectory(prefixes[i], kPathCreateExistsIsError);
        if (r == kPathCreateOk) {
            if (!t_created.outermost[0])
                StrCopyW(t_created.outermost, prefixes[i], kOsMaxPath);
        } else if (r != kPathCreateExists) {
            // The system's own error number for the message.
            return PathCreateDirectory(prefixes[i], kPathCreateChain | kPathCreateSystemErrors);
        }
    }
    return 0;
}

// Removes path and its parents up to the outermost folder the validation
// created; folders that existed before stay, empty or not.
void RemoveCreated(const char16_t *path) {
    if (!t_created.outermost[0])
        return;
    char16_t walk[kOsMaxPath];
    StrCopyW(walk, path, kOsMaxPath);
    // Comparing lengths is enough because path must be the one just validated, which begins with
    // the recorded folder. If "\opt" existed and "\opt\a\b" was made, stop is 6: the walk removes
    // the folder of length 8, then "\opt\a" of length 6, and ends.
    const uint32_t stop = StrLenW(t_created.outermost);
    for (;;) {
        if (StrLenW(walk) < stop || !PathRemoveDirectory(walk, 0))
            break;
        if (StrLenW(walk) == stop || !Parent(walk))
            break;
    }
    t_created.outermost[0] = 0;
}

void PathRemoveBackslash(char16_t *path) {
    uint32_t n = StrLenW(path);
    while (n > 1 && path[n - 1] == u'\\')
        path[--n] = 0;
}

bool IsSetupName(const char16_t *name) {
    return StrCompareW(name, u"VdSetup") == 0 || StrCompareW(name, u"VdSetupFull") == 0;
}

// A candidate base joined with the display name, kept when it validates.
bool TryCandidate(const char16_t *base, uint32_t size, char16_t *out) {
    char16_t candidate[kOsMaxPath];
    if (!base[0] || !PathCombine(candidate, base, InGetDisplayName(), kOsMaxPath))
        return false;
    char16_t normal[kOsMaxPath];
    if (InFolderValidate(kOsMaxPath, candidate, normal) != 0)
        return false;
    // A proposal must leave nothing on the disk, so the folders made for the test go again before
    // the path is returned.
    RemoveCreated(candidate);
    StrCopyW(out, candidate, size);
    return true;
}

}  // namespace

void InFolderGetDefault(uint32_t size, char16_t *out) {
    ASSERT(out && size > 0);
    ASSERTMSG(InGetDisplayName() && InGetDisplayName()[0], "InFolder: no display name");
    char16_t path[kOsMaxPath];
    InGetInstallPath(kOsMaxPath, path);
    // A registered installation wins without any validation, so its folder is proposed even if it
    // cannot be written at the moment.
    if (path[0]) {
        PathGetDir(out, path, size);
        PathRemoveBackslash(out);
        return;
    }
    char16_t exe[kOsMaxPath], name[kOsMaxPath];
    OsGetExePath(exe, kOsMaxPath);
#if VD_TEST_BUILD
    if (const char16_t *fake = g_exeForTest.load())
        StrCopyW(exe, fake, kOsMaxPath);
#endif
    PathGetFileName(name, exe, kOsMaxPath);
    // A program not named like the setup is taken to be in its install folder already, and that
    // folder is proposed.
    if (!IsSetupName(name)) {
        PathGetProgramDir(out, size);
        PathRemoveBackslash(out);
        return;
    }
    char16_t base[kOsMaxPath];
    for (uint32_t folder : {kInShellProgramFiles, kInShellPersonal})
        if (InGetShellFolder(folder, kOsMaxPath, base) && TryCandidate(base, size, out))
            return;
    OsRegReadSoftwareString(u"Microsoft\\Windows\\CurrentVersion", u"ProgramFilesDir", base, kOsMaxPath);
    if (TryCandidate(base, size, out))
        return;
    // The last resort: the home folder, which every user can write.
    if (!OsGetFolderFromEnv("HOME", InGetDisplayName(), out, size))
        StrCopyW(out, InGetDisplayName(), size);
    PathRemoveBackslash(out);
}

// Both buffers must hold size characters. On success path is replaced by the absolute form, which
// RemoveCreated relies on for its length comparison, and the created folders stay until the caller
// removes them.
uint32_t InFolderValidate(uint32_t size, char16_t *path, char16_t *out) {
    ASSERT(path && out && size > 0);
    out[0] = 0;
    t_created.outermost[0] = 0;
    if (!path[0])
        return kErrEmpty;
    if (!OsGetFullPath(out, path, size))
        return PlatGetLastError() ? PlatGetLastError() : kErrEmpty;
    PathRemoveBackslash(out);
    if (const uint32_t error = CreateChain(out))
        return error;
    char16_t test[kOsMaxPath];
    if (!PathCombine(test, out, kTestFile, kOsMaxPath))
        return kErrEmpty;
    // An existing folder says nothing about the right to write in it, so a file is created there
    // and deleted again.
    const OsFileHandle file = OsFileCreate(test, kOsGenericWrite, 0, nullptr, kOsCreateAlways, 0, nullptr);
    if (file == kOsInvalidFile)
        return PlatGetLastError();
    OsFileClose(file);
    OsFileDelete(test);
    StrCopyW(path, out, size);
    return 0;
}

uint32_t InFolderCheck(void *owner, uint32_t size, char16_t *path) {
    char16_t normal[kOsMaxPath];
    // InFolderValidate uses one size for both buffers, so it is limited to what normal can hold.
    const uint32_t error = InFolderValidate(size < kOsMaxPath ? size : kOsMaxPath, path, normal);
    char16_t message[1024];
    message[0] = 0;
    if (error) {
        char16_t system[512];
        OsErrorGetText(error, 512, system);
        StrPrintfW(message, 1024, u"%S %s (%u)", InStringGet(error == kErrEmpty ? kTextCaption : kTextCreateFailed),
                   system, error);
    } else {
        // Measured while the validated folder still exists, before RemoveCreated. The division
        // rounds down: 3,599,999,999 bytes give 3599 and are refused, 3,600,000,000 pass.
        const uint64_t free = FreeSpace(path) / 1000000;
        if (free < kRequiredMillions) {
            char16_t format[512];
            InStringGetWide(kTextNoSpace, 512, format);
            // The format is an installer text and not a literal, so it must take two unsigned
            // numbers, the required and then the free millions. The free value fits 32 bits
            // because it is below 3600 here.
            StrPrintfW(message, 1024, StrRuntimeFormat(static_cast<const char16_t *>(format)), uint32_t(kRequiredMillions), uint32_t(free));
        }
        RemoveCreated(path);
    }
    if (!message[0])
        return 1;
    char16_t caption[256];
    InStringGetWide(kTextCaption, 256, caption);
    InMessageBoxOwned(owner, message, caption, kInBoxOk | kInBoxIconError);
    return 0;
}

uint32_t InFolderChoose(uint32_t size, char16_t *inOut) {
    ASSERT(inOut && size > 0);
    return InChooseFolder(size, inOut);
}

#if VD_TEST_BUILD
void InSetFreeSpaceForTest(uint64_t (*freeSpace)(const char16_t *path)) {
    g_freeSpaceForTest.store(freeSpace);
}

// Keeps the pointer and not a copy, so the text must outlive its use; null brings back the real
// program path.
void InFolderSetExeForTest(const char16_t *path) {
    g_exeForTest.store(path);
}
#endif
