// Lock files on Linux: flock on a descriptor opened with O_NOFOLLOW and
// O_CLOEXEC. The calls that tests fault go through the platform services.
#include "Platform/PlatLock.h"

#include <cerrno>
#include <sys/stat.h>

#include "Platform/PlatApi.h"
#include "Platform/PlatServices.h"

int PlatLockOpen(const char *path) {
    const PlatServices &svc = PlatGetServices();
    const int fd = svc.open(path, kPlatOpenWrite | kPlatOpenCreate | kPlatOpenNoFollow | kPlatOpenNonBlocking, 0600);
    if (fd < 0) {
        PlatSetLastErrorFromErrno(-fd);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        svc.close(fd);
        PlatSetLastError(kErrorAccessDenied);
        return -1;
    }
    return fd;
}

uint32_t PlatLockTake(int fd, bool wait) {
    const int r = PlatGetServices().lockFile(fd, wait ? kPlatLockWait : kPlatLockTry);
    if (r == 0)
        return kPlatLockTaken;
    if (r == -EWOULDBLOCK && !wait)
        return kPlatLockBusy;
    PlatSetLastErrorFromErrno(-r);
    return kPlatLockFailed;
}

void PlatLockRelease(int fd) {
    PlatGetServices().lockFile(fd, kPlatLockRelease);
}

void PlatLockClose(int fd) {
    if (fd >= 0)
        PlatGetServices().close(fd);
}
