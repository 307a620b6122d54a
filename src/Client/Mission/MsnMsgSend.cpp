// The mission unit's send side: the client layouts, one operation a code,
// and the channel registration of both tables.
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Mission/MsnMsgLayouts.h"
#include "Client/Mission/MsnMsgTables.h"
#include "Net/gc/GcApi.h"

namespace {

// Holds the mission client layouts and the operations that send them. Most operations build a
// stack record sized from the layout at compile time and pass it to CharMsgSend, which checks that
// it is full; 153 passes a value list instead. The table's stub slots are null because these
// layouts are only sent. MsnMsgRegisterChannel puts this table and the receive table on the game
// protocol.
#define MSN_SEND(code) \
    { kMsnSend##code, uint32_t(std::size(kMsnSend##code)), nullptr }
const MsgLayout kMsnSendTable[] = {
    MSN_SEND(142), MSN_SEND(143), MSN_SEND(144), MSN_SEND(145), MSN_SEND(146),
    MSN_SEND(147), MSN_SEND(148), MSN_SEND(150), MSN_SEND(151), MSN_SEND(152),
    MSN_SEND(153), MSN_SEND(154), MSN_SEND(155), MSN_SEND(156), MSN_SEND(157),
};
#undef MSN_SEND
// 142 to 148 give seven entries and 150 to 157 eight, 15 in all; there is no 149.
static_assert(std::size(kMsnSendTable) == kMsnMsgSendCount);
// For 145 that is the code word, 20 characters of two bytes and 8 raw bytes, 52 in all.
static_assert(CharMsgFixedBytes(kMsnSend145) == 4 + 40 + 8 && CharMsgFixedBytes(kMsnSend151) == 4 + 16);
static_assert(CharMsgFixedBytes(kMsnSend153) == 4 + 4 + kMsnKnownMapsBytes);

// The parameter accepts only a layout of exactly one descriptor, so one with fields cannot be sent
// empty by mistake.
template <const MsgFieldDesc (&Layout)[1]>
void MsnMsgSendEmpty() {
    CharMsgSend(CharMsgBuilder<CharMsgFixedBytes(Layout)>(Layout[0]));
}

// Only scalar fields: one word each.
template <const auto &Layout, typename... Words>
void MsnMsgSendWords(Words... words) {
    // Word 0 of the layout is the code, so three arguments need a layout of four descriptors and
    // make a 16-byte record.
    static_assert(sizeof...(Words) + 1 == std::size(Layout));
    CharMsgBuilder<CharMsgFixedBytes(Layout)> b(Layout[0]);
    (b.U32(uint32_t(words)), ...);
    CharMsgSend(b);
}

}  // namespace

void MsnMsgSend142() {
    MsnMsgSendEmpty<kMsnSend142>();
}

void MsnMsgSend143() {
    MsnMsgSendEmpty<kMsnSend143>();
}

void MsnMsgSend144() {
    MsnMsgSendEmpty<kMsnSend144>();
}

void MsnMsgSend145(const char16_t *name, const uint8_t *value) {
    CharMsgBuilder<CharMsgFixedBytes(kMsnSend145)> b(145);
    // The name keeps at most 19 characters and its terminator. A null name goes out as an empty
    // string, a null value as eight zero bytes.
    b.Wstr(name, 20).Blob(value, 8);
    CharMsgSend(b);
}

void MsnMsgSend147(uint32_t key, uint32_t byte) {
    MsnMsgSendWords<kMsnSend147>(key, byte);
}

void MsnMsgSend148(uint32_t gameId) {
    MsnMsgSendWords<kMsnSend148>(gameId);
}

void MsnMsgSend150() {
    MsnMsgSendEmpty<kMsnSend150>();
}

void MsnMsgSend151() {
    uint8_t machine[16];
    // The array starts uninitialised, so it has to be filled before Blob copies all 16 bytes.
    GcGetMachineRecord(machine);
    CharMsgBuilder<CharMsgFixedBytes(kMsnSend151)> b(151);
    b.Blob(machine, 16);
    CharMsgSend(b);
}

void MsnMsgSend152(uint32_t firstLanguage, uint32_t secondLanguage) {
    MsnMsgSendWords<kMsnSend152>(firstLanguage, secondLanguage);
}

void MsnMsgSend153(uint32_t count, const uint8_t *bytes) {
    ASSERTMSG(count <= kMsnKnownMapsBytes, "known-maps count above its room");
    // The field-list sender: the code, the count and a pointer to the bytes.
    const uintptr_t values[] = {153, count, reinterpret_cast<uintptr_t>(bytes)};
    // This path uses no CharMsgBuilder, so neither the full-record check nor the test send probe
    // sees message 153.
    CharMsgSendValues(values, uint32_t(std::size(values)));
}

void MsnMsgSend154(uint32_t mapId) {
    MsnMsgSendWords<kMsnSend154>(mapId);
}

void MsnMsgSend155(uint32_t language) {
    MsnMsgSendWords<kMsnSend155>(language);
}

void MsnMsgSend156(uint32_t language) {
    MsnMsgSendWords<kMsnSend156>(language);
}

void MsnMsgSend157(uint32_t tournamentId, uint32_t listIndex, uint32_t lastValue) {
    MsnMsgSendWords<kMsnSend157>(tournamentId, listIndex, lastValue);
}

const MsgLayout *MsnMsgSendTable() {
    return kMsnSendTable;
}

void MsnMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    // One receive layout stands for both tables, since they are registered together. A missing
    // channel and a channel without this layout both count as not present.
    const bool present = channel && MsgChannelRecvLayout(channel, kMsnRecv173[0]);
    // The release has to follow the lookup, which still uses the acquired channel.
    if (channel)
        MsgChannelRelease(channel);
    if (!present)
        MsgChannelRegister(kCharMsgProtocol, 0, MsnMsgSendTable(), kMsnMsgSendCount, MsnMsgRecvTable(),
                           kMsnMsgRecvCount);
}
