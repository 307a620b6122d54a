// The folder that report files go to, and the application flags that the
// crash report header prints. Both are read in the crash path, so they live
// in fixed storage and are published with atomics, never under a lock.
#include <atomic>
#include <cstdlib>

#include "Base/exe/ExeApi.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"

namespace {

enum : uint32_t { kFolderUnset = 0, kFolderSetting = 1, kFolderSet = 2 };

std::atomic<uint32_t> g_folderState{kFolderUnset};
char16_t g_folder[kOsMaxPath];
std::atomic<uint32_t> g_appFlags{0};

// The environment's folder, else the given one, else the program's folder.
void Claim(const char16_t *path) {
    uint32_t expected = kFolderUnset;
    if (!g_folderState.compare_exchange_strong(expected, kFolderSetting))
        return;
    const char *env = PlatGetEnv("VD_REPORT_FOLDER");
    uint32_t length = 0;
    if (env && env[0] && OsPathFromNative(env, g_folder, kOsMaxPath, &length)) {
        // taken from the environment
    } else if (path && StrLenW(path) < kOsMaxPath) {
        // (A longer path would be cut into another folder's name: it is
        // passed over for the program's folder.)
        StrCopyW(g_folder, path, kOsMaxPath);
    } else if (!PathGetProgramDir(g_folder, kOsMaxPath)) {
        StrCopyW(g_folder, u".", kOsMaxPath);
    }
    // A trailing separator adds nothing but an empty name when joined.
    uint32_t len = StrLenW(g_folder);
    if (len > 1 && g_folder[len - 1] == u'\\')
        g_folder[len - 1] = 0;
    // Errors are left to the writer of the report, which then writes nothing.
    PathCreateDirectory(g_folder, kPathCreateChain);
    g_folderState.store(kFolderSet, std::memory_order_release);
}

}  // namespace

void ExeSetReportFolder(const char16_t *path) {
    if (path)
        Claim(path);
}

void ExeGetReportFolder(char16_t *out, uint32_t outChars) {
    if (g_folderState.load(std::memory_order_acquire) != kFolderSet) {
        Claim(nullptr);
        // Another thread is setting it: it takes a few system calls.
        for (int i = 0; i < 100000 && g_folderState.load(std::memory_order_acquire) != kFolderSet; ++i)
            PlatThreadYield();
    }
    if (g_folderState.load(std::memory_order_acquire) == kFolderSet)
        StrCopyW(out, g_folder, outChars);
    else
        StrCopyW(out, u".", outChars);
}

void ExeSetAppInfo(const char16_t *name, uint32_t flags) {
    (void)name;
    g_appFlags.store(flags);
}

uint32_t ExeGetAppFlags() {
    return g_appFlags.load();
}
