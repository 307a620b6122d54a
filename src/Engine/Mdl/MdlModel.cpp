// Model instances: creation over the shared records of a model file, the
// build into one graphics model (or a placeholder quad when the file gives
// nothing to draw), destruction, the combined-mesh rebuild and the queries.
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Base/files/File.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlImpostorInt.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"

namespace {

using ModelKind = THandleKind<HModel, MdlInstance, kModelKey>;

// Serves as the starting position of a link location and as the impostor distance of an instance
// without an impostor.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr uint32_t kViewAnchorId = 0x64B0B3FA;
constexpr uint32_t kModelWhite = 0xFFFFFFFFu;
// The placeholder quad of an unbuilt instance: the default extents.
constexpr float kPlaceholderRadius = 36.0f;
constexpr float kPlaceholderHeight = 72.0f;

// Raised in FromRecords and lowered in the destructor. When it reaches 0 the shared caches are
// flushed, unless ModelGetKeepCaches says otherwise.
uint32_t g_live;  // live instances

// Decides between a real model and the placeholder in Build, and whether a named mesh may take
// part in a combination. A record emptied by MdlEmptyMesh has no parts.
bool HasParts(const MdlMeshRecord *m) {
    return !m->geosets.empty() || m->cloudCount || !m->clothRecords.empty() || m->lightningCount || m->streakCount;
}

// First use of a mesh record: its materials' colour references and its
// stages' texture-transform references become rows of the skeleton's tables.
void Bind(MdlMeshRecord *m, MdlSkelRecord *s) {
    // Rows are worked out once per mesh record and then shared by its instances, so they follow
    // the skeleton of the first one. MdlEmptyMesh resets the record, which lets a rebuilt mesh be
    // bound again.
    if (m->bound)
        return;
    m->bound = 1;
    // Rows count from 1 and 0 means no track, so materials without a colour track keep the 0
    // assigned here.
    m->materialColourRow.assign(m->materials.size(), 0);
    for (size_t i = 0; i < m->materials.size(); ++i) {
        if (m->materials[i].colourTrack)
            m->materialColourRow[i] = MdlTrackRow(s->colourTracks, s->colourTrackCount, 4, m->materials[i].colourTrack);
    }
    m->stageTransformRow.assign(m->stages.size(), 0);
    const uint32_t own = uint32_t(s->texTransforms.size());
    for (size_t i = 0; i < m->stages.size(); ++i) {
        const MdlStage &stage = m->stages[i];
        // The row must match the slots SetTextureTransforms fills. With 2 skeleton transforms and
        // the zero-constant flag, identity takes slot 2 and projection slot 3, which is row 4;
        // without the flag projection takes slot 2, row 3.
        if (stage.slot < 0 && !(stage.flags & 0x800)) {
            // A built-in slot without projection uses the projection slot:
            // after the skeleton's own transforms and the identity one.
            m->stageTransformRow[i] = own + ((m->flags & kMdlMeshFlagZeroConst) ? 1 : 0) + 1;
            continue;
        }
        if (!stage.transformTrack)
            continue;
        uint32_t row = 0;
        // The search stops at the first match, since `row` is then no longer 0. Table records are
        // 20 bytes long with their id at byte 16.
        for (uint32_t t = 0; t < own && !row; ++t) {
            if (LeU32(s->texTransformTable + 20 * t + 16) == stage.transformTrack)
                row = t + 1;
        }
        // A track the skeleton lacks binds to its first record.
        m->stageTransformRow[i] = row ? row : (own ? 1 : 0);
    }
    m->shaderColourRow.assign(m->shaderMaterials.size(), 0);
    m->shaderConstFirst.assign(m->shaderMaterials.size(), 0);
    uint32_t first = 0;
    for (size_t i = 0; i < m->shaderMaterials.size(); ++i) {
        if (m->shaderMaterials[i].colourTrack)
            m->shaderColourRow[i] =
                MdlTrackRow(s->colourTracks, s->colourTrackCount, 4, m->shaderMaterials[i].colourTrack);
        // Running start of the material's constants: counts of 2, 3 and 1 give starts 0, 2 and 5.
        m->shaderConstFirst[i] = first;
        first += m->shaderMaterials[i].constCount;
    }
    // Constants name a track of the kind their bits choose: 0x2 a scalar
    // (0x4 byte tracks, else float tracks), else four values (0x4 colour
    // tracks, else vector tracks).
    m->constRow.assign(m->shaderConsts.size(), 0);
    for (size_t i = 0; i < m->shaderConsts.size(); ++i) {
        const MdlShaderConst &c = m->shaderConsts[i];
        if (!c.track)
            continue;
        // Kind 0x6 therefore looks in the byte tracks, 0x2 in the float tracks, 0x4 in the colour
        // tracks and 0 in the vector tracks. The number passed along is the size of one value in
        // bytes.
        if (c.kind & 0x2)
            m->constRow[i] = (c.kind & 0x4) ? MdlTrackRow(s->byteTracks, s->byteCount, 1, c.track)
                                            : MdlTrackRow(s->scalarTracks, s->scalarCount, 4, c.track);
        else
            m->constRow[i] = (c.kind & 0x4) ? MdlTrackRow(s->colourTracks, s->colourTrackCount, 4, c.track)
                                            : MdlTrackRow(s->vectorTracks, s->vectorCount, 16, c.track);
    }
}

}  // namespace

