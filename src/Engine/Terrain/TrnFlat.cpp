// The map's terrain object: the terrain data of its chunk, and the grids the
// map's pass-throughs read.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnChunkLod.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnPriv.h"

namespace {

constexpr uint32_t kTile = kTileGridSize * kTileGridSize;
// The flat ground's one terrain type and its colour.
constexpr uint32_t kTypeValues[1] = {0};
constexpr uint16_t kPalette[1] = {0x8410};
// The largest map side (255 partition cells of 768 units) in cells; the
// map refuses larger rectangles before a terrain is made of them.
constexpr uint32_t kMaxCells = 2040;

// Every tile starts as the shared zero tile and gets its own storage only
// when a test writes into it.
float g_zeroHeights[kTile];
uint8_t g_zeroTypes[kTile];

struct TerrainValues {
    float lodDistance = 1.0f;
    uint32_t detail = 1;
};
TerrainValues g_values;

uint32_t CellsAcross(float side) {
    if (!(side > 0.0f))
        return 0;
    const double cells = std::ceil(double(side) / kTrnCellSide);
    ASSERTMSG(cells <= kMaxCells, "terrain larger than the largest map");
    return cells > kMaxCells ? kMaxCells : static_cast<uint32_t>(cells);
}

uint32_t TilesFor(uint32_t elements) {
    const uint32_t tiles = (elements + kTileGridSize - 1) / kTileGridSize;
    return tiles ? tiles : 1;
}

template <typename T>
struct Grid {
    std::vector<T *> tiles;
    TileGrid<T> view{};

    void Init(uint32_t columns, uint32_t rows, T *zero) {
        view.tilesPerRow = TilesFor(columns);
        tiles.assign(size_t(view.tilesPerRow) * TilesFor(rows), zero);
        view.tileCount = static_cast<uint32_t>(tiles.size());
        view.tiles = tiles.data();
    }
    void Free(const T *zero) {
        for (T *tile : tiles)
            if (tile != zero)
                delete[] tile;
        tiles.clear();
    }
    T *At(uint32_t x, uint32_t y, T *zero) {
        T *&tile = tiles[size_t(y / kTileGridSize) * view.tilesPerRow + x / kTileGridSize];
        if (tile == zero)
            tile = new T[kTile]();
        return tile + (y % kTileGridSize) * kTileGridSize + x % kTileGridSize;
    }
    T Get(uint32_t x, uint32_t y) const {
        return tiles[size_t(y / kTileGridSize) * view.tilesPerRow + x / kTileGridSize]
                    [(y % kTileGridSize) * kTileGridSize + x % kTileGridSize];
    }
};

}  // namespace

struct TrnTerrain {
    CTerrain *data = nullptr;
    MapRect rect{};
    uint32_t flags = 0;
    uint32_t cellsX = 0, cellsY = 0;
    Grid<float> heights;
    Grid<uint8_t> types;
    std::vector<uint32_t> typeValues{kTypeValues[0]};  // tests may give more types
    uint32_t update = 1;
    uint32_t updateMode = 0;
    uint32_t overlayShown = 0;
    uint32_t wireframe = 0;
    HGrTexture overlay = nullptr;
};

namespace {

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
    it->end = static_cast<uint32_t>(r.right) + 1;
    TileGridIterSeek(it, it->start, static_cast<uint32_t>(r.top));
}

}  // namespace

// ---------------------------------------------------------------------------
// Chunk operations.
// ---------------------------------------------------------------------------
namespace {

TrnTerrain *FlatGround(const MapParams *settings, uint32_t flags) {
    auto *t = new TrnTerrain;
    t->rect = settings->rect;
    t->flags = flags;
    t->cellsX = CellsAcross(settings->rect.maxX - settings->rect.minX);
    t->cellsY = CellsAcross(settings->rect.maxY - settings->rect.minY);
    t->heights.Init(t->cellsX + 1, t->cellsY + 1, g_zeroHeights);
    t->types.Init(t->cellsX, t->cellsY, g_zeroTypes);
    return t;
}

void RectWords(const MapRect &rect, float out[4]) {
    out[0] = rect.minX;
    out[1] = rect.minY;
    out[2] = rect.maxX;
    out[3] = rect.maxY;
}

}  // namespace

TrnTerrain *TrnCreate(const MapParams *settings, uint32_t flags) {
    ASSERT(settings);
    float rect[4];
    RectWords(settings->rect, rect);
    CTerrain *data = TrnTerrainCreate(rect, flags);
    TrnTerrain *t = FlatGround(settings, flags);
    t->data = data;
    return t;
}

