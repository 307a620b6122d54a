// The map's frame: per-frame update, the draw lists, the mirrored pass for
// reflecting water, the one-off snapshot, the camera, and the display
// preferences fanned out to the modules.
#include "Engine/Map/MapFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Base/rtl/Log.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapSoundApi.h"
#include "Engine/Map/MapOccluders.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/PropApi.h"
#include "Engine/Map/WaterApi.h"
#include "Engine/Map/ShoreApi.h"
#include "Engine/Map/ZnApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/PostProc.h"
#include "Engine/Path/PathApi.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Terrain/TrnApi.h"
#include "Img/ImgApi.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kListenerReach = 360.0f;
constexpr uint32_t kUpdatedOnce = 1;  // update flags bit 0: updated since current or since a snapshot
constexpr uint32_t kSceneEnded = 2;   // bit 1: the one scene end done
// Bits of the map's renderFlags. This one lets MapRender draw the overlays; a snapshot clears it
// for its picture and puts it back afterwards.
constexpr uint32_t kRenderOverlays = 1;
// Set again by each MapUpdate from the visibility result. It gates the shore, the water surface,
// the colour MapRender returns and the whole mirrored pass.
constexpr uint32_t kRenderWater = 2;
const Vec3 kDown{0.0f, 0.0f, -1.0f};  // up in the world frame (altitude grows towards -z)

// ---------------------------------------------------------------------------
// The map's own operations.
// ---------------------------------------------------------------------------
uint32_t OccludersOf(CMap *map, const Vec3 &camera, CArray<Vec3> *points) {
    return OccludersCollect(map->occluders, camera, points);
}

