// The terrain object and the entry points its parts share inside the
// terrain module.
//
// A terrain is width x height samples (multiples of 32) 96 world units
// apart, cut into chunks of 32 x 32 cells; sample row 0 lies at the
// rectangle's top edge (largest y), and sample (c, r) is at
// (x0 + 96 c, y1 - 96 r).
//
// Thread rules: the map's thread, except TrnDataBloat, which touches only
// its arguments.
#pragma once

#include <array>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Random.h"
#include "Base/files/File.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnChunk.h"
#include "Engine/Terrain/TrnChunkLod.h"
#include "Engine/Terrain/TrnCodec.h"
#include "Engine/Terrain/TrnMap.h"
#include "Engine/Terrain/TrnTable.h"
#include "Engine/Terrain/TrnTask.h"
#include "Img/ImgApi.h"

inline constexpr uint32_t kTrnMagic = 0x87821134u;
inline constexpr uint32_t kTrnVersion = 17;
inline constexpr uint32_t kTrnChunkCells = 32;
inline constexpr float kTrnSampleStep = 96.0f;

// One terrain texture (one per distinct name of a terrain): the cell image
// the colour composite reads (DXT3, 128 x 128, 4 levels, blocks in cell
// order), the full image until the atlas takes it (DXT3, 256 x 256, 9 levels),
// its atlas slot and its average colour (RGB 565).
struct TrnTexture {
    CArray<char16_t> name;  // terminated; "SolidWhite" for the built-in fallback
    ImgImage cellImage = nullptr;
    ImgImage fullImage = nullptr;
    float atlasU = 0.0f, atlasV = 0.0f;
    uint16_t averageColor = 0xFFFF;
};

// The atlas of one texture context: every terrain texture in one DXT3
// texture of 256 x 256 slots, slot 0 the transparent blank one.
struct TrnTexAtlas {
    HGrTexture texture = nullptr;
    float u = 0.0f, v = 0.0f;  // the next free slot
    uint32_t column = 0, row = 0;
    float blankU = 0.0f, blankV = 0.0f;
    uint32_t columns = 0, rows = 0;
    float slotU = 0.0f, slotV = 0.0f;
    float texelU = 0.0f, texelV = 0.0f;
    float blankCenterU = 0.0f, blankCenterV = 0.0f;
    float windowU = 0.0f, windowV = 0.0f;
    Vec2 quadrantOffset[4] = {};
};

inline constexpr uint32_t kTrnMaxTextures = 63;  // the atlas holds 63 textures and the blank slot
inline constexpr uint32_t kTrnTexWorkBytes = 65536;  // light values of one chunk at level 0

// The corner order codes of one chunk's 32 x 32 cells (row-major); cx = -1:
// none cached.
struct TrnTexOrderCache {
    int32_t cx = -1, cy = -1;
    uint8_t codes[kTrnChunkCells * kTrnChunkCells] = {};
};

