// The product's buttons: the framed push button and the check box over the
// controls' button, and the flat button over the framed one.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Ui/Controls/UiCtlSkinInt.h"

// The button's messages the skins answer.
enum UiBtnMsg : uint32_t {
    kUiBtnMsgLabel = 79,         // draw the label
    kUiBtnMsgCheckMetrics = 80,  // out: CtlBtnBoxMetrics
};
VD_UI_PAYLOAD(kUiBtnMsgLabel, const FrTextParams *)

namespace {

// Style 0x20000: a framed push button; the control draws no check box then.
constexpr uint32_t kFramed = kCtlBtnNoBox;
// Buttons that answer Enter have a face of their own.
constexpr uint32_t kEnterStyles = kCtlBtnEnter | kCtlBtnEnterPlain;

enum : uint32_t { kPartBackground = 0, kPartCheck = 1 };
constexpr uint32_t kLabelLayer = 6;
constexpr uint32_t kLabelTextFlags = 0x40;
constexpr uint32_t kLabelColor = 0xFFFFFFFF, kLabelGrey = 0xFFA0A0A0;

// Background nine-grids (32 x 32) by look and state.
struct Faces {
    uint32_t disabled, rest, down;  // down: pushed or checked
};
constexpr Faces kAlternateFaces{134707, 134709, 134708};
// Enter and normal buttons share the disabled face; they differ only at rest and down.
constexpr Faces kEnterFaces{134703, 134702, 195338};
constexpr Faces kNormalFaces{134703, 134705, 134704};
constexpr uint32_t kFaceSide = 32;

// Insets, and how they move while the button is down (the label shifts).
struct InsetRule {
    // The second set is added to the first; it does not replace it.
    FrInsets rest, down;
};
// Down gives left 11, bottom 10, right 9, top 10. Each opposite pair still sums to 20, so the
// label keeps its room and only moves one unit right and one down.
constexpr InsetRule kNormalInsets{{10, 11, 10, 9}, {1, -1, -1, 1}};
// Down gives {6, 4, 8, 7}: the label moves one unit down and not sideways.
constexpr InsetRule kAlternateInsets{{6, 5, 8, 6}, {0, -1, 0, 1}};

// The check images: six 21 x 21 cells of a 128 x 32 texture.
constexpr uint32_t kChecksFile = 134699;
// The values are cell indices in the image list, so their order must match the order of the cells
// in the texture.
enum : uint32_t {
    kCellUnchecked = 0,
    kCellUncheckedDown = 1,
    kCellChecked = 2,
    kCellCheckedDown = 3,
    kCellCheckedDisabled = 4,
    kCellUncheckedDisabled = 5,
};
constexpr CtlBtnBoxMetrics kCheckMetrics{18, 18, 4};

// The flat button.
constexpr uint32_t kFlatDown = 134698, kFlatOver = 134696;
constexpr uint32_t kFlatMark = 157942, kFlatMarkLayer = 4;
constexpr InsetRule kFlatInsets{{10, 10, 10, 10}, {2, -2, -2, 2}};
constexpr CtlBtnBoxMetrics kFlatMetrics{32, 32, 8};

struct BtnSkin {
    HFrameImageList checks = nullptr;  // from the first use of the proc to the last frame's end
};
BtnSkin g_btn;

struct ButtonState {
    bool enabled, pushed, checked;
};
// Read afresh from the frame and the control at each use; nothing is cached here that could go
// stale between a state change and the next draw.
ButtonState StateOf(HFrame frame) {
    return {FrIsEnabled(frame) != 0, CtlMsg73Get(frame) != 0, CtlMsg72Get(frame) != 0};
}

// The alternate flag wins over the Enter styles, and disabled wins over pushed or checked.
uint32_t FaceOf(HFrame frame, uint32_t flags, const ButtonState &s) {
    const Faces &faces = (flags & kUiBtnAlternate)          ? kAlternateFaces
                         : FrTestStyle(frame, kEnterStyles) ? kEnterFaces
                                                            : kNormalFaces;
    if (!s.enabled)
        return faces.disabled;
    return (s.pushed || s.checked) ? faces.down : faces.rest;
}

// Disabled is tested first, so a pushed state no longer matters then. An enabled box that is
// checked and pushed gives cell 3, and cell 2 once let go.
uint32_t CheckCell(const ButtonState &s) {
    if (!s.enabled)
        return s.checked ? kCellCheckedDisabled : kCellUncheckedDisabled;
    if (s.pushed)
        return s.checked ? kCellCheckedDown : kCellUncheckedDown;
    return s.checked ? kCellChecked : kCellUnchecked;
}

FrInsets Shifted(const InsetRule &rule, bool down) {
    if (!down)
        return rule.rest;
    // Members are summed in the order left, bottom, right, top, the order in which the rules above
    // are written.
    return {rule.rest.left + rule.down.left, rule.rest.bottom + rule.down.bottom, rule.rest.right + rule.down.right,
            rule.rest.top + rule.down.top};
}

void DrawFace(HFrame frame, uint32_t flags, const FrElementParams *e) {
    const ButtonState s = StateOf(frame);
    const FrRectF r = UiSkinElementOuter(frame, e);
    UiSkinNineGrid(frame, r, FaceOf(frame, flags, s), kFaceSide, kFaceSide, 7, e->layer,
                   static_cast<HGrModel *>(e->out));
    if (FrIsMouseOver(frame))
        UiSkinHighlight(frame, r, e->layer);
}

void DrawLabel(HFrame frame, const FrTextParams *t) {
    // Bit 0 of the request greys the label (the control's flash phase).
    const uint32_t color = (!FrIsEnabled(frame) || (t->control & 1)) ? kLabelGrey : kLabelColor;
    UiSkinText(frame, t, color, 0, kLabelTextFlags, kLabelLayer);
}

// The type of the second argument decides what is written through the untyped out, so it must be
// the type the message's sender expects. A null out is left alone.
void Answer(void *out, const CtlBtnBoxMetrics &metrics) {
    if (auto *m = static_cast<CtlBtnBoxMetrics *>(out))
        *m = metrics;
}

void Answer(void *out, const FrInsets &insets) {
    if (auto *in = static_cast<FrInsets *>(out))
        *in = insets;
}

}  // namespace

