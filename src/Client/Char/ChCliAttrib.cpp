// Attributes: the ranks and points of every agent the server describes,
// the player's raises and lowers applied at once and taken back when the
// server retires them, and the attribute list that follows the agent's
// professions and the account's chapters.
#include <algorithm>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstApi.h"

namespace {

// The two codes select the message in AttribRealSendChange: 14 goes out through CharMsgSend14, 15
// through CharMsgSend15.
constexpr uint32_t kAttribSendLower = 14;
constexpr uint32_t kAttribSendRaise = 15;
// The most attributes ChCliAttribSendSet passes on in one message.
constexpr uint32_t kAttribSendSetMax = 16;

void AttribPost2(const ChCliContext *context, uint32_t code, uint32_t a, uint32_t b) {
    const uint32_t payload[2] = {a, b};
    context->world->postUi(code, reinterpret_cast<uintptr_t>(payload));
}

// The payload points at the entry inside the record, not at a copy, so the entry must be complete
// before this is called.
void AttribPostEntry(const ChCliContext *context, const AttribRecord *record, uint32_t attribute) {
    const ChCliAttribChangedMsg payload = {record->agentId, &record->entries[attribute]};
    context->world->postUi(UI_MSG_ATTRIBUTE_CHANGED, UiWord<UI_MSG_ATTRIBUTE_CHANGED>(&payload));
}

void AttribPostPoints(const ChCliContext *context, const AttribRecord *record) {
    AttribPost2(context, UI_MSG_ATTRIBUTE_POINTS_CHANGED, record->agentId, record->freePoints);
}

// For callers that know the record exists. The message handlers go through AttribHandlerRecord
// instead, which logs a missing record and returns null.
AttribRecord &AttribRecordOf(ChCliContext *context, uint32_t agentId) {
    AttribRecord *record = ChCliAttribFind(context, agentId);
    ASSERTMSG(record, "attributes of an agent without an attribute record");
    return *record;
}

AttribEntry &AttribEntryOf(AttribRecord &record, uint32_t attribute) {
    ASSERTMSG(attribute < kChCliAttribCount, "attribute id past 50");
    return record.entries[attribute];
}

// Ids of retired changes are used again before the counter moves on, so an id is unique among the
// pending changes of one agent but not over time.
uint32_t AttribNewChangeId(AttribRecord *record) {
    if (record->freeIds.count)
        return ArrayPop(&record->freeIds);
    return record->nextChangeId++;
}

// A rank delta clamped so that the rank stays inside 0..12: the server's
// rank under a pending change may leave less room than the change had.
int32_t AttribClampRankDelta(uint32_t rank, int32_t delta) {
    // At rank 11 a delta of +3 becomes +1; at rank 0 a delta of -1 becomes 0.
    const int32_t r = int32_t(rank);
    return std::clamp(delta, -r, int32_t(kChCliAttribMaxRank) - r);
}

// The sum is taken in 64 bits so that a negative result is seen instead of wrapping: 2 with -5
// gives 0, not a huge unsigned number. There is no upper limit here; callers that need one apply
// it themselves.
uint32_t AttribAddClamped(uint32_t value, int32_t delta) {
    const int64_t sum = int64_t(value) + delta;
    return sum < 0 ? 0 : uint32_t(sum);
}

// The rank part of a change, stored back clamped.
void AttribApplyRank(AttribEntry *entry, AttribChange *change) {
    // The clamped delta replaces the old one so that ChCliAttribUndoChange takes back just what
    // was applied. A pending +1 on a server rank of 12 becomes 0, and undoing it leaves 12.
    change->rankDelta = AttribClampRankDelta(entry->rank, change->rankDelta);
    entry->rank = AttribAddClamped(entry->rank, change->rankDelta);
    entry->effectiveRank = AttribAddClamped(entry->effectiveRank, change->rankDelta);
}

// The point part of a change, stored back clamped so that the free points
// never drop below 0.
void AttribApplyPoints(AttribRecord *record, AttribChange *change) {
    // With 3 free points a delta of -5 becomes -3 and leaves 0; undoing it later gives 3 back, not
    // 5.
    if (change->pointDelta < 0 && int64_t(record->freePoints) + change->pointDelta < 0)
        change->pointDelta = -int32_t(record->freePoints);
    record->freePoints = AttribAddClamped(record->freePoints, change->pointDelta);
}

// Announces the points but neither recomputes the entry's costs nor announces the entry.
// AttribMakeChange does both afterwards.
void ChCliAttribApplyChange(const ChCliContext *context, AttribRecord *record, AttribChange *change) {
    AttribApplyRank(&record->entries[change->attributeId], change);
    AttribApplyPoints(record, change);
    AttribPostPoints(context, record);
}

// A profession that indexes the profession table (1..10); 0 for none, and
// for the 11 of an agent without a profession record.
uint32_t AttribRealProfession(uint32_t profession) {
    return profession < kConstProfessionCount ? profession : 0;
}

// Must run after each change of rank or professions, since both costs derive from them. A
// nextRankValue of -1 marks an attribute that cannot rise, and ChCliAttribRaise refuses it. That
// holds when the attribute has no profession, the agent lacks its profession, or it is a primary
// attribute of a profession that is not the agent's primary. The value of the present rank stays,
// so such an attribute can still be lowered.
void ChCliAttribUpdateValues(AttribRecord *record, uint32_t attribute) {
    AttribEntry &entry = record->entries[attribute];
    entry.rankValue = CharAttribRankValue(entry.rank);
    entry.nextRankValue = CharAttribRankNextValue(entry.rank);
    const uint32_t p = ConstAttribGetProfession(attribute);
    const AgentId agentId = record->agentId;
    if (p == 0 || !ChCliProfessionHas(agentId, p) ||
        (p != ChCliProfessionGetPrimary(agentId) && ConstAttribIsPrimary(attribute)))
        entry.nextRankValue = -1;
}

// Taking a change back: the values lose its deltas, none below 0.
void ChCliAttribUndoChange(const ChCliContext *context, AttribRecord *record, const AttribChange &change) {
    AttribEntry &entry = record->entries[change.attributeId];
    // Undoing a lowering adds a rank, so the result is held at the highest rank.
    entry.rank = std::min(AttribAddClamped(entry.rank, -change.rankDelta), kChCliAttribMaxRank);
    entry.effectiveRank = AttribAddClamped(entry.effectiveRank, -change.rankDelta);
    // A raise that cost 4 carries a point delta of -4, so this gives 4 points back.
    record->freePoints = AttribAddClamped(record->freePoints, -change.pointDelta);
    // The rank may have moved: its costs follow it.
    ChCliAttribUpdateValues(record, change.attributeId);
    AttribPostPoints(context, record);
}

// Server values of one entry; the pending changes of the attribute are
// applied again to the entry alone.
void ChCliAttribSetEntry(AttribRecord *record, uint32_t attribute, uint32_t rank, uint32_t effectiveRank) {
    AttribEntry &entry = record->entries[attribute];
    entry.attributeId = attribute;
    entry.rank = rank;
    entry.effectiveRank = effectiveRank;
    // The server's rank does not yet count the pending changes, so they go on top, oldest first: a
    // server rank of 5 with one pending +1 shows 6. The free points are left alone, as they
    // already carry the point deltas.
    for (AttribChange &change : record->pending)
        if (change.attributeId == attribute)
            AttribApplyRank(&entry, &change);
    // Last, because the costs belong to the rank after the pending changes.
    ChCliAttribUpdateValues(record, attribute);
}

// The index of the first listed attribute not below the given one. It equals the count when all
// are lower, so callers test it before reading. The search relies on the list being in ascending
// order.
uint32_t AttribListFind(const AttribRecord *record, uint32_t attribute) {
    const uint32_t *end = record->attributes.end();
    const uint32_t *at = std::lower_bound(record->attributes.begin(), end, attribute);
    return uint32_t(at - record->attributes.begin());
}

bool AttribListHas(const AttribRecord *record, uint32_t attribute) {
    const uint32_t at = AttribListFind(record, attribute);
    return at < record->attributes.count && record->attributes[at] == attribute;
}

// An attribute already listed is not added again, and a new one goes in at its sorted place, which
// the binary search depends on.
void AttribListInsert(AttribRecord *record, uint32_t attribute) {
    if (AttribListHas(record, attribute))
        return;
    *ChCliListInsert(&record->attributes, AttribListFind(record, attribute)) = attribute;
}

// The entry is announced last, when its ranks and costs are final.
void AttribSetAndPost(const ChCliContext *context, AttribRecord *record, uint32_t attribute, uint32_t rank,
                uint32_t effectiveRank) {
    AttribListInsert(record, attribute);
    ChCliAttribSetEntry(record, attribute, rank, effectiveRank);
    AttribPostEntry(context, record, attribute);
}

// Only the controlled agent is held to the account's chapters; for others all bits are set.
uint32_t AttribChapterMask(const ChCliContext *context, AgentId agentId) {
    if (agentId != ChCliGetControlledAgentId())
        return ~0u;
    return context->attribIo->chapterMask(ChCliProfessionGetFlag(agentId) & 1);
}

// A mask of 5 owns chapters 0 and 2. The range test comes first because shifting a 32-bit value by
// 32 or more is undefined.
bool AttribChapterOwned(uint32_t mask, uint32_t profession) {
    const uint32_t chapter = ConstProfessionGetChapter(profession);
    return chapter < 32 && (mask >> chapter) & 1;
}

// Adds the attributes of a profession the agent lacks, at rank 0.
void AttribAddProfession(const ChCliContext *context, AttribRecord *record, uint32_t profession,
                             bool primaryOnlyToo) {
    uint32_t cursor = 0;
    // The call moves the cursor itself, so the continue below cannot stall the loop. An id of
    // kChCliAttribCount or more ends it.
    for (uint32_t a; (a = ConstAttribNextOfProfession(profession, &cursor)) < kChCliAttribCount;) {
        // A listed attribute is skipped so that its ranks are not overwritten with 0. Primary
        // attributes are left out for a secondary profession.
        if (AttribListHas(record, a) || (!primaryOnlyToo && ConstAttribIsPrimary(a)))
            continue;
        AttribSetAndPost(context, record, a, 0, 0);
    }
}

void AttribRealSendChange(uint32_t code, AgentId agentId, uint32_t changeId, uint32_t attribute) {
    if (code == kAttribSendRaise)
        CharMsgSend15(agentId, changeId, attribute);
    else
        CharMsgSend14(agentId, changeId, attribute);
}

uint32_t AttribRealChapterMask(uint32_t) {
    // Until the mission client reports the account's chapters, every chapter
    // counts as owned.
    return ~0u;
}

const ChCliAttribIo kAttribRealIo = {
    .chapterMask = AttribRealChapterMask,
    .sendChange = AttribRealSendChange,
    .sendSet = CharMsgSend16,
};

// Appends a change, applies it, recomputes the entry, announces and sends it.
void AttribMakeChange(ChCliContext *context, AttribRecord *record, uint32_t code, uint32_t attribute, int32_t rankDelta,
                int32_t pointDelta) {
    AttribChange change = {AttribNewChangeId(record), attribute, rankDelta, pointDelta};
    // The change is stored before it is applied, and the stored copy is the one applied, because
    // applying may clamp its deltas and a later undo reads them from the pending list. Raising
    // rank 3 at a cost of 4 with 10 free points stores +1 and -4 and leaves rank 4 and 6 points.
    ArrayPush(&record->pending, change);
    ChCliAttribApplyChange(context, record, &ArrayBack(&record->pending));
    ChCliAttribUpdateValues(record, attribute);
    AttribPostEntry(context, record, attribute);
    // The server gets the change id, and ChCliOnMsg37 later names that id to retire the change.
    context->attribIo->sendChange(code, record->agentId, change.changeId, attribute);
}

}  // namespace

