// Avatars: the services every avatar kind shares. The avatar clock and its
// queue of timed triggers (an animation event, a projectile impact or a
// dropped item shows at its moment), the combat music state that switches
// the sound system's music between exploring and fighting, the avatar
// sounds (hit, step, item and model sounds), the sequence fallbacks and
// weapon-variant aliases, the viewer point, the pick ray test, angle
// wrapping and the avatar log lines.
//
// Geometry: z grows downwards; distances are world units.
//
// The module's own header (AvInt.h includes it); nothing outside
// src/Avatar includes it.
//
// Thread rules: the game's event context's thread only (from AvTick and
// from the avatars' operations); nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Avatar/AvatarApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/PriQ.h"
#include "Engine/Agent/AgApi.h"
#include "Base/rtl/Str.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Sound/SndApi.h"
#include "Text/TextApi.h"

namespace IAgentView {
struct ActionChar;
struct CTrigger;
using TriggerCallback = void (*)(CTrigger *trigger);
}  // namespace IAgentView

// ---------------------------------------------------------------------------
// The avatar clock: seconds since map entry.
// ---------------------------------------------------------------------------
void AvClockReset();
double AvClockGet();

// ---------------------------------------------------------------------------
// Timed triggers
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAvTriggerKindCount = 22;
// Kinds of the gadget and item avatars; the others are the character
// avatar's.
inline constexpr uint32_t kAvTriggerGadgetActivateEnd = 0;
inline constexpr uint32_t kAvTriggerProjectileImpact = 14;
inline constexpr uint32_t kAvTriggerGadgetLaunch = 15;
inline constexpr uint32_t kAvTriggerItemDropEnd = 20;

// One row per kind: whether a trigger of the kind fires (1) or is dropped
// (0) when its avatar flushes its triggers early, and two words the
// character avatar's action code reads.
struct AvTriggerKindRow {
    uint32_t flushFires;
    uint32_t second;
    uint32_t third;
};
extern const AvTriggerKindRow kAvTriggerKinds[kAvTriggerKindCount];

// The queue order: fire time, then creation order, so that triggers due at
// the same moment fire in the order they were made.
struct AvTriggerDue {
    float fireTime;
    uint32_t serial;
};
struct AvTriggerOrder {
    using Priority = AvTriggerDue;
    static bool Precedes(const AvTriggerDue &a, const AvTriggerDue &b) {
        return a.fireTime < b.fireTime || (a.fireTime == b.fireTime && int32_t(a.serial - b.serial) < 0);
    }
};

namespace IAgentView {
// A timed trigger (from a node pool tagged with its type name). An avatar
// that owns triggers keeps them on a CList through ownerLink; the records
// that travel with the trigger are on attached, through their third link
// (eventLink).
struct CTrigger {
    CPriQLink<AvTriggerOrder> queueLink;  // priority: {fire time, creation serial}
    float fireTime = 0.0f;                // clock time at which it fires
    CListLink ownerLink;
    AgentId agent = 0;  // whose avatar receives the trigger; 0: callback trigger
    uint32_t fired = 0;
    uint32_t kind = 0;  // 0..20
    TriggerCallback callback = nullptr;
    uint32_t key = 0;
    uint32_t data = 0;
    CList<ActionChar> attached;
};
}  // namespace IAgentView

// Where a trigger with an agent is delivered. By default (and after null)
// that agent's avatar, when it exists, receives its event (slot 8); tests
// put a recorder here.
using AvTriggerEventSink = void (*)(AgentId agent, IAgentView::CTrigger *trigger);
void AvTriggerSetEventSink(AvTriggerEventSink sink);

// The clock advances by seconds; then every trigger whose fire time is not
// later than the clock fires and is freed, earliest first.
void AvTriggerTick(float elapsed);
// Fire time = clock + delay: a delay of 0 fires at the next tick.
// REQUIRES: kind < 21, agent != 0.
IAgentView::CTrigger *AvTriggerCreate(uint32_t kind, AgentId agent, float delay, uint32_t key, uint32_t data);
// REQUIRES: kind < 21.
IAgentView::CTrigger *AvTriggerCreateCallback(uint32_t kind, IAgentView::TriggerCallback callback, float delay,
                                              uint32_t key, uint32_t data);
