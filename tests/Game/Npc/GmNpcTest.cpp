// The NPC interaction window over the landed character client, fed the
// loopback game server's dialogue messages (text pieces, the page's open,
// its answers) on the product skins headless; the listener opens the
// window for each page as the game view does, and the answers sent are
// read back as the server decodes them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstTestRows.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlTestProcs.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Npc/GmNpcApi.h"
#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

constexpr uint32_t kOwnAgent = 10, kOwnPlayer = 4, kSpeaker = 77, kWindowId = 61;
constexpr uint32_t kMsgAnswer = 0x7e, kMsgText = 0x80, kMsgOpen = 0x81;

std::u16string Literal(const char16_t *plain) {
    return TextEncodeIdParams(8, {{7, plain}});
}

class GmNpcTest : public UiSkinTextFixture {
protected:
    void SetUp() override {
        ChCliModuleRegister();
        MsCliModuleRegister();
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
        Self() = this;
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            Self()->sent.push_back(words);
        });
        MsCliGetContext()->ownPlayerNumber = kOwnPlayer;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, kOwnPlayer), nullptr);
        listener = FrCreate(0, 0, 90, OpenerProc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_AGENT_SPEECH);
        sent.clear();
    }
    void TearDown() override {
        if (window && FrIsValid(window))
            FrDestroy(window);
        if (listener)
            FrDestroy(listener);
        if (parent)
            FrDestroy(parent);
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        Self() = nullptr;
        UiSkinTextFixture::TearDown();
        g_chFake = nullptr;
        ConstClearTestRowsForTest();
    }
    static GmNpcTest *&Self() {
        static GmNpcTest *current = nullptr;
        return current;
    }
    // The game view's part: an empty page closes the window, any other
    // replaces it. The record is kept and the window opened once the
    // delivery is over, in the test's own text context (the delivery runs
    // in the connection's).
    static uintptr_t OpenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == UI_MSG_AGENT_SPEECH && Self()) {
            const NpcDialogOpen *open = UiArg<UI_MSG_AGENT_SPEECH>(value);
            Self()->pending = open ? Pending{true, open->kind, open->agentId, open->text ? open->text : u""}
                                   : Pending{true, 0, 0, u""};
            if (!Self()->delivering)
                Self()->OpenPending();
            return 0;
        }
        return FrDefProc(msg, value, out);
    }
    void OpenPending() {
        if (!pending.due)
            return;
        pending.due = false;
        if (window && FrIsValid(window))
            FrDestroy(window);
        window = 0;
        if (pending.text.empty())
            return;
        const NpcDialogOpen open{pending.kind, pending.agent, pending.text.c_str()};
        window = FrCreate(parent, 0x20, kWindowId, NpcWindowProc, reinterpret_cast<uintptr_t>(&open), u"NPCInteract");
        FrPushProc(window, UiCtlDlgProc, 0x1);
        const FrPoint at{200, 100};
        const FrSize size{420, 460};
        FrSetRect(window, &at, &size);
    }
    // Sends a UI message as a client module does, then opens what it asked.
    template <class T>
    void Post(uint32_t code, const T &record) {
        FrSendUiMsg(code, reinterpret_cast<uintptr_t>(&record), nullptr);
        OpenPending();
    }
    // A character message as the loopback game server encodes it from its
    // table, decoded into the client's handlers.
    static void Serve(const GamePeerRecord &record) {
        uint32_t code;
        std::memcpy(&code, record.bytes.data(), 4);
        const std::vector<uint8_t> wire = GamePeerCharLayout(false, code)->Encode(record.bytes);
        ASSERT_FALSE(wire.empty()) << std::hex << code;
        CharMsgRegisterChannel();
        Self()->delivering = true;
        EXPECT_EQ(GamePeerDeliver(wire), 1) << std::hex << code;
        Self()->delivering = false;
        Self()->OpenPending();
    }
    // A page: its text, its open and its answers {kind, text, value, extra}.
    struct Answer {
        uint32_t kind;
        const char16_t *text;
        uint32_t value, extra;
    };
    void Page(const char16_t *markup, const std::vector<Answer> &answers) {
        Serve(GamePeerRecord(kMsgText).Wstr(EncodedLiteral(markup), 122));
        Serve(GamePeerRecord(kMsgOpen).U32(kSpeaker));
        for (const Answer &a : answers)
            Serve(GamePeerRecord(kMsgAnswer).U32(a.kind).Wstr(Literal(a.text), 128).U32(a.value).U32(a.extra));
        Frame();
        Frame();
    }
    // The client messages sent since the last call, each read back as the
    // loopback game server decodes it: {code, fields}.
    std::vector<std::vector<uint32_t>> Sent() {
        std::vector<std::vector<uint32_t>> out;
        for (const std::vector<uint32_t> &words : sent) {
            const GamePeerLayout *layout = GamePeerCharLayout(true, words[0]);
            EXPECT_NE(layout, nullptr) << "no server reading of message " << words[0];
            if (!layout)
                continue;
            std::vector<uint8_t> bytes(words.size() * 4);
            std::memcpy(bytes.data(), words.data(), bytes.size());
            const std::vector<uint8_t> wire = layout->Encode(bytes);
            std::vector<uint8_t> back;
            size_t used = 0;
            EXPECT_TRUE(layout->Decode(wire.data(), wire.size(), &used, &back)) << words[0];
            EXPECT_EQ(back, bytes);
            out.push_back(words);
        }
        sent.clear();
        return out;
    }
    HFrame Content() const { return window && FrIsValid(window) ? NpcWindowGetContent(window) : 0; }
    // The content's answer buttons in the visible order: {child id, value}.
    std::vector<std::pair<int32_t, uint32_t>> Answers() const {
        std::vector<std::pair<int32_t, uint32_t>> out;
        const HFrame content = Content();
        for (HFrame c = content ? FrGetRelative(content, kFrRelSiblingFirst, 0) : 0; c;
             c = FrGetRelative(content, kFrRelSiblingNext, c))
            if (FrGetChildId(c) != int32_t(kNpcContentText))
                out.emplace_back(FrGetChildId(c), FrGetUserData(c));
        return out;
    }
    HFrame AnswerOf(uint32_t value) const {
        const HFrame content = Content();
        for (HFrame c = content ? FrGetRelative(content, kFrRelSiblingFirst, 0) : 0; c;
             c = FrGetRelative(content, kFrRelSiblingNext, c))
            if (FrGetChildId(c) != int32_t(kNpcContentText) && FrGetUserData(c) == value)
                return c;
        return 0;
    }
    void Click(HFrame f) {
        ASSERT_TRUE(f && FrIsValid(f));
        const float *r = FrLookup(f)->rect.frame;
        ASSERT_GT(r[2], r[0]) << "laid out";
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
        Frame();
    }
    static std::vector<uint32_t> Msg(uint32_t code, uint32_t value) { return {code, value}; }

    struct Pending {
        bool due = false;
        uint32_t kind = 0;
        AgentId agent = 0;
        std::u16string text;
    };
    Pending pending;
    bool delivering = false;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame parent = 0, listener = 0, window = 0;
    std::vector<std::vector<uint32_t>> sent;
};

