// The own guild's alliance: the own entry, the other guilds with the
// leaders in front, and the faction total of the leader's allegiance.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Guild/GuCliAllianceInt.h"

namespace {

// Keeps one guild's alliance and tells the UI about its changes. Other guilds' entries sit in both
// a list, which gives order, and a hash, which finds them by key; the own entry hangs apart from
// both. Adding and removing go through shared helpers that unlink an entry before freeing it and
// post the messages. The queries read the front of the list first and fall back to the own entry.
// Guild facts are fetched from the host by index at the time of a query, so an entry with index 0
// contributes none.
void GuAllyPost(const GuCliAllianceState *state, uint32_t code, uintptr_t word) {
    state->host->postUi(code, &word, 1);
}

// The alliance messages carry a list of words; an added entry's one word
// is the entry.
uintptr_t GuAllyEntryWord(const GuildAllianceEntry *entry) {
    return reinterpret_cast<uintptr_t>(entry);
}

// Without an own entry this posts nothing, so callers need no check of their own.
void GuAllyPostOwnAdded(const GuCliAllianceState *state) {
    if (state->ownEntry)
        GuAllyPost(state, UI_MSG_GUILD_ALLIANCE_ADD, GuAllyEntryWord(state->ownEntry));
}

// The hash narrows the search and the full key comparison settles it. The own entry is not hashed,
// so it is not found here even when its key matches.
GuildAllianceEntry *GuAllyFindListed(const GuCliAllianceState *state, const GuildKey &key) {
    return HashFind(&state->hash, GuildKeyHash(key), [&](const GuildAllianceEntry *e) { return e->key == key; });
}

// The result is in neither list nor hash; the caller takes ownership and links it or keeps it as
// the own entry.
GuildAllianceEntry *GuAllyMake(uint32_t guildIndex, const GuildKey &key, uint32_t value, uint32_t kind) {
    auto *entry = new GuildAllianceEntry{};
    entry->guildIndex = guildIndex;
    entry->value = value;
    entry->kind = kind;
    entry->key = key;
    return entry;
}

// Posts nothing and leaves the own entry alone; callers that must tell the UI post the clear
// message afterwards. Each entry leaves both containers before its delete, or they would keep
// links into freed memory.
void GuAllyFreeListed(GuCliAllianceState *state) {
    while (GuildAllianceEntry *entry = ListFirst(&state->list)) {
        ListUnlink(&state->list, entry);
        HashRemove(&state->hash, entry);
        delete entry;
    }
}

// A list entry leaves: its guild index is announced removed, and when a
// leader went the own entry stands as the leader again.
void GuAllyDropListed(GuCliAllianceState *state, GuildAllianceEntry *entry) {
    // Unlinking comes before the posts, so a receiver that queries the alliance during them no
    // longer meets this entry.
    ListUnlink(&state->list, entry);
    HashRemove(&state->hash, entry);
    const uint32_t kind = entry->kind;
    GuAllyPost(state, UI_MSG_GUILD_ALLIANCE_REMOVE, entry->guildIndex);
    if (kind == kGuildAllianceLeader)
        GuAllyPostOwnAdded(state);
    // The delete comes last because the removal message still reads the entry's guild index.
    delete entry;
}

}  // namespace

uint32_t GuildKeyHash(const GuildKey &key) {
    uint8_t bytes[16];
    // Shifting, rather than copying memory, keeps the hash the same on any host byte order. For i
    // = 6 it takes words[1] >> 16, the third byte of the second word.
    for (uint32_t i = 0; i < 16; ++i)
        bytes[i] = uint8_t(key.words[i / 4] >> (8 * (i % 4)));
    return HashBytes(bytes, sizeof bytes);
}

GuCliAllianceState::GuCliAllianceState() : host(GuCliDefaultHost()) {}

