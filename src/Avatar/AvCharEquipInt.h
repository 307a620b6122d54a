// Character equipment, stances and attachments: the two hand items and the
// weapon stance they give, the composite's slots, the weapon effect and
// glow models of the state bits, effect models linked to the character
// model, emote symbols, team and guild colouring, the glow table, the
// state bits' visible effects and the special idle.
//
// Nothing outside src/Avatar includes this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Avatar/AvCharInt.h"
#include "Base/files/File.h"

struct CpsEmblem;

inline constexpr uint32_t kCharItemTypeNone = 46;
// CharDetachAll's "keep no kind".
inline constexpr uint32_t kCharAttachKeepNone = 0xFFFFFFFFu;
// Link locations of the character model.
inline constexpr uint32_t kCharLinkDefault = 0x8ebf;
inline constexpr uint32_t kCharLinkMainHand = 0x5f19ea9b;
inline constexpr uint32_t kCharLinkOffHand = 0x932b878;
inline constexpr uint32_t kCharLinkGround = 0x9a20;
inline constexpr uint32_t kCharLinkBody = 0x2ae38f;
// Attachment kinds.
inline constexpr uint32_t kCharAttachSwing = 0;
inline constexpr uint32_t kCharAttachAura = 1;
inline constexpr uint32_t kCharAttachMapKind = 2;
inline constexpr uint32_t kCharAttachEmote = 3;
inline constexpr uint32_t kCharAttachDeath = 5;
inline constexpr uint32_t kCharAttachState = 6;
inline constexpr uint32_t kCharAttachKindCount = 11;  // 0..10
// State bits of the weapon effects (16..23 the main state, 24..30 the
// off-hand state) and of the glow.
inline constexpr uint32_t kCharStateWeaponEffects = 0x7fff0000;
inline constexpr uint32_t kCharStateGlow = 0x8000;
// The model effect of the team glow and of state bit 0x4.
inline constexpr uint32_t kCharEffectTeamGlow = 10;
inline constexpr uint32_t kCharEffectState3 = 3;
// The state effect's model (state bit 0x200).
inline constexpr uint32_t kCharFileStateEffect = 195371;

// The weapon stance of a main-hand and an off-hand item type (46 none);
// mainTest is the item client's answer for a type-6 main hand.
uint32_t CharWeaponStance(uint32_t mainType, uint32_t offType, uint32_t mainTest);
// The weapon sound class of a main-hand type; soundKind is the item's sound
// kind (read for types 22 and 26).
uint32_t CharWeaponSoundClass(uint32_t mainType, uint32_t soundKind);
// The link location an attachment model of the kind takes (index 1: the
// second model of kinds 4, 5 and 7), before the character set's check.
uint32_t CharAttachLinkOf(uint32_t kind, uint32_t index, uint32_t ownAttach);
// The number of models an attachment of the kind makes (1 or 2).
uint32_t CharAttachModelCount(uint32_t kind);

void CharSetWeapons(AvChar *c, uint32_t mainItem, uint32_t offItem);
// Item 0 empties the slot (CharUnequip).
void CharEquip(AvChar *c, uint32_t slot, uint32_t item);
void CharUnequip(AvChar *c, uint32_t slot);
void CharApplyWeaponEffects(AvChar *c);
void CharApplyWeaponGlow(AvChar *c);
// Flags: 1 no second non-fading attachment of the kind and key; 2 make the
// model even while its file is still loading. Returns the models made.
uint32_t CharAttach(AvChar *c, uint32_t kind, uint32_t key, FileName file, float scale, uint32_t flags);
uint32_t CharAttachFile(AvChar *c, uint32_t kind, uint32_t key, uint32_t archiveFileId, float scale,
                        uint32_t flags);
// Non-fading attachments of the kind and key: those with fading models
// fade and go at timed event 21, the others go at once.
void CharDetach(AvChar *c, uint32_t kind, uint32_t key);
// CharDetach for every key of the kind.
void CharDetachKind(AvChar *c, uint32_t kind);
// Every attachment whose kind is not keep (kCharAttachKeepNone: all).
void CharDetachAll(AvChar *c, uint32_t immediate, uint32_t keep);
// Removes the fading attachments of the kind and key (timed event 21).
void CharDetachFaded(AvChar *c, uint32_t kind, uint32_t key);
// Effect 0: the aura's model as kind 1 keyed by the aura (on), or its end.
void CharAuraEffect(AvChar *c, uint32_t auraId, uint32_t on);
void CharShowEmote(AvChar *c, uint32_t emote);
void CharHideEmote(AvChar *c);
void CharSetTeamColors(AvChar *c, uint32_t on);
void CharSetGlow(AvChar *c, uint32_t glow);
// Effects 17 and 18: the visible effects of the changed groups, then the
// copy's bits and the state-bits notice.
void CharApplyStateBits(AvChar *c, uint32_t bits);
// The special idle of the record's index (on) or its end (off).
void CharPlaySpecialIdle(AvChar *c, uint32_t on);
// Players on map kinds 3 and 19 wear the map-kind effect.
void CharAttachMapKindEffect(AvChar *c);

// What the equipment asks of the item and guild clients and of the model
// module. The defaults ask them; tests replace single entries.
struct AvCharEquipQueries {
    // The item client's test of a type-6 main-hand item.
    uint32_t (*itemTest)(uint32_t itemId);
    // 1 and the guild's emblem.
    uint32_t (*guildEmblem)(uint32_t guildId, CpsEmblem *out);
    // Nonzero when the model file is ready in the preload cache.
    uint32_t (*modelReady)(FileName file);
    HModel (*modelCreate)(FileName file, uint32_t buildFlags);
    void (*modelLink)(HModel parent, uint32_t linkId, HModel child, uint32_t flags);
    void (*modelUnlink)(HModel parent, uint32_t linkId, HModel child);
    // Seconds until the model has faded out (it starts fading).
    float (*modelFadeTime)(HModel model);
    // The character model's link scale (1.0 when it gives none).
    float (*linkScale)(HModel model);
    void (*modelEffect)(HModel model, uint32_t effect, uint32_t on);
    void (*modelEffectColor)(HModel model, const float rgba[4]);
    // The composite's decorations (reset, guild emblem, team colour alone)
    // and slots; a null composite takes nothing.
    void (*compositeReset)(HComposite composite);
    void (*compositeEmblem)(HComposite composite, const CpsEmblem *emblem, uint32_t team);
    void (*compositeTeam)(HComposite composite, uint32_t team);
    void (*compositeSlot)(HComposite composite, uint32_t slot, uint32_t item);
};
extern AvCharEquipQueries g_avEquip;
void AvCharEquipQueriesReset();
