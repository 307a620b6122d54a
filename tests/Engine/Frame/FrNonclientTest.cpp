// Non-client handling through the mouse: a frame's procedure answers the hit
// test with caption, border or close-box codes; dragging moves or resizes the
// frame, and the close box closes it.
#include <string>
#include <vector>

#include "Engine/Frame/FrFixture.h"

namespace {

// Mouse points go through normalised coordinates and back: within a
// thousandth of a unit.
void ExpectRect(const std::vector<float> &got, const std::vector<float> &want) {
    // This fatal assertion returns only from the helper, so the calling test goes on, but it keeps
    // the loop from reading past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3f) << "edge " << i;
}


// Fixture for one 100-unit square frame whose script answers the frame hit test with whatever code
// the test has put in `code`. The mouse position plays no part in that answer, so a test picks the
// pressed part by number. The script also logs the begin, end and hit-state messages, which the
// tests compare after sending mouse events.
class FrNonclient : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        FrGetScreenSize(&sw, &sh);
        // Each path ends in nullopt, since the answers go out through the record and `out`, not
        // through the return value. The lambda reads `window`, `code` and `veto` when a message
        // arrives, so tests can change them between events.
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            switch (msg->id) {
            case kFrMsgHitTestFrame:
                // The other frames keep the result they came with, so the code acts on the test
                // window alone.
                if (msg->frame == window)
                    *reinterpret_cast<const FrHitRecord *>(value)->result = code;
                break;
            case kFrMsgNonClient: {
                const auto *m = reinterpret_cast<const FrHitStateMsg *>(value);
                states.push_back(*m);
                break;
            }
            case kFrMsgMoveBegin:
            case kFrMsgMoveEnd:
            case kFrMsgResizeBegin:
            case kFrMsgResizeEnd:
                events.push_back(msg->id);
                break;
            case kFrMsgCloseQuery:
                // Writing 1 refuses the close. Without a veto `out` is left untouched.
                if (veto)
                    *static_cast<uint32_t *>(out) = 1;
                break;
            default:
                break;
            }
            return std::nullopt;
        };
        window = Create(0, kA);
        const FrPoint at{100, 100};
        const FrSize size{100, 100};
        FrSetRect(window, &at, &size);
        // The pass turns the placement into the rectangle 100, 100, 200, 200, which the points in
        // all the tests refer to.
        Frame(16);
    }
    // Takes screen units and divides by the screen size, so `sw` and `sh` must be filled before
    // the first event. `held` is 1 while the button is down and 0 otherwise.
    void Mouse(uint32_t type, uint32_t button, float x, float y, uint32_t held) {
        const EvtMouseRecord r{button, 0, x / sw, y / sh, held, 0};
        Send(type, &r, sizeof r);
    }
    void Move(float x, float y, uint32_t held) { Mouse(kEvtMouseMove, kEvtButtonMove, x, y, held); }
    void Down(float x, float y) { Mouse(kEvtMouseDown, 0, x, y, 1); }
    void Up(float x, float y) { Mouse(kEvtMouseUp, 0, x, y, 0); }
    // left, bottom, right, top after a pass.
    std::vector<float> Rect() {
        // Reading the rectangle is not passive: it advances the frame system by one pass.
        Frame(16);
        const float *f = FrLookup(window)->rect.frame;
        return {f[0], f[1], f[2], f[3]};
    }
    // A is set while a move is under way and B while a resize is. The result is 0 when neither
    // runs.
    uint32_t State() { return FrLookup(window)->state & (kFrStateNonClientA | kFrStateNonClientB); }
    // Presses at (x, y) with the code, drags by (dx, dy) and optionally lets go.
    void Drag(uint32_t hit, float x, float y, float dx, float dy) {
        // The code must be in place before the first move, which makes the hover state match
        // before the press. The button is still down on return, so the caller sends Up when the
        // gesture should end.
        code = hit;
        Move(x, y, 0);
        Down(x, y);
        Move(x + dx, y + dy, 1);
    }

    float sw = 0, sh = 0;
    HFrame window = 0;
    uint32_t code = 0;
    bool veto = false;
    // Taken from every frame's messages, not only the window's; the tests look at the last entry.
    std::vector<FrHitStateMsg> states;
    std::vector<uint32_t> events;
};

