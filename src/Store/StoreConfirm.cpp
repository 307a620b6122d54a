// The order confirmation page: after a successful order the store window
// hands it the order result; it shows the order number and the charged
// amounts and reports which of its two buttons the player pressed.
#include <algorithm>

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace store_confirm {

// Builds a frame with an order text, a totals box in the store's panel look and two buttons, and
// waits for kStoreConfirmShow to fill it. Show() turns the result into the text and passes the
// same record to the totals child, then asks for a new layout because both may have changed size.
// OnMeasure and OnArranged stack the children with the same gaps and must be changed together. A
// button click goes up to the parent as a code of the page's own.
enum ConfirmChild : uint32_t { kShopMore = 0, kLeave = 1, kOrderText = 2, kTotals = 3 };
constexpr uint32_t kCodeClicked = 6;
constexpr uint32_t kNotifyShopMore = 7, kNotifyLeave = 6;
constexpr uint32_t kTextOrderNumber = 34894;  // {7: the number}

class StoreConfirmPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreConfirmPage";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, 0x300, kOrderText, CtlTextProc, 0, nullptr);
        // The last argument 0 picks the panel's first look; 1 would pick the second in
        // StorePanelProc.
        if (HFrame totals = FrCreate(frame, 0x300, kTotals, StoreOrderTotalsProc, 0, nullptr))
            FrPushProc(totals, StorePanelProc, 0);
        FrCreate(frame, 0x20300, kShopMore, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(38394)), nullptr);
        FrCreate(frame, 0x20300, kLeave, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(38393)), nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kStoreConfirmShow)
            return false;
        // A message without a result counts as handled but leaves the page as it was.
        if (const StoreCartPriceResult *r = UiArg<kStoreConfirmShow>(value))
            Show(*r);
        return true;
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCodeClicked || (n.childId != kShopMore && n.childId != kLeave))
            return;
        // The codes don't follow the child ids: child 0 reports 7 and child 1 reports 6.
        FrNotifyParent(frame, n.childId == kShopMore ? kNotifyShopMore : kNotifyLeave, 0, nullptr);
        StorePlayClick();
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float font = FrGetFontHeight(frame);
        // Heights are measured at the offered width. With a font of 16, a text of 20, totals of
        // 100 and a button of 24, the page asks for 8 + 20 + 32 + 100 + 32 + 24 + 16 = 232.
        const FrSize text = Size(kOrderText, m.width), totals = Size(kTotals, m.width), button = Size(kShopMore, m.width);
        *m.desired = {m.width, 0.5f * font + text.h + 2 * font + totals.h + 2 * font + button.h + font};
    }

    // The text at the top, the totals centred below it, the buttons below
    // them: "shop more" on the left, "leave" on the right.
    void OnArranged(const FrArrangedMsg &a) override {
        const float font = FrGetFontHeight(frame), w = a.clientWidth;
        // y grows upwards, so top starts near the client height and falls. In a height of 232 with
        // the sizes above, the buttons end at y 16, one font height over the bottom.
        float top = a.clientHeight - 0.5f * font;
        const FrSize text = Size(kOrderText, w);
        Place(kOrderText, 0, top - text.h, w, text.h);
        top -= text.h + 2 * font;
        FrSize totals{};
        FrMeasureUnbounded(&totals, Child(kTotals));
        // The totals keep their natural width up to the page's: 300 in a page of 400 starts at x
        // 50.
        const float totalsWidth = std::min(totals.w, w);
        Place(kTotals, (w - totalsWidth) / 2, top - totals.h, totalsWidth, totals.h);
        top -= totals.h + 2 * font;
        FrSize left{}, right{};
        FrMeasureUnbounded(&left, Child(kShopMore));
        FrMeasureUnbounded(&right, Child(kLeave));
        Place(kShopMore, 0, top - left.h, left.w, left.h);
        Place(kLeave, std::max(0.0f, w - right.w), top - right.h, right.w, right.h);
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    FrSize Size(uint32_t id, float width) const {
        FrSize s{};
        const FrSize available{width, kCtlLayoutUnbounded};
        if (HFrame c = Child(id))
            FrMeasure(&s, c, &available);
        return s;
    }
    void Place(uint32_t id, float x, float y, float w, float h) {
        if (HFrame c = Child(id)) {
            const FrPoint at{x, y};
            const FrSize size{w, h};
            FrSetRect(c, &at, &size);
        }
    }

    void Show(const StoreCartPriceResult &r) {
        // Twelve characters just hold the longest value, "-2147483648", and its terminator.
        char16_t digits[12];
        StrPrintfW(digits, 12, u"%d", int32_t(r.order));
        CtlTextSetText(Child(kOrderText), TextEncodeIdParams(kTextOrderNumber, {{kTextParamFirstLiteral, digits}}));
        FrSendMsg(Child(kTotals), kStoreTotalsShow, UiWord<kStoreTotalsShow>(&r), nullptr);
        FrInvalidateLayout(frame);
        LogPrintf(1, "Store: confirmation of order %d shown", int32_t(r.order));
    }
};

}  // namespace store_confirm

uintptr_t StoreConfirmProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreConfirmProc, store_confirm::StoreConfirmPage::kProcName);
    return UiCtlInstance<store_confirm::StoreConfirmPage>::Proc(msg, value, out);
}
