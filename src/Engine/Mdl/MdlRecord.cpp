// The lifetime of the shared records of model files: uses, the idle list
// that keeps a released record for a second, the sweep and the flush; skeleton
// clones; and the least material sets and slot textures of an instance.
//
// Thread rules: the game's event context's thread only.
#include <cstddef>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

constexpr uint32_t kIdleMs = 1000;
// The colour of a stage whose texture name is outside the name list.
constexpr uint32_t kMissingNameColour = 0xFF300000u;  // bytes 0, 0, 48, 255
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlitFixed = 6;

CList<MdlCacheEntry> &Idle() {
    static CList<MdlCacheEntry> idle(offsetof(MdlCacheEntry, idleLink));
    return idle;
}

void CloseTexture(HGrTexture *t) {
    if (*t) {
        HandleClose(HandleOf(*t));
        *t = nullptr;
    }
}

// The stage's texture name, or null when its index is outside the list.
const char16_t *StageName(const MdlMeshRecord *mesh, const MdlStage &stage) {
    const uint32_t index = stage.nameIndex & 0x7F;
    return index < mesh->textureNames.names.size() ? mesh->textureNames.names[index] : nullptr;
}

HGrTexture NameTexture(MdlMeshRecord *mesh, uint32_t index, uint32_t flags) {
    if (mesh->textures.size() < mesh->textureNames.names.size())
        mesh->textures.resize(mesh->textureNames.names.size(), nullptr);
    if (!mesh->textures[index])
        mesh->textures[index] = GrTextureCreateFromFile(mesh->textureNames.names[index], flags);
    return mesh->textures[index];
}

HGrTexture g_missingName;  // made on the first use, closed by MdlTexShutdown

HGrTexture BuiltinMissingName() {
    if (!g_missingName)
        g_missingName = GrBuildColorTexture(kMissingNameColour);
    return g_missingName;
}

// The material step: the variant switch turns stage bit 0x2 into 0x4 on
// stages that also carry 0x20, and marks the material with 0x2000.
HGrMaterial MaterialStep(uint32_t n, const HGrTexture *textures, const uint32_t *ops, uint32_t *stageFlags,
                         const int32_t *slots, const int32_t *values, uint32_t materialFlags, uint32_t sortOrder) {
    if (ModelGetMaterialVariant()) {
        for (uint32_t i = 0; i < n; ++i) {
            if ((stageFlags[i] & 0x22) == 0x22) {
                stageFlags[i] = (stageFlags[i] & ~0x2u) | 0x4u;
                materialFlags |= 0x2000;
            }
        }
    }
    return GrMaterialCreate(n, textures, ops, stageFlags, slots, values, materialFlags, sortOrder);
}

HGrMaterial BuildMaterial(MdlMeshRecord *mesh, uint32_t index, HGrTexture *slots) {
    const MdlMaterial &m = mesh->materials[index];
    if (m.stageCount == 0)
        return GrBuildColorMaterialDefault(kWhite);
    HGrTexture textures[16];
    uint32_t ops[16], flags[16];
    int32_t texSlots[16], values[16];
    for (uint32_t i = 0; i < m.stageCount; ++i) {
        const MdlStage &s = mesh->stages[m.firstStage + i];
        const uint32_t blit = s.blit & ~0x20u;
        HGrTexture t = nullptr;
        if (!StageName(mesh, s))
            t = BuiltinMissingName();
        else if (blit < kBlitFixed && slots[blit])
            t = slots[blit];
        else if (blit < kBlitFixed && mesh->slotTextures[blit][0])
            t = mesh->slotTextures[blit][0];
        else
            t = NameTexture(mesh, s.nameIndex & 0x7F, (m.second & 8) ? 0x20 : 0);
        textures[i] = t;
        ops[i] = s.op;
        flags[i] = s.flags;
        texSlots[i] = s.slot;
        const uint32_t at = m.firstStage + i;
        const uint32_t row = at < mesh->stageTransformRow.size() ? mesh->stageTransformRow[at] : 0;
        values[i] = row ? int32_t(row - 1) : -1;
    }
    return MaterialStep(m.stageCount, textures, ops, flags, texSlots, values, m.blend, m.sortOrder);
}

}  // namespace

void MdlTexShutdown() {
    CloseTexture(&g_missingName);
}

