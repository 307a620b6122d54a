// The archive writer: decides whether the archive holds a file at the
// version the dependency table asks for, keeps a store job for each file
// being fetched, and checks, expands and stores what arrives.
//
// A file's versions live in the archive as chains named by several ids
// (docs/NetFileServer.md): the expanded form under the file id and its
// version value, the compact form (the base of later deltas) under both
// ids with bit 31 set.
//
// Thread rules: any thread; the writer lock guards the jobs and is never
// held while the request part is called; the busy guard keeps the timer
// and FcFlush from running the writer twice at once.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "App/EvtApi.h"
#include "Base/compress/CmpApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/files/RtlApi.h"
#include "Net/download/DnBloat.h"
#include "Net/filecache/FcApi.h"
#include "Net/filecache/FcInt.h"

namespace {

constexpr uint32_t kBit31 = 0x80000000u;
constexpr uint32_t kReservedIds = 8191;

struct Job {
    uint32_t id;
    uint32_t priority;
    uint32_t required;
    uint32_t base;
    bool pendingWrite;
    bool processing;
    // The received file, then its checked content while it is expanded.
    void *data;
    uint32_t asked;
    uint32_t checksum;
    uint32_t fileSize;
    uint32_t transferSize;
    std::vector<uint8_t> content;
    bool checked;
    CArray<uint8_t> output;
    void *bloatPending;
    // The expansion waits for files it reads that are still on their way.
    bool waiting;
};

struct WriterState {
    std::unordered_map<uint32_t, Job *> jobs;
    uint32_t threshold = 0;
    uint32_t flag = 0;
    EvtContext *context = nullptr;
    bool quitRan = false;
    ExeTimer *timer = nullptr;
    // For the expansions' look-ups of what they read; only the running
    // writer uses it (the busy guard).
    FcDepWorkspace *deps = nullptr;
};

std::atomic<uint32_t> g_busy{0};

OsCritSect &WriterLock() {
    return *FcLock(kFcLockWriter);
}

WriterState &W() {
    static WriterState *state = new WriterState;
    return *state;
}

void FreeJob(Job *job) {
    MemFree(job->data);
    delete job;
}

// Reads stream 0 of id whole; false when it is absent or unreadable.
bool ReadStream(CExeArchiveFile *archive, uint32_t id, std::vector<uint8_t> *out) {
    out->clear();
    uint32_t ref = 0;
    if (!ExeFileStreamOpen(archive, id, 0, kExeFileRead, &ref) || !ref) {
        ExeFileStreamClose(archive, id, 0, &ref);
        return false;
    }
    uint32_t size = 0;
    const void *data = ExeFileStreamGetData(archive, id, 0, &size);
    if (data) {
        out->assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
        ExeFileFreeData(data);
    }
    ExeFileStreamClose(archive, id, 0, &ref);
    return size != 0;
}

// The bytes of a stream as the archive stores them.
struct StoredForm {
    const void *content;
    uint32_t size;
    // The plain compressed block the content came in (null when it came as
    // a delta or stored): stored as it is, behind the expanded-size
    // trailer, instead of compressing the content again.
    const uint8_t *block;
    uint32_t blockSize;
};

constexpr uint32_t kTrailerSize = 8;

void WriteStream(CExeArchiveFile *archive, uint32_t id, const StoredForm &form) {
    if (form.block && uint64_t(form.blockSize) + kTrailerSize <= form.size) {
        std::vector<uint8_t> raw(form.block, form.block + form.blockSize);
        const uint16_t recordSize = kTrailerSize, type = kArchiveTrailerExpanded;
        raw.resize(form.blockSize + kTrailerSize);
        memcpy(raw.data() + form.blockSize, &recordSize, 2);
        memcpy(raw.data() + form.blockSize + 2, &type, 2);
        memcpy(raw.data() + form.blockSize + 4, &form.size, 4);
        ExeFileStreamWriteRaw(archive, id, 0, raw.data(), static_cast<uint32_t>(raw.size()), kTrailerSize);
        return;
    }
    uint32_t ref = 0;
    ExeFileStreamWrite(archive, id, 0, form.content, form.size, false, &ref);
    ExeFileStreamClose(archive, id, 0, &ref);
}

// The other id naming the chain of id: its version value. 0 when the id is
// absent or names its chain alone.
uint32_t VersionOf(CExeArchiveFile *archive, uint32_t id, bool *found) {
    uint32_t lowest = 0, highest = 0;
    *found = archive && ExeFileIdRange(archive, id, &lowest, &highest);
    if (!*found)
        return 0;
    const uint32_t other = lowest == id ? highest : lowest;
    return other == id ? 0 : other;
}

// Deletes every id naming the chain of id.
void DeleteChain(CExeArchiveFile *archive, uint32_t id) {
    uint32_t lowest = 0, highest = 0;
    while (ExeFileIdRange(archive, id, &lowest, &highest)) {
        const uint32_t other = lowest == id ? highest : lowest;
        if (other != id)
            ExeFileIdDelete(archive, other);
        else
            ExeFileIdDelete(archive, id);
    }
}

// Stores data under version (a fresh chain) and links id to it; the ids of
// the chain id named before go.
void StoreForm(CExeArchiveFile *archive, uint32_t id, uint32_t version, const StoredForm &form) {
    bool found = false;
    const uint32_t old = VersionOf(archive, id, &found);
    ExeFileIdDelete(archive, version);
    WriteStream(archive, version, form);
    ExeFileIdLink(archive, id, version);
    if (old && old != version)
        ExeFileIdDelete(archive, old);
}

bool IsTableVersion(uint32_t version) {
    return version == kFcVersionTable || version == kFcVersionTableOld;
}

// Deletes, in both forms, every file whose value differs between the two
// tables. An old table that no longer parses skips the comparison.
void DeleteChangedFiles(CExeArchiveFile *archive, const std::vector<uint8_t> &oldTable,
                        std::vector<FcDepPair> newPairs) {
    std::vector<FcDepPair> oldPairs;
    const uint32_t result = FcDepParse(static_cast<uint32_t>(oldTable.size()), oldTable.data(), &oldPairs);
    if (result != kFcDepOk) {
        LogPrintf(2, "FcArchive: the previous dependency table does not parse (%u); nothing compared", result);
        return;
    }
    auto byId = [](const FcDepPair &x, const FcDepPair &y) { return x.fileId < y.fileId; };
    std::sort(oldPairs.begin(), oldPairs.end(), byId);
    std::sort(newPairs.begin(), newPairs.end(), byId);
    size_t j = 0;
    for (const FcDepPair &o : oldPairs) {
        while (j < newPairs.size() && newPairs[j].fileId < o.fileId)
            ++j;
        if (j < newPairs.size() && newPairs[j].fileId == o.fileId && newPairs[j].value != o.value) {
            DeleteChain(archive, o.fileId);
            DeleteChain(archive, o.fileId | kBit31);
        }
    }
}

enum class Outcome { Stored, Retry, Later, Wait, Dropped };

// 1 when a file the expansion of id reads from the archive (a map reads its
// models; only a file with an expansion asks) is still on its way: held by the writer and not yet stored, or
// still wanted by a batch. The expansion then waits instead of failing on a
// missing file and spending one of id's attempts; a file that fails is
// counted against itself. A dependency that waits in turn does not hold
// the expansion (files that need each other still end), nor one that no
// batch fetches.
bool DependenciesComing(uint32_t id) {
    std::vector<FcDepPair> deps{{0, id}};
    FcDepExpand(&deps, &W().deps, true);
    for (const FcDepPair &d : deps) {
        if (d.fileId == id || FcArchiveHas(d.fileId, d.value))
            continue;
        bool received = false, held = false;
        {
            OsCritLock lock(&WriterLock());
            const auto found = W().jobs.find(d.fileId);
            if (found == W().jobs.end())
                continue;
            const Job *dep = found->second;
            received = dep->data || dep->checked;
            held = received && !dep->waiting;
        }
        if (held || (!received && FcRequestIsComing(d.fileId)))
            return true;
    }
    return false;
}

// Processes one job outside the writer lock (the job is marked processing).
Outcome Process(Job *job, uint32_t *tableResult) {
    CExeArchiveFile *archive = FcArchiveFile();
    if (!archive)
        return Outcome::Dropped;
    if (!job->checked) {
        std::vector<uint8_t> base;
        bool found = false;
        const bool delta = job->asked && job->asked != job->required &&
                           VersionOf(archive, job->id | kBit31, &found) == (job->asked | kBit31) &&
                           ReadStream(archive, job->id | kBit31, &base);
        job->content.resize(job->fileSize);
        const uint32_t ok = CmpDecompress(job->content.data(), job->fileSize, job->data, job->transferSize,
                                          delta ? base.data() : nullptr, delta ? static_cast<uint32_t>(base.size()) : 0);
        // A plain block is kept: it becomes the stored form.
        if (delta || job->transferSize >= job->fileSize) {
            MemFree(job->data);
            job->data = nullptr;
        }
        uint32_t crc = ok ? CrcCompute(0, job->content.data(), job->content.size()) : 0;
        crc = CrcCompute(crc, &job->id, 4);
        if (!ok || crc != job->checksum) {
            LogPrintf(1, "FcArchive: file %#x failed its %s", job->id, ok ? "checksum" : "decompression");
            return Outcome::Retry;
        }
        if (IsTableVersion(job->required)) {
            // A new table that does not parse is a bad transfer.
            std::vector<FcDepPair> pairs;
            if (FcDepParse(static_cast<uint32_t>(job->content.size()), job->content.data(), &pairs) != kFcDepOk) {
                LogPrintf(1, "FcArchive: dependency table %#x does not parse", job->id);
                return Outcome::Retry;
            }
            std::vector<uint8_t> oldTable;
            if (IsTableVersion(VersionOf(archive, job->id, &found)) && ReadStream(archive, job->id, &oldTable))
                DeleteChangedFiles(archive, oldTable, std::move(pairs));
        }
        job->checked = true;
    }
    // The announced id's two files are stored as fetched.
    if (!FcRequestIsAnnounced(job->id)) {
        const uint32_t size = static_cast<uint32_t>(job->content.size());
        const uint32_t type = DnBloatType(size, job->content.data());
        job->waiting = !job->bloatPending && type != kDnBloatNone && type != kDnBloatSound &&
                       DependenciesComing(job->id);
        if (job->waiting)
            return Outcome::Wait;
        int failed = 0;
        DnBloat(job->id, size, job->content.data(), &failed, &job->output, &job->bloatPending);
        if (job->bloatPending)
            return Outcome::Later;
        if (failed)
            return Outcome::Retry;
    }
    const StoredForm compact{job->content.data(), static_cast<uint32_t>(job->content.size()),
                             static_cast<const uint8_t *>(job->data), job->transferSize};
    // A client map keeps its fetched form as stream 0; its expansion is
    // stream 1 of the same chain, written once the id names that chain.
    const bool mapStream = job->output.count && DnIsClientMap(compact.size, compact.content);
    const StoredForm full = job->output.count && !mapStream
                                ? StoredForm{job->output.data, job->output.count, nullptr, 0}
                                : compact;
    StoreForm(archive, job->id, job->required, full);
    StoreForm(archive, job->id | kBit31, job->required | kBit31, compact);
    if (mapStream) {
        uint32_t ref = 0;
        ExeFileStreamWrite(archive, job->required, 1, job->output.data, job->output.count, false, &ref);
        ExeFileStreamClose(archive, job->required, 1, &ref);
    }
    if (IsTableVersion(job->required))
        *tableResult = FcDepLoad(static_cast<uint32_t>(job->content.size()), job->content.data());
    return Outcome::Stored;
}

uint32_t WriterTimerProc(void *) {
    if (FcArchiveRunOnce(0))
        FcRequestUpdateBatches();
    return kExeTimerNever;
}

void WakeTimer() {
    if (ExeTimer *timer = W().timer)
        ExeTimerSet(timer, 0, kExeTimerKeepEarlier);
}

uint32_t JobsHeld() {
    OsCritLock lock(&WriterLock());
    return static_cast<uint32_t>(W().jobs.size());
}

// The quit event: what has arrived is stored before the context ends.
void QuitHandler(EvtInfo *, const void *) {
    // A run of the timer holds its job while it works: wait for it, or the
    // drain would pass over that job and leave it behind.
    uint32_t expected = 0;
    while (!g_busy.compare_exchange_strong(expected, 1)) {
        expected = 0;
        ExeIoSleep(1);
    }
    while (JobsHeld() && FcArchiveRun(1, 1)) {
    }
    g_busy.store(0);
    OsCritLock lock(&WriterLock());
    W().quitRan = true;
    W().context = nullptr;
}

}  // namespace