TEST_F(GmNpcTest, TextAnswersComeFirstInTextOrderThenServerAnswersAndOneClickSendsOnce) {
    Page(u"Welcome. <a=130>Tell me more</a> or <a=127>leave</a>.", {{3, u"Trade", 501, 0}, {11, u"Quest", 502, 0}});
    ASSERT_TRUE(Content());
    const std::vector<std::pair<int32_t, uint32_t>> order = {
        {kNpcContentTextAnswer, 130}, {kNpcContentTextAnswer, 127}, {kNpcContentServerAnswer, 501},
        {kNpcContentServerAnswer, 502}};
    EXPECT_EQ(Answers(), order);
    // Their icons: the text's by their values, the server's by their kinds.
    EXPECT_TRUE(FrGetChild(AnswerOf(130), kNpcAnswerIcon));
    EXPECT_TRUE(FrGetChild(AnswerOf(501), kNpcAnswerIcon));
    // Answers stack downwards from below the text, centred, at most 250 wide.
    const float *first = FrLookup(AnswerOf(130))->rect.frame, *last = FrLookup(AnswerOf(502))->rect.frame;
    EXPECT_GT(first[1], last[1]);
    EXPECT_LE(first[2] - first[0], 250.0f);

    // Two quick clicks on two answers: one message 65, the first one's.
    Click(AnswerOf(502));
    Click(AnswerOf(130));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Msg(65, 502)}));
    EXPECT_TRUE(FrIsValid(window)) << "the next page closes it, not the answer";
}