// Fires the trigger at once and frees it.
void AvTriggerFireNow(IAgentView::CTrigger *trigger);
// Takes the trigger out of the queue and its owner's list and frees it; a
// trigger cancelled from inside its own event is freed by its firing step.
void AvTriggerCancel(IAgentView::CTrigger *trigger);
// Destroys every queued trigger and frees the pool and the heap (map
// leave). REQUIRES: no trigger is firing.
void AvTriggerClearAll();
uint32_t AvTriggerCount();
// The kind table's first column: 1 when the kind fires on a flush.
uint32_t AvTriggerFiresOnFlush(uint32_t kind);

// ---------------------------------------------------------------------------
// Combat music (driven from AvTick)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAvMusicEventId = 0x4f262824;
inline constexpr uint32_t kAvMusicStateVar = 0x4dd95b92;
inline constexpr uint32_t kAvMusicBossVar = 0xccbdd8bd;
inline constexpr uint32_t kAvMusicStrongVar = 0x44f40ce5;
inline constexpr uint32_t kAvMusicFightVar = 0x8f249bb0;
inline constexpr uint32_t kAvMusicKindExplore = 0;
inline constexpr uint32_t kAvMusicKindFight = 2;
inline constexpr uint32_t kAvMusicCueSlots = 28;
inline constexpr uint32_t kAvMusicCueKinds = 7;
inline constexpr uint32_t kAvMusicCuesPerKind = 4;

// One character avatar as the music sample sees it.
struct AvMusicCharacter {
    uint32_t friendly;  // matches filter 0x1f981 and has the party character flag 0x20000
    uint32_t hostile;   // matches filter 0x1f808
    uint32_t level;     // its level byte
    uint32_t glow;      // character flag 0x800
    Vec3 position;
};
// What the music reads of the other avatar modules; a null field reads as
// the avatar map mode (AvMapGetMode), the manager's fight count
// (AvManagerIsFighting) or no characters. The character avatars' module
// walks its avatars through visit.
using AvMusicVisit = void (*)(const AvMusicCharacter &character, void *context);
struct AvMusicSources {
    uint32_t (*mapMode)();
    uint32_t (*hostileFighting)();  // AvManagerIsFighting
    void (*walkCharacters)(AvMusicVisit visit, void *context);
};
// null restores the defaults.
void AvMusicSetSources(const AvMusicSources *sources);

void AvMusicMapEnter();
void AvMusicMapLeave();
void AvMusicStep(float elapsed);
// A fight action between the party and someone outside it.
void AvMusicCombatTouch();
void AvMusicCue(uint32_t sound, const Vec3 &position, uint32_t eventId);
void AvMusicCueRemove(uint32_t sound);

// The state as tests and the developer overlay read it.
struct AvMusicView {
    uint32_t combat;
    float sinceFight;
    float ratio;
    uint32_t cueCount[kAvMusicCueKinds];
    float cueClock;
};
void AvMusicGetView(AvMusicView *view);
// The sounds of one kind's cues, oldest first.
void AvMusicGetCues(uint32_t kind, CArray<uint32_t> *sounds);

// ---------------------------------------------------------------------------
// Avatar sounds
// ---------------------------------------------------------------------------
// Sounds whose script variables are set first wait for their start.
inline constexpr uint32_t kAvSoundFlagsScripted = 0x1 | kSndHeld;
inline constexpr uint32_t kAvSoundFlagsKept = 0x1;  // a handle for the caller
inline constexpr uint32_t kAvSoundFlagsOneShot = 0x41;
inline constexpr uint32_t kAvSoundFlagsLoud = 0x2000;
inline constexpr uint32_t kAvSoundVarCritical = 0xd2064289;
inline constexpr uint32_t kAvSoundVarBlocked = 0xd204d98e;
inline constexpr uint32_t kAvSoundVarWhooshMs = 0xf604410c;
inline constexpr uint32_t kAvSoundWhooshFile = 301114;
inline constexpr uint32_t kAvSoundIndexedFile = 230194;
inline constexpr uint32_t kAvSoundHitWindow = 6;  // seconds
inline constexpr uint32_t kAvSoundModelEventCount = 240;

