// The map's frame with recording module operations: MapUpdate and MapRender
// call the modules in their order, the listener's place, one overlay mark
// per camera change, the high-detail switch fanned out once, reflection
// detail, the snapshot restoring the camera, the camera modes, freezing,
// the path texture's pixels and the shore's light.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFrame.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapOccluders.h"
#include "Engine/Map/MapSoundInt.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/ShoreInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// Swaps the frame's operation table for recorders that append a short text to one shared log, then
// compares that log with the expected calls. Plain variables beside the log steer what the
// recorders answer, and others keep arguments too long for the text. The fixture creates a map,
// installs the recorders and empties the log; a test then drives update, render or freeze and
// takes the log after each step, which also clears it for the next. Later tests install the map's
// own table with a few entries replaced, so the real modules run without a graphics device.
std::vector<std::string> g_calls;
// These four are the answers the visibility and environment recorders give. A test changes them
// between frames, and SetUp puts them back so that no test inherits another's.
uint32_t g_recomputed = 1;
uint32_t g_waterVisible = 1;
uint32_t g_needsReflection = 1;
uint32_t g_waterFlags = 0;
Vec3 g_listener, g_listenerDirection;
float g_threshold;
// An address with no object behind it. The recorders push it so that list counts can be checked;
// it must not reach an operation that reads a model.
void *const kModel = reinterpret_cast<void *>(0x100);

void Call(std::string s) {
    g_calls.push_back(std::move(s));
}

