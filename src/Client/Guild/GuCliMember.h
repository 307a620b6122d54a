// The own guild's member roster: members by slot and hashed by name, the
// count of members and of each rank, and the pending member update that
// partial messages fill and a named apply settles. Only the guild client
// and its tests include this header.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Client/Guild/GuCliAllianceInt.h"

struct GuildMemberRecord {
    const char16_t *nameRef;  // the hash key: view.name
    GuildMemberView view;     // windows get view.name
    CHashLink hashLink;
};

// The bits of GuildMemberUpdate::present.
inline constexpr uint32_t kGuMemberDisplayName = 1;
inline constexpr uint32_t kGuMemberNote = 2;
inline constexpr uint32_t kGuMemberStatus = 4;  // statusMinutes and status together
inline constexpr uint32_t kGuMemberRank = 8;

struct GuildMemberUpdate {
    uint32_t present;
    char16_t displayName[kGuildPlayerNameChars];
    char16_t note[kGuildNoteChars];
    uint32_t statusMinutes;
    uint32_t rank;
    uint32_t status;
};

struct GuCliMemberTable {
    GuCliMemberTable();
    ~GuCliMemberTable();
    GuCliMemberTable(const GuCliMemberTable &) = delete;
    GuCliMemberTable &operator=(const GuCliMemberTable &) = delete;

    const GuCliHost *host;
    CArray<GuildMemberRecord *> slots{16};  // null = empty; slot 0 always
    uint32_t memberCount = 0;
    uint32_t rankCounts[kGuildRanks] = {};  // ranks beyond 5 count in memberCount only
    CArray<uint32_t> freeSlots{8};
    CHashTable<GuildMemberRecord> hash{offsetof(GuildMemberRecord, hashLink), 8};
    GuildMemberUpdate *pending = nullptr;
};

// A member of the same name goes first (with its UI message). Names are
// bounded to their fields. Returns the new member.
GuildMemberRecord *MemberAdd(GuCliMemberTable *table, const char16_t *name, const char16_t *displayName,
                             const char16_t *relatedName, const char16_t *note, uint32_t statusMinutes, uint32_t now,
                             uint32_t date, uint32_t status, uint32_t rank);
// Exact name; null when nobody has it.
GuildMemberRecord *MemberFind(const GuCliMemberTable *table, const char16_t *name);
void MemberRemove(GuCliMemberTable *table, GuildMemberRecord *member);
// Stores the fields of which (one or more kGuMember* bits) from values
// into the pending update, making it when there is none.
void MemberUpdateField(GuCliMemberTable *table, uint32_t which, const GuildMemberUpdate &values);
// Applies the pending update to the member of that name and frees it;
// 1 when applied. A name nobody has keeps the update for the next apply (0);
// a member without a pending update is logged and left alone (0).
uint32_t MemberUpdateApply(GuCliMemberTable *table, const char16_t *name, uint32_t now);
// Every member and the pending update go (an update meant for a roster
// that is gone must not land on the next one); the counts are 0.
void MemberClear(GuCliMemberTable *table);

// Ranks 3 to 5.
uint32_t MemberFullCountIn(const GuCliMemberTable *table);

// The same operations on the current context's roster (what the guild
// message handlers call); times are the world's clock.
void MemberAdd(const char16_t *name, const char16_t *displayName, const char16_t *relatedName, const char16_t *note,
               uint32_t statusMinutes, uint32_t now, uint32_t date, uint32_t status, uint32_t rank);
GuildMemberRecord *MemberFind(const char16_t *name);
void MemberRemove(GuildMemberRecord *member);
void MemberUpdateField(uint32_t which, const GuildMemberUpdate &values);
void MemberUpdateApply(const char16_t *name);
void MemberClear();
