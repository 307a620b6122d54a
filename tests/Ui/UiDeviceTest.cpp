// The front end's device creation over a recording back end: the display
// modes the back end lists, the preferences and options, and the order in
// which display modes are tried until one applies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/ParamApi.h"
#include "App/ParamPriv.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "TestSupport/TestSupport.h"
#include "Ui/UiInt.h"

namespace {

// Runs UiCreateDevice against a recorder registered as the back end, so no real display mode is
// set. Preferences and command-line options go in first; during creation a hook notes the active
// parameter set at each apply command and decides whether that apply succeeds. The tests then
// compare the list of attempts, the parameters left in the device and the preferences written
// back. The device and the attempt list carry over between creations within a test, so a test that
// starts again closes the one and, where it counts attempts, clears the other.
constexpr PrefSaveHooks kNoSaves = {
    [] { return 0u; },
    [](uint32_t, float) {},
    [](uint32_t) {},
};

// One apply the back end saw: the active set and its parameters.
struct Attempt {
    uint32_t set, width, height, depth, refresh, multiSample;
    bool operator==(const Attempt &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Attempt &a) {
    return os << "{set " << a.set << ", " << a.width << "x" << a.height << "x" << a.depth << " @" << a.refresh
              << ", ms " << a.multiSample << "}";
}

class UiDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        GrDdiResetForTest();
        GrPerfResetForTest();
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kNoSaves);
        PrefLoad();
        ParamParseForTest(u"");
        // Width, height, depth and refresh rate. The list has one rate twice for 1024 x 768, a
        // size at depth 16 only and a size at depth 32 only; the full-screen cases below depend on
        // these entries.
        backEnd.modes = {{640, 480, 16, 60},   {800, 600, 24, 60},  {1024, 768, 24, 75},
                         {1024, 768, 24, 60},  {1024, 768, 24, 75}, {1280, 1024, 24, 85},
                         {1600, 1200, 32, 100}};
        // Commands other than an apply are ignored. For an apply, the device's active set is
        // copied before the result is chosen, so a failing attempt is recorded too. Attempt number
        // i takes applyResults[i]: with one failure listed, the first apply fails and the second
        // succeeds.
        backEnd.onRecord = [this](const DdiCommand *cmd) {
            if (cmd->code != DDI_CMD_APPLY_SETTINGS)
                return;
            const CGrDevice *d = GrDeviceFromId(backEnd.seen.back().device);
            const uint32_t *p = d->params[d->activeSet];
            attempts.push_back({d->activeSet, p[kGrParamWidth], p[kGrParamHeight], p[kGrParamColorDepth],
                                p[kGrParamRefresh], p[kGrParamMultiSample]});
            const size_t i = attempts.size() - 1;
            backEnd.results[DDI_CMD_APPLY_SETTINGS] = i < applyResults.size() ? applyResults[i] : kDdiOk;
        };
        backEnd.Register(kDdiTypeDx8);
    }
    void TearDown() override {
        // The device is closed while its back end is still registered; the reset comes after.
        if (device)
            HandleClose(HandleOf(device));
        GrDdiResetForTest();
        // The recorder is a member of this fixture and goes away with it, so the table by type
        // must not keep a pointer to it.
        GrRecorder::ForType(kDdiTypeDx8) = nullptr;
        GrIdResetForTest();
        ParamParseForTest(u"");
        PrefSetSaveHooksForTest(nullptr);
        PrefResetForTest();
    }
    // The device is expected even when the result is 0, since a start in which no mode applies
    // still leaves a device to close. A second call overwrites the handle, so the earlier device
    // has to be closed first.
    uint32_t Create(uint32_t chord = 0) {
        const uint32_t ok = UiCreateDevice(&device, chord);
        EXPECT_TRUE(device) << "a device was made";
        return ok;
    }
    uint32_t Param(uint32_t set, uint32_t param) const { return GrDeviceResolve(device)->params[set][param]; }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
    std::vector<Attempt> attempts;
    std::vector<DdiResult> applyResults;  // per attempt; kDdiOk past the end
};

