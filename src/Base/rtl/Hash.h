// Hashes, the chained hash table and the id cache.
//
// The byte hash and the string hashes are a stored format: their values are
// kept in the data archive and seed random generators, so they must never
// change. Callers compute an entry's hash with one of them and compare keys
// themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Str.h"

// ---------------------------------------------------------------------------
// Byte hash: h = seed; for each byte b: h += T[h >> 24] ^ T[b] ^ (h >> 6).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kHashSeed = 0x325D1EAE;

// The fixed table of 256 pseudo-random words behind the byte hash. The random
// seeding and the dictionary coder's rolling hash use it too.
extern const uint32_t kHashTable[256];

// Continues a byte hash from state over more bytes (hashing several buffers
// as one run).
uint32_t HashBytesUpdate(uint32_t state, const void *bytes, size_t size);

inline uint32_t HashBytes(const void *bytes, size_t size) {
    return HashBytesUpdate(kHashSeed, bytes, size);
}

// The byte hash of the key's four bytes, lowest first.
uint32_t HashDword(uint32_t key);

// ---------------------------------------------------------------------------
// String hashes: stop at the terminator or after maxChars characters
// (kStrUnbounded: up to the terminator). Narrow characters are sign-extended
// bytes; the no-case form takes a-z as A-Z and folds nothing else.
// ---------------------------------------------------------------------------
uint32_t StrHashA(const char *text, uint32_t maxChars = kStrUnbounded);
uint32_t StrHashW(const char16_t *text, uint32_t maxChars = kStrUnbounded);
uint32_t StrHashNoCaseW(const char16_t *text, uint32_t maxChars = kStrUnbounded);

// ---------------------------------------------------------------------------
// Chained hash table. Intrusive: each entry embeds a CHashLink at the table's
// hash offset {its own 32-bit hash, a link on the table-wide list of all
// entries, a link on its bucket's list}. The caller computes the hash with
// one of the hashes above and compares keys itself (HashFind's hook).
//
// Buckets: a power of two, at least 8 once initialised; an entry lives in
// bucket (hash & mask). New entries go to the front of the all-entries list
// (which runs newest first) and of their bucket; a look-up walks its bucket
// from the last entry backwards, so it finds the oldest match first. An
// insert doubles the buckets when the new entry's bucket already holds 4
// entries and twice the bucket count stays within the limit (1,024): beyond
// it chains simply lengthen. No per-entry allocation: entries are the
// owner's. Not thread-safe: the owner locks.
// ---------------------------------------------------------------------------
using CHashLink = CListPair;  // {hash, all-entries link, bucket link}

inline constexpr uint32_t kHashBucketLimit = 1024;
inline constexpr uint32_t kHashMinBuckets = 8;
inline constexpr uint32_t kHashChainToGrow = 4;

template <typename T>
struct CHashTable {
    CList<T> all;                              // every entry, newest first
    uintptr_t hashOffset = kListOffsetUnset;   // where each entry keeps its CHashLink
    CListHeadArray<T> buckets;                 // always sized exactly
    uint32_t mask = 0;                         // bucket count - 1; 0 before initialisation
    uint32_t limit = kHashBucketLimit;         // the table does not grow beyond this

    CHashTable() { HashConstruct(this); }
    CHashTable(uintptr_t linkOffset, uint32_t bucketCount) {
        HashConstruct(this);
        HashInitialize(this, linkOffset, bucketCount);
    }
    ~CHashTable() { HashDestroy(this); }
    CHashTable(const CHashTable &) = delete;
    CHashTable &operator=(const CHashTable &) = delete;
};

namespace hash_detail {

template <typename T>
CHashLink *LinkOf(const CHashTable<T> *table, const T *entry) {
    return reinterpret_cast<CHashLink *>(reinterpret_cast<uintptr_t>(entry) + table->hashOffset);
}

// The bucket count for a requested one: up to a power of two, at least 8.
uint32_t BucketCountFor(uint32_t requested);

}  // namespace hash_detail

template <typename T>
void HashConstruct(CHashTable<T> *table) {
    ListInit(&table->all);
    table->hashOffset = kListOffsetUnset;
    table->mask = 0;
    table->limit = kHashBucketLimit;
}

// Rebuilds the buckets: every entry leaves its bucket, the array is resized
// to exactly n empty heads, and the entries are pushed back from the oldest
// to the newest, so each bucket keeps the all-entries order.
// REQUIRES: n is a power of two and at least 2.
template <typename T>
void HashSetBucketCount(CHashTable<T> *table, uint32_t n) {
    ASSERT((n & (n - 1)) == 0);
    ASSERT(n >= 2);
    ASSERT(table->hashOffset != kListOffsetUnset);
    if (n == table->buckets.count)
        return;
    ArrayResizeListHeads(&table->buckets, n, n);
    const uintptr_t bucketOffset = table->hashOffset + offsetof(CHashLink, second);
    for (uint32_t i = 0; i < n; ++i)
        ListInitOffset(&table->buckets.data[i], bucketOffset);
    table->mask = n - 1;
    for (T *entry = ListLast(&table->all); entry; entry = ListPrev(&table->all, entry))
        ListPushFront(&table->buckets.data[hash_detail::LinkOf(table, entry)->hash & table->mask], entry);
}

