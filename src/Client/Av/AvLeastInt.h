// The record of the avatar interface's calls and the other test hooks of its
// least forms, for the module's own file and the tests.
#pragma once

#include <cstdint>

#if VD_TEST_BUILD
// One recorded call: the operation's name and its arguments (unused ones 0,
// floats as their bits).
struct AvCallForTest {
    const char *op;
    uint32_t args[6];
};
// The calls since the last clear, oldest first.
const AvCallForTest *AvCallsForTest(uint32_t *count);
void AvClearCallsForTest();
// Forgets every avatar (AvCharExists answers 0 for all).
void AvResetAvatarsForTest();
// While held, AvRunDeferred keeps its callbacks as if effects were showing;
// releasing runs the kept ones in order (also those deferred meanwhile).
void AvHoldDeferredForTest(uint32_t hold);
#endif
