// A chunk's level of detail: the distance metric, the quad-tree selection with
// its roughness corrections, the rebuild queueing, the view levels and the
// program-wide distance factor.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnChunkLod.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

float g_lodInvFactor = 1.0f;

// The distance (after the factor) up to which a chunk stays at view level 0,
// by texture quality 0..4.
constexpr float kViewThresholds[5] = {1535.69287109375f, 1535.69287109375f, 3071.69287109375f, 3071.69287109375f,
                                      3071.69287109375f};

// A depth-first walk of the five splittable levels holds at most 3 x 4 + 1
// nodes at once.
constexpr uint32_t kWalkDepth = 16;

// Byte differences between a parent and its children up to this much let the
// children merge into the parent.
constexpr float kCoarsenLimit = 6.0f;
// A leaf rougher than this is split once more.
constexpr uint32_t kRoughLimit = 40;

uint32_t IsSplit(const TrnChunkBox *box, uint32_t node) {
    return node < kTrnQuadSplittable && TrnChunkBoxHas(box, 4 * node + 1);
}

void ResetSelection(TrnChunkBox *box) {
    box->stamp = 1;
    box->signature = 0;
    std::memset(box->data, 0, kTrnQuadBitsBytes);
    box->data[0] = 0xFF;
}

// Queues a chunk for re-triangulation once.
void QueueRebuild(TrnChunk *chunk, CArray<TrnChunkCoord> *rebuild) {
    chunk->flags |= kTrnChunkRetriangulate;
    ArrayPush(rebuild, TrnChunkCoord{chunk->cx, chunk->cy});
}

}  // namespace

// ---------------------------------------------------------------------------
// The metric.
// ---------------------------------------------------------------------------
void TrnLodCornerMetrics(const TrnChunk *chunk, const Vec3 &eye, float out[4]) {
    float scale = g_lodInvFactor * 5000.0f;
    MathFastRecip(&scale);
    for (uint32_t i = 0; i < 4; ++i) {
        const float dx = eye.x - (chunk->originX + ((i & 1) ? kTrnChunkSide : 0.0f));
        const float dy = eye.y - (chunk->originY - ((i & 2) ? kTrnChunkSide : 0.0f));
        const float dz = eye.z - chunk->cornerHeights[i];
        float d = dx * dx + dy * dy + dz * dz;
        MathFastSqrt(&d);
        const float d2 = d * d;
        out[i] = (d2 * d2 * 1e-13f + d) * scale;
    }
}

float TrnLodMetric(const float corners[4], uint32_t node) {
    const TrnCell origin = TrnTables().nodeOrigin[node];
    const float u = static_cast<float>(origin.x) * 0.03125f;
    const float v = static_cast<float>(origin.y) * 0.03125f;
    const float a = corners[0] + u * (corners[1] - corners[0]);
    const float b = corners[2] + u * (corners[3] - corners[2]);
    return a + v * (b - a);
}

uint32_t TrnLodMetricAt(float metric, uint32_t size) {
    // An eye too far for the rounding's range gets the coarsest size, as any
    // distant eye does; a metric that is not a number counts as such an eye.
    if (!(metric <= kMathRoundULimit))
        metric = kMathRoundULimit;
    if (metric < 0.0f)
        metric = 0.0f;
    const uint32_t f = 1u << MathHighBit(2 * MathFloorToUint(metric * 0.6666667f) + 1);
    return f < size ? f : size;
}

// ---------------------------------------------------------------------------
// Selection.
// ---------------------------------------------------------------------------
uint32_t TrnChunkLodSelect(TrnChunk *chunk, const Vec3 &eye, uint32_t *edges, uint32_t *changed) {
    const TrnTable &table = TrnTables();
    TrnChunkBox *selection = &chunk->selection;
    const TrnChunkBox *previous = &chunk->previousSelection;
    ResetSelection(selection);
    *edges = 0;

    float corners[4];
    TrnLodCornerMetrics(chunk, eye, corners);

    uint32_t stack[kWalkDepth];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth) {
        const uint32_t c = stack[--depth];
        const uint32_t d = table.nodeSize[c];
        ASSERT(d >= 2);
        uint32_t f = TrnLodMetricAt(TrnLodMetric(corners, c), d);
        uint32_t q = c;
        while (table.nodeSize[q] != f)
            q = 4 * q + 1;
        // Smooth families merge into their parent, one level at a time, while
        // no child is much smoother than the parent (a child rougher than
        // its parent wraps around to a huge difference and stops it).
        while (f < d) {
            const uint32_t p = (q - 1) / 4;
            bool keep = false;
            for (uint32_t k = 0; k < 4 && !keep; ++k) {
                const uint32_t e = f == 1 ? 0u : chunk->nodeError[q + k];
                const uint32_t diff = uint32_t(chunk->nodeError[p]) - e;
                keep = static_cast<float>(diff) > kCoarsenLimit;
            }
            if (keep)
                break;
            f *= 2;
            q = p;
        }
        if (f == d && chunk->nodeError[c] > kRoughLimit)
            f = d / 2;
        if (f < d) {
            if (IsSplit(selection, c))
                continue;
            TrnChunkBoxSplit(selection, c);
            if (!IsSplit(previous, c))
                *edges |= table.nodeEdges[c];
            if (d > 2) {
                ASSERT(depth + 4 <= kWalkDepth);
                for (uint32_t k = 4; k >= 1; --k)
                    stack[depth++] = 4 * c + k;
            }
        } else if (IsSplit(previous, c)) {
            *edges |= table.nodeEdges[c];
        }
    }
    *changed = selection->stamp != previous->stamp || selection->signature != previous->signature;
    return *changed;
}

