// Mouse input through a scripted event context: frames laid out by the
// render pass, mouse events sent to the registered handlers, and every
// mouse, hover, drag and key message the frames hear written down as text.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/Frame/FrFixture.h"

namespace {


// Fixture that turns the messages frames hear into lines of text. A line starts with the message
// id and the frame: 34 press, 44 release, 42 move, 43 relative motion, 45 wheel, 35 hover, 30 and
// 32 key down and up. For drags, 37 is a move and 36 the end, both heard by the source, while 39,
// 40 and 38 are entering or leaving, being over and dropping on a target.
class FrMouse : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        // Boxes are placed in frame units but events carry fractions of the screen, so Mouse needs
        // this size to convert.
        FrGetScreenSize(&sw, &sh);
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            return Heard(msg, value, out);
        };
    }

    // Records a message and never answers it, so normal handling goes on. What value means depends
    // on the id: a plain number for hover and drop target messages, the address of a record for
    // the others handled here.
    std::optional<uintptr_t> Heard(const FrameMsg *msg, uintptr_t value, void *out) {
        const std::string f = "f" + std::to_string(msg->frame);
        switch (msg->id) {
        case kFrMsgMouseDown:
        case kFrMsgMouseMove:
        case kFrMsgMouseLook:
        case kFrMsgMouseUp:
        case kFrMsgWheel: {
            const auto *m = reinterpret_cast<const FrMouseMsg *>(value);
            // The button is printed as a signed number because a wheel turn travels in the same
            // field and can be negative. The cap value is a mask of the held buttons, so cap5
            // means buttons 0 and 2.
            log.push_back(std::to_string(msg->id) + " " + f + " b" + std::to_string(int32_t(m->button)) + " over" +
                          std::to_string(m->over) + " cap" + std::to_string(m->captured));
            last = *m;
            break;
        }
        case kFrMsgHover:
        case kFrMsgDropTarget:
            log.push_back(std::to_string(msg->id) + " " + f + " " + std::to_string(value));
            break;
        case kFrMsgDragEnd:
        case kFrMsgDragMove: {
            const auto *d = reinterpret_cast<const FrDragMsg *>(value);
            log.push_back(std::to_string(msg->id) + " " + f + " accept" + std::to_string(d->accept));
            dragType = d->type;
            // The payload is read as one 32-bit word, so a test that passes data must pass at
            // least four bytes. A drag without data reads as 0.
            dragData = d->data ? *static_cast<const uint32_t *>(d->data) : 0;
            break;
        }
        case kFrMsgDragOver:
        case kFrMsgDrop: {
            const auto *d = reinterpret_cast<const FrDragMsg *>(value);
            log.push_back(std::to_string(msg->id) + " " + f);
            // For this message accept holds the address of a word for the answer, whereas the move
            // and end messages above carry the answer itself. Frames not listed in accepting leave
            // the word alone, which counts as a refusal.
            if (msg->id == kFrMsgDragOver && accepting.count(msg->frame))
                *reinterpret_cast<uintptr_t *>(d->accept) = 1;
            break;
        }
        case kFrMsgKeyDown:
        case kFrMsgKeyUp:
            log.push_back(std::to_string(msg->id) + " " + f + " key" +
                          std::to_string(reinterpret_cast<const FrKeyMsg *>(value)->key));
            break;
        case kFrMsgHitTestFrame:
            // The answer is written through the record's result pointer. Frames that are not
            // listed leave the result as they found it.
            if (nonClient.count(msg->frame))
                *reinterpret_cast<const FrHitRecord *>(value)->result = 2;
            break;
        default:
            break;
        }
        (void)out;
        return std::nullopt;
    }

    // A frame at {x, y, w, h} in frame units from its parent's client
    // corner, laid out by the next render pass.
    HFrame Box(HFrame parent, float x, float y, float w, float h, uint32_t style = 0) {
        const HFrame f = Create(parent, kA, style);
        const FrPoint at{x, y};
        const FrSize size{w, h};
        FrSetRect(f, &at, &size);
        return f;
    }
    // x and y are in frame units from the screen's corner. held is the mask of buttons down after
    // the event, with bit n for button n: pressing button 2 while button 0 is down passes 1 | 4 =
    // 5, and releasing it again passes 1.
    void Mouse(uint32_t type, uint32_t button, float x, float y, uint32_t held, uint32_t flags = 0) {
        const EvtMouseRecord r{button, flags, x / sw, y / sh, held, 0};
        Send(type, &r, sizeof r);
    }
    void Move(float x, float y, uint32_t held = 0) { Mouse(kEvtMouseMove, kEvtButtonMove, x, y, held); }
    void Down(uint32_t button, float x, float y, uint32_t held) { Mouse(kEvtMouseDown, button, x, y, held); }
    void Up(uint32_t button, float x, float y, uint32_t held) { Mouse(kEvtMouseUp, button, x, y, held); }
    void Key(uint32_t key) {
        const EvtKeyRecord r{key, 0, 0};
        Send(kEvtKeyDown, &r, sizeof r);
    }
    // Hands over the log and leaves it empty, so each expectation sees only what was heard since
    // the last call. Tests also call it just to drop lines they do not check.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    std::string F(HFrame f) const { return "f" + std::to_string(f); }

    float sw = 0.0f, sh = 0.0f;
    std::vector<std::string> log;
    std::set<HFrame> accepting;
    std::set<HFrame> nonClient;
    FrMouseMsg last{};
    uint32_t dragType = 0, dragData = 0;
};

