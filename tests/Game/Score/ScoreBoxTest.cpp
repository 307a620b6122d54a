// The score box on the product skins' software device: entries past the
// six cells refused with a line, the cells along the box's edge nearer the
// screen's edge, an entry's main text flashing when it changes and not
// when it is sent again unchanged, the icon cell in its team's colour
// beside the text (shifted in tip mode), and the timer's two text forms
// over the mission client's stopped timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Score/ScoreApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace score_box_test {

// SetUp leaves a box with no entries under a parent frame. A test then sends score records through
// Set and finds the resulting frames with Entry and Part, which look children up by cell index and
// part id, and measures them with RectOf or CentreColour.
class ScoreBoxTest : public UiSkinTextFixture {
protected:
    void SetUp() override {
        MsCliModuleRegister();
        UiSkinTextFixture::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failure in the base SetUp
        // has to be asked for here before its device is used.
        if (HasFatalFailure())
            return;
        // The icon file is written before the box exists, so an entry that asks for the icons
        // finds this art.
        IconArt();
        parent = MakeParent();
        for (uint32_t id : {201u, 202u, 203u})
            texts.push_back(TextEncodeId(id));
        box = FrCreate(parent, 0x300, 0, ScoreBoxProc, 0, nullptr);
    }
    void TearDown() override {
        // The parent is still 0 when SetUp gave up early. The box is its child and goes with it,
        // so it is not destroyed separately.
        if (parent)
            FrDestroy(parent);
        Frame();
        UiSkinTextFixture::TearDown();
    }
    // The default icon, 18, is a value that shows no icon, so a call naming just the texts makes a
    // text entry. The record and message are locals: the pointers sent hold until Set returns,
    // which is after the frame that follows the send.
    void Set(uint32_t index, const char16_t *main, const char16_t *second = u"", uint32_t flags = 0,
             uint32_t icon = 18, uint32_t team = 0) {
        // The secondary text comes before the main text in the record, the reverse of Set's
        // parameters.
        const MsCliScoreShown record{flags, 0, second, 0xFFFFFFFF, main, {0xFFFFFFFF, icon, team}};
        const MsCliScoreSetMsg msg{index, &record};
        FrSendUiMsg(UI_MSG_SCORE_BOX_SET, UiWord<UI_MSG_SCORE_BOX_SET>(&msg), nullptr);
        Frame();
    }
    HFrame Entry(uint32_t k) const { return FrGetChild(box, int32_t(k)); }
    HFrame Part(uint32_t k, uint32_t child) const { return FrGetChild(Entry(k), int32_t(child)); }
    // A frame's rectangle in its parent's client area, and that area's size.
    struct Rect {
        float x, y, w, h, clientW, clientH;
    };
    static Rect RectOf(HFrame f) {
        FrPoint at{};
        FrSize size{}, client{};
        FrGetRects(f, &at, &size, &client, nullptr);
        return {at.x, at.y, size.w, size.h, client.w, client.h};
    }
    // The picture at the centre of a frame.
    uint32_t CentreColour(HFrame f) {
        // The frame's own centre, (26, 26) for a 52 x 52 icon, is mapped to root coordinates
        // because At reads the picture there.
        const Rect r = RectOf(f);
        const FrPoint centre{r.w / 2, r.h / 2};
        FrPoint root{};
        FrMapPoint(&root, f, &centre, 0);
        return At(root.x, root.y);
    }
    // The score icons: 52 x 52 cells nine to a row from the top left, cell
    // k in a red of its own.
    static uint32_t CellColour(uint32_t k) { return 0xFF000000u | (20 + 12 * k) << 16 | 0x4080; }
    void IconArt() {
        constexpr uint32_t kW = 512, kH = 128;
        std::vector<uint32_t> texels(size_t(kW) * kH, 0xFF000000u);
        // Two rows of nine cells fill 468 x 104 texels and the rest stays black. Texel (270, 60)
        // gives 60 / 52 * 9 + 270 / 52 = 9 + 5 = cell 14, whose red is 20 + 12 * 14 = 188.
        // Neighbours differ by 12 in red, so a tolerance of 6 still tells them apart.
        for (uint32_t y = 0; y < 104; ++y)
            for (uint32_t x = 0; x < 468; ++x)
                texels[size_t(y) * kW + x] = CellColour(y / 52 * 9 + x / 52);
        const uint8_t *level = reinterpret_cast<const uint8_t *>(texels.data());
        CArray<uint8_t> bytes;
        ASSERT_EQ(ImgFileWriteMemory(u"icons.dds", &level, nullptr, kImgFmtArgb8888, ImgSize{kW, kH}, 1, &bytes), 1);
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, 332780, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data, bytes.count));
        HandleClose(HandleOf(file));
        ArrayDestroy(&bytes);
    }

    HFrame parent = 0, box = 0;
    std::vector<std::u16string> texts;
};

