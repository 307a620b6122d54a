// Map visibility: the block cache, the height grid, the sweep of sight rays,
// the frustum cut and the five levels.
#include "Engine/Map/MapVis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Img/ImgApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapLight.h"
#include "Engine/Terrain/TrnApi.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kSide = int32_t(kMapVisSide);
// One more than the 25 blocks a window spans (800 cells / 32), so two blocks of one window can't
// fall into the same slot when their coordinates are taken modulo 26.
constexpr uint32_t kCacheSide = 26;
constexpr uint32_t kBlockCells = 32;
constexpr uint32_t kBlockEntries = 16;
// With 12 blocks before the eye's block, the window's 25 blocks leave 12 after it, so in open
// country the eye stands in the middle block.
constexpr uint32_t kWindowBlocks = 12;  // blocks before the eye's block
constexpr uint32_t kWindowCells = 2 * kMapVisSide;
// A sweep is made from 50 units above the eye, and it stands until the eye climbs past that
// height; see step 3 of MapVisUpdate.
constexpr float kRiseToSweep = 50.0f;
constexpr uint32_t kFarSteps = 10;  // a first ray whose nearest hidden entry is this far lets the second go
constexpr uint32_t kNone = 0xFFFFFFFF;

// Gives 400, 200, 100, 50 and 25 rows. Each count but the last is even, so halving loses no row.
constexpr uint32_t LevelRows(uint32_t level) {
    return kMapVisSide >> level;
}
// Level 0: 13 words (416 bits); each coarser level: half as many half-words,
// an odd count padded to a whole word.
constexpr uint32_t kLevelWords[kMapVisLevels] = {13, 7, 4, 2, 1};

// A block's entries with the coordinates they were filled for; bx and by tell whether the slot
// still holds the block wanted. Heights grow downwards here, so top, the block's highest point, is
// the smallest low value, or +infinity when the whole block lies outside the map.
struct Slot {
    MapVisEntry e[kBlockEntries * kBlockEntries];
    float top;
    uint32_t valid;
    int32_t bx, by;
};

struct VisState {
    float margin = kMapVisDefaultMargin;
    uint32_t dataEnabled = 1;
    // A null cache also means that the grid, sweep and level arrays don't exist yet, since
    // Allocate makes them together.
    Slot *cache = nullptr;        // 26 x 26, made on first use
    MapVisEntry *grid = nullptr;  // 400 rows of 416
    uint32_t *sweep[2] = {};      // the sweep's level-0 bits per set, before the frustum cut
    uint32_t *levels[2][kMapVisLevels] = {};
    GrCullSpan spans[kMapVisSide];
    // Halves a row of bits: 16 bits go in, and each output bit is the OR of two neighbours.
    uint8_t pairTable[65536];
    // Negative until the first update has placed a window; MapGetVisibilityMasks returns null on
    // that.
    int32_t originX = -1, originY = -1;  // cells
    // Also the sign of a stale grid: +infinity makes the next update rebuild it.
    float windowTop = kInf;
    int32_t eyeX = -1, eyeY = -1;  // entry of the last sweep
    // The height the last sweep was made from. +infinity forces a new sweep, because any finite
    // eye height is below it in value.
    float sweepHeight = kInf;
    float ceiling = 0.0f;
    float waterThreshold = kInf;
    uint32_t anyWater = 0;
    // The debug layer.
    CArray<MapVisDebugQuad> quads{64};
    uint16_t *picture = nullptr;
    HGrTexture texture = nullptr;
    HGrTexture palette = nullptr;  // the quads' three colours, one texel each
    HGrModel quadsModel = nullptr;
    HGrModel pictureModel = nullptr;
};

VisState &State() {
    // Made on the first call and not deleted, so pointers into it hold until the process ends.
    static VisState *s = [] {
        auto *v = new VisState;
        for (uint32_t i = 0; i < 65536; ++i) {
            uint32_t out = 0;
            // For i = 0x0036 the pairs from the bottom are 10, 01, 11 and 00, so bits 0, 1 and 2
            // are set and the entry is 7.
            for (uint32_t k = 0; k < 8; ++k)
                out |= ((i >> (2 * k)) & 3) ? 1u << k : 0;
            v->pairTable[i] = uint8_t(out);
        }
        return v;
    }();
    return *s;
}

void Allocate(VisState &s) {
    if (s.cache)
        return;
    // The trailing parentheses zero the slots, so each starts with valid = 0. The grid below is
    // left unset, since RebuildGrid writes all of it before a sweep reads it.
    s.cache = new Slot[kCacheSide * kCacheSide]();
    s.grid = new MapVisEntry[kMapVisSide * kMapVisRowEntries];
    for (uint32_t set = 0; set < 2; ++set) {
        s.sweep[set] = new uint32_t[kMapVisSide * kLevelWords[0]]();
        for (uint32_t level = 0; level < kMapVisLevels; ++level)
            s.levels[set][level] = new uint32_t[LevelRows(level) * kLevelWords[level]]();
    }
}

// ---------------------------------------------------------------------------
// The height grid.
// ---------------------------------------------------------------------------
struct Terrain {
    const TrnTerrain *terrain;
    // Cells, not samples: MapVisUpdate takes one off each sample count, so these are also the
    // index of the last sample on each axis.
    uint32_t cellsX, cellsY;
};

