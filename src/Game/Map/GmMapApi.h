// The map windows' shared rules: where a map lies on the world map and how
// a game position of the current map becomes a world map point and back,
// whether a point has been explored, and the rules that judge each
// location shown, reachable, named and two-sided, the active quest's map,
// footprints and the start locations a character may travel to. They keep
// no state.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"

VD_DECLARE_HANDLE(HGrModel);
VD_DECLARE_HANDLE(HGrTexture);
VD_DECLARE_HANDLE(HGrMaterial);

// An area rectangle in world map pixels; empty when x0 >= x1 or y0 >= y1.
struct GmMapArea {
    uint32_t x0, y0, x1, y1;
};
inline bool GmMapAreaIsEmpty(const GmMapArea &a) {
    return a.x0 >= a.x1 || a.y0 >= a.y1;
}
// The unset point: both coordinates +infinity.
inline constexpr float kGmMapUnset = __builtin_huge_valf();
inline bool GmMapPointIsSet(const Vec2 &p) {
    return p.x != kGmMapUnset || p.y != kGmMapUnset;
}
// Game units a world map pixel covers; world map pixels an explored cell.
inline constexpr float kGmMapUnitsPerPixel = 96.0f;
inline constexpr uint32_t kGmMapExploredCell = 32;
inline constexpr uint32_t kGmMapNone = 877;

// The map's area rectangle: B with a non-zero instance type when any of its
// words is set, else A; with instance type 0, A unless it is all zero.
void GmMapGetLocationRect(uint32_t map, GmMapArea *out);
// A game position of the current map on the world map; an empty rectangle
// gives its corner.
void GmMapWorldToMap(Vec2 *out, const GmMapArea &area, const Vec2 &game);
// A world map point back to a game position, the rectangle's corner as the
// origin.
void GmMapMapToWorld(Vec2 *out, const Vec2 &point, uint32_t originX, uint32_t originY);
// Where the map's tag is shown: its world map position, else its area's
// centre.
void GmMapGetLocationPoint(Vec2 *out, uint32_t map);
// Where a quest target on the map is shown, or the unset point.
void GmMapGetTargetPoint(Vec2 *out, const GmMapArea &current, uint32_t map);
// A camera rectangle {x0, y0, x1, y1} of world map points over a frame of
// width x height (frame units grow upwards). REQUIRES: x0 <= x1, y0 <= y1.
void GmMapMapToFrame(Vec2 *out, const Vec2 &point, const float camera[4], float width, float height);
void GmMapFrameToMap(Vec2 *out, const Vec2 &frame, const float camera[4], float width, float height);
// 1 when the point's 32-pixel cell is explored; every point is with a grid
// width of 0, none outside the grid.
uint32_t GmMapIsExplored(const Vec2 &point);

// The location flags of a map: travel to it (its tag gets the travel
// cursor; it needs a world map position), its icon shown, its name shown.
inline constexpr uint32_t kGmMapLocationReachable = 1;
inline constexpr uint32_t kGmMapLocationIcon = 2;
inline constexpr uint32_t kGmMapLocationNamed = 4;
uint32_t GmMapGetLocationFlags(uint32_t map);
// The side of a two-sided location: 0 or 1, 4 for none.
uint32_t GmMapGetLocationSide(uint32_t map);
// The team colour of a side: 0 -> 1, 1 -> 2, else 5.
uint32_t GmMapSideToTeam(uint32_t side);
// The active quest's map, 877 without one.
uint32_t GmMapGetQuestMapId();
uint32_t GmMapGetShowFootprints(uint32_t instanceType, uint32_t mapFlags);
// The start maps a character of world row 0..8 may travel to.
void GmMapGetStartLocations(uint32_t row, CArray<uint32_t> *out);

