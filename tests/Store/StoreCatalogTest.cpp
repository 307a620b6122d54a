// The catalog page under a parent that holds the cart and answers the
// bar's cart area as the store window does: the tab's rows against an
// outside sort of the key table, the views swapped only for another
// product, a tab with nothing offered, shopping on after an order, and the
// flight of an added product into the cart.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Store/StoreWindowInt.h"
#include "StoreFrameFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// The bar's cart area the parent answers, {x0, y0, x1, y1}.
constexpr float kCartArea[4] = {600, 560, 680, 600};

class StoreCatalogTest : public StoreFrameFixture {
protected:
    void SetUp() override {
        StoreFrameFixture::SetUp();
        FrRegisterMsg(parent, STORE_MSG_CATALOG_RESET);
        FrRegisterMsg(parent, STORE_MSG_SHOW_PRODUCT);
        const auto base = also;
        also = [this, base](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            if (proc == 1 && msg->frame == parent && msg->id == STORE_MSG_CATALOG_RESET)
                ++resets;
            if (proc == 1 && msg->frame == parent && msg->id == STORE_MSG_SHOW_PRODUCT)
                shownProducts.push_back(UiArg<STORE_MSG_SHOW_PRODUCT>(value));
            return base(proc, msg, value, out);
        };
    }
    std::optional<uintptr_t> Heard(const FrNotifyRecord &n) override {
        if (n.childId == kStoreCatalog && n.code == 6 && n.data) {
            float *rect = reinterpret_cast<float *>(n.data);
            std::copy(kCartArea, kCartArea + 4, rect);
        }
        return StoreFrameFixture::Heard(n);
    }

    HFrame MakePage() {
        const HFrame page = Create(parent, StoreCatalogProc, 0, 0, kStoreCatalog);
        Place(page, 0, 0, 800, 600);
        FrLayoutRun();
        return page;
    }
    void Seconds(float s) {
        for (float t = 0; t < s; t += 1.0f / 60)
            Frame(16);
        FrLayoutRun();
    }
    static float X(HFrame f) {
        FrPoint at{};
        FrSize size{};
        FrGetRects(f, &at, &size, nullptr, nullptr);
        return at.x;
    }
    static HFrame RowList(HFrame page) { return CtlViewGetContent(FrGetChild(FrGetChild(page, 0), 0)); }
    static std::vector<uint32_t> RowIds(HFrame page) {
        std::vector<uint32_t> out;
        const HFrame list = RowList(page);
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id);
        while (row) {
            out.push_back(id);
            HFrame next = 0;
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, &next, &id);
            row = next;
        }
        return out;
    }
    // The view that shows the product: the one that slid in.
    static HFrame ShownView(HFrame page) {
        const HFrame a = FrGetChild(page, 1), b = FrGetChild(page, 2);
        return X(a) < X(b) ? a : b;
    }
    static void Tab(uint32_t t) { StorePost<STORE_MSG_TAB_SHOWN>(t); }

    uint32_t resets = 0;
    std::vector<uint32_t> shownProducts;
};

TEST_F(StoreCatalogTest, ATabsRowsAreItsOfferedProductsSortedByTheirKey) {
    // Tab 1's list with some products offered only in another region.
    const StoreProduct *const *first = nullptr;
    const StoreProduct *const *last = nullptr;
    ConstStoreGetGroup(1, &first, &last);
    std::string offered;
    uint32_t n = 0;
    for (const StoreProduct *const *p = first; p <= last; ++p, ++n) {
        const uint32_t e = (*p)->index;
        if (n % 5 == 3)
            Supply(e, 0, 1, 6);
        else if (StoreCartInRegion(e))
            offered += " " + std::to_string(e);
    }
    ASSERT_GT(n, 10u);
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Store/store_catalog_model.py") + offered);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<uint32_t> want;
    std::istringstream in(run.output);
    for (uint32_t e; in >> e;)
        want.push_back(e);

    const HFrame page = MakePage();
    Tab(1);
    Seconds(1.0f);
    EXPECT_EQ(RowIds(page), want);
    EXPECT_NEAR(X(FrGetChild(page, 0)), -10.0f, 1.0f) << "the list slid in";
    ASSERT_FALSE(shownProducts.empty());
    EXPECT_TRUE(StoreCartInRegion(shownProducts[0])) << "the first product offered here";

    // The list's header names the tab.
    const HFrame view = FrGetChild(FrGetChild(page, 0), 0);
    CArray<char16_t> title;
    CtlTextGetRawText(FrGetChild(CtlViewGetFooter(view), 0), &title);
    ASSERT_GT(title.Count(), 0u);
    EXPECT_EQ(std::u16string(title.data), std::u16string(TextEncodeId(32944)));
    EXPECT_NEAR(FrGetAlpha(FrGetChild(CtlViewGetFooter(view), 0)), 1.0f, 0.01f);

    // A cart change rebuilds the rows where the player scrolled to.
    CtlViewSetScrollPos(view, 200);
    Seconds(0.1f);
    CtlScrollInfo before{};
    CtlViewGetScrollInfo(view, &before);
    ASSERT_GT(before.position, 0);
    StoreCartAdd(&cart, 31);
    Seconds(0.1f);
    CtlScrollInfo after{};
    CtlViewGetScrollInfo(view, &after);
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(RowIds(page), want);
}

