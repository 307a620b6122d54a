// The terrain task queue: five FIFO queues and the choice of the kind to
// run next.
#include "Engine/Terrain/TrnTask.h"

#include <cstddef>
#include <new>

namespace {

// Returns raw memory from the kind's pool, in which the caller constructs the record. FreeTask
// needs the same kind again, since a record must go back to the pool it came from.
void *AllocTask(TrnTaskQueue *queue, uint32_t kind) {
    switch (kind) {
    case kTrnTaskBuild:
        return queue->buildPool.Alloc();
    case kTrnTaskPredecimate:
        return queue->predecimatePool.Alloc();
    case kTrnTaskDecimate:
        return queue->decimatePool.Alloc();
    case kTrnTaskLight:
        return queue->lightPool.Alloc();
    default:
        return queue->texturePool.Alloc();
    }
}

void FreeTask(TrnTaskQueue *queue, uint32_t kind, TrnTaskHead *task) {
    switch (kind) {
    case kTrnTaskBuild:
        queue->buildPool.Free(task);
        break;
    case kTrnTaskPredecimate:
        queue->predecimatePool.Free(task);
        break;
    case kTrnTaskDecimate:
        queue->decimatePool.Free(task);
        break;
    case kTrnTaskLight:
        queue->lightPool.Free(task);
        break;
    default:
        queue->texturePool.Free(task);
        break;
    }
}

// The priority must be set before this call, because the first task of an empty list supplies
// headPriority. current and lowest stay as they are; with nothing chosen, the next
// TrnTaskQueueLowest chooses.
void Append(TrnTaskQueue *queue, uint32_t kind, TrnTaskHead *task) {
    TrnTaskList *list = &queue->queues[kind];
    if (list->count == 0)
        list->headPriority = task->priority;
    ListLinkInit(&task->link);
    ListPushBack(&list->tasks, task);
    ++list->count;
    ++queue->total;
}

// Unlinks and frees one task of the kind's queue and keeps the counts and
// the head priority.
void Remove(TrnTaskQueue *queue, uint32_t kind, TrnTaskHead *task) {
    TrnTaskList *list = &queue->queues[kind];
    ListUnlink(&list->tasks, task);
    FreeTask(queue, kind, task);
    --list->count;
    --queue->total;
    // The freed task may have been the head, so the priority is read again from the new one. The 0
    // of an empty list can equal a real stamp, which is why the choices test count first.
    const TrnTaskHead *first = ListFirst(&list->tasks);
    list->headPriority = first ? first->priority : 0;
}

// The non-empty queue with the smallest head priority becomes current (the
// lower kind on equal priorities). With no tasks nothing is current: the
// scheduler must not run the step of a kind whose queue is empty.
void Recompute(TrnTaskQueue *queue) {
    if (queue->total == 0) {
        queue->lowest = 0;
        queue->current = kTrnTaskNone;
        return;
    }
    uint32_t best = kTrnTaskNone;
    // With a build head stamped 7 and light and texture heads stamped 5, light wins: the strict
    // comparison keeps the earlier kind on a tie.
    for (uint32_t k = 0; k < kTrnTaskKinds; ++k) {
        const TrnTaskList &list = queue->queues[k];
        if (list.count && (best == kTrnTaskNone || list.headPriority < queue->queues[best].headPriority))
            best = k;
    }
    ASSERTMSG(best != kTrnTaskNone, "TrnTask");
    queue->current = best;
    queue->lowest = queue->queues[best].headPriority;
}

// After the current kind ran out of tasks of the lowest stamp: the next kind
// with tasks of that stamp, else a new choice.
void Advance(TrnTaskQueue *queue) {
    ASSERTMSG(queue->current < kTrnTaskKinds, "TrnTask");
    // Looks only at the kinds after the current one. With lowest 4 and build's next task stamped
    // 6, a light task stamped 4 makes light current; once no later kind has a head of that stamp,
    // Recompute compares all the queues again.
    for (uint32_t k = queue->current + 1; k < kTrnTaskKinds; ++k) {
        const TrnTaskList &list = queue->queues[k];
        if (list.count && list.headPriority == queue->lowest) {
            queue->current = k;
            return;
        }
    }
    Recompute(queue);
}

bool HeadLeftLowest(const TrnTaskQueue *queue, uint32_t kind) {
    const TrnTaskList &list = queue->queues[kind];
    return list.count == 0 || list.headPriority != queue->lowest;
}

}  // namespace

