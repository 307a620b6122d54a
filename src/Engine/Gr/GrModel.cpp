// Render models: creation, merging, cloning, the setters, transforms by
// index, ray tests, destruction checks, extents and the render cache marks.
#include <cmath>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

using ModelKind = THandleKind<HGrModel, CGrModel, kGrTagModel>;

constexpr uint32_t kImplBump = 0x4000;
// Ray tests pass over parts with this bit when bit 0 of their flags is set.
constexpr uint32_t kImplTranslucent = 0x4000000;
constexpr uint32_t kBadTransformReports = 8;
// A translation of this size or more on any axis makes a transform bad in GrModelSetTransform.
constexpr float kFarTransform = 1000000.0f;

uint32_t g_badTransforms = 0;  // reported so far in the run
// Keeps the caller's transforms across a recompile; keeps its storage.
CArray<GrTransform> *g_saved = nullptr;

// One array shared by all models and made on first use. Its contents matter only between the save
// and the restore inside one ReplaceGeometry call, so those calls must not overlap.
CArray<GrTransform> &Saved() {
    if (!g_saved)
        g_saved = new CArray<GrTransform>(4);
    return *g_saved;
}

CGrModel *Resolve(HGrModel model) {
    return static_cast<CGrModel *>(GrIdObjectDeref(kGrIdModel, HandleOf(model)));
}

GrIdObject *ResolveGeometry(HHandle geometry) {
    auto *g = static_cast<GrIdObject *>(HandleGetObject(geometry, kGrTagGeometry));
    ASSERTMSG(g, "null geometry handle");
    return g;
}

void AssertNotQueued(const CGrModel *m) {
    ASSERTMSG(m->queueCount == 0, "model changed while in render queue");
}

// Keeps exactly one of geoset and dyn set, which the rest of the code uses to tell the two kinds
// apart, and caches the ids that go with it. It takes a reference on the new geometry but doesn't
// release the old one; a caller that replaces geometry must do that.
void SetGeometry(GrModelPart &p, GrIdObject *geometry) {
    geometry->AddRef();
    if (geometry->type == kGrIdGeosetIndex) {
        p.geoset = static_cast<GrGeoset *>(geometry);
        p.dyn = nullptr;
        p.dynId = kGrNoId;
        GrGeosetGetIds(p.geoset, &p.indexDataId, &p.vertexDataId);
    } else {
        p.dyn = static_cast<GrDynObject *>(geometry);
        p.geoset = nullptr;
        p.dynId = geometry->id;
        p.indexDataId = p.vertexDataId = kGrNoId;
    }
}

// The pointers are cleared before the release, so the part never points at geometry it no longer
// holds. A part that was never filled is fine: both pointers are null and nothing is released.
void ReleaseGeometry(GrModelPart &p) {
    GrIdObject *g = p.geoset ? static_cast<GrIdObject *>(p.geoset) : p.dyn;
    p.geoset = nullptr;
    p.dyn = nullptr;
    if (g)
        g->Release();
}

// Copies the material's render data into the part, so later readers use the part's fields as they
// were at this call. The previous material, if any, is left for the caller to release.
void SetMaterial(GrModelPart &p, CGrMaterial *material) {
    material->AddRef();
    p.material = material;
    GrMaterialGetRenderInfo(material, &p.implId, &p.implFlags, &p.textureSetId, &p.publicFlags, &p.sortOrder);
}

// Puts a part into a known empty state: enabled, opaque white, no geometry or material. Ids for
// geometry and view start as kGrNoId, not 0.
void InitPart(GrModelPart &p, uint32_t modelId, uint32_t index) {
    p.modelId = modelId;
    p.partIndex = index;
    p.dynId = p.indexDataId = p.vertexDataId = kGrNoId;
    p.sortOrder = 0;
    p.depth = 0.0f;
    p.implId = p.implFlags = p.textureSetId = p.publicFlags = 0;
    p.viewId = kGrNoId;
    p.color = 0xFFFFFFFFu;
    p.lightZone = nullptr;
    GrBoundClear(&p.bounds);
    p.lightMask = 0;
    p.dyn = nullptr;
    p.geoset = nullptr;
    p.material = nullptr;
    p.enabled = 1;
}

