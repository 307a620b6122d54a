// Character animation and the character action and effect queues: the
// animation sets shared per model file, the stance, action and timed-event
// tables, the sequence look-up, starting actions and sequences, the timed
// events of a character avatar, and the queues that show what the server
// reports in order and at its time.
//
// The animation and queue state lives in the character avatar
// (AvCharInt.h, IAgentView::CChar); the functions taking one are defined in
// AvCharAnim.cpp and AvCharQueue.cpp.
//
// Nothing outside src/Avatar includes this header.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>
#include <limits>

#include "App/UiMsgApi.h"
#include "Avatar/AvCharInt.h"
#include "Avatar/AvInt.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"

// ---------------------------------------------------------------------------
// Stances, actions and timed events
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCharStanceCount = 12;
inline constexpr uint32_t kCharStanceFallbacks = 7;
inline constexpr uint32_t kCharActionCount = 63;
inline constexpr uint32_t kCharActionNone = 63;
inline constexpr uint32_t kCharEventTypeCount = 22;
inline constexpr uint32_t kCharSeqEventNone = 22;  // no sequence event kind
inline constexpr float kCharNaturalSpeed = std::numeric_limits<float>::infinity();

// One stance: its letter, the letter's index in the sequence id, and seven
// fallback stances in order of preference.
struct CharStanceRow {
    char letter;
    uint8_t letterIndex;
    uint8_t fallbacks[kCharStanceFallbacks];
};
extern const CharStanceRow kCharStances[kCharStanceCount];

// Name ids below 0 other than -1 are passed on as they are.
inline constexpr uint32_t kCharNameNone = 0xFFFFFFFFu;

// One character action.
struct CharActionRow {
    uint32_t nameA;
    uint32_t nameB;
    uint32_t priority;
    uint32_t ownStanceFirst;  // pass 0 tries only the own stance
    uint32_t ownBits;         // action state bits the action owns
    uint32_t extraBits;       // further bits it sets
    uint32_t keeps20;         // keeps action state bit 0x20
    uint32_t playFlags;       // given to the model when its sequence starts
};
extern const CharActionRow kCharActions[kCharActionCount];

// One timed-event type.
struct CharEventRow {
    uint32_t seqEventKind;  // kCharSeqEventNone: none
    uint32_t stateBits;     // action state bits set while one is pending
    uint32_t runOnFlush;    // 1: runs when the queues are flushed; 0: dropped
};
extern const CharEventRow kCharEvents[kCharEventTypeCount];

// Timed-event types.
enum CharEventType : uint32_t {
    kCharEvtNone0 = 0,
    kCharEvtCombatEnd = 1,
    kCharEvtAttachEffect = 2,
    kCharEvtSeqEnd = 3,
    kCharEvtSwingPhase = 4,
    kCharEvtSkillPhase = 5,
    kCharEvtRelease6 = 6,
    kCharEvtRelease7 = 7,
    kCharEvtRelease8 = 8,
    kCharEvtIdleVariant = 9,
    kCharEvtFootstep = 10,
    kCharEvtHitFlashEnd = 13,
    kCharEvtMissile = 14,
    kCharEvtGadget = 16,
    kCharEvtHitSound = 18,
    kCharEvtKnockDown = 19,
    kCharEvtDetachFaded = 21,
};

// Action state bits (CharAnimState::stateBits).
enum CharActionStateBits : uint32_t {
    kCharStateCasting = 0x1,
    kCharStateCombatMusic = 0x2,
    kCharStateNoClamp = 0x4,    // the current sequence started without play flag 4
    kCharStateMoving = 0x8,
    kCharStateKnockDown = 0x10,
    kCharStateKeep20 = 0x20,
    kCharStateSeqEndPending = 0x40,
    kCharStateFootstepPending = 0x80,
    kCharStateSwingPending = 0x100,
    kCharStateSkillPending = 0x200,
    kCharStateHeld = 0x400,     // an action is held: the queue waits
};

// Sequence ids the animation names.
inline constexpr uint32_t kCharSeqTalk = 0x339ec012;
inline constexpr uint32_t kCharSeqDeath = 0x43394f1d;
inline constexpr uint32_t kCharSeqDeathPlain = 0x31939cbb;

