// Team colours, tabard colours, dye records as shifts and colours, and item
// colours, the dye mixes on fixture records.
#include <cmath>
#include <cstring>

#include "Base/rtl/Color.h"
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "TestSupport/TestSupport.h"

namespace {

// Checks the conversions that turn team numbers, tabard bytes, dye records and packed item values
// into a ColorShift or plain colour bytes. Dye mixing takes its record lookup as a function
// argument, so MixRecords and VariantRecords can feed it known records, with Mixed and Same as
// shorthands for running and comparing mixes. Exact results are compared without tolerance, while
// those that pass through rounding or a hue conversion get a small one. The last two tests read
// the program's own dye table and adapt to whether its data is supplied.
constexpr float kPi = 3.14159265f;

// Copies the float's bit pattern, so a test can pin the last bits of a result. memcpy avoids
// reading a float through an integer pointer, which the language does not allow.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// With the default tolerance of 0 a field must match exactly; callers pass a tolerance where the
// expected value is itself rounded.
void ExpectShift(const ColorShift &s, float brightness, float contrast, float hue, float saturation, float value,
                 float tolerance = 0.0f) {
    EXPECT_NEAR(s.brightness, brightness, tolerance);
    EXPECT_NEAR(s.contrast, contrast, tolerance);
    EXPECT_NEAR(s.hue, hue, tolerance);
    EXPECT_NEAR(s.saturation, saturation, tolerance);
    EXPECT_NEAR(s.value, value, tolerance);
}

// Fixture dye records of variant 0 (see tests/Const/dye_mix.py); other dyes
// are neutral.
const DyeRecord *MixRecords(uint32_t dye, uint32_t) {
    // The bytes are brightness, contrast, hue, saturation and value. The neutral levels are 128,
    // 64, 0, 64 and 128.
    static const DyeRecord records[4] = {
        kConstDyeNeutral, {{140, 70, 20, 60, 120}}, {{100, 50, 170, 40, 150}}, {{128, 64, 85, 64, 100}}};
    return dye < 4 ? &records[dye] : &kConstDyeNeutral;
}

// A record that tells its variant by its brightness byte.
const DyeRecord *VariantRecords(uint32_t, uint32_t variant) {
    // Static, so the returned pointer stays valid after the call.
    static DyeRecord records[50];
    EXPECT_LT(variant, 50u);
    records[variant] = {{static_cast<uint8_t>(variant), 64, 0, 64, 128}};
    return &records[variant];
}

ColorShift Mixed(uint32_t value, uint32_t variant = 0) {
    // Passes the dyed flag, so the value is read as a row of four-bit dye numbers and not as a
    // packed colour.
    ColorShift s{};
    IConstItemColor::Get(MixRecords, value, kConstItemFlagDyed, variant, &s);
    return s;
}

// Compares the raw bytes, which is stricter than comparing the floats: 0.0 and -0.0 would count as
// different.
bool Same(const ColorShift &a, const ColorShift &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(ConstColors, TeamColoursNamesAndShifts) {
    uint32_t c = 0;
    ConstTeamGetColor(&c, 1);
    EXPECT_EQ(c, 0xFF0000FFu);
    ConstTeamGetColor2(&c, 2);
    EXPECT_EQ(c, 0xFFFF9999u);
    ConstTeamGetColor2(&c, 6);
    EXPECT_EQ(c, 0xFF99FF99u);
    ConstTeamGetColor(&c, 9);
    EXPECT_EQ(c, 0xFF606060u) << "teams above 7 take team 7's grey";
    ConstTeamGetColor2(&c, 200);
    EXPECT_EQ(c, 0xFFCCCCCCu);
    EXPECT_EQ(ConstTeamGetNameId(1), 2174u);
    EXPECT_EQ(ConstTeamGetNameId(7), 2180u);
    EXPECT_EQ(ConstTeamGetNameId(8), 2180u);
    ExpectShift(*ConstTeamGetColorRecord(3), 0.0f, 1.0f, 1.05f, 1.18f, 1.08f);
    ExpectShift(*ConstTeamGetColorRecord(5), 0.0f, 1.0f, 4.68f, 0.66f, 1.09f);
    // Compares pointers: team 12 gets the very record of team 7, not an equal copy.
    EXPECT_EQ(ConstTeamGetColorRecord(12), ConstTeamGetColorRecord(7));
    // Only the lower end is a precondition. Team 0 asserts, while numbers above 7 are accepted.
    EXPECT_ASSERTS(ConstTeamGetColor(&c, 0));
    EXPECT_ASSERTS(ConstTeamGetNameId(0));
    EXPECT_ASSERTS(ConstTeamGetColorRecord(0));
    EXPECT_ASSERTS(ConstTeamGetColor(nullptr, 1));
}

TEST(ConstColors, TabardBytesPackAndShadesSpanTheHuesRange) {
    // The hue is the high four bits and the shade the low four: 4 and 15 pack to 0x4F, and 0xA3
    // unpacks to 10 and 3.
    EXPECT_EQ(ConstTabardColorPack({4, 15}), 0x4Fu);
    const TabardColor t = ConstTabardColorUnpack(0xA3);
    EXPECT_EQ(t.hue, 10u);
    EXPECT_EQ(t.shade, 3u);
    EXPECT_ASSERTS(ConstTabardColorPack({16, 0}));
    EXPECT_ASSERTS(ConstTabardColorPack({0, 16}));
    EXPECT_ASSERTS(ConstTabardColorUnpack(256));

    ColorShift s{};
    ConstTabardColorGetShift({4, 0}, &s);
    // Shade 0 gives the low end of the hue's brightness range and shade 15 the high end. For hue 4
    // that runs from -1 to about 0.1, while the value stays at 0.2.
    ExpectShift(s, -1.0f, 1.0f, 1.41f, 1.0f, 0.2f);
    ConstTabardColorGetShift({4, 15}, &s);
    // The extended-precision result, 8 units above the float nearest 0.1;
    // single-precision steps would give 0x3DCCCCD0.
    EXPECT_EQ(Bits(s.brightness), 0x3DCCCCD5u);
    EXPECT_EQ(s.value, 0.2f);
    ConstTabardColorByteGetShift(0x9F, &s);
    ExpectShift(s, 0.0f, 1.0f, 3.84f, 0.9f, 0.8f, 1e-6f);
    ConstTabardColorByteGetShift(0xF0, &s);
    ExpectShift(s, -0.2f, 1.0f, 0.0f, 0.0f, 1.0f);
    ConstTabardColorByteGetShift(0x6A, &s);  // hue 6: 0.1..0.5, shade 10
    // The range is divided by 15, the highest shade, so shade 10 gives 0.1 + 0.4 * 10 / 15, about
    // 0.367.
    EXPECT_NEAR(s.brightness, 0.1f + 0.4f * 10.0f / 15.0f, 1e-6f);
    EXPECT_ASSERTS(ConstTabardColorGetShift({0, 0}, nullptr));
    EXPECT_ASSERTS(ConstTabardColorByteGetShift(0x100, &s));
}

TEST(ConstColors, DyeRecordsAsShifts) {
    ColorShift s{};
    ConstDyeToShift(&kConstDyeNeutral, &s);
    ExpectShift(s, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    const DyeRecord r = {{0, 255, 128, 32, 255}};
    ConstDyeToShift(&r, &s);
    // Brightness is (0 - 128) / 255, contrast 255 / 64, hue 128 / 256 of a turn, saturation 32 /
    // 64 and value 255 / 128.
    ExpectShift(s, -128 * 0.003921569f, 3.984375f, kPi, 0.5f, 1.9921875f, 1e-6f);
}

TEST(ConstColors, DyeRecordsAsColoursAgreeWithPythonsHls) {
    // From tests/Const/dye_rgb.py: d2, d3, d4, then blue, green, red.
    const int cases[][6] = {
        {0, 64, 128, 0, 0, 255},         {0, 0, 128, 128, 128, 128},     {85, 64, 128, 0, 255, 0},
        {170, 64, 128, 255, 0, 0},       {43, 32, 200, 118, 209, 208},   {128, 255, 0, 128, 126, 0},
        {200, 48, 255, 239, 143, 211},   {255, 64, 64, 0, 0, 192},       {12, 20, 90, 75, 94, 143},
        {230, 100, 180, 172, 53, 255},   {60, 63, 127, 2, 253, 149},     {150, 5, 30, 85, 78, 73},
    };
    for (const auto &c : cases) {
        // Only hue, saturation and value vary; brightness and contrast stay 0 throughout. Hue 85
        // is about a third of 256 and comes out as pure green, hue 170 as pure blue.
        const DyeRecord r = {{0, 0, uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])}};
        uint8_t out[3] = {};
        ConstDyeToRgb(&r, out);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c[3 + k], 1) << c[0] << " " << c[1] << " " << c[2] << " channel " << k;
    }
}

