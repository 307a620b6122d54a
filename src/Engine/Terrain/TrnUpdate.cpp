// The terrain update: the window of chunks kept around the viewer, the tasks
// queued for chunks that enter it, dropped for chunks that leave it, and the
// scheduler that works the queue off within each frame's budget.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

// Caps the window at 2 * 12 + 1 = 25 chunks a side. TrnTerrainGetVisibleModels depends on it too:
// its mask array needs 25 rows, and bits 0 to 24 of a row fit one 32-bit word. A cap of 16 would
// ask for a shift by 32, which is undefined.
constexpr uint32_t kMaxRadius = 12;
// TrnTerrainSetView halves an index counted in these cells to get a chunk index, so two of them
// must make exactly one chunk side.
constexpr float kHalfChunk = 1536.0f;
constexpr float kJumpSquared = 1536.0f * 1536.0f;
// Urgencies count thousands of budget units, so this one gives a run 5,000,000. It also serves as
// a mark: Run and TrnTerrainWaitChunk test for this exact value, so no other urgency may share it.
constexpr uint32_t kUrgencyJump = 5000;
constexpr uint32_t kUrgencyNear = 10;
constexpr uint32_t kUrgencyIdle = 3;
// Release multiplies this by 1000. The product, 5,000,000,000, needs a TrnBudget wider than 32
// bits.
constexpr TrnBudget kUnlimited = 5000000;
constexpr uint32_t kQueuedAll = kTrnChunkBuildQueued | kTrnChunkDecimateQueued | kTrnChunkTextureQueued;
constexpr uint32_t kNeverSeen = 0xFFFFFFFFu;
constexpr GrFvf kOrdinaryFormat = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEX0;
// Three atlas layers, then the chunk's own coordinates.
constexpr GrFvf kNearFormat = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEX0 | (GR_FVF_TEX0 << 1) |
                              (GR_FVF_TEX0 << 2) | (GR_FVF_TEX0 << 3);
// Position and normal take 3 floats each and a texture coordinate pair takes 2: 3 + 3 + 2 = 8 for
// the ordinary record, 3 + 3 + 4 * 2 = 14 for the near one.
static_assert(sizeof(TrnVertex) == 8 * sizeof(float) && sizeof(TrnNearVertex) == 14 * sizeof(float),
              "the geoset formats describe the vertex records");

// Shared by all terrains. It is read in Rewindow, so a change shows when a viewer next crosses
// into another chunk, not at once.
uint32_t g_radiusScale = 1;

#define UPDATE_ASSERT(condition) ASSERTMSG(condition, "TrnUpdate")

#if VD_TEST_BUILD
// Belongs to the test that sets it; null turns tracing off.
CArray<TrnUpdateTraceEntry> *g_trace = nullptr;

void Trace(const TrnUpdateTraceEntry &entry) {
    if (g_trace)
        ArrayPush(g_trace, entry);
}
#endif


// All or nothing: on false the budget is untouched, and callers return before changing their task,
// so the same step can be tried again next run. A cost equal to the budget is still paid, leaving
// 0.
bool Pay(TrnBudget *budget, TrnBudget cost) {
    if (*budget < cost)
        return false;
    *budget -= cost;
    return true;
}

// A record exists from Activate on, but it has its position and neighbour links once build step 0
// has run. Accepts null, so lookups can be passed straight in.
bool Built(const TrnChunk *chunk) {
    return chunk && (chunk->flags & kTrnChunkBuilt);
}

TrnChunk *Chunk(CTerrain *t, uint32_t cx, uint32_t cy) {
    return TrnChunkTableGet(&t->chunks, cx, cy);
}

// Stamps the task with the current generation, so callers that want a separate batch must raise
// the generation first.
void Queue(CTerrain *t, uint32_t kind, uint32_t cx, uint32_t cy) {
    TrnTaskQueueAdd(&t->tasks, kind, t->update.generation, cx, cy);
}

void QueueDecimate(CTerrain *t) {
    TrnTaskQueueAddDecimate(&t->tasks, kTrnTaskDecimate, t->update.generation);
}

// Build, predecimate and texture for a chunk.
void QueueRebuild(CTerrain *t, TrnChunk *chunk) {
    // The flags mirror the queue: Activate and LevelRefresh read them to avoid queueing a task
    // twice, and Release reads them to know what to cancel.
    chunk->flags |= kQueuedAll;
    Queue(t, kTrnTaskBuild, chunk->cx, chunk->cy);
    Queue(t, kTrnTaskPredecimate, chunk->cx, chunk->cy);
    Queue(t, kTrnTaskTexture, chunk->cx, chunk->cy);
}

void QueueTexture(CTerrain *t, TrnChunk *chunk) {
    chunk->flags |= kTrnChunkTextureQueued;
    Queue(t, kTrnTaskTexture, chunk->cx, chunk->cy);
}

void JoinRefresh(CTerrain *t, TrnChunk *chunk) {
    // The flag stands for membership of the refresh list, which keeps a chunk from being listed
    // twice when a build, a stitch and a texture finish in the same batch.
    if (!Built(chunk) || (chunk->flags & kTrnChunkInRefresh))
        return;
    chunk->flags |= kTrnChunkInRefresh;
    ArrayPush(&t->update.refresh, TrnChunkCoord{chunk->cx, chunk->cy});
}

void JoinOutput(CTerrain *t, TrnChunk *chunk) {
    // This flag does double duty: it marks membership of the output list and tells the last phase
    // of RunDecimate that the index list is due.
    if (chunk->flags & kTrnChunkBuildIndices)
        return;
    chunk->flags |= kTrnChunkBuildIndices;
    ArrayPush(&t->update.output, TrnChunkCoord{chunk->cx, chunk->cy});
}