TEST_F(StoreCatalogTest, OnlyAnotherProductSwapsTheViewsAndAnEmptyTabKeepsTheLastDetails) {
    const HFrame page = MakePage();
    StorePost<STORE_MSG_SHOW_PRODUCT>(31);
    Seconds(2.0f);
    const HFrame shown = ShownView(page);
    EXPECT_NEAR(X(shown), 315.0f, 1.0f);
    EXPECT_NEAR(X(FrGetChild(page, shown == FrGetChild(page, 1) ? 2 : 1)), 800.0f + 315.0f, 1.0f);
    StorePost<STORE_MSG_SHOW_PRODUCT>(31);
    Seconds(1.0f);
    EXPECT_EQ(ShownView(page), shown) << "the same product: no swap";
    EXPECT_NEAR(FrGetAlpha(shown), 1.0f, 0.01f);

    // Tab 0 with nothing offered here: the list goes out (and holds no row),
    // the details keep 31.
    for (uint32_t e : {17, 66, 14, 65, 7, 8, 9, 10, 11, 12, 64, 31, 32, 33, 34, 35, 36, 0, 1, 2, 3, 4, 5, 67, 63})
        Supply(uint32_t(e), 0, 1, 6);
    const StoreProduct *const *first = nullptr;
    const StoreProduct *const *last = nullptr;
    ConstStoreGetGroup(0, &first, &last);
    for (const StoreProduct *const *p = first; p <= last; ++p)
        Supply((*p)->index, 0, 1, 6);
    shownProducts.clear();
    Tab(0);
    Seconds(1.0f);
    EXPECT_NEAR(X(FrGetChild(page, 0)), -340.0f, 1.0f);
    EXPECT_TRUE(RowIds(page).empty());
    EXPECT_TRUE(shownProducts.empty());
    EXPECT_EQ(ShownView(page), shown);

    // Another product swaps them.
    StorePost<STORE_MSG_SHOW_PRODUCT>(40);
    Seconds(1.0f);
    EXPECT_NE(ShownView(page), shown);
    EXPECT_NEAR(FrGetAlpha(shown), 0.0f, 0.01f);
}

TEST_F(StoreCatalogTest, ShoppingOnAfterAnOrderLeavesTheTabUnset) {
    const HFrame page = MakePage();
    Tab(1);
    Seconds(1.0f);
    ASSERT_NEAR(X(FrGetChild(page, 0)), -10.0f, 1.0f);
    FrSendMsg(page, kStoreChildFill, 0, nullptr);
    EXPECT_EQ(resets, 1u);
    Seconds(1.0f);
    EXPECT_NEAR(X(FrGetChild(page, 0)), -340.0f, 1.0f) << "no tab";
    // The same tab again is a new choice: the list comes back.
    shownProducts.clear();
    Tab(1);
    Seconds(1.0f);
    EXPECT_NEAR(X(FrGetChild(page, 0)), -10.0f, 1.0f);
    EXPECT_FALSE(RowIds(page).empty());
}

TEST_F(StoreCatalogTest, AnAddedProductFliesFromItsDescriptionIntoTheBarsCart) {
    Supply(31, 0);
    const HFrame page = MakePage();
    StorePost<STORE_MSG_SHOW_PRODUCT>(31);
    Seconds(1.0f);
    const HFrame details = CtlViewGetContent(ShownView(page));
    ASSERT_TRUE(Enabled(details, 0));
    CtlMsg70(FrGetChild(details, 0));
    const HFrame fly = FrGetChild(page, 3);
    ASSERT_TRUE(fly);
    EXPECT_TRUE(FrHasProcNamed(fly, "StoreFlyPicture"));
    Seconds(2.0f);
    FrPoint at{};
    FrSize size{};
    FrGetRects(fly, &at, &size, nullptr, nullptr);
    // It lands on the middle of the area's top, as tall as the area, a
    // little off on its loop around the way (by up to an eighth of the
    // half width it started with: the description's).
    FrPoint from{};
    FrSize start{};
    FrGetRects(FrGetChild(details, 7), &from, &start, nullptr, nullptr);
    EXPECT_NEAR(at.x, 640.0f, start.w / 16 + 2);
    EXPECT_NEAR(at.y, 600.0f, start.h / 16 + 2);
    EXPECT_NEAR(size.h, 40.0f, 1.0f);
    // A second add replaces the landed picture.
    StoreCartClear(&cart);
    CtlMsg70(FrGetChild(details, 0));
    EXPECT_NE(FrGetChild(page, 3), fly);
    EXPECT_FALSE(FrIsValid(fly));
}

}  // namespace
