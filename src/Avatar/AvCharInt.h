// Character avatars: the avatar of every living character agent (players,
// non-player characters, heroes, pets), its shared per-character record
// that outlives it, the character module's state and pools, and what the
// character avatar asks of its animation and queues.
//
// Nothing outside src/Avatar includes this header.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Avatar/AvInt.h"
#include "Engine/Mdl/CpsApi.h"

namespace IAgentView {

class CAnimSet;
struct CharStatusBar;

// A regenerating vital of a character (energy or health). The shown value
// is the smaller of the current and the cap fraction.
struct CharVital {
    float capRate = 0.0f;      // per second
    float currentRate = 0.0f;  // per second
    float capFraction = 1.0f;
    float currentFraction = 1.0f;
    uint32_t maximum = 0;
};

// The per-character record kept by agent id from the first report of the
// character until its avatar goes (or module shutdown); a new avatar
// starts from it.
struct CCharData {
    uint16_t guildId = 0;
    uint8_t primaryProfession = 0;
    uint8_t secondaryProfession = 0;
    uint8_t level = 255;  // 255: no level yet
    uint8_t team = 0;     // team colour index; 0 = none
    uint8_t specialIdle = 0;
    CharVital energy;
    CharVital health;
    uint32_t stateBits = 0;  // 0x10 dead
};

// Effect models linked to the character model (two for kinds 4, 5 and 7).
struct LinkObject {
    CListLink link;
    uint32_t kind = 0;    // attachment kind (0 swing, 1 aura, 2 map kind, 3 emote, 5 death, 6 state, 7..10 weapon)
    uint32_t key = 0;     // the aura or emote id, or 0
    uint32_t fading = 0;  // its removal waits for timed event 21
    HModel models[2] = {};
    uint32_t linkIds[2] = {};  // the link location each model hangs at
};

class CChar;

// An effect model spawn of a character avatar, made at once when its model
// file is loaded and otherwise kept in the module's pending list until the
// preload cache has the file (AvCharEffect.cpp).
struct PendingGhost {
    CChar *owner = nullptr;
    float ownerArgument = 0.0f;  // the ghost's duration; +infinity for sequence spawns
    uint32_t fileId = 0;         // archive file id, 0 for a plain path
    const char16_t *name = nullptr;  // borrowed while submitted; null while waiting
    CListLink link;
    uint32_t spawnFlags = 0;     // kCharSpawn...
    uint32_t sequenceId = 0;     // the ghost's sequence, 0 its first
    uint32_t secondValue = 0;    // a team colour given to the ghost when not 0
    uint32_t ghostFlags = 0;     // AvGhostFlags; 2 is always added
    uint32_t buildFlags = 0;     // model build flags; 2 is always added
    Vec3 position = {};
    AgentId target = 0;
};

class CChar : public CAgent {
public:
    // The template avatar has agent id 0 and no character.
    CChar(AgentId agentId, uint32_t category, uint32_t characterKey, uint32_t mode, uint32_t playerNumber);
    ~CChar() override;

    void MarkerColor(uint32_t selected, uint32_t out[2]) override;
    void NamePlate(NamePlateRecord *name, NamePlateRecord *title) override;
    void Update(float elapsed) override;
    void Refresh() override;
    uint32_t RayHit(const Vec3 &origin, const Vec3 &direction, float maxDistance, float *distance) override;
    uint32_t AnimStep(uint32_t culled, float elapsed, CArray<HGrModel> *models) override;
    uint32_t Filter(uint32_t filter, uint32_t *weight) override;
    void Event(CTrigger *trigger) override;