void TerrainLighting(CMap *map, const void *sun, const void *fog) {
    TrnSetLighting(map->terrain, sun, fog);
}
// Shiny ground reflects the map's environment cube nearest to the chunk; a
// map without cube maps gives none and the terrain keeps its grey cube.
HGrTextureCube TerrainCube(const Vec3 &point) {
    const CMap *map = MapGetCurrent();
    return map && map->cubeMaps ? MapGetCubeTexture(point) : nullptr;
}
void TerrainUpdate(CMap *map, const Vec3 &eye, const Vec3 &target, uint32_t full) {
    // The source is set without a map, so TerrainCube looks up the current map itself when it is
    // called.
    TrnTexSetCubeSource(TerrainCube);
    TrnUpdate(map->terrain, eye, target, full);
}
void TerrainRender(CMap *map, uint32_t pass, MapDrawList *list) {
    // The main view draws the chunks the sight sweep may see; the mirrored
    // pass sees from elsewhere and takes every chunk.
    int32_t chunkX = 0, chunkY = 0;
    // In the mirrored pass the masks are null and the chunk origin stays 0, 0.
    const uint32_t *masks = pass == 0 ? MapGetVisibilityMasks(0, kMapVisChunkKind, nullptr, &chunkX, &chunkY) : nullptr;
    TrnRender(map->terrain, pass, list, masks, chunkX, chunkY);
}
void PathDisplay(CMap *map, MapDrawList *list) {
    if (PathIsDisplayOn(map->path))
        PathRenderDisplay(map->path, list);
}
void EndScene() {
    GrDeviceFlush(nullptr);
}
// The draw lists hold model handles as plain pointers, hence the cast. An empty range makes no
// call.
void Group(uint32_t count, void *const *models) {
    if (count)
        GrModelsSetView(count, reinterpret_cast<const HGrModel *>(models));
}
// A null zone puts the models in the default zone rather than leaving them with the one they had.
void SetLightZone(uint32_t count, void *const *models, HGrLightZone zone) {
    if (!count)
        return;
    if (zone)
        GrModelSetLightZone(count, reinterpret_cast<const HGrModel *>(models), zone);
    else
        GrModelSetDefaultLightZone(count, reinterpret_cast<const HGrModel *>(models));
}
// A snapshot without a target texture: the screen post-processing clears
// and draws the list (a one-off, so the copies cost nothing that matters).
void PostProcDraw(MapDrawList *list, MapDrawList *overlays, uint32_t clear, uint32_t color) {
    CArray<HGrModel> models, overlay;
    for (uint32_t i = 0; i < list->count; ++i)
        ArrayPush(&models, static_cast<HGrModel>(list->data[i]));
    // A null overlay list skips the loop and is passed on as null, which keeps it distinct from an
    // empty list.
    for (uint32_t i = 0; overlays && i < overlays->count; ++i)
        ArrayPush(&overlay, static_cast<HGrModel>(overlays->data[i]));
    PostProcRender(&models, overlays ? &overlay : nullptr, clear, &color);
}
// Props: without fog (no environment, or one that gives no distance)
// nothing nearer than the props' own view limit is out of sight.
void PropsUpdate(CMap *map, const Vec3 &eye, const Vec3 &target, float fogDistance) {
    PrSetView(map->props, eye, target, fogDistance > 0.0f ? fogDistance : kInf);
}
void PropsRender(CMap *map, uint32_t pass, float elapsed, uint32_t frame, MapDrawList *list, MapDrawList *second) {
    PrRender(map->props, pass, elapsed, frame, list, second);
}
void PropsSetFade(CMap *map, uint32_t on) {
    PrSetFadeEnabled(map->props, on);
}
void PropsSetViewDistanceFactor(float factor) {
    // The fraction is dropped: 1.5 would arrive as 1. MapSetPref passes 2 or 1.
    PrSetViewDistanceFactor(uint32_t(factor));
}
// The environment: blended once a frame, its sky and clouds drawn around
// the camera, its lights and fog read by the terrain.
void EnvUpdateOp(CMap *map, float elapsed, const Vec3 &target, const Vec3 &direction) {
    EnvUpdate(map->environment, elapsed, target, direction);
}
float EnvWaterLevelOp(CMap *map) {
    return EnvGetWaterLevel(map->environment);
}
// Gives pointers into the environment's current state, not copies. MapUpdate asks for them after
// the environment's own update, so terrain and shore read this frame's values.
void EnvLightingOp(CMap *map, const void **sun, const void **fog) {
    *sun = &map->environment->current.light;
    *fog = &map->environment->current.fog;
}
float EnvFogDistanceOp(CMap *map) {
    return EnvGetFogDistance(map->environment);
}
float EnvWindStrengthOp(CMap *map) {
    return EnvGetWindStrength(map->environment);
}
void EnvAddSkyOp(CMap *map, MapDrawList *list) {
    // Uses the eye kept by the last MapUpdate, so that has to run first. In the mirrored pass this
    // is still the real eye, not the mirrored one.
    const Vec3 eye{map->lastEye[0], map->lastEye[1], map->lastEye[2]};
    EnvRender(map->environment, eye, list);
}
uint32_t EnvColorOp(CMap *map) {
    return EnvGetFogColour(map->environment);
}
uint32_t EnvNeedsReflectionOp(CMap *map) {
    return EnvNeedsReflection(map->environment);
}
uint32_t EnvWaterFlagsOp(CMap *map) {
    return map->environment->current.water.flags;
}
void EnvSelectLightZoneOp(CMap *map, uint32_t kind) {
    EnvSelectLightZone(map->environment, kind);
}
// Kind 0, or any other number but 1 and 2, gives null, which SetLightZone takes as the default
// zone.
HGrLightZone EnvLightZoneOp(CMap *map, uint32_t kind) {
    const EnvLights &lights = map->environment->lights;
    return kind == 1 ? lights.zoneA : kind == 2 ? lights.zoneB : nullptr;
}
// The map is ignored and may be null: MapSetPref calls this even when no map is current.
void EnvSetFogScaleOp(CMap *, float scale) {
    EnvSetFogScale(scale);
}
// The water: its surface height, its disc in the draw list, and the
// reflection pass drawing the list into its target.
float WaterAltitudeOp(CMap *map) {
    return WaterGetLevel(map->water);
}
void WaterAddSurfaceOp(CMap *map, MapDrawList *list) {
    WaterAddToList(map->water, list);
}
void WaterReflectionOp(CMap *map, MapDrawList *list) {
    WaterRenderReflection(map->water, list->count, reinterpret_cast<const HGrModel *>(list->data));
}
void SoundTarget(CMap *map, const Vec3 &target) {
    MapSoundUpdate(map->sounds, target);
}
void SoundEnable(CMap *map, uint32_t second, uint32_t first) {
    MapSoundEnable(map->sounds, second, first);
}
void ShoreFrame(CMap *map, const Vec3 &eye, float elapsed, float waterAltitude) {
    ShoreUpdate(map->shore, eye, elapsed, waterAltitude);
}
// The foam takes the environment's sun over its ambient light.
void ShoreLighting(CMap *map, const void *sun, const void *) {
    // The cast relies on the pointer having come from EnvLightingOp, which points it at the light
    // parameters.
    const auto *light = static_cast<const EnvLightParams *>(sun);
    ShoreSetLight(map->shore, EnvGetSunDirection(map->environment), light->sunColour, light->sunIntensity,
                  light->ambientColour, light->ambientIntensity);
}
void ShoreDraw(CMap *map, MapDrawList *list) {
    ShoreRender(map->shore, list);
}
void ZonesUpdate(CMap *map, const Vec3 &eye, const Vec3 &target) {
    ZnUpdate(map->zones, eye, target);
}
void ZonesRender(CMap *map, uint32_t pass, float elapsed, float wind, uint32_t frame, MapDrawList *list) {
    ZnRender(map->zones, pass, elapsed, wind, frame, list);
}
void ZonesSetActive(CMap *map, uint32_t on) {
    ZnSetActive(map->zones, on);
}
void OverlaysRender(CMap *map, float elapsed, MapDrawList *list) {
    // Tested here because MapRender checks the render flag but not whether the map has overlays.
    if (map->overlays)
        MapOverlayListRender(map->overlays, map, elapsed, list);
}
void ViewChanged(const Vec3 &eye, const Vec3 &direction) {
    ModelViewChanged(eye.x, eye.y, eye.z, direction.x, direction.y, direction.z);
}

// The table starts out zeroed, so an operation not filled in stays null. The callers in the frame
// code test an entry before calling it; collectPasses is left null here, and MapRender passes over
// it.
MapFrameOps MakeOwnOps() {
    MapFrameOps ops{};
    ops.envUpdate = EnvUpdateOp;
    ops.envWaterLevel = EnvWaterLevelOp;
    ops.envLighting = EnvLightingOp;
    ops.envFogDistance = EnvFogDistanceOp;
    ops.envWindStrength = EnvWindStrengthOp;
    ops.envAddSky = EnvAddSkyOp;
    ops.envColor = EnvColorOp;
    ops.envNeedsReflection = EnvNeedsReflectionOp;
    ops.envWaterFlags = EnvWaterFlagsOp;
    ops.envSelectLightZone = EnvSelectLightZoneOp;
    ops.envLightZone = EnvLightZoneOp;
    ops.envSetFogScale = EnvSetFogScaleOp;
    // Shares the function of envColor: MapGetEnvironmentValue returns the fog colour as it is,
    // while MapRender masks it and sets the top byte.
    ops.envValue = EnvColorOp;
    ops.waterAltitude = WaterAltitudeOp;
    ops.waterAddSurface = WaterAddSurfaceOp;
    ops.waterReflection = WaterReflectionOp;
    ops.soundTarget = SoundTarget;
    ops.soundEnable = SoundEnable;
    ops.shoreUpdate = ShoreFrame;
    ops.shoreRender = ShoreDraw;
    ops.shoreLighting = ShoreLighting;
    ops.visUpdate = MapVisUpdate;
    ops.visMarkAllVisible = MapVisMarkAllVisible;
    ops.visDebugRender = MapVisDebugRender;
    ops.visDebugModels = MapVisDebugModels;
    ops.visDebugPicture = MapVisDebugPicture;
    ops.terrainLighting = TerrainLighting;
    ops.terrainUpdate = TerrainUpdate;
    ops.terrainRender = TerrainRender;
    ops.propsUpdate = PropsUpdate;
    ops.propsRender = PropsRender;
    ops.propsSetFade = PropsSetFade;
    ops.propsSetViewDistanceFactor = PropsSetViewDistanceFactor;
    ops.zonesUpdate = ZonesUpdate;
    ops.zonesRender = ZonesRender;
    ops.zonesSetActive = ZonesSetActive;
    ops.zonesSetDetail = ZnSetDetail;
    ops.overlaysMarkRebuild = MapOverlaysMarkAll;
    ops.overlaysRender = OverlaysRender;
    ops.pathRender = PathDisplay;
    ops.occludersCollect = OccludersOf;
    ops.listener = SndSetListener;
    ops.endScene = EndScene;
    ops.setOccluders = GrTransAddOccluders;
    ops.group = Group;
    ops.setLightZone = SetLightZone;
    ops.viewChanged = ViewChanged;
    ops.postProcRender = PostProcDraw;
    return ops;
}

