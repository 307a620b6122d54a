// Material sets: one graphics material per mesh material and shader
// material, shared by the instances of a mesh with equal keys, slot
// textures and build flags. A set without users waits on the idle list for
// 10 s of model time, so that models created again soon find it.
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

struct SetState {
    int32_t clock;  // the set clock, in model time units
};
SetState g_sets;

// A set is on this list exactly while it has no users. Release appends at the end, which keeps the
// list in order of release time, and the purge relies on that.
CList<MdlMaterialSet> &Idle() {
    static CList<MdlMaterialSet> idle(offsetof(MdlMaterialSet, idleLink));
    return idle;
}

// Build flags of the instance flags.
uint32_t BuildFlags(uint32_t instanceFlags) {
    // The result is part of what makes two sets equal, so instances that differ in one of these
    // bits get separate sets. Settled textures with instance flags 0x140 give 0x1000 | 0x800 =
    // 0x1800.
    uint32_t d = 0;
    if (!(instanceFlags & kMdlInstTexturesSettled) && ModelGetCaptureCount() == 0)
        d |= 2;
    if (instanceFlags & 0x40)
        d |= 0x1000;
    if (instanceFlags & 0x80)
        d |= 0x100;
    if (instanceFlags & 0x100)
        d |= 0x800;
    return d;
}

// Slots are equal when their handles show the same texture data: every
// instance holds handles of its own on the mesh's shared slot textures.
void SlotIds(const HGrTexture *slots, const void **ids) {
    // All six entries are written, also without a slot array, because the ids are later compared
    // as one block of memory.
    for (uint32_t i = 0; i < 6; ++i)
        ids[i] = GrTextureIdentity(slots ? slots[i] : nullptr);
}

// The set leaves the idle list and the mesh's own list before it is deleted, so neither keeps a
// dangling pointer. It closes each material handle it holds, which is why the builders hand out
// handles of their own, even for the shared white material.
void Destroy(MdlMaterialSet *set, MdlMeshRecord *mesh) {
    ASSERTMSG(set->users == 0, "material set destroyed while in use");
    ListUnlink(&Idle(), set);
    if (mesh) {
        auto at = std::find(mesh->sets.begin(), mesh->sets.end(), set);
        if (at != mesh->sets.end())
            mesh->sets.erase(at);
    }
    for (HGrMaterial m : set->materials) {
        if (m)
            HandleClose(HandleOf(m));
    }
    ArrayDestroy(&set->extra);
    delete set;
}

void DestroyIdle(MdlMaterialSet *set) {
    Destroy(set, set->mesh);
}

// The set of key 2: every material ends in a black transparent stage.
HGrMaterial BuildBlackStage(MdlMeshRecord *mesh, uint32_t index, const HGrTexture *slots, uint32_t buildFlags) {
    const MdlMaterial &m = mesh->materials[index];
    HGrTexture textures[16];
    uint32_t ops[16], flags[16];
    int32_t texSlots[16], values[16];
    // At most 15 stages are taken, so that the added one still fits in the arrays of 16.
    const uint32_t n = std::min<uint32_t>(m.stageCount, 15);
    for (uint32_t i = 0; i < n; ++i) {
        const MdlStage &s = mesh->stages[m.firstStage + i];
        textures[i] = MdlStageTexture(mesh, s.nameIndex, s.blit, slots);
        ops[i] = s.op;
        flags[i] = s.flags;
        texSlots[i] = s.slot;
        values[i] = MdlStageValue(mesh, m.firstStage + i);
    }
    // If the first stage replaces what is behind it, the whole material becomes one white stage
    // with that stage's operation, flags, slot and value.
    if (n && ops[0] == 0) {
        HGrTexture white = MdlBuiltinTexture(kMdlTexWhite);
        return MdlMaterialStep(1, &white, ops, flags, texSlots, values, buildFlags | 0x10, m.sortOrder);
    }
    // Otherwise the clear texture follows as the last stage, with operation 1. A material without
    // stages consists of this stage alone.
    textures[n] = MdlBuiltinTexture(kMdlTexClear);
    ops[n] = 1;
    flags[n] = 0;
    texSlots[n] = -1;
    values[n] = 0;
    HGrMaterial program =
        MdlProgramBuild(n + 1, textures, ops, flags, texSlots, values, buildFlags | 0x10, m.sortOrder, nullptr, false);
    if (program)
        return program;
    return MdlMaterialStep(n + 1, textures, ops, flags, texSlots, values, buildFlags | 0x10, m.sortOrder);
}