// Reads the samples of rectangle [x0, x1] x [y0, y1] into out (row stride 33).
void ReadSamples(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, float *out) {
    TileGridIter<float> it;
    MapGetTerrainMap(&it, RectI{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)});
    const uint32_t columns = x1 - x0 + 1, rows = y1 - y0 + 1;
    uint32_t row = 0, column = 0;
    // The iterator hands out runs that may be shorter than a row, so a row is pieced together
    // until its columns are full. Column restarts at 0 without carrying anything over, which
    // relies on no run reaching past the rectangle's row. The return comes before the iterator
    // would be moved past the last run.
    for (;;) {
        memcpy(out + row * (kBlockCells + 1) + column, it.cur, it.run * sizeof(float));
        column += it.run;
        if (column >= columns) {
            column = 0;
            if (++row == rows)
                return;
        }
        TileGridIterNext(&it);
    }
}

// Computes a block's 16 x 16 entries from the terrain's samples. The margin and the data switch
// are baked in here, so a change to either reaches a cached block only once it is filled again.
void FillSlot(VisState &s, const Terrain &t, const MapVisData *vis, Slot *slot, int32_t bx, int32_t by) {
    slot->valid = 1;
    slot->bx = bx;
    slot->by = by;
    slot->top = kInf;
    const uint32_t x0 = uint32_t(bx) * kBlockCells, y0 = uint32_t(by) * kBlockCells;
    // Both ends are included, so a full block reads 33 samples a side and shares its last row and
    // column with the next block. At the map's edge the rectangle stops at the last sample.
    const uint32_t x1 = std::min(x0 + kBlockCells, t.cellsX), y1 = std::min(y0 + kBlockCells, t.cellsY);
    float samples[(kBlockCells + 1) * (kBlockCells + 1)];
    ReadSamples(x0, y0, x1, y1, samples);
    for (uint32_t ey = 0; ey < kBlockEntries; ++ey)
        for (uint32_t ex = 0; ex < kBlockEntries; ++ex) {
            MapVisEntry &e = slot->e[ey * kBlockEntries + ex];
            const uint32_t cx = x0 + 2 * ex, cy = y0 + 2 * ey;
            // With 33 cells on an axis, block 1 starts at cell 32: its entry 0 covers the one cell
            // left, and entry 1, at cell 34, is outside.
            if (cx >= t.cellsX || cy >= t.cellsY) {
                e = {kMapVisOutside, kMapVisOutside};
                continue;
            }
            float lo = kInf, hi = -kInf;
            // An entry of 2 x 2 cells has 3 x 3 corner samples, fewer where the map ends in the
            // middle of it.
            for (uint32_t sy = cy; sy <= std::min(cy + 2, y1); ++sy)
                for (uint32_t sx = cx; sx <= std::min(cx + 2, x1); ++sx) {
                    // Ground below height 0 (a positive value) counts as lying at 0.
                    const float v = std::min(samples[(sy - y0) * (kBlockCells + 1) + (sx - x0)], 0.0f);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            // The margin raises the entry's top, so a ray must clear it by that much before the
            // entry counts as hidden. Samples from -300 to -100 with a margin of 240 give low -540
            // and high -100.
            e = {lo - s.margin, hi};
        }
    // Has to come before top is taken, so that top follows whatever the data does to the entries.
    if (vis && s.dataEnabled)
        MapVisDataApply(vis, bx, by, slot->e);
    // Entries outside the map are skipped: their huge negative value would make the block look
    // higher than any ground and leave the sweep's ceiling useless.
    for (const MapVisEntry &e : slot->e)
        if (e.low != kMapVisOutside)
            slot->top = std::min(slot->top, e.low);
}

// Fills the height grid from the cache, filling slots on the way where the block wanted isn't
// there. The origin is a multiple of 32 cells, so blocks land on whole groups of 16 entries.
// Entries no block covers keep the outside value, which stops rays as the edge does.
void RebuildGrid(VisState &s, const Terrain &t, const MapVisData *vis, int32_t farX, int32_t farY) {
    for (uint32_t i = 0; i < kMapVisSide * kMapVisRowEntries; ++i)
        s.grid[i] = {kMapVisOutside, kMapVisOutside};
    s.windowTop = kInf;
    for (int32_t by = s.originY / int32_t(kBlockCells); by * int32_t(kBlockCells) < farY; ++by)
        for (int32_t bx = s.originX / int32_t(kBlockCells); bx * int32_t(kBlockCells) < farX; ++bx) {
            // The block's coordinates modulo 26 pick the slot, so a window that moves by one block
            // refills one new row or column of blocks and finds the others in place.
            Slot *slot = &s.cache[(uint32_t(bx) % kCacheSide) + (uint32_t(by) % kCacheSide) * kCacheSide];
            if (!slot->valid || slot->bx != bx || slot->by != by)
                FillSlot(s, t, vis, slot, bx, by);
            s.windowTop = std::min(s.windowTop, slot->top);
            const int32_t row0 = (by * int32_t(kBlockCells) - s.originY) / 2;
            const int32_t col0 = (bx * int32_t(kBlockCells) - s.originX) / 2;
            for (int32_t r = 0; r < int32_t(kBlockEntries); ++r) {
                const int32_t row = row0 + r;
                if (row >= kSide)
                    break;
                for (int32_t c = 0; c < int32_t(kBlockEntries) && col0 + c < kSide; ++c)
                    s.grid[uint32_t(row) * kMapVisRowEntries + uint32_t(col0 + c)] = slot->e[r * kBlockEntries + c];
            }
        }
    // The window's edge stops every ray.
    for (uint32_t i = 0; i < kMapVisSide; ++i) {
        // Written after the blocks, which would otherwise overwrite it. A ray meeting -infinity is
        // pulled up past the ceiling and stops before marking, so border entries are not marked by
        // the sweep.
        s.grid[i] = s.grid[(kMapVisSide - 1) * kMapVisRowEntries + i] = {-kInf, -kInf};
        s.grid[i * kMapVisRowEntries] = s.grid[i * kMapVisRowEntries + kMapVisSide - 1] = {-kInf, -kInf};
        for (uint32_t c = kMapVisSide; c < kMapVisRowEntries; ++c)
            s.grid[i * kMapVisRowEntries + c] = {-kInf, -kInf};
    }
}

// ---------------------------------------------------------------------------
// The sweep.
// ---------------------------------------------------------------------------
struct Offsets {
    // Rays walk along grid points, the corners of entries; an offset turns the point just reached
    // into the entry to examine. This one is used after a step on the longer axis, the other after
    // a step on the shorter.
    int32_t fx, fy;  // first entry offset
    int32_t sx, sy;  // second
};

// The four cases share out the directions so that a ray along an axis falls in just one of them.
// Heading to larger x and y with x the longer axis, the step from point (5, 5) to (6, 5) examines
// entry (5, 5); a y step to (6, 6) then examines (5, 6).
Offsets OffsetsFor(int32_t sx, int32_t sy, bool xMajor) {
    if (sx > 0 && sy >= 0)
        return xMajor ? Offsets{-1, 0, -1, 0} : Offsets{0, -1, -1, 0};
    if (sx <= 0 && sy > 0)
        return xMajor ? Offsets{0, 0, -1, -1} : Offsets{-1, -1, -1, -1};
    if (sx >= 0 && sy < 0)
        return xMajor ? Offsets{-1, -1, 0, 0} : Offsets{0, 0, 0, 0};
    return xMajor ? Offsets{0, -1, 0, -1} : Offsets{-1, 0, 0, -1};
}

int32_t Sign(int32_t v) {
    return (v > 0) - (v < 0);
}

inline void Mark(uint32_t *bits, int32_t x, int32_t y) {
    // Entry (70, 2) is word 2 * 13 + 2 = 28, bit 6.
    bits[uint32_t(y) * kLevelWords[0] + uint32_t(x) / 32] |= 1u << (uint32_t(x) % 32);
}

// A line of sight moving outwards: sight is its height over the current step and slope its change
// per step. The line marks the lower limit of what is hidden behind nearer ground, so entries
// wholly below it are not seen and entries reaching up to it are.
struct Ray {
    VisState &s;
    float sight, slope;
    uint32_t steps = 0;
    uint32_t nearest = kNone;  // smallest step count of an entry under the line
    bool water = false;

    // False when the ray stops here.
    bool Examine(int32_t x, int32_t y) {
        // The window's edge holds -infinity and stops every ray before it
        // could leave; a ray past it would be a fault of the walk.
        ASSERT(x >= 0 && y >= 0 && x < kSide && y < kSide);
        const MapVisEntry &e = s.grid[uint32_t(y) * kMapVisRowEntries + uint32_t(x)];
        // The entry lies wholly below the line and stays unmarked. The ray goes on, because higher
        // ground may rise above the line farther out.
        if (sight <= e.low) {
            nearest = std::min(nearest, steps);
            return true;
        }
        // The whole entry is above the line, so the line is lifted to the entry's lowest point and
        // redrawn from the eye. From a sweep height of -1000, a high of -200 at step 4 gives a
        // slope of 200; at step 5 the line is at 0, and an entry there with high -300 changes the
        // slope to 140.
        if (sight > e.high) {
            ASSERT(steps != 0);
            sight = e.high;
            // Tested before marking, so that entries at the window's edge or outside the map stop
            // the ray without getting a bit.
            if (!(sight > s.ceiling))
                return false;
            slope = (e.high - s.sweepHeight) / float(steps);
        }
        Mark(s.sweep[0], x, y);
        // Once the line has come down to the water's height, the ray's later marks go into the
        // water set too, even if ground lifts the line again.
        if (sight >= s.waterThreshold)
            water = true;
        if (water)
            Mark(s.sweep[1], x, y);
        return true;
    }
};

// Marches from grid point (x, y) towards (tx, ty) until the ray stops; the
// smallest step count of an entry it passed under (kNone: none).
uint32_t March(VisState &s, int32_t x, int32_t y, int32_t tx, int32_t ty) {
    const int32_t sx = Sign(tx - x), sy = Sign(ty - y);
    const int32_t dx = std::abs(tx - x), dy = std::abs(ty - y);
    ASSERTMSG(dx || dy, "a sight ray of no length");
    // One step of the ray is one step on the longer axis; a step on the shorter axis leaves steps
    // and sight as they are.
    const bool xMajor = dx >= dy;
    const Offsets o = OffsetsFor(sx, sy, xMajor);
    const int32_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // The infinite slope puts the line at +infinity on the first step, so the first entry examined
    // pulls it to its own high value and gives the first real slope.
    Ray ray{s, s.sweepHeight, kInf};
    int32_t error = 0;
    for (;;) {
        if (xMajor)
            x += sx;
        else
            y += sy;
        ray.sight += ray.slope;
        ++ray.steps;
        // A line that climbs to the ceiling has nothing in the window above it. Nothing tests for
        // (tx, ty): the target only sets the direction, and the ray ends here or in Examine.
        if (!(ray.sight > s.ceiling))
            break;
        if (!ray.Examine(x + o.fx, y + o.fy))
            break;
        // Spreads the shorter axis evenly over the longer. With major 4 and minor 2 the error runs
        // 2, 4, so every second step also moves sideways; with minor equal to major each step
        // does.
        error += minor;
        if (error >= major) {
            error -= major;
            if (xMajor)
                y += sy;
            else
                x += sx;
            if (!ray.Examine(x + o.sx, y + o.sy))
                break;
        }
    }
    return ray.nearest;
}

// Sends one or two rays to a border entry, crossing between opposite corners of the eye's entry
// and the target. For eye (200, 200) and target (399, 300), a is 1 and b is 0: the first ray runs
// from (201, 200) to (399, 301), the second from (200, 201) to (400, 300).
void RaysTo(VisState &s, int32_t bx, int32_t by, bool *previousFar) {
    const int32_t ex = s.eyeX, ey = s.eyeY;
    const int32_t a = (bx > ex) || (bx == ex && by < ey);
    const int32_t b = (by < ey) || (by == ey && bx < ex);
    const uint32_t nearest = March(s, ex + 1 - b, ey + 1 - a, bx + b, by + a);
    // The second ray is saved when neither this first ray nor the previous target's passed over a
    // hidden entry within 10 steps. Ground that hides something close to the eye makes the two
    // rays differ most, so both are walked there.
    const bool far = nearest == kNone || nearest >= kFarSteps;
    if (!(far && *previousFar))
        March(s, ex + b, ey + a, bx + 1 - b, by + 1 - a);
    *previousFar = far;
}

void Sweep(VisState &s) {
    memset(s.sweep[0], 0, kMapVisSide * kLevelWords[0] * sizeof(uint32_t));
    memset(s.sweep[1], 0, kMapVisSide * kLevelWords[0] * sizeof(uint32_t));
    // One unit above the highest ground, or the sweep height if that is higher still. The unit
    // keeps a ray alive while it is level with the top.
    s.ceiling = std::min(s.sweepHeight, s.windowTop - 1.0f);
    const int32_t last = kSide - 1;
    bool previousFar = true;
    // The five loops go once around the border without a gap, starting level with the eye, and
    // visit each of the 1596 entries once. RaysTo relies on this order, since previousFar has to
    // speak of the neighbouring target.
    for (int32_t y = s.eyeY; y <= last; ++y)
        RaysTo(s, last, y, &previousFar);
    for (int32_t x = last - 1; x >= 0; --x)
        RaysTo(s, x, last, &previousFar);
    for (int32_t y = last - 1; y >= 0; --y)
        RaysTo(s, 0, y, &previousFar);
    for (int32_t x = 1; x <= last; ++x)
        RaysTo(s, x, 0, &previousFar);
    for (int32_t y = 1; y < s.eyeY; ++y)
        RaysTo(s, last, y, &previousFar);
}

// ---------------------------------------------------------------------------
// Frustum and levels.
// ---------------------------------------------------------------------------
void ComputeSpans(VisState &s, const MapRect &rect) {
    if (!GrDeviceExists()) {
        // No device, no view to cut by: every column counts.
        for (GrCullSpan &span : s.spans)
            span = {0, kSide};
        return;
    }
    // The culling counts rows upwards from its origin in cells of 192;
    // the window's rows run downwards from its top-left corner. Shift the
    // camera so that the window's bottom-left corner is the origin.
    const Vec3 corner{rect.minX + float(s.originX) * kTrnCellSide,
                      rect.maxY - float(s.originY) * kTrnCellSide - float(kMapVisSide) * kMapVisEntrySide, 0.0f};
    // The shift is pushed onto the view transform and popped right after the culling, so the
    // camera is left as it was.
    GrTransPush(GR_TRANS_VIEW);
    GrTransTranslate(GR_TRANS_VIEW, corner);
    GrCullSpan upward[kMapVisSide];
    const int32_t range[2] = {0, kSide};
    GrCullGrid({kMapVisEntrySide, kMapVisEntrySide}, range, upward, nullptr);
    GrTransPop(GR_TRANS_VIEW, 1);
    // Turns the rows around: row 0, the northernmost, takes the culling's row 399.
    for (int32_t row = 0; row < kSide; ++row) {
        const GrCullSpan u = upward[kSide - 1 - row];
        s.spans[row] = {std::clamp(u.first, 0, kSide), std::clamp(u.end, 0, kSide)};
    }
}

// Builds levels 1 to 4 of a set from its level 0. An entry is set when any of the 2 x 2 entries
// beneath it is, so a clear coarse bit proves that the whole area is clear.
void BuildCoarser(VisState &s, uint32_t set) {
    for (uint32_t level = 1; level < kMapVisLevels; ++level) {
        const uint32_t *in = s.levels[set][level - 1];
        uint32_t *out = s.levels[set][level];
        const uint32_t inWords = kLevelWords[level - 1], outWords = kLevelWords[level];
        for (uint32_t row = 0; row < LevelRows(level); ++row) {
            const uint32_t *a = in + 2 * row * inWords;
            const uint32_t *b = a + inWords;
            // Each 32-bit input word shrinks to 16 bits, so the output is written by half-words;
            // half w lands in the right half of its word on a little-endian machine. Column 16 of
            // the input, bit 0 of the high half, becomes column 8.
            auto *halves = reinterpret_cast<uint16_t *>(out + row * outWords);
            for (uint32_t w = 0; w < inWords; ++w) {
                const uint32_t lowHalf = s.pairTable[a[w] & 0xFFFF] | s.pairTable[b[w] & 0xFFFF];
                const uint32_t highHalf = s.pairTable[a[w] >> 16] | s.pairTable[b[w] >> 16];
                halves[w] = uint16_t(lowHalf | highHalf << 8);
            }
            // An odd count, such as 13 or 7, leaves the last word's upper half unwritten, so it is
            // cleared here.
            if (inWords % 2)
                halves[inWords] = 0;
        }
    }
}

// Cuts the sweep by the frustum spans into the published levels. The sweep's own bits stay whole,
// so a turn of the camera needs a new cut but no new sweep.
void Publish(VisState &s) {
    for (uint32_t set = 0; set < 2; ++set) {
        uint32_t *out = s.levels[set][0];
        const uint32_t *in = s.sweep[set];
        for (uint32_t row = 0; row < kMapVisSide; ++row) {
            const GrCullSpan span = s.spans[row];
            for (uint32_t w = 0; w < kLevelWords[0]; ++w) {
                // The bits of columns [first, end) within word w.
                const int32_t lo = std::clamp(span.first - int32_t(32 * w), 0, 32);
                // For a span of 40 to 100, word 0 is empty, word 1 keeps bits 8 to 31, word 2 all
                // its bits and word 3 bits 0 to 3. The mask is built in 64 bits because hi can be
                // 32, a shift a 32-bit value doesn't allow.
                const int32_t hi = std::clamp(span.end - int32_t(32 * w), 0, 32);
                const uint32_t mask = hi <= lo ? 0 : uint32_t((uint64_t(1) << hi) - (uint64_t(1) << lo));
                out[row * kLevelWords[0] + w] = in[row * kLevelWords[0] + w] & mask;
            }
        }
        BuildCoarser(s, set);
    }
    // The coarsest level has one word a row and gathers all the finer bits, so 25 words answer for
    // the whole window.
    s.anyWater = s.levels[1][kMapVisLevels - 1][0] != 0;
    for (uint32_t row = 1; row < LevelRows(kMapVisLevels - 1) && !s.anyWater; ++row)
        s.anyWater = s.levels[1][kMapVisLevels - 1][row] != 0;
}

}  // namespace

