// The highest ground under a disc: over the full-resolution cells, or over
// the triangles the chunks draw now.
//
// The disc's answer is the smallest z over the part of each triangle inside
// the disc: a corner inside it, a point where an edge crosses the circle, or
// the plane's highest point on the rim when that lies inside the triangle.
// The arithmetic runs in double relative to the disc's centre, so that far
// from the world's origin the rim point keeps its precision.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct DVec {
    double x, y, z;
};

DVec ToD(const Vec3 &v) {
    return {v.x, v.y, v.z};
}

// Edge p -> p + e against the circle of radius r about the origin: the z of
// the points where it lies inside lowers *m. 1 when the edge meets the disc.
int DiscEdge(const DVec &p, const DVec &e, double r, double *m) {
    const double r2 = r * r;
    const double px2 = p.x * p.x + p.y * p.y;
    const double qx = p.x + e.x, qy = p.y + e.y;
    if (px2 < r2 && qx * qx + qy * qy < r2) {
        *m = std::fmin(*m, std::fmin(p.z, p.z + e.z));
        return 1;
    }
    const double qa = e.x * e.x + e.y * e.y;
    const double qb = 2.0 * (p.x * e.x + p.y * e.y);
    const double qc = px2 - r2;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0)
        return 0;
    const double s = std::sqrt(disc);
    double t1, t2;
    if (qa != 0.0) {
        t1 = (s - qb) / (2.0 * qa);
        t2 = (-qb - s) / (2.0 * qa);
    } else {
        const double signedRoot = qb > 0.0 ? -s : s;
        t1 = signedRoot - qb != 0.0 ? 2.0 * qc / (signedRoot - qb) : -1.0;
        t2 = -1.0;
    }
    int touched = 0;
    if (t1 >= 0.0 && t1 <= 1.0) {
        *m = std::fmin(*m, p.z + t1 * e.z);
        touched = 1;
    }
    if (t2 >= 0.0 && t2 <= 1.0) {
        *m = std::fmin(*m, p.z + t2 * e.z);
        touched = 1;
    }
    return touched;
}

// The z of (q - p) x (point - p) for every edge; inside when none lies on
// the other side of the others (edges count as inside; either winding).
bool InsideXY(const DVec &a, const DVec &b, const DVec &c, double x, double y) {
    auto side = [x, y](const DVec &p, const DVec &q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    return (s0 <= 0.0 && s1 <= 0.0 && s2 <= 0.0) || (s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0);
}

void AddNormal(const DVec &a, const DVec &b, const DVec &c, TrnDiscAcc *acc) {
    // normalise((c - b) x (a - b)): an upward face points towards -z.
    const DVec u{c.x - b.x, c.y - b.y, c.z - b.z}, v{a.x - b.x, a.y - b.y, a.z - b.z};
    const double nx = u.y * v.z - u.z * v.y, ny = u.z * v.x - u.x * v.z, nz = u.x * v.y - u.y * v.x;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0.0) {
        acc->nx += nx / len;
        acc->ny += ny / len;
        acc->nz += nz / len;
    }
}

// The highest point of the triangle's plane on the disc's rim, when the
// plane slopes; counted when no edge met the circle (the disc lies inside
// the triangle) or when the point lies inside the triangle.
void PlaneRim(const DVec &a, const DVec &b, const DVec &c, double r, bool touched, TrnDiscAcc *acc) {
    const DVec u{c.x - b.x, c.y - b.y, c.z - b.z}, v{a.x - b.x, a.y - b.y, a.z - b.z};
    double nx = u.y * v.z - u.z * v.y, ny = u.z * v.x - u.x * v.z, nz = u.x * v.y - u.y * v.x;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0.0))
        return;
    nx /= len, ny /= len, nz /= len;
    if (nx == 0.0 && ny == 0.0) {
        acc->altitude = std::fmin(acc->altitude, a.z);
        return;
    }
    if (nz == 0.0)
        return;  // a vertical face has no rim point; its edges answered
    const double d = -(nx * a.x + ny * a.y + nz * a.z);
    const double slope = nx * nx + ny * ny;
    const double z = -d / nz - r * std::sqrt(slope) / std::fabs(nz);
    const double k = -(nz * z + d) / slope;
    if (!touched || InsideXY(a, b, c, k * nx, k * ny))
        acc->altitude = std::fmin(acc->altitude, z);
}

}  // namespace

