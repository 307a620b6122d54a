// The spatial partition grid.
//
// Invariants: an object is linked into exactly the cells of its stored cell
// rectangle, one tag per cell, and each tag is on both the object's list and
// the cell's list. A cell's rectangle is x0 = minX + column s, x1 = x0 + s,
// y1 = maxY - row s, y0 = y1 - s, with s = 96 n.
#include "Engine/Services/Partition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

using IPartition::Cell;
using IPartition::Entry;
using IPartition::Tag;

namespace {

// A cell side is this unit times n, so n = 2 gives cells of 192 units. PartitionQuerySight counts
// in bare units and shifts from them to cells and chunks.
constexpr float kCellUnit = 96.0f;

const char *TagName() {
    return "IPartition::Tag";
}

// A tag sits on two lists at once. A cell's list must thread through cellLink, as an entry's list
// threads through objectLink; with the same link for both, one list would overwrite the other.
void InitCellList(Cell *cell) {
    ListInitOffset(&cell->tags, offsetof(Tag, cellLink));
}

// Leaves the tag list alone, so the caller must free or abandon the tags itself. The zero
// rectangle reads as empty, which makes the next placement link every cell it covers.
void ResetEntry(Entry *e) {
    e->cellRect[0] = e->cellRect[1] = e->cellRect[2] = e->cellRect[3] = 0;
    e->stamp = -1;
    e->secondStamp = -1;
}

// Both links must be undone before the tag returns to the pool, or one of the lists would still
// lead into freed memory.
void FreeTag(CPartition *grid, Tag *tag) {
    ListLinkUnlink(&tag->objectLink);
    ListLinkUnlink(&tag->cellLink);
    PoolFree(&grid->tagPool, tag);
}

// Does not look for an existing tag, so callers pass only cells the object is not yet linked into.
// The byte casts hold because PartitionReset allows at most 255 columns and rows.
void Link(CPartition *grid, void *object, Entry *entry, uint32_t column, uint32_t row) {
    auto *tag = static_cast<Tag *>(PoolAlloc(&grid->tagPool, sizeof(Tag), TagName()));
    tag->object = object;
    tag->column = static_cast<uint8_t>(column);
    tag->row = static_cast<uint8_t>(row);
    tag->objectLink = {};
    tag->cellLink = {};
    ListPushBack(&entry->tags, tag);
    ListPushBack(&grid->cells[row * grid->columns + column].tags, tag);
}

// Floor and ceiling of a clipped rectangle's cell offset, which is never
// negative and below 256 (a clipped side lies within the world): the
// conversion truncates, so no library call per side (a map places 16,000
// props at its open).
uint32_t FloorOffset(float v) {
    return static_cast<uint32_t>(v);
}

uint32_t CeilOffset(float v) {
    const uint32_t t = static_cast<uint32_t>(v);
    // 2.25 truncates to 2 and becomes 3, while exactly 2.0 stays 2. A maximum that lies on a cell
    // border therefore does not take in the next cell.
    return static_cast<float>(t) < v ? t + 1 : t;
}

// The cell rectangle of a clipped world rectangle, clipped again to the cell
// bounds: a world whose sides are not whole cells may round to one index past
// the last.
void ToCells(const CPartition *grid, const float *clipped, uint32_t *out) {
    const float inv = grid->inverseCellSize;
    const float *w = grid->world;
    // Rows count down from the top, so the larger y gives the first row. In the world {0, 0, 768,
    // 768} with cells of 192, {100, 100, 200, 300} gives columns 0 to 2 and rows 2 to 4, maximum
    // exclusive.
    out[0] = FloorOffset((clipped[0] - w[0]) * inv);
    out[1] = FloorOffset((w[3] - clipped[3]) * inv);
    out[2] = CeilOffset((clipped[2] - w[0]) * inv);
    out[3] = CeilOffset((w[3] - clipped[1]) * inv);
    // Only the maxima are lowered. A rectangle wholly past the last cell can then come out with
    // its minimum at or above its maximum, which the callers must treat as empty.
    if (out[2] > grid->columns)
        out[2] = grid->columns;
    if (out[3] > grid->rows)
        out[3] = grid->rows;
}

// 0 when the rectangle misses the world.
bool Clip(const CPartition *grid, const float *rect, float *out) {
    const float *w = grid->world;
    out[0] = rect[0] > w[0] ? rect[0] : w[0];
    out[1] = rect[1] > w[1] ? rect[1] : w[1];
    out[2] = rect[2] < w[2] ? rect[2] : w[2];
    out[3] = rect[3] < w[3] ? rect[3] : w[3];
    // Strict comparisons: a rectangle without area, or one that only touches the world's edge,
    // counts as a miss.
    return out[0] < out[2] && out[1] < out[3];
}

bool Inside(const uint8_t *r, uint32_t column, uint32_t row) {
    return column >= r[0] && column < r[2] && row >= r[1] && row < r[3];
}

bool EmptyRect(const uint8_t *r) {
    return r[0] >= r[2] || r[1] >= r[3];
}

}  // namespace