// Rectangles are half-open, so x0 == x1 already holds no chunk.
bool Empty(const TrnChunkRect &r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

// Takes signed coordinates so that -1, the mark for "no chunk" in the caches Release resets,
// matches no rectangle.
bool Holds(const TrnChunkRect &r, int32_t cx, int32_t cy) {
    return cx >= int32_t(r.x0) && cx < int32_t(r.x1) && cy >= int32_t(r.y0) && cy < int32_t(r.y1);
}

// The visitor gets null for a cell without a record. It may also create or release the record of
// the cell it stands on, as Activate and Release do.
template <typename Visit>
void Walk(CTerrain *t, const TrnChunkRect &r, Visit visit) {
    if (Empty(r))
        return;
    TrnChunkTableWalk(&t->chunks, r.x0, r.y0, r.x1, r.y1, visit);
}

// ---------------------------------------------------------------------------
// Window changes.
// ---------------------------------------------------------------------------
void Activate(CTerrain *t, const TrnChunkRect &r, uint32_t mode) {
    // Decimation works on lists for the whole terrain, so one task after the walk serves all the
    // chunks activated here.
    bool any = false;
    Walk(t, r, [&](uint32_t x, uint32_t y, TrnChunk *) {
        TrnChunk *chunk = TrnChunkTableGetOrCreate(&t->chunks, x, y);
        // The chunk still has its first set of tasks waiting; queueing again would build it twice.
        if (chunk->flags & kTrnChunkBuildQueued)
            return;
        chunk->cx = x;
        chunk->cy = y;
        QueueRebuild(t, chunk);
        // Bit 2 of the mode adds a relight, and bit 1 has build step 1 compute the node tables
        // again. Window changes pass 0 and get neither.
        if (mode & 2) {
            chunk->flags |= kTrnChunkLightQueued;
            Queue(t, kTrnTaskLight, x, y);
        }
        if (mode & 1)
            chunk->flags |= kTrnChunkNodeTables;
        any = true;
    });
    if (any)
        QueueDecimate(t);
}

// Declared ahead because Release has to drive a decimation to its end before it drops chunks.
bool Step(CTerrain *t, uint32_t kind, TrnBudget *budget);

void Release(CTerrain *t, const TrnChunkRect &r) {
    if (Empty(r))
        return;
    // TrnTaskQueueLowest brings q->current up to date. If a decimation is next it is run to its
    // end first, because its lists and cursors name chunks that may be about to go. The loop ends
    // when the finished task is popped and q->current moves on.
    TrnTaskQueue *q = &t->tasks;
    TrnTaskQueueLowest(q);
    while (q->current == kTrnTaskDecimate) {
        // Renewed for each pass. Each list entry costs at most 1000, so this pays for five million
        // entries.
        TrnBudget budget = TrnBudget{1000} * kUnlimited;
        Step(t, kTrnTaskDecimate, &budget);
    }
    TrnUpdateState &u = t->update;
    // Marks the cached vertices as nobody's. Otherwise a chunk later activated at the same
    // coordinates could be taken for the one they were made for.
    if (u.vertices && Holds(r, u.vertices->cx, u.vertices->cy))
        u.vertices->cx = u.vertices->cy = -1;
    if (Holds(r, t->tex.orders.cx, t->tex.orders.cy))
        t->tex.orders.cx = t->tex.orders.cy = -1;
    Walk(t, r, [&](uint32_t x, uint32_t y, TrnChunk *chunk) {
        if (!chunk)
            return;
        // A task under way has already traded its queued flag for kTrnChunkBuildHalf or
        // kTrnChunkTexturing, so the cancel loop below would miss it. It is taken off the head of
        // its queue instead.
        if (chunk->flags & kTrnChunkBuildHalf) {
            // Build step 1 is next for this very chunk: the head task is its.
            TrnTaskQueuePop(q, kTrnTaskBuild);
            chunk->flags &= ~kTrnChunkBuildHalf;
        } else if (chunk->flags & kTrnChunkTexturing) {
            TrnTexFreeWorkImages(&t->tex);
            TrnTaskQueuePop(q, kTrnTaskTexture);
            chunk->flags &= ~kTrnChunkTexturing;
        }
        const struct {
            uint32_t flag, kind;
        } queued[] = {{kTrnChunkBuildQueued, kTrnTaskBuild},
                      {kTrnChunkDecimateQueued, kTrnTaskPredecimate},
                      {kTrnChunkLightQueued, kTrnTaskLight},
                      {kTrnChunkTextureQueued, kTrnTaskTexture}};
        for (const auto &k : queued) {
            if (chunk->flags & k.flag) {
                TrnTaskQueueCancel(q, k.kind, x, y);
                chunk->flags &= ~k.flag;
            }
        }
        if (chunk->flags & kTrnChunkInRefresh) {
            // Fills the gap with the last entry, so the order of the list is not kept: removing A
            // from A, B, C leaves C, B.
            uint32_t i = 0;
            while (i < u.refresh.count && (u.refresh[i].cx != x || u.refresh[i].cy != y))
                ++i;
            UPDATE_ASSERT(i < u.refresh.count);
            if (i < u.refresh.count) {
                u.refresh[i] = u.refresh[u.refresh.count - 1];
                ArrayTruncate(&u.refresh, u.refresh.count - 1);
            }
            chunk->flags &= ~kTrnChunkInRefresh;
        }
        // Neighbours hold plain pointers to this record, so each must forget it before it is
        // released, along with any edge requests marked for that side. Side s ^ 1 is the side
        // facing s: 0 with 1, 2 with 3.
        for (uint32_t s = 0; s < 4; ++s) {
            TrnChunk *n = chunk->neighbours[s];
            if (Built(n) && n->neighbours[s ^ 1] == chunk) {
                n->neighbours[s ^ 1] = nullptr;
                n->edgesRequested &= uint8_t(~(1u << (s ^ 1)));
            }
        }
        TrnChunkTableRelease(&t->chunks, x, y);
    });
}

void Rewindow(CTerrain *t, int32_t cx, int32_t cy) {
    TrnUpdateState &u = t->update;
    // The cap applies after scaling: a radius of 8 at scale 2 becomes 12, not 16.
    uint32_t r = t->viewRadius * g_radiusScale;
    if (r > kMaxRadius)
        r = kMaxRadius;
    // Signed, because cx - r would wrap around in unsigned arithmetic near the left or top edge.
    // With cx = 1 and r = 4 on a wide enough map, -3 clamps to 0 and the exclusive end is 1 + 4 +
    // 1 = 6, giving columns 0 to 5.
    const int64_t ri = r;
    auto clampTo = [](int64_t v, uint32_t limit) {
        return uint32_t(v < 0 ? 0 : v > int64_t(limit) ? int64_t(limit) : v);
    };
    TrnChunkRect n{clampTo(cx - ri, t->chunksX), clampTo(cy - ri, t->chunksY), clampTo(cx + ri + 1, t->chunksX),
                   clampTo(cy + ri + 1, t->chunksY)};
    // A viewer far off the map has both edges clamped to the same border. All such windows become
    // one empty value, so moving about out there compares equal below and changes nothing.
    if (Empty(n))
        n = TrnChunkRect{0, 0, 0, 0};
    const TrnChunkRect o = u.window;
    if (n.x0 == o.x0 && n.y0 == o.y0 && n.x1 == o.x1 && n.y1 == o.y1)
        return;
    // Strips are cut when the windows share at least one chunk. Without that mx0 could pass mx1
    // below and the strips would no longer describe the difference. The first window takes the
    // other branch, as the old one is empty.
    const bool overlap = !Empty(o) && !Empty(n) && n.x0 < o.x1 && o.x0 < n.x1 && n.y0 < o.y1 && o.y0 < n.y1;
    if (!overlap) {
        Release(t, o);
        Activate(t, n, 0);
    } else {
        // The strips of one rectangle outside the other: full-height side
        // strips, then the top and bottom strips between them.
        auto strips = [](const TrnChunkRect &a, const TrnChunkRect &b, auto each) {
            // Moving from (0,0)-(5,5) to (1,1)-(6,6) releases (0,0)-(1,5) and (1,0)-(5,1): 5 + 4 =
            // 9 chunks, which is 25 less the 16 kept. Limiting the last two strips to mx0..mx1
            // keeps a corner chunk from being visited twice.
            const uint32_t mx0 = a.x0 > b.x0 ? a.x0 : b.x0, mx1 = a.x1 < b.x1 ? a.x1 : b.x1;
            if (a.x0 < b.x0)
                each(TrnChunkRect{a.x0, a.y0, b.x0, a.y1});
            if (a.x1 > b.x1)
                each(TrnChunkRect{b.x1, a.y0, a.x1, a.y1});
            if (a.y0 < b.y0)
                each(TrnChunkRect{mx0, a.y0, mx1, b.y0});
            if (a.y1 > b.y1)
                each(TrnChunkRect{mx0, b.y1, mx1, a.y1});
        };
        strips(o, n, [&](const TrnChunkRect &s) { Release(t, s); });
        strips(n, o, [&](const TrnChunkRect &s) { Activate(t, s, 0); });
    }
    u.window = n;
}

void Retexture(CTerrain *t, const TrnChunkRect &r, uint32_t mode) {
    // Chunks not yet built are passed over: the tasks queued when they were activated already
    // include a texture.
    bool built = false;
    Walk(t, r, [&](uint32_t x, uint32_t y, TrnChunk *chunk) {
        if (!Built(chunk))
            return;
        if (mode & 2)
            Queue(t, kTrnTaskLight, x, y);
        // Mode bit 1 asks for new geometry, but just for near chunks; ordinary ones get by with a
        // new texture.
        if ((mode & 1) && (chunk->flags & kTrnChunkNear) && !(chunk->flags & kTrnChunkBuildQueued)) {
            QueueRebuild(t, chunk);
            built = true;
        } else if (!(chunk->flags & kTrnChunkTextureQueued)) {
            QueueTexture(t, chunk);
        }
    });
    if (built)
        QueueDecimate(t);
}

void LevelRefresh(CTerrain *t) {
    // Cleared before the walk, so the request is served once even when it is found at both places
    // in Run that test it.
    t->updateFlags &= ~kTrnUpdateRerate;
    bool any = false;
    Walk(t, t->update.window, [&](uint32_t x, uint32_t y, TrnChunk *chunk) {
        if (!Built(chunk))
            return;
        any = true;
        // The answer picks the work: 1 rebuilds the chunk, 2 renews the texture, anything else
        // needs neither.
        uint32_t answer = 0;
        TrnChunkUpdateViewLevel(chunk, t, t->update.viewer, &answer);
#if VD_TEST_BUILD
        Trace(TrnUpdateTraceEntry{1, 0, x, y, answer, chunk->flags, 0, 0, 0});
#endif
        if (answer == 1 && !(chunk->flags & kTrnChunkBuildQueued))
            QueueRebuild(t, chunk);
        else if (answer == 2 && !(chunk->flags & kTrnChunkTextureQueued))
            QueueTexture(t, chunk);
        // QueueRebuild has set this flag already, so a rebuilt chunk does not get a second
        // predecimate task. Every other built chunk is measured again for the new viewer position.
        if (!(chunk->flags & kTrnChunkDecimateQueued)) {
            chunk->flags |= kTrnChunkDecimateQueued;
            Queue(t, kTrnTaskPredecimate, x, y);
        }
    });
    if (any)
        QueueDecimate(t);
}

void CommitRefresh(CTerrain *t) {
    CArray<TrnChunkCoord> &list = t->update.refresh;
    for (uint32_t i = 0; i < list.count; ++i) {
        TrnChunk *chunk = Chunk(t, list[i].cx, list[i].cy);
        UPDATE_ASSERT(Built(chunk) && (chunk->flags & kTrnChunkInRefresh));
        if (chunk)
            TrnChunkCommitGeometry(chunk, t);
    }
    ArrayTruncate(&list, 0);
}

// ---------------------------------------------------------------------------
// Task steps: each returns false when its cost is beyond the budget.
// ---------------------------------------------------------------------------
void LinkNeighbours(CTerrain *t, TrnChunk *chunk) {
    // Sides are left, right, up and down a row. The pairs differ in the lowest bit alone, which is
    // what makes s ^ 1 the opposite side here and in Release.
    static constexpr int32_t kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, -1, 1};
    for (uint32_t s = 0; s < 4; ++s) {
        chunk->neighbours[s] = nullptr;
        const int64_t nx = int64_t(chunk->cx) + kDx[s], ny = int64_t(chunk->cy) + kDy[s];
        if (nx < 0 || ny < 0 || nx >= int64_t(t->chunksX) || ny >= int64_t(t->chunksY))
            continue;
        TrnChunk *n = Chunk(t, uint32_t(nx), uint32_t(ny));
        if (!Built(n))
            continue;
        // The link is made from both ends, by whichever chunk of the pair is built later, since
        // the earlier one found no built neighbour on that side.
        chunk->neighbours[s] = n;
        n->neighbours[s ^ 1] = chunk;
        // Requests may have been recorded on either side before the link existed. Marking them now
        // lets each chunk know that the other is asking for its edge.
        if (chunk->edgeRequests[s].count)
            n->edgesRequested |= uint8_t(1u << (s ^ 1));
        if (n->edgeRequests[s ^ 1].count)
            chunk->edgesRequested |= uint8_t(1u << s);
    }
}

