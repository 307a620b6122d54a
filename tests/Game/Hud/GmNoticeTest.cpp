// The speech window and the HUD's notices in real frame queues that share
// one shown frame, headless on injected time: a speech's reading time and
// its shortening while another line waits, the chat line it writes, a click
// closing it, its portrait worn from the speaker's appearance record; a
// notice waiting for a speech window, the notices' showing
// times, an empty mission text giving no notice; a hint's showing, its
// shown message and the side of the screen it lays out for; an item blurb's
// fixed time and chat line, unlock records past their tables; the
// animation monitor's rows; the colour overlay.
#include <algorithm>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharData.h"
#include "Client/Char/ChCliPoints.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Mdl/MdlApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Game/Hud/GmNoticeApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlQueueApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_notice_test {

// What the listener frame has heard. The copied messages still hold the sender's text pointers,
// which may not outlive the call, so the texts are copied separately, at the same index as their
// line.
struct Heard {
    std::vector<ChCliChatTextExtraMsg> lines;
    std::vector<std::u16string> lineTexts;
    std::vector<uint32_t> hints;
    std::vector<uint32_t> chatChannels;
};
// Frame procedures are plain functions, so the listener finds the record through this pointer.
// While it is null nothing is recorded.
Heard *g_heard = nullptr;

// Notes the three messages the tests ask about and hands everything on to the default procedure,
// including the ones it noted. A null payload is skipped, and a line with a null text is kept as
// an empty one so that the two lists stay in step.
uintptr_t ListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (g_heard && msg->id == UI_MSG_CHAT_TEXT_EXTRA) {
        if (const ChCliChatTextExtraMsg *m = UiArg<UI_MSG_CHAT_TEXT_EXTRA>(value)) {
            g_heard->lines.push_back(*m);
            g_heard->lineTexts.push_back(m->text ? m->text : u"");
        }
    }
    if (g_heard && msg->id == UI_MSG_CHAT_TEXT) {
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value))
            g_heard->chatChannels.push_back(m->channel);
    }
    if (g_heard && msg->id == UI_MSG_HINT_SHOWN)
        g_heard->hints.push_back(UiArg<UI_MSG_HINT_SHOWN>(value));
    return FrDefProc(msg, value, out);
}

// A literal text as the server's lines decode to.
std::u16string Literal(const std::u16string &text) {
    TextWords words{};
    TextArrayEncodeId(&words, 1);
    // The result is a copy, so the word array can be freed before returning.
    std::u16string out = TextArrayAppendLiteral(&words, text.c_str());
    ArrayDestroy(&words);
    return out;
}