TEST(ConstColors, TintFromThreeSignedBytes) {
    float out[3];
    ConstColorShiftFromBytes(0, 0, 0, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 1.0f);
    ConstColorShiftFromBytes(-1, -100, 127, out);
    EXPECT_FLOAT_EQ(out[0], 99 * 0.06283186f) << "a negative hue wraps by a whole turn of 100";
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out[2], 2.27f);
    // The first byte counts hundredths of a turn, so 50 is half a turn. The other two are
    // percentages added to 1: 20 gives 1.2 and -20 gives 0.8.
    ConstColorShiftFromBytes(50, 20, -20, out);
    EXPECT_FLOAT_EQ(out[0], kPi);
    EXPECT_FLOAT_EQ(out[1], 1.2f);
    EXPECT_FLOAT_EQ(out[2], 0.8f);
}

TEST(ConstItemColors, PackedLegacyColours) {
    ColorShift s{};
    ConstItemColorGet(0, 0, 0, &s);
    ExpectShift(s, -0.25f, 0.5f, 0.0f, 0.0f, 1.0f);
    // All bits set puts each field at its top: brightness and contrast at step 3 of 3, hue and
    // saturation at step 31 of 31, value at step 3 of 3. Contrast is then 0.5 + 3 * 0.25 and value
    // 1 + 3 * 0.1.
    ConstItemColorGet(0xFFFF, 0, 0, &s);
    ExpectShift(s, 0.0f, 1.25f, 2 * kPi, 2.214f, 1.3f, 1e-6f);
    // The value that stands for no colour decodes to (nearly) nothing.
    ConstItemColorGet(kConstItemColorNone, 0, 0, &s);
    // Saturation has 31 steps up to 2.214, and none of them is exactly 1. Step 14 comes to about
    // 0.9999.
    ExpectShift(s, 0.0f, 1.0f, 0.0f, 14 * 2.214f / 31, 1.0f, 1e-6f);
    // Fields one step up each: brightness, contrast, hue, saturation, value.
    ConstItemColorGet(1u << 14 | 1u << 12 | 1u << 7 | 1u << 2 | 1u, 0, 99, &s);
    // The variant 99 has no influence here, since the dyed flag is not set.
    ExpectShift(s, -0.25f + 0.25f / 3, 0.75f, 2 * kPi / 31, 2.214f / 31, 1.1f, 1e-6f);
}

