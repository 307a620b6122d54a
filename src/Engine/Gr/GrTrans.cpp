// The five transform stacks and the kept inverse of the projection stack.
//
// Composition always post-multiplies: the new transform applies first. Each
// composing operation takes a new entry, so that the entry a level started
// on (saved[level]) stays as the enclosing level left it; translations and
// strips change the level's own top in place, copying it first when the top
// still belongs to the enclosing level. On stack 0 every operation is
// mirrored on the inverse stack with the exact inverse of its matrix, so
// that screen points map back to the world without a general inversion.
#include <cmath>

#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

using Rows = float[3][4];

// Level 0 starts on entry 0, which counts as saved, so even the first translation copies it and
// the identity stays intact.
void InitStack(GrTransStack *s) {
    GrMatrixIdentity(&s->entries[0]);
    s->top = 0;
    s->level = 0;
    s->saved[0] = 0;
}

GrTransStack &StackOf(uint32_t stack) {
    return GrTransState().stacks[stack];
}

// Stack 0 and 1 feed the cached view record.
GrTransStack &Begin(uint32_t stack) {
    ASSERT(stack < GR_TRANS_STACK_COUNT);
    // The operations that change a stack come through here, so the record goes before the matrix
    // it depends on. Code that only reads uses StackOf, which leaves the record alone.
    if (stack <= GR_TRANS_VIEW)
        GrTransDropFrustum();
    return StackOf(stack);
}

GrTransStack &Inverse() {
    return GrTransState().stacks[kGrTransInverse];
}

// Entries add up within a level: ten rotations take ten of them, and only a pop, a rewind or a
// loaded identity gives them back.
uint32_t NextEntry(GrTransStack &s) {
    ASSERT(s.top + 1 < kGrTransEntries);
    return ++s.top;
}

// The top, copied into a new entry first when it belongs to the enclosing level.
GrTransform &WritableTop(GrTransStack &s) {
    // With saved 3 and top 3, the first translation copies entry 3 to 4 and changes 4; the next
    // finds top 4 and changes it in place. The old index is read first because NextEntry moves
    // top.
    if (s.top == s.saved[s.level]) {
        const uint32_t old = s.top;
        s.entries[NextEntry(s)] = s.entries[old];
    }
    return s.entries[s.top];
}

// Drops whatever this level has composed and starts again right after the entry it began on: saved
// 3 and top 7 give top 4.
void LoadIdentityOn(GrTransStack &s) {
    ASSERT(s.saved[s.level] + 1 < kGrTransEntries);
    s.top = s.saved[s.level] + 1;
    GrMatrixIdentity(&s.entries[s.top]);
}

// Nothing is copied: the new level starts on the enclosing level's top and only notes its index.
void PushOn(GrTransStack &s) {
    ASSERT(s.level + 1 < kGrTransLevels);
    ++s.level;
    s.saved[s.level] = s.top;
}

void PopOn(GrTransStack &s, uint32_t levels) {
    ASSERT(levels >= 1);
    ASSERT(levels <= s.level);
    s.level -= levels;
    // The entry on which the outermost popped level began, which is the enclosing level's top at
    // that push. Popping 2 levels from level 3 leaves level 1 with the top saved for level 2.
    s.top = s.saved[s.level + 1];
}

// Unlike a pop, this returns to the entry the remaining level began on and so drops that level's
// own compositions. The push comes first, so 0 levels amounts to a plain push, 1 restarts the
// current level, and 2 restarts the enclosing one.
void RewindOn(GrTransStack &s, uint32_t levels) {
    PushOn(s);
    ASSERT(s.level >= levels);
    s.level -= levels;
    s.top = s.saved[s.level];
}

