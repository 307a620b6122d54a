// Matrix operations on 3x4 transforms and their flag words.
//
// Every product is written in one order (left to right sums of products,
// the translation last), so that results are the same bits everywhere.
#include <cmath>

#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

// Squared lengths within this of 1, or of each other, count as equal.
constexpr float kScaleTolerance = 0.01f;

// Works on the squared length, so the allowed error in the length itself is about half as large:
// 1.004 squares to 1.008 and passes, 1.01 squares to 1.0201 and fails.
bool IsUnit(float lengthSq) {
    return std::fabs(lengthSq - 1.0f) <= kScaleTolerance;
}

// The tolerance is absolute, not relative, so it is stricter for large scales: squared lengths
// 4.00 and 4.02 count as different.
bool SameLength(float a, float b) {
    return std::fabs(a - b) <= kScaleTolerance;
}

// Leaves out element 3, the translation, so that moving a transform can't change its measured
// scale.
float RowLengthSq(const GrTransform &a, int i) {
    return a.m[i][0] * a.m[i][0] + a.m[i][1] * a.m[i][1] + a.m[i][2] * a.m[i][2];
}

// r = a x b on plain rows; r may not alias a or b. Each element is one sum
// of three products, left to right, the translation added last.
void Product(float (*__restrict r)[4], const float (*a)[4], const float *b0, const float *b1, const float *b2) {
    for (int i = 0; i < 3; ++i) {
        const float x = a[i][0], y = a[i][1], z = a[i][2];
        r[i][0] = x * b0[0] + y * b1[0] + z * b2[0];
        r[i][1] = x * b0[1] + y * b1[1] + z * b2[1];
        r[i][2] = x * b0[2] + y * b1[2] + z * b2[2];
        // b's translation is carried through a's 3x3 part before a's own is added, so a product
        // applies b first and a second.
        r[i][3] = x * b0[3] + y * b1[3] + z * b2[3] + a[i][3];
    }
}

}  // namespace

// Zero flags claim no rotation and no scale, which lets flag-driven code such as
// GrMatrixGetMaxScale skip its arithmetic.
void GrMatrixIdentity(GrTransform *out) {
    *out = GrTransform{{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}, 0};
}

void GrMatrixMultiply(GrTransform *out, const GrTransform *a, const GrTransform *b) {
    GrMatrixMultiplyRows(out, a, b->m[0], b->m[1], b->m[2], b->flags);
}

// The product is built in a local because Product forbids aliasing; out may therefore be a, or
// hold the rows passed in. The flags are a union and can overstate: a scale by 2 times a scale by
// 0.5 still carries GR_TRANSFORM_SCALED.
void GrMatrixMultiplyRows(GrTransform *out, const GrTransform *a, const float *row0, const float *row1,
                          const float *row2, uint32_t flags) {
    GrTransform r;
    Product(r.m, a->m, row0, row1, row2);
    r.flags = flags | a->flags;
    *out = r;
}

void GrMatrixPreMultiplyRows(GrTransform *out, const float *row0, const float *row1, const float *row2,
                             uint32_t flags, const GrTransform *b) {
    // Product walks its left operand as one block of 4-wide rows, while the caller's three rows
    // may lie anywhere, so they are gathered first.
    const float rowsOfR[3][4] = {{row0[0], row0[1], row0[2], row0[3]},
                                 {row1[0], row1[1], row1[2], row1[3]},
                                 {row2[0], row2[1], row2[2], row2[3]}};
    GrTransform r;
    Product(r.m, rowsOfR, b->m[0], b->m[1], b->m[2]);
    r.flags = flags | b->flags;
    *out = r;
}

// Equals a times a translation by v: v is taken along a's own axes and scaled by them. The flags
// need no change, as a translation has no flag here.
void GrMatrixTranslateLocal(GrTransform *out, const GrTransform *a, const Vec3 &v) {
    float t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = a->m[i][0] * v.x + a->m[i][1] * v.y + a->m[i][2] * v.z + a->m[i][3];
    // t is complete by now, so out may be a itself; the copy then has nothing to do.
    if (out != a)
        *out = *a;
    for (int i = 0; i < 3; ++i)
        out->m[i][3] = t[i];
}

// Equals a translation by v times a: v is added as it stands, untouched by a's rotation or scale.
void GrMatrixTranslateWorld(GrTransform *out, const Vec3 &v, const GrTransform *a) {
    GrTransform r = *a;
    r.m[0][3] = a->m[0][3] + v.x;
    r.m[1][3] = a->m[1][3] + v.y;
    r.m[2][3] = a->m[2][3] + v.z;
    *out = r;
}

