// What the item windows' controls share: the bags' border and their move
// request, and what the two inventory slot controls share: the press, the
// click, the mouse drag of the item past three units with its cursor frame,
// the grab cursor, the feedback of item and container drags and the end of
// a drag (also when the item leaves its place while it is dragged). Each
// slot control names the notifications it sends its parent.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Client/It/ItCliApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Items/InvApi.h"
#include "Ui/Controls/UiCtlInstance.h"

// The bag border (a nine-grid of thirds around the frame) on its layer.
void InvBagDrawBorder(HFrame frame, const FrDrawParams &p);
// Asks the game view to move the item into a bag's cell (255 any); a split
// is asked for only for a stack of two or more.
void InvPostMove(uint32_t item, uint32_t bag, uint32_t cell, uint32_t split);
// A bag's items from the item client, none for a bag it lacks.
void InvBagFetch(uint32_t bag, CArray<uint32_t> *items);
// The item message's owner (word 0) is the player and its bag index (word
// at) that bag; heroes' inventories number their bags alike.
bool InvBagMessageIsFor(const uint32_t *w, uint32_t at, uint32_t bag);
// 0x100000eb or 0x100000ee {owner, item, bag index, cell} of that bag: the
// cell's item stored in items; the cell, or -1 for another bag or for a
// cell outside the items (logged and ignored).
int32_t InvBagTakeItemMessage(const FrameMsg *msg, uintptr_t value, uint32_t bag, CArray<uint32_t> *items);
// Pushed on a dragged item's cursor frame: it only names that frame
// "InvDragImage", so that the captures and input scripts see a drag begin
// and end.
uintptr_t InvDragImageProc(const FrameMsg *msg, uintptr_t value, void *out);

namespace inv_slot_drag {

inline constexpr uint32_t kMouseDown = 0x1, kMouseDragging = 0x2;
inline constexpr float kDragStartSquared = 9.0f;
inline constexpr uint32_t kTypeContainer = 3;
inline constexpr uint32_t kCursorGrab = 134684, kCursorRefused = 8957, kCursorNoDrop = 89820, kCursorCarry = 9075;
inline constexpr FrCursorHotSpot kGrabHotSpot{7, 14};

inline uint32_t ItemOfDrag(const FrDragMsg &d) { return uint32_t(reinterpret_cast<uintptr_t>(d.data)); }

class CInvSlotDrag : public CUiCtl {
public:
    float pressX = 0, pressY = 0;
    HGrTexture cursorTexture = nullptr;
    uint32_t item = 0;
    uint32_t flags = 0;
    uint32_t mouseState = 0;
    bool hovered = false;    // the pointer is over the slot
    bool cursorSet = false;  // the slot put a cursor on its frame

    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        if (m.doubleClick & 1) {
            if (item && DoubleCode()) {
                const FrPoint at = ToParent(m.x, m.y);
                FrNotifyParent(frame, DoubleCode(), reinterpret_cast<uintptr_t>(&at), nullptr);
            }
            return;
        }
        pressX = m.x;
        pressY = m.y;
        mouseState |= kMouseDown;
    }