// Each helper builds the record a HUD procedure expects and adds a frame for it to one of four
// queues. The queues share a single shown frame, so a frame may be valid and still be waiting;
// Current tells the two apart, and ShownFor advances time until the turn passes on.
class GmNotice : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_heard = &heard;
        parent = MakeParent();
        listener = FrCreate(parent, 0, 50, ListenerProc, 0, nullptr);
        // A further message to record needs its registration here as well as its branch in
        // ListenerProc.
        FrRegisterMsg(listener, UI_MSG_CHAT_TEXT_EXTRA);
        FrRegisterMsg(listener, UI_MSG_HINT_SHOWN);
        FrRegisterMsg(listener, UI_MSG_CHAT_TEXT);
        // Speech on the left, notices in the middle, hints on the right.
        speechQueue = Queue(93, {50, 300});
        noticeQueue = Queue(96, {350, 300});
        hintQueue = Queue(95, {650, 300});
        blurbQueue = Queue(97, {350, 50});
    }
    void TearDown() override {
        // Comes first, so that nothing sent while the frames are torn down is recorded.
        g_heard = nullptr;
        if (parent)
            FrDestroy(parent);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    HFrame Queue(uint32_t id, FrPoint at) {
        // The queue is given the address, so the value has to be static. All four queues have the
        // same priority, which leaves age to decide who is next.
        static constexpr int32_t kPriority = 0;
        const HFrame q = FrCreate(parent, 0, id, UiFrameQueueProc, reinterpret_cast<uintptr_t>(&kPriority), nullptr);
        return Place(q, at, {300, 200});
    }
    // The queue's answer to the message is the new frame. One frame of time is run before
    // returning, so a frame whose turn has come is already the shown one. The entry and the
    // caller's record stay alive until then.
    HFrame Add(HFrame queue, FrProc proc, uintptr_t record, uint32_t childId = 0) {
        const UiPlacementChildDef entry{0, childId, proc, record};
        const HFrame f = HFrame(FrSendMsg(queue, kUiFrameQueueAdd, UiWord<kUiFrameQueueAdd>(&entry), nullptr));
        Frame();
        return f;
    }
    // With ms at 0 the window works out a reading time from the text; any other value is the time
    // asked for.
    HFrame Speech(const std::u16string &speech, uint32_t ms = 0, uint32_t agent = 7) {
        const std::u16string name = Literal(u"Boar"), text = Literal(speech);
        const ChCliNamedTextMsg m{agent, name.c_str(), text.c_str(), ms, 0};
        return Add(speechQueue, GmAgentDialogue, UiWord<UI_MSG_NAMED_TEXT>(&m));
    }
    HFrame Notice(const std::u16string &text) {
        const char16_t *p = text.c_str();
        return Add(noticeQueue, GmNotifyTextProc, UiWord<UI_MSG_DIALOG_TEXT>(&p));
    }
    // The id is also the child id in the queue, while kind is what the hint announces when it
    // starts.
    HFrame Hint(uint32_t id, uint32_t ms, const std::u16string &text, uint32_t kind = 18) {
        const ChCliTimedNotice m{id, text.c_str(), 0, ms, kind};
        return Add(hintQueue, GmHintProc, reinterpret_cast<uintptr_t>(&m), id);
    }
    // Quarter seconds of frames.
    void Seconds(float s) {
        // Rounds to the nearest quarter: 1.25 s gives int(5.5), so 5 frames.
        for (int i = 0; i < int(s * 4.0f + 0.5f); ++i)
            Frame(250);
    }
    // Validity is tested first, since a frame may be destroyed as soon as its turn is over.
    static bool Current(HFrame f) { return FrIsValid(f) && UiFrameQueueShown() == f; }
    // How long f stays the shown frame, in quarter seconds, from now.
    float ShownFor(HFrame f) {
        float t = 0.0f;
        // The 30 s limit ends the loop for a frame that never gives up its turn. Time moves in
        // quarters, so a result can be off by one step, hence the 0.26 tolerance in the tests.
        while (Current(f) && t < 30.0f) {
            Frame(250);
            t += 0.25f;
        }
        return t;
    }

    CPropContext *context = nullptr;
    Heard heard;
    // The request is two words, the kind and the address of that kind's own record, whose layout
    // differs from kind to kind.
    HFrame Blurb(uint32_t kind, const uintptr_t *words) {
        const uintptr_t request[2] = {kind, reinterpret_cast<uintptr_t>(words)};
        return Add(blurbQueue, GmUnlockBlurbProc, reinterpret_cast<uintptr_t>(request));
    }

    HFrame parent = 0, listener = 0, speechQueue = 0, noticeQueue = 0, hintQueue = 0, blurbQueue = 0;
};

TEST_F(GmNotice, ASpeechShowsItsReadingTimeAndWritesTheChatLine) {
    const HFrame w = Speech(std::u16string(40, u'a'));
    ASSERT_TRUE(Current(w));
    // These 1.25 s already belong to the showing time and are added back in the check below.
    Seconds(1.25f);
    EXPECT_FLOAT_EQ(FrGetAlpha(w), 1.0f) << "faded in over a second";
    ASSERT_EQ(heard.lines.size(), 1u);
    EXPECT_EQ(heard.lines[0].channel, kGmSpeechChannel);
    EXPECT_EQ(heard.lines[0].value, 7u) << "the speaker";
    EXPECT_EQ(heard.lines[0].zero, 1u);
    EXPECT_EQ(heard.lineTexts[0], Literal(std::u16string(40, u'a')));
    // 40 characters read in 4 s; the window stays a second longer.
    EXPECT_NEAR(ShownFor(w) + 1.25f, 5.0f, 0.26f);
    // Giving up the turn and being destroyed are separate: the window still fades out after the
    // next frame may start.
    Seconds(1.5f);
    EXPECT_FALSE(FrIsValid(w)) << "faded out and gone";
}

