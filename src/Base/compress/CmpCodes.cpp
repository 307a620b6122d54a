// The length, distance and position codes of the dictionary coder.
#include <bit>

#include "Base/compress/CmpInt.h"

namespace {

// Codes of the values below 32.
constexpr uint8_t kSmallCodes[32] = {0, 1, 2, 3, 4, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7,
                                     8, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9};

// The length code of each value 0..255: the last code whose base is not
// above it.
struct LengthCodeTable {
    uint8_t code[256];
    constexpr LengthCodeTable() : code() {
        uint32_t k = 0;
        for (uint32_t v = 0; v < 256; ++v) {
            while (k + 1 < kCmpLengthCodes && v >= kCmpLengthRows[k + 1].base)
                ++k;
            code[v] = static_cast<uint8_t>(k);
        }
    }
};
constexpr LengthCodeTable kLengthCodes;
static_assert(kLengthCodes.code[254] == 27 && kLengthCodes.code[255] == 28, "255 has its own code");

}  // namespace

uint32_t CmpLengthCode(uint32_t value) {
    ASSERT(value < 256);
    return kLengthCodes.code[value];
}

uint32_t CmpDistanceCode(uint32_t value) {
    if (value < 32)
        return kSmallCodes[value];
    uint32_t high = 31u - static_cast<uint32_t>(std::countl_zero(value));
    return 2 * high + ((value >> (high - 1)) & 1);
}

uint32_t CmpPositionCode(int64_t delta) {
    uint64_t magnitude = delta < 0 ? uint64_t(-delta) : uint64_t(delta);
    ASSERT(magnitude < 0x80000000u);
    return 2 * CmpDistanceCode(static_cast<uint32_t>(magnitude)) + (delta <= 0 ? 1 : 0);
}
