// The four kinds of table the character client keeps, over the context's
// list operations (ChCliList* in ChCliInt.h), and the owned texts of its
// records:
//   indexed table  records addressed by a small number; a write to n grows
//                  the table zero-filled to n + 1 records, a read past the
//                  end finds nothing, records are reset in place, never
//                  taken out;
//   sorted table   records whose first 32-bit word is an unsigned key, kept
//                  ascending with unique keys (lower-bound search);
//   list           appended in arrival order;
//   bit set        bit n in word n / 32 at bit n mod 32; setting bit n
//                  grows the word count to n / 32 + 1 with zero words.
// A zero-filled record is a constructed one: owned texts null, nested
// lists null until first used.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"

// ---------------------------------------------------------------------------
// List operations shared by every table, whatever its record. A record's
// owned blocks (names, nested lists) are freed by its ChCliRecordFree
// overload (ChCliInt.h); plain records own nothing.
// ---------------------------------------------------------------------------
template <typename T>
void ChCliRecordFree(T *) {}

// An empty list with a fixed growth step.
template <typename T>
void ChCliListInit(CArray<T> *list, uint32_t step) {
    ArrayInit(list, step);
}
// Frees every record's owned blocks, then the storage; count and capacity 0.
template <typename T>
void ChCliListClear(CArray<T> *list) {
    for (T &record : *list)
        ChCliRecordFree(&record);
    ArrayDestroy(list);
}
// New storage of exactly the source's count, the records copied bitwise
// (plain records; REQUIRES: the two do not overlap).
template <typename T>
void ChCliListCopy(CArray<T> *destination, const CArray<T> *source) {
    ASSERTMSG(destination != source, "a list copied onto itself");
    ArrayDestroy(destination);
    ArrayResize(destination, source->count, 0);
    ArrayCopy(destination->data, source->data, source->count);
    destination->count = source->count;
}
// Moves n records inside the list (the runs may overlap); the records' owned
// blocks move with them.
template <typename T>
void ChCliListMove(CArray<T> *list, uint32_t destination, uint32_t source, uint32_t n) {
    ArrayMoveElements(list, destination, source, n);
}
// Inserts a zeroed record at index (records from it move up, their owned
// blocks with them). REQUIRES: index <= count.
template <typename T>
T *ChCliListInsert(CArray<T> *list, uint32_t index) {
    ASSERTMSG(index <= list->count, "list insertion past the end");
    const uint32_t count = list->count;
    ArrayGrow(list, count + 1, count + 1);
    ChCliListMove(list, index + 1, index, count - index);
    memset(static_cast<void *>(list->data + index), 0, sizeof(T));
    return list->data + index;
}
// Frees the record at index and moves the following ones down.
// REQUIRES: index < count.
template <typename T>
void ChCliListRemove(CArray<T> *list, uint32_t index) {
    ASSERTMSG(index < list->count, "list removal past the end");
    ChCliRecordFree(&list->data[index]);
    ChCliListMove(list, index, index + 1, list->count - index - 1);
    ArrayTruncate(list, list->count - 1);
}
// The first index whose leading key word is not below key (lower bound over
// a list sorted by its records' first 32-bit word, compared unsigned).
template <typename T>
uint32_t ChCliListLowerBound(const CArray<T> *list, uint32_t key) {
    uint32_t lo = 0, hi = list->count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        uint32_t first;
        memcpy(&first, &list->data[mid], sizeof first);
        if (first < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// ---------------------------------------------------------------------------
// Owned texts: exactly length + 1 characters, copied with the terminator.
// ---------------------------------------------------------------------------
// *field becomes a copy of text (an empty text a terminator alone, null
// frees it); the old block is reallocated to the new size.
void ChCliTextAssign(char16_t **field, const char16_t *text);
// Frees the text; *field null.
void ChCliTextFree(char16_t **field);
// A text's content, null reading as empty.
inline const char16_t *ChCliTextOrEmpty(const char16_t *text) {
    return text ? text : u"";
}

// ---------------------------------------------------------------------------
// Indexed tables
// ---------------------------------------------------------------------------
// Record n, the table grown zero-filled to n + 1 records first. The caller
// checks n against the table bound (ChCliTableIndexOk) when n came from
// outside: growth itself only asserts it.
template <typename T>
T *ChCliIndexedTouch(CArray<T> *table, uint32_t index);
// Record n, or null past the end; never grows.
template <typename T>
T *ChCliIndexedFind(CArray<T> *table, uint32_t index) {
    return index < table->count ? &table->data[index] : nullptr;
}
template <typename T>
const T *ChCliIndexedFind(const CArray<T> *table, uint32_t index) {
    return index < table->count ? &table->data[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Paged indexed tables: the indexed tables whose numbers come from the game
// server (agent ids, player and NPC numbers, up to ChCliTableIndexOk's
// bound). The records live in pages of 256 made when one of their records
// is first reached, so a high number costs one page rather than every record
// below it (a single message naming agent 1,000,000 would otherwise make a
// million records). count is the highest number written + 1, as in an
// indexed table; a record below count whose page was never made reads as a
// constructed one (zero-filled, or as the table's init makes it).
// ---------------------------------------------------------------------------
template <typename T>
class ChCliPagedTable {
    static_assert(std::is_trivially_copyable_v<T>, "records move bitwise");

public:
    static constexpr uint32_t kPageBits = 8;
    static constexpr uint32_t kPageSize = 1u << kPageBits;

    // init, when given, constructs a record in place of zero-filling it.
    explicit ChCliPagedTable(void (*init)(T *) = nullptr) : m_init(init) { Construct(&m_blank); }
    ~ChCliPagedTable() { FreePages(); }
    ChCliPagedTable(const ChCliPagedTable &) = delete;
    ChCliPagedTable &operator=(const ChCliPagedTable &) = delete;

    uint32_t count = 0;

    // REQUIRES: index < count. Makes the record's page when it has none.
    T &operator[](uint32_t index) {
        ASSERTMSG(index < count, "a paged table read past its end");
        return Page(index >> kPageBits)[index & (kPageSize - 1)];
    }
    // REQUIRES: index < count. A record of a page never made is blank.
    const T &operator[](uint32_t index) const {
        ASSERTMSG(index < count, "a paged table read past its end");
        const uint32_t page = index >> kPageBits;
        return page < m_pages.count && m_pages[page] ? m_pages[page][index & (kPageSize - 1)] : m_blank;
    }
    // Calls f(index, record) for every record below count in a page that
    // exists: the records of pages never made are all blank, and a caller
    // that passes blank records by need not visit them.
    template <typename F>
    void ForEachMade(F &&f) {
        for (uint32_t page = 0; page < m_pages.count; ++page)
            if (T *records = m_pages[page])
                for (uint32_t i = 0, first = page << kPageBits; i < kPageSize && first + i < count; ++i)
                    f(first + i, records[i]);
    }
    // Frees every record's owned blocks (ChCliRecordFree) and the pages;
    // count 0.
    void Clear() {
        ForEachMade([](uint32_t, T &record) { ChCliRecordFree(&record); });
        FreePages();
    }

private:
    void Construct(T *record) const {
        memset(static_cast<void *>(record), 0, sizeof(T));
        if (m_init)
            m_init(record);
    }
    T *Page(uint32_t page) {
        if (page >= m_pages.count)
            ArraySetCount(&m_pages, page + 1, 1);
        if (!m_pages[page]) {
            T *records = static_cast<T *>(MemAlloc(sizeof(T) * kPageSize, 0, __FILE__, __LINE__));
            for (uint32_t i = 0; i < kPageSize; ++i)
                Construct(&records[i]);
            m_pages[page] = records;
        }
        return m_pages[page];
    }
    void FreePages() {
        for (T *records : m_pages)
            if (records)
                MemFree(records);
        ArrayDestroy(&m_pages);
        count = 0;
    }

    void (*m_init)(T *);
    T m_blank;
    CArray<T *> m_pages{8};
};

template <typename T>
void ChCliListClear(ChCliPagedTable<T> *table) {
    table->Clear();
}
template <typename T>
T *ChCliIndexedTouch(ChCliPagedTable<T> *table, uint32_t index) {
    ASSERTMSG(index < 0x10000000u, "an indexed table grown past its bound");
    if (index >= table->count)
        table->count = index + 1;
    return &(*table)[index];
}
template <typename T>
T *ChCliIndexedFind(ChCliPagedTable<T> *table, uint32_t index) {
    return index < table->count ? &(*table)[index] : nullptr;
}
template <typename T>
const T *ChCliIndexedFind(const ChCliPagedTable<T> *table, uint32_t index) {
    return index < table->count ? &(*table)[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Sorted tables (the record's first word its unsigned key)
// ---------------------------------------------------------------------------
// The record whose key equals key, or null.
template <typename T>
T *ChCliSortedFind(CArray<T> *table, uint32_t key);
template <typename T>
const T *ChCliSortedFind(const CArray<T> *table, uint32_t key);
// The record of key: the existing one (*inserted 0), or a zeroed record
// inserted at its place with the key stored (*inserted 1). inserted may be
// null.
template <typename T>
T *ChCliSortedFindOrInsert(CArray<T> *table, uint32_t key, uint32_t *inserted = nullptr);
// Frees the record of key and closes the gap; 1 when there was one.
template <typename T>
uint32_t ChCliSortedRemove(CArray<T> *table, uint32_t key);

// ---------------------------------------------------------------------------
// Bit sets
// ---------------------------------------------------------------------------
void ChCliBitSetSet(CBitArray *bits, uint32_t bit);
// Clears the bit; the word count never shrinks.
void ChCliBitSetClear(CBitArray *bits, uint32_t bit);
// 0 past the end.
uint32_t ChCliBitSetTest(const CBitArray *bits, uint32_t bit);

// ---------------------------------------------------------------------------
// Definitions
// ---------------------------------------------------------------------------
template <typename T>
T *ChCliIndexedTouch(CArray<T> *table, uint32_t index) {
    ASSERTMSG(index < 0x10000000u, "an indexed table grown past its bound");
    ArraySetCount(table, index + 1, 1);
    return &table->data[index];
}

template <typename T>
T *ChCliSortedFind(CArray<T> *table, uint32_t key) {
    const uint32_t at = ChCliListLowerBound(table, key);
    if (at == table->count)
        return nullptr;
    uint32_t first;
    memcpy(&first, &table->data[at], sizeof first);
    return first == key ? &table->data[at] : nullptr;
}

template <typename T>
const T *ChCliSortedFind(const CArray<T> *table, uint32_t key) {
    return ChCliSortedFind(const_cast<CArray<T> *>(table), key);
}

template <typename T>
T *ChCliSortedFindOrInsert(CArray<T> *table, uint32_t key, uint32_t *inserted) {
    static_assert(sizeof(T) >= sizeof(uint32_t), "a sorted record starts with its key word");
    const uint32_t at = ChCliListLowerBound(table, key);
    if (at < table->count) {
        uint32_t first;
        memcpy(&first, &table->data[at], sizeof first);
        if (first == key) {
            if (inserted)
                *inserted = 0;
            return &table->data[at];
        }
    }
    T *record = ChCliListInsert(table, at);
    memcpy(static_cast<void *>(record), &key, sizeof key);
    if (inserted)
        *inserted = 1;
    return record;
}

template <typename T>
uint32_t ChCliSortedRemove(CArray<T> *table, uint32_t key) {
    T *record = ChCliSortedFind(table, key);
    if (!record)
        return 0;
    ChCliListRemove(table, uint32_t(record - table->data));
    return 1;
}
