// The terrain codecs: the big-endian bit store, the canonical Huffman code
// and the height decoder of the compact terrain payload, the run-length
// shadow codec, and the 4 x 4 byte-tile encoder of the light texture.
//
// Every coded byte comes from a file: the decoders never read before start
// or at or past end, and report bad data as failure.
// Thread rules: none of them keeps state between calls; any thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"

// ---------------------------------------------------------------------------
// Bit store: most significant bit first, bytes in stream order. Past the end
// the reader yields zeros; bits held falls to 0 once every real bit is read.
// ---------------------------------------------------------------------------
struct TrnBitReader {
    uint64_t window;      // next bits at the top
    uint32_t windowBits;  // bits in window (real or zero fill)
    const uint8_t *next;  // next byte to load
    const uint8_t *start;
    const uint8_t *end;
    uint64_t totalBits;   // real bits in the range
    uint64_t consumed;    // bits read or skipped
};

inline void TrnBitReaderInit(TrnBitReader *r, const uint8_t *start, const uint8_t *end) {
    ASSERT(start <= end);
    r->window = 0;
    r->windowBits = 0;
    r->next = start;
    r->start = start;
    r->end = end;
    r->totalBits = uint64_t(end - start) * 8;
    r->consumed = 0;
}

namespace trn_detail {
// Tops the window up to at least 57 bits; past the end it fills zeros.
inline void TrnBitFill(TrnBitReader *r) {
    if (r->end - r->next >= 8) {
        uint64_t word;
        std::memcpy(&word, r->next, 8);
        word = __builtin_bswap64(word);
        r->window |= word >> r->windowBits;
        const uint32_t take = (63 - r->windowBits) >> 3;
        r->next += take;
        r->windowBits += take * 8;
        return;
    }
    while (r->windowBits <= 56) {
        const uint64_t byte = r->next < r->end ? *r->next++ : 0;
        r->window |= byte << (56 - r->windowBits);
        r->windowBits += 8;
    }
}
}  // namespace trn_detail

// The next n bits without consuming them. REQUIRES: 1 <= n <= 31.
inline uint32_t TrnBitPeek(TrnBitReader *r, uint32_t n) {
    ASSERTMSG(n >= 1 && n <= 31, "bit field width 1..31");
    if (r->windowBits < n)
        trn_detail::TrnBitFill(r);
    return static_cast<uint32_t>(r->window >> (64 - n));
}

inline void TrnBitSkip(TrnBitReader *r, uint32_t n) {
    while (n) {
        if (!r->windowBits)
            trn_detail::TrnBitFill(r);
        const uint32_t step = n < r->windowBits ? n : r->windowBits;
        r->window = step == 64 ? 0 : r->window << step;
        r->windowBits -= step;
        r->consumed += step;
        n -= step;
    }
}

// REQUIRES: 1 <= n <= 31.
inline uint32_t TrnBitRead(TrnBitReader *r, uint32_t n) {
    const uint32_t v = TrnBitPeek(r, n);
    r->window <<= n;
    r->windowBits -= n;
    r->consumed += n;
    return v;
}

// Nonzero while real bits of the range remain unread.
inline uint64_t TrnBitHeld(const TrnBitReader *r) {
    return r->consumed < r->totalBits ? r->totalBits - r->consumed : 0;
}

inline void TrnBitAlign(TrnBitReader *r) {
    const uint32_t partial = static_cast<uint32_t>(r->consumed & 7);
    if (partial)
        TrnBitSkip(r, 8 - partial);
}

// ceil(bits consumed / 8), never more than the range.
inline uint64_t TrnBitBytesConsumed(const TrnBitReader *r) {
    const uint64_t bytes = (r->consumed + 7) / 8;
    const uint64_t size = r->totalBits / 8;
    return bytes < size ? bytes : size;
}

// Writer over [buffer, buffer + limit): full bytes leave most significant
// first and are never written past the limit.
struct TrnBitWriter {
    uint8_t *out;
    uint8_t *limit;
    uint64_t accumulator;  // pending bits at the bottom
    uint32_t pending;
};

void TrnBitWriterInit(TrnBitWriter *w, uint8_t *buffer, uint8_t *limit);
// REQUIRES: n < 32, value < 2^n.
void TrnBitWrite(TrnBitWriter *w, uint32_t n, uint32_t value);
void TrnBitFlush(TrnBitWriter *w);

