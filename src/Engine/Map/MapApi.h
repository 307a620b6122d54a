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
#include "Base/rtl/Color.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/EnvApi.h"
#include "Engine/Services/MsParams.h"
#include "Engine/Services/MsProgress.h"

struct MapMissionPoint;
struct AgentPosition;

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
// 1 and the place of that point; 0 and (0, 0) when there is none.
// REQUIRES: list < 3.
uint32_t MapGetMissionPointXY(uint32_t list, uint32_t index, Vec2 *point);
// 1 and the point of entry index of the Locations chunk's list (0 or 1);
// 0 and (0, 0) when the map has no such entry.
uint32_t MapGetLocation(uint32_t list, uint32_t index, Vec2 *point);
// The cube texture of the cube-map sample nearest to position, else a grey
// one the map makes once; the map keeps it (do not close it).
HGrTextureCube MapGetCubeTexture(const Vec3 &position);
// which 1: a new handle on the first sample's texture when that sample is
// marked for it; null otherwise. The caller closes it.
HGrTextureCube MapGetCubeMap(uint32_t which);

// ---------------------------------------------------------------------------
// Altitude, rays, sight, paths and surfaces of the current map. The terrain,
// path, props and sight modules answer; the outside path-finding library
// takes over altitude and path questions while it is loaded. World z grows
// downward: a smaller altitude is higher. REQUIRES: a map is loaded.
// ---------------------------------------------------------------------------
struct TrnSampleRect;

// The map rectangle.
void MapGetRect(MapRect *rect);
// 1 and the highest ground (plane 0) or prop surface under a disc of the
// radius about the point (and the normal when asked). A point outside the
// rectangle is logged and clamped onto it first. altitude may be null.
int MapQueryAltitude(const MapPoint &point, float *altitude, float radius, Vec3 *normal);
// The altitude of MapQueryAltitude, 0 when it fails.
float MapGetAltitude(const MapPoint &point, float radius);
// The terrain's altitude under the disc. REQUIRES: it touches the terrain.
float MapGetTerrainAltitude(const Vec2 &point, float radius);
// The terrain's normal averaged over the disc on plane 0 (a point outside
// the rectangle answers for the nearest point on it); (0, 0, -1) on a
// prop's plane.
void MapGetTerrainNormal(const MapPoint &point, Vec3 *normal, float radius);
// The same query under the name the terrain's callers know (footprints).
void MapQueryTerrainNormal(const MapPoint &point, Vec3 *normal, float radius);
// Footstep class: on a prop's plane 28, 40, 12 or 0 from the model's file
// flags 0x100, 0x10, 0x80; on the ground the surface code & 0x3c, 4 when
// that is 0; 0 off the terrain.
uint32_t MapGetSurfaceKind(const MapPoint &point);
// The first prop or ground hit within 25,000 units: 1 with the point and
// its plane; else 0 with both zeroed.
int MapCastRay(const Vec3 &origin, const Vec3 &direction, Vec3 *hit, uint32_t *plane);
// The nearest prop whose bounds and drawn models the ray meets within
// *distance (which is shortened): 1 and its ordinal.
int MapPickProp(const Vec3 &origin, const Vec3 &direction, float *distance, uint32_t *prop);
// 1 when sight data (kind mask: flags & 0xC, 0 meaning 0x8), or with flag
// 0x10 the ground, blocks the segment; *fraction of the way to the first
// block, else 1. radius > 0 fattens the sight test. Identical ends: 0.
uint32_t MapLineOfSight(const Vec3 &from, const Vec3 &to, uint32_t flags, float *fraction, float radius = 0.0f);
// The sight state of the placed model with that id (a door open or shut).
void MapSetSightBlocker(uint32_t id, uint32_t state);
// 1 when the segment meets the ground, with the fraction of the way.
int MapIntersectTerrain(const Vec3 &from, const Vec3 &to, float *fraction);
// The ground points along the line, appended.
void MapQueryTerrainLine(const Vec3 &from, const Vec3 &to, CArray<Vec3> *out);