    void OnMouseMove(const FrMouseMsg &m) override {
        if (!(mouseState & kMouseDown) || (mouseState & kMouseDragging))
            return;
        const float dx = m.x - pressX, dy = m.y - pressY;
        if (dx * dx + dy * dy < kDragStartSquared || !item || (flags & kInvSlotNoDrag))
            return;
        static constexpr FrSize kCursorFrameSize{39.0f, 48.0f};
        static constexpr FrPoint kCursorHotSpot{19.5f, 24.0f};
        const GmItemImageDesc desc{0x2A, 0, item, kGmItemSourceItem};
        if (const HFrame cursor = FrCursorFrameCreate(0, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&desc),
                                                      &kCursorFrameSize, &kCursorHotSpot))
            FrPushProc(cursor, InvDragImageProc, 0);
        const ItCliItemData *data = ItCliItemGetData(item);
        const uint32_t dragKind = data && data->holdKind == kTypeContainer ? kInvDragContainer : kInvDragItem;
        FrDragBegin(frame, 0, 0, dragKind, reinterpret_cast<const void *>(uintptr_t(item)), 0);
        mouseState |= kMouseDragging;
        SetFlags(flags | kInvSlotDragged);
    }

    void OnMouseUp(const FrMouseMsg &m) override {
        if (m.button == 0 && m.over && (mouseState & kMouseDown) && !(mouseState & kMouseDragging)) {
            const FrPoint at = ToParent(m.x, m.y);
            FrNotifyParent(frame, ClickCode(), reinterpret_cast<uintptr_t>(&at), nullptr);
        }
        mouseState &= ~(kMouseDown | kMouseDragging);
    }

    // The feedback of the item and container drags every slot starts;
    // false for another kind.
    bool ItemDragFeedback(const FrDragMsg &d) {
        if (d.type != kInvDragItem && d.type != kInvDragContainer)
            return false;
        cursorSet = true;
        if (d.accept == 0) {
            FrSetCursor(frame, FileIdName(kCursorRefused).name, nullptr);
            FrRemoveCursor(frame, FileIdName(kCursorNoDrop).name);
        } else {
            FrSetCursor(frame, FileIdName(kCursorCarry).name, nullptr);
        }
        return true;
    }

    void OnDragEnd(const FrDragMsg &) {
        // Once a drag: the end of a drag cancelled here already ran.
        if (flags & kInvSlotDragged)
            EndDrag();
    }

    // The grab cursor goes on the frame once the pointer comes over it, not
    // with every item shown: a frame's cursor keeps its own copy of the
    // picture, which every cell of a bag made at once would pay for.
    void RefreshCursor() {
        if (item && (hovered || cursorSet)) {
            FrSetCursor(frame, FileIdName(kCursorGrab).name, &kGrabHotSpot);
            cursorSet = true;
        } else if (!item && cursorSet) {
            FrClearCursor(frame);
            cursorSet = false;
        }
    }

    void OnHover(uintptr_t over) override {
        hovered = over != 0;
        // A drag from here keeps the cursors of its feedback.
        if (hovered && !(flags & kInvSlotDragged))
            RefreshCursor();
    }

    // The item messages every slot hears, true for one of them: the item
    // left its place (a drag of it ends: requests must not name an item
    // that is gone) or its icon arrived.
    bool OnItemMessage(const FrameMsg *msg, uintptr_t value) {
        if (msg->id == UI_MSG_ITEM_REMOVED) {
            const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value);
            if (w && item && w[1] == item && (flags & kInvSlotDragged)) {
                EndDrag();
                FrDragCancel();
            }
            return true;
        }
        if (msg->id == UI_MSG_ITEM_ICON_CHANGED) {
            if (item && UiArg<UI_MSG_ITEM_ICON_CHANGED>(value) == item)
                FrInvalidate(frame);
            return true;
        }
        return false;
    }

protected:
    virtual void SetFlags(uint32_t f) = 0;
    virtual uint32_t ClickCode() const = 0;
    virtual uint32_t DoubleCode() const = 0;  // 0: a double click tells nothing
    virtual uint32_t DragEndCode() const = 0;

    FrPoint ToParent(float x, float y) const {
        const FrPoint at{x, y};
        FrPoint out{};
        FrMapPoint(&out, frame, &at, FrGetParent(frame));
        return out;
    }

    void EndDrag() {
        HandleCloseClear(&cursorTexture);
        FrCursorFrameDestroy();
        // The drag bit stays until the button comes up: that release is
        // no click.
        SetFlags(flags & ~kInvSlotDragged);
        RefreshCursor();
        FrNotifyParent(frame, DragEndCode(), 0, nullptr);
    }
};

}  // namespace inv_slot_drag
