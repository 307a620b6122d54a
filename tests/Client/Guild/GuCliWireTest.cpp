// The guild client against the loopback game server's own table of the
// guild layouts: every server message reaches its own handler in its
// shape; a guild's life scripted by the server shows in the queries and
// the UI messages; the requests check the own rank locally and otherwise
// send the record the server reads; messages naming a guild index without
// a record are dropped while the connection stays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Guild/GuCliMsg.h"
#include "Client/Msg/CharMsg.h"
#include "GamePeerBoundary.h"
#include "GamePeerGuildTable.h"

namespace {

struct GwUi {
    uint32_t code;
    std::vector<uintptr_t> words;
    bool operator==(const GwUi &other) const = default;
};

struct GwWorld {
    std::vector<GwUi> ui;
    std::vector<std::vector<uint8_t>> sent;  // client records
    std::vector<uint32_t> chatChannels;
    uint32_t now = 1000;
};
GwWorld *g_gw = nullptr;

const GuCliWorld &GwFakeWorld() {
    static const GuCliWorld world = {
        .postUi = [](uint32_t code, const uintptr_t *words,
                     uint32_t count) { g_gw->ui.push_back({code, std::vector<uintptr_t>(words, words + count)}); },
        .send =
            [](uint32_t size, const MsgRecord *record) {
                const auto *bytes = reinterpret_cast<const uint8_t *>(record);
                g_gw->sent.emplace_back(bytes, bytes + size);
            },
        .postText = [](uint32_t channel, const char16_t *) { g_gw->chatChannels.push_back(channel); },
        .playerName = [] { return static_cast<const char16_t *>(u"Vendral"); },
        .nowMs = [] { return g_gw->now; },
    };
    return world;
}

// A property context with the guild slot, current for one scope, its
// world the fake above and the guild tables registered.
class GwScope {
public:
    GwScope() {
        GuCliModuleRegister();
        GuCliMsgRegisterChannel();
        PropRegisterCreate(kGuCliPropSlot, GuCliCreate);
        PropRegisterDestroy(kGuCliPropSlot, GuCliDestroy);
        g_gw = &world;
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        context = GuCliGetContext();
        GuCliSetWorldForTest(&GwFakeWorld());
    }
    ~GwScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        g_gw = nullptr;
    }
    GwScope(const GwScope &) = delete;
    GwScope &operator=(const GwScope &) = delete;

    std::vector<GwUi> TakeUi() {
        std::vector<GwUi> out;
        out.swap(world.ui);
        return out;
    }

    GwWorld world;
    GuCliContext *context = nullptr;

private:
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};

int GwDeliver(const GamePeerRecord &r) {
    uint32_t code;
    std::memcpy(&code, r.bytes.data(), 4);
    return GamePeerDeliverRecord(GamePeerGuildLayout(false, code), r.bytes);
}

int GwSend(uint32_t code, std::initializer_list<uint32_t> fields) {
    GamePeerRecord r(code);
    for (uint32_t f : fields)
        r.U32(f);
    return GwDeliver(r);
}

std::vector<uint8_t> GwKey(uint8_t seed) {
    std::vector<uint8_t> key(16);
    for (uint32_t i = 0; i < 16; ++i)
        key[i] = uint8_t(seed + i);
    return key;
}

GuildKey GwKeyWords(uint8_t seed) {
    GuildKey key;
    const std::vector<uint8_t> bytes = GwKey(seed);
    std::memcpy(key.words, bytes.data(), 16);
    return key;
}

GamePeerRecord &GwEmblem(GamePeerRecord &r, uint32_t base) {
    for (uint32_t i = 0; i < 7; ++i)
        r.U32(i == 5 ? 0x1000 + base : base + i);
    return r;
}

// 0x123: a summary.
int GwSummary(uint32_t index, uint8_t keySeed, const std::u16string &name, const std::u16string &tag,
              uint32_t status, uint32_t allegiance, uint32_t points, uint32_t flags) {
    GamePeerRecord r(0x123);
    r.U32(index).Bytes(GwKey(keySeed)).Wstr(name, 32).Wstr(tag, 6).U32(status);
    GwEmblem(r, status).U32(allegiance).U32(points).U32(flags);
    return GwDeliver(r);
}

