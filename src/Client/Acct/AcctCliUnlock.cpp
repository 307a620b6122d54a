// The unlock block of the account context: the account unlock set, the PvP
// item store with its pending batch, the skill unlock set, and the messages
// that change them.
#include <algorithm>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"

namespace {

// Grow hints of the pending batch.
constexpr uint32_t kAcctPendingValueStep = 64;
constexpr uint32_t kAcctPendingEntryStep = 21;
constexpr uint32_t kAcctPendingBitStep = 64;

// A server that never commits must not grow the batch without end: a batch
// lists every item id at most once in order, so more entries than ids is
// no batch.
constexpr uint32_t kAcctPendingEntriesMax = kAcctCliPvpItemIdLimit;

// Looks the block up in the account context on each call and dereferences the context unchecked,
// so the context must exist before anything below runs.
AcctCliUnlockBlock &AcctBlock() {
    return AcctCliGetContext()->unlock;
}

// The committed entry of an item, or null.
const AcctCliPvpItemEntry *AcctEntryFind(const AcctCliPvpItemStore &store, int32_t id) {
    // The search needs the entries in ascending id order. It may return the count itself when all
    // ids are smaller, so the bound is tested before the element is read. The pointer handed back
    // goes stale at the next insert or removal.
    const uint32_t at = AcctCliLowerBound(store.entries, id);
    return at < store.entries.count && store.entries.data[at].id == id ? &store.entries.data[at] : nullptr;
}

// Appends at the end, so a caller that records an offset must take the count before this call. The
// source must not lie inside the same array, since growing may move the storage. With a count of
// zero the source is not read and may be null.
void AcctAppendValues(CArray<int32_t> *values, uint32_t count, const int32_t *from) {
    const uint32_t old = values->count;
    ArrayGrow(values, old + count, old + count);
    if (count)
        ArrayCopy(values->data + old, from, count);
}

// Values no entry points at any more (an item unlocked again with another
// count, a removed item) stay until the store is next replaced; once they
// outweigh the live ones the array is rebuilt from the entries, so a server
// repeating one message cannot grow it without end.
void AcctCompactValues(AcctCliPvpItemStore *store) {
    uint32_t live = 0;
    for (const AcctCliPvpItemEntry &e : store->entries)
        live += e.count;
    // With 10 live values the rebuild waits until the array holds more than 84, because 64 are
    // always allowed on top. A rebuild leaves just the live values, so many more dead ones must
    // gather before the next, and a small store is not rebuilt at every change.
    if (store->values.count <= 2 * live + kAcctCliPvpValuesMax)
        return;
    CArray<int32_t> kept(store->values.step);
    ArrayResize(&kept, live, 0);
    for (AcctCliPvpItemEntry &e : store->entries) {
        // The old offset is read for the copy before the next line overwrites it. Two entries of 2
        // and 3 values end up at offsets 0 and 2, packed in entry order.
        AcctAppendValues(&kept, e.count, store->values.data + e.offset);
        e.offset = kept.count - e.count;
    }
    // From the loop until this move the offsets already describe the new array while the store
    // still holds the old one, so nothing may read the store in between.
    store->values = static_cast<CArray<int32_t> &&>(kept);
}

// The batch as the committed store reads it: sorted by id, one entry an id.
// A batch that came in another order keeps each id's first entry, the one
// an in-order batch's search would find; the bit set already names each id
// once.
void AcctSortPendingEntries(CArray<AcctCliPvpItemEntry> *entries) {
    auto byId = [](const AcctCliPvpItemEntry &a, const AcctCliPvpItemEntry &b) { return a.id < b.id; };
    auto sameId = [](const AcctCliPvpItemEntry &a, const AcctCliPvpItemEntry &b) { return a.id == b.id; };
    AcctCliPvpItemEntry *begin = entries->data, *end = entries->data + entries->count;
    // Looks for the first neighbours that do not strictly ascend, so a duplicate id counts as
    // disorder too. An empty batch finds none and returns here.
    if (std::adjacent_find(begin, end, [](const auto &a, const auto &b) { return !(a.id < b.id); }) == end)
        return;
    LogRateLimited(2, __FILE__, __LINE__, "AcctCliPvpItemCommit: a batch of %u items out of order, sorted",
                   entries->count);
    // The sort has to be stable: for ids 7, 3, 7 it gives 3, 7, 7 with the earlier 7 in front, and
    // the unique pass then keeps that one. Only entries move, so their offsets stay right; the
    // values of a dropped duplicate remain in the array with no entry pointing at them.
    std::stable_sort(begin, end, byId);
    ArrayTruncate(entries, uint32_t(std::unique(begin, end, sameId) - begin));
}

void AcctFreeStore(AcctCliPvpItemStore *store) {
    ArrayDestroy(&store->values);
    ArrayDestroy(&store->entries);
    ArrayDestroy(&store->bits);
}

// The pending array's storage moves into the committed one; the pending one
// is left empty with its grow hint.
template <typename T>
void AcctMoveInto(CArray<T> *committed, CArray<T> *pending) {
    // Read before the move and written back after it, so the hint survives whatever the move
    // leaves behind in the pending array.
    const uint32_t step = pending->step;
    *committed = static_cast<CArray<T> &&>(*pending);
    pending->step = step;
}

// The message carries the address of this parameter, which is gone after the return, so a receiver
// must copy the bit while the post is running.
void AcctPostBit(uint32_t code, uint32_t bit) {
    AcctCliPostUi(code, reinterpret_cast<uintptr_t>(&bit));
}

}  // namespace