// Grows a transform array to n entries, the new ones zero.
void GrowTransforms(CArray<GrTransform> *a, uint32_t n) {
    ArraySetCount(a, n, 1);
}

// Sizes both arrays to the widest need among the parts, so all materials must be set first. The
// bump array counts only parts with kImplBump: ranges of 3 without the bit and 2 with it give 3
// texture and 2 bump transforms.
void SizeTransformArrays(CGrModel *m) {
    uint32_t bump = 0, tex = 0;
    for (uint32_t i = 0; i < m->partCount; ++i) {
        const uint32_t r = GrMaterialGetTexTransformRange(m->parts[i].material);
        if (r > tex)
            tex = r;
        if ((m->parts[i].implFlags & kImplBump) && r > bump)
            bump = r;
    }
    GrowTransforms(&m->bumpTransforms, bump);
    GrowTransforms(&m->textureTransforms, tex);
}

// The parts come back without geometry or materials, and no reference is taken here. Callers take
// one straight away and fill the parts before the model is compiled or wrapped.
CGrModel *Construct(uint32_t count) {
    auto *m = new CGrModel;
    m->parts = new GrModelPart[count];
    m->partCount = count;
    for (uint32_t i = 0; i < count; ++i)
        InitPart(m->parts[i], m->id, i);
    return m;
}

// Takes over the caller's reference. The handle must be created before the release, or the count
// could drop to zero and destroy the model.
HGrModel Wrap(CGrModel *m) {
    ASSERT(PropIsInteractive());
    HGrModel h = ModelKind::Create(m, "HGrModel");
    m->Release();  // the handle holds the one reference
    return h;
}

void AssertTransformIndex(const CGrModel *m, uint32_t index) {
    ASSERTMSG(index < m->set.slotMap.count, "transform index");
}

// Swaps the geometry of a run of parts and recompiles the transform set, while keeping the
// transforms the caller has set. The order is fixed: save, swap, compile, restore. The caller has
// already checked that first + count stays within the parts.
void ReplaceGeometry(CGrModel *m, uint32_t first, uint32_t count, const HHandle *geometry) {
    AssertNotQueued(m);
    GrModelSaveTransforms(&m->set, &Saved());
    // Read before the compile, which can change the slot count; the restore needs to know how many
    // were saved.
    const uint32_t saved = m->set.slotMap.count;
    for (uint32_t i = 0; i < count; ++i) {
        GrIdObject *g = ResolveGeometry(geometry[i]);
        if (!g)
            return;
        GrModelPart &p = m->parts[first + i];
        GrIdObject *old = p.geoset ? static_cast<GrIdObject *>(p.geoset) : p.dyn;
        // The new reference is taken before the old one is dropped, so setting the same geometry
        // again can't destroy it in between.
        SetGeometry(p, g);
        if (old)
            old->Release();
    }
    GrModelCompileCombiner(&m->set, m->partCount, m->parts);
    GrModelRestoreTransforms(&m->set, saved, Saved().data);
    GrIdRelease(kGrIdModel, m->id);
}

}  // namespace

CGrModel::~CGrModel() {
    // A queue or cache that still counts this model would be left with a dangling pointer, so this
    // is fatal. The user value is logged first because it is the caller's own label for the model.
    if (queueCount) {
        LogPrintf(2, "Model 0x%x closed while queued for render.\n", userValue);
        FATAL("Model closed while in render queue");
    }
    if (cacheCount) {
        LogPrintf(2, "Model 0x%x closed while cached.\n", userValue);
        FATAL("Model closed while cached");
    }
    for (uint32_t i = partCount; i-- > 0;) {
        GrModelPart &p = parts[i];
        if (p.material)
            p.material->Release();
        p.material = nullptr;
        ReleaseGeometry(p);
    }
    // The view goes back through GrTransReleaseFrustum, as in BindView, and not through a plain
    // Release.
    if (view)
        GrTransReleaseFrustum(view);
    view = nullptr;
    if (lightZone)
        lightZone->Release();
    lightZone = nullptr;
    delete[] parts;
    parts = nullptr;
}

