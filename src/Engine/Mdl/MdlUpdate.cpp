// The per-frame update of model instances: the short path of instances with
// nothing to animate, the full update (sequences, texture readiness and the
// fade-in, the skeleton and texture transforms, animated materials,
// attachments and linked children), the alpha of an instance and the end
// of its effects.
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlImpostorInt.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Advances model instances each frame and collects the graphics models to draw. MdlUpdate first
// lets an impostor quad stand in, then sends instances with full-update flags to MdlFullUpdate and
// the rest to AppendStill. MdlFullUpdate and UpdateChildren call each other down the tree of
// linked children, and the returned flags carry kMdlInstDirty upward, which keeps a parent
// updating while a child moves. Without a draw list the full update advances the instance's
// sequences but poses and appends nothing.
constexpr uint32_t kFullUpdateFlags = kMdlFullUpdateFlags;
// Skeleton file flags of a child: hidden with the parent's clouds, placed at
// the parent's position, placed by the parent's placement, always updated.
constexpr uint32_t kChildCloudLike = 0xF2;
constexpr uint32_t kChildAlwaysShown = 0x4;
constexpr uint32_t kChildAtParentPosition = 0x40;
constexpr uint32_t kChildParentPlacement = 0x80;
// ShowWhenReady multiplies by 0.000025, which is 1 / 40000, so that factor must change together
// with this value.
constexpr uint32_t kFadeInUnits = 40000;  // 0.4 s
// With this instance flag the secondary model is posed along with the main one.
constexpr uint32_t kSecondaryMirrors = 0x400;

void Append(CArray<HGrModel> *list, HGrModel model) {
    if (model)
        ArrayPush(list, model);
}

// The instance's own models: the graphics model unless fully transparent,
// the secondary model always.
void AppendOwn(const MdlInstance *I, CArray<HGrModel> *list) {
    if (I->alpha != 0)
        Append(list, I->model);
    Append(list, I->secondary);
}

// The short path: the models as they stand, children of visible link
// locations with them, nothing animated.
void AppendStill(const MdlInstance *I, CArray<HGrModel> *list) {
    AppendOwn(I, list);
    // An instance that is not built adds its own models but none of its children.
    if (!(I->flags & kMdlInstBuilt) || !I->linkedChildren)
        return;
    for (const MdlLinkLocation &link : I->links) {
        if (!link.visible || !link.children)
            continue;
        for (const MdlInstance *child : *link.children)
            AppendStill(child, list);
    }
}

}  // namespace

// Must run again whenever the sets are replaced or alpha crosses 255. Alpha 254 already takes the
// translucent set, unless part colouring keeps the instance on the opaque one. With no set or no
// model the call changes nothing.
void MdlHandSetsToModel(MdlInstance *I) {
    const bool faded = I->alpha < 255 && !(I->flags & kMdlInstPartColouring);
    const MdlMaterialSet *set = faded ? I->translucent : I->opaque;
    if (!set || !I->model)
        return;
    const MdlMeshRecord *m = I->mesh;
    // The geoset number is also the part number in the graphics model, so both must stay in the
    // same order.
    for (uint32_t p = 0; p < m->geosets.size(); ++p) {
        const uint32_t index = m->geosets[p].material;
        ASSERTMSG(index < set->materials.size() && set->materials[index], "part material missing from the set");
        GrModelSetMaterial(I->model, p, set->materials[index]);
    }
    MdlSetClothMaterials(I, set);
}

