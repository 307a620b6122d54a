// Terrain texture blending away from the viewer: one DXT1 colour texture
// per chunk, composed block by block from the textures' cell images in the
// texture stages 3 and 4 under the frame's budget. Opaque and empty layers
// are block copies; only mixed blocks are decoded, blended and re-encoded.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

constexpr uint32_t kRowBlocks[4] = {2048, 512, 128, 32};  // output blocks per cell row
// Cell rows done by one composite call. Details 0 to 2 come to 2048 blocks a call (1 x 2048, 4 x
// 512, 16 x 128), while detail 3 finishes its 32 rows of 32 blocks at once.
constexpr uint32_t kRowsPerCall[4] = {1, 4, 16, 32};
constexpr uint32_t kCostFactor[4] = {700, 748, 983, 1147};
constexpr uint32_t kMipCost = 265;
constexpr uint32_t kBaseCell[4] = {12, 2, 5, 8};  // the base layer's cell by variant
// Stands in for an unused layer. Its alpha half is zero, so Empty() holds and the colour half is
// not read.
const uint8_t kEmptyBlock[16] = {};

// A source block is 16 bytes: 8 of alpha, a nibble a texel, then 8 of colour. All ones means each
// nibble is 15.
bool Opaque(const uint8_t *block) {
    static const uint8_t kAll[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return std::memcmp(block, kAll, 8) == 0;
}

bool Empty(const uint8_t *block) {
    return std::memcmp(block, kEmptyBlock, 8) == 0;
}

// The four-colour palette of a colour half, per channel at 5-6-5
// precision: lanes {red, green, blue}.
void Palette(const uint8_t *color, uint16_t out[4][3]) {
    // The palette is four-colour whichever endpoint is larger. The + 1 rounds the thirds to
    // nearest: endpoints 31 and 0 give 21 and 10.
    const uint32_t c0 = color[0] | color[1] << 8, c1 = color[2] | color[3] << 8;
    const uint32_t a[3] = {c0 >> 11, c0 >> 5 & 63, c0 & 31};
    const uint32_t b[3] = {c1 >> 11, c1 >> 5 & 63, c1 & 31};
    for (uint32_t ch = 0; ch < 3; ++ch) {
        out[0][ch] = uint16_t(a[ch]);
        out[1][ch] = uint16_t(b[ch]);
        out[2][ch] = uint16_t((2 * a[ch] + b[ch] + 1) / 3);
        out[3][ch] = uint16_t((a[ch] + 2 * b[ch] + 1) / 3);
    }
}

// The 16 texels of a colour half, row-major.
void DecodeColor(const uint8_t *color, uint16_t texels[16][3]) {
    uint16_t pal[4][3];
    Palette(color, pal);
    for (uint32_t i = 0; i < 16; ++i) {
        // One byte a row, the leftmost texel in the lowest bits: texel 6 is read from byte 5,
        // shifted by 4.
        const uint32_t index = color[4 + i / 4] >> (2 * (i % 4)) & 3;
        std::memcpy(texels[i], pal[index], sizeof texels[i]);
    }
}

void Encode(const uint16_t texels[16][3], uint8_t out[8]) {
    uint8_t rgb[16][3];
    for (uint32_t i = 0; i < 16; ++i)
        for (uint32_t ch = 0; ch < 3; ++ch)
            rgb[i][ch] = uint8_t(texels[i][ch]);
    TrnDxtEncode(rgb, out);
}

// Colour first laid over by the later layers of `layers` whose alpha is not
// all zero, each texel towards the layer by its own alpha.
void Blend(const uint8_t *const *layers, uint32_t count, uint8_t out[8]) {
    // Only the colour half of layers[0] is read, so the caller must pass a first layer that counts
    // as opaque.
    uint16_t below[16][3];
    DecodeColor(layers[0] + 8, below);
    for (uint32_t l = 1; l < count; ++l) {
        const uint8_t *block = layers[l];
        if (Empty(block))
            continue;
        uint16_t top[16][3];
        DecodeColor(block + 8, top);
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t nibble = block[i / 2] >> (4 * (i % 2)) & 15;
            const uint32_t a = 17 * nibble;
            // 258 / 65536 is slightly over 1 / 255, which makes up for the truncating shift: alpha
            // 255 over a top value of 31 gives 7905 * 258 >> 16 = 31, where 257 would give 30.
            for (uint32_t ch = 0; ch < 3; ++ch)
                below[i][ch] = uint16_t(((a * top[i][ch] + (255 - a) * below[i][ch]) * 258) >> 16);
        }
    }
    Encode(below, out);
}