const ChCliAttribIo &ChCliAttribRealIo() {
    return kAttribRealIo;
}

// The slot owns its record. The pointer is cleared so that freeing the slot again deletes nothing.
void ChCliRecordFree(ChCliAttribSlot *slot) {
    delete slot->record;
    slot->record = nullptr;
}

// A binary search over slots sorted by agent id. The records are allocated apart from the slots,
// so a record pointer stays good when slots move, until its own slot is freed.
AttribRecord *ChCliAttribFind(ChCliContext *context, AgentId agentId) {
    const uint32_t at = ChCliListLowerBound(&context->attributes, agentId);
    if (at < context->attributes.count && context->attributes[at].agentId == agentId)
        return context->attributes[at].record;
    return nullptr;
}

uint32_t ChCliAttribHasRecord(uint32_t agentId) {
    return ChCliAttribFind(ChCliGetContext(), agentId) != nullptr;
}

// An agent without a record counts as having nothing pending, whereas the entry and point getters
// assert that the record exists.
uint32_t ChCliAttribGetPendingCount(uint32_t agentId) {
    const AttribRecord *record = ChCliAttribFind(ChCliGetContext(), agentId);
    return record ? record->pending.count : 0;
}

// Points into the live record: later messages and changes alter what it shows, and it dies with
// the record.
const AttribEntry *ChCliAttribGetEntry(uint32_t agentId, uint32_t attribute) {
    return &AttribEntryOf(AttribRecordOf(ChCliGetContext(), agentId), attribute);
}

