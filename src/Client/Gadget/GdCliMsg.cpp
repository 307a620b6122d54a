// The gadget unit: the layouts of server codes 0x10a-0x118, their receive
// stubs (each runs its handler and keeps the connection) and the channel
// registration. The client sends no gadget message.
#include <iterator>

#include "Client/Gadget/GdCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Msg/CharMsgRead.h"

namespace {

// Binds each server code to its field layout and handler, and registers the resulting table on the
// game protocol. Each layout starts with the code itself, followed by the fields in the order of
// the handler's parameters; a stub made from layout and handler reads the fields and passes them
// on. In the test build a probe can take the fields instead.
constexpr MsgFieldDesc kGdRecv10a[] = {0x10a, kCharMsgU32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8,
                                       CharMsgWstr(kGdCliNameChars)};
constexpr MsgFieldDesc kGdRecv10b[] = {0x10b, kCharMsgU32};
constexpr MsgFieldDesc kGdRecv10c[] = {0x10c, kCharMsgInt32, CharMsgWstr(kGdCliTextChars)};
constexpr MsgFieldDesc kGdRecv10d[] = {0x10d, kCharMsgInt8, CharMsgWstr(kGdCliTextChars), kCharMsgInt32,
                                       kCharMsgInt16};
constexpr MsgFieldDesc kGdRecv10e[] = {0x10e, CharMsgWstr(kGdCliTextChars)};
constexpr MsgFieldDesc kGdRecv10f[] = {0x10f, kCharMsgInt32};
constexpr MsgFieldDesc kGdRecv110[] = {0x110, kCharMsgInt32};
constexpr MsgFieldDesc kGdRecv111[] = {0x111, kCharMsgInt16, kCharMsgInt8, kCharMsgInt32};
constexpr MsgFieldDesc kGdRecv112[] = {0x112, kCharMsgInt16, kCharMsgInt8};
constexpr MsgFieldDesc kGdRecv113[] = {0x113, kCharMsgInt16, kCharMsgInt32};
constexpr MsgFieldDesc kGdRecv114[] = {0x114, kCharMsgInt16, kCharMsgInt32, kCharMsgInt32};
constexpr MsgFieldDesc kGdRecv115[] = {0x115, kCharMsgInt32, kCharMsgInt8};
constexpr MsgFieldDesc kGdRecv116[] = {0x116, kCharMsgInt32, CharMsgWstr(kGdCliNameChars)};
constexpr MsgFieldDesc kGdRecv117[] = {0x117, kCharMsgInt32, kCharMsgInt32};
constexpr MsgFieldDesc kGdRecv118[] = {0x118, kCharMsgInt32, kCharMsgInt32};

#if VD_TEST_BUILD
GdCliMsgProbe g_gdMsgProbe = nullptr;

// The gadget stubs pass only the generic shapes.
struct GdMsgProbeExtra {};

template <typename Handler, typename... Fields>
bool GdMsgProbed(Handler handler, Fields... fields) {
    return CharMsgProbeCall<GdMsgProbeExtra>(g_gdMsgProbe, handler, fields...);
}
#else
// Outside the test build there is no probe; the constant false lets the stubs go on to their
// handlers.
template <typename Handler, typename... Fields>
constexpr bool GdMsgProbed(Handler, Fields...) {
    return false;
}
#endif

// Wraps the probe function in a type, since the stub template takes its probe as a type argument.
struct GdMsgProbe {
    template <typename Handler, typename... Fields>
    static bool Take(Handler handler, Fields... fields) {
        return GdMsgProbed(handler, fields...);
    }
};

// The code is pasted as text into both names, so GD_RECV(10a) pairs kGdRecv10a with GdCliOnMsg10a
// and a layout cannot be joined to another code's handler.
#define GD_RECV(code)                                                                                         \
    {                                                                                                         \
        kGdRecv##code, uint32_t(std::size(kGdRecv##code)),                                                    \
            CharMsgReadStub<GdMsgProbe, kGdRecv##code, uint32_t(std::size(kGdRecv##code)), GdCliOnMsg##code> \
    }
// Keep 118 as the last entry: the registration check below compares the handler at index 14.
constexpr MsgLayout kGdRecvTable[] = {
    GD_RECV(10a), GD_RECV(10b), GD_RECV(10c), GD_RECV(10d), GD_RECV(10e), GD_RECV(10f), GD_RECV(110), GD_RECV(111),
    GD_RECV(112), GD_RECV(113), GD_RECV(114), GD_RECV(115), GD_RECV(116), GD_RECV(117), GD_RECV(118),
};
#undef GD_RECV
static_assert(std::size(kGdRecvTable) == 15);
// Checked at build time, so a layout that grows too large stops the build instead of failing when
// messages arrive.
static_assert(CharMsgLargestRecord(kGdRecvTable) <= kMsgLayoutMaxRecord, "a record the message layer takes");

}  // namespace

void GdCliMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    // One code stands for the whole table, as all entries are registered together. Element 0 of a
    // layout is its message code, here 0x118.
    const MsgLayout *present = channel ? MsgChannelRecvLayout(channel, kGdRecv118[0]) : nullptr;
    // Comparing the handler, not just the presence of a layout, shows that the entry is this
    // table's own. Without a channel this is false and the table is registered.
    const bool registered = present && present->handler == kGdRecvTable[14].handler;
    if (channel)
        MsgChannelRelease(channel);
    if (!registered)
        MsgChannelRegister(kCharMsgProtocol, 0, nullptr, 0, kGdRecvTable, uint32_t(std::size(kGdRecvTable)));
}

#if VD_TEST_BUILD
void GdCliMsgSetProbeForTest(GdCliMsgProbe probe) {
    g_gdMsgProbe = probe;
}
#endif
