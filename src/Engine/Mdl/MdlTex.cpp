// Model textures: the built-in textures and materials, stage textures and
// the instance's six replaceable slots, texture name resolution, the
// material step, readiness, and the instance workers that change slots.
//
// Thread rules: the game's event context's thread only.
#include "Base/os/OsPath.h"
#include "Base/os/Path.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Chooses and loads the textures a model draws with and turns stage data into materials. A stage's
// blit number below 6 goes through one of the instance's six slots, and a higher one uses a
// texture shared by the whole mesh record. MdlTexPrepareSlots fills empty slots from the file's
// names and has to run before the material sets are acquired, which is the order ModelSetTexture
// follows after releasing the old sets. Built-in textures and the white material are made on first
// use and kept in g_builtins until MdlTexShutdown.
constexpr uint32_t kBlitFixed = 6;
constexpr uint32_t kPathChars = 520;

// Colour bytes blue, green, red, alpha as one little-endian word.
constexpr uint32_t Bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
    // Bgra(0, 0, 48, 255) gives 0xFF300000: red 48 is 0x30 in bits 16 to 23 and alpha fills the
    // top byte.
    return b | g << 8 | r << 16 | a << 24;
}
// The position in this table is the number passed to MdlBuiltinTexture, so reordering entries
// changes what each caller gets.
constexpr uint32_t kBuiltinColours[kMdlBuiltinTexCount] = {
    Bgra(0, 0, 0, 0),       Bgra(160, 160, 160, 255), Bgra(200, 200, 200, 255), Bgra(0, 0, 48, 255),
    Bgra(0, 48, 0, 255),    Bgra(255, 255, 255, 255), Bgra(0, 0, 0, 153),       Bgra(0, 0, 255, 96),
    Bgra(0, 255, 0, 96),    Bgra(255, 0, 0, 96),      Bgra(0, 0, 255, 255),     Bgra(0, 255, 0, 255),
};

// A null handle means not made yet; the getters test for it and MdlTexShutdown restores it.
struct Builtins {
    HGrTexture textures[kMdlBuiltinTexCount];
    HGrMaterial white;
};
Builtins g_builtins;

#if VD_TEST_BUILD
uint32_t (*g_readyForTest)(MdlInstance *) = nullptr;
#endif

// Nulls the handle after closing it, so a second call on the same variable does nothing.
void CloseTexture(HGrTexture *t) {
    if (*t) {
        HandleClose(HandleOf(*t));
        *t = nullptr;
    }
}

// The low 7 bits index the name list and bit 0x80 marks a cube texture: 0x83 is entry 3, loaded as
// a cube.
bool NameInList(const MdlMeshRecord *mesh, uint32_t nameWord) {
    return (nameWord & 0x7F) < mesh->textureNames.names.size();
}

// The caller must have passed NameInList first, as the index is not checked here. The flags count
// just for the call that loads the texture; later calls get the same handle whatever they pass.
// The mesh record keeps ownership.
HGrTexture FixedTexture(MdlMeshRecord *mesh, uint32_t nameWord, uint32_t flags) {
    const uint32_t index = nameWord & 0x7F;
    if (mesh->textures.size() < mesh->textureNames.names.size())
        mesh->textures.resize(mesh->textureNames.names.size(), nullptr);
    // A failed load leaves the entry null, so the next call tries again.
    if (!mesh->textures[index])
        mesh->textures[index] = MdlTexLoadStageTexture(mesh->name.c_str(), mesh->textureNames.names[index],
                                                       nameWord & 0x80, flags);
    return mesh->textures[index];
}

