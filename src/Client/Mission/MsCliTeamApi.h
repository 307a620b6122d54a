// The sides of a team instance and its score boxes. The server describes
// each party that takes part (its side key, team colour, name, and a player
// or guild record); the match windows, party frames, observer windows, the
// gadget client and the avatars ask here for names, colours and sides. The
// score boxes are small counters and timers the server sets by index.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Text/TextApi.h"

// A team entry's flags.
inline constexpr uint32_t kMsnTeamPlayer = 0x1;      // a player record may be attached
inline constexpr uint32_t kMsnTeamGuild = 0x2;       // a guild record may be attached
inline constexpr uint32_t kMsnTeamGuildExtra = 0x4;  // the guild's seven values are offered

inline constexpr uint32_t kMsnTeamKindNone = 7;  // an entry's kind before the server's
inline constexpr uint32_t kMsnTeamNameChars = 20;
inline constexpr uint32_t kMsnTeamGuildNameChars = 32;
inline constexpr uint32_t kMsnTeamTagChars = 6;  // room; at most 4 are kept
inline constexpr uint32_t kMsnTeamTagKept = 4;
inline constexpr uint32_t kMsnTeamGuildValues = 7;

// A score record's flags.
inline constexpr uint32_t kMsCliScoreTimer = 0x2;    // timer kind
inline constexpr uint32_t kMsCliScoreRunning = 0x8;  // set by the client while the timer runs

// What a score box shows, as the server's 0x1a8 gave it; valid for the post
// only.
struct MsCliScoreShown {
    uint32_t flags;
    uint32_t limit;  // ms; 0: the timer counts up
    const char16_t *text1;  // never null; empty when the server sent none
    uint32_t value;
    const char16_t *text2;
    uint32_t values[3];
};
struct MsCliScoreSetMsg {
    uint32_t index;
    const MsCliScoreShown *record;
};

// ---------------------------------------------------------------------------
// Team queries. Entries are found by party id (index). The queries of the
// match windows assert a team instance (instance type 1); MsCliIsTeamKey
// and MsCliTeamFindEntry, which other modules ask with keys from server
// messages, answer none outside one.
// ---------------------------------------------------------------------------
uint32_t MsCliTeamGetCount();
// The party id of the n-th entry (0 = first made) filed under key; 0 when
// there is none.
uint32_t MsCliTeamFindEntry(uint32_t key, uint32_t n);
// Appends every entry's key, in party id order.
void MsCliTeamListKeys(CArray<uint32_t> *keys);
uint32_t MsCliIsTeamKey(uint32_t key);
// Text 3 for no entry; the player's name (text 8), the guild's name and tag
// (text 2654) or the entry's own name (text 2656), by the entry's flags
// and the records that arrived.
TextString MsCliTeamEntryGetName(uint32_t index);
uint32_t MsCliTeamEntryGetGroup(uint32_t index);  // colour number; 0 without entry
// Value 1 or 2 of the player record, else of the guild record; 0 when the
// entry has neither (or the one its flags name has not arrived).
int32_t MsCliTeamEntryGetValue1(uint32_t index);
int32_t MsCliTeamEntryGetValue2(uint32_t index);
// The guild's seven values when the entry offers them, else null; valid
// until the next reset.
const uint32_t *MsCliTeamEntryGetExtra(uint32_t index);
uint32_t MsCliTeamEntryGetKind(uint32_t index);  // 7 without entry

// A score timer's milliseconds: left before its limit (0 once reached), or
// elapsed for a timer without limit; 0 for no record or one that is not a
// timer.
uint32_t MsCliScoreGetTimer(uint32_t index);
