// The skill monitor, its per-agent sub-monitors and the skill warm-up.
//
// The avatars and the character client announce skill use for any agent;
// the agent and the skill are the server's choice, so a message whose agent
// cannot be folded into a child id, or that names no skill, is logged and
// dropped rather than trusted.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmSkMonitorApi.h"

namespace gm_skmon {

constexpr uint32_t kEntryStyle = kFrStyleArrangeParent, kSubStyle = kFrStyleFillParent;
constexpr uint32_t kWarmupStyle = kGmSkProgressNoIcon | kFrStyleFillParent;
constexpr float kEntryFadeIn = 0.1f, kTargetFade = 0.1f, kWarmupFadeIn = 1.0f;
constexpr float kWarmupEndFade = 1.0f, kWarmupStopFade = 2.0f;
// The entry's codes: its bar ran full (6), a press on it (7, the mouse
// record; its first word the button).
constexpr uint32_t kNotifyEnded = 6, kNotifyPressed = 7;
constexpr uint32_t kFadeDestroy = 1, kFadeFromStart = 4;

// The table is kept by pointer, not copied, so whoever registers it must keep it alive. Null
// stands for no services.
const GmSkMonitorServices *g_services = nullptr;

// Lets an absent service answer 0, which the callers read as no agent or no key held.
uint32_t Ask(uint32_t (*query)()) {
    return query ? query() : 0;
}
// Without a registered table this gives one whose entries are all null, so callers test the single
// entry and never the table itself.
const GmSkMonitorServices &S() {
    static constexpr GmSkMonitorServices kNone{};
    return g_services ? *g_services : kNone;
}

// Agent 0 means none. The upper bound must be checked before the agent is added to kGmSkAgentBase
// to form a child id.
bool AgentFits(uint32_t agent) {
    return agent >= 1 && agent <= kGmSkAgentMax;
}
bool InRange(uint32_t id, uint32_t first, uint32_t last) {
    return id >= first && id <= last;
}
// Rotates through a closed id range: the last id is followed by the first, so ids are reused once
// the range has been gone through.
uint32_t Step(uint32_t id, uint32_t first, uint32_t last) {
    return id >= last ? first : id + 1;
}
// Takes the word's bits as a float, not its integer value. NaN, infinities and negative numbers
// become 0, so a bad duration cannot reach a timer or a progress bar.
float Seconds(uint32_t bits) {
    float s;
    static_assert(sizeof s == sizeof bits);
    std::memcpy(&s, &bits, sizeof s);
    return std::isfinite(s) ? std::max(s, 0.0f) : 0.0f;
}

// The skill use messages: {agent, skill, seconds as float bits, ...}.
struct Use {
    uint32_t agent, skill;
    float seconds;
};
// Returns false for any other message and for a null payload, leaving *use untouched. The third
// word is read for a BEGIN alone; the other messages get 0 seconds.
bool ReadUse(uint32_t id, uintptr_t value, Use *use) {
    const uint32_t *words = nullptr;
    switch (id) {
    case UI_MSG_SKILL_ACTIVATION_BEGIN:
        words = UiArg<UI_MSG_SKILL_ACTIVATION_BEGIN>(value);
        break;
    case UI_MSG_AGENT_STAT_48:
        words = UiArg<UI_MSG_AGENT_STAT_48>(value);
        break;
    case UI_MSG_SKILL_ACTIVATION_STOP:
        words = UiArg<UI_MSG_SKILL_ACTIVATION_STOP>(value);
        break;
    case UI_MSG_SKILL_ACTIVATION_END:
        words = UiArg<UI_MSG_SKILL_ACTIVATION_END>(value);
        break;
    default:
        break;
    }
    if (!words)
        return false;
    *use = {words[0], words[1], id == UI_MSG_SKILL_ACTIVATION_BEGIN ? Seconds(words[2]) : 0.0f};
    return true;
}

// One agent's entries: the activation in progress and the instant uses,
// each ending 5 s after its activation time.
class CGmSkAgentMonitor : public CCtl {
public:
    static constexpr const char *kProcName = "GmSkAgentMonitor";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t agent = 0;
    // timedId names the activation in progress, or the id the next one will take when no child has
    // it. instantId is always the id for the next instant use.
    uint32_t timedId = kGmSkTimedFirst, instantId = kGmSkInstantFirst;
    int32_t order = 0;