// Fills `built` with three handles per geoset, so level l of geoset g is at 3 * g + l. The handles
// belong to the mesh record and are shared by its instances, hence the early return when they
// exist. The data must have passed MdlGeosetDataFits.
void MdlCreateGeosets(MdlMeshRecord *m) {
    if (!m->built.empty() || m->geosets.empty())
        return;
    m->built.reserve(m->geosets.size() * 3);
    for (const MdlGeosetView &g : m->geosets) {
        // The chunk's bytes need not be aligned for the core's arrays.
        std::vector<uint8_t> vertices(g.vertices, g.vertices + size_t(g.vertexCount) * g.vertexSize);
        std::vector<uint32_t> groups(g.groupCount), bones(g.boneEntryCount);
        memcpy(groups.data(), g.groupBones, groups.size() * 4);
        memcpy(bones.data(), g.boneIndices, bones.size() * 4);
        HGrGeoset first = nullptr;
        for (uint32_t level = 0; level < 3; ++level) {
            std::vector<uint16_t> indices(g.indexCount[level]);
            if (!indices.empty())  // a level reduced to nothing has no list
                memcpy(indices.data(), g.indices[level], indices.size() * 2);
            HGrGeoset made;
            // An equal count means the list is shared too, so the previous level's handle is
            // duplicated. Each entry then has a handle of its own to close. As level is above 0,
            // built.back() belongs to the same geoset.
            if (level > 0 && g.indexCount[level] == g.indexCount[level - 1])
                made = HandleAs<HGrGeoset>(HandleDuplicate(HandleOf(m->built.back())));
            else if (!first)
                made = first = GrGeosetCreateEx(g.vertexCount, g.format, vertices.data(), g.indexCount[0],
                                                indices.data(), g.groupCount, groups.data(), g.boneEntryCount,
                                                bones.data(), 0);
            else
                made = GrGeosetCreateShared(first, uint32_t(indices.size()), indices.data(), 0);
            m->built.push_back(made);
        }
    }
}

namespace {

// Tags the file id in the top four bits: 0xF for a named mesh, 0xE for one without a name, such as
// a combined mesh. An id of 0x1234 with a named mesh gives 0xF0001234.
uint32_t UserValue(const MdlInstance *I) {
    uint32_t value = FileIdFromName(I->skeleton->name.c_str());
    value |= I->mesh->name.empty() ? 0xE0000000u : 0xF0000000u;
    return value;
}

// Uploads the extra transforms that Bind counted on. The slots follow the skeleton's own, identity
// first and projection second, and this order must stay the same in both functions.
void SetTextureTransforms(MdlInstance *I) {
    const uint32_t own = uint32_t(I->skeleton->texTransforms.size());
    const uint32_t meshFlags = I->mesh->flags;
    if (!(meshFlags & (kMdlMeshFlagZeroConst | kMdlMeshFlagBuiltinTex)))
        return;
    GrTransPush(GR_TRANS_TEXTURE);
    GrTransLoadIdentity(GR_TRANS_TEXTURE);
    uint32_t slot = own;
    // Uses the identity just loaded, so it has to come before the projection changes the top of
    // the stack.
    if (meshFlags & kMdlMeshFlagZeroConst)
        GrModelSetTextureTransform(I->model, slot++);
    // Clip corner (-1, 1) belongs at texture corner (0, 0) and (1, -1) at (1, 1), which is why y
    // is scaled by a negative half.
    if (meshFlags & kMdlMeshFlagBuiltinTex) {
        // Clip space to texture space.
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{0.5f, 0.5f, 0.0f});
        GrTransScale(GR_TRANS_TEXTURE, Vec3{0.5f, -0.5f, 1.0f});
        GrModelSetTextureTransform(I->model, slot);
    }
    GrTransPop(GR_TRANS_TEXTURE, 1);
}

