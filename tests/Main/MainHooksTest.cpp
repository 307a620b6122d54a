#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/files/Riff.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Mission/MsCliClockApi.h"
#include "Client/Mission/MsCliFlowScope.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliScope.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliInt.h"
#include "Client/Party/PyCliScope.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliScore.h"
#include "Client/Char/ChCliTableScope.h"
#include "Client/It/ItCliScope.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Gr/GrApi.h"
#include "Game/View/GmViewInt.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/CpsInt.h"
#include "Main/MainApi.h"
#include "Main/MainHooksInt.h"
#include "../Net/gc/GcFixture.h"
#include "Net/download/DnBloat.h"
#include "TestSupport/TestSupport.h"
#include "Ui/UiGameApi.h"

namespace {

std::string Riff(uint32_t type) {
    HRiff riff = RiffCreate(type);
    CArray<uint8_t> out;
    RiffWrite(riff, &out);
    HandleClose(HandleOf(riff));
    return std::string(reinterpret_cast<const char *>(out.data), out.count);
}

// A frame system over a recording device beside a loaded preference store
// whose saves wait on timers nobody fires.
constexpr PrefSaveHooks kMainNoSaves = {[] { return 0u; }, [](uint32_t, float) {}, [](uint32_t) {}};

class MainPreferenceFrames : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kMainNoSaves);
        PrefLoad();
    }
    void TearDown() override {
        PrefSetFrameServices(nullptr);
        PrefResetForTest();
        PrefSetSaveHooksForTest(nullptr);
        FrFixture::TearDown();
    }
};

}  // namespace

// Once the program has wired them, a changed preference reaches the frames
// registered for its UI message with the item's index and value, and the
// key bindings become the frame system's key map, whose frames hear that it
// changed.
TEST_F(MainPreferenceFrames, ChangesAndKeyBindingsReachTheFrameSystem) {
    MainRegisterPreferenceHooks();
    const HFrame listener = Create(0, kA), bystander = Create(0, kB);
    FrRegisterMsg(listener, UI_MSG_PREF_FLAG);
    FrRegisterMsg(listener, kFrMsgKeyMapChanged);
    FrRegisterMsg(bystander, UI_MSG_PREF_ENUM);
    std::vector<std::pair<uint32_t, uint32_t>> heard;  // {index, value}
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id == UI_MSG_PREF_FLAG) {
            const auto *data = reinterpret_cast<const uint32_t *>(value);
            heard.push_back({data[0], data[1]});
        }
        return std::nullopt;
    };
    const uint32_t flipped = PrefGetFlag(kPrefFlagSoundEax) ? 0 : 1;
    PrefSetFlag(kPrefFlagSoundEax, flipped);
    EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, uint32_t>>{{kPrefFlagSoundEax, flipped}}));
    EXPECT_EQ(script.Of(UI_MSG_PREF_FLAG), (std::vector<std::string>{"1:" + std::to_string(listener)}));

    uint32_t bindings[kPrefKeyCount];
    for (uint32_t i = 0; i < kPrefKeyCount; ++i)
        bindings[i] = 0x200 + kPrefKeyCount - i;
    script.calls.clear();
    PrefSetKeyBindings(kPrefKeyCount, bindings);
    uint32_t map[kFrKeyCount] = {};
    FrGetKeyMap(kFrKeyCount, map);
    EXPECT_EQ(std::vector<uint32_t>(map, map + kFrKeyCount), std::vector<uint32_t>(bindings, bindings + kPrefKeyCount));
    EXPECT_EQ(script.Of(kFrMsgKeyMapChanged), (std::vector<std::string>{"1:" + std::to_string(listener)}));
}

// The composites list an NPC's model parts from the character client's own
// state: the NPC definition's model list without the entries the
// character's mask hides.
TEST(MainHooks, CompositesListAnNpcsModelPartsFromTheCharacterClient) {
    MainRegisterCompositeQueries();
    ChCliScope scope;
    scope.AddNpc(2, 0);
    scope.context->npcs[2].words = new CArray<uint32_t>(4);
    for (uint32_t model : {100u, 101u, 102u, 103u})
        ArrayPush(scope.context->npcs[2].words, model);
    ChCliCharacter *npc = scope.Spawn(20, kCharKeyNpc + 2);
    npc->npcListMask = 0b0010;
    std::vector<uint32_t> listed;
    uint32_t cursor = 0, id = 0;
    while (CpsQueries().enumCompositeData(20, &cursor, &id))
        listed.push_back(id);
    EXPECT_EQ(listed, (std::vector<uint32_t>{100, 102, 103}));
    ChCliPlayerTouch(scope.context, 6);
    scope.Spawn(22, kCharKeyPlayer + 6);
    cursor = 0;
    EXPECT_EQ(CpsQueries().enumCompositeData(22, &cursor, &id), 0u) << "a player has no NPC model list";
}

