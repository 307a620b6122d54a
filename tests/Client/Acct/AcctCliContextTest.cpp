// The account context: the feature list, the promotion queue with its
// countdown warnings, the text message and the game end.
#include <gtest/gtest.h>

#include "AcctCliScope.h"

namespace {

// The scopes in these tests start their clock at this second, so an expected end reads as this
// value plus seconds. It leaves 0xFFFFFFFF - 800000000 = 3494967295 seconds before a 32-bit end
// would wrap.
constexpr uint32_t kAcctNow = 800000000;

TEST(AcctCliFeatures, MessagesKeepTheListSortedAndAnswerTheQueries) {
    AcctCliScope scope(kAcctNow);
    AcctCliRecvFeature(9, 2, 2);
    AcctCliRecvFeature(5, 3, 4);
    AcctCliRecvFeature(7, 4, 9);  // between the two
    AcctCliRecvFeature(7, 4, 1);  // again: overwritten, posted again
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{AcctUi(UI_MSG_ACCOUNT_FEATURE, {9, 2, 2}),
                                                    AcctUi(UI_MSG_ACCOUNT_FEATURE, {5, 3, 4}),
                                                    AcctUi(UI_MSG_ACCOUNT_FEATURE, {7, 4, 9}),
                                                    AcctUi(UI_MSG_ACCOUNT_FEATURE, {7, 4, 1})}));
    // Four messages leave three records, because the second one for id 7 changes its record in
    // place. The order is by id, not by arrival, which was 9, 5, 7.
    const CArray<AcctCliFeature> &features = scope.context->features;
    ASSERT_EQ(features.count, 3u);
    EXPECT_EQ(features[0].id, 5);
    EXPECT_EQ(features[1].id, 7);
    EXPECT_EQ(features[2].id, 9);
    struct {
        int32_t id;
        uint32_t quantity, available;
    } cases[] = {
        {7, 4, 3},  // quantity minus used
        {9, 2, 0},  // all in use
        {5, 3, 0},  // more in use than the account has
        {6, 0, 0},  // no record
        {-1, 0, 0},
    };
    // Id 7 answers from its second message: 4 - 1 = 3. Id 5 has 3 and uses 4, and the difference
    // stops at 0 instead of wrapping to a huge unsigned number.
    for (const auto &c : cases) {
        EXPECT_EQ(AcctCliGetFeatureQuantity(c.id), c.quantity) << c.id;
        EXPECT_EQ(AcctCliGetFeatureAvailable(c.id), c.available) << c.id;
    }
}

TEST(AcctCliPromotions, WarningsAnnounceEachThresholdOnce) {
    AcctCliScope scope(kAcctNow);
    // With no promotion queued the answer is 10, not 0; the later checks for an emptied queue rely
    // on the same value.
    EXPECT_EQ(AcctCliGetPromotionId(), 10);
    // 2000 s left: the 2700 s warning counts as passed, 1800 s not yet.
    AcctCliRecvPromotionStart(3, 2000, 5000);
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{AcctUi(UI_MSG_PROMOTION, {3, 2000, 5000, kAcctNow + 5000})}));
    ASSERT_EQ(scope.context->promotions.count, 1u);
    // The mask holds one bit per threshold, longest first: 2700 s is bit 0, then 1800, 600, 300
    // and 60 s are bits 1 to 4. A set bit means that threshold is not announced again.
    EXPECT_EQ(scope.context->promotions[0].warnings, 1u);
    EXPECT_EQ(AcctCliGetPromotionId(), 3);

    // Shortened to 250 s: 1800, 600 and 300 each announced, 60 not yet.
    AcctCliRecvPromotionUpdate(3, 250);
    const AcctUiMsg acctNotice = AcctUi(UI_MSG_CHAT_NOTICE, {3, 250, 0});
    // One notice goes out per newly passed threshold, and each carries the real time left, 250,
    // rather than the threshold. That is why the three are equal.
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{acctNotice, acctNotice, acctNotice}));
    const AcctCliPromotion &p = scope.context->promotions[0];
    EXPECT_EQ(p.duration, 250u);
    EXPECT_EQ(p.end, kAcctNow + 250);
    EXPECT_EQ(p.warnings, 0xFu);

    // A longer duration changes nothing, but the thresholds are walked: 50 s
    // left passes 60.
    AcctCliScope::Advance(200);
    AcctCliRecvPromotionUpdate(3, 100000);
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{AcctUi(UI_MSG_CHAT_NOTICE, {3, 50, 0})}));
    // An update can only bring the end closer. The time left still comes from the old end: 250 -
    // 200 = 50.
    EXPECT_EQ(p.duration, 250u);
    EXPECT_EQ(p.end, kAcctNow + 250);
    EXPECT_EQ(p.warnings, 0x1Fu);

    // Unknown ids are ignored.
    AcctCliRecvPromotionUpdate(9, 5);
    AcctCliRecvPromotionEnd(9);
    EXPECT_TRUE(scope.Take().empty());
}

