// NPC dialogue and vendor offers: the server names the agent the player
// talks to, fills the context's two offer lists across messages, and then
// sends the step that shows them. Each step is broadcast with the dialogue
// agent and its pending flag, which the first step shown clears.
#include "Client/Char/ChCliDialog.h"

#include <type_traits>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliAgentRec.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// The most entries one message carries: 0x84 (0xd8 carries 8), 0xfa
// (0xd9 carries 4), 0xe1 and 0xc8; 0x78's hero offer rows.
constexpr uint32_t kDialogMessageEntries = 16;
constexpr uint32_t kDialogHeroRows = 32;
constexpr float kDialogTextScale = 1.0f;

ChCliDialogAgent g_chCliDialogAgent = {};

void DialogPost(uint32_t code, const void *record) {
    ChCliGetContext()->world->postUi(code, reinterpret_cast<uintptr_t>(record));
}

// The step's head from the dialogue agent; the pending flag is cleared once
// the step is posted (DialogPostStep).
ChCliDialogRecord DialogHead(uint32_t kind, uint32_t value) {
    return {kind, g_chCliDialogAgent.agentId, value, g_chCliDialogAgent.pending, 0};
}

template <typename Step>
void DialogPostStep(const Step &step) {
    Step posted = step;
    if constexpr (std::is_same_v<Step, ChCliDialogRecord>)
        posted.size = sizeof(Step);
    else
        posted.head.size = sizeof(Step);
    DialogPost(UI_MSG_NPC_DIALOG, &posted);
    g_chCliDialogAgent.pending = 0;
}

// A count past the message's room or past the list's bound drops the
// message whole.
bool DialogCountOk(const char *handler, uint32_t count, uint32_t room) {
    if (count <= room)
        return true;
    LogRateLimited(2, __FILE__, __LINE__, "%s: %u entries past the %u a message carries, dropped", handler, count,
                   room);
    return false;
}

void DialogAppend(const char *handler, CArray<uint32_t> *list, uint32_t count, const uint32_t *elements) {
    if (!DialogCountOk(handler, count, kDialogMessageEntries))
        return;
    if (list->count + count > kChCliOfferListMax) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: %u entries would take an offer list of %u past %u, dropped", handler,
                       count, list->count, kChCliOfferListMax);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        ArrayPush(list, elements[i]);
}

// Emptying keeps the storage: what a post pointed at stays readable until
// the next append.
void DialogEmpty(CArray<uint32_t> *list) {
    ArrayTruncate(list, 0);
}

}  // namespace

const ChCliDialogAgent &ChCliDialogAgentGet() {
    return g_chCliDialogAgent;
}

// ---------------------------------------------------------------------------
// Offer lists
// ---------------------------------------------------------------------------
void ChCliOnMsg84(uint32_t count, const uint32_t *elements) {
    DialogAppend("ChCliOnMsg84", &ChCliGetContext()->offersA, count, elements);
}

void ChCliOnMsgd9(uint32_t count, const uint32_t *elements) {
    DialogAppend("ChCliOnMsgd9", &ChCliGetContext()->offersB, count, elements);
}

void ChCliOnMsge1(uint32_t byte, uint32_t count, const uint32_t *elements) {
    ChCliContext *context = ChCliGetContext();
    DialogAppend("ChCliOnMsge1", byte == 2 ? &context->offersB : &context->offersA, count, elements);
}

void ChCliOnMsg85(uint32_t byte) {
    CArray<uint32_t> &a = ChCliGetContext()->offersA;
    const ChCliOfferListMsg msg{byte, a.count, a.data};
    DialogPost(UI_MSG_OFFER_LIST, &msg);
    DialogEmpty(&a);
}

// Prices: one entry of B for each entry of A.
void ChCliOnMsg86(uint32_t byte) {
    ChCliContext *context = ChCliGetContext();
    CArray<uint32_t> &a = context->offersA, &b = context->offersB;
    if (a.count != b.count) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg86: %u offers with %u prices, dropped", a.count, b.count);
    } else {
        const ChCliOfferPricesMsg msg{byte, a.count, a.data, b.data};
        DialogPost(UI_MSG_OFFER_PRICES, &msg);
    }
    DialogEmpty(&a);
    DialogEmpty(&b);
}

void ChCliOnMsge2(uint32_t byte) {
    ChCliContext *context = ChCliGetContext();
    CArray<uint32_t> &a = context->offersA, &b = context->offersB;
    const ChCliOfferPairsMsg msg{byte, a.count, a.data, b.count, b.data};
    DialogPost(UI_MSG_OFFER_PAIRS, &msg);
    DialogEmpty(&a);
    DialogEmpty(&b);
}

void ChCliOnMsgd5() {
    ChCliContext *context = ChCliGetContext();
    CArray<uint32_t> &a = context->offersA, &b = context->offersB;
    const ChCliOfferListsMsg msg{b.count, b.data, a.count, a.data};
    DialogPost(UI_MSG_OFFER_LISTS, &msg);
    DialogEmpty(&a);
    DialogEmpty(&b);
}

