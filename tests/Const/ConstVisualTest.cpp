// Effects, auras, glows, overhead markers and streaks.
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "TestSupport/TestSupport.h"

// Each table is read at its last valid index and then one past it, which pins its size from both
// sides: effect 2076 is served and 2077 asserts.
TEST(ConstVisual, EveryTableRefusesTheIndexPastItsEnd) {
    EXPECT_EQ(ConstGetEffect(2076)->index, 2076u);
    EXPECT_EQ(ConstGetAura(43)->modelFile, 368339u);
    EXPECT_EQ(ConstGetGlow(10)->index, 10u);
    EXPECT_EQ(ConstGetNpcBang(7)->normalFile, 333483u);
    EXPECT_EQ(ConstGetStreak(11)->length, 128u);
    EXPECT_ASSERTS(ConstGetEffect(2077));
    EXPECT_ASSERTS(ConstGetAura(44));
    EXPECT_ASSERTS(ConstGetGlow(11));
    EXPECT_ASSERTS(ConstGetNpcBang(8));
    EXPECT_ASSERTS(ConstGetStreak(12));
}

TEST(ConstVisual, EffectFiles) {
    // Skips instead of failing when fewer effect rows were supplied than the table has room for.
    if (IConstEffect::Status().supplied < kConstEffectCount)
        GTEST_SKIP() << "constant data not supplied";
    for (uint32_t e = 0; e < kConstEffectCount; ++e)
        EXPECT_EQ(ConstGetEffect(e)->index, e);
}

TEST(ConstVisual, AurasAndGlows) {
    EXPECT_EQ(ConstGetAura(0)->modelFile, 281627u);
    // Rows 20 and 21 share one model and row 22 has another, so a table shifted by one row would
    // be noticed.
    EXPECT_EQ(ConstGetAura(20)->modelFile, 8390u);
    EXPECT_EQ(ConstGetAura(21)->modelFile, 8390u);
    EXPECT_EQ(ConstGetAura(22)->modelFile, 107551u);
    for (uint32_t a = 0; a < kConstAuraCount; ++a)
        EXPECT_EQ(ConstGetAura(a)->index, a);
    const GlowDef *first = ConstGetGlow(0);
    EXPECT_EQ(first->red, 148);
    EXPECT_EQ(first->green, 94);
    EXPECT_EQ(first->blue, 0);
    const GlowDef *lilac = ConstGetGlow(6);
    EXPECT_EQ(lilac->red, 167);
    EXPECT_EQ(lilac->green, 135);
    EXPECT_EQ(lilac->blue, 233);
}

TEST(ConstVisual, MarkerKindsShareFilesAndStreakRows) {
    // Kinds 3 and 4 agree in all three files, as do 0 and 5; the values checked for kind 0 below
    // therefore hold for kind 5 too.
    for (auto [a, b] : {std::pair{3u, 4u}, std::pair{0u, 5u}}) {
        EXPECT_EQ(ConstGetNpcBang(a)->normalFile, ConstGetNpcBang(b)->normalFile);
        EXPECT_EQ(ConstGetNpcBang(a)->fileA, ConstGetNpcBang(b)->fileA);
        EXPECT_EQ(ConstGetNpcBang(a)->fileB, ConstGetNpcBang(b)->fileB);
    }
    EXPECT_EQ(ConstGetNpcBang(0)->normalFile, 22568u);
    EXPECT_EQ(ConstGetNpcBang(0)->fileA, 330414u);
    EXPECT_EQ(ConstGetNpcBang(0)->fileB, 330418u);
    EXPECT_NE(ConstGetNpcBang(1)->normalFile, ConstGetNpcBang(2)->normalFile);

    // Row 0 is zero throughout. Row 1 also has texture file 0 but a width of 0.1, so a zero
    // texture alone does not mark the empty row.
    const StreakDef *none = ConstGetStreak(0);
    EXPECT_EQ(none->length, 0u);
    EXPECT_EQ(none->width, 0.0f);
    EXPECT_EQ(none->textureFile, 0u);
    EXPECT_EQ(none->word, 0u);
    const StreakDef *plain = ConstGetStreak(1);
    EXPECT_EQ(plain->textureFile, 0u) << "the plain texture";
    EXPECT_EQ(kConstStreakPlainColor[0], 64);
    EXPECT_EQ(kConstStreakPlainColor[2], 192);
    EXPECT_EQ(kConstStreakPlainColor[3], 255);
    EXPECT_EQ(plain->width, 0.1f);
    // Only the top byte of the word is compared; the lower 24 bits may hold anything.
    EXPECT_EQ(plain->word >> 24, 32u);
    EXPECT_EQ(ConstGetStreak(7)->textureFile, 85014u);
    EXPECT_EQ(ConstGetStreak(9)->width, 1.5f);
    EXPECT_EQ(ConstGetStreak(9)->word >> 24, 200u);
    EXPECT_EQ(ConstGetStreak(11)->width, 1.0f);
}
