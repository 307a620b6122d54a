// The rules all controls share: the default procedures of focusable
// controls and of control groups, Tab focus traversal, and the shared
// message senders.
#include "Base/os/OsInput.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInt.h"

#include "Base/rtl/ExeBase.h"

namespace {


void Send(HFrame frame, uint32_t id, uintptr_t value) {
    FrSendMsg(frame, id, value, nullptr);
}

// The answer comes through the out pointer; cleared first so that a frame
// that does not answer yields 0.
uint32_t GetOut(HFrame frame, uint32_t id, uintptr_t value) {
    uint32_t answer = 0;
    FrSendMsg(frame, id, value, &answer);
    return answer;
}

// The answer word's address travels as the value.
uint32_t GetByValue(HFrame frame, uint32_t id) {
    uint32_t answer = 0;
    FrSendMsg(frame, id, reinterpret_cast<uintptr_t>(&answer), nullptr);
    return answer;
}

// Starts at the parent, so a group does not count as its own ancestor.
bool HasGroupAncestor(HFrame frame) {
    for (HFrame p = FrGetParent(frame); p; p = FrGetParent(p)) {
        if (FrHasProc(p, CtlDefGroupProc))
            return true;
    }
    return false;
}

HFrame FirstChild(HFrame frame, bool backward) {
    return FrGetRelative(frame, backward ? kFrRelSiblingLast : kFrRelSiblingFirst, 0);
}

HFrame NextChild(HFrame parent, HFrame child, bool backward) {
    return FrGetRelative(parent, backward ? kFrRelSiblingPrev : kFrRelSiblingNext, child);
}

// The search starts in the first child's own subtree and goes on through its siblings. If none
// accepts, it wraps to the first child, meets its own start and gives up; an empty group does
// nothing.
void FocusFirstInGroup(HFrame group) {
    if (HFrame first = FirstChild(group, false))
        CtlDefFocusStep(first, 0, CtlFocusAcceptFocusable);
}

// A press or an activation from outside hands the focus into the group.
void FocusIntoGroup(HFrame group) {
    const HFrame focus = FrGetFocus();
    // A focus already inside the group is left where it is, so clicking the group's background
    // does not move it.
    if (!focus || !FrIsAncestor(group, focus))
        FocusFirstInGroup(group);
}

}  // namespace