TEST_F(FrNonclient, DraggingTheCaptionMovesTheFrameOnlyBeyondFourUnits) {
    Drag(12, 150, 190, 3, 0);
    EXPECT_TRUE(events.empty()) << "3 units is within the threshold";
    EXPECT_EQ(Rect(), (std::vector<float>{100, 100, 200, 200}));
    Up(153, 190);
    EXPECT_TRUE(events.empty()) << "no move began, so none ends";

    // Once past the threshold the frame follows the whole distance, not the distance less 4: left
    // goes 100 + 40 = 140 and bottom 100 - 20 = 80, as y grows upward.
    Drag(12, 150, 190, 40, -20);
    EXPECT_EQ(events, (std::vector<uint32_t>{kFrMsgMoveBegin}));
    EXPECT_EQ(State(), uint32_t(kFrStateNonClientA));
    ExpectRect(Rect(), {140, 80, 240, 180});
    Up(190, 170);
    EXPECT_EQ(events, (std::vector<uint32_t>{kFrMsgMoveBegin, kFrMsgMoveEnd}));
    EXPECT_EQ(State(), 0u);
}

TEST_F(FrNonclient, ResizingFromAnEdgeKeepsTheOppositeEdgesAndTheLimits) {
    // Each row presses on the edge or corner that its code names and gives the rectangle expected
    // before release. In the second row the left edge would reach 300, but stops 10 short of the
    // right edge, at 190. In the last row the width would be 180, so the limit of 150 puts the
    // left edge at 200 - 150 = 50, while the zero height limit lets the top reach 500.
    struct Case {
        const char *what;
        uint32_t hit;
        float x, y, dx, dy;
        FrSizeInt maxSize;
        std::vector<float> rect;
    } cases[] = {
        {"left edge in by 30: the right edge stays", 11, 100, 150, 30, 0, {0, 0}, {130, 100, 200, 200}},
        {"left edge past the right: 10 units", 11, 100, 150, 200, 0, {0, 0}, {190, 100, 200, 200}},
        {"bottom edge down by 20: the top stays", 10, 150, 100, 0, -20, {0, 0}, {100, 80, 200, 200}},
        {"top-right corner out: bottom-left stays", 5, 200, 200, 30, 25, {0, 0}, {100, 100, 230, 225}},
        {"a maximum of (150, 0) limits only the width", 4, 100, 200, -80, 300, {150, 0}, {50, 100, 200, 500}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FrPoint at{100, 100};
        const FrSize size{100, 100};
        // One window serves all the rows, so its rectangle and limit are set anew each time; a
        // limit of 0, 0 lifts an earlier one.
        FrSetRect(window, &at, &size);
        FrSetMaxSize(window, &c.maxSize);
        Frame(16);
        events.clear();
        Drag(c.hit, c.x, c.y, c.dx, c.dy);
        EXPECT_EQ(State(), uint32_t(kFrStateNonClientB));
        ExpectRect(Rect(), c.rect);
        Up(c.x + c.dx, c.y + c.dy);
        EXPECT_EQ(events, (std::vector<uint32_t>{kFrMsgResizeBegin, kFrMsgResizeEnd}));
        EXPECT_EQ(State(), 0u);
    }
}

TEST_F(FrNonclient, TheCloseBoxClosesOnlyWhenReleasedOnItAndAVetoKeepsTheFrame) {
    Drag(2, 190, 190, 0, 0);
    // Changing the code is what takes the pointer off the close box, so it must come before the
    // move that asks again.
    code = 0;
    Move(150, 150, 1);
    Up(150, 150);
    EXPECT_TRUE(FrIsValid(window)) << "released off the close box";

    // The vetoed close comes before the real one because the window no longer exists after the
    // latter.
    veto = true;
    Drag(2, 190, 190, 0, 0);
    Up(190, 190);
    EXPECT_TRUE(FrIsValid(window)) << "the close query said no";

    veto = false;
    Drag(2, 190, 190, 0, 0);
    Up(190, 190);
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(FrNonclient, HitStateMessagesCarryTheCodesAndAMaskOfTheSmallOnes) {
    code = 9;
    Move(199, 150, 0);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back().hover, 9u);
    // The mask holds a bit for the old and the new value of whatever changed: hover went 0 to 9,
    // giving bits 0 and 9.
    EXPECT_EQ(states.back().mask, (1u << 0) | (1u << 9));
    Down(199, 150);
    EXPECT_EQ(states.back().pressed, 9u);
    EXPECT_EQ(states.back().mask, (1u << 0) | (1u << 9)) << "pressed went 0 -> 9, hover stayed 9";
    Up(199, 150);
    EXPECT_EQ(states.back().pressed, 0u);

    // A procedure's own code of 32 or more is reported but stays out of the
    // mask (a shift that far does not fit the word).
    code = 40;
    Move(150, 150, 0);
    EXPECT_EQ(states.back().hover, 40u);
    // Hover went from 9 to 40, so only the old value leaves a bit. The next move goes from 40 to 5
    // and leaves only the new one. These steps build on each other and can't be reordered.
    EXPECT_EQ(states.back().mask, 1u << 9);
    code = 5;
    Move(199, 199, 0);
    EXPECT_EQ(states.back().hover, 5u);
    EXPECT_EQ(states.back().mask, 1u << 5);
}

}  // namespace