using Lines = std::vector<std::string>;

TEST_F(FrMouse, APressedButtonStaysWithItsFrameUntilReleasedElsewhere) {
    const HFrame a = Box(0, 100, 100, 100, 100);
    const HFrame b = Box(0, 300, 100, 100, 100);
    // The boxes can be hit only after a render pass has laid them out, so tests that point at them
    // run one first.
    Frame(16);
    Move(150, 150);
    EXPECT_EQ(Take(), (Lines{"35 " + F(a) + " 1", "42 " + F(a) + " b5 over1 cap0"}));
    Down(0, 150, 150, 1);
    EXPECT_EQ(Take(), (Lines{"34 " + F(a) + " b0 over1 cap1"}));
    Move(350, 150, 1);
    EXPECT_EQ(Take(), (Lines{"42 " + F(a) + " b5 over0 cap1"})) << "no hover change while a button is held";
    // A second button goes to the frame of the first press.
    Down(2, 350, 150, 5);
    // The press is reported with over1 although the pointer is at x = 350, outside the frame that
    // ends at 200. The mask has both buttons.
    EXPECT_EQ(Take(), (Lines{"34 " + F(a) + " b2 over1 cap5"}));
    Up(2, 350, 150, 1);
    Up(0, 350, 150, 0);
    EXPECT_EQ(Take(), (Lines{"44 " + F(a) + " b2 over0 cap1", "44 " + F(a) + " b0 over0 cap0"}))
        << "the frame under the pointer at release gets nothing";
    Move(350, 150);
    // The change of hover held back during the press happens now: the old frame is left before the
    // new one is entered, and the move itself comes last.
    EXPECT_EQ(Take(), (Lines{"35 " + F(a) + " 0", "35 " + F(b) + " 1", "42 " + F(b) + " b5 over1 cap0"}));
    EXPECT_EQ(FrGetMouseOverFrame(), b);
    EXPECT_EQ(FrIsMouseOver(b), kFrStateMouseOver);
    // Client coordinates of the receiving frame.
    EXPECT_FLOAT_EQ(last.x, 50.0f);
    EXPECT_FLOAT_EQ(last.y, 50.0f);
    Mouse(kEvtMouseLeave, 0, 0, 0, 0);
    EXPECT_EQ(Take(), (Lines{"35 " + F(b) + " 0"}));
}