// One stage of MdlTexPrepareSlots; baseFlags are the stage's texture flags
// before the slot's own.
void PrepareStage(MdlMeshRecord *mesh, uint32_t nameWord, uint32_t blitWord, uint32_t baseFlags, uint32_t option,
                  HGrTexture *slots, uint32_t instanceFlags) {
    if (!NameInList(mesh, nameWord))
        return;
    const uint32_t blit = blitWord & 0x1F;
    // The low 5 bits choose the target: 0x26 gives 6, a fixed texture, while 0x25 gives slot 5
    // with bit 0x20 asking for a second texture.
    if (blit >= kBlitFixed) {
        FixedTexture(mesh, nameWord, baseFlags);
        return;
    }
    // A slot filled by the caller or by an earlier stage keeps its texture, and the file's own is
    // not loaded for it.
    if (slots[blit])
        return;
    // Tested after the fixed textures, which are therefore loaded even for an instance whose slots
    // stay empty.
    if (instanceFlags & kMdlInstNoSlotTextures)
        return;
    uint32_t flags = baseFlags;
    if (!(nameWord & 0x80))
        flags |= 0x40;
    if (option)
        flags |= 0x80;
    // The pair belongs to the mesh record, so the file's texture is loaded once and later
    // instances duplicate it.
    HGrTexture *own = mesh->slotTextures[blit];
    const uint32_t cube = nameWord & 0x80;
    if (!own[0])
        own[0] = MdlTexLoadStageTexture(mesh->name.c_str(), mesh->textureNames.names[nameWord & 0x7F], cube, flags);
    // The second texture is the name after the first, so a stage naming the last entry has none.
    const uint32_t next = (nameWord & 0x7F) + 1u;
    if ((blitWord & 0x20) && !own[1] && next < mesh->textureNames.names.size())
        own[1] = MdlTexLoadStageTexture(mesh->name.c_str(), mesh->textureNames.names[next], cube, 0);
    // The slot gets a handle of its own: closing or replacing it leaves the mesh record's handle
    // open for other instances.
    slots[blit] = GrTextureDuplicate(own[0]);
}

// Textures reach the device when something draws with them; an instance
// that waits for its materials is not drawn, so it asks for them itself.
void AskForTextures(MdlInstance *I) {
    // Gathers the instance's slots, the mesh's fixed and slot textures and, with an effect key,
    // the effect set's. Null entries are dropped; repeats are not.
    std::vector<HGrTexture> wanted;
    auto add = [&wanted](HGrTexture t) {
        if (t)
            wanted.push_back(t);
    };
    for (HGrTexture t : I->slots)
        add(t);
    for (HGrTexture t : I->mesh->textures)
        add(t);
    for (const auto &pair : I->mesh->slotTextures) {
        add(pair[0]);
        add(pair[1]);
    }
    if (I->effectKey) {
        for (HGrTexture t : MdlEffectSetOf(I->mesh)->textures)
            add(t);
    }
    GrDevicePreloadTextures(nullptr, uint32_t(wanted.size()), wanted.data());
}

}  // namespace

// The handle stays owned by g_builtins, so callers must not close it. A number out of range gives
// null where assertions are off.
HGrTexture MdlBuiltinTexture(uint32_t which) {
    ASSERTMSG(which < kMdlBuiltinTexCount, "built-in texture out of range");
    if (which >= kMdlBuiltinTexCount)
        return nullptr;
    if (!g_builtins.textures[which])
        g_builtins.textures[which] = GrBuildColorTexture(kBuiltinColours[which]);
    return g_builtins.textures[which];
}

HGrMaterial MdlWhiteMaterial() {
    if (!g_builtins.white) {
        HGrTexture white = MdlBuiltinTexture(kMdlTexWhite);
        const uint32_t op = 0;
        // Not const because MdlMaterialStep may rewrite it in place.
        uint32_t stageFlags = 0x400062;
        const int32_t slot = 0, value = 0;
        g_builtins.white = MdlMaterialStep(1, &white, &op, &stageFlags, &slot, &value, 0x80, 0);
    }
    return g_builtins.white;
}

// Leaves every handle null, so a later request builds the texture or material again.
void MdlTexShutdown() {
    for (HGrTexture &t : g_builtins.textures)
        CloseTexture(&t);
    if (g_builtins.white)
        HandleClose(HandleOf(g_builtins.white));
    g_builtins.white = nullptr;
    MdlReleaseBuiltinMaterials();
}