// top := top x R; on stack 0 the inverse's new top := inverse x old inverse.
// inverse is read only for stack 0.
void Compose(uint32_t stack, GrTransStack &s, const Rows r, uint32_t flags, const Rows inverse) {
    const uint32_t old = s.top;
    const uint32_t n = NextEntry(s);
    GrMatrixMultiplyRows(&s.entries[n], &s.entries[old], r[0], r[1], r[2], flags);
    if (stack == GR_TRANS_PROJECTION) {
        // The inverse of A x R is R^-1 x A^-1, so the new factor goes on the left here. One entry
        // is taken on both stacks, which keeps their tops and saved indices in step.
        GrTransStack &i = Inverse();
        const uint32_t oldI = i.top;
        const uint32_t nI = NextEntry(i);
        GrMatrixPreMultiplyRows(&i.entries[nI], inverse[0], inverse[1], inverse[2], flags, &i.entries[oldI]);
    }
}

// The inverse of a transform whose 3x3 part is orthonormal.
void OrthonormalInverse(const float (*m)[4], float (*out)[4]) {
    for (int i = 0; i < 3; ++i) {
        // The transpose undoes the rotation, and the offset becomes minus the transpose times the
        // old offset: without rotation (5, 0, 0) turns into (-5, 0, 0). A scale in m would make
        // the result wrong.
        for (int j = 0; j < 3; ++j)
            out[i][j] = m[j][i];
        out[i][3] = -(m[0][i] * m[0][3] + m[1][i] * m[1][3] + m[2][i] * m[2][3]);
    }
}

// Sides that differ very little count as uniform: (1, 1, 1.005) gives 0.000025 and stays uniform,
// (1, 1, 1.02) gives 0.0004 and does not. The flag decides later which inversion may be used. The
// tolerance is absolute and does not grow with the scale.
uint32_t ScaleFlags(const Vec3 &s) {
    const float d = (s.y - s.z) * (s.y - s.z) + (s.x - s.y) * (s.x - s.y);
    return d >= 0.0001f ? GR_TRANSFORM_SCALED | GR_TRANSFORM_NONUNIFORM : GR_TRANSFORM_SCALED;
}

// The fourth column is the translation, added for points only; directions keep their origin.
Vec3 Apply(const GrTransform &t, const Vec3 &p, uint32_t isPoint) {
    Vec3 r;
    float *out[3] = {&r.x, &r.y, &r.z};
    for (int i = 0; i < 3; ++i) {
        *out[i] = t.m[i][0] * p.x + t.m[i][1] * p.y + t.m[i][2] * p.z;
        if (isPoint)
            *out[i] = *out[i] + t.m[i][3];
    }
    return r;
}

// Mode 0 maps forward, any other mode backward. Backward, the projection stack uses its kept
// inverse, while the other stacks go through GrTransCameraToWorld and so must hold no non-uniform
// scale.
void TransformMany(uint32_t stack, uint32_t mode, uint32_t count, Vec3 *items, uint32_t isPoint) {
    ASSERT(stack < GR_TRANS_STACK_COUNT);
    const GrTransStack &s = StackOf(stack);
    const GrTransform &top = s.entries[s.top];
    if (mode == 0 || stack == GR_TRANS_PROJECTION) {
        const GrTransform &by = mode == 0 ? top : Inverse().entries[Inverse().top];
        for (uint32_t k = 0; k < count; ++k)
            items[k] = Apply(by, items[k], isPoint);
        return;
    }
    for (uint32_t k = 0; k < count; ++k)
        items[k] = GrTransCameraToWorld(top, items[k], isPoint);
}

}  // namespace

GrTransModule::GrTransModule() {
    for (GrTransStack &s : stacks)
        InitStack(&s);
}

GrTransModule &GrTransState() {
    // Made on the first call and never deleted, so it can still be used by code that runs while
    // the program exits.
    static GrTransModule *module = new GrTransModule;
    return *module;
}

