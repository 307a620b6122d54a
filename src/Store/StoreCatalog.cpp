// The store's catalog page (the window's "Store", pages 9 and 10): the
// product list of one tab sliding in from the left and, beside it, the
// selected product in one of two detail views that slide and fade in from
// the right; a product added from a view flies into the bar's cart.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrNames.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace {

// The products of the tabs in the order the page looks for the first one
// offered in the store region.
constexpr uint32_t kTab0[] = {17, 66, 14, 65, 7, 8, 9, 10, 11, 12, 64, 31, 32, 33, 34, 35, 36, 0, 1, 2, 3, 4, 5, 67,
                              63};
// Walked by SelectTab from the front, so the position here decides which product a freshly opened
// tab shows: for tab 0 product 17 is tried first, then 66, then 14. The rows of the list do not
// follow this order; CompareRows gives them theirs.
constexpr uint32_t kTab1[] = {90, 91, 92, 87, 88, 89, 83, 86, 84, 80, 85, 81, 82, 76, 74, 75, 79, 77, 78, 73, 71,
                              72, 70, 68, 69, 61, 58, 59, 60, 62, 56, 49, 54, 55, 37, 38, 39, 40, 41, 42, 19};
static_assert(sizeof kTab0 / sizeof kTab0[0] == 25 && sizeof kTab1 / sizeof kTab1[0] == 41);

// The rows' order, by catalog index (ties keep their insertion order).
constexpr uint8_t StoreProductSortKey[kStoreCatalogCount] = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0,  10, 99, 99, 99, 99, 99,
    99, 99, 38, 39, 40, 41, 2,  3,  4,  5,  6,  7,  50, 50, 50, 50, 50, 50, 48, 49, 50, 51, 52, 53, 54,
    55, 56, 57, 58, 59, 60, 29, 50, 20, 21, 22, 11, 61, 1,  2,  3,  4,  1,  30, 31, 0,  36, 37, 0,  45,
    46, 0,  32, 33, 0,  40, 41, 42, 0,  43, 44, 0,  23, 24, 25, 38, 39, 0,  47, 48, 0,  34, 35, 0,  0,
};

// Tabs 0 and 1 have products. The tests are written as >= kNoTab, so a larger value counts as no
// tab too and never reaches the two-entry header texts.
constexpr uint32_t kNoTab = 2;
constexpr float kViewTime = 0.25f, kListTime = 0.125f;
constexpr uint32_t kCatalogViewStyle = 0x20300;
constexpr uint32_t kCatalogFadeFromStart = 4;
constexpr uint32_t kFlyChild = 3, kFlyStyle = 0x20;
constexpr int32_t kFlyOrder = 3;
constexpr uint32_t kWindowCartArea = 6;

// The page's places: the list 290 wide below the header's 66, the views
// beside it.
constexpr float kListWidth = 290.0f, kListTop = 66.0f, kListTravel = 330.0f, kListHidden = -340.0f;
// A view at rest starts at x 315 and may be w - 340 wide, which leaves 25 free on the right: on a
// page 1000 wide it spans 315 to 975 at most.
constexpr float kViewsLeft = 315.0f, kViewsMarginX = 340.0f, kViewsMarginY = 185.0f, kViewsBottomGap = 25.0f;
// A spring nears its target gradually, so the outgoing list counts as gone below this share of its
// slide instead of at exactly 0.
constexpr float kListGone = 0.01f;

// The list's header.
constexpr uint32_t kHeaderIcon = 200559;
constexpr float kHeaderIconSide = 16.0f;
constexpr uint32_t kHeaderFont = 8;
constexpr uint32_t kHeaderTexts[2] = {32943, 32944};
constexpr float kHeaderFade = 0.125f;
constexpr float kListLeft = 10.0f;

