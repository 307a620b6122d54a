// The checkout page and its two forms: the page prices the cart with the
// store server (again whenever the cart changes or the server is busy),
// tells the store window whether the order may be placed and fills the
// order record; the payment form offers the methods the server allows for
// the account, the address form the billing address.
//
// The card number, the security code and the bank fields live only in the
// payment form's edits until they are copied into the order record; the
// copy empties those edits, so nothing else holds them.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Base/files/File.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Net/gc/GcApi.h"
#include "Platform/PlatApi.h"
#include "Store/StoreCheckoutInt.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace store_checkout {

// The controls' messages and codes this file sends and reads.
constexpr uint32_t kCodeChanged = 6;  // an edit's text, a drop list's selection, a form's completeness
// Shares its number with kCodeRetry. They do not clash because they travel in different
// directions: this one goes from the page to its parent, the other comes from the page's error
// dialog and is checked together with that child's id.
constexpr uint32_t kCodeIdle = 7;
constexpr uint32_t kCodeRetry = 7;  // the error dialog asks again
// The number of the message that sets an edit's limit, not a limit itself; MakeEdit sends the
// limit as the message's value.
constexpr uint32_t kEditMaxChars = 74;
constexpr uint32_t kDropSelect = 81;  // without a notification
constexpr uint32_t kDropSort = 82;
constexpr float kListHeight = 160.0f;
constexpr uint32_t kHeadingFont = 7;

