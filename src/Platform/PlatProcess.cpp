// The process on Linux.
#include "Platform/PlatProcess.h"

#include <cerrno>
#include <malloc.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/PlatApi.h"
#include "Platform/PlatServices.h"

void PlatExitNow(int code) {
    _exit(code);
}

void PlatParkForever() {
    for (;;)
        pause();
}

uint32_t PlatProcessId() {
    return static_cast<uint32_t>(getpid());
}

int PlatProcessStart(const char *file, char *const argv[], int *error) {
    const int pid = PlatGetServices().spawn(file, argv, true);
    if (pid < 0) {
        *error = -pid;
        return 0;
    }
    return pid;
}

int PlatProcessStartFile(const char *path, char *const argv[], int *error) {
    const int pid = PlatGetServices().spawn(path, argv, false);
    if (pid < 0) {
        *error = -pid;
        PlatSetLastErrorFromErrno(-pid);
        return 0;
    }
    return pid;
}

uint32_t PlatEffectiveUid() {
    return PlatGetServices().effectiveUid();
}

bool PlatProcessReap(int pid, bool wait) {
    return waitpid(pid, nullptr, wait ? 0 : WNOHANG) != 0;
}

size_t PlatHeapBlockSize(const void *block) {
    return malloc_usable_size(const_cast<void *>(block));
}

void PlatGetMemoryStatus(PlatMemoryStatus *status) {
    struct sysinfo info{};
    sysinfo(&info);
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    status->totalRam = static_cast<uint64_t>(info.totalram) * unit;
    status->freeRam = (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
    status->totalSwap = static_cast<uint64_t>(info.totalswap) * unit;
    status->freeSwap = static_cast<uint64_t>(info.freeswap) * unit;
}
