// CRC-32 of ISO 3309 / IEEE 802.3 (reflected, polynomial 0xEDB88320, pre- and
// post-inverted). From 128 bytes on a processor with carry-less multiply, four
// 128-bit lanes fold 64 bytes a step, then fold into one lane and reduce to
// 32 bits (Barrett); elsewhere and for the rest, table slicing: sixteen bytes
// a step with sixteen tables while they last, then eight bytes a step, then
// single bytes. The archive checks every stream it reads with it, so it sits
// on the read path.
#include "Base/rtl/Crc.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define VD_CRC_FOLDING 1
#endif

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

namespace {

// The table path over the inverted register c.
uint32_t TableUpdate(uint32_t c, const uint8_t *p, size_t size) {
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
    return c;
}

#ifdef VD_CRC_FOLDING
#define VD_CRC_TARGET __attribute__((target("pclmul,sse2")))

// x^(k) mod P, bit-reflected, for the fold distances: 512 bits (four lanes),
// 128 bits (one lane), 64 and 32 bits, and the Barrett pair (P' and u').
constexpr uint64_t kFold512Lo = 0x154442bd4, kFold512Hi = 0x1c6e41596;
constexpr uint64_t kFold128Lo = 0x1751997d0, kFold128Hi = 0x0ccaa009e;
constexpr uint64_t kFold32 = 0x163cd6124;
constexpr uint64_t kPoly = 0x1db710641, kMu = 0x1f7011641;

VD_CRC_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// REQUIRES: size >= 64 and a multiple of 16.
VD_CRC_TARGET uint32_t FoldUpdate(uint32_t c, const uint8_t *p, size_t size) {
    auto load = [](const uint8_t *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    size -= 64;
    const __m128i k512 = _mm_set_epi64x(static_cast<int64_t>(kFold512Hi), static_cast<int64_t>(kFold512Lo));
    while (size >= 64) {
        x0 = Fold(x0, k512, load(p));
        x1 = Fold(x1, k512, load(p + 16));
        x2 = Fold(x2, k512, load(p + 32));
        x3 = Fold(x3, k512, load(p + 48));
        p += 64;
        size -= 64;
    }
    const __m128i k128 = _mm_set_epi64x(static_cast<int64_t>(kFold128Hi), static_cast<int64_t>(kFold128Lo));
    __m128i x = Fold(x0, k128, x1);
    x = Fold(x, k128, x2);
    x = Fold(x, k128, x3);
    while (size >= 16) {
        x = Fold(x, k128, load(p));
        p += 16;
        size -= 16;
    }
    // 128 to 64 bits, then 64 to 32 bits, each adding 32 zero bits.
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    x = _mm_xor_si128(_mm_clmulepi64_si128(k128, x, 0x01), _mm_srli_si128(x, 8));
    const __m128i k32 = _mm_set_epi64x(0, static_cast<int64_t>(kFold32));
    x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, mask32), k32, 0x00));
    // Barrett reduction of the 64 bits left.
    const __m128i barrett = _mm_set_epi64x(static_cast<int64_t>(kMu), static_cast<int64_t>(kPoly));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
}
#endif

}  // namespace

bool CrcHasFolding() {
#ifdef VD_CRC_FOLDING
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return have;
#else
    return false;
#endif
}

uint32_t CrcComputeTable(uint32_t crc, const void *data, size_t size) {
    ASSERT(data != nullptr || size == 0);
    return ~TableUpdate(~crc, static_cast<const uint8_t *>(data), size);
}

uint32_t CrcCompute(uint32_t crc, const void *data, size_t size) {
    ASSERT(data != nullptr || size == 0);
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t c = ~crc;
#ifdef VD_CRC_FOLDING
    if (size >= 128 && CrcHasFolding()) {
        const size_t folded = size & ~size_t{15};
        c = FoldUpdate(c, p, folded);
        p += folded;
        size -= folded;
    }
#endif
    return ~TableUpdate(c, p, size);
}