const MapFrameOps kOwnOps = MakeOwnOps();
// Never null, since the test setter turns a null argument back into the own table. The functions
// below can therefore use it without a check.
const MapFrameOps *g_ops = &kOwnOps;

// Display preferences and the frame's kept storage.
struct FrameState {
    // The value 1 turns on the visibility drawing in MapUpdate and MapRender; other values are
    // merely kept.
    uint32_t debug = 0;
    // How much the mirrored pass draws besides the sky: 0 nothing, 1 the terrain if the water's
    // flags ask for it, 2 whatever the flags ask for, 3 everything.
    uint32_t reflection = 2;
    // Holds 0 or 1, the state last applied, so that MapSetPref can tell a real change from a
    // repeat.
    uint32_t highDetail = 0;
    // Emptied and filled again by HandOccluders, which runs for the main view and for the mirrored
    // one.
    CArray<Vec3> occluderPoints{21};
    uint32_t pathTextureShown = 0;
    CArray<uint16_t> pathPixels{64};
};

// Built on first use and shared by all maps, so the preferences outlive a change of map and can be
// set before one is loaded.
FrameState &Frame() {
    static FrameState s;
    return s;
}

// Exact comparison on purpose: the smallest camera move counts as a change and has the overlays
// rebuilt.
bool SameVec(const float *a, const Vec3 &b) {
    return a[0] == b.x && a[1] == b.y && a[2] == b.z;
}
void Store(float *a, const Vec3 &b) {
    a[0] = b.x;
    a[1] = b.y;
    a[2] = b.z;
}
Vec3 Load(const float *a) {
    return {a[0], a[1], a[2]};
}

// normalise(v) with the table square root; a zero vector stays zero.
Vec3 FastNormal(const Vec3 &v) {
    float length = v.x * v.x + v.y * v.y + v.z * v.z;
    if (length == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    // Works in place: the variable holds the squared length before the call and the length after
    // it. For (3, 0, 4) it goes from 25 to about 5, and the result is about (0.6, 0, 0.8).
    MathFastSqrt(&length);
    return {v.x / length, v.y / length, v.z / length};
}

// Collects for the eye kept by MapUpdate, also when called from the mirrored pass. It does nothing
// for a map without occluders.
void HandOccluders(CMap *map) {
    const MapFrameOps &ops = *g_ops;
    if (!map->occluders || !ops.occludersCollect)
        return;
    FrameState &f = Frame();
    // Without this the points of the previous call would be handed over again.
    ArrayTruncate(&f.occluderPoints, 0);
    const uint32_t count = ops.occludersCollect(map, Load(map->lastEye), &f.occluderPoints);
    if (count && ops.setOccluders)
        ops.setOccluders(count, f.occluderPoints.data);
}

// Groups the tail of the list from the given index, leaving earlier models in the group they have.
// With 40 models and a first index of 30, ten are grouped; an empty tail makes no call.
void GroupList(MapDrawList *list, uint32_t first) {
    if (g_ops->group && list->count > first)
        g_ops->group(list->count - first, list->data + first);
}

}  // namespace

const MapFrameOps &MapGetFrameOps() {
    return *g_ops;
}

#if VD_TEST_BUILD
// The pointer is kept, not the contents, so a test's table must live until it is replaced. Null
// restores the own table.
void MapSetFrameOpsForTest(const MapFrameOps *ops) {
    g_ops = ops ? ops : &kOwnOps;
}

void MapResetPrefsForTest() {
    FrameState &f = Frame();
    // The two model switches are counted, so they are undone only if high detail had turned them
    // on.
    if (f.highDetail) {
        ModelForceHighestLod(false);
        ModelSuppressImpostors(false);
    }
    f.debug = 0;
    f.reflection = 2;
    f.highDetail = 0;
    f.pathTextureShown = 0;
}
#endif

