// The small toggle on a pet's row that opens and closes the pet's
// commander window: a check button of 20 x 20 whose face shows the checked
// state, with the commander number as its label.
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrNames.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtArtInt.h"

namespace pt_commander_btn {

constexpr PtArtDef kFaces{{20, 20}, {64, 32}, 2, 229442, 17, 7, 18};
constexpr PtArtDef kHover{{32, 32}, {32, 32}, 1, 134700, 21, 14, 0x100000};
constexpr uint32_t kFaceOn = 1, kFaceOff = 0;
constexpr uint32_t kLayerHover = 2, kLayerLabel = 6;
constexpr float kSide = 20.0f;
// Shared by every button of this class: opened at class init, closed at class shutdown. DrawFace
// tests each list before use, so an image list that is null is simply not drawn.
PtArt g_faces, g_hover;

// The face goes to the layer and model slot the element names, the hover image to its own fixed
// layer over the same rectangle.
void DrawFace(HFrame frame, const FrElementParams &e) {
    const FrQuadRect q{e.rect[0], e.rect[1], e.rect[2], e.rect[3]};
    // Any nonzero checked state picks image 1, zero picks image 0.
    if (g_faces.list)
        FrAddImgListImage(frame, &q, g_faces.list, CtlMsg72Get(frame) ? kFaceOn : kFaceOff, e.layer,
                          static_cast<HGrModel *>(e.out));
    if (g_hover.list && FrIsMouseOver(frame))
        FrAddImgListImage(frame, &q, g_hover.list, 0, kLayerHover, nullptr);
}

void DrawLabel(HFrame frame, const FrTextParams &t) {
    if (t.control & 1)
        return;  // the flash phase hides the label
    // Disabled is tested first and wins: a disabled button under the mouse keeps the grey label.
    uint32_t colour = kPtCommanderLabelColour;
    if (!FrIsEnabled(frame))
        colour = kPtCommanderLabelDisabled;
    else if (FrIsMouseOver(frame))
        colour = kPtCommanderLabelOver;
    // Only the first two coordinates move: {0, 0, 20, 20} becomes {1, 1, 20, 20}, leaving 19 x 19
    // for the text.
    const float rect[4] = {t.rect[0] + 1.0f, t.rect[1] + 1.0f, t.rect[2], t.rect[3]};
    FrAddText(frame, t.text, t.length, rect, t.align, kFrStyleOwn, t.textFlags, colour, t.info, t.models, kLayerLabel);
}

}  // namespace pt_commander_btn

// Cases that return 0 end the message here; those that break also pass it on to FrDefProc.
uintptr_t PtAgentCommanderBtnProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_commander_btn;
    switch (msg->id) {
    case kFrMsgQueryBase: {
        // The check bit is ORed in so that the style bits already set survive.
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        q->baseProc = CtlBtnProc;
        *q->style |= kCtlBtnCheck;
        break;
    }
    case kFrMsgClassInit:
        FrNameProc(PtAgentCommanderBtnProc, "PtAgentCommanderBtn");
        g_faces.Open(kFaces, "PtAgentCommanderBtn");
        g_hover.Open(kHover, "PtAgentCommanderBtn");
        break;
    case kFrMsgClassShutdown:
        g_faces.Close();
        g_hover.Close();
        break;
    case kFrMsgDrawElement:
        // The face is the whole button: no box beside it.
        if (const FrElementParams *e = UiArg<kFrMsgDrawElement>(value); e && e->kind == 0)
            DrawFace(msg->frame, *e);
        // Element kinds other than 0 also stop here, undrawn.
        return 0;
    case kFrMsgInsets:
        if (auto *insets = static_cast<FrInsets *>(out))
            *insets = {0.0f, 0.0f, 0.0f, 0.0f};
        return 0;
    case kFrMsgMeasure:
        // Without a place for the desired size, the query falls through to FrDefProc.
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            *m->desired = {kSide, kSide};
            return 0;
        }
        break;
    case kPtCommanderBtnMsgLabel:
        if (const FrTextParams *t = UiArg<kPtCommanderBtnMsgLabel>(value))
            DrawLabel(msg->frame, *t);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
