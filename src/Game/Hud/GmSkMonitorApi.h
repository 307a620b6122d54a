// The skill monitor and the skill warm-up: the skills agents are using as
// they use them. The monitor keeps a hidden sub-monitor for every agent
// that used a skill and shows only the target's, so a new target's recent
// skills show at once; the warm-up shows a filling bar while the player's
// own character activates a skill of 1.5 s or more.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

uintptr_t GmSkMonitorProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmSkAgentMonitorProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmSkWarmupProc(const FrameMsg *msg, uintptr_t value, void *out);

// The entries are skill progress controls (GmCtlSkProgressProc,
// Game/Ctl/GmCtlApi.h): the monitor's with the skill's icon, the
// warm-up's without.

// The child ids: a sub-monitor is its agent + kGmSkAgentBase; a
// sub-monitor's timed entries cycle through the timed range, its instant
// ones through the instant range; the warm-up's entries use the instant
// range.
inline constexpr uint32_t kGmSkAgentBase = 0x1000000;
inline constexpr uint32_t kGmSkAgentMax = 0xFFFFFE;
inline constexpr uint32_t kGmSkInstantFirst = 0x1000000, kGmSkInstantLast = 0x1FFFFFE;
inline constexpr uint32_t kGmSkTimedFirst = 0x2000000, kGmSkTimedLast = 0x2FFFFFE;
// Every entry ends this long after its activation time, by a fade of
// kGmSkEntryFade.
inline constexpr float kGmSkEntryLinger = 5.0f, kGmSkEntryFade = 1.0f;
// The shortest activation the warm-up shows.
inline constexpr float kGmSkWarmupLeast = 1.5f;

// What the panels ask of floors they cannot include; the program registers
// them. Null entries answer 0 and do nothing.
struct GmSkMonitorServices {
    uint32_t (*target)();           // the current target
    uint32_t (*selectedAgent)();    // the selected agent
    uint32_t (*controlledAgent)();  // the player's own character
    // The help guide's list of skills the player met lately.
    void (*noteSkill)(uint32_t skill);
    // 1 while a key of the announce action is held and not observing.
    uint32_t (*announceKeyHeld)();
    // Client message 42 {agent, skill}: announce the skill in use.
    void (*announceSkill)(uint32_t agent, uint32_t skill);
};
void GmSkMonitorSetServices(const GmSkMonitorServices *services);

// The warm-up's measure for the available size.
FrSize GmSkWarmupMeasure(float width, float height);