// A row's place in its catalog list, which breaks ties of the key: the
// frame list compares both ways, so the order must be total.
uint32_t ListPlace(uint32_t index) {
    for (uint32_t group = 0; group < kConstStoreGroupCount; ++group) {
        const StoreProduct *const *first = nullptr;
        const StoreProduct *const *last = nullptr;
        ConstStoreGetGroup(group, &first, &last);
        for (const StoreProduct *const *p = first; first && p <= last; ++p) {
            if ((*p)->index == index)
                return uint32_t(p - first);
        }
    }
    // A product in no group gets a place equal to the catalog's size.
    return kStoreCatalogCount;
}

// Returns 1 when x belongs after y and 0 otherwise, equal rows included. Product 18 has key 0 and
// product 0 has key 2, so 18 comes first. Products 37 to 42 all have key 50, and there ListPlace
// decides.
uint32_t CompareRows(HFrame x, HFrame y) {
    const int32_t a = FrGetChildId(x), b = FrGetChildId(y);
    // The child id of a row is its catalog index; the range is checked before it is used to read
    // the key table.
    const bool knownA = a >= 0 && uint32_t(a) < kStoreCatalogCount, knownB = b >= 0 && uint32_t(b) < kStoreCatalogCount;
    // 255 lies above the largest key in the table, 99, so a row with an id outside the catalog
    // goes to the end.
    const uint32_t ka = knownA ? StoreProductSortKey[a] : 255, kb = knownB ? StoreProductSortKey[b] : 255;
    if (ka != kb)
        return ka > kb ? 1 : 0;
    return ListPlace(uint32_t(a)) > ListPlace(uint32_t(b)) ? 1 : 0;
}

// The strip that names the tab: child 0 is the text, child 1 the icon to its right.
// StoreProductList drives it with kStoreListHeaderTab, passing a tab to fade its name in or kNoTab
// to fade the name out.
class StoreListHeader : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreListHeader";

    void OnInitialize() {
        const HFrame text = FrCreate(frame, 0x300, 0, CtlTextProc, 0, nullptr);
        FrSetFont(text, kHeaderFont);
        // The text has no words yet; it stays invisible until the first tab message sets them and
        // fades it in.
        FrSetAlpha(text, 0.0f);
        const HGrMaterial material = StoreMaterialFromFile(FileIdName(kHeaderIcon).name, 0);
        // Passed to FrCreate by the address of a local, so it can be read during that call alone.
        // The material handle taken above is given back once the image child has been created.
        const CtlImgImage image{material, {1, 1}, {0, 0}, {kHeaderIconSide, kHeaderIconSide}};
        FrCreate(frame, 0x300, 1, CtlImgProc, reinterpret_cast<uintptr_t>(&image), nullptr);
        HandleCloseSafe(HandleOf(material));
    }
    // From left to right the width is inset, text, inset, icon, inset. With a font height of 16
    // the inset is 8: in a width of 280 the text gets 8 to 248 and the icon 256 to 272.
    void OnArranged(const FrArrangedMsg &a) override {
        const float inset = FrGetFontHeight(frame) / 2;
        // Heights are top minus bottom because y grows upwards here.
        const float w = a.right - a.left, h = a.top - a.bottom;
        const FrPoint iconAt{std::max(w - inset - kHeaderIconSide, 0.0f), (h - kHeaderIconSide) / 2};
        const FrSize icon{kHeaderIconSide, kHeaderIconSide};
        FrSetRect(FrGetChild(frame, 1), &iconAt, &icon);
        const FrPoint textAt{inset, 0};
        const FrSize text{std::max(w - 3 * inset - kHeaderIconSide, 0.0f), h};
        FrSetRect(FrGetChild(frame, 0), &textAt, &text);
    }
    // The counterpart of OnArranged: the three insets and the icon are taken off the width before
    // the text is measured and added back afterwards. With an inset of 8, a text of 100 by 14 asks
    // for 140 by 32. The two must change together, or the text no longer fits its place.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float inset = FrGetFontHeight(frame) / 2;
        FrSize text{};
        const FrSize available{std::max(m.width - 3 * inset - kHeaderIconSide, 0.0f), m.height};
        FrMeasure(&text, FrGetChild(frame, 0), &available);
        *m.desired = {text.w + 3 * inset + kHeaderIconSide, std::max(text.h, kHeaderIconSide) + 2 * inset};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kStoreListHeaderTab)
            return false;
        const uint32_t tab = UiArg<kStoreListHeaderTab>(value);
        const HFrame text = FrGetChild(frame, 0);
        // The old words are left in place, so that they remain readable while they fade.
        if (tab >= kNoTab) {
            FrFadeAlpha(text, kCatalogFadeFromStart, 1.0f, 0.0f, kHeaderFade);
            return true;
        }
        // The words change before the fade starts from 0, so the new name does not appear at full
        // strength first.
        CtlTextSetText(text, TextEncodeId(kHeaderTexts[tab]));
        FrFadeAlpha(text, kCatalogFadeFromStart, 0.0f, 1.0f, kHeaderFade);
        return true;
    }
};

