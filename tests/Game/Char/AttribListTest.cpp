// The attribute list over the landed character and mission clients: the
// buttons' show, enable and label rules as one table, the rank cell's
// colours, a raise click as the game server would read it, and the rows
// following the client's announcements.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Mission/MsCliInt.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Ctl/GmCtlClientFixture.h"
#include "TestSupport/TestSupport.h"

namespace attrib_list_test {

// The agent id is shared by the record made in SetUp, the frames' parameters and the messages
// compared with it. The map id only needs to match between the supplied mission row and the
// client's context, which Enter sees to.
constexpr uint32_t kAgent = 10, kAttribute = 3, kMap = 40;

// Turns an encoded text into its code units as decimal numbers, so that a failed comparison prints
// something legible. For example, the units 65 and 66 give "65 66 " with a trailing space. Reading
// stops at the first zero unit, and a null pointer gives an empty string.
std::string Words(const char16_t *text) {
    std::string s;
    for (const char16_t *p = text; p && *p; ++p)
        s += std::to_string(uint32_t(*p)) + " ";
    return s;
}
// The count is tested before the data is handed on, so a text frame with nothing set compares as
// an empty string.
std::string Label(HFrame text) {
    CArray<char16_t> raw;
    CtlTextGetRawText(text, &raw);
    return raw.count ? Words(raw.data) : std::string();
}
// The labels the buttons give their push buttons, as they set them.
std::string g_lastLabel;
// Message 76 carries the new label as a pointer in its value. The text is turned into words during
// the call, so no pointer is kept after it, and the message still goes on to the default handling.
uintptr_t LabelSpy(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 76)
        g_lastLabel = Words(reinterpret_cast<const char16_t *>(value));
    return FrDefProc(msg, value, out);
}
// Reads a label by making the button set it again: the spy goes on the inner push button, the old
// capture is cleared, and the announcement for this agent prompts the update. A button that sets
// nothing returns an empty string, which fails the comparison. The spy stays on that frame until
// it is destroyed.
std::string ButtonLabel(HFrame button) {
    const HFrame push = FrGetChild(button, kAttribBtnPush);
    FrPushProc(push, LabelSpy, 0);
    g_lastLabel.clear();
    const uint32_t points[2] = {kAgent, 0};
    FrSendUiMsg(UI_MSG_ATTRIBUTE_POINTS_CHANGED, UiWord<UI_MSG_ATTRIBUTE_POINTS_CHANGED>(points), nullptr);
    return g_lastLabel;
}

class AttribListTest : public GmCtlClientFixture {
protected:
    void SetUp() override {
        GmCtlClientFixture::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so without this check
        // the lines below would run on a client that was never set up.
        if (HasFatalFailure())
            return;
        record = ChCliAttribCreateRecord(ChCliGetContext(), kAgent, 0, 0);
        // The send probe captures nothing and finds the running test through Self(), so the
        // pointer is set before the probe is installed.
        Self() = this;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *r) {
            // The size is in bytes and the record is kept as whole words: a 12-byte message
            // becomes 3 words, with the message id in word 0.
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), r, words.size() * 4);
            Self()->sent.push_back(words);
        });
    }
    void TearDown() override {
        // Catches a frame left open when an assertion ends a test early. It goes before the base
        // tears the client down, and the probe is removed before Self() becomes null, because the
        // probe dereferences that pointer.
        if (frame && FrIsValid(frame))
            FrDestroy(frame);
        CharMsgSetSendProbeForTest(nullptr);
        Self() = nullptr;
        GmCtlClientFixture::TearDown();
    }
    // Returning a reference to the local static lets the same function both set and read the
    // pointer.
    static AttribListTest *&Self() {
        static AttribListTest *self = nullptr;
        return self;
    }
    // The server's entry; refund and cost as the rank table gives them for
    // a profession that has the attribute (the client recomputes every
    // entry's costs on a load, to 0 for an agent without professions).
    void Load(uint32_t attribute, uint32_t rank, uint32_t effective, int32_t refund, int32_t cost) {
        ChCliAttribLoadOne(ChCliGetContext(), record, attribute, rank, effective);
        // The two costs are written after the load because the load computes its own values and
        // would overwrite them. The writes announce nothing themselves. A later Load of another
        // attribute recomputes this entry too, so the entry whose costs matter has to be loaded
        // last.
        auto *e = const_cast<AttribEntry *>(ChCliAgentGetAttribute(kAgent, attribute));
        e->rankValue = refund;
        e->nextRankValue = cost;
    }
    // Puts the client on kMap with the given rules. All the state is assigned outright, so nothing
    // carries over from an earlier case; a flag0 of 0 clears the whole mission state.
    static void Enter(uint32_t instanceType, uint32_t mapFlags, uint32_t flag0) {
        MissionDef row{};
        row.flags = mapFlags;
        ConstSupplyMissionForTest(kMap, row);
        MsCliGetContext()->mapId = kMap;
        MsCliGetContext()->instanceType = instanceType;
        MsCliGetContext()->missionState = flag0 ? kMsCliStateFlagA : 0;
    }
    // The rows are children of the scroll view's content frame, not of the view itself.
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kAttribListView)); }
    // Walks from the first row, passing each id back to get the next, until no row comes back. The
    // ids keep the list's own order, so comparisons with the result also check where each row was
    // placed.
    std::vector<uint32_t> Rows() const {
        std::vector<uint32_t> ids;
        HFrame row = 0;
        uint32_t id = 0;
        for (CtlFrameListGetRowRelative(List(), kCtlRowFirst, 0, &row, &id); row;
             CtlFrameListGetRowRelative(List(), kCtlRowNext, id, &row, &id))
            ids.push_back(id);
        return ids;
    }

    AttribRecord *record = nullptr;
    HFrame frame = 0;
    // One inner vector per message the client sent, in sending order; it is not cleared between
    // clicks.
    std::vector<std::vector<uint32_t>> sent;
};