// ---------------------------------------------------------------------------
// The camera.
// ---------------------------------------------------------------------------
void MapSetCamera(uint32_t mode, const Vec3 &eye, const Vec3 &target, const Vec3 &up, float waterAltitude) {
    ASSERTMSG(mode != 0, "a camera mode");
    Vec3 e = eye, t = target;
    // Bit 0 takes the eye's horizontal offset out of both points, which keeps the view direction.
    // Eye (100, 50, -20) and target (110, 50, -20) become (0, 0, -20) and (10, 0, -20). The target
    // has to move first, while the eye still holds its offset.
    if (mode & 1) {
        t.x -= e.x;
        t.y -= e.y;
        e.x = e.y = 0.0f;
    }
    // Bit 1 does the same for the height, again target before eye.
    if (mode & 2) {
        t.z -= e.z;
        e.z = 0.0f;
    }
    // Bit 2 mirrors both heights in the water plane, after any shift above. With the water at -10
    // an eye at -30 comes to 10. The up vector is used as given, so the caller chooses one that
    // suits the mirrored view.
    if (mode & 4) {
        e.z = waterAltitude - (e.z - waterAltitude);
        t.z = waterAltitude - (t.z - waterAltitude);
    }
    // Replaces the current view matrix. A caller that needs the old one pushes it first, as
    // MapRender and MapRenderReflection do.
    GrTransLoadIdentity(GR_TRANS_VIEW);
    GrTransLookAt(GR_TRANS_VIEW, e, t, up);
}

// ---------------------------------------------------------------------------
// The update.
// ---------------------------------------------------------------------------
uint32_t MapUpdate(const Vec3 &eye, const Vec3 &target, float elapsed, const Vec3 &up, Vec3 *viewDirection) {
    CMap *map = MapGetCurrent();
    ASSERTMSG(map, "a current map");
    const MapFrameOps &ops = *g_ops;
    FrameState &f = Frame();

    // 1, 2.
    ++map->frameNumber;
    if (map->sounds && ops.soundTarget)
        ops.soundTarget(map, target);
    // Equal eye and target give a zero direction, which is passed on to the environment and the
    // listener as it is.
    const Vec3 direction = FastNormal(Vec3Sub(target, eye));
    if (viewDirection)
        *viewDirection = direction;
    // 3, 4.
    if (map->environment && ops.envUpdate)
        ops.envUpdate(map, elapsed, target, direction);
    // Asked after the environment's update and handed to the shore. A map without water counts as
    // altitude 0.
    const float waterAltitude = map->water && ops.waterAltitude ? ops.waterAltitude(map) : 0.0f;
    if (map->shore && ops.shoreUpdate)
        ops.shoreUpdate(map, eye, elapsed, waterAltitude);
    // 5. Without an environment there is no water: the threshold is never met.
    const float waterLevel = map->environment && ops.envWaterLevel ? ops.envWaterLevel(map) : -kInf;
    // Both stay 0 when there is no terrain or no visibility operation; the water then counts as
    // unseen and the terrain gets a full update.
    uint32_t recomputed = 0, waterVisible = 0;
    // The environment's level counts upwards while world z falls with altitude, so the sign is
    // turned. Without an environment the threshold becomes plus infinity.
    if (map->terrain && ops.visUpdate)
        ops.visUpdate(&recomputed, &waterVisible, eye.x, eye.y, eye.z, -waterLevel);
    // Changes the water bit alone; the overlay bit belongs to other code and has to survive.
    map->renderFlags = (map->renderFlags & ~kRenderWater) | (waterVisible ? kRenderWater : 0);
    // 6.
    if (!(map->updateFlags & kUpdatedOnce) && ops.visMarkAllVisible)
        ops.visMarkAllVisible();
    // Done once for a map: the snapshot clears the other update bit but leaves this one set.
    if (!(map->updateFlags & kSceneEnded)) {
        if (ops.endScene)
            ops.endScene();
        map->updateFlags |= kSceneEnded;
    }
    // 7.
    if (map->environment && ops.envLighting) {
        // Stay null if the operation gives nothing. They are fetched before the terrain's update
        // below, so that runs with this frame's lighting set.
        const void *sun = nullptr, *fog = nullptr;
        ops.envLighting(map, &sun, &fog);
        if (map->terrain && ops.terrainLighting)
            ops.terrainLighting(map, sun, fog);
        if (map->shore && ops.shoreLighting)
            ops.shoreLighting(map, sun, fog);
    }
    // 8.
    const uint32_t full = (map->updateFlags & kUpdatedOnce) && recomputed ? 0 : 1;
    // The last argument is 0 only when the map has been updated before and the visibility was
    // recomputed this time. A first update, or the first after a snapshot, passes 1.
    if (map->terrain && ops.terrainUpdate)
        ops.terrainUpdate(map, eye, target, full);
    // Without an environment the fog distance is 0, which PropsUpdate turns into no limit at all.
    if (map->props && ops.propsUpdate)
        ops.propsUpdate(map, eye, target,
                        map->environment && ops.envFogDistance ? ops.envFogDistance(map) : 0.0f);
    if (map->zones && ops.zonesUpdate)
        ops.zonesUpdate(map, eye, target);
    // 9. The listener stands at most 360 units before the target.
    if (ops.listener) {
        Vec3 position = eye;
        // In a frozen map the listener stays at the eye itself, however far the target is.
        if (!map->frozen) {
            const Vec3 toTarget = Vec3Sub(target, eye);
            const float distanceSq = toTarget.x * toTarget.x + toTarget.y * toTarget.y + toTarget.z * toTarget.z;
            // Squares are compared, so no root is needed. With the eye 200 units from the target
            // the offset is the whole way and the listener stands at the eye; at 1000 units it
            // stands 360 before the target, on the line to the eye.
            const Vec3 offset = distanceSq <= kListenerReach * kListenerReach
                                    ? toTarget
                                    : Vec3{direction.x * kListenerReach, direction.y * kListenerReach,
                                           direction.z * kListenerReach};
            position = Vec3Sub(target, offset);
        }
        ops.listener(position, direction);
    }
    // 10.
    if (!SameVec(map->lastEye, eye) || !SameVec(map->lastTarget, target) || !SameVec(map->lastUp, up)) {
        if (ops.overlaysMarkRebuild)
            ops.overlaysMarkRebuild(map);
        // Stored only after the comparison, or a move would never be noticed. MapRender, the
        // mirrored pass, the sky and the occluders take their camera from these fields.
        Store(map->lastEye, eye);
        Store(map->lastTarget, target);
        Store(map->lastUp, up);
    }
    // 11.
    map->updateFlags |= kUpdatedOnce;
    // With debugging on, the result is that of the debug drawing; otherwise it is 1.
    if (f.debug == 1 && ops.visDebugRender)
        return ops.visDebugRender();
    return 1;
}

