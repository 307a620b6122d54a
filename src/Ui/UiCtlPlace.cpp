// The placement control: laid over one game window while the player
// customises the interface, it outlines the window, shows its title and
// lets the frame system drag and resize it like a window of its own; the
// control then carries its window along and stores every change in the
// window's placement record. The frame system reports a frame's new rect at
// its next layout pass, so the report of a rect the control took from its
// window comes late: the control knows that rect and does not move its
// window back to it, which would undo a move made meanwhile.
#include <cmath>
#include <new>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Frame/FrNames.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/UiOptionsInt.h"

namespace ui_place {

constexpr uint32_t kStyleTopLevel = kFrStylePopup;  // 0x20
constexpr uint32_t kTargetNoCentre = 0x800;
constexpr uint32_t kHandleFirst = 4, kHandleLast = 11, kHandleMove = 12;
constexpr float kHandleHalf = 2.0f;  // a handle is the 4-unit square around its point
constexpr uint32_t kColourFocused = 0xFFFFFF00, kColourHover = 0xFFFFFFFF, kColourIdle = 0xFFC8C8C8;
constexpr uint32_t kPatternSolid = 0xFFFFFFFF, kPatternDashed = 0x0F0F0F0F;
constexpr float kSizeSlack = 8.0f;
constexpr uint32_t kTitleFlags = 64, kTitleColour = 0xFFFFFF00, kTitleLayer = 3;
constexpr uint32_t kKeyDown = 28, kKeyLeft = 29, kKeyRight = 30, kKeyUp = 31;  // y grows upward

struct Place {
    uint32_t waiting = 0;
    uint32_t targetId = 0;
    uint32_t activeHandle = 0;
    HFrame frame = 0;
    uint32_t slot = 0;
    PrefWindowRecord original{};
    FrPoint syncedAt{-1e30f, -1e30f};  // the rect the control last took from its window itself
    FrSize syncedSize{0, 0};
    // Ticks to let pass before synchronising: a window placed anew from
    // its record takes its rect at the layout pass after the next tick.
    uint32_t settle = 0;
};

Place *PlaceOf(const FrameMsg *msg) {
    return msg->procData ? reinterpret_cast<Place *>(*msg->procData) : nullptr;
}

HFrame Target(const Place &p) {
    const HFrame parent = FrGetParent(p.frame);
    return parent ? FrGetChild(parent, int32_t(p.targetId)) : 0;
}

uint32_t AnchorsFor(HFrame target, const FrPoint &at, const FrSize &size) {
    FrSize parent{};
    FrGetRects(target, nullptr, nullptr, &parent, nullptr);
    return UiChooseAnchors(at, size, parent, FrTestStyle(target, kTargetNoCentre) ? 1u : 0u);
}

void TakeRect(Place &p, const FrPoint &at, const FrSize &size, uint32_t anchors) {
    p.syncedAt = at;
    p.syncedSize = size;
    FrSetRectAnchored(p.frame, &at, &size, anchors);
}

void Wait(Place &p, bool on) {
    if (on == (p.waiting != 0))
        return;
    p.waiting = on ? 1 : 0;
    if (on)
        FrRegisterMsg(p.frame, kFrMsgTick);
    else
        FrUnregisterMsg(p.frame, kFrMsgTick);
}

// The target's rect onto the control; the control waits while there is no
// target or it has no size yet.
void Synchronise(Place &p) {
    const HFrame target = Target(p);
    FrPoint at{};
    FrSize size{};
    if (target)
        FrGetRects(target, &at, &size, nullptr, nullptr);
    if (!target || (size.w == 0.0f && size.h == 0.0f)) {
        Wait(p, true);
        return;
    }
    TakeRect(p, at, size, AnchorsFor(target, at, size));
    Wait(p, false);
    FrInvalidate(p.frame);
}

void Save(const Place &p) {
    const HFrame target = Target(p);
    if (!target || p.slot >= kPrefWindowCount)
        return;
    FrPlacement placement{};
    FrGetPlacement(target, &placement);
    PrefWindowRecord record{};
    PrefWindowFromPlacement(p.slot, &placement, &record);
    PrefSetWindow(p.slot, &record);
}

void Moved(Place &p, const FrMovedMsg &m) {
    if (p.waiting)
        return;
    if (m.x == p.syncedAt.x && m.y == p.syncedAt.y && m.width == p.syncedSize.w && m.height == p.syncedSize.h)
        return;
    const HFrame target = Target(p);
    if (!target)
        return;
    FrSize measured{};
    const FrSize within{m.width, m.height};
    FrMeasure(&measured, target, &within);
    FrPoint at{};
    FrSize size{};
    UiCtlPlaceTargetRect(m, p.activeHandle, measured, &at, &size);
    FrSetRectAnchored(target, &at, &size, AnchorsFor(target, at, size));
    FrInvalidateLayers(p.frame, 1u << 0);
    // The last step of a drag may be reported after the drag ended and its
    // end was saved.
    if (!p.activeHandle)
        Save(p);
}

void Nudge(Place &p, uint32_t key) {
    const float px = FrGetPixelSize();
    FrPoint d{0, 0};
    switch (key) {
    case kKeyDown:
        d.y = -px;
        break;
    case kKeyLeft:
        d.x = -px;
        break;
    case kKeyRight:
        d.x = px;
        break;
    case kKeyUp:
        d.y = px;
        break;
    default:
        return;
    }
    const HFrame target = Target(p);
    if (!target)
        return;
    FrPoint at{};
    FrSize size{};
    FrGetRects(target, &at, &size, nullptr, nullptr);
    at = {at.x + d.x, at.y + d.y};
    const uint32_t anchors = AnchorsFor(target, at, size);
    FrSetRectAnchored(target, &at, &size, anchors);
    TakeRect(p, at, size, anchors);
    Save(p);
}

void HitTest(const FrHitRecord &h) {
    const float w = h.width, cx = h.width / 2, cy = h.height / 2, t = h.height;
    const FrPoint points[] = {{0, t}, {w, t}, {w, 0}, {0, 0}, {cx, t}, {w, cy}, {cx, 0}, {0, cy}};
    for (uint32_t i = 0; i < kHandleLast - kHandleFirst + 1; ++i) {
        if (std::fabs(h.x - points[i].x) <= kHandleHalf && std::fabs(h.y - points[i].y) <= kHandleHalf) {
            *h.result = kHandleFirst + i;
            return;
        }
    }
    if (h.x >= 0 && h.y >= 0 && h.x <= w && h.y <= t)
        *h.result = kHandleMove;
}

void NonClient(Place &p, const FrHitStateMsg &s) {
    const HFrame target = Target(p);
    if (target && s.pressed)
        FrSetFocus(p.frame);
    // A double click on the move area takes the window back to where it
    // was when the customising began, shown or hidden as it is now.
    if ((s.flags & 1u) && s.pressed == kHandleMove && p.slot < kPrefWindowCount) {
        const uint32_t shown = PrefGetWindowShown(p.slot);
        PrefSetWindow(p.slot, &p.original);
        PrefSetWindowShown(p.slot, shown);
    }
    p.activeHandle = s.pressed;
    FrInvalidateLayers(p.frame, 1u << 0);
}

void Outline(HFrame frame, float x0, float y0, float x1, float y1, uint32_t colour, uint32_t pattern) {
    const FrQuadRect r{x0, y0, x1, y1};
    const FrOutlineParams params{colour, pattern, 0, nullptr};
    FrAddOutline(frame, &r, &params);
}

void Draw(const Place &p, const FrDrawParams &d) {
    const HFrame target = Target(p);
    if (!target)
        return;
    FrPoint at{}, own{};
    FrSize size{}, ownSize{};
    FrGetRects(target, &at, &size, nullptr, nullptr);
    FrGetRects(p.frame, &own, &ownSize, nullptr, nullptr);
    const float x0 = at.x - own.x, y0 = at.y - own.y, x1 = x0 + size.w, y1 = y0 + size.h;
    if (d.layers & (1u << 0)) {
        const bool focused = FrHasFocus(p.frame) != 0;
        const bool hovered = d.nonClient[1] != 0 || FrIsMouseOver(p.frame);
        const uint32_t colour = focused ? kColourFocused : hovered ? kColourHover : kColourIdle;
        Outline(p.frame, x0, y0, x1, y1, colour, kPatternSolid);
        if (std::hypot(ownSize.w - size.w, ownSize.h - size.h) > kSizeSlack)
            Outline(p.frame, 0, 0, ownSize.w, ownSize.h, colour, kPatternDashed);
        if (focused) {
            const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
            const FrPoint points[] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}, {cx, y1}, {x1, cy}, {cx, y0}, {x0, cy}};
            for (const FrPoint &c : points)
                Outline(p.frame, c.x - kHandleHalf, c.y - kHandleHalf, c.x + kHandleHalf, c.y + kHandleHalf, colour,
                        kPatternSolid);
        }
    }
    if (d.layers & (1u << kTitleLayer)) {
        const char16_t *title = FrGetNonclientText(target);
        if (title && *title) {
            const float rect[4] = {x0 + 1, y0 - 1, x1 + 1, y1 - 1};
            FrAddText(p.frame, title, kFrTextToEnd, rect, 0, kFrStyleOwn, kTitleFlags, kTitleColour, nullptr, nullptr,
                      kTitleLayer);
        }
    }
}