bool BuildStep(CTerrain *t, ITerrain::BuildTask *task, TrnBudget *budget) {
    TrnUpdateState &u = t->update;
    TrnChunk *chunk = Chunk(t, task->cx, task->cy);
    UPDATE_ASSERT(chunk);
    if (!chunk) {
        TrnTaskQueuePop(&t->tasks, kTrnTaskBuild);
        return true;
    }
    // Read before step 0 updates the view level, which may change the flag. So a first build is
    // priced by the old flag, while the choice of vertices below reads the flag afresh.
    const bool nearDetail = (chunk->flags & kTrnChunkNear) != 0;
    if (task->step == 0) {
        if (!Pay(budget, nearDetail ? 1000 : 120))
            return false;
        // Done on the first build alone; a rebuild keeps its place, links and corner heights. The
        // built flag comes last, as other code takes it to mean that all of this is in place.
        if (!(chunk->flags & kTrnChunkBuilt)) {
            TrnChunkSetPosition(chunk, task->cx, task->cy, t->rect);
            LinkNeighbours(t, chunk);
            // Adjoining chunks share their border samples, so the far corners lie kTrnChunkCells
            // on, not one less. The height map therefore has to answer for one column and row past
            // the last cell.
            const uint32_t c0 = task->cx * kTrnChunkCells, r0 = task->cy * kTrnChunkCells;
            const float corners[4] = {*TrnTiledMapAt(&t->maps.heights, c0, r0),
                                      *TrnTiledMapAt(&t->maps.heights, c0 + kTrnChunkCells, r0),
                                      *TrnTiledMapAt(&t->maps.heights, c0, r0 + kTrnChunkCells),
                                      *TrnTiledMapAt(&t->maps.heights, c0 + kTrnChunkCells, r0 + kTrnChunkCells)};
            TrnChunkSetCornerHeights(chunk, corners);
            uint32_t answer = 0;
            TrnChunkUpdateViewLevel(chunk, t, u.viewer, &answer);
            chunk->flags |= kTrnChunkBuilt;
        }
        if (chunk->flags & kTrnChunkNear)
            TrnChunkBuildNearVertices(&u.nearVertices, t, task->cx, task->cy);
        else
            TrnChunkBuildVertexArray(u.vertices, t, task->cx, task->cy);
        // Swapping the flags lets the chunk be queued for another build from here on, and tells
        // Release that the task at the head is this one, half done.
        chunk->flags = (chunk->flags & ~kTrnChunkBuildQueued) | kTrnChunkBuildHalf;
        task->step = 1;
        return true;
    }
    UPDATE_ASSERT(task->step == 1);
    const bool tables = (chunk->flags & kTrnChunkNodeTables) != 0;
    // The tables dominate the price: an ordinary chunk costs 970 with them and 100 without, a near
    // one 1000 and 130. No step costs more than 1000, one unit of a run.
    const TrnBudget cost = tables ? (nearDetail ? 1000 : 970) : (nearDetail ? 130 : 100);
    if (!Pay(budget, cost))
        return false;
    if (tables) {
        TrnChunkComputeNodeError(t, chunk);
        TrnChunkComputeNodeLowest(t, chunk);
        chunk->flags &= ~kTrnChunkNodeTables;
    }
    HGrGeoset geoset = nullptr;
    // There is one near vertex buffer for the whole terrain, filled in step 0 and freed here. If
    // it is null, the chunk falls back to an ordinary geoset.
    if (nearDetail && u.nearVertices) {
        uint16_t indices[kTrnNearIndices];
        TrnChunkBuildNearIndices(indices);
        geoset = GrGeosetCreate(kTrnNearVertices, kNearFormat, u.nearVertices, kTrnNearIndices, indices, 0);
        TrnChunkFreeNearVertices(&u.nearVertices);
    } else {
        // Asked for again through the cache, because no pointer is kept from step 0. The geoset is
        // made without indices; the list is built in the last phase of RunDecimate.
        const TrnVertex *vertices = TrnChunkBuildVertexArray(u.vertices, t, task->cx, task->cy);
        geoset = GrGeosetCreate(kTrnVertices, kOrdinaryFormat, vertices, 0, nullptr, 0);
    }
    // The close gives up this function's own handle, so the chunk must hold a reference of its
    // own. If creation failed, the chunk still joins the refresh and the task is still popped;
    // there is no retry.
    if (geoset) {
        TrnChunkSetPendingGeoset(chunk, geoset);
        HandleClose(HandleOf(geoset));
    }
    chunk->flags = (chunk->flags & ~kTrnChunkBuildHalf) | kTrnChunkSelectionChanged;
    JoinRefresh(t, chunk);
    TrnTaskQueuePop(&t->tasks, kTrnTaskBuild);
    return true;
}