// Makes a set for one key and enters it in the mesh's list with one user, the caller. It does not
// touch the idle list.
MdlMaterialSet *Build(MdlMeshRecord *mesh, int32_t key, const HGrTexture *slots, const void *const *ids,
                      uint32_t transformSlot, uint32_t buildFlags) {
    MdlMaterialSet *set = new MdlMaterialSet{};
    ListLinkInit(&set->idleLink);
    set->key = key;
    memcpy(set->slots, ids, sizeof set->slots);
    set->buildFlags = buildFlags;
    // Mesh materials come first, shader materials after them: with 3 and 2 of them, shader
    // material 1 has index 4. The arrays of the set all share this numbering.
    const uint32_t plain = uint32_t(mesh->materials.size()), shaders = uint32_t(mesh->shaderMaterials.size());
    const uint32_t count = plain + shaders;
    set->materials.assign(count, nullptr);
    set->rangeStart.assign(count, 0);
    set->rangeEnd.assign(count, 0);
    set->effectEntries.assign(count, nullptr);
    set->extra.step = 64;
    const MdlEffectSet *effects = MdlEffectSetOf(mesh);
    set->effectFile = effects->header;
    for (uint32_t i = 0; i < plain; ++i) {
        const MdlMaterial &m = mesh->materials[i];
        HGrMaterial made = nullptr;
        // The special keys are tested before the general case, which would take them for effect
        // keys. A negative key builds as key 0, without an effect.
        if (key == kMdlSetKeyTranslucent)
            made = MdlTranslucentMaterialBuild(mesh, m.firstStage, i, slots, transformSlot, buildFlags, &set->flags);
        else if (key == kMdlSetKeyBlackStage)
            made = BuildBlackStage(mesh, i, slots, buildFlags);
        else if (key == kMdlSetKeyMipLevels || key == kMdlSetKeyPartCount)
            made = MdlDiagMaterialBuild(mesh, i, key, buildFlags);
        else
            made = MdlMaterialBuild(mesh, i, m.firstStage, key < 0 ? 0u : uint32_t(key), slots, transformSlot,
                                    buildFlags, &set->flags);
        ASSERTMSG(made, "model material could not be built");
        set->materials[i] = made;
    }
    // Shader stages lie one after another in the mesh, so each start is the sum of the counts
    // before it. It must advance for diagnostic materials too.
    uint32_t firstEntry = 0;
    for (uint32_t j = 0; j < shaders; ++j) {
        const uint32_t index = plain + j;
        const uint32_t firstConst = j < mesh->shaderConstFirst.size() ? mesh->shaderConstFirst[j] : 0;
        // Start and end bound what this material appends to extra, the end not included. They are
        // equal when nothing was added, as for the diagnostic keys.
        set->rangeStart[index] = ArrayGetCount(&set->extra);
        HGrMaterial made = (key == kMdlSetKeyMipLevels || key == kMdlSetKeyPartCount)
                               ? MdlDiagMaterialBuild(mesh, index, key, buildFlags)
                               : MdlShaderMaterialBuild(mesh, j, firstEntry, slots, firstConst, buildFlags, key,
                                                        effects, &set->effectEntries[index], &set->extra);
        set->rangeEnd[index] = ArrayGetCount(&set->extra);
        ASSERTMSG(made, "model shader material could not be built");
        set->materials[index] = made;
        firstEntry += MdlShaderStageCount(mesh, j);
    }
    if (key == kMdlSetKeyTranslucent)
        set->flags |= kMdlSetTranslucent;
    set->users = 1;
    set->mesh = mesh;
    mesh->sets.push_back(set);
    return set;
}

}  // namespace

