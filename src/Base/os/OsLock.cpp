// Named locks between processes and the single-instance guard.
#include "Base/os/OsLock.h"

#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsLockPriv.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatFile.h"
#include "Platform/PlatLock.h"

namespace {

constexpr char kLockPrefix[] = "QZ-Mutex-";
constexpr char kInstancePrefix[] = "Window-";

// The single-instance lock, taken once at start-up on the main thread.
OsNamedLock g_instance;
char g_instanceName[256];

bool KeepsCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

}  // namespace

bool OsLockGetFolder(char *out, size_t outBytes) {
    const char *runtime = PlatGetEnv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        if (strlen(runtime) >= outBytes)
            return false;
        StrCopyA(out, runtime, static_cast<uint32_t>(outBytes));
    } else {
        char16_t folder[kOsMaxPath];
        OsGetUserDataDir(folder, kOsMaxPath);
        if (!folder[0] || !OsPathToNative(folder, out, outBytes))
            return false;
    }
    size_t n = strlen(out);
    while (n > 1 && out[n - 1] == '/')
        out[--n] = 0;
    return true;
}

namespace {

bool LockFolder(char *out, size_t outBytes) {
    return OsLockGetFolder(out, outBytes) && PlatMakePrivateFolders(out);
}

}  // namespace

bool OsLockGetPath(const char *name, char *out, uint32_t outBytes) {
    ASSERT(name && out && outBytes > 0);
    out[0] = 0;
    char folder[kPlatMaxPath];
    if (!LockFolder(folder, sizeof folder))
        return false;
    char file[kPlatMaxName];
    uint32_t n = StrPrintfA(file, sizeof file, "%s", kLockPrefix);
    for (const char *p = name; *p; ++p) {
        const char c = *p;
        const uint32_t piece = KeepsCharacter(c) ? 1 : 3;
        if (n + piece >= sizeof file)
            return false;
        if (piece == 1)
            file[n++] = c;
        else
            n += StrPrintfA(file + n, sizeof file - n, "%%%02X", static_cast<uint8_t>(c));
    }
    file[n] = 0;
    if (strlen(folder) + 1 + n + 1 > outBytes)
        return false;
    StrPrintfA(out, outBytes, "%s/%s", folder, file);
    return true;
}

uint32_t OsNamedLockTake(OsNamedLock *lock, const char *name, bool wait) {
    if (lock->held)
        return kPlatLockTaken;
    if (lock->fd < 0) {
        char path[kPlatMaxPath];
        if (!OsLockGetPath(name, path, sizeof path)) {
            PlatSetLastError(kErrorPathNotFound);
            return kPlatLockFailed;
        }
        lock->fd = PlatLockOpen(path);
        if (lock->fd < 0)
            return kPlatLockFailed;
    }
    const uint32_t result = PlatLockTake(lock->fd, wait);
    lock->held = result == kPlatLockTaken;
    return result;
}

bool OsNamedLockRelease(OsNamedLock *lock) {
    if (!lock->held)
        return false;
    PlatLockRelease(lock->fd);
    lock->held = false;
    return true;
}

uint32_t OsSingleInstance(const char *suffix, uint32_t *error) {
    ASSERT(suffix && error);
    *error = 0;
    char name[256];
    ASSERT(strlen(kLockPrefix) + strlen(kInstancePrefix) + strlen(suffix) <= 255);
    StrPrintfA(name, sizeof name, "%s%s", kInstancePrefix, suffix);
    if (g_instance.held)
        return StrCompareA(name, g_instanceName) == 0 ? 0 : 1;
    switch (OsNamedLockTake(&g_instance, name, false)) {
    case kPlatLockTaken:
        StrCopyA(g_instanceName, name, sizeof g_instanceName);
        return 0;
    case kPlatLockBusy:
        break;
    default:
        LogPrintf(2, "CreateMutexA() failed with GetLastError() %x", PlatGetLastError());
        // The lock file may have been made meanwhile by the other copy: one
        // more try.
        if (OsNamedLockTake(&g_instance, name, false) == kPlatLockTaken) {
            StrCopyA(g_instanceName, name, sizeof g_instanceName);
            return 0;
        }
        LogPrintf(2, "OpenMutexA() failed with GetLastError() %x", PlatGetLastError());
        break;
    }
    // The lock stays unheld; a later call may try again.
    OsNamedLockClose(&g_instance);
    *error = 1;
    return 1;
}

void OsNamedLockClose(OsNamedLock *lock) {
    OsNamedLockRelease(lock);
    if (lock->fd >= 0)
        PlatLockClose(lock->fd);
    *lock = OsNamedLock{};
}

#if VD_TEST_BUILD
void OsLockResetForTest() {
    OsNamedLockClose(&g_instance);
    g_instanceName[0] = 0;
}
#endif
