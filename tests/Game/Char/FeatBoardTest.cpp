// The feat board on the product skins' headless screen over the landed
// mission client: its pages arrive as the loopback game server encodes
// messages 0x194 and 0x195, its requests are read as that server decodes
// client message 147, and the mission client's clock is the test's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliTextApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Char/GmCharApi.h"
#include "GamePeerBoundary.h"
#include "GamePeerCodec.h"
#include "GamePeerMsnTable.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiSkinEntryFixture.h"

namespace {

constexpr uint32_t kBoard = 4;
// The mission client's clock in milliseconds. It is a global because the clock function captures
// nothing.
uint32_t g_featNow = 5000;

class FeatBoardTest : public UiSkinEntryFixture {
protected:
    void SetUp() override {
        // Both client modules are registered ahead of the base set-up, so they are known by the
        // time it runs.
        MsCliModuleRegister();
        ChCliModuleRegister();
        UiSkinEntryFixture::SetUp();
        if (HasFatalFailure())
            return;
        Self() = this;
        g_featNow = 5000;
        // Starts from the real seam and replaces only the clock, so the rest of the mission
        // client's text handling behaves as usual. The seam is passed by address, which is why it
        // is a member and is withdrawn in TearDown.
        seam = MsCliTextRealSeam();
        seam.nowMs = [] { return g_featNow; };
        MsCliTextSetSeamForTest(&seam);
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            Self()->sent.push_back(words);
        });
    }
    void TearDown() override {
        if (window && FrIsValid(window))
            FrDestroy(window);
        // One more frame runs after the window has gone, while the probe, the clock and Self() are
        // all still in place for anything that frame sets off.
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        MsCliTextSetSeamForTest(nullptr);
        Self() = nullptr;
        UiSkinEntryFixture::TearDown();
    }
    static FeatBoardTest *&Self() {
        static FeatBoardTest *current = nullptr;
        return current;
    }

    // A failed assertion here only leaves this helper, so each test checks HasFatalFailure after
    // calling it.
    void OpenWindow() {
        window = FrCreate(parent, 0x20, 30, FeatBoardProc, 0, u"FeatBoard");
        ASSERT_NE(window, 0);
        FrPushProc(window, UiCtlDlgProc, 0x59);
        // The window gets a real rectangle and a frame to lay itself out, since the tabs are later
        // clicked at their screen positions.
        const FrPoint at{150, 60};
        const FrSize size{520, 560};
        FrSetRect(window, &at, &size);
        Frame();
    }
    // The game view's hand-over of the opening message.
    void Bind(uint32_t agent, uint32_t board) {
        const uint32_t words[2] = {agent, board};
        FrSendMsg(window, UI_MSG_AGENT_EVENT_2, UiWord<UI_MSG_AGENT_EVENT_2>(words), nullptr);
        Frame();
    }
public:
    // A page as the server sends it: entries with a score and members,
    // then its end.
    struct Entry {
        // Sent as the entry's second word. In the data below it is 1 for entries with members and
        // 0 for the one without.
        uint32_t detail;
        std::u16string name;
        std::vector<std::u16string> members;
    };