    CList<ActionChar> actions;  // pending, through queueLink, oldest first
    CList<ActionChar> held;     // taken, waiting for a timed event, through queueLink
    CList<EffectChar> effects;  // queued effects, through firstLink
    uint32_t currentAction = 63;  // 63: none
    float animScale = 1.0f;
    CAnimSet *animSet = nullptr;
    CAnimSet *overrideSet = nullptr;  // the transformation's, used instead when set
    float attackDuration = 0.0f;
    float attackSpeed = 1.0f;
    uint32_t characterKey = 0;
    uint32_t transformKey = 0;  // 0: not transformed
    HComposite composite{};     // the own composite (a player composite for players)
    HComposite transformComposite{};
    HModel ownModel{};          // the own composite's model, kept while transformed
    float ownScale = 1.0f;      // and its scale
    CCharData *data = nullptr;  // the shared record
    CCharData copy;             // the avatar's own copy of it
    uint32_t charFlags = 0;     // the character avatar's flag word (kCharFlag...)
    uint32_t actionState = 0;   // action state bits (animation and queues)
    float alphaNow = 1.0f;
    float alphaTarget = 1.0f;
    float alphaRate = 0.0f;     // per second
    uint32_t statusBarColor = 0;
    CharStatusBar *statusBar = nullptr;  // made the first time it is drawn
    CList<LinkObject> attachments;  // through link
    HSound voiceSound{};
    uint32_t playerNumber = 0;  // 0 for non-player characters
    float seqLength = 0.0f;
    uint32_t seqId = 0;
    int32_t seqIndex = -1;
    HShadow shadow{};  // while it casts one
    CArray<HSound> followingSounds;
    HSound ambientSound{};
    CList<CTrigger> timedEvents;  // through ownerLink
    uint8_t statusDot = 0;
    uint8_t mode = 1;  // 1..6
    uint8_t weaponSoundClass = 0;
    uint8_t missileStreakKind = 0;
    uint16_t castingSkill = 0;
    uint8_t stance = 0;  // 0..11
    uint8_t mainHandType = 46;  // 46: none
    uint8_t offHandType = 46;
    uint32_t mainHandItem = 0;  // item ids in full: the item table is not bounded by 16 bits
    uint32_t offHandItem = 0;
    uint32_t nextIdle = 0;  // scratch of the animation: the idle variant chosen
};

}  // namespace IAgentView

using AvChar = IAgentView::CChar;
using AvCharStatusBar = IAgentView::CharStatusBar;

// The character avatar's flag word.
enum AvCharFlags : uint32_t {
    kCharFlagCombat = 0x1,
    kCharFlagEmote = 0x2,
    kCharFlagOwnPlayer = 0x4,
    kCharFlagDead = 0x8,
    kCharFlagTalk = 0x10,  // the character offers talk in an outpost
    kCharFlagDeathEffects = 0x40,
    kCharFlagDeathGhost = 0x80,
    kCharFlagAppearance6 = 0x200,
    kCharFlagTeamGlow = 0x400,
    kCharFlagGlowTable = 0x800,
    kCharFlagNoTeamColor = 0x1000,
    kCharFlagHitFlash = 0x2000,
    kCharFlagInWater = 0x4000,
    kCharFlagDeepWater = 0x8000,
    kCharFlagDying = 0x10000,
    kCharFlagParty = 0x20000,
    kCharFlagSpecialIdle = 0x40000,
    kCharFlagRestartSeq = 0x100000,
    kCharFlagNewSeq = 0x200000,
    kCharFlagControlled = 0x400000,
};

// State bits of the shared record.
inline constexpr uint32_t kCharStateEffect3 = 0x4;
inline constexpr uint32_t kCharStateDead = 0x10;
inline constexpr uint32_t kCharStateStateEffect = 0x200;
inline constexpr uint32_t kCharStateSpecialIdle = 0x1000;

// The bounds of a composite's scale (exclusive); data outside is clamped.
inline constexpr float kCharScaleMin = 0.05f;
inline constexpr float kCharScaleMax = 20.0f;

