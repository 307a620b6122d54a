// Ghosts: stand-alone model instances shown for a while on behalf of an
// agent or a place (an effect at a position, a model following or facing an
// agent, a beam between two agents). A ghost plays one sequence, may end
// after a time (its model then finishes and it goes) and is updated and
// drawn with the avatars.
//
// Ghost objects are pooled: a killed ghost waits on the dying list until the
// next update of all, so that triggers and callers running in the current
// frame never see it handed out again. Its end and removal are triggers on
// the avatar clock, which name the ghost by its index in the table of every
// ghost object.
#include <cmath>

#include "Avatar/AvTrailInt.h"
#include "Base/files/File.h"
#include "Base/rtl/Color.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"

namespace {

using IAgentView::CTrigger;

// Moves each ghost through three states: active while shown, dying after a kill, free for reuse
// from the next AvGhostUpdateAll. Creation starts a sequence and usually schedules an end trigger;
// GhostTrigger then calls the owner's callback and either kills the ghost or lets its model finish
// first. Each update places the active ghosts from their owners and targets before updating their
// models. All of this shares the one GhostState, where a ghost's list and its entry in states must
// agree.
constexpr uint32_t kGhostActive = 0;
constexpr uint32_t kGhostDying = 1;
constexpr uint32_t kGhostFree = 2;
constexpr uint32_t kGhostQueuedSequence = 28;  // the action code a kind-17 trigger carries

// Holds a bare pointer, so the entry has to go before the ghost is reused; AvGhostKill sees to
// that.
struct KeyedGhost {
    AgentId agent;
    AvGhost *ghost;
};

// The table and states grow together and do not shrink before shutdown, so a ghost keeps its index
// when it is reused and triggers can use that index as their key.
struct GhostState {
    CList<AvGhost> lists[3] = {CList<AvGhost>{offsetof(AvGhost, listLink)}, CList<AvGhost>{offsetof(AvGhost, listLink)},
                               CList<AvGhost>{offsetof(AvGhost, listLink)}};
    CArray<AvGhost *> table;  // every ghost object, by index
    CArray<uint32_t> states;  // kGhostActive, kGhostDying or kGhostFree by index
    CArray<KeyedGhost> keyed{32};
};

GhostState &Ghosts() {
    static GhostState state;
    return state;
}

// The index of a ghost object, or table.count for a pointer that is none
// (compared by address only: a stale pointer is never read).
uint32_t GhostIndex(const AvGhost *ghost) {
    const CArray<AvGhost *> &table = Ghosts().table;
    for (uint32_t i = 0; i < table.count; ++i)
        if (table.data[i] == ghost)
            return i;
    return table.count;
}

uint32_t &GhostStateOf(uint32_t index) {
    return Ghosts().states[index];
}

// The old state picks the list to unlink from, so it must be overwritten last.
void MoveTo(AvGhost *ghost, uint32_t index, uint32_t state) {
    GhostState &g = Ghosts();
    ListUnlink(&g.lists[GhostStateOf(index)], ghost);
    ListPushBack(&g.lists[state], ghost);
    GhostStateOf(index) = state;
}

// Removes every entry of the ghost and keeps the order of the rest, since AvGhostFindByAgent
// returns the first match. From g1, g2, g1, removing g1 leaves g2; the index does not advance
// after a removal because the next entry slides into its place.
void LeaveKeyed(AvGhost *ghost) {
    CArray<KeyedGhost> &keyed = Ghosts().keyed;
    for (uint32_t i = 0; i < keyed.count;) {
        if (keyed.data[i].ghost == ghost) {
            const uint32_t after = keyed.count - i - 1;
            ArrayMoveElements(&keyed, i, i + 1, after);
            ArrayTruncate(&keyed, keyed.count - 1);
        } else
            ++i;
    }
}

// Relies on cancelling to take the trigger off the ghost's list, else the loop would not end.
void CancelTriggers(AvGhost *ghost) {
    while (CTrigger *t = ListFirst(&ghost->triggers))
        AvTriggerCancel(t);
}

// The ghost of a trigger's key while it is active, else null.
AvGhost *GhostOfTrigger(const CTrigger *trigger) {
    // The key is checked against the table and the state before the ghost is touched. An index can
    // belong to a new use of the object later, which is why AvGhostKill also cancels the old
    // triggers.
    GhostState &g = Ghosts();
    if (trigger->key >= g.table.count || g.states[trigger->key] != kGhostActive)
        return nullptr;
    return g.table[trigger->key];
}

void GhostTrigger(CTrigger *trigger);

void Schedule(AvGhost *ghost, uint32_t kind, float delay) {
    // The trigger carries the index instead of the pointer, so a late one can be recognised by the
    // ghost's state.
    CTrigger *t = AvTriggerCreateCallback(kind, GhostTrigger, delay, GhostIndex(ghost), 0);
    ListPushBack(&ghost->triggers, t);
}

void GhostTrigger(CTrigger *trigger) {
    const uint32_t kind = trigger->kind;
    ASSERTMSG(kind == kAvTriggerGhostRemove || kind == kAvTriggerGhostEnd || kind == kAvTriggerGhostSequences,
              "AvGhost: unknown trigger kind");
    AvGhost *ghost = GhostOfTrigger(trigger);
    if (!ghost)
        return;
    // The running trigger leaves the ghost's list first; otherwise a kill below would cancel it
    // while it is still being handled. The link is then made empty again for its later disposal.
    ListLinkUnlink(&trigger->ownerLink);
    ListLinkInit(&trigger->ownerLink);
    if (kind == kAvTriggerGhostSequences) {
        // Plays the attached records from front to back and frees each one; the ghost's end time
        // is not changed.
        while (IAgentView::ActionChar *record = ListFirst(&trigger->attached)) {
            ASSERTMSG(record->code == kGhostQueuedSequence, "AvGhost: a queued sequence record of another kind");
            ListUnlink(&trigger->attached, record);
            ModelPlaySequenceById(ghost->model, record->words[0], 0);
            AvActionCharFree(record);
        }
        return;
    }
    if (kind == kAvTriggerGhostRemove) {
        AvGhostKill(ghost);
        return;
    }
    if (ghost->onEnd) {
        ghost->onEnd(ghost);
        // A ghost killed in the callback is dying and can't be handed out again before the next
        // update, so its state still tells.
        if (GhostStateOf(trigger->key) != kGhostActive)
            return;  // the callback killed it
    }
    const float finish = g_avTrail.finishTime(ghost->model);
    // Written so that zero, a negative value and a NaN all kill at once. Otherwise, with a finish
    // time of 1.5, the ghost stays active for 1.5 seconds more with the finishing flag set.
    if (!(finish > 0.0f)) {
        AvGhostKill(ghost);
        return;
    }
    Schedule(ghost, kAvTriggerGhostRemove, finish);
    ghost->flags |= kAvGhostFinishing;
}

// Duration 0 means the sequence's own length: for a sequence of 2.5 seconds the end comes after
// 2.5, with flags 6 instead of 2. A duration of 4 ends after 4 seconds whatever the sequence's
// length, and an infinite one gets no end trigger.
void Play(AvGhost *ghost, uint32_t sequenceId, float duration) {
    uint32_t count = 0, first = 0;
    ModelFindSequences(ghost->model, sequenceId, &count, &first);
    // An id the model lacks falls back to sequence 0.
    const uint32_t index = count ? first : 0;
    uint32_t flags = 2;
    if (duration == 0.0f) {
        ModelSequenceInfo info = {0, 0.0f, 0};
        ModelGetSequenceInfo(ghost->model, index, &info);
        duration = info.duration;
        flags = 6;
    }
    ModelPlaySequence(ghost->model, index, flags);
    if (!std::isinf(duration))
        Schedule(ghost, kAvTriggerGhostEnd, duration);
}

// The two exclude each other because Follow overwrites z for a keyed ghost, which would discard
// the lowered height.
void CheckFlags(uint32_t flags) {
    ASSERTMSG(!((flags & kAvGhostLowered) && (flags & kAvGhostKeyed)), "AvGhost: keyed and lowered");
}

// Takes over the caller's model handle, which AvGhostKill or the shutdown closes. A free object is
// reused before a new one is made.
AvGhost *Create(HModel model, uint32_t sequenceId, float duration, const Vec3 &position, uint32_t flags) {
    GhostState &g = Ghosts();
    AvGhost *ghost = ListFirst(&g.lists[kGhostFree]);
    uint32_t index;
    if (ghost) {
        index = GhostIndex(ghost);
        ListUnlink(&g.lists[kGhostFree], ghost);
    } else {
        ghost = new AvGhost;
        // The index is the count before the push; both arrays must grow here to stay in step.
        index = g.table.count;
        ArrayPush(&g.table, ghost);
        ArrayPush(&g.states, kGhostActive);
    }
    // Every field is set again because a reused object still holds its last use's values. The
    // trigger list needs no reset, as the kill emptied it.
    ghost->owner = 0;
    ghost->link = 0;
    ghost->onEnd = nullptr;
    ghost->direction[0] = 1.0f;
    ghost->direction[1] = 0.0f;
    ghost->flags = flags;
    ghost->model = model;
    ghost->target = 0;
    ghost->position = position;
    ListPushBack(&g.lists[kGhostActive], ghost);
    // The ghost is marked active before Play schedules its end, since GhostTrigger ignores an
    // index in any other state.
    GhostStateOf(index) = kGhostActive;
    Play(ghost, sequenceId, duration);
    return ghost;
}

// Tests the avatar for null first, so the result of a lookup can be passed straight in.
uint32_t AvatarReady(const AvAgent *avatar) {
    return avatar && avatar->model && ModelIsLoaded(avatar->model);
}

// The avatar's end of a beam: its link point of the ghost's link, else its
// position lowered by half its height.
Vec3 BeamEnd(const AvGhost *ghost, const AvAgent *avatar) {
    Vec3 point;
    if (g_avTrail.linkPoints(avatar->model, ghost->link, 1, &point))
        return point;
    // The fallback subtracts half of extents[1][1] from z: with 80 there, z drops by 40 in value.
    point = avatar->position;
    point.z -= 0.5f * avatar->extents[1][1];
    return point;
}

// Returns 0 without changing anything while the target's model isn't ready, and Follow then places
// the ghost like an ordinary one. End point 1 belongs to the owner and 2 to the target.
uint32_t PlaceBeam(AvGhost *ghost, const AvAgent *owner) {
    const AvAgent *target = AvManagerGet(ghost->target);
    if (!AvatarReady(target))
        return 0;
    g_avTrail.setEndPoint(ghost->model, 1, BeamEnd(ghost, owner));
    g_avTrail.setEndPoint(ghost->model, 2, BeamEnd(ghost, target));
    ghost->position = owner->position;
    return 1;
}

// Without an owner avatar the ghost stays where it was last placed and is not marked as moved.
void Follow(AvGhost *ghost) {
    const AvAgent *owner = AvManagerGet(ghost->owner);
    if (!owner)
        return;
    if (ghost->flags & kAvGhostBeam) {
        // The owner comes and goes with the server's agents: until its model
        // is ready again the beam keeps its last placement.
        if (!AvatarReady(owner))
            return;
        if (ghost->link && PlaceBeam(ghost, owner)) {
            ghost->flags |= kAvGhostMoved;
            return;
        }
    }
    ghost->flags |= kAvGhostMoved;
    Vec3 point;
    // The link point is preferred; a model that is still loading or lacks the link gives the
    // owner's own position, and only that fallback applies the lowering.
    if (owner->model && ModelIsLoaded(owner->model) && g_avTrail.linkPoints(owner->model, ghost->link, 1, &point)) {
        ghost->position = point;
    } else {
        ghost->position = owner->position;
        if (ghost->flags & kAvGhostLowered)
            ghost->position.z -= 0.5f * owner->extents[1][1];
    }
    // Comes last because it replaces the height from either branch; x and y still follow the
    // owner.
    if (ghost->flags & kAvGhostKeyed)
        ghost->position.z = g_avTrail.referenceHeight() - 0.5f;
}

void UpdateGhost(AvGhost *ghost, float elapsed, CArray<HGrModel> *list) {
    // Following runs before facing, since the direction to the target is measured from the ghost's
    // new position.
    if (ghost->flags & kAvGhostFollow)
        Follow(ghost);
    if (ghost->flags & kAvGhostFace) {
        if (const AvAgent *target = AvManagerGet(ghost->target)) {
            float dx = target->position.x - ghost->position.x;
            float dy = target->position.y - ghost->position.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            // A target 3 and 4 units away gives length 5 and direction 0.6, 0.8. At zero distance
            // the division is skipped and the direction stays 0, 0 for the check below.
            if (length > 0.0f) {
                dx /= length;
                dy /= length;
            }
            ghost->direction[0] = dx;
            ghost->direction[1] = dy;
            ghost->flags |= kAvGhostMoved;
        }
    } else if (ghost->flags & kAvGhostFollow) {
        if (const AvAgent *owner = AvManagerGet(ghost->owner)) {
            ghost->direction[0] = owner->facing[0];
            ghost->direction[1] = owner->facing[1];
            ghost->flags |= kAvGhostMoved;
        }
    }
    // Gives a zero direction the x axis, so the length divided by below is not zero.
    if (ghost->direction[0] == 0.0f && ghost->direction[1] == 0.0f)
        ghost->direction[0] = 1.0f;
    // The model is placed only when something marked the ghost as moved. The direction is
    // normalised here because AvGhostSetDirection accepts any length.
    if (ghost->flags & kAvGhostMoved) {
        const float dx = ghost->direction[0], dy = ghost->direction[1];
        const float length = std::sqrt(dx * dx + dy * dy);
        ModelSetPosition(ghost->model, ghost->position, Vec3{dx / length, dy / length, 0.0f});
    }
    // A finishing model shows only the particles its effects still have in
    // flight.
    ModelUpdate(ghost->model, list, elapsed, (ghost->flags & kAvGhostFinishing) ? kModelUpdateHideGeosets : 0);
    // Cleared after use, so a move marked between updates is kept until the next one.
    ghost->flags &= ~kAvGhostMoved;
}

}  // namespace

