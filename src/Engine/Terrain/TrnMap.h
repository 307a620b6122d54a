// The per-sample maps of a terrain: heights, texture indices and light
// intensity in 32 x 32 tiles, the two-bit variants, the per-texture lists and
// the coded shadows of every chunk.
//
// A tiled map has one extra tile column and one extra tile row, stored as
// full zero-filled tiles, so that every chunk reads its 33rd vertex column and
// row through the same addressing; the import copies the last real sample
// column and row into them.
//
// Thread rules: the terrain's thread. Out-of-range indices and rectangles
// are failed assertions; payload readers check sizes and report failure.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"

struct CTerrain;

inline constexpr uint32_t kTrnTile = 32;
inline constexpr uint32_t kTrnTileElements = kTrnTile * kTrnTile;
inline constexpr uint32_t kTrnShadowBlockBytes = 128;

template <typename T>
struct TrnTiledMap {
    uint32_t width = 0, height = 0;    // samples, multiples of 32
    uint32_t tilesX = 0, tilesY = 0;   // width / 32 + 1, height / 32 + 1
    CArray<T *> tiles;                 // tilesX * tilesY, row-major
    T *block = nullptr;                // every tile, in tile-array order
};

struct TrnHeightRange {
    float min, max;
};

struct TrnVariantMap {
    uint32_t width = 0, height = 0;
    CArray<uint8_t> bits;  // width * height / 4, row-major, sample x at bits 2(x mod 4)
};

struct TrnShadowEntry {
    uint32_t size;    // coded bytes
    uint32_t offset;  // of the coded bytes in data
    uint8_t *block;   // the chunk's 128-byte block in blocks
};

struct TrnShadowStore {
    CArray<TrnShadowEntry> entries;  // column + row * chunksX
    uint32_t chunksX = 0, chunksY = 0;
    CArray<uint8_t> blocks;         // 128 bytes a chunk: 32 rows of 4 bytes, bit 7 - c % 8 of byte c / 8
    CArray<uint8_t> data{256};      // every chunk's coded bytes, back to back
};

struct TrnMap {
    uint32_t width = 0, height = 0;
    TrnTiledMap<float> heights;
    CArray<TrnHeightRange> chunkRange;  // per chunk, row-major
    TrnTiledMap<uint8_t> textureIndex;
    CArray<uint32_t> surfaceCodes;
    CArray<uint8_t> texturePriority;
    TrnTiledMap<uint8_t> intensity;
    TrnShadowStore shadows;
    TrnVariantMap variants;
};

// An iterator over a rectangle [x0, x1) x [y0, y1) of a tiled map, in runs
// that never cross a tile edge. At its end every pointer is null.
template <typename T>
struct TrnMapIter {
    const TrnTiledMap<T> *map;
    uint32_t x0, y0, x1, y1;
    uint32_t x, y;      // first column of the current run, current row
    T *const *tile;     // the current tile's slot in the tile array
    uint32_t runLength;
    T *cur;
    T *last;
};
using TrnMapIterF = TrnMapIter<float>;
using TrnMapIterB = TrnMapIter<uint8_t>;

// ---------------------------------------------------------------------------
// Tiled maps.
// ---------------------------------------------------------------------------
// REQUIRES: width and height multiples of 32. Every tile starts zeroed.
template <typename T>
void TrnTiledMapInit(TrnTiledMap<T> *map, uint32_t width, uint32_t height);
template <typename T>
void TrnTiledMapDestroy(TrnTiledMap<T> *map);
// The element (x, y); x <= width + 31 and y <= height + 31 (asserted).
template <typename T>
T *TrnTiledMapAt(const TrnTiledMap<T> *map, uint32_t x, uint32_t y);
// Every sample of the real tiles.
template <typename T>
void TrnTiledMapFill(TrnTiledMap<T> *map, T value);
// Copies width*height elements in tile order (the payload's layout) into the
// real tiles, then fills the extra column and row.
template <typename T>
void TrnTiledMapSetTiles(TrnTiledMap<T> *map, const void *tileOrder);
// Column `width` repeats column width - 1 and row `height` repeats row
// height - 1, the corner included.
template <typename T>
void TrnTiledMapFillExtra(TrnTiledMap<T> *map);