namespace {

// Readiness of the textures and the fade-in that follows it; then whether
// the instance is appended.
void ShowWhenReady(MdlInstance *I, CArray<HGrModel> *list, uint32_t updateFlags) {
    const uint64_t clock = ModelGetTime();
    // Textures ready at the first look show at once. Otherwise the fade is marked pending, and the
    // later call that finds them ready sets the start time the fade counts from.
    if (!(I->state & kMdlStateTexturesReady)) {
        if (MdlMaterialsReady(I)) {
            I->state |= kMdlStateTexturesReady;
            I->fadeStart = clock;
        } else {
            I->state |= kMdlStateFadePending;
        }
        I->flags |= kMdlInstTexturesSettled;
    }
    if (I->fadeStart != 0 && (I->state & kMdlStateFadePending)) {
        float a = float(I->userAlpha) * 0.003921569f;
        // With a user alpha of 200, 10000 units into the fade give a quarter of it, about 50. From
        // 40000 units on the full user alpha is set and the pending bit is cleared.
        if (clock < I->fadeStart + kFadeInUnits)
            a = a * float(clock - I->fadeStart) * 0.000025f;
        else
            I->state &= ~kMdlStateFadePending;
        // Passing false changes the drawn alpha and leaves userAlpha as the value the fade climbs
        // to.
        MdlSetAlpha(I, uint32_t(a * 255.0f), false);
    } else if (I->userAlpha != I->alpha && !I->impostor) {
        // Instances with an impostor are left out because ChooseImpostor sets their alpha.
        MdlSetAlpha(I, I->userAlpha, false);
    }
    if (!(updateFlags & kModelUpdateNoAppend) && (I->state & kMdlStateTexturesReady))
        AppendOwn(I, list);
}

// Children of one link location, in order; a one-shot child whose sequence
// and particles have ended is unlinked.
uint32_t UpdateChildren(MdlInstance *I, uint32_t location, int32_t units, CArray<HGrModel> *list,
                        uint32_t updateFlags) {
    uint32_t collected = 0;
    // The list is looked up anew each round, as unlinking a child can change it or take it away.
    for (size_t c = 0; I->links[location].children && c < I->links[location].children->size(); ++c) {
        const MdlLinkLocation &link = I->links[location];
        MdlInstance *child = (*link.children)[c];
        const uint32_t fileFlags = child->skeleton->fileFlags;
        // A child of a hidden location is skipped, sequences included, unless its own flag or its
        // skeleton file asks for it to be updated.
        if (!link.visible && !(child->flags & kMdlInstShownHidden) && !(fileFlags & kChildAlwaysShown))
            continue;
        if (child->flags & kMdlInstPlacedChild)
            continue;
        // A copy, so hiding one child's subtree does not hide the siblings after it.
        uint32_t flags = updateFlags;
        // One shared bit is enough: file flags of 0x40 match 0xF2, while 0x04 does not.
        if ((updateFlags & kModelUpdateHideClouds) && (fileFlags & kChildCloudLike))
            flags |= kModelUpdateNoAppend;
        // Loading a model's transform replaces the top: push first.
        const HGrModel slotModel = child->model;
        GrTransPush(GR_TRANS_MODEL);
        if (slotModel)
            GrModelLoadTransform(slotModel, 0);
        if (child->scale != 1.0f)
            GrTransScaleUniform(GR_TRANS_MODEL, child->scale);
        child->position = I->position;
        // Tested first, so a child with both flags uses the parent's position. The identity load
        // also discards the slot transform and scale set above.
        if (fileFlags & kChildAtParentPosition) {
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrTransTranslate(GR_TRANS_MODEL, I->position);
        } else if (fileFlags & kChildParentPlacement) {
            ModelUpdateTransforms(I, false);
        }
        MdlApplyLod(child, flags);
        // An ended one-shot leaves MdlFullUpdate before it appends anything, so the count must not
        // have changed.
        const uint32_t before = ArrayGetCount(list);
        const uint32_t result = MdlFullUpdate(child, units, list, flags);
        GrTransPop(GR_TRANS_MODEL, 1);
        if ((child->flags & kMdlInstOneShot) && !(result & kMdlInstDirty)) {
            ASSERTMSG(ArrayGetCount(list) == before, "an ending one-shot child drew");
            MdlUnlinkChild(I, location, child);
            // Unlinking moves the next child into this place. At index 0 the unsigned value wraps
            // and the loop's increment brings it back to 0.
            --c;
            continue;
        }
        collected |= result;
    }
    return collected;
}

// The impostor choice: true when the quad alone is drawn (or, without a
// draw list, would be), so that the full model is left alone this frame.
bool ChooseImpostor(MdlInstance *I, CArray<HGrModel> *list, uint32_t flags) {
    const bool suppressed = ModelAreImpostorsSuppressed() != 0;
    if (!suppressed) {
        const ModelView *view = ModelGetView();
        const float dx = I->position.x - view->position[0], dy = I->position.y - view->position[1];
        float r = dx * dx + dy * dy;
        // Replaces the squared length with about 1 / length: offsets 3 and 4 give 25, then 0.2,
        // and a direction of 0.6, 0.8.
        MathFastRsqrt(&r);
        const Vec2 direction{dx * r, dy * r};
        const Vec3 camera{view->position[0], view->position[1], view->position[2]};
        int considered = 0;
        const uint32_t draw =
            ImpostorUpdate(I->impostor, camera, I->impostorDistance, int32_t(ModelGetTime()), flags, &considered);
        const int32_t fade = ImpostorGetFade(I->impostor);
        // The impostor has no share in the picture, so the full model returns to the user's alpha
        // and is updated as usual.
        if (considered && fade == 0) {
            if (I->userAlpha != I->alpha)
                MdlSetAlpha(I, I->userAlpha, false);
            return false;
        }
        // Until the textures are ready the quad is not used, and the full update goes on to handle
        // readiness.
        if (draw && ((I->state & kMdlStateTexturesReady) || MdlMaterialsReady(I))) {
            if (!list)
                return true;
            HGrModel quad = ImpostorGetModel(I->impostor);
            ASSERTMSG(quad, "an impostor drawn without its quad");
            ArrayPush(list, quad);
            GrTransPush(GR_TRANS_MODEL);
            ImpostorSetTransform(I->impostor, view->facing, direction, I->scale);
            GrTransPop(GR_TRANS_MODEL, 1);
            if (flags & kModelUpdateImpostorAlone)
                return true;
            uint8_t alpha = 0;
            // A zero result means a cross-fade: the quad is already in the list, and the full
            // model is drawn too with the alpha written here.
            if (ImpostorGetAlpha(I->impostor, &alpha, float(I->userAlpha)))
                return true;
            MdlSetAlpha(I, alpha, false);
        }
        return false;
    }
    // With impostors suppressed, an alpha left over from a cross-fade is put back to the user's
    // value.
    if (I->userAlpha != I->alpha)
        MdlSetAlpha(I, I->userAlpha, false);
    return false;
}

}  // namespace