CGrModel *GrModelFromHandle(HGrModel model) {
    return Resolve(model);
}

// Returns the model with one reference, owned by the caller. The parts take their own references
// on geometry and materials. A null enabled array means all parts are on, and a null colors array
// means all are opaque white.
CGrModel *GrModelNew(uint32_t count, GrIdObject *const *geometry, CGrMaterial *const *materials,
                     const uint32_t *enabled, const uint32_t *colors) {
    ASSERTMSG(count && geometry && materials, "a model needs geometry and materials");
    CGrModel *m = Construct(count);
    m->AddRef();
    for (uint32_t i = 0; i < count; ++i) {
        GrModelPart &p = m->parts[i];
        SetGeometry(p, geometry[i]);
        SetMaterial(p, materials[i]);
        p.enabled = enabled ? enabled[i] : 1;
        p.color = colors ? colors[i] : 0xFFFFFFFFu;
    }
    // Has to follow the loop, since it reads the materials and implFlags that SetMaterial stores;
    // the compile likewise needs the geometry.
    SizeTransformArrays(m);
    GrModelCompileCombiner(&m->set, m->partCount, m->parts);
    return m;
}

HGrModel GrModelCreate(uint32_t count, const HHandle *geometry, const HGrMaterial *materials, const uint32_t *enabled,
                       const uint32_t *colors) {
    GrMarkChanged();  // a model that may draw in place of another
    ASSERTMSG(geometry && materials, "GrModelCreate: null arrays");
    ASSERTMSG(count, "GrModelCreate: no parts");
    CArray<GrIdObject *> g;
    CArray<CGrMaterial *> mats;
    // Every handle is resolved before anything is built, so a bad one returns null with nothing to
    // undo. The two lists hold bare pointers without references; GrModelNew takes the real ones.
    for (uint32_t i = 0; i < count; ++i) {
        GrIdObject *o = ResolveGeometry(geometry[i]);
        CGrMaterial *mat = GrMaterialResolve(materials[i]);
        if (!o || !mat)
            return nullptr;
        ArrayPush(&g, o);
        ArrayPush(&mats, mat);
    }
    return Wrap(GrModelNew(count, g.data, mats.data, enabled, colors));
}

