// Shore lines inside: the chains, the tile window and the strip builder
// (ShoreLines.cpp: load, window, waves, light and render; ShoreStrip.cpp:
// strip geometry, tile models and the strip material).
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/ShoreApi.h"

inline constexpr uint32_t kShoreMagic = 0x53484F52;  // "ROHS"
inline constexpr uint32_t kShoreVersion = 3;
inline constexpr float kShoreTileSide = 3072.0f;
inline constexpr uint32_t kShoreGridSide = 11;
inline constexpr int32_t kShoreWindowReach = 5;  // tiles each side of the camera's
inline constexpr uint32_t kShoreVisLevel = 4;     // one sight bit per 3072-unit block
inline constexpr uint32_t kShoreDefaultTextureSide = 128;
inline constexpr uint32_t kShoreVertexFormat = 0x109;  // position, colour, one coordinate pair

struct ShorePoint {
    float x, y;
};

struct ShoreChain {
    float frequency;  // wave cycles per second; 0 = still
    float minX, minY, maxX, maxY;
    float height;
    uint32_t closed;
    float opacity;
    uint32_t textureWidth, textureHeight;  // 0 until read
    char16_t *texture;
    CArray<ShorePoint> points;
};

struct ShoreTile {
    uint32_t partCount;
    float *periods;  // per part: 1 / frequency, or 0
    HGrModel layer1;
    HGrModel layer0;  // a clone of layer1
};

struct ShoreRect {
    float minX, minY, maxX, maxY;
};

// Window and grid rectangles in tile numbers, [x0, x1) x [y0, y1).
struct ShoreTileRect {
    int32_t x0, y0, x1, y1;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

enum : uint32_t {
    kShoreMaterialUntried = 1,   // the stage-table material not tried yet
    kShoreMaterialAccepted = 2,  // the device accepted it
};

struct ShoreMap {
    float camera[3];
    CArray<ShoreChain *> scratch{64};
    ShoreTile grid[kShoreGridSide * kShoreGridSide];
    ShoreTileRect window;
    int32_t tilesAcross, tilesDown;
    int32_t originX, originY;
    float clock;
    float lightDirection[3];
    uint8_t color[3];  // red, green, blue
    ShoreRect rect;
    uint32_t materialMode;
    CArray<void *> visible{64};
};

struct ShoreLines {
    CArray<ShoreChain *> chains{64};
    ShoreMap map;
};

// One strip vertex (format 0x109).
struct ShoreVertex {
    float x, y, z;
    uint32_t color;  // ARGB
    float u, v;
};
static_assert(sizeof(ShoreVertex) == 24, "the strip vertex format");

// Both wave layers' phases of a part of period t at the wave clock.
void ShorePhases(float clock, float period, float *phase1, float *phase0);
// The wave position (texture v offset) and alpha of a phase.
void ShoreWave(float phase, float *position, float *alpha);

// The chain's unit edge direction at point k (the zero vector for a
// degenerate window).
ShorePoint ShoreDirection(const ShoreChain &chain, int32_t k);
// The strip of a chain's segments that start in the tile rectangle, as
// vertices and indices (before the geoset); false when it has none.
bool ShoreStripGeometry(const ShoreRect &tile, const ShoreChain &chain, CArray<ShoreVertex> *vertices,
                        CArray<uint16_t> *indices);
HGrGeoset ShoreBuildStrip(const ShoreRect &tile, const ShoreChain &chain);
// Frees the cell, then builds its models from the chains (in chunk order).
void ShoreBuildTile(ShoreLines *shore, ShoreTile *cell, const ShoreRect &tile, uint32_t count,
                    ShoreChain *const *chains);
void ShoreFreeTile(ShoreTile *cell);
// The chain's texture size, read once (128 x 128 when unreadable).
void ShoreTextureSize(ShoreChain *chain);

#if VD_TEST_BUILD
// Called with the tile numbers of every tile built (null: none).
void ShoreSetBuildHookForTest(void (*hook)(int32_t x, int32_t y));
#endif
