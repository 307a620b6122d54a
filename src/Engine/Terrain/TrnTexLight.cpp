// Terrain lighting, texture stage 2: a chunk's light values from the
// intensity map and its shadows, then its light texture (DXT5: colour the
// terrain's shadow colour, alpha the darkness 255 - light), which the chunk
// material uses to darken the ground towards the shadow colour.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

// Both cost tables are indexed by texture level. A fill cost is charged per fill step and capped
// at 1000 where it is used, so level 0 pays 1000 twice, level 1 pays 1000 once and level 2 pays
// 210.
constexpr uint32_t kFillCost[4] = {1500, 1300, 210, 125};
// Each count must divide kTrnChunkCells, because the rows per step come from an integer division
// and a remainder would never be filled.
constexpr uint32_t kFillSteps[4] = {2, 1, 1, 1};
constexpr uint32_t kCompressCost[4] = {1000, 601, 151, 38};
// Progress below this value is the index of the next fill step; this value means the work buffer
// is complete and compression comes next.
constexpr uint32_t kFilled = 0x10000;

// Bit (x, y) of the 272 x 272 shadow image.
uint32_t ShadowBit(const uint8_t *shadow, uint32_t x, uint32_t y) {
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, shifted right by 5.
    return shadow[y * kTrnShadowStride + x / 8] >> (7 - x % 8) & 1;
}

// The weighted count of shadow bits under value (i, j) of cell (c, r) at
// texture level `level`, and the log2 of the total weight.
uint32_t ShadowWeight(const uint8_t *shadow, uint32_t level, uint32_t c, uint32_t r, uint32_t i, uint32_t j,
                      uint32_t *shift) {
    const uint32_t span = 1u << level;  // bits per value in each direction
    // The 8 skipped bits are a border around the chunk's 256 x 256 bits. It lets the wider filters
    // below read past the chunk's edge: level 1 reaches from bit 6 to bit 265.
    const uint32_t x0 = 8 + 8 * c + span * i, y0 = 8 + 8 * r + span * j;
    uint32_t sum = 0;
    if (level == 0) {
        // A row of weights sums to 4, so the square sums to 16, hence the shift of 4.
        static constexpr uint32_t kWeights[3] = {1, 2, 1};
        for (uint32_t dy = 0; dy < 3; ++dy)
            for (uint32_t dx = 0; dx < 3; ++dx)
                sum += kWeights[dx] * kWeights[dy] * ShadowBit(shadow, x0 + dx - 1, y0 + dy - 1);
        *shift = 4;
    } else if (level == 1) {
        // Two bits on either side of the value's own two are included; the weights sum to 8 per
        // row and 64 in all, hence the shift of 6.
        static constexpr uint32_t kWeights[6] = {1, 1, 2, 2, 1, 1};
        for (uint32_t dy = 0; dy < 6; ++dy)
            for (uint32_t dx = 0; dx < 6; ++dx)
                sum += kWeights[dx] * kWeights[dy] * ShadowBit(shadow, x0 + dx - 2, y0 + dy - 2);
        *shift = 6;
    } else {
        // From level 2 on, a value covers enough bits for a plain count: 4 x 4 = 16 at level 2, 64
        // at level 3.
        for (uint32_t dy = 0; dy < span; ++dy)
            for (uint32_t dx = 0; dx < span; ++dx)
                sum += ShadowBit(shadow, x0 + dx, y0 + dy);
        *shift = 2 * level;
    }
    return sum;
}

