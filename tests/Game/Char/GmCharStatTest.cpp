// The attribute tip and the character statistic over the landed character
// and mission clients: the tip's sections per style against the client's
// own entry, what rebuilds it, its width, and the statistic's label, value
// and tip.
#include <gtest/gtest.h>

#include <string>

#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Mission/MsCliInt.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Ctl/GmCtlClientFixture.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiTipApi.h"

namespace gm_char_stat_test {

constexpr uint32_t kAgent = 10, kOther = 11, kAttribute = 3;

// Writes each code unit as a decimal number followed by a space, so encoded text can be compared
// as a plain string and a failure prints readably. Units 65, 66, 0 give "65 66 ". It stops at the
// first zero unit, and a null pointer gives an empty string.
std::string Words(const char16_t *text) {
    std::string s;
    for (const char16_t *p = text; p && *p; ++p)
        s += std::to_string(uint32_t(*p)) + " ";
    return s;
}
// Reads a multi-line text control; ShownStatic does the same for a plain text control. A count of
// 0 returns early so that the array's data pointer is not read when there is nothing behind it.
std::string Shown(HFrame text) {
    CArray<char16_t> raw;
    CtlTextMlGetRawText(text, &raw);
    return raw.count ? Words(raw.data) : std::string();
}
std::string ShownStatic(HFrame text) {
    CArray<char16_t> raw;
    CtlTextGetRawText(text, &raw);
    return raw.count ? Words(raw.data) : std::string();
}
// Expected texts are built by appending elements one by one, as a reader of
// the text format would write them.
struct Expect {
    TextString text = nullptr;
    Expect &Add(uint32_t id, TextParams params = {}) {
        // The first element starts the text and later ones are appended to it, so text is null
        // only until the first Add.
        text = text ? TextAppendIdParams(text, id, params) : TextEncodeIdParams(id, params);
        return *this;
    }
    // Two elements of text 2 make the gap between sections. The plain tip puts a single one
    // between name and description.
    Expect &Gap() { return Add(2).Add(2); }
    std::string Str() const { return Words(text); }
};

// Global because a frame procedure is a plain function with no test object at hand. The test
// zeroes it before each measure so that a width left from the previous style cannot pass.
uint32_t g_measuredAt = 0;
// Notes the width offered to the frame it is pushed on, then hands every message on, so the
// measuring itself runs as usual.
uintptr_t MeasureSpy(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure)
        g_measuredAt = uint32_t(UiArg<kFrMsgMeasure>(value)->width);
    return FrDefProc(msg, value, out);
}

class GmCharStatTest : public GmCtlClientFixture {
protected:
    void SetUp() override {
        GmCtlClientFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the lines below would go on with a half-built client.
        if (HasFatalFailure())
            return;
        record = ChCliAttribCreateRecord(ChCliGetContext(), kAgent, 0, 0);
        ChCliAttribCreateRecord(ChCliGetContext(), kOther, 0, 0);
    }
    void TearDown() override {
        // Tests may have destroyed the tip already, so the handle is checked first. The tip goes
        // before the base fixture is torn down.
        if (tip && FrIsValid(tip))
            FrDestroy(tip);
        GmCtlClientFixture::TearDown();
    }
    // The server's values; refund and cost as the rank table would give
    // them for a profession that has the attribute.
    void Load(uint32_t rank, uint32_t effective, uint32_t free, int32_t refund = 3, int32_t cost = 4) {
        ChCliAttribLoadOne(ChCliGetContext(), record, kAttribute, rank, effective);
        // Writes straight into the client's live entry, after the load, so the two values set here
        // are the ones the tip finds there.
        auto *e = const_cast<AttribEntry *>(ChCliAgentGetAttribute(kAgent, kAttribute));
        e->rankValue = refund;
        e->nextRankValue = cost;
        // Comes last because setting the points also announces them: an open tip rebuilds on it
        // and should then find the new cost.
        ChCliAttribSetFreePoints(ChCliGetContext(), record, free);
    }
    HFrame Tip(uint32_t style, uint32_t agent = kAgent) {
        // This record ends when Tip returns, so its address is good only while FrCreate runs.
        // Rebuilds come later than that.
        const GmTipCharAttribRecord r{agent, kAttribute};
        // Overwrites the handle, so a test that opens a second tip must destroy the first one
        // itself.
        tip = FrCreate(0, style, 40, GmTipCharAttribProc, reinterpret_cast<uintptr_t>(&r), nullptr);
        return tip;
    }
    std::string TipText() const { return Shown(FrGetChild(tip, 0)); }
    TextString Name() const { return TextEncodeId(ConstAttribGetNameId(kAttribute)); }
    // Changes the published value without sending any message; Changed below does both.
    static void Points(uint32_t kind, uint32_t value) { ChCliGetContext()->points.kinds[kind].published = value; }