bool PredecimateStep(CTerrain *t, const TrnChunkTask *task, TrnBudget *budget) {
    // Paid even if the chunk has gone since; the task is then simply popped.
    if (!Pay(budget, 45))
        return false;
    TrnChunk *chunk = Chunk(t, task->cx, task->cy);
    if (Built(chunk)) {
        chunk->flags &= ~kTrnChunkDecimateQueued;
        // The update is handed the rebuild list that the decimation works through, so a batch's
        // predecimate tasks have to run ahead of its decimate task.
        TrnChunkLodUpdate(chunk, t->update.viewer, &t->update.rebuild);
    }
    TrnTaskQueuePop(&t->tasks, kTrnTaskPredecimate);
    return true;
}

TrnBudget LeafCost(const TrnChunk *chunk) {
    // Fixed point with 10 fraction bits: about 1.4 per count of the stamp plus 200. A stamp of 100
    // gives (143300 + 204800) >> 10 = 339. From 572 up the cap of 1000 holds, so even a run of one
    // unit can afford any chunk.
    const TrnBudget cost = (TrnBudget(chunk->selection.stamp) * 1433 + 204800) >> 10;
    return cost < 1000 ? cost : 1000;
}

bool RunDecimate(CTerrain *t, TrnBudget *budget) {
    // Works in three phases: stitch the chunks, settle the edges between them, build index lists.
    // The state and the cursors outlive the call, so a run that runs short resumes at the very
    // entry it could not pay for. With budget left, one call passes through all the phases.
    TrnUpdateState &u = t->update;
    auto *task = static_cast<ITerrain::DecimateTask *>(TrnTaskQueueHead(&t->tasks, kTrnTaskDecimate));
    UPDATE_ASSERT(task && task->state <= 2);
    if (!task)
        return false;
    if (task->state == 0) {
        for (; u.rebuildCursor < u.rebuild.count; ++u.rebuildCursor) {
            // Copied, not referenced: the stitch is given the same list and may add to it, which
            // can move the storage. The loop reads the count afresh each time for the same reason.
            const TrnChunkCoord at = u.rebuild[u.rebuildCursor];
            TrnChunk *chunk = Chunk(t, at.cx, at.cy);
            if (!Built(chunk))
                continue;
            if (!Pay(budget, LeafCost(chunk)))
                return false;
            TrnChunkStitch(chunk, t->chunksX, t->chunksY, &u.rebuild, &u.edgeWork);
            TrnChunkScheduleEdgeRequests(chunk, &u.edgeWork);
            JoinOutput(t, chunk);
            JoinRefresh(t, chunk);
        }
        task->state = u.edgeWork.count ? 1 : 2;
    }
    if (task->state == 1) {
        for (; u.edgeCursor < u.edgeWork.count; ++u.edgeCursor) {
            // A copy again, since applying requests is given this list as well and may add further
            // edges to settle.
            const TrnEdgeWork work = u.edgeWork[u.edgeCursor];
            TrnChunk *chunk = Chunk(t, work.cx, work.cy);
            if (!Built(chunk))
                continue;
            TrnChunk *target = chunk->neighbours[work.side];
            if (!Built(target)) {
                // Nothing to split: only the queued mark goes.
                TrnChunkApplyEdgeRequests(chunk, t->chunksX, t->chunksY, nullptr, work.side, &u.edgeWork);
                continue;
            }
            if (!Pay(budget, 5))
                return false;
            TrnChunkApplyEdgeRequests(chunk, t->chunksX, t->chunksY, target, work.side, &u.edgeWork);
            JoinOutput(t, target);
            JoinRefresh(t, target);
        }
        task->state = 2;
    }
    for (; u.outputCursor < u.output.count; ++u.outputCursor) {
        const TrnChunkCoord at = u.output[u.outputCursor];
        TrnChunk *chunk = Chunk(t, at.cx, at.cy);
        if (!Built(chunk))
            continue;
        const TrnBudget cost = TrnBudget(chunk->selection.stamp) + 100;
        if (!Pay(budget, cost < 1000 ? cost : 1000))
            return false;
        // The flag is tested again in case the list has been built since the chunk was put in the
        // output.
        if (chunk->flags & kTrnChunkBuildIndices)
            TrnChunkBuildIndexList(chunk);
    }
    // Lists and cursors must be reset together. A cursor left behind would make the next
    // decimation skip its first entries.
    ArrayTruncate(&u.rebuild, 0);
    ArrayTruncate(&u.edgeWork, 0);
    ArrayTruncate(&u.output, 0);
    u.rebuildCursor = u.edgeCursor = u.outputCursor = 0;
    TrnTaskQueuePop(&t->tasks, kTrnTaskDecimate);
    return true;
}

