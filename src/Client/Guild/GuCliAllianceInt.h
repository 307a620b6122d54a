// The guild client's alliance, invitation list and history events: the
// records the guild context embeds and the operations its message handlers
// run on them. Only the guild client and its tests include this header.
//
// Each collection reaches the rest of the guild client through a GuCliHost
// (UI messages, the guild table, the own guild index): the current
// context's from the start; tests give a recording one.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Client/Guild/GuCliAllyApi.h"
#include "Client/Guild/GuCliApi.h"

// What a collection needs of a guild record.
struct GuCliGuildFacts {
    GuildKey key;
    uint32_t allegiance;
    uint32_t factionPoints;
};

struct GuCliHost {
    // words: count pointer-wide payload words (null when count is 0); valid
    // only during the call.
    void (*postUi)(uint32_t code, const uintptr_t *words, uint32_t count);
    // The guild record stored under guildIndex (0 and empty slots: none):
    // 1 with its facts, else 0.
    uint32_t (*guildAt)(uint32_t guildIndex, GuCliGuildFacts *facts);
    // The record with that key, if any, loses its allied flag.
    void (*guildUnally)(const GuildKey *key);
    uint32_t (*ownGuildIndex)();
};

// The current context's: its world's UI messages, its guild table and own
// guild. Every collection starts with it; tests give their own.
const GuCliHost *GuCliDefaultHost();

// HashBytes over the key's 16 bytes, words lowest byte first.
uint32_t GuildKeyHash(const GuildKey &key);

// ---------------------------------------------------------------------------
// Alliance: the own guild's entry (in neither list nor hash), the other
// entries with leaders in front and the rest in arrival order, and a hash of
// the list entries by key.
// ---------------------------------------------------------------------------
struct GuCliAllianceState {
    GuCliAllianceState();
    ~GuCliAllianceState();
    GuCliAllianceState(const GuCliAllianceState &) = delete;
    GuCliAllianceState &operator=(const GuCliAllianceState &) = delete;

    const GuCliHost *host;
    GuildAllianceEntry *ownEntry = nullptr;
    CList<GuildAllianceEntry> list{offsetof(GuildAllianceEntry, listLink)};
    CHashTable<GuildAllianceEntry> hash{offsetof(GuildAllianceEntry, hashLink), 8};
};

// An entry with the same key goes first (as AllianceRemoveByKey drops a
// list entry); a leader then goes in front, any other kind at the end.
void AllianceAdd(GuCliAllianceState *state, uint32_t guildIndex, const GuildKey *key, uint32_t value, uint32_t kind);
// The key's guild loses its allied flag; the entry with that key (list,
// then the own entry) goes. When it stands for the own guild, the own guild
// has left its alliance: every list entry goes. Nothing held: nothing more.
void AllianceRemoveByKey(GuCliAllianceState *state, const GuildKey *key);
// The own entry becomes a leader entry for the record at guildIndex (none
// for 0). A non-zero index without a record is logged and changes nothing:
// 0; else 1.
uint32_t AllianceSetOwn(GuCliAllianceState *state, uint32_t guildIndex);
void AllianceClear(GuCliAllianceState *state);
// The list entry and the own entry with that key take guildIndex; 1 when
// either matched.
uint32_t AllianceRebind(GuCliAllianceState *state, const GuildKey *key, uint32_t guildIndex);
void AllianceZeroIndexes(GuCliAllianceState *state);

// The queries on one state; ownGuildIndex resolves a query's index 0.
const GuildAllianceEntry *AllianceNextIn(const GuCliAllianceState *state, const GuildAllianceEntry *previous);
uint32_t AllianceLeaderIdIn(const GuCliAllianceState *state);
const GuildAllianceEntry *AllianceFindIndex(const GuCliAllianceState *state, uint32_t guildIndex,
                                            uint32_t ownGuildIndex);
void AllianceAllegianceIn(const GuCliAllianceState *state, uint32_t *allegiance, uint32_t *factionTotal);

// ---------------------------------------------------------------------------
// Invitations by slot (see the slot tables below).
// ---------------------------------------------------------------------------
struct GuCliInviteTable {
    GuCliInviteTable();
    ~GuCliInviteTable();
    GuCliInviteTable(const GuCliInviteTable &) = delete;
    GuCliInviteTable &operator=(const GuCliInviteTable &) = delete;

