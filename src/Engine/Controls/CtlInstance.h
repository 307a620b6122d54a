// Window objects bound to frames.
//
// CtlInstanceProc<T> is a frame procedure that owns one object of T (a class
// derived from CCtl) per frame: the object is created on message 9, kept in
// the procedure entry's data word and destroyed on message 11 (after the
// frame's children are gone). T supplies only what it needs; each piece is
// found at compile time by its name:
//
//   kBaseProc              static constexpr FrProc: the base procedure the
//                          entry names (message 4), e.g. CtlDefGroupProc for
//                          a frame that groups controls; none without it
//   kProcName              a static name of the window class: the frame
//                          tree's descriptions name its frames so
//   OnQueryBase(query)     static: answers message 4 further than the base
//                          (the new frame's style, ...), after kBaseProc
//   New(msg)               static: makes the object on message 9 in a block
//                          of MEM_ALLOC, of T or of a kind derived from it
//                          that the frame's style names (T's destructor is
//                          then virtual); without it a T of its own size
//   OnCreate(value)        after construction, with message 9's value (a
//                          pointer to the word holding this procedure's param)
//   InitLayout(layout)     CCtl's one virtual, once after OnCreate
//   OnInitialize()         once the frame is complete (message 10): where a
//                          window builds its children and registers for the
//                          broadcasts and UI messages it hears; without it
//                          message 10 reaches OnMessage
//   On<Message>(...)       one per message below, named after kFrMsg<Message>
//   OnArranged(...)        replaces the layout's arrange (message 51)
//   OnMeasure(...)         replaces the layout's measure (message 52)
//   OnMessage(msg, value, out)  everything else: control and UI messages and
//                          the frame messages without a handler of their own;
//                          returning bool, true answers the message and it
//                          goes no further
//
// A class whose base dispatches the frame messages itself (Dispatching
// below: the front end's CUiCtl, Ui/Controls/UiCtlInstance.h) keeps the
// object's life, name, base and CtlInstanceOf from here and hands the rest
// to its dispatch.
//
// A handler takes the message's payload typed where the message carries one
// (the table below: OnDraw(const FrDrawParams &), OnNotifyChild(
// FrNotifyRecord &), OnCloseQuery(uint32_t &veto), ...), nothing where it
// carries none (OnRenderDone()), or the raw value word (OnTimer(uintptr_t))
// for any message. A handler of a listed message whose parameter fits none
// of these does not compile.
//
// Every message is passed on to the procedures below afterwards, except
// that the layout's measure answer is final.
//
// CtlInstanceOf<T>(frame) finds the object of T bound to a frame, so a
// window reaches its own pages' or its parent's objects by their frames.
#pragma once

#include <concepts>
#include <new>
#include <type_traits>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrNames.h"

// The message CtlInstanceOf sends: far above every control's own numbers
// and below the UI messages.
inline constexpr uint32_t kCtlMsgInstanceOf = 0x0FFFFF00;
struct CtlInstanceQuery {
    FrProc proc;   // the binding asked for
    CCtl *object;  // out: its object, null when the frame has none
};

