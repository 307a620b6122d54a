// Cutting a chunk's selected squares into right triangles without cracks,
// and writing the triangles as the chunk's index list.
//
// Every leaf square of a selection holds a binary tree of triangle
// bisections (its bintree bits). Where a finer square meets a coarser one,
// inside a chunk or across a chunk border, the coarser side's triangles are
// split along the shared side until every vertex of the finer side is a
// vertex of the coarser side too. Splits a chunk needs on a neighbour are
// left in the chunk's per-side request lists and carried out by edge work.
//
// One pass of the terrain update: TrnChunkStitch then
// TrnChunkScheduleEdgeRequests for each chunk of the rebuild list (including
// chunks appended meanwhile); TrnChunkApplyEdgeRequests for each edge work
// entry (including entries appended meanwhile); TrnChunkBuildIndexList for
// each chunk whose triangles changed.
//
// Thread rules: the terrain's thread only; the shared lists are
// process-wide and unlocked. All misuse is a failed assertion.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Terrain/TrnChunk.h"

// Edge types: the side's bit (1 << side) with 0x10 for the two vertical
// sides and 0x20 for the two horizontal ones.
inline constexpr uint32_t kTrnEdgeWest = 17;
inline constexpr uint32_t kTrnEdgeEast = 18;
inline constexpr uint32_t kTrnEdgeNorth = 36;
inline constexpr uint32_t kTrnEdgeSouth = 40;

// The largest selection: every cell two triangles.
inline constexpr uint32_t kTrnMaxTriangles = 2048;
// The index count a near-detail chunk reports (its indices are fixed).
inline constexpr uint32_t kTrnNearIndexCount = 4096;

// Apply the requests chunk (cx, cy) holds for its side `side` to the
// neighbour on that side.
struct TrnEdgeWork {
    uint32_t cx, cy, side;
};
// Split along the given side of a quad-tree node of the chunk at hand.
struct TrnNodeRequest {
    uint32_t node, type;
};
// One entry of the leaf walk.
struct TrnEdgeStep {
    uint32_t tri, quad, type;
};
struct TrnChunkPos {
    uint32_t cx, cy;
};
struct TrnChunkCounts {
    uint32_t chunksX, chunksY;
};
// One leaf's bintree: node t is bit (offset + t) of bits; count nodes.
struct TrnBintreeView {
    uint8_t *bits;
    uint32_t offset;
    uint32_t count;
};

// Splits bintree node t (not split yet), first setting the children of its
// nearest present ancestor when t is absent (*ancestorSplit = 1). Returns
// the number of t's children on the square's border, the last of them in
// *edgeChild (either out pointer may be null).
uint32_t TrnBintreeSplit(TrnBintreeView view, uint32_t t, uint32_t *firstChild, uint32_t *edgeChild,
                         uint32_t *ancestorSplit);
// Rebuilds the bintrees of a queued chunk (flag 0x2) for its selection;
// neighbours whose requests were dropped are queued on `rebuild`.
void TrnChunkStitch(TrnChunk *chunk, TrnChunkCounts counts, CArray<TrnChunkPos> *rebuild,
                    CArray<TrnEdgeWork> *work);
// Queues edge work for the built neighbours that left requests for chunk.
void TrnChunkScheduleEdgeRequests(TrnChunk *chunk, CArray<TrnEdgeWork> *work);
// Carries out the requests of `requesting` on its side `side` (< 4) on
// `target`, its neighbour on that side (null when that chunk has no record:
// only the queued bit is cleared).
void TrnChunkApplyEdgeRequests(TrnChunk *requesting, TrnChunkCounts counts, TrnChunk *target, uint32_t side,
                               CArray<TrnEdgeWork> *work);
// Writes the index list of the selection (flag 0x4 set, no list pending).
void TrnChunkBuildIndexList(TrnChunk *chunk);

struct CTerrain;
// Swaps the pending geoset and material into the chunk's model (making the
// model when none fits them) and hands the pending index list to the geoset
// in use; a near-detail model keeps its fixed indices and the list is freed.
void TrnChunkCommitGeometry(TrnChunk *chunk, CTerrain *terrain);
// Makes or drops the chunk's border ribbons as the terrain's border switch
// says.
void TrnChunkBuildBorderModel(TrnChunk *chunk, CTerrain *terrain);

// Frees the shared lists (terrain shutdown).
void TrnChunkStitchShutdown();
