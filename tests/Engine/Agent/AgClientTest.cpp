// The client state's queries answering "none" until tables are handed to
// them.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgCliForTest.h"
#include "Engine/Agent/AgInt.h"
#include "TestSupport/TestSupport.h"

namespace {

TEST(AgClient, QueriesAnswerNoneBeyondTheirTables) {
    AgCliSetTablesForTest(nullptr);
    uint32_t cursor = 0, id = 5;
    EXPECT_EQ(AgCliEnumCompositeIdsForTest(1, &cursor, &id), 0u);
    // The id held 5 before the call, so zero shows that a failing enumeration clears its output.
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(AgCliAgentHueForTest(1), 0u);
    EXPECT_EQ(AgCliAgentCharacterDataForTest(1), nullptr);
    EXPECT_EQ(AgCliCharacterDataForTest(1), nullptr);
    EXPECT_EQ(ItCliItemGetData(1), nullptr);
    uint32_t instanceType = 7;
    EXPECT_EQ(AgCliInstanceTypeForTest(&instanceType), 0u);
    // Unlike the id above, a refused instance type leaves the caller's variable as it was.
    EXPECT_EQ(instanceType, 7u);

    static const uint32_t ids[] = {30, 31};
    static const AgCliAgentForTest agents[] = {{4, 0x64000000, nullptr, ids, 2}};
    static const AgCliItemForTest items[] = {{9, {77, 5, 2, 300, 0, 4}}};
    // Each table is a pointer followed by its count; the last value, 2, is the instance type read
    // back below.
    const AgCliTablesForTest tables{agents, 1, nullptr, 0, items, 1, 2};
    AgCliSetTablesForTest(&tables);
    std::vector<uint32_t> listed;
    // The cursor carries the position between calls, so a new listing starts from zero; the call
    // after 31 returns 0 and ends the loop.
    cursor = 0;
    while (AgCliEnumCompositeIdsForTest(4, &cursor, &id))
        listed.push_back(id);
    EXPECT_EQ(listed, (std::vector<uint32_t>{30, 31}));
    EXPECT_EQ(AgCliAgentHueForTest(4), 0x64000000u);
    EXPECT_EQ(AgCliAgentHueForTest(5), 0u);
    ASSERT_NE(ItCliItemGetData(9), nullptr);
    EXPECT_EQ(ItCliItemGetData(9)->dye, 300u);
    EXPECT_EQ(ItCliItemGetData(10), nullptr);
    EXPECT_EQ(AgCliInstanceTypeForTest(&instanceType), 1u);
    EXPECT_EQ(instanceType, 2u);
    // Without this, later tests would query this test's tables.
    AgCliSetTablesForTest(nullptr);
}

}  // namespace
