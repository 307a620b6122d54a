// The terrain's basic queries: its spacings, points and rectangles as
// samples, full shadow at a point, and the reading of a chunk's drawn
// selection that the queries over drawn triangles share.
#include <cmath>

#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"

void TrnGetSpacing(Vec2 *out, uint32_t kind) {
    ASSERTMSG(kind <= 1, "spacing of a chunk (0) or a sample (1)");
    const float side = kind == 0 ? kTrnChunkSide : kTrnCellSide;
    *out = {side, side};
}

// Splits the point into a chunk and a position inside it, then reads the alpha of that chunk's
// light texture there. Only 255 is full shadow; a point off the terrain or a chunk without a light
// texture answers 0.
int TrnPointInFullShadow(CTerrain *terrain, const Vec2 &point) {
    ASSERT(terrain);
    const float *rect = terrain->rect;
    if (!(point.x >= rect[0] && point.y >= rect[1] && point.x < rect[2] && point.y < rect[3]))
        return 0;
    const float u = (point.x - rect[0]) * (1.0f / kTrnChunkSide), v = (rect[3] - point.y) * (1.0f / kTrnChunkSide);
    const uint32_t column = MathFloorToUint(u), row = MathFloorToUint(v);
    // A point on the south edge passes the rectangle test, yet on a terrain of whole chunks its v
    // equals chunksY, one past the last row. Rounding can do the same to u.
    if (column >= terrain->chunksX || row >= terrain->chunksY)
        return 0;
    uint32_t level = 0;
    HGrTexture light = TrnTexGetLightTexture(terrain, kTrnChunkCells * column, kTrnChunkCells * row, &level);
    if (!light)
        return 0;
    const float uv[2] = {u - float(column), v - float(row)};
    // Levels 0, 1 and 2 sample with 2, 1 and 0; higher levels stay at 0, as the unsigned
    // subtraction would wrap.
    const uint32_t alpha = GrTextureSampleAlpha(light, uv, level <= 1 ? 2 - level : 0);
    HandleClose(HandleOf(light));
    return alpha == 255 ? 1 : 0;
}

int TrnPointToSample(const CTerrain *terrain, const Vec2 &point, int32_t out[2]) {
    ASSERT(terrain && out);
    const float dx = point.x - terrain->rect[0], dy = terrain->rect[3] - point.y;
    const float half = kTrnSampleStep / 2;
    // The border of half a step takes in what rounds onto an edge sample. With a width of 8, a
    // point 8.4 steps from the west edge gives column 8, while one at 8.6 returns 0 and leaves out
    // untouched.
    if (!(dx >= -half && dx < kTrnSampleStep * terrain->width + half && dy >= -half &&
          dy < kTrnSampleStep * terrain->height + half))
        return 0;
    out[0] = MathRoundToInt(dx / kTrnSampleStep);
    out[1] = MathRoundToInt(dy / kTrnSampleStep);
    return 1;
}

uint32_t TrnGetSurfaceCode(const CTerrain *terrain, int32_t column, int32_t row) {
    ASSERT(terrain);
    // The signs are tested before the casts, which would turn -1 into a huge column.
    if (column < 0 || row < 0 || uint32_t(column) > terrain->width || uint32_t(row) > terrain->height)
        return 0;
    return TrnMapGetSurfaceCode(terrain, uint32_t(column), uint32_t(row));
}

void TrnFullSampleRect(TrnSampleRect *out, const CTerrain *terrain) {
    ASSERT(out && terrain);
    *out = {0, 0, terrain->width + 1, terrain->height + 1};
}