    // The attached word is the agent that CGmSkMonitor passes when it creates this frame;
    // OnMessage later drops uses by any other agent.
    void OnCreate(uintptr_t value) {
        if (const uintptr_t *word = UiArg<kFrMsgAttached>(value))
            agent = uint32_t(*word);
    }

    // The panel hands it its agent's skill use messages: a crowd of
    // sub-monitors each hearing every agent's would cost the square of
    // the crowd.
    void OnInitialize() { FrSetMouseFlags(frame, 0, ~0u); }

    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.right - a.left, h = a.top - a.bottom, d = std::min(w, h);
        const FrSize size{w, h};
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c;
             c = FrGetRelative(frame, kFrRelSiblingNext, c)) {
            const uint32_t id = uint32_t(FrGetChildId(c));
            const bool timed = InRange(id, kGmSkTimedFirst, kGmSkTimedLast);
            if (!timed && !InRange(id, kGmSkInstantFirst, kGmSkInstantLast))
                continue;
            // Instant uses sit half the shorter side right of and below the timed ones, so both
            // stay visible when they overlap. In a 40 by 60 frame the offset is 20, -20.
            const FrPoint at = timed ? FrPoint{0, 0} : FrPoint{d / 2, -d / 2};
            FrSetRect(c, &at, &size);
        }
    }

    // Add sets each timer under its entry's child id, so the timer id leads straight back to the
    // entry. The entry may be gone by then, hence the null test.
    void OnTimer(const FrTimerMsg &t) {
        const HFrame entry = FrGetChild(frame, int32_t(t.id));
        if (entry && (InRange(t.id, kGmSkTimedFirst, kGmSkTimedLast) || InRange(t.id, kGmSkInstantFirst, kGmSkInstantLast)))
            FrFadeAlpha(entry, kFadeDestroy, 1, 0, kGmSkEntryFade);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        const bool entry = InRange(n.childId, kGmSkTimedFirst, kGmSkTimedLast) ||
                           InRange(n.childId, kGmSkInstantFirst, kGmSkInstantLast);
        const auto *button = reinterpret_cast<const uint32_t *>(n.data);
        // Only a press of button 0 with the announce key held counts. The record pointer has to be
        // tested before its first word is read.
        if (!entry || n.code != kNotifyPressed || !button || *button != 0 || !Ask(S().announceKeyHeld))
            return;
        uint32_t skill = 0;
        // The skill is asked of the pressed entry, since this class keeps no list of which id
        // shows which skill.
        FrSendMsg(n.sender, kGmSkProgressGetSkill, 0, &skill);
        if (S().announceSkill)
            S().announceSkill(agent, skill);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        Use use{};
        switch (msg->id) {
        case UI_MSG_SKILL_ACTIVATION_BEGIN:
        case UI_MSG_AGENT_STAT_48:
        case UI_MSG_SKILL_ACTIVATION_STOP:
        case UI_MSG_SKILL_ACTIVATION_END:
            if (!ReadUse(msg->id, value, &use) || use.agent != agent)
                return false;
            break;
        default:
            return false;
        }
        if (!use.skill) {
            LogPrintf(2, "GmSkMonitor: agent %u used no skill; ignored", use.agent);
            return false;
        }
        if (msg->id == UI_MSG_SKILL_ACTIVATION_BEGIN) {
            // An earlier activation that got no STOP or END is passed without being told anything.
            // It keeps its own id and timer, and the new entry takes the next id.
            Advance(0);
            Add(timedId, use.skill, use.seconds);
        } else if (msg->id == UI_MSG_AGENT_STAT_48) {
            Add(instantId, use.skill, 0);
            instantId = Step(instantId, kGmSkInstantFirst, kGmSkInstantLast);
        } else {
            // STOP is the completed activation and END the cancelled one, despite how the names
            // read.
            Advance(msg->id == UI_MSG_SKILL_ACTIVATION_STOP ? kGmSkProgressDone : kGmSkProgressCancel);
        }
        // Reached for all four messages, so the skill is noted at the end of an activation as well
        // as at its start.
        if (S().noteSkill && agent == Ask(S().selectedAgent))
            S().noteSkill(use.skill);
        return false;
    }

