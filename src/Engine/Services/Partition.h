// The spatial partition grid shared by the world modules and the light
// zones: a uniform grid of square cells (96 x n units) over a world
// rectangle, into which objects are linked by the rectangle they cover.
//
// The grid knows nothing of its objects but the small entry record each one
// embeds at the grid's entry offset. An owner places objects (by rectangle
// or circle), moves them by placing them again, asks for the non-empty cells
// under a rectangle and walks their objects, each once (the entry's stamp).
//
// Cell rows count from the top: row 0 lies along the world rectangle's
// maximum y. Cell rectangles are {x0, y0, x1, y1} with the maximum exclusive.
//
// Thread rules: none inside; each grid belongs to one owner, which uses it
// from one thread.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Pool.h"

namespace IPartition {

struct Tag;

// Embedded in every object a grid may hold, at the grid's entry offset. The
// owner initialises it with PartitionEntryInit before the first placement.
struct Entry {
    CList<Tag> tags;        // one per covered cell (the tag's object link)
    uint8_t cellRect[4];    // {x0, y0, x1, y1}; all 0 when not placed
    int32_t stamp;          // serial of the last PartitionCollect that returned it; -1 when not placed
    int32_t secondStamp;    // -1 when not placed (the sight-filtered collect)
};

// Pooled, one per object and covered cell.
struct Tag {
    void *object;  // the object, not its entry
    uint8_t column;
    uint8_t row;
    CListLink objectLink;
    CListLink cellLink;
};

struct Cell {
    CList<Tag> tags;  // the cell link
    float rect[4];    // {x0, y0, x1, y1}
    uint32_t owner;   // never read by the grid
};

}  // namespace IPartition

struct CPartition {
    uint32_t built;
    uint32_t columns, rows;
    float inverseCellSize;
    uint32_t cellBounds[4];  // {0, 0, columns, rows}
    float world[4];          // {minX, minY, maxX, maxY}
    IPartition::Cell *cells; // columns x rows, row-major, row 0 first
    uint32_t cellCount;
    CNodePool tagPool;
    uint32_t entryOffset;    // written by the owner after PartitionInit
    CArray<IPartition::Cell *> results;
    uint32_t querySerial;    // set to 0 by the owner after PartitionInit
    uint32_t viewRadius;
    uint32_t sightLevel;
};

// An entry that is not placed: no tags, cell rectangle 0, stamps -1.
void PartitionEntryInit(IPartition::Entry *entry);

// An empty, unbuilt grid. The owner then writes the entry offset and sets
// the query serial to 0.
void PartitionInit(CPartition *grid);
// Clears the grid and frees the cells, the tag pool and the results.
void PartitionDestroy(CPartition *grid);
// (Re)builds over rect with cells of 96 x n units; previous links are
// cleared. REQUIRES: n a power of two, 2 <= n <= 63; at most 255 columns and
// rows (each a fatal assertion).
void PartitionReset(CPartition *grid, const float *rect, uint32_t n);
// Unlinks every object from every cell; the grid stays built.
void PartitionClear(CPartition *grid);
// Unlinks one object and marks it not placed. REQUIRES: built.
void PartitionRemove(CPartition *grid, void *object);
// Links the object into exactly the cells the rectangle, clipped to the
// world, overlaps; touches only the cells that enter or leave. An empty
// clipped rectangle removes the object. REQUIRES: built.
void PartitionPlaceRect(CPartition *grid, void *object, const float *rect);
// PartitionPlaceRect with the square around the centre.
void PartitionPlaceCircle(CPartition *grid, void *object, const float *center, float radius);
// The cells the rectangle overlaps, {0, 0, 0, 0} when it misses the world.
void PartitionCellRange(const CPartition *grid, uint32_t *cellRect, const float *rect);
// The non-empty cells of a cell rectangle into the results, top row first,
// west to east; the results stay untouched when the clipped rectangle is
// empty. REQUIRES: built.
void PartitionQueryRect(CPartition *grid, const uint32_t *cellRect);
// Appends the objects of the result cells to out, once each.
void PartitionCollect(CPartition *grid, CArray<void *> *out);

// Sight-filtered queries. The sight bitmaps are the map visibility's bit
// grids: a window of 25 x 25 terrain chunks (3072 units) whose chunk 12 on
// each axis is the viewer's (west and north of the map's edge the window
// stops at chunk 0), 2^(4 - L) bits per chunk side at level L, each row
// padded to whole 32-bit words (PartitionSightRowWords), lowest bit first.
inline constexpr uint32_t kPartitionSightChunks = 25;
inline constexpr uint32_t kPartitionSightLevels = 5;

// The words of one bitmap row at level L: 13, 7, 4, 2, 1.
uint32_t PartitionSightRowWords(uint32_t level);
// Maps a cell rectangle of a grid with n = 2^(L + 1) into the bit
// coordinates of a sight window centred on the viewer's chunk; a negative
// minimum is raised to 0 and the rectangle keeps its size.
void PartitionCellsToSightWindow(const uint32_t *cellRect, const uint32_t *viewerChunk, uint32_t level,
                                 uint32_t *out);
// The non-empty cells within the view radius around the viewer whose bit is
// set in either bitmap of the grid's sight level into the results; each
// gets its pass bits in the owner word (1 for set 0, 2 for set 1). Cells
// outside the bitmaps' window count as not in sight. REQUIRES: built.
void PartitionQuerySight(CPartition *grid, const float *viewer, const uint32_t *set0, const uint32_t *set1);
// PartitionCollect split by the result cells' pass bits: objects of cells
// with bit 0 once into first, of cells with bit 1 once into second.
void PartitionCollectPasses(CPartition *grid, CArray<void *> *first, CArray<void *> *second);

// The entry of an object of the grid.
inline IPartition::Entry *PartitionEntryOf(const CPartition *grid, void *object) {
    return reinterpret_cast<IPartition::Entry *>(static_cast<uint8_t *>(object) + grid->entryOffset);
}