// ---------------------------------------------------------------------------
// Bit sets
// ---------------------------------------------------------------------------
void AcctCliBitSet(CBitArray *bits, uint32_t bit) {
    // Bit 70 is position 6 of word 2, as 70 = 2 * 32 + 6, so the array must reach three words
    // before the write.
    ArraySetCount(bits, bit / 32 + 1, 1);
    bits->data[bit / 32] |= 1u << (bit % 32);
}

void AcctCliBitClear(CBitArray *bits, uint32_t bit) {
    const uint32_t word = bit / 32;
    // A bit past the last word already counts as clear.
    if (word >= bits->count)
        return;
    bits->data[word] &= ~(1u << (bit % 32));
    // Only a last word that has just become zero lets the array shrink; a zero word in the middle
    // must stay, or the words after it would shift.
    if (word != bits->count - 1 || bits->data[word] != 0)
        return;
    // Also drops zero words below the cleared one. With words {5, 0, 1}, clearing bit 64 empties
    // word 2, the loop skips word 1 as well, and one word is left. The count may reach zero.
    uint32_t count = word;
    while (count && bits->data[count - 1] == 0)
        --count;
    ArrayTruncate(bits, count);
}

uint32_t AcctCliBitTest(const CBitArray *bits, uint32_t bit) {
    // Gives exactly 0 or 1: the shift binds before the mask, and a bit past the end reads as 0
    // without touching the data.
    return bit / 32 < bits->count ? bits->data[bit / 32] >> (bit % 32) & 1 : 0;
}

void AcctCliBitReplace(CBitArray *bits, uint32_t count, const uint32_t *words) {
    // Replaces rather than merges, so a bit missing from the new words is lost. Trailing zero
    // words are kept as they came; only AcctCliBitClear trims.
    ArrayTruncate(bits, 0);
    ArrayGrow(bits, count, count);
    if (count)
        ArrayCopy(bits->data, words, count);
}

// ---------------------------------------------------------------------------
// The block's lifetime
// ---------------------------------------------------------------------------
void AcctCliUnlockInit(AcctCliUnlockBlock *block) {
    // Only the pending arrays get grow hints, because AcctCliPvpItemAppendBatch fills them item by
    // item.
    block->pending.values.step = kAcctPendingValueStep;
    block->pending.entries.step = kAcctPendingEntryStep;
    block->pending.bits.step = kAcctPendingBitStep;
    // With no flag set, AcctCliPvpItemUnlocksReady answers 0 until the first commit.
    block->flags = 0;
}

// Throws away a batch received only in part. The committed store and its ready flag are untouched.
void AcctCliUnlockDropPending(AcctCliUnlockBlock *block) {
    AcctFreeStore(&block->pending);
}

void AcctCliUnlockReset(AcctCliUnlockBlock *block) {
    AcctFreeStore(&block->committed);
    AcctFreeStore(&block->pending);
    ArrayDestroy(&block->skillBits);
}

// ---------------------------------------------------------------------------
// The account and skill unlock sets
// ---------------------------------------------------------------------------
void AcctCliUnlockClear(uint32_t bit) {
    // The set changes before the message goes out, so a receiver that looks the bit up finds the
    // new state. The other functions here that change a set and post keep this order.
    AcctCliBitClear(&AcctBlock().unlockBits, bit);
    AcctPostBit(UI_MSG_UNLOCK_CLEARED, bit);
}

