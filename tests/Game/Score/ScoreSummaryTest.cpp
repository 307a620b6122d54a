// The score summary on the product skins' software device: the two team
// texts in their colours or the one white line, a changed team text
// flashing at its outer end and an unchanged one not, and a server text
// that is no encoded text dropped with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliPoints.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Score/ScoreApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace score_summary_test {

class ScoreSummaryTest : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
        for (uint32_t id : {101u, 102u, 103u})
            texts.push_back(TextEncodeId(id));
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        UiSkinTextFixture::TearDown();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(summary, int32_t(id)); }
    std::u16string Shown(uint32_t id) const {
        CArray<char16_t> raw;
        CtlTextGetRawText(Child(id), &raw);
        return std::u16string(raw.data, raw.count ? raw.count - 1 : 0);
    }
    void Send(const ChCliTextPairNotice &r) {
        FrSendMsg(summary, kScoreSummaryUpdate, UiWord<kScoreSummaryUpdate>(&r), nullptr);
        Frame();
    }

    HFrame parent = 0, summary = 0;
    std::vector<std::u16string> texts;
};

TEST_F(ScoreSummaryTest, TwoTeamTextsFlashWhenTheyChange) {
    const ChCliTextPairNotice first{1, texts[0].c_str(), 2, texts[1].c_str(), 0};
    summary = FrCreate(parent, 256, 100, ScoreSummaryProc, reinterpret_cast<uintptr_t>(&first), nullptr);
    Place(summary, {100, 400}, {600, 60});
    ASSERT_TRUE(Child(kScoreSummaryTeam1) && Child(kScoreSummaryTeam2));
    EXPECT_FALSE(Child(kScoreSummaryLine));
    EXPECT_EQ(Shown(kScoreSummaryTeam1), texts[0]);
    EXPECT_EQ(Shown(kScoreSummaryTeam2), texts[1]);
    EXPECT_FALSE(Child(kScoreSummaryFlash1)) << "the first record flashes nothing";
    // Team 2's text changes: its flash, 12 units inside its right end and
    // halfway up; team 1's unchanged text none.
    Send({1, texts[0].c_str(), 2, texts[2].c_str(), 0});
    EXPECT_FALSE(Child(kScoreSummaryFlash1));
    const HFrame flash = Child(kScoreSummaryFlash2);
    ASSERT_TRUE(flash);
    FrPoint team{}, at{};
    FrSize size{}, one{};
    FrGetRects(Child(kScoreSummaryTeam2), &team, &size, nullptr, nullptr);
    FrGetRects(flash, &at, &one, nullptr, nullptr);
    EXPECT_NEAR(at.x, team.x + size.w - 12, 0.5f);
    EXPECT_NEAR(at.y, team.y + size.h / 2, 0.5f);
    EXPECT_EQ(Shown(kScoreSummaryTeam2), texts[2]);
    // The same record again: the flash stands as it was, none is made.
    Send({1, texts[0].c_str(), 2, texts[2].c_str(), 0});
    EXPECT_EQ(Child(kScoreSummaryFlash2), flash);
    EXPECT_FALSE(Child(kScoreSummaryFlash1));
}

TEST_F(ScoreSummaryTest, NoTeamShowsOneWhiteLineAndBadTextsAreDropped) {
    const ChCliTextPairNotice two{3, texts[0].c_str(), 4, texts[1].c_str(), 0};
    summary = FrCreate(parent, 256, 100, ScoreSummaryProc, reinterpret_cast<uintptr_t>(&two), nullptr);
    Place(summary, {100, 400}, {600, 60});
    Send({0, texts[2].c_str(), 0, texts[1].c_str(), 0});
    EXPECT_FALSE(Child(kScoreSummaryTeam1));
    EXPECT_FALSE(Child(kScoreSummaryTeam2));
    ASSERT_TRUE(Child(kScoreSummaryLine));
    EXPECT_EQ(Shown(kScoreSummaryLine), texts[2]);
    // A literal run never ended is no encoded text: logged, shown as none.
    const char16_t broken[] = {CONCAT_LITERAL, u'x', 0};
    LogCapture log;
    Send({1, broken, 2, texts[1].c_str(), 0});
    EXPECT_NE(log.Take().find("no encoded text"), std::string::npos);
    EXPECT_EQ(Shown(kScoreSummaryTeam1), u"");
    EXPECT_EQ(Shown(kScoreSummaryTeam2), texts[1]);
}

}  // namespace score_summary_test
