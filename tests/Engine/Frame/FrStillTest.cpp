// Drawing only what changed: a pass in which nothing changed sends the
// device no draw and ends its frame unchanged (nothing presented); each kind
// of change makes the next pass draw whole, and the pass after it is still
// again. First through the recording back end (what the device is sent),
// then on the software and the OpenGL devices, where every picture the
// window shows must equal the one a pass drawing everything shows.
#include <functional>
#include <set>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Platform/D3d/PlatD3dEngine.h"
#include "Platform/Gl/PlatGl.h"

namespace {

constexpr FrProc kPanel = FrTestProc<1>;
constexpr FrProc kField = FrTestProc<2>;
constexpr FrProc kView = FrTestProc<3>;
constexpr FrProc kBackdrop = FrTestProc<4>;

bool IsDraw(uint32_t code) {
    return code >= DDI_CMD_DRAW_BATCH && code <= DDI_CMD_DRAW_MATERIAL;
}

// Over an opaque backdrop of the whole screen (nothing else clears the
// target), a panel with one quad in layer 4 and a text field in it whose
// caret is a quad in the caret layer, both colours chosen by the test.
struct Screen {
    HFrame backdrop = 0, panel = 0, field = 0;
    uint32_t panelColor = 0xFFFF0000u, fieldColor = 0xFF00FF00u;
    std::map<uint32_t, HGrMaterial> materials;

    HGrMaterial Material(uint32_t color) {
        HGrMaterial &m = materials[color];
        if (!m)
            m = GrBuildColorMaterial(color, kFrElementMaterialFlags, 0);
        return m;
    }
    void Release() {
        for (auto &[c, m] : materials)
            HandleClose(HandleOf(m));
        materials.clear();
    }
    // The procedures' drawing, for the fixture's script.
    std::optional<uintptr_t> Draw(int n, const FrameMsg *msg, uintptr_t value) {
        if (n == 3 && msg->id == kFrMsgCachedDraw) {  // the view draws its own scene
            const uint32_t black = 0;
            GrDeviceClear(nullptr, 2, &black);
        }
        if (msg->id != kFrMsgDraw || n == 3)
            return std::nullopt;
        const auto *dp = reinterpret_cast<const FrDrawParams *>(value);
        const FrTexCoord size{1, 1}, origin{0, 0};
        const FrQuadRect all{0, 0, dp->width, dp->height};
        const uint32_t color = n == 1 ? panelColor : n == 2 ? fieldColor : 0xFF203040u;
        FrAddImage(msg->frame, &all, Material(color), &size, &origin, 4, nullptr);
        if (n == 2) {
            const FrQuadRect caret{4, 2, 6, dp->height - 2};
            FrAddImage(msg->frame, &caret, Material(0xFF000000u), &size, &origin, kFrCaretLayer, nullptr);
        }
        return std::nullopt;
    }
    void Build() {
        backdrop = FrCreate(0, 0, 0, kBackdrop, 0, nullptr);
        const FrPoint corner{0, 0};
        FrSize screen{0, 0};
        FrGetScreenSize(&screen.w, &screen.h);
        FrSetRect(backdrop, &corner, &screen);
        // A level above the backdrop: one level's models are drawn sorted
        // by material, not in the frames' order.
        panel = FrCreate(backdrop, 0, 0, kPanel, 0, nullptr);
        // Clipping as every control does: message 49 comes to it, and it
        // draws nothing there.
        field = FrCreate(panel, kFrStyleClipClient, 0, kField, 0, nullptr);
        const FrPoint at{100, 100}, inside{20, 20};
        const FrSize size{300, 200}, fieldSize{160, 40};
        FrSetRect(panel, &at, &size);
        FrSetRect(field, &inside, &fieldSize);
    }
};

struct Change {
    const char *name;
    std::function<void(Screen &)> apply;
};

// The changes every test below makes, in order, on one screen.
std::vector<Change> Changes() {
    return {
        {"content set", [](Screen &s) { s.panelColor = 0xFF0000FFu, FrInvalidate(s.panel); }},
        {"moved", [](Screen &s) {
             const FrPoint to{140, 90};
             FrSetPos(s.panel, &to);
         }},
        {"hidden", [](Screen &s) { FrShow(s.field, 0); }},
        {"shown", [](Screen &s) { FrShow(s.field, 1); }},
        {"faded", [](Screen &s) { FrSetAlpha(s.panel, 0.5f); }},
        {"focused (the caret shows)", [](Screen &s) { FrSetFocus(s.field); }},
        {"a model's colour set outside the frame system",
         [](Screen &s) {
             const uint32_t c = 0xFF808080u;
             GrModelSetColor(FrLookup(s.panel)->content.layers.data[4].models[0], &c);
         }},
    };
}

class FrStill : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        script.on = [this](int n, const FrameMsg *msg, uintptr_t value, void *) { return screen.Draw(n, msg, value); };
        screen.Build();
    }
    void TearDown() override {
        screen.Release();  // the frames' models hold their own references
        FrFixture::TearDown();
    }
    // One frame of ms: whether it sent a draw, and whether its frame end
    // was an unchanged one.
    struct Pass {
        bool drew = false;
        bool unchanged = false;
    };
    Pass Run(uint32_t ms = 16) {
        backEnd.Clear();
        Frame(ms);
        Pass p;
        uint32_t ends = 0;
        for (const GrSeen &s : backEnd.seen) {
            p.drew |= IsDraw(s.code);
            if (s.code == DDI_CMD_END_FRAME) {
                ++ends;
                p.unchanged = s.As<DdiCmdEndFrame>().unchanged != 0;
            }
        }
        EXPECT_EQ(ends, 1u) << "every pass ends a frame";
        return p;
    }
    // Passes until one is still (a bounded number).
    void Settle() {
        for (int i = 0; i < 8; ++i) {
            if (Run().unchanged)
                return;
        }
        ADD_FAILURE() << "the screen never settled";
    }
    // The change makes the next pass draw, and the screen is still again
    // within a few passes (a hidden frame lets its models go in the pass
    // after it).
    void Expect(const char *name, const std::function<void()> &change) {
        Settle();
        change();
        const Pass drawn = Run();
        EXPECT_TRUE(drawn.drew) << name;
        EXPECT_FALSE(drawn.unchanged) << name;
        bool still = false;
        for (int i = 0; i < 3 && !still; ++i)
            still = Run().unchanged;
        EXPECT_TRUE(still) << name << ": still again";
    }
    Screen screen;
};