// REQUIRES: the table is empty and has no buckets.
template <typename T>
void HashInitialize(CHashTable<T> *table, uintptr_t hashOffset, uint32_t bucketCount) {
    ASSERT(ListIsEmpty(&table->all));
    ASSERT(table->buckets.data == nullptr);
    ASSERT(table->mask == 0);
    table->hashOffset = hashOffset;
    ListInitOffset(&table->all, hashOffset + offsetof(CHashLink, first));
    HashSetBucketCount(table, hash_detail::BucketCountFor(bucketCount));
}

// The growth test on its own: 1 when the table doubled, 0 when nothing was
// needed.
template <typename T>
uint32_t HashGrowCheck(CHashTable<T> *table, uint32_t bucket) {
    const uint32_t count = table->buckets.count;
    if (uint64_t(count) * 2 > table->limit)
        return 0;
    const CList<T> *list = &table->buckets.data[bucket];
    uint32_t chain = 0;
    for (T *e = ListFirst(list); e && chain < kHashChainToGrow; e = ListNext(list, e))
        ++chain;
    if (chain < kHashChainToGrow)
        return 0;
    HashSetBucketCount(table, count * 2);
    return 1;
}

// Stores the hash in the entry and links it at the front of the all-entries
// list and of its bucket, growing the table first when due.
// REQUIRES: the table is initialised.
template <typename T>
void HashInsert(CHashTable<T> *table, ListElement<T> *entry, uint32_t hash) {
    ASSERT(table->mask != 0);
    hash_detail::LinkOf(table, entry)->hash = hash;
    HashGrowCheck(table, hash & table->mask);
    ListPushFront(&table->all, entry);
    ListPushFront(&table->buckets.data[hash & table->mask], entry);
}

// The oldest entry whose stored hash equals hash and for which equals(entry)
// holds; null when none.
template <typename T, typename Equals>
T *HashFind(const CHashTable<T> *table, uint32_t hash, Equals &&equals) {
    if (!table->buckets.data)
        return nullptr;
    const CList<T> *bucket = &table->buckets.data[hash & table->mask];
    for (T *entry = ListLast(bucket); entry; entry = ListPrev(bucket, entry)) {
        if (hash_detail::LinkOf(table, entry)->hash == hash && equals(static_cast<const T *>(entry)))
            return entry;
    }
    return nullptr;
}

// The look-ups of the usual key kinds.
// A 32-bit key hashed with HashDword.
template <typename T>
T *HashFindDword(const CHashTable<T> *table, uint32_t T::*key, uint32_t value) {
    return HashFind(table, HashDword(value), [&](const T *e) { return e->*key == value; });
}

// A 32-bit key that is its own hash.
template <typename T>
T *HashFindOwnHash(const CHashTable<T> *table, uint32_t T::*key, uint32_t value) {
    return HashFind(table, value, [&](const T *e) { return e->*key == value; });
}

// A key of two 32-bit words hashed as their XOR.
template <typename T>
T *HashFindPair(const CHashTable<T> *table, uint32_t T::*first, uint32_t T::*second, uint32_t firstValue,
                uint32_t secondValue) {
    return HashFind(table, firstValue ^ secondValue,
                    [&](const T *e) { return e->*first == firstValue && e->*second == secondValue; });
}

// A wide-string key compared without regard to ASCII letter case.
template <typename T>
T *HashFindNoCaseW(const CHashTable<T> *table, const char16_t *T::*key, const char16_t *value) {
    return HashFind(table, StrHashNoCaseW(value), [&](const T *e) { return StrCompareNoCaseW(e->*key, value) == 0; });
}

// Takes the entry off the table; the table needs no other update. Removing
// it again changes nothing.
template <typename T>
void HashRemove(const CHashTable<T> *table, ListElement<T> *entry) {
    ListLinkPairUnlink(hash_detail::LinkOf(table, entry));
}

// Unlinks every entry (the entries are the owner's) and frees the buckets;
// the table is then as constructed.
template <typename T>
void HashDestroy(CHashTable<T> *table) {
    ArrayDestroyListHeads(&table->buckets);
    ListDestroy(&table->all);
    HashConstruct(table);
}

template <typename T>
uint32_t HashBucketCount(const CHashTable<T> *table) {
    return table->buckets.count;
}

// ---------------------------------------------------------------------------
// CIdCache: a small open-addressing set of nonzero 32-bit ids. Slot 0 marks a
// free slot, so id 0 is never stored; the slot count is a power of two and
// probing steps by one slot from (id & mask), wrapping.
// ---------------------------------------------------------------------------
struct CIdCache {
    uint32_t used = 0;        // ids stored
    uint32_t mask = 0;        // slot count - 1
    CArray<uint32_t> slots;   // count = slot count
};

// 1 when the id was added, 0 when it was present (or is 0). A full cache is
// a failed assertion.
uint32_t IdCacheInsert(CIdCache *cache, uint32_t id);
uint32_t IdCacheContains(const CIdCache *cache, uint32_t id);
// Adds n ids, rebuilding with room for all of them when the cache would be
// two thirds full.
void IdCacheAddMany(CIdCache *cache, uint32_t n, const uint32_t *ids);
// Only on a cache that holds no id: slot count = 2n up to a power of two,
// all slots free.
void IdCacheSetSize(CIdCache *cache, uint32_t n);
void IdCacheRebuild(CIdCache *cache, uint32_t n, const uint32_t *ids);
void IdCacheClear(CIdCache *cache);