TEST_F(GmNotice, AWaitingLineShortensALongOneAndNoticesWaitTheirTurn) {
    const HFrame first = Speech(u"x", 10000);
    ASSERT_TRUE(Current(first));
    const HFrame second = Speech(u"y", 2000);
    const HFrame notice = Notice(Literal(u"The gate opens"));
    EXPECT_FALSE(Current(second));
    EXPECT_FALSE(Current(notice)) << "one notice or speech window at a time";
    // The waiting line cuts the 10 s down to 4 s in all. The second line asked for 2000 ms and
    // gets its usual extra second, so the notice waiting behind it does not shorten it.
    EXPECT_NEAR(ShownFor(first), 4.0f, 0.26f) << "a 10 s line shows 4 s while another waits";
    ASSERT_TRUE(Current(second)) << "the oldest waiting frame is next";
    EXPECT_NEAR(ShownFor(second), 3.0f, 0.26f);
    EXPECT_TRUE(Current(notice)) << "the notice waited for the speech windows";
}

TEST_F(GmNotice, AClickClosesASpeechWindowAtOnce) {
    const HFrame w = Speech(u"Stay a while");
    ASSERT_TRUE(Current(w));
    FrPoint pos{}, centre{}, onRoot{};
    FrSize size{};
    FrGetRects(w, &pos, &size, nullptr, nullptr);
    centre = {pos.x + size.w * 0.5f, pos.y + size.h * 0.5f};
    // The rectangle is relative to the window's parent, the queue, but the mouse takes root
    // coordinates, so the centre is mapped from one to the other.
    FrMapPoint(&onRoot, speechQueue, &centre, 0);
    Press(onRoot.x, onRoot.y);
    Release(onRoot.x, onRoot.y);
    EXPECT_FALSE(FrIsValid(w));
    // Nothing else was waiting, so the click leaves no frame with the turn.
    EXPECT_EQ(UiFrameQueueShown(), HFrame(0));
}

// The speech windows with the character client and the avatars: agents 40
// and 41 have an avatar model (no composite), 42 none.
class GmSpeechPortrait : public GmNotice {
protected:
    void SetUp() override {
        ChCliModuleRegister();
        GmNotice::SetUp();
        if (HasFatalFailure())
            return;
        g_chFake = &chFake;
        // The client's context keeps a pointer to this table, so it is a member and not a local of
        // SetUp.
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        GmNoticeSetServices(&kServices);
    }
    void TearDown() override {
        GmNoticeSetServices(nullptr);
        GmNotice::TearDown();
        // Cleared after the base TearDown, so the fake world is still there while the windows are
        // destroyed.
        g_chFake = nullptr;
    }
    // Stands in for the avatar lookup. It never gives a composite, so a portrait here can only
    // come from a model dressed by the appearance record.
    static void Preview(uint32_t agent, HModel *model, HComposite *composite) {
        *composite = nullptr;
        *model = agent == 42 ? nullptr : ModelCreate(FileIdName(990001).name, Vec3{}, 0, nullptr);
    }
    // Every agent counts as a player, so each portrait made here takes the player's style.
    static uint32_t IsPlayer(uint32_t) { return 1; }
    static constexpr GmNoticeServices kServices{Preview, IsPlayer};
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
};

