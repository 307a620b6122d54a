// Controls under a real pointer and keyboard on a real X server (Xvfb),
// through the game window of a windowed device: a view of 100 rows glides
// by one step for a wheel notch (against the python model fed with the
// ticks the bar saw), repeats a held arrow on the render pass's clock and
// follows a dragged thumb; push buttons click, refuse a release off the
// button, answer Enter and their label's key, show their background colours
// in the read-back window and keep a check button's state across clicks; a
// dragged slider snaps to a whole value and notifies it on release; a
// drop-down list opens with Down, closes with Escape, takes the row a
// release lands on, opens above near the screen's bottom and selects by
// typed letters on the render pass's clock.
// The tests wait on the state they check, never for a fixed time.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDropListInt.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrModelProbe.h"
#include "CtlWindowFixture.h"
#include "TestSupport/TestPaths.h"
#include "Text/TextApi.h"
#include "Text/textint.h"

namespace {

constexpr int kW = 320, kH = 240;
constexpr float kRow = 20.0f;
constexpr int32_t kRows = 100;

struct Heard {
    HFrame sender;
    uint32_t code;
    bool operator==(const Heard &) const = default;
};
std::vector<Heard> *g_heard = nullptr;
std::vector<float> *g_ticks = nullptr;
std::vector<uint32_t> *g_pixels = nullptr;
uint32_t g_wheels = 0, g_steps = 0;

// The buttons' parent and the tick recorder.
uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_heard) {
        const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
        if (n->code >= kCtlNotifyClicked)
            g_heard->push_back({n->sender, n->code});
    }
    if (msg->id == kFrMsgTick && g_ticks)
        g_ticks->push_back(reinterpret_cast<const FrTickMsg *>(value)->smoothed);
    if (msg->id == kFrMsgRenderDone && g_pixels) {
        const DdiReadBackSize size{kW, kH};
        GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, g_pixels->data());
    }
    return FrDefProc(msg, value, out);
}

// A column of 100 rows.
uintptr_t RowsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure)
        *reinterpret_cast<const FrMeasureRecord *>(value)->desired = FrSize{100, kRows * kRow};
    return FrDefProc(msg, value, out);
}

// Pushed above the view: counts the wheel notches and the bar's step
// requests that reach it.
uintptr_t ViewCounterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgWheel)
        ++g_wheels;
    if (msg->id == kFrMsgNotifyChild && reinterpret_cast<const FrNotifyRecord *>(value)->code == kCtlScrollStepForward)
        ++g_steps;
    return FrDefProc(msg, value, out);
}