// The distance along walkable ground, at most limit + 1 (limit + 1 when no
// path is found); straight: the 2-D distance. Symmetric in a and b.
float MapGetPathDistance(const MapPathPoint &a, const MapPathPoint &b, float limit, uint32_t straight);
// The points of a walk along direction (x and y). REQUIRES: maxPoints,
// count and points; the walk never returns more than maxPoints.
void MapWalkDirection(const MapPoint &from, const Vec2 &direction, uint32_t mode, uint32_t maxPoints,
                      uint32_t *count, MapPathPoint *points);
// A path from `from` to `to` (straight when the straight walk reaches an
// open `to`). REQUIRES: maxPoints, count and points.
void MapFindPath(const MapPoint &from, const MapPoint &to, uint32_t mode, uint32_t maxPoints, uint32_t *count,
                 MapPathPoint *points);
float MapPathQuery(const MapPoint &from, const MapPoint &to);
uint32_t MapIsPointOpen(const MapPoint &point);
uint32_t MapIsOnPathMap(const MapPoint &point);
// Opens or closes the path plane of a prop's sub-surface; nothing when no
// prop has the id or the sub-surface has no plane.
void MapSetPropPlaneOpen(uint32_t propId, uint32_t subSurface, uint32_t open);
uint32_t MapIsPathMapEmpty();

// The agents' pathing queries over the current map, in the agents' position
// records. Without a current map or pathing data the world is open ground:
// straight distances, walks and routes that reach their end, sweeps that hit
// nothing and every point open.
// The path distance of MapGetPathDistance.
float MapPathDistance(const AgentPosition &from, const AgentPosition &to, float limit, uint32_t straight);
// The points where a walk along vector changes plane or ends (the start
// alone for a zero vector). REQUIRES: maxPoints, count and points.
void MapPathCast(const AgentPosition &from, const Vec2 &vector, uint32_t flags, uint32_t maxPoints, uint32_t *count,
                 AgentPosition *points);
// Up to maxPoints waypoints toward to, ending at or short of it; identical
// points give the target alone. The search takes no cost limit (limit is
// kept for the callers' sake). REQUIRES: maxPoints, count and points.
void MapPathWalk(const AgentPosition &from, const AgentPosition &to, float limit, uint32_t maxPoints, uint32_t *count,
                 AgentPosition *points);
// Seconds (>= 0; FLT_MAX when nothing is met) a circle of radius moving
// with velocity travels inside bounds {minX, minY, maxX, maxY} before it
// touches an obstacle of the pathing data, with the obstacle's centre and
// radius (+infinity and 0 when none).
float MapPathSweep(const AgentPosition &position, const Vec2 &velocity, float radius, const float bounds[4],
                   Vec2 *hitPoint, float *hitDistance);
// 1 when the position lies inside a trapezoid as it stands and in no
// obstacle.
uint32_t MapPathIsValid(const AgentPosition &position);
// 1 when point location finds a trapezoid for the position, exactly or
// within 50 units.
uint32_t MapPathIsNear(const AgentPosition &position);

// Pass-throughs to the terrain. which 0: a terrain chunk (3072, 3072), 1: a
// sample cell (96, 96). REQUIRES: which <= 1.
void MapGetTerrainCellSize(Vec2 *out, uint32_t which);
// The samples of the whole terrain: {0, 0, width + 1, height + 1}.
void MapTerrainQueryInit(TrnSampleRect *samples);
// The samples of a world rectangle {x0, y0, x1, y1}, centred on the nearest
// sample, clipped, widened to multiples of alignment; 1 when not empty.
// centre and size may be null. REQUIRES: samples.
int MapTerrainQuery(const float rect[4], uint32_t alignment, TrnSampleRect *samples, uint32_t centre[2],
                    int32_t size[2]);