TEST(ConstItemColors, NoneAndTheDyeList) {
    // Which value means no colour depends on the flag: 0 for a dyed item, kConstItemColorNone
    // otherwise. Without the flag, 0 is a real packed colour.
    EXPECT_EQ(ConstItemColorIsNone(0, kConstItemFlagDyed), 1u);
    EXPECT_EQ(ConstItemColorIsNone(kConstItemColorNone, 0), 1u);
    EXPECT_EQ(ConstItemColorIsNone(0, 0), 0u);
    EXPECT_EQ(ConstItemColorIsNone(kConstItemColorNone, kConstItemFlagDyed), 0u);
    // Slot 0 stands for dye 9 and slots 1 to 7 for dyes 2 to 8. Slots beyond the list answer 0.
    const uint32_t list[] = {9, 2, 3, 4, 5, 6, 7, 8};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(ConstItemColorSlotMap(i), list[i]);
    EXPECT_EQ(ConstItemColorSlotMap(8), 0u);
    EXPECT_EQ(ConstItemColorSlotMap(0xFFFFFFFF), 0u);
}

TEST(ConstItemColors, OneDyeTakesItsRecordAndTheVariantFallsBackToOne) {
    ColorShift s{};
    IConstItemColor::Get(VariantRecords, 3, kConstItemFlagDyed, 49, &s);
    EXPECT_FLOAT_EQ(s.brightness, (49 - 128) * 0.003921569f);
    IConstItemColor::Get(VariantRecords, 3, kConstItemFlagDyed, 77, &s);
    EXPECT_FLOAT_EQ(s.brightness, (1 - 128) * 0.003921569f) << "variant 77 reads variant 1";
    ColorShift direct{};
    // A value that is just one dye number skips the mixing, so it must equal the record's own
    // shift to the last bit.
    ConstDyeToShift(MixRecords(2, 0), &direct);
    EXPECT_TRUE(Same(Mixed(2), direct));
    // With the dyed flag, 0 means no colour, and Get asserts on it; callers have to rule that
    // value out first.
    EXPECT_ASSERTS(IConstItemColor::Get(MixRecords, 0, kConstItemFlagDyed, 0, &s));
    EXPECT_ASSERTS(IConstItemColor::Get(MixRecords, 1, kConstItemFlagDyed, 0, nullptr));
}

