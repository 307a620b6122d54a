// The sound file cache: a sound name (with its 3D and pan bits) becomes one
// entry that holds the decoded voice, the script code or the streamed data,
// shared by every instance of the name. Idle entries are kept within a
// budget and the oldest idle ones go first.
#include <cstddef>
#include <new>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Pool.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"

namespace {

// Counts code units without the terminator. SndCachePlay cuts the name to this length before
// hashing, so the hash and the stored name come from the same text.
constexpr uint32_t kNameChars = 260;
// The same name played with and without one of these bits gives two entries, each with its own
// file and voice. Flag bits outside the mask don't separate entries: the entry keeps those of the
// play that created it.
constexpr uint32_t kKeyFlags = 0x700;           // pan, pitch and 3D: part of the key
constexpr uint32_t kMiB = 1u << 20;

}  // namespace

struct CSndCacheImp {
    CListLink pendingLink;
    CListLink idleLink;
    // The links sit inside CSoundImp, whose layout isn't visible here, so the offset is asked for
    // at construction.
    CList<CSoundImp> instances{SndInstanceEntryLinkOffset()};
    CHashLink hashLink;
    // Open from MakeEntry until ReleaseFile. A streamed entry keeps it, and data with it, until
    // the entry is deleted.
    HFile file = nullptr;
    // Zero once the file failed to open or decode, or SndCacheMarkUnavailable was called. Nothing
    // here sets a zero back, so the name stays unplayable until the entry is deleted and made
    // again.
    uint32_t available = 1;
    SndWaveFormat format{};
    uint32_t flags = 0;
    // The original that SndCacheNewVoice duplicates for the instances. The entry owns this
    // reference.
    SndVoice *voice = nullptr;
    uint32_t decodedBytes = 0;   // the decoded voice's share of bytes
    uint32_t bytes = 0;          // counted in the cache total
    HSndScriptCode script = nullptr;
    void *data = nullptr;
    uint32_t size = 0;
    SndDecodeTask *decode = nullptr;
    float level = 0.0f;
    SndPcmFilter *meter = nullptr;   // the level meter of a play with kSndLevelMeter
    char16_t name[kNameChars + 1] = {};

    // The links need a defined unlinked state from the start, because DeleteEntry unlinks from
    // both lists whether or not the entry is on them.
    CSndCacheImp() {
        ListLinkInit(&pendingLink);
        ListLinkInit(&idleLink);
        ListPairInit(&hashLink);
    }
};

namespace {

struct Cache {
    CHashTable<CSndCacheImp> table{offsetof(CSndCacheImp, hashLink), 8};
    CList<CSndCacheImp> pending{offsetof(CSndCacheImp, pendingLink)};
    CList<CSndCacheImp> idle{offsetof(CSndCacheImp, idleLink)};
    uint32_t total = 0;
    uint32_t budget = 16 * kMiB;
    // Number of the latest walk in Step, which marks the instances that walk has handled.
    uint32_t stamp = 0;
    TNodePool<CSndCacheImp> pool;

