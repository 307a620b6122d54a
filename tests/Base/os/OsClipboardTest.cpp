// The clipboard's text: bounded copies that never split a character.
#include <string>

#include "Base/os/OsApi.h"
#include "TestSupport/TestSupport.h"

namespace {

std::u16string Get(uint32_t maxChars, uint32_t *count) {
    CArray<char16_t> out;
    *count = OsClipboardGetText(maxChars, &out);
    EXPECT_EQ(out.count, *count);
    EXPECT_EQ(out.data[out.count - 1], 0) << "always terminated";
    return std::u16string(out.data, out.count - 1);
}

}  // namespace

TEST(OsClipboard, CopiesAtMostMaxCharsWithTheTerminator) {
    ASSERT_EQ(OsClipboardSetText(u"h\u00e9llo \U0001F600!"), 1u);
    struct Row {
        uint32_t maxChars;
        std::u16string text;
    };
    const Row rows[] = {
        {1, u""},                                // just the terminator
        {3, u"h\u00e9"},                         // maxChars - 1 characters
        {7, u"h\u00e9llo "},                     // the pair does not fit: not cut in half
        {9, u"h\u00e9llo \U0001F600"},
        {100, u"h\u00e9llo \U0001F600!"},
    };
    for (const Row &row : rows) {
        uint32_t count;
        EXPECT_EQ(Get(row.maxChars, &count), row.text) << row.maxChars;
        EXPECT_EQ(count, row.text.size() + 1);
    }
    ASSERT_EQ(OsClipboardSetText(u""), 1u);
    uint32_t count;
    EXPECT_EQ(Get(10, &count), u"") << "setting replaces the text";
    EXPECT_EQ(count, 1u);
}

TEST(OsClipboard, RefusesBrokenArguments) {
    CArray<char16_t> out;
    EXPECT_ASSERTS(OsClipboardGetText(0, &out));
    EXPECT_ASSERTS(OsClipboardGetText(5, nullptr));
    ArrayPush(&out, char16_t{u'x'});
    EXPECT_ASSERTS(OsClipboardGetText(5, &out)) << "the array must be empty";
    EXPECT_ASSERTS(OsClipboardSetText(nullptr));
}
