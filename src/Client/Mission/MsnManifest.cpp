// The map manifest: phase buffers, the download of a manifest's files, and
// the per-map version cache kept in archive file 5.
#include "Client/Mission/MsnManifestApi.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliInt.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Net/download/DnApi.h"

namespace {

// Set when the known bits, versions or reset time may differ from the file. MsnManifestSave writes
// only when this and the loaded bit are both set.
constexpr uint32_t kCacheDirty = 0x2;
constexpr uint32_t kCacheLoaded = 0x4;
constexpr uint64_t kKnownMapsLifetime = 864000000000ull;  // one day in 100-ns units
// Exclusive bound of the ids MsnSkillFilesBuild looks up. Each id below it needs a record, because
// RealSkillFiles uses the looked-up pointer directly.
constexpr uint32_t kSkillCount = 3422;
// A phase buffer's bound: 16 MiB holds far more ids than the archive has.
constexpr uint32_t kPhaseBufferMax = 1u << 24;
// Chunk 0 is the reset time's low word, its high word and the map count, 4 bytes each.
constexpr uint32_t kChunkTimeSize = 12;
constexpr uint32_t kChunkVersionsSize = kMsnMapCount * 4;

struct ManifestKind {
    uint32_t flags;
    // A larger value displaces a smaller one in flight; equal values do not cancel each other.
    uint32_t priority;
    int32_t callbackList;  // -1: no completion callback
};
// Indexed by the kind the server sends, so the order of the rows is part of the protocol.
constexpr ManifestKind kManifestKinds[4] = {
    {kDnQueueListB | kDnQueueRelease, 3, 1},
    {kDnQueueListB | kDnQueueUrgent, 2, 1},
    {kDnQueueListB, 3, -1},
    {kDnQueueListB | kDnQueueLow, 1, 0},
};

using ManifestState = MsnManifestState;

// The manifest's state lives in the mission context of the current thread.
ManifestState &M() {
    return MsCliGetContext()->manifest;
}

// Shared by all contexts, unlike the state behind M(). The pointer is kept, so an installed table
// must outlive its use.
const MsnManifestWorld *g_world = nullptr;
const MsnManifestSender *g_sender = nullptr;

const MsnManifestWorld &W() {
    return g_world ? *g_world : MsnManifestRealWorld();
}

// The sign test comes first, because -1 cast to unsigned would be a huge id. 876 passes, 877 does
// not.
bool ValidMap(int32_t mapId) {
    return mapId >= 0 && uint32_t(mapId) < kMsnMapCount;
}

// Map 10 is bit 2 (0x04) of byte 1. A bit already set leaves the dirty flag alone, which spares a
// needless file write. The caller must have checked the map id.
void SetKnownBit(uint32_t mapId) {
    ManifestState &m = M();
    const uint8_t bit = uint8_t(1u << (mapId & 7));
    if (!(m.known[mapId >> 3] & bit)) {
        m.known[mapId >> 3] |= bit;
        m.flags |= kCacheDirty;
    }
}

void ClearPhases() {
    ArrayTruncate(&M().phaseBytes[0], 0);
    ArrayTruncate(&M().phaseBytes[1], 0);
}

// Takes a valid cache image over; false leaves the cache untouched.
bool TakeCacheImage(const CArray<uint8_t> &image) {
    ManifestState &m = M();
    if (image.Count() == 0 || RiffGetType(image.Count(), image.begin()) != kMsnManifestRiffType)
        return false;
    HRiff riff = RiffOpen(kRiffInPlace, image.Count(), image.begin());
    if (!riff)
        return false;
    uint32_t sizes[3] = {};
    const uint8_t *chunks[3] = {};
    for (uint32_t id = 0; id < 3; ++id)
        chunks[id] = static_cast<const uint8_t *>(RiffGetChunk(riff, id, &sizes[id]));
    // The whole image is checked before anything is copied, so a refused one cannot leave the
    // cache half filled. The size test precedes the read at offset 8, and the stored map count
    // must equal this build's.
    const bool valid = chunks[0] && sizes[0] == kChunkTimeSize && LeU32(chunks[0] + 8) == kMsnMapCount &&
                       chunks[1] && sizes[1] == kMsnKnownMapsBytes && chunks[2] && sizes[2] == kChunkVersionsSize;
    if (valid) {
        m.resetTime = uint64_t(LeU32(chunks[0])) | uint64_t(LeU32(chunks[0] + 4)) << 32;
        memcpy(m.known, chunks[1], kMsnKnownMapsBytes);
        for (uint32_t map = 0; map < kMsnMapCount; ++map)
            m.versions[map] = LeU32(chunks[2] + map * 4);
    }
    // Runs for valid and refused images alike: the chunks obtained are released before the riff
    // handle is closed.
    for (uint32_t id = 0; id < 3; ++id)
        if (chunks[id])
            RiffReleaseChunk(riff, id);
    HandleClose(HandleOf(riff));
    return valid;
}

// Stores the map's version and sets its known bit. REQUIRES: a valid map.
void StoreVersion(uint32_t mapId, uint32_t version) {
    ManifestState &m = M();
    // Loading must come first: a later load would otherwise copy the file's older values over the
    // version stored here.
    MsnManifestLoad();
    if (MsnManifestIsKnown(mapId) && m.versions[mapId] == version)
        return;
    SetKnownBit(mapId);
    m.versions[mapId] = version;
    // SetKnownBit marks the cache dirty only when the bit was clear, so a new version for an
    // already known map needs the flag set here.
    m.flags |= kCacheDirty;
}

// kMsnMapCount is one past the last map id, so ManifestComplete's range test fails for a forgotten
// record.
void ForgetInFlight() {
    ManifestState &m = M();
    m.kind = kMsnManifestKindNone;
    m.mapId = kMsnMapCount;
    m.version = 0;
}

uint32_t ManifestComplete();

void CancelInFlight() {
    // The callback goes first, so that a completion raised by the cancel could not store the
    // version of files that were never fetched.
    W().removeCallback(ManifestComplete);
    W().cancelQueued();
    ForgetInFlight();
}

// Runs when the downloader reports completion and takes its facts from the in-flight record. Kind
// 3 stores the version and asks for the next queued map, which keeps the request chain going. Kind
// 0 tells the server it is done, and kind 1 merely clears the record.
uint32_t ManifestComplete() {
    ManifestState &m = M();
    const uint32_t kind = m.kind;
    const bool mapValid = m.mapId < kMsnMapCount;
    if (kind == 3) {
        if (mapValid)
            StoreVersion(m.mapId, m.version);
        MsnManifestSave();
        // Cleared before the next request goes out, so the next manifest is not weighed against
        // the finished one.
        ForgetInFlight();
        MsnManifestSendNext();
        return 1;
    }
    if (kind == 0) {
        if (W().instanceType() == 1) {
            if (mapValid)
                StoreVersion(m.mapId, m.version);
            MsnManifestSave();
            // The message points into skillFileList itself, so a receiver must finish with the ids
            // during the post: the list is emptied right after.
            if (m.skillFileList.Count()) {
                // The record lives for the post only.
                const MsnSkillFilesMsg msg{m.skillFileList.Count(), m.skillFileList.begin()};
                W().postUi(UI_MSG_MANIFEST_SKILL_FILES, UiWord<UI_MSG_MANIFEST_SKILL_FILES>(&msg));
                ArrayTruncate(&m.skillFileList, 0);
            }
        }
        // Sent for any instance type, and while the record still stands:
        // MsnManifestGetKindInFlight returns 0 during this call.
        if (g_sender)
            g_sender->kindDone();
        else
            LogPrintf(2, "Manifest: no sender for the kind-0 completion");
    }
    ForgetInFlight();
    return 1;
}

// The binary search relies on the ascending order MsnSkillFilesBuild leaves. Before that build the
// set is empty and no file matches.
bool InSkillFileSet(uint32_t fileId) {
    const CArray<uint32_t> &set = M().skillFileSet;
    return std::binary_search(set.begin(), set.end(), fileId);
}

// The real table's pieces that need more than a plain call.
void RealSkillFiles(uint32_t skill, uint32_t out[2]) {
    const SkillDef *def = ConstGetSkill(skill);
    out[0] = def->icon;
    out[1] = def->iconAlternate;
}

bool RealReadCache(CArray<uint8_t> *out) {
    uint32_t error = 0;
    HFile file = FileOpenId(kMsnManifestFileId, kFileRead, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    if (data && size)
        ArrayAppendBytes(out, data, size);
    // Freed even when the size is 0. The bytes were appended to out beforehand, so out does not
    // depend on this buffer.
    if (data)
        FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return size != 0;
}

bool RealWriteCache(const uint8_t *data, uint32_t size) {
    uint32_t error = 0;
    HFile file = FileOpenId(kMsnManifestFileId, kFileWrite, &error);
    if (!file)
        return false;
    FileWrite(file, data, size);
    HandleClose(HandleOf(file));
    return true;
}

void RealPostUi(uint32_t code, uintptr_t data) {
    FrSendUiMsg(code, data, nullptr);
}

}  // namespace

// The table is a function-local static, so the reference W() hands out stays valid for the rest of
// the program.
const MsnManifestWorld &MsnManifestRealWorld() {
    static const MsnManifestWorld world{
        .instanceType = MsCliGetInstanceType,
        .queueFiles = DnQueueFiles,
        .addCallback = DnAddCallback,
        .removeCallback = DnRemoveCallback,
        .cancelQueued = DnCancelAll,
        .isRestricted = DnIsRestricted,
        .compositeAddAll = CpsManifestAddAll,
        .compositeAdd = CpsManifestAdd,
        .skillFiles = RealSkillFiles,
        .readCache = RealReadCache,
        .writeCache = RealWriteCache,
        .now = TimeGetFileTime,
        .postUi = RealPostUi,
    };
    return world;
}

void MsnManifestSetWorld(const MsnManifestWorld *world) {
    g_world = world;
    ManifestState &m = M();
    // Destroys and rebuilds the state in place, for the current context only. The installed sender
    // stays.
    m.~ManifestState();
    new (&m) ManifestState();
}

void MsnManifestSetSender(const MsnManifestSender *sender) {
    g_sender = sender;
}

uint32_t MsnManifestDecode(const uint8_t *data, uint32_t size, CArray<uint32_t> *out) {
    ASSERT(out && (data || size == 0));
    if (size == 0)
        return 1;
    ByteReader in(data, size);
    if (!in.Has(2))
        return 0;
    const uint32_t count = in.U16();
    if (count == 0)
        return 1;
    if (!in.Has(4))
        return 0;
    // Marks where this call's ids begin, so a malformed step removes them and keeps what the
    // caller already had in out.
    const uint32_t start = out->Count();
    uint32_t id = in.U32();
    ArrayPush(out, id);
    // Runs to the end of the buffer, not to count. First id 10, then step 0, then step 254 with
    // the value 5 gives 10, 11 and 271 (11 + 5 + 255).
    while (in.Left()) {
        const uint8_t step = in.U8();
        if (step < 254) {
            // The ranges join without a gap: steps 0 to 253 add 1 to 254, and the two-byte form
            // starts at 255.
            id += step + 1u;
        } else if (step == 254 && in.Has(2)) {
            id += in.U16() + 255u;
        } else if (step == 255 && in.Has(4)) {
            id += in.U32();
        } else {
            ArrayTruncate(out, start);
            return 0;
        }
        ArrayPush(out, id);
    }
    return 1;
}

void MsnManifestReset() {
    ManifestState &m = M();
    memset(m.versions, 0, sizeof m.versions);
    memset(m.known, 0, sizeof m.known);
    m.resetTime = 0;
    // Assigning drops the loaded bit, so MsnManifestSave writes nothing until a load has run and
    // the emptied cache cannot overwrite the file. The queue, the phase buffers and the in-flight
    // record are not touched.
    m.flags = kCacheDirty;
}

void MsnManifestLoad() {
    ManifestState &m = M();
    if (m.flags & kCacheLoaded)
        return;
    CArray<uint8_t> image(4096);
    if (W().readCache(&image) && TakeCacheImage(image)) {
        const uint64_t now = W().now();
        // The subtraction is unsigned: a reset time later than now wraps to a huge age and counts
        // as expired.
        if (now - m.resetTime <= kKnownMapsLifetime) {
            m.flags = kCacheLoaded;
            return;
        }
        // Expiry drops the known bits but keeps the versions, so MsnManifestOnKnownVersions can
        // mark unchanged maps known again without a new request.
        memset(m.known, 0, sizeof m.known);
        m.resetTime = now;
        m.flags = kCacheLoaded | kCacheDirty;
        return;
    }
    MsnManifestReset();
    // MsnManifestReset leaves the loaded bit off. Without setting it here, each later use would
    // read the file again and a save would do nothing.
    m.flags = kCacheLoaded | kCacheDirty;
}

void MsnManifestSave() {
    ManifestState &m = M();
    if ((m.flags & (kCacheLoaded | kCacheDirty)) != (kCacheLoaded | kCacheDirty))
        return;
    m.flags &= ~kCacheDirty;
    HRiff riff = RiffCreate(kMsnManifestRiffType);
    // Chunk ids, sizes and byte order must match what TakeCacheImage accepts, or the next load
    // discards the file.
    CArray<uint8_t> *chunk = RiffChunkBegin(riff, 0);
    ArraySetCount(chunk, kChunkTimeSize, 1);
    LeStoreU32(chunk->begin(), uint32_t(m.resetTime));
    LeStoreU32(chunk->begin() + 4, uint32_t(m.resetTime >> 32));
    LeStoreU32(chunk->begin() + 8, kMsnMapCount);
    RiffChunkEnd(riff, 0);
    chunk = RiffChunkBegin(riff, 1);
    ArrayAppendBytes(chunk, m.known, kMsnKnownMapsBytes);
    RiffChunkEnd(riff, 1);
    chunk = RiffChunkBegin(riff, 2);
    ArraySetCount(chunk, kChunkVersionsSize, 0);
    for (uint32_t map = 0; map < kMsnMapCount; ++map)
        LeStoreU32(chunk->begin() + map * 4, m.versions[map]);
    RiffChunkEnd(riff, 2);
    CArray<uint8_t> file(4096);
    RiffWrite(riff, &file);
    HandleClose(HandleOf(riff));
    W().writeCache(file.begin(), file.Count());
}

void MsnManifestClearKnown() {
    ManifestState &m = M();
    // Without the load, the save below would return early and a later load would bring the old
    // bits back. The versions are kept.
    MsnManifestLoad();
    memset(m.known, 0, sizeof m.known);
    m.resetTime = W().now();
    m.flags |= kCacheDirty;
    MsnManifestSave();
}

void MsnManifestSendNext() {
    ManifestState &m = M();
    if (!g_sender) {
        LogPrintf(2, "Manifest: no sender for the next request");
        return;
    }
    // The whole queue has been sent, or was empty from the start: the list is rewound and the
    // known set reported instead of a request.
    if (m.queueHead == m.queue.Count()) {
        ArrayTruncate(&m.queue, 0);
        m.queueHead = 0;
        g_sender->knownMaps(m.known, kMsnKnownMapsBytes);
        return;
    }
    // The head moves on before the sender runs, so a nested call would take the following map.
    g_sender->request(m.queue[m.queueHead++]);
}

void MsnManifestStop() {
    if (M().kind != kMsnManifestKindNone)
        CancelInFlight();
    // The save has to precede the reset, which zeroes the versions and clears the loaded bit the
    // save depends on.
    MsnManifestSave();
    MsnManifestReset();
}

void MsnSkillFilesBuild() {
    CArray<uint32_t> &set = M().skillFileSet;
    if (set.Count())
        return;
    // The skill records are constants: their set is worked out once for a
    // table and copied into every later context (a test program or a
    // fuzzer enters a game in thousands of contexts).
    static void (*builtFor)(uint32_t, uint32_t[2]) = nullptr;
    static std::vector<uint32_t> built;
    // The function pointer is the key of the shared result: installing a table with another
    // skillFiles forces a rebuild.
    if (builtFor != W().skillFiles) {
        built.clear();
        for (uint32_t skill = 0; skill < kSkillCount; ++skill) {
            uint32_t files[2] = {};
            W().skillFiles(skill, files);
            for (uint32_t file : files)
                if (file)
                    built.push_back(file);
        }
        std::sort(built.begin(), built.end());
        // std::unique removes adjacent duplicates only, hence the sort before it.
        built.erase(std::unique(built.begin(), built.end()), built.end());
        builtFor = W().skillFiles;
    }
    ArraySetCount(&set, uint32_t(built.size()), 0);
    if (!built.empty())
        memcpy(set.data, built.data(), built.size() * sizeof built[0]);
}

// Answers from memory without loading, so before MsnManifestLoad it does not reflect the file. An
// id out of range is simply not known.
uint32_t MsnManifestIsKnown(uint32_t mapId) {
    return mapId < kMsnMapCount && (M().known[mapId >> 3] >> (mapId & 7) & 1);
}
uint32_t MsnManifestGetVersion(uint32_t mapId) {
    return mapId < kMsnMapCount ? M().versions[mapId] : 0;
}
const uint8_t *MsnManifestGetKnownMaps() {
    return M().known;
}
uint32_t MsnManifestGetKindInFlight() {
    return M().kind;
}
uint32_t MsnManifestGetPhase() {
    return M().phase;
}
uint32_t MsnManifestGetQueueCount() {
    // Entries already sent stay in the array until it is rewound, so they are subtracted.
    return M().queue.Count() - M().queueHead;
}
uint32_t MsnSkillFileSetCount() {
    return M().skillFileSet.Count();
}

// Compares the server's versions with the cached ones. With 7 stored, a server version of 7 marks
// the map known and 8 queues it. A bad id skips its own pair only, and the next send follows even
// when count is 0.
void MsnManifestOnKnownVersions(uint32_t count, const int32_t *mapIds, const uint32_t *versions) {
    ManifestState &m = M();
    for (uint32_t i = 0; i < count; ++i) {
        if (!ValidMap(mapIds[i])) {
            LogRateLimited(2, __FILE__, __LINE__, "Manifest: map id %d out of range", mapIds[i]);
            continue;
        }
        MsnManifestLoad();
        if (m.versions[mapIds[i]] == versions[i])
            SetKnownBit(uint32_t(mapIds[i]));
        else
            ArrayPush(&m.queue, mapIds[i]);
    }
    MsnManifestSave();
    MsnManifestSendNext();
}

void MsnManifestOnPhase(int32_t phase) {
    if (phase < 0 || phase > 1) {
        LogRateLimited(2, __FILE__, __LINE__, "Invalid manifest phase");
        return;
    }
    // Starting a phase discards what an earlier start left in its buffer. Phase 0 collects
    // composite ids, phase 1 file ids.
    ArrayTruncate(&M().phaseBytes[phase], 0);
    M().phase = uint32_t(phase);
}

void MsnManifestOnPhaseBytes(uint32_t count, const uint8_t *bytes) {
    ManifestState &m = M();
    // kMsnPhaseNone is 2, one past the two buffers, so this test must come before phase is used as
    // an index.
    if (m.phase >= kMsnPhaseNone || count > kMsnPhaseBytesMax || (count && !bytes)) {
        LogRateLimited(2, __FILE__, __LINE__, "Invalid manifest phase");
        return;
    }
    // Widened to 64 bits so the sum cannot wrap. Exactly 16 MiB is still accepted; a piece that
    // would pass it is dropped whole.
    if (m.phaseBytes[m.phase].Count() + uint64_t(count) > kPhaseBufferMax) {
        LogRateLimited(2, __FILE__, __LINE__, "Manifest: phase %u past %u bytes, bytes dropped", m.phase,
                       kPhaseBufferMax);
        return;
    }
    ArrayAppendBytes(&m.phaseBytes[m.phase], bytes, count);
}

// Turns the collected phases into a download: refuse or rank the manifest, decode both lists,
// expand the composites, note the skill files, then record and queue it.
void MsnManifestOnEnd(int32_t kind, int32_t mapId, uint32_t version) {
    ManifestState &m = M();
    if (kind < 0 || kind > 3 || !ValidMap(mapId) || W().instanceType() == 2) {
        LogRateLimited(2, __FILE__, __LINE__, "Manifest: end of kind %d for map %d refused", kind, mapId);
        ClearPhases();
        m.phase = kMsnPhaseNone;
        return;
    }
    const ManifestKind &k = kManifestKinds[kind];
    // Of the four kinds, only kind 3 carries the low flag, so a restricted client skips the
    // manifests that MsnManifestSendNext asked for.
    if ((k.flags & kDnQueueLow) && W().isRestricted()) {
        ClearPhases();
        return;
    }
    if (m.kind != kMsnManifestKindNone) {
        const uint32_t inFlight = kManifestKinds[m.kind].priority;
        // Kind 0 (3) cancels a kind 3 (1) in flight, while a kind 3 arriving during kind 0 is
        // dropped. At equal priority the earlier files stay queued and the new manifest takes over
        // the record.
        if (k.priority > inFlight) {
            CancelInFlight();
        } else if (k.priority < inFlight) {
            ClearPhases();
            return;
        }
    }
    CArray<uint32_t> files(256), composites(64);
    // A failed decode leaves its list empty, and the manifest goes on with the other one.
    if (!MsnManifestDecode(m.phaseBytes[1].begin(), m.phaseBytes[1].Count(), &files))
        LogRateLimited(2, __FILE__, __LINE__, "Manifest: undecodable file list of map %d", mapId);
    if (!MsnManifestDecode(m.phaseBytes[0].begin(), m.phaseBytes[0].Count(), &composites))
        LogRateLimited(2, __FILE__, __LINE__, "Manifest: undecodable composite list of map %d", mapId);
    const uint32_t instance = W().instanceType();
    if (kind == 0 && instance == 0)
        W().compositeAddAll(&files);
    // The composite calls receive the file list by pointer, so they come before the skill scan and
    // the queueing that read it.
    W().compositeAdd(composites.Count(), composites.begin(), &files);
    if (kind != 2 && instance == 1)
        for (uint32_t file : files)
            if (InSkillFileSet(file))
                ArrayPush(&m.skillFileList, file);
    // The record is filled before the files are queued and the callback added, because
    // ManifestComplete reads kind, map and version from it.
    m.mapId = uint32_t(mapId);
    m.version = version;
    m.phase = kMsnPhaseNone;
    m.kind = uint32_t(kind);
    W().queueFiles(files.Count(), files.begin(), k.flags);
    // Kind 2 registers no callback, so its record stays until another manifest replaces it or
    // MsnManifestStop cancels it.
    if (k.callbackList >= 0)
        W().addCallback(ManifestComplete, uint32_t(k.callbackList));
    ClearPhases();
}

void MsnManifestBegin() {
    // Loaded first, so that a known set sent right away reflects the file.
    MsnManifestLoad();
    MsnManifestSendNext();
}
