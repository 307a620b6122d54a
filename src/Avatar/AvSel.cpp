// The selection: the target, the automatically chosen candidate, the
// highlighted agent, and the markers their avatars show. The primary marker
// shows what the player would act on (the target, else the candidate); the
// secondary one shows the candidate beside a target.
#include <cmath>

#include "Avatar/AvSelInt.h"
#include "Base/rtl/Log.h"

namespace {

// Keeps the one selection and mirrors it on the avatars. SelAdvance paces the automatic choice,
// SelChoose asks the scored and then the nearest search, and SelSetMarkers takes target and
// candidate together, moves the two markers and posts the change to the interface. The highlight
// goes its own way through SelSetHighlight. When an avatar goes, SelForget drops its id, and
// SelOnAvatarCreated can bring a remembered target back. While the manager is missing or not
// shown, markers and highlight do not move.
struct SelState {
    AgentId target = 0;
    AgentId candidate = 0;
    AgentId highlight = 0;
    AgentId remembered = 0;  // a target whose avatar went, back when it returns
    // The owners of the two markers as they were given: a target's mode can
    // change under its marker.
    AgentId primary = 0;
    AgentId secondary = 0;
    uint32_t scored = 0;
    uint32_t nearest = 0;
    float stickiness = 0.0f;
    uint32_t frames = 0;
    AgentId savedTarget = 0;
    AgentId savedHighlight = 0;
    AvGhost *clickMarker = nullptr;
};

SelState g_sel;

constexpr float kSelScoredRangeSq = 1562500.0f;  // 1250 units
constexpr float kSelNearRange = 168.0f;
constexpr float kSelFarRange = 12499.997f;
constexpr float kSelNearestRangeSq = 40000.0f;  // 200 units
constexpr uint32_t kSelFramesPerChoice = 2;
constexpr uint32_t kSelHiddenCharacter = 0x10000;  // character record flag: never selectable

uint32_t SelActive() {
    return g_av.manager && AvManagerIsShown();
}

uint32_t SelIsModeThreeChar(AgentId agent) {
    const AvChar *c = CharFromAgent(agent);
    return c && c->mode == 3;
}

uint32_t SelSelectable(AgentId agent) {
    if (AvMapGetMode() == 0 || !AvManagerGet(agent))
        return 0;
    if (const AvChar *c = CharFromAgent(agent)) {
        const uint32_t *record = g_avCharWorld.characterData(c->characterKey);
        // A character without a record passes and counts as selectable.
        if (record && (record[4] & kSelHiddenCharacter))
            return 0;
    }
    return 1;
}

// Moves one marker from its old owner's base to the new owner's.
void SelMoveMarker(AgentId *owner, AgentId to, void (*set)(AvAgent *, uint32_t)) {
    // An unchanged owner is left alone, so showing a marker anew on the same avatar needs a detour
    // through another owner, as in SelRefresh.
    if (*owner == to)
        return;
    if (AvAgent *old = AvManagerGet(*owner))
        set(old, 0);
    if (AvAgent *avatar = AvManagerGet(to))
        set(avatar, 1);
    *owner = to;
}

void SelChoose() {
    if (!SelActive())
        return;
    SelState &s = g_sel;
    AgentId result = 0;
    // The nearest search steps in when the scored one finds nobody or is off; with both off the
    // result is 0 and the candidate is dropped.
    if (s.scored)
        result = SelScoredChoice(s.candidate, s.stickiness);
    if (!result && s.nearest)
        result = SelNearestChoice();
    if (result == s.candidate)
        return;
    // Set on a change alone; a candidate that keeps winning does not renew it.
    s.stickiness = kSelStickiness;
    SelSetMarkers(s.target, result);
}

}  // namespace

void SelInit() {
    g_sel = SelState{};
    SelMarkerTexturesLoad();
}

void SelShutdown() {
    SelMarkerTexturesRelease();
    g_sel = SelState{};
}

void SelSetMarkers(AgentId target, AgentId candidate) {
    SelState &s = g_sel;
    if (target && !AvManagerGet(target)) {
        // The server removes agents between a click and its handling: the
        // selection becomes nobody, as when the target's avatar goes.
        LogPrintf(2, "AvSelect: agent %u has no avatar to select", target);
        target = 0;
    }
    ASSERTMSG(!candidate || AvManagerGet(candidate), "AvSelect: a candidate without avatar");
    // A new target displaces the remembered one, even while the markers cannot move.
    if (target)
        s.remembered = 0;
    if (!SelActive() || (target == s.target && candidate == s.candidate))
        return;
    const AgentId oldPrimary = s.primary;
    SelMoveMarker(&s.primary, target ? target : candidate, AvAgentSetPrimaryMarker);
    // Target 7 and candidate 9 give primary 7 and secondary 9; target 0 gives primary 9 and no
    // secondary. With 9 as both, the primary marker is enough.
    const uint32_t secondaryShown = target && target != candidate && !SelIsModeThreeChar(target);
    SelMoveMarker(&s.secondary, secondaryShown ? candidate : 0, AvAgentSetSecondaryMarker);
    // Built before the stored ids are overwritten, since the changed flags compare old with new.
    const uint32_t words[6] = {s.primary, s.primary != oldPrimary, candidate, candidate != s.candidate,
                               target,    target != s.target};
    s.target = target;
    s.candidate = candidate;
    AvIfacePostWords(UI_MSG_SELECTION_CHANGED, words, 6);
}

