// Link locations and linked models: children hung in a parent's link
// locations, their evaluation during the skeleton walk, the queries, and the
// attach events that sequences fire.
//
// A link location's children list holds one reference on every child; the
// parent's update draws them and unlinks finished one-shot children.
//
// Thread rules: the game's event context's thread only.
#include <algorithm>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Sequence flags a linked child starts its parent's sequence with.
constexpr uint32_t kLinkSequenceFlags = 2;
constexpr uint32_t kOneShotSequenceFlags = 6;
constexpr int32_t kPermanentEvent = 0x7FFFFFFF;
// Emitter shape of the file whose particles start on a surface of the parent.
constexpr uint8_t kEmitterOnSurface = 2;
// Attach events create models whose builds run their own permanent events:
// a file naming itself would never end.
constexpr uint32_t kMaxAttachDepth = 8;
uint32_t g_attachDepth;

// The link location's offset in its bone's space.
Vec3 LinkOffset(const MdlSkelRecord *s, uint32_t index) {
    return MdlReadVec3(s->links + 24 * uint64_t(index) + 4);
}

MdlLinkLocation *FindLink(MdlInstance *I, uint32_t id) {
    for (MdlLinkLocation &l : I->links) {
        if (l.id == id)
            return &l;
    }
    return nullptr;
}

}  // namespace

void MdlBindSurfaceEmitters(MdlInstance *C, MdlInstance *P) {
    const MdlMeshRecord *m = C->mesh;
    std::vector<uint32_t> parts;
    HGrModel target = nullptr;
    if (P && !P->mesh->geosets.empty() && P->model) {
        target = P->model;
        parts.resize(P->mesh->geosets.size());
        for (uint32_t p = 0; p < parts.size(); ++p)
            parts[p] = p;
    } else if (P) {
        return;  // a parent without geoset parts offers no surface
    }
    for (size_t e = 0; e < m->emitterCloud.size(); ++e) {
        if (m->emitters[80 * e] != kEmitterOnSurface)
            continue;
        const uint32_t cloud = m->emitterCloud[e];
        if (cloud >= C->clouds.size() || !C->clouds[cloud].cloud)
            continue;
        GrCloudSetEmitterModel(C->clouds[cloud].cloud, m->emitterNumber[e], target, uint32_t(parts.size()),
                               parts.empty() ? nullptr : parts.data());
    }
}

void MdlLinkInstance(MdlInstance *P, uint32_t id, MdlInstance *C, uint32_t options) {
    if (C->flags & kMdlInstLinked) {
        LogPrintf(2, "ModelLink(): Trying to link model that is already linked");
        return;
    }
    MdlLinkLocation *link = FindLink(P, id);
    if (!link) {
        LogReport(1, __FILE__, __LINE__, "Model %S missing link location %#x for model %S",
                  MdlDisplayName(P->skeleton->name.c_str()).c_str(), id,
                  MdlDisplayName(C->skeleton->name.c_str()).c_str());
        return;
    }
    uint32_t sequenceFlags = kLinkSequenceFlags;
    if (options & kModelLinkOneShot) {
        // A one-shot child must end by its own sequence; one that was never
        // built has none, so it is refused before anything is changed.
        if (!(C->flags & kMdlInstBuilt)) {
            LogPrintf(2, "Model %S: invalid model file cannot be linked",
                      MdlDisplayName(C->skeleton->name.c_str()).c_str());
            return;
        }
        C->flags |= kMdlInstOneShot;
        sequenceFlags = kOneShotSequenceFlags;
    }
    if (!link->children)
        link->children = new std::vector<MdlInstance *>;
    link->children->push_back(C);
    C->flags |= kMdlInstLinked;
    ++P->linkedChildren;
    C->AddRef();
    if (options & kModelLinkShownHidden)
        C->flags |= kMdlInstShownHidden;
    if (!(options & kModelLinkOwnAlpha)) {
        C->flags |= kMdlInstFollowAlpha;
        MdlSetAlpha(C, P->userAlpha, true);
    }
    if (!(options & kModelLinkOwnSequence)) {
        C->flags |= kMdlInstFollowSequence;
        if (P->current.sequence)
            MdlStartSequenceById(C, P->current.sequence->id, sequenceFlags);
    }
    if (options & kModelLinkPlaced)
        C->flags |= kMdlInstPlacedChild;
    MdlBindSurfaceEmitters(C, P);
    P->flags |= kMdlInstDirty;
    if (P->flags & kMdlInstHighestLod)
        C->flags |= kMdlInstHighestLod;
}