// Reads and writes of the drop lists and edits.
int32_t Selected(HFrame list) {
    // -1 remains the answer when the list does not exist or has nothing selected.
    int32_t index = -1;
    if (list)
        FrSendMsg(list, 76, reinterpret_cast<uintptr_t>(&index), nullptr);
    return index;
}
uint32_t ItemCount(HFrame list) {
    return list ? CtlMsg74Get(list) : 0;
}
// The selected item's value, or fallback without a selection.
uint32_t SelectedValue(HFrame list, uint32_t fallback) {
    // The index is checked against the current count before the item is read, so an emptied list
    // gives the fallback.
    const int32_t i = Selected(list);
    return i >= 0 && uint32_t(i) < ItemCount(list) ? CtlDropListGetItemValue(list, uint32_t(i)) : fallback;
}
// The form does not hear of this choice, so a caller that needs the fields or the completeness to
// follow must see to it, as Rebuild does by calling Apply.
void Select(HFrame list, uint32_t index) {
    if (list)
        FrSendMsg(list, kDropSelect, index, nullptr);
}
uint32_t Length(HFrame edit) {
    return edit ? CtlEditGetLength(edit) : 0;
}
// Leaves out terminated in every case, with an empty string when the edit is missing. chars must
// be at least 1, since the first and the last unit are written unconditionally.
void ReadText(HFrame edit, char16_t *out, uint32_t chars) {
    out[0] = 0;
    if (edit)
        CtlEditGetText(edit, out, chars);
    out[chars - 1] = 0;
}
// Replaces the text with as many zeros before emptying the edit. The filler has room for 79
// characters, more than the largest limit MakeEdit is given in the payment form, 65, so a full
// field is covered from end to end.
void WipeEdit(HFrame edit) {
    if (!edit)
        return;
    char16_t filler[80];
    const uint32_t n = std::min<uint32_t>(CtlEditGetLength(edit), std::size(filler) - 1);
    std::fill(filler, filler + n, u'0');
    filler[n] = 0;
    CtlEditSetText(edit, filler);
    CtlEditSetText(edit, u"");
}
// style chooses the kind of edit, such as digits or IME input, and frameStyle is the style of the
// frame around it; both are plain numbers and easily swapped.
HFrame MakeEdit(HFrame parent, uint32_t id, uint32_t style, uint32_t label, uint32_t maxChars, uint32_t frameStyle) {
    const UiLabeledEditCreate create{style, TextEncodeId(label)};
    const HFrame edit = FrCreate(parent, frameStyle, id, UiCtlLabeledEditProc, reinterpret_cast<uintptr_t>(&create),
                                 nullptr);
    if (edit) {
        FrPushProc(edit, StoreEditFilterProc, 0);
        FrSendMsg(edit, kEditMaxChars, maxChars, nullptr);
    }
    return edit;
}
HFrame MakeText(HFrame parent, uint32_t id, uint32_t style, uint32_t text) {
    return FrCreate(parent, style, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
}
HFrame MakeList(HFrame parent, uint32_t id, uint32_t style) {
    const HFrame list = FrCreate(parent, style, id, UiCtlDropListProc, 0, nullptr);
    if (list)
        CtlDropListSetMaxHeight(list, kListHeight);
    return list;
}
// Ids without a child are passed over, so the callers need not check which controls exist.
void ShowIds(HFrame parent, std::initializer_list<uint32_t> ids, bool show) {
    for (uint32_t id : ids) {
        if (HFrame child = FrGetChild(parent, int32_t(id)))
            FrShow(child, show ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// The payment form
// ---------------------------------------------------------------------------
enum PayChild : uint32_t {
    // The numbering carries meaning: OnNotifyChild takes ids up to kPayIssue for edits and those
    // from kPayExpiryMonth to kPayStartYear for date lists. A new child must stay out of these two
    // ranges unless it is of that kind.
    kPayHolder = 0,
    kPayCard = 1,
    kPayCode = 2,
    kPayBankA = 3,
    kPayBankB = 4,
    kPayBankC = 5,
    kPayIssue = 6,
    kPayHeading = 7,
    kPayExpiryLabel = 8,
    kPayNumberText = 9,
    kPayStartLabel = 10,
    kPayExpiryMonth = 11,
    kPayExpiryYear = 12,
    kPayStartMonth = 13,
    kPayStartYear = 14,
    kPayNoStart = 15,
    kPayLogo = 16,
    kPayStartImage = 17,
    kPayMethods = 18,
};
// One more than kMethodMax, so that a type from 0 to 13 can index the names. As a slot number, 14
// itself is out of range, and SelectedSlot uses it for no selection.
constexpr uint32_t kMethodSlots = 14;
// Serves both as the limit on the number of methods and as the highest type the form knows.
constexpr uint32_t kMethodMax = 13;  // the most a price answer may carry
constexpr uint32_t kTypeNoDate = 8, kTypeIssue = 9, kTypeBank = 12, kTypeAccount = 13;
// Indexed by the method's type, so the order must not change. The entries of types that are not
// offered are there to keep the later ones in place.
constexpr uint32_t kMethodNames[kMethodSlots] = {100298, 34854, 34855, 34856, 34857, 34858, 34859,
                                                 34860,  34861, 34862, 34863, 34864, 34865, 34866};
constexpr uint32_t kTextWithNumber = 34866;  // {10: the method's name}
constexpr uint32_t kTextAccountNumber = 36099;  // {7: the number}
constexpr uint32_t kTextYear = 8;  // {7: the year}
constexpr uint32_t kFirstStartYear = 2000;
// Counts the current year: in 2024 the list runs from 2024 to 2044.
constexpr uint32_t kExpiryYears = 21;
constexpr uint32_t kLogoFile = 200550, kStartImageFile = 296977;

#if VD_TEST_BUILD
uint32_t g_yearForTest = 0;
#endif

uint32_t CurrentYear() {
#if VD_TEST_BUILD
    if (g_yearForTest)
        return g_yearForTest;
#endif
    OsDate d{};
    OsFileTimeToDate(&d, PlatSystemFileTime());
    return d.year;
}

// Types 0, 3 and 5 are never offered, nor types the form has no name for.
bool Offered(uint32_t type) {
    return type != 0 && type != 3 && type != 5 && type <= kMethodMax;
}

// Each row is an optional label with one or two controls. Every child of the form stands in
// exactly one row; OnArranged places children through this table alone, so a new child needs a row
// here.
constexpr FormRow kPayRows[] = {
    {kNoChild, kPayHeading, kNoChild},
    {kNoChild, kPayMethods, kNoChild},
    {kNoChild, kPayNumberText, kNoChild},
    {kNoChild, kPayHolder, kNoChild},
    {kNoChild, kPayCard, kNoChild},
    {kNoChild, kPayCode, kNoChild},
    {kPayExpiryLabel, kPayExpiryMonth, kPayExpiryYear},
    {kNoChild, kPayIssue, kNoChild},
    {kPayStartLabel, kPayStartMonth, kPayStartYear},
    {kNoChild, kPayNoStart, kNoChild},
    {kNoChild, kPayStartImage, kNoChild},
    {kNoChild, kPayBankA, kNoChild},
    {kNoChild, kPayBankB, kNoChild},
    {kNoChild, kPayBankC, kNoChild},
    {kNoChild, kPayLogo, kNoChild},
};

void SetImage(HFrame image, uint32_t file, const float extent[2], const float natural[2]) {
    if (!image)
        return;
    // Without a material the image stays empty. The handle is closed here after it has been passed
    // on, since this function was the one to obtain it.
    const HGrMaterial m = StoreMaterialFromFile(FileIdName(file).name, 0);
    const float origin[2] = {0, 0};
    if (m) {
        CtlImgSetImage(image, m, extent, origin, natural);
        HandleClose(HandleOf(m));
    }
}

// The item's value is the month less one, the same as its position. Copy and Complete work with
// the position, so the months must stay in calendar order.
void AddMonths(HFrame list) {
    if (!list)
        return;
    for (uint32_t m = 1; m <= 12; ++m)
        CtlDropListAddItem(list, ConstTimeGetMonthText(m, 0), m - 1);
}
// Both ends are included. The value is the full year, so it can be read without regard to the
// position, and the 12 units hold the ten digits of the largest 32-bit number and the terminator.
void AddYears(HFrame list, uint32_t first, uint32_t last) {
    if (!list)
        return;
    for (uint32_t y = first; y <= last; ++y) {
        char16_t digits[12];
        StrPrintfW(digits, 12, u"%u", y);
        CtlDropListAddItem(list, TextEncodeIdParams(kTextYear, {{kTextParamFirstLiteral, digits}}), y);
    }
}

// A price answer fills the method list through Rebuild, the selected method decides in Apply which
// fields show, and changes to a field end in Evaluate, which tells the page whether the form is
// complete. Copy moves the entries into the order record and Reset makes the form ready for
// another order.
class StorePaymentForm : public CUiCtl {
public:
    static constexpr const char *kProcName = "StorePaymentForm";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        MakeList(frame, kPayMethods, 0x1302);
        const uint32_t year = CurrentYear();
        const HFrame expiryMonth = MakeList(frame, kPayExpiryMonth, 0x1300);
        const HFrame expiryYear = MakeList(frame, kPayExpiryYear, 0x1300);
        AddMonths(expiryMonth);
        AddYears(expiryYear, year, year + kExpiryYears - 1);
        MakeEdit(frame, kPayHolder, kCtlEditIme, 34879, 65, 0x300);
        MakeEdit(frame, kPayCard, kCtlEditDigits, 34882, 20, 0x300);
        MakeEdit(frame, kPayCode, kCtlEditDigits, 34884, 5, 0x300);
        MakeEdit(frame, kPayBankA, 0, 43664, 65, 0x300);
        MakeEdit(frame, kPayBankB, 0, 43663, 65, 0x300);
        MakeEdit(frame, kPayBankC, kCtlEditDigits, 43662, 9, 0x300);
        MakeEdit(frame, kPayIssue, kCtlEditDigits, 43665, 33, 0x300);
        const float logoExtent[2] = {1, 1}, logoSize[2] = {128, 32};
        SetImage(FrCreate(frame, 0x300, kPayLogo, CtlImgProc, 0, nullptr), kLogoFile, logoExtent, logoSize);
        // The part of the picture to show: 48 of 64 is 0.75 and 29 of 64 is 0.453125, drawn at its
        // natural size of 48 by 29.
        const float cutExtent[2] = {0.75f, 0.453125f}, cutSize[2] = {48, 29};
        SetImage(FrCreate(frame, 0x301, kPayStartImage, CtlImgProc, 0, nullptr), kStartImageFile, cutExtent, cutSize);
        AddMonths(MakeList(frame, kPayStartMonth, 0x1301));
        // The upper end is at least 2000, so the list has an entry even when the system clock is
        // set to an earlier year.
        AddYears(MakeList(frame, kPayStartYear, 0x1301), kFirstStartYear, std::max(year, kFirstStartYear));
        FrCreate(frame, 0x8301, kPayNoStart, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(44249)), nullptr);
        FrSetFont(MakeText(frame, kPayHeading, 0x300, 40462), kHeadingFont);
        MakeText(frame, kPayExpiryLabel, 0x8300, 34886);
        MakeText(frame, kPayNumberText, 0x300, 1);
        MakeText(frame, kPayStartLabel, 0x8300, 43666);
        // Runs last because it finds its controls by id and brings them to the state the form has
        // before any method is known.
        Reset();
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kStorePaymentReset:
            Reset();
            return true;
        case kStorePaymentCopy:
            if (out)
                Copy(static_cast<StoreOrderRecord *>(out));
            return true;
        case kStorePaymentMethods:
            if (const StoreCartPriceResult *r = UiArg<kStorePaymentMethods>(value))
                Rebuild(*r);
            return true;
        default:
            return false;
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId <= kPayIssue) {
            if (n.code == kCodeChanged)
                Evaluate();
        } else if (n.childId == kPayNoStart) {
            if (n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked) {
                // A tick means that the card has no start date, so the two start lists are enabled
                // when the tick is taken away.
                const uint32_t on = n.code == kCtlNotifyUnchecked;
                FrEnable(Child(kPayStartMonth), on);
                FrEnable(Child(kPayStartYear), on);
                Evaluate();
            }
        } else if (n.childId == kPayMethods) {
            // The notification carries the item's position. The slot has to be read from the
            // item's value, because the two differ once a method has been left out of the list.
            if (n.code == kCodeChanged && n.data < ItemCount(Child(kPayMethods)))
                Apply(CtlDropListGetItemValue(Child(kPayMethods), uint32_t(n.data)));
        } else if (n.childId >= kPayExpiryMonth && n.childId <= kPayStartYear) {
            // The dates decide the completeness of the types with a start date.
            if (n.code == kCodeChanged)
                Evaluate();
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {m.width, Layout().Height(frame, m.width)};
    }
    void OnArranged(const FrArrangedMsg &a) override { Layout().Arrange(frame, a.clientWidth, a.clientHeight); }

private:
    struct Slot {
        uint32_t type;
        int32_t number;
    };
    static FormLayout<std::size(kPayRows)> Layout() { return {kPayRows}; }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }

    // The slot of the selected list item (each item keeps its slot as its
    // value, since the types the list skips part item and slot indexes),
    // or -1.
    int32_t SelectedSlot() const {
        const uint32_t slot = SelectedValue(Child(kPayMethods), kMethodSlots);
        return slot < kMethodSlots ? int32_t(slot) : -1;
    }

    // Shows the fields of one method. Types 1 to 11 have holder, card, code and expiry; 12 has the
    // three bank fields instead of the expiry; 8 and 9 add the issue number and the start date,
    // and 8 also the no-start box and its picture. Type 13 has just the account's number.
    void Apply(uint32_t slot) {
        if (slot >= kMethodSlots)
            return;
        const uint32_t t = slots[slot].type;
        ShowIds(frame, {kPayHolder, kPayCard, kPayCode}, t >= 1 && t <= 12);
        ShowIds(frame, {kPayExpiryMonth, kPayExpiryYear, kPayExpiryLabel}, t >= 1 && t <= 11);
        ShowIds(frame, {kPayBankA, kPayBankB, kPayBankC}, t == kTypeBank);
        ShowIds(frame, {kPayIssue, kPayStartLabel, kPayStartMonth, kPayStartYear}, t == kTypeNoDate || t == kTypeIssue);
        ShowIds(frame, {kPayNoStart, kPayStartImage}, t == kTypeNoDate);
        ShowNumber(slot);
        if (HFrame focus = Child(t == kTypeAccount ? kPayHolder : kPayCard))
            FrSetFocus(focus);
        // The same entries can be complete for one type and not for another, so the page is told
        // anew after each switch.
        Evaluate();
        // Showing and hiding fields changes the form's height.
        FrInvalidateLayout(frame);
    }
    void ShowNumber(uint32_t slot) {
        const bool shown = slots[slot].type == kTypeAccount;
        const HFrame text = Child(kPayNumberText);
        if (shown && text) {
            // Long enough for the lowest 32-bit value, -2147483648, which takes 11 characters and
            // the terminator.
            char16_t digits[12];
            StrPrintfW(digits, 12, u"%d", slots[slot].number);
            CtlTextSetText(text, TextEncodeIdParams(kTextAccountNumber, {{kTextParamFirstLiteral, digits}}));
        }
        FrShow(text, shown ? 1 : 0);
    }

    void Rebuild(const StoreCartPriceResult &r) {
        const HFrame list = Child(kPayMethods);
        // The page asks for a new price after each cart change, and every answer lists the methods
        // again. Filling only an empty list keeps the player's choice and entries; Reset empties
        // it and so lets the next answer in.
        if (!list || ItemCount(list))
            return;
        // Keeps the writes below within slots, which has 14 entries, whatever count the answer
        // gives.
        const uint32_t count = std::min(r.methodCount, kMethodMax);
        int32_t chosen = -1;
        uint32_t items = 0;
        for (uint32_t i = 0; i < count; ++i) {
            // The slot follows the method's position in the answer, even when the method is not
            // offered. For the types 3, 1, 2 the list gets two items: item 0 with slot 1 and item
            // 1 with slot 2.
            slots[i] = {r.methodTypes[i], r.methodNumbers[i]};
            if (!Offered(slots[i].type)) {
                // Types 3 and 5 are passed over quietly; type 0 and those above 13 are worth a
                // line in the log.
                if (slots[i].type != 3 && slots[i].type != 5)
                    LogRateLimited(1, __FILE__, __LINE__, "Store: payment method type %u not offered", slots[i].type);
                continue;
            }
            // Offered has just limited the type to 13, which keeps this read inside the table.
            const char16_t *name = TextEncodeId(kMethodNames[slots[i].type]);
            // -1 means that the method has no number of its own. chosen records the item's
            // position in the list, not its slot.
            if (slots[i].number != -1) {
                CtlDropListAddItem(list, TextEncodeIdParams(kTextWithNumber, {{kTextParamFirstNested, name}}), i);
                chosen = int32_t(items);
            } else {
                CtlDropListAddItem(list, name, i);
            }
            ++items;
        }
        // The last method with a number of its own is chosen, else the
        // first; either way its fields show and its completeness counts.
        if (items) {
            const uint32_t item = chosen >= 0 ? uint32_t(chosen) : 0;
            // Select sends no notification, so Apply is called directly to show the fields and
            // report the completeness.
            Select(list, item);
            Apply(CtlDropListGetItemValue(list, item));
        }
        FrEnable(list, 1);
    }

    void Reset() {
        // An empty list is also what allows Rebuild to take the methods of the next price answer.
        FrSendMsg(Child(kPayMethods), kDropRemoveAll, 0, nullptr);
        // The holder's name is not in this list and stays for the next order.
        for (uint32_t id : {kPayCard, kPayCode, kPayBankC, kPayBankB, kPayBankA, kPayIssue})
            WipeEdit(Child(id));
        for (uint32_t id : {kPayExpiryMonth, kPayExpiryYear, kPayStartMonth, kPayStartYear})
            Select(Child(id), 0);
        // Until a method is selected the form looks like that of a plain card: holder, card, code
        // and expiry.
        ShowIds(frame, {kPayHolder, kPayCard, kPayCode, kPayExpiryMonth, kPayExpiryYear, kPayExpiryLabel}, true);
        ShowIds(frame,
                {kPayBankA, kPayBankB, kPayBankC, kPayIssue, kPayStartLabel, kPayStartMonth, kPayStartYear,
                 kPayNoStart, kPayStartImage},
                false);
        ShowNumber(0);
        FrInvalidateLayout(frame);
    }

    // Whether the selected method has all it needs. The issue number is not among the conditions,
    // so it may stay empty.
    bool Complete() const {
        const int32_t slot = SelectedSlot();
        if (slot < 0)
            return false;
        const uint32_t t = slots[slot].type;
        if (t == kTypeAccount)
            return true;
        if (!Offered(t) || !Length(Child(kPayHolder)) || !Length(Child(kPayCard)))
            return false;
        // Type 4 needs a code of four digits, the other card types at least three.
        if (Length(Child(kPayCode)) < (t == 4 || t == 5 ? 4u : 3u))
            return false;
        if (t == kTypeNoDate || t == kTypeIssue) {
            // With the box ticked there is no start date to compare, and the form is complete. The
            // box counts for type 8 alone, since it is hidden for type 9.
            if (t == kTypeNoDate && CtlMsg72Get(Child(kPayNoStart)))
                return true;
            const uint32_t expiryYear = SelectedValue(Child(kPayExpiryYear), 0);
            const uint32_t startYear = SelectedValue(Child(kPayStartYear), 0);
            const int32_t expiryMonth = Selected(Child(kPayExpiryMonth)), startMonth = Selected(Child(kPayStartMonth));
            // The card must run out after the month it starts in. Within one year the list
            // positions are compared: a start in March, 2, with an expiry in April, 3, passes,
            // while March with March does not.
            return expiryYear > startYear || (expiryYear == startYear && startMonth < expiryMonth);
        }
        if (t == kTypeBank)
            return Length(Child(kPayBankA)) && Length(Child(kPayBankB)) && Length(Child(kPayBankC));
        return true;
    }
    // The page turns this into its payment bit; it is sent on each evaluation, and the page sorts
    // out repeats.
    void Evaluate() { FrNotifyParent(frame, kCodeChanged, Complete() ? 1 : 0, nullptr); }

    void Copy(StoreOrderRecord *r) {
        // Without a selected method the record is left untouched and the edits are not emptied
        // either.
        const int32_t slot = SelectedSlot();
        if (slot < 0)
            return;
        const uint32_t t = slots[slot].type;
        r->method = t;
        ReadText(Child(kPayCard), r->card, std::size(r->card));
        ReadText(Child(kPayCode), r->security, std::size(r->security));
        // The bank type has no expiry fields, so the record's expiry is not written for it.
        if (t != kTypeBank) {
            // Positions start at 0 and months at 1; a list without a selection gives month 1.
            // March of 2026 is written as 03/2026, and the remainder keeps the year to five
            // digits.
            const int32_t month = std::max(0, Selected(Child(kPayExpiryMonth))) + 1;
            const uint32_t year = SelectedValue(Child(kPayExpiryYear), 0) % 100000;
            StrPrintfW(r->expiry, std::size(r->expiry), u"%02d/%u", month, year);
        }
        // The name is copied, but its edit is not among those emptied at the end.
        ReadText(Child(kPayHolder), r->holder, std::size(r->holder));
        if (t == kTypeNoDate || t == kTypeIssue) {
            char16_t issue[33];
            ReadText(Child(kPayIssue), issue, std::size(issue));
            uint32_t n = 0;
            // Reads the leading digits and stops at the first other character: "12" becomes 1,
            // then 1 * 10 + 2 = 12, and an empty field gives 0.
            for (uint32_t i = 0; issue[i] >= u'0' && issue[i] <= u'9'; ++i)
                n = n * 10 + uint32_t(issue[i] - u'0');
            r->issue = n;
            // Month 0 and year 0 stand for a card without a start date; real months are written as
            // 1 to 12.
            if (t == kTypeNoDate && CtlMsg72Get(Child(kPayNoStart))) {
                r->startMonth = 0;
                r->startYear = 0;
            } else {
                r->startMonth = uint32_t(std::max(0, Selected(Child(kPayStartMonth)))) + 1;
                // Only the last two digits are stored, unlike the expiry: 2007 becomes 7.
                r->startYear = SelectedValue(Child(kPayStartYear), 0) % 100;
            }
        }
        if (t == kTypeBank) {
            ReadText(Child(kPayBankA), r->bankA, std::size(r->bankA));
            ReadText(Child(kPayBankB), r->bankB, std::size(r->bankB));
            ReadText(Child(kPayBankC), r->bankC, std::size(r->bankC));
        }
        // The card's data now travel with the record alone.
        for (uint32_t id : {kPayCard, kPayCode, kPayBankA, kPayBankB, kPayBankC})
            WipeEdit(Child(id));
    }

    // Indexed by the method's position in the price answer. The value of a list item is an index
    // into this array.
    Slot slots[kMethodSlots] = {};
};

// ---------------------------------------------------------------------------
// The billing address form
// ---------------------------------------------------------------------------
enum AddrChild : uint32_t {
    kAddrStreet1 = 0,
    kAddrStreet2 = 1,
    kAddrCity = 2,
    kAddrRegion = 3,
    kAddrPostal = 5,
    kAddrHeading = 6,
    kAddrCountryLabel = 7,
    kAddrStateLabel = 8,
    kAddrCountries = 9,
    kAddrStates = 10,
};
constexpr uint32_t kTextNoCountry = 79;
// The controls AddressCodes works on, passed as ids so that it is not tied to this form. The
// second street line is absent because nothing depends on it.
constexpr AddressIds kAddrIds{kAddrCountries, kAddrStates, kAddrStateLabel, kAddrStreet1, kAddrCity, kAddrRegion,
                              kAddrPostal};
// These go to the top of the sorted list in this order, beginning with the entry for no country.
// The same ranking is applied to the state list, so a state whose code equals one of these, such
// as CA, moves to its front too.
constexpr const char16_t *kFirstCodes[] = {u"__", u"CA", u"FR", u"DE", u"IT", u"ES", u"GB", u"US"};
constexpr uint32_t kFirstCodeCount = std::size(kFirstCodes);

// Needs the lists to exist but to be empty. The entry for no country has rank 0 and is therefore
// item 0 after sorting, so the player starts without a country.
void AddressCodes::Fill(HFrame frame, const AddressIds &ids) {
    const HFrame countries = FrGetChild(frame, int32_t(ids.countries)), states = FrGetChild(frame, int32_t(ids.states));
    FillCountries(countries, true);
    Select(countries, 0);
    FillStates(states);
    Select(states, 1);
    // The codes follow what the lists show, so that the record holds the
    // state the player sees even when the list was never touched.
    country = SelectedCode(countries);
    state = SelectedCode(states);
}

// Rebuilds both lists after a language change, when names and alphabetical order differ. The
// selection is found again by its code, which does not depend on the language; the positions may
// have moved.
void AddressCodes::Refill(HFrame frame, const AddressIds &ids) {
    const HFrame countries = FrGetChild(frame, int32_t(ids.countries)), states = FrGetChild(frame, int32_t(ids.states));
    FrSendMsg(countries, kDropRemoveAll, 0, nullptr);
    // The entry for no country is not added again, so a player who had not chosen yet gets
    // Reselect's default.
    FillCountries(countries, false);
    Reselect(countries, country);
    FrSendMsg(states, kDropRemoveAll, 0, nullptr);
    FillStates(states);
    Reselect(states, state);
    // Without "__" a country is always chosen: the one shown.
    country = SelectedCode(countries);
    state = SelectedCode(states);
    ShowConditional(frame, ids);
}

// Takes over a selection from one of the two lists and returns false for any other child, which
// tells the caller that nothing changed.
bool AddressCodes::Chosen(HFrame frame, const AddressIds &ids, uint32_t childId, uintptr_t item) {
    if (childId == ids.countries)
        country = ItemCode(FrGetChild(frame, int32_t(ids.countries)), item);
    else if (childId == ids.states)
        state = ItemCode(FrGetChild(frame, int32_t(ids.states)), item);
    else
        return false;
    ShowConditional(frame, ids);
    return true;
}

// The state list with its label is shown for the US, the region edit when RegionShown says so. The
// layout is renewed because hidden rows change the form.
void AddressCodes::ShowConditional(HFrame frame, const AddressIds &ids) const {
    ShowIds(frame, {ids.states, ids.stateLabel}, InUs());
    ShowIds(frame, {ids.region}, RegionShown());
    FrInvalidateLayout(frame);
}

// Street, city and postal code must be filled, and the region as long as its edit is shown; a
// hidden one cannot hold up the order. The second street line is optional.
bool AddressCodes::Complete(HFrame frame, const AddressIds &ids) const {
    for (uint32_t id : {ids.street1, ids.city, ids.postal})
        if (!Length(FrGetChild(frame, int32_t(id))))
            return false;
    if (RegionShown() && !Length(FrGetChild(frame, int32_t(ids.region))))
        return false;
    // Both a missing code and the "__" entry count as no country.
    return country && !SameCode(country, kCodeNone);
}

// Compares the first two units alone and takes a missing code as different from everything,
// another missing one included.
bool SameCode(const char16_t *a, const char16_t *b) {
    return a && b && StrCompareW(a, b, 2) == 0;
}

// The position among the preferred codes, 0 to 7, or 8 for all the rest, which StoreAddressOrder
// then sorts by name.
uint32_t CodeRank(uint32_t value) {
    const char16_t *code = StoreAddressCode(value);
    for (uint32_t i = 0; i < kFirstCodeCount; ++i) {
        if (SameCode(code, kFirstCodes[i]))
            return i;
    }
    return kFirstCodeCount;
}

// ASCII letters folded, every other unit as it stands.
char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}
// Returns -1, 0 or 1 at the first difference. The terminator takes part in the comparison, so a
// name comes before a longer one that begins with it: "ab" before "abc".
int CompareFolded(const char16_t *a, const char16_t *b) {
    for (;; ++a, ++b) {
        const char16_t x = Fold(*a), y = Fold(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

const char16_t *SelectedCode(HFrame list) {
    const int32_t i = Selected(list);
    return i >= 0 ? ItemCode(list, uintptr_t(i)) : nullptr;
}
// A position beyond the list gives no code instead of reading an item that is not there.
const char16_t *ItemCode(HFrame list, uintptr_t index) {
    return index < ItemCount(list) ? StoreAddressCode(CtlDropListGetItemValue(list, uint32_t(index))) : nullptr;
}
void FillCountries(HFrame list, bool withNone) {
    if (!list)
        return;
    if (withNone)
        CtlDropListAddItem(list, TextEncodeId(kTextNoCountry), kStoreAddressNoCountry);
    // Indexes without a name are left out, so a position in the list says nothing about the
    // country's index; that is kept in the item's value.
    for (uint32_t i = 0; i < kConstCountryCount; ++i) {
        if (const char16_t *name = ConstGetCountryName(i))
            CtlDropListAddItem(list, name, StoreAddressCountryValue(i));
    }
    // Sorting comes after the last item has been added. StoreAddressOrder receives the values
    // along with the names, which it needs for the ranks.
    FrSendMsg(list, kDropSort, reinterpret_cast<uintptr_t>(&StoreAddressOrder), nullptr);
}
void FillStates(HFrame list) {
    if (!list)
        return;
    for (uint32_t i = 0; i < kConstStateCount; ++i) {
        if (const char16_t *name = ConstGetStateName(i))
            CtlDropListAddItem(list, name, StoreAddressStateValue(i));
    }
    FrSendMsg(list, kDropSort, reinterpret_cast<uintptr_t>(&StoreAddressOrder), nullptr);
}
void Reselect(HFrame list, const char16_t *code) {
    const uint32_t count = ItemCount(list);
    // Without a code the loop does not run and the default below applies, the same as for a code
    // that is no longer in the list.
    for (uint32_t i = 0; code && i < count; ++i) {
        if (SameCode(StoreAddressCode(CtlDropListGetItemValue(list, i)), code)) {
            Select(list, i);
            return;
        }
    }
    Select(list, 1);
}

// The label and list of the countries share a row, as do those of the states. As in the payment
// form, each child stands in one row and is placed through it.
constexpr FormRow kAddrRows[] = {
    {kNoChild, kAddrHeading, kNoChild},    {kNoChild, kAddrStreet1, kNoChild},
    {kNoChild, kAddrStreet2, kNoChild},    {kAddrCountryLabel, kAddrCountries, kNoChild},
    {kAddrStateLabel, kAddrStates, kNoChild}, {kNoChild, kAddrRegion, kNoChild},
    {kNoChild, kAddrCity, kNoChild},       {kNoChild, kAddrPostal, kNoChild},
};

// Collects the billing address. The edits hold their own text, while codes follows the two lists
// and decides which fields show. Each relevant change ends in Evaluate, which feeds the page's
// address bit.
class StoreAddressForm : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreAddressForm";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        MakeEdit(frame, kAddrStreet1, kCtlEditIme, 34872, 33, 0x300);
        MakeEdit(frame, kAddrStreet2, kCtlEditIme, 1, 33, 0x300);
        MakeEdit(frame, kAddrCity, kCtlEditIme, 36095, 29, 0x300);
        MakeEdit(frame, kAddrRegion, kCtlEditIme, 40399, 29, 0x301);
        MakeEdit(frame, kAddrPostal, 0, 34887, 13, 0x300);
        FrSetFont(MakeText(frame, kAddrHeading, 0x300, 40461), kHeadingFont);
        MakeText(frame, kAddrCountryLabel, 0x8300, 36097);
        MakeText(frame, kAddrStateLabel, 0x8301, 36096);
        MakeList(frame, kAddrCountries, 0x1300);
        MakeList(frame, kAddrStates, 0x1301);
        // Comes after the controls, because it looks the two lists up by their ids.
        codes.Fill(frame, kAddrIds);
        FrRegisterMsg(frame, kFrMsgLanguage);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        if (msg->id != kStoreAddressCopy)
            return false;
        if (out)
            Copy(static_cast<StoreOrderRecord *>(out));
        return true;
    }

    void OnEnableChanged(uintptr_t enabled) override {
        if (enabled)
            codes.ShowConditional(frame, kAddrIds);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCodeChanged)
            return;
        switch (n.childId) {
        case kAddrStreet1:
        case kAddrStreet2:
        case kAddrCity:
        case kAddrRegion:
        case kAddrPostal:
            break;
        default:
            // A selection updates the codes first, so that Evaluate below judges the new country.
            // Children that are neither edits nor one of the lists end here without a report.
            if (!codes.Chosen(frame, kAddrIds, uint32_t(n.childId), n.data))
                return;
        }
        Evaluate();
    }

    void OnLanguage(const FrLanguageMsg &) override {
        codes.Refill(frame, kAddrIds);
        // Refill can replace a missing country by a real one, which may complete the form without
        // any input from the player.
        Evaluate();
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {m.width, Layout().Height(frame, m.width)};
    }
    void OnArranged(const FrArrangedMsg &a) override { Layout().Arrange(frame, a.clientWidth, a.clientHeight); }

private:
    static FormLayout<std::size(kAddrRows)> Layout() { return {kAddrRows}; }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }

    void Evaluate() { FrNotifyParent(frame, kCodeChanged, codes.Complete(frame, kAddrIds) ? 1 : 0, nullptr); }

    void Copy(StoreOrderRecord *r) const {
        ReadText(Child(kAddrStreet1), r->street, std::size(r->street));
        char16_t second[std::size(StoreOrderRecord{}.street)];
        ReadText(Child(kAddrStreet2), second, std::size(second));
        // The second line is joined to the first by a line break: after a first line of 4
        // characters the break goes to unit 4 and the second line starts at unit 5. It is cut to
        // the space left, and dropped when there is no room for the break and a terminator.
        const uint32_t used = StrLenW(r->street);
        if (second[0] && used + 1 < std::size(r->street)) {
            r->street[used] = u'\n';
            StrCopyW(r->street + used + 1, second, uint32_t(std::size(r->street) - used - 1));
        }
        ReadText(Child(kAddrCity), r->city, std::size(r->city));
        StrCopyW(r->country, codes.country ? codes.country : kCodeNone, std::size(r->country));
        r->province[0] = 0;
        // A state is sent for the US alone. The list keeps its selection while hidden, so without
        // the test another country's order would carry that state.
        StrCopyW(r->state, codes.InUs() && codes.state ? codes.state : kCodeOther, std::size(r->state));
        r->region[0] = 0;
        // Text typed before the edit was hidden stays out of the record, because region is cleared
        // above and read only while shown.
        if (codes.RegionShown())
            ReadText(Child(kAddrRegion), r->region, std::size(r->region));
        ReadText(Child(kAddrPostal), r->postal, std::size(r->postal));
    }

    AddressCodes codes;
};