    // A session plays thousands of names: buckets grow past the table's
    // usual limit so that chains stay short.
    Cache() { table.limit = 1u << 16; }
};
Cache &C() {
    static Cache *cache = new Cache;  // never destroyed: read at exit
    return *cache;
}

// An entry's bytes and the total move together here and in Uncount, so the total stays the sum
// over all entries. SndCacheDeleteAll asserts that it ends at zero.
void Count(CSndCacheImp *entry, uint32_t bytes) {
    entry->bytes += bytes;
    C().total += bytes;
}

void Uncount(CSndCacheImp *entry, uint32_t bytes) {
    ASSERT(entry->bytes >= bytes && C().total >= bytes);
    entry->bytes -= bytes;
    C().total -= bytes;
}

// May be called again on an entry already released, since both pointers are tested and cleared.
// The data is freed through the file handle, so it has to go before the handle is closed.
void ReleaseFile(CSndCacheImp *entry) {
    if (entry->data)
        FileFreeData(entry->file, entry->data);
    entry->data = nullptr;
    entry->size = 0;
    if (entry->file)
        HandleClose(HandleOf(entry->file));
    entry->file = nullptr;
}

void LogNotFound(const char16_t *name) {
    if (const uint32_t id = FileIdFromName(name)) {
        char16_t shown[16];
        // The width of eight includes the 0x: id 0x1a2b shows as 0x001a2b. A full 32-bit id takes
        // ten characters, which still fits the buffer.
        StrPrintfW(shown, 16, u"%#08x", id);
        LogPrintf(2, "Sound '%S' not found", shown);
    } else {
        LogPrintf(2, "Sound '%S' not found", name);
    }
}

CSndCacheImp *MakeEntry(const char16_t *name, uint32_t hash, uint32_t flags) {
    Cache &cache = C();
    CSndCacheImp *entry = new (cache.pool.Alloc()) CSndCacheImp();
    entry->flags = flags;
    StrCopyW(entry->name, name, kNameChars + 1);
    HashInsert(&cache.table, entry, hash);
    uint32_t error = 0;
    entry->file = FileOpen(entry->name, kFileRead, &error);
    if (!entry->file) {
        LogNotFound(entry->name);
        // The entry stays in the table without a file, so further plays of a missing name find it
        // and neither open the file nor log again while it lives.
        entry->available = 0;
    }
    ListPushBack(&cache.pending, entry);
    return entry;
}

// Whole-file decodes of groups 0-2 wait for room unless they loop; nothing
// is decoded for a group that cannot be heard.
bool Admitted(const CSndCacheImp *entry) {
    // Group and loop bit come from the play that created the entry, not from a later one sharing
    // it.
    const uint32_t group = entry->flags & kSndGroupMask;
    if ((entry->flags & kSndLoop) || group == 3 || group == 4)
        return true;
    // A group number beyond the table is judged by the volume of group 0. This entry's own task
    // isn't counted yet, so with a limit of 4 the fourth decode is admitted and the fifth refused.
    return SndGetVolume(group < kSndGroupCount ? group : 0) >= 0.01f && SndDecodeTasksAlive() < SndGetDecodeLimit();
}

// Reads, recognises and decodes the entry's file. True while the load goes
// on and the instances wait; false once there is nothing to wait for.
bool Load(CSndCacheImp *entry) {
    if (entry->voice || entry->script || (entry->flags & kSndStreamed) || !entry->available)
        return false;
    if (!entry->decode) {
        if (!entry->file) {
            // Closed after a refused decode: the instances of this play fail
            // now instead of waiting for the next play of the name.
            entry->available = 0;
            return false;
        }
        // The entry stays on the pending list, and SndCacheUpdate asks again on its next pass.
        if (!FileIsReadable(entry->file))
            return true;
        entry->data = FileReadAll(entry->file, &entry->size);
        if (entry->data && RiffGetType(entry->size, entry->data) == kSndScriptContainerType) {
            HRiff riff = RiffOpen(kRiffInPlace, entry->size, entry->data);
            entry->script = SndScriptCodeLoad(entry->name, riff);
            HandleClose(HandleOf(riff));
            // Must come before ReleaseFile, which sets the size to zero. The file size stands for
            // the script's share of the budget.
            Count(entry, entry->size);
            ReleaseFile(entry);
            return false;
        }
        if (!entry->data || !Admitted(entry)) {
            ReleaseFile(entry);
            return false;
        }
        if ((entry->flags & kSndLevelMeter) && !entry->meter)
            entry->meter = SndLevelMeterCreate(nullptr);
        // A streamed entry keeps file and data, because SndCacheStartStream hands both to each
        // stream. The flag makes later calls of Load return at once, and the instances then step
        // their own streams.
        if (SndStreamTest(entry->data, entry->size, entry->flags)) {
            entry->flags |= kSndStreamed;
            return false;
        }
        entry->decode = SndDecodeStart(entry->file, entry->data, entry->size, entry->flags, entry->meter);
    }
    // A task that is already done falls through in the same call, so a play can be settled without
    // waiting for an update.
    if (!SndDecodePoll(entry->decode))
        return true;
    SndDecodeTask *task = entry->decode;
    entry->available = task->voice != nullptr;
    entry->voice = task->voice;
    // Ownership moves to the entry. SndDecodeClose releases a voice still held by the task, which
    // would leave the entry with a dangling pointer.
    task->voice = nullptr;
    entry->format = task->format;
    if (entry->voice) {
        entry->decodedBytes = task->size;
        Count(entry, task->size);
    }
    SndDecodeClose(task);
    entry->decode = nullptr;
    // Comes after the decode has ended, since the task was given this data to read. From here on
    // the voice alone serves the plays.
    ReleaseFile(entry);
    return false;
}

// Runs for a new play and on each update while the entry is pending. Once nothing is left to load,
// it gives every waiting instance its script, stream or voice, and deletes those that can't start.
void Step(CSndCacheImp *entry) {
    Cache &cache = C();
    if (Load(entry))
        return;
    // Declared outside the loop so that it survives a restart: a stream that wasn't ready is
    // skipped by its stamp the second time round and would otherwise be forgotten.
    bool waiting = false;
    const uint32_t stamp = ++cache.stamp;
    // Starting one instance may steal the voice of (delete) another, so the
    // walk starts again after every deletion; stamps skip the ones done.
    for (;;) {
        const uint32_t deletions = SndInstanceDeletions();
        bool restarted = false;
        for (CSoundImp *i = ListFirst(&entry->instances); i; i = ListNext(&entry->instances, i)) {
            if (SndInstanceHasVoice(i) || SndInstanceHasScript(i) || SndInstanceIsVirtual(i) || SndInstanceIsHeld(i))
                continue;
            if (SndInstanceStepStamp(i, stamp) == stamp)
                continue;
            if (entry->flags & kSndStreamed) {
                if (!SndInstanceStepStream(i)) {
                    waiting = true;
                    continue;
                }
            }
            if (entry->script)
                SndInstanceAttachScript(i, entry->script);
            else if (!SndInstanceStart(i))
                SndInstanceDelete(i);
            // The deleted instance may be i itself or its neighbour, so the list can't be followed
            // from here. Say A, B and C wait and starting B deletes A: the walk begins again at B,
            // skips it and goes on to C.
            if (SndInstanceDeletions() != deletions) {
                restarted = true;
                break;
            }
        }
        if (!restarted)
            break;
    }
    // Every play of the name reads the levels from the start again.
    if (entry->meter)
        SndFilterResetAll(entry->meter);
    if (!waiting)
        ListUnlink(&cache.pending, entry);
    else if (!ListIsLinked(&cache.pending, entry))
        ListPushBack(&cache.pending, entry);
}

// The instances must be gone first. An entry may be idle and still loading, so a running decode is
// closed here too, which also gives back its place under the decode limit.
void DeleteEntry(CSndCacheImp *entry) {
    Cache &cache = C();
    ASSERT(ListIsEmpty(&entry->instances));
    if (entry->voice)
        SndGetDevice()->Release(entry->voice);
    // The count is passed by value, so this takes off everything the entry still holds, including
    // stream bytes nobody uncounted.
    Uncount(entry, entry->bytes);
    ReleaseFile(entry);
    if (entry->script)
        HandleClose(HandleOf(entry->script));
    if (entry->decode)
        SndDecodeClose(entry->decode);
    if (entry->meter)
        SndFilterRelease(entry->meter);
    HashRemove(&cache.table, entry);
    ListUnlink(&cache.pending, entry);
    ListUnlink(&cache.idle, entry);
    // The entry was built by placement new in pool memory, so its destructor is called by hand
    // before the node goes back.
    entry->~CSndCacheImp();
    cache.pool.Free(entry);
}

// The entry of a name (compared without regard to ASCII case) and the pan,
// pitch and 3D bits of the flags.
CSndCacheImp *FindEntry(const char16_t *key, uint32_t hash, uint32_t flags) {
    return HashFind(&C().table, hash, [&](const CSndCacheImp *e) {
        return (e->flags & kKeyFlags) == (flags & kKeyFlags) && StrCompareNoCaseW(e->name, key) == 0;
    });
}

}  // namespace