// The cursor is a position in the sorted list and starts at 0, so attributes come in ascending id
// order until null. Adding or removing attributes during a walk shifts the positions, and entries
// may be skipped or repeated.
const AttribEntry *ChCliAttribNext(uint32_t agentId, uint32_t *cursor) {
    AttribRecord &record = AttribRecordOf(ChCliGetContext(), agentId);
    if (*cursor >= record.attributes.count)
        return nullptr;
    return &record.entries[record.attributes[(*cursor)++]];
}

uint32_t ChCliAttribGetFreePoints(uint32_t agentId) {
    return AttribRecordOf(ChCliGetContext(), agentId).freePoints;
}

uint32_t ChCliAttribGetSecondPoints(uint32_t agentId) {
    return AttribRecordOf(ChCliGetContext(), agentId).secondPoints;
}

void ChCliAttribRaise(uint32_t agentId, uint32_t attribute) {
    ChCliContext *context = ChCliGetContext();
    AttribRecord &record = AttribRecordOf(context, agentId);
    const int32_t cost = AttribEntryOf(record, attribute).nextRankValue;
    // The points must cover the whole cost: a cost of 4 with 3 free points does nothing and sends
    // nothing.
    if (cost <= 0 || uint32_t(cost) > record.freePoints)  // 0 or -1: cannot rise
        return;
    AttribMakeChange(context, &record, kAttribSendRaise, attribute, +1, -cost);
}

