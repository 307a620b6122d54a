// Graphics core: transforms, views and bounds.
//
// Matrix operations on 3x4 transforms that keep a flag word telling readers
// which cheap inverse is valid; the five transform stacks (projection,
// camera, model, texture, bump) with a kept inverse of the projection stack;
// the view record built from the projection and camera tops, with its
// culling planes, corners and occluders; bounds records and their view
// tests; and the ground cells a view can see.
//
// Thread rules: the rendering thread only; nothing is locked. The stacks,
// the cached view record and the record pool are process-wide.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"

// ---------------------------------------------------------------------------
// Transforms: rows [m00 m01 m02 t0], [m10 m11 m12 t1], [m20 m21 m22 t2]; a
// point p maps to M p + t, a direction d to M d.
// ---------------------------------------------------------------------------
struct GrTransform {
    float m[3][4];
    uint32_t flags;
};

// Flag bits, combined by OR when transforms are multiplied.
enum : uint32_t {
    GR_TRANSFORM_ROTATED = 1,
    GR_TRANSFORM_SCALED = 2,
    GR_TRANSFORM_NONUNIFORM = 4,  // never inverted by transposing
    GR_TRANSFORM_OFFCENTER = 8,
    GR_TRANSFORM_ORTHO = 16,  // a projection read as orthographic
};

// Strip bits of GrMatrixStrip and GrTransStrip.
enum : uint32_t {
    GR_TRANS_STRIP_TRANSLATION = 1,
    GR_TRANS_STRIP_ROTATION = 2,
    GR_TRANS_STRIP_SCALE = 4,
};

void GrMatrixIdentity(GrTransform *out);
// out = a x b (b applied first). out may be a or b.
void GrMatrixMultiply(GrTransform *out, const GrTransform *a, const GrTransform *b);
// out = a x R with R given by rows; flags = given flags OR a's. out may be a.
void GrMatrixMultiplyRows(GrTransform *out, const GrTransform *a, const float *row0, const float *row1,
                          const float *row2, uint32_t flags);
// out = R x b; flags = given flags OR b's. out may be b.
void GrMatrixPreMultiplyRows(GrTransform *out, const float *row0, const float *row1, const float *row2,
                             uint32_t flags, const GrTransform *b);
// out = a x translation(v); a's flags. out may be a.
void GrMatrixTranslateLocal(GrTransform *out, const GrTransform *a, const Vec3 &v);
// out = translation(v) x a; a's flags. out may be a.
void GrMatrixTranslateWorld(GrTransform *out, const Vec3 &v, const GrTransform *a);
// The general inverse; all twelve values 0 when the determinant is not above
// 1e-8 (a mirror included). Flags unchanged.
void GrMatrixInvert(GrTransform *m);
// The inverse by transposing and dividing by the squared uniform scale.
// REQUIRES: neither GR_TRANSFORM_NONUNIFORM nor GR_TRANSFORM_OFFCENTER.
void GrMatrixInvertUniform(GrTransform *m);
void GrMatrixStrip(GrTransform *m, uint32_t bits);
float GrMatrixGetMaxScale(const GrTransform *a);
// Flags from the rows, with a tolerance of 0.01 on squared lengths.
void GrMatrixFromRows(GrTransform *out, const float *row0, const float *row1, const float *row2);
struct GrRow2D {
    float x, y, t;
};
// Rows [a.x a.y 0 a.t], [b.x b.y 0 b.t], [0 0 1 0].
void GrMatrixFrom2D(GrTransform *out, const GrRow2D &a, const GrRow2D &b);
// A camera at p looking along d (not normalised) with up u.
void GrMatrixLookAlong(GrTransform *out, const Vec3 &p, const Vec3 &d, const Vec3 &u);

