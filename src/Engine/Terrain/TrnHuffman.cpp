// The canonical Huffman code of the compact heights, and the bit writer.
#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnCodec.h"

// Packs bit fields into bytes, highest bit first, and decodes symbols with a canonical Huffman
// code read from a bit stream. A writer is initialised, written to and then flushed once, since up
// to seven bits wait in it between calls. On the reading side TrnHuffmanRead must return 1 before
// TrnHuffmanDecode may use the table. Codes of up to 8 bits are found by one lookup, longer ones
// by comparing against the code range of each length.
void TrnBitWriterInit(TrnBitWriter *w, uint8_t *buffer, uint8_t *limit) {
    ASSERT(buffer <= limit);
    w->out = buffer;
    w->limit = limit;
    w->accumulator = 0;
    w->pending = 0;
}

// Writing 5 in 3 bits and then 3 in 7 bits leaves 1010000011 pending: 0xA0 goes out and the bits
// 11 wait. A flush then emits 0xC0, padded with zeros on the right.
void TrnBitWrite(TrnBitWriter *w, uint32_t n, uint32_t value) {
    ASSERTMSG(n < 32 && (n == 0 || value >> n == 0) && (n != 0 || value == 0), "bit field wider than its width");
    w->accumulator = (w->accumulator << n) | value;
    w->pending += n;
    while (w->pending >= 8) {
        w->pending -= 8;
        // The pending count falls even when the buffer is full, so the loop ends and the surplus
        // bytes are dropped.
        if (w->out < w->limit)
            *w->out++ = static_cast<uint8_t>(w->accumulator >> w->pending);
    }
}

void TrnBitFlush(TrnBitWriter *w) {
    if (w->pending && w->out < w->limit)
        *w->out++ = static_cast<uint8_t>(w->accumulator << (8 - w->pending));
    w->pending = 0;
    w->accumulator = 0;
}

int TrnHuffmanRead(TrnHuffman *code, TrnBitReader *r, uint32_t countBits) {
    // Tables come from the file: a count wider than the reader's 31 bits,
    // more symbols than the alphabet or more codes of a length than it holds
    // would overrun the tables below, so each makes the table invalid.
    const uint32_t k = TrnBitRead(r, countBits);
    if (k > 30)
        return 0;
    // Summed in 64 bits so that large counts cannot wrap round to a total that passes the check
    // below.
    uint64_t total = 0;
    for (uint32_t length = 1; length <= kTrnHuffMaxLength; ++length) {
        code->count[length] = TrnBitRead(r, k + 1);
        total += code->count[length];
    }
    if (!TrnBitHeld(r) || total > kTrnHuffSymbols)
        return 0;
    code->symbolCount = static_cast<uint32_t>(total);
    for (uint32_t i = 0; i < total; ++i)
        code->symbols[i] = static_cast<uint16_t>(TrnBitRead(r, 10));
    // Length 0 marks a prefix with no short code; entries from an earlier table must not survive.
    for (TrnHuffEntry &entry : code->first)
        entry = {0, 0};
    uint32_t next = 0, index = 0;
    for (uint32_t length = 1; length <= kTrnHuffMaxLength; ++length) {
        const uint32_t n = code->count[length];
        // Rejects more codes than the length has room for. With one code of length 1, next is 2 at
        // length 2: two more codes fit (2 + 2 = 4), three do not.
        if (uint64_t(next) + n > (uint64_t(1) << length))
            return 0;
        code->firstCode[length] = next;
        // Without codes of this length the value is meaningless and may wrap, which is why the
        // decoder tests the count first.
        code->lastCode[length] = next + n - 1;
        code->firstIndex[length] = index;
        if (length <= 8)
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t shift = 8 - length;
                // Fills every byte that begins with the code: 10 with length 2 has shift 6 and
                // covers entries 128 to 191.
                for (uint32_t e = (next + i) << shift; e < (next + i + 1) << shift; ++e)
                    code->first[e] = {code->symbols[index + i], static_cast<uint8_t>(length)};
            }
        next = (next + n) * 2;
        index += n;
    }
    return 1;
}

uint32_t TrnHuffmanDecode(const TrnHuffman *code, TrnBitReader *r) {
    const uint32_t peek = TrnBitPeek(r, 8);
    const TrnHuffEntry entry = code->first[peek];
    if (entry.length) {
        TrnBitSkip(r, entry.length);
        return entry.symbol;
    }
    // No short code matched, so the 8 peeked bits are consumed and the code grows bit by bit from
    // length 9.
    TrnBitSkip(r, 8);
    uint32_t v = peek;
    for (uint32_t length = 9; length <= kTrnHuffMaxLength; ++length) {
        v = 2 * v + TrnBitRead(r, 1);
        const uint32_t n = code->count[length];
        if (n && v <= code->lastCode[length] && v >= code->firstCode[length])
            return code->symbols[code->firstIndex[length] + (v - code->firstCode[length])];
    }
    // No code matched. The result equals that of a real symbol 0, and the bits read stay consumed.
    return 0;
}