// Value-initialised, so an operation without a recorder is null. The lambdas capture nothing,
// which is why their answers come from constants or the variables above.
MapFrameOps Recording() {
    MapFrameOps o{};
    o.soundTarget = [](CMap *, const Vec3 &) { Call("soundTarget"); };
    o.soundEnable = [](CMap *, uint32_t a, uint32_t b) { Call("soundEnable " + std::to_string(a) + std::to_string(b)); };
    o.envUpdate = [](CMap *, float, const Vec3 &, const Vec3 &) { Call("envUpdate"); };
    // 25 here and -10 from waterAltitude differ on purpose of the checks: a threshold of -25 in
    // visUpdate can only have come from this one.
    o.envWaterLevel = [](CMap *) {
        Call("envWaterLevel");
        return 25.0f;
    };
    o.envLighting = [](CMap *, const void **, const void **) { Call("envLighting"); };
    o.envFogDistance = [](CMap *) {
        Call("envFogDistance");
        return 1.0f;
    };
    o.envWindStrength = [](CMap *) {
        Call("envWindStrength");
        return 0.5f;
    };
    o.envAddSky = [](CMap *, MapDrawList *l) {
        Call("envAddSky");
        ArrayPush(l, kModel);
    };
    // The top byte is neither 0 nor 0xFF, so a render that replaces it can be told from one that
    // passes the colour through.
    o.envColor = [](CMap *) {
        Call("envColor");
        return 0xAB112233u;
    };
    o.envNeedsReflection = [](CMap *) {
        Call("envNeedsReflection");
        return g_needsReflection;
    };
    o.envWaterFlags = [](CMap *) {
        Call("envWaterFlags");
        return g_waterFlags;
    };
    o.envSelectLightZone = [](CMap *, uint32_t k) { Call("envSelectLightZone " + std::to_string(k)); };
    o.envLightZone = [](CMap *, uint32_t k) {
        Call("envLightZone " + std::to_string(k));
        return HGrLightZone(nullptr);
    };
    // The scale is logged in whole hundredths, so 1.55 reads as 155 and 1 as 100.
    o.envSetFogScale = [](CMap *, float s) { Call("envSetFogScale " + std::to_string(int(s * 100))); };
    o.waterAltitude = [](CMap *) {
        Call("waterAltitude");
        return -10.0f;
    };
    o.waterAddSurface = [](CMap *, MapDrawList *l) {
        Call("waterAddSurface");
        ArrayPush(l, kModel);
    };
    o.waterReflection = [](CMap *, MapDrawList *l) { Call("waterReflection " + std::to_string(l->count)); };
    o.shoreUpdate = [](CMap *, const Vec3 &, float, float) { Call("shoreUpdate"); };
    o.shoreLighting = [](CMap *, const void *, const void *) { Call("shoreLighting"); };
    o.shoreRender = [](CMap *, MapDrawList *) { Call("shoreRender"); };
    // Answers through both out parameters and the return value. The return value is also what
    // MapUpdate gives back while the debug preference is off.
    o.visUpdate = [](uint32_t *r, uint32_t *w, float, float, float, float threshold) {
        Call("visUpdate");
        g_threshold = threshold;
        *r = g_recomputed;
        *w = g_waterVisible;
        return g_waterVisible;
    };
    o.visMarkAllVisible = [] { Call("visMarkAllVisible"); };
    // 7 cannot be mistaken for the 0 or 1 that visUpdate returns.
    o.visDebugRender = [] {
        Call("visDebugRender");
        return 7u;
    };
    o.visDebugModels = [](MapDrawList *) { Call("visDebugModels"); };
    o.visDebugPicture = [](MapDrawList *) { Call("visDebugPicture"); };
    o.terrainLighting = [](CMap *, const void *, const void *) { Call("terrainLighting"); };
    o.terrainUpdate = [](CMap *, const Vec3 &, const Vec3 &, uint32_t full) {
        Call("terrainUpdate " + std::to_string(full));
    };
    o.terrainRender = [](CMap *, uint32_t pass, MapDrawList *l) {
        Call("terrainRender " + std::to_string(pass));
        ArrayPush(l, kModel);
    };
    o.propsUpdate = [](CMap *, const Vec3 &, const Vec3 &, float) { Call("propsUpdate"); };
    o.propsRender = [](CMap *, uint32_t pass, float, uint32_t, MapDrawList *l, MapDrawList *) {
        Call("propsRender " + std::to_string(pass));
        ArrayPush(l, kModel);
    };
    o.propsSetFade = [](CMap *, uint32_t on) { Call("propsSetFade " + std::to_string(on)); };
    o.propsSetViewDistanceFactor = [](float f) { Call("propsSetViewDistanceFactor " + std::to_string(int(f))); };
    o.zonesUpdate = [](CMap *, const Vec3 &, const Vec3 &) { Call("zonesUpdate"); };
    // The wind mark appears only when the strength is exactly the 0.5 that envWindStrength
    // answered, so it proves the value was passed on. Unlike props and terrain, this recorder adds
    // no model, which matters for the group counts below.
    o.zonesRender = [](CMap *, uint32_t pass, float, float wind, uint32_t, MapDrawList *) {
        Call("zonesRender " + std::to_string(pass) + (wind == 0.5f ? " wind" : ""));
    };
    o.zonesSetActive = [](CMap *, uint32_t on) { Call("zonesSetActive " + std::to_string(on)); };
    o.zonesSetDetail = [](uint32_t d) { Call("zonesSetDetail " + std::to_string(d)); };
    o.overlaysMarkRebuild = [](CMap *) { Call("overlaysMarkRebuild"); };
    o.overlaysRender = [](CMap *, float, MapDrawList *) { Call("overlaysRender"); };
    o.pathRender = [](CMap *, MapDrawList *) { Call("pathRender"); };
    // Reports one occluder but adds four points, so a count of 1 in setOccluders is the number of
    // occluders and not of points.
    o.occludersCollect = [](CMap *, const Vec3 &, CArray<Vec3> *points) {
        Call("occludersCollect");
        for (int i = 0; i < 4; ++i)
            ArrayPush(points, Vec3{float(i), 0, 0});
        return 1u;
    };
    o.listener = [](const Vec3 &p, const Vec3 &d) {
        Call("listener");
        g_listener = p;
        g_listenerDirection = d;
    };
    o.endScene = [] { Call("endScene"); };
    o.setOccluders = [](uint32_t n, const Vec3 *) { Call("setOccluders " + std::to_string(n)); };
    o.group = [](uint32_t n, void *const *) { Call("group " + std::to_string(n)); };
    o.setLightZone = [](uint32_t n, void *const *, HGrLightZone) { Call("setLightZone " + std::to_string(n)); };
    o.viewChanged = [](const Vec3 &, const Vec3 &) { Call("viewChanged"); };
    o.postProcRender = [](MapDrawList *l, MapDrawList *, uint32_t clear, uint32_t color) {
        Call("postProcRender " + std::to_string(l->count) + " " + std::to_string(clear) + " " + std::to_string(color));
    };
    return o;
}

const MapFrameOps kRecording = Recording();
const Vec3 kUp{0.0f, 0.0f, -1.0f};

