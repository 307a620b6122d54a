// The shared senders, the default procedures and Tab focus traversal.
#include <string>
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrFixture.h"

namespace {

// A control that answers message 74 through out and 76 through the value.
uintptr_t AnsweringProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Names CtlDefProc as the procedure beneath, so that a frame made with this one also gets the
    // control defaults.
    if (msg->id == kFrMsgQueryBase)
        reinterpret_cast<FrProcQuery *>(value)->baseProc = CtlDefProc;
    // Adds the value to the answer, so the result shows that the argument arrived: 9 gives 7409.
    if (msg->id == 74 && out)
        *static_cast<uint32_t *>(out) = 7400 + uint32_t(value);
    // Here the value is an address to write to. The test on out keeps a getter that passes a plain
    // number and an out pointer, such as CtlMsg76GetBy with 1, from having its number used as one.
    if (msg->id == 76 && !out && value)
        *reinterpret_cast<uint32_t *>(value) = 7600;
    return FrDefProc(msg, value, out);
}

// A focusable control: CtlDefProc beneath.
uintptr_t ControlProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        reinterpret_cast<FrProcQuery *>(value)->baseProc = CtlDefProc;
    return FrDefProc(msg, value, out);
}

// Fixture that builds small trees of groups and controls. Focus is moved either through FrSetFocus
// or by handing messages built by hand to the default procedures.
class CtlDefTest : public FrFixture {
protected:
    // The group behaviour comes from the procedure pushed on top. A frame made with a test
    // procedure alone is no group, and Tab passes through it.
    HFrame Group(HFrame parent, uint32_t style = 0) {
        const HFrame g = Create(parent, FrTestProc<1>, style);
        FrPushProc(g, CtlDefGroupProc, 0);
        return g;
    }
    HFrame Control(HFrame parent, uint32_t style = kCtlStyleFocusable) { return Create(parent, ControlProc, style); }
    // Calls CtlDefProc directly, without events or hotkeys, so the frame must have that procedure
    // or the call asserts. Modifier 0 moves forward and 4 backward.
    void Key(HFrame frame, uint32_t modifiers) {
        FrKeyMsg key{22, 0, modifiers};
        const FrameMsg msg{frame, kFrMsgKeyDown, nullptr, 0, 0, 0};
        CtlDefProc(&msg, reinterpret_cast<uintptr_t>(&key), nullptr);
    }
};

TEST_F(CtlDefTest, GettersReturnZeroFromFramesThatDoNotAnswer) {
    const HFrame silent = Create(0, FrTestProc<2>);
    EXPECT_EQ(CtlMsg71Get(silent), 0u);
    EXPECT_EQ(CtlMsg74GetOut(silent), 0u);
    EXPECT_EQ(CtlMsg74Get(silent), 0u);
    EXPECT_EQ(CtlMsg76Get(silent), 0u);
    EXPECT_EQ(CtlMsg78GetBy(silent, 5), 0u);
    CtlMsg74Set(silent, 3);
    // The script logs a message even when nothing answers it, so the zeros above come from sent
    // messages and not from getters that gave up early.
    EXPECT_EQ(script.Of(74).size(), 3u);  // both getters and the set reached the frame
}

TEST_F(CtlDefTest, GettersReadTheAnswerWhereTheirShapeSaysItIs) {
    const HFrame c = Create(0, AnsweringProc);
    EXPECT_EQ(CtlMsg74GetOut(c), 7400u);
    EXPECT_EQ(CtlMsg74GetBy(c, 9), 7409u);
    EXPECT_EQ(CtlMsg74Get(c), 0u);  // 74 answers through out only
    EXPECT_EQ(CtlMsg76Get(c), 7600u);
    EXPECT_EQ(CtlMsg76GetBy(c, 1), 0u);  // 76 answers through the value only
}

TEST_F(CtlDefTest, FocusableControlsGetNoDefaultBackgroundButOtherElements) {
    const HFrame c = Control(0);
    EXPECT_TRUE(FrHasProc(c, CtlDefProc));
    // ControlProc names only CtlDefProc, so the base procedure has to come in through CtlDefProc's
    // own answer to the base query.
    EXPECT_TRUE(FrHasProc(c, FrBaseProc));
    const FrElementParams element{0, 0, {0, 0, 1, 1}, 0, nullptr};
    const FrameMsg msg{c, kFrMsgDrawElement, nullptr, 0, 0, 1};
    // Kind 0 is consumed before the base procedure would draw (outside a
    // draw message the base would assert).
    EXPECT_EQ(CtlDefProc(&msg, reinterpret_cast<uintptr_t>(&element), nullptr), 0u);
}

