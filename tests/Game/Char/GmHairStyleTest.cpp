// The hair stylist over the stylist fixture: the own look is an appearance
// word built field by field, the allowances and the instance flag are the
// test's, the confirmation box is answered as its first button answers,
// and what the window sends is read as the character client sends it (91).
#include "GmStylistFixture.h"

#include "Client/Char/ChCliQuery.h"

namespace gm_hair_test {

using namespace gm_stylist_test;

uint32_t Field(uint32_t word, uint32_t field) { return ChCliAppearanceDecodeField(field, word); }

// An appearance word of these fields.
uint32_t Look(uint32_t profession, uint32_t gender, uint32_t style, uint32_t colour = 0, uint32_t face = 0,
              uint32_t skin = 0, uint32_t sizeField = 0) {
    return ChCliAppearanceEncodeField(kHairFieldProfession, profession) |
           ChCliAppearanceEncodeField(kHairFieldGender, gender) | ChCliAppearanceEncodeField(kHairFieldHairStyle, style) |
           ChCliAppearanceEncodeField(kHairFieldHairColor, colour) | ChCliAppearanceEncodeField(kHairFieldFace, face) |
           ChCliAppearanceEncodeField(kHairFieldSkinColor, skin) | ChCliAppearanceEncodeField(kHairFieldSize, sizeField);
}

class HairStyle : public StylistFixture {
protected:
    void Open() {
        window = FrCreate(parent, 0x20, 33, HairStyleProc, 0, u"HairStyle");
        ASSERT_TRUE(window);
        Place(window, {100, 80}, {720, 560});
    }
    HFrame Row(uint32_t picker, uint32_t i) const { return RowOf(Child(picker), i); }
    void Pick(uint32_t picker, uint32_t i) {
        ASSERT_TRUE(Row(picker, i)) << "row " << i;
        Click(Row(picker, i));
    }
    void Notify(uint32_t child, uint32_t code, uintptr_t data = 0) {
        FrNotifyParent(Child(child), code, data, nullptr);
        Frame();
    }
    void ToggleGender() { Click(Child(kHairStyleGenderBox)); }
    // The preview's look: the word the window would send.
    uint32_t PreviewLook() { return DollOf(Child(kHairStylePreview)).appearance; }
    bool CostShown() const { return FrIsVisible(Child(kHairStyleCostText)) != 0; }
    bool ApplyOn() const { return FrIsEnabled(Child(kHairStyleApply)) != 0; }
};

// Nothing differs at first; a different style turns Apply and the cost on,
// the own style again off; the gender box alone turns them on with 87542.
TEST_F(HairStyle, ApplyAndTheCostFollowWhatDiffersFromTheOwnLook) {
    world.ownLook = Look(3, 0, 2, 1, 1, 0, 0);
    world.left = {{101, 1}};
    Open();
    EXPECT_FALSE(ApplyOn());
    EXPECT_FALSE(CostShown());
    EXPECT_EQ(Text(Child(kHairStyleInfoText)), std::u16string(TextEncodeIdParams(87540, {{1, 1}, {2, 0}})));
    EXPECT_EQ(PreviewLook(), world.ownLook);

    Pick(kHairStyleStylePicker, 3);
    EXPECT_TRUE(ApplyOn());
    EXPECT_TRUE(CostShown());
    EXPECT_EQ(Text(Child(kHairStyleCostText)), std::u16string(TextEncodeId(87541)));
    EXPECT_EQ(Field(PreviewLook(), kHairFieldHairStyle), 3u);
    Pick(kHairStyleStylePicker, 2);
    EXPECT_FALSE(ApplyOn());
    EXPECT_FALSE(CostShown());

    ToggleGender();
    EXPECT_TRUE(ApplyOn());
    EXPECT_EQ(Text(Child(kHairStyleCostText)), std::u16string(TextEncodeId(87542)));
    EXPECT_EQ(Field(PreviewLook(), kHairFieldGender), 1u);
}

// Apply asks to confirm when an allowance is left (or in an instance with
// flag C) and names the allowance; without one it only refuses, and its
// button sends nothing. Confirmed, the word goes with the slider's size
// (slider 8: field 0; slider 0: field 8).
TEST_F(HairStyle, ApplyConfirmsAsTheAllowancesSayAndSendsTheComposedWord) {
    struct Case {
        uint32_t r1, r2, flagC;
        bool gender;
        uint32_t text;
        bool sends;
    } cases[] = {
        {1, 0, 0, false, 87543, true},  {0, 2, 0, false, 87544, true},  {0, 0, 0, false, 87741, false},
        {0, 0, 1, false, 87544, true},  {3, 0, 0, true, 87741, false},  {3, 1, 0, true, 87544, true},
    };
    for (const Case &c : cases) {
        world.ownLook = Look(3, 0, 2, 1, 1, 0, 0);
        world.left = {{101, c.r1}, {102, c.r2}};
        world.flagC = c.flagC;
        world.sent.clear();
        Open();
        Notify(kHairStyleSizeSlider, 7, 0);
        if (c.gender)
            ToggleGender();
        Click(Child(kHairStyleApply));
        const HFrame box = Child(kHairStyleConfirm);
        ASSERT_TRUE(box);
        EXPECT_EQ(Text(CtlViewGetContent(FrGetChild(box, 1))), std::u16string(TextEncodeId(c.text))) << c.r1 << c.r2;
        FrNotifyParent(box, 11, 0, nullptr);
        Frame();
        if (c.sends) {
            const uint32_t want = Look(3, c.gender ? 1 : 0, 2, 1, 1, 0, 8);
            EXPECT_EQ(world.sent, (std::vector<Sent>{{91, {want}}}));
            EXPECT_FALSE(FrIsValid(window)) << "a confirmed change closes the window";
        } else {
            EXPECT_TRUE(world.sent.empty()) << "the refusal's button sends nothing";
            FrDestroy(window);
        }
        Frame();
    }
}

TEST_F(HairStyle, TheSizeSliderMiddleIsFieldZero) {
    world.ownLook = Look(3, 0, 2, 0, 0, 0, 8);  // field 8: slider 0
    Open();
    EXPECT_EQ(CtlSliderGetValue(Child(kHairStyleSizeSlider)), 0);
    Notify(kHairStyleSizeSlider, 8, 8);
    EXPECT_EQ(Field(PreviewLook(), kHairFieldSize), 0u);
    EXPECT_TRUE(ApplyOn());
}

// The hair-colour rows show a stand-in style where the own style hides the
// colour: profession 3, gender 0, style 5 shows style 3 in every row.
TEST_F(HairStyle, HairColourRowsShowTheStandInStyle) {
    world.ownLook = Look(3, 0, 5);
    Open();
    const HFrame picker = Child(kHairStyleColorPicker);
    const uint32_t rows = RowsOf(picker);
    ASSERT_EQ(rows, HairStyleCountsFor(3, 0).hairColor);
    ASSERT_GT(rows, 1u);
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t word = DollOf(RowOf(picker, i)).appearance;
        EXPECT_EQ(Field(word, kHairFieldHairStyle), 3u) << i;
        EXPECT_EQ(Field(word, kHairFieldHairColor), i);
    }
    const uint32_t styleRow = DollOf(Row(kHairStyleStylePicker, 5)).appearance;
    EXPECT_EQ(Field(styleRow, kHairFieldHairStyle), 5u) << "the style rows show their own style";
}