// ---------------------------------------------------------------------------
// The draw lists.
// ---------------------------------------------------------------------------
void MapGetZonesDrawn(CArray<ZnDrawn> *out) {
    ASSERT(out);
    const CMap *map = MapGetCurrent();
    // Without a map or zones the caller's array is left untouched.
    if (map && map->zones)
        ZnGetDrawn(map->zones, out);
}

// Draws from the state MapUpdate left: the kept camera, the frame number and the render flags.
// Call it after an update. The second list may be null and goes to the props alone.
void MapRender(MapDrawList *drawList, MapDrawList *second, float elapsed, uint32_t *colorPresent, uint32_t *color) {
    ASSERTMSG(drawList, "a draw list");
    ASSERTMSG(!colorPresent || color, "a colour for the colour flag");
    CMap *map = MapGetCurrent();
    ASSERTMSG(map, "a current map");
    const MapFrameOps &ops = *g_ops;
    const FrameState &f = Frame();

    // 1.
    const float wind = map->environment && ops.envWindStrength ? ops.envWindStrength(map) : 0.0f;
    if (map->props && ops.propsRender)
        ops.propsRender(map, 0, elapsed, map->frameNumber, drawList, second);
    if (map->zones && ops.zonesRender)
        ops.zonesRender(map, 0, elapsed, wind, map->frameNumber, drawList);
    // 2, 3.
    if ((map->renderFlags & kRenderOverlays) && ops.overlaysRender)
        ops.overlaysRender(map, elapsed, drawList);
    if (map->terrain && ops.terrainRender)
        ops.terrainRender(map, 0, drawList);
    // The shore depends on the water being seen, not only on the map having one.
    if ((map->renderFlags & kRenderWater) && map->shore && ops.shoreRender)
        ops.shoreRender(map, drawList);
    // 4.
    if (f.debug == 1 && ops.visDebugModels)
        ops.visDebugModels(drawList);
    if (map->path && ops.pathRender)
        ops.pathRender(map, drawList);
    if (ops.collectPasses)
        ops.collectPasses(map, drawList);
    HandOccluders(map);
    // 5. Sky and water around the camera without its horizontal offset,
    // grouped apart and lit by the environment's second zone.
    GroupList(drawList, 0);
    if (second)
        GroupList(second, 0);
    // The lists were grouped under the real camera; the push saves that view for the pop below.
    GrTransPush(GR_TRANS_VIEW);
    // Mode 1 puts the eye at x and y 0, so sky and water stay around the viewer wherever the
    // camera goes. The water altitude is not used in this mode.
    MapSetCamera(1, Load(map->lastEye), Load(map->lastTarget), Load(map->lastUp), 0.0f);
    // Marks where sky and water begin, so that the grouping and the light zone below reach them
    // and not the models before. With 120 models in the list, the new ones start at index 120.
    const uint32_t first = drawList->count;
    if (map->environment && ops.envAddSky)
        ops.envAddSky(map, drawList);
    if ((map->renderFlags & kRenderWater) && map->water && ops.waterAddSurface)
        ops.waterAddSurface(map, drawList);
    GroupList(drawList, first);
    // Zone 2 is selected just for the sky and water, and zone 0 is selected again before
    // returning.
    MapSelectLightZone(2);
    // A map without an environment passes null, which means the default zone.
    if (ops.setLightZone)
        ops.setLightZone(drawList->count - first, drawList->data + first,
                         map->environment && ops.envLightZone ? ops.envLightZone(map, 2) : nullptr);
    MapSelectLightZone(0);
    GrTransPop(GR_TRANS_VIEW, 1);
    // 6, 7.
    if (f.debug == 1 && ops.visDebugPicture)
        ops.visDebugPicture(drawList);
    if (colorPresent) {
        *colorPresent = (map->renderFlags & kRenderWater) ? 1 : 0;
        // The colour is written only when water is seen; otherwise the caller's value stays, so it
        // should be set beforehand. The top byte is forced to opaque: 0x12345678 becomes
        // 0xFF345678.
        if (*colorPresent)
            *color = ((map->environment && ops.envColor ? ops.envColor(map) : 0) & 0xFFFFFF) | 0xFF000000u;
    }
}

