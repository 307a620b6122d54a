// The character unit: the layouts of the character client's game messages,
// their receive stubs and send operations, and the channel registration.
// This draft's codes: the vitals and morale messages (server 0x9d, 0x9e,
// 0xa0, 0xa1, 0xa3, 0xa4, 0xf1, 0xf2) and the facing message (client 70).
#include "Client/Char/CharMsg.h"

#include <iterator>

#include "Base/rtl/Log.h"
#include "Client/Char/ChCliMsg.h"
#include "Net/gc/GcApi.h"

namespace {

#if VD_TEST_BUILD
MsgConn *g_charMsgTestConn = nullptr;
#endif

// ---------------------------------------------------------------------------
// Layouts: static data, each checked at compile time against the record its
// stub reads or its send operation builds.
// ---------------------------------------------------------------------------
constexpr MsgFieldDesc kRecv9d[] = {0x9d, kCharMsgU32, kCharMsgInt32};
constexpr MsgFieldDesc kRecv9e[] = {0x9e, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
constexpr MsgFieldDesc kRecva0[] = {0xa0, kCharMsgInt32, kCharMsgU32, kCharMsgInt32};
constexpr MsgFieldDesc kRecva1[] = {0xa1, kCharMsgInt32, kCharMsgU32, kCharMsgU32, kCharMsgInt32};
constexpr MsgFieldDesc kRecva3[] = {0xa3, kCharMsgInt32, kCharMsgU32, kCharMsgInt32};
constexpr MsgFieldDesc kRecva4[] = {0xa4, kCharMsgInt32, kCharMsgU32, kCharMsgU32, kCharMsgInt32};
constexpr MsgFieldDesc kRecvf1[] = {0xf1, kCharMsgU32, kCharMsgInt32};
constexpr MsgFieldDesc kRecvf2[] = {0xf2, kCharMsgU32, kCharMsgInt32};
constexpr MsgFieldDesc kSend70[] = {70, kCharMsgInt32, kCharMsgInt32};

static_assert(CharMsgFixedBytes(kRecv9d) == 12 && CharMsgFixedBytes(kRecv9e) == 16);
static_assert(CharMsgFixedBytes(kRecva0) == 16 && CharMsgFixedBytes(kRecva1) == 20);
static_assert(CharMsgFixedBytes(kRecva3) == 16 && CharMsgFixedBytes(kRecva4) == 20);
static_assert(CharMsgFixedBytes(kRecvf1) == 12 && CharMsgFixedBytes(kRecvf2) == 12);
static_assert(CharMsgFixedBytes(kSend70) == 12);

// ---------------------------------------------------------------------------
// Receive stubs: the fields in layout order to the handler; 1 always (0
// would make the layer take the message for undecodable).
// ---------------------------------------------------------------------------
template <const MsgFieldDesc *Layout, uint32_t Count>
CharMsgRecord View(const void *record) {
    return CharMsgRecord(record, CharMsgRecordBytes(Layout, Count));
}
#define CHAR_MSG_VIEW(layout) View<layout, uint32_t(std::size(layout))>(record)

// (agent, word): 0x9d, 0xf1, 0xf2.
template <const MsgFieldDesc *Layout, void (*Handler)(uint32_t, uint32_t)>
int StubAgentWord(const void *record, void *) {
    CharMsgRecord r = View<Layout, 3>(record);
    r.U32();
    const uint32_t agentId = r.U32();
    Handler(agentId, r.U32());
    return 1;
}

int Stub9e(const void *record, void *) {
    CharMsgRecord r = CHAR_MSG_VIEW(kRecv9e);
    r.U32();
    const uint32_t agentId = r.U32();
    const float value = r.Float();
    ChCliOnMsg9e(agentId, value, r.Float());
    return 1;
}

// {kind, agent, [second,] value}: 0xa0 and 0xa1 share a handler, as do 0xa3
// and 0xa4; the shorter form passes 0 for the field it lacks.
template <uint32_t WideCode, void (*Handler)(uint32_t, uint32_t, uint32_t, uint32_t)>
int StubAgentStat(const void *record, void *) {
    const bool wide = CharMsgCode(record) == WideCode;
    CharMsgRecord r = wide ? CHAR_MSG_VIEW(kRecva1) : CHAR_MSG_VIEW(kRecva0);
    r.U32();
    const uint32_t kind = r.U32();
    const uint32_t agentId = r.U32();
    const uint32_t second = wide ? r.U32() : 0;
    Handler(kind, agentId, second, r.U32());
    return 1;
}
static_assert(CharMsgFixedBytes(kRecva0) == CharMsgFixedBytes(kRecva3) &&
                  CharMsgFixedBytes(kRecva1) == CharMsgFixedBytes(kRecva4),
              "the value messages read with the stat messages' views");
#undef CHAR_MSG_VIEW

#define CHAR_MSG_LAYOUT(layout, stub) {layout, uint32_t(std::size(layout)), stub}
const MsgLayout kCharRecvTable[] = {
    CHAR_MSG_LAYOUT(kRecv9d, (StubAgentWord<kRecv9d, ChCliOnMsg9d>)),
    CHAR_MSG_LAYOUT(kRecv9e, Stub9e),
    CHAR_MSG_LAYOUT(kRecva0, (StubAgentStat<0xa1, ChCliOnMsga0>)),
    CHAR_MSG_LAYOUT(kRecva1, (StubAgentStat<0xa1, ChCliOnMsga0>)),
    CHAR_MSG_LAYOUT(kRecva3, (StubAgentStat<0xa4, ChCliOnMsga3>)),
    CHAR_MSG_LAYOUT(kRecva4, (StubAgentStat<0xa4, ChCliOnMsga3>)),
    CHAR_MSG_LAYOUT(kRecvf1, (StubAgentWord<kRecvf1, ChCliOnMsgf1>)),
    CHAR_MSG_LAYOUT(kRecvf2, (StubAgentWord<kRecvf2, ChCliOnMsgf2>)),
};
const MsgLayout kCharSendTable[] = {
    CHAR_MSG_LAYOUT(kSend70, nullptr),
};
static_assert(std::size(kCharRecvTable) == 8 && std::size(kCharSendTable) == 1, "this draft's codes");
#undef CHAR_MSG_LAYOUT

}  // namespace

void CharMsgSendRecord(uint32_t size, const MsgRecord *record) {
    MsgConn *conn = GcGetGameConn();
#if VD_TEST_BUILD
    if (g_charMsgTestConn)
        conn = g_charMsgTestConn;
#endif
    if (!conn) {
        LogPrintf(2, "CharMsgSendRecord: message %u without a game connection dropped", CharMsgCode(record));
        return;
    }
    MsgConnSend(conn, size, record);
}

#if VD_TEST_BUILD
void CharMsgSetConnForTest(MsgConn *conn) {
    g_charMsgTestConn = conn;
}
#endif

void CharMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    const bool present = channel && MsgChannelRecvLayout(channel, kRecv9d[0]);
    if (channel)
        MsgChannelRelease(channel);
    if (!present)
        MsgChannelRegister(kCharMsgProtocol, 0, kCharSendTable, uint32_t(std::size(kCharSendTable)), kCharRecvTable,
                           uint32_t(std::size(kCharRecvTable)));
}

void CharMsgSend70(float angle, float fraction) {
    CharMsgBuilder<CharMsgFixedBytes(kSend70)> record(kSend70[0]);
    record.Float(angle).Float(fraction);
    CharMsgSend(record);
}