// The ghost gets its own duplicate of the handle, and the caller keeps and closes the original.
// The position is only recorded: the model itself is not moved until an update finds the moved
// flag.
AvGhost *AvGhostCreateFromModel(HModel model, uint32_t sequenceId, float duration, const Vec3 &position,
                                uint32_t flags) {
    CheckFlags(flags);
    if (!model)
        return nullptr;
    return Create(HandleAs<HModel>(HandleDuplicate(HandleOf(model))), sequenceId, duration, position, flags);
}

AvGhost *AvGhostCreateFromFile(uint32_t fileId, uint32_t sequenceId, float duration, const Vec3 &position,
                               uint32_t flags, AvGhostEnd onEnd) {
    CheckFlags(flags);
    if (fileId == 0 || fileId > kFileMaxId)
        return nullptr;
    const FileIdName name(fileId);
    // Without the no-preload flag, a model that isn't preloaded gives null instead of a ghost.
    if (!(flags & kAvGhostNoPreload) && !ModelPreload(name.name))
        return nullptr;
    HModel model = ModelCreate(name.name, position, (flags & kAvGhostBuild10) ? 10u : 2u, nullptr);
    if (!model)
        return nullptr;
    ModelSetLayer(model, 2);
    AvGhost *ghost = Create(model, sequenceId, duration, position, flags);
    // Set after Create, which clears the callback. The handle from ModelCreate passes to the ghost
    // without a duplicate.
    ghost->onEnd = onEnd;
    return ghost;
}