uint32_t FcArchiveRunOnce(uint32_t immediate) {
    uint32_t expected = 0;
    if (!g_busy.compare_exchange_strong(expected, 1))
        return 0;
    const uint32_t stored = FcArchiveRun(immediate, 0);
    g_busy.store(0);
    return stored;
}

void FcArchiveInit() {
    EvtContext *context = PropGetContext() ? EvtGetContext() : nullptr;
    {
        OsCritLock lock(&WriterLock());
        W().context = context;
        W().quitRan = false;
    }
    if (context)
        EvtRegister(kEvtQuit, QuitHandler, 0);
    ExeTimerCreate(&W().timer, WriterTimerProc, kExeTimerNever, nullptr, PropGetContext());
}

bool FcArchiveRead(uint32_t fileId, std::vector<uint8_t> *out) {
    CExeArchiveFile *archive = FcArchiveFile();
    out->clear();
    return archive && ReadStream(archive, fileId, out);
}

uint32_t FcArchiveVersionOf(uint32_t fileId, bool *found) {
    return VersionOf(FcArchiveFile(), fileId, found);
}

uint32_t FcArchiveHas(uint32_t fileId, uint32_t version) {
    bool found = false;
    return version && FcArchiveVersionOf(fileId, &found) == version && found ? 1 : 0;
}