// Inverts v on the fly: the translation is subtracted, then the transposed 3x3 part applied. This
// holds for a rotation with at most one common scale, hence the assertion.
Vec3 GrTransCameraToWorld(const GrTransform &v, const Vec3 &q, uint32_t isPoint) {
    ASSERT(!(v.flags & GR_TRANSFORM_NONUNIFORM));
    const Vec3 d = isPoint ? Vec3{q.x - v.m[0][3], q.y - v.m[1][3], q.z - v.m[2][3]} : q;
    Vec3 r{v.m[0][0] * d.x + v.m[1][0] * d.y + v.m[2][0] * d.z, v.m[0][1] * d.x + v.m[1][1] * d.y + v.m[2][1] * d.z,
           v.m[0][2] * d.x + v.m[1][2] * d.y + v.m[2][2] * d.z};
    if (v.flags & GR_TRANSFORM_SCALED) {
        // The squared scale, taken from the first column. The transpose multiplies by the scale
        // once more where the inverse divides by it, so the square is divided out: with scale 2, x
        // = 2 becomes 4, and 4 / 4 gives 1.
        const float s = v.m[0][0] * v.m[0][0] + v.m[1][0] * v.m[1][0] + v.m[2][0] * v.m[2][0];
        r = {r.x / s, r.y / s, r.z / s};
    }
    return r;
}

// The pointer leads into the stack itself. Later translations may change the entry and a pop lets
// it be overwritten, so copy the transform to keep it.
const GrTransform *GrTransGetTop(uint32_t stack) {
    ASSERT(stack < GR_TRANS_STACK_COUNT);
    const GrTransStack &s = StackOf(stack);
    return &s.entries[s.top];
}

void GrTransLoadIdentity(uint32_t stack) {
    LoadIdentityOn(Begin(stack));
    if (stack == GR_TRANS_PROJECTION)
        LoadIdentityOn(Inverse());
}

void GrTransPush(uint32_t stack) {
    PushOn(Begin(stack));
    if (stack == GR_TRANS_PROJECTION)
        PushOn(Inverse());
}

void GrTransPop(uint32_t stack, uint32_t levels) {
    PopOn(Begin(stack), levels);
    if (stack == GR_TRANS_PROJECTION)
        PopOn(Inverse(), levels);
}

void GrTransRewind(uint32_t stack, uint32_t levels) {
    RewindOn(Begin(stack), levels);
    if (stack == GR_TRANS_PROJECTION)
        RewindOn(Inverse(), levels);
}

// REQUIRES: the 3x3 part of the rows is orthonormal. The result is flagged as rotated only, and on
// the projection stack the inverse is built by transposing.
void GrTransMultiply(uint32_t stack, const float *row0, const float *row1, const float *row2) {
    GrTransStack &s = Begin(stack);
    const Rows r = {{row0[0], row0[1], row0[2], row0[3]},
                    {row1[0], row1[1], row1[2], row1[3]},
                    {row2[0], row2[1], row2[2], row2[3]}};
    Rows inverse;
    if (stack == GR_TRANS_PROJECTION)
        OrthonormalInverse(r, inverse);
    Compose(stack, s, r, GR_TRANSFORM_ROTATED, inverse);
}

void GrTransTranslate(uint32_t stack, const Vec3 &v) {
    GrTransStack &s = Begin(stack);
    GrTransform &top = WritableTop(s);
    GrMatrixTranslateLocal(&top, &top, v);
    if (stack == GR_TRANS_PROJECTION) {
        // The inverse of M x T(v) is T(-v) x M^-1, so the negated offset is applied on the world
        // side here and on the local side above.
        GrTransform &inverse = WritableTop(Inverse());
        GrMatrixTranslateWorld(&inverse, Vec3{-v.x, -v.y, -v.z}, &inverse);
    }
}

