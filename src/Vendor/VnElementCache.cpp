// The element cache: while a craft page is open, the crafting materials the
// player carries, by material kind: each kind's total and its stacks in
// ascending order of quantity, kept in one array of entries linked per kind
// whose released slots are reused.
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Client/It/ItCliApi.h"
#include "Vendor/VendorInt.h"

namespace {

// Indexes the player's material stacks so that a page can ask for a kind's total or walk its
// stacks without searching the inventory again. The object behind g_cache holds one bucket per
// kind, and each bucket's list runs by index through a shared entry array in which index 0 means
// no entry. Create fills it through Rebuild; the add, update and remove calls then change list and
// total together until Destroy frees it. Without a cache the query and change calls assert and
// return 0.
constexpr uint32_t kMaterialType = 11;
constexpr uint32_t kEntryStep = 21, kEntryReserve = 18;
constexpr uint32_t kFreeStep = 64;

struct Bucket {
    uint32_t total;
    uint32_t head;
};
struct Entry {
    uint32_t item;
    // The quantity as it was when Insert counted it into the total. Unlink takes the same figure
    // off again, so the two must see the same value even after the item itself has changed.
    uint32_t quantity;
    uint32_t next;
};

struct ElementCache {
    Bucket buckets[kVnElementKinds];
    CArray<Entry> entries{kEntryStep};
    CArray<uint32_t> freeList{kFreeStep};
};

ElementCache *g_cache = nullptr;

// The kind a cached item goes under, or kVnElementKinds for an item the
// cache does not keep. The kind is the server's: one past the table is
// never a material here.
uint32_t KindOf(uint32_t item) {
    const ItCliItemData *data = ItCliItemGetData(item);
    if (!data || data->holdKind != kMaterialType)
        return kVnElementKinds;
    const uint32_t kind = ItCliItemGetModifier592(item);
    if (kind >= kVnElementKinds) {
        LogRateLimited(1, __FILE__, __LINE__, "Vendor: material %u of kind %u is not counted", item, kind);
        return kVnElementKinds;
    }
    return kind;
}

void Insert(uint32_t kind, uint32_t item, uint32_t index) {
    ElementCache &c = *g_cache;
    const uint32_t q = ItCliItemGetQuantity(item);
    uint32_t before = 0;
    uint32_t at = c.buckets[kind].head;
    // Equal quantities are passed over, so a new stack goes behind those of its size: 10 put into
    // 5, 10, 20 lands between 10 and 20.
    while (at && c.entries[at].quantity <= q) {
        before = at;
        at = c.entries[at].next;
    }
    c.entries[index] = {item, q, at};
    if (before)
        c.entries[before].next = index;
    else
        c.buckets[kind].head = index;
    c.buckets[kind].total += q;
}

// The entry of the item in its kind's list (0 when absent) and the one
// before it (0 when it is the head).
uint32_t Find(uint32_t kind, uint32_t item, uint32_t *before) {
    const ElementCache &c = *g_cache;
    *before = 0;
    for (uint32_t at = c.buckets[kind].head; at; at = c.entries[at].next) {
        if (c.entries[at].item == item)
            return at;
        *before = at;
    }
    return 0;
}

void Unlink(uint32_t kind, uint32_t before, uint32_t index) {
    ElementCache &c = *g_cache;
    Entry &e = c.entries[index];
    if (before)
        c.entries[before].next = e.next;
    else
        c.buckets[kind].head = e.next;
    e.next = 0;
    c.buckets[kind].total -= e.quantity;
}

void Rebuild() {
    ElementCache &c = *g_cache;
    for (Bucket &b : c.buckets)
        b = {0, 0};
    ArrayTruncate(&c.freeList, 0);
    ArrayTruncate(&c.entries, 0);
    // Slot 0 is taken first so that real entries start at 1 and 0 can mark the end of a list.
    ArrayPush(&c.entries, Entry{0, 0, 0});
    CArray<uint32_t> items;
    VnListPlayerItems(&items);
    for (uint32_t item : items)
        VnElementCacheAddItem(item);
}

}  // namespace

