// The details of one store product: its description with embedded
// pictures, the picture of a skill pack, the price in the account's
// currency (with the regular price when it is on sale), why it cannot be
// bought, the skills a pack holds, and the button that puts it into the
// cart. It follows the cart so that its buttons and price always match
// what may still be bought.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Net/gc/GcApi.h"
#include "Store/StoreInt.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

// The status text's colour (the text control's message 74).
enum StoreDetailsTextMsg : uint32_t { kStoreDetailsTextColour = 74 };
// Binds the message to a pointer payload, which is why OnInitialize passes the address of
// kStatusColour through UiWord and not the colour itself.
VD_UI_PAYLOAD(kStoreDetailsTextColour, const uint32_t *)

namespace {

// These ids are the only link to the child controls: OnInitialize creates each one under its id,
// Child() looks it up again by that id, and OnNotifyChild switches on it.
enum : uint32_t {
    kChildAdd = 0,
    kChildPhone = 1,
    kChildPicture = 2,
    kChildStatus = 3,
    kChildPrice = 4,
    kChildBadgeA = 5,
    kChildBadgeB = 6,
    kChildDescription = 7,
    kChildCheck = 8,
    kChildSkills = 9,
};

constexpr uint32_t kAddText = 32948, kPhoneText = 71948, kCheckText = 54218, kStatusText = 54242;
// The three decimals are the low bytes from the lowest up: 0x3B = 59, 0x42 = 66, 0xFC = 252. The
// top byte is 0xFF.
constexpr uint32_t kStatusColour = 0xFFFC423B;  // 59, 66, 252
constexpr uint32_t kDetailFont = 7;
constexpr uint32_t kPictureOp = 402;
constexpr float kPictureSide = 128.0f;
constexpr float kDescriptionMargin = 30.0f;
// A share of the width and height left free on each side, so the list gets 1 - 2 * 0.1 = 0.8 of
// both.
constexpr float kSkillsInset = 0.1f;

// The products whose description offers the special product (63), the
// half price with the full one as the regular price.
constexpr uint32_t kHalfPriceProduct = 63;

// Why a product cannot be bought, by the cart's reason.
uint32_t StatusText(uint32_t reason, uint32_t product, uint32_t *nested) {
    *nested = 0;
    // A non-zero *nested tells the caller to put a second text inside the returned one. Only the
    // group reason sets it: product 52 gives 78935 with 51655 nested, while any product other than
    // 51 to 53 nests 82763.
    switch (reason) {
    case kStoreCartNeedsBase:
        return 78980;
    case kStoreCartNeedsCampaign:
        return 57695;
    case kStoreCartNeedsGroup:
        *nested = product == 51 ? 32950 : product == 52 ? 51655 : product == 53 ? 71951 : 82763;
        return 78935;
    default:
        return kStatusText;
    }
}

// The links of a description beside its first (the product page): by
// catalog id, the links of numbers 2 and 3 (0: none).
struct LinkRow {
    // Both ends are inclusive; a row for a single product repeats its id.
    uint32_t first, last;
    uint32_t second, third;
};
// The ranges do not overlap, so their order is free and FollowLink can stop at the first row that
// fits. Product 70 falls in 68 to 86: its link 2 opens 50 and its link 3 opens nothing. A new row
// must keep the ranges apart.
constexpr LinkRow kLinks[] = {
    {58, 58, 41, 46}, {59, 59, 42, 46}, {60, 60, 43, 45}, {61, 61, 40, 0},
    {62, 62, 44, 47}, {68, 86, 50, 0},  {90, 99, 50, 0},  {87, 89, 51, 0},
};
constexpr uint32_t kProductLink = 48, kProductLinkRegion2 = 49;

// The picture of a skill pack, 128 x 128.
void SetPicture(HFrame image, uint32_t fileId) {
    // File id 0 means no picture: the control is then given a null material. The handle obtained
    // here is also given up here, once the control has been handed the material.
    HGrMaterial material = fileId ? StoreMaterialFromFile(FileIdName(fileId).name, 0) : nullptr;
    const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {kPictureSide, kPictureSide};
    CtlImgSetImage(image, material, extent, origin, natural);
    HandleCloseSafe(HandleOf(material));
}

// The view's state hangs on m_shown. Show sets it and rebuilds every control from the catalog and
// the cart; a cart message leads back to Show, or to SwitchRegion, which picks a new id and calls
// Show. Layout reads m_shown and the children's visibility, so visibility has to be settled before
// the frame is arranged.
class StoreDetailsView : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreDetailsView";

