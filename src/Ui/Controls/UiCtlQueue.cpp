// The placement container and the frame queue. The queue keeps every
// queue container of the program in one registry, highest priority first,
// so that choosing the next panel to show is one walk that can stop as soon
// as the priorities below the best candidate's cannot matter any more.
#include <algorithm>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Frame/FrNames.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlQueueApi.h"

namespace {

// Places child frames inside a container and decides which queued pop-up panel is on screen. Queue
// containers join a shared registry when attached and leave it when detached, while a panel's
// queue number lives in its own user word, so there is no separate list of panels. Requests arrive
// at UiFrameQueueProc as messages or child notifications, change that user word and, when nothing
// holds the shown slot, lead through PickNext to Show. Messages the queue has no case for go on
// through FrDefProc to its base, the placement container, which is also how a new panel gets
// created.
constexpr uint32_t kQueueChildStyle = kFrStyleArrangeParent | kFrStyleSizeParent;  // 0x300
constexpr uint32_t kQueueMouseFlags = 0xFFFFFFFFu;
constexpr size_t kQueueRegistryStep = 32;

struct QueueEntry {
    HFrame container;
    uint32_t key;  // the complement of the priority: ascending keys, descending priorities
};

// The one state of the queues (UI thread).
struct QueueState {
    std::vector<QueueEntry> registry;
    // While this is nonzero, adding or enqueuing a panel shows nothing new. Only Dequeue and
    // Unregister clear it.
    HFrame shown = 0;
    uint32_t counter = 0;
};
QueueState g_queue;

// ---------------------------------------------------------------------------
// The placement container
// ---------------------------------------------------------------------------
uint32_t PlacementFlags(const FrameMsg *msg) {
    return msg->procData ? uint32_t(*msg->procData) : 0;
}

// Measures each child against the full client size, then anchors it on each axis separately; y
// counts upwards, so the bottom is 0. In 800 by 600, a child of 200 by 100 lands at (300, 250)
// with no flags and at (600, 0) with right and bottom. Left is tested before right and bottom
// before top, so they win if both bits are set.
void PlaceChildren(HFrame container, uint32_t flags, float width, float height) {
    const FrSize available{width, height};
    for (HFrame c = FrGetRelative(container, kFrRelSiblingFirst, 0); c;
         c = FrGetRelative(container, kFrRelSiblingNext, c)) {
        FrSize size{0, 0};
        FrMeasure(&size, c, &available);
        FrPoint at{width / 2 - size.w / 2, height / 2 - size.h / 2};
        if (flags & kFrAnchorLeft)
            at.x = 0;
        else if (flags & kFrAnchorRight)
            at.x = width - size.w;
        if (flags & kFrAnchorBottom)
            at.y = 0;
        else if (flags & kFrAnchorTop)
            at.y = height - size.h;
        FrSetRect(c, &at, &size);
    }
}

HFrame CreateChild(HFrame container, const UiPlacementChildDef *def) {
    ASSERTMSG(def, "UiPlacementContainer: no child record");
    if (!def)
        return 0;
    return FrCreate(container, def->style | kQueueChildStyle, def->childId, def->proc, def->value, nullptr);
}

// ---------------------------------------------------------------------------
// The frame queue
// ---------------------------------------------------------------------------
bool IsQueued(HFrame panel) {
    return FrGetUserData(panel) != kUiQueueNotQueued;
}

// Skips 0xFFFFFFFF, which in a user word means not queued: 0xFFFFFFFD is followed by 0xFFFFFFFE
// and then by 0.
uint32_t NextNumber() {
    g_queue.counter = g_queue.counter >= 0xFFFFFFFEu ? 0 : g_queue.counter + 1;
    return g_queue.counter;
}

void BroadcastShown(uint32_t shown) {
    FrPostUi<UI_MSG_QUEUE_FRAME_SHOWN>(&shown);
}

void Register(HFrame container, int32_t priority) {
    // With no queue registered there are no older numbers to compare with, so counting restarts
    // and the next panel gets 1.
    if (g_queue.registry.empty())
        g_queue.counter = 0;
    // Priority 10 becomes 0xFFFFFFF5 and priority 5 becomes 0xFFFFFFFA, so 10 is walked first. A
    // new container goes in front of those with an equal key; that order is harmless because
    // PickNext compares queue numbers across the whole group.
    const uint32_t key = ~uint32_t(priority);
    const size_t at = size_t(std::lower_bound(g_queue.registry.begin(), g_queue.registry.end(), key,
                                              [](const QueueEntry &e, uint32_t k) { return e.key < k; }) -
                             g_queue.registry.begin());
    if (g_queue.registry.size() == g_queue.registry.capacity())
        g_queue.registry.reserve(g_queue.registry.size() + kQueueRegistryStep);
    g_queue.registry.insert(g_queue.registry.begin() + ptrdiff_t(at), QueueEntry{container, key});
}

void Unregister(HFrame container) {
    auto at = std::find_if(g_queue.registry.begin(), g_queue.registry.end(),
                           [container](const QueueEntry &e) { return e.container == container; });
    ASSERTMSG(at != g_queue.registry.end(), "UiFrameQueue: a container not registered");
    if (at != g_queue.registry.end())
        g_queue.registry.erase(at);
    // The slot must not keep a panel whose container is gone, or later panels would go on waiting
    // for it.
    if (g_queue.shown && FrIsValid(g_queue.shown) && FrGetParent(g_queue.shown) == container)
        g_queue.shown = 0;
}

// Takes the slot before sending anything, so a handler that asks kUiQueueIsShown during these
// calls already gets 1.
void Show(HFrame panel) {
    g_queue.shown = panel;
    FrShow(panel, 1);
    FrSendMsg(panel, kUiQueuedShown, 0, nullptr);
    BroadcastShown(1);
    // The panel's own handler may have destroyed it by now, so its parent is looked up only if the
    // handle is still valid.
    const HFrame container = FrIsValid(panel) ? FrGetParent(panel) : 0;
    if (container) {
        FrInvalidateSize(container);
        FrInvalidateLayout(container);
    }
}

// The first queued panel of a container in child order; panels and
// containers on their way out are never candidates.
HFrame Candidate(HFrame container) {
    if (FrIsDestroying(container))
        return 0;
    for (HFrame c = FrGetRelative(container, kFrRelSiblingFirst, 0); c;
         c = FrGetRelative(container, kFrRelSiblingNext, c)) {
        if (IsQueued(c) && !FrIsDestroying(c))
            return c;
    }
    return 0;
}

// Callers leave the slot empty first. Each container offers only its first queued child, so child
// order has to follow queue order. Take two containers of priority 10 offering numbers 7 and 4,
// and one of priority 5 offering 2: 4 wins, and the walk stops before it reaches 2.
void PickNext() {
    HFrame best = 0;
    uint32_t bestNumber = 0;
    for (size_t i = 0; i < g_queue.registry.size(); ++i) {
        // 1. Lower priorities wait while a higher one has a panel queued.
        if (best && g_queue.registry[i].key != g_queue.registry[i - 1].key)
            break;
        // 2. Within one priority the panel queued first wins.
        const HFrame c = Candidate(g_queue.registry[i].container);
        if (c && (!best || FrGetUserData(c) < bestNumber)) {
            best = c;
            bestNumber = FrGetUserData(c);
        }
    }
    if (best)
        Show(best);
}

// A panel already queued keeps its number and place. The choice goes through PickNext instead of
// showing this panel directly, because one of higher priority or lower number may be waiting.
void Enqueue(HFrame panel) {
    if (panel == g_queue.shown || IsQueued(panel))
        return;
    FrSetUserData(panel, NextNumber());
    FrSetSiblingPos(panel, 1, 0);
    if (!g_queue.shown)
        PickNext();
}

void Dequeue(HFrame panel, bool hide) {
    // Must come before PickNext, which would otherwise find this panel still queued and could show
    // it again.
    FrSetUserData(panel, kUiQueueNotQueued);
    if (!FrIsDestroying(panel)) {
        FrSetSiblingPos(panel, 1, 0);
        if (hide)
            FrShow(panel, 0);
    }
    // Posted before PickNext, so when a successor exists its shown broadcast of 1 follows this 0.
    if (hide)
        BroadcastShown(0);
    if (panel == g_queue.shown) {
        g_queue.shown = 0;
        PickNext();
    }
}

bool LaterQueued(HFrame panel) {
    const HFrame container = FrGetParent(panel);
    for (HFrame c = FrGetRelative(container, kFrRelSiblingNext, panel); c;
         c = FrGetRelative(container, kFrRelSiblingNext, c)) {
        if (IsQueued(c))
            return true;
    }
    return false;
}

// Leaves the departing panel out of account, so the answer is the same whether or not it is still
// in the child list.
bool OnlyChild(HFrame container, HFrame panel) {
    for (HFrame c = FrGetRelative(container, kFrRelSiblingFirst, 0); c;
         c = FrGetRelative(container, kFrRelSiblingNext, c)) {
        if (c != panel)
            return false;
    }
    return true;
}

void OnPanelNotify(HFrame container, const FrNotifyRecord &n) {
    const HFrame c = n.sender;
    switch (n.code) {
    case kFrNotifyCreated:
        // A panel made through the container rather than added waits for
        // its first enqueue instead of passing for queued number 0.
        FrSetUserData(c, kUiQueueNotQueued);
        break;
    case kFrNotifyDestroyed:
        // Dequeued first, so the slot can pass to another panel before an emptied container is
        // destroyed.
        Dequeue(c, true);
        if (FrTestStyle(container, kUiFrameQueueDestroyEmpty) && !FrIsDestroying(container) &&
            OnlyChild(container, c))
            FrDestroy(container);
        break;
    case kUiQueueDequeueHide:
        Dequeue(c, true);
        break;
    case kUiQueueDequeue:
        Dequeue(c, false);
        break;
    case kUiQueueHide:
        // The user word and the shown slot stay as they are, so the hidden panel still holds back
        // the others until it is dequeued.
        FrShow(c, 0);
        BroadcastShown(0);
        break;
    case kUiQueueEnqueue:
        Enqueue(c);
        break;
    case kUiQueueIsShown:
        if (n.out)
            *static_cast<uint32_t *>(n.out) = c == g_queue.shown ? 1 : 0;
        break;
    case kUiQueueLaterQueued:
        if (n.out)
            *static_cast<uint32_t *>(n.out) = LaterQueued(c) ? 1 : 0;
        break;
    default:
        break;
    }
}

HFrame AddPanel(HFrame container, const UiPlacementChildDef *def) {
    const HFrame panel = HFrame(FrSendMsg(container, kUiPlacementCreateChild, UiWord<kUiPlacementCreateChild>(def), nullptr));
    if (!panel || !FrIsValid(panel))
        return 0;
    FrShow(panel, 0);
    // Has to follow creation, because the created notification marks the panel as not queued and
    // would overwrite the number.
    FrSetUserData(panel, NextNumber());
    if (!g_queue.shown)
        Show(panel);
    else if (FrIsValid(g_queue.shown) && FrGetParent(g_queue.shown) == container)
        FrSendMsg(g_queue.shown, kUiQueuedWaiting, 0, nullptr);
    return panel;
}

// A hidden panel is destroyed, whereas a visible one is asked first and then only dequeued. A
// visible panel that is no longer queued is left alone.
void ClosePanel(HFrame container, uint32_t childId) {
    const HFrame panel = FrGetChild(container, int32_t(childId));
    if (!panel)
        return;
    if (!FrIsVisible(panel)) {
        // Its destruction reports code 3, which dequeues it.
        FrDestroy(panel);
        return;
    }
    if (!IsQueued(panel))
        return;
    uint32_t hide = 1;
    FrSendMsg(panel, kUiQueuedCloseQuery, 0, &hide);
    // The query may have destroyed the panel. With an answer of 0 it stays on screen but still
    // gives up the slot, so the next panel can be shown beside it.
    if (FrIsValid(panel))
        Dequeue(panel, hide != 0);
}

// Hands a null pointer back after the assertion, which is why callers test the result before
// writing.
HFrame *ChildOut(void *out) {
    ASSERTMSG(out, "UiPlacementContainer: no place for the child");
    return static_cast<HFrame *>(out);
}

}  // namespace

