// The chunk table's shared chunks: chunk ids, the dependency chunk of file
// names and the Header chunk, read from bytes written here by hand.
#include <gtest/gtest.h>

#include "Engine/Map/MapTestUtil.h"

namespace {

// Copies by length, so the zeros between the names take part in the comparison.
std::u16string Names(const CArray<char16_t> &list) {
    return std::u16string(list.begin(), list.end());
}

TEST(MapTable, ChunkIdsCarryTypeFormAndDependencyBit) {
    // The form is shifted to bit 28 and the type fills the low bits: form 2 and type 4 give
    // 0x20000004. A dependency id also sets bit 24, so form 1 gives 0x11000004.
    EXPECT_EQ(MapChunkMakeId(kMapChunkProps, kMapFormBloated), 0x20000004u);
    EXPECT_EQ(MapChunkMakeDependencyId(kMapChunkProps, kMapFormStripped), 0x11000004u);
    // The type has 24 bits and the form 4, so 0x1000000 and 16 are the first values that do not
    // fit.
    EXPECT_ASSERTS(MapChunkMakeId(0x1000000, 0));
    EXPECT_ASSERTS(MapChunkMakeId(1, 16));
}

TEST(MapPath, ReadCases) {
    const std::u16string longName(259, u'n');
    const std::u16string tooLong(260, u'n');
    struct Case {
        const char *what;
        Bytes bytes;
        int result;
        std::u16string names;  // with terminators
        const char *log;
    };
    Bytes unterminated = DependencyBytes({u"a.mdl"});
    const Bytes tail{'b', 0, 'c', 0};
    // Adds the characters "bc" with no zero after them; the reader drops them and still succeeds.
    unterminated.insert(unterminated.end(), tail.begin(), tail.end());
    Bytes odd = DependencyBytes({u"x"});
    odd.push_back('y');  // half a unit
    // Expected names with zeros inside need an explicit length, or the string would end at the
    // first one: "a.mdl" and its zero are 6 units, the second name with its zero 10, together 16.
    const Case cases[] = {
        {"two names", DependencyBytes({u"a.mdl", u"tex\\b.dds"}), 1, std::u16string(u"a.mdl\0tex\\b.dds\0", 16), ""},
        {"the older signature reads alike", DependencyBytes({u"a"}, kMapPathSignatureOld), 1,
         std::u16string(u"a\0", 2), ""},
        {"a last name without its zero ends the list", unterminated, 1, std::u16string(u"a.mdl\0", 6), ""},
        {"half a unit at the end is ignored", odd, 1, std::u16string(u"x\0", 2), ""},
        {"no names", DependencyBytes({}), 1, u"", ""},
        {"259 characters pass", DependencyBytes({longName}), 1, longName + std::u16string(1, 0), ""},
        {"an empty name fails", DependencyBytes({u"a", u""}), 0, u"", "MapPath: Invalid filename ''\n"},
        {"260 characters fail", DependencyBytes({tooLong}), 0, u"", "MapPath: Invalid filename"},
        {"four bytes", Bytes{0x30, 0x98, 0x93, 0x29}, 0, u"", "MapPath: Invalid size\n"},
        {"foreign signature", DependencyBytes({u"a"}, 0x12345678), 0, u"",
         "MapPath: Invalid signature (expected 29939830, found 12345678)\n"},
        {"version 2", Bytes{0x30, 0x98, 0x93, 0x29, 2}, 0, u"", "MapPath: Invalid version (found 2, expected 1)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CArray<char16_t> list;
        ArrayPush(&list, u'z');  // kept on failure
        EXPECT_EQ(MapPathRead(static_cast<uint32_t>(c.bytes.size()), c.bytes.data(), &list), c.result);
        // The reader appends after what the list already holds. On failure nothing is added, not
        // even the valid "a" that comes before the empty name.
        EXPECT_EQ(Names(list), u"z" + c.names);
        const std::string lines = log.Take();
        if (*c.log)
            EXPECT_NE(lines.find(c.log), std::string::npos) << lines;
        else
            EXPECT_EQ(lines, "");
    }
}

TEST(MapPath, RewriteAlwaysWritesTheCurrentSignature) {
    const Bytes old = DependencyBytes({u"first", u"\u0101\u0102"}, kMapPathSignatureOld);
    CArray<char16_t> list;
    ASSERT_EQ(MapPathRead(static_cast<uint32_t>(old.size()), old.data(), &list), 1);
    // MapPathWrite gets a bare pointer with no length, so the list needs the empty name that
    // closes it.
    ArrayPush(&list, char16_t(0));
    CArray<uint8_t> out;
    MapPathWrite(list.data, &out);
    // DependencyBytes without a signature argument uses the current one, so equality shows that
    // the old signature was replaced and the names, non-ASCII ones included, were kept.
    EXPECT_EQ(Bytes(out.begin(), out.end()), DependencyBytes({u"first", u"\u0101\u0102"}));
}

TEST(MapPath, CheckNameAcceptsOneTo259Characters) {
    uint32_t length = 0;
    EXPECT_EQ(MapPathCheckName(u"", &length), 0);
    EXPECT_EQ(MapPathCheckName(u"a", &length), 1);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(MapPathCheckName(std::u16string(259, u'a').c_str(), &length), 1);
    EXPECT_EQ(MapPathCheckName(std::u16string(260, u'a').c_str(), &length), 0);
    // The length is reported even though the name is refused.
    EXPECT_EQ(length, 260u);
}

TEST(MapHeader, ReadCases) {
    uint32_t version = 0;
    const Bytes good = HeaderBytes(3);
    EXPECT_EQ(MapHeaderRead(8, good.data(), &version), 1);
    EXPECT_EQ(version, 3u);
    // The header is eight bytes long: one byte less is refused, and so is a null pointer with the
    // right size.
    EXPECT_EQ(MapHeaderRead(7, good.data(), &version), 0);
    EXPECT_EQ(MapHeaderRead(8, nullptr, &version), 0);
    Bytes foreign = good;
    // A single changed bit in the magic is enough for a refusal.
    foreign[0] ^= 1;
    EXPECT_EQ(MapHeaderRead(8, foreign.data(), &version), 0);
    CArray<uint8_t> out;
    MapHeaderWrite(kMapFormBloated, &out);
    // The writer puts in version 3 by itself, as it is given only the form and the output.
    EXPECT_EQ(Bytes(out.begin(), out.end()), good);
}

}  // namespace