TEST_F(CtlDefTest, LeftPressFocusesOnlyFocusableControls) {
    // The second control is made without the focusable style.
    const HFrame a = Control(0), b = Control(0, 0);
    FrMouseMsg press{0, 0, 0, 0, 1, 0, 0};
    const FrameMsg ma{a, kFrMsgMouseDown, nullptr, 0, 0, 1}, mb{b, kFrMsgMouseDown, nullptr, 0, 0, 1};
    // The two refusals come first, while nothing has the focus, so a control that wrongly took it
    // would show at once. Both messages carry button 0 here; after that the focusable control is
    // pressed with button 1, and then with the left button.
    CtlDefProc(&mb, reinterpret_cast<uintptr_t>(&press), nullptr);
    EXPECT_EQ(FrGetFocus(), 0u);
    press.button = 1;
    CtlDefProc(&ma, reinterpret_cast<uintptr_t>(&press), nullptr);
    EXPECT_EQ(FrGetFocus(), 0u);
    press.button = 0;
    CtlDefProc(&ma, reinterpret_cast<uintptr_t>(&press), nullptr);
    EXPECT_EQ(FrGetFocus(), a);
}

// Tab order over groups. Each row starts at one control of the tree below
// and lists the controls the focus visits with one key press after another.
// Tree: group{c0, hidden c1, disabled c2, c3 without 0x1000, sub{c4, c5},
// disabledSub{c6}, nested group{c7}, c8}.
TEST_F(CtlDefTest, TabVisitsFocusableControlsInOrderInsideTheInnermostGroup) {
    struct Case {
        const char *name;
        // An index into the nine controls, as are the expected entries.
        int start;
        uint32_t modifiers;
        std::vector<int> expected;
    };
    // Forward from c0 the walk passes c1, c2 and c3, enters the plain frame for c4 and c5, leaves
    // out c6 because its parent is disabled, and reaches c7. From there the nested group is the
    // innermost one and c7 its only control, so the next press stays on 7.
    const Case cases[] = {
        {"forward into the nested group, which keeps it", 0, 0, {4, 5, 7, 7}},
        {"forward wraps to the first", 8, 0, {0, 4}},
        {"backward wraps to the last", 0, 4, {8, 7, 7}},
        {"backward out of a plain child frame", 4, 4, {0, 8}},
        {"other modifiers do nothing", 0, 1, {0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The tree is built anew for each row, so no row starts from the focus or the frames of
        // another.
        const HFrame g = Group(0);
        std::vector<HFrame> c(9);
        c[0] = Control(g);
        c[1] = Control(g, kCtlStyleFocusable | kFrStyleHidden);
        c[2] = Control(g, kCtlStyleFocusable | kFrStyleDisabled);
        c[3] = Control(g, 0);
        // A plain frame with no group procedure, so its controls take part in the outer group's
        // order. Going backward from c4 therefore reaches c0.
        const HFrame sub = Create(g, FrTestProc<2>);
        c[4] = Control(sub);
        c[5] = Control(sub);
        const HFrame disabledSub = Create(g, FrTestProc<2>, kFrStyleDisabled);
        c[6] = Control(disabledSub);
        const HFrame nested = Group(g);
        c[7] = Control(nested);
        c[8] = Control(g);
        FrSetFocus(c[k.start]);
        std::vector<int> visited;
        for (size_t i = 0; i < k.expected.size(); ++i) {
            // The key goes to the control that has the focus now, so each press goes on from the
            // result of the last.
            Key(FrGetFocus(), k.modifiers);
            // Stays -1 if the focus is on none of the nine, for example on a group itself.
            int found = -1;
            for (int j = 0; j < 9; ++j) {
                if (c[j] == FrGetFocus())
                    found = j;
            }
            visited.push_back(found);
        }
        EXPECT_EQ(visited, k.expected);
        FrSetFocus(0);
        FrDestroy(g);
    }
}

TEST_F(CtlDefTest, TabWithOneFocusableControlKeepsTheFocus) {
    const HFrame g = Group(0);
    const HFrame only = Control(g);
    // Not focusable, so it must not count as a second stop.
    Control(g, 0);
    FrSetFocus(only);
    Key(only, 0);
    EXPECT_EQ(FrGetFocus(), only);
    Key(only, 4);
    EXPECT_EQ(FrGetFocus(), only);
}

TEST_F(CtlDefTest, TabOutsideAnyGroupDoesNothing) {
    const HFrame a = Control(0);
    // A second focusable control is there to move to, so the focus stays put because there is no
    // group and not for want of a target.
    Control(0);
    FrSetFocus(a);
    Key(a, 0);
    EXPECT_EQ(FrGetFocus(), a);
}

TEST_F(CtlDefTest, GroupGainingTheFocusHandsItToItsFirstFocusableControl) {
    const HFrame g = Group(0);
    // Comes first in the group but cannot take the focus, so the search has to go past it.
    Control(g, 0);
    const HFrame first = Control(g);
    Control(g);
    FrSetFocus(g);
    EXPECT_EQ(FrGetFocus(), first);
}

TEST_F(CtlDefTest, GroupWithoutFocusableControlsEndsWithNoFocus) {
    const HFrame g = Group(0);
    Control(g, 0);
    FrSetFocus(g);
    // The group does not keep the focus for itself when it finds no control to give it to.
    EXPECT_EQ(FrGetFocus(), 0u);
}

TEST_F(CtlDefTest, ActivationOrPressFocusesTheGroupOnlyFromOutside) {
    const HFrame g = Group(0);
    const HFrame first = Control(g), second = Control(g);
    const HFrame outside = Control(0);
    // The value carries the state: 1 for activated, 0 for deactivated.
    const FrameMsg active{g, kFrMsgLayerActive, nullptr, 0, 0, 0};
    FrSetFocus(second);
    CtlDefGroupProc(&active, 1, nullptr);
    // Handing the focus to the first control here would lose the user's place each time the layer
    // became active again.
    EXPECT_EQ(FrGetFocus(), second);  // already inside
    FrSetFocus(outside);
    CtlDefGroupProc(&active, 0, nullptr);
    EXPECT_EQ(FrGetFocus(), outside);  // deactivation
    CtlDefGroupProc(&active, 1, nullptr);
    EXPECT_EQ(FrGetFocus(), first);
    FrSetFocus(outside);
    FrMouseMsg press{0, 0, 0, 0, 1, 0, 0};
    const FrameMsg down{g, kFrMsgMouseDown, nullptr, 0, 0, 0};
    CtlDefGroupProc(&down, reinterpret_cast<uintptr_t>(&press), nullptr);
    EXPECT_EQ(FrGetFocus(), first);
}

TEST_F(CtlDefTest, DisablingAGroupSkipsSubtreesWithStyle32) {
    const HFrame g = Group(0);
    const HFrame a = Control(g);
    // The style stops the walk at this frame, and with it everything beneath: its child stays
    // enabled although it does not have the style itself.
    const HFrame own = Create(g, FrTestProc<2>, kCtlStyleOwnEnable);
    const HFrame ownChild = Control(own);
    const HFrame sub = Create(g, FrTestProc<2>);
    const HFrame subChild = Control(sub);
    FrEnable(g, 0);
    EXPECT_FALSE(FrIsEnabled(a));
    EXPECT_FALSE(FrIsEnabled(sub));
    EXPECT_FALSE(FrIsEnabled(subChild));
    EXPECT_TRUE(FrIsEnabled(own));
    EXPECT_TRUE(FrIsEnabled(ownChild));
    // Enabling walks the tree again, so a child that was disabled with the group comes back with
    // it.
    FrEnable(g, 1);
    EXPECT_TRUE(FrIsEnabled(subChild));
}

TEST_F(CtlDefTest, DefaultProceduresAssertWhenNotOnTheirFrame) {
    const HFrame plain = Create(0, FrTestProc<2>);
    // Gives the calls a valid address as their value, so the assertion comes from the frame
    // lacking the procedures and not from a bad pointer.
    uintptr_t word = 0;
    const FrameMsg msg{plain, kFrMsgAttached, nullptr, 0, 0, 0};
    EXPECT_ASSERTS(CtlDefProc(&msg, reinterpret_cast<uintptr_t>(&word), nullptr));
    EXPECT_ASSERTS(CtlDefGroupProc(&msg, reinterpret_cast<uintptr_t>(&word), nullptr));
    // A search that starts from no frame asserts as well.
    EXPECT_ASSERTS(CtlDefFocusSearch(0, 0, 0, CtlFocusAcceptFocusable));
}

}  // namespace