// No message is posted here, unlike AllianceClear.
GuCliAllianceState::~GuCliAllianceState() {
    GuAllyFreeListed(this);
    delete ownEntry;
}

void AllianceAdd(GuCliAllianceState *state, uint32_t guildIndex, const GuildKey *key, uint32_t value, uint32_t kind) {
    // Only list entries count as duplicates; an own entry with the same key stays. Adding leader 7
    // again while the own entry has index 3 posts remove 7, add own, remove 3, add 7.
    if (GuildAllianceEntry *old = GuAllyFindListed(state, *key))
        GuAllyDropListed(state, old);
    GuildAllianceEntry *entry = GuAllyMake(guildIndex, *key, value, kind);
    if (kind == kGuildAllianceLeader) {
        // The own guild no longer leads.
        if (state->ownEntry)
            GuAllyPost(state, UI_MSG_GUILD_ALLIANCE_REMOVE, state->ownEntry->guildIndex);
        // AllianceLeaderIdIn looks at the front entry alone, so a leader must go here. With two
        // leaders the later one stands first.
        ListPushFront(&state->list, entry);
    } else {
        ListPushBack(&state->list, entry);
    }
    // Must use the same hash as GuAllyFindListed, and must come before the post so that the
    // announced entry can already be found.
    HashInsert(&state->hash, entry, GuildKeyHash(*key));
    GuAllyPost(state, UI_MSG_GUILD_ALLIANCE_ADD, GuAllyEntryWord(entry));
}

void AllianceRemoveByKey(GuCliAllianceState *state, const GuildKey *key) {
    // Runs before the lookup, so the allied flag is cleared even when no entry has this key.
    state->host->guildUnally(key);
    GuildAllianceEntry *entry = GuAllyFindListed(state, *key);
    if (!entry && state->ownEntry && state->ownEntry->key == *key)
        entry = state->ownEntry;
    if (!entry)
        return;
    // The own entry itself stands for the own guild even after its index
    // was forgotten on entering a game; it must never be freed as a list
    // entry.
    if (entry == state->ownEntry || entry->guildIndex == state->host->ownGuildIndex()) {
        // The own entry survives this, so it can be announced again. The clear message has to
        // precede that, or it would wipe the own entry from the receivers too.
        GuAllyFreeListed(state);
        state->host->postUi(UI_MSG_GUILD_ALLIANCE_CLEAR, nullptr, 0);
        GuAllyPostOwnAdded(state);
        return;
    }
    GuAllyDropListed(state, entry);
}

uint32_t AllianceSetOwn(GuCliAllianceState *state, uint32_t guildIndex) {
    GuCliGuildFacts facts{};
    // Checked before the old own entry is deleted, so a failed lookup leaves it in place. Index 0
    // skips the lookup and ends with no own entry. No UI message is posted in either case.
    if (guildIndex != 0 && !state->host->guildAt(guildIndex, &facts)) {
        LogRateLimited(2, __FILE__, __LINE__, "AllianceSetOwn: no guild at index %u", guildIndex);
        return 0;
    }
    delete state->ownEntry;
    state->ownEntry = guildIndex ? GuAllyMake(guildIndex, facts.key, 0, kGuildAllianceLeader) : nullptr;
    return 1;
}

// Unlike leaving an alliance in AllianceRemoveByKey, the own entry goes as well, so no add message
// follows.
void AllianceClear(GuCliAllianceState *state) {
    GuAllyFreeListed(state);
    delete state->ownEntry;
    state->ownEntry = nullptr;
    state->host->postUi(UI_MSG_GUILD_ALLIANCE_CLEAR, nullptr, 0);
}

// Only the index changes; the hash is built on the key, so the entry needs no rehash. Both places
// are checked because a listed entry and the own entry may share a key.
uint32_t AllianceRebind(GuCliAllianceState *state, const GuildKey *key, uint32_t guildIndex) {
    uint32_t matched = 0;
    if (GuildAllianceEntry *entry = GuAllyFindListed(state, *key)) {
        entry->guildIndex = guildIndex;
        matched = 1;
    }
    if (state->ownEntry && state->ownEntry->key == *key) {
        state->ownEntry->guildIndex = guildIndex;
        matched = 1;
    }
    return matched;
}

