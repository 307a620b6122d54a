// The encoders of the dictionary coder: hash-chain match finding in a
// 32 KiB window (and, in reference mode, in the whole reference), one step
// of lazy matching, and blocks of up to 65,536 tokens, each written with
// its own Huffman codes.
#include <algorithm>
#include <bit>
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

struct Match {
    uint32_t length;  // 0: none
    uint32_t distance;
    uint32_t refPos;
    bool isRef;
};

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

inline uint32_t Load24(const uint8_t *p) { return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }

// The local chains' hash of the 3 bytes at p. A multiplicative hash keeps
// byte orders apart (a sum would chain "abc" with "cab"), so the chains hold
// few candidates that fail the 3-byte check.
inline uint32_t LocalHash(const uint8_t *p) { return (Load24(p) * 0x9E3779B1u) >> (32 - kHashBits); }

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

class Encoder {
public:
    Encoder(CmpIoWriter &writer, const uint8_t *source, uint32_t size, const uint8_t *reference,
            uint32_t referenceSize, bool refMode)
        : m_w(writer), m_src(source), m_size(size), m_ref(reference), m_refSize(referenceSize),
          m_refMode(refMode), m_sums(source), m_head(size_t(1) << kHashBits),
          m_prev(std::min<size_t>(size, kCmpWindow)), m_tokens(std::min<size_t>(size, kCmpMaxBlockTokens)),
          m_refHead(refMode ? size_t(1) << kRefHashBits : 0), m_refPrev(refMode ? referenceSize : 0) {
        std::fill(m_head.Get(), m_head.Get() + (size_t(1) << kHashBits), -1);
        ClearFrequencies();
        if (refMode)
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
    // Reference mode keeps the sum of the byte hash's values: its choice
    // between a local and a reference match is by length alone, and local
    // chains that find more would take local matches whose distances cost
    // more than the reference positions they displace.
    uint32_t ChainHash(uint32_t i) {
        return m_refMode ? m_sums.Sum(i, 3) >> (32 - kHashBits) : LocalHash(m_src + i);
    }
    uint32_t FindLocal(uint32_t i, uint32_t *distance, uint32_t candidates);
    uint32_t FindRef(uint32_t i, uint32_t *position);
    Match Find(uint32_t i, uint32_t held);

    void EmitLiteral(uint8_t byte);
    void EmitMatch(const Match &m);
    void AfterToken();
    void WriteBlock();
    void ClearFrequencies() {
        memset(m_mainFreq, 0, sizeof m_mainFreq);
        memset(m_distFreq, 0, sizeof m_distFreq);
        memset(m_posFreq, 0, sizeof m_posFreq);
    }

    CmpIoWriter &m_w;
    const uint8_t *m_src;
    uint32_t m_size;
    const uint8_t *m_ref;
    uint32_t m_refSize;
    bool m_refMode;
    bool m_stopped = false;
    PrefixSums m_sums;
    Buffer<int32_t> m_head;  // newest position of each hash, -1 for none
    Buffer<int32_t> m_prev;  // per position modulo the window: the previous one of its hash
    Buffer<Token> m_tokens;
    Buffer<int32_t> m_refHead;
    Buffer<int32_t> m_refPrev;  // per reference position: the next lower one of its hash

    // The current block.
    uint32_t m_count = 0;
    uint32_t m_matches = 0;
    uint32_t m_matchesAtCheck = 0;
    uint32_t m_mainFreq[kCmpMainReferenceSymbols];
    uint32_t m_distFreq[kCmpDistanceSymbols];
    uint32_t m_posFreq[kCmpPositionSymbols];
    CmpHuffCode m_mainCode;
    CmpHuffCode m_distCode;
    CmpHuffCode m_posCode;

    // The decoder's reference state, kept in step with it.
    int64_t m_expected = 0;
    int64_t m_previous = 0;
};

void Encoder::IndexReference() {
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
// once it holds a match longer than `good`, and always at its limit (256 in
// the reference, 128 locally, 32 locally when a good match is held).
// `checkpoint` is the number of candidates examined at the next such point.
constexpr uint32_t kFirstCheckpoint = 63;
constexpr uint32_t kCheckpointStep = 64;

inline uint32_t Load16(const uint8_t *p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}


// The searches stay out of line: inlined into the main loop, their chain
// walks lose registers to it.
__attribute__((noinline)) uint32_t Encoder::FindLocal(uint32_t i, uint32_t *distance, uint32_t candidates) {
    uint32_t maxLen = std::min(kMaxLocal, m_size - i);
    if (maxLen < kMinLocal)
        return 0;
    const uint8_t *cur = m_src + i;
    const uint32_t first = Load24(cur);
    uint32_t best = kMinLocal - 1;
    // A candidate can only beat the best when it matches the two bytes that
    // end at the best length: checking the byte before it as well as the
    // byte at it rejects most candidates with one load, and never one that
    // would have improved the match.
    uint32_t scanEnd = Load16(cur + best - 1);
    const int32_t oldest = i > kCmpWindow ? int32_t(i - kCmpWindow) : 0;
    int32_t cand = m_head[ChainHash(i)];
    uint32_t checkpoint = kFirstCheckpoint;
    for (uint32_t examined = 0; cand >= oldest; cand = m_prev[uint32_t(cand) & kWindowMask]) {
        if (examined == checkpoint || examined == candidates) {
            if (examined == candidates || best > kGoodLocal)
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
            if (len >= maxLen || (len >= kNiceLocal && !m_refMode))
                break;
            scanEnd = Load16(cur + best - 1);
        }
    }
    return best >= kMinLocal ? best : 0;
}

__attribute__((noinline)) uint32_t Encoder::FindRef(uint32_t i, uint32_t *position) {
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

Match Encoder::Find(uint32_t i, uint32_t held) {
    Match m{};
    // Reference mode keeps the full local search: its blocks are deltas,
    // where every local byte counts.
    const uint32_t candidates = m_refMode ? kMaxCandidates
                                : held >= kLazyGood ? kMaxLocalCandidates / 4
                                                    : kMaxLocalCandidates;
    m.length = FindLocal(i, &m.distance, candidates);
    if (m.length == kMinLocal && m.distance > kFarShortMatch && !m_refMode)
        m.length = 0;
    if (m_refMode) {
        uint32_t pos = 0;
        uint32_t refLen = FindRef(i, &pos);
        if (refLen > m.length)  // the local match wins a tie
            m = {refLen, 0, pos, true};
    }
    return m;
}

void Encoder::EmitLiteral(uint8_t byte) {
    m_tokens[m_count++] = {byte, 0, 0, 0};
    ++m_mainFreq[byte];
    ++m_expected;
    AfterToken();
}

void Encoder::EmitMatch(const Match &m) {
    Token &t = m_tokens[m_count++];
    if (!m.isRef) {
        uint32_t value = m.length - kMinLocal;
        uint32_t k = CmpLengthCode(value);
        uint32_t distValue = m.distance - 1;
        uint32_t d = CmpDistanceCode(distValue);
        t = {static_cast<uint16_t>(256 + k), static_cast<uint8_t>(value), static_cast<uint8_t>(d),
             distValue - kCmpDistanceRows[d].base};
        ++m_distFreq[d];
        m_expected += m.length;
    } else {
        uint32_t value = m.length - kMinRef;
        uint32_t k = CmpLengthCode(value);
        int64_t delta = int64_t(m.refPos) - m_expected;
        uint32_t v = CmpPositionCode(delta);
        uint32_t magnitude = static_cast<uint32_t>(delta < 0 ? -delta : delta);
        t = {static_cast<uint16_t>(256 + kCmpLengthCodes + k), static_cast<uint8_t>(value), static_cast<uint8_t>(v),
             magnitude - kCmpPositionRows[v >> 1].base};
        ++m_posFreq[v];
        int64_t jump = int64_t(m.refPos) - m_previous;
        m_expected = (jump <= kNearJump && -jump <= kNearJump) ? int64_t(m.refPos) + m.length : m_expected + m.length;
        m_previous = m.refPos;
    }
    ++m_mainFreq[t.main];
    ++m_matches;
    AfterToken();
}

// Blocks end at multiples of 4,096 tokens: always at 65,536, earlier when
// the share of matches has risen enough that fresh codes should pay.
void Encoder::AfterToken() {
    if (m_count % kCmpBlockSymbolUnit != 0)
        return;
    if (m_count == kCmpMaxBlockTokens || 2 * m_matches - m_matchesAtCheck >= 5120)
        WriteBlock();
    else
        m_matchesAtCheck = m_matches;
}

void Encoder::WriteBlock() {
    if (m_count == 0)
        return;
    CmpHuffBuild(&m_mainCode, m_refMode ? kCmpMainReferenceSymbols : kCmpMainPlainSymbols, m_mainFreq, &m_w);
    CmpHuffBuild(&m_distCode, kCmpDistanceSymbols, m_distFreq, &m_w);
    if (m_refMode)
        CmpHuffBuild(&m_posCode, kCmpPositionSymbols, m_posFreq, &m_w);
    CmpIoPut(m_w, (m_count + kCmpBlockSymbolUnit - 1) / kCmpBlockSymbolUnit - 1, 4);
    for (uint32_t n = 0; n < m_count; ++n) {
        const Token &t = m_tokens[n];
        CmpHuffPut(m_mainCode, m_w, t.main);
        if (t.main < 256)
            continue;
        bool isRef = t.main >= 256 + kCmpLengthCodes;
        const CmpCodeRow &len = kCmpLengthRows[t.main - 256 - (isRef ? kCmpLengthCodes : 0)];
        CmpIoPut(m_w, t.value - len.base, len.extraBits);
        if (!isRef) {
            CmpHuffPut(m_distCode, m_w, t.code);
            CmpIoPut(m_w, t.extra, kCmpDistanceRows[t.code].extraBits);
        } else {
            CmpHuffPut(m_posCode, m_w, t.code);
            CmpIoPut(m_w, t.extra, kCmpPositionRows[t.code >> 1].extraBits);
        }
    }
    m_count = 0;
    m_matches = 0;
    m_matchesAtCheck = 0;
    ClearFrequencies();
    // Once the room is exhausted the block is stored raw: stop early.
    if (m_w.overflow)
        m_stopped = true;
}

void Encoder::Run() {
    const uint32_t longest = m_refMode ? kMaxRef : kMaxLocal;
    Match held{};
    uint32_t i = 0;
    while (i < m_size && !m_stopped) {
        // A held match of the longest length cannot be beaten: no search.
        Match m{};
        if (held.length < (m_refMode ? longest : kMaxLazy))
            m = Find(i, held.length);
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
    ASSERT(held.length == 0 || m_stopped);
    if (!m_stopped)
        WriteBlock();
}

}  // namespace

void CmpEncodePlain(CmpIoWriter &writer, const uint8_t *source, uint32_t size) {
    CmpIoPut(writer, kLocalBias, 4);
    Encoder encoder(writer, source, size, nullptr, 0, false);
    encoder.Run();
}

void CmpEncodeReference(CmpIoWriter &writer, const uint8_t *source, uint32_t size, const uint8_t *reference,
                        uint32_t referenceSize) {
    CmpIoPut(writer, kLocalBias, 4);
    CmpIoPut(writer, kRefBias, 4);
    Encoder encoder(writer, source, size, reference, referenceSize, true);
    encoder.Run();
}
