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
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSelect.h"

// The drag model's own message that carries a record.
enum CtlDragModelMsg : uint32_t {
    kCtlDragModelMsgModel = 70,
};
VD_UI_PAYLOAD(kCtlDragModelMsgModel, const HGrModel *)

namespace {

constexpr uint32_t kLayerModel = 4;
constexpr uint32_t kMaskModel = 1u << kLayerModel;

// The drag model answers its own messages and passes nothing on.
struct DragModel : CCtlOwnDispatch<DragModel> {
    static constexpr bool kPassesOnWithoutObject = false;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    HGrModel model = nullptr;  // owned: a second handle on the caller's model
};

HGrModel ModelOf(const HGrModel *word) {
    return word ? *word : HGrModel{};
}

}  // namespace

uintptr_t CtlDragModelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<DragModel>(msg, value, out);
}

uintptr_t DragModel::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *) {
    DragModel *d = this;
    switch (msg->id) {
    case kFrMsgAttached: {
        FrSetMouseFlags(msg->frame, 0, 0xFFFFFFFFu);
        const auto *word = reinterpret_cast<const HGrModel *>(*UiArg<kFrMsgAttached>(value));
        model = ctl_display::Second(ModelOf(word));
        return 0;
    }
    case kFrMsgDetached:
        ctl_display::Release(&model);
        return 0;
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