// Bakes several geosets into one new geoset, each moved by its own placement and texture
// transform, and wraps that as a model with a single part. One pass adds up the sizes, the next
// writes the vertices and indices. Each nibble of operations names a step for one texture set.
HGrModel GrModelCreateMerged(uint32_t count, const HGrGeoset *geosets, HGrMaterial material,
                             const float (*row0)[4], const float (*row1)[4], const float (*row2)[4],
                             const float (*texRow0)[3], const float (*texRow1)[3], uint32_t operations) {
    GrMarkChanged();  // a model that may draw in place of another
    ASSERTMSG(geosets && row0 && row1 && row2 && texRow0 && texRow1, "GrModelCreateMerged: null arrays");
    CGrMaterial *mat = GrMaterialResolve(material);
    if (!mat)
        return nullptr;
    CArray<GrGeoset *> sources;
    uint32_t vertices = 0, indices = 0;
    for (uint32_t i = 0; i < count; ++i) {
        GrGeoset *g = GrGeosetFromHandle(geosets[i]);
        if (!g)
            return nullptr;
        ASSERTMSG(g->groupCount == 1, "a merged geoset has one blend group");
        ArrayPush(&sources, g);
        vertices += g->vertexCount;
        indices += g->indices.count;
    }
    uint32_t sets = GrMaterialGetTexArrayRange(mat);
    if (operations) {
        // The texture set of the highest non-zero nibble must exist in the output. For operations
        // 0x200 the highest bit is 9, 9 >> 2 is 2, so 3 sets are needed. Zero has no highest bit,
        // hence the test above.
        const uint32_t nibbles = (MathHighBit(operations) >> 2) + 1;
        if (nibbles > sets)
            sets = nibbles;
    }
    void *out = nullptr;
    GrFvf format = 0;
    uint16_t *outIndices = nullptr;
    GrGeoset *merged = GrGeosetNewForFill(vertices, sets, indices, &out, &format, &outIndices);
    const uint32_t stride = GrFvfGetStride(format);
    uint32_t vOffset = 0, iOffset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        GrTransform placement, texture;
        GrMatrixFromRows(&placement, row0[i], row1[i], row2[i]);
        GrMatrixFrom2D(&texture, GrRow2D{texRow0[i][0], texRow0[i][1], texRow0[i][2]},
                       GrRow2D{texRow1[i][0], texRow1[i][1], texRow1[i][2]});
        // Remembers where this source's vertices begin, because the output call moves vOffset on
        // past them.
        const uint32_t base = vOffset;
        GrGeosetOutputVertices(sources[i], out, format, outIndices, &vOffset, &iOffset, &placement, &texture);
        void *first = static_cast<uint8_t *>(out) + size_t(base) * stride;
        // Ends once no non-zero nibbles remain; k < 8 is tested first and keeps the shift below 32
        // bits. With 0x21, set 0 is filled using the placement's x and y, and set 1 is cleared.
        // Nibbles other than 1 and 2 leave their set as it was output.
        for (uint32_t k = 0; k < 8 && (operations >> (4 * k)); ++k) {
            const uint32_t op = (operations >> (4 * k)) & 0xF;
            if (op == 1)
                GrGeosetFillTexSet(sources[i], first, format, stride, placement.m[0][3], placement.m[1][3], k);
            else if (op == 2)
                GrGeosetClearTexSet(sources[i], first, format, stride, k);
        }
    }
    // The buffers were sized from the sums of the first pass, so each source must have written
    // exactly what it declared.
    ASSERT(vOffset == vertices && iOffset == indices);
    GrIdObject *g = merged;
    CGrModel *m = GrModelNew(1, &g, &mat, nullptr, nullptr);
    merged->Release();  // the model holds it
    return Wrap(m);
}

// Copies the compiled transform set and its current transforms instead of compiling again, which
// works because the clone has the same parts in the same order. Geometry, materials, view and
// light zone are shared by reference. Render class, user value and the queue and cache counts are
// not carried over.
HGrModel GrModelClone(HGrModel model) {
    GrMarkChanged();  // a model that may draw in place of another
    CGrModel *s = Resolve(model);
    if (!s)
        return nullptr;
    CGrModel *m = Construct(s->partCount);
    m->AddRef();
    m->set.ranges = s->set.ranges;
    m->set.transforms = s->set.transforms;
    m->set.spheres = s->set.spheres;
    m->set.instructions = s->set.instructions;
    m->set.slotMap = s->set.slotMap;
    m->set.groupBounds = s->set.groupBounds;
    m->set.dynParts = s->set.dynParts;  // same groups, the clone's own bounds records
    m->set.dirty = s->set.dirty;
    m->bumpTransforms = s->bumpTransforms;
    m->textureTransforms = s->textureTransforms;
    for (uint32_t i = 0; i < s->partCount; ++i) {
        GrModelPart &p = m->parts[i];
        const GrModelPart &q = s->parts[i];
        p = q;  // the constants deep copied
        // The assignment also copied the source's model id, which has to be put back to the
        // clone's.
        p.modelId = m->id;
        GrIdObject *g = q.geoset ? static_cast<GrIdObject *>(q.geoset) : q.dyn;
        // The assignment copied bare pointers. Without these two references the clone's destructor
        // would release what only the source holds.
        g->AddRef();
        p.material->AddRef();
    }
    m->view = s->view;
    if (m->view)
        m->view->AddRef();
    m->lightZone = s->lightZone;
    if (m->lightZone)
        m->lightZone->AddRef();
    return Wrap(m);
}

void GrModelSetGeoset(HGrModel model, uint32_t part, HHandle geometry) {
    GrMarkChanged();
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    ASSERTMSG(part < m->partCount, "part index");
    ReplaceGeometry(m, part, 1, &geometry);
}

