// The card-select control's rules: the generated card body against the
// stated counts, bones, extents and texture range; the path and the
// Catmull-Rom curve against a numpy model over random parameters; the
// places, the scroll limits, the scroll into view and the stepping as the
// named edges. Then the control itself headless on the software device,
// driven through the window's messages on the loop's clock: the pointer
// and the clicks at the cards' projected centres, the keys, the control
// messages, the notifications and the read-back picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "App/EvtContext.h"
#include "Base/rtl/Prop.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Platform/PlatWindowHost.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"
#include "Text/textint.h"
#include "Ui/UiCardSelectApi.h"
#include "Ui/UiCardSelectInt.h"
#include "Ui/UiEventLoop.h"
#include "Ui/UiInt.h"

namespace card_test {

TEST(UiCardSelect, TheBodyHasItsCountsBonesExtentsAndTextureRange) {
    std::vector<CardBodyVertex> v(kCardBodyVertices);
    std::vector<uint16_t> idx(kCardBodyIndices);
    UiCardBodyBuild(v.data(), idx.data());
    uint32_t bones[4] = {};
    float lo[5] = {1e9f, 1e9f, 1e9f, 1e9f, 1e9f}, hi[5] = {-1e9f, -1e9f, -1e9f, -1e9f, -1e9f};
    for (const CardBodyVertex &p : v) {
        ASSERT_LT(p.bone, 4u);
        ++bones[p.bone];
        EXPECT_EQ(p.bone, (p.x < 0 ? 0u : 1u) + (p.y < 0 ? 2u : 0u)) << "the bone of the corner region";
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);
        const float f[5] = {p.x, p.y, p.z, p.u, p.v};
        for (int a = 0; a < 5; ++a) {
            lo[a] = std::fmin(lo[a], f[a]);
            hi[a] = std::fmax(hi[a], f[a]);
        }
    }
    EXPECT_EQ(bones[0], 49u);
    EXPECT_EQ(bones[1], 49u);
    EXPECT_EQ(bones[2], 43u);
    EXPECT_EQ(bones[3], 43u);
    const float wantLo[5] = {-0.194581f, -0.193279f, -0.0191211f, 0.0004995f, 0.0004995f};
    const float wantHi[5] = {0.194595f, 0.194156f, 0.0159473f, 0.9995010f, 0.9995010f};
    for (int a = 0; a < 5; ++a) {
        EXPECT_FLOAT_EQ(lo[a], wantLo[a]) << a;
        EXPECT_FLOAT_EQ(hi[a], wantHi[a]) << a;
    }
    // Every index names a vertex, no triangle is degenerate, and every edge
    // is shared by at most two triangles.
    std::vector<std::pair<uint16_t, uint16_t>> edges;
    for (uint32_t t = 0; t < kCardBodyIndices; t += 3) {
        const uint16_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
        ASSERT_LT(std::max({a, b, c}), kCardBodyVertices);
        EXPECT_TRUE(a != b && b != c && a != c);
        for (auto e : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
            edges.push_back(e.first < e.second ? e : std::pair{e.second, e.first});
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 2; i < edges.size(); ++i)
        EXPECT_FALSE(edges[i] == edges[i - 2]) << "an edge of three triangles";
    std::vector<uint32_t> glow(kCardGlowSize * kCardGlowSize);
    UiCardGlowBuild(glow.data());
    EXPECT_EQ(glow[16 * kCardGlowSize + 16], 0xFFC8C8C8u) << "grey 200 at the centre";
    EXPECT_EQ(glow[0], 0xFF000000u);
    EXPECT_EQ(glow[16 * kCardGlowSize + 8], 0xFF323232u) << "v = 0.5: grey 50";
}

TEST(UiCardSelect, ThePathAndTheCurveFollowTheModel) {
    std::mt19937 rng(113);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Case {
        float a, w, h, ends, mid;
        uint32_t slots;
        float t;
    };
    std::vector<Case> cases;
    std::ostringstream text;
    text.precision(9);
    for (int i = 0; i < 400; ++i) {
        Case c{0.5f + unit(rng) * 2.5f, 0.2f + unit(rng), 0.2f + unit(rng) * 2.0f, -unit(rng), unit(rng) - 0.5f,
               uint32_t(2 + rng() % 9), i % 10 == 0 ? float(i % 20 == 0) : unit(rng)};
        cases.push_back(c);
        text << "path " << c.a << " " << c.w << " " << c.h << " " << c.ends << " " << c.mid << " " << c.slots << " "
             << c.t << "\n";
    }
    TempDir dir;
    const std::string path = dir.Path() + "/cases.txt";
    std::ofstream(path) << text.str();
    const CommandRun model =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/ui_card_model.py") + " " + path);
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream lines(model.output);
    for (const Case &c : cases) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream words(line);
        // Read back through the same text the model read.
        std::ostringstream again;
        again.precision(9);
        again << c.a << " " << c.w << " " << c.h << " " << c.ends << " " << c.mid << " " << c.t;
        std::istringstream back(again.str());
        float a, w, h, ends, mid, t;
        back >> a >> w >> h >> ends >> mid >> t;
        SCOPED_TRACE(again.str() + " slots " + std::to_string(c.slots));
        float pathWidth = 0, fov = 0;
        CArray<Vec3> points;
        UiCardPathLayout(a, w, h, ends, mid, c.slots, &pathWidth, &fov, &points);
        ASSERT_EQ(points.count, c.slots - 1);
        Vec3 pos{}, tan{};
        UiCardCurve(points.data, points.count, t, &pos, &tan);
        std::vector<float> got = {pathWidth, fov, pos.x, pos.y, pos.z, tan.x, tan.y, tan.z};
        for (uint32_t n = 1; n <= 2 * c.slots; ++n)
            for (uint32_t i = 0; i < n; ++i)
                got.push_back(UiCardPathPosition(i, n, c.slots, 0.0f));
        for (size_t k = 0; k < got.size(); ++k) {
            float want = 0;
            ASSERT_TRUE(words >> want) << k;
            EXPECT_NEAR(got[k], want, 1e-5f + 1e-5f * std::fabs(want)) << k;
        }
    }
}

