// CRC-32 of ISO 3309 / IEEE 802.3 (reflected, polynomial 0xEDB88320, pre- and
// post-inverted) by table slicing: sixteen bytes a step with sixteen tables
// while they last, then eight bytes a step, then single bytes. The archive
// checks every stream it reads with it, so it sits on the read path.
#include "Base/rtl/Crc.h"

#include <bit>
#include <cstring>

#include "Base/rtl/ExeBase.h"

namespace {

static_assert(std::endian::native == std::endian::little, "the eight-byte step loads little-endian words");

struct CrcTables {
    uint32_t t[16][256];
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
        for (int k = 1; k < 16; ++k)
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
    while (size >= 16) {
        uint32_t w[4];
        memcpy(w, p, 16);
        w[0] ^= c;
        c = kCrc.t[15][w[0] & 0xFF] ^ kCrc.t[14][(w[0] >> 8) & 0xFF] ^ kCrc.t[13][(w[0] >> 16) & 0xFF] ^
            kCrc.t[12][w[0] >> 24] ^ kCrc.t[11][w[1] & 0xFF] ^ kCrc.t[10][(w[1] >> 8) & 0xFF] ^
            kCrc.t[9][(w[1] >> 16) & 0xFF] ^ kCrc.t[8][w[1] >> 24] ^ kCrc.t[7][w[2] & 0xFF] ^
            kCrc.t[6][(w[2] >> 8) & 0xFF] ^ kCrc.t[5][(w[2] >> 16) & 0xFF] ^ kCrc.t[4][w[2] >> 24] ^
            kCrc.t[3][w[3] & 0xFF] ^ kCrc.t[2][(w[3] >> 8) & 0xFF] ^ kCrc.t[1][(w[3] >> 16) & 0xFF] ^
            kCrc.t[0][w[3] >> 24];
        p += 16;
        size -= 16;
    }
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
