// The records the guild client's alliance, invitation, event and member
// queries hand out (GuCliApi.h declares the queries and includes this
// header; other folders include GuCliApi.h only). Pointers handed out stay
// valid until the collection changes.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Client/Guild/GuCliKey.h"

// Alliance entry kinds.
inline constexpr uint32_t kGuildAllianceLeader = 3;
inline constexpr uint32_t kGuildAllianceMember = 2;

// Invitation kinds 0..2 are counted, as are member ranks 0..5 (5 the
// highest). Other values from the wire stay on the record but are counted
// nowhere.
inline constexpr uint32_t kGuildInviteKinds = 3;
inline constexpr uint32_t kGuildRanks = 6;

inline constexpr uint32_t kGuildNameChars = 32;      // terminator included
inline constexpr uint32_t kGuildInviteTagChars = 5;  // at most 4 characters
inline constexpr uint32_t kGuildPlayerNameChars = 20;
inline constexpr uint32_t kGuildNoteChars = 64;
inline constexpr uint32_t kGuildEventChars = 64;

struct GuildAllianceEntry {
    uint32_t guildIndex;  // 0 while the guild has no record on this map instance
    uint32_t value;
    uint32_t kind;  // 3 leader, 2 member, 0 and 1 further kinds
    GuildKey key;
    CListLink listLink;  // the alliance list (the own entry is on no list)
    CHashLink hashLink;
};

struct GuildInviteRecord {
    char16_t name[kGuildNameChars];
    char16_t tag[kGuildInviteTagChars];
    char16_t inviterName[kGuildNameChars];
    uint32_t ageMinutes;  // as the server reported it
    uint32_t receivedMs;  // TimeGetMs at arrival
    uint32_t valueA;
    uint32_t slot;  // never 0
    uint32_t kind;
    GuildKey key;  // the inviting guild
};

struct GuildEventRecord {
    uint32_t time;  // a date and time value
    char16_t text[kGuildEventChars];
    uint32_t id;  // its position in arrival order, from 0
};

// A member as windows read it: GuCliGetMember and GuCliNextMember give a
// pointer to its name, the first field. The time a status has lasted is
// statusMinutes * 60 + (now - statusReceivedMs) / 1000 seconds (0 when
// statusMinutes is 0).
struct GuildMemberView {
    char16_t name[kGuildPlayerNameChars];  // the roster key
    char16_t displayName[kGuildPlayerNameChars];
    char16_t relatedName[kGuildPlayerNameChars];
    char16_t note[kGuildNoteChars];
    uint32_t statusMinutes;
    uint32_t statusReceivedMs;
    uint32_t date;
    uint32_t rank;
    uint32_t status;
    uint32_t slot;  // never 0
};

inline const GuildMemberView *GuildMemberViewOf(const char16_t *name) {
    return reinterpret_cast<const GuildMemberView *>(name);
}
