// The promotion page: its texts by the cart's currency, and its one
// clickable text, through the frame system's mouse events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Controls/CtlDisplay.h"
#include "Store/StoreWindowInt.h"
#include "StoreFrameFixture.h"

namespace {

// These tests build the promotion page under a parent that answers for the cart, then look at its
// numbered children. One compares the encoded text of children 5 to 16 for each cart currency,
// with a new page each time. The other clicks on the middle of a child and reads which
// notifications the parent heard.
std::u16string Raw(HFrame text) {
    CArray<char16_t> raw;
    CtlTextGetRawText(text, &raw);
    return raw.Count() ? std::u16string(raw.data) : std::u16string();
}

class StorePromoTest : public StoreFrameFixture {
protected:
    HFrame MakePage() {
        const HFrame page = Create(parent, StorePromoProc, 0, 0, 15);
        Place(page, 0, 0, 800, 600);
        FrLayoutRun();
        Frame(16);
        return page;
    }
    void ClickOn(HFrame f) {
        // The rect holds two opposite corners, x at 0 and 2 and y at 1 and 3, so the averages give
        // the centre.
        const float *r = FrLookup(f)->rect.frame;
        Click((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    }
};

TEST_F(StorePromoTest, TheTextsOfTwoChildrenFollowTheCurrencyAndTheOthersStay) {
    // Children 5..16, by currency 0..3.
    const uint32_t texts[12][4] = {
        {63737, 63737, 63737, 63737}, {75236, 75236, 75236, 75236}, {75240, 75240, 75241, 75242},
        {63494, 63494, 63494, 63494}, {63611, 63611, 63611, 63611}, {63728, 63728, 63728, 63728},
        {63729, 63729, 63729, 63729}, {63438, 63438, 63438, 63438}, {63731, 63731, 63732, 63733},
        {63730, 63730, 63730, 63730}, {63736, 63736, 63736, 63736}, {63735, 63735, 63735, 63735},
    };
    for (uint32_t currency = 0; currency < 4; ++currency) {
        SCOPED_TRACE("currency " + std::to_string(currency));
        // The currency is set before the page is made, so the page is created with it already in
        // the cart.
        cart.currency = currency;
        const HFrame page = MakePage();
        // Only rows 2 and 8 differ by currency, which are children 7 and 13. For currency 2, child
        // 13 is expected to show 63732.
        for (uint32_t i = 0; i < 12; ++i)
            EXPECT_EQ(Raw(FrGetChild(page, int32_t(5 + i))), std::u16string(TextEncodeId(texts[i][currency])))
                << "child " << 5 + i;
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_TRUE(FrGetChild(page, int32_t(i))) << "picture or bullet " << i;
        FrDestroy(page);
    }
}

TEST_F(StorePromoTest, OnlyAClickOnItsClickableTextGoesBack) {
    const HFrame page = MakePage();
    ClickOn(FrGetChild(page, 6));
    ClickOn(FrGetChild(page, 12));
    EXPECT_TRUE(Take().empty()) << "other texts only click";
    // The notification names the page as its sender, not the text that was clicked.
    ClickOn(FrGetChild(page, 5));
    const std::vector<CtlHeard> heard = Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, kStorePromoBack);
    EXPECT_EQ(heard[0].sender, page);
}

}  // namespace
