// The play-style page headless over fixture card pictures: the cards greyed
// and pre-selected by the account's campaign masks, Next and Back clicked
// through the window's messages, a double click on a card, and the fading
// explanation of a style the account cannot choose.
#include "Ui/UiCrPagesInt.h"
#include "Ui/UiCrPagesTest.h"

namespace cr_test {

// Both colours have the same spread between strongest and weakest channel, 0xE0 - 0x20 = 192, so
// one pair of saturation limits serves either card.
constexpr uint32_t kRed = 0xFFE02020, kBlue = 0xFF2040E0;
const CardSelectParam kPlayCards{0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};

class UiPlayStyle : public CrPagesFixture {
protected:
    // The pictures and masks go in before the page is created, since the page sets its cards up
    // from them. An ASSERT here returns from Make alone, not from the test that called it.
    void Make(uint32_t core, uint32_t pvp) {
        Put(164471, Dds(kRed));
        Put(164473, Dds(kBlue));
        Masks(core, pvp);
        page = FrCreate(host, kFrStyleFillParent, 2, UiPlayStyleProc, 0, nullptr);
        ASSERT_TRUE(page);
        // No form in the fixture's archive: the buttons where the test can
        // find them.
        const FrSize size{100.0f, 30.0f};
        const FrPoint back{20.0f, 20.0f}, next{520.0f, 20.0f};
        FrSetRect(FrGetChild(page, 3), &back, &size);
        FrSetRect(FrGetChild(page, 4), &next, &size);
        Run(1.0f);
    }
    // Starts at -2 so that a message nobody answers is told apart from -1, the answer for no card.
    int32_t Selected() const {
        int32_t s = -2;
        FrSendMsg(FrGetChild(page, 2), kCardSelectMsgSelected, 0, &s);
        return s;
    }
    Vec2 Card(uint32_t i) const { return CardCentre(kPlayCards, 2, i); }

    HFrame page = 0;
};

TEST_F(UiPlayStyle, TheMasksGreyTheCardsAndPickTheFirstAllowedAndNextReportsIt) {
    struct Case {
        uint32_t core, pvp;
        bool allowed[2];
        int32_t selected;
    };
    // A zero mask greys its card, and the lowest allowed card is picked: masks 0 and 5 leave card
    // 0 grey and select 1. With both masks zero nothing is selected and Next still reports, with
    // -1.
    const Case cases[] = {
        {3, 5, {true, true}, 0},
        {0, 5, {false, true}, 1},
        {3, 0, {true, false}, 0},
        {0, 0, {false, false}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "masks " << c.core << ", " << c.pvp);
        // Without this the notification of the case before would still be counted and the size
        // check below would see 2.
        told.clear();
        Make(c.core, c.pvp);
        for (uint32_t i = 0; i < 2; ++i) {
            const int s = Saturation(At(Card(i)));
            if (c.allowed[i])
                EXPECT_GT(s, 150) << "card " << i << " in colour: " << std::hex << At(Card(i));
            else
                EXPECT_LT(s, 110) << "card " << i << " greyed: " << std::hex << At(Card(i));
        }
        EXPECT_EQ(Selected(), c.selected);
        Click(CentreOf(FrGetChild(page, 4)));
        const std::vector<Told> chosen = ToldCode(kUiPlayStyleChosen);
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(int32_t(chosen[0].data), c.selected) << "Next tells the selected card, -1 for none";
        FrDestroy(page);
        Frame();
    }
}

TEST_F(UiPlayStyle, ADoubleClickedCardGoesOnAndBackDisablesThePage) {
    Make(3, 5);
    Click(Card(1));
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(ToldCode(kUiPlayStyleChosen).empty()) << "a single click only selects";
    DoubleClick(Card(1));
    // told is not cleared after the single click, so exactly one entry shows that the double click
    // alone reported.
    const std::vector<Told> chosen = ToldCode(kUiPlayStyleChosen);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].data, 1u);
    Click(CentreOf(FrGetChild(page, 3)));
    ASSERT_EQ(ToldCode(kUiPlayStyleBack).size(), 1u);
    EXPECT_FALSE(FrIsEnabled(page)) << "disabled until the pre-game destroys it";
}

TEST_F(UiPlayStyle, HoveringACardTheAccountCannotChooseFadesItsExplanation) {
    Make(3, 0);
    Move(Card(0));
    Run(0.6f);
    EXPECT_FALSE(FrGetChild(page, 5)) << "an allowed card explains nothing";
    EXPECT_FALSE(FrGetChild(page, 6));
    Move(Card(1));
    // Looked up straight after the move, before any time has run, so the fade is still near its
    // start.
    const HFrame tip = FrGetChild(page, 6);
    ASSERT_TRUE(tip) << "TxtPvpRestrict made on demand";
    EXPECT_LT(FrGetAlpha(tip), 0.5f);
    Run(0.6f);
    EXPECT_NEAR(FrGetAlpha(tip), 1.0f, 1e-3f);
    Move(Vec2{float(kW) / 2.0f, 10.0f});
    Run(0.6f);
    EXPECT_NEAR(FrGetAlpha(tip), 0.0f, 1e-3f) << "faded out once left";
    EXPECT_EQ(FrGetChild(page, 6), tip) << "kept for the next hover";
    Move(Card(1));
    Run(0.6f);
    EXPECT_NEAR(FrGetAlpha(tip), 1.0f, 1e-3f);
}

}  // namespace cr_test