// The sequence id of a stance letter for a base (modulo 2^32).
constexpr uint32_t CharStanceSequenceId(uint32_t base, uint32_t letterIndex) {
    return base * 23u + letterIndex - 0x20000000u;
}

// ---------------------------------------------------------------------------
// Animation sets: one per model file, shared and reference counted; the
// cache keeps a set 60 s after its last user released it.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAnimSetCacheEntries = kCharActionCount * kCharStanceCount;  // 756
inline constexpr uint16_t kAnimSetNotLooked = 0;
inline constexpr uint16_t kAnimSetNoSequence = 0xFFFF;
inline constexpr uint32_t kAnimSetMaxGroups = 65534;  // kept; more are dropped with a line
inline constexpr uint32_t kAnimSetNameChars = 260;
inline constexpr uint32_t kAnimSetKeepMs = 60000;
inline constexpr uint32_t kAnimSetSweepMs = 15000;

struct AnimSeqGroup {
    uint32_t id;
    uint32_t first;  // first sequence index
    uint32_t count;
};

namespace IAgentView {
class CAnimSet {
public:
    CHashLink hashLink;     // the cache's table
    CListLink unusedLink;   // the cache's list of unreferenced sets
    uint32_t refCount = 0;  // the cache holds one
    uint32_t unusedSinceMs = 0;
    char16_t name[kAnimSetNameChars] = {};
    // 0 not looked up yet, 0xFFFF no sequence, else the group index + 1
    // (so that neither group 0 nor group 255 reads as a marker).
    uint16_t lookup[kAnimSetCacheEntries] = {};
    CArray<AnimSeqGroup> groups;
    CArray<uint32_t> specialIdles;
    uint32_t specialIdlesBuilt = 0;
    CArray<uint32_t> linkIds;  // ascending
};
}  // namespace IAgentView

using AvAnimSet = IAgentView::CAnimSet;

// The set of the model's file, new or shared; adds a reference.
AvAnimSet *CAnimSetGet(HModel model, uint32_t withSpecialIdles);
void CAnimSetRelease(AvAnimSet *set);
// The sequence for an action in a stance: 1 with its id and index (an index
// chosen at random among several of the id); 0, *id 0 and *index -1 when
// there is none. REQUIRES: stance < 12, action < 63.
uint32_t CAnimSetFind(AvAnimSet *set, uint32_t stance, uint32_t action, uint32_t *id, int32_t *index);
// The cached group of (action, stance) without the random choice: the group
// index, or -1 when there is none (computes it when needed).
int32_t CAnimSetLookupGroup(AvAnimSet *set, uint32_t stance, uint32_t action);
// The first sequence of a base in the stance, its first fallback, its second
// fallback or stance 0.
uint32_t CAnimSetFindBase(const AvAnimSet *set, uint32_t stance, uint32_t base, int32_t *index);
uint32_t CAnimSetHasLinkLocation(const AvAnimSet *set, uint32_t id);
// A special idle sequence id, or 0xFFFFFFFF when there are none.
uint32_t CAnimSetRandomSpecialIdle(const AvAnimSet *set);
// The sweep on its own (CAnimSetGet and CAnimSetRelease run it).
void CAnimSetSweep();
// Destroys every set no avatar holds (map leave); a set still held goes to
// the unreferenced list when its last avatar releases it.
void CAnimSetClearAll();
uint32_t CAnimSetCount();
// Where the cache reads the time in milliseconds (null: TimeGetMs).
void CAnimSetSetClock(uint32_t (*nowMs)());