struct FcArchiveWorkspace {
    FcDepWorkspace *deps = nullptr;
};

uint32_t FcArchiveCheck(FcArchiveWorkspace **workspace, uint32_t priority, uint32_t fileId, uint32_t version,
                        uint32_t *base, uint32_t *pending) {
    ASSERT(priority <= 2 && fileId >= 1 && version >= 1);
    if (FcArchiveHas(fileId, version))
        return 1;
    bool found = false;
    const uint32_t compact = FcArchiveVersionOf(fileId | kBit31, &found);
    bool raised = false;
    bool wake = false;
    {
        OsCritLock lock(&WriterLock());
        WriterState &w = W();
        Job *&job = w.jobs[fileId];
        if (!job) {
            job = new Job{fileId, priority, version, 0, false, false, nullptr, 0, 0, 0, 0, {}, false, {}, nullptr, false};
        } else if (job->priority < priority) {
            job->priority = priority;
            raised = true;
        }
        if (!job->processing && !job->data)
            job->required = version;
        job->base = (compact & kBit31) ? compact & ~kBit31 : 0;
        *base = job->base;
        *pending = job->pendingWrite ? 1 : 0;
        wake = job->pendingWrite && job->priority >= w.threshold;
    }
    if (raised) {
        if (!*workspace)
            *workspace = new FcArchiveWorkspace;
        std::vector<FcDepPair> deps{{version, fileId}};
        FcDepExpand(&deps, &(*workspace)->deps, true);
        OsCritLock lock(&WriterLock());
        for (const FcDepPair &d : deps) {
            auto it = W().jobs.find(d.fileId);
            if (it != W().jobs.end())
                it->second->priority = std::max(it->second->priority, priority);
        }
    }
    if (wake)
        WakeTimer();
    return 0;
}