void CreateLights(MdlInstance *I) {
    const MdlMeshRecord *m = I->mesh;
    for (uint32_t i = 0; i < m->lightCount; ++i) {
        const uint8_t *rec = m->lights + 28 * i;
        const uint32_t type = rec[0] == 1 ? GR_LIGHT_DIRECTIONAL : GR_LIGHT_POINT;
        const uint8_t colour[4] = {rec[1], rec[2], rec[3], 255};
        HGrLight light = GrLightCreate(type, colour, LeF32(rec + 4));
        // A range belongs to point lights only.
        if (light && type == GR_LIGHT_POINT && LeF32(rec + 12) != 0.0f)
            GrLightSetRange(light, LeF32(rec + 8), LeF32(rec + 12));
        // A light that could not be created is stored as null, so that position i in the list
        // still matches light record i. Code that walks the list has to test for null, as the
        // destructor does.
        I->lights.push_back(light);
    }
}

// Clears kMdlInstBuilt, which makes ModelIsLoaded answer 0 and LinkAfterBuild do nothing. The quad
// is 72 wide and 72 high, with y running from -72 to 0.
void BuildPlaceholder(MdlInstance *I) {
    I->flags &= ~kMdlInstBuilt;
    HGrMaterial white = GrBuildColorMaterialDefault(kModelWhite);
    const RectF rect{-kPlaceholderRadius, -kPlaceholderHeight, kPlaceholderRadius, 0.0f};
    I->model = GrBuildQuadModel(rect, 1, GrBuildQuadArgs{0.0f, white});
    // The local material handle is given up once the quad model has been made.
    if (white)
        HandleClose(HandleOf(white));
}