private:
    // Builds one entry under the given child id. Zero seconds means an instant use, shown as
    // finished at once; anything else starts a timed bar.
    void Add(uint32_t id, uint32_t skill, float seconds) {
        const HFrame entry = FrCreate(frame, kEntryStyle, int32_t(id), GmCtlSkProgressProc, 0, nullptr);
        if (!entry)
            return;
        FrSendMsg(entry, kGmSkProgressSkill, skill, nullptr);
        if (seconds == 0.0f)
            FrSendMsg(entry, kGmSkProgressDoneFull, 0, nullptr);
        else
            FrSendMsg(entry, kGmSkProgressTime, UiWord<kGmSkProgressTime>(&seconds), nullptr);
        FrFadeAlpha(entry, kFadeFromStart, 0, 1, kEntryFadeIn);
        // Counted from the start of the activation: a 2 s skill leaves after 2 s plus the linger.
        // A later cancel does not shorten it.
        FrSetTimer(frame, id, seconds + kGmSkEntryLinger);
        FrSetOrder(entry, order++);
    }

    // Passes the activation in progress (telling it m when m is non-zero).
    void Advance(uint32_t m) {
        // No child under timedId means nothing is in progress, so a STOP or END without a BEGIN
        // changes nothing.
        const HFrame entry = FrGetChild(frame, int32_t(timedId));
        if (!entry)
            return;
        if (m)
            FrSendMsg(entry, m, 0, nullptr);
        // The passed entry lives on until its timer; moving the id keeps later messages from
        // reaching it.
        timedId = Step(timedId, kGmSkTimedFirst, kGmSkTimedLast);
    }
};

class CGmSkMonitor : public CCtl {
public:
    static constexpr const char *kProcName = "GmSkMonitor";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The agent whose sub-monitor is visible, 0 for none. Sub-monitors of other agents stay at
    // alpha 0 but go on collecting entries, so a change of target can show uses already under way.
    uint32_t watched = 0;
    int32_t order = 0;

    void OnInitialize() {
        // The selection message reports only later changes, so the target at creation has to be
        // asked for.
        const uint32_t target = Ask(S().target);
        watched = target <= kGmSkAgentMax ? target : 0;
        FrSetMouseFlags(frame, 0, ~0u);
        // The sub-monitors register for none of these and depend on this frame to forward them.
        for (uint32_t id : {UI_MSG_CHAR_AVATAR_REMOVED, UI_MSG_SELECTION_CHANGED, UI_MSG_AGENT_STAT_48,
                            UI_MSG_SKILL_ACTIVATION_BEGIN, UI_MSG_SKILL_ACTIVATION_STOP, UI_MSG_SKILL_ACTIVATION_END})
            FrRegisterMsg(frame, id);
    }

