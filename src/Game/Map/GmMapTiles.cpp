// The world map's detail tiles: a hash table of tiles by (column, row), a
// queue of tiles whose files are still arriving, the tiles fading in, and
// the coarse textures' explored alpha.
//
// A tile is in at most one of the load queue and the fade list, so one
// link serves both. Tile models draw their explored mesh with a material of
// the tile's picture over the common fade texture; the first such material
// is prepared on the device, and a refusal turns detail tiles off for good
// rather than drawing tiles the device cannot show.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"

struct MapTile {
    uint32_t column, row;
    float fade;      // seconds of fade-in left
    HFile file;      // null when none or after a failed decode
    CHashLink link;  // {hash, all-tiles link, bucket link}
    float lastUse;
    CListLink queueLink;  // the load queue or the fade list
    HGrModel model;
};

struct CMapTileCache {
    HGrTexture common;
    CHashTable<MapTile> table{offsetof(MapTile, link), 8};
    CList<MapTile> fading{offsetof(MapTile, queueLink)};
    CList<MapTile> queue{offsetof(MapTile, queueLink)};
    uint32_t loading;
    uint32_t worldRow;
    uint32_t count;
    bool warnedWidth;
};

namespace gm_map_tiles {

constexpr uint32_t kCommonTexture = 52024;
constexpr uint32_t kCommonFlags = 0x10;
constexpr uint32_t kTileTextureFlags = 33;
constexpr uint32_t kCoarseFlags = 50;
constexpr uint32_t kCopyAlphaOnly = 4;
constexpr uint32_t kBucketLimit = 1024;
// One pass blended over what lies below (pass end 7), resolved with its
// textures before it draws.
constexpr uint32_t kPassEnd = 7;
constexpr uint32_t kTileMaterialFlags = kGrMatWaitReady;
constexpr uint32_t kOpSelectFirst = 0, kOpModulate = 13, kOpSelectSecond = 16;

FileName RealName(uint32_t worldRow, uint32_t column, uint32_t row) {
    if (worldRow >= 7)
        return nullptr;
    // The constant table asserts on cells outside the row's grid; the view
    // may ask for any tile its span meets.
    const WorldDef *world = ConstWorldGetRow(worldRow);
    if (!world || column >= world->columns0 || row >= world->rows0)
        return nullptr;
    return ConstWorldMapGetTile(worldRow, WorldMapCell{column, row});
}

const GmMapTileFiles kRealFiles = {
    RealName,       [](FileName name) { return FileOpen(name, kFileRead, nullptr); },
    FileIsReadable, FileReadAll,
    FileFreeData,   [](HFile file) { HandleClose(HandleOf(file)); },
};
const GmMapTileFiles *g_files = &kRealFiles;

uint32_t TileHash(uint32_t column, uint32_t row) {
    const uint32_t key[2] = {column, row};
    return HashBytes(key, sizeof key);
}

MapTile *Find(const CMapTileCache *cache, uint32_t column, uint32_t row) {
    return HashFind(&cache->table, TileHash(column, row),
                    [&](const MapTile *t) { return t->column == column && t->row == row; });
}

GmMapExploredGrid Grid() {
    GmMapExploredGrid g{nullptr, 0, 0};
    g.bits = GmMapW().explored(&g.width, &g.height);
    return g;
}

HGrGeoset ExploredGeoset(uint32_t column, uint32_t row) {
    std::vector<GmMapTileVertex> vertices(kGmMapTileVertices);
    std::vector<uint16_t> indices(kGmMapTileIndices);
    GmMapBuildExploredMesh(Grid(), column, row, vertices.data(), indices.data());
    return GrGeosetCreate(kGmMapTileVertices, kGmMapTileVertexFormat, vertices.data(), kGmMapTileIndices,
                          indices.data(), 0);
}

HGrMaterial TileMaterial(const CMapTileCache *cache, HGrTexture tile) {
    const uint32_t stagesPerPass = 2;
    // Stage 0 takes the picture's colour and its alpha times the model's,
    // which carries the fade-in; stage 1 keeps that colour and multiplies
    // the alpha by the common texture's, looked up by the explored value
    // (the second coordinate pair).
    const HGrTexture textures[2] = {tile, cache->common};
    const uint32_t args[2] = {kGrArgTexColour | kGrArgTexAlpha | kGrArg2DrawAlpha, kGrArgTexAlpha};
    const uint32_t colourOps[2] = {kOpSelectFirst, kOpSelectSecond}, alphaOps[2] = {kOpModulate, kOpModulate};
    const uint32_t stageFlags[2] = {0, kGrStageClampU | kGrStageClampV};
    const int32_t sets[2] = {0, 1}, transforms[2] = {-1, -1};
    return GrMaterialCreateFromStages(1, &kPassEnd, &stagesPerPass, 2, args, textures, colourOps, alphaOps, stageFlags,
                                      sets, transforms, kTileMaterialFlags, 0);
}

// The tile's model over its decoded picture; null when the device refused
// the first material (loading is then off).
HGrModel TileModel(CMapTileCache *cache, const MapTile *tile, HGrTexture texture) {
    ASSERT(cache->loading != kGmMapTilesDisabled);
    HGrMaterial material = TileMaterial(cache, texture);
    if (!material)
        return nullptr;
    if (cache->loading == kGmMapTilesUntested) {
        if (!GrDevicePrepareMaterial(nullptr, material)) {
            LogPrintf(1, "World map: the device cannot draw the detail tiles; they stay off");
            cache->loading = kGmMapTilesDisabled;
            HandleClose(HandleOf(material));
            return nullptr;
        }
        cache->loading = kGmMapTilesWorking;
    }
    HGrGeoset geoset = ExploredGeoset(tile->column, tile->row);
    const HHandle geometry = HandleOf(geoset);
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    HandleClose(geometry);
    HandleClose(HandleOf(material));
    return model;
}

bool PowerOfTwoSide(uint32_t v) {
    return v >= 4 && (v & (v - 1)) == 0;
}

void ForgetFile(MapTile *tile) {
    if (tile->file)
        g_files->close(tile->file);
    tile->file = nullptr;
}

// 1 done (a model or, on a failed decode, no file any more), 0 later.
uint32_t Load(CMapTileCache *cache, MapTile *tile, bool forced) {
    ASSERT(tile->file && !tile->model);
    if (cache->loading == kGmMapTilesDisabled)
        return 0;
    if (!forced && !g_files->readable(tile->file))
        return 0;
    uint32_t size = 0;
    void *data = g_files->readAll(tile->file, &size);
    ImgImage image = nullptr;
    ImgFormat format = kImgFmtNone;
    ImgSize dimensions{};
    uint32_t levels = 0;
    // A picture the texture cannot take (sides not powers of two, or below
    // 4) counts as one that does not decode: it is archive data, not a
    // precondition.
    const bool decoded = data && size &&
                         GrImageReadMemory(size, data, &image, nullptr, &format, &dimensions, &levels) && image &&
                         PowerOfTwoSide(dimensions.width) && PowerOfTwoSide(dimensions.height);
    if (decoded) {
        HGrTexture texture = GrTextureCreate(image, format, dimensions, levels ? levels : 1, kTileTextureFlags);
        if (texture) {
            tile->model = TileModel(cache, tile, texture);
            HandleClose(HandleOf(texture));
        }
    } else {
        GrImageDestroy(image);
    }
    if (data)
        g_files->freeData(tile->file, data);
    if (!decoded) {
        LogPrintf(2, "World map: the detail tile (%u, %u) does not decode", tile->column, tile->row);
        ForgetFile(tile);
    }
    return 1;
}

void Destroy(CMapTileCache *cache, MapTile *tile) {
    ForgetFile(tile);
    if (tile->model)
        HandleClose(HandleOf(tile->model));
    ListLinkUnlink(&tile->queueLink);
    HashRemove(&cache->table, tile);
    delete tile;
    --cache->count;
}

MapTile *Create(CMapTileCache *cache, uint32_t column, uint32_t row) {
    auto *tile = new MapTile{column, row, kGmMapTileFade, nullptr, {}, 0.0f, {}, nullptr};
    ListPairInit(&tile->link);
    ListLinkInit(&tile->queueLink);
    cache->table.limit = kBucketLimit;
    HashInsert(&cache->table, tile, TileHash(column, row));
    ++cache->count;
    if (FileName name = g_files->name(cache->worldRow, column, row))
        tile->file = g_files->open(name);
    if (tile->file)
        ListPushBack(&cache->queue, tile);
    return tile;
}

uint32_t PowerOfTwoAtLeast(uint32_t v) {
    uint32_t p = 4;
    while (p < v)
        p *= 2;
    return p;
}

// One coarse texture's changed part {sx, sy} .. {ex, ey} in coarse texels.
void CoarsePart(const GmMapExploredGrid &grid, HGrTexture texture, uint32_t originX, uint32_t originY, uint32_t side,
                const uint32_t part[4]) {
    ASSERT(part[0] % 4 == 0 && part[1] % 4 == 0);
    uint32_t sx = part[0], sy = part[1];
    const uint32_t w = std::min(PowerOfTwoAtLeast(part[2] - sx), side);
    const uint32_t h = std::min(PowerOfTwoAtLeast(part[3] - sy), side);
    // A part raised past the texture's edge starts further back instead:
    // the copy never leaves the texture.
    if (sx + w > originX + side)
        sx = originX + side - w;
    if (sy + h > originY + side)
        sy = originY + side - h;
    const ImgSize size{w, h};
    ImgImage image = GrImageCreate(kImgFmtDxt3, size, 1, nullptr);
    if (!image)
        return;
    GmMapExploredAlphaBlocks(grid, sx / 4, sy / 4, w / 4, h / 4, image[0]);
    HGrTexture part16 = GrTextureCreate(image, kImgFmtDxt3, size, 1, kCoarseFlags);
    GrImageDestroy(image);
    if (!part16)
        return;
    GrTextureCopy(texture, ImgPoint{sx - originX, sy - originY}, part16, kCopyAlphaOnly);
    HandleClose(HandleOf(part16));
}

}  // namespace gm_map_tiles

