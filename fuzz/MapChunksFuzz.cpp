// The readers of the small map chunks over any bytes: the first byte picks
// the reader (map settings, mission, collision, locations' full form,
// locations' expansion then its load, cube maps), the rest is the chunk.
// Whatever they accept must be consistent: settings keep their limits, an
// expanded Locations payload loads, a cube-map set has a texture for every
// sample. Seeds: fuzz/make_map_chunk_seeds.py.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Map/MapCollision.h"
#include "Engine/Map/MapCubeMap.h"
#include "Engine/Map/MapLocations.h"
#include "Engine/Map/MapSettings.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

void Settings(uint32_t size, const uint8_t *data) {
    MapParams p{};
    if (!MapParamsLoad(&p, u"Map0", size, data, 0))
        return;
    Check(std::isfinite(p.rect.minX) && std::isfinite(p.rect.maxY));
    Check(p.rect.maxX >= p.rect.minX && p.rect.maxY >= p.rect.minY);
    Check(double(p.rect.maxX) - p.rect.minX <= kMapMaxSide && double(p.rect.maxY) - p.rect.minY <= kMapMaxSide);
    Check((p.flags >> 24) != 0);
    Check((p.flags >> 24) < 3 || (p.flags & kMapFlagHighLevel));
}

void Mission(uint32_t size, const uint8_t *data) {
    MapMission m{};
    if (MapMissionLoad(&m, size, data))
        Check(size >= kMapMissionHead);
    for (uint32_t list = 0; list < 3; ++list)
        for (uint32_t i = 0; i < MapMissionGetCount(&m, list); ++i)
            Check(MapMissionGetPoint(&m, list, i) != nullptr);
}

void Collision(uint32_t size, const uint8_t *data) {
    CollData *coll = CollLoad(size, data, 1);
    if (!coll)
        return;
    CArray<PrPathPoint> points;
    CArray<Vec2> links;
    CollAppendPathPoints(coll, &points, &links);
    uint32_t inShapes = 0;
    for (const CollShape *s : coll->shapes)
        inShapes += s->pointCount;
    Check(points.count == inShapes && inShapes <= coll->points.count);
    Check(links.count <= 2 * points.count);
    CollDestroy(coll);
}

void Locations(uint32_t size, const uint8_t *data) {
    if (LocData *loc = LocLoad(size, data))
        LocDestroy(loc);
}

void LocationsExpanded(uint32_t size, const uint8_t *data) {
    CArray<uint8_t> out;
    if (!LocBloat(size, data, &out))
        return;
    LocData *loc = LocLoad(out.count, out.data);
    Check(loc != nullptr);  // every expansion the reader cannot read back is a fault
    LocDestroy(loc);
}

void CubeMaps(uint32_t size, const uint8_t *data) {
    CubeMapSet *set = CubeMapLoad(size, data, nullptr);
    if (!set)
        return;
    for (const CubeSample &s : set->samples)
        Check(s.texture != nullptr);
    Check(CubeMapGetFallback(set) != nullptr);
    CubeMapDestroy(set);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    // An exactly sized copy, so a read past the chunk is caught.
    const uint32_t n = static_cast<uint32_t>(size - 1);
    auto *chunk = static_cast<uint8_t *>(MEM_ALLOC(n ? n : 1, 0));
    if (n)
        memcpy(chunk, data + 1, n);
    const uint8_t *payload = n ? chunk : nullptr;
    switch (data[0] % 6) {
    case 0: Settings(n, payload); break;
    case 1: Mission(n, payload); break;
    case 2: Collision(n, payload); break;
    case 3: Locations(n, payload); break;
    case 4: LocationsExpanded(n, payload); break;
    default: CubeMaps(n, payload); break;
    }
    MemFree(chunk);
    return 0;
}
