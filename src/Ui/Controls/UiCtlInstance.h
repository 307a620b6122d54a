// The product's windows as classes: a window class derives from CUiCtl,
// overrides the virtual handlers of the frame messages it cares about, and
// is bound to its frame by UiCtlInstance<T>::Proc (the proc to create the
// frame with, FrCreate, or to push, FrPushProc).
//
// The binding is the controls' (Engine/Controls/CtlInstance.h): the object
// is made on message 9 and kept in the proc entry's data word, deleted after
// message 11, named by kProcName, based on kBaseProc, and found with
// CtlInstanceOf<T>(frame). What CUiCtl adds is the dispatch: the message
// number indexes a byte table that picks one of the handlers below (or
// none), the handler gets its argument, and the message then always goes on
// to the procs below (FrDefProc), once.
//
//   handler (table order)                 frame message    argument
//   OnUpdate                              60 (broadcast)   data
//   OnTick                                61 (broadcast)   data
//   OnDrawElement                         1                data
//   OnChar                                3                data
//   OnCloseQuery                          7                out (the veto word)
//   OnDraw                                8                data
//   OnCreate                              9                data (pointer to the param word)
//   (reserved)                            none
//   OnDestroy                             11               none
//   OnEnableChanged                       12               data
//   OnInsets                              19               out
//   (reserved, twice)                     none
//   OnKeyDown                             30               data
//   OnKeyMapChanged                       63 (broadcast)   none
//   OnLanguage                            64 (broadcast)   data
//   OnMouseDown                           34               data
//   OnHover                               35               data
//   OnMouseMove                           42               data
//   OnMouseUp                             44               data
//   OnPosted                              66 (broadcast)   data (network-client notification)
//   OnNotifyChild                         46               data
//   OnNotify                              47               data and out (the answer word)
//   OnMoved                               48               data
//   OnRender                              67 (broadcast)   data
//   OnCachedDraw                          49               data
//   OnShowChanged                         50               data
//   OnArranged                            51               data
//   OnMeasure                             52               data
//   OnTextDecoded                         54               data
//   OnTimer                               55               data
//
// A handler whose data is a record takes it by reference and is not called
// when the word is null; the raw ones take the word. The defaults do
// nothing. A window that keeps a layout (the object's `layout`) answers 51
// and 52 through it with UiLayoutArrange and UiLayoutMeasure.
//
// Beside the table a class may still name the binding's handlers of the
// frame messages the table has none for (OnInitialize for 10, once the frame
// is complete; OnKeyUp, OnWheel, the drag messages, OnRenderDone), and
// answer its own control and UI messages (70 and up) with
//   bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out)
// returning true when it answered: such a message then goes no further.
// A message that finds no object (before 9, after 11, the class messages)
// is neither dispatched nor passed on.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Engine/Controls/CtlInstance.h"

// The dispatch's byte table: frame message 1..67 -> the call of its
// handler, 1..28 in the class's table order; 0 for none.
inline constexpr uint8_t kUiCtlCallOf[67] = {
    3, 0, 4, 0, 0, 0, 5, 6, 7, 0,          // 1..10
    8, 9, 0, 0, 0, 0, 0, 0, 10, 0,         // 11..20
    0, 0, 0, 0, 0, 0, 0, 0, 0, 11,         // 21..30
    0, 0, 0, 14, 15, 0, 0, 0, 0, 0,        // 31..40
    0, 16, 0, 17, 0, 19, 20, 21, 23, 24,   // 41..50
    25, 26, 0, 27, 28, 0, 0, 0, 0, 1,      // 51..60
    2, 0, 12, 13, 0, 18, 22,               // 61..67
};

class CUiCtl : public CCtl {
public:
    virtual void OnUpdate(const FrUpdateMsg &) {}
    virtual void OnTick(const FrTickMsg &) {}
    virtual void OnDrawElement(const FrElementParams &) {}
    virtual void OnChar(const uint32_t &) {}
    virtual void OnCloseQuery(uint32_t &) {}
    virtual void OnDraw(const FrDrawParams &) {}
    virtual void OnCreate(uintptr_t) {}
    virtual void Reserved1() final {}
    virtual void OnDestroy() {}
    virtual void OnEnableChanged(uintptr_t) {}
    virtual void OnInsets(FrInsets &) {}
    virtual void Reserved2(uintptr_t) final {}
    virtual void Reserved3(uintptr_t) final {}
    virtual void OnKeyDown(const FrKeyMsg &) {}
    virtual void OnKeyMapChanged() {}
    virtual void OnLanguage(const FrLanguageMsg &) {}
    virtual void OnMouseDown(const FrMouseMsg &) {}
    virtual void OnHover(uintptr_t) {}
    virtual void OnMouseMove(const FrMouseMsg &) {}
    virtual void OnMouseUp(const FrMouseMsg &) {}
    virtual void OnPosted(const FrPostedMsg &) {}
    virtual void OnNotifyChild(FrNotifyRecord &) {}
    virtual void OnNotify(FrNotifyRecord &, uintptr_t *) {}
    virtual void OnMoved(const FrMovedMsg &) {}
    virtual void OnRender(const FrRenderMsg &) {}
    virtual void OnCachedDraw(const FrCachedDrawMsg &) {}
    virtual void OnShowChanged(uintptr_t) {}
    virtual void OnArranged(const FrArrangedMsg &) {}
    virtual void OnMeasure(const FrMeasureRecord &) {}
    virtual void OnTextDecoded(const FrTextDecodedMsg &) {}
    virtual void OnTimer(const FrTimerMsg &) {}