    AttribRecord *record = nullptr;
    HFrame tip = 0;
};

TEST_F(GmCharStatTest, TheStyleBitsChooseTheSectionsInOrderWithTwoBlankLinesBetween) {
    struct Case {
        const char *what;
        uint32_t style, rank, effective, free, instanceType, flag0;
        // Signed, because -1 stands for a rank that cannot rise.
        int32_t cost;
    } cases[] = {
        {"rank at base, raise affordable", kGmTipCharAttribRank | kGmTipCharAttribRaise, 4, 4, 50, 0, 0, 4},
        {"raised rank, raise short of points", kGmTipCharAttribRank | kGmTipCharAttribRaise, 4, 6, 1, 0, 0, 4},
        {"points exactly the cost", kGmTipCharAttribRaise, 4, 4, 4, 0, 0, 4},
        {"a rank that cannot rise is never short", kGmTipCharAttribRaise, 12, 12, 0, 0, 0, -1},
        {"a negative rank shows 0 and equals base 0", kGmTipCharAttribRank, 0, uint32_t(-2), 0, 0, 0, 1},
        {"lower in an instance without the mission flag", kGmTipCharAttribLower, 5, 5, 0, 2, 0, 4},
        {"lower in an instance with the flag", kGmTipCharAttribLower, 5, 5, 0, 2, 1, 4},
        {"lower outside instances", kGmTipCharAttribLower, 5, 5, 0, 0, 0, 4},
        {"all three", kGmTipCharAttribRank | kGmTipCharAttribLower | kGmTipCharAttribRaise, 2, 2, 0, 1, 0, 2},
    };
    for (const Case &c : cases) {
        Load(c.rank, c.effective, c.free, 3, c.cost);
        MsCliGetContext()->instanceType = c.instanceType;
        MsCliGetContext()->missionState = c.flag0 ? kMsCliStateFlagA : 0;
        const AttribEntry e = *ChCliAgentGetAttribute(kAgent, kAttribute);
        // The effective rank travels unsigned but may be negative: -2 arrives as 0xFFFFFFFE and is
        // shown as 0. With a base of 0 the two then match, which selects text 707.
        const uint32_t shownRank = int32_t(c.effective) < 0 ? 0 : c.effective;
        Expect want;
        bool first = true;
        // Puts the gap before every section but the first, so a tip with one section has none at
        // either end.
        auto section = [&] {
            if (!first)
                want.Gap();
            first = false;
        };
        if (c.style & kGmTipCharAttribRank) {
            section();
            want.Add(shownRank == c.rank ? 707 : 708, {{1, c.rank}, {2, shownRank}, {10, Name()}});
        }
        if (c.style & kGmTipCharAttribLower) {
            section();
            want.Add(709, {{1, e.rankValue}, {2, c.rank}, {3, c.rank - 1}, {10, Name()}});
            // Belongs to the lower section, so no gap precedes it. Instance type 2 without the
            // flag adds it; type 2 with the flag, or type 0, does not.
            if (c.instanceType && !c.flag0)
                want.Add(710);
        }
        if (c.style & kGmTipCharAttribRaise) {
            section();
            want.Add(711, {{1, e.nextRankValue}, {2, c.rank}, {3, c.rank + 1}, {10, Name()}});
            // Compared in 64 bits to keep the sign: in 32 bits a cost of -1 would become
            // 0xFFFFFFFF and 0 points would look short. With cost 4, 1 point is short by 3 and 4
            // points are enough.
            if (int64_t(c.free) < c.cost)
                want.Add(712, {{10, Name()}, {1, uint32_t(c.cost - int32_t(c.free))}});
        }
        Tip(c.style);
        EXPECT_EQ(TipText(), want.Str()) << c.what;
        FrDestroy(tip);
        tip = 0;
    }
}