using namespace gm_map_tiles;

#if VD_TEST_BUILD
void GmMapSetTileFilesForTest(const GmMapTileFiles *files) {
    g_files = files ? files : &kRealFiles;
}
#endif

CMapTileCache *GmMapTileCacheCreate(uint32_t worldRow) {
    auto *cache = new CMapTileCache;
    cache->common = GrTextureCreateFromFile(FileIdName(kCommonTexture).name, kCommonFlags);
    cache->loading = kGmMapTilesUntested;
    cache->worldRow = worldRow;
    cache->count = 0;
    cache->warnedWidth = false;
    cache->table.limit = kBucketLimit;
    return cache;
}

void GmMapTileCacheDestroy(CMapTileCache *cache) {
    if (!cache)
        return;
    while (MapTile *tile = ListFirst(&cache->table.all))
        Destroy(cache, tile);
    if (cache->common)
        HandleClose(HandleOf(cache->common));
    delete cache;
}

void GmMapTileCacheRequest(CMapTileCache *cache, uint32_t column, uint32_t row, float time, bool immediate) {
    ASSERT(cache);
    MapTile *tile = Find(cache, column, row);
    if (!tile) {
        if (cache->loading == kGmMapTilesDisabled)
            return;
        tile = Create(cache, column, row);
        if (immediate && tile->file) {
            Load(cache, tile, true);
            ListLinkUnlink(&tile->queueLink);
            tile->fade = 0.0f;
        }
    }
    tile->lastUse = time;
}

