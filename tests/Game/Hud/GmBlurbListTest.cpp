// The blurb list hosted in a real frame queue, its lines from the real
// character client, headless: a replacing line clears the earlier ones, the
// sound plays once per emptied list, the close query is refused and hides
// the box at once, the box fades 21 s after it was shown, lines the client
// already held show when the box is made, and an empty box gives the
// queue's turn back.
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliMsg.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Hud/GmBlurbListApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlQueueApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_blurb_list_test {

// Sends blurb lines through the real character client and watches the list that shows them inside
// a frame queue. A line enters through ChCliOnMsgba, the client reports it through the fake
// world's postUi, and that hands it to the frame system, where the list adds a row. The tests then
// read the rows, the box's alpha, the queue's shown frame and g_sounds. The parent comes from
// SetUp, but each test calls MakeBox itself, because lines that arrive before the box exists are a
// case of their own.
uint32_t g_sounds = 0;

class GmBlurbList : public UiSkinFixture {
protected:
    void SetUp() override {
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        // This joins the client to the interface: what the client announces goes straight to the
        // frames. It has to be in place before the first line is sent.
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        // The counter is a global because the service callback cannot capture, so it must be reset
        // for each test.
        g_sounds = 0;
        static constexpr GmBlurbListServices kServices = {[] { ++g_sounds; }};
        GmBlurbListSetServices(&kServices);
        parent = MakeParent();
    }
    // The HUD's blurb box: a queue of priority 0 holding the list.
    void MakeBox() {
        // The queue is given the address of this value, so it is static and stays valid after
        // MakeBox returns.
        static constexpr int32_t kPriority = 0;
        queue = FrCreate(parent, 0, 94, UiFrameQueueProc, reinterpret_cast<uintptr_t>(&kPriority), nullptr);
        Place(queue, {300, 300}, {400, 200});
        const UiPlacementChildDef entry{0, 0, GmBlurbListProc, 0};
        // The add message answers with the frame it made, and that is the box the tests inspect.
        box = HFrame(FrSendMsg(queue, kUiFrameQueueAdd, UiWord<kUiFrameQueueAdd>(&entry), nullptr));
        Frame();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        GmBlurbListSetServices(nullptr);
        g_chFake = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    static const char16_t *Text(uint32_t id) { return TextEncodeId(id); }
    // The server's messages for a line and for the blurb's end.
    void Line(const char16_t *text, uint32_t flags = 0) {
        ChCliOnMsgba(text, flags);
        Frame();
    }
    void Cleared() {
        ChCliOnMsgbb();
        Frame();
    }
    // Walks the list from the first row, using each row's id to ask for the next, until no row
    // comes back. Rows already being destroyed can still turn up in the walk and are left out, so
    // a replaced line is not counted.
    std::vector<HFrame> Rows() const {
        std::vector<HFrame> out;
        const HFrame list = FrGetChild(box, kGmBlurbChildList);
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id);
        for (; row; CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id))
            if (!FrIsDestroying(row))
                out.push_back(row);
        return out;
    }
    // A row without a bullet child and a row with a hidden one both count as not shown. The
    // heading check looks for the child itself to tell them apart.
    static bool BulletShown(HFrame row) {
        const HFrame bullet = FrGetChild(row, kGmBlurbLineBulletChild);
        return bullet && FrIsVisible(bullet);
    }
    // Both parts are needed: the box must hold the queues' shown slot and must also be visible.
    bool Shown() const { return UiFrameQueueShown() == box && FrIsVisible(box); }
    // Whole seconds of frames, for the box's timers.
    void Seconds(uint32_t s) {
        // Four frames of 250 ms make a second, so timers advance in steps and not in one jump.
        for (uint32_t i = 0; i < s * 4; ++i)
            Frame(250);
    }

    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame parent = 0, queue = 0, box = 0;
};

TEST_F(GmBlurbList, AnEmptyBoxGivesItsTurnBackAndALineShowsItWithTheSound) {
    MakeBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(Shown()) << "no line yet: the box does not hold the queues' one slot";
    EXPECT_EQ(UiFrameQueueShown(), HFrame(0));
    EXPECT_FLOAT_EQ(FrGetAlpha(box), 0.0f);

    Line(Text(60001));
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(g_sounds, 1u);
    EXPECT_FALSE(BulletShown(Rows()[0])) << "a lone line reads without a bullet";
    Seconds(2);
    EXPECT_FLOAT_EQ(FrGetAlpha(box), 1.0f) << "a 1 s fade in";

    FrSize size{};
    // The width offered, 900, is well above the limit, so the limit decides. The insets come off
    // first because the 500 applies to the content.
    const FrSize wide{900, 600};
    FrMeasure(&size, box, &wide);
    const FrInsets in = FrGetInsets(box);
    EXPECT_FLOAT_EQ(size.w - in.left - in.right, 500.0f) << "at most 500 wide";
    EXPECT_GT(size.h, 0.0f);
}

