// The hair stylist's rules: the appearance word a choice makes, the size
// slider's field, keeping a value inside its option (with options that
// have no choices at all), the hair-colour rows' stand-in styles, and the
// Apply, cost and confirmation texts as tables.
#include <gtest/gtest.h>

#include "Client/Char/ChCliQuery.h"
#include "Game/Char/GmCharApi.h"

namespace {

uint32_t Field(uint32_t word, uint32_t field) {
    return ChCliAppearanceDecodeField(field, word);
}

TEST(HairStyleRules, ComposeReplacesTheChosenFieldsAndLeavesTheRest) {
    uint32_t base = 0;
    base |= ChCliAppearanceEncodeField(kHairFieldProfession, 3);
    base |= ChCliAppearanceEncodeField(kHairFieldFace, 4);
    base |= ChCliAppearanceEncodeField(kHairFieldHairColor, 5);
    base |= ChCliAppearanceEncodeField(kHairFieldHairStyle, 6);
    base |= ChCliAppearanceEncodeField(kHairFieldSkinColor, 7);
    const uint32_t word = HairStyleComposeOn(base, 12, 13, 14, 15, 8, 1);
    EXPECT_EQ(Field(word, kHairFieldHairStyle), 12u);
    EXPECT_EQ(Field(word, kHairFieldHairColor), 13u);
    EXPECT_EQ(Field(word, kHairFieldSkinColor), 14u);
    EXPECT_EQ(Field(word, kHairFieldFace), 15u);
    EXPECT_EQ(Field(word, kHairFieldSize), 0u);  // slider 8
    EXPECT_EQ(Field(word, kHairFieldGender), 1u);
    EXPECT_EQ(Field(word, kHairFieldProfession), 3u);
    // Values past their fields leave them; a second flip restores the gender.
    const uint32_t kept = HairStyleComposeOn(word, 64, 32, 32, 32, 16, 1);
    EXPECT_EQ(kept & ~ChCliAppearanceEncodeField(kHairFieldGender, 1), word & ~ChCliAppearanceEncodeField(kHairFieldGender, 1));
    EXPECT_EQ(Field(kept, kHairFieldGender), 0u);
    EXPECT_EQ(Field(HairStyleComposeOn(0, 64, 32, 32, 32, 0, 0), kHairFieldSize), 8u);  // slider 0
    for (uint32_t slider = 0; slider < kHairSizeCount; ++slider)
        EXPECT_EQ(HairStyleSliderOfSize(HairStyleSizeField(slider)), slider);
}

TEST(HairStyleRules, AValueWrapsPastTheLastAndClampsBeyondIt) {
    struct Row {
        uint32_t value, count, current, expected;
    };
    const Row rows[] = {
        {0, 5, 2, 0},           {4, 5, 2, 4},       {5, 5, 2, 0},  // one past the last: 0
        {6, 5, 2, 4},           {0xFFFFFFFF, 5, 2, 4},             // further, -1 too: the last
        {3, 0, 2, 2},           {0xFFFFFFFF, 0, 7, 7},             // no choices: kept
    };
    for (const Row &r : rows)
        EXPECT_EQ(HairStyleClampValue(r.value, r.count, r.current), r.expected) << r.value << " of " << r.count;
    EXPECT_EQ(HairStyleRandomValue(17, 5, 1), 2u);
    EXPECT_EQ(HairStyleRandomValue(17, 0, 1), 1u);  // never modulo 0
}

// The appearance word's profession comes from the server: one without
// table rows (0, or past 10) has no choices, and the stylist keeps every
// value rather than reach a last index of 0xFFFFFFFF or a modulo by 0.
TEST(HairStyleRules, AProfessionWithoutRowsHasNoChoicesAndKeepsItsValues) {
    for (uint32_t profession : {0u, 11u, 15u}) {
        const HairStyleCounts c = HairStyleCountsFor(profession, 0);
        EXPECT_EQ(c.face + c.hairColor + c.hairStyle + c.skinColor, 0u) << profession;
        EXPECT_EQ(c.size, 16u);
        EXPECT_EQ(HairStyleClampValue(0xFFFFFFFF, c.hairStyle, 4), 4u);
        EXPECT_EQ(HairStyleRandomValue(12345, c.face, 4), 4u);
    }
    for (uint32_t p = 1; p <= 10; ++p) {
        for (uint32_t g = 0; g <= 1; ++g) {
            const HairStyleCounts c = HairStyleCountsFor(p, g);
            EXPECT_TRUE(c.face && c.hairColor && c.hairStyle && c.skinColor) << p << "/" << g;
        }
    }
}

TEST(HairStyleRules, HairColourRowsShowAStyleThatLetsTheColourShow) {
    struct Row {
        uint32_t profession, gender, style, shown;
    };
    const Row rows[] = {
        {3, 0, 5, 3}, {3, 1, 5, 5}, {4, 0, 19, 15}, {1, 1, 20, 10}, {9, 0, 3, 2}, {9, 1, 3, 3}, {5, 0, 0, 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(HairStyleShownStyle(r.profession, r.gender, r.style), r.shown)
            << r.profession << "/" << r.gender << "/" << r.style;
}

TEST(HairStyleRules, ApplyCostAndConfirmationTexts) {
    struct Row {
        bool changed, genderBox;
        uint32_t r1, r2;
        bool enabled;
        uint32_t cost, feature;
    };
    const Row rows[] = {
        {false, false, 1, 1, false, 87541, 101},  // unchanged: Apply off, cost hidden
        {true, false, 1, 0, true, 87541, 101},
        {true, false, 0, 2, true, 87542, 102},    // only gender allowances left
        {true, false, 0, 0, true, 87541, 102},
        {true, true, 3, 0, true, 87542, 102},     // the gender box
    };
    for (const Row &r : rows) {
        const HairStyleCostView v = HairStyleCostRule(r.changed, r.genderBox, r.r1, r.r2);
        EXPECT_EQ(v.applyEnabled, r.enabled);
        EXPECT_EQ(v.costShown, r.changed);
        EXPECT_EQ(v.costText, r.cost);
        EXPECT_EQ(HairStyleApplyFeature(r.genderBox, r.r1), r.feature);
    }
    EXPECT_EQ(HairStyleInfoText(0, 0), 87739u);
    EXPECT_EQ(HairStyleInfoText(0, 1), 87540u);
    EXPECT_EQ(HairStyleConfirmText(101, 1, false), 87543u);
    EXPECT_EQ(HairStyleConfirmText(102, 1, false), 87544u);
    EXPECT_EQ(HairStyleConfirmText(102, 0, true), 87544u);  // the instance's own stylist
    EXPECT_EQ(HairStyleConfirmText(101, 0, false), 87741u);
}

}  // namespace