TEST_F(GmNpcTest, ValueCloseClosesSilentlyAndBottomButtonsGoRightmostNewestFirst) {
    Page(u"Anything else?", {{12, u"Later", 601, 0}, {12, u"Goodbye", 602, 0}, {11, u"Bye", 128, 0}});
    EXPECT_EQ(Answers(), (std::vector<std::pair<int32_t, uint32_t>>{{kNpcContentServerAnswer, 128}}))
        << "kind 12 never shows in the text area";
    std::vector<HFrame> bottom;
    for (HFrame c = FrGetRelative(window, kFrRelSiblingFirst, 0); c; c = FrGetRelative(window, kFrRelSiblingNext, c))
        if (FrGetChildId(c) == int32_t(kNpcChildButtons))
            bottom.push_back(c);
    ASSERT_EQ(bottom.size(), 2u);
    EXPECT_EQ(FrGetUserData(bottom[0]), 602u) << "the newest first in the child order";
    EXPECT_GT(FrLookup(bottom[0])->rect.frame[0], FrLookup(bottom[1])->rect.frame[0]) << "and rightmost";

    const HFrame shown = window;
    Click(AnswerOf(128));
    Frame();
    EXPECT_FALSE(FrIsValid(shown)) << "value 128 closes the window";
    EXPECT_TRUE(Sent().empty()) << "and sends nothing";

    // A bottom button sends its value as the content does.
    Page(u"Next page", {{12, u"Later", 601, 0}});
    HFrame button = 0;
    for (HFrame c = FrGetRelative(window, kFrRelSiblingFirst, 0); c; c = FrGetRelative(window, kFrRelSiblingNext, c))
        if (FrGetChildId(c) == int32_t(kNpcChildButtons))
            button = c;
    Click(button);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Msg(65, 601)}));
}

TEST_F(GmNpcTest, ServerIdsOutsideTheirTablesMakePlainAnswers) {
    // A skill id above the skill image's range: no image, the answer stays;
    // a link id outside the link table: the value is sent at once.
    Page(u"Choose", {{27, u"Learn", 701, 9999}, {28, u"Site", 702, 52}});
    const HFrame learn = AnswerOf(701);
    ASSERT_TRUE(learn);
    EXPECT_FALSE(FrGetChild(learn, kNpcAnswerSkill));
    EXPECT_FALSE(FrGetChild(learn, kNpcAnswerIcon));
    Click(AnswerOf(702));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Msg(65, 702)}));
}

TEST_F(GmNpcTest, APageWhoseTextCannotBeReadShowsAnEmptyWindowThatStillLaysOut) {
    // The hostile road's server sent such a page: the window had no view
    // and its measure asked the frame system to measure no frame.
    const NpcDialogOpen open{0, 0, u"not an encoded text"};
    window = FrCreate(parent, 0x20, kWindowId, NpcWindowProc, reinterpret_cast<uintptr_t>(&open), u"NPCInteract");
    ASSERT_TRUE(window);
    Place(window, {0, 0}, {300, 200});
    EXPECT_FALSE(Content());
    FrSize size{};
    const FrSize available{400, 400};
    FrMeasure(&size, window, &available);
    EXPECT_GE(size.w, 272.0f);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmNpcTest, AWebLinkAnswerWaitsForTheUserAndOtherLinksChangeNothing) {
    Page(u"Choose", {{28, u"Site", 703, 5}});
    // The user's answer to another window's link: nothing pending here.
    FrSendUiMsg(UI_MSG_URL_OPENED, 0, nullptr);
    EXPECT_TRUE(Sent().empty());
    Click(AnswerOf(703));
    EXPECT_TRUE(Sent().empty()) << "the browser asks first";
    FrSendUiMsg(UI_MSG_URL_DECLINED, 0, nullptr);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Msg(65, 703)}));
    FrSendUiMsg(UI_MSG_URL_OPENED, 0, nullptr);
    EXPECT_TRUE(Sent().empty()) << "sent once";
}

TEST_F(GmNpcTest, AGadgetPageAnswersWith89AndOtherSpeakersSendNothing) {
    const std::u16string text = Literal(u"A lever.");
    for (uint32_t kind : {kNpcSpeakerGadget, 5u}) {
        Post(UI_MSG_AGENT_SPEECH, NpcDialogOpen{kind, kSpeaker, text.c_str()});
        const std::u16string label = Literal(u"Pull");
        Post(UI_MSG_NPC_TEXT, NpcAnswer{11, label.c_str(), {801, 0}});
        Frame();
        Frame();
        Click(AnswerOf(801));
        if (kind == kNpcSpeakerGadget) {
            EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Msg(89, 801)}));
        } else {
            EXPECT_TRUE(Sent().empty()) << kind;
        }
    }
}

