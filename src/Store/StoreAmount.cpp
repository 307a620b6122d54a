// The store's way of writing money: amounts in the account's currency, the
// amount text control, and the order totals panel of a priced cart.
#include <algorithm>
#include <cstdio>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Store/StoreInt.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

// Builds the encoded price texts and lays out the totals panel from them. Formatting runs in three
// layers: a plain number, that number inside a currency's text, and a whole record that may add a
// second currency or the price before a cut. The amount text uses the record layer for its first
// text and again on each kStoreAmountSet. The totals panel turns a price result into one such
// message per row, and the visibility it sets on the amount children is what measuring and
// arranging read afterwards.
constexpr uint32_t kTextAmountEuro = 34889;   // currency 2
constexpr uint32_t kTextAmountPound = 34891;  // currency 3
constexpr uint32_t kTextAmountOther = 33142;
constexpr uint32_t kTextCutPrice = 78936;     // {10: regular, 11: amount}
constexpr uint32_t kTextAmountJoin = 2;

// The totals' children: amounts 0..4, labels 5..9.
constexpr uint32_t kAmountStyle = 0x300;
constexpr uint32_t kLabelStyle = 0x8300;
// Indexed by child id minus 5, not by row: row 0 has label child 7 and so shows kLabelTexts[2],
// 34880.
constexpr uint32_t kLabelTexts[5] = {34893, 34885, 34880, 34883, 34881};
struct Row {
    uint32_t label;
    uint32_t amount;
};
// Top to bottom: subtotal, first extra, second extra, third extra, total.
constexpr Row kRows[5] = {{7, 2}, {6, 1}, {5, 0}, {8, 3}, {9, 4}};

class StoreAmountText : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreAmountText";

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kStoreAmountSet)
            return false;
        // A null record leaves the text as it was, and the message still counts as handled.
        if (const StoreAmountRecord *record = UiArg<kStoreAmountSet>(value))
            CtlTextMlSetText(frame, StoreFormatAmountRecord(*record));
        return true;
    }
};

class StoreOrderTotals : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreOrderTotals";

    void OnInitialize() {
        // The amounts get creation value 0, so they carry no text until the first
        // kStoreTotalsShow.
        for (uint32_t i = 0; i < 5; ++i)
            FrCreate(frame, kAmountStyle, i, StoreAmountTextProc, 0, nullptr);
        for (uint32_t i = 0; i < 5; ++i)
            FrCreate(frame, kLabelStyle, 5 + i, CtlTextProc, uintptr_t(TextEncodeId(kLabelTexts[i])), nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kStoreTotalsShow)
            return false;
        if (const StoreCartPriceResult *r = UiArg<kStoreTotalsShow>(value))
            Show(*r);
        return true;
    }

    // Rows of the two columns, half a font height apart.
    void OnMeasure(const FrMeasureRecord &m) override {
        const Layout l = Measure();
        // The columns stand half a font height apart and a full one stays free at the right. With
        // font height 10 and two shown rows of height 10, the panel height is 15 + 15 + 5 = 35.
        if (m.desired)
            *m.desired = {l.labelWidth + l.amountWidth + 1.5f * l.font, l.height};
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const Layout l = Measure();
        // y grows upward, so placing starts at the panel's height and works down; each rectangle
        // is given by its lower edge, top - h.
        float top = a.top - a.bottom;
        for (uint32_t i = 0; i < 5; ++i) {
            if (!l.shown[i])
                continue;
            const float h = l.rowHeight[i];
            const FrPoint labelAt{0, top - h};
            const FrSize labelSize{l.labelWidth, h};
            FrSetRect(FrGetChild(frame, int32_t(kRows[i].label)), &labelAt, &labelSize);
            const FrPoint amountAt{l.labelWidth + 0.5f * l.font, top - h};
            const FrSize amountSize{l.amountWidth, h};
            FrSetRect(FrGetChild(frame, int32_t(kRows[i].amount)), &amountAt, &amountSize);
            top -= h + 0.5f * l.font;
        }
    }