// Each stage feeds the next: the window's heights, the sweep over them, then the cut and the
// levels. The first two are redone only when their inputs change, while the cut and the levels are
// made on each call because the camera may have turned.
uint32_t MapVisUpdate(uint32_t *recomputed, uint32_t *waterVisible, float eyeX, float eyeY, float eyeZ,
                      float waterThreshold) {
    VisState &s = State();
    Allocate(s);
    const CMap *map = MapGetCurrent();
    ASSERTMSG(map && map->terrain, "visibility of a map with a terrain");
    Terrain t{map->terrain, 0, 0};
    TrnGetSampleSize(map->terrain, &t.cellsX, &t.cellsY);
    t.cellsX -= 1;
    t.cellsY -= 1;
    const MapRect &rect = map->settings.rect;
    *recomputed = 0;

    // 1. The eye's cell, y counting down from the map's top. An eye on the
    // eastern or southern edge stands in the last cell: the cell past it
    // lies outside the map, whose heights would stop every ray at once.
    const float x = std::clamp(eyeX, rect.minX, rect.maxX), y = std::clamp(eyeY, rect.minY, rect.maxY);
    const int32_t lastX = std::max<int32_t>(int32_t(t.cellsX) - 1, 0), lastY = std::max<int32_t>(int32_t(t.cellsY) - 1, 0);
    const int32_t cellX = std::min(int32_t(std::floor((x - rect.minX) / kTrnCellSide)), lastX);
    const int32_t cellY = std::min(int32_t(std::floor((rect.maxY - y) / kTrnCellSide)), lastY);

    // 2. The window; rebuilt when it moved.
    const int32_t originX = std::max<int32_t>(0, (cellX / int32_t(kBlockCells) - int32_t(kWindowBlocks)) * int32_t(kBlockCells));
    const int32_t originY = std::max<int32_t>(0, (cellY / int32_t(kBlockCells) - int32_t(kWindowBlocks)) * int32_t(kBlockCells));
    const int32_t farX = std::min<int32_t>(int32_t(t.cellsX), originX + int32_t(kWindowCells));
    const int32_t farY = std::min<int32_t>(int32_t(t.cellsY), originY + int32_t(kWindowCells));
    if (originX != s.originX || originY != s.originY || s.windowTop == kInf) {
        s.originX = originX;
        s.originY = originY;
        RebuildGrid(s, t, map->visData, farX, farY);
        // The old sweep belongs to other heights, so this makes the test in step 3 succeed even
        // when the eye's entry keeps its number.
        s.sweepHeight = kInf;
        *recomputed = 1;
    }

    // 3. The eye's entry: near the map's western and northern edges it lies
    // nearer the window's edge, since the window stops at the map.
    const int32_t entryX = std::clamp((cellX - originX) / 2, 1, kSide - 2);
    const int32_t entryY = std::clamp((cellY - originY) / 2, 1, kSide - 2);
    // Only a rise of more than 50 units counts as a change of height: after a sweep at eye height
    // -1000, made from -1050, an eye at -1040 keeps it and one at -1051 sweeps again. Going down
    // by itself doesn't.
    if (entryX != s.eyeX || entryY != s.eyeY || eyeZ < s.sweepHeight || waterThreshold != s.waterThreshold) {
        s.waterThreshold = waterThreshold;
        s.eyeX = entryX;
        s.eyeY = entryY;
        s.sweepHeight = eyeZ - kRiseToSweep;
        *recomputed = 1;
        Sweep(s);
    }

    // 7..9.
    ComputeSpans(s, rect);
    Publish(s);
    *waterVisible = s.anyWater;
    return s.anyWater;
}