// A count below the number of parts replaces the leading parts and leaves the others alone. The
// whole batch costs one recompile, where separate GrModelSetGeoset calls would cost one each.
void GrModelSetGeosets(HGrModel model, uint32_t count, const HHandle *geometry) {
    GrMarkChanged();
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    ASSERTMSG(geometry && count >= 1 && count <= m->partCount, "GrModelSetGeosets: count");
    ReplaceGeometry(m, 0, count, geometry);
}

void GrModelSetMaterial(HGrModel model, uint32_t part, HGrMaterial material) {
    GrMarkChanged();
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    ASSERTMSG(part < m->partCount, "part index");
    AssertNotQueued(m);
    CGrMaterial *mat = GrMaterialResolve(material);
    if (!mat)
        return;
    GrModelPart &p = m->parts[part];
    CGrMaterial *old = p.material;
    // Takes the new reference first, so setting the material already in place can't free it.
    SetMaterial(p, mat);
    if (old)
        old->Release();
    const uint32_t range = GrMaterialGetTexTransformRange(mat);
    GrowTransforms(&m->bumpTransforms, range);
    GrowTransforms(&m->textureTransforms, range);
    GrIdRelease(kGrIdModel, m->id);
}

// Goes through GrModelSetMaterial part by part, so each step repeats its queue check and array
// sizing.
void GrModelSetMaterialAll(HGrModel model, HGrMaterial material) {
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    for (uint32_t i = m->partCount; i-- > 0;)
        GrModelSetMaterial(model, i, material);
}

void GrModelSetColor(HGrModel model, const uint32_t *color) {
    GrMarkChanged();
    if (CGrModel *m = Resolve(model))
        for (uint32_t i = 0; i < m->partCount; ++i)
            m->parts[i].color = *color;
}

void GrModelSetPartColor(HGrModel model, uint32_t part, const uint32_t *color) {
    GrMarkChanged();
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    ASSERTMSG(part < m->partCount, "part index");
    m->parts[part].color = *color;
}

// Replaces only the top byte: colour 0xFF336699 with alpha 0x80 becomes 0x80336699. Bits of alpha
// above the low eight are shifted out.
void GrModelSetAlpha(HGrModel model, uint32_t alpha) {
    GrMarkChanged();
    if (CGrModel *m = Resolve(model))
        for (uint32_t i = 0; i < m->partCount; ++i)
            m->parts[i].color = (m->parts[i].color & 0x00FFFFFFu) | (alpha << 24);
}

// The result is 0 whether or not the handle resolves.
uint32_t GrModelSetVisible(HGrModel model, uint32_t enabled) {
    GrMarkChanged();
    if (CGrModel *m = Resolve(model))
        for (uint32_t i = 0; i < m->partCount; ++i)
            m->parts[i].enabled = enabled;
    return 0;
}

void GrModelSetPartVisible(HGrModel model, uint32_t part, uint32_t enabled) {
    GrMarkChanged();
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    ASSERTMSG(part < m->partCount, "part index");
    m->parts[part].enabled = enabled;
}

// Keeps the part's constants sorted by id with each id at most once. A known id has its value
// overwritten in place, a new one is inserted at its sorted position.
void GrModelSetPartConstant(HGrModel model, uint32_t part, uint32_t constantId, const float (*value)[4]) {
    GrMarkChanged();
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    ASSERTMSG(part < m->partCount, "part index");
    CArray<GrModelConstant> &list = m->parts[part].constants;
    uint32_t at = 0;
    while (at < list.count && list[at].constantId < constantId)
        ++at;
    if (at < list.count && list[at].constantId == constantId) {
        memcpy(list[at].value, *value, sizeof list[at].value);
        return;
    }
    GrModelConstant c{};
    c.constantId = constantId;
    memcpy(c.value, *value, sizeof c.value);
    // The push only makes room and may move the storage, so list.data is read afresh afterwards.
    // With ids 2 and 5, adding 3 gives at = 1: the push makes 2, 5, 3, the move of one entry makes
    // 2, 5, 5, and the final store makes 2, 3, 5.
    ArrayPush(&list, c);
    memmove(&list.data[at + 1], &list.data[at], sizeof(GrModelConstant) * (list.count - 1 - at));
    list.data[at] = c;
}

