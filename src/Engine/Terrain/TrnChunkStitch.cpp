// A chunk's triangles: bintrees per leaf, stitching along shared edges and
// across chunk borders, index lists and the commit to the chunk model.
#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnChunkLod.h"
#include "Engine/Terrain/TrnInt.h"

void TrnChunkStitch(TrnChunk *chunk, uint32_t, uint32_t, CArray<TrnChunkCoord> *, CArray<TrnEdgeWork> *) {
    // filled by the stitching module
    ASSERT(chunk->flags & kTrnChunkRetriangulate);
    chunk->flags &= ~(kTrnChunkRetriangulate | kTrnChunkNotShown);
    chunk->activeSelection = &chunk->selection;
}

void TrnChunkScheduleEdgeRequests(TrnChunk *, CArray<TrnEdgeWork> *) {
    // filled by the stitching module
}

void TrnChunkApplyEdgeRequests(TrnChunk *from, uint32_t, uint32_t, TrnChunk *, uint32_t side, CArray<TrnEdgeWork> *) {
    // filled by the stitching module
    ASSERT(side < 4);
    from->edgesQueued &= ~(1u << side);
}

void TrnChunkBuildIndexList(TrnChunk *chunk) {
    // filled by the stitching module
    chunk->flags &= ~kTrnChunkBuildIndices;
}

void TrnChunkCommitGeometry(TrnChunk *, CTerrain *) {
    // filled by the stitching module
}

void TrnChunkBuildBorderModel(TrnChunk *, CTerrain *) {
    // filled by the stitching module
}

uint32_t TrnBintreeSplit(const TrnBintreeView &, uint32_t, uint32_t *, uint32_t *, uint32_t *) {
    // filled by the stitching module
    return 0;
}

void TrnChunkStitchShutdown() {
    // filled by the stitching module
}
