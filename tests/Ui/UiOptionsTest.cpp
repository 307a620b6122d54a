// The options window on the headless screen: opened and closed by the
// root's keys through the window's messages, the tabs by screen state, the
// customisation broadcast, the placement record; the graphics tab over an
// injected list of display modes (the mode list, confirmation on the
// loop's clock, a refused apply, the quality rows, the scale list, a stored
// terrain detail of 0 or 4); the advanced panel (gamma, the frame-rate
// option, post-processing on a back end without it, automatic detection);
// the sound tab (hardware 3-D and EAX, reset, the music status); the
// general tab (native names, language refusals, the spoken list, sliders,
// inverted boxes).
#include <algorithm>
#include <string>
#include <vector>

#include "App/InApi.h"
#include "App/InPriv.h"
#include "App/ParamApi.h"
#include "App/ParamPriv.h"
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Client/Lang/LangApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/PostProc.h"
#include "Net/gc/GcApi.h"
#include "Engine/Sound/SndApi.h"
#include "Platform/D3d/PlatD3d8.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"
#include "Ui/UiApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiInt.h"
#include "Ui/UiOptionsInt.h"

namespace ui_options_test {

// The screen state the test's frame answers (after the machine's).
uint32_t g_state = kUiScreenNone;
std::vector<uint32_t> g_modes;  // UI_MSG_CUSTOMIZE_MODE's values

uintptr_t StateProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_SCREEN_STATE_QUERY && g_state != kUiScreenNone && out)
        *static_cast<uint32_t *>(out) = g_state;
    if (msg->id == UI_MSG_CUSTOMIZE_MODE)
        g_modes.push_back(UiArg<UI_MSG_CUSTOMIZE_MODE>(value));
    return FrDefProc(msg, value, out);
}

// The display modes the software device lists.
class ModeList : public CPlatD3dModeSource {
public:
    std::vector<D3DDISPLAYMODE> Modes() override {
        return {{1024, 768, 75, D3DFMT_X8R8G8B8},
                {1024, 768, 60, D3DFMT_X8R8G8B8},
                {800, 600, 60, D3DFMT_X8R8G8B8},
                {800, 600, 60, D3DFMT_R5G6B5},
                {640, 480, 60, D3DFMT_X8R8G8B8}};
    }
    D3DDISPLAYMODE Desktop() override { return {1024, 768, 60, D3DFMT_X8R8G8B8}; }
};

struct Key {
    uint32_t vk, scan;
};
constexpr Key kF11{0x7A, 0x57}, kF12{0x7B, 0x58};
constexpr uint32_t kKeyF12 = 43, kActionCustomize = 193;

std::string Encoded(HFrame text) {
    CArray<char16_t> raw;
    CtlTextGetRawText(text, &raw);
    return raw.count > 1 ? UiTextRead(raw.data) : std::string();
}

std::vector<uint32_t> Values(HFrame drop) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < UiOptDropCount(drop); ++i)
        out.push_back(UiOptDropValue(drop, i));
    return out;
}

class UiOptions : public UiSkinTextFixture {
protected:
    void SetUp() override {
        // The software device lists the modes it is made with.
        PlatD3dSetModeSource(&modes);
        UiSkinTextFixture::SetUp();
        g_state = kUiScreenNone;
        g_modes.clear();
        UiOptionsSetLastTabForTest(0);
        // An installation that recorded no territory.
        InResetForTest();
        const char *texts[kInStringCount];
        for (const char *&t : texts)
            t = "Vendral";
        const uint8_t guid[kInGuidBytes] = {1};
        InInit(texts, guid);
        UiSetDefaultKeys();
        // The options' own tests: the pre-game's row stays an empty frame
        // (the scene needs the client modules this test does not start).
        UiGameSetScreenProcForTest(kUiGamePregame, FrDefProc);
        parent = MakeParent();
        Frame();
    }
    void TearDown() override {
        FrDestroy(parent);
        if (root)
            FrDestroy(root);
        if (state)
            FrDestroy(state);
        Frame();
        if (PostProcIsReady())
            PostProcShutdown();
        ParamParseForTest(u"");
        InResetForTest();
        // The languages the dialog chose would be the next test's.
        UiLanguageResetForTest();
        UiGameSetScreenProcForTest(kUiGamePregame, nullptr);
        UiSkinTextFixture::TearDown();
    }
    // Here rather than in TearDown, which a thrown assertion leaves early:
    // the software device must not keep a source that dies with the test.
    ~UiOptions() override { PlatD3dSetModeSource(nullptr); }

