// The product dialog frame: the border, caption band, tint and close box
// every product dialog and game window shares, its non-client answers
// (the frame system moves, resizes and closes by them), Escape, and the
// report that the user placed the dialog. Also the message box and the
// scrolling view with the product's skins on their parts.
#include "App/PrefApi.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {

// Flag preference 69: Escape does not close dialogs.
constexpr uint32_t kPrefEscapeNeverCloses = 69;
constexpr uint32_t kKeyIdEscape = 9;

// Non-client codes the frame system acts on.
enum : uint32_t {
    kNcGripBoth = 6,     // bottom-right corner: width and height
    kNcGripRight = 9,    // right edge: width only
    kNcGripBottom = 10,  // bottom edge: height only
    kNcCaption = 12,     // move
};
constexpr uint32_t kResize = UI_DLG_RESIZE_H | UI_DLG_RESIZE_V;
constexpr float kGripWidth = 28.0f, kGripHeight = 24.0f;
constexpr float kCaptionStrip = 20.0f;
constexpr float kCloseSide = 16.0f;

// Content layers and their bits in a draw request's mask.
enum : uint32_t { kLayerTint = 0, kLayerFrame = 1, kLayerClose = 2, kLayerCaption = 3 };
constexpr uint32_t Bit(uint32_t layer) {
    return 1u << layer;
}

// The art (archive file ids) and its sizes.
constexpr uint32_t kCaptionBand = 134731, kCaptionBandHeight = 32;
constexpr uint32_t kBackground = 134710;  // caption-less dialogs
constexpr uint32_t kArtSide = 128;
// The body of a caption dialog by its resize flags; a tinted resizable
// dialog has a body of its own.
constexpr uint32_t kBodyByResize[4] = {134712, 293020, 293021, 134711};
constexpr uint32_t kBodyTinted = 158484;
constexpr uint32_t kTranslucentColor = 0x50FFFFFF;  // white at alpha 80

constexpr uint32_t kCaptionColor = 0xFFDCDCDC;
constexpr uint32_t kCaptionLayout = kFrAlignSingleLine | kFrAlignMiddle;
constexpr uint32_t kCaptionTextFlags = 0x40;
constexpr uint32_t kCaptionFont = 1;
constexpr uint32_t kCaptionChars = 64;

struct DlgSkin {
    HFrameImageList closeBox = nullptr;  // from the first use of the proc to the last frame's end
};
DlgSkin g_dlg;

// A resizable dialog always has a caption.
uint32_t Effective(uint32_t flags) {
    return (flags & kResize) ? flags | UI_DLG_CAPTION : flags;
}

FrInsets Insets(uint32_t f) {
    FrInsets in = (f & UI_DLG_THIN) ? FrInsets{9, 10, 9, 3} : FrInsets{14, 16, 14, 10};
    if (f & UI_DLG_CAPTION)
        in.top += kCaptionStrip;
    else if (f & UI_DLG_CLOSE)
        in.top = 18;
    return in;
}

// The close box's top-right corner relative to the outer rectangle's.
FrPoint CloseCorner(uint32_t f) {
    return (f & UI_DLG_CAPTION) ? FrPoint{-8.0f, -2.0f} : FrPoint{-10.0f, 2.0f};
}

bool Inside(float v, float from, float to) {
    return v >= from && v < to;
}

// The first rule that matches, 0 for none: grip, close box, caption.
uint32_t HitTest(uint32_t f, float x, float y, float w, float h) {
    if ((f & kResize) && Inside(x, w - kGripWidth, w) && Inside(y, 0.0f, kGripHeight)) {
        if ((f & kResize) == kResize)
            return kNcGripBoth;
        return (f & UI_DLG_RESIZE_H) ? kNcGripRight : kNcGripBottom;
    }
    if (f & UI_DLG_CLOSE) {
        const FrPoint c = CloseCorner(f);
        if (Inside(x, w + c.x - kCloseSide, w + c.x) && Inside(y, h + c.y - kCloseSide, h + c.y))
            return kUiNcClose;
    }
    if ((f & UI_DLG_CAPTION) && Inside(x, 0.0f, w) && Inside(y, h - kCaptionStrip, h))
        return kNcCaption;
    return 0;
}

uint32_t Body(uint32_t f, uint32_t tint) {
    if ((f & kResize) && UiSkinTinted(tint))
        return kBodyTinted;
    return kBodyByResize[((f & UI_DLG_RESIZE_H) ? 1 : 0) | ((f & UI_DLG_RESIZE_V) ? 2 : 0)];
}

void Draw(HFrame frame, uint32_t f, uint32_t tint, const FrDrawParams *p) {
    const FrRectF o = UiSkinOuter(frame, p);
    const FrRectF e{o.left - 3, o.bottom - 5, o.right + 3, o.top + 12};
    if (f & UI_DLG_CAPTION) {
        const float band = e.top - float(kCaptionBandHeight);
        if (p->layers & Bit(kLayerFrame)) {
            UiSkinNineGrid(frame, {e.left, band, e.right, e.top}, kCaptionBand, kArtSide, kCaptionBandHeight, 7,
                           kLayerFrame, nullptr);
            UiSkinNineGrid(frame, {e.left, e.bottom, e.right, band}, Body(f, tint), kArtSide, kArtSide, 7, kLayerFrame,
                           nullptr);
        }
        if ((p->layers & Bit(kLayerTint)) && UiSkinTinted(tint))
            UiSkinTintQuad(frame, {e.left + 10, e.bottom + 14, e.right - 10, band}, tint, kLayerTint);
        if (p->layers & Bit(kLayerCaption))
            UiCtlDlgDrawCaption(frame, f, o);
    } else if (p->layers & Bit(kLayerFrame)) {
        HGrModel model = nullptr;
        UiSkinNineGrid(frame, e, kBackground, kArtSide, kArtSide, 7, kLayerFrame,
                       (f & UI_DLG_TRANSLUCENT) ? &model : nullptr);
        if (model) {
            GrModelSetColor(model, &kTranslucentColor);
            HandleClose(HandleOf(model));
        }
    }
    if ((f & UI_DLG_CLOSE) && (p->layers & Bit(kLayerClose)) && g_dlg.closeBox) {
        const FrPoint c = CloseCorner(f);
        const FrQuadRect q{o.right + c.x - kCloseSide, o.top + c.y - kCloseSide, o.right + c.x, o.top + c.y};
        FrAddImgListImage(frame, &q, g_dlg.closeBox, UiSkinCloseCell(p->nonClient[0], p->nonClient[1]), kLayerClose,
                          nullptr);
    }
}