// Must run before the object's first placement, because it tells the list which of the tag's two
// links to use.
void PartitionEntryInit(Entry *entry) {
    ListInitOffset(&entry->tags, offsetof(Tag, objectLink));
    ResetEntry(entry);
}

// With built at 0, the first PartitionReset skips the clear. The entry offset written afterwards
// must not change while objects are linked, since every step from tag to entry uses it.
void PartitionInit(CPartition *grid) {
    grid->built = 0;
    grid->columns = grid->rows = 0;
    grid->inverseCellSize = 0.0f;
    for (uint32_t i = 0; i < 4; ++i) {
        grid->cellBounds[i] = 0;
        grid->world[i] = 0.0f;
    }
    grid->cells = nullptr;
    grid->cellCount = 0;
    PoolInit(&grid->tagPool);
    grid->entryOffset = 0;
    ArrayInit(&grid->results, 64);
    grid->querySerial = 0;
    grid->viewRadius = 0;
    grid->sightLevel = 0;
}

// The clear writes to the entries of objects that are still linked, so those objects must be alive
// here, and the cells and the pool may go only after it.
void PartitionDestroy(CPartition *grid) {
    if (grid->built)
        PartitionClear(grid);
    ArrayDestroy(&grid->results);
    PoolFreeAll(&grid->tagPool);
    delete[] grid->cells;
    grid->cells = nullptr;
    grid->cellCount = 0;
    grid->built = 0;
}

void PartitionReset(CPartition *grid, const float *rect, uint32_t n) {
    // The values that pass are 2, 4, 8, 16 and 32, one for each of the five sight levels.
    ASSERTMSG(n >= 2 && n <= 63 && (n & (n - 1)) == 0, "partition cells of 96 x n units need n a power of two");
    // The clear walks the old cells by the old count, so it has to come before either is replaced.
    if (grid->built)
        PartitionClear(grid);
    else
        grid->built = 1;
    for (uint32_t i = 0; i < 4; ++i)
        grid->world[i] = rect[i];
    grid->inverseCellSize = 1.0f / (kCellUnit * static_cast<float>(n));
    // The inverse is rounded, so a side of exactly 64 cells may compute to slightly less than 64.
    // Rounding to nearest keeps the 64th column, which truncation could drop.
    const float nx = std::nearbyint((rect[2] - rect[0]) * grid->inverseCellSize);
    const float ny = std::nearbyint((rect[3] - rect[1]) * grid->inverseCellSize);
    ASSERTMSG(nx >= 0.0f && nx <= 255.0f && ny >= 0.0f && ny <= 255.0f, "at most 255 partition columns and rows");
    grid->columns = static_cast<uint32_t>(nx);
    grid->rows = static_cast<uint32_t>(ny);
    grid->cellBounds[0] = grid->cellBounds[1] = 0;
    grid->cellBounds[2] = grid->columns;
    grid->cellBounds[3] = grid->rows;
    const uint32_t count = grid->columns * grid->rows;
    // Only the product is compared: going from 64 x 32 to 32 x 64 keeps the array. The loop below
    // rewrites each rectangle for the new shape.
    if (count != grid->cellCount) {
        delete[] grid->cells;  // every list is empty after the clear
        grid->cells = count ? new Cell[count] : nullptr;
        grid->cellCount = count;
        for (uint32_t i = 0; i < count; ++i)
            InitCellList(&grid->cells[i]);
    }
    const float s = kCellUnit * static_cast<float>(n);
    for (uint32_t row = 0; row < grid->rows; ++row) {
        for (uint32_t column = 0; column < grid->columns; ++column) {
            // With the world {0, 0, 768, 768} and s = 192, column 2 of row 1 becomes {384, 384,
            // 576, 576}: y1 is 768 - 192 and y0 one side below it.
            Cell &c = grid->cells[row * grid->columns + column];
            c.rect[0] = rect[0] + static_cast<float>(column) * s;
            c.rect[2] = c.rect[0] + s;
            c.rect[3] = rect[3] - static_cast<float>(row) * s;
            c.rect[1] = c.rect[3] - s;
            c.owner = 0;
        }
    }
}