void GrTransRotate(uint32_t stack, const Vec3 &axis, float angle) {
    GrTransStack &s = Begin(stack);
    // The axis is used as it is and not normalized, so its length may be off by about one percent
    // at most.
    ASSERT(std::fabs(Vec3LengthSq(axis) - 1.0f) < 0.02f);
    // The double forms round once to float, the same on every machine.
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float sn = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float u = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    // The sign convention, by example: 90 degrees about (0, 0, 1) gives c = 0 and sn = 1, and (1,
    // 0, 0) goes to (0, -1, 0).
    const Rows r = {{c + x * x * u, x * y * u + z * sn, x * z * u - y * sn, 0.0f},
                    {x * y * u - z * sn, c + y * y * u, y * z * u + x * sn, 0.0f},
                    {x * z * u + y * sn, y * z * u - x * sn, c + z * z * u, 0.0f}};
    Rows inverse;
    if (stack == GR_TRANS_PROJECTION)
        OrthonormalInverse(r, inverse);
    Compose(stack, s, r, GR_TRANSFORM_ROTATED, inverse);
}

void GrTransScaleUniform(uint32_t stack, float scale) {
    GrTransStack &s = Begin(stack);
    ASSERT(stack != GR_TRANS_VIEW);
    // The texture stack may take a zero or negative scale, as no inverse is kept for it. For the
    // projection stack the lower bound also keeps the reciprocal below from dividing by zero.
    if (stack != GR_TRANS_TEXTURE)
        ASSERT(scale > 0.0f && scale < 10000.0f);
    const Rows r = {{scale, 0.0f, 0.0f, 0.0f}, {0.0f, scale, 0.0f, 0.0f}, {0.0f, 0.0f, scale, 0.0f}};
    Rows inverse{};
    if (stack == GR_TRANS_PROJECTION) {
        const float q = 1.0f / scale;
        const Rows i = {{q, 0.0f, 0.0f, 0.0f}, {0.0f, q, 0.0f, 0.0f}, {0.0f, 0.0f, q, 0.0f}};
        memcpy(inverse, i, sizeof inverse);
    }
    Compose(stack, s, r, GR_TRANSFORM_SCALED, inverse);
}

void GrTransScale(uint32_t stack, const Vec3 &scale) {
    GrTransStack &s = Begin(stack);
    ASSERT(stack != GR_TRANS_VIEW);
    // The bump stack is exempt here too, whereas GrTransScaleUniform and GrTransScaleTranslate do
    // check it.
    if (stack != GR_TRANS_TEXTURE && stack != GR_TRANS_BUMP)
        ASSERT(scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f);
    const Rows r = {{scale.x, 0.0f, 0.0f, 0.0f}, {0.0f, scale.y, 0.0f, 0.0f}, {0.0f, 0.0f, scale.z, 0.0f}};
    Rows inverse{};
    if (stack == GR_TRANS_PROJECTION) {
        const Rows i = {{1.0f / scale.x, 0.0f, 0.0f, 0.0f},
                        {0.0f, 1.0f / scale.y, 0.0f, 0.0f},
                        {0.0f, 0.0f, 1.0f / scale.z, 0.0f}};
        memcpy(inverse, i, sizeof inverse);
    }
    Compose(stack, s, r, ScaleFlags(scale), inverse);
}

// Scales first, then adds the offset. The inverse has to subtract before it divides, which makes
// its offset -o / scale: with scale 2 and offset 6, 1 becomes 8, and 8 x 0.5 - 3 is 1 again.
void GrTransScaleTranslate(uint32_t stack, const Vec3 &scale, const Vec3 &o) {
    GrTransStack &s = Begin(stack);
    ASSERT(stack != GR_TRANS_VIEW);
    if (stack != GR_TRANS_TEXTURE)
        ASSERT(scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f);
    const Rows r = {{scale.x, 0.0f, 0.0f, o.x}, {0.0f, scale.y, 0.0f, o.y}, {0.0f, 0.0f, scale.z, o.z}};
    Rows inverse{};
    if (stack == GR_TRANS_PROJECTION) {
        const Rows i = {{1.0f / scale.x, 0.0f, 0.0f, -o.x / scale.x},
                        {0.0f, 1.0f / scale.y, 0.0f, -o.y / scale.y},
                        {0.0f, 0.0f, 1.0f / scale.z, -o.z / scale.z}};
        memcpy(inverse, i, sizeof inverse);
    }
    Compose(stack, s, r, ScaleFlags(scale), inverse);
}

