// The item unit's send side: the client layouts, one operation a code the
// requests send, the channel registration of both tables and the module's
// registration of its context slot.
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItCliMsg.h"
#include "Client/It/ItCliMsgLayouts.h"

namespace {

// Holds the layouts of the client messages and writes the messages themselves. Functions with only
// scalar arguments go through ItMsgSendWords, which checks the argument count against the layout
// at compile time; 112 and 140 carry arrays and fill a CharMsgBuilder by hand.
// ItCliMsgRegisterChannel puts this table and the receive table on the channel together and may be
// called repeatedly. ItCliModuleRegister hooks the creation and destruction of the item context to
// its property slot, once per run.
#define IT_SEND(code) \
    { kItSend##code, uint32_t(std::size(kItSend##code)), nullptr }
// The last member, which holds the reading stub in the receive table, is null here because these
// messages are only sent.
const MsgLayout kItSendTable[] = {
    IT_SEND(107), IT_SEND(108), IT_SEND(109), IT_SEND(110), IT_SEND(111), IT_SEND(112),
    IT_SEND(113), IT_SEND(114), IT_SEND(115), IT_SEND(116), IT_SEND(117), IT_SEND(118),
    IT_SEND(119), IT_SEND(120), IT_SEND(121), IT_SEND(122), IT_SEND(123), IT_SEND(125),
    IT_SEND(126), IT_SEND(127), IT_SEND(128), IT_SEND(129), IT_SEND(130), IT_SEND(131),
    IT_SEND(132), IT_SEND(133), IT_SEND(134), IT_SEND(135), IT_SEND(136), IT_SEND(137),
    IT_SEND(138), IT_SEND(139), IT_SEND(140), IT_SEND(141),
};
#undef IT_SEND
static_assert(std::size(kItSendTable) == kItMsgSendCount);
// The builder's size comes from the layout, so this pins it: header, item, count word and 4 ids of
// 4 bytes make 28 bytes.
static_assert(CharMsgFixedBytes(kItSend112) == 4 + 4 + 4 + 16, "112: the count word and room for four ids");
// Header 4, owner and pvpIndex 8, count word 4, four 16-bit values 8 and three closing words 12
// make 36 bytes.
static_assert(CharMsgFixedBytes(kItSend140) == 4 + 8 + 4 + 8 + 12, "140: the count word and room for four halves");

// Only scalar fields: one word each.
template <const auto &Layout, typename... Words>
void ItMsgSendWords(Words... words) {
    // Entry 0 of a layout is the message's own header, hence the + 1: the four arguments of 109
    // need a layout of five entries. A wrong argument count fails to build.
    static_assert(sizeof...(Words) + 1 == std::size(Layout));
    // The fold below writes the words from left to right, so the argument order of each
    // ItCliMsgSend function is the field order of its message.
    CharMsgBuilder<CharMsgFixedBytes(Layout)> b(Layout[0]);
    (b.U32(uint32_t(words)), ...);
    CharMsgSend(b);
}

}  // namespace

void ItCliMsgSend107(uint32_t item) {
    ItMsgSendWords<kItSend107>(item);
}

void ItCliMsgSend108(uint32_t itemA, uint32_t itemB, uint32_t value) {
    ItMsgSendWords<kItSend108>(itemA, itemB, value);
}

void ItCliMsgSend109(uint32_t item, uint32_t part, uint32_t bagId, uint32_t slot) {
    ItMsgSendWords<kItSend109>(item, part, bagId, slot);
}

void ItCliMsgSend111(uint32_t item) {
    ItMsgSendWords<kItSend111>(item);
}

void ItCliMsgSend113(uint32_t item, uint32_t indexPlusOne) {
    ItMsgSendWords<kItSend113>(item, indexPlusOne);
}

void ItCliMsgSend114(uint32_t item, uint32_t target) {
    ItMsgSendWords<kItSend114>(item, target);
}

void ItCliMsgSend115(uint32_t item, uint32_t value) {
    ItMsgSendWords<kItSend115>(item, value);
}

void ItCliMsgSend118(uint32_t item) {
    ItMsgSendWords<kItSend118>(item);
}

void ItCliMsgSend120(uint32_t item, uint32_t bagId, uint32_t slot) {
    ItMsgSendWords<kItSend120>(item, bagId, slot);
}

void ItCliMsgSend121(uint32_t bagId) {
    ItMsgSendWords<kItSend121>(bagId);
}

void ItCliMsgSend122(uint32_t a, uint32_t b) {
    ItMsgSendWords<kItSend122>(a, b);
}

void ItCliMsgSend123(uint32_t item, uint32_t count, uint32_t bagId, uint32_t slot) {
    ItMsgSendWords<kItSend123>(item, count, bagId, slot);
}

void ItCliMsgSend125(uint32_t agent, uint32_t itemA, uint32_t itemB) {
    ItMsgSendWords<kItSend125>(agent, itemA, itemB);
}

void ItCliMsgSend126() {
    ItMsgSendWords<kItSend126>();
}

void ItCliMsgSend127() {
    ItMsgSendWords<kItSend127>();
}

void ItCliMsgSend128() {
    ItMsgSendWords<kItSend128>();
}

void ItCliMsgSend129(uint32_t choice) {
    ItMsgSendWords<kItSend129>(choice);
}

void ItCliMsgSend130(uint32_t a, uint32_t b) {
    ItMsgSendWords<kItSend130>(a, b);
}

void ItCliMsgSend131(uint32_t item, uint32_t bagId, uint32_t slotPlusOne) {
    ItMsgSendWords<kItSend131>(item, bagId, slotPlusOne);
}

void ItCliMsgSend132(uint32_t item) {
    ItMsgSendWords<kItSend132>(item);
}

void ItCliMsgSend133(uint32_t choice, uint32_t item) {
    ItMsgSendWords<kItSend133>(choice, item);
}

void ItCliMsgSend134(uint32_t agent, uint32_t item) {
    ItMsgSendWords<kItSend134>(agent, item);
}

void ItCliMsgSend135() {
    ItMsgSendWords<kItSend135>();
}

void ItCliMsgSend136() {
    ItMsgSendWords<kItSend136>();
}

void ItCliMsgSend138(uint32_t a, uint32_t b) {
    ItMsgSendWords<kItSend138>(a, b);
}

void ItCliMsgSend139(uint32_t owner) {
    ItMsgSendWords<kItSend139>(owner);
}

void ItCliMsgSend112(uint32_t item, uint32_t count, const uint32_t *items) {
    CharMsgBuilder<CharMsgFixedBytes(kItSend112)> b(112);
    b.U32(item);
    // Room for four entries of 4 bytes each; the builder is sized for that maximum, whatever count
    // is passed. Message 140 uses the same call with 2-byte entries.
    b.Array(items, count, 4, 4, CharMsgOver::kFatal);
    CharMsgSend(b);
}

void ItCliMsgSend140(uint32_t owner, uint32_t pvpIndex, uint32_t count, const uint16_t *values, uint32_t c, uint32_t a,
                     uint32_t b) {
    CharMsgBuilder<CharMsgFixedBytes(kItSend140)> r(140);
    r.U32(owner).U32(pvpIndex);
    r.Array(values, count, 4, 2, CharMsgOver::kFatal);
    // The field order is c, a, b, matching the parameter list and not the alphabet.
    r.U32(c).U32(a).U32(b);
    CharMsgSend(r);
}

const MsgLayout *ItCliMsgSendTable() {
    return kItSendTable;
}

void ItCliMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    // Both tables go in with one call, so finding the first receive code, 138, shows that the
    // whole set is present. A null channel counts as not present.
    const bool present = channel && MsgChannelRecvLayout(channel, kItRecv138[0]);
    // The answer is already held in present, so the channel is given back before any registration
    // and is not used afterwards.
    if (channel)
        MsgChannelRelease(channel);
    if (!present)
        MsgChannelRegister(kCharMsgProtocol, 0, ItCliMsgSendTable(), kItMsgSendCount, ItCliMsgRecvTable(),
                           kItMsgRecvCount);
}

void ItCliModuleRegister() {
    // Start-up runs on one thread, before the first context is made. The
    // agent slot (2) is made before this one, so the item agent type can be
    // registered when the context is made.
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls below, so a repeated call returns without registering the slot's
    // functions twice.
    registered = true;
    AgModuleRegister();
    PropRegisterCreate(kItCliPropSlot, ItCliContextCreate);
    PropRegisterDestroy(kItCliPropSlot, ItCliContextDestroy);
}
