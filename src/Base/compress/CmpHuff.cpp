// Canonical Huffman codes: code descriptions, decoding tables and the
// length-limited code builder of the encoder.
#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "Base/compress/CmpInt.h"

namespace {

// Lengths of the fixed token code, by token value; every other value has 16.
struct TokenLengthRow {
    uint8_t length;
    uint8_t count;
    uint8_t tokens[16];
};
constexpr TokenLengthRow kTokenLengthRows[] = {
    {3, 3, {8, 9, 10}},
    {4, 4, {0, 7, 11, 12}},
    {5, 4, {6, 41, 42, 224}},
    {6, 8, {4, 5, 32, 40, 43, 44, 64, 74}},
    {7, 7, {3, 13, 37, 38, 39, 72, 73}},
    {8, 6, {36, 71, 75, 76, 105, 106}},
    {9, 10, {35, 70, 96, 99, 103, 104, 136, 137, 160, 232}},
    {10, 16, {1, 2, 45, 67, 68, 69, 101, 102, 128, 135, 138, 168, 169, 192, 201, 233}},
    {11, 13, {14, 77, 100, 107, 108, 132, 133, 139, 164, 165, 170, 200, 229}},
    {12, 7, {131, 134, 166, 167, 199, 202, 231}},
    {13, 6, {34, 46, 140, 196, 228, 230}},
    {14, 4, {78, 109, 198, 236}},
    {15, 8, {15, 16, 17, 141, 171, 172, 204, 234}},
};

void TokenLengths(uint8_t lengths[256]) {
    memset(lengths, 16, 256);
    for (const TokenLengthRow &row : kTokenLengthRows)
        for (uint32_t i = 0; i < row.count; ++i)
            lengths[row.tokens[i]] = row.length;
}

// Sets n entries to one value, four at a time.
inline void FillEntries(uint32_t *entries, uint32_t n, uint32_t value) {
    const uint64_t pair = value | (uint64_t(value) << 32);
    const uint64_t quad[2] = {pair, pair};
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
        memcpy(entries + i, quad, 16);
    for (; i + 2 <= n; i += 2)
        memcpy(entries + i, &pair, 8);
    if (i < n)
        entries[i] = value;
}

// Builds a decoding table from the lengths of the alphabet's symbols (count
// of them) and, per length, the number of codes given to symbols beyond the
// alphabet. singleSymbol >= 0 names the one symbol of a single-symbol code
// (decoded without bits). Returns false when the lengths overfill the code
// space; the table then decodes nothing.
// perLength, when given, holds the count of each length among the lengths.
bool BuildTable(CmpHuffTable *t, uint32_t count, const uint8_t *lengths, const uint32_t *outside,
                int64_t singleSymbol, uint32_t alphabetSize, const CmpHuffPayload *payload = nullptr,
                const uint32_t *perLength = nullptr) {
    const uint32_t fastBits = t->fastBits;
    t->rangeCount = 0;
    // With a payload, its table takes every fill in its own form instead.
    auto fill = [t, payload](uint32_t at, uint32_t n, uint32_t entry) {
        if (!payload)
            FillEntries(t->fast + at, n, entry);
        else
            FillEntries(payload->fast + at, n,
                        entry == kCmpHuffEntryLong      ? payload->longCode
                        : entry >= kCmpHuffEntryMarkers ? payload->invalid
                                                        : payload->symbols[entry & 0xFFFF] | (entry >> 16));
    };
    if (singleSymbol >= 0) {
        fill(0, 1u << fastBits,
             singleSymbol < alphabetSize ? static_cast<uint32_t>(singleSymbol) : kCmpHuffEntryInvalid);
        return true;
    }

    uint32_t inside[kCmpMaxCodeLength + 1] = {};
    if (perLength)
        memcpy(inside, perLength, sizeof(inside));
    else
        for (uint32_t s = 0; s < count; ++s)
            ++inside[lengths[s]];
    // Codes given to symbols beyond the alphabet stay invalid: only then do
    // the symbols' own entries leave holes above fastRest.
    bool anyOutside = false;
    for (uint32_t len = 1; len <= kCmpMaxCodeLength; ++len)
        anyOutside |= outside[len] != 0;
    if (anyOutside)
        fill(0, 1u << fastBits, kCmpHuffEntryInvalid);
    int64_t next[kCmpMaxCodeLength + 1] = {};
    int64_t counter = 0;
    int64_t fastRest = -1;  // codes [0, fastRest] of fastBits bits are left for longer codes
    bool anyLong = false;
    uint32_t longIndex = 0;
    for (uint32_t len = 1; len <= kCmpMaxCodeLength; ++len) {
        counter = 2 * counter + 1;
        uint32_t total = inside[len] + outside[len];
        if (total > 0) {
            if (int64_t(total) > counter + 1) {
                fill(0, 1u << fastBits, kCmpHuffEntryInvalid);
                t->rangeCount = 0;
                return false;
            }
            next[len] = counter;
            if (len > fastBits) {
                anyLong = true;
                CmpHuffRange &r = t->ranges[t->rangeCount++];
                r.firstCode = static_cast<uint32_t>(counter);
                r.threshold = static_cast<uint32_t>(counter - total + 1) << (32 - len);
                r.base = static_cast<uint16_t>(longIndex);
                r.valid = static_cast<uint16_t>(inside[len]);
                r.length = len;
                longIndex += inside[len];
            }
            counter -= total;
        }
        if (len == fastBits)
            fastRest = counter;
    }

    // Ascending symbols receive descending codes within their length; the
    // symbols beyond the alphabet follow them and stay invalid.
    uint32_t longNext[kCmpMaxCodeLength + 1] = {};
    for (uint32_t i = 0; i < t->rangeCount; ++i)
        longNext[t->ranges[i].length] = t->ranges[i].base;
    for (uint32_t s = 0; s < count; ++s) {
        uint32_t len = lengths[s];
        if (len == 0)
            continue;
        uint32_t code = static_cast<uint32_t>(next[len]--);
        if (len <= fastBits) {
            fill(code << (fastBits - len), 1u << (fastBits - len), (len << 16) | s);
        } else {
            t->longSymbols[longNext[len]++] = static_cast<uint16_t>(s);
        }
    }
    // The prefixes below every code of up to fastBits bits: longer codes, or
    // none (an incomplete code, an empty one).
    if (fastRest >= 0)
        fill(0, static_cast<uint32_t>(fastRest + 1), anyLong ? kCmpHuffEntryLong : kCmpHuffEntryInvalid);
    return true;
}

struct TokenTables {
    CmpHuffTable table;
    CmpHuffCode code;
    TokenTables() {
        uint8_t lengths[256];
        TokenLengths(lengths);
        uint32_t outside[kCmpMaxCodeLength + 1] = {};
        table.fastBits = kCmpHuffFastBits;
        bool ok = BuildTable(&table, 256, lengths, outside, -1, 256);
        code.symbolCount = 256;
        memcpy(code.length, lengths, 256);
        ok = ok && CmpHuffAssignCodes(256, lengths, code.code);
        ASSERTMSG(ok, "the token code fits its code space");
    }
};

const TokenTables &Tokens() {
    static const TokenTables tables;
    return tables;
}

}  // namespace

