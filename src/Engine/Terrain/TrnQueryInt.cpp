// Where a ray or a segment first meets the ground: a walk over the chunks
// it crosses, skipping those whose height bounds it passes above or below,
// and inside a chunk over its cells, each cut into its north-west and
// south-east triangles. Only upper faces (normals towards -z) are hit; a
// terrain with the floor flag also has the plane z = 0 over its rectangle.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Services/GridWalker.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"

void TrnComputeChunkHeightBounds(TrnMap *maps) {
    ASSERT(maps);
    TrnTiledMapFillExtra(&maps->heights);
    const uint32_t chunksX = maps->width / kTrnTile, chunksY = maps->height / kTrnTile;
    ASSERT(maps->chunkRange.count >= chunksX * chunksY);
    const float inf = std::numeric_limits<float>::infinity();
    for (uint32_t cy = 0; cy < chunksY; ++cy) {
        for (uint32_t cx = 0; cx < chunksX; ++cx) {
            TrnHeightRange range{inf, -inf};
            TrnMapIterF it;
            TrnMapIterBegin(&it, &maps->heights, cx * kTrnTile, cy * kTrnTile, cx * kTrnTile + kTrnTile + 1,
                            cy * kTrnTile + kTrnTile + 1);
            for (; !TrnMapIterDone(&it); TrnMapIterNext(&it)) {
                range.min = std::fmin(range.min, *it.cur);
                range.max = std::fmax(range.max, *it.cur);
            }
            maps->chunkRange[cx + cy * chunksX] = range;
        }
    }
}

namespace {

constexpr float kTrnRayLimit = 40000.0f;

// The segment being tested, in double so that a long segment's fraction
// keeps its precision.
struct Segment {
    double fx, fy, fz;  // from
    double dx, dy, dz;  // to - from
    double ux, uy, uz;  // unit direction
};

// The plane n . p + d = 0 (unit n) against the segment: 1 and *t when the
// segment meets its front face; an end on the plane counts.
int PlaneHit(const Segment &s, double nx, double ny, double nz, double d, double *t) {
    if (nx * s.ux + ny * s.uy + nz * s.uz > 0.0)
        return 0;  // seen from behind
    const double sf = nx * s.fx + ny * s.fy + nz * s.fz + d;
    const double st = sf + nx * s.dx + ny * s.dy + nz * s.dz;
    if (!((sf <= 0.0 && st >= 0.0) || (sf >= 0.0 && st <= 0.0)))
        return 0;  // both on one side, or not numbers
    *t = sf != st ? sf / (sf - st) : 0.0;
    return *t >= 0.0;
}

// Triangle (a, b, c) whose plane normal is (c - b) x (a - b) normalised,
// with d from `first`: the hit and its fraction.
int TriangleHit(const Segment &s, const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &first, double *t) {
    const double ux = double(c.x) - b.x, uy = double(c.y) - b.y, uz = double(c.z) - b.z;
    const double vx = double(a.x) - b.x, vy = double(a.y) - b.y, vz = double(a.z) - b.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= len, ny /= len, nz /= len;
    return PlaneHit(s, nx, ny, nz, -(nx * first.x + ny * first.y + nz * first.z), t);
}

// The cells of chunk (cx, cy) along the segment; the first triangle hit.
int ChunkHit(const CTerrain *terrain, const Segment &s, const Vec2 &from, const Vec2 &to, uint32_t cx,
             uint32_t cy, double *t) {
    const TrnHeightRange range = terrain->maps.chunkRange[cx + cy * terrain->chunksX];
    const float box[6] = {terrain->rect[0] + kTrnChunkSide * cx, terrain->rect[3] - kTrnChunkSide * (cy + 1),
                          range.min, terrain->rect[0] + kTrnChunkSide * (cx + 1),
                          terrain->rect[3] - kTrnChunkSide * cy, range.max};
    const double ends[3][2] = {{s.fx, s.fx + s.dx}, {s.fy, s.fy + s.dy}, {s.fz, s.fz + s.dz}};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const double lo = std::min(ends[axis][0], ends[axis][1]), hi = std::max(ends[axis][0], ends[axis][1]);
        if (!(std::max(lo, double(box[axis])) <= std::min(hi, double(box[axis + 3]))))
            return 0;
    }
    CGridWalker walk;
    const float rect[4] = {box[0], box[1], box[3], box[4]};
    const uint32_t counts[2] = {kTrnChunkCells, kTrnChunkCells};
    GridWalkerInit(&walk, rect, counts);
    if (!GridWalkerBeginSegment(&walk, from, to))
        return 0;
    do {
        const uint32_t c = kTrnChunkCells * cx + walk.column, r = kTrnChunkCells * cy + walk.row;
        const float west = box[0] + kTrnSampleStep * walk.column, north = box[4] - kTrnSampleStep * walk.row;
        const float east = west + kTrnSampleStep, south = north - kTrnSampleStep;
        const Vec3 nw{west, north, TrnSampleHeight(terrain, c, r)};
        const Vec3 ne{east, north, TrnSampleHeight(terrain, c + 1, r)};
        const Vec3 sw{west, south, TrnSampleHeight(terrain, c, r + 1)};
        const Vec3 se{east, south, TrnSampleHeight(terrain, c + 1, r + 1)};
        // North-west first; points on the diagonal belong to both.
        if (TriangleHit(s, nw, ne, sw, nw, t)) {
            const double px = s.fx + *t * s.dx, py = s.fy + *t * s.dy;
            if (px >= nw.x && py <= nw.y && (px - ne.x) <= (py - ne.y))
                return 1;
        }
        if (TriangleHit(s, ne, se, sw, ne, t)) {
            const double px = s.fx + *t * s.dx, py = s.fy + *t * s.dy;
            if (px <= ne.x && py >= se.y && (px - sw.x) >= (py - sw.y))
                return 1;
        }
    } while (GridWalkerStep(&walk));
    return 0;
}