void SelSetTarget(AgentId agent) {
    SelSetMarkers(agent, g_sel.candidate);
}

AgentId SelGetTarget() {
    return g_sel.target;
}

AgentId SelGetCandidate() {
    return g_sel.candidate;
}

AgentId SelGetHighlight() {
    return g_sel.highlight;
}

AgentId SelGetSelected() {
    return g_sel.target ? g_sel.target : g_sel.candidate;
}

void SelSetHighlight(AgentId agent) {
    AvAgent *avatar = AvManagerGet(agent);
    ASSERTMSG(agent == 0 || avatar, "AvSelect: highlight of an agent without avatar");
    SelState &s = g_sel;
    if (!SelActive() || agent == s.highlight)
        return;
    if (AvAgent *old = AvManagerGet(s.highlight))
        AvAgentSetSelected(old, 0);
    if (avatar)
        AvAgentSetSelected(avatar, 1);
    s.highlight = agent;
}

uint32_t SelSetScoredMode(uint32_t on) {
    const uint32_t previous = g_sel.scored;
    g_sel.scored = on ? 1 : 0;
    if (previous != g_sel.scored)
        SelChoose();
    return previous;
}

uint32_t SelSetNearestMode(uint32_t on) {
    const uint32_t previous = g_sel.nearest;
    g_sel.nearest = on ? 1 : 0;
    if (previous != g_sel.nearest)
        SelChoose();
    return previous;
}

void SelAdvance(float elapsed) {
    SelState &s = g_sel;
    s.stickiness = std::fmax(0.0f, s.stickiness - elapsed);
    // From 0 the first call chooses and sets 2; the next counts down to 1 and returns, and the one
    // after reaches 0 and chooses again, so the choice falls on alternate calls.
    if (s.frames != 0 && --s.frames != 0)
        return;
    s.frames = kSelFramesPerChoice;
    SelChoose();
}

AgentId SelScoredChoice(AgentId candidate, float stickiness) {
    CArray<uint32_t> found;
    AvManagerFindAgents(kSelScoredFilter, &found);
    const Vec3 focus = *AvManagerGetFocus();
    const Vec2 facing = *AvGetViewerGroundDirection();
    // At the full 0.2 seconds k is 1 + 0.2 * 5 * 0.1 = 1.1, sinking to 1 as the time runs out. A
    // candidate scoring 0.50 then loses only to a rival above 0.55, whichever of the two the loop
    // meets first.
    const float k = stickiness > 0.0f ? 1.0f + stickiness * 5.0f * 0.1f : 1.0f;
    AgentId best = 0;
    float bestScore = 0.0f;
    for (const uint32_t id : found) {
        const AvAgent *avatar = AvManagerGet(id);
        ASSERTMSG(avatar, "AvSelect: a found agent without avatar");
        const float dx = avatar->position.x - focus.x;
        const float dy = avatar->position.y - focus.y;
        if (dx * dx + dy * dy > kSelScoredRangeSq)
            continue;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Near avatars score by distance; farther ones by how squarely the
        // viewer faces them.
        const float g = std::fmax(0.0f, (kSelNearRange - d) / kSelNearRange);
        const float u = d > 0.0f ? (dx * facing.x + dy * facing.y) / d : 0.0f;
        // With a unit facing this is 0 from 60 degrees off and 1 straight ahead; u 0.75 gives
        // 0.125.
        const float w = u > 0.5f ? ((u - 0.5f) * 2.0f) * ((u - 0.5f) * 2.0f) * ((u - 0.5f) * 2.0f) : 0.0f;
        const float far = std::fmax(0.0f, (kSelFarRange - d) * 0.00008f);
        // At distance 0 the score is 1. Behind the viewer at 84 units g is 0.5 and the score (0.15
        // + 0.5) / 1.2 = 0.54; straight ahead at 1000 units far is 0.92 and the score 0.77. Beyond
        // 168 units and 60 degrees off it is 0, which cannot beat the starting best.
        const float score = (0.2f * (1.0f - (1.0f - g) * (1.0f - g)) + g + w * (far - g)) / 1.2f;
        float against = bestScore;
        if (id == candidate)
            against = bestScore / k;
        else if (best == candidate)
            against = bestScore * k;
        if (score > against) {
            best = id;
            bestScore = score;
        }
    }
    ASSERTMSG(best == 0 || bestScore > 0.0f, "AvSelect: a choice without score");
    return best;
}

