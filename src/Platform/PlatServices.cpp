// The host's services and the table the Plat* functions dispatch through.
#include "Platform/PlatServices.h"
#include "Platform/PlatSpawn.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

uint64_t ClockNs(clockid_t id) {
    timespec ts;
    clock_gettime(id, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t HostMonotonicNs() {
    return ClockNs(CLOCK_MONOTONIC);
}

uint64_t HostRealtimeNs() {
    return ClockNs(CLOCK_REALTIME);
}

int HostEntropy(void *out, size_t size) {
    auto *p = static_cast<uint8_t *>(out);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = getrandom(p + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Linux has no multimedia timer to raise; the range is what a Win32 host
// reports.
int HostTimerCaps(uint32_t *minPeriod, uint32_t *maxPeriod) {
    *minPeriod = 1;
    *maxPeriod = 1000000;
    return 0;
}

int HostOpen(const char *path, uint32_t flags, uint32_t mode) {
    int o = O_CLOEXEC | O_NOCTTY | ((flags & kPlatOpenWrite) ? O_RDWR : O_RDONLY);
    if (flags & kPlatOpenCreate)
        o |= O_CREAT;
    if (flags & kPlatOpenExclusive)
        o |= O_EXCL;
    if (flags & kPlatOpenDirectory)
        o |= O_DIRECTORY;
    if (flags & kPlatOpenWriteThrough)
        o |= O_DSYNC;
    if (flags & kPlatOpenNonBlocking)
        o |= O_NONBLOCK;
    if (flags & kPlatOpenNoFollow)
        o |= O_NOFOLLOW;
    const int fd = open(path, o, static_cast<mode_t>(mode));
    return fd >= 0 ? fd : -errno;
}

int HostClose(int fd) {
    return close(fd) == 0 ? 0 : -errno;
}

int64_t HostReadAt(int fd, void *buffer, size_t size, uint64_t offset) {
    const ssize_t n = pread(fd, buffer, size, static_cast<off_t>(offset));
    return n >= 0 ? n : -errno;
}

int64_t HostWriteAt(int fd, const void *data, size_t size, uint64_t offset) {
    const ssize_t n = pwrite(fd, data, size, static_cast<off_t>(offset));
    return n >= 0 ? n : -errno;
}

int HostSetSize(int fd, uint64_t size) {
    return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : -errno;
}

int HostSyncData(int fd) {
    return fdatasync(fd) == 0 ? 0 : -errno;
}

int HostSync(int fd) {
    return fsync(fd) == 0 ? 0 : -errno;
}

int HostLockFile(int fd, uint32_t how) {
    const int op = how == kPlatLockRelease ? LOCK_UN : how == kPlatLockTry ? LOCK_EX | LOCK_NB : LOCK_EX;
    for (;;) {
        if (flock(fd, op) == 0)
            return 0;
        if (errno != EINTR)
            return -errno;
    }
}

int HostSpawn(const char *path, char *const argv[], bool searchPath) {
    pid_t pid = 0;
    const PlatSpawnAttr attr;
    const int e = searchPath ? posix_spawnp(&pid, path, nullptr, attr.Get(), argv, environ)
                             : posix_spawn(&pid, path, nullptr, attr.Get(), argv, environ);
    return e == 0 ? static_cast<int>(pid) : -e;
}

int HostSetMode(int fd, uint32_t mode) {
    return fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : -errno;
}

uint32_t HostEffectiveUid() {
    return static_cast<uint32_t>(geteuid());
}

int HostCanWrite(const char *path) {
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 0 : -errno;
}

constexpr PlatServices kHost = {
    HostMonotonicNs, HostRealtimeNs, HostEntropy, HostTimerCaps, HostOpen, HostClose, HostReadAt, HostWriteAt,
    HostSetSize,     HostSyncData,   HostSync,
    PlatHostSocketOpen, PlatHostSocketConnect, PlatHostSocketConnectResult, PlatHostSocketSend,
    PlatHostSocketReceive, PlatHostSocketShutdown, PlatHostResolve,
    HostLockFile, HostSpawn, HostSetMode, HostEffectiveUid, HostCanWrite,
    PlatHostSpawnRedirected, PlatHostPipe, PlatHostRead, PlatHostReapChild, PlatHostSignalChild,
    PlatHostTempFile, PlatHostUnlink, PlatHostSocketWait,
};

std::atomic<const PlatServices *> g_services{&kHost};

}  // namespace

const PlatServices &PlatGetServices() {
    return *g_services.load(std::memory_order_acquire);
}

const PlatServices &PlatHostServices() {
    return kHost;
}

const PlatServices *PlatSetServices(const PlatServices *services) {
    return g_services.exchange(services ? services : &kHost, std::memory_order_acq_rel);
}
