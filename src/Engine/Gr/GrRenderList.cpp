// The model render list: every module's draw call. Models are queued into
// 17 buckets by sort order, each bucket is sorted by its rule, lights are
// bound to device slots per part, and the parts are written as draw batches
// into the device's current buffer.
//
// Bucket modes: 1 front to back by group (opaque), 2 back to front, 3 state
// order (material, texture set, view). The comparisons are read as "a goes
// before b when compare(b, a) > 0", a strict weak order for all three, so a
// standard sort serves; equal parts may come in any order.
//
// The buckets, the group depth tables and the state below belong to the
// rendering thread and keep their storage from call to call, so a steady
// frame allocates nothing.
#include <algorithm>
#include <limits>

#include "Engine/Gr/GrDebugInt.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrModelInt.h"

namespace {

constexpr uint32_t kModeOf[kGrRenderBuckets] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 2, 2};
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kImplLit = 0x80000;
constexpr uint32_t kFlagHalfColor = 0x2000;

// A part with its sort key copied out, so the sort compares keys in one
// array instead of following part pointers into the depth tables.
struct SortItem {
    float first;      // mode 1: nearest depth of the implementation; mode 2: -depth
    uint32_t implId;
    float setDepth;   // mode 1: nearest depth of the texture set
    uint32_t textureSetId;
    uint32_t viewId;
    GrModelPart *part;
};

bool KeyLess(const SortItem &a, const SortItem &b) {
    if (a.first != b.first)
        return a.first < b.first;
    if (a.implId != b.implId)
        return a.implId < b.implId;
    if (a.setDepth != b.setDepth)
        return a.setDepth < b.setDepth;
    if (a.textureSetId != b.textureSetId)
        return a.textureSetId < b.textureSetId;
    return a.viewId < b.viewId;
}

struct RenderState {
    GrRenderBucket buckets[kGrRenderBuckets];
    CArray<SortItem> items{64};
    CArray<float> setDepth{64};       // nearest depth per texture set id
    CArray<float> materialDepth{64};  // nearest depth per implementation id

    RenderState() {
        for (GrRenderBucket &b : buckets)
            b.step = 64;
    }
};

RenderState &State() {
    static RenderState *s = new RenderState;
    return *s;
}

inline void Extend(CArray<float> *table, uint32_t index, float fill) {
    const uint32_t old = table->count;
    if (index < old) [[likely]]
        return;
    ArrayGrow(table, index + 1, index + 1);
    for (uint32_t i = old; i <= index; ++i)
        (*table)[i] = fill;
}

// The three rules as keys. Mode 1: a material (then a texture set) whose
// nearest part is nearer goes first, equal nearest depths in id order;
// mode 2: farther first, equal depths in state order; mode 3: state order
// (implementation, texture set, view), depth ignored. Comparing these keys
// in order is the same as the rules' comparisons, since depths are never
// negative or not a number once queued and the ids are small.
void SortBucket(RenderState &s, uint32_t bucket) {
    GrRenderBucket &b = s.buckets[bucket];
    if (b.count < 2)
        return;
    const uint32_t mode = kModeOf[bucket];
    ASSERTMSG(mode >= 1 && mode <= 3, "render bucket without a mode");
    ArrayGrow(&s.items, b.count, b.count);
    for (uint32_t i = 0; i < b.count; ++i) {
        GrModelPart *p = b.data[i];
        SortItem &k = s.items.data[i];
        k.implId = p->implId;
        k.textureSetId = p->textureSetId;
        k.viewId = p->viewId;
        k.part = p;
        k.first = mode == 1 ? s.materialDepth.data[p->implId] : mode == 2 ? -p->depth : 0.0f;
        k.setDepth = mode == 1 ? s.setDepth.data[p->textureSetId] : 0.0f;
    }
    std::sort(s.items.data, s.items.data + b.count, KeyLess);
    for (uint32_t i = 0; i < b.count; ++i)
        b.data[i] = s.items.data[i].part;
}

// A walk over the buckets 1..16 in order, each in its sorted order.
struct Cursor {
    uint32_t bucket;
    uint32_t index;
};

bool Valid(const RenderState &s, Cursor c) {
    return c.bucket < kGrRenderBuckets && c.index < s.buckets[c.bucket].count;
}

Cursor Next(const RenderState &s, Cursor c) {
    ++c.index;
    while (c.bucket < kGrRenderBuckets && c.index >= s.buckets[c.bucket].count) {
        ++c.bucket;
        c.index = 0;
    }
    return c;
}

// The part at the cursor. Parts lie scattered over the models' memory and
// each walk touches every part once, so the part a few places ahead is
// fetched early.
GrModelPart *At(const RenderState &s, Cursor c) {
    const GrRenderBucket &b = s.buckets[c.bucket];
    if (c.index + 6 < b.count)
        __builtin_prefetch(b.data[c.index + 6]);
    return b.data[c.index];
}

bool Lit(const GrModelPart *p) {
    return p->geoset || (DdiDynGetVertexFormat(p->dynId) & GR_FVF_NORMAL);
}

CArray<uint8_t> &CurrentBuffer(CGrDevice *d) {
    return d->buffers[d->sending == 2 ? 0 : 2];
}

}  // namespace

