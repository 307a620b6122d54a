// Materials: texture sets, the material object with its sort order, the
// texture-op and stage creation forms, the queries of render models and the
// device, and the back end's callback slots over texture sets and passes.
#include <cstring>

#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrMatInt.h"

namespace {

using MaterialKind = THandleKind<HGrMaterial, CGrMaterial, kGrTagMaterial>;

GrMatTable<CGrMatTextureSet> &Sets() {
    static auto *t = new GrMatTable<CGrMatTextureSet>;
    return *t;
}

GrMatTable<CGrMaterial> &Materials() {
    static auto *t = new GrMatTable<CGrMaterial>;
    return *t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texture sets
// ---------------------------------------------------------------------------
CGrMatTextureSet::~CGrMatTextureSet() {
    Sets().Remove(hash, this);
    for (uint32_t i = 0; i < textures.count; ++i)
        textures.data[i]->Release();
}

// The change count is one number for all textures, so a change to a texture outside this set also
// causes a refresh. While it has not moved, the stored ids stand.
void CGrMatTextureSet::RefreshIds() {
    const uint32_t now = GrTextureGetChangeCount();
    if (now == changeCount && ids.count == textures.count)
        return;
    changeCount = now;
    ArraySetCount(&ids, textures.count, 1);
    for (uint32_t i = 0; i < textures.count; ++i)
        ids.data[i] = textures.data[i]->data->id;
}

// The identity is the ordered list of texture objects, so {A, B} and {B, A} are two sets. A count
// of 0 is allowed and gives one shared empty set.
CGrMatTextureSet *GrMatTextureSetGet(uint32_t count, CIGrTexture *const *textures) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!textures[i]) {
            ASSERTMSG(false, "a texture set holds no null texture");
            return nullptr;
        }
    }
    const size_t bytes = size_t(count) * sizeof(CIGrTexture *);
    const uint32_t hash = HashBytes(textures, bytes);
    CGrMatTextureSet *set = Sets().Find(hash, [&](const CGrMatTextureSet *e) {
        return e->textures.count == count && (bytes == 0 || !memcmp(e->textures.data, textures, bytes));
    });
    if (!set) {
        set = new CGrMatTextureSet;
        GrMatArraySet(&set->textures, textures, count);
        for (uint32_t i = 0; i < count; ++i) {
            // The set's own references keep these addresses from being reused while it is in the
            // table, which is what makes comparing pointers reliable.
            textures[i]->AddRef();
            // The mask has 32 bits, so the index is tested first to keep the shift defined; a cube
            // texture at 32 or above is not recorded. Cubes at 0 and 2 give a mask of 5.
            if (i < 32 && GrTextureGetKind(textures[i]) == GR_TEX_KIND_CUBE)
                set->collageMask |= 1u << i;
        }
        set->changeCount = GrTextureGetChangeCount();
        ArraySetCount(&set->ids, count, 1);
        for (uint32_t i = 0; i < count; ++i)
            set->ids.data[i] = textures[i]->data->id;
        set->hash = hash;
        Sets().Add(hash, set);
    }
    // The table's pointer is not counted, so a new set and a found one alike get the caller's
    // reference here.
    set->AddRef();
    return set;
}

// The answer latches: once every texture has been found ready, the set reports ready without
// asking them again. An empty set is ready at once.
uint32_t GrMatTextureSetReady(CGrMatTextureSet *set) {
    if (set->allReady)
        return 1;
    for (uint32_t i = 0; i < set->textures.count; ++i) {
        if (!GrTextureIsReady(set->textures.data[i]))
            return 0;
    }
    set->allReady = 1;
    return 1;
}

void DdiGetTextureSet(uint32_t textureSetId, uint32_t *count, const uint32_t **textureIds) {
    auto *set = static_cast<CGrMatTextureSet *>(GrIdLookup(kGrIdTextureSet, textureSetId));
    if (!set) {
        *count = 0;
        *textureIds = nullptr;
        return;
    }
    // Refreshing here keeps the back end from seeing ids that changed since the last call. The
    // array handed out belongs to the set, and a later refresh may rewrite it.
    set->RefreshIds();
    *count = set->textures.count;
    *textureIds = set->ids.data;
}