bool EscapeCloses(uint32_t f) {
    return (f & UI_DLG_CLOSE) && !(f & UI_DLG_NO_ESCAPE) && !PrefGetFlag(kPrefEscapeNeverCloses);
}

}  // namespace

void UiCtlDlgDrawCaption(HFrame frame, uint32_t flags, const FrRectF &outer) {
    const char16_t *title = FrGetNonclientText(frame);
    const char16_t *key = FrGetNonclientKeyText(frame);
    char16_t text[kCaptionChars];
    if (key && *key)
        StrPrintfW(text, kCaptionChars, u"%s  [%s]", title, key);
    else
        StrCopyW(text, title, kCaptionChars);
    if (!text[0])
        return;
    const float right = outer.right - ((flags & UI_DLG_CLOSE) ? 28.0f : 16.0f);
    const float rect[4] = {outer.left + 16, outer.top - kCaptionStrip, right, outer.top};
    FrAddText(frame, text, kFrTextToEnd, rect, kCaptionLayout, kCaptionFont, kCaptionTextFlags, kCaptionColor, nullptr,
              nullptr, kLayerCaption);
}

void UiCtlDlgUpdateEscapeKey(HFrame frame, uint32_t hasClose, uint32_t escapeAllowed) {
    if (hasClose && escapeAllowed && !PrefGetFlag(kPrefEscapeNeverCloses))
        FrAddHotkey(frame, kKeyIdEscape, 0);
    else
        FrRemoveHotkey(frame, kKeyIdEscape, 0);
}

uintptr_t UiCtlDlgProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    const uint32_t f = Effective(UiSkinFlags(msg));
    switch (msg->id) {
    case kFrMsgClassInit:
    case kFrMsgClassShutdown:
        UiSkinCloseListClass(msg->id, &g_dlg.closeBox);
        return FrDefProc(msg, value, out);
    case kFrMsgAttached:
        UiCtlDlgUpdateEscapeKey(frame, f & UI_DLG_CLOSE, !(f & UI_DLG_NO_ESCAPE));
        FrRegisterMsg(frame, UI_MSG_PREF_FLAG);
        FrInvalidateLayout(frame);  // the client area shrinks by the border
        break;
    case kFrMsgDetached:
        *msg->procData = 0;  // the tint goes with the entry
        break;
    case kFrMsgDraw:
        Draw(frame, f, UiSkinTint(msg), UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgInsets:
        if (auto *insets = static_cast<FrInsets *>(out))
            *insets = Insets(f);
        return 0;
    case kFrMsgHitTestFrame: {
        // Only a point inside the frame: the close box of a caption-less
        // dialog reaches above its top edge.
        const FrHitRecord *r = UiArg<kFrMsgHitTestFrame>(value);
        if (*r->result) {
            if (const uint32_t code = HitTest(f, r->x, r->y, r->width, r->height)) {
                *r->result = code;
                return 0;
            }
        }
        break;
    }
    case kFrMsgKeyDown:
        if (UiArg<kFrMsgKeyDown>(value)->key == kKeyIdEscape && EscapeCloses(f)) {
            FrClose(frame);
            if (!FrIsValid(frame))
                return 0;
        }
        break;
    case kFrMsgNonClient:
        if (UiSkinCloseChanged(UiArg<kFrMsgNonClient>(value)))
            FrInvalidateLayers(frame, Bit(kLayerClose));
        break;
    case kFrMsgMoveEnd:
    case kFrMsgResizeEnd:
        if (!(f & UI_DLG_NO_PLACE_NOTIFY)) {
            const HFrame placed = frame;
            FrPostUi<UI_MSG_DIALOG_PLACED>(&placed);
            if (!FrIsValid(frame))
                return 0;
        }
        break;
    case UI_MSG_PREF_FLAG:  // a flag preference changed (UI_MSG_PREF_FLAG_CHANGED elsewhere; docs/windows.md)
        if (const uint32_t *change = UiArg<UI_MSG_PREF_FLAG>(value); change && change[0] == kPrefEscapeNeverCloses)
            UiCtlDlgUpdateEscapeKey(frame, f & UI_DLG_CLOSE, !(f & UI_DLG_NO_ESCAPE));
        break;
    case UI_DLG_MSG_SET_TINT:
        UiSkinSetTint(msg, value);
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlMsgBoxProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = DlgMsgProc;
        break;
    case 70:  // the box asks for the procedures of its buttons and its text view
        if (auto *skin = static_cast<DlgMsgSkin *>(out)) {
            *skin = DlgMsgSkin{UiCtlBtnProc, UiCtlViewProc};
            return 0;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlViewProc;
        break;
    case kCtlViewMsgSkinProc:
        if (auto *skin = static_cast<uintptr_t *>(out)) {
            *skin = reinterpret_cast<uintptr_t>(UiCtlScrollProc);
            return 0;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
