// Zone level grids and rendering: five ring windows of cells around the
// viewer, their visible lists and the fades.
//
// Each level keeps a square window of cells centred on the viewer in a ring
// (wrapping) array, so a move frees only the cells that leave the window and
// populates only those that enter; the ring's origin follows the window, so
// no cell word ever moves. A cell's instances are one contiguous block of
// 1..5 records in the pool of that size, recycled through a free list per
// size (a free block's first record holds the link in its frame stamp).
// Larger levels move before smaller ones, so the instances that block a
// smaller level's candidates always exist when it is populated.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/ZnInt.h"
#include "Engine/Gr/GrModel.h"

using IZones::Instance;
using IZones::LevelGrid;

namespace {

// Spare cells past the view distance on each side. Level 0's window moves in steps of four cells
// and the other levels' windows in steps of one, and the margins match those steps.
constexpr int32_t kMargins[kZnLevels] = {4, 1, 1, 1, 1};
// Factors on the time step, picked in ZnRender by frame and update count, so neighbouring
// instances drift slightly out of step with each other.
constexpr float kJitter[4] = {1.0f, 1.01f, 0.99f, 1.005f};
constexpr float kZnTwoPi = 6.2831854820251465f;
constexpr int32_t kJumpCells = 32;          // level-0 cells: a larger move repopulates every level
constexpr float kOcclusionHeight = 36.0f;   // shorter models never hide the target
constexpr float kOcclusionFloor = 0.2f;
constexpr float kOcclusionDelay = 1.5f;
constexpr float kRecoverDelay = 0.5f;
// The end of a free list as stored in an unsigned frame stamp; the list heads are signed and use
// -1 for the same thing.
constexpr uint32_t kNoLink = 0xFFFFFFFFu;
constexpr uint32_t kMaxBlocks = 1u << 24;
constexpr uint32_t kSightCentre = 12;  // the viewer's chunk within the sight window, away from the edges

// World units along a cell's side: 96, 192, 384, 768 and 1536 for levels 0 to 4.
int32_t CellSize(uint32_t level) {
    return 96 << level;
}

// Half the window's side in cells: the margin plus the view distance.
int32_t HalfWindow(uint32_t level, uint32_t detail) {
    // The division truncates, so a view distance of 1000 at level 1 gives 1000 / 192 = 5 cells,
    // plus the margin of 1: a half window of 6 cells.
    return kMargins[level] + int32_t(ZnViewDistance(level, detail)) / CellSize(level);
}

// One cell less than the half window. At level 1 and above the viewer may stand anywhere in the
// centre cell, so only this much is sure to be populated towards the east and north. With a half
// window of 6 cells of 192 the radius is 960; a viewer in cell 10 has the window 4 to 16, whose
// east edge at 3072 is more than 960 away.
float CullRadius(uint32_t level, uint32_t detail) {
    return float((int32_t(ZnViewDistance(level, detail)) / CellSize(level) + kMargins[level] - 1) * CellSize(level));
}

// Rounds down for negative coordinates too: -1 falls in cell -1, where a plain cast would put it
// in cell 0 beside +1.
int32_t CellFloorDiv(float v, float s) {
    return int32_t(std::floor(v / s));
}

// The slot of a cell within the ring. The origin is the window's south-west cell and ring the slot
// that cell has, so with width 10, origin 100 and ring 7, cell 105 is in column (7 + 5) % 10 = 2.
// The caller must pass a cell of the window the origin belongs to: any other cell wraps onto a
// slot that is not its own.
uint32_t RingIndex(const LevelGrid &g, int32_t x, int32_t y) {
    const int64_t w = g.width, h = g.height;
    const int64_t cx = ((int64_t(g.ring[0]) + x - g.origin[0]) % w + w) % w;
    const int64_t cy = ((int64_t(g.ring[1]) + y - g.origin[1]) % h + h) % h;
    return uint32_t(cx + w * cy);
}

// Rectangles here are {x0, y0, x1, y1} in cells, with the upper ends excluded.
bool InWindow(const int32_t *w, int32_t x, int32_t y) {
    return x >= w[0] && x < w[2] && y >= w[1] && y < w[3];
}

bool IsEmpty(const int32_t *w) {
    return w[0] >= w[2] || w[1] >= w[3];
}

// Takes a block from the free list of its size, or grows the pool by n records. The index counts
// records, not blocks, and since n is at least 1 the packed word is never 0, which leaves 0 to
// mean an empty cell even for index 0. Growing may move the pool, so instance pointers held from
// before, such as those in the visible lists, must be gathered again afterwards.
void StoreCell(ZnZoneMap *map, uint32_t level, uint32_t *word, const Instance *records, uint32_t n, uint32_t used) {
    ASSERTMSG(n >= 1 && n <= 5, "a cell block of 1 to 5 instances");
    CArray<Instance> &pool = map->pools[n - 1];
    uint32_t index;
    if (map->freeHeads[n - 1] >= 0) {
        index = uint32_t(map->freeHeads[n - 1]);
        // The link must be read before the copy below overwrites the first record.
        const uint32_t next = pool.data[index].frameStamp;
        map->freeHeads[n - 1] = next == kNoLink ? -1 : int32_t(next);
    } else {
        index = pool.count;
        ASSERTMSG(index + n < kMaxBlocks, "a level pool beyond the cell word's index");
        ArraySetCount(&pool, index + n, 0);
    }
    for (uint32_t i = 0; i < n; ++i)
        pool.data[index + i] = records[i];
    (void)level;
    *word = index | (used << IZones::kZnCellUsedShift) | (n << IZones::kZnCellCountShift);
}

// Returns the block to the free list of its size, which all levels share. An empty cell is left
// alone, so a rectangle can be freed without knowing which of its cells hold anything.
void FreeCell(ZnZoneMap *map, uint32_t level, uint32_t *word) {
    if (!*word)
        return;
    const uint32_t n = *word >> IZones::kZnCellCountShift;
    const uint32_t index = *word & IZones::kZnCellIndexMask;
    ASSERTMSG(n >= 1 && n <= 5, "a cell block of 1 to 5 instances");
    Instance *block = map->pools[n - 1].data + index;
    // Only instances of level 1 and above have a model handle closed here; level 0 is drawn
    // through its clusters, which FreeRect releases.
    if (level >= 1)
        for (uint32_t i = 0; i < n; ++i)
            if (block[i].model) {
                HandleClose(HandleOf(block[i].model));
                block[i].model = nullptr;
            }
    // From here on the first record's frame stamp is a link and no longer a frame number, so
    // nothing may still refer to this block as an instance.
    block[0].frameStamp = map->freeHeads[n - 1] < 0 ? kNoLink : uint32_t(map->freeHeads[n - 1]);
    map->freeHeads[n - 1] = int32_t(index);
    *word = 0;
}

// The 4 x 4 blocks of level 0 that a rectangle of cells touches, by their
// south-west cells.
template <typename Visit>
void ForEachBlock(const int32_t *r, Visit &&visit) {
    // Clearing the low two bits rounds down to a multiple of four, for negative cells too (-5
    // becomes -8), so a block is visited even when the rectangle covers only part of it.
    for (int32_t y = r[1] & ~3; y < r[3]; y += 4)
        for (int32_t x = r[0] & ~3; x < r[2]; x += 4)
            visit(x, y);
}

// Must run while the level's origin and ring still describe the window these cells belong to, as
// RingIndex finds the slots through them.
void FreeRect(ZnZones *zones, uint32_t level, const int32_t *r) {
    if (IsEmpty(r))
        return;
    LevelGrid &g = zones->map.grids[level];
    for (int32_t y = r[1]; y < r[3]; ++y)
        for (int32_t x = r[0]; x < r[2]; ++x)
            FreeCell(&zones->map, level, &g.cells.data[RingIndex(g, x, y)]);
    if (level == 0)
        ForEachBlock(r, [&](int32_t x, int32_t y) { ZnReleaseCluster(zones, x, y); });
}

// Expects each slot to be empty already: storing over a word in use would lose its block and the
// models it holds. Clusters are built in a second step, once all the rectangle's cells are stored.
void PopulateRect(ZnZones *zones, uint32_t level, const int32_t *r) {
    if (IsEmpty(r))
        return;
    LevelGrid &g = zones->map.grids[level];
    Instance records[5];
    for (int32_t y = r[1]; y < r[3]; ++y)
        for (int32_t x = r[0]; x < r[2]; ++x) {
            uint32_t used = 0;
            const uint32_t n = ZnPopulateCell(zones, level, x, y, records, &used);
            uint32_t *word = &g.cells.data[RingIndex(g, x, y)];
            ASSERT(*word == 0);
            if (n)
                StoreCell(&zones->map, level, word, records, n, used);
        }
    if (level == 0)
        ForEachBlock(r, [&](int32_t x, int32_t y) { ZnBuildCluster(zones, x, y); });
}

// The cells of a outside b, as up to four rectangles: whole rows above and
// below b, then the columns beside it within b's rows.
template <typename Visit>
void ForEachOutside(const int32_t *a, const int32_t *b, Visit &&visit) {
    // With a = {0, 0, 10, 10} and b = {2, 3, 12, 13}, top is {0, 0, 10, 3} with 30 cells and west
    // is {0, 3, 2, 10} with 14, while bottom and east come out empty. That is 44 cells, the 100 of
    // a less the 56 shared, and no cell is given twice, which PopulateRect's empty-slot check
    // depends on.
    const int32_t top[4] = {a[0], a[1], a[2], std::min(a[3], b[1])};
    const int32_t bottom[4] = {a[0], std::max(a[1], b[3]), a[2], a[3]};
    const int32_t y0 = std::max(a[1], b[1]), y1 = std::min(a[3], b[3]);
    const int32_t west[4] = {a[0], y0, std::min(a[2], b[0]), y1};
    const int32_t east[4] = {std::max(a[0], b[2]), y0, a[2], y1};
    for (const int32_t *r : {top, bottom, west, east})
        if (!IsEmpty(r))
            visit(r);
}

// The viewer's cell is given in cells of this level, not of level 0.
void UpdateLevel(ZnZones *zones, uint32_t level, int32_t vx, int32_t vy) {
    const int32_t c = HalfWindow(level, zones->map.detail);
    const int32_t w[4] = {vx - c, vy - c, vx + c, vy + c};
    ZnGridSetWindow(zones, level, w);
}

Vec2 Horizontal(const Vec3 &v) {
    return Vec2{v.x, v.y};
}

float HorizontalDistSq(const ZnZoneMap *map, const Instance &i) {
    const float dx = i.position.x - map->viewer.x, dy = i.position.y - map->viewer.y;
    return dx * dx + dy * dy;
}

// Refills the visible lists from the sight bitmaps, after all windows have moved. Levels 1 and up
// are tested cell by cell and give instances; level 0 is tested by 4 x 4 blocks and gives
// clusters. The entries are plain pointers into the pools and the cluster array, so any change to
// the grids calls for a new run.
void RebuildLists(ZnZones *zones) {
    ZnZoneMap &map = zones->map;
    const MapRect &r = map.rect;
    // The upper limit stays one unit inside the map, so that a viewer on or past the edge still
    // counts as standing in a cell of the map.
    const float vx = std::clamp(map.viewer.x, r.minX, r.maxX - 1.0f);
    const float vy = std::clamp(map.viewer.y, r.minY, r.maxY - 1.0f);
    // The sight window puts the viewer's chunk 12 chunks in, except within
    // 12 chunks of the map's western and northern edges, where the
    // visibility starts its window at the map's first chunk (MapVis.h): there
    // the bits lie as if the viewer stood on chunk 12.
    const uint32_t chunk[2] = {std::max(uint32_t(CellFloorDiv(vx - r.minX, 96.0f)) >> 5, kSightCentre),
                               std::max(uint32_t(CellFloorDiv(r.maxY - vy, 96.0f)) >> 5, kSightCentre)};
    for (CArray<void *> &list : map.visible)
        list.count = 0;
    const uint32_t *sets[2][kZnLevels];
    for (uint32_t s = 0; s < 2; ++s)
        for (uint32_t k = 0; k < kMapVisLevels; ++k)
            sets[s][k] = MapGetVisLevel(s, k, nullptr);
    // The pass bits of a bit of a sight level.
    const auto passes = [&](uint32_t level, uint32_t bx, uint32_t by) {
        // The bitmap halves its side with each sight level. Bit 37 of a row is bit 5 of the row's
        // second word; the result has bit 0 for the first set and bit 1 for the second, matching
        // the two passes.
        const uint32_t side = kMapVisSide >> level;
        ASSERTMSG(bx < side && by < side, "a zone window outside the sight bitmap");
        const uint32_t word = by * MapVisLevelWords(level) + bx / 32, bit = bx % 32;
        return ((sets[0][level][word] >> bit) & 1) | (((sets[1][level][word] >> bit) & 1) << 1);
    };
    for (uint32_t level = 1; level < kZnLevels; ++level) {
        const LevelGrid &g = map.grids[level];
        const int32_t *w = g.window;
        if (IsEmpty(w))
            continue;
        const int32_t bx0 = g.mapBounds[0], by1 = g.mapBounds[3];
        // Sight rows run from north to south while cell rows run from south to north. With a
        // northern bound of 100, window rows 60 to 70 become sight rows 30 to 40, and row 30 turns
        // back into y = 100 - 1 - 30 = 69.
        const uint32_t cells[4] = {uint32_t(w[0] - bx0), uint32_t(by1 - w[3]), uint32_t(w[2] - bx0),
                                   uint32_t(by1 - w[1])};
        uint32_t bits[4];
        // Sight level k has the cell size of grid level k + 1, hence the level - 1 here and in the
        // test below.
        PartitionCellsToSightWindow(cells, chunk, level - 1, bits);
        for (uint32_t row = cells[1]; row < cells[3]; ++row) {
            const int32_t y = by1 - 1 - int32_t(row);
            for (uint32_t column = cells[0]; column < cells[2]; ++column) {
                const uint32_t p = passes(level - 1, bits[0] + column - cells[0], bits[1] + row - cells[1]);
                if (!p)
                    continue;
                const int32_t x = bx0 + int32_t(column);
                const Instance *block = nullptr;
                uint32_t used = 0;
                const uint32_t n = ZnGridCell(&map, level, x, y, &block, &used);
                for (uint32_t i = 0; i < n; ++i) {
                    void *entry = const_cast<Instance *>(&block[i]);
                    if (p & 1)
                        ArrayPush(&map.visible[kZnVisiblePass0], entry);
                    if (p & 2)
                        ArrayPush(&map.visible[kZnVisiblePass1], entry);
                }
            }
        }
    }
    const LevelGrid &g0 = map.grids[0];
    const int32_t *w = g0.window;
    if (!IsEmpty(w)) {
        const int32_t bx0 = g0.mapBounds[0], by1 = g0.mapBounds[3];
        // Blocks of four cells, with the starts rounded down and the ends rounded up so that
        // partly covered blocks count. The way back to cells below relies on the map bounds being
        // multiples of four, as clusters are built on such blocks.
        const uint32_t units[4] = {uint32_t(w[0] - bx0) >> 2, uint32_t(by1 - w[3]) >> 2, uint32_t(w[2] - bx0 + 3) >> 2,
                                   uint32_t(by1 - w[1] + 3) >> 2};
        uint32_t bits[4];
        PartitionCellsToSightWindow(units, chunk, 1, bits);
        for (uint32_t row = units[1]; row < units[3]; ++row)
            for (uint32_t column = units[0]; column < units[2]; ++column) {
                const uint32_t p = passes(1, bits[0] + column - units[0], bits[1] + row - units[1]);
                if (!p)
                    continue;
                // With a northern bound of 100, block row 7 covers y 68 to 71, and 100 - 28 - 4 =
                // 68 is its south-west cell.
                IZones::Cluster *cluster =
                    ZnClusterAt(zones, bx0 + 4 * int32_t(column), by1 - 4 * int32_t(row) - 4);
                if (!cluster || !cluster->model)
                    continue;
                if (p & 1)
                    ArrayPush(&map.visible[kZnVisibleClusters0], static_cast<void *>(cluster));
                if (p & 2)
                    ArrayPush(&map.visible[kZnVisibleClusters1], static_cast<void *>(cluster));
            }
    }
    map.listsOutOfDate = 0;
}

// The occlusion test of an instance that added models [first, end) of the
// scratch list: whether it stands between the viewer and the target.
bool HidesTarget(const ZnZoneMap &map, const Instance &i, const CArray<HGrModel> &models, uint32_t first) {
    const Vec2 p = Horizontal(i.position);
    const float r = i.entry->size;
    // A cheap test first: in the ground plane, an instance whose position is at least its size
    // away from the line between viewer and target cannot hide it, and no ray is cast.
    if (MathDistSqPointSegment2d(p, Horizontal(map.viewer), Horizontal(map.target)) >= r * r)
        return false;
    const float origin[3] = {map.viewer.x, map.viewer.y, map.viewer.z};
    const float direction[3] = {map.direction.x, map.direction.y, map.direction.z};
    for (uint32_t k = first; k < models.count; ++k) {
        // Set afresh for each model, as the call takes it by pointer. It bounds the ray at the
        // target, so that a hit behind the target does not count.
        float distance = map.viewDistance;
        if (GrModelIntersectRay(models.data[k], origin, direction, 0.0f, &distance, 0))
            return true;
    }
    return false;
}

// The distance and occlusion fades of a pass-0 instance after its update
// added models [first, end) of the scratch list.
void Fade(ZnZoneMap &map, Instance &i, const CArray<HGrModel> &models, uint32_t first, float dt) {
    const float before = i.alpha;
    const float d = std::sqrt(HorizontalDistSq(&map, i));
    const float fadeStart = i.entry->fadeStart;
    // Distance wins over occlusion: past the fade start the alpha follows from the distance alone.
    // Nearer than that, level 1 is always opaque and the larger levels run the occlusion step.
    if (d > fadeStart) {
        i.alpha = ZnDistanceFade(&map, i);
    } else if (i.level == 1) {
        i.alpha = 1.0f;
    } else {
        const auto *info = static_cast<const IZones::ModelInfo *>(i.entry->records[i.modelIndex]);
        const bool tested = models.count > first && !map.frozen && info && !info->noOcclusionFade &&
                            info->height > kOcclusionHeight;
        // The step runs even when the test is skipped, with hides as 0, so an instance faded
        // earlier still recovers while the map is frozen or when it adds no models.
        ZnOcclusionStep(&i, tested && HidesTarget(map, i, models, first), dt);
    }
    ASSERTMSG(i.alpha >= 0.0f && i.alpha <= 1.0f, "a zone fade outside [0, 1]");
    if (i.alpha != before)
        ModelSetAlpha(i.model, uint32_t(std::lround(i.alpha * 255.0f)));
}

}  // namespace

