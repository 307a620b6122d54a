// Inside the observer windows: the seams their tests use.
#pragma once

#include <cstdint>

#if VD_TEST_BUILD
// The draws the shuffles use (RandomGet when null).
void ObPoolsSetRandomForTest(uint32_t (*draw)());
#endif