TEST_F(ScoreBoxTest, EntriesPastTheSixCellsAreRefusedWithALine) {
    Place(box, {100, 100}, {466, 208});
    LogCapture log;
    Set(7, texts[0].c_str());
    EXPECT_FALSE(Entry(7));
    EXPECT_NE(log.Take().find("entry 7 lies past the box's six cells"), std::string::npos);
    // Index 5 is the last of the six cells, so it is accepted where 7 was not.
    Set(5, texts[0].c_str());
    ASSERT_TRUE(Entry(5));
    const uint32_t gone = 5;
    FrSendUiMsg(UI_MSG_SCORE_REMOVED, UiWord<UI_MSG_SCORE_REMOVED>(&gone), nullptr);
    EXPECT_FALSE(Entry(5));
}

TEST_F(ScoreBoxTest, CellsFollowTheBoxsEdgeNearerTheScreensEdge) {
    struct Case {
        uint32_t entry, arrangement;
        float x, y;
    } cases[] = {
        {0, kScoreBoxLow, 233 - 75, 0},   {1, kScoreBoxLow, 0, 0},       {2, kScoreBoxLow, 233 + 83, 0},
        {3, kScoreBoxLow, 233 - 75, 108}, {3, 0, 233 - 75, 208 - 208},   {0, 0, 233 - 75, 108},
        {1, kScoreBoxTall, 0, 158 - 158}, {3, kScoreBoxTall, 158, 108},  {3, kScoreBoxTall | kScoreBoxRight, 0, 108},
        {5, kScoreBoxTall | kScoreBoxRight, 158, 162},
    };
    for (const Case &c : cases) {
        // The expected places belong to a 308 x 316 box when tall and a 466 x 208 one otherwise.
        // Cells are 150 wide: 158 + 150 reaches the right edge of the tall box, and 233 - 75 = 158
        // centres a cell in the wide one.
        const bool tall = c.arrangement & kScoreBoxTall;
        const FrPoint p = ScoreBoxCell(c.entry, c.arrangement, tall ? 308 : 466, tall ? 316 : 208);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.entry << " in " << c.arrangement;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.entry << " in " << c.arrangement;
    }
    // The box in the screen's lower half keeps its entries at its lower
    // edge; moved to the upper half, at its upper edge.
    Place(box, {300, 50}, {466, 208});
    // Heights run upwards, so y = 50 is in the lower half of the screen. An entry hangs from its
    // cell's top, which makes y + h the cell's top whatever the height of the text.
    Set(0, texts[0].c_str());
    FrPoint low{}, high{};
    FrSize size{};
    FrGetRects(Entry(0), &low, &size, nullptr, nullptr);
    EXPECT_NEAR(low.y + size.h, 100, 0.5f) << "the cell's top at 100 above the box's lower edge";
    Place(box, {300, 500}, {466, 208});
    // No record is sent after the move, so the entry has to change cells because of the box's new
    // place alone.
    Frame();
    FrGetRects(Entry(0), &high, &size, nullptr, nullptr);
    EXPECT_NEAR(high.y + size.h, 208, 0.5f) << "the cell's top at the box's upper edge";
}