// Finds or makes the entry, adds an instance and steps at once, so a sound already decoded can
// start within this call. A kSndUnique play of a name that still has instances does nothing and
// leaves the handle untouched.
void SndCachePlay(const char16_t *name, CSoundHandle *handle, uint32_t flags, const SndPlayRequest &request) {
    char16_t key[kNameChars + 1];
    StrCopyW(key, name, kNameChars + 1);
    const uint32_t hash = StrHashNoCaseW(key);
    CSndCacheImp *entry = FindEntry(key, hash, flags);
    if (!entry)
        entry = MakeEntry(key, hash, flags);
    else if ((flags & kSndUnique) && !ListIsEmpty(&entry->instances))
        return;
    // Has to precede Step, which serves only instances already on the entry's list.
    SndInstanceCreate(entry, handle, flags, request);
    Step(entry);
}

void SndCacheStep(CSndCacheImp *entry) {
    Step(entry);
}

void SndCacheSetBudget(uint64_t physicalBytes) {
    const uint64_t mb = physicalBytes / kMiB;
    // Whole mebibytes decide: 271 gives 16 MiB, 272 gives 32 MiB and 512 gives 64 MiB.
    C().budget = mb < 272 ? 16 * kMiB : mb < 400 ? 32 * kMiB : 64 * kMiB;
}