// Places the ghost once at the agent, or at the origin when it has no avatar; it follows only
// after AvGhostSetOwner.
AvGhost *AvGhostCreateAtAgent(HModel model, uint32_t sequenceId, float duration, AgentId agent, uint32_t flags) {
    if (!model)
        return nullptr;
    Vec3 position = {0.0f, 0.0f, 0.0f};
    if (const AvAgent *avatar = AvManagerGet(agent)) {
        position = avatar->position;
        if (flags & kAvGhostLowered)
            position.z -= 0.5f * avatar->extents[1][1];
    }
    // The model is moved here because creating a ghost from a model doesn't place it.
    ModelSetPositionOnly(model, position);
    return AvGhostCreateFromModel(model, sequenceId, duration, position, flags);
}

// The link comes from the ghost's own model and names the point on the owner that Follow asks for.
void AvGhostSetOwner(AvGhost *ghost, AgentId agent) {
    ghost->owner = agent;
    ghost->link = ModelGetAttachLocation(ghost->model);
    ghost->flags |= kAvGhostMoved | kAvGhostFollow;
    if (ghost->flags & kAvGhostKeyed)
        ArrayPush(&Ghosts().keyed, KeyedGhost{agent, ghost});
}

// Has an effect only on a ghost with an owner, since beams are placed inside Follow. The target
// field is shared with AvGhostFaceAgent, so the later call wins.
void AvGhostSetBeamTarget(AvGhost *ghost, AgentId agent) {
    ghost->target = agent;
    ghost->flags |= kAvGhostBeam | kAvGhostMoved;
}

