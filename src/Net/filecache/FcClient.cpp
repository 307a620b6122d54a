// The request part of the file cache client: batches, file entries, the
// wanted list and the pump; its start and stop; the client port.
//
// Thread rules: the downloader's calls on its event context, the protocol's
// calls (FcOnServer, FcFileReceived, FcOnSync) on the socket and timer
// threads. Everything here is guarded by the request lock, which is never
// held while the server part or the archive writer is called.
#include <algorithm>
#include <deque>
#include <list>
#include <unordered_map>
#include <unordered_set>

#include "App/EvtApi.h"
#include "Base/rtl/Log.h"
#include "Base/files/Profile.h"
#include "Base/files/RtlApi.h"
#include "Net/filecache/FcApi.h"
#include "Net/filecache/FcInt.h"

namespace {

// Set when the file's data arrives and cleared by ReopenEntry. While it is set the pump skips the
// entry, and FcFileReceived refuses another copy of the file.
constexpr uint32_t kEntryReceived = 0x80000000u;
// Set by FcRequestRetry so that the next request carries version 0 instead of the delta base;
// FcRequestStored clears it. A retry that finds it already set also drops the current server.
constexpr uint32_t kEntryForceFull = 0x40000000u;
constexpr uint32_t kEntryAnnounced = 1;  // the announced id: asks its required version, whole

// Cleared when the server is lost or about to be dropped; without it the pump sends nothing, but
// the batches stay queued.
constexpr uint32_t kStateConnected = 1;
// Unlike kStateConnected, this survives a lost connection and goes only when the requests are
// cleared, so the table load still gets scheduled if files are queued after the loss.
constexpr uint32_t kStateSeen = 2;
constexpr uint32_t kStateQueued = 4;
constexpr uint32_t kStateLoadScheduled = 8;
// Until this is set a batch with input ids cannot be expanded, since both their required versions
// and their dependencies come from the table.
constexpr uint32_t kStateTableLoaded = 16;

constexpr uint32_t kBatchDeps = 1;
constexpr uint32_t kBatchNotify = 2;
constexpr uint32_t kBatchAll = 4;
constexpr uint32_t kPropSlotFileCache = 8;
// Attempts at one file that may fail (its check, its expansion, or the
// protocol while it was on its way) before the client gives up and reports
// failure, so that the waiting screens end instead of retrying for ever.
constexpr uint32_t kMaxFileFailures = 5;

// One per file id and shared by the batches that list it; the entries map owns it. An entry with
// id 0 is a sync marker: it is not in the map and belongs to the wanted list alone.
struct Entry {
    uint32_t id;
    uint32_t required;  // the version value the archive must hold
    uint32_t asked;     // what the archive check returned: the delta base
    uint32_t flags;
    // Counts the batches that list the entry. At 0 the entry stays in the map, so a file that
    // arrives after its batch was cancelled is still recognised as one that was asked for.
    uint32_t refs;
    // True exactly while the entry is in the wanted list; FcFileReceived relies on that when it
    // erases the result of a search without testing it.
    bool wanted;
};

// A batch starts either with input ids, which the pump turns into entries once the table is
// loaded, or with entries directly (AnnouncedBatch). It is finished when both lists are empty.
struct Batch {
    uint32_t priority;
    uint32_t id;
    // Index of the next entry the pump looks at. Those before it were asked for or skipped, and
    // only those may be released by UpdateBatchesLocked.
    uint32_t progress;
    EvtContext *owner;
    CPropContext *ownerProp;
    uint32_t flags;
    std::vector<uint32_t> input;
    std::vector<Entry *> entries;
};

// The shared state of the request part. Batches feed the wanted list through PumpLocked, arrivals
// leave it in FcFileReceived, and UpdateBatchesLocked removes batches whose files the archive
// holds. Methods with Locked in their name, and the helpers they use, expect the caller to hold
// the request lock.
struct ReqState {
    std::unordered_map<uint32_t, Entry *> entries;
    // The requests on their way, in the order they were sent. FcOnSync depends on this order to
    // tell which of them still count.
    std::deque<Entry *> wanted;
    std::list<Batch *> batches;
    uint32_t nextBatchId = 0;
    uint32_t depId = 0, depB = 0, depC = 0;
    uint32_t state = 0;
    // Set when a table fails to load. ClearRequestsLocked leaves it alone, so it outlasts a stop
    // and goes at the next FcStart.
    bool corrupt = false;
    bool gaveUp = false;  // a file failed kMaxFileFailures times
    std::unordered_map<uint32_t, uint32_t> failures;  // by file id, until it is stored
    bool started = false;
    HArchive archive = nullptr;
    CExeArchiveFile *archiveFile = nullptr;
    CPropContext *startContext = nullptr;
    EvtContext *startEvtContext = nullptr;
    FcDepWorkspace *depWorkspace = nullptr;
    FcArchiveWorkspace *archiveWorkspace = nullptr;
    uint32_t entriesCreated = 0, entriesReceived = 0, requestedTotal = 0, receivedTotal = 0;
    ExeTimer *loadTimer = nullptr;
};

// Atomic, so that the port can be read without the request lock.
std::atomic<uint32_t> g_clientPort{0};

OsCritSect &ReqLock() {
    return *FcLock(kFcLockRequest);
}

// The state is allocated once and never destroyed, so threads that still run during process exit
// find it intact.
ReqState &R() {
    static ReqState *state = new ReqState;
    return *state;
}

// How often this thread holds each lock: index 0 the server lock, index 1 the request lock.
thread_local int t_held[2];

// The note comes before the lock is entered, so a wrong nesting hits the assertion instead of
// blocking on the lock first.
class ReqLockScope {
public:
    ReqLockScope() {
        FcLockNoteEnter(1);
        OsCritEnter(&ReqLock());
    }
    ~ReqLockScope() {
        OsCritLeave(&ReqLock());
        FcLockNoteLeave(1);
    }
};

// Null when the thread has no property context. A batch queued from such a thread has no owner and
// finishes without a marker or notification.
EvtContext *CurrentEvtContext() {
    return PropGetContext() ? EvtGetContext() : nullptr;
}

// Work to do once the request lock is left.
struct Outbox {
    // Each packet is a flat list of id and version pairs, hence the division by two when it is
    // sent.
    std::vector<std::vector<uint32_t>> packets;
    bool sync = false;
    int active = -1;  // -1 unchanged, else the new active mode
    std::vector<std::pair<EvtContext *, uint32_t>> markers;
    std::vector<std::pair<EvtContext *, uint32_t>> notifies;
    bool scheduleLoad = false;