TEST(UiCardSelect, PlacesScrollAndSteps) {
    // Two cards with four places sit at 1/3 and 2/3 and never scroll.
    EXPECT_FLOAT_EQ(UiCardPathPosition(0, 2, 4, 0.0f), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(UiCardPathPosition(1, 2, 4, 0.0f), 2.0f / 3.0f);
    EXPECT_EQ(UiCardScrollLimit(2, 4), 0.0f);
    EXPECT_EQ(UiCardEdgeScroll(0.5f, 4, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(UiCardEdgeScroll(-1.0f, 4, 0.5f), 1.0f) << "(4 x 0.25)^2 x 8 / 4 x 0.5";
    EXPECT_FLOAT_EQ(UiCardEdgeScroll(1.0f, 4, 0.5f), -1.0f);
    // Ten cards, four places: the scroll stays within the limit.
    const float limit = UiCardScrollLimit(10, 4);
    EXPECT_FLOAT_EQ(limit, (4.5f - 0.0f) / 3.0f);
    // A chosen card past 0.9 scrolls to the place of card slots + f - 3.
    struct Case {
        int32_t selected;
        uint32_t n, slots;
        float scroll;
    } const table[] = {{5, 10, 4, 0.0f}, {8, 10, 5, 0.5f}, {1, 10, 4, 0.0f}};
    for (const Case &t : table) {
        SCOPED_TRACE(t.selected);
        const float p = UiCardPathPosition(uint32_t(t.selected), t.n, t.slots, t.scroll);
        int32_t first = -1;
        for (uint32_t i = 0; i < t.n && first < 0; ++i) {
            const float q = UiCardPathPosition(i, t.n, t.slots, t.scroll);
            if (q >= 0.0f && q <= 1.0f)
                first = int32_t(i);
        }
        const float target = UiCardScrollIntoView(t.selected, t.n, t.slots, t.scroll);
        const float after = UiCardPathPosition(uint32_t(t.selected), t.n, t.slots, target);
        if (p > 0.9f)
            EXPECT_NEAR(after, UiCardPathPosition(uint32_t(int32_t(t.slots) + first - 3), t.n, t.slots, t.scroll), 1e-5f);
        else if (p < 0.1f)
            EXPECT_NEAR(after, UiCardPathPosition(uint32_t(first + 1), t.n, t.slots, t.scroll), 1e-5f);
        else
            EXPECT_EQ(target, t.scroll) << "in view: no scroll";
    }
    EXPECT_EQ(UiCardScrollIntoView(-1, 10, 4, 0.25f), 0.25f);
    // Stepping: forwards from none starts at the first card, wrapping, and
    // finds nothing when nothing is selectable.
    const uint8_t some[5] = {0, 1, 0, 1, 0}, none[5] = {};
    EXPECT_EQ(UiCardStep(some, 5, -1, 1), 1);
    EXPECT_EQ(UiCardStep(some, 5, -1, -1), 3);
    EXPECT_EQ(UiCardStep(some, 5, 3, 1), 1);
    EXPECT_EQ(UiCardStep(some, 5, 1, -1), 3);
    EXPECT_EQ(UiCardStep(none, 5, 2, 1), -1);
    const uint8_t only[3] = {0, 0, 1};
    EXPECT_EQ(UiCardStep(only, 3, 2, 1), 2) << "the only selectable card is found again";
    EXPECT_FLOAT_EQ(UiCardAppearDelay(4, 5), 0.5f) << "the spread from the first to the last card";
    EXPECT_EQ(UiCardAppearDelay(0, 1), 0.0f);
}

// ---------------------------------------------------------------------------
// The control
// ---------------------------------------------------------------------------
constexpr uint32_t kW = 640, kH = 480;
constexpr uint32_t kFaceColor = 0xFFFF00FF;

std::vector<uint32_t> *g_pixels = nullptr;
// What the control told its parent: {code, first word, second word}.
struct Told {
    uint32_t code, a, b;
};
std::vector<Told> g_told;
HGrMaterial g_floor = nullptr;  // the parent's backdrop, under the cards

uintptr_t ReadBackProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgRenderDone && g_pixels) {
        const DdiReadBackSize size{kW, kH};
        GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, g_pixels->data());
    }
    return FrDefProc(msg, value, out);
}

uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDraw && g_floor) {
        const FrDrawParams *d = UiArg<kFrMsgDraw>(value);
        const FrQuadRect all{0.0f, 0.0f, d->width, d->height};
        const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
        FrAddImage(msg->frame, &all, g_floor, &size, &origin, 0, nullptr);
    }
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n && (n->code == kCardSelectHovered || n->code == kCardSelectChosen)) {
            const auto *words = reinterpret_cast<const uint32_t *>(n->data);
            g_told.push_back({n->code, words[0], words[1]});
        } else if (n && n->code == kCardSelectRefused) {
            g_told.push_back({n->code, uint32_t(n->data), 0});
        }
    }
    return FrDefProc(msg, value, out);
}

bool IsFace(uint32_t c) {
    return ((c >> 8) & 0xFF) < 60 && ((c >> 16) & 0xFF) > 200 && (c & 0xFF) > 200;
}

class UiCardSelectControl : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        PlatSetScreenRect({0, 0, int32_t(kW), int32_t(kH)});
        PlatSetWorkArea({0, 0, int32_t(kW), int32_t(kH)});
        loop.Begin();
        g_pixels = &pixels;
        g_told.clear();
        pixels.assign(size_t(kW) * kH, 0);
        device = Make(kGrModeWindowed, false);
        ASSERT_TRUE(device);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(device), 1u);
        UiFramesBegin(device);
        UiFontsDefine();
        readBack = FrCreate(0, 0, 0, ReadBackProc, 0, nullptr);
        FrRegisterMsg(readBack, kFrMsgRenderDone);
        g_floor = GrBuildColorMaterialDefault(0xFF202020);
        parent = FrCreate(0, kFrStyleFillParent, 0, ParentProc, 0, nullptr);
        face = GrBuildColorMaterialDefault(kFaceColor);
        // The text system's state for the labels.
        text = PlainContextCreate(kPropInteractive);
        PropSetContext(text);
    }
    void TearDown() override {
        TextSetFileIoForTest(nullptr);
        PropSetContext(nullptr);
        if (text)
            PropContextDestroy(text);
        FrDestroy(parent);
        FrDestroy(readBack);
        HandleCloseSafe(HandleOf(face));
        HandleCloseSafe(HandleOf(g_floor));
        g_floor = nullptr;
        UiFramesEnd();
        FrResetForTest();
        loop.End();
        g_pixels = nullptr;
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
        DrainQuit();
    }
    // The control over the whole window with n cards; selectable[i] (all
    // when empty).
    void MakeCards(const CardSelectParam &p, uint32_t n, std::vector<uint32_t> selectable = {}) {
        param = p;
        cards = n;
        control = FrCreate(parent, kFrStyleFillParent, 0, UiCardSelectProc, uintptr_t(&param), nullptr);
        ASSERT_TRUE(control);
        for (uint32_t i = 0; i < n; ++i) {
            const CardAddParam add{selectable.empty() ? 1u : selectable[i], face, 0.0f, 0.0f, 1.0f, 1.0f};
            FrSendMsg(control, kCardSelectMsgAdd, UiWord<kCardSelectMsgAdd>(&add), nullptr);
        }
    }
    void Frame(uint32_t ms = 16) { loop.Frame(ms); }
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.016f)
            Frame(16);
    }
    uint32_t At(float x, float y) const {
        const uint32_t px = uint32_t(x), py = uint32_t(y);
        return px < kW && py < kH ? pixels[size_t(py) * kW + px] : 0;
    }
    int32_t Selected() const {
        int32_t s = -2;
        FrSendMsg(control, kCardSelectMsgSelected, 0, &s);
        return s;
    }
    // The pixel at card i's centre with the scroll at rest at scroll.
    Vec2 Centre(uint32_t i, float scroll = 0.0f) const { return At(UiCardPathPosition(i, cards, param.slots, scroll)); }
    Vec2 At(float p) const {
        float pathWidth = 0.0f, fov = 0.0f;
        CArray<Vec3> points;
        UiCardPathLayout(float(kW) / float(kH), param.width, param.height, param.depthEnds, param.depthMid,
                         param.slots, &pathWidth, &fov, &points);
        Vec3 pos{}, tangent{};
        UiCardCurve(points.data, points.count, p, &pos, &tangent);
        const float x = pos.x / (pos.z + 1.3032253f) / std::tan(fov / 2.0f);
        return Vec2{(x + 1.0f) / 2.0f * float(kW), float(kH) / 2.0f};
    }
    static void Post(uint32_t message, uint32_t buttons, Vec2 at) {
        PlatPostToTopLevel(message, buttons, PlatLParam(uint32_t(at.x) | uint32_t(at.y) << 16));
    }
    void Click(Vec2 at) {
        Post(kWmMouseMove, 0, at);
        Frame();
        Post(kWmLButtonDown, 1, at);
        Frame();
        Post(kWmLButtonUp, 0, at);
        Frame();
    }
    void Key(uint32_t vk, uint32_t scan) {
        PlatPostToTopLevel(kWmKeyDown, vk, PlatLParam(1 | scan << 16 | 1u << 24));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, vk, PlatLParam(1 | scan << 16 | 1u << 24 | 3u << 30));
        Frame();
    }
    void Right() { Key(0x27, 0x4D); }
    std::vector<Told> Chosen() const {
        std::vector<Told> out;
        for (const Told &t : g_told)
            if (t.code == kCardSelectChosen)
                out.push_back(t);
        return out;
    }

    HGrDevice device = nullptr;
    UiEventLoop loop;
    std::vector<uint32_t> pixels;
    HFrame readBack = 0, parent = 0, control = 0;
    HGrMaterial face = nullptr;
    CPropContext *text = nullptr;
    CardSelectParam param{};
    uint32_t cards = 0;
};