protected:
    // Sends one message per entry and then the closing message. The position is the index and the
    // score falls by 10 per place, so the third entry has position 2 and score 980. Tests rely on
    // this formula for the scores they expect.
    static void Page(uint32_t board, uint32_t category, const std::vector<Entry> &entries) {
        MsnMsgRegisterChannel();
        for (uint32_t i = 0; i < entries.size(); ++i) {
            GamePeerRecord r(0x194);
            r.U32(board).U32(entries[i].detail).U32(category).U32(i).U32(1000 - 10 * i).Wstr(entries[i].name, 64);
            // The member count goes ahead of the names, since the receiver needs it to know how
            // many follow.
            r.U32(uint32_t(entries[i].members.size()));
            for (const std::u16string &m : entries[i].members)
                r.Wstr(m, 20);
            ASSERT_EQ(GamePeerDeliverRecord(GamePeerMsnLayout(false, 0x194), r.bytes), 1);
        }
        ASSERT_EQ(GamePeerDeliverRecord(GamePeerMsnLayout(false, 0x195), GamePeerRecord(0x195).U32(board).U32(category).bytes),
                  1);
    }
    // The pages asked of the server since the last call, read as it
    // decodes message 147: {board, category}.
    std::vector<std::pair<uint32_t, uint32_t>> Asked() {
        // Each captured message is encoded to its wire form and decoded again, and the result must
        // equal the original bytes. The pair therefore holds what the server would read, not
        // merely what the client had in memory.
        std::vector<std::pair<uint32_t, uint32_t>> out;
        const GamePeerLayout *layout = GamePeerMsnLayout(true, 147);
        for (const std::vector<uint32_t> &words : sent) {
            EXPECT_EQ(words[0], 147u);
            std::vector<uint8_t> bytes(words.size() * 4);
            std::memcpy(bytes.data(), words.data(), bytes.size());
            const std::vector<uint8_t> wire = layout->Encode(bytes);
            std::vector<uint8_t> back;
            size_t used = 0;
            EXPECT_TRUE(layout->Decode(wire.data(), wire.size(), &used, &back));
            EXPECT_EQ(back, bytes);
            out.emplace_back(words[1], words[2]);
        }
        // Emptied on every call, so each check covers only the requests made since the previous
        // one.
        sent.clear();
        return out;
    }
    HFrame Tabs() const { return FrGetChild(window, kFeatBoardTabs); }
    // The tabs control is asked for the category's view with message 74; a category without a view
    // gives 0.
    HFrame PageFrame(uint32_t category) const {
        HFrame view = 0;
        FrSendMsg(Tabs(), 74, category, &view);
        return view ? CtlViewGetContent(view) : 0;
    }
    HFrame List(uint32_t category) const { return FrGetChild(PageFrame(category), kFeatPageList); }
    std::vector<uint32_t> RowIds(uint32_t category) const {
        std::vector<uint32_t> ids;
        HFrame row = 0;
        uint32_t id = 0;
        for (CtlFrameListGetRowRelative(List(category), kCtlRowFirst, 0, &row, &id); row;
             CtlFrameListGetRowRelative(List(category), kCtlRowNext, id, &row, &id))
            ids.push_back(id);
        return ids;
    }
    // A row's child id is the entry's position on its page.
    HFrame Row(uint32_t category, uint32_t position) const { return FrGetChild(List(category), int32_t(position)); }
    void ChooseTab(uint32_t category) {
        // Tab buttons use the complement of the category as child id: category 0 is -1 and
        // category 1 is -2.
        const HFrame tab = FrGetChild(Tabs(), ~int32_t(category));
        ASSERT_NE(tab, 0);
        const float *r = FrLookup(tab)->rect.frame;
        // A tab without a width has not been laid out, and a press at its centre would miss it, so
        // the helper stops here.
        ASSERT_GT(r[2], r[0]) << "tab " << category << " laid out";
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        Press(x, y);
        Release(x, y);
        Frame();
    }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> out;
        CtlTextGetRawText(text, &out);
        // The count includes the closing zero, which is left out: a two-letter text has a count of
        // 3 and gives 2 characters.
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    static std::u16string Words(TextString s) { return s ? std::u16string(s) : std::u16string(); }

    MsCliTextSeam seam{};
    std::vector<std::vector<uint32_t>> sent;
    HFrame window = 0;
};

// Four entries give three medals and one numbered rank. The member lists have two, none, one and
// three names, and the second entry is the one expected to have no tip.
const std::vector<FeatBoardTest::Entry> kFour = {
    {1, u"Vendral", {u"Vendral", u"Tolvaric"}},
    {0, u"Tolvaric", {}},
    {1, u"Mirel", {u"Mirel"}},
    {1, u"Oska", {u"Oska", u"Brin", u"Vale"}},
};

TEST_F(FeatBoardTest, TabsAskTheMissionClientWhichAnswersFreshPagesFromItsCache) {
    OpenWindow();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Asked().empty()) << "no board yet";
    Bind(0, kBoard);
    EXPECT_EQ(Asked(), (std::vector<std::pair<uint32_t, uint32_t>>{{kBoard, 0}}));
    Page(kBoard, 0, kFour);
    EXPECT_EQ(RowIds(0), (std::vector<uint32_t>{0, 1, 2, 3}));
    ChooseTab(1);
    EXPECT_EQ(Asked(), (std::vector<std::pair<uint32_t, uint32_t>>{{kBoard, 1}}));
    Page(kBoard, 1, {{0, u"Brin", {}}});
    EXPECT_EQ(RowIds(1), (std::vector<uint32_t>{0}));
    // Back within a minute: the cached page fills the tab at once.
    g_featNow += 20000;
    FrSendMsg(List(0), 70, 0, nullptr);  // emptied, so that the refill shows
    ChooseTab(0);
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(RowIds(0), (std::vector<uint32_t>{0, 1, 2, 3}));
    // Later the server is asked again, and the open board asks every 30 s.
    g_featNow += 45000;
    ChooseTab(1);
    EXPECT_EQ(Asked(), (std::vector<std::pair<uint32_t, uint32_t>>{{kBoard, 1}}));
    // Lets the screen's own time pass the 30-second repeat while g_featNow stays put. The request
    // that follows is for the tab now open, category 1.
    Frame(31000);
    Frame();
    EXPECT_EQ(Asked(), (std::vector<std::pair<uint32_t, uint32_t>>{{kBoard, 1}}));
}