class CtlWindowX11 : public CtlWindowTest {
protected:
    void SetUp() override {
        CtlWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        g_heard = &heard;
        g_wheels = g_steps = 0;
        parent = Box(0, 0, kW, kH, 0, ParentProc);
        FrRegisterMsg(parent, kFrMsgRenderDone);
    }
    void TearDown() override {
        CtlWindowTest::TearDown();
        g_heard = nullptr;
        g_ticks = nullptr;
        g_pixels = nullptr;
    }
    // Lays the frames out and gives the frame system a pointer position: a
    // pointer left where the last test put it sends no motion of its own.
    void Start() {
        PlatSetFocus(Dx(device)->window);
        Pump(300);
        RenderPass();
        RenderPass();
        ASSERT_TRUE(FrWindowShell("xdotool " + At(kW - 3, kH - 3) + " " + At(kW - 2, kH - 2)));
        Pump(5000, [&] { return FrGetMouseOverFrame() != 0; });
        ASSERT_TRUE(FrGetMouseOverFrame()) << "the pointer reached the window";
    }
    // A frame over window pixels [x0, x1) x [y0, y1) (y downward).
    HFrame Box(int x0, int y0, int x1, int y1, uint32_t style, FrProc proc, HFrame in = 0, uintptr_t param = 0) {
        const HFrame f = FrCreate(in, style, 0, proc, param, nullptr);
        const FrPoint at{float(x0) / kW * sw - (in ? FrLookup(in)->rect.client[0] : 0.0f),
                         float(kH - y1) / kH * sh - (in ? FrLookup(in)->rect.client[1] : 0.0f)};
        const FrSize size{float(x1 - x0) / kW * sw, float(y1 - y0) / kH * sh};
        FrSetRect(f, &at, &size);
        return f;
    }
    // Window pixels of a point in screen frame units.
    std::pair<int, int> Pixel(float x, float y) const { return {int(x / sw * kW), int(kH - y / sh * kH)}; }
    std::string At(int x, int y) const {
        PlatPoint origin{0, 0};
        PlatClientToScreen(Dx(device)->window, &origin);
        return "mousemove " + std::to_string(origin.x + x) + " " + std::to_string(origin.y + y);
    }
    // Runs xdotool and pumps the window's input until done holds.
    void Do(const std::string &action, const std::function<bool()> &done) {
        ASSERT_TRUE(FrWindowShell("xdotool " + action)) << action;
        Pump(5000, done);
        EXPECT_TRUE(done()) << "waited in vain after: " << action;
    }
    bool HeardFrom(HFrame sender, uint32_t code) const {
        for (const Heard &h : heard)
            if (h.sender == sender && h.code == code)
                return true;
        return false;
    }
    std::vector<uint32_t> CodesFrom(HFrame sender) const {
        std::vector<uint32_t> out;
        for (const Heard &h : heard)
            if (h.sender == sender)
                out.push_back(h.code);
        return out;
    }
    // The window's pixel after two render passes (textures reach the
    // device at the end of the first).
    uint32_t ReadPixel(int x, int y) {
        std::vector<uint32_t> pixels(size_t(kW) * kH, 0);
        RenderPass();
        g_pixels = &pixels;
        RenderPass();
        g_pixels = nullptr;
        return pixels[size_t(y) * kW + size_t(x)] | 0xFF000000u;
    }
    // The read-back colour is the named one to within two steps a channel:
    // the solid colour texture is a DXT1 block, which holds some channel
    // values one off (0x80 as 0x7F), and the device filters it.
    static void ExpectColour(uint32_t got, uint32_t named, const char *what) {
        EXPECT_EQ(got >> 24, 0xFFu) << what;
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((named >> shift) & 0xFF)), 2)
                << what << ": " << std::hex << got << " for " << named;
    }
    std::pair<int, int> Centre(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return Pixel((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    }

    HFrame parent = 0;
    std::vector<Heard> heard;
};

// ---------------------------------------------------------------------------
// The view of 100 rows
// ---------------------------------------------------------------------------
class CtlViewX11 : public CtlWindowX11 {
protected:
    void SetUp() override {
        CtlWindowX11::SetUp();
        if (HasFatalFailure())
            return;
        const CtlViewChildDesc rows{0, RowsProc, 0};
        view = Box(20, 20, 220, 220, kCtlViewVScrollHigh, CtlViewProc, parent, reinterpret_cast<uintptr_t>(&rows));
        FrPushProc(view, ViewCounterProc, 0);
        Start();
        bar = FrGetChild(view, kCtlViewVBar);
        ASSERT_TRUE(bar) << "100 rows do not fit";
    }
    int32_t Position() const {
        CtlScrollInfo info{};
        CtlViewGetScrollInfo(view, &info);
        return info.position;
    }
    // The thumb as drawn, in screen frame units {left, bottom, right, top}.
    FrRectF Thumb() {
        RenderPass();
        const FrContentPart *c = &FrLookup(bar)->content;
        EXPECT_GT(c->layers.count, 5u);
        if (c->layers.count <= 5 || c->layers.data[5].count != 1)
            return {0, 0, 0, 0};
        FrRectF r{1e9f, 1e9f, -1e9f, -1e9f};
        for (const FrProbeVertex &v : FrModelVertices(c->layers.data[5].models[0])) {
            r.left = std::min(r.left, v.x), r.bottom = std::min(r.bottom, v.y);
            r.right = std::max(r.right, v.x), r.top = std::max(r.top, v.y);
        }
        const float *client = FrLookup(bar)->rect.client;
        return {r.left + client[0], r.bottom + client[1], r.right + client[0], r.top + client[1]};
    }

    HFrame view = 0, bar = 0;
};

TEST_F(CtlViewX11, AWheelNotchTowardTheUserGlidesOneStepAsTheModelSaysForTheTicksSeen) {
    const auto [cx, cy] = Centre(view);
    Do(At(cx - 20, cy), [&] { return FrGetMouseOverFrame() != 0; });
    std::vector<float> ticks;
    g_ticks = &ticks;
    Do("click 5", [&] { return g_wheels >= 1; });
    FrRegisterMsg(parent, kFrMsgTick);  // after the bar: sees the same ticks
    std::vector<int32_t> positions;
    for (int i = 0; i < 40; ++i) {
        RenderPass(16);
        positions.push_back(Position());
    }
    g_ticks = nullptr;
    ASSERT_EQ(ticks.size(), positions.size());

    CtlScrollInfo info{};
    CtlViewGetScrollInfo(view, &info);
    TempDir dir;
    const std::string input = dir.Path() + "/glide.txt";
    {
        std::ofstream file(input);
        file << "glide 32 0 " << info.minimum << " " << info.maximum << " " << info.page;
        for (float dt : ticks)
            file << " " << std::setprecision(9) << dt;
        file << "\n";
    }
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Controls/scroll_model.py") + " " + input);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream words(run.output);
    std::string word;
    words >> word;
    std::vector<int32_t> expected;
    for (int32_t v; words >> v;)
        expected.push_back(v);
    ASSERT_GE(expected.size(), 2u);
    ASSERT_LT(expected.size(), positions.size()) << "the glide ended within the ticks";
    while (expected.size() < positions.size())
        expected.push_back(expected.back());
    EXPECT_EQ(positions, expected);
    EXPECT_NEAR(positions.back(), 32, 3) << "one step of 32, rounded tick by tick";
    float seconds = 0;
    size_t moving = 0;
    for (; moving < ticks.size() && seconds < 0.25f; ++moving)
        seconds += ticks[moving];
    EXPECT_EQ(positions[moving - 1], positions.back()) << "done once a quarter second has passed";
    EXPECT_EQ(FrLookup(FrGetChild(view, kCtlViewClip))->rect.childOffset[1], positions.back())
        << "the content moved with the bar";
}

TEST_F(CtlViewX11, HoldingTheForwardArrowRepeatsAfterHalfASecondThenEveryTenth) {
    const float *r = FrLookup(bar)->rect.frame;
    const auto [ax, ay] = Pixel((r[0] + r[2]) / 2, r[1] + (r[2] - r[0]) / 2);  // the square arrow at the low end
    Do(At(ax, ay), [&] { return FrGetMouseOverFrame() == bar; });
    Do("mousedown 1", [&] { return CtlMsg71Get(bar) == kCtlScrollPartForwardArrow; });
    EXPECT_EQ(g_steps, 1u) << "one step at the press";
    std::vector<int> stepsAt;
    for (int ms = 50; ms <= 1000; ms += 50) {
        const uint32_t before = g_steps;
        RenderPass(50);
        for (uint32_t i = before; i < g_steps; ++i)
            stepsAt.push_back(ms);
    }
    EXPECT_EQ(stepsAt, (std::vector<int>{500, 600, 700, 800, 900, 1000}));
    Do("mouseup 1", [&] { return CtlMsg71Get(bar) == kCtlScrollPartNone; });
    const uint32_t atRelease = g_steps;
    for (int i = 0; i < 10; ++i)
        RenderPass(50);
    EXPECT_EQ(g_steps, atRelease) << "the release stops the repeat";
    EXPECT_GT(Position(), 2 * 32) << "the steps glided the content";
}

TEST_F(CtlViewX11, ADraggedThumbRequestsThePositionUnderThePointer) {
    const FrRectF before = Thumb();
    ASSERT_GT(before.top, before.bottom);
    const auto [tx, ty] = Pixel((before.left + before.right) / 2, (before.bottom + before.top) / 2);
    Do(At(tx, ty), [&] { return FrGetMouseOverFrame() == bar; });
    Do("mousedown 1", [&] { return CtlMsg71Get(bar) == kCtlScrollPartThumb; });
    constexpr int kDown = 60;
    Do(At(tx, ty + kDown), [&] { return Position() > 0; });
    Pump(3000, [&] {  // the last motion event may trail the first
        const FrRectF now = Thumb();
        return before.top - now.top >= float(kDown - 2) / kH * sh;
    });
    Do("mouseup 1", [&] { return CtlMsg71Get(bar) == kCtlScrollPartNone; });
    const FrRectF after = Thumb();
    const float moved = before.top - after.top, pointer = float(kDown) / kH * sh;
    EXPECT_NEAR(moved, pointer, 2.0f / kH * sh) << "the thumb, placed by the position, stays under the pointer";
    EXPECT_GT(Position(), 0);
    EXPECT_EQ(FrLookup(FrGetChild(view, kCtlViewClip))->rect.childOffset[1], Position());
}

// ---------------------------------------------------------------------------
// Push buttons
// ---------------------------------------------------------------------------
class CtlBtnX11 : public CtlWindowX11 {
protected:
    HFrame Button(int x0, int y0, uint32_t style, const char16_t *label) {
        const HFrame b = Box(x0, y0, x0 + 100, y0 + 30, style, CtlBtnProc, parent);
        CtlBtnSetPlainText(b, label);
        return b;
    }
    // A background pixel: right of the label, inside the inset.
    std::pair<int, int> Interior(HFrame b) {
        const float *r = FrLookup(b)->rect.frame;
        return Pixel(r[0] + (r[2] - r[0]) * 0.92f, (r[1] + r[3]) / 2);
    }
    uint32_t Colour(HFrame b) {
        const auto [x, y] = Interior(b);
        return ReadPixel(x, y);
    }
    // Waits until the pointer at window pixel (x, y) is over the frame; the
    // render pass re-evaluates the hover when the pointer did not move.
    void Hover(int x, int y, HFrame frame) {
        Do(At(x, y), [&] {
            RenderPass();
            return FrGetMouseOverFrame() == frame;
        });
    }
    void Away() { Hover(300, 230, parent); }
};

TEST_F(CtlBtnX11, AClickNotifiesAndAReleaseOffTheButtonDoesNot) {
    const HFrame ok = Button(20, 20, 0, u"Ok");
    Start();
    const auto [cx, cy] = Centre(ok);
    Hover(cx, cy, ok);
    Do("click 1", [&] { return HeardFrom(ok, kCtlNotifyClicked); });
    EXPECT_EQ(CodesFrom(ok), (std::vector<uint32_t>{kCtlNotifyClicked}));

    heard.clear();
    Do("mousedown 1", [&] { return CtlMsg73Get(ok) == 1; });
    Do(At(cx + 150, cy + 100), [&] { return CtlMsg73Get(ok) == 0; });
    Do("mouseup 1", [&] { return !FrIsMouseButtonDown(0); });
    EXPECT_TRUE(heard.empty()) << "released off the button";
}

TEST_F(CtlBtnX11, EnterAndTheLabelsKeyClickTheirButtons) {
    const HFrame enter = Button(20, 20, kCtlBtnEnter, u"Go");
    const HFrame labelled = Button(20, 60, 0, u"_Ok");
    Start();
    Do("key Return", [&] { return HeardFrom(enter, kCtlNotifyClicked); });
    EXPECT_TRUE(CodesFrom(labelled).empty());
    heard.clear();
    Do("key o", [&] { return HeardFrom(labelled, kCtlNotifyClicked); });
    EXPECT_TRUE(CodesFrom(enter).empty());
}

TEST_F(CtlBtnX11, TheBackgroundReadsBackAtRestUnderThePointerAndPushed) {
    const HFrame ok = Button(20, 20, 0, u"Ok");
    Start();
    Away();
    const uint32_t rest = Colour(ok);
    ExpectColour(rest, 0xFF404040u, "at rest");
    const auto [cx, cy] = Centre(ok);
    Hover(cx, cy, ok);
    const uint32_t over = Colour(ok);
    ExpectColour(over, 0xFF808080u, "under the pointer");
    Do("mousedown 1", [&] { return CtlMsg73Get(ok) == 1; });
    const uint32_t pushed = Colour(ok);
    ExpectColour(pushed, 0xFF8080FFu, "pushed");
    Do("mouseup 1", [&] { return HeardFrom(ok, kCtlNotifyClicked); });
}

TEST_F(CtlBtnX11, ACheckButtonTogglesItsStateAndColourAcrossClicks) {
    const HFrame check = Button(20, 20, kCtlBtnCheck, u"Check");
    Start();
    const auto [cx, cy] = Centre(check);
    struct Step {
        std::vector<uint32_t> codes;
        uint32_t checked;
        uint32_t colour;  // with the pointer away
    } steps[] = {
        {{kCtlNotifyChecked, kCtlNotifyClicked}, 1, 0xFF8080FF},
        {{kCtlNotifyUnchecked, kCtlNotifyClicked}, 0, 0xFF404040},
        {{kCtlNotifyChecked, kCtlNotifyClicked}, 1, 0xFF8080FF},
    };
    for (const Step &s : steps) {
        heard.clear();
        Hover(cx, cy, check);
        Do("click 1", [&] { return HeardFrom(check, kCtlNotifyClicked); });
        EXPECT_EQ(CodesFrom(check), s.codes);
        EXPECT_EQ(CtlMsg72Get(check), s.checked);
        Away();
        ExpectColour(Colour(check), s.colour, "with the pointer away");
    }
}

// ---------------------------------------------------------------------------
// The slider
// ---------------------------------------------------------------------------
std::vector<std::pair<uint32_t, int32_t>> *g_slid = nullptr;

// The slider's parent: its notifications with their data.
uintptr_t SliderParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_slid) {
        const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
        if (n->code >= kCtlNotifyClicked)
            g_slid->push_back({n->code, int32_t(uint32_t(n->data))});
    }
    return FrDefProc(msg, value, out);
}