uint32_t StageCost(uint32_t d) {
    // With the present tables each detail exceeds the cap (1400, 1496, 1966 and 1147), so a call
    // costs 1000 at any detail.
    const uint32_t cost = (kCostFactor[d] * kRowBlocks[d] * kRowsPerCall[d]) >> 10;
    return cost < 1000 ? cost : 1000;
}

// Composes cell (c, r) of the cached chunk at detail d into `level`, whose
// rows are 32 n blocks.
void ComposeCell(const CTerrain *terrain, TrnTex *tex, uint32_t x, uint32_t y, uint32_t c, uint32_t r, uint32_t d,
                 uint8_t *level) {
    ASSERT(d < 4);
    uint32_t textures[4];
    TrnTexCornerTextures(terrain, x, y, textures);
    const uint32_t order = tex->orders.codes[r * kTrnChunkCells + c];
    // Takes one number from tex->random for each cell, even one with a stored variant, so the
    // variants depend on cells being visited row by row from the seed.
    const uint32_t variant = TrnTexCellVariant(tex, terrain, x, y);
    TrnTexGroup groups[3];
    const uint32_t groupCount = TrnTexCellGroups(terrain, textures, order, groups);
    // Blocks along a cell's side: 8, 4, 2 or 1 for details 0 to 3.
    const uint32_t n = 8 >> d;
    const uint8_t *sources[3] = {nullptr, kEmptyBlock, kEmptyBlock};
    // A stride of 0 makes an unused layer reread the one empty block for each output block instead
    // of running past its 16 bytes.
    uint32_t stride[3] = {0, 0, 0};
    // The low two bits of the order code name the corner of lowest priority, whose texture covers
    // the cell. Cells lie one after another, n * n blocks each: variant 2 at detail 1 starts at 5
    // * 16 * 16 = 1280 bytes.
    sources[0] = tex->textures.data[textures[order & 3]]->cellImage[d] + kBaseCell[variant] * n * n * 16;
    stride[0] = 16;
    // The map data keeps a cell within two groups; a third is dropped.
    for (uint32_t g = 0; g < groupCount && g < 2; ++g) {
        // The corner mask is itself the cell number: a group holding corners 1 and 3 uses cell 2 +
        // 8 = 10.
        sources[1 + g] = tex->textures.data[groups[g].texture]->cellImage[d] + groups[g].mask * n * n * 16;
        stride[1 + g] = 16;
    }
    const uint32_t across = 32 * n;
    for (uint32_t by = 0; by < n; ++by)
        for (uint32_t bx = 0; bx < n; ++bx) {
            const uint32_t b = by * n + bx;
            // Cells are contiguous in the source but interleaved in the level. At detail 1 (128
            // blocks across), block (2, 1) of cell (3, 2) is number 9 * 128 + 14 = 1166.
            uint8_t *out = level + ((r * n + by) * across + c * n + bx) * 8;
            TrnDxtComposite(sources[0] + b * stride[0], sources[1] + b * stride[1], sources[2] + b * stride[2],
                            out);
        }
}

}  // namespace