// Makes the instance's graphics model from its mesh and skeleton. It ends in a placeholder when
// there is nothing to draw, when the geometry does not fit the core, or when the effects cannot be
// built. The previous model and material sets must be released before it runs again.
void Build(MdlInstance *I) {
    ASSERTMSG(!I->model, "the instance is built already");
    MdlMeshRecord *m = I->mesh;
    MdlSkelRecord *s = I->skeleton;
    if (!HasParts(m) || s->sequences.empty()) {
        BuildPlaceholder(I);
        return;
    }
    // The check is needed only before the geosets are made; once `built` is filled, the data has
    // passed it. MdlEmptyMesh is enough on failure, because there are no built handles to close
    // yet.
    if (m->built.empty() && !std::all_of(m->geosets.begin(), m->geosets.end(), MdlGeosetDataFits)) {
        // Geometry the graphics core cannot draw: the mesh fails as its
        // geoset section would, for this and every later instance.
        MdlLoadReportError(m->name.c_str(), kMdlErrGeosets);
        MdlEmptyMesh(m);
        BuildPlaceholder(I);
        return;
    }
    I->flags |= kMdlInstBuilt;
    // Collects the reasons for per-frame work: skeleton motion, effects, lights and their tracks,
    // cloth, texture transforms and streak links. Colour tracks and shader materials add the same
    // flag below.
    if ((s->flags & kMdlSkelFlagMotion) || (m->flags & kMdlMeshFlagEffects) || m->lightCount ||
        !m->lightTracks.empty() || !m->clothRecords.empty() || !s->texTransforms.empty() || m->streakLinkCount)
        I->flags |= kMdlInstAnimated;
    if (s->colourTrackCount)
        I->flags |= kMdlInstColourTracks | kMdlInstAnimated;
    if (!m->shaderMaterials.empty())
        I->flags |= kMdlInstShaderMaterials | kMdlInstAnimated;
    Bind(m, s);
    MdlCreateGeosets(m);

    // Part order: the level-1 geoset of every geoset part, then the clouds,
    // cloth, lightning and streaks, made here in that order.
    std::vector<HHandle> geometry(m->geosets.size());
    std::vector<uint32_t> partMaterial(m->geosets.size());
    for (uint32_t p = 0; p < geometry.size(); ++p) {
        // Three handles are stored per geoset, so 3 * p picks the first one of geoset p.
        geometry[p] = HandleOf(m->built[3 * p]);
        partMaterial[p] = m->geosets[p].material;
    }
    // Appends a geometry handle and a material number for each effect part, so the part count must
    // be taken after it. On failure the built handles are closed before the record that lists them
    // is emptied.
    if (!MdlBuildEffects(I, &geometry, &partMaterial)) {
        MdlMeshFreeBuilt(m);
        MdlEmptyMesh(m);
        BuildPlaceholder(I);
        return;
    }
    const uint32_t parts = uint32_t(geometry.size());
    MdlTexPrepareSlots(m, I->flags & kMdlInstTextureOption, I->slots, I->flags);
    const uint32_t transformSlot = uint32_t(s->texTransforms.size());
    MdlMaterialSetAcquire(m, MdlOpaqueKey(I), I->slots, transformSlot, &I->opaque, &I->flags);
    // The second set is fetched with a throwaway copy of the flags, so only the opaque set can
    // change the instance's own.
    uint32_t dropped = I->flags;
    MdlMaterialSetAcquire(m, 1, I->slots, transformSlot, &I->translucent, &dropped);

    std::vector<HGrMaterial> materials(parts);
    std::vector<uint32_t> colours(parts);
    // Packs alpha into the top byte, then constants[3][0], [1] and [2] downwards. Constants of 1,
    // 0.5 and 0 with alpha 255 give 0xFFFF7F00. Values are expected within 0 to 1, as a float that
    // does not fit a byte has no defined conversion.
    const uint32_t colour = uint32_t(uint8_t(I->constants[3][2] * 255.0f)) |
                            uint32_t(uint8_t(I->constants[3][1] * 255.0f)) << 8 |
                            uint32_t(uint8_t(I->constants[3][0] * 255.0f)) << 16 | (I->alpha & 0xFF) << 24;
    const bool faded = I->alpha < 255 && !(I->flags & kMdlInstPartColouring);
    for (uint32_t p = 0; p < parts; ++p) {
        // Only geoset and cloth parts fade; the other effects keep theirs.
        const bool fades = p < MdlFirstCloudPart(I) || (p >= MdlFirstClothPart(I) && p < MdlFirstLightningPart(I));
        // Both sets are indexed by the same material number, so a part changes set without a
        // change to partMaterial.
        const MdlMaterialSet *set = faded && fades ? I->translucent : I->opaque;
        const uint32_t index = partMaterial[p];
        ASSERTMSG(index < set->materials.size() && set->materials[index], "part material");
        materials[p] = set->materials[index];
        colours[p] = colour;
    }
    if (parts)
        I->model = GrModelCreate(parts, geometry.data(), materials.data(), nullptr, colours.data());
    I->partMaterial = std::move(partMaterial);

    I->state = (I->state & ~kMdlStateLodMask) | 1u;
    if (I->flags & kMdlInstTexturesSettled)
        I->state |= kMdlStateTexturesReady;
    // The model stays null if there were no parts or the core could not create one; the steps
    // inside need a real handle.
    if (I->model) {
        GrModelSetUserValue(I->model, UserValue(I));
        SetTextureTransforms(I);
        // Parts without a bone are placed by transform 0, so it gets a known identity value at
        // once.
        if (m->flags & kMdlMeshFlagBoneless) {
            GrTransPush(GR_TRANS_MODEL);
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrModelSetTransform(I->model, 0);
            GrTransPop(GR_TRANS_MODEL, 1);
        }
    }
    CreateLights(I);
    if (!(I->flags & kMdlInstNoSounds))
        MdlStartPlacedSounds(I);
}

// What a build does once the link locations stand: children kept through a
// rebuild emit from the new geometry, and the permanent event hangs its model.
void LinkAfterBuild(MdlInstance *I) {
    // A placeholder has no surface to emit from and runs no permanent event.
    if (!(I->flags & kMdlInstBuilt))
        return;
    for (MdlLinkLocation &l : I->links) {
        if (l.children) {
            for (MdlInstance *child : *l.children)
                MdlBindSurfaceEmitters(child, I);
        }
    }
    MdlRunPermanentEvent(I);
}

