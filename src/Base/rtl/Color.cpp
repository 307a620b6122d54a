/*
 * Converts colours between RGB and HSL and averages byte colours. ColorRgbToHsl measures the hue
 * as an offset from the third of the circle that belongs to the largest channel; ColorHslToRgb
 * goes back by evaluating one piecewise curve, Channel, at three hues a third apart. Both
 * directions bring hues back into range with Wrap.
 */
#include "Base/rtl/Color.h"

#include <cstddef>

#include "Base/rtl/ExeBase.h"

namespace {

constexpr float kOneThird = 0.333333f;
constexpr float kTwoThirds = 0.666666f;
constexpr float kOneSixth = 0.16666667f;

// Adds or subtracts a single turn, which is enough while the hue passed in lies in 0..1. Exactly
// 1.0 stays 1.0.
float Wrap(float t) {
    if (t < 0.0f)
        return t + 1.0f;
    if (t > 1.0f)
        return t - 1.0f;
    return t;
}

float Channel(float p, float q, float t) {
    t = Wrap(t);
    float v;
    if (6.0f * t < 1.0f)
        v = p + (q - p) * 6.0f * t;
    else if (2.0f * t < 1.0f)
        v = q;
    else if (3.0f * t < 2.0f)
        v = p + (q - p) * (kTwoThirds - t) * 6.0f;
    else
        v = p;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

void ColorRgbToHsl(float *hue, float *saturation, float *lightness, float red, float green, float blue) {
    float max = red > green ? red : green;
    max = max > blue ? max : blue;
    float min = red < green ? red : green;
    min = min < blue ? min : blue;
    float l = (max + min) * 0.5f;
    *lightness = l;
    float d = max - min;
    // A grey has no hue, and d is a divisor below.
    if (d == 0.0f) {
        *hue = 0.0f;
        *saturation = 0.0f;
        return;
    }
    *saturation = l < 0.5f ? d / (max + min) : d / (2.0f - max - min);
    // The halves cancel in the differences below. Pure green gives dr = db = 0.667, so the hue is
    // one third.
    float dr = ((max - red) * kOneSixth + d * 0.5f) / d;
    float dg = ((max - green) * kOneSixth + d * 0.5f) / d;
    float db = ((max - blue) * kOneSixth + d * 0.5f) / d;
    float h;
    if (red == max)
        h = db - dg;
    else if (green == max)
        h = kOneThird + dr - db;
    else
        h = kTwoThirds + dg - dr;
    *hue = Wrap(h);
}

void ColorHslToRgb(float *red, float *green, float *blue, float hue, float saturation, float lightness) {
    if (saturation == 0.0f) {
        *red = *green = *blue = lightness;
        return;
    }
    float q = lightness < 0.5f ? lightness * (saturation + 1.0f) : lightness + saturation - lightness * saturation;
    float p = 2.0f * lightness - q;
    *red = Channel(p, q, hue + kOneThird);
    *green = Channel(p, q, hue);
    *blue = Channel(p, q, hue - kOneThird);
}

void ColorAverage(uint32_t count, const uint8_t *colours, uint8_t out[3]) {
    ASSERT(count >= 1);
    for (uint32_t c = 0; c < 3; ++c) {
        uint64_t sum = 0;
        for (uint32_t i = 0; i < count; ++i)
            sum += 255u - colours[size_t(i) * 3 + c];
        // Example: bytes 10 and 11 sum to 245 + 244 = 489, 489 / 2 truncates to 244, and the
        // result is 11.
        out[c] = static_cast<uint8_t>(255u - sum / count);
    }
}