void Create(const FrameMsg *msg, const uintptr_t *param) {
    auto *p = new (MEM_ALLOC(sizeof(Place), 0)) Place{};
    *msg->procData = reinterpret_cast<uintptr_t>(p);
    p->frame = msg->frame;
    const auto *init = param ? reinterpret_cast<const UiCtlPlaceInit *>(*param) : nullptr;
    ASSERTMSG(init, "UiCtlPlace: no target");
    if (init) {
        p->targetId = init->targetId;
        p->slot = init->slot;
    }
    ASSERTMSG(p->slot < kPrefWindowCount, "UiCtlPlace: no such window record");
    if (p->slot < kPrefWindowCount)
        PrefGetWindow(p->slot, &p->original);
    Synchronise(*p);
    FrRegisterMsg(msg->frame, UI_MSG_CUSTOMIZE_END);
    FrRegisterMsg(msg->frame, UI_MSG_CUSTOMIZE_MODE);
    FrRegisterMsg(msg->frame, UI_MSG_PREF_WINDOW);  // UI_MSG_PREF_WINDOW_CHANGED elsewhere; docs/windows.md
}

}  // namespace ui_place

void UiCtlPlaceTargetRect(const FrMovedMsg &m, uint32_t handle, const FrSize &measured, FrPoint *at, FrSize *size) {
    *size = {measured.w != 0.0f ? measured.w : m.width, measured.h != 0.0f ? measured.h : m.height};
    // The edge opposite the dragged one stays where it was.
    const bool x0Side = handle == 4 || handle == 7 || handle == 11;
    const bool y1Side = handle == 4 || handle == 5 || handle == 8;
    at->x = x0Side ? m.x + m.width - size->w : m.x;
    at->y = y1Side ? m.y : m.y + m.height - size->h;
}