// Builds the view from the axes right, up and forward as rows, with the eye at the origin and the
// target on positive z: eye (0, 0, -5) looking at the origin puts the target at (0, 0, 5).
// REQUIRES: eye and target differ, and up is not parallel to the line between them, or a zero
// vector would be normalized.
void GrTransLookAt(uint32_t stack, const Vec3 &eye, const Vec3 &target, const Vec3 &up) {
    GrTransStack &s = Begin(stack);
    ASSERT(std::fabs(std::sqrt(Vec3LengthSq(up)) - 1.0f) < 0.01f);
    Vec3 f = Vec3Sub(target, eye);
    Vec3Normalize(&f);
    Vec3 x = Vec3Cross(up, f);
    Vec3Normalize(&x);
    // Computed again from the other two axes, so up need not be perpendicular to the view
    // direction.
    Vec3 y = Vec3Cross(f, x);
    Vec3Normalize(&y);
    const Rows r = {{x.x, x.y, x.z, -Vec3Dot(x, eye)},
                    {y.x, y.y, y.z, -Vec3Dot(y, eye)},
                    {f.x, f.y, f.z, -Vec3Dot(f, eye)}};
    // The axes are orthonormal, so they become columns here and the offset is the eye itself; no
    // inversion is needed.
    const Rows inverse = {{x.x, y.x, f.x, eye.x}, {x.y, y.y, f.y, eye.y}, {x.z, y.z, f.z, eye.z}};
    Compose(stack, s, r, GR_TRANSFORM_ROTATED, inverse);
}

// rect is the window at the given distance, and its edges land on -1 and 1 once x and y are
// divided by the new z. With left -1, right 3 and distance 2, the point x = 3, z = 2 gives 1.5 -
// 0.5 = 1 and z = 1. REQUIRES: neither side of rect nor the distance is 0.
void GrTransFrustum(uint32_t stack, const RectF &rect, float distance) {
    GrTransStack &s = Begin(stack);
    ASSERT(stack != GR_TRANS_VIEW);
    const float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom, d = distance;
    const Rows m = {{2.0f / (r - l), 0.0f, -(r + l) / (d * (r - l)), 0.0f},
                    {0.0f, 2.0f / (b - t), -(b + t) / (d * (b - t)), 0.0f},
                    {0.0f, 0.0f, 1.0f / d, 0.0f}};
    uint32_t flags = GR_TRANSFORM_SCALED | GR_TRANSFORM_NONUNIFORM;
    // The z column is zero only for a window centred on the axis. The flag makes
    // GrTransPopMultiplyInverse choose the general inversion.
    if (m[0][2] != 0.0f || m[1][2] != 0.0f)
        flags |= GR_TRANSFORM_OFFCENTER;
    const Rows inverse = {{(r - l) / 2.0f, 0.0f, (r + l) / 2.0f, 0.0f},
                          {0.0f, (b - t) / 2.0f, (b + t) / 2.0f, 0.0f},
                          {0.0f, 0.0f, d, 0.0f}};
    Compose(stack, s, m, flags, inverse);
}

void GrTransOrtho(uint32_t stack, const RectF &rect, float depth) {
    GrTransStack &s = Begin(stack);
    const float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    // The centring offsets sit in the fourth column, not in the z column as in GrTransFrustum, so
    // x and y do not shift with depth. A z from 0 to depth becomes 0 to 1.
    const Rows m = {{2.0f / (r - l), 0.0f, 0.0f, -(r + l) / (r - l)},
                    {0.0f, 2.0f / (b - t), 0.0f, -(b + t) / (b - t)},
                    {0.0f, 0.0f, 1.0f / depth, 0.0f}};
    const Rows inverse = {{(r - l) / 2.0f, 0.0f, 0.0f, (l + r) / 2.0f},
                          {0.0f, (b - t) / 2.0f, 0.0f, (t + b) / 2.0f},
                          {0.0f, 0.0f, depth, 0.0f}};
    Compose(stack, s, m, GR_TRANSFORM_SCALED | GR_TRANSFORM_NONUNIFORM | GR_TRANSFORM_ORTHO, inverse);
}

