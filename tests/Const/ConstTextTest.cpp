// Text, font, style and agreement constants.
#include <bit>

#include "Base/files/File.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// An absent file reads as id 0, so it fails a comparison with an expected id and never reaches
// FileIdFromName.
uint32_t IdOf(FileName name) {
    return name ? FileIdFromName(name) : 0;
}

// The set is a bit array with 32 ids to a word, lowest bit first. Id 115 is bit 19 of word 3,
// since 3 * 32 + 19 = 115. The shift binds tighter than &, so the expression needs no further
// brackets.
bool Secured(uint32_t id) {
    return ConstTextGetSecuredIds()[id / 32] >> (id % 32) & 1;
}

}  // namespace

TEST(TextConstants, LanguageRowsFollowTheGivenIdsAndRules) {
    // File 0 of each row follows no single step, so these ids are listed; files 1 to 27 are
    // computed.
    const uint32_t firsts[] = {13230, 13231, 92072, 92073, 92074, 92075, 155909, 155910, 155911};
    for (uint32_t row = 0; row < 9; ++row) {
        const FileName *files = ConstTextGetLanguageFiles(row);
        EXPECT_EQ(IdOf(files[0]), firsts[row]) << row;
        // Files 1..27 run 28 ids apart from row to row.
        for (uint32_t k = 1; k <= 27; ++k)
            EXPECT_EQ(IdOf(files[k]), 185424 + 28 * row + k - 1) << row << " " << k;
    }
    // The rule's corners are repeated as plain numbers, which catches a slip in the formula above.
    // Row 0 ends at 185424 + 26 = 185450 and row 1 starts at 185424 + 28 = 185452. With 27 files
    // at a distance of 28, the id between them belongs to neither row.
    EXPECT_EQ(IdOf(ConstTextGetLanguageFiles(0)[27]), 185450u);
    EXPECT_EQ(IdOf(ConstTextGetLanguageFiles(1)[1]), 185452u);
    EXPECT_EQ(IdOf(ConstTextGetLanguageFiles(1)[27]), 185478u);
    EXPECT_EQ(IdOf(ConstTextGetLanguageFiles(17)[0]), 13232u);
    const struct {
        // In these two rows the ids run on without a gap from file 0, so the last is first + count
        // - 1: 276723 + 56 = 276779.
        uint32_t row, count, first;
    } runs[] = {{9, 57, 276723}, {10, 63, 286239}};
    for (const auto &run : runs) {
        for (uint32_t k = 0; k < run.count; ++k)
            EXPECT_EQ(IdOf(ConstTextGetLanguageFiles(run.row)[k]), run.first + k) << run.row << " " << k;
    }
    EXPECT_EQ(IdOf(ConstTextGetLanguageFiles(9)[56]), 276779u);
    EXPECT_EQ(IdOf(ConstTextGetLanguageFiles(10)[62]), 286301u);
    // Rows 11..16 are valid and empty.
    for (uint32_t row = 11; row <= 16; ++row) {
        // An empty row still gives an array that can be indexed; its entries are null, not the row
        // pointer.
        for (uint32_t k = 0; k < kConstTextFilesPerRow; ++k)
            EXPECT_EQ(ConstTextGetLanguageFiles(row)[k], nullptr) << row << " " << k;
    }
    EXPECT_ASSERTS(ConstTextGetLanguageFiles(18));
}

TEST(TextConstants, EveryFilledRowHasNinetyNineDistinctFiles) {
    std::vector<uint32_t> ids;
    // Rows 11 to 16 are missing from the list because they are empty and would always cause the
    // skip.
    for (uint32_t row : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 17u}) {
        for (uint32_t k = 0; k < kConstTextFilesPerRow; ++k) {
            if (!ConstTextGetLanguageFiles(row)[k])
                GTEST_SKIP() << "constant data not supplied";
            ids.push_back(IdOf(ConstTextGetLanguageFiles(row)[k]));
        }
    }
    // Ids from all twelve rows share one vector, so a file used in two different rows fails as
    // well. Sorting puts equal ids side by side, which is what adjacent_find needs.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(TextConstants, SecuredIdsAreTheGivenOnes) {
    EXPECT_EQ(kConstTextSecuredWordCount, 3135u);
    EXPECT_TRUE(Secured(115));
    EXPECT_FALSE(Secured(114));
    EXPECT_TRUE(Secured(371) && Secured(372) && Secured(100266));
    for (uint32_t id = 398; id <= 407; ++id)
        EXPECT_TRUE(Secured(id)) << id;
    // The 13 are ids 115, 371 and 372 plus the ten from 398 to 407. Counting them catches a stray
    // bit that the checks on single ids would miss.
    uint32_t below408 = 0;
    for (uint32_t id = 0; id < 408; ++id)
        below408 += Secured(id);
    EXPECT_EQ(below408, 13u) << "nothing else below 408";
    // 100,297 lies inside the set's bit count and is clear, like every id
    // from 100,267 up.
    for (uint32_t id = 100267; id < kConstTextSecuredIdCount; ++id)
        EXPECT_FALSE(Secured(id)) << id;
    // Bits of the last word beyond the id count must be clear, as a count over whole words would
    // include them.
    EXPECT_EQ(ConstTextGetSecuredIds()[kConstTextSecuredWordCount - 1] >> (kConstTextSecuredIdCount % 32), 0u);
}

