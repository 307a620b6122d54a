// A chunk's level of detail and its triangles.
//
// Once per viewer update every built chunk chooses how far its quad tree is
// refined (the selection): the eye's distance to the chunk's corners, spread
// over the chunk, names a node size, and the chunk's roughness bytes loosen or
// tighten it. A chunk whose selection changed, and its neighbours whose
// shared edge changed, go on the rebuild list. The rebuild cuts every leaf of
// the selection into right triangles, splits them along edges shared with
// finer leaves (inside the chunk and, through per-side request lists, across
// chunk borders) so the surface has no cracks, and writes the index list that
// the chunk model draws.
//
// Program-wide: the distance factor, the view-level thresholds and the
// stitching's shared lists; released by TrnChunkLodShutdown.
//
// Thread rules: the terrain update's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Terrain/TrnChunk.h"

struct CTerrain;

// A rebuild-list entry.
struct TrnChunkCoord {
    uint32_t cx, cy;
};

// Apply the requests chunk (cx, cy) holds for its side `side` to the
// neighbour on that side.
struct TrnEdgeWork {
    uint32_t cx, cy, side;
};

// Split along the given side (edge type) of a quad-tree node of the chunk
// being processed.
struct TrnNodeRequest {
    uint32_t node, edgeType;
};

// An entry of the leaf walk.
struct TrnEdgeStep {
    uint32_t tri, node, edgeType;
};

// Edge types: bit 0x10 the vertical sides, 0x20 the horizontal ones.
inline constexpr uint32_t kTrnEdgeWest = 17;
inline constexpr uint32_t kTrnEdgeEast = 18;
inline constexpr uint32_t kTrnEdgeNorth = 36;
inline constexpr uint32_t kTrnEdgeSouth = 40;

// One leaf's triangle tree inside a chunk's bintree bits: node t is present
// when bit (offset + t) of bits is set.
struct TrnBintreeView {
    uint8_t *bits;
    uint32_t offset;
    uint32_t count;  // 4 s^2 - 2 for a leaf of side s
};

// ---------------------------------------------------------------------------
// Level of detail.
// ---------------------------------------------------------------------------
// The corner metrics of the chunk for the eye: (d^4 1e-13 + d) factor / 5000
// with d the distance to corner i (origin, east, south, south-east).
void TrnLodCornerMetrics(const TrnChunk *chunk, const Vec3 &eye, float out[4]);
// The metric of quad-tree node `node`: the corners' blend at its top-left
// cell.
float TrnLodMetric(const float corners[4], uint32_t node);
// The node size a metric allows (1, 2, 4, ...), at most `size`.
uint32_t TrnLodMetricAt(float metric, uint32_t size);

// The distance-driven selection into chunk->selection; *edges gets the sides
// (bits 1 west, 2 east, 4 north, 8 south) whose split state changed against
// previousSelection. Returns changed (stamp or signature differ).
uint32_t TrnChunkLodSelect(TrnChunk *chunk, const Vec3 &eye, uint32_t *edges, uint32_t *changed);
// The finest selection: every node split.
void TrnChunkLodSelectFull(TrnChunk *chunk, uint32_t *edges, uint32_t *changed);
// A new selection for the chunk; appends the chunk and the neighbours whose
// shared edge changed to `rebuild` (each once: flag 0x2).
void TrnChunkLodUpdate(TrnChunk *chunk, const Vec3 &eye, CArray<TrnChunkCoord> *rebuild);
// Rates the chunk's view level 0..3 and sets the detail flags; *result 0
// unchanged, 1 the finest-selection state changed, 2 the view level changed.
void TrnChunkUpdateViewLevel(TrnChunk *chunk, const CTerrain *terrain, const Vec3 &eye, uint32_t *result);
// Factors below 0.1 count as 0.1. With a terrain, asks its update to reselect
// every chunk.
void TrnSetLodDistanceFactor(CTerrain *terrain, float factor);
float TrnGetLodInvFactor();
// The chunk-border display switch.
void TrnSetChunkBorders(CTerrain *terrain, uint32_t on);
void TrnToggleChunkBorders(CTerrain *terrain);
// Releases the program-wide lists of the level of detail and the stitching.
void TrnChunkLodShutdown();

// ---------------------------------------------------------------------------
// Triangulation and stitching.
// ---------------------------------------------------------------------------
// Rebuilds the chunk's bintrees for its selection. REQUIRES: flag 0x2.
void TrnChunkStitch(TrnChunk *chunk, uint32_t chunksX, uint32_t chunksY, CArray<TrnChunkCoord> *rebuild,
                    CArray<TrnEdgeWork> *work);
void TrnChunkScheduleEdgeRequests(TrnChunk *chunk, CArray<TrnEdgeWork> *work);
// Carries out the requests of `from` on its side `side` (< 4) on `to`.
void TrnChunkApplyEdgeRequests(TrnChunk *from, uint32_t chunksX, uint32_t chunksY, TrnChunk *to, uint32_t side,
                               CArray<TrnEdgeWork> *work);
// REQUIRES: flag 0x4, no index array pending.
void TrnChunkBuildIndexList(TrnChunk *chunk);
void TrnChunkCommitGeometry(TrnChunk *chunk, CTerrain *terrain);
void TrnChunkBuildBorderModel(TrnChunk *chunk, CTerrain *terrain);
// Splits triangle t (asserted not split); the number of its children on the
// square's border, the last of them in *edgeChild; *ancestorSplit 1 when a
// missing ancestor had to be split first. Out pointers may be null.
uint32_t TrnBintreeSplit(const TrnBintreeView &view, uint32_t t, uint32_t *firstChild, uint32_t *edgeChild,
                         uint32_t *ancestorSplit);
// Releases the stitching's program-wide lists and link pool.
void TrnChunkStitchShutdown();
