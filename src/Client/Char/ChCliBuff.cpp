// The buff table: source and target buffs of every agent, each list sorted
// by buff id, fed by server messages 0x3f-0x44 and an agent's removal.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// The first index whose buff id is not below buffId.
template <typename Entry>
uint32_t BuffLowerBound(const CArray<Entry> *list, uint32_t buffId) {
    // The search keeps two facts: entries before lo have smaller ids, entries from hi on do not.
    // With ids {3, 7, 9}, looking for 8 tests 7 (lo becomes 2), then 9 (hi becomes 2), and returns
    // 2, the place where 8 would be inserted. An empty list returns 0.
    uint32_t lo = 0, hi = list->count;
    while (lo < hi) {
        // Halving the distance rather than the sum cannot overflow, and mid stays below hi, so the
        // read is in bounds and the range shrinks on every pass.
        const uint32_t mid = lo + (hi - lo) / 2;
        if (list->data[mid].buffId < buffId)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The entry's index, or list->count when the list does not hold the id.
template <typename Entry>
uint32_t BuffFind(const CArray<Entry> *list, uint32_t buffId) {
    // A list not made yet gives 0, which is also what BuffCount gives for it, so comparing the two
    // results reads as "not found" without a separate null test.
    if (!list)
        return 0;
    const uint32_t at = BuffLowerBound(list, buffId);
    // The bound is tested first because the search returns list->count, one past the last entry,
    // when every id is smaller.
    return at < list->count && list->data[at].buffId == buffId ? at : list->count;
}

template <typename Entry>
uint32_t BuffCount(const CArray<Entry> *list) {
    return list ? list->count : 0;
}

// The result points into the table itself, so it must not be kept across an insert into the table
// or a removal from it.
BuffState *BuffStateFind(ChCliContext *context, uint32_t agentId) {
    const uint32_t at = ChCliListLowerBound(&context->buffs, agentId);
    return at < context->buffs.count && context->buffs[at].agentId == agentId ? &context->buffs[at] : nullptr;
}

// Only agentId is filled in here. Callers go on to test the list pointers of the state, so a newly
// inserted record has to arrive with both of them null.
BuffState *BuffStateFindOrAdd(ChCliContext *context, uint32_t agentId) {
    const uint32_t at = ChCliListLowerBound(&context->buffs, agentId);
    if (at < context->buffs.count && context->buffs[at].agentId == agentId)
        return &context->buffs[at];
    BuffState *state = ChCliListInsert(&context->buffs, at);
    state->agentId = agentId;
    return state;
}

// Inserts entry at its sorted place (REQUIRES: its id is not in the list);
// the list is made on first use.
template <typename Entry>
const Entry *BuffInsert(CArray<Entry> **list, const Entry &entry) {
    if (!*list)
        *list = new CArray<Entry>(kChBuffListStep);
    // Inserting at the lower bound keeps the ids ascending, which the binary search depends on.
    const uint32_t at = BuffLowerBound(*list, entry.buffId);
    Entry *slot = ChCliListInsert(*list, at);
    *slot = entry;
    return slot;
}

// The list of the agent's state that holds buffId, with the entry's index;
// null after the line "op (agent, buffId): ..." when there is no state or
// no such entry.
template <typename Entry>
CArray<Entry> *BuffListFind(ChCliContext *context, CArray<Entry> *BuffState::*member, const char *op,
                            const char *absent, uint32_t agentId, uint32_t buffId, uint32_t *index) {
    // A lookup never creates a state, so a removal or extension for an unknown agent leaves the
    // table as it was.
    BuffState *state = BuffStateFind(context, agentId);
    if (!state) {
        LogRateLimited(2, __FILE__, __LINE__, "%s (agent %d, buffId %d): No BuffState exists for agent", op, agentId,
                       buffId);
        return nullptr;
    }
    // The member pointer picks the source or the target list, so one lookup serves both sides.
    // *index stays unwritten when there is no state; callers may read it only after a non-null
    // return.
    CArray<Entry> *list = state->*member;
    *index = BuffFind(list, buffId);
    if (*index == BuffCount(list)) {
        LogRateLimited(2, __FILE__, __LINE__, "%s (agent %d, buffId %d): %s", op, agentId, buffId, absent);
        return nullptr;
    }
    return list;
}

// Both the payload on this stack frame and the entry in the list are lent for the duration of the
// post. A listener that needs the data later has to copy it.
void PostAdded(ChCliContext *context, uint32_t code, uint32_t agentId, const void *entry) {
    const ChCliBuffAddedMsg payload{agentId, entry};
    context->world->postUi(code, reinterpret_cast<uintptr_t>(&payload));
}

// Common path of the timed and untimed target adds. A duplicate id keeps the existing entry, its
// start time included, and nothing is posted.
void AddTarget(uint32_t agentId, const BuffTargetEntry &entry) {
    ChCliContext *context = ChCliGetContext();
    BuffState *state = BuffStateFindOrAdd(context, agentId);
    if (BuffFind(state->targets, entry.buffId) != BuffCount(state->targets)) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "BuffTargetAdd (agent %d, skill %d, buffId %d): BuffId exists on agent already", agentId,
                       entry.skillId, entry.buffId);
        return;
    }
    const BuffTargetEntry *added = BuffInsert(&state->targets, entry);
    PostAdded(context, UI_MSG_BUFF_TARGET_ADDED, agentId, added);
}

}  // namespace