TEST_F(ScoreBoxTest, AChangedMainTextFlashesAndAnUnchangedOneDoesNot) {
    Place(box, {100, 100}, {466, 208});
    Set(0, texts[0].c_str(), texts[2].c_str());
    ASSERT_TRUE(Entry(0));
    EXPECT_FALSE(FrGetChild(Entry(0), int32_t(kScoreBoxEntryFlash))) << "the first text flashes nothing";
    EXPECT_TRUE(FrGetChild(Entry(0), int32_t(kScoreBoxEntrySecond)));
    // The secondary text is the same as before, so a flash here can come from the main text alone.
    Set(0, texts[1].c_str(), texts[2].c_str());
    const HFrame flash = FrGetChild(Entry(0), int32_t(kScoreBoxEntryFlash));
    ASSERT_TRUE(flash);
    // This record still differs from the last one, in its secondary text. Comparing the flash's
    // handle shows that such a change does not replace the flash already there.
    Set(0, texts[1].c_str());
    EXPECT_EQ(FrGetChild(Entry(0), int32_t(kScoreBoxEntryFlash)), flash) << "the same text again makes no flash";
    EXPECT_FALSE(FrGetChild(Entry(0), int32_t(kScoreBoxEntrySecond))) << "an empty secondary text goes";
}

TEST_F(ScoreBoxTest, TheIconShowsItsCellInTheTeamsColourAndOnlyForItsValues) {
    Place(box, {100, 100}, {466, 208});
    struct Case {
        uint32_t icon;
        bool shown;
    } cases[] = {{0, true},   {10, true},  {11, false}, {12, false}, {13, false}, {14, true},
                 {15, false}, {16, true},  {17, true},  {18, false}, {0xFFFFFFFF, false}};
    for (const Case &c : cases) {
        // The same entry takes all the values in turn, so its icon must also disappear and return
        // as they change.
        Set(0, texts[0].c_str(), u"", 0, c.icon);
        EXPECT_EQ(Part(0, kScoreBoxEntryIcon) != 0, c.shown) << c.icon;
    }
    // Untinted (no team), the picture is the cell's own; a team's colour
    // record tints it, each team apart.
    Set(0, texts[0].c_str(), u"", 0, 14);
    const HFrame icon = Part(0, kScoreBoxEntryIcon);
    ASSERT_TRUE(icon);
    EXPECT_FLOAT_EQ(RectOf(icon).w, 52);
    EXPECT_FLOAT_EQ(RectOf(icon).h, 52);
    // The picture may take several frames to appear, so the colour is waited for rather than read
    // once.
    EXPECT_TRUE(FramesUntil([&] { return ColorNear(CentreColour(icon), CellColour(14), 6); }))
        << std::hex << CentreColour(icon) << " for " << CellColour(14);
    EXPECT_FALSE(ColorNear(CentreColour(icon), CellColour(13), 6)) << "not its neighbour";
    Set(0, texts[0].c_str(), u"", 0, 14, 1);
    Frame();
    const uint32_t team1 = CentreColour(Part(0, kScoreBoxEntryIcon));
    Set(0, texts[0].c_str(), u"", 0, 14, 2);
    Frame();
    const uint32_t team2 = CentreColour(Part(0, kScoreBoxEntryIcon));
    EXPECT_FALSE(ColorNear(team1, CellColour(14), 6)) << std::hex << team1;
    EXPECT_FALSE(ColorNear(team1, team2, 6)) << std::hex << team1 << " " << team2;
}

