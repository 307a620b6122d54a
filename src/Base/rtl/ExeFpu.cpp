// The x87 precision control. The input layer saves and restores it around
// window-message dispatch and the graphics back ends use the same pair,
// because some system code changes it behind the program's back. On this
// platform float and double arithmetic runs on SSE; the x87 setting still
// governs long double.
#include "Base/rtl/ExeFpu.h"

namespace {

constexpr uint16_t kPrecisionMask = 0x300;

#if defined(__x86_64__) || defined(__i386__)
uint16_t ReadControlWord() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void WriteControlWord(uint16_t word) {
    __asm__ volatile("fldcw %0" : : "m"(word));
}
#else
// No x87 unit: the precision reads as 64-bit mantissa (0x300) and stays so.
uint16_t ReadControlWord() {
    return kPrecisionMask;
}

void WriteControlWord(uint16_t) {}
#endif

}  // namespace

uint32_t ExeFpuGetPrecision() {
    return ReadControlWord() & kPrecisionMask;
}

uint32_t ExeFpuSetPrecision(uint32_t bits) {
    uint16_t word = ReadControlWord();
    uint32_t previous = word & kPrecisionMask;
    if (previous == bits)
        return bits;
    WriteControlWord(static_cast<uint16_t>((word & ~kPrecisionMask) | (bits & kPrecisionMask)));
    return previous;
}