    void MakeRoot() {
        root = FrCreate(0, 0, 0, UiRootProc, 0, u"Root");
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(root, &at, &whole);
        MakeState();
        Frame();
    }
    // The screen state's answer, after the machine's.
    void MakeState() {
        state = FrCreate(0, 0, 7, StateProc, 0, nullptr);
        FrRegisterMsg(state, UI_MSG_SCREEN_STATE_QUERY);
        FrRegisterMsg(state, UI_MSG_CUSTOMIZE_MODE);
    }
    void Press(Key k) {
        PlatPostToTopLevel(kWmKeyDown, k.vk, PlatLParam(1 | k.scan << 16));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, k.vk, PlatLParam(1 | k.scan << 16 | 3u << 30));
        Frame();
    }
    void Click(HFrame frame) {
        FrPoint pos{}, at{};
        FrSize size{};
        FrGetRects(frame, &pos, &size, nullptr, nullptr);
        FrMapPoint(&at, FrGetParent(frame), &pos, 0);
        UiSkinTextFixture::MoveTo(at.x + size.w / 2, at.y + size.h / 2);
        UiSkinTextFixture::Press(at.x + size.w / 2, at.y + size.h / 2);
        Release(at.x + size.w / 2, at.y + size.h / 2);
    }
    // A user's choice in a drop list, slider or check box as the control
    // tells it.
    static void Choose(HFrame drop, int32_t index) {
        UiOptDropSelect(drop, index);
        FrNotifyParent(drop, 6, uintptr_t(index), nullptr);
    }
    static void Slide(HFrame slider, int32_t value, uint32_t code = 7) {
        UiOptSetSlider(slider, value);
        FrNotifyParent(slider, code, uintptr_t(uint32_t(value)), nullptr);
    }
    static void Tick(HFrame check, uint32_t on) {
        UiOptSetCheck(check, on);
        FrNotifyParent(check, on ? kCtlNotifyChecked : kCtlNotifyUnchecked, 0, nullptr);
    }

    // A window opened straight under the test's parent, placed at 100, 100.
    HFrame OpenWindow(uint32_t style) {
        const HFrame w = FrCreate(parent, style, 0, UiOptionsProc, 0, u"Options");
        Place(w, {100, 50}, {700, 600});
        return w;
    }
    static HFrame Pages(HFrame window) { return FrGetChild(window, kUiOptChildPages); }
    static int32_t CurrentPage(HFrame window) {
        int32_t page = -1;
        FrSendMsg(Pages(window), 73, 0, &page);
        return page;
    }
    static uint32_t TabEnabled(HFrame window, int32_t page) {
        uint32_t on = 0;
        FrSendMsg(Pages(window), 76, uintptr_t(page), &on);
        return on;
    }
    // A scrolled page's tab window: the one row of the view's frame list.
    static HFrame TabOf(HFrame window, int32_t page) {
        HFrame frame = 0;
        FrSendMsg(Pages(window), 74, uintptr_t(page), &frame);
        return frame ? FrGetChild(CtlViewGetContent(frame), 0) : 0;
    }
    HFrame OpenTab(int32_t page) {
        const HFrame window = OpenWindow(0x20);
        FrSendMsg(Pages(window), 77, uintptr_t(page), nullptr);
        Frame();
        return TabOf(window, page);
    }

    ModeList modes;
    HFrame parent = 0, root = 0, state = 0;
};

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------
TEST_F(UiOptions, TheOptionsKeyTogglesTheWindowAndTheLastTabCarriesOverTheScreens) {
    MakeRoot();
    g_state = kUiScreenGame;
    Press(kF11);
    HFrame window = FrGetChild(root, 0);
    ASSERT_TRUE(window);
    EXPECT_TRUE(FrHasProc(window, UiOptionsProc));
    EXPECT_EQ(CurrentPage(window), kUiOptPageGeneral);
    EXPECT_EQ(Encoded(FrGetChild(window, kUiOptChildHeader)), "1346(" + std::to_string(GcGetBuildNumber()) + ",Vendral)");
    // In the game the graphics tab is chosen by its tab button.
    Place(window, {100, 50}, {700, 600});
    Click(FrGetChild(Pages(window), ~kUiOptPageGraphics));
    EXPECT_EQ(CurrentPage(window), kUiOptPageGraphics);
    EXPECT_EQ(UiOptionsLastTab(), kUiOptPageGraphics);
    EXPECT_EQ(g_modes.back(), 0u);
    // In the game the key-binding and customisation tabs have their pages.
    for (const auto &[page, proc] : {std::pair<int32_t, FrProc>{kUiOptPageKeys, DlgKeyProc},
                                     std::pair<int32_t, FrProc>{kUiOptPageCustomize, DlgCustomizeProc}}) {
        EXPECT_EQ(TabEnabled(window, page), 1u) << page;
        Click(FrGetChild(Pages(window), ~page));
        ASSERT_EQ(CurrentPage(window), page);
        HFrame frame = 0;
        FrSendMsg(Pages(window), 74, uintptr_t(page), &frame);
        EXPECT_TRUE(frame && FrHasProc(frame, proc)) << page;
        EXPECT_EQ(g_modes.back(), page == kUiOptPageCustomize ? 1u : 0u);
    }
    Click(FrGetChild(Pages(window), ~kUiOptPageGraphics));
    Press(kF11);
    EXPECT_FALSE(FrIsValid(window));
    // Before the game it opens on the graphics tab, keys and customisation
    // disabled.
    g_state = 2;
    Press(kF11);
    window = FrGetChild(root, 0);
    ASSERT_TRUE(window);
    EXPECT_TRUE(FrTestStyle(window, kUiOptOutsideGame));
    EXPECT_EQ(CurrentPage(window), kUiOptPageGraphics);
    EXPECT_EQ(TabEnabled(window, kUiOptPageKeys), 0u);
    EXPECT_EQ(TabEnabled(window, kUiOptPageCustomize), 0u);
    EXPECT_EQ(TabEnabled(window, kUiOptPageSound), 1u);
    Press(kF11);
    EXPECT_FALSE(FrGetChild(root, 0));
    // The log-in screen's options button asks the root the same way.
    FrPostUi<UI_MSG_OPTIONS_TOGGLE>();
    Frame();
    EXPECT_TRUE(FrGetChild(root, 0));
}