// How avatar sounds reach the sound system; tests put a recorder here.
struct AvSoundPort {
    HSound (*playAt)(const char16_t *name, uint32_t flags, const Vec3 &position, float distance);
    void (*setVar)(HSound sound, uint32_t id, int32_t value);
    void (*start)(HSound sound);
    // The sound plays on; the handle is closed.
    void (*release)(HSound sound);
    uint32_t (*effectsLevel)();
    uint32_t (*random)();
};
// null restores the sound system and the context's random generator.
void AvSoundSetPort(const AvSoundPort *port);

// The character animation's 240-entry model event table (event ids; 0 none).
void AvSoundSetModelEvents(const uint32_t *events, uint32_t count);
// The two model event ids of each hit bit (bit index 0..9; 0 none).
void AvSoundSetHitEvents(const uint32_t (*events)[2], uint32_t count);

HSound AvSoundPlayAt(const char16_t *name, const Vec3 &position, uint32_t loud);
void AvSoundHitMaterial(uint32_t side, uint32_t hitFlags, const Vec3 &position, uint32_t loud);
void AvSoundWhoosh(const Vec3 &from, const Vec3 &to, float time, uint32_t loud);
void AvSoundHit(HModel model, uint32_t soundClass, uint32_t hitBits, const Vec3 &position, float distance,
                uint32_t critical, uint32_t blocked, uint32_t loud);
void AvSoundModelEvent(HModel model, uint32_t eventIndex, const Vec3 &position, uint32_t loud);
// REQUIRES: row != 0.
void AvSoundModelSlot(HModel model, uint32_t slot, uint32_t soundClass, uint32_t row, const Vec3 &position,
                      uint32_t loud);
// REQUIRES: index <= 0.
void AvSoundIndexed(int32_t index, const Vec3 &position, uint32_t loud);
// One of the set bits, each equally likely. REQUIRES: bits != 0.
uint32_t AvSoundRandomBit(uint32_t bits);
// One of the model's sounds for the event id, or null.
const char16_t *AvSoundModelSound(HModel model, uint32_t eventId);
const char16_t *AvSoundModelHitSound(HModel model, uint32_t hitBit);
uint32_t AvSoundClassOfType(uint32_t itemType);
// The archive file id of (class, hit bit) in the sound table, 0 when absent.
uint32_t AvSoundTableFind(uint32_t soundClass, uint32_t hitBit);
// The hits counted in the last six seconds of the avatar clock.
uint32_t AvSoundHitRate();
void AvSoundMapEnter();
void AvSoundMapLeave();

// ---------------------------------------------------------------------------
// Sequences (the public look-ups are in AvatarApi.h)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAvSeqAliasTarget = 0x9F04883Fu;  // -1627092929
inline constexpr uint32_t kAvSeqFallbackRows = 57;
// {sequence id, first fallback, second fallback, alias target}; -1 none.
struct AvSeqFallbackRow {
    uint32_t id;
    uint32_t first;
    uint32_t second;
    uint32_t aliasTarget;
};
extern const AvSeqFallbackRow AvSeqFallback[kAvSeqFallbackRows];

// The alias id of a row id and a weapon letter ('b', 'h', ..., or 0).
uint32_t AvSeqAliasId(uint32_t id, char letter);
// The pairs {alias id, alias target} of the table, as registered.
void AvSeqGetAliases(CArray<ModelSequenceAlias> *pairs);

#if VD_TEST_BUILD
// Drops the look-up and the registration mark so that AvSeqStartup runs again.
void AvSeqResetForTest();
#endif