class CtlSliderX11 : public CtlWindowX11 {
protected:
    void SetUp() override {
        CtlWindowX11::SetUp();
        if (HasFatalFailure())
            return;
        g_slid = &slid;
        holder = Box(20, 110, 300, 130, 0, SliderParentProc, parent);
        const CtlSliderRange range{0, 10};
        slider = FrCreate(holder, 0, 0, CtlSliderProc, reinterpret_cast<uintptr_t>(&range), nullptr);
        const float *r = FrLookup(holder)->rect.client;
        const FrPoint at{0, 0};
        const FrSize size{r[2] - r[0], r[3] - r[1]};
        FrSetRect(slider, &at, &size);
    }
    void TearDown() override {
        CtlWindowX11::TearDown();
        g_slid = nullptr;
    }
    // The window pixel over the thumb's centre at value v (the thumb is 8
    // units wide and travels the rest of the slider).
    std::pair<int, int> Over(float v) const {
        const float *r = FrLookup(slider)->rect.frame;
        const float track = r[2] - r[0] - 8.0f;
        return Pixel(r[0] + v / 10.0f * track + 4.0f, (r[1] + r[3]) / 2);
    }
    bool Heard(uint32_t code) const {
        return std::any_of(slid.begin(), slid.end(), [code](const auto &h) { return h.first == code; });
    }