// The storage is kept and the slots are only marked empty. The data switch stays as it was set.
void MapVisReset() {
    VisState &s = State();
    if (s.cache)
        for (uint32_t i = 0; i < kCacheSide * kCacheSide; ++i)
            s.cache[i].valid = 0;
    s.margin = kMapVisDefaultMargin;
    // Makes the next update rebuild the grid even if the window hasn't moved.
    s.windowTop = kInf;
    s.sweepHeight = kInf;
    s.eyeX = s.eyeY = -1;  // no sweep to show until the next update
}

// Blocks already cached keep the margin they were filled with. MapVisReset empties them but
// restores the default margin as well, so a margin meant for all blocks has to be set after the
// reset.
void MapVisSetMargin(float margin) {
    State().margin = margin;
}

float MapVisGetMargin() {
    return State().margin;
}

// Like the margin, this takes effect when a block is filled; cached blocks stay as they are until
// MapVisReset.
void MapVisSetDataEnabled(uint32_t on) {
    State().dataEnabled = on ? 1 : 0;
}

uint32_t MapVisGetDataEnabled() {
    return State().dataEnabled;
}

// Fills the coarser levels too, so all five agree. The sweep's bits aren't touched, and the next
// MapVisUpdate publishes over this.
void MapVisMarkAllVisible() {
    VisState &s = State();
    Allocate(s);
    for (uint32_t set = 0; set < 2; ++set) {
        memset(s.levels[set][0], 0xFF, kMapVisSide * kLevelWords[0] * sizeof(uint32_t));
        BuildCoarser(s, set);
    }
    s.anyWater = 1;
}

