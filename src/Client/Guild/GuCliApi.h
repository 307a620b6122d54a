// The guild client: the client's copy of what the game server says about
// guilds. The own guild and rank, every guild known on this map instance
// (by the server's guild index, with its lasting GuildKey), their emblems,
// the announcement, the guild hall map and the maps held by guilds; the
// alliance, invitations, history events and the member roster; the guild
// requests the windows send.
//
// A guild index of 0 in a query names the own guild; an index with no
// record, or beyond the table, gives the stated default. Changes are told
// to the windows by the UI messages below; payloads are arrays of
// pointer-wide words, passed as the array's address, valid only during the
// broadcast.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Client/Guild/GuCliKey.h"
// The records the alliance, invitation, event and member queries hand out.
#include "Client/Guild/GuCliAllyApi.h"

// The seven emblem values in wire order; the composite painter takes them
// unchanged.
struct GuildEmblem {
    uint32_t backgroundColor;
    uint32_t patternColor;
    uint32_t emblemColor;
    uint32_t shape;
    uint32_t pattern;
    uint32_t picture;
    uint32_t trim;  // 0 none
};

// One map held by a guild (the held-map table).
struct GuildMapHolder {
    uint32_t value;
    uint32_t allegiance;  // 0 or 1
    uint32_t factionPoints;
    char16_t name[32];
    char16_t tag[6];
    GuildEmblem emblem;
    uint32_t mapId;
};

inline constexpr uint32_t kGuCliNoGuildHall = 877;
inline constexpr uint32_t kGuCliNoTerritory = 7;
inline constexpr uint32_t kGuCliNoAllegiance = 4;
inline constexpr uint32_t kGuCliEmblemStatus = 20;     // status from which a guild has an emblem
inline constexpr uint32_t kGuCliGuildHallStatus = 40;  // own status from which the hall map counts

// Results a request posts itself when its local condition fails.
inline constexpr uint32_t kGuCliResultNoInvite = 17;
inline constexpr uint32_t kGuCliResultRankTooLow = 25;

// Records of the alliance, invitations and history (GuCliAllianceInt.h).
struct GuildAllianceEntry;
struct GuildInviteRecord;
struct GuildEventRecord;

// Registers the context of slot 15 and the guild channel (start-up, once).
void GuCliModuleRegister();
void GuCliMsgRegisterChannel();
// The character's name the guild client shows as the player's: the mission
// client's, installed from the client's cross-module floor at start-up
// (null: no name).
void GuCliInstallQueries(const char16_t *(*playerName)());

// ---------------------------------------------------------------------------
// Resets
// ---------------------------------------------------------------------------
// Everything goes (a rejoin starts); then UI_MSG_GUILD_LEFT.
void GuCliReset();
// The own guild's index and rank are forgotten (a game was entered).
void GuCliClearOwnGuild();
// A map change: the own index and rank, every alliance entry's index and
// the guild table go; alliance entries stay, to be bound again by key.
void GuCliClearGuildTable();

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
uint32_t GuCliGetOwnGuildId();
uint32_t GuCliGetOwnRank();
const GuildKey *GuCliGetOwnGuildInfo();
const char16_t *GuCliGetPlayerName();  // null when empty
uint32_t GuCliIsReady();
const char16_t *GuCliGuildGetName(uint32_t guildIndex);
const char16_t *GuCliGuildGetTag(uint32_t guildIndex);
uint32_t GuCliGuildGetStatus(uint32_t guildIndex);
// Null below status 20.
const GuildEmblem *GuCliGuildGetEmblem(uint32_t guildIndex);
void GuCliGuildGetAllegiance(uint32_t guildIndex, uint32_t *allegiance, uint32_t *factionPoints);
uint32_t GuCliGuildGetTerritory(uint32_t guildIndex);
uint32_t GuCliGuildGetFigureA(uint32_t guildIndex);
uint32_t GuCliGuildGetFigureB(uint32_t guildIndex);
uint32_t GuCliGuildGetFigureC(uint32_t guildIndex);
uint32_t GuCliGuildIsAllied(uint32_t guildIndex);
uint32_t GuCliGuildIsFlagged(uint32_t guildIndex);
uint32_t GuCliGetFeaturedGuildId();
// 877 unless the own guild's status is 40 or more.
uint32_t GuCliGetGuildHallMapId();
const char16_t *GuCliGetAnnouncement();
// The empty announcement when there is none (never null).
const char16_t *GuCliGetAnnouncementAuthor();
uint32_t GuCliGetTravelStamp();
const GuildMapHolder *GuCliGetMapHolder(uint32_t mapId);
uint32_t GuCliGetAllegianceBorder();

// Alliance, invitations, events and members.
const GuildAllianceEntry *GuCliAllianceNext(const GuildAllianceEntry *previous);
uint32_t GuCliGetAllianceLeaderId();
uint32_t GuCliIsAllianceLeader();
uint32_t GuCliAllianceGetKind(uint32_t guildIndex);
const GuildKey *GuCliAllianceGetGuildKey(uint32_t guildIndex);
void GuCliGetAllianceAllegiance(uint32_t *allegiance, uint32_t *factionTotal);
const GuildInviteRecord *GuCliGetInvite(uint32_t slot);
const GuildKey *GuCliGetInviteKey(uint32_t slot);
uint32_t GuCliGetInviteCount(uint32_t kind);
const GuildInviteRecord *GuCliNextInvite(uint32_t *cursor);
const GuildEventRecord *GuCliGetEvent(uint32_t id);
// A member's view points at its name; the record's fields follow it.
const char16_t *GuCliGetMember(uint32_t slot);
const char16_t *GuCliNextMember(uint32_t *cursor);
uint32_t GuCliGetMemberCount();  // ranks 3 to 5

// ---------------------------------------------------------------------------
// Requests: the caller's request id comes back in UI_MSG_GUILD_REQUEST_RESULT,
// posted at once (17 or 25) when the local condition fails.
// ---------------------------------------------------------------------------
void GuCliRequest186(const char16_t *name, uint32_t requestId);
void GuCliRequest187(const char16_t *name, uint32_t requestId);
void GuCliRequest188Kind0(const char16_t *name, uint32_t requestId);
void GuCliRequest188Kind1(const char16_t *name, uint32_t requestId);
void GuCliRequest188Kind2(const char16_t *name, uint32_t requestId);
void GuCliRequest189(uint32_t inviteSlot, uint32_t requestId);
void GuCliRequest190(uint32_t inviteSlot, uint32_t requestId);
void GuCliRequest191(const char16_t *name, uint32_t requestId);
void GuCliRequest192(uint32_t value, uint32_t requestId);
void GuCliRequest193(const char16_t *name, uint32_t requestId);
void GuCliRequestLeaveGuild(uint32_t requestId);
// Sends nothing and posts nothing while the own guild leads the alliance.
void GuCliRequestLeaveAlliance(uint32_t requestId);
void GuCliRequest196(const char16_t *name, uint32_t requestId);
void GuCliRequestSetAnnouncement(const char16_t *text, uint32_t requestId);
void GuCliRequest198Kind0(const char16_t *name, uint32_t requestId);
void GuCliRequest198Kind2(const char16_t *name, uint32_t requestId);
