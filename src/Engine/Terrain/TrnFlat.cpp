// The map's terrain object: the terrain data of its chunk, whose height and
// texture-index tiles the map's grid pass-throughs read.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Services/MsRect.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnChunkLod.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnPriv.h"

namespace {

// Wraps one CTerrain in the TrnTerrain handle that the map code holds, and forwards creation,
// per-frame work, drawing and sample queries to it. TrnCreate and TrnLoad both end in Wrap, which
// also captures grid views of the height and texture-index tiles; the two lookup calls later point
// iterators at those views. Switches such as the update mode are kept in the handle so that they
// can be read back, while the distance and detail factors live in g_values and are shared by every
// terrain. TrnDestroy ends the handle, the data and the overlay reference together, so iterators
// and borrowed pointers must be dropped before it.
struct TerrainValues {
    float lodDistance = 1.0f;
    uint32_t detail = 1;
};
TerrainValues g_values;

}  // namespace

struct TrnTerrain {
    // Owned, and released in TrnDestroy. The per-frame calls do nothing to a null one, whereas the
    // size, height and lookup queries require it to be set.
    CTerrain *data = nullptr;
    uint32_t flags = 0;
    // The terrain data's height and texture-index tiles, as the map's grid
    // iterators walk them.
    TileGrid<float> heights{};
    TileGrid<uint8_t> types{};
    uint32_t update = 1;
    uint32_t updateMode = 0;
    uint32_t overlayShown = 0;
    uint32_t wireframe = 0;
    // A reference of the handle's own, duplicated from the caller's texture and closed on
    // replacement or destruction.
    HGrTexture overlay = nullptr;
};

namespace {

template <typename T>
TileGrid<T> GridOf(const TrnTiledMap<T> &map) {
    // The view borrows the tile storage instead of copying it: values written in place show
    // through, but reallocating the tiles would leave it dangling. The second member is the tile
    // count of the whole map, so 4 by 3 tiles give 4 and 12.
    return TileGrid<T>{map.tilesX, map.tilesX * map.tilesY, map.tiles.data};
}

// Right and bottom are inclusive here, hence the strict comparison with the counts. On a terrain
// 32 cells wide, a sample rectangle may reach column 32 (33 columns) but a cell rectangle only
// column 31. The sign tests come first, which keeps the unsigned casts meaningful.
void CheckRect(const RectI &r, uint32_t columns, uint32_t rows) {
    ASSERTMSG(r.left >= 0 && r.top >= 0 && r.right >= r.left && r.bottom >= r.top &&
                  uint32_t(r.right) < columns && uint32_t(r.bottom) < rows,
              "terrain rectangle outside the grid");
}

template <typename T>
void StartLookup(TileGridIter<T> *it, const TileGrid<T> *grid, const RectI &r) {
    *it = TileGridIter<T>{};
    it->grid = grid;
    it->start = static_cast<uint32_t>(r.left);
    // The iterator's end is exclusive while the rectangle's right is inclusive: columns 4 to 7
    // become start 4 and end 8. The bottom row is not stored, so the caller has to count the rows
    // itself.
    it->end = static_cast<uint32_t>(r.right) + 1;
    TileGridIterSeek(it, it->start, static_cast<uint32_t>(r.top));
}

}  // namespace

// ---------------------------------------------------------------------------
// Chunk operations.
// ---------------------------------------------------------------------------
namespace {

// Takes ownership of data, which must not be null because its maps are read at once. The grids are
// taken only now, when the maps already have their final tiles.
TrnTerrain *Wrap(CTerrain *data, uint32_t flags) {
    auto *t = new TrnTerrain;
    t->data = data;
    t->flags = flags;
    t->heights = GridOf(data->maps.heights);
    t->types = GridOf(data->maps.textureIndex);
    return t;
}

}  // namespace

TrnTerrain *TrnCreate(const MapParams *settings, uint32_t flags) {
    ASSERT(settings);
    float rect[4];
    MapRectWords(settings->rect, rect);
    return Wrap(TrnTerrainCreate(rect, flags), flags);
}

// Returns null both for empty input, which is logged here, and for a payload the import rejects.
// No handle is allocated in either case, so the caller has nothing to free.
TrnTerrain *TrnLoad(const MapParams *settings, uint32_t flags, uint32_t size, const void *data,
                    const char16_t *dependencies, MsProgress *progress) {
    ASSERT(settings);
    if (!data || !size) {
        LogPrintf(2, "Terrain: Failed to import data.");
        return nullptr;
    }
    // Stands in when the caller wants no progress reports. It is declared at function scope
    // because the import below still uses it through the pointer.
    MsProgress own;
    if (!progress) {
        MsProgressInit(&own, nullptr, 0);
        progress = &own;
    }
    float rect[4];
    MapRectWords(settings->rect, rect);
    CTerrain *imported = TrnTerrainImport(rect, flags, size, data, dependencies ? dependencies : u"", progress);
    return imported ? Wrap(imported, flags) : nullptr;
}