class MapFrame : public ::testing::Test {
protected:
    // The map is created before the recorders go in and the log is cleared after that, so a test
    // starts with an empty log and a map that has not had a frame yet.
    void SetUp() override {
        ModelResetForTest();
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        const MapSize size{6144.0f, 6144.0f};
        MapSetCurrent(MapDataCreate(kMapKindClient, &size, &progress));
        MapSetFrameOpsForTest(&kRecording);
        g_calls.clear();
        g_recomputed = g_waterVisible = g_needsReflection = 1;
        g_waterFlags = 0;
    }
    // The recorders come out first, so resetting the preferences and dropping the map no longer
    // write to the log. Terrain and models are reset last, after the map that uses them has been
    // let go.
    void TearDown() override {
        MapSetFrameOpsForTest(nullptr);
        MapResetPrefsForTest();
        MapSetCurrent(nullptr);
        TrnResetForTest();
        ModelResetForTest();
    }
    // Swapping with an empty vector hands over the calls since the last take and leaves the log
    // empty. Tests also call it and ignore the result to discard calls they do not check.
    std::vector<std::string> Take() {
        std::vector<std::string> c;
        c.swap(g_calls);
        return c;
    }
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(MapFrame, UpdateCallsTheModulesInOrderAndTheFirstFrameSetsUpOnce) {
    const Vec3 eye{0, 0, -500}, target{0, 100, -400};
    EXPECT_EQ(MapUpdate(eye, target, 0.1f, kUp, nullptr), 1u);
    // The first frame passes 1 to terrainUpdate although the visibility recorder reports a
    // recomputed result; the reset of the first frame is enough for a full update.
    EXPECT_EQ(Take(), (Calls{"soundTarget", "envUpdate", "waterAltitude", "shoreUpdate", "envWaterLevel", "visUpdate",
                             "visMarkAllVisible", "endScene", "envLighting", "terrainLighting", "shoreLighting",
                             "terrainUpdate 1", "envFogDistance", "propsUpdate", "zonesUpdate", "listener",
                             "overlaysMarkRebuild"}));
    EXPECT_EQ(g_threshold, -25.0f);  // the environment's water level negated
    // The next frame: no reset, no scene end, a partial terrain update after
    // a recomputed visibility, no overlay mark for the same camera.
    MapUpdate(eye, target, 0.1f, kUp, nullptr);
    EXPECT_EQ(Take(), (Calls{"soundTarget", "envUpdate", "waterAltitude", "shoreUpdate", "envWaterLevel", "visUpdate",
                             "envLighting", "terrainLighting", "shoreLighting", "terrainUpdate 0", "envFogDistance",
                             "propsUpdate", "zonesUpdate", "listener"}));
    // With visibility not recomputed the terrain gets a full update, the reverse of the frame
    // before. Index 9 is the terrain's place in the fourteen calls of an ordinary frame.
    g_recomputed = 0;
    MapUpdate(eye, target, 0.1f, kUp, nullptr);
    EXPECT_EQ(Take()[9], "terrainUpdate 1");
    EXPECT_EQ(MapGetCurrent()->frameNumber, 3u);
    // The debug preference returns the debug layer's result.
    MapSetPref(0, 1);
    EXPECT_EQ(MapUpdate(eye, target, 0.1f, kUp, nullptr), 7u);
}

TEST_F(MapFrame, RenderCallsTheModulesInOrderWithSkyAndWaterGroupedApart) {
    MapUpdate({0, 0, -500}, {0, 100, -400}, 0.1f, kUp, nullptr);
    Take();
    MapGetCurrent()->renderFlags |= 1;  // overlays
    MapSetPref(0, 1);
    CArray<void *> list, second;
    uint32_t present = 0, color = 0;
    MapRender(&list, &second, 0.1f, &present, &color);
    // Each group call covers just the models added since the one before. Props and terrain push
    // one each, giving the first 2; sky and water surface push one each, giving the second 2 and
    // not 4. The light zone is set on that second pair, and selection returns to zone 0
    // afterwards.
    EXPECT_EQ(Take(), (Calls{"envWindStrength", "propsRender 0", "zonesRender 0 wind", "overlaysRender",
                             "terrainRender 0", "shoreRender", "visDebugModels", "pathRender", "occludersCollect",
                             "setOccluders 1", "group 2", "envAddSky", "waterAddSurface", "group 2",
                             "envSelectLightZone 2", "envLightZone 2", "setLightZone 2", "envSelectLightZone 0",
                             "visDebugPicture", "envColor"}));
    EXPECT_EQ(present, 1u);
    // The recorder answered 0xAB112233: the low 24 bits pass through and the top byte becomes
    // 0xFF.
    EXPECT_EQ(color, 0xFF112233u);
    // Without water in sight: no shore, no water surface, no colour.
    g_waterVisible = 0;
    MapSetPref(0, 0);
    // Water visibility is learnt in the update and kept for the render, so the changed answer
    // needs another update before MapRender can act on it.
    MapUpdate({0, 0, -500}, {0, 100, -400}, 0.1f, kUp, nullptr);
    Take();
    ArrayTruncate(&list, 0);
    MapRender(&list, nullptr, 0.1f, &present, &color);
    const Calls c = Take();
    EXPECT_EQ(std::count(c.begin(), c.end(), "shoreRender"), 0);
    EXPECT_EQ(std::count(c.begin(), c.end(), "waterAddSurface"), 0);
    EXPECT_EQ(present, 0u);
    EXPECT_ASSERTS(MapRender(nullptr, nullptr, 0.1f, nullptr, nullptr));
    // The two outputs go together: asking for the water flag without the colour asserts, while
    // passing null for both is accepted, as a later test does.
    EXPECT_ASSERTS(MapRender(&list, nullptr, 0.1f, &present, nullptr));
}

TEST_F(MapFrame, ListenerStandsAtMostThreeHundredSixtyUnitsBeforeTheTarget) {
    MapUpdate({0, 0, 0}, {0, 500, 0}, 0.0f, kUp, nullptr);
    // The target is 500 away, so the listener stands at 500 - 360 = 140. The tolerance of one unit
    // allows for the approximate square root.
    EXPECT_NEAR(g_listener.y, 140.0f, 1.0f);  // 360 before the target (the direction has the table square root)
    EXPECT_EQ(g_listener.x, 0.0f);
    EXPECT_NEAR(g_listenerDirection.y, 1.0f, 0.01f);
    // At a distance of 200 the full 360 would put the listener at -160, behind the eye, so it
    // stops at the eye.
    MapUpdate({0, 0, 0}, {0, 200, 0}, 0.0f, kUp, nullptr);
    EXPECT_EQ(g_listener.y, 0.0f);  // at the eye
    MapFreeze();
    // The camera that put the listener at 140 above leaves it at 0 while the map is frozen.
    MapUpdate({0, 0, 0}, {0, 500, 0}, 0.0f, kUp, nullptr);
    EXPECT_EQ(g_listener.y, 0.0f);
}

TEST_F(MapFrame, EveryChangedCameraValueMarksTheOverlaysOnce) {
    const Vec3 eye{1, 2, -3}, target{4, 5, -6};
    MapUpdate(eye, target, 0.0f, kUp, nullptr);
    for (uint32_t value = 0; value < 9; ++value) {
        SCOPED_TRACE(value);
        // Eye, target and up laid out as nine numbers, so one index can shift any single component
        // by 0.25.
        float v[9] = {eye.x, eye.y, eye.z, target.x, target.y, target.z, kUp.x, kUp.y, kUp.z};
        v[value] += 0.25f;
        for (int twice = 0; twice < 2; ++twice) {
            Take();
            MapUpdate({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, 0.0f, {v[6], v[7], v[8]}, nullptr);
            const Calls c = Take();
            // The first pass sees the change and marks once; the second repeats the same camera
            // and must not mark again.
            EXPECT_EQ(std::count(c.begin(), c.end(), "overlaysMarkRebuild"), twice ? 0 : 1);
        }
        // Returns to the base camera, so the next round differs from the last seen one in a single
        // value. Without this it would differ in two, and an ignored component could go unnoticed.
        MapUpdate(eye, target, 0.0f, kUp, nullptr);
    }
}

TEST_F(MapFrame, HighDetailSwitchesTheModulesOnlyWhenItChanges) {
    MapSetPref(3, 1);
    MapSetPref(3, 1);
    // Both calls that set the preference to 1 are in this one log, so a single set of entries
    // shows that the repeat did nothing.
    EXPECT_EQ(Take(), (Calls{"envSetFogScale 155", "zonesSetDetail 2", "propsSetViewDistanceFactor 2"}));
    EXPECT_EQ(ModelIsHighestLodForced(), 1u);
    EXPECT_EQ(ModelAreImpostorsSuppressed(), 1u);
    EXPECT_EQ(TrnGetLodDistance(), 10.0f);
    MapSetPref(3, 0);
    EXPECT_EQ(Take(), (Calls{"envSetFogScale 100", "zonesSetDetail 1", "propsSetViewDistanceFactor 1"}));
    EXPECT_EQ(ModelIsHighestLodForced(), 0u);
    EXPECT_EQ(ModelAreImpostorsSuppressed(), 0u);
    // Reading: 0 and 1 stored, 2 the terrain's, 3 not readable.
    MapSetPref(1, 3);
    MapSetPref(2, 1);
    EXPECT_EQ(MapGetPref(1), 3u);
    EXPECT_EQ(TrnPrefsGet(1), 3u);
    EXPECT_EQ(MapGetPref(2), 1u);
    EXPECT_EQ(TrnPrefsGet(2), 1u);
    EXPECT_ASSERTS(MapGetPref(3));
}

// One update serves all the cases, since detail and water flags are read again at each reflection.
// Detail 0 mirrors nothing even with all three flag bits set, detail 1 adds terrain for flag 4,
// detail 2 brings props and zones for flags 3, and detail 3 takes everything whatever the flags.
TEST_F(MapFrame, ReflectionDetailChoosesWhatIsMirrored) {
    MapUpdate({0, 0, -500}, {0, 100, -400}, 0.0f, kUp, nullptr);
    void *extra[2] = {kModel, kModel};
    struct Case {
        uint32_t detail, flags;
        Calls middle;  // between the view change and the occluders
    } const cases[] = {
        {0, 7, {}},
        {1, 4, {"terrainRender 1"}},
        {1, 3, {}},
        {2, 3, {"propsRender 1", "zonesRender 1 wind"}},
        {3, 0, {"propsRender 1", "zonesRender 1 wind", "terrainRender 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.detail);
        MapSetPref(1, c.detail);
        g_waterFlags = c.flags;
        Take();
        MapRenderReflection(2, extra, 0.0f);
        Calls want = {"envNeedsReflection", "envWaterFlags", "waterAltitude", "viewChanged", "envWindStrength"};
        want.insert(want.end(), c.middle.begin(), c.middle.end());
        // Works out the models from the calls: one per call, less one for zones, which push none,
        // plus the two extra models where they are mirrored. Detail 2 with flags 3 gives 2 - 1 + 2
        // = 3; detail 3 gives 3 - 1 + 2 = 4; detail 1 with flag 4 gives 1.
        const uint32_t models = uint32_t(c.middle.size()) - (c.middle.size() > 1 ? 1 : 0) +
                                ((c.detail >= 2 && (c.flags & 1)) || c.detail == 3 ? 2 : 0);
        for (const char *s : {"occludersCollect", "setOccluders 1"})
            want.push_back(s);
        // An empty list makes no group call, so the two cases without models expect none here.
        if (models)
            want.push_back("group " + std::to_string(models));
        want.push_back("envAddSky");
        want.push_back("group 1");
        // The sky is always one more model: 3 mirrored models reach the water as 4, and none as 1.
        want.push_back("waterReflection " + std::to_string(models + 1));
        EXPECT_EQ(Take(), want);
        // The map's own list is borrowed for the reflection and must be empty again, or its models
        // would leak into the next use.
        EXPECT_EQ(MapGetCurrent()->drawList.count, 0u);
    }
    // Nothing without water in sight or without the environment's need.
    g_needsReflection = 0;
    Take();
    MapRenderReflection(0, nullptr, 0.0f);
    EXPECT_EQ(Take(), (Calls{"envNeedsReflection"}));
}

TEST_F(MapFrame, SnapshotRendersOnceWithoutOverlaysAndRestoresTheCamera) {
    const Vec3 eye{10, 20, -300}, target{10, 120, -300};
    MapUpdate(eye, target, 0.0f, kUp, nullptr);
    MapGetCurrent()->renderFlags |= 1;
    Take();
    MapRenderSnapshot({0, 0, -1000}, {0, 1000, -900}, kUp, nullptr);
    const Calls c = Take();
    // One mark comes from the snapshot's own update and one from the update that puts the old
    // camera back.
    EXPECT_EQ(std::count(c.begin(), c.end(), "visMarkAllVisible"), 2);  // both updates start afresh
    EXPECT_EQ(std::count(c.begin(), c.end(), "overlaysRender"), 0);
    EXPECT_EQ(std::count(c.begin(), c.end(), "waterReflection 1"), 1);
    // Four models are left in the list: props, terrain, sky and water surface. Clearing is on,
    // with the colour's top byte set to 0xFF.
    EXPECT_EQ(std::count(c.begin(), c.end(), "postProcRender 4 1 " + std::to_string(0xFF112233u)), 1);
    const CMap *map = MapGetCurrent();
    // The remembered camera is the one from before the snapshot (20 and 120), not the snapshot's 0
    // and 1000. The overlay bit is back as well, though it was off while the snapshot rendered.
    EXPECT_EQ(map->lastEye[1], 20.0f);
    EXPECT_EQ(map->lastTarget[1], 120.0f);
    EXPECT_EQ(map->renderFlags & 1, 1u);
    EXPECT_EQ(map->drawList.count, 0u);
    EXPECT_EQ(ModelGetCaptureCount(), 0u);
    EXPECT_EQ(ModelAreImpostorsSuppressed(), 0u);
}

TEST_F(MapFrame, CameraModesDropOffsetsAndMirrorAboutTheWater) {
    const Vec3 eye{100, 200, -300}, target{150, 260, -200}, up{0, 0, -1};
    // The modes are bits. 1 subtracts the eye's x and y from both points, 2 subtracts the eye's z,
    // and 4 mirrors z about the altitude: 2 x -10 - (-300) = 280 for the eye and -20 + 200 = 180
    // for the target. 5 does both 4 and 1.
    struct Case {
        uint32_t mode;
        Vec3 eye, target;
    } const cases[] = {
        {1, {0, 0, -300}, {50, 60, -200}},
        {2, {100, 200, 0}, {150, 260, 100}},
        {4, {100, 200, 280}, {150, 260, 180}},  // about altitude -10
        {5, {0, 0, 280}, {50, 60, 180}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        MapSetCamera(c.mode, eye, target, up, -10.0f);
        // Copied by value, because the lines below overwrite the same top matrix to build the
        // expected one.
        const GrTransform got = *GrTransGetTop(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, c.eye, c.target, up);
        const GrTransform *want = GrTransGetTop(GR_TRANS_VIEW);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(got.m[r][k], want->m[r][k]) << r << k;
    }
    EXPECT_ASSERTS(MapSetCamera(0, eye, target, up, 0.0f));
}

TEST_F(MapFrame, FreezeAndThawSwitchTheTerrainAndTheModules) {
    CMap *map = MapGetCurrent();
    MapFreeze();
    EXPECT_EQ(map->frozen, 1u);
    EXPECT_EQ(TrnGetUpdateMode(map->terrain), 1u);
    // The recorder prints both sound arguments side by side: 0 then 1 on freezing, 1 then 1 on
    // thawing. Only the first follows the freeze; the second stays 1.
    EXPECT_EQ(Take(), (Calls{"propsSetFade 0", "zonesSetActive 0", "soundEnable 01"}));
    // Switched off by hand, so the 1 checked after the thaw shows that thawing turns the terrain's
    // updating back on.
    TrnSetUpdate(map->terrain, 0);
    MapThaw();
    EXPECT_EQ(map->frozen, 0u);
    EXPECT_EQ(TrnGetUpdateMode(map->terrain), 0u);
    EXPECT_EQ(TrnGetUpdate(map->terrain), 1u);
    EXPECT_EQ(Take(), (Calls{"propsSetFade 1", "zonesSetActive 1", "soundEnable 11"}));
    // A cinematic freezes and thaws the same way.
    MapSetCinematicMode(1);
    EXPECT_EQ(map->frozen, 1u);
    EXPECT_EQ(Take(), (Calls{"propsSetFade 0", "zonesSetActive 0", "soundEnable 01"}));
    MapSetCinematicMode(0);
    EXPECT_EQ(map->frozen, 0u);
    EXPECT_EQ(Take(), (Calls{"propsSetFade 1", "zonesSetActive 1", "soundEnable 11"}));
    // With no current map, thawing and both cinematic switches must return without touching a
    // module, so the log stays empty.
    MapSetCurrent(nullptr);
    MapThaw();  // nothing without a map
    MapSetCinematicMode(1);  // a cinematic may begin before a map loads
    MapSetCinematicMode(0);
    EXPECT_EQ(Take(), Calls{});
}

TEST(MapPathImage, WalkableCellsAreRedAndScaledGridsSampleBilinearly) {
    CArray<uint16_t> pixels;
    uint32_t w = 0, h = 0;
    // The sizes match: 30720 for walkable, 0 otherwise.
    std::vector<uint8_t> cells(64 * 32, 0);
    // The grid is already 64 x 32, so cells map to pixels one to one and cell 5 colours pixel 5
    // without bleeding into 6.
    cells[5] = 1;
    MapPathImage(64, 32, cells.data(), &w, &h, &pixels);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 32u);
    EXPECT_EQ(pixels[5], kMapPathRed);
    EXPECT_EQ(pixels[6], 0u);
    // 40 x 24 cells all walkable: 64 x 32 pixels, every one 30720 (value 256).
    std::vector<uint8_t> open(40 * 24, 1);
    // Each side goes up to the next power of two, 40 to 64 and 24 to 32. Blending equal cells must
    // not lose any strength, even at the borders.
    MapPathImage(40, 24, open.data(), &w, &h, &pixels);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 32u);
    for (uint16_t p : pixels)
        EXPECT_EQ(p, kMapPathRed);
    // A taller grid: the texture is square at the height's power of two; a
    // left half walkable fades across the middle.
    std::vector<uint8_t> half(10 * 20, 0);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            half[y * 10 + x] = 1;
    MapPathImage(10, 20, half.data(), &w, &h, &pixels);
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 32u);
    EXPECT_EQ(pixels[0], kMapPathRed);
    EXPECT_EQ(pixels[31], 0u);
    // The shift brings red down to its own units, where the full 30720 is 15. Column 15 of 32 lies
    // over the step between source columns 4 and 5, so its value must fall strictly between 0 and
    // 15.
    const uint32_t middle = pixels[15] >> 11;
    EXPECT_GT(middle, 0u);
    EXPECT_LT(middle, 15u);
}

TEST_F(MapFrame, MapsOwnOperationsRunVisibilityAndHandTheNearOccluders) {
    // The map's own table, with the graphics device's and the sound
    // system's calls recorded (no device here).
    MapSetFrameOpsForTest(nullptr);
    // A copy of the table, so single entries can be replaced while the rest stay the map's own.
    MapFrameOps own = MapGetFrameOps();
    own.endScene = [] { Call("endScene"); };
    own.listener = [](const Vec3 &, const Vec3 &) { Call("listener"); };
    own.setOccluders = [](uint32_t n, const Vec3 *) { Call("setOccluders " + std::to_string(n)); };
    // The environment's sky and lights are built on the device.
    own.envUpdate = nullptr;
    own.envAddSky = nullptr;
    MapSetFrameOpsForTest(&own);
    CMap *map = MapGetCurrent();
    // Two upright quads of the same size, one 100 units away and one 30000. Only the near one
    // should be handed over, hence the single occluder at the end.
    const Vec3 near[4] = {{0, 100, 0}, {10, 100, 0}, {10, 100, -10}, {0, 100, -10}};
    const Vec3 far[4] = {{0, 30000, 0}, {10, 30000, 0}, {10, 30000, -10}, {0, 30000, -10}};
    OccludersAdd(map->occluders, 1, near, 4);
    OccludersAdd(map->occluders, 2, far, 4);
    // The terrain's own chunk models are not what this test looks at, and
    // without a device they cannot be bound to a view.
    TrnSetUpdate(map->terrain, 0);
    MapVisReset();
    EXPECT_EQ(MapUpdate({0, 0, -500}, {0, 100, -400}, 0.1f, kUp, nullptr), 1u);
    EXPECT_EQ(Take(), (Calls{"endScene", "listener"}));
    // The first update shows everything; the next one the sweep's answer
    // (the flat default map: its own entries, nothing beyond it).
    EXPECT_EQ(MapGetVisLevel(0, 0, nullptr)[100 * MapVisLevelWords(0) + 6] & 1, 1u);
    MapUpdate({0, 0, -500}, {0, 100, -400}, 0.1f, kUp, nullptr);
    const uint32_t *level0 = MapGetVisLevel(0, 0, nullptr);
    // Bits 1 and 2 of row 10 stand for two entries inside the map, which the sweep must keep
    // visible.
    EXPECT_EQ(level0[10 * MapVisLevelWords(0)] & 0x6, 0x6u);
    EXPECT_EQ(level0[100 * MapVisLevelWords(0) + 6] & 1, 0u);
    Take();
    CArray<void *> list;
    MapRender(&list, nullptr, 0.1f, nullptr, nullptr);
    EXPECT_EQ(Take(), (Calls{"setOccluders 1"}));
}

TEST_F(MapFrame, OwnOperationsRunTheMapSoundsAndTheFreezeSilencesTheSecondLayer) {
    MapSetFrameOpsForTest(nullptr);
    MapFrameOps own = MapGetFrameOps();
    own.endScene = [] {};
    own.listener = [](const Vec3 &, const Vec3 &) {};
    MapSetFrameOpsForTest(&own);
    // The handle is the first letter of the name, so the stop recorder can tell from it which
    // layer is being stopped.
    static const MapSoundOps kSounds{
        [](const char16_t *name, uint32_t flags) {
            Call("play " + std::string(name[0] == u'f' ? "first" : "second") + " " + std::to_string(flags));
            return reinterpret_cast<HSound>(uintptr_t(name[0]));
        },
        [](HSound h, uint32_t fade) {
            Call("stop " + std::string(uintptr_t(h) == u'f' ? "first" : "second") + " " + std::to_string(fade));
        },
        [](HSound, float) {}, [](HSound) {}};
    MapSoundSetOpsForTest(&kSounds);
    CMap *map = MapGetCurrent();
    TrnSetUpdate(map->terrain, 0);
    MapVisReset();
    // Two default names and no source: each layer plays its default.
    const uint8_t chunk[] = {'d', 'n', 's', 'm', 2, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    // The sounds made with the map are destroyed before the pointer is replaced, as nothing else
    // would release them. The new ones belong to the map from here on.
    MapSoundDestroy(map->sounds);
    map->sounds = MapSoundLoad(sizeof(chunk), chunk, u"first.wav\0second.wav\0");
    ASSERT_TRUE(map->sounds);
    MapUpdate({0, 0, -500}, {0, 100, -400}, 0.1f, kUp, nullptr);
    EXPECT_EQ(Take(), (Calls{"play first 0", "play second 3"}));
    MapFreeze();
    EXPECT_EQ(Take(), (Calls{"stop second 500"}));
    MapUpdate({0, 0, -500}, {0, 100, -400}, 0.1f, kUp, nullptr);
    EXPECT_EQ(Take(), Calls{}) << "the first layer plays on; the second stays off";
    MapThaw();
    MapUpdate({0, 0, -500}, {0, 100, -400}, 0.1f, kUp, nullptr);
    EXPECT_EQ(Take(), (Calls{"play second 3"}));
    // The map is let go while the recorders are still in, because its handles are letters that the
    // real sound operations could not use. The calls this causes are discarded before the table is
    // put back.
    MapSetCurrent(nullptr);
    Take();
    MapSoundSetOpsForTest(nullptr);
}

TEST_F(MapFrame, OwnOperationsTintTheShoreWithTheSunOverTheAmbientLight) {
    MapSetFrameOpsForTest(nullptr);
    MapFrameOps own = MapGetFrameOps();
    own.endScene = [] {};
    own.listener = [](const Vec3 &, const Vec3 &) {};
    own.envUpdate = nullptr;  // the lights below stand as set
    MapSetFrameOpsForTest(&own);
    CMap *map = MapGetCurrent();
    ASSERT_TRUE(map->environment && map->shore);
    TrnSetUpdate(map->terrain, 0);
    MapVisReset();
    EnvLightParams &light = map->environment->current.light;
    // Stored blue first, while the shore's colour is compared red first. Red therefore uses 200
    // and 10: 200 x 0.55 x 0.45 = 49.5, plus 10 is 59.5, kept as 59.
    const uint8_t sun[3] = {100, 150, 200}, ambient[3] = {40, 20, 10};  // blue, green, red
    std::copy(sun, sun + 3, light.sunColour);
    std::copy(ambient, ambient + 3, light.ambientColour);
    light.sunIntensity = 0.45f;
    light.ambientIntensity = 1.0f;
    map->environment->lights.sunDirection = Vec3{0.8f, 0.0f, 0.55f};
    MapUpdate({0, 0, -500}, {0, 100, -400}, 0.1f, kUp, nullptr);
    // Each channel: 255 (ambient / 255 + z sun x 0.45 / 255), whole units
    // down: red 10 + 49.5, green 20 + 37.125, blue 40 + 24.75.
    const uint8_t *rgb = map->shore->map.color;
    EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{59, 57, 64}));
    // A sun below the horizon darkens the foam down to nothing.
    map->environment->lights.sunDirection = Vec3{0.0f, 0.0f, -1.0f};
    // A sun z of -1 makes each sum negative, for example red 10 - 200 x 0.45 = -80, so the result
    // must stop at 0 and not wrap round in a byte.
    MapUpdate({0, 0, -500}, {0, 100, -400}, 0.1f, kUp, nullptr);
    EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{0, 0, 0}));
}

TEST_F(MapFrame, WithoutAGraphicsDeviceAScriptedShowBringsTheNightAlone) {
    // The expectations below hold just for a run without a device, so the test stops here if there
    // is one.
    ASSERT_FALSE(GrDeviceExists());
    Environment *env = MapGetCurrent()->environment;
    const char16_t *textures[4] = {u"p0", u"p1", u"p2", u"p3"};
    MapEnvStartFireworks(textures, u"stars.tga", u"bang.wav", 0);
    // The fireworks state is set although no show object is built. The darker ambient light of 0.2
    // must still be applied, and stopping must bring back 0.7 without a show to tear down.
    EXPECT_TRUE(env->fireworks);
    EXPECT_FALSE(env->show);
    EXPECT_FLOAT_EQ(env->defaultRegion.params.light.ambientIntensity, 0.2f);
    MapEnvStopFireworks();
    EXPECT_FALSE(env->fireworks);
    EXPECT_FLOAT_EQ(env->defaultRegion.params.light.ambientIntensity, 0.7f);
}
