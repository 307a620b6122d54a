// The explored areas as the world map draws them: the masks of a cell's
// neighbourhood, the corner shares, the detail tiles' meshes and the DXT3
// alpha of the coarse textures.
#include <cmath>
#include <cstring>

#include "Game/Map/GmMapApi.h"

namespace gm_map_explored {

// Cells outside the grid read as unexplored, so callers may ask for neighbours at -1 or past the
// far edge.
uint32_t CellExplored(const GmMapExploredGrid &g, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || uint32_t(x) >= g.width || uint32_t(y) >= g.height)
        return 0;
    // Bits run row by row in 32-bit words: with width 40, cell (3, 2) is bit 83, which is bit 19
    // of word 2. The product is 64-bit so it can't wrap.
    const uint64_t bit = uint64_t(uint32_t(y)) * g.width + uint32_t(x);
    // A missing or too short bit array also reads as unexplored.
    if (!g.bits || bit / 32 >= g.bits->Count())
        return 0;
    return ((*g.bits)[uint32_t(bit / 32)] >> (bit % 32)) & 1;
}

// The mask bits that share each corner, in corner order.
constexpr uint32_t kCornerBits[4][4] = {{0, 1, 3, 4}, {1, 2, 4, 5}, {3, 4, 6, 7}, {4, 5, 7, 8}};

void Corners(const GmMapExploredGrid &g, int32_t x, int32_t y, float out[4]) {
    // Zero width means no exploration data, and the area shows in full; the mask would come out as
    // 0 and hide it.
    if (g.width == 0) {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    GmMapExploredCorners(MapExploredMask(g, x, y), out);
}

}  // namespace gm_map_explored

using namespace gm_map_explored;

// Bit 3 * r + c, row above first, so bit 4 is the cell itself.
uint32_t MapExploredMask(const GmMapExploredGrid &grid, int32_t x, int32_t y) {
    uint32_t mask = 0;
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            if (CellExplored(grid, x - 1 + c, y - 1 + r))
                mask |= 1u << (3 * r + c);
    return mask;
}

// A corner's value is the explored share of the four cells meeting there. Mask 0x1B (bits 0, 1, 3,
// 4) gives 1, 0.5, 0.5, 0.25. Adjacent cells count the same four cells at a common corner, so
// their values match.
void GmMapExploredCorners(uint32_t mask, float out[4]) {
    for (uint32_t k = 0; k < 4; ++k) {
        uint32_t n = 0;
        for (uint32_t b : kCornerBits[k])
            n += (mask >> b) & 1;
        out[k] = float(n) * 0.25f;
    }
}

void GmMapBuildExploredMesh(const GmMapExploredGrid &grid, uint32_t column, uint32_t row,
                            GmMapTileVertex vertices[kGmMapTileVertices], uint16_t indices[kGmMapTileIndices]) {
    constexpr float kCell = float(kGmMapTilePixels / kGmMapTileCells);
    constexpr float kStep = 1.0f / float(kGmMapTileCells);
    // Two triangles with the same winding, split along the diagonal from corner 0 to corner 3.
    static constexpr uint16_t kOrder[6] = {0, 3, 2, 0, 1, 3};
    uint32_t v = 0, n = 0;
    for (uint32_t j = 0; j < kGmMapTileCells; ++j)
        for (uint32_t i = 0; i < kGmMapTileCells; ++i) {
            // Map-wide cell coordinates let the mask look across tile borders.
            const int32_t cx = int32_t(column * kGmMapTileCells + i), cy = int32_t(row * kGmMapTileCells + j);
            float a[4];
            Corners(grid, cx, cy, a);
            const float x0 = float(cx) * kCell, y0 = float(cy) * kCell;
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t dx = k & 1, dy = k >> 1;
                // Positions are map-wide with y negated, while texture coordinates restart at 0 in
                // each tile.
                vertices[v + k] = GmMapTileVertex{x0 + float(dx) * kCell, -(y0 + float(dy) * kCell), 0.0f,
                                                  float(i + dx) * kStep, float(j + dy) * kStep, a[k], a[k]};
            }
            for (uint16_t o : kOrder)
                indices[n++] = uint16_t(v + o);
            v += 4;
        }
}

// One 16-byte block per cell; blocks must hold 16 * blocksWide * blocksHigh bytes. Only the first
// 8 bytes, the alpha, are ever nonzero.
void GmMapExploredAlphaBlocks(const GmMapExploredGrid &grid, uint32_t cellX, uint32_t cellY, uint32_t blocksWide,
                              uint32_t blocksHigh, uint8_t *blocks) {
    for (uint32_t by = 0; by < blocksHigh; ++by)
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            uint8_t *block = blocks + 16 * (size_t(by) * blocksWide + bx);
            std::memset(block, 0, 16);
            const int32_t x = int32_t(cellX + bx), y = int32_t(cellY + by);
            if (grid.width == 0) {
                std::memset(block, 0xFF, 8);
                continue;
            }
            const uint32_t mask = MapExploredMask(grid, x, y);
            if (!mask)
                continue;
            float c[4];
            GmMapExploredCorners(mask, c);
            for (uint32_t q = 0; q < 4; ++q)
                for (uint32_t p = 0; p < 4; ++p) {
                    // Samples stop at 0.75, since the far edge is the next block's first texel.
                    const float wx = float(p) * 0.25f, wy = float(q) * 0.25f;
                    const float left = c[0] * (1.0f - wy) + c[2] * wy;
                    const float right = c[1] * (1.0f - wy) + c[3] * wy;
                    const float a = left + (right - left) * wx;
                    // Shares of 0 to 1 become 0 to 15, rounded down: 0.5 gives 7.
                    const uint32_t nibble = uint32_t(std::floor(a * 15.0f)) & 15;
                    const uint32_t t = q * 4 + p;
                    // Even texels take the low nibble, odd ones the high; the OR relies on the
                    // cleared block.
                    block[t / 2] |= uint8_t(nibble << ((t & 1) * 4));
                }
        }
}
