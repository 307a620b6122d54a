// The commanders of the player's heroes and pets, and the window of the
// server's announcements.
//
// The agent commander (windows 18..24, one per hero-commander slot) shows
// one hero: portrait, effects, skill bar, status bars, three behaviour
// buttons and a command button. The game view sends it control message 70
// with the hero's agent. The announcement window (25) shows the encoded
// text its creation argument points to.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

// Children of the agent commander.
enum GmCommanderChild : uint32_t {
    kGmCmdChildMode0 = 0,  // behaviour buttons 0..2
    kGmCmdChildPortrait = 3,
    kGmCmdChildEffects = 4,
    kGmCmdChildSkillBar = 5,
    kGmCmdChildHealth = 6,
    kGmCmdChildEnergy = 7,
    kGmCmdChildCommand = 8,
    kGmCmdChildUpkeep = 9,
};
inline constexpr uint32_t kGmCmdMsgAgent = 70;  // the commanded agent
inline constexpr uint32_t kGmCmdMsgMode = 71;   // a behaviour button's mode

uintptr_t AgentCommanderProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t HeroModeBtnProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t HeroCommandBtnProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t AnnouncementProc(const FrameMsg *msg, uintptr_t value, void *out);

// The icon cell a hero's command button shows now (disabled: 2).
uint32_t GmHeroCommandCell(HFrame button);

// The agent's professions and level as one encoded line, as the name
// labels write it.
const char16_t *GmAgentProfessionText(uint32_t agent);

// The pet commander (windows 48..55: the own character's pet, then the pet
// of the hero in commander slot 0..6): creation argument the pet's agent;
// control message 70 answers it.
enum GmPetCommanderChild : uint32_t {
    kGmPetChildMode0 = 0,  // behaviour buttons 0..2
    kGmPetChildPortrait = 4,
    kGmPetChildEffects = 5,
    kGmPetChildStatus = 6,
    kGmPetChildUpkeep = 7,
};
uintptr_t PetCommanderProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t PetModeBtnProc(const FrameMsg *msg, uintptr_t value, void *out);
// The icon cell a pet's behaviour button shows now.
uint32_t GmPetModeCell(HFrame button);
