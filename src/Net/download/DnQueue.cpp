// The downloader's queueing: the open batch of the front end's modes, the two
// request lists it may have to cancel or submit again, the completion
// callbacks, and the life cycle around them.
//
// Thread rules: the game's event context's thread, except DnEnable,
// DnOpenArchive and DnShutdown, which run on the main thread while no event
// context runs. No lock: the file cache client guards its own state.
#include <cstddef>
#include <cstring>

#include "Base/exe/ExeApi.h"
#include "Dlg/DlgApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsLock.h"
#include "Base/os/OsPatch.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Net/download/DnApi.h"
#include "Net/download/DnInt.h"
#include "Net/filecache/FcApi.h"

namespace {

constexpr uint32_t kTextAlreadyRunning = 11;
// The built-in texts have no row for a folder that cannot be written.
constexpr char kTextLockFolderUnwritable[] =
    "Unable To Start\n\nVendral cannot write to the folder %s, where it keeps the locks that let only one copy "
    "run and update at a time. Please check that this folder exists and that you may write to it.";
constexpr uint32_t kGrowHint = 64;

// One request kept so it can be cancelled or submitted again. The list links through the embedded
// member, so a record sits in one list at a time and must be unlinked before it is deleted.
struct DnRequest {
    CArray<uint32_t> ids{kGrowHint};
    uint32_t flags = 0;
    CListLink link;
    // Stays -1 for a request recorded while suspended, which the file cache client has not seen
    // yet; DnResume fills in the real number.
    int32_t batchId = -1;
};

// While mode is not 0, requests gather in batch under one set of flags until DnFlushBatch submits
// them. Submitted requests that carry a list flag leave a record in listA or listB. pending goes
// up with a submission and down in PollFinish, and decides whether DnAddCallback stores a callback
// or runs it at once. Both callback sets stay sorted by address and free of duplicates.
struct QueueState {
    uint32_t disabled = 0;
    uint32_t suspended = 0;
    uint32_t mode = 0;
    uint32_t pending = 0;
    CArray<uint32_t> batch{kGrowHint};
    uint32_t batchFlags = 0;
    CList<DnRequest> listA{offsetof(DnRequest, link)};
    CList<DnRequest> listB{offsetof(DnRequest, link)};
    CArray<DnCallback> received{kGrowHint};
    CArray<DnCallback> complete{kGrowHint};
};

QueueState &Q() {
    static QueueState q;
    return q;
}

bool Unfinished(const DnRequest *r) {
    // The sign test comes first because -1 would otherwise be cast to a huge batch number and sent
    // to the client.
    return r->batchId >= 0 && DnSeam().fcBatchState(uint32_t(r->batchId)) < kFcStatusDone;
}

void Cancel(const DnRequest *r) {
    if (Unfinished(r))
        DnSeam().fcCancelBatch(uint32_t(r->batchId));
}

void FreeAll(CList<DnRequest> *list) {
    while (DnRequest *r = ListFirst(list)) {
        ListUnlink(list, r);
        delete r;
    }
}

void CancelAll(CList<DnRequest> *list) {
    for (DnRequest *r = ListFirst(list); r; r = ListNext(list, r))
        Cancel(r);
}

// Returns the client's batch number, or -1 when a list request arrives while suspended. In that
// case pending stays as it was, since nothing reached the client.
int32_t Submit(uint32_t count, const uint32_t *ids, uint32_t flags) {
    QueueState &q = Q();
    ASSERTMSG(count != 0, "DnApi: nothing to queue");
    ASSERTMSG(!q.disabled, "DnApi: queueing while disabled");
    ASSERTMSG(!(flags & kDnQueueLow) || (flags & (kDnQueueListA | kDnQueueListB)), "DnApi: low priority without a list");
    ASSERTMSG(!(flags & kDnQueueLow) || !DnIsExclusive(), "DnApi: low priority while tracking is exclusive");
    if (q.suspended && (flags & (kDnQueueListA | kDnQueueListB)))
        return -1;
    // Urgent wins over low: with both flags set the priority is 2, with low alone 0, with neither
    // 1.
    uint32_t fcFlags = (flags & kDnQueueUrgent) ? 2 : (flags & kDnQueueLow) ? 0 : 1;
    if (flags & kDnQueueDependencies)
        fcFlags |= kFcQueueDependencies;
    if (flags & kDnQueueEverything)
        fcFlags |= kFcQueueEverything;
    const uint32_t batch = DnSeam().fcQueueFiles(ids, count, fcFlags);
    q.pending = 1;
    return int32_t(batch);
}

// Submits and keeps a record when a list flag asks for one.
int32_t SubmitAndRecord(uint32_t count, const uint32_t *ids, uint32_t flags) {
    QueueState &q = Q();
    const int32_t batch = Submit(count, ids, flags);
    // List A wins if both list flags are set. The record is made even when Submit returned -1,
    // because that record is what DnResume later submits.
    CList<DnRequest> *list = (flags & kDnQueueListA) ? &q.listA : (flags & kDnQueueListB) ? &q.listB : nullptr;
    if (list) {
        auto *r = new DnRequest;
        ArraySetCount(&r->ids, count, 0);
        // The ids are copied because the source may be the open batch, which DnFlushBatch empties
        // right afterwards.
        memcpy(r->ids.data, ids, count * sizeof *ids);
        r->flags = flags;
        r->batchId = batch;
        // New records go to the front, so the oldest request is last; DnResume relies on this
        // order.
        ListPushFront(list, r);
    }
    return batch;
}

void CancelListA() {
    QueueState &q = Q();
    CancelAll(&q.listA);
    FreeAll(&q.listA);
}

void QueueManifest(uint32_t table, uint32_t flags) {
    uint32_t count = 0;
    const uint32_t *ids = ConstManifestGet(table, &count);
    DnQueueFiles(count, ids, flags);
}

// Empties a callback set from the last entry to the first; each is taken out
// before it runs, so it may queue files or add itself again.
void RunSet(CArray<DnCallback> *set) {
    while (set->Count()) {
        DnCallback fn = ArrayPop(set);
        fn();
    }
}

// Binary search for the first position whose address is not below fn, which is also where fn would
// be inserted. With addresses 10, 30, 50 and fn 40, mid 1 (30) moves lo to 2, mid 2 (50) moves hi
// to 2, and the result is 2. A result equal to the count means every entry is lower, so callers
// check the bound before reading.
uint32_t Lower(const CArray<DnCallback> &set, DnCallback fn) {
    uint32_t lo = 0, hi = set.Count();
    const auto key = reinterpret_cast<uintptr_t>(fn);
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (reinterpret_cast<uintptr_t>(set.data[mid]) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void RemoveFrom(CArray<DnCallback> *set, DnCallback fn) {
    const uint32_t at = Lower(*set, fn);
    if (at < set->Count() && set->data[at] == fn) {
        memmove(set->data + at, set->data + at + 1, (set->Count() - at - 1) * sizeof(DnCallback));
        ArrayTruncate(set, set->Count() - 1);
    }
}

void PollStep(uint32_t *status, FcStats *stats) {
    // The open batch goes out before the counters are read, so that its files are not missed and
    // the work taken for finished too early.
    DnFlushBatch();
    const DnSeams &seam = DnSeam();
    seam.fcFlush();
    *status = seam.fcGetStats(stats);
}

int32_t PollFinish(uint32_t status, const FcStats &stats) {
    QueueState &q = Q();
    if (stats.entriesReceived != stats.entriesCreated)
        return int32_t(stats.entriesReceived);
    // Cleared before the callbacks run: a callback that submits files sets it again, and that must
    // not be overwritten. Until then, a callback added from inside another runs immediately.
    q.pending = 0;
    RunSet(&q.received);
    if (status == kFcStatusDone) {
        // While suspended the records must survive, because cancelled and held requests still wait
        // in them for DnResume.
        if (!q.suspended) {
            FreeAll(&q.listB);
            FreeAll(&q.listA);
        }
        RunSet(&q.complete);
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------
void DnEnable(uint32_t enable) {
    QueueState &q = Q();
    q.disabled = !enable;
    if (q.disabled) {
        // The records are dropped without cancelling their batches.
        FreeAll(&q.listB);
        FreeAll(&q.listA);
    }
}

uint32_t DnIsEnabled() {
    return !Q().disabled;
}

uint32_t DnIsDisabled() {
    return Q().disabled;
}

#if VD_TEST_BUILD
void DnSetDisabledForTest(uint32_t disabled) {
    Q().disabled = disabled;
}
#endif

uint32_t DnOpenArchive() {
    ASSERTMSG(!PropGetContext(), "DnApi: the archive opens before any event context");
    // Of the ways out below, the last one passes 1 to DnArchiveOpen and returns its result; the
    // earlier ones pass 0 and return 0.
    const uint32_t finish = OsPatchFinish();
    if (finish == kOsPatchNoLock) {
        char folder[1024];
        if (!OsLockGetFolder(folder, sizeof folder))
            StrCopyA(folder, "(none)", sizeof folder);
        // Sized for the longest folder plus the message around it.
        char text[sizeof folder + 320];
        StrPrintfA(text, sizeof text, kTextLockFolderUnwritable, folder);
        DnShowError(text);
        ExeSetExitCode(1);
        DnArchiveOpen(0);
        return 0;
    }
    if (!finish) {
        DnArchiveOpen(0);
        return 0;
    }
    uint32_t error = 0;
    if (OsSingleInstance("Vendral", &error)) {
        if (error)
            DnShowError(ConstTxtEmbGet(kTextAlreadyRunning));
        DnArchiveOpen(0);
        return 0;
    }
    return DnArchiveOpen(1);
}

uint32_t DnStart(uint32_t installMode, uint32_t imageMode, uint32_t rebuild, uint32_t fqdn) {
    ASSERTMSG(PropGetContext() && PropIsInteractive(), "DnApi: not on an interactive context");
    if (Q().disabled)
        return 1;
    // The client is started before DnSetMode, which already calls into it. When disabled, neither
    // happens and the start simply goes on with 1.
    DnSeam().fcStart(DnArchiveHandle(), fqdn);
    DnSetMode(0);
    return DnSplashRun(installMode, imageMode, rebuild) != 0;
}

void DnShutdown() {
    ASSERTMSG(!PropGetContext(), "DnApi: shutdown runs after the event loop");
    QueueState &q = Q();
    // Closing the splash ends its progress tracking, which commits the archive, so this has to
    // come before the archive is released.
    DnSplashClose();
    DnSeam().fcStop();
    DnArchiveRelease();
    FreeAll(&q.listB);
    FreeAll(&q.listA);
    ArrayTruncate(&q.batch, 0);
    // Callbacks still waiting are dropped without being run.
    ArrayTruncate(&q.received, 0);
    ArrayTruncate(&q.complete, 0);
    q.pending = 0;
}

// ---------------------------------------------------------------------------
// Queueing
// ---------------------------------------------------------------------------
void DnQueueFiles(uint32_t count, const uint32_t *fileIds, uint32_t flags) {
    QueueState &q = Q();
    if (count && !q.disabled) {
        // A batch holds one set of flags, so a request with different flags first pushes out what
        // has gathered.
        if (q.batch.Count() && (q.mode == 0 || flags != q.batchFlags))
            DnFlushBatch();
        if (q.mode != 0) {
            for (uint32_t i = 0; i < count; ++i)
                ArrayPush(&q.batch, fileIds[i]);
            q.batchFlags = flags;
            // A release flag is not acted on here; DnFlushBatch does it once the files are really
            // submitted.
            return;
        }
        SubmitAndRecord(count, fileIds, flags);
    }
    // Reached in mode 0, and also with no files or while disabled, so a tracking held until files
    // are queued is let go even when there is nothing to fetch.
    if (flags & kDnQueueRelease)
        DnTrackRelease();
}

int32_t DnFlushBatch() {
    QueueState &q = Q();
    if (!q.batch.Count())
        return 0;
    const uint32_t flags = q.batchFlags;
    const int32_t batch = SubmitAndRecord(q.batch.Count(), q.batch.data, flags);
    ArrayTruncate(&q.batch, 0);
    if (flags & kDnQueueRelease)
        DnTrackRelease();
    return batch;
}

namespace {
constexpr uint32_t kDnModeWords[] = {1, 0x40000002, 0x40000002, 1, 0xC0000002};
}  // namespace

void DnSetMode(uint32_t mode) {
    ASSERTMSG(mode < sizeof kDnModeWords / sizeof kDnModeWords[0], "DnApi: unknown mode");
    // Files gathered under the old mode are submitted before the client changes to the new one.
    DnFlushBatch();
    Q().mode = mode;
    DnSeam().fcSetMode(kDnModeWords[mode]);
}

uint32_t DnIsRestricted() {
    // True for modes 1, 2 and 4, whose words have bit 2 set; false for 0 and 3.
    return (kDnModeWords[Q().mode] & 2) != 0;
}

void DnQueueStartupManifest() {
    CancelListA();
    // Queued without a list flag, so no record is kept and a later CancelListA does not touch it.
    QueueManifest(1, 0);
}

void DnQueueBackground() {
    CancelListA();
    QueueManifest(1, kDnQueueListA);
    // Low priority needs a list flag to pass the check in Submit. The flags differ from the call
    // above, so in a gathering mode this call flushes the first manifest as its own batch.
    QueueManifest(2, kDnQueueListA | kDnQueueLow);
}

void DnCancelAll() {
    QueueState &q = Q();
    // Flushing first turns an open batch with a list flag into a record, so the loops below cancel
    // it too.
    DnFlushBatch();
    CancelAll(&q.listB);
    CancelAll(&q.listA);
    FreeAll(&q.listB);
    FreeAll(&q.listA);
}

void DnSuspend() {
    QueueState &q = Q();
    q.suspended = 1;
    for (CList<DnRequest> *list : {&q.listB, &q.listA}) {
        DnRequest *r = ListFirst(list);
        while (r) {
            // Taken before the record may be deleted.
            DnRequest *next = ListNext(list, r);
            if (r->batchId >= 0) {
                if (Unfinished(r)) {
                    // The record stays in its list after the cancel so that DnResume can submit
                    // the same files again.
                    DnSeam().fcCancelBatch(uint32_t(r->batchId));
                } else {
                    ListUnlink(list, r);
                    delete r;
                }
            }
            r = next;
        }
    }
}

void DnResume() {
    QueueState &q = Q();
    // Must be cleared first, or Submit would turn every list request away with -1.
    q.suspended = 0;
    // Walks from last to first, so each list is submitted again oldest first. Submit is used
    // rather than SubmitAndRecord because the records already exist.
    for (CList<DnRequest> *list : {&q.listB, &q.listA})
        for (DnRequest *r = ListLast(list); r; r = ListPrev(list, r))
            r->batchId = Submit(r->ids.Count(), r->ids.data, r->flags);
}

void DnSetCinematicMode(uint32_t on) {
    if (on && !Q().suspended)
        DnSuspend();
    else if (!on && Q().suspended)
        DnResume();
}

uint32_t DnIsSuspended() {
    return Q().suspended;
}

uint32_t DnHasPending() {
    return Q().pending;
}

uint32_t DnHasBackgroundWork() {
    QueueState &q = Q();
    for (DnRequest *r = ListFirst(&q.listA); r; r = ListNext(&q.listA, r)) {
        // Requests held back with batch -1 do not count as work.
        if (Unfinished(r))
            return 1;
    }
    return 0;
}

uint32_t DnGetAmount() {
    FcStats stats = {};
    const uint32_t status = DnSeam().fcGetStats(&stats);
    return DnTrackBytes(status, &stats);
}

// ---------------------------------------------------------------------------
// Completion
// ---------------------------------------------------------------------------
uint32_t DnAddCallback(DnCallback fn, uint32_t whenComplete) {
    QueueState &q = Q();
    // With nothing pending there is no later event to wait for, so the callback runs now and its
    // own result is returned.
    if (!q.pending)
        return fn();
    CArray<DnCallback> *set = whenComplete ? &q.complete : &q.received;
    const uint32_t at = Lower(*set, fn);
    if (at < set->Count() && set->data[at] == fn)
        return 0;
    // The push makes room for one more entry, then the tail shifts up. Inserting at 1 into three
    // entries gives a count of 4 and moves 4 - 1 - 1 = 2 entries.
    ArrayPush(set, fn);
    memmove(set->data + at + 1, set->data + at, (set->Count() - 1 - at) * sizeof(DnCallback));
    set->data[at] = fn;
    return 0;
}

void DnRemoveCallback(DnCallback fn) {
    QueueState &q = Q();
    RemoveFrom(&q.received, fn);
    RemoveFrom(&q.complete, fn);
}

uint32_t DnPump() {
    ASSERTMSG(PropGetContext() && PropIsInteractive(), "DnApi: not on an interactive context");
    DnFlushBatch();
    return DnSeam().fcFlush();
}

// Unlike DnPump, this leaves the open batch unsubmitted.
uint32_t DnProcessArchive() {
    return DnSeam().fcFlush();
}

int32_t DnPoll(uint32_t *bytes) {
    uint32_t status = 0;
    FcStats stats = {};
    PollStep(&status, &stats);
    *bytes = DnTrackBytes(status, &stats);
    // Comes after the byte count because callbacks may start a new tracking, which would change
    // the base that count is measured from.
    return PollFinish(status, stats);
}

int32_t DnPollStatus(uint32_t *signature, uint32_t *percent, uint32_t *phase, uint32_t *bytes, uint32_t *speed,
                     int32_t *filesLeft) {
    uint32_t status = 0;
    FcStats stats = {};
    PollStep(&status, &stats);
    DnTrackStatus(status, &stats, signature, percent, nullptr, phase, bytes, speed, filesLeft);
    return PollFinish(status, stats);
}

void DnTrackBegin(uint32_t holdUntilQueued, uint32_t exclusive) {
    // Flushed under the old tracking: a release flag in the open batch would otherwise end the new
    // tracking's hold at once.
    DnFlushBatch();
    DnTrackReset(holdUntilQueued, exclusive);
}

void DnTrackEnd() {
    DnTrackStop();
}

// ---------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------
#if VD_TEST_BUILD
void DnQueueResetForTest() {
    QueueState &q = Q();
    FreeAll(&q.listB);
    FreeAll(&q.listA);
    ArrayTruncate(&q.batch, 0);
    ArrayTruncate(&q.received, 0);
    ArrayTruncate(&q.complete, 0);
    q.disabled = q.suspended = q.mode = q.pending = q.batchFlags = 0;
}

uint32_t DnListCountForTest(uint32_t listB) {
    QueueState &q = Q();
    CList<DnRequest> *list = listB ? &q.listB : &q.listA;
    uint32_t n = 0;
    for (DnRequest *r = ListFirst(list); r; r = ListNext(list, r))
        ++n;
    return n;
}
#endif
