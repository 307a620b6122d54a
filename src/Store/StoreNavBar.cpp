// The store's navigation bar (cart, checkout and leave) with the cart panel
// that grows out of it, and the cart list: one row per cart line, where the
// player changes a quantity or removes the line. The checkout page shows
// the same list in its compact form, without buttons.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace {

// Seconds for the panel's fade in and out, given to FrFadeAlpha in OnRender; the list rows fade
// with kStoreFadeSeconds instead.
constexpr float kPanelFade = 0.125f;
// The spring value at which the panel's fades start: opening, it stays invisible up to 0.15 of its
// height (55.5 of 370), and closing, it starts to vanish below that.
constexpr float kPanelShownAt = 0.15f;
constexpr uint32_t kCodeActivated = 6;

// The bar.
enum BarChild : uint32_t { kBarCart = 0, kBarCheckout = 1, kBarLeave = 2, kBarPanel = 3 };
constexpr float kButtonHeight = 32.0f;
// kPanelRight is measured from the bar's right end to the panel's left edge, so 385 less the width
// of 375 leaves 10 units free on the right. A change of one needs a change of the other.
constexpr float kPanelWidth = 375.0f, kPanelRight = 385.0f, kPanelHeight = 370.0f, kPanelGap = 61.0f;
// ConsumeWidth takes each placed button off the rectangle, which lines the buttons up from right
// to left in the order they are placed.
constexpr uint32_t kButtonPlace = kFrPlaceTop | kFrPlaceRight | kFrPlaceConsumeWidth;  // 152
constexpr uint32_t kPlaceExactHeight = 8;

// The cart list and its rows.
enum ListChild : uint32_t { kListView = 0, kListCheckout = 1, kListClose = 2 };
// What the list tells its parent. kListHasLines carries 1 or 0 as data; the two presses carry 0.
// The bar answers all three in OnNotifyChild.
enum ListNotify : uint32_t { kListHasLines = 70, kListCheckoutPressed = 71, kListClosePressed = 72 };
// A style bit of the list that AddRow hands on to each row. It has to be set at creation, since
// OnInitialize chooses the list's children by it.
constexpr uint32_t kCompact = 0x1000;
enum RowChild : uint32_t { kRowRemove = 0, kRowQuantity = 1, kRowName = 2, kRowPrice = 3, kRowIcon = 4 };
// kRowIndex writes the row's catalog index to out, a uint32_t; kRowShowQuantity takes the quantity
// itself as its value.
enum RowMsg : uint32_t { kRowIndex = 70, kRowShowQuantity = 71 };
constexpr uint32_t kRowIconFile = 200559;
// Limits the field and the parser alike, hence 999 at most; text buffers add one for the
// terminator.
constexpr uint32_t kQuantityChars = 3;
constexpr uint32_t kEditMaxChars = 74;
constexpr uint32_t kTextColour = 74;
// The name's colour: bytes 240, 240, 240, 255, or 0, 0, 255, 255 for a line
// of quantity 0, in the text control's byte order (blue, green, red, alpha).
constexpr uint32_t kNameNormal = 0xfff0f0f0;
constexpr uint32_t kNameZero = 0xffff0000;
constexpr uint32_t kAmountSet = 78;
constexpr float kListMargin = 10.0f;

// Asks for the cart each time it is needed, so rows and list keep no pointer to it. The result
// stays null when nobody answers, and callers have to allow for that.
StoreCart *WindowCart() {
    StoreCart *cart = nullptr;
    FrSendUiMsg(STORE_MSG_GET_CART, 0, &cart);
    return cart;
}

// Whether the list's checkout button may be used: at least one line, and none of quantity 0.
// Quantities 2 and 1 pass; 2 and 0 do not, nor does an empty or absent cart.
bool CartReady(const StoreCart *cart) {
    if (!cart || !cart->lines.count)
        return false;
    for (uint32_t i = 0; i < cart->lines.count; ++i) {
        if (!cart->lines.data[i].quantity)
            return false;
    }
    return true;
}

const char16_t *Encoded(uint32_t textId) {
    return TextEncodeId(textId);
}