void MdlRecordUse(MdlCacheEntry *r) {
    ListUnlink(&Idle(), r);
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
    r->expiry = TimeGetMs() + kIdleMs;
    ListPushBack(&Idle(), r);
}

void MdlRecordSweep() {
    const uint32_t now = TimeGetMs();
    while (MdlCacheEntry *r = ListFirst(&Idle())) {
        if (int32_t(now - r->expiry) <= 0)
            break;
        MdlRecordDestroy(r);
    }
}

void MdlRecordFlushIdle() {
    while (MdlCacheEntry *r = ListFirst(&Idle()))
        MdlRecordDestroy(r);
}

void MdlMeshFreeBuilt(MdlMeshRecord *r) {
    for (HGrGeoset g : r->built) {
        if (g)
            HandleClose(HandleOf(g));
    }
    r->built.clear();
    for (HGrTexture &t : r->textures)
        CloseTexture(&t);
    r->textures.clear();
    for (auto &pair : r->slotTextures) {
        CloseTexture(&pair[0]);
        CloseTexture(&pair[1]);
    }
    r->bound = 0;
}

void MdlRecordDestroy(MdlCacheEntry *r) {
    ASSERTMSG(r->refCount == 0, "shared record destroyed while in use");
    ListUnlink(&Idle(), r);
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
    std::vector<uint8_t> chunk = std::move(source->data);
    *clone = *source;
    source->data = std::move(chunk);
    static_cast<MdlCacheEntry &>(*clone) = std::move(head);
    clone->combined = std::move(combined);
    clone->source = source;
}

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

void MdlTexPrepareSlots(MdlMeshRecord *mesh, uint32_t option, HGrTexture *slots, uint32_t instanceFlags) {
    for (const MdlMaterial &m : mesh->materials) {
        for (uint32_t i = 0; i < m.stageCount; ++i) {
            const MdlStage &s = mesh->stages[m.firstStage + i];
            const uint32_t blit = s.blit & ~0x20u;
            if (!StageName(mesh, s) || blit >= kBlitFixed || slots[blit])
                continue;
            if (instanceFlags & kMdlInstNoSlotTextures)
                continue;
            uint32_t flags = 0x40 | ((m.second & 8) ? 0x20 : 0);
            if (option)
                flags |= 0x80;
            HGrTexture *own = mesh->slotTextures[blit];
            if (!own[0])
                own[0] = GrTextureCreateFromFile(StageName(mesh, s), flags);
            const uint32_t next = (s.nameIndex & 0x7F) + 1u;
            if ((s.blit & 0x20) && !own[1] && next < mesh->textureNames.names.size())
                own[1] = GrTextureCreateFromFile(mesh->textureNames.names[next], 0);
            slots[blit] = GrTextureDuplicate(own[0]);
        }
    }
}

void MdlMaterialSetAcquire(MdlMeshRecord *mesh, int32_t key, HGrTexture *slots, uint32_t, MdlMaterialSet **set,
                           uint32_t *instanceFlags) {
    MdlMaterialSet *made = new MdlMaterialSet{};
    made->key = key;
    const size_t count = mesh->materials.size() + mesh->shaderMaterials.size();
    made->materials.reserve(count);
    for (uint32_t i = 0; i < mesh->materials.size(); ++i) {
        HGrMaterial m = BuildMaterial(mesh, i, slots);
        ASSERTMSG(m, "model material could not be built");
        made->materials.push_back(m);
    }
    // Shader materials are built by the material builders; until then each
    // draws in plain white.
    for (size_t i = 0; i < mesh->shaderMaterials.size(); ++i)
        made->materials.push_back(GrBuildColorMaterialDefault(kWhite));
    if (key == 1)
        made->flags = 0x20000000;
    if (*set)
        MdlMaterialSetRelease(*set);
    *set = made;
    *instanceFlags |= made->flags;
}

void MdlMaterialSetRelease(MdlMaterialSet *set) {
    ASSERTMSG(set, "material set released twice");
    for (HGrMaterial m : set->materials) {
        if (m)
            HandleClose(HandleOf(m));
    }
    delete set;
}

#if VD_TEST_BUILD
uint32_t MdlIdleCountForTest() {
    uint32_t n = 0;
    for (MdlCacheEntry *r = ListFirst(&Idle()); r; r = ListNext(&Idle(), r))
        ++n;
    return n;
}
#endif