TEST_F(FrStill, AStillScreenSendsNoDrawAndEachKindOfChangeDrawsOnePass) {
    const Pass first = Run();
    EXPECT_TRUE(first.drew);
    EXPECT_FALSE(first.unchanged);
    Settle();
    const uint32_t before = FrGetUnchangedPasses();
    for (int i = 0; i < 5; ++i) {
        const Pass p = Run();
        EXPECT_TRUE(p.unchanged);
        EXPECT_FALSE(p.drew);
    }
    EXPECT_EQ(FrGetUnchangedPasses(), before + 5);

    for (const Change &c : Changes())
        Expect(c.name, [&] { c.apply(screen); });
    Expect("cursor moved", [] { FrCursorOnMouseMove(0.3f, 0.4f); });
    Expect("window resized", [this] { Resize(900, 700); });
    Expect("device reset", [this] { DdiDeviceNotifyReset(GrDeviceResolve(device)->id); });
    Expect("a texture written", [] { GrIdUpdateTextureRect(1, 0, 0, 1, 1); });
    Expect("a record sent to the device outside the pass", [this] {
        const uint32_t black = 0;
        GrDeviceClear(device, 1, &black);
        GrDeviceFlush(device);
    });
    Expect("drawing every pass switched on and off", [] {
        FrSetDrawEveryPass(1);
        FrSetDrawEveryPass(0);
    });
}

TEST_F(FrStill, AnimationsDrawWhileTheyRun) {
    Settle();
    // A fade draws every pass until it ends.
    FrFadeAlpha(screen.panel, 0, 1.0f, 0.2f, 0.1f);
    int drawn = 0;
    for (int i = 0; i < 20 && !Run().unchanged; ++i)
        ++drawn;
    EXPECT_GE(drawn, 3) << "about 0.1 s of 16 ms passes";
    EXPECT_LE(drawn, 12);
    // The caret blinks twice a second: with the field focused, a pass of
    // each half second draws and the passes between do not.
    FrSetFocus(screen.field);
    Settle();
    int blinks = 0, still = 0;
    for (int i = 0; i < 60; ++i)
        Run().unchanged ? ++still : ++blinks;
    EXPECT_GE(blinks, 1);
    EXPECT_LE(blinks, 4) << "about one second of passes";
    EXPECT_GE(still, 50);
}

TEST_F(FrStill, AFrameThatDrawsItselfDrawsEveryPassUntilItSaysItIsStill) {
    const HFrame view = FrCreate(0, kFrStyleClipClient, 0, kView, 0, nullptr);
    const FrPoint at{0, 0};
    const FrSize size{50, 50};
    FrSetRect(view, &at, &size);
    for (int i = 0; i < 4; ++i) {
        const Pass p = Run();
        EXPECT_FALSE(p.unchanged) << "pass " << i;
    }
    EXPECT_FALSE(script.Of(kFrMsgCachedDraw).empty()) << "the frame heard its draw message";
    FrSetDrawStill(view, 1);
    Run();  // the change of word draws once
    script.calls.clear();
    EXPECT_TRUE(Run().unchanged);
    EXPECT_TRUE(script.Of(kFrMsgCachedDraw).empty()) << "a still pass sends no draw message";
    FrSetDrawStill(view, 0);
    EXPECT_FALSE(Run().unchanged);
    EXPECT_FALSE(Run().unchanged) << "and every pass again";
}