void AcctCliUnlockSet(uint32_t bit, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t quiet) {
    AcctCliBitSet(&AcctBlock().unlockBits, bit);
    // A quiet call changes the bit only. The three values are not stored here, they travel in the
    // message alone, so a quiet call drops them.
    if (quiet)
        return;
    // Lives on the stack like the bit in AcctPostBit, so it can be read only during the post.
    const uint32_t data[4] = {bit, value1, value2, value3};
    AcctCliPostUi(UI_MSG_UNLOCK_SET, UiWord<UI_MSG_UNLOCK_SET>(data));
}

void AcctCliUnlockReplace(uint32_t count, const uint32_t *words) {
    AcctCliBitReplace(&AcctBlock().unlockBits, count, words);
    // The message has no payload; a receiver has to read the whole set again.
    AcctCliPostUi(UI_MSG_UNLOCKS, 0);
}

void AcctCliSkillUnlockClear(uint32_t bit) {
    AcctCliBitClear(&AcctBlock().skillBits, bit);
    AcctPostBit(UI_MSG_SKILL_UNLOCK_CLEARED, bit);
}

void AcctCliSkillUnlockSet(uint32_t bit, uint32_t quiet) {
    AcctCliBitSet(&AcctBlock().skillBits, bit);
    if (!quiet)
        AcctPostBit(UI_MSG_SKILL_UNLOCK, bit);
}

void AcctCliSkillUnlockReplace(uint32_t count, const uint32_t *words) {
    AcctCliBitReplace(&AcctBlock().skillBits, count, words);
    AcctCliPostUi(UI_MSG_SKILL_UNLOCKS, 0);
}

const CBitArray *AcctCliGetPvpItemUnlocks() {
    // Points into the live block and is no snapshot: later unlocks, removals and commits show
    // through it. Items still in the pending batch do not appear.
    return &AcctBlock().committed.bits;
}

const CBitArray *AcctCliGetSkillUnlocks() {
    return &AcctBlock().skillBits;
}

uint32_t AcctCliPvpItemUnlocksReady() {
    // Returns the masked flag itself, so test it for non-zero and do not compare it with 1.
    return AcctBlock().flags & kAcctCliUnlockCommitted;
}

// ---------------------------------------------------------------------------
// PvP items
// ---------------------------------------------------------------------------
void AcctCliGetPvpItemText(uint32_t itemId, uint32_t flags, const char16_t **text, uint32_t *length,
                           const char16_t **description) {
    *text = nullptr;
    *length = 0;
    // The description is optional; AcctCliPvpItemUnlock asks for the text without it.
    if (description)
        *description = u"";
    if (itemId >= kConstPvpItemCount) {
        // Ids come from 16-bit fields: such an item keeps its bit and values
        // but the table has no row to name it.
        LogRateLimited(2, __FILE__, __LINE__,
                       "AcctCliGetPvpItemText: item %u past the PvP item table (%u rows), no text", itemId,
                       kConstPvpItemCount);
        *text = u"";
        // The length set to 0 at the top still stands and matches the empty text.
        return;
    }
    const AcctCliPvpItemStore &store = AcctBlock().committed;
    uint32_t count = 0;
    const int32_t *values = nullptr;
    // Testing the bit first spares a locked item the search. A locked item, or one without an
    // entry, falls through to the modifiers of the constant table, so it still gets a name.
    const AcctCliPvpItemEntry *entry =
        AcctCliBitTest(&store.bits, itemId) ? AcctEntryFind(store, int32_t(itemId)) : nullptr;
    if (entry) {
        // An entry with a count of zero still wins over the table: the name is then built from no
        // values at all.
        count = entry->count;
        // This pointer is good only until the value array next grows or is rebuilt, so it is used
        // at once and not kept.
        values = store.values.data + entry->offset;
    } else {
        const PvpItemDef *def = ConstGetPvpItem(itemId);
        count = def->modifierCount;
        values = reinterpret_cast<const int32_t *>(def->modifiers);
    }
    ItCliPvpUnlockGetName(itemId, flags, count, reinterpret_cast<const uint32_t *>(values), text, description);
    *length = StrLenW(*text);
}