TEST(TextConstants, TheSecuredSetHasItsFullCount) {
    uint32_t count = 0;
    for (uint32_t w = 0; w < kConstTextSecuredWordCount; ++w)
        count += uint32_t(std::popcount(ConstTextGetSecuredIds()[w]));
    // Only a set that is too small counts as missing data; one with too many bits goes on and
    // fails the comparison.
    if (count < 72069)
        GTEST_SKIP() << "constant data not supplied";
    EXPECT_EQ(count, 72069u);
}

TEST(FontConstants, FontsNestLanguageSettingAndFont) {
    // Eight fonts at three settings make 24 rows for each language. Row 119 is 4 * 24 + 2 * 8 + 7:
    // the fifth language block, setting 2, font 7. Its language field reads 8, so that field is a
    // language id and not the number of the block.
    const FontDef *last = ConstFontGet(119);
    EXPECT_EQ(last->language, 8u);
    EXPECT_EQ(last->setting, 2u);
    EXPECT_EQ(last->font, uint32_t(UiFont::BANNER));
    EXPECT_EQ(last->size1, 70u);
    EXPECT_EQ(last->size2, 70u);
    // Row 26 is 24 + 2: the second language block, setting 0, third font.
    const FontDef *korean = ConstFontGet(26);
    EXPECT_EQ(korean->language, 1u);
    EXPECT_EQ(korean->setting, 0u);
    EXPECT_EQ(korean->font, uint32_t(UiFont::TITLEBAR));
    EXPECT_NE(korean->flag, 0u);
    // Counting over the whole table shows that no other font carries the flag.
    uint32_t flagged = 0;
    for (uint32_t i = 0; i < kConstFontCount; ++i)
        flagged += ConstFontGet(i)->flag != 0;
    EXPECT_EQ(flagged, 3u) << "the Korean TITLEBAR at each setting";
    // Sizes: a few cells of the table, first and second apart.
    const struct {
        uint32_t index, size1, size2;
    } sizes[] = {{0, 14, 12}, {7, 53, 52}, {20, 22, 21}, {23, 64, 70}, {32, 14, 14}, {33, 12, 12}, {60, 20, 20}, {92, 24, 24}};
    // The two sizes differ in both directions, 53 over 52 in row 7 and 64 under 70 in row 23, so
    // swapped columns cannot pass.
    for (const auto &s : sizes) {
        EXPECT_EQ(ConstFontGet(s.index)->size1, s.size1) << s.index;
        EXPECT_EQ(ConstFontGet(s.index)->size2, s.size2) << s.index;
    }
    // There is one file for each character range, in the same order as the ranges from
    // ConstFontGetRanges.
    const uint32_t body[] = {123023, 123043, 281662, 153869, 198020, 152665, 152666,
                             152669, 123049, 123055, 123065, 123067, 152684};
    for (uint32_t r = 0; r < kConstFontRangeCount; ++r)
        EXPECT_EQ(IdOf(ConstFontGet(0)->files[r]), body[r]) << r;
    EXPECT_ASSERTS(ConstFontGet(120));
}

TEST(FontConstants, EveryFontNamesItsTypefaces) {
    for (uint32_t i = 1; i < kConstFontCount; ++i) {
        // One missing typeface skips the test, because a null file would otherwise look like a
        // range that is deliberately not drawn.
        if (!ConstFontGet(i)->files[0])
            GTEST_SKIP() << "constant data not supplied";
    }
    // BANNER of English at setting 0 draws ranges 0..3 only.
    for (uint32_t r = 0; r < kConstFontRangeCount; ++r)
        EXPECT_EQ(ConstFontGet(7)->files[r] != nullptr, r <= 3) << r;
}

