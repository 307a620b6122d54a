// The dialog windows' test hooks.
#pragma once

#include <cstdint>

#if VD_TEST_BUILD
// The screen size used for centring (0, 0: VD_SCREEN_SIZE, else 1920 x 1080).
void OsWindowSetScreenForTest(uint32_t width, uint32_t height);
// Milliseconds without input before Enter is pressed for the user
// (-1: VD_HEADLESS_ENTER_MS, else 1,000).
void OsWindowSetHeadlessEnterForTest(int32_t ms);
// Records in the process-wide array, free ones included (0 once freed).
uint32_t OsWindowRecordCountForTest();
#endif
