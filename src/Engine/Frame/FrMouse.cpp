// Mouse input and dragging.
#include "Engine/Frame/FrPriv.h"

namespace {

struct MouseState {
    uint32_t flags = 0;  // bit 0: evaluate again at the next render pass
    int32_t showCount = 0;
};
MouseState g_mouse;

}  // namespace

void FrMouseAttach(CFrame *) {}
void FrMouseStateHook(CFrame *, uint32_t, uint32_t) {}
void FrMouseTeardown(CFrame *) {}
void FrMouseDestroy(CFrame *) {}
void FrMouseRenderStep() {}
void FrMouseSetReevaluate() {
    g_mouse.flags |= 1;
}
uint32_t FrMouseOnKey(uint32_t) {
    return 0;
}
EvtHandlerProc FrMouseHandler(uint32_t) {
    return nullptr;
}
CFrame *FrMouseHitTest(const EvtMouseRecord *, uint32_t, uint32_t *code) {
    *code = 0;
    return nullptr;
}
void FrOnCursorVisibility(EvtInfo *, const void *) {}
void FrCursorShow(uint32_t show) {
    g_mouse.showCount += show ? 1 : -1;
}
int32_t FrCursorShowCount() {
    return g_mouse.showCount;
}

#if VD_TEST_BUILD
void FrMouseResetForTest() {
    g_mouse = MouseState{};
}
#endif
