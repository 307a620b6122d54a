// The guild unit's handlers: each runs the guild client's operations in the
// order its message asks. A message that names a guild index with no
// record is logged and dropped: the server sends a guild's record before
// anything that refers to it, so such a message breaks what it keeps.
#include <cstring>
#include <iterator>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Guild/GuCliMsg.h"
#include "Text/TextApi.h"

namespace {

// Only GuCliOnMsg132 uses this channel and the text id below it; no other handler here posts text
// to the world.
constexpr uint32_t kGuAnnouncementChannel = 10;
// The encoded text takes two string parameters: 7 is the author and 8 the announcement.
constexpr uint32_t kGuAnnouncementText = 532;

// Copies the raw bytes into the key's words instead of casting, so the wire bytes need no word
// alignment. The copy length is that of key.words, which must match the 16-byte blob in the
// layouts.
GuildKey GuKeyOf(const GuKeyBytes *bytes) {
    GuildKey key;
    std::memcpy(key.words, bytes->bytes, sizeof key.words);
    return key;
}

// Fills GuildEmblem by position, so the seven wire fields must arrive in the order of the struct's
// members; reordering either side still compiles but mixes up the emblem.
GuildEmblem GuEmblemOf(uint32_t e1, uint32_t e2, uint32_t e3, uint32_t e4, uint32_t e5, uint32_t e6, uint32_t e7) {
    return GuildEmblem{e1, e2, e3, e4, e5, e6, e7};
}

// The record stored at a server index (no own-guild reading of 0); logged
// with the handler's name when there is none.
GuCliGuild *GuRecordFor(const char *handler, uint32_t guildIndex) {
    // Index 0 finds nothing here, because GuSlotFor refuses to make a slot for it.
    const GuCliGuildTable &t = GuCliGetContext()->guilds;
    GuCliGuild *g = guildIndex < t.byIndex.count ? t.byIndex[guildIndex] : nullptr;
    if (!g)
        LogRateLimited(2, __FILE__, __LINE__, "GuildClient: %s for guild %u, which has no record; message dropped",
                       handler, guildIndex);
    return g;
}

// With no own guild ownGuildIndex is 0. The callers ask only after GuRecordFor has found a record,
// whose index is at least 1, so the answer is then false.
bool GuIsOwn(uint32_t guildIndex) {
    return guildIndex == GuCliGetContext()->ownGuildIndex;
}

// After a put: the alliance entry with this key takes the index, and the
// record is allied when one did.
void GuRebind(GuCliGuild *g) {
    if (AllianceRebind(g->key, g->index))
        g->flags |= kGuFlagAllied;
}

}  // namespace

// Looks the record up itself instead of through GuRecordFor, so that its log line also gives the
// kind.
void GuCliOnMsg119(uint32_t guildIndex, const GuKeyBytes *key, uint32_t kind, uint32_t value) {
    const GuCliGuildTable &t = GuCliGetContext()->guilds;
    GuCliGuild *g = guildIndex < t.byIndex.count ? t.byIndex[guildIndex] : nullptr;
    if (!g) {
        LogRateLimited(2, __FILE__, __LINE__, "Guild: %d Rank: %d", int32_t(guildIndex), int32_t(kind));
        return;
    }
    // For kind 2 the invitations of kind 0 go before the alliance entry is added.
    if (kind == 2)
        InviteRemoveKind(0);
    // AllianceAdd takes value before kind, the reverse of this handler's parameters. Both are
    // uint32_t, so the compiler would not notice a swap.
    AllianceAdd(guildIndex, GuKeyOf(key), value, kind);
    g->flags |= kGuFlagAllied;
}

// Works by key alone: the message carries no index, so no guild record is looked up here.
void GuCliOnMsg11a(const GuKeyBytes *key) {
    AllianceRemoveByKey(GuKeyOf(key));
}

// A summary (0x123) or details (0x124) for this index must have come first, because
// GuCliOwnGuildSet drops the message when the index has no record.
void GuCliOnMsg11b(uint32_t guildIndex, const GuKeyBytes *key, uint32_t rank) {
    GuCliOwnGuildSet(guildIndex, GuKeyOf(key), rank);
}

// Leaves the invitations and the travel stamp as they are; 0x134 is the variant that clears them
// too.
void GuCliOnMsg11c() {
    GuCliOwnGuildLeft(false);
}

// One entry of a batch. The entries become searchable by map once 0x11e closes the batch and sorts
// them.
void GuCliOnMsg11d(uint32_t mapId, uint32_t value, uint32_t allegiance, uint32_t factionPoints,
                   const char16_t *name, const char16_t *tag, uint32_t e1, uint32_t e2, uint32_t e3, uint32_t e4,
                   uint32_t e5, uint32_t e6, uint32_t e7) {
    HeldMapAdd(mapId, value, allegiance, factionPoints, name, tag, GuEmblemOf(e1, e2, e3, e4, e5, e6, e7));
}