void GrTransPerspective(uint32_t stack, uint32_t mode, float angle, float distance, float aspect) {
    // Half the window's extent along the side that angle measures, at this distance. The branches
    // turn it into the half height g and the half width h: on the diagonal with t = 1 and aspect
    // 4:3, g is 0.6 and h 0.8.
    const float t = static_cast<float>(std::tan(static_cast<double>(angle / 2.0f))) * distance;
    float g, h;
    if (mode == GR_FOV_DIAGONAL) {
        // A screen wider than 16:9 keeps the vertical angle of a 16:9 one.
        const float m = aspect < 1.777778f ? aspect : 1.777778f;
        g = t / std::sqrt(m * m + 1.0f);
        h = g * aspect;
    } else if (mode == GR_FOV_HORIZONTAL) {
        h = t;
        g = h / aspect;
    } else {
        ASSERT(mode == GR_FOV_VERTICAL);
        g = t;
        h = g * aspect;
    }
    GrTransFrustum(stack, RectF{-h, -g, h, g}, distance);
}

void GrTransPerspectiveForDevice(uint32_t stack, uint32_t mode, float angle, float distance) {
    const uint32_t width = GrDeviceGetParam(nullptr, kGrParamWidth);
    const uint32_t height = GrDeviceGetParam(nullptr, kGrParamHeight);
    // A width or height of 0 gives a square aspect, which avoids a division by zero here and in
    // the horizontal mode.
    const float aspect = width && height ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    GrTransPerspective(stack, mode, angle, distance, aspect);
}

float GrTransConvertFov(uint32_t from, uint32_t to, float angle, float aspect) {
    // One number for both modes: diagonal is 0, horizontal 1, vertical 2, so 0, 4 and 8 mean no
    // change and return the angle untouched.
    const uint32_t pair = 3 * from + to;
    ASSERT(pair <= 8);
    // The conversion works on the tangent of the half angle: 90 degrees horizontal at 4:3 has
    // tangent 1, so the vertical one is 0.75 and the angle about 73.7 degrees. The aspect is used
    // as given, without the 16:9 limit GrTransPerspective puts on the diagonal mode.
    const float t = static_cast<float>(std::tan(static_cast<double>(angle / 2.0f)));
    const float s = std::sqrt(aspect * aspect + 1.0f);
    float half;
    switch (pair) {
    case 1: half = aspect * t / s; break;  // diagonal to horizontal
    case 2: half = t / s; break;           // diagonal to vertical
    case 3: half = t * s / aspect; break;  // horizontal to diagonal
    case 5: half = t / aspect; break;      // horizontal to vertical
    case 6: half = s * t; break;           // vertical to diagonal
    case 7: half = aspect * t; break;      // vertical to horizontal
    default: return angle;                 // the same mode
    }
    return 2.0f * static_cast<float>(std::atan(static_cast<double>(half)));
}