TEST_F(UiOptions, TheCustomiseActionBroadcastsAtOnceAndLeavesTheLastTab) {
    MakeRoot();
    std::vector<uint32_t> keys(ConstKeyGetDefaultBindings(), ConstKeyGetDefaultBindings() + kConstKeyCount);
    keys[kKeyF12] = kActionCustomize;
    FrSetKeyMap(kConstKeyCount, keys.data());
    UiOptionsSetLastTabForTest(kUiOptPageSound);
    // Outside the game the action does nothing.
    g_state = 2;
    Press(kF12);
    EXPECT_FALSE(FrGetChild(root, 0));
    g_state = kUiScreenGame;
    Press(kF12);
    const HFrame window = FrGetChild(root, 0);
    ASSERT_TRUE(window);
    EXPECT_TRUE(FrTestStyle(window, kUiOptCustomize));
    EXPECT_EQ(g_modes, std::vector<uint32_t>{1});
    EXPECT_EQ(CurrentPage(window), kUiOptPageCustomize);
    Place(window, {100, 50}, {700, 600});
    Click(FrGetChild(Pages(window), ~kUiOptPageGeneral));
    EXPECT_EQ(CurrentPage(window), kUiOptPageGeneral);
    EXPECT_EQ(g_modes, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(UiOptionsLastTab(), kUiOptPageSound);
}

TEST_F(UiOptions, PlacementIsRestoredFromItsRecordAndSavedAfterADrag) {
    // Neither 12 nor 13: the record is left alone and the window, which no
    // form places here, opens centred at its default size.
    const PrefWindowRecord odd{5, 10, 20, 30, 40};
    PrefSetWindow(69, &odd);
    HFrame window = FrCreate(parent, 0x20, 0, UiOptionsProc, 0, u"Options");
    Frame();
    Frame();
    ExpectRect(window, {150, 70, 850, 630});
    FrDestroy(window);
    // 13 (12 and the shown bit): the window goes where the record says, its
    // edges measured up from the parent's bottom.
    const PrefWindowRecord stored{13, 150, 80, 650, 580};
    PrefSetWindow(70, &stored);
    window = FrCreate(parent, kUiOptOutsideGame, 0, UiOptionsProc, 0, u"Options");
    FrPushProc(window, UiCtlDlgProc, 0x59);
    Frame();
    Frame();
    ExpectRect(window, {150, 80, 650, 580});
    // A drag of the caption band saves {12 plus the shown bit, x, H - (y +
    // h), x + w, H - y} with y from the parent's top.
    Drag({400, 575}, {450, 545});
    PrefWindowRecord saved{};
    PrefGetWindow(70, &saved);
    EXPECT_EQ(saved.flags, 13u);
    EXPECT_NEAR(saved.c1, 200, 0.5f);
    EXPECT_NEAR(saved.c2, 50, 0.5f);
    EXPECT_NEAR(saved.c3, 700, 0.5f);
    EXPECT_NEAR(saved.c4, 550, 0.5f);
    PrefGetWindow(69, &saved);
    EXPECT_EQ(saved.flags, 5u) << "the game's record is its own";
}

// ---------------------------------------------------------------------------
// Graphics
// ---------------------------------------------------------------------------
TEST_F(UiOptions, TheModeListHasThreeWindowedEntriesThenTrueColourSizesWithSortedRates) {
    const HFrame tab = OpenTab(kUiOptPageGraphics);
    ASSERT_TRUE(tab);
    const HFrame resolution = FrGetChild(tab, kUiOptGrResolution), refresh = FrGetChild(tab, kUiOptGrRefresh);
    // Windowed entries 0..2, then 800 x 600 and 1024 x 768 (640 x 480 is
    // left out).
    EXPECT_EQ(Values(resolution), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(UiOptDropSelected(resolution), 0) << "the windowed device";
    EXPECT_EQ(Values(refresh), std::vector<uint32_t>{0});
    EXPECT_FALSE(FrIsEnabled(refresh));
    Choose(resolution, 3);
    EXPECT_EQ(Values(refresh), std::vector<uint32_t>{60});
    EXPECT_TRUE(FrIsEnabled(refresh));
    Choose(resolution, 4);
    EXPECT_EQ(Values(refresh), (std::vector<uint32_t>{60, 75}));
}

TEST_F(UiOptions, AFullScreenChangeIsConfirmedOrRevertedAfterFifteenSeconds) {
    const HFrame tab = OpenTab(kUiOptPageGraphics);
    ASSERT_TRUE(tab);
    const HFrame resolution = FrGetChild(tab, kUiOptGrResolution);
    // A windowed entry applies at once.
    Choose(resolution, 1);
    EXPECT_FALSE(FrGetChild(tab, kUiOptGrCountdown));
    EXPECT_EQ(GrDeviceGetModeParam(nullptr, kGrModeWindowed, kGrParamBorderless), 1u);
    EXPECT_EQ(PrefGetEnum(kPrefEnumScreenBorderless), 1u);
    Choose(resolution, 0);
    // 800 x 600 full screen asks; without an answer it goes back after 15 s.
    Choose(resolution, 3);
    ASSERT_TRUE(FrGetChild(tab, kUiOptGrCountdown));
    EXPECT_EQ(GrDeviceGetMode(nullptr), uint32_t(kGrModeFullScreen));
    for (int i = 0; i < 13; ++i)
        Frame(1000);
    EXPECT_TRUE(FrGetChild(tab, kUiOptGrCountdown)) << "still counting";
    for (int i = 0; i < 3; ++i)
        Frame(1000);
    EXPECT_FALSE(FrGetChild(tab, kUiOptGrCountdown));
    EXPECT_EQ(GrDeviceGetMode(nullptr), uint32_t(kGrModeWindowed));
    EXPECT_EQ(UiOptDropSelected(resolution), 0);
    EXPECT_FALSE(FrGetChild(tab, kUiOptGrErrorBox));
}

TEST_F(UiOptions, ARefusedApplyRevertsAndShowsTheErrorBox) {
    const HFrame tab = OpenTab(kUiOptPageGraphics);
    ASSERT_TRUE(tab);
    const HFrame resolution = FrGetChild(tab, kUiOptGrResolution), refresh = FrGetChild(tab, kUiOptGrRefresh);
    // 1024 x 768 at 60 Hz works and is kept.
    Choose(resolution, 4);
    const HFrame box = FrGetChild(tab, kUiOptGrCountdown);
    ASSERT_TRUE(box);
    Frame();
    Click(FrGetChild(box, 6));
    EXPECT_TRUE(FramesUntil([&] { return !FrGetChild(tab, kUiOptGrCountdown); }));
    EXPECT_EQ(GrDeviceGetMode(nullptr), uint32_t(kGrModeFullScreen));
    // 75 Hz is listed, but the display refuses it: back to 60 Hz and the box.
    ASSERT_EQ(Values(refresh), (std::vector<uint32_t>{60, 75}));
    // The back end tries a reset twice before it gives up.
    ASSERT_TRUE(PlatD3dInject("Reset", 1, D3DERR_INVALIDCALL));
    ASSERT_TRUE(PlatD3dInject("Reset", 2, D3DERR_INVALIDCALL));
    Choose(refresh, 1);
    const HFrame error = FrGetChild(tab, kUiOptGrErrorBox);
    ASSERT_TRUE(error);
    CArray<char16_t> shown;
    CtlTextMlGetRawText(CtlViewGetContent(FrGetChild(error, 1)), &shown);
    ASSERT_GT(shown.count, 1u);
    EXPECT_EQ(UiTextRead(shown.data), "1356");
    EXPECT_EQ(UiOptDropSelected(refresh), 0);
    EXPECT_EQ(GrDeviceGetModeParam(nullptr, kGrModeFullScreen, kGrParamRefresh), 60u);
    EXPECT_FALSE(FrGetChild(tab, kUiOptGrCountdown));
}

TEST_F(UiOptions, TheQualitySliderSetsItsRowAndReadsAnyStoredTerrain) {
    const HFrame tab = OpenTab(kUiOptPageGraphics);
    ASSERT_TRUE(tab);
    const HFrame slider = FrGetChild(tab, kUiOptGrQuality);
    struct Row {
        int32_t position;
        uint32_t filter, shadows, textureLod, terrain, reflections;
    };
    const Row rows[] = {{3, 1, 4, 0, 3, 3}, {1, 0, 2, 0, 2, 1}, {0, 0, 1, 1, 1, 0}};
    for (const Row &r : rows) {
        Slide(slider, r.position);
        for (uint32_t set : {kGrModeWindowed, kGrModeFullScreen}) {
            EXPECT_EQ(GrDeviceGetModeParam(nullptr, set, kGrParamTexFilter), r.filter) << r.position;
            EXPECT_EQ(GrDeviceGetModeParam(nullptr, set, kGrParamTextureLod), r.textureLod) << r.position;
        }
        EXPECT_EQ(PrefGetEnum(kPrefEnumTexFilterMode), r.filter) << r.position;
        EXPECT_EQ(PrefGetEnum(kPrefEnumTextureLod), r.textureLod) << r.position;
        EXPECT_EQ(AvGetShadowLevel(nullptr), r.shadows) << r.position;
        EXPECT_EQ(PrefGetValue(kPrefValueShadowQuality), r.shadows) << r.position;
        EXPECT_EQ(MapGetPref(2), r.terrain) << r.position;
        EXPECT_EQ(PrefGetValue(kPrefValueTerrainQuality), r.terrain) << r.position;
        EXPECT_EQ(MapGetPref(1), r.reflections) << r.position;
        // The advanced panel shows the same.
        const HFrame shadows = FrGetChild(FrGetChild(tab, kUiOptGrAdvanced), 18);
        EXPECT_EQ(UiOptDropValue(shadows, uint32_t(UiOptDropSelected(shadows))), r.shadows) << r.position;
    }
    // A stored terrain detail of 0 or 4 reads as the lowest or the highest
    // the terrain sets, without an assertion.
    for (auto [terrain, position] : {std::pair{0u, 0}, std::pair{4u, 2}, std::pair{2u, 1}}) {
        MapSetPref(2, terrain);
        FrSendMsg(FrGetChild(tab, kUiOptGrAdvanced), 70, 0, nullptr);
        FrNotifyParent(FrGetChild(tab, kUiOptGrAdvanced), 6, 0, nullptr);
        EXPECT_EQ(UiOptSliderValue(slider), position) << terrain;
    }
}

TEST_F(UiOptions, TheScaleListIsDisabledBelow801By601) {
    const HFrame tab = OpenTab(kUiOptPageGraphics);
    ASSERT_TRUE(tab);
    const HFrame scale = FrGetChild(tab, kUiOptGrScale);
    EXPECT_EQ(Values(scale), (std::vector<uint32_t>{uint32_t(-1), 0, 1, 2}));
    EXPECT_EQ(FrIsEnabled(scale), FrGetUiSizeAuto() ? 0u : 1u);
    for (auto [w, h] : {std::pair{800u, 768u}, std::pair{1024u, 600u}}) {
        GrDeviceSetModeParam(nullptr, kGrModeWindowed, kGrParamWidth, w);
        GrDeviceSetModeParam(nullptr, kGrModeWindowed, kGrParamHeight, h);
        FrBroadcast(kFrMsgScreenSize, 0, nullptr);
        EXPECT_FALSE(FrIsEnabled(scale)) << w << " x " << h;
    }
}

// ---------------------------------------------------------------------------
// Advanced
// ---------------------------------------------------------------------------
TEST_F(UiOptions, GammaFpsAndPostProcessingOfTheAdvancedPanel) {
    ParamParseForTest(u"-fps 30");
    const HFrame tab = OpenTab(kUiOptPageGraphics);
    ASSERT_TRUE(tab);
    const HFrame adv = FrGetChild(tab, kUiOptGrAdvanced);
    ASSERT_TRUE(adv);
    for (auto [position, stored] : {std::pair{0, 32768u}, std::pair{500, 131072u}, std::pair{1000, 229376u}}) {
        Slide(FrGetChild(adv, 21), position);
        EXPECT_EQ(GrDeviceGetModeParam(nullptr, kGrModeWindowed, kGrParamGamma), stored) << position;
        EXPECT_EQ(GrDeviceGetModeParam(nullptr, kGrModeFullScreen, kGrParamGamma), stored) << position;
        EXPECT_EQ(PrefGetEnum(kPrefEnumFullscreenGamma), stored) << position;
    }
    // The command line's frame-rate limit disables the list; its value is
    // still stored.
    const HFrame fps = FrGetChild(adv, 20);
    EXPECT_FALSE(FrIsEnabled(fps));
    UiOptDropSelect(fps, 2);
    Tick(FrGetChild(adv, 12), 1);
    EXPECT_EQ(PrefGetValue(kPrefValueFpsLimit), 2u);
    EXPECT_EQ(PrefGetFlag(kPrefFlagNoLod), 1u);
    // This back end has no post-processing: the box is off and disabled, and
    // applying leaves post-processing and its flag alone.
    PrefSetFlag(kPrefFlagPostProcess, 1);
    const HFrame post = FrGetChild(adv, 9);
    EXPECT_FALSE(FrIsEnabled(post));
    EXPECT_EQ(UiOptChecked(post), 0u);
    Tick(FrGetChild(adv, 8), 1);
    EXPECT_EQ(PrefGetFlag(kPrefFlagPostProcess), 1u);
    EXPECT_EQ(PostProcIsReady(), 0u);
}

TEST_F(UiOptions, AutomaticDetectionSetsSyncOnAndDetailSwitchesOff) {
    const HFrame tab = OpenTab(kUiOptPageGraphics);
    ASSERT_TRUE(tab);
    const HFrame adv = FrGetChild(tab, kUiOptGrAdvanced);
    struct Row {
        uint32_t vsync, playerRes, noLod;
    };
    for (const Row r : {Row{0, 1, 1}, Row{1, 0, 0}}) {
        Tick(FrGetChild(adv, 10), r.vsync);
        Tick(FrGetChild(adv, 11), r.playerRes);
        Tick(FrGetChild(adv, 12), r.noLod);
        FrNotifyParent(FrGetChild(adv, 14), kCtlNotifyClicked, 0, nullptr);
        EXPECT_EQ(UiOptChecked(FrGetChild(adv, 10)), 1u);
        EXPECT_EQ(GrDeviceGetModeParam(nullptr, kGrModeFullScreen, kGrParamVerticalSync), 1u);
        EXPECT_EQ(PrefGetFlag(kPrefFlagVerticalSync), 1u);
        EXPECT_EQ(PrefGetFlag(82), 0u);
        EXPECT_EQ(PrefGetFlag(kPrefFlagNoLod), 0u);
        EXPECT_EQ(UiOptSliderValue(FrGetChild(adv, 21)), 166);
        EXPECT_EQ(PrefGetEnum(kPrefEnumFullscreenGamma), 65404u);
    }
}

// ---------------------------------------------------------------------------
// Sound
// ---------------------------------------------------------------------------
TEST_F(UiOptions, SoundSwitchesResetAndMusicStatus) {
    const HFrame tab = OpenTab(kUiOptPageSound);
    ASSERT_TRUE(tab);
    // Unchecking hardware 3-D unchecks and disables EAX; EAX's flag stays.
    PrefSetFlag(kPrefFlagSoundEax, 1);
    UiOptSetCheck(FrGetChild(tab, 21), 1);
    Tick(FrGetChild(tab, 20), 0);
    EXPECT_EQ(UiOptChecked(FrGetChild(tab, 21)), 0u);
    EXPECT_FALSE(FrIsEnabled(FrGetChild(tab, 21)));
    EXPECT_EQ(PrefGetFlag(kPrefFlagSoundEax), 1u);
    EXPECT_EQ(PrefGetFlag(kPrefFlagSoundHardware3d), 0u);
    // A slider goes to the sound system while it moves.
    Slide(FrGetChild(tab, 4), 30);
    EXPECT_NEAR(SndGetVolume(3), 0.3f, 0.002f);
    EXPECT_EQ(PrefGetEnum(kPrefEnumVolMusic), 30u);
    // Reset: every category at 80, the master at 100.
    FrNotifyParent(FrGetChild(tab, 22), kCtlNotifyClicked, 0, nullptr);
    for (uint32_t group = 0; group < 5; ++group)
        EXPECT_NEAR(SndGetVolume(group), 0.8f, 0.002f) << group;
    for (uint32_t pref : {24u, 25u, 26u, 27u, 28u})
        EXPECT_EQ(PrefGetEnum(pref), 80u) << pref;
    EXPECT_EQ(PrefGetEnum(kPrefEnumVolMaster), 100u);
    EXPECT_EQ(UiOptSliderValue(FrGetChild(tab, 2)), 100);
    EXPECT_EQ(UiOptSliderValue(FrGetChild(tab, 4)), 80);
    // No music status: no icon.
    ASSERT_EQ(SndGetMusicLibraryState(), 0u);
    const HFrame status = FrGetChild(tab, 23);
    ASSERT_TRUE(status);
    EXPECT_FALSE(FrGetChild(status, 0));
}

// ---------------------------------------------------------------------------
// General
// ---------------------------------------------------------------------------
TEST_F(UiOptions, GeneralBoxesSlidersAndTheLanguageLists) {
    PrefSetFlag(23, 1);
    PrefSetFlag(21, 0);
    PrefSetFlag(60, 1);
    PrefSetFlag(22, 1);
    const HFrame window = OpenWindow(kUiOptOutsideGame);
    const HFrame tab = TabOf(window, kUiOptPageGeneral);
    ASSERT_TRUE(tab);
    // Boxes 7, 6 and 22 show their flags inverted; 8 as it is.
    EXPECT_EQ(UiOptChecked(FrGetChild(tab, 7)), 0u);
    EXPECT_EQ(UiOptChecked(FrGetChild(tab, 6)), 1u);
    EXPECT_EQ(UiOptChecked(FrGetChild(tab, 22)), 0u);
    EXPECT_EQ(UiOptChecked(FrGetChild(tab, 8)), 1u);
    Tick(FrGetChild(tab, 7), 1);
    EXPECT_EQ(PrefGetFlag(23), 0u);
    // The sliders store on release.
    Slide(FrGetChild(tab, 35), 25, 8);
    Slide(FrGetChild(tab, 34), 50, 8);
    EXPECT_EQ(PrefGetEnum(kPrefEnumCameraRotationSpeed), 25u);
    EXPECT_EQ(PrefGetEnum(kPrefEnumCameraFov), 50u);
    // The language lists wait for every native name.
    const HFrame text = FrGetChild(tab, 30), spoken = FrGetChild(tab, 31);
    EXPECT_FALSE(FrIsEnabled(text));
    for (uint32_t slot = 10; slot > 0; --slot) {
        const FrTextDecodedMsg name{slot, u"Name"};
        FrSendInternal(&FrLookup(tab)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&name), nullptr);
    }
    EXPECT_FALSE(FrIsEnabled(text));
    EXPECT_FALSE(FrIsEnabled(spoken));
    const FrTextDecodedMsg last{0, u"Name"};
    FrSendInternal(&FrLookup(tab)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&last), nullptr);
    EXPECT_TRUE(FrIsEnabled(text));
    EXPECT_TRUE(FrIsEnabled(spoken));
    EXPECT_EQ(UiOptDropValue(spoken, 0), 0xFFFFu);
    // The same-as-text item with flag 19 set does nothing.
    PrefSetFlag(kPrefFlagLanguageAudioMatchText, 1);
    Choose(spoken, 0);
    EXPECT_EQ(PrefGetFlag(kPrefFlagLanguageAudioMatchText), 1u);
}