// ---------------------------------------------------------------------------
// The checkout page
// ---------------------------------------------------------------------------
enum PageChild : uint32_t {
    kPageCart = 0,
    kPagePayment = 1,
    kPageAddress = 2,
    kPageTotals = 3,
    kPageText = 4,
    kPageError = 6,
};
// The conditions for placing an order, one bit each: 1 + 2 + 4 + 8 = 15 is kReady. The forms
// report the first two, a price answer sets the third, and PriceRequest works out the fourth.
enum ReadyBit : uint32_t { kBitAddress = 1, kBitPayment = 2, kBitPriced = 4, kBitNoZeroLine = 8 };
constexpr uint32_t kReady = 15;
enum PageTimer : uint32_t { kTimerPrice = 0, kTimerIdle = 1 };
constexpr float kIdleSeconds = 600.0f;
constexpr float kRetrySeconds = 1.0f;
// The one result that leads to another attempt by itself, after kRetrySeconds; other failures wait
// for the player in the error dialog.
constexpr uint32_t kResultBusy = 34;
// Shown for an answer the page cannot read: no code of the server's, so
// the dialog shows its general text.
constexpr uint32_t kResultUnreadable = ~0u;

void NetCartRequest(uint32_t count, const uint32_t *codes, const uint32_t *quantities) {
    GcStoreCart(count, codes, quantities);
}
// The price request goes through a pointer so that a test build can put its own function in place
// of the network.
void (*g_cartRequest)(uint32_t, const uint32_t *, const uint32_t *) = NetCartRequest;