// One timer serves both directions. An opaque, unhiding instance holds it at 1.5 s; while it hides
// the target the timer runs down to 0, then alpha falls by 2 a second, from 1 to 0.2 in 0.4 s.
// Once clear, the timer must climb to 0.5 s before alpha rises by 4 a second, and reaching 1
// restores the 1.5 s. The exact comparisons with 0 and 1 hold because fmax and fmin clamp to those
// very values.
void ZnOcclusionStep(Instance *i, uint32_t hides, float dt) {
    if (hides) {
        // The target stays hidden for a while before the instance fades.
        if (i->occlusionTimer != 0.0f)
            i->occlusionTimer = std::fmax(0.0f, i->occlusionTimer - dt);
        else if (i->alpha > kOcclusionFloor)
            i->alpha = std::fmax(kOcclusionFloor, i->alpha - 2.0f * dt);
    } else if (i->occlusionTimer >= kRecoverDelay) {
        i->alpha = std::fmin(1.0f, i->alpha + 4.0f * dt);
        if (i->alpha == 1.0f)
            i->occlusionTimer = kOcclusionDelay;
    } else {
        i->occlusionTimer = std::fmin(kRecoverDelay, i->occlusionTimer + dt);
    }
}

void ZnMapInit(ZnZones *zones, const MapRect &rect, uint32_t mapFlags) {
    ZnZoneMap &map = zones->map;
    map.rect = rect;
    map.mapFlags = mapFlags;
    // The ring sizes below and the later windows both come from this stored detail. Changing it
    // without resizing the rings could make a window larger than its ring, which ZnGridSetWindow
    // asserts against.
    map.detail = ZnGetDetail();
    // Far outside the map: the first update is a jump.
    map.viewer = Vec3{2.0f * rect.minX - rect.maxX, 2.0f * rect.maxY - rect.minY, 0.0f};
    map.target = Vec3{0.0f, 0.0f, 0.0f};
    map.listsOutOfDate = 1;
    map.frozen = 0;
    map.swayConstant = -1;
    // The programmable ground-cover material is tried once per zone map.
    map.materialState = kZnMaterialNotTried;
    for (uint32_t level = 0; level < kZnLevels; ++level) {
        LevelGrid &g = map.grids[level];
        const float s = float(CellSize(level));
        g = LevelGrid{};
        g.mapBounds[0] = int32_t(std::lround(rect.minX / s));
        g.mapBounds[1] = int32_t(std::lround(rect.minY / s));
        g.mapBounds[2] = int32_t(std::lround(rect.maxX / s));
        g.mapBounds[3] = int32_t(std::lround(rect.maxY / s));
        // Exactly the span of UpdateLevel's window, so two cells of one window never share a slot.
        g.width = g.height = 2 * uint32_t(HalfWindow(level, map.detail));
        ArraySetCount(&g.cells, g.width * g.height, 1);
        // Pools and free lists go by block size, not by level; one loop sets up both because there
        // are five of each.
        ArrayInit(&map.pools[level], 8192);
        map.freeHeads[level] = -1;
    }
    ArraySetCount(&map.clusters, (map.grids[0].width / 4) * (map.grids[0].height / 4), 1);
}