void GrModelObjectSetRenderClass(CGrModel *model, uint32_t renderClass) {
    GrMarkChanged();
    model->renderClass = renderClass;
}

void GrModelSetRenderClass(HGrModel model, uint32_t renderClass) {
    GrMarkChanged();
    if (CGrModel *m = Resolve(model))
        m->renderClass = renderClass;
}

void GrModelSetUserValue(HGrModel model, uint32_t value) {
    if (CGrModel *m = Resolve(model))
        m->userValue = value;
}

uint32_t GrModelGetUserValue(const CGrModel *model) {
    return model->userValue;
}

// The pointer is borrowed: no reference is added for the caller.
GrIdObject *GrModelGetPartGeometry(const CGrModel *model, uint32_t part) {
    ASSERTMSG(part < model->partCount, "part index");
    const GrModelPart &p = model->parts[part];
    return p.dyn ? static_cast<GrIdObject *>(p.dyn) : p.geoset;
}

namespace {

// Gives each model its own reference on the zone; a null zone just clears the old one. Handles
// that don't resolve are skipped and the rest still change.
void SetZone(uint32_t count, const HGrModel *models, CGrLightZone *zone) {
    GrMarkChanged();
    for (uint32_t i = 0; i < count; ++i) {
        CGrModel *m = Resolve(models[i]);
        if (!m)
            continue;
        AssertNotQueued(m);
        // Comes before the release, so a model that already has this zone can't drop its last
        // reference.
        if (zone)
            zone->AddRef();
        if (m->lightZone)
            m->lightZone->Release();
        m->lightZone = zone;
    }
}

}  // namespace

void GrModelSetLightZone(uint32_t count, const HGrModel *models, HGrLightZone zone) {
    SetZone(count, models, zone ? GrLightZoneFromHandle(zone) : nullptr);
}

void GrModelSetDefaultLightZone(uint32_t count, const HGrModel *models) {
    SetZone(count, models, GrLightZoneGetDefault());
}

namespace {

// Takes one reference on f for the model (unless given).
GrFrustum *BindView(CGrModel *m, GrFrustum *given = nullptr) {
    GrMarkChanged();
    AssertNotQueued(m);
    GrFrustum *f = given;
    // Without a given frustum the model shares the current one and needs a reference of its own,
    // taken before the old view is released in case both are the same. A given frustum brings the
    // reference that the model keeps.
    if (!f) {
        f = GrTransGetFrustum();
        f->AddRef();
    }
    if (m->view)
        GrTransReleaseFrustum(m->view);
    m->view = f;
    return f;
}

}  // namespace

// Returns the reference count of the frustum after binding, so 0 can only mean that the handle
// didn't resolve.
uint32_t GrModelSetView(HGrModel model) {
    CGrModel *m = Resolve(model);
    return m ? BindView(m)->RefCount() : 0;
}

// Returns the frustum the models now share, or the current one if none resolved. No reference is
// added for the caller.
GrFrustum *GrModelsSetView(uint32_t count, const HGrModel *models) {
    GrFrustum *f = nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (CGrModel *m = Resolve(models[i]))
            f = BindView(m);
    return f ? f : GrTransGetFrustum();
}

void GrModelGroup(uint32_t count, const HGrModel *models) {
    for (uint32_t i = 0; i < count; ++i)
        if (CGrModel *m = Resolve(models[i]))
            BindView(m);
}

// A fresh frustum separates the model from any others that were bound to the same view.
void GrModelUngroup(HGrModel model) {
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    BindView(m, GrTransNewFrustum());
}

