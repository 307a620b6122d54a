// The encoders of the dictionary coder: hash-chain match finding in a
// 32 KiB window (and, in reference mode, in the whole reference), one step
// of lazy matching, and blocks of up to 65,536 tokens, each written with
// its own Huffman codes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Base/compress/CmpInt.h"
#include "Base/rtl/Hash.h"

namespace {

constexpr uint32_t kLocalBias = 2;  // local matches are 3..258 bytes
constexpr uint32_t kRefBias = 5;    // reference matches are 6..261 bytes
constexpr uint32_t kMinLocal = kLocalBias + 1;
constexpr uint32_t kMinRef = kRefBias + 1;
constexpr uint32_t kMaxLocal = kLocalBias + 256;
constexpr uint32_t kMaxRef = kRefBias + 256;
constexpr uint32_t kHashBits = 15;
constexpr uint32_t kRefHashBits = 18;
constexpr uint32_t kWindowMask = kCmpWindow - 1;
constexpr uint32_t kMaxCandidates = 255;       // examined before the search ends in reference mode
constexpr uint32_t kMaxLocalCandidates = 128;  // in plain mode
// Where the chain search gives up once it holds a good enough match.
constexpr uint32_t kGoodLocal = 9;
// In plain mode a local match at least this long ends the search outright.
constexpr uint32_t kNiceLocal = 128;
// Plain mode takes a held match of this length without looking one byte
// further, and looks there with a quarter of the candidates once the held
// match is kLazyGood long.
constexpr uint32_t kMaxLazy = 16;
constexpr uint32_t kLazyGood = 8;
// In plain mode a 3-byte local match further back than this is not taken: it
// costs more bits than its three literals (11 or more extra distance bits).
constexpr uint32_t kFarShortMatch = 4096;
constexpr uint32_t kGoodRef = 12;
// The decoder's rule for a reference match that follows the previous one.
constexpr int64_t kNearJump = kRefBias + 256;

inline uint32_t Load16(const uint8_t *p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

inline uint32_t Load24(const uint8_t *p) { return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }

// Bytes equal from the start, at most limit. Both sides must hold limit
// bytes.
inline uint32_t CommonLength(const uint8_t *a, const uint8_t *b, uint32_t limit) {
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (uint64_t diff = x ^ y)
            return n + (static_cast<uint32_t>(std::countr_zero(diff)) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

template <typename T>
class Buffer {
public:
    explicit Buffer(size_t count) : m_data(count ? static_cast<T *>(MEM_ALLOC(count * sizeof(T), 0)) : nullptr) {}
    ~Buffer() { MemFree(m_data); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    T *Get() const { return m_data; }
    T &operator[](size_t i) const { return m_data[i]; }

private:
    T *m_data;
};

// The length code of every length value and the distance code of every
// distance value below 512 (above, the code follows from value >> 8), each
// with its number of extra bits: the token loop looks them up rather than
// calling the general functions.
struct CodeTables {
    uint8_t lengthCode[256];
    uint8_t distanceCode[512];
    constexpr CodeTables() : lengthCode(), distanceCode() {
        uint32_t k = 0;
        for (uint32_t v = 0; v < 256; ++v) {
            while (k + 1 < kCmpLengthCodes && v >= kCmpLengthRows[k + 1].base)
                ++k;
            lengthCode[v] = static_cast<uint8_t>(k);
        }
        uint32_t d = 0;
        for (uint32_t v = 0; v < 512; ++v) {
            while (d + 1 < kCmpDistanceCodes && v >= kCmpMagnitudeRows.rows[d + 1].base)
                ++d;
            distanceCode[v] = static_cast<uint8_t>(d);
        }
    }
};
constexpr CodeTables kCodes;

// Distance values from 512 up: every code there spans a multiple of 256
// values (code 18 begins at 512), so the code of value >> 8 scaled back
// gives it; 16 more codes take the values up to 32,767.
inline uint32_t DistanceCode(uint32_t value) {
    if (value < 512)
        return kCodes.distanceCode[value];
    return 16 + kCodes.distanceCode[value >> 8];
}
static_assert(kCmpMagnitudeRows.rows[18].base == 512 && kCmpMagnitudeRows.rows[2].base == 2,
              "code c of value v >> 8 is code c + 16 of v");

// A token as the block writer needs it. main: the main symbol; value: the
// length value (match length - bias - 1); code: the distance code or the
// position symbol; extra: the value of its extra bits.
struct Token {
    uint16_t main;
    uint8_t value;
    uint8_t code;
    uint32_t extra;
};
static_assert(sizeof(Token) == 8, "tokens are kept compact: a block holds up to 65,536");

// Collects the tokens of a block with their frequencies and writes each
// block with its own codes. Blocks end at multiples of 4,096 tokens: always
// at 65,536, earlier when the share of matches has risen enough that fresh
// codes should pay.
class BlockWriter {
public:
    // REQUIRES: tokens holds min(source size, 65,536) tokens.
    BlockWriter(CmpIoWriter &writer, Token *tokens, bool refMode) : m_w(writer), m_refMode(refMode), m_tokens(tokens) {
        ClearFrequencies();
    }

    static size_t TokenCount(uint32_t sourceSize) { return std::min<size_t>(sourceSize, kCmpMaxBlockTokens); }

    // Once the room is exhausted the data is stored raw: nothing more to do.
    bool Stopped() const { return m_stopped; }

    void Literal(uint8_t byte) {
        m_tokens[m_count++] = {byte, 0, 0, 0};
        ++m_mainFreq[byte];
        AfterToken();
    }

    // REQUIRES: kMinLocal <= length <= kMaxLocal, 1 <= distance <= 32,768.
    void Local(uint32_t length, uint32_t distance) {
        const uint32_t value = length - kMinLocal;
        const uint32_t k = kCodes.lengthCode[value];
        const uint32_t distValue = distance - 1;
        const uint32_t d = DistanceCode(distValue);
        m_tokens[m_count++] = {static_cast<uint16_t>(256 + k), static_cast<uint8_t>(value),
                               static_cast<uint8_t>(d), distValue - kCmpDistanceRows[d].base};
        ++m_mainFreq[256 + k];
        ++m_distFreq[d];
        m_extraBits += kCmpLengthRows[k].extraBits + kCmpDistanceRows[d].extraBits;
        ++m_matches;
        AfterToken();
    }

    // A reference match of `length` whose position symbol is v with extra
    // bits of value `extra`.
    void Reference(uint32_t length, uint32_t v, uint32_t extra) {
        const uint32_t value = length - kMinRef;
        const uint32_t k = kCodes.lengthCode[value];
        const uint32_t main = 256 + kCmpLengthCodes + k;
        m_tokens[m_count++] = {static_cast<uint16_t>(main), static_cast<uint8_t>(value), static_cast<uint8_t>(v),
                               extra};
        ++m_mainFreq[main];
        ++m_posFreq[v];
        m_extraBits += kCmpLengthRows[k].extraBits + kCmpPositionRows[v >> 1].extraBits;
        ++m_matches;
        AfterToken();
    }

    // Writes the last block.
    void Finish() {
        if (!m_stopped)
            Write();
    }

    uint64_t RoomBits() const { return uint64_t(m_w.end - m_w.begin) * 8; }

    // Gives up: the data will be stored raw.
    void Abandon() {
        m_w.overflow = true;
        m_stopped = true;
    }

private:
    void AfterToken() {
        if (m_count % kCmpBlockSymbolUnit != 0)
            return;
        if (m_count == kCmpMaxBlockTokens || 2 * m_matches - m_matchesAtCheck >= 5120)
            Write();
        else
            m_matchesAtCheck = m_matches;
    }
    void Write();
    bool Fits(const CmpHuffCode &code, const uint32_t *frequencies, uint64_t *bits) const;
    void ClearFrequencies() {
        memset(m_mainFreq, 0, sizeof m_mainFreq);
        memset(m_distFreq, 0, sizeof m_distFreq);
        memset(m_posFreq, 0, sizeof m_posFreq);
        m_extraBits = 0;
    }

    CmpIoWriter &m_w;
    bool m_refMode;
    bool m_stopped = false;
    Token *m_tokens;
    uint32_t m_count = 0;
    uint32_t m_matches = 0;
    uint32_t m_matchesAtCheck = 0;
    uint64_t m_extraBits = 0;
    uint32_t m_mainFreq[kCmpMainReferenceSymbols];
    uint32_t m_distFreq[kCmpDistanceSymbols];
    uint32_t m_posFreq[kCmpPositionSymbols];
    CmpHuffCode m_mainCode;
    CmpHuffCode m_distCode;
    CmpHuffCode m_posCode;
};

void BlockWriter::Write() {
    if (m_count == 0)
        return;
    CmpHuffBuild(&m_mainCode, m_refMode ? kCmpMainReferenceSymbols : kCmpMainPlainSymbols, m_mainFreq, &m_w);
    CmpHuffBuild(&m_distCode, kCmpDistanceSymbols, m_distFreq, &m_w);
    if (m_refMode)
        CmpHuffBuild(&m_posCode, kCmpPositionSymbols, m_posFreq, &m_w);
    // The codes give the block's exact size: when it cannot fit the room,
    // the data will be stored raw and writing the symbols would be wasted
    // (near-incompressible data ends here).
    uint64_t bits = uint64_t(m_w.cur - m_w.begin) * 8 + m_w.count + 4 + m_extraBits;
    for (uint32_t s = 0; s < m_mainCode.symbolCount; ++s)
        bits += uint64_t(m_mainCode.length[s]) * m_mainFreq[s];
    for (uint32_t s = 0; s < m_distCode.symbolCount; ++s)
        bits += uint64_t(m_distCode.length[s]) * m_distFreq[s];
    if (m_refMode)
        for (uint32_t s = 0; s < m_posCode.symbolCount; ++s)
            bits += uint64_t(m_posCode.length[s]) * m_posFreq[s];
    if (bits > RoomBits()) {
        Abandon();
        return;
    }

    CmpIoPut(m_w, (m_count + kCmpBlockSymbolUnit - 1) / kCmpBlockSymbolUnit - 1, 4);
    for (uint32_t n = 0; n < m_count; ++n) {
        const Token &t = m_tokens[n];
        if (t.main < 256) {
            CmpHuffPut(m_mainCode, m_w, t.main);
            continue;
        }
        const bool isRef = t.main >= 256 + kCmpLengthCodes;
        const CmpCodeRow &len = kCmpLengthRows[t.main - 256 - (isRef ? kCmpLengthCodes : 0)];
        // The main code and the length's extra bits in one put when they
        // fit (they nearly always do).
        const uint32_t mainLength = m_mainCode.length[t.main];
        if (mainLength + len.extraBits <= 32) {
            CmpIoPut(m_w, (m_mainCode.code[t.main] << len.extraBits) | (t.value - len.base),
                     mainLength + len.extraBits);
        } else {
            CmpHuffPut(m_mainCode, m_w, t.main);
            CmpIoPut(m_w, t.value - len.base, len.extraBits);
        }
        const CmpHuffCode &code = isRef ? m_posCode : m_distCode;
        const uint32_t extraBits = isRef ? kCmpPositionRows[t.code >> 1].extraBits : kCmpDistanceRows[t.code].extraBits;
        const uint32_t codeLength = code.length[t.code];
        if (codeLength + extraBits <= 32) {
            CmpIoPut(m_w, (code.code[t.code] << extraBits) | t.extra, codeLength + extraBits);
        } else {
            CmpHuffPut(code, m_w, t.code);
            CmpIoPut(m_w, t.extra, extraBits);
        }
    }
    m_count = 0;
    m_matches = 0;
    m_matchesAtCheck = 0;
    ClearFrequencies();
    if (m_w.overflow)
        m_stopped = true;
}

// ---------------------------------------------------------------------------
// Plain mode.
// ---------------------------------------------------------------------------

// The plain encoder's tables and tokens (at most 704 KiB, for inputs from
// 64 KiB up) stay allocated on each thread from one call to the next, as a
// reused zlib stream keeps its own: allocating them per call made the heap
// hand the pages back and fault them in again on every archive-sized block.
class WorkArea {
public:
    WorkArea() = default;
    ~WorkArea() { MemFree(m_data); }
    WorkArea(const WorkArea &) = delete;
    WorkArea &operator=(const WorkArea &) = delete;
    void *Get(size_t bytes) {
        if (bytes > m_capacity) {
            MemFree(m_data);
            m_data = MEM_ALLOC(bytes, 0);
            m_capacity = bytes;
        }
        return m_data;
    }

private:
    void *m_data = nullptr;
    size_t m_capacity = 0;
};

thread_local WorkArea t_plainWork;

// The chains link the positions of equal 4-byte hashes: every candidate on
// them shares 4 bytes (but for collisions), so the candidate limit is spent
// on matches that can be long. A 3-byte match pays only when it is near
// (kFarShortMatch): the two newest positions of each 3-byte hash find it.
// Positions are kept as 16-bit values relative to a base that moves in steps
// of 32 KiB (0: none), which halves the tables that the chain walks read at
// random.
class PlainEncoder {
public:
    PlainEncoder(CmpIoWriter &writer, const uint8_t *source, uint32_t size)
        : m_src(source), m_size(size), m_hashBits(HashBits(size)), m_shortBits(ShortBits(size)),
          m_prevCount(std::min<uint32_t>(size, kCmpWindow)),
          m_work(static_cast<Token *>(t_plainWork.Get(BlockWriter::TokenCount(size) * sizeof(Token) +
                                                      (TableCount() * sizeof(uint16_t))))),
          m_head(reinterpret_cast<uint16_t *>(m_work + BlockWriter::TokenCount(size))),
          m_shortHead(m_head + (size_t(1) << m_hashBits)), m_prev(m_shortHead + (size_t(2) << m_shortBits)),
          m_blocks(writer, m_work, false) {
        memset(m_head, 0, (TableCount() - m_prevCount) * sizeof(uint16_t));
    }

    void Run();

private:
    void Encode();
    uint64_t LiteralBits(uint64_t roomBits) const;
    uint64_t RepeatedPositions() const;
    // Below this size the whole search costs little more than the tests
    // that could spare it.
    static constexpr uint32_t kScanMinimum = 4096;
    // Small inputs get smaller heads: clearing 64 KiB for a 1 KiB block
    // would cost more than its search. Two heads per position keep chains
    // free of most foreign strings.
    static uint32_t HashBits(uint32_t size) {
        uint32_t bits = static_cast<uint32_t>(std::bit_width(size | 255u)) + 1;
        return std::min(bits, kHashBits);
    }
    static constexpr uint32_t kShortHashBits = 14;
    // Pairs of entries, one pair per position: of the strings 4,096 bytes
    // back, few have lost their entry to two later ones.
    static uint32_t ShortBits(uint32_t size) {
        return std::min(static_cast<uint32_t>(std::bit_width(size | 255u)), kShortHashBits);
    }
    // Multiplicative hashes of the 4 and the first 3 bytes of v (the top
    // bits of the product depend on every bit of them).
    uint32_t Hash(uint32_t v) const {
        return static_cast<uint32_t>((uint64_t(v) * 0x9E3779B97F4A7C15ull) >> (64 - m_hashBits));
    }
    uint32_t ShortHash(uint32_t v) const {
        return static_cast<uint32_t>((uint64_t(v & 0xFFFFFFu) * 0x9E3779B97F4A7C15ull) >> (64 - m_shortBits));
    }
    static uint32_t Load32(const uint8_t *p) {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    // Moves the base up by 32 KiB once positions no longer fit 16 bits; the
    // positions that drop out lie outside the window.
    void SlideIfNeeded(uint32_t i) {
        if (i - m_base < 0xFFFFu)
            return;
        m_base += kCmpWindow;
        const size_t count = TableCount();
        for (size_t n = 0; n < count; ++n)
            m_head[n] = static_cast<uint16_t>(m_head[n] > kCmpWindow ? m_head[n] - kCmpWindow : 0);
    }
    // The heads, the 3-byte heads and the links, one after the other.
    size_t TableCount() const { return (size_t(1) << m_hashBits) + (size_t(2) << m_shortBits) + m_prevCount; }
    // Enters position i, whose 4 bytes are v.
    void Insert(uint32_t i, uint32_t v) {
        const uint32_t h = Hash(v);
        const auto value = static_cast<uint16_t>(i - m_base + 1);
        m_prev[i & kWindowMask] = m_head[h];
        m_head[h] = value;
        uint16_t *pair = &m_shortHead[2 * ShortHash(v)];
        pair[1] = pair[0];
        pair[0] = value;
    }
    uint32_t Longest(uint32_t i, uint32_t v, uint32_t held, uint32_t *distance) const;
    uint32_t Short(uint32_t i, uint32_t bytes, const uint16_t *pair, uint32_t *distance) const;

    const uint8_t *m_src;
    uint32_t m_size;
    uint32_t m_hashBits;
    uint32_t m_shortBits;
    uint32_t m_prevCount;
    uint32_t m_base = 0;  // a chain value v stands for position m_base + v - 1
    Token *m_work;     // the block's tokens, then the tables
    uint16_t *m_head;       // per hash: the newest position
    uint16_t *m_shortHead;  // per 3-byte hash: the two newest positions
    uint16_t *m_prev;       // per position modulo the window: the previous one of its hash
    BlockWriter m_blocks;
};

// The longest match at i longer than `held` (and than 3) on the chain from
// v, or 0. The chain runs from the newest position back; a candidate can
// only beat the best when it matches the two bytes that end at the best
// length, so checking the byte before it as well as the byte at it rejects
// most candidates with one load, and never one that would have improved the
// match. REQUIRES: 4 bytes left at i.
__attribute__((noinline)) uint32_t PlainEncoder::Longest(uint32_t i, uint32_t v, uint32_t held,
                                                         uint32_t *distance) const {
    const uint32_t maxLen = std::min(kMaxLocal, m_size - i);
    uint32_t best = std::max(held, kMinLocal);
    if (best >= maxLen)
        return 0;
    const uint32_t nice = std::min(kNiceLocal, maxLen);
    // Lazy matching needs only a longer match: with a good one held, a
    // quarter of the candidates do.
    uint32_t left = held >= kLazyGood ? kMaxLocalCandidates / 4 : kMaxLocalCandidates;
    // The oldest value inside the window.
    const uint32_t oldest = i - m_base >= kCmpWindow ? i - m_base - kCmpWindow + 1 : 1;
    const uint8_t *cur = m_src + i;
    const uint32_t first = Load32(cur);
    uint32_t scanEnd = Load16(cur + best - 1);
    uint32_t found = 0;
    while (v >= oldest) {
        const uint32_t pos = m_base + v - 1;
        const uint8_t *c = m_src + pos;
        if (Load16(c + best - 1) == scanEnd && Load32(c) == first) {
            uint32_t len = 4 + CommonLength(c + 4, cur + 4, maxLen - 4);
            if (len > best) {
                best = len;
                found = i - pos;
                if (len >= nice)
                    break;
                scanEnd = Load16(cur + best - 1);
            }
        }
        // Candidate 64 on only without a match longer than kGoodLocal.
        if (--left == 0 || (left == kMaxLocalCandidates - 63 && best > kGoodLocal))
            break;
        v = m_prev[pos & kWindowMask];
    }
    if (!found)
        return 0;
    *distance = found;
    return best;
}

// A match of 3 bytes or more with one of the two newest positions of the
// same 3-byte hash (the nearer one first) when it is near enough to pay, or
// 0. Without branches up to the answer: on data with few matches the
// entries hold foreign strings as often as not. REQUIRES: 4 bytes left at i.
inline uint32_t PlainEncoder::Short(uint32_t i, uint32_t bytes, const uint16_t *pair, uint32_t *distance) const {
    const uint32_t d0 = i + 1 - m_base - pair[0];  // the distance, when the entry is not 0
    const uint32_t d1 = i + 1 - m_base - pair[1];
    const bool near0 = (pair[0] != 0) & (d0 <= kFarShortMatch);
    const bool near1 = (pair[1] != 0) & (d1 <= kFarShortMatch);
    const bool ok0 = near0 & (((Load32(m_src + (near0 ? i - d0 : i)) ^ bytes) & 0xFFFFFFu) == 0);
    const bool ok1 = near1 & (((Load32(m_src + (near1 ? i - d1 : i)) ^ bytes) & 0xFFFFFFu) == 0);
    if (!(ok0 | ok1))
        return 0;
    const uint32_t d = ok0 ? d0 : d1;
    *distance = d;
    return kMinLocal + CommonLength(m_src + i - d + kMinLocal, m_src + i + kMinLocal,
                                    std::min(kMaxLocal, m_size - i) - kMinLocal);
}

void PlainEncoder::Encode() {
    // Positions with 4 bytes left are hashed; the last 3 bytes are literals.
    const uint32_t hashEnd = m_size >= 4 ? m_size - 3 : 0;
    uint32_t held = 0, heldDistance = 0;  // the match held back at i - 1
    uint32_t i = 0;
    while (i < m_size && !m_blocks.Stopped()) {
        uint32_t len = 0, distance = 0;
        if (i < hashEnd) {
            SlideIfNeeded(i);
            const uint32_t bytes = Load32(m_src + i);
            // The heads are read at random: start loading the next
            // position's while this one is searched.
            if (i + 1 < hashEnd)
                __builtin_prefetch(&m_head[Hash(Load32(m_src + i + 1))]);
            // A held match of kMaxLazy is taken without looking further.
            if (held < kMaxLazy) {
                const uint32_t v = m_head[Hash(bytes)];
                if (v != 0)
                    len = Longest(i, v, held, &distance);
                if (len == 0 && held == 0)
                    len = Short(i, bytes, &m_shortHead[2 * ShortHash(bytes)], &distance);
            }
            Insert(i, bytes);
        }
        if (held) {
            if (len == 0) {
                m_blocks.Local(held, heldDistance);
                // The match covers i - 1 .. i + held - 2; index the rest of it.
                const uint32_t next = i - 1 + held;
                for (uint32_t j = i + 1, end = std::min(next, hashEnd); j < end; ++j) {
                    SlideIfNeeded(j);
                    Insert(j, Load32(m_src + j));
                }
                i = next;
                held = 0;
                continue;
            }
            m_blocks.Literal(m_src[i - 1]);
        } else if (len == 0) {
            m_blocks.Literal(m_src[i]);
            ++i;
            continue;
        }
        held = len;
        heldDistance = distance;
        ++i;
    }
    ASSERT(held == 0 || m_blocks.Stopped());
    m_blocks.Finish();
}

// The bits of the data coded as literals alone, in one block, or
// 0 when they surely fit the room: within a bit per byte of the entropy,
// Huffman's code then fits it as well (most data ends here, at the cost of
// a count of its bytes).
uint64_t PlainEncoder::LiteralBits(uint64_t roomBits) const {
    // Four counts, so that runs of one byte do not wait on their own
    // increments.
    uint32_t counts[4][256] = {};
    uint32_t i = 0;
    for (; i + 4 <= m_size; i += 4) {
        ++counts[0][m_src[i]];
        ++counts[1][m_src[i + 1]];
        ++counts[2][m_src[i + 2]];
        ++counts[3][m_src[i + 3]];
    }
    for (; i < m_size; ++i)
        ++counts[0][m_src[i]];
    uint32_t frequencies[256];
    double entropy = 0;
    for (uint32_t b = 0; b < 256; ++b) {
        frequencies[b] = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
        if (frequencies[b])
            entropy += frequencies[b] * std::log2(double(m_size) / frequencies[b]);
    }
    // The bits besides the symbols: mode and bias, the longest main
    // description (16 bits and a 16-bit token per symbol), the empty
    // distance description, u.
    constexpr uint64_t kFrame = 8 + 16 + 16 * 256 + 16 + 4;
    if (entropy + m_size + kFrame <= double(roomBits))
        return 0;
    CmpHuffCode code;
    // The longest description: 16 bits and a 16-bit token per symbol.
    uint8_t scratch[(16 + 16 * 256) / 8 + 4];
    CmpIoWriter description;
    CmpIoWriterInit(description, scratch, sizeof scratch);
    CmpHuffBuild(&code, 256, frequencies, &description);
    // Mode and bias, the main and the empty distance description, u.
    uint64_t bits = 8 + uint64_t(CmpIoWrittenSize(description)) * 8 + description.count + 16 + 4;
    for (uint32_t b = 0; b < 256; ++b)
        bits += uint64_t(code.length[b]) * frequencies[b];
    return bits;
}

// The positions whose next 4 bytes occurred within the window before, as
// far as a table of the newest position per hash remembers them: about the
// bytes that matches could cover. Uses the token area, which the encoding
// has not touched yet. REQUIRES: m_size >= kScanMinimum.
uint64_t PlainEncoder::RepeatedPositions() const {
    // As many entries as the token area holds, up to 16,384.
    const uint32_t scanBits = m_size >= 2 * kScanMinimum ? 14 : 13;
    static_assert(sizeof(Token) * kScanMinimum == sizeof(uint32_t) << 13, "the scan fits the token area");
    uint32_t *newest = reinterpret_cast<uint32_t *>(m_work);  // position + 1, 0 for none
    memset(newest, 0, sizeof(uint32_t) << scanBits);
    uint64_t repeated = 0;
    for (uint32_t i = 0; i + 4 <= m_size; ++i) {
        uint32_t v;
        memcpy(&v, m_src + i, 4);
        const uint32_t h = (v * 0x9E3779B1u) >> (32 - scanBits);
        const uint32_t at = newest[h] ? newest[h] - 1 : i;
        uint32_t w;
        memcpy(&w, m_src + at, 4);
        repeated += (at != i) & (i - at <= kCmpWindow) & (w == v);
        newest[h] = i + 1;
    }
    return repeated;
}

void PlainEncoder::Run() {
    // Near-incompressible data (pictures, packed files) is stored raw in
    // the end, but only after a search of every position that finds almost
    // nothing. When literals alone cannot save the minimum, only matches
    // can: unless the repeated strings would pay for the difference even if
    // they cost nothing, the data is stored without a search.
    if (m_size >= kScanMinimum) {
        const uint64_t roomBits = m_blocks.RoomBits();
        const uint64_t literalBits = LiteralBits(roomBits);
        if (literalBits > roomBits &&
            RepeatedPositions() * literalBits < uint64_t(m_size) * (literalBits - roomBits)) {
            m_blocks.Abandon();
            return;
        }
    }
    Encode();
}

// ---------------------------------------------------------------------------
// Reference mode.
// ---------------------------------------------------------------------------

struct Match {
    uint32_t length;  // 0: none
    uint32_t distance;
    uint32_t refPos;
    bool isRef;
};

// Rolling prefix sums of the hash table's values over the bytes of a
// buffer: P[k] = sum of T[data[j]] for j < k, so the hash of the n bytes at
// i is P[i + n] - P[i]. Only the last 8 sums are kept.
class PrefixSums {
public:
    explicit PrefixSums(const uint8_t *data) : m_data(data) { m_ring[0] = 0; }
    // REQUIRES: k + 7 >= the highest k asked for so far.
    uint32_t At(uint32_t k) {
        while (m_filled < k) {
            m_ring[(m_filled + 1) & 7] = m_ring[m_filled & 7] + kHashTable[m_data[m_filled]];
            ++m_filled;
        }
        return m_ring[k & 7];
    }
    uint32_t Sum(uint32_t i, uint32_t n) { return At(i + n) - At(i); }

private:
    const uint8_t *m_data;
    uint32_t m_filled = 0;
    uint32_t m_ring[8];
};

// Reference mode keeps the sum of the byte hash's values as its local hash
// and the full local search: its choice between a local and a reference
// match is by length alone, and local chains that find more would take
// local matches whose distances cost more than the reference positions they
// displace. Its blocks are deltas, where every local byte counts.
class ReferenceEncoder {
public:
    ReferenceEncoder(CmpIoWriter &writer, const uint8_t *source, uint32_t size, const uint8_t *reference,
                     uint32_t referenceSize)
        : m_src(source), m_size(size), m_ref(reference), m_refSize(referenceSize), m_sums(source),
          m_head(size_t(1) << kHashBits), m_prev(std::min<size_t>(size, kCmpWindow)),
          m_refHead(size_t(1) << kRefHashBits), m_refPrev(referenceSize), m_tokens(BlockWriter::TokenCount(size)),
          m_blocks(writer, m_tokens.Get(), true) {
        std::fill(m_head.Get(), m_head.Get() + (size_t(1) << kHashBits), -1);
        IndexReference();
    }

    void Run();

private:
    void IndexReference();
    void InsertLocal(uint32_t i) {
        if (m_size - i < 4)
            return;
        uint32_t h = ChainHash(i);
        m_prev[i & kWindowMask] = m_head[h];
        m_head[h] = static_cast<int32_t>(i);
    }
    uint32_t ChainHash(uint32_t i) { return m_sums.Sum(i, 3) >> (32 - kHashBits); }
    uint32_t FindLocal(uint32_t i, uint32_t *distance);
    uint32_t FindRef(uint32_t i, uint32_t *position);
    Match Find(uint32_t i);
    void EmitLiteral(uint8_t byte) {
        m_blocks.Literal(byte);
        ++m_expected;
    }
    void EmitMatch(const Match &m);

    const uint8_t *m_src;
    uint32_t m_size;
    const uint8_t *m_ref;
    uint32_t m_refSize;
    PrefixSums m_sums;
    Buffer<int32_t> m_head;  // newest position of each hash, -1 for none
    Buffer<int32_t> m_prev;  // per position modulo the window: the previous one of its hash
    Buffer<int32_t> m_refHead;
    Buffer<int32_t> m_refPrev;  // per reference position: the next lower one of its hash
    Buffer<Token> m_tokens;
    BlockWriter m_blocks;

    // The decoder's reference state, kept in step with it.
    int64_t m_expected = 0;
    int64_t m_previous = 0;
};

void ReferenceEncoder::IndexReference() {
    std::fill(m_refHead.Get(), m_refHead.Get() + (size_t(1) << kRefHashBits), -1);
    if (m_refSize < 7)
        return;
    PrefixSums sums(m_ref);
    for (uint32_t p = 0; m_refSize - p >= 7; ++p) {
        uint32_t h = sums.Sum(p, 6) >> (32 - kRefHashBits);
        m_refPrev[p] = m_refHead[h];
        m_refHead[h] = static_cast<int32_t>(p);
    }
}

// The candidate limits: the search gives up before candidate 64, 128 or 192
// once it holds a match longer than `good`, and always at 255.
// `checkpoint` is the number of candidates examined at the next such point.
constexpr uint32_t kFirstCheckpoint = 63;
constexpr uint32_t kCheckpointStep = 64;

// The searches stay out of line: inlined into the main loop, their chain
// walks lose registers to it.
__attribute__((noinline)) uint32_t ReferenceEncoder::FindLocal(uint32_t i, uint32_t *distance) {
    uint32_t maxLen = std::min(kMaxLocal, m_size - i);
    if (maxLen < kMinLocal)
        return 0;
    const uint8_t *cur = m_src + i;
    const uint32_t first = Load24(cur);
    uint32_t best = kMinLocal - 1;
    uint32_t scanEnd = Load16(cur + best - 1);
    const int32_t oldest = i > kCmpWindow ? int32_t(i - kCmpWindow) : 0;
    int32_t cand = m_head[ChainHash(i)];
    uint32_t checkpoint = kFirstCheckpoint;
    for (uint32_t examined = 0; cand >= oldest; cand = m_prev[uint32_t(cand) & kWindowMask]) {
        if (examined == checkpoint || examined == kMaxCandidates) {
            if (examined == kMaxCandidates || best > kGoodLocal)
                break;
            checkpoint += kCheckpointStep;
        }
        ++examined;
        const uint8_t *c = m_src + cand;
        if (Load16(c + best - 1) != scanEnd || Load24(c) != first)
            continue;
        uint32_t len = 3 + CommonLength(c + 3, cur + 3, maxLen - 3);
        if (len > best) {
            best = len;
            *distance = i - uint32_t(cand);
            if (len >= maxLen)
                break;
            scanEnd = Load16(cur + best - 1);
        }
    }
    return best >= kMinLocal ? best : 0;
}

__attribute__((noinline)) uint32_t ReferenceEncoder::FindRef(uint32_t i, uint32_t *position) {
    uint32_t maxLen = std::min(kMaxRef, m_size - i);
    if (maxLen < kMinRef || m_refSize < kMinRef)
        return 0;
    const uint8_t *cur = m_src + i;
    uint32_t best = kMinRef - 1;
    int32_t cand = m_refHead[m_sums.Sum(i, 6) >> (32 - kRefHashBits)];
    uint32_t checkpoint = kFirstCheckpoint;
    for (uint32_t examined = 0; cand >= 0;) {
        if (examined == checkpoint) {
            if (examined == kMaxCandidates || best > kGoodRef)
                break;
            checkpoint += kCheckpointStep;
        }
        ++examined;
        // The reference is far larger than the caches: start loading the
        // next candidate's link and bytes while this one is compared.
        const int32_t next = m_refPrev[cand];
        if (next >= 0) {
            __builtin_prefetch(m_ref + next + best);
            __builtin_prefetch(&m_refPrev[next]);
        }
        // The chain runs from the highest position down: candidates too
        // close to the reference's end to beat the best are passed over.
        const uint8_t *c = m_ref + cand;
        if (uint64_t(cand) + best < m_refSize && c[best] == cur[best] && memcmp(c, cur, kMinRef) == 0) {
            uint32_t limit = std::min(maxLen, m_refSize - uint32_t(cand));
            uint32_t len = kMinRef + CommonLength(c + kMinRef, cur + kMinRef, limit - kMinRef);
            if (len > best) {
                best = len;
                *position = uint32_t(cand);
                if (len >= maxLen)
                    break;
            }
        }
        cand = next;
    }
    return best >= kMinRef ? best : 0;
}

Match ReferenceEncoder::Find(uint32_t i) {
    Match m{};
    m.length = FindLocal(i, &m.distance);
    uint32_t pos = 0;
    uint32_t refLen = FindRef(i, &pos);
    if (refLen > m.length)  // the local match wins a tie
        m = {refLen, 0, pos, true};
    return m;
}

void ReferenceEncoder::EmitMatch(const Match &m) {
    if (!m.isRef) {
        m_blocks.Local(m.length, m.distance);
        m_expected += m.length;
        return;
    }
    int64_t delta = int64_t(m.refPos) - m_expected;
    uint32_t v = CmpPositionCode(delta);
    uint32_t magnitude = static_cast<uint32_t>(delta < 0 ? -delta : delta);
    m_blocks.Reference(m.length, v, magnitude - kCmpPositionRows[v >> 1].base);
    int64_t jump = int64_t(m.refPos) - m_previous;
    m_expected = (jump <= kNearJump && -jump <= kNearJump) ? int64_t(m.refPos) + m.length : m_expected + m.length;
    m_previous = m.refPos;
}

void ReferenceEncoder::Run() {
    Match held{};
    uint32_t i = 0;
    while (i < m_size && !m_blocks.Stopped()) {
        // A held match of the longest length cannot be beaten: no search.
        Match m{};
        if (held.length < kMaxRef)
            m = Find(i);
        InsertLocal(i);
        if (held.length) {
            if (held.length >= m.length) {
                EmitMatch(held);
                uint32_t next = i - 1 + held.length;
                for (uint32_t j = i + 1; j < next; ++j)
                    InsertLocal(j);
                i = next;
                held.length = 0;
                continue;
            }
            EmitLiteral(m_src[i - 1]);
            held = m;
            ++i;
            continue;
        }
        if (m.length) {
            held = m;
            ++i;
            continue;
        }
        EmitLiteral(m_src[i]);
        ++i;
    }
    ASSERT(held.length == 0 || m_blocks.Stopped());
    m_blocks.Finish();
}

}  // namespace

void CmpEncodePlain(CmpIoWriter &writer, const uint8_t *source, uint32_t size) {
    CmpIoPut(writer, kLocalBias, 4);
    PlainEncoder encoder(writer, source, size);
    encoder.Run();
}

void CmpEncodeReference(CmpIoWriter &writer, const uint8_t *source, uint32_t size, const uint8_t *reference,
                        uint32_t referenceSize) {
    CmpIoPut(writer, kLocalBias, 4);
    CmpIoPut(writer, kRefBias, 4);
    ReferenceEncoder encoder(writer, source, size, reference, referenceSize);
    encoder.Run();
}
