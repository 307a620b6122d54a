// Terrain texture blending near the viewer: the texture atlas, the corner
// order codes of a chunk's cells and the atlas coordinates of each cell's up
// to three layers. A cell shows the textures of its four corners layered by
// priority: the lowest covers the cell, each higher one lies over the part
// near its own corners, in the pattern of the corners it holds.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

constexpr uint32_t kSlotSide = 256;
// A layer's window is inset 8.5 texels from its quadrant's edge: half a
// texel at the fifth level (16 x 16 a slot), so bilinear filtering there
// stays inside the quadrant. A sixth level (8 x 8 a slot) would read the
// neighbouring slot at every cell's edge: the blank slot's grey or another
// ground texture seams the far ground.
constexpr uint32_t kAtlasLevels = 5;
constexpr uint32_t kAtlasFlags = 0x350;
constexpr uint32_t kEmptyLayer = 0xFFFF0000u;

void AdvanceSlot(TrnTexAtlas *atlas) {
    ASSERTMSG(atlas->column < atlas->columns && atlas->row < atlas->rows, "the atlas is full");
    ++atlas->column;
    atlas->u += atlas->slotU;
    if (atlas->column == atlas->columns) {
        atlas->column = 0;
        atlas->u = 0.0f;
        atlas->v += atlas->slotV;
        ++atlas->row;
    }
}

// Slot (0, 0): transparent mid grey, under every empty layer.
void AddBlankSlot(TrnTexAtlas *atlas) {
    ImgImage image = GrImageCreate(kImgFmtDxt3, {kSlotSide, kSlotSide}, 0, nullptr);
    const uint32_t levels = GrImageLevelCount({kSlotSide, kSlotSide});
    static const uint8_t kBlank[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0};
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t side = kSlotSide >> level, across = side >= 4 ? side / 4 : 1;
        for (uint32_t b = 0; b < across * across; ++b)
            std::memcpy(image[level] + 16 * b, kBlank, 16);
    }
    HGrTexture blank = GrTextureCreate(image, kImgFmtDxt3, {kSlotSide, kSlotSide}, levels, GR_TEX_KEEP_COPY);
    GrImageDestroy(image);
    GrTextureCopyRect(atlas->texture, {0, 0}, blank, {0, 0, kSlotSide, kSlotSide}, 0, 0);
    HandleClose(HandleOf(blank));
    atlas->blankU = atlas->u;
    atlas->blankV = atlas->v;
    AdvanceSlot(atlas);
}

uint32_t Priority(const CTerrain *terrain, uint32_t index) {
    return index < terrain->maps.texturePriority.count ? terrain->maps.texturePriority.data[index] : 0;
}

// The texture index at sample (x, y); an index the texture list does not
// hold (the payload's word) stands for texture 0.
uint32_t TextureAt(const CTerrain *terrain, uint32_t x, uint32_t y) {
    const uint32_t index = *TrnTiledMapAt(&terrain->maps.textureIndex, x, y);
    return index < terrain->tex.textures.count ? index : 0;
}

}  // namespace

void TrnTexAtlasReset(TrnTexAtlas *atlas, uint32_t count) {
    ASSERT(atlas);
    ASSERTMSG(count <= kTrnMaxTextures, "more terrain textures than the atlas holds");
    TrnTexAtlasDestroy(atlas);
    uint32_t s = 0;
    while ((1u << s) < count + 1)
        ++s;
    atlas->columns = 1u << (s - s / 2);
    atlas->rows = 1u << (s / 2);
    atlas->slotU = 1.0f / float(atlas->columns);
    atlas->slotV = 1.0f / float(atlas->rows);
    atlas->texelU = 1.0f / float(atlas->columns * kSlotSide);
    atlas->texelV = 1.0f / float(atlas->rows * kSlotSide);
    atlas->texture = GrTextureCreateBlank(kImgFmtDxt3, {atlas->columns * kSlotSide, atlas->rows * kSlotSide},
                                          kAtlasLevels, kAtlasFlags);
    AddBlankSlot(atlas);
    atlas->blankCenterU = atlas->blankU + atlas->slotU / 2;
    atlas->blankCenterV = atlas->blankV + atlas->slotV / 2;
    // A layer's window: 111 texels of its 128-texel quadrant, 8.5 texels in,
    // so that filtering never reaches a neighbouring quadrant or slot.
    atlas->windowU = atlas->slotU / 2 - 17 * atlas->texelU;
    atlas->windowV = atlas->slotV / 2 - 17 * atlas->texelV;
    for (uint32_t q = 0; q < 4; ++q)
        atlas->quadrantOffset[q] = {float(q % 2) * atlas->slotU / 2 + 8.5f * atlas->texelU,
                                    float(q / 2) * atlas->slotV / 2 + 8.5f * atlas->texelV};
}