// Frees the two lists but not the record, which is part of the table. Nulling the pointers makes a
// repeated call harmless, as deleting null does nothing.
void ChCliRecordFree(BuffState *state) {
    delete state->sources;
    delete state->targets;
    state->sources = nullptr;
    state->targets = nullptr;
}

// Start with *cursor at 0 and call until null. The cursor is a plain index, so the list must not
// change in between: after the first entry is returned and then removed, the second moves to index
// 0 and would be skipped.
const BuffSourceEntry *ChCliBuffNextSource(uint32_t agentId, uint32_t *cursor) {
    const BuffState *state = BuffStateFind(ChCliGetContext(), agentId);
    if (!state || *cursor >= BuffCount(state->sources))
        return nullptr;
    return &state->sources->data[(*cursor)++];
}

// The state is looked up again on each call, so an agent removed midway simply ends the
// enumeration. The cursor does not move when null is returned.
const BuffTargetEntry *ChCliBuffNextTarget(uint32_t agentId, uint32_t *cursor) {
    const BuffState *state = BuffStateFind(ChCliGetContext(), agentId);
    if (!state || *cursor >= BuffCount(state->targets))
        return nullptr;
    return &state->targets->data[(*cursor)++];
}

// agentId is the agent whose source list grows; otherAgent, first here, is stored last in the
// entry.
void BuffSourceAdd(uint32_t otherAgent, uint32_t agentId, uint32_t skillId, uint32_t value, uint32_t buffId) {
    ChCliContext *context = ChCliGetContext();
    // The state made here stays even when the add turns out a duplicate.
    BuffState *state = BuffStateFindOrAdd(context, agentId);
    if (BuffFind(state->sources, buffId) != BuffCount(state->sources)) {
        LogRateLimited(2, __FILE__, __LINE__, "BuffSourceAdd (agent %d, skill %d): BuffId exists on agent already",
                       agentId, skillId);
        return;
    }
    const BuffSourceEntry *added = BuffInsert(&state->sources, BuffSourceEntry{skillId, value, buffId, otherAgent});
    PostAdded(context, UI_MSG_BUFF_SOURCE_ADDED, agentId, added);
}

void BuffSourceRemove(uint32_t agentId, uint32_t buffId) {
    ChCliContext *context = ChCliGetContext();
    uint32_t at;
    CArray<BuffSourceEntry> *list =
        BuffListFind(context, &BuffState::sources, "BuffSourceRemove", "BuffId is not on agent", agentId, buffId, &at);
    if (!list)
        return;
    // The entry is gone before the post, so listeners that enumerate see the table without it. The
    // payload needs only the two ids and does not touch the removed entry.
    ChCliListRemove(list, at);
    const uint32_t payload[2] = {agentId, buffId};
    context->world->postUi(UI_MSG_BUFF_SOURCE_REMOVED, UiWord<UI_MSG_BUFF_SOURCE_REMOVED>(payload));
}

void BuffTargetAdd(uint32_t agentId, uint32_t sourceAgent, uint32_t skillId, uint32_t value, uint32_t buffId) {
    // Zero duration and start time mark the buff as untimed.
    AddTarget(agentId, BuffTargetEntry{skillId, value, buffId, sourceAgent, 0, 0});
}

