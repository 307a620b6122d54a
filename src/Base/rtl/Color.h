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
