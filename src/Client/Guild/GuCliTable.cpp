// The guild table by index with its hash by GuildKey, the held-map table,
// the own guild's set and left, and the queries over them.
#include <algorithm>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Guild/GuCliInt.h"

namespace {

constexpr uint32_t kGuNameChars = 32;  // 31 characters and the terminator
constexpr uint32_t kGuTagChars = 5;    // 4 characters and the terminator

GuCliGuildTable &GuTable() {
    return GuCliGetContext()->guilds;
}

// The slot of an index, the array grown to reach it; null beyond the bound.
GuCliGuild **GuSlotFor(uint32_t index) {
    // Index 0 is refused because GuCliGuildFind reads it as the own guild. The upper bound keeps a
    // wild index from growing the array without limit.
    if (index == 0 || index > kGuCliMaxGuildIndex) {
        LogRateLimited(2, __FILE__, __LINE__, "GuildClient: guild index %u out of range, message dropped", index);
        return nullptr;
    }
    GuCliGuildTable &t = GuTable();
    // An index needs one entry more than its value: index 7 needs a count of 8.
    ArraySetCount(&t.byIndex, index + 1, 1);
    // Points into the array, so it must not be kept across a later call that may move the entries.
    // The records themselves live in the pool.
    return &t.byIndex[index];
}

GuCliGuild *GuNewRecord(GuCliGuildTable &t) {
    auto *g = new (t.pool.Alloc()) GuCliGuild{};
    // The link must be valid before GuApplyServerFlags, which removes a record from the hash even
    // when it has just been made.
    ListPairInit(&g->hashLink);
    return g;
}

// Resets what a summary does not carry, so a slot taken over by another guild does not show the
// old one's values. The caller sets figureB itself.
void GuFreshIdentity(GuCliGuild *g) {
    g->territory = kGuCliNoTerritory;
    g->flags = 0;
    g->figureC = 0;
    g->figureA = 0;
}

// Steps common to both puts after the fields: the flags byte, then the
// record goes into the key hash (moved when it was there).
void GuApplyServerFlags(GuCliGuildTable &t, GuCliGuild *g, uint32_t serverFlags) {
    // Bits are only added here. A details put has reset the flags before, while a summary for the
    // same guild keeps the earlier ones.
    if (serverFlags & 1)
        g->flags |= kGuFlagFlagged;
    if (serverFlags & 2) {
        g->flags |= kGuFlagFeatured;
        // Holds a single index, so the last put with this bit decides which guild is featured.
        t.featuredIndex = g->index;
    }
    HashRemove(&t.byKey, g);
    // Hashes g->key, so GuSetCommon must have stored the new key before this runs.
    HashInsert(&t.byKey, g, GuildKeyHash(g->key));
}

void GuSetCommon(GuCliGuild *g, uint32_t index, const GuildKey &key, const char16_t *name, const char16_t *tag,
                 uint32_t status, const GuildEmblem &emblem, uint32_t allegiance, uint32_t factionPoints) {
    g->key = key;
    g->index = index;
    g->status = status;
    g->allegiance = allegiance;
    g->factionPoints = factionPoints;
    g->emblem = emblem;
    // A null name or tag is stored as an empty string, so the getters can hand out the buffers
    // without a check.
    StrCopyW(g->name, name ? name : u"", kGuNameChars);
    StrCopyW(g->tag, tag ? tag : u"", kGuTagChars);
}

}  // namespace

// ---------------------------------------------------------------------------
// The guild table
// ---------------------------------------------------------------------------
GuCliGuild *GuCliGuildFind(uint32_t guildIndex) {
    const GuCliContext *c = GuCliFindContext();
    if (!c)
        return nullptr;
    // Index 0 stands for the own guild. If there is none the index stays 0 and the test below
    // gives null.
    if (guildIndex == 0)
        guildIndex = c->ownGuildIndex;
    return guildIndex && guildIndex < c->guilds.byIndex.count ? c->guilds.byIndex[guildIndex] : nullptr;
}

GuCliGuild *GuildTableFindByKey(const GuildKey &key) {
    // The hash only narrows the search; the full key is compared because two keys can share a
    // hash.
    return HashFind(&GuTable().byKey, GuildKeyHash(key), [&](const GuCliGuild *g) { return g->key == key; });
}

