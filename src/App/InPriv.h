// The installation module's test hooks, for its tests only.
#pragma once

// Forgets InInit, so that a test may run it again.
void InResetForTest();