uintptr_t UiCtlPlaceProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace ui_place;
    switch (msg->id) {
    case kFrMsgClassInit:
        FrNameProc(UiCtlPlaceProc, "UiCtlPlace");
        break;
    case kFrMsgQueryBase:
        *UiArg<kFrMsgQueryBase>(value)->style |= kStyleTopLevel;
        break;
    case kFrMsgAttached:
        ASSERTMSG(msg->procData && !*msg->procData, "UiCtlPlace: a second object");
        if (msg->procData && !*msg->procData)
            Create(msg, UiArg<kFrMsgAttached>(value));
        return 0;
    case kFrMsgDetached:
        if (Place *p = PlaceOf(msg)) {
            p->~Place();
            MemFree(p);
            *msg->procData = 0;
        }
        return 0;
    case kFrMsgHitTestFrame:
        HitTest(*UiArg<kFrMsgHitTestFrame>(value));
        return 0;
    default:
        break;
    }
    Place *p = PlaceOf(msg);
    if (!p)
        return FrDefProc(msg, value, out);
    switch (msg->id) {
    case kFrMsgDraw:
        Draw(*p, *UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgKeyDown:
        Nudge(*p, UiArg<kFrMsgKeyDown>(value)->key);
        break;
    case kFrMsgFocus:
        FrInvalidate(msg->frame);
        break;
    case kFrMsgNonClient:
        NonClient(*p, *UiArg<kFrMsgNonClient>(value));
        break;
    case kFrMsgMoved:
        Moved(*p, *UiArg<kFrMsgMoved>(value));
        break;
    case kFrMsgMoveEnd:
    case kFrMsgResizeEnd:
        Synchronise(*p);
        Save(*p);
        break;
    case kFrMsgTick:
        // A tick already under way when the control stopped waiting finds
        // nothing to do.
        if (p->waiting && p->settle)
            --p->settle;
        else if (p->waiting)
            Synchronise(*p);
        break;
    case UI_MSG_PREF_WINDOW:
        if (const PrefWindowMsg *m = UiArg<UI_MSG_PREF_WINDOW>(value); m && m->window == p->slot && !p->waiting) {
            p->settle = 1;
            Wait(*p, true);
        }
        break;
    case UI_MSG_CUSTOMIZE_END:
        FrDestroy(msg->frame);
        return 0;
    case UI_MSG_CUSTOMIZE_MODE:
        FrShow(msg->frame, UiArg<UI_MSG_CUSTOMIZE_MODE>(value) ? 1 : 0);
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
