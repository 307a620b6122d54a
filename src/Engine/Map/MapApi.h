// Map, environment, props and zones: the public face of the map module.
//
// The current map belongs to the calling event context. A map is one chunk
// container in the archive: stream 0 holds the compact form as downloaded,
// stream 1 the full form the client expands it into once and then loads.
// MapOpen loads stream 1, expanding stream 0 again once when stream 1 is
// missing or broken; a map that still fails becomes the 6144 x 6144 default
// map.
//
// Thread rules: MapOpen, MapUnload and the queries run on the calling event
// context's thread; the expansions (MapBloatFile, MapBloatTerrainTexture)
// touch only their arguments and the archive, on any thread.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/EnvApi.h"
#include "Engine/Services/MsProgress.h"

struct MapMissionPoint;

// Loads map `name` (a file path, an archive pseudo name, or "(null)" for the
// default map) as a client map and makes it current; the callback receives
// the progress. 0 only when no map could be made. REQUIRES: name not null.
int MapOpen(const char16_t *name, uint32_t flags, MsProgressProc callback, uint32_t user);
// Ends the map's sounds and destroys the current map.
void MapUnload();
uint32_t MapIsLoaded();
uint32_t MapGetId();
void MapSetId(uint32_t id);

// Expands a compact client map (chunk-file type 3) of archive file fileId
// and writes the full form as stream 1 of that file, only after a complete
// expansion; 0 on failure. output (may be null) receives the full form.
int MapBloatFile(uint32_t fileId, uint32_t size, const void *data, CArray<uint8_t> *output, MsProgressProc callback,
                 uint32_t user);
// Expands a compact terrain texture file into output through the terrain
// module.
int MapBloatTerrainTexture(uint32_t size, const void *data, CArray<uint8_t> *output);

// ---------------------------------------------------------------------------
// Queries on the current map. REQUIRES: a map is loaded (MapGetCubeMap
// answers null without one).
// ---------------------------------------------------------------------------
// The camera of the map's preview.
void MapGetStartView(Vec3 *position, Vec3 *direction);
// Point index of the mission's list 0..2 (null when index >= count), and
// the count. REQUIRES: list < 3.
const MapMissionPoint *MapGetMissionPoint(uint32_t list, uint32_t index);
uint32_t MapGetMissionCount(uint32_t list);
// The cube texture of the cube-map sample nearest to position, else a grey
// one the map makes once; the map keeps it (do not close it).
HGrTextureCube MapGetCubeTexture(const Vec3 &position);
// which 1: a new handle on the first sample's texture when that sample is
// marked for it; null otherwise. The caller closes it.
HGrTextureCube MapGetCubeMap(uint32_t which);

// ---------------------------------------------------------------------------
// The current map's terrain grids. REQUIRES: a map with a terrain, and a
// rectangle (inclusive bounds, rows from the north) within the grid.
// ---------------------------------------------------------------------------
// The height samples: (cells + 1) on each side.
void MapGetTerrainMap(TileGridIter<float> *it, const RectI &samples);
// The cells' type bytes, which index the terrain's value table and palette.
void MapGetTerrainMapRegion(TileGridIter<uint8_t> *it, const RectI &cells);
// One RGB 565 colour per type byte value, and their count.
const uint16_t *MapGetTerrainPalette(uint32_t *count);

// ---------------------------------------------------------------------------
// The frame. Draw lists hold graphics models (HGrModel). REQUIRES: a map is
// loaded (MapThaw, MapGetTerrainDetail, MapGetWaterAltitude and
// MapGetEnvironmentValue answer without one).
// ---------------------------------------------------------------------------
// Once per frame before rendering: updates the modules for the camera and
// writes the unit view direction; the visibility debug layer's result when
// the debug preference is 1, else 1.
uint32_t MapUpdate(const Vec3 &eye, const Vec3 &target, float elapsed, const Vec3 &up, Vec3 *viewDirection);
// Collects the map's models. REQUIRES: drawList; color when colorPresent.
void MapRender(CArray<void *> *drawList, CArray<void *> *second, float elapsed, uint32_t *colorPresent,
               uint32_t *color);
// The mirrored scene for reflecting water, into the map's draw list.
void MapRenderReflection(uint32_t extraCount, void *const *extra, float elapsed);
// Renders the map once from a camera (into texture, or through the screen
// post-processing) and restores the camera.
void MapRenderSnapshot(const Vec3 &eye, const Vec3 &target, const Vec3 &up, HGrTexture texture);
// mode bit 0: without the horizontal offset; bit 1: without the vertical
// one; bit 2: mirrored about the water altitude. REQUIRES: mode != 0.
void MapSetCamera(uint32_t mode, const Vec3 &eye, const Vec3 &target, const Vec3 &up, float waterAltitude);
void MapFreeze();
void MapThaw();
// Preferences: 0 the debug display, 1 reflection detail 0..3, 2 terrain
// detail, 3 high detail (set only). REQUIRES: type <= 2 to read, <= 3 to set.
uint32_t MapGetPref(uint32_t type);
void MapSetPref(uint32_t type, uint32_t value);
uint32_t MapGetTerrainDetail();
void MapTogglePathDisplay();
// Shows or hides the walkable map laid over the ground; the terrain's answer.
uint32_t MapTogglePathTexture();
// Flips whether the vis data refines the visibility heights; resets them.
void MapToggleDebugVisibility();
// Flips the current map's terrain chunk borders (a developer key command).
void MapToggleTerrainBorders();
void MapShowOcclusionPlanes();
// 0 the graphics core's default light zone, 1 and 2 the environment's.
void MapSelectLightZone(uint32_t kind);

// ---------------------------------------------------------------------------
// The current map's environment, for scripts and avatars. REQUIRES: a map
// is loaded.
// ---------------------------------------------------------------------------
// Copies the settings of the environment tagged targetTag over the one
// tagged sourceTag (the default when none carries it).
void MapEnvFade(uint32_t sourceTag, uint32_t targetTag, float seconds);
// textures: four particle texture names.
void MapEnvStartFireworks(const char16_t *const *textures, const char16_t *nightSky, const char16_t *sound,
                          uint32_t palette);
void MapEnvStopFireworks();
// which 0: the lighting blended at the camera's target; 1: the default
// environment's. REQUIRES: which <= 1.
void MapGetLightParams(uint32_t which, EnvLightParams *out);
float MapGetWaterAltitude();
uint32_t MapGetEnvironmentValue();