// ---------------------------------------------------------------------------
// The material object
// ---------------------------------------------------------------------------
CGrMaterial::~CGrMaterial() {
    if (inTable)
        Materials().Remove(hash, this);
    if (impl)
        impl->Release();
    if (textureSet)
        textureSet->Release();
}

// Exactly one cull flag is set. Two-sided wins over the stencil decrement, which selects
// kGrImplCullCw; everything else gets kGrImplCullCcw.
uint32_t GrMatMapPublicFlags(uint32_t flags) {
    uint32_t f = 0;
    if (flags & kGrMatTwoSided)
        f |= kGrImplCullNone;
    else if (flags & kGrMatStencilDec)
        f |= kGrImplCullCw;
    else
        f |= kGrImplCullCcw;
    struct Map {
        uint32_t from, to;
    };
    static constexpr Map kMap[] = {{kGrMatAlphaTest, kGrImplAlphaTest}, {kGrMatNoColourWrite, 0x20},
                                   {kGrMatAlphaOnly, 0x40},             {kGrMatNoDepthTest, 0x80},
                                   {kGrMatNoDepthWrite, 0x100},         {kGrMatDualLight, 0x800},
                                   {0x8000, 0x8000},                    {kGrMatUseDrawColour, kGrImplDrawColour},
                                   {kGrMatUseLighting, kGrImplLighting}};
    for (const Map &m : kMap) {
        if (flags & m.from)
            f |= m.to;
    }
    const uint32_t stencil = kGrMatStencilInc | kGrMatStencilDec | kGrMatStencilLess;
    // 0x10000 gives way to any stencil flag, and among the stencil flags the first in the chain
    // below wins. Increment and decrement together give only 0x800000, though the decrement may
    // still have chosen the culling above.
    if ((flags & 0x10000) && !(flags & stencil))
        f |= 0x10000;
    if (flags & kGrMatStencilInc)
        f |= 0x800000;
    else if (flags & kGrMatStencilDec)
        f |= 0x1000000;
    else if (flags & kGrMatStencilLess)
        f |= 0x2000000;
    if (flags & (kGrMatDualLight | 0x8000))
        f |= kGrImplFallbacks;
    return f;
}

namespace {

// 0 when the flags keep the rules, else what they break.
const char *StageFlagsFault(uint32_t count, const uint32_t *stageFlags) {
    if (!stageFlags)
        return nullptr;
    uint32_t blendDraw = 0, drawSources = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t f = stageFlags[i];
        const bool combine = (f & kGrStageCombineMask) != 0;
        const bool source = (f & kGrStageSourceMask) != 0;
        bool ok = true;
        // The no-texture-stage flag is valid only beside a combine flag, and combine and source
        // flags must come together or not at all.
        ok &= !(f & kGrStageNoTexStage) || combine;
        ok &= combine == source;
        // The draw colour and the lit colour exclude each other, and so do the two alphas, but the
        // pairs are judged separately: draw colour with lit alpha passes this rule.
        ok &= (f & (kGrStageDrawColour | kGrStageLitColour)) != (kGrStageDrawColour | kGrStageLitColour);
        ok &= (f & (kGrStageDrawAlpha | kGrStageLitAlpha)) != (kGrStageDrawAlpha | kGrStageLitAlpha);
        ok &= !((f & kGrStageBlendDraw) && combine);
        if (!ok)
            return "stage flags break the layer rules";
        // Gathered over all layers, because the last rule spans the stack: blending with the draw
        // colour on layer 0 and a draw-alpha source on layer 2 fails, though each layer passes
        // alone.
        blendDraw |= f & kGrStageBlendDraw;
        drawSources |= f & (kGrStageDrawColour | kGrStageDrawAlpha);
    }
    if (blendDraw && drawSources)
        return "a layer blending with the draw colour excludes draw-colour sources";
    return nullptr;
}

}  // namespace

