// The process: standard error, ending at once, starting helper programs, and
// the heap's and the machine's memory figures.
#pragma once

#include <cstddef>
#include <cstdint>

// Ends the process at once: no exit handlers, no flushing.
[[noreturn]] void PlatExitNow(int code);
// Parks the calling thread for good.
[[noreturn]] void PlatParkForever();
uint32_t PlatProcessId();

// Starts file (searched on PATH) with the argument vector (argv[0] first,
// null-terminated) and the program's environment. Returns the child's id, or
// 0 with the system's error number in *error.
int PlatProcessStart(const char *file, char *const argv[], int *error);
// Starts the program file at path itself (no search) the same way. Returns
// the child's id, or 0 with the system's error number in *error and the last
// error set.
int PlatProcessStartFile(const char *path, char *const argv[], int *error);
// The effective user id (0: the superuser).
uint32_t PlatEffectiveUid();
// Collects a child's end: with wait, blocks until it ends. True when it has
// ended (or is no child of this process).
bool PlatProcessReap(int pid, bool wait);

// The usable size of a block of the C heap (at least its requested size).
size_t PlatHeapBlockSize(const void *block);

struct PlatMemoryStatus {
    uint64_t totalRam;
    uint64_t freeRam;  // free plus buffers
    uint64_t totalSwap;
    uint64_t freeSwap;
};
void PlatGetMemoryStatus(PlatMemoryStatus *status);