bool LightStep(CTerrain *t, const TrnChunkTask *task, TrnBudget *budget) {
    if (!Pay(budget, 1000))
        return false;
    TrnChunk *chunk = Chunk(t, task->cx, task->cy);
    if (Built(chunk)) {
        // The lighting flag is up just while the relight runs, where code called from it can see
        // which chunk is being lit.
        chunk->flags = (chunk->flags & ~kTrnChunkLightQueued) | kTrnChunkLighting;
        const uint32_t c0 = task->cx * kTrnChunkCells, r0 = task->cy * kTrnChunkCells;
        TrnTerrainRelight(t, c0, r0, c0 + kTrnGridSide, r0 + kTrnGridSide);
        chunk->flags &= ~kTrnChunkLighting;
    }
    TrnTaskQueuePop(&t->tasks, kTrnTaskLight);
    return true;
}

bool TextureStep(CTerrain *t, ITerrain::TextureTask *task, TrnBudget *budget) {
    TrnChunk *chunk = Chunk(t, task->cx, task->cy);
    UPDATE_ASSERT(task->step <= 5);
    if (task->step == 0) {
        if (!Built(chunk)) {
            TrnTaskQueuePop(&t->tasks, kTrnTaskTexture);
            return true;
        }
        // The level is fixed when texturing starts, so it stays the same through the later steps
        // even if the view level moves on.
        chunk->textureLevel = chunk->viewLevel;
        chunk->flags = (chunk->flags & ~kTrnChunkTextureQueued) | kTrnChunkTexturing;
        TrnTexCornerOrders(&t->tex, t, task->cx, task->cy);
        task->step = 1;
        return true;
    }
    if (!chunk) {
        // Released while texturing: its work images are not for anyone.
        TrnTexFreeWorkImages(&t->tex);
        TrnTaskQueuePop(&t->tasks, kTrnTaskTexture);
        return true;
    }
    // The steps work on a copy. It is written back whether or not they succeed, so progress inside
    // a step survives a run that ends early. The shadow step, once paid, moves it to step 2 with
    // progress 0; unpaid, it leaves step 1 to be tried again.
    TrnTexTask work{task->cx, task->cy, task->step, task->progress};
    int done = 0;
    switch (task->step) {
    case 1: done = TrnTexShadowStep(t, &work, budget); break;
    case 2: done = TrnTexLightStep(t, &work, budget); break;
    case 3: done = TrnTexCompositeStep(t, &work, budget); break;
    case 4: done = TrnTexCompositeMips(t, &work, budget); break;
    default:
        done = (chunk->flags & kTrnChunkNear) ? TrnTexFinishAtlas(t, &work, budget)
                                              : TrnTexFinishComposite(t, &work, budget);
        // Returns without writing back, because the task has been popped and must not be touched
        // any more.
        if (done) {
            JoinRefresh(t, chunk);
            chunk->flags &= ~kTrnChunkTexturing;
            TrnTaskQueuePop(&t->tasks, kTrnTaskTexture);
            return true;
        }
        break;
    }
    task->step = work.step;
    task->progress = work.stepProgress;
    return done != 0;
}

