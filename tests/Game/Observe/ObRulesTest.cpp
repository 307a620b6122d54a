// The category of a game by type and event, the collapse flags, the labels
// (an unknown type numbered, never looked up past the table) and the icon.
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Game/Observe/ObApi.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestSupport.h"

namespace ob_rules_test {

// Checks the pure rules behind the game list with tables of inputs and expected results: category
// by type and event, preference flag by category, label, and icon by event or map. The label test
// needs a text context for its strings, and the icon test supplies its own mission row and clears
// it at the end.
TEST(ObRules, GamesGoToTheirCategories) {
    struct Case {
        uint32_t type, event, category;
    };
    // Only type 0 looks at the event: 0 gives category 10, 1 and 24 give 0, 25 and 300 give 12.
    // Other types ignore it, as type 4 with event 9 shows, and types from 10 up fall to 13.
    for (const Case &c : {Case{0, 0, 10}, Case{0, 1, 0}, Case{0, 24, 0}, Case{0, 25, 12}, Case{0, 300, 12},
                          Case{1, 0, 7}, Case{2, 0, 3}, Case{3, 0, 4}, Case{4, 9, 5}, Case{5, 0, 8}, Case{6, 0, 9},
                          Case{7, 0, 6}, Case{8, 0, 2}, Case{9, 0, 1}, Case{10, 0, 13}, Case{255, 3, 13}})
        EXPECT_EQ(ObGameCategoryOf(c.type, c.event), c.category) << c.type << " " << c.event;
}

TEST(ObRules, OnlyTheFirstNineCategoriesKeepAFlag) {
    uint32_t pref = 0;
    ASSERT_TRUE(ObCategoryPrefFlag(0, &pref));
    EXPECT_EQ(pref, 27u);
    ASSERT_TRUE(ObCategoryPrefFlag(4, &pref));
    EXPECT_EQ(pref, 31u);
    ASSERT_TRUE(ObCategoryPrefFlag(8, &pref));
    EXPECT_EQ(pref, 35u);
    // Category 9 is a real one, reached by type 6, yet lies just past the last flag.
    for (uint32_t c : {9u, 10u, 12u, 13u})
        EXPECT_FALSE(ObCategoryPrefFlag(c, &pref)) << c;
}

TEST(ObRules, LabelsNameTheKindOrNumberIt) {
    PlainContextScope scope;
    EXPECT_EQ(std::u16string(ObCategoryLabel(0, 0, 5)), std::u16string(TextEncodeId(2663)));
    EXPECT_EQ(std::u16string(ObCategoryLabel(3, 2, 0)), std::u16string(TextEncodeId(ConstObserveGetMatchNameId(2))));
    const uint32_t eventName = ConstObserveGetTypeNameId(30);
    // The expectation follows the constants: if the name id for event 30 is 100298, the label must
    // carry the number 30, otherwise that name.
    const std::u16string expected30 = eventName == 100298 ? std::u16string(TextEncodeIdParams(2670, {{1, 30}}))
                                                          : std::u16string(TextEncodeId(eventName));
    EXPECT_EQ(std::u16string(ObCategoryLabel(12, 0, 30)), expected30);
    // A type past the constants' table (a server byte) is numbered.
    EXPECT_EQ(std::u16string(ObCategoryLabel(13, 12, 0)), std::u16string(TextEncodeIdParams(2670, {{1, 12}})));
    EXPECT_EQ(std::u16string(ObCategoryLabel(13, 255, 0)), std::u16string(TextEncodeIdParams(2670, {{1, 255}})));
}

TEST(ObRules, IconsByEventThenByMap) {
    struct Case {
        uint32_t event, icon;
    };
    // Events 1 to 3 map to 22 to 24, 4 and 12 to themselves, while 13 and 14 map to 29 and 28, so
    // no single offset fits.
    for (const Case &c : {Case{1, 22}, Case{2, 23}, Case{3, 24}, Case{4, 4}, Case{12, 12}, Case{13, 29}, Case{14, 28}})
        EXPECT_EQ(ObEntryIconCell(c.event, 0), c.icon) << c.event;
    MissionDef row{};
    row.parentMap = kConstMissionCount;
    row.type = 3;
    // Map 500 is supplied again after each change to the row, before the next lookup.
    ConstSupplyMissionForTest(500, row);
    EXPECT_EQ(ObEntryIconCell(0, 500), 0u);
    row.type = 16;
    ConstSupplyMissionForTest(500, row);
    EXPECT_EQ(ObEntryIconCell(30, 500), 30u);
    row.type = 1;
    // For type 1 the second unread value decides: 7 gives icon 2, 1 gives icon 1 and 0 gives none.
    row.unread[1] = 7;
    ConstSupplyMissionForTest(500, row);
    EXPECT_EQ(ObEntryIconCell(0, 500), 2u);
    row.unread[1] = 1;
    ConstSupplyMissionForTest(500, row);
    EXPECT_EQ(ObEntryIconCell(0, 500), 1u);
    row.unread[1] = 0;
    ConstSupplyMissionForTest(500, row);
    EXPECT_EQ(ObEntryIconCell(0, 500), kObIconNone);
    EXPECT_EQ(ObEntryIconCell(0, 5000), kObIconNone);  // a map past the table
    ConstClearTestRowsForTest();
}

}  // namespace ob_rules_test
