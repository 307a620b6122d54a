// What every module needs of the executive before anything else: the
// assertion entry point and the allocator. Kept apart from ExeApi.h so that
// the containers, which the rest of the executive is built from, can include
// it without a cycle.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Assertions. A failed check names its source file and line and ends the
// program with a crash report and exit code 1; it never returns.
// ---------------------------------------------------------------------------
[[noreturn]] void EdAssertFail(const char *expression, const char *file, int line);

// Test builds: a hook that runs before the report. When it throws, the
// exception leaves EdAssertFail instead of the program ending, so tests can
// check preconditions in tables. Returns the previous hook.
using EdAssertHook = void (*)(const char *expression, const char *file, int line);
EdAssertHook EdSetAssertHook(EdAssertHook hook);

#define ASSERT(cond) \
    do { \
        if (!(cond)) \
            EdAssertFail("", __FILE__, __LINE__); \
    } while (0)
#define ASSERTMSG(cond, text) \
    do { \
        if (!(cond)) \
            EdAssertFail((text), __FILE__, __LINE__); \
    } while (0)
#define FATAL(text) EdAssertFail((text), __FILE__, __LINE__)

// ---------------------------------------------------------------------------
// Memory: the only allocator. No per-block header or record; a request that
// cannot be met ends in the out-of-memory stop, pointing at the caller.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kMemInPlace = 1;  // MemRealloc must not move the block
inline constexpr uint32_t kMemZero = 2;     // MemAlloc returns zero-filled memory
inline constexpr uint32_t kMemMaxRequest = 0x7FFFFFFE;

void *MemAlloc(size_t size, uint32_t flags, const char *file, int line);
// Returns null only with kMemInPlace when the block cannot be resized where it
// lies (the block is then unchanged). Resizing a live block to 0 is a caller
// error: release blocks with MemFree.
void *MemRealloc(void *block, size_t size, uint32_t flags, const char *file, int line);
void MemFree(void *block);
size_t MemSize(const void *block);
void *MemDup(const void *source, size_t size, uint32_t flags, const char *file, int line);
[[noreturn]] void MemOutOfMemory(const char *file, int line);
void MemDisableLeakReport();
bool MemLeakReportDisabled();

struct MemStatus {
    uint32_t totalPhysMb;
    uint32_t availPhysMb;
    uint32_t totalPageFileMb;
    uint32_t availPageFileMb;
    uint32_t totalVirtualMb;
    uint32_t availVirtualMb;
    uint32_t memoryLoad;  // percent
};
static_assert(sizeof(MemStatus) == 28, "MemStatus is seven 32-bit fields");
void MemGetStatus(MemStatus *status);

#define MEM_ALLOC(size, flags) MemAlloc((size), (flags), __FILE__, __LINE__)
#define MEM_REALLOC(block, size, flags) MemRealloc((block), (size), (flags), __FILE__, __LINE__)
#define MEM_DUP(source, size, flags) MemDup((source), (size), (flags), __FILE__, __LINE__)

