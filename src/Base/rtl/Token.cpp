/*
 * Builds a keyword table in one pass over the rows for the shortest length and one each to fill
 * two open-addressed arrays, one keyed by text hash and one by id. Both text look-ups hash their
 * input over that same shortest length and share one probe loop, differing only in how they
 * compare a candidate. The reverse look-up walks the id array on its own.
 */
#include "Base/rtl/Token.h"

#include "Base/rtl/Hash.h"
#include "Base/rtl/Str.h"

namespace {

// The first slot along the probe sequence from hash & mask whose keyword has
// the hash and satisfies equal(slot); null at the first empty slot.
template <typename Equal>
const CTokenSlot *Probe(const CTokenTable *table, uint32_t hash, Equal equal) {
    if (!table->entries.data)
        return nullptr;  // never built: nothing matches
    for (uint32_t slot = hash & table->mask;; slot = (slot + 1) & table->mask) {
        const CTokenSlot *entry = &table->entries.data[slot];
        if (!entry->text)
            return nullptr;
        // Keywords that share the hashed prefix have equal hashes, so the hash only spares most
        // string compares and equal() decides.
        if (entry->hash == hash && equal(entry))
            return entry;
    }
}

}  // namespace

void TokenTableInit(CTokenTable *table, uint32_t count, const CTokenRow *rows) {
    ASSERT(count);
    // At this limit the slot count reaches 0x80000000; one more keyword would shift it to 0 and
    // the sizing loop would never end.
    ASSERT(count <= 0x40000000u);
    uint32_t minLength = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(rows[i].text);
        const uint32_t length = StrLenW(rows[i].text);
        ASSERT(length);
        if (length < minLength)
            minLength = length;
    }
    // Three keywords need at least 6 slots and get 8, so the mask is 7.
    uint32_t slots = 1;
    while (slots < 2 * count)
        slots <<= 1;

    table->minLength = minLength;
    table->mask = slots - 1;
    ArrayResize(&table->entries, slots, slots);
    ArrayResize(&table->ids, slots, slots);
    // A null text marks a free slot, so both arrays must be cleared before the loops below probe
    // them.
    MemZero(table->entries.data, slots * sizeof(CTokenSlot));
    MemZero(table->ids.data, slots * sizeof(CTokenIdSlot));

    // Inserting in row order puts the earlier of two equal hashes nearer the probe start, which
    // gives it precedence.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t hash = StrHashNoCaseW(rows[i].text, minLength);
        uint32_t slot = hash & table->mask;
        while (table->entries.data[slot].text)
            slot = (slot + 1) & table->mask;
        table->entries.data[slot] = {rows[i].text, rows[i].id, hash, StrLenW(rows[i].text)};
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Ids are used unhashed: with mask 7, id 9 starts at slot 1.
        uint32_t slot = rows[i].id & table->mask;
        while (table->ids.data[slot].text)
            slot = (slot + 1) & table->mask;
        table->ids.data[slot] = {rows[i].text, rows[i].id};
    }
}

uint32_t TokenTableFind(const CTokenTable *table, const char16_t *text, uint32_t *id) {
    ASSERT(text);
    const CTokenSlot *found = Probe(table, StrHashNoCaseW(text, table->minLength),
                                    [&](const CTokenSlot *e) { return StrCompareNoCaseW(e->text, text) == 0; });
    *id = found ? found->id : kTokenNone;
    return found != nullptr;
}

// No word boundary is checked. With "go" listed before "gold", the text "gold" yields "go" and the
// cursor moves 2 characters.
uint32_t TokenTableMatch(const CTokenTable *table, const char16_t **cursor, uint32_t *id) {
    ASSERT(cursor && *cursor);
    const char16_t *at = *cursor;
    // Both sides stop at the text's terminator, so a text shorter than the
    // keyword is never read past its end.
    const CTokenSlot *found =
        Probe(table, StrHashNoCaseW(at, table->minLength),
              [&](const CTokenSlot *e) { return StrCompareNoCaseW(e->text, at, e->length) == 0; });
    if (!found) {
        *id = kTokenNone;
        return 0;
    }
    *cursor = at + found->length;
    *id = found->id;
    return 1;
}

const char16_t *TokenTableGetText(const CTokenTable *table, uint32_t id) {
    if (!table->ids.data)
        return nullptr;
    for (uint32_t slot = id & table->mask;; slot = (slot + 1) & table->mask) {
        const CTokenIdSlot *entry = &table->ids.data[slot];
        if (!entry->text)
            return nullptr;
        if (entry->id == id)
            return entry->text;
    }
}