// ---------------------------------------------------------------------------
// Transform stacks: 96 entries and 30 levels each. Every composing operation
// post-multiplies the top (the new transform applies first). Broken
// preconditions are failed assertions; nothing fails softly.
// ---------------------------------------------------------------------------
enum : uint32_t {
    GR_TRANS_PROJECTION = 0,  // keeps its inverse
    GR_TRANS_VIEW = 1,        // the camera: no scale, perspective or rectangle fit
    GR_TRANS_MODEL = 2,
    GR_TRANS_TEXTURE = 3,  // scales may be zero or negative
    GR_TRANS_BUMP = 4,     // per-axis scales may be zero or negative
    GR_TRANS_STACK_COUNT = 5,
};
inline constexpr uint32_t kGrTransEntries = 96;
inline constexpr uint32_t kGrTransLevels = 30;

// Field-of-view modes of GrTransPerspective and GrTransConvertFov.
enum : uint32_t {
    GR_FOV_DIAGONAL = 0,  // of a screen no wider than 16:9
    GR_FOV_HORIZONTAL = 1,
    GR_FOV_VERTICAL = 2,
};

// Valid until the next operation on the stack.
const GrTransform *GrTransGetTop(uint32_t stack);
void GrTransLoadIdentity(uint32_t stack);
void GrTransPush(uint32_t stack);
// REQUIRES: 1 <= levels <= the current level.
void GrTransPop(uint32_t stack, uint32_t levels);
// Keeps the top in a new level, then goes back levels levels: 1 returns to
// the entry the current level started on, 0 acts as a push.
void GrTransRewind(uint32_t stack, uint32_t levels);
// The rows' 3x3 part is taken as orthonormal for the kept inverse.
void GrTransMultiply(uint32_t stack, const float *row0, const float *row1, const float *row2);
void GrTransTranslate(uint32_t stack, const Vec3 &v);
// REQUIRES: |axis|^2 within 0.02 of 1.
void GrTransRotate(uint32_t stack, const Vec3 &axis, float angle);
void GrTransScaleUniform(uint32_t stack, float s);
void GrTransScale(uint32_t stack, const Vec3 &s);
// Scales, then offsets, then the old top.
void GrTransScaleTranslate(uint32_t stack, const Vec3 &s, const Vec3 &offset);
// A left-handed camera (z forward, x right, y up). REQUIRES: |up| within 0.01 of 1.
void GrTransLookAt(uint32_t stack, const Vec3 &eye, const Vec3 &target, const Vec3 &up);
// rect: the view's cross-section {left, top, right, bottom} at the far
// distance; the near plane lies at distance / 1024.
void GrTransFrustum(uint32_t stack, const RectF &rect, float distance);
void GrTransOrtho(uint32_t stack, const RectF &rect, float depth);
void GrTransPerspective(uint32_t stack, uint32_t mode, float angle, float distance, float aspect);
// With the aspect of the current device's active display mode (1 when its
// width or height is 0).
void GrTransPerspectiveForDevice(uint32_t stack, uint32_t mode, float angle, float distance);
float GrTransConvertFov(uint32_t from, uint32_t to, float angle, float aspect);
// Maps the source rectangle onto the target one, then scales by scale and
// shifts by offset; perspective: the shift applies after the divide.
void GrTransFitRect(uint32_t stack, const RectF &source, const RectF &target, const Vec2 &offset,
                    const Vec2 &scale, uint32_t perspective);
void GrTransStrip(uint32_t stack, uint32_t bits);
// Leaves the level and multiplies the restored top by the inverse of what
// the level held.
void GrTransPopMultiplyInverse(uint32_t stack);
// top := top x inverse(camera top).
void GrTransMultiplyInverseView(uint32_t stack);
// mode 0: by the top; otherwise by its inverse.
void GrTransTransformPoints(uint32_t stack, uint32_t mode, uint32_t count, Vec3 *points);
void GrTransTransformVectors(uint32_t stack, uint32_t mode, uint32_t count, Vec3 *vectors);
// Homogeneous row vectors times the device form of the projection top.
void GrTransProjectPoints(uint32_t count, Vec4 *points);
// (m22 / m00, m22 / m11) of the projection top.
Vec2 GrTransGetProjectionScale();
// The world point under the projected point (x, y) on the near plane, or on
// the far plane when far is nonzero.
Vec3 GrTransMapPoint(uint32_t far, float x, float y);
// The unit world direction of the eye ray through the projected point (x, y).
Vec3 GrTransScreenDirection(float x, float y);

