// The vitals and morale messages through the character unit's registered
// stubs: what they change, and what a hostile server cannot make them do.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChCliFakeWorld.h"
#include "ChCliTableScope.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharMsgUnit.h"
#include "GamePeerCodec.h"
#include "Net/Msg/MsgPriv.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/UiMsgRecorder.h"

namespace {

// The loopback game server's notation of the vitals messages.
const GamePeerLayout &PeerLayout(uint32_t code) {
    // Codes 0x9d to 0xf2 are messages the client receives; 70 is one it sends, listed so the
    // facing test can decode it. A new test message needs its row here first.
    static const GamePeerLayout layouts[] = {
        {0x9d, "u32, int32"},        {0x9e, "u32, int32, int32"},        {0xa0, "int32, u32, int32"},
        {0xa1, "int32, u32, u32, int32"}, {0xa3, "int32, u32, int32"}, {0xa4, "int32, u32, u32, int32"},
        {0xf1, "u32, int32"},        {0xf2, "u32, int32"},               {70, "int32, int32"},
    };
    for (const GamePeerLayout &l : layouts)
        if (l.Code() == code)
            return l;
    // A code without a row ends the test with an exception, so a record is not encoded with
    // another message's layout.
    throw std::invalid_argument("no layout");
}

// The peer encodes the records into one window; the message layer decodes
// it with the unit's registered layouts and runs their stubs. 1 while the
// connection stays.
int DeliverStat(const std::vector<std::vector<uint8_t>> &records) {
    // The decoder reads straight from this buffer, so it has to live until MsgConnDecode returns.
    // Putting several records into one window shows whether a message leaves the reader exactly at
    // the start of the next.
    std::vector<uint8_t> wire;
    for (const std::vector<uint8_t> &record : records) {
        uint32_t code;
        // A record starts with its message code as a 32-bit word, which picks the layout for the
        // rest.
        std::memcpy(&code, record.data(), 4);
        std::string why;
        const std::vector<uint8_t> one = PeerLayout(code).Encode(record, &why);
        EXPECT_FALSE(one.empty()) << why;
        wire.insert(wire.end(), one.begin(), one.end());
    }
    MsgConn *conn = ChCliKeyedGameConn();
    conn->reader.next = wire.data();
    conn->reader.end = wire.data() + wire.size();
    const int ok = MsgConnDecode(conn, nullptr);
    // Each delivery has a connection of its own, so state carried from one call to the next lives
    // in the context and not in the connection.
    MsgConnDestroy(conn, 0, 0);
    return ok;
}
int DeliverStat(const std::vector<uint8_t> &record) {
    return DeliverStat(std::vector<std::vector<uint8_t>>{record});
}

// Copies the bits of a float unchanged into a record word, since the layouts carry fractions and
// rates as int32. 0.5f becomes 0x3F000000, where a numeric cast would give 0.
uint32_t StatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The first word is the message code and the others are its fields, one word each: {0xa0, 42, 5,
// 120} makes a record of 16 bytes. The list must not be empty, because its first word is read
// unconditionally.
std::vector<uint8_t> StatRec(std::initializer_list<uint32_t> words) {
    GamePeerRecord r(*words.begin());
    for (auto it = words.begin() + 1; it != words.end(); ++it)
        r.U32(*it);
    return r.bytes;
}

TEST(ChCliVitals, StatMessagesDriveTheAgentsPools) {
    ChCliScope scope;
    ChFakeWorld &fake = scope.fake;
    // Pool values depend on time, so the test sets the clock by hand. The times are in
    // milliseconds: 1000 here and 3000 below are two seconds apart.
    fake.now = 1000;
    EXPECT_EQ(DeliverStat(StatRec({0xa1, 41, 5, 0, 300})), 1);  // pools 0 and 1 to 300, full
    EXPECT_EQ(DeliverStat(StatRec({0xa0, 42, 5, 120})), 1);     // pool 2 to 120
    ASSERT_GT(scope.context->vitals.count, 5u);
    // This reference points into the vitals table, which can move when it grows. The messages up
    // to the last use of v name agent 5, whose entry exists; agent 6 comes only after that.
    ChCliAgentVitals &v = scope.context->vitals[5];
    EXPECT_EQ(v.pools[0].value, 300.0f);
    EXPECT_EQ(v.pools[2].max, 120.0f);
    EXPECT_EQ(DeliverStat(StatRec({0x9e, 5, StatBits(0.5f), StatBits(0.1f)})), 1);  // pool 1 at 150, +30 a second
    fake.now = 3000;
    // The pool started at 0.5 * 300 = 150 and gains 0.1 * 300 = 30 a second, so two seconds later
    // it stands at 150 + 2 * 30 = 210. Reading the value needs no new message.
    EXPECT_NEAR(CharPoolValueAt(&v.pools[1], fake.now), 210.0f, 1e-3);
    EXPECT_EQ(DeliverStat(StatRec({0xa4, 33, 5, 0, StatBits(0.25f)})), 1);  // pool 0 at a quarter
    // 0.25 * 300 = 75: the message carries a fraction of the maximum, and the pool stores the
    // resulting amount.
    EXPECT_EQ(v.pools[0].value, 75.0f);
    // A new value also restarts the pool's clock, or the time since the older message would be
    // counted again.
    EXPECT_EQ(v.pools[0].time, 3000u);
    EXPECT_EQ(DeliverStat(StatRec({0xf2, 5, 0x10})), 1);  // disabled: everything empty
    EXPECT_EQ(v.flags, 0x10u);
    // Asked six seconds after the flags arrived, so a rate that was still running would show as a
    // value above 0.
    EXPECT_EQ(CharPoolValueAt(&v.pools[1], 9000), 0.0f);

    // The windows hear of morale and of stat kind 48, each {agent, value}.
    UiMsgRecorder ui;
    ui.Words<UI_MSG_AGENT_MORALE>(2).Words<UI_MSG_AGENT_STAT_48>(2);
    const UiMsgRecorder::Current current(&ui);
    // A copy keeps the other hooks of the fake world and replaces just the one that posts to the
    // windows.
    ChCliWorld world = *scope.context->world;
    world.postUi = UiMsgRecorder::PostToCurrent;
    scope.context->world = &world;
    // 0xFFFFFFF6 is -10 as a signed number; the table and the window both get the word unchanged.
    EXPECT_EQ(DeliverStat(StatRec({0x9d, 7, 0xFFFFFFF6u})), 1);
    EXPECT_EQ(ChCliMoraleTableGet(scope.context, 7), 0xFFFFFFF6u);
    EXPECT_EQ(DeliverStat(StatRec({0xa0, 48, 6, 12})), 1);
    EXPECT_EQ(DeliverStat(StatRec({0xa1, 47, 6, 3, 12})), 1);
    // Three messages leave two rows: stat kind 47 posts neither of the recorded messages.
    EXPECT_EQ(ui.Take(), (UiRows{{UI_MSG_AGENT_MORALE, {7, 0xFFFFFFF6u}}, {UI_MSG_AGENT_STAT_48, {6, 12}}}));
}

TEST(ChCliVitals, HostileFieldsAreLoggedAndDropped) {
    // The handler is the name expected in the log. Codes 0xa3 and 0xa4 share one handler and so do
    // 0xa0 and 0xa1, so a long form is logged under the name of the short one.
    struct Case {
        const char *what;
        std::vector<uint8_t> record;
        // 0x7FC00000 and 0xFFC00000 are NaN bit patterns and 0x7F800000 is infinity. A rate of
        // 1e37 is finite by itself, but times the maximum of 100 it is 1e39, past the largest
        // float of about 3.4e38. kChCliMaxTableIndex is itself refused, so the last usable id is
        // one below it.
        const char *handler;
    } cases[] = {
        {"a fraction of 1.5", StatRec({0xa3, 33, 5, StatBits(1.5f)}), "ChCliOnMsga3"},
        {"a fraction that is no number", StatRec({0xa4, 34, 5, 0, 0x7FC00000u}), "ChCliOnMsga3"},
        {"an infinite rate", StatRec({0xa3, 44, 5, 0x7F800000u}), "ChCliOnMsga3"},
        {"a maximum of 0", StatRec({0xa0, 41, 5, 0}), "ChCliOnMsga0"},
        {"a maximum of 0 for pool 2", StatRec({0xa1, 42, 5, 9, 0}), "ChCliOnMsga0"},
        {"a pool value that is no number", StatRec({0x9e, 5, 0xFFC00000u, StatBits(0.1f)}), "ChCliOnMsg9e"},
        {"a pool rate that overflows the maximum", StatRec({0x9e, 5, 0, StatBits(1e37f)}), "ChCliOnMsg9e"},
        {"a stat rate that overflows the maximum", StatRec({0xa3, 43, 5, StatBits(1e37f)}), "ChCliOnMsga3"},
        {"an agent id of 0xFFFFFFF0", StatRec({0x9e, 0xFFFFFFF0u, StatBits(0.5f), 0}), "ChCliOnMsg9e"},
        {"an agent id past the tables' bound", StatRec({0xa0, 41, kChCliMaxTableIndex, 10}), "ChCliOnMsga0"},
        {"a huge agent id's stat", StatRec({0xa3, 33, 0xFFFFFFF0u, StatBits(0.5f)}), "ChCliOnMsga3"},
        {"a huge agent id's flags", StatRec({0xf1, 0xFFFFFFF0u, 0x10}), "ChCliOnMsgf1"},
        {"a huge agent id's morale", StatRec({0x9d, 0xFFFFFFF0u, 3}), "ChCliOnMsg9d"},
    };
    for (const Case &c : cases) {
        // A fresh scope for each case keeps the rows independent of their order.
        ChCliScope scope;
        // Agent 5 exists with known vitals; nothing may change them.
        ASSERT_EQ(DeliverStat(StatRec({0xa0, 41, 5, 100})), 1);
        const ChCliAgentVitals before = scope.context->vitals[5];
        const uint32_t count = scope.context->vitals.count;
        // The setup message may have posted to the windows as well; clearing here lets the count
        // below cover just the two messages under test.
        scope.fake.ui.clear();
        LogCapture log;
        // The message after the dropped one is still decoded and handled.
        EXPECT_EQ(DeliverStat({c.record, StatRec({0x9d, 9, 1})}), 1) << c.what << ": the connection stays";
        EXPECT_EQ(ChCliMoraleTableGet(scope.context, 9), 1u) << c.what;
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(c.handler), std::string::npos) << c.what << ": " << lines;
        // Comparing the raw bytes catches a change in any field of the entry, including those the
        // test does not name.
        EXPECT_EQ(std::memcmp(&before, &scope.context->vitals[5], sizeof before), 0) << c.what;
        EXPECT_EQ(scope.context->vitals.count, count) << c.what << ": no growth";
        EXPECT_EQ(scope.fake.ui.size(), 1u) << c.what << ": the next message's morale alone";
        // Asking for an id the table does not hold answers 0. In the morale case a stored 3 would
        // show here.
        EXPECT_EQ(ChCliMoraleTableGet(scope.context, 0xFFFFFFF0u), 0u) << c.what;
    }
}

TEST(ChCliVitals, FacingMessageIsTheFullRecordThePeerReads) {
    MsgConn *conn = ChCliKeyedGameConn();
    CharMsgSetConnForTest(conn);
    CharMsgSend70(-1.25f, 0.5f);
    // The unit has to let go of the connection before it is destroyed, and the last send of this
    // test needs it to have none.
    CharMsgSetConnForTest(nullptr);
    std::vector<uint8_t> record;
    size_t used = 0;
    std::string why;
    ASSERT_TRUE(PeerLayout(70).Decode(conn->sendBuffer, conn->sendPos, &used, &record, &why)) << why;
    // The message takes up the whole send buffer, so nothing was written before or after it.
    EXPECT_EQ(used, conn->sendPos);
    EXPECT_EQ(record, GamePeerRecord(70).F32(-1.25f).F32(0.5f).bytes);
    MsgConnDestroy(conn, 0, 0);
    // Without a game connection nothing is sent and nothing asserts.
    LogCapture log;
    CharMsgSend70(1.0f, 1.0f);
    EXPECT_NE(log.Take().find("70"), std::string::npos);
}

}  // namespace