const uint32_t *MapGetVisibilityMasks(uint32_t view, uint32_t kind, const uint32_t **end, int32_t *chunkX,
                                      int32_t *chunkY) {
    ASSERTMSG(view == 0 && kind == kMapVisChunkKind, "the chunk masks of the main view");
    ASSERT(chunkX && chunkY);
    VisState &s = State();
    if (s.originX < 0)
        return nullptr;
    Allocate(s);
    // The coarsest level has one entry per terrain chunk (16 x 192 units),
    // and the window starts on a chunk boundary.
    static_assert((kMapVisSide >> (kMapVisLevels - 1)) == kMapVisChunkMasks, "a chunk per coarsest entry");
    static_assert(kBlockCells * kTrnCellSide == 16 * kMapVisEntrySide, "a block per chunk");
    // One buffer for all callers, overwritten by the next call.
    static uint32_t masks[kMapVisChunkMasks];
    const uint32_t *grid = s.levels[0][kMapVisLevels - 1];
    // The mask drops bit 25: MapVisMarkAllVisible also sets the padding columns 400 to 415, which
    // come down to a 26th bit at this level.
    for (uint32_t row = 0; row < kMapVisChunkMasks; ++row)
        masks[row] = grid[row * kLevelWords[kMapVisLevels - 1]] & ((1u << kMapVisChunkMasks) - 1);
    *chunkX = s.originX / int32_t(kBlockCells);
    *chunkY = s.originY / int32_t(kBlockCells);
    if (end)
        *end = masks + kMapVisChunkMasks;
    return masks;
}