void ChCliAttribLower(uint32_t agentId, uint32_t attribute) {
    ChCliContext *context = ChCliGetContext();
    AttribRecord &record = AttribRecordOf(context, agentId);
    const AttribEntry &entry = AttribEntryOf(record, attribute);
    if (entry.rank == 0)
        return;
    // The refund is the cost of the present rank. It is passed by value, before the change
    // recomputes the entry that the reference points to.
    AttribMakeChange(context, &record, kAttribSendLower, attribute, -1, entry.rankValue);
}

void ChCliAttribSendSet(uint32_t agentId, uint32_t n, const uint32_t *attributes, const uint32_t *ranks) {
    ChCliContext *context = ChCliGetContext();
    // Called for its assertion that the agent has a record.
    AttribRecordOf(context, agentId);
    // Entries past the sixteenth are not sent. Nothing is applied locally, in contrast to a raise
    // or lower.
    context->attribIo->sendSet(agentId, std::min(n, kAttribSendSetMax), attributes, ranks);
}

void ChCliAttribRetireChange(ChCliContext *context, AttribRecord *record) {
    ASSERTMSG(record->pending.count, "retire without a pending change");
    // A copy, since the removal below takes the change out of the list while its id is still
    // needed.
    const AttribChange change = record->pending[0];
    // The local deltas go, and what remains is the server's own value. If the server reports rank
    // 4 while a +1 is still pending, the entry shows 5, and retiring the change brings it to 4.
    ChCliAttribUndoChange(context, record, change);
    ChCliListRemove(&record->pending, 0);
    ArrayPush(&record->freeIds, change.changeId);
}