void SetColour(HFrame text, uint32_t colour) {
    // The message carries the address of the parameter, which is valid only during this call.
    if (text)
        FrSendMsg(text, kTextColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
}

// The number typed: digits only (the field takes digits), at most 999.
uint32_t ParseQuantity(const char16_t *text) {
    uint32_t n = 0;
    // Stops at the terminator or the first other character, so an empty text gives 0, "12" gives 1
    // and then 12, and "05" gives 5.
    for (uint32_t i = 0; i < kQuantityChars && text[i] >= u'0' && text[i] <= u'9'; ++i)
        n = n * 10 + uint32_t(text[i] - u'0');
    return n;
}

// The campaign products whose cut price is half the full one.
bool HalfPriceProduct(uint32_t index) {
    // Fixed catalog indices, so they must follow any renumbering of the catalog. Price() asks this
    // only for a product the cart offers.
    return (index >= 7 && index <= 12) || index == 14 || index == 17 || (index >= 31 && index <= 36) || index == 63;
}

// One cart line. The row keeps just its product index and looks up quantity and price in the
// window's cart. Input changes the cart, not the list: the row goes when StoreCartList hears
// STORE_MSG_CART_REMOVED and fades it out.
class StoreCartRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreCartRow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // param points to the creation value, the index AddRow passed. A value outside the catalog
        // asserts, and if execution goes on the row takes index 0, so m_index stays a valid index.
        const uintptr_t value = word ? *word : kStoreNoProduct;
        ASSERT(value < kStoreCatalogCount);
        m_index = value < kStoreCatalogCount ? uint32_t(value) : 0;
    }

    void OnInitialize() {
        FrCreate(frame, 0x20300, kRowRemove, UiCtlBtnProc, reinterpret_cast<uintptr_t>(Encoded(40824)), nullptr);
        FrCreate(frame, 0x300, kRowName, CtlTextProc, reinterpret_cast<uintptr_t>(Encoded(Record()->nameId)),
                 nullptr);
        const UiLabeledEditCreate field{kCtlEditDigits, Encoded(34888)};
        if (HFrame quantity =
                FrCreate(frame, 0x300, kRowQuantity, UiCtlLabeledEditProc, reinterpret_cast<uintptr_t>(&field), nullptr)) {
            // Filter and length limit go to the labelled field as a whole; the edit that holds the
            // text is its child 0, which ShowQuantity and OnNotifyChild fetch.
            FrPushProc(quantity, StoreEditFilterProc, 0);
            FrSendMsg(quantity, kEditMaxChars, kQuantityChars, nullptr);
        }
        FrCreate(frame, 0x8300, kRowPrice, StoreAmountTextProc, 0, nullptr);
        if (HFrame icon = FrCreate(frame, 0x300, kRowIcon, CtlImgProc, 0, nullptr)) {
            const HGrMaterial m = StoreMaterialFromFile(FileIdName(kRowIconFile).name, 0);
            const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {16, 16};
            // Without a material the icon child stays, but gets no picture. The handle obtained
            // here is closed here as well.
            if (m) {
                CtlImgSetImage(icon, m, extent, origin, natural);
                HandleClose(HandleOf(m));
            }
        }
        const StoreCart *cart = WindowCart();
        // Comes after the children are made: ShowQuantity writes to the edit and colours the name,
        // Price writes to the price child, and both skip a child that does not exist.
        ShowQuantity(cart ? StoreCartQuantity(cart, m_index) : 0);
        Price();
        FrRegisterMsg(frame, STORE_MSG_CART_ADDED);
        FrRegisterMsg(frame, STORE_MSG_CART_REMOVED);
        FrRegisterMsg(frame, STORE_MSG_CART_RELOCALISED);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kRowIndex:
            if (out)
                *static_cast<uint32_t *>(out) = m_index;
            return true;
        case kRowShowQuantity:
            ShowQuantity(uint32_t(value));
            return true;
        case STORE_MSG_CART_ADDED:
        case STORE_MSG_CART_REMOVED:
            // Whether this product is offered, and its regular price, are asked of the cart, so
            // the amount is worked out anew when any line comes or goes.
            Price();
            return false;
        case STORE_MSG_CART_RELOCALISED: {
            const StoreCartRelocalisedMsg *m = UiArg<STORE_MSG_CART_RELOCALISED>(value);
            // The message reaches every row, and the one that shows the old product acts. With
            // oldId 12 and newId 40, row 12 becomes row 40 with a new price and name; the quantity
            // shown is left alone.
            if (m && m->oldId == m_index && m->newId < kStoreCatalogCount) {
                // Set first, because Price() and Record() below both read m_index.
                m_index = m->newId;
                Price();
                if (HFrame name = FrGetChild(frame, kRowName))
                    FrSendMsg(name, 76, reinterpret_cast<uintptr_t>(Encoded(Record()->nameId)), nullptr);
            }
            return false;
        }
        default:
            return false;
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCodeActivated)
            return;
        StoreCart *cart = WindowCart();
        if (n.childId == kRowQuantity) {
            // Zero-filled, so a missing edit reads as empty text and counts as 0. A 0 is passed to
            // the cart like any other number; taking the line out is left to the remove button.
            char16_t text[kQuantityChars + 1] = {};
            if (HFrame edit = FrGetChild(FrGetChild(frame, kRowQuantity), 0))
                CtlEditGetText(edit, text, kQuantityChars + 1);
            const uint32_t typed = ParseQuantity(text);
            // The row outlives its line while it fades out; a negative result means the line is
            // gone, and the input then changes nothing in the cart.
            if (cart && StoreCartFind(cart, m_index) >= 0)
                StoreCartSetQuantity(cart, m_index, typed);
            SetColour(FrGetChild(frame, kRowName), typed ? kNameNormal : kNameZero);
        } else if (n.childId == kRowRemove) {
            // Both controls go dead at once, since the row stays on screen for its fade and could
            // otherwise be pressed or edited again.
            FrEnable(FrGetChild(frame, kRowRemove), 0);
            FrEnable(FrGetChild(frame, kRowQuantity), 0);
            if (cart && StoreCartFind(cart, m_index) >= 0)
                StoreCartRemove(cart, m_index);
            StorePlayClick();
        }
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const float font = FrGetFontHeight(frame);
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        // Works on rect by reference. Each ConsumeWidth placement narrows it for the next, so the
        // order of calls is the layout, and the name, which fills what is left, comes last on its
        // line.
        const auto place = [&](uint32_t id, uint32_t flags) {
            if (HFrame c = FrGetChild(frame, int32_t(id)))
                FrRectPlace(c, flags, &rect, nullptr);
        };
        if (FrTestStyle(frame, kCompact)) {
            // One line: the name, the quantity and the price.
            place(kRowPrice, kFrPlaceRight | kFrPlaceCentre | kFrPlaceConsumeWidth);
            FrRectInset(kFrPlaceRight, &rect, font / 2);
            place(kRowQuantity, kFrPlaceRight | kFrPlaceCentre | kFrPlaceConsumeWidth);
            place(kRowName, kFrPlaceLeft | kFrPlaceCentre | kFrPlaceFillWidth);
            return;
        }
        // The icon, the name and the remove button above the quantity and
        // the price.
        FrRectF top = rect;
        // Heights count upward, so the upper line is cut off below rect.top. With a height of 48
        // and a font of 16 the line is 24 high: the upper one spans 24 to 48, the lower 0 to 24.
        top.bottom = rect.top - std::max(16.0f, font * 1.5f);
        rect.top = top.bottom;
        // The lambda can place only in rect, so the upper line is swapped in here and the lower
        // one swapped back after the name.
        std::swap(rect, top);
        place(kRowIcon, kFrPlaceLeft | kFrPlaceCentre | kFrPlaceConsumeWidth);
        FrRectInset(kFrPlaceLeft, &rect, font / 2);
        place(kRowRemove, kFrPlaceRight | kFrPlaceCentre | kFrPlaceConsumeWidth);
        place(kRowName, kFrPlaceLeft | kFrPlaceCentre | kFrPlaceFillWidth);
        std::swap(rect, top);
        place(kRowPrice, kFrPlaceRight | kFrPlaceCentre | kFrPlaceConsumeWidth);
        place(kRowQuantity, kFrPlaceLeft | kFrPlaceCentre | kFrPlaceConsumeWidth);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float font = FrGetFontHeight(frame);
        // The same line height as in OnArranged; the two must change together. A font of 12 gives
        // 18, thus 36 for a full row and 18 for a compact one; a font of 10 gives the minimum of
        // 16. An unbounded width asks for 300.
        const float line = std::max(16.0f, font * 1.5f);
        *m.desired = FrSize{m.width < kCtlLayoutUnbounded ? m.width : 300.0f,
                            FrTestStyle(frame, kCompact) ? line : 2 * line};
    }

