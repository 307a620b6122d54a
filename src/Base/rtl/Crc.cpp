// CRC-32 of ISO 3309 / IEEE 802.3 (reflected, polynomial 0xEDB88320, pre- and
// post-inverted), eight bytes a step with eight tables ("slicing by 8"): the
// archive checks every stream it reads with it, so it sits on the read path.
#include "Base/rtl/File.h"

#include <bit>
#include <cstring>

#include "Base/exe/ExeApi.h"

namespace {

static_assert(std::endian::native == std::endian::little, "the eight-byte step loads little-endian words");

struct CrcTables {
    uint32_t t[8][256];
};

constexpr CrcTables MakeTables() {
    CrcTables tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables.t[0][n] = c;
    }
    // t[k][n] is the CRC of byte n followed by k zero bytes.
    for (uint32_t n = 0; n < 256; ++n) {
        for (int k = 1; k < 8; ++k)
            tables.t[k][n] = (tables.t[k - 1][n] >> 8) ^ tables.t[0][tables.t[k - 1][n] & 0xFF];
    }
    return tables;
}

constexpr CrcTables kCrc = MakeTables();

}  // namespace

uint32_t CrcCompute(uint32_t crc, const void *data, size_t size) {
    ASSERT(data != nullptr || size == 0);
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t c = ~crc;
    while (size >= 8) {
        uint32_t lo;
        uint32_t hi;
        memcpy(&lo, p, 4);
        memcpy(&hi, p + 4, 4);
        lo ^= c;
        c = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^
            kCrc.t[4][lo >> 24] ^ kCrc.t[3][hi & 0xFF] ^ kCrc.t[2][(hi >> 8) & 0xFF] ^
            kCrc.t[1][(hi >> 16) & 0xFF] ^ kCrc.t[0][hi >> 24];
        p += 8;
        size -= 8;
    }
    while (size--)
        c = kCrc.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}
