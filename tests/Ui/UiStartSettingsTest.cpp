// The start settings over a recording back end: each field of the start
// block reaches its own module and group (distinct values, so that two
// swapped fields show). The map's high detail is written, not read back.
#include <gtest/gtest.h>

#include "App/MainBlock.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Avatar/AvatarApi.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Sound/SndApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/UiInt.h"

namespace {

// The groups keep their levels in hundredths of a decibel: a level reads
// back within this; the table's levels lie 0.1 apart.
constexpr float kVolumeStep = 0.002f;

// Stands in for the saving of preferences: the first hook reports 0 and the other two drop what
// they are given. It has static storage, so the pointer handed over in SetUp outlives each test.
constexpr PrefSaveHooks kStartNoSaves = {
    [] { return 0u; },
    [](uint32_t, float) {},
    [](uint32_t) {},
};

class UiStartSettingsTest : public ::testing::Test {
protected:
    // The hooks go in before PrefLoad, and the recorder is registered before GrDeviceCreate asks
    // for a device of the same type.
    void SetUp() override {
        GrDdiResetForTest();
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kStartNoSaves);
        PrefLoad();
        backEnd.Register(kDdiTypeDx8);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        ASSERT_TRUE(device);
        // The shadow level and the map preferences 1 and 2 outlive the fixture, so their values
        // are kept here, before the test changes them, and written back in TearDown.
        shadowLevel = AvGetShadowLevel(nullptr);
        for (uint32_t type = 1; type <= 2; ++type)
            mapPrefs[type - 1] = MapGetPref(type);
    }
    void TearDown() override {
        AvShadowSetLevel(shadowLevel);
        for (uint32_t type = 1; type <= 2; ++type)
            MapSetPref(type, mapPrefs[type - 1]);
        // Preference 3 was not kept in SetUp, so it goes to a fixed 0 instead of an earlier value.
        MapSetPref(3, 0);
        SndResetSettings();
        // The device is closed while its back end is still registered; the reset of the back ends
        // follows.
        HandleClose(HandleOf(device));
        GrDdiResetForTest();
        // The recorder is a member and dies with the fixture after TearDown, so the per-type
        // pointer is cleared here to keep it from dangling.
        GrRecorder::ForType(kDdiTypeDx8) = nullptr;
        GrIdResetForTest();
        PrefSetSaveHooksForTest(nullptr);
        PrefResetForTest();
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
    uint32_t shadowLevel = 0;
    // Indexed by preference type minus one: type 1 is in element 0, type 2 in element 1.
    uint32_t mapPrefs[2] = {};
};

TEST_F(UiStartSettingsTest, EveryFieldReachesItsOwnModuleAndGroup) {
    struct Case {
        uint32_t reflections, shadows, terrain, textureLod, noLod;
        uint32_t music, background, dialog, effect, ui, quality, stereo, hw3d, eax, focus;
    };
    // The rows fill Case by position, so a new field needs its value at the same place in both.
    // Within a row the five volumes all differ, and each on/off field from stereo on, quality
    // aside, takes both 0 and 1 across the two rows.
    const Case cases[] = {
        {2, 4, 3, 1, 1, 10, 20, 30, 40, 50, 1, 1, 0, 1, 0},
        {1, 2, 1, 2, 0, 90, 70, 60, 50, 0, 3, 0, 1, 0, 1},
    };
    for (const Case &c : cases) {
        MainStartBlock block{};
        block.reflections = c.reflections;
        block.shadowQuality = c.shadows;
        block.terrainQuality = c.terrain;
        block.textureLod = c.textureLod;
        block.noLod = c.noLod;
        // The master level stays at 100 in both rows, and the group levels expected below carry no
        // factor for it.
        block.volMaster = 100;
        block.volMusic = c.music;
        block.volBackground = c.background;
        block.volDialog = c.dialog;
        block.volEffect = c.effect;
        block.volUi = c.ui;
        block.soundQuality = c.quality;
        block.soundOptimizeStereo = c.stereo;
        block.soundHardware3d = c.hw3d;
        block.soundEax = c.eax;
        block.soundGlobalFocus = c.focus;
        UiApplyStartSettings(&block);
        // Names the row in a failure by its music volume, 10 or 90.
        SCOPED_TRACE(c.music);
        EXPECT_EQ(MapGetPref(1), c.reflections);
        EXPECT_EQ(MapGetPref(2), c.terrain);
        EXPECT_EQ(AvGetShadowLevel(nullptr), c.shadows);
        // Groups (kept in hundredths of a decibel, so near): 0 background, 1 effects, 2 interface, 3 music, 4 dialogue.
        EXPECT_NEAR(SndGetVolume(0), c.background * 0.01f, kVolumeStep);
        // The block holds percent and the group a fraction: 40 in the first row is expected as
        // 0.40, give or take kVolumeStep. The group numbers do not follow the order of the block's
        // fields.
        EXPECT_NEAR(SndGetVolume(1), c.effect * 0.01f, kVolumeStep);
        EXPECT_NEAR(SndGetVolume(2), c.ui * 0.01f, kVolumeStep);
        EXPECT_NEAR(SndGetVolume(3), c.music * 0.01f, kVolumeStep);
        EXPECT_NEAR(SndGetVolume(4), c.dialog * 0.01f, kVolumeStep);
        EXPECT_EQ(SndGetQuality(), c.quality);
        EXPECT_EQ(SndGetSpeakerOverride(), c.stereo) << "stereo optimisation";
        EXPECT_EQ(SndGetHardware3d(), c.hw3d);
        EXPECT_EQ(SndGetEnvironmentEffects(), c.eax);
        EXPECT_EQ(SndGetPlayInBackground(), c.focus);
        // The block has one texture detail field, and it must arrive in the parameters of both the
        // windowed and the full-screen mode.
        EXPECT_EQ(GrDeviceGetModeParam(device, kGrModeWindowed, kGrParamTextureLod), c.textureLod);
        EXPECT_EQ(GrDeviceGetModeParam(device, kGrModeFullScreen, kGrParamTextureLod), c.textureLod);
    }
}

}  // namespace