TEST_F(FrMouse, MouseFlagsModalFramesAndDisabledFramesDecideWhatIsHit) {
    const HFrame below = Box(0, 100, 100, 300, 300);
    const HFrame top = Box(0, 150, 150, 100, 100);
    FrSetOrder(top, 2);
    // The second argument names the flags to set and the third those to clear, so this takes left
    // clicks away from the top frame.
    FrSetMouseFlags(top, 0, kFrMouseLeft);
    Frame(16);
    Down(0, 200, 200, 1);
    Up(0, 200, 200, 0);
    Lines got = Take();
    // The press is the last line but one, ahead of its release; any hover lines come earlier. With
    // fewer than two lines the index wraps round and at() throws.
    EXPECT_EQ(got.at(got.size() - 2), "34 " + F(below) + " b0 over1 cap1") << "transparent to left clicks";

    // A modal frame between them stops the walk even where it is not hit.
    const HFrame modal = Box(0, 600, 100, 50, 50, kFrStyleModal);
    // Order 1 lies between the top frame's 2 and the lower frame's 0. The click at (200, 200) is
    // outside the modal frame, which starts at x = 600, yet the frame below it must not get the
    // press.
    FrSetOrder(modal, 1);
    Frame(16);
    // Drops what the render pass itself may have caused, so that only the click is looked at.
    Take();
    Down(0, 200, 200, 1);
    Up(0, 200, 200, 0);
    for (const std::string &line : Take())
        EXPECT_EQ(line.find("34"), std::string::npos) << line;
    // Left in place, the modal frame would go on blocking the lower one, and the next check could
    // pass for the wrong reason.
    FrDestroy(modal);

    // A disabled frame whose flags match takes the hit and gives it to none.
    FrSetMouseFlags(top, kFrMouseLeft, 0);
    FrEnable(top, 0);
    Frame(16);
    Take();
    Down(0, 200, 200, 1);
    Up(0, 200, 200, 0);
    for (const std::string &line : Take())
        EXPECT_EQ(line.find("34"), std::string::npos) << line;
    EXPECT_EQ(FrGetMouseOverFrame(), 0u);
}

TEST_F(FrMouse, AWheelTurnReachesTheFirstFrameWithTheWheelFlag) {
    const HFrame wheel = Box(0, 100, 100, 300, 300);
    const HFrame top = Box(wheel, 10, 10, 100, 100);
    FrSetMouseFlags(wheel, kFrMouseWheel, 0);
    Frame(16);
    // The turn is sent in the button field. The point lies in the child, which covers 110 to 210
    // on both axes but was not given the wheel flag, so the search goes on to its parent.
    Mouse(kEvtMouseWheel, uint32_t(-120), 150, 150, 0);
    EXPECT_EQ(Take(), (Lines{"45 " + F(wheel) + " b-120 over1 cap0"}));
    (void)top;
}

TEST_F(FrMouse, ANonClientHitSetsThePointerFrameButNoHover) {
    const HFrame f = Box(0, 100, 100, 100, 100);
    nonClient.insert(f);
    Frame(16);
    Move(150, 150);
    // The two roles are kept apart: the pointer frame is whatever was hit, while the mouse-over
    // frame needs a client hit. The answer 2 from the hit test gives the first without the second.
    EXPECT_EQ(FrGetMouseOverFrame(), 0u);
    EXPECT_EQ(FrMousePointerForTest(), f);
}

TEST_F(FrMouse, DisablingTheHoverFrameLetsGoOfItsButtons) {
    const HFrame f = Box(0, 100, 100, 100, 100);
    Frame(16);
    Move(150, 150);
    Down(0, 150, 150, 1);
    Take();
    FrEnable(f, 0);
    // The frame is told of a release for the button it held before it loses the hover, so it can
    // end whatever the press began.
    EXPECT_EQ(Take(), (Lines{"44 " + F(f) + " b0 over0 cap0", "35 " + F(f) + " 0"}));
    EXPECT_EQ(FrGetMouseOverFrame(), 0u);
    Up(0, 150, 150, 0);
    EXPECT_TRUE(Take().empty()) << "the real release finds nothing held";
}

TEST_F(FrMouse, ExtraButtonsBecomeKeyIds110And111) {
    const HFrame f = Box(0, 100, 100, 100, 100);
    Frame(16);
    // Keys go to the focused frame, so one is needed for the messages to arrive.
    FrSetFocus(f);
    Take();
    Down(3, 150, 150, 8);
    Up(3, 150, 150, 0);
    Down(4, 150, 150, 16);
    Up(4, 150, 150, 0);
    // Button 3 becomes key 110 and button 4 key 111. No mouse lines appear, though the pointer is
    // over the frame.
    EXPECT_EQ(Take(), (Lines{"30 " + F(f) + " key110", "32 " + F(f) + " key110", "30 " + F(f) + " key111",
                             "32 " + F(f) + " key111"}));
}