    void OnArranged(const FrArrangedMsg &a) {
        const FrPoint at{0, 0};
        const FrSize size{a.right - a.left, a.top - a.bottom};
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c;
             c = FrGetRelative(frame, kFrRelSiblingNext, c))
            FrSetRect(c, &at, &size);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case UI_MSG_CHAR_AVATAR_REMOVED: {
            const uint32_t agent = UiArg<UI_MSG_CHAR_AVATAR_REMOVED>(value);
            // AgentFits comes first so that an agent out of range is never turned into a child id.
            if (const HFrame sub = AgentFits(agent) ? Sub(agent) : 0)
                FrDestroy(sub);
            return false;
        }
        case UI_MSG_SELECTION_CHANGED:
            if (const uint32_t *words = UiArg<UI_MSG_SELECTION_CHANGED>(value))
                Watch(words[4]);
            return false;
        case UI_MSG_AGENT_STAT_48:
        case UI_MSG_SKILL_ACTIVATION_BEGIN: {
            Use use{};
            if (!ReadUse(msg->id, value, &use))
                return false;
            if (!AgentFits(use.agent)) {
                LogPrintf(2, "GmSkMonitor: skill use of agent %u, outside 1..%u; ignored", use.agent, kGmSkAgentMax);
                return false;
            }
            if (const HFrame sub = Sub(use.agent)) {
                FrSendMsg(sub, msg->id, value, out);
                return false;
            }
            // A sub-monitor is made at an agent's first use. STOP and END never create one, as
            // there would be no entry to end.
            const HFrame sub = FrCreate(frame, kSubStyle, int32_t(use.agent + kGmSkAgentBase), GmSkAgentMonitorProc,
                                        use.agent, nullptr);
            if (!sub)
                return false;
            // The watched agent's new sub-monitor shows at once; any other starts hidden until
            // Watch fades it in.
            if (use.agent == watched)
                FrSetOrder(sub, order++);
            else
                FrSetAlpha(sub, 0);
            // The use that caused the creation must be passed on too, or the agent's first skill
            // would be missing.
            FrSendMsg(sub, msg->id, value, out);
            // The new child gets its rectangle from OnArranged, so a layout pass is needed.
            FrInvalidateLayout(frame);
            return false;
        }
        case UI_MSG_SKILL_ACTIVATION_STOP:
        case UI_MSG_SKILL_ACTIVATION_END: {
            Use use{};
            if (ReadUse(msg->id, value, &use) && AgentFits(use.agent))
                if (const HFrame sub = Sub(use.agent))
                    FrSendMsg(sub, msg->id, value, out);
            return false;
        }
        default:
            return false;
        }
    }

private:
    HFrame Sub(uint32_t agent) const { return FrGetChild(frame, int32_t(agent + kGmSkAgentBase)); }

    // Fades the old target's sub-monitor out without destroying it, then brings the new one in on
    // a higher order. Target 0 only hides the old one.
    void Watch(uint32_t target) {
        if (target > kGmSkAgentMax) {
            LogPrintf(2, "GmSkMonitor: target %u outside 0..%u; ignored", target, kGmSkAgentMax);
            return;
        }
        if (const HFrame old = watched ? Sub(watched) : 0)
            FrFadeAlpha(old, 0, 1, 0, kTargetFade);
        if (const HFrame now = target ? Sub(target) : 0) {
            FrFadeAlpha(now, 0, 0, 1, kTargetFade);
            FrSetOrder(now, order++);
        }
        // Set even when the target has no sub-monitor yet, so that one created later starts
        // visible.
        watched = target;
    }
};