int TrnRectToSamples(const CTerrain *terrain, const float rect[4], uint32_t alignment, TrnSampleRect *out,
                     uint32_t centre[2], int32_t size[2]) {
    ASSERT(terrain && out && rect);
    ASSERTMSG(rect[2] >= rect[0] && rect[3] >= rect[1], "an inverted rectangle");
    ASSERTMSG(alignment && !(alignment & (alignment - 1)), "alignment is a power of two");
    const float step = kTrnSampleStep;
    const float hx = (rect[2] - rect[0]) / 2, hy = (rect[3] - rect[1]) / 2;
    // The centre snaps to a whole step of world coordinates and the rectangle moves with it,
    // keeping its extent. In steps, 1.2 to 5.2 has its centre at 3.2, which becomes 3, so it runs
    // from 1 to 5 and size, taken before clipping, is 5 samples.
    const float cx = step * float(MathRoundToInt((rect[0] + hx) / step));
    const float cy = step * float(MathRoundToInt((rect[1] + hy) / step));
    float left = cx - hx, right = cx + hx, bottom = cy - hy, top = cy + hy;
    if (size) {
        size[0] = MathRoundToInt(right / step) - MathRoundToInt(left / step) + 1;
        size[1] = MathRoundToInt(top / step) - MathRoundToInt(bottom / step) + 1;
    }
    const float *t = terrain->rect;
    left = std::fmax(left, t[0]);
    right = std::fmin(right, t[2]);
    bottom = std::fmax(bottom, t[1]);
    top = std::fmin(top, t[3]);
    TrnSampleRect r{0, 0, 0, 0};
    if (left <= right && bottom <= top) {
        r.x0 = MathRoundToUint((left - t[0]) / step);
        r.x1 = MathRoundToUint((right - t[0]) / step) + 1;
        r.y0 = MathRoundToUint((t[3] - top) / step);
        r.y1 = MathRoundToUint((t[3] - bottom) / step) + 1;
        // Aligning widens outwards: with 4, the range 5 up to 10 becomes 4 up to 12. The end is
        // capped at width, not width + 1, so a rectangle touching only the last sample can come
        // out empty and return 0.
        if (alignment > 1) {
            const uint32_t mask = alignment - 1;
            r.x0 &= ~mask;
            r.y0 &= ~mask;
            r.x1 = std::min((r.x1 + mask) & ~mask, terrain->width);
            r.y1 = std::min((r.y1 + mask) & ~mask, terrain->height);
        }
    }
    *out = r;
    if (centre) {
        // A centre outside the terrain has no sample; it is clamped to the
        // edge (the conversions take no negative values).
        centre[0] = MathRoundToUint(std::fmax(cx - t[0], 0.0f) / step);
        centre[1] = MathRoundToUint(std::fmax(t[3] - cy, 0.0f) / step);
    }
    return r.x0 < r.x1 && r.y0 < r.y1;
}

// ---------------------------------------------------------------------------
// The drawn selection.
// ---------------------------------------------------------------------------
namespace {

uint32_t BintreeBit(const TrnChunkBox *box, uint32_t leaf, uint32_t t) {
    const uint32_t i = TrnTables().bintreeOffset[leaf] + t;
    return (box->bintreeBits[i >> 3] >> (i & 7)) & 1;
}

}  // namespace

// The children of node n start at 4n + 1, and the first one's presence stands for the split. The
// bound comes first so that a node past it is never looked up.
uint32_t TrnSelectionSplit(const TrnChunkBox *box, uint32_t node) {
    return node < kTrnQuadSplittable && TrnChunkBoxHas(box, 4 * node + 1);
}

bool TrnDrawnHasChildren(const TrnChunkBox *box, uint32_t leaf, uint32_t t) {
    // As the index list is written: a triangle is drawn unless its children
    // are (or it was never marked, so its subtree is).
    const uint32_t s = TrnTables().nodeSize[leaf];
    // The children of t are 2t + 2 and 2t + 3, among 4 * s * s - 2 triangles in the leaf. For s =
    // 2 that is 14: t = 5 has children 12 and 13, while t = 6 would need 15, so 6 to 13 have none.
    if (2 * t + 3 >= 4 * s * s - 2)
        return false;
    return !BintreeBit(box, leaf, t) || (BintreeBit(box, leaf, 2 * t + 2) && BintreeBit(box, leaf, 2 * t + 3));
}
