// Tournaments: the table of automated tournaments the server publishes, the
// player's registrations, the match lists of each tournament, and the
// notice about the next tournament that concerns the player. The server
// fills a second table while the first stays shown, then switches them.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"

// Tournament indexes the tables hold (a larger one from the server is
// dropped: the table grows to the index).
inline constexpr uint32_t kMsCliTournSlots = 1024;
inline constexpr uint32_t kMsCliTournWords = 22;
// Record words the rest of the program reads.
inline constexpr uint32_t kMsCliTournWordIndex = 0;
inline constexpr uint32_t kMsCliTournWordKind = 1;
inline constexpr uint32_t kMsCliTournWordNameId = 2;  // a text id
inline constexpr uint32_t kMsCliTournWordStart = 6;   // seconds after the base time
inline constexpr uint32_t kMsCliTournWordStage = 21;  // 1, 2 or 3 for notices
inline constexpr uint32_t kMsCliTournNameChars = 32;  // with the terminator
inline constexpr uint32_t kMsCliTournTagChars = 6;    // the tag is cut to 4 characters
// Request gates of a match list.
inline constexpr uint32_t kMsCliTournRequestGateMs = 2000;
inline constexpr uint32_t kMsCliTournListFreshMs = 60000;

// A tournament: the server's 23 fields in record order (field 5, an age,
// makes the base time; fields 20 and 21 trade places in words 18 and 19).
struct MsnTourn {
    uint32_t words[kMsCliTournWords];
    int64_t baseTime;  // TimeGetSeconds at arrival less the age
};

// A match of a match list (words 0..37 of the record).
struct MsnTournMatch {
    uint32_t field1;
    char16_t name[kMsCliTournNameChars];
    char16_t tag[kMsCliTournTagChars];
    int32_t field4;  // -1 for 65,535 and above
    uint32_t fields5to8[4];
    uint32_t field10;
    uint32_t field9;
    uint32_t fields11to14[4];
    uint32_t field16;
    uint32_t field15;
    uint32_t fields17to19[3];
    uint32_t position;  // 1-based, in its list
    uint32_t field20;
};
static_assert(sizeof(MsnTournMatch) == 38 * 4, "a match is 38 words");

struct MsCliTournNotice {
    const char16_t *text;  // null with everything 0: the notice goes
    uint32_t priority;
    uint32_t tournament;
    uint32_t seconds;
};

// Reads of the shown table (the old one while an update is built).
const MsnTourn *MsCliTournGet(uint32_t index);
// The next tournament at or after *iterator's slot; *iterator moves past
// it. Null at the end.
const MsnTourn *MsCliTournNext(uint32_t *iterator);
uint32_t MsCliTournGetCount();
const MsnTournMatch *MsCliTournGetMatch(uint32_t tournament, uint32_t list, uint32_t n);
// Whether the list has come (an empty list has; one not yet filed or
// cleared by 0x178 has not).
bool MsCliTournHasMatchList(uint32_t tournament, uint32_t list);
uint32_t MsCliTournGetMatchCount(uint32_t tournament, uint32_t list);
// The id of the tournament's first registration, 0 when none. The id is
// the round the player's entry plays in (the 16-bit number a match list
// and a request name the round by).
uint32_t MsCliTournGetRegistrationId(uint32_t tournament);
// Client message 157 for a match list, at most once per 2 s per list; the
// list's value goes with it while the list is less than a minute old.
void MsCliTournRequestMatches(uint32_t tournament, uint32_t list);
// Recomputes the notice (the party client calls it when its match mode
// changes). Nothing without a mission context.
void MsCliTournNotify();
