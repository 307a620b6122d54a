// The byte and string hashes are a stored format: the expected values below
// were computed by an independent script from the published tables, so a
// changed table word or a changed step shows here.
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Hash.h"
#include "TestSupport/TestSupport.h"

namespace {

TEST(ByteHash, TableMatchesThePublishedWords) {
    uint32_t sum = 0, x = 0, weighted = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        sum += kHashTable[i];
        x ^= kHashTable[i];
        weighted += i * kHashTable[i];
    }
    EXPECT_EQ(sum, 0x97899610u);
    EXPECT_EQ(x, 0x8A772BA6u);
    EXPECT_EQ(weighted, 0x33394280u);  // catches two swapped words
    EXPECT_EQ(kHashTable[0], 0x2EB3C21Du);
    EXPECT_EQ(kHashTable[255], 0xFE23282Bu);
}

TEST(ByteHash, KnownValues) {
    std::vector<uint8_t> all(256), pattern(100000);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(HashBytes(nullptr, 0), 0x325D1EAEu);
    EXPECT_EQ(HashBytes("abc", 3), 0xC88E0EAEu);
    EXPECT_EQ(HashBytes(all.data(), all.size()), 0x657E338Bu);
    EXPECT_EQ(HashBytes(pattern.data(), pattern.size()), 0xC98B0C2Eu);
}

TEST(ByteHash, ContinuingOverPiecesEqualsOneRun) {
    const char *text = "the quick brown fox";
    const size_t n = strlen(text);
    for (size_t cut = 0; cut <= n; ++cut)
        EXPECT_EQ(HashBytesUpdate(HashBytes(text, cut), text + cut, n - cut), HashBytes(text, n)) << cut;
}

TEST(ByteHash, DwordHashesItsBytesLowestFirst) {
    const struct {
        uint32_t key;
        uint32_t hash;
    } cases[] = {{0, 0xAB04F187u}, {0x12345678, 0x5418DDFAu}, {0xFFFFFFFF, 0x906A4A9Fu}};
    for (const auto &c : cases) {
        EXPECT_EQ(HashDword(c.key), c.hash) << std::hex << c.key;
        const uint8_t le[4] = {uint8_t(c.key), uint8_t(c.key >> 8), uint8_t(c.key >> 16), uint8_t(c.key >> 24)};
        EXPECT_EQ(HashBytes(le, 4), c.hash);
    }
}

TEST(StringHash, KnownValues) {
    EXPECT_EQ(StrHashW(u""), 0x325D1EAEu);
    EXPECT_EQ(StrHashA(""), 0x325D1EAEu);
    EXPECT_EQ(StrHashNoCaseW(u""), 0x325D1EAEu);
    EXPECT_EQ(StrHashA("Hello"), 0xBB2AF7AEu);
    EXPECT_EQ(StrHashW(u"Hello"), 0xBB2AF7AEu);  // ASCII hashes alike in both widths
    EXPECT_EQ(StrHashW(u"Gr\u00fc\u00dfe \u4e16\u754c \U0001F600"), 0x54C6CA1Eu);
    const char16_t high[] = {0xFFFF, 0x8000, 0x0041, 0};
    EXPECT_EQ(StrHashW(high), 0x2FC031D4u);  // units are unsigned
    EXPECT_EQ(StrHashNoCaseW(u"DESKTOP-42ab"), 0x71246698u);
}

TEST(StringHash, NarrowCharactersAreSignExtended) {
    EXPECT_EQ(StrHashA("\x80\xff\x41" "caf\xc3\xa9"), 0x06EA3CD0u);
    EXPECT_NE(StrHashA("\x80\xff\x41" "caf\xc3\xa9"), 0x03048CD0u);  // the unsigned reading
}

TEST(StringHash, StopsAtMaxCharsOrTheTerminator) {
    EXPECT_EQ(StrHashW(u"Hello", 3), 0x54F20CBCu);
    EXPECT_EQ(StrHashW(u"Hello", 3), StrHashW(u"Hel"));
    EXPECT_EQ(StrHashW(u"Hello", 0), 0x325D1EAEu);
    EXPECT_EQ(StrHashW(u"Hello", 99), StrHashW(u"Hello"));
    EXPECT_EQ(StrHashA("Hello", 3), StrHashA("Hel"));
    EXPECT_EQ(StrHashNoCaseW(u"hello", 3), StrHashW(u"HEL"));
    // A bounded hash never reads past the bound: the buffer has no terminator.
    const char16_t unterminated[2] = {u'a', u'b'};
    EXPECT_EQ(StrHashW(unterminated, 2), StrHashW(u"ab"));
}

TEST(StringHash, NoCaseFoldsOnlyAsciiLetters) {
    EXPECT_EQ(StrHashNoCaseW(u"abc"), StrHashW(u"ABC"));
    EXPECT_EQ(StrHashNoCaseW(u"abc"), 0x34EA7428u);
    EXPECT_EQ(StrHashNoCaseW(u"Path\\To\\File_{x}.TXT`@["), 0x4361690Bu);
    EXPECT_EQ(StrHashW(u"Path\\To\\File_{x}.TXT`@["), 0x308DED4Bu);
    // Neighbours of the letter ranges and non-ASCII letters are not folded.
    const char16_t *unfolded[] = {u"`", u"{", u"@", u"[", u"\u00e9", u"\u00c9"};
    for (const char16_t *s : unfolded)
        EXPECT_EQ(StrHashNoCaseW(s), StrHashW(s));
    EXPECT_NE(StrHashNoCaseW(u"\u00e9"), StrHashW(u"\u00c9"));
}

}  // namespace
