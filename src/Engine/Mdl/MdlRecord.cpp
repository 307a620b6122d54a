// The lifetime of the shared records of model files: uses, the idle list
// that keeps a released record for a second, the sweep and the flush; skeleton
// clones.
//
// Thread rules: the game's event context's thread only.
#include <cstddef>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

constexpr uint32_t kIdleMs = 1000;

// The list lives inside this function and is built at its first use. A record joins it when its
// last use goes, at the tail, so the longest idle one stands first.
CList<MdlCacheEntry> &IdleRecords() {
    static CList<MdlCacheEntry> idle(offsetof(MdlCacheEntry, idleLink));
    return idle;
}

void CloseTexture(HGrTexture *t) {
    if (*t) {
        HandleClose(HandleOf(*t));
        *t = nullptr;
    }
}

}  // namespace

// Unlinking comes with every use, so a record that was idle can no longer be reached by the sweep
// while somebody holds it.
void MdlRecordUse(MdlCacheEntry *r) {
    ListUnlink(&IdleRecords(), r);
    ++r->refCount;
}

void MdlRecordRelease(MdlCacheEntry *r, bool atOnce) {
    ASSERTMSG(r->refCount != 0, "shared record released without a use");
    if (--r->refCount != 0)
        return;
    if (atOnce || !r->cached) {
        MdlRecordDestroy(r);
        return;
    }
    // Each record waits the same time and is appended, which keeps the list in order of expiry;
    // MdlRecordSweep relies on that to stop at the first record that is not yet due.
    r->expiry = TimeGetMs() + kIdleMs;
    ListPushBack(&IdleRecords(), r);
}

void MdlRecordSweep() {
    const uint32_t now = TimeGetMs();
    while (MdlCacheEntry *r = ListFirst(&IdleRecords())) {
        // The signed difference stays right when the millisecond clock wraps: with now 0xFFFFFFF0
        // and expiry 0x10 it is -32, so the record stays.
        if (int32_t(now - r->expiry) <= 0)
            break;
        MdlRecordDestroy(r);
    }
}

void MdlRecordFlushIdle() {
    // Destroying a skeleton may release its source or combined skeletons onto this list, so the
    // loop starts again from the head until nothing is left.
    while (MdlCacheEntry *r = ListFirst(&IdleRecords()))
        MdlRecordDestroy(r);
}

void MdlMeshFreeBuilt(MdlMeshRecord *r) {
    MdlMaterialSetFreeMesh(r);
    for (HGrGeoset g : r->built) {
        if (g)
            HandleClose(HandleOf(g));
    }
    r->built.clear();
    for (HGrTexture &t : r->textures)
        CloseTexture(&t);
    r->textures.clear();
    // The pairs themselves stay in place, unlike the two lists above; only their handles are
    // closed and nulled.
    for (auto &pair : r->slotTextures) {
        CloseTexture(&pair[0]);
        CloseTexture(&pair[1]);
    }
    MdlDiagFreeMesh(r);
    r->bound = 0;
}

void MdlRecordDestroy(MdlCacheEntry *r) {
    ASSERTMSG(r->refCount == 0, "shared record destroyed while in use");
    ListUnlink(&IdleRecords(), r);
    if (r->cached)
        MdlCacheRemove(r);
    if (r->kind == kMdlKindMesh) {
        MdlMeshRecord *m = static_cast<MdlMeshRecord *>(r);
        MdlMeshFreeBuilt(m);
        MdlEmptyMesh(m);
        delete m;
        return;
    }
    MdlSkelRecord *s = static_cast<MdlSkelRecord *>(r);
    for (MdlSkelRecord *c : s->combined) {
        if (c)
            MdlRecordRelease(c);
    }
    // The source is read out before the delete and released last, because the clone's views point
    // into its chunk until then.
    MdlSkelRecord *source = s->source;
    delete s;
    if (source)
        MdlRecordRelease(source);
}

namespace {

// Copies the source's body into the clone, keeping the clone's head, its
// source and its combined list; the data views keep pointing into the
// source's chunk, which the clone's use of the source keeps alive.
void CopyBody(MdlSkelRecord *clone, MdlSkelRecord *source) {
    MdlCacheEntry head = std::move(static_cast<MdlCacheEntry &>(*clone));
    std::vector<MdlSkelRecord *> combined = std::move(clone->combined);
    // The chunk is lifted out so that the assignment copies no file bytes. Moving it back keeps
    // the same buffer, so the views in both records stay valid.
    std::vector<uint8_t> chunk = std::move(source->data);
    *clone = *source;
    source->data = std::move(chunk);
    static_cast<MdlCacheEntry &>(*clone) = std::move(head);
    clone->combined = std::move(combined);
    clone->source = source;
}

// The clone takes one use of its source, and one of each combined entry. With deep set those
// entries are cloned too, one level down; their own entries are then shared. Null entries are
// kept, so positions match the source's list. No use is counted on the returned clone itself.
MdlSkelRecord *CloneLevel(MdlSkelRecord *source, bool deep) {
    MdlSkelRecord *clone = new MdlSkelRecord{};
    clone->kind = kMdlKindSkeleton;
    clone->name = source->name;
    MdlRecordUse(source);
    CopyBody(clone, source);
    clone->combined.clear();
    for (MdlSkelRecord *c : source->combined) {
        MdlSkelRecord *mine = c;
        if (c && deep)
            mine = CloneLevel(c, false);
        if (mine)
            MdlRecordUse(mine);
        clone->combined.push_back(mine);
    }
    return clone;
}

}  // namespace

MdlSkelRecord *MdlSkelClone(MdlSkelRecord *source) {
    return CloneLevel(source, true);
}

// Copies the sources' present bodies over the clone and its combined clones again. Use counts do
// not change, since CopyBody keeps each head and combined list.
void MdlSkelReshare(MdlSkelRecord *clone) {
    for (MdlSkelRecord *c : clone->combined) {
        if (c && c->source)
            CopyBody(c, c->source);
    }
    if (clone->source)
        CopyBody(clone, clone->source);
}

MdlMeshRecord *MdlMeshCreateEmpty(const char16_t *name) {
    MdlMeshRecord *m = new MdlMeshRecord{};
    m->kind = kMdlKindMesh;
    m->name = name;
    return m;
}

#if VD_TEST_BUILD
uint32_t MdlIdleCountForTest() {
    uint32_t n = 0;
    for (MdlCacheEntry *r = ListFirst(&IdleRecords()); r; r = ListNext(&IdleRecords(), r))
        ++n;
    return n;
}
#endif
