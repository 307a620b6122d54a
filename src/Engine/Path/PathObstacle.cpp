// The obstacle grid: zone placements with an obstacle radius, as circles
// filed in 1024-unit cells over the map rectangle, and the point and sweep
// tests the agents' movement asks of them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathInt.h"
#include "Engine/Services/GridWalker.h"

namespace {

// Entries grow the box a circle is filed under, so that a point test in a
// neighbouring cell still finds a circle near the border.
constexpr float kObstacleMargin = 100.0f;

// Rounds up so that a partly covered last cell still counts: an extent of 2500 gives 3 cells. A
// zero, negative or NaN extent gives 0, which leaves the grid without cells.
uint32_t CellsAcross(float extent) {
    return extent > 0.0f ? uint32_t(std::ceil(double(extent) / kPathObstacleCell)) : 0;
}

// The build's cell lists: every cell's entries chained in the order added.
struct ObstacleBuild {
    // Holds one copy of a circle for each cell it is filed in, in step with next, so one index
    // serves both arrays.
    CArray<PathObstacle> added;
    CArray<uint32_t> next;        // per added entry: the cell's next, or ~0
    CArray<uint32_t> head, tail;  // per cell
};

// Clips the circle's grown box to the rectangle and chains a copy of the circle into every cell
// the box touches. A box wholly outside the rectangle adds nothing.
void AddCircle(const MapRect &rect, const PathObstacleGrid &grid, ObstacleBuild *build, const PathPlacement &p) {
    const float grow = p.radius + kObstacleMargin;
    const float left = std::max(p.x - grow, rect.minX);
    const float right = std::min(p.x + grow, rect.maxX);
    const float bottom = std::max(p.y - grow, rect.minY);
    const float top = std::min(p.y + grow, rect.maxY);
    // Written as a negated test so that NaN coordinates also return here. Past it the clipped
    // edges lie within rect, so none of the offsets converted to unsigned below is negative.
    if (!(left < right && bottom < top))
        return;
    const double cell = kPathObstacleCell;
    // Rows count down from maxY, so the top edge gives the first row and the bottom edge the end
    // row, which is exclusive. With maxY 4096, a circle at y 3000 of radius 50 grows to 2850..3150
    // and takes rows 0 and 1, though the circle itself lies only in row 1.
    const uint32_t row0 = uint32_t(std::floor((double(rect.maxY) - top) / cell));
    const uint32_t row1 = std::min(grid.rows, uint32_t(std::ceil((double(rect.maxY) - bottom) / cell)));
    const uint32_t col0 = uint32_t(std::floor((double(left) - rect.minX) / cell));
    const uint32_t col1 = std::min(grid.columns, uint32_t(std::ceil((double(right) - rect.minX) / cell)));
    for (uint32_t row = row0; row < row1; ++row) {
        for (uint32_t column = col0; column < col1; ++column) {
            const uint32_t c = row * grid.columns + column;
            const uint32_t e = ArrayPush(&build->added, PathObstacle{p.x, p.y, p.radius}) - 1;
            ArrayPush(&build->next, ~0u);
            // A tail of ~0 marks an empty cell. Appending at the tail keeps the placements' order
            // within the cell, and the compaction carries that order over.
            if (build->tail.data[c] == ~0u)
                build->head.data[c] = e;
            else
                build->next.data[build->tail.data[c]] = e;
            build->tail.data[c] = e;
        }
    }
}

}  // namespace

// Works in two passes, because a cell's entries must end up consecutive while the circles arrive
// in placement order: first chains per cell, then one walk over the chains. Earlier contents of
// out are replaced.
void PathObstacleBuild(const MapRect &rect, uint32_t count, const PathPlacement *placements, PathObstacleGrid *out) {
    ASSERT(out && (count == 0 || placements));
    out->columns = CellsAcross(rect.maxX - rect.minX);
    out->rows = CellsAcross(rect.maxY - rect.minY);
    const uint32_t cells = out->columns * out->rows;
    ObstacleBuild build;
    ArraySetCount(&build.head, cells, 0);
    ArraySetCount(&build.tail, cells, 0);
    for (uint32_t c = 0; c < cells; ++c)
        build.head.data[c] = build.tail.data[c] = ~0u;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERTMSG(placements[i].radius >= 0.0f, "obstacle with a negative radius");
        // A circle of radius 0 could never pass the strict point test, but the sweep adds the
        // agent's radius and would collide with it.
        if (placements[i].radius != 0.0f)
            AddCircle(rect, *out, &build, placements[i]);
    }
    // Compact: each cell's entries consecutive, cells in order.
    ArrayTruncate(&out->cells, 0);
    ArraySetCount(&out->cells, cells, 1);
    ArrayTruncate(&out->entries, 0);
    for (uint32_t c = 0; c < cells; ++c) {
        PathObstacleCell &cell = out->cells.data[c];
        // Set for empty cells too, so first never exceeds the entry count: cells of 2, 0 and 3
        // entries get first 0, 2 and 2.
        cell.first = out->entries.count;
        for (uint32_t e = build.head.data[c]; e != ~0u; e = build.next.data[e])
            ArrayPush(&out->entries, build.added.data[e]);
        cell.count = out->entries.count - cell.first;
    }
}