int TrnDiscTriangle(const Vec3 &fa, const Vec3 &fb, const Vec3 &fc, double r, bool wantAltitude, TrnDiscAcc *acc) {
    const DVec a = ToD(fa), b = ToD(fb), c = ToD(fc);
    double m = kInf;
    int touched = DiscEdge(a, {b.x - a.x, b.y - a.y, b.z - a.z}, r, &m);
    touched |= DiscEdge(b, {c.x - b.x, c.y - b.y, c.z - b.z}, r, &m);
    touched |= DiscEdge(c, {a.x - c.x, a.y - c.y, a.z - c.z}, r, &m);
    // A corner inside the disc is ground under it even when both its edges
    // leave the circle (a peak near the rim of a small disc).
    const double r2 = r * r;
    for (const DVec *p : {&a, &b, &c})
        if (p->x * p->x + p->y * p->y < r2)
            m = std::fmin(m, p->z);
    if (!touched) {
        const bool allOutside = a.x * a.x + a.y * a.y >= r2 && b.x * b.x + b.y * b.y >= r2 &&
                                c.x * c.x + c.y * c.y >= r2;
        if (allOutside) {
            if (!InsideXY(a, b, c, 0.0, 0.0))
                return 0;
        } else {
            if (wantAltitude)
                acc->altitude = std::fmin(acc->altitude, std::fmin(a.z, std::fmin(b.z, c.z)));
            if (acc->wantNormal)
                AddNormal(a, b, c, acc);
            return 1;
        }
    }
    if (wantAltitude) {
        acc->altitude = std::fmin(acc->altitude, m);
        PlaneRim(a, b, c, r, touched != 0, acc);
    }
    if (acc->wantNormal)
        AddNormal(a, b, c, acc);
    return 1;
}

int TrnDiscCellRange(const CTerrain *terrain, const Circle &disc, TrnSampleRect *samples, TrnSampleRect *chunks) {
    ASSERTMSG(disc.radius != 0.0f, "a disc without radius");
    if (!std::isfinite(disc.x) || !std::isfinite(disc.y))
        return 0;  // no position: under no cell
    const float *rect = terrain->rect;
    const float top = std::fmin(disc.y + disc.radius, rect[3]);
    const float right = std::fmin(disc.x + disc.radius, rect[2]);
    const float bottom = std::fmax(disc.y - disc.radius, rect[1]);
    const float left = std::fmax(disc.x - disc.radius, rect[0]);
    if (!(right > left) || !(top > bottom))
        return 0;
    // The rectangle can reach past the last sample; cells stop there.
    auto cap = [](uint32_t v, uint32_t most) { return v < most ? v : most; };
    samples->x0 = cap(MathFloorToUint((left - rect[0]) / kTrnSampleStep), terrain->width);
    samples->y0 = cap(MathFloorToUint((rect[3] - top) / kTrnSampleStep), terrain->height);
    samples->x1 = cap(MathCeilToUint((right - rect[0]) / kTrnSampleStep), terrain->width);
    samples->y1 = cap(MathCeilToUint((rect[3] - bottom) / kTrnSampleStep), terrain->height);
    chunks->x0 = samples->x0 / kTrnChunkCells;
    chunks->y0 = samples->y0 / kTrnChunkCells;
    chunks->x1 = (samples->x1 + kTrnChunkCells - 1) / kTrnChunkCells;
    chunks->y1 = (samples->y1 + kTrnChunkCells - 1) / kTrnChunkCells;
    return 1;
}

int TrnDiscCells(const CTerrain *terrain, const Circle &disc, double r, const TrnSampleRect &cells,
                 TrnDiscAcc *acc) {
    int any = 0;
    const float x0 = terrain->rect[0], y1 = terrain->rect[3];
    for (uint32_t row = cells.y0; row < cells.y1; ++row) {
        const float north = y1 - kTrnSampleStep * row - disc.y, south = north - kTrnSampleStep;
        for (uint32_t col = cells.x0; col < cells.x1; ++col) {
            const float west = x0 + kTrnSampleStep * col - disc.x, east = west + kTrnSampleStep;
            const Vec3 nw{west, north, TrnSampleHeight(terrain, col, row)};
            const Vec3 ne{east, north, TrnSampleHeight(terrain, col + 1, row)};
            const Vec3 sw{west, south, TrnSampleHeight(terrain, col, row + 1)};
            const Vec3 se{east, south, TrnSampleHeight(terrain, col + 1, row + 1)};
            any |= TrnDiscTriangle(nw, ne, sw, r, true, acc);
            any |= TrnDiscTriangle(ne, se, sw, r, true, acc);
        }
    }
    return any;
}

