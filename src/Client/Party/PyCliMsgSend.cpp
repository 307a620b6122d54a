// The party unit's send side: the client layouts 159-185, the record each
// request sends, the channel registration of both tables and the module's
// registration of its context slot and search list.
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Client/Party/PyCliInt.h"
#include "Client/Party/PyCliMsg.h"
#include "Client/Party/PyCliMsgLayouts.h"
#include "Client/Party/PyCliSearch.h"

namespace {

#define PY_SEND(code) \
    { kPySend##code, uint32_t(std::size(kPySend##code)), nullptr }
const MsgLayout kPySendTable[] = {
    PY_SEND(159), PY_SEND(160), PY_SEND(161), PY_SEND(162), PY_SEND(163), PY_SEND(164), PY_SEND(165),
    PY_SEND(166), PY_SEND(167), PY_SEND(168), PY_SEND(169), PY_SEND(170), PY_SEND(171), PY_SEND(172),
    PY_SEND(173), PY_SEND(174), PY_SEND(175), PY_SEND(176), PY_SEND(177), PY_SEND(178), PY_SEND(179),
    PY_SEND(180), PY_SEND(181), PY_SEND(182), PY_SEND(183), PY_SEND(184), PY_SEND(185),
};
#undef PY_SEND
static_assert(std::size(kPySendTable) == kPyCliMsgSendCount);

// The layout of a client code; fatal for a code the unit does not send
// with that many fields (a caller's fault).
void PyMsgCheckShape(uint32_t code, uint32_t fields) {
    ASSERTMSG(code >= 159 && code < 159 + kPyCliMsgSendCount, "not a party client code");
    const MsgLayout &layout = kPySendTable[code - 159];
    ASSERTMSG(layout.count == fields + 1, "party client code sent with another shape");
    for (uint32_t i = 1; i < layout.count; ++i)
        ASSERTMSG(MsgFieldTypeOf(layout.desc[i]) == MsgFieldTypeOf(kCharMsgInt8), "a scalar field");
}

template <uint32_t Bytes>
void PyMsgSend(const CharMsgBuilder<Bytes> &record) {
    ASSERTMSG(record.Size() == Bytes, "send record not full");
    PyCliGetContext()->world->send(record.Size(), record.Data());
}

}  // namespace

const MsgLayout *PyCliMsgSendTable() {
    return kPySendTable;
}

void PyCliMsgSendEmpty(uint32_t code) {
    PyMsgCheckShape(code, 0);
    PyMsgSend(CharMsgBuilder<4>(code));
}

void PyCliMsgSendWord(uint32_t code, uint32_t value) {
    PyMsgCheckShape(code, 1);
    CharMsgBuilder<8> b(code);
    b.U32(value);
    PyMsgSend(b);
}

void PyCliMsgSend168(const char16_t *name) {
    CharMsgBuilder<CharMsgFixedBytes(kPySend168)> b(168);
    b.Wstr(name, MsgFieldSizeOf(kPySend168[1]));
    PyMsgSend(b);
}

void PyCliMsgSend171(uint32_t index, const char16_t *text) {
    CharMsgBuilder<CharMsgFixedBytes(kPySend171)> b(171);
    b.U32(index).Wstr(text, MsgFieldSizeOf(kPySend171[2]));
    PyMsgSend(b);
}

void PyCliMsgSend173(uint32_t mapId, uint32_t value, uint32_t flag) {
    CharMsgBuilder<CharMsgFixedBytes(kPySend173)> b(173);
    b.U32(mapId).U32(value).U32(flag);
    PyMsgSend(b);
}

void PyCliMsgSend177(uint32_t value, const char16_t *text, uint32_t id) {
    CharMsgBuilder<CharMsgFixedBytes(kPySend177)> b(177);
    b.U32(value).Wstr(text, MsgFieldSizeOf(kPySend177[2])).U32(id);
    PyMsgSend(b);
}

void PyCliMsgSend183(const uint8_t block[16], uint32_t byte) {
    CharMsgBuilder<CharMsgFixedBytes(kPySend183)> b(183);
    b.Blob(block, MsgFieldSizeOf(kPySend183[1])).U32(byte);
    PyMsgSend(b);
}

void PyCliMsgSend184(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    CharMsgBuilder<CharMsgFixedBytes(kPySend184)> r(184);
    r.U32(a).U32(b).U32(c).U32(d).U32(e);
    PyMsgSend(r);
}

void PyCliMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    const bool present = channel && MsgChannelRecvLayout(channel, kPyRecv1b4[0]);
    if (channel)
        MsgChannelRelease(channel);
    if (!present)
        MsgChannelRegister(kCharMsgProtocol, 0, PyCliMsgSendTable(), kPyCliMsgSendCount, PyCliMsgRecvTable(),
                           kPyMsgRecvCount);
}

void PyCliModuleRegister() {
    // Start-up runs on one thread, before the first context is made.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    static const PyCliSearchHooks kSearchHooks = {PyCliSearchCreate, PyCliSearchReset, PyCliSearchDestroy};
    PyCliSetSearchHooks(&kSearchHooks);
    PropRegisterCreate(kPyCliPropSlot, PyCliContextCreate);
    PropRegisterDestroy(kPyCliPropSlot, PyCliContextDestroy);
}