    // Creates all children once, whatever the product. Those that only some products use start
    // hidden, and later code just shows, hides and refills them.
    void OnInitialize() {
        FrCreate(frame, 0x300 | kFrStyleHidden, kChildPicture, CtlImgProc, 0, nullptr);
        FrCreate(frame, 0x300, kChildDescription, CtlTextMlProc, 0, nullptr);
        FrCreate(frame, 0x300 | kFrStyleHidden, kChildBadgeA, StoreBadgeProc, 0, nullptr);
        FrCreate(frame, 0x300 | kFrStyleHidden, kChildBadgeB, StoreBadgeProc, 1, nullptr);
        const HFrame skills = FrCreate(frame, 0x300 | kFrStyleHidden, kChildSkills, StoreSkillListProc, 0, nullptr);
        FrPushProc(skills, UiCtlDlgProc, UI_DLG_CLOSE);
        FrSetOrder(skills, 1);
        FrCreate(frame, 0x8301, kChildCheck, UiCtlBtnProc, uintptr_t(TextEncodeId(kCheckText)), nullptr);
        FrCreate(frame, 0x20302, kChildAdd, UiCtlBtnProc, uintptr_t(TextEncodeId(kAddText)), nullptr);
        FrCreate(frame, 0x20302 | kFrStyleHidden, kChildPhone, UiCtlBtnProc, uintptr_t(TextEncodeId(kPhoneText)),
                 nullptr);
        const HFrame status =
            FrCreate(frame, 0x301, kChildStatus, CtlTextProc, uintptr_t(TextEncodeId(kStatusText)), nullptr);
        FrSetFont(status, kDetailFont);
        FrSendMsg(status, kStoreDetailsTextColour, UiWord<kStoreDetailsTextColour>(&kStatusColour), nullptr);
        const StoreCart *cart = StoreAskCart();
        StoreAmountRecord none{};
        // The cart may not exist yet; currency 0 then stands in until Show sends a full price
        // record.
        none.currency = cart ? cart->currency : 0;
        // The record is a local, so the pointer handed over here is good only until this method
        // returns.
        const HFrame price =
            FrCreate(frame, 0x300, kChildPrice, StoreAmountTextProc, reinterpret_cast<uintptr_t>(&none), nullptr);
        FrSetFont(price, kDetailFont);
        for (uint32_t code : {uint32_t(STORE_MSG_CART_ADDED), uint32_t(STORE_MSG_CART_REMOVED),
                              uint32_t(STORE_MSG_CART_RELOCALISED), uint32_t(STORE_MSG_CART_REFRESHED),
                              uint32_t(STORE_MSG_CART_QUANTITY)})
            FrRegisterMsg(frame, code);
    }