// Copies the top of the model stack into the slot for index. The copy is checked first, and a bad
// one is replaced by the identity, so infinities and NaNs never reach the set; the stack entry
// itself stays as it is.
void GrModelSetTransform(HGrModel model, uint32_t index) {
    GrMarkChanged();
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    AssertTransformIndex(m, index);
    GrTransform t = *GrTransGetTop(GR_TRANS_MODEL);
    ASSERTMSG(!(t.flags & GR_TRANSFORM_OFFCENTER), "an off-centre transform on a model");
    float s[3];
    bool bad = false;
    for (uint32_t r = 0; r < 3; ++r) {
        s[r] = t.m[r][0] * t.m[r][0] + t.m[r][1] * t.m[r][1] + t.m[r][2] * t.m[r][2];
        // Both comparisons are negated so that NaN, which compares false, counts as bad too.
        // Finite elements can also fail: 1e20 squared overflows a float to infinity.
        if (!(s[r] < INFINITY) || !(std::fabs(t.m[r][3]) < kFarTransform))
            bad = true;
    }
    if (bad) {
        // Only the logging is limited, to keep a model that fails every frame from flooding the
        // log. The replacement by the identity happens each time.
        if (g_badTransforms < kBadTransformReports) {
            ++g_badTransforms;
            LogPrintf(2, "Bad transform (index %d) set on model 0x%x. (%f, %f, %f)", int32_t(index), m->userValue,
                      double(s[0]), double(s[1]), double(s[2]));
            for (uint32_t r = 0; r < 3; ++r)
                LogPrintf(2, "(%f, %f, %f, %f)", double(t.m[r][0]), double(t.m[r][1]), double(t.m[r][2]),
                          double(t.m[r][3]));
        }
        GrMatrixIdentity(&t);
    }
    // index is the caller's numbering; slotMap turns it into a position in the compiled transform
    // array. Going round the map would hit the wrong entry.
    m->set.transforms[m->set.slotMap[index]] = t;
    m->set.dirty = 1;
}

uint32_t GrModelGetTransformCount(HGrModel model) {
    return GrModelFromHandle(model)->set.slotMap.count;
}

void GrModelResetTransform(CGrModel *model, uint32_t index) {
    GrMarkChanged();
    AssertTransformIndex(model, index);
    GrMatrixIdentity(&model->set.transforms[model->set.slotMap[index]]);
    model->set.dirty = 1;
}

// The pointer leads into the set's own array and is good only until that array is rebuilt, for
// example by a geometry change. The model is marked changed up front because the caller may write
// through it.
GrTransform *GrModelGetTransform(CGrModel *model, uint32_t index) {
    GrMarkChanged();
    AssertTransformIndex(model, index);
    return &model->set.transforms[model->set.slotMap[index]];
}

// The reverse of GrModelSetTransform: the stored transform replaces the top of the model stack.
// The model is only read, so it isn't marked dirty.
void GrModelLoadTransform(HGrModel model, uint32_t index) {
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    AssertTransformIndex(m, index);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransStack &s = GrTransState().stacks[GR_TRANS_MODEL];
    s.entries[s.top] = m->set.transforms[m->set.slotMap[index]];
}

// Returns the stack's top entry, not the copy stored in the model, so later stack changes show
// through the pointer. The array is sized to index + 1 first to make the slot valid.
const GrTransform *GrModelSetTextureTransform(HGrModel model, uint32_t index) {
    GrMarkChanged();
    CGrModel *m = Resolve(model);
    if (!m)
        return nullptr;
    GrowTransforms(&m->textureTransforms, index + 1);
    const GrTransform *top = GrTransGetTop(GR_TRANS_TEXTURE);
    m->textureTransforms[index] = *top;
    return top;
}

void GrModelSetBumpTransform(HGrModel model, uint32_t index) {
    GrMarkChanged();
    CGrModel *m = Resolve(model);
    if (!m)
        return;
    GrowTransforms(&m->bumpTransforms, index + 1);
    m->bumpTransforms[index] = *GrTransGetTop(GR_TRANS_BUMP);
}

