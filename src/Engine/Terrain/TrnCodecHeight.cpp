// Decoding of the compact heights: per 32 x 32 tile a fixed-width first
// coefficient and 15 Huffman-coded differences for each 4 x 4 block, turned
// back into heights by a two-level inverse Haar step in 32-bit integers.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnCodec.h"

namespace {

// Keeps the low 16 bits and sign-extends them, so 0xFFFE from the stream becomes -2.
int32_t Signed16(uint32_t v) {
    return static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(v)));
}

// (a, b, c, d) -> (a - b - c, a - b + c, a + b - d, a + b + d).
inline void Haar(int32_t &a, int32_t &b, int32_t &c, int32_t &d) {
    // The references are both input and output, so both sums are taken before anything is
    // overwritten; (10, 2, 1, 3) becomes (7, 9, 9, 15).
    const int32_t s = a + b, t = a - b;
    const int32_t r0 = t - c, r1 = t + c, r2 = s - d, r3 = s + d;
    a = r0;
    b = r1;
    c = r2;
    d = r3;
}

}  // namespace

// Returns 0 once the bits run out or the code table cannot be read; the tile may then be partly
// written.
int TrnHeightDecodeTile(TrnBitReader *r, float *tile) {
    const int32_t a0 = Signed16(TrnBitRead(r, 16));
    const uint32_t wA = TrnBitRead(r, 4) + 1;
    const int32_t b0 = Signed16(TrnBitRead(r, 16));
    const uint32_t wB = TrnBitRead(r, 4) + 1;
    TrnBitAlign(r);
    TrnHuffman code;
    if (!TrnHuffmanRead(&code, r))
        return 0;
    for (uint32_t p = 0; p < 8; ++p)
        for (uint32_t q = 0; q < 8; ++q) {
            int32_t m[4][4];
            if (!TrnBitHeld(r))
                return 0;
            m[0][0] = static_cast<int32_t>(TrnBitRead(r, wA)) + a0;
            for (uint32_t i = 1; i < 16; ++i) {
                if (!TrnBitHeld(r))
                    return 0;
                const uint32_t s = TrnHuffmanDecode(&code, r);
                // Plain symbols are centred on 512, so 515 means +3; the escape symbol is followed
                // by wB raw bits counted up from b0.
                m[i / 4][i % 4] = s == kTrnEscapeSymbol ? static_cast<int32_t>(TrnBitRead(r, wB)) + b0
                                                        : static_cast<int32_t>(s) - 512;
            }
            // The columns are expanded first, then the rows. If only m[0][0] is nonzero, all 16
            // heights end up equal to it.
            for (uint32_t j = 0; j < 4; ++j)
                Haar(m[0][j], m[1][j], m[2][j], m[3][j]);
            for (uint32_t i = 0; i < 4; ++i) {
                Haar(m[i][0], m[i][1], m[i][2], m[i][3]);
                // For p = 1, q = 2, i = 3 this is row 7, column 8 of the tile, element 232.
                float *row = tile + (4 * p + i) * kTrnTileSide + 4 * q;
                for (uint32_t j = 0; j < 4; ++j)
                    row[j] = static_cast<float>(m[i][j]);
            }
        }
    TrnBitAlign(r);
    return 1;
}

int TrnHeightDecode(uint32_t width, uint32_t height, const uint8_t **cursor, const uint8_t *end,
                    CArray<uint8_t> *out) {
    if (width % kTrnTileSide || height % kTrnTileSide)
        return 0;
    // Widened before multiplying: 32768 x 32768 x 4 would wrap to 0 in 32 bits and pass the size
    // check.
    const uint64_t bytes = uint64_t(width) * height * 4;
    const uint32_t start = out->count;
    if (bytes + start > 0xFFFFFFFFu)
        return 0;
    ArraySetCount(out, start + static_cast<uint32_t>(bytes), 0);
    TrnBitReader r;
    TrnBitReaderInit(&r, *cursor, end);
    float tile[kTrnTileSide * kTrnTileSide];
    uint8_t *dst = out->data + start;
    const uint32_t tiles = (width / kTrnTileSide) * (height / kTrnTileSide);
    for (uint32_t t = 0; t < tiles; ++t, dst += sizeof tile) {
        if (!TrnHeightDecodeTile(&r, tile)) {
            // Drops every tile appended so far and leaves *cursor unmoved; the cursor advances
            // only after the last tile.
            ArrayTruncate(out, start);
            return 0;
        }
        std::memcpy(dst, tile, sizeof tile);
    }
    *cursor += TrnBitBytesConsumed(&r);
    return 1;
}