uint32_t MdlFullUpdate(MdlInstance *I, int32_t units, CArray<HGrModel> *list, uint32_t updateFlags) {
    if (I->flags & kMdlInstSounds)
        MdlKeepSoundsPlaced(I);
    // With nothing to animate the models are appended as they stand, and the flags are returned
    // without a dirty bit unless the instance is not built.
    if (!(I->flags & kMdlInstBuilt) || !(I->flags & (kMdlInstDirty | kMdlInstAnimated))) {
        if (list) {
            if (I->model)
                GrModelSetTransform(I->model, 0);
            AppendOwn(I, list);
        }
        return I->flags;
    }
    // Without a draw list the dirty bit stays, so the pose is still brought up to date at the next
    // drawn frame.
    if (list)
        I->flags &= ~kMdlInstDirty;
    // Whether the sequences moved this frame, whatever was dirty before.
    const uint32_t dirtyBefore = I->flags & kMdlInstDirty;
    // Cleared around MdlAdvanceSequences so that the bit shows what this call moved; the earlier
    // value is merged back afterwards.
    I->flags &= ~kMdlInstDirty;
    const float w = MdlAdvanceSequences(I, units);
    const bool moved = (I->flags & kMdlInstDirty) != 0;
    I->flags |= dirtyBefore;
    if ((I->flags & kMdlInstOneShot) && !moved) {
        // An ended one-shot lives on while its effects have time left. Setting the dirty bit below
        // keeps UpdateChildren from unlinking it until that time reaches zero.
        if (MdlStopEffects(I, true) == 0.0f)
            return I->flags;
        I->flags |= kMdlInstDirty;
    }
    if (!list)
        return I->flags;
    // Comes before the colour update so that an alpha change made here, which sets
    // kMdlInstRecolour, is applied in the same frame.
    ShowWhenReady(I, list, updateFlags);

    MdlSkeletonPose pose;
    std::vector<MdlDeformerPose> deformers;
    MdlSequencePose(I, w, &pose, &deformers);
    MdlEvaluateSkeleton(I->model, (I->flags & kSecondaryMirrors) ? I->secondary : nullptr, pose);
    MdlEvaluateTexTransforms(I->model, pose, ModelGetTime());
    I->flags |= kMdlInstUpdated;

    if (I->flags & (kMdlInstColourTracks | kMdlInstRecolour))
        MdlUpdatePartColours(I);
    if (I->flags & kMdlInstShaderMaterials)
        MdlUpdateShaderConstants(I);
    MdlUpdateAttachments(I, units, updateFlags);

    uint32_t collected = 0;
    for (uint32_t l = 0; l < I->links.size(); ++l)
        collected |= UpdateChildren(I, l, units, list, updateFlags);
    // A child that still needs full updates keeps this instance dirty, so the next frame does not
    // stop at the early return and reaches the child again.
    if (collected & kFullUpdateFlags)
        I->flags |= kMdlInstDirty;
    return I->flags;
}

