// The mission clock: one countdown (or count-up clock) with its text. While
// it runs it keeps the millisecond tick at which it stood at 0, so reading it
// costs nothing and the server's resynchronisations only move that tick.
// Countdown messages without a clock are ignored.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"

struct MsCliCountdown {
    uint32_t limit;  // ms; 0: the clock counts up
    int32_t time;    // running: the tick at 0; stopped: the elapsed ms
    uint32_t flags;  // bits 0 and 1 as sent; 0x4 running
    char16_t *text;  // owned, never null
};

namespace {

constexpr uint32_t kMsCliClockFlagsSent = 0x3;
constexpr uint32_t kMsCliClockRunning = 0x4;

char16_t *MsCliClockText(const char16_t *text) {
    return StrDupW(text ? text : u"");
}

void MsCliClockFree(MsCliContext *context) {
    if (MsCliCountdown *clock = context->countdown) {
        MemFree(clock->text);
        delete clock;
        context->countdown = nullptr;
    }
}

void MsCliClockPostChanged(MsCliContext *context) {
    const MsCliCountdown &clock = *context->countdown;
    const MsCliCountdownShown shown{clock.flags & 1, (clock.flags >> 1) & 1, clock.text};
    context->world->postUi(UI_MSG_COUNTDOWN_CHANGED, UiWord<UI_MSG_COUNTDOWN_CHANGED>(&shown));
}

}  // namespace

void MsCliClockReset(MsCliContext *context) {
    MsCliClockFree(context);
    MsCliProgressReset(context);
}

uint32_t MsCliGetCountdown(uint32_t *ms) {
    const MsCliCountdown *clock = MsCliGetContext()->countdown;
    if (!clock) {
        *ms = 0;
        return 0;
    }
    const int32_t signedElapsed =
        clock->flags & kMsCliClockRunning ? int32_t(TimeGetMs() - uint32_t(clock->time)) : clock->time;
    // A clock the server set ahead of the tick shows no time spent yet.
    const uint32_t elapsed = signedElapsed > 0 ? uint32_t(signedElapsed) : 0;
    if (!clock->limit)
        *ms = elapsed;
    else
        *ms = elapsed < clock->limit ? clock->limit - elapsed : 0;
    return 1;
}

// 0x184: the clock goes.
void MsCliOnMsg184() {
    MsCliContext *context = MsCliGetContext();
    if (!context->countdown)
        return;
    MsCliClockFree(context);
    context->world->postUi(UI_MSG_COUNTDOWN_REMOVED, 0);
}

// 0x185: a resynchronisation; it can only shorten the time a running clock
// shows.
void MsCliOnMsg185(uint32_t elapsed) {
    MsCliContext *context = MsCliGetContext();
    MsCliCountdown *clock = context->countdown;
    if (!clock)
        return;
    if (clock->flags & kMsCliClockRunning) {
        const uint32_t zeroTick = TimeGetMs() - elapsed;
        if (zeroTick <= uint32_t(clock->time))
            return;
        clock->time = int32_t(zeroTick);
    } else {
        if (int32_t(elapsed) == clock->time)
            return;
        clock->time = int32_t(elapsed);
    }
    MsCliClockPostChanged(context);
}

// 0x186: a new clock, running, replacing any other.
void MsCliOnMsg186(const char16_t *text, uint32_t flags, uint32_t elapsed, uint32_t limit) {
    MsCliContext *context = MsCliGetContext();
    if (context->countdown) {
        MsCliClockFree(context);
        context->world->postUi(UI_MSG_COUNTDOWN_REMOVED, 0);
    }
    context->countdown = new MsCliCountdown{limit, int32_t(TimeGetMs() - elapsed),
                                            (flags & kMsCliClockFlagsSent) | kMsCliClockRunning, MsCliClockText(text)};
    MsCliClockPostChanged(context);
}

// 0x187: the clock stops at the server's value.
void MsCliOnMsg187(uint32_t elapsed) {
    MsCliCountdown *clock = MsCliGetContext()->countdown;
    if (!clock)
        return;
    clock->time = int32_t(elapsed);
    clock->flags &= ~kMsCliClockRunning;
}

// 0x188: a new text and flag bit 0.
void MsCliOnMsg188(const char16_t *text, uint32_t flag) {
    MsCliContext *context = MsCliGetContext();
    MsCliCountdown *clock = context->countdown;
    if (!clock)
        return;
    clock->flags = (clock->flags & ~1u) | (flag ? 1u : 0u);
    MemFree(clock->text);
    clock->text = MsCliClockText(text);
    MsCliClockPostChanged(context);
}
