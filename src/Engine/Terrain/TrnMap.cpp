// The terrain's per-sample maps, their iterators and the shadow store.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnCodec.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnMap.h"

namespace {

// The stride is tilesX, which counts the extra tile column: a 64-wide map has 3 tiles a row, so
// sample (70, 33) falls in tile 1 * 3 + 2 = 5. An x too far right yields a tile of the next row,
// so callers must bound x separately.
uint32_t TileIndex(uint32_t tilesX, uint32_t x, uint32_t y) {
    return (y / kTrnTile) * tilesX + x / kTrnTile;
}

// Position inside one row-major tile: sample (70, 33) gives 1 * 32 + 6 = 38.
uint32_t Offset(uint32_t x, uint32_t y) {
    return (y % kTrnTile) * kTrnTile + x % kTrnTile;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tiled maps.
// ---------------------------------------------------------------------------
template <typename T>
void TrnTiledMapInit(TrnTiledMap<T> *map, uint32_t width, uint32_t height) {
    ASSERTMSG(width % kTrnTile == 0 && height % kTrnTile == 0, "terrain sizes are multiples of 32");
    map->width = width;
    map->height = height;
    // A 64 x 64 map gets 3 x 3 tiles, of which 2 x 2 hold real samples. Loops over the real tiles
    // therefore stop at width / 32 but still index with tilesX.
    map->tilesX = width / kTrnTile + 1;
    map->tilesY = height / kTrnTile + 1;
    const uint32_t count = map->tilesX * map->tilesY;
    // One allocation backs every tile, and the trailing parentheses zero it. The tile array only
    // points into this block, so the block alone is freed and the tile pointers die with it.
    map->block = new T[size_t(count) * kTrnTileElements]();
    ArrayResize(&map->tiles, count, count);
    for (uint32_t i = 0; i < count; ++i)
        map->tiles[i] = map->block + size_t(i) * kTrnTileElements;
}

template <typename T>
void TrnTiledMapDestroy(TrnTiledMap<T> *map) {
    delete[] map->block;
    map->block = nullptr;
    ArrayDestroy(&map->tiles);
    map->width = map->height = map->tilesX = map->tilesY = 0;
}

template <typename T>
T *TrnTiledMapAt(const TrnTiledMap<T> *map, uint32_t x, uint32_t y) {
    const uint32_t tile = TileIndex(map->tilesX, x, y);
    // The column is tested as well as the index, because an x past the last tile column would
    // otherwise land unnoticed in the next tile row.
    ASSERTMSG(x / kTrnTile < map->tilesX && tile < map->tiles.count, "terrain sample outside the map");
    return map->tiles[tile] + Offset(x, y);
}

// The extra column and row keep their old values; TrnTiledMapFillExtra must follow if they are to
// match the new samples.
template <typename T>
void TrnTiledMapFill(TrnTiledMap<T> *map, T value) {
    for (uint32_t ty = 0; ty < map->height / kTrnTile; ++ty)
        for (uint32_t tx = 0; tx < map->width / kTrnTile; ++tx) {
            T *tile = map->tiles[ty * map->tilesX + tx];
            for (uint32_t i = 0; i < kTrnTileElements; ++i)
                tile[i] = value;
        }
}

// No length is passed, so the caller must guarantee width * height elements. The source holds no
// extra tiles, which is why it advances by a running pointer while the destination skips ahead
// with tilesX.
template <typename T>
void TrnTiledMapSetTiles(TrnTiledMap<T> *map, const void *tileOrder) {
    const uint8_t *source = static_cast<const uint8_t *>(tileOrder);
    for (uint32_t ty = 0; ty < map->height / kTrnTile; ++ty)
        for (uint32_t tx = 0; tx < map->width / kTrnTile; ++tx) {
            std::memcpy(map->tiles[ty * map->tilesX + tx], source, sizeof(T) * kTrnTileElements);
            source += sizeof(T) * kTrnTileElements;
        }
    TrnTiledMapFillExtra(map);
}

template <typename T>
void TrnTiledMapFillExtra(TrnTiledMap<T> *map) {
    // An empty map has no last sample to repeat, and w - 1 or h - 1 would wrap around.
    if (!map->width || !map->height)
        return;
    const uint32_t w = map->width, h = map->height;
    for (uint32_t y = 0; y < h; ++y)
        *TrnTiledMapAt(map, w, y) = *TrnTiledMapAt(map, w - 1, y);
    // Must run after the column loop and include x = w, so that the corner is filled from the
    // extra column: on a 64 x 64 map (64, 63) takes (63, 63), then (64, 64) takes (64, 63).
    for (uint32_t x = 0; x <= w; ++x)
        *TrnTiledMapAt(map, x, h) = *TrnTiledMapAt(map, x, h - 1);
}

// The header only declares these templates, so each element type used by other sources needs its
// instantiations here, or its callers fail to link.
template void TrnTiledMapInit(TrnTiledMap<float> *, uint32_t, uint32_t);
template void TrnTiledMapInit(TrnTiledMap<uint8_t> *, uint32_t, uint32_t);
template void TrnTiledMapDestroy(TrnTiledMap<float> *);
template void TrnTiledMapDestroy(TrnTiledMap<uint8_t> *);
template float *TrnTiledMapAt(const TrnTiledMap<float> *, uint32_t, uint32_t);
template uint8_t *TrnTiledMapAt(const TrnTiledMap<uint8_t> *, uint32_t, uint32_t);
template void TrnTiledMapFill(TrnTiledMap<float> *, float);
template void TrnTiledMapFill(TrnTiledMap<uint8_t> *, uint8_t);
template void TrnTiledMapSetTiles(TrnTiledMap<float> *, const void *);
template void TrnTiledMapSetTiles(TrnTiledMap<uint8_t> *, const void *);
template void TrnTiledMapFillExtra(TrnTiledMap<float> *);
template void TrnTiledMapFillExtra(TrnTiledMap<uint8_t> *);

// ---------------------------------------------------------------------------
// The maps object.
// ---------------------------------------------------------------------------
void TrnMapInit(TrnMap *map, uint32_t width, uint32_t height) {
    map->width = width;
    map->height = height;
    TrnTiledMapInit(&map->heights, width, height);
    TrnTiledMapInit(&map->textureIndex, width, height);
    TrnTiledMapInit(&map->intensity, width, height);
    // Chunks are the real tiles only: a 64 x 64 terrain has 4, although each tiled map has 9
    // tiles.
    const uint32_t chunks = (width / kTrnTile) * (height / kTrnTile);
    ArrayTruncate(&map->chunkRange, 0);
    ArraySetCount(&map->chunkRange, chunks, 1);
    ArrayTruncate(&map->surfaceCodes, 0);
    ArrayTruncate(&map->texturePriority, 0);
    TrnShadowStoreInit(&map->shadows, width / kTrnTile, height / kTrnTile);
    map->variants.width = width;
    map->variants.height = height;
    ArrayTruncate(&map->variants.bits, 0);
    // Four samples share a byte, so 64 x 64 samples take 1024 bytes. The product is formed in 64
    // bits so that it cannot wrap before the division.
    ArraySetCount(&map->variants.bits, uint32_t(uint64_t(width) * height / 4), 1);
}

void TrnMapDestroy(TrnMap *map) {
    TrnTiledMapDestroy(&map->heights);
    TrnTiledMapDestroy(&map->textureIndex);
    TrnTiledMapDestroy(&map->intensity);
    ArrayDestroy(&map->chunkRange);
    ArrayDestroy(&map->surfaceCodes);
    ArrayDestroy(&map->texturePriority);
    TrnShadowStoreDestroy(&map->shadows);
    ArrayDestroy(&map->variants.bits);
    map->width = map->height = 0;
}

void TrnMapSetSurfaceCodes(TrnMap *map, uint32_t count, const uint32_t *values) {
    ArrayResize(&map->surfaceCodes, count, count);
    // memcpy requires valid pointers even for zero bytes, so an empty list skips it and may come
    // with null values.
    if (count)
        std::memcpy(map->surfaceCodes.data, values, sizeof(uint32_t) * count);
}

void TrnMapSetPriorities(TrnMap *map, uint32_t count, const uint8_t *values) {
    ArrayResize(&map->texturePriority, count, count);
    if (count)
        std::memcpy(map->texturePriority.data, values, count);
}

// ---------------------------------------------------------------------------
// Variants.
// ---------------------------------------------------------------------------
int TrnVariantMapRead(TrnVariantMap *variants, const uint8_t **cursor, const uint8_t *end) {
    // The whole payload is checked before the first write, so a short one leaves both the bits and
    // the cursor untouched.
    const uint64_t size = uint64_t(variants->width) * variants->height / 4;
    if (uint64_t(end - *cursor) < size)
        return 0;
    // Tiles of 32 rows of 8 bytes, row of tiles by row of tiles.
    const uint32_t rowBytes = variants->width / 4;
    // Turns tile order into plain rows. With width 64 a full row is 16 bytes; row 2 of tile (1, 0)
    // is read from byte 256 + 16 = 272 and written to byte 2 * 16 + 8 = 40.
    const uint8_t *source = *cursor;
    for (uint32_t ty = 0; ty < variants->height / kTrnTile; ++ty)
        for (uint32_t tx = 0; tx < variants->width / kTrnTile; ++tx)
            for (uint32_t row = 0; row < kTrnTile; ++row, source += 8)
                std::memcpy(variants->bits.data + size_t(ty * kTrnTile + row) * rowBytes + tx * 8, source, 8);
    *cursor += size;
    return 1;
}

uint32_t TrnVariantGet(const TrnVariantMap *variants, uint32_t x, uint32_t y) {
    ASSERT(x < variants->width && y < variants->height);
    // Width is a multiple of 4, so each row starts on a byte boundary. With width 64, sample (5,
    // 1) is in byte (64 + 5) / 4 = 17, at bits 2 and 3.
    const uint8_t byte = variants->bits[uint32_t((uint64_t(y) * variants->width + x) / 4)];
    return (byte >> (2 * (x % 4))) & 3;
}

// ---------------------------------------------------------------------------
// Shadow store.
// ---------------------------------------------------------------------------
void TrnShadowStoreInit(TrnShadowStore *store, uint32_t chunksX, uint32_t chunksY) {
    const uint32_t chunks = chunksX * chunksY;
    store->chunksX = chunksX;
    store->chunksY = chunksY;
    ArrayTruncate(&store->blocks, 0);
    // Sized before the loop below takes addresses in it. Entries keep raw pointers into blocks, so
    // a later reallocation of blocks would leave them dangling.
    ArraySetCount(&store->blocks, chunks * kTrnShadowBlockBytes, 1);
    ArrayTruncate(&store->data, 0);
    ArrayResize(&store->entries, chunks, chunks);
    for (uint32_t i = 0; i < chunks; ++i)
        store->entries[i] = {0, 0, store->blocks.data + size_t(i) * kTrnShadowBlockBytes};
}

void TrnShadowStoreDestroy(TrnShadowStore *store) {
    ArrayDestroy(&store->entries);
    ArrayDestroy(&store->blocks);
    ArrayDestroy(&store->data);
    store->chunksX = store->chunksY = 0;
}

// The payload holds no chunk count; the entries made by TrnShadowStoreInit decide how many records
// are read. The caller's cursor moves only after the last one.
int TrnShadowStoreRead(TrnShadowStore *store, const uint8_t **cursor, const uint8_t *end) {
    // Every size comes from the file: each chunk's size, data and block must
    // lie before end, or the whole read fails with the store emptied.
    const uint8_t *p = *cursor;
    ArrayTruncate(&store->data, 0);
    for (TrnShadowEntry &entry : store->entries) {
        if (end - p < 4)
            goto fail;
        uint32_t size;
        // Copied byte by byte because records have variable length and the size field may be
        // unaligned.
        std::memcpy(&size, p, 4);
        p += 4;
        // Added in 64 bits: a size near the 32-bit limit plus 128 would wrap to a small number and
        // pass the check.
        if (uint64_t(end - p) < uint64_t(size) + kTrnShadowBlockBytes)
            goto fail;
        entry.size = size;
        // Taken before the append, so it marks where this chunk's bytes begin. An offset stays
        // valid when data is reallocated for later chunks, which a pointer would not.
        entry.offset = store->data.count;
        ArrayAppendBytes(&store->data, p, size);
        p += size;
        std::memcpy(entry.block, p, kTrnShadowBlockBytes);
        p += kTrnShadowBlockBytes;
    }
    *cursor = p;
    return 1;
fail:
    // Earlier entries may already be filled, so the store is rebuilt at its present size instead
    // of being left half read.
    TrnShadowStoreInit(store, store->chunksX, store->chunksY);
    return 0;
}

// Produces the record layout that TrnShadowStoreRead expects. Entries sharing coded bytes after
// TrnShadowStoreInitFlat each get their own copy in the output.
void TrnShadowStoreWrite(const TrnShadowStore *store, CArray<uint8_t> *out) {
    for (const TrnShadowEntry &entry : store->entries) {
        ArrayAppendBytes(out, &entry.size, 4);
        ArrayAppendBytes(out, store->data.data + entry.offset, entry.size);
        ArrayAppendBytes(out, entry.block, kTrnShadowBlockBytes);
    }
}

void TrnShadowStoreInitFlat(TrnShadowStore *store) {
    static const uint8_t zero[kTrnShadowBytes] = {};
    uint8_t coded[2 * kTrnShadowSide];
    const uint32_t size =
        TrnShadowEncode(zero, kTrnShadowSide, kTrnShadowStride, kTrnShadowSide, coded, coded + sizeof coded);
    ArrayTruncate(&store->data, 0);
    ArrayAppendBytes(&store->data, coded, size);
    // Only one coded image exists, so every entry refers to offset 0. Changing those bytes in
    // place would change the shadow of every chunk.
    for (TrnShadowEntry &entry : store->entries) {
        entry.size = size;
        entry.offset = 0;
    }
    // Cleared in place, which keeps the block pointers of the entries valid.
    if (store->blocks.count)
        std::memset(store->blocks.data, 0, store->blocks.count);
}

int TrnShadowStoreDecode(const TrnShadowStore *store, uint32_t cx, uint32_t cy, uint8_t *out) {
    ASSERTMSG(cx < store->chunksX && cy < store->chunksY, "shadow of a chunk outside the terrain");
    const TrnShadowEntry &entry = store->entries[cx + cy * store->chunksX];
    // Without storage for coded bytes the decoder receives null; its return value is passed on
    // unchanged.
    return TrnShadowDecode(store->data.data ? store->data.data + entry.offset : nullptr, entry.size, out,
                           kTrnShadowSide, kTrnShadowStride, kTrnShadowSide);
}

// ---------------------------------------------------------------------------
// Iterators.
// ---------------------------------------------------------------------------
namespace {

// Positions the iterator on the run starting at (x, y), or ends the iteration. Begin, Restart and
// Next all go through here, so an empty rectangle is at its end from the start.
template <typename T>
void StartRun(TrnMapIter<T> *it, uint32_t x, uint32_t y) {
    const TrnTiledMap<T> *map = it->map;
    const uint32_t tile = TileIndex(map->tilesX, x, y);
    if (y >= it->y1 || x >= it->x1 || tile >= map->tiles.count) {
        it->tile = nullptr;
        it->cur = it->last = nullptr;
        it->runLength = 0;
        return;
    }
    const uint32_t inTile = kTrnTile - x % kTrnTile;
    it->x = x;
    it->y = y;
    it->tile = map->tiles.data + tile;
    // A run stops at the tile edge or at x1, whichever comes first: columns 30 to 69 of a row are
    // split into runs of 2, 32 and 6.
    it->runLength = inTile < it->x1 - x ? inTile : it->x1 - x;
    it->cur = *it->tile + Offset(x, y);
    // last is the final element itself, not one past it; TrnMapIterNext and TrnMapIterColumn
    // depend on that.
    it->last = it->cur + it->runLength - 1;
}

template <typename T>
T ReadAt(const TrnMapIter<T> *it, int32_t dx, int32_t dy) {
    // A step left of column 0 or above row 0 wraps to a huge unsigned value, leaves the fast path
    // and fails the assertion below. A step right from the last real column reaches the extra
    // tile.
    const uint32_t x = TrnMapIterColumn(it) + dx, y = it->y + dy;
    // This is the neighbour's column, so a step right has left the tile when it is 0, and a step
    // left when it is 31. Moving right from column 31 gives 32, hence 0, and takes the lookup
    // below.
    const uint32_t col = x % kTrnTile;
    // Inside the current tile the neighbour is one step of the pointer.
    if ((dx == 0 || (dx > 0 ? col != 0 : col != kTrnTile - 1)) &&
        (dy == 0 || (dy > 0 ? y % kTrnTile != 0 : y % kTrnTile != kTrnTile - 1)))
        return it->cur[dx + dy * int32_t(kTrnTile)];
    const TrnTiledMap<T> *map = it->map;
    const uint32_t tile = TileIndex(map->tilesX, x, y);
    ASSERTMSG(x / kTrnTile < map->tilesX && tile < map->tiles.count, "terrain neighbour outside the map");
    return map->tiles[tile][Offset(x, y)];
}

}  // namespace

template <typename T>
void TrnMapIterBegin(TrnMapIter<T> *it, const TrnTiledMap<T> *map, uint32_t x0, uint32_t y0, uint32_t x1,
                     uint32_t y1) {
    // The bounds allow one column and one row beyond the real samples, so a chunk can be walked
    // with its 33rd vertices.
    ASSERTMSG(x1 <= map->width + 1 && y1 <= map->height + 1 && x0 <= x1 && y0 <= y1,
              "terrain rectangle outside the map or inverted");
    it->map = map;
    it->x0 = x0;
    it->y0 = y0;
    it->x1 = x1;
    it->y1 = y1;
    StartRun(it, x0, y0);
}

template <typename T>
void TrnMapIterRestart(TrnMapIter<T> *it) {
    StartRun(it, it->x0, it->y0);
}

// Call only while TrnMapIterDone is false. Within a run this is a pointer increment; the tile
// lookup happens only between runs.
template <typename T>
void TrnMapIterNext(TrnMapIter<T> *it) {
    if (it->cur != it->last) {
        ++it->cur;
        return;
    }
    // The next run begins where this one ended. Once x1 is reached the walk returns to x0 one row
    // down, and StartRun ends it when that row is y1.
    const uint32_t x = it->x + it->runLength;
    if (x < it->x1)
        StartRun(it, x, it->y);
    else
        StartRun(it, it->x0, it->y + 1);
}

template void TrnMapIterBegin(TrnMapIterF *, const TrnTiledMap<float> *, uint32_t, uint32_t, uint32_t, uint32_t);
template void TrnMapIterBegin(TrnMapIterB *, const TrnTiledMap<uint8_t> *, uint32_t, uint32_t, uint32_t, uint32_t);
template void TrnMapIterRestart(TrnMapIterF *);
template void TrnMapIterRestart(TrnMapIterB *);
template void TrnMapIterNext(TrnMapIterF *);
template void TrnMapIterNext(TrnMapIterB *);

float TrnMapIterRight(const TrnMapIterF *it) {
    return ReadAt(it, 1, 0);
}

float TrnMapIterUp(const TrnMapIterF *it) {
    return ReadAt(it, 0, -1);
}

float TrnMapIterDown(const TrnMapIterF *it) {
    return ReadAt(it, 0, 1);
}

float TrnMapIterLeft(const TrnMapIterF *it) {
    return ReadAt(it, -1, 0);
}

void TrnMapHeightIter(TrnMapIterF *it, const CTerrain *terrain, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    ASSERT(terrain);
    TrnMapIterBegin(it, &terrain->maps.heights, x0, y0, x1, y1);
}

void TrnMapTextureIter(TrnMapIterB *it, const CTerrain *terrain, uint32_t x0, uint32_t y0, uint32_t x1,
                       uint32_t y1) {
    ASSERT(terrain);
    TrnMapIterBegin(it, &terrain->maps.textureIndex, x0, y0, x1, y1);
}

void TrnMapCopyHeights(const CTerrain *terrain, uint32_t *width, uint32_t *height, CArray<float> *out) {
    ASSERT(terrain && width && height && out);
    const TrnMap &map = terrain->maps;
    *width = map.width;
    *height = map.height;
    const uint32_t count = uint32_t(uint64_t(map.width) * map.height);
    ArrayGrow(out, count, count);
    TrnMapIterF it;
    TrnMapIterBegin(&it, &map.heights, 0, 0, map.width, map.height);
    float *dst = out->data;
    // Runs arrive left to right and then row by row, so appending them gives row-major order. A 64
    // x 32 map is copied as 64 runs of 32 floats.
    while (!TrnMapIterDone(&it)) {
        std::memcpy(dst, it.cur, sizeof(float) * it.runLength);
        dst += it.runLength;
        // Jumping to the last element makes the following step move to the next run, since the
        // whole run has been copied.
        it.cur = it.last;
        TrnMapIterNext(&it);
    }
}

const uint32_t *TrnMapGetSurfaceCodes(const CTerrain *terrain, uint32_t *count) {
    ASSERT(terrain && count);
    // Both lists come from the file and may differ in length; only entries
    // present in both describe a texture.
    const TrnMap &map = terrain->maps;
    *count = map.texturePriority.count < map.surfaceCodes.count ? map.texturePriority.count : map.surfaceCodes.count;
    // Points into the terrain's own array, so it must not be kept across a TrnMapSetSurfaceCodes
    // or TrnMapDestroy call.
    return map.surfaceCodes.data;
}

uint32_t TrnMapGetSurfaceCode(const CTerrain *terrain, uint32_t x, uint32_t y) {
    ASSERT(terrain);
    uint32_t count;
    const uint32_t *codes = TrnMapGetSurfaceCodes(terrain, &count);
    const uint32_t index = *TrnTiledMapAt(&terrain->maps.textureIndex, x, y);
    // The index is sample data and may exceed the lists, so it is checked before use.
    return index < count ? codes[index] : 0;
}
