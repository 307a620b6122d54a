// The decoders of the dictionary coder, plain and against a reference.
//
// Every bound comes from the arguments: a symbol outside its alphabet, a
// prefix that no code uses, a match that would end past the destination, a
// local distance before its start and a reference range outside the
// reference all fail the block. A stream that runs out of words reads zero
// bits; every symbol writes at least one byte, so decoding always ends.
#include <atomic>
#include <bit>
#include <cstring>

#include "Base/compress/CmpInt.h"

namespace {

// The tables of one block. Large enough to keep off the stack of worker
// threads.
struct BlockTables {
    CmpHuffTable main;
    CmpHuffTable distance;
    CmpHuffTable position;
    // The plain mode's one-look-up tables for main and distance, in the
    // fast loop's form (their own `fast` stays unfilled in that mode).
    uint32_t fastMain[1u << kCmpHuffFastBits];
    uint32_t fastDistance[1u << kCmpHuffFastBits];
};

class TablesHolder {
public:
    TablesHolder() : m_tables(static_cast<BlockTables *>(MEM_ALLOC(sizeof(BlockTables), 0))) {}
    ~TablesHolder() { MemFree(m_tables); }
    TablesHolder(const TablesHolder &) = delete;
    TablesHolder &operator=(const TablesHolder &) = delete;
    BlockTables *operator->() const { return m_tables; }
    const BlockTables &operator*() const { return *m_tables; }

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


// ---------------------------------------------------------------------------
// The plain mode's fast loop. Far from the ends of the stream and of the
// destination it decodes without per-symbol bounds checks: the bits come
// from one unaligned 8-byte load per refill, with no branch; every table
// entry carries what its symbol needs (a literal, or a match length's base
// with its extra bits), and consuming it is one shift; the next entry is
// looked up before the current match is copied, so the look-ups do not wait
// on the copies; matches are copied by whole words. Near the ends, and for
// what the tables leave to the range scan, the careful loop takes over.
// ---------------------------------------------------------------------------

// Main entry: bits 0-7 the code length, 8-15 the length's extra bits,
// 16-29 the literal or the length base (bias and 1 included), bit 31 set for
// a literal. Bit 30 marks the prefix of a longer code (kFastSlow, for the
// range scan) or of no code (kFastInvalid).
constexpr uint32_t kFastLiteral = 0x80000000u;
constexpr uint32_t kFastSlow = 0x40000000u;
constexpr uint32_t kFastInvalid = 0x40000001u;
// Distance entry: bits 0-7 the code length, 8-15 the extra bits, 16-31 the
// base plus 1; below 0x10000, the prefix of a longer code (kFastDistanceSlow)
// or of no code.
constexpr uint32_t kFastDistanceSlow = 0;
constexpr uint32_t kFastDistanceInvalid = 1;

// A turn refills up to four times, each refill loading two words at `next`
// and moving it by at most one; it writes up to three literals, or one match
// whose word copy may run up to 15 bytes past it (a match closer to the end
// is copied byte by byte).
constexpr size_t kFastInputMargin = 8 + 3 * 4;
constexpr size_t kFastOutputMargin = 16;
constexpr size_t kFastCopySlack = 15;
constexpr uint32_t kFastMaxSymbolsPerTurn = 3;

// Per main symbol, its entry without the code length.
void FastMainPayload(uint32_t bias, uint32_t *payload) {
    for (uint32_t s = 0; s < 256; ++s)
        payload[s] = kFastLiteral | (s << 16);
    for (uint32_t k = 0; k < kCmpLengthCodes; ++k)
        payload[256 + k] = ((kCmpLengthRows[k].base + bias + 1) << 16) | (kCmpLengthRows[k].extraBits << 8);
}

struct FastDistancePayload {
    uint32_t symbols[kCmpDistanceCodes];
    constexpr FastDistancePayload() : symbols() {
        for (uint32_t d = 0; d < kCmpDistanceCodes; ++d)
            symbols[d] = ((kCmpDistanceRows[d].base + 1) << 16) | (kCmpDistanceRows[d].extraBits << 8);
    }
};
constexpr FastDistancePayload kFastDistancePayload;

inline uint64_t FastLoad64(const uint8_t *p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

inline void FastStore64(uint8_t *p, uint64_t v) { memcpy(p, &v, 8); }

// Copies a match of len bytes from distance bytes back; may write up to 15
// bytes past it. REQUIRES: 1 <= distance <= bytes written, room for
// len + 15 bytes.
inline void FastCopy(uint8_t *out, size_t distance, uint32_t len) {
    const uint8_t *from = out - distance;
    if (distance >= 16) {
        // Each 16 bytes read lie before the 16 they become.
        for (uint32_t i = 0; i < len; i += 16) {
            const uint64_t a = FastLoad64(from + i);
            const uint64_t b = FastLoad64(from + i + 8);
            FastStore64(out + i, a);
            FastStore64(out + i + 8, b);
        }
    } else if (distance >= 8) {
        for (uint32_t i = 0; i < len; i += 8)
            FastStore64(out + i, FastLoad64(from + i));
    } else {
        // A match closer than a word repeats its first distance bytes: build
        // a word of the pattern and store it at every multiple of the period
        // that fits a word.
        static constexpr uint8_t kStride[8] = {0, 8, 8, 6, 8, 5, 6, 7};
        const uint32_t d = static_cast<uint32_t>(distance);
        uint64_t v = FastLoad64(from) & ((uint64_t(1) << (8 * d)) - 1);
        v |= v << (8 * d);
        if (d < 4)
            v |= v << (16 * d);
        if (d < 2)
            v |= v << 32;
        const uint32_t stride = kStride[d];
        for (uint32_t i = 0; i < len; i += stride)
            FastStore64(out + i, v);
    }
}

// The reader of the fast loop. INVARIANT: count <= 63 counted bits sit at the
// top of bits, and below them, down to the last consume, lie the stream's
// next bits (not zeros): after a refill all 64 bits are the stream's.
// `next` is the word after the counted bits.
struct FastBits {
    const uint8_t *next;
    uint64_t bits;
    uint32_t count;

    // Leaves count >= 32. REQUIRES: 8 bytes readable at next.
    void Refill() {
        bits |= std::rotl(FastLoad64(next), 32) >> count;
        next += (~count >> 3) & 4;  // a word when count < 32
        count |= 32;
    }
    void Consume(uint32_t n) {
        bits <<= n;
        count -= n;
    }
    // The next n bits (0..31) after the first skip bits.
    uint32_t Extra(uint32_t skip, uint32_t n) const {
        return static_cast<uint32_t>(((bits << skip) >> 1) >> (63 - n));
    }
    // The range scan of the careful decoder, for codes longer than the fast
    // table. REQUIRES: count >= 31.
    uint32_t Slow(const CmpHuffTable &table) {
        CmpIoReader r{next, nullptr, bits, count};
        const uint32_t sym = CmpHuffDecodeLong(table, r, static_cast<uint32_t>(bits >> 32));
        bits = r.bits;
        count = r.count;
        return sym;
    }
};

// Decodes symbols of the current block while the stream, the destination and
// the block's symbol count leave room for a whole turn. Returns false for a
// corrupt block. REQUIRES: the careful reader's next word is at least
// kFastInputMargin bytes before its end.
[[gnu::always_inline]] inline bool FastPlainLoop(const BlockTables &t, uint32_t bias, CmpIoReader &reader,
                                                 uint8_t *destination, uint8_t *&outRef, uint8_t *end,
                                                 uint32_t &symbolsRef) {
    FastBits b{reader.next, reader.bits, reader.count};
    if (b.count > 32) {
        // The last whole word counted goes back to the stream; its bits are
        // loaded again in place.
        b.next -= 4;
        b.count -= 32;
    }
    const uint8_t *const inLimit = reader.end - kFastInputMargin;
    uint8_t *const outLimit = end - kFastOutputMargin;
    const uint32_t mainShift = 64 - t.main.fastBits;
    const uint32_t distanceShift = 64 - t.distance.fastBits;
    uint8_t *out = outRef;
    uint32_t symbols = symbolsRef;
    bool ok = true;
    b.Refill();
    uint32_t entry = t.fastMain[b.bits >> mainShift];
    while (out < outLimit && b.next <= inLimit && symbols >= kFastMaxSymbolsPerTurn) {
        b.Refill();
        if (entry & kFastLiteral) {
            // Up to three literals of at most 10 bits each per refill.
            *out++ = static_cast<uint8_t>(entry >> 16);
            b.Consume(entry & 0xFF);
            --symbols;
            entry = t.fastMain[b.bits >> mainShift];
            if (entry & kFastLiteral) {
                *out++ = static_cast<uint8_t>(entry >> 16);
                b.Consume(entry & 0xFF);
                --symbols;
                entry = t.fastMain[b.bits >> mainShift];
                if (entry & kFastLiteral) {
                    *out++ = static_cast<uint8_t>(entry >> 16);
                    b.Consume(entry & 0xFF);
                    --symbols;
                    entry = t.fastMain[b.bits >> mainShift];
                }
            }
            continue;
        }
        uint32_t len;
        if (entry & kFastSlow) {
            const uint32_t sym = entry == kFastSlow ? b.Slow(t.main) : kCmpHuffBad;
            if (sym == kCmpHuffBad) {
                ok = false;
                break;
            }
            --symbols;
            if (sym < 256) {
                *out++ = static_cast<uint8_t>(sym);
                entry = t.fastMain[b.bits >> mainShift];
                continue;
            }
            b.Refill();
            const CmpCodeRow &row = kCmpLengthRows[sym - 256];
            len = row.base + b.Extra(0, row.extraBits) + bias + 1;
            b.Consume(row.extraBits);
        } else {
            const uint32_t codeBits = entry & 0xFF;
            const uint32_t extraBits = (entry >> 8) & 0xFF;
            len = (entry >> 16) + b.Extra(codeBits, extraBits);
            b.Consume(codeBits + extraBits);
            --symbols;
        }
        b.Refill();
        const uint32_t de = t.fastDistance[b.bits >> distanceShift];
        size_t distance;
        if (de < 0x10000) {
            const uint32_t d = de == kFastDistanceSlow ? b.Slow(t.distance) : kCmpHuffBad;
            if (d == kCmpHuffBad) {
                ok = false;
                break;
            }
            b.Refill();
            distance = size_t(kCmpDistanceRows[d].base) + b.Extra(0, kCmpDistanceRows[d].extraBits) + 1;
            b.Consume(kCmpDistanceRows[d].extraBits);
        } else {
            const uint32_t codeBits = de & 0xFF;
            const uint32_t extraBits = (de >> 8) & 0xFF;
            distance = size_t(de >> 16) + b.Extra(codeBits, extraBits);
            b.Consume(codeBits + extraBits);
        }
        entry = t.fastMain[b.bits >> mainShift];
        if (distance > size_t(out - destination)) {
            ok = false;
            break;
        }
        if (len + kFastCopySlack <= size_t(end - out)) {
            FastCopy(out, distance, len);
        } else if (len <= size_t(end - out)) {
            CopyLocal(out, end, distance, len);
        } else {
            ok = false;
            break;
        }
        out += len;
    }
    // Back to the careful reader's invariant: zeros below the counted bits.
    reader.next = b.next;
    reader.bits = b.count ? b.bits & ~(~uint64_t(0) >> b.count) : 0;
    reader.count = b.count;
    outRef = out;
    symbolsRef = symbols;
    return ok;
}

// The loop once as built for every x86-64 and once with BMI2's shifts by a
// register (one instruction each, without the flags dependency of the older
// form), chosen once per process.
bool FastPlainLoopGeneric(const BlockTables &t, uint32_t bias, CmpIoReader &reader, uint8_t *destination,
                          uint8_t *&out, uint8_t *end, uint32_t &symbols) {
    return FastPlainLoop(t, bias, reader, destination, out, end, symbols);
}

#if defined(__x86_64__)
__attribute__((target("bmi2"))) bool FastPlainLoopBmi2(const BlockTables &t, uint32_t bias, CmpIoReader &reader,
                                                       uint8_t *destination, uint8_t *&out, uint8_t *end,
                                                       uint32_t &symbols) {
    return FastPlainLoop(t, bias, reader, destination, out, end, symbols);
}
#endif

using FastPlainLoopFn = bool (*)(const BlockTables &, uint32_t, CmpIoReader &, uint8_t *, uint8_t *&, uint8_t *,
                                 uint32_t &);

FastPlainLoopFn ChooseFastPlainLoop() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("bmi2"))
        return FastPlainLoopBmi2;
#endif
    return FastPlainLoopGeneric;
}

#if VD_TEST_BUILD
std::atomic<bool> g_genericLoopForTest{false};
#endif

FastPlainLoopFn FastLoopForThisProcessor() {
    static const FastPlainLoopFn chosen = ChooseFastPlainLoop();
#if VD_TEST_BUILD
    if (g_genericLoopForTest.load(std::memory_order_relaxed))
        return FastPlainLoopGeneric;
#endif
    return chosen;
}

}  // namespace

