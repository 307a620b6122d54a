// The cinematic unit: the layouts of server codes 0x100-0x107 and client
// code 105, the receive stubs (each runs its handler and keeps the
// connection), the skip request and the channel registration.
#include <iterator>

#include "Client/Cinematic/CiCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Msg/CharMsgRead.h"

namespace {

// Binds the cinematic message codes to their field layouts and to the handlers that take the
// decoded fields. A receive row joins a layout to a stub built at compile time, which hands the
// fields to the test probe when one is set and otherwise to the handler. CiCliMsgRegisterChannel
// puts both tables on the protocol's channel, and CiCliMsgSend105 takes its code from the layout
// that the send table registers.
constexpr MsgFieldDesc kCiRecv100[] = {0x100};
constexpr MsgFieldDesc kCiRecv101[] = {0x101, kCharMsgInt8, kCharMsgInt8};
constexpr MsgFieldDesc kCiRecv102[] = {0x102, kCharMsgInt8};
constexpr MsgFieldDesc kCiRecv103[] = {0x103, kCharMsgInt8};
constexpr MsgFieldDesc kCiRecv104[] = {0x104, kCharMsgInt32, kCharMsgInt16, CharMsgWstr(kCiCliNameChars)};
constexpr MsgFieldDesc kCiRecv105[] = {0x105};
constexpr MsgFieldDesc kCiRecv106[] = {0x106, CharMsgCount1(kCiCliChunkBytes), kCharMsgData};
constexpr MsgFieldDesc kCiRecv107[] = {0x107};
// The first element of a layout is its message code. This one is decimal 105, a different number
// from the 0x105 in kCiRecv105.
constexpr MsgFieldDesc kCiSend105[] = {105};

#if VD_TEST_BUILD
CiCliMsgProbe g_ciMsgProbe = nullptr;

// The cinematic stubs pass only the generic shapes.
struct CiMsgProbeExtra {};

template <typename Handler, typename... Fields>
bool CiMsgProbed(Handler handler, Fields... fields) {
    return CharMsgProbeCall<CiMsgProbeExtra>(g_ciMsgProbe, handler, fields...);
}
#else
template <typename Handler, typename... Fields>
constexpr bool CiMsgProbed(Handler, Fields...) {
    return false;
}
#endif

struct CiMsgProbe {
    template <typename Handler, typename... Fields>
    static bool Take(Handler handler, Fields... fields) {
        return CiMsgProbed(handler, fields...);
    }
};

// Pasting one number into all three names keeps a row's layout, length and handler in step:
// CI_RECV(106) yields kCiRecv106, its length 3 and CiCliOnMsg106.
#define CI_RECV(code)                                                                                         \
    {                                                                                                         \
        kCiRecv##code, uint32_t(std::size(kCiRecv##code)),                                                    \
            CharMsgReadStub<CiMsgProbe, kCiRecv##code, uint32_t(std::size(kCiRecv##code)), CiCliOnMsg##code> \
    }
// Row order matters: CiCliMsgRegisterChannel takes row 7 to be the one for kCiRecv107.
constexpr MsgLayout kCiRecvTable[] = {
    CI_RECV(100), CI_RECV(101), CI_RECV(102), CI_RECV(103), CI_RECV(104), CI_RECV(105), CI_RECV(106), CI_RECV(107),
};
#undef CI_RECV
static_assert(std::size(kCiRecvTable) == 8);
static_assert(CharMsgLargestRecord(kCiRecvTable) <= kMsgLayoutMaxRecord, "a record the message layer takes");

constexpr MsgLayout kCiSendTable[] = {{kCiSend105, uint32_t(std::size(kCiSend105)), nullptr}};

}  // namespace

void CiCliMsgSend105() {
    CharMsgSend(CharMsgBuilder<CharMsgFixedBytes(kCiSend105)>(kCiSend105[0]));
}

void CiCliMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    const MsgLayout *present = channel ? MsgChannelRecvLayout(channel, kCiRecv107[0]) : nullptr;
    // One code answers for the whole table, since the rows are registered in a single call.
    // Comparing the handler means a different layout under the same code does not count as ours; a
    // null channel also leads to registration.
    const bool registered = present && present->handler == kCiRecvTable[7].handler;
    if (channel)
        MsgChannelRelease(channel);
    if (!registered)
        MsgChannelRegister(kCharMsgProtocol, 0, kCiSendTable, uint32_t(std::size(kCiSendTable)), kCiRecvTable,
                           uint32_t(std::size(kCiRecvTable)));
}

#if VD_TEST_BUILD
void CiCliMsgSetProbeForTest(CiCliMsgProbe probe) {
    g_ciMsgProbe = probe;
}
#endif
