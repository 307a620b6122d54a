// The account client's own records: its context in slot 10 of every
// CPropContext (features, promotions, the template store, the unlock block)
// and the operations behind the account messages. Only the account client
// and its tests include this header.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

inline constexpr uint32_t kAcctCliPropSlot = 10;

// ---------------------------------------------------------------------------
// Features and promotions
// ---------------------------------------------------------------------------
struct AcctCliFeature {
    int32_t id;  // the sort key
    uint32_t quantity;
    uint32_t used;
};

// Times in TimeGetSeconds' seconds.
struct AcctCliPromotion {
    int32_t id;
    uint32_t duration;
    uint32_t end;       // when it runs out if it is running (the first record)
    uint32_t deadline;  // when it is over in any case
    uint32_t warnings;  // bit i: threshold i of kAcctCliPromotionWarnings announced
};

// 45 minutes down to 30 seconds.
inline constexpr uint32_t kAcctCliPromotionWarnings[] = {2700, 1800, 600, 300, 60, 30};
inline constexpr uint32_t kAcctCliPromotionWarningCount = 6;
// The id AcctCliGetPromotionId answers with no promotion.
inline constexpr int32_t kAcctCliNoPromotion = 10;

// ---------------------------------------------------------------------------
// Unlocked content. Bit sets are CBitArray: a bit past the last word reads
// clear; setting grows to the bit's word, clearing drops trailing zero words.
// ---------------------------------------------------------------------------
struct AcctCliPvpItemEntry {
    int32_t id;      // PvP item id (the sort key)
    uint32_t offset;  // of its first value in the store's value array
    uint32_t count;   // values, at most kAcctCliPvpValuesMax
};

inline constexpr uint32_t kAcctCliPvpValuesMax = 64;
// The words of messages 25 and 30.
inline constexpr uint32_t kAcctCliUnlockWordsMax = 8;
inline constexpr uint32_t kAcctCliSkillWordsMax = 128;
// PvP item ids come from 16-bit fields; the item table has 390 rows.
inline constexpr uint32_t kAcctCliPvpItemIdLimit = 0x10000;

// Entries sorted by ascending id in the committed store; the pending batch
// keeps arrival order. Every item with its bit set has an entry and the
// reverse: the operations change both together.
struct AcctCliPvpItemStore {
    CArray<int32_t> values;
    CArray<AcctCliPvpItemEntry> entries;
    CBitArray bits;
};

struct AcctCliUnlockBlock {
    CBitArray unlockBits;           // the account unlock set
    AcctCliPvpItemStore committed;  // the PvP items the windows read
    AcctCliPvpItemStore pending;    // the batch of messages 27, until 28
    CBitArray skillBits;            // bit = skill id
    uint32_t flags;                 // kAcctCliUnlockCommitted
};
inline constexpr uint32_t kAcctCliUnlockCommitted = 1;

// ---------------------------------------------------------------------------
// Lists sorted by a signed id in their first field (features, PvP items)
// ---------------------------------------------------------------------------
// The index of the first record whose id is not less than id.
template <typename T>
uint32_t AcctCliLowerBound(const CArray<T> &sorted, int32_t id) {
    uint32_t low = 0, high = sorted.count;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (sorted.data[mid].id < id)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}
// A record made room for at index at (later ones move up); its fields are
// the caller's to set.
template <typename T>
T *AcctCliInsertAt(CArray<T> *array, uint32_t at) {
    ArrayGrow(array, array->count + 1, array->count + 1);
    ArrayMoveElements(array, at + 1, at, array->count - 1 - at);
    return &array->data[at];
}
// Removes the record at index at (later ones move down).
template <typename T>
void AcctCliRemoveAt(CArray<T> *array, uint32_t at) {
    ArrayMoveElements(array, at, at + 1, array->count - 1 - at);
    ArrayTruncate(array, array->count - 1);
}

// ---------------------------------------------------------------------------
// The context
// ---------------------------------------------------------------------------
struct AcctCliTemplateStore;  // the template store's own record

struct AcctCliContext {
    AcctCliContext();
    ~AcctCliContext();
    AcctCliContext(const AcctCliContext &) = delete;
    AcctCliContext &operator=(const AcctCliContext &) = delete;

    CArray<AcctCliFeature> features;      // sorted by id, unique
    CArray<AcctCliPromotion> promotions;  // arrival order; the first counts down
    AcctCliTemplateStore *templates = nullptr;
    AcctCliUnlockBlock unlock;
};