TEST_F(FrMouse, ADragWithFlag0DropsAtTheNextPressOfItsButton) {
    const HFrame source = Box(0, 100, 100, 100, 100);
    const HFrame target = Box(0, 300, 100, 100, 100);
    // Only a frame with this flag is looked for as a target. Whether it takes the drop is a
    // separate answer, given through accepting.
    FrSetMouseFlags(target, kFrMouseDropTarget, 0);
    accepting.insert(target);
    Frame(16);
    Move(150, 150);
    Down(0, 150, 150, 1);
    Take();
    uint32_t payload = 0xC0FFEE;
    FrDragBegin(source, 0, kFrDragDropOnPress, 7, &payload, sizeof payload);
    payload = 0;  // the drag holds its own copy
    // Starting the drag sends the source one move at once, before the pointer has moved.
    EXPECT_EQ(Take(), (Lines{"37 " + F(source) + " accept0"}));
    Move(350, 150, 1);
    // The target is entered and asked first, so that the source's own move message can already
    // carry the answer.
    EXPECT_EQ(Take(), (Lines{"39 " + F(target) + " 1", "40 " + F(target), "37 " + F(source) + " accept1"}));
    EXPECT_EQ(FrIsMouseOver(target), 0u);
    EXPECT_EQ(dragType, 7u);
    EXPECT_EQ(dragData, 0xC0FFEEu);
    Up(0, 350, 150, 0);
    EXPECT_EQ(Take(), (Lines{"44 " + F(source) + " b0 over0 cap0"})) << "the release does not drop";
    Move(360, 150);
    Take();
    // The target is asked once more before the drop, then the source hears the end and the target
    // is left last. There is no line with 34, so the press is used up by the drop.
    Down(0, 360, 150, 1);
    EXPECT_EQ(Take(), (Lines{"40 " + F(target), "38 " + F(target), "36 " + F(source) + " accept1",
                             "39 " + F(target) + " 0"}))
        << "the press drops and goes no further";
}

TEST_F(FrMouse, ADropNobodyAcceptsSendsNoDropAndEndsWithAccept0) {
    const HFrame source = Box(0, 100, 100, 100, 100);
    const HFrame target = Box(0, 300, 100, 100, 100);
    FrSetMouseFlags(target, kFrMouseDropTarget, 0);
    Frame(16);
    Move(150, 150);
    Down(0, 150, 150, 1);
    FrDragBegin(source, 0, 0, 1, nullptr, 0);
    Move(350, 150, 1);
    Take();
    Up(0, 350, 150, 0);
    // Without the flag, the release ends the drag. The target is still asked, but its silence
    // means no message 38. The source gets its ordinary release only after the drag is over.
    EXPECT_EQ(Take(), (Lines{"40 " + F(target), "36 " + F(source) + " accept0", "39 " + F(target) + " 0",
                             "44 " + F(source) + " b0 over0 cap0"}));
}

TEST_F(FrMouse, Key9CancelsADragElseClosesTheAutoClosePopup) {
    const HFrame source = Box(0, 100, 100, 100, 100);
    Frame(16);
    // No button is down here; a drag can be started without one.
    FrDragBegin(source, 0, 0, 1, nullptr, 0);
    Take();
    Key(9);
    EXPECT_EQ(Take(), (Lines{"36 " + F(source) + " accept0"}));
    const HFrame popup = Box(0, 400, 400, 50, 50, kFrStylePopup | kFrStyleAutoClose);
    Key(9);
    EXPECT_EQ(FrIsValid(popup), 0u);
    Key(9);
    // The log was not emptied after the popup closed, so this also shows that the key which closed
    // it was not passed on as a key message.
    EXPECT_TRUE(Take().empty()) << "nothing left to take key 9";
}

TEST_F(FrMouse, APressOutsideTheAutoClosePopupClosesIt) {
    const HFrame below = Box(0, 0, 0, 100, 100);
    const HFrame popup = Box(0, 400, 400, 100, 100, kFrStylePopup | kFrStyleAutoClose);
    const HFrame inner = Box(popup, 10, 10, 20, 20);
    Frame(16);
    // The point lies in the inner frame, which covers 410 to 430 on both axes. A hit on a child
    // counts as inside the popup.
    Down(0, 415, 415, 1);
    Up(0, 415, 415, 0);
    EXPECT_TRUE(FrIsValid(popup)) << "a press inside keeps it";
    // A newer auto-close frame inside it leaves it; one outside replaces it.
    const HFrame nested = Box(inner, 1, 1, 5, 5, kFrStyleAutoClose);
    EXPECT_TRUE(FrIsValid(popup));
    FrDestroy(nested);
    Down(0, 50, 50, 1);
    EXPECT_EQ(FrIsValid(popup), 0u) << "the role went back to the popup, and a press elsewhere closes it";
    (void)below;
}

