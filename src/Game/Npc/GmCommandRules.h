// The decisions of the hero and pet command buttons, over the facts their
// windows read from the character client, the map and the avatars, so the
// button procedures only gather facts and carry out what these return.
#pragma once

#include <cstdint>

// Behaviour modes the server knows; the send asserts on anything above.
inline constexpr uint32_t kGmCmdModeCount = 3;

// Icon cells of the command sheet.
inline constexpr uint32_t kGmCmdCellAttack = 0;
inline constexpr uint32_t kGmCmdCellCallOff = 1;
inline constexpr uint32_t kGmCmdCellDisabled = 2;
inline constexpr uint32_t kGmCmdCellBundle = 3;

inline constexpr uint32_t kGmCmdTipBundle = 57912;
inline constexpr uint32_t kGmCmdTipCallOff = 56286;
inline constexpr uint32_t kGmCmdTipAttack = 56285;
inline constexpr uint32_t kGmCmdTipNoTarget = 56287;
inline constexpr uint32_t kGmCmdTipOutside = 56288;

// What a command button knows about its agent and the selection.
struct GmCmdFacts {
    uint32_t instanceType;       // the map's
    uint32_t agent;              // 0 before the window sets one
    uint32_t isHero;             // an activated hero of the party (or the pet record exists)
    uint32_t isOwn;              // the player's controlled character
    uint32_t bundle;             // the carried bundle item, 0 none
    uint32_t target;             // the current target, 0 none
    uint32_t selected;           // the selected agent, 0 none
    uint32_t selectedQualifies;  // selected, existing, with an avatar, a living character in mode 2 or 3
};

// Whether an agent may be attacked on command: it exists, has an avatar
// (the avatar module hides some agents: those do not qualify) and is a
// living character (type 219) in character mode 2 or 3.
uint32_t GmCmdQualifies(uint32_t exists, uint32_t hasAvatar, uint32_t agentType, uint32_t charMode);

// The hero command button.
uint32_t GmHeroCmdEnabled(const GmCmdFacts &f);
uint32_t GmHeroCmdCell(const GmCmdFacts &f);
// The tip's text id, 0 for a cleared tip; *secondName is set to the agent
// named as parameter 11 (0: none).
uint32_t GmHeroCmdTip(const GmCmdFacts &f, uint32_t *secondName);

// A click's requests: at most one drop and one target request.
struct GmCmdClick {
    uint32_t dropOwn;     // client message 52
    uint32_t dropAgent;   // client message 25 with this agent, 0 none
    uint32_t sendTarget;  // client message 24 {agent, target}
    uint32_t target;
};
GmCmdClick GmHeroCmdClick(const GmCmdFacts &f);

// The pet's behaviour buttons. The display mode: 0 while a target is
// stored (when asked for the display), else the stored mode.
uint32_t GmPetDisplayMode(uint32_t storedMode, uint32_t target, uint32_t forDisplay);
uint32_t GmPetBtnEnabled(uint32_t button, const GmCmdFacts &f);
// Button 0's tip text id (0 cleared) and its second name; buttons 1 and 2
// have fixed tips.
uint32_t GmPetBtnTip(uint32_t button, const GmCmdFacts &f, uint32_t *secondName);

struct GmPetClick {
    uint32_t send;    // 0: the click does nothing
    uint32_t target;  // client message 24 {pet, target}, then
    uint32_t mode;    // client message 23 {pet, mode}
};
// A click on button `button` (0..2) with the pet's stored mode, the
// window's target and the selected agent. A stored mode the server sent
// above the known modes makes the keep-current click do nothing.
GmPetClick GmPetClickRule(uint32_t button, uint32_t storedMode, uint32_t target, uint32_t selected);
