// The run-length shadow codec and the light texture's DXT5 tile encoder.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnCodec.h"

namespace {

inline uint32_t Bit(const uint8_t *row, uint32_t i) {
    // Bits run from the most significant down: i = 10 is bit 5 of byte 1.
    return (row[i >> 3] >> (7 - (i & 7))) & 1;
}

struct RunOut {
    uint8_t *out, *end;
    uint32_t written;
    // A byte that finds no room is dropped, and written counts only the bytes stored.
    void Put(uint8_t b) {
        if (out < end) {
            *out++ = b;
            ++written;
        }
    }
    // Runs above 254 go out as 255 (254 bits, no flip) until 1..254 remain.
    void Run(uint32_t run) {
        // A run of 254 is the single byte 254, 255 becomes 255, 1 and 508 becomes 255, 254. The
        // last byte is never 255, so the decoder flips its value after it.
        for (; run > 254; run -= 254)
            Put(255);
        Put(static_cast<uint8_t>(run));
    }
};

// Sets bits [from, to) of a zeroed row.
void SetOnes(uint8_t *row, uint32_t from, uint32_t to) {
    // Single bits up to a byte boundary, then whole bytes, then the rest: [5, 20) sets bits 5 to
    // 7, fills byte 1 and sets bits 16 to 19. from must not exceed to, or the unsigned difference
    // wraps.
    while (from < to && (from & 7)) {
        row[from >> 3] |= uint8_t(0x80 >> (from & 7));
        ++from;
    }
    if (to - from >= 8) {
        std::memset(row + (from >> 3), 0xFF, (to - from) >> 3);
        from += (to - from) & ~7u;
    }
    for (; from < to; ++from)
        row[from >> 3] |= uint8_t(0x80 >> (from & 7));
}

// k (0..7 from min to max) to the DXT5 alpha index of the inverted values.
constexpr uint8_t kAlphaIndex[8] = {0, 2, 3, 4, 5, 6, 7, 1};

struct Reciprocals {
    uint32_t r[256];
    Reciprocals() {
        r[0] = 0;
        // 458752 is 7 x 65536, so r[d] is 7 / d in 16.16 fixed point, rounded down. r[0] = 0 gives
        // a uniform tile step 0 throughout.
        for (uint32_t d = 1; d < 256; ++d)
            r[d] = 458752 / d;
    }
};
const Reciprocals g_reciprocals;

}  // namespace

uint32_t TrnShadowEncode(const uint8_t *rows, uint32_t length, uint32_t stride, uint32_t rowCount, uint8_t *out,
                         uint8_t *outEnd) {
    ASSERT(length >= 1 && out <= outEnd);
    RunOut o{out, outEnd, 0};
    for (uint32_t y = 0; y < rowCount; ++y) {
        const uint8_t *row = rows + size_t(y) * stride;
        // The decoder starts each row at value 0, so a row that begins with a set bit needs a
        // zero-length run first. 300 set bits are coded as 0, 255, 46.
        uint32_t value = Bit(row, 0);
        if (value)
            o.Put(0);
        uint32_t run = 1;
        for (uint32_t i = 1; i < length; ++i) {
            const uint32_t b = Bit(row, i);
            if (b == value) {
                ++run;
                continue;
            }
            o.Run(run);
            value = b;
            run = 1;
        }
        // Closes the row's last run, so no run crosses into the next row.
        o.Run(run);
    }
    return o.written;
}

int TrnShadowDecode(const uint8_t *coded, uint32_t codedLength, uint8_t *rows, uint32_t length, uint32_t stride,
                    uint32_t rowCount) {
    ASSERT(coded || !codedLength);
    const uint8_t *p = coded, *end = coded + codedLength;
    const uint32_t rowBytes = (length + 7) / 8;
    int ok = 1;
    for (uint32_t y = 0; y < rowCount; ++y) {
        uint8_t *row = rows + size_t(y) * stride;
        std::memset(row, 0, rowBytes);
        uint32_t value = 0, sum = 0;
        while (sum < length && p < end) {
            const uint32_t b = *p++;
            const uint32_t a = b == 255 ? 254 : b;
            // A run past the row's end is clipped here, but sum still takes its full length, so
            // the row fails the check below.
            if (value && a)
                SetOnes(row, sum, sum + a < length ? sum + a : length);
            if (b != 255)
                value ^= 1;
            sum += a;
        }
        // A short or overlong row marks the result as failed, yet the remaining rows are still
        // cleared and decoded.
        if (sum != length)
            ok = 0;
    }
    return ok;
}

void TrnDxt5TileEncode(const uint8_t *tile, uint32_t stride, uint32_t color, uint8_t block[16], uint8_t *half,
                       uint32_t halfStride) {
    for (uint32_t gy = 0; gy < 2; ++gy)
        for (uint32_t gx = 0; gx < 2; ++gx) {
            const uint8_t *g = tile + 2 * gy * stride + 2 * gx;
            // The half-size texel is the truncated mean of a 2 x 2 group, not inverted like the
            // block's alpha.
            half[gy * halfStride + gx] = static_cast<uint8_t>((g[0] + g[1] + g[stride] + g[stride + 1]) >> 2);
        }
    uint32_t lo = 255, hi = 0;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t v = tile[y * stride + x];
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    const uint32_t r = g_reciprocals.r[hi - lo];
    uint64_t indices = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t v = tile[(i / 4) * stride + i % 4];
        // Rounds to the nearest of eight steps and cannot exceed 7. With lo = 10, hi = 110 and v =
        // 50, r is 4587 and k is 3, stored as index 4.
        const uint32_t k = ((v - lo) * r + 0x8000) >> 16;
        indices |= uint64_t(kAlphaIndex[k]) << (3 * i);
    }
    // Inversion makes the first endpoint the larger one unless the tile is uniform, which selects
    // DXT5's eight-value alpha mode that kAlphaIndex relies on.
    block[0] = static_cast<uint8_t>(255 - lo);
    block[1] = static_cast<uint8_t>(255 - hi);
    for (uint32_t i = 0; i < 6; ++i)
        block[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
    for (uint32_t i = 0; i < 4; ++i)
        block[8 + i] = static_cast<uint8_t>(color >> (8 * i));
    // Zero colour indices make every texel take the first colour, the low 16 bits of color.
    std::memset(block + 12, 0, 4);
}