TEST_F(GmSpeechPortrait, ThePortraitWearsTheSpeakersAppearanceRecord) {
    // Two fields packed into one word, so the comparison with the doll's appearance shows that the
    // whole record arrives and not just one field.
    const uint32_t look = CharAppearanceEncodeField(3, 4) | CharAppearanceEncodeField(0, 9);
    // Agent 41 is left out on purpose: it has a model but no record.
    for (const uint32_t agent : {40u, 42u}) {
        ChCliOnMsga0(0, agent, 0, look);
        ChCliOnMsga0(14, agent, 0, 120);
    }
    const struct {
        uint32_t agent;
        bool portrait;
        const char *what;
    } cases[] = {{40, true, "a record and a model"},
                 {41, false, "a model without a record or composite"},
                 {42, false, "a record without a model in view"}};
    for (const auto &c : cases) {
        const HFrame w = Speech(u"Well met", 0, c.agent);
        ASSERT_TRUE(FrIsValid(w)) << c.what;
        const HFrame doll = FrGetChild(w, kGmSpeechPortraitChild);
        EXPECT_EQ(doll != 0, c.portrait) << c.what;
        if (doll) {
            EXPECT_EQ(GmDollGetAppearance(doll), look) << c.what;
            // Comparing with the mask itself asks for both bits, 0x20000 and 0x8000; a test
            // against zero would pass with either one.
            EXPECT_EQ(FrTestStyle(doll, ~0u) & 0x28000u, 0x28000u) << "a player's portrait keeps its slots";
        }
        // The window has to go before the next case, or the next speech would wait behind it.
        FrDestroy(w);
        Frame();
    }
}

TEST_F(GmNotice, NoticesShowTheirReadingTimeAtLeastFourSeconds) {
    const struct {
        size_t characters;
        float seconds;
    } cases[] = {{10, 4.0f}, {60, 6.5f}};
    for (const auto &c : cases) {
        const HFrame n = Notice(Literal(std::u16string(c.characters, u'n')));
        ASSERT_TRUE(Current(n)) << c.characters;
        EXPECT_NEAR(ShownFor(n), c.seconds, 0.26f) << c.characters;
        // Lets the old notice finish fading before the next case adds its own.
        Seconds(1.5f);
    }
}

TEST_F(GmNotice, AnEmptyNoticeShowsNothingAndHandsOver) {
    const HFrame empty = Notice(u"");
    const HFrame next = Notice(Literal(u"Mission complete"));
    // ShownFor gives 0 when the turn had already passed and 0.25 when it passed in the first step;
    // both count as at once.
    EXPECT_LE(ShownFor(empty), 0.25f) << "the empty notice gives its turn back";
    EXPECT_TRUE(Current(next));
}

TEST_F(GmNotice, AHintShowsItsTimeAndKnowsItsSide) {
    const HFrame h = Hint(41, 3000, Literal(u"Press K"), 17);
    ASSERT_TRUE(Current(h));
    ASSERT_EQ(heard.hints.size(), 1u);
    // The hint's id is 41 and its kind 17, so the two cannot be mixed up unnoticed.
    EXPECT_EQ(heard.hints[0], 17u) << "the hint's kind goes out as it starts";
    EXPECT_TRUE(FrHasProc(h, UiCtlHintProc)) << "the hint sits on the front end's hint panel";
    const FrInsets in = FrGetInsets(h);
    EXPECT_GT(in.left + in.top + in.right + in.bottom, 0.0f) << "its text inside the panel's border";
    GmHintState s{};
    ASSERT_TRUE(GmHintGetState(h, &s));
    // The queue spans x from 650 to 950, right of the middle of a screen 1000 wide. Moved to 20 it
    // ends at 320, wholly on the left.
    EXPECT_EQ(s.side, 0u) << "right of the middle";
    EXPECT_NEAR(ShownFor(h), 4.0f, 0.26f) << "3000 ms and a second";
    // The first hint fades out here, so that the second can be the shown one straight away.
    Seconds(1.5f);

    const HFrame left = Hint(42, 0, Literal(u"Over here"));
    ASSERT_TRUE(Current(left));
    // The queue is moved while the hint is showing, so the side has to follow the new place and
    // cannot be fixed when the hint is made.
    Place(hintQueue, {20, 300}, {300, 200});
    ASSERT_TRUE(GmHintGetState(left, &s));
    EXPECT_EQ(s.side, 1u) << "moved across the middle";
}

TEST_F(GmNotice, AnItemBlurbWithoutDescriptionShowsSevenSecondsAndSaysSoInTheChat) {
    const std::u16string name = Literal(u"Sword of Tolvaric");
    // The item record is four words: a number, the encoded name, its length in characters and the
    // description, where 0 means there is none.
    const uintptr_t item[4] = {12, reinterpret_cast<uintptr_t>(name.c_str()), name.size(), 0};
    const HFrame b = Blurb(1, item);
    ASSERT_TRUE(Current(b));
    EXPECT_NEAR(ShownFor(b), 7.0f, 0.26f) << "6 s and a second";
    // Counts the channel exactly, so a line written twice fails as well as a missing one.
    EXPECT_EQ(std::count(heard.chatChannels.begin(), heard.chatChannels.end(), 10u), 1) << "one line on channel 10";
}

