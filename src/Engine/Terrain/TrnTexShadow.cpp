// The shadow step of a chunk's texture task: the chunk's coded shadows into
// the texture context's shadow buffer.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Terrain/TrnInt.h"

int TrnTexShadowStep(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget) {
    ASSERT(terrain && task && budget);
    if (*budget < TrnBudget{kTrnShadowStepCost})
        return 0;
    *budget -= kTrnShadowStepCost;
    ASSERTMSG(TrnChunkTableGet(&terrain->chunks, task->cx, task->cy), "shadow step of a chunk without a record");
    uint8_t *buffer = terrain->tex.shadowBuffer;
    const TrnShadowStore &store = terrain->maps.shadows;
    // A chunk with no coded shadows (a compact payload without its optional
    // shadow table leaves every entry empty) is unshadowed, which is no
    // failure. A corrupt block never stops texturing either: the chunk is
    // drawn unshadowed.
    if (store.entries[task->cx + task->cy * store.chunksX].size == 0) {
        std::memset(buffer, 0, kTrnShadowBytes);
    } else if (!TrnShadowStoreDecode(&store, task->cx, task->cy, buffer)) {
        std::memset(buffer, 0, kTrnShadowBytes);
        LogPrintf(2, "Shadow decompression failure");
    }
    task->step = 2;
    task->stepProgress = 0;
    return 1;
}