    // The binding's dispatch (UiCtlInstanceDispatch) and the messages it has
    // a handler for.
    static uintptr_t Dispatch(CCtl *self, const FrameMsg *msg, uintptr_t data, void *out);
    static bool Dispatches(uint32_t id) { return id - 1 < sizeof kUiCtlCallOf && kUiCtlCallOf[id - 1] != 0; }
};

// Calls the object's handler of the message (none for messages 1..67
// without one and for every message outside 1..67), then passes the message
// on with FrDefProc (message, data, out) and returns what that returns.
uintptr_t UiCtlInstanceDispatch(CUiCtl *object, const FrameMsg *msg, uintptr_t data, void *out);

// Asks the object's layout for the size its children need in the available
// size; when the width or the height is non-zero writes both to the
// message's out size, else leaves it to the frame system's own measuring.
void UiLayoutMeasure(CCtl *object, const FrMeasureRecord &measure);
// Places the object's layout in the rectangle of the arranged message.
void UiLayoutArrange(CCtl *object, const FrArrangedMsg &arranged);
// The measure of a window that fills whatever it is given: the whole
// available size.
void UiMeasureTakeAll(const FrMeasureRecord &measure);
// The press of a list row: a left press tells the row's parent 7, a double
// press 8 (the codes every list reads from its rows).
inline constexpr uint32_t kUiRowNotifyPressed = 7, kUiRowNotifyDoublePressed = 8;
void UiRowPressNotify(HFrame row, const FrMouseMsg &press);

namespace uictl_detail {

// T's handler of a name overrides CUiCtl's, never hides it with another
// parameter list (such a handler would never be called).
#define VD_UICTL_OVERRIDES(Name, ...)                                                                      \
    static_assert(!requires { &T::Name; } || std::is_convertible_v<decltype(&T::Name), void (T::*)(__VA_ARGS__)>, \
                  #Name " does not override the handler of its message: see UiCtlInstance.h")
template <class T>
constexpr bool Checked() {
    VD_UICTL_OVERRIDES(OnUpdate, const FrUpdateMsg &);
    VD_UICTL_OVERRIDES(OnTick, const FrTickMsg &);
    VD_UICTL_OVERRIDES(OnDrawElement, const FrElementParams &);
    VD_UICTL_OVERRIDES(OnChar, const uint32_t &);
    VD_UICTL_OVERRIDES(OnCloseQuery, uint32_t &);
    VD_UICTL_OVERRIDES(OnDraw, const FrDrawParams &);
    VD_UICTL_OVERRIDES(OnCreate, uintptr_t);
    VD_UICTL_OVERRIDES(OnDestroy);
    VD_UICTL_OVERRIDES(OnEnableChanged, uintptr_t);
    VD_UICTL_OVERRIDES(OnInsets, FrInsets &);
    VD_UICTL_OVERRIDES(OnKeyDown, const FrKeyMsg &);
    VD_UICTL_OVERRIDES(OnKeyMapChanged);
    VD_UICTL_OVERRIDES(OnLanguage, const FrLanguageMsg &);
    VD_UICTL_OVERRIDES(OnMouseDown, const FrMouseMsg &);
    VD_UICTL_OVERRIDES(OnHover, uintptr_t);
    VD_UICTL_OVERRIDES(OnMouseMove, const FrMouseMsg &);
    VD_UICTL_OVERRIDES(OnMouseUp, const FrMouseMsg &);
    VD_UICTL_OVERRIDES(OnPosted, const FrPostedMsg &);
    VD_UICTL_OVERRIDES(OnNotifyChild, FrNotifyRecord &);
    VD_UICTL_OVERRIDES(OnNotify, FrNotifyRecord &, uintptr_t *);
    VD_UICTL_OVERRIDES(OnMoved, const FrMovedMsg &);
    VD_UICTL_OVERRIDES(OnRender, const FrRenderMsg &);
    VD_UICTL_OVERRIDES(OnCachedDraw, const FrCachedDrawMsg &);
    VD_UICTL_OVERRIDES(OnShowChanged, uintptr_t);
    VD_UICTL_OVERRIDES(OnArranged, const FrArrangedMsg &);
    VD_UICTL_OVERRIDES(OnMeasure, const FrMeasureRecord &);
    VD_UICTL_OVERRIDES(OnTextDecoded, const FrTextDecodedMsg &);
    VD_UICTL_OVERRIDES(OnTimer, const FrTimerMsg &);
    static_assert(!requires { &T::OnNotifyOwn; }, "message 47's handler is OnNotify(record, answer)");
    return true;
}
#undef VD_UICTL_OVERRIDES

}  // namespace uictl_detail

// The binding of a window class T: UiCtlInstance<T>::Proc.
template <class T>
struct UiCtlInstance {
    static_assert(std::is_base_of_v<CUiCtl, T>, "a window class derives from CUiCtl");
    static_assert(uictl_detail::Checked<T>());
    static constexpr FrProc Proc = &CtlInstanceProc<T>;
};

// The binding behind a public proc function that wraps it: the wrapper is
// the proc the frames are made with, the one the frame tree lists, so it
// takes T's name at its first use in the frame system's life (the class
// message 5, which a reset frame system sends again) and the captures and
// input scripts find those frames by it.
//
//   uintptr_t CrNameProc(const FrameMsg *m, uintptr_t v, void *o) {
//       return UiCtlNamedProc<CrName, CrNameProc>(m, v, o);
//   }
template <class T, FrProc Wrapper>
uintptr_t UiCtlNamedProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(Wrapper, T::kProcName);
    return UiCtlInstance<T>::Proc(msg, value, out);
}