CTerrain *TrnGetTerrainObject(const TrnTerrain *terrain) {
    ASSERT(terrain);
    return terrain->data;
}

void TrnDestroy(TrnTerrain *terrain) {
    ASSERT(terrain);
    if (terrain->data)
        TrnTerrainDestroy(terrain->data);
    if (terrain->overlay)
        HandleClose(HandleOf(terrain->overlay));
    delete terrain;
}

// ---------------------------------------------------------------------------
// Per-frame calls and switches.
// ---------------------------------------------------------------------------
void TrnUpdate(TrnTerrain *terrain, const Vec3 &eye, const Vec3 &, uint32_t full) {
    ASSERT(terrain);
    if (terrain->data)
        TrnTerrainSetView(terrain->data, eye, nullptr, full);
}

// Appends to drawList and leaves its earlier entries alone. Both passes gather the visible models;
// pass 0 additionally sets the light constants first.
void TrnRender(TrnTerrain *terrain, uint32_t pass, CArray<void *> *drawList, const uint32_t *masks, int32_t maskX,
               int32_t maskY) {
    ASSERT(terrain && pass <= 1 && drawList);
    if (!terrain->data)
        return;
    if (pass == 0) {
        // The map's draw lights the terrain's materials with the terrain's
        // own lighting values, in white light.
        const TrnTex &tex = terrain->data->tex;
        const uint8_t white[3] = {255, 255, 255};
        TrnTexSetLightConstants(white, tex.diffuse, white, tex.ambient, tex.sunDir);
    }
    CArray<HGrModel> models;
    TrnTerrainGetVisibleModels(terrain->data, masks, maskX, maskY, &models);
    for (uint32_t i = 0; i < models.count; ++i)
        ArrayPush(drawList, static_cast<void *>(models[i]));
    // Frees only the temporary array. The model handles were copied into drawList and are not
    // closed here.
    ArrayDestroy(&models);
}

void TrnSetUpdate(TrnTerrain *terrain, uint32_t value) {
    terrain->update = value;
    if (terrain->data)
        TrnTerrainEnable(terrain->data, value);
}

uint32_t TrnGetUpdate(const TrnTerrain *terrain) {
    return terrain->update;
}

void TrnSetUpdateMode(TrnTerrain *terrain, uint32_t mode) {
    ASSERTMSG(mode <= 2, "terrain update mode is 0..2");
    terrain->updateMode = mode;
    if (terrain->data && mode <= 2)
        TrnTerrainSetBudgetLevel(terrain->data, mode);
}

uint32_t TrnGetUpdateMode(const TrnTerrain *terrain) {
    return terrain->updateMode;
}

void TrnSetLighting(TrnTerrain *terrain, const void *, const void *) {
    ASSERT(terrain);
}

// The factor is global, so a null terrain is allowed: the value is still remembered and passed on
// without a terrain.
void TrnSetLodDistance(TrnTerrain *terrain, float factor) {
    g_values.lodDistance = factor;
    TrnSetLodDistanceFactor(terrain ? terrain->data : nullptr, factor);
}

uint32_t TrnToggleChunkBorders(TrnTerrain *terrain) {
    ASSERT(terrain);
    if (!terrain->data)
        return 0;
    // Resolves to the overload taking a CTerrain, so this is not recursion. The switch is read
    // afterwards, and the caller gets the new state.
    TrnToggleChunkBorders(terrain->data);
    return terrain->data->chunkBorders;
}

float TrnGetLodDistance() {
    return g_values.lodDistance;
}

void TrnSetDetailFactor(uint32_t factor) {
    ASSERTMSG(factor == 1 || factor == 2, "terrain detail factor is 1 or 2");
    g_values.detail = factor;
    TrnSetRadiusScale(factor);
}

uint32_t TrnGetDetail(const TrnTerrain *) {
    return g_values.detail;
}

void TrnSetOverlayTexture(TrnTerrain *terrain, HGrTexture texture) {
    // The new reference is made before the old one is closed, so setting the texture that is
    // already held cannot release it in between. A null texture just clears the overlay, and the
    // caller keeps its own reference either way.
    HGrTexture kept = texture ? HandleAs<HGrTexture>(HandleDuplicate(HandleOf(texture))) : nullptr;
    if (terrain->overlay)
        HandleClose(HandleOf(terrain->overlay));
    terrain->overlay = kept;
}

// The result says whether an overlay texture is set, not whether it is shown: showing without a
// texture stores 1 and returns 0.
uint32_t TrnShowOverlay(TrnTerrain *terrain, uint32_t show) {
    terrain->overlayShown = show ? 1 : 0;
    return terrain->overlay ? 1 : 0;
}

uint32_t TrnToggleWireframe(TrnTerrain *terrain) {
    terrain->wireframe ^= 1;
    return terrain->wireframe;
}

