// The sound system's test hooks, for its tests only.
#pragma once

// Everything back to the process start.
void SndResetForTest();