// 0x124: details.
int GwDetails(uint32_t index, uint8_t keySeed, const std::u16string &name, uint32_t status, uint32_t territory,
              uint32_t figureB, uint32_t figureA, uint32_t figureC, uint32_t flags) {
    GamePeerRecord r(0x124);
    r.U32(index).Bytes(GwKey(keySeed)).Wstr(name, 32).Wstr(u"VD", 6).U32(status).U32(territory);
    GwEmblem(r, 1).U32(1).U32(500).U32(figureB).U32(figureA).U32(figureC).U32(flags);
    return GwDeliver(r);
}

int GwHeldMap(uint32_t mapId, uint32_t allegiance) {
    GamePeerRecord r(0x11d);
    r.U32(mapId).U32(7).U32(allegiance).U32(40).Wstr(u"Tolvaric", 32).Wstr(u"TV", 6);
    return GwDeliver(GwEmblem(r, 2));
}

std::vector<uint32_t> GwCodes(const std::vector<GwUi> &ui) {
    std::vector<uint32_t> codes;
    for (const GwUi &u : ui)
        codes.push_back(u.code);
    return codes;
}

uintptr_t GwWord(const void *p) {
    return reinterpret_cast<uintptr_t>(p);
}

TEST(GuCliWire, EveryServerMessageReachesItsOwnHandlerInItsShape) {
    GwScope scope;
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerGuildTable(false, &count);
    ASSERT_EQ(count, 31u);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(table[i].code, 0x119 + i);
    // Every handler with every field at its top: guild indexes of 0x8000
    // and more name no record, so the handlers drop, store or forward.
    GamePeerExpectEachMessageReachesItsHandler(
        table, count, [](uint32_t code) { return GamePeerGuildLayout(false, code); }, GuCliMsgSetProbeForTest);
}

