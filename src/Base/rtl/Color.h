// Colour conversions between RGB and HSL (every channel a float in 0..1) and
// the averaging of byte colours, used where dyes are mixed and colour
// variants are derived.
//
// The thirds are the float constants 0.333333 and 0.666666 and the sixth is
// 0.16666667, not exact fractions: stored colours depend on those last bits.
#pragma once

#include <cstdint>

void ColorRgbToHsl(float *hue, float *saturation, float *lightness, float red, float green, float blue);
void ColorHslToRgb(float *red, float *green, float *blue, float hue, float saturation, float lightness);

// colours: count consecutive 3-byte colours. Per byte position the result is
// 255 minus the whole-number average of (255 - byte), that is the average
// taken up to the next whole number. REQUIRES: count >= 1.
void ColorAverage(uint32_t count, const uint8_t *colours, uint8_t out[3]);

// A colour adjustment of a texture, the five values in the order the
// graphics core applies them. The neutral shift is {0, 1, 0, 1, 1}.
struct ColorShift {
    float brightness;  // added; 0 = neutral
    float contrast;    // 1 = neutral
    float hue;         // rotation in radians; 0 = neutral
    float saturation;  // 1 = neutral
    float value;       // 1 = neutral
};
static_assert(sizeof(ColorShift) == 20, "five single-precision floats");
