// Inside the guild windows: what the requests' reports reach.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// The chat channel, the interface sound, the message dialog; the program's
// are the chat client's and the front end's.
struct GuildTxServices {
    void (*postText)(uint32_t channel, const char16_t *encoded);
    void (*playSound)(const char16_t *name, uint32_t flag);
    HFrame (*messageDialog)(HFrame parent, uint32_t childId, const char16_t *text, uint32_t modal, uint32_t second);
};
// A page's heading "TxtTitle": one line of the given text in font 8.
HFrame GuildTitleCreate(HFrame parent, uint32_t childId, uint32_t textId);

#if VD_TEST_BUILD
// null puts the program's back.
void GuildTxSetServicesForTest(const GuildTxServices *services);
#endif
