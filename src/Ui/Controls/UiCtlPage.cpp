// The product's tabbed pages: the page control names the product's page
// background and tab buttons for its pages and tabs, and where the tab row
// stands.
#include "Base/rtl/ExeBase.h"
#include "Ui/Controls/UiCtlSkinInt.h"

// The tab button's label request.
enum UiPageSkinMsg : uint32_t { kUiPageSkinMsgLabel = 79 };
VD_UI_PAYLOAD(kUiPageSkinMsgLabel, const FrTextParams *)

namespace {
namespace uictl_page {

// The page control asks for the skins of its pages and tabs; a non-zero
// value is a control that wants none.
constexpr uint32_t kMsgPageMetrics = 78;
constexpr CtlPageMetrics kPageMetrics{UiCtlPageFrameProc, UiCtlPageTabProc, 8, 0, -2, 26, 0};
constexpr CtlPageMetrics kNoSkins{};
constexpr FrInsets kNoInsets{0, 0, 0, 0};

constexpr uint32_t kArtLayer = 0, kArtSide = 32;
constexpr uint32_t kPageArt = 134720;
constexpr FrInsets kPageInsets{8, 8, 8, 12};
constexpr uint32_t kTabSelected = 134721, kTabOther = 134722;
constexpr FrInsets kTabInsets{16, 2, 16, 14}, kTabSelectedInsets{16, 4, 16, 12};
constexpr uint32_t kLabelColor = 0xFFFFFFFF, kLabelGrey = 0xFFA0A0A0;
constexpr uint32_t kLabelTextFlags = 0x40, kLabelLayer = 6;

bool Selected(HFrame tab) {
    return CtlMsg72Get(tab) != 0;  // a tab is a button, checked while its page shows
}

void DrawArt(HFrame frame, const FrDrawParams *p, uint32_t art) {
    if (p->layers & (1u << kArtLayer))
        UiSkinNineGrid(frame, UiSkinOuter(frame, p), art, kArtSide, kArtSide, 7, kArtLayer, nullptr);
}

uintptr_t PageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlPageProc;
        break;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, kNoInsets);
        return 0;
    case kMsgPageMetrics:
        if (auto *m = static_cast<CtlPageMetrics *>(out)) {
            *m = value == 0 ? kPageMetrics : kNoSkins;
            return 0;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t FrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgDraw:
        DrawArt(msg->frame, UiArg<kFrMsgDraw>(value), kPageArt);
        break;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, kPageInsets);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t TabProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgDrawElement:
        return 0;  // the tab's art is the whole face; the button draws no parts
    case kFrMsgDraw:
        DrawArt(frame, UiArg<kFrMsgDraw>(value), Selected(frame) ? kTabSelected : kTabOther);
        break;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, Selected(frame) ? kTabSelectedInsets : kTabInsets);
        return 0;
    case kUiPageSkinMsgLabel:
        UiSkinText(frame, UiArg<kUiPageSkinMsgLabel>(value), FrIsEnabled(frame) ? kLabelColor : kLabelGrey, 0,
                   kLabelTextFlags, kLabelLayer);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

}  // namespace uictl_page
}  // namespace

uintptr_t UiCtlPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_page::PageProc(msg, value, out);
}

uintptr_t UiCtlPageFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_page::FrameProc(msg, value, out);
}

uintptr_t UiCtlPageTabProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_page::TabProc(msg, value, out);
}
