// Frame timers: one-shot timers counted in render-pass time. A frame that
// wants a period sets its timer again when message 55 arrives.
//
// The tick walks the frames that have timers and each frame's timers with a
// placeholder that keeps its place, since any message 55 handler may set and
// kill timers or destroy frames. Every timer advances at most once a tick:
// one set during a tick (a handler renewing its own timer, say) is first
// advanced by the next one. Were it advanced in the same pass with the whole
// step, a handler renewing a timer no longer than the step would fire again
// and again without end.
#include <cmath>

#include "Base/rtl/Pool.h"
#include "Engine/Frame/FrPriv.h"

namespace {

using Node = IFrame::CTimer::Node;

struct TimerState {
    // The parts of the frames that have timers, in the order they were set.
    CList<FrTimerPart> parts{offsetof(FrTimerPart, globalLink)};
    TNodePool<Node> pool;
    uint32_t pass = 0;  // the current or last tick
    bool ticking = false;
    Node *frameMark = nullptr;  // the placeholder of the frame walk under way
};
TimerState g_timer;

CFrame *FrameOfPart(FrTimerPart *part) {
    return reinterpret_cast<CFrame *>(reinterpret_cast<char *>(part) - offsetof(CFrame, timers));
}

Node *NextTimer(FrTimerPart *part, Node *node) {
    do
        node = node ? ListNext(&part->nodes, node) : ListFirst(&part->nodes);
    while (node && node == g_timer.frameMark);
    return node;
}

void Remove(FrTimerPart *part, Node *node) {
    ListUnlink(&part->nodes, node);
    g_timer.pool.Free(node);
    // A frame is in the global list exactly while it has a timer.
    if (!NextTimer(part, nullptr))
        ListUnlink(&g_timer.parts, part);
}

// One frame's timers: each advanced once; due ones go before their message.
void TickFrame(FrTimerPart *part, float seconds) {
    Node mark{};
    ListLinkInit(&mark.link);
    g_timer.frameMark = &mark;
    Node *node = NextTimer(part, nullptr);
    while (node) {
        if (node->pass == g_timer.pass) {
            node = NextTimer(part, node);
            continue;
        }
        node->pass = g_timer.pass;
        node->elapsed += seconds;
        if (node->elapsed < node->interval) {
            node = NextTimer(part, node);
            continue;
        }
        ListInsert(&part->nodes, &mark, kListAfter, node);
        const FrTimerMsg msg = {node->id, node->elapsed};
        Remove(part, node);
        FrSendInternal(&FrameOfPart(part)->msg, kFrMsgTimer, reinterpret_cast<uintptr_t>(&msg), nullptr);
        // Destroying the frame unlinked the placeholder with its timers.
        if (!ListLinkIsLinked(&mark.link))
            break;
        node = NextTimer(part, &mark);
        ListUnlink(&part->nodes, &mark);
    }
    g_timer.frameMark = nullptr;
}

}  // namespace

void FrTimerPartInit(CFrame *frame) {
    ListLinkInit(&frame->timers.globalLink);
    ListInitOffset(&frame->timers.nodes, offsetof(Node, link));
}

void FrTimerPartDestroy(CFrame *frame) {
    FrTimerPart *part = &frame->timers;
    while (Node *node = ListFirst(&part->nodes)) {
        ListUnlink(&part->nodes, node);
        if (node != g_timer.frameMark)
            g_timer.pool.Free(node);
    }
    ListUnlink(&g_timer.parts, part);
}

void FrSetTimer(HFrame frame, uint32_t id, float seconds) {
    ASSERTMSG(frame, "FrTimer: null frame");
    ASSERTMSG(seconds >= 0.0f && std::isfinite(seconds), "FrTimer: negative or infinite interval");
    CFrame *f = FrLookup(frame);
    if (!f || !(seconds >= 0.0f) || !std::isfinite(seconds))
        return;
    auto *node = static_cast<Node *>(g_timer.pool.Alloc());
    *node = {id, seconds, 0.0f, g_timer.pass, {}};
    ListLinkInit(&node->link);
    ListPushBack(&f->timers.nodes, node);
    ListPushBack(&g_timer.parts, &f->timers);
}

void FrKillTimer(HFrame frame, uint32_t id) {
    ASSERTMSG(frame, "FrTimer: null frame");
    CFrame *f = FrLookup(frame);
    if (!f)
        return;
    Node *node = NextTimer(&f->timers, nullptr);
    while (node) {
        Node *next = NextTimer(&f->timers, node);
        if (node->id == id)
            Remove(&f->timers, node);
        node = next;
    }
}

void FrTimerTick(float seconds) {
    ASSERTMSG(!g_timer.ticking, "FrTimer: a tick inside a tick");
    if (g_timer.ticking)
        return;
    g_timer.ticking = true;
    ++g_timer.pass;
    FrTimerPart mark;
    ListLinkInit(&mark.globalLink);
    FrTimerPart *part = ListFirst(&g_timer.parts);
    while (part) {
        ListInsert(&g_timer.parts, &mark, kListAfter, part);
        TickFrame(part, seconds);
        part = ListNext(&g_timer.parts, &mark);
        ListUnlink(&g_timer.parts, &mark);
    }
    g_timer.ticking = false;
}

#if VD_TEST_BUILD
void FrTimerResetForTest() {
    ListUnlinkAll(&g_timer.parts);
    g_timer.pool.FreeAll();
    g_timer.pass = 0;
    g_timer.ticking = false;
    g_timer.frameMark = nullptr;
}
#endif
