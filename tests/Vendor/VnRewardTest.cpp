// The reward points display and the account features summary over the
// account's feature counts of the test's own and the reward points
// (counter 11) the loopback game server sets (0xea, 0xef).
#include <map>
#include <string>
#include <vector>

#include "Engine/Controls/CtlDisplay.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "VnTestSupport.h"

namespace {

// The first feature id of each kind 0..4, as the shared controls count them.
constexpr int32_t kFeatureIds[5] = {5, 36, 4, 44, 45};

// Feature counts come from the counts map through a replaced query table, while points come as
// server records through Serve. The query is a plain function pointer, so it reaches the running
// test through Self().
class VnRewardTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the setup would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // Set before the queries are installed, because Available dereferences Self() without a
        // null check. TearDown keeps the reverse order for the same reason.
        Self() = this;
        UiSharedSetQueriesForTest(&kQueries);
        Own();
    }
    void TearDown() override {
        UiSharedSetQueriesForTest(nullptr);
        Self() = nullptr;
        VnFixture::TearDown();
    }
    // Hides VnFixture::Self(), which is a separate pointer that the base's host procedure and send
    // probe use. The base SetUp and TearDown maintain that one.
    static VnRewardTest *&Self() {
        static VnRewardTest *current = nullptr;
        return current;
    }
    static uint32_t Available(int32_t id) {
        const auto it = Self()->counts.find(id);
        // An id that was never counted reads as 0, so a test sets just the features it needs.
        return it == Self()->counts.end() ? 0 : it->second;
    }
    static constexpr UiSharedQueries kQueries = {Available, nullptr, nullptr};
    // Changes the map without telling a frame. A test must follow it with a message that makes the
    // control read the counts again. The kind indexes kFeatureIds unchecked and must be 0 to 4.
    void Count(uint32_t kind, uint32_t n) { counts[kFeatureIds[kind]] = n; }

    // Reward points set, then told as a change.
    static void Points(uint32_t points) {
        GamePeerRecord r(0xea);
        // The other counters get 1, so a control reading the wrong one would not show the points
        // asked for.
        for (uint32_t k = 0; k < 15; ++k)
            r.U32(k == 11 ? points : 1);
        Serve(r);
    }
    void Gain(uint32_t counter, uint32_t delta) {
        // The second word is added to the counter, not stored over it: 501 on top of 500 gives
        // 1001.
        Serve(GamePeerRecord(0xef).U32(counter).U32(delta));
        Frame();
    }
    HFrame Make(uint32_t style, FrProc proc) {
        const HFrame f = FrCreate(host, style, 1, proc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize size{300, 60};
        FrSetRect(f, &at, &size);
        Frame();
        return f;
    }
    static std::u16string Raw(HFrame display) {
        CArray<char16_t> out;
        CtlTextGetRawText(FrGetChild(display, 0), &out);
        // The count includes the terminator, which is dropped here; an empty array must not wrap
        // below 0.
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    static std::u16string RawMl(HFrame summary) {
        CArray<char16_t> out;
        CtlTextMlGetRawText(FrGetChild(summary, 0), &out);
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    static uint32_t Colour(HFrame display) {
        uint32_t c = 0;
        FrSendMsg(FrGetChild(display, 0), 71, 0, &c);
        return c;
    }
    static uint32_t Affordable(HFrame display) {
        // Starts at neither 0 nor 1, so a query left unanswered fails either expectation.
        uint32_t a = 7;
        FrSendMsg(display, kVnRewardMsgAffordable, 0, &a);
        return a;
    }
    static void Set(HFrame display, uint32_t kind, uint32_t price) {
        FrSendMsg(display, kVnRewardMsgKind, UiWord<kVnRewardMsgKind>(kind), nullptr);
        FrSendMsg(display, kVnRewardMsgPrice, UiWord<kVnRewardMsgPrice>(price), nullptr);
    }
    // Encoded texts built apart from the controls.
    static std::u16string Id(uint32_t id, std::initializer_list<TextParam> params = {}) {
        TextWords w;
        TextArrayEncodeIdParams(&w, id, params);
        return std::u16string(w.data, w.count ? w.count - 1 : 0);
    }
    static std::u16string Line(uint32_t feature, uint32_t count, bool marked) {
        const std::u16string name = Id(UiAccountFeatureGetName(feature));
        const std::u16string line = Id(1065, {{1, count}, {10, name.c_str()}});
        if (!marked)
            return line;
        // The marked form is three pieces in order: the opening tag as a literal, the encoded
        // line, then the closing tag.
        TextWords w;
        TextArrayEncodeIdParams(&w, 8, {{7, u"<c=@Quest>"}});
        TextArrayConcat(&w, line.c_str());
        TextArrayAppendIdParams(&w, 8, {{7, u"</c>"}});
        return std::u16string(w.data, w.count - 1);
    }

    std::map<int32_t, uint32_t> counts;
};

TEST_F(VnRewardTest, CostsFreeUnlocksAndTheirColour) {
    Points(500);
    const HFrame cost = Make(kVnRewardColour, VnRewardPoints);
    EXPECT_EQ(Raw(cost), Id(3)) << "kind 4 at first";
    EXPECT_EQ(Affordable(cost), 0u);
    // Kind 1 is paid by feature 2 while it is counted, even at 0 points.
    Count(2, 1);
    // The 500 points fall short of 1000, so only the counted feature can make this affordable.
    Set(cost, 1, 1000);
    EXPECT_EQ(Raw(cost), Id(1074, {{1, 1}, {10, Id(UiAccountFeatureGetName(2)).c_str()}}));
    EXPECT_EQ(Affordable(cost), 1u);
    EXPECT_EQ(Colour(cost), kVnRewardLight);
    // Without it: the price, red below it, light once the points reach it.
    Count(2, 0);
    Set(cost, 1, 1001);
    EXPECT_EQ(Raw(cost), Id(1075, {{1, 1001}}));
    EXPECT_EQ(Affordable(cost), 0u);
    EXPECT_EQ(Colour(cost), kVnRewardRed);
    // Added to the points, 600 would give 1100 and pass the price of 1001, so red proves counter
    // 12 is ignored.
    Gain(12, 600);
    EXPECT_EQ(Colour(cost), kVnRewardRed) << "another counter";
    // Brings the points to exactly 1001, which shows that a balance equal to the price is enough.
    Gain(11, 501);
    EXPECT_EQ(Affordable(cost), 1u);
    EXPECT_EQ(Colour(cost), kVnRewardLight);
    // The upgrade kinds word it their way.
    Set(cost, 3, 3000);
    EXPECT_EQ(Raw(cost), Id(1081, {{1, 3000}}));
    Count(4, 2);
    Set(cost, 3, 3001);
    // Parameter 1 is 1 although feature 4 is counted twice, so it is not the count held.
    EXPECT_EQ(Raw(cost), Id(1080, {{1, 1}, {10, Id(UiAccountFeatureGetName(4)).c_str()}}));
    Set(cost, 4, 3001);
    EXPECT_EQ(Affordable(cost), 0u) << "kind 4 is never affordable, counted or not";
    EXPECT_EQ(Raw(cost), Id(3));

    // Kind 0's feature is 1 while feature 0 has none, else 0.
    EXPECT_EQ(VnRewardFeature(0), 1u);
    Count(0, 1);
    EXPECT_EQ(VnRewardFeature(0), 0u);
    // Kind 1 gives feature 1 here although feature 2 paid for it above: what a kind stands for and
    // what pays for it are separate mappings.
    EXPECT_EQ(VnRewardFeature(1), 1u);
    EXPECT_EQ(VnRewardFeature(2), 3u);
    EXPECT_EQ(VnRewardFeature(3), 4u);
    EXPECT_EQ(VnRewardFeature(4), 5u);
}

TEST_F(VnRewardTest, TheBalanceFollowsCounterElevenOnly) {
    Points(0);
    const HFrame balance = Make(kVnRewardBalance | kVnRewardColour, VnRewardPoints);
    EXPECT_EQ(Raw(balance), Id(1070, {{1, 0}}));
    EXPECT_EQ(Colour(balance), kVnRewardRed) << "nothing to spend";
    Gain(12, 40);
    EXPECT_EQ(Raw(balance), Id(1070, {{1, 0}}));
    Gain(11, 40);
    EXPECT_EQ(Raw(balance), Id(1070, {{1, 40}}));
    EXPECT_EQ(Colour(balance), kVnRewardLight);
    EXPECT_ASSERTS(Affordable(balance)) << "a balance has nothing to afford";
}

TEST_F(VnRewardTest, TheSummaryListsTheCountedFeaturesFromTheHighest) {
    const HFrame summary = Make(kVnSummaryStyle, VnAccountFeaturesSummary);
    uint32_t empty = 0;
    FrSendMsg(summary, kVnSummaryMsgEmpty, 0, &empty);
    EXPECT_EQ(empty, 1u);
    EXPECT_EQ(RawMl(summary), Id(1066, {{10, Id(3).c_str()}}));

    Count(4, 2);
    Count(1, 3);
    // Count told no frame, so this message makes the summary read the counts again.
    FrSendUiMsg(UI_MSG_ACCOUNT_FEATURE, 0, nullptr);
    Frame();
    FrSendMsg(summary, kVnSummaryMsgEmpty, 0, &empty);
    EXPECT_EQ(empty, 0u);
    // Two lines are joined by text 1067. The temporaries behind the c_str() pointers live until
    // the whole expression ends, after Id has copied its result.
    const std::u16string pair = Id(1067, {{10, Line(4, 2, false).c_str()}, {11, Line(1, 3, false).c_str()}});
    EXPECT_EQ(RawMl(summary), Id(1066, {{10, pair.c_str()}}));

    // Four: folded from the right; kind 0 marks feature 0 once it is counted.
    Count(2, 1);
    Count(0, 5);
    FrSendMsg(summary, kVnSummaryMsgKind, UiWord<kVnSummaryMsgKind>(0u), nullptr);
    // With more than two lines, the last two are joined by 1069 and each earlier one is put in
    // front by 1068. The order 4, 2, 1, 0 follows the feature number, not the ids 45, 4, 36, 5.
    const std::u16string last = Id(1069, {{10, Line(1, 3, false).c_str()}, {11, Line(0, 5, true).c_str()}});
    const std::u16string inner = Id(1068, {{10, Line(2, 1, false).c_str()}, {11, last.c_str()}});
    const std::u16string outer = Id(1068, {{10, Line(4, 2, false).c_str()}, {11, inner.c_str()}});
    EXPECT_EQ(RawMl(summary), Id(1066, {{10, outer.c_str()}}));
    // Without feature 0, kind 0 marks feature 1.
    Count(0, 0);
    TextWords words;
    // Called directly, so the text comes from the current counts without the summary frame being
    // told. Feature 0 is still in the map with count 0 and must not be listed.
    VnAccountFeaturesText(&words, 0);
    const std::u16string three = Id(1069, {{10, Line(2, 1, false).c_str()}, {11, Line(1, 3, true).c_str()}});
    const std::u16string folded = Id(1068, {{10, Line(4, 2, false).c_str()}, {11, three.c_str()}});
    EXPECT_EQ(std::u16string(words.data, words.count - 1), Id(1066, {{10, folded.c_str()}}));
}

}  // namespace
