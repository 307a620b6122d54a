// The product's tool tips and tip panels: a nine-grid background, an
// optional tint under it and an optional close box.
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {

// The values are bit positions in the draw message's layers mask, so the background is tested as 1
// << 1 = 2 and the close box as 1 << 2 = 4.
enum : uint32_t { kTipLayerTint = 0, kTipLayerBack = 1, kTipLayerClose = 2 };
constexpr uint32_t kTipBack = 143005, kTipBackTinted = 284000, kTipBackSide = 32;
constexpr FrInsets kTipInsets{7, 9, 7, 9};
constexpr float kTipCloseTop = 20.0f;
// The close box: 16 units square, 4 in from the top-right corner.
constexpr float kTipCloseFar = 20.0f, kTipCloseNear = 4.0f;

struct TipSkin {
    HFrameImageList closeBox = nullptr;  // from the first use of the proc to the last frame's end
};
TipSkin g_tip;

// Half-open: from is inside, to is outside.
bool TipInside(float v, float from, float to) {
    return v >= from && v < to;
}

// Adds only the layers whose bit is set in p->layers, so a change of the close box can be redrawn
// without the tint and the background.
void TipDraw(HFrame frame, uint32_t flags, uint32_t tint, const FrDrawParams *p) {
    const FrRectF o = UiSkinOuter(frame, p);
    if ((p->layers & (1u << kTipLayerTint)) && UiSkinTinted(tint))
        UiSkinTintQuad(frame, {o.left + 2, o.bottom + 2, o.right - 2, o.top - 2}, tint, kTipLayerTint);
    if (p->layers & (1u << kTipLayerBack))
        UiSkinNineGrid(frame, o, UiSkinTinted(tint) ? kTipBackTinted : kTipBack, kTipBackSide, kTipBackSide, 7,
                       kTipLayerBack, nullptr);
    // A tip without a close box list simply draws none.
    if ((flags & kUiTipClose) && (p->layers & (1u << kTipLayerClose)) && g_tip.closeBox) {
        const FrQuadRect q{o.right - kTipCloseFar, o.top - kTipCloseFar, o.right - kTipCloseNear,
                           o.top - kTipCloseNear};
        FrAddImgListImage(frame, &q, g_tip.closeBox, UiSkinCloseCell(p->nonClient[0], p->nonClient[1]), kTipLayerClose,
                          nullptr);
    }
}

}  // namespace

uintptr_t UiCtlTipProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    const uint32_t flags = UiSkinFlags(msg);
    switch (msg->id) {
    case kFrMsgClassInit:
    case kFrMsgClassShutdown:
        UiSkinCloseListClass(msg->id, &g_tip.closeBox);
        break;
    // Cleared before the message goes on to FrDefProc below.
    case kFrMsgDetached:
        *msg->procData = 0;  // the tint goes with the entry
        break;
    case kFrMsgDraw:
        TipDraw(frame, flags, UiSkinTint(msg), UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgInsets:
        if (auto *in = static_cast<FrInsets *>(out)) {
            *in = kTipInsets;
            // The box reaches 20 units down from the top edge, so this inset starts the content
            // right under it.
            if (flags & kUiTipClose)
                in->top = kTipCloseTop;
        }
        return 0;
    // Uses the same offsets as TipDraw, with y counted upwards. In a 200 x 100 frame the box takes
    // x from 180 to below 196 and y from 80 to below 96. A point that has no hit result yet is
    // left alone, and each point outside the box goes to FrDefProc.
    case kFrMsgHitTestFrame: {
        const FrHitRecord *r = UiArg<kFrMsgHitTestFrame>(value);
        if ((flags & kUiTipClose) && *r->result && TipInside(r->x, r->width - kTipCloseFar, r->width - kTipCloseNear) &&
            TipInside(r->y, r->height - kTipCloseFar, r->height - kTipCloseNear)) {
            *r->result = kUiNcClose;
            return 0;
        }
        break;
    }
    case kFrMsgNonClient:
        // Only a change that concerns the close box costs a redraw, and then of that layer alone.
        if (UiSkinCloseChanged(UiArg<kFrMsgNonClient>(value)))
            FrInvalidateLayers(frame, 1u << kTipLayerClose);
        break;
    case UI_DLG_MSG_SET_TINT:
        UiSkinSetTint(msg, value);
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