void TrnChunkLodSelectFull(TrnChunk *chunk, uint32_t *edges, uint32_t *changed) {
    TrnChunkBoxSetFull(&chunk->selection);
    const bool was = chunk->previousSelection.signature == 0xFFFFFFFFu;
    *changed = was ? 0 : 1;
    *edges = was ? 0 : 15;
}

void TrnChunkLodUpdate(TrnChunk *chunk, const Vec3 &eye, CArray<TrnChunkCoord> *rebuild) {
    TrnChunkBoxMove(&chunk->previousSelection, &chunk->selection);
    uint32_t edges = 0, changed = 0;
    if (chunk->flags & kTrnChunkFinest)
        TrnChunkLodSelectFull(chunk, &edges, &changed);
    else
        TrnChunkLodSelect(chunk, eye, &edges, &changed);
    ASSERT(chunk->edgesQueued == 0);
    if (chunk->flags & kTrnChunkSelectionChanged) {
        chunk->flags &= ~kTrnChunkSelectionChanged;
        changed = 1;
    }
    if (chunk->flags & kTrnChunkNotShown)
        edges = 15;
    if (changed) {
        // Drawing and the queries keep the old triangles until the rebuild.
        chunk->activeSelection = &chunk->previousSelection;
        if (!(chunk->flags & kTrnChunkRetriangulate))
            QueueRebuild(chunk, rebuild);
    } else {
        TrnChunkBoxTakeChain(&chunk->selection, &chunk->previousSelection);
    }
    for (uint32_t side = 0; side < 4; ++side) {
        TrnChunk *n = chunk->neighbours[side];
        if ((edges & (1u << side)) && n && (n->flags & kTrnChunkBuilt) && !(n->flags & kTrnChunkRetriangulate))
            QueueRebuild(n, rebuild);
    }
}

// ---------------------------------------------------------------------------
// View levels.
// ---------------------------------------------------------------------------
void TrnChunkUpdateViewLevel(TrnChunk *chunk, const CTerrain *terrain, const Vec3 &eye, uint32_t *result) {
    const float west = chunk->originX, east = chunk->originX + kTrnChunkSide;
    const float north = chunk->originY, south = chunk->originY - kTrnChunkSide;
    const float dx = eye.x > east ? eye.x - east : eye.x < west ? west - eye.x : 0.0f;
    const float dy = eye.y > north ? eye.y - north : eye.y < south ? south - eye.y : 0.0f;
    const float distance = (dx > dy ? dx : dy) * g_lodInvFactor;
    chunk->viewDistance = distance;

    const uint32_t quality = terrain->tex.quality;
    ASSERT(quality < 5);
    int32_t level = 0;
    if (distance != 0.0f) {
        float beyond = distance - kViewThresholds[quality < 5 ? quality : 4];
        beyond = (beyond > 0.0f ? beyond : 0.0f) * 0.00032552084f;
        // Beyond three chunks the level is 3 whatever the distance, so the
        // rounding never sees a distance outside its range.
        level = beyond > 3.0f ? 3 : static_cast<int32_t>(MathCeilToUint(beyond));
    }
    const bool levelChanged = level != chunk->viewLevel;
    chunk->viewLevel = level;

    const bool wasFinest = (chunk->flags & kTrnChunkFinest) != 0;
    if (quality >= 2) {
        if (level == 0) {
            if (!(chunk->flags & kTrnChunkNear))
                chunk->flags |= kTrnChunkNearEntered;
            chunk->flags |= kTrnChunkNear | kTrnChunkFinest;
            *result = wasFinest ? 0 : 1;
        } else {
            chunk->flags &= ~(kTrnChunkNearEntered | kTrnChunkNear | kTrnChunkFinest);
            *result = wasFinest ? 1 : levelChanged ? 2 : 0;
        }
    } else {
        if (level == 0) {
            chunk->flags &= ~(kTrnChunkNearEntered | kTrnChunkNear);
            chunk->flags |= kTrnChunkFinest;
        } else {
            chunk->flags &= ~(kTrnChunkNearEntered | kTrnChunkNear | kTrnChunkFinest);
        }
        *result = levelChanged ? 2 : 0;
    }
}

// ---------------------------------------------------------------------------
// Program-wide switches.
// ---------------------------------------------------------------------------
void TrnSetLodDistanceFactor(CTerrain *terrain, float factor) {
    if (!(factor >= 0.1f))
        factor = 0.1f;
    MathFastRecip(&factor);
    g_lodInvFactor = factor;
    if (terrain) {
        ASSERT(terrain->reserved == 0);
        terrain->updateFlags |= kTrnUpdateRerate;
    }
}

float TrnGetLodInvFactor() {
    return g_lodInvFactor;
}

void TrnSetChunkBorders(CTerrain *terrain, uint32_t on) {
    terrain->chunkBorders = on ? 1 : 0;
}

void TrnToggleChunkBorders(CTerrain *terrain) {
    TrnSetChunkBorders(terrain, !terrain->chunkBorders);
}

void TrnChunkLodShutdown() {
    TrnChunkStitchShutdown();
}
