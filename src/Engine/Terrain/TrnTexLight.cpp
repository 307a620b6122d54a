// Terrain lighting: a chunk's light values from the intensity map and its
// shadows, compressed into its light texture.
#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnInt.h"

// filled by the lighting module
int TrnTexLightStep(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget) {
    ASSERT(terrain && task && budget);
    return 0;
}

// filled by the lighting module
HGrTexture TrnTexGetLightTexture(CTerrain *terrain, uint32_t, uint32_t, uint32_t *level) {
    ASSERT(terrain && terrain->reserved == 0);
    if (level)
        *level = 0;
    return nullptr;
}
