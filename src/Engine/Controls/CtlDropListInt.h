// What the drop-down list's tests reach: the decoding slots its items draw.
#pragma once

#include <cstdint>

#if VD_TEST_BUILD
// The slot the next decoding request of any drop-down list will carry; the
// counter only counts up.
uint32_t CtlDropListNextSlotForTest();
#endif