TEST_F(FeatBoardTest, RowsShowMedalsRanksScoresNamesBandsAndTips) {
    OpenWindow();
    ASSERT_FALSE(HasFatalFailure());
    Bind(0, kBoard);
    Page(kBoard, 0, kFour);
    Frame();
    Frame();
    // The first three places have medals instead of a number, and the score font steps from 8 for
    // the first to 7 for the next two and 0 after that. Position 1 has no tip because its entry
    // came without details.
    const struct {
        uint32_t position;
        bool medal;
        uint32_t font;
        bool tip;
    } kCases[] = {{0, true, 8, true}, {1, true, 7, false}, {2, true, 7, true}, {3, false, 0, true}};
    for (const auto &c : kCases) {
        const HFrame row = Row(0, c.position);
        ASSERT_NE(row, 0) << c.position;
        EXPECT_EQ(FrGetChild(row, kFeatEntryMedal) != 0, c.medal) << c.position;
        EXPECT_EQ(FrGetChild(row, kFeatEntryRank) != 0, !c.medal) << c.position;
        if (!c.medal) {
            // Positions count from 0 and the shown rank from 1, so position 3 reads as rank 4.
            EXPECT_EQ(Raw(FrGetChild(row, kFeatEntryRank)), Words(TextEncodeIdParams(27505, {{1, c.position + 1}})));
        }
        const HFrame score = FrGetChild(row, kFeatEntryScore);
        EXPECT_EQ(Raw(score), Words(TextEncodeIdParams(4, {{1, 1000 - 10 * c.position}}))) << c.position;
        EXPECT_EQ(FrLookup(score)->fontId, c.font) << c.position;
        EXPECT_EQ(Raw(FrGetChild(row, kFeatEntryName)),
                  Words(TextEncodeIdParams(8, {{7, kFour[c.position].name.c_str()}})))
            << c.position;
        EXPECT_EQ(FrHasTip(row) != 0, c.tip) << c.position;
        // The translucent band on even rows only.
        EXPECT_EQ(Models(row, 0).size(), c.position % 2 == 0 ? 1u : 0u) << c.position;
    }
    // The rank column of a medal is at least 44 wide: the score starts past it.
    FrPoint scoreAt{};
    FrGetRects(FrGetChild(Row(0, 1), kFeatEntryScore), &scoreAt, nullptr, nullptr, nullptr);
    // The minimum column of 44 plus a gap of 4 puts the score at 48.
    EXPECT_FLOAT_EQ(scoreAt.x, 44 + 4);
}

TEST_F(FeatBoardTest, ServerValuesPastTheTablesChangeNothing) {
    OpenWindow();
    ASSERT_FALSE(HasFatalFailure());
    Bind(0, 13);  // no board 13
    EXPECT_TRUE(Asked().empty());
    Bind(0, kBoard);
    // Discards the request the binding caused, so the final check sees only what the stray pages
    // set off.
    Asked();
    Page(kBoard, 0, kFour);
    // A category past 2 and another board's page leave the tabs alone.
    Page(kBoard, 3, {{0, u"x", {}}});
    Page(kBoard + 1, 0, {{0, u"y", {}}});
    EXPECT_EQ(RowIds(0), (std::vector<uint32_t>{0, 1, 2, 3}));
    // The first row still holds its own name, so neither stray entry replaced the one at position
    // 0. Comparing ids alone would not show that.
    EXPECT_EQ(Raw(FrGetChild(Row(0, 0), kFeatEntryName)), Words(TextEncodeIdParams(8, {{7, u"Vendral"}})));
    EXPECT_TRUE(RowIds(1).empty());
    EXPECT_TRUE(RowIds(2).empty());
    EXPECT_TRUE(Asked().empty());
}