TEST_F(AttribListTest, TheButtonsFollowRankCostPointsAndTheInstanceRules) {
    // Showing and enabling are separate outcomes: at base 0 the lowering button is hidden yet its
    // push button still counts as enabled, and cost -1 does the same to the raising button.
    // Unspent points are compared with the cost inclusively, so 5 against 6 disables and 6 against
    // 6 enables.
    struct Case {
        const char *what;
        uint32_t base;
        int32_t cost;
        uint32_t unspent, instanceType, mapFlags, flag0;
        bool decShown, decEnabled, incShown, incEnabled;
    } cases[] = {
        {"base 0: no lower button", 0, 1, 10, 0, 0, 0, false, true, true, true},
        {"cost -1: no raise button", 12, -1, 10, 0, 0, 0, true, true, false, true},
        {"5 unspent, cost 6: shown, disabled", 4, 6, 5, 0, 0, 0, true, true, true, false},
        {"points exactly the cost", 4, 6, 6, 0, 0, 0, true, true, true, true},
        {"instance without flag 0: lowering off", 4, 3, 9, 1, 0, 0, true, false, true, true},
        {"instance with flag 0: lowering on", 4, 3, 9, 1, 0, 1, true, true, true, true},
        {"instance on a 0x40000 map: raising off too", 4, 3, 9, 1, 0x40000, 0, true, false, true, false},
        {"0x40000 outside instances: both on", 4, 3, 9, 0, 0x40000, 0, true, true, true, true},
    };
    for (const Case &c : cases) {
        Enter(c.instanceType, c.mapFlags, c.flag0);
        ChCliAttribSetFreePoints(ChCliGetContext(), record, c.unspent);
        // The base serves as effective rank as well, and the refund is 2 in every case, which is
        // why the lowering label below is checked against a constant 2.
        Load(kAttribute, c.base, c.base, 2, c.cost);
        // The buttons on their own: a rank-0 attribute has a row only
        // where the agent's professions list it.
        const GmTipCharAttribRecord param{kAgent, kAttribute};
        // The parameter is passed by address, so it has to outlive the creation of both buttons;
        // it lives until the end of this loop pass, after they are destroyed. Keeping this button
        // in the fixture's frame lets TearDown find it.
        frame = FrCreate(0, 0, 80, AttribBtnDecProc, reinterpret_cast<uintptr_t>(&param), nullptr);
        // Created without a parent, so destroying the lowering button does not take this one
        // along.
        const HFrame inc = FrCreate(0, 0, 81, AttribBtnIncProc, reinterpret_cast<uintptr_t>(&param), nullptr);
        const HFrame dec = frame;
        EXPECT_EQ(FrIsShown(dec) != 0, c.decShown) << c.what;
        // Visibility belongs to the outer button frame, while the enabled state is read from the
        // push button inside it.
        EXPECT_EQ(FrIsEnabled(FrGetChild(dec, kAttribBtnPush)) != 0, c.decEnabled) << c.what;
        EXPECT_EQ(FrIsShown(inc) != 0, c.incShown) << c.what;
        EXPECT_EQ(FrIsEnabled(FrGetChild(inc, kAttribBtnPush)) != 0, c.incEnabled) << c.what;
        EXPECT_EQ(ButtonLabel(dec), Words(TextEncodeIdParams(4, {{1, 2u}}))) << c.what;
        // A cost of -1 means there is no raise to price, and cast to unsigned it would become
        // 4294967295, so the label is compared only for real costs.
        if (c.cost >= 0) {
            EXPECT_EQ(ButtonLabel(inc), Words(TextEncodeIdParams(4, {{1, uint32_t(c.cost)}}))) << c.what;
        }
        FrDestroy(inc);
        FrDestroy(frame);
        frame = 0;
    }
}

