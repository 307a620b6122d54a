// Mouse input and dragging: the mouse events of the event context become
// frame messages.
//
// The frame under the pointer is found through the render cache's draw
// order, topmost first. A few roles are held by at most one frame each: the
// hover frame (state 0x40, message 35), the pointer frame (the non-client
// part's), the drop target (state 0x80, message 39) and the auto-close
// popup. A pressed button belongs to the frame it was pressed on until it
// is released, wherever the pointer goes.
//
// Every delivery may run a handler that destroys frames or changes a role:
// frames are held across messages by handle, and a frame gives up every
// role before its record goes, so the role pointers never dangle.
#include <cmath>
#include <cstring>
#include <new>

#include "Engine/Frame/FrPriv.h"

namespace {

constexpr uint32_t kReevaluate = 1;
constexpr uint32_t kButtonCount = 5;
// The extra buttons 3 and 4 reach the key module as key ids 110 and 111.
constexpr uint32_t kFirstKeyButton = 3;
constexpr uint32_t kButtonKeyBase = 107;
constexpr uint32_t kKeyCancel = 9;
// A hit test restarts this often when its messages re-stack the frames.
constexpr uint32_t kHitRestarts = 4;
// Marks a drag whose target has not been asked yet. DragEvaluate and DropTest put 0 in its place
// before they ask, so a drag that ends before its first evaluation can still report this value in
// message 36.
constexpr uintptr_t kAcceptUnset = ~uintptr_t(0);

// Plain values, copied whole by DragEnd and FrDragBegin. The struct has no destructor that frees
// copy: DragEnd does so after the source has heard message 36.
struct Drag {
    CFrame *source = nullptr;
    uint32_t button = 0;
    uint32_t flags = 0;
    uint32_t type = 0;
    const void *data = nullptr;
    void *copy = nullptr;  // the data when it was copied
    // The drop target's answer. It gets the address of this field and writes through it; 0 means
    // refused, and DropTest sends the drop message only for a non-zero value.
    uintptr_t accept = 0;
};

struct MouseState {
    uint32_t flags = 0;  // kReevaluate
    // Bumped whenever the draw order may have changed.
    uint32_t generation = 0;
    CFrame *hover = nullptr;
    CFrame *pointer = nullptr;
    CFrame *dropTarget = nullptr;
    CFrame *popup = nullptr;
    bool dragging = false;
    Drag drag;
    // Held buttons in press order. A record sits in two intrusive lists at once, this one and its
    // frame's buttonsDown, so it must leave both before it is freed.
    CList<FrMouseButtonDown> downs{offsetof(FrMouseButtonDown, globalLink)};
    // The infinite position makes hit tests find nothing until the first move event. OnMove is
    // what keeps this record up to date; presses and releases do not write it.
    EvtMouseRecord last{kEvtButtonMove, 0, INFINITY, INFINITY, 0, 0};
};
MouseState g_mouse;

uint32_t Send(CFrame *f, uint32_t id, uintptr_t value) {
    return uint32_t(FrSendInternal(&f->msg, id, value, nullptr));
}

// The records sent here are locals of the sender, so a handler that wants to keep one has to copy
// it.
template <typename T>
void SendRecord(CFrame *f, uint32_t id, const T *record) {
    FrSendInternal(&f->msg, id, reinterpret_cast<uintptr_t>(record), nullptr);
}

bool EnabledInLayer(const CFrame *f) {
    return FrIsEnabledInLayer(f->msg.handle) != 0;
}

// Turns a button into the frame flag a hit test asks for: 0, 1 and 2 give 1, 2 and 4. A higher
// button gives 0, a mask that all frames satisfy.
uint32_t ButtonMask(uint32_t button) {
    return button < 3 ? 1u << button : 0;
}

// The event's position in root-frame units.
FrPoint ScreenPoint(const EvtMouseRecord *e) {
    // Event coordinates are fractions of the screen: x = 0.5 on a screen 1024 units wide becomes
    // 512.
    float width = 0.0f;
    float height = 0.0f;
    FrGetScreenSize(&width, &height);
    return FrPoint{e->x * width, e->y * height};
}

// In the frame's client coordinates; normalised -1 .. 1 for style 0x40.
FrPoint ClientPoint(CFrame *f, const EvtMouseRecord *e) {
    FrPoint p = FrRectScreenToClient(f, ScreenPoint(e));
    if (f->style & kFrStyleClipClient)
        p = FrRectToNormalized(f, p);
    return p;
}

// The captured mask is read when the message is built, so callers change it first and the handler
// sees the state after the press or release. A relative message keeps screen units and skips the
// client conversion.
FrMouseMsg MouseMsg(CFrame *f, const EvtMouseRecord *e, uint32_t over, bool relative) {
    const FrPoint p = relative ? ScreenPoint(e) : ClientPoint(f, e);
    return FrMouseMsg{e->button, e->flags & 1, p.x, p.y, over, f->mouse.captured, e->modifiers};
}

// The accept argument has two forms: drop targets get the address to write their answer to, while
// the source gets the answer itself. DragEnd passes its own Drag because the global one is already
// reset by then.
FrDragMsg DragMsg(CFrame *f, const EvtMouseRecord *e, uintptr_t accept, const Drag &drag = g_mouse.drag) {
    const FrPoint p = ClientPoint(f, e);
    return FrDragMsg{p.x, p.y, drag.type, drag.data, accept, e->modifiers, e->flags & 1};
}

// The old holder loses the state bit and hears 0; unless its handler chose
// a holder meanwhile or the new frame died, the new one takes the role,
// the bit and hears 1.
void ChangeRole(CFrame **role, CFrame *to, uint32_t bit, uint32_t message) {
    ASSERTMSG(*role != to, "FrMouse: the frame already holds the role");
    if (*role == to)
        return;
    CFrame *old = *role;
    // The handle is taken before any message goes out, since the old holder's handler may destroy
    // the new frame and leave only the handle to test. The role is empty meanwhile, so a non-null
    // role after the message means that a handler filled it.
    const HFrame toHandle = FrHandleOf(to);
    *role = nullptr;
    if (old) {
        FrStateChange(old, 0, bit, 0);
        Send(old, message, 0);
    }
    if (*role || !to || !FrIsValid(toHandle))
        return;
    *role = to;
    FrStateChange(to, bit, 0, 0);
    Send(to, message, 1);
}

void SetHover(CFrame *to) {
    if (g_mouse.hover == to)
        return;
    const HFrame previous = FrHandleOf(g_mouse.hover);
    ChangeRole(&g_mouse.hover, to, kFrStateMouseOver, kFrMsgHover);
    // Reports the frame that really holds the role now, which need not be the one asked for, and 0
    // for a previous frame that died on the way. The cursor is chosen from the role again after
    // the broadcast, because its handlers may move the hover too.
    const FrHoverMsg msg{FrHandleOf(g_mouse.hover), FrIsValid(previous) ? previous : 0};
    FrBroadcast(kFrMsgHoverFrame, reinterpret_cast<uintptr_t>(&msg), nullptr);
    FrCursorSelect(g_mouse.hover);
}

void SetDropTarget(CFrame *to) {
    if (g_mouse.dropTarget != to)
        ChangeRole(&g_mouse.dropTarget, to, kFrStateDropTarget, kFrMsgDropTarget);
}

// The pointer frame's changes are the non-client part's (leave and enter).
void SetPointer(CFrame *to) {
    if (g_mouse.pointer == to)
        return;
    // The old frame is released while it still holds the role, and the new one holds the role
    // before its capture runs.
    if (CFrame *old = g_mouse.pointer)
        FrNonclientRelease(old);
    g_mouse.pointer = to;
    if (to)
        FrNonclientCapture(to);
}

// The code under the mouse goes with a move or release only when the mouse
// is over the pointer frame itself.
void NonclientMove(const EvtMouseRecord *e, CFrame *over, uint32_t code) {
    if (CFrame *p = g_mouse.pointer)
        FrNonclientMouseMove(p, e, p == over ? code : 0);
}

// Every frame holding a held button hears the message once, in press order.
void CapturedDelivery(uint32_t message, const EvtMouseRecord *e, CFrame *over, bool relative) {
    ASSERTMSG(e->held, "FrMouse: captured delivery without held buttons");
    // Targets are gathered as handles before anything is sent, because a handler may free press
    // records or destroy frames and so break a walk over the list. With buttons 0 and 2 held (mask
    // 5) on the same frame, the frame is listed once and hears one message.
    HFrame targets[kButtonCount];
    uint32_t count = 0;
    for (FrMouseButtonDown *d = ListFirst(&g_mouse.downs); d; d = ListNext(&g_mouse.downs, d)) {
        if (!(e->held & (1u << d->button)))
            continue;
        const HFrame h = FrHandleOf(d->frame);
        bool known = false;
        for (uint32_t i = 0; i < count; ++i)
            known = known || targets[i] == h;
        if (!known && count < kButtonCount)
            targets[count++] = h;
    }
    const HFrame overHandle = FrHandleOf(over);
    for (uint32_t i = 0; i < count; ++i) {
        if (!FrIsValid(targets[i]))
            continue;
        CFrame *f = FrLookup(targets[i]);
        const FrMouseMsg msg = MouseMsg(f, e, targets[i] == overHandle ? 1 : 0, relative);
        SendRecord(f, message, &msg);
    }
}

void GiveButton(CFrame *f, const EvtMouseRecord *e) {
    auto *d = new (MEM_ALLOC(sizeof(FrMouseButtonDown), 0)) FrMouseButtonDown{};
    ListLinkInit(&d->frameLink);
    ListLinkInit(&d->globalLink);
    d->button = e->button;
    d->frame = f;
    ListPushBack(&g_mouse.downs, d);
    ListPushBack(&f->mouse.buttonsDown, d);
    // Set before the message is built, so the handler finds its own button in the captured mask.
    // For button 1 the mask gains 2.
    f->mouse.captured |= 1u << e->button;
    const HFrame h = f->msg.handle;
    FrMouseMsg msg = MouseMsg(f, e, 1, false);
    SendRecord(f, kFrMsgMouseDown, &msg);
    // The handler of the down message may have destroyed the frame, and then there is nobody to
    // notify for. Otherwise the notification reuses the same record, position included.
    if (FrIsValid(h))
        FrNotifyInternal(&f->msg, kFrNotifyMouseDown, reinterpret_cast<uintptr_t>(&msg), nullptr);
}

// Undoes the two list insertions of GiveButton. The frame's captured bit is left alone, so a
// caller whose frame lives on has to clear it.
void FreeButton(FrMouseButtonDown *d) {
    ListUnlink(&g_mouse.downs, d);
    ListUnlink(&d->frame->mouse.buttonsDown, d);
    d->~FrMouseButtonDown();
    MemFree(d);
}

void DragEnd() {
    if (!g_mouse.dragging)
        return;
    // A handler of message 36 may start the next drag; this one is over
    // before it is told.
    const Drag ended = g_mouse.drag;
    // The state is cleared before the message, so a nested DragEnd returns at once and the source
    // is told only once.
    g_mouse.dragging = false;
    g_mouse.drag = Drag{};
    const EvtMouseRecord e = g_mouse.last;
    const FrDragMsg msg = DragMsg(ended.source, &e, ended.accept, ended);
    SendRecord(ended.source, kFrMsgDragEnd, &msg);
    // Freed only after message 36, so the source can still read the data while handling it.
    if (ended.copy)
        MemFree(ended.copy);
    // If the handler began another drag, the cursor frame and the drop target belong to that one
    // and must stay.
    if (!g_mouse.dragging) {
        FrCursorFrameDestroy();
        SetDropTarget(nullptr);
    }
    // Hover is not followed during a drag, so it has to be worked out again at the next render
    // step.
    g_mouse.flags |= kReevaluate;
}

void DragEvaluate(const EvtMouseRecord *e) {
    ASSERTMSG(g_mouse.dragging, "FrMouse: no drag under way");
    uint32_t code = 0;
    CFrame *t = FrMouseHitTest(e, kFrMouseDropTarget, &code);
    FrTipSetCurrent(t);
    if (t && !EnabledInLayer(t))
        t = nullptr;
    SetDropTarget(t);
    // Acceptance does not carry over from one move to the next: the target has to accept anew each
    // time it is asked, and without a target the source hears 0.
    g_mouse.drag.accept = 0;
    if (CFrame *target = g_mouse.dropTarget) {
        const FrDragMsg msg = DragMsg(target, e, reinterpret_cast<uintptr_t>(&g_mouse.drag.accept));
        SendRecord(target, kFrMsgDragOver, &msg);
    }
    // The target's handler may have ended the drag, and the source pointer is null after that.
    if (g_mouse.dragging) {
        const FrDragMsg msg = DragMsg(g_mouse.drag.source, e, g_mouse.drag.accept);
        SendRecord(g_mouse.drag.source, kFrMsgDragMove, &msg);
    }
}

// On a button event during a drag: true when it dropped.
bool DropTest(const EvtMouseRecord *e) {
    ASSERTMSG(g_mouse.dragging, "FrMouse: no drag under way");
    // The drop comes when the button's state matches the drag's mode. Normally that is the
    // release: held is 0 and onPress is 0. With kFrDragDropOnPress it is the press: held is 1 and
    // onPress is 1, while a release changes nothing.
    const bool held = (e->held >> g_mouse.drag.button) & 1;
    const bool onPress = g_mouse.drag.flags & kFrDragDropOnPress;
    if (held != onPress)
        return false;
    g_mouse.drag.accept = 0;
    if (CFrame *target = g_mouse.dropTarget) {
        const HFrame h = target->msg.handle;
        // The target is asked once more with the state of this event, so the drop rests on a fresh
        // answer and not on that of the last move.
        const FrDragMsg over = DragMsg(target, e, reinterpret_cast<uintptr_t>(&g_mouse.drag.accept));
        SendRecord(target, kFrMsgDragOver, &over);
        if (g_mouse.dragging && g_mouse.drag.accept && FrIsValid(h)) {
            const FrDragMsg drop = DragMsg(target, e, reinterpret_cast<uintptr_t>(&g_mouse.drag.accept));
            SendRecord(target, kFrMsgDrop, &drop);
        }
    }
    // The drag ends whether or not a target accepted, and the result is true in both cases.
    DragEnd();
    return true;
}

void Evaluate(const EvtMouseRecord *e) {
    // Cleared first, so that a handler which asks for another evaluation during this one gets it
    // at the next render step.
    g_mouse.flags &= ~kReevaluate;
    if (g_mouse.dragging) {
        DragEvaluate(e);
        return;
    }
    uint32_t code = 0;
    CFrame *q = FrMouseHitTest(e, kFrMouseHover, &code);
    FrTipSetCurrent(q);
    if (q && !EnabledInLayer(q))
        q = nullptr;
    // While a button is held the pointer and hover roles stay where they are. The frame under the
    // mouse serves only to fill in the over field and the non-client code.
    if (e->held) {
        const HFrame qh = FrHandleOf(q);
        CapturedDelivery(kFrMsgMouseMove, e, q, false);
        NonclientMove(e, FrIsValid(qh) ? q : nullptr, code);
        return;
    }
    SetPointer(q);
    // Code 1 is the one hit code that gives hover; a frame hit with another code becomes the
    // pointer frame only. The role is read back from g_mouse.pointer because SetPointer may run
    // handlers, and it is null for a disabled frame.
    SetHover(code == 1 ? g_mouse.pointer : nullptr);
    if (CFrame *hover = g_mouse.hover) {
        const FrMouseMsg msg = MouseMsg(hover, e, 1, false);
        SendRecord(hover, kFrMsgMouseMove, &msg);
    }
    NonclientMove(e, q, code);
}

// Buttons held on the frame are let go (message 44, over 0), a drag it
// started ends, and it gives up the drop-target, hover and pointer roles.
void ReleaseRoles(CFrame *f) {
    const HFrame h = f->msg.handle;
    // The list head is fetched anew on each pass, since the handler of message 44 may press,
    // release or destroy. The record is freed and the bit cleared before the message, so the
    // handler sees the button as already gone.
    while (FrMouseButtonDown *d = ListFirst(&f->mouse.buttonsDown)) {
        ASSERTMSG(d->frame == f, "FrMouse: a held button of another frame");
        const uint32_t button = d->button;
        FreeButton(d);
        f->mouse.captured &= ~(1u << button);
        // There is no real release event here, so the message takes the position of the last move
        // with the button number put in.
        EvtMouseRecord e = g_mouse.last;
        e.button = button;
        const FrMouseMsg msg = MouseMsg(f, &e, 0, false);
        SendRecord(f, kFrMsgMouseUp, &msg);
        if (!FrIsValid(h))
            return;
    }
    // The drag ends first because its source pointer must not outlive the frame. Its message can
    // destroy the frame, hence the second validity test before the other roles are compared.
    if (g_mouse.dragging && g_mouse.drag.source == f)
        DragEnd();
    if (!FrIsValid(h))
        return;
    if (g_mouse.dropTarget == f)
        SetDropTarget(nullptr);
    if (g_mouse.hover == f)
        SetHover(nullptr);
    if (g_mouse.pointer == f)
        SetPointer(nullptr);
}

const EvtMouseRecord *MouseEvent(const EvtInfo *info, const void *payload) {
    ASSERT(info->size == sizeof(EvtMouseRecord));
    return static_cast<const EvtMouseRecord *>(payload);
}

void OnMove(EvtInfo *info, const void *payload) {
    const EvtMouseRecord e = *MouseEvent(info, payload);
    FrCursorOnMouseMove(e.x, e.y);
    Evaluate(&e);
    // Stored after the evaluation, so handlers that run during it and begin or end a drag still
    // work from the previous position.
    g_mouse.last = e;
}

void OnDown(EvtInfo *info, const void *payload) {
    const EvtMouseRecord e = *MouseEvent(info, payload);
    if (e.button >= kFirstKeyButton) {
        FrKeyOnDown(e.button + kButtonKeyBase, 0, e.modifiers);
        return;
    }
    // A press that drops a drag is used up: it activates no frame, closes no popup and is not
    // given to the hover frame.
    if (g_mouse.dragging && DropTest(&e))
        return;
    uint32_t code = 0;
    CFrame *p = FrMouseHitTest(&e, ButtonMask(e.button), &code);
    const HFrame ph = FrHandleOf(p);
    if (code)
        FrRelationActivate(&p->relation);
    // A press on the popup, on a frame below it in the tree or on its direct parent keeps it open;
    // any other press, including one that hits nothing, destroys it. Activation may already have
    // destroyed the hit frame, so its handle is tested before use.
    if (CFrame *popup = g_mouse.popup) {
        p = FrIsValid(ph) ? p : nullptr;
        const bool keep = p && (p == popup || FrRelationIsAncestor(&popup->relation, p) || p == popup->relation.parent);
        if (!keep)
            FrDestroyRecord(popup);
    }
    p = FrIsValid(ph) ? p : nullptr;
    // True only for the first button down. Button 2 alone gives held 4, equal to 1 << 2, and the
    // roles move; with button 0 already held it is 5, and they stay put.
    if (e.held == (1u << e.button)) {
        if (p && !EnabledInLayer(p))
            p = nullptr;
        SetPointer(p);
        SetHover(code == 1 ? g_mouse.pointer : nullptr);
    }
    // The press goes to the hover frame, not to the frame just hit, so a second button joins the
    // frame that is already in use.
    if (CFrame *hover = g_mouse.hover)
        GiveButton(hover, &e);
    if (CFrame *pointer = g_mouse.pointer; pointer && FrIsValid(ph) && pointer == p)
        FrNonclientButtonDown(pointer, &e, code);
}

void OnUp(EvtInfo *info, const void *payload) {
    const EvtMouseRecord e = *MouseEvent(info, payload);
    if (e.button >= kFirstKeyButton) {
        FrKeyOnUp(e.button + kButtonKeyBase, 0, e.modifiers);
        return;
    }
    g_mouse.drag.accept = 0;
    if (g_mouse.dragging)
        DropTest(&e);
    uint32_t code = 0;
    // The hit test runs after a possible drop, whose handlers may have changed the frames. Only
    // the handle is kept, because the messages below can destroy the frame that was hit.
    const HFrame ph = FrHandleOf(FrMouseHitTest(&e, ButtonMask(e.button), &code));
    if (CFrame *pointer = g_mouse.pointer)
        FrNonclientButtonUp(pointer, &e, pointer->msg.handle == ph ? code : 0);
    // The search restarts at the head after each message, since the handler may have changed the
    // list. The loop ends when no record of this button is left, which also covers several frames
    // holding the same button.
    for (;;) {
        FrMouseButtonDown *d = ListFirst(&g_mouse.downs);
        while (d && d->button != e.button)
            d = ListNext(&g_mouse.downs, d);
        if (!d)
            break;
        CFrame *f = d->frame;
        FreeButton(d);
        ASSERTMSG(f->mouse.captured & (1u << e.button), "FrMouse: a released button was not captured");
        f->mouse.captured &= ~(1u << e.button);
        const FrMouseMsg msg = MouseMsg(f, &e, f->msg.handle == ph ? 1 : 0, false);
        SendRecord(f, kFrMsgMouseUp, &msg);
    }
}

void OnLook(EvtInfo *info, const void *payload) {
    const EvtMouseRecord e = *MouseEvent(info, payload);
    ASSERTMSG(e.held, "FrMouse: relative motion without a held button");
    if (e.held)
        CapturedDelivery(kFrMsgMouseLook, &e, nullptr, true);
}

void OnLeave(EvtInfo *, const void *) {
    // Only the hover role is given up here; held buttons and a drag under way are not touched.
    SetHover(nullptr);
}

void OnWheel(EvtInfo *info, const void *payload) {
    const EvtMouseRecord e = *MouseEvent(info, payload);
    uint32_t code = 0;
    // The wheel goes to the topmost hit frame that asks for it, which may be another frame than
    // the hover frame. A disabled one swallows the event, as the search does not go on below it.
    CFrame *q = FrMouseHitTest(&e, kFrMouseWheel, &code);
    if (q && EnabledInLayer(q)) {
        const FrMouseMsg msg = MouseMsg(q, &e, 1, false);
        SendRecord(q, kFrMsgWheel, &msg);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks and calls of the other modules
// ---------------------------------------------------------------------------
CFrame *FrMouseHitTest(const EvtMouseRecord *event, uint32_t mask, uint32_t *code) {
    ASSERT(code);
    *code = 0;
    // +infinity: no position (the event system holds the pointer).
    if (!(event->x < INFINITY) || !(event->y < INFINITY))
        return nullptr;
    const FrPoint p = ScreenPoint(event);
    // The frames' hit-test messages may re-stack or destroy frames: the walk
    // then starts again over the new order.
    for (uint32_t attempt = 0; attempt < kHitRestarts; ++attempt) {
        uint32_t count = 0;
        CFrame *const *order = FrCacheGetOrder(&count);
        const uint32_t generation = g_mouse.generation;
        bool restart = false;
        for (uint32_t i = count; i-- > 0;) {
            CFrame *f = order[i];
            // Read before the hit test, which may destroy the frame; the modal check below then
            // needs no access to it.
            const uint32_t style = f->style;
            // All bits of the mask must be set: mask 4 passes with flags 5 but not with flags 3. A
            // modal frame that lacks them is not tested, yet it still ends the walk.
            if ((f->mouse.flags & mask) == mask) {
                const HFrame h = f->msg.handle;
                const uint32_t hit = FrRectHitTest(f, p);
                if (hit && FrIsValid(h)) {
                    *code = hit;
                    return f;
                }
                // The order array may be stale once the generation has moved on, so the walk must
                // not read another entry. A valid hit has already returned above, even if the
                // order changed. After the last permitted restart the result is null with code 0.
                if (generation != g_mouse.generation) {
                    restart = true;
                    break;
                }
            }
            // Nothing drawn below a modal frame takes the mouse.
            if (style & kFrStyleModal)
                break;
        }
        if (!restart)
            break;
    }
    return nullptr;
}

void FrMouseAttach(CFrame *frame) {
    if (!(frame->style & kFrStyleAutoClose))
        return;
    CFrame *previous = g_mouse.popup;
    // The new popup takes the role before the previous one is destroyed, so the teardown of the
    // old frame no longer matches the role and leaves it alone. A previous popup that is an
    // ancestor of the new one survives, which lets popups nest.
    g_mouse.popup = frame;
    if (previous && !FrRelationIsAncestor(&previous->relation, frame))
        FrDestroyRecord(previous);
}

void FrMouseStateHook(CFrame *frame, uint32_t state, uint32_t changed) {
    if (FrStateShownChanged(state, changed))
        g_mouse.flags |= kReevaluate;
    // Holds only when the disabled bit has just been turned on; when it is turned off, the bit is
    // missing from state.
    if (changed & state & kFrStateDisabled)
        ReleaseRoles(frame);
}

void FrMouseTeardown(CFrame *frame) {
    if (g_mouse.popup == frame) {
        // Closing a nested popup hands the role back to the nearest auto-close ancestor, or to
        // none, so the next press outside can close that one.
        CFrame *a = frame->relation.parent;
        while (a && !(a->style & kFrStyleAutoClose))
            a = a->relation.parent;
        g_mouse.popup = a;
    }
    ReleaseRoles(frame);
}

void FrMouseDestroy(CFrame *frame) {
    ASSERTMSG(!(g_mouse.dragging && g_mouse.drag.source == frame), "FrMouse: a destroyed frame is the drag source");
    ASSERTMSG(g_mouse.dropTarget != frame, "FrMouse: a destroyed frame is the drop target");
    ASSERTMSG(g_mouse.popup != frame, "FrMouse: a destroyed frame is the auto-close popup");
    ASSERTMSG(g_mouse.hover != frame, "FrMouse: a destroyed frame is the hover frame");
    ASSERTMSG(g_mouse.pointer != frame, "FrMouse: a destroyed frame is the pointer frame");
    ASSERTMSG(ListIsEmpty(&frame->mouse.buttonsDown), "FrMouse: a destroyed frame holds a button");
    // Nothing may point at the record once it is gone.
    while (FrMouseButtonDown *d = ListFirst(&frame->mouse.buttonsDown))
        FreeButton(d);
    if (g_mouse.dragging && g_mouse.drag.source == frame)
        g_mouse.dragging = false;
    CFrame **roles[] = {&g_mouse.dropTarget, &g_mouse.popup, &g_mouse.hover, &g_mouse.pointer};
    for (CFrame **role : roles) {
        if (*role == frame)
            *role = nullptr;
    }
    g_mouse.flags |= kReevaluate;
}

void FrMouseRenderStep() {
    if (g_mouse.flags & kReevaluate) {
        // Replays the last move, so hover and drop target follow frames that appear, vanish or
        // shift under a mouse at rest.
        const EvtMouseRecord e = g_mouse.last;
        Evaluate(&e);
    }
}

void FrMouseSetReevaluate() {
    g_mouse.flags |= kReevaluate;
    // This is what makes a hit test in progress drop its order array and start again; setting the
    // flag alone would not.
    ++g_mouse.generation;
}

uint32_t FrMouseOnKey(uint32_t keyId) {
    if (keyId != kKeyCancel)
        return 0;
    // One press of the key does one thing: it cancels a drag first, and closes the popup only if
    // there is no drag. The result 1 says the key was used.
    if (g_mouse.dragging) {
        FrDragCancel();
        return 1;
    }
    if (CFrame *popup = g_mouse.popup) {
        FrDestroyRecord(popup);
        return 1;
    }
    return 0;
}

EvtHandlerProc FrMouseHandler(uint32_t type) {
    switch (type) {
    case kEvtMouseLook:
        return OnLook;
    case kEvtMouseDown:
        return OnDown;
    case kEvtMouseLeave:
        return OnLeave;
    case kEvtMouseMove:
        return OnMove;
    case kEvtMouseUp:
        return OnUp;
    case kEvtMouseWheel:
        return OnWheel;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Public face
// ---------------------------------------------------------------------------
void FrSetMouseFlags(HFrame frame, uint32_t set, uint32_t clear) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    // Clearing comes before setting, so a bit named in both ends up set: flags 5 with set 1 and
    // clear 1 stay 5.
    f->mouse.flags = set | (f->mouse.flags & ~clear);
}

HFrame FrGetMouseOverFrame() {
    return FrHandleOf(g_mouse.hover);
}

void FrDragBegin(HFrame source, uint32_t button, uint32_t flags, uint32_t type, const void *data, uint32_t size) {
    ASSERTMSG(source, "FrMouse: a drag needs a source");
    if (!source)
        return;
    // An earlier drag is finished first, and its source hears message 36 before the new drag
    // exists. The source is looked up only afterwards.
    DragEnd();
    CFrame *s = FrLookup(source);
    Drag drag;
    drag.source = s;
    drag.button = button;
    drag.flags = flags;
    drag.type = type;
    drag.data = data;
    // With a size, the drag owns a copy and the caller may drop its data at once. With size 0 the
    // pointer is only borrowed, so the data must live until the drag has ended.
    if (size) {
        ASSERTMSG(data, "FrMouse: drag data to copy is missing");
        drag.copy = MEM_ALLOC(size, 0);
        memcpy(drag.copy, data, size);
        drag.data = drag.copy;
    }
    drag.accept = kAcceptUnset;
    g_mouse.drag = drag;
    g_mouse.dragging = true;
    if (g_mouse.hover != s)
        SetHover(s);
    // The hover change runs handlers that may already have ended the drag. If not, the drop target
    // is found at once, without waiting for a move.
    if (g_mouse.dragging) {
        const EvtMouseRecord e = g_mouse.last;
        Evaluate(&e);
    }
}

void FrDragCancel() {
    // Makes message 36 report 0 to the source, even if the target had accepted a moment before.
    g_mouse.drag.accept = 0;
    DragEnd();
}

void FrCaptureMouse(uint32_t button) {
    EvtSetMouseLook(button);
}

uint32_t FrIsMouseButtonDown(uint32_t button) {
    return EvtIsMouseButtonDown(button);
}

uint32_t FrIsKeyDown(uint32_t key) {
    return EvtIsKeyDown(key);
}

uint32_t FrGetKeyToggle(uint32_t key) {
    return EvtIsCapsLockOn(key);
}

#if VD_TEST_BUILD
HFrame FrMousePointerForTest() {
    return FrHandleOf(g_mouse.pointer);
}

void FrMouseResetForTest() {
    while (FrMouseButtonDown *d = ListFirst(&g_mouse.downs)) {
        ListUnlink(&g_mouse.downs, d);
        MemFree(d);
    }
    if (g_mouse.drag.copy)
        MemFree(g_mouse.drag.copy);
    g_mouse.~MouseState();
    // Building the state anew in place gives the members their initial values again, including the
    // infinite last position.
    new (&g_mouse) MouseState{};
}
#endif