// Draws the view mirrored in the water plane into the water's target. It reads the camera and the
// water bit of the last MapUpdate and returns before touching the view stack when no reflection is
// needed. The extra models are the caller's own and may be absent.
void MapRenderReflection(uint32_t extraCount, void *const *extra, float elapsed) {
    CMap *map = MapGetCurrent();
    ASSERTMSG(map, "a current map");
    const MapFrameOps &ops = *g_ops;
    if (!(map->renderFlags & kRenderWater) || !map->environment || !ops.envNeedsReflection ||
        !ops.envNeedsReflection(map))
        return;
    // 1, 2.
    const uint32_t flags = ops.envWaterFlags ? ops.envWaterFlags(map) : 0;
    GrTransPush(GR_TRANS_VIEW);
    const float altitude = map->water && ops.waterAltitude ? ops.waterAltitude(map) : 0.0f;
    const Vec3 eye = Load(map->lastEye), target = Load(map->lastTarget);
    // Looks from the eye mirrored in the water plane. The up vector is the world's, not the
    // camera's own, so a rolled camera does not roll the reflection.
    MapSetCamera(4, eye, target, kDown, altitude);
    // The same mirroring as in MapSetCamera, repeated because the models are told the eye and
    // direction as vectors and not through the matrix.
    const Vec3 mirroredEye{eye.x, eye.y, altitude - (eye.z - altitude)};
    const Vec3 mirroredTarget{target.x, target.y, altitude - (target.z - altitude)};
    // The models keep this mirrored eye when the pass returns, so whoever draws the main view next
    // must announce its own, as the snapshot does.
    if (ops.viewChanged)
        ops.viewChanged(mirroredEye, FastNormal(Vec3Sub(mirroredTarget, mirroredEye)));
    // 3.
    MapDrawList *list = &map->drawList;
    // The list is the map's own and is shared with the snapshot: it has to be empty on entry and
    // is emptied again at the end.
    ASSERTMSG(list->count == 0, "an empty draw list for the reflection");
    const uint32_t detail = Frame().reflection;
    const float wind = ops.envWindStrength ? ops.envWindStrength(map) : 0.0f;
    // The water's flags choose what is mirrored: bit 0 the extra models, bit 1 props and zones,
    // bit 2 the terrain. Level 3 draws all of them whatever the flags say.
    if (detail >= 2) {
        if (extraCount && ((flags & 1) || detail == 3))
            for (uint32_t i = 0; i < extraCount; ++i)
                ArrayPush(list, extra[i]);
        if ((flags & 2) || detail == 3) {
            if (map->props && ops.propsRender)
                ops.propsRender(map, 1, elapsed, map->frameNumber, list, nullptr);
            if (map->zones && ops.zonesRender)
                ops.zonesRender(map, 1, elapsed, wind, map->frameNumber, list);
        }
    }
    // The terrain is allowed one level earlier than the rest. Level 1 with flags 7 draws the
    // terrain alone; level 2 with flags 5 draws the extra models and the terrain, but no props or
    // zones.
    if (((detail >= 1 && (flags & 4)) || detail == 3) && map->terrain && ops.terrainRender)
        ops.terrainRender(map, 1, list);
    // 4.
    HandOccluders(map);
    // Has to come before the next camera is set, since these models belong to the mirrored view
    // with its horizontal offset.
    GroupList(list, 0);
    // Mode 5 joins the mirroring with the shift to x and y 0, for the sky. It overwrites the view
    // set above, so the one pop at the end still restores the original.
    MapSetCamera(5, eye, target, kDown, altitude);
    const uint32_t first = list->count;
    if (ops.envAddSky)
        ops.envAddSky(map, list);
    GroupList(list, first);
    // The list is drawn here, so it must stay filled until this call returns.
    if (map->water && ops.waterReflection)
        ops.waterReflection(map, list);
    ArrayTruncate(list, 0);
    GrTransPop(GR_TRANS_VIEW, 1);
}

// Takes one picture from another camera and then puts the map back to the one it had. Both updates
// pass an elapsed time of 0, so no time goes by, although the frame number rises by two.
void MapRenderSnapshot(const Vec3 &eye, const Vec3 &target, const Vec3 &up, HGrTexture texture) {
    CMap *map = MapGetCurrent();
    ASSERTMSG(map, "a current map");
    const MapFrameOps &ops = *g_ops;
    // 1.
    map->updateFlags &= ~kUpdatedOnce;
    // Saved now, because the update below overwrites these fields with the snapshot's camera.
    const Vec3 savedEye = Load(map->lastEye), savedTarget = Load(map->lastTarget), savedUp = Load(map->lastUp);
    ASSERTMSG(map->drawList.count == 0, "an empty draw list for the snapshot");
    // 2. Materials count as ready and nothing is drawn as an impostor, so
    // the one picture is complete.
    Vec3 direction{};
    // With the update bit cleared, this marks everything visible and updates the terrain in full
    // for the new camera.
    MapUpdate(eye, target, 0.0f, up, &direction);
    // Counted, so the matching call below leaves impostors suppressed if the high detail
    // preference has already done so.
    ModelSuppressImpostors(true);
    ModelSetCaptureMode(1);
    MapRenderReflection(0, nullptr, 0.0f);
    // Undoes the mirrored eye that the reflection may have left with the models.
    if (ops.viewChanged)
        ops.viewChanged(eye, direction);
    // 3.
    const uint32_t renderFlags = map->renderFlags;
    map->renderFlags &= ~kRenderOverlays;
    // Starts at 0 because MapRender leaves the colour alone when no water is seen; the target is
    // then cleared to 0.
    uint32_t colorPresent = 0, color = 0;
    MapRender(&map->drawList, nullptr, 0.0f, &colorPresent, &color);
    // Puts back the overlay bit alone, and only if it was set before.
    map->renderFlags = (map->renderFlags & ~kRenderOverlays) | (renderFlags & kRenderOverlays);
    ModelSuppressImpostors(false);
    ModelSetCaptureMode(0);
    // 4.
    if (texture) {
        // The clear and the models go to the given texture. The flush comes before the target is
        // reset, so the drawing is finished while the texture is still bound.
        GrDeviceSetRenderTarget(nullptr, texture, 1);
        GrDeviceClear(nullptr, 1, &color);
        GrDeviceRenderModels(nullptr, map->drawList.count, reinterpret_cast<const HGrModel *>(map->drawList.data), 0);
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, nullptr, 1);
    } else if (ops.postProcRender) {
        // The colour flag decides whether the screen is cleared, so without visible water no clear
        // is asked for.
        ops.postProcRender(&map->drawList, nullptr, colorPresent, color);
    }
    // 5.
    ArrayTruncate(&map->drawList, 0);
    // Cleared a second time so that the restoring update again marks everything visible and does
    // the terrain in full, instead of keeping what was worked out for the snapshot's camera.
    map->updateFlags &= ~kUpdatedOnce;
    MapUpdate(savedEye, savedTarget, 0.0f, savedUp, &direction);
}