TEST(ConstItemColors, DyesMixSubtractivelyIntoARebuiltRecord) {
    // From tests/Const/dye_mix.py (Python's HLS in double precision): the
    // rebuilt record of each mix.
    struct Case {
        uint32_t value;
        DyeRecord record;
    };
    // Brightness and contrast are averages cut to whole numbers, with 10 added to the contrast.
    // For 0x321 brightness is (140 + 100 + 128) / 3 = 122, and contrast is (70 + 50 + 64) / 3 + 10
    // = 71.
    const Case cases[] = {
        {0x1E, {{140, 80, 20, 66, 124}}},    // one dye, 14 skipped: still mixed (contrast + 10)
        {0x21, {{120, 70, 242, 22, 122}}},   {0x321, {{122, 71, 66, 26, 105}}},
        {0x32, {{114, 67, 112, 47, 90}}},
    };
    for (const Case &c : cases) {
        ColorShift expected{};
        ConstDyeToShift(&c.record, &expected);
        // Python's and the program's conversions may differ by one in a byte.
        const ColorShift s = Mixed(c.value);
        EXPECT_EQ(s.brightness, expected.brightness) << std::hex << c.value;
        EXPECT_EQ(s.contrast, expected.contrast) << std::hex << c.value;
        // Each tolerance is one step of the byte behind the field: 1/256 of a turn for hue, 1/64
        // for saturation and 1/128 for value.
        EXPECT_NEAR(s.hue, expected.hue, 2 * kPi / 256 + 1e-6f) << std::hex << c.value;
        EXPECT_NEAR(s.saturation, expected.saturation, 4.0f / 256 + 1e-6f) << std::hex << c.value;
        EXPECT_NEAR(s.value, expected.value, 2.0f / 256 + 1e-6f) << std::hex << c.value;
    }
    // Order, the unused nibbles 0, 14 and 15, and the variant past 49 change
    // nothing.
    EXPECT_TRUE(Same(Mixed(0x21), Mixed(0x12)));
    // Read from the lowest four bits, 0xF0E201 is 1, 0, 2, 14, 0, 15, which leaves dyes 1 and 2.
    EXPECT_TRUE(Same(Mixed(0x21), Mixed(0xF0E201)));
    EXPECT_TRUE(Same(Mixed(0x1E), Mixed(0xF1)));
    EXPECT_TRUE(Same(Mixed(0x1E), Mixed(0x1E, 77)));
}

TEST(ConstItemColors, ServerValuesWithMoreThanFourDyesOrNoneDoNotStopTheClient) {
    LogCapture log;
    // The first four from the lowest nibble: 3, 2, 1, 3.
    EXPECT_TRUE(Same(Mixed(0x23123), Mixed(0x3123)));
    // Eight dye numbers are cut to the first four without an assert; the log line is looked for at
    // the end of the test.
    EXPECT_TRUE(Same(Mixed(0x11111111), Mixed(0x1111)));
    ColorShift neutral{};
    ConstDyeToShift(&kConstDyeNeutral, &neutral);
    EXPECT_TRUE(Same(Mixed(0xEF), neutral)) << "no dye named: no colour change";
    EXPECT_TRUE(Same(Mixed(14), neutral));
    EXPECT_TRUE(Same(Mixed(15), neutral));
    EXPECT_NE(log.Take().find("more than four dyes"), std::string::npos);
}

TEST(ConstItemColors, DyeTableBounds) {
    // Valid dyes are 1 to 13 and valid variants 0 to 49.
    EXPECT_ASSERTS(ConstItemGetDyeRecord(0, 0));
    EXPECT_ASSERTS(ConstItemGetDyeRecord(14, 0));
    EXPECT_ASSERTS(ConstItemGetDyeRecord(1, 50));
    // Only when no record at all is supplied is it certain that this one must be neutral.
    if (IConstItem::DyeStatus().supplied == 0) {
        const DyeRecord *r = ConstItemGetDyeRecord(13, 49);
        EXPECT_EQ(std::memcmp(r, &kConstDyeNeutral, sizeof *r), 0) << "a record not supplied is neutral";
    }
}

TEST(ConstItemColors, EveryDyeRecordIsSupplied) {
    // A partly supplied table skips as well, because its gaps read as neutral and would fail the
    // loop below.
    if (IConstItem::DyeStatus().supplied < IConstItem::DyeStatus().total)
        GTEST_SKIP() << "constant data not supplied";
    for (uint32_t dye = 1; dye <= 13; ++dye)
        EXPECT_NE(std::memcmp(ConstItemGetDyeRecord(dye, 0), &kConstDyeNeutral, sizeof(DyeRecord)), 0) << dye;
}
