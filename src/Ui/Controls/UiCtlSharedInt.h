// Inside the shared controls: the messages they send the frame system's
// controls, and what their tests reach.
#pragma once

#include <cstdint>

#include "Client/Guild/GuCliApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"

// The text button's colours and text flags (each a pointer to its word).
enum UiSharedTextBtnMsg : uint32_t {
    kUiSharedTextBtnColour = 75,
    kUiSharedTextBtnFlags = 76,
    kUiSharedTextBtnOverColour = 77,
};
VD_UI_PAYLOAD(kUiSharedTextBtnColour, const uint32_t *)
VD_UI_PAYLOAD(kUiSharedTextBtnFlags, const uint32_t *)
VD_UI_PAYLOAD(kUiSharedTextBtnOverColour, const uint32_t *)


// What the shared controls read of the client state: the account client's
// remaining feature amounts and the guild client's emblems. The program's
// modules by default; tests put their own.
struct UiSharedQueries {
    uint32_t (*featureAvailable)(int32_t featureId);
    const GuildEmblem *(*guildEmblem)(uint32_t guildIndex);
    uint32_t (*ownGuild)();
};
// The own guild's index.
uint32_t UiSharedOwnGuild();
// The guild's emblem through them (null below the emblem status).
const GuildEmblem *UiSharedGuildEmblem(uint32_t guildIndex);

// The tabard registry's shape, for its model test.
struct UiTabardRegistryStats {
    uint32_t buckets;
    uint32_t entries;
    uint32_t longestBucket;
};

#if VD_TEST_BUILD
// null puts back the program's modules.
void UiSharedSetQueriesForTest(const UiSharedQueries *queries);
UiTabardRegistryStats UiTabardStatsForTest();
// The registry emptied (every entry's material closed), back to 8 buckets.
void UiTabardResetForTest();
// The use count of an id (0 when not in use).
uint32_t UiTabardUsesForTest(uint32_t id);
// The animated selection's band position of a frame (-1 for none).
float UiAnimSelectionPositionForTest(HFrame frame);
#endif