const CardSelectParam kPage{0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};

TEST_F(UiCardSelectControl, TwoCardsSitAtAThirdAndTwoThirdsAndNeverScroll) {
    MakeCards(kPage, 2);
    Run(1.0f);
    // The pointer at the right edge a while: the cards fit, nothing moves.
    Post(kWmMouseMove, 0, Vec2{float(kW) - 2.0f, float(kH) / 2.0f});
    Run(1.0f);
    for (uint32_t i : {1u, 0u}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(IsFace(At(Centre(i).x, Centre(i).y))) << std::hex << At(Centre(i).x, Centre(i).y);
        uint32_t on = 2;
        FrSendMsg(control, kCardSelectMsgInWindow, UiWord<kCardSelectMsgInWindow>(i), &on);
        EXPECT_EQ(on, 1u);
        g_told.clear();
        Click(Centre(i));
        ASSERT_EQ(Chosen().size(), 1u);
        EXPECT_EQ(Chosen()[0].a, 0u) << "a single click";
        EXPECT_EQ(Chosen()[0].b, i);
        EXPECT_EQ(Selected(), int32_t(i));
    }
    EXPECT_FALSE(IsFace(At(float(kW) / 2.0f, 40.0f))) << "above the cards";
}

TEST_F(UiCardSelectControl, ChoosingScrollsTheCardIntoViewByItsPlace) {
    // Ten cards, four places: cards 3 to 6 are in the window at 0, 1/3,
    // 2/3 and 1.
    MakeCards(kPage, 10);
    Run(1.0f);
    uint32_t on = 0;
    FrSendMsg(control, kCardSelectMsgInWindow, UiWord<kCardSelectMsgInWindow>(0u), &on);
    EXPECT_EQ(on, 0u);
    // The right arrow with nothing selected starts at the first card, far
    // left: it scrolls to the place of card f + 1 = 4.
    Right();
    ASSERT_EQ(Chosen().size(), 1u);
    EXPECT_EQ(Chosen()[0].b, 0u);
    Run(3.0f);
    const float scrolled = UiCardScrollIntoView(0, 10, 4, 0.0f);
    EXPECT_NEAR(UiCardPathPosition(0, 10, 4, scrolled), 1.0f / 3.0f, 1e-5f);
    g_told.clear();
    Click(At(1.0f / 3.0f));
    ASSERT_EQ(Chosen().size(), 1u) << "card 0 now stands at a third";
    EXPECT_EQ(Chosen()[0].b, 0u);
    // Card 2 now at p = 1 (> 0.9), selected without notification: it goes
    // to the place of card slots + f - 3 with f = 0, at 2/3.
    g_told.clear();
    FrSendMsg(control, kCardSelectMsgSelect, UiWord<kCardSelectMsgSelect>(2u), nullptr);
    EXPECT_TRUE(Chosen().empty());
    EXPECT_EQ(Selected(), 2);
    Run(3.0f);
    Click(At(2.0f / 3.0f));
    ASSERT_EQ(Chosen().size(), 1u);
    EXPECT_EQ(Chosen()[0].b, 2u);
}