namespace {

// The answer of a disc query from what it gathered: the floor holds what
// lies below z = 0 on a terrain that has one.
int FinishDisc(const CTerrain *terrain, int result, const TrnDiscAcc &acc, float *altitude, Vec3 *normal) {
    *altitude = float(acc.altitude);
    if (normal) {
        const double len = std::sqrt(acc.nx * acc.nx + acc.ny * acc.ny + acc.nz * acc.nz);
        *normal = result && len > 0.0 ? Vec3{float(acc.nx / len), float(acc.ny / len), float(acc.nz / len)}
                                      : Vec3{0.0f, 0.0f, 0.0f};
    }
    if (*altitude > 0.0f && (terrain->flags & 0x1)) {
        *altitude = 0.0f;
        if (normal)
            *normal = {0.0f, 0.0f, -1.0f};
        result = 1;
    }
    if (!result)
        *altitude = 0.0f;
    return result;
}

Circle EffectiveDisc(const Circle &disc) {
    ASSERTMSG(disc.radius >= 0.0f, "a disc of negative radius");
    return {disc.x, disc.y, disc.radius < 1.0f ? 1.0f : disc.radius};
}

// Quad-tree node `node` of chunk (cx, cy) against the disc: 0 misses, 1
// touches (look inside), 2 lies wholly inside (its lowest sample answers).
int DiscNode(const CTerrain *terrain, const TrnChunk *chunk, uint32_t node, const Circle &d, TrnDiscAcc *acc) {
    const TrnTable &table = TrnTables();
    const uint32_t s = table.nodeSize[node];
    const TrnCell o = table.nodeOrigin[node];
    const double x0 = double(chunk->originX) + kTrnSampleStep * o.x - d.x;
    const double y0 = double(chunk->originY) - kTrnSampleStep * o.y - d.y;
    const double side = kTrnSampleStep * s, r2 = double(d.radius) * d.radius;
    const double xs[2] = {x0, x0 + side}, ys[2] = {y0, y0 - side};
    uint32_t inside = 0;
    for (double y : ys)
        for (double x : xs)
            inside += x * x + y * y < r2;
    if (inside < 4) {
        if (inside)
            return 1;
        const double r = d.radius;
        return (std::fmin(x0 + side, r) > std::fmax(x0, -r) && std::fmin(y0, r) > std::fmax(y0 - side, -r)) ? 1 : 0;
    }
    float lowest;
    if (s == 1) {
        lowest = TrnChunkPoint(terrain, chunk->cx, chunk->cy, o.x, o.y).z;
        for (uint32_t k = 1; k < 4; ++k)
            lowest = std::fmin(lowest, TrnChunkPoint(terrain, chunk->cx, chunk->cy, o.x + (k & 1), o.y + (k >> 1)).z);
    } else {
        uint16_t vertex;
        std::memcpy(&vertex, chunk->nodeLowest + 2 * node, 2);
        const TrnCell v = table.vertexCoords[vertex];
        lowest = TrnChunkPoint(terrain, chunk->cx, chunk->cy, v.x, v.y).z;
    }
    acc->altitude = std::fmin(acc->altitude, double(lowest));
    return 2;
}

// The drawn triangles of a built chunk against the disc.
int DiscDrawn(const CTerrain *terrain, const TrnChunk *chunk, const Circle &d, TrnDiscAcc *acc,
              TrnScratchUse *scratch) {
    auto *stack = static_cast<uint32_t *>(scratch->Need(0));
    auto *leaves = static_cast<uint16_t *>(scratch->Need(1));
    constexpr uint32_t kMost = kTrnScratchBytes / 4;
    const uint32_t leafCount = TrnSelectionLeaves(chunk->activeSelection, stack, kMost, leaves, kTrnScratchBytes / 2,
                                                  [&](uint32_t e) { return DiscNode(terrain, chunk, e, d, acc) == 1; });
    int any = 0;
    for (uint32_t i = 0; i < leafCount; ++i) {
        TrnLeafTriangles(terrain, chunk, leaves[i], stack, kMost, [&](uint32_t, const Vec3 *p, bool children) {
            const Vec3 a{p[0].x - d.x, p[0].y - d.y, p[0].z}, b{p[1].x - d.x, p[1].y - d.y, p[1].z};
            const Vec3 c{p[2].x - d.x, p[2].y - d.y, p[2].z};
            if (!TrnDiscTriangle(a, b, c, d.radius, !children, acc))
                return false;
            any |= !children;
            return true;
        });
    }
    return any;
}

}  // namespace