// The terrain's texture context: its textures and atlas, the lighting values,
// the render mode, the shiny (wet ground) settings and the work images of the
// chunk texture stages.
struct TrnTex {
    uint32_t interactive = 0;   // made in an interactive context: textures, buffers and constants
    uint32_t mode = 0;          // 0 normal, 1 the overlay texture over the ground
    uint32_t altMaterials = 0;  // 1: the second set of built-in materials (creation flag 0x20)
    HGrTexture overlayTexture = nullptr;
    HGrTexture blankTexture = nullptr;
    uint32_t quality = 2;  // texture quality 0..4
    float ambient = 0.55f;
    float diffuse = 0.7f;
    uint32_t shadowColor = 0;  // RGB 565 in both halves
    float sunElevation = 0.6981317f;  // the sun's elevation, 40 degrees
    Vec3 sunDir{0.76604444f, 0.0f, 0.64278761f};
    CArray<uint16_t> averageColors;  // per texture index
    TrnTexAtlas atlas;
    CArray<TrnTexture *> textures{64};  // by terrain texture index
    CArray<TrnTexture *> all;           // every texture of the context, once (the name table)
    CRandom random{};
    TrnTexOrderCache orders;
    uint8_t shadowBuffer[kTrnShadowBytes] = {};
    uint8_t *workBuffer = nullptr;  // kTrnTexWorkBytes, interactive contexts only
    ImgImage lightImage = nullptr;  // DXT5, the chunk being textured
    ImgImage colorImage = nullptr;  // DXT1, the chunk being textured
    uint32_t tryAtlasProgram = 1, tryAtlasStages = 1, tryCompositeProgram = 1;
    float nScale = 1.0f;
    float shinyHeight = 0.0f;
    HGrTexture shinyTexture = nullptr;
    float shinyScale = 0.0f;
    float shinyStrength = 0.0f;
    HGrTextureCube greyCube = nullptr;  // reflected without an environment cube
    float detail[4] = {0, 0, 0, 0};  // normal scale, shine height, shine scale, shine strength (from the payload)
    CArray<char16_t> textureNames;   // the terrain texture list, each name terminated
    uint32_t textureCount = 0;
    CArray<char16_t> detailName;  // terminated, or empty: no detail texture
};

// The terrain update's flag word (CTerrain::updateFlags).
inline constexpr uint32_t kTrnUpdateNearChanging = 0x1;  // the viewer's neighbourhood changes detail
inline constexpr uint32_t kTrnUpdateSuspended = 0x2;
inline constexpr uint32_t kTrnUpdateRerate = 0x4;  // rerate every chunk's view level and selection
inline constexpr uint32_t kTrnUpdateAccumulate = 0x8;  // urgency is being accumulated

// A rectangle of chunks, x1 and y1 exclusive.
struct TrnChunkRect {
    uint32_t x0, y0, x1, y1;
};

struct TrnVertexCache;
struct TrnNearVertex;

// The per-frame update's state: the active window of chunks around the
// viewer, the work lists of the scheduler and the budget values.
struct TrnUpdateState {
    uint32_t lastLowest = 0;  // the lowest task priority last seen; ~0 after the queue ran empty
    TrnChunkRect window{0, 0, 0, 0};
    uint32_t generation = 0;
    uint32_t urgency = 3;
    uint32_t levelValue = 3;
    Vec3 viewer{-50000.0f, 50000.0f, 0.0f};
    uint32_t view[3] = {0, 0, 0};
    int32_t chunkX = INT32_MIN, chunkY = INT32_MIN;
    int32_t halfX = INT32_MIN, halfY = INT32_MIN;
    uint32_t edgeCursor = 0, rebuildCursor = 0;
    CArray<TrnChunkCoord> refresh{32};
    CArray<TrnChunkCoord> output{32};
    uint32_t outputCursor = 0;
    CArray<TrnEdgeWork> edgeWork{21};
    CArray<TrnChunkCoord> rebuild{32};
    TrnVertexCache *vertices = nullptr;  // the cached 33 x 33 vertex array
    TrnNearVertex *nearVertices = nullptr;  // the near-detail buffer being built
    uint32_t waitLogged = 0;  // a wait that could not succeed was logged
};

struct CTerrain {
    uint32_t reserved = 0;
    uint32_t width = 0, height = 0;
    uint32_t chunksX = 0, chunksY = 0;
    uint32_t flags = 0;
    float rect[4] = {0, 0, 0, 0};  // x0, y0, x1, y1
    TrnMap maps;
    uint32_t chunkBorders = 0;  // the chunk-border display switch
    uint32_t updateFlags = 0;   // kTrnUpdate*
    TrnChunkTable chunks;
    TrnTaskQueue tasks;
    TrnTex tex;
    TrnUpdateState update;
    uint32_t viewRadius = 8;  // chunks around the viewer
};