// The program's start-up hands the network the expanders of the modules
// above it; each kind then reaches its own module's answer.
TEST(MainHooks, EveryExpandableKindReachesItsModule) {
    MainRegisterNetworkHooks();
    struct Case {
        const char *what;
        std::string bytes;
        int failed;
    } cases[] = {
        {"texture no reader takes", "QTEX....", 1},
        {"terrain texture, counted as done", "QTTX....", 0},
        {"model 2", Riff(2), 0},
        {"client map without its header chunk: the map module refuses it", Riff(3), 1},
        {"model 5", Riff(5), 0},
        {"sound: nothing to do", Riff(8), 0},
        {"server map: never expanded", Riff(1), 1},
    };
    for (const Case &c : cases) {
        int failed = 7;
        CArray<uint8_t> out;
        DnBloat(0x77, static_cast<uint32_t>(c.bytes.size()), c.bytes.data(), &failed, &out, nullptr);
        EXPECT_EQ(failed, c.failed) << c.what;
        EXPECT_EQ(out.count, 0u) << c.what << ": kept as fetched";
    }
}

// Every context made after start-up holds the character client, which the
// agents' character type reaches.
TEST(MainHooks, ContextsMadeAfterStartUpHoldTheCharacterClient) {
    MainRegisterNetworkHooks();
    CPropContext *previous = PropGetContext();
    CPropContext *context = PropContextCreate(0);
    EXPECT_NE(context->slots[2], nullptr);
    EXPECT_NE(context->slots[11], nullptr);
    EXPECT_NE(context->slots[10], nullptr) << "the account client";
    PropContextDestroy(context);
    PropSetContext(previous);
}

// The client-state modules below the character and mission clients ask
// those through queries the start-up installs: without them a party never
// finds a player's agent or the current map, and the guild client never
// knows the character's name.
TEST(MainHooks, TheClientsLowerModulesReachTheModulesAboveThem) {
    MainRegisterNetworkHooks();
    const PyCliWorld &party = PyCliRealWorld();
    const GuCliWorld &guild = GuCliRealWorld();
    struct Case {
        const char *what;
        const void *installed;
        const void *expected;
    } cases[] = {
        {"a party's player agents", reinterpret_cast<const void *>(party.playerAgentId),
         reinterpret_cast<const void *>(&ChCliPlayerGetAgentId)},
        {"a party's current map", reinterpret_cast<const void *>(party.mapId),
         reinterpret_cast<const void *>(&MsCliGetMapId)},
        {"the tournament notice", reinterpret_cast<const void *>(party.tournamentNoticeChanged),
         reinterpret_cast<const void *>(&MsCliTournNotify)},
        {"the guild's character name", reinterpret_cast<const void *>(guild.playerName),
         reinterpret_cast<const void *>(&MsCliGetCharacterName)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.installed, c.expected) << c.what;
}

// The front end's play requests reach the mission client as its redirect:
// the service kind from the map's type (with the connect flag of types 2,
// 14 and 18), then the region, district and language in the redirect's
// district, target and connect word; a map no service kind serves, or none
// at all (877), is refused as the redirect refuses one.
TEST(MainHooks, PlayRequestsGoAsTheMissionClientsRedirect) {
    MainRegisterNetworkHooks();
    msflow::FlowScope scope;
    msflow::g_mapTypes = {{40, 14}, {41, 1}, {42, 30}};
    const uint8_t key[16] = {0x5A};
    MsCliSetCharacterKey(key);
    struct Case {
        const char *what;
        void (*play)();
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a rejoinable map, international districts", [] { MainPlayToMap(40, -2, 3, 4); },
         {"travel 1 40 3 -2 4 90 0"}},
        {"a plain map, any district", [] { MainPlayToMap(41, 2, 0, -1); }, {"travel 5 41 0 2 -1 90 0"}},
        {"a map no kind serves", [] { MainPlayToMap(42, 2, 0, -1); }, {"ui reconnect 17 0 0"}},
        {"no map", [] { MainPlayToMap(877, -3, 0, -1); }, {"ui reconnect 17 0 0"}},
        {"back from a keyed instance", [] { MainPlayReturn(); }, {"travel 1 0 0 -3 -1 90 0"}},
    };
    for (const Case &c : cases) {
        scope.Take();
        c.play();
        EXPECT_EQ(scope.Take(), c.lines) << c.what;
    }
}

