// The mission unit against the loopback game server's own table: every
// server message it can send reaches its own handler with the fields shaped
// as the handler expects, and every client message the client sends is the
// record the server reads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Msg/CharMsg.h"
#include "GamePeerBoundary.h"
#include "GamePeerMsnTable.h"
#include "MsCliFlowScope.h"
#include "MsCliScope.h"
#include "Net/gc/GcApi.h"
#include "TestSupport/TestSupport.h"

namespace {

struct MsnCall {
    const void *handler;
    std::vector<uint32_t> words;
};
std::vector<MsnCall> g_msnCalls;

void MsnProbe(const void *handler, const uint32_t *words, uint32_t count) {
    g_msnCalls.push_back({handler, std::vector<uint32_t>(words, words + count)});
}

// The codes whose handlers are built (the context's, the manifest's and
// the game flow's).
const std::set<uint32_t> kMsnBuiltHandlers = {
    0x173, 0x181, 0x182, 0x189, 0x191, 0x19b, 0x19c, 0x19d, 0x1a6, 0x1ac, 0x1ad, 0x1b2, 0x1b3,  // context
    0x198, 0x199, 0x19a, 0x1a1,                                                              // manifest
    0x18a, 0x18b, 0x18c, 0x18d, 0x18e, 0x190, 0x193, 0x196, 0x197, 0x1a7,                    // game flow
    0x184, 0x185, 0x186, 0x187, 0x188, 0x1a2, 0x1a3, 0x1a4, 0x1a5,                          // clock, progress
    0x19f, 0x1a0,                                                                             // observer mode
    0x1a8, 0x1a9, 0x1aa, 0x1ab, 0x1ae, 0x1af, 0x1b0,                                          // teams, scores
    0x174, 0x175, 0x176, 0x177, 0x178, 0x179, 0x17a, 0x17b, 0x17c, 0x17d, 0x17e,            // tournaments
    0x17f, 0x180, 0x192, 0x194, 0x195, 0x19e, 0x1b1,                                         // texts, feats
};

struct MsnMsgWire : testing::Test {
    MsnMsgWire() {
        g_msnCalls.clear();
        MsnMsgRegisterChannel();
        MsnMsgRegisterChannel();  // once only
    }
    ~MsnMsgWire() override { MsCliMsgSetProbeForTest(nullptr); }
};

TEST_F(MsnMsgWire, EveryServerMessageReachesItsOwnHandlerInItsShape) {
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerMsnTable(false, &count);
    ASSERT_EQ(count, 64u);
    std::set<uint32_t> codes;
    std::set<const void *> handlers;
    for (uint32_t i = 0; i < count; ++i) {
        const GamePeerCharEntry &e = table[i];
        SCOPED_TRACE(testing::Message() << "server message 0x" << std::hex << e.code << " (" << e.notation << ")");
        EXPECT_TRUE(e.code >= 0x173 && e.code <= 0x1b3 && e.code != 0x183);
        EXPECT_TRUE(codes.insert(e.code).second) << "listed twice";
        GamePeerRecord record(e.code);
        std::vector<uint32_t> flat;
        GamePeerBoundary(e.code, GamePeerFields(e.notation), 0, &record, &flat);
        std::string why;
        const std::vector<uint8_t> wire = GamePeerMsnLayout(false, e.code)->Encode(record.bytes, &why);
        ASSERT_FALSE(wire.empty()) << why;

        MsCliMsgSetProbeForTest(MsnProbe);
        g_msnCalls.clear();
        EXPECT_EQ(GamePeerDeliver(wire), 1) << "the unit's layout reads what the server wrote";
        ASSERT_EQ(g_msnCalls.size(), 1u);
        EXPECT_EQ(g_msnCalls[0].words, flat);
        handlers.insert(g_msnCalls[0].handler);

        // Then the handler itself, in a mission context: a pending one says
        // it dropped the message; 0x18f is accepted and nothing happens; a
        // built one does what its own tests check.
        MsCliMsgSetProbeForTest(nullptr);
        // The game flow's handlers reach the recording flow world, not the
        // event system's timers and the rejoin file.
        MsCliScope scope;
        MsCliFlowSetWorldForTest(&msflow::kRecordingWorld);
        LogCapture log;
        EXPECT_EQ(GamePeerDeliver(wire), 1) << "the connection stays";
        const std::string lines = log.Take();
        MsCliFlowSetWorldForTest(nullptr);
        if (kMsnBuiltHandlers.count(e.code)) {
            continue;
        } else if (e.code == 0x18f) {
            EXPECT_EQ(lines, "");
        } else {
            std::stringstream name;
            name << "MsCliOnMsg" << std::hex << e.code << ": server message 0x" << e.code << " dropped";
            EXPECT_NE(lines.find(name.str()), std::string::npos) << lines;
        }
    }
    EXPECT_EQ(handlers.size(), 64u) << "each code reaches its own handler";
}

// Counts past a layout's maximum stop the connection before any handler.
TEST_F(MsnMsgWire, CountsPastTheLayoutStopReceiving) {
    const struct {
        uint32_t code;
        std::vector<uint8_t> record;
    } cases[] = {
        {0x198, GamePeerRecord(0x198).U32(1025).Bytes(std::vector<uint8_t>(1025, 7)).bytes},
        {0x1a1,
         [] {
             GamePeerRecord r(0x1a1);
             r.U32(17);
             for (uint32_t i = 0; i < 17; ++i)
                 r.U32(i).U32(i);
             return r.bytes;
         }()},
    };
    MsCliMsgSetProbeForTest(MsnProbe);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<uint8_t> wire = GamePeerMsnLayout(false, c.code)->EncodeUnchecked(c.record);
        ASSERT_FALSE(wire.empty());
        EXPECT_EQ(GamePeerDeliver(wire), 0);
    }
    EXPECT_TRUE(g_msnCalls.empty());
}