// ---------------------------------------------------------------------------
// Explored areas: the bit grid of 32-pixel cells (bit row x width + column;
// a bit beyond the words is clear), the 3 x 3 masks around a cell, the
// detail tiles' explored meshes and the coarse textures' DXT3 alpha.
// ---------------------------------------------------------------------------
struct GmMapExploredGrid {
    const CBitArray *bits;
    uint32_t width;  // 0: nothing arrived yet, every cell counts as explored
    uint32_t height;
};
// Bit 3 x (row - (y - 1)) + (column - (x - 1)) for each explored cell of
// the 3 x 3 around (x, y); cells outside the grid are not explored.
uint32_t MapExploredMask(const GmMapExploredGrid &grid, int32_t x, int32_t y);
// The four corners of the middle cell, (x, y), (x + 1, y), (x, y + 1),
// (x + 1, y + 1): the explored share of the four cells around each.
void GmMapExploredCorners(uint32_t mask, float out[4]);

// A detail tile: 512 x 512 world map pixels, 16 x 16 cells, four vertices
// a cell (its corners in that order; y negated) and six indices.
inline constexpr uint32_t kGmMapTilePixels = 512;
inline constexpr uint32_t kGmMapTileCells = 16;
inline constexpr uint32_t kGmMapTileVertices = kGmMapTileCells * kGmMapTileCells * 4;
inline constexpr uint32_t kGmMapTileIndices = kGmMapTileCells * kGmMapTileCells * 6;
inline constexpr uint32_t kGmMapTileVertexFormat = 769;
struct GmMapTileVertex {
    float x, y, z;
    float u, v;  // the tile texture's
    float a, b;  // the explored value, twice (the common texture's lookup)
};
static_assert(sizeof(GmMapTileVertex) == 28);
void GmMapBuildExploredMesh(const GmMapExploredGrid &grid, uint32_t column, uint32_t row,
                            GmMapTileVertex vertices[kGmMapTileVertices], uint16_t indices[kGmMapTileIndices]);
// The DXT3 blocks (16 bytes each, colour half zero) of blocksWide x
// blocksHigh explored cells from cell (cellX, cellY), row by row: 4-bit
// alpha floor(a x 15) of the corners' bilinear blend. A grid of width 0
// gives full alpha; cells outside the grid none.
void GmMapExploredAlphaBlocks(const GmMapExploredGrid &grid, uint32_t cellX, uint32_t cellY, uint32_t blocksWide,
                              uint32_t blocksHigh, uint8_t *blocks);

// ---------------------------------------------------------------------------
// The detail tile cache of one world row: tiles of 512 x 512 world map
// pixels loaded from their archive files when the view asks for them (at
// most one a tick, once its file has arrived), faded in over 0.25 s and
// dropped 10 s after their last request. Each loaded tile is drawn as its
// explored mesh over the tile's picture and the common fade texture. When
// the device cannot prepare the first tile material, detail tiles stay off
// for the cache's life; the view still draws its coarse levels.
// ---------------------------------------------------------------------------
struct CMapTileCache;
inline constexpr float kGmMapTileFade = 0.25f;
inline constexpr float kGmMapTileKeep = 10.0f;
// The loading state: 1 not tried on the device yet, 2 working, 0 disabled.
enum : uint32_t {
    kGmMapTilesDisabled = 0,
    kGmMapTilesUntested = 1,
    kGmMapTilesWorking = 2,
};
CMapTileCache *GmMapTileCacheCreate(uint32_t worldRow);
void GmMapTileCacheDestroy(CMapTileCache *cache);
// Creates the tile when new (and loading is on) and records the time of
// use; immediate loads a new tile's file now, without fade-in.
void GmMapTileCacheRequest(CMapTileCache *cache, uint32_t column, uint32_t row, float time, bool immediate);
// Loads at most one queued tile whose file is readable; advances the fades.
void GmMapTileCacheLoadStep(CMapTileCache *cache, float dt);
// Drops the tiles not requested for 10 s.
void GmMapTileCacheEvict(CMapTileCache *cache, float time);
// Appends a loaded tile's model, its alpha the view's times the fade-in's.
void GmMapTileCacheCollect(CMapTileCache *cache, uint32_t column, uint32_t row, CArray<HGrModel> *drawList,
                           float alpha);