// ---------------------------------------------------------------------------
// What the character avatars ask of the character, mission, guild and party
// clients. The defaults ask those modules where they are wired (neutral
// answers for the equipment, guild tag, party, title and team queries, not
// wired yet); tests replace single entries.
// ---------------------------------------------------------------------------
struct AvCharEquipPiece {
    uint32_t fileId;  // low 16 bits: composite id; high 16 bits: item flags
    uint32_t dye;
};
struct AvCharQueries {
    // The 8-word character record of a key (word 4 the flag word), or null.
    const uint32_t *(*characterData)(uint32_t characterKey);
    // The level byte of the agent's character record.
    uint32_t (*characterLevel)(AgentId agent);
    // 1 and the appearance word when the character client holds a player
    // appearance for the agent.
    uint32_t (*playerAppearance)(AgentId agent, uint32_t playerNumber, uint32_t *appearance);
    // The five equipment pieces the character client reports for the agent;
    // 0 without any.
    uint32_t (*equipment)(AgentId agent, AvCharEquipPiece pieces[5]);
    const char16_t *(*agentName)(AgentId agent);
    uint32_t (*ownPlayerNumber)();
    uint32_t (*teamCount)();          // the mission's team count
    uint32_t (*playerInfoWord1)(uint32_t playerNumber);
    uint32_t (*hideOwnTag)();
    uint32_t (*playerTitle)(uint32_t playerNumber);  // 0: none
    TextString (*titleText)(uint32_t title, uint32_t appearanceField6);
    // 1 when the guild has a tag; the tag is an argument of the name text.
    uint32_t (*guildTag)(uint32_t guildId, const char16_t **tag);
    uint32_t (*ownGuildId)();
    uint32_t (*guildRelationRank)(uint32_t guildId);
    uint32_t (*partyHasPlayer)(uint32_t playerNumber);
    uint32_t (*partyHasHero)(AgentId agent);
    uint32_t (*missionHasAlly)(AgentId agent);
    uint32_t (*isAlly)(AgentId agent);
    uint32_t (*preferenceFlag)(uint32_t flag);
    float (*referenceHeight)();
    uint32_t (*teamColor)(uint32_t team, uint32_t alternate);  // ARGB
    // The composite makers (CpsPlayerCreate, CpsMonsterCreate).
    HComposite (*playerComposite)(uint32_t flags, uint32_t detail, uint32_t appearance, const Vec3 &position,
                                  HModel *model, float *scale);
    HComposite (*monsterComposite)(uint32_t agentId, uint32_t characterKey, const Vec3 &position, HModel *model,
                                   float *scale);
};
extern AvCharQueries g_avCharWorld;
void AvCharQueriesReset();

// ---------------------------------------------------------------------------
// The character module (AvCharModule.cpp): the shared records by agent id,
// the pools and the template avatar.
// ---------------------------------------------------------------------------
struct AvCharModuleState {
    CArray<IAgentView::CCharData *> data;  // by agent id
    CNodePool dataPool{};
    CNodePool linkPool{};
    CNodePool ghostPool{};
    AvChar *templateAvatar = nullptr;
    uint32_t lastActionCode = 0;
    AgentId lastActionAgent = 0;
    uint32_t lastActionFlag = 0;
};
extern AvCharModuleState g_avChar;

// The agent's record, made (level 255, vitals at their start) when missing.
IAgentView::CCharData *CharDataGet(AgentId agentId);
// The agent's record or null.
IAgentView::CCharData *CharDataFind(AgentId agentId);
// Guild, professions, team and state bits 0, level 255, both vitals at their
// start; the special idle stays. Nothing without a record.
void CharDataReset(AgentId agentId);
// Advances the vitals of every record.
void CharDataRegenAll(float elapsed);
// Queries by agent id with the neutral answer when no record exists.
uint32_t CharDataGetLevel(AgentId agentId);          // 255
uint32_t CharDataGetStateBits(AgentId agentId);      // 0
uint32_t CharDataGetProfession(AgentId agentId, uint32_t index);  // 0
uint32_t CharDataHasLevel(AgentId agentId);          // 0
// which 0 energy, 1 health: {shown 0..1, maximum, current rate, cap
// fraction (0 when negative), state bits}; {1, 0, 0, 0, 0} without a record.
struct CharVitalInfo {
    float shown;
    uint32_t maximum;
    float rate;
    float cap;
    uint32_t stateBits;
};
void CharGetVitalInfo(AgentId agentId, uint32_t which, CharVitalInfo *out);
// One vital's regeneration step.
void CharVitalAdvance(IAgentView::CharVital *vital, float elapsed);
float CharVitalShown(const IAgentView::CharVital &vital);
IAgentView::LinkObject *CharLinkAlloc();
void CharLinkFree(IAgentView::LinkObject *link);
// The template avatar (effects addressed to no agent); null outside a map.
AvChar *CharGetTemplate();

