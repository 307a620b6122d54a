// The skill lists' memory of which groups the player opened or closed: per
// agent (the own character and each activated hero), per kind of list and
// sort method, and the attributes the agent has points in, which open and
// close the deck builder's attribute groups by themselves.
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Frame/FrApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlInt.h"

namespace {
namespace gmctl_sklistctx {

// Slot 0 belongs to the controlled character and a hero takes slot heroId + 1, so hero ids 0 to 37
// have room. kNoSlot is one past the end and must be ruled out before g_slots is indexed.
constexpr uint32_t kSlots = 39;
constexpr uint32_t kNoSlot = kSlots;
// A table starts with 8 buckets and doubles up to 1024; from there on the buckets just get longer.
constexpr uint32_t kFirstBuckets = 8, kMaxBuckets = 1024, kCrowded = 4;
constexpr uint32_t kAttributes = 51;

struct Key {
    uint32_t kind, method, group;
    bool operator==(const Key &) const = default;
};
// The full hash stays with the entry so that growing the table can redistribute entries without
// hashing again, and so that Find can reject most mismatches cheaply.
struct Entry {
    Key key;
    uint32_t hash;
    uint32_t expanded;
};
// A slot holds only groups that were changed at some time; a missing entry means the default. The
// attribute bits record what Track last saw, not whether a group is open.
struct Slot {
    std::vector<std::vector<Entry>> buckets;
    std::vector<uint32_t> attributes;  // bit a: points in attribute a; no trailing zero words
};

Slot g_slots[kSlots];

// The state hangs on the hero id rather than the agent id, so a hero that returns under another
// agent id finds its groups as they were, until GmCtlSkListCtxClear.
uint32_t SlotOf(uint32_t agent) {
    if (!agent)
        return kNoSlot;
    if (agent == ChCliGetControlledAgentId())
        return 0;
    if (const ActiveHero *hero = ChCliHeroGetByAgent(agent))
        return hero->heroId + 1 < kSlots ? hero->heroId + 1 : kNoSlot;
    return kNoSlot;
}

uint32_t HashOf(const Key &key) {
    const uint32_t words[3] = {key.kind, key.method, key.group};
    return HashBytes(words, sizeof words);
}

// The returned pointer holds only until the next Insert into the same slot, which can move the
// entries.
Entry *Find(Slot &slot, const Key &key, uint32_t hash) {
    if (slot.buckets.empty())
        return nullptr;
    for (Entry &e : slot.buckets[hash % slot.buckets.size()])
        if (e.hash == hash && e.key == key)
            return &e;
    return nullptr;
}

// Does not look for an existing entry, so callers must have had null from Find first, or the key
// would be stored twice.
Entry *Insert(Slot &slot, const Key &key, uint32_t hash, uint32_t expanded) {
    if (slot.buckets.empty())
        slot.buckets.resize(kFirstBuckets);
    // With 8 buckets, a fifth entry for a full bucket doubles the table to 16: hash 13 moves from
    // bucket 5 to 13, while hash 21 stays in 5. One insert doubles at most once, even if the
    // target bucket is still crowded.
    if (slot.buckets[hash % slot.buckets.size()].size() >= kCrowded && slot.buckets.size() * 2 <= kMaxBuckets) {
        std::vector<std::vector<Entry>> grown(slot.buckets.size() * 2);
        for (const auto &bucket : slot.buckets)
            for (const Entry &e : bucket)
                grown[e.hash % grown.size()].push_back(e);
        slot.buckets.swap(grown);
    }
    // The bucket is looked up afresh because the growth above changes the modulus.
    auto &bucket = slot.buckets[hash % slot.buckets.size()];
    bucket.push_back(Entry{key, hash, expanded});
    return &bucket.back();
}

void CheckKey(uint32_t kind, uint32_t method) {
    ASSERTMSG(kind <= 4, "GmCtlSkListContext: a list kind past 4");
    ASSERTMSG(method <= 7, "GmCtlSkListContext: a sort method past 7");
}

// Posts only on a real change, and stores the value first so that whoever handles the message
// reads the new state back.
void Change(Entry &e, uint32_t value, uint32_t agent) {
    if (e.expanded == value)
        return;
    e.expanded = value;
    const uint32_t record[5] = {agent, e.key.kind, e.key.method, e.key.group, value};
    FrPostUi<UI_MSG_SKILL_LIST_GROUP_STATE>(record);
}

bool HasBit(const Slot &slot, uint32_t a) {
    return a / 32 < slot.attributes.size() && ((slot.attributes[a / 32] >> (a % 32)) & 1);
}

// Only a step between no points and some points touches the group. Going from rank 3 to 4 leaves a
// group the player closed by hand closed.
void Track(Slot &slot, uint32_t attribute, uint32_t agent) {
    const uint32_t points =
        ChCliAttribHasRecord(agent) && ChCliAgentGetAttribute(agent, attribute)->rank != 0 ? 1 : 0;
    // Past this check the else branch knows the bit is set, so its word exists and needs no bounds
    // test.
    if (HasBit(slot, attribute) == (points != 0))
        return;
    if (points) {
        if (slot.attributes.size() <= attribute / 32)
            slot.attributes.resize(attribute / 32 + 1, 0);
        slot.attributes[attribute / 32] |= 1u << (attribute % 32);
    } else {
        slot.attributes[attribute / 32] &= ~(1u << (attribute % 32));
        // If attribute 40 was the only one, clearing bit 8 of word 1 leaves two zero words, and
        // both are dropped.
        while (!slot.attributes.empty() && slot.attributes.back() == 0)
            slot.attributes.pop_back();
    }
    // These groups default to closed, so the first points create an entry and open it, and losing
    // the last point closes it.
    GmCtlSkListCtxSet(kGmSkListKindDeckBuilder, kGmSkSortAttribute, attribute, points, agent);
}

}  // namespace gmctl_sklistctx
}  // namespace

