// The guild services page (page kind 5): the guild hall services this
// vendor offers as rows of a selecting list, those the guild already owns
// tagged, the selected one in detail, and its purchase for gold.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/Controls/UiTipApi.h"
#include "Vendor/VendorInt.h"
#include "Vendor/VnGuildApi.h"

namespace vn_service {

// Lets the player pick a guild service from a list and carries one purchase at a time from the
// click to the server's answer. AddService takes the offered and owned masks from the page record
// in OnCreate, which has to run before OnInitialize makes a ServiceEntry row for each offered
// service. A further ServiceEntry serves as the detail pane and is filled by messages. The owned
// mask, the pending service and the character's gold decide whether Buy is enabled. The functions
// at the end turn a service number into texts, icon cell and price for both classes.
constexpr uint32_t kHeaderStyle = 0x100, kHeaderText = 985;
constexpr uint32_t kBuyStyle = 0x20100, kBuyText = 982;
constexpr uint32_t kExitStyle = 0x20100, kExitText = 967;
constexpr uint32_t kListStyle = 0x20000, kListContentStyle = 0x18000;
constexpr uint32_t kDetailStyle = 0x1100;
constexpr uint32_t kTipOwned = 984, kTipShort = 983;
constexpr uint32_t kBoughtText = 1834;
constexpr uint32_t kNoText = 100298;
// One past the cells 0 to 13 that Row hands out, so it can stand for a service without an icon.
constexpr uint32_t kNoCell = 14;
// Bits 1..14 name services.
constexpr uint32_t kServiceBits = 0x7ffe;

constexpr uint32_t kNameStyle = 0x20000, kNameChars = 64, kNameDetailFont = 7;
constexpr uint32_t kOwnedStyle = 0xa0100 | kFrStyleHidden, kOwnedText = 981, kOwnedFont = 4;
constexpr uint32_t kPriceStyle = 0x20100;
constexpr uint32_t kImageStyle = kFrStyleHidden;
constexpr uint32_t kNameColor = 0xFFF0F0F0;          // 240, 240, 240
constexpr uint32_t kNameSelectedColor = 0xFFFFEAB8;  // 184, 234, 255
constexpr float kDetailHeight = 150.0f, kIconSize = 64.0f, kRowIconSize = 24.0f;
constexpr float kButtonWidth = 137.0f, kButtonMinWidth = 120.0f;

// The list's forwarded notification of a row.
constexpr uint32_t kListForwarded = 6;
constexpr uint32_t kEntryPressed = 7, kEntryDoublePressed = 8;

// A service's text or cell: 1..11 in order, then the three added later.
struct ServiceRow {
    uint32_t name, desc, cell;
};
// Service 3 gives name 990, description 991 and cell 2. The cells of 12 to 14 do not follow their
// numbers, which is why these have cases of their own. An unknown number gets the placeholder text
// and no cell.
ServiceRow Row(uint32_t service) {
    if (service >= 1 && service <= 11)
        return {986 + 2 * (service - 1), 987 + 2 * (service - 1), service - 1};
    switch (service) {
    case 12:
        return {79112, 79113, 13};
    case 13:
        return {79114, 79115, 11};
    case 14:
        return {79116, 79117, 12};
    default:
        return {kNoText, kNoText, kNoCell};
    }
}

const char16_t *ServiceName(uint32_t service) {
    return TextEncodeId(VnGuildServiceNameText(service));
}

// One class for two looks. The style bit read by Detail() decides at creation whether the entry
// gets a description (the detail pane) or a highlight (a list row). Code that deals with either
// child looks it up first and skips it when it is absent.
class ServiceEntry : public CCtl {
public:
    static constexpr const char *kProcName = "VnGuildServiceEntry";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The parameter is the address of a word that in turn holds the pointer to the init record.
    // The record is copied because the page builds it in a loop variable. Without one the entry
    // stays empty until messages fill it, as the detail pane does.
    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        if (const auto *init = word ? reinterpret_cast<const VnServiceEntryInit *>(*word) : nullptr) {
            m_init = *init;
            m_hasInit = true;
        }
    }

