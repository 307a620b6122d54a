// Shared between the files of the executive's network modules only.
#pragma once

#include "Base/exe/ExeApi.h"

// The resolver in force: the test seam's, else ExeResolveDefault.
ExeResolveProc ExeResolveCurrent();

#if VD_TEST_BUILD
// Test seam: sets the counter from which the next socket's message number
// is taken.
void ExeSocketSetMessageCounterForTest(uint32_t counter);
#endif