// -1 when the segment never enters the rectangle, else 1 hit or 0 none.
int SegmentHit(const CTerrain *terrain, const Vec3 &from, const Vec3 &to, double *t) {
    CGridWalker walk;
    const uint32_t counts[2] = {terrain->chunksX, terrain->chunksY};
    GridWalkerInit(&walk, terrain->rect, counts);
    const Vec2 from2{from.x, from.y}, to2{to.x, to.y};
    if (!GridWalkerBeginSegment(&walk, from2, to2))
        return -1;
    Segment s{from.x, from.y, from.z, double(to.x) - from.x, double(to.y) - from.y, double(to.z) - from.z, 0, 0, 0};
    const double length = std::sqrt(s.dx * s.dx + s.dy * s.dy + s.dz * s.dz);
    if (length > 0.0)
        s.ux = s.dx / length, s.uy = s.dy / length, s.uz = s.dz / length;
    double floorT = 0.0;
    int floorHit = 0;
    if (terrain->flags & 0x1) {
        if (PlaneHit(s, 0.0, 0.0, -1.0, 0.0, &floorT)) {
            const double px = s.fx + floorT * s.dx, py = s.fy + floorT * s.dy;
            floorHit = px >= terrain->rect[0] && px < terrain->rect[2] && py >= terrain->rect[1] &&
                       py < terrain->rect[3];
        }
    }
    do {
        double chunkT;
        if (ChunkHit(terrain, s, from2, to2, walk.column, walk.row, &chunkT)) {
            *t = floorHit ? std::min(chunkT, floorT) : chunkT;
            return 1;
        }
    } while (GridWalkerStep(&walk));
    *t = floorHit ? floorT : 0.0;
    return floorHit;
}

}  // namespace

int TrnIntersectSegment(const CTerrain *terrain, const Vec3 &from, const Vec3 &to, float *t) {
    ASSERT(terrain && t);
    double hit;
    const int result = SegmentHit(terrain, from, to, &hit);
    if (result < 0)
        return 0;
    *t = float(hit);
    return result;
}

int TrnIntersectRay(const CTerrain *terrain, const Vec3 &origin, const Vec3 &direction, float *distance) {
    ASSERT(terrain && distance);
    const float capped = std::fmin(*distance, kTrnRayLimit);
    const Vec3 to{origin.x + capped * direction.x, origin.y + capped * direction.y, origin.z + capped * direction.z};
    double hit;
    if (SegmentHit(terrain, origin, to, &hit) != 1)
        return 0;
    *distance = float(capped * hit);
    return 1;
}
