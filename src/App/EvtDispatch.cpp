// Event handlers and dispatch.
//
// Each context keeps one handler list per event type, in descending priority
// (equal priorities in registration order). A dispatch walks the list behind
// a cursor node that it keeps on its own stack: the cursor always sits right
// behind the handler being called, so a handler may unregister itself or
// others during the dispatch, and a dispatch of the same type started from
// inside a handler stops when it reaches the outer cursor.
#include <cstddef>
#include <cstring>

#include "App/EvtContext.h"
#include "Base/rtl/Time.h"

void EvtHandlerListsInit(EvtHandlerList *lists) {
    for (uint32_t type = 0; type < kEvtTypeCount; ++type)
        ListInitOffset(&lists[type], offsetof(EvtHandler, link));
}

void EvtHandlerListsDestroy(EvtHandlerList *lists) {
    for (uint32_t type = 0; type < kEvtTypeCount; ++type) {
        EvtHandlerList *list = &lists[type];
        while (EvtHandler *node = ListFirst(list)) {
            ListUnlink(list, node);
            MemFree(node);
        }
    }
}

void EvtHandlerAdd(EvtHandlerList *lists, uint32_t type, EvtHandlerProc function, int32_t priority) {
    ASSERT(type < kEvtTypeCount);
    auto *node = static_cast<EvtHandler *>(MemAlloc(sizeof(EvtHandler), kMemZero, "EvtDispatch", __LINE__));
    node->cursor = 0;
    node->function = function;
    node->priority = priority;
    EvtHandlerList *list = &lists[type];
    EvtHandler *before = ListFirst(list);
    while (before && (before->cursor || before->priority >= priority))
        before = ListNext(list, before);
    // A null reference is the head: inserting before it appends.
    ListInsert(list, node, kListBefore, before);
}

void EvtHandlerRemove(EvtHandlerList *lists, uint32_t type, EvtHandlerProc function) {
    ASSERT(type < kEvtTypeCount);
    EvtHandlerList *list = &lists[type];
    for (EvtHandler *node = ListFirst(list); node; node = ListNext(list, node)) {
        if (!node->cursor && node->function == function) {
            ListUnlink(list, node);
            MemFree(node);
            return;
        }
    }
}

void EvtDispatch(EvtHandlerList *lists, uint32_t flags, uint32_t type, uint32_t size, const void *payload,
                 void *extra) {
    ASSERT(type < kEvtTypeCount);
    EvtHandlerList *list = &lists[type];
    uint32_t handled = 0;
    EvtInfo info{flags, type, size, &handled, extra};
    EvtHandler cursor{1, nullptr, 0, {}};
    ListInsert(list, &cursor, kListAfter, static_cast<EvtHandler *>(nullptr));
    for (;;) {
        EvtHandler *node = ListNext(list, &cursor);
        if (!node)
            break;
        ListInsert(list, &cursor, kListAfter, node);
        if (node->cursor)
            break;  // an outer dispatch of this type is in progress there
        node->function(&info, payload);
        if (handled)
            break;
    }
    ListUnlink(list, &cursor);
}

void EvtDispatchEvent(EvtContext *context, uint32_t type, uint32_t size, const void *payload, uint32_t live) {
    // The modules' input queries answer from what has been delivered.
    EvtOsTrack(type, size, payload);
    void *extra = nullptr;
    switch (type) {
    case kEvtTick: {
        uint32_t elapsed = 0;
        if (size >= sizeof elapsed)
            memcpy(&elapsed, payload, sizeof elapsed);
        context->frameTime = TimeContextAdvance(elapsed);
        break;
    }
    case kEvtRender:
        // Timers first: a timer added by a render handler fires next frame.
        EvtTimersRun(context);
        context->frame.nextInterval = 600000;
        context->frame.word0 = 0;
        context->frame.word1 = 0;
        extra = &context->frame;
        break;
    case kEvtStart: {
        ASSERT(size >= sizeof(EvtStartHeader));
        EvtStartHeader header;
        memcpy(&header, payload, sizeof header);
        TimeContextStart(header.tickMs, (static_cast<uint64_t>(header.fileTimeHigh) << 32) | header.fileTimeLow);
        context->frameTime = header.tickMs;
        context->flags |= kEvtCtxStarted;
        break;
    }
    case kEvtQuit:
        context->flags |= kEvtCtxQuitSeen;
        break;
    default:
        break;
    }
    if (type >= kEvtTypeCount)
        return;
    context->flags &= ~(kEvtCtxDispatch8 | kEvtCtxDispatchLive);
    uint32_t infoFlags = 0;
    if (live) {
        context->flags |= kEvtCtxDispatchLive;
        infoFlags |= kEvtInfoLive;
    }
    EvtDispatch(context->handlers, infoFlags, type, size, payload, extra);
}

void EvtRegister(uint32_t type, EvtHandlerProc handler, int32_t priority) {
    EvtContext *context = EvtCurrentContext();
    ASSERTMSG(type < kEvtRegisterLimit, "event type cannot have handlers");
    ASSERT(handler);
    EvtHandlerAdd(context->handlers, type, handler, priority);
}

void EvtUnregister(uint32_t type, EvtHandlerProc handler) {
    EvtContext *context = EvtCurrentContext();
    ASSERTMSG(type < kEvtRegisterLimit, "event type cannot have handlers");
    ASSERT(handler);
    EvtHandlerRemove(context->handlers, type, handler);
}