    HFrame holder = 0, slider = 0;
    std::vector<std::pair<uint32_t, int32_t>> slid;
};

TEST_F(CtlSliderX11, ADraggedThumbSnapsToAWholeValueAndNotifiesItOnRelease) {
    CtlSliderSetValue(slider, 2);
    Start();
    const auto [x0, y0] = Over(2.0f);
    Do(At(x0, y0), [&] { return FrGetMouseOverFrame() == slider; });
    Do("mousedown 1", [&] { return Heard(kCtlNotifyClicked); });
    const auto [x1, y1] = Over(6.3f);  // between two values, nearer 6
    Do(At(x1, y1), [&] { return CtlSliderGetValue(slider) == 6; });
    Do("mouseup 1", [&] { return Heard(kCtlNotifyUnchecked); });
    ASSERT_FALSE(slid.empty());
    EXPECT_EQ(slid.front(), (std::pair<uint32_t, int32_t>{kCtlNotifyClicked, 0}));
    EXPECT_EQ(slid.back(), (std::pair<uint32_t, int32_t>{kCtlNotifyUnchecked, 6})) << "released at 6";
    for (size_t i = 1; i + 1 < slid.size(); ++i)
        EXPECT_EQ(slid[i].first, kCtlNotifyChecked) << "only value changes between press and release";
    EXPECT_EQ(CtlSliderGetValue(slider), 6);
    // Snapped: one key step from there is exactly the next value.
    slid.clear();
    const FrKeyMsg down{28, 0, 0};
    FrSendInternal(&FrLookup(slider)->msg, kFrMsgKeyDown, reinterpret_cast<uintptr_t>(&down), nullptr);
    EXPECT_EQ(slid, (std::vector<std::pair<uint32_t, int32_t>>{{kCtlNotifyChecked, 7}}));
}

