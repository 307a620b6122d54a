// The model preload cache: callers announce models they will soon need; the
// bloated stream is opened early so that the archive reads it in the
// background, and once it can be read the model's shared records are loaded
// and kept warm. Up to 32 finished entries are kept, the least recently
// requested dropped first; entries still waiting for their data are never
// dropped.
//
// Thread rules: the game's event context's thread only; the archive reads in
// the background and this code only polls whether a stream is readable.
#include <cstddef>

#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"

namespace {

constexpr uint32_t kPreloadKept = 32;
constexpr uint32_t kPreloadBuckets = 8;

// The model an entry keeps: one use of each shared record of its file, so
// that they stay loaded; dropping the entry releases them to the idle list.
struct PreloadModel {
    MdlMeshRecord *mesh = nullptr;
    MdlSkelRecord *skeleton = nullptr;
    bool made = false;
};

struct PreloadRecord {
    uint32_t fileId = 0;
    HFile file = nullptr;  // open while the data are on their way
    CHashLink tableLink{};
    CListLink recencyLink;
    PreloadModel model;
    CListLink pendingLink;
};

struct PreloadState {
    CHashTable<PreloadRecord> table{offsetof(PreloadRecord, tableLink), kPreloadBuckets};
    CList<PreloadRecord> recency{offsetof(PreloadRecord, recencyLink)};  // most recent first
    CList<PreloadRecord> pending{offsetof(PreloadRecord, pendingLink)};
    uint32_t count = 0;
};

PreloadState &State() {
    static PreloadState state;
    return state;
}

uint32_t (*g_isReadable)(HFile) = FileIsReadable;

void CloseFile(PreloadRecord *r) {
    if (r->file) {
        HandleClose(HandleOf(r->file));
        r->file = nullptr;
    }
}

// Loads the shared records of the file's archive name, as creating a model
// instance at the origin does.
void MakeModel(PreloadRecord *r) {
    char16_t name[3];
    FileIdToName(r->fileId, name);
    MdlLoad(name, &r->model.mesh, &r->model.skeleton, nullptr);
    MdlRecordUse(r->model.mesh);
    MdlRecordUse(r->model.skeleton);
    r->model.made = true;
}

void TryFinish(PreloadRecord *r) {
    if (r->model.made || !r->file || !g_isReadable(r->file))
        return;
    MakeModel(r);
    ListUnlink(&State().pending, r);
    CloseFile(r);
}

void Free(PreloadRecord *r) {
    PreloadState &s = State();
    CloseFile(r);
    if (r->model.made) {
        MdlRecordRelease(r->model.mesh);
        MdlRecordRelease(r->model.skeleton);
    }
    r->model = PreloadModel{};
    HashRemove(&s.table, r);
    ListUnlink(&s.recency, r);
    ListUnlink(&s.pending, r);
    delete r;
    --s.count;
}

}  // namespace

uint32_t ModelPreload(FileName name) {
    const uint32_t id = FileIdFromName(name);
    if (id == 0)
        return 1;  // a path is read from disk at once; nothing to fetch early
    PreloadState &s = State();
    if (PreloadRecord *r = HashFindDword(&s.table, &PreloadRecord::fileId, id)) {
        TryFinish(r);
        ListUnlink(&s.recency, r);
        ListPushFront(&s.recency, r);
        return r->model.made ? 1 : 0;
    }
    char16_t meshName[3];
    FileIdToName(id, meshName);
    if (MdlIsLoaded(kMdlKindMesh, meshName) || !FileIdExists(nullptr, id, kMdlStreamBloated))
        return 1;
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, id, kMdlStreamBloated, kFileRead, &error);
    // A stream that exists but cannot be opened would never become readable;
    // keeping its entry would only pin a slot. A later create shows the
    // placeholder, as for any file that cannot be loaded.
    if (!file)
        return 1;
    PreloadRecord *r = new PreloadRecord{};
    r->fileId = id;
    r->file = file;
    ++s.count;
    HashInsert(&s.table, r, HashDword(id));
    ListPushFront(&s.recency, r);
    ListPushBack(&s.pending, r);
    TryFinish(r);
    return r->model.made ? 1 : 0;
}

void ModelPreloadPump() {
    PreloadState &s = State();
    for (PreloadRecord *r = ListFirst(&s.pending); r;) {
        PreloadRecord *next = ListNext(&s.pending, r);
        TryFinish(r);
        r = next;
    }
    for (PreloadRecord *r = ListLast(&s.recency); r && s.count > kPreloadKept;) {
        PreloadRecord *prev = ListPrev(&s.recency, r);
        if (r->model.made)
            Free(r);
        r = prev;
    }
}

void ModelPreloadFlush() {
    PreloadState &s = State();
    while (PreloadRecord *r = ListFirst(&s.recency))
        Free(r);
    ASSERT(s.count == 0);
}

#if VD_TEST_BUILD
void MdlPreloadSetReadableForTest(uint32_t (*isReadable)(HFile)) {
    g_isReadable = isReadable ? isReadable : FileIsReadable;
}

uint32_t MdlPreloadStateForTest(uint32_t fileId) {
    const PreloadRecord *r = HashFindDword(&State().table, &PreloadRecord::fileId, fileId);
    return !r ? 0 : r->model.made ? 2 : 1;
}

uint32_t MdlPreloadCountForTest() {
    return State().count;
}
#endif
