// Chunk build: slope vectors and the per-node roughness and lowest-point
// tables that steer a chunk's level of detail.
#include <array>
#include <cstring>
#include <limits>

#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

// Heights are sampled in map coordinates, not chunk-local ones. Callers add cx * kTrnChunkCells
// and cy * kTrnChunkCells first, and the index may reach terrain->width or terrain->height, the
// extra column and row.
inline float Height(const CTerrain *terrain, uint32_t c, uint32_t r) {
    return *TrnTiledMapAt(&terrain->maps.heights, c, r);
}

// A sample's height and its four neighbours'; beyond the extra column and
// row (and before column and row 0) the sample stands in for them.
struct Around {
    // HeightsAround fills this by position, so the order of the fields has to match its return
    // list.
    float centre, up, left, right, down;
};

// Accepts c from 0 to width and r from 0 to height inclusive. The tests against width and height
// let c + 1 and r + 1 reach the extra column and row but never pass them.
Around HeightsAround(const CTerrain *terrain, uint32_t c, uint32_t r) {
    const float h = Height(terrain, c, r);
    return {h, r > 0 ? Height(terrain, c, r - 1) : h, c > 0 ? Height(terrain, c - 1, r) : h,
            c < terrain->width ? Height(terrain, c + 1, r) : h, r < terrain->height ? Height(terrain, c, r + 1) : h};
}

// The plane through p with the unit normal of (a - p) x (b - p): the edges
// leave the node's corner p, which is what the roughness figures are made of.
Plane PlaneThrough(const Vec3 &p, const Vec3 &a, const Vec3 &b) {
    // Taken in this order, the edges p10 - p00 and p01 - p00 of a flat node give a normal with
    // negative z, which points up because z grows downwards.
    const Vec3 n = Vec3GetNormalized(Vec3Cross(Vec3Sub(a, p), Vec3Sub(b, p)));
    // d is chosen so that the plane equation gives 0 at p. With a unit normal it gives the signed
    // distance of any other point.
    return {n.x, n.y, n.z, -Vec3Dot(n, p)};
}

}  // namespace

constinit const std::array<float, kTrnGridSide> TrnChunkUv = [] {
    // The ends are inset from 0 and 1 and assigned directly in the loop, so rounding cannot move
    // them. The middle entry, i = 16, comes to 1/2048 + 1023/2048 = 0.5.
    constexpr float first = 1.0f / 2048.0f, last = 2047.0f / 2048.0f;
    std::array<float, kTrnGridSide> t{};
    for (uint32_t i = 0; i < kTrnGridSide; ++i)
        t[i] = i == 0 ? first : i == kTrnChunkCells ? last : first + static_cast<float>(i) / 32.0f * (last - first);
    return t;
}();

// An unnormalised upward normal: each difference spans two steps but is divided by one, which the
// z of -2 balances. On the map's border the sample replaces its missing neighbour, so the
// difference there spans a single step.
Vec3 TrnChunkSampleSlope(const CTerrain *terrain, uint32_t c, uint32_t r) {
    const Around a = HeightsAround(terrain, c, r);
    return {(a.right - a.left) / kTrnSampleStep, (a.up - a.down) / kTrnSampleStep, -2.0f};
}

// Measures how far the real samples lie from the two triangles that would replace the node. The
// result is 4 * sqrt(sum of squared distances) / sample count, held in one byte.
void TrnChunkComputeNodeError(const CTerrain *terrain, TrnChunk *chunk) {
    const TrnTable &tables = TrnTables();
    const uint32_t c0 = chunk->cx * kTrnChunkCells, r0 = chunk->cy * kTrnChunkCells;
    for (uint32_t n = 0; n < kTrnQuadSplittable; ++n) {
        const uint32_t s = tables.nodeSize[n];
        const uint32_t oc = c0 + tables.nodeOrigin[n].x, orow = r0 + tables.nodeOrigin[n].y;
        const float x = kTrnSampleStep * static_cast<float>(s);
        // Corners are relative to the node's own origin, which keeps the numbers small. Rows run
        // towards negative y, hence the -x.
        const Vec3 p00{0.0f, 0.0f, Height(terrain, oc, orow)};
        const Vec3 p10{x, 0.0f, Height(terrain, oc + s, orow)};
        const Vec3 p01{0.0f, -x, Height(terrain, oc, orow + s)};
        const Vec3 p11{x, -x, Height(terrain, oc + s, orow + s)};
        // The node is split along the diagonal from p10 to p01, the same way
        // TrnChunkBuildNearIndices splits a cell.
        const Plane upper = PlaneThrough(p00, p10, p01);
        const Plane lower = PlaneThrough(p01, p10, p11);
        float sum = 0.0f;
        for (uint32_t j = 0; j <= s; ++j) {
            for (uint32_t i = 0; i <= s; ++i) {
                // Samples on the diagonal (i + j == s) are measured against the upper triangle.
                const Plane &plane = i + j <= s ? upper : lower;
                const Vec3 p{kTrnSampleStep * static_cast<float>(i), -kTrnSampleStep * static_cast<float>(j),
                             Height(terrain, oc + i, orow + j)};
                const float distance = Vec3Dot({plane.a, plane.b, plane.c}, p) + plane.d;
                sum += distance * distance;
            }
        }
        float error = 0.0f;
        // A perfectly flat node skips the root and keeps error 0. For a size 2 node with level
        // corners and only its middle raised by 9, sum is 81, the root 9 and the count 9, so the
        // error is 4.
        if (sum > 0.0f) {
            float root = sum;
            MathFastSqrt(&root);
            float scale = static_cast<float>((s + 1) * (s + 1));
            MathFastRecip(&scale);
            error = 4.0f * root * scale;
        }
        // Capped before rounding: steep (finite) heights give sums far
        // beyond what the rounding accepts; NaN caps too.
        if (!(error <= 255.0f))
            error = 255.0f;
        chunk->nodeError[n] = static_cast<uint8_t>(MathRoundToUint(error));
    }
}

