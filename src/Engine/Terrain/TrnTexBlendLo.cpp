// Texture blending away from the viewer: a chunk's colour texture composed
// block by block from the textures' cell images, under the frame's budget.
#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnInt.h"

// filled by the blending module
int TrnTexCompositeStep(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget) {
    ASSERT(terrain && task && budget);
    return 0;
}

// filled by the blending module
int TrnTexCompositeMips(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget) {
    ASSERT(terrain && task && budget);
    return 0;
}
