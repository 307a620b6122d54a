// The character summary record: reset, decode by length, the update rule
// as a table, and a round trip through the world client's coder.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Char/CharData.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Ui/UiGameApi.h"

namespace ui_ch_summary_test {

constexpr uint32_t kKeepsLocation = 40;  // a map whose record carries 0x400

// Each test gets a record already reset to no map, and a constants row for map 40 whose only set
// field is the flag 0x400. The row lives outside the fixture, so TearDown clears it to keep it
// from reaching later tests.
class UiChSummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        MissionDef row{};
        row.flags = 0x400;
        ConstSupplyMissionForTest(kKeepsLocation, row);
        UiChSummaryReset(&s, kUiMapNone);
    }
    void TearDown() override { ConstClearTestRowsForTest(); }

    // Calls the update with a fixed key, item ids and dyes, so a test varies just the arguments it
    // names. The arrays hold five entries, so itemCount must not exceed 5.
    uint32_t Update(uint32_t kindFlag, uint32_t withLocation, uint32_t mapId, uint32_t tag, uint32_t campaign,
                    uint32_t itemCount = 0, uint32_t level = 5) {
        const uint32_t key[4] = {1, 2, 3, 4};
        const uint32_t ids[5] = {10, 11, 12, 13, 14}, dyes[5] = {1, 1, 1, 1, 1}, extras[5] = {};
        return UiChSummaryUpdate(&s, kindFlag, withLocation, mapId, tag, key, 0x1234, campaign, itemCount, ids, dyes,
                                 extras, 2, level, 1);
    }

    UiChSummary s{};
};

TEST_F(UiChSummaryTest, ResetKeepsTheItemsAndTheFlags) {
    // Everything set here differs from a fresh record, so the checks below can tell a field that
    // reset clears from one it leaves alone.
    ArrayPush(&s.items, UiChSummaryItem{7, 8, 9});
    s.kindFlag = 1;
    s.charFlag3 = 1;
    s.appearance = 99;
    s.level = 20;
    UiChSummaryReset(&s, 12);
    EXPECT_EQ(s.mapId, 12u);
    EXPECT_EQ(s.serverTag, kUiChSummaryEmptyTag);
    EXPECT_EQ(s.campaign, 1u);
    EXPECT_EQ(s.appearance, 0u);
    EXPECT_EQ(s.level, 0u);
    EXPECT_EQ(s.items.Count(), 1u);
    EXPECT_EQ(s.kindFlag, 1u);
    EXPECT_EQ(s.charFlag3, 1u);
}

TEST_F(UiChSummaryTest, DecodeByLength) {
    // Starts nonzero so that the later check for 0 proves the decoder wrote it.
    uint32_t error = 7;
    // The first four bytes are the appearance, low byte first: 78 56 34 12 reads as 0x12345678.
    const uint8_t appearanceOnly[8] = {0x78, 0x56, 0x34, 0x12, 9, 9, 9, 9};
    ASSERT_EQ(UiChSummaryDecode(&s, 8, appearanceOnly, &error), 1u);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(s.appearance, 0x12345678u);
    EXPECT_EQ(s.mapId, 0u);
    // A single 0 byte is accepted as an empty record, and it must also clear the appearance left
    // by the decode above.
    const uint8_t empty[1] = {0};
    ASSERT_EQ(UiChSummaryDecode(&s, 1, empty, &error), 1u);
    EXPECT_EQ(s.appearance, 0u);
    EXPECT_EQ(s.serverTag, kUiChSummaryEmptyTag);
    // A byte that is not 0, a short or a damaged blob: reset to map 0.
    s.mapId = 300;
    const uint8_t one[1] = {5};
    EXPECT_EQ(UiChSummaryDecode(&s, 1, one, &error), 0u);
    EXPECT_EQ(s.mapId, 0u);
    const uint8_t damaged[40] = {9, 0};  // version 9
    // The failed decode above left the map at 0, so it is set again to make this reset visible.
    s.mapId = 300;
    EXPECT_EQ(UiChSummaryDecode(&s, sizeof damaged, damaged, &error), 0u);
    EXPECT_EQ(s.mapId, 0u);
    EXPECT_EQ(s.campaign, 1u);
}

