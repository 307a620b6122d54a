// The mission progress bars: up to 32, by the server's index. A message that
// breaks what the server keeps (an index past 31, an add over a bar, a change
// or removal of a missing bar) is logged and dropped; the bars stay as they
// were.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"

struct MsCliProgressBar {
    int32_t value;  // the server's signed byte
    uint32_t words[2];
    char16_t *text1;  // owned; null when none
    char16_t *text2;
    uint32_t index;
    float rate;   // level change per unit of the tick's delta
    float level;  // 0..1 after a tick
};

namespace {

// An empty text is none.
char16_t *MsCliProgressText(const char16_t *text) {
    return text && text[0] ? StrDupW(text) : nullptr;
}

void MsCliProgressSetTexts(MsCliProgressBar *bar, const char16_t *text1, const char16_t *text2) {
    MemFree(bar->text1);
    MemFree(bar->text2);
    bar->text1 = MsCliProgressText(text1);
    bar->text2 = MsCliProgressText(text2);
}

void MsCliProgressSetValues(MsCliProgressBar *bar, uint32_t value, uint32_t rate, uint32_t level, uint32_t word1,
                            uint32_t word2) {
    bar->value = int8_t(uint8_t(value));
    std::memcpy(&bar->rate, &rate, sizeof rate);
    std::memcpy(&bar->level, &level, sizeof level);
    bar->words[0] = word1;
    bar->words[1] = word2;
}

void MsCliProgressFree(MsCliProgressBar *bar) {
    MemFree(bar->text1);
    MemFree(bar->text2);
    delete bar;
}

// The bar a change names, or null (logged) when the index is out of range
// or free.
MsCliProgressBar *MsCliProgressFind(MsCliContext *context, uint32_t index, const char *handler) {
    MsCliProgressBar *bar = index < kMsCliProgressBars ? context->progress.slots[index] : nullptr;
    if (!bar)
        LogRateLimited(2, __FILE__, __LINE__, "%s: no progress bar %u: dropped", handler, index);
    return bar;
}

void MsCliProgressPost(MsCliContext *context, uint32_t code, uint32_t index) {
    const uint32_t payload[1] = {index};
    context->world->postUi(code, reinterpret_cast<uintptr_t>(payload));
}

}  // namespace

void MsCliProgressReset(MsCliContext *context) {
    for (MsCliProgressBar *bar : context->progress.order)
        MsCliProgressFree(bar);
    ArrayTruncate(&context->progress.order, 0);
    for (MsCliProgressBar *&slot : context->progress.slots)
        slot = nullptr;
}

void MsCliProgressTick(float delta) {
    for (MsCliProgressBar *bar : MsCliGetContext()->progress.order) {
        const float level = bar->level + bar->rate * delta;
        bar->level = !(level >= 0.0f) ? 0.0f : level > 1.0f ? 1.0f : level;
    }
}

uint32_t MsCliProgressGet(uint32_t index, MsCliProgressInfo *out) {
    const MsCliProgressBar *bar = index < kMsCliProgressBars ? MsCliGetContext()->progress.slots[index] : nullptr;
    if (!bar) {
        *out = MsCliProgressInfo{};
        return 0;
    }
    *out = MsCliProgressInfo{bar->index, bar->text1, bar->text2, bar->value,
                             bar->rate,  bar->level, bar->words[0], bar->words[1]};
    return 1;
}

// 0x1a2: a new bar.
void MsCliOnMsg1a2(uint32_t index, const char16_t *text1, const char16_t *text2, uint32_t value, uint32_t rate,
                   uint32_t level, uint32_t word1, uint32_t word2) {
    MsCliContext *context = MsCliGetContext();
    if (index >= kMsCliProgressBars || context->progress.slots[index]) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg1a2: progress bar %u out of range or taken: dropped", index);
        return;
    }
    auto *bar = new MsCliProgressBar{};
    bar->index = index;
    MsCliProgressSetTexts(bar, text1, text2);
    MsCliProgressSetValues(bar, value, rate, level, word1, word2);
    context->progress.slots[index] = bar;
    ArrayPush(&context->progress.order, bar);
    MsCliProgressPost(context, UI_MSG_PROGRESS_ADDED, index);
}

// 0x1a3: the bar goes; the panel hears of it while the bar still exists.
void MsCliOnMsg1a3(uint32_t index) {
    MsCliContext *context = MsCliGetContext();
    MsCliProgressBar *bar = MsCliProgressFind(context, index, "MsCliOnMsg1a3");
    if (!bar)
        return;
    MsCliProgressPost(context, UI_MSG_PROGRESS_REMOVED, index);
    CArray<MsCliProgressBar *> &order = context->progress.order;
    for (uint32_t i = 0; i < order.count; ++i)
        if (order[i] == bar) {
            ArrayMoveElements(&order, i, i + 1, order.count - i - 1);
            ArrayTruncate(&order, order.count - 1);
            break;
        }
    context->progress.slots[index] = nullptr;
    MsCliProgressFree(bar);
}

// 0x1a4: new values.
void MsCliOnMsg1a4(uint32_t index, uint32_t value, uint32_t rate, uint32_t level, uint32_t word1, uint32_t word2) {
    MsCliContext *context = MsCliGetContext();
    MsCliProgressBar *bar = MsCliProgressFind(context, index, "MsCliOnMsg1a4");
    if (!bar)
        return;
    MsCliProgressSetValues(bar, value, rate, level, word1, word2);
    MsCliProgressPost(context, UI_MSG_PROGRESS_CHANGED, index);
}

// 0x1a5: new texts.
void MsCliOnMsg1a5(uint32_t index, const char16_t *text1, const char16_t *text2) {
    MsCliContext *context = MsCliGetContext();
    MsCliProgressBar *bar = MsCliProgressFind(context, index, "MsCliOnMsg1a5");
    if (!bar)
        return;
    MsCliProgressSetTexts(bar, text1, text2);
    MsCliProgressPost(context, UI_MSG_PROGRESS_CHANGED, index);
}