uintptr_t UiPlacementContainerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgClassInit:
        FrNameProc(UiPlacementContainerProc, "UiPlacementContainer");
        break;
    case kFrMsgAttached:
        FrSetMouseFlags(msg->frame, 0, kQueueMouseFlags);
        break;
    case kFrMsgMoved: {
        const FrMovedMsg *m = UiArg<kFrMsgMoved>(value);
        const uint32_t flags = UiChooseAnchors({m->x, m->y}, {m->width, m->height},
                                               {m->parentWidth, m->parentHeight}, 0);
        // Layout is invalidated only when the anchors change, so moves that keep the same flags
        // cost no new pass. The children themselves are placed later, on kFrMsgArranged.
        if (msg->procData && flags != PlacementFlags(msg)) {
            *msg->procData = flags;
            FrInvalidateLayout(msg->frame);
        }
        break;
    }
    case kFrMsgArranged: {
        const FrArrangedMsg *a = UiArg<kFrMsgArranged>(value);
        PlaceChildren(msg->frame, PlacementFlags(msg), a->clientWidth, a->clientHeight);
        break;
    }
    case kFrMsgMeasure: {
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        if (m->desired)
            *m->desired = {m->width, m->height};
        break;
    }
    case kUiPlacementCreateChild:
        return uintptr_t(CreateChild(msg->frame, UiArg<kUiPlacementCreateChild>(value)));
    case kUiPlacementDestroyChild: {
        const HFrame child = FrGetChild(msg->frame, int32_t(UiArg<kUiPlacementDestroyChild>(value)));
        ASSERTMSG(child, "UiPlacementContainer: no such child");
        if (child)
            FrDestroy(child);
        break;
    }
    case kUiPlacementGetChild:
        if (HFrame *o = ChildOut(out))
            *o = FrGetChild(msg->frame, int32_t(UiArg<kUiPlacementGetChild>(value)));
        break;
    default:
        break;
    }
    return 0;
}

