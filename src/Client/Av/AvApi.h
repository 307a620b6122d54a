// The avatar interface as the Client floor calls it. The avatars live a
// floor above (src/Avatar), so every entry here forwards to the operations
// table the avatar module installs at start-up (AvInterfaceInstall). With
// none installed an entry does its least form: nothing is drawn and
// AvIsCinematicRunning answers 0. Test builds record every call either way.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// Character avatars by agent id.
void AvCharCreate(uint32_t agentId, uint32_t characterKey);
void AvCharCreatePlayer(uint32_t agentId, uint32_t characterKey, uint32_t playerNumber);
void AvCharRemove(uint32_t agentId);
void AvCharDataReset(uint32_t agentId);
// The relation class the avatar shows (1..6).
void AvCharEffect8(uint32_t agentId, uint32_t relation);
// The agent the avatar layer follows as the player's.
void AvSetPlayerAgent(uint32_t agentId);
// The agent an observer's view follows (0: none).
void AvSetTarget(uint32_t agentId);
uint32_t AvIsCinematicRunning();
// An observer's view follows the map marker (0: none); the selected target
// (0 in the least form).
void AvSetObservedMarker(uint32_t markerIndex);
uint32_t AvGetCurrentTarget();
// The attack timing of a character's avatar (both non-zero).
void AvCharSetAttackTiming(uint32_t agentId, uint32_t duration, uint32_t speed);
// Calls function when the avatar layer's action list reaches it: at once
// while the list is empty or not in use.
void AvQueueCallback(void (*function)());
// Runs callback at once while the avatar module shows no effects, else
// after the effects it is showing.
void AvRunDeferred(void (*callback)());

// 1 while the agent has a character avatar (made by AvCharCreate or
// AvCharCreatePlayer, until AvCharRemove).
uint32_t AvCharExists(uint32_t agentId);
// Both professions of a character (agent id not 0).
void AvSetCharProfessions(uint32_t agentId, uint32_t primary, uint32_t secondary);
// REQUIRES (the four below): the agent has an avatar.
void AvCharSetCharacterKey(uint32_t agentId, uint32_t characterKey);
void AvCharClearCharacterKey(uint32_t agentId);
// Avatar slots 0..8.
void AvCharEquip(uint32_t agentId, uint32_t avatarSlot, uint32_t itemId);
void AvCharUnequip(uint32_t agentId, uint32_t avatarSlot);
void AvCharSetStateBit(uint32_t agentId, uint32_t byte);
void AvCharSetNpcEffect(uint32_t agentId, uint32_t value);
// A world effect at a map point; the recording keeps the value, the int16
// and the two bytes packed {value, int16, first byte << 8 | second byte}.
void AvWorldEffect(float x, float y, uint32_t plane, uint32_t value, uint32_t number, uint32_t byte1,
                   uint32_t byte2);
// Mannequins by index: the recording keeps the index and the first two
// values (look) or the index alone.
void AvMannequinSetLook(uint32_t index, uint32_t value1, uint32_t value2, const uint32_t words[5],
                        const uint32_t numbers[5], const uint32_t bytes[5]);
void AvMannequinRemove(uint32_t index);
// Action 11 at a map point with three values (a character's avatar), and
// the same actions for a gadget agent's avatar (agent id not 0).
void AvCharQueueActionAt(uint32_t agentId, float x, float y, uint32_t plane, uint32_t value1, uint32_t value2,
                         uint32_t value3);
void AvGadgetActionAt(uint32_t agentId, float x, float y, uint32_t plane, uint32_t value1, uint32_t value2,
                      uint32_t value3);