TEST_F(UiCardSelectControl, CardsThatCannotBeChosenAndTheKeys) {
    // Three cards in five places: they fit, the pointer never scrolls them.
    MakeCards(CardSelectParam{0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 5}, 3, {0, 1, 0});
    Run(1.0f);
    Click(Centre(0));
    ASSERT_EQ(g_told.empty(), false);
    bool refused = false;
    for (const Told &t : g_told)
        refused |= t.code == kCardSelectRefused && t.a == 0;
    EXPECT_TRUE(refused) << "a click on a card that is not selectable";
    EXPECT_TRUE(Chosen().empty());
    EXPECT_EQ(Selected(), -1);
    Right();
    ASSERT_EQ(Chosen().size(), 1u);
    EXPECT_EQ(Chosen()[0].b, 1u) << "the only selectable card";
    // Disabling it while selected: after n steps nothing is found, the
    // selection stays.
    g_told.clear();
    FrSendMsg(control, kCardSelectMsgDisable, UiWord<kCardSelectMsgDisable>(1u), nullptr);
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(Chosen().empty());
    // With nothing selectable the arrows do nothing.
    Right();
    Key(0x25, 0x4B);
    EXPECT_TRUE(Chosen().empty());
    EXPECT_EQ(Selected(), 1);
    // Selectable again: the arrow chooses it.
    FrSendMsg(control, kCardSelectMsgEnable, UiWord<kCardSelectMsgEnable>(1u), nullptr);
    FrSendMsg(control, kCardSelectMsgDisable, UiWord<kCardSelectMsgDisable>(0u), nullptr);
    Right();
    ASSERT_EQ(Chosen().size(), 1u);
    EXPECT_EQ(Chosen()[0].b, 1u);
}

