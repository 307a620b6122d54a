// The guild client's own records: its context in slot 15 of every
// CPropContext, the guild table by index with its hash by GuildKey, the
// held-map table, and the operations the guild messages run on them. The
// alliance, invitations, events and members live in GuCliAllianceInt.h and
// GuCliMember.h. Only the guild client and its tests include this header.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Pool.h"
#include "Client/Guild/GuCliAllianceInt.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Guild/GuCliMember.h"
#include "Net/Msg/MsgApi.h"

struct MsgRecord;  // Client/Msg/CharMsg.h

inline constexpr uint32_t kGuCliPropSlot = 15;

// Guild indexes and map ids arrive in 16-bit fields: the table never grows
// past what such a field can name.
inline constexpr uint32_t kGuCliMaxGuildIndex = 0xffff;

// Record flag bits.
inline constexpr uint32_t kGuFlagAllied = 1;
inline constexpr uint32_t kGuFlagDetailed = 2;
inline constexpr uint32_t kGuFlagFlagged = 4;
inline constexpr uint32_t kGuFlagFeatured = 8;

namespace GuildClient {

struct Guild {
    GuildKey key;
    CHashLink hashLink;
    uint32_t index;
    uint32_t figureC;
    uint32_t status;
    char16_t name[32];
    uint32_t figureA;
    uint32_t allegiance;  // 0..3, 4 none
    uint32_t factionPoints;
    uint32_t figureB;
    char16_t tag[6];
    uint32_t flags;
    GuildEmblem emblem;
    uint32_t territory;  // 0..6, 7 none
};

}  // namespace GuildClient

using GuCliGuild = GuildClient::Guild;

struct GuCliGuildTable {
    uint32_t featuredIndex = 0;
    TNodePool<GuCliGuild> pool;        // "GuildClient::Guild"
    CArray<GuCliGuild *> byIndex{8};   // null = no guild at that index
    CHashTable<GuCliGuild> byKey{offsetof(GuCliGuild, hashLink), 8};
};

struct GuCliHeldMaps {
    CArray<GuildMapHolder> entries{2};
    uint32_t allegianceCounts[2] = {};
    uint32_t border = 0;
    uint32_t complete = 1;
    uint32_t batchValue = 0;
};

// Everything the guild client reaches outside its own records; tests put
// their own in the context.
struct GuCliWorld {
    void (*postUi)(uint32_t code, const uintptr_t *words, uint32_t count);
    // A client record {code, fields} on the game connection.
    void (*send)(uint32_t size, const MsgRecord *record);
    // A chat line (CommCliPostText).
    void (*postText)(uint32_t channel, const char16_t *encoded);
    // The mission client's player name (null reads as empty).
    const char16_t *(*playerName)();
    uint32_t (*nowMs)();
};
const GuCliWorld &GuCliRealWorld();

// ---------------------------------------------------------------------------
// The context in slot 15
// ---------------------------------------------------------------------------
struct GuCliContext {
    GuCliContext();
    ~GuCliContext();
    GuCliContext(const GuCliContext &) = delete;
    GuCliContext &operator=(const GuCliContext &) = delete;

    const GuCliWorld *world;
    GuCliAllianceState alliance;
    char16_t playerName[20] = {};
    uint32_t ready = 0;
    uint32_t ownGuildIndex = 0;
    GuildKey ownGuildKey = {};
    uint32_t guildHallMapId = kGuCliNoGuildHall;
    char16_t announcement[256] = {};
    char16_t announcementAuthor[20] = {};
    uint32_t ownRank = 0;
    uint32_t travelStamp = 0;
    GuCliHeldMaps heldMaps;
    GuCliEventList events;
    GuCliGuildTable guilds;
    GuCliInviteTable invites;
    GuCliMemberTable members;  // with the pending member update
};

// Made and freed with the property context (GuCliModuleRegister registers
// these for slot 15).
void *GuCliCreate();
void GuCliDestroy(void *context);
GuCliContext *GuCliGetContext();   // asserts that there is one
GuCliContext *GuCliFindContext();  // null when none

// Broadcasts a UI message whose payload is the given words.
void GuCliPost(uint32_t code, std::initializer_list<uintptr_t> words);
void GuCliPostNone(uint32_t code);

// ---------------------------------------------------------------------------
// The guild table
// ---------------------------------------------------------------------------
// The record of an index: 0 the own guild; null when none or beyond.
GuCliGuild *GuCliGuildFind(uint32_t guildIndex);
GuCliGuild *GuildTableFindByKey(const GuildKey &key);
// Null (logged) for an index beyond kGuCliMaxGuildIndex.
GuCliGuild *GuildTablePutSummary(uint32_t index, const GuildKey &key, const char16_t *name, const char16_t *tag,
                                 uint32_t status, const GuildEmblem &emblem, uint32_t allegiance,
                                 uint32_t factionPoints, uint32_t serverFlags);
GuCliGuild *GuildTablePutDetails(uint32_t index, const GuildKey &key, const char16_t *name, const char16_t *tag,
                                 uint32_t status, uint32_t territory, const GuildEmblem &emblem,
                                 uint32_t allegiance, uint32_t factionPoints, uint32_t figureB, uint32_t figureA,
                                 uint32_t figureC, uint32_t serverFlags);
// Records back to the pool, array and hash emptied; featuredIndex stays.
void GuildTableEmpty(GuCliGuildTable *table);

// Held maps.
void HeldMapAdd(uint32_t mapId, uint32_t value, uint32_t allegiance, uint32_t factionPoints, const char16_t *name,
                const char16_t *tag, const GuildEmblem &emblem);
void HeldMapComplete(uint32_t batchValue, uint32_t border);

// Own guild set (0x11b) and left (0x11c, and with clearInvites 0x134).
void GuCliOwnGuildSet(uint32_t guildIndex, const GuildKey &key, uint32_t rank);
void GuCliOwnGuildLeft(bool clearInvites);

#if VD_TEST_BUILD
// Replaces the context's world (null: the real one).
void GuCliSetWorldForTest(const GuCliWorld *world);
#endif