// Finds the lowest sample under each node, bottom up: the smallest nodes read the heights, the
// larger ones pick among their four children. The table stores vertex numbers from vertexIndex,
// not heights.
void TrnChunkComputeNodeLowest(const CTerrain *terrain, TrnChunk *chunk) {
    const TrnTable &tables = TrnTables();
    const uint32_t c0 = chunk->cx * kTrnChunkCells, r0 = chunk->cy * kTrnChunkCells;
    float lowest[kTrnQuadSplittable];
    uint16_t vertex[kTrnQuadSplittable];
    float maxHeight = -std::numeric_limits<float>::infinity();
    float minHeight = std::numeric_limits<float>::infinity();
    // The four coarser levels hold 1 + 4 + 16 + 64 = 85 nodes, so numbering of the size 2 nodes
    // starts here.
    constexpr uint32_t kFirstSize2 = 85;
    for (uint32_t n = kFirstSize2; n < kTrnQuadSplittable; ++n) {
        const uint32_t oc = tables.nodeOrigin[n].x, orow = tables.nodeOrigin[n].y;
        lowest[n] = std::numeric_limits<float>::infinity();
        // The node's origin is the fallback when no height compares below infinity, so the entry
        // is always a valid vertex.
        vertex[n] = tables.vertexIndex[kTrnGridSide * orow + oc];
        // Both ends are included: a node of size 2 covers 3 x 3 samples and shares its border
        // samples with its neighbours.
        for (uint32_t row = orow; row <= orow + 2; ++row) {
            for (uint32_t col = oc; col <= oc + 2; ++col) {
                const float h = Height(terrain, c0 + col, r0 + row);
                if (h < lowest[n]) {
                    lowest[n] = h;
                    vertex[n] = tables.vertexIndex[kTrnGridSide * row + col];
                }
                if (h > maxHeight)
                    maxHeight = h;
                if (h < minHeight)
                    minHeight = h;
            }
        }
    }
    // Children have larger numbers than their parent, so walking down from
    // node 84 finishes every level before the one above it.
    for (uint32_t n = kFirstSize2; n-- > 0;) {
        // Node n has the children 4n + 1 to 4n + 4. The strict comparison lets the first child win
        // a tie.
        uint32_t best = 4 * n + 1;
        for (uint32_t child = 4 * n + 2; child <= 4 * n + 4; ++child)
            if (lowest[child] < lowest[best])
                best = child;
        lowest[n] = lowest[best];
        vertex[n] = vertex[best];
    }
    std::memcpy(chunk->nodeLowest, vertex, sizeof vertex);
    chunk->maxHeight = maxHeight;
    chunk->minHeight = minHeight;
}

// The ranges are half open, and c1 = width + 1 includes the extra column. Each sample's light
// depends on its four neighbours, so after a height edit the rectangle has to reach one sample
// beyond the changed ones.
void TrnTerrainRelight(CTerrain *terrain, uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1) {
    ASSERTMSG(c0 <= c1 && r0 <= r1 && c1 <= terrain->width + 1 && r1 <= terrain->height + 1,
              "terrain relight outside the map");
    const Vec3 &light = terrain->tex.sunDir;
    for (uint32_t r = r0; r < r1; ++r) {
        for (uint32_t c = c0; c < c1; ++c) {
            const Around a = HeightsAround(terrain, c, r);
            *TrnTiledMapAt(&terrain->maps.intensity, c, r) =
                TrnLightSample(a.centre, a.up, a.left, a.right, a.down, light);
        }
    }
}