// Holds the rows of one tab in a scrolling view and swaps them out of sight. A new tab sends the
// slide towards 0; once the rows are gone OnRender rebuilds them and turns the slide back to 1.
// Cart messages rebuild in place through Rebuild. This slide is separate from the page's own,
// which moves the whole list sideways.
class StoreProductList : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreProductList";

    void OnInitialize() {
        const CtlViewChildDesc content{0x300, CtlFrameListProc, 0};
        FrCreate(frame, kCatalogViewStyle, 0, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        // The order is handed over before Rebuild adds the first row.
        CtlMsg84Set(Rows(), reinterpret_cast<uintptr_t>(&CompareRows));
        // The view's header (its child 1) stays above the rows it scrolls.
        CtlViewCreateFooter(View(), 0x300, StoreListHeaderProc, 0);
        // The codes that OnMessage, OnTick and OnRender depend on; a further store message handled
        // below needs its code in this list as well.
        for (uint32_t code :
             {uint32_t(kFrMsgRender), uint32_t(UI_MSG_CHAPTERS_CHANGED), uint32_t(STORE_MSG_CART_ADDED),
              uint32_t(STORE_MSG_TAB_SHOWN), uint32_t(STORE_MSG_SHOW_PRODUCT), uint32_t(STORE_MSG_CART_REMOVED),
              uint32_t(STORE_MSG_CART_QUANTITY), uint32_t(STORE_MSG_CART_REFRESHED), uint32_t(kFrMsgTick)})
            FrRegisterMsg(frame, code);
    }
    // Ticks only add up time and OnRender spends it, so several ticks before one render are not
    // lost.
    void OnTick(const FrTickMsg &t) override { m_elapsed += t.smoothed; }
    void OnRender(const FrRenderMsg &) override {
        // 1. The slide; a list that has gone out comes back rebuilt.
        StoreSpringStep(&m_slide, m_elapsed);
        // Cleared right after the step, or the next render would move the spring by the same time
        // again.
        m_elapsed = 0;
        // Both values also start at 0, so the first render takes this branch as well and sends the
        // list in without a tab change.
        if (m_slide.target[0] == 0.0f && m_slide.value[0] < kListGone) {
            m_slide.target[0] = 1.0f;
            Rebuild(false);
            const HFrame rows = Rows();
            // The new tiles did not exist when the product was selected, so they are told now. Row
            // ids are catalog indexes, so running over the whole catalog finds every row, and
            // indexes without one are skipped.
            for (uint32_t i = 0; i < kStoreCatalogCount; ++i) {
                if (const HFrame row = FrGetChild(rows, int32_t(i)))
                    FrSendMsg(row, kStoreTileMark, UiWord<kStoreTileMark>(m_selected), nullptr);
            }
        }
        // 0 is a real position, which is why -1 stands for nothing to restore. The request is
        // cleared once used, so it does not fight the player's own scrolling on later renders.
        if (m_restoreScroll >= 0) {
            CtlViewSetScrollPos(View(), m_restoreScroll);
            m_restoreScroll = -1;
        }
        // 2. Down into view, up out of it.
        FrPoint at{};
        FrSize size{};
        FrGetRects(frame, &at, &size, nullptr, nullptr);
        Place(size.w, size.h);
    }
    void OnArranged(const FrArrangedMsg &a) override { Place(a.right - a.left, a.top - a.bottom); }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case STORE_MSG_CART_ADDED:
        case STORE_MSG_CART_REMOVED:
        case STORE_MSG_CART_QUANTITY:
        case UI_MSG_CHAPTERS_CHANGED:
            // The cart or the chapters changed: the rows are kept if they still match, otherwise
            // they are made again at the same scroll position.
            Rebuild(true);
            return false;
        case STORE_MSG_CART_REFRESHED:
            // Here the rows are made again even when the products are the same, and the list goes
            // back to its top.
            Rebuild(false);
            return false;
        case STORE_MSG_TAB_SHOWN: {
            const uint32_t tab = UiArg<STORE_MSG_TAB_SHOWN>(value);
            // The same tab announced twice does not send the list out again.
            if (tab != m_tab) {
                m_tab = tab;
                // If the list is already on its way out, only m_tab changes and the rebuild uses
                // the latest one. Going from tab 0 to 1 and back to 0 during the slide brings the
                // rows of tab 0 back.
                if (m_slide.target[0] != 0.0f) {
                    m_slide.target[0] = 0.0f;
                    FrSendMsg(Header(), kStoreListHeaderTab, UiWord<kStoreListHeaderTab>(kNoTab),
                              nullptr);
                }
            }
            return false;
        }
        case STORE_MSG_SHOW_PRODUCT:
            m_selected = UiArg<STORE_MSG_SHOW_PRODUCT>(value);
            return false;
        default:
            return false;
        }
    }

