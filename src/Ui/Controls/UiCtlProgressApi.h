// The rules the product's progress bars draw and animate by: the easing,
// the colour fade, the effect bar's flash spring, the status bar's style
// choice, and where a textured bar's image and its marks lie. Each is a
// plain computation over its arguments, in float32.
//
// The four bar kinds below draw with them.
//
// Thread rules: the rules keep nothing and are callable anywhere; the bars
// and their models run on the UI thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"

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

// ---------------------------------------------------------------------------
// The four bar kinds, each a proc pushed over CtlProgressProc (Engine/
// Controls/CtlApi.h): the value, maximum, label and rate stay the progress
// bar's (70..77); the kind draws the bar's content layers (78), answers the
// display flags (79) its own way, adds 80..85 and animates on the tick.
// ---------------------------------------------------------------------------

// The styled bar (load screen, skill progress): 80 and 81 start pulse 0 or
// 1, 82 sets the style (0..3, 4 none; a change of two real styles fades the
// old one out over 0.3 s).
uintptr_t UiCtlProgressStyledProc(const FrameMsg *msg, uintptr_t value, void *out);
// The mission bar: 80 fades the border and 81 the fill to an ARGB colour
// (value: const uint32_t *) over 0.5 s, 82 sets the mark count.
uintptr_t UiCtlProgressMissionProc(const FrameMsg *msg, uintptr_t value, void *out);
// The effect bar: 80 flashes it, 81 sets the fill colour (const uint32_t *,
// its three colour bytes). Three screen pixels high.
uintptr_t UiCtlProgressEffectProc(const FrameMsg *msg, uintptr_t value, void *out);
// The status bar (health, energy, levels, titles): 80 and 83 set (value
// non-zero) or clear the overlay flags 1 and 2, 81 the secondary value
// (0xFFFFFFFF none), 82 the mark count, 84 the type (0..9) and 85 the
// subtype (0..8) that choose its style (UiCtlProgressStatusStyle).
inline constexpr uint32_t kUiCtlProgressStatusNoInsets = 0x10000;  // keeps the insets; the wide frame
inline constexpr uint32_t kUiCtlProgressStatusLabelAlways = 0x8000;
inline constexpr uint32_t kUiCtlProgressStatusDim = 0x20000;  // no fade; every model at alpha 60
uintptr_t UiCtlProgressStatusProc(const FrameMsg *msg, uintptr_t value, void *out);

// One bar image ready to draw: its material and where the image lies in it.
struct UiCtlProgressStyle {
    HGrMaterial material;
    UiCtlProgressImage image;
};
// A textured bar over bar {x0, y0, x1, y1} at value / maximum, laid out by
// UiCtlProgressBarLayout: one model of one part (one to three quads) in the
// style's material, render class 6. The caller owns the model.
HGrModel UiCtlProgressBarModel(const FrQuadRect &bar, const UiCtlProgressStyle &style, uint32_t value,
                               uint32_t maximum);
// The bar without a style: a filled quad (255, 0, 255) up to x0 + f (x1 -
// x0) and an empty one (128, 0, 128) after it, one model of two parts.
HGrModel UiCtlProgressPlainBarModel(const FrQuadRect &bar, uint32_t value, uint32_t maximum);
// The marks of a bar on a content layer of the frame during its draw: count
// n (+ right, - left), mark height h centred on the bar, clear width o (see
// UiCtlProgressMarksLayout). With models the caller also keeps each mark's
// model. Returns the marks placed. REQUIRES: layer <= 9, an upright bar,
// n != 0, h > 0, o >= 0, and a mission or status bar class set up (the marks
// image list lives while one is).
uint32_t UiCtlProgressMarks(HFrame frame, uint32_t layer, const FrQuadRect &bar, int32_t n, float h, float o,
                            CArray<HGrModel> *models);
