// The load screen on the headless screen with a scripted downloader and the
// test's own millisecond clock: the texts of the status line, how often
// they change, the game server's line, the background by map and region
// (and the snapshot's read-back picture), the frame limit it holds, the
// narrow screen's time text and the fade that ends it.
#include <string>
#include <vector>

#include "Client/Mission/MsCliFlowApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiLoadScreenApi.h"

namespace ui_load_test {

// The scripted world the screen asks.
struct Script {
    uint32_t now = 1000;
    UiLoadProgress progress{};
    uint32_t polls = 0;
    uint32_t manifests = 0;
    std::vector<std::string> tracking;
    std::u16string address;
    uint32_t mapLoaded = 0;
    uint32_t overviewColour = 0;  // 0: the overview cannot be drawn
};
Script *g_script = nullptr;

const UiLoadServices kScripted = {
    .now = [] { return g_script->now; },
    .poll =
        [](UiLoadProgress *out) {
            ++g_script->polls;
            *out = g_script->progress;
        },
    .queueStartManifest = [] { ++g_script->manifests; },
    .trackBegin = [](uint32_t set) { g_script->tracking.push_back("begin " + std::to_string(set)); },
    .trackEnd = [] { g_script->tracking.push_back("end"); },
    .serverAddress =
        [](char16_t *out, uint32_t units) -> uint32_t {
            if (g_script->address.empty())
                return 0;
            const size_t n = std::min<size_t>(g_script->address.size(), units - 1);
            g_script->address.copy(out, n);
            out[n] = 0;
            return 1;
        },
    .mapLoaded = [] { return g_script->mapLoaded; },
    .drawMapOverview =
        []() -> uint32_t {
            if (!g_script->overviewColour)
                return 0;
            GrDeviceClear(nullptr, 1 | 2, &g_script->overviewColour);
            return 1;
        },
};

constexpr uint32_t kMapRegion26 = 41, kMapRegion27 = 42, kMapRegion3 = 43;

class UiLoadScreen : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_script = &script;
        UiLoadSetServices(&kScripted);
        for (auto [map, region] :
             {std::pair{kMapRegion26, 26u}, {kMapRegion27, 27u}, {kMapRegion3, 3u}, {855u, 26u}}) {
            MissionDef row{};
            row.region = region;
            row.nameId = 1000 + map;
            ConstSupplyMissionForTest(map, row);
        }
        GrDeviceSetModeParam(nullptr, kGrModeWindowed, kGrParamFrameLimit, 0);
        GrDeviceSetModeParam(nullptr, kGrModeFullScreen, kGrParamFrameLimit, 0);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        UiLoadSetServices(nullptr);
        g_script = nullptr;
        ConstClearTestRowsForTest();
        UiSkinTextFixture::TearDown();
    }

    // The screen fills its parent, as it fills the "Game" frame.
    HFrame Open(uint32_t mapId, uint32_t snapshot = 0, uint32_t set = 1, FrSize size = {1000, 700}) {
        if (!parent)
            parent = MakeParent();
        const FrPoint origin{0, 0};
        FrSetRect(parent, &origin, &size);
        const MsCliLoadScreenMsg msg{mapId, snapshot, set};
        screen = FrCreate(parent, 0x80, 0, UiLoadScreenProc, reinterpret_cast<uintptr_t>(&msg), nullptr);
        Frame();
        Frame();
        return screen;
    }
    void Close() {
        FrDestroy(screen);
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(screen, int32_t(id)); }
    std::string Text(uint32_t id) const {
        CArray<char16_t> raw;
        CtlTextGetRawText(Child(id), &raw);
        return raw.count > 1 ? UiTextRead(raw.data) : std::string();
    }
    // The art the background shows (0 for a picture of no fixture art).
    uint32_t BackgroundArt() {
        const std::vector<UiSkinModel> models = Models(Child(6), 5);
        return models.empty() ? uint32_t(-1) : models[0].texture;
    }
    // A tick after the clock moved by ms.
    void After(uint32_t ms) {
        script.now += ms;
        Frame();
    }

    Script script;
    HFrame parent = 0, screen = 0;
};