// Null when no window answers; both users check for that in their loops over the lines.
StoreCart *WindowCart() {
    StoreCart *cart = nullptr;
    FrSendUiMsg(STORE_MSG_GET_CART, 0, &cart);
    return cart;
}

// Pricing runs in a circle: Retry starts a timer, the timer calls PriceRequest, and the server's
// answer arrives in OnPosted, which either passes it to totals and payment form, tries again or
// shows an error. The ready bits collect the state of the parts, and the parent hears when they
// are all set or no longer so.
class StoreCheckoutPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreCheckoutPage";
    static constexpr FrProc kBaseProc = CtlDefProc;

    void OnInitialize() {
        if (HFrame payment = FrCreate(frame, 0x300, kPagePayment, StorePaymentFormProc, 0, nullptr))
            FrPushProc(payment, StorePanelProc, 0);
        FrCreate(frame, 0x1300, kPageCart, StoreCartListProc, 0, nullptr);
        if (HFrame totals = FrCreate(frame, 0x300, kPageTotals, StoreOrderTotalsProc, 0, nullptr))
            FrPushProc(totals, StorePanelProc, 0);
        if (HFrame address = FrCreate(frame, 0x300, kPageAddress, StoreAddressFormProc, 0, nullptr))
            FrPushProc(address, StorePanelProc, 0);
        MakeText(frame, kPageText, 0x300, 37711);
        FrRegisterMsg(frame, kFrMsgPosted);
        FrRegisterMsg(frame, STORE_MSG_ORDER_DONE);
        // Goes through the timer with no delay, so the first request is sent after the page has
        // been set up.
        Retry(true);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kStoreChildFill:
            if (out)
                Fill(static_cast<StoreOrderRecord *>(out));
            return true;
        case kStoreChildRefresh:
            // The cart changed. The wait of a second is started over by each change, so a quick
            // series of them leads to one request.
            Retry(false);
            return true;
        case STORE_MSG_ORDER_DONE:
            // Undoes the lock set by Fill, whatever the outcome, so that the cart can be edited
            // again.
            FrEnable(Child(kPageCart), 1);
            if (UiArg<STORE_MSG_ORDER_DONE>(value)) {
                FrSendMsg(Child(kPagePayment), kStorePaymentReset, 0, nullptr);
                // The form's Reset does not evaluate itself, so its bit is cleared here. The
                // zero-line bit is worked out again by the next PriceRequest.
                SetBit(kBitPayment, false);
                SetBit(kBitNoZeroLine, false);
            }
            return false;
        default:
            return false;
        }
    }

    void OnPosted(const FrPostedMsg &posted) override {
        if (posted.code != kGcNotifyStoreCart)
            return;
        StoreCartPriceResult r{};
        // r starts zeroed and receives as much as arrived, so even a short answer can supply the
        // result code used for the error below.
        const bool whole = StoreReadOrderResult(posted, &r, 1);
        // The currency is checked before the answer is passed on to the totals.
        if (!whole || r.currency >= kStoreCurrencyCount) {
            LogRateLimited(1, __FILE__, __LINE__, "Store: price answer refused (size %u, currency %u)", posted.size,
                           r.currency);
            ShowError(r.result ? r.result : kResultUnreadable);
            return;
        }
        // A longer list is cut and the answer is still used, since the price itself is unaffected.
        if (r.methodCount > kMethodMax) {
            LogRateLimited(1, __FILE__, __LINE__, "Store: price answer lists %u payment methods", r.methodCount);
            r.methodCount = kMethodMax;
        }
        if (r.result == 0) {
            // A state line for whoever follows the store from its log.
            LogPrintf(1, "Store: cart priced in currency %u, %u payment methods", r.currency, r.methodCount);
            SetBit(kBitPriced, true);
            FrSendMsg(Child(kPageTotals), kStoreTotalsShow, UiWord<kStoreTotalsShow>(&r), nullptr);
            FrSendMsg(Child(kPagePayment), kStorePaymentMethods, UiWord<kStorePaymentMethods>(&r), nullptr);
        } else if (r.result == kResultBusy) {
            // The server is busy: ask again in a second. This repeats until some other result
            // comes.
            Retry(false);
        } else {
            ShowError(r.result);
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if ((n.childId == kPagePayment || n.childId == kPageAddress) && n.code == kCodeChanged) {
            SetBit(n.childId == kPagePayment ? kBitPayment : kBitAddress, n.data != 0);
            // Input in either form counts as activity and starts the idle time over. The clock
            // does not run before the first such change or a Fill.
            RestartIdle();
        } else if (n.childId == kPageError && n.code == kCodeRetry) {
            // The player has asked for another try, so the request goes out at once, without the
            // delay of Retry.
            PriceRequest();
        }
    }

    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kTimerPrice)
            PriceRequest();
        else if (t.id == kTimerIdle)
            FrNotifyParent(frame, kCodeIdle, 0, nullptr);
    }

    // The two forms side by side along the top, one font height apart; the
    // text below them, then the cart list beside the totals.
    void OnArranged(const FrArrangedMsg &a) override {
        // Works downwards from the top edge, with y counted from the bottom. With width 820,
        // height 700 and font 20 the forms are 400 wide at x 0 and 420. If the taller is 300 high,
        // both start at y 400, and the text's top is at 380.
        const float font = FrGetFontHeight(frame), w = a.clientWidth;
        const float formWidth = std::max(0.0f, (w - font) / 2);
        FrSize pay{}, addr{}, text{}, totals{};
        const FrSize available{formWidth, kCtlLayoutUnbounded};
        FrMeasure(&pay, Child(kPagePayment), &available);
        FrMeasure(&addr, Child(kPageAddress), &available);
        // Both forms get the height of the taller one, so that their panels end on the same line.
        const float formHeight = std::max(pay.h, addr.h);
        float top = a.clientHeight;
        Place(kPagePayment, 0, top - formHeight, formWidth, formHeight);
        Place(kPageAddress, w - formWidth, top - formHeight, formWidth, formHeight);
        top -= formHeight + font;
        const FrSize full{w, kCtlLayoutUnbounded};
        FrMeasure(&text, Child(kPageText), &full);
        Place(kPageText, 0, top - text.h, w, text.h);
        top -= text.h + 0.5f * font;
        FrMeasureUnbounded(&totals, Child(kPageTotals));
        // What is left below the text may be nothing on a small window. The totals are then cut to
        // it and the cart gets the same height, neither going below 0.
        const float rest = std::max(0.0f, top);
        const float totalsWidth = std::min(totals.w, w);
        Place(kPageTotals, w - totalsWidth, std::max(0.0f, top - totals.h), totalsWidth, std::min(totals.h, rest));
        Place(kPageCart, 0, 0, std::max(0.0f, w - totalsWidth - font), rest);
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void Place(uint32_t id, float x, float y, float w, float h) {
        if (HFrame c = Child(id)) {
            const FrPoint at{x, y};
            const FrSize size{w, h};
            FrSetRect(c, &at, &size);
        }
    }

    void SetBit(uint32_t bit, bool on) {
        // Works out the new set before storing it, so that the state before and after can be
        // compared. From 11, setting the priced bit gives 15 and tells the parent 1; clearing it
        // tells 0; clearing another bit after that tells nothing.
        const uint32_t next = on ? ready | bit : ready & ~bit;
        if (next == ready)
            return;
        const bool was = ready == kReady;
        ready = next;
        // The parent hears of the whole only when it changes.
        if ((next == kReady) != was)
            FrNotifyParent(frame, kCodeChanged, next == kReady ? 1 : 0, nullptr);
    }
    void RestartIdle() {
        FrKillTimer(frame, kTimerIdle);
        FrSetTimer(frame, kTimerIdle, kIdleSeconds);
    }
    // The price on show no longer counts from here on, so the order is blocked until the next good
    // answer. The running timer is stopped first, which leaves one request pending at a time.
    void Retry(bool now) {
        SetBit(kBitPriced, false);
        FrKillTimer(frame, kTimerPrice);
        FrSetTimer(frame, kTimerPrice, now ? 0.0f : kRetrySeconds);
    }
    void ShowError(uint32_t result) {
        UiResultRecord r{};
        r.result = result;
        // The dialog has a fixed child id, so an earlier one has to go before the next takes its
        // place.
        if (HFrame old = Child(kPageError))
            FrDestroy(old);
        UiErrorDlgCreate(frame, kPageError, kGcNotifyStoreCart, &r);
    }

    // Sends the cart's lines with a product and a quantity to be priced, up to the number an order
    // can hold. A line with quantity 0 is not sent, but it keeps the order blocked through
    // kBitNoZeroLine until it gets a quantity or is removed.
    void PriceRequest() {
        const StoreCart *cart = WindowCart();
        uint32_t codes[kStoreOrderLines], quantities[kStoreOrderLines];
        uint32_t count = 0;
        bool zero = false;
        for (uint32_t i = 0; cart && i < cart->lines.count; ++i) {
            const StoreCartLine &line = cart->lines.data[i];
            if (!line.quantity) {
                zero = true;
            } else if (line.record && count < kStoreOrderLines) {
                codes[count] = StoreProductCode(line.record->index);
                quantities[count++] = line.quantity;
            }
        }
        SetBit(kBitNoZeroLine, !zero);
        // With something to price, the totals are left as they are until the answer comes.
        if (count) {
            g_cartRequest(count, codes, quantities);
            return;
        }
        // Nothing to price: the totals show zeros in the cart's currency, or in currency 0 when
        // there is no usable one. No request goes out, so the priced bit remains off and an empty
        // cart cannot be ordered.
        StoreCartPriceResult none{};
        none.currency = cart && cart->currency < kStoreCurrencyCount ? cart->currency : 0;
        FrSendMsg(Child(kPageTotals), kStoreTotalsShow, UiWord<kStoreTotalsShow>(&none), nullptr);
    }

    // Fills the order record: the lines from the cart, then payment and address, each written by
    // its own form into the same record. The payment form empties its card and bank fields while
    // doing so, so a second call would find them blank.
    void Fill(StoreOrderRecord *r) {
        const StoreCart *cart = WindowCart();
        uint32_t count = 0;
        for (uint32_t i = 0; cart && i < cart->lines.count && count < kStoreOrderLines; ++i) {
            const StoreCartLine &line = cart->lines.data[i];
            // A line without a product keeps its place with code 0, whereas PriceRequest leaves
            // such lines out.
            r->codes[count] = line.record ? StoreProductCode(line.record->index) : 0;
            r->quantities[count++] = line.quantity;
        }
        r->count = count;
        FrSendMsg(Child(kPagePayment), kStorePaymentCopy, 0, r);
        FrSendMsg(Child(kPageAddress), kStoreAddressCopy, 0, r);
        // The cart stays locked while the order is under way, so it cannot drift from what was
        // sent; STORE_MSG_ORDER_DONE unlocks it.
        FrEnable(Child(kPageCart), 0);
        RestartIdle();
    }

    uint32_t ready = 0;
};

}  // namespace store_checkout

