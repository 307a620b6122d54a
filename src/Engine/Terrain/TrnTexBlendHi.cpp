// Texture blending near the viewer: the atlas of every terrain texture, the
// corner order codes of a chunk's cells and the atlas layers its near-detail
// vertices carry.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnInt.h"

// filled by the blending module
void TrnTexAtlasReset(TrnTexAtlas *atlas, uint32_t count) {
    ASSERT(count <= kTrnMaxTextures);
    TrnTexAtlasDestroy(atlas);
}

// filled by the blending module
void TrnTexAtlasAdd(TrnTexAtlas *, TrnTexture *texture) {
    if (texture->fullImage)
        GrImageDestroy(texture->fullImage);
    texture->fullImage = nullptr;
}

// filled by the blending module
void TrnTexAtlasDestroy(TrnTexAtlas *atlas) {
    if (atlas->texture)
        HandleClose(HandleOf(atlas->texture));
    *atlas = TrnTexAtlas{};
}

// filled by the blending module
void TrnTexCornerOrders(TrnTex *tex, const CTerrain *, uint32_t cx, uint32_t cy) {
    tex->orders.cx = static_cast<int32_t>(cx);
    tex->orders.cy = static_cast<int32_t>(cy);
}

// filled by the blending module
void TrnTexReseed(TrnTex *tex, uint32_t cx, uint32_t cy) {
    RandomSeed(&tex->random, cy ^ (cx << 16));
}

// filled by the blending module
void TrnTexAtlasLayers(const TrnTex *, const uint32_t *, uint32_t, uint32_t, float out[4][6]) {
    std::memset(out, 0, sizeof(float) * 24);
}

// filled by the blending module
void TrnTexNearBlend(CTerrain *, uint32_t, uint32_t, uint32_t, uint32_t, float out[4][6]) {
    std::memset(out, 0, sizeof(float) * 24);
}