struct MsnSendRow {
    uint32_t code;
    std::function<void()> send;
    std::vector<uint8_t> record;  // what the server reads
};

TEST(MsnMsgWireSend, EverySendIsTheRecordTheServerReads) {
    uint8_t machine[16];
    GcGetMachineRecord(machine);
    std::vector<uint8_t> known(kMsnKnownMapsBytes);
    for (size_t i = 0; i < known.size(); ++i)
        known[i] = uint8_t(0xFF - i);
    const uint8_t value8[8] = {0x80, 1, 2, 3, 4, 5, 6, 0xFF};
    const std::u16string long30(30, u'n');
    auto rec = [](uint32_t code) { return GamePeerRecord(code); };
    // Arguments carry bits above their field's width, which must not travel.
    const std::vector<MsnSendRow> rows = {
        {142, [] { MsnMsgSend142(); }, rec(142).bytes},
        {143, [] { MsnMsgSend143(); }, rec(143).bytes},
        {144, [] { MsnMsgSend144(); }, rec(144).bytes},
        {145, [&] { MsnMsgSend145(long30.c_str(), value8); },
         rec(145).Wstr(std::u16string(19, u'n'), 20).Bytes({value8, value8 + 8}).bytes},
        {145, [] { MsnMsgSend145(nullptr, nullptr); }, rec(145).Wstr(u"", 20).Bytes(std::vector<uint8_t>(8)).bytes},
        {147, [] { MsnMsgSend147(0x18001, 0x181); }, rec(147).U32(0x8001).U32(0x81).bytes},
        {148, [] { MsnMsgSend148(0x80000148); }, rec(148).U32(0x80000148).bytes},
        {150, [] { MsnMsgSend150(); }, rec(150).bytes},
        {151, [] { MsnMsgSend151(); }, rec(151).Bytes({machine, machine + 16}).bytes},
        {152, [] { MsnMsgSend152(0x112, 0x1FF); }, rec(152).U32(0x12).U32(0xFF).bytes},
        {153, [&] { MsnMsgSend153(kMsnKnownMapsBytes, known.data()); },
         rec(153).U32(kMsnKnownMapsBytes).Bytes(known).bytes},
        {154, [] { MsnMsgSend154(0x10364); }, rec(154).U32(0x364).bytes},
        {155, [] { MsnMsgSend155(0x180); }, rec(155).U32(0x80).bytes},
        {156, [] { MsnMsgSend156(0x102); }, rec(156).U32(0x2).bytes},
        {157, [] { MsnMsgSend157(0x80000157, 0x2FFFF, 0x1FE); }, rec(157).U32(0x80000157).U32(0xFFFF).U32(0xFE).bytes},
    };
    MsnMsgRegisterChannel();
    std::vector<uint8_t> plain;
    std::string why;
    ASSERT_TRUE(GamePeerCollectSends(
        kCharMsgProtocol,
        [&](MsgConn *conn) {
            CharMsgSetConnForTest(conn);
            for (const MsnSendRow &row : rows)
                row.send();
            // The known-maps set has no room past 112 bytes: nothing goes out.
            EXPECT_ASSERTS(MsnMsgSend153(kMsnKnownMapsBytes + 1, known.data()));
            CharMsgSetConnForTest(nullptr);
        },
        &plain, &why))
        << why;
    std::vector<GamePeerSent> sent;
    ASSERT_TRUE(GamePeerSplitSends(
        plain, 142, [](uint32_t code) { return GamePeerMsnLayout(true, code); }, &sent, &why))
        << why;
    ASSERT_EQ(sent.size(), rows.size()) << "nothing else was sent";
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(sent[i].code, rows[i].code);
        EXPECT_EQ(sent[i].record, rows[i].record) << "client message " << rows[i].code;
    }
}

}  // namespace
