// The Mission chunk: the view of the map's preview and three lists of
// placed points that the game view reads.
#include "Base/rtl/ExeBase.h"
#include "Engine/Map/MapApi.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Map/MapSettings.h"

namespace {

constexpr uint32_t kPlacedEntry = 13;  // lists 0 and 1: i32 x, i32 y, i8 angle, u32 value
constexpr uint32_t kPointEntry = 8;    // list 2: f32 x, f32 y

// Reads one list from the cursor. Its count is consumed whenever it is
// there; entries that do not all fit add nothing and are not skipped, so
// the next list is read from right after this count.
void ReadList(ByteReader *in, CArray<MapMissionPoint> *list, uint32_t entrySize) {
    if (!in->Has(2))
        return;
    const uint32_t count = in->U16();
    if (!in->Has(uint64_t(count) * entrySize))
        return;
    ArrayGrow(list, list->count + count, list->count);
    for (uint32_t i = 0; i < count; ++i) {
        MapMissionPoint p{};
        if (entrySize == kPlacedEntry) {
            p.x = float(in->I32());
            p.y = float(in->I32());
            p.angle = float(static_cast<int8_t>(in->U8())) * kMapMissionAngleStep;
            p.value = in->U32();
        } else {
            p.x = in->F32();
            p.y = in->F32();
        }
        ArrayPush(list, p);
    }
}

const MapMission *CurrentMission() {
    const CMap *map = MapGetCurrent();
    ASSERTMSG(map, "no map is loaded");
    return map ? &map->mission : nullptr;
}

}  // namespace

void MapMissionCreate(MapMission *mission) {
    for (CArray<MapMissionPoint> &list : mission->lists)
        ArrayPush(&list, MapMissionPoint{});
    mission->viewPos[0] = 0.0f;
    mission->viewPos[1] = 0.0f;
    mission->viewPos[2] = -7000.0f;
    mission->viewDir[0] = 0.0f;
    mission->viewDir[1] = 1.0f;
    mission->viewDir[2] = 0.0f;
}

int MapMissionLoad(MapMission *mission, uint32_t size, const void *data) {
    ByteReader in(data, size);
    if (!data || !in.Has(5) || in.U32() != kMapMissionMagic || in.U8() != kMapMissionVersion)
        return 0;
    if (!in.Has(kMapMissionHead - 5))
        return 0;
    for (float &v : mission->viewPos)
        v = in.F32();
    for (float &v : mission->viewDir)
        v = in.F32();
    ReadList(&in, &mission->lists[0], kPlacedEntry);
    ReadList(&in, &mission->lists[1], kPlacedEntry);
    ReadList(&in, &mission->lists[2], kPointEntry);
    return 1;
}

const MapMissionPoint *MapMissionGetPoint(const MapMission *mission, uint32_t list, uint32_t index) {
    ASSERTMSG(list < kMapMissionLists, "mission list above 2");
    if (list >= kMapMissionLists || index >= mission->lists[list].count)
        return nullptr;
    return &mission->lists[list].data[index];
}

uint32_t MapMissionGetCount(const MapMission *mission, uint32_t list) {
    ASSERTMSG(list < kMapMissionLists, "mission list above 2");
    return list < kMapMissionLists ? mission->lists[list].count : 0;
}

const MapMissionPoint *MapGetMissionPoint(uint32_t list, uint32_t index) {
    const MapMission *mission = CurrentMission();
    return mission ? MapMissionGetPoint(mission, list, index) : nullptr;
}

uint32_t MapGetMissionPointXY(uint32_t list, uint32_t index, Vec2 *point) {
    *point = Vec2{};
    const MapMissionPoint *p = MapGetMissionPoint(list, index);
    if (!p)
        return 0;
    *point = Vec2{p->x, p->y};
    return 1;
}

uint32_t MapGetMissionCount(uint32_t list) {
    const MapMission *mission = CurrentMission();
    return mission ? MapMissionGetCount(mission, list) : 0;
}

void MapGetStartView(Vec3 *position, Vec3 *direction) {
    const MapMission *mission = CurrentMission();
    if (!mission)
        return;
    *position = {mission->viewPos[0], mission->viewPos[1], mission->viewPos[2]};
    *direction = {mission->viewDir[0], mission->viewDir[1], mission->viewDir[2]};
}

// ---------------------------------------------------------------------------
// The Mission row. It has no destroy: the map frees the lists with itself.
// ---------------------------------------------------------------------------
void MapRowMissionCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    MapMissionCreate(&map->mission);
}

void MapRowMissionDestroy(uint32_t, CMap *) {}

int MapRowMissionLoad(uint32_t form, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                      const char16_t *, MsProgress *, CMap *map) {
    ASSERTMSG(form == kMapFormBloated, "Mission loads the full form only");
    return MapMissionLoad(&map->mission, size, data);
}

// The chunk is copied unchanged.
int MapRowMissionBloat(uint32_t, uint32_t, uint32_t, const void *, const char16_t *, MapBloatContext *, MsProgress *,
                       CArray<uint8_t> *) {
    return 1;
}
