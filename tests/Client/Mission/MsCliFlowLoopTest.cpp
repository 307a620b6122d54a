// The game flow on loopback: the auth server answers the travel request with
// the game server's address, the game server scripts the map entry, the map
// load and the entered-map message, and the client's messages, UI messages,
// rejoin record and leave-game reset are checked; then the server drops the
// connection, and the rejoin record leads back to the same server.
#include <cstring>
#include <string>
#include <vector>

#include "../../Net/gc/GcFixture.h"
#include "Base/os/Path.h"
#include "Base/rtl/Time.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsCliFlow.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"

using namespace gctest;

namespace {

constexpr uint32_t kLoopMap = 40;
constexpr uint32_t kLoopKind = 6;
constexpr uint32_t kLoopWordA = 0x77;
constexpr uint32_t kLoopFileId = 0x20304;
const uint8_t kLoopCharKey[16] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,
                                  0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF};

std::vector<std::string> g_loopEvents;

void LoopNote(std::string line) {
    g_loopEvents.push_back(std::move(line));
}

void LoopUi(uint32_t code, uintptr_t data) {
    const auto *w = reinterpret_cast<const uint32_t *>(data);
    std::string line = "ui " + std::to_string(code - 0x10000000);
    switch (code) {
    case UI_MSG_LOAD_SCREEN_SHOW:
        line += " " + std::to_string(w[0]) + " " + std::to_string(w[1]) + " " + std::to_string(w[2]);
        break;
    case UI_MSG_RECONNECT_SHOW:
    case UI_MSG_GAME_LEAVE:
        line += " " + std::to_string(w[0]);
        break;
    case UI_MSG_MAP_LOAD_BEGIN: {
        const auto *m = reinterpret_cast<const MsCliMapLoadMsg *>(data);
        line += " " + std::to_string(m->mapId) + " " + std::to_string(m->block->requestFlag);
        break;
    }
    default:
        break;
    }
    LoopNote(line);
}

uint32_t LoopMapType(uint32_t mapId) {
    return mapId == kLoopMap ? 14 : MsCliFlowRealWorld().mapType(mapId);
}

uint32_t LoopPrefs(uint32_t index) {
    return index == 10 ? 3 : 2;
}

bool LoopWrite(const uint8_t *bytes, uint32_t size) {
    LoopNote("rejoin write");
    return MsCliFlowRealWorld().writeRejoin(bytes, size);
}

void LoopDelete() {
    LoopNote("rejoin delete");
    MsCliFlowRealWorld().deleteRejoin();
}

const char *const kLoopResetNames[kMsCliResetSteps] = {"acct", "cine", "comm",  "party",
                                                       "char", "item", "guild", "trade"};
template <uint32_t N>
void LoopReset() {
    LoopNote(std::string("reset ") + kLoopResetNames[N]);
    MsCliFlowRealWorld().resets[N]();
}

MsCliFlowWorld LoopWorld() {
    MsCliFlowWorld w = MsCliFlowRealWorld();
    w.mapType = LoopMapType;
    w.prefEnum = LoopPrefs;
    w.writeRejoin = LoopWrite;
    w.deleteRejoin = LoopDelete;
    void (*const recorders[kMsCliResetSteps])() = {LoopReset<0>, LoopReset<1>, LoopReset<2>, LoopReset<3>,
                                                   LoopReset<4>, LoopReset<5>, LoopReset<6>, LoopReset<7>};
    memcpy(w.resets, recorders, sizeof w.resets);
    return w;
}

uint32_t Bits(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

class MsCliFlowLoop : public GcFixture {
protected:
    void SetUp() override {
        MsCliModuleRegister();
        AcctCliModuleRegister();
        ChCliModuleRegister();
        g_loopEvents.clear();
        GcFixture::SetUp();
    }
    void TearDown() override {
        InContext([] { MsCliFlowSetWorldForTest(nullptr); });
        GcFixture::TearDown();
    }
    std::string Dump() {
        std::string out = " notices:";
        for (uint32_t c : Codes())
            out += " " + std::to_string(c);
        out += " events:";
        for (const std::string &e : g_loopEvents)
            out += " [" + e + "]";
        return out;
    }
    // The client on the auth server at the port: the mission unit's tables,
    // the recording worlds, the character's key, the flow attached.
    void StartClient(uint16_t authPort) {
        Start(authPort);
        InContext([&] {
            MsnMsgRegisterChannel();
            world = MsCliRealWorld();
            world.postUi = LoopUi;
            MsCliSetWorldForTest(&world);
            MsCliFlowSetWorldForTest(&flowWorld);
            MsCliSetCharacterKey(kLoopCharKey);
            MsCliGameAttach();
        });
    }
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> out;
        out.swap(g_loopEvents);
        return out;
    }
    MsCliFlowWorld flowWorld = LoopWorld();
    MsCliWorld world{};
};