private:
    struct Layout {
        float font = 0;
        float labelWidth = 0, amountWidth = 0, height = 0;
        float rowHeight[5] = {};
        bool shown[5] = {};
    };
    Layout Measure() const {
        Layout l;
        l.font = FrGetFontHeight(frame);
        for (uint32_t i = 0; i < 5; ++i) {
            const HFrame label = FrGetChild(frame, int32_t(kRows[i].label));
            const HFrame amount = FrGetChild(frame, int32_t(kRows[i].amount));
            // Put shows and hides a row's label and amount together, so asking the amount alone is
            // enough.
            l.shown[i] = FrIsVisible(amount) != 0;
            if (!l.shown[i])
                continue;
            FrSize a{}, b{};
            FrMeasureUnbounded(&a, label);
            FrMeasureUnbounded(&b, amount);
            l.labelWidth = std::max(l.labelWidth, a.w);
            l.amountWidth = std::max(l.amountWidth, b.w);
            l.rowHeight[i] = std::max(a.h, b.h);
            l.height += l.rowHeight[i] + 0.5f * l.font;
        }
        l.height += 0.5f * l.font;
        return l;
    }

    // Sets an amount child to one amount in currency c; an optional row is
    // shown only when its amount is above 0.
    void Put(uint32_t row, uint32_t currency, float amount, bool always) {
        StoreAmountRecord v{};
        v.currency = currency;
        const bool shown = always || amount > 0.0f;
        // A currency of 4 or more would write past the array. It is skipped here, and
        // StoreFormatAmountRecord then prints 0.00 for it.
        if (currency < kStoreCurrencyCount)
            v.amounts[currency] = shown ? amount : 0.0f;
        const HFrame child = FrGetChild(frame, int32_t(kRows[row].amount));
        FrSendMsg(child, kStoreAmountSet, UiWord<kStoreAmountSet>(&v), nullptr);
        FrShow(child, shown);
        FrShow(FrGetChild(frame, int32_t(kRows[row].label)), shown);
    }
    void Show(const StoreCartPriceResult &r) {
        // The first argument is a row of kRows, not a child id: row 0 puts the subtotal into child
        // 2.
        Put(0, r.currency, r.subtotal, true);
        Put(3, r.currency, r.extra3, false);
        Put(1, r.currency, r.extra1, false);
        Put(2, r.currency, r.extra2, false);
        Put(4, r.currency, r.total, true);
        // Rows may have appeared or gone, so the layout is invalidated once, after the last Put.
        FrInvalidateLayout(frame);
    }
};

}  // namespace

// 1234.5 in currency 2 becomes "1234,50" and returns 7; thousands are not separated.
uint32_t StoreFormatNumber(uint32_t currency, float amount, char16_t out[kStoreAmountChars]) {
    char digits[kStoreAmountChars];
    const int n = snprintf(digits, sizeof digits, "%.2f", double(amount));
    // snprintf returns the length it wanted, which can exceed the buffer, or a negative value on
    // error. The bounds keep room for the terminator and turn an error into an empty string.
    const uint32_t length = n < 0 ? 0 : std::min(uint32_t(n), kStoreAmountChars - 1);
    for (uint32_t i = 0; i < length; ++i)
        out[i] = currency == 2 && digits[i] == '.' ? u',' : char16_t(digits[i]);
    out[length] = 0;
    return length;
}

TextString StoreFormatAmount(uint32_t currency, float amount) {
    char16_t number[kStoreAmountChars];
    StoreFormatNumber(currency, amount, number);
    const uint32_t id = currency == 2 ? kTextAmountEuro : currency == 3 ? kTextAmountPound : kTextAmountOther;
    return TextEncodeIdParams(id, {{kTextParamFirstLiteral, number}});
}

TextString StoreFormatAmountRecord(const StoreAmountRecord &r) {
    const uint32_t c = r.currency;
    // This branch returns before regular is looked at, so a cut price needs a known currency.
    if (c == 0) {
        // No currency known yet: both store currencies side by side.
        const TextString euro = TextAppendId(StoreFormatAmount(2, r.amounts[2]), kTextAmountJoin);
        return TextConcat(euro, StoreFormatAmount(3, r.amounts[3]));
    }
    const TextString amount = StoreFormatAmount(c, c < kStoreCurrencyCount ? r.amounts[c] : 0.0f);
    if (!(r.regular > 0.0f))
        return amount;
    // With currency 2, amount 7.5 and regular 10, "10,00" goes in as the regular price and "7,50"
    // as the amount.
    return TextEncodeIdParams(kTextCutPrice, {{kTextParamFirstNested, StoreFormatAmount(c, r.regular)},
                                              {kTextParamFirstNested + 1, amount}});
}

uintptr_t StoreAmountTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase: {
        // A markup text that starts with the record's text.
        FrProcQuery *query = UiArg<kFrMsgQueryBase>(value);
        query->baseProc = CtlTextMlProc;
        const auto *record = reinterpret_cast<const StoreAmountRecord *>(query->param);
        // The creation value is a record pointer, while the base control takes encoded text, so
        // the conversion has to happen in this query.
        query->baseParam = record ? reinterpret_cast<uintptr_t>(StoreFormatAmountRecord(*record)) : 0;
        return 0;
    }
    case kFrMsgClassInit:
        FrNameProc(StoreAmountTextProc, StoreAmountText::kProcName);
        break;
    default:
        break;
    }
    return UiCtlInstance<StoreAmountText>::Proc(msg, value, out);
}

uintptr_t StoreOrderTotalsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreOrderTotalsProc, StoreOrderTotals::kProcName);
    return UiCtlInstance<StoreOrderTotals>::Proc(msg, value, out);
}