void AvGhostFaceAgent(AvGhost *ghost, AgentId agent) {
    ghost->target = agent;
    ghost->flags |= kAvGhostMoved | kAvGhostFace;
}

// Drops the face flag so the target no longer sets the direction, but a ghost with an owner avatar
// still takes that avatar's facing at the next update.
void AvGhostSetDirection(AvGhost *ghost, const float direction[2]) {
    ghost->direction[0] = direction[0];
    ghost->direction[1] = direction[1];
    ghost->flags = (ghost->flags & ~kAvGhostFace) | kAvGhostMoved;
}

// A scale of 0 is ignored and keeps the present one.
void AvGhostSetScale(AvGhost *ghost, float scale) {
    if (scale != 0.0f)
        ModelSetScale(ghost->model, scale);
}

void AvGhostPlaySequence(AvGhost *ghost, uint32_t sequenceId) {
    ModelPlaySequenceById(ghost->model, sequenceId, 0);
}

void AvGhostSetTeamColour(AvGhost *ghost, uint32_t team) {
    HGrTexture texture{};
    ModelGetTexture(ghost->model, 0, &texture, nullptr);
    if (!texture)
        return;
    if (const ColorShift *shift = ConstTeamGetColorRecord(team))
        GrTextureAdjustColors(texture, shift->brightness, shift->contrast, shift->hue, shift->saturation,
                              shift->value);
    // The handle is closed even when the team has no colour record.
    HandleClose(HandleOf(texture));
}

