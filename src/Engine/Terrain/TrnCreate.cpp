// The terrain object: a flat default terrain for a map that is created
// rather than loaded, the import entry point for a loaded one, and the
// teardown.
#include "Base/rtl/Log.h"
#include "Base/rtl/Math.h"
#include "Engine/Terrain/TrnChunkLod.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

// The largest side of a default terrain, in samples.
constexpr uint32_t kDefaultMaxSide = 4096;

// Samples across a rectangle side: rounded to nearest, raised to a multiple
// of 32, 64 for an empty side.
uint32_t DefaultSide(float extent) {
    ASSERTMSG(extent >= 0.0f, "terrain rectangle side is negative");
    uint32_t samples = MathRoundToUint(extent / kTrnSampleStep);
    if (!samples)
        samples = 2 * kTrnTile;
    samples = (samples + kTrnTile - 1) / kTrnTile * kTrnTile;
    ASSERTMSG(samples <= kDefaultMaxSide, "default terrain larger than 4096 samples a side");
    return samples;
}

}  // namespace

CTerrain *TrnTerrainConstruct(const float rect[4], uint32_t width, uint32_t height, uint32_t flags) {
    ASSERT(width % kTrnTile == 0 && height % kTrnTile == 0 && width && height);
    auto *t = new CTerrain;
    t->width = width;
    t->height = height;
    t->chunksX = width / kTrnChunkCells;
    t->chunksY = height / kTrnChunkCells;
    t->flags = flags;
    for (int i = 0; i < 4; ++i)
        t->rect[i] = rect[i];
    TrnMapInit(&t->maps, width, height);
    TrnChunkTableInit(&t->chunks, t->chunksX, t->chunksY);
    TrnUpdateInit(t);
    TrnTexInit(&t->tex);
    // The map sets this bit on every map of level 3 and up, so it cannot
    // mean the overlay mode (the pathing display); it picks the second set
    // of built-in materials.
    if (flags & kTrnFlagAltMaterials)
        t->tex.altMaterials = 1;
    return t;
}

CTerrain *TrnTerrainCreate(const float rect[4], uint32_t flags) {
    ASSERT(rect);
    const uint32_t width = DefaultSide(rect[2] - rect[0]);
    const uint32_t height = DefaultSide(rect[3] - rect[1]);
    // x0 and y1 stay; the other two edges follow from the sample counts.
    const float fitted[4] = {rect[0], rect[3] - kTrnSampleStep * static_cast<float>(height),
                             rect[0] + kTrnSampleStep * static_cast<float>(width), rect[3]};
    CTerrain *t = TrnTerrainConstruct(fitted, width, height, flags);
    TrnMap *maps = &t->maps;
    // The extra column and row repeat the last real ones, as an import
    // writes them: left at zero they would tilt the last cells' ground.
    TrnTiledMapFill(&maps->heights, -100.0f);
    TrnTiledMapFillExtra(&maps->heights);
    TrnComputeChunkHeightBounds(maps);
    TrnTiledMapFill(&maps->textureIndex, uint8_t{0});
    const uint8_t priority = 0;
    const uint32_t surface = 0;
    TrnMapSetPriorities(maps, 1, &priority);
    TrnMapSetSurfaceCodes(maps, 1, &surface);
    TrnTiledMapFill(&maps->intensity, TrnTexFlatIntensity(&t->tex));
    TrnTiledMapFillExtra(&maps->intensity);
    TrnShadowStoreInitFlat(&maps->shadows);
    TrnTexSetTextures(&t->tex, 0, nullptr);
    TrnTexSetShadowColorRgb(t, 0, 0, 0);
    return t;
}

CTerrain *TrnTerrainImport(const float rect[4], uint32_t flags, uint32_t size, const void *payload,
                           const char16_t *textureNames, MsProgress *progress) {
    ASSERT(rect && size && payload && textureNames && progress);
    CTerrain *t = TrnDataImport(rect, flags, payload, size, textureNames, progress);
    if (!t)
        LogPrintf(2, "Terrain: Failed to import data.");
    return t;
}

void TrnTerrainDestroy(CTerrain *terrain) {
    ASSERT(terrain);
    TrnUpdateDestroy(terrain);
    TrnTexDestroy(&terrain->tex);
    TrnChunkTableDestroy(&terrain->chunks);
    TrnMapDestroy(&terrain->maps);
    delete terrain;
    TrnChunkLodShutdown();
    TrnQueryGeoShutdown();
}

int TrnCheckRect(const float rect[4], uint32_t width, uint32_t height) {
    // Every query turns world positions into sample indices through the
    // rectangle, so it must measure the samples exactly. The differences
    // are exact in double precision.
    const double across = double(rect[2]) - double(rect[0]);
    const double down = double(rect[3]) - double(rect[1]);
    if (across == double(width) * kTrnSampleStep && down == double(height) * kTrnSampleStep)
        return 1;
    LogPrintf(2, "Terrain: map rectangle of %.1f x %.1f units does not measure %u x %u samples", across, down,
              width, height);
    return 0;
}

void TrnSetViewDistance(CTerrain *terrain, float distance) {
    ASSERT(terrain && distance >= 0.0f);
    // Far distances are capped before rounding: the window never spans more
    // chunks than a terrain can have.
    const float chunks = distance / 3072.0f;
    const uint32_t radius = chunks >= 4096.0f ? 4096u : MathRoundToUint(chunks);
    terrain->viewRadius = radius < 3 ? 3 : radius;
}