// ---------------------------------------------------------------------------
// The character avatar (AvChar.cpp).
// ---------------------------------------------------------------------------
// Makes the avatar and enters it in the table; null when the table refuses.
AvChar *CharCreate(AgentId agentId, uint32_t characterKey, uint32_t mode, uint32_t playerNumber);
void CharCreateModel(AvChar *c);
uint32_t CharGetColor(const AvChar *c, uint32_t alternate);
// The encoded name text.
TextString CharGetLabel(const AvChar *c);
// The hit-sound flags of the model's part (8 when none).
uint32_t CharGetHitFlags(const AvChar *c, uint32_t part);
void CharSetAlpha(AvChar *c, float alpha, uint32_t milliseconds);
void CharTransform(AvChar *c, uint32_t characterKey);
void CharTransformEnd(AvChar *c);
// Both outs start null.
void CharBuildPreview(const AvChar *c, HModel *model, HComposite *composite);
// The composite's scale, clamped into (0.05, 20) with a line.
float CharCheckScale(float scale);
// The party flag decided again.
void CharUpdatePartyFlag(AvChar *c);
AvChar *CharFromAgent(AgentId agentId);  // the character avatar or null
// Detaches every attachment at once (their models close).
void CharAttachmentsReleaseAll(AvChar *c);
// The flag word of the avatar's character record (0 without one).
uint32_t AvCharRecordFlags(const AvChar *c);

// ---------------------------------------------------------------------------
// Animation and queues (the animation's and queues' own files), as the
// character avatar calls them.
// ---------------------------------------------------------------------------
IAgentView::CAnimSet *CAnimSetGet(HModel model, uint32_t withSpecialIdles);
void CAnimSetRelease(IAgentView::CAnimSet *set);
// 1 with the sequence to play for an action in a stance.
uint32_t CAnimSetFind(IAgentView::CAnimSet *set, uint32_t stance, uint32_t action, uint32_t *sequenceId,
                      int32_t *sequenceIndex);
void CharStartAction(AvChar *c, uint32_t action, uint32_t sequenceId, int32_t sequenceIndex, float duration);
// Looks the action up in the avatar's set (the override set when there is
// one) for its stance and starts it at natural speed; 0 when the set has no
// sequence for it.
uint32_t CharStartNatural(AvChar *c, uint32_t action);
// The priority of an action of the action table (0..62).
uint32_t CharActionPriority(uint32_t action);
uint32_t CharChooseMovementAction(AvChar *c);
uint32_t CharChooseIdleAction(AvChar *c);
void CharScheduleIdleVariant(AvChar *c);
// The idle variant's special idle: a random one of the set's, as action 12.
void CharPlayRandomSpecialIdle(AvChar *c);
void CharVoiceUpdate(AvChar *c);
void CharStopVoiceSound(AvChar *c);
// Slot 6 and slot 8.
uint32_t CharAnimStep(AvChar *c, uint32_t culled, float elapsed, CArray<HGrModel> *models);
void CharRunTimerEvent(AvChar *c, IAgentView::CTrigger *trigger);
// The queues: effects that wait for no action, one step of the action
// queue, every queued effect, everything at once.
void CharRunReadyEffects(AvChar *c);
void CharStepActions(AvChar *c, float elapsed);
void CharRunAllEffects(AvChar *c);
void CharFlushQueues(AvChar *c);
void CharLeaveCombat(AvChar *c);

