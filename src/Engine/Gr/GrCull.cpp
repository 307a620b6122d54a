// The ground cells the current view can see: the view's outline projected
// onto the ground plane (x, y; z is height), rasterised row by row into
// column ranges, conservatively (a row's range covers the whole outline
// between the row's two edges).
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

// An edge of the view volume between two faces, with the corners of each
// face that are not on the edge (a side face has one, listed twice). Faces:
// the side planes 0..3 and the far plane 4; corners: the eye 0 and the far
// corners 1..4.
struct GrCullEdge {
    uint8_t faceA, faceB;
    uint8_t p, q;
    uint8_t testA[2], testB[2];
};

constexpr GrCullEdge kEdges[8] = {
    {0, 1, 0, 1, {4, 4}, {2, 2}}, {1, 2, 0, 2, {1, 1}, {3, 3}}, {2, 3, 0, 3, {2, 2}, {4, 4}},
    {3, 0, 0, 4, {3, 3}, {1, 1}}, {0, 4, 1, 4, {0, 0}, {3, 2}}, {1, 4, 2, 1, {0, 0}, {4, 3}},
    {2, 4, 3, 2, {0, 0}, {1, 4}}, {3, 4, 4, 3, {0, 0}, {2, 1}},
};

struct Line {
    float a, b, c;  // a x + b y + c <= 0 inside
};

float DistanceSq(const Vec3 &u, const Vec3 &v) {
    return Vec3LengthSq(Vec3Sub(u, v));
}

// A vertical face projects to a segment: only its longest edge bounds the
// outline, so an edge with a test corner farther from either end than the
// edge is long is not it.
bool ShorterThanFace(const Vec3 *corners, const GrCullEdge &e, const uint8_t *tests) {
    const Vec3 &p = corners[e.p], &q = corners[e.q];
    const float lengthSq = DistanceSq(p, q);
    for (int k = 0; k < 2; ++k) {
        const Vec3 &t = corners[tests[k]];
        if (DistanceSq(p, t) > lengthSq || DistanceSq(q, t) > lengthSq)
            return true;
    }
    return false;
}

float Sign(float x) {
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

void GrCullAddSilhouetteLine(const Plane *planes, const Vec3 *corners, const GrCullEdge &e, Line *lines,
                             uint32_t *count) {
    const Vec3 &p = corners[e.p], &q = corners[e.q];
    if (p.x == q.x && p.y == q.y)
        return;
    const float zA = planes[e.faceA].c, zB = planes[e.faceB].c;
    // Only an edge between a face turned up and one turned down (or seen
    // edge-on) bounds the outline.
    if ((zA < 0.0f && zB < 0.0f) || (zA > 0.0f && zB > 0.0f))
        return;
    if (zA == 0.0f && ShorterThanFace(corners, e, e.testA))
        return;
    if (zB == 0.0f && ShorterThanFace(corners, e, e.testB))
        return;
    Vec2 n{p.y - q.y, q.x - p.x};
    float r = n.x * n.x + n.y * n.y;
    MathFastRsqrt(&r);
    Vec2ScaleAssign(&n, r);
    float c = -(n.x * p.x + n.y * p.y);
    if (n.x == 0.0f)
        return;
    // Outwards: on the side of the edge the two faces' normals lean to.
    const float dx = q.x - p.x, dy = q.y - p.y;
    const Plane &fa = planes[e.faceA], &fb = planes[e.faceB];
    const float lean = (fa.a + fb.a) * dy - (fa.b + fb.b) * dx;
    if (Sign(lean) != Sign(n.x * dy - n.y * dx)) {
        n = {-n.x, -n.y};
        c = -c;
    }
    for (uint32_t k = 0; k < *count; ++k) {
        if (lines[k].a == n.x && lines[k].b == n.y && lines[k].c == c)
            return;
    }
    ASSERT(*count <= 4);
    lines[(*count)++] = {n.x, n.y, c};
}

}  // namespace

void GrCullGrid(const Vec2 &cellSize, const int32_t *rowRange, GrCullSpan *rows, RectI *rect) {
    ASSERT(cellSize.x > 0.0f);
    ASSERT(cellSize.y > 0.0f);
    if (!rows) {
        ASSERT(rowRange[1] <= rowRange[0]);
        ASSERT(rect);
    }
    const Plane *planes;
    const Vec3 *corners;
    GrTransGetFrustumPlanes(GrTransGetFrustum(), &planes, &corners);

    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (int k = 1; k < 5; ++k) {
        minX = corners[k].x < minX ? corners[k].x : minX;
        maxX = corners[k].x > maxX ? corners[k].x : maxX;
        minY = corners[k].y < minY ? corners[k].y : minY;
        maxY = corners[k].y > maxY ? corners[k].y : maxY;
    }
    const RectI extent{MathFloorToInt(minX / cellSize.x), MathFloorToInt(minY / cellSize.y),
                       MathCeilToInt(maxX / cellSize.x), MathCeilToInt(maxY / cellSize.y)};
    if (rect)
        *rect = extent;
    if (!rows)
        return;

    Line lines[5];
    uint32_t lineCount = 0;
    for (const GrCullEdge &e : kEdges)
        GrCullAddSilhouetteLine(planes, corners, e, lines, &lineCount);

    const int32_t first = rowRange[0], end = rowRange[1];
    int32_t row = first;
    for (; row < end && row < extent.top; ++row)
        rows[row - first] = {0, 0};
    for (; row < end && row < extent.bottom; ++row) {
        const float y0 = static_cast<float>(row) * cellSize.y;
        const float y1 = y0 + cellSize.y;
        float lo = minX, hi = maxX;
        for (uint32_t k = 0; k < lineCount; ++k) {
            const Line &l = lines[k];
            ASSERT(l.a != 0.0f);
            const float y = l.b > 0.0f ? y0 : y1;
            const float x = (-l.b * y - l.c) / l.a;
            if (l.a >= 0.0f)
                hi = x < hi ? x : hi;
            else
                lo = x > lo ? x : lo;
        }
        ASSERT(hi + 0.1f >= lo);
        rows[row - first] = {MathFloorToInt(lo / cellSize.x), MathCeilToInt(hi / cellSize.x)};
    }
    for (; row < end; ++row)
        rows[row - first] = {0, 0};
}