AttribRecord *ChCliAttribCreateRecord(ChCliContext *context, AgentId agentId, uint32_t freePoints,
                                      uint32_t secondPoints) {
    const uint32_t at = ChCliListLowerBound(&context->attributes, agentId);
    // Two slots for one agent would leave one of them out of reach of the search. ChCliOnMsg38
    // tests for an existing record before it calls this.
    ASSERTMSG(at == context->attributes.count || context->attributes[at].agentId != agentId,
              "a second attribute record for one agent");
    auto *record = new AttribRecord;
    record->agentId = agentId;
    record->freePoints = freePoints;
    record->secondPoints = secondPoints;
    *ChCliListInsert(&context->attributes, at) = ChCliAttribSlot{agentId, record};
    return record;
}

void ChCliAttribSetFreePoints(ChCliContext *context, AttribRecord *record, uint32_t freePoints) {
    record->freePoints = freePoints;
    // The server's number does not count the pending changes yet, so their costs are taken off
    // again: 20 from the server with a pending -4 leaves 16 in the record.
    for (AttribChange &change : record->pending)
        AttribApplyPoints(record, &change);
    AttribPost2(context, UI_MSG_ATTRIBUTE_POINTS_CHANGED, record->agentId, freePoints);
}

void ChCliAttribSetSecondPoints(ChCliContext *context, AttribRecord *record, uint32_t value) {
    record->secondPoints = value;
    AttribPost2(context, UI_MSG_ATTRIBUTE_SECOND_POINTS_CHANGED, record->agentId, value);
}

void ChCliAttribLoadAll(ChCliContext *context, AttribRecord *record, uint32_t n, const uint32_t *attributes,
                        const uint32_t *ranks, const uint32_t *effectiveRanks) {
    // Undoing matters for the free points, which this load does not replace: without it the cost
    // of dropped changes would stay deducted. The ranks it restores are wiped just below.
    for (const AttribChange &change : record->pending) {
        ChCliAttribUndoChange(context, record, change);
        ArrayPush(&record->freeIds, change.changeId);
    }
    // The pending list must be empty before the entries are set, or ChCliAttribSetEntry would
    // apply the dropped changes again.
    ArrayTruncate(&record->pending, 0);
    std::fill(std::begin(record->entries), std::end(record->entries), AttribEntry{});
    ArrayTruncate(&record->attributes, 0);
    for (uint32_t i = 0; i < n; ++i) {
        // The ids index the entries array, so the caller must have filtered them, as ChCliOnMsg3b
        // does.
        ASSERT(attributes[i] < kChCliAttribCount && ranks[i] <= kChCliAttribMaxRank);
        AttribSetAndPost(context, record, attributes[i], ranks[i], effectiveRanks[i]);
    }
    // Adds the attributes of the agent's professions that the server did not name, at rank 0, and
    // drops unranked ones that do not belong.
    ChCliAttribRefresh(context, record);
}

