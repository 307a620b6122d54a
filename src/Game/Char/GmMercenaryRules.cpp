// The mercenary roster's rules: which slots the account has, the spinner's
// options, what a slot offers (one mercenary per character), and the typed
// name that confirms a deletion.
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Game/Char/GmCharApi.h"
#include "Text/GmNameApi.h"

namespace {

// Indexed by option number, so the order matters: the last four entries are not ascending, and
// sorting them would change which text an option gets.
constexpr uint32_t kOptionTexts[kMercenaryOptionCount] = {93735, 93751, 93767, 93783, 93799, 93815, 93831,
                                                          93847, 93863, 93879, 93927, 93943, 93895, 93911};
constexpr uint32_t kTextName = 8, kTextAlready = 93733, kTextEmpty = 93734;
constexpr uint32_t kTypedNameStep = 128;

bool Filled(const char16_t *const *names, uint32_t slot) {
    return names && names[slot] && names[slot][0];
}

}  // namespace

// Adds in 64 bits so that large quantities cannot wrap round to a small count before the cap is
// applied.
uint32_t MercenarySlotCount(uint32_t features121, uint32_t features120, uint32_t features119) {
    const uint64_t sum = uint64_t(features121) + features120 + features119;
    return sum < kMercenarySlotsMax ? uint32_t(sum) : kMercenarySlotsMax;
}

// Only the sign of the step counts, so -5 moves back by one. With 14 options, 0 steps back to 13
// and 13 steps on to 0.
uint32_t MercenaryOptionStep(uint32_t option, int32_t step) {
    const int32_t next = int32_t(option % kMercenaryOptionCount) + (step < 0 ? -1 : step > 0 ? 1 : 0);
    if (next < 0)
        return kMercenaryOptionCount - 1;
    return uint32_t(next) % kMercenaryOptionCount;
}

uint32_t MercenaryOptionText(uint32_t option) {
    ASSERT(option < kMercenaryOptionCount);
    return kOptionTexts[option < kMercenaryOptionCount ? option : 0];
}

MercenarySlotView MercenarySlotRule(uint32_t slot, const char16_t *const *names, uint32_t count, const char16_t *ownName) {
    ASSERT(count <= kMercenarySlotsMax);
    // A filled slot returns before the own name is compared, so it shows its name even if that is
    // the own character's.
    if (slot < count && Filled(names, slot))
        return MercenarySlotView{kTextName, false, false, true};
    bool already = false;
    // A null or empty own name skips the search, leaving the empty slots on offer. One match in
    // any slot withdraws the offer from all of them.
    for (uint32_t i = 0; i < count && ownName && ownName[0]; ++i)
        already |= Filled(names, i) && StrCompareW(names[i], ownName) == 0;
    const bool offer = !already && slot < count;
    return MercenarySlotView{already ? kTextAlready : kTextEmpty, offer, offer, false};
}

// With a count of 0 the result is still 0, which is then not an existing slot.
uint32_t MercenarySelectSlot(uint32_t slot, uint32_t count) {
    return slot >= count ? 0 : slot;
}

bool MercenaryDeleteNameMatches(const char16_t *typed, const char16_t *name) {
    ASSERT(name);
    if (!typed)
        return false;
    // The typed text's own length and one more, as the edit may hold any.
    CArray<char16_t> copy{kTypedNameStep};
    // The extra unit carries the terminator: "abc" copies 4 units, 8 bytes.
    const uint32_t chars = StrLenW(typed) + 1;
    ArrayGrow(&copy, chars, chars);
    MemCopy(copy.data, typed, chars * sizeof(char16_t));
    // Only the copy is normalized; the name is compared as given, so it must already be in
    // normalized form to match.
    GmNameNormalize(copy.data);
    return StrCompareW(copy.data, name) == 0;
}