private:
    const StoreProduct *Record() const { return ConstGetStoreItem(m_index); }

    void ShowQuantity(uint32_t q) {
        char16_t text[12] = {};
        uint32_t n = 0;
        char16_t digits[12];
        // Collects digits from the lowest up, and the loop below reverses them: 120 gives 0, 2, 1
        // and then "120". The body runs at least once so that 0 shows as "0". Ten digits hold any
        // uint32_t, and the zero-filled text keeps its terminator.
        do {
            digits[n++] = char16_t(u'0' + q % 10);
            q /= 10;
        } while (q && n < 10);
        for (uint32_t i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        if (HFrame edit = FrGetChild(FrGetChild(frame, kRowQuantity), 0))
            CtlEditSetText(edit, text);
        // No leading zeros are written, so a first digit of 0 means the quantity is 0.
        SetColour(FrGetChild(frame, kRowName), text[0] != u'0' ? kNameNormal : kNameZero);
    }

    // The line's amount: the full prices, or for a product the cart offers
    // at a cut price the cut prices with the full one as the regular price.
    void Price() {
        const StoreCart *cart = WindowCart();
        StoreAmountRecord r{};
        StoreGetPrices(m_index, r.amounts);
        r.currency = cart ? cart->currency : 0;
        // Guards the array index alone: a currency out of range reads slot 0, while the record
        // keeps the cart's value.
        const uint32_t c = r.currency < kStoreCurrencyCount ? r.currency : 0;
        if (cart && StoreCartIsOffered(cart, m_index, 1)) {
            if (HalfPriceProduct(m_index)) {
                // The full price has to be saved before StoreGetHalfPrices overwrites the amounts.
                r.regular = r.amounts[c];
                StoreGetHalfPrices(m_index, r.amounts);
            } else {
                // Here the amounts stay as StoreGetPrices gave them, and the regular price is
                // derived from the one in the cart's currency.
                r.regular = StoreRegularPrice(cart, r.amounts[c]);
            }
        }
        if (HFrame price = FrGetChild(frame, kRowPrice))
            FrSendMsg(price, kAmountSet, reinterpret_cast<uintptr_t>(&r), nullptr);
    }

    // Below kStoreCatalogCount at all times: OnCreate and the relocalised message both check
    // before they store it.
    uint32_t m_index = 0;
};