void GuCliOnMsg11e(uint32_t batchValue, uint32_t border) {
    HeldMapComplete(batchValue, border);
}

void GuCliOnMsg11f() {
    // Set before the post, so a listener that asks GuCliIsReady already reads 1.
    GuCliGetContext()->ready = 1;
    GuCliPostNone(UI_MSG_GUILD_READY);
}

// Replaces the rank that the local checks of the requests compare against, without touching the
// own guild's index or key.
void GuCliOnMsg120(uint32_t rank) {
    GuCliGetContext()->ownRank = rank;
    GuCliPost(UI_MSG_GUILD_OWN_RANK, {rank});
}

// The figure is stored for whichever guild is named, but the UI hears of it only for the own
// guild. 0x125, 0x128 and 0x133 follow the same pattern.
void GuCliOnMsg121(uint32_t guildIndex, uint32_t figureB) {
    GuCliGuild *g = GuRecordFor("0x121", guildIndex);
    if (!g)
        return;
    g->figureB = figureB;
    if (GuIsOwn(guildIndex))
        GuCliPost(UI_MSG_GUILD_FIGURE_B, {figureB});
}

void GuCliOnMsg122(uint32_t time, const char16_t *text) {
    EventAdd(time, text);
}

void GuCliOnMsg123(uint32_t guildIndex, const GuKeyBytes *key, const char16_t *name, const char16_t *tag,
                   uint32_t status, uint32_t e1, uint32_t e2, uint32_t e3, uint32_t e4, uint32_t e5, uint32_t e6,
                   uint32_t e7, uint32_t allegiance, uint32_t factionPoints, uint32_t serverFlags) {
    GuCliGuild *g = GuildTablePutSummary(guildIndex, GuKeyOf(key), name, tag, status,
                                         GuEmblemOf(e1, e2, e3, e4, e5, e6, e7), allegiance, factionPoints,
                                         serverFlags);
    if (!g)
        return;
    // Comes before the post, so a listener that queries the guild finds the allied flag already
    // set.
    GuRebind(g);
    GuCliPost(UI_MSG_GUILD_SUMMARY, {guildIndex});
}

void GuCliOnMsg124(uint32_t guildIndex, const GuKeyBytes *key, const char16_t *name, const char16_t *tag,
                   uint32_t status, uint32_t territory, uint32_t e1, uint32_t e2, uint32_t e3, uint32_t e4,
                   uint32_t e5, uint32_t e6, uint32_t e7, uint32_t allegiance, uint32_t factionPoints,
                   uint32_t figureB, uint32_t figureA, uint32_t figureC, uint32_t serverFlags) {
    GuCliGuild *g = GuildTablePutDetails(guildIndex, GuKeyOf(key), name, tag, status, territory,
                                         GuEmblemOf(e1, e2, e3, e4, e5, e6, e7), allegiance, factionPoints, figureB,
                                         figureA, figureC, serverFlags);
    if (!g)
        return;
    // Needed after each details put: GuildTablePutDetails overwrites the flags and so drops the
    // allied bit, which this restores when an alliance entry has the key.
    GuRebind(g);
    GuCliPost(UI_MSG_GUILD_DETAILS, {guildIndex});
}

void GuCliOnMsg125(uint32_t guildIndex, uint32_t allegiance, uint32_t factionPoints) {
    GuCliGuild *g = GuRecordFor("0x125", guildIndex);
    if (!g)
        return;
    g->allegiance = allegiance;
    g->factionPoints = factionPoints;
    if (GuIsOwn(guildIndex))
        GuCliPost(UI_MSG_GUILD_ALLEGIANCE, {allegiance, factionPoints});
}

// Passes the age in minutes together with the local clock's current milliseconds. InviteAdd takes
// the inviter's name before the guild's name and tag, unlike the message, and all three are plain
// string pointers.
void GuCliOnMsg126(const GuKeyBytes *key, const char16_t *name, const char16_t *tag, const char16_t *inviterName,
                   uint32_t valueA, uint32_t ageMinutes, uint32_t kind) {
    InviteAdd(GuKeyOf(key), kind, valueA, ageMinutes, GuCliGetContext()->world->nowMs(), inviterName, name, tag);
}

void GuCliOnMsg127(const GuKeyBytes *key, uint32_t kind) {
    // Slot 0 means not found, so a message for an unknown invitation does nothing.
    if (const uint32_t slot = InviteFind(GuKeyOf(key), kind))
        InviteRemove(slot);
}

void GuCliOnMsg128(uint32_t guildIndex, uint32_t figureC) {
    GuCliGuild *g = GuRecordFor("0x128", guildIndex);
    if (!g)
        return;
    g->figureC = figureC;
    if (GuIsOwn(guildIndex))
        GuCliPost(UI_MSG_GUILD_FIGURE_C, {figureC});
}

