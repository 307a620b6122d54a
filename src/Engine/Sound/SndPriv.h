// The sound system's test hooks, for its tests only.
#pragma once

#if VD_TEST_BUILD
// Everything back to the process start.
void SndResetForTest();
#endif