    // The height is top minus bottom because y grows upwards in frame coordinates.
    void OnArranged(const FrArrangedMsg &a) override { Layout(a.right - a.left, a.top - a.bottom, true); }
    // Answers with the offered width unchanged and the height the content needs. Layout uses its h
    // argument only when placing, so the offered height does not affect the result.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {m.width, Layout(m.width, m.height, false)};
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kChildAdd:
            // The m_shown check protects AddToCart, which casts it to unsigned: -1 would become
            // 4294967295 and be used as a catalog id.
            if (n.code != kCtlNotifyClicked || m_shown < 0)
                return;
            AddToCart();
            StorePlayClick();
            return;
        case kChildPhone:
            if (n.code != kCtlNotifyClicked || m_shown < 0)
                return;
            // This button adds nothing itself; it makes the shown product the cart's current one.
            if (StoreCart *cart = StoreAskCart())
                StoreCartSetCurrent(cart, uint32_t(m_shown));
            StorePlayClick();
            return;
        case kChildCheck:
            if (n.code != kCtlNotifyClicked)
                return;
            // A toggle: a visible list passes true and is hidden, a hidden one passes false and is
            // shown.
            SetSkillsHidden(FrIsVisible(Child(kChildSkills)) != 0);
            StorePlayClick();
            return;
        case kChildSkills:
            // The answer of 1 is given only for a close with data 1, after the list has been
            // hidden here.
            if (n.code == kStoreSkillListClosed && n.data == 1) {
                SetSkillsHidden(true);
                n.answer = 1;
            }
            return;
        case kChildDescription:
            // The notification's data carries the number of the link within the description,
            // counted from 1.
            if (n.code == 7)
                FollowLink(uint32_t(n.data));
            return;
        default:
            return;
        }
    }

    // Returns true only for the show request, which is addressed to this view; the cart messages
    // are acted on but reported as not consumed.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kStoreDetailsShow:
            Show(UiArg<kStoreDetailsShow>(value));
            return true;
        case STORE_MSG_CART_ADDED:
        case STORE_MSG_CART_REMOVED:
        case STORE_MSG_CART_QUANTITY:
            // Any change in the cart can alter the offer, the price and the buttons of the shown
            // product, so everything is rebuilt. This also closes an open skill list, because Show
            // hides it.
            if (m_shown >= 0)
                Show(uint32_t(m_shown));
            return false;
        case STORE_MSG_CART_RELOCALISED: {
            const StoreCartRelocalisedMsg *r = UiArg<STORE_MSG_CART_RELOCALISED>(value);
            // Follows the replacement only if it concerns the product on display: with 58 shown,
            // 58 to 60 switches to 60, while 59 to 60 is ignored.
            if (r && m_shown >= 0 && r->oldId == uint32_t(m_shown) && r->newId < kStoreCatalogCount)
                Show(r->newId);
            return false;
        }
        case STORE_MSG_CART_REFRESHED:
            SwitchRegion();
            return false;
        default:
            return false;
        }
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    const StoreProduct *Shown() const { return m_shown >= 0 ? ConstGetStoreItem(uint32_t(m_shown)) : nullptr; }

    void Show(uint32_t e) {
        // An id out of range or a missing cart leaves the previous product on display untouched.
        if (e >= kStoreCatalogCount)
            return;
        const StoreCart *cart = StoreAskCart();
        if (!cart)
            return;
        // 1. The product and its buttons.
        m_shown = int32_t(e);
        // m_shown is already set at this point, as RefreshButtons takes the product from it and
        // not from a parameter.
        LogPrintf(1, "Store: details of product %u shown", e);
        RefreshButtons();
        const StoreProduct *p = ConstGetStoreItem(e);
        // 2. The price, with the regular one when it is on sale.
        StoreAmountRecord price{};
        StoreGetPrices(e, price.amounts);
        price.currency = cart->currency;
        // Read before the half prices can overwrite the amounts, since it becomes the regular
        // price below. A currency outside the table gives 0.
        const float inCurrency = cart->currency < kStoreCurrencyCount ? price.amounts[cart->currency] : 0.0f;
        // Product 63 needs both offer checks. With an amount of 10, the regular price becomes 10
        // and the half prices then replace the amounts. If only the first check holds, it keeps
        // its plain price with no regular one. Other offered products keep their amounts, and the
        // regular price is derived from the current one.
        if (StoreCartIsOffered(cart, e, 0)) {
            if (e == kHalfPriceProduct) {
                if (StoreCartIsOffered(cart, e, 1)) {
                    price.regular = inCurrency;
                    StoreGetHalfPrices(e, price.amounts);
                }
            } else {
                price.regular = StoreRegularPrice(cart, inCurrency);
            }
        }
        FrShow(Child(kChildBadgeA), 0);
        FrShow(Child(kChildBadgeB), 0);
        FrSendMsg(Child(kChildPrice), kStoreAmountSet, UiWord<kStoreAmountSet>(&price), nullptr);
        // 3. The content files.
        for (uint32_t i = 0; i < kConstStoreImageCount; ++i)
            m_fileReady[i] = StoreFileRequestAndClose(p->images[i]);
        // 4. By display kind.
        const uint32_t *pictures = p->images;
        const TextString name = TextEncodeId(p->unreadTextId1);
        if (p->imageLayout == kSkillPack) {
            uint32_t counts[2] = {};
            const StoreSkillListFill fill{e, counts};
            // The fill must be sent before the description is set, because the text uses the
            // counts that come back through the fill's pointer. Counts of 12 and 5 give parameters
            // 4, 5 and 6 the values 17, 12 and 5.
            FrSendMsg(Child(kChildSkills), kStoreSkillListFill, UiWord<kStoreSkillListFill>(&fill), nullptr);
            CtlTextMlSetText(Child(kChildDescription),
                             TextEncodeIdParams(p->unreadTextId2, {{1, pictures[0]},
                                                                   {2, pictures[1]},
                                                                   {3, pictures[2]},
                                                                   {4, counts[0] + counts[1]},
                                                                   {5, counts[0]},
                                                                   {6, counts[1]},
                                                                   {kTextParamFirstNested, name}}));
            FrShow(Child(kChildCheck), 1);
            // The list is hidden again at the end of Show, so its button has to go back to the off
            // state as well.
            CtlMsg71Set(Child(kChildCheck), 0);
            // The first three pictures are embedded in the description; a skill pack's fourth goes
            // into the separate picture column.
            SetPicture(Child(kChildPicture), pictures[3]);
            FrShow(Child(kChildPicture), 1);
        } else {
            CtlTextMlSetText(Child(kChildDescription),
                             TextEncodeIdParams(p->unreadTextId2, {{1, pictures[0]},
                                                                   {2, pictures[1]},
                                                                   {3, pictures[2]},
                                                                   {kTextParamFirstNested, name}}));
            // Clears what a skill pack shown earlier may have left visible.
            FrShow(Child(kChildCheck), 0);
            FrShow(Child(kChildPicture), 0);
        }
        // 5. The list hidden, laid out again.
        FrShow(Child(kChildSkills), 0);
        FrInvalidate(frame);
        FrInvalidateSize(frame);
        FrRegisterMsg(frame, kFrMsgTick);
    }

    // Brings the buttons, price and status in line with the cart for the product in m_shown. It
    // runs from Show and again after an add, and does nothing without a cart or a product.
    void RefreshButtons() {
        const StoreCart *cart = StoreAskCart();
        if (!cart || m_shown < 0)
            return;
        const uint32_t e = uint32_t(m_shown);
        const uint32_t r = StoreCartCanAdd(cart, e);
        FrEnable(Child(kChildAdd), r == kStoreCartMayAdd);
        // Whether the phone button can be pressed follows the add button, but whether it is seen
        // at all is a separate question to the cart.
        FrEnable(Child(kChildPhone), r == kStoreCartMayAdd);
        FrShow(Child(kChildPhone), StoreCartPhoneOffered(cart, e) != 0);
        FrShow(Child(kChildPrice), r == kStoreCartMayAdd);
        const HFrame status = Child(kChildStatus);
        // The reason is hidden for a product that is already in the cart. If such a product cannot
        // be added again, neither price nor status is visible, and Layout closes the space of
        // both.
        const bool why = r != kStoreCartMayAdd && StoreCartFind(cart, e) < 0;
        FrShow(status, why);
        if (why) {
            uint32_t nested = 0;
            const uint32_t text = StatusText(r, e, &nested);
            CtlTextSetText(status, nested ? TextEncodeIdParams(text, {{kTextParamFirstNested, TextEncodeId(nested)}})
                                          : TextEncodeId(text));
        }
        FrInvalidateSize(frame);
    }

    void AddToCart() {
        StoreCart *cart = StoreAskCart();
        if (!cart)
            return;
        const uint32_t e = uint32_t(m_shown);
        // Where the picture starts its flight into the cart.
        StoreFlyRecord fly{};
        fly.fileId = ConstGetStoreItem(e)->images[0];
        FrPoint at{};
        FrSize size{};
        // The flight starts from the whole description control, as the first picture is embedded
        // there and has no frame of its own.
        FrGetRects(Child(kChildDescription), &at, &size, nullptr, nullptr);
        fly.startX = at.x, fly.startY = at.y, fly.startW = size.w, fly.startH = size.h;
        // The parent is told before the cart changes, so the start rectangle is the one the user
        // still sees. The record is a local and is valid only during this call.
        FrNotifyParent(frame, kStoreDetailsAdded, reinterpret_cast<uintptr_t>(&fly), nullptr);
        StoreCartAdd(cart, e);
        RefreshButtons();
    }

    void SetSkillsHidden(bool hidden) {
        FrShow(Child(kChildSkills), hidden ? 0 : 1);
        // The list can also be hidden through its own close notification, without a click on the
        // check button, so the button is reset here.
        if (hidden)
            CtlMsg71Set(Child(kChildCheck), 0);
        FrInvalidateSize(frame);
    }

    void FollowLink(uint32_t n) {
        // Link 1 is the same for all products and depends on the region alone, so it needs no
        // shown product.
        if (n == 1) {
            UiOpenUrlById(GcGetRegion() == 2 ? kProductLinkRegion2 : kProductLink);
            return;
        }
        const StoreProduct *s = Shown();
        if (!s || (n != 2 && n != 3))
            return;
        for (const LinkRow &row : kLinks) {
            if (s->index < row.first || s->index > row.last)
                continue;
            // The search ends at the matching row even when its link is 0: product 61 opens 40 for
            // link 2 and nothing for link 3.
            const uint32_t link = n == 2 ? row.second : row.third;
            if (link)
                UiOpenUrlById(link);
            return;
        }
    }

    // The cart moved to another store region: the same product of this one.
    void SwitchRegion() {
        const StoreProduct *s = Shown();
        if (!s)
            return;
        const uint32_t v = StoreCurrentRegion();
        // The product already belongs to the current region, so the display stays as it is.
        if (s->variant == v)
            return;
        const StoreProduct *const *first = nullptr;
        const StoreProduct *const *last = nullptr;
        ConstStoreGetGroup(s->group, &first, &last);
        const uint32_t code = StoreProductCode(s->index);
        const StoreProduct *same = nullptr, *fallback = nullptr;
        // last points at the final row itself, not one past it, hence <=. A group without rows,
        // with first null, skips the loop.
        for (const StoreProduct *const *r = first; first && r <= last; ++r) {
            // The table's own look-up: the row it gives may stand in for the
            // group's.
            const StoreProduct *c = ConstGetStoreItem((*r)->index);
            // The best match has the shown product's code and either the new region's variant or
            // variant 0, which is accepted for any region. The first such row wins.
            if (!same && StoreProductCode(c->index) == code && (c->variant == v || c->variant == 0))
                same = c;
            // The fallback ignores the product code: it is the first row with the old variant or
            // 0, so it can be another product of the group.
            if (!fallback && (c->variant == s->variant || c->variant == 0))
                fallback = c;
        }
        const StoreProduct *next = same ? same : fallback;
        ASSERTMSG(next, "StoreDetails: a variant group without the shown product's region");
        if (next)
            Show(next->index);
    }

    // Lays the children out (place) or only measures them; the height the
    // whole needs.
    float Layout(float w, float h, bool place) {
        // Measuring and placing run through the same steps, so the height reported by OnMeasure
        // matches what OnArranged uses. Any new child has to advance y in both modes.
        const StoreProduct *s = Shown();
        const bool pack = s && s->imageLayout == kSkillPack;
        const float gap = FrGetFontHeight(frame) / 2;
        float y = 0;  // from the top down
        auto put = [&](HFrame child, float x, float width, float height) {
            if (!place)
                return;
            // y counts down from the top while frames are placed by their lower edge: with h =
            // 400, y = 100 and a height of 50, the child sits at 250.
            const FrPoint at{x, h - y - height};
            const FrSize size{std::max(width, 0.0f), height};
            FrSetRect(child, &at, &size);
        };
        auto measure = [](HFrame child, float width) {
            FrSize size{};
            // The height is practically unlimited, so that the child reports what it needs at this
            // width; a negative width is raised to 0.
            const FrSize available{std::max(width, 0.0f), 100000.0f};
            FrMeasure(&size, child, &available);
            return size;
        };
        // The description, beside the picture column for a skill pack.
        const float column = pack ? kPictureSide + gap : 0.0f;
        const HFrame description = Child(kChildDescription);
        // For a pack with w = 600 and gap = 8, the column takes 136 and the text gets 600 - 30 -
        // 136 = 434.
        const FrSize d = measure(description, w - kDescriptionMargin - column);
        float block = d.h;
        if (pack) {
            put(Child(kChildPicture), 0, kPictureSide, kPictureSide);
            block = std::max(block, kPictureSide);
            const FrSize c = measure(Child(kChildCheck), kPictureSide);
            // put reads y by reference, so y is moved below the picture for the check button and
            // then restored; the description must start at the top again.
            const float saved = y;
            y += kPictureSide + gap;
            put(Child(kChildCheck), 0, std::max(c.w, kPictureSide), c.h);
            y = saved;
            // The block is as tall as the taller column. With gap 8 and a button 20 high, the
            // picture side needs 128 + 8 + 20 = 156, so a text of 100 leaves the block at 156 and
            // one of 300 raises it to 300.
            block = std::max(block, kPictureSide + gap + c.h);
        }
        put(description, column, w - kDescriptionMargin - column, d.h);
        y += block + gap;
        // The buttons side by side, then the status, the price and the badges.
        const FrSize add = measure(Child(kChildAdd), w / 2);
        const bool phone = FrIsVisible(Child(kChildPhone)) != 0;
        // A hidden phone button counts as 0 high, so the row takes the add button's height.
        const FrSize ph = phone ? measure(Child(kChildPhone), w / 2) : FrSize{0, 0};
        put(Child(kChildAdd), 0, add.w, add.h);
        if (phone)
            put(Child(kChildPhone), add.w + gap, ph.w, ph.h);
        y += std::max(add.h, ph.h) + gap;
        for (uint32_t id : {kChildStatus, kChildPrice}) {
            const HFrame child = Child(id);
            // Hidden children are skipped with their gap, so the rows below move up.
            if (!FrIsVisible(child))
                continue;
            const FrSize size = measure(child, w);
            put(child, 0, w, size.h);
            y += size.h + gap;
        }
        // Badges share one row: x moves on by each width, and y grows once by the tallest. With
        // none visible the row adds nothing.
        float badges = 0, x = 0;
        for (uint32_t id : {kChildBadgeA, kChildBadgeB}) {
            const HFrame child = Child(id);
            if (!FrIsVisible(child))
                continue;
            const FrSize size = measure(child, w);
            put(child, x, size.w, size.h);
            x += size.w + gap;
            badges = std::max(badges, size.h);
        }
        y += badges;
        // The skill list over the middle 80 %.
        if (place) {
            // The list lies over the other children and adds nothing to the returned height. The
            // inset is equal on all sides, so y needs no flip: w = 500 gives x = 50 and a width of
            // 400.
            const FrPoint at{w * kSkillsInset, h * kSkillsInset};
            const FrSize size{w * (1 - 2 * kSkillsInset), h * (1 - 2 * kSkillsInset)};
            FrSetRect(Child(kChildSkills), &at, &size);
        }
        return y;
    }

    static constexpr uint32_t kSkillPack = 3;

    uint32_t m_fileReady[kConstStoreImageCount] = {};
    // The catalog id on display, or -1 before the first one. Show is the only writer and checks
    // the range first, so any value from 0 up is a valid id.
    int32_t m_shown = -1;
};

}  // namespace

uintptr_t StoreDetailsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Registering the name does not consume the message; class initialisation still goes on to the
    // shared instance procedure.
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreDetailsProc, StoreDetailsView::kProcName);
    return UiCtlInstance<StoreDetailsView>::Proc(msg, value, out);
}
