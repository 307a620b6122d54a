// The runtime library's math: float rounding with range checks, bit scans,
// table-based reciprocal and square-root approximations, 2-D and 3-D vectors,
// plane, segment, line and circle tests, rectangles, small records, and an
// iterator over grids stored in 32 x 32 tiles.
//
// All arithmetic is IEEE single precision step by step (the build never
// contracts or reorders float operations); results in the last bit are part
// of what callers store, so the order of operations here is deliberate.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Base/rtl/ExeBase.h"

// ---------------------------------------------------------------------------
// Records.
// ---------------------------------------------------------------------------
struct Vec2 {
    float x, y;
};
struct Vec3 {
    float x, y, z;
};
struct Vec4 {
    float x, y, z, w;
};
// A point p lies on the plane when a*p.x + b*p.y + c*p.z + d == 0.
struct Plane {
    float a, b, c, d;
};
struct RectF {
    float left, top, right, bottom;
};
struct RectI {
    int32_t left, top, right, bottom;
};
struct Circle {
    float x, y, radius;
};
struct Color4 {
    uint8_t bytes[4];
};
struct Word3 {
    uint32_t w0, w1, w2;
};
// A pointer with a second word beside it (a pointer and its count, flags or
// tag): the record many classes start from.
struct PtrPair {
    void *first;
    uintptr_t second;
};

static_assert(sizeof(Vec3) == 12 && sizeof(Plane) == 16 && sizeof(RectI) == 16 && sizeof(Color4) == 4,
              "records are packed arrays of their components");

// ---------------------------------------------------------------------------
// Rounding. Every form avoids the float-to-integer conversion: adding
// 1.75 x 2^23 leaves the nearest integer (ties to even) plus 0x200000 in the
// low 22 mantissa bits; the unsigned forms add 1.5 x 2^23 and take the low 22
// bits as they are. Arguments outside the stated ranges are failed
// assertions (NaN included).
// ---------------------------------------------------------------------------
inline constexpr float kMathRoundLimit = 2097151.0f;   // |x| for the signed forms
inline constexpr float kMathRoundULimit = 4194303.0f;  // x for the unsigned forms

inline int32_t MathRoundToIntUnchecked(float x) {
    float biased = x + 14680064.0f;  // 1.75 x 2^23
    return static_cast<int32_t>(std::bit_cast<uint32_t>(biased) & 0x3FFFFFu) - 0x200000;
}

inline uint32_t MathRoundToUintUnchecked(float x) {
    float biased = x + 12582912.0f;  // 1.5 x 2^23
    return std::bit_cast<uint32_t>(biased) & 0x3FFFFFu;
}

inline int32_t MathRoundToInt(float x) {
    ASSERT(x >= -kMathRoundLimit);
    ASSERT(x <= kMathRoundLimit);
    return MathRoundToIntUnchecked(x);
}

inline int32_t MathCeilToInt(float x) {
    ASSERT(x >= -kMathRoundLimit);
    ASSERT(x <= kMathRoundLimit);
    int32_t n = MathRoundToIntUnchecked(x);
    return x > static_cast<float>(n) ? n + 1 : n;
}

inline int32_t MathFloorToInt(float x) {
    ASSERT(x >= -kMathRoundLimit);
    ASSERT(x <= kMathRoundLimit);
    int32_t n = MathRoundToIntUnchecked(x);
    return x < static_cast<float>(n) ? n - 1 : n;
}

inline float MathRound(float x) {
    ASSERT(x >= -kMathRoundLimit);
    ASSERT(x <= kMathRoundLimit);
    return static_cast<float>(MathRoundToIntUnchecked(x));
}

inline float MathCeil(float x) {
    ASSERT(x >= -kMathRoundLimit);
    ASSERT(x <= kMathRoundLimit);
    int32_t n = MathRoundToIntUnchecked(x);
    return static_cast<float>(x > static_cast<float>(n) ? n + 1 : n);
}

inline float MathFloor(float x) {
    ASSERT(x >= -kMathRoundLimit);
    ASSERT(x <= kMathRoundLimit);
    int32_t n = MathRoundToIntUnchecked(x);
    return static_cast<float>(x < static_cast<float>(n) ? n - 1 : n);
}