void GrDeviceRenderModels(HGrDevice device, uint32_t count, const HGrModel *models, uint32_t flags) {
    CGrDevice *d = GrDeviceResolve(device);
    if (!d)
        return;
    GrDeviceBegin(d);
    GrPerfAddCounter(8, count);
    GrPerfAddCounter(0, 1);
    RenderState &s = State();
    for (GrRenderBucket &b : s.buckets)
        b.count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        CGrModel *m = GrModelFromHandle(models[i]);
        if (m)
            GrModelQueue(d->id, m, 0xFFFFFFFFu, flags, s.buckets);
    }

    if (flags & 0x1) {
        for (uint32_t b = kGrRenderBuckets - 1; b >= 1; --b)
            for (const GrModelPart *p : s.buckets[b]) {
                Extend(&s.setDepth, p->textureSetId, 0.0f);
                Extend(&s.materialDepth, p->implId, 0.0f);
            }
    } else {
        for (float &v : s.setDepth)
            v = kInf;
        for (float &v : s.materialDepth)
            v = kInf;
        for (uint32_t b = kGrRenderBuckets - 1; b >= 1; --b)
            for (const GrModelPart *p : s.buckets[b]) {
                Extend(&s.setDepth, p->textureSetId, kInf);
                Extend(&s.materialDepth, p->implId, kInf);
                s.setDepth[p->textureSetId] = std::min(s.setDepth[p->textureSetId], p->depth);
                s.materialDepth[p->implId] = std::min(s.materialDepth[p->implId], p->depth);
            }
    }
    ASSERTMSG(s.buckets[0].count == 0, "a part in render bucket 0");
    for (uint32_t b = 1; b < kGrRenderBuckets; ++b)
        SortBucket(s, b);

    Cursor start{1, 0};
    if (!Valid(s, start))
        start = Next(s, Cursor{1, 0xFFFFFFFFu});
    if (!Valid(s, start))
        return;  // nothing queued: no batch at all
    const uint32_t ambient = GrLightGetAmbient();
    auto *debug = static_cast<CGrDebugMaterials *>(d->debugObject);

    while (Valid(s, start)) {
        // Lights first: their records go before the batch that uses them.
        uint32_t batchMask = 0;
        Cursor end = start;
        for (; Valid(s, end); end = Next(s, end)) {
            GrModelPart *p = At(s, end);
            if ((debug || (p->implFlags & kImplLit)) && Lit(p)) {
                const uint32_t ok = GrLightBindPart(d->id, p->lightZone, &p->bounds, 1, &p->lightMask, &batchMask);
                if (!ok && (end.bucket != start.bucket || end.index != start.index))
                    break;
            } else {
                p->lightMask = 0;
            }
        }
        auto *header = reinterpret_cast<DdiCmdDrawBatch *>(
            GrDeviceAppendCurrent(d, DDI_CMD_DRAW_BATCH, sizeof(DdiCmdDrawBatch)));
        header->ambient = ambient;
        CArray<uint8_t> &buffer = CurrentBuffer(d);
        const uint32_t headerAt = uint32_t(reinterpret_cast<uint8_t *>(header) - buffer.data);
        uint32_t total = sizeof(DdiCmdDrawBatch);
        uint32_t lastMaterial = 0xFFFFFFFFu, lastSet = 0xFFFFFFFFu, lastBucket = 0, group = 0;
        for (Cursor c = start; Valid(s, c) && !(c.bucket == end.bucket && c.index == end.index); c = Next(s, c)) {
            const GrModelPart *p = At(s, c);
            uint32_t implId = p->implId, implFlags = p->implFlags, setId = p->textureSetId, drawFlags = p->publicFlags;
            if (debug)
                debug->Substitute(&implId, &implFlags, &setId, &drawFlags);
            if (implId != lastMaterial) {
                auto *r = reinterpret_cast<DdiCmdDrawMaterial *>(
                    GrDeviceAppendCurrent(d, DDI_CMD_DRAW_MATERIAL, sizeof(DdiCmdDrawMaterial)));
                r->implementationId = implId;
                r->implementationFlags = implFlags;
                total += sizeof(DdiCmdDrawMaterial);
                lastMaterial = implId;
            }
            if (setId != lastSet) {
                auto *r = reinterpret_cast<DdiCmdDrawTextureSet *>(
                    GrDeviceAppendCurrent(d, DDI_CMD_DRAW_TEXTURE_SET, sizeof(DdiCmdDrawTextureSet)));
                r->textureSetId = setId;
                r->nearestDepth = setId < s.setDepth.count ? s.setDepth.data[setId] : 0.0f;
                total += sizeof(DdiCmdDrawTextureSet);
                lastSet = setId;
            }
            if (p->sortOrder != lastBucket || kModeOf[p->sortOrder] == 2) {
                ++group;
                lastBucket = p->sortOrder;
            }
            const bool dynamic = p->dyn != nullptr;
            auto *r = reinterpret_cast<DdiCmdDraw *>(
                GrDeviceAppendCurrent(d, dynamic ? DDI_CMD_DRAW_DYNASET : DDI_CMD_DRAW_GEOSET, sizeof(DdiCmdDraw)));
            r->modelId = p->modelId;
            r->partIndex = p->partIndex;
            r->geometryId = dynamic ? p->dynId : p->indexDataId;
            r->vertexDataId = p->vertexDataId;
            r->viewId = p->viewId;
            r->drawFlags = drawFlags;
            r->color = (drawFlags & kFlagHalfColor) ? (p->color >> 1) & 0x7F7F7F7Fu : p->color;
            r->group = group;
            r->lightMask = p->lightMask;
            r->constants = p->constants.data;
            r->constantCount = p->constants.count;
            total += sizeof(DdiCmdDraw);
        }
        reinterpret_cast<DdiCmdDrawBatch *>(CurrentBuffer(d).data + headerAt)->byteCount = total;
        start = end;
    }
}

#if VD_TEST_BUILD
void GrRenderListResetForTest() {
    State().setDepth.count = 0;
    State().materialDepth.count = 0;
}
#endif