TEST(GuCliWire, GuildLifeScriptedByTheServer) {
    GwScope scope;
    // Nothing known: every query gives its default.
    EXPECT_EQ(GuCliGuildGetEmblem(0), nullptr);
    EXPECT_EQ(GuCliGuildGetName(3), nullptr);
    EXPECT_EQ(GuCliGuildGetTerritory(3), kGuCliNoTerritory);
    uint32_t allegiance = 0, points = 9;
    GuCliGuildGetAllegiance(3, &allegiance, &points);
    EXPECT_EQ(allegiance, kGuCliNoAllegiance);
    EXPECT_EQ(points, 0u);
    EXPECT_EQ(GuCliGetGuildHallMapId(), kGuCliNoGuildHall);
    EXPECT_STREQ(reinterpret_cast<const char *>(GuCliGetAnnouncementAuthor()), "");
    EXPECT_EQ(GuCliGetPlayerName(), nullptr);

    // Own guild at index 3, status 19: a name, a tag cut to four, no emblem.
    ASSERT_EQ(GwSummary(3, 0x10, u"Vendral Wardens", u"VDWRX", 19, 1, 700, 1), 1);
    EXPECT_EQ(scope.TakeUi(), (std::vector<GwUi>{{UI_MSG_GUILD_SUMMARY, {3}}}));
    EXPECT_EQ(std::u16string(GuCliGuildGetTag(3)), u"VDWR");
    EXPECT_EQ(GuCliGuildIsFlagged(3), 1u);
    EXPECT_EQ(GuCliGuildGetTerritory(3), kGuCliNoTerritory);
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x11b).U32(3).Bytes(GwKey(0x10)).U32(5)), 1);
    std::vector<GwUi> ui = scope.TakeUi();
    ASSERT_EQ(GwCodes(ui), std::vector<uint32_t>{UI_MSG_GUILD_JOINED});
    ASSERT_EQ(ui[0].words.size(), 9u);
    EXPECT_EQ(ui[0].words[0], GwWord(GuCliGuildGetName(3)));
    EXPECT_EQ(ui[0].words[1], GwWord(GuCliGuildGetTag(3)));
    EXPECT_EQ(ui[0].words[7], 0x1000u + 19);
    EXPECT_EQ(GuCliGetOwnGuildId(), 3u);
    EXPECT_EQ(GuCliGetOwnRank(), 5u);
    EXPECT_TRUE(*GuCliGetOwnGuildInfo() == GwKeyWords(0x10));
    EXPECT_EQ(std::u16string(GuCliGetPlayerName()), u"Vendral");
    EXPECT_EQ(GuCliGuildGetEmblem(0), nullptr) << "status 19 has no emblem";

    // Status 20 gives the emblem; the hall map counts only from 40.
    ASSERT_EQ(GwSend(0x129, {3, 20}), 1);
    EXPECT_EQ(scope.TakeUi(), (std::vector<GwUi>{{UI_MSG_GUILD_STATUS, {3, 20}}}));
    ASSERT_NE(GuCliGuildGetEmblem(0), nullptr);
    EXPECT_EQ(GuCliGuildGetEmblem(0)->picture, 0x1000u + 19);
    ASSERT_EQ(GwSend(0x131, {412}), 1);
    EXPECT_EQ(GuCliGetGuildHallMapId(), kGuCliNoGuildHall);
    ASSERT_EQ(GwSend(0x129, {3, 40}), 1);
    EXPECT_EQ(GuCliGetGuildHallMapId(), 412u);

    // Figures and allegiance: the own guild's are broadcast.
    scope.TakeUi();
    ASSERT_EQ(GwSend(0x121, {3, 11}), 1);
    ASSERT_EQ(GwSend(0x133, {3, 12}), 1);
    ASSERT_EQ(GwSend(0x128, {3, 13}), 1);
    ASSERT_EQ(GwSend(0x125, {3, 0, 900}), 1);
    EXPECT_EQ(scope.TakeUi(), (std::vector<GwUi>{{UI_MSG_GUILD_FIGURE_B, {11}},
                                                 {UI_MSG_GUILD_FIGURE_A, {12}},
                                                 {UI_MSG_GUILD_FIGURE_C, {13}},
                                                 {UI_MSG_GUILD_ALLEGIANCE, {0, 900}}}));
    EXPECT_EQ(GuCliGuildGetFigureA(0) * 100 + GuCliGuildGetFigureB(0) * 10 + GuCliGuildGetFigureC(0),
              12u * 100 + 11 * 10 + 13);

    // Another guild's details, featured; a summary with the same key keeps
    // the detailed flags and territory, one with another key resets them.
    ASSERT_EQ(GwDetails(8, 0x40, u"Tolvaric Hold", 30, 4, 1, 2, 3, 2), 1);
    EXPECT_EQ(GuCliGetFeaturedGuildId(), 8u);
    EXPECT_EQ(GuCliGuildGetTerritory(8), 4u);
    EXPECT_EQ(GuCliGuildGetFigureA(8), 2u);
    ASSERT_EQ(GwSummary(8, 0x40, u"Tolvaric Hold", u"TH", 30, 1, 500, 0), 1);
    EXPECT_EQ(GuCliGuildGetTerritory(8), 4u);
    EXPECT_EQ(GuCliGuildGetFigureA(8), 2u);
    EXPECT_EQ(GuCliGuildGetFigureB(8), 0u) << "a summary clears figure B";
    EXPECT_EQ(GuCliGuildIsFlagged(8), 0u);
    ASSERT_EQ(GwSummary(8, 0x50, u"Other", u"OT", 30, 1, 500, 1), 1);
    EXPECT_EQ(GuCliGuildGetTerritory(8), kGuCliNoTerritory);
    EXPECT_EQ(GuCliGuildGetFigureA(8), 0u);
    EXPECT_EQ(GuCliGuildIsFlagged(8), 1u);
    EXPECT_EQ(GuildTableFindByKey(GwKeyWords(0x40)), nullptr) << "the old key left the hash";
    ASSERT_NE(GuildTableFindByKey(GwKeyWords(0x50)), nullptr);
    EXPECT_EQ(GuildTableFindByKey(GwKeyWords(0x50))->index, 8u);

    // The announcement: published on channel 10; an empty one publishes
    // nothing and hands out an empty author.
    scope.TakeUi();
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x132).Wstr(u"Muster at dusk", 256).Wstr(u"Vendral", 20)), 1);
    EXPECT_EQ(scope.world.chatChannels, std::vector<uint32_t>{10});
    EXPECT_EQ(std::u16string(GuCliGetAnnouncementAuthor()), u"Vendral");
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x132).Wstr(u"", 256).Wstr(u"Vendral", 20)), 1);
    EXPECT_EQ(scope.world.chatChannels.size(), 1u);
    ui = scope.TakeUi();
    ASSERT_EQ(ui.size(), 2u);
    EXPECT_EQ(ui[1].words, (std::vector<uintptr_t>{GwWord(GuCliGetAnnouncement()), GwWord(GuCliGetAnnouncement())}));
    EXPECT_EQ(GuCliGetAnnouncement()[0], 0);

    // Held maps: lookups wait for 0x11e's sort; the next entry starts a
    // new batch.
    ASSERT_EQ(GwHeldMap(30, 1), 1);
    ASSERT_EQ(GwHeldMap(10, 0), 1);
    ASSERT_EQ(GwHeldMap(20, 5), 1);  // an allegiance beyond 1 counts under neither
    ASSERT_EQ(GwSend(0x11e, {77, 3}), 1);
    EXPECT_EQ(GwCodes(scope.TakeUi()), std::vector<uint32_t>{UI_MSG_GUILD_MAP_HOLDERS});
    for (uint32_t id : {10u, 20u, 30u}) {
        ASSERT_NE(GuCliGetMapHolder(id), nullptr) << id;
        EXPECT_EQ(GuCliGetMapHolder(id)->mapId, id);
    }
    EXPECT_EQ(GuCliGetMapHolder(15), nullptr);
    EXPECT_EQ(GuCliGetAllegianceBorder(), 3u);
    EXPECT_EQ(scope.context->heldMaps.allegianceCounts[0] + scope.context->heldMaps.allegianceCounts[1], 2u);
    ASSERT_EQ(GwHeldMap(40, 0), 1);
    EXPECT_EQ(GuCliGetMapHolder(10), nullptr) << "the previous list went";

    // Travel stamp: 5, 3, 0, 2 leave 5, 5, 0, 2.
    for (auto [stamp, expect] : {std::pair{5u, 5u}, {3u, 5u}, {0u, 0u}, {2u, 2u}}) {
        ASSERT_EQ(GwSend(0x136, {stamp}), 1);
        EXPECT_EQ(GuCliGetTravelStamp(), expect) << stamp;
    }

    // Ready, own rank, results and the tabard refresh are passed on.
    scope.TakeUi();
    ASSERT_EQ(GwSend(0x11f, {}), 1);
    ASSERT_EQ(GwSend(0x120, {4}), 1);
    ASSERT_EQ(GwSend(0x135, {0x1234, 9}), 1);
    ASSERT_EQ(GwSend(0x137, {}), 1);
    EXPECT_EQ(scope.TakeUi(), (std::vector<GwUi>{{UI_MSG_GUILD_READY, {}},
                                                 {UI_MSG_GUILD_OWN_RANK, {4}},
                                                 {UI_MSG_GUILD_REQUEST_RESULT, {0x1234, 9}},
                                                 {UI_MSG_GUILD_TABARD_REFRESH, {}}}));
    EXPECT_EQ(GuCliIsReady(), 1u);

    // A map change: the table and the own index go, the featured index and
    // the ready flag stay; the server then sends the guilds again.
    GuCliClearGuildTable();
    EXPECT_EQ(GuCliGetOwnGuildId(), 0u);
    EXPECT_EQ(GuCliGuildGetName(8), nullptr);
    EXPECT_EQ(GuCliGetFeaturedGuildId(), 8u);
    ASSERT_EQ(GwSummary(6, 0x50, u"Other", u"OT", 30, 1, 500, 0), 1);
    EXPECT_EQ(GuildTableFindByKey(GwKeyWords(0x50))->index, 6u);

    // Leaving by 0x134 also zeroes the travel stamp; a full reset forgets
    // the ready flag.
    scope.TakeUi();
    ASSERT_EQ(GwSend(0x134, {}), 1);
    EXPECT_EQ(GuCliGetTravelStamp(), 0u);
    EXPECT_EQ(GwCodes(scope.TakeUi()).back(), UI_MSG_GUILD_LEFT);
    GuCliReset();
    EXPECT_EQ(GuCliIsReady(), 0u);
    EXPECT_EQ(GuCliGuildGetName(6), nullptr);
}