// Encodes by projecting each texel on one weighted sum and taking the texels of smallest and
// largest sum as endpoints. Channels must already be in 5-6-5 range, as they are packed without
// masking.
void TrnDxtEncode(const uint8_t texels[16][3], uint8_t out[8]) {
    // Texels are ranked column by column (4 x column + row).
    uint32_t keys[16];
    uint32_t low = 0, high = 0, lowKey = ~0u, highKey = 0;
    for (uint32_t number = 0; number < 16; ++number) {
        const uint32_t i = (number % 4) * 4 + number / 4;  // row-major position
        const uint32_t key = texels[i][2] + 5 * texels[i][1] + 3 * texels[i][0];
        keys[i] = key;
        // On equal keys the first texel visited stays the low end, while >= below lets the last
        // one become the high end. Different colours can share a key, so the visiting order
        // affects the output.
        if (key < lowKey) {
            lowKey = key;
            low = i;
        }
        if (key >= highKey) {
            highKey = key;
            high = i;
        }
    }
    const uint32_t lowColor = uint32_t(texels[low][0]) << 11 | uint32_t(texels[low][1]) << 5 | texels[low][2];
    const uint32_t highColor = uint32_t(texels[high][0]) << 11 | uint32_t(texels[high][1]) << 5 | texels[high][2];
    // colour0 the larger packed value: four-colour order whenever they differ.
    const bool lowFirst = lowColor >= highColor;
    // A larger key need not pack larger: pure red has key 93 and packs to 63488, pure green has
    // key 315 and packs to 2016. Equal packed values mean a range of 0 and index 0 throughout, so
    // the transparent entry of three-colour mode is not used.
    const uint32_t c0 = lowFirst ? lowColor : highColor, c1 = lowFirst ? highColor : lowColor;
    // Position 0 the smallest key's colour, 3 the largest, 1 and 2 between.
    static constexpr uint8_t kLowFirst[4] = {0, 2, 3, 1};
    static constexpr uint8_t kHighFirst[4] = {1, 3, 2, 0};
    const uint8_t *indexOf = lowFirst ? kLowFirst : kHighFirst;
    const uint32_t range = highKey - lowKey;
    // Fixed-point scale of 3 * 65536 over the range, with an offset of half a step for rounding. A
    // range of 12 gives factor 16384 and offset 2, so distances 0-1, 2-5, 6-9 and 10-12 map to
    // positions 0 to 3. A range of 0 must skip both divisions.
    const uint32_t factor = range ? 196608 / range : 0;
    const uint32_t offset = factor ? 32768 / factor : 0;
    out[0] = uint8_t(c0);
    out[1] = uint8_t(c0 >> 8);
    out[2] = uint8_t(c1);
    out[3] = uint8_t(c1 >> 8);
    for (uint32_t row = 0; row < 4; ++row) {
        uint32_t bits = 0;
        for (uint32_t col = 0; col < 4; ++col) {
            const uint32_t i = row * 4 + col;
            const uint32_t p = range ? ((keys[i] - lowKey + offset) * factor) >> 16 : 0;
            bits |= uint32_t(indexOf[p > 3 ? 3 : p]) << (2 * col);
        }
        out[4 + row] = uint8_t(bits);
    }
}

// Works from the top layer down, so that whatever an opaque layer hides is left out. The alpha of
// l0 is not read.
void TrnDxtComposite(const uint8_t *l0, const uint8_t *l1, const uint8_t *l2, uint8_t out[8]) {
    if (Opaque(l2)) {
        std::memcpy(out, l2 + 8, 8);
    } else if (!Empty(l2)) {
        // An opaque l1 hides l0 and can itself serve as the first layer of the blend.
        const uint8_t *fromL1[2] = {l1, l2};
        const uint8_t *fromL0[3] = {l0, l1, l2};
        if (Opaque(l1))
            Blend(fromL1, 2, out);
        else
            Blend(fromL0, 3, out);
    } else if (Opaque(l1)) {
        std::memcpy(out, l1 + 8, 8);
    } else if (!Empty(l1)) {
        const uint8_t *layers[2] = {l0, l1};
        Blend(layers, 2, out);
    } else {
        std::memcpy(out, l0 + 8, 8);
    }
}