// Groups 0 to 50 of the deck builder's attribute sort start closed. Group 51 and above, and all
// other lists and sort methods, start open.
uint32_t GmCtlSkListCtxDefault(uint32_t kind, uint32_t method, uint32_t group) {
    return kind == kGmSkListKindDeckBuilder && method == kGmSkSortAttribute && group <= 50 ? 0 : 1;
}

uint32_t GmCtlSkListCtxGetExpanded(uint32_t agent, uint32_t kind, uint32_t method, uint32_t group) {
    using namespace gmctl_sklistctx;
    // Answered before CheckKey, so a list without an agent or a kind shows its groups open.
    if (agent == 0 || kind == kGmSkListKindNone)
        return 1;
    CheckKey(kind, method);
    const uint32_t s = SlotOf(agent);
    // An agent that left the party meanwhile shows the defaults.
    if (s == kNoSlot)
        return GmCtlSkListCtxDefault(kind, method, group);
    const Key key{kind, method, group};
    const Entry *e = Find(g_slots[s], key, HashOf(key));
    return e ? e->expanded : GmCtlSkListCtxDefault(kind, method, group);
}

// The entry is created at its default and then flipped, so the first toggle posts its change like
// later ones.
void GmCtlSkListCtxToggle(uint32_t agent, uint32_t kind, uint32_t method, uint32_t group) {
    using namespace gmctl_sklistctx;
    CheckKey(kind, method);
    const uint32_t s = SlotOf(agent);
    if (s == kNoSlot) {
        LogPrintf(2, "GmCtlSkListContext: a group toggled for agent %u, which is neither the character nor a hero",
                  agent);
        return;
    }
    const Key key{kind, method, group};
    const uint32_t hash = HashOf(key);
    Entry *e = Find(g_slots[s], key, hash);
    if (!e)
        e = Insert(g_slots[s], key, hash, GmCtlSkListCtxDefault(kind, method, group));
    Change(*e, e->expanded ? 0 : 1, agent);
}

// The agent comes last here, but first in GmCtlSkListCtxGetExpanded and GmCtlSkListCtxToggle.
void GmCtlSkListCtxSet(uint32_t kind, uint32_t method, uint32_t group, uint32_t value, uint32_t agent) {
    using namespace gmctl_sklistctx;
    CheckKey(kind, method);
    const uint32_t s = SlotOf(agent);
    if (s == kNoSlot)
        return;
    const Key key{kind, method, group};
    const uint32_t hash = HashOf(key);
    const uint32_t fallback = GmCtlSkListCtxDefault(kind, method, group);
    Entry *e = Find(g_slots[s], key, hash);
    if (!e) {
        // Setting an untouched group to its default stores nothing and posts nothing.
        if (value == fallback)
            return;
        e = Insert(g_slots[s], key, hash, fallback);
    }
    Change(*e, value, agent);
}

void GmCtlSkListCtxAttributeChanged(uint32_t agent, uint32_t attribute) {
    using namespace gmctl_sklistctx;
    const uint32_t s = SlotOf(agent);
    if (s == kNoSlot || attribute >= kAttributes)
        return;
    Track(g_slots[s], attribute, agent);
}

void GmCtlSkListCtxResync(uint32_t agent) {
    using namespace gmctl_sklistctx;
    const uint32_t s = SlotOf(agent);
    if (s == kNoSlot)
        return;
    // Testing before the decrement lets the unsigned counter visit 50 down to 0 and stop. Going
    // from the top sizes the bit words once.
    for (uint32_t a = kAttributes; a-- > 0;)
        Track(g_slots[s], a, agent);
}

void GmCtlSkListCtxResyncAll() {
    if (const uint32_t own = ChCliGetControlledAgentId())
        GmCtlSkListCtxResync(own);
    uint32_t cursor = 0;
    while (const ActiveHero *hero = ChCliHeroEnumActive(&cursor))
        GmCtlSkListCtxResync(hero->agentId);
}

// The record holds the agent id, then the player number; records of other players are ignored.
void GmCtlSkListCtxResyncPlayer(const uint32_t *record) {
    if (record && record[1] == MsCliGetOwnPlayerNumber())
        GmCtlSkListCtxResync(record[0]);
}

// Posts nothing. The attribute bits go too, so a later resync sees attributes with points as new
// and opens their groups again.
void GmCtlSkListCtxClear() {
    for (auto &slot : gmctl_sklistctx::g_slots)
        slot = gmctl_sklistctx::Slot{};
}

#if VD_TEST_BUILD
uint32_t GmCtlSkListCtxBucketsForTest(uint32_t agent) {
    const uint32_t s = gmctl_sklistctx::SlotOf(agent);
    return s < gmctl_sklistctx::kSlots ? uint32_t(gmctl_sklistctx::g_slots[s].buckets.size()) : 0;
}
#endif