inline uint32_t MathRoundToUint(float x) {
    ASSERT(x >= -0.5f);
    ASSERT(x <= kMathRoundULimit);
    return MathRoundToUintUnchecked(x);
}

inline uint32_t MathCeilToUint(float x) {
    ASSERT(x >= -0.5f);
    ASSERT(x <= kMathRoundULimit);
    uint32_t n = MathRoundToUintUnchecked(x);
    return x > static_cast<float>(n) ? n + 1 : n;
}

inline uint32_t MathFloorToUint(float x) {
    ASSERT(x >= 0.0f);
    ASSERT(x <= kMathRoundULimit);
    uint32_t n = MathRoundToUintUnchecked(x);
    return x < static_cast<float>(n) ? n - 1 : n;
}

// ---------------------------------------------------------------------------
// Bit scans. REQUIRES: x != 0.
// ---------------------------------------------------------------------------
inline uint32_t MathHighBit(uint32_t x) {
    ASSERT(x != 0);
    return 31u - static_cast<uint32_t>(std::countl_zero(x));
}

inline uint32_t MathLowBit(uint32_t x) {
    ASSERT(x != 0);
    return static_cast<uint32_t>(std::countr_zero(x));
}

// ---------------------------------------------------------------------------
// Table approximations, in place, on the float's bits (no division, no square
// root). REQUIRES: x > 0 and finite. The reciprocal is within 0.2 %, the
// square root and its reciprocal within 0.4 %; every bucket's value is exact
// at one point, so results are the same on every machine.
// ---------------------------------------------------------------------------
extern const std::array<uint32_t, 256> kMathRecipTable;  // R: 1 / (1 + (i + 0.5) / 256)
extern const std::array<uint32_t, 256> kMathRsqrtTable;  // S: 1 / sqrt at each bucket's upper end
extern const std::array<uint32_t, 256> kMathSqrtTable;   // Q: sqrt at each bucket's upper end

inline void MathFastRecip(float *x) {
    uint32_t a = std::bit_cast<uint32_t>(*x);
    uint32_t r = kMathRecipTable[(a >> 15) & 0xFF] - ((a & 0xFF800000u) + 0x817FFFFFu);
    *x = std::bit_cast<float>(r);
}

inline void MathFastRsqrt(float *x) {
    uint32_t a = std::bit_cast<uint32_t>(*x);
    uint32_t r = kMathRsqrtTable[(a >> 16) & 0xFF] - ((a >> 24) << 23) + 0x5E800000u;
    *x = std::bit_cast<float>(r);
}

inline void MathFastSqrt(float *x) {
    uint32_t a = std::bit_cast<uint32_t>(*x);
    uint32_t r = kMathSqrtTable[(a >> 16) & 0xFF] + (((a >> 24) + 63u) << 23);
    *x = std::bit_cast<float>(r);
}

