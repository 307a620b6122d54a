// Rows supplied by tests stand in the tables' own lookups, flagged as test
// data, until they are cleared.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "Const/ConstTestRows.h"

namespace {

// Each table goes through the same steps: remember the data's row, supply a marked one, and see
// that the lookup gives it while the row before it is unaffected. Only after all four tables hold
// a test row are they cleared, so the single clear call has to reach every table.
TEST(ConstTestRows, ASuppliedRowIsWhatTheLookupGivesAndIsFlaggedAsTestData) {
    // Lambdas without captures convert to plain function pointers, and const void * hides the row
    // type. Each firstWord must therefore cast back to the type its own lookup returns.
    const struct Table {
        const char *name;
        uint32_t id;  // the last row: the data lacks most tables' last rows
        const void *(*lookup)(uint32_t id);
        void (*supply)(uint32_t id);  // a row whose first word is 0x5EED
        uint32_t (*firstWord)(const void *row);
    } tables[] = {
        {"skills", kConstSkillCount - 1, [](uint32_t id) -> const void * { return ConstGetSkill(id); },
         [](uint32_t id) {
             // This local is gone when the lambda returns, yet the test reads the marker through
             // the lookup afterwards, so the supplied row has to outlive it.
             SkillDef row{};
             row.id = 0x5EED;
             ConstSupplySkillForTest(id, row);
         },
         [](const void *row) { return static_cast<const SkillDef *>(row)->id; }},
        {"maps", kConstMissionCount - 1, [](uint32_t id) -> const void * { return ConstGetMission(id); },
         [](uint32_t id) {
             MissionDef row{};
             row.campaign = 0x5EED;
             ConstSupplyMissionForTest(id, row);
         },
         [](const void *row) { return static_cast<const MissionDef *>(row)->campaign; }},
        {"world-map pages", kConstWorldCount - 1, [](uint32_t id) -> const void * { return ConstWorldGetRow(id); },
         [](uint32_t id) {
             WorldDef row{};
             row.unread = 0x5EED;
             ConstSupplyWorldForTest(id, row);
         },
         [](const void *row) { return static_cast<const WorldDef *>(row)->unread; }},
        {"store products", kConstStoreProductCount - 1,
         [](uint32_t id) -> const void * { return ConstGetStoreItem(id); },
         [](uint32_t id) {
             StoreProduct row{};
             row.index = 0x5EED;
             ConstSupplyStoreItemForTest(id, row);
         },
         [](const void *row) { return static_cast<const StoreProduct *>(row)->index; }},
    };
    std::vector<const void *> dataRows;
    for (const Table &t : tables) {
        const void *data = t.lookup(t.id);
        dataRows.push_back(data);
        // ASSERT rather than EXPECT, since a null row would be dereferenced further down.
        ASSERT_TRUE(data) << t.name;
        EXPECT_EQ(ConstIsTestRowForTest(data), 0u) << t.name << ": the data's row is not test data";
        t.supply(t.id);
        const void *supplied = t.lookup(t.id);
        EXPECT_EQ(t.firstWord(supplied), 0x5EEDu) << t.name;
        EXPECT_EQ(ConstIsTestRowForTest(supplied), 1u) << t.name;
        EXPECT_EQ(ConstIsTestRowForTest(t.lookup(t.id - 1)), 0u) << t.name << ": other rows stay the data's";
    }
    ConstClearTestRowsForTest();
    for (size_t i = 0; i < std::size(tables); ++i) {
        const Table &t = tables[i];
        // Comparing addresses shows that the original row is back, not merely one with equal
        // contents.
        EXPECT_EQ(t.lookup(t.id), dataRows[i]) << t.name << ": the data's row again";
        EXPECT_EQ(ConstIsTestRowForTest(t.lookup(t.id)), 0u) << t.name << ": cleared";
        EXPECT_NE(t.firstWord(t.lookup(t.id)), 0x5EEDu) << t.name;
    }
    // Null is a valid question here and gets 0 without an assert.
    EXPECT_EQ(ConstIsTestRowForTest(nullptr), 0u);
}

}  // namespace
