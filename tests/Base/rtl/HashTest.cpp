// The byte and string hashes are a stored format: the expected values below
// were computed by an independent script from the published tables, so a
// changed table word or a changed step shows here.
#include <cstddef>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Base/rtl/Hash.h"
#include "TestSupport/TestSupport.h"

namespace {

TEST(ByteHash, TableMatchesThePublishedWords) {
    uint32_t sum = 0, x = 0, weighted = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        sum += kHashTable[i];
        x ^= kHashTable[i];
        weighted += i * kHashTable[i];
    }
    EXPECT_EQ(sum, 0x97899610u);
    EXPECT_EQ(x, 0x8A772BA6u);
    EXPECT_EQ(weighted, 0x33394280u);  // catches two swapped words
    EXPECT_EQ(kHashTable[0], 0x2EB3C21Du);
    EXPECT_EQ(kHashTable[255], 0xFE23282Bu);
}

TEST(ByteHash, KnownValues) {
    std::vector<uint8_t> all(256), pattern(100000);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(HashBytes(nullptr, 0), 0x325D1EAEu);
    EXPECT_EQ(HashBytes("abc", 3), 0xC88E0EAEu);
    EXPECT_EQ(HashBytes(all.data(), all.size()), 0x657E338Bu);
    EXPECT_EQ(HashBytes(pattern.data(), pattern.size()), 0xC98B0C2Eu);
}

TEST(ByteHash, ContinuingOverPiecesEqualsOneRun) {
    const char *text = "the quick brown fox";
    const size_t n = strlen(text);
    for (size_t cut = 0; cut <= n; ++cut)
        EXPECT_EQ(HashBytesUpdate(HashBytes(text, cut), text + cut, n - cut), HashBytes(text, n)) << cut;
}

TEST(ByteHash, DwordHashesItsBytesLowestFirst) {
    const struct {
        uint32_t key;
        uint32_t hash;
    } cases[] = {{0, 0xAB04F187u}, {0x12345678, 0x5418DDFAu}, {0xFFFFFFFF, 0x906A4A9Fu}};
    for (const auto &c : cases) {
        EXPECT_EQ(HashDword(c.key), c.hash) << std::hex << c.key;
        const uint8_t le[4] = {uint8_t(c.key), uint8_t(c.key >> 8), uint8_t(c.key >> 16), uint8_t(c.key >> 24)};
        EXPECT_EQ(HashBytes(le, 4), c.hash);
    }
}

TEST(StringHash, KnownValues) {
    EXPECT_EQ(StrHashW(u""), 0x325D1EAEu);
    EXPECT_EQ(StrHashA(""), 0x325D1EAEu);
    EXPECT_EQ(StrHashNoCaseW(u""), 0x325D1EAEu);
    EXPECT_EQ(StrHashA("Hello"), 0xBB2AF7AEu);
    EXPECT_EQ(StrHashW(u"Hello"), 0xBB2AF7AEu);  // ASCII hashes alike in both widths
    EXPECT_EQ(StrHashW(u"Gr\u00fc\u00dfe \u4e16\u754c \U0001F600"), 0x54C6CA1Eu);
    const char16_t high[] = {0xFFFF, 0x8000, 0x0041, 0};
    EXPECT_EQ(StrHashW(high), 0x2FC031D4u);  // units are unsigned
    EXPECT_EQ(StrHashNoCaseW(u"DESKTOP-42ab"), 0x71246698u);
}

TEST(StringHash, NarrowCharactersAreSignExtended) {
    EXPECT_EQ(StrHashA("\x80\xff\x41" "caf\xc3\xa9"), 0x06EA3CD0u);
    EXPECT_NE(StrHashA("\x80\xff\x41" "caf\xc3\xa9"), 0x03048CD0u);  // the unsigned reading
}

TEST(StringHash, StopsAtMaxCharsOrTheTerminator) {
    EXPECT_EQ(StrHashW(u"Hello", 3), 0x54F20CBCu);
    EXPECT_EQ(StrHashW(u"Hello", 3), StrHashW(u"Hel"));
    EXPECT_EQ(StrHashW(u"Hello", 0), 0x325D1EAEu);
    EXPECT_EQ(StrHashW(u"Hello", 99), StrHashW(u"Hello"));
    EXPECT_EQ(StrHashA("Hello", 3), StrHashA("Hel"));
    EXPECT_EQ(StrHashNoCaseW(u"hello", 3), StrHashW(u"HEL"));
    // A bounded hash never reads past the bound: the buffer has no terminator.
    const char16_t unterminated[2] = {u'a', u'b'};
    EXPECT_EQ(StrHashW(unterminated, 2), StrHashW(u"ab"));
}