// ---------------------------------------------------------------------------
// Object, import and expansion.
// ---------------------------------------------------------------------------
// A flat default terrain over the rectangle {x0, y0, x1, y1}.
CTerrain *TrnTerrainCreate(const float rect[4], uint32_t flags);
// The full-form payload's terrain, or null ("Terrain: Failed to import
// data.").
CTerrain *TrnTerrainImport(const float rect[4], uint32_t flags, uint32_t size, const void *payload,
                           const char16_t *textureNames, MsProgress *progress);
void TrnTerrainDestroy(CTerrain *terrain);
CTerrain *TrnDataImport(const float rect[4], uint32_t flags, const void *payload, uint32_t size,
                        const char16_t *textureNames, MsProgress *progress);
// Appends the full form of a compact payload to out.
int TrnDataBloat(const float rect[4], uint32_t size, const void *payload, MsProgress *progress,
                 CArray<uint8_t> *out);
// Copy a width x height f32 map between tile order and row-major order.
void TrnTilesToRows(uint32_t width, uint32_t height, const float *source, float *destination);
void TrnRowsToTiles(uint32_t width, uint32_t height, const float *source, float *destination);

// ---------------------------------------------------------------------------
// Queries.
// ---------------------------------------------------------------------------
// Every chunk's {lowest, highest} z over its 33 x 33 samples, the extra
// column and row as they stand, for the walks that skip chunks a line passes
// above or below.
void TrnComputeChunkHeightBounds(TrnMap *maps);
// Frees the line profile's shared point list (TrnQueryGeoShutdown).
void TrnQueryLineShutdown();

// The height of sample (c, r), c <= width and r <= height.
inline float TrnSampleHeight(const CTerrain *terrain, uint32_t c, uint32_t r) {
    const TrnTiledMap<float> &h = terrain->maps.heights;
    return h.tiles.data[(r / kTrnTile) * h.tilesX + c / kTrnTile][(r % kTrnTile) * kTrnTile + c % kTrnTile];
}

// The cells under a disc: the samples [x0, x1) x [y0, y1) of its bounding
// square clipped to the terrain, and their chunks. 0 when the disc misses
// the terrain. REQUIRES: radius not 0.
int TrnDiscCellRange(const CTerrain *terrain, const Circle &disc, TrnSampleRect *samples, TrnSampleRect *chunks);

// What a disc query gathers: the highest point met (smallest z) and the sum
// of the touched triangles' normals.
struct TrnDiscAcc {
    double altitude;
    double nx, ny, nz;
    bool wantNormal;
};
// Triangle a, b, c (relative to the disc's centre) against the disc of
// radius r; with wantAltitude its highest point inside the disc lowers
// acc->altitude. 1 when the triangle touches the disc.
int TrnDiscTriangle(const Vec3 &a, const Vec3 &b, const Vec3 &c, double r, bool wantAltitude, TrnDiscAcc *acc);
// The disc test of the full-resolution cells [x0, x1) x [y0, y1); 1 when any
// triangle touched.
int TrnDiscCells(const CTerrain *terrain, const Circle &disc, double r, const TrnSampleRect &cells,
                 TrnDiscAcc *acc);
// TrnQueryAltitudeLod with the caller's scratch: slots 0 and 1 are taken
// into it at the first built chunk, for a caller that walks on with them.
int TrnDiscAltitudeLod(CTerrain *terrain, const Circle &disc, float *altitude, TrnScratchUse *scratch);
// Some chunk under the disc is built. Without one the drawn altitude reads
// only the height samples: it waits for no chunk and changes nothing.
bool TrnDiscOverBuilt(CTerrain *terrain, const Circle &disc);