// ---------------------------------------------------------------------------
// Drop-down list
// ---------------------------------------------------------------------------

uint32_t g_keysDown = 0;

// Stacked on a drop list: counts the key presses that reach it.
uintptr_t KeyCounterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgKeyDown)
        ++g_keysDown;
    return FrDefProc(msg, value, out);
}

class CtlDropX11 : public CtlWindowX11 {
protected:
    void TearDown() override {
        CtlWindowX11::TearDown();
        TextSetFileIoForTest(nullptr);
    }
    // A focusable drop list over window pixels x 20..170, y0..y0 + 20, with
    // count items (their texts decode at once).
    HFrame Drop(int y0, uint32_t count) {
        const HFrame d = Box(20, y0, 170, y0 + 20, kCtlStyleFocusable, CtlDropListProc, parent);
        for (uint32_t i = 0; i < count; ++i)
            CtlDropListAddItem(d, TextEncodeId(2050 + i), i);
        return d;
    }
    void Focus(HFrame d) {
        FrSetFocus(d);
        ASSERT_EQ(FrGetFocus(), d);
    }
    // The window pixel in the middle of a row of the open list, found by
    // the list's own hit test.
    std::pair<int, int> RowPixel(HFrame list, int32_t row) {
        RenderPass();  // the list counts its visible rows as it draws
        const float *c = FrLookup(list)->rect.client;
        float low = 1e9f, high = -1e9f;
        for (float y = c[1]; y <= c[3]; y += 0.25f) {
            CtlListHitTest hit{(c[2] - c[0]) / 2, y - c[1], -1, -1};
            FrSendMsg(list, 75, reinterpret_cast<uintptr_t>(&hit), nullptr);
            if (hit.row == row)
                low = std::min(low, y), high = std::max(high, y);
        }
        EXPECT_LE(low, high) << "row " << row << " is on the list";
        return Pixel((c[0] + c[2]) / 2, (low + high) / 2);
    }
    static int32_t Selected(HFrame d) { return int32_t(CtlMsg76Get(d)); }
};