// Returns false, with the output untouched, when the path cannot be joined or made full; otherwise
// the output holds the name to load.
bool MdlResolveTextureName(FileName modelName, const char16_t *name, std::u16string *out) {
    // A disk model's relative names live beside it; archive models name
    // archive files, used as they stand.
    if (modelName && FileIdFromName(modelName) == 0 && FileIdFromName(name) == 0 && OsPathIsRelative(name)) {
        char16_t dir[kPathChars], joined[kPathChars], resolved[kPathChars];
        // A model name without a directory part falls through, and the texture name is used as
        // given.
        if (PathGetDir(dir, modelName, kPathChars) && dir[0]) {
            if (!PathCombine(joined, dir, name, kPathChars) || !OsGetFullPath(resolved, joined, kPathChars))
                return false;
            StrLowerW(resolved, kPathChars);
            *out = resolved;
            return true;
        }
    }
    *out = name;
    return true;
}

HGrTexture MdlTexLoadStageTexture(FileName modelName, const char16_t *textureName, uint32_t cube, uint32_t flags) {
    std::u16string name;
    // An unresolved name is still tried as written instead of giving up the load.
    if (!MdlResolveTextureName(modelName, textureName, &name))
        name = textureName;
    // The cube handle is cast to the common texture type so that slots and lists can hold both
    // kinds.
    if (cube)
        return HandleAs<HGrTexture>(HandleOf(GrTextureCubeCreateFromFile(name.c_str(), flags)));
    return GrTextureCreateFromFile(name.c_str(), flags);
}

// Returns a borrowed handle. For a slot stage the order is the instance's slot, the mesh's slot
// texture, an already loaded fixed texture, then the built-in.
HGrTexture MdlStageTexture(MdlMeshRecord *mesh, uint32_t nameWord, uint32_t blit, const HGrTexture *slots) {
    if (!NameInList(mesh, nameWord))
        return MdlBuiltinTexture(kMdlTexMissingName);
    const uint32_t id = blit & 0x1F;
    if (id < kBlitFixed && slots && slots[id])
        return slots[id];
    // A slot left empty (instance flag 0x1) shows the file's own texture
    // once some instance loaded it, else the dark built-in: nothing is
    // loaded for a slot that its owner fills later.
    if (id < kBlitFixed) {
        if (mesh->slotTextures[id][0])
            return mesh->slotTextures[id][0];
        const uint32_t index = nameWord & 0x7F;
        if (index < mesh->textures.size() && mesh->textures[index])
            return mesh->textures[index];
        return MdlBuiltinTexture(kMdlTexMissingName);
    }
    // Flags of 0 matter just when MdlTexPrepareSlots has not loaded this texture already.
    return FixedTexture(mesh, nameWord, 0);
}

// Stages are visited in material order, so the first one to use an empty slot decides that slot's
// texture and load flags.
void MdlTexPrepareSlots(MdlMeshRecord *mesh, uint32_t option, HGrTexture *slots, uint32_t instanceFlags) {
    for (const MdlMaterial &m : mesh->materials) {
        ASSERTMSG(m.stageCount <= 15, "material with more than 15 stages");
        const uint32_t base = (m.second & 8) ? 0x20 : 0;
        for (uint32_t i = 0; i < m.stageCount && i <= 15; ++i) {
            const MdlStage &s = mesh->stages[m.firstStage + i];
            PrepareStage(mesh, s.nameIndex, s.blit, base, option, slots, instanceFlags);
        }
    }
    // Shader-material stage entries name no texture of the list in the
    // loaded record: they draw with the instance's slots as they stand.
}

