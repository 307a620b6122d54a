// The named locks' shared part and their test hooks, for the OS layer and
// its tests only.
#pragma once

#include <cstdint>

// One named lock of this process. Its descriptor stays open once made, so
// taking it again after a release needs no new file.
struct OsNamedLock {
    int fd = -1;
    bool held = false;
};

// Takes the lock (kPlatLockTaken, kPlatLockBusy without waiting, or
// kPlatLockFailed with the last error set). Taking a lock already held here
// answers kPlatLockTaken at once.
uint32_t OsNamedLockTake(OsNamedLock *lock, const char *name, bool wait);
// Frees a held lock; false when it was not held.
bool OsNamedLockRelease(OsNamedLock *lock);
// Frees the lock and closes its file.
void OsNamedLockClose(OsNamedLock *lock);
#if VD_TEST_BUILD
// Frees and forgets the instance lock and the update lock, so that a test
// may take them again or let another process have them.
void OsLockResetForTest();
void OsPatchResetForTest();
#endif