// General inverse through cofactors, for any mix of rotation and scale. Since a points into m, all
// results gather in r and m is written only at the end.
void GrMatrixInvert(GrTransform *m) {
    const float(*a)[4] = m->m;
    // Cofactors of the 3x3 part, as the transposed adjugate.
    float c[3][3];
    c[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    c[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    c[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    c[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    c[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    c[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    c[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    c[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    c[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    // Expansion along row 0 of a; the matching cofactors sit in column 0 of c because c is already
    // transposed.
    const float det = a[0][0] * c[0][0] + a[0][1] * c[1][0] + a[0][2] * c[2][0];
    GrTransform r;
    r.flags = m->flags;
    // The negated test also sends a NaN determinant here, along with zero and negative ones. The
    // result is then all zeros with the flags kept, so nothing is divided by a vanishing
    // determinant.
    if (!(det > 1e-8f)) {
        for (auto &row : r.m) {
            for (float &x : row)
                x = 0.0f;
        }
        *m = r;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = c[i][j] / det;
    }
    // The new translation is the old one taken through the inverse 3x3 and negated, so it has to
    // follow the loop that fills those elements.
    for (int i = 0; i < 3; ++i)
        r.m[i][3] = -(r.m[i][0] * a[0][3] + r.m[i][1] * a[1][3] + r.m[i][2] * a[2][3]);
    *m = r;
}

// With one scale s on all axes the inverse is the transpose divided by s squared, which needs no
// determinant. Example: row 0 of (2, 0, 0, 6) gives scaleSq 4, then 2 and -12 after the transpose,
// then 0.5 and -3 after the division; 2x + 6 = y indeed gives x = 0.5y - 3.
void GrMatrixInvertUniform(GrTransform *m) {
    ASSERT(!(m->flags & (GR_TRANSFORM_NONUNIFORM | GR_TRANSFORM_OFFCENTER)));
    // The transpose reads elements that the loop has already overwritten in m, hence the copy.
    const GrTransform a = *m;
    // Row 0 can speak for all three rows only because the assert rules out a non-uniform scale.
    const float scaleSq = RowLengthSq(a, 0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m->m[i][j] = a.m[j][i];
        m->m[i][3] = -(a.m[0][i] * a.m[0][3] + a.m[1][i] * a.m[1][3] + a.m[2][i] * a.m[2][3]);
    }
    for (auto &row : m->m) {
        for (float &x : row)
            x = x / scaleSq;
    }
}

void GrMatrixStrip(GrTransform *m, uint32_t bits) {
    // Without rotation each row shrinks to its length on the diagonal, so (0, 3, 4) as row 1
    // becomes (0, 5, 0). If scale goes as well, the lengths stay 1 and the 3x3 part becomes the
    // identity.
    if (bits & GR_TRANS_STRIP_ROTATION) {
        float lengths[3] = {1.0f, 1.0f, 1.0f};
        if (!(bits & GR_TRANS_STRIP_SCALE)) {
            for (int i = 0; i < 3; ++i)
                lengths[i] = GrFastSqrt(RowLengthSq(*m, i));
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m->m[i][j] = i == j ? lengths[i] : 0.0f;
        }
        m->flags &= ~GR_TRANSFORM_ROTATED;
    } else if (bits & GR_TRANS_STRIP_SCALE) {
        // Scale alone: each row is divided by its own length, which keeps its direction and also
        // evens out a non-uniform scale.
        for (int i = 0; i < 3; ++i) {
            float r = RowLengthSq(*m, i);
            MathFastRsqrt(&r);
            for (int j = 0; j < 3; ++j)
                m->m[i][j] = m->m[i][j] * r;
        }
    }
    if (bits & GR_TRANS_STRIP_SCALE)
        m->flags &= ~(GR_TRANSFORM_SCALED | GR_TRANSFORM_NONUNIFORM);
    if (bits & GR_TRANS_STRIP_TRANSLATION) {
        for (auto &row : m->m)
            row[3] = 0.0f;
    }
}

// Relies on the flags rather than the elements: without GR_TRANSFORM_SCALED the answer is exactly
// 1, and without GR_TRANSFORM_NONUNIFORM row 0 stands for all rows. Squares are compared so that
// one root at the end is enough.
float GrMatrixGetMaxScale(const GrTransform *a) {
    if (!(a->flags & GR_TRANSFORM_SCALED))
        return 1.0f;
    float largest = RowLengthSq(*a, 0);
    if (a->flags & GR_TRANSFORM_NONUNIFORM) {
        for (int i = 1; i < 3; ++i) {
            const float l = RowLengthSq(*a, i);
            if (l > largest)
                largest = l;
        }
    }
    return GrFastSqrt(largest);
}

// Derives the flags from the numbers, for callers that have rows but no flag word. Only
// off-diagonal elements count as rotation, and they are compared with exact zero.
void GrMatrixFromRows(GrTransform *out, const float *row0, const float *row1, const float *row2) {
    const float *const rows[3] = {row0, row1, row2};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = rows[i][j];
    }
    const float(*m)[4] = out->m;
    uint32_t flags = 0;
    if (m[0][1] != 0.0f || m[0][2] != 0.0f || m[1][0] != 0.0f || m[1][2] != 0.0f || m[2][0] != 0.0f ||
        m[2][1] != 0.0f)
        flags |= GR_TRANSFORM_ROTATED;
    const float l0 = RowLengthSq(*out, 0), l1 = RowLengthSq(*out, 1), l2 = RowLengthSq(*out, 2);
    if (!IsUnit(l0) || !IsUnit(l1) || !IsUnit(l2)) {
        flags |= GR_TRANSFORM_SCALED;
        // Asked only once some row is off unit length. Squared lengths 0.992 and 1.008 differ by
        // more than the tolerance, yet both pass as unit and set no flag.
        if (!SameLength(l0, l1) || !SameLength(l0, l2))
            flags |= GR_TRANSFORM_NONUNIFORM;
    }
    out->flags = flags;
}

// Widens a 2D transform to 3x4: t lands in the translation column and z passes through unchanged.
// The flags follow the rules of GrMatrixFromRows, with only two rows to measure.
void GrMatrixFrom2D(GrTransform *out, const GrRow2D &a, const GrRow2D &b) {
    *out = GrTransform{{{a.x, a.y, 0.0f, a.t}, {b.x, b.y, 0.0f, b.t}, {0.0f, 0.0f, 1.0f, 0.0f}}, 0};
    if (a.y != 0.0f || b.x != 0.0f)
        out->flags |= GR_TRANSFORM_ROTATED;
    const float la = a.x * a.x + a.y * a.y, lb = b.x * b.x + b.y * b.y;
    if (!IsUnit(la) || !IsUnit(lb)) {
        out->flags |= GR_TRANSFORM_SCALED;
        if (!SameLength(la, lb))
            out->flags |= GR_TRANSFORM_NONUNIFORM;
    }
}

// Builds a world-to-view transform whose rows are the side, up and forward axes. d must have unit
// length, since it is used as given and no scale flag is set, and u must not be parallel to d, or
// the cross product vanishes. With d = (0, 0, 1) and u = (0, 1, 0) the rows come out as the
// identity.
void GrMatrixLookAlong(GrTransform *out, const Vec3 &p, const Vec3 &d, const Vec3 &u) {
    Vec3 s = Vec3Cross(u, d);
    Vec3Normalize(&s);
    Vec3 w = Vec3Cross(d, s);
    Vec3Normalize(&w);
    const Vec3 rows[3] = {s, w, d};
    for (int i = 0; i < 3; ++i) {
        out->m[i][0] = rows[i].x;
        out->m[i][1] = rows[i].y;
        out->m[i][2] = rows[i].z;
        // Makes p itself map to the origin.
        out->m[i][3] = -Vec3Dot(rows[i], p);
    }
    out->flags = GR_TRANSFORM_ROTATED;
}

// Writes the transpose, so p's rows become columns: row 2 supplies w in column 3 and, rescaled,
// depth in column 2. Depth after the divide is k * (1 - 1 / (1024 * w)), which is 0 at w = 1/1024
// and 1 at w = 1.
void GrTransformToDeviceProjection(const GrTransform *p, float out[16]) {
    constexpr float k = 1.0009775f;  // the float nearest 1024 / 1023
    for (int r = 0; r < 4; ++r) {
        out[4 * r + 0] = p->m[0][r];
        out[4 * r + 1] = p->m[1][r];
        out[4 * r + 3] = p->m[2][r];
    }
    out[2] = k * p->m[2][0];
    out[6] = k * p->m[2][1];
    out[10] = k * p->m[2][2];
    out[14] = k * (p->m[2][3] - 0.0009765625f);
    // Dividing all 16 elements by one factor leaves the projected points unchanged, as it cancels
    // in the divide by w. It brings the z-to-w element to the 1 that the last assert demands.
    if (out[11] != 1.0f) {
        const float w = out[11];
        ASSERT(w != 0.0f);
        for (int i = 0; i < 16; ++i)
            out[i] = out[i] / w;
        out[11] = 1.0f;
    }
    ASSERT(out[3] == 0.0f && out[7] == 0.0f && out[11] == 1.0f && out[15] == 0.0f);
}