// The game view's tick reaches the mission client once the program has
// wired the view's hooks: a bar moves by its rate over the tick.
TEST(MainHooks, TheViewsTickMovesTheMissionsProgressBars) {
    MsCliScope scope;
    const auto bits = [](float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    MsCliOnMsg1a2(0, u"Shrine", u"", 0xff, bits(0.5f), bits(0.25f), 1, 2);
    MainRegisterGameViewHooks();
    GmViewHook().missionTick(0.5f);
    MsCliProgressInfo info{};
    ASSERT_EQ(MsCliProgressGet(0, &info), 1u);
    EXPECT_FLOAT_EQ(info.level, 0.5f);
    GmViewSetHooks(GmViewHooks{});
}

// The view's questions to the observer, score, team and item clients are
// answered by those clients once the program has wired the view: the
// observer's pick goes out as its client message, the score chart's entry
// walks the filled columns, the watched parties are the team instance's
// entries (none outside one) and the auxiliary bag is the inventory's.
TEST(MainHooks, TheViewsObserverScoreTeamAndBagReadsReachTheirClients) {
    MainRegisterGameViewHooks();
    const GmViewHooks &h = GmViewHook();
    {
        ChTableScope scope;
        h.observeSelect(0);
        EXPECT_EQ(scope.table.sent, (std::vector<ChSent>{{37, {0}}}));
        uint32_t index = 0;
        EXPECT_EQ(h.charUsedEntryNext(&index), 0u) << "no score table yet";
        const uint32_t cells[6] = {1, 2, 3, 4, 5, 6};
        ASSERT_EQ(ChCliScoreSetAll(1, 0b1010, 6, cells), 1u);
        index = 0;
        EXPECT_EQ(h.charUsedEntryNext(&index), 1u);
        EXPECT_EQ(h.charUsedEntryNext(&index), 3u);
        EXPECT_EQ(h.charUsedEntryNext(&index), 0u);
    }
    {
        MsCliScope scope;
        scope.context->instanceType = 1;
        MsCliOnMsg1af(5, 0x101, 0x1, 2, 1, u"Wardens");
        MsCliOnMsg1af(9, 0x202, 0x1, 4, 2, u"Guard");
        EXPECT_EQ(h.observablePartyCount(), 2u);
        scope.context->instanceType = 0;
        EXPECT_EQ(h.observablePartyCount(), 0u) << "outside a team instance";
    }
    {
        ItCliScope scope;
        constexpr uint32_t kOwner = 7;
        EXPECT_EQ(h.accountHasBag(6), 0u) << "no inventory";
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        EXPECT_EQ(h.accountHasBag(6), 0u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, 3, 2, 103, 4, 0), 1u);
        EXPECT_EQ(h.accountHasBag(6), 1u);
        EXPECT_EQ(h.accountHasBag(5), 0u);
    }
    GmViewSetHooks(GmViewHooks{});
}

// Inside a game the party's travel messages go by the request's kind; the
// signed region and language travel as their low bytes.
TEST(MainHooks, PartyTravelSendsTheMessageOfTheRequestsKind) {
    PyCliScope scope;
    TravelRequest toMap = kUiTravelFresh;
    toMap.kind = kUiTravelToMap;
    toMap.mapId = 0x1234;
    toMap.region = -2;
    toMap.district = 7;
    toMap.language = -1;
    TravelRequest byKey = kUiTravelFresh;
    byKey.kind = kUiTravelByKey;
    for (uint32_t i = 0; i < 16; ++i)
        byKey.key[i] = uint8_t(i + 1);
    TravelRequest back = kUiTravelFresh;
    back.kind = kUiTravelReturn;
    struct Case {
        const char *what;
        const TravelRequest *request;
        uint32_t confirm;
        std::vector<std::vector<uint32_t>> sent;
    };
    const Case cases[] = {
        {"to a map", &toMap, 1, {{184, 0x1234, 0xFE, 7, 0xFF, 1}}},
        {"by key", &byKey, 0, {{183, 0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D, 0}}},
        {"back", &back, 1, {{185, 1}}},
        {"none", &kUiTravelFresh, 1, {}},
    };
    for (const Case &c : cases) {
        scope.fake.Clear();
        MainPartyTravel(c.request, c.confirm);
        EXPECT_EQ(scope.fake.sent, c.sent) << c.what;
    }
}

namespace {

class MainSummaryUpload : public gctest::GcFixture {};

}  // namespace