// ---------------------------------------------------------------------------
// The maps object.
// ---------------------------------------------------------------------------
// Builds every map and list for the size (real tiles zeroed, one shadow entry
// per chunk, empty, with its own block). REQUIRES: multiples of 32.
void TrnMapInit(TrnMap *map, uint32_t width, uint32_t height);
void TrnMapDestroy(TrnMap *map);
void TrnMapSetSurfaceCodes(TrnMap *map, uint32_t count, const uint32_t *values);
void TrnMapSetPriorities(TrnMap *map, uint32_t count, const uint8_t *values);

// Payload readers and writers. Each reader returns 0, cursor unchanged, when
// the bytes do not fit before end.
int TrnVariantMapRead(TrnVariantMap *variants, const uint8_t **cursor, const uint8_t *end);
// The two-bit variant of sample (x, y).
uint32_t TrnVariantGet(const TrnVariantMap *variants, uint32_t x, uint32_t y);
// For every chunk: u32 size, size coded bytes, the 128-byte block.
int TrnShadowStoreRead(TrnShadowStore *store, const uint8_t **cursor, const uint8_t *end);
void TrnShadowStoreWrite(const TrnShadowStore *store, CArray<uint8_t> *out);
// Every chunk shares one coded all-zero image; blocks zeroed.
void TrnShadowStoreInitFlat(TrnShadowStore *store);
// Decodes chunk (cx, cy) into 272 rows of 34 bytes.
int TrnShadowStoreDecode(const TrnShadowStore *store, uint32_t cx, uint32_t cy, uint8_t *out);
// Resets the store to chunksX x chunksY entries in the initial state.
void TrnShadowStoreInit(TrnShadowStore *store, uint32_t chunksX, uint32_t chunksY);
void TrnShadowStoreDestroy(TrnShadowStore *store);

// ---------------------------------------------------------------------------
// Iterators.
// ---------------------------------------------------------------------------
template <typename T>
void TrnMapIterBegin(TrnMapIter<T> *it, const TrnTiledMap<T> *map, uint32_t x0, uint32_t y0, uint32_t x1,
                     uint32_t y1);
template <typename T>
void TrnMapIterRestart(TrnMapIter<T> *it);
// Steps to the next element; at the end every pointer is null.
template <typename T>
void TrnMapIterNext(TrnMapIter<T> *it);
template <typename T>
inline bool TrnMapIterDone(const TrnMapIter<T> *it) {
    return it->cur == nullptr;
}
// Column of the current element.
template <typename T>
inline uint32_t TrnMapIterColumn(const TrnMapIter<T> *it) {
    return it->x + static_cast<uint32_t>(it->cur - (it->last + 1 - it->runLength));
}
// The value at (x + dx, y + dy) of the current element, one step away.
float TrnMapIterRight(const TrnMapIterF *it);
float TrnMapIterUp(const TrnMapIterF *it);
float TrnMapIterDown(const TrnMapIterF *it);
float TrnMapIterLeft(const TrnMapIterF *it);

// Rectangles of up to width + 1 columns and height + 1 rows.
void TrnMapHeightIter(TrnMapIterF *it, const CTerrain *terrain, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
void TrnMapTextureIter(TrnMapIterB *it, const CTerrain *terrain, uint32_t x0, uint32_t y0, uint32_t x1,
                       uint32_t y1);
// All heights, row-major.
void TrnMapCopyHeights(const CTerrain *terrain, uint32_t *width, uint32_t *height, CArray<float> *out);
// The surface code list; *count the smaller of the two per-texture lists.
const uint32_t *TrnMapGetSurfaceCodes(const CTerrain *terrain, uint32_t *count);
// The surface code of the sample's texture; 0 for an index beyond the lists.
uint32_t TrnMapGetSurfaceCode(const CTerrain *terrain, uint32_t x, uint32_t y);