void FcArchiveStore(uint32_t fileId, uint32_t version, uint32_t checksum, uint32_t fileSize, uint32_t transferSize,
                    void *data) {
    bool now = false;
    {
        OsCritLock lock(&WriterLock());
        WriterState &w = W();
        if (!FcArchiveFile()) {
            MemFree(data);
            return;
        }
        auto found = w.jobs.find(fileId);
        Job *job = found == w.jobs.end() ? nullptr : found->second;
        if (!job && version == 0) {
            LogPrintf(2, "FcArchive: file %#x arrived without a job", fileId);
            MemFree(data);
            return;
        }
        if (!job) {
            // Only the announced id's files come this way: their version
            // word is the version they are stored at.
            job = new Job{fileId, 0, version, 0, false, false, nullptr, 0, 0, 0, 0, {}, false, {}, nullptr, false};
            w.jobs[fileId] = job;
        }
        if (job->data || job->processing) {
            // The request part refuses a file sent twice; this is the last
            // guard, and the copy is dropped.
            LogPrintf(2, "FcArchive: file %#x arrived while a copy is still held", fileId);
            MemFree(data);
            return;
        }
        job->data = data;
        job->asked = version;
        job->checksum = checksum;
        job->fileSize = fileSize;
        job->transferSize = transferSize;
        job->checked = false;
        job->pendingWrite = true;
        now = job->priority < w.threshold;
    }
    if (now)
        FcFlush();
    else
        WakeTimer();
}