void GrTransFitRect(uint32_t stack, const RectF &source, const RectF &target, const Vec2 &offset,
                    const Vec2 &scale, uint32_t perspective) {
    GrTransStack &s = Begin(stack);
    ASSERT(stack != GR_TRANS_VIEW);
    // The scale is the ratio of the sides and the offset the distance between the centres. A
    // source from -1 to 1 and a target from 0 to 1 give 0.5 and 0.5, so -1 goes to 0 and 1 to 1.
    // No side of source may be 0.
    const float sx = (target.right - target.left) / (source.right - source.left) * scale.x;
    const float sy = (target.bottom - target.top) / (source.bottom - source.top) * scale.y;
    const float ox = ((target.left + target.right) - (source.left + source.right)) / 2.0f + offset.x;
    const float oy = ((target.bottom + target.top) - (source.bottom + source.top)) / 2.0f + offset.y;
    uint32_t flags = 0;
    if (sx != 1.0f || sy != 1.0f)
        flags = sx == sy ? GR_TRANSFORM_SCALED : GR_TRANSFORM_SCALED | GR_TRANSFORM_NONUNIFORM;
    const float ix = 1.0f / sx, iy = 1.0f / sy, iox = -ox / sx, ioy = -oy / sy;
    // For a perspective projection the offset goes into the z column, so that it is constant once
    // x and y are divided by z; otherwise it is a plain translation.
    if (perspective) {
        if (ox != 0.0f || oy != 0.0f)
            flags |= GR_TRANSFORM_OFFCENTER;
        const Rows m = {{sx, 0.0f, ox, 0.0f}, {0.0f, sy, oy, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
        const Rows inverse = {{ix, 0.0f, iox, 0.0f}, {0.0f, iy, ioy, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
        Compose(stack, s, m, flags, inverse);
    } else {
        const Rows m = {{sx, 0.0f, 0.0f, ox}, {0.0f, sy, 0.0f, oy}, {0.0f, 0.0f, 1.0f, 0.0f}};
        const Rows inverse = {{ix, 0.0f, 0.0f, iox}, {0.0f, iy, 0.0f, ioy}, {0.0f, 0.0f, 1.0f, 0.0f}};
        Compose(stack, s, m, flags, inverse);
    }
}

void GrTransStrip(uint32_t stack, uint32_t bits) {
    GrTransStack &s = Begin(stack);
    GrMatrixStrip(&WritableTop(s), bits);
    if (stack == GR_TRANS_PROJECTION)
        GrMatrixStrip(&WritableTop(Inverse()), bits);
}

// Leaves the level and multiplies the restored top by the inverse of the transform the level ended
// with. REQUIRES: at least one pushed level.
void GrTransPopMultiplyInverse(uint32_t stack) {
    GrTransStack &s = Begin(stack);
    // Copied by value, because the entry taken after the pop may be the very one that held it.
    const GrTransform oldTop = s.entries[s.top];
    GrTransform x;
    if (stack == GR_TRANS_PROJECTION) {
        x = Inverse().entries[Inverse().top];
    } else {
        x = oldTop;
        // The uniform inversion holds only for a rotation with one common scale; unequal scales or
        // an off-centre window need the general one.
        if (x.flags & (GR_TRANSFORM_NONUNIFORM | GR_TRANSFORM_OFFCENTER))
            GrMatrixInvert(&x);
        else
            GrMatrixInvertUniform(&x);
    }
    PopOn(s, 1);
    const uint32_t restored = s.top;
    const uint32_t n = NextEntry(s);
    GrMatrixMultiply(&s.entries[n], &s.entries[restored], &x);
    if (stack == GR_TRANS_PROJECTION) {
        GrTransStack &i = Inverse();
        PopOn(i, 1);
        const uint32_t restoredI = i.top;
        const uint32_t nI = NextEntry(i);
        // The inverse of A x X^-1 is X x A^-1, so the popped transform itself goes on the left of
        // the restored inverse.
        GrMatrixMultiply(&i.entries[nI], &oldTop, &i.entries[restoredI]);
    }
}

void GrTransMultiplyInverseView(uint32_t stack) {
    GrTransStack &s = Begin(stack);
    // The view is only read, hence StackOf and not Begin. The uniform inversion suits it because
    // the scaling operations refuse the view stack.
    const GrTransStack &viewStack = StackOf(GR_TRANS_VIEW);
    const GrTransform v = viewStack.entries[viewStack.top];
    GrTransform inverseV = v;
    GrMatrixInvertUniform(&inverseV);
    const uint32_t old = s.top;
    const uint32_t n = NextEntry(s);
    GrMatrixMultiply(&s.entries[n], &s.entries[old], &inverseV);
    if (stack == GR_TRANS_PROJECTION) {
        GrTransStack &i = Inverse();
        const uint32_t oldI = i.top;
        const uint32_t nI = NextEntry(i);
        // The new top is P x V^-1, whose inverse is V x P^-1, so the view goes in uninverted.
        GrMatrixMultiply(&i.entries[nI], &v, &i.entries[oldI]);
    }
}

void GrTransTransformPoints(uint32_t stack, uint32_t mode, uint32_t count, Vec3 *points) {
    TransformMany(stack, mode, count, points, 1);
}

void GrTransTransformVectors(uint32_t stack, uint32_t mode, uint32_t count, Vec3 *vectors) {
    TransformMany(stack, mode, count, vectors, 0);
}

void GrTransProjectPoints(uint32_t count, Vec4 *points) {
    float m[16];
    GrTransformToDeviceProjection(GrTransGetTop(GR_TRANS_PROJECTION), m);
    for (uint32_t k = 0; k < count; ++k) {
        const Vec4 p = points[k];
        float out[4];
        // m holds the translation in its last four values, so points multiply from the left as
        // rows. The results are not divided by w; that is left to the caller.
        for (int c = 0; c < 4; ++c)
            out[c] = p.x * m[c] + p.y * m[4 + c] + p.z * m[8 + c] + p.w * m[12 + c];
        points[k] = {out[0], out[1], out[2], out[3]};
    }
}

Vec2 GrTransGetProjectionScale() {
    const GrTransform *p = GrTransGetTop(GR_TRANS_PROJECTION);
    // For a frustum this is half the window's side divided by its distance, the tangent of the
    // half angle when centred: a half width of 0.8 at distance 2 gives 0.5 / 1.25 = 0.4.
    return {p->m[2][2] / p->m[0][0], p->m[2][2] / p->m[1][1]};
}

Vec3 GrTransMapPoint(uint32_t far, float x, float y) {
    // The depth after projection, 1 or 1 / 1024. With a single frustum on the stack these are the
    // window's distance and a 1024th of it. It is not 0, where every screen point would fall
    // together in the eye.
    const float z = far ? 1.0f : 0.0009765625f;
    // Projected x and y are divided by z, so multiplying by z undoes that before the inverse
    // applies.
    const Vec3 q = Apply(Inverse().entries[Inverse().top], Vec3{x * z, y * z, z}, 1);
    return GrTransCameraToWorld(*GrTransGetTop(GR_TRANS_VIEW), q, 1);
}

Vec3 GrTransScreenDirection(float x, float y) {
    // Transformed as a direction, so neither translation enters and the result does not depend on
    // where the eye stands.
    const Vec3 d = Apply(Inverse().entries[Inverse().top], Vec3{x, y, 1.0f}, 0);
    const Vec3 w = GrTransCameraToWorld(*GrTransGetTop(GR_TRANS_VIEW), d, 0);
    float r = Vec3LengthSq(w);
    MathFastRsqrt(&r);
    return Vec3MulScalar(w, r);
}

#if VD_TEST_BUILD
void GrTransResetForTest() {
    // The stacks are reset without Begin, so the cached record has to be dropped here. The loop
    // covers the inverse stack as well, which keeps it in step with the projection.
    GrTransDropFrustum();
    for (GrTransStack &s : GrTransState().stacks)
        InitStack(&s);
}

const GrTransform *GrTransGetInverseTopForTest() {
    return &Inverse().entries[Inverse().top];
}

void GrTransGetPositionForTest(uint32_t stack, uint32_t *top, uint32_t *level) {
    const GrTransStack &s = GrTransState().stacks[stack];
    *top = s.top;
    *level = s.level;
}
#endif
