// The client state's character, item, map-instance and guild queries in
// their least form: the client state itself is not built yet, so they answer
// "none" for everything but what the tests' tables hold. The appearance
// word's field table is complete.
#include "Base/rtl/ExeBase.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgInt.h"

namespace {

struct AppearanceField {
    uint32_t index;
    uint32_t shift;
    uint32_t width;
};
// The eight fields cover the word without overlap.
constexpr AppearanceField kFields[8] = {
    {0, 15, 5}, {1, 10, 5}, {2, 24, 6}, {3, 20, 4}, {4, 30, 2}, {5, 1, 4}, {6, 0, 1}, {7, 5, 5},
};
constexpr bool FieldsTile() {
    uint64_t seen = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const uint64_t bits = ((uint64_t(1) << kFields[i].width) - 1) << kFields[i].shift;
        if (kFields[i].index != i || (seen & bits))
            return false;
        seen |= bits;
    }
    return seen == 0xFFFFFFFFu;
}
static_assert(FieldsTile(), "the appearance fields tile the word");

const AppearanceField &Field(uint32_t field) {
    ASSERTMSG(field < 8, "appearance field above 7");
    return kFields[field < 8 ? field : 0];
}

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

uint32_t CharAppearanceEncodeField(uint32_t field, uint32_t value) {
    const AppearanceField &f = Field(field);
    return (value & ((1u << f.width) - 1)) << f.shift;
}

uint32_t CharAppearanceDecodeField(uint32_t field, uint32_t word) {
    const AppearanceField &f = Field(field);
    return (word >> f.shift) & ((1u << f.width) - 1);
}

uint32_t CharCliCharacterEnumCompositeData(uint32_t agentId, uint32_t *cursor, uint32_t *id) {
    ASSERT(cursor && id);
    *id = 0;
#if VD_TEST_BUILD
    if (const AgCliAgentForTest *a = Agent(agentId)) {
        if (*cursor < a->compositeCount) {
            *id = a->compositeIds[(*cursor)++];
            return 1;
        }
    }
#else
    (void)agentId;
#endif
    return 0;
}

uint32_t ChCliAgentGetHue(uint32_t agentId) {
#if VD_TEST_BUILD
    if (const AgCliAgentForTest *a = Agent(agentId))
        return a->hue;
#else
    (void)agentId;
#endif
    return 0;
}

const uint32_t *ChCliAgentGetCharacterData(uint32_t agentId) {
#if VD_TEST_BUILD
    if (const AgCliAgentForTest *a = Agent(agentId))
        return a->characterData;
#else
    (void)agentId;
#endif
    return nullptr;
}

const uint32_t *ChCliGetCharacterData(uint32_t characterKey) {
#if VD_TEST_BUILD
    for (uint32_t i = 0; g_tables && i < g_tables->definitionCount; ++i)
        if (g_tables->definitions[i].key == characterKey)
            return g_tables->definitions[i].words;
#else
    (void)characterKey;
#endif
    return nullptr;
}

const ItCliItemData *ItCliItemGetData(uint32_t itemId) {
#if VD_TEST_BUILD
    for (uint32_t i = 0; g_tables && i < g_tables->itemCount; ++i)
        if (g_tables->items[i].itemId == itemId)
            return &g_tables->items[i].data;
#else
    (void)itemId;
#endif
    return nullptr;
}

uint32_t MsCliGetInstanceType() {
#if VD_TEST_BUILD
    if (g_tables)
        return g_tables->instanceType;
#endif
    return 0;
}

const GuCliEmblem *GuCliGuildGetEmblem(uint32_t guild) {
#if VD_TEST_BUILD
    for (uint32_t i = 0; g_tables && i < g_tables->guildCount; ++i)
        if (g_tables->guilds[i].guild == guild)
            return &g_tables->guilds[i].emblem;
#else
    (void)guild;
#endif
    return nullptr;
}

#if VD_TEST_BUILD
void AgCliSetTablesForTest(const AgCliTablesForTest *tables) {
    g_tables = tables;
}
#endif
