// Deferred level operations and the per-frame budget. An operation sits in
// its destination's queue and, with a source, in the source's queue too, so
// work on two textures keeps the order in which it was asked for; it runs
// once it heads both queues and both textures are loaded.
#include <cstring>

#include "Engine/Gr/GrTexInt.h"

namespace {

// The limit GrTexBudgetSpent tests g_used against, until GrTextureBudgetReset sets the count back
// to zero. The test comes before an operation and not after its cost is known, so one operation
// may pass the limit: with 59 units used, another still runs.
constexpr uint32_t kBudgetUnits = 60;
constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

uint32_t g_used = 0;
uint32_t g_limit = kBudgetUnits;
// Textures with queued operations.
CIGrTexture2dData *g_head = nullptr, *g_tail = nullptr;

// Does nothing for a texture that is not listed, so callers need not ask first. A null neighbour
// means the end of the list, where g_head or g_tail takes the new value.
void ListUnlink(CIGrTexture2dData *t) {
    if (!t->inPending)
        return;
    (t->pendingPrev ? t->pendingPrev->pendingNext : g_head) = t->pendingNext;
    (t->pendingNext ? t->pendingNext->pendingPrev : g_tail) = t->pendingPrev;
    t->pendingPrev = t->pendingNext = nullptr;
    t->inPending = 0;
}

// Unlinks first, so a texture that is already listed moves to the tail and is never linked twice.
void ListAppend(CIGrTexture2dData *t) {
    ListUnlink(t);
    t->pendingPrev = g_tail;
    (g_tail ? g_tail->pendingNext : g_head) = t;
    g_tail = t;
    t->inPending = 1;
}

void ListPushFront(CIGrTexture2dData *t) {
    ListUnlink(t);
    t->pendingNext = g_head;
    (g_head ? g_head->pendingPrev : g_tail) = t;
    g_head = t;
    t->inPending = 1;
}

// The op's link in texture t's queue.
GrTexOpLink &LinkIn(CIGrTextureOp *op, const CIGrTexture2dData *t) {
    // An operation has one link per queue it sits in, and this picks the one for t. REQUIRES: t is
    // one of its two textures, since anything else yields the source link.
    return op->destinationLink.texture == t ? op->destinationLink : op->sourceLink;
}

void QueueAppend(CIGrTexture2dData *t, CIGrTextureOp *op, GrTexOpLink &link) {
    link.texture = t;
    link.prev = t->opTail;
    link.next = nullptr;
    // The old tail may sit in this queue as a source while the new operation sits here as a
    // destination, so its link has to be looked up.
    if (t->opTail)
        LinkIn(t->opTail, t).next = op;
    else
        t->opHead = op;
    t->opTail = op;
}

void QueueUnlink(GrTexOpLink &link, CIGrTextureOp *op) {
    CIGrTexture2dData *t = link.texture;
    if (!t)
        return;
    (link.prev ? LinkIn(link.prev, t).next : t->opHead) = link.next;
    (link.next ? LinkIn(link.next, t).prev : t->opTail) = link.prev;
    (void)op;
    // The cleared link makes a second unlink do nothing, as for an operation without a source. A
    // texture whose queue is now empty leaves the pending list.
    link = GrTexOpLink{};
    if (!t->opHead)
        ListUnlink(t);
}

// Both queues let go of the operation before the source is released, because that release may be
// the last. Only the source is counted, so nothing is released for the destination.
void Free(CIGrTextureOp *op) {
    QueueUnlink(op->destinationLink, op);
    QueueUnlink(op->sourceLink, op);
    if (op->source)
        op->source->Release();
    delete op;
}

// An operation must head t's queue and t must be loaded. A copy is exempt on its destination's
// side, but still waits for its source.
bool CanRunOn(CIGrTextureOp *op, CIGrTexture2dData *t) {
    return (t->opHead == op && t->loaded) || (op->kind == kGrTexOpCopy && op->destinationLink.texture == t);
}

void Execute(CIGrTextureOp *op) {
    GrMarkRedraw();
    CIGrTexture2dData *d = op->destinationLink.texture;
    const uint32_t *a = op->arguments;
    switch (op->kind) {
    case kGrTexOpAdjust: {
        // The five floats were queued as raw 32-bit words, so their bits are copied back; a cast
        // would convert the values.
        float f[5];
        memcpy(f, a, sizeof f);
        d->ProcessAdjust(f);
        break;
    }
    case kGrTexOpBlt:
        d->ProcessBlt(op->source, {a[0], a[1]}, {a[2], a[3], a[4], a[5]}, a[6], a[7]);
        break;
    case kGrTexOpCopy:
        d->CopyFrom(op->source);
        break;
    case kGrTexOpRemoveLevel:
        d->ProcessRemoveLevel(a[0]);
        break;
    case kGrTexOpUnpack:
        d->ProcessUnpack(a[0]);
        break;
    default:
        ASSERTMSG(false, "unknown texture operation");
    }
}

}  // namespace

