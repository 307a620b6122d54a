// Window objects bound to frames.
//
// CtlInstanceProc<T> is a frame procedure that owns one object of T (a class
// derived from CCtl) per frame: the object is created on message 9, kept in
// the procedure entry's data word and destroyed on message 11. T supplies
// only the handlers it needs; each is found at compile time by its name:
//
//   kProcName              a static name of the window class: the frame
//                          tree's descriptions name its frames so
//   OnCreate(value)        after construction, with message 9's value (a
//                          pointer to the word holding this procedure's param)
//   InitLayout(layout)     CCtl's one virtual, once after OnCreate
//   On<Message>(value)     one per message below, named after kFrMsg<Message>
//   OnArranged(value)      replaces the layout's arrange (message 51)
//   OnMeasure(value)       replaces the layout's measure (message 52)
//   OnMessage(msg, value, out)  everything else: control and UI messages and
//                          the frame messages without a handler of their own
//
// Every message is passed on to the procedures below afterwards, except
// that the layout's measure answer is final.
#pragma once

#include <new>
#include <type_traits>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrNames.h"

namespace ctl_detail {

// The frame messages with a handler of their own.
// clang-format off
#define VD_CTL_HANDLERS(X)                                                                                        \
    X(DrawElement) X(Char) X(CloseQuery) X(Draw) X(EnableChanged) X(Insets) X(KeyDown) X(MouseDown) X(Hover)      \
    X(DragEnd) X(DragMove) X(Drop) X(DropTarget) X(DragOver) X(MouseMove) X(MouseUp) X(NotifyChild) X(NotifyOwn) \
    X(Moved) X(CachedDraw) X(ShowChanged) X(TextDecoded) X(Timer) X(Update) X(Tick) X(KeyMapChanged) X(Language) \
    X(HoverFrame) X(Posted) X(Render)
// clang-format on

// Calls T's handler for message id when T has one; false when id has no
// handler of its own.
template <class T>
bool CallHandler(T *self, uint32_t id, uintptr_t value) {
    switch (id) {
#define VD_CTL_CASE(Name)                                              \
    case kFrMsg##Name:                                                 \
        if constexpr (requires(T & t, uintptr_t v) { t.On##Name(v); }) \
            self->On##Name(value);                                     \
        return true;
        VD_CTL_HANDLERS(VD_CTL_CASE)
#undef VD_CTL_CASE
    default:
        return false;
    }
}

// Message 9 and 11's shared checks, out of line.
void CheckEmptyWord(const FrameMsg *msg);
void CheckStored(const FrameMsg *msg, const CCtl *object);
void CheckWordForOther(const FrameMsg *msg);
void ArrangeLayout(CCtl *self, uintptr_t value);
void MeasureLayout(CCtl *self, uintptr_t value);

}  // namespace ctl_detail

template <class T>
uintptr_t CtlInstanceProc(const FrameMsg *msg, uintptr_t value, void *out) {
    static_assert(std::is_base_of_v<CCtl, T>, "an instance class derives from CCtl");
    switch (msg->id) {
    case kFrMsgClassInit:
        // A window class that names itself is found by that name in the
        // frame tree's descriptions.
        if constexpr (requires { T::kProcName; })
            FrNameProc(CtlInstanceProc<T>, T::kProcName);
        return FrDefProc(msg, value, out);
    case kFrMsgQueryBase:
    case kFrMsgClassShutdown:
        return FrDefProc(msg, value, out);  // no object while the stack is built
    case kFrMsgAttached: {
        ctl_detail::CheckEmptyWord(msg);
        void *block = MEM_ALLOC(sizeof(T), 0);
        T *self = new (block) T();
        *msg->procData = reinterpret_cast<uintptr_t>(static_cast<CCtl *>(self));
        ctl_detail::CheckStored(msg, self);
        self->frame = msg->frame;
        self->layout.frame = msg->frame;
        if constexpr (requires(T & t, uintptr_t v) { t.OnCreate(v); })
            self->OnCreate(value);
        self->InitLayout(&self->layout);
        return FrDefProc(msg, value, out);
    }
    case kFrMsgDetached: {
        T *self = static_cast<T *>(CtlInstanceGet(msg));
        if (self) {
            self->~T();
            MemFree(self);
        }
        *msg->procData = 0;
        return FrDefProc(msg, value, out);
    }
    case kFrMsgArranged: {
        T *self = static_cast<T *>(CtlInstanceGet(msg));
        if constexpr (requires(T & t, uintptr_t v) { t.OnArranged(v); })
            self->OnArranged(value);
        else
            ctl_detail::ArrangeLayout(self, value);
        return FrDefProc(msg, value, out);
    }
    case kFrMsgMeasure: {
        const uintptr_t r = FrDefProc(msg, value, out);
        T *self = static_cast<T *>(CtlInstanceGet(msg));
        if constexpr (requires(T & t, uintptr_t v) { t.OnMeasure(v); })
            self->OnMeasure(value);
        else
            ctl_detail::MeasureLayout(self, value);
        return r;
    }
    default:
        break;
    }
    switch (msg->id) {
#define VD_CTL_CASE(Name) case kFrMsg##Name:
        VD_CTL_HANDLERS(VD_CTL_CASE)
#undef VD_CTL_CASE
        ctl_detail::CallHandler(static_cast<T *>(CtlInstanceGet(msg)), msg->id, value);
        return FrDefProc(msg, value, out);
    default:
        break;
    }
    ctl_detail::CheckWordForOther(msg);
    if (msg->procData) {
        T *self = static_cast<T *>(reinterpret_cast<CCtl *>(*msg->procData));
        if constexpr (requires(T & t, const FrameMsg *m, uintptr_t v, void *o) { t.OnMessage(m, v, o); })
            self->OnMessage(msg, value, out);
        else
            (void)self;
    }
    return FrDefProc(msg, value, out);
}

// The binding of T: CtlInstance<T>::Proc is the procedure to create frames
// with or push.
template <class T>
struct CtlInstance {
    static constexpr FrProc Proc = &CtlInstanceProc<T>;
};