bool GrMaterialStageFlagsValid(uint32_t count, const uint32_t *stageFlags) {
    return StageFlagsFault(count, stageFlags) == nullptr;
}

uint32_t GrMatCheckStageFlags(uint32_t count, const uint32_t *stageFlags) {
    const char *fault = StageFlagsFault(count, stageFlags);
    ASSERTMSG(!fault, fault);
    return fault ? 0 : 1;
}

namespace {

// Stencil flags come before translucency, in the same precedence as in GrMatMapPublicFlags, so a
// translucent material with the stencil increment gets 12 and not 11.
uint32_t DefaultSortOrder(uint32_t flags, uint32_t implFlags) {
    if (flags & kGrMatStencilInc)
        return 12;
    if (flags & kGrMatStencilDec)
        return 13;
    if (flags & kGrMatStencilLess)
        return 14;
    return (implFlags & kGrImplTranslucent) ? 11 : 2;
}

// Order 0 asks for the default. Translucent materials keep 4 and up, while 1 to 3 become 11.
// Opaque ones keep 1 to 3 and 12 to 14, and the rest become 2. So 5 stays 5 when translucent and
// turns into 2 when opaque.
uint32_t ApplySortRule(uint32_t sortOrder, uint32_t flags, uint32_t implFlags) {
    if (sortOrder == 0)
        return DefaultSortOrder(flags, implFlags);
    if (implFlags & kGrImplTranslucent) {
        if (sortOrder <= 3) {
            LogPrintf(2, "Sort order %u not valid for translucent material", sortOrder);
            return 11;
        }
        return sortOrder;
    }
    if (sortOrder <= 3 || (sortOrder >= 12 && sortOrder <= 14))
        return sortOrder;
    LogPrintf(2, "Sort order %u not valid for opaque material", sortOrder);
    return 2;
}

}  // namespace

CGrMaterial *GrMatMaterialGet(CGrMatTextureSet *set, CGrMatImpl *impl, uint32_t flags, uint32_t sortOrder) {
    const uint32_t fileBased = impl->IsFileBased();
    // The sort rules need implementation flags that a file material does not have yet, so the
    // requested order is ignored and 2 is stored.
    if (fileBased)
        sortOrder = 2;
    else
        sortOrder = ApplySortRule(sortOrder, flags, impl->implFlags);
    // File materials learn their blend flags from their data only later.
    if (!fileBased && !(impl->implFlags & kGrImplMixedBlend))
        flags &= ~kGrMatSortMask;
    // Hashed after the sort bits were cleared, so requests that differ only in those bits find the
    // same material when blending is not mixed.
    const uint32_t hash = set->id ^ impl->id ^ flags;
    // Sets and implementations are themselves shared, so equal pointers stand for equal content.
    // The sort order is not compared for file materials, since the request was ignored above.
    CGrMaterial *found = Materials().Find(hash, [&](const CGrMaterial *e) {
        return e->textureSet == set && e->impl == impl && e->flags == flags &&
               (fileBased || e->sortOrder == sortOrder);
    });
    if (found) {
        // The existing material holds its own references to both, so the two handed in would leak
        // if they were kept.
        set->Release();
        impl->Release();
        found->AddRef();
        return found;
    }
    auto *m = new CGrMaterial;
    m->textureSet = set;
    m->impl = impl;
    m->flags = flags;
    m->sortOrder = sortOrder;
    m->resolved = fileBased ? 0 : 1;
    m->hash = hash;
    m->inTable = 1;
    Materials().Add(hash, m);
    // The table's pointer is not counted. This is the caller's reference, which GrMatMakeHandle
    // later gives up in favour of the handle's.
    m->AddRef();
    return m;
}

CGrMaterial *GrMaterialResolve(HGrMaterial material) {
    CGrMaterial *m = MaterialKind::Get(material);
    ASSERTMSG(m, "not a material handle");
    return m;
}