TEST_F(GmNotice, UnlockRecordsPastTheirTablesGiveNoBlurb) {
    const uintptr_t hero[4] = {38, 0, 0, 0}, mission[2] = {877, 1}, skill[1] = {3422};
    // The name is plain text with its correct length, 11, so it can only be refused for not being
    // encoded.
    const uintptr_t plain[4] = {3, reinterpret_cast<uintptr_t>(u"not encoded"), 11, 0};
    const struct {
        uint32_t kind;
        const uintptr_t *words;
        // Kind 4 borrows the skill record so that its words are readable and only the kind is out
        // of range; the last case has a known kind and no words.
        const char *what;
    } cases[] = {{0, hero, "hero 38"},      {2, mission, "map 877"}, {3, skill, "skill 3422"},
                 {1, plain, "a raw item name"}, {4, skill, "kind 4"},  {3, nullptr, "no words"}};
    for (const auto &c : cases) {
        const HFrame b = Blurb(c.kind, c.words);
        EXPECT_LE(ShownFor(b), 0.25f) << c.what << ": the turn goes on at once";
        // A refused blurb still exists for a moment after giving up its turn, so time is run
        // before asking whether it is gone.
        Seconds(1.5f);
        EXPECT_FALSE(FrIsValid(b)) << c.what;
    }
    EXPECT_TRUE(heard.chatChannels.empty()) << "nothing said in the chat";
}

TEST_F(GmNotice, TheAnimationMonitorKeepsARowAnAgentAndHidesWithoutRows) {
    const HFrame monitor = FrCreate(parent, 0, 0, GmAnim, 0, u"AnimMonitor");
    Place(monitor, {0, 60}, {300, 400});
    EXPECT_FALSE(FrIsVisible(monitor)) << "made hidden";
    const std::u16string name = Literal(u"Boar"), walk = Literal(u"walk"), run = Literal(u"run");
    const auto report = [&](uint32_t agent, const std::u16string &animation) {
        // Four words: the agent, its name and two animation texts. Only the last one changes
        // between reports, and the agent is the key of the row.
        const uintptr_t r[4] = {agent, reinterpret_cast<uintptr_t>(name.c_str()),
                                reinterpret_cast<uintptr_t>(walk.c_str()),
                                reinterpret_cast<uintptr_t>(animation.c_str())};
        FrSendUiMsg(UI_MSG_AGENT_ANIMATION, UiWord<UI_MSG_AGENT_ANIMATION>(r), nullptr);
        Frame();
    };
    report(5, walk);
    report(5, run);
    EXPECT_EQ(GmAnimRowCount(monitor), 1u) << "two reports of one agent, one row";
    EXPECT_TRUE(FrIsVisible(monitor));

    // Closing hides the monitor and keeps its rows, which is why the report for agent 6 below
    // brings the count to 2 and not 1.
    FrClose(monitor);
    Frame();
    ASSERT_TRUE(FrIsValid(monitor)) << "the close box only hides it";
    EXPECT_FALSE(FrIsVisible(monitor));
    report(6, walk);
    EXPECT_TRUE(FrIsVisible(monitor)) << "a second agent reopens it";
    EXPECT_EQ(GmAnimRowCount(monitor), 2u);

    // One row is left after agent 5, so it takes both messages to empty the monitor and hide it.
    for (const uint32_t agent : {5u, 6u}) {
        FrSendUiMsg(UI_MSG_AGENT_ANIMATION_GONE, agent, nullptr);
        Frame();
    }
    EXPECT_EQ(GmAnimRowCount(monitor), 0u);
    EXPECT_FALSE(FrIsVisible(monitor)) << "the last row gone hides it";
    FrDestroy(monitor);
}

