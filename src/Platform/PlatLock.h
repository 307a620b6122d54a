// Named locks between processes of one user: a lock file held with an
// exclusive whole-file lock (flock). The lock belongs to the open descriptor,
// so a holder that ends, however it ends, frees it, and a started program
// never inherits it (descriptors are opened close-on-exec).
#pragma once

#include <cstdint>

// Opens (creating, owner-only) the lock file at the system path; never
// through a symbolic link, and only a regular file. The descriptor, or -1
// with the last error set.
int PlatLockOpen(const char *path);

enum : uint32_t {
    kPlatLockTaken = 0,
    kPlatLockBusy = 1,    // another descriptor holds it (only without waiting)
    kPlatLockFailed = 2,  // the system refused (last error set)
};
// Takes the lock, waiting for its holder to free it, or only when it is free.
uint32_t PlatLockTake(int fd, bool wait);
void PlatLockRelease(int fd);
void PlatLockClose(int fd);