void CloseSounds(std::vector<MdlPlacedSound> *sounds) {
    for (MdlPlacedSound &s : *sounds)
        HandleClose(HandleOf(s.sound));
    sounds->clear();
}

// Sets are released against I->mesh, so this must run while the instance still holds the mesh they
// were acquired from. Clearing the pointers makes a second call harmless.
void ReleaseMaterialSets(MdlInstance *I) {
    if (I->opaque)
        MdlMaterialSetRelease(I->mesh, I->opaque);
    if (I->translucent)
        MdlMaterialSetRelease(I->mesh, I->translucent);
    I->opaque = I->translucent = nullptr;
}

// Resets the caller's handle as well, which Build relies on: it asserts that no model is present.
void CloseModel(HGrModel *model) {
    if (*model) {
        HandleClose(HandleOf(*model));
        *model = nullptr;
    }
}

// A child leaves its parent: flag and reference go.
void DropChildren(MdlLinkLocation *link) {
    if (!link->children)
        return;
    std::vector<MdlInstance *> *children = link->children;
    // The list is detached from the link before the children are released, so nothing that runs
    // during a release can reach it through the link. The list itself is on the heap and belongs
    // to the link.
    link->children = nullptr;
    for (MdlInstance *child : *children) {
        child->flags &= ~kMdlInstLinked;
        child->Release();
    }
    delete children;
}

// Makes one location per skeleton link, visible and without children. The id is the first word of
// the 24-byte link record, and the position stays infinite until one is set.
std::vector<MdlLinkLocation> NewLinks(const MdlSkelRecord *s) {
    std::vector<MdlLinkLocation> links(s->linkCount);
    for (uint32_t i = 0; i < s->linkCount; ++i)
        links[i] = MdlLinkLocation{Vec3{kInfinity, kInfinity, kInfinity}, Vec3{}, 1, LeU32(s->links + 24 * i), nullptr};
    return links;
}

// A new instance over the two records (one use taken of each).
HModel FromRecords(MdlMeshRecord *mesh, MdlSkelRecord *skeleton, const Vec3 &position, uint32_t flags,
                   const HGrTexture *textures) {
    MdlInstance *I = new MdlInstance;
    I->position = position;
    I->flags = flags | kMdlInstDirty | kMdlInstOriented;
    ++g_live;
    // The uses are taken before Build and given back at the end of the destructor, so both records
    // outlive what is built from them.
    MdlRecordUse(mesh);
    MdlRecordUse(skeleton);
    I->mesh = mesh;
    I->skeleton = skeleton;
    I->links = NewLinks(skeleton);
    if (!skeleton->sequences.empty()) {
        I->current.sequence = &skeleton->sequences[0];
        I->current.time = skeleton->sequences[0].start;
    }
    if (!(flags & kMdlInstNoImpostor) && (skeleton->flags & kMdlSkelFlagImpostor)) {
        I->impostor = ImpostorCreate(mesh, skeleton, I->position, I->forward, I->up, kImpostorViewCount,
                                     flags & kImpostorVariantFlag);
        I->flags |= kMdlInstImpostorAllowed;
        // The distance is stored squared, so 100 becomes 10000 and has to be compared with squared
        // distances.
        I->impostorDistance = skeleton->impostorDistance * skeleton->impostorDistance;
    } else {
        I->impostorDistance = kInfinity;
    }
    if (textures) {
        for (uint32_t i = 0; i < 6; ++i) {
            // The instance takes its own reference and the caller keeps its handles. The array
            // must hold six entries, and null entries leave their slot empty.
            if (textures[i])
                I->slots[i] = GrTextureDuplicate(textures[i]);
        }
    }
    // Links must exist before LinkAfterBuild walks them, and the geometry must stand before
    // emitters are bound to it. The public handle is made last.
    Build(I);
    LinkAfterBuild(I);
    return ModelKind::Create(I, "HModel");
}

