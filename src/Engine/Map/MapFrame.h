// The map's frame: the calls MapUpdate, MapRender, MapRenderReflection and
// MapRenderSnapshot make into the map's modules, in one table of
// operations. A module's operations are called only when the map holds the
// module object and the table has them: the rows of modules that have not
// arrived (water, shore, zones, sounds, overlays) are
// empty until each module fills its own, in the order the frame already
// calls them. Tests replace the table with recording operations.
//
// Thread rules: the calling event context's thread.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/MapInt.h"

using MapDrawList = CArray<void *>;  // graphics models (HGrModel)

struct MapFrameOps {
    // Map sounds.
    void (*soundTarget)(CMap *map, const Vec3 &target);
    void (*soundEnable)(CMap *map, uint32_t second, uint32_t first);  // MapSoundEnable
    // Environment.
    void (*envUpdate)(CMap *map, float elapsed, const Vec3 &target, const Vec3 &direction);
    float (*envWaterLevel)(CMap *map);
    void (*envLighting)(CMap *map, const void **sun, const void **fog);
    float (*envFogDistance)(CMap *map);
    float (*envWindStrength)(CMap *map);
    void (*envAddSky)(CMap *map, MapDrawList *list);
    uint32_t (*envColor)(CMap *map);  // three bytes blue, green, red
    uint32_t (*envNeedsReflection)(CMap *map);
    uint32_t (*envWaterFlags)(CMap *map);  // bit 0 extra models, bit 1 props and zones, bit 2 terrain
    void (*envSelectLightZone)(CMap *map, uint32_t kind);  // EnvSelectLightZone
    HGrLightZone (*envLightZone)(CMap *map, uint32_t kind);
    void (*envSetFogScale)(CMap *map, float scale);  // map may be null: the scale is process-wide
    uint32_t (*envValue)(CMap *map);  // MapGetEnvironmentValue: the fog colour, as envColor
    // Water.
    float (*waterAltitude)(CMap *map);
    void (*waterAddSurface)(CMap *map, MapDrawList *list);
    void (*waterReflection)(CMap *map, MapDrawList *list);
    // Shore lines.
    void (*shoreUpdate)(CMap *map, const Vec3 &eye, float elapsed, float waterAltitude);
    void (*shoreLighting)(CMap *map, const void *sun, const void *fog);
    void (*shoreRender)(CMap *map, MapDrawList *list);
    // Visibility (always present).
    uint32_t (*visUpdate)(uint32_t *recomputed, uint32_t *waterVisible, float x, float y, float z, float threshold);
    void (*visMarkAllVisible)();
    uint32_t (*visDebugRender)();
    void (*visDebugModels)(MapDrawList *list);   // the entries' quads
    void (*visDebugPicture)(MapDrawList *list);  // the model of the ground picture
    // Terrain.
    void (*terrainLighting)(CMap *map, const void *sun, const void *fog);
    void (*terrainUpdate)(CMap *map, const Vec3 &eye, const Vec3 &target, uint32_t full);
    void (*terrainRender)(CMap *map, uint32_t pass, MapDrawList *list);
    // Props and zones.
    void (*propsUpdate)(CMap *map, const Vec3 &eye, const Vec3 &target, float fogDistance);
    void (*propsRender)(CMap *map, uint32_t pass, float elapsed, uint32_t frame, MapDrawList *list,
                        MapDrawList *second);
    void (*propsSetFade)(CMap *map, uint32_t on);  // PrSetFadeEnabled
    void (*propsSetViewDistanceFactor)(float factor);
    void (*zonesUpdate)(CMap *map, const Vec3 &eye, const Vec3 &target);
    void (*zonesRender)(CMap *map, uint32_t pass, float elapsed, float wind, uint32_t frame, MapDrawList *list);
    void (*zonesSetActive)(CMap *map, uint32_t on);  // ZnSetActive
    void (*zonesSetDetail)(uint32_t detail);
    // Overlays.
    void (*overlaysMarkRebuild)(CMap *map);
    void (*overlaysRender)(CMap *map, float elapsed, MapDrawList *list);
    // Path display.
    void (*pathRender)(CMap *map, MapDrawList *list);
    // Occluders: the count collected for a camera, their corners appended.
    uint32_t (*occludersCollect)(CMap *map, const Vec3 &camera, CArray<Vec3> *points);
    // Sound listener.
    void (*listener)(const Vec3 &position, const Vec3 &direction);
    // Graphics core.
    void (*endScene)();
    void (*setOccluders)(uint32_t count, const Vec3 *points);
    void (*group)(uint32_t count, void *const *models);
    void (*setLightZone)(uint32_t count, void *const *models, HGrLightZone zone);  // null: the default zone
    void (*viewChanged)(const Vec3 &eye, const Vec3 &direction);
    // The one-off picture without a target texture goes through the screen
    // post-processing (PostProcRender).
    void (*postProcRender)(MapDrawList *list, MapDrawList *overlays, uint32_t clear, uint32_t color);
    // The pass-collection of the partition's sight queries
    // (PartitionCollectPasses), which the props' update runs; empty until
    // the props arrive.
    void (*collectPasses)(CMap *map, MapDrawList *list);
};

// The table in use.
const MapFrameOps &MapGetFrameOps();

// Display preferences (process-wide).
enum : uint32_t {
    kMapPrefDebug = 0,       // 1: the visibility debug layer and the path display
    kMapPrefReflection = 1,  // reflection detail 0..3
    kMapPrefTerrain = 2,     // terrain detail
    kMapPrefHighDetail = 3,  // write only
};

// The path texture: the walkable byte grid (one byte a 96-unit cell) as an
// RGB 565 image of w2 x h2 pixels (the next powers of two, w2 at least h2,
// never below 4: the graphics core's smallest texture side).
void MapPathImage(uint32_t width, uint32_t height, const uint8_t *cells, uint32_t *w2, uint32_t *h2,
                  CArray<uint16_t> *pixels);
inline constexpr uint16_t kMapPathRed = 30720;  // red 15 of 31

#if VD_TEST_BUILD
// Replaces the table (null restores the map's own).
void MapSetFrameOpsForTest(const MapFrameOps *ops);
// The display preferences and the high-detail switch back to the start.
void MapResetPrefsForTest();
#endif