uint32_t CmpDecodePlain(uint8_t *destination, uint32_t size, CmpIoReader &reader) {
    CmpIoReader br = reader;
    uint32_t bias = CmpIoRead(br, 4);
    TablesHolder t;
    uint8_t *out = destination;
    uint8_t *const end = destination + size;
    const FastPlainLoopFn fastLoop = FastLoopForThisProcessor();
    uint32_t mainSymbols[kCmpMainPlainSymbols];
    FastMainPayload(bias, mainSymbols);
    const CmpHuffPayload mainPayload{mainSymbols, kFastSlow, kFastInvalid, t->fastMain};
    const CmpHuffPayload distancePayload{kFastDistancePayload.symbols, kFastDistanceSlow, kFastDistanceInvalid,
                                         t->fastDistance};
    const uint32_t mainShift = 32 - kCmpHuffFastBits;
    const uint32_t distanceShift = 32 - kCmpHuffSmallFastBits;
    uint32_t ok = 1;
    while (ok && out < end) {
        if (!CmpHuffRead(&t->main, br, kCmpMainPlainSymbols, &mainPayload) ||
            !CmpHuffRead(&t->distance, br, kCmpDistanceCodes, &distancePayload)) {
            ok = 0;
            break;
        }
        uint32_t symbols = (CmpIoRead(br, 4) + 1) * kCmpBlockSymbolUnit;
        for (; symbols > 0 && out < end; --symbols) {
            if (size_t(end - out) > kFastOutputMargin && size_t(br.end - br.next) >= kFastInputMargin &&
                symbols >= kFastMaxSymbolsPerTurn) {
                if (!fastLoop(*t, bias, br, destination, out, end, symbols)) {
                    ok = 0;
                    break;
                }
                if (symbols == 0 || out >= end)
                    break;
            }
            // The careful loop reads the fast loop's tables with the careful
            // reader, which reads zero bits past the stream's end.
            CmpIoRefill(br);
            uint32_t window = CmpIoPeek32(br);
            const uint32_t entry = t->fastMain[window >> mainShift];
            uint32_t len;
            if (entry & kFastLiteral) {
                CmpIoConsume(br, entry & 0xFF);
                *out++ = static_cast<uint8_t>(entry >> 16);
                // A second literal without a refill, when its bits are there.
                if (symbols > 1 && out < end && br.count >= kCmpHuffFastBits) {
                    const uint32_t next = t->fastMain[CmpIoPeek32(br) >> mainShift];
                    if (next & kFastLiteral) {
                        CmpIoConsume(br, next & 0xFF);
                        *out++ = static_cast<uint8_t>(next >> 16);
                        --symbols;
                    }
                }
                continue;
            }
            if (entry & kFastSlow) {
                const uint32_t sym = entry == kFastSlow ? CmpHuffDecodeLong(t->main, br, window) : kCmpHuffBad;
                if (sym == kCmpHuffBad) {
                    ok = 0;
                    break;
                }
                if (sym < 256) {
                    *out++ = static_cast<uint8_t>(sym);
                    continue;
                }
                len = MatchLength(br, sym - 256, bias);
            } else {
                CmpIoConsume(br, entry & 0xFF);
                CmpIoRefill(br);
                len = (entry >> 16) + CmpIoTake(br, (entry >> 8) & 0xFF);
            }
            CmpIoRefill(br);
            window = CmpIoPeek32(br);
            const uint32_t de = t->fastDistance[window >> distanceShift];
            size_t distance;
            if (de < 0x10000) {
                const uint32_t d = de == kFastDistanceSlow ? CmpHuffDecodeLong(t->distance, br, window) : kCmpHuffBad;
                if (d == kCmpHuffBad) {
                    ok = 0;
                    break;
                }
                CmpIoRefill(br);
                distance = size_t(kCmpDistanceRows[d].base) + CmpIoTake(br, kCmpDistanceRows[d].extraBits) + 1;
            } else {
                CmpIoConsume(br, de & 0xFF);
                CmpIoRefill(br);
                distance = size_t(de >> 16) + CmpIoTake(br, (de >> 8) & 0xFF);
            }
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

#if VD_TEST_BUILD
void CmpDecodeUseGenericLoopForTest(bool generic) { g_genericLoopForTest.store(generic, std::memory_order_relaxed); }
#endif
