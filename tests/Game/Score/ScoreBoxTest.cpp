// The score box on the product skins' software device: entries past the
// six cells refused with a line, the cells along the box's edge nearer the
// screen's edge, and an entry's main text flashing when it changes and not
// when it is sent again unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Game/Score/ScoreApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace score_box_test {

class ScoreBoxTest : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
        for (uint32_t id : {201u, 202u, 203u})
            texts.push_back(TextEncodeId(id));
        box = FrCreate(parent, 0x300, 0, ScoreBoxProc, 0, nullptr);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        UiSkinTextFixture::TearDown();
    }
    void Set(uint32_t index, const char16_t *main, const char16_t *second = u"") {
        const MsCliScoreShown record{0, 0, second, 0xFFFFFFFF, main, {0xFFFFFFFF, 0, 0}};
        const MsCliScoreSetMsg msg{index, &record};
        FrSendUiMsg(UI_MSG_SCORE_BOX_SET, UiWord<UI_MSG_SCORE_BOX_SET>(&msg), nullptr);
        Frame();
    }
    HFrame Entry(uint32_t k) const { return FrGetChild(box, int32_t(k)); }

    HFrame parent = 0, box = 0;
    std::vector<std::u16string> texts;
};

TEST_F(ScoreBoxTest, EntriesPastTheSixCellsAreRefusedWithALine) {
    Place(box, {100, 100}, {466, 208});
    LogCapture log;
    Set(7, texts[0].c_str());
    EXPECT_FALSE(Entry(7));
    EXPECT_NE(log.Take().find("entry 7 lies past the box's six cells"), std::string::npos);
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
        const bool tall = c.arrangement & kScoreBoxTall;
        const FrPoint p = ScoreBoxCell(c.entry, c.arrangement, tall ? 308 : 466, tall ? 316 : 208);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.entry << " in " << c.arrangement;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.entry << " in " << c.arrangement;
    }
    // The box in the screen's lower half keeps its entries at its lower
    // edge; moved to the upper half, at its upper edge.
    Place(box, {300, 50}, {466, 208});
    Set(0, texts[0].c_str());
    FrPoint low{}, high{};
    FrSize size{};
    FrGetRects(Entry(0), &low, &size, nullptr, nullptr);
    EXPECT_NEAR(low.y + size.h, 100, 0.5f) << "the cell's top at 100 above the box's lower edge";
    Place(box, {300, 500}, {466, 208});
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
    Set(0, texts[1].c_str(), texts[2].c_str());
    const HFrame flash = FrGetChild(Entry(0), int32_t(kScoreBoxEntryFlash));
    ASSERT_TRUE(flash);
    Set(0, texts[1].c_str());
    EXPECT_EQ(FrGetChild(Entry(0), int32_t(kScoreBoxEntryFlash)), flash) << "the same text again makes no flash";
    EXPECT_FALSE(FrGetChild(Entry(0), int32_t(kScoreBoxEntrySecond))) << "an empty secondary text goes";
}

}  // namespace score_box_test