int GwInvite(uint8_t keySeed, const std::u16string &name, uint32_t kind) {
    GamePeerRecord r(0x126);
    r.Bytes(GwKey(keySeed)).Wstr(name, 32).Wstr(u"TAGX", 6).Wstr(u"Tolvaric", 20).U32(1).U32(30).U32(kind);
    return GwDeliver(r);
}

int GwMember(const std::u16string &name, const std::u16string &displayName, uint32_t rank) {
    GamePeerRecord r(0x12a);
    r.Wstr(name, 20).Wstr(displayName, 20).Wstr(u"", 20).Wstr(u"note", 64).U32(0).U32(0).U32(9).U32(1).U32(rank);
    return GwDeliver(r);
}

TEST(GuCliWire, AllianceInvitationsRosterAndRebindingScriptedByTheServer) {
    GwScope scope;
    ASSERT_EQ(GwSummary(3, 0x10, u"Vendral Wardens", u"VD", 40, 1, 100, 0), 1);
    ASSERT_EQ(GwSummary(4, 0x20, u"Second", u"SE", 30, 1, 200, 0), 1);
    ASSERT_EQ(GwSummary(5, 0x30, u"Tolvaric Hold", u"TH", 30, 1, 400, 0), 1);
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x11b).U32(3).Bytes(GwKey(0x10)).U32(5)), 1);
    EXPECT_EQ(GuCliGetAllianceLeaderId(), 3u) << "alone, the own guild leads";
    EXPECT_EQ(GuCliIsAllianceLeader(), 1u);
    scope.TakeUi();
    GuCliRequestLeaveAlliance(1);
    EXPECT_TRUE(scope.world.sent.empty() && scope.TakeUi().empty()) << "the leader cannot leave: nothing at all";

    // Invitations take slots 1, 2, 3; a freed slot is taken again.
    ASSERT_EQ(GwInvite(0x60, u"A", 0), 1);
    ASSERT_EQ(GwInvite(0x61, u"B", 0), 1);
    ASSERT_EQ(GwInvite(0x62, u"C", 1), 1);
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x127).Bytes(GwKey(0x61)).U32(0)), 1);
    ASSERT_EQ(GwInvite(0x63, u"D", 0), 1);
    ASSERT_NE(GuCliGetInvite(2), nullptr);
    EXPECT_EQ(std::u16string(GuCliGetInvite(2)->name), u"D");
    EXPECT_EQ(GuCliGetInvite(2)->receivedMs, scope.world.now);
    EXPECT_EQ(std::u16string(GuCliGetInvite(3)->tag), u"TAGX");
    std::vector<GwUi> ui = scope.TakeUi();
    EXPECT_EQ(GwCodes(ui), (std::vector<uint32_t>{UI_MSG_GUILD_INVITE_ADD, UI_MSG_GUILD_INVITE_ADD,
                                                  UI_MSG_GUILD_INVITE_ADD, UI_MSG_GUILD_INVITE_REMOVE,
                                                  UI_MSG_GUILD_INVITE_ADD}));
    EXPECT_EQ(ui[3].words, std::vector<uintptr_t>{2});
    // Answering an invitation sends its key and kind.
    GuCliRequest190(3, 77);
    ASSERT_EQ(scope.world.sent.size(), 1u);
    std::vector<uint8_t> expected190 = {190, 0, 0, 0, 77, 0, 0, 0};
    const std::vector<uint8_t> key62 = GwKey(0x62);
    expected190.insert(expected190.end(), key62.begin(), key62.end());
    expected190.insert(expected190.end(), {1, 0, 0, 0});
    EXPECT_EQ(scope.world.sent[0], expected190);
    scope.world.sent.clear();

    // A member joins the alliance (kind 2 first drops every kind-0
    // invitation), then a leader, which goes in front and takes the lead
    // from the own guild.
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x119).U32(4).Bytes(GwKey(0x20)).U32(2).U32(7)), 1);
    EXPECT_EQ(GuCliGetInviteCount(0), 0u);
    EXPECT_EQ(GuCliGetInviteCount(1), 1u);
    EXPECT_EQ(GuCliGuildIsAllied(4), 1u);
    scope.TakeUi();
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x119).U32(5).Bytes(GwKey(0x30)).U32(3).U32(8)), 1);
    ui = scope.TakeUi();
    ASSERT_EQ(GwCodes(ui), (std::vector<uint32_t>{UI_MSG_GUILD_ALLIANCE_REMOVE, UI_MSG_GUILD_ALLIANCE_ADD}));
    EXPECT_EQ(ui[0].words, std::vector<uintptr_t>{3});
    EXPECT_EQ(GuCliGetAllianceLeaderId(), 5u);
    EXPECT_EQ(GuCliIsAllianceLeader(), 0u);
    EXPECT_EQ(GuCliAllianceNext(nullptr)->guildIndex, 5u);
    uint32_t allegiance = 0, total = 0;
    GuCliGetAllianceAllegiance(&allegiance, &total);
    EXPECT_EQ(allegiance, 1u);
    EXPECT_EQ(total, 600u) << "leader and member, both of allegiance 1";
    GuCliRequestLeaveAlliance(2);
    ASSERT_EQ(scope.world.sent.size(), 1u);
    EXPECT_EQ(scope.world.sent[0], (std::vector<uint8_t>{195, 0, 0, 0, 2, 0, 0, 0}));
    scope.world.sent.clear();

    // History events.
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x122).U32(1000).Wstr(u"founded", 64)), 1);
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x122).U32(2000).Wstr(u"hall bought", 64)), 1);
    ASSERT_NE(GuCliGetEvent(1), nullptr);
    EXPECT_EQ(std::u16string(GuCliGetEvent(1)->text), u"hall bought");

    // The roster: an empty display name takes the name; an update waits
    // for its apply; a rank of 3 makes a full member.
    scope.TakeUi();
    ASSERT_EQ(GwMember(u"Vendral", u"", 2), 1);
    ASSERT_EQ(GwMember(u"Tolvaric", u"Tol", 4), 1);
    EXPECT_EQ(GuCliGetMemberCount(), 1u);
    uint32_t cursor = 0;
    const char16_t *first = GuCliNextMember(&cursor);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(GuildMemberViewOf(first)->displayName), u"Vendral");
    ASSERT_EQ(GwSend(0x130, {3}), 1);
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x12c).Wstr(u"Ven", 20)), 1);
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x12d).Wstr(u"Nobody", 20)), 1);
    EXPECT_EQ(GuCliGetMemberCount(), 1u) << "no such member: the update waits";
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x12d).Wstr(u"Vendral", 20)), 1);
    EXPECT_EQ(GuCliGetMemberCount(), 2u);
    EXPECT_EQ(std::u16string(GuildMemberViewOf(first)->displayName), u"Ven");
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x12b).Wstr(u"Tolvaric", 20)), 1);
    EXPECT_EQ(GuCliGetMemberCount(), 1u);
    EXPECT_EQ(GwCodes(scope.TakeUi()), (std::vector<uint32_t>{UI_MSG_GUILD_MEMBER_ADD, UI_MSG_GUILD_MEMBER_ADD,
                                                              UI_MSG_GUILD_MEMBER_UPDATE,
                                                              UI_MSG_GUILD_MEMBER_REMOVE}));

    // A map change: the entries stay, unbound, until the guilds come again
    // under new indexes; the key binds them back.
    GuCliClearGuildTable();
    EXPECT_EQ(GuCliAllianceGetKind(5), 0u);
    EXPECT_EQ(GuCliGetAllianceLeaderId(), 0u);
    ASSERT_EQ(GwSummary(9, 0x30, u"Tolvaric Hold", u"TH", 30, 1, 400, 0), 1);
    ASSERT_EQ(GwSummary(11, 0x10, u"Vendral Wardens", u"VD", 40, 1, 100, 0), 1);
    EXPECT_EQ(GuCliGuildIsAllied(9), 1u);
    EXPECT_EQ(GuCliGuildIsAllied(11), 1u) << "the own entry bound back by key";
    EXPECT_EQ(GuCliGetAllianceLeaderId(), 9u);
    EXPECT_EQ(GuCliAllianceGetKind(9), 3u);
    EXPECT_TRUE(*GuCliAllianceGetGuildKey(9) == GwKeyWords(0x30));

    // The leader leaves: the own entry is announced again.
    scope.TakeUi();
    ASSERT_EQ(GwDeliver(GamePeerRecord(0x11a).Bytes(GwKey(0x30))), 1);
    ui = scope.TakeUi();
    ASSERT_EQ(GwCodes(ui), (std::vector<uint32_t>{UI_MSG_GUILD_ALLIANCE_REMOVE, UI_MSG_GUILD_ALLIANCE_ADD}));
    EXPECT_EQ(ui[0].words, std::vector<uintptr_t>{9});
    EXPECT_EQ(GuCliGuildIsAllied(9), 0u);

    // Leaving the guild by 0x11c keeps the invitations, clears the rest.
    ASSERT_EQ(GwSend(0x11c, {}), 1);
    EXPECT_EQ(GuCliGetInviteCount(1), 1u);
    EXPECT_EQ(GuCliGetEvent(0), nullptr);
    EXPECT_EQ(GuCliGetMemberCount(), 0u);
    EXPECT_EQ(GuCliAllianceNext(nullptr), nullptr);
}

