// The hair stylist's rules: what the window's values make of the
// appearance word, how far each option goes for the character's
// profession and gender, and which texts the cost and the confirmation
// show.
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliQuery.h"
#include "Const/ConstApi.h"
#include "Game/Char/GmCharApi.h"

namespace {

constexpr uint32_t kProfessionFirst = 1, kProfessionLast = 10;

// Encoding all ones gives the bits the field covers. They are cleared first, so that a smaller
// value leaves no bits of the old one behind.
uint32_t SetField(uint32_t word, uint32_t field, uint32_t value) {
    return (word & ~ChCliAppearanceEncodeField(field, 0xFFFFFFFFu)) | ChCliAppearanceEncodeField(field, value);
}

// Styles that hide the hair's colour, and the style a colour row shows in
// their place.
struct ShownStyleRow {
    uint8_t profession, gender, style, shown;
};
// Keyed by profession, gender and style: a character of profession 4 and gender 0 with style 19 is
// shown with style 15. A style without a row is shown as itself.
constexpr ShownStyleRow kShownStyles[] = {
    {4, 0, 19, 15}, {3, 0, 0, 3},  {3, 0, 4, 3},  {3, 0, 5, 3},   {3, 0, 6, 3},  {3, 0, 7, 3},
    {3, 0, 8, 3},   {3, 0, 17, 3}, {3, 0, 18, 3}, {3, 0, 19, 3},  {3, 1, 4, 3},  {1, 0, 0, 3},
    {1, 0, 1, 3},   {1, 0, 21, 3}, {1, 1, 20, 10}, {2, 0, 17, 4}, {2, 0, 20, 4}, {2, 1, 22, 2},
    {10, 0, 1, 0},  {10, 1, 6, 3}, {8, 0, 2, 3},  {9, 0, 3, 2},
};

constexpr uint32_t kTextCost = 87541, kTextCostGender = 87542;
constexpr uint32_t kTextInfo = 87540, kTextInfoNone = 87739;
constexpr uint32_t kTextConfirm101 = 87543, kTextConfirm102 = 87544, kTextRefused = 87741;
constexpr uint32_t kFeatureStylist = 101, kFeatureStylistGender = 102;

}  // namespace

// The table lookups run only for professions 1 to 10. Any other gets no choices, which makes the
// clamp and the random pick keep the present values; the size does not depend on the profession.
HairStyleCounts HairStyleCountsFor(uint32_t profession, uint32_t gender) {
    if (profession < kProfessionFirst || profession > kProfessionLast)
        return HairStyleCounts{0, 0, 0, 0, kHairSizeCount};
    const uint32_t variant = gender & 1;
    return HairStyleCounts{
        ConstCharFeature0Total(profession, variant), ConstCharHairColorTotal(profession),
        ConstCharFeature2Total(profession, variant), ConstCharSkinColorTotal(profession), kHairSizeCount};
}

// A value outside its field's range leaves that field as it is in base, so callers pass all ones
// for "keep". The gender is flipped relative to base, not set.
uint32_t HairStyleComposeOn(uint32_t base, uint32_t style, uint32_t colour, uint32_t skin, uint32_t face, uint32_t size,
                            uint32_t flipGender) {
    uint32_t word = base;
    if (style < 64)
        word = SetField(word, kHairFieldHairStyle, style);
    if (colour < 32)
        word = SetField(word, kHairFieldHairColor, colour);
    if (skin < 32)
        word = SetField(word, kHairFieldSkinColor, skin);
    if (face < 32)
        word = SetField(word, kHairFieldFace, face);
    if (size < kHairSizeCount)
        word = SetField(word, kHairFieldSize, HairStyleSizeField(size));
    if (flipGender)
        word = SetField(word, kHairFieldGender, ChCliAppearanceDecodeField(kHairFieldGender, word) ^ 1);
    return word;
}

// The slider's middle is field 0, and lower positions wrap within four bits: 8 gives 0, 15 gives 7
// and 0 gives 8. Taking 8 away modulo 16 undoes itself, hence the same formula for the way back.
uint32_t HairStyleSizeField(uint32_t slider) { return (slider - 8) & 0xF; }
uint32_t HairStyleSliderOfSize(uint32_t field) { return (field - 8) & 0xF; }

// One step past the end goes round to the start, anything further stops at the last: with 10
// choices, 10 gives 0 and 11 gives 9.
uint32_t HairStyleClampValue(uint32_t value, uint32_t count, uint32_t current) {
    // An option without choices has no last index: it keeps its value
    // rather than wrap to 0xFFFFFFFF.
    if (!count)
        return current;
    if (value == count)
        return 0;
    return value > count ? count - 1 : value;
}

uint32_t HairStyleRandomValue(uint32_t random, uint32_t count, uint32_t current) {
    return count ? random % count : current;
}

uint32_t HairStyleShownStyle(uint32_t profession, uint32_t gender, uint32_t style) {
    for (const ShownStyleRow &row : kShownStyles) {
        if (row.profession == profession && row.gender == gender && row.style == style)
            return row.shown;
    }
    return style;
}

// The gender text also appears without the box when only that allowance is left, as with r1 = 0
// and r2 = 3. Apply follows the change alone; a lack of allowance is met later by
// HairStyleConfirmText.
HairStyleCostView HairStyleCostRule(bool changed, bool genderBox, uint32_t r1, uint32_t r2) {
    const bool genderCost = genderBox || (r1 == 0 && r2 > 0);
    return HairStyleCostView{changed, changed, genderCost ? kTextCostGender : kTextCost};
}

// With both allowances at 0 this still names 102, and its count of 0 then leads to the refusal.
uint32_t HairStyleApplyFeature(bool genderBox, uint32_t r1) {
    return genderBox || r1 == 0 ? kFeatureStylistGender : kFeatureStylist;
}

uint32_t HairStyleInfoText(uint32_t r1, uint32_t r2) { return r1 || r2 ? kTextInfo : kTextInfoNone; }

// The instance flag lifts the need for an allowance: with it set, a count of 0 still gets the
// question.
uint32_t HairStyleConfirmText(uint32_t feature, uint32_t left, bool instanceFlagC) {
    if (!instanceFlagC && left == 0)
        return kTextRefused;
    return feature == kFeatureStylist ? kTextConfirm101 : kTextConfirm102;
}