    // Must run with the request lock released, because the server part is called here. The markers
    // of all finished batches are posted before the first notification, so a receiver of a
    // notification finds the batch's marker already posted.
    void Send() {
        for (auto &words : packets)
            FcServerSendRequests(words.data(), static_cast<uint32_t>(words.size() / 2));
        if (sync)
            FcServerSendSync();
        if (active >= 0)
            FcServerSetActive(active != 0);
        for (auto &[context, id] : markers)
            EvtPostMarker(context, id);
        for (auto &[context, id] : notifies)
            EvtPost(context, 0, 0, &id, sizeof id);
    }
};

Entry *FindEntry(uint32_t id) {
    auto found = R().entries.find(id);
    return found == R().entries.end() ? nullptr : found->second;
}

Entry *FindOrCreateEntry(uint32_t id) {
    ReqState &r = R();
    if (Entry *e = FindEntry(id))
        return e;
    auto *e = new Entry{id, 0, 0, 0, 0, false};
    r.entries.emplace(id, e);
    ++r.entriesCreated;
    return e;
}

// An entry that arrived is asked for again (a damaged copy, a file dropped
// from the archive, a new announcement): it counts as requested once more,
// so that the files received never outnumber the files requested.
void ReopenEntry(Entry *e) {
    // An entry that has not arrived is still covered by its first count. Example: created 1 and
    // received 1, then reopened gives created 2, and the second arrival makes received 2.
    if (!(e->flags & kEntryReceived))
        return;
    e->flags &= ~kEntryReceived;
    ++R().entriesCreated;
}

// Used when the connection is lost. Markers are deleted because nothing else owns them; real
// entries only lose their wanted flag. The pump asks for them again only if the batch progress is
// reset too.
void ReleaseWanted(Outbox *out) {
    ReqState &r = R();
    for (Entry *e : r.wanted) {
        if (e->id == 0)
            delete e;
        else
            e->wanted = false;
    }
    // Read before the list is cleared; the active mode changes only if something was on its way.
    const bool had = !r.wanted.empty();
    r.wanted.clear();
    if (had)
        out->active = 0;
}

// Walking from the start again does not repeat requests: the pump passes over entries that are
// wanted, received or already in the archive.
void ResetProgress() {
    for (Batch *b : R().batches)
        b->progress = 0;
}

void InsertBatch(Batch *batch, bool atHead) {
    auto &list = R().batches;
    if (atHead) {
        list.push_front(batch);
        return;
    }
    // Keeps descending priority, with equal priorities in order of arrival. Example: inserting
    // priority 2 into 3, 2, 1 places it before the 1, behind the older 2.
    auto at = std::find_if(list.begin(), list.end(), [&](Batch *b) { return b->priority < batch->priority; });
    list.insert(at, batch);
}

uint32_t NextBatchId() {
    ReqState &r = R();
    // Skips 0 at the wrap, because FcBatchState takes id 0 to mean any batch.
    if (++r.nextBatchId == 0)
        r.nextBatchId = 1;
    return r.nextBatchId;
}

void AddEntryToBatch(Batch *batch, Entry *e) {
    ++e->refs;
    batch->entries.push_back(e);
}

void ReleaseEntry(Entry *e) {
    if (e->refs)
        --e->refs;
}

// A batch for the announced id at a required version, without expansion
// and without waiting for the table (docs/NetFileServer.md).
Batch *AnnouncedBatch(uint32_t version) {
    ReqState &r = R();
    // The input is left empty, so the pump takes this batch even before the table is loaded. That
    // is how the table itself can be fetched.
    auto *batch = new Batch{3, NextBatchId(), 0, CurrentEvtContext(), PropGetContext(), 0, {}, {}};
    Entry *e = FindOrCreateEntry(r.depId);
    e->required = version;
    e->asked = version;
    // The same id can be asked for at another version after an earlier arrival; with the received
    // mark left on, the pump would skip it.
    ReopenEntry(e);
    e->flags |= kEntryAnnounced;
    AddEntryToBatch(batch, e);
    return batch;
}

// Collects the request pairs; stops when the wanted list is full.
void PumpLocked(Outbox *out) {
    ReqState &r = R();
    // Nothing is lost by returning here: FcOnServer pumps again when a server connects.
    if (!(r.state & kStateConnected))
        return;
    const bool wasActive = !r.wanted.empty();
    std::vector<uint32_t> words;
    auto flush = [&] {
        if (!words.empty()) {
            out->packets.push_back(words);
            words.clear();
        }
    };
    bool stop = false;
    for (Batch *batch : r.batches) {
        if (stop)
            break;
        if (!batch->input.empty()) {
            // Leaves the whole loop rather than this batch alone, so batches behind it do not
            // overtake one that waits for the table. The announced batch gets through because it
            // is inserted at the head.
            if (!(r.state & kStateTableLoaded))
                break;
            std::vector<FcDepPair> pairs;
            if (batch->flags & kBatchAll) {
                FcDepAll(&pairs);
            } else {
                for (uint32_t id : batch->input)
                    pairs.push_back({0, id});
                // Replaces the pairs with the table's own, each file once and with its required
                // value; the 0 given above is only a placeholder. Ids the table lacks drop out.
                // With dependencies, and no cycle among them, a file comes after what it depends
                // on: if A needs B and C, the result is C, B, A.
                FcDepExpand(&pairs, &r.depWorkspace, (batch->flags & kBatchDeps) != 0);
            }
            for (const FcDepPair &p : pairs) {
                uint32_t base = 0, pending = 0;
                // A nonzero result means the file needs no request, so it gets no entry in this
                // batch. Priorities above 2 are passed as 2.
                if (FcArchiveCheck(&r.archiveWorkspace, std::min(batch->priority, 2u), p.fileId, p.value, &base,
                                   &pending))
                    continue;
                Entry *e = FindOrCreateEntry(p.fileId);
                e->required = p.value;
                e->asked = base;
                // The id may have been asked for as the announced one earlier. From here on it is
                // an ordinary file that asks with its delta base.
                e->flags &= ~kEntryAnnounced;
                // When the check reports pending, the received mark stays and the loop below
                // passes over the entry instead of asking for a second copy.
                if (!pending && !e->wanted)
                    ReopenEntry(e);
                AddEntryToBatch(batch, e);
            }
            // Marks the expansion as done. If every file was skipped above, the batch is now empty
            // and the next UpdateBatchesLocked finishes it.
            batch->input.clear();
        }
        for (; batch->progress < batch->entries.size(); ++batch->progress) {
            Entry *e = batch->entries[batch->progress];
            if (e->wanted || (e->flags & kEntryReceived) || FcArchiveHas(e->id, e->required))
                continue;
            // A new packet is started only if the wanted list has room for a full one. With room
            // for 20 and 10 pairs to a packet, for example, the pump waits at 11 wanted files and
            // resumes at 10, so single arrivals do not each cause a tiny packet. Markers take up
            // room as well.
            if (r.wanted.size() >= kFcMaxWanted ||
                (words.empty() && kFcMaxWanted - r.wanted.size() < kFcPairsPerPacket)) {
                stop = true;
                // Progress still points at this entry, so the next pump resumes with it.
                break;
            }
            // FcFileReceived repeats this choice to tell the archive what the data was asked
            // against; both must change together.
            uint32_t version = e->asked;
            if (e->flags & kEntryAnnounced)
                version = e->required;
            else if (e->flags & kEntryForceFull)
                version = 0;
            e->wanted = true;
            r.wanted.push_back(e);
            ++r.requestedTotal;
            words.push_back(e->id);
            words.push_back(version);
            // Two words per pair, so a packet is full at twice the pair count.
            if (words.size() == 2 * kFcPairsPerPacket)
                flush();
        }
    }
    // Sends the last, partly filled packet; without it the entries would be marked wanted but
    // never asked for.
    flush();
    // The pump only adds to the list, so a change here means it went from empty to filled. Callers
    // that remove entries set the inactive mode themselves.
    const bool isActive = !r.wanted.empty();
    if (isActive != wasActive)
        out->active = isActive ? 1 : 0;
}

void ScheduleLoadLocked(Outbox *out) {
    ReqState &r = R();
    // Needs both a server seen and files queued. Either can happen first, so FcOnServer and
    // FcQueueFiles both call this, and the scheduled bit lets it through once per start.
    if ((r.state & kStateSeen) && (r.state & kStateQueued) && !(r.state & kStateLoadScheduled)) {
        r.state |= kStateLoadScheduled;
        out->scheduleLoad = true;
    }
}

void UpdateBatchesLocked(Outbox *out) {
    ReqState &r = R();
    for (auto it = r.batches.begin(); it != r.batches.end();) {
        Batch *b = *it;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < b->entries.size(); ++i) {
            Entry *e = b->entries[i];
            // Entries the pump has not reached are kept even if the archive has them, so a batch
            // finishes only after the pump has walked past its files.
            if (i < b->progress && FcArchiveHas(e->id, e->required)) {
                ReleaseEntry(e);
                continue;
            }
            b->entries[kept++] = e;
            if (i < b->progress)
                continue;
        }
        // Every removed entry lay before progress, so progress moves back by the same number.
        // Example: 5 entries, progress 3, two of the first three stored: 3 entries remain and
        // progress becomes 1, still pointing at the same next entry.
        const uint32_t removed = static_cast<uint32_t>(b->entries.size()) - kept;
        b->entries.resize(kept);
        b->progress = b->progress > removed ? b->progress - removed : 0;
        // Input that is not yet expanded keeps the batch alive although it has no entries.
        if (!b->entries.empty() || !b->input.empty()) {
            ++it;
            continue;
        }
        if (b->owner) {
            // Collected here and posted by Outbox::Send, after the lock is left; the id is copied
            // because the batch is deleted below.
            out->markers.push_back({b->owner, b->id});
            if (b->flags & kBatchNotify)
                out->notifies.push_back({b->owner, b->id});
        }
        delete b;
        it = r.batches.erase(it);
    }
}