#if VD_TEST_BUILD
void StoreCheckoutSetCartRequestForTest(void (*request)(uint32_t, const uint32_t *, const uint32_t *)) {
    // Passing null puts the network request back.
    store_checkout::g_cartRequest = request ? request : store_checkout::NetCartRequest;
}
void StorePaymentSetYearForTest(uint32_t year) {
    // 0 returns to the system clock. The year lists are built when a payment form is created, so
    // this has to be set before that.
    store_checkout::g_yearForTest = year;
}
#endif

// Turns a list item's value into its two-letter code. Bit 0x10000 marks a state with its index in
// the low 16 bits: 0x10005 is state 5, plain 5 is country 5. The value for no country is compared
// first, before its bits could be taken for either. The result is never null; an unknown index
// gives "__".
const char16_t *StoreAddressCode(uint32_t value) {
    const char16_t *code = nullptr;
    if (value == kStoreAddressNoCountry)
        code = store_checkout::kCodeNone;
    else if (value & 0x10000)
        code = ConstGetStateCode(value & 0xffff);
    else
        code = ConstGetCountryCode(value);
    return code ? code : store_checkout::kCodeNone;
}

uint32_t StoreAddressOrder(const char16_t *a, uint32_t valueA, const char16_t *b, uint32_t valueB) {
    using namespace store_checkout;
    // The drop lists' sort: 1 when a belongs after b, otherwise 0. Preferred codes come first by
    // rank, so GB at 6 follows ES at 5 whatever their names are in the current language.
    const uint32_t rankA = CodeRank(valueA), rankB = CodeRank(valueB);
    if (rankA != rankB)
        return rankA > rankB ? 1 : 0;
    // Two values of the same preferred rank have the same code, so neither goes after the other.
    if (rankA < kFirstCodeCount)
        return 0;
    return a && b && CompareFolded(a, b) > 0 ? 1 : 0;
}