TEST_F(UiOptions, ARefusedLanguageIsChosenAgainAndOnlyReasonsOneAndThreeAreShown) {
    MakeState();
    g_state = 2;
    UiLanguageSelect(0, 0);
    UiLanguageSelect(0, 1);
    const HFrame window = OpenWindow(kUiOptOutsideGame);
    const HFrame tab = TabOf(window, kUiOptPageGeneral);
    ASSERT_TRUE(tab);
    const HFrame text = FrGetChild(tab, 30), spoken = FrGetChild(tab, 31);
    // The refusal's message under the options window, its text read back.
    auto message = [&] {
        const HFrame box = FrGetChild(window, 2);
        if (!box)
            return std::string();
        CArray<char16_t> shown;
        CtlTextMlGetRawText(CtlViewGetContent(FrGetChild(FrGetChild(box, 0), 1)), &shown);
        FrDestroy(box);
        return shown.count > 1 ? UiTextRead(shown.data) : std::string("?");
    };
    auto choose = [&](HFrame list, uint32_t language) {
        CtlDropListAddItem(list, TextEncodeId(1), language);
        Choose(list, int32_t(UiOptDropCount(list)) - 1);
    };
    // Reason 2 (not a language of the slot): chosen again, nothing shown.
    uint32_t reason = 0;
    int32_t wrongSlot = 0;
    while (wrongSlot < kUiLanguageCount && (UiLanguageAccept(wrongSlot, 0, &reason) || reason != kUiLanguageReasonWrongSlot))
        ++wrongSlot;
    ASSERT_LT(wrongSlot, kUiLanguageCount);
    const int32_t before = UiOptDropSelected(text);
    choose(text, uint32_t(wrongSlot));
    EXPECT_EQ(UiOptDropSelected(text), before);
    EXPECT_EQ(message(), "");
    // Reason 1: the language without texts outside regions 5 and 6, as the
    // spoken language. A specific language clears flag 19 even when it is
    // refused; set before, it is set again and the first item chosen.
    ASSERT_FALSE(UiLanguageAccept(kUiLanguageNoText, 1, &reason));
    ASSERT_EQ(reason, kUiLanguageReasonNoText);
    PrefSetFlag(kPrefFlagLanguageAudioMatchText, 0);
    choose(spoken, kUiLanguageNoText);
    EXPECT_EQ(PrefGetFlag(kPrefFlagLanguageAudioMatchText), 0u);
    EXPECT_EQ(message().substr(0, 4), "1382");
    PrefSetFlag(kPrefFlagLanguageAudioMatchText, 1);
    choose(spoken, kUiLanguageNoText);
    EXPECT_EQ(PrefGetFlag(kPrefFlagLanguageAudioMatchText), 1u);
    EXPECT_EQ(UiOptDropSelected(spoken), 0);
    EXPECT_EQ(message().substr(0, 4), "1382");
    // Reason 3: not while the store is up.
    g_state = kUiScreenStore;
    ASSERT_FALSE(UiLanguageAccept(6, 0, &reason));
    ASSERT_EQ(reason, kUiLanguageReasonStore);
    choose(text, 6);
    EXPECT_EQ(UiOptDropSelected(text), before);
    EXPECT_EQ(message().substr(0, 5), "40930");
}

}  // namespace ui_options_test