// The pointer stays the same from call to call, as the grids aren't allocated again; their
// contents change with each update. Before the first update the grid is all zeros.
const uint32_t *MapGetVisLevel(uint32_t set, uint32_t level, const uint32_t **end) {
    ASSERT(set < 2 && level < kMapVisLevels);
    VisState &s = State();
    Allocate(s);
    const uint32_t *grid = s.levels[set][level];
    if (end)
        *end = grid + LevelRows(level) * kLevelWords[level];
    return grid;
}

uint32_t MapVisLevelWords(uint32_t level) {
    ASSERT(level < kMapVisLevels);
    return kLevelWords[level];
}

uint32_t MapVisAnyWater() {
    return State().anyWater;
}

// ---------------------------------------------------------------------------
// The debug layer.
// ---------------------------------------------------------------------------
namespace {

// The debug models are drawn like the frame system's flat images: one
// texture layer, point sampled, without lighting.
constexpr GrFvf kDebugFormat = GR_FVF_POSITION | GR_FVF_TEX0;
constexpr uint32_t kDebugOp = 0, kDebugStage = 0x192, kDebugMaterialFlags = 992;
// The order matters: BuildQuadsModel uses a colour's index here as its column in the palette
// texture.
constexpr uint32_t kPaletteColors[3] = {kMapVisDebugVisible, kMapVisDebugHidden, kMapVisDebugEye};

struct DebugVertex {
    float x, y, z, s, t;
};

void CloseModel(HGrModel *model) {
    if (*model)
        HandleClose(HandleOf(*model));
    *model = nullptr;
}

// The material and geoset handles are closed whether or not a model came of them, so the model is
// all the caller has to close. Null when any of the three can't be made.
HGrModel BuildModel(const std::vector<DebugVertex> &v, const std::vector<uint16_t> &indices, HGrTexture texture) {
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &kDebugOp, &kDebugStage, nullptr, nullptr, kDebugMaterialFlags, 0);
    HGrGeoset geoset =
        GrGeosetCreate(uint32_t(v.size()), kDebugFormat, v.data(), uint32_t(indices.size()), indices.data(), 0);
    HGrModel model = nullptr;
    if (material && geoset) {
        const HHandle geometry = HandleOf(geoset);
        model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    }
    if (geoset)
        HandleClose(HandleOf(geoset));
    if (material)
        HandleClose(HandleOf(material));
    return model;
}