TEST_F(FeatBoardTest, TheDetailNamesAtMostEightMembersWithBulletsBetween) {
    OpenWindow();
    ASSERT_FALSE(HasFatalFailure());
    Bind(0, kBoard);
    // The member group holds at most eight names on the wire (the mission
    // client drops an entry claiming more); the detail shows as many.
    std::vector<std::u16string> eight;
    for (uint32_t i = 0; i < 8; ++i)
        eight.push_back(u"Member" + std::u16string(1, char16_t(u'A' + i)));
    // Three entries with eight, four and one member cover the full group, a partial one and a name
    // with no bullet at all.
    Page(kBoard, 0, {{1, u"Full", eight}, {1, u"Four", {eight.begin(), eight.begin() + 4}}, {1, u"One", {eight[0]}}});
    EXPECT_EQ(RowIds(0), (std::vector<uint32_t>{0, 1, 2}));
    const struct {
        uint32_t position;
        uint32_t names;
    } kCases[] = {{0, 8}, {1, 4}, {2, 1}};
    for (const auto &c : kCases) {
        // Names an entry by board, category and position; the tip looks the rest up in the mission
        // client.
        const FeatDetailRecord record{kBoard, 0, c.position};
        const HFrame tip = FrCreate(parent, 0, 90, FeatDetailProc, reinterpret_cast<uintptr_t>(&record), nullptr);
        ASSERT_NE(tip, 0);
        for (uint32_t i = 0; i < 20; ++i) {
            const bool name = i >= kFeatDetailFirstName && i < kFeatDetailFirstName + c.names;
            // There is one bullet fewer than there are names: eight names have seven and a single
            // name has none. Every other child id below 20 must be absent.
            const bool bullet = i >= kFeatDetailFirstBullet && i + 1 < kFeatDetailFirstBullet + c.names;
            EXPECT_EQ(FrGetChild(tip, int32_t(i)) != 0, i <= kFeatDetailMap || name || bullet) << "child " << i;
        }
        EXPECT_EQ(Raw(FrGetChild(tip, int32_t(kFeatDetailFirstName + c.names - 1))),
                  Words(TextEncodeIdParams(8, {{7, eight[c.names - 1].c_str()}})));
        EXPECT_EQ(Raw(FrGetChild(tip, kFeatDetailSummary)),
                  Words(TextEncodeIdParams(34034, {{10, TextEncodeId(31715)},
                                                   {11, TextEncodeIdParams(27505, {{1, c.position + 1}})},
                                                   {1, 1000 - 10 * c.position}})));
        FrSize size{};
        FrMeasureUnbounded(&size, tip);
        EXPECT_GE(size.w, 224.0f + 68);
        EXPECT_GE(size.h, 96.0f);
        // A name that starts a line has no bullet, every other name one just
        // before it; a narrow tip wraps the names (these texts never arrive
        // here, so each name is only its margins wide).
        for (const float width : {size.w, 40.0f}) {
            const FrPoint at{10, 10};
            const FrSize laid{width, size.h + 300};
            FrSetRect(tip, &at, &laid);
            Frame();
            uint32_t lineStarts = 0;
            // Starts at the second name, as the first has no bullet before it. Bullet k - 1 is the
            // one in front of name k.
            for (uint32_t k = 1; k < c.names; ++k) {
                FrPoint nameAt{}, bulletAt{};
                FrGetRects(FrGetChild(tip, int32_t(kFeatDetailFirstName + k)), &nameAt, nullptr, nullptr, nullptr);
                const HFrame bullet = FrGetChild(tip, int32_t(kFeatDetailFirstBullet + k - 1));
                FrGetRects(bullet, &bulletAt, nullptr, nullptr, nullptr);
                // A name this close to the left edge begins a line, and its bullet must then be
                // hidden.
                const bool starts = nameAt.x < 3;
                lineStarts += starts;
                EXPECT_EQ(FrIsShown(bullet) != 0, !starts) << "name " << k << " width " << width;
                if (!starts) {
                    // Within a line the name begins 10 after its bullet does: a bullet at 20 puts
                    // the name at 30.
                    EXPECT_NEAR(bulletAt.x + 7 + 1 + 2, nameAt.x, 0.01) << "name " << k;
                }
            }
            // Wrapping is expected only at the narrow width and with more than two names. The
            // single-name entry never enters the loop above, so its count stays 0.
            EXPECT_EQ(lineStarts != 0, width < size.w && c.names > 2) << "width " << width << " names " << c.names;
        }
        FrDestroy(tip);
    }
    // An entry that has gone leaves its tip empty.
    const FeatDetailRecord gone{kBoard, 0, 7};
    const HFrame empty = FrCreate(parent, 0, 91, FeatDetailProc, reinterpret_cast<uintptr_t>(&gone), nullptr);
    ASSERT_NE(empty, 0);
    EXPECT_EQ(FrGetChild(empty, kFeatDetailMedal), 0);
    FrDestroy(empty);
}

}  // namespace