// ---------------------------------------------------------------------------
// Vectors. The "Assign" forms change their first argument and return a copy
// of the result.
// ---------------------------------------------------------------------------
inline Vec2 Vec2Add(const Vec2 &a, const Vec2 &b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 Vec2Sub(const Vec2 &a, const Vec2 &b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 Vec2MulScalar(const Vec2 &v, float s) { return {v.x * s, v.y * s}; }
inline Vec2 ScalarMulVec2(float s, const Vec2 &v) { return {s * v.x, s * v.y}; }
inline Vec2 Vec2AddAssign(Vec2 *a, const Vec2 &b) {
    a->x += b.x;
    a->y += b.y;
    return *a;
}
inline Vec2 Vec2SubAssign(Vec2 *a, const Vec2 &b) {
    a->x -= b.x;
    a->y -= b.y;
    return *a;
}
inline Vec2 Vec2MulAssign(Vec2 *a, const Vec2 &b) {
    a->x *= b.x;
    a->y *= b.y;
    return *a;
}
inline Vec2 Vec2ScaleAssign(Vec2 *v, float s) {
    v->x *= s;
    v->y *= s;
    return *v;
}

inline Vec3 Vec3Set(float x, float y, float z) { return {x, y, z}; }
inline Vec3 Vec3Splat(float s) { return {s, s, s}; }
inline Vec3 Vec3Add(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Vec3Sub(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Vec3MulScalar(const Vec3 &v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vec3 ScalarMulVec3(float s, const Vec3 &v) { return {s * v.x, s * v.y, s * v.z}; }
inline Vec3 Vec3AddAssign(Vec3 *a, const Vec3 &b) {
    a->x += b.x;
    a->y += b.y;
    a->z += b.z;
    return *a;
}
inline Vec3 Vec3SubAssign(Vec3 *a, const Vec3 &b) {
    a->x -= b.x;
    a->y -= b.y;
    a->z -= b.z;
    return *a;
}
inline Vec3 Vec3MulAssign(Vec3 *a, const Vec3 &b) {
    a->x *= b.x;
    a->y *= b.y;
    a->z *= b.z;
    return *a;
}
inline Vec3 Vec3ScaleAssign(Vec3 *v, float s) {
    v->x *= s;
    v->y *= s;
    v->z *= s;
    return *v;
}
inline Vec3 Vec3DivAssign(Vec3 *v, float s) {
    v->x /= s;
    v->y /= s;
    v->z /= s;
    return *v;
}
inline float Vec3Dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Vec3Cross(const Vec3 &a, const Vec3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3LengthSq(const Vec3 &v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

inline Vec4 Vec4AddAssign(Vec4 *a, const Vec4 &b) {
    a->x += b.x;
    a->y += b.y;
    a->z += b.z;
    a->w += b.w;
    return *a;
}

// v / |v|; the zero vector when every component's bits are 0 (so a -0.0
// component counts as nonzero and yields NaN, as the exact division does).
Vec2 Vec2GetUnit(const Vec2 &v);
Vec3 Vec3GetUnit(const Vec3 &v);
// In place with the exact length; 0 for the zero vector (-0.0 included),
// which is left unchanged, else 1.
uint32_t Vec2Normalize(Vec2 *v);
uint32_t Vec3Normalize(Vec3 *v);
// v times the table reciprocal square root of |v|^2 (about 0.4 % error).
inline Vec3 Vec3GetNormalized(const Vec3 &v) {
    float r = Vec3LengthSq(v);
    MathFastRsqrt(&r);
    return Vec3MulScalar(v, r);
}

// ---------------------------------------------------------------------------
// Geometry.
// ---------------------------------------------------------------------------
// Normal (p2 - p1) x (p0 - p1) normalised with the table reciprocal square
// root; d puts p0 on the plane.
Plane MathPlaneFromPoints(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2);
Vec3 MathClosestPointOnSegment(const Vec3 &p, const Vec3 &a, const Vec3 &b);
// Squared distance from p to the segment ab; t (optional) the clamped
// parameter of the closest point. A segment of length 0 measures to b.
float MathDistSqPointSegment2d(const Vec2 &p, const Vec2 &a, const Vec2 &b, float *t = nullptr);
// 0 when the lines are parallel (cross product exactly 0), else 1 with
// p + t*dp == q + u*dq.
uint32_t MathLineIntersect2d(const Vec2 &p, const Vec2 &dp, const Vec2 &q, const Vec2 &dq, float *t, float *u);
// 1 when the segments meet with both parameters in [0, 1], ends included; 0
// when parallel (collinear included) or apart.
uint32_t MathSegmentsIntersect2d(const Vec2 &p, const Vec2 &dp, const Vec2 &q, const Vec2 &dq);
// 0 when |d| == 0 or the line o + t*d misses the circle; else 1 with the two
// roots t0 <= t1. The discriminant is taken in double precision.
uint32_t MathLineCircleIntersect(const Circle &circle, const Vec2 &o, const Vec2 &d, float *t0, float *t1);
// The roots as above (when there are any); 1 when a root lies in [0, 1] or
// the segment lies inside the circle.
uint32_t MathSegmentHitsCircle(const Circle &circle, const Vec2 &o, const Vec2 &d, float *t0, float *t1);

// ---------------------------------------------------------------------------
// Rectangles and small records.
// ---------------------------------------------------------------------------
inline RectF RectFromPosSize(const Vec2 &pos, const Vec2 &size) {
    return {pos.x, pos.y, pos.x + size.x, pos.y + size.y};
}
inline bool RectIsValid(const RectF &r) { return r.left <= r.right && r.top <= r.bottom; }
inline bool RectIsValid(const RectI &r) { return r.left <= r.right && r.top <= r.bottom; }
inline RectI RectSet(int32_t left, int32_t top, int32_t right, int32_t bottom) { return {left, top, right, bottom}; }
inline Color4 Color4Fill(uint8_t b) { return {{b, b, b, b}}; }
inline Word3 *Word3Set(Word3 *w, uint32_t w0, uint32_t w1, uint32_t w2) {
    *w = {w0, w1, w2};
    return w;
}
template <typename T>
inline T **PtrInit(T **slot, T *value) {
    *slot = value;
    return slot;
}
inline PtrPair *PtrPairInit(PtrPair *pair, void *first) {
    *pair = {first, 0};
    return pair;
}
inline PtrPair *PtrSetSecond(PtrPair *pair, uintptr_t second) {
    pair->second = second;
    return pair;
}
inline bool PairEqual(const PtrPair &a, const PtrPair &b) { return a.first == b.first && a.second == b.second; }

// ---------------------------------------------------------------------------
// Grids stored in 32 x 32 tiles: element (x, y) of a tile at y * 32 + x; tile
// (x / 32, y / 32) at index (y / 32) * tilesPerRow + x / 32. Float height
// samples and byte cell maps use the same layout.
//
// The iterator visits columns [start, end) row by row in runs that never
// cross a tile edge: after Seek or Next, [cur, last] is the run of `run`
// elements at column x, row y. Callers stop after their last row.
// INVARIANT: the grid has at least one tile; x < end after every step.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kTileGridSize = 32;

template <typename T>
struct TileGrid {
    uint32_t tilesPerRow;
    uint32_t tileCount;
    T *const *tiles;
};

template <typename T>
struct TileGridIter {
    const TileGrid<T> *grid;
    uint32_t start;  // first column of every row
    uint32_t end;    // column after the last
    uint32_t x = 0, y = 0;  // current column and row
    uint32_t tile = 0;      // current tile slot
    uint32_t run = 0;       // elements in the current run
    T *cur = nullptr;       // first element of the run
    T *last = nullptr;      // last element of the run
};

template <typename T>
void TileGridIterStartRun(TileGridIter<T> *it, uint32_t tile, uint32_t x, uint32_t y) {
    uint32_t col = x % kTileGridSize;
    uint32_t run = kTileGridSize - col;
    if (it->end - x < run)
        run = it->end - x;
    ASSERT(tile < it->grid->tileCount);
    it->x = x;
    it->y = y;
    it->tile = tile;
    it->run = run;
    it->cur = it->grid->tiles[tile] + (y % kTileGridSize) * kTileGridSize + col;
    it->last = it->cur + run - 1;
}

template <typename T>
void TileGridIterSeek(TileGridIter<T> *it, uint32_t x, uint32_t y) {
    const TileGrid<T> *g = it->grid;
    ASSERT(g->tileCount != 0);
    uint64_t tile = uint64_t(y / kTileGridSize) * g->tilesPerRow + x / kTileGridSize;
    if (tile >= g->tileCount) {
        x = 0;
        y = 0;
        tile = 0;
    }
    TileGridIterStartRun(it, static_cast<uint32_t>(tile), x, y);
}

template <typename T>
void TileGridIterNext(TileGridIter<T> *it) {
    uint32_t x = it->x + it->run;
    if (x < it->end) {
        // The next tile of the same row of tiles, from its first column.
        TileGridIterStartRun(it, it->tile + 1, x, it->y);
        return;
    }
    uint32_t y = it->y + 1;
    const TileGrid<T> *g = it->grid;
    uint64_t tile = uint64_t(y / kTileGridSize) * g->tilesPerRow + it->start / kTileGridSize;
    if (tile >= g->tileCount) {
        TileGridIterSeek(it, 0, 0);
        return;
    }
    TileGridIterStartRun(it, static_cast<uint32_t>(tile), it->start, y);
}