TEST_F(FrMouse, RelativeMotionReachesTheHoldersInFrameUnits) {
    const HFrame f = Box(0, 100, 100, 100, 100);
    // Without this flag the frame would not take the middle button's press, and relative motion
    // goes to the frames that hold a button.
    FrSetMouseFlags(f, kFrMouseMiddle, 0);
    Frame(16);
    Move(150, 150);
    Down(1, 150, 150, 2);
    Take();
    const EvtMouseRecord r{kEvtButtonMove, 0, 0.25f, -0.5f, 2, 0};
    Send(kEvtMouseLook, &r, sizeof r);
    EXPECT_EQ(Take(), (Lines{"43 " + F(f) + " b5 over0 cap2"}));
    // The motion is a fraction of the screen and is only scaled. The frame's corner is not taken
    // off, as it would be for a position.
    EXPECT_FLOAT_EQ(last.x, 0.25f * sw);
    EXPECT_FLOAT_EQ(last.y, -0.5f * sh);
}

TEST_F(FrMouse, AClippingFrameHearsNormalisedPositions) {
    const HFrame f = Box(0, 100, 100, 200, 100, kFrStyleClipClient);
    Frame(16);
    Move(150, 125);
    // Positions run from -1 to 1 across the client area. x is 50 of 200 units in, so 2 * 0.25 - 1
    // = -0.5, and y is 25 of 100, which gives the same.
    EXPECT_FLOAT_EQ(last.x, -0.5f);
    EXPECT_FLOAT_EQ(last.y, -0.5f);
    (void)f;
}

TEST_F(FrMouse, ARestackedOrShownFrameIsFoundAtTheNextRenderPass) {
    const HFrame a = Box(0, 100, 100, 100, 100);
    const HFrame b = Box(0, 100, 100, 100, 100);
    Frame(16);
    Move(150, 150);
    EXPECT_EQ(FrGetMouseOverFrame(), b) << "the later sibling is drawn on top";
    FrSetOrder(a, 1);
    Frame(16);
    // The pointer has not moved since. The render pass searches again at its last known place, so
    // a change of order shows up without a mouse event.
    EXPECT_EQ(FrGetMouseOverFrame(), a);
    FrShow(a, 0);
    Frame(16);
    EXPECT_EQ(FrGetMouseOverFrame(), b);
    FrDestroy(b);
    // The role is dropped at once, with no render pass in between. The other frame is hidden and
    // cannot take it over.
    EXPECT_EQ(FrGetMouseOverFrame(), 0u) << "a destroyed frame gives up its roles";
}

TEST_F(FrMouse, HandlersThatDestroyFramesMidDeliveryLeaveNothingDangling) {
    const HFrame below = Box(0, 100, 100, 100, 100);
    const HFrame victim = Box(0, 100, 100, 100, 100);
    const HFrame top = Box(0, 100, 100, 100, 100);
    Frame(16);
    // The top frame's hit test (message 21) answers a miss and destroys the
    // frame beneath it: the walk starts again over the new order.
    HFrame doomed = victim;
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
        if (msg->id == kFrMsgHitTestFrame && msg->frame == top) {
            *reinterpret_cast<const FrHitRecord *>(value)->result = 0;
            const HFrame d = doomed;
            // Cleared before the destroy, so that when the walk starts again and asks the top
            // frame once more, nothing else is destroyed.
            doomed = 0;
            if (d)
                FrDestroy(d);
            return 0;
        }
        // Value 1 is the arrival of the hover; the frame is destroyed while that message is still
        // being delivered to it.
        if (msg->id == kFrMsgHover && value == 1 && msg->frame == below)
            FrDestroy(below);  // gone as soon as it hears it is hovered
        return Heard(msg, value, out);
    };
    Move(150, 150);
    EXPECT_EQ(FrIsValid(victim), 0u);
    EXPECT_EQ(FrIsValid(below), 0u);
    EXPECT_EQ(FrGetMouseOverFrame(), 0u) << "the hover role went with the frame";
    // These calls have no expectation of their own. They drive a press, a release and a render
    // pass after the two frames have gone, and a reference left behind would be used here.
    Down(0, 150, 150, 1);
    Up(0, 150, 150, 0);
    Frame(16);
}

}  // namespace
