// Animation sets: the sequence groups, link locations and cached action
// look-ups of one model file, shared by every character avatar that shows
// it and kept a minute after the last one lets go, so that characters who
// come back soon do not rebuild them. Also the stance, action and
// timed-event tables.
#include <new>

#include "Avatar/AvAnimInt.h"
#include "Base/rtl/Pool.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Sort.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"

// Rows are indexed by stance number, and the fallbacks are stance numbers too: stance 0 ('u')
// tries 1 ('s') first, then 9 ('d'). The letter indices differ and stay below 23, the factor in
// CharStanceSequenceId, so two stances never share an id for the same base.
const CharStanceRow kCharStances[kCharStanceCount] = {
    {'u', 19, {1, 9, 5, 3, 4, 8, 7}}, {'s', 17, {9, 5, 0, 3, 4, 8, 7}}, {'w', 20, {1, 9, 5, 0, 3, 4, 7}},
    {'h', 7, {4, 2, 1, 9, 0, 8, 7}},  {'b', 1, {1, 2, 9, 0, 3, 8, 7}},  {'t', 18, {1, 7, 8, 0, 4, 3, 9}},
    {'p', 14, {3, 4, 0, 1, 8, 7, 9}}, {'r', 16, {1, 2, 8, 9, 0, 4, 3}}, {'c', 2, {7, 1, 2, 9, 0, 3, 4}},
    {'d', 3, {1, 2, 5, 0, 3, 8, 4}},  {'y', 22, {3, 8, 2, 1, 0, 7, 9}}, {'a', 0, {5, 1, 8, 2, 7, 3, 9}},
};

// Maps a data row onto the fields of CharActionRow in their order. A row's position is its action
// number, so inserting or moving one renumbers the actions after it.
#define CHAR_ACTION(a, b, priority, own, bits, extra, keeps, play) {a, b, priority, own, bits, extra, keeps, play},
const CharActionRow kCharActions[kCharActionCount] = {
#include "Avatar/data/CharActions.inc"
};
#undef CHAR_ACTION

// Indexed by event type. Type 3, {22, 0x40, 1}, has no sequence event, sets 0x40 while pending and
// runs on a flush; type 10, {22, 0x80, 0}, sets 0x80 and is dropped by a flush.
const CharEventRow kCharEvents[kCharEventTypeCount] = {
    {1, 0, 0},      {22, 0, 1},     {19, 0, 1},      {22, 0x40, 1}, {22, 0x100, 1}, {22, 0x200, 1},
    {1, 0, 1},      {21, 0, 1},     {22, 0, 1},      {22, 0, 0},    {22, 0x80, 0},  {22, 0, 0},
    {22, 0, 0},     {22, 0, 1},     {22, 0, 1},      {1, 0, 1},     {1, 0, 1},      {22, 0, 0},
    {18, 0, 1},     {22, 0, 1},     {22, 0, 0},      {22, 0, 1},
};

namespace {

using IAgentView::CAnimSet;

// The special idles: ids of this residue that are one of these six.
constexpr uint32_t kAnimSpecialIdleIds[] = {0x3036f616, 0x313ac9d1, 0x358f8a7b, 0x48a1b171, 0x5e4178ff, 0xbec590c6};

uint32_t AnimSetSystemMs() {
    return TimeGetMs();
}

// A finished set is in the table for as long as it lives. Once only the cache's own reference is
// left it is in the unused list as well, and only such sets are destroyed before exit.
struct AnimSetCache {
    // The pool outlives the lists at exit: they unlink the sets it still holds.
    TNodePool<CAnimSet> pool;
    CHashTable<CAnimSet> table{offsetof(CAnimSet, hashLink), 8};
    CList<CAnimSet> unused{offsetof(CAnimSet, unusedLink)};
    uint32_t lastSweepMs = 0;
    // 0 lets the next sweep run whatever lastSweepMs holds.
    uint32_t swept = 0;
    uint32_t (*nowMs)() = AnimSetSystemMs;