TEST(StringHash, NoCaseFoldsOnlyAsciiLetters) {
    EXPECT_EQ(StrHashNoCaseW(u"abc"), StrHashW(u"ABC"));
    EXPECT_EQ(StrHashNoCaseW(u"abc"), 0x34EA7428u);
    EXPECT_EQ(StrHashNoCaseW(u"Path\\To\\File_{x}.TXT`@["), 0x4361690Bu);
    EXPECT_EQ(StrHashW(u"Path\\To\\File_{x}.TXT`@["), 0x308DED4Bu);
    // Neighbours of the letter ranges and non-ASCII letters are not folded.
    const char16_t *unfolded[] = {u"`", u"{", u"@", u"[", u"\u00e9", u"\u00c9"};
    for (const char16_t *s : unfolded)
        EXPECT_EQ(StrHashNoCaseW(s), StrHashW(s));
    EXPECT_NE(StrHashNoCaseW(u"\u00e9"), StrHashW(u"\u00c9"));
}

// ---------------------------------------------------------------------------
// Hash tables
// ---------------------------------------------------------------------------

struct Entry {
    uint32_t key;
    uint32_t other;
    CHashLink link;
};

constexpr uintptr_t kEntryLink = offsetof(Entry, link);

TEST(HashTable, InitializeRoundsTheBucketCountUpToAPowerOfTwo) {
    const struct {
        uint32_t requested, buckets;
    } cases[] = {{0, 8}, {1, 8}, {5, 8}, {8, 8}, {9, 16}, {16, 16}, {1000, 1024}, {2048, 2048}};
    for (const auto &c : cases) {
        CHashTable<Entry> table(kEntryLink, c.requested);
        EXPECT_EQ(HashBucketCount(&table), c.buckets) << c.requested;
        EXPECT_EQ(table.mask, c.buckets - 1);
    }
}

TEST(HashTable, AFifthEntryInOneBucketDoublesUpToTheLimit) {
    Entry entries[12] = {};
    CHashTable<Entry> table(kEntryLink, 8);
    for (uint32_t i = 0; i < 4; ++i)
        HashInsert(&table, &entries[i], i * 8);  // all in bucket 0
    EXPECT_EQ(HashBucketCount(&table), 8u);
    HashInsert(&table, &entries[4], 4 * 8);
    EXPECT_EQ(HashBucketCount(&table), 16u);
    // The chain was split: hashes 0, 16, 32 stay in bucket 0, 8 and 24 move
    // to bucket 8, each bucket newest first.
    auto bucket = [&](uint32_t b) {
        std::vector<Entry *> in;
        for (Entry *e = ListFirst(&table.buckets.data[b]); e; e = ListNext(&table.buckets.data[b], e))
            in.push_back(e);
        return in;
    };
    EXPECT_EQ(bucket(0), (std::vector<Entry *>{&entries[4], &entries[2], &entries[0]}));
    EXPECT_EQ(bucket(8), (std::vector<Entry *>{&entries[3], &entries[1]}));
    for (uint32_t i = 0; i < 5; ++i) {
        entries[i].key = i * 8;
        EXPECT_EQ(HashFindOwnHash(&table, &Entry::key, i * 8), &entries[i]);
    }

    CHashTable<Entry> full(kEntryLink, 1024);
    for (uint32_t i = 0; i < 12; ++i)
        HashInsert(&full, &entries[i], i * 1024);
    EXPECT_EQ(HashBucketCount(&full), 1024u);

    Entry more[5] = {};
    CHashTable<Entry> half(kEntryLink, 512);
    for (uint32_t i = 0; i < 5; ++i)
        HashInsert(&half, &more[i], i * 512);
    EXPECT_EQ(HashBucketCount(&half), 1024u);  // doubling to exactly the limit is allowed
}

TEST(HashTable, FindReturnsTheOldestMatchAlsoAfterGrowth) {
    std::vector<Entry> entries(40);
    CHashTable<Entry> table(kEntryLink, 8);
    for (uint32_t i = 0; i < entries.size(); ++i) {
        entries[i].key = i % 4;
        entries[i].other = i;
        HashInsert(&table, &entries[i], HashDword(entries[i].key));
    }
    for (uint32_t key = 0; key < 4; ++key)
        EXPECT_EQ(HashFindDword(&table, &Entry::key, key), &entries[key]);
    HashRemove(&table, &entries[1]);
    HashRemove(&table, &entries[1]);  // a second removal changes nothing
    EXPECT_EQ(HashFindDword(&table, &Entry::key, 1), &entries[5]);
    EXPECT_EQ(HashFindDword(&table, &Entry::key, 4), nullptr);
    // The all-entries list runs newest first.
    EXPECT_EQ(ListFirst(&table.all), &entries[39]);
    EXPECT_EQ(ListLast(&table.all), &entries[0]);
}