// Checks every limit before the first byte goes out, so a refused grid leaves out unchanged.
int PathObstacleWrite(const PathObstacleGrid &grid, CArray<uint8_t> *out) {
    // The format's fields: u16 sizes and first indices, a byte count a cell.
    if (grid.columns > 0xFFFF || grid.rows > 0xFFFF || grid.entries.count > 0xFFFF) {
        LogPrintf(2, "Path: obstacle grid of %u x %u cells and %u entries does not fit its record", grid.columns,
                  grid.rows, grid.entries.count);
        return 0;
    }
    for (const PathObstacleCell &cell : grid.cells) {
        if (cell.count > 0xFF) {
            LogPrintf(2, "Path: obstacle cell of %u entries does not fit its record", cell.count);
            return 0;
        }
    }
    ByteWriteU16(out, uint16_t(grid.columns));
    ByteWriteU16(out, uint16_t(grid.rows));
    ByteWriteU16(out, uint16_t(grid.entries.count));
    for (const PathObstacleCell &cell : grid.cells) {
        const uint8_t count = uint8_t(cell.count);
        ArrayAppendBytes(out, &count, 1);
        ByteWriteU16(out, uint16_t(cell.first));
    }
    for (const PathObstacle &e : grid.entries) {
        ByteWriteF32(out, e.x);
        ByteWriteF32(out, e.y);
        ByteWriteF32(out, e.radius);
    }
    return 1;
}

// The cursor moves only on success. After a return of 0 the grid may already hold new sizes and
// some cells, so its contents count only after a return of 1.
int PathObstacleRead(PathObstacleGrid *grid, const uint8_t **cursor, const uint8_t *end) {
    ASSERT(grid && cursor && *cursor && end);
    ByteReader r(*cursor, uint64_t(end - *cursor));
    if (!r.Has(6))
        return 0;
    const uint32_t columns = r.U16();
    const uint32_t rows = r.U16();
    const uint32_t entries = r.U16();
    const uint64_t cells = uint64_t(columns) * rows;
    // Checked before anything is allocated, and in 64 bits because three bytes a cell can exceed
    // 32. A grid of 2 x 3 cells with 4 entries needs 6 * 3 + 4 * 12 = 66 bytes after the 6-byte
    // header.
    if (!r.Has(cells * 3 + uint64_t(entries) * 12))
        return 0;
    grid->columns = columns;
    grid->rows = rows;
    ArrayTruncate(&grid->cells, 0);
    ArrayTruncate(&grid->entries, 0);
    ArraySetCount(&grid->cells, uint32_t(cells), 0);
    for (uint32_t c = 0; c < cells; ++c) {
        PathObstacleCell &cell = grid->cells.data[c];
        cell.count = r.U8();
        cell.first = r.U16();
        // A cell's entries must lie within the entry array, so that the hit
        // test never reads beyond it.
        if (cell.first + cell.count > entries)
            return 0;
    }
    ArraySetCount(&grid->entries, entries, 0);
    for (PathObstacle &e : grid->entries) {
        e.x = r.F32();
        e.y = r.F32();
        e.radius = r.F32();
    }
    *cursor = r.cursor;
    return 1;
}

