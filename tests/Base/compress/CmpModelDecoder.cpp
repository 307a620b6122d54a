/*
 * Expands a compressed block one symbol at a time. Bits hands out the block's bits, ReadCode
 * builds a prefix code from them, and DecodeSymbol uses such codes to read the symbols that
 * ModelDecompress turns into literals and copies. The codes are themselves sent as symbols of a
 * fixed token code, built from ModelTokenLengths. All reads share one bit position, so their order
 * is the format: mode, biases, then for each block its codes, token count and tokens. A decoding
 * failure leaves ok false and data empty.
 */
#include "CmpModelDecoder.h"

#include <cstring>
#include <map>
#include <utility>

namespace {

// Bits come from 32-bit words, highest bit first, so on a little-endian machine the first four
// bits are the top half of byte 3. Bytes after the last whole word are ignored. Past the end every
// bit reads as 0, and callers notice truncation only through what those zeros decode to.
class Bits {
public:
    Bits(const uint8_t *data, uint32_t size) : m_data(data), m_words(size / 4) {}
    uint32_t Bit() {
        uint32_t word = 0;
        if (m_pos / 32 < m_words)
            memcpy(&word, m_data + m_pos / 32 * 4, 4);
        uint32_t bit = (word >> (31 - m_pos % 32)) & 1;
        ++m_pos;
        return bit;
    }
    uint32_t Read(uint32_t n) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i)
            v = (v << 1) | Bit();
        return v;
    }

private:
    const uint8_t *m_data;
    uint64_t m_words;
    uint64_t m_pos = 0;
};

struct Code {
    bool none = false;     // described no symbol
    bool single = false;   // one symbol, read with no bits
    uint32_t singleSymbol = 0;
    uint32_t alphabet = 0;
    // The length belongs in the key because 1 as a one-bit code and 01 as a two-bit code have the
    // same value.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> symbols;  // (length, code) -> symbol
};

constexpr uint32_t kBad = 0xFFFFFFFF;

uint32_t DecodeSymbol(const Code &code, Bits &bits) {
    if (code.none)
        return kBad;
    if (code.single)
        return code.singleSymbol < code.alphabet ? code.singleSymbol : kBad;
    uint32_t value = 0;
    for (uint32_t len = 1; len <= 31; ++len) {
        value = (value << 1) | bits.Bit();
        auto it = code.symbols.find({len, value});
        if (it != code.symbols.end())
            return it->second < code.alphabet ? it->second : kBad;
    }
    return kBad;
}

// Sums the code space used in units of 2^-31 and refuses a code that needs more than there is:
// three codes of length 1 give 3 x 2^30, above 2^31. An incomplete code is accepted; its
// unassigned bit patterns make DecodeSymbol return kBad.
bool MakeCode(Code *code, const std::vector<uint8_t> &lengths, uint32_t alphabet) {
    code->alphabet = alphabet;
    uint64_t kraft = 0;
    for (uint8_t l : lengths)
        if (l)
            kraft += uint64_t(1) << (31 - l);
    if (kraft > (uint64_t(1) << 31))
        return false;
    std::vector<uint32_t> codes = ModelCanonicalCodes(lengths);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s])
            code->symbols[{lengths[s], codes[s]}] = static_cast<uint32_t>(s);
    return true;
}

const Code &TokenCode() {
    static const Code code = [] {
        Code c;
        MakeCode(&c, ModelTokenLengths(), 256);
        return c;
    }();
    return code;
}

// Reads a 16-bit count n, then the lengths from symbol n - 1 down to 0. n may exceed the alphabet:
// a symbol outside it fails only when DecodeSymbol meets it.
bool ReadCode(Code *code, Bits &bits, uint32_t alphabet) {
    uint32_t n = bits.Read(16);
    std::vector<uint8_t> lengths(n, 0);
    bool any = false;
    for (int64_t b = int64_t(n) - 1; b >= 0;) {
        uint32_t token = DecodeSymbol(TokenCode(), bits);
        if (token == kBad)
            return false;
        // The low five bits are a length and the high three say how many more symbols share it:
        // token 41 is 32 + 9, length 9 for two symbols. A run that would pass below symbol 0 is
        // refused.
        uint32_t len = token & 31, repeat = token >> 5;
        if (repeat > b)
            return false;
        for (int64_t s = b - repeat; s <= b; ++s)
            lengths[s] = static_cast<uint8_t>(len);
        any = any || len > 0;
        b -= repeat + 1;
    }
    code->alphabet = alphabet;
    if (n == 0) {
        code->none = true;
        return true;
    }
    // With all lengths zero, n itself names the only symbol: n = 1 means symbol 0, read without
    // using bits.
    if (!any) {
        code->single = true;
        code->singleSymbol = n - 1;
        return true;
    }
    return MakeCode(code, lengths, alphabet);
}

