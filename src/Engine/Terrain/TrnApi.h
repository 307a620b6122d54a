// Terrain: the ground of the current map, its queries and its chunk
// operations in the map's chunk table.
//
// A map's terrain object holds the terrain data of its Terrain chunk
// (heights, texture indices, light, shadows: a flat default terrain for a
// created map, level at z = -100). The terrain queries and the map's grid
// pass-throughs (TrnGetHeight, TrnMapLookup and their kin) read that data:
// the grids are the terrain's samples, the type bytes its texture indices,
// their values the textures' surface codes and the palette their average
// colours.
//
// World frame: altitude grows towards negative z; a sample cell is 96 units
// and a terrain chunk 3072.
//
// Thread rules: the calling event context's thread, except TrnDataBloat and
// TrnTextureBloat, which touch only their arguments.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Services/MsParams.h"
#include "Engine/Services/MsProgress.h"

struct TrnTerrain;
struct CTerrain;

inline constexpr float kTrnCellSide = 96.0f;
inline constexpr float kTrnChunkSide = 3072.0f;

// ---------------------------------------------------------------------------
// Chunk operations.
// ---------------------------------------------------------------------------
// A flat default terrain over the settings' rectangle.
TrnTerrain *TrnCreate(const MapParams *settings, uint32_t flags);
// The terrain of a full-form Terrain chunk, its texture names in
// `dependencies` (terminated names closed by an empty one; null: none).
// Null (and "Terrain: Failed to import data.") for a payload that does not
// import and for null data: a chunk present only as its dependency chunk.
// progress may be null.
TrnTerrain *TrnLoad(const MapParams *settings, uint32_t flags, uint32_t size, const void *data,
                    const char16_t *dependencies, MsProgress *progress);
void TrnDestroy(TrnTerrain *terrain);
// The terrain data, for the modules that follow the ground (the zones).
CTerrain *TrnGetTerrainObject(const TrnTerrain *terrain);
// All heights, row-major (row 0 at the top), and their columns and rows
// (the path expansion floods them).
void TrnMapCopyHeights(const CTerrain *terrain, uint32_t *width, uint32_t *height, CArray<float> *out);
// Appends the full form of a compact Terrain chunk; 0 when the compact form
// is bad or its rectangle {x0, y0, x1, y1} does not measure its samples.
// REQUIRES: data for a nonzero size, progress and out.
int TrnDataBloat(const float rect[4], uint32_t size, const void *data, MsProgress *progress,
                 CArray<uint8_t> *out);
// Appends the full form of a compact terrain texture file (a 256 x 256 DXT3
// image): the texture with its mip levels, the cell image and the average
// colour. 0, appending nothing, when the bytes are not such an image.
int TrnTextureBloat(uint32_t size, const void *data, CArray<uint8_t> *out);

// ---------------------------------------------------------------------------
// The terrain update: the window of chunks around the viewer and the budgeted
// work that builds, refines, lights and textures them.
// ---------------------------------------------------------------------------
// The viewer moved (view: three words kept with the position, may be null);
// with runTasks the queued work runs within the frame's budget.
void TrnTerrainSetView(CTerrain *terrain, const Vec3 &viewer, const uint32_t view[3], uint32_t runTasks);
// Appends the models of the window's built chunks whose bit is set in masks:
// 25 rows of 25 bits, row cy - maskY, bit cx - maskX (chunks beyond them are
// hidden); null masks: every chunk.
void TrnTerrainGetVisibleModels(CTerrain *terrain, const uint32_t *masks, int32_t maskX, int32_t maskY,
                                CArray<HGrModel> *out);
// Off suspends the terrain's work.
void TrnTerrainEnable(CTerrain *terrain, uint32_t on);
// 0, 1 or 2: 3000, 5000 or unlimited units a frame.
void TrnTerrainSetBudgetLevel(CTerrain *terrain, uint32_t level);
// The view radius multiplier of every terrain (0 counts as 1).
void TrnSetRadiusScale(uint32_t n);
// Works the queue until chunk (cx, cy) is shown, with v units a run; ends
// when nothing queued could show it.
void TrnTerrainWaitChunk(CTerrain *terrain, uint32_t cx, uint32_t cy, uint32_t v);