    void OnInitialize() {
        FrCreate(frame, kImageStyle, kVnServiceEntryImage, CtlDefProc, 0, u"ImgService");
        const HFrame name = FrCreate(frame, kNameStyle, kVnServiceEntryName, CtlTextProc, 0, u"TxtName");
        // The name's user data holds the number of the service shown. Starting with none lets the
        // first SetService get past its check for an unchanged service.
        FrSetUserData(name, kVnServiceNone);
        CtlMsg75Set(name, kNameChars);
        if (Detail())
            FrSetFont(name, kNameDetailFont);
        const HFrame owned = FrCreate(frame, kOwnedStyle, kVnServiceEntryOwned, CtlTextProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(kOwnedText)), u"TxtOwned");
        FrSetFont(owned, kOwnedFont);
        const HFrame price = VnCreateGold(frame, kPriceStyle, kVnServiceEntryPrice, u"Gold");
        FrSetMouseFlags(price, 0, ~0u);
        if (Detail()) {
            const CtlViewChildDesc content{0, CtlTextProc, 0};
            FrCreate(frame, 0, kVnServiceEntryDesc, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"TxtDesc");
        } else {
            const HFrame highlight =
                FrCreate(frame, 0, kVnServiceEntryHighlight, GmCtlSelectionProc, 0, u"Selection");
            FrSetMouseFlags(highlight, 0, ~0u);
            FrSetOrder(highlight, -1);
        }
        Colour(kNameColor);
        if (m_hasInit) {
            SetService(m_init.service);
            SetOwned(m_init.owned);
        }
    }

    // Only button 0 counts. The row does not act itself: it tells its parent, and the page takes
    // the forwarded double press as a wish to buy.
    void OnMouseDown(const FrMouseMsg &m) {
        if (m.button == 0)
            FrNotifyParent(frame, (m.doubleClick & 1) ? kEntryDoublePressed : kEntryPressed, 0, nullptr);
    }

    void OnHover(uintptr_t value) {
        if (const HFrame highlight = FrGetChild(frame, kVnServiceEntryHighlight))
            FrSendMsg(highlight, 70, value, nullptr);
    }

    // A row is two text lines or the icon high, whichever is more, plus 4: a font height of 15
    // gives 34, one of 10 gives 28. The detail pane has a fixed height, on which the page's choice
    // to show it depends.
    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        const float h = FrGetFontHeight(frame);
        m.desired->w = m.width;
        m.desired->h = Detail() ? kDetailHeight : std::max(2 * h, kRowIconSize) + 4;
    }

    // Heights count from the bottom up, so top starts at the client height. A row of 300 by 34 is
    // inset by 29 at the sides and 6 above and below, leaving 29 to 271 and 6 to 28. Its icon then
    // starts at 33 and its name at 61.
    void OnArranged(const FrArrangedMsg &a) {
        const float h = FrGetFontHeight(frame);
        float left = 0, right = a.clientWidth, top = a.clientHeight, bottom = 0;
        if (const HFrame highlight = FrGetChild(frame, kVnServiceEntryHighlight)) {
            VnGuildPlace(highlight, left, bottom, right - left, top - bottom);
            left += 12, right -= 12, top -= 4, bottom += 4;
            left += 17, right -= 17, top -= 2, bottom += 2;
        }
        const float icon = Detail() ? kIconSize : kRowIconSize;
        VnGuildPlace(FrGetChild(frame, kVnServiceEntryImage), left + 4, top - icon, icon, icon);
        left += 4 + icon + (Detail() ? 10.0f : 4.0f);
        // Price and owned tag stand at the right, the name and description
        // take the rest.
        float priceLeft = right;
        for (const uint32_t id : {kVnServiceEntryPrice, kVnServiceEntryOwned}) {
            const HFrame f = FrGetChild(frame, id);
            // A hidden child takes no room. SetOwned shows either the price or the tag, so the
            // name is shortened by the one in view.
            if (!f || !FrIsVisible(f))
                continue;
            FrSize size{};
            const FrSize avail{right - left, h};
            FrMeasure(&size, f, &avail);
            // With the right edge at 271, a tag 60 wide stands at 211 and the name has to end at
            // 203.
            priceLeft = std::min(priceLeft, right - size.w - 8);
            VnGuildPlace(f, right - size.w, top - h, size.w, h);
        }
        // A row's name may use the full inner height. In the detail pane it gets two lines, and
        // the description takes what is left below.
        const float nameHeight = Detail() ? 2 * h : top - bottom;
        VnGuildPlace(FrGetChild(frame, kVnServiceEntryName), left, top - nameHeight, std::max(0.0f, priceLeft - left),
              nameHeight);
        if (const HFrame desc = FrGetChild(frame, kVnServiceEntryDesc))
            VnGuildPlace(desc, left, bottom, right - left, std::max(0.0f, top - nameHeight - bottom));
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kVnServiceEntryMsgDeselect:
        case kVnServiceEntryMsgSelect: {
            const bool on = msg->id == kVnServiceEntryMsgSelect;
            if (const HFrame highlight = FrGetChild(frame, kVnServiceEntryHighlight))
                FrSendMsg(highlight, 71, on ? 1 : 0, nullptr);
            Colour(on ? kNameSelectedColor : kNameColor);
            return true;
        }
        case kVnServiceEntryMsgOwned:
            SetOwned(UiArg<kVnServiceEntryMsgOwned>(value));
            return true;
        case kVnServiceEntryMsgService:
            SetService(UiArg<kVnServiceEntryMsgService>(value));
            return true;
        default:
            return false;
        }
    }