TEST_F(MsCliFlowLoop, TravelEntersPlaysLosesTheServerAndRejoinsIt) {
    AuthPeer auth(Ip(1));
    AuthPeer game(Ip(5), auth.Port());
    const ExeNetAddr gameAddr = Addr(5, auth.Port());
    MsgPeerBytes addrBytes(24);
    memcpy(addrBytes.data(), &gameAddr, 24);

    // The auth server: the first request is the travel request (kind 1 goes
    // as message 41 with service kind 11); its answer names the game server.
    auth.Add(
        Opening() +
        std::vector<MsgPeerStep>{
            MsgPeerExpect(41),
            MsgPeerSend(AuthRecord(9).Int(1).Int(kLoopKind).Int(kLoopMap).Blob(addrBytes.data(), 24).Int(kLoopWordA)),
            MsgPeerDrain()});
    // The game server checks the opening record of both connects: the same
    // server, map and words, no login key, no instance, option word 5.
    const uint8_t zeros[16] = {};
    game.SetRole(0, LoginRoadOpening64(kLoopKind, kLoopMap, kLoopWordA, zeros, zeros, 0, 5));
    const uint8_t serverTime[8] = {0, 0, 0x10, 0, 0, 0, 0, 0};
    game.Add({MsgPeerSend(AuthRecord(0x19b).Int(3).Int(kLoopMap).Int(0).Int(2).Int(1).Int(0)), MsgPeerExpect(152),
              MsgPeerSend(AuthRecord(0x197)
                              .Int(kLoopFileId)
                              .Int(Bits(10.0f))
                              .Int(Bits(-20.0f))
                              .Int(1)
                              .Int(64)
                              .Int(9)
                              .Blob(serverTime, 8)),
              MsgPeerExpect(151), MsgPeerSend(AuthRecord(0x190)), MsgPeerExpect(153), MsgPeerClose()});
    // The rejoin: the server asks for the plain ready message.
    game.Add({MsgPeerSend(AuthRecord(0x18b)), MsgPeerExpect(143), MsgPeerSend(AuthRecord(0x190)), MsgPeerExpect(9),
              MsgPeerExpectEnd()});

    InContext([] { MsnMsgRegisterChannel(); });
    auth.Start();
    game.Start();
    StartClient(auth.Port());
    ASSERT_TRUE(WaitFor([&] { return AuthStatus() == 0; })) << auth.Errors();

    InContext([] { MsCliRequestEnter(5); });
    ASSERT_TRUE(WaitFor([&] { return game.Done(0); })) << game.Errors() << auth.Errors() << Dump();
    EXPECT_EQ(game.Errors(), "");
    ASSERT_TRUE(WaitFor([&] { return Has(kGcNotifyGameClosed); })) << "the lost connection is told";
    Settle(50);

    // The client's messages, as the server read them.
    const std::vector<MsgPeerBytes> &sent = game.Session(0)->Records();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Word(sent[0], 0) & 0x7FFF, 152u);
    EXPECT_EQ(Word(sent[0], 4), 3u) << "the first language";
    EXPECT_EQ(Word(sent[0], 8), 2u) << "the second language";
    EXPECT_EQ(Word(sent[1], 0) & 0x7FFF, 151u);
    uint8_t machine[16];
    InContext([&] { GcGetMachineRecord(machine); });
    ASSERT_GE(sent[1].size(), 20u);
    EXPECT_EQ(memcmp(sent[1].data() + 4, machine, 16), 0) << "the machine record";
    EXPECT_EQ(Word(sent[2], 0) & 0x7FFF, 153u);
    EXPECT_EQ(Word(sent[2], 4), 112u) << "the known-maps set";

    // The UI messages in order, the record written at 0x190 and once more
    // at the loss, then the reset in order.
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"ui 270 40 0 1", "ui 271 0", "ui 149 40 1", "rejoin write", "rejoin write",
                                        "ui 269 7", "reset acct", "reset cine", "reset comm", "reset party",
                                        "reset char", "reset item", "reset guild", "reset trade"}));

    // The record, field by field.
    InContext([&] {
        EXPECT_EQ(MsCliIsInGame(), 0u);
        EXPECT_EQ(MsCliGetMapId(), kMsCliMapNone);
        uint8_t bytes[kMsCliRejoinBytes + 1] = {};
        const uint32_t size = MsCliFlowRealWorld().readRejoin(bytes, sizeof bytes);
        ASSERT_EQ(size, kMsCliRejoinBytes);
        MsCliRejoinRecord r{};
        ASSERT_EQ(MsCliRejoinDecode(bytes, size, ProductGetBuild(), TimeGetMinutes(), &r), 1u);
        EXPECT_EQ(r.serviceKind, kLoopKind);
        EXPECT_EQ(r.mapId, kLoopMap);
        EXPECT_EQ(r.flag, 1u);
        EXPECT_EQ(memcmp(r.address, &gameAddr, 24), 0);
        EXPECT_EQ(r.wordA, kLoopWordA);
        EXPECT_EQ(r.wordB, 5u);
        EXPECT_EQ(memcmp(r.key, kLoopCharKey, 16), 0);
        EXPECT_EQ(MsCliRejoinMatches(kLoopCharKey), 1u);
    });

    // The rejoin connects to the same server (its opening record checked by
    // the server), without the travel load screen.
    uint32_t rejoined = 0;
    InContext([&] { rejoined = MsCliRejoin(); });
    EXPECT_EQ(rejoined, 1u);
    ASSERT_TRUE(WaitFor([&] { return game.SessionsPast(2) >= 2; })) << game.Errors();
    ASSERT_TRUE(WaitFor([&] {
        uint32_t saving = 0;
        InContext([&] { saving = MsCliGetContext()->gameFlags & kMsCliGameRejoinSaving; });
        return saving != 0;
    }));
    int left = 0;
    InContext([&] { left = MsCliLeaveGame(); });
    EXPECT_EQ(left, 1);
    Advance(4000);
    ASSERT_TRUE(WaitFor([&] { return game.Done(1); })) << game.Errors() << Dump();
    EXPECT_EQ(game.Errors(), "");
    ASSERT_TRUE(WaitFor([&] { return GcGetGameConn() == nullptr; }));
    Settle(50);
    // After 0x18b the record is not kept: deleted at 0x190 and at the close.
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"ui 270 40 0 0", "ui 271 0", "rejoin delete", "rejoin delete", "ui 269 1",
                                        "reset acct", "reset cine", "reset comm", "reset party", "reset char",
                                        "reset item", "reset guild", "reset trade"}));

    // Detaching outside a game resets nothing and deletes the record.
    InContext([] { MsCliGameDetach(); });
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"rejoin delete"});
    EXPECT_EQ(game.Accepted(), 2u);
    EXPECT_EQ(auth.Errors(), "");
}