// Tests the parts from last to first and returns the hit results combined with OR. *distance is
// input as well as output: the caller must set it to the farthest distance of interest. A slope of
// 0 means a plain ray, any other value a cone.
uint32_t GrModelIntersectRay(HGrModel model, const float *origin, const float *direction, float slope,
                             float *distance, uint32_t flags) {
    CGrModel *m = Resolve(model);
    if (!m)
        return 0;
    const Vec3 o{origin[0], origin[1], origin[2]};
    const Vec3 d{direction[0], direction[1], direction[2]};
    const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // The test is on the squared length, so lengths from about 0.99 to 1.01 are accepted.
    // Distances along the ray make sense only for a unit direction.
    if (std::fabs(len2 - 1.0f) > 0.02f) {
        LogPrintf(2, "(%g, %g, %g) magnitude %g", double(d.x), double(d.y), double(d.z), double(std::sqrt(len2)));
        FATAL("Invalid unit vector");
    }
    // Brings the set up to date after transform changes, before the part bounds and transforms are
    // read below.
    GrModelRefreshIfNeeded(m);
    uint32_t hit = 0;
    for (uint32_t i = m->partCount; i-- > 0;) {
        const GrModelPart &p = m->parts[i];
        // Only geosets can be hit; parts with dynamic geometry have a null geoset and are skipped,
        // as are disabled ones.
        if (!p.enabled || !p.geoset || ((flags & 1) && (p.implFlags & kImplTranslucent)))
            continue;
        if (slope == 0.0f) {
            // A cheap rejection by bounding sphere. It reads the current *distance, so a nearer
            // value left by one part rules out later parts that lie beyond it.
            if (!(GrBoundRayDistance(p.bounds.sphere, o, d) < *distance))
                continue;
        } else if (!GrBoundHitCone(p.bounds.sphere, o, d, slope)) {
            continue;
        }
        // ranges[i] is where part i's transforms start in the shared array.
        const GrTransform *groups = &m->set.transforms[m->set.ranges[i]];
        hit |= GrGeosetIntersectCone(p.geoset, groups, o, d, slope, distance);
    }
    return hit;
}

// Measures the models' spheres around a vertical axis through point: radius is the farthest reach
// in the xy plane, zRange the absolute lowest and highest z. With point at (0, 0), a sphere at (3,
// 4, 10) of radius 2 gives a reach of 5 + 2 = 7 and a range of 8 to 12.
void GrModelsGetExtent(uint32_t count, const HGrModel *models, const float *point, float *radius, float *zRange) {
    *radius = 0.0f;
    // Starts inverted so that the first sphere sets both ends. If nothing contributes, the range
    // stays inverted and radius stays 0, which the caller can test for.
    zRange[0] = INFINITY;
    zRange[1] = -INFINITY;
    for (uint32_t i = 0; i < count; ++i) {
        CGrModel *m = Resolve(models[i]);
        if (!m)
            continue;
        uint32_t n = 0;
        const GrSphere *spheres = nullptr;
        GrModelGetSpheres(m, &n, &spheres);
        for (uint32_t k = 0; k < n; ++k) {
            const GrSphere &s = spheres[k];
            // A zero radius counts as empty, so its centre must not stretch the extent.
            if (s.radius == 0.0f)
                continue;
            const float dx = s.center.x - point[0], dy = s.center.y - point[1];
            const float reach = GrFastSqrt(dx * dx + dy * dy) + s.radius;
            if (reach > *radius)
                *radius = reach;
            if (s.center.z - s.radius < zRange[0])
                zRange[0] = s.center.z - s.radius;
            if (s.center.z + s.radius > zRange[1])
                zRange[1] = s.center.z + s.radius;
        }
    }
}

// Counts once per entry, so a model listed twice needs two releases. While the count is above
// zero, destroying the model is fatal.
void GrModelCacheAddRef(uint32_t count, const HGrModel *models) {
    for (uint32_t i = 0; i < count; ++i)
        if (CGrModel *m = Resolve(models[i]))
            ++m->cacheCount;
}

void GrModelCacheRelease(uint32_t count, const HGrModel *models) {
    for (uint32_t i = 0; i < count; ++i) {
        CGrModel *m = Resolve(models[i]);
        if (!m)
            continue;
        ASSERTMSG(m->cacheCount, "model not cached");
        --m->cacheCount;
    }
}

// The id must belong to a live model, as the lookup result is used directly.
uint32_t DdiModelGetUserValue(uint32_t modelId) {
    return static_cast<CGrModel *>(GrIdLookup(kGrIdModel, modelId))->userValue;
}

#if VD_TEST_BUILD
// Lets a test see reports again after earlier ones have used up kBadTransformReports.
void GrModelResetBadTransformCountForTest() {
    g_badTransforms = 0;
}
#endif