// Two quads an entry, at its low and its high value, each coloured by a
// column of the palette.
HGrModel BuildQuadsModel(VisState &s) {
    if (!s.quads.count)
        return nullptr;
    // Made once and shared by later models until MapVisDebugRelease.
    if (!s.palette) {
        // The smallest texture the core takes is 4 x 4: every row the same.
        const ImgSize size{4, 4};
        ImgImage image = ImgCreate(kImgFmtArgb8888, size, 1, nullptr);
        const uint32_t row[4] = {kPaletteColors[0], kPaletteColors[1], kPaletteColors[2], 0};
        for (uint32_t y = 0; y < 4; ++y)
            memcpy(image[0] + y * sizeof row, row, sizeof row);
        s.palette = GrTextureCreate(image, kImgFmtArgb8888, size, 1, GR_TEX_TAKE_IMAGE);
    }
    std::vector<DebugVertex> v;
    std::vector<uint16_t> indices;
    // An entry has 8 vertices, so the 33 x 33 entries of the present reach need at most 8712,
    // which 16-bit indices can hold. A reach above 44 entries would pass 65536.
    v.reserve(8 * size_t(s.quads.count));
    indices.reserve(12 * size_t(s.quads.count));
    for (uint32_t i = 0; i < s.quads.count; ++i) {
        const MapVisDebugQuad &q = s.quads.data[i];
        const uint32_t colour = q.color == kPaletteColors[0] ? 0 : q.color == kPaletteColors[1] ? 1 : 2;
        // Points at the middle of the colour's texel: column 1 gives 1.5 / 4 = 0.375.
        const float u = (float(colour) + 0.5f) / 4.0f;
        for (const float z : {q.low, q.high}) {
            const auto first = uint16_t(v.size());
            v.push_back({q.minX, q.minY, z, u, 0.5f});
            v.push_back({q.maxX, q.minY, z, u, 0.5f});
            v.push_back({q.minX, q.maxY, z, u, 0.5f});
            v.push_back({q.maxX, q.maxY, z, u, 0.5f});
            for (const uint16_t k : {0, 2, 1, 1, 2, 3})
                indices.push_back(uint16_t(first + k));
        }
    }
    return s.palette ? BuildModel(v, indices, s.palette) : nullptr;
}

// The picture lies over the window's first 512 x 512 cells at the window's
// highest point, image top to the north.
HGrModel BuildPictureModel(const VisState &s, const MapRect &rect) {
    // An infinite top means the window was reset or holds no ground, so there is no height to lay
    // the picture at.
    if (!s.texture || s.windowTop == kInf)
        return nullptr;
    const float side = float(2 * kMapVisPictureSide) * kTrnCellSide;
    const float x0 = rect.minX + float(s.originX) * kTrnCellSide, y1 = rect.maxY - float(s.originY) * kTrnCellSide;
    const float z = s.windowTop;
    const std::vector<DebugVertex> v = {
        {x0, y1 - side, z, 0.0f, 1.0f},
        {x0 + side, y1 - side, z, 1.0f, 1.0f},
        {x0, y1, z, 0.0f, 0.0f},
        {x0 + side, y1, z, 1.0f, 0.0f},
    };
    return BuildModel(v, {0, 2, 1, 1, 2, 3}, s.texture);
}

}  // namespace

