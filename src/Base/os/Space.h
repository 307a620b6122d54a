// Scratch block cache for code that repeatedly needs large temporary buffers
// (terrain queries, the graphics device).
//
// Blocks of at most kSpaceCachedMax bytes never go back to the heap: a freed
// one waits in a queue, largest first, and the next request of at most that
// size takes the largest waiting block, growing it when it is too small, so
// the pool converges to blocks large enough for every request. Larger blocks
// are allocated and freed directly. One program-wide cache under one lock:
// any thread may allocate and free. The cache is built on first use and never
// destroyed; SpaceShutdown is the orderly end's check.
#pragma once

#include <cstdint>

inline constexpr uint32_t kSpaceCachedMax = 0x10000;

// A pointer to at least size bytes; with zeroFill nonzero the first size
// bytes are zero. REQUIRES: size > 0 (asserts).
void *SpaceAlloc(uint32_t size, uint32_t zeroFill);
// Returns a block from SpaceAlloc. Asserts on any other pointer.
void SpaceFree(void *data);

// Asserts that no block is in use, then frees every waiting block. Called by
// the orderly shutdown after the executive's workers stopped, and by tests to
// start from an empty cache. The cache stays usable.
void SpaceShutdown();

struct SpaceCounts {
    uint32_t blocks;  // every block the cache knows, in use or waiting
    uint32_t waiting; // blocks in the free queue
};
SpaceCounts SpaceGetCounts();
