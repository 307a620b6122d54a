// The decoders of the dictionary coder, plain and against a reference.
//
// Every bound comes from the arguments: a symbol outside its alphabet, a
// prefix that no code uses, a match that would end past the destination, a
// local distance before its start and a reference range outside the
// reference all fail the block. A stream that runs out of words reads zero
// bits; every symbol writes at least one byte, so decoding always ends.
#include <cstring>

#include "Base/compress/CmpInt.h"

namespace {

// The tables of one block. Large enough to keep off the stack of worker
// threads.
struct BlockTables {
    CmpHuffTable main;
    CmpHuffTable distance;
    CmpHuffTable position;
};

class TablesHolder {
public:
    TablesHolder() : m_tables(static_cast<BlockTables *>(MEM_ALLOC(sizeof(BlockTables), 0))) {}
    ~TablesHolder() { MemFree(m_tables); }
    TablesHolder(const TablesHolder &) = delete;
    TablesHolder &operator=(const TablesHolder &) = delete;
    BlockTables *operator->() const { return m_tables; }

private:
    BlockTables *m_tables;
};

// Copies len bytes from distance bytes back, forward, so that a match
// overlapping its own output repeats it. REQUIRES: distance <= bytes
// written, len <= end - out.
inline void CopyLocal(uint8_t *out, const uint8_t *end, size_t distance, uint32_t len) {
    const uint8_t *from = out - distance;
    if (distance >= 8 && size_t(end - out) >= size_t(len) + 8) {
        // Whole words: each source word lies before the word it becomes. The
        // last word may write up to 7 bytes past the match, inside the
        // destination, where later output replaces them.
        for (uint32_t i = 0; i < len; i += 8) {
            uint64_t v;
            memcpy(&v, from + i, 8);
            memcpy(out + i, &v, 8);
        }
    } else if (distance == 1) {
        memset(out, from[0], len);
    } else {
        for (uint32_t i = 0; i < len; ++i)
            out[i] = from[i];
    }
}

// Decodes a literal that directly follows another, without a refill: a
// first literal found with one look-up took at most fastBits of the
// 33 or more bits a refill leaves, so the next look-up usually has its bits
// (a long first code may not have left them). Returns false, consuming
// nothing, unless the next symbol is a literal found with one look-up.
inline bool NextLiteral(const CmpHuffTable &main, CmpIoReader &br, uint8_t *out) {
    if (br.count < main.fastBits)
        return false;
    uint32_t entry = main.fast[CmpIoPeek32(br) >> (32 - main.fastBits)];
    if (entry >= kCmpHuffEntryMarkers || (entry & 0xFFFF) >= 256)
        return false;
    CmpIoConsume(br, entry >> 16);
    *out = static_cast<uint8_t>(entry);
    return true;
}

// Reads the length of a match from its length code k and the block's bias.
inline uint32_t MatchLength(CmpIoReader &br, uint32_t k, uint32_t bias) {
    CmpIoRefill(br);
    const CmpCodeRow &row = kCmpLengthRows[k];
    return row.base + CmpIoTake(br, row.extraBits) + bias + 1;
}

}  // namespace

uint32_t CmpDecodePlain(uint8_t *destination, uint32_t size, CmpIoReader &reader) {
    CmpIoReader br = reader;
    uint32_t bias = CmpIoRead(br, 4);
    TablesHolder t;
    uint8_t *out = destination;
    uint8_t *const end = destination + size;
    uint32_t ok = 1;
    while (ok && out < end) {
        if (!CmpHuffRead(&t->main, br, kCmpMainPlainSymbols) || !CmpHuffRead(&t->distance, br, kCmpDistanceCodes)) {
            ok = 0;
            break;
        }
        uint32_t symbols = (CmpIoRead(br, 4) + 1) * kCmpBlockSymbolUnit;
        for (; symbols > 0 && out < end; --symbols) {
            uint32_t sym = CmpHuffDecode(t->main, br);
            if (sym < 256) {
                *out++ = static_cast<uint8_t>(sym);
                if (symbols > 1 && out < end && NextLiteral(t->main, br, out)) {
                    ++out;
                    --symbols;
                }
                continue;
            }
            if (sym == kCmpHuffBad) {
                ok = 0;
                break;
            }
            uint32_t len = MatchLength(br, sym - 256, bias);
            uint32_t d = CmpHuffDecode(t->distance, br);
            if (d == kCmpHuffBad) {
                ok = 0;
                break;
            }
            CmpIoRefill(br);
            size_t distance = size_t(kCmpDistanceRows[d].base) + CmpIoTake(br, kCmpDistanceRows[d].extraBits) + 1;
            if (len > size_t(end - out) || distance > size_t(out - destination)) {
                ok = 0;
                break;
            }
            CopyLocal(out, end, distance, len);
            out += len;
        }
    }
    reader = br;
    return ok;
}