TEST_F(AttribListTest, ARaiseClickSendsOneChangeAndTheRankFollows) {
    Enter(0, 0, 0);
    // The three attributes are loaded as 7, 1, 3, so the ascending order expected below cannot
    // come from the loading order.
    Load(7, 1, 1, 0, 1);
    Load(1, 2, 2, 2, 3);
    Load(kAttribute, 4, 4, 4, 5);  // loads recompute the others' costs: the one clicked last
    ChCliAttribSetFreePoints(ChCliGetContext(), record, 20);
    frame = FrCreate(0, 0, 81, AttribListProc, kAgent, nullptr);
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 3, 7})) << "ascending attribute ids";
    // A row's child id is its attribute id, so it can be fetched directly.
    const HFrame row = FrGetChild(List(), int32_t(kAttribute));
    const HFrame level = FrGetChild(FrGetChild(row, kAttribRowLevel), kAttribLevelText);
    EXPECT_EQ(Label(level), Words(TextEncodeIdParams(4, {{1, 4u}})));
    // Message 70 on the inner push button acts as a click. The 20 free points cover the cost of 5,
    // so the button is enabled.
    FrSendMsg(FrGetChild(FrGetChild(row, kAttribRowInc), kAttribBtnPush), 70, 0, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 15u);
    EXPECT_EQ(sent[0][1], kAgent);
    EXPECT_EQ(sent[0].back(), kAttribute);
    // No server reply has been delivered at this point: the client itself has moved the rank from
    // 4 to 5.
    EXPECT_EQ(Label(level), Words(TextEncodeIdParams(4, {{1, 5u}}))) << "the rank as the client applied it";
    // A lowering click sends 14.
    FrSendMsg(FrGetChild(FrGetChild(row, kAttribRowDec), kAttribBtnPush), 70, 0, nullptr);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][0], 14u);
}

TEST_F(AttribListTest, RowsFollowTheClientAndTheRankCellShowsTheRankAtLeastZero) {
    Enter(0, 0, 0);
    Load(5, 3, 3, 1, 1);
    frame = FrCreate(0, 0, 82, AttribListProc, kAgent, nullptr);
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{5}));
    // An entry that appears adds its row in its place; a removal drops it.
    Load(2, 1, 1, 1, 1);
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{2, 5}));
    // The announcement goes to the frames only and the client's record keeps attribute 5. That is
    // why setting the agent back further down brings the row for 5 in again.
    const uint32_t removed[2] = {kAgent, 5};
    FrSendUiMsg(UI_MSG_ATTRIBUTE_REMOVED, UiWord<UI_MSG_ATTRIBUTE_REMOVED>(removed), nullptr);
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{2}));
    // Another agent: message 70 refills; an agent without a record is empty.
    FrSendMsg(frame, kAttribListMsgSetAgent, 99, nullptr);
    EXPECT_TRUE(Rows().empty());
    FrSendMsg(frame, kAttribListMsgSetAgent, kAgent, nullptr);
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{2, 5}));
    // The cell follows the effective rank and ignores the base: 3 with 1 shows 1. The last case
    // passes -1 as an unsigned word, which must be read as signed and raised to 0.
    const struct {
        uint32_t base, effective, shown;
    } ranks[] = {{3, 5, 5}, {3, 1, 1}, {3, 3, 3}, {2, uint32_t(-1), 0}};
    for (const auto &r : ranks) {
        Load(5, r.base, r.effective, 1, 1);
        // The cell is looked up again on each pass, so the check does not depend on the old row
        // frames surviving the load.
        const HFrame level = FrGetChild(FrGetChild(FrGetChild(List(), 5), kAttribRowLevel), kAttribLevelText);
        EXPECT_EQ(Label(level), Words(TextEncodeIdParams(4, {{1, r.shown}}))) << r.effective;
    }
}