void AvGadgetActionPair(uint32_t agentId, uint32_t value1, uint32_t value2);
// Plays a sound file at the avatar (the recording keeps the file id of a
// pseudo name); nothing without avatar.
void AvCharPlaySound(uint32_t agentId, const char16_t *name, uint32_t flags);
void AvMannequinPlace(uint32_t index, const float position[3], const float facing[2]);
// The avatar's reactions to an agent's statistics. Calls for an agent
// without avatar change the avatar module's per-character record or do
// nothing; those that change the record take no agent 0.
void AvCharRefreshLook(uint32_t agentId);
// Action and effect kinds with up to three parameters (a float's bits where
// the kind takes a float).
void AvCharQueueAction(uint32_t agentId, uint32_t kind, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0);
void AvCharQueueEffect(uint32_t agentId, uint32_t kind, uint32_t a = 0, uint32_t b = 0);
void AvCharMarkNextAction(uint32_t agentId);
void AvCharSetAura(uint32_t agentId, uint32_t aura, uint32_t on);
void AvCharAttachNpcEffect(uint32_t agentId, uint32_t id);
void AvCharDetachNpcEffects(uint32_t agentId);
void AvCharSetGlow(uint32_t agentId, uint32_t glow);
void AvCharSetLookWord(uint32_t agentId, uint32_t value);
// The music of a costume (indices 0..22) as the sound system's music
// context; other indices do nothing.
void AvSetMusicByCostume(uint32_t costume);
void AvCharSetLookShort(uint32_t agentId, uint32_t value);
void AvCharSetScale(uint32_t agentId, float scale);
// The level shown when the level-up effect plays (Now: at once).
void AvCharSetLevel(uint32_t agentId, uint32_t value);
void AvCharSetLevelNow(uint32_t agentId, uint32_t value);
// Bars 0 and 1.
void AvCharSetBars(uint32_t agentId, uint32_t bar, float fraction, float rateFraction);
void AvCharSetBarValue(uint32_t agentId, uint32_t bar, float value);
void AvCharSetBarRate(uint32_t agentId, uint32_t bar, float rate);
void AvCharSetBarLimit(uint32_t agentId, uint32_t bar, uint32_t value);
void AvCharSetVitalsFlags(uint32_t agentId, uint32_t flags);
void AvCharSetVitalsFlags2(uint32_t agentId, uint32_t flags);
void AvCharShowChange(uint32_t agentId, uint32_t other, float value, uint32_t stat10, uint32_t which);
void AvCharShowHit(uint32_t agentId, uint32_t other, uint32_t kind, float value, uint32_t stat10, uint32_t which);
void AvCharStat62(uint32_t agentId, uint32_t zero, float value);
void AvCharStat65(uint32_t agentId, uint32_t value);
void AvCharStat66(uint32_t agentId, uint32_t value);

// Item avatars by agent id, for the item client's agents of type 4 (the
// avatar module's AvItem* operations under the Client floor's names):
// create (an avatar of any other kind the agent had is replaced), the
// owner it shows (0: none), rebuild after the item changed, remove,
// carried by a living character (else removed), picked up by a carrier.
void AvItemAgentCreate(uint32_t agentId, uint32_t itemId);
void AvItemAgentSetOwner(uint32_t agentId, uint32_t owner);
void AvItemAgentRebuild(uint32_t agentId);
void AvItemAgentRemove(uint32_t agentId);
void AvItemAgentCarry(uint32_t agentId, uint32_t carrier);
void AvItemAgentPickUp(uint32_t itemAgent, uint32_t carrier);

// Gadget avatars by agent id, for the gadget client's agents of type 2 (the
// avatar module's AvGadget* operations under the Client floor's names):
// create with the definition index, remove, launch, team colour, mission
// team, the activation and idle sequences (with the gadget's state word),
// switched off or on. Calls for an agent without gadget avatar do nothing.
void AvGadgetAgentCreate(uint32_t agentId, uint32_t defIndex);
void AvGadgetAgentRemove(uint32_t agentId);
void AvGadgetAgentLaunch(uint32_t agentId);
void AvGadgetAgentSetTeam(uint32_t agentId, uint32_t team);
void AvGadgetAgentSetFlags(uint32_t agentId, uint32_t missionTeamKey);
void AvGadgetAgentPlayActivate(uint32_t agentId, uint32_t flags);
void AvGadgetAgentPlayIdle(uint32_t agentId, uint32_t flags);
void AvGadgetAgentSwitchOff(uint32_t agentId, uint32_t on);

