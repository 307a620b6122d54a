// The message units' sends: the game connection every unit's records go to.
#include "Client/Msg/CharMsg.h"

#include "Base/rtl/Log.h"
#include "Net/gc/GcApi.h"

namespace {

#if VD_TEST_BUILD
// Passes finished records and value lists to the game connection, which is looked up again for
// each send, so no pointer to it is kept here. In test builds a substitute connection takes
// precedence over the real one.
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
    // The probe comes before the connection lookup, so a test sees records even when no connection
    // exists.
    if (g_charMsgSendProbe) {
        g_charMsgSendProbe(size, record);
        return;
    }
#endif
    if (MsgConn *conn = CharMsgConn("CharMsgSendRecord", CharMsgCode(record)))
        MsgConnSend(conn, size, record);
}

void CharMsgSendValues(const uintptr_t *values, uint32_t count) {
    // The list needs at least one entry, because values[0] is read as the code for the log.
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
