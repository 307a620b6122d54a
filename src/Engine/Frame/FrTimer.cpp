// Frame timers: one-shot timers counted in render-pass time.
#include "Engine/Frame/FrPriv.h"

void FrTimerPartInit(CFrame *frame) {
    // filled by the FrTimer module
    (void)frame;
}

void FrTimerPartDestroy(CFrame *frame) {
    // filled by the FrTimer module
    (void)frame;
}

void FrTimerTick(float seconds) {
    // filled by the FrTimer module
    (void)seconds;
}

#if VD_TEST_BUILD
void FrTimerResetForTest() {
    // filled by the FrTimer module
}
#endif