TEST(UiLoadTexts, StatusAndTimeByStateAmountAndRate) {
    struct Case {
        uint32_t state, bytes, rate;
        const char *want;
    };
    const Case cases[] = {
        {0, 5000, 100, "680"},
        {2, 1023999, 0, "681(999,0)"},         // 999 kilobytes still in kilobytes
        {2, 1024000, 0, "682(1,0,0)"},         // 1,000 kilobytes: one megabyte and no tenths
        {2, 1024 * 1550, 1535, "682(1,5,1)"},  // the tenths; the rate rounds half a kilobyte down
        {2, 0, 1536, "681(0,2)"},              // and half a kilobyte up
        {2, 0, 0xFFFFFFFF, "681(0,4194304)"},  // the rate's rounding does not wrap
        {3, 0, 0, "683"},
        {4, 0, 0, "684"},
        {5, 0, 0, "685"},
    };
    CPropContext *context = PlainContextCreate(kPropInteractive);
    PropSetContext(context);
    for (const Case &c : cases)
        EXPECT_EQ(UiTextRead(UiLoadStatusText(c.state, c.bytes, c.rate)), c.want) << c.state << " " << c.bytes;
    EXPECT_EQ(UiTextRead(UiLoadTimeText(-1)), "1");
    EXPECT_EQ(UiTextRead(UiLoadTimeText(0)), "686(0)");
    EXPECT_EQ(UiTextRead(UiLoadTimeText(95)), "686(95)");
    PropSetContext(nullptr);
    PropContextDestroy(context);
}

TEST(UiLoadTexts, LoadingPictureByRegion) {
    EXPECT_EQ(UiLoadPictureFile(0), 134761u);
    EXPECT_EQ(UiLoadPictureFile(7), 134765u);
    EXPECT_EQ(UiLoadPictureFile(26), 369352u);
    EXPECT_EQ(UiLoadPictureFile(27), 134761u);
    EXPECT_EQ(UiLoadPictureFile(0xFFFFFFFF), 134761u);
}

TEST_F(UiLoadScreen, StandsWithItsChildrenAndHoldsTheFrameLimitWhileItLives) {
    GrDeviceSetModeParam(nullptr, kGrModeWindowed, kGrParamFrameLimit, 144);
    ASSERT_TRUE(Open(kMapRegion3, 0, 1));
    EXPECT_EQ(GrDeviceGetModeParam(nullptr, kGrModeWindowed, kGrParamFrameLimit), 60u);
    EXPECT_EQ(GrDeviceGetModeParam(nullptr, kGrModeFullScreen, kGrParamFrameLimit), 60u);
    for (uint32_t id : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u})
        EXPECT_TRUE(Child(id)) << id;
    EXPECT_EQ(Text(3), std::to_string(1000 + kMapRegion3)) << "the map's name";
    EXPECT_EQ(Text(4), "680");
    EXPECT_EQ(script.manifests, 1u);
    EXPECT_EQ(script.tracking, (std::vector<std::string>{"begin 1"}));
    EXPECT_EQ(BackgroundArt(), 134773u) << "region 3's picture";
    EXPECT_EQ(Models(Child(0), 5).at(0).texture, 205453u) << "the band";
    // The band along the bottom, the bar at a fiftieth of the height.
    ExpectRect(Child(0), {0, 0, 1000, 700 * 0.13020833f});
    const float *bar = FrLookup(Child(2))->rect.frame;
    EXPECT_NEAR(bar[1], 700 * 0.020833334f, 0.01f);
    EXPECT_NEAR(bar[0] + bar[2], 1000, 0.01f) << "centred";
    Close();
    EXPECT_EQ(GrDeviceGetModeParam(nullptr, kGrModeWindowed, kGrParamFrameLimit), 144u) << "restored";
    EXPECT_EQ(GrDeviceGetModeParam(nullptr, kGrModeFullScreen, kGrParamFrameLimit), 144u);
    EXPECT_EQ(script.tracking, (std::vector<std::string>{"begin 1", "end"}));
}

TEST_F(UiLoadScreen, TextsChangeAtMostTenTimesASecondAndOnlyWhenTheCounterMoved) {
    ASSERT_TRUE(Open(kMapRegion3));
    script.progress = {1, 40, 2, 1024000, 2048, 12};
    After(100);
    EXPECT_EQ(Text(4), "682(1,0,2)");
    EXPECT_EQ(Text(5), "686(12)");
    // A new counter 50 ms later waits for the hundredth millisecond.
    script.progress = {2, 41, 2, 1024 * 1100, 2048, -1};
    After(50);
    EXPECT_EQ(Text(4), "682(1,0,2)");
    After(49);
    EXPECT_EQ(Text(4), "682(1,0,2)");
    After(1);
    EXPECT_EQ(Text(4), "682(1,1,2)");
    EXPECT_EQ(Text(5), "1") << "-1 left";
    // Other values under the same counter change nothing, however late.
    script.progress = {2, 90, 3, 0, 0, 0};
    After(1000);
    EXPECT_EQ(Text(4), "682(1,1,2)");
    script.progress.counter = 3;
    After(1);
    EXPECT_EQ(Text(4), "683");
    EXPECT_GE(script.polls, 5u) << "asked every tick";
}