private:
    HFrame View() const { return FrGetChild(frame, 0); }
    HFrame Rows() const { return CtlViewGetContent(View()); }

    // The header sits in the view's footer slot, where CtlViewCreateFooter put it, so it has to be
    // fetched as the footer.
    HFrame Header() const { return CtlViewGetFooter(View()); }

    // At slide 1 the view sits at y 0, at slide 0 a full height away at -h; with h 400 and slide
    // 0.75 it is at -100. Both OnRender and OnArranged come here, so resizing does not wait for
    // the spring.
    void Place(float w, float h) {
        const FrPoint at{kListLeft, (m_slide.value[0] - 1.0f) * h};
        const FrSize size{std::max(w - kListLeft, 0.0f), h};
        FrSetRect(View(), &at, &size);
    }

    // The tab's products offered in the store region, sorted by their key.
    // Nothing a tile shows follows the cart: on a cart change the rows are
    // made again only when the products they stand for changed, and the
    // place the player scrolled to stays.
    void Rebuild(bool keepScroll) {
        // Without a tab there is no group to read, so the former rows stay; the page moves the
        // list as a whole out of view in that case.
        if (m_tab >= kNoTab)
            return;
        const HFrame rows = Rows();
        const StoreProduct *const *first = nullptr;
        const StoreProduct *const *last = nullptr;
        ConstStoreGetGroup(m_tab, &first, &last);
        // Nothing to do when the rows already match: the tiles, the header's fade and the scroll
        // position are left alone.
        if (keepScroll && Holds(rows, first, last))
            return;
        // Read before the rows are replaced and the position is set to 0 below; afterwards the
        // player's place would be lost.
        CtlScrollInfo scroll{};
        if (keepScroll)
            CtlViewGetScrollInfo(View(), &scroll);
        CtlMsg70(rows);
        CtlViewSetScrollPos(View(), 0);
        for (const StoreProduct *const *p = first; first && p <= last; ++p) {
            const uint32_t index = (*p)->index;
            // The index serves as both the row's id and the tile's creation value. Holds,
            // CompareRows and the marking in OnRender rely on the id being the catalog index.
            if (StoreCartInRegion(index))
                CtlFrameListAddRow(rows, 0, index, StoreProductTileProc, index);
        }
        // Names the tab in the header and fades the name in from 0, which happens again on a
        // rebuild caused by the cart.
        FrSendMsg(Header(), kStoreListHeaderTab, UiWord<kStoreListHeaderTab>(m_tab), nullptr);
        // The rows take their places in the next layout pass: the scroll
        // goes back once they have.
        m_restoreScroll = keepScroll ? scroll.position : -1;
    }

    // 1 when the rows are exactly the list's products offered here.
    static bool Holds(HFrame rows, const StoreProduct *const *first, const StoreProduct *const *last) {
        // Two checks together prove a match: each offered product has a row, and there are no more
        // rows than offered products. With 5 offered and 6 rows held, the first check passes and
        // the count refuses.
        uint32_t wanted = 0;
        for (const StoreProduct *const *p = first; first && p <= last; ++p) {
            const uint32_t index = (*p)->index;
            if (!StoreCartInRegion(index))
                continue;
            if (!FrGetChild(rows, int32_t(index)))
                return false;
            ++wanted;
        }
        uint32_t held = 0;
        HFrame row = 0;
        uint32_t id = 0;
        // Walks the rows from the first by id. An empty list leaves row at 0 and held at 0, and
        // next is reset in each round, so the walk ends when no further row is given.
        for (CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, &row, &id); row; ++held) {
            HFrame next = 0;
            CtlFrameListGetRowRelative(rows, kCtlRowNext, id, &next, &id);
            row = next;
        }
        return held == wanted;
    }

    StoreSpring m_slide{kListTime, {0}, {0}, {0}};
    uint32_t m_tab = kNoTab;
    uint32_t m_selected = kStoreNoProduct;
    int32_t m_restoreScroll = -1;
    float m_elapsed = 0;
};