void TrnTaskQueueInit(TrnTaskQueue *queue) {
    for (TrnTaskList &list : queue->queues) {
        // The lists link tasks through a field inside the record, so the offset must be set before
        // the first append.
        ListInitOffset(&list.tasks, offsetof(TrnTaskHead, link));
        list.count = 0;
        list.headPriority = 0;
    }
    queue->lowest = 0;
    queue->current = kTrnTaskNone;
    queue->total = 0;
}

void TrnTaskQueueDestroy(TrnTaskQueue *queue) {
    for (uint32_t k = 0; k < kTrnTaskKinds; ++k) {
        TrnTaskList *list = &queue->queues[k];
        // Each task is unlinked before its memory goes back, and the pools release their memory
        // only after all the lists are empty.
        while (TrnTaskHead *task = ListFirst(&list->tasks)) {
            ListUnlink(&list->tasks, task);
            FreeTask(queue, k, task);
        }
        list->count = 0;
        list->headPriority = 0;
    }
    queue->buildPool.FreeAll();
    queue->predecimatePool.FreeAll();
    queue->decimatePool.FreeAll();
    queue->lightPool.FreeAll();
    queue->texturePool.FreeAll();
    queue->lowest = 0;
    queue->current = kTrnTaskNone;
    queue->total = 0;
}

void TrnTaskQueueAdd(TrnTaskQueue *queue, uint32_t kind, uint32_t priority, uint32_t cx, uint32_t cy) {
    ASSERTMSG(kind < kTrnTaskKinds && kind != kTrnTaskDecimate, "TrnTask");
    TrnChunkTask *task;
    switch (kind) {
    case kTrnTaskBuild:
        // The empty braces zero the step, so a record in reused memory still begins at step 0.
        task = new (AllocTask(queue, kind)) ITerrain::BuildTask{};
        break;
    case kTrnTaskPredecimate:
        task = new (AllocTask(queue, kind)) ITerrain::PredecimateTask{};
        break;
    case kTrnTaskLight:
        task = new (AllocTask(queue, kind)) ITerrain::LightTask{};
        break;
    default:
        task = new (AllocTask(queue, kind)) ITerrain::TextureTask{};
        break;
    }
    task->priority = priority;
    task->cx = cx;
    task->cy = cy;
    Append(queue, kind, task);
}

uint32_t TrnTaskQueueAddDecimate(TrnTaskQueue *queue, uint32_t kind, uint32_t priority) {
    ASSERTMSG(kind == kTrnTaskDecimate, "TrnTask");
    auto *task = new (AllocTask(queue, kind)) ITerrain::DecimateTask{};
    task->priority = priority;
    task->state = 0;
    Append(queue, kind, task);
    return queue->total;
}

TrnTaskHead *TrnTaskQueueHead(TrnTaskQueue *queue, uint32_t kind) {
    ASSERTMSG(kind < kTrnTaskKinds, "TrnTask");
    return ListFirst(&queue->queues[kind].tasks);
}

void TrnTaskQueuePop(TrnTaskQueue *queue, uint32_t kind) {
    ASSERTMSG(kind < kTrnTaskKinds, "TrnTask");
    TrnTaskHead *task = ListFirst(&queue->queues[kind].tasks);
    if (!task)
        return;
    Remove(queue, kind, task);
    // With no kind chosen yet the next Lowest chooses one.
    if (queue->current != kTrnTaskNone && HeadLeftLowest(queue, kind))
        Advance(queue);
}

void TrnTaskQueueCancel(TrnTaskQueue *queue, uint32_t kind, uint32_t cx, uint32_t cy) {
    ASSERTMSG(kind < kTrnTaskKinds && kind != kTrnTaskDecimate, "TrnTask");
    TrnTaskList *list = &queue->queues[kind];
    for (TrnTaskHead *task = ListFirst(&list->tasks); task;) {
        // Taken before Remove, which frees the task together with its link.
        TrnTaskHead *next = ListNext(&list->tasks, task);
        // The cast holds because the assertion excludes decimate tasks, the one kind whose record
        // has no chunk coordinates.
        const auto *chunkTask = static_cast<const TrnChunkTask *>(task);
        if (chunkTask->cx == cx && chunkTask->cy == cy)
            Remove(queue, kind, task);
        task = next;
    }
    // With nothing chosen, current is kTrnTaskNone and cannot equal kind, so the assertion in
    // Advance is not reached. One test after the loop is enough, however many tasks were dropped.
    if (kind == queue->current && HeadLeftLowest(queue, kind))
        Advance(queue);
}

uint32_t TrnTaskQueueLowest(TrnTaskQueue *queue) {
    // A queued task may itself be stamped 0, so a caller that must tell that from an empty queue
    // has to look at total.
    if (queue->total == 0)
        return 0;
    if (queue->current == kTrnTaskNone)
        Recompute(queue);
    return queue->lowest;
}
