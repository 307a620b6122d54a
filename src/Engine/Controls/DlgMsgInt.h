// The message box's test hooks.
#pragma once

#include "App/EvtApi.h"
#include "Engine/Controls/CtlApi.h"

// Where the quit handler is registered: the event system in the program,
// a test's table in its place.
struct DlgMsgEvtOps {
    void (*registerHandler)(uint32_t type, EvtHandlerProc handler, int32_t priority);
    void (*unregisterHandler)(uint32_t type, EvtHandlerProc handler);
};

#if VD_TEST_BUILD
// Null puts back the event system.
void DlgMsgSetEvtOpsForTest(const DlgMsgEvtOps *ops);
// The image list the module holds, or null.
HFrameImageList DlgMsgIconsForTest();
#endif