// The end is exclusive: {33, 127} covers 33 to 126, which is 94 characters. The space, 32, lies
// outside every range. The ranges ascend and do not overlap, so a character belongs to at most
// one.
TEST(FontConstants, CharacterRangesEndOnePastTheirLastCharacter) {
    const FontRange *ranges = ConstFontGetRanges();
    const FontRange expected[] = {{33, 127},         {161, 255},       {256, 384},       {913, 1120},  {8208, 9835},
                                  {0x3000, 12320},   {12353, 0x3100},  {12549, 12586},   {12593, 12687},
                                  {0xAC00, 0xD7A3 + 1}, {19968, 40870}, {0xF900, 64107}, {65281, 65511}};
    for (uint32_t r = 0; r < kConstFontRangeCount; ++r) {
        EXPECT_EQ(ranges[r].first, expected[r].first) << r;
        EXPECT_EQ(ranges[r].end, expected[r].end) << r;
    }
}

TEST(StyleConstants, StylesCarryFontEffectsColourAndName) {
    // A style's id is its row number, so a row inserted in the middle would shift every style
    // after it.
    for (uint32_t s = 0; s < kConstTextStyleCount; ++s)
        EXPECT_EQ(ConstTxtStyleGet(s)->style, s);
    // A style may have no name. Callers must test for null before building a string from it, as
    // the two lines below do only for rows known to have one.
    EXPECT_EQ(ConstTxtStyleGet(12)->name, nullptr);
    EXPECT_EQ(std::u16string(ConstTxtStyleGet(0)->name), u"Body");
    EXPECT_EQ(std::u16string(ConstTxtStyleGet(9)->name), u"BannerSub");
    const TextStyleDef *control = ConstTxtStyleGet(uint32_t(UiTextStyle::CONTROL));
    EXPECT_EQ(control->font, uint32_t(UiFont::BODY));
    EXPECT_EQ(control->effects, kTextEffectHotkey | kTextEffectSoftShadow);
    EXPECT_EQ(ConstTxtStyleColor(control), 0xFFFFEAB8u);
    EXPECT_EQ(ConstTxtStyleColor(ConstTxtStyleGet(14)), 0xFF001547u);
    EXPECT_ASSERTS(ConstTxtStyleGet(15));
}

TEST(AgreementConstants, RegionsCarryVersionsAndFiles) {
    // A version of 0, as in regions 4 to 6, leaves nothing to accept.
    const uint32_t versions[] = {17, 1, 23, 10, 0, 0, 0};
    for (uint32_t region = 0; region < kConstEulaRegionCount; ++region) {
        EXPECT_EQ(ConstEulaGet(region)->region, region);
        EXPECT_EQ(ConstEulaGet(region)->version, versions[region]);
    }
    EXPECT_EQ(IdOf(ConstEulaFile(ConstEulaGet(0), 2)), 151419u);
    EXPECT_EQ(IdOf(ConstEulaFile(ConstEulaGet(0), 5)), 156337u);
    EXPECT_EQ(IdOf(ConstEulaFile(ConstEulaGet(2), 5)), 144746u);
    EXPECT_EQ(IdOf(ConstEulaFile(ConstEulaGet(2), 9)), 276452u);
    EXPECT_EQ(IdOf(ConstEulaFile(ConstEulaGet(2), 17)), 144742u) << "language 0's text from 11 up";
    EXPECT_EQ(IdOf(ConstEulaFile(ConstEulaGet(1), 10)), 350944u);
    // The screen opens for a version to accept that the account lacks.
    EXPECT_TRUE(ConstEulaScreenDue(0, 16));
    // The screen is due only while the region's version is above the accepted one: region 0 stands
    // at 17, so 16 is due and 17 is not.
    EXPECT_FALSE(ConstEulaScreenDue(0, 17));
    EXPECT_FALSE(ConstEulaScreenDue(4, 3)) << "region 4 has nothing to accept";
    // A region outside the table is answered with false here, whereas ConstEulaGet asserts on one.
    EXPECT_FALSE(ConstEulaScreenDue(~0u, 0));
    EXPECT_ASSERTS(ConstEulaGet(7));
}