void TrnTexAtlasAdd(TrnTexAtlas *atlas, TrnTexture *texture) {
    ASSERT(atlas && atlas->texture && texture && texture->fullImage);
    texture->atlasU = atlas->u;
    texture->atlasV = atlas->v;
    HGrTexture full = GrTextureCreate(texture->fullImage, kImgFmtDxt3, {kSlotSide, kSlotSide}, 9,
                                      GR_TEX_TAKE_IMAGE | GR_TEX_KEEP_COPY);
    texture->fullImage = nullptr;
    GrTextureCopy(atlas->texture, {atlas->column * kSlotSide, atlas->row * kSlotSide}, full, 0);
    HandleClose(HandleOf(full));
    AdvanceSlot(atlas);
}

void TrnTexAtlasDestroy(TrnTexAtlas *atlas) {
    ASSERT(atlas);
    if (atlas->texture)
        HandleClose(HandleOf(atlas->texture));
    *atlas = TrnTexAtlas{};
}

uint32_t TrnTexOrderCode(const uint32_t priorities[4]) {
    const uint32_t *p = priorities;
    uint32_t a = 0, b = 1;
    if (p[1] < p[0]) {
        a = 1;
        b = 0;
    }
    uint32_t c = 2, d = 3;
    if (p[2] < p[a]) {
        c = a;
        a = 2;
    }
    if (p[3] < p[a]) {
        d = a;
        a = 3;
    }
    uint32_t t;
    if (p[c] < p[b]) {
        t = b;
        b = c;
        c = t;
    }
    if (p[d] < p[b]) {
        t = b;
        b = d;
        d = t;
    }
    if (p[d] < p[c])
        return a | b << 2 | d << 4 | c << 6;
    return a | b << 2 | c << 4 | d << 6;
}

uint32_t TrnTexCellGroups(const CTerrain *terrain, const uint32_t textures[4], uint32_t order, TrnTexGroup groups[3]) {
    uint32_t count = 0;
    const uint32_t first = order & 3;
    uint32_t current = Priority(terrain, textures[first]);
    bool open = false;
    for (uint32_t k = 1; k < 4; ++k) {
        const uint32_t corner = order >> (2 * k) & 3;
        const uint32_t priority = Priority(terrain, textures[corner]);
        if (priority == current) {
            if (open)
                groups[count - 1].mask |= 1u << corner;
            continue;
        }
        groups[count++] = {textures[corner], 1u << corner};
        current = priority;
        open = true;
    }
    return count;
}

void TrnTexCornerOrders(TrnTex *tex, const CTerrain *terrain, uint32_t cx, uint32_t cy) {
    ASSERT(tex && terrain);
    if (tex->orders.cx == int32_t(cx) && tex->orders.cy == int32_t(cy))
        return;
    const uint32_t sx = cx * kTrnChunkCells, sy = cy * kTrnChunkCells;
    for (uint32_t r = 0; r < kTrnChunkCells; ++r)
        for (uint32_t c = 0; c < kTrnChunkCells; ++c) {
            uint32_t textures[4], priorities[4];
            TrnTexCornerTextures(terrain, sx + c, sy + r, textures);
            for (uint32_t k = 0; k < 4; ++k)
                priorities[k] = Priority(terrain, textures[k]);
            tex->orders.codes[r * kTrnChunkCells + c] = uint8_t(TrnTexOrderCode(priorities));
        }
    tex->orders.cx = int32_t(cx);
    tex->orders.cy = int32_t(cy);
}

void TrnTexCornerTextures(const CTerrain *terrain, uint32_t x, uint32_t y, uint32_t out[4]) {
    out[0] = TextureAt(terrain, x, y);
    out[1] = TextureAt(terrain, x + 1, y);
    out[2] = TextureAt(terrain, x, y + 1);
    out[3] = TextureAt(terrain, x + 1, y + 1);
}