uint32_t FcArchiveRun(uint32_t, uint32_t drain) {
    uint32_t stored = 0;
    // A stepwise expansion takes one step per run, unless the run drains;
    // an expansion that waits for its files is looked at again once
    // something was stored.
    std::unordered_set<uint32_t> stepped;
    std::vector<uint32_t> waited;
    for (;;) {
        Job *job = nullptr;
        {
            OsCritLock lock(&WriterLock());
            for (auto &[id, j] : W().jobs) {
                if ((j->data || j->checked) && !j->processing && !stepped.count(id) &&
                    (!job || j->priority > job->priority))
                    job = j;
            }
            if (job)
                job->processing = true;
        }
        if (!job)
            break;
        uint32_t tableResult = kFcDepOk;
        const uint32_t id = job->id;
        const uint32_t required = job->required;
        const Outcome outcome = Process(job, &tableResult);
        {
            OsCritLock lock(&WriterLock());
            job->processing = false;
            if (outcome == Outcome::Later) {
                if (!drain)
                    stepped.insert(id);
                continue;
            }
            if (outcome == Outcome::Wait) {
                stepped.insert(id);
                waited.push_back(id);
                continue;
            }
            if (outcome == Outcome::Retry) {
                // The job waits for the file again.
                MemFree(job->data);
                job->data = nullptr;
                job->checked = false;
                job->pendingWrite = false;
                job->content.clear();
                ArrayTruncate(&job->output, 0);
            } else {
                W().jobs.erase(id);
                FreeJob(job);
            }
        }
        if (outcome == Outcome::Retry) {
            FcRequestRetry(id);
        } else if (outcome == Outcome::Stored) {
            ++stored;
            for (uint32_t w : waited)
                stepped.erase(w);
            waited.clear();
            FcRequestStored(id);
            if (IsTableVersion(required))
                FcRequestTableStored(id, required, tableResult);
        }
    }
    return stored;
}