uint32_t SndCacheGetBudget() {
    return C().budget;
}

uint32_t SndCacheGetTotal() {
    return C().total;
}

void SndCacheUpdate() {
    Cache &cache = C();
    CSndCacheImp *next = nullptr;
    for (CSndCacheImp *e = ListFirst(&cache.pending); e; e = next) {
        // Taken before Step, which may unlink the entry from this list.
        next = ListNext(&cache.pending, e);
        Step(e);
    }
}

// Deletes from the front of the idle list until the total is below the budget; reaching it exactly
// already counts as too much. Entries with instances are never touched, so the total can stay
// above the budget when no idle entry is left.
void SndCacheTrim() {
    Cache &cache = C();
    while (cache.total >= cache.budget) {
        CSndCacheImp *oldest = ListFirst(&cache.idle);
        if (!oldest)
            return;
        DeleteEntry(oldest);
    }
}

// The called function must not delete the instance, as its link is read afterwards to go on.
void SndCacheForEachInstance(uint32_t group) {
    const CList<CSndCacheImp> *all = &C().table.all;
    for (CSndCacheImp *e = ListFirst(all); e; e = ListNext(all, e))
        for (CSoundImp *i = ListFirst(&e->instances); i; i = ListNext(&e->instances, i))
            SndInstanceGroupChanged(i, group);
}

// Script entries stay because they hold no device voice. All other entries must have lost their
// instances before this call, as DeleteEntry asserts.
void SndCacheDropDeviceData() {
    const CList<CSndCacheImp> *all = &C().table.all;
    CSndCacheImp *next = nullptr;
    for (CSndCacheImp *e = ListFirst(all); e; e = next) {
        next = ListNext(all, e);
        if (!e->script)
            DeleteEntry(e);
    }
}

// Every instance has to be removed beforehand. The pool memory is freed last, after each entry's
// destructor has run.
void SndCacheDeleteAll() {
    Cache &cache = C();
    while (CSndCacheImp *e = ListFirst(&cache.table.all))
        DeleteEntry(e);
    ASSERT(ListIsEmpty(&cache.pending) && ListIsEmpty(&cache.idle));
    ASSERT(cache.total == 0);
    cache.pool.FreeAll();
}

// ---------------------------------------------------------------------------
// Entry operations
// ---------------------------------------------------------------------------
void SndCacheAddInstance(CSndCacheImp *entry, CSoundImp *instance) {
    ListPushBack(&entry->instances, instance);
    ListUnlink(&C().idle, entry);
}