void PartitionClear(CPartition *grid) {
    // Every tag goes at once (a map's unload clears tens of thousands): the
    // entries and cells forget their tags and the pool's blocks are freed
    // whole, no tag unlinked or freed on its own.
    for (uint32_t i = 0; i < grid->cellCount; ++i) {
        Cell &c = grid->cells[i];
        // The walk follows the cell links, so the cells' lists must stay whole until it ends;
        // hence the second loop. An object in several cells is reset several times, with the same
        // result.
        for (Tag *tag = ListFirst(&c.tags); tag; tag = ListNext(&c.tags, tag)) {
            Entry *e = PartitionEntryOf(grid, tag->object);
            ResetEntry(e);
            ListAbandon(&e->tags);
        }
    }
    for (uint32_t i = 0; i < grid->cellCount; ++i)
        ListAbandon(&grid->cells[i].tags);
    PoolFreeAll(&grid->tagPool);
}

// An object that is not placed passes through unharmed: its list is empty and its entry is merely
// reset. The stamps go back to -1 as well.
void PartitionRemove(CPartition *grid, void *object) {
    ASSERTMSG(grid->built, "partition not built");
    Entry *e = PartitionEntryOf(grid, object);
    ResetEntry(e);
    while (Tag *tag = ListFirst(&e->tags))
        FreeTag(grid, tag);
}

void PartitionPlaceRect(CPartition *grid, void *object, const float *rect) {
    ASSERTMSG(grid->built, "partition not built");
    float clipped[4];
    // Starts at zero so that a rectangle that misses the world takes the same removal path as one
    // that covers no cell.
    uint32_t cells[4] = {};
    if (Clip(grid, rect, clipped))
        ToCells(grid, clipped, cells);
    if (cells[0] >= cells[2] || cells[1] >= cells[3]) {
        PartitionRemove(grid, object);
        return;
    }
    const uint8_t next[4] = {static_cast<uint8_t>(cells[0]), static_cast<uint8_t>(cells[1]),
                             static_cast<uint8_t>(cells[2]), static_cast<uint8_t>(cells[3])};
    Entry *e = PartitionEntryOf(grid, object);
    uint8_t *stored = e->cellRect;
    // A move that stays within the same cells ends here, with no list touched.
    if (next[0] == stored[0] && next[1] == stored[1] && next[2] == stored[2] && next[3] == stored[3])
        return;
    // Half-open on both sides: rectangles that only share a border do not overlap and are relinked
    // in full.
    const bool overlap = !EmptyRect(stored) && next[0] < stored[2] && stored[0] < next[2] && next[1] < stored[3] &&
                         stored[1] < next[3];
    if (overlap) {
        // Only the strips that leave and enter are touched.
        for (Tag *tag = ListFirst(&e->tags); tag;) {
            // The successor is read first, because FreeTag may take the current tag off the list.
            // Going from {2, 2, 4, 4} to {3, 2, 5, 4} frees column 2, keeps column 3 and links
            // column 4.
            Tag *after = ListNext(&e->tags, tag);
            if (!Inside(next, tag->column, tag->row))
                FreeTag(grid, tag);
            tag = after;
        }
        for (uint32_t row = next[1]; row < next[3]; ++row)
            for (uint32_t column = next[0]; column < next[2]; ++column)
                if (!Inside(stored, column, row))
                    Link(grid, object, e, column, row);
    } else {
        if (!EmptyRect(stored)) {
            const int32_t stamp = e->stamp, second = e->secondStamp;
            PartitionRemove(grid, object);
            e->stamp = stamp;  // a placement leaves the stamps alone
            e->secondStamp = second;
        }
        for (uint32_t row = next[1]; row < next[3]; ++row)
            for (uint32_t column = next[0]; column < next[2]; ++column)
                Link(grid, object, e, column, row);
    }
    // Stored last: the loop over the entering cells compares against the old rectangle, and would
    // link nothing if the new one were already in place.
    for (uint32_t i = 0; i < 4; ++i)
        stored[i] = next[i];
}