// Changes the committed store directly, without the batch, and handles three cases: same value
// count, other count, new item.
void AcctCliPvpItemUnlock(uint32_t itemId, uint32_t count, const int32_t *values, uint32_t quiet) {
    AcctCliPvpItemStore &store = AcctBlock().committed;
    const int32_t id = int32_t(itemId);
    AcctCliBitSet(&store.bits, itemId);
    // The position serves both as the match and as the place to insert. With ids 3 and 9 stored,
    // id 5 gives position 1 and goes between them, which keeps the order the search needs.
    const uint32_t at = AcctCliLowerBound(store.entries, id);
    if (at < store.entries.count && store.entries.data[at].id == id) {
        AcctCliPvpItemEntry &entry = store.entries.data[at];
        // The same number of values fits the old run, so they are overwritten in place and the
        // array does not grow.
        if (entry.count == count) {
            if (count)
                ArrayCopy(store.values.data + entry.offset, values, count);
        } else {
            // Taken before the append: with 10 values stored, the new run starts at 10. The old
            // run is dead from here on.
            entry.offset = store.values.count;
            entry.count = count;
            AcctAppendValues(&store.values, count, values);
            // Must come after the entry is updated and the values appended, because the rebuild
            // trusts the counts and offsets in the entries.
            AcctCompactValues(&store);
        }
    } else {
        *AcctCliInsertAt(&store.entries, at) = AcctCliPvpItemEntry{id, store.values.count, count};
        // The entry just inserted recorded the old value count as its offset, so its values must
        // be the next thing appended.
        AcctAppendValues(&store.values, count, values);
        AcctCompactValues(&store);
    }
    if (quiet)
        return;
    const char16_t *text;
    uint32_t length;
    // Asked for after the store has changed, so the text describes the new values.
    AcctCliGetPvpItemText(itemId, 1, &text, &length);
    // An id past the table has no row to read, so the word is 0.
    const uintptr_t firstWord = itemId < kConstPvpItemCount ? ConstGetPvpItem(itemId)->modelFile : 0;
    const uintptr_t data[4] = {itemId, reinterpret_cast<uintptr_t>(text), length, firstWord};
    AcctCliPostUi(UI_MSG_PVP_ITEM_UNLOCK, UiWord<UI_MSG_PVP_ITEM_UNLOCK>(data));
}

void AcctCliPvpItemAppendBatch(uint32_t itemId, uint32_t count, const int32_t *values) {
    AcctCliPvpItemStore &pending = AcctBlock().pending;
    // Tested before anything is written, so a dropped item leaves no bit, entry or value behind.
    if (pending.entries.count >= kAcctPendingEntriesMax) {
        LogRateLimited(2, __FILE__, __LINE__, "AcctCliPvpItemAppendBatch: item %u past a batch of %u items, dropped",
                       itemId, pending.entries.count);
        return;
    }
    AcctCliBitSet(&pending.bits, itemId);
    // Arrival order is kept and a repeated id gets a second entry; AcctSortPendingEntries settles
    // both at commit. The offset is the value count before the append below.
    ArrayPush(&pending.entries, AcctCliPvpItemEntry{int32_t(itemId), pending.values.count, count});
    AcctAppendValues(&pending.values, count, values);
}

// Replaces the whole committed store: an item missing from the batch is no longer unlocked. An
// empty batch commits an empty store and still sets the ready flag.
void AcctCliPvpItemCommit() {
    AcctCliUnlockBlock &block = AcctBlock();
    // Has to come before the move, as every search in the committed store relies on the order.
    AcctSortPendingEntries(&block.pending.entries);
    // The three arrays must move together, because entries hold offsets into the values and the
    // bits decide whether an entry is looked up.
    AcctMoveInto(&block.committed.values, &block.pending.values);
    AcctMoveInto(&block.committed.entries, &block.pending.entries);
    AcctMoveInto(&block.committed.bits, &block.pending.bits);
    block.flags |= kAcctCliUnlockCommitted;
    AcctCliPostUi(UI_MSG_PVP_ITEM_UNLOCKS, 0);
}