TEST_F(ScoreBoxTest, TheIconFollowsTheTextAndTipModeShiftsThemByHalfAnIcon) {
    Place(box, {100, 100}, {466, 208});
    constexpr uint32_t kTip = 0x4;
    // The second false checks that an entry which has been in tip mode loses the shift again.
    for (const bool tip : {false, true, false}) {
        SCOPED_TRACE(tip);
        Set(0, texts[0].c_str(), texts[2].c_str(), tip ? kTip : 0, 3);
        ASSERT_TRUE(Part(0, kScoreBoxEntryIcon) && Part(0, kScoreBoxEntryMain));
        EXPECT_EQ(FrHasProc(Entry(0), UiCtlTipProc) != 0, tip) << "the tip look comes and goes with the flag";
        const Rect main = RectOf(Part(0, kScoreBoxEntryMain)), icon = RectOf(Part(0, kScoreBoxEntryIcon)),
                   second = RectOf(Part(0, kScoreBoxEntrySecond));
        // Without the tip flag the text is centred alone and the icon hangs off its right. With
        // it, text and icon are centred as one: for a 40 wide text in 150, x goes from 55 to 29,
        // and the icon ends at 121, leaving 29 on both sides.
        EXPECT_NEAR(main.x, (main.clientW - main.w) / 2 - (tip ? 26 : 0), 0.01f);
        EXPECT_NEAR(icon.x, main.x + main.w, 0.01f) << "right beside the text";
        EXPECT_NEAR(icon.y + icon.h, main.y + main.h, 0.01f) << "both at the top of the line";
        EXPECT_NEAR(second.y, main.y + main.h + 4, 0.01f) << "4 units under the secondary text";
        EXPECT_NEAR(main.clientH, second.h + 4 + std::max(52.0f, main.h), 0.01f)
            << "the line at least the icon's height";
    }
    // An entry made in tip mode takes the tip look from the start.
    const uint32_t gone = 0;
    // Removing the entry first makes the next Set create a new one instead of updating the old.
    FrSendUiMsg(UI_MSG_SCORE_REMOVED, UiWord<UI_MSG_SCORE_REMOVED>(&gone), nullptr);
    Set(0, texts[0].c_str(), u"", kTip, 3);
    ASSERT_TRUE(Entry(0));
    EXPECT_TRUE(FrHasProc(Entry(0), UiCtlTipProc));
    const Rect made = RectOf(Part(0, kScoreBoxEntryMain));
    EXPECT_NEAR(made.x, (made.clientW - made.w) / 2 - 26, 0.01f);
    // An icon alone stands centred.
    Set(0, u"", u"", 0, 3);
    const Rect alone = RectOf(Part(0, kScoreBoxEntryIcon));
    // The entry is 150 wide, so the icon starts at 49. With no secondary text the 4 unit gap goes
    // too, leaving the icon's 52 as the whole height.
    EXPECT_NEAR(alone.x, (150 - 52) / 2.0f, 0.01f);
    EXPECT_NEAR(alone.clientH, 52, 0.01f);
}

TEST_F(ScoreBoxTest, TheTimerShowsMinutesAndSecondsUnderAnHourAndHoursFromOne) {
    Place(box, {100, 100}, {466, 208});
    constexpr uint32_t kTimer = 0x2;
    struct Case {
        // Part seconds are dropped, not rounded: 3599999 ms still reads 59 and 59, one millisecond
        // before the hour form begins. 3725400 ms is 3725 s, or 1 h 2 min 5 s.
        uint32_t elapsedMs, text;
        std::vector<std::u16string> fields;
    } cases[] = {
        {307000, 31896, {u"05", u"07"}},
        {3599999, 31896, {u"59", u"59"}},
        {3600000, 31895, {u"01", u"00", u"00"}},
        {3725400, 31895, {u"01", u"02", u"05"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elapsedMs);
        // The mission client's timer, stopped at the server's milliseconds;
        // the entry reads it when its record comes.
        MsCliOnMsg1a8(0, kTimer, 0, u"", 0, u"", 0, 18, 0);
        MsCliOnMsg1ab(0, c.elapsedMs);
        Set(0, u"", u"", kTimer);
        const HFrame timer = Part(0, kScoreBoxEntryTimer);
        ASSERT_TRUE(timer);
        CArray<char16_t> raw;
        CtlTextGetRawText(timer, &raw);
        // The raw count includes the terminator, which the string leaves out. The test for zero
        // keeps the subtraction from wrapping on an empty array.
        const std::u16string shown(raw.data, raw.count ? raw.count - 1 : 0);
        ASSERT_TRUE(TextIsEncoded(shown.c_str()));
        uint32_t id = 0;
        uint64_t key = 0;
        TextReadIdKey(shown.c_str(), shown.c_str() + shown.size() + 1, &id, &key);
        EXPECT_EQ(id, c.text);
        size_t at = 0;
        // The search goes on behind the field just found, so the two 00 fields of a full hour need
        // two separate matches. After a miss it starts again from 0, which keeps the next search
        // valid.
        for (const std::u16string &f : c.fields) {
            at = shown.find(f, at);
            EXPECT_NE(at, std::u16string::npos) << "the fields in order";
            at = at == std::u16string::npos ? 0 : at + f.size();
        }
        ArrayDestroy(&raw);
    }
}

}  // namespace score_box_test