// The triangles drawn for a built chunk: the leaves of its active selection
// and each leaf's triangle tree, from roots 0 and 1 down to the triangles
// without children.
// A node of the selection is split.
uint32_t TrnSelectionSplit(const TrnChunkBox *box, uint32_t node);
// The chunk-local sample {x, y} of corner k of triangle t inside leaf; here
// for the walks that ask it three times a triangle.
inline TrnCell TrnLeafCorner(uint32_t leaf, uint32_t t, uint32_t k) {
    const TrnTable &table = TrnTables();
    const uint32_t shift = 5 - MathHighBit(table.nodeSize[leaf]);
    const TrnCell c = table.vertexCoords[table.bintreeCorners[t][k]];
    const TrnCell o = table.nodeOrigin[leaf];
    return {uint8_t((c.x >> shift) + o.x), uint8_t((c.y >> shift) + o.y)};
}
// Triangle t of the leaf's tree has children in the drawn tree.
bool TrnDrawnHasChildren(const TrnChunkBox *box, uint32_t leaf, uint32_t t);
// The leaves of the selection whose squares lookInside(node) accepts, into
// leaves (at most leafMost); stack holds stackMost entries. A selection
// whose root is not split has the one leaf 0. The count.
template <typename LookInside>
uint32_t TrnSelectionLeaves(const TrnChunkBox *box, uint32_t *stack, uint32_t stackMost, uint16_t *leaves,
                            uint32_t leafMost, LookInside lookInside) {
    if (!TrnSelectionSplit(box, 0)) {
        leaves[0] = 0;
        return 1;
    }
    uint32_t count = 0, depth = 0;
    for (uint32_t k = 4; k >= 1; --k)
        stack[depth++] = k;
    while (depth) {
        const uint32_t e = stack[--depth];
        if (!lookInside(e))
            continue;
        if (TrnSelectionSplit(box, e)) {
            ASSERTMSG(depth + 4 <= stackMost, "a selection deeper than its stack");
            for (uint32_t k = 4; k >= 1; --k)
                stack[depth++] = 4 * e + k;
        } else {
            ASSERTMSG(count < leafMost, "more leaves than a selection has");
            leaves[count++] = uint16_t(e);
        }
    }
    return count;
}
// The triangles of a leaf's drawn tree, from roots 0 and 1 down: visit(t,
// corners in world units, has children) says whether to go into t's
// children.
template <typename Visit>
void TrnLeafTriangles(const CTerrain *terrain, const TrnChunk *chunk, uint32_t leaf, uint32_t *stack,
                      uint32_t stackMost, Visit visit);
// The world point of chunk-local sample (x, y) of chunk (cx, cy).
inline Vec3 TrnChunkPoint(const CTerrain *terrain, uint32_t cx, uint32_t cy, uint32_t x, uint32_t y) {
    return {terrain->rect[0] + kTrnChunkSide * cx + kTrnSampleStep * x,
            terrain->rect[3] - kTrnChunkSide * cy - kTrnSampleStep * y,
            TrnSampleHeight(terrain, kTrnChunkCells * cx + x, kTrnChunkCells * cy + y)};
}

template <typename Visit>
void TrnLeafTriangles(const CTerrain *terrain, const TrnChunk *chunk, uint32_t leaf, uint32_t *stack,
                      uint32_t stackMost, Visit visit) {
    uint32_t depth = 0;
    stack[depth++] = 1;
    stack[depth++] = 0;
    while (depth) {
        const uint32_t t = stack[--depth];
        Vec3 p[3];
        for (uint32_t k = 0; k < 3; ++k) {
            const TrnCell c = TrnLeafCorner(leaf, t, k);
            p[k] = TrnChunkPoint(terrain, chunk->cx, chunk->cy, c.x, c.y);
        }
        const bool children = TrnDrawnHasChildren(chunk->activeSelection, leaf, t);
        if (visit(t, p, children) && children) {
            ASSERTMSG(depth + 2 <= stackMost, "a triangle tree deeper than its stack");
            stack[depth++] = 2 * t + 3;
            stack[depth++] = 2 * t + 2;
        }
    }
}

