// Avatar sequences: the fallback table and its look-up, the weapon-variant
// aliases registered with the model module, the choice among a model's
// variants of a sequence, durations and event times.
#include <cstring>
#include <limits>

#include "Avatar/AvInt.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Random.h"

// Expands the included row list into a compile-time table, checks it with static assertions, and
// on first use copies it into a hash index kept in a function-local static. AvSeqStartup builds
// that index and hands the aliases to the model module once; AvSeqGetFallback builds it on demand,
// so it also works before startup. AvSeqPick turns a sequence id into a model's sequence index,
// the value AvSeqGetDuration and AvSeqGetEventTime take. In all three, -1 stands for a sequence
// the model lacks.
#define SEQ_FALLBACK(id, first, second, alias) {id, first, second, alias},
#define SEQ_FALLBACK_NONE {kAvSeqNone, kAvSeqNone, kAvSeqNone, kAvSeqNone},
constexpr AvSeqFallbackRow AvSeqFallback[kAvSeqFallbackRows] = {
#include "Avatar/data/SeqFallback.inc"
};
#undef SEQ_FALLBACK
#undef SEQ_FALLBACK_NONE

namespace {

constexpr uint32_t SeqSuppliedRows() {
    uint32_t n = 0;
    for (const AvSeqFallbackRow &row : AvSeqFallback)
        n += row.id != kAvSeqNone;
    return n;
}

constexpr bool SeqAliasTargetsAgree() {
    for (const AvSeqFallbackRow &row : AvSeqFallback)
        if (row.aliasTarget != kAvSeqNone && row.aliasTarget != kAvSeqAliasTarget)
            return false;
    return true;
}

constexpr bool SeqIdsUnique() {
    for (uint32_t i = 0; i < kAvSeqFallbackRows; ++i)
        for (uint32_t j = i + 1; j < kAvSeqFallbackRows; ++j)
            if (AvSeqFallback[i].id != kAvSeqNone && AvSeqFallback[i].id == AvSeqFallback[j].id)
                return false;
    return true;
}

// Pins row 0, so a reordered or altered first row stops the build.
static_assert(AvSeqFallback[0].id == 863803073u && AvSeqFallback[0].first == 923960970u);
static_assert(SeqAliasTargetsAgree(), "every alias target is the one weapon-variant target");
static_assert(SeqIdsUnique(), "a sequence id has one row");

// Twice the smallest power of two above the row count: 128 slots.
constexpr uint32_t SeqIndexSize() {
    // The loop ends at the smallest power of two not below the row count plus one, so at least
    // half the slots stay empty. With 32 to 63 rows p is 64 and the index has 128 slots.
    uint32_t p = 1;
    while (p < kAvSeqFallbackRows + 1)
        p <<= 1;
    return 2 * p;
}
constexpr uint32_t kSeqIndexSize = SeqIndexSize();
static_assert(kSeqIndexSize == 128);

// The weapon letters of the aliases, with the terminating zero as a ninth.
constexpr char kSeqWeaponLetters[] = "bhwsutpd";

struct SeqState {
    AvSeqFallbackRow index[kSeqIndexSize];
    bool built = false;
    bool registered = false;
};

SeqState &Seq() {
    static SeqState state;
    return state;
}

void BuildIndex(SeqState &s) {
    for (AvSeqFallbackRow &slot : s.index)
        slot = {kAvSeqNone, kAvSeqNone, kAvSeqNone, kAvSeqNone};
    for (const AvSeqFallbackRow &row : AvSeqFallback) {
        if (row.id == kAvSeqNone)
            continue;
        // The mask works as a modulo only because the size is a power of two. On a collision the
        // row goes into the next free slot, wrapping at the end.
        uint32_t slot = HashDword(row.id) & (kSeqIndexSize - 1);
        while (s.index[slot].id != kAvSeqNone)
            slot = (slot + 1) & (kSeqIndexSize - 1);
        s.index[slot] = row;
    }
    s.built = true;
}

const SeqState &Built() {
    SeqState &s = Seq();
    if (!s.built)
        BuildIndex(s);
    return s;
}

}  // namespace

uint32_t AvSeqAliasId(uint32_t id, char letter) {
    // The cast through uint8_t keeps a char above 127 from turning negative.
    const int32_t code = static_cast<uint8_t>(letter);
    // Maps 'a' to 'z' onto 0 to 22, the digits of a base-23 number: 'k' shares 9 with 'j', 'v'
    // shares 15 with 'q', and 'z' shares 21 with 'x'. The terminating zero gives -97. For id 1 and
    // 'w' the index is 20, and 23 + 20 - 0x20000000 wraps to 0xE000002B.
    const int32_t letterIndex = code - 0x61 - (code >= 'k') - (code >= 'v') - 4 * (code == 'v') - (code >= 'z') -
                                (code == 'z');
    return id * 23u + static_cast<uint32_t>(letterIndex) - 0x20000000u;
}

