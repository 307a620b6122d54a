// A real pointer on a real X server (Xvfb) reaches the frame system through
// the game window of a windowed device: xdotool moves, clicks, double
// clicks, drags across frames, turns the wheel and presses the extra
// buttons; the window's input records become the event system's mouse
// events, which the frame system's own handlers turn into frame messages.
// A modal frame stops hits on the frames drawn below it.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "FrWindowTestSupport.h"

namespace {

struct Heard {
    HFrame frame;
    uint32_t id;
    int32_t value;  // button (34, 44), wheel amount (45), key id (30)
    uint32_t over;
    uint32_t doubleClick;
};
std::vector<Heard> *g_heard = nullptr;

uintptr_t Proc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgMouseDown:
    case kFrMsgMouseUp:
    case kFrMsgWheel: {
        const auto *m = reinterpret_cast<const FrMouseMsg *>(value);
        g_heard->push_back({msg->frame, msg->id, int32_t(m->button), m->over, m->doubleClick});
        break;
    }
    case kFrMsgMouseMove:
        g_heard->push_back({msg->frame, msg->id, 0, reinterpret_cast<const FrMouseMsg *>(value)->over, 0});
        break;
    case kFrMsgKeyDown:
        g_heard->push_back({msg->frame, msg->id, int32_t(reinterpret_cast<const FrKeyMsg *>(value)->key), 0, 0});
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// A window frame whose procedure answers the hit test with a non-client
// code (caption, edge or close box) wherever the pointer is on it; the
// frame system also asks a frame that holds the button, with the pointer
// anywhere.
uint32_t g_hitCode = 0;
uintptr_t WindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgHitTestFrame && g_hitCode) {
        const auto *hit = reinterpret_cast<const FrHitRecord *>(value);
        if (hit->x >= 0 && hit->y >= 0 && hit->x < hit->width && hit->y < hit->height)
            *hit->result = g_hitCode;
    }
    return Proc(msg, value, out);
}

class FrMouseX11 : public FrWindowTest {
protected:
    void SetUp() override {
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        g_heard = &heard;
        FrGetScreenSize(&sw, &sh);
    }
    void TearDown() override {
        FrWindowTest::TearDown();
        g_heard = nullptr;
    }
    // The window's first size reaches the frames (a resize lays them out
    // afresh), then a pass lays them out.
    void Start() {
        PlatSetFocus(Dx(device)->window);
        Pump(300);
        RenderPass();
    }
    // Runs xdotool with the pointer at window pixel (x, y) and waits until
    // `count` messages of `id` arrived.
    std::vector<Heard> Do(const std::string &action, uint32_t id, size_t count) {
        heard.clear();
        EXPECT_TRUE(FrWindowShell("xdotool " + action)) << action;
        Pump(3000, [&] { return Count(id) >= count; });
        Pump(100);
        return heard;
    }
    size_t Count(uint32_t id) const {
        size_t n = 0;
        for (const Heard &h : heard)
            n += h.id == id;
        return n;
    }
    std::string At(int x, int y) const {
        PlatPoint origin{0, 0};
        PlatClientToScreen(Dx(device)->window, &origin);
        return "mousemove " + std::to_string(origin.x + x) + " " + std::to_string(origin.y + y);
    }
    // A frame over window pixels [x0, x1) x [y0, y1) (y downward).
    HFrame Box(int x0, int y0, int x1, int y1, uint32_t style = 0, FrProc proc = Proc) {
        const HFrame f = FrCreate(0, style, 0, proc, 0, nullptr);
        const FrPoint at{float(x0) / 320 * sw, float(240 - y1) / 240 * sh};
        const FrSize size{float(x1 - x0) / 320 * sw, float(y1 - y0) / 240 * sh};
        FrSetRect(f, &at, &size);
        return f;
    }
    static std::vector<std::string> Of(const std::vector<Heard> &h, uint32_t id) {
        std::vector<std::string> out;
        for (const Heard &x : h) {
            if (x.id == id)
                out.push_back("f" + std::to_string(x.frame) + " " + std::to_string(x.value) + " over" +
                              std::to_string(x.over) + (x.doubleClick ? " double" : ""));
        }
        return out;
    }
    std::string F(HFrame f) const { return "f" + std::to_string(f); }
    // The frame's left and bottom edges in window pixels, after a pass.
    std::pair<float, float> Corner(HFrame f) {
        RenderPass();
        const float *r = FrLookup(f)->rect.frame;
        return {r[0] / sw * 320, r[1] / sh * 240};
    }
    // Presses button 1 at window pixel (x, y), moves by (dx, dy) and lets
    // go there, then lets the events arrive.
    void DragBy(int x, int y, int dx, int dy) {
        heard.clear();
        EXPECT_TRUE(FrWindowShell("xdotool " + At(x, y) + " mousedown 1 " + At(x + dx, y + dy) + " mouseup 1"));
        Pump(3000, [&] { return Count(kFrMsgMouseUp) >= 1; });
        Pump(100);
    }