// ---------------------------------------------------------------------------
// Chunk build.
// ---------------------------------------------------------------------------
// The slope vector of sample (c, r): the height differences across it per
// world unit (x to the right, y up the rows) and z = -2.
Vec3 TrnChunkSampleSlope(const CTerrain *terrain, uint32_t c, uint32_t r);
// The roughness byte of every node of size 2 or more (nodeError).
void TrnChunkComputeNodeError(const CTerrain *terrain, TrnChunk *chunk);
// The lowest sample's vertex number of every such node (nodeLowest, the
// first of equal heights in row order) and the chunk's height extremes.
void TrnChunkComputeNodeLowest(const CTerrain *terrain, TrnChunk *chunk);
// Recomputes the light intensity of samples [c0, c1) x [r0, r1) (at most
// the extra column and row) with the texture context's light direction.
void TrnTerrainRelight(CTerrain *terrain, uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1);

// The texture coordinates of the 33 sample columns (and rows) of a chunk:
// 1/2048 .. 2047/2048, evenly spaced, so that filtering never reaches the
// texture's far edge.
extern const std::array<float, kTrnGridSide> TrnChunkUv;

// An ordinary vertex: position, slope vector, texture coordinates.
struct TrnVertex {
    Vec3 position;
    Vec3 slope;
    float u, v;
};
static_assert(sizeof(TrnVertex) == 32, "ordinary vertices are 32 bytes");

// The ordinary vertices of one chunk in vertexIndex order, kept for the chunk
// they were built for; cx = -1: none (forgotten when that chunk goes).
struct TrnVertexCache {
    TrnVertex vertices[kTrnVertices];
    int32_t cx = -1, cy = -1;
};

// The vertices of chunk (cx, cy), built unless the cache holds that chunk.
const TrnVertex *TrnChunkBuildVertexArray(TrnVertexCache *cache, const CTerrain *terrain, uint32_t cx, uint32_t cy);

// Near detail: every cell a quad of its own, so that each carries its own
// texture blend data.
inline constexpr uint32_t kTrnNearVertices = 4096;  // 1024 cells x 4 corners
inline constexpr uint32_t kTrnNearIndices = 6144;   // 1024 cells x 2 triangles

struct TrnNearVertex {
    Vec3 position;
    Vec3 slope;
    float blend[6];  // the atlas coordinates of the cell's three texture layers at this corner
    float u, v;
};
static_assert(sizeof(TrnNearVertex) == 56, "near-detail vertices are 56 bytes");

// Frees *buffer (if any) and builds the near-detail vertices of chunk
// (cx, cy) into a new buffer of kTrnNearVertices there: cells row by row from
// the top, each with its corners top-left, top-right, bottom-left,
// bottom-right. The owner frees it with TrnChunkFreeNearVertices or hands it
// on.
void TrnChunkBuildNearVertices(TrnNearVertex **buffer, CTerrain *terrain, uint32_t cx, uint32_t cy);
void TrnChunkFreeNearVertices(TrnNearVertex **buffer);
// The fixed near-detail index list: for cell k the triangles (4k, 4k+1,
// 4k+2) and (4k+2, 4k+1, 4k+3). out holds kTrnNearIndices entries.
void TrnChunkBuildNearIndices(uint16_t *out);
// The atlas coordinates of the three texture layers of cell (c, r) of chunk
// (cx, cy), for each of its corners (top-left, top-right, bottom-left,
// bottom-right): out[corner] = {u0, v0, u1, v1, u2, v2}. Called for every
// cell of a chunk in row-major order: cell (0, 0) reseeds the variant
// generator for the chunk.
void TrnTexNearBlend(CTerrain *terrain, uint32_t cx, uint32_t cy, uint32_t c, uint32_t r, float out[4][6]);

// ---------------------------------------------------------------------------
// Terrain texture files.
// ---------------------------------------------------------------------------
// A texture named `name` loaded from the open file (null: none); a file that
// does not load gives the solid white texture and a level-2 line. Never null.
TrnTexture *TrnTextureCreate(const char16_t *name, HFile file);
// "SolidWhite": the solid white texture.
TrnTexture *TrnTextureCreateSolid();
// Frees the images still held and the name. The context unlinks it first.
void TrnTextureDestroy(TrnTexture *texture);
// 1 when the full form was loaded (expanding and rewriting a compact file
// first); else 0 with the solid texture in place.
int TrnTextureLoad(TrnTexture *texture, HFile file);
// (TrnTextureBloat is in TrnApi.h: the map's expansion calls it.)

