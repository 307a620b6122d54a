// The element cache against vn_element_model.py: the items the model makes
// are carried as the item client keeps them, the cache is made from them
// and then follows the model's adds, quantity changes and removals; after
// each step the answer, every kind's total, its stacks in the order the
// cursor walks them, the cursor values and the entries held equal the
// model's.
#include <sstream>
#include <string>

#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Vendor/VendorInt.h"
#include "VnTestSupport.h"

namespace {

class VnElementCacheTest : public VnFixture {
protected:
    void TearDown() override {
        VnElementCacheDestroy();
        VnFixture::TearDown();
    }
    static std::string State() {
        std::string out = "E " + std::to_string(VnElementCacheEntryCount());
        for (uint32_t kind = 0; kind < kVnElementKinds; ++kind) {
            int32_t cursor = 0;
            std::string walk;
            for (uint32_t item = VnElementCacheNext(kind, &cursor); item; item = VnElementCacheNext(kind, &cursor)) {
                walk += (walk.empty() ? "" : ",") + std::to_string(item) + "@" + std::to_string(cursor);
                if (cursor < 0)
                    break;
            }
            EXPECT_EQ(cursor, -1) << "kind " << kind;
            if (!walk.empty())
                out += " " + std::to_string(kind) + ":" + std::to_string(VnElementCacheGetTotal(kind)) + ":" + walk;
            else
                EXPECT_EQ(VnElementCacheGetTotal(kind), 0u) << "kind " << kind;
        }
        return out;
    }
    void MakeFrom(std::istringstream &in) {
        uint32_t id, type, kind, quantity, flag4;
        in >> id >> type >> kind >> quantity >> flag4;
        MakeCarried({.id = id, .type = type, .kind = kind, .quantity = quantity, .flags = flag4 ? 0x4u : 0u});
    }
};

TEST_F(VnElementCacheTest, FollowsTheModelThroughAddsChangesAndRemovals) {
    CarriedBags(40);
    // Seventy carried items: more than a fixed listing of 54 would count.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Vendor/vn_element_model.py") + " 11 400 70");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    uint32_t steps = 0;
    uint32_t last = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "I") {
            MakeFrom(in);
        } else if (op == "C") {
            ASSERT_FALSE(VnElementCacheExists());
            VnElementCacheCreate();
            ASSERT_TRUE(VnElementCacheExists());
            std::getline(lines, line);
            ASSERT_EQ("= " + State(), line) << "made from the carried items";
        } else {
            if (op == "A") {
                const std::streampos at = in.tellg();
                uint32_t id;
                in >> id;
                in.seekg(at);
                MakeFrom(in);
                last = VnElementCacheAddItem(id);
            } else if (op == "U") {
                uint32_t id, quantity;
                in >> id >> quantity;
                SetQuantity(id, quantity);
                last = VnElementCacheUpdateItem(id);
            } else if (op == "R") {
                uint32_t id;
                in >> id;
                last = VnElementCacheRemoveItem(id);
                Drop(id);
            } else {
                FAIL() << line;
            }
            const std::string step = line;
            std::getline(lines, line);
            ASSERT_EQ("= " + std::to_string(last) + " " + State(), line) << "after " << step;
            ++steps;
        }
    }
    EXPECT_EQ(steps, 400u);
}

TEST_F(VnElementCacheTest, EqualQuantitiesKeepTheirOrderAndNoCacheAnswersNothing) {
    VnElementCacheDestroy();  // nothing to destroy
    CarriedBags(10);
    MakeCarried({.id = 1, .type = 11, .kind = 3, .quantity = 5});
    MakeCarried({.id = 2, .type = 11, .kind = 3, .quantity = 3});
    MakeCarried({.id = 3, .type = 2, .kind = 3, .quantity = 1});  // not a material
    VnElementCacheCreate();
    EXPECT_EQ(State(), "E 3 3:8:2@1,1@-1");
    MakeCarried({.id = 4, .type = 11, .kind = 3, .quantity = 3});
    EXPECT_EQ(VnElementCacheAddItem(4), 1u);
    EXPECT_EQ(State(), "E 4 3:11:2@3,4@1,1@-1") << "the new 3 after the first";
    // An empty kind: 0 at once with the cursor at -1, and -1 gives 0.
    int32_t cursor = 0;
    EXPECT_EQ(VnElementCacheNext(7, &cursor), 0u);
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(VnElementCacheNext(3, &cursor), 0u);
    EXPECT_EQ(cursor, -1);
    VnElementCacheDestroy();
    EXPECT_FALSE(VnElementCacheExists());
}

}  // namespace
