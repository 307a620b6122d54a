// The window classes' dispatch: a byte table from the frame message to the
// call that hands it to its handler.
#include "Ui/Controls/UiCtlInstance.h"

namespace {

using Call = void (*)(CUiCtl *object, uintptr_t data, void *out);

// The record a data word points to, null for a null word.
template <uint32_t Id>
auto *Payload(uintptr_t data) {
    return UiArg<FrMsgId(Id)>(data);
}

// The calls, one per handler in the class's table order; 0 is none.
#define VD_UICTL_DATA(Id, Handler)                                       \
    [](CUiCtl *o, uintptr_t data, void *) {                              \
        if (const auto *p = Payload<Id>(data))                           \
            o->Handler(*p);                                              \
    }
// Handlers of this form run even when the word is zero, unlike those above, because zero is a
// value here and not a missing record.
#define VD_UICTL_WORD(Handler) [](CUiCtl *o, uintptr_t data, void *) { o->Handler(data); }
// The position in this array is the number stored in kUiCtlCallOf. Message 8, for instance, reads
// entry 7 of the byte table, finds 6 and calls OnDraw. A handler added or moved here needs the
// byte table changed with it.
constexpr Call kCalls[] = {
    nullptr,
    VD_UICTL_DATA(kFrMsgUpdate, OnUpdate),
    VD_UICTL_DATA(kFrMsgTick, OnTick),
    VD_UICTL_DATA(kFrMsgDrawElement, OnDrawElement),
    VD_UICTL_DATA(kFrMsgChar, OnChar),
    [](CUiCtl *o, uintptr_t, void *out) {
        if (out)
            o->OnCloseQuery(*static_cast<uint32_t *>(out));
    },
    VD_UICTL_DATA(kFrMsgDraw, OnDraw),
    VD_UICTL_WORD(OnCreate),
    [](CUiCtl *o, uintptr_t, void *) { o->OnDestroy(); },
    VD_UICTL_WORD(OnEnableChanged),
    [](CUiCtl *o, uintptr_t, void *out) {
        if (out)
            o->OnInsets(*static_cast<FrInsets *>(out));
    },
    VD_UICTL_DATA(kFrMsgKeyDown, OnKeyDown),
    [](CUiCtl *o, uintptr_t, void *) { o->OnKeyMapChanged(); },
    VD_UICTL_DATA(kFrMsgLanguage, OnLanguage),
    VD_UICTL_DATA(kFrMsgMouseDown, OnMouseDown),
    VD_UICTL_WORD(OnHover),
    VD_UICTL_DATA(kFrMsgMouseMove, OnMouseMove),
    VD_UICTL_DATA(kFrMsgMouseUp, OnMouseUp),
    VD_UICTL_DATA(kFrMsgPosted, OnPosted),
    [](CUiCtl *o, uintptr_t data, void *) {
        // The record is the sender's to write in (its out pointer, its answer).
        if (auto *p = const_cast<FrNotifyRecord *>(Payload<kFrMsgNotifyChild>(data)))
            o->OnNotifyChild(*p);
    },
    [](CUiCtl *o, uintptr_t data, void *out) {
        // The record is checked but the answer word is not, so an OnNotify override must test its
        // second argument before writing to it.
        if (auto *p = const_cast<FrNotifyRecord *>(Payload<kFrMsgNotifyOwn>(data)))
            o->OnNotify(*p, static_cast<uintptr_t *>(out));
    },
    VD_UICTL_DATA(kFrMsgMoved, OnMoved),
    VD_UICTL_DATA(kFrMsgRender, OnRender),
    VD_UICTL_DATA(kFrMsgCachedDraw, OnCachedDraw),
    VD_UICTL_WORD(OnShowChanged),
    VD_UICTL_DATA(kFrMsgArranged, OnArranged),
    VD_UICTL_DATA(kFrMsgMeasure, OnMeasure),
    VD_UICTL_DATA(kFrMsgTextDecoded, OnTextDecoded),
    VD_UICTL_DATA(kFrMsgTimer, OnTimer),
};
#undef VD_UICTL_DATA
#undef VD_UICTL_WORD
// These checks catch a wrong number of entries, not two entries in the wrong order.
static_assert(sizeof kCalls / sizeof kCalls[0] == 29, "28 handler calls and none");
static_assert(sizeof kUiCtlCallOf == 67, "one entry a frame message 1..67");

}  // namespace

uintptr_t UiCtlInstanceDispatch(CUiCtl *object, const FrameMsg *msg, uintptr_t data, void *out) {
    // Unsigned arithmetic covers both ends with one comparison: message 0 wraps to a huge index
    // and fails, 1 and 67 give 0 and 66 and pass, 68 gives 67 and fails.
    const uint32_t index = msg->id - 1;
    if (index < sizeof kUiCtlCallOf) {
        if (const uint8_t call = kUiCtlCallOf[index])
            kCalls[call](object, data, out);
    }
    return FrDefProc(msg, data, out);
}

// The downcast holds because UiCtlInstance asserts at compile time that its class derives from
// CUiCtl.
uintptr_t CUiCtl::Dispatch(CCtl *self, const FrameMsg *msg, uintptr_t data, void *out) {
    return UiCtlInstanceDispatch(static_cast<CUiCtl *>(self), msg, data, out);
}

void UiLayoutMeasure(CCtl *object, const FrMeasureRecord &measure) {
    ctl_detail::MeasureLayout(object, measure);
}

void UiMeasureTakeAll(const FrMeasureRecord &measure) {
    if (measure.desired)
        *measure.desired = FrSize{measure.width, measure.height};
}

// A press of another button sends nothing. A press flagged as a double click sends only the double
// code, not the single one as well.
void UiRowPressNotify(HFrame row, const FrMouseMsg &press) {
    if (press.button == 0)
        FrNotifyParent(row, press.doubleClick ? kUiRowNotifyDoublePressed : kUiRowNotifyPressed, 0, nullptr);
}

void UiLayoutArrange(CCtl *object, const FrArrangedMsg &arranged) {
    ctl_detail::ArrangeLayout(object, arranged);
}