    AnimSetCache() = default;
    AnimSetCache(const AnimSetCache &) = delete;
    AnimSetCache &operator=(const AnimSetCache &) = delete;
    // Sets still cached at exit free their arrays.
    ~AnimSetCache() {
        // Removing the set from the table is what advances this loop. The destructor is called by
        // hand because the sets are constructed in place in pool memory.
        while (CAnimSet *set = ListFirst(&table.all)) {
            HashRemove(&table, set);
            ListLinkUnlink(&set->unusedLink);
            set->~CAnimSet();
            pool.Free(set);
        }
    }
};

AnimSetCache &Cache() {
    static AnimSetCache cache;
    return cache;
}

// REQUIRES: no avatar holds the set. Both links must be undone before the destructor runs and the
// node returns to the pool, or the table and the list would point at freed memory.
void AnimSetDestroy(CAnimSet *set) {
    AnimSetCache &c = Cache();
    HashRemove(&c.table, set);
    ListLinkUnlink(&set->unusedLink);
    set->~CAnimSet();
    c.pool.Free(set);
}

void AnimSetBuildSpecialIdles(CAnimSet *set) {
    for (uint32_t g = 0; g < set->groups.count; ++g) {
        const uint32_t id = set->groups.data[g].id;
        // An id must pass this test and be in the list. For 0x3036f616 the difference is 3601942 =
        // 23 * 156606 + 4, so it goes on to the comparison.
        if ((id - 0x30000000u) % 23u != 4)
            continue;
        for (uint32_t special : kAnimSpecialIdleIds)
            if (id == special)
                ArrayPush(&set->specialIdles, id);
    }
    // Set even when no id matched, so that CAnimSetGet does not scan the groups again at the next
    // request.
    set->specialIdlesBuilt = 1;
}

// Collapses runs of equal ids into groups: ids 5, 5, 5, 9 become {5, 0, 3} and {9, 3, 1}. The ids
// are not sorted here, because their positions are the sequence indices handed out later; the
// search in AnimSetGroupOf relies on them arriving in ascending order.
void AnimSetBuild(CAnimSet *set, HModel model, uint32_t withSpecialIdles) {
    CArray<uint32_t> ids;
    ModelGetSequenceIds(model, &ids);
    ModelGetLinkLocationIds(model, &set->linkIds);
    // CAnimSetHasLinkLocation searches this list by halving.
    SortQuick(set->linkIds.data, set->linkIds.count, [](uint32_t a, uint32_t b) { return a < b; });
    for (uint32_t i = 0; i < ids.count;) {
        uint32_t run = 1;
        while (i + run < ids.count && ids.data[i + run] == ids.data[i])
            ++run;
        // The highest group index is thus 65533, cached as 65534, which keeps clear of both
        // markers, 0 and 0xFFFF.
        if (set->groups.count == kAnimSetMaxGroups) {
            AvLogPrintf(2, "Animation set: more than %u sequence groups, the rest dropped", kAnimSetMaxGroups);
            break;
        }
        ArrayPush(&set->groups, AnimSeqGroup{ids.data[i], i, run});
        i += run;
    }
    if (withSpecialIdles) {
        AnimSetBuildSpecialIdles(set);
    }
    for (uint16_t &entry : set->lookup)
        entry = kAnimSetNotLooked;
}

// The group of the id, or -1 (the groups are sorted by id).
int32_t AnimSetGroupOf(const CAnimSet *set, uint32_t id) {
    // Finds the first group whose id is not below the wanted one. That can be the end of the
    // array, so the position is checked before it is read.
    uint32_t lo = 0, hi = set->groups.count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (set->groups.data[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < set->groups.count && set->groups.data[lo].id == id ? int32_t(lo) : -1;
}

// The order of the loops is the order of preference: nameA before nameB, then the three bases of a
// name, then the stances. Another stance's sequence for an earlier base therefore beats the own
// stance's for a later one, unless ownStanceFirst is set.
int32_t AnimSetCompute(const CAnimSet *set, uint32_t stance, uint32_t action) {
    const CharActionRow &row = kCharActions[action];
    const CharStanceRow &own = kCharStances[stance];
    for (uint32_t name : {row.nameA, row.nameB}) {
        if (name == kCharNameNone)
            continue;
        for (uint32_t pass = 0; pass < 3; ++pass) {
            const uint32_t base = AvSeqGetFallback(name, pass);
            if (base == kAvSeqNone)
                continue;
            // Starts afresh for each base, since a new base gives the same stance another id.
            bool tried[kCharStanceCount] = {};
            auto tryStance = [&](uint32_t s) {
                tried[s] = true;
                return AnimSetGroupOf(set, CharStanceSequenceId(base, kCharStances[s].letterIndex));
            };
            int32_t group = tryStance(stance);
            if (group >= 0)
                return group;
            // Goes on to the name's next base; the other stances are not tried with this one.
            if (pass == 0 && row.ownStanceFirst)
                continue;
            for (uint8_t s : own.fallbacks)
                if (!tried[s] && (group = tryStance(s)) >= 0)
                    return group;
            // Reaches the stances the fallback row leaves out; for stance 0 these are 2, 6, 10 and
            // 11.
            for (uint32_t s = 0; s < kCharStanceCount; ++s)
                if (!tried[s] && (group = tryStance(s)) >= 0)
                    return group;
        }
    }
    return -1;
}

void AnimSetSweepAt(uint32_t now) {
    AnimSetCache &c = Cache();
    // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    if (c.swept && now - c.lastSweepMs < kAnimSetSweepMs)
        return;
    c.swept = 1;
    c.lastSweepMs = now;
    CAnimSet *set = ListFirst(&c.unused);
    while (set) {
        // Read before the set may be destroyed, which would take its link with it.
        CAnimSet *next = ListNext(&c.unused, set);
        if (now - set->unusedSinceMs > kAnimSetKeepMs)
            AnimSetDestroy(set);
        set = next;
    }
}

}  // namespace

void CAnimSetSweep() {
    AnimSetSweepAt(Cache().nowMs());
}

// Sets are matched by model name without regard to case. The sweep comes before the look-up, so a
// set whose time is over may be destroyed and built anew here, but never after it was found.
AvAnimSet *CAnimSetGet(HModel model, uint32_t withSpecialIdles) {
    AnimSetCache &c = Cache();
    CAnimSetSweep();
    char16_t name[kAnimSetNameChars];
    ModelGetName(model, kAnimSetNameChars, name);
    const uint32_t hash = StrHashNoCaseW(name);
    CAnimSet *set = HashFind(&c.table, hash, [&](const CAnimSet *e) { return StrCompareNoCaseW(e->name, name) == 0; });
    if (set) {
        // Off the unused list before it is handed out, or a later sweep would destroy it while in
        // use.
        ListLinkUnlink(&set->unusedLink);
        ListLinkInit(&set->unusedLink);
        ++set->refCount;
        if (withSpecialIdles && !set->specialIdlesBuilt) {
            // Asked for later than the set was built: rebuild the list only.
            AnimSetBuildSpecialIdles(set);
        }
        return set;
    }
    set = new (c.pool.Alloc()) CAnimSet();
    ListLinkInit(&set->unusedLink);
    StrCopyW(set->name, name, kAnimSetNameChars);
    AnimSetBuild(set, model, withSpecialIdles);
    set->refCount = 2;  // the cache's and the caller's
    HashInsert(&c.table, set, hash);
    return set;
}

void CAnimSetRelease(AvAnimSet *set) {
    AnimSetCache &c = Cache();
    ASSERTMSG(set && set->refCount > 1, "CAnimSetRelease: no reference held");
    // A count of 1 is the cache's own reference. The set is only stamped and queued here; a later
    // sweep destroys it.
    if (--set->refCount == 1) {
        set->unusedSinceMs = c.nowMs();
        ListLinkUnlink(&set->unusedLink);
        ListPushBack(&c.unused, set);
    }
    CAnimSetSweep();
}

int32_t CAnimSetLookupGroup(AvAnimSet *set, uint32_t stance, uint32_t action) {
    ASSERTMSG(stance < kCharStanceCount && action < kCharActionCount, "CAnimSetFind: stance or action out of range");
    // One row of 12 stances per action: action 2 in stance 3 is entry 27. Failed look-ups are
    // cached as well, so the long search runs once per pair.
    uint16_t &entry = set->lookup[action * kCharStanceCount + stance];
    if (entry == kAnimSetNotLooked) {
        const int32_t group = AnimSetCompute(set, stance, action);
        entry = group < 0 ? kAnimSetNoSequence : uint16_t(group + 1);
    }
    return entry == kAnimSetNoSequence ? -1 : int32_t(entry) - 1;
}

uint32_t CAnimSetFind(AvAnimSet *set, uint32_t stance, uint32_t action, uint32_t *id, int32_t *index) {
    const int32_t g = CAnimSetLookupGroup(set, stance, action);
    if (g < 0) {
        *id = 0;
        *index = -1;
        return 0;
    }
    // The choice is made anew at each call: a group with first 10 and count 3 gives 10, 11 or 12.
    const AnimSeqGroup &group = set->groups.data[g];
    *id = group.id;
    *index = int32_t(group.count >= 2 ? group.first + RandomGet() % group.count : group.first);
    return 1;
}

uint32_t CAnimSetFindBase(const AvAnimSet *set, uint32_t stance, uint32_t base, int32_t *index) {
    ASSERTMSG(stance < kCharStanceCount, "CAnimSetFindBase: stance out of range");
    const CharStanceRow &own = kCharStances[stance];
    // May name a stance twice (stance 0 gives 0, 1, 9, 0), which only repeats a failed search.
    // Nothing is cached here.
    const uint32_t candidates[] = {stance, own.fallbacks[0], own.fallbacks[1], 0};
    for (uint32_t s : candidates) {
        const int32_t g = AnimSetGroupOf(set, CharStanceSequenceId(base, kCharStances[s].letterIndex));
        if (g >= 0) {
            *index = int32_t(set->groups.data[g].first);
            return 1;
        }
    }
    *index = -1;
    return 0;
}

uint32_t CAnimSetHasLinkLocation(const AvAnimSet *set, uint32_t id) {
    uint32_t lo = 0, hi = set->linkIds.count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (set->linkIds.data[mid] < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < set->linkIds.count && set->linkIds.data[lo] == id;
}

uint32_t CAnimSetRandomSpecialIdle(const AvAnimSet *set) {
    // Also the answer for a set never asked for special idles; the check keeps the modulo below
    // from dividing by zero.
    if (!set->specialIdles.count)
        return kAvSeqNone;
    return set->specialIdles.data[RandomGet() % set->specialIdles.count];
}

void CAnimSetClearAll() {
    AnimSetCache &c = Cache();
    CAnimSet *set = ListFirst(&c.table.all);
    while (set) {
        CAnimSet *next = ListNext(&c.table.all, set);
        if (set->refCount <= 1)
            AnimSetDestroy(set);
        set = next;
    }
    // Lets the first sweep after the clearing run at once.
    c.swept = 0;
}

uint32_t CAnimSetCount() {
    uint32_t n = 0;
    const CList<CAnimSet> &all = Cache().table.all;
    for (CAnimSet *set = ListFirst(&all); set; set = ListNext(&all, set))
        ++n;
    return n;
}

// Stamps already taken are not converted, so change the clock while no set waits in the unused
// list.
void CAnimSetSetClock(uint32_t (*nowMs)()) {
    Cache().nowMs = nowMs ? nowMs : AnimSetSystemMs;
}

// Map leave: the sets and the queue records go with the avatars.
void CharAnimSetsClear() {
    CAnimSetClearAll();
    CharQueueModuleClear();
}