void ZnMapRelease(ZnZones *zones) {
    ZnZoneMap &map = zones->map;
    // Emptying the windows closes the model handles and releases the clusters, which needs the
    // cells, pools and cluster array still in place, so it comes before anything is destroyed.
    for (uint32_t level = 0; level < kZnLevels; ++level)
        ZnGridSetWindow(zones, level, nullptr);
    ZnReleaseGroundAtlas(zones);
    for (uint32_t level = 0; level < kZnLevels; ++level) {
        ArrayDestroy(&map.grids[level].cells);
        ArrayDestroy(&map.pools[level]);
    }
    ArrayDestroy(&map.clusters);
    for (CArray<void *> &list : map.visible)
        ArrayDestroy(&list);
    ArrayDestroy(&map.drawnInstances);
    ArrayDestroy(&map.drawnModels);
    ArrayDestroy(&map.drawnClusters);
}

// Gives the cell's block and count, or a null block and 0 for a cell that is empty or outside the
// window. The block points into the pool, so it holds only until the cell is freed or the pool
// grows.
uint32_t ZnGridCell(const ZnZoneMap *map, uint32_t level, int32_t x, int32_t y, const Instance **block,
                    uint32_t *used) {
    ASSERT(level < kZnLevels);
    const LevelGrid &g = map->grids[level];
    *block = nullptr;
    *used = 0;
    if (!InWindow(g.window, x, y))
        return 0;
    const uint32_t word = g.cells.data[RingIndex(g, x, y)];
    if (!word)
        return 0;
    // The count sits in the topmost bits, so it needs no mask after the shift.
    const uint32_t n = word >> IZones::kZnCellCountShift;
    *block = map->pools[n - 1].data + (word & IZones::kZnCellIndexMask);
    *used = (word >> IZones::kZnCellUsedShift) & 0x1F;
    return n;
}

