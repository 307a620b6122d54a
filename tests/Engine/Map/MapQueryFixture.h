// The query tests' map: a client map of 6144 x 6144 units made current,
// whose props object holds `props` props of model "prop.mdl" (ordinal i at
// (100 (i + 1), 100)), not built.
#pragma once

#include "Engine/Map/MapInt.h"
#include "Engine/Map/PropInt.h"

inline CMap *MakeQueryMap(uint32_t props) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    const MapSize size{6144.0f, 6144.0f};
    CMap *map = MapDataCreate(kMapKindClient, &size, &progress);
    MapSetCurrent(map);
    map->settings.rect = MapRect{0.0f, 0.0f, 6144.0f, 6144.0f};
    for (uint32_t i = 0; i < props; ++i) {
        PrPlacement r{};
        r.position = Vec3{100.0f * float(i + 1), 100.0f, 0.0f};
        r.forward = Vec3{0.0f, 1.0f, 0.0f};
        r.up = Vec3{0.0f, 0.0f, -1.0f};
        r.scale = 1.0f;
        PrCreateProp(map->props, r, u"prop.mdl");
    }
    return map;
}