void DependencyLoad();

uint32_t LoadTimerProc(void *) {
    DependencyLoad();
    return kExeTimerNever;
}

// Ends the operations that filled an Outbox, after their lock scope has closed. A scheduled load
// goes to the timer, or runs on this thread when there is none. The load may call back into
// Finish, but it never schedules another load, so this does not recurse further.
void Finish(Outbox &out) {
    out.Send();
    if (out.scheduleLoad) {
        ReqState &r = R();
        ExeTimer *timer = nullptr;
        {
            ReqLockScope lock;
            timer = r.loadTimer;
        }
        if (timer)
            ExeTimerSet(timer, 0, 0);
        else
            DependencyLoad();
    }
}

// A table that fails to load although its stream checksum was good: it
// would fail at every start, so its ids go in both forms and the client
// reports failure from now on.
void TableCorrupt(uint32_t id, uint32_t version, uint32_t error) {
    LogPrintf(2, "File %#x:%#x corrupt (%u)", id, version, error);
    FcArchiveDeleteBoth(id);
    bool stop = false;
    {
        ReqLockScope lock;
        R().corrupt = true;
        stop = R().startEvtContext != nullptr;
    }
    // EvtStop is called only if the client was started from an event context, and outside the
    // lock.
    if (stop)
        EvtStop();
}