void BuffTargetAddTimed(uint32_t agentId, uint32_t skillId, uint32_t value, uint32_t buffId, uint32_t duration) {
    // Source agent 0 marks the buff as timed, which BuffTargetExtendTimed checks before it
    // restarts one.
    AddTarget(agentId, BuffTargetEntry{skillId, value, buffId, 0, duration, ChCliGetContext()->skillWorld->now()});
}

void BuffTargetExtendTimed(uint32_t agentId, uint32_t value, uint32_t buffId, uint32_t duration) {
    ChCliContext *context = ChCliGetContext();
    uint32_t at;
    CArray<BuffTargetEntry> *list = BuffListFind(context, &BuffState::targets, "BuffTargetExtendTimed",
                                                 "BuffId not found for agent", agentId, buffId, &at);
    if (!list)
        return;
    BuffTargetEntry &entry = list->data[at];
    // Only timed buffs run out; restarting one that a source maintains would
    // give it an end the server never set.
    if (entry.sourceAgent != 0) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "BuffTargetExtendTimed (agent %d, buffId %d): BuffId has source agent %d, dropped", agentId,
                       buffId, entry.sourceAgent);
        return;
    }
    // The new duration replaces the old one and counts from now: a buff of 20 extended by 10 holds
    // 10 with a fresh start time. The value goes to the listeners only, and the stored one stays.
    entry.duration = duration;
    entry.startTime = context->skillWorld->now();
    const uint32_t payload[3] = {buffId, value, duration};
    context->world->postUi(UI_MSG_BUFF_TARGET_EXTENDED, UiWord<UI_MSG_BUFF_TARGET_EXTENDED>(payload));
}

void BuffTargetRemove(uint32_t agentId, uint32_t buffId) {
    ChCliContext *context = ChCliGetContext();
    uint32_t at;
    CArray<BuffTargetEntry> *list =
        BuffListFind(context, &BuffState::targets, "BuffTargetRemove", "BuffId is not on agent", agentId, buffId, &at);
    if (!list)
        return;
    ChCliListRemove(list, at);
    // Listeners receive the buff id itself as the message word, not a pointer to a payload as on
    // the source side.
    context->world->postUi(UI_MSG_BUFF_TARGET_REMOVED, buffId);
}

// Silent when the agent has no state, since many never had a buff. Only this agent's own record
// goes; entries in other agents' lists that name it stay until their own removal.
void ChCliBuffRemoveAgent(uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    const uint32_t at = ChCliListLowerBound(&context->buffs, agentId);
    if (at < context->buffs.count && context->buffs[at].agentId == agentId)
        ChCliListRemove(&context->buffs, at);
}

void ChCliBuffReleaseAll(ChCliContext *context) {
    ChCliListClear(&context->buffs);
}

// ---------------------------------------------------------------------------
// Handlers of the character unit
// ---------------------------------------------------------------------------
void ChCliOnMsg3f(uint32_t otherAgent, uint32_t agentId, uint32_t skillId, uint32_t value, uint32_t buffId) {
    BuffSourceAdd(otherAgent, agentId, skillId, value, buffId);
}

void ChCliOnMsg40(uint32_t agentId, uint32_t buffId) {
    BuffSourceRemove(agentId, buffId);
}

void ChCliOnMsg41(uint32_t agentId, uint32_t sourceAgent, uint32_t skillId, uint32_t value, uint32_t buffId) {
    BuffTargetAdd(agentId, sourceAgent, skillId, value, buffId);
}

void ChCliOnMsg42(uint32_t agentId, uint32_t skillId, uint32_t value, uint32_t buffId, uint32_t duration) {
    BuffTargetAddTimed(agentId, skillId, value, buffId, duration);
}

// No skill id is passed, because the buff id alone finds the entry made by the earlier add.
void ChCliOnMsg43(uint32_t agentId, uint32_t value, uint32_t buffId, uint32_t duration) {
    BuffTargetExtendTimed(agentId, value, buffId, duration);
}

void ChCliOnMsg44(uint32_t agentId, uint32_t buffId) {
    BuffTargetRemove(agentId, buffId);
}