TEST_F(UiDeviceTest, WindowedOptionAppliesTheWindowedSetFromThePreferencesOnce) {
    ParamParseForTest(u"-windowed");
    PrefSetEnumForTest(kPrefEnumWindowPosX, 30);
    PrefSetEnumForTest(kPrefEnumWindowPosY, 40);
    PrefSetEnumForTest(kPrefEnumWindowSizeX, 640);
    PrefSetEnumForTest(kPrefEnumWindowSizeY, 400);
    PrefSetEnumForTest(kPrefEnumFullscreenGamma, 77);
    PrefSetEnumForTest(kPrefEnumTexFilterMode, 2);
    PrefSetValueForTest(kPrefValueMultiSample, 2);
    PrefSetValueForTest(kPrefValueShaderQuality, 1);
    ASSERT_EQ(Create(), 1u);
    // The first apply succeeds, so no other mode is tried.
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].set, uint32_t(kGrModeWindowed));
    EXPECT_EQ(Param(kGrModeWindowed, kGrParamWindowX), 30u);
    EXPECT_EQ(Param(kGrModeWindowed, kGrParamWindowY), 40u);
    EXPECT_EQ(Param(kGrModeWindowed, kGrParamWidth), 640u);
    EXPECT_EQ(Param(kGrModeWindowed, kGrParamHeight), 400u);
    EXPECT_EQ(Param(kGrModeWindowed, kGrParamBorderless), 0u);
    // The full-screen set is filled all the same: the saved 1024 x 768 at depth 24.
    EXPECT_EQ(Param(kGrModeFullScreen, kGrParamWidth), 1024u);
    EXPECT_EQ(Param(kGrModeFullScreen, kGrParamHeight), 768u);
    EXPECT_EQ(Param(kGrModeFullScreen, kGrParamColorDepth), 24u);
    for (uint32_t set : {kGrModeWindowed, kGrModeFullScreen}) {
        EXPECT_EQ(Param(set, kGrParamGamma), 77u) << set;
        EXPECT_EQ(Param(set, kGrParamVerticalSync), 1u) << set << ": the preference's default";
        EXPECT_EQ(Param(set, kGrParamMultiSample), 2u) << set;
        EXPECT_EQ(Param(set, kGrParamShaderQuality), 1u) << set;
        EXPECT_EQ(Param(set, kGrParamTexFilter), 2u) << set;
    }
    EXPECT_STREQ(GrDeviceResolve(device)->title, "Vendral");
}

// The sink is a plain function pointer and its lambda can capture nothing, so it reaches the
// test's local vector through this global.
std::vector<std::u16string> *g_logLines = nullptr;

TEST_F(UiDeviceTest, TheLogNamesTheBackEndTheDeviceGot) {
    std::vector<std::u16string> lines;
    g_logLines = &lines;
    const LogSink sink = [](uint32_t, const char16_t *text) {
        if (g_logLines)
            g_logLines->push_back(text);
    };
    LogAddSink(sink);
    ParamParseForTest(u"-dx8 -windowed");
    ASSERT_EQ(Create(), 1u);
    LogRemoveSink(sink);
    g_logLines = nullptr;
    EXPECT_EQ(GrDeviceGetType(device), uint32_t(kDdiTypeDx8));
    const std::u16string wanted = u"Ui: graphics back end of type 2";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::u16string &l) { return l.find(wanted) != std::u16string::npos; }))
        << lines.size() << " lines logged";
}

TEST_F(UiDeviceTest, FullScreenSizeAndRefreshComeFromTheListedModes) {
    struct Case {
        const char *what;
        uint32_t sizeX, sizeY, refresh, chord;
        Attempt expected;
    };
    // Expected values are set, width, height, depth, refresh and multisampling, with refresh 0 as
    // the default rate. An unlisted rate keeps the size, but a size missing at depth 24 gives 800
    // x 600 at the default rate: 640 x 480 at 60 ends there with refresh 0, although 800 x 600 is
    // listed at 60.
    const Case cases[] = {
        {"a listed size and rate", 1280, 1024, 85, 0, {0, 1280, 1024, 24, 85, 0}},
        {"a rate the size does not offer becomes the default", 1280, 1024, 60, 0, {0, 1280, 1024, 24, 0, 0}},
        {"a rate listed twice is one rate", 1024, 768, 75, 0, {0, 1024, 768, 24, 75, 0}},
        {"a size listed only at depth 32", 1600, 1200, 100, 0, {0, 800, 600, 24, 0, 0}},
        {"a size not at depth 24", 640, 480, 60, 0, {0, 800, 600, 24, 0, 0}},
        {"the safe-mode chord", 1280, 1024, 85, 1, {0, 800, 600, 24, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PrefSetEnumForTest(kPrefEnumScreenSizeX, c.sizeX);
        PrefSetEnumForTest(kPrefEnumScreenSizeY, c.sizeY);
        PrefSetEnumForTest(kPrefEnumRefresh, c.refresh);
        PrefSetValueForTest(kPrefValueMultiSample, 0);
        // The hook picks results by the length of this list, so clearing it also starts
        // applyResults again from its first entry.
        attempts.clear();
        ASSERT_EQ(Create(c.chord), 1u);
        ASSERT_EQ(attempts.size(), 1u) << "full screen first and only";
        EXPECT_EQ(attempts[0], c.expected);
        HandleClose(HandleOf(device));
        device = nullptr;
    }
}

TEST_F(UiDeviceTest, TheMediaCentreOptionTriesFullScreenFirstEvenWhenWindowed) {
    ParamParseForTest(u"-windowed -mce");
    // Failing the first apply makes the second choice visible; if it succeeded, the windowed
    // attempt would not be made.
    applyResults = {kDdiFailed};
    ASSERT_EQ(Create(), 1u);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].set, uint32_t(kGrModeFullScreen));
    EXPECT_EQ(attempts[1].set, uint32_t(kGrModeWindowed));
}

