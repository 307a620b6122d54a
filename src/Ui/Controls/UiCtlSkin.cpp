// The pieces every skin draws with.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {

// The tint's material: the colour texture blended over what lies beneath.
constexpr uint32_t kTintOp = 7, kTintStage = 18, kTintMaterialFlags = 0x3E0;
constexpr uint32_t kCloseFile = 134733;
constexpr uint32_t kHighlight = 134700, kHighlightSide = 32, kHighlightMode = 14, kHighlightFlags = 0x100000;

}  // namespace

// Positive insets grow the client rectangle outward on every side. A 100 x 50 client with left,
// bottom and right insets of 4 and a top inset of 20 gives {-4, -4, 104, 70}.
FrRectF UiSkinOuter(HFrame frame, const FrDrawParams *p) {
    const FrInsets in = FrGetInsets(frame);
    return {-in.left, -in.bottom, p->width + in.right, p->height + in.top};
}

void UiSkinNineGrid(HFrame frame, const FrRectF &r, uint32_t fileId, uint32_t width, uint32_t height, uint32_t mode,
                    uint32_t layer, HGrModel *out) {
    const FrQuadRect q{r.left, r.bottom, r.right, r.top};
    const FrTexSize size{width, height};
    FrAddNineGridThirds(frame, &q, FileIdName(fileId).name, &size, mode, 0, layer, out);
}

// The local texture handle is closed as soon as the material has been made from it, so the
// material is the one handle the caller has to close.
HGrMaterial UiSkinColorMaterial(uint32_t color) {
    HGrTexture texture = GrBuildColorTexture(color);
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &kTintOp, &kTintStage, nullptr, nullptr, kTintMaterialFlags, 0);
    HandleClose(HandleOf(texture));
    return material;
}

void UiSkinQuad(HFrame frame, const FrRectF &r, HGrMaterial material, uint32_t layer, HGrModel *out) {
    const FrQuadRect q{r.left, r.bottom, r.right, r.top};
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(frame, &q, material, &size, &origin, layer, out);
}

// Makes a texture and a material on each call and closes its own material handle once the quad is
// added. A skin that draws one colour repeatedly can keep a UiSkinColorMaterial and draw it with
// UiSkinQuad instead.
void UiSkinTintQuad(HFrame frame, const FrRectF &r, uint32_t color, uint32_t layer) {
    HGrMaterial material = UiSkinColorMaterial(color);
    UiSkinQuad(frame, r, material, layer, nullptr);
    HandleClose(HandleOf(material));
}

// Grows the element's own rectangle, which need not start at 0: {10, 10, 60, 30} with insets of 2
// gives {8, 8, 62, 32}.
FrRectF UiSkinElementOuter(HFrame frame, const FrElementParams *e) {
    const FrInsets in = FrGetInsets(frame);
    return {e->rect[0] - in.left, e->rect[1] - in.bottom, e->rect[2] + in.right, e->rect[3] + in.top};
}

void UiSkinHighlight(HFrame frame, const FrRectF &r, uint32_t layer) {
    const FrQuadRect q{r.left, r.bottom, r.right, r.top};
    const FrTexSize size{kHighlightSide, kHighlightSide};
    const FrPixelPos from{0, 0};
    FrAddTexture(frame, &q, FileIdName(kHighlight).name, &size, &from, &size, kHighlightMode, kHighlightFlags, layer,
                 nullptr);
}

// Both additions are ORed in, so a skin can add layout and text flags here but cannot clear one
// the control has set.
void UiSkinText(HFrame frame, const FrTextParams *t, uint32_t color, uint32_t addAlign, uint32_t addTextFlags,
                uint32_t layer) {
    FrAddText(frame, t->text, t->length, t->rect, t->align | addAlign, kFrStyleOwn, t->textFlags | addTextFlags,
              color, t->info, t->models, layer);
}

void UiSkinCloseListClass(uint32_t id, HFrameImageList *list) {
    if (id == kFrMsgClassInit) {
        ASSERTMSG(!*list, "UiCtlSkin: the close box's image list exists already");
        // When the assertion lets execution go on, the existing list is kept, because overwriting
        // the pointer would lose its handle.
        if (*list)
            return;
        // The 64 x 16 image has room for four cells of 16; the list takes three, matching the 0 to
        // 2 of UiSkinCloseCell.
        const FrCellSize cell{16, 16}, image{64, 16};
        *list = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &image, FileIdName(kCloseFile).name, 3);
    } else if (id == kFrMsgClassShutdown && *list) {
        HandleClose(HandleOf(*list));
        *list = nullptr;
    }
}

void UiSkinSetTint(const FrameMsg *msg, uintptr_t value) {
    const uint32_t *color = UiArg<UI_DLG_MSG_SET_TINT>(value);
    ASSERTMSG(color && msg->procData, "UiCtlSkin: a tint without a colour");
    // The asserted conditions are tested again, so a null colour or an entry without a data word
    // changes nothing. An equal colour returns here too, which spares a redraw when the same tint
    // is sent repeatedly.
    if (!color || !msg->procData || *msg->procData == *color)
        return;
    *msg->procData = *color;
    FrInvalidate(msg->frame);
}

void UiCtlSetTint(HFrame frame, uint32_t color) {
    // The message carries the address of the parameter, which lives only until this function
    // returns. UiSkinSetTint therefore copies the word and keeps no pointer.
    FrSendMsg(frame, UI_DLG_MSG_SET_TINT, UiWord<UI_DLG_MSG_SET_TINT>(&color), nullptr);
}

bool UiSkinCellButtonMessage(const UiSkinCellButton &b, const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgClassInit:
        ASSERTMSG(!*b.list, b.exists);
        if (!*b.list)
            *b.list =
                FrImgListCreateGrid(b.format, 7, b.stageFlags, &b.cell, &b.image, FileIdName(b.file).name, b.cells);
        // Both class messages report false although they were acted on, so the caller can still
        // pass them to the procedures beneath.
        return false;
    case kFrMsgClassShutdown:
        if (*b.list)
            HandleClose(HandleOf(*b.list));
        *b.list = nullptr;
        return false;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        // Only kind 0 is drawn, yet every kind is reported as answered; otherwise the control
        // beneath could draw its own parts over the cell. Without a list nothing is drawn.
        if (e->kind == 0 && *b.list) {
            const FrQuadRect q{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
            FrAddImgListImage(msg->frame, &q, *b.list, b.cellOf(msg), e->layer, static_cast<HGrModel *>(e->out));
        }
        return true;
    }
    case kFrMsgInsets:
        if (auto *in = static_cast<FrInsets *>(out))
            *in = FrInsets{0, 0, 0, 0};
        return true;
    default:
        return false;
    }
}
