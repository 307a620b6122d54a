// Inside the social windows: the services the person queue's announcement
// reaches, and their test seam.
#pragma once

#include <cstdint>

#include "Game/Social/GmSocialApi.h"

struct GmPersonServices {
    void (*postText)(uint32_t channel, const char16_t *encoded);
};

// The announcement of an expired entry: 70171 (went offline) or 70172
// (came online) around the names that say something, as an encoded text.
const char16_t *GmPersonAnnouncement(const GmPersonEntry *entry);

#if VD_TEST_BUILD
// Null restores the program's services.
void GmPersonSetServicesForTest(const GmPersonServices *services);
#endif

// What the help guide's groups read of the game, and its test seam.
struct HelpGuideWorld {
    uint32_t (*controlledAgent)();                      // 0: none
    uint32_t (*barSkill)(uint32_t agent, uint32_t slot);  // slot 0..7; 0: empty
    uint32_t (*profession)(uint32_t agent, uint32_t which);  // 0 primary, 1 secondary
    uint32_t (*questNext)(uint32_t *cursor);            // 0xFFFFFFFF at the end
    const char16_t *(*questTitle)(uint32_t quest);      // encoded
    uint32_t (*hasObjectives)();
    uint32_t (*mapId)();
    uint32_t (*instanceType)();
    // Visits the guild names of the alliance entries that have a guild
    // record, then those of the invitations.
    void (*eachGuild)(void (*visit)(void *self, const char16_t *name), void *self);
};
#if VD_TEST_BUILD
// Null restores the game's clients.
void HelpGuideSetWorldForTest(const HelpGuideWorld *world);
#endif