// Rows are made from the cart once, in OnInitialize, and after that follow the store's cart
// messages. The list never changes the cart; it reports to its parent whether there are lines and
// which of its buttons was pressed.
class StoreCartList : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreCartList";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        const bool compact = Compact();
        // The view makes the frame list as its content; List() fetches it, and the rows are its
        // children.
        const CtlViewChildDesc content{0x300, CtlFrameListProc, 0};
        FrCreate(frame, compact ? 0x20300 : 0xa0300, kListView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content),
                 nullptr);
        const StoreCart *cart = WindowCart();
        if (cart) {
            for (uint32_t i = 0; i < cart->lines.count; ++i)
                AddRow(cart->lines.data[i].record->index, false);
        }
        if (!compact) {
            const bool empty = !cart || !cart->lines.count;
            FrCreate(frame, empty ? 0x20302 : 0x20300, kListCheckout, UiCtlBtnProc,
                     reinterpret_cast<uintptr_t>(Encoded(38536)), nullptr);
            FrCreate(frame, 0x20300, kListClose, UiCtlBtnProc, reinterpret_cast<uintptr_t>(Encoded(40)), nullptr);
        }
        FrPushProc(frame, StorePanelProc, compact ? 0 : 1);
        FrRegisterMsg(frame, STORE_MSG_CART_ADDED);
        FrRegisterMsg(frame, STORE_MSG_CART_REMOVED);
        FrRegisterMsg(frame, STORE_MSG_CART_QUANTITY);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case STORE_MSG_CART_ADDED: {
            const uint32_t e = UiArg<STORE_MSG_CART_ADDED>(value);
            if (e < kStoreCatalogCount)
                AddRow(e, true);
            // The compact list stays silent on an addition, but a removal is reported in both
            // forms.
            if (!Compact())
                Report();
            return false;
        }
        case STORE_MSG_CART_REMOVED: {
            // -1: the cart was emptied, and every row goes.
            const int32_t e = UiArg<STORE_MSG_CART_REMOVED>(value);
            ForEachRow([&](HFrame row, uint32_t index) {
                if (e < 0 || index == uint32_t(e))
                    FrFadeAlpha(row, kStoreFadeDestroy, 1.0f, 0.0f, kStoreFadeSeconds);
            });
            // Report reads the cart and not the rows, so rows still fading out do not count as
            // lines.
            Report();
            return false;
        }
        case STORE_MSG_CART_QUANTITY: {
            const StoreCartQuantityMsg *m = UiArg<STORE_MSG_CART_QUANTITY>(value);
            if (m) {
                // ShowQuantity writes the number in plain form, so a typed 05 turns into 5 once
                // the cart announces the change.
                ForEachRow([&](HFrame row, uint32_t index) {
                    if (index == m->id)
                        FrSendMsg(row, kRowShowQuantity, m->quantity, nullptr);
                });
            }
            // The number of lines is unchanged, so the parent is not told; but a quantity that
            // became 0, or is no longer 0, can switch the checkout button.
            EnableCheckout();
            return false;
        }
        default:
            return false;
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCodeActivated || (n.childId != kListCheckout && n.childId != kListClose))
            return;
        StorePlayClick();
        FrNotifyParent(frame, n.childId == kListCheckout ? kListCheckoutPressed : kListClosePressed, 0, nullptr);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        FrRectInset(kFrPlaceLeft | kFrPlaceRight | kFrPlaceTop | kFrPlaceBottom, &rect, kListMargin);
        if (!Compact()) {
            // The buttons consume a copy, so the view below keeps the full width.
            FrRectF buttons = rect;
            FrRectPlacement place{};
            if (HFrame close = FrGetChild(frame, kListClose))
                FrRectPlace(close, kFrPlaceBottom | kFrPlaceRight | kFrPlaceConsumeWidth, &buttons, &place);
            FrRectInset(kFrPlaceRight, &buttons, kListMargin);
            if (HFrame checkout = FrGetChild(frame, kListCheckout))
                FrRectPlace(checkout, kFrPlaceBottom | kFrPlaceRight | kFrPlaceConsumeWidth, &buttons, nullptr);
            // Raises the view's bottom above the buttons by the close button's height and a
            // margin. For a client height of 370 and a button of 24 that is 10 + 24 + 10 = 44.
            // While the panel is still growing there may be no room: at a height of 40 the result
            // is held at 29, one below the top of 30.
            rect.bottom = std::min(rect.bottom + place.outHeight + kListMargin, rect.top - 1.0f);
        }
        if (HFrame view = FrGetChild(frame, kListView))
            FrRectPlace(view, kFrPlaceFillWidth | kFrPlaceFillHeight, &rect, nullptr);
    }

