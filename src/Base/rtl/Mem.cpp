// The allocator: a thin layer over the C runtime heap. It adds the size
// limit, zero-filling, in-place resizing and the out-of-memory stop, and
// keeps no per-block state of its own.
#include "Base/rtl/ExeBase.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Platform/PlatProcess.h"

namespace {

std::atomic<uint32_t> g_outOfMemory{0};
std::atomic<uint32_t> g_leakReportOff{0};

}  // namespace

void *MemAlloc(size_t size, uint32_t flags, const char *file, int line) {
    if (size > kMemMaxRequest)
        EdAssertFail("", __FILE__, __LINE__);
    // malloc(0) may return null; the contract is a valid block for 0 bytes.
    void *block = malloc(size ? size : 1);
    if (!block)
        MemOutOfMemory(file, line);
    if (flags & kMemZero)
        memset(block, 0, size);
    return block;
}

void *MemRealloc(void *block, size_t size, uint32_t flags, const char *file, int line) {
    if (size > kMemMaxRequest)
        EdAssertFail("", __FILE__, __LINE__);
    if (!block)
        return MemAlloc(size, flags, file, line);
    // realloc(p, 0) frees p in glibc: a caller shrinking a live block to
    // nothing would be left holding a dangling pointer.
    ASSERTMSG(size != 0, "MemRealloc to 0 bytes");
    if (flags & kMemInPlace) {
        // glibc cannot grow a block where it lies; it can keep one whose
        // usable size already covers the request.
        return PlatHeapBlockSize(block) >= size ? block : nullptr;
    }
    void *moved = realloc(block, size);
    if (!moved)
        MemOutOfMemory(file, line);
    return moved;
}

void MemFree(void *block) {
    free(block);
}

size_t MemSize(const void *block) {
    return PlatHeapBlockSize(block);
}

void *MemDup(const void *source, size_t size, uint32_t flags, const char *file, int line) {
    void *copy = MemAlloc(size, flags, file, line);
    if (size)
        memcpy(copy, source, size);
    return copy;
}

void MemOutOfMemory(const char *file, int line) {
    if (g_outOfMemory.exchange(1) != 0) {
        // Another thread is writing the report and will end the process.
        // Ending this thread from inside the allocator could leave its locks
        // held and its callers half-done; parking it loses nothing.
        PlatParkForever();
    }
    // The heap records no blocks, so the leak listing has nothing to write.
    EdAssertFail("Out of memory", file, line);
}

void MemDisableLeakReport() {
    g_leakReportOff.store(1);
}

bool MemLeakReportDisabled() {
    return g_leakReportOff.load() != 0;
}

void MemGetStatus(MemStatus *status) {
    PlatMemoryStatus info;
    PlatGetMemoryStatus(&info);
    const uint64_t totalRam = info.totalRam;
    const uint64_t freeRam = info.freeRam;
    // Page file: physical memory plus swap, as the system's commit limit.
    const uint64_t totalSwap = info.totalSwap;
    const uint64_t freeSwap = info.freeSwap;
    status->totalPhysMb = static_cast<uint32_t>(totalRam >> 20);
    status->availPhysMb = static_cast<uint32_t>(freeRam >> 20);
    status->totalPageFileMb = static_cast<uint32_t>((totalRam + totalSwap) >> 20);
    status->availPageFileMb = static_cast<uint32_t>((freeRam + freeSwap) >> 20);
    // A 64-bit process has no address-space shortage worth reporting; the
    // fields keep their meaning with the 47-bit user space.
    status->totalVirtualMb = 0x7FFFFFFFu;
    status->availVirtualMb = 0x7FFFFFFFu;
    status->memoryLoad = totalRam ? static_cast<uint32_t>((totalRam - freeRam) * 100 / totalRam) : 0;
}

// Objects are released through MemFree like every other block; allocating
// through MemAlloc gives them the out-of-memory stop too.
void *operator new(size_t size) {
    return MemAlloc(size, 0, "new", 0);
}
void *operator new[](size_t size) {
    return MemAlloc(size, 0, "new", 0);
}
// The standard library's temporary buffers ask for memory without throwing
// and release it through the plain forms below: both sides must be ours.
void *operator new(size_t size, const std::nothrow_t &) noexcept {
    return MemAlloc(size, 0, "new", 0);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
    return MemAlloc(size, 0, "new", 0);
}
void operator delete(void *block, const std::nothrow_t &) noexcept {
    MemFree(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept {
    MemFree(block);
}
void operator delete(void *block) noexcept {
    MemFree(block);
}
void operator delete[](void *block) noexcept {
    MemFree(block);
}
void operator delete(void *block, size_t) noexcept {
    MemFree(block);
}
void operator delete[](void *block, size_t) noexcept {
    MemFree(block);
}