const CmpHuffTable &CmpTokenTable() { return Tokens().table; }
const CmpHuffCode &CmpTokenCode() { return Tokens().code; }

bool CmpHuffAssignCodes(uint32_t count, const uint8_t *lengths, uint32_t *codes) {
    uint32_t perLength[kCmpMaxCodeLength + 1] = {};
    for (uint32_t s = 0; s < count; ++s) {
        if (lengths[s] > kCmpMaxCodeLength)
            return false;
        ++perLength[lengths[s]];
    }
    int64_t next[kCmpMaxCodeLength + 1] = {};
    int64_t counter = 0;
    for (uint32_t len = 1; len <= kCmpMaxCodeLength; ++len) {
        counter = 2 * counter + 1;
        next[len] = counter;
        counter -= perLength[len];
        if (counter < -1)
            return false;
    }
    for (uint32_t s = 0; s < count; ++s)
        codes[s] = lengths[s] == 0 ? 0 : static_cast<uint32_t>(next[lengths[s]]--);
    return true;
}

bool CmpHuffRead(CmpHuffTable *table, CmpIoReader &reader, uint32_t alphabetSize, const CmpHuffPayload *payload) {
    ASSERT(alphabetSize <= kCmpHuffMaxSymbols);
    table->fastBits = alphabetSize <= kCmpDistanceSymbols ? kCmpHuffSmallFastBits : kCmpHuffFastBits;
    uint8_t lengths[kCmpHuffMaxSymbols] = {};
    uint32_t outside[kCmpMaxCodeLength + 1] = {};
    // Counted per token here: counting per symbol afterwards would chain
    // every increment of the same length through memory.
    uint32_t inside[kCmpMaxCodeLength + 1] = {};
    const CmpHuffTable &tokens = CmpTokenTable();
    uint32_t n = CmpIoRead(reader, 16);
    bool anyLength = false;
    int64_t b = int64_t(n) - 1;
    while (b >= 0) {
        uint32_t token = CmpHuffDecode(tokens, reader);
        uint32_t len = token & 31;
        uint32_t repeat = token >> 5;
        if (token == kCmpHuffBad || repeat > b) {
            BuildTable(table, 0, lengths, outside, -1, 0, payload);
            return false;
        }
        if (len > 0) {
            anyLength = true;
            const int64_t first = b - repeat;
            const int64_t last = std::min<int64_t>(b, int64_t(alphabetSize) - 1);
            if (last >= first)
                inside[len] += static_cast<uint32_t>(last - first + 1);
            for (int64_t s = first; s <= b; ++s) {
                if (s < alphabetSize)
                    lengths[s] = static_cast<uint8_t>(len);
                else
                    ++outside[len];
            }
        }
        b -= repeat + 1;
    }
    // Without any length the code is the single symbol n - 1, read with no
    // bits; a description of no symbols at all decodes nothing.
    int64_t single = n > 0 && !anyLength ? int64_t(n) - 1 : -1;
    uint32_t count = n < alphabetSize ? n : alphabetSize;
    if (n == 0) {
        BuildTable(table, 0, lengths, outside, -1, 0, payload);
        return true;
    }
    return BuildTable(table, count, lengths, outside, single, alphabetSize, payload, inside);
}