TEST_F(UiCardSelectControl, HoverFollowsThePointerRay) {
    MakeCards(kPage, 2);
    Run(1.0f);
    Post(kWmMouseMove, 0, Centre(1));
    Run(0.1f);
    ASSERT_FALSE(g_told.empty());
    EXPECT_EQ(g_told.back().code, uint32_t(kCardSelectHovered));
    EXPECT_EQ(g_told.back().a, 1u);
    EXPECT_EQ(g_told.back().b, 1u);
    g_told.clear();
    Post(kWmMouseMove, 0, Vec2{float(kW) / 2.0f, 20.0f});
    Run(0.1f);
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_EQ(g_told[0].a, 0u) << "the pointer left it";
    EXPECT_EQ(g_told[0].b, 1u);
    // The selected card keeps the hovered look without the pointer.
    Click(Centre(0));
    Post(kWmMouseMove, 0, Vec2{float(kW) / 2.0f, 20.0f});
    g_told.clear();
    Run(0.2f);
    for (const Told &t : g_told)
        EXPECT_FALSE(t.code == kCardSelectHovered && t.b == 0 && t.a == 0);
}

TEST_F(UiCardSelectControl, RestartFlipsTheCardsInOverHalfASecond) {
    MakeCards(kPage, 2);
    // Frame 1 starts the appearance, frame 2 starts its clock.
    const auto shown = [&](uint32_t i) { return IsFace(At(Centre(i).x, Centre(i).y)); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Frame(16);
        Frame(16);
        Run(0.3f);
        EXPECT_TRUE(shown(0)) << "the first card flips in at once";
        EXPECT_FALSE(shown(1)) << "the last one half a second later";
        Run(0.6f);
        EXPECT_TRUE(shown(0));
        EXPECT_TRUE(shown(1));
        FrSendMsg(control, kCardSelectMsgRestart, 0, nullptr);
    }
}

TEST_F(UiCardSelectControl, LabelsAreLaidOutFromTheirTextAndGreyWhenDisabled) {
    MakeCards(kPage, 2);
    Run(1.0f);
    const Vec2 c = Centre(0);
    // The label sits along the card's lower edge, over the face (whose
    // green is 0): its brightest green tells its colour.
    const auto brightest = [&] {
        uint32_t most = 0;
        for (float y = c.y; y < c.y + 100.0f; y += 1.0f)
            for (float x = c.x - 80.0f; x < c.x + 80.0f; x += 1.0f)
                most = std::max(most, (At(x, y) >> 8) & 0xFFu);
        return most;
    };
    EXPECT_LT(brightest(), 0x40u) << "no label yet";
    // The label's text is decoded by the frame system; the test gives the
    // answer to the control's request.
    TextSetFileIoForTest(&kTextNeverArrivesForTest);
    const CardTextParam text{0, 0, 0, TextEncodeId(2050)};
    FrSendMsg(control, kCardSelectMsgText, UiWord<kCardSelectMsgText>(&text), nullptr);
    const FrTextDecodedMsg decoded{0, u"WWWW"};
    FrSendInternal(&FrLookup(control)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&decoded), nullptr);
    Run(0.2f);
    EXPECT_GE(brightest(), 0xF0u) << "a white label";
    FrSendMsg(control, kCardSelectMsgDisable, UiWord<kCardSelectMsgDisable>(0u), nullptr);
    Run(0.2f);
    EXPECT_GE(brightest(), 0x90u) << "grey once not selectable";
    EXPECT_LE(brightest(), 0xB0u);
    // A new text replaces the label; an empty one leaves none.
    const FrTextDecodedMsg empty{0, u""};
    FrSendMsg(control, kCardSelectMsgText, UiWord<kCardSelectMsgText>(&text), nullptr);
    FrSendInternal(&FrLookup(control)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&empty), nullptr);
    Run(0.2f);
    EXPECT_LT(brightest(), 0x40u);
}

}  // namespace card_test
