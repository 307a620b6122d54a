// Item colours: the dye records as colour shifts and RGB colours, the packed
// legacy colour, the mixing of up to four dyes, and character creation's dye
// list.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Math.h"
#include "Const/ConstInt.h"

namespace {

// Turns an item's 32-bit colour value into the five floats of a ColorShift. Undyed values are
// unpacked from bit fields, while dyed values are read as dye numbers of four bits each. One dye
// in the lowest nibble goes straight through ConstDyeToShift; other dyed values go through RGB,
// are averaged, and are packed back into a temporary DyeRecord so that the same function finishes
// the work. Dye records come from the lookup the caller passes in, which ConstItemColorGet fixes
// to ConstItemGetDyeRecord.
constexpr float kPi = 3.14159265f;
constexpr float kByteToUnit = 0.003921569f;      // 1 / 255
constexpr float kByteToHalfUnit = 0.0019607844f;  // 1 / 510
constexpr float kHundredthTurn = 0.06283186f;
constexpr uint32_t kMaxDyes = 4;
constexpr uint32_t kLastDye = 13;

// One field of the packed legacy colour: bits [shift, shift + bits) spread
// evenly over min..max.
struct PackedField {
    uint32_t shift;
    uint32_t bits;
    float min;
    float step;
};
// Dividing by 2^bits - 1 makes the largest raw value land on max. Contrast has two bits over
// 0.5..1.25, so its step is 0.25 and raw 2 gives 1.0.
constexpr PackedField Field(uint32_t shift, uint32_t bits, float min, float max) {
    return {shift, bits, min, (max - min) / static_cast<float>((1u << bits) - 1)};
}
constexpr PackedField kBrightness = Field(14, 2, -0.25f, 0.0f);
constexpr PackedField kContrast = Field(12, 2, 0.5f, 1.25f);
constexpr PackedField kHue = Field(7, 5, 0.0f, 2.0f * kPi);
constexpr PackedField kSaturation = Field(2, 5, 0.0f, 2.214f);
constexpr PackedField kValue = Field(0, 2, 1.0f, 1.3f);

float Unpack(uint32_t value, const PackedField &f) {
    return static_cast<float>((value >> f.shift) & ((1u << f.bits) - 1)) * f.step + f.min;
}

// Clamps before the cast, since a rounded 256 would otherwise wrap to 0.
uint8_t ByteOf(float x) {
    const int32_t n = MathRoundToInt(x);
    return static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

// Only the dye column is kept, so a row's position in the data file is its index.
constexpr uint32_t kDyeChoices[] = {
#define DYE_CHOICE(place, dye) dye,
#include "Const/data/DyeChoice.inc"
#undef DYE_CHOICE
};
static_assert(sizeof kDyeChoices / sizeof kDyeChoices[0] == 8, "data/DyeChoice.inc: 8 rows");

}  // namespace

// Neutral bytes are 128 for brightness (0.0), 64 for contrast and saturation (1.0) and 128 for
// value (1.0). Hue 128 is half a turn, pi.
void ConstDyeToShift(const DyeRecord *dye, ColorShift *out) {
    ASSERT(dye && out);
    const uint8_t *d = dye->d;
    out->brightness = static_cast<float>(int32_t(d[0]) - 128) * kByteToUnit;
    out->contrast = static_cast<float>(4 * d[1]) / 256.0f;
    out->hue = static_cast<float>(2 * d[2]) * kPi / 256.0f;
    out->saturation = static_cast<float>(4 * d[3]) / 256.0f;
    out->value = static_cast<float>(2 * d[4]) / 256.0f;
}

void ConstDyeToRgb(const DyeRecord *dye, uint8_t out[3]) {
    ASSERT(dye && out);
    const uint8_t *d = dye->d;
    const float hue = static_cast<float>(d[2]) * kByteToUnit;
    const float s = static_cast<float>(d[3]) / 64.0f;
    const float saturation = s < 1.0f ? s : 1.0f;
    // Maps byte 0..255 to 0.25..0.75, so no dye comes out fully black or white.
    const float lightness = static_cast<float>(d[4]) * kByteToHalfUnit + 0.25f;
    float red, green, blue;
    ColorHslToRgb(&red, &green, &blue, hue, saturation, lightness);
    // Bytes are stored blue, green, red; Get reads mix[2] back as red, so both must change
    // together.
    out[0] = ByteOf(blue * 255.0f);
    out[1] = ByteOf(green * 255.0f);
    out[2] = ByteOf(red * 255.0f);
}

void ConstColorShiftFromBytes(int8_t h, int8_t s, int8_t v, float out[3]) {
    ASSERT(out);
    // A negative hue wraps by one turn: -25 becomes 75 hundredths, about 4.71 radians.
    out[0] = static_cast<float>(h < 0 ? h + 100 : h) * kHundredthTurn;
    out[1] = static_cast<float>(s) * 0.01f + 1.0f;
    out[2] = static_cast<float>(v) * 0.01f + 1.0f;
}

void IConstItemColor::Get(DyeSource dyes, uint32_t value, uint32_t flags, uint32_t variant, ColorShift *out) {
    ASSERT(out);
    if (!(flags & kConstItemFlagDyed)) {
        *out = {Unpack(value, kBrightness), Unpack(value, kContrast), Unpack(value, kHue), Unpack(value, kSaturation),
                Unpack(value, kValue)};
        return;
    }
    ASSERT(value != 0);
    if (variant >= kConstDyeVariantCount)
        variant = 1;
    // Skips the mixing path, which would raise contrast and saturation. A lone dye in a higher
    // nibble, such as 0x50, still takes that path with a count of 1.
    if (value >= 1 && value <= kLastDye) {
        ConstDyeToShift(dyes(value, variant), out);
        return;
    }
    // The value comes with item data from the game server: a value that
    // names more dyes than an item can hold mixes its first four, and one
    // that names none (only the unused nibbles 14 and 15) leaves the item's
    // colour unchanged, rather than ending the client.
    uint8_t colours[kMaxDyes * 3];
    uint32_t count = 0;
    uint32_t sum0 = 0;
    uint32_t sum1 = 0;
    // Reads from the lowest nibble up: 0x2A0 skips the 0, then takes dye 10 and dye 2. A repeated
    // dye is counted each time.
    for (uint32_t rest = value; rest != 0; rest >>= 4) {
        const uint32_t dye = rest & 15;
        if (dye == 0 || dye > kLastDye)
            continue;
        // Tested before the store, because colours has room for four dyes only.
        if (count == kMaxDyes) {
            LogPrintf(2, "Item colour 0x%08x names more than four dyes; the first four are mixed", value);
            break;
        }
        const DyeRecord *record = dyes(dye, variant);
        ConstDyeToRgb(record, &colours[count * 3]);
        // Brightness and contrast have no part in the RGB colour, so they are averaged separately.
        sum0 += record->d[0];
        sum1 += record->d[1];
        ++count;
    }
    // Must return before the divisions by count below.
    if (count == 0) {
        LogPrintf(2, "Item colour 0x%08x names no dye", value);
        ConstDyeToShift(&kConstDyeNeutral, out);
        return;
    }
    uint8_t mix[3];
    ColorAverage(count, colours, mix);
    float hue, saturation, lightness;
    ColorRgbToHsl(&hue, &saturation, &lightness, static_cast<float>(mix[2]) / 255.0f,
                  static_cast<float>(mix[1]) / 255.0f, static_cast<float>(mix[0]) / 255.0f);
    // Scales each part back to the bytes ConstDyeToShift expects: lightness 0.5 becomes about 128,
    // which it reads as a value of about 1.0. The mix gains 10 contrast steps and 0.1 saturation.
    const DyeRecord mixed = {{static_cast<uint8_t>(sum0 / count), static_cast<uint8_t>(10 + sum1 / count),
                              ByteOf(hue * 255.0f), ByteOf((saturation + 0.1f) * 63.75f), ByteOf(lightness * 255.0f)}};
    ConstDyeToShift(&mixed, out);
}

void ConstItemColorGet(uint32_t value, uint32_t flags, uint32_t variant, ColorShift *out) {
    IConstItemColor::Get(ConstItemGetDyeRecord, value, flags, variant, out);
}

// The flag decides which value means no colour, as the two encodings mark it differently.
uint32_t ConstItemColorIsNone(uint32_t value, uint32_t flags) {
    return (flags & kConstItemFlagDyed) ? value == 0 : value == kConstItemColorNone;
}

uint32_t ConstItemColorSlotMap(uint32_t index) {
    return index < 8 ? kDyeChoices[index] : 0;
}
