// The rows a test build takes from VD_TEST_SKILL and VD_TEST_MAP: a
// well-formed value stands in the table with its values; anything else
// supplies nothing and leaves the table's row as it was.
#include <gtest/gtest.h>

#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Main/MainTestRows.h"

namespace {

// Clears the supplied rows on entry and on exit, so a test starts from the plain table and leaves
// it plain even when an ASSERT returns early.
struct TestRowsScope {
    TestRowsScope() { ConstClearTestRowsForTest(); }
    ~TestRowsScope() { ConstClearTestRowsForTest(); }
};

TEST(MainTestRows, AWellFormedSkillStandsInTheTable) {
    TestRowsScope scope;
    ASSERT_EQ(MainSupplyTestRows("59 2.5"), 1u);
    const SkillDef *row = ConstGetSkill(59);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ConstIsTestRowForTest(row), 1u);
    EXPECT_EQ(row->id, 59u);
    EXPECT_FLOAT_EQ(row->activation, 2.5f);
    // The value names just the id and the activation; the attribute and the effects are filled in
    // by the supplier.
    EXPECT_EQ(row->attribute, 51u);
    EXPECT_EQ(row->effects[0], 2077u);
    EXPECT_EQ(row->effects[5], 2077u);
}

TEST(MainTestRows, MalformedValuesSupplyNothing) {
    // Two fields parted by exactly one space, with nothing before or after them. Beyond that form,
    // ids 0 and 3422, a negative activation, 61, nan, inf and an id too large for 32 bits are
    // refused.
    const char *const kBad[] = {nullptr,  "",      "59",    "59 ",    "59  2",  " 59 2", "59 2x",        "0 2",
                                "3422 2", "59 -1", "59 61", "59 nan", "59 inf", "x 2",   "99999999999 2"};
    for (const char *value : kBad) {
        TestRowsScope scope;
        EXPECT_EQ(MainSupplyTestRows(value), 0u) << (value ? value : "(null)");
        // Row 59 must still be the table's own, so a value such as "59 61", refused at its second
        // field, may not leave a half-supplied row behind.
        EXPECT_EQ(ConstIsTestRowForTest(ConstGetSkill(59)), 0u) << (value ? value : "(null)");
    }
}

TEST(MainTestRows, AWellFormedMapStandsInTheTable) {
    TestRowsScope scope;
    // The fields are map, type, flags, smallest party and largest party.
    ASSERT_EQ(MainSupplyTestMap("40 2 4096 1 4"), 1u);
    const MissionDef *row = ConstGetMission(40);
    EXPECT_EQ(ConstIsTestRowForTest(row), 1u);
    EXPECT_EQ(row->type, 2u);
    EXPECT_EQ(row->flags, 4096u);
    EXPECT_EQ(row->partyMin, 1u);
    EXPECT_EQ(row->partySize, 4u);
    EXPECT_EQ(row->parentMap, kConstMissionCount) << "the table's own row kept beside them";
    EXPECT_EQ(ConstIsTestRowForTest(ConstGetMission(41)), 0u);
}

TEST(MainTestRows, ALocationStandsOnItsPageOverTheMapsRow) {
    TestRowsScope scope;
    // The order matters: the location is laid over the map's row, replacing type 2 with 5 while
    // flags 4096 and party size 4 stay.
    ASSERT_EQ(MainSupplyTestMap("41 2 4096 1 4"), 1u);
    ASSERT_EQ(MainSupplyTestLocation("41 3 5 700 900"), 1u);
    const MissionDef *row = ConstGetMission(41);
    EXPECT_EQ(ConstIsTestRowForTest(row), 1u);
    EXPECT_EQ(row->world, 3u);
    EXPECT_EQ(row->type, 5u);
    EXPECT_EQ(row->flags, 4096u) << "the map's flags kept";
    EXPECT_EQ(row->iconX, 700);
    EXPECT_EQ(row->iconY, 900);
    EXPECT_EQ(row->partySize, 4u) << "the map's row beneath kept";
    // The page's map list has to follow the supplied row too, or the map would have a location but
    // not be found through page 3.
    uint32_t count = 0;
    const uint32_t *maps = ConstMissionGetWorldMaps(3, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(maps[0], 41u);
}

TEST(MainTestRows, MalformedLocationsSupplyNothing) {
    // The fields are map, page, type, x and y. Page 7, type 22, map 877, the position 0 0 and a
    // negative coordinate are refused, as are missing, extra or overlong fields.
    const char *const kBad[] = {nullptr,       "",           "41 3 5 700",   "41 3 5 700 900 1", "877 3 5 700 900",
                                "41 7 5 1 1",  "41 3 22 1 1", "41 3 5 0 0",  "41 3 5 -1 9",      "41 3 5 x 9",
                                " 41 3 5 1 1", "41 3 5 1 99999999999"};
    for (const char *value : kBad) {
        TestRowsScope scope;
        EXPECT_EQ(MainSupplyTestLocation(value), 0u) << (value ? value : "(null)");
        EXPECT_EQ(ConstIsTestRowForTest(ConstGetMission(41)), 0u) << (value ? value : "(null)");
    }
}

TEST(MainTestRows, MalformedMapsSupplyNothing) {
    // Besides broken spacing and field counts, the ranges are tested: type 22, a smallest party of
    // 0, a largest of 13, and a smallest of 5 above a largest of 4.
    const char *const kBad[] = {nullptr,
                                "",
                                "40 2 0 1",
                                "40 2 0 1 4 5",
                                "40 2 0 1 4 ",
                                " 40 2 0 1 4",
                                "40  2 0 1 4",
                                "877 2 0 1 4",
                                "40 22 0 1 4",
                                "40 2 0 0 4",
                                "40 2 0 5 4",
                                "40 2 0 1 13",
                                "40 2 x 1 4",
                                "40 -2 0 1 4",
                                "40 2 0 1 99999999999"};
    for (const char *value : kBad) {
        TestRowsScope scope;
        EXPECT_EQ(MainSupplyTestMap(value), 0u) << (value ? value : "(null)");
        EXPECT_EQ(ConstIsTestRowForTest(ConstGetMission(40)), 0u) << (value ? value : "(null)");
    }
}

}  // namespace