void GuCliOnMsg129(uint32_t guildIndex, uint32_t status) {
    GuCliGuild *g = GuRecordFor("0x129", guildIndex);
    if (!g)
        return;
    g->status = status;
    // Posted for any guild with a record, not just the own one, which is why the index goes along.
    GuCliPost(UI_MSG_GUILD_STATUS, {guildIndex, status});
}

void GuCliOnMsg12a(const char16_t *name, const char16_t *displayName, const char16_t *relatedName,
                   const char16_t *note, uint32_t, uint32_t statusMinutes, uint32_t date, uint32_t status,
                   uint32_t rank) {
    // An empty display name falls back to the member's name. The unnamed int32 before
    // statusMinutes is read from the wire but not used.
    MemberAdd(name, displayName[0] ? displayName : name, relatedName, note, statusMinutes,
              GuCliGetContext()->world->nowMs(), date, status, rank);
}

void GuCliOnMsg12b(const char16_t *name) {
    // A name that is not in the list is ignored without a log line.
    if (GuildMemberRecord *m = MemberFind(name))
        MemberRemove(m);
}

// Carries no member name: like 0x12e, 0x12f and 0x130 it only hands one changed field to
// MemberUpdateField. The name comes with 0x12d, which applies the update.
void GuCliOnMsg12c(const char16_t *displayName) {
    GuildMemberUpdate u{};
    StrCopyW(u.displayName, displayName, uint32_t(std::size(u.displayName)));
    MemberUpdateField(kGuMemberDisplayName, u);
}

void GuCliOnMsg12d(const char16_t *name) {
    // Ends the run of field updates by naming the member they are for, so it has to be handled
    // after them.
    MemberUpdateApply(name);
}

void GuCliOnMsg12e(uint32_t, const char16_t *note) {
    GuildMemberUpdate u{};
    StrCopyW(u.note, note, uint32_t(std::size(u.note)));
    MemberUpdateField(kGuMemberNote, u);
}

void GuCliOnMsg12f(uint32_t statusMinutes, uint32_t status) {
    // Zeroed first, so the fields that kGuMemberStatus does not cover hold no stray values.
    GuildMemberUpdate u{};
    u.statusMinutes = statusMinutes;
    u.status = status;
    // Minutes and status travel under one field flag, so both must be filled in before this call.
    MemberUpdateField(kGuMemberStatus, u);
}

void GuCliOnMsg130(uint32_t rank) {
    GuildMemberUpdate u{};
    u.rank = rank;
    MemberUpdateField(kGuMemberRank, u);
}

void GuCliOnMsg131(uint32_t mapId) {
    GuCliGetContext()->guildHallMapId = mapId;
    GuCliPost(UI_MSG_GUILD_HALL_MAP, {mapId});
}

void GuCliOnMsg132(const char16_t *text, const char16_t *author) {
    GuCliContext *c = GuCliGetContext();
    StrCopyW(c->announcement, text, uint32_t(std::size(c->announcement)));
    StrCopyW(c->announcementAuthor, author, uint32_t(std::size(c->announcementAuthor)));
    // An empty text clears the announcement without printing a line to the channel, but the UI
    // message below is still posted.
    if (c->announcement[0])
        c->world->postText(kGuAnnouncementChannel,
                           TextEncodeIdParams(kGuAnnouncementText, {{7, c->announcementAuthor}, {8, c->announcement}}));
    // The message holds pointers into the context's buffers, not copies, so the text behind them
    // changes with the next 0x132 or when the guild is left. The author goes through the getter,
    // which gives an empty string when there is no announcement.
    GuCliPost(UI_MSG_GUILD_ANNOUNCEMENT,
              {reinterpret_cast<uintptr_t>(c->announcement), reinterpret_cast<uintptr_t>(GuCliGetAnnouncementAuthor())});
}

void GuCliOnMsg133(uint32_t guildIndex, uint32_t figureA) {
    GuCliGuild *g = GuRecordFor("0x133", guildIndex);
    if (!g)
        return;
    g->figureA = figureA;
    if (GuIsOwn(guildIndex))
        GuCliPost(UI_MSG_GUILD_FIGURE_A, {figureA});
}

// The fuller form of 0x11c: invitations and the travel stamp are cleared as well.
void GuCliOnMsg134() {
    GuCliOwnGuildLeft(true);
}

// Uses the same UI message as the local checks in the requests, so a caller matches the answer by
// requestId whether it was refused locally or by the server.
void GuCliOnMsg135(uint32_t requestId, uint32_t result) {
    GuCliPost(UI_MSG_GUILD_REQUEST_RESULT, {requestId, result});
}

void GuCliOnMsg136(uint32_t stamp) {
    GuCliContext *c = GuCliGetContext();
    // Zero resets the stamp; otherwise it only rises. With 50 stored, 40 is ignored and 60 is
    // taken; after a 0, 40 would be taken.
    if (stamp == 0)
        c->travelStamp = 0;
    else if (stamp > c->travelStamp)
        c->travelStamp = stamp;
}

void GuCliOnMsg137() {
    GuCliPostNone(UI_MSG_GUILD_TABARD_REFRESH);
}