private:
    bool Detail() const { return FrTestStyle(frame, kVnServiceEntryDetail) != 0; }

    // The colour is kept in a member because the message carries an address: the parameter would
    // be gone when this method returns, while the member lasts as long as the entry.
    void Colour(uint32_t colour) {
        m_colour = colour;
        // The text's colour message takes the colour word's address.
        FrSendMsg(FrGetChild(frame, kVnServiceEntryName), 74, reinterpret_cast<uintptr_t>(&m_colour), nullptr);
    }

    void SetService(uint32_t service) {
        const HFrame name = FrGetChild(frame, kVnServiceEntryName);
        // The same service again changes nothing. The owned state is separate and is not touched
        // here, so whoever changes the service of an entry has to send the owned state as well.
        if (!name || FrGetUserData(name) == service)
            return;
        FrSetUserData(name, service);
        const uint32_t cell = VnGuildServiceIconCell(service);
        // Without the icons' image the cell has nothing to show.
        FrShow(FrGetChild(frame, kVnServiceEntryImage), kVnServiceIconFile && cell != kNoCell ? 1 : 0);
        CtlTextSetText(name, ServiceName(service));
        VnShowGold(FrGetChild(frame, kVnServiceEntryPrice), VnGuildServicePrice(service));
        // The description sits in a scrolling view, so the text goes to the view's content and not
        // to the view.
        if (const HFrame desc = FrGetChild(frame, kVnServiceEntryDesc))
            CtlTextSetText(CtlViewGetContent(desc), TextEncodeId(VnGuildServiceDescText(service)));
    }

    void SetOwned(uint32_t owned) {
        const HFrame tag = FrGetChild(frame, kVnServiceEntryOwned);
        const HFrame price = FrGetChild(frame, kVnServiceEntryPrice);
        const uint32_t show = owned ? 1 : 0;
        // Both children are compared, so the early return is taken only when tag and price are
        // already opposite and right.
        if (FrIsVisible(tag) == show && FrIsVisible(price) == 1 - show)
            return;
        FrShow(tag, show);
        FrShow(price, 1 - show);
        // OnArranged measures just the visible one of the two, so the name's width has to be
        // worked out again after the swap.
        FrInvalidateLayout(frame);
    }

    VnServiceEntryInit m_init{};
    bool m_hasInit = false;
    uint32_t m_colour = kNameColor;
};

