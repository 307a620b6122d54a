// Mission texts and feats: the large notification texts of mission events,
// the dialog text the server sends in pieces, the plain server text, and the
// feat lists the feat board shows, fetched on demand and kept for a minute.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"

inline constexpr uint32_t kMsCliNotifyGreen = 0xFF00FF00;
inline constexpr uint32_t kMsCliNotifyRed = 0xFFFF0000;
inline constexpr uint32_t kMsCliNotifyWhite = 0xFFFFFFFF;

// A feat list lives this long after it was completed before a request asks
// the server again.
inline constexpr uint32_t kMsCliFeatCacheMs = 60000;
inline constexpr uint32_t kMsCliFeatItems = 8;
inline constexpr uint32_t kMsCliFeatTitleChars = 64;  // with the terminator
inline constexpr uint32_t kMsCliFeatItemChars = 20;   // with the terminator

struct MsnFeatEntry {
    int32_t a;  // the list's 16-bit key, sign-extended
    uint32_t v;
    uint32_t b;
    uint32_t index;
    uint32_t value;
    const char16_t *title;
    uint32_t itemCount;                      // 0..8
    const char16_t *items[kMsCliFeatItems];  // null beyond itemCount
};

// Posts UI_MSG_FEATS_READY at once when list (a, b) was completed less than
// a minute ago; otherwise asks the server (client message 147).
void MsCliFeatRequest(uint32_t a, uint32_t b);
// The entry at index of list (a, b); null when there is none.
const MsnFeatEntry *MsCliFeatGetEntry(uint32_t a, uint32_t b, uint32_t index);