// The summary upload reaches the account server as the character's record
// (auth message 9) only for a character's name and key and a blob of at
// most 64 bytes: a longer one, or one without a character, stays home, so
// the server's copy stays.
TEST_F(MainSummaryUpload, OnlyACharactersSummaryOfAtMost64BytesGoesOut) {
    using namespace gctest;
    AuthPeer auth(Ip(1));
    const std::vector<MsgPeerStep> opening = Opening();
    std::vector<MsgPeerStep> script = opening;
    script.push_back(MsgPeerExpect(9, AuthRecord(9 | 0x8000).Int(1).Str(u"Hero", 20)));
    script.push_back(MsgPeerDrain());
    auth.Add(script);
    auth.Start();
    Start(auth.Port());
    ASSERT_TRUE(WaitFor([&] { return AuthStatus() == 0; })) << auth.Errors();
    const uint8_t key[16] = {1, 2, 3};
    uint8_t blob[65] = {6};
    InContext([&] {
        MainSendSummary(u"Hero", key, blob, 65);
        MainSendSummary(nullptr, key, blob, 20);
        MainSendSummary(u"Hero", nullptr, blob, 20);
        MainSendSummary(u"Hero", key, blob, 20);
    });
    ASSERT_TRUE(WaitFor([&] { return auth.SessionsPast(uint32_t(opening.size()) + 1) >= 1; })) << auth.Errors();
    EXPECT_EQ(auth.Errors(), "");
}

// The network monitor's key shows the device's performance overlay and
// hides it again; hiding leaves a debug-material mode a developer chose.
// The composite's equipment record as a summary's facts: the words in
// their places, and only what the summary's fields can hold counts as valid.
TEST(MainHooks, SummaryFactsTakeTheEquipmentRecordWithinTheSummarysWidths) {
    struct Case {
        const char *what;
        uint32_t count, item, dye, part, valid;
    };
    const Case cases[] = {
        {"two items", 2, 0xFFFF, 0xFFFF, 0xFF, 1},
        {"no items", 0, 0, 0, 0, 1},
        {"an item id wider than 16 bits", 2, 0x10000, 3, 43, 0},
        {"a dye wider than 16 bits", 2, 5, 0x10000, 43, 0},
        {"a colour part wider than 8 bits", 2, 5, 3, 0x100, 0},
        {"more items than a summary holds", 6, 5, 3, 43, 0},
    };
    for (const Case &c : cases) {
        uint32_t record[17] = {0xA1B2C3D4u, c.count};
        for (uint32_t i = 0; i < 5; ++i) {
            record[2 + i] = i == 1 ? c.item : 100 + i;
            record[7 + i] = i == 1 ? c.dye : 10 + i;
            record[12 + i] = i == 1 ? c.part : i;
        }
        UiSummaryFacts facts{};
        facts.campaign = 3;
        MainSummaryFactsOfEquipment(record, &facts);
        EXPECT_EQ(facts.appearance, 0xA1B2C3D4u) << c.what;
        EXPECT_EQ(facts.itemCount, c.count) << c.what;
        EXPECT_EQ(facts.itemsValid, c.valid) << c.what;
        EXPECT_EQ(facts.campaign, 3u) << c.what << ": not the equipment's to say";
        for (uint32_t i = 0; i < 5; ++i) {
            const bool used = i < c.count;
            EXPECT_EQ(facts.itemIds[i], used ? record[2 + i] : 0u) << c.what << " item " << i;
            EXPECT_EQ(facts.dyes[i], used ? record[7 + i] : 0u) << c.what << " item " << i;
            EXPECT_EQ(facts.extras[i], used ? record[12 + i] : 0u) << c.what << " item " << i;
        }
    }
    CpsSetCurrent(nullptr);
    UiSummaryFacts facts{};
    facts.level = 9;
    EXPECT_EQ(MainSummaryFacts(&facts), 0u) << "no current composite: no summary";
    EXPECT_EQ(facts.level, 9u);
}

TEST(MainHooks, TheMonitorShowsAndHidesOnlyThePerformanceOverlay) {
    GrRecorder backEnd;
    const HGrDevice device = GrRecordedDeviceOpen(backEnd);
    ASSERT_TRUE(device);
    MainShowPerfGraphs(1);
    EXPECT_EQ(GrDeviceGetDebugMode(device), 1u);
    MainShowPerfGraphs(0);
    EXPECT_EQ(GrDeviceGetDebugMode(device), 0u);
    GrDeviceSetDebugMode(device, 3);
    MainShowPerfGraphs(0);
    EXPECT_EQ(GrDeviceGetDebugMode(device), 3u) << "a debug-material mode is not the monitor's to end";
    MainShowPerfGraphs(1);
    EXPECT_EQ(GrDeviceGetDebugMode(device), 1u);
    GrRecordedDeviceClose(device);
}