    float sw = 0.0f, sh = 0.0f;
    std::vector<Heard> heard;
};

using Lines = std::vector<std::string>;

TEST_F(FrMouseX11, ThePointerClicksDragsAndWheelsReachTheFramesUnderIt) {
    const HFrame left = Box(0, 0, 160, 240);
    const HFrame right = Box(160, 0, 320, 240);
    FrSetMouseFlags(right, kFrMouseWheel, 0);
    Start();

    Do(At(80, 120), kFrMsgMouseMove, 1);
    EXPECT_EQ(FrGetMouseOverFrame(), left);
    std::vector<Heard> h = Do("click 1", kFrMsgMouseUp, 1);
    EXPECT_EQ(Of(h, kFrMsgMouseDown), (Lines{F(left) + " 0 over1"}));
    EXPECT_EQ(Of(h, kFrMsgMouseUp), (Lines{F(left) + " 0 over1"}));

    Pump(800);  // past the double-click time of the click before
    h = Do("click --repeat 2 --delay 80 1", kFrMsgMouseUp, 2);
    EXPECT_EQ(Of(h, kFrMsgMouseDown), (Lines{F(left) + " 0 over1", F(left) + " 0 over1 double"}));

    // Pressed on one frame, released over the other: the press's frame hears
    // everything, with over 0 once the pointer left it.
    Do("mousedown 1", kFrMsgMouseDown, 1);
    h = Do(At(240, 120), kFrMsgMouseMove, 1);
    EXPECT_EQ(Of(h, kFrMsgMouseMove).back(), F(left) + " 0 over0");
    h = Do("mouseup 1", kFrMsgMouseUp, 1);
    EXPECT_EQ(Of(h, kFrMsgMouseUp), (Lines{F(left) + " 0 over0"}));
    Do(At(241, 121), kFrMsgMouseMove, 1);
    EXPECT_EQ(FrGetMouseOverFrame(), right) << "the hover follows once the button is up";

    // Wheel up and down over the frame with the wheel flag only.
    const std::vector<Heard> up = Do("click 4", kFrMsgWheel, 1);
    const std::vector<Heard> down = Do("click 5", kFrMsgWheel, 1);
    ASSERT_EQ(Of(up, kFrMsgWheel).size(), 1u);
    ASSERT_EQ(Of(down, kFrMsgWheel).size(), 1u);
    for (const Heard &x : up) {
        if (x.id == kFrMsgWheel) {
            EXPECT_EQ(x.frame, right);
            EXPECT_GT(x.value, 0) << "away from the user";
        }
    }
    for (const Heard &x : down) {
        if (x.id == kFrMsgWheel) {
            EXPECT_EQ(x.frame, right);
            EXPECT_LT(x.value, 0);
        }
    }
    Do(At(80, 120), kFrMsgMouseMove, 1);
    Do("click 4", kFrMsgWheel, 1);
    EXPECT_EQ(Count(kFrMsgWheel), 0u) << "the left frame takes no wheel and nothing is below it";

    // The extra buttons are keys 110 and 111 for the focus frame.
    FrSetFocus(left);
    h = Do("click 8", kFrMsgKeyDown, 1);
    EXPECT_EQ(Of(h, kFrMsgKeyDown), (Lines{F(left) + " 110 over0"}));
    h = Do("click 9", kFrMsgKeyDown, 1);
    EXPECT_EQ(Of(h, kFrMsgKeyDown), (Lines{F(left) + " 111 over0"}));
    EXPECT_EQ(Of(h, kFrMsgMouseDown), Lines{}) << "no mouse message for them";
}