void GmMapTileCacheLoadStep(CMapTileCache *cache, float dt) {
    ASSERT(cache);
    for (MapTile *tile = ListFirst(&cache->queue); tile; tile = ListNext(&cache->queue, tile)) {
        if (!Load(cache, tile, false))
            continue;
        ListUnlink(&cache->queue, tile);
        if (tile->model)
            ListPushBack(&cache->fading, tile);
        break;
    }
    for (MapTile *tile = ListFirst(&cache->fading), *next; tile; tile = next) {
        next = ListNext(&cache->fading, tile);
        tile->fade -= dt;
        if (tile->fade <= 0.0f) {
            tile->fade = 0.0f;
            ListUnlink(&cache->fading, tile);
        }
    }
}

void GmMapTileCacheEvict(CMapTileCache *cache, float time) {
    ASSERT(cache);
    for (MapTile *tile = ListFirst(&cache->table.all), *next; tile; tile = next) {
        next = ListNext(&cache->table.all, tile);
        if (time - tile->lastUse >= kGmMapTileKeep)
            Destroy(cache, tile);
    }
}

void GmMapTileCacheCollect(CMapTileCache *cache, uint32_t column, uint32_t row, CArray<HGrModel> *drawList,
                           float alpha) {
    ASSERT(cache && drawList);
    const MapTile *tile = Find(cache, column, row);
    if (!tile || !tile->model)
        return;
    const float shown = tile->fade > 0.0f ? alpha * (1.0f - tile->fade / kGmMapTileFade) : alpha;
    const uint32_t color = (uint32_t(std::floor(std::clamp(shown, 0.0f, 1.0f) * 255.0f)) << 24) | 0xFFFFFFu;
    GrModelSetColor(tile->model, &color);
    ArrayPush(drawList, tile->model);
}