// Rebuilds the explored meshes of the loaded tiles in the tile rectangle
// {c0, r0, c1, r1} (c1 and r1 exclusive; negative starts taken as 0).
void GmMapTileCacheRefreshExplored(CMapTileCache *cache, const int32_t rect[4]);
// What the cache holds, for the view's diagnostics and the tests.
struct GmMapTileCacheStatus {
    uint32_t tiles, queued, fading, loaded;
    uint32_t loading;  // kGmMapTiles*
    uint32_t buckets;
};
GmMapTileCacheStatus GmMapTileCacheGetStatus(const CMapTileCache *cache);

// The view's coarse textures: rows x columns DXT3 textures of side x side
// texels, row by row; a texel is 8 world map pixels, so an explored cell is
// one 4 x 4 block.
struct GmMapCoarseTextures {
    const HGrTexture *textures;
    uint32_t columns, rows, side;
};
// Rewrites the explored alpha of the coarse texels in {x0, y0, x1, y1} (x1
// and y1 exclusive): per texture met, a power-of-two image of the changed
// part copied into the alpha alone. A grid whose width does not match the
// textures' is read only inside the grid (one line logged per cache); a
// grid of width 0 writes full alpha.
void GmMapTileCacheCoarseAlpha(CMapTileCache *cache, const GmMapCoarseTextures &coarse, const uint32_t rect[4]);

// ---------------------------------------------------------------------------
// Location tags: one per location the world map shows, its icon (a stack of
// image layers) above its name. The creation value of both procedures is
// the map id (below 877). The tag answers 70 (the map id into a uint32_t
// out word) and 71 (state 0 normal, 1 compact: the name hides and the icon
// takes its small form) and tells its parent 6 when the icon is clicked
// and 7 on the second click of a double click, the map id as data.
// ---------------------------------------------------------------------------
struct FrameMsg;
uintptr_t GmMapCtlLocationTagProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmMapCtlLocationTagIconProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmMapTagMsgGetMapId = 70;
inline constexpr uint32_t kGmMapTagMsgSetState = 71;
inline constexpr uint32_t kGmMapTagNotifyPick = 6;
inline constexpr uint32_t kGmMapTagNotifyTravel = 7;
inline constexpr uint32_t kGmMapTagSheets = 58;

// One layer of an icon: a team-coloured ring, the holding guild's emblem, a
// solid colour box (the look of a location no rule covers) or a cell of an
// icon sheet; cell is the parameter of the first three (the hover state).
enum : uint32_t {
    kGmMapTagTeamRing = 0,
    kGmMapTagGuildEmblem = 1,
    kGmMapTagColourBox = 2,
    kGmMapTagSheetCell = 3,
};
struct GmMapTagLayer {
    uint32_t kind, sheet, cell, pulse;
};
// What the layer rules read of a location.
struct GmMapTagInputs {
    uint32_t map, world, type, flags;
    uint32_t a, b;  // the map's bits of location sets 1 and 2 (3 and 4 in alternate mode)
    uint32_t alternate, compact, hover;
    uint32_t side;   // GmMapGetLocationSide
    uint32_t fbBit;  // the map's bit of the character's second map set
};
void GmMapTagChooseLayers(const GmMapTagInputs &in, CArray<GmMapTagLayer> *out);

// What the program registers for the tags from the floors above: the
// location type the game view shows (null: the record's type) and the
// guild emblem pictures by picture index (null: no emblem picture).
struct GmMapTagServices {
    uint32_t (*displayType)(uint32_t map);
    FileName (*emblemFile)(uint32_t picture);
};
void GmMapSetTagServices(const GmMapTagServices *services);