// The terrain preferences: 1 a value the map keeps here (0..3), 2 the texture
// quality (0..4). Get of another type is a failed assertion; Set ignores it.
uint32_t TrnPrefsGet(uint32_t type);
void TrnPrefsSet(uint32_t type, uint32_t value);
// A changed quality reaches the terrain: its window is built again.
void TrnPrefsApply(CTerrain *terrain);
// Where the shiny materials find the environment cube at a point (the map
// registers its cube maps); without a source they reflect a grey cube.
using TrnCubeSource = HGrTextureCube (*)(const Vec3 &point);
void TrnTexSetCubeSource(TrnCubeSource source);
// The lighting constants of the terrain materials: colours {b, g, r}, the
// light direction's z scales the diffuse part.
void TrnTexSetLightConstants(const uint8_t diffuse[3], float diffuseScale, const uint8_t ambient[3],
                             float ambientScale, const Vec3 &direction);

// ---------------------------------------------------------------------------
// Terrain queries (the terrain data of TrnGetTerrainObject). z grows
// downward: the highest ground is the smallest z, and the upper face of the
// ground faces -z. Every 96-unit cell is cut from its north-east to its
// south-west corner. A terrain made with flag 0x1 has a floor, the plane
// z = 0 over its rectangle.
// ---------------------------------------------------------------------------
// A rectangle of samples (or chunks), x1 and y1 exclusive.
struct TrnSampleRect {
    uint32_t x0, y0, x1, y1;
};

// The highest ground (smallest z) under the disc {x, y, radius} (radius 0 or
// more; below 1 counts as 1), over the full-resolution triangles; with a
// normal output, the average of the touched triangles' normals. 1 when the
// disc touches the terrain (or the floor holds it), else 0 with altitude 0
// and normal (0, 0, 0). REQUIRES: terrain, altitude.
int TrnQueryAltitude(const CTerrain *terrain, const Circle &disc, float *altitude, Vec3 *normal);
// The same over the triangles drawn now (the chunks' selections); chunks
// not built answer from the full-resolution cells. Works the chunk's queued
// tasks first (TrnTerrainWaitChunk).
int TrnQueryAltitudeLod(CTerrain *terrain, const Circle &disc, float *altitude);
// kind 0: the chunk size (3072, 3072); 1: the sample spacing (96, 96).
void TrnGetSpacing(Vec2 *out, uint32_t kind);
// 1 when the point lies in the rectangle and its chunk's light texture says
// no light at all reaches it.
int TrnPointInFullShadow(CTerrain *terrain, const Vec2 &point);
// The nearest sample {column, row}; points up to half a step outside the
// rectangle map to an edge sample. 0 beyond that.
int TrnPointToSample(const CTerrain *terrain, const Vec2 &point, int32_t out[2]);
// The surface code of the texture at sample (column, row); 0 for a sample
// outside the terrain or a texture beyond the lists.
uint32_t TrnGetSurfaceCode(const CTerrain *terrain, int32_t column, int32_t row);
// {0, 0, width + 1, height + 1}.
void TrnFullSampleRect(TrnSampleRect *out, const CTerrain *terrain);
// The samples of a world rectangle {x0, y0, x1, y1} whose centre is snapped
// to the nearest sample, clipped to the terrain, and with alignment a > 1
// (a power of two) widened to multiples of a. centre {column, row} and size
// {columns, rows} (before clipping) may be null. 1 when not empty.
int TrnRectToSamples(const CTerrain *terrain, const float rect[4], uint32_t alignment, TrnSampleRect *out,
                     uint32_t centre[2], int32_t size[2]);

// The first hit of the ground (or the floor) on origin + s direction,
// s in [0, *distance] with *distance capped at 40,000; on a hit *distance is
// the capped distance times the hit's fraction. 1 hit, 0 none.
int TrnIntersectRay(const CTerrain *terrain, const Vec3 &origin, const Vec3 &direction, float *distance);
// The first hit on the segment from -> to; *t its fraction. Without a hit *t
// is 0, or unchanged when the segment never enters the rectangle.
int TrnIntersectSegment(const CTerrain *terrain, const Vec3 &from, const Vec3 &to, float *t);

// The drawn surface under the line from -> to, appended to out: a point
// wherever the line crosses a drawn triangle's edge, near-duplicates (within
// 0.1 on every axis) dropped except the last; chunks not built are skipped.
// out holds at least two points afterwards: when it held fewer, exactly
// (from, 0) and (to, 0). 1 when the line entered the terrain.
int TrnQueryLineProfile(CTerrain *terrain, const Vec2 &from, const Vec2 &to, CArray<Vec3> *out);

// Overlays: the triangles under a disc or a quad (four points clockwise,
// x east and y north) in a geometry set of positions. *geoset and *hash are
// the caller's (null and 0 when none); the set is rebuilt only when the
// triangles' hash changes (*changed 1), else kept (*changed 0). Nothing
// under the shape: no set, hash 0, changed 1. At most 5,461 triangles, the
// cells nearest the shape's centre first.
void TrnQueryDiscGeometry(CTerrain *terrain, const Circle &disc, HGrGeoset *geoset, uint32_t *hash,
                          uint32_t *changed);