TEST_F(GmCharStatTest, APlainTipShowsTheNameAndDescriptionAndAGoneRecordLeavesNoQuery) {
    Load(3, 3, 0);
    Tip(0);
    EXPECT_EQ(TipText(), Expect{}
                             .Add(ConstAttribGetNameId(kAttribute))
                             .Add(2)
                             .Add(ConstAttribGetDescriptionId(kAttribute))
                             .Str());
    FrDestroy(tip);
    // An agent the client keeps no record of: a placeholder, no assertion.
    Tip(0, 99);
    EXPECT_EQ(TipText(), Expect{}.Add(3).Str());
}

TEST_F(GmCharStatTest, TheTipRebuildsForItsAgentAndAttributeOnly) {
    Load(4, 4, 50);
    Tip(kGmTipCharAttribRaise);
    const std::string before = TipText();
    // A quiet change below the tip: another agent's points and another
    // attribute leave the text as it was.
    auto *e = const_cast<AttribEntry *>(ChCliAgentGetAttribute(kAgent, kAttribute));
    // Written without a message. The 50 free points no longer cover 54, so any rebuild from here
    // on would add the shortfall line; unchanged text therefore proves that none happened.
    e->nextRankValue = 54;
    const uint32_t otherPoints[2] = {kOther, 0};
    FrSendUiMsg(UI_MSG_ATTRIBUTE_POINTS_CHANGED, UiWord<UI_MSG_ATTRIBUTE_POINTS_CHANGED>(otherPoints), nullptr);
    // Right agent, wrong attribute: the counterpart of the message above, which names another
    // agent.
    const AttribEntry otherEntry{kAttribute + 1, 0, 0, 0, 0};
    const ChCliAttribChangedMsg otherAttribute{kAgent, &otherEntry};
    FrSendUiMsg(UI_MSG_ATTRIBUTE_CHANGED, UiWord<UI_MSG_ATTRIBUTE_CHANGED>(&otherAttribute), nullptr);
    EXPECT_EQ(TipText(), before);
    // Its own agent's points, as the client announces them: the shortfall.
    ChCliAttribSetFreePoints(ChCliGetContext(), record, 0);
    const std::string shortOf = TipText();
    EXPECT_NE(shortOf, before);
    EXPECT_NE(shortOf.find(Words(TextEncodeIdParams(712, {{10, Name()}, {1, 54u}}))), std::string::npos);
    // Its own attribute changing rebuilds from the client's entry.
    e->nextRankValue = 9;
    const ChCliAttribChangedMsg own{kAgent, e};
    FrSendUiMsg(UI_MSG_ATTRIBUTE_CHANGED, UiWord<UI_MSG_ATTRIBUTE_CHANGED>(&own), nullptr);
    EXPECT_NE(TipText().find(Words(TextEncodeIdParams(712, {{10, Name()}, {1, 9u}}))), std::string::npos);
}

TEST_F(GmCharStatTest, TheTipsSectionBitsAreNotReadAsAWidthLimit) {
    Load(4, 4, 0);
    // 0x1000 is the shared tips' narrow bit; this tip still takes 400.
    for (uint32_t style : {uint32_t(kGmTipCharAttribRank), uint32_t(kGmTipCharAttribLower), 0u}) {
        Tip(style);
        // Pushed on the text child rather than the tip, because the width wanted is the one the
        // tip offers its text.
        FrPushProc(FrGetChild(tip, 0), MeasureSpy, 0);
        g_measuredAt = 0;
        FrSize out{};
        // Wide enough that the 400 cap decides the result, unless the insets take more than 500.
        const FrSize available{900, 300};
        FrMeasure(&out, tip, &available);
        const FrInsets in = FrGetInsets(tip);
        EXPECT_EQ(g_measuredAt, uint32_t(std::min(400.f, 900 - in.left - in.right))) << std::hex << style;
        FrDestroy(tip);
        tip = 0;
    }
}

