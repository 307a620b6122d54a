// The character unit: the game connection its sends go to, and the channel
// registration of its two tables (the stubs in CharMsgRecv.cpp, the send
// operations in CharMsgSend.cpp).
#include "Client/Char/CharMsg.h"

#include "Base/rtl/Log.h"
#include "Client/Char/CharMsgLayouts.h"
#include "Client/Char/CharMsgTables.h"
#include "Net/gc/GcApi.h"

namespace {

#if VD_TEST_BUILD
MsgConn *g_charMsgTestConn = nullptr;
void (*g_charMsgSendProbe)(uint32_t size, const MsgRecord *record) = nullptr;
#endif

// The game connection sends go to; null (logged) while there is none.
MsgConn *CharMsgConn(const char *what, uint32_t code) {
    MsgConn *conn = GcGetGameConn();
#if VD_TEST_BUILD
    if (g_charMsgTestConn)
        conn = g_charMsgTestConn;
#endif
    if (!conn)
        LogPrintf(2, "%s: message %u without a game connection dropped", what, code);
    return conn;
}

}  // namespace

void CharMsgSendRecord(uint32_t size, const MsgRecord *record) {
#if VD_TEST_BUILD
    if (g_charMsgSendProbe) {
        g_charMsgSendProbe(size, record);
        return;
    }
#endif
    if (MsgConn *conn = CharMsgConn("CharMsgSendRecord", CharMsgCode(record)))
        MsgConnSend(conn, size, record);
}

void CharMsgSendValues(const uintptr_t *values, uint32_t count) {
    if (MsgConn *conn = CharMsgConn("CharMsgSendValues", uint32_t(values[0])))
        MsgConnSendFields(conn, values, count);
}

#if VD_TEST_BUILD
void CharMsgSetConnForTest(MsgConn *conn) {
    g_charMsgTestConn = conn;
}

void CharMsgSetSendProbeForTest(void (*probe)(uint32_t size, const MsgRecord *record)) {
    g_charMsgSendProbe = probe;
}
#endif

void CharMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    const bool present = channel && MsgChannelRecvLayout(channel, kCharRecv31[0]);
    if (channel)
        MsgChannelRelease(channel);
    if (!present)
        MsgChannelRegister(kCharMsgProtocol, 0, CharMsgSendTable(), kCharMsgSendCount, CharMsgRecvTable(),
                           kCharMsgRecvCount);
}