// Changes the caller's stageFlags array in place, so it must be writable and is not reusable as
// the original flags.
HGrMaterial MdlMaterialStep(uint32_t n, const HGrTexture *textures, const uint32_t *ops, uint32_t *stageFlags,
                            const int32_t *slots, const int32_t *values, uint32_t materialFlags, uint32_t sortOrder) {
    if (ModelGetMaterialVariant()) {
        for (uint32_t i = 0; i < n; ++i) {
            // Both bits of 0x22 must be set. The white material's 0x400062 qualifies and becomes
            // 0x400064, and its material flags go from 0x80 to 0x2080.
            if ((stageFlags[i] & 0x22) == 0x22) {
                stageFlags[i] = (stageFlags[i] & ~0x2u) | 0x4u;
                materialFlags |= 0x2000;
            }
        }
    }
    // The stage flags are the model file's: flags that break the layer
    // rules lose their colour sources and combines (the layers draw as
    // plain texture stages), never an assertion.
    if (!GrMaterialStageFlagsValid(n, stageFlags)) {
        LogRateLimited(2, __FILE__, __LINE__, "Model: a material's stage flags break the layer rules; drawn plain");
        // The bits are cleared on all stages, not just the offending one, since the check covers
        // the layers together.
        for (uint32_t i = 0; i < n; ++i)
            stageFlags[i] &= ~(kGrStageCombineMask | kGrStageSourceMask | kGrStageBlendDraw | kGrStageNoTexStage);
    }
    return GrMaterialCreate(n, textures, ops, stageFlags, slots, values, materialFlags, sortOrder);
}

// Polling this has an effect: each call that finds an unready material asks the device for the
// textures again.
uint32_t MdlMaterialsReady(MdlInstance *I) {
#if VD_TEST_BUILD
    if (g_readyForTest)
        return g_readyForTest(I);
#endif
    if (ModelGetCaptureCount() > 0)
        return 1;
    const MdlMaterialSet *set = I->opaque;
    if (!set)
        return 1;
    // Looks at the materials the parts use, not the whole set; an index out of range or an empty
    // entry does not hold the instance back.
    for (uint32_t index : I->partMaterial) {
        if (index < set->materials.size() && set->materials[index] && !GrMaterialIsReady(set->materials[index])) {
            AskForTextures(I);
            return 0;
        }
    }
    return 1;
}

#if VD_TEST_BUILD
void MdlSetTexturesReadyForTest(uint32_t (*ready)(MdlInstance *)) {
    g_readyForTest = ready;
}
#endif

// The count doubles as the index just past the skeleton's own texture transforms, which is the
// slot the material sets are acquired with.
uint32_t MdlTransformSlot(const MdlInstance *I) {
    return uint32_t(I->skeleton->texTransforms.size());
}

void MdlApplyPartColour(MdlInstance *I) {
    if (!I->model)
        return;
    const float *c = I->constants[0];
    // Truncates, so 0.5 becomes 127. Constants of 1.0, 0.5, 0.0 give 0xFFFF7F00; the values are
    // expected within 0 to 1.
    auto byte = [](float v) { return uint32_t(uint8_t(v * 255.0f)); };
    MdlSetPartColour(I, byte(c[2]) | byte(c[1]) << 8 | byte(c[0]) << 16 | 0xFF000000u);
}

void MdlSetPartColour(MdlInstance *I, uint32_t colour) {
    if (!I->model)
        return;
    // Two ranges are coloured, the parts before the clouds and the cloth parts; the cloud parts
    // between them are left alone.
    for (uint32_t p = 0; p < MdlFirstCloudPart(I); ++p)
        GrModelSetPartColor(I->model, p, &colour);
    for (uint32_t p = MdlFirstClothPart(I); p < MdlFirstLightningPart(I); ++p)
        GrModelSetPartColor(I->model, p, &colour);
}