void ModelUpdate(HModel model, CArray<HGrModel> *list, float seconds, uint32_t flags) {
    MdlUpdate(MdlInstanceOf(model), list, seconds, flags);
}

void MdlUpdate(MdlInstance *I, CArray<HGrModel> *list, float seconds, uint32_t flags) {
    // When the quad stands alone, neither the level of detail nor the sequences are touched, so
    // this frame's seconds are not added to the animation.
    if ((I->flags & kMdlInstImpostorAllowed) && ImpostorIsEnabled() && ChooseImpostor(I, list, flags))
        return;
    MdlApplyLod(I, flags);
    if (I->flags & kFullUpdateFlags) {
        // Places the instance before the full update, which takes its transform and the children's
        // from there.
        if (list)
            ModelUpdateTransforms(I, true);
        MdlFullUpdate(I, MdlUnitsOf(seconds), list, flags);
        return;
    }
    if (list)
        AppendStill(I, list);
}

// With user set, the value is stored as the target, and ShowWhenReady or ChooseImpostor applies it
// later; otherwise the drawn alpha changes now. An instance that is not built ignores the call.
void MdlSetAlpha(MdlInstance *I, uint32_t value, bool user) {
    if (!(I->flags & kMdlInstBuilt))
        return;
    // Keeps the low byte, so 256 becomes 0 and not 255.
    value &= 0xFF;
    if (user) {
        if (value == I->userAlpha)
            return;
        I->userAlpha = value;
    } else if (value != I->alpha) {
        const uint32_t old = I->alpha;
        I->alpha = value;
        // The material set changes just at the opaque boundary: 255 to 200 swaps it, 200 to 100
        // does not.
        if (old == 255 || value == 255)
            MdlHandSetsToModel(I);
    }
    I->flags |= kMdlInstDirty | kMdlInstRecolour;
    for (const MdlLinkLocation &link : I->links) {
        if (!link.children)
            continue;
        for (MdlInstance *child : *link.children) {
            // A child without this flag is skipped together with everything linked below it.
            if (child->flags & kMdlInstFollowAlpha)
                MdlSetAlpha(child, value, user);
        }
    }
}

void ModelSetAlpha(HModel model, uint32_t alpha) {
    MdlSetAlpha(MdlInstanceOf(model), alpha, true);
}

// Returns the longest remaining effect time in the whole tree, hidden locations included. With
// hide set, each instance visited is also marked stopped.
float MdlStopEffects(MdlInstance *I, bool hide) {
    if (hide)
        I->flags |= kMdlInstStopped;
    float life = MdlCloudLife(I);
    for (const MdlLinkLocation &link : I->links) {
        if (!link.children)
            continue;
        for (MdlInstance *child : *link.children) {
            const float l = MdlStopEffects(child, hide);
            if (l > life)
                life = l;
        }
    }
    return life;
}

float ModelStopEffects(HModel model, uint32_t hide) {
    return MdlStopEffects(MdlInstanceOf(model), hide != 0);
}

float ModelGetFinishTime(HModel model, uint32_t mode) {
    ASSERTMSG(mode == 1, "ModelGetFinishTime: mode other than 1");
    MdlInstance *I = MdlInstanceOf(model);
    float finish = MdlStopEffects(I, false);
    const MdlSequenceState &s = I->current;
    // A sequence counts when it is clamped, not paused and short of its end. An end of 250000 with
    // the time at 100000 leaves 1.5 seconds, and the longer of that and the effects' time is
    // returned.
    if (s.sequence && (s.flags & kModelSeqClamp) && !(s.flags & kModelSeqPaused) && s.time < s.sequence->end)
        finish = std::max(finish, float(int64_t(s.sequence->end) - s.time) * 0.00001f);
    return finish;
}
