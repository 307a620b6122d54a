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
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/TrnChunk.h"
#include "Engine/Terrain/TrnCodec.h"
#include "Engine/Terrain/TrnMap.h"
#include "Engine/Terrain/TrnTable.h"

inline constexpr uint32_t kTrnMagic = 0x87821134u;
inline constexpr uint32_t kTrnVersion = 17;
inline constexpr uint32_t kTrnChunkCells = 32;
inline constexpr float kTrnSampleStep = 96.0f;

// The terrain update's flag word: rerate every chunk's view level and
// selection.
inline constexpr uint32_t kTrnUpdateRerate = 0x4;

// The lighting and detail values the texture context will hold, with their
// defaults, and the shadow buffer the shadow step fills.
struct TrnTex {
    float lightAngle = 0.6981317f;  // 40 degrees
    float diffuse = 0.7f;
    float ambient = 0.55f;
    Vec3 lightDirection{0.76604444f, 0.0f, 0.64278761f};
    uint16_t shadowColor = 0;
    uint32_t mode = 0;
    uint32_t quality = 2;  // texture quality 0..4
    uint32_t altMaterials = 0;  // 1: the second set of built-in materials (creation flag 0x20)
    float detail[4] = {0, 0, 0, 0};  // normal scale, shine height, shine scale, shine strength
    uint8_t shadowBuffer[kTrnShadowBytes] = {};
    CArray<char16_t> textureNames;  // the terrain texture list, each name terminated
    uint32_t textureCount = 0;
    CArray<char16_t> detailName;  // terminated, or empty: no detail texture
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
    TrnTex tex;
    uint32_t viewRadius = 3;  // chunks around the viewer, for the update state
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
    uint8_t blend[24];  // texture blend data of the vertex's cell
    float u, v;
};
static_assert(sizeof(TrnNearVertex) == 56, "near-detail vertices are 56 bytes");

// Frees *buffer (if any) and builds the near-detail vertices of chunk
// (cx, cy) into a new buffer of kTrnNearVertices there: cells row by row from
// the top, each with its corners top-left, top-right, bottom-left,
// bottom-right. The owner frees it with TrnChunkFreeNearVertices or hands it
// on.
void TrnChunkBuildNearVertices(TrnNearVertex **buffer, const CTerrain *terrain, uint32_t cx, uint32_t cy);
void TrnChunkFreeNearVertices(TrnNearVertex **buffer);
// The fixed near-detail index list: for cell k the triangles (4k, 4k+1,
// 4k+2) and (4k+2, 4k+1, 4k+3). out holds kTrnNearIndices entries.
void TrnChunkBuildNearIndices(uint16_t *out);
// The 24 blend bytes of cell (c, r) of chunk (cx, cy). Until the texture
// context's corner orders and atlas layers exist the bytes are zero.
void TrnTexNearBlend(const CTerrain *terrain, uint32_t cx, uint32_t cy, uint32_t c, uint32_t r, uint8_t out[24]);
