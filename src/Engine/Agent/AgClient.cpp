// The item query of the client state, answered by the source the item
// client installs; in test builds, the character and item tables the tests
// hand in stand before it (the program registers the character client's
// own queries with the composites).
#include "Base/rtl/ExeBase.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgCliForTest.h"
#include "Engine/Agent/AgInt.h"

namespace {

// Set once at start-up, on the game thread.
const ItCliItemData *(*g_itemDataSource)(uint32_t itemId) = nullptr;

#if VD_TEST_BUILD
const AgCliTablesForTest *g_tables = nullptr;

const AgCliAgentForTest *Agent(uint32_t agentId) {
    for (uint32_t i = 0; g_tables && i < g_tables->agentCount; ++i)
        if (g_tables->agents[i].agentId == agentId)
            return &g_tables->agents[i];
    return nullptr;
}
#endif

}  // namespace

#if VD_TEST_BUILD
uint32_t AgCliEnumCompositeIdsForTest(uint32_t agentId, uint32_t *cursor, uint32_t *id) {
    ASSERT(cursor && id);
    *id = 0;
    if (const AgCliAgentForTest *a = Agent(agentId)) {
        if (*cursor < a->compositeCount) {
            *id = a->compositeIds[(*cursor)++];
            return 1;
        }
    }
    return 0;
}

uint32_t AgCliAgentHueForTest(uint32_t agentId) {
    const AgCliAgentForTest *a = Agent(agentId);
    return a ? a->hue : 0;
}

const uint32_t *AgCliAgentCharacterDataForTest(uint32_t agentId) {
    const AgCliAgentForTest *a = Agent(agentId);
    return a ? a->characterData : nullptr;
}

const uint32_t *AgCliCharacterDataForTest(uint32_t characterKey) {
    for (uint32_t i = 0; g_tables && i < g_tables->definitionCount; ++i)
        if (g_tables->definitions[i].key == characterKey)
            return g_tables->definitions[i].words;
    return nullptr;
}
#endif

const ItCliItemData *ItCliItemGetData(uint32_t itemId) {
#if VD_TEST_BUILD
    for (uint32_t i = 0; g_tables && i < g_tables->itemCount; ++i)
        if (g_tables->items[i].itemId == itemId)
            return &g_tables->items[i].data;
#endif
    return g_itemDataSource ? g_itemDataSource(itemId) : nullptr;
}

void AgCliSetItemDataSource(const ItCliItemData *(*source)(uint32_t itemId)) {
    g_itemDataSource = source;
}

#if VD_TEST_BUILD
uint32_t AgCliInstanceTypeForTest(uint32_t *instanceType) {
    if (!g_tables)
        return 0;
    *instanceType = g_tables->instanceType;
    return 1;
}
#endif

#if VD_TEST_BUILD
void AgCliSetTablesForTest(const AgCliTablesForTest *tables) {
    g_tables = tables;
}
#endif