// A profession the tables have no rows for: no picker rows, Random keeps
// every value, nothing to apply.
TEST_F(HairStyle, AnOptionWithoutChoicesHasNoRowsAndRandomLeavesIt) {
    world.ownLook = Look(0, 0, 7, 3, 2, 1, 0);
    Open();
    for (uint32_t picker : {kHairStyleStylePicker, kHairStyleColorPicker, kHairStyleFacePicker, kHairStyleSkinPicker})
        EXPECT_EQ(RowsOf(Child(picker)), 0u) << picker;
    world.randoms = {5, 6, 7, 8};
    Click(Child(kHairStyleRandom));
    EXPECT_EQ(PreviewLook(), world.ownLook);
    EXPECT_FALSE(ApplyOn());
}

// Random takes each option's value modulo its count.
TEST_F(HairStyle, RandomPicksWithinEachCount) {
    world.ownLook = Look(3, 0, 0);
    const HairStyleCounts c = HairStyleCountsFor(3, 0);
    ASSERT_TRUE(c.face && c.hairColor && c.hairStyle && c.skinColor);
    world.randoms = {c.face + 1, c.hairColor * 2 + 1, c.hairStyle + 2, c.skinColor * 3};
    Open();
    Click(Child(kHairStyleRandom));
    const uint32_t word = PreviewLook();
    EXPECT_EQ(Field(word, kHairFieldFace), 1u % c.face);
    EXPECT_EQ(Field(word, kHairFieldHairColor), 1u % c.hairColor);
    EXPECT_EQ(Field(word, kHairFieldHairStyle), 2u % c.hairStyle);
    EXPECT_EQ(Field(word, kHairFieldSkinColor), 0u);
}

// After a gender switch a value past the new last index is clamped to it,
// one exactly past becomes 0.
TEST_F(HairStyle, AGenderSwitchKeepsValuesInsideTheNewRanges) {
    uint32_t profession = 0, big = 0, small = 0;
    for (uint32_t p = 1; p <= 10 && !profession; ++p) {
        const uint32_t a = HairStyleCountsFor(p, 0).hairStyle, b = HairStyleCountsFor(p, 1).hairStyle;
        if (a > b + 1 && b > 0) {
            profession = p;
            big = a;
            small = b;
        }
    }
    ASSERT_NE(profession, 0u) << "some profession has fewer styles for one gender";
    struct Case {
        uint32_t style, want;
    } cases[] = {{small, 0}, {big - 1, small - 1}, {small - 1, small - 1}};
    for (const Case &c : cases) {
        world.ownLook = Look(profession, 0, c.style);
        Open();
        ToggleGender();
        EXPECT_EQ(Field(PreviewLook(), kHairFieldHairStyle), c.want) << c.style;
        EXPECT_EQ(RowsOf(Child(kHairStyleStylePicker)), small);
        FrDestroy(window);
        Frame();
    }
}

}  // namespace gm_hair_test