// ---------------------------------------------------------------------------
// Canonical Huffman code over symbols 0..1023, lengths 1..18.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kTrnHuffSymbols = 1024;
inline constexpr uint32_t kTrnHuffMaxLength = 18;

struct TrnHuffEntry {
    uint16_t symbol;
    uint8_t length;  // 0: no code of up to 8 bits starts with these bits
};

struct TrnHuffman {
    TrnHuffEntry first[256];
    // For lengths 9..18: codes firstCode..lastCode (none when count is 0)
    // take the symbols from firstIndex on.
    uint32_t count[kTrnHuffMaxLength + 1];
    uint32_t firstCode[kTrnHuffMaxLength + 1];
    uint32_t lastCode[kTrnHuffMaxLength + 1];
    uint32_t firstIndex[kTrnHuffMaxLength + 1];
    uint32_t symbolCount;
    uint16_t symbols[kTrnHuffSymbols];
};

// Reads a table whose count fields are (read countBits) + 1 bits wide. 0 for
// a table that cannot be decoded: no bits left after the counts, a count
// width above 31 bits, more than 1,024 symbols, or more codes of a length
// than the length has room for.
int TrnHuffmanRead(TrnHuffman *code, TrnBitReader *r, uint32_t countBits = 8);
// The next symbol; 0 (after 18 bits) when no code matches.
uint32_t TrnHuffmanDecode(const TrnHuffman *code, TrnBitReader *r);

// ---------------------------------------------------------------------------
// Heights.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kTrnTileSide = 32;
inline constexpr uint32_t kTrnEscapeSymbol = 1023;

// Decodes (width/32) x (height/32) tiles from *cursor and appends
// width*height f32 heights in tile order; the cursor moves past the bytes
// read. 0 (output and cursor unchanged) for sizes that are not multiples of
// 32 or data that does not decode.
int TrnHeightDecode(uint32_t width, uint32_t height, const uint8_t **cursor, const uint8_t *end,
                    CArray<uint8_t> *out);
// One tile into 1024 floats, row-major. REQUIRES: the reader at a byte
// boundary.
int TrnHeightDecodeTile(TrnBitReader *r, float *tile);

// ---------------------------------------------------------------------------
// Shadows: 1-bit images, rows of `length` bits at `stride` bytes, bit 7 of a
// byte leftmost; coded as alternating runs starting with 0-bits, run bytes
// 0..254 flip after their bits, 255 is 254 bits without a flip.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kTrnShadowSide = 272;
inline constexpr uint32_t kTrnShadowStride = 34;
inline constexpr uint32_t kTrnShadowBytes = kTrnShadowSide * kTrnShadowStride;  // 9248
inline constexpr uint32_t kTrnShadowStepCost = 300;

// Bytes written; writing stops silently at outEnd.
uint32_t TrnShadowEncode(const uint8_t *rows, uint32_t length, uint32_t stride, uint32_t rowCount, uint8_t *out,
                         uint8_t *outEnd);
// 0 when a row's runs do not add up exactly to its length.
int TrnShadowDecode(const uint8_t *coded, uint32_t codedLength, uint8_t *rows, uint32_t length, uint32_t stride,
                    uint32_t rowCount);

// ---------------------------------------------------------------------------
// Light texture: one DXT5 block from a 4 x 4 byte tile (alpha inverted,
// every texel on colour end point 0) and the tile's 2 x 2 averages.
// ---------------------------------------------------------------------------
void TrnDxt5TileEncode(const uint8_t *tile, uint32_t stride, uint32_t color, uint8_t block[16], uint8_t *half,
                       uint32_t halfStride);

// ---------------------------------------------------------------------------
// The shadow step of a chunk's texture task.
// ---------------------------------------------------------------------------
struct CTerrain;

// A budgeted stage's work units: a scheduler run gets 1000 x V, and V may
// be 5,000,000, so the budget is held in 64 bits.
using TrnBudget = int64_t;

// The texture task's words the step reads and moves on.
struct TrnTexTask {
    uint32_t cx, cy;      // the chunk
    uint32_t step;        // 1 shadow, 2 light, 3 and 4 colour composite, 5 finish
    uint32_t stepProgress;
};

// Costs 300 of *budget: with less it returns 0 and changes nothing.
// Otherwise decodes the chunk's shadows into the texture context's shadow
// buffer (cleared, and "Shadow decompression failure" logged, when they do
// not decode), moves the task to step 2 and returns 1. REQUIRES: the chunk
// has a record.
int TrnTexShadowStep(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget);
