// x87 precision control, apart from the rest of the executive so that the
// OS layer's input can save and restore it.
#pragma once

#include <cstdint>

// x87 precision control of the calling thread: the control word's bits
// 0x300 (0 single, 0x200 double, 0x300 extended).
inline constexpr uint32_t kExeFpuSingle = 0x000;
inline constexpr uint32_t kExeFpuDouble = 0x200;
inline constexpr uint32_t kExeFpuExtended = 0x300;
uint32_t ExeFpuGetPrecision();
// Returns the previous bits; with the current bits it changes nothing.
uint32_t ExeFpuSetPrecision(uint32_t bits);