TEST_F(GmNpcTest, ALayoutAgainReplacesTheTextAnswersOnly) {
    Page(u"<a=5>One</a> <a=6>Two</a>", {{11, u"Server", 901, 0}});
    ASSERT_EQ(Answers().size(), 3u);
    // The text laid out again (a language change does it): the text's links
    // come again, the server's answer keeps its place.
    FrSendMsg(FrGetChild(Content(), kNpcContentText), 70, 0, nullptr);
    Frame();
    Frame();
    EXPECT_EQ(Answers(), (std::vector<std::pair<int32_t, uint32_t>>{
                             {kNpcContentTextAnswer, 5}, {kNpcContentTextAnswer, 6}, {kNpcContentServerAnswer, 901}}));
}

TEST_F(GmNpcTest, APressMessageIsAClickAndOnlyItsClickWordCounts) {
    Page(u"Well?", {{11, u"Yes", 511, 0}, {11, u"No", 512, 0}});
    const HFrame yes = AnswerOf(511), no = AnswerOf(512);
    ASSERT_TRUE(yes && no);
    // Another word than 1 in the record's second place is no press.
    // A frame message below the controls' own: sent as the frame system
    // sends its own.
    const auto send = [](HFrame f, const NpcActivateRecord *r) {
        return FrSendInternal(&FrLookup(f)->msg, kNpcMsgActivate, reinterpret_cast<uintptr_t>(r), nullptr);
    };
    const NpcActivateRecord other{1, 2};
    EXPECT_EQ(send(no, &other), 0u);
    EXPECT_EQ(send(no, nullptr), 0u);
    EXPECT_TRUE(Sent().empty());
    const NpcActivateRecord press{0, 1};
    EXPECT_EQ(send(yes, &press), 1u);
    EXPECT_EQ(send(no, &press), 1u);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{Msg(65, 511)})) << "one answer a window";
}

TEST_F(GmNpcTest, IconsAreImageListCellsOfTheirKindsListAndLightWithTheHover) {
    Page(u"Pick", {{11, u"Small", 521, 0}, {5, u"Large", 522, 0}});
    struct Case {
        uint32_t value;
        int32_t cell;
        float side;
    };
    // Kind 11 is the small sheet's cell 0, kind 5 the large sheet's cell 8.
    for (const Case &c : {Case{521, 0, 16}, Case{522, 8, 32}}) {
        const HFrame icon = FrGetChild(AnswerOf(c.value), kNpcAnswerIcon);
        ASSERT_TRUE(icon) << c.value;
        HFrameImageList list{};
        int32_t cell = -1;
        CtlImageListGetImage(icon, &list, &cell);
        ASSERT_TRUE(list) << c.value;
        float w = 0, h = 0;
        FrImgListGetCellSize(list, &w, &h);
        HandleClose(HandleOf(list));
        EXPECT_EQ(cell, c.cell) << c.value;
        EXPECT_EQ(w, c.side) << c.value;
        EXPECT_EQ(h, c.side) << c.value;
        const float *r = FrLookup(icon)->rect.frame;
        EXPECT_FLOAT_EQ(r[2] - r[0], c.side) << "the icon is laid out at its cell's size";
    }
    // Over the large answer its icon shows the lit cell after its own; off
    // it, its own again.
    const HFrame large = AnswerOf(522), icon = FrGetChild(large, kNpcAnswerIcon);
    const float *r = FrLookup(large)->rect.frame;
    MoveTo((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    Frame();
    int32_t cell = -1;
    CtlImageListGetImage(icon, nullptr, &cell);
    EXPECT_EQ(cell, 9);
    MoveTo(1, 1);
    Frame();
    CtlImageListGetImage(icon, nullptr, &cell);
    EXPECT_EQ(cell, 8);
}

TEST(GmNpcIconTest, KindsMapToTheirListsAndCells) {
    struct Case {
        uint32_t kind;
        bool has;
        NpcIconCell cell;
    };
    for (const Case &c : {Case{0, true, {0, 20}}, Case{10, true, {0, 24}}, Case{11, true, {1, 0}},
                          Case{12, false, {}}, Case{23, true, {0, 4}}, Case{27, false, {}}, Case{28, true, {1, 16}},
                          Case{29, false, {}}, Case{200, false, {}}}) {
        NpcIconCell got{99, 99};
        EXPECT_EQ(NpcIconGetCell(c.kind, &got), c.has) << c.kind;
        if (c.has) {
            EXPECT_TRUE(got.list == c.cell.list && got.cell == c.cell.cell) << c.kind;
        }
    }
    EXPECT_EQ(NpcAnswerIconForValue(127), 26u);
    EXPECT_EQ(NpcAnswerIconForValue(128), 15u);
    EXPECT_EQ(NpcAnswerIconForValue(130), 21u);
    EXPECT_EQ(NpcAnswerIconForValue(129), 11u);
}

}  // namespace
