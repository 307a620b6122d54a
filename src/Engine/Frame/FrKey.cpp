// Keyboard input, focus and hotkeys.
#include "Engine/Frame/FrPriv.h"

namespace {
uint32_t g_inputMode = 0;
}  // namespace

// filled by the key module
void FrKeyOnDown(uint32_t, uint32_t, uint32_t) {}
// filled by the key module
void FrKeyOnUp(uint32_t, uint32_t, uint32_t) {}
// filled by the key module
void FrKeyAttach(CFrame *) {}
// filled by the key module
void FrKeyStateHook(CFrame *, uint32_t, uint32_t) {}
// filled by the key module
void FrKeyTeardown(CFrame *) {}
// filled by the key module
EvtHandlerProc FrKeyHandler(uint32_t) {
    return nullptr;
}
// filled by the key module
void FrKeyOnInputMode(uint32_t, uint32_t second) {
    g_inputMode = second;
}
// filled by the key module
uint32_t FrGetInputMode() {
    return g_inputMode;
}

#if VD_TEST_BUILD
// filled by the key module
void FrKeyResetForTest() {
    g_inputMode = 0;
}
#endif
