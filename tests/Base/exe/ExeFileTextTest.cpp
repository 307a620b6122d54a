/*
 * Checks that the raw bytes of a text file come back as UTF-16 behind a byte order mark, whatever
 * encoding they were in. Table rows go through Convert, which makes the call on a heap block of
 * the input's size, copies the units out and then frees what it must. The second test calls the
 * function directly for odd sizes, a misaligned start and refused arguments.
 */
#include <cstring>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the size explicitly because the samples hold zero bytes, where a length found by strlen
// would stop.
Bytes Of(const char *text, size_t size) {
    return Bytes(reinterpret_cast<const uint8_t *>(text), reinterpret_cast<const uint8_t *>(text) + size);
}

// The units of the converted text, checking the size and the terminator of a
// new block.
std::u16string Convert(const Bytes &input, bool *inPlace = nullptr) {
    // An exactly sized block: a read past the input is caught.
    auto *data = static_cast<uint8_t *>(MEM_ALLOC(input.size() ? input.size() : 1, 0));
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!input.empty())
        memcpy(data, input.data(), input.size());
    uint32_t size = 0;
    const char16_t *text = ExeFileToText(input.empty() ? nullptr : data, static_cast<uint32_t>(input.size()), &size);
    // The size counts bytes, so 6 bytes make 3 units. The units are copied before either block is
    // freed.
    std::u16string units(text, size / 2);
    const bool same = static_cast<const void *>(text) == data;
    if (inPlace)
        *inPlace = same;
    // Text returned in place has no terminator to check: the unit at size / 2 would lie past the
    // block. It also has no second block to free.
    if (!same) {
        EXPECT_EQ(size % 2, 0u);
        EXPECT_EQ(text[size / 2], 0);
        MemFree(const_cast<char16_t *>(text));
    }
    MemFree(data);
    return units;
}

}  // namespace

TEST(ExeFileToText, GivesUtf16WithTheMarkFromEveryEncoding) {
    // The literal after \xFE is split because a following 'a' would be read as another hex digit.
    // The bytes D8 3D DE 00 are the surrogate pair D83D DE00, which is U+1F600.
    const struct {
        const char *what;
        Bytes input;
        std::u16string expected;
        bool inPlace;
    } rows[] = {
        {"UTF-16LE as it is", Of("\xFF\xFE" "a\0\xE9\0", 6), u"\uFEFFa\u00E9", true},
        {"UTF-16BE swapped", Of("\xFE\xFF\0a\0\xE9\xD8\x3D\xDE\x00", 10), u"\uFEFFa\u00E9\U0001F600", false},
        {"UTF-16BE odd byte left out", Of("\xFE\xFF\0a\0", 5), u"\uFEFFa", false},
        {"UTF-8", Of("k=\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 11), u"\uFEFFk=\u00E9\u20AC\U0001F600", false},
        {"UTF-8 signature not repeated", Of("\xEF\xBB\xBFk", 4), u"\uFEFFk", false},
        {"one byte is narrow text", Of("A", 1), u"\uFEFFA", false},
        {"one byte of a mark is narrow text", Of("\xFF", 1), u"\uFEFF\uFFFD", false},
        {"empty", {}, u"\uFEFF", false},
        {"malformed UTF-8", Of("a\xC3(\xE2\x82", 5), u"\uFEFFa\uFFFD(\uFFFD", false},
        {"narrow text ends at a zero byte", Of("ab\0cd", 5), u"\uFEFFab", false},
        {"three-byte tail", Of("\xE2\x82\xAC", 3), u"\uFEFF\u20AC", false},
    };
    for (const auto &row : rows) {
        bool inPlace = false;
        EXPECT_EQ(Convert(row.input, &inPlace), row.expected) << row.what;
        EXPECT_EQ(inPlace, row.inPlace) << row.what;
    }
}

TEST(ExeFileToText, KeepsTheSizeOfTextItReturnsAsItIs) {
    // Five bytes hold two whole units and a stray byte, yet the reported size stays 5.
    alignas(2) uint8_t odd[5] = {0xFF, 0xFE, 'x', 0, 'y'};
    uint32_t size = 0;
    EXPECT_EQ(static_cast<const void *>(ExeFileToText(odd, 5, &size)), odd);
    EXPECT_EQ(size, 5u);
    // Misaligned UTF-16LE is copied rather than handed out as units.
    alignas(2) uint8_t shifted[6] = {0, 0xFF, 0xFE, 'x', 0, 0};
    const char16_t *text = ExeFileToText(shifted + 1, 4, &size);
    // Fatal on failure, since the MemFree below must not get a pointer into the stack array.
    ASSERT_NE(static_cast<const void *>(text), shifted + 1);
    EXPECT_EQ(size, 4u);
    // Built without a length, so this also needs the copy to end in a zero unit.
    EXPECT_EQ(std::u16string(text), u"\uFEFFx");
    MemFree(const_cast<char16_t *>(text));
    // Null is refused when the size is not zero; the empty row above passes null with size 0.
    EXPECT_ASSERTS(ExeFileToText(nullptr, 1, &size));
    EXPECT_ASSERTS(ExeFileToText(odd, 5, nullptr));
}
