// Mission progress and level progress: one labelled bar per mission
// objective the mission client announces, and the experience bar of the
// player's character with the button shown after a level-up.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Frame/FrApi.h"

uintptr_t GmMissionProgressProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmProgressEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmProgressBarProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmLevelProgressProc(const FrameMsg *msg, uintptr_t value, void *out);

// An entry's and a bar's control message 70: 0 horizontal, 1 vertical.
inline constexpr uint32_t kGmProgressOrient = 70;
enum GmProgressEntryChild : uint32_t { kGmProgressEntryBar = 0, kGmProgressEntryLabel = 1 };
// The bar's progress control (child 0) counts to this.
inline constexpr uint32_t kGmProgressMaximum = 2048;
// On this map the bars glide to their values with a smoothing of 0.5 s.
inline constexpr uint32_t kGmProgressSmoothMap = 467;
inline constexpr float kGmProgressSmoothSeconds = 0.5f;
// The entries' frame art, drawn when draw flag bit 0 asks for it.
inline constexpr char16_t kGmProgressFrameImage[] = {0x319C, 0x0102, 0};

enum GmLevelProgressChild : uint32_t { kGmLevelButton = 0, kGmLevelBar = 1 };
// The flag preference that keeps the level-up button.
inline constexpr uint32_t kGmLevelUpPref = 49;

// The mission progress panel's arrange: entries of the given sizes in a
// panel w x h, vertical when w <= h (side by side 2 apart) else stacked 3
// apart, from the lower or upper and the left or right edge by the
// panel's halves. Returns each entry's lower-left corner.
std::vector<FrPoint> GmMissionProgressArrange(float w, float h, bool lower, bool left,
                                              const std::vector<FrSize> &sizes);

// The level progress panel's measure for the available size, and where its
// button of measured size b goes in a panel w x h by its halves.
FrSize GmLevelProgressMeasure(float aw, float ah);
struct GmLevelButtonPlace {
    FrPoint at;
    FrSize size;
};
GmLevelButtonPlace GmLevelProgressButton(float w, float h, FrSize b, bool lower, bool right);

// What the level panel asks of floors it cannot include; the program
// registers them. Null entries do nothing.
struct GmProgressServices {
    uint32_t (*ownAgent)();         // the player's own character, 0 when none
    void (*setTarget)(uint32_t agent);
    uint32_t (*announceKeyHeld)();  // 1 while the announce key is held and not observing
    void (*announce)(uint32_t kind, uint32_t agent);  // client message 40
};
void GmProgressSetServices(const GmProgressServices *services);