void MdlMaterialSetAcquire(MdlMeshRecord *mesh, int32_t key, const HGrTexture *slots, uint32_t transformSlot,
                           MdlMaterialSet **set, uint32_t *instanceFlags) {
    // Looks for an equal set of the mesh and builds one only if there is none. On return *set
    // holds one user for the caller, and the set's flags are added to the instance's.
    const uint32_t d = BuildFlags(*instanceFlags);
    const void *ids[6];
    SlotIds(slots, ids);
    MdlMaterialSet *found = nullptr;
    for (MdlMaterialSet *s : mesh->sets) {
        if (s->key == key && s->buildFlags == d && memcmp(s->slots, ids, sizeof ids) == 0) {
            found = s;
            break;
        }
    }
    if (found) {
        // Must leave the idle list before it is used again, or the next purge would reach a set
        // that has a user.
        if (found->users == 0)
            ListUnlink(&Idle(), found);
        ++found->users;
    } else {
        found = Build(mesh, key, slots, ids, transformSlot, d);
    }
    // The old set is released only after the new one has its user. If both are the same set, the
    // count goes from 1 to 2 and back to 1, and the set never passes through the idle list.
    if (*set)
        MdlMaterialSetRelease(mesh, *set);
    *set = found;
    *instanceFlags |= found->flags;
}

void MdlMaterialSetRelease(MdlMeshRecord *, MdlMaterialSet *set) {
    ASSERTMSG(set && set->users != 0, "material set released without a user");
    if (!set || set->users == 0)
        return;
    if (--set->users != 0)
        return;
    // The time is stamped before the set joins the end of the list; its idle age is counted from
    // here.
    set->releaseTime = g_sets.clock;
    ListPushBack(&Idle(), set);
}

void MdlMaterialSetPurge(int32_t step) {
    // Added in 64 bits, so a step past the 32-bit range is noticed instead of overflowing.
    const int64_t next = int64_t(g_sets.clock) + step;
    if (next < 0 || next > INT32_MAX) {
        // A clock that would run backwards or past its range starts again,
        // and no idle set's age can be trusted any more.
        g_sets.clock = 0;
        MdlMaterialSetPurgeAll();
        return;
    }
    g_sets.clock = int32_t(next);
    // The oldest set is first, so the loop can stop at the first one that is too young. A set
    // whose age equals kMdlSetIdleUnits is already destroyed.
    while (MdlMaterialSet *s = ListFirst(&Idle())) {
        if (int64_t(g_sets.clock) - s->releaseTime < kMdlSetIdleUnits)
            break;
        DestroyIdle(s);
    }
}

void MdlMaterialSetPurgeAll() {
    // Each pass unlinks the first set, so the loop ends with an empty list. Sets in use are not on
    // it and stay.
    while (MdlMaterialSet *s = ListFirst(&Idle()))
        DestroyIdle(s);
}

void MdlMaterialSetFreeMesh(MdlMeshRecord *mesh) {
    // Walks a copy, because destroying a set erases it from mesh->sets and would upset a loop over
    // that list. Every user must have released its set before the mesh is freed.
    std::vector<MdlMaterialSet *> sets = mesh->sets;
    for (MdlMaterialSet *s : sets) {
        if (s->users == 0)
            DestroyIdle(s);
    }
    ASSERTMSG(mesh->sets.empty(), "material sets of a mesh still in use");
}

#if VD_TEST_BUILD
uint32_t MdlIdleSetCountForTest() {
    uint32_t n = 0;
    for (MdlMaterialSet *s = ListFirst(&Idle()); s; s = ListNext(&Idle(), s))
        ++n;
    return n;
}

int32_t MdlSetClockForTest() {
    return g_sets.clock;
}
#endif