// Merges into an existing record: for the same key, territory, figureA, figureC and the flags
// survive, so a summary after details does not wipe them. A different key in that slot counts as
// another guild and starts fresh.
GuCliGuild *GuildTablePutSummary(uint32_t index, const GuildKey &key, const char16_t *name, const char16_t *tag,
                                 uint32_t status, const GuildEmblem &emblem, uint32_t allegiance,
                                 uint32_t factionPoints, uint32_t serverFlags) {
    GuCliGuild **slot = GuSlotFor(index);
    if (!slot)
        return nullptr;
    GuCliGuildTable &t = GuTable();
    GuCliGuild *g = *slot;
    if (!g) {
        g = *slot = GuNewRecord(t);
        GuFreshIdentity(g);
    } else if (!(g->key == key)) {
        GuFreshIdentity(g);
    }
    GuSetCommon(g, index, key, name, tag, status, emblem, allegiance, factionPoints);
    // Cleared on each summary, even for the same guild, unlike figureA and figureC.
    g->figureB = 0;
    GuApplyServerFlags(t, g, serverFlags);
    return g;
}

// Carries each of the fields that a summary leaves alone, so it overwrites the record without
// comparing keys.
GuCliGuild *GuildTablePutDetails(uint32_t index, const GuildKey &key, const char16_t *name, const char16_t *tag,
                                 uint32_t status, uint32_t territory, const GuildEmblem &emblem,
                                 uint32_t allegiance, uint32_t factionPoints, uint32_t figureB, uint32_t figureA,
                                 uint32_t figureC, uint32_t serverFlags) {
    GuCliGuild **slot = GuSlotFor(index);
    if (!slot)
        return nullptr;
    GuCliGuildTable &t = GuTable();
    if (!*slot)
        *slot = GuNewRecord(t);
    GuCliGuild *g = *slot;
    GuSetCommon(g, index, key, name, tag, status, emblem, allegiance, factionPoints);
    g->territory = territory;
    g->figureA = figureA;
    g->figureB = figureB;
    g->figureC = figureC;
    // An assignment, not an OR: the old bits go, the allied one included. The handler puts that
    // one back through GuRebind.
    g->flags = kGuFlagDetailed;
    GuApplyServerFlags(t, g, serverFlags);
    return g;
}

void GuildTableEmpty(GuCliGuildTable *table) {
    for (uint32_t i = 0; i < table->byIndex.count; ++i) {
        GuCliGuild *g = table->byIndex[i];
        if (!g)
            continue;
        // Unlinked before it is destroyed, since the link is part of the record.
        HashRemove(&table->byKey, g);
        // The record was built by placement new in pool memory, so its destructor is called by
        // hand before the memory goes back.
        g->~GuCliGuild();
        table->pool.Free(g);
    }
    // Comes last, so no slot is left pointing at a freed record.
    ArrayTruncate(&table->byIndex, 0);
}

// ---------------------------------------------------------------------------
// Held maps
// ---------------------------------------------------------------------------
void HeldMapAdd(uint32_t mapId, uint32_t value, uint32_t allegiance, uint32_t factionPoints, const char16_t *name,
                const char16_t *tag, const GuildEmblem &emblem) {
    GuCliHeldMaps &h = GuCliGetContext()->heldMaps;
    // A finished batch is cleared only when the next one begins, so the old holders stay readable
    // until then. The counts must go with the entries.
    if (h.complete) {
        ArrayTruncate(&h.entries, 0);
        h.allegianceCounts[0] = h.allegianceCounts[1] = 0;
        h.complete = 0;
    }
    GuildMapHolder e{};
    e.value = value;
    e.allegiance = allegiance;
    e.factionPoints = factionPoints;
    StrCopyW(e.name, name ? name : u"", kGuNameChars);
    StrCopyW(e.tag, tag ? tag : u"", kGuTagChars);
    e.emblem = emblem;
    e.mapId = mapId;
    // Appended in order of arrival; HeldMapComplete does the sorting.
    ArrayPush(&h.entries, e);
    // Allegiances beyond 0 and 1 are kept but counted under neither.
    if (allegiance < 2)
        ++h.allegianceCounts[allegiance];
}

void HeldMapComplete(uint32_t batchValue, uint32_t border) {
    GuCliHeldMaps &h = GuCliGetContext()->heldMaps;
    h.batchValue = batchValue;
    h.border = border;
    // Makes the next HeldMapAdd start a new list.
    h.complete = 1;
    // Sorting by map id is what GuCliGetMapHolder's binary search depends on. Being stable, it
    // keeps entries for the same map in their order of arrival, and the search returns the first
    // of them.
    std::stable_sort(h.entries.data, h.entries.data + h.entries.count,
                     [](const GuildMapHolder &a, const GuildMapHolder &b) { return a.mapId < b.mapId; });
    // Posted after the sort, so a listener can look up maps at once.
    GuCliPostNone(UI_MSG_GUILD_MAP_HOLDERS);
}