// Does one slice of work and returns 1, or returns 0 with nothing changed when the budget is
// short. stepProgress keeps the next cell row in its low 16 bits and the image level in the high
// ones, so a chunk at level 0 takes 32 + 8 + 2 + 1 = 43 calls.
int TrnTexCompositeStep(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget) {
    ASSERT(terrain && task && budget);
    TrnTex *tex = &terrain->tex;
    const TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, task->cx, task->cy);
    ASSERTMSG(chunk, "composite step of a chunk without a record");
    const uint32_t lod = uint32_t(chunk->textureLevel);
    uint32_t row = task->stepProgress & 0xFFFF, k = task->stepProgress >> 16;
    // Level k of the image is composed from the cell images of detail lod + k: at lod 1 the sides
    // 512, 256 and 128 use details 1, 2 and 3.
    const uint32_t d = lod + k;
    ASSERTMSG(lod < 4 && d < 4, "composite detail");
    const uint32_t cost = StageCost(d);
    if (*budget < TrnBudget(cost))
        return 0;
    *budget -= cost;
    // The order cache holds a single chunk, and near blending of another chunk may have replaced
    // it since the last call.
    TrnTexCornerOrders(tex, terrain, task->cx, task->cy);
    // Zero occurs only on the first call, as each later one has a row or a level above 0.
    if (task->stepProgress == 0) {
        TrnTexReseed(tex, task->cx, task->cy);
        ASSERTMSG(!tex->colorImage, "a colour image is still waiting");
        const uint32_t side = 1024 >> lod;
        tex->colorImage = GrImageCreate(kImgFmtDxt1, {side, side}, 0, nullptr);
    }
    const uint32_t x0 = task->cx * kTrnChunkCells, y0 = task->cy * kTrnChunkCells;
    for (uint32_t r = row; r < row + kRowsPerCall[d] && r < kTrnChunkCells; ++r)
        for (uint32_t c = 0; c < kTrnChunkCells; ++c)
            ComposeCell(terrain, tex, x0 + c, y0 + r, c, r, d, tex->colorImage[k]);
    row += kRowsPerCall[d];
    if (row > 31) {
        // Each level restarts the sequence, so a cell without a stored variant draws the same one
        // at each detail.
        TrnTexReseed(tex, task->cx, task->cy);
        // At detail 3 a cell is a single block, the smallest that can be composed; smaller levels
        // are averaged by TrnTexCompositeMips.
        if (d == 3) {
            task->step = 4;
            task->stepProgress = 0;
            return 1;
        }
        row = 0;
        ++k;
    }
    task->stepProgress = k << 16 | row;
    return 1;
}

int TrnTexCompositeMips(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget) {
    ASSERT(terrain && task && budget);
    TrnTex *tex = &terrain->tex;
    const TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, task->cx, task->cy);
    ASSERTMSG(chunk && tex->colorImage, "composite levels without a colour image");
    if (*budget < TrnBudget(kMipCost))
        return 0;
    *budget -= kMipCost;
    // Must still be the level the image was created with, since the side and the number of
    // composed levels are worked out from it again.
    const uint32_t lod = uint32_t(chunk->textureLevel);
    const uint32_t side = 1024 >> lod;
    const uint32_t levels = GrImageLevelCount({side, side});
    // Composing filled levels 0 to 3 - lod. Each further level reads the encoded blocks of the one
    // before, so they must be built in ascending order.
    for (uint32_t level = 4 - lod; level < levels; ++level) {
        const uint32_t sourceSide = side >> (level - 1), levelSide = side >> level;
        const uint32_t sourceAcross = sourceSide >= 4 ? sourceSide / 4 : 1;
        const uint32_t across = levelSide >= 4 ? levelSide / 4 : 1;
        const uint8_t *source = tex->colorImage[level - 1];
        for (uint32_t by = 0; by < across; ++by)
            for (uint32_t bx = 0; bx < across; ++bx) {
                uint16_t decoded[4][16][3];
                for (uint32_t q = 0; q < 4; ++q) {
                    const uint32_t sx = 2 * bx + q % 2, sy = 2 * by + q / 2;
                    // A source under 8 texels wide has one block, and the other three entries stay
                    // unset. The clamp of px and py below keeps them from being read.
                    if (sx < sourceAcross && sy < sourceAcross)
                        DecodeColor(source + (sy * sourceAcross + sx) * 8, decoded[q]);
                }
                uint16_t texels[16][3];
                for (uint32_t t = 0; t < 16; ++t) {
                    // Texels outside a level under 4 x 4 repeat its last
                    // column and row.
                    uint32_t px = 4 * bx + t % 4, py = 4 * by + t / 4;
                    px = px < levelSide ? px : levelSide - 1;
                    py = py < levelSide ? py : levelSide - 1;
                    for (uint32_t ch = 0; ch < 3; ++ch) {
                        uint32_t sum = 0;
                        for (uint32_t s = 0; s < 4; ++s) {
                            const uint32_t fx = 2 * px + s % 2, fy = 2 * py + s / 2;
                            // Picks which of the four decoded blocks holds the source texel: for
                            // bx = 1 and px = 6, fx is 12 or 13, in the right-hand block at column
                            // 0 or 1.
                            const uint32_t q = (fy / 4 - 2 * by) * 2 + (fx / 4 - 2 * bx);
                            sum += decoded[q][(fy % 4) * 4 + fx % 4][ch];
                        }
                        texels[t][ch] = uint16_t(sum / 4);
                    }
                }
                Encode(texels, tex->colorImage[level] + (by * across + bx) * 8);
            }
    }
    task->step = 5;
    task->stepProgress = 0;
    return 1;
}