TEST(HashTable, PairKeysHashAsTheXorOfTheirWords) {
    Entry a{1, 2, {}}, b{2, 1, {}}, c{1, 2, {}};
    CHashTable<Entry> table(kEntryLink, 8);
    for (Entry *e : {&a, &b, &c})
        HashInsert(&table, e, e->key ^ e->other);
    EXPECT_EQ(HashFindPair(&table, &Entry::key, &Entry::other, 2u, 1u), &b);
    EXPECT_EQ(HashFindPair(&table, &Entry::key, &Entry::other, 1u, 2u), &a);
    EXPECT_EQ(HashFindPair(&table, &Entry::key, &Entry::other, 3u, 0u), nullptr);  // same hash, other key
}

TEST(HashTable, WideStringKeysMatchWithoutLetterCase) {
    struct Named {
        uint32_t id;
        const char16_t *name;
        CHashLink link;
    };
    Named files[] = {{1, u"Data\\Vd.dat", {}}, {2, u"data\\vd.DAT", {}}, {3, u"Data\\Vd.dat\u00e9", {}}};
    CHashTable<Named> table(offsetof(Named, link), 8);
    for (Named &f : files)
        HashInsert(&table, &f, StrHashNoCaseW(f.name));
    EXPECT_EQ(HashFindNoCaseW(&table, &Named::name, u"DATA\\VD.DAT"), &files[0]);  // the oldest of two
    EXPECT_EQ(HashFindNoCaseW(&table, &Named::name, u"data\\vd.dat\u00e9"), &files[2]);
    EXPECT_EQ(HashFindNoCaseW(&table, &Named::name, u"data\\vd.dat\u00c9"), nullptr);  // only ASCII folds
    EXPECT_EQ(HashFindNoCaseW(&table, &Named::name, u"Data\\Vd.da"), nullptr);
}

// Random inserts, removals and look-ups against std::multimap, whose equal
// keys keep their insertion order: a look-up must give the oldest present.
TEST(HashTable, RandomOperationsMatchAMultimap) {
    std::mt19937 random(31337);
    constexpr uint32_t kEntries = 3000;
    std::vector<Entry> entries(kEntries);
    std::vector<bool> present(kEntries);
    std::multimap<uint32_t, uint32_t> model;  // key -> entry index, oldest first
    CHashTable<Entry> table(kEntryLink, 0);
    uint32_t inserted = 0;
    for (int op = 0; op < 30000; ++op) {
        const uint32_t i = random() % kEntries;
        const uint32_t key = random() % 700;
        if (random() % 3 && !present[i]) {
            entries[i].key = key;
            HashInsert(&table, &entries[i], HashDword(key));
            model.emplace(key, i);
            present[i] = true;
            ++inserted;
        } else if (present[i]) {
            HashRemove(&table, &entries[i]);
            auto range = model.equal_range(entries[i].key);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second == i) {
                    model.erase(it);
                    break;
                }
            }
            present[i] = false;
        }
        auto range = model.equal_range(key);
        Entry *want = range.first == range.second ? nullptr : &entries[range.first->second];
        ASSERT_EQ(HashFindDword(&table, &Entry::key, key), want) << "op " << op;
    }
    // Every entry sits in its bucket and the table never outgrew the limit.
    EXPECT_EQ(HashBucketCount(&table), kHashBucketLimit);
    size_t listed = 0;
    for (uint32_t b = 0; b < HashBucketCount(&table); ++b) {
        const CList<Entry> *bucket = &table.buckets.data[b];
        for (Entry *e = ListFirst(bucket); e; e = ListNext(bucket, e), ++listed)
            ASSERT_EQ(e->link.hash & table.mask, b);
    }
    EXPECT_EQ(listed, model.size());
    EXPECT_GT(inserted, 10000u);
}