void FcArchiveSetMode(uint32_t threshold, uint32_t flag) {
    {
        OsCritLock lock(&WriterLock());
        W().threshold = threshold;
        W().flag = flag;
    }
    WakeTimer();
}

void FcArchiveDropIdle(const std::unordered_set<uint32_t> &stillWanted) {
    OsCritLock lock(&WriterLock());
    auto &jobs = W().jobs;
    for (auto it = jobs.begin(); it != jobs.end();) {
        Job *job = it->second;
        job->pendingWrite = job->data != nullptr || job->checked;
        if (!job->data && !job->checked && !job->processing && !stillWanted.count(job->id)) {
            FreeJob(job);
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void FcArchiveStop() {
    ExeTimer *timer;
    {
        OsCritLock lock(&WriterLock());
        ASSERT(!W().context || W().quitRan);
        timer = W().timer;
        W().timer = nullptr;
    }
    if (timer)
        ExeTimerDelete(timer, kExeTimerWait);
    FcArchiveRun(1, 1);
    OsCritLock lock(&WriterLock());
    for (auto &[id, job] : W().jobs)
        FreeJob(job);
    W().jobs.clear();
    FcDepWorkspaceFree(&W().deps);
}

void FcArchiveDeleteBoth(uint32_t fileId) {
    CExeArchiveFile *archive = FcArchiveFile();
    if (!archive)
        return;
    ExeFileArchiveSetAutoCommit(archive, false);
    DeleteChain(archive, fileId);
    DeleteChain(archive, fileId | kBit31);
    ExeFileArchiveSetAutoCommit(archive, true);
}

void FcDeleteFile(uint32_t fileId) {
    FcArchiveDeleteBoth(fileId);
}

void FcArchiveReconcile() {
    CExeArchiveFile *archive = FcArchiveFile();
    if (!archive)
        return;
    ExeFileArchiveSetAutoCommit(archive, false);
    std::vector<FcDepPair> pairs;
    FcDepAll(&pairs);
    std::sort(pairs.begin(), pairs.end(), [](const FcDepPair &x, const FcDepPair &y) { return x.fileId < y.fileId; });
    CArray<ArchiveExportRecord> records;
    ExeFileArchiveExport(archive, &records);
    std::sort(records.begin(), records.end(),
              [](const ArchiveExportRecord &x, const ArchiveExportRecord &y) { return x.lowestId < y.lowestId; });
    size_t j = 0;
    uint32_t previous = 0;
    bool first = true;
    std::vector<uint32_t> retire;
    for (const ArchiveExportRecord &rec : records) {
        const uint32_t lowest = rec.lowestId;
        if ((lowest & kBit31) || lowest <= kReservedIds || (!first && lowest == previous)) {
            previous = lowest;
            first = false;
            continue;
        }
        previous = lowest;
        first = false;
        while (j < pairs.size() && pairs[j].fileId < lowest)
            ++j;
        if (j < pairs.size() && pairs[j].fileId == lowest && pairs[j].value != rec.highestId) {
            retire.push_back(lowest);
            if (rec.highestId != lowest)
                retire.push_back(rec.highestId);
        }
    }
    // Retiring keeps the old data reachable as the base of a later delta.
    for (uint32_t id : retire) {
        ExeFileIdLink(archive, id | kBit31, id);
        ExeFileIdDelete(archive, id);
    }
    ExeFileArchiveSetAutoCommit(archive, true);
}

#if VD_TEST_BUILD
uint32_t FcArchiveJobCountForTest() {
    return JobsHeld();
}

void FcArchiveResetForTest() {
    OsCritLock lock(&WriterLock());
    for (auto &[id, job] : W().jobs)
        FreeJob(job);
    W().jobs.clear();
    W().threshold = 0;
    W().flag = 0;
}
#endif