// The avatar module's side of every entry above (null members do the least
// form). The table must outlive its installation.
struct AvOps {
    void (*charCreate)(uint32_t agentId, uint32_t characterKey);
    void (*charCreatePlayer)(uint32_t agentId, uint32_t characterKey, uint32_t playerNumber);
    void (*charRemove)(uint32_t agentId);
    void (*charDataReset)(uint32_t agentId);
    void (*charEffect8)(uint32_t agentId, uint32_t relation);
    void (*setPlayerAgent)(uint32_t agentId);
    void (*setTarget)(uint32_t agentId);
    uint32_t (*isCinematicRunning)();
    void (*charSetAttackTiming)(uint32_t agentId, uint32_t duration, uint32_t speed);
    void (*queueCallback)(void (*function)());
    void (*runDeferred)(void (*callback)());
    uint32_t (*charExists)(uint32_t agentId);
    void (*setCharProfessions)(uint32_t agentId, uint32_t primary, uint32_t secondary);
    void (*charSetCharacterKey)(uint32_t agentId, uint32_t characterKey);
    void (*charClearCharacterKey)(uint32_t agentId);
    void (*charEquip)(uint32_t agentId, uint32_t avatarSlot, uint32_t itemId);
    void (*charUnequip)(uint32_t agentId, uint32_t avatarSlot);
    void (*charSetStateBit)(uint32_t agentId, uint32_t byte);
    void (*charSetNpcEffect)(uint32_t agentId, uint32_t value);
    void (*worldEffect)(float x, float y, uint32_t plane, uint32_t value, uint32_t number, uint32_t byte1,
                        uint32_t byte2);
    void (*mannequinSetLook)(uint32_t index, uint32_t value1, uint32_t value2, const uint32_t words[5],
                             const uint32_t numbers[5], const uint32_t bytes[5]);
    void (*mannequinRemove)(uint32_t index);
    void (*charQueueActionAt)(uint32_t agentId, float x, float y, uint32_t plane, uint32_t value1, uint32_t value2,
                              uint32_t value3);
    void (*gadgetActionAt)(uint32_t agentId, float x, float y, uint32_t plane, uint32_t value1, uint32_t value2,
                           uint32_t value3);
    void (*gadgetActionPair)(uint32_t agentId, uint32_t value1, uint32_t value2);
    void (*charPlaySound)(uint32_t agentId, const char16_t *name, uint32_t flags);
    void (*mannequinPlace)(uint32_t index, const float position[3], const float facing[2]);
    void (*charRefreshLook)(uint32_t agentId);
    void (*charQueueAction)(uint32_t agentId, uint32_t kind, uint32_t a, uint32_t b, uint32_t c);
    void (*charQueueEffect)(uint32_t agentId, uint32_t kind, uint32_t a, uint32_t b);
    void (*charMarkNextAction)(uint32_t agentId);
    void (*charSetAura)(uint32_t agentId, uint32_t aura, uint32_t on);
    void (*charAttachNpcEffect)(uint32_t agentId, uint32_t id);
    void (*charDetachNpcEffects)(uint32_t agentId);
    void (*charSetGlow)(uint32_t agentId, uint32_t glow);
    void (*charSetLookWord)(uint32_t agentId, uint32_t value);
    void (*setMusicByCostume)(uint32_t costume);
    void (*charSetLookShort)(uint32_t agentId, uint32_t value);
    void (*charSetScale)(uint32_t agentId, float scale);
    void (*charSetLevel)(uint32_t agentId, uint32_t value);
    void (*charSetLevelNow)(uint32_t agentId, uint32_t value);
    void (*charSetBars)(uint32_t agentId, uint32_t bar, float fraction, float rateFraction);
    void (*charSetBarValue)(uint32_t agentId, uint32_t bar, float value);
    void (*charSetBarRate)(uint32_t agentId, uint32_t bar, float rate);
    void (*charSetBarLimit)(uint32_t agentId, uint32_t bar, uint32_t value);
    void (*charSetVitalsFlags)(uint32_t agentId, uint32_t flags);
    void (*charSetVitalsFlags2)(uint32_t agentId, uint32_t flags);
    void (*charShowChange)(uint32_t agentId, uint32_t other, float value, uint32_t stat10, uint32_t which);
    void (*charShowHit)(uint32_t agentId, uint32_t other, uint32_t kind, float value, uint32_t stat10,
                        uint32_t which);
    void (*charStat62)(uint32_t agentId, uint32_t zero, float value);
    void (*charStat65)(uint32_t agentId, uint32_t value);
    void (*charStat66)(uint32_t agentId, uint32_t value);
    void (*itemCreate)(uint32_t agentId, uint32_t itemId);
    void (*itemSetOwner)(uint32_t agentId, uint32_t owner);
    void (*itemRebuild)(uint32_t agentId);
    void (*itemRemove)(uint32_t agentId);
    void (*itemCarry)(uint32_t agentId, uint32_t carrier);
    void (*itemPickUp)(uint32_t itemAgent, uint32_t carrier);
    void (*observeMarker)(uint32_t markerIndex);
    uint32_t (*getTarget)();
    void (*gadgetCreate)(uint32_t agentId, uint32_t defIndex);
    void (*gadgetRemove)(uint32_t agentId);
    void (*gadgetLaunch)(uint32_t agentId);
    void (*gadgetSetTeam)(uint32_t agentId, uint32_t team);
    void (*gadgetSetFlags)(uint32_t agentId, uint32_t missionTeamKey);
    void (*gadgetPlayActivate)(uint32_t agentId, uint32_t flags);
    void (*gadgetPlayIdle)(uint32_t agentId, uint32_t flags);
    void (*gadgetSwitchOff)(uint32_t agentId, uint32_t on);
};
// Installs the table (null: back to the least forms).
void AvInterfaceInstall(const AvOps *ops);
const AvOps *AvInterfaceInstalled();
