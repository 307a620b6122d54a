// Event timers: one-shot timers of the code that runs inside an event
// context (keep-alives, retries, delayed saves), fired by the render event on
// the context's own thread, so callbacks touch module state without locks.
//
// Timers have frame resolution: a timer fires at the first render whose
// frame time has reached its due time. The queue orders due times by signed
// difference, so it survives the wrap of the millisecond clock.
#include <cmath>
#include <new>

#include "App/EvtContext.h"

namespace {

// Leaves the queue (the link's destructor) and returns the memory.
void FreeTimer(EvtTimer *timer) {
    timer->~EvtTimer();
    MemFree(timer);
}

}  // namespace

int32_t EvtSecondsToMs(float seconds) {
    // Truncated toward zero through the negated product, as the due time has
    // always been computed; a float outside the int range would make the
    // conversion undefined, so it is clamped first.
    const float negativeMs = seconds * -1000.0f;
    if (std::isnan(negativeMs))
        return 0;
    if (negativeMs >= 2147483648.0f)
        return -INT32_MAX;
    if (negativeMs <= -2147483648.0f)
        return INT32_MAX;
    return -static_cast<int32_t>(negativeMs);
}

void EvtTimersInit(EvtContext *context) {
    PriQSetLinkOffset(&context->timers, offsetof(EvtTimer, link));
}

void EvtTimersRun(EvtContext *context) {
    const uint32_t now = context->frameTime;
    while (EvtTimer *timer = PriQPeek(&context->timers)) {
        if (static_cast<int32_t>(timer->link.priority - now) > 0)
            break;
        const EvtHandlerProc callback = timer->callback;
        const EvtTimerFired fired{timer->argument, static_cast<float>(now - timer->addedTime) * 0.001f};
        FreeTimer(timer);
        ASSERT(callback);
        // Each firing gets its own empty record: a callback that marks it
        // handled writes to nothing another worker shares.
        uint32_t handled = 0;
        EvtInfo info{0, 0, 0, &handled, nullptr};
        callback(&info, &fired);
    }
}

void EvtTimersDestroy(EvtContext *context) {
    while (EvtTimer *timer = PriQPeek(&context->timers))
        FreeTimer(timer);
}

void EvtTimerAdd(EvtHandlerProc callback, uint32_t argument, float seconds) {
    EvtContext *context = EvtCurrentContext();
    ASSERT(callback);
    void *memory = MemAlloc(sizeof(EvtTimer), kMemZero, "EvtTimer", __LINE__);
    auto *timer = new (memory) EvtTimer{};
    timer->callback = callback;
    timer->argument = argument;
    timer->addedTime = context->frameTime;
    timer->link.priority = context->frameTime + static_cast<uint32_t>(EvtSecondsToMs(seconds));
    PriQPush(&context->timers, timer);
    // A normal context runs every frame anyway; any other must wake in time
    // for its earliest timer.
    if (!(context->flags & (kEvtCtxNormal | kEvtCtxPlayback)))
        EvtContextMakeDue(context, PriQPeek(&context->timers)->link.priority);
}

void EvtTimerRemove(EvtHandlerProc callback, uint32_t argument) {
    EvtContext *context = EvtCurrentContext();
    const uint32_t count = context->timers.Count();
    for (uint32_t i = 0; i < count; ++i) {
        auto *timer = static_cast<EvtTimer *>(context->timers.heap.data[i]);
        if (timer->callback == callback && timer->argument == argument) {
            FreeTimer(timer);
            return;
        }
    }
}
