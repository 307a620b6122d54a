// Character appearance: choice counts, global indexes of the features, skin
// and hair colour tables, costumes and composite textures.
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

TEST(ConstCharStyles, ChoiceCountsPerFeatureSetProfessionAndVariant) {
    struct Case {
        uint32_t feature, set, profession, variant, count;
    };
    // A count of 0 means that the set offers that profession nothing for the feature: for feature
    // 0, profession 7 has seven choices in set 1 and none in set 0.
    const Case cases[] = {
        {0, 1, 7, 0, 7},  {0, 0, 7, 0, 0},   {0, 0, 1, 1, 16}, {0, 1, 6, 1, 8},  {0, 2, 9, 0, 10}, {0, 2, 10, 1, 9},
        {1, 0, 4, 0, 11}, {1, 0, 4, 1, 11},  {1, 2, 7, 0, 0},  {1, 2, 10, 1, 16}, {2, 0, 3, 0, 12}, {2, 2, 9, 1, 13},
        {2, 1, 8, 0, 9},  {7, 0, 6, 1, 9},   {7, 1, 8, 0, 7},  {7, 2, 9, 0, 8},  {3, 0, 1, 0, 0},  {6, 2, 9, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConstCharGetStyleCount(c.feature, c.set, c.profession, c.variant), c.count)
            << c.feature << " " << c.set << " " << c.profession << " " << c.variant;
    for (uint32_t set = 0; set < 3; ++set)
        for (uint32_t p = 1; p <= 10; ++p)
            for (uint32_t v = 0; v < 2; ++v) {
                EXPECT_EQ(ConstCharGetStyleCount(4, set, p, v), 0u);
                // Features 1 and 7, the hair and skin colours, do not depend on the variant. That
                // is why their global index functions below take no variant, while those of
                // features 0 and 2 do.
                EXPECT_EQ(ConstCharGetStyleCount(1, set, p, 0), ConstCharGetStyleCount(1, set, p, 1));
                EXPECT_EQ(ConstCharGetStyleCount(7, set, p, 0), ConstCharGetStyleCount(7, set, p, 1));
            }
    // Each call breaks one argument only. Professions count from 1 here, so both 0 and 11 are
    // refused.
    EXPECT_ASSERTS(ConstCharGetStyleCount(8, 0, 1, 0));
    EXPECT_ASSERTS(ConstCharGetStyleCount(0, 3, 1, 0));
    EXPECT_ASSERTS(ConstCharGetStyleCount(0, 0, 0, 0));
    EXPECT_ASSERTS(ConstCharGetStyleCount(0, 0, 11, 0));
    EXPECT_ASSERTS(ConstCharGetStyleCount(0, 0, 1, 2));
}

TEST(ConstCharStyles, FeatureZeroConcatenatesTheSets) {
    // For profession 1, variant 0, the sets hold 9, 7 and 8 choices. Choice 2 of set 1 is
    // therefore 9 + 2 = 11, set 2 starts at 9 + 7 = 16, and the total is 24.
    EXPECT_EQ(ConstCharFeature0ToGlobal(2, 1, 1, 0), 11u);
    EXPECT_EQ(ConstCharFeature0ToGlobal(0, 2, 1, 0), 16u);
    EXPECT_EQ(ConstCharFeature0ToGlobal(3, 2, 9, 0), 3u) << "sets without choices add nothing";
    EXPECT_EQ(ConstCharFeature0Total(1, 0), 24u);
    EXPECT_EQ(ConstCharFeature0Total(6, 1), 28u);
    // Both start at 9, which is no expected result, so a call that left an output unwritten would
    // show.
    uint32_t choice = 9, set = 9;
    ConstCharFeature0FromGlobal(11, 1, 0, &choice, &set);
    EXPECT_EQ(set, 1u);
    EXPECT_EQ(choice, 2u);
    // 24 equals the total, so it is one past the last index. The reverse lookup answers set 0,
    // choice 0 for it and does not assert.
    ConstCharFeature0FromGlobal(24, 1, 0, &choice, &set);
    EXPECT_EQ(set, 0u);
    EXPECT_EQ(choice, 0u);
    // Set 1 has seven choices here, so 6 is the last valid one.
    EXPECT_ASSERTS(ConstCharFeature0ToGlobal(7, 1, 1, 0));
}

TEST(ConstCharStyles, GlobalIndexesOfFeaturesOneTwoAndSeven) {
    uint32_t choice = 9, set = 9;
    // Unlike feature 0, these features let sets share a global index: choice 2 of set 1 is the
    // same colour index as choice 0 of set 0. The way back reports the first set that holds the
    // index, so the original pair is not always recovered.
    EXPECT_EQ(ConstCharHairColorToGlobal(2, 1, 1), 0u);
    ConstCharHairColorFromGlobal(0, 1, &choice, &set);
    EXPECT_EQ(set, 0u);
    EXPECT_EQ(choice, 0u);
    // Profession 5 has six skin colours in set 0 (globals 0..5); global 6 is
    // first reached by set 1's choice 0, and set 2's choice 7 shares it.
    EXPECT_EQ(ConstCharSkinColorToGlobal(7, 2, 5), 6u);
    EXPECT_EQ(ConstCharSkinColorToGlobal(0, 1, 5), 6u);
    ConstCharSkinColorFromGlobal(6, 5, &choice, &set);
    EXPECT_EQ(set, 1u);
    EXPECT_EQ(choice, 0u);
    ConstCharSkinColorFromGlobal(5, 5, &choice, &set);
    EXPECT_EQ(set, 0u);
    EXPECT_EQ(choice, 5u);
    // The outputs still hold 5 from the call before, so choice 0 shows that the fallback writes
    // them.
    ConstCharHairColorFromGlobal(40, 1, &choice, &set);
    EXPECT_EQ(set, 0u) << "32 and above count as 0";
    EXPECT_EQ(choice, 0u);
    ConstCharSkinColorFromGlobal(20, 5, &choice, &set);  // total 18: no set holds it
    EXPECT_EQ(set, 0u);
    EXPECT_EQ(choice, 0u);
    EXPECT_EQ(ConstCharFeature2ToGlobal(6, 1, 3, 1), 4u);
    EXPECT_EQ(ConstCharFeature2ToGlobal(1, 2, 1, 0), 0u);
    // 31 is the last index, as profession 4 has 32 in variant 1. The variant comes after the
    // outputs in this call.
    ConstCharFeature2FromGlobal(31, 4, &choice, &set, 1);
    EXPECT_EQ(set, 2u);
    EXPECT_EQ(choice, 10u);
    EXPECT_EQ(ConstCharHairColorToGlobal(5, 0, 3), 5u) << "set 0 keeps the choice";
    // Professions with one set map choice i to i.
    EXPECT_EQ(ConstCharHairColorToGlobal(3, 1, 7), 3u);
    ConstCharHairColorFromGlobal(3, 7, &choice, &set);
    EXPECT_EQ(set, 1u);
    EXPECT_EQ(choice, 3u);
    // Profession 9 has eleven choices in variant 0, all in set 2, so index 10 is its last and
    // comes back unchanged.
    ConstCharFeature2FromGlobal(10, 9, &choice, &set, 0);
    EXPECT_EQ(set, 2u);
    EXPECT_EQ(choice, 10u);
    // Going to a global index asserts on a choice or set the profession lacks, whereas an index
    // out of range on the way back falls back to 0.
    EXPECT_ASSERTS(ConstCharHairColorToGlobal(8, 1, 1));
    EXPECT_ASSERTS(ConstCharSkinColorToGlobal(0, 2, 7)) << "profession 7 has no set 2";
    EXPECT_ASSERTS(ConstCharHairColorFromGlobal(0, 1, nullptr, &set));
}

TEST(ConstCharStyles, TotalsAndEveryChoiceRoundTrips) {
    // Totals count distinct global indexes, not the sum of the sets' choices, because sets share
    // indexes. Entry p - 1 belongs to profession p, and feature2 is indexed by variant first.
    const uint32_t hair[10] = {24, 27, 24, 28, 30, 30, 7, 7, 16, 16};
    const uint32_t skin[10] = {22, 21, 20, 20, 18, 22, 6, 7, 8, 8};
    const uint32_t feature2[2][10] = {{26, 27, 28, 27, 25, 27, 8, 9, 11, 12}, {29, 29, 26, 32, 29, 28, 10, 10, 13, 11}};
    for (uint32_t p = 1; p <= 10; ++p) {
        EXPECT_EQ(ConstCharHairColorTotal(p), hair[p - 1]) << p;
        EXPECT_EQ(ConstCharSkinColorTotal(p), skin[p - 1]) << p;
        for (uint32_t v = 0; v < 2; ++v) {
            EXPECT_EQ(ConstCharFeature2Total(p, v), feature2[v][p - 1]) << p << " " << v;
            // Using the style count as the loop bound skips sets without choices, for which the
            // conversion would assert.
            for (uint32_t s = 0; s < 3; ++s)
                for (uint32_t c = 0; c < ConstCharGetStyleCount(2, s, p, v); ++c) {
                    const uint32_t g = ConstCharFeature2ToGlobal(c, s, p, v);
                    EXPECT_LT(g, ConstCharFeature2Total(p, v));
                    uint32_t c2 = 99, s2 = 99;
                    ConstCharFeature2FromGlobal(g, p, &c2, &s2, v);
                    // A shared index may come back as an earlier set, so the test compares global
                    // indexes and not pairs. With skin colours of profession 5, choice 7 of set 2
                    // gives 6, which returns as choice 0 of set 1 and again gives 6.
                    EXPECT_LE(s2, s) << "the first set that holds the index";
                    EXPECT_EQ(ConstCharFeature2ToGlobal(c2, s2, p, v), g) << p << " " << s << " " << c;
                }
        }
        for (uint32_t s = 0; s < 3; ++s)
            for (uint32_t c = 0; c < ConstCharGetStyleCount(1, s, p, 0); ++c) {
                uint32_t c2 = 99, s2 = 99;
                ConstCharHairColorFromGlobal(ConstCharHairColorToGlobal(c, s, p), p, &c2, &s2);
                EXPECT_EQ(ConstCharHairColorToGlobal(c2, s2, p), ConstCharHairColorToGlobal(c, s, p));
            }
    }
}

TEST(ConstColorTables, DirectoryRecordsAndFlagsOnAFixture) {
    // The first value of each record tells its origin: 1 to 4 for variant 0, 11 to 14 for variant
    // 1, so a wrong table or index cannot pass by chance.
    const DyeRecord records0[4] = {{{1}}, {{2}}, {{3}}, {{4}}};
    const DyeRecord records1[4] = {{{11}}, {{12}}, {{13}}, {{14}}};
    // Indexed by set, then profession. An entry is {first record, count} and serves both variants:
    // {1, 2} at set 0, profession 2 finds record 1, which holds 2 in records0 and 12 in records1.
    // Entries left at zero mean no choices.
    IConstColorTable::Entry directory[4][kConstProfessionCount] = {};
    directory[0][2] = {1, 2};
    directory[3][10] = {3, 1};
    const uint32_t flags[4] = {1, 0, 1, 0};
    // The final 4 is the number of records, which bounds the flag lookup: record 3 is the last
    // accepted.
    const IConstColorTable::Table table = {{records0, records1}, directory, flags, 4};
    uint32_t count = 99;
    EXPECT_EQ(IConstColorTable::Get(table, 0, 0, 2, &count)->d[0], 2);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(IConstColorTable::Get(table, 0, 1, 2, &count)->d[0], 12);
    EXPECT_EQ(IConstColorTable::Get(table, 3, 1, 10, &count)->d[0], 14);
    EXPECT_EQ(count, 1u);
    IConstColorTable::Get(table, 1, 0, 5, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(IConstColorTable::Flag(table, 2), 1u);
    EXPECT_ASSERTS(IConstColorTable::Flag(table, 4));
    // Each call breaks one argument: set, variant, profession, then the count pointer, which is
    // required.
    EXPECT_ASSERTS(IConstColorTable::Get(table, 4, 0, 1, &count));
    EXPECT_ASSERTS(IConstColorTable::Get(table, 0, 2, 1, &count));
    EXPECT_ASSERTS(IConstColorTable::Get(table, 0, 0, 11, &count));
    EXPECT_ASSERTS(IConstColorTable::Get(table, 0, 0, 1, nullptr));
}

TEST(ConstColorTables, SetThreeHoldsTwoRecordsOfProfessionOne) {
    uint32_t count = 0;
    const DyeRecord *skin = ConstSkinColorGet(3, 0, 1, &count);
    EXPECT_EQ(count, 2u);
    uint32_t none = 0;
    const DyeRecord *skinBase = ConstSkinColorGet(3, 0, 2, &none);  // no choices: record 0
    EXPECT_EQ(none, 0u);
    // Pointers may be subtracted only within one array, so both lookups use the same variant. Two
    // records starting at 159 make 161, which is why flag 160 is accepted and 161 refused.
    EXPECT_EQ(skin - skinBase, 159);
    const DyeRecord *hair = ConstHairColorGet(3, 1, 1, &count);
    EXPECT_EQ(count, 2u);
    // Profession 0 is accepted by the colour tables, though the style counts refuse it; it has no
    // choices and gives record 0. Records 241 and 242 are the last two.
    EXPECT_EQ(hair - ConstHairColorGet(3, 1, 0, &none), 241);
    EXPECT_NO_THROW(ConstSkinColorFlag(160));
    EXPECT_ASSERTS(ConstSkinColorFlag(161));
    EXPECT_NO_THROW(ConstHairColorFlag(242));
    EXPECT_ASSERTS(ConstHairColorFlag(243));
    EXPECT_ASSERTS(ConstSkinColorGet(4, 0, 1, &count));
}

// A player's composite asks the colour tables by race (set 0..2): each
// profession there has as many records as its appearance choices, packed
// set by set up to set 3's records.
TEST(ConstColorTables, DirectoryHoldsEachProfessionsChoicesPackedBeforeSetThree) {
    // Both getters have the same signature, so one loop checks both tables. The feature selects
    // the matching style counts, and setThree is the record index where set 3 begins.
    struct Kind {
        const DyeRecord *(*get)(uint32_t, uint32_t, uint32_t, uint32_t *);
        uint32_t feature;
        uint32_t setThree;
    };
    for (const Kind &kind : {Kind{ConstSkinColorGet, 7, 159}, Kind{ConstHairColorGet, 1, 241}}) {
        uint32_t count = 0, next = 0;
        const DyeRecord *base = kind.get(0, 0, 0, &count);  // no choices: record 0
        for (uint32_t set = 0; set <= 2; ++set)
            for (uint32_t profession = 1; profession <= 10; ++profession)
                for (uint32_t variant = 0; variant <= 1; ++variant) {
                    const DyeRecord *first = kind.get(set, variant, profession, &count);
                    EXPECT_EQ(count, ConstCharGetStyleCount(kind.feature, set, profession, variant))
                        << "feature " << kind.feature << " set " << set << " profession " << profession;
                    // An empty entry points at record 0 and not at the next free record, so its
                    // position is not checked. Only variant 0 advances next: both variants have
                    // the same counts, and base points into variant 0's records.
                    if (count && variant == 0) {
                        EXPECT_EQ(first - base, next) << "set " << set << " profession " << profession;
                        next += count;
                    }
                }
        // No gap is left before set 3: the counts of sets 0 to 2 add up to its first record.
        EXPECT_EQ(next, kind.setThree);
    }
}

TEST(ConstColorTables, EveryColourRecordIsSupplied) {
    // The skip returns from the test at once, so the count is checked only when both tables have
    // all their records.
    if (IConstColorSkin::Status().supplied < IConstColorSkin::Status().total ||
        IConstColorHair::Status().supplied < IConstColorHair::Status().total)
        GTEST_SKIP() << "constant data not supplied";
    uint32_t count = 0;
    ConstSkinColorGet(0, 0, 1, &count);
    EXPECT_EQ(count, ConstCharGetStyleCount(7, 0, 1, 0));
}

TEST(ConstCostumes, AurasValuesAndSearchInAscendingRows) {
    EXPECT_EQ(ConstCostumeGetAura(22), 0u);
    EXPECT_EQ(ConstCostumeGetAura(23), 0u);
    EXPECT_EQ(ConstCostume2GetAura(12), 41u);
    EXPECT_EQ(ConstCostume2GetAura(49), 43u);
    EXPECT_EQ(ConstCostume2GetAura(50), 42u);
    // Costume rows count from 1. The first table has rows 1 to 23 and the second 1 to 59, so row 0
    // and the row after the last are refused.
    for (uint32_t row : {0u, 24u})
        EXPECT_ASSERTS(ConstCostumeGetAura(row)) << row;
    for (uint32_t row : {0u, 60u})
        EXPECT_ASSERTS(ConstCostume2GetAura(row)) << row;
    EXPECT_ASSERTS(ConstCostumeGetPart(1, 4, 0));
    EXPECT_ASSERTS(ConstCostumeGetPart(1, 0, 10));
    // Row 59 is valid, so it is the column, 10, that trips the assertion.
    EXPECT_ASSERTS(ConstCostume2Get(59, 10));
    EXPECT_ASSERTS(ConstCostumeFind(1, 10));
    EXPECT_ASSERTS(ConstCostume2Find(1, 10));
    // Four rows of two columns: the first row that holds the key wins.
    const uint32_t values[4][2] = {{5, 7}, {6, 9}, {5, 9}, {8, 7}};
    // The arguments after the values are the row count, column count, column and key. Results
    // count from 1, which leaves 0 free for "not found". Key 5 stands in rows 1 and 3 of column 0,
    // so the answer is 1.
    EXPECT_EQ(IConstCostume::Find(&values[0][0], 4, 2, 0, 5), 1u);
    EXPECT_EQ(IConstCostume::Find(&values[0][0], 4, 2, 1, 9), 2u);
    EXPECT_EQ(IConstCostume::Find(&values[0][0], 4, 2, 0, 8), 4u);
    // 5 does occur in column 0, but only the requested column is searched.
    EXPECT_EQ(IConstCostume::Find(&values[0][0], 4, 2, 1, 5), 0u) << "no row holds it";
}

TEST(ConstCostumes, EveryCostumeIsSupplied) {
    if (IConstCostume::Status().supplied < IConstCostume::Status().total)
        GTEST_SKIP() << "constant data not supplied";
    EXPECT_NE(ConstCostumeGetAura(1), kConstAuraCount + 1);
}

TEST(ConstComposites, TexturesPartColumnsAndTheFirstLayout) {
    // Several parts share a column, such as 7, 8 and 9. Parts 0 to 2 answer 8, which
    // ConstCompositeGetRects refuses, so a caller must test for 8 before passing the column on.
    const uint32_t columns[20] = {8, 8, 8, 3, 6, 4, 5, 7, 7, 7, 0, 0, 2, 2, 6, 3, 4, 2, 5, 1};
    for (uint32_t p = 0; p < 20; ++p)
        EXPECT_EQ(ConstCompositeGetPartColumn(p), columns[p]);
    EXPECT_ASSERTS(ConstCompositeGetPartColumn(20));
    // Width, height and format. Textures 3 to 5 are valid indexes but have no size and no format,
    // so they do not assert.
    const uint32_t sizes[6][3] = {{512, 256, kImgFmtDxt1}, {512, 512, kImgFmtDxt5}, {256, 128, kImgFmtDxt5},
                                  {0, 0, kImgFmtNone},     {0, 0, kImgFmtNone},     {0, 0, kImgFmtNone}};
    for (uint32_t t = 0; t < 6; ++t) {
        EXPECT_EQ(ConstCompositeGetTextureSize(t).width, sizes[t][0]);
        EXPECT_EQ(ConstCompositeGetTextureSize(t).height, sizes[t][1]);
        EXPECT_EQ(ConstCompositeGetTextureFormat(t), sizes[t][2]);
    }
    EXPECT_ASSERTS(ConstCompositeGetTextureSize(6));
    EXPECT_ASSERTS(ConstCompositeGetTextureFormat(6));

    uint32_t count = 99;
    const uint32_t counts[8] = {1, 1, 1, 2, 1, 1, 1, 0};
    // Edges, not sizes: column 3's first rectangle ends at 512, 256, the far corner of texture 0.
    // Column 7 has no rectangle here, so its zero entry is not compared.
    const CompositeRect expected[8] = {{0, 0, 256, 128},   {0, 0, 256, 128},   {0, 0, 256, 128},
                                       {256, 128, 512, 256}, {256, 0, 384, 128}, {128, 128, 256, 256},
                                       {0, 128, 128, 256}};
    for (uint32_t c = 0; c < 8; ++c) {
        const CompositeRect *r = ConstCompositeGetRects(0, 0, 0, c, &count);
        // Ends the test on a wrong count, before a rectangle that may not exist is read.
        ASSERT_EQ(count, counts[c]) << c;
        if (count) {
            EXPECT_EQ(r[0].left, expected[c].left) << c;
            EXPECT_EQ(r[0].top, expected[c].top) << c;
            EXPECT_EQ(r[0].right, expected[c].right) << c;
            EXPECT_EQ(r[0].bottom, expected[c].bottom) << c;
        }
    }
    // Column 3 is the only one here with two rectangles. The second starts at 384, where column
    // 4's rectangle ends.
    const CompositeRect *second = ConstCompositeGetRects(0, 0, 0, 3, &count) + 1;
    EXPECT_EQ(second->left, 384u);
    EXPECT_EQ(second->bottom, 128u);
    const CompositeRect *hair = ConstCompositeGetRects(0, 0, 2, 7, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(hair->right, 256u);
    EXPECT_EQ(hair->bottom, 128u);
    // Which columns are filled depends on the texture: column 7 is empty in texture 0 but the one
    // checked in texture 2, where column 0 is empty.
    ConstCompositeGetRects(0, 0, 2, 0, &count);
    EXPECT_EQ(count, 0u);
    // Textures without a size still report one rectangle in column 7, and its right edge is 0. A
    // count above 0 therefore does not promise any area.
    for (uint32_t t = 3; t < 6; ++t) {
        const CompositeRect *empty = ConstCompositeGetRects(0, 0, t, 7, &count);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(empty->right, 0u);
    }
    EXPECT_ASSERTS(ConstCompositeGetRects(11, 0, 0, 0, &count));
    EXPECT_ASSERTS(ConstCompositeGetRects(0, 2, 0, 0, &count));
    EXPECT_ASSERTS(ConstCompositeGetRects(0, 0, 6, 0, &count));
    EXPECT_ASSERTS(ConstCompositeGetRects(0, 0, 0, 8, &count));
    EXPECT_ASSERTS(ConstCompositeGetRects(0, 0, 0, 0, nullptr));
}

TEST(ConstComposites, ColumnsOwnTheRectanglesBetweenTheirOffsets) {
    const CompositeRect rects[4] = {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}, {3, 3, 4, 4}};
    // Nine offsets serve eight columns: column c owns the rectangles from offset c up to, but not
    // including, offset c + 1. Column 1 runs from 0 to 2 and has two, column 4 runs from 2 to 3
    // and has one, and the ninth offset closes column 7.
    const IConstComposite::Layout layout = {rects, {0, 0, 2, 2, 2, 3, 3, 3, 4}};
    uint32_t count = 99;
    // An empty column still returns a pointer to where it would start, not null, so callers must
    // go by the count.
    EXPECT_EQ(IConstComposite::Rects(layout, 0, &count), rects);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(IConstComposite::Rects(layout, 1, &count), rects);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(IConstComposite::Rects(layout, 4, &count), rects + 2);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(IConstComposite::Rects(layout, 7, &count), rects + 3);
    EXPECT_EQ(count, 1u);
}

TEST(ConstComposites, EveryLayoutIsSupplied) {
    if (IConstComposite::Status().supplied < IConstComposite::Status().total)
        GTEST_SKIP() << "constant data not supplied";
    uint32_t count = 0;
    ConstCompositeGetRects(1, 0, 0, 0, &count);
    EXPECT_GT(count, 0u);
}