HModel Create(FileName name, const Vec3 &position, uint32_t flags, const HGrTexture *textures, bool fromSkeleton) {
    ASSERTMSG(name, "ModelCreate: no name");
    MdlMeshRecord *mesh = nullptr;
    MdlSkelRecord *skeleton = nullptr;
    HFile file = nullptr;
    // With fromSkeleton the file supplies the skeleton alone. The instance gets a clone of it and
    // an unnamed empty mesh, so Build shows a placeholder until ModelSetCombinedMesh supplies
    // parts.
    if (fromSkeleton) {
        MdlLoad(name, nullptr, &skeleton, &file);
        skeleton = MdlSkelClone(skeleton);
        mesh = MdlMeshCreateEmpty(u"");
        flags |= kMdlInstNoImpostor;
    } else {
        MdlLoad(name, &mesh, &skeleton, &file);
    }
    HModel model = FromRecords(mesh, skeleton, position, flags, textures);
    if (file)
        HandleClose(HandleOf(file));
    return model;
}

// Combining rewrites the skeleton record: an instance over a file's shared
// record takes a clone of its own first, its sequence states moved along.
MdlSkelRecord *OwnSkeleton(MdlInstance *I) {
    MdlSkelRecord *shared = I->skeleton;
    // A record with a source counts as a private clone and is used as it is.
    if (shared->source)
        return shared;
    MdlSkelRecord *clone = MdlSkelClone(shared);
    MdlRecordUse(clone);
    // Sequence pointers lead into the shared record's arrays, so each is turned into an index and
    // applied to the clone: a pointer to sequence 2 becomes a pointer to the clone's sequence 2.
    // The combined records are searched when the main list does not contain it.
    auto move = [shared, clone](const MdlSequence *&q) {
        auto within = [&q](const MdlSkelRecord *from, const MdlSkelRecord *to) {
            // The range test uses integers because ordering pointers from unrelated arrays is not
            // defined by the language.
            const uintptr_t at = reinterpret_cast<uintptr_t>(q), begin = reinterpret_cast<uintptr_t>(from->sequences.data());
            if (!q || at < begin || at >= begin + from->sequences.size() * sizeof(MdlSequence))
                return false;
            q = &to->sequences[(at - begin) / sizeof(MdlSequence)];
            return true;
        };
        if (within(shared, clone))
            return;
        for (size_t k = 0; k < shared->combined.size() && k < clone->combined.size(); ++k) {
            if (shared->combined[k] && clone->combined[k] && within(shared->combined[k], clone->combined[k]))
                return;
        }
    };
    move(I->current.sequence);
    move(I->blendSource.sequence);
    for (MdlDeformer &d : I->deformers)
        move(d.state.sequence);
    I->skeleton = clone;
    // The shared record is released last, since the moves above still read its arrays.
    MdlRecordRelease(shared);
    return clone;
}

}  // namespace

MdlInstance::~MdlInstance() {
    ASSERTMSG(RefCount() == 0, "model instance destroyed while referenced");
    if (group)
        MdlGroupForget(this);
    // Has to come before the mesh record is released below, as the sets are given back through it.
    ReleaseMaterialSets(this);
    for (HGrLight l : lights) {
        if (l)
            HandleClose(HandleOf(l));
    }
    lights.clear();
    for (HGrTexture &t : slots) {
        if (t)
            HandleClose(HandleOf(t));
        t = nullptr;
    }
    CloseSounds(&sequenceSounds);
    CloseSounds(&placedSounds);
    for (size_t i = links.size(); i-- > 0;)
        DropChildren(&links[i]);
    MdlReleaseEffects(this);
    CloseModel(&model);
    CloseModel(&secondary);
    ImpostorDestroy(impostor);
    impostor = 0;
    MdlRecordRelease(mesh);
    MdlRecordRelease(skeleton);
    ASSERT(g_live != 0);
    // The last instance to go takes the shared caches with it. This stands after the two record
    // releases, so their records can already be idle when MdlFlush runs.
    if (--g_live == 0 && !ModelGetKeepCaches())
        MdlFlush();
}

// The entry point from handle to instance for the public functions. It also touches the instance's
// group, so even a plain query has that effect.
MdlInstance *MdlInstanceOf(HModel model) {
    ASSERTMSG(model, "null model handle");
    MdlInstance *I = ModelKind::Get(model);
    ASSERTMSG(I, "not a model handle");
    if (I->group)
        MdlGroupTouch(I);
    return I;
}