// The terrain's value table, which the type bytes index.
const uint32_t *MapGetTerrainMapData(uint32_t *count);
void MapTerrainSetUpdate(uint32_t value);
void MapTerrainSetUpdateMode(uint32_t mode);  // REQUIRES: mode <= 2
// The light texture of the terrain chunk holding the cell, or null; the
// caller closes it.
HGrTexture MapGetTerrainLight(int32_t cellX, int32_t cellY);
void MapToggleTerrainWireframe();

// Props by ordinal or by id (an unknown id changes nothing).
// REQUIRES: index below the prop count.
const char16_t *MapGetPropName(uint32_t index);
void MapPropResetTexture(uint32_t propId, uint32_t slot);
void MapPropPlaySequence(uint32_t propId, uint32_t sequenceId, uint32_t flags);
// values: the five colour adjustment words.
void MapPropSetStyle(uint32_t propId, const uint32_t *values);
// Draws into the prop's texture: texture, key, 1 for texture slot 2.
using MapPropSkinProc = void (*)(HGrTexture texture, uint32_t key, uint32_t secondSlot);
void MapPropSetSkin(uint32_t propId, uint32_t key, MapPropSkinProc proc);
// The commands of gadgets built into the map, by prop id (an unknown id
// changes nothing): a sequence played with prop flags; the colours of a
// team colour record; colour channel 1 or 2 back to the model's own; the
// paint callback (texture, data, 1 with the emblem's slot), null removing
// it; bit 0 of the prop's path element set (clear 0) or cleared (clear 1);
// the sight state (1 or 2) of its sight blockers.
void MapPropPlayAnimation(uint32_t propId, uint32_t animationId, uint32_t flags);
void MapPropSetTeamColor(uint32_t propId, const ColorShift *record);
void MapPropResetColor(uint32_t propId, uint32_t channel);
void MapPropSetPaintCallback(uint32_t propId, uint32_t data, MapPropSkinProc callback);
void MapPropSetPathFlag(uint32_t propId, uint32_t element, uint32_t clear);
void MapPropSetSightState(uint32_t propId, uint32_t state);
// Steps the props' display mode 0 -> 6 -> 0; the previous mode.
uint32_t MapCyclePropDisplay();

// ---------------------------------------------------------------------------
// Overlays: decals laid on the ground or on a prop's walkable surface
// (selection rings, blob shadows). Handles of kind "HMapOverlay"; closing
// the last one destroys the overlay. The geometry is cut again lazily at
// the next render after a move, a resize or a camera move. An overlay that
// outlives its map keeps its settings and draws nothing.
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HMapOverlay);

// Stage flags: alpha pulse (p0 amplitude, p1 phase, p2 frequency), the
// other blend, scale pulse (p3, p4, p5), the texture operation's bit 3,
// rotation (p6 radians a second).
enum : uint32_t {
    kMapOverlayAlphaPulse = 0x1,
    kMapOverlayAltBlend = 0x2,
    kMapOverlayScalePulse = 0x4,
    kMapOverlayOpBit = 0x8,
    kMapOverlayRotate = 0x10,
};
struct MapOverlayPosition {
    float x, y;
    uint32_t plane;  // 0 the ground, else a prop's path plane
    uint32_t word;
};
struct MapOverlayStageParam {
    uint32_t stage;
    uint32_t index;  // 0..6
    float value;
};

// A circle at the origin (radius at least 1); stageFlags may be null.
HMapOverlay MapOverlayCreateCircle(uint32_t stageCount, const HGrTexture *textures, float radius,
                                   const uint32_t *stageFlags);
// REQUIRES: max > min on both axes; a side below 1 is widened to 1.
HMapOverlay MapOverlayCreateRect(const MapRect &rect, uint32_t stageCount, const HGrTexture *textures,
                                 const uint32_t *stageFlags);