uint32_t GrTexBudgetSpent() {
    return g_used >= g_limit;
}

void GrTexBudgetAdd(uint32_t units) {
    g_used += units;
}

void GrTextureSetUpdateBudget(uint32_t enabled) {
    g_limit = enabled ? kBudgetUnits : kUnlimited;
}

void GrTextureBudgetReset() {
    g_used = 0;
}

// REQUIRES: argumentCount is at most 8, the size of the array; unused arguments stay 0. The
// reference taken on source is the one Free gives back.
void GrTexQueueOp(CIGrTexture2dData *destination, CIGrTexture2dData *source, uint32_t kind,
                  const uint32_t *arguments, uint32_t argumentCount) {
    auto *op = new CIGrTextureOp;
    op->kind = kind;
    if (argumentCount)
        memcpy(op->arguments, arguments, argumentCount * sizeof(uint32_t));
    op->source = source;
    QueueAppend(destination, op, op->destinationLink);
    ListAppend(destination);
    if (source) {
        source->AddRef();
        QueueAppend(source, op, op->sourceLink);
        ListAppend(source);
    }
    destination->MarkChanged();
}

// Runs t's queue from the head until an operation is blocked or, without force, the budget is
// spent. With force, the other texture of a blocked operation is loaded on the spot.
void GrTexProcessPending(CIGrTexture2dData *t, uint32_t force) {
    if (!t->opHead || !CanRunOn(t->opHead, t))
        return;
    if (!force && GrTexBudgetSpent())
        return;
    // Free may drop the last reference on t when t is an operation's source, so t is held until
    // the end.
    t->AddRef();
    while (CIGrTextureOp *p = t->opHead) {
        if (!force && GrTexBudgetSpent())
            break;
        if (!CanRunOn(p, t))
            break;
        CIGrTexture2dData *q = p->destinationLink.texture == t ? p->source : p->destinationLink.texture;
        // Held first: loading the other texture serves its own queue, which
        // may run this operation and drop that texture's last reference.
        if (q)
            q->AddRef();
        if (q && !CanRunOn(p, q)) {
            if (force)
                q->LoadNow();
            // The operation was run while q was loading and p may be deleted, so p is only
            // compared here, and the loop starts again from the new head.
            if (t->opHead != p) {
                q->Release();
                continue;
            }
            if (!CanRunOn(p, q)) {
                q->Release();
                break;
            }
        }
        Execute(p);
        // Freed before the recursion, so that both queues have moved on and q can continue with
        // what this operation held back.
        Free(p);
        if (q) {
            GrTexProcessPending(q, force);
            q->Release();
        }
    }
    if (!t->opHead)
        ListUnlink(t);
    t->Release();
}

void GrTexDiscardAll(CIGrTexture2dData *t) {
    while (t->opHead)
        Free(t->opHead);
    ListUnlink(t);
}

void GrTexDiscardTail(CIGrTexture2dData *t) {
    while (CIGrTextureOp *op = t->opTail) {
        CIGrTexture2dData *d = op->destinationLink.texture;
        // Stops at the first operation that writes to another texture which has users or later
        // work queued. With a blit into a used texture followed by an adjustment of t, the
        // adjustment goes and the blit stays.
        if (d != t && !(d->opTail == op && d->users == 0))
            break;
        Free(op);
    }
}

void GrTextureFrameUpdate() {
    GrTextureLoadPass();
    // Textures served but not finished, in order of service; each held so
    // that a texture whose last user goes meanwhile stays valid here.
    CArray<CIGrTexture2dData *> side;
    while (CIGrTexture2dData *t = g_head) {
        GrTexProcessPending(t, 0);
        // Still at the head means blocked or out of budget. The texture is set aside, or the loop
        // would serve it again without end.
        if (g_head == t) {
            ListUnlink(t);
            t->AddRef();
            ArrayPush(&side, t);
        }
        if (GrTexBudgetSpent())
            break;
    }
    // Each push goes to the front, so the last texture served ends up first: A then B set aside
    // gives B, A, then those not reached. A queue emptied meanwhile is not listed again.
    for (uint32_t i = 0; i < side.count; ++i) {
        CIGrTexture2dData *t = side.data[i];
        if (t->opHead)
            ListPushFront(t);
        t->Release();
    }
    ArrayDestroy(&side);
}
