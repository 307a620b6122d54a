// The UI context: the account the front end serves and when its play began,
// created once at start and destroyed at stop, with the contexts of the
// floors that live as long as it (district counts, the game view and its
// families), which the program registers.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Time.h"
#include "Ui/UiApi.h"

namespace {

struct UiContextState {
    UiContext record;
    bool exists;
    UiContextHooks slots[kUiContextSlotCount];
};
UiContextState g_context;

// The creation order; the game view's families come after it.
constexpr UiContextSlot kCreateOrder[] = {
    kUiContextDistrictCounts, kUiContextGameView, kUiContextTournament, kUiContextGuild,
    kUiContextHelpGuide,      kUiContextObserver, kUiContextPersonList,
};
// The destruction order: the district counts, then the game view, which
// takes its families down before itself.
constexpr UiContextSlot kDestroyOrder[] = {
    kUiContextDistrictCounts, kUiContextPersonList, kUiContextHelpGuide, kUiContextTournament,
    kUiContextGuild,          kUiContextObserver,   kUiContextGameView,
};
// What a change of account starts afresh.
constexpr UiContextSlot kResetOrder[] = {kUiContextDistrictCounts, kUiContextGameView};

void StampMinutes(UiContext *context) {
    const uint32_t now = TimeGetMinutes();
    context->playStartMinute = now;
    context->noticeMinute = now;
}

}  // namespace

void UiContextRegister(UiContextSlot slot, const UiContextHooks &hooks) {
    ASSERT(slot < kUiContextSlotCount);
    g_context.slots[slot] = hooks;
}

void UiContextCreate() {
    ASSERTMSG(!g_context.exists, "UiContext: created twice");
    g_context.record = UiContext{};
    StampMinutes(&g_context.record);
    g_context.exists = true;
    for (UiContextSlot slot : kCreateOrder) {
        if (g_context.slots[slot].create)
            g_context.slots[slot].create();
    }
}

void UiContextDestroy() {
    if (!g_context.exists)
        return;
    for (UiContextSlot slot : kDestroyOrder) {
        if (g_context.slots[slot].destroy)
            g_context.slots[slot].destroy();
    }
    g_context.record = UiContext{};
    g_context.exists = false;
}

UiContext *UiContextGet() {
    ASSERTMSG(g_context.exists, "UiContext: no context");
    return g_context.exists ? &g_context.record : nullptr;
}

void UiContextSetAccount(const uint8_t identity[16]) {
    UiContext *context = UiContextGet();
    if (!context || memcmp(context->account, identity, sizeof context->account) == 0)
        return;
    for (UiContextSlot slot : kResetOrder) {
        if (g_context.slots[slot].reset)
            g_context.slots[slot].reset();
    }
    memcpy(context->account, identity, sizeof context->account);
    StampMinutes(context);
}
