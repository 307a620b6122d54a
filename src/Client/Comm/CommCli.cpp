// The communication texts: chat lines with player names resolved, the ring
// of the last texts sent, message 106 out and 0x109 in.
#include <cstring>
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Comm/CommCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"

namespace {

// The record travels as an integer holding its address. CommCliPostText passes a local, so the
// record is gone once that function returns.
void CommRealPost(uint32_t code, const void *payload) {
    FrSendUiMsg(code, reinterpret_cast<uintptr_t>(payload), nullptr);
}

// The auth layer sends auth message 17 while its connection stands and
// does nothing otherwise.
void CommRealForward(const char16_t *text) {
    GcSendFilterText(text);
}

// Calls made through this table can be swapped in a test build. Sending message 106 is not among
// them and goes directly to CharMsgSend.
struct CommWorld {
    void (*postUi)(uint32_t code, const void *payload);
    const char16_t *(*displayName)(uint32_t playerNumber);
    void (*forwardText)(const char16_t *text);
};
// The players' names live in the character client, a floor above: the
// client's cross-module floor installs its look-up (CommCliInstallQueries);
// until then no player has a name.
const char16_t *CommNoDisplayName(uint32_t) {
    return nullptr;
}

// Not const, because CommCliInstallQueries replaces displayName in place.
CommWorld g_commRealWorld = {CommRealPost, CommNoDisplayName, CommRealForward};
const CommWorld *g_commWorld = &g_commRealWorld;

// Gives TextSubstitute a callback returning a TextString. The look-up is fetched at each call, so
// one installed later takes effect at once.
TextString CommDisplayName(uint32_t playerNumber) {
    return g_commWorld->displayName(playerNumber);
}

// The ring lives from program start to exit; its slots are owned copies.
struct CommRing {
    // Null marks an empty slot. FreeAll and CommCliSendText both pass empty slots to MemFree, so
    // they rely on it accepting null.
    char16_t *slots[kCommRingSize] = {};
    uint32_t next = 0;
    // Clears the pointers as well as freeing them, so a second run, such as the destructor's after
    // CommCliFreeTexts, frees nothing twice. It leaves next alone.
    void FreeAll() {
        for (char16_t *&slot : slots) {
            MemFree(slot);
            slot = nullptr;
        }
    }
    ~CommRing() { FreeAll(); }
};
CommRing g_commRing;

constexpr MsgFieldDesc kCommSend106[] = {106, kCharMsgInt32, CharMsgWstr(kCommSendChars + 1)};
constexpr MsgFieldDesc kCommRecv109[] = {0x109, kCharMsgInt32};

int CommRecv109(const void *record, void *) {
    int32_t index;
    // The index follows the record's first four bytes; copying it out avoids relying on the
    // record's alignment.
    std::memcpy(&index, static_cast<const uint8_t *>(record) + 4, sizeof index);
    CommCliOnMsg109(uint32_t(index));
    return 1;
}

const MsgLayout kCommSendTable[] = {{kCommSend106, uint32_t(std::size(kCommSend106)), nullptr}};
const MsgLayout kCommRecvTable[] = {{kCommRecv109, uint32_t(std::size(kCommRecv109)), CommRecv109}};

// Channel codes and the text ids that name them.
struct CommChannelName {
    uint32_t channel;
    uint32_t textId;
};
// Searched from the top, and channels 2 and 118 share one text. FriendOnAnswer also looks up its
// result codes here.
constexpr CommChannelName kCommChannelNames[] = {
    {2, 1646},   {118, 1646}, {23, 501},   {36, 499},   {37, 500},   {44, 1268},  {52, 1922},  {53, 1920},
    {54, 1921},  {55, 1918},  {65, 1924},  {91, 502},   {117, 1919}, {123, 1294}, {231, 83574},
};

}  // namespace

void CommCliPostText(uint32_t channel, const char16_t *encoded) {
    ASSERTMSG(TextIsEncoded(encoded), "CommCli.cpp: a chat line that is not an encoded text");
    const ChCliChatTextMsg msg{channel,
                               TextSubstitute(encoded, kTextParamFirstReference, kTextParamLast, CommDisplayName)};
    g_commWorld->postUi(UI_MSG_CHAT_TEXT, &msg);
}

void CommCliSendText(const char16_t *text, uint32_t value) {
    // A null text is replaced before use, so it still takes a ring slot and is still sent.
    text = text ? text : u"";
    char16_t *&slot = g_commRing.slots[g_commRing.next];
    MemFree(slot);
    slot = StrDupW(text);
    // Wraps from slot 15 to 0, so the 17th text after a reset replaces the first.
    g_commRing.next = (g_commRing.next + 1) % kCommRingSize;
    CharMsgBuilder<CharMsgFixedBytes(kCommSend106)> b(106);
    // Only the sent copy is cut, to 137 characters and a terminator; the ring's copy stays whole
    // for CommCliOnMsg109 to forward.
    b.U32(value).Wstr(text, kCommSendChars + 1);
    CharMsgSend(b);
}

void CommCliOnMsg109(uint32_t index) {
    // The index comes from the server, so one past the ring, or one naming an empty slot, is
    // ignored.
    if (index < kCommRingSize && g_commRing.slots[index])
        g_commWorld->forwardText(g_commRing.slots[index]);
}

void CommCliReset() {
    g_commRing.next = 0;
    g_commRing.FreeAll();
}

void CommCliFreeTexts() {
    g_commRing.FreeAll();
}

uint32_t CommChannelGetTextId(uint32_t channel) {
    for (const CommChannelName &name : kCommChannelNames)
        if (name.channel == channel)
            return name.textId;
    return 0;
}

void CommCliInstallQueries(const char16_t *(*displayName)(uint32_t playerNumber)) {
    g_commRealWorld.displayName = displayName ? displayName : CommNoDisplayName;
}

void CommCliMsgRegisterChannel() {
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    // A channel that could not be acquired counts as lacking the layout, so registration goes
    // ahead. Finding 0x109 already there prevents a second registration.
    const bool present = channel && MsgChannelRecvLayout(channel, 0x109);
    if (channel)
        MsgChannelRelease(channel);
    if (!present)
        MsgChannelRegister(kCharMsgProtocol, 0, kCommSendTable, 1, kCommRecvTable, 1);
}

#if VD_TEST_BUILD
void CommCliSetWorldForTest(const CommCliWorldForTest *world) {
    static CommWorld test;
    if (!world) {
        g_commWorld = &g_commRealWorld;
        return;
    }
    // Copied into static storage, so the caller's table need not outlive the call.
    test = {world->postUi, world->displayName, world->forwardText};
    g_commWorld = &test;
}

const char16_t *CommCliRingTextForTest(uint32_t slot) {
    return slot < kCommRingSize ? g_commRing.slots[slot] : nullptr;
}
#endif
