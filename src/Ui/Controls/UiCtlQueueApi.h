// The two containers the game view places its pop-up panels in: the
// placement container, which fills the space it is given and lays its
// children against the side of that space it is itself nearest to, and the
// frame queue, a placement container whose children are queued panels of
// which at most one, across every queue of the program, is shown at a time.
//
// Thread rules: the UI thread only; the queues' registry, the shown panel
// and the queue numbers are that thread's state.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// The placement container
// ---------------------------------------------------------------------------
// The record of a child to create (the container's message 70 and the
// queue's message 75).
struct UiPlacementChildDef {
    uint32_t style;
    uint32_t childId;
    FrProc proc;
    uintptr_t value;  // the child's creation value
};

enum UiPlacementMsg : uint32_t {
    kUiPlacementCreateChild = 70,   // -> the new frame; its style gains 0x300
    kUiPlacementDestroyChild = 71,  // the child id; the child must exist
    kUiPlacementGetChild = 72,      // the child id; out: HFrame, required
};
VD_UI_PAYLOAD(kUiPlacementCreateChild, const UiPlacementChildDef *)
VD_UI_PAYLOAD(kUiPlacementDestroyChild, uint32_t)
VD_UI_PAYLOAD(kUiPlacementGetChild, uint32_t)

// The container's proc data word holds its placement flags: 2 left, 8
// right, neither centred across; 4 bottom, 16 top, neither centred up.
uintptr_t UiPlacementContainerProc(const FrameMsg *msg, uintptr_t value, void *out);
HFrame UiPlacementContainerAddChild(HFrame container, uint32_t style, uint32_t childId, FrProc proc, uintptr_t value);
HFrame UiPlacementContainerGetChild(HFrame container, uint32_t childId);

// ---------------------------------------------------------------------------
// The frame queue
// ---------------------------------------------------------------------------
// Created with a pointer to its signed 32-bit priority as creation value;
// style 0x1000 destroys it once its last panel went.
inline constexpr uint32_t kUiFrameQueueDestroyEmpty = 0x1000;

enum UiFrameQueueMsg : uint32_t {
    kUiFrameQueueCloseAll = 73,  // destroys every panel
    kUiFrameQueueClose = 74,     // the child id: closes that panel
    kUiFrameQueueAdd = 75,       // -> the new panel, created hidden and queued
    kUiFrameQueueGetChild = 77,  // the child id; out: HFrame, required
};
VD_UI_PAYLOAD(kUiFrameQueueCloseAll, UiNoData)
VD_UI_PAYLOAD(kUiFrameQueueClose, uint32_t)
VD_UI_PAYLOAD(kUiFrameQueueAdd, const UiPlacementChildDef *)
VD_UI_PAYLOAD(kUiFrameQueueGetChild, uint32_t)

// What a panel tells its queue (FrNotifyParent).
enum UiFrameQueueNotify : uint32_t {
    kUiQueueDequeueHide = 6,   // leave the queue, hidden
    kUiQueueDequeue = 7,       // leave the queue, still shown
    kUiQueueHide = 8,          // hidden, still queued
    kUiQueueEnqueue = 9,       // queue again (nothing for a queued or shown panel)
    kUiQueueIsShown = 10,      // out u32: 1 when the panel is the shown one
    kUiQueueLaterQueued = 11,  // out u32: 1 when a later panel of its queue waits
};

// What the queue tells its panels.
enum UiQueuedPanelMsg : uint32_t {
    kUiQueuedShown = 70,       // the panel is the shown one now
    kUiQueuedCloseQuery = 71,  // out u32 hide, preset to 1: answer 0 to stay shown
    kUiQueuedWaiting = 72,     // another panel of the same queue waits
};
VD_UI_PAYLOAD(kUiQueuedShown, UiNoData)
VD_UI_PAYLOAD(kUiQueuedCloseQuery, UiNoData)
VD_UI_PAYLOAD(kUiQueuedWaiting, UiNoData)

// A panel's user word while it is not queued.
inline constexpr uint32_t kUiQueueNotQueued = 0xFFFFFFFFu;

uintptr_t UiFrameQueueProc(const FrameMsg *msg, uintptr_t value, void *out);
// The panel shown now, or 0.
HFrame UiFrameQueueShown();