uint32_t CmpHuffDecodeSlow(const CmpHuffTable &table, CmpIoReader &reader, uint32_t window) {
    uint32_t entry = table.fast[window >> (32 - table.fastBits)];
    if (entry != kCmpHuffEntryLong)
        return kCmpHuffBad;
    return CmpHuffDecodeLong(table, reader, window);
}

uint32_t CmpHuffDecodeLong(const CmpHuffTable &table, CmpIoReader &reader, uint32_t window) {
    for (uint32_t i = 0; i < table.rangeCount; ++i) {
        const CmpHuffRange &r = table.ranges[i];
        if (window >= r.threshold) {
            uint32_t pos = r.firstCode - (window >> (32 - r.length));
            if (pos >= r.valid)
                return kCmpHuffBad;
            CmpIoConsume(reader, r.length);
            return table.longSymbols[r.base + pos];
        }
    }
    return kCmpHuffBad;
}

// ---------------------------------------------------------------------------
// Code builder.
// ---------------------------------------------------------------------------
namespace {

// The tokens of a description of n lengths, from symbol n - 1 down: each
// covers up to 8 symbols of one length.
template <typename Fn>
void ForEachToken(const uint8_t *lengths, uint32_t n, Fn fn) {
    int64_t s = int64_t(n) - 1;
    while (s >= 0) {
        uint32_t len = lengths[s];
        uint32_t repeat = 0;
        while (repeat < 7 && s - int64_t(repeat) - 1 >= 0 && lengths[s - repeat - 1] == len)
            ++repeat;
        fn((repeat << 5) | len);
        s -= repeat + 1;
    }
}

}  // namespace

// The bits of ForEachToken's tokens, counted per maximal run of equal
// lengths: a run of r is r / 8 tokens of eight and one of the rest. The run
// ends are found eight lengths at a time (a byte of the XOR with the next
// length is non-zero where a run ends), so the count pays one step per run
// rather than a hard-to-predict branch per length; it runs once for every
// depth limit the builder ranks.
uint64_t CmpHuffDescriptionBits(const uint8_t *lengths, uint32_t n) {
    static_assert(std::endian::native == std::endian::little, "byte k of a word is length k");
    const uint8_t *token = CmpTokenCode().length;
    uint64_t bits = 16;
    auto run = [&](uint32_t len, uint32_t r) {
        bits += uint64_t(r >> 3) * token[(7u << 5) | len];
        if (r & 7)
            bits += token[(((r & 7) - 1) << 5) | len];
    };
    uint32_t runStart = 0;
    for (uint32_t base = 0; base + 1 < n; base += 8) {
        uint64_t here, next;
        memcpy(&here, lengths + base, 8);
        memcpy(&next, lengths + base + 1, 8);
        uint64_t ends = here ^ next;
        const uint32_t valid = n - 1 - base;  // run ends can lie at base .. n - 2
        if (valid < 8)
            ends &= (uint64_t(1) << (8 * valid)) - 1;
        while (ends) {
            const uint32_t k = static_cast<uint32_t>(std::countr_zero(ends)) >> 3;
            const uint32_t end = base + k;
            run(lengths[end], end + 1 - runStart);
            runStart = end + 1;
            ends &= ~(uint64_t(0xFF) << (8 * k));
        }
    }
    if (n > 0)
        run(lengths[n - 1], n - runStart);
    return bits;
}