AgentId SelNearestChoice() {
    CArray<uint32_t> found;
    AvManagerFindAgents(kSelNearestFilter, &found);
    const Vec3 focus = *AvManagerGetFocus();
    AgentId best = 0;
    float bestSq = kSelNearestRangeSq;
    for (const uint32_t id : found) {
        const AvAgent *avatar = AvManagerGet(id);
        ASSERTMSG(avatar, "AvSelect: a found agent without avatar");
        const float dx = avatar->position.x - focus.x;
        const float dy = avatar->position.y - focus.y;
        const float dz = avatar->position.z - focus.z;
        const float sq = dx * dx + dy * dy + dz * dz;
        // The first test lets in an avatar at exactly 200 units; the second keeps the earlier of
        // two equally near ones.
        if (sq <= bestSq && (best == 0 || sq < bestSq)) {
            best = id;
            bestSq = sq;
        }
    }
    return best;
}

void SelHide(uint32_t hide) {
    SelState &s = g_sel;
    if (hide) {
        // Saved before the clearing. Hides and shows must alternate: a second hide in a row would
        // save the emptied ids.
        s.savedHighlight = s.highlight;
        s.savedTarget = s.target;
        SelSetMarkers(0, 0);
        SelSetHighlight(0);
        return;
    }
    const AgentId target = s.savedTarget;
    const AgentId highlight = s.savedHighlight;
    // Emptied so that one hide serves one show. The candidate is not saved; it is left to the next
    // automatic choice.
    s.savedTarget = s.savedHighlight = 0;
    if (target && SelSelectable(target))
        SelSetMarkers(target, 0);
    if (highlight && SelSelectable(highlight))
        SelSetHighlight(highlight);
}

void SelForget(AgentId agent, uint32_t remember) {
    SelState &s = g_sel;
    // 0 stands for nobody and would match the empty fields below.
    if (!agent)
        return;
    if (agent == s.target || agent == s.candidate) {
        const uint32_t wasTarget = agent == s.target;
        SelSetMarkers(wasTarget ? 0 : s.target, agent == s.candidate ? 0 : s.candidate);
        // Without the manager nothing moved: no id of a gone avatar stays.
        if (s.target == agent)
            s.target = 0;
        if (s.candidate == agent)
            s.candidate = 0;
        if (wasTarget && remember)
            s.remembered = agent;
    }
    // The owners can still hold the id when SelSetMarkers returned early without moving them.
    if (s.primary == agent)
        s.primary = 0;
    if (s.secondary == agent)
        s.secondary = 0;
    if (agent == s.highlight) {
        SelSetHighlight(0);
        // SelSetHighlight returns early while the manager is not shown, so the id is cleared here
        // as well.
        s.highlight = 0;
    }
}

void SelOnAvatarCreated(AgentId agent) {
    if (agent && agent == g_sel.remembered && SelSelectable(agent))
        SelSetMarkers(agent, g_sel.candidate);
}

void SelRefresh(AgentId agent) {
    SelState &s = g_sel;
    if (!agent)
        return;
    // Taken off and put back, because SelSetMarkers ignores an unchanged pair. Both calls post a
    // message while the manager is shown, so the interface sees the agent go and return.
    if (agent == s.candidate) {
        SelSetMarkers(s.target, 0);
        SelSetMarkers(s.target, agent);
    }
    if (agent == s.target) {
        SelSetMarkers(0, s.candidate);
        SelSetMarkers(agent, s.candidate);
    }
    if (agent == s.highlight) {
        SelSetHighlight(0);
        SelSetHighlight(agent);
    }
}

AvGhost *SelGetClickMarker() {
    return g_sel.clickMarker;
}

// Stores the bare pointer. Whoever releases the ghost has to report it through
// SelClickMarkerReleased, or the pointer is left dangling.
void SelSetClickMarker(AvGhost *ghost) {
    g_sel.clickMarker = ghost;
}

void SelClickMarkerReleased(AvGhost *ghost) {
    ASSERTMSG(ghost == g_sel.clickMarker, "AvSelect: release of a ghost that is not the click marker");
    g_sel.clickMarker = nullptr;
}

#if VD_TEST_BUILD
SelStateForTest SelGetStateForTest() {
    const SelState &s = g_sel;
    // Filled by position, so the order has to match the fields of SelStateForTest.
    return {s.target, s.candidate, s.highlight, s.remembered, s.primary, s.secondary, s.stickiness};
}
#endif