// Skin over the control's button: it draws the face, the check cell and the label, and answers
// insets and box metrics from the tables above. What ends in a break goes on to the default
// handling, what returns 0 does not.
uintptr_t UiCtlBtnProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    const uint32_t flags = UiSkinFlags(msg);
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlBtnProc;
        break;
    case kFrMsgClassInit: {
        ASSERTMSG(!g_btn.checks, "UiCtlBtn: the check images exist already");
        // An existing list is kept; creating another over it would lose the only handle to the
        // first.
        if (g_btn.checks)
            break;
        const FrCellSize cell{21, 21}, image{128, 32};
        // Six cells of 21 take 126 of the texture's 128 columns, so they fit in a single row.
        g_btn.checks = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &image, FileIdName(kChecksFile).name, 6);
        break;
    }
    case kFrMsgClassShutdown:
        if (g_btn.checks)
            HandleClose(HandleOf(g_btn.checks));
        // Cleared so that a later class start passes the check above and loads the images again.
        g_btn.checks = nullptr;
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        if (e->kind == kPartBackground) {
            // A button without a frame shows only its check image and label.
            if (FrTestStyle(frame, kFramed))
                DrawFace(frame, flags, e);
            return 0;
        }
        // Without the image list the element falls through to the default handling.
        if (e->kind == kPartCheck && g_btn.checks) {
            const FrQuadRect q{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
            FrAddImgListImage(frame, &q, g_btn.checks, CheckCell(StateOf(frame)), e->layer,
                              static_cast<HGrModel *>(e->out));
            return 0;
        }
        break;
    }
    case kFrMsgInsets:
        // A button without a frame keeps the caller's insets.
        if (FrTestStyle(frame, kFramed)) {
            const ButtonState s = StateOf(frame);
            // Checked counts as down, so a checked button keeps its label shifted after the mouse
            // lets go. Enter buttons use the normal rule, as only their faces differ.
            Answer(out, Shifted((flags & kUiBtnAlternate) ? kAlternateInsets : kNormalInsets, s.pushed || s.checked));
        }
        return 0;
    case kFrMsgMeasure: {
        // The default handling runs first because it supplies the width that is then raised.
        const uintptr_t r = FrDefProc(msg, value, out);
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        if (FrIsValid(frame) && m->desired) {
            // These are lower bounds: a desired width of 84 becomes 100, and 130 stays. With both
            // flags set, 100 is used.
            if (flags & kUiBtnMinWidth100)
                m->desired->w = std::max(m->desired->w, 100.0f);
            else if (flags & kUiBtnMinWidth120)
                m->desired->w = std::max(m->desired->w, 120.0f);
        }
        return r;
    }
    case kUiBtnMsgLabel:
        DrawLabel(frame, UiArg<kUiBtnMsgLabel>(value));
        return 0;
    case kUiBtnMsgCheckMetrics:
        Answer(out, kCheckMetrics);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// Sits on the framed button's procedure and replaces only the background, the check mark, the
// insets and the box metrics. Labels and minimum widths have no case here and are left to the
// base.
uintptr_t UiCtlBtnFlatProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlBtnProc;
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        if (e->kind == kPartBackground) {
            const ButtonState s = StateOf(frame);
            // Pushed wins over mouse-over. At rest the face is 0 and nothing is drawn, which is
            // what makes the button flat.
            const uint32_t face = s.pushed ? kFlatDown : FrIsMouseOver(frame) ? kFlatOver : 0;
            if (face)
                UiSkinNineGrid(frame, UiSkinElementOuter(frame, e), face, kFaceSide, kFaceSide, 7, e->layer,
                               static_cast<HGrModel *>(e->out));
            return 0;
        }
        if (e->kind == kPartCheck) {
            if (StateOf(frame).checked) {
                const FrQuadRect q{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
                // Only the 32 x 32 part at the origin of the 64 x 64 texture is shown.
                const FrTexSize size{64, 64}, part{32, 32};
                const FrPixelPos from{0, 0};
                FrAddTexture(frame, &q, FileIdName(kFlatMark).name, &size, &from, &part, 7, 0, kFlatMarkLayer,
                             static_cast<HGrModel *>(e->out));
            }
            // Returned for an unchecked button too, so that the base does not draw its own check
            // cell in place of the missing mark.
            return 0;
        }
        break;
    }
    case kFrMsgInsets:
        // Only pushed shifts the label here, unlike the framed button, since checked has its own
        // mark. Down gives {12, 8, 8, 12}: two units right and two down, at an unchanged size.
        Answer(out, Shifted(kFlatInsets, StateOf(frame).pushed));
        return 0;
    case kUiBtnMsgCheckMetrics:
        Answer(out, kFlatMetrics);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