namespace {

// Limits the depth of a complete code given as leaves per depth: two leaves
// of the deepest level are replaced by their parent, and the displaced one
// pairs up with a leaf of the deepest level that still has room below it.
// Quick, though not always optimal: it ranks the limits.
void LimitDepth(uint32_t *perDepth, uint32_t deepest, uint32_t limit) {
    for (uint32_t d = deepest; d > limit; --d) {
        while (perDepth[d] > 0) {
            perDepth[d] -= 2;
            ++perDepth[d - 1];
            uint32_t j = d - 2;
            while (perDepth[j] == 0) {
                ASSERT(j > 1);
                --j;
            }
            --perDepth[j];
            perDepth[j + 1] += 2;
        }
    }
}

// Optimal code lengths of at most limit bits (package-merge, in its
// coin-collector form) for used >= 2 leaves of ascending frequency, as leaves
// per depth. Level `limit` lists the leaves; each level above merges them
// with the pairs of the level below (a leaf first on equal weights), and
// only the 2 x used - 2 cheapest items of a level can ever be chosen, so
// each list stops there. The chosen items of level 1 are its first
// 2 x used - 2; the packages among a level's chosen items call twice their
// number from the level below. A leaf is one bit longer for every level
// whose chosen items include it, and the chosen leaves of a level are always
// its cheapest ones.
//
// Speed: a level's merge is one chain of dependent loads, each step's
// indices waiting on the last comparison. The kept part of a level is split
// first (a binary search finds how many leaves it holds), then merged from
// both ends at once, two independent chains. Each level records how many
// leaves precede every position, so the chosen leaves are read, not counted.
// REQUIRES: 2^limit >= used, limit <= kCmpMaxCodeLength.
void PackageMerge(const uint64_t *freq, uint32_t used, uint32_t limit, uint32_t *perDepth) {
    constexpr uint32_t kMaxItems = 2 * kCmpHuffMaxSymbols;
    constexpr uint64_t kNone = ~uint64_t(0);
    const uint32_t keep = 2 * used - 2;
    // Leaves and pairs sit between a 0 below (every weight is at least 1)
    // and a sentinel above that never wins, so neither end of the merge
    // needs a bounds test: it is branch-free, as its choices are
    // unpredictable.
    uint64_t leafStore[kCmpHuffMaxSymbols + 2], pairStore[kCmpHuffMaxSymbols + 2], below[kMaxItems];
    uint64_t *const leaves = leafStore + 1;
    uint64_t *const pairs = pairStore + 1;
    // leavesBefore[l][i]: the leaves among the first i items of level l.
    uint16_t leavesBefore[kCmpMaxCodeLength + 1][kMaxItems + 1];
    uint32_t levelCount[kCmpMaxCodeLength + 1];
    leaves[-1] = 0;
    pairs[-1] = 0;
    memcpy(leaves, freq, used * sizeof(uint64_t));
    leaves[used] = kNone;
    memcpy(below, freq, used * sizeof(uint64_t));
    uint32_t belowCount = used;
    for (uint32_t l = limit - 1; l >= 1; --l) {
        const uint32_t pairCount = belowCount / 2;
        for (uint32_t p = 0; p < pairCount; ++p)
            pairs[p] = below[2 * p] + below[2 * p + 1];
        pairs[pairCount] = kNone;
        const uint32_t count = std::min(keep, used + pairCount);
        // The leaves among the first count items: the smallest a whose
        // last pair taken, pairs[count - a - 1], comes before leaves[a].
        uint32_t lo = count > pairCount ? count - pairCount : 0, hi = std::min(count, used);
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            if (pairs[count - mid - 1] >= leaves[mid])
                lo = mid + 1;
            else
                hi = mid;
        }
        uint16_t *before = leavesBefore[l];
        // The front takes the smaller (a leaf on a tie), the back the larger
        // (a pair on a tie), each into its own half.
        int32_t frontLeaf = 0, frontPair = 0;
        int32_t backLeaf = int32_t(lo) - 1, backPair = int32_t(count - lo) - 1;
        const uint32_t half = count / 2;
        auto back = [&](uint32_t at) {
            const uint64_t a = leaves[backLeaf], b = pairs[backPair];
            const int32_t takePair = b >= a;
            below[at] = takePair ? b : a;
            backLeaf -= takePair ^ 1;
            backPair -= takePair;
            before[at] = static_cast<uint16_t>(backLeaf + 1);
        };
        for (uint32_t i = 0; i < half; ++i) {
            before[i] = static_cast<uint16_t>(frontLeaf);
            const uint64_t a = leaves[frontLeaf], b = pairs[frontPair];
            const int32_t takeLeaf = a <= b;
            below[i] = takeLeaf ? a : b;
            frontLeaf += takeLeaf;
            frontPair += takeLeaf ^ 1;
            back(count - 1 - i);
        }
        if (count - half > half)
            back(half);
        before[count] = static_cast<uint16_t>(lo);
        levelCount[l] = count;
        belowCount = count;
    }
    // Chosen items top down: c leaves and k - c packages of a level, the
    // packages calling 2 (k - c) items of the level below.
    uint32_t chosenLeaves[kCmpMaxCodeLength + 1];
    uint32_t k = keep;
    for (uint32_t l = 1; l < limit; ++l) {
        ASSERT(k <= levelCount[l]);
        const uint32_t c = leavesBefore[l][k];
        chosenLeaves[l] = c;
        k = 2 * (k - c);
    }
    chosenLeaves[limit] = k;  // the deepest level holds only leaves
    // A leaf's depth is the number of levels whose count lies above its index.
    uint32_t runs[kCmpHuffMaxSymbols + 1] = {};
    for (uint32_t l = 1; l <= limit; ++l)
        ++runs[std::min(chosenLeaves[l], used)];
    memset(perDepth, 0, (kCmpHuffMaxSymbols + 1) * sizeof(uint32_t));
    uint32_t depth = limit;
    for (uint32_t i = 0; i < used; ++i) {
        depth -= runs[i];
        ++perDepth[depth];
    }
}

}  // namespace