// A new handle on the stage's texture. REQUIRES: stage below the count.
HGrTexture MapOverlayGetTexture(HMapOverlay overlay, uint32_t stage);
void MapOverlayHide(HMapOverlay overlay);
void MapOverlayShow(HMapOverlay overlay);
// color: R, G, B, A.
void MapOverlaySetColor(HMapOverlay overlay, const uint8_t color[4]);
void MapOverlaySetAlpha(HMapOverlay overlay, uint8_t alpha);
// REQUIRES: stages and indices in range; amplitudes in (0, 1], frequencies
// >= 0, every alpha-pulsing stage pulsing as the one before it.
void MapOverlaySetStageParams(HMapOverlay overlay, uint32_t count, const MapOverlayStageParam *params);
void MapOverlaySetPosition(HMapOverlay overlay, const MapOverlayPosition &position, const Vec2 &direction);
// REQUIRES: scale <= 1; the texture repeats 1 / scale times as often.
void MapOverlaySetTextureScale(HMapOverlay overlay, float scale);
void MapOverlaySetRadius(HMapOverlay overlay, float radius);
void MapOverlaySetRect(HMapOverlay overlay, const MapRect &rect);
// REQUIRES: stage below the count.
void MapOverlaySetTexture(HMapOverlay overlay, uint32_t stage, HGrTexture texture);

// The current map's view range, in world units: mode 0 3000, 1 5000, 2
// 5,000,000 (the developer camera widens it). REQUIRES: mode <= 2 and a map
// is loaded.
void MapSetViewRange(uint32_t mode);
float MapGetViewRange();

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
// The zone instances and ground-cover tufts the last MapRender drew
// (ZnGetDrawn), appended to out; nothing without a current map or zones.
struct ZnDrawn;
void MapGetZonesDrawn(CArray<ZnDrawn> *out);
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
// A cinematic runs (on = 1): the map freezes its ambient updates as
// MapFreeze does; on = 0 thaws it as MapThaw does. Without a map, nothing.
void MapSetCinematicMode(uint32_t on);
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
// The visible-cell bits of a sight set (0, 1) at a level (0..4), as the
// partition's sight queries read them: rows of (400 >> level) bits padded to
// 32-bit words. Null without a loaded map.
const uint32_t *MapVisGetCellBits(uint32_t set, uint32_t level);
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
// The server's environment override: six environment archive file ids and
// a mode (0 or 1), or none. Kept as the last request until the override
// drawing is built; MapEnvOverrideGet answers the mode and copies the files
// (-1 and nothing without an override).
void MapEnvOverrideSet(const uint32_t files[6], uint32_t mode);
void MapEnvOverrideClear();
int32_t MapEnvOverrideGet(uint32_t files[6]);
// 0 when the current map's pathing data do not match the game server's; the
// map keeps no server digest yet, so it answers 1.
uint32_t MapPathingInSync();
// textures: four particle texture names.
void MapEnvStartFireworks(const char16_t *const *textures, const char16_t *nightSky, const char16_t *sound,
                          uint32_t palette);
void MapEnvStopFireworks();
// which 0: the lighting blended at the camera's target; 1: the default
// environment's. REQUIRES: which <= 1.
void MapGetLightParams(uint32_t which, EnvLightParams *out);
float MapGetWaterAltitude();
// The current map's environment records for the avatars' shadows: which 0
// fills a MapEnvLightRecord (colours as bytes blue, green, red, alpha; the
// intensity on the 0..255 scale), which 1 a MapEnvSunRecord (the sun's unit
// direction and its elevation in radians). Without a map or an environment:
// a white light over a black shade, and the sun straight overhead.
// REQUIRES: which <= 1.
struct MapEnvLightRecord {
    uint8_t shadowColor[4];
    float shadowBias;
    uint8_t lightColor[4];
    float intensity;
};
struct MapEnvSunRecord {
    float direction[3];
    float intensity;
    float elevation;
};
static_assert(sizeof(MapEnvSunRecord) == 20, "the sun record is five words");
void MapGetEnvRecord(uint32_t which, void *out);
// The environment's current fog colour, three bytes blue, green, red (0
// without a map or an environment), for the avatars.
uint32_t MapGetEnvironmentValue();