HFrame UiPlacementContainerAddChild(HFrame container, uint32_t style, uint32_t childId, FrProc proc, uintptr_t value) {
    // The record lives on this stack frame, which is enough because the send returns the new frame
    // only after CreateChild has read the fields.
    const UiPlacementChildDef def{style, childId, proc, value};
    return HFrame(FrSendMsg(container, kUiPlacementCreateChild, UiWord<kUiPlacementCreateChild>(&def), nullptr));
}

HFrame UiPlacementContainerGetChild(HFrame container, uint32_t childId) {
    HFrame child = 0;
    FrSendMsg(container, kUiPlacementGetChild, UiWord<kUiPlacementGetChild>(childId), &child);
    return child;
}

uintptr_t UiFrameQueueProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgClassInit:
        FrNameProc(UiFrameQueueProc, "UiFrameQueue");
        break;
    case kFrMsgQueryBase: {
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        q->baseProc = UiPlacementContainerProc;
        q->baseParam = 0;
        break;
    }
    case kFrMsgAttached: {
        const uintptr_t *param = UiArg<kFrMsgAttached>(value);
        // The creation value is itself a pointer to the priority; if either pointer is null, the
        // queue registers with priority 0.
        const auto *priority = param ? reinterpret_cast<const int32_t *>(*param) : nullptr;
        Register(msg->frame, priority ? *priority : 0);
        FrSetMouseFlags(msg->frame, 0, kQueueMouseFlags);
        break;
    }
    case kFrMsgDetached:
        Unregister(msg->frame);
        break;
    case kFrMsgNotifyChild:
        OnPanelNotify(msg->frame, *UiArg<kFrMsgNotifyChild>(value));
        break;
    case kUiFrameQueueCloseAll:
        FrDestroyChildren(msg->frame);
        return 0;
    case kUiFrameQueueClose:
        ClosePanel(msg->frame, UiArg<kUiFrameQueueClose>(value));
        return 0;
    case kUiFrameQueueAdd:
        return uintptr_t(AddPanel(msg->frame, UiArg<kUiFrameQueueAdd>(value)));
    case kUiFrameQueueGetChild:
        if (HFrame *o = ChildOut(out))
            *o = FrGetChild(msg->frame, int32_t(UiArg<kUiFrameQueueGetChild>(value)));
        return 0;
    default:
        break;
    }
    // Cases that break also reach the default handling, while those from kUiFrameQueueCloseAll to
    // kUiFrameQueueGetChild return above and end here.
    return FrDefProc(msg, value, out);
}

HFrame UiFrameQueueShown() {
    return g_queue.shown;
}