// ---------------------------------------------------------------------------
// Vitals, damage, death and the status bar (AvCharVital.cpp,
// AvCharVitalEffect.cpp).
// ---------------------------------------------------------------------------
// What the queued effects show when they run (the queue's default seam):
// vitals, numbers, level-ups, attack results, and the other modules' codes.
void CharShowEffect(AvChar *c, const IAgentView::EffectChar *effect);
// The health change display: who sees it, the floating number, the damage
// monitor message or the screen flash, then the copy's health unless dead.
void CharHealthDisplay(AvChar *c, AgentId source, float display, float applied, uint32_t value, uint32_t heal);
// State bit 0x10 set or cleared; both read the copy's bits from before the
// change (a report that does not change the bit is logged and ignored).
void CharDeath(AvChar *c);
void CharResurrect(AvChar *c);
void CharHitFlash(AvChar *c, uint32_t on);
// The status bar: the shared bar material and marker model (module init and
// shutdown), the bobbing angle, one bar per avatar.
void CharStatusBarInit();
void CharStatusBarShutdown();
void CharStatusBarAdvance(float elapsed);
void CharStatusBarRelease(AvChar *c);
void CharStatusBarSetFraction(AvChar *c, float fraction);
void CharStatusBarSetStyle(AvChar *c, uint32_t style);
void CharStatusBarSetColor(AvChar *c, uint32_t color);
// The fraction the quads were last built for (1.0 before any).
float CharStatusBarGetFraction(const AvChar *c);
// The animation step's part: the bar (and marker) join the draw list when
// the avatar shows one. 1 when it drew.
uint32_t CharStatusBarStep(AvChar *c, CArray<HGrModel> *models);
// The quads of a bar: 16 vertices of (x, y, z, u0, v0, u1, v1).
inline constexpr uint32_t kCharBarVertices = 16;
inline constexpr uint32_t kCharBarFloats = 7;
void CharStatusBarBuildQuads(float fraction, uint32_t style, float out[kCharBarVertices][kCharBarFloats]);
// 1 when the avatar draws its bar this frame (health, markers, distance).
uint32_t CharStatusBarWanted(const AvChar *c);
#if VD_TEST_BUILD
// The floating health numbers shown, oldest first (the test clears them).
struct CharFloatForTest {
    AgentId agent;
    int32_t number;
    uint32_t value;
    AgentId source;
    uint32_t color;
};
CArray<CharFloatForTest> *CharFloatsForTest();
#endif

// ---------------------------------------------------------------------------
// Effect models (AvCharEffect.cpp, AvCharEffectFx.cpp): the short-lived
// models a character shows (level-up bursts, heal glows, impacts, skill and
// death effects, splashes, missiles), linked to its model or standing as
// ghosts. A spawn whose model file is not loaded yet waits in one module
// list until the preload cache has it (CharRunPendingSpawns, each frame).
// ---------------------------------------------------------------------------
struct AvGhost;

enum CharSpawnFlags : uint32_t {
    kCharSpawnAttach = 0x1,  // linked to the owner's model when the model names an attach location
    kCharSpawnScale = 0x2,   // the ghost scales by the owner's radius / 14
    kCharSpawnFollow = 0x4,  // the ghost follows the owner
    kCharSpawnFixed = 0x8,   // the ghost stands at the record's position
};
// Waiting spawns kept per owner; the oldest goes (with a line) beyond.
inline constexpr uint32_t kCharSpawnPendingCap = 64;
// The ripple loop's sequences in water: moving and standing.
inline constexpr uint32_t kCharRippleMoving = 0x58ef8db8u;
inline constexpr uint32_t kCharRippleStanding = 0xc45a93e0u;