void MdlApplyProjectionTransform(MdlInstance *I, uint32_t slot) {
    if (!I->model || (I->mesh->flags & kMdlMeshFlagBuiltinTex))
        return;
    // Meshes with this flag have their texture transforms one place later, so slot 3 becomes 4.
    if (I->mesh->flags & kMdlMeshFlagZeroConst)
        ++slot;
    // The matrix is built between push and pop, so the caller's texture transform is back on top
    // afterwards.
    GrTransPush(GR_TRANS_TEXTURE);
    GrTransLoadIdentity(GR_TRANS_TEXTURE);
    GrTransTranslate(GR_TRANS_TEXTURE, Vec3{0.5f, 0.5f, 0.0f});
    GrTransScale(GR_TRANS_TEXTURE, Vec3{0.5f, -0.5f, 1.0f});
    GrModelSetTextureTransform(I->model, slot);
    GrTransPop(GR_TRANS_TEXTURE, 1);
}

// The caller keeps its own handle, as the slot stores a duplicate. A null texture empties the
// slot; on a built instance MdlTexPrepareSlots then refills it from the file unless
// kMdlInstNoSlotTextures is set.
void ModelSetTexture(HModel model, uint32_t slot, HGrTexture texture) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(slot <= 5, "ModelSetTexture: slot above 5");
    if (slot > 5)
        return;
    const bool built = (I->flags & kMdlInstBuilt) != 0;
    // The sets were acquired with the old slot textures, so they are released before the slot
    // changes and acquired again below.
    if (built) {
        if (I->opaque)
            MdlMaterialSetRelease(I->mesh, I->opaque);
        if (I->translucent)
            MdlMaterialSetRelease(I->mesh, I->translucent);
        I->opaque = I->translucent = nullptr;
    }
    CloseTexture(&I->slots[slot]);
    if (texture)
        I->slots[slot] = HandleAs<HGrTexture>(HandleDuplicate(HandleOf(texture)));
    if (!built)
        return;
    MdlTexPrepareSlots(I->mesh, I->flags & kMdlInstTextureOption, I->slots, I->flags);
    const uint32_t transformSlot = MdlTransformSlot(I);
    MdlMaterialSetAcquire(I->mesh, MdlOpaqueKey(I), I->slots, transformSlot, &I->opaque, &I->flags);
    // The flags reported for the translucent set are dropped; the instance takes those of the
    // opaque set.
    uint32_t scratch = 0;
    MdlMaterialSetAcquire(I->mesh, kMdlSetKeyTranslucent, I->slots, transformSlot, &I->translucent, &scratch);
    // The graphics model still has materials of the released sets until this call.
    MdlHandSetsToModel(I);
}

void ModelGetTexture(HModel model, uint32_t slot, HGrTexture *texture, HGrTexture *second) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(slot <= 5, "ModelGetTexture: slot above 5");
    // Cleared before the slot check, so a bad slot leaves both outputs null. Handles that are
    // returned are duplicates the caller must close.
    if (texture)
        *texture = nullptr;
    if (second)
        *second = nullptr;
    if (slot > 5)
        return;
    auto duplicate = [](HGrTexture t) { return t ? HandleAs<HGrTexture>(HandleDuplicate(HandleOf(t))) : nullptr; };
    if (texture)
        *texture = duplicate(I->slots[slot]);
    if (second && I->mesh)
        *second = duplicate(I->mesh->slotTextures[slot][1]);
}

// Returns 1 when the slot shows the file's own texture, and 0 when the slot is empty or the file's
// texture was not loaded. The pixels are copied into the slot's texture, so its handle and the
// material sets stay valid.
uint32_t ModelResetTexture(HModel model, uint32_t slot) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(slot <= 5, "ModelResetTexture: slot above 5");
    if (slot > 5 || !I->slots[slot] || !I->mesh)
        return 0;
    HGrTexture own = I->mesh->slotTextures[slot][0];
    if (!own)
        return 0;
    // A slot that shares the file's texture data already shows it; copying
    // a texture onto itself would only mark it changed.
    if (GrTextureIdentity(own) != GrTextureIdentity(I->slots[slot]))
        GrTextureCopy(I->slots[slot], ImgPoint{0, 0}, own, 0);
    return 1;
}