// ---------------------------------------------------------------------------
// View records: a snapshot of the projection and camera tops with the view's
// planes (normals out; a point is inside when n.p + d <= 0: planes 0..3 the
// sides at x = -1, y = -1, x = 1, y = 1, plane 4 the far one) and corners
// (the eye, then the far corners at (-1,-1), (1,-1), (1,1), (-1,1)).
// ---------------------------------------------------------------------------
class GrFrustum;

// The record of the current stacks, built on demand and cached until stack
// 0 or 1 changes; the cache holds its own reference (AddRef to keep one).
// REQUIRES: a graphics device exists.
GrFrustum *GrTransGetFrustum();
void GrTransGetFrustumPlanes(const GrFrustum *frustum, const Plane **planes, const Vec3 **corners);
void GrTransGetFrustumInfo(const GrFrustum *frustum, uint32_t *id, const Plane **planes, float *depth,
                           uint32_t *occluderPlaneCount, const Plane **occluderPlanes);
// Drops one reference; the last one gives the id back and pools the record.
void GrTransReleaseFrustum(GrFrustum *frustum);
// Adds five planes per quad (four points each, either winding) to the
// current record: a point behind the quad as seen from the eye is hidden.
void GrTransAddOccluders(uint32_t quadCount, const Vec3 *points);
// Drops the cached record and destroys the pooled ones (after the last
// graphics device).
void GrTransFlushFrustums();

// ---------------------------------------------------------------------------
// Bounds: a box and the sphere around it (the radius is never smaller than a
// half extent); all zeros is empty. Radii and distances use the table square
// root.
// ---------------------------------------------------------------------------
struct GrSphere {
    Vec3 center;
    float radius;
};
struct GrBound {
    GrSphere sphere;
    Vec3 half;  // half extents of the box
};
static_assert(sizeof(GrBound) == 28, "seven floats");

void GrBoundClear(GrBound *bound);
void GrBoundFromBox(GrBound *bound, const Vec3 &min, const Vec3 &max);
// stride: bytes from one point to the next. Count 0 gives the empty bounds.
void GrBoundFromPoints(GrBound *bound, uint32_t count, const Vec3 *first, uint32_t stride);
// REQUIRES: count >= 1. A result that is not a number becomes the empty bounds.
void GrBoundFromSpheres(GrBound *bound, uint32_t count, const GrSphere *spheres);
// 1 when the boxes overlap with positive volume (touching faces do not).
uint32_t GrBoundOverlapsBox(const GrBound *bound, const Vec3 &min, const Vec3 &max);
// Distance along the ray to the sphere; 0 from inside, +infinity on a miss.
float GrBoundRayDistance(const GrSphere &sphere, const Vec3 &origin, const Vec3 &direction);
// 1 when the cone of radius slope * t at distance t along the ray touches the sphere.
uint32_t GrBoundHitCone(const GrSphere &sphere, const Vec3 &origin, const Vec3 &direction, float slope);
// 1 when the bound may be visible in the view (planes and depth of a view
// record, occluder planes in groups of five), with its depth key in
// 1/1024 .. 1; 0 when culled.
uint32_t GrBoundTestView(const GrBound *bound, const Plane *planes, float depth, uint32_t occluderPlaneCount,
                         const Plane *occluderPlanes, float *depthKey);

// ---------------------------------------------------------------------------
// Ground cells the current view can see (z is height). Spans are half-open
// column ranges, {0, 0} for an empty row.
// ---------------------------------------------------------------------------
struct GrCullSpan {
    int32_t first;
    int32_t end;
};
// cellSize: {width along x, height along y}, both > 0. rowRange: {first row,
// end row}; rows (or null) receives one span per row of the range. rect (or
// null): {first column, first row, end column, end row} of the footprint.
// Without rows the range must be empty and rect must be given.
void GrCullGrid(const Vec2 &cellSize, const int32_t *rowRange, GrCullSpan *rows, RectI *rect);