// Entries join the idle list at the back when their last instance goes, so the front is the one
// idle longest, which SndCacheTrim takes first.
void SndCacheRemoveInstance(CSndCacheImp *entry, CSoundImp *instance) {
    ListUnlink(&entry->instances, instance);
    if (ListIsEmpty(&entry->instances))
        ListPushBack(&C().idle, entry);
}

const SndWaveFormat &SndCacheFormat(const CSndCacheImp *entry) {
    return entry->format;
}

// Points into the entry and is valid only as long as the entry lives.
const char16_t *SndCacheName(const CSndCacheImp *entry) {
    return entry->name;
}

uint32_t SndCacheFlags(const CSndCacheImp *entry) {
    return entry->flags;
}

// Returns a duplicate for one instance while the entry keeps the original. Null means the entry is
// unavailable, has no voice, or the device refused to duplicate; in the last case the entry gives
// up its voice too.
SndVoice *SndCacheNewVoice(CSndCacheImp *entry) {
    if (!entry->available)
        return nullptr;
    ASSERT(!(entry->flags & kSndStreamed));
    if (!entry->voice)
        return nullptr;
    SndVoice *duplicate = SndGetDevice()->DuplicateSound(entry->voice);
    if (!duplicate) {
        SndGetDevice()->Release(entry->voice);
        entry->voice = nullptr;
        // Takes off the voice's share only, which is why it is kept apart from bytes.
        Uncount(entry, entry->decodedBytes);
        entry->decodedBytes = 0;
    }
    return duplicate;
}

SndDecodeTask *SndCacheStartStream(CSndCacheImp *entry) {
    return SndStreamStart(entry->file, entry->data, entry->size, entry->flags, entry->meter);
}

void SndCacheMarkUnavailable(CSndCacheImp *entry) {
    entry->available = 0;
}

// The caller passes the same size to SndCacheUncountStream when the stream ends. The entry's
// format becomes that of the stream counted last.
void SndCacheCountStream(CSndCacheImp *entry, const SndDecodeTask *stream) {
    entry->format = stream->format;
    Count(entry, stream->size);
}

void SndCacheUncountStream(CSndCacheImp *entry, uint32_t bytes) {
    Uncount(entry, bytes);
}

float SndCacheLevel(const CSndCacheImp *entry) {
    return entry->level;
}

// The elapsed time is set before the read that uses it. Without a meter the level stays at 0.
void SndCacheStepMeter(CSndCacheImp *entry, uint32_t elapsedMs) {
    if (!entry->meter)
        return;
    SndFilterSetElapsed(entry->meter, elapsedMs);
    entry->meter->Read(&entry->level);
}

#if VD_TEST_BUILD
// Makes an idle, unavailable entry with no file and no bytes, so that table and idle order can be
// tested without sound files.
void SndCacheAddEntryForTest(const char16_t *name, uint32_t flags) {
    Cache &cache = C();
    CSndCacheImp *entry = new (cache.pool.Alloc()) CSndCacheImp();
    entry->flags = flags;
    entry->available = 0;
    StrCopyW(entry->name, name, kNameChars + 1);
    HashInsert(&cache.table, entry, StrHashNoCaseW(entry->name));
    ListPushBack(&cache.idle, entry);
}

bool SndCacheFindForTest(const char16_t *name, uint32_t flags) {
    return FindEntry(name, StrHashNoCaseW(name), flags) != nullptr;
}

uint32_t SndCacheEntryCountForTest() {
    uint32_t count = 0;
    const CList<CSndCacheImp> *all = &C().table.all;
    for (CSndCacheImp *e = ListFirst(all); e; e = ListNext(all, e))
        ++count;
    return count;
}

std::vector<const char16_t *> SndCacheIdleNamesForTest() {
    std::vector<const char16_t *> names;
    const CList<CSndCacheImp> *idle = &C().idle;
    for (CSndCacheImp *e = ListFirst(idle); e; e = ListNext(idle, e))
        names.push_back(e->name);
    return names;
}
#endif