// Works on the sweep before the frustum cut, so entries behind the camera show as visible too when
// a ray reached them. The quads and the picture are filled first, since the models are built from
// them.
uint32_t MapVisDebugRender() {
    VisState &s = State();
    // An eye entry of -1 means no sweep since the start or since MapVisReset.
    if (!s.cache || s.eyeX < 0)
        return 0;
    const CMap *map = MapGetCurrent();
    ASSERTMSG(map && map->terrain, "visibility of a map with a terrain");
    const MapRect &rect = map->settings.rect;
    ArrayTruncate(&s.quads, 0);
    const int32_t reach = int32_t(kMapVisDebugReach);
    for (int32_t y = std::max(s.eyeY - reach, 0); y <= std::min(s.eyeY + reach, kSide - 1); ++y)
        for (int32_t x = std::max(s.eyeX - reach, 0); x <= std::min(s.eyeX + reach, kSide - 1); ++x) {
            const MapVisEntry &e = s.grid[uint32_t(y) * kMapVisRowEntries + uint32_t(x)];
            const bool visible = (s.sweep[0][uint32_t(y) * kLevelWords[0] + uint32_t(x) / 32] >> (x % 32)) & 1;
            const float x0 = rect.minX + float(s.originX + 2 * x) * kTrnCellSide;
            const float y1 = rect.maxY - float(s.originY + 2 * y) * kTrnCellSide;
            const uint32_t color = x == s.eyeX && y == s.eyeY ? kMapVisDebugEye
                                   : visible                 ? kMapVisDebugVisible
                                                             : kMapVisDebugHidden;
            ArrayPush(&s.quads, MapVisDebugQuad{x0, y1 - kMapVisEntrySide, x0 + kMapVisEntrySide, y1, e.low, e.high, color});
        }

    // The picture: one pixel per 2 x 2 cells from the window's origin, by the
    // cell at the group's top-left corner.
    if (!s.picture)
        s.picture = new uint16_t[kMapVisPictureSide * kMapVisPictureSide];
    // Pixels past the map's edge aren't written below and keep the blank colour.
    for (uint32_t i = 0; i < kMapVisPictureSide * kMapVisPictureSide; ++i)
        s.picture[i] = kMapVisPictureBlank;
    uint32_t columns = 0, rows = 0, paletteCount = 0;
    TrnGetSampleSize(map->terrain, &columns, &rows);
    const uint16_t *palette = MapGetTerrainPalette(&paletteCount);
    const uint32_t x0 = uint32_t(s.originX), y0 = uint32_t(s.originY);
    // The picture covers 512 of the window's 800 cells on each axis. In open country the eye's
    // cell is 384 to 415 cells from the origin, so it still falls inside, at pixels 192 to 207.
    const uint32_t x1 = std::min(x0 + 2 * kMapVisPictureSide, columns - 1);
    const uint32_t y1 = std::min(y0 + 2 * kMapVisPictureSide, rows - 1);
    for (uint32_t cy = y0; cy < y1; cy += 2)
        for (uint32_t cx = x0; cx < x1; cx += 2) {
            TileGridIter<uint8_t> it;
            MapGetTerrainMapRegion(&it, RectI{int32_t(cx), int32_t(cy), int32_t(cx), int32_t(cy)});
            const uint32_t type = *it.cur;
            // A cell type with no palette colour stays blank.
            uint16_t color = type < paletteCount ? palette[type] : kMapVisPictureBlank;
            // Heights grow downwards, so this is ground at or below the water's level; it
            // overrides the cell's own colour.
            if (TrnGetHeight(map->terrain, cx, cy) >= s.waterThreshold)
                color = kMapVisPictureWater;
            s.picture[((cy - y0) / 2) * kMapVisPictureSide + (cx - x0) / 2] = color;
        }
    if (s.texture)
        HandleClose(HandleOf(s.texture));
    const ImgSize size{kMapVisPictureSide, kMapVisPictureSide};
    ImgImage image = ImgCreate(kImgFmtRgb565, size, 1, nullptr);
    // The texture gets a copy, so MapVisDebugPixels can still hand out the picture.
    memcpy(image[0], s.picture, kMapVisPictureSide * kMapVisPictureSide * sizeof(uint16_t));
    s.texture = GrTextureCreate(image, kImgFmtRgb565, size, 1, GR_TEX_TAKE_IMAGE);
    CloseModel(&s.quadsModel);
    CloseModel(&s.pictureModel);
    s.quadsModel = BuildQuadsModel(s);
    s.pictureModel = BuildPictureModel(s, rect);
    return 1;
}

// The layer keeps the model: the handle in the list is good until the next MapVisDebugRender or
// MapVisDebugRelease closes it. Nothing is added when there is no model.
void MapVisDebugModels(CArray<void *> *list) {
    if (State().quadsModel)
        ArrayPush(list, static_cast<void *>(State().quadsModel));
}

void MapVisDebugPicture(CArray<void *> *list) {
    if (State().pictureModel)
        ArrayPush(list, static_cast<void *>(State().pictureModel));
}

const CArray<MapVisDebugQuad> &MapVisDebugQuads() {
    return State().quads;
}

// Null until a first MapVisDebugRender, and again after MapVisDebugRelease.
const uint16_t *MapVisDebugPixels() {
    return State().picture;
}

HGrTexture MapVisDebugTexture() {
    return State().texture;
}

// Touches the debug layer alone; the heights, the sweep and the levels stay. The pointers go back
// to null, so a later MapVisDebugRender makes the picture, the palette and the models anew.
void MapVisDebugRelease() {
    VisState &s = State();
    ArrayDestroy(&s.quads);
    delete[] s.picture;
    s.picture = nullptr;
    if (s.texture)
        HandleClose(HandleOf(s.texture));
    s.texture = nullptr;
    if (s.palette)
        HandleClose(HandleOf(s.palette));
    s.palette = nullptr;
    CloseModel(&s.quadsModel);
    CloseModel(&s.pictureModel);
}

// Unlike MapGetVisLevel, which returns its grid with or without a map, this gives null when no map
// is loaded.
const uint32_t *MapVisGetCellBits(uint32_t set, uint32_t level) {
    return MapIsLoaded() ? MapGetVisLevel(set, level, nullptr) : nullptr;
}
