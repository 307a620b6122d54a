// The two product message boxes with timing of their own: the network
// wait, invisible for its first three seconds so that short waits show
// nothing, and the countdown, which answers for the user when its count
// runs out.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {

// The network wait: one cancelling button, never closed by it (the
// creator ends the wait), hidden until its timer shows it.
constexpr uint32_t kNetCancelStyle = kDlgMsgStayOpen | kDlgMsgButtonsCancel | kFrStyleHidden;
constexpr uint32_t kNetCancelLabel = 24, kNetCancelText = 342;
constexpr uint32_t kNetCancelTimer = 0;
constexpr float kNetCancelDelay = 3.0f;

constexpr uint32_t kTimeoutStyle = 0x14000;
constexpr uint32_t kTimeoutText = 1416;  // the saved text and the seconds left
constexpr float kTimeoutStep = 1.0f;
constexpr uint32_t kTimeoutNotify = 9;

// The countdown's block in its entry's data word: the saved text and the
// data word the message box's skin sees.
struct TimeoutBlock {
    char16_t *text;  // a copy, or null
    uintptr_t boxWord;
};

TimeoutBlock *TimeoutBlockOf(const FrameMsg *msg) {
    if (!msg->procData)
        return nullptr;
    if (!*msg->procData) {
        auto *block = static_cast<TimeoutBlock *>(MEM_ALLOC(sizeof(TimeoutBlock), 0));
        ASSERTMSG(block, "DlgTimeout: no block");
        if (!block)
            return nullptr;
        *block = {nullptr, 0};
        *msg->procData = reinterpret_cast<uintptr_t>(block);
    }
    return reinterpret_cast<TimeoutBlock *>(*msg->procData);
}

// The message box's skin with the block's word as its own.
uintptr_t ToBox(const FrameMsg *msg, TimeoutBlock *block, uintptr_t value, void *out) {
    FrameMsg inner = *msg;
    inner.procData = block ? &block->boxWord : nullptr;
    return UiCtlMsgBoxProc(&inner, value, out);
}

void SetText(HFrame box, const char16_t *encoded) {
    FrSendMsg(box, kUiMsgBoxText, UiWord<kUiMsgBoxText>(encoded), nullptr);
}

// One step of the count: t seconds were left when the timer was set.
void TimeoutStep(HFrame box, const TimeoutBlock *block, const FrTimerMsg &timer) {
    const uint32_t left = timer.id;
    const uint32_t passed = std::min(uint32_t(std::lround(std::max(timer.elapsed, 0.0f))), left);
    const uint32_t now = left - passed;
    if (block->text)
        SetText(box, TextEncodeIdParams(kTimeoutText, {{10, block->text}, {1, now}}));
    else
        SetText(box, TextEncodeIdParams(kTimeoutText, {{7, u""}, {1, now}}));
    if (now == 0) {
        FrNotifyParent(box, kTimeoutNotify, 0, nullptr);
        if (FrIsValid(box))
            FrDestroy(box);
        return;
    }
    FrSetTimer(box, now, kTimeoutStep);
}

}  // namespace

uintptr_t DlgNetCancelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame box = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase: {
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        *q->style |= kNetCancelStyle;
        q->baseProc = UiCtlMsgBoxProc;
        break;
    }
    case kFrMsgAttached:
        // The box beneath has made its children.
        FrSendMsg(box, kUiMsgBoxButton2Label, UiWord<kUiMsgBoxButton2Label>(TextEncodeId(kNetCancelLabel)), nullptr);
        SetText(box, TextEncodeId(kNetCancelText));
        FrSetTimer(box, kNetCancelTimer, kNetCancelDelay);
        FrPushProc(box, UiCtlDlgProc, 0);
        break;
    case kFrMsgTimer: {
        const FrTimerMsg *t = UiArg<kFrMsgTimer>(value);
        ASSERTMSG(t->id == kNetCancelTimer, "DlgNetCancel: a timer it never set");
        if (t->id == kNetCancelTimer) {
            FrShow(box, 1);
            FrSetFocus(box);
        }
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t DlgTimeoutProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame box = msg->frame;
    TimeoutBlock *block = TimeoutBlockOf(msg);
    switch (msg->id) {
    case kFrMsgQueryBase:
        *UiArg<kFrMsgQueryBase>(value)->style |= kTimeoutStyle;
        break;
    case kFrMsgAttached: {
        ASSERTMSG(block, "DlgTimeout: no block");
        const auto *text = reinterpret_cast<const char16_t *>(*UiArg<kFrMsgAttached>(value));
        if (block && text && *text) {
            const size_t bytes = (StrLenW(text) + 1) * sizeof(char16_t);
            block->text = static_cast<char16_t *>(MEM_ALLOC(bytes, 0));
            if (block->text)
                memcpy(block->text, text, bytes);
        }
        break;
    }
    case kFrMsgDetached: {
        const uintptr_t r = ToBox(msg, block, value, out);
        if (block) {
            if (block->text)
                MemFree(block->text);
            MemFree(block);
        }
        *msg->procData = 0;
        return r;
    }
    case kFrMsgTimer:
        if (block)
            TimeoutStep(box, block, *UiArg<kFrMsgTimer>(value));
        return 0;
    default:
        break;
    }
    return ToBox(msg, block, value, out);
}