// Keys and links stay, which is what lets AllianceRebind find the entries again later.
void AllianceZeroIndexes(GuCliAllianceState *state) {
    if (state->ownEntry)
        state->ownEntry->guildIndex = 0;
    for (GuildAllianceEntry *e = ListFirst(&state->list); e; e = ListNext(&state->list, e))
        e->guildIndex = 0;
}

// Start with null and pass each result back until null returns. A list of A and B gives A, B, null
// and leaves the own entry out; an empty list gives the own entry, then null. The own entry is
// tested for separately because it is on no list and ListNext could not follow it.
const GuildAllianceEntry *AllianceNextIn(const GuCliAllianceState *state, const GuildAllianceEntry *previous) {
    const GuildAllianceEntry *next;
    if (!previous)
        next = ListIsEmpty(&state->list) ? state->ownEntry : ListFirst(&state->list);
    else if (previous == state->ownEntry)
        next = nullptr;
    else
        next = ListNext(&state->list, previous);
    return next ? next : nullptr;
}

// A leader in front whose index is 0 gives 0; the own entry is used only when no leader is in
// front.
uint32_t AllianceLeaderIdIn(const GuCliAllianceState *state) {
    const GuildAllianceEntry *first = ListFirst(&state->list);
    if (first && first->kind == kGuildAllianceLeader)
        return first->guildIndex;
    return state->ownEntry ? state->ownEntry->guildIndex : 0;
}

const GuildAllianceEntry *AllianceFindIndex(const GuCliAllianceState *state, uint32_t guildIndex,
                                            uint32_t ownGuildIndex) {
    if (guildIndex == 0)
        guildIndex = ownGuildIndex;
    // Unbound entries (index 0) answer for no guild.
    if (guildIndex == 0)
        return nullptr;
    // The hash is by key, so an index needs a linear walk. A listed entry wins over an own entry
    // with the same index.
    for (const GuildAllianceEntry *e = ListFirst(&state->list); e; e = ListNext(&state->list, e))
        if (e->guildIndex == guildIndex)
            return e;
    if (state->ownEntry && state->ownEntry->guildIndex == guildIndex)
        return state->ownEntry;
    return nullptr;
}

void AllianceAllegianceIn(const GuCliAllianceState *state, uint32_t *allegiance, uint32_t *factionTotal) {
    *allegiance = kGuCliNoAllegiance;
    *factionTotal = 0;
    // The outputs already hold the defaults, so each early return below leaves no allegiance and a
    // total of 0.
    GuCliGuildFacts facts{};
    const GuildAllianceEntry *first = ListFirst(&state->list);
    if (!first) {
        if (state->ownEntry && state->host->guildAt(state->ownEntry->guildIndex, &facts)) {
            *allegiance = facts.allegiance;
            *factionTotal = facts.factionPoints;
        }
        return;
    }
    if (!state->host->guildAt(first->guildIndex, &facts))
        return;
    *allegiance = facts.allegiance;
    // The first entry is looked up again here so that its points count too. With a leader of
    // allegiance 1 and 500 points, a member of 1 with 300 and a member of 0 with 200, the total is
    // 800. The own entry is not added.
    for (const GuildAllianceEntry *e = first; e; e = ListNext(&state->list, e)) {
        if (e->kind != kGuildAllianceLeader && e->kind != kGuildAllianceMember)
            continue;
        // The lookup must come first: when it fails, facts still holds the previous guild's
        // values.
        if (state->host->guildAt(e->guildIndex, &facts) && facts.allegiance == *allegiance)
            *factionTotal += facts.factionPoints;
    }
}
