// Token tables: a fixed set of keywords mapped to numeric ids, letter case of
// A-Z ignored. The step of every small tokenizer in the program.
//
// Built once from a static list and never resized: an open-addressed table
// with twice as many slots as keywords (rounded up to a power of two), so at
// most half the slots are taken and every probe ends at an empty slot. Every
// keyword is hashed on its first `minLength` characters (the length of the
// shortest keyword), so a position in a text can be hashed before the keyword
// standing there is known. Where two keywords share that prefix and both
// match at a cursor, the one listed first wins.
//
// Keyword texts are not copied: they must outlive the table. A built table is
// read-only, so any number of threads may look up at once.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

struct CTokenRow {
    const char16_t *text;
    uint32_t id;
};

struct CTokenSlot {
    const char16_t *text;  // null: empty slot
    uint32_t id;
    uint32_t hash;
    uint32_t length;  // characters
};

struct CTokenIdSlot {
    const char16_t *text;  // null: empty slot
    uint32_t id;
};

struct CTokenTable {
    CArray<CTokenSlot> entries;
    uint32_t minLength = 0;
    uint32_t mask = 0;            // slot count - 1
    CArray<CTokenIdSlot> ids;     // same slot count, probed from id & mask
};

inline constexpr uint32_t kTokenNone = 0xFFFFFFFFu;

// REQUIRES: count != 0, every text non-null and non-empty. Rebuilds a table
// that was built before.
void TokenTableInit(CTokenTable *table, uint32_t count, const CTokenRow *rows);
// 1 and the id when the whole text equals a keyword, else 0 and kTokenNone.
uint32_t TokenTableFind(const CTokenTable *table, const char16_t *text, uint32_t *id);
// 1 and the id when a keyword starts at *cursor (the cursor then moves past
// it), else 0, kTokenNone and the cursor stays.
uint32_t TokenTableMatch(const CTokenTable *table, const char16_t **cursor, uint32_t *id);
// The keyword listed first with this id, or null (the table's reverse look-up,
// for messages that name a token).
const char16_t *TokenTableGetText(const CTokenTable *table, uint32_t id);