// ---------------------------------------------------------------------------
// Queries.
// ---------------------------------------------------------------------------
HGrTexture TrnGetLightSample(const TrnTerrain *terrain, int32_t cellX, int32_t cellY, void *) {
    ASSERT(terrain);
    const CTerrain *data = terrain->data;
    if (cellX < 0 || cellY < 0 || uint32_t(cellX) >= data->width || uint32_t(cellY) >= data->height)
        return nullptr;
    return TrnTexGetLightTexture(terrain->data, uint32_t(cellX), uint32_t(cellY), nullptr);
}

// Samples are cell corners, so there is one more of them than cells each way: 64 x 32 cells give
// 65 x 33 samples.
void TrnGetSampleSize(const TrnTerrain *terrain, uint32_t *columns, uint32_t *rows) {
    *columns = terrain->data->width + 1;
    *rows = terrain->data->height + 1;
}

float TrnGetHeight(const TrnTerrain *terrain, uint32_t column, uint32_t row) {
    ASSERT(column <= terrain->data->width && row <= terrain->data->height);
    return TrnSampleHeight(terrain->data, column, row);
}

// Height lookups cover samples, including the extra last column and row. The iterator keeps a
// pointer into the handle, so it must not outlive the terrain.
void TrnMapLookup(TileGridIter<float> *it, const TrnTerrain *terrain, const RectI &samples) {
    CheckRect(samples, terrain->data->width + 1, terrain->data->height + 1);
    StartLookup(it, &terrain->heights, samples);
}

// Texture indices are bounded by cells, one less each way than the heights.
void TrnMapLookupRegion(TileGridIter<uint8_t> *it, const TrnTerrain *terrain, const RectI &cells) {
    CheckRect(cells, terrain->data->width, terrain->data->height);
    StartLookup(it, &terrain->types, cells);
}

const uint32_t *TrnMapGetData(const TrnTerrain *terrain, uint32_t *count) {
    return TrnMapGetSurfaceCodes(terrain->data, count);
}

uint32_t TrnMapGetValue(const TrnTerrain *terrain, const uint8_t *cell) {
    // The type bytes come from the map file: one past the table reads 0.
    uint32_t count = 0;
    const uint32_t *codes = TrnMapGetSurfaceCodes(terrain->data, &count);
    return *cell < count ? codes[*cell] : 0;
}

// The colours are borrowed from the texture context and stay its property; do not free them or
// keep them past the terrain.
const uint16_t *TrnGetPalette(const TrnTerrain *terrain, uint32_t *count) {
    ASSERTMSG(terrain, "the palette of no terrain");
    const CArray<uint16_t> &colours = terrain->data->tex.averageColors;
    *count = colours.count;
    return colours.data;
}

#if VD_TEST_BUILD
void TrnSetHeightForTest(TrnTerrain *terrain, uint32_t column, uint32_t row, float height) {
    CTerrain *data = terrain->data;
    ASSERT(column <= data->width && row <= data->height);
    *TrnTiledMapAt(&data->maps.heights, column, row) = height;
    // Widen the bounds of every chunk that reads the sample (a sample on a
    // chunk edge belongs to two columns or rows of chunks).
    for (uint32_t cy = row ? (row - 1) / kTrnChunkCells : 0; cy <= row / kTrnChunkCells && cy < data->chunksY; ++cy)
        for (uint32_t cx = column ? (column - 1) / kTrnChunkCells : 0;
             cx <= column / kTrnChunkCells && cx < data->chunksX; ++cx) {
            TrnHeightRange &range = data->maps.chunkRange[cx + cy * data->chunksX];
            // Ranges only ever grow here: lowering a former peak leaves its old maximum in place,
            // so the range still encloses every sample but may be loose.
            range.min = std::fmin(range.min, height);
            range.max = std::fmax(range.max, height);
        }
}

void TrnSetTypeForTest(TrnTerrain *terrain, uint32_t column, uint32_t row, uint8_t type) {
    ASSERT(column < terrain->data->width && row < terrain->data->height);
    *TrnTiledMapAt(&terrain->data->maps.textureIndex, column, row) = type;
}

void TrnSetTypeValuesForTest(TrnTerrain *terrain, uint32_t count, const uint32_t *values) {
    ASSERT(count >= 1);
    TrnMap *maps = &terrain->data->maps;
    TrnMapSetSurfaceCodes(maps, count, values);
    // Each type gets the same priority, 0, so the table matches the new count and no type outranks
    // another.
    const std::vector<uint8_t> priorities(count, 0);
    TrnMapSetPriorities(maps, count, priorities.data());
}

void TrnResetForTest() {
    g_values = TerrainValues{};
    // Resetting g_values changes only what the getters report, so the default factor has to be
    // pushed to the terrain code as well.
    TrnSetLodDistanceFactor(nullptr, 1.0f);
    TrnPrefsResetForTest();
}
#endif