void AcctCliPvpItemRemove(uint32_t itemId) {
    AcctCliPvpItemStore &store = AcctBlock().committed;
    // An item that is not unlocked changes nothing and posts no message.
    if (!AcctCliBitTest(&store.bits, itemId))
        return;
    AcctCliBitClear(&store.bits, itemId);
    const uint32_t at = AcctCliLowerBound(store.entries, int32_t(itemId));
    // The lower bound may be the next larger id, so the id is compared before removal. The values
    // stay behind until a later unlock that appends triggers the rebuild.
    if (at < store.entries.count && store.entries.data[at].id == int32_t(itemId))
        AcctCliRemoveAt(&store.entries, at);
    AcctPostBit(UI_MSG_PVP_ITEM_UNLOCK_REMOVED, itemId);
}

// ---------------------------------------------------------------------------
// Messages 17 to 19 and 24 to 30
// ---------------------------------------------------------------------------
void AcctCliRecvUnlockClear(uint32_t bit) {
    // A field that fails its check drops the whole message; the handlers below work the same way.
    if (AcctCliFieldOk("AcctCliRecvUnlockClear", "bit", bit, kAcctCliInt8Max))
        AcctCliUnlockClear(bit);
}

void AcctCliRecvPvpItemRemove(uint32_t itemId) {
    if (AcctCliFieldOk("AcctCliRecvPvpItemRemove", "item id", itemId, kAcctCliInt16Max))
        AcctCliPvpItemRemove(itemId);
}

void AcctCliRecvSkillUnlockClear(uint32_t bit) {
    if (AcctCliFieldOk("AcctCliRecvSkillUnlockClear", "bit", bit, kAcctCliInt16Max))
        AcctCliSkillUnlockClear(bit);
}

void AcctCliRecvUnlockSet(uint32_t bit, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t quiet) {
    constexpr const char *kName = "AcctCliRecvUnlockSet";
    // Values 2 and 3 are full 32-bit fields in layout 24, so there is no narrower limit to hold
    // them to. The limit on the bit also bounds how far AcctCliBitSet can grow the array.
    if (AcctCliFieldOk(kName, "bit", bit, kAcctCliInt8Max) &&
        AcctCliFieldOk(kName, "value 1", value1, kAcctCliInt8Max) &&
        AcctCliFieldOk(kName, "quiet", quiet, kAcctCliInt8Max))
        AcctCliUnlockSet(bit, value1, value2, value3, quiet);
}

void AcctCliRecvUnlocks(uint32_t count, const uint32_t *words) {
    // The count is checked before any word is read through the pointer.
    if (AcctCliFieldOk("AcctCliRecvUnlocks", "count", count, kAcctCliUnlockWordsMax))
        AcctCliUnlockReplace(count, words);
}

void AcctCliRecvPvpItemUnlock(uint32_t itemId, uint32_t quiet, uint32_t count, const uint32_t *values) {
    constexpr const char *kName = "AcctCliRecvPvpItemUnlock";
    // The values arrive as unsigned words and are stored as int32 with the same bits.
    if (AcctCliFieldOk(kName, "item id", itemId, kAcctCliInt16Max) &&
        AcctCliFieldOk(kName, "quiet", quiet, kAcctCliInt8Max) &&
        AcctCliFieldOk(kName, "count", count, kAcctCliPvpValuesMax))
        AcctCliPvpItemUnlock(itemId, count, reinterpret_cast<const int32_t *>(values), quiet);
}

void AcctCliRecvPvpItemBatch(uint32_t itemId, uint32_t count, const uint32_t *values) {
    constexpr const char *kName = "AcctCliRecvPvpItemBatch";
    if (AcctCliFieldOk(kName, "item id", itemId, kAcctCliInt16Max) &&
        AcctCliFieldOk(kName, "count", count, kAcctCliPvpValuesMax))
        AcctCliPvpItemAppendBatch(itemId, count, reinterpret_cast<const int32_t *>(values));
}

void AcctCliRecvPvpItemCommit() {
    AcctCliPvpItemCommit();
}

void AcctCliRecvSkillUnlock(uint32_t bit, uint32_t quiet) {
    constexpr const char *kName = "AcctCliRecvSkillUnlock";
    if (AcctCliFieldOk(kName, "bit", bit, kAcctCliInt16Max) && AcctCliFieldOk(kName, "quiet", quiet, kAcctCliInt8Max))
        AcctCliSkillUnlockSet(bit, quiet);
}

void AcctCliRecvSkillUnlocks(uint32_t count, const uint32_t *words) {
    if (AcctCliFieldOk("AcctCliRecvSkillUnlocks", "count", count, kAcctCliSkillWordsMax))
        AcctCliSkillUnlockReplace(count, words);
}
