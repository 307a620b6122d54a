// The Terrain, Path and PathEngine rows: the chunk operations of the
// terrain and path modules below the map.
#include "Base/rtl/ExeBase.h"
#include "Engine/Map/MapCollision.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/PropApi.h"
#include "Engine/Map/ZnApi.h"
#include "Engine/Path/PathApi.h"
#include "Engine/Services/MsRect.h"
#include "Engine/Terrain/TrnApi.h"

namespace {

void CheckFull(uint32_t form) {
    ASSERTMSG(form == kMapFormBloated, "map modules load the full form only");
}

}  // namespace

// ---------------------------------------------------------------------------
// Terrain. The zones are made before the terrain (the kind's order) and
// destroyed after it; they follow the terrain while it exists.
// ---------------------------------------------------------------------------
namespace {

void HandToZones(CMap *map) {
    if (map->zones)
        ZnSetTerrain(map->zones, map->terrain);
}

}  // namespace

void MapRowTerrainCreate(const MapSize *, uint32_t kind, uint32_t, MsProgress *, CMap *map) {
    ASSERTMSG(kind == kMapKindClient, "Client cannot create server maps");
    ASSERT(!map->terrain);
    map->terrain = TrnCreate(&map->settings, map->settings.flags);
    HandToZones(map);
}

void MapRowTerrainDestroy(uint32_t, CMap *map) {
    ASSERT(map->terrain);
    TrnDestroy(map->terrain);
    map->terrain = nullptr;
    HandToZones(map);
}

int MapRowTerrainLoad(uint32_t form, const char16_t *, uint32_t kind, uint32_t, uint32_t size, const void *data,
                      const char16_t *dependencies, MsProgress *progress, CMap *map) {
    CheckFull(form);
    ASSERTMSG(kind != kMapKindServer, "Clients cannot create server maps");
    if (kind != kMapKindClient)
        return 0;
    ASSERT(!map->terrain);
    map->terrain = TrnLoad(&map->settings, map->settings.flags, size, data, dependencies, progress);
    HandToZones(map);
    return map->terrain != nullptr;
}

// Expands the chunk in the first half of its share, then makes the
// expansion's terrain of the bytes just written in the second, for the
// chunks built from it later in the run.
int MapRowTerrainBloat(uint32_t form, uint32_t kind, uint32_t size, const void *data, const char16_t *dependencies,
                       MapBloatContext *context, MsProgress *progress, CArray<uint8_t> *out) {
    if (form != kMapFormBloated)
        return 1;
    ASSERTMSG(kind == kMapKindClient || kind == kMapKindEditorFull, "Clients cannot bloat server maps");
    const uint32_t before = out->count;
    MsProgressPush(progress, 0.5f);
    float rect[4];
    MapRectWords(context->settings.rect, rect);
    const int expanded = TrnDataBloat(rect, size, data, progress, out);
    MsProgressPop(progress);
    if (!expanded)
        return 0;
    const uint32_t written = out->count - before;
    const void *bytes = out->data + before;
    MsProgressPush(progress, 0.5f);  // of the chunk's share, from where the first half ended
    ASSERT(!context->terrain);
    context->terrain = TrnLoad(&context->settings, context->settings.flags, written, bytes, dependencies, progress);
    MsProgressPop(progress);
    return context->terrain != nullptr;
}

void MapRowTerrainBloatDone(MapBloatContext *context) {
    if (context->terrain) {
        TrnDestroy(context->terrain);
        context->terrain = nullptr;
    }
}

int MapBloatTerrainTexture(uint32_t size, const void *data, CArray<uint8_t> *output) {
    return TrnTextureBloat(size, data, output);
}

// ---------------------------------------------------------------------------
// Path.
// ---------------------------------------------------------------------------
namespace {

// The map id the path diagnostics print; 877 (no map) between maps.
uint32_t CurrentMapIdForPath() {
    const CMap *map = MapGetCurrent();
    return map ? map->mapId : 877;
}

}  // namespace

void MapRowPathCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->path);
    const Vec2 origin{0.0f, 0.0f};
    map->path = PathCreate(map->settings.guid, 1, &origin);
    PathSetMapRect(map->path, map->settings.rect);
    PathSetMapIdSource(CurrentMapIdForPath);
}

void MapRowPathDestroy(uint32_t, CMap *map) {
    ASSERT(map->path);
    PathDestroy(map->path);
    map->path = nullptr;
}

int MapRowPathLoad(uint32_t form, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                   const char16_t *, MsProgress *progress, CMap *map) {
    CheckFull(form);
    ASSERT(!map->path);
    map->path = PathLoad(map->settings.guid, size, data, progress);
    if (map->path)
        PathSetMapRect(map->path, map->settings.rect);
    PathSetMapIdSource(CurrentMapIdForPath);
    return map->path != nullptr;
}

// The path data is built from the terrain and props the run made earlier.
namespace {

void AppendPathPoints(const CArray<PrPathPoint> &from, PathBloatInput *input) {
    static_assert(sizeof(PrPathPoint) == sizeof(PathPropPoint));
    for (const PrPathPoint &p : from)
        ArrayPush(&input->points, PathPropPoint{p.x, p.y, p.z, p.plane, p.flags, p.link, p.targetPlane});
}

// What the path expansion reads of the map: the terrain's heights, the
// collision data's and the props' pathing points with their protected
// segments, the owning props of the pathing maps and the zone placements
// that block movement.
void GatherPathInput(MapBloatContext *context, PathBloatInput *input) {
    const uint32_t flags = context->settings.flags;
    input->terrainMode = flags >> 24;
    input->flags = flags;
    input->floodFlag = flags & 0x1;  // the terrain has a floor
    input->rect = context->settings.rect;
    TrnMapCopyHeights(TrnGetTerrainObject(context->terrain), &input->width, &input->height, &input->heights);
    CArray<PrPathPoint> points;
    CollAppendPathPoints(context->collision, &points, &input->protectedPoints);
    PrAppendPathData(context->props, &points, &input->protectedPoints);
    AppendPathPoints(points, input);
    uint32_t ownerCount = 0;
    const uint16_t *owners = PrGetPlaneOwners(context->props, &ownerCount);
    for (uint32_t i = 0; i < ownerCount; ++i)
        ArrayPush(&input->propList, owners[i]);
    if (context->zones) {
        CArray<ZnPlacementExport> placements;
        ZnGetPlacements(context->zones, 2, 1, &placements);
        for (const ZnPlacementExport &p : placements)
            ArrayPush(&input->placements, PathPlacement{p.position.x, p.position.y, p.radius});
    }
}

}  // namespace

int MapRowPathBloat(uint32_t form, uint32_t kind, uint32_t size, const void *data, const char16_t *,
                    MapBloatContext *context, MsProgress *progress, CArray<uint8_t> *out) {
    if (form != kMapFormBloated)
        return 1;
    ASSERTMSG(kind != kMapKindServer, "Only servers can bloat server maps");
    if (!context->terrain || !context->props || !data)
        return 0;
    PathBloatInput input;
    GatherPathInput(context, &input);
    return PathDataBloat(size, data, input, progress, out);
}

// ---------------------------------------------------------------------------
// PathEngine.
// ---------------------------------------------------------------------------
void MapRowPathEngineCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->pathEngine);
    map->pathEngine = PeCreate();
}

void MapRowPathEngineDestroy(uint32_t, CMap *map) {
    ASSERT(map->pathEngine);
    PeDestroy(map->pathEngine);
    map->pathEngine = nullptr;
}

int MapRowPathEngineLoad(uint32_t form, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                         const char16_t *, MsProgress *, CMap *map) {
    CheckFull(form);
    ASSERT(!map->pathEngine);
    map->pathEngine = PeLoad(size, data);
    return map->pathEngine != nullptr;
}

int MapRowPathEngineBloat(uint32_t form, uint32_t, uint32_t size, const void *data, const char16_t *,
                          MapBloatContext *, MsProgress *, CArray<uint8_t> *out) {
    if (form != kMapFormBloated)
        return 1;
    if (data)
        ArrayAppendBytes(out, data, size);
    return 1;
}