namespace ctl_detail {

// The frame messages with a handler of their own.
// clang-format off
#define VD_CTL_HANDLERS(X)                                                                                        \
    X(DrawElement) X(Char) X(CloseQuery) X(Draw) X(EnableChanged) X(Insets) X(KeyDown) X(KeyUp) X(MouseDown)      \
    X(Hover) X(DragEnd) X(DragMove) X(Drop) X(DropTarget) X(DragOver) X(MouseMove) X(MouseUp) X(Wheel)            \
    X(NotifyChild) X(NotifyOwn) X(Moved) X(CachedDraw) X(ShowChanged) X(TextDecoded) X(Timer) X(Update) X(Tick)   \
    X(KeyMapChanged) X(Language) X(HoverFrame) X(Posted) X(Render) X(RenderDone)
// clang-format on

// What a typed handler of message Id receives: a reference to Arg<Id>::type,
// from the value word (a pointer to the payload) or, where fromOut, from
// out; a message without an entry has no typed form. None: the message
// carries nothing, and its handler takes no parameter.
struct None {};
template <uint32_t Id>
struct Arg {
    using type = void;
    static constexpr bool fromOut = false;
};
// The frame system's payload table (FrApi.h) is the one truth of what a
// message's value word points to; each row here must agree with it.
template <uint32_t Id>
constexpr bool ArgAgreesWithCatalogue() {
    using P = typename Arg<Id>::type;
    if constexpr (std::is_void_v<P> || std::is_same_v<P, None> || Arg<Id>::fromOut)
        return true;
    else if constexpr (requires { typename UiPayloadOf<FrMsgId(Id)>::Type; })
        return std::is_same_v<std::remove_cv_t<P>, std::remove_cv_t<std::remove_pointer_t<UiPayload<FrMsgId(Id)>>>>;
    else
        return false;
}
#define VD_CTL_ARG(Name, Type, FromOut)                                                     \
    template <>                                                                             \
    struct Arg<kFrMsg##Name> {                                                              \
        using type = Type;                                                                  \
        static constexpr bool fromOut = FromOut;                                            \
    };                                                                                      \
    static_assert(ArgAgreesWithCatalogue<kFrMsg##Name>(), "the frame system's payload table " \
                                                          "gives kFrMsg" #Name " another type");
VD_CTL_ARG(DrawElement, const FrElementParams, false)
VD_CTL_ARG(Char, const uint32_t, false)
VD_CTL_ARG(CloseQuery, uint32_t, true)  // the veto word: non-zero keeps the frame
VD_CTL_ARG(Draw, const FrDrawParams, false)
VD_CTL_ARG(Insets, FrInsets, true)
VD_CTL_ARG(KeyDown, const FrKeyMsg, false)
VD_CTL_ARG(KeyUp, const FrKeyMsg, false)
VD_CTL_ARG(MouseDown, const FrMouseMsg, false)
VD_CTL_ARG(MouseMove, const FrMouseMsg, false)
VD_CTL_ARG(MouseUp, const FrMouseMsg, false)
VD_CTL_ARG(Wheel, const FrMouseMsg, false)
VD_CTL_ARG(DragEnd, const FrDragMsg, false)
VD_CTL_ARG(DragMove, const FrDragMsg, false)
VD_CTL_ARG(Drop, const FrDragMsg, false)
VD_CTL_ARG(DragOver, const FrDragMsg, false)
VD_CTL_ARG(NotifyChild, FrNotifyRecord, false)
VD_CTL_ARG(NotifyOwn, FrNotifyRecord, false)  // a non-zero answer consumes it
VD_CTL_ARG(Moved, const FrMovedMsg, false)
VD_CTL_ARG(CachedDraw, const FrCachedDrawMsg, false)
VD_CTL_ARG(TextDecoded, const FrTextDecodedMsg, false)
VD_CTL_ARG(Timer, const FrTimerMsg, false)
VD_CTL_ARG(Update, const FrUpdateMsg, false)
VD_CTL_ARG(Tick, const FrTickMsg, false)
VD_CTL_ARG(KeyMapChanged, None, false)
VD_CTL_ARG(Language, const FrLanguageMsg, false)
VD_CTL_ARG(HoverFrame, const FrHoverMsg, false)
VD_CTL_ARG(Posted, const FrPostedMsg, false)
VD_CTL_ARG(Render, const FrRenderMsg, false)
VD_CTL_ARG(RenderDone, None, false)
VD_CTL_ARG(Arranged, const FrArrangedMsg, false)
VD_CTL_ARG(Measure, const FrMeasureRecord, false)
#undef VD_CTL_ARG

// True when call (a lambda forwarding to T's handler of message Id) takes
// the message's typed payload, takes nothing where it carries nothing, or
// takes the raw value word.
template <uint32_t Id, class T, class F>
constexpr bool TakesPayload() {
    using P = typename Arg<Id>::type;
    if constexpr (std::is_void_v<P> || std::is_same_v<P, None>)
        return false;
    else
        return std::is_invocable_v<F, T &, P &>;
}
template <uint32_t Id, class T, class F>
constexpr bool TakesNothing() {
    return std::is_same_v<typename Arg<Id>::type, None> && std::is_invocable_v<F, T &>;
}
template <uint32_t Id, class T, class F>
constexpr bool Callable() {
    return TakesPayload<Id, T, F>() || TakesNothing<Id, T, F>() || std::is_invocable_v<F, T &, uintptr_t>;
}

// Calls T's handler of message Id in the form it takes (Callable).
template <uint32_t Id, class T, class F>
void Call(T *self, uintptr_t value, void *out, F call) {
    using P = typename Arg<Id>::type;
    if constexpr (TakesNothing<Id, T, F>()) {
        call(*self);
    } else if constexpr (TakesPayload<Id, T, F>()) {
        if (P *p = Arg<Id>::fromOut ? static_cast<P *>(out) : reinterpret_cast<P *>(value))
            call(*self, *p);
    } else if constexpr (std::is_invocable_v<F, T &, uintptr_t>) {
        call(*self, value);
    }
}

// A lambda forwarding to T's handler of one name, for Callable and Call,
// and a check that a handler of that name takes a form of the message.
#define VD_CTL_FORWARD(Name) [](auto &t, auto &&...a) -> decltype(t.On##Name(a...)) { return t.On##Name(a...); }
#define VD_CTL_CHECK(Name, call)                                                                \
    static_assert(                                                                              \
        !requires { &T::On##Name; } || ctl_detail::Callable<kFrMsg##Name, T, decltype(call)>(), \
        "On" #Name " takes a parameter that message " #Name " does not carry")

// Calls T's handler for message id when T has one; false when id has no
// handler of its own.
template <class T>
bool CallHandler(T *self, uint32_t id, uintptr_t value, void *out) {
    switch (id) {
#define VD_CTL_CASE(Name)                           \
    case kFrMsg##Name: {                            \
        const auto call = VD_CTL_FORWARD(Name);     \
        VD_CTL_CHECK(Name, call);                   \
        Call<kFrMsg##Name>(self, value, out, call); \
        return true;                                \
    }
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
// The layout's arrange and measure: the default of messages 51 and 52; the
// front end's window classes call them as UiLayoutArrange and
// UiLayoutMeasure.
void ArrangeLayout(CCtl *self, const FrArrangedMsg &arranged);
void MeasureLayout(CCtl *self, const FrMeasureRecord &record);

// The binding's steps, shared by both ways of handing messages to the
// object (named handlers, or a base that dispatches them itself).
template <class T>
void AnswerBase(uintptr_t value) {
    if constexpr (requires { T::kBaseProc; })
        UiArg<kFrMsgQueryBase>(value)->baseProc = T::kBaseProc;
    if constexpr (requires(FrProcQuery & query) { T::OnQueryBase(query); })
        T::OnQueryBase(*UiArg<kFrMsgQueryBase>(value));
}
template <class T>
void NameClass(FrProc proc) {
    // A window class that names itself is found by that name in the frame
    // tree's descriptions.
    if constexpr (requires { T::kProcName; })
        FrNameProc(proc, T::kProcName);
}
// Message 9: the object is made and kept in the entry's data word.
template <class T>
T *Construct(const FrameMsg *msg) {
    CheckEmptyWord(msg);
    T *self;
    if constexpr (requires {
                      { T::New(msg) } -> std::same_as<T *>;
                  }) {
        static_assert(std::has_virtual_destructor_v<T>, "a class that makes kinds of itself destroys them whole");
        self = T::New(msg);
    } else {
        self = new (MEM_ALLOC(sizeof(T), 0)) T();
    }
    *msg->procData = reinterpret_cast<uintptr_t>(static_cast<CCtl *>(self));
    CheckStored(msg, self);
    self->frame = msg->frame;
    self->layout.frame = msg->frame;
    return self;
}
// Message 11: the object goes and the word is cleared.
template <class T>
void Destroy(const FrameMsg *msg) {
    if (T *self = static_cast<T *>(CtlInstanceGet(msg))) {
        self->~T();
        MemFree(self);
    }
    *msg->procData = 0;
}
template <class T>
void AnswerInstanceOf(const FrameMsg *msg, uintptr_t value, FrProc proc) {
    auto *query = reinterpret_cast<CtlInstanceQuery *>(value);
    if (query->proc == proc && !query->object && msg->procData && *msg->procData)
        query->object = CtlInstanceGet(msg);
}
// T's OnMessage answers a message when it returns true: the message then
// goes no further.
template <class T>
bool Answered(T *self, const FrameMsg *msg, uintptr_t value, void *out) {
    if constexpr (requires(T & t, const FrameMsg *m, uintptr_t v, void *o) {
                      { t.OnMessage(m, v, o) } -> std::same_as<bool>;
                  })
        return self->OnMessage(msg, value, out);
    else if constexpr (requires(T & t, const FrameMsg *m, uintptr_t v, void *o) { t.OnMessage(m, v, o); })
        self->OnMessage(msg, value, out);
    return false;
}

// A class whose base dispatches the frame messages itself (the front end's
// window classes: a table of virtual handlers) names the dispatch:
//   static uintptr_t Dispatch(CCtl *self, const FrameMsg *msg, uintptr_t value, void *out)
//       calls the handler of the message, then passes it on
//   static bool Dispatches(uint32_t id)   the messages it has a handler for
template <class T>
concept Dispatching = requires(CCtl *self, const FrameMsg *msg, uintptr_t value, void *out, uint32_t id) {
    { T::Dispatch(self, msg, value, out) } -> std::same_as<uintptr_t>;
    { T::Dispatches(id) } -> std::same_as<bool>;
};

// The procedure of a dispatching class. A message that finds no object
// (the class messages, the base query while the stack is built, anything
// after message 11) is neither dispatched nor passed on, unless T passes
// such messages on (kPassesOnWithoutObject): then a frame message sent while
// a lower procedure makes or ends its own object still reaches that
// procedure. Control and UI messages (70 and up) that T's OnMessage
// answers go no further; the frame messages the dispatch has no handler for
// reach T's named handlers (OnInitialize, OnKeyUp, OnRenderDone, ...) first
// (a control with its own switch hears them all there). Message 11 is dispatched
// before the object goes, so its handler still sees the object whole.
template <class T>
uintptr_t DispatchingProc(const FrameMsg *msg, uintptr_t value, void *out, FrProc proc) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        AnswerBase<T>(value);
        break;
    case kFrMsgClassInit:
        NameClass<T>(proc);
        break;
    case kFrMsgAttached:
        Construct<T>(msg);
        break;
    case kCtlMsgInstanceOf:
        AnswerInstanceOf<T>(msg, value, proc);
        break;
    default:
        break;
    }
    if (!msg->procData || !*msg->procData) {
        if constexpr (requires { requires T::kPassesOnWithoutObject; }) {
            if (msg->procData)
                return FrDefProc(msg, value, out);
        }
        return 0;
    }
    T *self = static_cast<T *>(reinterpret_cast<CCtl *>(*msg->procData));
    // A control with a switch of its own hears every message there, under
    // whatever names its own members have.
    if constexpr (!requires { T::kOwnSwitch; }) {
        if (msg->id >= kFrMsgFirstUser) {
            if (Answered(self, msg, value, out))
                return 0;
        } else if (!T::Dispatches(msg->id)) {
            if constexpr (requires(T & t) { t.OnInitialize(); }) {
                if (msg->id == kFrMsgInitialize)
                    self->OnInitialize();
            }
            CallHandler(self, msg->id, value, out);
        }
    }
    const uintptr_t r = T::Dispatch(self, msg, value, out);
    if (msg->id == kFrMsgAttached) {
        // A control with a switch of its own keeps no layout, and its
        // message 9 may already have ended its frame and object.
        if constexpr (!requires { T::kOwnSwitch; })
            self->InitLayout(&self->layout);
    } else if (msg->id == kFrMsgDetached)
        Destroy<T>(msg);
    return r;
}

}  // namespace ctl_detail

// A control that answers every message in one procedure of its own (the
// engine's controls: one switch over the message) derives from
// CCtlOwnDispatch<T> and names that procedure
//   uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out)
// It hears message 9 once its object is made (value points to the param
// word), message 11 before the object goes, and every message between, the
// class's own included; it answers each or passes it on (FrDefProc) itself.
// A frame message that finds no object goes on to the procedures below
// (kPassesOnWithoutObject false: it stops there). Such a control keeps no
// layout: InitLayout is not called.
template <class T>
class CCtlOwnDispatch : public CCtl {
public:
    static constexpr bool kOwnSwitch = true;
    static constexpr bool kPassesOnWithoutObject = true;
    static bool Dispatches(uint32_t) { return true; }
    static uintptr_t Dispatch(CCtl *self, const FrameMsg *msg, uintptr_t value, void *out) {
        return static_cast<T *>(self)->OnFrameMessage(msg, value, out);
    }
};

template <class T>
uintptr_t CtlInstanceProc(const FrameMsg *msg, uintptr_t value, void *out) {
    static_assert(std::is_base_of_v<CCtl, T>, "an instance class derives from CCtl");
    if constexpr (ctl_detail::Dispatching<T>) {
        return ctl_detail::DispatchingProc<T>(msg, value, out, &CtlInstanceProc<T>);
    } else {
        switch (msg->id) {
        case kFrMsgQueryBase:
            ctl_detail::AnswerBase<T>(value);
            return FrDefProc(msg, value, out);  // no object while the stack is built
        case kFrMsgClassInit:
            ctl_detail::NameClass<T>(&CtlInstanceProc<T>);
            return FrDefProc(msg, value, out);
        case kFrMsgClassShutdown:
            return FrDefProc(msg, value, out);
        case kFrMsgAttached: {
            T *self = ctl_detail::Construct<T>(msg);
            if constexpr (requires(T & t, uintptr_t v) { t.OnCreate(v); })
                self->OnCreate(value);
            self->InitLayout(&self->layout);
            return FrDefProc(msg, value, out);
        }
        case kFrMsgDetached:
            ctl_detail::Destroy<T>(msg);
            return FrDefProc(msg, value, out);
        case kFrMsgInitialize:
            if constexpr (requires(T & t) { t.OnInitialize(); }) {
                static_cast<T *>(CtlInstanceGet(msg))->OnInitialize();
                return FrDefProc(msg, value, out);
            }
            break;
        case kFrMsgArranged: {
            T *self = static_cast<T *>(CtlInstanceGet(msg));
            const auto call = VD_CTL_FORWARD(Arranged);
            VD_CTL_CHECK(Arranged, call);
            if constexpr (ctl_detail::Callable<kFrMsgArranged, T, decltype(call)>())
                ctl_detail::Call<kFrMsgArranged>(self, value, out, call);
            else
                ctl_detail::ArrangeLayout(self, *UiArg<kFrMsgArranged>(value));
            return FrDefProc(msg, value, out);
        }
        case kFrMsgMeasure: {
            const uintptr_t r = FrDefProc(msg, value, out);
            T *self = static_cast<T *>(CtlInstanceGet(msg));
            const auto call = VD_CTL_FORWARD(Measure);
            VD_CTL_CHECK(Measure, call);
            if constexpr (ctl_detail::Callable<kFrMsgMeasure, T, decltype(call)>())
                ctl_detail::Call<kFrMsgMeasure>(self, value, out, call);
            else
                ctl_detail::MeasureLayout(self, *UiArg<kFrMsgMeasure>(value));
            return r;
        }
        case kCtlMsgInstanceOf:
            ctl_detail::AnswerInstanceOf<T>(msg, value, &CtlInstanceProc<T>);
            return FrDefProc(msg, value, out);
        default:
            break;
        }
        switch (msg->id) {
#define VD_CTL_CASE(Name) case kFrMsg##Name:
            VD_CTL_HANDLERS(VD_CTL_CASE)
#undef VD_CTL_CASE
            ctl_detail::CallHandler(static_cast<T *>(CtlInstanceGet(msg)), msg->id, value, out);
            return FrDefProc(msg, value, out);
        default:
            break;
        }
        ctl_detail::CheckWordForOther(msg);
        if (msg->procData) {
            T *self = static_cast<T *>(reinterpret_cast<CCtl *>(*msg->procData));
            if (ctl_detail::Answered(self, msg, value, out))
                return 0;
        }
        return FrDefProc(msg, value, out);
    }
}

// The binding of T: CtlInstance<T>::Proc is the procedure to create frames
// with or push.
template <class T>
struct CtlInstance {
    static constexpr FrProc Proc = &CtlInstanceProc<T>;
};

// The object of T bound to frame (the topmost when several are), null when
// the frame has none or is no longer valid.
template <class T>
T *CtlInstanceOf(HFrame frame) {
    if (!FrIsValid(frame))
        return nullptr;
    CtlInstanceQuery query{&CtlInstanceProc<T>, nullptr};
    FrSendMsg(frame, kCtlMsgInstanceOf, reinterpret_cast<uintptr_t>(&query), nullptr);
    return static_cast<T *>(query.object);
}