// Unlike the full load this keeps the pending changes and applies them on top of the new ranks.
void ChCliAttribLoadOne(ChCliContext *context, AttribRecord *record, uint32_t attribute, uint32_t rank,
                        uint32_t effectiveRank) {
    ASSERT(attribute < kChCliAttribCount && rank <= kChCliAttribMaxRank);
    AttribSetAndPost(context, record, attribute, rank, effectiveRank);
    ChCliAttribRefresh(context, record);
}

// Brings the list in line with the professions in two passes: unranked attributes that no longer
// belong go, then missing ones come in. If the secondary changes from 3 to 5, rank 0 attributes of
// 3 leave and those of 5 join, except its primary ones. An attribute of 3 that still has a rank
// stays, but cannot rise.
void ChCliAttribRefresh(ChCliContext *context, AttribRecord *record) {
    const AgentId agentId = record->agentId;
    const uint32_t primary = AttribRealProfession(ChCliProfessionGetPrimary(agentId));
    const uint32_t secondary = AttribRealProfession(ChCliProfessionGetSecondary(agentId));
    const uint32_t mask = AttribChapterMask(context, agentId);
    // Runs from the end, because a removal shifts only the positions already visited.
    for (uint32_t i = record->attributes.count; i-- > 0;) {
        const uint32_t a = record->attributes[i];
        const uint32_t p = AttribRealProfession(ConstAttribGetProfession(a));
        const bool ofProfession = p != 0 && (p == primary || p == secondary) &&
                                  (p == primary || !ConstAttribIsPrimary(a)) && AttribChapterOwned(mask, p);
        const AttribEntry &entry = record->entries[a];
        // A nonzero rank or effective rank keeps an attribute listed even without its profession,
        // so that its points stay visible and can be taken back.
        if (!ofProfession && entry.rank == 0 && entry.effectiveRank == 0) {
            ChCliListRemove(&record->attributes, i);
            AttribPost2(context, UI_MSG_ATTRIBUTE_REMOVED, agentId, a);
            continue;
        }
        // Whether the rank can rise follows the professions just set.
        ChCliAttribUpdateValues(record, a);
    }
    // A profession whose chapter is not owned adds nothing, in step with the test in the loop
    // above, which would otherwise remove on the next refresh what was added here.
    if (primary != 0 && AttribChapterOwned(mask, primary))
        AttribAddProfession(context, record, primary, true);
    if (secondary != 0 && AttribChapterOwned(mask, secondary))
        AttribAddProfession(context, record, secondary, false);
}

void ChCliAttribOnProfessions(uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    if (AttribRecord *record = ChCliAttribFind(context, agentId))
        ChCliAttribRefresh(context, record);
    else
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliAttribOnProfessions: agent %u has no attribute record, not refreshed", agentId);
}

// An agent without a record is passed over without a log line.
void ChCliAttribRemoveAgent(uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    const uint32_t at = ChCliListLowerBound(&context->attributes, agentId);
    if (at < context->attributes.count && context->attributes[at].agentId == agentId)
        ChCliListRemove(&context->attributes, at);
}

void ChCliAttribReleaseAll(ChCliContext *context) {
    ChCliListClear(&context->attributes);
}

// ---------------------------------------------------------------------------
// Handlers: what the operations require of the server's fields is checked
// here; a message that breaks it is logged and dropped.
// ---------------------------------------------------------------------------
namespace {

// The op text names the calling handler in the log. Null means the message is already logged, so
// the caller only has to return.
AttribRecord *AttribHandlerRecord(ChCliContext *context, const char *op, uint32_t agentId) {
    AttribRecord *record = ChCliAttribFind(context, agentId);
    if (!record)
        LogRateLimited(2, __FILE__, __LINE__, "%s: agent %u has no attribute record, dropped", op, agentId);
    return record;
}

bool AttribEntryOk(const char *op, uint32_t agentId, uint32_t attribute, uint32_t rank) {
    if (attribute < kChCliAttribCount && rank <= kChCliAttribMaxRank)
        return true;
    LogRateLimited(2, __FILE__, __LINE__, "%s: agent %u attribute %u rank %u out of range, entry dropped", op, agentId,
                   attribute, rank);
    return false;
}

}  // namespace