// ---------------------------------------------------------------------------
// Animation (AvCharAnim.cpp); AvCharInt.h declares the entries the
// character avatar calls (CharStartAction, CharStartNatural, the choices,
// CharAnimStep, CharRunTimerEvent, the voice update).
// ---------------------------------------------------------------------------
// The set the look-ups use: the override set when there is one.
AvAnimSet *CharActiveSet(AvChar *c);
void CharPlaySequence(AvChar *c, uint32_t seqId, int32_t seqIndex, float duration);
// The playback scale that makes a sequence of the length fill the duration:
// 1.0 at natural speed (+infinity); a scale above 50 gives 1.0 and *logged 1.
float CharPlaybackScale(float length, float duration, uint32_t *logged);
// 61 when dead, else the movement action, or the idle action when standing.
uint32_t CharChooseMovementOrIdle(AvChar *c);
void CharStartMovementOrIdle(AvChar *c);
// Timed events.
IAgentView::CTrigger *CharAddTimer(AvChar *c, float delay, uint32_t type, uint32_t param1, uint32_t param2);
void CharCancelTimers(AvChar *c, uint32_t type);
void CharCancelFirstTimer(AvChar *c, uint32_t type);
// The first pending event of the type that has not fired, or null.
IAgentView::CTrigger *CharFindTimer(AvChar *c, uint32_t type);
void CharSetVoiceSound(AvChar *c, HSound sound);
void CharPlaySound(AvChar *c, const char16_t *name, uint32_t flags);
void CharSequenceLayerStart(AvChar *c, uint32_t seqId, uint32_t once);
void CharSequenceLayerStop(AvChar *c, uint32_t seqId);
void CharSequenceLayerSetWeight(AvChar *c, uint32_t seqId, float weight);
// 768 refused; else the sequence index (-1 when the model lacks it).
int32_t CharPlayScriptSequence(AvChar *c, uint32_t seqId, uint32_t looping, uint32_t variant);
// Movement or idle when the current action is the looping script sequence.
void CharStopScriptSequenceOf(AvChar *c);
// At the avatar's destruction: cancels its timed events and frees its
// queued and held actions and effects.
void CharAnimRelease(AvChar *c);

// What the animation asks outside the avatar module; tests put recorders here.
struct CharAnimPort {
    uint32_t (*cinematicRunning)();
    // A player's combat music starts (on, with the sequence id) or stops.
    void (*combatMusic)(AvChar *c, uint32_t on, uint32_t seqId);
    void (*postUi)(uint32_t msg, const uint32_t *payload, uint32_t words);
    // Model sequence layers (the talk sequence and cinematic scripts); the
    // model module has none yet, so the defaults do nothing.
    void (*layerStart)(HModel model, uint32_t seqId, float weight, uint32_t flags);
    void (*layerStop)(HModel model, uint32_t seqId);
    void (*layerSetWeight)(HModel model, uint32_t seqId, float weight);
};
// null restores the defaults.
void CharAnimSetPort(const CharAnimPort *port);
const CharAnimPort &CharAnimGetPort();

// ---------------------------------------------------------------------------
// Action and effect queues (AvCharQueue.cpp)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCharRunLimit = 500;      // actions in one run
inline constexpr uint32_t kCharFlushPasses = 100;   // flush passes
inline constexpr double kCharHeldCongestion = 6.0;  // seconds
inline constexpr double kCharForceAge = 2.0;        // seconds

IAgentView::ActionChar *CharQueueAction(AvChar *c, uint32_t code, const uint32_t *args, uint32_t count);
IAgentView::EffectChar *CharQueueEffect(AvChar *c, uint32_t code, const uint32_t *args, uint32_t count);
// The template avatar's ground effect (code 10).
void CharQueueGroundEffect(const uint32_t *args, uint32_t count);
void CharSetNextSlow();
// A zero duration or speed (server data) is dropped with a line.
void CharSetAttackTiming(AvChar *c, float duration, float speed);
void CharEnterCombat(AvChar *c);
void CharLeaveCombatFrom(AvChar *c, uint32_t fromEvent);
// Releases the actions held under a timed event of type 6, 7 or 8.
void CharReleaseHeld(AvChar *c, IAgentView::CTrigger *event);
// True when the oldest queued action is more than 5 s old and the avatar
// clock is past 30 s.
uint32_t CharActionQueueCongested();
// Runs the function at once when no action is queued anywhere, else when
// every action queued before it is done.
void CharQueueCallback(void (*function)());
// Effect flags (argument 4 of a damage effect).
inline constexpr uint32_t kCharEffectInterrupted = 0x10000;
inline constexpr uint32_t kCharEffectShown = 0x20000;
// What the queues' effects ask of later modules (vitals, damage numbers,
// effect models): one entry, the effect's code and arguments; the default
// shows the effect (CharShowEffect), tests set their own.
using CharEffectSeam = void (*)(AvChar *c, const IAgentView::EffectChar *effect);
void CharSetEffectSeam(CharEffectSeam seam);
// Frees the module's queue records and overrides (map leave).
void CharQueueModuleClear();