// The warm-up: the own character's long activations.
class CGmSkWarmup : public CCtl {
public:
    static constexpr const char *kProcName = "GmSkWarmup";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Stepped before each new entry and again after its end. From first, a BEGIN creates first+1,
    // its STOP moves on to first+2, and the next BEGIN creates first+3.
    uint32_t currentId = kGmSkInstantFirst;
    int32_t order = 0;

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        for (uint32_t id : {UI_MSG_SKILL_ACTIVATION_STOP, UI_MSG_SKILL_ACTIVATION_END, UI_MSG_SKILL_ACTIVATION_BEGIN})
            FrRegisterMsg(frame, id);
    }

    void OnMeasure(const FrMeasureRecord &m) {
        if (m.desired)
            *m.desired = GmSkWarmupMeasure(m.width, m.height);
    }

    void OnArranged(const FrArrangedMsg &a) {
        const FrPoint at{0, 0};
        const FrSize size{a.right - a.left, a.top - a.bottom};
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c;
             c = FrGetRelative(frame, kFrRelSiblingNext, c))
            FrSetRect(c, &at, &size);
    }

    // A bar that runs full fades out by itself, without waiting for a STOP; this also clears an
    // entry that a newer BEGIN has left behind.
    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.code == kNotifyEnded && InRange(n.childId, kGmSkInstantFirst, kGmSkInstantLast))
            FrFadeAlpha(n.sender, kFadeDestroy | kFadeFromStart, 1, 0, kWarmupEndFade);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        Use use{};
        if (msg->id != UI_MSG_SKILL_ACTIVATION_BEGIN && msg->id != UI_MSG_SKILL_ACTIVATION_STOP &&
            msg->id != UI_MSG_SKILL_ACTIVATION_END)
            return false;
        // The test for agent 0 is needed because Ask answers 0 when no controlled agent is known,
        // and the two would then match.
        if (!ReadUse(msg->id, value, &use) || !use.agent || use.agent != Ask(S().controlledAgent))
            return false;
        if (msg->id == UI_MSG_SKILL_ACTIVATION_BEGIN) {
            if (use.seconds < kGmSkWarmupLeast)
                return false;
            if (!use.skill) {
                LogPrintf(2, "GmSkWarmup: an activation of no skill; ignored");
                return false;
            }
            currentId = Step(currentId, kGmSkInstantFirst, kGmSkInstantLast);
            const HFrame entry = FrCreate(frame, kWarmupStyle, int32_t(currentId), GmCtlSkProgressProc, 0, nullptr);
            if (!entry)
                return false;
            FrSendMsg(entry, kGmSkProgressSkill, use.skill, nullptr);
            FrSendMsg(entry, kGmSkProgressTime, UiWord<kGmSkProgressTime>(&use.seconds), nullptr);
            FrSetOrder(entry, order++);
            FrFadeAlpha(entry, kFadeFromStart, 0, 1, kWarmupFadeIn);
            FrInvalidateLayout(frame);
            return false;
        }
        // Finds nothing when the activation was too short to get an entry and the id has already
        // moved past the previous one.
        const HFrame entry = FrGetChild(frame, int32_t(currentId));
        if (!entry)
            return false;
        const bool completed = msg->id == UI_MSG_SKILL_ACTIVATION_STOP;
        FrSendMsg(entry, completed ? kGmSkProgressDone : kGmSkProgressCancel, 0, nullptr);
        // A completed bar fades over 1 and a cancelled one over 2, so a cancel stays visible
        // longer.
        FrFadeAlpha(entry, kFadeDestroy | kFadeFromStart, 1, 0, completed ? kWarmupEndFade : kWarmupStopFade);
        // Leaves the fading entry behind, so a repeated STOP or END does not restart its fade.
        currentId = Step(currentId, kGmSkInstantFirst, kGmSkInstantLast);
        return false;
    }
};

}  // namespace gm_skmon

// Takes effect at the next query, since the table is looked up on every use. Null returns to the
// empty table.
void GmSkMonitorSetServices(const GmSkMonitorServices *services) {
    gm_skmon::g_services = services;
}

// Height is 8% of the width, at most the height offered, but never under 20. 500 by 100 gives 40;
// 100 by 10 gives 20, more than was offered, because the minimum is applied last.
FrSize GmSkWarmupMeasure(float width, float height) {
    return {width, std::max(std::min(0.08f * width, height), 20.0f)};
}

uintptr_t GmSkMonitorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_skmon::CGmSkMonitor>::Proc(msg, value, out);
}

uintptr_t GmSkAgentMonitorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_skmon::CGmSkAgentMonitor>::Proc(msg, value, out);
}

uintptr_t GmSkWarmupProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_skmon::CGmSkWarmup>::Proc(msg, value, out);
}