// The cell table: each corner mask's one or two quadrants of the texture's
// 64 x 64 level (x 32 (q mod 2), y 32 (q / 2)); kTrnTurnedQuadrant marks the
// copy turned by 180 degrees, kTrnNoQuadrant no second quadrant.
inline constexpr uint16_t kTrnTurnedQuadrant = 0x8000;
inline constexpr uint16_t kTrnNoQuadrant = 0xFFFF;
extern const uint16_t TrnTexCellQuadrants[16][2];

// ---------------------------------------------------------------------------
// Texture blending: the atlas, corner orders, atlas layers and the colour
// composite of far chunks.
// ---------------------------------------------------------------------------
// A new atlas for count textures (0..63) and the blank slot.
void TrnTexAtlasReset(TrnTexAtlas *atlas, uint32_t count);
// Copies the texture's full image into the next slot (the image is given up)
// and records the slot in the texture.
void TrnTexAtlasAdd(TrnTexAtlas *atlas, TrnTexture *texture);
// Closes the atlas texture; the atlas is as new.
void TrnTexAtlasDestroy(TrnTexAtlas *atlas);
// Fills the corner order cache for chunk (cx, cy) unless it holds it.
void TrnTexCornerOrders(TrnTex *tex, const CTerrain *terrain, uint32_t cx, uint32_t cy);
// Reseeds the variant generator for chunk (cx, cy).
void TrnTexReseed(TrnTex *tex, uint32_t cx, uint32_t cy);
// The three layers' atlas coordinates of one cell with the given corner
// texture indices, order code and variant, per corner as TrnTexNearBlend.
void TrnTexAtlasLayers(const TrnTex *tex, const CTerrain *terrain, const uint32_t textures[4], uint32_t order,
                       uint32_t variant, float out[4][6]);
// The corner order code of four corner priorities: the corners from the
// lowest priority to the highest, two bits each from bit 0.
uint32_t TrnTexOrderCode(const uint32_t priorities[4]);
// The texture indices of the four corners of the cell whose top-left sample
// is (x, y): an index the texture list does not hold stands for texture 0.
void TrnTexCornerTextures(const CTerrain *terrain, uint32_t x, uint32_t y, uint32_t out[4]);
// A layer laid over a cell's base texture: its texture and the mask of the
// corners it holds.
struct TrnTexGroup {
    uint32_t texture, mask;
};
// The groups above the base texture, in ascending priority; their count.
uint32_t TrnTexCellGroups(const CTerrain *terrain, const uint32_t textures[4], uint32_t order,
                          TrnTexGroup groups[3]);
// The variant of the cell at sample (x, y): its stored variant, else the
// generator's draw (which advances for every cell either way).
uint32_t TrnTexCellVariant(TrnTex *tex, const CTerrain *terrain, uint32_t x, uint32_t y);
// A cell's three layer codes (texture index | quadrant code << 16;
// 0xFFFF0000 empty); the number of layers used.
uint32_t TrnTexLayerCodes(const CTerrain *terrain, const uint32_t textures[4], uint32_t order, uint32_t variant,
                          uint32_t codes[3]);
// Three DXT3 layers into one DXT1 block: opaque top layers are copied,
// mixed ones blended over the layers below and encoded again.
void TrnDxtComposite(const uint8_t *l0, const uint8_t *l1, const uint8_t *l2, uint8_t out[8]);
// 16 texels at 5-6-5 precision ({red, green, blue}, row-major) into a DXT1
// block along the line between the texels of the smallest and largest key.
void TrnDxtEncode(const uint8_t texels[16][3], uint8_t out[8]);
// Texture stages 3 and 4 of a far chunk: its colour texture composed into
// tex.colorImage under the budget; 1 done (the task moved on), 0 not now.
int TrnTexCompositeStep(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget);
int TrnTexCompositeMips(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget);