TEST_F(CtlDropX11, DownOpensTheListAndEscapeClosesItWithSeven) {
    const HFrame d = Drop(20, 3);
    Start();
    Focus(d);
    Do("key Down", [&] { return CtlDropListIsOpen(d) != 0; });
    EXPECT_EQ(CodesFrom(d), (std::vector<uint32_t>{kCtlDropNotifyOpened}));
    Do("key Escape", [&] { return CtlDropListIsOpen(d) == 0; });
    EXPECT_EQ(CodesFrom(d), (std::vector<uint32_t>{kCtlDropNotifyOpened, kCtlDropNotifyClosed}));
}

TEST_F(CtlDropX11, AReleaseOverARowChoosesItAndClosesTheList) {
    const HFrame d = Drop(20, 4);
    Start();
    const auto [cx, cy] = Centre(d);
    Do(At(cx, cy), [&] { return FrGetMouseOverFrame() == d; });
    Do("mousedown 1", [&] { return CtlDropListIsOpen(d) != 0; });
    const HFrame list = FrGetChild(d, 0);
    const float *dr = FrLookup(d)->rect.frame;
    EXPECT_LE(FrLookup(list)->rect.frame[3], dr[1] + 0.01f) << "below the drop list";
    const auto [rx, ry] = RowPixel(list, 2);
    Do(At(rx, ry), [&] {
        int32_t row = -1;
        FrSendMsg(list, 80, 0, &row);
        return row == 2;
    });
    Do("mouseup 1", [&] { return CtlDropListIsOpen(d) == 0; });
    EXPECT_EQ(Selected(d), 2);
    EXPECT_EQ(CodesFrom(d), (std::vector<uint32_t>{kCtlDropNotifyOpened, kCtlDropNotifySelected,
                                                   kCtlDropNotifyClosed}));
}