// Looks in the point's own cell only, which suffices because the build files a circle in every
// cell its grown box touches. Points on the rectangle's border, outside it or NaN never hit.
bool PathObstacleHit(const PathObstacleGrid &grid, const MapRect &rect, const Vec2 &p) {
    if (!(rect.minX < p.x && p.x < rect.maxX && rect.minY < p.y && p.y < rect.maxY))
        return false;
    const double column = std::floor((double(p.x) - rect.minX) / kPathObstacleCell);
    const double row = std::floor((double(rect.maxY) - p.y) / kPathObstacleCell);
    // The grid's sizes may come from file bytes while rect is passed separately, so the index is
    // checked against the grid itself.
    if (column >= grid.columns || row >= grid.rows)
        return false;
    const PathObstacleCell &cell = grid.cells.data[uint32_t(row) * grid.columns + uint32_t(column)];
    for (uint32_t i = 0; i < cell.count; ++i) {
        const PathObstacle &e = grid.entries.data[cell.first + i];
        const float dx = e.x - p.x;
        const float dy = e.y - p.y;
        // Compares squares to avoid a root. A point exactly on the circle is outside: radius 50
        // with offsets 30 and 40 compares 2500 > 2500.
        if (e.radius * e.radius > dx * dx + dy * dy)
            return true;
    }
    return false;
}

// Sweeps a circle of agentRadius from start and returns the first contact as a multiple of
// direction, or infinity with an infinite centre when there is none. Nothing here caps the factor
// at 1, so the caller must compare it with the length of its move.
float PathCastObstacles(const PathContext *context, const MapRect &rect, const Vec2 &start, const Vec2 &direction,
                        float agentRadius, const MapRect &clip, Vec2 *centre, float *obstacleRadius) {
    ASSERT(context && centre && obstacleRadius);
    constexpr float kNone = std::numeric_limits<float>::infinity();
    *centre = Vec2{kNone, kNone};
    *obstacleRadius = 0.0f;
    if (direction.x == 0.0f && direction.y == 0.0f)
        return kNone;
    const PathObstacleGrid &grid = context->set->obstacles;
    if (!grid.columns || !grid.rows)
        return kNone;
    CGridWalker walker;
    const float gridRect[4] = {rect.minX, rect.minY, rect.maxX, rect.maxY};
    const uint32_t counts[2] = {grid.columns, grid.rows};
    GridWalkerInit(&walker, gridRect, counts);
    const float clipRect[4] = {clip.minX, clip.minY, clip.maxX, clip.maxY};
    if (!GridWalkerBeginClipped(&walker, start, direction, clipRect))
        return kNone;
    // Contact solves e * t * t + 2 * t0 * t + f = 0. From (0, 0) along (10, 0) with agent radius
    // 20, a circle at (100, 0) of radius 30 gives e 100, t0 -1000, f 7500 and a discriminant of
    // 250000, so the factor is (1000 - 500) / 100 = 5: contact at x 50.
    const float e = direction.x * direction.x + direction.y * direction.y;
    float best = kNone;
    do {
        const PathObstacleCell &cell = grid.cells.data[walker.row * grid.columns + walker.column];
        for (uint32_t i = 0; i < cell.count; ++i) {
            const PathObstacle &o = grid.entries.data[cell.first + i];
            const Vec2 off{start.x - o.x, start.y - o.y};
            const float t0 = off.x * direction.x + off.y * direction.y;
            // Comes before the overlap test, so an agent already touching a circle can still move
            // away from it or along its tangent.
            if (t0 >= 0.0f)  // its centre is not ahead
                continue;
            const float reach = agentRadius + o.radius;
            const float f = off.x * off.x + off.y * off.y - reach * reach;
            float factor;
            if (f < 0.0f) {
                factor = 0.0f;  // the start already touches it
            } else {
                const float discriminant = t0 * t0 - e * f;
                // A path that only grazes the circle, with a discriminant of 0, passes. The test
                // on e prevents a division by zero when the squares of a tiny direction underflow.
                if (!(e > 0.0f && discriminant > 0.0f))
                    continue;
                // The smaller root is where the path enters the circle; the larger is where it
                // leaves.
                factor = (-t0 - std::sqrt(discriminant)) / e;
                if (!(factor >= 0.0f))
                    continue;
            }
            // Strictly less, so the first of equal contacts stays and meeting the same circle
            // again in another cell changes nothing.
            if (factor < best) {
                best = factor;
                *centre = Vec2{o.x, o.y};
                *obstacleRadius = o.radius;
            }
        }
        if (best != kNone)
            break;  // the cells further along lie behind this contact
    } while (GridWalkerStep(&walker));
    return best;
}