TEST_F(UiChSummaryTest, UpdateRules) {
    // The first update stores everything.
    ASSERT_EQ(Update(0, 1, 100, 77, 3, 2), 1u);
    EXPECT_EQ(s.mapId, 100u);
    EXPECT_EQ(s.serverTag, 77u);
    EXPECT_EQ(s.guildHallKey[3], 4u);
    EXPECT_EQ(s.items.Count(), 2u);

    struct Case {
        const char *what;
        uint32_t kindFlag, withLocation, mapId, tag, campaign, items, level;
        uint32_t changed, mapAfter, campaignAfter;
    };
    // The rows run in order on one record, each starting from what the previous one stored, so
    // moving or inserting a row changes the results after it. In the 0x400 row the map stays 200,
    // yet the tag going from 77 to 78 still counts as a change. The repeated campaign 1 row
    // expects no change, which holds only if the comparison uses the stored 0 rather than the 1
    // passed in.
    const Case cases[] = {
        {"identical values", 0, 1, 100, 77, 3, 2, 5, 0, 100, 3},
        {"another place, location not compared", 0, 0, 200, 77, 3, 2, 5, 0, 100, 3},
        {"another place", 0, 1, 200, 77, 3, 2, 5, 1, 200, 3},
        {"a map that keeps the last place", 0, 1, kKeepsLocation, 78, 3, 2, 5, 1, 200, 3},
        {"between maps", 0, 1, kUiMapNone, 78, 3, 2, 5, 1, kUiMapNone, 3},
        {"a new level", 0, 1, kUiMapNone, 78, 3, 2, 6, 1, kUiMapNone, 3},
        {"an item less", 0, 1, kUiMapNone, 78, 3, 1, 6, 1, kUiMapNone, 3},
        {"no campaign of its own: campaign 1 is stored as 0", 1, 1, kUiMapNone, 78, 1, 1, 6, 1, kUiMapNone, 0},
        {"the same again is no change", 1, 1, kUiMapNone, 78, 1, 1, 6, 0, kUiMapNone, 0},
        {"a campaign of its own", 1, 1, kUiMapNone, 78, 2, 1, 6, 1, kUiMapNone, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Update(c.kindFlag, c.withLocation, c.mapId, c.tag, c.campaign, c.items, c.level), c.changed)
            << c.what;
        EXPECT_EQ(s.mapId, c.mapAfter) << c.what;
        EXPECT_EQ(s.campaign, c.campaignAfter) << c.what;
    }
}

TEST_F(UiChSummaryTest, EncodeDecodeRoundTripAndTheAccessors) {
    ASSERT_EQ(Update(1, 1, 321, 0xDEADBEEF, 4, 5, 20), 1u);
    // The update helper passes no appearance, so it is written directly; field 3 is the one the
    // profession accessor reads back as 7 below.
    s.appearance = CharAppearanceEncodeField(3, 7);
    CArray<uint8_t> blob;
    UiChSummaryEncode(&s, &blob);
    // Each item adds five bytes to a fixed 37, so five items give 62.
    EXPECT_EQ(blob.Count(), 37u + 5 * 5);
    UiChSummary back{};
    uint32_t error = 0;
    ASSERT_EQ(UiChSummaryDecode(&back, blob.Count(), blob.data, &error), 1u);
    EXPECT_EQ(back.mapId, 321u);
    EXPECT_EQ(back.serverTag, 0xDEADBEEFu);
    EXPECT_EQ(back.level, 20u);
    EXPECT_EQ(back.kindFlag, 1u);
    EXPECT_EQ(back.guildHallKey[0], 1u);
    EXPECT_EQ(UiChSummaryGetProfession(&back), 7u);
    // The 9 makes it visible that the failing lookup below clears its outputs.
    uint32_t item = 0, dye = 0, extra = 9;
    EXPECT_EQ(UiChSummaryGetItem(&back, 4, &item, &dye, &extra), 1u);
    EXPECT_EQ(item, 14u);
    EXPECT_EQ(dye, 1u);
    // Index 4 was the last of the five items; index 5 is one past the end, so the call returns 0
    // and zeroes all three outputs.
    EXPECT_EQ(UiChSummaryGetItem(&back, 5, &item, &dye, &extra), 0u);
    EXPECT_EQ(item + dye + extra, 0u);
}

}  // namespace ui_ch_summary_test
