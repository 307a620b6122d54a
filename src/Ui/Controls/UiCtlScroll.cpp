// The product's scroll bar: arrow buttons from an image list, a stretched
// track and a nine-grid thumb, in one look for vertical bars and another
// for horizontal ones.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlScroll.h"
#include "Ui/Controls/UiCtlSkinInt.h"

// The bar asks its own stack for its thickness and arrow length.
enum UiScrollSkinMsg : uint32_t { kUiScrollSkinMsgMetrics = 70 };
VD_UI_PAYLOAD(kUiScrollSkinMsgMetrics, CtlScrollMetrics *)

namespace {
namespace uictl_scroll {

enum : uint32_t { kPartForwardArrow = 1, kPartBackArrow = 2, kPartTrack = 3, kPartThumb = 4 };
// One look's art: the arrows (four 16 x 16 cells of a 64 x 16 image), the
// track (a 16 x 16 texture stretched) and the thumb (a 16 x 16 nine-grid).
struct Look {
    uint32_t arrows, track, thumb;
};
constexpr Look kLooks[2] = {{134723, 134725, 134727}, {134724, 134726, 134728}};
constexpr uint32_t kSide = 16, kArrowsWidth = 64, kArrowCells = 4;
constexpr CtlScrollMetrics kMetrics{16.0f, 16.0f};
// Arrow cells: the forward arrow 1 (3 pressed), the back arrow 0 (2 pressed).
constexpr uint32_t kForwardCell = 1, kForwardPressed = 3, kBackCell = 0, kBackPressed = 2;

struct ScrollArt {
    HFrameImageList arrows[2] = {};  // from the first use of the proc to the last frame's end
};
ScrollArt g_scroll;

uint32_t LookOf(HFrame frame) {
    return FrTestStyle(frame, kCtlScrollHorizontal) ? 1 : 0;
}

void ClassInit() {
    ASSERTMSG(!g_scroll.arrows[0], "UiCtlScroll: the arrows exist already");
    if (g_scroll.arrows[0])
        return;
    const FrCellSize cell{kSide, kSide}, image{kArrowsWidth, kSide};
    for (uint32_t i = 0; i < 2; ++i)
        g_scroll.arrows[i] =
            FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &image, FileIdName(kLooks[i].arrows).name, kArrowCells);
}

void ClassShutdown() {
    for (HFrameImageList &list : g_scroll.arrows) {
        if (list)
            HandleClose(HandleOf(list));
        list = nullptr;
    }
}

uint32_t ArrowCell(HFrame frame, uint32_t part) {
    const uint32_t pressed = CtlMsg71Get(frame);  // the pressed part
    if (part == kPartForwardArrow)
        return pressed == kCtlScrollPartForwardArrow ? kForwardPressed : kForwardCell;
    return pressed == kCtlScrollPartBackArrow ? kBackPressed : kBackCell;
}

// Returns true when the part is drawn here.
bool DrawPart(HFrame frame, const FrElementParams *e) {
    const uint32_t look = LookOf(frame);
    auto *out = static_cast<HGrModel *>(e->out);
    const FrQuadRect q{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
    switch (e->kind) {
    case kPartForwardArrow:
    case kPartBackArrow:
        if (g_scroll.arrows[look])
            FrAddImgListImage(frame, &q, g_scroll.arrows[look], ArrowCell(frame, e->kind), e->layer, out);
        return true;
    case kPartTrack: {
        const FrTexSize size{kSide, kSide};
        const FrPixelPos from{0, 0};
        FrAddTexture(frame, &q, FileIdName(kLooks[look].track).name, &size, &from, &size, 7, 0, e->layer, out);
        return true;
    }
    case kPartThumb:
        UiSkinNineGrid(frame, {e->rect[0], e->rect[1], e->rect[2], e->rect[3]}, kLooks[look].thumb, kSide, kSide, 7,
                       e->layer, out);
        return true;
    default:
        return false;
    }
}

}  // namespace uictl_scroll
}  // namespace

uintptr_t UiCtlScrollProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlScrollProc;
        break;
    case kFrMsgClassInit:
        uictl_scroll::ClassInit();
        break;
    case kFrMsgClassShutdown:
        uictl_scroll::ClassShutdown();
        break;
    case kFrMsgDrawElement:
        if (uictl_scroll::DrawPart(msg->frame, UiArg<kFrMsgDrawElement>(value)))
            return 0;
        break;
    case kUiScrollSkinMsgMetrics:
        if (CtlScrollMetrics *m = UiArg<kUiScrollSkinMsgMetrics>(value)) {
            *m = uictl_scroll::kMetrics;
            return 0;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