// The light values of cell rows [r0, r1) into the work buffer.
void FillRows(CTerrain *terrain, uint32_t cx, uint32_t cy, uint32_t level, uint32_t r0, uint32_t r1) {
    TrnTex *tex = &terrain->tex;
    const uint32_t n = 8 >> level, rowBytes = 32 * n;
    const uint8_t *cells = terrain->maps.shadows.entries[cx + cy * terrain->maps.shadows.chunksX].block;
    const uint32_t sx = cx * kTrnChunkCells, sy = cy * kTrnChunkCells;
    for (uint32_t r = r0; r < r1; ++r)
        for (uint32_t c = 0; c < kTrnChunkCells; ++c) {
            uint8_t *out = tex->workBuffer + r * n * rowBytes + c * n;
            // One bit per cell, four bytes per cell row. A set bit makes the whole cell dark, so
            // the interpolation and the shadow filter are skipped.
            if (cells[r * 4 + c / 8] >> (7 - c % 8) & 1) {
                for (uint32_t j = 0; j < n; ++j)
                    std::memset(out + j * rowBytes, 0, n);
                continue;
            }
            // Held signed because the corner differences below can be negative. The interpolated
            // sum cannot be, as its three corner weights are non-negative and add up to n.
            const int32_t c00 = *TrnTiledMapAt(&terrain->maps.intensity, sx + c, sy + r);
            const int32_t c10 = *TrnTiledMapAt(&terrain->maps.intensity, sx + c + 1, sy + r);
            const int32_t c01 = *TrnTiledMapAt(&terrain->maps.intensity, sx + c, sy + r + 1);
            const int32_t c11 = *TrnTiledMapAt(&terrain->maps.intensity, sx + c + 1, sy + r + 1);
            const int32_t in = int32_t(n);
            for (uint32_t j = 0; j < n; ++j)
                for (uint32_t i = 0; i < n; ++i) {
                    const int32_t ii = int32_t(i), jj = int32_t(j);
                    // The cell's two triangles meet on the top-right to
                    // bottom-left diagonal.
                    const int32_t scaled = ii + jj < in ? c00 * in + ii * (c10 - c00) + jj * (c01 - c00)
                                                        : c11 * in + (in - ii) * (c01 - c11) + (in - jj) * (c10 - c11);
                    // Rounds to nearest. With n = 8, c00 = 100, c10 = 180, c01 = 100, i = 2 and j
                    // = 1, scaled is 800 + 160 = 960 and v is 964 / 8 = 120.
                    const uint32_t v = uint32_t(scaled + in / 2) / n;
                    uint32_t shift = 0;
                    const uint32_t dark = ShadowWeight(tex->shadowBuffer, level, c, r, i, j, &shift);
                    // Scales the light by the unshadowed share: at level 0, v = 200 with dark = 4
                    // gives 200 * 12 >> 4 = 150. Full weight gives exactly 0.
                    out[j * rowBytes + i] = uint8_t((v * ((1u << shift) - dark)) >> shift);
                }
        }
}

// The light image of the work buffer's values: every level's 4 x 4 blocks,
// each level's values the 2 x 2 averages of the one above.
ImgImage Compress(TrnTex *tex, uint32_t level) {
    const uint32_t side = 256 >> level;
    ImgImage image = GrImageCreate(kImgFmtDxt5, {side, side}, 0, nullptr);
    const uint32_t levels = GrImageLevelCount({side, side});
    CArray<uint8_t> scratch;
    // Holds the first reduced level, whose side is at most 128; the top level stays in the work
    // buffer.
    ArrayResize(&scratch, 128 * 128, 128 * 128);
    uint8_t *values = tex->workBuffer, *next = scratch.data;
    for (uint32_t l = 0, s = side; l < levels; ++l, s = s > 1 ? s / 2 : 1) {
        const uint32_t blocks = s >= 4 ? s / 4 : 1, half = s >= 2 ? s / 2 : 1;
        for (uint32_t by = 0; by < blocks; ++by)
            for (uint32_t bx = 0; bx < blocks; ++bx) {
                uint8_t tile[16];
                // A level under 4 x 4 repeats its last column and row.
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 4; ++x) {
                        const uint32_t px = 4 * bx + x < s ? 4 * bx + x : s - 1;
                        const uint32_t py = 4 * by + y < s ? 4 * by + y : s - 1;
                        tile[y * 4 + x] = values[py * s + px];
                    }
                uint8_t averages[4];
                TrnDxt5TileEncode(tile, 4, tex->shadowColor, image[l] + (by * blocks + bx) * 16, averages, 2);
                // Keeps only averages that lie inside the next level: a 2 x 2 level passes on just
                // averages[0], since the others would come from repeated texels.
                for (uint32_t y = 0; y < 2 && 2 * by + y < half; ++y)
                    for (uint32_t x = 0; x < 2 && 2 * bx + x < half; ++x)
                        next[(2 * by + y) * half + 2 * bx + x] = averages[y * 2 + x];
            }
        // The buffers trade places, so a level is never written over the values still being read.
        // The work buffer is therefore overwritten from the second reduction on, and its fill
        // cannot be compressed twice.
        uint8_t *t = values;
        values = next;
        next = t;
    }
    return image;
}

}  // namespace