// The head task of the kind takes its next step.
bool Step(CTerrain *t, uint32_t kind, TrnBudget *budget) {
    TrnTaskHead *head = TrnTaskQueueHead(&t->tasks, kind);
#if VD_TEST_BUILD
    // The cost field holds the starting budget until the step is over, when the remaining budget
    // is taken from it. Everything about the task is read beforehand, as the step may pop it.
    TrnUpdateTraceEntry entry{0, kind, 0, 0, 0, 0, 0, 0, *budget};
    const uint32_t before = t->tasks.queues[kind].count;
    if (kind == kTrnTaskDecimate) {
        entry.step = static_cast<ITerrain::DecimateTask *>(head)->state;
    } else {
        const auto *chunkTask = static_cast<const TrnChunkTask *>(head);
        entry.cx = chunkTask->cx;
        entry.cy = chunkTask->cy;
        if (kind == kTrnTaskBuild)
            entry.step = static_cast<ITerrain::BuildTask *>(head)->step;
        if (kind == kTrnTaskTexture)
            entry.step = static_cast<ITerrain::TextureTask *>(head)->step;
        const TrnChunk *chunk = Chunk(t, entry.cx, entry.cy);
        entry.flags = chunk ? chunk->flags : 0;
    }
#endif
    bool ok = false;
    switch (kind) {
    case kTrnTaskBuild: ok = BuildStep(t, static_cast<ITerrain::BuildTask *>(head), budget); break;
    case kTrnTaskPredecimate: ok = PredecimateStep(t, static_cast<TrnChunkTask *>(head), budget); break;
    case kTrnTaskDecimate: ok = RunDecimate(t, budget); break;
    case kTrnTaskLight: ok = LightStep(t, static_cast<TrnChunkTask *>(head), budget); break;
    default: ok = TextureStep(t, static_cast<ITerrain::TextureTask *>(head), budget); break;
    }
#if VD_TEST_BUILD
    entry.ok = ok;
    entry.popped = t->tasks.queues[kind].count < before;
    entry.cost = entry.cost - *budget;
    Trace(entry);
#endif
    return ok;
}