// Messages that name a guild index with no record, or one no 16-bit field
// can carry into the table, change nothing and broadcast nothing; the
// connection stays.
TEST(GuCliWire, MessagesForMissingGuildsAreDropped) {
    GwScope scope;
    ASSERT_EQ(GwSummary(3, 0x10, u"Vendral Wardens", u"VD", 40, 1, 700, 0), 1);
    scope.TakeUi();
    const struct {
        const char *what;
        uint32_t code;
        std::vector<uint32_t> fields;
    } rows[] = {
        {"figure B", 0x121, {4, 1}},          {"allegiance", 0x125, {9, 1, 1}},
        {"figure C", 0x128, {0xffff, 1}},     {"status", 0x129, {0, 50}},
        {"figure A", 0x133, {2, 1}},          {"own guild index 0", 0x11b, {0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        GamePeerRecord r(row.code);
        for (uint32_t f : row.fields)
            r.U32(f);
        if (row.code == 0x11b)
            r.Bytes(GwKey(1)).U32(5);
        EXPECT_EQ(GwDeliver(r), 1);
        EXPECT_TRUE(scope.TakeUi().empty());
    }
    EXPECT_EQ(GuCliGetOwnGuildId(), 0u);
    EXPECT_EQ(GuCliGuildGetStatus(3), 40u);
    EXPECT_EQ(scope.context->guilds.byIndex.count, 4u) << "no message grew the table";
    // A summary for index 0 names no slot.
    EXPECT_EQ(GwSummary(0, 0x20, u"Nobody", u"NB", 1, 0, 0, 0), 1);
    EXPECT_TRUE(scope.TakeUi().empty());
    // 0x119 for a missing guild is logged and dropped.
    EXPECT_EQ(GwDeliver(GamePeerRecord(0x119).U32(7).Bytes(GwKey(2)).U32(2).U32(1)), 1);
    EXPECT_EQ(GuCliGuildIsAllied(7), 0u);
}

// Each request below the rank it needs answers locally with the caller's
// request id and 25 and sends nothing; at the rank, it sends the record
// the server's table reads.
TEST(GuCliWire, RequestsCheckTheOwnRankLocally) {
    GwScope scope;
    const struct {
        const char *what;
        uint32_t least;  // lowest rank that sends; 5 exact for 187
        uint32_t code;
        void (*request)(uint32_t requestId);
    } rows[] = {
        {"186", 5, 186, [](uint32_t id) { GuCliRequest186(u"Tolvaric", id); }},
        {"187", 5, 187, [](uint32_t id) { GuCliRequest187(u"Tolvaric", id); }},
        {"188 kind 0", 5, 188, [](uint32_t id) { GuCliRequest188Kind0(u"Tolvaric", id); }},
        {"188 kind 1", 4, 188, [](uint32_t id) { GuCliRequest188Kind1(u"Tolvaric", id); }},
        {"188 kind 2", 4, 188, [](uint32_t id) { GuCliRequest188Kind2(u"Tolvaric", id); }},
        {"191", 4, 191, [](uint32_t id) { GuCliRequest191(u"Tolvaric", id); }},
        {"192", 5, 192, [](uint32_t id) { GuCliRequest192(0x12345, id); }},
        {"193", 4, 193, [](uint32_t id) { GuCliRequest193(u"Tolvaric", id); }},
        {"196", 4, 196, [](uint32_t id) { GuCliRequest196(u"Tolvaric", id); }},
        {"197", 4, 197, [](uint32_t id) { GuCliRequestSetAnnouncement(u"Muster at dusk", id); }},
        {"198 kind 0", 4, 198, [](uint32_t id) { GuCliRequest198Kind0(u"Tolvaric", id); }},
        {"198 kind 2", 4, 198, [](uint32_t id) { GuCliRequest198Kind2(u"Tolvaric", id); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        for (uint32_t rank : {row.least - 1, row.least}) {
            scope.context->ownRank = rank;
            const uint32_t requestId = 0x7000 + rank;
            row.request(requestId);
            std::vector<GwUi> ui = scope.TakeUi();
            if (rank < row.least) {
                EXPECT_TRUE(scope.world.sent.empty());
                EXPECT_EQ(ui, (std::vector<GwUi>{{UI_MSG_GUILD_REQUEST_RESULT, {requestId, 25}}}));
                continue;
            }
            EXPECT_TRUE(ui.empty());
            ASSERT_EQ(scope.world.sent.size(), 1u);
            const std::vector<uint8_t> record = scope.world.sent[0];
            scope.world.sent.clear();
            uint32_t words[2];
            std::memcpy(words, record.data(), 8);
            EXPECT_EQ(words[0], row.code);
            EXPECT_EQ(words[1], requestId);
            std::string why;
            EXPECT_FALSE(GamePeerGuildLayout(true, row.code)->Encode(record, &why).empty()) << why;
        }
    }
    // 187 is for rank 5 exactly: a rank past the top is no leader.
    scope.context->ownRank = 6;
    GuCliRequest187(u"Tolvaric", 1);
    EXPECT_TRUE(scope.world.sent.empty());
    // Leaving the guild needs no rank; an invitation slot that holds none
    // answers 17.
    scope.context->ownRank = 0;
    scope.TakeUi();
    GuCliRequestLeaveGuild(41);
    ASSERT_EQ(scope.world.sent.size(), 1u);
    EXPECT_EQ(scope.world.sent[0], (std::vector<uint8_t>{194, 0, 0, 0, 41, 0, 0, 0}));
    GuCliRequest189(3, 42);
    GuCliRequest190(0, 43);
    EXPECT_EQ(scope.TakeUi(), (std::vector<GwUi>{{UI_MSG_GUILD_REQUEST_RESULT, {42, 17}},
                                                 {UI_MSG_GUILD_REQUEST_RESULT, {43, 17}}}));
    EXPECT_EQ(scope.world.sent.size(), 1u);
}

TEST(GuCliWire, TheSendTableHoldsEveryClientCodeOnce) {
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerGuildTable(true, &count);
    ASSERT_EQ(count, kGuMsgSendCount);
    const MsgLayout *layouts = GuCliMsgSendTable();
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(table[i].code, 186 + i);
        EXPECT_EQ(layouts[i].desc[0], 186 + i);
        EXPECT_EQ(layouts[i].count, GamePeerFields(table[i].notation).size() + 1) << table[i].code;
    }
}

}  // namespace
