// The rules the product's progress bars draw and animate by: the easing,
// the colour fade, the effect bar's flash spring, the status bar's style
// choice, and where a textured bar's image and its marks lie. Each is a
// plain computation over its arguments, in float32.
//
// Thread rules: none kept; callable anywhere.
#pragma once

#include <cstdint>

// 1 when T <= 0; else with b = 1 - t / T, 3b² - 2b³ clamped to 0..1: as t
// counts down from T to 0 it rises from 0 to 1.
float UiCtlProgressEase(float t, float T);
// The colour (ARGB) at fade time t of a 0.5 s fade: to at 0, from at 0.5,
// else each byte from + (to - from) x Ease(t, 0.5), rounded down.
uint32_t UiCtlProgressColorFade(float t, uint32_t from, uint32_t to);

// The effect bar's flash: a critically damped spring of smooth time 0.5 s
// moving level towards target; one step of dt seconds.
struct UiCtlProgressSpring {
    float level, target, velocity;
};
void UiCtlProgressSpringStep(UiCtlProgressSpring *spring, float smoothTime, float dt);

// The status bar's style by type (0..9) and subtype (0..8): subtype 8
// takes styles 0..6 for types 0..6, 8 for type 7, 9 for type 8; subtypes
// 0..7 take colour style 10 + subtype for type 5. 18 is none. REQUIRES:
// type <= 9, subtype <= 8, and subtype 8 unless type 5... (a subtype below
// 8 with another type is none).
inline constexpr uint32_t kUiCtlProgressStatusNone = 18;
uint32_t UiCtlProgressStatusStyle(uint32_t type, uint32_t subtype);

// One bar image: its texture rectangle, its size in texels and its edge
// columns (the filled part ends at L, the unfilled one begins at R).
struct UiCtlProgressImage {
    float left, top, right, bottom;  // texture coordinates
    uint32_t width, height;
    uint32_t edgeStart, edgeEnd;  // L, R
};
// One quad of a textured bar: x from x0 to x1 with texture u from u0 to u1
// (the bar's full height, the image's full texture height).
struct UiCtlProgressQuad {
    float x0, x1, u0, u1;
};
// The textured bar over x0..x1 at value / maximum (0 when the maximum is
// 0): the image's edge lies at e = x0 + f (x1 - x0 - d) rounded, d = R - L;
// the image runs from its left end to its right end around the edge, cut
// at the bar's ends, and a gap at either end repeats the image's end
// column. Returns the quads written (1 to 3).
uint32_t UiCtlProgressBarLayout(float x0, float x1, const UiCtlProgressImage &image, uint32_t value,
                                uint32_t maximum, UiCtlProgressQuad out[3]);

// The marks beside a bar's centre: count n (+ right-pointing cell 1, -
// left-pointing cell 0), mark height h (width h x 10 / 16), clear width o
// (the label's). Writes each mark's left edge, at most |n| and never a mark
// that would leave x0..x1; returns how many. REQUIRES: n != 0, h > 0, o >= 0.
uint32_t UiCtlProgressMarksLayout(float x0, float x1, int32_t n, float h, float o, float *left, uint32_t max);