    const GuCliHost *host;
    CArray<GuildInviteRecord *> slots{8};  // null = empty
    uint32_t kindCounts[kGuildInviteKinds] = {};
    CArray<uint32_t> freeSlots{8};
};

void InviteAdd(GuCliInviteTable *table, const GuildKey *key, uint32_t kind, uint32_t valueA, uint32_t ageMinutes,
               uint32_t now, const char16_t *inviterName, const char16_t *name, const char16_t *tag);
// The first slot holding that key and kind, else 0.
uint32_t InviteFind(const GuCliInviteTable *table, const GuildKey *key, uint32_t kind);
// An empty or unknown slot: nothing.
void InviteRemove(GuCliInviteTable *table, uint32_t slot);
// InviteRemove for each invitation of that kind, in slot order.
void InviteRemoveKind(GuCliInviteTable *table, uint32_t kind);
// The same without UI messages.
void InviteDropKind(GuCliInviteTable *table, uint32_t kind);
void InviteClear(GuCliInviteTable *table);

const GuildInviteRecord *InviteAt(const GuCliInviteTable *table, uint32_t slot);
const GuildInviteRecord *InviteNextIn(const GuCliInviteTable *table, uint32_t *cursor);
uint32_t InviteCountIn(const GuCliInviteTable *table, uint32_t kind);

// ---------------------------------------------------------------------------
// History events in arrival order; an event's id is its position.
// ---------------------------------------------------------------------------
struct GuCliEventList {
    GuCliEventList();
    ~GuCliEventList();
    GuCliEventList(const GuCliEventList &) = delete;
    GuCliEventList &operator=(const GuCliEventList &) = delete;

    const GuCliHost *host;
    CArray<GuildEventRecord *> byId{16};
};

void EventAdd(GuCliEventList *events, uint32_t time, const char16_t *text);
void EventClear(GuCliEventList *events);
const GuildEventRecord *EventAt(const GuCliEventList *events, uint32_t id);

// ---------------------------------------------------------------------------
// Slot tables (invitations, members): slot 0 stays empty so that it can
// stand for none; a new record takes the most recently freed slot, else a
// new one at the end.
// ---------------------------------------------------------------------------
template <typename T>
void GuCliSlotsReset(CArray<T *> *slots, CArray<uint32_t> *freeSlots) {
    ArrayTruncate(slots, 0);
    ArrayTruncate(freeSlots, 0);
    ArrayPush(slots, static_cast<T *>(nullptr));
}

template <typename T>
uint32_t GuCliSlotTake(CArray<T *> *slots, CArray<uint32_t> *freeSlots) {
    if (freeSlots->count)
        return ArrayPop(freeSlots);
    ArrayPush(slots, static_cast<T *>(nullptr));
    return slots->count - 1;
}

template <typename T>
T *GuCliSlotAt(const CArray<T *> *slots, uint32_t slot) {
    return slot < slots->count ? slots->data[slot] : nullptr;
}

// The next filled slot at or after *cursor; the cursor moves past it (to
// the end when there is none).
template <typename T>
T *GuCliSlotNext(const CArray<T *> *slots, uint32_t *cursor) {
    for (uint32_t i = *cursor; i < slots->count; ++i) {
        if (slots->data[i]) {
            *cursor = i + 1;
            return slots->data[i];
        }
    }
    if (*cursor < slots->count)
        *cursor = slots->count;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The same operations on the current context's collections (what the guild
// message handlers call).
// ---------------------------------------------------------------------------
void AllianceAdd(uint32_t guildIndex, const GuildKey &key, uint32_t value, uint32_t kind);
void AllianceRemoveByKey(const GuildKey &key);
// REQUIRES: a record at guildIndex unless it is 0 (the handler checks).
void AllianceSetOwn(uint32_t guildIndex);
void AllianceClear();
uint32_t AllianceRebind(const GuildKey &key, uint32_t guildIndex);
void AllianceZeroIndexes();
void InviteAdd(const GuildKey &key, uint32_t kind, uint32_t valueA, uint32_t ageMinutes, uint32_t now,
               const char16_t *inviterName, const char16_t *name, const char16_t *tag);
uint32_t InviteFind(const GuildKey &key, uint32_t kind);
void InviteRemove(uint32_t slot);
void InviteRemoveKind(uint32_t kind);
void InviteDropKind(uint32_t kind);
void InviteClear();
void EventAdd(uint32_t time, const char16_t *text);
void EventClear();
