// Zone population: the instances of one cell of one level, grown the same
// on every client.
//
// Every work item (a zone touching the cell and one of its definition's
// entries of the cell's level) re-seeds its own generator from the zone and
// the cell, so a cell that leaves the view and comes back regrows exactly,
// whatever was populated in between. The five candidate positions of a cell
// are shared by its work items: the first item to accept a candidate takes
// it. A cell's instances are handed over in candidate order, so the
// instance of candidate k is found from the cell word's candidate mask
// alone (the blocking by neighbours needs candidates 0 and 1).
#include <bit>
#include <cmath>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/ZnInt.h"
#include "Engine/Terrain/TrnApi.h"

using IZones::DefEntry;
using IZones::Instance;
using IZones::ModelInfo;
using IZones::Zone;

namespace {

// The fixed 16 x 16 table that modulates density, [row][column].
constexpr float kNoise[256] = {
#include "Engine/Map/ZnNoise.inc"
};

// The five candidate positions in the unit cell, in the order they are tried.
constexpr float kZonePattern[5][2] = {{0.6f, 0.8f}, {0.8f, 0.2f}, {0.4f, 0.4f}, {0.0f, 0.6f}, {0.2f, 0.0f}};

constexpr float kZnPopTwoPi = 6.2831855f;
constexpr float kSample = 96.0f;  // a terrain sample cell
constexpr float kImpostorRadius = 76.8f;
constexpr float kSlopeLimit = 2.9929001f;   // n.z^2 against the horizontal part: about 30 degrees
constexpr float kSteepLimit = 0.332929f;    // about 60 degrees
constexpr float kVisibleDefault = 3000.0f;
constexpr float kVisibleMost = 16000.0f;

// Per-model flags.
enum : uint32_t {
    kFlagNoHeights = 0x1,
    kFlagNoExport = 0x2,
    kFlagNormal = 0x4,
    kFlagSteep = 0x8,
    kFlagGentle = 0x10,
    kFlagBlend = 0x20,
    kFlagZoneHeight = 0x40,
    kFlagAtOrAbove = 0x80,
    kFlagHigh = 0x100,
    kFlagTypeAllowed = 0x200,
    kFlagTypeOnly = 0x400,
    kFlagShrink = 0x800,
};
// Terrain type flags.
constexpr uint32_t kTypeRefused = 0x2;
constexpr uint32_t kTypeWanted = 0x40;

enum : uint32_t { kAccept = 0, kAcceptImpostor = 1, kReject = 2 };

float Noise(float frequency, int32_t a, int32_t b) {
    const float u = float(a) * frequency, w = float(b) * frequency;
    const float fi = std::floor(u), fj = std::floor(w);
    const int32_t i = int32_t(fi), j = int32_t(fj);
    const auto at = [](int32_t row, int32_t column) { return kNoise[(row & 15) * 16 + (column & 15)]; };
    const float du = u - fi;
    const float lower = at(j, i) + du * (at(j, i + 1) - at(j, i));
    const float upper = at(j + 1, i) + du * (at(j + 1, i + 1) - at(j + 1, i));
    return lower + (w - fj) * (upper - lower);
}

// The density factor of an entry's noise type over the cell.
float Density(uint32_t type, CRandom *g, uint32_t seed, int32_t x, int32_t y) {
    const int32_t a = int32_t(seed) ^ x, b = int32_t(seed) ^ y;
    switch (type) {
    case 0:
        return RandomNextFloat(g);
    case 1:
        return Noise(0.5f, a, b) + Noise(0.125f, a, b);
    case 2:
        return 2.0f * Noise(0.5f, a, b);
    case 3:
        return 2.5f * Noise(0.5f, a, b);
    default:
        // The import refuses other types; 4 is full density.
        ASSERTMSG(type == 4, "a zone noise type above 4");
        return 1.0f;
    }
}

Vec3 Normalized(const Vec3 &v) {
    if (Vec3LengthSq(v) == 0.0f)
        return v;
    return Vec3GetNormalized(v);
}

bool IsZero(const Vec3 &v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Forward and up of an instance from its flags, angle and the ground
// normal.
void Orient(uint32_t flags, float theta, const Vec3 &ground, Vec3 *forward, Vec3 *up) {
    const Vec3 d{std::cos(theta), std::sin(theta), 0.0f};
    if (flags & kFlagSteep) {
        if (ground.x != 0.0f || ground.y != 0.0f) {
            *forward = Normalized(Vec3{ground.x, ground.y, 0.0f});
            *up = Vec3{0.0f, 0.0f, -1.0f};
            return;
        }
    } else if (flags & (kFlagNormal | kFlagBlend)) {
        Vec3 n = ground;
        if (!(flags & kFlagNormal))
            n = Normalized(Vec3{0.35f * n.x, 0.35f * n.y, 0.35f * n.z - 0.65f});
        const Vec3 a = Normalized(Vec3Cross(n, d));
        const Vec3 b = Normalized(Vec3Cross(a, n));
        if (!IsZero(a)) {
            *forward = Vec3{b.y, a.y, n.y};
            *up = Vec3{b.z, a.z, n.z};
            return;
        }
    }
    *up = Vec3{0.0f, 0.0f, -1.0f};
    *forward = theta != 0.0f ? d : Vec3{0.0f, 1.0f, 0.0f};
}

// Visits the elements of an iterator's rectangle (columns x rows) until
// visit returns false; false then.
template <typename T, typename Visit>
bool VisitRect(TileGridIter<T> *it, uint64_t elements, Visit &&visit) {
    while (elements) {
        for (T *p = it->cur; p <= it->last; ++p)
            if (!visit(*p))
                return false;
        elements -= it->run;
        if (elements)
            TileGridIterNext(it);
    }
    return true;
}

// Whether the candidate at p with radius h stands where the terrain lets
// it: kReject, kAcceptImpostor (a small instance on fully lit ground) or
// kAccept. *normal gets the ground normal when a slope test fetched it.
uint32_t PlacementCheck(const ZnZones *zones, const Vec2 &p, float h, float zh, uint32_t flags, Vec3 *normal,
                        bool *haveNormal) {
    const MapRect &r = zones->map.rect;
    if (p.x < r.minX || p.y < r.minY || p.x >= r.maxX || p.y >= r.maxY)
        return kReject;
    const TrnTerrain *terrain = zones->population.terrain;
    const float x0 = std::fmax(p.x - h, r.minX), x1 = std::fmin(p.x + h + kSample, r.maxX);
    const float y0 = std::fmax(p.y - h - kSample, r.minY), y1 = std::fmin(p.y + h, r.maxY);
    if (!terrain || x0 >= x1 || y0 >= y1)
        return kAccept;
    uint32_t columns = 0, rows = 0;
    TrnGetSampleSize(terrain, &columns, &rows);
    // Cells (and the height samples at their north-west corners) under the
    // footprint; the footprint's extra sample cell east and south reaches the
    // samples of its far corners.
    const auto first = [](float v) { return int64_t(std::floor(v / kSample)); };
    const auto past = [](float v) { return int64_t(std::ceil(v / kSample)); };
    const int64_t c0 = first(x0 - r.minX), c1 = std::min<int64_t>(past(x1 - r.minX), int64_t(columns) - 1);
    const int64_t r0 = first(r.maxY - y1), r1 = std::min<int64_t>(past(r.maxY - y0), int64_t(rows) - 1);
    if (c0 >= c1 || r0 >= r1 || c0 < 0 || r0 < 0)
        return kAccept;
    const RectI cells{int32_t(c0), int32_t(r0), int32_t(c1 - 1), int32_t(r1 - 1)};
    const uint64_t count = uint64_t(c1 - c0) * uint64_t(r1 - r0);

    uint32_t typeCount = 0;
    const uint32_t *types = TrnMapGetData(terrain, &typeCount);
    TileGridIter<uint8_t> typeIt;
    TrnMapLookupRegion(&typeIt, terrain, cells);
    // A type byte outside the terrain's table comes from the terrain's data:
    // the candidate is refused rather than trusted.
    const bool typesOk = VisitRect(&typeIt, count, [&](uint8_t t) {
        if (t >= typeCount)
            return false;
        const uint32_t tf = types[t];
        if ((tf & kTypeRefused) && !(flags & kFlagTypeAllowed))
            return false;
        return !((flags & kFlagTypeOnly) && !(tf & kTypeWanted));
    });
    if (!typesOk)
        return kReject;

    if (!(flags & kFlagNoHeights)) {
        TileGridIter<float> heightIt;
        TrnMapLookup(&heightIt, terrain, cells);
        const bool heightsOk = VisitRect(&heightIt, count, [&](float c) {
            if (flags & kFlagHigh)
                return !(c < zh + 120.0f);
            if (flags & (kFlagZoneHeight | kFlagAtOrAbove))
                return !(c < zh);
            return !(c > zh - 16.0f);
        });
        if (!heightsOk)
            return kReject;
    }

    if (flags & (kFlagGentle | kFlagSteep)) {
        TrnQueryNormal(TrnGetTerrainObject(terrain), p, normal);
        *haveNormal = true;
        const float flat = normal->x * normal->x + normal->y * normal->y;
        const float z2 = normal->z * normal->z;
        if (flags & kFlagGentle) {
            if (z2 < kSlopeLimit * flat)
                return kReject;
        } else if (!(kSteepLimit * flat >= z2)) {
            return kReject;
        }
    }
    if (h <= kImpostorRadius && TrnPointInFullShadow(TrnGetTerrainObject(terrain), p))
        return kAcceptImpostor;
    return kAccept;
}

// The instance of candidate k of a cell of a larger level blocks p when p
// lies within its clearance plus h.
bool Blocks(const Instance &i, const Vec2 &p, float h) {
    const float dx = p.x - i.position.x, dy = p.y - i.position.y;
    const float reach = i.entry->clearance + h;
    return dx * dx + dy * dy < reach * reach;
}

const Instance *InstanceOfCandidate(const Instance *block, uint32_t used, uint32_t k) {
    if (!((used >> k) & 1))
        return nullptr;
    return &block[std::popcount(used & ((1u << k) - 1))];
}

// Whether an instance of a larger level keeps p (radius h) of level L, cell
// (x, y) free: the parent cells, and the south or west neighbour of a
// parent whose candidate 0 or 1 reaches into this quarter.
bool Blocked(const ZnZoneMap *map, const Vec2 &p, float h, uint32_t level, int32_t x, int32_t y) {
    for (uint32_t m = level + 1; m < kZnLevels; ++m) {
        const uint32_t q = uint32_t(x & 1) + 2 * uint32_t(y & 1);
        x >>= 1;
        y >>= 1;
        const Instance *block = nullptr;
        uint32_t used = 0;
        const uint32_t n = ZnGridCell(map, m, x, y, &block, &used);
        for (uint32_t i = 0; i < n; ++i)
            if (Blocks(block[i], p, h))
                return true;
        const int32_t *bounds = map->grids[m].mapBounds;
        if (q == 1 && bounds[1] < y && ZnGridCell(map, m, x, y - 1, &block, &used)) {
            const Instance *i = InstanceOfCandidate(block, used, 0);
            if (i && Blocks(*i, p, h))
                return true;
        }
        if (q == 0 && bounds[0] < x && ZnGridCell(map, m, x - 1, y, &block, &used)) {
            const Instance *i = InstanceOfCandidate(block, used, 1);
            if (i && Blocks(*i, p, h))
                return true;
        }
    }
    return false;
}

void ExportHash(uint32_t level, int32_t x, int32_t y, uint32_t *hash) {
    *hash = uint32_t(y) ^ ((uint32_t(x) ^ (level << 8)) << 8);
}

IZones::CPlacementChunk *FindExported(const ZnPopulation &p, uint32_t level, int32_t x, int32_t y) {
    uint32_t hash = 0;
    ExportHash(level, x, y, &hash);
    return HashFind(&p.exported, hash, [&](const IZones::CPlacementChunk *c) {
        return c->level == level && c->x == x && c->y == y;
    });
}

// The record of model i of entry e, made on first use.
void *ModelRecord(ZnZones *zones, DefEntry *e, uint32_t i) {
    if (!e->records[i]) {
        if (e->level == 0) {
            e->records[i] = ZnGroundTextureGet(&zones->ground, e->names[i]);
        } else {
            ModelInfo *info = ZnModelInfoGet(&zones->models, e->names[i]);
            e->records[i] = info;
            e->impostorDistances[i] = std::fmin(info->visibleDistance, e->fadeStart);
        }
    }
    return e->records[i];
}

struct Candidate {
    Vec2 p;
    uint32_t modelIndex;
    uint32_t option;  // kAccept or kAcceptImpostor
    Vec3 normal;
    bool haveNormal;
};

void CreateInstance(ZnZones *zones, const Zone &zone, DefEntry *e, const Candidate &c, CRandom *g,
                    bool exportable, Instance *out) {
    ZnPopulation &pop = zones->population;
    const uint32_t flags = e->modelFlags[c.modelIndex];
    const TrnTerrain *terrain = pop.terrain;
    Instance i{};
    float ground = 0.0f;
    if (!(flags & kFlagZoneHeight) && terrain)
        TrnQueryAltitude(TrnGetTerrainObject(terrain), Circle{c.p.x, c.p.y, 0.0f}, &ground, nullptr);
    i.position = Vec3{c.p.x, c.p.y, (flags & kFlagZoneHeight) ? zone.height : ground};
    i.level = uint8_t(e->level);
    ASSERTMSG(c.modelIndex <= 255, "a zone model index above 255");
    i.modelIndex = uint8_t(c.modelIndex);
    i.occlusionTimer = 1.5f;
    i.alpha = 1.0f;
    i.entry = e;
    i.frameStamp = 0xFFFFFFFFu;
    const bool live = e->level >= 1 && !pop.exportOut;
    if (live) {
        i.model = ModelCreate(e->names[c.modelIndex], i.position, c.option == kAcceptImpostor ? 0x40 : 0, nullptr);
        ModelSetLayer(i.model, 8);
    }
    const float theta = RandomNextFloat(g) * kZnPopTwoPi;
    Vec3 n{0.0f, 0.0f, -1.0f};
    if (c.haveNormal)
        n = c.normal;
    else if (terrain)
        TrnQueryNormal(TrnGetTerrainObject(terrain), c.p, &n);
    Orient(flags, theta, n, &i.forward, &i.up);
    float scale = 1.0f;
    if (e->level >= 1) {
        if (e->scaleVariation != 0.0f) {
            const float f = (flags & kFlagShrink) ? RandomNextFloat(g) : 2.0f * RandomNextFloat(g);
            scale = std::nearbyint(((f - 1.0f) * e->scaleVariation + 1.0f) * 250.0f) * 0.004f;
        }
        i.alpha = ZnDistanceFade(&zones->map, i);
        if (live) {
            ModelSetPositionUp(i.model, i.position, i.forward, i.up);
            ModelSetScale(i.model, scale);
            ModelSetImpostorDistance(i.model, e->impostorDistances[c.modelIndex]);
            ModelSetAlpha(i.model, uint32_t(std::lround(i.alpha * 255.0f)));
        }
    } else {
        const auto *texture = static_cast<const IZones::GroundTexture *>(e->records[c.modelIndex]);
        i.groundId = texture ? texture->id : 0;
    }
    if (pop.exportOut && exportable && e->level >= 1 && !(flags & kFlagNoExport)) {
        const auto *info = static_cast<const ModelInfo *>(e->records[c.modelIndex]);
        const float radius = scale * info->radius;
        if (!(pop.exportSkip && radius == 0.0f))
            ArrayPush(pop.exportOut, ZnPlacementExport{info->name, i.position, i.forward, i.up, radius, scale});
    }
    *out = i;
}

// One work item: entry e of zone z over cell (x, y) of level L with the
// zone's coverage c of the cell.
void RunItem(ZnZones *zones, const Zone &z, DefEntry *e, uint32_t c, uint32_t level, int32_t x, int32_t y,
             bool exportable) {
    ZnPopulation &pop = zones->population;
    if (e->modelCount == 0)
        return;
    CRandom g;
    const uint32_t seed = ((((((uint32_t(x) << 4) ^ uint32_t(y)) << 8) ^ level) << 12) ^ z.seed);
    RandomSeed(&g, seed);
    const float s = float(96u << level);
    const float h = e->size;
    const float j = 0.4f * s - 2.0f * h;
    for (uint32_t k = 0; k < 5; ++k) {
        if ((pop.taken >> k) & 1)
            continue;
        const float v = Density(e->noiseType, &g, z.seed, x, y);
        if (v > 1.0f)
            continue;
        const float w = RandomNextFloat(&g);
        if (!(w <= v * e->density))
            continue;
        float ox, oy;
        if (e->noiseType == 4) {
            ox = oy = h + j;
        } else {
            ox = h + RandomNextFloat(&g) * j;
            oy = h + RandomNextFloat(&g) * j;
        }
        Candidate cand{};
        cand.p = Vec2{s * float(x) + s * kZonePattern[k][0] + ox, s * float(y) + s * kZonePattern[k][1] + oy};
        if (c != 3 && !ZnZoneContainsCircle(&pop, &z, cand.p, h))
            continue;
        if (level <= 3 && Blocked(&zones->map, cand.p, h, level, x, y))
            continue;
        const float r = RandomNextFloat(&g);
        uint32_t index = e->modelCount - 1;
        for (uint32_t i = 0; i < e->modelCount; ++i)
            if (e->choice[i] >= r) {
                index = i;
                break;
            }
        cand.modelIndex = index;
        cand.option = PlacementCheck(zones, cand.p, h, z.height, e->modelFlags[index], &cand.normal,
                                     &cand.haveNormal);
        if (cand.option == kReject)
            continue;
        ModelRecord(zones, e, index);
        CreateInstance(zones, z, e, cand, &g, exportable, &pop.placed[k]);
        pop.taken |= 1u << k;
    }
}

// The zones whose bounding rectangles reach the partition cell of cell
// (x, y) of a level, into the population's scratch list.
void ZonesOfCell(ZnZones *zones, uint32_t level, int32_t x, int32_t y) {
    ZnPopulation &pop = zones->population;
    pop.cellZones.count = 0;
    const int32_t *bounds = zones->map.grids[level].mapBounds;
    const int64_t dx = int64_t(x) - bounds[0], dy = int64_t(bounds[3]) - y - 1;
    if (dx < 0 || dy < 0)
        return;
    const uint32_t column = uint32_t(dx >> (4 - level)), row = uint32_t(dy >> (4 - level));
    if (column >= pop.partition.columns || row >= pop.partition.rows)
        return;
    const uint32_t cells[4] = {column, row, column + 1, row + 1};
    PartitionQueryRect(&pop.partition, cells);
    if (!pop.partition.results.count)
        return;
    PartitionCollect(&pop.partition, &pop.cellZones);
}

}  // namespace

uint32_t ZnPopulateCell(ZnZones *zones, uint32_t level, int32_t x, int32_t y, Instance *out, uint32_t *used) {
    ASSERT(zones && level < kZnLevels && out && used);
    ZnPopulation &pop = zones->population;
    *used = 0;
    pop.taken = 0;
    pop.placedCount = 0;
    ZonesOfCell(zones, level, x, y);
    // An export run lists the instances of each cell once, though the tiles'
    // windows overlap.
    bool exportable = false;
    if (pop.exportOut) {
        exportable = !FindExported(pop, level, x, y);
        if (exportable) {
            auto *chunk = new (pop.exportPool.Alloc()) IZones::CPlacementChunk{};
            chunk->level = level;
            chunk->x = x;
            chunk->y = y;
            uint32_t hash = 0;
            ExportHash(level, x, y, &hash);
            HashInsert(&pop.exported, chunk, hash);
        }
    }
    for (uint32_t i = 0; i < pop.cellZones.count; ++i) {
        const Zone *z = static_cast<const Zone *>(pop.cellZones.data[i]);
        // A zone without a definition is kept for its outline only.
        if (!z->def)
            continue;
        const uint32_t c = ZnZoneCellCoverage(&pop, z, level, x, y);
        if (!c)
            continue;
        for (uint32_t k = 0; k < z->def->count; ++k) {
            DefEntry *e = &z->def->entries[k];
            if (e->level == level)
                RunItem(zones, *z, e, c, level, x, y, exportable);
        }
    }
    uint32_t n = 0;
    for (uint32_t k = 0; k < 5; ++k)
        if ((pop.taken >> k) & 1)
            out[n++] = pop.placed[k];
    pop.placedCount = n;
    *used = pop.taken;
    return n;
}

// ---------------------------------------------------------------------------
// The zone-model table.
// ---------------------------------------------------------------------------
ModelInfo *ZnModelInfoGet(ZnModelTable *table, const char16_t *name) {
    ASSERT(table && name);
    const uint32_t hash = StrHashNoCaseW(name);
    if (ModelInfo *found =
            HashFind(&table->byName, hash, [&](const ModelInfo *m) { return StrCompareNoCaseW(m->name, name) == 0; }))
        return found;
    auto *info = new ModelInfo{};
    info->name = StrDupW(name);
    info->visibleDistance = kVisibleDefault;
    uint32_t error = 0;
    if (HFile file = ModelOpenCollision(name, &error)) {
        uint32_t meshFlags = 0;
        CArray<ModelExtentRecord> extents(8);
        ModelReadCollisionInfo(file, nullptr, &meshFlags, nullptr, &extents);
        HandleClose(HandleOf(file));
        for (uint32_t i = 0; i < extents.count; ++i) {
            const ModelExtentRecord &x = extents.data[i];
            if (x.kind == 0) {
                if (info->height == 0.0f)
                    info->height = x.top;
                const float g = std::fmax(2.0f * x.radius, x.top) * 5.2083335f * 1.3032253f;
                info->visibleDistance = g > kVisibleDefault ? std::fmin(g, kVisibleMost) : kVisibleDefault;
            } else if (x.kind == 1) {
                info->radius = x.radius;
                info->height = x.top;
            }
        }
        info->noOcclusionFade = (meshFlags & 0x40) ? 1 : 0;
    }
    HashInsert(&table->byName, info, hash);
    return info;
}

void ZnModelTableRelease(ZnModelTable *table) {
    while (ModelInfo *info = ListFirst(&table->byName.all)) {
        HashRemove(&table->byName, info);
        MemFree(info->name);
        delete info;
    }
}

// ---------------------------------------------------------------------------
// Export runs.
// ---------------------------------------------------------------------------
void ZnExportEnd(ZnPopulation *pop) {
    pop->exportOut = nullptr;
    pop->exportSkip = 0;
    while (IZones::CPlacementChunk *c = ListFirst(&pop->exported.all)) {
        HashRemove(&pop->exported, c);
        pop->exportPool.Free(c);
    }
}

void ZnExportPlacements(ZnZones *zones, uint32_t minLevel, uint32_t skipFlag, CArray<ZnPlacementExport> *out) {
    ASSERT(zones && minLevel >= 1 && minLevel <= 4 && out);
    ZnPopulation &pop = zones->population;
    ZnZoneMap &map = zones->map;
    pop.exportOut = out;
    pop.exportSkip = skipFlag;
    int32_t saved[kZnLevels][4] = {};
    for (uint32_t l = minLevel; l < kZnLevels; ++l) {
        for (uint32_t k = 0; k < 4; ++k)
            saved[l][k] = map.grids[l].window[k];
        ZnGridSetWindow(zones, l, nullptr);
    }
    // Tiles of the smallest level's window size; every larger level covers
    // the tile's parents and one cell more, so the larger instances that
    // block the smaller ones exist first.
    const IZones::LevelGrid &base = map.grids[minLevel];
    const int32_t *b = base.mapBounds;
    const int32_t tw = int32_t(base.width), th = int32_t(base.height);
    for (int32_t ty = b[1]; ty < b[3]; ty += th) {
        for (int32_t tx = b[0]; tx < b[2]; tx += tw) {
            int32_t windows[kZnLevels][4] = {};
            int32_t *w = windows[minLevel];
            w[0] = tx;
            w[1] = ty;
            w[2] = std::min(tx + tw, b[2]);
            w[3] = std::min(ty + th, b[3]);
            for (uint32_t l = minLevel + 1; l < kZnLevels; ++l) {
                const int32_t *below = windows[l - 1];
                const int32_t *lb = map.grids[l].mapBounds;
                int32_t *cur = windows[l];
                cur[0] = std::max((below[0] >> 1) - 1, lb[0]);
                cur[1] = std::max((below[1] >> 1) - 1, lb[1]);
                cur[2] = std::min((below[2] + 1) >> 1, lb[2]);
                cur[3] = std::min((below[3] + 1) >> 1, lb[3]);
            }
            for (uint32_t l = kZnLevels - 1; l >= minLevel; --l)
                ZnGridSetWindow(zones, l, windows[l]);
            for (uint32_t l = kZnLevels - 1; l >= minLevel; --l)
                ZnGridSetWindow(zones, l, nullptr);
        }
    }
    ZnExportEnd(&pop);
    for (uint32_t l = kZnLevels - 1; l >= minLevel; --l)
        ZnGridSetWindow(zones, l, saved[l]);
    map.listsOutOfDate = 1;
}