TEST(AcctCliPromotions, EndingTheRunningPromotionStartsTheNext) {
    AcctCliScope scope(kAcctNow);
    AcctCliRecvPromotionStart(3, 600, 9000);
    AcctCliRecvPromotionStart(4, 1200, 8000);  // queued: stored, not announced
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{AcctUi(UI_MSG_PROMOTION, {3, 600, 9000, kAcctNow + 9000})}));
    ASSERT_EQ(scope.context->promotions.count, 2u);
    // Bits 0 and 1 are set because 1200 s lies under 2700 and 1800 but above 600. The 600 s of the
    // promotion ahead of it do not count.
    EXPECT_EQ(scope.context->promotions[1].warnings, 3u) << "a queued one waits with its whole 1200 s";
    EXPECT_EQ(AcctCliGetPromotionId(), 3);

    AcctCliScope::Advance(100);
    AcctCliRecvPromotionEnd(3);
    // The end of the old promotion is posted before the start of the next. Of the 8000 s given on
    // arrival 7900 are left, while the absolute end stays where it was.
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{AcctUi(UI_MSG_PROMOTION_ENDED, {3}),
                                                    AcctUi(UI_MSG_PROMOTION, {4, 1200, 7900, kAcctNow + 8000})}));
    EXPECT_EQ(AcctCliGetPromotionId(), 4);
    // The running time counts from the takeover at 100 s, not from the moment the promotion was
    // queued.
    EXPECT_EQ(scope.context->promotions[0].end, kAcctNow + 100 + 1200);

    // A queued promotion ending leaves the running one's end alone.
    AcctCliRecvPromotionStart(5, 300, 9000);
    AcctCliScope::Advance(100);
    AcctCliRecvPromotionEnd(5);
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{AcctUi(UI_MSG_PROMOTION_ENDED, {5})}));
    EXPECT_EQ(scope.context->promotions[0].end, kAcctNow + 100 + 1200);

    // The last one: only its end.
    AcctCliRecvPromotionEnd(4);
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{AcctUi(UI_MSG_PROMOTION_ENDED, {4})}));
    EXPECT_EQ(AcctCliGetPromotionId(), 10);
}

TEST(AcctCliPromotions, HugeDurationsStayInTheFuture) {
    AcctCliScope scope(kAcctNow);
    AcctCliRecvPromotionStart(1, 0xFFFFFFFFu, 0xFFFFFFFFu);
    const std::vector<AcctUiMsg> posted = scope.Take();
    ASSERT_EQ(posted.size(), 1u);
    // Added plainly, the clock plus 0xFFFFFFFF would wrap to one second before now. The end stops
    // at 0xFFFFFFFF instead, so the time left is the distance from the clock to that value.
    EXPECT_EQ(posted[0].words[1], 0xFFFFFFFFu - kAcctNow) << "the end does not wrap to a time already past";
    EXPECT_EQ(scope.context->promotions[0].warnings, 0u);
}

TEST(AcctCliContext, TextIsPassedOnAndGameEndKeepsTheAccountsContent) {
    AcctCliScope scope(kAcctNow);
    AcctCliRecvText(u"Welcome to Vendral");
    const std::vector<AcctUiMsg> posted = scope.Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, UI_MSG_ACCOUNT_TEXT);
    EXPECT_EQ(posted[0].text, u"Welcome to Vendral");

    AcctCliRecvFeature(2, 5, 1);
    AcctCliRecvPromotionStart(3, 600, 900);
    AcctCliRecvSkillUnlock(77, 1);
    AcctCliRecvPvpItemUnlock(4, 1, 1, std::vector<uint32_t>{8}.data());
    // This batch is never committed, so it sits in the pending store when the game ends and has to
    // go with it.
    AcctCliRecvPvpItemBatch(6, 0, nullptr);
    // The pointer is taken before the game end so that the comparison below proves the same store
    // survives, not a new one. The null check at the end keeps two null pointers from passing as
    // equal.
    AcctCliTemplateStore *store = scope.context->templates;
    AcctCliGameEnd();
    EXPECT_EQ(AcctCliGetFeatureQuantity(2), 0u);
    EXPECT_EQ(AcctCliGetPromotionId(), 10);
    EXPECT_EQ(scope.context->unlock.pending.entries.count, 0u);
    EXPECT_EQ(AcctCliBitTest(AcctCliGetSkillUnlocks(), 77), 1u);
    EXPECT_EQ(AcctCliBitTest(AcctCliGetPvpItemUnlocks(), 4), 1u);
    EXPECT_EQ(scope.context->templates, store);
    EXPECT_NE(store, nullptr);
}

}  // namespace