// What the effect models ask of the model, map and mission modules. The
// defaults ask those modules (the map offers no water kind yet: 0, none);
// tests replace single entries.
struct AvCharEffectQueries {
    // Nonzero when the model is ready; starts its load otherwise.
    uint32_t (*preload)(const char16_t *name);
    HModel (*createModel)(const char16_t *name, const Vec3 &position, uint32_t buildFlags);
    uint32_t (*attachLocation)(HModel model);
    uint32_t (*fileFlags)(HModel model);
    uint32_t (*modelFlags)(HModel model);
    void (*link)(HModel parent, uint32_t linkId, HModel child, uint32_t options);
    // 1 while the mission client reports an isolated region (alternate art).
    uint32_t (*isolatedRegion)();
    // The effect table's record {index, file, alternate file, -} of an id
    // below 2077.
    const struct EffectDef *(*effect)(uint32_t effectId);
    uint32_t (*waterKind)();  // 0..3
    // AvProjLaunch: a missile from one point to another in the time.
    struct AvProjectile *(*launch)(const char16_t *name, const Vec3 &from, const Vec3 &to, float time,
                                   uint32_t flags);
};
extern AvCharEffectQueries g_avCharEffect;
void AvCharEffectQueriesReset();

// The archive file of an effect id (0 for none or an id past the table).
uint32_t CharEffectFile(uint32_t effectId);
// A spawn record of the owner at its position (to be submitted).
IAgentView::PendingGhost *CharSpawnAlloc(AvChar *owner);
// Spawns the record now, or keeps it until its file is loaded.
void CharSubmitSpawn(IAgentView::PendingGhost *spawn);
void CharSpawnEffect(AvChar *c, uint32_t fileId, AgentId target);
void CharSpawnEffectNamed(AvChar *c, const char16_t *name, AgentId target);
void CharSpawnSequenceEffect(AvChar *c, const char16_t *name, AgentId target, uint32_t sequenceId, float duration,
                             uint32_t ghostFlags);
// An archive file at the owner with the given spawn and ghost flags.
void CharSpawnEffectFlags(AvChar *owner, uint32_t fileId, uint32_t spawnFlags, uint32_t ghostFlags);
// The waiting spawns of an owner (null: all of them).
uint32_t CharSpawnPendingCount(const AvChar *owner);
// The avatar goes: its spawns and those aimed at its agent are freed.
void CharSpawnsForget(AvChar *c);
// The owner's waiting loop spawns (keyed ghosts) are dropped.
void CharSpawnLoopsForget(AvChar *c);
// Frees every waiting spawn and empties the ghost array (module shutdown).
void CharEffectModuleShutdown();
#if VD_TEST_BUILD
// The ghost the last spawn made (null when none since the last call).
AvGhost *CharSpawnLastGhostForTest();
#endif
// The ghost array of death effects: one ghost per agent, released on removal.
void CharGhostArrayAdd(AgentId agent, AvGhost *ghost);
void CharGhostArrayRemove(AgentId agent);
AvGhost *CharGhostArrayFind(AgentId agent);
// Effect codes 9 (for an owner agent) and 10 (at a ground position, on the
// template avatar).
void CharEffectById(AvChar *c, const IAgentView::EffectChar *e);
void CharPreloadSkillEffects(uint32_t skillId);
// A skill's activation or use: preloads and spawns its effects.
void CharSpawnSkillEffects(AvChar *c, uint32_t skillId, AgentId target);
// Entry 1..20 of the emote effect list (other entries and entry 8: none).
void CharSpawnEmoteEffect(AvChar *c, uint32_t entry, AgentId target);
// The profession death effects of a code-5 sequence; answers the sequence
// to play (the plain death when no death effect was made).
uint32_t CharDeathEffects(AvChar *c, uint32_t sequenceId, uint32_t flags);
void CharSpawnImpact(AvChar *victim, AgentId attacker, uint32_t kind);
// A held code-11 action's missile.
void CharLaunchMissile(AvChar *c, const IAgentView::ActionChar *action);
void CharDrawStreak(AvChar *c, uint32_t style, float duration);
// Water: the splash and ripple loop on entering; the loop's sequence as
// the character moves (1) or stands (0); the loop ends.
void CharWaterEnter(AvChar *c);
void CharGhostLoopMoving(AvChar *c, uint32_t moving);
void CharGhostLoopStop(AvChar *c);

