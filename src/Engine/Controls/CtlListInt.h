// The multi-column list's test entry points.
#pragma once

#include <cstdint>

#if VD_TEST_BUILD
// The slot of the latest decoding request any list made: a row's text cells
// are asked for in column order, so a test can answer them.
uint32_t CtlListLastSlotForTest();
#endif
