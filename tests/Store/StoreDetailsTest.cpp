// The details of a store product under a host that holds the cart: the
// buttons, price and status by what the cart's rules answer, the sale
// price of the special product, the whole show again on a cart change,
// the skill list opened and closed, the flight's record on an add, the
// region switch, and the description's links.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/os/OsSys.h"
#include "Engine/Controls/CtlDisplay.h"
#include "StoreFrameFixture.h"
#include "Ui/Controls/UiCtlApi.h"

namespace {

std::u16string Raw(HFrame text, bool markup) {
    CArray<char16_t> raw;
    if (markup)
        CtlTextMlGetRawText(text, &raw);
    else
        CtlTextGetRawText(text, &raw);
    return raw.Count() ? std::u16string(raw.data) : std::u16string();
}

class StoreDetailsTest : public StoreFrameFixture {
protected:
    HFrame MakeView() {
        const HFrame v = Create(parent, StoreDetailsProc, 0, 0, 1);
        Place(v, 0, 0, 700, 550);
        FrLayoutRun();
        return v;
    }
    static void Show(HFrame view, uint32_t e) {
        FrSendMsg(view, kStoreDetailsShow, UiWord<kStoreDetailsShow>(e), nullptr);
        FrLayoutRun();
    }
    static uint32_t Checked(HFrame view) {
        uint32_t checked = 0;
        FrSendMsg(FrGetChild(view, 8), 72, 0, &checked);
        return checked;
    }
};

TEST_F(StoreDetailsTest, ButtonsPriceAndStatusFollowWhatTheCartMayTake) {
    const struct {
        const char *what;
        uint32_t product;
        bool inCart;
        bool add, price, status;
        uint32_t text, nested;
    } cases[] = {
        {"may be added", 31, false, true, true, false, 0, 0},
        {"held to its maximum", 31, true, false, false, false, 0, 0},
        {"its base neither owned nor in the cart", 19, false, false, false, true, 78980, 0},
        {"its campaign missing", 37, false, false, false, true, 57695, 0},
        {"the second group missing", 51, false, false, false, true, 78935, 32950},
        {"the third group missing", 52, false, false, false, true, 78935, 51655},
        {"the extra group missing", 53, false, false, false, true, 78935, 71951},
        {"another group missing", 50, false, false, false, true, 78935, 82763},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StoreCartClear(&cart);
        Supply(c.product, 0);
        if (c.inCart)
            StoreCartAdd(&cart, c.product);
        const HFrame view = MakeView();
        Show(view, c.product);
        EXPECT_EQ(Enabled(view, 0), c.add) << "add to cart";
        EXPECT_EQ(Enabled(view, 1), c.add) << "pay by phone";
        EXPECT_FALSE(Shown(view, 1)) << "no phone price";
        EXPECT_EQ(Shown(view, 4), c.price);
        EXPECT_EQ(Shown(view, 3), c.status);
        if (c.status) {
            const std::u16string want = c.nested ? TextEncodeIdParams(c.text, {{10, TextEncodeId(c.nested)}})
                                                  : TextEncodeId(c.text);
            EXPECT_EQ(Raw(FrGetChild(view, 3), false), want);
        }
        EXPECT_FALSE(Shown(view, 5) || Shown(view, 6)) << "badges hidden";
        FrDestroy(view);
    }
}

TEST_F(StoreDetailsTest, TheSpecialProductOnOfferShowsHalfPricesWithTheFullOneAsRegular) {
    Supply(63, 0, 3);
    const float prices[4] = {10.0f, 20.0f, 30.0f, 40.0f};
    Price(63, 2, prices);
    const HFrame view = MakeView();

    Show(view, 63);
    StoreAmountRecord plain{{10, 20, 30, 40}, 2, 0};
    EXPECT_EQ(Raw(FrGetChild(view, 4), true), std::u16string(StoreFormatAmountRecord(plain))) << "not on offer";

    StoreCartSetOptions(&cart, 16);
    Show(view, 63);
    StoreAmountRecord sale{{5, 10, 15, 20}, 2, 30};
    EXPECT_EQ(Raw(FrGetChild(view, 4), true), std::u16string(StoreFormatAmountRecord(sale)));
}

TEST_F(StoreDetailsTest, APriceByPhoneShowsItsButtonWhichMakesTheProductTheCurrentOne) {
    Supply(31, 0);
    const float prices[4] = {10, 20, 30, 40}, none[4] = {0, 0, 0, 0}, phone[4] = {0, 0, 3, 0};
    const HFrame view = MakeView();
    Price(31, 3, prices, phone);
    Show(view, 31);
    EXPECT_FALSE(Shown(view, 1)) << "no price by phone in currency 3";
    Price(31, 2, prices, phone);
    Show(view, 31);
    ASSERT_TRUE(Shown(view, 1));
    ASSERT_TRUE(Enabled(view, 1));
    CtlMsg70(FrGetChild(view, 1));
    EXPECT_EQ(cart.current, 31u);
    Price(31, 2, prices, none);
    Show(view, 31);
    EXPECT_FALSE(Shown(view, 1));
}

TEST_F(StoreDetailsTest, ACartChangeShowsTheProductAgainAndAnAddTellsTheFlight) {
    // A skill pack for an account that owns a campaign.
    Account(1);
    Supply(49, 3);
    const HFrame view = MakeView();
    Show(view, 49);
    EXPECT_TRUE(Shown(view, 8)) << "a skill pack's check button";
    EXPECT_TRUE(Shown(view, 2)) << "and picture";
    EXPECT_FALSE(Shown(view, 9));

    // The list opened by its button, then a cart change: shown afresh,
    // the list hidden and the button unchecked.
    CtlMsg70(FrGetChild(view, 8));
    EXPECT_TRUE(Shown(view, 9));
    EXPECT_EQ(Checked(view), 1u);
    StoreCartAdd(&cart, 31);
    EXPECT_FALSE(Shown(view, 9));
    EXPECT_EQ(Checked(view), 0u);

    // Closing the list's dialog hides it and unchecks the button; the list stays.
    CtlMsg70(FrGetChild(view, 8));
    const HFrame list = FrGetChild(view, 9);
    EXPECT_EQ(FrClose(list), 0u);
    EXPECT_TRUE(FrIsValid(list));
    EXPECT_FALSE(Shown(view, 9));
    EXPECT_EQ(Checked(view), 0u);

    // Add: the flight starts from the description with the first picture.
    StoreCartClear(&cart);
    Show(view, 49);
    ASSERT_TRUE(Enabled(view, 0));
    CtlMsg70(FrGetChild(view, 0));
    ASSERT_EQ(flights.size(), 1u);
    FrPoint at{};
    FrSize size{};
    FrGetRects(FrGetChild(view, 7), &at, &size, nullptr, nullptr);
    EXPECT_EQ(flights[0].fileId, 350049u);
    EXPECT_EQ(std::vector<float>({flights[0].startX, flights[0].startY, flights[0].startW, flights[0].startH}),
              std::vector<float>({at.x, at.y, size.w, size.h}));
    EXPECT_EQ(StoreCartQuantity(&cart, 49), 1u);
    // One is all the account may buy: the button is off and, the cart
    // holding it, no reason is shown.
    EXPECT_FALSE(Enabled(view, 0));
    EXPECT_FALSE(Shown(view, 3));
    CtlMsg70(FrGetChild(view, 0));
    EXPECT_EQ(StoreCartQuantity(&cart, 49), 1u);
}

TEST_F(StoreDetailsTest, TheCartsRegionChangeShowsTheSameProductOfTheNewRegion) {
    // Code 18 is the same campaign in every region: 32 in region 3 (a
    // French login in the European region), the others in region 1.
    for (uint32_t e = 31; e <= 36; ++e)
        Supply(e, 0, 1, e == 32 ? 3 : 1);
    const HFrame view = MakeView();
    Show(view, 31);
    const std::u16string before = Raw(FrGetChild(view, 7), true);
    StorePost<STORE_MSG_CART_REFRESHED>();
    EXPECT_EQ(Raw(FrGetChild(view, 7), true), before) << "already the region's";
    GcData()->loginRegion = 2;
    TextSetLanguage(kLangFrench);
    ASSERT_EQ(StoreCurrentRegion(), 3u);
    StorePost<STORE_MSG_CART_REFRESHED>();
    const StoreProduct *shown = ConstGetStoreItem(32);
    const TextString want = TextEncodeIdParams(
        shown->unreadTextId2,
        {{1, shown->images[0]}, {2, shown->images[1]}, {3, shown->images[2]}, {10, TextEncodeId(shown->unreadTextId1)}});
    EXPECT_EQ(Raw(FrGetChild(view, 7), true), std::u16string(want));
}

TEST_F(StoreDetailsTest, DescriptionLinksOpenTheirPagesByProductAndRegion) {
    // The address of each link id, as the link table builds it.
    std::map<uint32_t, std::string> address;
    for (uint32_t id : {40u, 41u, 42u, 43u, 44u, 45u, 46u, 47u, 48u, 49u, 50u, 51u}) {
        UiOpenUrlById(id);
        ASSERT_EQ(opened.size(), 1u);
        address[id] = opened[0];
        opened.clear();
    }
    const struct {
        uint32_t product, link, region, opens;  // 0: nothing
    } cases[] = {
        {58, 1, 0, 48}, {58, 1, 2, 49}, {58, 2, 0, 41}, {58, 3, 0, 46}, {59, 2, 0, 42}, {59, 3, 0, 46},
        {60, 2, 0, 43}, {60, 3, 0, 45}, {61, 2, 0, 40}, {61, 3, 0, 0},  {62, 2, 0, 44}, {62, 3, 0, 47},
        {68, 2, 0, 50}, {86, 2, 0, 50}, {90, 2, 0, 50}, {99, 2, 0, 50}, {87, 2, 0, 51}, {89, 2, 0, 51},
        {89, 3, 0, 0},  {31, 2, 0, 0},  {31, 1, 0, 48},
    };
    const HFrame view = MakeView();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.product) + " link " + std::to_string(c.link));
        GcSetRegion(int32_t(c.region));
        Show(view, c.product);
        FrNotifyParent(FrGetChild(view, 7), 7, c.link, nullptr);
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{address[c.opens]} : std::vector<std::string>{});
        opened.clear();
    }
}

}  // namespace