HModel MdlCreateFromRecords(MdlMeshRecord *mesh, MdlSkelRecord *skeleton, const Vec3 &position, uint32_t flags) {
    return FromRecords(mesh, skeleton, position, flags, nullptr);
}

HModel ModelCreate(FileName name, const Vec3 &position, uint32_t flags, const HGrTexture *textures) {
    return Create(name, position, flags, textures, false);
}

HModel ModelCreateDefault(FileName name, const Vec3 &position) {
    return Create(name, position, 0, nullptr, false);
}

HModel ModelCreateFromSkeleton(FileName name, const Vec3 &position, uint32_t flags, const HGrTexture *textures) {
    return Create(name, position, flags, textures, true);
}

// Replaces the instance's mesh with a combination of the named ones while linked children stay
// attached. The old model goes first, then the meshes are combined and built, and last the old
// links are matched to the new ones by id. If combining is not possible, the instance ends up with
// a placeholder.
void ModelSetCombinedMesh(HModel model, uint32_t count, const FileName *names, uint32_t *scratch) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(count >= 1 && names, "ModelSetCombinedMesh: no names");
    MdlSkelRecord *s = I->skeleton;
    ASSERTMSG((s->flags & kMdlSkelFlagHeader1) || s->sequences.empty(), "ModelSetCombinedMesh: skeleton");
    ReleaseMaterialSets(I);
    MdlReleaseEffects(I);
    CloseModel(&I->model);
    // The old locations are set aside instead of dropped, because their children are handed over
    // further down.
    std::vector<MdlLinkLocation> old = std::move(I->links);
    I->links.clear();
    MdlSkelReshare(s);
    if (I->mesh->cached) {
        // The file's shared mesh serves other instances too: this one gets
        // an empty mesh of its own instead of emptying theirs.
        MdlRecordRelease(I->mesh);
        I->mesh = MdlMeshCreateEmpty(u"");
        MdlRecordUse(I->mesh);
    } else {
        MdlMeshFreeBuilt(I->mesh);
        MdlEmptyMesh(I->mesh);
    }
    I->state = (I->state & ~kMdlStateLodMask) | 1u;
    if (I->state & kMdlStateFadePending)
        I->flags &= ~kMdlInstTexturesSettled;
    if (I->flags & kMdlInstNoSlotTextures)
        I->mesh->flags |= 0x10;
    std::vector<MdlMeshRecord *> named(count);
    // Combining needs a skeleton with sequences, parts in every named mesh, and sequences in every
    // skeleton already combined. One miss cancels the whole combination.
    bool combinable = !s->sequences.empty();
    for (uint32_t i = 0; i < count; ++i) {
        MdlLoad(names[i], &named[i], nullptr, nullptr);
        MdlRecordUse(named[i]);
        combinable = combinable && HasParts(named[i]);
    }
    for (const MdlSkelRecord *c : s->combined)
        combinable = combinable && c && !c->sequences.empty();
    std::vector<uint32_t> results(count, 0);
    if (combinable) {
        s = OwnSkeleton(I);
        MdlCombineMeshes(I->mesh, count, named.data(), s, I->slots, results.data());
    }
    // The caller's array needs room for `count` results. They are all 0 when no combination was
    // made.
    if (scratch)
        std::copy(results.begin(), results.end(), scratch);
    for (MdlMeshRecord *r : named)
        MdlRecordRelease(r);
    Build(I);
    if (I->model)
        GrModelSetRenderClass(I->model, 1);
    // Old link locations hand their content to the first new one of the same
    // id; a second old one of that id appends its children after the first's.
    I->links = NewLinks(s);
    std::vector<bool> taken(I->links.size(), false);
    for (MdlLinkLocation &o : old) {
        // Locations with id 0 are not matched; children under them are released with the other
        // leftovers below.
        if (o.id == 0)
            continue;
        for (size_t n = 0; n < I->links.size(); ++n) {
            MdlLinkLocation &l = I->links[n];
            if (l.id != o.id)
                continue;
            if (!taken[n]) {
                taken[n] = true;
                l = o;
                l.visible = 1;
                // The copy above took over the child list. Clearing the old pointer keeps
                // DropChildren from releasing the same children.
                o.children = nullptr;
            } else if (o.children) {
                if (!l.children)
                    l.children = new std::vector<MdlInstance *>;
                l.children->insert(l.children->end(), o.children->begin(), o.children->end());
                // Only the list is deleted. The children and their references have moved to the
                // new link.
                delete o.children;
                o.children = nullptr;
            }
            break;
        }
    }
    // Releases children whose link id does not occur in the new skeleton.
    for (size_t i = old.size(); i-- > 0;)
        DropChildren(&old[i]);
    // Runs after the hand-over, so the kept children are found under the new links.
    LinkAfterBuild(I);
    I->toggles = 0xFFFFFFFFu;
    I->flags |= kMdlInstDirty;
    if (I->alpha < 255)
        I->flags |= kMdlInstDirty | kMdlInstRecolour;
    // The diagnostic views follow the new mesh: its part count and parts.
    if (I->materialMode == 2)
        MdlSetMaterialMode(I, 2);
    if (I->overlayKind)
        MdlSetOverlayKind(I, I->overlayKind);
}