void GmMapTileCacheRefreshExplored(CMapTileCache *cache, const int32_t rect[4]) {
    ASSERT(cache && rect);
    const int32_t c0 = std::max(rect[0], 0), r0 = std::max(rect[1], 0);
    // Only tiles that exist can change: walking the table bounds the work
    // whatever rectangle the view passes.
    for (MapTile *tile = ListFirst(&cache->table.all); tile; tile = ListNext(&cache->table.all, tile)) {
        if (!tile->model || int64_t(tile->column) < c0 || int64_t(tile->column) >= rect[2] || int64_t(tile->row) < r0 ||
            int64_t(tile->row) >= rect[3])
            continue;
        HGrGeoset geoset = ExploredGeoset(tile->column, tile->row);
        GrModelSetGeoset(tile->model, 0, HandleOf(geoset));
        HandleClose(HandleOf(geoset));
    }
}

GmMapTileCacheStatus GmMapTileCacheGetStatus(const CMapTileCache *cache) {
    ASSERT(cache);
    GmMapTileCacheStatus s{cache->count, 0, 0, 0, cache->loading, HashBucketCount(&cache->table)};
    for (const MapTile *t = ListFirst(&cache->queue); t; t = ListNext(&cache->queue, t))
        ++s.queued;
    for (const MapTile *t = ListFirst(&cache->fading); t; t = ListNext(&cache->fading, t))
        ++s.fading;
    for (const MapTile *t = ListFirst(&cache->table.all); t; t = ListNext(&cache->table.all, t))
        s.loaded += t->model != nullptr;
    return s;
}

void GmMapTileCacheCoarseAlpha(CMapTileCache *cache, const GmMapCoarseTextures &coarse, const uint32_t rect[4]) {
    ASSERT(cache && rect && coarse.textures);
    const uint32_t c = coarse.side;
    ASSERT(c >= 4 && (c & (c - 1)) == 0);
    const GmMapExploredGrid grid = Grid();
    // The width comes from the server's map state: a grid of another size
    // than the textures' is read inside the grid only, never asserted on.
    if (grid.width && uint64_t(c) * coarse.columns != uint64_t(4) * grid.width && !cache->warnedWidth) {
        cache->warnedWidth = true;
        LogPrintf(1, "World map: an explored grid %u cells wide under coarse textures of %u texels", grid.width,
                  c * coarse.columns);
    }
    const uint32_t areaW = c * coarse.columns, areaH = c * coarse.rows;
    const uint32_t x1 = std::min(rect[2], areaW), y1 = std::min(rect[3], areaH);
    // Empty before the starts go down to whole blocks: an empty rectangle
    // changed nothing.
    if (rect[0] >= x1 || rect[1] >= y1)
        return;
    const uint32_t x0 = rect[0] & ~3u, y0 = rect[1] & ~3u;
    for (uint32_t i = y0 / c; i <= (y1 - 1) / c; ++i)
        for (uint32_t j = x0 / c; j <= (x1 - 1) / c; ++j) {
            const uint32_t ox = j * c, oy = i * c;
            const uint32_t part[4] = {std::max(x0, ox), std::max(y0, oy), std::min(x1, ox + c), std::min(y1, oy + c)};
            if (HGrTexture t = coarse.textures[i * coarse.columns + j])
                CoarsePart(grid, t, ox, oy, c, part);
        }
}