private:
    bool Compact() const { return FrTestStyle(frame, kCompact) != 0; }
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kListView)); }

    template <class F>
    void ForEachRow(F f) {
        const HFrame list = List();
        if (!list)
            return;
        // The next sibling is found from row after f has run, so f must not destroy the row on the
        // spot; starting a fade that destroys it later is fine.
        for (HFrame row = FrGetRelative(list, kFrRelSiblingFirst, 0); row;
             row = FrGetRelative(list, kFrRelSiblingNext, row)) {
            // Stays kStoreNoProduct if a row does not answer.
            uint32_t index = kStoreNoProduct;
            FrSendMsg(row, kRowIndex, 0, &index);
            if (!FrIsDestroying(row))
                f(row, index);
        }
    }

    void AddRow(uint32_t index, bool fade) {
        const HFrame list = List();
        if (!list)
            return;
        // Row ids count up and are not reused, so a product removed and added again gets its own
        // id even while its old row is fading. The index becomes the creation value that
        // StoreCartRow::OnCreate reads.
        const HFrame row = CtlFrameListAddRow(list, Compact() ? kCompact : 0, m_nextRow++, StoreCartRowProc, index);
        if (row && fade) {
            // Transparent before the fade begins, so the new row does not appear at full strength
            // first.
            FrSetAlpha(row, 0.0f);
            FrFadeAlpha(row, kStoreFadeFromStart, 0.0f, 1.0f, kStoreFadeSeconds);
        }
    }

    // Tells the bar (or the checkout page) whether the cart has lines.
    void Report() {
        const StoreCart *cart = WindowCart();
        FrNotifyParent(frame, kListHasLines, cart && cart->lines.count ? 1 : 0, nullptr);
        EnableCheckout();
    }
    void EnableCheckout() {
        // The compact list has no such button, and nothing happens.
        if (HFrame checkout = FrGetChild(frame, kListCheckout))
            FrEnable(checkout, CartReady(WindowCart()));
    }

    uint32_t m_nextRow = 0;
};

