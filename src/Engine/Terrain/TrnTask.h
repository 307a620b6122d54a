// The terrain's queue of small deferred tasks.
//
// Work too slow to do at once (building a chunk, its node tables, choosing
// its detail, lighting and texturing it) waits here as task records, one
// first-in first-out queue per kind, and the terrain update works it off a
// little at a time. Every task carries the update's generation stamp from
// when it was queued; the queue names the kind to run next: all tasks of the
// oldest stamp first, among them kind by kind in index order.
//
// Thread rules: the map's thread only; no locks.
#pragma once

#include <cstdint>

#include "Base/rtl/List.h"
#include "Base/rtl/Pool.h"

// Task kinds in run order among equal stamps; kTrnTaskNone: none current.
enum : uint32_t {
    kTrnTaskBuild = 0,
    kTrnTaskPredecimate = 1,
    kTrnTaskDecimate = 2,
    kTrnTaskLight = 3,
    kTrnTaskTexture = 4,
    kTrnTaskKinds = 5,
    kTrnTaskNone = 5,
};

// The head every task record starts with.
struct TrnTaskHead {
    uint32_t priority;  // the generation stamp when queued
    CListLink link;
};

// The head of the tasks that work on one chunk.
struct TrnChunkTask : TrnTaskHead {
    uint32_t cx, cy;
};

// The record types; their names tag the pools' memory.
namespace ITerrain {
struct BuildTask : TrnChunkTask {
    uint32_t step;  // 0 or 1
};
struct PredecimateTask : TrnChunkTask {};
struct DecimateTask : TrnTaskHead {
    uint32_t state;  // 0, 1, 2
};
struct LightTask : TrnChunkTask {};
struct TextureTask : TrnChunkTask {
    uint32_t step;      // 0..5
    uint32_t progress;  // progress inside the step
};
}  // namespace ITerrain

struct TrnTaskList {
    CList<TrnTaskHead> tasks;
    uint32_t count = 0;
    uint32_t headPriority = 0;  // the oldest task's priority, 0 when empty
};

struct TrnTaskQueue {
    TrnTaskList queues[kTrnTaskKinds];
    TNodePool<ITerrain::BuildTask> buildPool;
    TNodePool<ITerrain::PredecimateTask> predecimatePool;
    TNodePool<ITerrain::DecimateTask> decimatePool;
    TNodePool<ITerrain::LightTask> lightPool;
    TNodePool<ITerrain::TextureTask> texturePool;
    uint32_t lowest = 0;              // the current lowest priority
    uint32_t current = kTrnTaskNone;  // the kind to run; kTrnTaskNone: recompute
    uint32_t total = 0;               // tasks in all queues
};

void TrnTaskQueueInit(TrnTaskQueue *queue);
// Frees every queued task; the queue is empty and may be initialised again.
void TrnTaskQueueDestroy(TrnTaskQueue *queue);
// Appends a task for chunk (cx, cy); kind Build, Predecimate, Light or
// Texture (any other kind is a failed assertion).
void TrnTaskQueueAdd(TrnTaskQueue *queue, uint32_t kind, uint32_t priority, uint32_t cx, uint32_t cy);
// Appends a decimate task in state 0 (kind must be Decimate); returns the
// new total.
uint32_t TrnTaskQueueAddDecimate(TrnTaskQueue *queue, uint32_t kind, uint32_t priority);
// The oldest task of the kind, or null; the scheduler advances its step in
// place.
TrnTaskHead *TrnTaskQueueHead(TrnTaskQueue *queue, uint32_t kind);
// Drops the oldest task of the kind, if any, and moves the current kind on
// when that queue ran out of tasks of the lowest stamp.
void TrnTaskQueuePop(TrnTaskQueue *queue, uint32_t kind);
// Drops every task of the kind's queue for chunk (cx, cy).
void TrnTaskQueueCancel(TrnTaskQueue *queue, uint32_t kind, uint32_t cx, uint32_t cy);
// The lowest priority of any queued task (0 when none), choosing the
// current kind first when none is chosen.
uint32_t TrnTaskQueueLowest(TrnTaskQueue *queue);