const GuildMapHolder *GuCliGetMapHolder(uint32_t mapId) {
    const GuCliContext *c = GuCliFindContext();
    if (!c)
        return nullptr;
    const GuildMapHolder *begin = c->heldMaps.entries.data;
    const GuildMapHolder *end = begin + c->heldMaps.entries.count;
    const GuildMapHolder *at =
        std::lower_bound(begin, end, mapId, [](const GuildMapHolder &e, uint32_t id) { return e.mapId < id; });
    // The search gives the first entry not below mapId, which may be another map. With maps 12, 40
    // and 77, asking for 50 lands on 77 and returns null; asking for 90 reaches the end and does
    // too.
    return at != end && at->mapId == mapId ? at : nullptr;
}

uint32_t GuCliGetAllegianceBorder() {
    const GuCliContext *c = GuCliFindContext();
    return c ? c->heldMaps.border : 0;
}

// ---------------------------------------------------------------------------
// The own guild
// ---------------------------------------------------------------------------
namespace {

void GuCopyPlayerName(GuCliContext *c) {
    // A null name from the world is stored as empty, which GuCliGetPlayerName then reports as
    // null.
    const char16_t *name = c->world->playerName();
    StrCopyW(c->playerName, name ? name : u"", uint32_t(std::size(c->playerName)));
}

}  // namespace

void GuCliOwnGuildSet(uint32_t guildIndex, const GuildKey &key, uint32_t rank) {
    GuCliContext *c = GuCliGetContext();
    // Zero is tested first because GuCliGuildFind would take it as the current own guild and find
    // a record. Nothing has been changed yet when the message is dropped.
    const GuCliGuild *g = guildIndex ? GuCliGuildFind(guildIndex) : nullptr;
    if (!g) {
        LogRateLimited(2, __FILE__, __LINE__, "GuildClient: own guild %u has no record, message dropped", guildIndex);
        return;
    }
    // The key comes from the message and not from the record found above.
    c->ownGuildIndex = guildIndex;
    c->ownGuildKey = key;
    c->ownRank = rank;
    InviteDropKind(2);
    GuCopyPlayerName(c);
    AllianceSetOwn(guildIndex);
    const GuildEmblem &e = g->emblem;
    // Name and tag go as pointers into the guild's record, the emblem as seven separate values.
    // The post comes last, so listeners find index, key, rank and alliance already set.
    GuCliPost(UI_MSG_GUILD_JOINED, {reinterpret_cast<uintptr_t>(g->name), reinterpret_cast<uintptr_t>(g->tag),
                                    e.backgroundColor, e.patternColor, e.emblemColor, e.shape, e.pattern, e.picture,
                                    e.trim});
}

// Resets the own guild's data but not the guild table or the held maps, which describe other
// guilds too.
void GuCliOwnGuildLeft(bool clearInvites) {
    GuCliContext *c = GuCliGetContext();
    c->ownGuildKey = {};
    c->ownGuildIndex = 0;
    c->guildHallMapId = kGuCliNoGuildHall;
    c->announcement[0] = 0;
    c->announcementAuthor[0] = 0;
    // From here the rank checks of the requests refuse, until 0x11b or 0x120 brings a new rank.
    c->ownRank = 0;
    AllianceClear();
    EventClear();
    MemberClear();
    // 0x134 passes true and 0x11c false. Only the false path copies the player's name again.
    if (clearInvites) {
        InviteClear();
        c->travelStamp = 0;
    } else {
        GuCopyPlayerName(c);
    }
    GuCliPostNone(UI_MSG_GUILD_LEFT);
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
uint32_t GuCliGetOwnGuildId() {
    const GuCliContext *c = GuCliFindContext();
    return c ? c->ownGuildIndex : 0;
}

// Gives 0 both without a context and without a guild, so the two cannot be told apart here.
uint32_t GuCliGetOwnRank() {
    const GuCliContext *c = GuCliFindContext();
    return c ? c->ownRank : 0;
}

// Returns a pointer in every case; without an own guild it points to a zeroed key. There is no
// fallback for a missing context, unlike in the queries around it.
const GuildKey *GuCliGetOwnGuildInfo() {
    return &GuCliGetContext()->ownGuildKey;
}

// Null stands for no name, so callers need not test for an empty string.
const char16_t *GuCliGetPlayerName() {
    const GuCliContext *c = GuCliFindContext();
    return c && c->playerName[0] ? c->playerName : nullptr;
}

uint32_t GuCliIsReady() {
    const GuCliContext *c = GuCliFindContext();
    return c ? c->ready : 0;
}

// Index 0 asks for the own guild, here and in the other GuCliGuildGet and GuCliGuildIs queries, as
// all go through GuCliGuildFind. The pointer leads into the record, so a later put for that index
// changes the text.
const char16_t *GuCliGuildGetName(uint32_t guildIndex) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    return g ? g->name : nullptr;
}

