// The damage monitor: the skills that recently hurt the player's character,
// one row per skill with its icon (popping when the row is hit again), its
// name and a hit counter. Rows fade 4.75 s after their last hit; the panel
// holds only as many rows as its height fits.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

uintptr_t GmDmgMonitorProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmDmgRowProc(const FrameMsg *msg, uintptr_t value, void *out);

// A row's record; skill 0 is a free row.
struct GmDmgRecord {
    uint32_t damage;
    uint32_t skill;
};

// Control messages of a row.
enum GmDmgRowMsg : uint32_t {
    kGmDmgRowReset = 70,   // count 1, the counter hidden
    kGmDmgRowAge = 71,     // out float: seconds since the last fill
    kGmDmgRowRecord = 72,  // out GmDmgRecord
    kGmDmgRowCount = 73,   // one hit more, the counter shown
    kGmDmgRowFill = 74,    // const GmDmgRecord *
};
VD_UI_PAYLOAD(kGmDmgRowFill, const GmDmgRecord *)
// The row's children.
enum GmDmgRowChild : uint32_t { kGmDmgRowIcon = 0, kGmDmgRowName = 1, kGmDmgRowCounter = 2 };
// The panel's child: the list of rows.
inline constexpr uint32_t kGmDmgChildList = 0;

// The seconds a row shows before it fades, and its fade.
inline constexpr float kGmDmgShowSeconds = 4.75f;
inline constexpr float kGmDmgFadeSeconds = 0.25f;

// What the monitor asks of floors it cannot include; the program registers
// them. Null entries answer 0 and do nothing.
struct GmDmgMonitorServices {
    // The help guide's list of skills the player met lately.
    void (*noteSkill)(uint32_t skill);
    // 1 while the player's own character is dead.
    uint32_t (*ownDead)();
    // 1 while the player watches others (observer mode).
    uint32_t (*observing)();
};
void GmDmgMonitorSetServices(const GmDmgMonitorServices *services);

// A row's height for the font height fh.
inline float GmDmgRowHeight(float fh) {
    return fh / 2 + 32;
}