// Moves a level to a new window, clipped to the map, freeing what leaves and populating what
// enters; null empties the level. It does not mark the visible lists out of date, which is left to
// the caller.
void ZnGridSetWindow(ZnZones *zones, uint32_t level, const int32_t *window) {
    ASSERT(level < kZnLevels);
    LevelGrid &g = zones->map.grids[level];
    int32_t n[4] = {0, 0, 0, 0};
    if (window) {
        const int32_t *b = g.mapBounds;
        n[0] = std::max(window[0], b[0]);
        n[1] = std::max(window[1], b[1]);
        n[2] = std::min(window[2], b[2]);
        n[3] = std::min(window[3], b[3]);
        // Every empty window is stored as four zeros, so that setting one empty window after
        // another compares equal and returns early.
        if (IsEmpty(n))
            n[0] = n[1] = n[2] = n[3] = 0;
    }
    ASSERTMSG(uint32_t(n[2] - n[0]) <= g.width && uint32_t(n[3] - n[1]) <= g.height, "a window larger than its ring");
    int32_t *o = g.window;
    if (n[0] == o[0] && n[1] == o[1] && n[2] == o[2] && n[3] == o[3])
        return;
    const bool overlap = !IsEmpty(o) && !IsEmpty(n) && n[0] < o[2] && o[0] < n[2] && n[1] < o[3] && o[1] < n[3];
    if (overlap) {
        ForEachOutside(o, n, [&](const int32_t *r) { FreeRect(zones, level, r); });
        // Origin and ring move by the same amount, so a kept cell stays in its slot. With width
        // 10, origin 100 and ring 7, a move of 2 gives 102 and 9: cell 105 had (7 + 5) % 10 = 2
        // and now has (9 + 3) % 10 = 2. New cell 110 gets slot 7, which cell 100 has just given
        // up.
        const int32_t dx = n[0] - o[0], dy = n[1] - o[1];
        g.origin[0] += dx;
        g.origin[1] += dy;
        g.ring[0] = uint32_t(((int64_t(g.ring[0]) + dx) % g.width + g.width) % g.width);
        g.ring[1] = uint32_t(((int64_t(g.ring[1]) + dy) % g.height + g.height) % g.height);
        // A copy is needed because o points at the grid's own window, overwritten next. The new
        // window is in place before populating, so ZnGridCell already accepts the entering cells.
        const int32_t old[4] = {o[0], o[1], o[2], o[3]};
        for (uint32_t k = 0; k < 4; ++k)
            o[k] = n[k];
        ForEachOutside(n, old, [&](const int32_t *r) { PopulateRect(zones, level, r); });
    } else {
        FreeRect(zones, level, o);
        g.origin[0] = n[0];
        g.origin[1] = n[1];
        g.ring[0] = g.ring[1] = 0;
        for (uint32_t k = 0; k < 4; ++k)
            o[k] = n[k];
        PopulateRect(zones, level, n);
    }
}