// ---------------------------------------------------------------------------
// Senders
// ---------------------------------------------------------------------------
void CtlMsg70(HFrame frame) {
    Send(frame, 70, 0);
}
// The meaning of a number depends on the control that receives it. The button, for one, answers 72
// through the out pointer and asserts when it is null, so it must be asked with CtlMsg72Get.
void CtlMsg72(HFrame frame) {
    Send(frame, 72, 0);
}
void CtlMsg73(HFrame frame) {
    Send(frame, 73, 0);
}
void CtlMsg79(HFrame frame) {
    Send(frame, 79, 0);
}
void CtlMsg80(HFrame frame) {
    Send(frame, 80, 0);
}
void CtlMsg86(HFrame frame) {
    Send(frame, 86, 0);
}
// For the button this sets the checked state, with any nonzero value counting as checked.
void CtlMsg71Set(HFrame frame, uintptr_t value) {
    Send(frame, 71, value);
}
void CtlMsg72Set(HFrame frame, uintptr_t value) {
    Send(frame, 72, value);
}
void CtlMsg73Set(HFrame frame, uintptr_t value) {
    Send(frame, 73, value);
}
void CtlMsg74Set(HFrame frame, uintptr_t value) {
    Send(frame, 74, value);
}
void CtlMsg75Set(HFrame frame, uintptr_t value) {
    Send(frame, 75, value);
}
void CtlMsg76Set(HFrame frame, uintptr_t value) {
    Send(frame, 76, value);
}
void CtlMsg77Set(HFrame frame, uintptr_t value) {
    Send(frame, 77, value);
}
void CtlMsg78Set(HFrame frame, uintptr_t value) {
    Send(frame, 78, value);
}
void CtlMsg79Set(HFrame frame, uintptr_t value) {
    Send(frame, 79, value);
}
void CtlMsg81Set(HFrame frame, uintptr_t value) {
    Send(frame, 81, value);
}
void CtlMsg82Set(HFrame frame, uintptr_t value) {
    Send(frame, 82, value);
}
void CtlMsg83Set(HFrame frame, uintptr_t value) {
    Send(frame, 83, value);
}
void CtlMsg84Set(HFrame frame, uintptr_t value) {
    Send(frame, 84, value);
}
void CtlMsg88Set(HFrame frame, uintptr_t value) {
    Send(frame, 88, value);
}
uint32_t CtlMsg71Get(HFrame frame) {
    return GetOut(frame, 71, 0);
}
uint32_t CtlMsg72Get(HFrame frame) {
    return GetOut(frame, 72, 0);
}
uint32_t CtlMsg73Get(HFrame frame) {
    return GetOut(frame, 73, 0);
}
uint32_t CtlMsg74GetOut(HFrame frame) {
    return GetOut(frame, 74, 0);
}
uint32_t CtlMsg77Get(HFrame frame) {
    return GetOut(frame, 77, 0);
}
// Unlike CtlMsg74GetOut, this passes the address of the answer as the value and a null out
// pointer. The two are not interchangeable: the receiver must expect the form used.
uint32_t CtlMsg74Get(HFrame frame) {
    return GetByValue(frame, 74);
}
uint32_t CtlMsg76Get(HFrame frame) {
    return GetByValue(frame, 76);
}
// Here the value is an input, such as an index or key, and the answer still comes back through the
// out pointer.
uint32_t CtlMsg74GetBy(HFrame frame, uintptr_t value) {
    return GetOut(frame, 74, value);
}
uint32_t CtlMsg75GetBy(HFrame frame, uintptr_t value) {
    return GetOut(frame, 75, value);
}
uint32_t CtlMsg76GetBy(HFrame frame, uintptr_t value) {
    return GetOut(frame, 76, value);
}
uint32_t CtlMsg78GetBy(HFrame frame, uintptr_t value) {
    return GetOut(frame, 78, value);
}

// ---------------------------------------------------------------------------
// Focus traversal
// ---------------------------------------------------------------------------
uint32_t CtlFocusAcceptFocusable(HFrame frame) {
    // Accepting is not a mere test: it moves the focus, and the nonzero return then ends the
    // search.
    if (!FrTestStyle(frame, kCtlStyleFocusable))
        return 0;
    FrSetFocus(frame);
    return 1;
}

// Children are searched before the frame itself, so the innermost acceptable control wins over its
// container. Going backward reverses the order of siblings but not this one.
CtlSearchResult CtlDefFocusSearch(HFrame frame, HFrame stop, uint32_t flags, CtlFocusAccept accept) {
    ASSERT(frame);
    if (!frame)
        return kCtlSearchNone;
    // Tested before the children, so the subtree of the stop frame is not entered. A stop of 0
    // matches nothing here, as the frame is not null.
    if (frame == stop)
        return kCtlSearchStopped;
    const bool backward = flags & kCtlFocusBackward;
    for (HFrame c = FirstChild(frame, backward); c; c = NextChild(frame, c, backward)) {
        // Both accepted and stopped are nonzero and end the whole search; only kCtlSearchNone goes
        // on to the next child.
        if (const CtlSearchResult r = CtlDefFocusSearch(c, stop, flags, accept))
            return r;
    }
    // The accept call must stay last, because it may set the focus and should run only for a
    // control that passed the other tests.
    if (FrHasProc(frame, CtlDefProc) && FrIsEnabledInLayer(frame) && FrIsShown(frame) && accept(frame))
        return kCtlSearchAccepted;
    return kCtlSearchNone;
}

