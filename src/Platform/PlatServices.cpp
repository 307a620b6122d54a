// The host's services and the table the Plat* functions dispatch through.
#include "Platform/PlatServices.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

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

constexpr PlatServices kHost = {
    HostMonotonicNs, HostRealtimeNs, HostEntropy, HostTimerCaps, HostOpen, HostClose, HostReadAt, HostWriteAt,
    HostSetSize,     HostSyncData,   HostSync,
    PlatHostSocketOpen, PlatHostSocketConnect, PlatHostSocketConnectResult, PlatHostSocketSend,
    PlatHostSocketReceive, PlatHostSocketShutdown, PlatHostResolve,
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