class AddService : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnGuildAddService";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Copies the two masks and does not keep the record. Without a record both masks stay 0 and
    // the page opens with an empty list.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *record = word ? reinterpret_cast<const ChCliDialogWordsStep *>(*word) : nullptr;
        ASSERTMSG(record, "VnGuildAddService: no page record");
        ASSERTMSG(!record || record->head.kind == kVnPageGuildAddService, "VnGuildAddService: another page's record");
        if (!record)
            return;
        // Both masks are server words: bits that name no service go.
        if ((record->words[0] | record->words[1]) & ~kServiceBits)
            LogRateLimited(1, __FILE__, __LINE__, "Vendor: guild service bits %#x/%#x name no service, ignored",
                           record->words[0] & ~kServiceBits, record->words[1] & ~kServiceBits);
        // A mask of 0x8006 becomes 0x0006: bit 15 goes, services 1 and 2 stay. Later code can
        // therefore shift by a service number and look up its texts without meeting an unknown
        // one.
        m_offered = record->words[0] & kServiceBits;
        owned = record->words[1] & kServiceBits;
    }

    void OnInitialize() {
        FrCreate(frame, kHeaderStyle, kVnServiceHeader, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kHeaderText)), u"TxtHeader");
        const HFrame buy = FrCreate(frame, kBuyStyle, kVnServiceBtnBuy, UiCtlBtnProc,
                                    reinterpret_cast<uintptr_t>(TextEncodeId(kBuyText)), u"BtnBuy");
        const FrPoint offset{0, 0};
        FrSetTipParams(buy, 8, 1, &offset);
        FrCreate(frame, kExitStyle, kVnServiceBtnExit, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kExitText)), u"BtnExit");
        const CtlViewChildDesc content{kListContentStyle, CtlFrameListSelProc, 0};
        const HFrame view =
            FrCreate(frame, kListStyle, kVnServiceList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"List");
        FrPushProc(view, UiCtlPanelProc, 0);
        FrCreate(frame, kDetailStyle | kVnServiceEntryDetail, kVnServiceDetail, CtlInstanceProc<ServiceEntry>, 0,
                 u"Detail");
        const HFrame list = List();
        for (uint32_t s = kVnServiceFirst; s <= kVnServiceLast; ++s) {
            if (!(m_offered & (1u << s)))
                continue;
            const VnServiceEntryInit init{s, (owned >> s) & 1};
            // The row's id is the service number itself. Selected() and Bought() rely on this to
            // get from a row to its service and back.
            CtlFrameListAddRow(list, 0, s, CtlInstanceProc<ServiceEntry>, reinterpret_cast<uintptr_t>(&init));
        }
        // Without a selection Buy has to be disabled here, since no selection notice has done it.
        // ShowDetail then returns at once and leaves the pane as it was created.
        if (Selected() == kVnServiceNone) {
            UpdateBuy();
            ShowDetail();
        }
        // The first two messages end a purchase, with an error or with success; the third may
        // change what the character can afford.
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
    }

    // Works inwards from both ends: the header and a blank line from the top, the buttons and then
    // the detail pane from the bottom. The list gets the rest, so it has to be placed last.
    void OnArranged(const FrArrangedMsg &a) override {
        const float h = FrGetFontHeight(frame);
        const FrSize avail{a.clientWidth, a.clientHeight};
        float top = a.clientHeight, bottom = 0;
        if (const HFrame header = FrGetChild(frame, kVnServiceHeader)) {
            FrSize size{};
            FrMeasure(&size, header, &avail);
            VnGuildPlace(header, 0, top - size.h, a.clientWidth, size.h);
            top -= size.h + h;
        }
        float buttons = 0;
        float right = a.clientWidth;
        // Exit comes first and so takes the right-hand corner. At a width of 300 and buttons of
        // 137, Exit stands at 163 and Buy at 25, one unit apart.
        for (const uint32_t id : {kVnServiceBtnExit, kVnServiceBtnBuy}) {
            const HFrame b = FrGetChild(frame, id);
            if (!b)
                continue;
            FrSize size{};
            FrMeasure(&size, b, &avail);
            const float w = std::max({size.w, kButtonWidth, kButtonMinWidth});
            VnGuildPlace(b, right - w, 0, w, size.h);
            right -= w + 1;
            buttons = std::max(buttons, size.h);
        }
        bottom += buttons + 1;
        // The list keeps the room: the detail shows only within half of it.
        if (const HFrame detail = FrGetChild(frame, kVnServiceDetail)) {
            FrSize size{};
            const FrSize room{a.clientWidth, top - bottom};
            FrMeasure(&size, detail, &room);
            // The detail pane asks for 150, so it shows only when at least 300 is left between
            // header and buttons. With 339 left it fits and the list keeps 189; with 280 left it
            // is hidden and the list takes all 280.
            const bool fits = size.h <= (top - bottom) / 2;
            FrShow(detail, fits ? 1 : 0);
            if (fits) {
                VnGuildPlace(detail, 0, bottom, a.clientWidth, size.h);
                bottom += size.h;
            }
        }
        VnGuildPlace(FrGetChild(frame, kVnServiceList), 0, bottom, a.clientWidth, top - bottom);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnServiceList:
            if (n.code == kCtlListNotifySelected || n.code == kCtlListNotifyCleared) {
                UpdateBuy();
                ShowDetail();
            } else if (n.code == kListForwarded) {
                const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
                // A double press is sent to the Buy button instead of calling Buy() directly.
                if (row && row->code == kEntryDoublePressed)
                    CtlMsg70(FrGetChild(frame, kVnServiceBtnBuy));
            }
            break;
        case kVnServiceBtnBuy:
            if (n.code == kCtlNotifyClicked)
                Buy();
            break;
        case kVnServiceBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            // An answer counts only if its first word names this page kind and a purchase is
            // waiting. Other pages' answers arrive here too and must not end this one.
            if (error && error[0] == kVnPageGuildAddService && pending != kVnServiceNone) {
                // Has to be cleared before UpdateBuy, which keeps the button disabled as long as a
                // purchase is pending.
                pending = kVnServiceNone;
                UpdateBuy();
                // The dialog has a fixed child id, so one left over from an earlier error is
                // removed before the next is made.
                if (const HFrame old = FrGetChild(frame, kVnServiceDialog))
                    FrDestroy(old);
                UiMsgDlgCreate(frame, kVnServiceDialog,
                               TextEncodeId(VnErrorTextId(kVnPageGuildAddService, error[1])), 0, 0);
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            // The close message is the success answer. It carries no service number that is read
            // here, so Bought() takes the service from pending.
            if (done && done[0] == kVnPageGuildAddService && pending != kVnServiceNone)
                Bought();
            return false;
        }
        case UI_MSG_ITEM_GOLD_CHARACTER:
            // More gold can make the selected service affordable, less can put it out of reach,
            // and the tip names the missing sum.
            UpdateBuy();
            return false;
        default:
            return false;
        }
    }

    // Bit s is set when the guild owns service s. It starts from the record and gains a bit with
    // each completed purchase.
    uint32_t owned = 0;
    // The service asked for and not yet answered, or none. While it is set, no second purchase can
    // start.
    uint32_t pending = kVnServiceNone;