uint32_t CtlDefFocusStep(HFrame start, uint32_t flags, CtlFocusAccept accept) {
    ASSERT(start);
    if (!start)
        return 0;
    const bool backward = flags & kCtlFocusBackward;
    // Without the skip flag the start and its subtree are tried first. Tab sets the flag, so the
    // control that has the focus does not simply accept it again.
    if (!(flags & kCtlFocusSkipStart) && CtlDefFocusSearch(start, 0, flags, accept) == kCtlSearchAccepted)
        return 1;
    HFrame p = start;
    for (;;) {
        const HFrame q = FrGetParent(p);
        if (!q)
            return 0;
        HFrame d = NextChild(q, p, backward);
        if (!d) {
            // Running out of siblings climbs to the parent, except in a group, which wraps. In a
            // group of A, B and C, a forward step from C goes to A.
            if (!FrHasProc(q, CtlDefGroupProc)) {
                p = q;
                continue;
            }
            d = FirstChild(q, backward);  // wrap inside the group
        }
        // The start serves as the stop, which ends the walk after one round. In that group, if
        // neither A nor B accepts, the search meets C again and returns 0.
        switch (CtlDefFocusSearch(d, start, flags, accept)) {
        case kCtlSearchAccepted:
            return 1;
        case kCtlSearchStopped:
            return 0;
        case kCtlSearchNone:
            break;
        }
        p = d;
    }
}

void CtlDefEnableTree(HFrame frame, uint32_t state) {
    for (HFrame c = FirstChild(frame, false); c; c = NextChild(frame, c, false)) {
        // Such a child keeps its own state, and its whole subtree is skipped with it.
        if (FrTestStyle(c, kCtlStyleOwnEnable))
            continue;
        FrEnable(c, state);
        CtlDefEnableTree(c, state);
    }
}

// ---------------------------------------------------------------------------
// Default procedures
// ---------------------------------------------------------------------------
uintptr_t CtlDefProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = FrBaseProc;
        break;
    case kFrMsgDrawElement:
        if (UiArg<kFrMsgDrawElement>(value)->kind == 0)
            return 0;  // focusable controls draw their own background
        break;
    case kFrMsgAttached:
        ASSERT(FrHasProc(msg->frame, CtlDefProc));
        break;
    case kFrMsgKeyDown: {
        const auto *key = UiArg<kFrMsgKeyDown>(value);
        // Tab moves the focus only inside a control group. Shift alone reverses the direction; any
        // other modifier makes no step.
        if (key->key == kKeyTab && HasGroupAncestor(msg->frame)) {
            if (key->modifiers == 0)
                CtlDefFocusStep(msg->frame, kCtlFocusSkipStart, CtlFocusAcceptFocusable);
            else if (key->modifiers == kCtlModShift)
                CtlDefFocusStep(msg->frame, kCtlFocusSkipStart | kCtlFocusBackward, CtlFocusAcceptFocusable);
        }
        break;
    }
    case kFrMsgMouseDown:
        // Only button 0 takes the focus, and only for a control with the focusable style.
        if (UiArg<kFrMsgMouseDown>(value)->button == 0 && FrTestStyle(msg->frame, kCtlStyleFocusable))
            FrSetFocus(msg->frame);
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t CtlDefGroupProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgLayerActive:
        // A nonzero value means the layer has become active; on becoming inactive the focus is
        // left alone.
        if (value)
            FocusIntoGroup(msg->frame);
        break;
    case kFrMsgMouseDown:
        FocusIntoGroup(msg->frame);
        break;
    case kFrMsgAttached:
        ASSERT(FrHasProc(msg->frame, CtlDefGroupProc));
        break;
    case kFrMsgEnableChanged:
        // The group hands its new state down to its descendants, except those with their own
        // enable style.
        CtlDefEnableTree(msg->frame, uint32_t(value));
        break;
    case kFrMsgFocus:
        if (value) {
            FocusFirstInGroup(msg->frame);
            // Moving the focus can run handlers that destroy the group, so it is checked for
            // validity first. If no child took the focus, it is still here and is dropped.
            if (FrIsValid(msg->frame) && FrGetFocus() == msg->frame)
                FrSetFocus(0);  // a group never keeps the focus
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
