// The glyph run-length encoder: the inverse of the program's reader. Used by
// the built-in font tool, the tests' fixtures and the fuzz seeds; the program
// itself only reads glyphs.
#pragma once

#include <cstdint>
#include <vector>

namespace fnt_encode {

inline constexpr uint8_t kGrey16[16] = {0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255};

// The index of the grey level nearest to an 8-bit value.
inline uint32_t NearestIndex(uint32_t value) {
    uint32_t best = 0;
    for (uint32_t k = 1; k < 16; ++k) {
        const int d = int(kGrey16[k]) - int(value), e = int(kGrey16[best]) - int(value);
        if ((d < 0 ? -d : d) < (e < 0 ? -e : e))
            best = k;
    }
    return best;
}

class NibbleWriter {
public:
    void Put(uint32_t n) {
        if (m_high) {
            bytes.back() |= uint8_t(n << 4);
            m_high = false;
        } else {
            bytes.push_back(uint8_t(n & 0xF));
            m_high = true;
        }
    }
    void Small(uint32_t n) {  // n < 128
        if (n < 8) {
            Put(n);
        } else {
            Put((n & 7) | 8);
            Put(n >> 3);
        }
    }
    void Length(uint32_t n) {  // n >= 1
        if (n < 16) {
            Put(n - 1);
            return;
        }
        Put(15);
        uint32_t rest = n - 16;
        while (rest >= 15) {
            Put(15);
            rest -= 15;
        }
        Put(rest);
    }
    std::vector<uint8_t> bytes;

private:
    bool m_high = false;
};

// Encodes one glyph in the given mode (0, 15 or 1). Levels are indices into
// kGrey16, row by row. Returns false when the mode cannot hold the glyph.
inline bool EncodeMode(uint32_t top, uint32_t width, uint32_t height, const std::vector<uint8_t> &levels,
                       uint32_t mode, std::vector<uint8_t> *out) {
    NibbleWriter w;
    w.Small(top);
    w.Small(width - 1);
    w.Small(height - 1);
    w.Put(mode);
    const size_t n = size_t(width) * height;
    if (mode == 0 || mode == 15) {
        uint32_t want = mode;
        size_t i = 0;
        while (i < n) {
            size_t j = i;
            while (j < n && levels[j] == want)
                ++j;
            if (j == i || (levels[i] != 0 && levels[i] != 15))
                return false;
            w.Length(uint32_t(j - i));
            i = j;
            want = 15 - want;
        }
    } else {
        size_t i = 0;
        while (i < n) {
            const uint32_t k = levels[i];
            w.Put(k);
            if (k == 0 || k == 15) {
                size_t j = i;
                while (j < n && levels[j] == k)
                    ++j;
                w.Length(uint32_t(j - i));
                i = j;
            } else {
                ++i;
            }
        }
    }
    *out = w.bytes;
    return true;
}

// The shortest of modes 0, 15 and 1.
inline std::vector<uint8_t> Encode(uint32_t top, uint32_t width, uint32_t height, const std::vector<uint8_t> &levels) {
    std::vector<uint8_t> best, candidate;
    for (uint32_t mode : {0u, 15u, 1u}) {
        if (EncodeMode(top, width, height, levels, mode, &candidate) &&
            (best.empty() || candidate.size() < best.size()))
            best = candidate;
    }
    return best;
}

}  // namespace fnt_encode
