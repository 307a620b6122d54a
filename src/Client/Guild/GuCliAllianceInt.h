// The alliance, the invitations and the history events of the guild
// client: their records, the collections the guild context holds, and the
// operations the guild messages run on them (on the current context).
// Only the guild client and its tests include this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Client/Guild/GuCliApi.h"

struct GuildAllianceEntry {
    uint32_t guildIndex;  // 0 while the guild has no record on this instance
    uint32_t value;
    uint32_t kind;  // 3 leader, 2 member; 0 and 1 further kinds
    GuildKey key;
    CListLink listLink;
    CHashLink hashLink;
};

struct GuCliAllianceState {
    GuildAllianceEntry *ownEntry = nullptr;  // in neither the list nor the hash
    CList<GuildAllianceEntry> list{offsetof(GuildAllianceEntry, listLink)};  // leaders in front
    CHashTable<GuildAllianceEntry> hash{offsetof(GuildAllianceEntry, hashLink), 8};
    GuCliAllianceState() = default;
    ~GuCliAllianceState();
    GuCliAllianceState(const GuCliAllianceState &) = delete;
    GuCliAllianceState &operator=(const GuCliAllianceState &) = delete;
};

struct GuildInviteRecord {
    char16_t name[32];
    char16_t tag[5];
    char16_t inviterName[32];
    uint32_t ageMinutes;
    uint32_t receivedMs;
    uint32_t valueA;
    uint32_t slot;
    uint32_t kind;  // 0..2
    GuildKey key;
};

struct GuCliInviteTable {
    CArray<GuildInviteRecord *> slots{4};  // slot 0 always empty
    uint32_t counts[3] = {};
    CArray<uint32_t> freeSlots{4};
    GuCliInviteTable();
    ~GuCliInviteTable();
    GuCliInviteTable(const GuCliInviteTable &) = delete;
    GuCliInviteTable &operator=(const GuCliInviteTable &) = delete;
};

struct GuildEventRecord {
    uint32_t time;
    char16_t text[64];
    uint32_t id;
    CListLink link;
};

struct GuCliEventList {
    CList<GuildEventRecord> list{offsetof(GuildEventRecord, link)};
    CArray<GuildEventRecord *> byId{8};
    GuCliEventList() = default;
    ~GuCliEventList();
    GuCliEventList(const GuCliEventList &) = delete;
    GuCliEventList &operator=(const GuCliEventList &) = delete;
};

// Alliance.
void AllianceAdd(uint32_t guildIndex, const GuildKey &key, uint32_t value, uint32_t kind);
void AllianceRemoveByKey(const GuildKey &key);
void AllianceSetOwn(uint32_t guildIndex);
void AllianceClear();
// 1 when the hashed entry or the own entry with that key took the index.
uint32_t AllianceRebind(const GuildKey &key, uint32_t guildIndex);
void AllianceZeroIndexes();

// Invitations.
void InviteAdd(const GuildKey &key, uint32_t kind, uint32_t valueA, uint32_t ageMinutes, uint32_t now,
               const char16_t *inviterName, const char16_t *name, const char16_t *tag);
uint32_t InviteFind(const GuildKey &key, uint32_t kind);  // the slot, 0 when none
void InviteRemove(uint32_t slot);
void InviteRemoveKind(uint32_t kind);
void InviteDropKind(uint32_t kind);
void InviteClear();

// History events.
void EventAdd(uint32_t time, const char16_t *text);
void EventClear();