// ---------------------------------------------------------------------------
// The world map view (`CMapView`): one world row drawn into its owner's
// view rectangle in three detail levels (the overview always, the detail
// tiles close with b^(1/4), the coarse level far with 1 - b, b the zoom
// blend), the frontier, an overlay, two animated layers when asked for,
// the player's footprints, a dark fade around the world's edges and one
// quest marker. Rectangles are {x0, y0, x1, y1} in world map pixels unless
// said; models lie with y negated.
// ---------------------------------------------------------------------------
struct CMapView;
// A grid of cols x rows cells over rect {x0, y0, x1, y1}, textures tw x th
// texels, each cell's quad (tw - f) x (th - f) texels of s = (x1 - x0) /
// (cols x tw) from (x0, y1) rightwards and row by row downwards, with
// half-texel coordinates; one geoset a cell, materials in row order.
HGrModel MapBuildGridModel(const float rect[4], uint32_t cols, uint32_t rows, uint32_t tw, uint32_t th,
                           uint32_t overlap, const HGrMaterial *materials);
// The fade between outer rectangle O and inner I (each {x0, y0, x1, y1},
// already y-negated), falling to nothing w inside I: 16 vertices, 16
// triangles over a 32 x 32 luminance ramp. With a model, its geometry is
// rebuilt in place and the same model returned.
HGrModel MapBuildEdgeFade(const float inner[4], const float outer[4], float w, HGrModel model);
inline constexpr uint32_t kMapEdgeFadeVertices = 16;
inline constexpr uint32_t kMapEdgeFadeIndices = 48;

CMapView *MapViewCreate(uint32_t worldRow, uint32_t animated);
void MapViewDestroy(CMapView *view);
void MapViewSetTileRect(CMapView *view, const float rect[4]);
void MapViewSetVisibleRect(CMapView *view, const float rect[4]);
void MapViewSetWorldBounds(CMapView *view, const float rect[4]);
void MapViewSetAreaRect(CMapView *view, const GmMapArea &area);
void MapViewSetShowFootprints(CMapView *view, uint32_t show);
// REQUIRES: 0 <= b <= 1.
void MapViewSetZoomBlend(CMapView *view, float b);
// REQUIRES: 0 <= a <= 1.
void MapViewSetViewAlpha(CMapView *view, float a);
void MapViewSetMarkerScale(CMapView *view, float s);
void MapViewSetPlayerPoint(CMapView *view, const Vec2 &p);
// Marker 0 points from the edge of the current area towards a target
// elsewhere; marker 1 turns over a target on it. Unset points hide them.
void MapViewSetMarkers(CMapView *view, uint32_t questId, const Vec2 &point0, const Vec2 &point1);
void MapViewClearMarkers(CMapView *view);
void MapViewRefreshExplored(CMapView *view, const float rect[4]);
// The frontier's models again (after the frontier changed).
void MapViewRebuildFrontier(CMapView *view);
void MapViewTick(CMapView *view, float dt);
void MapViewRender(CMapView *view);
void MapViewDrawMarker(CMapView *view);

// What the view holds and drew last, for its owners' diagnostics and the
// tests: the models (null where absent), the last render's draw list with
// its group starts, the detail span and origin, the markers.
struct MapViewMarker {
    float x, y, angle;
    HGrModel model;
};
struct GmMapViewStatus {
    HGrModel overview, coarse, overlay, animated1, animated2, footprints, edgeFade;
    const HGrModel *drawn;
    uint32_t drawnCount;
    const uint32_t *groups;  // starts, then the end
    uint32_t groupCount;
    uint32_t spanColumns, spanRows;
    int32_t originColumn, originRow;
    MapViewMarker markers[2];
    uint32_t drawnMarker, drawnMarkerAlpha;
    const Vec2 *footprintPoints;  // world map pixels
    uint32_t footprintCount;
    float fadeOuter[4];
    uint32_t coarseSide;
};
GmMapViewStatus MapViewGetStatus(const CMapView *view);