void ZnRebuildAll(ZnZones *zones) {
    ASSERT(zones);
    ZnZoneMap &map = zones->map;
    int32_t windows[kZnLevels][4];
    for (uint32_t level = 0; level < kZnLevels; ++level) {
        for (uint32_t k = 0; k < 4; ++k)
            windows[level][k] = map.grids[level].window[k];
        ZnGridSetWindow(zones, level, nullptr);
    }
    // Counts down to level 0 inclusive with an unsigned index. All levels were emptied first, so
    // none is populated against the old contents of a larger one.
    for (uint32_t level = kZnLevels; level-- > 0;)
        ZnGridSetWindow(zones, level, windows[level]);
    map.listsOutOfDate = 1;
}

float ZnDistanceFade(const ZnZoneMap *map, const Instance &instance) {
    const float f = instance.entry->fadeStart;
    const float r = CullRadius(instance.level, map->detail);
    const float d = std::sqrt(HorizontalDistSq(map, instance));
    if (d <= f)
        return 1.0f;
    // Falls linearly from 1 at the fade start to 0 at the cull radius: with 600 and 1000, a
    // distance of 700 gives 300 / 400 = 0.75.
    return std::clamp((r - d) / (r - f), 0.0f, 1.0f);
}

void ZnUpdate(ZnZones *zones, const Vec3 &camera, const Vec3 &target) {
    ASSERT(zones);
    ZnZoneMap &map = zones->map;
    // These lists hold pointers to instances and clusters that the window moves below may free.
    map.drawnInstances.count = map.drawnModels.count = map.drawnClusters.count = 0;
    if (camera.x != map.viewer.x || camera.y != map.viewer.y) {
        map.listsOutOfDate = 1;
        const int32_t old[2] = {CellFloorDiv(map.viewer.x, 96.0f), CellFloorDiv(map.viewer.y, 96.0f)};
        const int32_t now[2] = {CellFloorDiv(camera.x, 96.0f), CellFloorDiv(camera.y, 96.0f)};
        map.viewer = camera;
        map.target = target;
        if (std::abs(now[0] - old[0]) > kJumpCells || std::abs(now[1] - old[1]) > kJumpCells) {
            for (uint32_t level = kZnLevels - 1; level >= 1; --level)
                UpdateLevel(zones, level, now[0] >> level, now[1] >> level);
            UpdateLevel(zones, 0, now[0] & ~3, now[1] & ~3);
        } else {
            // Only levels whose viewer cell changes are moved. Going from cell 7 to 8 changes
            // levels 3, 2 and 1 (0 to 1, 1 to 2, 3 to 4) but leaves level 4 at 0.
            for (uint32_t level = kZnLevels - 1; level >= 1; --level)
                if ((old[0] >> level) != (now[0] >> level) || (old[1] >> level) != (now[1] >> level))
                    UpdateLevel(zones, level, now[0] >> level, now[1] >> level);
            // Truncating division, as the small moves always compared.
            if (old[0] / 4 != now[0] / 4 || old[1] / 4 != now[1] / 4)
                UpdateLevel(zones, 0, 4 * (now[0] / 4), 4 * (now[1] / 4));
        }
    } else if (target.x != map.target.x || target.y != map.target.y || target.z != map.target.z) {
        // A new target alone moves no window, but the sight line changes, so the direction and the
        // lists are made again.
        map.target = target;
        map.listsOutOfDate = 1;
    }
    if (map.listsOutOfDate) {
        const Vec3 d{map.target.x - map.viewer.x, map.target.y - map.viewer.y, map.target.z - map.viewer.z};
        map.viewDistance = std::sqrt(Vec3LengthSq(d));
        // When viewer and target coincide the direction stays zero instead of dividing by zero.
        map.direction = map.viewDistance > 0.0f ? Vec3MulScalar(d, 1.0f / map.viewDistance) : Vec3{0.0f, 0.0f, 0.0f};
        RebuildLists(zones);
    }
}