int TrnQueryAltitude(const CTerrain *terrain, const Circle &disc, float *altitude, Vec3 *normal) {
    ASSERT(terrain && altitude);
    const Circle d = EffectiveDisc(disc);
    TrnSampleRect cells, chunks;
    if (!TrnDiscCellRange(terrain, d, &cells, &chunks)) {
        *altitude = 0.0f;
        if (normal)
            *normal = {0.0f, 0.0f, 0.0f};
        return 0;
    }
    TrnDiscAcc acc{kInf, 0.0, 0.0, 0.0, normal != nullptr};
    const int result = TrnDiscCells(terrain, d, d.radius, cells, &acc);
    return FinishDisc(terrain, result, acc, altitude, normal);
}

int TrnDiscAltitudeLod(CTerrain *terrain, const Circle &disc, float *altitude, TrnScratchUse *scratch) {
    const Circle d = EffectiveDisc(disc);
    TrnSampleRect cells, chunks;
    if (!TrnDiscCellRange(terrain, d, &cells, &chunks)) {
        *altitude = 0.0f;
        return 0;
    }
    TrnDiscAcc acc{kInf, 0.0, 0.0, 0.0, false};
    int result = 0;
    for (uint32_t cy = chunks.y0; cy < chunks.y1; ++cy) {
        for (uint32_t cx = chunks.x0; cx < chunks.x1; ++cx) {
            const TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, cx, cy);
            if (chunk && (chunk->flags & kTrnChunkBuilt)) {
                TrnTerrainWaitChunk(terrain, cx, cy, 3);
                chunk = TrnChunkTableGet(&terrain->chunks, cx, cy);
            }
            if (chunk && (chunk->flags & kTrnChunkBuilt)) {
                result |= DiscDrawn(terrain, chunk, d, &acc, scratch);
                continue;
            }
            const uint32_t c0 = cx * kTrnChunkCells, r0 = cy * kTrnChunkCells;
            const TrnSampleRect own{std::max(cells.x0, c0), std::max(cells.y0, r0),
                                    std::min(cells.x1, c0 + kTrnChunkCells), std::min(cells.y1, r0 + kTrnChunkCells)};
            result |= TrnDiscCells(terrain, d, d.radius, own, &acc);
        }
    }
    return FinishDisc(terrain, result, acc, altitude, nullptr);
}

bool TrnDiscOverBuilt(CTerrain *terrain, const Circle &disc) {
    TrnSampleRect cells, chunks;
    if (!TrnDiscCellRange(terrain, EffectiveDisc(disc), &cells, &chunks))
        return false;
    for (uint32_t cy = chunks.y0; cy < chunks.y1; ++cy)
        for (uint32_t cx = chunks.x0; cx < chunks.x1; ++cx) {
            const TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, cx, cy);
            if (chunk && (chunk->flags & kTrnChunkBuilt))
                return true;
        }
    return false;
}

int TrnQueryAltitudeLod(CTerrain *terrain, const Circle &disc, float *altitude) {
    ASSERT(terrain && altitude);
    ASSERTMSG(terrain->reserved == 0, "a terrain in use");
    ASSERTMSG(!TrnScratchHeld(0) && !TrnScratchHeld(1), "terrain scratch slot in use");
    TrnScratchUse scratch;
    return TrnDiscAltitudeLod(terrain, disc, altitude, &scratch);
}