TEST_F(FrMouseX11, AModalFrameStopsHitsOnTheFramesBelowIt) {
    const HFrame left = Box(0, 0, 160, 240);
    const HFrame modal = Box(200, 40, 300, 120, kFrStyleModal);
    Start();
    Do(At(80, 120), kFrMsgMouseMove, 0);
    std::vector<Heard> h = Do("click 1", kFrMsgMouseUp, 1);
    EXPECT_TRUE(Of(h, kFrMsgMouseDown).empty()) << "the frame below the modal one is never hit";
    Do(At(250, 80), kFrMsgMouseMove, 1);
    h = Do("click 1", kFrMsgMouseUp, 1);
    EXPECT_EQ(Of(h, kFrMsgMouseDown), (Lines{F(modal) + " 0 over1"}));
    FrDestroy(modal);
    RenderPass();
    Do(At(80, 120), kFrMsgMouseMove, 1);
    h = Do("click 1", kFrMsgMouseUp, 1);
    EXPECT_EQ(Of(h, kFrMsgMouseDown), (Lines{F(left) + " 0 over1"})) << "hit again once the modal frame is gone";
}

}  // namespace

// Windows move and close through their non-client parts under a real
// pointer: a caption drag moves the frame with the pointer, a drag shorter
// than the threshold leaves it, and the close box closes only when the
// button is let go on it.
TEST_F(FrMouseX11, ACaptionDragMovesTheWindowAndTheCloseBoxClosesOnlyOnRelease) {
    const HFrame window = Box(100, 40, 200, 140, 0, WindowProc);
    Start();
    const float unitsPerPixel = sw / 320;
    ASSERT_LT(unitsPerPixel, 4.0f) << "one pixel lies within the four-unit threshold";
    const auto [left0, bottom0] = Corner(window);

    g_hitCode = 12;  // the caption
    DragBy(150, 60, 1, 0);
    EXPECT_EQ(Corner(window), std::make_pair(left0, bottom0)) << "a one-pixel drag moves nothing";
    DragBy(150, 60, 40, 20);
    const auto [left1, bottom1] = Corner(window);
    EXPECT_NEAR(left1 - left0, 40.0f, 0.51f);
    EXPECT_NEAR(bottom1 - bottom0, -20.0f, 0.51f) << "frames count y upward";

    g_hitCode = 2;  // the close box
    DragBy(int(left1) + 50, 240 - int(bottom1) - 50, -int(left1) - 45, 0);
    EXPECT_TRUE(FrIsValid(window)) << "let go off the close box";
    DragBy(int(left1) + 50, 240 - int(bottom1) - 50, 0, 0);
    EXPECT_FALSE(FrIsValid(window)) << "let go on the close box";
    g_hitCode = 0;
}

// The frame that follows the mouse keeps its bottom-left at the pointer
// minus its offset as a real pointer moves over the window.
TEST_F(FrMouseX11, TheCursorFrameFollowsTheRealPointer) {
    const FrSize size{20, 20};
    const FrPoint offset{0, 0};
    const HFrame follower = FrCursorFrameCreate(0, FrDefProc, 0, &size, &offset);
    ASSERT_TRUE(FrIsValid(follower));
    Start();
    for (const auto &[x, y] : {std::pair{60, 50}, std::pair{250, 200}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(FrWindowShell("xdotool " + At(x, y)));
        const float wantLeft = float(x) / 320 * sw, wantBottom = float(240 - y) / 240 * sh;
        Pump(3000, [&] {
            RenderPass();
            const float *r = FrLookup(follower)->rect.frame;
            return std::fabs(r[0] - wantLeft) < 1.5f * sw / 320 && std::fabs(r[1] - wantBottom) < 1.5f * sh / 240;
        });
        const float *r = FrLookup(follower)->rect.frame;
        EXPECT_NEAR(r[0], wantLeft, 1.5f * sw / 320) << "left edge at the pointer";
        EXPECT_NEAR(r[1], wantBottom, 1.5f * sh / 240) << "bottom edge at the pointer";
    }
    FrCursorFrameDestroy();
}
