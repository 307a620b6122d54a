// Character animation: starting actions and sequences with the playback
// scale that fills a duration, the animation step (slot 6), the avatar's
// timed events and what follows when one fires (slot 8), the movement,
// idle and talk choices, voice sounds and sequence layers.
#include <bit>
#include <cmath>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharEquipInt.h"
#include "Avatar/AvFxInt.h"
#include "Avatar/AvIfaceInt.h"
#include "Avatar/AvTrailInt.h"
#include "Base/rtl/Random.h"
#include "Engine/Frame/FrApi.h"

namespace {

using IAgentView::CTrigger;

// Largest length/duration ratio that CharPlaybackScale accepts: a 2.0 long sequence asked to fill
// 0.05 gives 40 and passes, while 0.02 gives 100 and falls back to 1.
constexpr float kAnimScaleLimit = 50.0f;
constexpr float kAnimStepLimit = 10000.0f;
// Highest current priority a script sequence may replace. CharPlayScriptSequence also returns this
// value to report the refusal.
constexpr uint32_t kAnimPriorityScript = 768;

uint32_t AnimNoCinematic() {
    return g_av.manager && (g_av.manager->flags & kAvManagerCinematic) ? 1 : 0;
}
void AnimNoMusic(AvChar *, uint32_t, uint32_t) {}
void AnimPostUi(uint32_t msg, const uint32_t *payload, uint32_t) {
    FrSendUiMsg(msg, reinterpret_cast<uintptr_t>(payload), nullptr);
}
void AnimNoLayerStart(HModel, uint32_t, float, uint32_t) {}
void AnimNoLayerStop(HModel, uint32_t) {}
void AnimNoLayerWeight(HModel, uint32_t, float) {}

// The initialisers are positional, so their order must follow the members of CharAnimPort. Each
// slot has a function because the calls through g_animPort don't test for null.
constexpr CharAnimPort kAnimDefaultPort = {AnimNoCinematic, AnimNoMusic,     AnimPostUi,
                                           AnimNoLayerStart, AnimNoLayerStop, AnimNoLayerWeight};
CharAnimPort g_animPort = kAnimDefaultPort;

float AnimFloatOf(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// The first pending entry of the type other than skip that has not fired.
CTrigger *AnimPendingOther(AvChar *c, uint32_t type, const CTrigger *skip) {
    for (CTrigger *t = ListFirst(&c->timedEvents); t; t = ListNext(&c->timedEvents, t))
        if (t != skip && t->kind == type && !t->fired)
            return t;
    return nullptr;
}

// The template avatar has no agent: its timed events reach it through a
// callback.
void AnimTemplateEvent(CTrigger *trigger) {
    // Without a template avatar the event is dropped.
    if (AvChar *t = CharGetTemplate())
        CharRunTimerEvent(t, trigger);
}

// The action state bits once the action starts: the previous action's own
// bits and bit 0x20 (unless the new action keeps it) go, the new action's
// own and extra bits come.
uint32_t AnimNextStateBits(const AvChar *c, uint32_t action) {
    const CharActionRow &row = kCharActions[action];
    uint32_t clear = row.keeps20 ? 0u : uint32_t(kCharStateKeep20);
    // An out-of-range current action has no table row, so only bit 0x20 can be cleared then.
    if (c->currentAction < kCharActionCount)
        clear |= kCharActions[c->currentAction].ownBits;
    // Clearing comes before setting, so a bit owned by both actions stays on. The previous
    // action's extraBits are not part of the cleared mask and outlive it.
    return (c->actionState & ~clear) | row.ownBits | row.extraBits;
}

// Narrows the agent name for the log: at most 64 characters, '?' for anything outside ASCII, and
// an empty name when the lookup gives none. The zeroed buffer supplies the terminator.
void AnimLogName(const AvChar *c, const char *what) {
    const char16_t *name = g_avCharWorld.agentName ? g_avCharWorld.agentName(c->agentId) : nullptr;
    char line[96] = {};
    uint32_t n = 0;
    for (; name && name[n] && n < 64; ++n)
        line[n] = name[n] < 0x80 ? char(name[n]) : '?';
    AvLogPrintf(2, "%s: %s", line, what);
}

// A second phase (types 4 and 5): the packed sequence as the packed action
// when the transformation state is unchanged, else the action looked up.
void AnimSecondPhase(AvChar *c, uint32_t seqId, uint32_t index16, uint32_t action, uint32_t transformed) {
    // The action comes from packed timer data and can reach 255, so it is checked here before
    // CharStartAction's assertion.
    if (action >= kCharActionCount)
        return;
    // The flag packed with the timer is compared with the present transformation. If they differ,
    // the packed sequence is ignored and the active set picks one for the current stance.
    if (transformed == (c->transformKey != 0 ? 1u : 0u)) {
        // 0xFFFF is the 16-bit form of "no sequence" and becomes -1; 0x0012 becomes 18.
        const int32_t index = seqId == 0 || index16 == 0xFFFF ? -1 : int32_t(index16);
        CharStartAction(c, action, seqId, index, kCharNaturalSpeed);
    } else {
        CharStartNatural(c, action);
    }
}

// Chooses the follow-up from the action number stored in the end timer. Some cases instead use the
// avatar's present seqId, seqIndex or currentAction.
void AnimSequenceEnded(AvChar *c, uint32_t ended) {
    switch (ended) {
    case 0: case 1: case 2:
        CharStartNatural(c, ended);
        break;
    case 3:
        // In combat, values 5 to 7 of the eight repeat action 3 and values 0 to 4 switch to 7;
        // action 7 itself leads back to 3.
        if (c->charFlags & kCharFlagCombat)
            CharStartNatural(c, (RandomGet() & 7) > 4 ? 3 : 7);
        else
            CharStartNatural(c, CharChooseIdleAction(c));
        break;
    // Variants 4, 5 and 6 return to idles 0, 1 and 2, the reverse of the choice in
    // AnimIdleVariant.
    case 4: case 5: case 6:
        CharStartNatural(c, ended - 4);
        break;
    case 7:
        CharStartNatural(c, 3);
        break;
    case 8: case 9: case 10: case 11: case 14: case 15: case 16: case 33: case 34: case 55:
        CharStartMovementOrIdle(c);
        break;
    case 12: case 58: case 59:
        CharStartNatural(c, CharChooseIdleAction(c));
        break;
    // Repeats the current sequence without touching the action or its state bits. With the same
    // index and kCharStateNoClamp set, CharPlaySequence requests no restart, so the model plays on
    // and only the timers are renewed.
    case 13: case 60:
        CharPlaySequence(c, c->seqId, c->seqIndex, kCharNaturalSpeed);
        break;
    case 17: case 18: case 19: case 20: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
        CharPlaySequence(c, c->seqId, c->seqIndex, kCharNaturalSpeed);
        break;
    case 35: case 36: case 37: case 38: case 39: case 40:
        CharStartNatural(c, c->currentAction);
        break;
    // The choice that follows reads kCharFlagCombat, so combat has to be entered before it.
    case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52:
        CharEnterCombat(c);
        CharStartMovementOrIdle(c);
        break;
    case 56: {
        AvAnimSet *set = CharActiveSet(c);
        // Action 57 follows only if nothing above priority 512 has taken over and the set has
        // group 57 for this stance; otherwise no new action starts.
        if (CharActionPriority(c->currentAction) <= 512 && set && CAnimSetLookupGroup(set, c->stance, 57) >= 0)
            CharStartNatural(c, 57);
        break;
    }
    case 57:
        CharStartNatural(c, 57);
        break;
    case 62: {
        // Dying ends: whatever was still queued shows now.
        CharFlushQueues(c);
        if (c->charFlags & kCharFlagControlled)
            g_animPort.postUi(UI_MSG_PLAYER_DIED, nullptr, 0);
        break;
    }
    default:  // 21..23, 31, 32, 53, 54, 61: nothing follows
        break;
    }
}

// Plays the variant belonging to idle 0, 1 or 2 and queues the next attempt. Other actions are
// left alone but still get a new timer, which keeps the chain alive. A running cinematic ends the
// chain, as the early return skips the scheduling.
void AnimIdleVariant(AvChar *c) {
    if (g_animPort.cinematicRunning())
        return;
    switch (c->currentAction) {
    case 0:
        CharStartNatural(c, 4);
        break;
    case 1:
        CharStartNatural(c, 5);
        break;
    case 2: {
        AvAnimSet *set = CharActiveSet(c);
        // Record flag 0x200 selects the special idles, provided the active set has some; otherwise
        // the plain variant 6 plays.
        if ((AvCharRecordFlags(c) & 0x200) && set && set->specialIdles.count)
            CharPlayRandomSpecialIdle(c);
        else
            CharStartNatural(c, 6);
        break;
    }
    default:
        break;
    }
    CharScheduleIdleVariant(c);
}

}  // namespace

void CharAnimSetPort(const CharAnimPort *port) {
    // The port is copied, so the caller's structure need not outlive the call. Every slot must be
    // filled, and null restores the defaults.
    g_animPort = port ? *port : kAnimDefaultPort;
}

const CharAnimPort &CharAnimGetPort() {
    return g_animPort;
}

uint32_t CharActionPriority(uint32_t action) {
    // An out-of-range action ranks as 0, so it never blocks a priority test such as the one for
    // script sequences.
    return action < kCharActionCount ? kCharActions[action].priority : 0;
}

AvAnimSet *CharActiveSet(AvChar *c) {
    // The override set wins while present. The result can be null, so callers test it.
    return c->overrideSet ? c->overrideSet : c->animSet;
}

// ---------------------------------------------------------------------------
// Starting actions and sequences
// ---------------------------------------------------------------------------
void CharStartAction(AvChar *c, uint32_t action, uint32_t seqId, int32_t seqIndex, float duration) {
    ASSERTMSG(action < kCharActionCount, "CharStartAction: action out of range");
    const uint32_t old = c->actionState;
    // Must be computed before currentAction changes, because it looks up the bits of the action
    // being left.
    const uint32_t next = AnimNextStateBits(c, action);
    // The XOR isolates bits that change, so the music hook is called only when the combat music
    // bit flips, and only for players.
    if (c->playerNumber && ((old ^ next) & kCharStateCombatMusic))
        g_animPort.combatMusic(c, (next & kCharStateCombatMusic) != 0, seqId);
    // State and action are stored before CharPlaySequence, which reads kCharStateNoClamp from the
    // new state.
    c->actionState = next;
    c->currentAction = action;
    CharPlaySequence(c, seqId, seqIndex, duration);
}

uint32_t CharStartNatural(AvChar *c, uint32_t action) {
    uint32_t id = 0;
    int32_t index = -1;
    AvAnimSet *set = CharActiveSet(c);
    const uint32_t found = set ? CAnimSetFind(set, c->stance, action, &id, &index) : 0;
    // The action starts even when there is no set: id 0 and index -1 give it a nominal length of
    // 1.0, so its end timer still fires and the follow-up happens. The return value reports what
    // the lookup found.
    CharStartAction(c, action, id, index, kCharNaturalSpeed);
    return found;
}

float CharPlaybackScale(float length, float duration, uint32_t *logged) {
    *logged = 0;
    // A duration that is not finite asks for natural speed and is not reported as an error.
    if (!std::isfinite(duration))
        return 1.0f;
    // A sequence of length 2 filling 4 gives 0.5, half speed. Dividing by 0 gives infinity, or NaN
    // if the length is 0 too; the negated range test below also catches NaN, since comparisons
    // with it are false.
    const float scale = length / duration;
    // Above the limit, and a duration of 0 or below (server data), the
    // sequence plays at its own speed.
    if (!(scale >= 0.0f && scale <= kAnimScaleLimit)) {
        *logged = 1;
        return 1.0f;
    }
    return scale;
}

// Only records the request. CharAnimStep later passes it to the model, queues the timers and
// clears the two flags, so of several requests between steps the last sequence wins.
void CharPlaySequence(AvChar *c, uint32_t seqId, int32_t seqIndex, float duration) {
    c->charFlags |= kCharFlagNewSeq;
    // A restart is skipped only when the same index is requested while kCharStateNoClamp is set;
    // the new-sequence flag still renews the timers.
    if (seqIndex != c->seqIndex || !(c->actionState & kCharStateNoClamp))
        c->charFlags |= kCharFlagRestartSeq;
    // These values stand when there is no model or no sequence.
    float length = 1.0f, scale = 1.0f;
    if (seqIndex >= 0 && c->model) {
        length = AvSeqGetDuration(c->model, seqIndex);
        uint32_t logged = 0;
        scale = CharPlaybackScale(length, duration, &logged);
        if (logged)
            AnimLogName(c, "Animation scale limit exceeded");
    }
    // The length is stored unscaled; CharAnimStep divides it by the scale to get the real playing
    // time.
    c->seqLength = length;
    c->animScale = scale;
    c->seqId = seqId;
    c->seqIndex = seqIndex;
}

// ---------------------------------------------------------------------------
// Choices
// ---------------------------------------------------------------------------
uint32_t CharChooseMovementAction(AvChar *c) {
    const float vx = c->velocity.x, vy = c->velocity.y;
    const float speed2 = vx * vx + vy * vy;
    // Standing still can yield only a turn action or kCharActionNone, and this test also keeps 0
    // out of the division below.
    if (speed2 == 0.0f) {
        if (c->flags & kAvFlagTurnUp)
            return 31;
        if (c->flags & kAvFlagTurnDown)
            return 32;
        return kCharActionNone;
    }
    const float inv = 1.0f / std::sqrt(speed2);
    const float ux = vx * inv, uy = vy * inv;
    const float fx = c->facing[0], fy = c->facing[1];
    // The cosine of the angle between movement and facing, provided facing has unit length.
    const float dot = ux * fx + uy * fy;
    // The sign of the cross product tells on which side of the facing the movement lies. Facing
    // (1,0) and moving (0,1) gives 1, so side is true.
    const bool side = uy * fx - ux * fy >= 0.0f;
    // Eight sectors of 45 degrees, centred on the facing: 0.92388 is the cosine of 22.5 degrees
    // and 0.382683 that of 67.5. In the example above dot is 0, which gives octant 6 and action 25
    // from kRun.
    uint32_t octant;
    if (dot > 0.92388f)
        octant = 0;
    else if (dot < -0.92388f)
        octant = 4;
    else if (dot > 0.382683f)
        octant = side ? 7 : 1;
    else if (dot > -0.382683f)
        octant = side ? 6 : 2;
    else
        octant = side ? 5 : 3;
    // The tables are indexed by octant. The three backward octants, 3 to 5, hold 20, 18 and 19 in
    // all of them; only the forward and sideways entries differ.
    static constexpr uint8_t kSlowed[8] = {29, 29, 29, 20, 18, 19, 29, 29};
    static constexpr uint8_t kPlayerRun[8] = {30, 30, 26, 20, 18, 19, 25, 30};
    static constexpr uint8_t kCombatRun[8] = {21, 23, 26, 20, 18, 19, 25, 22};
    static constexpr uint8_t kRun[8] = {24, 28, 26, 20, 18, 19, 25, 27};
    static constexpr uint8_t kWalk[8] = {17, 17, 17, 20, 18, 19, 17, 17};
    // This state bit outranks speed, so the slowed table applies however fast the avatar moves.
    if (c->copy.stateBits & 0x8)
        return kSlowed[octant];
    // Speeds are compared squared: 99225 is 315 squared and 22500 is 150 squared. A player at 320
    // uses kPlayerRun even in combat, and anyone below 150 walks.
    if (c->playerNumber && speed2 >= 99225.0f)
        return kPlayerRun[octant];
    if (speed2 >= 22500.0f)
        return (c->charFlags & kCharFlagCombat) ? kCombatRun[octant] : kRun[octant];
    return kWalk[octant];
}

// The tests run in order of precedence: dead, then state bit 0x4000, then 0x2000, then combat.
uint32_t CharChooseIdleAction(AvChar *c) {
    if (c->charFlags & kCharFlagDead)
        return 61;
    if (c->copy.stateBits & 0x4000)
        return 0;
    if (c->copy.stateBits & 0x2000)
        return 1;
    // Outside combat, record flag 0x8000 still gives a combat idle for one in four random values.
    // Action 7 takes five of eight values and action 3 the other three.
    if ((c->charFlags & kCharFlagCombat) || ((AvCharRecordFlags(c) & 0x8000) && (RandomGet() & 3) == 3))
        return (RandomGet() & 7) < 5 ? 7 : 3;
    return 2;
}

uint32_t CharChooseMovementOrIdle(AvChar *c) {
    // Tested before movement, so a dead avatar with leftover velocity doesn't run.
    if (c->charFlags & kCharFlagDead)
        return 61;
    const uint32_t moving = CharChooseMovementAction(c);
    return moving == kCharActionNone ? CharChooseIdleAction(c) : moving;
}

void CharStartMovementOrIdle(AvChar *c) {
    CharStartNatural(c, CharChooseMovementOrIdle(c));
}

void CharScheduleIdleVariant(AvChar *c) {
    // Cancelling first keeps repeated calls from piling up timers. During a cinematic the old
    // timer goes and no new one is queued.
    CharCancelTimers(c, kCharEvtIdleVariant);
    if (g_animPort.cinematicRunning())
        return;
    float delay;
    if (c->playerNumber)
        delay = 5.0f + 15.0f * RandomGetFloat();
    else if (AvCharRecordFlags(c) & 0x200)
        delay = 60.0f + 340.0f * RandomGetFloat();
    else
        delay = 5.0f + 10.0f * RandomGetFloat();
    CharAddTimer(c, delay, kCharEvtIdleVariant, 0, 0);
}

void CharPlayRandomSpecialIdle(AvChar *c) {
    AvAnimSet *set = CharActiveSet(c);
    if (!set || !c->model)
        return;
    const uint32_t id = CAnimSetRandomSpecialIdle(set);
    if (id == kAvSeqNone)
        return;
    const int32_t index = AvSeqPick(c->model, id, 0);
    if (index < 0)
        return;
    // Set only after a sequence was found, so the early returns leave the avatar unchanged. Action
    // 12 goes back to an idle choice when it ends.
    c->charFlags |= kCharFlagSpecialIdle;
    CharStartAction(c, 12, id, index, kCharNaturalSpeed);
}

// ---------------------------------------------------------------------------
// The animation step (slot 6)
// ---------------------------------------------------------------------------
namespace {

// Near enough for the shadow level's range, a model that casts one, and no
// state that hides it.
bool CharCastsShadow(const AvChar *c) {
    // Reads the model without a null test; CharAnimStep calls this only after its own model check.
    if (ModelGetFileFlags(c->model) & 0x20)
        return false;
    if (c->data && (c->data->stateBits & 0x1000))
        return false;
    const float far = g_avFx.shadowQuality() == 4 ? 2500.0f : 1500.0f;
    return AvDistanceToViewer(c->position) < far;
}

}  // namespace

// Starts any requested sequence, then updates shadow and model. Returns 1 only if the avatar was
// drawn; a culled or fully transparent one still advances.
uint32_t CharAnimStep(AvChar *c, uint32_t culled, float elapsed, CArray<HGrModel> *models) {
    AvAgentDistanceFade(c);
    // A scale of 0 counts as 1, which also keeps 0 out of the end-time division.
    float s = c->animScale == 0.0f ? 1.0f : c->animScale;
    const float advance = s * elapsed;
    if (!(advance >= 0.0f && advance < kAnimStepLimit)) {
        // Server durations reach the scale: log it and play on at natural speed.
        AvLogPrintf(2, "scale=%g elapsed=%g", double(s), double(elapsed));
        c->animScale = 1.0f;
        s = 1.0f;
    }
    // Without a model the request is dropped, and no end timer is queued for it.
    if (!c->model) {
        c->charFlags &= ~(kCharFlagNewSeq | kCharFlagRestartSeq);
        return 0;
    }
    const uint32_t action = c->currentAction < kCharActionCount ? c->currentAction : 0;
    const uint32_t playFlags = c->currentAction < kCharActionCount ? kCharActions[action].playFlags : 0;
    if (c->charFlags & (kCharFlagNewSeq | kCharFlagRestartSeq)) {
        // Play flag 2 is added for a model that has never been updated. Index -1 starts nothing on
        // the model but still gets an end timer below.
        if ((c->charFlags & kCharFlagRestartSeq) && c->seqIndex >= 0)
            ModelPlaySequence(c->model, uint32_t(c->seqIndex), playFlags | (ModelHasUpdated(c->model) ? 0 : 2));
        if (c->charFlags & kCharFlagNewSeq) {
            // Updated after the restart decision, so it governs the next CharPlaySequence call:
            // sequences played with flag 4 restart on repetition.
            if (playFlags & 4)
                c->actionState &= ~kCharStateNoClamp;
            else
                c->actionState |= kCharStateNoClamp;
            // The replaced sequence's timer must go, or its end would trigger a follow-up in the
            // middle of the new one.
            if (c->actionState & kCharStateSeqEndPending)
                CharCancelTimers(c, kCharEvtSeqEnd);
            if (c->actionState & kCharStateFootstepPending)
                CharCancelTimers(c, kCharEvtFootstep);
            // Footsteps are timed for party members in map mode 1, otherwise only for the own
            // player.
            const uint32_t wanted =
                AvMapGetMode() == 1 ? (c->charFlags & kCharFlagParty) : (c->charFlags & kCharFlagOwnPlayer);
            if (wanted) {
                // A time that is not finite queues no footstep. The timer's key, 0 or 1, tells
                // CharFootstep which of the two events fired.
                const float left = AvSeqGetEventTime(c->model, c->seqIndex, 2);
                const float right = AvSeqGetEventTime(c->model, c->seqIndex, 6);
                if (std::isfinite(left))
                    CharAddTimer(c, left, kCharEvtFootstep, 0, 0);
                if (std::isfinite(right))
                    CharAddTimer(c, right, kCharEvtFootstep, 1, 0);
            }
            // Length 2 at scale 0.5 ends after 4. The action is stored as the key on which
            // AnimSequenceEnded switches.
            CharAddTimer(c, c->seqLength / s, kCharEvtSeqEnd, c->currentAction, 0);
        }
        c->charFlags &= ~(kCharFlagNewSeq | kCharFlagRestartSeq);
    }
    // A shadow that draws a silhouette advances the model itself. The
    // model's first update applies the team colouring.
    const bool first = !ModelHasUpdated(c->model);
    const bool drawn = !culled && c->alpha != 0;
    float shadowAdvance = s * elapsed;
    if (drawn && CharCastsShadow(c)) {
        if (!c->shadow)
            c->shadow = AvShadowCreate(c->model, c->position, c->agentId == AvManagerGetPlayerAgent());
        if (AvShadowUpdate(c->shadow, c->model, c->position, c->plane, elapsed, s, AvDistanceToViewer(c->position)))
            shadowAdvance = 0.0f;
    } else {
        // The shadow is released whenever it isn't needed and created again on the next step that
        // needs it.
        HandleCloseClear(&c->shadow);
    }
    // Passing no list keeps an undrawn model out of the draw models while its animation advances.
    ModelUpdate(c->model, drawn ? models : nullptr, shadowAdvance, 0);
    if (first)
        CharApplyTeamColors(c);
    if (!drawn)
        return 0;
    c->flags |= kAvFlagDrawn;
    CharStatusBarStep(c, models);
    return 1;
}

// ---------------------------------------------------------------------------
// Timed events (slot 8)
// ---------------------------------------------------------------------------
CTrigger *CharAddTimer(AvChar *c, float delay, uint32_t type, uint32_t param1, uint32_t param2) {
    ASSERTMSG(type < kCharEventTypeCount, "CharAddTimer: type out of range");
    // An event type can be valid here and still have no trigger kind; null is returned then and no
    // state bit is set.
    if (type >= kAvTriggerKindCount) {
        AvLogPrintf(2, "CharAddTimer: timed event type %u has no trigger kind", type);
        return nullptr;
    }
    // Negative and NaN delays become 0.
    if (!(delay >= 0.0f))
        delay = 0.0f;
    CTrigger *t = c->agentId ? AvTriggerCreate(type, c->agentId, delay, param1, param2)
                             : AvTriggerCreateCallback(type, AnimTemplateEvent, delay, param1, param2);
    // The state bits show that an event of this type is pending; the cancel functions and
    // CharRunTimerEvent clear them.
    c->actionState |= kCharEvents[type].stateBits;
    // Appending keeps creation order, so searches from the front meet the oldest entry, not
    // necessarily the next one due.
    ListPushBack(&c->timedEvents, t);
    return t;
}

CTrigger *CharFindTimer(AvChar *c, uint32_t type) {
    return AnimPendingOther(c, type, nullptr);
}

void CharCancelTimers(AvChar *c, uint32_t type) {
    bool holding = false;
    CTrigger *t = ListFirst(&c->timedEvents);
    while (t) {
        // Read before cancelling, after which t must not be followed.
        CTrigger *next = ListNext(&c->timedEvents, t);
        if (t->kind == type && !t->fired) {
            // A trigger with attached entries is kept, and so are its type's state bits.
            if (ListIsEmpty(&t->attached))
                AvTriggerCancel(t);
            else
                holding = true;
        }
        t = next;
    }
    if (!holding)
        c->actionState &= ~kCharEvents[type].stateBits;
}

void CharCancelFirstTimer(AvChar *c, uint32_t type) {
    for (CTrigger *t = ListFirst(&c->timedEvents); t; t = ListNext(&c->timedEvents, t)) {
        if (t->kind == type && !t->fired && ListIsEmpty(&t->attached)) {
            AvTriggerCancel(t);
            break;
        }
    }
    // Another pending timer of the type, including one kept for its attached entries, holds the
    // bits.
    if (!AnimPendingOther(c, type, nullptr))
        c->actionState &= ~kCharEvents[type].stateBits;
}

void CharRunTimerEvent(AvChar *c, CTrigger *t) {
    const uint32_t type = t->kind;
    ASSERTMSG(type < kCharEventTypeCount, "CharRunTimerEvent: type out of range");
    // The firing trigger itself is skipped. The bits are cleared before the handler runs because a
    // handler may queue the same type again, as the idle variant does, and that sets them anew.
    if (!AnimPendingOther(c, type, t))
        c->actionState &= ~kCharEvents[type].stateBits;
    switch (type) {
    case kCharEvtCombatEnd:
        CharLeaveCombatFrom(c, 1);
        break;
    case kCharEvtSeqEnd:
        AnimSequenceEnded(c, t->key);
        break;
    case kCharEvtSwingPhase: {
        // Layout of data: bits 0 to 15 index, 16 to 22 streak, 23 transformed, 24 to 31 action. So
        // 0x05830012 means index 18, streak value 3, transformed, action 5.
        AnimSecondPhase(c, t->key, t->data & 0xFFFF, t->data >> 24, (t->data >> 23) & 1);
        // The swing's streak lasts until its impact (the type-6 event).
        const CTrigger *impact = CharFindTimer(c, kCharEvtRelease6);
        // With no impact pending the remaining time is 0 and no streak is drawn.
        const float left = impact ? impact->fireTime - float(AvClockGet()) : 0.0f;
        if (left > 0.0f && c->alpha)
            CharDrawStreak(c, (t->data >> 16) & 0x7F, left);
        break;
    }
    case kCharEvtSkillPhase:
        // Packed differently from the swing: the action is in bits 16 to 23 and the transformed
        // flag in bit 24, so 0x01050012 means index 18, action 5, transformed.
        AnimSecondPhase(c, t->key, t->data & 0xFFFF, (t->data >> 16) & 0xFF, (t->data >> 24) & 1);
        break;
    case kCharEvtRelease6:
    case kCharEvtRelease7:
    case kCharEvtRelease8:
    case kCharEvtMissile:
        CharReleaseHeld(c, t);
        break;
    case kCharEvtIdleVariant:
        AnimIdleVariant(c);
        break;
    case kCharEvtHitFlashEnd:
        CharHitFlash(c, 0);
        break;
    case kCharEvtKnockDown:
        // The knock-down may have been lifted or replaced by an action above priority 513 since
        // the timer was queued; then nothing starts.
        if ((c->actionState & kCharStateKnockDown) && CharActionPriority(c->currentAction) <= 513) {
            AvAnimSet *set = CharActiveSet(c);
            uint32_t id = 0;
            int32_t index = -1;
            // The key carries the duration as raw float bits: 0x40000000 is 2.0, so a sequence of
            // length 1 plays at half speed. Without a sequence for action 58 the avatar goes idle.
            if (set && CAnimSetFind(set, c->stance, 58, &id, &index))
                CharStartAction(c, 58, id, index, AnimFloatOf(t->key));
            else
                CharStartNatural(c, CharChooseIdleAction(c));
        }
        break;
    case kCharEvtFootstep:
        CharFootstep(c, t->key);
        break;
    case kCharEvtDetachFaded:
        CharDetachFaded(c, t->key, t->data);
        break;
    default:
        // 2 (effect model attach), 16 (gadget event) and 18 (hit sound)
        // show through the vitals and effect-model modules; the others do
        // nothing.
        break;
    }
}

// ---------------------------------------------------------------------------
// Voice, sounds and layers
// ---------------------------------------------------------------------------
void CharSetVoiceSound(AvChar *c, HSound sound) {
    // Ends the previous voice and its talk layer before the handle is overwritten; a null sound
    // therefore just stops the voice.
    CharStopVoiceSound(c);
    if (!sound)
        return;
    // The avatar holds its own duplicate, which CharStopVoiceSound closes, so the caller's handle
    // stays the caller's to close.
    c->voiceSound = HandleAs<HSound>(HandleDuplicate(HandleOf(sound)));
    if (c->model)
        g_animPort.layerStart(c->model, kCharSeqTalk, 1.0f, 0);
}

void CharStopVoiceSound(AvChar *c) {
    if (!c->voiceSound)
        return;
    SndStop(c->voiceSound, 0);
    HandleCloseClear(&c->voiceSound);
    if (c->model)
        g_animPort.layerStop(c->model, kCharSeqTalk);
}

void CharVoiceUpdate(AvChar *c) {
    if (!c->voiceSound)
        return;
    // A sound that is no longer attached has finished, so its handle and talk layer are released
    // here.
    if (!SndIsAttached(c->voiceSound)) {
        CharStopVoiceSound(c);
        return;
    }
    // The talk layer follows the loudness of the voice, capped at full weight.
    if (c->model)
        g_animPort.layerSetWeight(c->model, kCharSeqTalk, std::fmin(SndGetLevel(c->voiceSound), 1.0f));
}

void CharPlaySound(AvChar *c, const char16_t *name, uint32_t flags) {
    // A sound still playing is not interrupted; the new request is dropped.
    if (c->ambientSound && SndIsAttached(c->ambientSound))
        return;
    HandleCloseClear(&c->ambientSound);
    flags &= ~0x40u;
    if (c->playerNumber)
        flags |= 0x2000;
    c->ambientSound = SndPlayAt(name, flags, c->position, 0.0f);
    // Flag 0x10000 makes the sound drive the talk layer too. The voice keeps a separate handle, so
    // each one is closed on its own.
    if ((flags & 0x10000) && c->ambientSound)
        CharSetVoiceSound(c, c->ambientSound);
}

void CharSequenceLayerStart(AvChar *c, uint32_t seqId, uint32_t once) {
    // A layer that isn't played once gets the additional flag 8 (12 is 4 plus 8).
    if (c->model)
        g_animPort.layerStart(c->model, seqId, 1.0f, once ? 4 : 12);
}

void CharSequenceLayerStop(AvChar *c, uint32_t seqId) {
    if (c->model)
        g_animPort.layerStop(c->model, seqId);
}

void CharSequenceLayerSetWeight(AvChar *c, uint32_t seqId, float weight) {
    if (c->model)
        g_animPort.layerSetWeight(c->model, seqId, weight);
}

int32_t CharPlayScriptSequence(AvChar *c, uint32_t seqId, uint32_t looping, uint32_t variant) {
    // Three outcomes: 768 when the current action ranks too high, -1 when there is no model or
    // matching sequence, otherwise the index started.
    if (CharActionPriority(c->currentAction) > kAnimPriorityScript)
        return int32_t(kAnimPriorityScript);
    const int32_t index = c->model ? AvSeqPick(c->model, seqId, variant) : -1;
    if (index < 0)
        return -1;
    // Action 60 repeats its sequence at each end, while 59 returns to an idle choice.
    const uint32_t action = looping ? 60 : 59;
    // Repeats the state change of CharStartAction but leaves out its combat music call. Again the
    // bits are computed before currentAction changes.
    c->actionState = AnimNextStateBits(c, action);
    c->currentAction = action;
    CharPlaySequence(c, seqId, index, kCharNaturalSpeed);
    return index;
}

void CharStopScriptSequenceOf(AvChar *c) {
    // Only the looping action needs stopping; 59 ends through its own timer.
    if (c->currentAction == 60)
        CharStartMovementOrIdle(c);
}

void CharStopScriptSequence(AgentId agent) {
    if (AvChar *c = CharFromAgent(agent))
        CharStopScriptSequenceOf(c);
}

void CharAnimRelease(AvChar *c) {
    // Each loop takes the head again until the list is empty, so it ends only because the call
    // removes that entry. Timers go here even with entries attached, unlike in CharCancelTimers.
    while (CTrigger *t = ListFirst(&c->timedEvents))
        AvTriggerCancel(t);
    while (IAgentView::EffectChar *effect = ListFirst(&c->effects))
        AvEffectCharFree(effect);
    while (IAgentView::ActionChar *action = ListFirst(&c->held))
        AvActionCharFree(action);
    while (IAgentView::ActionChar *action = ListFirst(&c->actions))
        AvActionCharFree(action);
}