// The network client keeps the order reply's words where the store reads
// them: {result, a word, currency, order number (0 in a cart answer),
// subtotal, three extra amounts, total} and then the cart's methods, their
// types before their numbers.
static_assert(offsetof(GcStoreOrderRecord, words) == offsetof(StoreCartPriceResult, unread1) &&
              offsetof(GcStoreOrderRecord, m6) == offsetof(StoreCartPriceResult, extra2) &&
              offsetof(GcStoreOrderRecord, lineCount) == offsetof(StoreCartPriceResult, methodCount) &&
              offsetof(GcStoreOrderRecord, second) == offsetof(StoreCartPriceResult, methodTypes) &&
              offsetof(GcStoreOrderRecord, first) == offsetof(StoreCartPriceResult, methodNumbers) &&
              offsetof(GcStoreOrderRecord, value) == sizeof(StoreCartPriceResult));
// An answer read without its methods ends exactly where they begin, so both lengths share one
// layout.
static_assert(offsetof(StoreCartPriceResult, methodCount) == kStoreOrderResultBytes);

// Copies as much as arrived and leaves the rest zero, then reports whether all the needed bytes
// were there. A longer message passes and its surplus is ignored; missing data counts as size 0.
// Callers must check the result before relying on more than the first fields.
bool StoreReadOrderResult(const FrPostedMsg &posted, StoreCartPriceResult *out, uint32_t withMethods) {
    *out = {};
    const size_t needed = withMethods ? sizeof *out : kStoreOrderResultBytes;
    const size_t size = posted.data ? posted.size : 0;
    if (size)
        memcpy(out, posted.data, std::min(size, needed));
    return size >= needed;
}

// Names the procedure at class init and leaves the rest to the form's instance, as the two
// procedures below do for theirs.
uintptr_t StorePaymentFormProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StorePaymentFormProc, store_checkout::StorePaymentForm::kProcName);
    return UiCtlInstance<store_checkout::StorePaymentForm>::Proc(msg, value, out);
}

uintptr_t StoreAddressFormProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreAddressFormProc, store_checkout::StoreAddressForm::kProcName);
    return UiCtlInstance<store_checkout::StoreAddressForm>::Proc(msg, value, out);
}

uintptr_t StoreCheckoutProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreCheckoutProc, store_checkout::StoreCheckoutPage::kProcName);
    return UiCtlInstance<store_checkout::StoreCheckoutPage>::Proc(msg, value, out);
}