void CmpHuffBuild(CmpHuffCode *code, uint32_t alphabetSize, const uint32_t *frequencies, CmpIoWriter *writer) {
    ASSERT(alphabetSize <= kCmpHuffMaxSymbols);
    uint32_t n = alphabetSize;
    while (n > 0 && frequencies[n - 1] == 0)
        --n;
    code->symbolCount = n;
    memset(code->length, 0, sizeof code->length);
    memset(code->code, 0, sizeof code->code);

    // Used symbols by frequency, highest first, ties by ascending symbol:
    // keys of frequency and symbol, gathered in ascending symbol order and
    // sorted stably by frequency a byte at a time (only as many passes as
    // the highest frequency has bytes), which beats a comparison sort's
    // unpredictable branches on a few hundred keys.
    uint64_t keys[kCmpHuffMaxSymbols], spare[kCmpHuffMaxSymbols];
    uint32_t used = 0;
    uint32_t highest = 0;
    for (uint32_t s = 0; s < n; ++s)
        if (frequencies[s] != 0) {
            keys[used++] = (uint64_t(frequencies[s]) << 16) | s;
            highest = std::max(highest, frequencies[s]);
        }
    uint64_t *sorted = keys, *into = spare;
    for (uint32_t shift = 16; shift < 48 && (uint64_t(highest) << 16) >> shift; shift += 8) {
        uint32_t start[257] = {};
        for (uint32_t i = 0; i < used; ++i)
            ++start[256 - ((sorted[i] >> shift) & 0xFF)];  // descending digits
        for (uint32_t b = 1; b < 257; ++b)
            start[b] += start[b - 1];
        for (uint32_t i = 0; i < used; ++i)
            into[start[255 - ((sorted[i] >> shift) & 0xFF)]++] = sorted[i];
        std::swap(sorted, into);
    }
    uint16_t order[kCmpHuffMaxSymbols];
    for (uint32_t i = 0; i < used; ++i)
        order[i] = static_cast<uint16_t>(sorted[i] & 0xFFFFu);

    if (used >= 2) {
        // Huffman's algorithm with two queues: the leaves in ascending
        // frequency and the merged nodes in creation order (which is
        // ascending too). A leaf wins a tie, which keeps the tree shallow.
        uint64_t nodeFreq[kCmpHuffMaxSymbols];
        uint16_t nodeParent[kCmpHuffMaxSymbols];
        uint16_t leafParent[kCmpHuffMaxSymbols];  // by ascending-frequency index
        uint32_t leaf = 0, node = 0, created = 0;
        auto leafFreq = [&](uint32_t i) { return uint64_t(frequencies[order[used - 1 - i]]); };
        for (uint32_t k = 0; k + 1 < used; ++k) {
            uint64_t sum = 0;
            for (int pick = 0; pick < 2; ++pick) {
                if (leaf < used && (node >= created || leafFreq(leaf) <= nodeFreq[node])) {
                    sum += leafFreq(leaf);
                    leafParent[leaf++] = static_cast<uint16_t>(created);
                } else {
                    sum += nodeFreq[node];
                    nodeParent[node++] = static_cast<uint16_t>(created);
                }
            }
            nodeFreq[created++] = sum;
        }
        uint16_t depth[kCmpHuffMaxSymbols];
        depth[created - 1] = 0;
        for (int64_t j = int64_t(created) - 2; j >= 0; --j)
            depth[j] = static_cast<uint16_t>(depth[nodeParent[j]] + 1);
        uint32_t perDepth[kCmpHuffMaxSymbols + 1] = {};
        uint32_t deepest = 0;
        for (uint32_t i = 0; i < used; ++i) {
            uint32_t d = depth[leafParent[i]] + 1u;
            ++perDepth[d];
            deepest = std::max(deepest, d);
        }

        // The description is part of the price: its token code makes
        // lengths above 12 cost 7 to 16 bits each, where a rare symbol saves
        // a bit or two. Each limit from the longest Huffman length down to
        // the shortest that still holds every used symbol gives a complete
        // code; the one with the fewest bits of symbols and description wins
        // (the longest limit on a tie, so large blocks keep Huffman's code).
        // The limits are ranked with a quick depth limiter; package-merge
        // then gives the winning limit its optimal symbol lengths (once per
        // table, and only when the winner lies below Huffman's depth).
        uint32_t shortest = 1;
        while ((1u << shortest) < used)
            ++shortest;
        uint64_t bestBits = ~uint64_t(0);
        uint32_t bestLimit = 0;
        uint8_t trial[kCmpHuffMaxSymbols + kCmpHuffDescriptionSlack] = {};
        auto spread = [&](const uint32_t *limited, uint32_t limit) {
            memset(trial, 0, n);
            uint32_t i = 0;
            uint64_t bits = 0;
            for (uint32_t d = 1; d <= limit; ++d)
                for (uint32_t c = 0; c < limited[d]; ++c, ++i) {
                    trial[order[i]] = static_cast<uint8_t>(d);
                    bits += uint64_t(d) * frequencies[order[i]];
                }
            return bits + CmpHuffDescriptionBits(trial, n);
        };
        for (uint32_t limit = std::min(deepest, kCmpMaxCodeLength); limit >= shortest; --limit) {
            uint32_t limited[kCmpHuffMaxSymbols + 1];
            memcpy(limited, perDepth, sizeof limited);
            LimitDepth(limited, deepest, limit);
            const uint64_t bits = spread(limited, limit);
            if (bits < bestBits) {
                bestBits = bits;
                bestLimit = limit;
                memcpy(code->length, trial, n);
            }
            if (limit < 13 && bits > bestBits)
                break;  // shorter limits only cost more from here
        }
        if (bestLimit < deepest) {
            uint64_t ascending[kCmpHuffMaxSymbols];
            for (uint32_t i = 0; i < used; ++i)
                ascending[i] = leafFreq(i);
            uint32_t limited[kCmpHuffMaxSymbols + 1];
            PackageMerge(ascending, used, bestLimit, limited);
            // Its lengths may sit less often in runs: the quick ones stay
            // when their description saves more than the symbols lose.
            if (spread(limited, bestLimit) <= bestBits)
                memcpy(code->length, trial, n);
        }
        bool ok = CmpHuffAssignCodes(n, code->length, code->code);
        ASSERT(ok);
    }

    if (!writer)
        return;
    const CmpHuffCode &tokens = CmpTokenCode();
    CmpIoPut(*writer, n, 16);
    ForEachToken(code->length, n, [&](uint32_t token) { CmpHuffPut(tokens, *writer, token); });
}
