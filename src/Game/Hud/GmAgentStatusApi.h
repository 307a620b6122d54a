// The agent status panel: an agent's health bar, energy bar or both, with
// the number, the regeneration pips and the tint of its state. The HUD's
// "StatEnergy" (108) and "StatHealth" (109) show the own character; the
// panel reads the bars from the avatars (through the program's services)
// on every tick and its tint and decorations change by UI messages.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

inline constexpr uint32_t kGmStatusNoDots = 0x1000;
inline constexpr uint32_t kGmStatusHud = 0x2000;
inline constexpr uint32_t kGmStatusCoreAction = 0x4000;
inline constexpr uint32_t kGmStatusDecorations = 0x8000;
inline constexpr uint32_t kGmStatusEnergy = 0x10000;
inline constexpr uint32_t kGmStatusHealth = 0x20000;
inline constexpr uint32_t kGmStatusTrackAgent = 0x40000;
inline constexpr uint32_t kGmStatusNumbers = 0x80000;
inline constexpr uint32_t kGmStatusAvatarKind = 0x100000;
inline constexpr uint32_t kGmStatusDim = 0x200000;
inline constexpr uint32_t kGmStatusAnyAgent = 0x400000;

// State bits.
inline constexpr uint32_t kGmStatusDead = 1, kGmStatusInactive = 2, kGmStatusOver = 4, kGmStatusGone = 8,
                          kGmStatusTargeted = 16;

// Control messages: 70 agent, 71 active flag, 72 party member's player
// number, 73 targeted flag. Bound to another player of the own party in an
// outpost, the panel shows that player's member icon (child 1) while the
// player's toggle is set.
uintptr_t GmAgentStatusProc(const FrameMsg *msg, uintptr_t value, void *out);
// The party member's icon: 24 x 24, cell 1 of a 128 x 32 image cut into
// 32 x 32 cells, the one list shared by every icon.
inline constexpr const char16_t *kGmPartyMemberIconArt = u"/Art/Ui/Game/PartyMemberIcon.tga";
uintptr_t GmPartyMemberIconProc(const FrameMsg *msg, uintptr_t value, void *out);

// One bar as the avatars give it: the fraction (0..1), the maximum in
// points, the rate as a fraction of the maximum a second, the cap
// fraction, the character flags (0x10 dead).
struct GmStatusBarRecord {
    float fraction;
    uint32_t maximum;
    float rate;
    float cap;
    uint32_t flags;
};

// What the panel asks of the floors it cannot include; the program
// registers them. Null entries answer 0.
struct GmAgentStatusServices {
    uint32_t (*isCharacter)(uint32_t agent);
    void (*health)(uint32_t agent, GmStatusBarRecord *out);
    void (*energy)(uint32_t agent, GmStatusBarRecord *out);
    uint32_t (*characterFlags)(uint32_t agent);
    uint32_t (*healthKind)(uint32_t agent);  // the avatar's bar kind byte
    uint32_t (*target)();
    uint32_t (*agentValid)(uint32_t agent);
    uint32_t (*announceKeyHeld)();
    // The core action control of style 0x4000 (child 0); none without it.
    uintptr_t (*coreActionProc)(const FrameMsg *msg, uintptr_t value, void *out);
};
void GmAgentStatusSetServices(const GmAgentStatusServices *services);
const GmAgentStatusServices *GmAgentStatusGetServices();

// The rules apart from frames.
struct GmStatusFill {
    uint32_t number;  // shown with numbers only
    int32_t pips;
    uint32_t value, reach;  // in 2048ths
};
// numbers: the panel's style 0x80000; scale <= 0: none.
GmStatusFill GmAgentStatusFill(const GmStatusBarRecord &record, float divisor, uint32_t minimum, float scale,
                               bool numbers);
// The label's tint (ARGB) for a state and style.
uint32_t GmAgentStatusTint(uint32_t state, uint32_t style);
FrSize GmAgentStatusMeasure(float aw, float ah, uint32_t style);

// The status dots (the panel's child 5): control message 70 sets the agent
// (also the creation parameter).
inline constexpr uint32_t kGmStatusDotMsgAgent = 70;
uintptr_t GmAgentStatusDotProc(const FrameMsg *msg, uintptr_t value, void *out);
struct GmStatusDotServices {
    uint32_t (*agentValid)(uint32_t agent);
    uint32_t (*agentType)(uint32_t agent);  // 219 a character
    uint32_t (*stateBits)(uint32_t agent);
    uint32_t (*statusValue)(uint32_t agent);
};
void GmStatusDotSetServices(const GmStatusDotServices *services);

// The agent name label (the panel's child 2): a name line and a profession
// line. Control messages: 70 agent, 71 colour (pointer to an ARGB word),
// 72 unfreeze (non-zero) or freeze (0), 73 the text lines' message 79, 74
// a player number, 75 an encoded name, 76 {primary, secondary, level}.
// Styles: 0x2000 no name line, 0x4000 half alpha, 0x1000 no level, 0x8000
// a character whatever its type.
uintptr_t GmAgentNameLabelProc(const FrameMsg *msg, uintptr_t value, void *out);
struct GmNameLabelServices {
    uint32_t (*agentType)(uint32_t agent);  // 219 character, 512 gadget, 1024 item
    void (*professions)(uint32_t agent, uint32_t *primary, uint32_t *secondary);
    uint32_t (*level)(uint32_t agent);
};
void GmNameLabelSetServices(const GmNameLabelServices *services);
// The profession line: level < 0 shows none.
const char16_t *GmAgentNameLabelProfessionText(uint32_t primary, uint32_t secondary, int32_t level);
// The payloads of the label's messages 75 and 76.
struct GmNameLabelProfessions {
    uint32_t primary, secondary;
    int32_t level;  // < 0: none
};
enum GmNameLabelMsg : uint32_t { kGmNameLabelMsgName = 75, kGmNameLabelMsgProfessions = 76 };
VD_UI_PAYLOAD(kGmNameLabelMsgName, const char16_t *)
VD_UI_PAYLOAD(kGmNameLabelMsgProfessions, const GmNameLabelProfessions *)

// The body of a maintained effect's tip: FrSetTip(frame, style,
// GmUpkeepInfoProc, &record, sizeof record): the skill's name, the
// caster's name (text 704 when the caster is no living character) and
// text 1114. Reads the caster through the status panel's services.
struct GmUpkeepRecord {
    uint32_t skill;
    uint32_t caster;
};
uintptr_t GmUpkeepInfoProc(const FrameMsg *msg, uintptr_t value, void *out);
