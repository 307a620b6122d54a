// Map visibility: once per frame, which parts of the terrain around the
// camera can be seen (so that the terrain and the avatars skip what a hill
// hides) and whether any water is in sight.
//
// A coarse height grid of 192-unit entries (2 x 2 terrain cells) covers a
// window of 400 x 400 entries around the eye, filled from a cache of 26 x 26
// blocks of 3072 units that survives window moves. Sight rays are swept from
// the eye to every border entry of the window; the entries they reach, cut
// to the view frustum's row spans, are published as bit grids at five
// resolutions: set 0 the visible entries, set 1 the visible water.
//
// The window's origin is clamped at the map's western and northern edges,
// so there the eye's entry lies nearer the window's edge than in open
// country (on a map smaller than the window, anywhere); every eye on the map
// is served.
//
// Process-wide state of the current view. Thread rules: the calling event
// context's thread; the grids keep their storage between frames.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"

inline constexpr uint32_t kMapVisSide = 400;        // entries of the window on each axis
inline constexpr uint32_t kMapVisRowEntries = 416;  // entries of a height grid row
inline constexpr uint32_t kMapVisLevels = 5;
inline constexpr float kMapVisEntrySide = 192.0f;
inline constexpr float kMapVisDefaultMargin = 240.0f;
inline constexpr float kMapVisOutside = -3.4028235e38f;  // heights outside the map

// The per-frame update for the eye: *recomputed is 1 when the height grid
// or the sweep was redone; *waterVisible (and the result) is MapVisAnyWater.
// REQUIRES: a current map with a terrain.
uint32_t MapVisUpdate(uint32_t *recomputed, uint32_t *waterVisible, float eyeX, float eyeY, float eyeZ,
                      float waterThreshold);
// Invalidates the block cache and restores the margin, so the next update
// rebuilds and sweeps.
void MapVisReset();
void MapVisSetMargin(float margin);
float MapVisGetMargin();
// Fills the level-0 grids of both sets with ones.
void MapVisMarkAllVisible();
// The bit grid of a set (0..1) and level (0..4): rows of (400 >> level) bits
// padded to 32-bit words; *end (when asked) is one past its last word.
const uint32_t *MapGetVisLevel(uint32_t set, uint32_t level, const uint32_t **end);
// The terrain's chunk masks (view 0, kind 4): 25 rows of 25 bits, row r bit b
// for chunk (*chunkX + b, *chunkY + r); a set bit: the chunk may be seen.
// Null before the first update. *end (when asked) is one past the last.
inline constexpr uint32_t kMapVisChunkKind = 4;
inline constexpr uint32_t kMapVisChunkMasks = 25;
const uint32_t *MapGetVisibilityMasks(uint32_t view, uint32_t kind, const uint32_t **end, int32_t *chunkX,
                                      int32_t *chunkY);
// Words per row of a level's grid.
uint32_t MapVisLevelWords(uint32_t level);
uint32_t MapVisAnyWater();
// Whether the vis data refinements apply to the heights (on at start).
void MapVisSetDataEnabled(uint32_t on);
uint32_t MapVisGetDataEnabled();

// ---------------------------------------------------------------------------
// The debug layer (display preference 0 = 1): the sweep's entries around
// the eye as coloured quads and a picture of the window's ground.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kMapVisDebugReach = 16;      // entries around the eye
inline constexpr uint32_t kMapVisDebugVisible = 0xFF00FF00;
inline constexpr uint32_t kMapVisDebugHidden = 0xFFFF0000;
inline constexpr uint32_t kMapVisDebugEye = 0xFF0000FF;
inline constexpr uint32_t kMapVisPictureSide = 256;    // pixels, one per 2 x 2 cells
inline constexpr uint16_t kMapVisPictureBlank = 0x5555;
inline constexpr uint16_t kMapVisPictureWater = 13201;

struct MapVisDebugQuad {
    float minX, minY, maxX, maxY;  // world
    float low, high;
    uint32_t color;  // ARGB
};

// Rebuilds the quads and the picture from the last sweep; 1 when there was
// one. REQUIRES: a current map with a terrain.
uint32_t MapVisDebugRender();
const CArray<MapVisDebugQuad> &MapVisDebugQuads();
// The picture's pixels (RGB 565, 256 x 256) and its texture (the layer keeps it).
const uint16_t *MapVisDebugPixels();
HGrTexture MapVisDebugTexture();
// The layer's models from the last MapVisDebugRender, appended to a draw
// list (graphics models): the entries' quads, and the picture on a quad.
void MapVisDebugModels(CArray<void *> *list);
void MapVisDebugPicture(CArray<void *> *list);
// Releases the quads' storage, the picture's texture and the models.
void MapVisDebugRelease();