// ---------------------------------------------------------------------------
// Terrain lighting.
// ---------------------------------------------------------------------------
// Texture stage 2: the chunk's light values and its light texture into
// tex.lightImage under the budget; 1 done (the task moved on), 0 not now.
int TrnTexLightStep(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget);
// A new reference to the light texture of the chunk holding sample (x, y),
// or null when that chunk is not built; *level (optional) its texture level.
HGrTexture TrnTexGetLightTexture(CTerrain *terrain, uint32_t x, uint32_t y, uint32_t *level);

// ---------------------------------------------------------------------------
// Texture context and chunk materials.
// ---------------------------------------------------------------------------
// Destroys the light and colour work images, if any.
void TrnTexFreeWorkImages(TrnTex *tex);
// Texture stage 5: the work images into textures and the chunk's material;
// 1 done, 0 not now.
int TrnTexFinishAtlas(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget);
int TrnTexFinishComposite(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget);
// The material of a chunk in the context's mode: the overlay, the shiny or
// the plain material of an atlas chunk (colour null) or a composite chunk;
// always a material.
HGrMaterial TrnTexChunkMaterial(TrnTex *tex, const TrnChunk *chunk, HGrTexture colour, HGrTexture light, bool atlas);
// The texture flag word of terrain textures in materials, from the quality
// preference (0x180 below 3, else 0x2180).
uint32_t TrnTexFlags();
void TrnTexSetQualityFlags(uint32_t quality);
// The values of "lightAmbient" and "lightDiffusePlusAmbient" for
// TrnTexSetLightConstants' arguments.
void TrnTexLightConstantValues(const uint8_t diffuse[3], float diffuseScale, const uint8_t ambient[3],
                               float ambientScale, const Vec3 &direction, float outAmbient[4], float outSum[4]);
// 1 normal, 1 overlay: lets queued work finish, requeues the window's chunks
// (near ones rebuilt) and finishes again; nothing when unchanged.
void TrnTexSetMode(CTerrain *terrain, uint32_t mode);
void TrnTexSetAltMaterials(CTerrain *terrain, uint32_t on);
// Keeps its own reference (null: none) and has the window textured again.
void TrnTexSetOverlay(CTerrain *terrain, HGrTexture texture);
// The shiny (wet ground) settings; no chunk is rebuilt. name null: no shiny
// texture. Sets the shader constants when interactive.
void TrnTexSetShiny(TrnTex *tex, const char16_t *name, float strength, float scale, float nScale, float height);

// ---------------------------------------------------------------------------
// The terrain update.
// ---------------------------------------------------------------------------
void TrnUpdateInit(CTerrain *terrain);
void TrnUpdateDestroy(CTerrain *terrain);
// When any task is queued, one scheduler run with V = 5000.
void TrnTerrainFinishWork(CTerrain *terrain);
// Generation + 1, then the built chunks of the rectangle are lit again (mode
// bit 0x2) and textured again, near-detail ones rebuilt with bit 0x1.
void TrnTerrainRequeue(CTerrain *terrain, const TrnChunkRect &rect, uint32_t mode);
// Generation + 1, the rectangle activated, then the band of up to two chunk
// columns to its right retextured with mode 1.
void TrnTerrainRequeueBand(CTerrain *terrain, const TrnChunkRect &rect, uint32_t mode);

#if VD_TEST_BUILD
// What the scheduler did, in order: what 0 a task step (kind, chunk, step or
// state before, chunk flags before, ok, popped, cost paid), what 1 a view
// level rating of the level refresh (chunk, answer in step, flags after).
struct TrnUpdateTraceEntry {
    uint32_t what, kind, cx, cy, step, flags, ok, popped;
    int64_t cost;
};
// Null stops the trace.
void TrnUpdateTraceForTest(CArray<TrnUpdateTraceEntry> *trace);
#endif