// Child 0 is the product list, 1 and 2 are the two detail views, 3 is the flying picture. The
// views take turns, so the old product can leave while the new one arrives. Messages only set
// spring targets and start fades; OnRender moves the springs and Layout turns their values into
// places.
class StoreCatalogPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreCatalogPage";

    // Kept because the children are created later, in OnInitialize, and receive the same value.
    void OnCreate(uintptr_t value) override { m_value = *UiArg<kFrMsgAttached>(value); }
    void OnInitialize() {
        const HFrame list = FrCreate(frame, 0x300, 0, StoreProductListProc, m_value, nullptr);
        FrPushProc(list, StorePanelProc, 0);
        for (uint32_t v = 1; v <= 2; ++v) {
            const CtlViewChildDesc content{0x300, StoreDetailsProc, m_value};
            const HFrame view = FrCreate(frame, kCatalogViewStyle, v, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content),
                                         nullptr);
            FrPushProc(view, StorePanelProc, 0);
            // A fade from 0 to 0 in no time hides the view until ShowProduct fades it in.
            FrFadeAlpha(view, kCatalogFadeFromStart, 0.0f, 0.0f, 0.0f);
        }
        uint32_t tab = kNoTab;
        // If nobody answers, tab keeps kNoTab and the page opens without its list. m_tab starts at
        // -1, so even that first answer counts as a change in SelectTab.
        FrSendUiMsg(STORE_MSG_GET_TAB, UiWord<STORE_MSG_GET_TAB>({}), &tab);
        SelectTab(tab);
        for (uint32_t code : {uint32_t(kFrMsgRender), uint32_t(STORE_MSG_SHOW_PRODUCT), uint32_t(STORE_MSG_TAB_SHOWN),
                              uint32_t(kFrMsgTick)})
            FrRegisterMsg(frame, code);
    }
    void OnTick(const FrTickMsg &t) override { m_elapsed += t.smoothed; }
    void OnRender(const FrRenderMsg &) override {
        StoreSpringStep(&m_viewSlide[0], m_elapsed);
        StoreSpringStep(&m_viewSlide[1], m_elapsed);
        StoreSpringStep(&m_listSlide, m_elapsed);
        m_elapsed = 0;
        FrPoint at{};
        FrSize size{};
        FrGetRects(frame, &at, &size, nullptr, nullptr);
        Layout(size.w, size.h);
    }
    // The data of this notification is the address of a StoreFlyRecord. Fly takes the record by
    // value, so it can fill in the end point without touching the sender's copy.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if ((n.childId == 1 || n.childId == 2) && n.code == kStoreDetailsAdded && n.data)
            Fly(FrGetChild(frame, int32_t(n.childId)), *reinterpret_cast<const StoreFlyRecord *>(n.data));
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kStoreChildFill:
            // The player shops on after an order: no tab until one is chosen.
            SelectTab(kNoTab);
            StorePost<STORE_MSG_CATALOG_RESET>();
            return true;
        case STORE_MSG_TAB_SHOWN:
            SelectTab(UiArg<STORE_MSG_TAB_SHOWN>(value));
            return false;
        case STORE_MSG_SHOW_PRODUCT:
            // The cast makes values above the signed range negative, which ShowProduct takes as no
            // product.
            ShowProduct(int32_t(UiArg<STORE_MSG_SHOW_PRODUCT>(value)));
            return false;
        default:
            return false;
        }
    }

