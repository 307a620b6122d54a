// The member roster of the own guild and its pending member update: the
// records, the table the guild context holds and the operations the guild
// messages run on them (on the current context). Only the guild client
// and its tests include this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"

struct GuildMemberRecord {
    const char16_t *nameRef;  // its own name, the key the hash reads
    char16_t name[20];        // the public view points here
    char16_t displayName[20];
    char16_t relatedName[20];
    char16_t note[64];
    uint32_t statusMinutes;
    uint32_t statusReceivedMs;
    uint32_t date;
    uint32_t rank;    // 0..5
    uint32_t status;  // 0..3
    uint32_t slot;
    CHashLink hashLink;
};

// Bits of GuildMemberUpdate::present.
inline constexpr uint32_t kGuMemberDisplayName = 1;
inline constexpr uint32_t kGuMemberNote = 2;
inline constexpr uint32_t kGuMemberStatus = 4;
inline constexpr uint32_t kGuMemberRank = 8;

struct GuildMemberUpdate {
    uint32_t present;
    char16_t displayName[20];
    char16_t note[64];
    uint32_t statusMinutes;
    uint32_t rank;
    uint32_t status;
};

struct GuCliMemberTable {
    CArray<GuildMemberRecord *> slots{8};  // slot 0 always empty
    uint32_t memberCount = 0;
    uint32_t rankCounts[6] = {};
    CArray<uint32_t> freeSlots{8};
    CHashTable<GuildMemberRecord> hash{offsetof(GuildMemberRecord, hashLink), 8};
    GuildMemberUpdate *pending = nullptr;
    GuCliMemberTable();
    ~GuCliMemberTable();
    GuCliMemberTable(const GuCliMemberTable &) = delete;
    GuCliMemberTable &operator=(const GuCliMemberTable &) = delete;
};

void MemberAdd(const char16_t *name, const char16_t *displayName, const char16_t *relatedName,
               const char16_t *note, uint32_t statusMinutes, uint32_t now, uint32_t date, uint32_t status,
               uint32_t rank);
GuildMemberRecord *MemberFind(const char16_t *name);
void MemberRemove(GuildMemberRecord *member);
// Stores the field of bit `which` (one of kGuMember*) from values.
void MemberUpdateField(uint32_t which, const GuildMemberUpdate &values);
void MemberUpdateApply(const char16_t *name);
// Also frees the pending update.
void MemberClear();