void AvSeqGetAliases(CArray<ModelSequenceAlias> *pairs) {
    for (const AvSeqFallbackRow &row : AvSeqFallback) {
        if (row.id == kAvSeqNone || row.aliasTarget == kAvSeqNone)
            continue;
        // Each row with an alias target adds nine pairs; the list is appended to, not cleared.
        for (char letter : kSeqWeaponLetters)  // the terminating zero too
            ArrayPush(pairs, ModelSequenceAlias{AvSeqAliasId(row.id, letter), row.aliasTarget});
    }
}

void AvSeqStartup() {
    SeqState &s = Seq();
    if (s.registered)
        return;
    // Set before the work, so a repeated call registers nothing twice.
    s.registered = true;
    Built();
    if (SeqSuppliedRows() < kAvSeqFallbackRows)
        LogPrintf(1, "Avatar sequence fallbacks incomplete: %u of %u rows supplied", SeqSuppliedRows(),
                  kAvSeqFallbackRows);
    CArray<ModelSequenceAlias> pairs;
    AvSeqGetAliases(&pairs);
    ModelRegisterSequenceAliases(ArrayGetCount(&pairs), pairs.data);
    ArrayDestroy(&pairs);
}

uint32_t AvSeqGetFallback(uint32_t id, uint32_t column) {
    ASSERTMSG(column <= 2, "AvSeqGetFallback: column");
    // Column 0 is the id itself, returned even when the table has no row for it.
    if (column == 0)
        return id;
    const SeqState &s = Built();
    // The probe follows the same path as BuildIndex and ends at an empty slot at the latest.
    // Looking up kAvSeqNone matches an empty slot and yields kAvSeqNone again.
    for (uint32_t slot = HashDword(id) & (kSeqIndexSize - 1);; slot = (slot + 1) & (kSeqIndexSize - 1)) {
        const AvSeqFallbackRow &row = s.index[slot];
        if (row.id == id)
            return column == 1 ? row.first : row.second;
        if (row.id == kAvSeqNone)
            return kAvSeqNone;
    }
}

int32_t AvSeqPick(HModel model, uint32_t id, uint32_t variant) {
    uint32_t count = 0;
    uint32_t first = 0;
    ModelFindSequences(model, id, &count, &first);
    if (count == 0)
        return -1;
    if (count == 1)
        return static_cast<int32_t>(first);
    // Variants count from 1 and wrap: variant 5 of 3 sequences gives offset 4 % 3 = 1. Variant 0
    // falls through to a random choice.
    if (variant > 0)
        return static_cast<int32_t>(first + (variant - 1) % count);
    return static_cast<int32_t>(first + RandomGet() % count);
}

float AvSeqGetDuration(HModel model, int32_t index) {
    if (index == -1)
        return 1.0f;
    ModelSequenceInfo info{0, 1.0f, 0};
    ModelGetSequenceInfo(model, static_cast<uint32_t>(index), &info);
    return info.duration;
}

float AvSeqGetEventTime(HModel model, int32_t index, uint32_t key) {
    // Infinity lies after any finite time, so a caller comparing against elapsed time never
    // reaches a missing event.
    constexpr float kNever = std::numeric_limits<float>::infinity();
    if (index == -1)
        return kNever;
    uint32_t count = 0;
    const auto *records = static_cast<const uint8_t *>(ModelGetSequenceData(model, static_cast<uint32_t>(index), &count));
    for (uint32_t i = 0; records && i < count; ++i) {
        uint32_t recordKey = 0;
        float time = 0.0f;
        // A record is eight bytes, the key and then the time. memcpy asks no alignment of the
        // data, and the 64-bit offset cannot overflow for a large index. The first matching record
        // wins.
        memcpy(&recordKey, records + 8 * uint64_t(i), 4);
        memcpy(&time, records + 8 * uint64_t(i) + 4, 4);
        if (recordKey == key)
            return time;
    }
    return kNever;
}

#if VD_TEST_BUILD
void AvSeqResetForTest() {
    // BuildIndex empties the slots first, so clearing the flag is enough for a fresh index.
    Seq().built = false;
    Seq().registered = false;
}
#endif
