// The mission status panel: up to three entries about the party and the
// coming mission (a text, an optional clock and up to three buttons), with
// the score box shown while neither the party entry nor the feature entry
// exists.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

uintptr_t GmMissionStatusProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmMissionStatusEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
// The score box's procedure for the panel's child 0 (the program registers
// it; panels made before keep theirs). Null: a plain frame of no size.
void GmMissionStatusSetScoreBoxProc(FrProc proc);

// The panel's children: the score box, then the party, feature and game
// entries.
enum GmMissionStatusChild : uint32_t {
    kGmMissionScoreBox = 0,
    kGmMissionParty = 1,
    kGmMissionFeature = 2,
    kGmMissionGame = 3,
};
// An entry's children.
enum GmMissionEntryChild : uint32_t {
    kGmMissionButton0 = 0,  // text 1210
    kGmMissionButton1 = 1,  // text 24
    kGmMissionButton2 = 2,  // text 63139
    kGmMissionClock = 3,
    kGmMissionStatusText = 4,
};
// An entry's flags.
enum GmMissionEntryFlags : uint32_t {
    kGmMissionRed = 0x1,
    kGmMissionHasButton0 = 0x2,
    kGmMissionButton0Flashes = 0x4,
    kGmMissionHasButton1 = 0x8,
    kGmMissionTipLook = 0x10,
    kGmMissionPartyText = 0x20,
    kGmMissionHasButton2 = 0x40,
};
// Clock kinds.
enum GmMissionClockKind : uint32_t {
    kGmMissionClockNone = 0,
    kGmMissionCountdown = 1,
    kGmMissionCountUp = 2,
    kGmMissionClockMission = 3,
};
// An entry's record: control message 70 with the record in the out word.
struct GmMissionStatusRecord {
    double clockStart;  // seconds, for a countdown
    uint32_t zero;
    uint32_t flags;
    const char16_t *text;  // encoded; null or empty: no status text
    uint32_t clockKind;
    uint32_t context;  // passed on with the button posts
};
inline constexpr uint32_t kGmMissionEntrySet = 70;
// An entry's flags as they stand (out uint32_t).
inline constexpr uint32_t kGmMissionEntryFlags = 71;

// The feature entry's flags from the mission client's flag word.
uint32_t GmMissionFeatureFlags(uint32_t f);
// The clock's text: below an hour text 31896 {8 minutes, 9 seconds}, else
// 31895 {7 hours, 8, 9}, each "%02u".
struct GmMissionClockParts {
    uint32_t text, hours, minutes, seconds;
};
GmMissionClockParts GmMissionClockSplit(uint32_t wholeSeconds);
const char16_t *GmMissionClockText(uint32_t wholeSeconds);
// A countdown's button 0 flashes at 30 s or less.
inline constexpr double kGmMissionFlashBelow = 30.0;

// What the panel asks of floors it cannot include; the program registers
// them. Null entries answer 0 and do nothing.
struct GmMissionStatusServices {
    const char16_t *(*firstPlayerName)();  // the own party's first player's display name, null when none
    uint32_t (*partyFlagB)();
    void (*partyRequest)();  // client message 170
    uint32_t (*missionClockMs)();
};
void GmMissionStatusSetServices(const GmMissionStatusServices *services);
