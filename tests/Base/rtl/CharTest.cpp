// Character classes: the range boundaries, and the letter test against the
// Unicode letter categories of python's unicodedata.
#include <string>

#include "Base/os/CharClip.h"
#include "Base/rtl/Char.h"
#include "TestSupport/TestSupport.h"

namespace {

struct CodeRun {
    char16_t first, last;
};

// Unicode letters of the typable ranges (generated, see make_char_letters.py).
constexpr CodeRun kUnicodeLetters[] = {
#include "CharUnicodeLetters.inc"
};

bool In(const CodeRun *runs, size_t count, char16_t ch) {
    for (size_t i = 0; i < count; ++i)
        if (ch >= runs[i].first && ch <= runs[i].last)
            return true;
    return false;
}

TEST(Char, ScriptRangeBoundaries) {
    const struct {
        char16_t ch;
        int32_t script;
    } cases[] = {
        {0x0000, 0},  {0x001F, 0},  {0x0020, 1},  {0x007E, 1},  {0x007F, -1}, {0x00A0, -1}, {0x00A1, 2},
        {0x017F, 2},  {0x0180, -1}, {0x0390, -1}, {0x0391, 3},  {0x045F, 3},  {0x20B5, 4},  {0x20B6, -1},
        {0x2100, 5},  {0x266A, 5},  {0x3000, 6},  {0x3020, -1}, {0x3041, 7},  {0x30FE, 8},  {0x3105, 9},
        {0x3131, 10}, {0x4E00, 11}, {0x9FA5, 11}, {0x9FA6, -1}, {0xAC00, 12}, {0xD7A3, 12}, {0xF900, 13},
        {0xFA6A, 13}, {0xFF00, -1}, {0xFF01, 14}, {0xFF64, 14}, {0xFF65, 15}, {0xFF9F, 15}, {0xFFE0, 16},
        {0xFFE6, 16}, {0xFFE7, -1}, {0xFFFF, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CharGetScript(c.ch), c.script) << std::hex << int(c.ch);
}

TEST(Char, LetterTestAgreesWithUnicodeOutsideTheListedDifferences) {
    // Where the letter test and Unicode's letter categories part ways, each
    // on purpose: signs counted as letters inside the Latin and Greek runs,
    // and letter-like characters of symbol and half-width runs that names
    // must not contain.
    const CodeRun kCountedAsLetters[] = {{0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x03A2, 0x03A2},
                                     {0x03F6, 0x03F6}, {0x30FB, 0x30FB}};
    const CodeRun kNotLetters[] = {{0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x2071, 0x209C},
                               {0x2100, 0x2184}, {0x3005, 0x3006}, {0xFF66, 0xFF9F}};
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const char16_t ch = static_cast<char16_t>(c);
        if (CharGetScript(ch) < 0) {
            ASSERT_EQ(CharIsLetter(ch), 0u) << std::hex << c;  // letters are typable
            continue;
        }
        if (In(kCountedAsLetters, std::size(kCountedAsLetters), ch)) {
            EXPECT_EQ(CharIsLetter(ch), 1u) << std::hex << c;
            EXPECT_FALSE(In(kUnicodeLetters, std::size(kUnicodeLetters), ch)) << std::hex << c;
        } else if (In(kNotLetters, std::size(kNotLetters), ch)) {
            EXPECT_EQ(CharIsLetter(ch), 0u) << std::hex << c;
        } else {
            ASSERT_EQ(CharIsLetter(ch) != 0, In(kUnicodeLetters, std::size(kUnicodeLetters), ch)) << std::hex << c;
        }
    }
    const struct {
        char16_t ch;
        uint32_t letter;
    } edges[] = {{0x00BF, 0}, {0x00C0, 1}, {0xFF20, 0}, {0xFF21, 1}, {0xFF3A, 1}, {0xFF3B, 0}, {u'@', 0}, {u'[', 0}};
    for (const auto &e : edges)
        EXPECT_EQ(CharIsLetter(e.ch), e.letter) << std::hex << int(e.ch);
}

TEST(Char, CaseMappingTouchesAsciiLettersOnly) {
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const char16_t ch = static_cast<char16_t>(c);
        const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
        ASSERT_EQ(CharToUpperAscii(ch), lower ? c - 32 : c) << c;
        ASSERT_EQ(CharToLowerAscii(ch), upper ? c + 32 : c) << c;
    }
}

TEST(Char, CjkClassesCoverTheUnifiedIdeographsOnly) {
    const uint8_t first[16] = {0x55, 0x55, 0x80, 0x55, 0x80, 0x80, 0x80, 0x55,
                               0x55, 0x55, 0x55, 0x55, 0x40, 0x55, 0x54, 0x80};
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(CharGetCjkClass(static_cast<char16_t>(0x4E00 + i)), first[i]) << i;
    EXPECT_EQ(CharGetCjkClass(0x4DFF), 0);
    EXPECT_EQ(CharGetCjkClass(0x9FA6), 0);
    EXPECT_NE(CharGetCjkClass(0x9FA5), 0);
    uint32_t set = 0;
    for (uint32_t c = 0x4E00; c <= 0x9FA5; ++c)
        set += CharGetCjkClass(static_cast<char16_t>(c)) != 0;
    EXPECT_EQ(set, 20902u) << "every ideograph carries a class";
}

TEST(Char, ClipboardForwardersReachTheClipboard) {
    ASSERT_EQ(TextClipboardSet(u"Vendral"), 1u);
    CArray<char16_t> out;
    EXPECT_EQ(TextClipboardGet(4, &out), 4u);
    EXPECT_EQ(std::u16string(out.data, 3), u"Ven");
}

}  // namespace
