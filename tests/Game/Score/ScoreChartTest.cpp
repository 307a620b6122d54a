// The score chart window on the product skins' software device over the
// character client's score table: the kind chosen in the list outliving
// the window, the scroll range following the graph's overflow, a chart at
// its end jumping on with the newest samples while one scrolled back stays.
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliScore.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Score/ScoreApi.h"
#include "Game/Score/ScoreInt.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace score_chart_test {

class ScoreChartTest : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        ChCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        ScoreChartResetKindForTest();
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        ScoreChartResetKindForTest();
        UiSkinFixture::TearDown();
    }
    // Column 1, rows rows of three words each.
    void Table(uint32_t rows) {
        std::vector<uint32_t> words;
        for (uint32_t r = 0; r < rows; ++r)
            words.insert(words.end(), {r % 256, 7, 9});
        ASSERT_EQ(ChCliScoreSetAll(rows, 0x2, uint32_t(words.size()), words.data()), 1u);
        this->rows = rows;
    }
    void AddRows(uint32_t n) {
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t cell[3] = {1, 2, 3};
            ASSERT_EQ(ChCliScoreSetRow(rows, 0x2, 3, cell), rows + 1);
            ++rows;
            FrSendUiMsg(UI_MSG_SCORE_UPDATE, UiWord<UI_MSG_SCORE_UPDATE>(&rows), nullptr);
        }
    }
    // The graph laid out 512 wide.
    HFrame Open() {
        window = FrCreate(parent, 0, 9, ScoreChartProc, 0, nullptr);
        Place(window, {0, 0}, {528, 304});
        Place(Child(kScoreChartHistory), {8, 40}, {512, 256});
        return window;
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    int32_t Bar() const { return int32_t(CtlMsg73Get(Child(kScoreChartScroll))); }
    int32_t End() const { return CtlScrollGetRange(Child(kScoreChartScroll)).maximum; }
    uint32_t Offset() const { return ScoreHistoryGetState(Child(kScoreChartHistory)).offset; }
    // A request of the bar to the window, as a press on it sends.
    void Ask(uint32_t code, uintptr_t data = 0) { FrNotifyParent(Child(kScoreChartScroll), code, data, nullptr); }

    CPropContext *context = nullptr;
    HFrame parent = 0, window = 0;
    uint32_t rows = 0;
};

TEST_F(ScoreChartTest, TheChosenKindOutlivesTheWindow) {
    Table(10);
    Open();
    EXPECT_EQ(ScoreHistoryGetState(Child(kScoreChartHistory)).kind, 2u) << "the first kind is the list's first item";
    // The player picks the list's second item (kind 0).
    FrNotifyParent(Child(kScoreChartKinds), kFrNotifyFirstControl, 1, nullptr);
    EXPECT_EQ(ScoreHistoryGetState(Child(kScoreChartHistory)).kind, 0u);
    FrDestroy(window);
    Frame();
    Open();
    EXPECT_EQ(ScoreChartGetKind(), 0u);
    EXPECT_EQ(ScoreHistoryGetState(Child(kScoreChartHistory)).kind, 0u);
    uint32_t selected = 99;
    FrSendMsg(Child(kScoreChartKinds), 76, reinterpret_cast<uintptr_t>(&selected), nullptr);
    EXPECT_EQ(selected, 1u) << "the list opens on the remembered kind";
    // The team shown flag passes on to the graph.
    const ScoreHistoryShow hide{0, 0};
    FrSendMsg(window, kScoreChartShowTeam, reinterpret_cast<uintptr_t>(&hide), nullptr);
    EXPECT_EQ(ScoreHistoryGetState(Child(kScoreChartHistory)).shown[0], 0u);
}

TEST_F(ScoreChartTest, TheRangeFollowsTheOverflowAndTheEndFollowsTheNewestSamples) {
    Table(300);  // 600 units: 88 past a 512 view
    Open();
    // At its end when the range grew: the bar at its new end a + 32, the
    // graph 64 past the overflow.
    EXPECT_EQ(End(), 88 + 32);
    EXPECT_EQ(Bar(), 88 + 32);
    EXPECT_EQ(Offset(), 88u + 64);
    // Within the end's 32 units a new sample still follows.
    Ask(kCtlScrollStepBack);
    EXPECT_EQ(Bar(), 88);
    EXPECT_EQ(Offset(), 88u);
    AddRows(1);
    EXPECT_EQ(End(), 90 + 32);
    EXPECT_EQ(Bar(), 90 + 32);
    EXPECT_EQ(Offset(), 90u + 64);
    // Scrolled back: new samples extend the range and leave the view.
    Ask(kCtlScrollPageBack);
    EXPECT_EQ(Bar(), 0) << "a page back past the start stops at it";
    EXPECT_EQ(Offset(), 0u);
    Ask(kCtlScrollSetPosition, 40);
    EXPECT_EQ(Bar(), 40);
    EXPECT_EQ(Offset(), 40u);
    AddRows(3);
    EXPECT_EQ(End(), 96 + 32);
    EXPECT_EQ(Bar(), 40);
    EXPECT_EQ(Offset(), 40u);
    // The same overflow again changes nothing.
    FrNotifyParent(Child(kScoreChartHistory), kFrNotifyFirstControl, 96, nullptr);
    EXPECT_EQ(End(), 128);
    EXPECT_EQ(Bar(), 40);
    // Steps forward by 32 and 128, the bar clamping at its end.
    Ask(kCtlScrollStepForward);
    EXPECT_EQ(Bar(), 72);
    EXPECT_EQ(Offset(), 72u);
    Ask(kCtlScrollPageForward);
    EXPECT_EQ(Bar(), 128);
    EXPECT_EQ(Offset(), 128u);
}

}  // namespace score_chart_test
