// The vendor pages' tables and texts: the error texts of refused
// transactions by page kind, the bag preferences, the page table, the cost
// texts with their warning colour, and a good's unit price against
// vn_price_model.py (numpy's float32).
#include <sstream>
#include <string>

#include "Base/rtl/Array.h"
#include "Client/Av/AvLeastInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {

// The 0 at index 2 of the table is never compared, because code 2 takes its expected text from the
// page kind instead.
TEST(VnTables, ErrorTextsByCodeAndPageKind) {
    // codes 0..21; the kinds that word code 2 their own way.
    const uint32_t texts[22] = {1084, 58771, 0,    1083, 1084, 1085, 1086, 1088, 1089, 1087, 1055,
                                1064, 1035,  1084, 1034, 1091, 1084, 1090, 1092, 1093, 1084, 1084};
    for (uint32_t kind : {0u, 1u, 8u}) {
        for (uint32_t code = 0; code < 22; ++code) {
            // For code 2, kind 0 expects 58770, kind 8 expects 1033 and kind 1 expects 1084; other
            // codes give the same text for all three kinds.
            const uint32_t want = code != 2 ? texts[code] : kind == 0 ? 58770 : kind == 8 ? 1033 : 1084;
            EXPECT_EQ(VnErrorTextId(kind, code), want) << "kind " << kind << " code " << code;
        }
    }
    // A code far beyond the table must still yield 1084, the text that codes 20 and 21 share.
    EXPECT_EQ(VnErrorTextId(1, 0xFFFFFFFFu), 1084u);
}

TEST(VnTables, BagPreferencesAndThePageTable) {
    const uint32_t flags[] = {61, 62, 63, 64, 79, 93, 93};
    for (uint32_t bag = 0; bag < 7; ++bag)
        EXPECT_EQ(VnBagPrefFlag(bag), flags[bag]) << bag;
    // A bag number past the listed seven gets the same flag as bags 5 and 6.
    EXPECT_EQ(VnBagPrefFlag(21), 93u);
    const uint32_t titles[kVnPageKindCount] = {58765, 964,  968,  972,  977,  980,   1008, 100298, 1023,
                                               1036,  1038, 1045, 1049, 1056, 36206, 1071, 1077};
    for (uint32_t kind = 0; kind < kVnPageKindCount; ++kind)
        EXPECT_EQ(VnPageDef[kind].title, titles[kind]) << kind;
    EXPECT_EQ(VnPageDef[kVnPageNone].proc, nullptr);
    EXPECT_EQ(VnPageDef[kVnPageBuy].proc, VnBuyProc);
}

TEST(VnTables, UnitPricesFollowTheFloat32Model) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Vendor/vn_price_model.py") + " 11 3000");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    // The factor travels as the integer bit pattern of a float, so no decimal conversion can round
    // it before the memcpy below restores it.
    uint32_t value, bits, price, valid, count = 0, invalid = 0;
    // The capture has to exist before the loop, since the last check looks for a message logged
    // while pricing.
    LogCapture log;
    while (lines >> value >> bits >> price >> valid) {
        float factor;
        std::memcpy(&factor, &bits, sizeof factor);
        // Starting at 2, which is neither 0 nor 1, shows that the call really wrote its validity
        // result.
        uint32_t ok = 2;
        ASSERT_EQ(VnBuyUnitPrice(value, factor, &ok), price) << value << " x " << factor;
        ASSERT_EQ(ok, valid) << value << " x " << factor;
        ++count;
        invalid += 1 - valid;
    }
    // The read loop ends silently at the first line it cannot parse, so the exact count proves
    // that the whole model output was compared.
    EXPECT_EQ(count, 3013u);
    EXPECT_GT(invalid, 5u) << "the model's cases reach past the rounding";
    EXPECT_NE(log.Take().find("cannot be priced"), std::string::npos);
}

// The cost texts over the character's skill points and carried gold.
class VnCostText : public VnFixture {};

TEST_F(VnCostText, PartsAndWarningsByWhatThePlayerCanPay) {
    SetGold(500);
    SetPoints(3);
    struct Case {
        uint32_t gold, points, warn;
        uint32_t affordable;
        bool pointsPart, pointsWarned, goldWarned;
    };
    // With 500 gold and 3 points, 501 gold is one too many: the result is 0 and only the gold part
    // is wrapped. The last case shows that warn 0 drops the wrapping but still returns 0.
    const Case cases[] = {
        {400, 0, 1, 1, false, false, false},  // no points: the gold part alone
        {500, 3, 1, 1, true, false, false},   // exactly what the player has
        {501, 3, 1, 0, true, false, true},
        {400, 4, 1, 0, true, true, false},
        {900, 9, 1, 0, true, true, true},  // both wrapped
        {900, 9, 0, 0, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.gold << " gold, " << c.points << " points, warn " << c.warn);
        TextWords got, want;
        EXPECT_EQ(VnAppendCostText(&got, c.gold, c.points, c.warn), c.affordable);
        // The colour tags are appended as literal parameters of text 8, so they must surround the
        // part in exactly this order for the encoded words to match.
        auto open = [&](bool on) {
            if (on)
                TextArrayAppendIdParams(&want, 8, {{7, u"<c=@Warning>"}});
        };
        auto close = [&](bool on) {
            if (on)
                TextArrayAppendIdParams(&want, 8, {{7, u"</c>"}});
        };
        if (c.pointsPart) {
            open(c.pointsWarned);
            TextArrayAppendIdParams(&want, 2507, {{1, c.points}});
            close(c.pointsWarned);
            // The separator follows the closing tag, so it stays outside the warning colour.
            TextArrayAppendId(&want, 9);
        }
        open(c.goldWarned);
        TextArrayConcat(&want, ItemFormatMoney(c.gold, 1));
        close(c.goldWarned);
        ASSERT_EQ(got.count, want.count);
        EXPECT_EQ(std::u16string(got.data, got.count), std::u16string(want.data, want.count));
    }
    TextWords none;
    // Zero points count as payable, hence the result 1 with nothing appended.
    EXPECT_EQ(VnAppendPointsCost(&none, 0, TextEncodeId(9), 1), 1u);
    EXPECT_EQ(none.count, 0u) << "no points append nothing, not even the separator";
}

}  // namespace
