// The progress bars' rules: easing, colour fades, the flash spring, the
// status styles and the geometry of textured bars and their marks.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Base/rtl/ExeBase.h"
#include "Ui/Controls/UiCtlProgressApi.h"

namespace {

// Halves go up, also below zero: -2.5 gives -2, where std::round would give -3.
float Round(float x) {
    return std::floor(x + 0.5f);
}

}  // namespace

// Here t is the time left of T, so the result climbs from 0 at t = T to 1 at t = 0, with a smooth
// start and end. With a quarter left, b is 0.75 and the result 0.84375. A T of zero or less counts
// as finished.
float UiCtlProgressEase(float t, float T) {
    if (T <= 0)
        return 1.0f;
    const float b = 1.0f - t / T;
    return std::clamp(3.0f * b * b - 2.0f * b * b * b, 0.0f, 1.0f);
}

// Fades as the time left runs from 0.5 down to 0. Each of the four bytes is blended by itself and
// rounded down: from 0 to 255 at t = 0.25, k is 0.5 and the byte 127.
uint32_t UiCtlProgressColorFade(float t, uint32_t from, uint32_t to) {
    constexpr float kFade = 0.5f;
    if (t == 0)
        return to;
    if (t == kFade)
        return from;
    const float k = UiCtlProgressEase(t, kFade);
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const float a = float((from >> shift) & 0xFF), b = float((to >> shift) & 0xFF);
        const uint32_t c = uint32_t(std::clamp(std::floor(a + (b - a) * k), 0.0f, 255.0f));
        out |= c << shift;
    }
    return out;
}

// A critically damped step, with k approximating exp(-x). From level 1, target 0 and no velocity,
// a smoothTime of 1 and dt of 0.5 give k = 0.375, level 0.75 and velocity -0.75.
void UiCtlProgressSpringStep(UiCtlProgressSpring *spring, float smoothTime, float dt) {
    ASSERTMSG(spring && smoothTime > 0, "UiCtlProgress: no spring");
    if (!spring || !(smoothTime > 0))
        return;
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float k = 1.0f / (1.0f + x + x * x / 2.0f + x * x * x / 6.0f);
    const float delta = spring->level - spring->target;
    // Needs the velocity from before the step, so it is computed ahead of both updates.
    const float s = (delta * omega + spring->velocity) * dt;
    spring->level = spring->target + k * (delta + s);
    spring->velocity = k * (spring->velocity - omega * s);
}

// Subtype 8 stands for a type without subtypes: 0 to 6 keep their number, 7 gives 8 and 8 gives 9.
// Type 5 with subtypes 0 to 7 gives 10 to 17.
uint32_t UiCtlProgressStatusStyle(uint32_t type, uint32_t subtype) {
    ASSERTMSG(type <= 9 && subtype <= 8, "UiCtlProgress: status type or subtype out of range");
    if (subtype == 8) {
        if (type <= 6)
            return type;
        if (type == 7)
            return 8;
        if (type == 8)
            return 9;
        return kUiCtlProgressStatusNone;
    }
    return type == 5 && subtype <= 7 ? 10 + subtype : kUiCtlProgressStatusNone;
}

// Writes up to three quads from left to right: left-edge filler, image, right-edge filler. For a
// bar from 0 to 100 at half, with width 32 and edges 12 and 20, they are 0-34, 34-66 and 66-100.
uint32_t UiCtlProgressBarLayout(float x0, float x1, const UiCtlProgressImage &image, uint32_t value,
                                uint32_t maximum, UiCtlProgressQuad out[3]) {
    const float f = maximum ? float(value) / float(maximum) : 0.0f;
    const float L = float(image.edgeStart), R = float(image.edgeEnd);
    const float d = R - L;
    const float e = Round(x0 + f * (x1 - x0 - d));
    const float g = d >= 0 ? e : e + d;
    const float q = d >= 0 ? e + d : e;
    const float m = g - L, v = q + (float(image.width) - R);
    const float span = v - m, du = image.right - image.left;
    auto uAt = [&](float x) { return span > 0 ? image.left + (x - m) / span * du : image.left; };
    uint32_t n = 0;
    if (m > x0)
        out[n++] = {x0, std::min(m, x1), image.left, image.left};
    // The image is cut at the bar's ends, not squeezed: uAt takes the texture position at the cut.
    const float a = std::max(m, x0), b = std::min(v, x1);
    if (b > a)
        out[n++] = {a, b, uAt(a), uAt(b)};
    if (v < x1)
        out[n++] = {std::max(v, x0), x1, image.right, image.right};
    return n;
}

// The sign of n picks the side of the centre, its size the count. On 0 to 200 with h = 16 and o =
// 0, n = 3 puts left edges at 115, 125, 135 and n = -3 at 75, 65, 55.
uint32_t UiCtlProgressMarksLayout(float x0, float x1, int32_t n, float h, float o, float *left, uint32_t max) {
    ASSERTMSG(n != 0 && h > 0 && o >= 0 && left, "UiCtlProgress: bad marks");
    if (n == 0 || !(h > 0) || !(o >= 0) || !left)
        return 0;
    const float g = h * 10.0f / 16.0f;
    const uint32_t count = uint32_t(std::abs(n));
    const float run = g * float(count + 1);
    const float clear = o > 0 ? o + 2.0f * g : 3.0f * g;
    const float centre = (x0 + x1) / 2.0f;
    uint32_t placed = 0;
    if (n > 0) {
        // Near the bar's end the row shifts back towards the centre to leave room for count + 1
        // marks.
        const float start = std::min(centre + clear / 2.0f, x1 - run);
        for (uint32_t i = 0; i < count && placed < max; ++i) {
            const float l = start + float(i) * g;
            if (l < x0 || l + g > x1)
                break;
            left[placed++] = l;
        }
    } else {
        const float end = std::max(centre - clear / 2.0f, x0 + run);
        for (uint32_t i = 0; i < count && placed < max; ++i) {
            const float r = end - float(i) * g;
            if (r - g < x0 || r > x1)
                break;
            left[placed++] = r - g;
        }
    }
    return placed;
}