// The statistic: its label child, value child, and the tip made from its
// tip record as the frame system makes it.
class GmCharStatDisplay : public GmCharStatTest {
protected:
    HFrame Stat(uint32_t kind) {
        // The address of the parameter is good only during creation. Adding the kind gives
        // statistics of different kinds different child ids.
        const HFrame f = FrCreate(0, 0, 41 + kind, GmCharStatProc, reinterpret_cast<uintptr_t>(&kind), nullptr);
        stats.push_back(f);
        return f;
    }
    void TearDown() override {
        for (HFrame f : stats)
            if (FrIsValid(f))
                FrDestroy(f);
        GmCharStatTest::TearDown();
    }
    // The statistic holds a value control, whose child 0 is the label and child 1 the number.
    static HFrame Control(HFrame stat) { return FrGetChild(stat, kGmCharStatValue); }
    static std::string Label(HFrame stat) { return ShownStatic(FrGetChild(Control(stat), 0)); }
    static std::string Value(HFrame stat) { return ShownStatic(FrGetChild(Control(stat), 1)); }
    // Returns 0 when the control has no tip record or the record has no procedure, so callers
    // assert on the result before reading the text.
    HFrame OpenTip(HFrame stat) {
        const auto *r = static_cast<const FrTipRecord *>(FrLookup(Control(stat))->toolTip);
        if (!r || !r->proc)
            return 0;
        tip = FrCreate(0, r->style, 50, r->proc, reinterpret_cast<uintptr_t>(r->data), nullptr);
        return tip;
    }
    static void Changed(uint32_t kind, uint32_t value) {
        // The value must be in place before the message goes out, since receivers read it while
        // handling the message.
        Points(kind, value);
        FrSendUiMsg(UI_MSG_POINTS_CHANGED, UiWord<UI_MSG_POINTS_CHANGED>(kind), nullptr);
    }
    std::vector<HFrame> stats;
};

TEST_F(GmCharStatDisplay, LabelsValueAndTheNamelessKindLogsOncePerCreation) {
    // Set before the statistics are created, so the first text has to come from the client's value
    // and not from a message.
    Points(9, 1234);
    Points(5, 7);
    LogCapture log;
    const struct {
        uint32_t kind, label;
        std::string tip;
    } cases[] = {{9, 768, Expect{}.Add(769).Str()},
                 {13, 772, Expect{}.Add(773, {{1, 0u}, {2, 0u}}).Str()},
                 {5, 3, Expect{}.Add(3).Str()}};
    for (const auto &c : cases) {
        const HFrame s = Stat(c.kind);
        EXPECT_EQ(Label(s), Expect{}.Add(c.label).Str()) << c.kind;
        EXPECT_EQ(Value(s), Expect{}.Add(4, {{1, ChCliGetPoints(c.kind)}}).Str()) << c.kind;
        ASSERT_TRUE(OpenTip(s)) << c.kind;
        EXPECT_EQ(TipText(), c.tip) << c.kind;
        FrDestroy(tip);
        tip = 0;
    }
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("GmCharStat has no name for stat 5."), std::string::npos) << lines;
    EXPECT_EQ(lines.find("stat 9"), std::string::npos);
    // The value follows its own kind only.
    const HFrame xp = stats[0];
    Changed(9, 2000);
    EXPECT_EQ(Value(xp), Expect{}.Add(4, {{1, 2000u}}).Str());
    // A display that took any changed kind for its own would now show 8.
    Changed(5, 8);
    EXPECT_EQ(Value(xp), Expect{}.Add(4, {{1, 2000u}}).Str());
}

TEST_F(GmCharStatDisplay, TheLevelTipFollowsBothCountersButTheDisplayOnlyItsOwn) {
    Points(13, 2000);
    Points(14, 4600);
    const HFrame level = Stat(13);
    ASSERT_TRUE(OpenTip(level));
    // The first number is what is still to go, counter 14 less counter 13: 4600 - 2000 = 2600. The
    // second is counter 14 itself.
    EXPECT_EQ(TipText(), Expect{}.Add(773, {{1, 2600u}, {2, 4600u}}).Str());
    Changed(14, 5000);
    EXPECT_EQ(TipText(), Expect{}.Add(773, {{1, 3000u}, {2, 5000u}}).Str()) << "counter 14 rebuilds the tip";
    EXPECT_EQ(Value(level), Expect{}.Add(4, {{1, 2000u}}).Str()) << "but not the kind-13 value";
    Changed(13, 2100);
    EXPECT_EQ(TipText(), Expect{}.Add(773, {{1, 2900u}, {2, 5000u}}).Str());
    EXPECT_EQ(Value(level), Expect{}.Add(4, {{1, 2100u}}).Str());
    // A start past the next level (the counters arrive apart) shows 0 to go.
    Changed(13, 6000);
    // 5000 - 6000 in unsigned arithmetic would wrap to 4294966296, so the difference has to stop
    // at 0.
    EXPECT_EQ(TipText(), Expect{}.Add(773, {{1, 0u}, {2, 5000u}}).Str());
}

}  // namespace gm_char_stat_test