uint32_t TrnTexCellVariant(TrnTex *tex, const CTerrain *terrain, uint32_t x, uint32_t y) {
    const uint32_t drawn = RandomNext(&tex->random);  // advances for every cell
    const uint32_t stored = TrnVariantGet(&terrain->maps.variants, x, y);
    return stored ? stored : drawn & 3;
}

void TrnTexReseed(TrnTex *tex, uint32_t cx, uint32_t cy) {
    ASSERT(tex);
    RandomSeed(&tex->random, cy ^ (cx << 16));
}

uint32_t TrnTexLayerCodes(const CTerrain *terrain, const uint32_t textures[4], uint32_t order, uint32_t variant,
                          uint32_t codes[3]) {
    TrnTexGroup groups[3];
    const uint32_t groupCount = TrnTexCellGroups(terrain, textures, order, groups);
    uint32_t count = 0;
    codes[count++] = textures[order & 3] | variant << 16;
    for (uint32_t g = 0; g < groupCount; ++g)
        for (uint32_t k = 0; k < 2; ++k) {
            const uint32_t quadrant = TrnTexCellQuadrants[groups[g].mask][k];
            // The map data keeps a cell within three layers; more are dropped.
            if (quadrant != kTrnNoQuadrant && count < 3)
                codes[count++] = groups[g].texture | quadrant << 16;
        }
    const uint32_t used = count;
    while (count < 3)
        codes[count++] = kEmptyLayer;
    return used;
}

void TrnTexAtlasLayers(const TrnTex *tex, const CTerrain *terrain, const uint32_t textures[4], uint32_t order,
                       uint32_t variant, float out[4][6]) {
    ASSERT(tex && terrain);
    const TrnTexAtlas *atlas = &tex->atlas;
    uint32_t codes[3];
    TrnTexLayerCodes(terrain, textures, order, variant, codes);
    for (uint32_t layer = 0; layer < 3; ++layer) {
        float u[4], v[4];
        // A context without its texture list yet (no texture 0 to stand in)
        // shows empty layers.
        if (codes[layer] == kEmptyLayer || (codes[layer] & 0xFFFF) >= tex->textures.count) {
            const float bu = atlas->blankCenterU, bv = atlas->blankCenterV;
            const float us[4] = {bu, bu + atlas->texelU, bu, bu + atlas->texelU};
            const float vs[4] = {bv, bv, bv + atlas->texelV, bv + atlas->texelV};
            std::memcpy(u, us, sizeof u);
            std::memcpy(v, vs, sizeof v);
        } else {
            const uint32_t index = codes[layer] & 0xFFFF, quadrant = codes[layer] >> 16;
            const TrnTexture *texture = tex->textures.data[index];
            const Vec2 o = atlas->quadrantOffset[quadrant & 3];
            const float us0 = texture->atlasU + o.x, vs0 = texture->atlasV + o.y;
            const float us[4] = {us0, us0 + atlas->windowU, us0, us0 + atlas->windowU};
            const float vs[4] = {vs0, vs0, vs0 + atlas->windowV, vs0 + atlas->windowV};
            for (uint32_t k = 0; k < 4; ++k) {
                // The turned copy: corners 0 and 3, and 1 and 2, exchange.
                const uint32_t from = (quadrant & kTrnTurnedQuadrant) ? 3 - k : k;
                u[k] = us[from];
                v[k] = vs[from];
            }
        }
        for (uint32_t k = 0; k < 4; ++k) {
            out[k][2 * layer] = u[k];
            out[k][2 * layer + 1] = v[k];
        }
    }
}

void TrnTexNearBlend(CTerrain *terrain, uint32_t cx, uint32_t cy, uint32_t c, uint32_t r, float out[4][6]) {
    ASSERT(terrain && c < kTrnChunkCells && r < kTrnChunkCells);
    TrnTex *tex = &terrain->tex;
    if (c == 0 && r == 0)
        TrnTexReseed(tex, cx, cy);
    TrnTexCornerOrders(tex, terrain, cx, cy);
    const uint32_t x = cx * kTrnChunkCells + c, y = cy * kTrnChunkCells + r;
    uint32_t textures[4];
    TrnTexCornerTextures(terrain, x, y, textures);
    const uint32_t variant = TrnTexCellVariant(tex, terrain, x, y);
    TrnTexAtlasLayers(tex, terrain, textures, tex->orders.codes[r * kTrnChunkCells + c], variant, out);
}