void PartitionPlaceCircle(CPartition *grid, void *object, const float *center, float radius) {
    // The square's corners reach beyond the circle, so the object may be linked into cells the
    // circle itself does not touch. A radius of 0 gives an empty square, which removes the object.
    const float square[4] = {center[0] - radius, center[1] - radius, center[0] + radius, center[1] + radius};
    PartitionPlaceRect(grid, object, square);
}

void PartitionCellRange(const CPartition *grid, uint32_t *cellRect, const float *rect) {
    float clipped[4];
    cellRect[0] = cellRect[1] = cellRect[2] = cellRect[3] = 0;
    // On a miss the zeros remain, and PartitionQueryRect returns early on such a rectangle.
    if (Clip(grid, rect, clipped))
        ToCells(grid, clipped, cellRect);
}

void PartitionQueryRect(CPartition *grid, const uint32_t *cellRect) {
    ASSERTMSG(grid->built, "partition not built");
    const uint32_t x0 = cellRect[0] > grid->cellBounds[0] ? cellRect[0] : grid->cellBounds[0];
    const uint32_t y0 = cellRect[1] > grid->cellBounds[1] ? cellRect[1] : grid->cellBounds[1];
    const uint32_t x1 = cellRect[2] < grid->cellBounds[2] ? cellRect[2] : grid->cellBounds[2];
    const uint32_t y1 = cellRect[3] < grid->cellBounds[3] ? cellRect[3] : grid->cellBounds[3];
    if (x0 >= x1 || y0 >= y1)
        return;
    grid->results.count = 0;
    for (uint32_t row = y0; row < y1; ++row) {
        for (uint32_t column = x0; column < x1; ++column) {
            Cell *c = &grid->cells[row * grid->columns + column];
            if (!ListIsEmpty(&c->tags))
                ArrayPush(&grid->results, c);
        }
    }
}

void PartitionCollect(CPartition *grid, CArray<void *> *out) {
    // A new serial makes every stamp from earlier collects stale at once, so no entry has to be
    // reset between queries.
    const int32_t serial = static_cast<int32_t>(++grid->querySerial);
    for (Cell *c : grid->results) {
        for (Tag *tag = ListFirst(&c->tags); tag; tag = ListNext(&c->tags, tag)) {
            Entry *e = PartitionEntryOf(grid, tag->object);
            // An object that covers four result cells is met four times but appended at the first
            // meeting only. The out array is not emptied here, so earlier contents stay.
            if (e->stamp != serial) {
                e->stamp = serial;
                ArrayPush(out, tag->object);
            }
        }
    }
}

uint32_t PartitionSightRowWords(uint32_t level) {
    ASSERT(level < kPartitionSightLevels);
    uint32_t words = 13;  // 400 bits padded to 416
    for (uint32_t i = 0; i < level; ++i)
        words = (words + 1) / 2;  // an odd count of half-words gains a zero half-word
    return words;
}

void PartitionCellsToSightWindow(const uint32_t *cellRect, const uint32_t *viewerChunk, uint32_t level,
                                 uint32_t *out) {
    ASSERT(level < kPartitionSightLevels);
    // k is the log2 of the cells per chunk side: 16 cells at level 0, a single one at level 4. The
    // mask m keeps a cell's place within its chunk.
    const uint32_t k = 4 - level;
    const int64_t m = (int64_t{1} << k) - 1;
    for (uint32_t axis = 0; axis < 2; ++axis) {
        const int64_t lo = cellRect[axis], hi = cellRect[axis + 2];
        // At level 0 with the viewer in chunk 20, cell 330 is place 10 of chunk 20, so it maps to
        // 10 + (12 << 4) = 202.
        int64_t min = (lo & m) + (((lo >> k) - int64_t{viewerChunk[axis]} + 12) << k);
        if (min < 0)
            min = 0;
        out[axis] = static_cast<uint32_t>(min);
        out[axis + 2] = static_cast<uint32_t>(hi + min - lo);
    }
}