void ZnRender(ZnZones *zones, uint32_t pass, float dt, float swaySpeed, uint32_t frame, CArray<void *> *list) {
    ASSERT(zones && pass <= 1 && list);
    ZnZoneMap &map = zones->map;
    ASSERTMSG(!map.listsOutOfDate, "zone lists rendered before the update");
    CArray<HGrModel> models(64);
    const CArray<void *> &visible = map.visible[pass == 0 ? kZnVisiblePass0 : kZnVisiblePass1];
    if (pass == 0)
        map.drawnInstances.count = map.drawnModels.count = map.drawnClusters.count = 0;
    uint32_t updated = 0;
    for (uint32_t k = 0; k < visible.count; ++k) {
        Instance &i = *static_cast<Instance *>(visible.data[k]);
        if (pass == 0) {
            // Pass 0 alone is culled by distance; pass 1 takes what the sight bits gave it.
            const float r = CullRadius(i.level, map.detail);
            if (!(r * r > HorizontalDistSq(&map, i)))
                continue;
        }
        // An instance already updated in this frame, as when both passes show it, gets no time, so
        // its animation advances once a frame.
        const float elapsed = i.frameStamp != frame ? dt * kJitter[(frame + updated + 1) % 4] : 0.0f;
        ++updated;
        const uint32_t first = models.count;
        ModelUpdate(i.model, &models, elapsed, pass == 1 ? kModelUpdateKeepLod : 0);
        if (pass == 0) {
            Fade(map, i, models, first, dt);
            // The two lists run in parallel, one model count per instance, and ZnGetDrawn reads
            // them by the same index.
            if (models.count > first) {
                ArrayPush(&map.drawnInstances, static_cast<void *>(&i));
                ArrayPush(&map.drawnModels, models.count - first);
            }
        }
        i.frameStamp = frame;
    }
    for (uint32_t k = 0; k < models.count; ++k)
        ArrayPush(list, static_cast<void *>(models.data[k]));
    ZnRenderClusters(zones, pass, list);
    if (pass == 0) {
        const CArray<void *> &clusters = map.visible[kZnVisibleClusters0];
        for (uint32_t k = 0; k < clusters.count; ++k) {
            const auto *c = static_cast<const IZones::Cluster *>(clusters.data[k]);
            if (c->model && c->alpha)
                ArrayPush(&map.drawnClusters, clusters.data[k]);
        }
    }
    // A full turn leaves the cosine in the vertex program unchanged, so wrapping here causes no
    // jump and keeps the phase small enough for float precision.
    map.swayPhase = std::fmod(dt * swaySpeed + map.swayPhase, kZnTwoPi);
    if (map.swayConstant < 0)
        map.swayConstant = int32_t(GrMatConstGetId("znAfs"));
    // The vertex program multiplies the first two values into the sway's reach, 16 * 0.2 = 3.2
    // units along each ground axis, and reads the phase from the fourth.
    const float sway[4] = {16.0f, 0.2f, 0.0f, map.swayPhase};
    // Without a device (a map run headless) nothing draws the sway.
    if (GrDeviceExists())
        GrDeviceSetShaderConstant(nullptr, uint32_t(map.swayConstant), sway);
}