// Does at most one unit of work per call, either a fill step or the compression. It returns 0 with
// task and budget untouched when the budget is too small, so the same call can be repeated later,
// and 1 when work was done.
int TrnTexLightStep(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget) {
    ASSERT(terrain && task && budget);
    TrnTex *tex = &terrain->tex;
    TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, task->cx, task->cy);
    ASSERTMSG(chunk, "light step of a chunk without a record");
    ASSERTMSG(task->stepProgress <= 0x1FFFF, "light step progress");
    ASSERT(chunk->textureLevel >= 0 && chunk->textureLevel <= 3 && tex->workBuffer);
    // Read again on each call, though the work buffer's row length depends on it, so the chunk's
    // level must not change between the first fill step and the compression.
    const uint32_t level = uint32_t(chunk->textureLevel);
    if (task->stepProgress < kFilled) {
        // With this cap, a budget of 1000 is enough for any single unit of work here.
        const uint32_t cost = kFillCost[level] < 1000 ? kFillCost[level] : 1000;
        if (*budget < TrnBudget(cost))
            return 0;
        *budget -= cost;
        const uint32_t steps = kFillSteps[level], rows = kTrnChunkCells / steps;
        const uint32_t step = task->stepProgress;
        FillRows(terrain, task->cx, task->cy, level, step * rows, (step + 1) * rows);
        // Level 0 goes from 0 to 1 to kFilled, covering half of the cell rows each time; the other
        // levels reach kFilled at once.
        task->stepProgress = step + 1 == steps ? kFilled : step + 1;
        return 1;
    }
    if (*budget < TrnBudget(kCompressCost[level]))
        return 0;
    *budget -= kCompressCost[level];
    // The image waits in this one slot for a later step to take it; storing a second one would
    // lose the first.
    ASSERTMSG(!tex->lightImage, "a light image is still waiting");
    tex->lightImage = Compress(tex, level);
    // Cleared before the task moves on, so that no kFilled value is carried into the next step.
    task->stepProgress = 0;
    task->step = (chunk->flags & kTrnChunkNear) ? 5 : 3;
    return 1;
}

// Takes sample coordinates, not chunk coordinates. A non-null result is a duplicated handle that
// the caller must close; null means the chunk has no record, is not built or has no light texture.
HGrTexture TrnTexGetLightTexture(CTerrain *terrain, uint32_t x, uint32_t y, uint32_t *level) {
    ASSERT(terrain && terrain->reserved == 0);
    ASSERTMSG(x < terrain->width && y < terrain->height, "light texture of a sample outside the terrain");
    if (level)
        *level = 0;
    TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, x / kTrnChunkCells, y / kTrnChunkCells);
    if (!chunk || !(chunk->flags & kTrnChunkBuilt))
        return nullptr;
    // Set before the texture is checked, so a built chunk without a light texture still reports
    // its level along with the null result.
    if (level)
        *level = uint32_t(chunk->textureLevel);
    if (!chunk->lightTexture)
        return nullptr;
    return HandleAs<HGrTexture>(HandleDuplicate(HandleOf(chunk->lightTexture)));
}