private:
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kVnServiceList)); }

    uint32_t Selected() const {
        uint32_t row = 0;
        return CtlFrameListGetSelection(List(), &row) ? row : kVnServiceNone;
    }

    void ShowDetail() {
        const uint32_t s = Selected();
        if (s == kVnServiceNone)
            return;
        const HFrame detail = FrGetChild(frame, kVnServiceDetail);
        FrSendMsg(detail, kVnServiceEntryMsgService, UiWord<kVnServiceEntryMsgService>(s), nullptr);
        FrSendMsg(detail, kVnServiceEntryMsgOwned, UiWord<kVnServiceEntryMsgOwned>((owned >> s) & 1), nullptr);
    }

    // Sets the button and its tip together: a tip is there exactly when it explains why the
    // selected service cannot be bought. With a purchase pending or nothing selected, the button
    // is disabled without one.
    void UpdateBuy() {
        const HFrame buy = FrGetChild(frame, kVnServiceBtnBuy);
        const uint32_t s = Selected();
        if (pending != kVnServiceNone || s == kVnServiceNone) {
            FrClearTip(buy);
            FrEnable(buy, 0);
            return;
        }
        const uint32_t price = VnGuildServicePrice(s);
        const uint32_t gold = ItCliGetGoldCharacter();
        const char16_t *tip = nullptr;
        // Owned is tested first, so an owned service is never reported as too dear. The sum in the
        // second tip is a difference of unsigned numbers and needs the test before it: a price of
        // 1000 and 400 gold give 600.
        if ((owned >> s) & 1)
            tip = TextEncodeIdParams(kTipOwned, {{10, ServiceName(s)}});
        else if (gold < price)
            tip = TextEncodeIdParams(kTipShort, {{10, ServiceName(s)}, {11, ItCliFormatMoney(price - gold, 1)}});
        if (tip)
            FrSetTip(buy, 0, UiTipProcText, tip, (StrLenW(tip) + 1) * sizeof(char16_t));
        else
            FrClearTip(buy);
        FrEnable(buy, tip ? 0 : 1);
    }

    void Buy() {
        const uint32_t s = Selected();
        ASSERTMSG(pending == kVnServiceNone, "VnGuildAddService: a purchase is pending");
        ASSERTMSG(s != kVnServiceNone, "VnGuildAddService: buying without a selection");
        const uint32_t price = VnGuildServicePrice(s);
        // The conditions behind the button's state are tested again, so that a click can send
        // nothing that the current gold and owned mask do not allow.
        if (pending != kVnServiceNone || s == kVnServiceNone || ((owned >> s) & 1) ||
            ItCliGetGoldCharacter() < price)
            return;
        // Set before the request goes out, so that the answer finds a purchase to end and a second
        // click finds one under way.
        pending = s;
        UpdateBuy();
        ChCliGuildBuyService(s, price, 0, nullptr);
    }

    void Bought() {
        // The bought service is the pending one, not the selected one: the player may have moved
        // to another row while waiting.
        const uint32_t s = pending;
        const HFrame row = FrGetChild(List(), int32_t(s));
        ASSERTMSG(row, "VnGuildAddService: a bought service without its row");
        if (row)
            FrSendMsg(row, kVnServiceEntryMsgOwned, UiWord<kVnServiceEntryMsgOwned>(1), nullptr);
        CommCliPostText(kCommChannelNotice, TextEncodeIdParams(kBoughtText, {{10, ServiceName(s)}}));
        // The mask must be updated and pending cleared before the calls below, since ShowDetail
        // reads the first and UpdateBuy reads both.
        owned |= 1u << s;
        pending = kVnServiceNone;
        if (Selected() == s)
            ShowDetail();
        UpdateBuy();
    }

    uint32_t m_offered = 0;
};

}  // namespace vn_service