private:
    // Decides whether the list is in view and which product a new tab opens with. Only tabs 0 and
    // 1 get as far as the tables.
    void SelectTab(uint32_t t) {
        // 1. Only a change.
        if (int32_t(t) == m_tab)
            return;
        m_tab = int32_t(t);
        // 2. No tab: the list goes.
        if (t >= kNoTab) {
            m_listSlide.target[0] = 0.0f;
            return;
        }
        // 3. The first product of the tab offered here, or none: then the
        // list goes out and the details keep what they showed.
        const uint32_t *table = t == 0 ? kTab0 : kTab1;
        const uint32_t count = t == 0 ? sizeof kTab0 / sizeof kTab0[0] : sizeof kTab1 / sizeof kTab1[0];
        // Stops at the first offered product: if the region lacks 17 but has 66, tab 0 opens with
        // 66.
        for (uint32_t i = 0; i < count; ++i) {
            if (StoreCartInRegion(table[i])) {
                m_listSlide.target[0] = 1.0f;
                ShowProduct(int32_t(table[i]));
                return;
            }
        }
        m_listSlide.target[0] = 0.0f;
    }

    void ShowProduct(int32_t p) {
        // 1. Only a change.
        if (p == m_selected)
            return;
        m_selected = p;
        // 2. The other view comes in, the shown one goes.
        const int32_t next = m_shownView == 2 ? 1 : 2;
        const int32_t old = m_shownView;
        m_shownView = next;
        // Views have child ids 1 and 2 while their springs have indexes 0 and 1, hence the - 1.
        m_viewSlide[next - 1].target[0] = 1.0f;
        m_viewSlide[old - 1].target[0] = 0.0f;
        FrFadeAlpha(FrGetChild(frame, old), kCatalogFadeFromStart, 1.0f, 0.0f, kViewTime);
        FrFadeAlpha(FrGetChild(frame, next), kCatalogFadeFromStart, 0.0f, 1.0f, kViewTime);
        // 3. The product into it, and to everyone who marks or themes it.
        if (p < 0)
            return;
        FrSendMsg(CtlViewGetContent(FrGetChild(frame, next)), kStoreDetailsShow,
                  UiWord<kStoreDetailsShow>(uint32_t(p)), nullptr);
        StorePost<STORE_MSG_SHOW_PRODUCT>(uint32_t(p));
    }

    void Layout(float w, float h) {
        // At slide 0 the list is at x -340, and with its width of 290 it ends 50 left of the page.
        // At slide 1 it is at -10; the rows inside are set in by kListLeft, 10, so they start at
        // the page's edge.
        const FrPoint listAt{m_listSlide.value[0] * kListTravel + kListHidden, kListTop};
        const FrSize listSize{kListWidth, std::max(h - kListTop, 0.0f)};
        FrSetRect(FrGetChild(frame, 0), &listAt, &listSize);
        // Each view is as large as its content asks for, cut to the room available, so a long
        // description scrolls inside the view.
        for (uint32_t v = 1; v <= 2; ++v) {
            const HFrame view = FrGetChild(frame, int32_t(v));
            FrSize size{};
            const FrSize available{std::max(w - kViewsMarginX, 0.0f), std::max(h - kViewsMarginY, 0.0f)};
            FrMeasure(&size, view, &available);
            size.w = std::min(size.w, available.w);
            size.h = std::min(size.h, available.h);
            // At slide 0 the view is a page width to the right of its place, at slide 1 on it.
            // With h 700 a view 500 high gets y 175, so its top edge is at 675, 25 below the
            // page's.
            const FrPoint at{(1.0f - m_viewSlide[v - 1].value[0]) * w + kViewsLeft, h - size.h - kViewsBottomGap};
            FrSetRect(view, &at, &size);
        }
    }

    // A product added from a view flies from where its description is to
    // the bar's cart.
    void Fly(HFrame view, StoreFlyRecord fly) {
        const FrPoint from{fly.startX, fly.startY};
        FrPoint at{};
        // The start point arrives in the coordinates of the view's content, which may be scrolled;
        // the picture is a child of the page and needs the page's.
        FrMapPoint(&at, CtlViewGetContent(view), &from, frame);
        fly.startX = at.x, fly.startY = at.y;
        // The parent fills in the cart's area as left, bottom, right, top. For {900, 700, 940,
        // 730} the flight ends at x 920, y 730 with a size of 30 and 40 in unread. Without an
        // answer all of these are 0.
        float area[4] = {};
        FrNotifyParent(frame, kWindowCartArea, reinterpret_cast<uintptr_t>(area), nullptr);
        fly.endX = (area[0] + area[2]) / 2;
        fly.endY = area[3];
        fly.unread = uint32_t(area[2] - area[0]);
        fly.endSize = area[3] - area[1];
        // One flight at a time: a landed picture stays faded out until the
        // next one takes its place.
        if (const HFrame earlier = FrGetChild(frame, int32_t(kFlyChild)))
            FrDestroy(earlier);
        const HFrame picture = FrCreate(frame, kFlyStyle, kFlyChild, StoreFlyPictureProc,
                                        reinterpret_cast<uintptr_t>(&fly), nullptr);
        FrSetOrder(picture, kFlyOrder);
    }

    uintptr_t m_value = 0;
    int32_t m_shownView = 2;
    // Differs from both tabs and from kNoTab, so the first SelectTab takes effect.
    int32_t m_tab = -1;
    StoreSpring m_viewSlide[2] = {{kViewTime, {0}, {0}, {0}}, {kViewTime, {0}, {0}, {0}}};
    int32_t m_selected = -1;
    // The sideways slide of the whole list, driven by whether a tab with offered products is
    // chosen.
    StoreSpring m_listSlide{kListTime, {0}, {0}, {0}};
    float m_elapsed = 0;
};

}  // namespace

// The procedure handed over when the header is created. It registers its name at class init and
// then passes that message on like the others.
uintptr_t StoreListHeaderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreListHeaderProc, StoreListHeader::kProcName);
    return UiCtlInstance<StoreListHeader>::Proc(msg, value, out);
}

uintptr_t StoreProductListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreProductListProc, StoreProductList::kProcName);
    return UiCtlInstance<StoreProductList>::Proc(msg, value, out);
}

uintptr_t StoreCatalogProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreCatalogProc, StoreCatalogPage::kProcName);
    return UiCtlInstance<StoreCatalogPage>::Proc(msg, value, out);
}
