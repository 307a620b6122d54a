// The chat, speech, screen text, dialogue and offer handlers of the
// character client fed field values of any kind, after an opening that
// names three players (3 ignored in test builds, 5 the own player with
// appearance field 6 set). A handler must apply the message or drop it: no
// assertion, no read outside its fields or the records it posts, no
// unbounded allocation.
//
// Input: a sequence of steps. A byte b picks handler b % 30; its fields
// follow as little-endian words (zeros when the input ends). A text takes
// its length from the next byte (modulo its room) and then that many 16-bit
// characters, so that encoded strings come through whole. An array takes
// its count from the next byte modulo 20 (past the message's room of 16
// sometimes). Numbers are taken as they come, except that a word whose top
// byte is 0xA5 keeps its low byte only, so known players and agents are
// met often.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ChCliFuzzScope.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliDialog.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharData.h"
#include "Client/Friend/FriendApi.h"

namespace {

volatile uint32_t g_chatFuzzSink;

void ChatFuzzText(const char16_t *text) {
    if (!text)
        return;
    for (; *text; ++text)
        g_chatFuzzSink = g_chatFuzzSink + *text;
}

void ChatFuzzWords(const uint32_t *words, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        g_chatFuzzSink = g_chatFuzzSink + words[i];
}

// Reads every text and entry a broadcast points at, so a dangling or short
// one is the sanitizer's.
void ChatFuzzReadUi(uint32_t code, uintptr_t data) {
    const void *p = reinterpret_cast<const void *>(data);
    switch (code) {
    case UI_MSG_SCREEN_MESSAGE: {
        const auto *m = static_cast<const ChCliScreenMessageMsg *>(p);
        ChatFuzzText(m->first), ChatFuzzText(m->second);
        break;
    }
    case UI_MSG_AGENT_MESSAGE: ChatFuzzText(static_cast<const ChCliAgentMessageMsg *>(p)->text); break;
    case UI_MSG_NAMED_TEXT: {
        const auto *m = static_cast<const ChCliNamedTextMsg *>(p);
        ChatFuzzText(m->name), ChatFuzzText(m->text);
        break;
    }
    case UI_MSG_CHAT_TEXT: ChatFuzzText(static_cast<const ChCliChatTextMsg *>(p)->text); break;
    case UI_MSG_CHAT_TEXT_EXTRA: {
        const auto *m = static_cast<const ChCliChatTextExtraMsg *>(p);
        ChatFuzzText(m->text), ChatFuzzText(m->shortText);
        break;
    }
    case UI_MSG_CHAT_TEXT_NAMED: {
        const auto *m = static_cast<const ChCliChatTextNamedMsg *>(p);
        ChatFuzzText(m->text), ChatFuzzText(m->senderName), ChatFuzzText(m->shortText);
        break;
    }
    case UI_MSG_CHAT_TEXT_PLAYER: ChatFuzzText(static_cast<const ChCliChatTextPlayerMsg *>(p)->text); break;
    case UI_MSG_AGENT_SPEECH: ChatFuzzText(static_cast<const ChCliAgentSpeechMsg *>(p)->text); break;
    case UI_MSG_NPC_TEXT: ChatFuzzText(static_cast<const ChCliNpcTextMsg *>(p)->text); break;
    case UI_MSG_OFFER_LIST: {
        const auto *m = static_cast<const ChCliOfferListMsg *>(p);
        ChatFuzzWords(static_cast<const uint32_t *>(m->entries), m->count);
        break;
    }
    case UI_MSG_HERO_OFFERS: {
        const auto *m = static_cast<const ChCliOfferListMsg *>(p);
        ChatFuzzWords(static_cast<const uint32_t *>(m->entries), m->count * 30);
        break;
    }
    case UI_MSG_OFFER_PRICES: {
        const auto *m = static_cast<const ChCliOfferPricesMsg *>(p);
        ChatFuzzWords(m->entriesA, m->count), ChatFuzzWords(m->entriesB, m->count);
        break;
    }
    case UI_MSG_OFFER_PAIRS: {
        const auto *m = static_cast<const ChCliOfferPairsMsg *>(p);
        ChatFuzzWords(m->entriesA, m->countA), ChatFuzzWords(m->entriesB, m->countB);
        break;
    }
    case UI_MSG_OFFER_LISTS: {
        const auto *m = static_cast<const ChCliOfferListsMsg *>(p);
        ChatFuzzWords(m->entriesA, m->countA), ChatFuzzWords(m->entriesB, m->countB);
        break;
    }
    default:
        // The dialogue steps' heads and the small value records.
        g_chatFuzzSink = g_chatFuzzSink + *static_cast<const uint32_t *>(p);
        break;
    }
}

struct ChatFuzzInput : ChCliFuzzInput {
    // A text of fewer than room characters.
    const char16_t *Text(uint32_t room, std::vector<char16_t> *out) {
        const uint32_t n = Byte() % room;
        out->assign(n + 1, 0);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t low = Byte();
            (*out)[i] = char16_t(low | Byte() << 8);
        }
        return out->data();
    }
    uint32_t Entries(std::vector<uint32_t> *out) {
        const uint32_t n = Byte() % 20;
        out->resize(n + 1);
        for (uint32_t i = 0; i < n; ++i)
            (*out)[i] = Word();
        return n;
    }
};