// The face's cell, colour and label shift by button and state, as the
// sheet's art lays them out (y up here; the art counts it down).
TEST(AttribBtnFace, CellColourAndShiftFollowTheButtonAndItsState) {
    // Cells run 0 to 3 for lowering and 4 to 7 for raising, as normal, hot, pushed and disabled.
    // Pushed and disabled win over hover for the cell, but hover still shifts the label one to the
    // left: a disabled raise goes from -1 to -2 under the mouse. Focus lights the face without
    // shifting it.
    struct Case {
        const char *what;
        bool increase, enabled, pushed, hover, focus;
        AttribBtnFaceLook look;
    } cases[] = {
        {"lower, normal", false, true, false, false, false, {0, 0xFFF0F0F0, 0, 1}},
        {"lower, under the mouse", false, true, false, true, false, {1, 0xFFFFF5DF, -1, 1}},
        {"lower, focused", false, true, false, false, true, {1, 0xFFFFF5DF, 0, 1}},
        {"lower, pushed", false, true, true, false, false, {2, 0xFFF0F0F0, 0, 1}},
        {"lower, disabled", false, false, false, false, false, {3, 0xFFA0A0A0, -1, 1}},
        {"raise, normal", true, true, false, false, false, {4, 0xFFF0F0F0, 0, 2}},
        {"raise, pushed under the mouse", true, true, true, true, false, {6, 0xFFFFF5DF, -1, 3}},
        {"raise, disabled", true, false, false, false, false, {7, 0xFFA0A0A0, -1, 3}},
        {"raise, disabled under the mouse", true, false, false, true, false, {7, 0xFFA0A0A0, -2, 3}},
    };
    for (const Case &c : cases) {
        const AttribBtnFaceLook l = AttribBtnFaceLookOf(c.increase, c.enabled, c.pushed, c.hover, c.focus);
        EXPECT_EQ(l.cell, c.look.cell) << c.what;
        EXPECT_EQ(l.colour, c.look.colour) << c.what;
        EXPECT_EQ(l.dx, c.look.dx) << c.what;
        EXPECT_EQ(l.dy, c.look.dy) << c.what;
    }
}

}  // namespace attrib_list_test

namespace attrib_frame_test {

class AttribFrameTest : public GmCtlClientFixture {};

TEST_F(AttribFrameTest, TheWindowOpensOnTheFactionsFirstAndThenOnThePageShownLast) {
    // Asks the pages control which page is current. The result starts at -1, so a control that
    // does not answer cannot pass for a real page.
    auto current = [](HFrame window) {
        int32_t page = -1;
        FrSendMsg(FrGetChild(window, kAttribFramePages), 73, 0, &page);
        return page;
    };
    HFrame window = FrCreate(0, 0, 90, AttribFrameProc, 0, nullptr);
    ASSERT_TRUE(FrGetChild(window, kAttribFramePages) && FrGetChild(window, kAttribFrameStats));
    EXPECT_EQ(current(window), kAttribPageFactions);
    FrSendMsg(FrGetChild(window, kAttribFramePages), 77, kAttribPageTitles, nullptr);
    EXPECT_EQ(current(window), kAttribPageTitles);
    FrDestroy(window);
    // Read after the window is destroyed, so the page has to be remembered outside it; the second
    // window then opens from that value.
    EXPECT_EQ(AttribFrameLastPage(), kAttribPageTitles);
    window = FrCreate(0, 0, 91, AttribFrameProc, 0, nullptr);
    EXPECT_EQ(current(window), kAttribPageTitles) << "the page shown at the last closing";
    FrDestroy(window);
}

}  // namespace attrib_frame_test
