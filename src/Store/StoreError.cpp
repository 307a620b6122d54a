// The rule indicator of the store's account pages: an icon and the text of
// one input rule; the page switches the icon as the player's input keeps
// the rule or breaks it. All indicators share one icon list, made when the
// procedure is first used and released when its last frame went.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace store_error {

enum IndicatorChild : uint32_t { kIcon = 0, kText = 1 };
constexpr uint32_t kIconFile = 157942;  // 64 x 64: four cells of 32 x 32
constexpr int32_t kCellBroken = 3, kCellKept = 1;

HFrameImageList g_icons = nullptr;

class StoreRuleIndicator : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreRuleIndicator";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override { m_text = *UiArg<kFrMsgAttached>(value); }
    void OnInitialize() {
        FrCreate(frame, 0x300, kIcon, CtlImageListProc, 0, nullptr);
        FrCreate(frame, 0x300, kText, CtlTextProc, m_text, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kStoreRuleShow)
            return false;
        const int32_t cell = UiArg<kStoreRuleShow>(value) ? kCellBroken : kCellKept;
        const HFrame icon = FrGetChild(frame, kIcon);
        int32_t shown = -1;
        if (icon)
            CtlImageListGetImage(icon, nullptr, &shown);
        if (icon && g_icons && shown != cell) {
            CtlImageListSetImage(icon, g_icons, cell);
            // The icon measures nothing until it has a cell.
            if (shown == -1)
                FrInvalidateLayout(frame);
        }
        return true;
    }

    // The icon, half a font height, then the text in what is left.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const Sizes s = Measure(m.width, m.height);
        *m.desired = {s.icon.w + s.gap + s.text.w, std::max(s.icon.h, s.text.h)};
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const Sizes s = Measure(a.clientWidth, a.clientHeight);
        const float h = a.clientHeight;
        Place(kIcon, 0, (h - s.icon.h) / 2, s.icon);
        const float x = s.icon.w + s.gap;
        Place(kText, x, (h - s.text.h) / 2, {std::max(0.0f, std::min(s.text.w, a.clientWidth - x)), s.text.h});
    }

private:
    uintptr_t m_text = 0;  // the rule's text id, the creation value
    struct Sizes {
        FrSize icon, text;
        float gap;
    };
    Sizes Measure(float width, float height) const {
        Sizes s{};
        s.gap = 0.5f * FrGetFontHeight(frame);
        const FrSize available{width, height};
        if (HFrame icon = FrGetChild(frame, kIcon))
            FrMeasure(&s.icon, icon, &available);
        const FrSize rest{std::max(0.0f, width - s.icon.w - s.gap), height};
        if (HFrame text = FrGetChild(frame, kText))
            FrMeasure(&s.text, text, &rest);
        return s;
    }
    void Place(uint32_t id, float x, float y, FrSize size) {
        if (HFrame c = FrGetChild(frame, int32_t(id))) {
            const FrPoint at{x, y};
            FrSetRect(c, &at, &size);
        }
    }
};

}  // namespace store_error

uintptr_t StoreRuleIndicatorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using store_error::g_icons;
    switch (msg->id) {
    case kFrMsgClassInit: {
        FrNameProc(StoreRuleIndicatorProc, store_error::StoreRuleIndicator::kProcName);
        ASSERTMSG(!g_icons, "StoreError: the rule icons made twice");
        if (!g_icons) {
            const FrCellSize cell{32, 32}, image{64, 64};
            g_icons = FrImgListCreateGrid(kImgFmtArgb8888, 7, 26, &cell, &image,
                                          FileIdName(store_error::kIconFile).name, 4);
        }
        break;
    }
    case kFrMsgClassShutdown:
        ASSERTMSG(g_icons, "StoreError: the rule icons released without being made");
        HandleCloseSafe(HandleOf(g_icons));
        g_icons = nullptr;
        break;
    default:
        break;
    }
    return UiCtlInstance<store_error::StoreRuleIndicator>::Proc(msg, value, out);
}
