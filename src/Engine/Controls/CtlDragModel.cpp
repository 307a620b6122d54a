// Drag model: the frame that follows the pointer while a 3D model is
// dragged. It shows one model of its own and takes no part in hit tests, so
// the frame under it stays the drop target.
//
// The model goes to content layer 4, and the draw tests layer 4's bit: the
// content module takes models only for layers it is rebuilding, so the layer
// drawn into and the layer tested must be the same one.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlDisplayInt.h"
#include "Engine/Controls/CtlSelect.h"

// The drag model's own message that carries a record.
enum CtlDragModelMsg : uint32_t {
    kCtlDragModelMsgModel = 70,
};
VD_UI_PAYLOAD(kCtlDragModelMsgModel, const HGrModel *)

namespace {

constexpr uint32_t kLayerModel = 4;
constexpr uint32_t kMaskModel = 1u << kLayerModel;

struct DragModel {
    HGrModel model = nullptr;  // owned: a second handle on the caller's model
};

DragModel *DragModelGet(const FrameMsg *msg) {
    return reinterpret_cast<DragModel *>(*msg->procData);
}

HGrModel ModelOf(const HGrModel *word) {
    return word ? *word : HGrModel{};
}

}  // namespace

uintptr_t CtlDragModelProc(const FrameMsg *msg, uintptr_t value, void *) {
    switch (msg->id) {
    case kFrMsgAttached: {
        ASSERTMSG(*msg->procData == 0, "CtlDragModel: created twice");
        if (*msg->procData)
            return 0;
        auto *d = new (MEM_ALLOC(sizeof(DragModel), 0)) DragModel();
        *msg->procData = reinterpret_cast<uintptr_t>(d);
        FrSetMouseFlags(msg->frame, 0, 0xFFFFFFFFu);
        const auto *word = reinterpret_cast<const HGrModel *>(*UiArg<kFrMsgAttached>(value));
        d->model = ctl_display::Second(ModelOf(word));
        return 0;
    }
    case kFrMsgDetached:
        if (DragModel *d = DragModelGet(msg)) {
            ctl_display::Release(&d->model);
            d->~DragModel();
            MemFree(d);
        }
        *msg->procData = 0;
        return 0;
    default:
        break;
    }
    if (!msg->procData || !*msg->procData)
        return 0;
    DragModel *d = DragModelGet(msg);
    switch (msg->id) {
    case kFrMsgDraw:
        if (d->model && (UiArg<kFrMsgDraw>(value)->layers & kMaskModel))
            FrAddModels(msg->frame, 1, &d->model, kLayerModel);
        return 0;
    case kCtlDragModelMsgModel: {
        const auto *word = UiArg<kCtlDragModelMsgModel>(value);
        ASSERTMSG(word, "CtlDragModel: no model word");
        if (!word)
            return 0;
        // The second handle first: the new model may be the one shown.
        const HGrModel next = ctl_display::Second(*word);
        ctl_display::Release(&d->model);
        d->model = next;
        FrInvalidate(msg->frame);
        return 0;
    }
    default:
        return 0;
    }
}