// ---------------------------------------------------------------------------
// Display settings.
// ---------------------------------------------------------------------------
uint32_t MapGetPref(uint32_t type) {
    // High detail can be set but not read back here.
    ASSERTMSG(type <= kMapPrefTerrain, "a readable map preference");
    const FrameState &f = Frame();
    switch (type) {
    case kMapPrefDebug: return f.debug;
    case kMapPrefReflection: return f.reflection;
    // This one lives with the terrain's preferences and not in the frame state.
    case kMapPrefTerrain: return TrnPrefsGet(2);
    default: return 0;
    }
}

void MapSetPref(uint32_t type, uint32_t value) {
    FrameState &f = Frame();
    const MapFrameOps &ops = *g_ops;
    // May be null: the values are kept, and what needs a live map is skipped or given null.
    CMap *map = MapGetCurrent();
    switch (type) {
    case kMapPrefDebug: f.debug = value; break;
    case kMapPrefReflection:
        f.reflection = value;
        // The terrain keeps its own copy of the reflection level, so the two are set together.
        TrnPrefsSet(1, value);
        break;
    case kMapPrefTerrain:
        TrnPrefsSet(2, value);
        // Storing the preference does not change a terrain already loaded, so it is applied to
        // that one here.
        if (CTerrain *terrain = map && map->terrain ? TrnGetTerrainObject(map->terrain) : nullptr)
            TrnPrefsApply(terrain);
        break;
    case kMapPrefHighDetail: {
        // Any value but 0 counts as on, so 1 followed by 5 is no change.
        const uint32_t on = value ? 1 : 0;
        if (on == f.highDetail)
            break;  // the model switches are counted: on and off alternate
        f.highDetail = on;
        // The fog scale is the environment module's, kept for maps to come.
        if (ops.envSetFogScale)
            ops.envSetFogScale(map, on ? 1.55f : 1.0f);
        if (ops.zonesSetDetail)
            ops.zonesSetDetail(on ? 2 : 1);
        if (ops.propsSetViewDistanceFactor)
            ops.propsSetViewDistanceFactor(on ? 2.0f : 1.0f);
        TrnSetDetailFactor(on ? 2 : 1);
        // Called without a map too, with a null terrain.
        TrnSetLodDistance(map ? map->terrain : nullptr, on ? 10.0f : 1.0f);
        ModelForceHighestLod(on != 0);
        ModelSuppressImpostors(on != 0);
        break;
    }
    default: ASSERTMSG(false, "a map preference 0..3"); break;
    }
}

// Sets the map up for a camera led by a cinematic. The frozen mark also moves the sound listener
// to the eye in MapUpdate. Unlike MapThaw it needs a current map, which MapSetCinematicMode checks
// before calling.
void MapFreeze() {
    CMap *map = MapGetCurrent();
    ASSERTMSG(map, "a current map");
    const MapFrameOps &ops = *g_ops;
    map->frozen = 1;
    if (map->terrain)
        TrnSetUpdateMode(map->terrain, 1);
    if (map->props && ops.propsSetFade)
        ops.propsSetFade(map, 0);
    if (map->zones && ops.zonesSetActive)
        ops.zonesSetActive(map, 0);
    // Switches off the second of the two sound settings and leaves the first on; MapThaw turns
    // both on.
    if (map->sounds && ops.soundEnable)
        ops.soundEnable(map, 0, 1);
}

void MapThaw() {
    CMap *map = MapGetCurrent();
    // The map may have gone since the freeze, and then there is nothing to undo.
    if (!map)
        return;
    const MapFrameOps &ops = *g_ops;
    map->frozen = 0;
    if (map->terrain) {
        TrnSetUpdateMode(map->terrain, 0);
        // Goes beyond reversing the freeze: after the mode is back at 0, updating is switched on
        // explicitly.
        TrnSetUpdate(map->terrain, 1);
    }
    if (map->props && ops.propsSetFade)
        ops.propsSetFade(map, 1);
    if (map->zones && ops.zonesSetActive)
        ops.zonesSetActive(map, 1);
    if (map->sounds && ops.soundEnable)
        ops.soundEnable(map, 1, 1);
}

void MapSetCinematicMode(uint32_t on) {
    // A cinematic may begin before the map has loaded or after it went.
    if (!MapGetCurrent())
        return;
    if (on)
        MapFreeze();
    else
        MapThaw();
}

// Gives 0 when there is no map or no terrain.
uint32_t MapGetTerrainDetail() {
    const CMap *map = MapGetCurrent();
    return map && map->terrain ? TrnGetDetail(map->terrain) : 0;
}

void MapTogglePathDisplay() {
    CMap *map = MapGetCurrent();
    ASSERTMSG(map, "a current map");
    if (map->path)
        PathToggleDisplay(map->path, PathIsDisplayOn(map->path) ? 0 : 1, 0);
}

void MapToggleDebugVisibility() {
    MapVisSetDataEnabled(MapVisGetDataEnabled() ? 0 : 1);
    MapVisReset();
}

void MapToggleTerrainBorders() {
    CMap *map = MapGetCurrent();
    if (map && map->terrain)
        TrnToggleChunkBorders(map->terrain);
}

void MapShowOcclusionPlanes() {
    LogPrintf(0, "Occlusion plane rendering is only enabled for Dev. build versions.");
}

// Has no effect without a map or an environment, so MapRender can call it unconditionally.
void MapSelectLightZone(uint32_t kind) {
    ASSERTMSG(kind <= 2, "a light zone 0..2");
    CMap *map = MapGetCurrent();
    if (map && map->environment && g_ops->envSelectLightZone)
        g_ops->envSelectLightZone(map, kind);
}