// Appends to out without emptying it. The record is that of the last pass 0, and ZnUpdate clears
// it, so call this between the two.
void ZnGetDrawn(const ZnZones *zones, CArray<ZnDrawn> *out) {
    ASSERT(zones && out);
    const ZnZoneMap &map = zones->map;
    for (uint32_t k = 0; k < map.drawnInstances.count; ++k) {
        const Instance &i = *static_cast<const Instance *>(map.drawnInstances.data[k]);
        ArrayPush(out, ZnDrawn{i.level, i.modelIndex, i.position, i.alpha, map.drawnModels.data[k], Vec2{0.0f, 0.0f}});
    }
    for (uint32_t k = 0; k < map.drawnClusters.count; ++k) {
        const auto *c = static_cast<const IZones::Cluster *>(map.drawnClusters.data[k]);
        // The block's south-west cell from its centre (corner + 192).
        const int32_t x0 = CellFloorDiv(c->centerX - 192.0f, 96.0f), y0 = CellFloorDiv(c->centerY - 192.0f, 96.0f);
        // Block centre 576 gives (576 - 192) / 96 = 4, so cells 4 to 7 are read. Cells outside the
        // window yield no instances. Tufts have no model of their own, so each reports 0 models,
        // its cluster's alpha scaled to 0..1 and the cluster's centre.
        for (int32_t y = y0; y < y0 + 4; ++y)
            for (int32_t x = x0; x < x0 + 4; ++x) {
                const Instance *block = nullptr;
                uint32_t used = 0;
                const uint32_t n = ZnGridCell(&map, 0, x, y, &block, &used);
                for (uint32_t j = 0; j < n; ++j)
                    if (ZnIsClusterTuft(map, block[j]))
                        ArrayPush(out, ZnDrawn{0, block[j].modelIndex, block[j].position, float(c->alpha) / 255.0f, 0,
                                               Vec2{c->centerX, c->centerY}});
            }
    }
}

// Freezing stops only the occlusion test in Fade; distance fades, model updates and window moves
// go on.
void ZnSetActive(ZnZones *zones, uint32_t active) {
    ASSERT(zones);
    zones->map.frozen = active ? 0 : 1;
}
