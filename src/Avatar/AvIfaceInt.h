// The avatar interface's inside: the avatar module's side of the entries
// the Client floor defines (installed by AvInterfaceInit), the UI posting
// the interface's tests read, what it asks of the character client, and the
// steps of the later modules it reaches (AvCharEquip.cpp, AvFootprint.cpp,
// AvGhost.cpp, AvMannequin.cpp, the selection's AvSel.cpp and
// AvSelMarker.cpp).
//
// Nothing outside src/Avatar includes this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <cstring>

#include "App/UiMsgApi.h"
#include "Avatar/AvCharInt.h"
#include "Avatar/AvInt.h"
#include "Engine/Frame/FrApi.h"
inline constexpr uint32_t kAvStateBitsAnnounced = 0x80008892;

inline uint32_t AvBitsOfFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float AvFloatOfBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Posts a UI message: value as it stands (words, count: what it carries,
// kept for the tests).
void AvIfacePostUi(uint32_t code, uintptr_t value, const uint32_t *words, uint32_t count);
// Posts the words as the message's record.
void AvIfacePostWords(uint32_t code, const uint32_t *words, uint32_t count);
#if VD_TEST_BUILD
struct AvUiPostForTest {
    uint32_t code;
    uintptr_t value;
    uint32_t words[6];
    uint32_t count;
};
// The interface's posts, oldest first (the test clears them).
CArray<AvUiPostForTest> *AvUiPostsForTest();
#endif

// What the interface asks of the character client that its public face
// does not answer yet. Tests replace single entries.
struct AvIfaceQueries {
    // The relation class (1..6) the character client holds for the agent.
    uint32_t (*agentRelation)(AgentId agent);
    // The item the agent wields in slot 0 (main hand) or 1 (off hand), 0
    // when none.
    uint32_t (*wieldedItem)(AgentId agent, uint32_t slot);
};
extern AvIfaceQueries g_avIfaceWorld;
void AvIfaceQueriesReset();

// The avatar module's side of the Client floor's entries (AvIface.cpp,
// AvIfaceChar.cpp).
void AvIfaceSetPlayerAgent(uint32_t agentId);
void AvIfaceSetTarget(uint32_t agentId);
uint32_t AvIfaceIsCinematicRunning();
void AvIfaceCharCreate(uint32_t agentId, uint32_t characterKey, uint32_t playerNumber);
void AvIfaceCharRemove(uint32_t agentId);
void AvIfaceCharDataReset(uint32_t agentId);
void AvIfaceCharEffect8(uint32_t agentId, uint32_t relation);
void AvIfaceCharEquip(uint32_t agentId, uint32_t slot, uint32_t item);
void AvIfaceCharSetGlow(uint32_t agentId, uint32_t glow);
void AvIfaceCharSetLevel(uint32_t agentId, uint32_t level);
void AvIfaceCharSetLevelNow(uint32_t agentId, uint32_t level);
void AvIfaceCharSetAttackTiming(uint32_t agentId, uint32_t duration, uint32_t speed);
void AvIfaceCharQueueAction(uint32_t agentId, uint32_t code, uint32_t a, uint32_t b, uint32_t c);
void AvIfaceCharQueueEffect(uint32_t agentId, uint32_t code, uint32_t a, uint32_t b);
void AvIfaceQueueCallback(void (*function)());

// ---------------------------------------------------------------------------
// Later modules' steps the interface reaches.
// ---------------------------------------------------------------------------
// Ghosts (AvGhost.cpp, more in AvTrailInt.h): an effect model left
// standing at a place, ended by its duration or a kill; null while its
// model file is still loading.
struct AvGhost;
using AvGhostEnd = void (*)(AvGhost *ghost);
AvGhost *AvGhostCreateFromFile(uint32_t fileId, uint32_t sequenceId, float duration, const Vec3 &position,
                               uint32_t flags, AvGhostEnd onEnd);
void AvGhostKill(AvGhost *ghost);
// Selection markers and flags (AvSel.cpp, AvSelMarker.cpp; more in
// AvSelInt.h): the flag slots and the release callbacks of the flag and
// click marker ghosts. REQUIRES (FlagSetGhost): index <= 7.
void FlagRemove(uint32_t index);
void FlagSetGhost(uint32_t index, AvGhost *ghost);
void FlagReleased(AvGhost *ghost);
void SelClickMarkerReleased(AvGhost *ghost);
// Footprints (AvFootprint.cpp): the trail grid, null and 0 x 0 while
// there is none.
const uint8_t *AvFootprintTrail(uint32_t *columns, uint32_t *rows);
// Mannequins (AvMannequin.cpp).
void MannequinSetLook(uint32_t index, uint32_t value1, uint32_t value2, const uint32_t words[5],
                      const uint32_t numbers[5], const uint32_t bytes[5]);
void MannequinShow(uint32_t index, uint32_t on);
void MannequinPlace(uint32_t index, const float position[3], const float facing[2]);
// Equipment, colours and emote symbols of the character avatars
// (AvCharEquip.cpp; the rest in AvCharEquipInt.h).
void CharApplyTeamColors(AvChar *c);
void CharSetCompositeItem(AvChar *c, uint32_t slot, uint32_t item);
// The emote symbol of the id (agent event 11); its removal with the name
// plate decided again (agent event 12).
void CharNpcModel(AvChar *c, uint32_t modelId);
void CharClearStateEffects(AvChar *c);

// ---------------------------------------------------------------------------
// The shared records' operations by agent id (AvCharRecord.cpp): the
// record changes with or without an avatar; with one the matching effect is
// queued (vital 0 energy, 1 health).
// ---------------------------------------------------------------------------
// r = v + x; above 1 gives 1; below min(v, 0) gives min(v, 0).
float CharClampAdd(float v, float x);
// The fractions and rates rescaled to a new maximum (0: the start values).
void CharVitalRescale(IAgentView::CharVital *vital, uint32_t maximum);
void CharSetVitalRates(AgentId agentId, uint32_t vital, float capFraction, float capRate);
void CharSetVitalCurrentRate(AgentId agentId, uint32_t vital, float rate);
void CharSetVitalMax(AgentId agentId, uint32_t vital, uint32_t maximum);
void CharAddEnergy(AgentId agentId, uint32_t vital, float change);
// Both answer the applied change (flags 0x1 resp. 0x2 skip the record's).
float CharVitalChange(AgentId agentId, uint32_t source, uint32_t vital, float change, uint32_t value,
                      uint32_t flags);
float CharDamage(AgentId agentId, uint32_t source, float change, uint32_t value, uint32_t flags);
void CharSetLevel(AgentId agentId, uint32_t level);
void CharSetLevelQuiet(AgentId agentId, uint32_t level);
void CharSetProfessions(AgentId agentId, uint32_t primary, uint32_t secondary);
void CharSetTeam(AgentId agentId, uint32_t team);
void CharSetGuild(AgentId agentId, uint32_t guildId);
void CharSetGuildRefresh(AgentId agentId, uint32_t guildId);
void CharSetSpecialIdle(AgentId agentId, uint32_t index);
// firstForm 1: the avatar's dead flag follows at once (effect 17) and, without
// an avatar, the announced bits are always reported as changed; 0: effect 18.
void CharSetStateBits(AgentId agentId, uint32_t bits, uint32_t firstForm);