// Takes a missing child and negative sizes, so layout code can pass a lookup or a difference
// straight in. The point given is the lower left corner. The faction page places its children with
// it too.
void VnGuildPlace(HFrame f, float x, float y, float w, float h) {
    if (!f)
        return;
    const FrPoint at{x, y};
    const FrSize size{std::max(0.0f, w), std::max(0.0f, h)};
    FrSetRect(f, &at, &size);
}

uint32_t VnGuildServiceNameText(uint32_t service) {
    return vn_service::Row(service).name;
}

uint32_t VnGuildServiceDescText(uint32_t service) {
    return vn_service::Row(service).desc;
}

uint32_t VnGuildServiceIconCell(uint32_t service) {
    return vn_service::Row(service).cell;
}

// A number outside the service range costs 0 and is not looked up. Of the two figures the lookup
// fills in, only the first is the price in gold.
uint32_t VnGuildServicePrice(uint32_t service) {
    if (service < kVnServiceFirst || service > kVnServiceLast)
        return 0;
    uint32_t price = 0, second = 0;
    ConstGuildGetServicePrice(service, &price, &second);
    return price;
}

uintptr_t VnGuildServiceEntry(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<vn_service::ServiceEntry>(msg, value, out);
}

// Reads the number that SetService left on the name child, so an entry that was never given a
// service answers none.
uint32_t VnGuildServiceEntryGet(HFrame entry) {
    const HFrame name = FrGetChild(entry, kVnServiceEntryName);
    return name ? FrGetUserData(name) : kVnServiceNone;
}

uintptr_t VnGuildAddServiceProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_service::AddService>::Proc(msg, value, out);
}