// A map without water gives 0, which cannot be told from water lying at 0.
float MapGetWaterAltitude() {
    CMap *map = MapGetCurrent();
    return map && map->water && g_ops->waterAltitude ? g_ops->waterAltitude(map) : 0.0f;
}

uint32_t MapGetEnvironmentValue() {
    CMap *map = MapGetCurrent();
    return map && map->environment && g_ops->envValue ? g_ops->envValue(map) : 0;
}

// ---------------------------------------------------------------------------
// The path texture.
// ---------------------------------------------------------------------------
namespace {

// Gives 1 for 0 and 1, 4 for 4 and 8 for 5. The argument must not exceed 2^31, the largest power
// the result can hold.
uint32_t FrameNextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

}  // namespace

void MapPathImage(uint32_t width, uint32_t height, const uint8_t *cells, uint32_t *w2, uint32_t *h2,
                  CArray<uint16_t> *pixels) {
    // Both sides are at least 4, and the width is never less than the height. A grid 100 wide and
    // 300 high becomes 512 by 512; one 300 wide and 100 high becomes 512 by 128.
    const uint32_t h = std::max(FrameNextPowerOfTwo(height), 4u);
    const uint32_t w = std::max({h, FrameNextPowerOfTwo(width), 4u});
    *w2 = w;
    *h2 = h;
    ArraySetCount(pixels, w * h, 0);
    // A grid that already fits is copied cell for cell, and any value but 0 gives full path red.
    // There is no blending in this case.
    if (w == width && h == height) {
        for (uint32_t i = 0; i < w * h; ++i)
            pixels->data[i] = cells[i] ? kMapPathRed : 0;
        return;
    }
    // Bilinear: each pixel's centre mapped into the grid, the four
    // neighbouring cells weighted in units of 256.
    for (uint32_t py = 0; py < h; ++py) {
        // The half steps line up pixel centres with cell centres. For 3 rows on 4 pixels, row 0
        // gives -0.125 and is clamped to 0, row 1 gives 0.625, and row 3 gives 2.125 and is
        // clamped to 2. The height must not be 0, or height - 1 would wrap; the caller checks
        // this.
        const float gy = std::clamp((float(py) + 0.5f) * float(height) / float(h) - 0.5f, 0.0f, float(height - 1));
        // In the last row both indices are the same, so nothing beyond the grid is read.
        const uint32_t y0 = uint32_t(gy), y1 = std::min(y0 + 1, height - 1);
        const float fy = gy - float(y0);
        for (uint32_t px = 0; px < w; ++px) {
            const float gx = std::clamp((float(px) + 0.5f) * float(width) / float(w) - 0.5f, 0.0f, float(width - 1));
            const uint32_t x0 = uint32_t(gx), x1 = std::min(x0 + 1, width - 1);
            const float fx = gx - float(x0);
            // The row position 0.625 takes 37.5 percent from the upper row and 62.5 percent from
            // the lower; the columns are weighted likewise.
            const float mean = (1 - fy) * ((1 - fx) * cells[y0 * width + x0] + fx * cells[y0 * width + x1]) +
                               fy * ((1 - fx) * cells[y1 * width + x0] + fx * cells[y1 * width + x1]);
            const uint32_t value = uint32_t(std::lround(mean * 256.0f));
            // Cells of 0 and 1 span 0 to 15: a value of 256 gives 15, and 128 gives 8. The cap
            // keeps larger cell values within five bits, since a cell of 3 would come to 45.
            const uint32_t red = std::min((value * 15 + 128) >> 8, 31u);
            // Red fills the top five bits of a 565 pixel; 15 becomes 0x7800, with green and blue
            // 0.
            pixels->data[py * w + px] = uint16_t(red << 11);
        }
    }
}

uint32_t MapTogglePathTexture() {
    CMap *map = MapGetCurrent();
    ASSERTMSG(map && map->terrain, "a current map with a terrain");
    FrameState &f = Frame();
    // Hiding only clears the mark; showing builds the picture anew, so it matches the path data of
    // that moment.
    if (f.pathTextureShown) {
        f.pathTextureShown = 0;
    } else {
        uint32_t size = 0;
        const uint8_t *bytes = nullptr;
        // Without a path module the bytes stay null and the size 0, which fails the test below.
        if (map->path)
            PathRenderMapBytes(map->path, &size, &bytes);
        const MapRect &r = map->settings.rect;
        // Whole cells of the map's rectangle; a partial cell at the edge is dropped.
        const uint32_t width = uint32_t((r.maxX - r.minX) / kTrnCellSide);
        const uint32_t height = uint32_t((r.maxY - r.minY) / kTrnCellSide);
        // The walkable map covers the rectangle at one byte a cell; a path
        // module without one has nothing to show.
        if (bytes && width && height && uint64_t(width) * height == size) {
            uint32_t w2 = 0, h2 = 0;
            // The pixel array is kept in the frame state and sized again for each picture.
            MapPathImage(width, height, bytes, &w2, &h2, &f.pathPixels);
            const ImgSize dimensions{w2, h2};
            ImgImage image = ImgCreate(kImgFmtRgb565, dimensions, 1, nullptr);
            // One level of two bytes a pixel, copied as a single block: 512 by 128 comes to 131072
            // bytes.
            memcpy(image[0], f.pathPixels.data, size_t(w2) * h2 * sizeof(uint16_t));
            HGrTexture texture = GrTextureCreate(image, kImgFmtRgb565, dimensions, 1, GR_TEX_TAKE_IMAGE);
            TrnSetOverlayTexture(map->terrain, texture);
            // The image went with the texture, and after this close the function holds neither.
            HandleClose(HandleOf(texture));
            // Set only once a texture has been handed over. If the sizes did not match, the mark
            // stays 0 and the call below keeps the overlay hidden.
            f.pathTextureShown = 1;
        }
    }
    return TrnShowOverlay(map->terrain, f.pathTextureShown);
}