// A table went through FcDepLoad with result: the batches may go on, or
// the client fails.
void TableLoaded(uint32_t id, uint32_t version, uint32_t result) {
    if (result != kFcDepOk) {
        TableCorrupt(id, version, result);
        return;
    }
    // Done before the loaded bit is set, so the batches are checked against the archive as the
    // reconciliation leaves it.
    if (version == kFcVersionTable)
        FcArchiveReconcile();
    Outbox out;
    {
        ReqLockScope lock;
        R().state |= kStateTableLoaded;
        PumpLocked(&out);
        // A batch queued before the table whose files are all in the archive
        // fetches nothing: no arrival would finish it, so it finishes here.
        UpdateBatchesLocked(&out);
    }
    Finish(out);
}

// Prefers a table already in the archive, in either table version. Otherwise it asks the server
// for the announced id; that copy comes back through FcRequestTableStored, which also ends in
// TableLoaded.
void DependencyLoad() {
    ReqState &r = R();
    uint32_t id;
    {
        ReqLockScope lock;
        id = r.depId;
        // The load runs later than it was scheduled, so the client may have been stopped in
        // between.
        if (!id || !r.started)
            return;
    }
    bool found = false;
    const uint32_t version = FcArchiveVersionOf(id, &found);
    if (found && (version == kFcVersionTable || version == kFcVersionTableOld)) {
        std::vector<uint8_t> table;
        FcArchiveRead(id, &table);
        TableLoaded(id, version, FcDepLoad(static_cast<uint32_t>(table.size()), table.data()));
        return;
    }
    Outbox out;
    {
        ReqLockScope lock;
        // At the head, because batches with input ids stop the pump until this file has arrived
        // and been loaded.
        InsertBatch(AnnouncedBatch(kFcVersionTable), true);
        PumpLocked(&out);
    }
    Finish(out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Locks.
// ---------------------------------------------------------------------------
OsCritSect *FcLock(FcLockId which) {
    // The language runs this initializer once even if several threads arrive together, so the
    // locks are ready for the first caller.
    static OsCritSect *locks = [] {
        static OsCritSect sections[kFcLockCount];
        for (OsCritSect &section : sections)
            OsCritInit(&section);
        return sections;
    }();
    return &locks[which];
}

void FcLockNoteEnter(int which) {
    // Only the other lock is tested; entering the same one again just raises its count. The
    // argument must be 0 or 1.
    ASSERTMSG(t_held[1 - which] == 0, "FileCache: server and request locks held together");
    ++t_held[which];
}

void FcLockNoteLeave(int which) {
    --t_held[which];
}

// ---------------------------------------------------------------------------
// The client port and the profile.
// ---------------------------------------------------------------------------
uint32_t FcGetClientPort() {
    return g_clientPort.load(std::memory_order_relaxed);
}

namespace {

// Returns a profile in every case, empty if the stream cannot be opened, so lookups give their
// fallback. The caller closes it.
HProfile LoadProfile(HArchive archive) {
    HProfile profile = ProfileCreate();
    uint32_t error = 0;
    HFile file = FileOpenStream(archive, kFcProfileFileId, 0, kFileRead, &error);
    if (!file)
        return profile;
    uint32_t size = 0;
    char16_t *text = FileReadText(file, &size);
    // The size is in bytes: 10 bytes are 5 characters, and fewer than 2 hold none.
    if (text && size >= 2)
        ProfileParseText(profile, text, size / 2);
    // The text was read through the file handle, so it is released before the handle is closed.
    if (text)
        FileFreeData(file, text);
    HandleClose(HandleOf(file));
    return profile;
}

}  // namespace

void FcSaveClientPort(uint32_t port) {
    // Stored first, so the port takes effect for this process even when there is no archive to
    // save it in.
    g_clientPort.store(port, std::memory_order_relaxed);
    FcProfileSetUint(u"ClientPort", port);
}

uint32_t FcProfileGetUint(const char16_t *key, uint32_t fallback) {
    HArchive archive;
    {
        ReqLockScope lock;
        // Only the handle is copied under the lock; reading the archive happens outside it.
        archive = R().archive;
    }
    if (!archive)
        return fallback;
    HProfile profile = LoadProfile(archive);
    const uint32_t value = ProfileGetUint(profile, u"File", key, fallback, 0);
    HandleClose(HandleOf(profile));
    return value;
}

void FcProfileSetUint(const char16_t *key, uint32_t value) {
    HArchive archive;
    {
        ReqLockScope lock;
        archive = R().archive;
    }
    if (!archive)
        return;
    // The whole stream is read, changed and written back, so the other keys in it are kept. If it
    // cannot be opened for writing, the new value is not saved.
    HProfile profile = LoadProfile(archive);
    ProfileSetUint(profile, u"File", key, value, 0);
    CArray<char16_t> text;
    ProfileWriteText(profile, &text);
    uint32_t error = 0;
    if (HFile file = FileOpenStream(archive, kFcProfileFileId, 0, kFileWrite, &error)) {
        FileWrite(file, text.data, text.count * static_cast<uint32_t>(sizeof(char16_t)));
        HandleClose(HandleOf(file));
    }
    HandleClose(HandleOf(profile));
}

namespace {

bool FailedLocked() {
    return R().corrupt || R().gaveUp;
}

// Counts a failed attempt at fileId; true once the client gave up.
bool CountFailureLocked(uint32_t fileId) {
    ReqState &r = R();
    // An unknown file starts at 0, so with a limit of 5 the fifth failure gives up.
    // FcRequestStored erases the count, so only failures since the last good copy add up. Once the
    // client gave up, this returns true for other files too.
    const uint32_t n = ++r.failures[fileId];
    if (n >= kMaxFileFailures && !r.gaveUp) {
        r.gaveUp = true;
        LogPrintf(2, "FileCache: file %#x failed %u times; giving up", fileId, n);
    }
    return r.gaveUp;
}

void ClearRequestsLocked() {
    ReqState &r = R();
    for (Batch *b : r.batches)
        delete b;
    r.batches.clear();
    // Markers are freed here and real entries through the map below, so none is freed twice. This
    // loop reads the ids of real entries and so has to run before the map's entries are deleted.
    for (Entry *e : r.wanted) {
        if (e->id == 0)
            delete e;
    }
    r.wanted.clear();
    for (auto &[id, e] : r.entries)
        delete e;
    r.entries.clear();
    FcDepWorkspaceFree(&r.depWorkspace);
    r.depId = r.depB = r.depC = 0;
    r.state = 0;
    r.gaveUp = false;
    r.failures.clear();
    r.entriesCreated = r.entriesReceived = r.requestedTotal = r.receivedTotal = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start and stop.
// ---------------------------------------------------------------------------
void FcStart(HArchive archive, uint32_t fqdn) {
    ReqState &r = R();
    {
        ReqLockScope lock;
        r.archive = archive;
        r.archiveFile = archive ? static_cast<CExeArchiveFile *>(ArchiveGetEngine(HandleOf(archive))) : nullptr;
        r.startContext = PropGetContext();
        r.startEvtContext = CurrentEvtContext();
        r.started = true;
        r.corrupt = false;
        r.gaveUp = false;
        r.failures.clear();
    }
    FcArchiveInit();
    if (PropGetContext())
        PropSet(kPropSlotFileCache, &r);
    uint32_t port = kFcDefaultPort;
    if (archive) {
        HProfile profile = LoadProfile(archive);
        port = ProfileGetUint(profile, u"File", u"ClientPort", kFcDefaultPort, 0);
        HandleClose(HandleOf(profile));
        // A saved port outside 1 to 65535 is replaced by the default.
        if (port == 0 || port > 0xFFFF)
            port = kFcDefaultPort;
    }
    g_clientPort.store(port, std::memory_order_relaxed);
    // Created idle; Finish arms it when a load is scheduled.
    ExeTimerCreate(&r.loadTimer, LoadTimerProc, kExeTimerNever, nullptr, PropGetContext());
    // Comes last, because the protocol may call in from its own threads as soon as it runs and
    // needs the state, archive part and timer in place.
    FcServerStart(fqdn, port);
}

void FcStop() {
    ReqState &r = R();
    // The server part stops first, before the state its calls work on is taken down.
    FcServerStop();
    ExeTimer *timer;
    {
        ReqLockScope lock;
        timer = r.loadTimer;
        r.loadTimer = nullptr;
    }
    // Deleted outside the lock: the call waits for a running timer procedure, which itself takes
    // the request lock, so holding it here could block both for ever.
    if (timer)
        ExeTimerDelete(timer, kExeTimerWait);
    FcArchiveStop();
    {
        ReqLockScope lock;
        ClearRequestsLocked();
        r.started = false;
        r.archive = nullptr;
        r.archiveFile = nullptr;
    }
    if (PropGetContext())
        PropSet(kPropSlotFileCache, nullptr);
    FcDepFree();
}

CExeArchiveFile *FcArchiveFile() {
    ReqLockScope lock;
    return R().archiveFile;
}

// ---------------------------------------------------------------------------
// Entries for the downloader.
// ---------------------------------------------------------------------------
uint32_t FcGetServerState(uint32_t *dependencyId) {
    {
        ReqLockScope lock;
        if (FailedLocked())
            return kFcStatusFailed;
        // Once an id was announced the answer stays done, even while no server is connected. The
        // output is written only in this case.
        if (R().depId) {
            *dependencyId = R().depId;
            return kFcStatusDone;
        }
    }
    return FcServerStatus();
}

uint32_t FcRequestDependencyFile() {
    Outbox out;
    uint32_t id;
    {
        ReqLockScope lock;
        // The caller must first have seen FcGetServerState report the announced id.
        ASSERT(R().depId != 0);
        Batch *batch = AnnouncedBatch(kFcVersionProgram);
        id = batch->id;
        InsertBatch(batch, true);
        PumpLocked(&out);
    }
    Finish(out);
    return id;
}

uint32_t FcQueueFiles(const uint32_t *ids, uint32_t count, uint32_t flags) {
    ASSERT(ids != nullptr);
    Outbox out;
    uint32_t id;
    {
        ReqLockScope lock;
        ReqState &r = R();
        r.state |= kStateQueued;
        ScheduleLoadLocked(&out);
        uint32_t batchFlags = 0;
        if (flags & kFcQueueDependencies)
            batchFlags |= kBatchDeps;
        if (flags & kFcQueueNotify)
            batchFlags |= kBatchNotify;
        if (flags & kFcQueueEverything)
            batchFlags |= kBatchAll;
        // The ids are copied, so the caller's array may go away after the call.
        auto *batch = new Batch{flags & kFcQueuePriorityMask, NextBatchId(), 0, CurrentEvtContext(),
                                PropGetContext(), batchFlags, std::vector<uint32_t>(ids, ids + count), {}};
        // An "everything" batch needs an input to be expanded at all.
        if ((batchFlags & kBatchAll) && batch->input.empty())
            batch->input.push_back(0);
        id = batch->id;
        InsertBatch(batch, false);
        PumpLocked(&out);
        // If the archive already holds every file, no arrival would ever finish the batch, so it
        // finishes here.
        if (r.state & kStateTableLoaded)
            UpdateBatchesLocked(&out);
    }
    Finish(out);
    return id;
}

void FcCancelBatch(uint32_t batchId) {
    Outbox out;
    std::unordered_set<uint32_t> stillWanted;
    {
        ReqLockScope lock;
        ReqState &r = R();
        CPropContext *caller = PropGetContext();
        for (auto it = r.batches.begin(); it != r.batches.end(); ++it) {
            Batch *b = *it;
            // A batch can be cancelled only from the property context that queued it; another
            // caller's id is ignored. The loop ends right after the erase, since the iterator is
            // no longer valid.
            if (b->id == batchId && b->ownerProp == caller) {
                for (Entry *e : b->entries)
                    ReleaseEntry(e);
                delete b;
                r.batches.erase(it);
                break;
            }
        }
        if (r.batches.empty()) {
            // The marker tells the server where this request ends; its
            // answer releases what was asked before it.
            r.wanted.push_back(new Entry{0, 0, 0, 0, 0, true});
            out.sync = true;
        }
        // Collected under the lock so that the archive part can be called without it.
        for (Batch *b : r.batches) {
            for (Entry *e : b->entries)
                stillWanted.insert(e->id);
        }
    }
    FcArchiveDropIdle(stillWanted);
    {
        ReqLockScope lock;
        UpdateBatchesLocked(&out);
    }
    Finish(out);
}

uint32_t FcBatchState(uint32_t batchId) {
    {
        ReqLockScope lock;
        ReqState &r = R();
        if (FailedLocked())
            return kFcStatusFailed;
        bool found = false;
        for (Batch *b : r.batches)
            found = found || batchId == 0 || b->id == batchId;
        // Finished and cancelled batches are no longer in the list, so their ids, like unknown
        // ones, count as done.
        if (!found)
            return kFcStatusDone;
    }
    return FcServerStatus();
}

uint32_t FcFlush() {
    const uint32_t stored = FcArchiveRunOnce(1);
    // What was just stored may complete batches.
    if (stored)
        FcRequestUpdateBatches();
    return stored;
}

void FcSetMode(uint32_t mode) {
    // Bits 0, 1 and 30 go to the archive part and bit 31 to the server part. Example: 0xC0000002
    // passes 2 and 1 to the archive and 1 to the server.
    FcArchiveSetMode(mode & 3, (mode >> 30) & 1);
    FcServerSetWindowMode(mode >> 31);
}

uint32_t FcGetStats(FcStats *out) {
    *out = FcStats{};
    // Called before the request lock is taken, since it enters the server part. All figures are
    // filled in even when the result is a failure.
    FcServerTransferStats(&out->transferReceived, &out->transferExpected, &out->totalReceived);
    {
        ReqLockScope lock;
        ReqState &r = R();
        out->entriesCreated = r.entriesCreated;
        out->entriesReceived = r.entriesReceived;
        out->requestedTotal = r.requestedTotal;
        out->receivedTotal = r.receivedTotal;
        out->batchWaiting = r.batches.empty() ? 0 : 1;
        if (FailedLocked())
            return kFcStatusFailed;
        if (r.batches.empty())
            return kFcStatusDone;
    }
    return FcServerStatus();
}

// ---------------------------------------------------------------------------
// Calls of the protocol.
// ---------------------------------------------------------------------------
void FcOnServer(uint32_t a, uint32_t b, uint32_t c) {
    Outbox out;
    {
        ReqLockScope lock;
        ReqState &r = R();
        // A nonzero id means a server is current; 0 means it was lost.
        if (a) {
            // The first announcement holds until the requests are cleared; later servers do not
            // change the id.
            if (!r.depId) {
                r.depId = a;
                r.depB = b;
                r.depC = c;
            }
            r.state |= kStateConnected | kStateSeen;
            ScheduleLoadLocked(&out);
            PumpLocked(&out);
            // Files stored while no server was current finish their
            // batches once the pump has walked past them again.
            UpdateBatchesLocked(&out);
        } else {
            r.state &= ~kStateConnected;
            // Goes together with the release below: with progress left in place, the released
            // files would lie behind it and not be asked for from the next server.
            ResetProgress();
            ReleaseWanted(&out);
        }
    }
    Finish(out);
}

uint32_t FcFileReceived(uint32_t fileId, uint32_t checksum, uint32_t fileSize, uint32_t transferSize, void *data) {
    ASSERT(data && fileSize && transferSize);
    uint32_t asked;
    {
        ReqLockScope lock;
        ReqState &r = R();
        Entry *e = FindEntry(fileId);
        // A file nobody asked for, or one sent twice, ends the connection.
        if (!e || (e->flags & kEntryReceived)) {
            // The data belongs to this function from the call on: freed here when refused,
            // otherwise handed to FcArchiveStore.
            MemFree(data);
            return 0;
        }
        asked = (e->flags & kEntryAnnounced) ? e->required : (e->flags & kEntryForceFull) ? 0 : e->asked;
        e->flags |= kEntryReceived;
        ++r.entriesReceived;
        ++r.receivedTotal;
        // False when FcOnSync released the entry or the connection was lost in the meantime; the
        // file is accepted all the same.
        if (e->wanted) {
            e->wanted = false;
            r.wanted.erase(std::find(r.wanted.begin(), r.wanted.end(), e));
        }
    }
    FcArchiveStore(fileId, asked, checksum, fileSize, transferSize, data);
    Outbox out;
    {
        ReqLockScope lock;
        PumpLocked(&out);
        // The pump compares the list only with its state after the erase above, so it cannot
        // notice that this arrival emptied it.
        if (R().wanted.empty())
            out.active = 0;
    }
    Finish(out);
    return 1;
}

void FcOnSync(uint32_t fileId) {
    Outbox out;
    {
        ReqLockScope lock;
        ReqState &r = R();
        // Keeps the requests up to and including fileId, if it stands before the first marker.
        // Example: with A, B, C, marker and fileId B, two are kept and C and the marker go. If it
        // is not found there, everything is released.
        size_t keep = 0;
        for (size_t i = 0; i < r.wanted.size(); ++i) {
            if (r.wanted[i]->id == 0)
                break;
            if (r.wanted[i]->id == fileId) {
                keep = i + 1;
                break;
            }
        }
        for (size_t i = keep; i < r.wanted.size(); ++i) {
            Entry *e = r.wanted[i];
            if (e->id == 0)
                delete e;
            else
                e->wanted = false;
        }
        r.wanted.resize(keep);
        // Released files that a batch still lists are asked for again by the pump below.
        ResetProgress();
        PumpLocked(&out);
        // The list was cut and perhaps refilled, so the mode is set outright rather than on a
        // change.
        out.active = r.wanted.empty() ? 0 : 1;
    }
    Finish(out);
}

// ---------------------------------------------------------------------------
// Calls of the archive writer.
// ---------------------------------------------------------------------------
void FcRequestRetry(uint32_t fileId) {
    bool drop = false;
    {
        ReqLockScope lock;
        Entry *e = FindEntry(fileId);
        if (!e || CountFailureLocked(fileId))
            return;
        // Already set means that a whole copy failed as well, not just a delta.
        drop = (e->flags & kEntryForceFull) != 0;
        ReopenEntry(e);
        e->flags |= kEntryForceFull;
        ResetProgress();
        // Nothing more is asked of a server about to be dropped: a pump on
        // another thread before the drop would send the file's request down
        // the dying connection, and the copy the server then sends is never
        // checked. The loss announcement that follows releases what it held.
        if (drop)
            R().state &= ~kStateConnected;
    }
    if (drop)
        FcServerDropCurrent();
    Outbox out;
    {
        ReqLockScope lock;
        // After a drop this sends nothing until FcOnServer reports a server again.
        PumpLocked(&out);
    }
    Finish(out);
}

void FcRequestTransferFailed(uint32_t fileId) {
    ReqLockScope lock;
    if (FindEntry(fileId))
        CountFailureLocked(fileId);
}

uint32_t FcFailedOnData() {
    ReqLockScope lock;
    return FailedLocked() ? 1 : 0;
}

void FcRequestStalled() {
    ReqLockScope lock;
    // Charges the stall to one file, the oldest real request, and skips markers.
    for (const Entry *e : R().wanted) {
        if (e->id && FindEntry(e->id)) {
            CountFailureLocked(e->id);
            return;
        }
    }
}

void FcRequestStored(uint32_t fileId) {
    ReqLockScope lock;
    R().failures.erase(fileId);
    // Later requests for the file may use a delta base again.
    if (Entry *e = FindEntry(fileId))
        e->flags &= ~kEntryForceFull;
}

void FcRequestUpdateBatches() {
    Outbox out;
    {
        ReqLockScope lock;
        // Batches that are complete leave first; the pump then fills the room that arrivals made.
        UpdateBatchesLocked(&out);
        PumpLocked(&out);
    }
    Finish(out);
}

void FcRequestTableStored(uint32_t fileId, uint32_t version, uint32_t loadResult) {
    {
        ReqLockScope lock;
        // The lock is left before TableLoaded, which takes it itself and calls the archive part
        // without it.
        if (fileId != R().depId)
            return;
    }
    TableLoaded(fileId, version, loadResult);
}

uint32_t FcRequestIsAnnounced(uint32_t fileId) {
    ReqLockScope lock;
    // The test for 0 matters before the first announcement, when the stored id is 0 as well.
    return fileId != 0 && fileId == R().depId;
}

uint32_t FcRequestIsComing(uint32_t fileId) {
    ReqLockScope lock;
    const Entry *e = FindEntry(fileId);
    // Coming means that a batch still lists the file and the client has not failed.
    return e && e->refs && !FailedLocked() ? 1 : 0;
}

#if VD_TEST_BUILD
void FcResetForTest(HArchive archive) {
    FcServerResetForTest();
    FcArchiveResetForTest();
    FcDepFree();
    ReqLockScope lock;
    ReqState &r = R();
    ClearRequestsLocked();
    // Cleared separately, because ClearRequestsLocked keeps it.
    r.corrupt = false;
    r.started = archive != nullptr;
    r.archive = archive;
    r.archiveFile = archive ? static_cast<CExeArchiveFile *>(ArchiveGetEngine(HandleOf(archive))) : nullptr;
    r.startContext = nullptr;
    r.startEvtContext = nullptr;
}

uint32_t FcWantedCountForTest() {
    ReqLockScope lock;
    // Includes sync markers, not only files.
    return static_cast<uint32_t>(R().wanted.size());
}

uint32_t FcTableLoadedForTest() {
    ReqLockScope lock;
    return (R().state & kStateTableLoaded) ? 1 : 0;
}
#endif