// Slot 10's create and destroy (destroy takes null).
void *AcctCliContextCreate();
void AcctCliContextDestroy(void *context);
// The current CPropContext's account context. REQUIRES: one is current.
AcctCliContext *AcctCliGetContext();

// Posts a UI message (data a pointer to its words or text, or 0).
void AcctCliPostUi(uint32_t code, uintptr_t data);
#if VD_TEST_BUILD
// UI messages go to sink in place of the frame system; null restores it.
void AcctCliSetUiSinkForTest(void (*sink)(uint32_t code, uintptr_t data));
#endif

// ---------------------------------------------------------------------------
// Operations behind the messages (values as the handlers checked them)
// ---------------------------------------------------------------------------
// Sets or clears bit of a bit set; clearing drops trailing zero words.
void AcctCliBitSet(CBitArray *bits, uint32_t bit);
void AcctCliBitClear(CBitArray *bits, uint32_t bit);
uint32_t AcctCliBitTest(const CBitArray *bits, uint32_t bit);
// The set becomes exactly count words.
void AcctCliBitReplace(CBitArray *bits, uint32_t count, const uint32_t *words);

void AcctCliUnlockClear(uint32_t bit);
void AcctCliUnlockSet(uint32_t bit, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t quiet);
void AcctCliUnlockReplace(uint32_t count, const uint32_t *words);
void AcctCliSkillUnlockClear(uint32_t bit);
void AcctCliSkillUnlockSet(uint32_t bit, uint32_t quiet);
void AcctCliSkillUnlockReplace(uint32_t count, const uint32_t *words);
void AcctCliPvpItemUnlock(uint32_t itemId, uint32_t count, const int32_t *values, uint32_t quiet);
void AcctCliPvpItemAppendBatch(uint32_t itemId, uint32_t count, const int32_t *values);
void AcctCliPvpItemCommit();
void AcctCliPvpItemRemove(uint32_t itemId);
// The block empty, with its grow hints.
void AcctCliUnlockInit(AcctCliUnlockBlock *block);
// Frees the PvP item store, the pending batch and the skill unlock set (the
// account unlock set goes with the context).
void AcctCliUnlockReset(AcctCliUnlockBlock *block);
// Drops the pending batch (a game end).
void AcctCliUnlockDropPending(AcctCliUnlockBlock *block);

// ---------------------------------------------------------------------------
// The handlers the account unit's stubs call, one per server code, with the
// fields in message order (int8 and int16 zero-extended). Every field is
// outside input: what a handler cannot take is logged at level 2 with its
// name and dropped; the connection stays.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAcctCliInt8Max = 0xFF;
inline constexpr uint32_t kAcctCliInt16Max = 0xFFFF;
// Whether a field holds no more than its wire width (or a count no more
// than its layout's maximum) allows; logs and answers false otherwise.
bool AcctCliFieldOk(const char *handler, const char *field, uint32_t value, uint32_t max);

void AcctCliRecvFeature(uint32_t featureId, uint32_t quantity, uint32_t used);           // 16
void AcctCliRecvUnlockClear(uint32_t bit);                                               // 17
void AcctCliRecvPvpItemRemove(uint32_t itemId);                                          // 18
void AcctCliRecvSkillUnlockClear(uint32_t bit);                                          // 19
void AcctCliRecvPromotionEnd(uint32_t promotionId);                                      // 20
void AcctCliRecvPromotionStart(uint32_t promotionId, uint32_t duration, uint32_t toDeadline);  // 21
void AcctCliRecvPromotionUpdate(uint32_t promotionId, uint32_t duration);                // 22
void AcctCliRecvText(const char16_t *text);                                              // 23
void AcctCliRecvUnlockSet(uint32_t bit, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t quiet);  // 24
void AcctCliRecvUnlocks(uint32_t count, const uint32_t *words);                          // 25
void AcctCliRecvPvpItemUnlock(uint32_t itemId, uint32_t quiet, uint32_t count, const uint32_t *values);  // 26
void AcctCliRecvPvpItemBatch(uint32_t itemId, uint32_t count, const uint32_t *values);   // 27
void AcctCliRecvPvpItemCommit();                                                         // 28
void AcctCliRecvSkillUnlock(uint32_t bit, uint32_t quiet);                               // 29
void AcctCliRecvSkillUnlocks(uint32_t count, const uint32_t *words);                     // 30