uint32_t CmpDecodeReference(uint8_t *destination, uint32_t size, CmpIoReader &reader, const uint8_t *reference,
                            uint32_t referenceSize) {
    CmpIoReader br = reader;
    uint32_t localBias = CmpIoRead(br, 4);
    uint32_t refBias = CmpIoRead(br, 4);
    TablesHolder t;
    uint8_t *out = destination;
    uint8_t *const end = destination + size;
    // The expected reference position and the previous reference match;
    // signed and wide, so that no sum of outside values can wrap into range.
    int64_t expected = 0;
    int64_t previous = 0;
    const int64_t nearLimit = int64_t(refBias) + 256;
    uint32_t ok = 1;
    while (ok && out < end) {
        if (!CmpHuffRead(&t->main, br, kCmpMainReferenceSymbols) ||
            !CmpHuffRead(&t->distance, br, kCmpDistanceCodes) ||
            !CmpHuffRead(&t->position, br, kCmpPositionSymbols)) {
            ok = 0;
            break;
        }
        uint32_t symbols = (CmpIoRead(br, 4) + 1) * kCmpBlockSymbolUnit;
        for (; symbols > 0 && out < end; --symbols) {
            uint32_t sym = CmpHuffDecode(t->main, br);
            if (sym < 256) {
                *out++ = static_cast<uint8_t>(sym);
                ++expected;
                if (symbols > 1 && out < end && NextLiteral(t->main, br, out)) {
                    ++out;
                    ++expected;
                    --symbols;
                }
                continue;
            }
            if (sym == kCmpHuffBad) {
                ok = 0;
                break;
            }
            if (sym < 256 + kCmpLengthCodes) {
                uint32_t len = MatchLength(br, sym - 256, localBias);
                uint32_t d = CmpHuffDecode(t->distance, br);
                if (d == kCmpHuffBad) {
                    ok = 0;
                    break;
                }
                CmpIoRefill(br);
                size_t distance =
                    size_t(kCmpDistanceRows[d].base) + CmpIoTake(br, kCmpDistanceRows[d].extraBits) + 1;
                if (len > size_t(end - out) || distance > size_t(out - destination)) {
                    ok = 0;
                    break;
                }
                CopyLocal(out, end, distance, len);
                out += len;
                expected += len;
                continue;
            }
            uint32_t len = MatchLength(br, sym - 256 - kCmpLengthCodes, refBias);
            uint32_t v = CmpHuffDecode(t->position, br);
            if (v == kCmpHuffBad) {
                ok = 0;
                break;
            }
            CmpIoRefill(br);
            const CmpCodeRow &row = kCmpPositionRows[v >> 1];
            int64_t magnitude = int64_t(row.base) + CmpIoTake(br, row.extraBits);
            int64_t pos = expected + ((v & 1) ? -magnitude : magnitude);
            if (len > size_t(end - out) || pos < 0 || pos + len > int64_t(referenceSize)) {
                ok = 0;
                break;
            }
            memcpy(out, reference + pos, len);
            out += len;
            int64_t jump = pos - previous;
            expected = (jump <= nearLimit && -jump <= nearLimit) ? pos + len : expected + len;
            previous = pos;
        }
    }
    reader = br;
    return ok;
}