void ChCliOnMsgf8(uint32_t value1, uint32_t value2) {
    const uint32_t msg[2] = {value1, value2};
    DialogPost(UI_MSG_OFFER_VALUES, msg);
}

// The receive stub has widened each group to a row, zeros where it wrote
// nothing.
void ChCliOnMsg78(uint32_t lead, uint32_t count, const ChCliMsgGroupRow *records) {
    if (!DialogCountOk("ChCliOnMsg78", count, kDialogHeroRows))
        return;
    const ChCliOfferListMsg msg{lead, count, records};
    DialogPost(UI_MSG_HERO_OFFERS, &msg);
}

// ---------------------------------------------------------------------------
// Dialogue steps
// ---------------------------------------------------------------------------
void ChCliOnMsgc5(uint32_t id) {
    ChCliContext *context = ChCliGetContext();
    if (context->controlled)
        ChCliFaceAgent(context->controlled, id);
    g_chCliDialogAgent = {id, 1};
}

void ChCliOnMsgc4(uint32_t byte, uint32_t value) {
    DialogPostStep(DialogHead(byte, value));
}

// A text with list A: its first entry apart, the rest as a list.
void ChCliOnMsgc6(uint32_t byte, const char16_t *text) {
    CArray<uint32_t> &a = ChCliGetContext()->offersA;
    if (!a.count) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgc6: step kind %u with no offer entry, dropped", byte);
        return;
    }
    DialogPostStep(ChCliDialogTextStep{DialogHead(byte, 0), kDialogTextScale, a.count - 1, a.data + 1, text, a[0]});
    DialogEmpty(&a);
}

void ChCliOnMsgc8(uint32_t byte, uint32_t value, uint32_t count, const uint32_t *elements) {
    if (DialogCountOk("ChCliOnMsgc8", count, kDialogMessageEntries))
        DialogPostStep(ChCliDialogListStep{DialogHead(byte, value), count, elements});
}

void ChCliOnMsgc9(uint32_t byte, uint32_t value1, uint32_t value2) {
    DialogPostStep(ChCliDialogWordsStep{DialogHead(byte, 0), {value1, value2, 0}});
}

void ChCliOnMsgca(uint32_t byte1, uint32_t byte2) {
    DialogPostStep(ChCliDialogWordsStep{DialogHead(byte1, 0), {byte2, 0, 0}});
}

void ChCliOnMsgcb(uint32_t byte, uint32_t value) {
    CArray<uint32_t> &a = ChCliGetContext()->offersA;
    DialogPostStep(ChCliDialogValueListStep{DialogHead(byte, 0), value, a.count, a.data});
    DialogEmpty(&a);
}

// Kind 10 shows list A as pairs; every kind empties it.
void ChCliOnMsgcc(uint32_t byte) {
    CArray<uint32_t> &a = ChCliGetContext()->offersA;
    if (byte == kChCliDialogPairKind) {
        CArray<ChCliDialogPair> pairs;
        ArraySetCount(&pairs, a.count, 0);
        for (uint32_t i = 0; i < a.count; ++i)
            pairs[i] = {a[i] & 0x7fffffffu, a[i] >> 31};
        DialogPostStep(ChCliDialogPairStep{DialogHead(byte, 0), pairs.count, pairs.data});
    }
    DialogEmpty(&a);
}

// Kinds 12 and 13 are shown; other kinds are not, and leave the flag set.
void ChCliOnMsgce(uint32_t byte1, uint32_t value, uint32_t byte2, uint32_t byte3) {
    if (byte1 == 12)
        DialogPostStep(ChCliDialogWordsStep{DialogHead(byte1, 0), {value, byte2, byte3}});
    else if (byte1 == 13)
        DialogPostStep(ChCliDialogWordsStep{DialogHead(byte1, 0), {value, byte2, 0}});
}

void ChCliOnMsgc7(uint32_t byte, uint32_t value) {
    const uint32_t msg[2] = {byte, value};
    DialogPost(UI_MSG_NPC_DIALOG_VALUE, msg);
}

void ChCliOnMsgcd(uint32_t byte) {
    const uint32_t msg[1] = {byte};
    DialogPost(UI_MSG_NPC_DIALOG_CLOSE, msg);
}

void ChCliOnMsgcf(uint32_t value1, uint32_t value2) {
    const uint32_t msg[3] = {kChCliNpcUnlockKind, value1, value2};
    DialogPost(UI_MSG_NPC_UNLOCK, msg);
}

void ChCliOnMsg7e(uint32_t byte, const char16_t *text, uint32_t value1, uint32_t value2) {
    const ChCliNpcTextMsg msg{byte, text, {value1, value2}};
    DialogPost(UI_MSG_NPC_TEXT, &msg);
}

// The gadget client's notices take the same post as server message 0x7e.
void ChCliPostGadgetNotice(uint32_t a, const char16_t *text, uint32_t c, uint32_t d) {
    ChCliOnMsg7e(a, text, c, d);
}