TEST_F(UiLoadScreen, ShowsTheServerLineOnceTheAddressIsKnown) {
    ASSERT_TRUE(Open(kMapRegion3));
    const HFrame server = Child(1);
    EXPECT_FALSE(FrIsVisible(server));
    After(16);
    EXPECT_FALSE(FrIsVisible(server));
    script.address = u"127.0.0.5:9112";
    After(16);
    EXPECT_TRUE(FrIsVisible(server));
    EXPECT_EQ(Text(1), "8(127.0.0.5:9112)");
    // At most 32 characters of an address.
    Close();
    script.address = std::u16string(40, u'7');
    ASSERT_TRUE(Open(kMapRegion3));
    After(16);
    EXPECT_EQ(Text(1), "8(" + std::string(32, '7') + ")");
}

TEST_F(UiLoadScreen, BackgroundIsTheLoadingPictureUnlessTheSameMapIsLoaded) {
    script.mapLoaded = 1;
    script.overviewColour = 0xFF204080;
    struct Case {
        uint32_t map, snapshot, loaded;
        uint32_t art;  // -1: no fixture art (the snapshot)
    };
    const Case cases[] = {
        {kMapRegion27, 0, 1, 134761},        // a region past the table
        {kMapRegion26, 0, 1, 369352},
        {kMapRegion26, 1, 0, 369352},        // no map loaded: no snapshot, whatever the flag says
        {855, 1, 1, 369352},                 // never a snapshot of 855
        {900, 0, 1, 134761},                 // a map past the table
        {kMapRegion26, 1, 1, 0},             // the snapshot
    };
    for (const Case &c : cases) {
        script.mapLoaded = c.loaded;
        ASSERT_TRUE(Open(c.map, c.snapshot));
        EXPECT_EQ(BackgroundArt(), c.art) << c.map << " " << c.snapshot << " " << c.loaded;
        Close();
    }
}

TEST_F(UiLoadScreen, SnapshotIsTheMapsReadBackPicture) {
    script.mapLoaded = 1;
    script.overviewColour = 0xFF204080;
    ASSERT_TRUE(Open(kMapRegion26, 1, 1, {1000, 700}));
    Frame();
    // Inside the background, clear of the band and the texts at the bottom.
    const uint32_t pixel = At(500, 500);
    for (uint32_t shift : {0u, 8u, 16u}) {
        const int32_t got = int32_t((pixel >> shift) & 0xFF), want = int32_t((script.overviewColour >> shift) & 0xFF);
        EXPECT_NEAR(got, want, 2) << std::hex << pixel;
    }
    // An overview that cannot be drawn leaves the picture.
    Close();
    script.overviewColour = 0;
    ASSERT_TRUE(Open(kMapRegion26, 1));
    EXPECT_EQ(BackgroundArt(), 369352u);
}

TEST_F(UiLoadScreen, NarrowScreenHidesTheTimeText) {
    for (float width : {1000.0f, 200.0f}) {
        ASSERT_TRUE(Open(kMapRegion3, 0, 1, {width, 700}));
        CtlTextSetPlainText(Child(4), u"Downloading: 999 KB at 20 KB/s");
        CtlTextSetPlainText(Child(5), u"12 left");
        const FrPoint origin{0, 0};
        const FrSize size{width, 701};
        FrSetRect(parent, &origin, &size);  // laid out again with the texts
        Frame();
        Frame();
        EXPECT_EQ(FrIsVisible(Child(5)) != 0, width == 1000.0f) << width;
        Close();
    }
}

TEST_F(UiLoadScreen, FinishFadesOutAndEndsTheScreen) {
    ASSERT_TRUE(Open(kMapRegion3));
    FrSendMsg(screen, kUiLoadScreenMsgFinish, 0, nullptr);
    // Finishing, the texts no longer follow the downloader.
    script.progress = {7, 50, 3, 0, 0, 0};
    After(200);
    EXPECT_EQ(Text(4), "680");
    EXPECT_LT(FrGetAlpha(screen), 1.0f);
    for (int i = 0; i < 40 && FrIsValid(screen); ++i)
        Frame(100);
    EXPECT_FALSE(FrIsValid(screen)) << "gone after its fade of 1.5 s";
    EXPECT_EQ(script.tracking, (std::vector<std::string>{"begin 1", "end"}));
}

}  // namespace ui_load_test
