// The vitals and morale messages through the character unit's registered
// stubs: what they change, and what a hostile server cannot make them do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChCliFakeWorld.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliMsg.h"
#include "GamePeerCodec.h"
#include "TestSupport/TestSupport.h"

namespace {

// Runs a record through the stub the unit registered for its code, as the
// message layer would; the stub's answer.
int DeliverStat(const std::vector<uint8_t> &record) {
    CharMsgRegisterChannel();
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    EXPECT_NE(channel, nullptr);
    uint32_t code;
    std::memcpy(&code, record.data(), 4);
    const MsgLayout *layout = MsgChannelRecvLayout(channel, code);
    MsgChannelRelease(channel);
    EXPECT_NE(layout, nullptr) << code;
    // The layer hands over a record at its full size.
    std::vector<uint8_t> full(record);
    full.resize(CharMsgRecordBytes(layout->desc, layout->count), 0);
    return layout ? layout->handler(full.data(), nullptr) : 0;
}

uint32_t StatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

std::vector<uint8_t> StatRec(std::initializer_list<uint32_t> words) {
    GamePeerRecord r(*words.begin());
    for (auto it = words.begin() + 1; it != words.end(); ++it)
        r.U32(*it);
    return r.bytes;
}

TEST(ChCliVitals, StatMessagesDriveTheAgentsPools) {
    ChCliScope scope;
    ChFakeWorld &fake = scope.fake;
    fake.now = 1000;
    EXPECT_EQ(DeliverStat(StatRec({0xa1, 41, 5, 0, 300})), 1);  // pools 0 and 1 to 300, full
    EXPECT_EQ(DeliverStat(StatRec({0xa0, 42, 5, 120})), 1);     // pool 2 to 120
    ASSERT_GT(scope.context->vitals.count, 5u);
    ChCliAgentVitals &v = scope.context->vitals[5];
    EXPECT_EQ(v.pools[0].value, 300.0f);
    EXPECT_EQ(v.pools[2].max, 120.0f);
    EXPECT_EQ(DeliverStat(StatRec({0x9e, 5, StatBits(0.5f), StatBits(0.1f)})), 1);  // pool 1 at 150, +30 a second
    fake.now = 3000;
    EXPECT_NEAR(CharPoolValueAt(&v.pools[1], fake.now), 210.0f, 1e-3);
    EXPECT_EQ(DeliverStat(StatRec({0xa4, 33, 5, 0, StatBits(0.25f)})), 1);  // pool 0 at a quarter
    EXPECT_EQ(v.pools[0].value, 75.0f);
    EXPECT_EQ(v.pools[0].time, 3000u);
    EXPECT_EQ(DeliverStat(StatRec({0xf2, 5, 0x10})), 1);  // disabled: everything empty
    EXPECT_EQ(v.flags, 0x10u);
    EXPECT_EQ(CharPoolValueAt(&v.pools[1], 9000), 0.0f);

    fake.ui.clear();
    EXPECT_EQ(DeliverStat(StatRec({0x9d, 7, 0xFFFFFFF6u})), 1);
    EXPECT_EQ(ChCliMoraleTableGet(scope.context, 7), 0xFFFFFFF6u);
    ASSERT_EQ(fake.ui.size(), 1u);
    EXPECT_EQ(fake.ui[0].first, UI_MSG_AGENT_MORALE);
}

TEST(ChCliVitals, HostileFieldsAreLoggedAndDropped) {
    struct Case {
        const char *what;
        std::vector<uint8_t> record;
        const char *handler;
    } cases[] = {
        {"a fraction of 1.5", StatRec({0xa3, 33, 5, StatBits(1.5f)}), "ChCliOnMsga3"},
        {"a fraction that is no number", StatRec({0xa4, 34, 5, 0, 0x7FC00000u}), "ChCliOnMsga3"},
        {"an infinite rate", StatRec({0xa3, 44, 5, 0x7F800000u}), "ChCliOnMsga3"},
        {"a maximum of 0", StatRec({0xa0, 41, 5, 0}), "ChCliOnMsga0"},
        {"a maximum of 0 for pool 2", StatRec({0xa1, 42, 5, 9, 0}), "ChCliOnMsga0"},
        {"a pool value that is no number", StatRec({0x9e, 5, 0xFFC00000u, StatBits(0.1f)}), "ChCliOnMsg9e"},
        {"an agent id of 0xFFFFFFF0", StatRec({0x9e, 0xFFFFFFF0u, StatBits(0.5f), 0}), "ChCliOnMsg9e"},
        {"an agent id past the tables' bound", StatRec({0xa0, 41, kChCliMaxTableIndex, 10}), "ChCliOnMsga0"},
        {"a huge agent id's stat", StatRec({0xa3, 33, 0xFFFFFFF0u, StatBits(0.5f)}), "ChCliOnMsga3"},
        {"a huge agent id's flags", StatRec({0xf1, 0xFFFFFFF0u, 0x10}), "ChCliOnMsgf1"},
        {"a huge agent id's morale", StatRec({0x9d, 0xFFFFFFF0u, 3}), "ChCliOnMsg9d"},
    };
    for (const Case &c : cases) {
        ChCliScope scope;
        // Agent 5 exists with known vitals; nothing may change them.
        ASSERT_EQ(DeliverStat(StatRec({0xa0, 41, 5, 100})), 1);
        const ChCliAgentVitals before = scope.context->vitals[5];
        const uint32_t count = scope.context->vitals.count;
        scope.fake.ui.clear();
        LogCapture log;
        EXPECT_EQ(DeliverStat(c.record), 1) << c.what << ": the connection stays";
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(c.handler), std::string::npos) << c.what << ": " << lines;
        EXPECT_EQ(std::memcmp(&before, &scope.context->vitals[5], sizeof before), 0) << c.what;
        EXPECT_EQ(scope.context->vitals.count, count) << c.what << ": no growth";
        EXPECT_TRUE(scope.fake.ui.empty()) << c.what;
        EXPECT_EQ(ChCliMoraleTableGet(scope.context, 0xFFFFFFF0u), 0u) << c.what;
    }
}

}  // namespace