// A keyed ghost leaves the table at once, so AvGhostFindByAgent stops returning it before its end
// comes.
void AvGhostEndAt(AvGhost *ghost, float seconds) {
    if (ghost->flags & kAvGhostKeyed)
        LeaveKeyed(ghost);
    Schedule(ghost, kAvTriggerGhostEnd, seconds);
}

// Returns the trigger for the caller to attach its records to, in playing order; each must carry
// the code kGhostQueuedSequence.
IAgentView::CTrigger *AvGhostQueueSequences(AvGhost *ghost, float delay) {
    CTrigger *t = AvTriggerCreateCallback(kAvTriggerGhostSequences, GhostTrigger, delay, GhostIndex(ghost), 0);
    ListPushBack(&ghost->triggers, t);
    return t;
}

void AvGhostKill(AvGhost *ghost) {
    // Holders may keep a ghost past its end or past the map leave: only a
    // live ghost is killed.
    const uint32_t index = GhostIndex(ghost);
    if (index == Ghosts().table.count || GhostStateOf(index) != kGhostActive)
        return;
    // The model, the triggers and the keyed entry all go before the ghost is queued for reuse, so
    // nothing of this use can reach the next one.
    HandleCloseClear(&ghost->model);
    CancelTriggers(ghost);
    if (ghost->flags & kAvGhostKeyed)
        LeaveKeyed(ghost);
    MoveTo(ghost, index, kGhostDying);
}

// Returns the ghost keyed first when an agent has several, and null when it has none.
AvGhost *AvGhostFindByAgent(AgentId agent) {
    for (const KeyedGhost &k : Ghosts().keyed)
        if (k.agent == agent)
            return k.ghost;
    return nullptr;
}

void AvGhostUpdateAll(CArray<HGrModel> *list, float elapsed) {
    GhostState &g = Ghosts();
    // Frees only ghosts killed before this call; one killed later waits on the dying list until
    // the next call.
    while (AvGhost *ghost = ListFirst(&g.lists[kGhostDying]))
        MoveTo(ghost, GhostIndex(ghost), kGhostFree);
    for (AvGhost *ghost = ListFirst(&g.lists[kGhostActive]); ghost;) {
        AvGhost *next = ListNext(&g.lists[kGhostActive], ghost);
        UpdateGhost(ghost, elapsed, list);
        ghost = next;
    }
}

// Ghosts are unlinked before they are deleted, so no list keeps a link into a deleted object, and
// their triggers are cancelled before the table those triggers index is destroyed. The state
// object itself remains, empty.
void AvGhostShutdown() {
    GhostState &g = Ghosts();
    for (CList<AvGhost> &list : g.lists)
        ListUnlinkAll(&list);
    for (AvGhost *ghost : g.table) {
        HandleCloseClear(&ghost->model);
        CancelTriggers(ghost);
        delete ghost;
    }
    ArrayDestroy(&g.table);
    ArrayDestroy(&g.states);
    ArrayTruncate(&g.keyed, 0);
}

#if VD_TEST_BUILD
// Counts from the states array, whose values 0 to 2 index the counters directly.
void AvGhostCountsForTest(uint32_t *active, uint32_t *dying, uint32_t *free) {
    uint32_t counts[3] = {};
    for (uint32_t s : Ghosts().states)
        ++counts[s];
    *active = counts[kGhostActive];
    *dying = counts[kGhostDying];
    *free = counts[kGhostFree];
}
#endif
