// NPC dialogue steps with the dialogue agent and its pending flag, and the
// vendor offer lists filled across messages and emptied by the steps that
// show them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "ChCliFakeWorld.h"
#include "ChCliTableScope.h"
#include "Client/Char/ChCliDialog.h"
#include "Client/Char/ChCliMsg.h"
#include "GamePeerCharTable.h"
#include "MsgPeer.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/UiMsgRecorder.h"

namespace {

using Words = UiWords;

constexpr uint32_t kDialogAgent = 40;
constexpr uint32_t kDialogOne = 0x3f800000u;  // 1.0f

// How the test reads the next UI_MSG_NPC_DIALOG record: its head and then
// the step's own words.
enum class DialogShape { kHead, kText, kList, kValueList, kWords2, kWords3, kPairs };
DialogShape g_dialogShape = DialogShape::kHead;

// Arrays as their entries after their count; a text as its characters and
// a 0.
using DialogUis = UiRows;

void DialogPut(Words *w, uint32_t count, const uint32_t *entries) {
    w->push_back(count);
    w->insert(w->end(), entries, entries + count);
}

void DialogRecordStep(const void *p, Words *w) {
    const auto *head = static_cast<const ChCliDialogRecord *>(p);
    *w = {head->kind, head->agentId, head->value, head->pending};
    static constexpr size_t kSizes[] = {sizeof(ChCliDialogRecord), sizeof(ChCliDialogTextStep),
                                        sizeof(ChCliDialogListStep), sizeof(ChCliDialogValueListStep),
                                        sizeof(ChCliDialogWordsStep), sizeof(ChCliDialogWordsStep),
                                        sizeof(ChCliDialogPairStep)};
    EXPECT_EQ(head->size, kSizes[size_t(g_dialogShape)]) << "the size of the step's shape";
    switch (g_dialogShape) {
    case DialogShape::kHead: break;
    case DialogShape::kText: {
        const auto *s = static_cast<const ChCliDialogTextStep *>(p);
        uint32_t scale;
        std::memcpy(&scale, &s->scale, 4);
        w->push_back(scale);
        DialogPut(w, s->count, s->entries);
        w->insert(w->end(), s->text, s->text + StrLenW(s->text) + 1);
        w->push_back(s->firstEntry);
        break;
    }
    case DialogShape::kList: {
        const auto *s = static_cast<const ChCliDialogListStep *>(p);
        DialogPut(w, s->count, s->entries);
        break;
    }
    case DialogShape::kValueList: {
        const auto *s = static_cast<const ChCliDialogValueListStep *>(p);
        w->push_back(s->value);
        DialogPut(w, s->count, s->entries);
        break;
    }
    case DialogShape::kWords2: case DialogShape::kWords3: {
        const auto *s = static_cast<const ChCliDialogWordsStep *>(p);
        w->insert(w->end(), s->words, s->words + (g_dialogShape == DialogShape::kWords2 ? 2 : 3));
        break;
    }
    case DialogShape::kPairs: {
        const auto *s = static_cast<const ChCliDialogPairStep *>(p);
        w->push_back(s->count);
        for (uint32_t i = 0; i < s->count; ++i)
            w->insert(w->end(), {s->pairs[i].entry, s->pairs[i].flag});
        break;
    }
    }
}

Words DialogText(const char16_t *text) {
    return Words(text, text + StrLenW(text) + 1);
}

void DialogReaders(UiMsgRecorder *r) {
    r->Read<UI_MSG_NPC_DIALOG>([](const ChCliDialogRecord *step) {
         Words w;
         DialogRecordStep(step, &w);
         return w;
     })
        .Words<UI_MSG_NPC_DIALOG_CLOSE>(1)
        .Words<UI_MSG_NPC_DIALOG_VALUE>(2)
        .Words<UI_MSG_OFFER_VALUES>(2)
        .Words<UI_MSG_NPC_UNLOCK>(3)
        .Read<UI_MSG_NPC_TEXT>([](const ChCliNpcTextMsg *m) {
            return UiJoin({{m->byteValue}, DialogText(m->text), {m->values[0], m->values[1]}});
        })
        .Read<UI_MSG_OFFER_LIST>([](const ChCliOfferListMsg *m) {
            Words w = {m->byteValue};
            DialogPut(&w, m->count, static_cast<const uint32_t *>(m->entries));
            return w;
        })
        .Read<UI_MSG_HERO_OFFERS>([](const ChCliOfferListMsg *m) {
            Words w = {m->byteValue};
            DialogPut(&w, m->count * 30, static_cast<const uint32_t *>(m->entries));
            w[1] = m->count;
            return w;
        })
        .Read<UI_MSG_OFFER_PRICES>([](const ChCliOfferPricesMsg *m) {
            Words w = {m->byteValue};
            DialogPut(&w, m->count, m->entriesA);
            w.insert(w.end(), m->entriesB, m->entriesB + m->count);
            return w;
        })
        .Read<UI_MSG_OFFER_PAIRS>([](const ChCliOfferPairsMsg *m) {
            Words w = {m->byteValue};
            DialogPut(&w, m->countA, m->entriesA);
            DialogPut(&w, m->countB, m->entriesB);
            return w;
        })
        .Read<UI_MSG_OFFER_LISTS>([](const ChCliOfferListsMsg *m) {
            Words w;
            DialogPut(&w, m->countB, m->entriesB);
            DialogPut(&w, m->countA, m->entriesA);
            return w;
        });
}

// A context whose posts are recorded, agents standing at x = their id, and
// the dialogue agent set by 0xc5 with its pending flag still 1.
class DialogScope : public ChCliScope {
public:
    DialogScope() {
        DialogReaders(&ui);
        g_dialogShape = DialogShape::kHead;
        m_world = *context->world;
        m_world.postUi = UiMsgRecorder::PostToCurrent;
        m_world.getPosition = [](AgentPosition *out, AgentId id) { *out = {float(id), 0.0f, 0, 0}; };
        context->world = &m_world;
        ChCliOnMsgc5(kDialogAgent);
    }
    UiMsgRecorder ui;

private:
    UiMsgRecorder::Current m_current{&ui};
    ChCliWorld m_world{};
};

void DialogA(Words entries) {
    ChCliOnMsg84(uint32_t(entries.size()), entries.data());
}
void DialogB(Words entries) {
    ChCliOnMsgd9(uint32_t(entries.size()), entries.data());
}

TEST(ChCliDialog, StepsAndOfferListsPostWhatTheyCollected) {
    struct Case {
        const char *what;
        std::function<void()> run;
        DialogUis ui;
        uint32_t countA, countB;  // the lists afterwards
        uint32_t pending;         // the dialogue agent's flag afterwards
        const char *logged;       // a line the step logs, or null
    };
    const Case cases[] = {
        {"0x84 [5, 6], 0xd9 [9], 0xe2", [] { DialogA({5, 6}), DialogB({9}), ChCliOnMsge2(7); },
         {{UI_MSG_OFFER_PAIRS, {7, 2, 5, 6, 1, 9}}}, 0, 0, 1, nullptr},
        {"0x86 with as many prices as offers", [] { DialogA({1, 2}), DialogB({3}), DialogB({4}), ChCliOnMsg86(8); },
         {{UI_MSG_OFFER_PRICES, {8, 2, 1, 2, 3, 4}}}, 0, 0, 1, nullptr},
        {"0x86 with fewer prices than offers", [] { DialogA({1, 2}), DialogB({3}), ChCliOnMsg86(8); }, {}, 0, 0, 1,
         "ChCliOnMsg86: 2 offers with 1 prices, dropped"},
        {"0xe1 fills B for selector 2 and A for others, 0xd5 shows both",
         [] {
             const uint32_t b[] = {1, 2}, a[] = {3};
             ChCliOnMsge1(2, 2, b), ChCliOnMsge1(0, 1, a), ChCliOnMsgd5();
         },
         {{UI_MSG_OFFER_LISTS, {2, 1, 2, 1, 3}}}, 0, 0, 1, nullptr},
        {"0x85 shows and empties list A only", [] { DialogA({4}), DialogB({5}), ChCliOnMsg85(2); },
         {{UI_MSG_OFFER_LIST, {2, 1, 4}}}, 0, 1, 1, nullptr},
        {"0x84 past its room", [] { ChCliOnMsg84(17, Words(17, 1).data()); }, {}, 0, 0, 1,
         "ChCliOnMsg84: 17 entries past the 16 a message carries, dropped"},
        {"two steps after one 0xc5", [] { ChCliOnMsgc4(3, 9), ChCliOnMsgc4(4, 10); },
         {{UI_MSG_NPC_DIALOG, {3, kDialogAgent, 9, 1}}, {UI_MSG_NPC_DIALOG, {4, kDialogAgent, 10, 0}}}, 0, 0, 0,
         nullptr},
        {"0xcc kind 10 shows list A as pairs",
         [] { DialogA({0x80000007u, 3}), g_dialogShape = DialogShape::kPairs, ChCliOnMsgcc(10); },
         {{UI_MSG_NPC_DIALOG, {10, kDialogAgent, 0, 1, 2, 7, 1, 3, 0}}}, 0, 0, 0, nullptr},
        {"0xcc of another kind empties list A silently", [] { DialogA({1}), DialogB({2}), ChCliOnMsgcc(11); }, {}, 0,
         1, 1, nullptr},
        {"0xce kind 11 shows nothing and keeps the flag", [] { ChCliOnMsgce(11, 1, 2, 3); }, {}, 0, 0, 1, nullptr},
        {"0xce kinds 12 and 13",
         [] {
             g_dialogShape = DialogShape::kWords3, ChCliOnMsgce(12, 1, 2, 3);
             g_dialogShape = DialogShape::kWords2, ChCliOnMsgce(13, 4, 5, 6);
         },
         {{UI_MSG_NPC_DIALOG, {12, kDialogAgent, 0, 1, 1, 2, 3}}, {UI_MSG_NPC_DIALOG, {13, kDialogAgent, 0, 0, 4, 5}}},
         0, 0, 0, nullptr},
        {"0xc6 splits off list A's first entry",
         [] { DialogA({8, 9, 10}), DialogB({1}), g_dialogShape = DialogShape::kText, ChCliOnMsgc6(5, u"hi"); },
         {{UI_MSG_NPC_DIALOG, {5, kDialogAgent, 0, 1, kDialogOne, 2, 9, 10, u'h', u'i', 0, 8}}}, 0, 1, 0, nullptr},
        {"0xc6 with list A empty", [] { ChCliOnMsgc6(5, u"hi"); }, {}, 0, 0, 1,
         "ChCliOnMsgc6: step kind 5 with no offer entry, dropped"},
        {"0xcb shows list A with a value, 0xc8 the message's entries",
         [] {
             DialogA({6, 7});
             g_dialogShape = DialogShape::kValueList, ChCliOnMsgcb(2, 99);
             const uint32_t e[] = {4};
             g_dialogShape = DialogShape::kList, ChCliOnMsgc8(3, 11, 1, e);
         },
         {{UI_MSG_NPC_DIALOG, {2, kDialogAgent, 0, 1, 99, 2, 6, 7}},
          {UI_MSG_NPC_DIALOG, {3, kDialogAgent, 11, 0, 1, 4}}},
         0, 0, 0, nullptr},
        {"0xc9 and 0xca",
         [] {
             g_dialogShape = DialogShape::kWords2, ChCliOnMsgc9(1, 2, 3);
             ChCliOnMsgca(4, 5);
         },
         {{UI_MSG_NPC_DIALOG, {1, kDialogAgent, 0, 1, 2, 3}}, {UI_MSG_NPC_DIALOG, {4, kDialogAgent, 0, 0, 5, 0}}}, 0, 0,
         0, nullptr},
        {"the messages beside the steps leave the flag",
         [] { ChCliOnMsgc7(1, 2), ChCliOnMsgcd(3), ChCliOnMsgcf(4, 5), ChCliOnMsg7e(6, u"ok", 7, 8), ChCliOnMsgf8(9, 10); },
         {{UI_MSG_NPC_DIALOG_VALUE, {1, 2}},
          {UI_MSG_NPC_DIALOG_CLOSE, {3}},
          {UI_MSG_NPC_UNLOCK, {15, 4, 5}},
          {UI_MSG_NPC_TEXT, {6, u'o', u'k', 0, 7, 8}},
          {UI_MSG_OFFER_VALUES, {9, 10}}},
         0, 0, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DialogScope scope;
        LogCapture log;
        c.run();
        EXPECT_EQ(scope.ui.Rows(), c.ui);
        EXPECT_EQ(scope.context->offersA.count, c.countA);
        EXPECT_EQ(scope.context->offersB.count, c.countB);
        EXPECT_EQ(ChCliDialogAgentGet().agentId, kDialogAgent);
        EXPECT_EQ(ChCliDialogAgentGet().pending, c.pending);
        const std::string lines = log.Take();
        if (c.logged)
            EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
        else
            EXPECT_EQ(lines, "");
    }
}

TEST(ChCliDialog, TheDialogueAgentTurnsTheControlledCharacter) {
    DialogScope scope;
    ChCliCharacter *own = scope.SpawnOwn();
    ASSERT_NE(own, nullptr);
    scope.context->controlled = own;
    scope.fake.calls.clear();
    ChCliOnMsgc5(7);  // west of the own agent 10
    const std::vector<ChFakeCall> turns = scope.fake.Calls("turnTo");
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].agent, 10u);
    EXPECT_FLOAT_EQ(turns[0].a, std::atan2(0.0f, -3.0f));
    EXPECT_EQ(ChCliDialogAgentGet().agentId, 7u);
    EXPECT_EQ(ChCliDialogAgentGet().pending, 1u);
}

// The receive stub of 0x78 widens each group to thirty words; the words it
// does not fill reach the hero offer window as zeros.
TEST(ChCliDialog, HeroOffersArriveAsZeroFilledRows) {
    DialogScope scope;
    GamePeerRecord record(0x78);
    record.U32(3).U32(2);
    record.U32(0x1234).U32(5).U32(6).U32(7).U32(1);
    record.U32(0x4321).U32(8).U32(9).U32(10).U32(0);
    const std::vector<uint8_t> wire = GamePeerCharLayout(false, 0x78)->Encode(record.bytes);
    ASSERT_FALSE(wire.empty());
    ASSERT_EQ(ChCliDeliverWire(wire), 1);
    Words rows(60, 0);
    for (auto [at, words] : {std::pair<uint32_t, Words>{0, {0x1234, 0, 20, 5, 0, 6, 7, 0, 2}},
                             std::pair<uint32_t, Words>{30, {0x4321, 0, 20, 8, 0, 9, 10, 0, 0}}})
        std::copy(words.begin(), words.end(), rows.begin() + at);
    Words expected = {3, 2};
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(scope.ui.Rows(), (DialogUis{{UI_MSG_HERO_OFFERS, expected}}));
}

}  // namespace