void ChCliOnMsg37(uint32_t agentId, uint32_t changeId) {
    ChCliContext *context = ChCliGetContext();
    AttribRecord *record = AttribHandlerRecord(context, "ChCliOnMsg37", agentId);
    if (!record)
        return;
    // Changes are retired strictly in the order they were made, so only the oldest pending id is
    // accepted. The count is tested first because an empty list has no element 0.
    if (!record->pending.count || record->pending[0].changeId != changeId) {
        // The logged -1 stands for no pending change at all.
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliOnMsg37: agent %u retires change %u, the oldest pending is %d: dropped", agentId, changeId,
                       record->pending.count ? int32_t(record->pending[0].changeId) : -1);
        return;
    }
    ChCliAttribRetireChange(context, record);
}

void ChCliOnMsg38(uint32_t agentId, uint32_t freePoints, uint32_t secondPoints) {
    ChCliContext *context = ChCliGetContext();
    // A repeat keeps the existing record with its pending changes, rather than starting over.
    if (ChCliAttribFind(context, agentId)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg38: agent %u already has an attribute record, dropped",
                       agentId);
        return;
    }
    ChCliAttribCreateRecord(context, agentId, freePoints, secondPoints);
}

void ChCliOnMsg39(uint32_t agentId, uint32_t freePoints) {
    ChCliContext *context = ChCliGetContext();
    if (AttribRecord *record = AttribHandlerRecord(context, "ChCliOnMsg39", agentId))
        ChCliAttribSetFreePoints(context, record, freePoints);
}

void ChCliOnMsg3a(uint32_t agentId, uint32_t secondPoints) {
    ChCliContext *context = ChCliGetContext();
    if (AttribRecord *record = AttribHandlerRecord(context, "ChCliOnMsg3a", agentId))
        ChCliAttribSetSecondPoints(context, record, secondPoints);
}

void ChCliOnMsg3b(uint32_t agentId, uint32_t count, const uint32_t *attributes, const uint32_t *ranks,
                  const uint32_t *effectiveRanks) {
    ChCliContext *context = ChCliGetContext();
    AttribRecord *record = AttribHandlerRecord(context, "ChCliOnMsg3b", agentId);
    if (!record)
        return;
    // The three arrays run in parallel and are filled without gaps. If the second of three entries
    // is out of range, the first and third land at 0 and 1 and n is 2. The test on n in the loop
    // keeps a long message inside the arrays.
    uint32_t ids[kChCliAttribCount], r[kChCliAttribCount], e[kChCliAttribCount];
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && n < kChCliAttribCount; ++i) {
        if (!AttribEntryOk("ChCliOnMsg3b", agentId, attributes[i], ranks[i]))
            continue;
        ids[n] = attributes[i], r[n] = ranks[i], e[n] = effectiveRanks[i];
        ++n;
    }
    // Only the first n elements were written, so n and not count is passed on. With n = 0 the load
    // still clears the old attributes.
    ChCliAttribLoadAll(context, record, n, ids, r, e);
}

void ChCliOnMsg3c(uint32_t agentId, uint32_t attribute, uint32_t rank, uint32_t effectiveRank) {
    ChCliContext *context = ChCliGetContext();
    AttribRecord *record = AttribHandlerRecord(context, "ChCliOnMsg3c", agentId);
    // The record is looked at first, so a message with no record is logged once and its fields are
    // not checked.
    if (record && AttribEntryOk("ChCliOnMsg3c", agentId, attribute, rank))
        ChCliAttribLoadOne(context, record, attribute, rank, effectiveRank);
}