// One scheduler run with V units (0: the budget level or the urgency);
// whether any step was done.
bool Run(CTerrain *t, uint32_t v) {
    TrnUpdateState &u = t->update;
    TrnTaskQueue *q = &t->tasks;
    if (t->updateFlags & kTrnUpdateSuspended)
        return false;
    // With an empty queue the new ratings can be worked out at once. With work pending they wait
    // until the lowest generation changes, further down.
    if (q->total == 0 && (t->updateFlags & kTrnUpdateRerate))
        LevelRefresh(t);
    // The larger of the two counts: budget level 3000 with urgency 10 gives 3000 units, a budget
    // of 3,000,000.
    const uint32_t units = v ? v : (u.levelValue > u.urgency ? u.levelValue : u.urgency);
    TrnBudget budget = TrnBudget{1000} * units;
    // Near urgency fades by one a run, from 10 down to 3, while a jump drops straight to 3. This
    // happens in runs with an explicit v too.
    u.urgency = u.urgency == kUrgencyJump ? kUrgencyIdle : (u.urgency > kUrgencyIdle ? u.urgency - 1 : kUrgencyIdle);
    if (budget <= 0)
        return false;
    bool progress = false;
    for (;;) {
        const uint32_t lowest = TrnTaskQueueLowest(q);
        // A new lowest generation means that the batch before it is done, so its finished geometry
        // is committed together before the next batch starts.
        if (lowest != u.lastLowest) {
            CommitRefresh(t);
            u.lastLowest = lowest;
            if (t->updateFlags & kTrnUpdateRerate) {
                LevelRefresh(t);
                // Called for its effect on q->current, which may be out of date now that the
                // refresh has queued tasks.
                TrnTaskQueueLowest(q);
            }
        }
        const uint32_t kind = q->current;
        if (kind == kTrnTaskNone)
            break;
        const bool ok = Step(t, kind, &budget);
        progress = progress || ok;
        // With nothing queued, no task carries an older generation and the count can restart.
        // Forgetting the last lowest keeps a new batch with the same number from passing for the
        // one just finished.
        if (q->total == 0) {
            u.generation = 0;
            u.lastLowest = kNeverSeen;
        }
        // A step that cannot be paid for ends the run instead of giving way to a cheaper one,
        // which keeps the order of the work.
        if (!ok || budget < 1)
            break;
    }
    return progress;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life.
// ---------------------------------------------------------------------------
void TrnUpdateInit(CTerrain *terrain) {
    TrnTaskQueueInit(&terrain->tasks);
    terrain->update.vertices = new TrnVertexCache;
}

void TrnUpdateDestroy(CTerrain *terrain) {
    TrnUpdateState &u = terrain->update;
    TrnTaskQueueDestroy(&terrain->tasks);
    ArrayDestroy(&u.refresh);
    ArrayDestroy(&u.output);
    ArrayDestroy(&u.edgeWork);
    ArrayDestroy(&u.rebuild);
    delete u.vertices;
    u.vertices = nullptr;
    TrnChunkFreeNearVertices(&u.nearVertices);
}

// ---------------------------------------------------------------------------
// The map's calls.
// ---------------------------------------------------------------------------
void TrnTerrainSetView(CTerrain *terrain, const Vec3 &viewer, const uint32_t view[3], uint32_t runTasks) {
    ASSERT(terrain && terrain->reserved == 0);
    CTerrain *t = terrain;
    TrnUpdateState &u = t->update;
    // 1. Whether the viewer's own neighbourhood changes detail.
    const double fx = std::floor((double(viewer.x) - t->rect[0]) / kHalfChunk);
    // Rows count downwards from the top edge, rect[3], so y is flipped. Rounding down matters left
    // of or above the map: -100 / 1536 becomes cell -1, where a plain cast would give 0.
    const double fy = std::floor((double(t->rect[3]) - viewer.y) / kHalfChunk);
    const int64_t hx = int64_t(fx), hy = int64_t(fy);
    // The shift rounds down as well, so -1 stays -1, where a division by 2 would give chunk 0.
    const int64_t vx = hx >> 1, vy = hy >> 1;
    static constexpr int32_t kOffsets[4][4][2] = {{{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},
                                                   {{0, -1}, {1, -1}, {1, 0}, {0, 0}},
                                                   {{-1, 0}, {-1, 1}, {0, 1}, {0, 0}},
                                                   {{1, 0}, {0, 1}, {1, 1}, {0, 0}}};
    // Picks the viewer's own chunk and the three nearest to its quarter of it. For hx = 5, hy = 2
    // the chunk is (2, 1) and the quadrant 1, the upper right, so (2, 0), (3, 0), (3, 1) and (2,
    // 1) are checked.
    const uint32_t quadrant = uint32_t(hx & 1) + 2 * uint32_t(hy & 1);
    bool nearChanging = false;
    for (const auto &o : kOffsets[quadrant]) {
        const int64_t x = vx + o[0], y = vy + o[1];
        if (x < 0 || y < 0 || x >= int64_t(t->chunksX) || y >= int64_t(t->chunksY))
            continue;
        const TrnChunk *chunk = Chunk(t, uint32_t(x), uint32_t(y));
        if (chunk && (chunk->flags & kTrnChunkNearEntered))
            nearChanging = true;
    }
    t->updateFlags = nearChanging ? t->updateFlags | kTrnUpdateNearChanging : t->updateFlags & ~kTrnUpdateNearChanging;
    // 2. Urgency.
    const float dx = viewer.x - u.viewer.x, dy = viewer.y - u.viewer.y;
    // Measured from the viewer of the last call, so it has to come before u.viewer is replaced in
    // part 4.
    const uint32_t urgency = dx * dx + dy * dy > kJumpSquared ? kUrgencyJump : nearChanging ? kUrgencyNear : kUrgencyIdle;
    // The last call ran no tasks, so its urgency has not been spent. Keeping the larger value
    // stops a jump from being lost to a small move right after it.
    if (t->updateFlags & kTrnUpdateAccumulate) {
        u.urgency = urgency > u.urgency ? urgency : u.urgency;
        t->updateFlags &= ~kTrnUpdateAccumulate;
    } else {
        u.urgency = urgency;
    }
    if (!runTasks)
        t->updateFlags |= kTrnUpdateAccumulate;
    // 3. A new half-chunk cell: new generation, perhaps a new window.
    const int32_t hx32 = int32_t(hx), hy32 = int32_t(hy);
    if (hx32 != u.halfX || hy32 != u.halfY) {
        u.halfX = hx32;
        u.halfY = hy32;
        ++u.generation;
        const int32_t cx = int32_t(std::floor((double(viewer.x) - t->rect[0]) / kTrnChunkSide));
        const int32_t cy = int32_t(std::floor((double(t->rect[3]) - viewer.y) / kTrnChunkSide));
        if (cx != u.chunkX || cy != u.chunkY) {
            u.chunkX = cx;
            u.chunkY = cy;
            Rewindow(t, cx, cy);
        }
        // Left for Run to act on, since the ratings use u.viewer, which still holds the old
        // position here.
        t->updateFlags |= kTrnUpdateRerate;
    }
    // 4.
    u.viewer = viewer;
    for (int i = 0; i < 3; ++i)
        u.view[i] = view ? view[i] : 0;
    if (runTasks)
        Run(t, 0);
}

void TrnTerrainGetVisibleModels(CTerrain *terrain, const uint32_t *masks, int32_t maskX, int32_t maskY,
                                CArray<HGrModel> *out) {
    ASSERT(terrain && terrain->reserved == 0 && out);
    CTerrain *t = terrain;
    const TrnChunkRect &w = t->update.window;
    if (Empty(w))
        return;
    // Room for two models a chunk, the main one and the border: at most 2 * 25 * 25 = 1250.
    ArrayGrow(out, out->count + 2 * (w.x1 - w.x0) * (w.y1 - w.y0), out->count);
    Walk(t, w, [&](uint32_t x, uint32_t y, TrnChunk *chunk) {
        if (!Built(chunk))
            return;
        if (masks) {
            // Row y - maskY picks the word and x - maskX the bit: with maskX = 10, chunk column 13
            // is bit 3. Chunks outside the mask's 25 by 25 cells are left out, and null masks let
            // every built chunk through.
            const int64_t row = int64_t(y) - maskY;
            const int64_t bit = int64_t(x) - maskX;
            if (row < 0 || row > 2 * int64_t(kMaxRadius) || bit < 0 || bit > 2 * int64_t(kMaxRadius) ||
                !(masks[row] & (1u << bit)))
                return;
        }
        // Runs for chunks that pass the mask, so border models of masked-out chunks cost nothing
        // here.
        TrnChunkBuildBorderModel(chunk, t);
        if (chunk->model)
            ArrayPush(out, chunk->model);
        if (chunk->borderModel)
            ArrayPush(out, chunk->borderModel);
    });
}

void TrnTerrainEnable(CTerrain *terrain, uint32_t on) {
    ASSERT(terrain);
    // Suspending stops the scheduler, not the bookkeeping: TrnTerrainSetView still moves the
    // window, and the tasks stay queued until work resumes.
    terrain->updateFlags =
        on ? terrain->updateFlags & ~kTrnUpdateSuspended : terrain->updateFlags | kTrnUpdateSuspended;
}

void TrnTerrainSetBudgetLevel(CTerrain *terrain, uint32_t level) {
    ASSERT(terrain);
    // Counted in units of 1000, like the urgencies. The highest urgency is 5000, so at levels 1
    // and 2 urgency no longer adds anything.
    static constexpr uint32_t kLevels[3] = {3000, 5000, 5000000};
    ASSERTMSG(level <= 2, "terrain budget level 0..2");
    terrain->update.levelValue = kLevels[level <= 2 ? level : 2];
}

void TrnSetRadiusScale(uint32_t n) {
    g_radiusScale = n ? n : 1;
}

// ---------------------------------------------------------------------------
// The texture context's and the queries' calls.
// ---------------------------------------------------------------------------
void TrnTerrainFinishWork(CTerrain *terrain) {
    ASSERT(terrain);
    // A single run with a budget of 5,000,000, whatever the budget level. It does nothing while
    // the terrain is suspended.
    if (terrain->tasks.total)
        Run(terrain, 5000);
}

void TrnTerrainRequeue(CTerrain *terrain, const TrnChunkRect &rect, uint32_t mode) {
    ASSERT(terrain);
    ++terrain->update.generation;
    Retexture(terrain, rect, mode);
}

void TrnTerrainRequeueBand(CTerrain *terrain, const TrnChunkRect &rect, uint32_t mode) {
    ASSERT(terrain);
    ++terrain->update.generation;
    Activate(terrain, rect, mode);
    const TrnChunkRect &w = terrain->update.window;
    // The two columns to the right of the rectangle, cut to the window. For (3,2)-(5,6) that is
    // (5,2)-(7,6), or (5,2)-(6,6) if the window ends at column 6. Their near chunks are rebuilt
    // and the others retextured.
    TrnChunkRect band{rect.x1, rect.y0, rect.x1 + 2, rect.y1};
    band.x0 = band.x0 > w.x0 ? band.x0 : w.x0;
    band.y0 = band.y0 > w.y0 ? band.y0 : w.y0;
    band.x1 = band.x1 < w.x1 ? band.x1 : w.x1;
    band.y1 = band.y1 < w.y1 ? band.y1 : w.y1;
    if (!Empty(band))
        Retexture(terrain, band, 1);
}

void TrnTerrainWaitChunk(CTerrain *terrain, uint32_t cx, uint32_t cy, uint32_t v) {
    ASSERT(terrain);
    CTerrain *t = terrain;
    // Run refuses to work while suspended, so the flag is lifted for the wait and put back at the
    // end, leaving the caller's setting as it was.
    const uint32_t suspended = t->updateFlags & kTrnUpdateSuspended;
    t->updateFlags &= ~kTrnUpdateSuspended;
    // After a jump, one large run is made without looking at whether the chunk is shown.
    if (t->update.urgency == kUrgencyJump) {
        Run(t, 5000);
    } else {
        for (;;) {
            const TrnChunk *chunk = Chunk(t, cx, cy);
            if (chunk && !(chunk->flags & kTrnChunkNotShown))
                break;
            // With nothing queued, or nothing the budget affords, nothing
            // could ever show it: waiting longer would spin.
            if (t->tasks.total == 0 || !Run(t, v)) {
                if (!t->update.waitLogged) {
                    t->update.waitLogged = 1;
                    LogPrintf(1, "Terrain: chunk (%u, %u) waited on with no work queued", cx, cy);
                }
                break;
            }
        }
    }
    t->updateFlags |= suspended;
}

#if VD_TEST_BUILD
void TrnUpdateTraceForTest(CArray<TrnUpdateTraceEntry> *trace) {
    g_trace = trace;
}
#endif