TrnTerrain *TrnLoad(const MapParams *settings, uint32_t flags, uint32_t size, const void *data,
                    const char16_t *dependencies, MsProgress *progress) {
    ASSERT(settings);
    if (!data || !size) {
        LogPrintf(2, "Terrain: Failed to import data.");
        return nullptr;
    }
    MsProgress own;
    if (!progress) {
        MsProgressInit(&own, nullptr, 0);
        progress = &own;
    }
    float rect[4];
    RectWords(settings->rect, rect);
    CTerrain *imported = TrnTerrainImport(rect, flags, size, data, dependencies ? dependencies : u"", progress);
    if (!imported)
        return nullptr;
    TrnTerrain *t = FlatGround(settings, flags);
    t->data = imported;
    return t;
}

CTerrain *TrnGetTerrainObject(const TrnTerrain *terrain) {
    ASSERT(terrain);
    return terrain->data;
}

void TrnDestroy(TrnTerrain *terrain) {
    ASSERT(terrain);
    if (terrain->data)
        TrnTerrainDestroy(terrain->data);
    terrain->heights.Free(g_zeroHeights);
    terrain->types.Free(g_zeroTypes);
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

void TrnSetLodDistance(TrnTerrain *terrain, float factor) {
    g_values.lodDistance = factor;
    TrnSetLodDistanceFactor(terrain ? terrain->data : nullptr, factor);
}

uint32_t TrnToggleChunkBorders(TrnTerrain *terrain) {
    ASSERT(terrain);
    if (!terrain->data)
        return 0;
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
    HGrTexture kept = texture ? HandleAs<HGrTexture>(HandleDuplicate(HandleOf(texture))) : nullptr;
    if (terrain->overlay)
        HandleClose(HandleOf(terrain->overlay));
    terrain->overlay = kept;
}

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
HGrTexture TrnGetLightSample(const TrnTerrain *, int32_t, int32_t, void *) {
    return nullptr;
}

void TrnGetSampleSize(const TrnTerrain *terrain, uint32_t *columns, uint32_t *rows) {
    *columns = terrain->cellsX + 1;
    *rows = terrain->cellsY + 1;
}

float TrnGetHeight(const TrnTerrain *terrain, uint32_t column, uint32_t row) {
    ASSERT(column <= terrain->cellsX && row <= terrain->cellsY);
    return terrain->heights.Get(column, row);
}

void TrnMapLookup(TileGridIter<float> *it, const TrnTerrain *terrain, const RectI &samples) {
    CheckRect(samples, terrain->cellsX + 1, terrain->cellsY + 1);
    StartLookup(it, &terrain->heights.view, samples);
}

void TrnMapLookupRegion(TileGridIter<uint8_t> *it, const TrnTerrain *terrain, const RectI &cells) {
    CheckRect(cells, terrain->cellsX, terrain->cellsY);
    StartLookup(it, &terrain->types.view, cells);
}

const uint32_t *TrnMapGetData(const TrnTerrain *terrain, uint32_t *count) {
    *count = uint32_t(terrain->typeValues.size());
    return terrain->typeValues.data();
}

uint32_t TrnMapGetValue(const TrnTerrain *terrain, const uint8_t *cell) {
    ASSERT(*cell < terrain->typeValues.size());
    return terrain->typeValues[*cell];
}

const uint16_t *TrnGetPalette(const TrnTerrain *terrain, uint32_t *count) {
    ASSERTMSG(terrain, "the palette of no terrain");
    *count = 1;
    return kPalette;
}

#if VD_TEST_BUILD
void TrnSetHeightForTest(TrnTerrain *terrain, uint32_t column, uint32_t row, float height) {
    ASSERT(column <= terrain->cellsX && row <= terrain->cellsY);
    *terrain->heights.At(column, row, g_zeroHeights) = height;
}

void TrnSetTypeForTest(TrnTerrain *terrain, uint32_t column, uint32_t row, uint8_t type) {
    ASSERT(column < terrain->cellsX && row < terrain->cellsY);
    *terrain->types.At(column, row, g_zeroTypes) = type;
}

void TrnSetTypeValuesForTest(TrnTerrain *terrain, uint32_t count, const uint32_t *values) {
    ASSERT(count >= 1);
    terrain->typeValues.assign(values, values + count);
}

void TrnResetForTest() {
    g_values = TerrainValues{};
    TrnSetLodDistanceFactor(nullptr, 1.0f);
    TrnPrefsResetForTest();
}
#endif
