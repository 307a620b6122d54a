// Character action and effect queues: what the server reports a character
// doing is shown one action after another, and what happens to a character
// waits for the action that caused it, so that the damage of a blow shows
// when the blow lands.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharEquipInt.h"
#include "Base/rtl/Random.h"
#include "Const/ConstApi.h"

namespace {

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

// Marks a global list entry that carries a function pointer instead of an action. Such an entry
// also has agent 0 and is in no avatar's queue.
constexpr uint32_t kQueueCodeCallback = 16;
constexpr double kQueueCongestedAge = 5.0;
constexpr double kQueueCongestedClock = 30.0;
// Forced catching up ends once the head action is younger than this many seconds.
constexpr double kQueueForceStep = 0.05;
constexpr uint32_t kQueueSkillCount = 3422;
constexpr uint32_t kQueueNoEffect = 2077;
constexpr uint32_t kQueueSkillEndFile = 22223;  // the effect model of a skill's end or interruption

// An action is linked into its avatar's queue and into the list here. QueueRun takes it from the
// avatar's head; it then either finishes at once through QueueDone, or moves to the avatar's held
// list under a timed event and finishes when CharReleaseHeld runs for that event. Effects bound to
// an action run when it is released, or become ready when it is done.
struct QueueState {
    CList<ActionChar> all{offsetof(ActionChar, secondLink)};  // every queued action, oldest first
    CharEffectSeam seam = CharShowEffect;
    CArray<float> overrides;  // code 24's activation time by agent id; below 0 none
};

QueueState &Queue() {
    static QueueState state;
    return state;
}

// The avatar's activation time override (code 24).
float &QueueOverride(const AvChar *c) {
    CArray<float> &o = Queue().overrides;
    while (o.count <= c->agentId)
        ArrayPush(&o, -1.0f);
    return o.data[c->agentId];
}

// Floats travel through the 32-bit argument words as raw bits, not as converted numbers: 1.0f is
// carried as 0x3F800000.
float QueueFloat(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

uint32_t QueueBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// The timed-event type an action code holds under, or 0 when it runs.
uint32_t QueueHoldType(uint32_t code) {
    switch (code) {
    case 0: case 17: return kCharEvtRelease8;
    case 11: case 22: return kCharEvtRelease6;
    case 1: case 18: return kCharEvtRelease7;
    default: return 0;
    }
}

AvChar *QueueAvatarOf(AgentId agent) {
    return agent ? CharFromAgent(agent) : CharGetTemplate();
}

void QueueClearCasting(AvChar *c) {
    c->castingSkill = 0;
    c->missileStreakKind = 0;
}

// The payload has room for four words, so a caller must not pass more.
void QueuePost(uint32_t msg, std::initializer_list<uint32_t> words) {
    uint32_t payload[4] = {};
    uint32_t n = 0;
    for (uint32_t w : words)
        payload[n++] = w;
    CharAnimGetPort().postUi(msg, payload, n);
}

// The global list's callback entries at its head run and go.
void QueueRunCallbacks() {
    QueueState &q = Queue();
    // Only callbacks at the very head run. One queued behind an action therefore waits until that
    // action, and everything older, has left the global list.
    while (ActionChar *head = ListFirst(&q.all)) {
        if (head->code != kQueueCodeCallback || head->agent != 0)
            break;
        void (*function)();
        std::memcpy(&function, head->words, sizeof function);
        // The entry is freed before the call, so a callback that queues something or gets back
        // here does not meet itself at the head.
        AvActionCharFree(head);
        if (function)
            function();
    }
}

// An action that is done: its bound effects wait for the next ready run.
void QueueDone(ActionChar *action) {
    while (EffectChar *effect = ListFirst(&action->effects)) {
        // With a null action the effect counts as ready, and CharRunReadyEffects will run it once
        // it reaches the head of its avatar's queue.
        effect->action = nullptr;
        ListLinkUnlink(&effect->secondLink);
        ListLinkInit(&effect->secondLink);
    }
    AvActionCharFree(action);
    // The freed action may have been what kept a callback from the head of the global list.
    QueueRunCallbacks();
}

void QueueHitReaction(AvChar *attacker, AgentId victimId, uint32_t flags);

void QueueKnockDown(AvChar *c, float total) {
    if (CharActionPriority(c->currentAction) > 513)
        return;
    AvAnimSet *set = CharActiveSet(c);
    uint32_t id56 = 0, id58 = 0;
    int32_t index56 = -1, index58 = -1;
    const uint32_t has56 = set ? CAnimSetFind(set, c->stance, 56, &id56, &index56) : 0;
    const uint32_t has58 = set ? CAnimSetFind(set, c->stance, 58, &id58, &index58) : 0;
    // Without both sequences and a model the fall cannot be split, so action 58 alone fills the
    // whole time.
    if (!has56 || !has58 || !c->model) {
        CharStartAction(c, 58, id58, index58, total);
        return;
    }
    float a = AvSeqGetDuration(c->model, index56), b = AvSeqGetDuration(c->model, index58);
    // Both parts shrink by one factor to fit: with a = 2, b = 1 and total = 2, k is 0.667 and they
    // last 1.33 and 0.67 s. When there is time to spare, they keep their own length.
    if (a + b > total && a + b > 0.0f) {
        const float k = total / (a + b);
        a *= k;
        b *= k;
    }
    // An avatar already down is not thrown again; only the pending timer is replaced, which moves
    // the moment of getting up.
    if ((c->actionState & kCharStateKnockDown) && (c->currentAction == 56 || c->currentAction == 57))
        CharCancelFirstTimer(c, kCharEvtKnockDown);
    else
        CharStartAction(c, 56, id56, index56, a);
    // The second part starts b seconds before the end, and its length goes along as raw bits in
    // the key.
    CharAddTimer(c, total - b, kCharEvtKnockDown, QueueBits(b), 0);
}

void QueueRunEffect(AvChar *c, EffectChar *e) {
    const uint32_t *w = e->words;
    switch (e->code) {
    case 1:
        QueuePost(UI_MSG_SERVER_TRIPLE, {QueueBits(16.0f), QueueBits(0.25f), c->agentId});
        break;
    case 2: {
        // The health change itself shows through the vitals (seam).
        CharHitFlash(c, 1);
        CharEnterCombat(c);
        // The bound action's agent takes precedence over the attacker named in the words. Agent 0
        // of an action means the template, while 0 in the words means no attacker.
        AvChar *attacker = e->action ? QueueAvatarOf(e->action->agent) : (w[0] ? CharFromAgent(w[0]) : nullptr);
        if (attacker && attacker != c)
            CharEnterCombat(attacker);
        // CharReleaseHeld may have shown this blow already, just ahead of the release; the shown
        // bit keeps it from being played twice.
        if (!(w[4] & kCharEffectShown) && attacker) {
            uint32_t flags = w[4];
            if (e->action && e->action->code == 22)
                flags |= 0x40000;
            if (e->action && e->action->code == 12)
                flags |= 0x80000;
            QueueHitReaction(attacker, c->agentId, flags);
        }
        break;
    }
    case 3:
        c->statusDot = uint8_t(w[0]);
        QueuePost(UI_MSG_CHAR_STATUS_DOT, {c->agentId, w[0]});
        break;
    case 8:
        c->mode = uint8_t(w[0]);
        SelRefresh(c->agentId);
        break;
    case 19:
        QueueKnockDown(c, QueueFloat(w[0]));
        break;
    default:
        break;
    }
    // Effects of every code pass through the seam, including those the switch above does not
    // handle.
    Queue().seam(c, e);
}

// Runs the avatar's effect queue from its head up to and including last (all
// of it when last is null); a damage effect before last is interrupted when
// a code-18 effect with bit 0x10 or a code-19 effect lies between.
void QueueRunEffectsUpTo(AvChar *c, EffectChar *last) {
    if (last) {
        EffectChar *damage = nullptr;
        for (EffectChar *e = ListFirst(&c->effects); e && e != last; e = ListNext(&c->effects, e)) {
            if (e->code == 2)
                damage = e;
            else if (damage && ((e->code == 18 && (e->words[0] & 0x10)) || e->code == 19))
                damage->words[4] |= kCharEffectInterrupted;
        }
        // The loop stops short of last, so last gets the same test here. In the queue 2, 3, 19
        // with 19 as last, this line is the one that marks the damage.
        if (damage && ((last->code == 18 && (last->words[0] & 0x10)) || last->code == 19))
            damage->words[4] |= kCharEffectInterrupted;
    }
    while (EffectChar *e = ListFirst(&c->effects)) {
        // Compared before the effect is freed, since the pointer is no longer usable afterwards.
        const bool end = e == last;
        QueueRunEffect(c, e);
        AvEffectCharFree(e);
        if (end)
            break;
    }
}

// The bound effects of an action run on their avatars.
void QueueRunBound(ActionChar *action) {
    // The list shrinks because running an effect frees it. One pass may free several effects of
    // this action, so the head is read anew each time, and an effect without an avatar has to be
    // freed here for the loop to end.
    while (EffectChar *e = ListFirst(&action->effects)) {
        if (AvChar *owner = QueueAvatarOf(e->agent))
            QueueRunEffectsUpTo(owner, e);
        else
            AvEffectCharFree(e);
    }
}

void QueueHitReaction(AvChar *attacker, AgentId victimId, uint32_t flags) {
    AvChar *victim = CharFromAgent(victimId);
    if (!victim)
        return;
    CharSpawnImpact(victim, attacker->agentId, (flags & 1) * 2);
    // The hit sound shows through the sound module; the flinch is blended
    // here.
    if ((flags & 0x10000) || (victim->actionState & kCharStateKnockDown) || (victim->charFlags & kCharFlagDead))
        return;
    AvAnimSet *set = CharActiveSet(victim);
    uint32_t id = 0;
    int32_t index = -1;
    const uint32_t action = (victim->copy.stateBits & 0x4000) ? 54 : 53;
    if (!set || !victim->model || !CAnimSetFind(set, victim->stance, action, &id, &index))
        return;
    const bool heavy = flags & 1;
    // Bit 0 selects the stronger blend. The overlay lasts x + w2: about 0.4 s for a heavy hit and
    // 0.25 s for a light one.
    const float w1 = heavy ? 0.8f : 0.5f, w2 = heavy ? 0.1f : 0.05f, x = heavy ? 0.3f : 0.2f;
    // The model counts whole units, truncated: a hair more than both fades
    // keeps the duration from rounding below their sum.
    ModelPlaySequenceOverlay(victim->model, uint32_t(index), 0.0f, x + w2 + 0.00002f, w2, x, w1);
}

// Holds the action under a pending event of the type (made with delay 0 when
// none is pending).
void QueueHold(AvChar *c, ActionChar *action, uint32_t type, uint32_t key, bool keyed) {
    CTrigger *event = nullptr;
    // Fired events are passed over, so the action joins one that is still to come. The key matters
    // only to keyed callers, which lets several code-12 casts wait separately.
    for (CTrigger *t = ListFirst(&c->timedEvents); t; t = ListNext(&c->timedEvents, t))
        if (t->kind == type && !t->fired && (!keyed || t->key == key)) {
            event = t;
            break;
        }
    if (!event)
        event = CharAddTimer(c, 0.0f, type, key, 0);
    // Moving the action out of the avatar's queue lets the next one become the head. Its bound
    // effects stay attached and go on waiting with it.
    ListLinkUnlink(&action->queueLink);
    ListPushBack(&c->held, action);
    if (event) {
        ListLinkUnlink(&action->eventLink);
        ListPushBack(&event->attached, action);
    }
}

struct SwingReport {
    float impact;
    float duration;
};

// Times a swing of length d so that the blow lands at i, which is 0.5 d, or 0.4 d when slow. For d
// = 1.5 that is 0.75 s, with the hit sound at 0.65, the type 8 release at 0.7 and the type 6
// release at 0.75.
SwingReport QueueSwingTiming(AvChar *c, uint32_t action, uint32_t id, int32_t index, float d, bool slow,
                             uint32_t style) {
    HModel m = c->model;
    float h = m ? AvSeqGetEventTime(m, index, 1) : INFINITY;
    if (!std::isfinite(h))
        h = 0.001f;
    // INFINITY means the event does not exist. Scaling or shifting leaves it infinite, so the
    // checks at the end are enough to skip its timers.
    float w = c->mainHandType == 5 && m ? AvSeqGetEventTime(m, index, 19) : INFINITY;
    const float p = (slow ? 0.4f : 0.5f) * d - 0.1f;
    const float i = p + 0.1f;
    float r = m ? AvSeqGetEventTime(m, index, 21) : INFINITY;
    if (!std::isfinite(r) && slow)
        r = 0.3f * d + i;
    SwingReport report{i, d};
    if (h + 0.05f >= i) {
        // Stretches or shrinks the sequence until its impact falls on i: with h = 1.0, i = 0.75
        // and a length of 1.5, k is 0.75 and it plays for 1.125 s. The other event times scale
        // with it.
        const float k = i / h;
        const float length = m ? AvSeqGetDuration(m, index) : 1.0f;
        CharStartAction(c, action, id, index, k * length);
        w *= k;
        r *= k;
        if (style && c->alpha)
            CharDrawStreak(c, style, i);
        report.duration = k * length;
    } else {
        // The sequence's impact comes too late: a wind-up first.
        CharStartNatural(c, 35);
        // The sequence starts i - h seconds from now, so its own event times move by the same
        // amount. With h = 0.5 and i = 0.75 the wind-up lasts 0.25 s.
        w += i - h;
        r += i - h;
        // Layout: index in bits 0 to 15, style in 16 to 22, the transform flag in bit 23 and the
        // action from bit 24. Index 3, style 1 and action 41 without a transform give 0x29010003.
        // A missing index of -1 becomes 0xFFFF.
        const uint32_t packed = (uint32_t(index) & 0xFFFF) | ((style & 0x7F) << 16) |
                                (c->transformKey ? 1u << 23 : 0) | (action << 24);
        CharAddTimer(c, i - h, kCharEvtSwingPhase, id, packed);
    }
    CharAddTimer(c, p, kCharEvtHitSound, 0, 0);
    CharAddTimer(c, p + 0.05f, kCharEvtRelease8, 0, 0);
    CharAddTimer(c, i, kCharEvtRelease6, 0, 0);
    if (std::isfinite(w))
        CharAddTimer(c, w, kCharEvtAttachEffect, 0, 0);
    // The second hit has its own sound and release, which is what codes 1 and 18 wait for.
    if (std::isfinite(r)) {
        CharAddTimer(c, std::fmax(0.0f, r - 0.05f), kCharEvtHitSound, 0, 0);
        CharAddTimer(c, r, kCharEvtRelease7, 0, 0);
    }
    return report;
}

void QueueAttackSwing(AvChar *c, ActionChar *a) {
    // Either zero would make the swing length zero. CharSetAttackTiming refuses zeros, so this
    // means no timing has been accepted yet.
    if (c->attackDuration == 0.0f || c->attackSpeed == 0.0f) {
        AvLogPrintf(2, "Attack swing of agent %u without attack timing: dropped", c->agentId);
        return;
    }
    const bool slow = a->words[3] != 0;
    // The slow swing wins over the variant in words[2], and that one over the state of the avatar.
    const uint32_t action = slow ? 42 : a->words[2] ? 43 : (c->actionState & kCharStateKeep20) ? 44 : 41;
    uint32_t id = 0;
    int32_t index = -1;
    if (AvAnimSet *set = CharActiveSet(c))
        CAnimSetFind(set, c->stance, action, &id, &index);
    // The speed is a factor on the time, so a larger value makes a slower swing: duration 1.6,
    // speed 1.0 and slow give 2.0 s.
    const float d = c->attackSpeed * c->attackDuration * (slow ? 1.25f : 1.0f);
    uint32_t style = 1;
    if (((c->copy.stateBits >> 24) & 0x7F) == 2) {
        switch (c->mainHandType) {
        case 35: style = 9; break;
        case 27: style = 10; break;
        case 36: style = 10; a->words[1] = 10; break;
        case 15: style = 11; break;
        default: break;
        }
    }
    if (c->mainHandType == 5 || c->mainHandType == 28)
        a->words[1] = 2;
    QueueSwingTiming(c, action, id, index, d, slow, style);
    c->missileStreakKind = uint8_t(a->words[1]);
    if (AvChar *target = CharFromAgent(a->words[0]))
        CharEnterCombat(target);
}

void QueueSequenceById(AvChar *c, ActionChar *a) {
    uint32_t s = a->words[0];
    const uint32_t f = a->words[1];
    if (CharActionPriority(c->currentAction) > 32)
        return;
    uint32_t action = 12;
    if (f & 0x10) {
        action = 13;
        // With bits 0x10 and 0x8 a repeat of the running sequence is ignored, so it plays on
        // undisturbed. Without 0x8 it is marked to restart.
        if ((f & 0x8) && s == c->seqId)
            return;
        if (!(f & 0x8))
            c->charFlags |= kCharFlagRestartSeq;
    }
    if (!(f & 0x8) && (c->charFlags & kCharFlagDeathGhost)) {
        CharGhostArrayRemove(c->agentId);
        c->charFlags &= ~kCharFlagDeathGhost;
    }
    // The returned id replaces the requested one, so the pick below must use this result.
    s = CharDeathEffects(c, s, f);
    const int32_t index = c->model ? AvSeqPick(c->model, s, a->words[2]) : -1;
    if (index < 0) {
        CharStartMovementOrIdle(c);
        return;
    }
    CharStartAction(c, action, s, index, kCharNaturalSpeed);
}

uint32_t QueueEmoteSequence(AvChar *c) {
    static constexpr uint32_t kEmotes[11][2] = {
        {0x3730e023, 0x3730e023}, {0x3730e013, 0x3730e023}, {0x3730e013, 0x3730e013}, {0x4ef90442, 0x51a96ba6},
        {0x352ab742, 0x3730e013}, {0x4fa342d5, 0x352ab742}, {0x51a96bb6, 0x3730e013}, {0x3730e015, 0x352ab742},
        {0x3730e015, 0x3730e015}, {0xd18c4b39, 0xd18c4b3a}, {0xd559e6f2, 0xd559e6f2},
    };
    // A profession above 10 has no row in the table and falls back to row 0.
    const uint32_t profession = c->copy.primaryProfession <= 10 ? c->copy.primaryProfession : 0;
    return kEmotes[profession][(c->charFlags & kCharFlagAppearance6) ? 0 : 1];
}

void QueuePlayAs12(AvChar *c, uint32_t seqId) {
    const int32_t index = c->model ? AvSeqPick(c->model, seqId, 0) : -1;
    // When the model lacks the sequence, the current action simply goes on.
    if (index >= 0)
        CharStartAction(c, 12, seqId, index, kCharNaturalSpeed);
}

const SkillDef *QueueSkill(uint32_t skill) {
    // The id comes from an action word, so it is checked before the lookup; the highest accepted
    // id is 3421. Callers must cope with null.
    if (skill >= kQueueSkillCount) {
        AvLogPrintf(2, "Skill %u out of range: the skill action shows no animation", skill);
        return nullptr;
    }
    return ConstGetSkill(skill);
}

// Code 21: a skill activation.
void QueueSkillActivation(AvChar *c, ActionChar *a) {
    const uint32_t skillId = a->words[2];
    c->castingSkill = uint16_t(skillId);
    const SkillDef *skill = QueueSkill(skillId);
    float x = 0.0f, y = 0.0f;
    if (skill)
        CharSpawnSkillEffects(c, skillId, a->words[0]);
    if (skill) {
        x = y = skill->activation;
        // Only this type swings the weapon. For other skills x and y both stay at the activation
        // time.
        if (skill->type == 14) {
            const bool slow = a->words[3] != 0;
            uint32_t id = 0;
            int32_t index = -1;
            AvAnimSet *set = CharActiveSet(c);
            bool found = false;
            // The first base the set knows wins; the rest of the list is alternatives. If none is
            // found, the plain attack swing 41 or 42 is used below.
            for (uint32_t base : skill->attackAnimation)
                if (!found && set && base && CAnimSetFindBase(set, c->stance, base, &index)) {
                    // The search by base gives only an index, so the sequence id is read back from
                    // the model.
                    ModelSequenceInfo info{};
                    ModelGetSequenceInfo(c->model, uint32_t(index), &info);
                    id = info.id;
                    found = true;
                }
            if (!found && set)
                CAnimSetFind(set, c->stance, slow ? 42 : 41, &id, &index);
            // A skill without an activation time of its own swings at the weapon's pace.
            const float base = skill->activation != 0.0f ? skill->activation : c->attackDuration;
            const float d = base * c->attackSpeed * (slow ? 1.25f : 1.0f);
            if (c->mainHandType == 5 || c->mainHandType == 28)
                a->words[1] = 2;
            const SwingReport r = QueueSwingTiming(c, 45, id, index, d, slow, 2);
            x = r.impact;
            y = r.duration;
            c->missileStreakKind = uint8_t(a->words[1]);
            if (AvChar *target = CharFromAgent(a->words[0]))
                CharEnterCombat(target);
        }
    }
    // Sent even for an unknown skill, with both times 0.
    QueuePost(UI_MSG_SKILL_ACTIVATION_BEGIN, {c->agentId, skillId, QueueBits(x), QueueBits(y)});
}

// Code 25: a skill use.
void QueueSkillUse(AvChar *c, ActionChar *a) {
    const uint32_t skillId = a->words[1];
    c->castingSkill = uint16_t(skillId);
    const SkillDef *skill = QueueSkill(skillId);
    float t = skill ? skill->activation : 0.0f;
    // The override from code 24 serves one skill use and is then set back to -1. An override of 0
    // counts as set and makes the use immediate.
    if (QueueOverride(c) >= 0.0f) {
        t = QueueOverride(c);
        QueueOverride(c) = -1.0f;
    }
    if (skill)
        CharSpawnSkillEffects(c, skillId, a->words[0]);
    if (t >= 0.1f && skill) {
        uint32_t begin, use;
        const AgentId target = a->words[0];
        // A use on oneself counts as untargeted.
        const bool targeted = target != 0 && target != c->agentId;
        if (skill->flags & 0x100) {
            begin = skill->type == 22 ? 38 : 39;
            use = skill->type == 22 ? 46 : 47;
        } else {
            begin = targeted ? 37 : 36;
            // Shorter uses get other actions: at a target, 0.5 s gives 52, 1.0 s gives 51 and 2.0
            // s gives 49. Without a target the last two become 50 and 48.
            use = t <= 0.667f ? 52 : t <= 1.5f ? (targeted ? 51 : 50) : (targeted ? 49 : 48);
        }
        uint32_t id = 0;
        int32_t index = -1;
        AvAnimSet *set = CharActiveSet(c);
        if (set && skill->attackAnimation[0] && CAnimSetFindBase(set, c->stance, skill->attackAnimation[0], &index)) {
            ModelSequenceInfo info{};
            ModelGetSequenceInfo(c->model, uint32_t(index), &info);
            id = info.id;
        } else if (set) {
            CAnimSetFind(set, c->stance, use, &id, &index);
        }
        float l = c->model ? AvSeqGetEventTime(c->model, index, 1) : INFINITY;
        if (!std::isfinite(l))
            l = 0.0f;
        // When the sequence reaches its impact too early, a waiting action fills the gap: with t =
        // 2.0 and l = 0.5 the main action starts after 1.5 s and its impact falls on t.
        if (t - l > 0.1f) {
            CharStartNatural(c, begin);
            // Unlike the word packed for a swing, the action is in bits 16 to 23 and the transform
            // flag in bit 24. Index 3 with action 51 gives 0x00330003.
            const uint32_t packed = (uint32_t(index) & 0xFFFF) | (use << 16) | (c->transformKey ? 1u << 24 : 0);
            CharAddTimer(c, t - l, kCharEvtSkillPhase, id, packed);
        } else {
            const float length = c->model ? AvSeqGetDuration(c->model, index) : 1.0f;
            // Scales the whole sequence so that its impact falls on t. Without an impact event
            // there is nothing to align, and it plays at its natural speed.
            CharStartAction(c, use, id, index, l > 0.0f ? length * t / l : kCharNaturalSpeed);
        }
    }
    // Added even when t is too short for an animation, so that the closing action has a release to
    // wait for.
    CharAddTimer(c, t, kCharEvtRelease6, 0, 0);
    QueuePost(UI_MSG_SKILL_ACTIVATION_BEGIN, {c->agentId, skillId, QueueBits(t), QueueBits(t)});
}

// Swing stopped (2) and skill use ended (19).
void QueueSwingStopped(AvChar *c, uint32_t code) {
    CharDetachKind(c, kCharAttachSwing);
    QueueOverride(c) = -1.0f;
    if (c->actionState & kCharStateSwingPending)
        CharCancelFirstTimer(c, kCharEvtSwingPhase);
    // These are the timers QueueSwingTiming may have set; left pending, they would sound and
    // release a blow that no longer comes.
    for (uint32_t type : {kCharEvtAttachEffect, kCharEvtHitSound, kCharEvtRelease8, kCharEvtRelease6,
                          kCharEvtRelease7})
        CharCancelFirstTimer(c, type);
    const uint32_t now = c->currentAction;
    // Movement resumes only when the avatar still shows the attack that stopped: the wind-up 35 or
    // a swing 41 to 44 for code 2, the skill swing 45 for code 19. Any other action has taken over
    // and is left alone.
    if (code == 2 ? (now == 35 || (now >= 41 && now <= 44)) : now == 45)
        CharStartMovementOrIdle(c);
    if (code == 19) {
        CharSpawnEffect(c, kQueueSkillEndFile, 0);
        // The message needs the skill id, so it has to go out before QueueClearCasting sets it to
        // 0.
        QueuePost(UI_MSG_SKILL_ACTIVATION_END, {c->agentId, c->castingSkill});
    }
    QueueClearCasting(c);
}

// Runs the code of the head action: true when it is done.
bool QueueRunAction(AvChar *c, ActionChar *a) {
    // Returning false means the action has moved to the held list, so the caller must not finish
    // it. True leaves it at the head for QueueDone to free.
    if (const uint32_t hold = QueueHoldType(a->code)) {
        QueueHold(c, a, hold, 0, false);
        CharEnterCombat(c);
        c->actionState |= kCharStateHeld;
        return false;
    }
    switch (a->code) {
    case 2:
    case 19:
        QueueSwingStopped(c, a->code);
        break;
    case 3:
        QueueAttackSwing(c, a);
        break;
    case 5:
        QueueSequenceById(c, a);
        break;
    case 6: {
        QueuePlayAs12(c, QueueEmoteSequence(c));
        if (a->words[1])
            CharSpawnEmoteEffect(c, int32_t(a->words[1]) < 2 ? 1 : 2, a->words[0]);
        break;
    }
    case 7:
        QueuePlayAs12(c, a->words[0]);
        // The argument steps up the effect every 3 units: 3 gives 3, 10 gives 5, and 15 or more
        // gives 7. Smaller values clamp to 3.
        CharSpawnEmoteEffect(c, 3 + uint32_t(std::clamp((int32_t(a->words[1]) - 3) / 3, 0, 4)), 0);
        break;
    case 8:
        QueuePlayAs12(c, a->words[0]);
        if (a->words[1])
            CharSpawnEmoteEffect(c, 8 + uint32_t(std::clamp(int32_t(a->words[1]), 1, 12)), 0);
        break;
    case 12:
        // A template cast: held until its cast is done, outside the global list.
        ListLinkUnlink(&a->secondLink);
        ListLinkInit(&a->secondLink);
        QueueHold(c, a, kCharEvtMissile, a->words[0], true);
        QueueRunCallbacks();
        return false;
    case 13:
        if (CharActionPriority(c->currentAction) < 80)
            CharStartNatural(c, 33);
        if (c->model) {
            const float at = AvSeqGetEventTime(c->model, c->seqIndex, 1);
            // The event time is in the sequence's own seconds, so it is divided by the playing
            // speed: 0.6 at scale 2 comes after 0.3 s. A scale of 0 counts as 1, and a missing
            // event fires without delay.
            CharAddTimer(c, std::isfinite(at) ? at / (c->animScale == 0.0f ? 1.0f : c->animScale) : 0.0f,
                         kCharEvtGadget, a->words[0], 0);
        }
        break;
    case 21:
        QueueSkillActivation(c, a);
        break;
    case 23:
        QueueOverride(c) = -1.0f;
        // Either phase may be under way: the pending timer would still start the main action, and
        // the release would still report the use as completed.
        if (c->actionState & kCharStateSkillPending)
            CharCancelFirstTimer(c, kCharEvtSkillPhase);
        CharCancelFirstTimer(c, kCharEvtRelease6);
        if (c->actionState & kCharStateCasting)
            CharStartMovementOrIdle(c);
        CharSpawnEffect(c, kQueueSkillEndFile, 0);
        AvSoundIndexed(0, c->position, c->charFlags & kCharFlagControlled);
        QueuePost(UI_MSG_SKILL_ACTIVATION_END, {c->agentId, c->castingSkill});
        QueueClearCasting(c);
        break;
    case 24:
        QueueOverride(c) = QueueFloat(a->words[0]);
        break;
    case 25:
        QueueSkillUse(c, a);
        break;
    case 9:
        CharEquip(c, a->words[0], a->words[1]);
        break;
    case 27:
        CharApplyWeaponEffects(c);
        break;
    case 15:
        // The composite's owner: the composite module offers no binding yet.
        break;
    default:
        AvLogPrintf(2, "Action code %u of agent %u unknown: dropped", a->code, c->agentId);
        break;
    }
    return true;
}

// Runs the queue from its head; returns the number of actions taken.
uint32_t QueueRun(AvChar *c) {
    uint32_t ran = 0;
    while (ActionChar *head = ListFirst(&c->actions)) {
        // Once something is held, only actions that are themselves held may follow it in the same
        // run; others wait until the release clears the flag. The first action is not tested, so
        // callers decide whether a held queue may start.
        if (ran && (c->actionState & kCharStateHeld) && !QueueHoldType(head->code))
            break;
        // Bounds the work of one run, since actions may be queued while others are running.
        if (ran == kCharRunLimit) {
            AvLogPrintf(2, "ActionChar run of agent %u stopped at %u actions; the rest run next frame", c->agentId,
                        kCharRunLimit);
            break;
        }
        ++ran;
        if (QueueRunAction(c, head))
            QueueDone(head);
    }
    return ran;
}

// Fires every pending timed event once, in list order (new ones wait).
void QueueFireAll(AvChar *c, bool flushing) {
    // Firing an event can add or cancel others, so the pending ones are copied first and the live
    // list is not walked while it changes.
    CArray<CTrigger *> pending;
    for (CTrigger *t = ListFirst(&c->timedEvents); t; t = ListNext(&c->timedEvents, t))
        if (!t->fired)
            ArrayPush(&pending, t);
    for (uint32_t i = 0; i < pending.count; ++i) {
        CTrigger *t = pending.data[i];
        // An earlier event may have cancelled this one.
        bool still = false;
        for (CTrigger *u = ListFirst(&c->timedEvents); u; u = ListNext(&c->timedEvents, u))
            if (u == t) {
                still = true;
                break;
            }
        // The list is searched by address before the event is read, because a cancelled event may
        // be gone already.
        if (!still || t->fired)
            continue;
        // A flush runs only the kinds marked for it and cancels the rest, while forced catching up
        // fires them all.
        if (!flushing || kCharEvents[t->kind].runOnFlush)
            AvTriggerFireNow(t);
        else
            AvTriggerCancel(t);
    }
}

}  // namespace

// Passing null restores CharShowEffect, so the seam can be called without a test.
void CharSetEffectSeam(CharEffectSeam seam) {
    Queue().seam = seam ? seam : CharShowEffect;
}

// Arguments beyond the sixth are dropped. The queues own the returned action, which is freed as
// soon as it is done.
ActionChar *CharQueueAction(AvChar *c, uint32_t code, const uint32_t *args, uint32_t count) {
    ActionChar *a = AvActionCharAlloc();
    a->code = code;
    a->agent = c->agentId;
    a->time = AvClockGet();
    for (uint32_t i = 0; i < count && i < 6; ++i)
        a->words[i] = args[i];
    ListPushBack(&c->actions, a);
    // Appending in order of arrival keeps the oldest entry at the head, which the congestion test
    // and the callbacks rely on.
    ListPushBack(&Queue().all, a);
    return a;
}

EffectChar *CharQueueEffect(AvChar *c, uint32_t code, const uint32_t *args, uint32_t count) {
    EffectChar *e = AvEffectCharAlloc();
    e->code = code;
    e->agent = c->agentId;
    for (uint32_t i = 0; i < count && i < 6; ++i)
        e->words[i] = args[i];
    ListPushBack(&c->effects, e);
    const AgentId last = g_avChar.lastActionAgent;
    AvChar *owner = last ? CharFromAgent(last) : (g_avChar.lastActionCode == 12 ? CharGetTemplate() : nullptr);
    if (owner) {
        // Searched from the newest, so when an action code is queued twice the effect joins the
        // later one. Without a match the effect stays unbound and is ready to run.
        for (ActionChar *a = ListLast(&owner->actions); a; a = ListPrev(&owner->actions, a))
            if (a->code == g_avChar.lastActionCode) {
                e->action = a;
                ListPushBack(&a->effects, e);
                break;
            }
    }
    return e;
}

void CharQueueGroundEffect(const uint32_t *args, uint32_t count) {
    AvChar *t = CharGetTemplate();
    if (!t)
        return;
    EffectChar *e = CharQueueEffect(t, 10, args, count);
    // Unbound, it has nothing to wait for and runs now; bound, it runs with its action.
    if (!e->action)
        CharRunReadyEffects(t);
}

void CharQueueTemplateCast(uint32_t code, uint32_t a, uint32_t b) {
    AvChar *t = CharGetTemplate();
    if (!t)
        return;
    const uint32_t args[2] = {a, b};
    CharQueueAction(t, code, args, 2);
    g_avChar.lastActionAgent = 0;
    g_avChar.lastActionCode = 12;
    QueueRun(t);
}

void CharTemplateCastDone(uint32_t key) {
    AvChar *t = CharGetTemplate();
    if (!t)
        return;
    // Searches from the newest and releases one cast per call, so two casts with the same key need
    // two calls.
    for (ActionChar *a = ListLast(&t->held); a; a = ListPrev(&t->held, a))
        if (a->code == 12 && a->words[0] == key) {
            QueueRunBound(a);
            QueueDone(a);
            return;
        }
}

void CharSetNextSlow() {
    g_avChar.lastActionFlag = 1;
}

void CharSetAttackTiming(AvChar *c, float duration, float speed) {
    // The earlier pair stays in force when a report is dropped. Both values are stored together,
    // so the swing never mixes an old duration with a new speed.
    if (duration == 0.0f || speed == 0.0f || !std::isfinite(duration) || !std::isfinite(speed)) {
        AvLogPrintf(2, "Attack timing of agent %u dropped: duration %g, speed %g", c->agentId, double(duration),
                    double(speed));
        return;
    }
    c->attackDuration = duration;
    c->attackSpeed = speed;
}

void CharEnterCombat(AvChar *c) {
    if (c->charFlags & kCharFlagCombat) {
        // Each new act of combat restarts the 4 second countdown instead of adding a second one.
        CharCancelTimers(c, kCharEvtCombatEnd);
    } else {
        // The fight is reported only on entering combat, not on every blow, and
        // CharLeaveCombatFrom likewise reports its end once.
        if ((c->charFlags & kCharFlagParty) && g_av.manager)
            AvManagerFightBegin();
        if (c->currentAction == 2 || c->currentAction == 6)
            CharStartNatural(c, 3);
        c->charFlags |= kCharFlagCombat;
    }
    CharAddTimer(c, 4.0f, kCharEvtCombatEnd, 0, 0);
}

void CharLeaveCombatFrom(AvChar *c, uint32_t fromEvent) {
    if (!(c->charFlags & kCharFlagCombat))
        return;
    c->charFlags &= ~kCharFlagCombat;
    // When the countdown itself brought us here, its event is the one being handled and must not
    // be cancelled.
    if (!fromEvent)
        CharCancelTimers(c, kCharEvtCombatEnd);
    if ((c->charFlags & kCharFlagParty) && g_av.manager)
        AvManagerFightEnd();
    if (c->currentAction == 3 || c->currentAction == 7)
        CharStartNatural(c, 2);
}

void CharLeaveCombat(AvChar *c) {
    CharLeaveCombatFrom(c, 0);
}

void CharReleaseHeld(AvChar *c, CTrigger *event) {
    const uint32_t type = event->kind;
    if (type == kCharEvtMissile) {
        // A character's missile has landed: the code-12 actions held under it
        // show their effects. Template casts wait for CharTemplateCastDone.
        if (!c->agentId)
            return;
        while (ActionChar *a = ListFirst(&event->attached)) {
            ListLinkUnlink(&a->eventLink);
            ListLinkInit(&a->eventLink);
            QueueRunBound(a);
            QueueDone(a);
        }
        return;
    }
    bool any = false;
    if (type == kCharEvtRelease8) {
        EffectChar *damage = nullptr;
        bool interrupt = false;
        // Looks through all the attached actions before anything is shown, because the
        // interrupting effect may belong to a different action than the damage.
        for (ActionChar *a = ListFirst(&event->attached); a; a = ListNext(&event->attached, a))
            for (EffectChar *e = ListFirst(&a->effects); e; e = ListNext(&a->effects, e)) {
                if (e->code == 2)
                    damage = e;
                if ((e->code == 18 && (e->words[0] & 0x10)) || e->code == 19)
                    interrupt = true;
            }
        if (damage) {
            if (interrupt)
                damage->words[4] |= kCharEffectInterrupted;
            QueueHitReaction(c, damage->agent, damage->words[4]);
            // Leaves the victim for the second hit, whose release shows another impact on the same
            // agent.
            if (CTrigger *t7 = CharFindTimer(c, kCharEvtRelease7))
                t7->data = damage->agent;
            damage->words[4] |= kCharEffectShown;
        }
        while (ActionChar *a = ListFirst(&event->attached)) {
            ListLinkUnlink(&a->eventLink);
            ListLinkInit(&a->eventLink);
            CTrigger *six = CharFindTimer(c, kCharEvtRelease6);
            if (!six)
                six = CharAddTimer(c, 0.0f, kCharEvtRelease6, 0, 0);
            // Type 8 only shows the blow early. The actions move on to the type 6 event, where
            // their effects run and they finish; the avatar stays held until then.
            ListPushBack(&six->attached, a);
        }
        return;
    }
    // The flag limits the second hit to its impact, so the victim does not flinch twice.
    if (type == kCharEvtRelease7 && event->data)
        QueueHitReaction(c, event->data, 0x10000);
    // Lets the avatar's queue go on at its next step.
    c->actionState &= ~kCharStateHeld;
    while (ActionChar *a = ListFirst(&event->attached)) {
        any = true;
        ListLinkUnlink(&a->eventLink);
        ListLinkInit(&a->eventLink);
        if (type == kCharEvtRelease6) {
            ASSERTMSG(a->code != 1 && a->code != 18, "CharReleaseHeld: code 1 or 18 held under type 6");
            if (a->code == 0)
                CharDetachKind(c, kCharAttachSwing);
            if (a->code == 11)
                CharLaunchMissile(c, a);
            if (a->code == 17 || a->code == 22)
                QueuePost(UI_MSG_SKILL_ACTIVATION_STOP, {c->agentId, c->castingSkill});
        }
        QueueRunBound(a);
        QueueDone(a);
    }
    // While a second hit is still pending, its release needs the skill and the streak kind, so
    // they are cleared only with the last one.
    if (any && (type == kCharEvtRelease7 || !CharFindTimer(c, kCharEvtRelease7)))
        QueueClearCasting(c);
}

void CharRunReadyEffects(AvChar *c) {
    while (EffectChar *e = ListFirst(&c->effects)) {
        // A bound effect blocks the ones behind it, even ready ones, so effects of an avatar do
        // not overtake each other.
        if (e->action)
            break;
        QueueRunEffect(c, e);
        AvEffectCharFree(e);
    }
}

void CharRunAllEffects(AvChar *c) {
    QueueRunEffectsUpTo(c, nullptr);
}

void CharStepActions(AvChar *c, float) {
    if (c->charFlags & kCharFlagDying) {
        c->actionState &= ~kCharStateHeld;
        c->charFlags &= ~kCharFlagDying;
        CharLeaveCombat(c);
        // Set before the flush, so that blows still in the queue show their impact but no flinch
        // on the dead avatar.
        c->charFlags |= kCharFlagDead;
        AvManagerReapplyFilters(c);
        CharFlushQueues(c);
        // The death action comes after the flush, because flushed actions may start animations of
        // their own.
        CharStartNatural(c, 62);
        SelRefresh(c->agentId);
        return;
    }
    ActionChar *head = ListFirst(&c->actions);
    if (!head)
        return;
    const double now = AvClockGet();
    if (c->actionState & kCharStateHeld) {
        // A held queue normally waits for its release. Only when the head has waited longer than
        // the limit is the hold broken.
        if (now - head->time <= kCharHeldCongestion)
            return;
        AvLogPrintf(2, "ActionChar queue congestion");
        c->actionState &= ~kCharStateHeld;
    }
    if (now - head->time >= kCharForceAge) {
        // Far behind: every pending event fires now, until the queue is current.
        uint32_t passes = 0;
        // The head is read again on every pass because QueueRun may have freed it, and the number
        // of passes is bounded in case events keep adding work.
        while ((head = ListFirst(&c->actions)) && now - head->time >= kQueueForceStep && passes++ < kCharFlushPasses) {
            QueueFireAll(c, false);
            QueueRun(c);
        }
    } else {
        QueueRun(c);
    }
}

void CharFlushQueues(AvChar *c) {
    if (!(c->actionState & kCharStateHeld))
        QueueRun(c);
    uint32_t passes = 0;
    // Firing events can queue actions and running actions can add timers, so both are emptied in
    // turn until neither is left.
    while (!ListIsEmpty(&c->timedEvents) || !ListIsEmpty(&c->actions)) {
        // At the limit the remaining actions are freed without running, so that the flush comes to
        // an end.
        if (passes++ == kCharFlushPasses) {
            uint32_t dropped = 0;
            while (ActionChar *a = ListFirst(&c->actions)) {
                AvActionCharFree(a);
                ++dropped;
            }
            AvLogPrintf(2, "Flush of agent %u stopped after %u passes: %u actions dropped", c->agentId,
                        kCharFlushPasses, dropped);
            break;
        }
        QueueFireAll(c, true);
        c->actionState &= ~kCharStateHeld;
        QueueRun(c);
    }
    // Actions whose event was cancelled are still held here; their effects are run so that damage
    // and state changes are not lost.
    while (ActionChar *a = ListFirst(&c->held)) {
        QueueRunBound(a);
        QueueDone(a);
    }
    // The effects just run may have set new timers, such as the end of combat after a blow, so the
    // timers are cleared last.
    while (CTrigger *t = ListFirst(&c->timedEvents))
        AvTriggerCancel(t);
    c->actionState &= ~kCharStateHeld;
}

uint32_t CharActionQueueCongested() {
    ActionChar *oldest = ListFirst(&Queue().all);
    const double now = AvClockGet();
    // Needs an entry more than 5 s old and a clock past 30 s: queued at 40, it counts as
    // congestion from just after 45, while at clock 20 even an old entry does not.
    return oldest && now - oldest->time > kQueueCongestedAge && now > kQueueCongestedClock ? 1 : 0;
}

uint32_t CharModuleQueueCongested() {
    return CharActionQueueCongested();
}

void CharModuleFlushQueues() {
    if (!g_av.manager)
        return;
    for (AvAgent *a = ListFirst(&g_av.manager->chars); a; a = ListNext(&g_av.manager->chars, a))
        if (AvChar *c = CharFromAgent(a->agentId))
            CharFlushQueues(c);
}

void CharQueueCallback(void (*function)()) {
    QueueState &q = Queue();
    // With nothing queued there is nothing to wait for, so the function runs before this call
    // returns.
    if (ListIsEmpty(&q.all)) {
        if (function)
            function();
        return;
    }
    ActionChar *a = AvActionCharAlloc();
    a->code = kQueueCodeCallback;
    a->agent = 0;
    a->time = AvClockGet();
    // The pointer's bytes are stored in the argument words, and QueueRunCallbacks copies them back
    // the same way.
    std::memcpy(a->words, &function, sizeof function);
    ListPushBack(&q.all, a);
}

void CharQueueModuleClear() {
    QueueState &q = Queue();
    // Entries are only unlinked; callbacks still waiting are not run.
    ListUnlinkAll(&q.all);
    ArrayDestroy(&q.overrides);
}