void ModelSetCombinedMeshIds(HModel model, uint32_t count, const uint32_t *ids, uint32_t *scratch) {
    ASSERTMSG(count >= 1 && ids, "ModelSetCombinedMeshIds: no ids");
    // Each name gets three characters, so name i starts at 3 * i. The buffer has its full size
    // from the start, because `names` points into it.
    std::vector<char16_t> text(size_t(count) * 3);
    std::vector<FileName> names(count);
    for (uint32_t i = 0; i < count; ++i) {
        FileIdToName(ids[i], &text[size_t(i) * 3]);
        names[i] = &text[size_t(i) * 3];
    }
    ModelSetCombinedMesh(model, count, names.data(), scratch);
}

// Answers 0 for an instance that shows the placeholder, even though it has a model.
uint32_t ModelIsLoaded(HModel model) {
    return (MdlInstanceOf(model)->flags & kMdlInstBuilt) ? 1 : 0;
}

uint32_t ModelHasUpdated(HModel model) {
    return (MdlInstanceOf(model)->flags & kMdlInstUpdated) ? 1 : 0;
}

void ModelGetName(HModel model, uint32_t length, char16_t *buffer) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(buffer, "ModelGetName: no buffer");
    StrCopyW(buffer, I->skeleton->name.c_str(), length);
}

void ModelGetExtents(HModel model, uint32_t which, float *radius, float *top, float *bottom) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(which <= 2 && radius && top && bottom, "ModelGetExtents: arguments");
    *radius = I->skeleton->extents[which][0];
    *top = I->skeleton->extents[which][1];
    *bottom = I->skeleton->extents[which][2];
}

uint32_t ModelGetFileFlags(HModel model) {
    return MdlInstanceOf(model)->mesh->fileFlags;
}

uint32_t ModelGetSkeletonFlags(HModel model) {
    return MdlInstanceOf(model)->skeleton->fileFlags;
}

float ModelGetDefaultScale(HModel model) {
    MdlInstance *I = MdlInstanceOf(model);
    // The skeleton header's word 36 holds the default scale.
    float scale;
    const uint32_t bits = I->skeleton->carried36;
    memcpy(&scale, &bits, 4);
    // A stored 0 means no scale was given and is read as 1.
    return scale == 0.0f ? 1.0f : scale;
}

uint32_t ModelGetViewAnchor(HModel model, uint32_t kind, Vec3 *position, float *radius) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(position && radius, "ModelGetViewAnchor: arguments");
    // An anchor is reported for kind 2 when the skeleton has exactly one link and it carries the
    // anchor id. Otherwise 0 is returned and both outputs are left untouched.
    if (kind != 2 || I->links.size() != 1 || I->links[0].id != kViewAnchorId)
        return 0;
    *position = I->links[0].position;
    *radius = I->skeleton->extents[2][0];
    return 1;
}

// Material sets go first, then idle records, then the texture side, so the users go before what
// they use. The destructor of the last instance calls this too.
void MdlFlush() {
    MdlMaterialSetPurgeAll();
    MdlRecordFlushIdle();
    MdlTexShutdown();
}

void ModelFlushCaches() {
    // Closing the preloaded models sends their records to the idle list.
    ModelPreloadFlush();
    MdlFlush();
}

uint32_t MdlLiveInstanceCount() {
    return g_live;
}