TEST_F(UiDeviceTest, WindowedFullscreenBecomesBorderlessOnce) {
    PrefSetFlag(kPrefFlagWindowed, 1);
    PrefSetFlag(kPrefFlagWindowedFullscreen, 1);
    ASSERT_EQ(Create(), 1u);
    ASSERT_EQ(attempts.size(), 1u) << "windowed by the preference";
    EXPECT_EQ(attempts[0].set, uint32_t(kGrModeWindowed));
    // The old flag is turned into the value 2 in both the device and the preference, and is then
    // cleared. That clearing is what lets the 0 set below survive the next start.
    EXPECT_EQ(Param(kGrModeWindowed, kGrParamBorderless), 2u);
    EXPECT_EQ(PrefGetEnum(kPrefEnumScreenBorderless), 2u);
    EXPECT_EQ(PrefGetFlag(kPrefFlagWindowedFullscreen), 0u);
    // A later start leaves the setting as the user changed it.
    HandleClose(HandleOf(device));
    device = nullptr;
    PrefSetEnum(kPrefEnumScreenBorderless, 0);
    ASSERT_EQ(Create(), 1u);
    EXPECT_EQ(Param(kGrModeWindowed, kGrParamBorderless), 0u);
    EXPECT_EQ(PrefGetEnum(kPrefEnumScreenBorderless), 0u);
}

TEST_F(UiDeviceTest, FailedModesFallBackThroughTheFixedSizesWithoutMultisampling) {
    PrefSetEnumForTest(kPrefEnumScreenSizeX, 1280);
    PrefSetEnumForTest(kPrefEnumScreenSizeY, 1024);
    PrefSetEnumForTest(kPrefEnumRefresh, 85);
    PrefSetValueForTest(kPrefValueMultiSample, 3);
    // The chosen mode comes first, then set 2, both still with multisampling 3. The fixed
    // full-screen sizes follow with multisampling 0 and the default rate, from 1024 x 768 down to
    // 640 x 480, trying depth 32 before 16 except at the last size, which has 16 alone.
    const std::vector<Attempt> all = {
        {0, 1280, 1024, 24, 85, 3}, {2, 1024, 768, 0, 0, 3},  {0, 1024, 768, 32, 0, 0}, {0, 1024, 768, 16, 0, 0},
        {0, 800, 600, 32, 0, 0},    {0, 800, 600, 16, 0, 0},  {0, 640, 480, 16, 0, 0},
    };
    // Every attempt fails: each is made once, in order, and the start fails.
    applyResults.assign(all.size(), kDdiFailed);
    EXPECT_EQ(Create(), 0u);
    EXPECT_EQ(attempts, all);
    // The preference asked for 3, so giving up multisampling reaches the windowed set as well as
    // the full-screen one.
    EXPECT_EQ(Param(kGrModeWindowed, kGrParamMultiSample), 0u);
    HandleClose(HandleOf(device));
    device = nullptr;
    // The third fall-back applies: the chain stops there.
    attempts.clear();
    // Attempts 0 to 3 fail and attempt 4, 800 x 600 at depth 32, lies past the end of the list and
    // succeeds, which makes five in all.
    applyResults.assign(4, kDdiFailed);
    EXPECT_EQ(Create(), 1u);
    EXPECT_EQ(attempts, std::vector<Attempt>(all.begin(), all.begin() + 5));
}

TEST_F(UiDeviceTest, TheDx8OptionAsksForTypeTwoWithoutTheChoice) {
    ASSERT_EQ(Create(), 1u);
    const std::vector<uint32_t> chosen = backEnd.Codes();
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), uint32_t(DDI_CMD_GET_CAPS)), chosen.end())
        << "without the option the back ends are asked";
    HandleClose(HandleOf(device));
    device = nullptr;
    // The reset drops the registration, so the recorder is registered again. Its record is cleared
    // as well, or the caps query from the first start would still be found below.
    GrDdiResetForTest();
    backEnd.Register(kDdiTypeDx8);
    backEnd.Clear();
    ParamParseForTest(u"-dx8");
    ASSERT_EQ(Create(), 1u);
    const std::vector<uint32_t> direct = backEnd.Codes();
    EXPECT_EQ(std::find(direct.begin(), direct.end(), uint32_t(DDI_CMD_GET_CAPS)), direct.end());
    EXPECT_EQ(GrDeviceGetType(device), uint32_t(kDdiTypeDx8));
}

}  // namespace