// ---------------------------------------------------------------------------
// The pictures on both devices
// ---------------------------------------------------------------------------
constexpr uint32_t kW = 640, kH = 480;

class FrStillPicture : public DxTest, public testing::WithParamInterface<PlatD3dDeviceChoice> {
protected:
    void SetUp() override {
        DxTest::SetUp();
        if (GetParam() == PlatD3dDeviceChoice::Gl)
            PlatGlInstall();
        PlatD3dSetDeviceChoice(GetParam());
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        if (GetParam() == PlatD3dDeviceChoice::Gl && PlatD3dLastDeviceName().rfind("OpenGL", 0) != 0)
            GTEST_SKIP() << "no OpenGL context here: " << PlatD3dLastDeviceName();
        g_frScript = &script;
        g_frEvents = &events;
        events.size = EvtWindowSize{int32_t(kW), int32_t(kH)};
        FrSetEvtOpsForTest(&kFrFakeEvtOps);
    }
    void TearDown() override {
        Stop();
        g_frScript = nullptr;
        g_frEvents = nullptr;
        FrSetEvtOpsForTest(nullptr);
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        PlatD3dSetDeviceChoice(PlatD3dDeviceChoice::Auto);
        IPlatD3d::SetEngineFactory(nullptr);
        DxTest::TearDown();
    }
    void Start() {
        events.handlers.clear();
        FrApiInit(d);
        script.on = [this](int n, const FrameMsg *msg, uintptr_t value, void *) { return screen.Draw(n, msg, value); };
        screen = Screen{};
        screen.Build();
    }
    void Stop() {
        script.on = nullptr;
        FrShutdown();
        FrResetForTest();
        screen.Release();
    }
    void Frame(uint32_t ms) {
        EvtFrameRecord record{};
        for (uint32_t type : {uint32_t(kEvtTick), uint32_t(kEvtRender)}) {
            uint32_t handled = 0;
            EvtInfo info{kEvtInfoLive, type, sizeof ms, &handled, type == kEvtRender ? &record : nullptr};
            for (auto &[t, handler] : events.handlers) {
                if (t == type)
                    handler(&info, &ms);
            }
        }
    }
    // What the window shows.
    std::vector<uint32_t> Shown() {
        std::vector<uint32_t> pixels;
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(PlatD3dHeadlessFrame(Dx(d)->window, &pixels, &w, &h));
        return pixels;
    }
    // The whole script, every pass drawn whole or only what changed: a few
    // passes after start-up, then each change followed by three passes, then
    // a second of caret blinks; the window's picture after every pass, and
    // how many passes drew nothing.
    std::vector<std::vector<uint32_t>> Play(bool whole, uint32_t *still) {
        Start();
        if (whole)
            FrSetDrawEveryPass(1);
        std::vector<std::vector<uint32_t>> shown;
        const auto passes = [&](int n) {
            for (int i = 0; i < n; ++i) {
                Frame(16);
                shown.push_back(Shown());
            }
        };
        passes(4);
        for (const Change &c : Changes()) {
            c.apply(screen);
            passes(3);
        }
        passes(60);
        *still = FrGetUnchangedPasses();
        EXPECT_EQ(FrGetDrawnPasses() + *still, shown.size());
        Stop();
        return shown;
    }

    HGrDevice d = nullptr;
    FrScript script;
    FrFakeEvents events;
    Screen screen;
};

TEST_P(FrStillPicture, EveryPictureTheWindowShowsEqualsTheOneOfAPassThatDrawsEverything) {
    uint32_t wholeStill = 0, still = 0;
    const std::vector<std::vector<uint32_t>> whole = Play(true, &wholeStill);
    EXPECT_EQ(wholeStill, 0u) << "the reference drew every pass";
    const std::vector<std::vector<uint32_t>> changed = Play(false, &still);
    ASSERT_EQ(changed.size(), whole.size());
    EXPECT_GE(still, changed.size() / 2) << "most passes changed nothing";
    std::set<uint32_t> colours;
    for (size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(changed[i].size(), size_t(kW) * kH) << "pass " << i;
        size_t differ = 0;
        for (size_t p = 0; p < whole[i].size(); ++p)
            differ += changed[i][p] != whole[i][p];
        EXPECT_EQ(differ, 0u) << "pass " << i;
        colours.insert(whole[i].begin(), whole[i].end());
    }
    EXPECT_GE(colours.size(), 5u) << "the screen drew its quads";
}

INSTANTIATE_TEST_SUITE_P(Devices, FrStillPicture,
                         testing::Values(PlatD3dDeviceChoice::Soft, PlatD3dDeviceChoice::Gl),
                         [](const testing::TestParamInfo<PlatD3dDeviceChoice> &i) {
                             return i.param == PlatD3dDeviceChoice::Gl ? std::string("OpenGL")
                                                                       : std::string("Software");
                         });

}  // namespace
