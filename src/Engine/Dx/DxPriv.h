// Test seams of the Direct3D 8 back end (the tests include this with
// DxInt.h; the program never calls them).
#pragma once

#include <cstdint>

#include "Engine/Dx/DxInt.h"

#if VD_TEST_BUILD
// Swaps one row of the entry's dispatch table; returns the row replaced.
DdiResult (*DxDdiSetHandlerForTest(uint32_t code, DdiResult (*handler)(DxDevice *, const DdiCommand *)))(
    DxDevice *, const DdiCommand *);
// The device table's length (0 once every device is gone) and its entries.
uint32_t DxDdiDeviceCountForTest();
DxDevice *DxDdiDeviceForTest(uint32_t deviceId);
// The binding's user count and whether the library is loaded.
uint32_t DxBindUsersForTest();
uint32_t DxBindLoadedForTest();
// Forgets the video memory measured for the process, so a test can measure
// again under another profile.
void DxEnumForgetVideoMemoryForTest();
// Forgets that the device information text went out.
void DxDevForgetInfoForTest();

// The clock and the sleep of the frame pacing; null restores the program's.
void DxSetClockForTest(uint64_t (*now)(), void (*sleepMs)(uint32_t ms));
#endif
