// Image-list cell control: one cell of a frame image list on layer 5.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlDisplayInt.h"
#include "Engine/Controls/CtlInstance.h"

// The image list's own message that carries a record.
enum CtlImageListMsg : uint32_t {
    kCtlImageListMsgCell = 73,
};
VD_UI_PAYLOAD(kCtlImageListMsgCell, const CtlImageListCell *)

using namespace ctl_display;

namespace {

// The state behind one cell. The list handle is this control's own, taken with Second and given
// back with Release when it is replaced or the frame is detached. A cell of -1 means there is
// nothing to draw or measure.
struct CtlImageList : CCtlOwnDispatch<CtlImageList> {
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    HFrameImageList list = {};
    int32_t cell = -1;
};

void SetList(HFrame frame, CtlImageList *l, const CtlImageListCell *c) {
    ASSERTMSG(c->list, "CtlImageList: a null image list");
    if (!c->list)
        return;
    // The new handle is taken before the old one is released, so setting the list that is already
    // held cannot drop it in between.
    HFrameImageList second = Second(c->list);
    Release(&l->list);
    l->list = second;
    l->cell = c->cell;
    FrInvalidateLayers(frame, kMaskImage);
}

void HandleList(const FrameMsg *msg, CtlImageList *l, uintptr_t value, void *out) {
    switch (msg->id) {
    case 70: {
        ASSERTMSG(out, "CtlImageList: message 70 without an answer");
        // The answer carries a handle of its own, which whoever sent the message has to release.
        if (out)
            *static_cast<CtlImageListCell *>(out) = CtlImageListCell{Second(l->list), l->cell};
        return;
    }
    case 71:
        ASSERTMSG(out, "CtlImageList: message 71 without an answer word");
        if (out)
            *static_cast<uint32_t *>(out) = uint32_t(l->cell);
        return;
    case 72:
        ASSERTMSG(l->list, "CtlImageList: a cell without a list");
        // A cell number means nothing without a list, so it is dropped here rather than kept for a
        // later list.
        if (!l->list)
            return;
        l->cell = int32_t(value);
        FrInvalidateLayers(msg->frame, kMaskImage);
        return;
    case kCtlImageListMsgCell:
        SetList(msg->frame, l, UiArg<kCtlImageListMsgCell>(value));
        return;
    case kFrMsgDraw: {
        const auto *p = UiArg<kFrMsgDraw>(value);
        if (l->list && l->cell != -1 && (p->layers & kMaskImage)) {
            const FrQuadRect r{0, 0, p->width, p->height};
            FrAddImgListImage(msg->frame, &r, l->list, uint32_t(l->cell), kLayerImage, nullptr);
        }
        return;
    }
    case kFrMsgMeasure: {
        const auto *r = UiArg<kFrMsgMeasure>(value);
        // An empty control still answers, with a size of zero by zero.
        FrSize size{0, 0};
        if (l->list && l->cell != -1)
            FrImgListGetCellSize(l->list, &size.w, &size.h);
        *r->desired = size;
        return;
    }
    default:
        NotifyMouse(msg, value);  // press, hover and drag end; nothing else
        return;
    }
}

}  // namespace

uintptr_t CtlImageListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<CtlImageList>(msg, value, out);
}

uintptr_t CtlImageList::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached:
        FrSetMouseFlags(msg->frame, 0, 0xFFFFFFFFu);
        // The creation parameter may be null; the control then stays empty until message 73 brings
        // a list and a cell.
        if (const auto *c = reinterpret_cast<const CtlImageListCell *>(*UiArg<kFrMsgAttached>(value)))
            SetList(msg->frame, this, c);
        break;
    case kFrMsgDetached:
        Release(&list);
        break;
    default:
        HandleList(msg, this, value, out);
        break;
    }
    return FrDefProc(msg, value, out);
}

void CtlImageListSetImage(HFrame frame, HFrameImageList list, int32_t cell) {
    ASSERTMSG(list, "CtlImageList: a null image list");
    // The record lives on this stack frame for the length of the send. SetList takes its own
    // handle, so the caller keeps the one it passed in.
    const CtlImageListCell c{list, cell};
    FrSendMsg(frame, 73, reinterpret_cast<uintptr_t>(&c), nullptr);
}

void CtlImageListGetImage(HFrame frame, HFrameImageList *list, int32_t *cell) {
    // These values stand if nothing answers the message: a null list and cell -1.
    CtlImageListCell c{HFrameImageList{}, -1};
    FrSendMsg(frame, 70, 0, &c);
    // The handle in the answer passes to the caller, who must release it. A caller that wants just
    // the cell passes null, and the handle is released here.
    if (list)
        *list = c.list;
    else
        Release(&c.list);
    if (cell)
        *cell = c.cell;
}