void ChatFuzzOpening() {
    ChCliOnMsg58(3, u"Vendral");
    ChCliOnMsg58(4, u"Orsen");
    ChCliOnMsg58(5, u"Tolvaric");
    ChCliContext *context = ChCliGetContext();
    context->players[5].appearance[kChCliPlayerAppearanceWord] = CharAppearanceEncodeField(6, 1);
    context->ownPlayerNumber = 5;
}

void ChatFuzzStep(uint8_t pick, ChatFuzzInput *in) {
    std::vector<char16_t> t1, t2;
    std::vector<uint32_t> e;
    switch (pick % 30) {
    case 0: ChCliOnMsg5d(in->Text(122, &t1)); break;
    case 1: { const uint32_t n = in->Number(); ChCliOnMsg5e(n, in->Word()); break; }
    case 2: {
        const uint32_t v = in->Word(), c = in->Word();
        ChCliOnMsg5f(v, c, in->Text(8, &t1));
        break;
    }
    case 3: {
        const uint32_t c = in->Word();
        const char16_t *name = in->Text(32, &t1);
        ChCliOnMsg60(c, name, in->Text(6, &t2));
        break;
    }
    case 4: { const uint32_t n = in->Number(); ChCliOnMsg61(n, in->Word()); break; }
    case 5: ChCliOnMsg80(in->Text(122, &t1)); break;
    case 6: ChCliOnMsg81(in->Number()); break;
    case 7: {
        const char16_t *first = in->Text(8, &t1);
        const char16_t *second = in->Text(128, &t2);
        const uint32_t b = in->Word();
        ChCliOnMsg3d(first, second, b, in->Word());
        break;
    }
    case 8: { const uint32_t a = in->Number(); ChCliOnMsga6(a, in->Text(122, &t1)); break; }
    case 9: {
        const uint32_t v = in->Word();
        const char16_t *name = in->Text(32, &t1);
        const uint32_t b = in->Word();
        ChCliOnMsg9f(v, name, b, in->Text(122, &t2));
        break;
    }
    case 10: { const uint32_t n = in->Entries(&e); ChCliOnMsg84(n, e.data()); break; }
    case 11: { const uint32_t n = in->Entries(&e); ChCliOnMsgd9(n, e.data()); break; }
    case 12: {
        const uint32_t s = in->Byte() % 4;
        const uint32_t n = in->Entries(&e);
        ChCliOnMsge1(s, n, e.data());
        break;
    }
    case 13: ChCliOnMsg85(in->Word()); break;
    case 14: ChCliOnMsg86(in->Word()); break;
    case 15: ChCliOnMsge2(in->Word()); break;
    case 16: ChCliOnMsgd5(); break;
    case 17: { const uint32_t a = in->Word(); ChCliOnMsgf8(a, in->Word()); break; }
    case 18: ChCliOnMsgc5(in->Number()); break;
    case 19: { const uint32_t k = in->Byte(); ChCliOnMsgc4(k, in->Word()); break; }
    case 20: { const uint32_t k = in->Byte(); ChCliOnMsgc6(k, in->Text(122, &t1)); break; }
    case 21: {
        const uint32_t k = in->Byte(), v = in->Word();
        const uint32_t n = in->Entries(&e);
        ChCliOnMsgc8(k, v, n, e.data());
        break;
    }
    case 22: { const uint32_t k = in->Byte(), a = in->Word(); ChCliOnMsgc9(k, a, in->Word()); break; }
    case 23: { const uint32_t k = in->Byte(); ChCliOnMsgca(k, in->Byte()); break; }
    case 24: { const uint32_t k = in->Byte(); ChCliOnMsgcb(k, in->Word()); break; }
    case 25: ChCliOnMsgcc(in->Byte() % 16); break;
    case 26: {
        const uint32_t k = in->Byte() % 16, v = in->Word(), b = in->Byte();
        ChCliOnMsgce(k, v, b, in->Byte());
        break;
    }
    case 27: {
        const uint32_t which = in->Byte() % 4, b = in->Byte(), v1 = in->Word(), v2 = in->Word();
        if (which == 0)
            ChCliOnMsgc7(b, v1);
        else if (which == 1)
            ChCliOnMsgcd(b);
        else if (which == 2)
            ChCliOnMsgcf(v1, v2);
        else
            ChCliOnMsg7e(b, in->Text(128, &t1), v1, v2);
        break;
    }
    case 28: {
        const uint32_t lead = in->Byte(), n = in->Byte() % 40;
        std::vector<ChCliMsgGroupRow> rows(n);
        for (ChCliMsgGroupRow &row : rows)
            for (uint32_t &w : row.words)
                w = in->Byte();
        ChCliOnMsg78(lead, n, rows.data());
        break;
    }
    default: {
        // The ignored player's state changes under the chat lines.
        const uint32_t n = in->Number();
        ChCliOnMsg58(n, in->Text(32, &t1));
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1 << 14))
        return 0;
    const ChCliFuzzScope scope(ChatFuzzReadUi);
    FriendAddLocal(kFriendKindIgnored, kFriendStatusUnset, u"Vendral", u"Vendral");
    FriendAddLocal(1, kFriendStatusUnset, u"Tolvaric", u"Tolvaric");
    ChatFuzzOpening();
    ChatFuzzInput in{{data, size}};
    while (in.at < in.size)
        ChatFuzzStep(in.data[in.at++], &in);
    FriendClear();
    return 0;
}