// Rows go 3, 1, 2, 2, 1 and sounds go 1, 2, 2, 2, 3. A sound comes with the first line after the
// list was emptied, whether flag 0x2 or the blurb's end caused it. The end message empties nothing
// by itself; it makes the next line start afresh.
TEST_F(GmBlurbList, AReplacingLineClearsTheOthersAndOnlyAnEmptiedListSoundsAgain) {
    MakeBox();
    Line(Text(60002));
    Line(Text(60003));
    Line(Text(60004), kGmBlurbHeading);
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_TRUE(BulletShown(Rows()[0])) << "with company the first line has its bullet";
    EXPECT_TRUE(BulletShown(Rows()[1]));
    EXPECT_EQ(FrGetChild(Rows()[2], kGmBlurbLineBulletChild), HFrame(0)) << "a heading has no bullet";
    EXPECT_EQ(g_sounds, 1u) << "further lines do not sound";

    Line(Text(60005), kGmBlurbReplace);
    ASSERT_EQ(Rows().size(), 1u) << "flag 0x2 replaces every earlier line";
    EXPECT_EQ(g_sounds, 2u) << "the list was emptied";
    Line(Text(60006));
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(g_sounds, 2u);

    Cleared();
    EXPECT_EQ(Rows().size(), 2u) << "the blurb's end keeps the lines until the next";
    Line(Text(60007));
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(g_sounds, 3u);
}

TEST_F(GmBlurbList, TheCloseQueryIsRefusedAndHidesTheBoxAtOnce) {
    MakeBox();
    Line(Text(60002));
    ASSERT_TRUE(Shown());
    // FrClose returns 0 for the refusal, and the frame stays valid with its row kept. The box is
    // transparent and out of the queue without another frame having run.
    EXPECT_EQ(FrClose(box), 0u) << "closing is refused";
    EXPECT_TRUE(FrIsValid(box));
    EXPECT_FLOAT_EQ(FrGetAlpha(box), 0.0f);
    EXPECT_FALSE(Shown()) << "it left the queue";
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(GmBlurbList, ALineWhoseTextDoesNotDecodeIsDropped) {
    MakeBox();
    // This string was not built by TextEncodeId, so it cannot be decoded. No row may appear, and
    // the box must not take the queue's slot for it.
    Line(u"plain, not encoded");
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Shown());
    Line(Text(60001));
    EXPECT_EQ(Rows().size(), 1u) << "the box keeps working";
}

TEST_F(GmBlurbList, TheBoxFadesOutTwentyOneSecondsAfterItWasShown) {
    MakeBox();
    Line(Text(60002));
    ASSERT_TRUE(Shown());
    // Twenty seconds stay just short of the limit. Three more bring the total to 23, past the 21
    // and with time for the fade to end.
    Seconds(20);
    EXPECT_TRUE(Shown());
    EXPECT_FLOAT_EQ(FrGetAlpha(box), 1.0f);
    Seconds(3);
    EXPECT_FALSE(FrIsVisible(box)) << "faded, then hidden";
    EXPECT_NE(UiFrameQueueShown(), box);

    Line(Text(60003));
    EXPECT_TRUE(Shown()) << "a new line brings it back";
    // The old row was never cleared here; the sound comes because the box was hidden when the line
    // arrived.
    EXPECT_EQ(g_sounds, 2u) << "a line that finds the box hidden is new content to announce";
}

TEST_F(GmBlurbList, LinesTheClientAlreadyHeldShowWhenTheBoxIsMade) {
    // The client is called directly, before any box exists to hear the announcements. The box must
    // therefore fetch the held lines when it is made, and it sounds once for both of them.
    ChCliOnMsgba(Text(60008), kGmBlurbHeading);
    ChCliOnMsgba(Text(60009), 0);
    MakeBox();
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_TRUE(Shown()) << "the queue shows a box with lines";
    EXPECT_EQ(g_sounds, 1u);
    EXPECT_TRUE(BulletShown(Rows()[1]));
}

}  // namespace gm_blurb_list_test
