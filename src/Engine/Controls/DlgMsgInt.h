// The message box's test hooks.
#pragma once

#include "App/EvtApi.h"
#include "Engine/Controls/CtlApi.h"

#if VD_TEST_BUILD
// Where the quit handler is registered; null puts back the event system.
struct DlgMsgEvtOps {
    void (*registerHandler)(uint32_t type, EvtHandlerProc handler, int32_t priority);
    void (*unregisterHandler)(uint32_t type, EvtHandlerProc handler);
};
void DlgMsgSetEvtOpsForTest(const DlgMsgEvtOps *ops);
// The image list the module holds, or null.
HFrameImageList DlgMsgIconsForTest();
#endif