TEST_F(CtlDropX11, TheButtonSquareLightsWhileTheListIsOpen) {
    const HFrame d = Drop(20, 3);
    Start();
    Focus(d);
    // The square as high as the frame at its right end, over the inset
    // left for it; the field fills the rest.
    const float *r = FrLookup(d)->rect.frame;
    const float high = r[3] - r[1];
    const auto [bx, by] = Pixel(r[2] - high / 2, (r[1] + r[3]) / 2);
    const auto [fx, fy] = Pixel(r[0] + 4, (r[1] + r[3]) / 2);
    const auto [ox, oy] = Pixel(r[0] + 4, r[3] + high);  // above the drop list, where the list never goes
    const uint32_t outside = ReadPixel(ox, oy);
    ExpectColour(ReadPixel(bx, by), 0xFF404040u, "the button, closed");
    ExpectColour(ReadPixel(fx, fy), 0xFF202020u, "the field");
    Do("key Down", [&] { return CtlDropListIsOpen(d) != 0; });
    ExpectColour(ReadPixel(bx, by), 0xFF8080FFu, "the button, open");
    ExpectColour(ReadPixel(fx, fy), 0xFF202020u, "the field");
    EXPECT_EQ(ReadPixel(ox, oy), outside) << "the open list's background stays on the list";
    const float *l = FrLookup(FrGetChild(d, 0))->rect.frame;
    const auto [lx, ly] = Pixel(l[2] - 2, (l[1] + l[3]) / 2);
    ExpectColour(ReadPixel(lx, ly), 0xFF000000u, "the open list");
}

TEST_F(CtlDropX11, NearTheBottomOfTheScreenTheListOpensAbove) {
    const HFrame d = Drop(215, 4);
    Start();
    Focus(d);
    Do("key Down", [&] { return CtlDropListIsOpen(d) != 0; });
    RenderPass();
    const float *dr = FrLookup(d)->rect.frame;
    const float *lr = FrLookup(FrGetChild(d, 0))->rect.frame;
    EXPECT_GE(lr[1], dr[3] - 0.01f) << "the list's bottom at the drop list's top";
    EXPECT_GT(lr[3], lr[1]);
    EXPECT_GE(lr[1], 0.0f) << "on the screen";
}

TEST_F(CtlDropX11, TypingTwoLettersWithinASecondSelectsTheFirstItemTheyBegin) {
    TextSetFileIoForTest(&kTextNeverArrivesForTest);
    TextSetFetchCallback([](uint32_t) {}, 1024);
    char16_t names[3][3];
    FileName rowNames[3];
    for (uint32_t n = 0; n < 3; ++n) {
        FileIdToName(8100 + n, names[n]);
        rowNames[n] = names[n];
    }
    TextSetLanguageFiles(0, 3, rowNames);
    const HFrame d = Box(20, 20, 170, 40, kCtlStyleFocusable, CtlDropListProc, parent);
    for (const char16_t *text : {u"Amber", u"Vast", u"Velvet", u"Veldt", u"Oak"}) {
        const uint32_t slot = CtlDropListNextSlotForTest();
        CtlDropListAddItem(d, TextEncodeId(2050), 0);
        const FrTextDecodedMsg decoded{slot, text};
        FrSendInternal(&FrLookup(d)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&decoded), nullptr);
    }
    CtlMsg81Set(d, 0);
    FrPushProc(d, KeyCounterProc, 0);
    Start();
    Focus(d);
    Do("key Down", [&] { return CtlDropListIsOpen(d) != 0; });
    g_keysDown = 0;
    Do("type ve", [&] { return Selected(d) == 2; });
    RenderPass(600);  // the frame timers run on the render pass's clock
    Do("type l", [&] { return g_keysDown == 3; });
    EXPECT_EQ(Selected(d), 2) << "vel";
    RenderPass(999);
    Do("type d", [&] { return Selected(d) == 3; });
    EXPECT_TRUE(CtlDropListIsOpen(d));
    RenderPass(1000);  // a whole second: the typed letters are forgotten
    Do("type o", [&] { return Selected(d) == 4; });
}

}  // namespace
