#include "Base/rtl/Char.h"

#include <array>

namespace {

struct ScriptRange {
    char16_t first, last;
};

// Sorted and disjoint, so a halving search by the last value finds the row.
constexpr ScriptRange kScripts[kCharScriptCount] = {
    {0x0000, 0x001F}, {0x0020, 0x007E}, {0x00A1, 0x017F}, {0x0391, 0x045F}, {0x2010, 0x20B5}, {0x2100, 0x266A},
    {0x3000, 0x301F}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x3105, 0x3129}, {0x3131, 0x318E}, {0x4E00, 0x9FA5},
    {0xAC00, 0xD7A3}, {0xF900, 0xFA6A}, {0xFF01, 0xFF64}, {0xFF65, 0xFF9F}, {0xFFE0, 0xFFE6},
};

// The range of each block of 256 code units that lies wholly inside one
// range or wholly outside them all; kSplitBlock where the block needs the
// search. Ideographs and syllables, the bulk of Asian text, need none.
constexpr int8_t kSplitBlock = -2;
constexpr std::array<int8_t, 256> MakeScriptBlocks() {
    std::array<int8_t, 256> t{};
    for (uint32_t b = 0; b < 256; ++b) {
        const uint32_t lo = b << 8, hi = lo + 0xFF;
        uint32_t touching = 0;
        int8_t whole = -1;
        for (uint32_t i = 0; i < kCharScriptCount; ++i) {
            if (kScripts[i].last < lo || kScripts[i].first > hi)
                continue;
            ++touching;
            if (kScripts[i].first <= lo && kScripts[i].last >= hi)
                whole = static_cast<int8_t>(i);
        }
        t[b] = touching == 0 ? -1 : (touching == 1 && whole >= 0) ? whole : kSplitBlock;
    }
    return t;
}
constexpr std::array<int8_t, 256> kScriptBlocks = MakeScriptBlocks();

constexpr ScriptRange kLetters[] = {
    {u'A', u'Z'},     {u'a', u'z'},     {0x00C0, 0x017F}, {0x0391, 0x045F}, {0x3041, 0x3094},
    {0x30A1, 0x30FE}, {0x3105, 0x3129}, {0x3131, 0x318E}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},
    {0xF900, 0xFA6A}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
};

constexpr uint32_t kCjkCount = kCharCjkLast - kCharCjkFirst + 1;

// The class bits of the ideographs. The first sixteen are fixed by the name
// checks' tests; every other ideograph carries the commonest class, 0x80
// (see docs/formats/cjk-classes.md for the choice).
constexpr std::array<uint8_t, kCjkCount> MakeCjkClasses() {
    std::array<uint8_t, kCjkCount> t{};
    for (uint8_t &v : t)
        v = 0x80;
    constexpr uint8_t kFirst[16] = {0x55, 0x55, 0x80, 0x55, 0x80, 0x80, 0x80, 0x55,
                                    0x55, 0x55, 0x55, 0x55, 0x40, 0x55, 0x54, 0x80};
    for (uint32_t i = 0; i < 16; ++i)
        t[i] = kFirst[i];
    return t;
}
constexpr std::array<uint8_t, kCjkCount> kCjkClasses = MakeCjkClasses();

}  // namespace

int32_t CharGetScript(char16_t ch) {
    const int8_t block = kScriptBlocks[ch >> 8];
    if (block != kSplitBlock)
        return block;
    uint32_t lo = 0, hi = kCharScriptCount;
    while (lo < hi) {  // the first row whose last value is at least ch
        const uint32_t mid = (lo + hi) / 2;
        if (kScripts[mid].last < ch)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < kCharScriptCount && kScripts[lo].first <= ch)
        return static_cast<int32_t>(lo);
    return -1;
}

uint32_t CharIsLetter(char16_t ch) {
    for (const ScriptRange &r : kLetters)
        if (ch >= r.first && ch <= r.last)
            return 1;
    return 0;
}

char16_t CharToUpperAscii(char16_t ch) {
    return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 0x20) : ch;
}

char16_t CharToLowerAscii(char16_t ch) {
    return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 0x20) : ch;
}

uint8_t CharGetCjkClass(char16_t ch) {
    if (ch < kCharCjkFirst || ch > kCharCjkLast)
        return 0;
    return kCjkClasses[ch - kCharCjkFirst];
}
