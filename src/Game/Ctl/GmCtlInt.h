// What the shared controls' tests read of their state.
#pragma once

#include <cstdint>

#include "Game/Ctl/GmCtlApi.h"

#if VD_TEST_BUILD
uint32_t GmCtlTexCacheCountForTest(const GmCtlTextureCache *cache);
uint32_t GmCtlTexCacheBucketsForTest(const GmCtlTextureCache *cache);
// 0xFFFFFFFF for a file the cache does not hold.
uint32_t GmCtlTexCacheRefsForTest(const GmCtlTextureCache *cache, uint32_t fileId);
// The entry's own handle (not a new one); null when absent.
HGrTexture GmCtlTexCachePeekForTest(const GmCtlTextureCache *cache, uint32_t fileId);
// The file ids in age order, the one used longest ago first.
uint32_t GmCtlTexCacheAgeForTest(const GmCtlTextureCache *cache, uint32_t *out, uint32_t max);
// Textures the caches have opened since the program started.
uint32_t GmCtlTexCacheLoadsForTest();
uint32_t GmCtlTexCacheUsersForTest();
// The buckets of the agent's context slot (0 without one).
uint32_t GmCtlSkListCtxBucketsForTest(uint32_t agent);
#endif
