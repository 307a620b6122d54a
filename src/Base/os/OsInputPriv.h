// The input module's test hooks, for its tests only.
#pragma once

#if VD_TEST_BUILD
// Forgets the queue, the held buttons, leave tracking and mouse-look
// (without touching the pointer).
void OsInputResetForTest();
#endif