// Indexed by the length symbol less its group's start (256 or 285). The bias and 1 are added to
// base and extra bits, so the last entry with bias 2 gives 255 + 2 + 1 = 258.
const uint32_t kLengthBase[29] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20, 24,
                                  28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 255};
const uint32_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// From 4 on, two classes share each extra-bit count: class 4 covers 4 to 5, class 5 covers 6 to 7,
// class 6 covers 8 to 11. Class 29, the last for distances, starts at 24,576 with 13 extra bits,
// which makes 32,768 the farthest distance.
uint32_t MagnitudeBase(uint32_t c) { return c < 4 ? c : (2u + (c & 1)) << (c / 2 - 1); }
uint32_t MagnitudeExtra(uint32_t c) { return c < 4 ? 0 : c / 2 - 1; }

}  // namespace

std::vector<uint32_t> ModelCanonicalCodes(const std::vector<uint8_t> &lengths) {
    // RFC 1951, 3.2.2, steps 1 to 3.
    uint32_t blCount[32] = {};
    for (uint8_t l : lengths)
        if (l)
            ++blCount[l];
    uint32_t nextCode[33] = {};
    uint32_t code = 0;
    for (uint32_t bits = 1; bits <= 31; ++bits) {
        code = (code + blCount[bits - 1]) << 1;
        nextCode[bits] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s) {
        uint32_t l = lengths[s];
        if (l) {
            codes[s] = nextCode[l]++;
            // Lengths 1, 2, 2 have the canonical codes 0, 10, 11 and so become 1, 01, 00.
            codes[s] ^= (l == 32 ? 0xFFFFFFFFu : (1u << l) - 1);  // complemented within its length
        }
    }
    return codes;
}

std::vector<uint8_t> ModelTokenLengths() {
    std::vector<uint8_t> lengths(256, 16);
    // Each row is a length followed by the tokens that have it; tokens in no row keep 16. Together
    // the lengths fill the code space exactly, so any 16 bits begin with a token. A change to one
    // length needs a balancing change elsewhere.
    const std::vector<std::vector<int>> rows = {
        {3, 8, 9, 10},
        {4, 0, 7, 11, 12},
        {5, 6, 41, 42, 224},
        {6, 4, 5, 32, 40, 43, 44, 64, 74},
        {7, 3, 13, 37, 38, 39, 72, 73},
        {8, 36, 71, 75, 76, 105, 106},
        {9, 35, 70, 96, 99, 103, 104, 136, 137, 160, 232},
        {10, 1, 2, 45, 67, 68, 69, 101, 102, 128, 135, 138, 168, 169, 192, 201, 233},
        {11, 14, 77, 100, 107, 108, 132, 133, 139, 164, 165, 170, 200, 229},
        {12, 131, 134, 166, 167, 199, 202, 231},
        {13, 34, 46, 140, 196, 228, 230},
        {14, 78, 109, 198, 236},
        {15, 15, 16, 17, 141, 171, 172, 204, 234},
    };
    for (const auto &row : rows)
        for (size_t i = 1; i < row.size(); ++i)
            lengths[row[i]] = static_cast<uint8_t>(row[0]);
    return lengths;
}