TEST_F(GmNotice, TheAnimationMonitorOpensOnceAndScrollsItsRows) {
    const HFrame monitor = GmAnimCreate(parent);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(FrGetChild(parent, kGmAnimMonitorChild), monitor);
    EXPECT_TRUE(FrHasProc(monitor, GmAnim));
    EXPECT_FALSE(FrIsVisible(monitor)) << "made hidden";
    // The first monitor already holds the child id under this parent, so a second call makes
    // nothing and answers 0.
    EXPECT_EQ(GmAnimCreate(parent), HFrame(0)) << "child 0 is taken";
    Place(monitor, {0, 60}, {300, 200});

    const std::u16string name = Literal(u"Boar"), walk = Literal(u"walk");
    for (uint32_t agent = 1; agent <= 30; ++agent) {
        const uintptr_t r[4] = {agent, reinterpret_cast<uintptr_t>(name.c_str()),
                                reinterpret_cast<uintptr_t>(walk.c_str()), reinterpret_cast<uintptr_t>(walk.c_str())};
        // Sent straight to the monitor and not to all listeners, with no frame between reports;
        // the frames after the loop then lay out the thirty rows together.
        FrSendMsg(monitor, UI_MSG_AGENT_ANIMATION, UiWord<UI_MSG_AGENT_ANIMATION>(r), nullptr);
    }
    Frame();
    Frame();
    EXPECT_TRUE(FrIsVisible(monitor));
    ASSERT_EQ(GmAnimRowCount(monitor), 30u);
    const HFrame rows = GmAnimRows(monitor);
    // The rows' frame lies two levels below the view that scrolls it, so a change to that nesting
    // has to be followed here.
    const HFrame view = FrGetParent(FrGetParent(rows));
    CtlScrollInfo bar{};
    CtlViewGetScrollInfo(view, &bar);
    EXPECT_GT(bar.page, 0u);
    // The view scrolls only while one page is smaller than the whole range. The page is unsigned
    // and is cast to compare it with the signed difference.
    EXPECT_LT(int32_t(bar.page), bar.maximum - bar.minimum) << "thirty rows do not fit: the view scrolls";
    FrPoint at{};
    FrSize rowSize{}, listSize{};
    // Agents run from 1 to 30, so child 30 is the last row.
    FrGetRects(FrGetChild(rows, 30), &at, &rowSize, nullptr, nullptr);
    FrGetRects(rows, nullptr, &listSize, nullptr, nullptr);
    EXPECT_GT(rowSize.h, 0.0f) << "each row as tall as its text";
    // Half a unit is allowed for rounding over the thirty heights.
    EXPECT_GE(listSize.h, 30.0f * rowSize.h - 0.5f) << "the list holds every row";
}

TEST_F(GmNotice, TheOverlayCoversItsParentOnLayerEightAndAColourOfZeroDrawsNothing) {
    const uint32_t red = 0xFFFF0000u, none = 0;
    const struct {
        // The overlay takes its colour by address, so a null pointer and a colour of 0 are
        // separate cases, and both must draw nothing.
        const uint32_t *colour;
        size_t models;
    } cases[] = {{&red, 1}, {&none, 0}, {nullptr, 0}};
    for (const auto &c : cases) {
        const HFrame overlay = FrCreate(parent, 128, 9, GmOverlay, reinterpret_cast<uintptr_t>(c.colour), nullptr);
        Place(overlay, {0, 0}, {1000, 700});
        const std::vector<UiSkinModel> drawn = Models(overlay, kGmOverlayLayer);
        ASSERT_EQ(drawn.size(), c.models);
        if (c.models) {
            // The rectangle's entries 0, 2 and 3 are its left, right and upper edges, so these
            // checks match the 1000 by 700 the overlay was placed at.
            EXPECT_FLOAT_EQ(drawn[0].rect[0], 0.0f);
            EXPECT_FLOAT_EQ(drawn[0].rect[2], 1000.0f);
            EXPECT_FLOAT_EQ(drawn[0].rect[3], 700.0f);
            // Reads a pixel from the middle of the drawn picture, which shows that the colour
            // reaches the screen and not only the model list.
            EXPECT_EQ(At(500, 350), 0xFFFF0000u) << "the whole screen flashes";
        }
        // The next case creates its overlay under the same child id, so this one has to be gone
        // first.
        FrDestroy(overlay);
        Frame();
    }
}

}  // namespace gm_notice_test