void VnListPlayerItems(CArray<uint32_t> *out) {
    ArrayTruncate(out, 0);
    const uint32_t owner = ItCliGetPlayerInventory();
    const uint32_t count = ItCliAgentCountItems(owner);
    ArraySetCount(out, count, 1);
    uint32_t listed = 0;
    ItCliAgentGetItems(owner, count, out->data, &listed);
    ArrayTruncate(out, listed);
}

void VnElementCacheCreate() {
    ASSERTMSG(!g_cache, "VnElementCache: a second cache");
    if (g_cache)
        return;
    g_cache = new ElementCache{};
    ArrayResize(&g_cache->entries, kEntryReserve, 0);
    Rebuild();
}

void VnElementCacheDestroy() {
    delete g_cache;
    g_cache = nullptr;
}

uint32_t VnElementCacheExists() {
    return g_cache ? 1 : 0;
}

// Counts slots, not stacks: the entry at 0 and released slots are included.
uint32_t VnElementCacheEntryCount() {
    ASSERT(g_cache);
    return g_cache ? g_cache->entries.count : 0;
}

uint32_t VnElementCacheGetTotal(uint32_t kind) {
    ASSERT(g_cache);
    ASSERT(kind < kVnElementKinds);
    if (!g_cache || kind >= kVnElementKinds)
        return 0;
    return g_cache->buckets[kind].total;
}

// The cursor starts at 0, then holds the index of the next entry, and becomes -1 with the last
// one. With entries 3 and 1 linked in that order, the calls leave 1, then -1, and a further call
// returns 0 from the entry at 0.
uint32_t VnElementCacheNext(uint32_t kind, int32_t *cursor) {
    ASSERT(g_cache);
    ASSERT(kind < kVnElementKinds);
    ASSERT(cursor);
    if (!g_cache || kind >= kVnElementKinds || !cursor)
        return 0;
    const ElementCache &c = *g_cache;
    if (*cursor < 0)
        return c.entries[0].item;
    const uint32_t at = *cursor == 0 ? c.buckets[kind].head : uint32_t(*cursor);
    if (!at) {
        *cursor = -1;
        return 0;
    }
    const Entry &e = c.entries[at];
    *cursor = e.next ? int32_t(e.next) : -1;
    return e.item;
}

// No search is made for the item, so the caller must add it only once; a second add would count
// its quantity twice.
uint32_t VnElementCacheAddItem(uint32_t item) {
    ASSERT(g_cache);
    if (!g_cache)
        return 0;
    const uint32_t kind = KindOf(item);
    if (kind >= kVnElementKinds)
        return 0;
    ElementCache &c = *g_cache;
    uint32_t index;
    if (c.freeList.count) {
        index = ArrayPop(&c.freeList);
    } else {
        index = c.entries.count;
        ArrayPush(&c.entries, Entry{0, 0, 0});
    }
    Insert(kind, item, index);
    return 1;
}

uint32_t VnElementCacheUpdateItem(uint32_t item) {
    ASSERT(g_cache);
    if (!g_cache || !ItCliItemTestFlag4(item))
        return 0;
    const uint32_t kind = KindOf(item);
    if (kind >= kVnElementKinds)
        return 0;
    uint32_t before = 0;
    const uint32_t index = Find(kind, item, &before);
    if (!index || g_cache->entries[index].quantity == ItCliItemGetQuantity(item))
        return 0;
    // The item keeps its slot; taking it out and putting it back moves it to its new place and
    // corrects the total.
    Unlink(kind, before, index);
    Insert(kind, item, index);
    return 1;
}

uint32_t VnElementCacheRemoveItem(uint32_t item) {
    ASSERT(g_cache);
    if (!g_cache)
        return 0;
    // The list to search comes from the item's data, so the call has to come while that data can
    // still be read.
    const uint32_t kind = KindOf(item);
    if (kind >= kVnElementKinds)
        return 0;
    uint32_t before = 0;
    const uint32_t index = Find(kind, item, &before);
    if (!index)
        return 0;
    Unlink(kind, before, index);
    g_cache->entries[index] = {0, 0, 0};
    ArrayPush(&g_cache->freeList, index);
    return 1;
}