const TrnVertex *TrnChunkBuildVertexArray(TrnVertexCache *cache, const CTerrain *terrain, uint32_t cx, uint32_t cy) {
    ASSERTMSG(cx < terrain->chunksX && cy < terrain->chunksY, "terrain chunk outside the map");
    // A hit is decided by the chunk's coordinates alone. The terrain and its heights are not
    // compared, so a cache filled before a height change still counts as current.
    if (cache->cx == static_cast<int32_t>(cx) && cache->cy == static_cast<int32_t>(cy))
        return cache->vertices;
    const TrnTable &tables = TrnTables();
    const float ox = terrain->rect[0] + 96.0f * 32.0f * static_cast<float>(cx);
    // Rows run from rect[3] towards smaller y, so the chunk's offset is subtracted.
    const float oy = terrain->rect[3] - 96.0f * 32.0f * static_cast<float>(cy);
    const uint32_t c0 = cx * kTrnChunkCells, r0 = cy * kTrnChunkCells;
    for (uint32_t r = 0; r < kTrnGridSide; ++r) {
        for (uint32_t c = 0; c < kTrnGridSide; ++c) {
            // Vertices are stored in vertexIndex order, the numbering nodeLowest also uses, not
            // row by row.
            TrnVertex &v = cache->vertices[tables.vertexIndex[kTrnGridSide * r + c]];
            v.position = {ox + kTrnSampleStep * static_cast<float>(c), oy - kTrnSampleStep * static_cast<float>(r),
                          Height(terrain, c0 + c, r0 + r)};
            v.slope = TrnChunkSampleSlope(terrain, c0 + c, r0 + r);
            v.u = TrnChunkUv[c];
            v.v = TrnChunkUv[r];
        }
    }
    // The key is written only after all vertices are filled.
    cache->cx = static_cast<int32_t>(cx);
    cache->cy = static_cast<int32_t>(cy);
    return cache->vertices;
}

void TrnChunkFreeNearVertices(TrnNearVertex **buffer) {
    // The caller's pointer is cleared before the delete. A null buffer is fine, since delete[]
    // ignores it.
    TrnNearVertex *old = *buffer;
    *buffer = nullptr;
    delete[] old;
}

// Each cell gets four vertices of its own, because blend and texture coordinates differ between
// cells that meet at a corner. The caller owns the array and releases it with
// TrnChunkFreeNearVertices; an earlier one is freed here.
void TrnChunkBuildNearVertices(TrnNearVertex **buffer, CTerrain *terrain, uint32_t cx, uint32_t cy) {
    ASSERTMSG(cx < terrain->chunksX && cy < terrain->chunksY, "terrain chunk outside the map");
    TrnChunkFreeNearVertices(buffer);
    TrnNearVertex *out = new TrnNearVertex[kTrnNearVertices];
    *buffer = out;
    const float ox = terrain->rect[0] + 96.0f * 32.0f * static_cast<float>(cx);
    const float oy = terrain->rect[3] - 96.0f * 32.0f * static_cast<float>(cy);
    const uint32_t c0 = cx * kTrnChunkCells, r0 = cy * kTrnChunkCells;
    // Slopes are computed once per grid sample, row by row, since up to four cells share one.
    Vec3 slopes[kTrnVertices];
    for (uint32_t r = 0; r < kTrnGridSide; ++r)
        for (uint32_t c = 0; c < kTrnGridSide; ++c)
            slopes[kTrnGridSide * r + c] = TrnChunkSampleSlope(terrain, c0 + c, r0 + r);
    for (uint32_t r = 0; r < kTrnChunkCells; ++r) {
        for (uint32_t c = 0; c < kTrnChunkCells; ++c) {
            TrnNearVertex *corner = out + 4 * (kTrnChunkCells * r + c);
            const float x = ox + kTrnSampleStep * static_cast<float>(c);
            const float y = oy - kTrnSampleStep * static_cast<float>(r);
            float blend[4][6];
            TrnTexNearBlend(terrain, cx, cy, c, r, blend);
            for (uint32_t k = 0; k < 4; ++k) {
                // Bit 0 of k selects the right column and bit 1 the lower row, so the corners run
                // upper left, upper right, lower left, lower right. TrnChunkBuildNearIndices
                // relies on this order.
                const uint32_t dc = k & 1, dr = k >> 1;
                TrnNearVertex &v = corner[k];
                v.position = {dc ? x + kTrnSampleStep : x, dr ? y - kTrnSampleStep : y,
                              Height(terrain, c0 + c + dc, r0 + r + dr)};
                v.slope = slopes[kTrnGridSide * (r + dr) + c + dc];
                std::memcpy(v.blend, blend[k], sizeof v.blend);
                v.u = static_cast<float>(c + dc) / 32.0f;
                v.v = static_cast<float>(r + dr) / 32.0f;
            }
        }
    }
}

// The indices depend on no chunk, so one array fits every near buffer. Cell 1, for example, gives
// 4, 5, 6 and 6, 5, 7.
void TrnChunkBuildNearIndices(uint16_t *out) {
    for (uint32_t k = 0; k < kTrnNearIndices / 6; ++k) {
        const uint16_t base = static_cast<uint16_t>(4 * k);
        const uint16_t cell[6] = {
            base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 1), uint16_t(base + 3)};
        std::memcpy(out + 6 * k, cell, sizeof cell);
    }
}
