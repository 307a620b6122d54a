// The model render queue and the cache marks.
//
// A render call queues each model on the device: the model counts as queued
// until the device's scene ends, and each enabled, ready part inside the
// model's view goes into the bucket of its sort order with a depth key.
// While queued a model's geometry, materials, light zone and view must not
// change, and it must not be closed.
#include <cstring>

#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelInt.h"

namespace {

using ModelQueue = CArray<CGrModel *>;

// Per device id; each queue keeps its storage from scene to scene.
CArray<ModelQueue *> &Queues() {
    static CArray<ModelQueue *> *queues = new CArray<ModelQueue *>(16);
    return *queues;
}

ModelQueue *QueueOf(uint32_t deviceId) {
    CArray<ModelQueue *> &q = Queues();
    while (q.count <= deviceId)
        ArrayPush(&q, new ModelQueue(64));
    return q[deviceId];
}

}  // namespace

void GrModelQueue(uint32_t deviceId, CGrModel *model, uint32_t classMask, uint32_t flags, GrRenderBucket *buckets) {
    ++model->queueCount;
    ArrayPush(QueueOf(deviceId), model);
    GrModelQueueParts(model, deviceId, classMask, flags, buckets);
}

void GrModelQueueParts(CGrModel *model, uint32_t deviceId, uint32_t classMask, uint32_t flags,
                       GrRenderBucket *buckets) {
    if (!((classMask >> (model->renderClass & 31)) & 1))
        return;
    GrModelRefreshIfNeeded(model);
    ASSERTMSG(model->view, "a model queued without a view");
    uint32_t viewId = 0, occluderCount = 0;
    const Plane *planes = nullptr, *occluders = nullptr;
    float depth = 0.0f;
    GrTransGetFrustumInfo(model->view, &viewId, &planes, &depth, &occluderCount, &occluders);
    const uint32_t level = GrDeviceGetQualityLevel(deviceId);
    const bool onlyLast = (flags & 0x2) != 0;
    uint32_t queued = 0;
    for (uint32_t i = 0; i < model->partCount; ++i) {
        GrModelPart &p = model->parts[i];
        if (!p.enabled)
            continue;
        if (!GrMaterialTexturesReady(p.material)) {
            GrMarkRedraw();  // drawn once its textures are
            continue;
        }
        float key = 0.0f;
        if (!GrBoundTestView(&p.bounds, planes, depth, occluderCount, occluders, &key))
            continue;
        if (!(key >= 0.0f))
            key = 0.0f;
        if (onlyLast != (p.sortOrder == 16))
            continue;
        uint32_t triangles, vertices;
        if (p.geoset) {
            triangles = p.geoset->indices.count / 3;
            vertices = p.geoset->vertexCount;
        } else {
            vertices = p.dyn->GetVertexCount();
            const uint32_t indices = p.dyn->GetIndexCount();
            triangles = indices ? indices / 3 : vertices / 3;
        }
        if (!triangles)
            continue;
        ASSERTMSG(vertices, "a part with triangles but no vertices");
        p.depth = key;
        p.viewId = viewId;
        p.lightZone = model->lightZone;
        ASSERTMSG(p.sortOrder <= 16, "sort order above 16");
        ArrayPush(&buckets[p.sortOrder], &p);
        uint32_t priority;
        memcpy(&priority, &key, sizeof priority);
        GrMaterialMarkTexturesWanted(p.material, deviceId, level, static_cast<int32_t>(priority));
        GrPerfAddCounter(12, triangles);
        GrPerfAddCounter(13, vertices);
        ++queued;
    }
    GrPerfAddCounter(10, model->partCount);
    GrPerfAddCounter(11, queued);
    GrPerfAddCounter(1, model->textureTransforms.count + model->set.transforms.count);
}

void GrModelQueueEnd(uint32_t deviceId) {
    CArray<ModelQueue *> &q = Queues();
    if (deviceId >= q.count)
        return;
    ModelQueue *queue = q[deviceId];
    for (CGrModel *m : *queue) {
        ASSERTMSG(m->queueCount, "a queued model with no queue count");
        --m->queueCount;
    }
    queue->count = 0;
}

#if VD_TEST_BUILD
uint32_t GrModelQueuedCountForTest(uint32_t deviceId) {
    CArray<ModelQueue *> &q = Queues();
    return deviceId < q.count ? q[deviceId]->count : 0;
}
#endif