TEST(HashTable, DestroyReleasesEveryEntryAndAllowsReuse) {
    Entry a{1, 0, {}}, b{2, 0, {}};
    CHashTable<Entry> table(kEntryLink, 8);
    HashInsert(&table, &a, 1);
    HashInsert(&table, &b, 2);
    HashDestroy(&table);
    for (Entry *e : {&a, &b}) {
        EXPECT_FALSE(ListLinkIsLinked(&e->link.first));
        EXPECT_FALSE(ListLinkIsLinked(&e->link.second));
    }
    EXPECT_EQ(HashFindOwnHash(&table, &Entry::key, 1u), nullptr);
    HashInitialize(&table, kEntryLink, 16);
    HashInsert(&table, &a, 1);
    EXPECT_EQ(HashFindOwnHash(&table, &Entry::key, 1u), &a);
}

TEST(HashTable, BrokenPreconditionsAreAssertions) {
    Entry a{1, 0, {}};
    CHashTable<Entry> table;
    EXPECT_ASSERTS(HashInsert(&table, &a, 1));  // not initialised
    EXPECT_ASSERTS(HashSetBucketCount(&table, 8));
    HashInitialize(&table, kEntryLink, 8);
    EXPECT_ASSERTS(HashInitialize(&table, kEntryLink, 8));  // has buckets
    EXPECT_ASSERTS(HashSetBucketCount(&table, 6));
    EXPECT_ASSERTS(HashSetBucketCount(&table, 1));
    EXPECT_ASSERTS(HashSetBucketCount(&table, 0));
    HashSetBucketCount(&table, 2);  // a table may be shrunk by hand
    HashInsert(&table, &a, 3);
    EXPECT_EQ(HashFindOwnHash(&table, &Entry::key, 1u), nullptr);  // the hash is not the key here
    EXPECT_EQ(HashFind(&table, 3, [](const Entry *) { return true; }), &a);
}

// ---------------------------------------------------------------------------
// Id cache
// ---------------------------------------------------------------------------

TEST(IdCache, InsertingAPresentIdChangesNothing) {
    CIdCache cache;
    IdCacheSetSize(&cache, 4);
    EXPECT_EQ(cache.slots.count, 8u);
    EXPECT_EQ(IdCacheInsert(&cache, 17), 1u);
    EXPECT_EQ(IdCacheInsert(&cache, 17), 0u);
    EXPECT_EQ(cache.used, 1u);
    EXPECT_EQ(IdCacheContains(&cache, 17), 1u);
    EXPECT_EQ(IdCacheContains(&cache, 25), 0u);  // same start slot, not present
    // Id 0 marks a free slot: it is never stored or found.
    EXPECT_EQ(IdCacheInsert(&cache, 0), 0u);
    EXPECT_EQ(IdCacheContains(&cache, 0), 0u);
    EXPECT_EQ(cache.used, 1u);
    IdCacheSetSize(&cache, 100);  // not while ids are stored
    EXPECT_EQ(cache.slots.count, 8u);
    IdCacheClear(&cache);
    EXPECT_EQ(IdCacheContains(&cache, 17), 0u);
    EXPECT_EQ(cache.used, 0u);
}

TEST(IdCache, AFullCacheIsAnAssertion) {
    CIdCache cache;
    EXPECT_ASSERTS(IdCacheInsert(&cache, 1));  // never sized
    IdCacheSetSize(&cache, 1);
    ASSERT_EQ(cache.slots.count, 2u);
    IdCacheInsert(&cache, 1);
    IdCacheInsert(&cache, 2);
    EXPECT_EQ(IdCacheContains(&cache, 3), 0u);  // a full probe comes back to its start
    EXPECT_ASSERTS(IdCacheInsert(&cache, 3));
}

TEST(IdCache, AddManyMatchesASetAndKeepsRoom) {
    std::mt19937 random(5);
    CIdCache cache;
    std::set<uint32_t> model;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint32_t> ids(random() % 20);
        for (uint32_t &id : ids)
            id = 1 + random() % 5000;
        IdCacheAddMany(&cache, static_cast<uint32_t>(ids.size()), ids.data());
        model.insert(ids.begin(), ids.end());
        ASSERT_EQ(cache.used, model.size());
        ASSERT_LT(uint64_t(cache.used) * 3, uint64_t(cache.slots.count) * 2 + 3 * 20);
        for (int probe = 0; probe < 50; ++probe) {
            const uint32_t id = 1 + random() % 5000;
            ASSERT_EQ(IdCacheContains(&cache, id), model.count(id)) << id;
        }
    }
    const std::vector<uint32_t> ids(model.begin(), model.end());
    IdCacheRebuild(&cache, static_cast<uint32_t>(ids.size()), ids.data());
    EXPECT_EQ(cache.used, model.size());
    for (uint32_t id : ids)
        EXPECT_EQ(IdCacheContains(&cache, id), 1u);
}

}  // namespace