void MdlUnlinkInstance(MdlInstance *P, MdlLinkLocation *link, MdlInstance *C) {
    if (!link->children)
        return;
    auto at = std::find(link->children->begin(), link->children->end(), C);
    if (at == link->children->end())
        return;
    MdlBindSurfaceEmitters(C, nullptr);
    link->children->erase(at);
    const uint32_t linkFlags =
        uint32_t(kMdlInstLinked) | kMdlInstOneShot | kMdlInstPlacedChild | kMdlInstFollowSequence | kMdlInstFollowAlpha;
    C->flags &= ~linkFlags;
    C->flags |= kMdlInstDirty;
    ASSERT(P->linkedChildren != 0);
    --P->linkedChildren;
    C->Release();  // the last reference destroys the child
}

void MdlUnlinkChild(MdlInstance *P, uint32_t location, MdlInstance *C) {
    if (location < P->links.size())
        MdlUnlinkInstance(P, &P->links[location], C);
}

void ModelLink(HModel parent, uint32_t id, HModel child, uint32_t options) {
    MdlInstance *P = MdlInstanceOf(parent);
    MdlInstance *C = MdlInstanceOf(child);
    MdlLinkInstance(P, id, C, options);
}

void ModelUnlink(HModel parent, uint32_t id, HModel child) {
    MdlInstance *P = MdlInstanceOf(parent);
    MdlInstance *C = MdlInstanceOf(child);
    if (!(C->flags & kMdlInstLinked))
        return;
    for (MdlLinkLocation &l : P->links) {
        if (l.id != id || !l.children)
            continue;
        if (std::find(l.children->begin(), l.children->end(), C) != l.children->end()) {
            MdlUnlinkInstance(P, &l, C);
            return;
        }
    }
}

void ModelGetLinkLocations(HModel model, uint32_t id, CArray<Vec3> *positions, CArray<Vec3> *directions) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(positions, "ModelGetLinkLocations: no positions");
    if (!(I->flags & kMdlInstBuilt))
        return;
    const bool animated = (I->flags & kMdlInstUpdated) != 0;
    for (const MdlLinkLocation &l : I->links) {
        if (l.id != id)
            continue;
        ArrayPush(positions, animated ? l.position : I->position);
        if (directions)
            ArrayPush(directions, animated ? l.direction : I->forward);
    }
}

void ModelGetLinkLocationIds(HModel model, CArray<uint32_t> *ids) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(ids, "ModelGetLinkLocationIds: no array");
    for (const MdlLinkLocation &l : I->links)
        ArrayPush(ids, l.id);
}

uint32_t ModelGetAttachLocation(HModel model) {
    return MdlInstanceOf(model)->skeleton->carried40;
}

