// The card-select control's rules, apart from its window: the shared card
// body (a rounded, slightly thick card skinned to four corner bones) and its
// glow texture, the path the cards swing along and the curve through it,
// each card's place on the path, the sideways scroll with its limits, and
// the stepping to the next selectable card.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"

// One vertex of the card body (vertex format 0x107: position, a bone
// index, normal, one texture pair).
struct CardBodyVertex {
    float x, y, z;
    uint32_t bone;  // 0 upper left, 1 upper right, 2 lower left, 3 lower right
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(CardBodyVertex) == 36);
inline constexpr uint32_t kCardBodyVertices = 184;
inline constexpr uint32_t kCardBodyIndices = 1014;
inline constexpr uint32_t kCardBodyFormat = 0x107;
inline constexpr uint32_t kCardGlowSize = 32;
// The mesh corner that each bone carries onto a corner of the card's face.
inline constexpr float kCardBoneCorner = 0.18036f;

void UiCardBodyBuild(CardBodyVertex vertices[kCardBodyVertices], uint16_t indices[kCardBodyIndices]);
// The body's second texture, ARGB, row by row: grey floor(200 v^2) with v
// falling from 1 at the centre to 0 at the edge's middle.
void UiCardGlowBuild(uint32_t pixels[kCardGlowSize * kCardGlowSize]);

inline constexpr float kCardWideFov = 1.3089969f;
// The path for a frame of aspect A (1 when unknown): its width, the field
// of view and slots - 1 points on a half ellipse. REQUIRES: slots >= 2.
void UiCardPathLayout(float aspect, float width, float height, float depthEnds, float depthMid, uint32_t slots,
                      float *pathWidth, float *fov, CArray<Vec3> *points);
// The Catmull-Rom curve through the m points at t in [0, 1]: position and
// tangent. REQUIRES: m >= 1, 0 <= t <= 1.
void UiCardCurve(const Vec3 *points, uint32_t m, float t, Vec3 *position, Vec3 *tangent);
// Card i of n on the path (in the window when in [0, 1]).
float UiCardPathPosition(uint32_t i, uint32_t n, uint32_t slots, float scroll);
// The scroll's limit L: the scroll stays in [-L, L]; 0 when the cards fit.
float UiCardScrollLimit(uint32_t n, uint32_t slots);
// The edge scroll of t seconds with the pointer at x (-1 .. 1 across the
// frame): positive to the left edge, negative to the right, 0 between.
float UiCardEdgeScroll(float x, uint32_t slots, float t);
// The scroll target that brings card selected into view (the current
// scroll when it is in view or nothing is selected).
float UiCardScrollIntoView(int32_t selected, uint32_t n, uint32_t slots, float scroll);
// The next selectable card from `from` in direction +1 or -1, wrapping, at
// most n steps; -1 when none is. from -1 starts before the first card
// (forwards) or after the last (backwards).
int32_t UiCardStep(const uint8_t *selectable, uint32_t n, int32_t from, int32_t direction);
// The appearance delay of card i of n: the cards flip in over 0.5 s.
float UiCardAppearDelay(uint32_t i, uint32_t n);

// The selector strip's backdrop for a stored summary: the archive file of
// the region of its last map, region 7's when the summary does not decode,
// names no map (877 and above) or a region past 26.
uint32_t UiSelectorBackdropFile(uint32_t size, const uint8_t *summary);