const char16_t *GuCliGuildGetTag(uint32_t guildIndex) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    return g ? g->tag : nullptr;
}

uint32_t GuCliGuildGetStatus(uint32_t guildIndex) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    return g ? g->status : 0;
}

// Null has two meanings: no record, or a status still below kGuCliEmblemStatus, even if the record
// holds emblem values.
const GuildEmblem *GuCliGuildGetEmblem(uint32_t guildIndex) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    return g && g->status >= kGuCliEmblemStatus ? &g->emblem : nullptr;
}

// Writes both outputs on each call, so neither pointer may be null. An unknown guild gives
// kGuCliNoAllegiance, as 0 is an allegiance of its own.
void GuCliGuildGetAllegiance(uint32_t guildIndex, uint32_t *allegiance, uint32_t *factionPoints) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    *allegiance = g ? g->allegiance : kGuCliNoAllegiance;
    *factionPoints = g ? g->factionPoints : 0;
}

// A guild known only from a summary gives the same kGuCliNoTerritory as one without a record.
uint32_t GuCliGuildGetTerritory(uint32_t guildIndex) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    return g ? g->territory : kGuCliNoTerritory;
}

// A result of 0 may mean no record or that no details have arrived; the three figure queries share
// this.
uint32_t GuCliGuildGetFigureA(uint32_t guildIndex) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    return g ? g->figureA : 0;
}

uint32_t GuCliGuildGetFigureB(uint32_t guildIndex) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    return g ? g->figureB : 0;
}

uint32_t GuCliGuildGetFigureC(uint32_t guildIndex) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    return g ? g->figureC : 0;
}

// Reads the bit set by 0x119 or by GuRebind after a put, and returns exactly 1 or 0 instead of the
// flag's value.
uint32_t GuCliGuildIsAllied(uint32_t guildIndex) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    return g && (g->flags & kGuFlagAllied) ? 1 : 0;
}

uint32_t GuCliGuildIsFlagged(uint32_t guildIndex) {
    const GuCliGuild *g = GuCliGuildFind(guildIndex);
    return g && (g->flags & kGuFlagFlagged) ? 1 : 0;
}

// Returns an index and not a record, to be passed to the other queries. Unlike them, 0 here means
// none.
uint32_t GuCliGetFeaturedGuildId() {
    const GuCliContext *c = GuCliFindContext();
    return c ? c->guilds.featuredIndex : 0;
}

uint32_t GuCliGetGuildHallMapId() {
    const GuCliContext *c = GuCliFindContext();
    // Checks ownGuildIndex first, then looks up with 0, which GuCliGuildFind turns into the own
    // guild.
    const GuCliGuild *own = c && c->ownGuildIndex ? GuCliGuildFind(0) : nullptr;
    // The map id may be stored before the guild's status allows a hall; it stays hidden until the
    // status reaches kGuCliGuildHallStatus.
    return own && own->status >= kGuCliGuildHallStatus ? c->guildHallMapId : kGuCliNoGuildHall;
}

// Hands out the context's buffer, which is empty when there is no announcement and is rewritten by
// the next one.
const char16_t *GuCliGetAnnouncement() {
    return GuCliGetContext()->announcement;
}

const char16_t *GuCliGetAnnouncementAuthor() {
    const GuCliContext *c = GuCliGetContext();
    // With no announcement the empty announcement buffer serves as the empty author, so an author
    // stored with an empty text is not shown.
    return c->announcement[0] ? c->announcementAuthor : c->announcement;
}

uint32_t GuCliGetTravelStamp() {
    const GuCliContext *c = GuCliFindContext();
    return c ? c->travelStamp : 0;
}