void MdlEvaluateLinkLocations(MdlInstance *I, uint32_t first, uint32_t count) {
    const MdlSkelRecord *s = I->skeleton;
    const MdlMeshRecord *m = I->mesh;
    const uint32_t end = std::min<uint32_t>(first + count, uint32_t(I->links.size()));
    for (uint32_t index = first; index < end; ++index) {
        MdlLinkLocation &link = I->links[index];
        const Vec3 offset = LinkOffset(s, index);
        if (link.children) {
            for (MdlInstance *C : *link.children) {
                if (C->flags & kMdlInstPlacedChild) {
                    Vec3 p = offset;
                    Vec3 axes[2] = {Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 0.0f, -1.0f}};
                    GrTransTransformPoints(GR_TRANS_MODEL, 0, 1, &p);
                    GrTransTransformVectors(GR_TRANS_MODEL, 0, 2, axes);
                    C->position = p;
                    C->forward = axes[0];
                    C->up = axes[1];
                    C->flags |= kMdlInstDirty | kMdlInstOriented;
                } else {
                    GrTransPush(GR_TRANS_MODEL);
                    GrTransTranslate(GR_TRANS_MODEL, offset);
                    if (C->model && GrModelGetTransformCount(C->model))
                        GrModelSetTransform(C->model, 0);
                    GrTransPop(GR_TRANS_MODEL, 1);
                    C->position = offset;
                }
            }
        }
        Vec3 position = offset;
        GrTransTransformPoints(GR_TRANS_MODEL, 0, 1, &position);
        link.position = position;
        link.id = LeU32(s->links + 24 * uint64_t(index));
        // Emitters hang at this location: their transform is the location's
        // in the space of the cloud's own transform slot.
        for (size_t e = 0; e < m->emitterCloud.size(); ++e) {
            const uint32_t cloud = m->emitterCloud[e];
            if (m->emitters[80 * e + kMdlEmitterLocation] != index || cloud >= I->clouds.size() ||
                !I->clouds[cloud].cloud || !I->model || !GrModelGetTransformCount(I->model))
                continue;
            GrTransPush(GR_TRANS_MODEL);
            GrTransTranslate(GR_TRANS_MODEL, offset);
            const GrTransform world = *GrTransGetTop(GR_TRANS_MODEL);
            GrModelLoadTransform(I->model, 0);
            GrTransform local = *GrTransGetTop(GR_TRANS_MODEL);
            GrMatrixInvert(&local);
            GrMatrixMultiply(&local, &local, &world);
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrTransMultiply(GR_TRANS_MODEL, local.m[0], local.m[1], local.m[2]);
            GrCloudSetEmitterTransform(I->clouds[cloud].cloud, m->emitterNumber[e]);
            GrTransPop(GR_TRANS_MODEL, 1);
        }
        // Streak links evaluated here keep their end vectors turned with the
        // bone (the file need not sort them by location).
        for (uint32_t k = 0; k < m->streakLinkCount && k < I->streakLinks.size(); ++k) {
            const uint8_t *rec = MdlStreakLinkRecord(m, k);
            if (LeU32(rec + kMdlStreakLinkLocation) != index)
                continue;
            Vec3 ends[2] = {MdlReadVec3(rec + kMdlStreakLinkEnds), MdlReadVec3(rec + kMdlStreakLinkEnds + 12)};
            GrTransTransformVectors(GR_TRANS_MODEL, 0, 2, ends);
            float *kept = I->streakLinks[k].ends;
            for (uint32_t e = 0; e < 2; ++e) {
                kept[3 * e] = ends[e].x;
                kept[3 * e + 1] = ends[e].y;
                kept[3 * e + 2] = ends[e].z;
            }
        }
        Vec3 direction{0.0f, 1.0f, 0.0f};
        GrTransTransformVectors(GR_TRANS_MODEL, 0, 1, &direction);
        link.direction = direction;
    }
}

void MdlFireAttachEvents(MdlInstance *I, const MdlSequence *sequence, int32_t a, int32_t b) {
    const MdlSkelRecord *set = MdlAnimationSet(I->skeleton, sequence->animationSet);
    const uint32_t n = set->attachEventCount;
    if (!n || a >= b)
        return;
    const uint8_t *times = set->attachEvents;
    // The first event at or after a.
    uint32_t low = 0, high = n;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (int32_t(LeU32(times + 4 * uint64_t(mid))) < a)
            low = mid + 1;
        else
            high = mid;
    }
    for (uint32_t e = low; e < n; ++e) {
        const int32_t t = int32_t(LeU32(times + 4 * uint64_t(e)));
        if (t >= b)
            break;
        MdlRunAttachEvent(I, set, e);
    }
}

void MdlRunAttachEvent(MdlInstance *I, const MdlSkelRecord *set, uint32_t event) {
    const uint8_t *rec = set->attachEvents + 4 * uint64_t(set->attachEventCount) + 8 * uint64_t(event);
    const uint32_t kind = LeU32(rec), index = LeU32(rec + 4);
    if (kind != 0 || index >= set->names2.names.size())
        return;
    std::u16string name;
    // A name that would leave the parent's folder is refused like a combined
    // skeleton's: downloaded data never reach outside it.
    if (!MdlCombinedName(I->skeleton->name.c_str(), set->names2.names[index], &name))
        return;
    if (g_attachDepth >= kMaxAttachDepth) {
        LogPrintf(2, "Model %S: attached models nested too deep", MdlDisplayName(I->skeleton->name.c_str()).c_str());
        return;
    }
    ++g_attachDepth;
    HModel created = ModelCreateDefault(name.c_str(), Vec3{});
    --g_attachDepth;
    const uint32_t location = ModelGetAttachLocation(created);
    if (location) {
        const int32_t time = int32_t(LeU32(set->attachEvents + 4 * uint64_t(event)));
        MdlLinkInstance(I, location, MdlInstanceOf(created), time == kPermanentEvent ? 0 : kModelLinkOneShot);
    }
    HandleClose(HandleOf(created));
}

void MdlRunPermanentEvent(MdlInstance *I) {
    const MdlSkelRecord *s = I->skeleton;
    const uint32_t n = s->attachEventCount;
    if (n && int32_t(LeU32(s->attachEvents + 4 * uint64_t(n - 1))) == kPermanentEvent)
        MdlRunAttachEvent(I, s, n - 1);
}