// Three buttons and the cart panel. Clicks and the list's notifications only set the panel's
// target, 0 closed or 1 open; OnTick gathers time, and OnRender moves the spring toward the
// target, sizes the panel and starts its fades.
class StoreNavBar : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreNavBar";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        m_listValue = word ? *word : 0;
    }

    void OnInitialize() {
        FrCreate(frame, 0x4300, kBarCart, StoreImageButtonProc, reinterpret_cast<uintptr_t>(Encoded(32947)), nullptr);
        FrCreate(frame, 0x8300 | kFrStyleDisabled, kBarCheckout, StoreImageButtonProc,
                 reinterpret_cast<uintptr_t>(Encoded(38536)), nullptr);
        FrCreate(frame, 0x2300, kBarLeave, StoreImageButtonProc, reinterpret_cast<uintptr_t>(Encoded(38551)), nullptr);
        if (HFrame panel = FrCreate(frame, 0x300, kBarPanel, StoreCartListProc, m_listValue, nullptr)) {
            // Invisible from the start, in step with m_shown being false; the first fade in comes
            // from OnRender.
            FrSetAlpha(panel, 0.0f);
            FrSetOrder(panel, 2);
        }
        FrRegisterMsg(frame, kFrMsgTick);
        FrRegisterMsg(frame, kFrMsgRender);
        FrRegisterMsg(frame, STORE_MSG_CATALOG_RESET);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kStoreNavCartRect: {
            // {left, top, right, bottom} of the cart button in the bar.
            const HFrame cart = FrGetChild(frame, kBarCart);
            if (!cart || !out)
                return false;
            FrPoint at{};
            FrSize size{};
            FrGetRects(cart, &at, &size, nullptr, nullptr);
            float *r = static_cast<float *>(out);
            // The y axis points up, so the top is the position plus the height: a button at y 4
            // and 32 high gives top 36 and bottom 4. out must have room for four floats, and is
            // left untouched when false is returned.
            r[0] = at.x, r[1] = at.y + size.h, r[2] = at.x + size.w, r[3] = at.y;
            return true;
        }
        case kStoreNavLeave:
            if (HFrame leave = FrGetChild(frame, kBarLeave))
                FrSendMsg(leave, kStoreButtonPress, 0, nullptr);
            return true;
        case kStoreNavCheckout:
            // The value switches the glow of the cart button; the checkout button is not touched.
            if (HFrame cart = FrGetChild(frame, kBarCart))
                FrSendMsg(cart, kStoreButtonGlow, value ? 1 : 0, nullptr);
            return true;
        case STORE_MSG_CATALOG_RESET:
            // Sets the target alone; the panel shrinks and fades over the next renders.
            m_panel.target[0] = 0;
            if (HFrame cart = FrGetChild(frame, kBarCart))
                FrSendMsg(cart, kStoreButtonGlow, 0, nullptr);
            return false;
        default:
            return false;
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kBarCart:
            // Exact comparison works because the target is only ever set to 0 or 1.
            if (n.code == kCodeActivated)
                m_panel.target[0] = m_panel.target[0] == 0.0f ? 1.0f : 0.0f;
            break;
        case kBarCheckout:
            if (n.code == kCodeActivated)
                FrNotifyParent(frame, kStoreNavNotifyCheckout, 0, nullptr);
            break;
        case kBarLeave:
            if (n.code == kCodeActivated)
                FrNotifyParent(frame, kStoreNavNotifyLeave, 0, nullptr);
            break;
        case kBarPanel:
            if (n.code == kListCheckoutPressed) {
                FrNotifyParent(frame, kStoreNavNotifyCheckout, 0, nullptr);
            } else if (n.code == kListClosePressed) {
                m_panel.target[0] = 0;
                if (HFrame cart = FrGetChild(frame, kBarCart))
                    FrInvalidate(cart);
            } else if (n.code == kListHasLines) {
                const uint32_t lines = n.data ? 1 : 0;
                if (HFrame cart = FrGetChild(frame, kBarCart))
                    FrSendMsg(cart, kStoreButtonGlow, lines, nullptr);
                if (HFrame checkout = FrGetChild(frame, kBarCheckout)) {
                    FrEnable(checkout, lines);
                    FrInvalidate(checkout);
                }
                // Any reported change moves the panel: adding a line opens it, removing one of
                // several leaves or sets it open, and removing the last closes it.
                m_panel.target[0] = float(lines);
            }
            break;
        default:
            break;
        }
    }

    void OnTick(const FrTickMsg &tick) override { m_elapsed += tick.smoothed; }

    // The cart panel grows upward out of the bar, from its right end.
    void OnRender(const FrRenderMsg &) override {
        // Uses up the time of all ticks since the last render; the reset that follows keeps it
        // from being counted twice.
        StoreSpringStep(&m_panel, m_elapsed);
        m_elapsed = 0;
        const HFrame panel = FrGetChild(frame, kBarPanel);
        if (!panel)
            return;
        FrSize bar{};
        FrGetRects(frame, nullptr, &bar, nullptr, nullptr);
        // Keeps the height from going negative should the spring swing below 0. A swing above 1 is
        // let through and makes the panel briefly taller than 370.
        const float v = std::max(m_panel.value[0], 0.0f);
        // The lower left corner stays fixed and only the height changes. For a bar 900 wide and 32
        // high it lies at 515, 93, which puts the panel's right edge at 890.
        const FrPoint at{bar.w - kPanelRight, bar.h + kPanelGap};
        const FrSize size{kPanelWidth, kPanelHeight * v};
        FrSetRect(panel, &at, &size);
        // m_shown lets each fade start once instead of on every render. Closing that is reversed
        // before the value drops under 0.15 starts no fade at all.
        if (m_panel.target[0] == 0.0f && v < kPanelShownAt && m_shown) {
            m_shown = false;
            FrFadeAlpha(panel, kStoreFadeFromStart, 1.0f, 0.0f, kPanelFade);
        } else if (m_panel.target[0] == 1.0f && v > kPanelShownAt && !m_shown) {
            m_shown = true;
            FrFadeAlpha(panel, kStoreFadeFromStart, 0.0f, 1.0f, kPanelFade);
        }
    }

    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        const float gap = FrGetFontHeight(frame) / 2;
        for (uint32_t id : {kBarLeave, kBarCart, kBarCheckout}) {
            // Made anew for each button, since FrRectPlace also writes results into the record.
            FrRectPlacement place{kPlaceExactHeight, 0, kButtonHeight, 0, 0, 0, 0};
            if (HFrame b = FrGetChild(frame, int32_t(id)))
                FrRectPlace(b, kButtonPlace, &rect, &place);
            FrRectInset(kFrPlaceRight, &rect, gap);
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // One font height covers the two gaps of half a font between three buttons. With a font of
        // 14 and widths 80, 90 and 100 the bar asks for 284.
        float w = FrGetFontHeight(frame);
        for (uint32_t id : {kBarLeave, kBarCart, kBarCheckout}) {
            FrSize s{};
            if (HFrame b = FrGetChild(frame, int32_t(id)))
                FrMeasureUnbounded(&s, b);
            w += s.w;
        }
        *m.desired = FrSize{w, kButtonHeight};
    }

private:
    uintptr_t m_listValue = 0;
    StoreSpring m_panel{0.25f, {0}, {0}, {0}};
    float m_elapsed = 0;
    // Which fade was started last, not whether the panel is fully visible.
    bool m_shown = false;
};

}  // namespace

uintptr_t StoreCartListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreCartList>(StoreCartListProc, msg, value, out);
}

uintptr_t StoreCartRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreCartRow>(StoreCartRowProc, msg, value, out);
}

uintptr_t StoreNavBarProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreNavBar>(StoreNavBarProc, msg, value, out);
}