void PartitionQuerySight(CPartition *grid, const float *viewer, const uint32_t *set0, const uint32_t *set1) {
    ASSERTMSG(grid->built, "partition not built");
    grid->results.count = 0;
    const float *w = grid->world;
    const uint32_t level = grid->sightLevel;
    ASSERT(level < kPartitionSightLevels);
    // The viewer is pulled inside the world and kept one unit short of the maximum, so the indexes
    // derived from it do not run past the last unit.
    const float x = std::fmax(w[0], std::fmin(viewer[0], w[2] - 1.0f));
    const float y = std::fmax(w[1], std::fmin(viewer[1], w[3] - 1.0f));
    const auto gx = static_cast<uint32_t>(std::floor((x - w[0]) / kCellUnit));
    const auto gy = static_cast<uint32_t>(std::floor((w[3] - y) / kCellUnit));
    // The shift stands for a division by n = 2^(level + 1), so the grid must have been built with
    // that n. At level 0, unit 645 lies in cell 322, and in chunk 645 >> 5 = 20.
    const uint32_t cell[2] = {gx >> (level + 1), gy >> (level + 1)};
    // The visibility window stops at the map's west and north edges, so a
    // viewer within 12 chunks of them sees the window of a viewer in chunk
    // 12; mapping by the viewer's own chunk would read the wrong chunks' bits.
    const uint32_t chunk[2] = {std::max(gx >> 5, 12u), std::max(gy >> 5, 12u)};
    const uint32_t k = 4 - level;
    // Signed and 64 bits wide, so that the viewer's cell minus the radius may fall below zero
    // before it is raised to the limits.
    const int64_t r = grid->viewRadius;
    int64_t rect[4];
    for (uint32_t axis = 0; axis < 2; ++axis) {
        const int64_t limit = axis ? grid->cellBounds[3] : grid->cellBounds[2];
        // Cells beyond the window have no bits: they are never in sight.
        const int64_t windowLo = int64_t{chunk[axis] - 12} << k;
        const int64_t windowHi = int64_t{chunk[axis] + 13} << k;
        rect[axis] = std::max({int64_t{0}, int64_t{cell[axis]} - r, windowLo});
        // The maximum is exclusive: a radius of 5 around cell 40 covers cells 35 to 44.
        rect[axis + 2] = std::min({limit, int64_t{cell[axis]} + r, windowHi});
    }
    if (rect[0] >= rect[2] || rect[1] >= rect[3])
        return;
    const uint32_t cells[4] = {uint32_t(rect[0]), uint32_t(rect[1]), uint32_t(rect[2]), uint32_t(rect[3])};
    uint32_t bits[4];
    PartitionCellsToSightWindow(cells, chunk, level, bits);
    const uint32_t stride = PartitionSightRowWords(level);
    // Cell rows and bitmap rows advance together, which holds because the mapping keeps the
    // rectangle's size.
    for (uint32_t row = cells[1], by = bits[1]; row < cells[3]; ++row, ++by) {
        const uint32_t *row0 = set0 + size_t{by} * stride;
        const uint32_t *row1 = set1 + size_t{by} * stride;
        Cell *c = &grid->cells[row * grid->columns + cells[0]];
        for (uint32_t bx = bits[0], end = bits[0] + (cells[2] - cells[0]); bx < end; ++bx, ++c) {
            const uint32_t shift = bx & 31;
            // Bit 0 comes from set 0 and bit 1 from set 1. Column 202 is read from word 6, bit 10.
            const uint32_t passes = ((row0[bx >> 5] >> shift) & 1u) | (((row1[bx >> 5] >> shift) & 1u) << 1);
            if (!passes || ListIsEmpty(&c->tags))
                continue;
            // Written only for cells that enter the results; the others keep an old value, which
            // PartitionCollectPasses does not see because it walks the results alone.
            c->owner = passes;
            ArrayPush(&grid->results, c);
        }
    }
}

// Relies on the pass bits that PartitionQuerySight left in the result cells, so it has to follow
// that query. PartitionQueryRect does not set them.
void PartitionCollectPasses(CPartition *grid, CArray<void *> *first, CArray<void *> *second) {
    const int32_t serial = static_cast<int32_t>(++grid->querySerial);
    const uint32_t offset = grid->entryOffset;
    for (Cell *c : grid->results) {
        const uint32_t passes = c->owner;
        for (Tag *tag = ListFirst(&c->tags); tag; tag = ListNext(&c->tags, tag)) {
            auto *e = reinterpret_cast<Entry *>(static_cast<uint8_t *>(tag->object) + offset);
            if ((passes & 1) && e->stamp != serial) {
                e->stamp = serial;
                ArrayPush(first, tag->object);
            }
            // A second stamp is needed because one object may belong to both lists. With a shared
            // stamp, entering the first list would keep it out of the second.
            if ((passes & 2) && e->secondStamp != serial) {
                e->secondStamp = serial;
                ArrayPush(second, tag->object);
            }
        }
    }
}
