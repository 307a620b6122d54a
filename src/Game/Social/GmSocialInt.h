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