// The front end's play request travels as the redirect: the auth server's
// record carries its region where the redirect names the district, the
// district number where it names the target and the district's language
// where it names the connect word; the service kind is the map type's
// (type 14 with the connect flag: 1).
TEST_F(MsCliFlowLoop, APlayRequestPutsRegionDistrictAndLanguageOnTheWire) {
    AuthPeer auth(Ip(1));
    const std::vector<MsgPeerStep> opening = Opening();
    struct Case {
        int32_t region;
        uint32_t district;
        int32_t language;
        int32_t regionSent;  // -3 keeps the auth server's current region (0 here)
    };
    const Case cases[] = {{-2, 3, 4, -2}, {2, 0, -1, 2}, {-3, 7, 17, 0}};
    std::vector<MsgPeerStep> script = opening;
    uint32_t serial = 1;
    for (const Case &c : cases)
        script.push_back(MsgPeerExpect(41, AuthRecord(41 | 0x8000)
                                               .Int(serial++)
                                               .Int(1)
                                               .Int(kLoopMap)
                                               .Int(c.district)
                                               .Int(uint32_t(c.regionSent))
                                               .Int(uint32_t(c.language))));
    script.push_back(MsgPeerDrain());
    auth.Add(script);
    InContext([] { MsnMsgRegisterChannel(); });
    auth.Start();
    StartClient(auth.Port());
    ASSERT_TRUE(WaitFor([&] { return AuthStatus() == 0; })) << auth.Errors();
    uint32_t step = 0;
    for (const Case &c : cases) {
        InContext([&] {
            const uint32_t kind = MsCliGetMapServiceKind(kLoopMap, MsCliGetMapConnectFlag(kLoopMap));
            // Unanswered, each request gives way to the next.
            MsCliRedirectMission(kind, kLoopMap, c.region, c.district, c.language);
        });
        ++step;
        ASSERT_TRUE(WaitFor([&] { return auth.SessionsPast(uint32_t(opening.size()) + step) >= 1; }))
            << auth.Errors() << Dump();
    }
    EXPECT_EQ(auth.Errors(), "");
}

}  // namespace