// Uses up the caller's reference. The release must follow the creation of the handle, or the count
// of a new material would reach zero before the handle took its own.
HGrMaterial GrMatMakeHandle(CGrMaterial *material) {
    HGrMaterial handle = MaterialKind::Create(material, "HGrMaterial");
    material->Release();  // the handle holds the one reference
    return handle;
}

uint32_t GrMatResolveTextures(uint32_t count, const HGrTexture *textures, CArray<CIGrTexture *> *out) {
    // The pointers are borrowed, with no reference added here; GrMatTextureSetGet adds its own for
    // a new set. On failure the array is only partly filled and must not be used.
    ArraySetCount(out, count, 1);
    for (uint32_t i = 0; i < count; ++i) {
        out->data[i] = GrTextureResolve(HandleOf(textures[i]));
        if (!out->data[i])
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Texture-op materials
// ---------------------------------------------------------------------------
namespace {

CGrMaterial *CreateFromLayers(uint32_t count, CIGrTexture *const *textures, const uint32_t *ops,
                              const uint32_t *stageFlags, const int32_t *texArrays, const int32_t *transforms,
                              uint32_t flags, uint32_t sortOrder) {
    // The flags are checked before anything is acquired, so a refusal leaves nothing to release.
    // The set and the implementation then pass to GrMatMaterialGet with their references.
    if (!GrMatCheckStageFlags(count, stageFlags))
        return nullptr;
    CGrMatTextureSet *set = GrMatTextureSetGet(count, textures);
    if (!set)
        return nullptr;
    uint32_t implFlags = GrMatMapPublicFlags(flags);
    if (sortOrder == 1)
        implFlags |= kGrImplSortOrder1;
    CGrMatImpl *impl = GrMatOpImplGet(count, ops, stageFlags, texArrays, transforms, implFlags);
    return GrMatMaterialGet(set, impl, flags, sortOrder);
}

}  // namespace

// Unlike GrMaterialCreate, this checks neither the range of the ops nor the sort order, so callers
// must keep the ops within 0..15 and the order within 0..16.
CGrMaterial *GrMaterialCreateObject(uint32_t count, CIGrTexture *const *textures, const uint32_t *ops,
                                    const uint32_t *stageFlags, const int32_t *texArrays, const int32_t *transforms,
                                    uint32_t flags, uint32_t sortOrder) {
    if (!count || !textures || !ops) {
        ASSERTMSG(count && textures && ops, "a material needs layers");
        return nullptr;
    }
    return CreateFromLayers(count, textures, ops, stageFlags, texArrays, transforms, flags, sortOrder);
}

HGrMaterial GrMaterialCreate(uint32_t count, const HGrTexture *textures, const uint32_t *ops,
                             const uint32_t *stageFlags, const int32_t *texArrays, const int32_t *transforms,
                             uint32_t flags, uint32_t sortOrder) {
    ASSERT(PropIsInteractive());
    if (!count || !textures || !ops || sortOrder > 16) {
        ASSERTMSG(count, "a material needs layers");
        ASSERTMSG(textures, "a material needs textures");
        ASSERTMSG(ops, "a material needs ops");
        ASSERTMSG(sortOrder <= 16, "sort order above 16");
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (ops[i] >= 16) {
            ASSERTMSG(false, "texture op above 15");
            return nullptr;
        }
    }
    // An op-0 layer hides everything below it.
    uint32_t drop = 0;
    // Searches from the top for the highest op-0 layer: ops {5, 0, 7} give drop 1 and keep two
    // layers. It stops at 1, since the bottom layer has nothing beneath it, and so the unsigned
    // index never goes below zero.
    for (uint32_t i = count - 1; i >= 1; --i) {
        if (ops[i] == 0) {
            drop = i;
            break;
        }
    }
    CArray<CIGrTexture *> objects;
    // Only the kept layers' handles are resolved, so a bad handle on a hidden layer goes
    // unnoticed.
    if (!GrMatResolveTextures(count - drop, textures + drop, &objects))
        return nullptr;
    // Every per-layer array moves by the same amount to stay in step. An absent array must stay
    // null, because an offset added to it would make it look present.
    CGrMaterial *m = CreateFromLayers(count - drop, objects.data, ops + drop, stageFlags ? stageFlags + drop : nullptr,
                                      texArrays ? texArrays + drop : nullptr, transforms ? transforms + drop : nullptr,
                                      flags, sortOrder);
    return m ? GrMatMakeHandle(m) : nullptr;
}

// ---------------------------------------------------------------------------
// Stage materials
// ---------------------------------------------------------------------------
HGrMaterial GrMaterialCreateFromStages(uint32_t passCount, const uint32_t *passEndOps, const uint32_t *stagesPerPass,
                                       uint32_t stageCount, const uint32_t *colourArgs, const HGrTexture *textures,
                                       const uint32_t *colourOps, const uint32_t *alphaOps,
                                       const uint32_t *stageFlags, const int32_t *texArrays,
                                       const int32_t *transforms, uint32_t flags, uint32_t sortOrder) {
    ASSERT(PropIsInteractive());
    if (!passCount || !passEndOps || !stagesPerPass || !stageCount || !textures || !colourOps || !alphaOps ||
        sortOrder > 16) {
        ASSERTMSG(false, "a stage material needs passes, stages, textures and ops");
        return nullptr;
    }
    CArray<CIGrTexture *> objects;
    CArray<uint32_t> slots;
    ArraySetCount(&slots, stageCount, 1);
    // A null texture leaves its stage without a slot, and the others are numbered without gaps:
    // textures {A, null, B} give slots {0, kGrNoSlot, 1} and a set of two. A texture used by two
    // stages takes two slots.
    for (uint32_t k = 0; k < stageCount; ++k) {
        slots.data[k] = kGrNoSlot;
        if (!textures[k])
            continue;
        CIGrTexture *t = GrTextureResolve(HandleOf(textures[k]));
        if (!t)
            return nullptr;
        slots.data[k] = objects.count;
        ArrayPush(&objects, t);
    }
    uint32_t implFlags = GrMatMapPublicFlags(flags);
    if (sortOrder == 1)
        implFlags |= kGrImplSortOrder1;
    const GrMatStageArgs args{passCount, passEndOps, stagesPerPass, stageCount, colourArgs, slots.data,
                              colourOps, alphaOps,   stageFlags,    texArrays,  transforms};
    CGrMatImpl *impl = GrMatStageImplGet(args, implFlags);
    if (!impl)
        return nullptr;
    // With no textured stage this is the shared empty set, which is a valid result and not null.
    CGrMatTextureSet *set = GrMatTextureSetGet(objects.count, objects.data);
    if (!set) {
        // The implementation has not been handed to GrMatMaterialGet yet, so its reference is
        // dropped here.
        impl->Release();
        return nullptr;
    }
    return GrMatMakeHandle(GrMatMaterialGet(set, impl, flags, sortOrder));
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
void GrMaterialGetRenderInfo(CGrMaterial *material, uint32_t *implId, uint32_t *implFlags, uint32_t *textureSetId,
                             uint32_t *flags, uint32_t *sortOrder) {
    GrMatResolve(material);
    ASSERT(material->sortOrder != 0);
    ASSERT(material->impl);
    if (implId)
        *implId = material->impl->id;
    if (implFlags)
        *implFlags = material->impl->implFlags;
    if (textureSetId)
        *textureSetId = material->textureSet->id;
    if (flags)
        *flags = material->flags;
    if (sortOrder)
        *sortOrder = material->sortOrder;
}

uint32_t GrMaterialGetTexArrayRange(CGrMaterial *material) {
    GrMatResolve(material);
    return material->impl->texArrayRange;
}

uint32_t GrMaterialGetTexTransformRange(CGrMaterial *material) {
    GrMatResolve(material);
    return material->impl->texTransformRange;
}

uint32_t GrMaterialIsValid(CGrMaterial *material) {
    GrMatResolve(material);
    return material->valid;
}

uint32_t GrMaterialTexturesReady(CGrMaterial *material) {
    GrMatResolve(material);
    if (!material->valid)
        return 0;
    // Without kGrMatWaitReady a valid material counts as ready even while its textures are still
    // loading.
    if (!(material->flags & kGrMatWaitReady))
        return 1;
    // A material that is still unresolved is not ready, whatever its texture set would answer.
    return material->resolved && GrMatTextureSetReady(material->textureSet);
}

uint32_t GrMaterialIsReady(HGrMaterial material) {
    CGrMaterial *m = GrMaterialResolve(material);
    return m ? GrMaterialTexturesReady(m) : 0;
}

void GrMaterialMarkTexturesWanted(CGrMaterial *material, uint32_t deviceId, uint32_t level, int32_t priority) {
    GrMatResolve(material);
    CGrMatTextureSet *set = material->textureSet;
    if (!set->textures.count)
        return;
    // The marking goes by device id, so the ids must be current first. Bit i of the mask and entry
    // i of the ids stand for the same texture.
    set->RefreshIds();
    const uint32_t mask = material->impl->TextureMask(level);
    GrIdMarkWanted(deviceId, set->textures.count, set->ids.data, mask, priority);
}

// ---------------------------------------------------------------------------
// Passes for the back end
// ---------------------------------------------------------------------------
uint32_t DdiGetMaterialPass(uint32_t implementationId, uint32_t pass, uint32_t *capacities, void *records,
                            uint32_t *flags, uint32_t *lastPass) {
    auto *impl = static_cast<CGrMatImpl *>(GrIdLookup(kGrIdMatImpl, implementationId));
    auto *out = static_cast<GrStageRecord *>(records);
    // The default pass below writes two records, so every call needs that much room even when the
    // pass itself is shorter.
    ASSERTMSG(capacities[pass] >= 2, "a pass needs room for two records");
    *lastPass = 1;
    if (impl) {
        *flags = impl->implFlags;
        *lastPass = 0;
        // The last-pass mark is cleared beforehand, since a description sets it only on its last
        // pass.
        if (impl->DescribePass(pass, capacities, out, lastPass))
            return 1;
    } else {
        *flags = 0;
    }
    // A failed description still yields a usable pass: the default one, marked last so that a
    // caller stepping through the passes stops. The flags keep the implementation's value when the
    // id was known and are 0 otherwise.
    capacities[pass] = 2;
    GrMatDefaultPass(out);
    *lastPass = 1;
    return 0;
}

uint32_t DdiIsMaterialFileBased(uint32_t implementationId) {
    auto *impl = static_cast<CGrMatImpl *>(GrIdLookup(kGrIdMatImpl, implementationId));
    return impl ? impl->IsFileBased() : 0;
}

// ---------------------------------------------------------------------------
// The device's preparation of a material's programs
// ---------------------------------------------------------------------------
uint32_t GrDevicePrepareMaterial(HGrDevice device, HGrMaterial material) {
    CGrDevice *d = GrDeviceResolve(device);
    CGrMaterial *m = GrMaterialResolve(material);
    if (!d || !m)
        return 0;
    if (d->sceneOpen) {
        ASSERTMSG(false, "materials are prepared outside a scene");
        return 0;
    }
    // The validity query resolves a file material first, so that work is done before a command is
    // appended, and an invalid material appends none.
    if (!GrMaterialIsValid(m))
        return 0;
    uint32_t implId = 0;
    GrMaterialGetRenderInfo(m, &implId, nullptr, nullptr, nullptr, nullptr);
    // The append reserves room in the current buffer; the id has to be filled in before the
    // buffers are sent.
    auto *cmd = reinterpret_cast<DdiCmdPrepareProgram *>(GrDeviceAppendCurrent(d, DDI_CMD_PREPARE_PROGRAM,
                                                                               sizeof(DdiCmdPrepareProgram)));
    cmd->implementationId = implId;
    return GrDeviceSendBuffers(d);
}