ModelResult ModelDecompress(uint32_t size, const uint8_t *block, uint32_t blockSize, const uint8_t *reference,
                            uint32_t referenceSize, ModelTrace *trace) {
    ModelResult result{false, {}};
    ModelTrace ignored;
    if (!trace)
        trace = &ignored;
    if (blockSize == size) {
        result.ok = true;
        result.data.assign(block, block + blockSize);
        return result;
    }
    Bits bits(block, blockSize);
    uint32_t mode = bits.Read(4);
    if (mode > 1)
        return result;
    bool refMode = mode == 1;
    uint32_t h1 = bits.Read(4);
    uint32_t h2 = refMode ? bits.Read(4) : 0;
    trace->mode = mode;
    trace->biases[0] = h1;
    trace->biases[1] = h2;
    std::vector<uint8_t> out;
    // o is the reference position where the next match is expected, and k is where the previous
    // reference match started.
    int64_t o = 0, k = 0;
    while (out.size() < size) {
        Code main, dist, pos;
        if (!ReadCode(&main, bits, refMode ? 314 : 285) || !ReadCode(&dist, bits, 30) ||
            (refMode && !ReadCode(&pos, bits, 124)))
            return result;
        uint32_t symbols = (bits.Read(4) + 1) * 4096;
        trace->blockAnnounced.push_back(symbols);
        trace->blockTokens.push_back(0);
        // The announced count is an upper limit for the last block, which ends as soon as the
        // output is full.
        for (uint32_t n = 0; n < symbols && out.size() < size; ++n) {
            ++trace->blockTokens.back();
            uint32_t sym = DecodeSymbol(main, bits);
            if (sym == kBad)
                return result;
            if (sym < 256) {
                out.push_back(static_cast<uint8_t>(sym));
                trace->tokens.push_back({ModelToken::kLiteral, 1, sym, sym, 0});
                ++o;
                continue;
            }
            bool isRef = sym >= 285;
            uint32_t lc = isRef ? sym - 285 : sym - 256;
            uint64_t len = kLengthBase[lc] + bits.Read(kLengthExtra[lc]) + (isRef ? h2 : h1) + 1;
            if (out.size() + len > size)
                return result;
            if (!isRef) {
                uint32_t d = DecodeSymbol(dist, bits);
                if (d == kBad)
                    return result;
                uint64_t back = uint64_t(MagnitudeBase(d)) + bits.Read(MagnitudeExtra(d)) + 1;
                if (back > out.size())
                    return result;
                trace->tokens.push_back({ModelToken::kLocal, uint32_t(len), int64_t(back), sym, d});
                // Copied byte by byte because the source may overlap the output: distance 1
                // repeats the last byte len times.
                for (uint64_t i = 0; i < len; ++i)
                    out.push_back(out[out.size() - back]);
                o += int64_t(len);
            } else {
                uint32_t v = DecodeSymbol(pos, bits);
                if (v == kBad)
                    return result;
                // The low bit is the sign and the rest the magnitude class, so symbols 0 and 1
                // both mean delta 0.
                uint32_t c = v >> 1;
                int64_t magnitude = int64_t(MagnitudeBase(c)) + bits.Read(MagnitudeExtra(c));
                int64_t delta = (v & 1) ? -magnitude : magnitude;
                int64_t p = o + delta;
                trace->tokens.push_back({ModelToken::kReference, uint32_t(len), delta, sym, v});
                if (p < 0 || p + int64_t(len) > int64_t(referenceSize))
                    return result;
                out.insert(out.end(), reference + p, reference + p + len);
                int64_t jump = p - k;
                // A match that starts within h2 + 256 of the previous one moves the expected
                // position to its end. A farther one counts as an outlier, and o only advances by
                // the length. With h2 = 5 and k = 1000, p = 1261 is followed and p = 1262 is not.
                // k moves either way, so a second match near the outlier is followed.
                o = (jump < 0 ? -jump : jump) <= int64_t(h2) + 256 ? p + int64_t(len) : o + int64_t(len);
                k = p;
            }
        }
    }
    result.ok = true;
    result.data = std::move(out);
    return result;
}

ModelResult ModelDecompressBlock(uint32_t size, const uint8_t *block, uint32_t blockSize, const uint8_t *reference,
                                 uint32_t referenceSize) {
    if (blockSize > size)
        return {false, {}};  // neither stored nor coded: corrupt
    return ModelDecompress(size, block, blockSize, reference, referenceSize);
}
