#pragma once
void AgStop();
#if VD_TEST_BUILD
// Test hooks belong in the module's internal header, not its public face.
void AgResetForTest();
void AgSetClockHook(unsigned (*clock)());
#endif