void TrnQueryQuadGeometry(CTerrain *terrain, const Vec2 quad[4], HGrGeoset *geoset, uint32_t *hash,
                          uint32_t *changed);
// The unit normal of the full-resolution triangle at the point; a point
// outside the rectangle is first clamped onto it.
void TrnQueryNormal(const CTerrain *terrain, const Vec2 &point, Vec3 *normal);
// The normal averaged over the disc (radius 0 or more); below 96 the plain
// normal of the centre.
void TrnQuerySmoothNormal(const CTerrain *terrain, const Circle &disc, Vec3 *normal);
// Frees the program-wide triangle soup and line profile (a terrain's end).
void TrnQueryGeoShutdown();

// ---------------------------------------------------------------------------
// Per-frame calls and switches.
// ---------------------------------------------------------------------------
// The terrain follows the eye; with full the queued work runs too.
void TrnUpdate(TrnTerrain *terrain, const Vec3 &eye, const Vec3 &target, uint32_t full);
// pass 0 the main pass, 1 the reflection; adds the models of the chunks that
// TrnTerrainGetVisibleModels gives for the masks (null: all).
void TrnRender(TrnTerrain *terrain, uint32_t pass, CArray<void *> *drawList, const uint32_t *masks = nullptr,
               int32_t maskX = 0, int32_t maskY = 0);
// 0 suspends the terrain's work, else resumes it.
void TrnSetUpdate(TrnTerrain *terrain, uint32_t value);
uint32_t TrnGetUpdate(const TrnTerrain *terrain);
// The budget level. REQUIRES: mode 0..2.
void TrnSetUpdateMode(TrnTerrain *terrain, uint32_t mode);
uint32_t TrnGetUpdateMode(const TrnTerrain *terrain);
// The records the environment computed; read during the update.
void TrnSetLighting(TrnTerrain *terrain, const void *sun, const void *fog);
// terrain may be null (the process-wide value only).
void TrnSetLodDistance(TrnTerrain *terrain, float factor);
float TrnGetLodDistance();
// The view radius multiplier too. REQUIRES: factor 1 or 2.
void TrnSetDetailFactor(uint32_t factor);
uint32_t TrnGetDetail(const TrnTerrain *terrain);
// The texture laid over the ground (the path display); the terrain keeps a
// handle of its own. Null removes it.
void TrnSetOverlayTexture(TrnTerrain *terrain, HGrTexture texture);
// Shows or hides the overlay; the result is 1 when an overlay texture is set.
uint32_t TrnShowOverlay(TrnTerrain *terrain, uint32_t show);
// Flips the debug wire display; the new state.
uint32_t TrnToggleWireframe(TrnTerrain *terrain);
// Flips the chunk-border display (a developer aid); the new state.
uint32_t TrnToggleChunkBorders(TrnTerrain *terrain);

// ---------------------------------------------------------------------------
// The map's grids of the terrain and the light of its chunks.
// ---------------------------------------------------------------------------
// The light texture of the terrain chunk holding cell (x, y), or null; the
// caller closes it.
HGrTexture TrnGetLightSample(const TrnTerrain *terrain, int32_t cellX, int32_t cellY, void *reserved);

// The height samples: (cells + 1) on each side, f32 world z; the last
// column and row repeat the ones before them.
void TrnGetSampleSize(const TrnTerrain *terrain, uint32_t *columns, uint32_t *rows);
float TrnGetHeight(const TrnTerrain *terrain, uint32_t column, uint32_t row);
// An iterator over the height samples of a rectangle (inclusive bounds,
// rows from the north). REQUIRES: within the samples, max >= min.
void TrnMapLookup(TileGridIter<float> *it, const TrnTerrain *terrain, const RectI &samples);
// The same over the cells' type bytes. REQUIRES: within the cells.
void TrnMapLookupRegion(TileGridIter<uint8_t> *it, const TrnTerrain *terrain, const RectI &cells);
// The u32 terrain-type values the type bytes index (the textures' surface
// codes).
const uint32_t *TrnMapGetData(const TrnTerrain *terrain, uint32_t *count);
// The value of a cell's type byte; 0 for a byte past the table.
uint32_t TrnMapGetValue(const TrnTerrain *terrain, const uint8_t *cell);
// One RGB 565 colour per type byte value (the textures' average colours).
// REQUIRES: a terrain.
const uint16_t *TrnGetPalette(const TrnTerrain *terrain, uint32_t *count);
