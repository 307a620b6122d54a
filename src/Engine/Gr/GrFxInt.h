// Effect geometry inside the graphics core: the objects behind the effect
// handles, for the folder and its tests.
//
// Thread rules: the rendering thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrFx.h"
#include "Engine/Gr/GrGeoInt.h"

// Every effect writes 24-byte vertices {position, diffuse, u, v}.
inline constexpr GrFvf kGrFxVertexFormat = 0x109;  // GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEX0
struct GrFxVertex {
    float p[3];
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(GrFxVertex) == 24);

// Every byte halved (the dimmed draw pass).
inline uint32_t GrFxHalveColour(uint32_t c) {
    return (c >> 1) & 0x7F7F7F7Fu;
}

// Points and directions through 3x4 transforms, and back into a
// uniformly scaled transform's local space (transposed rotation, divided by
// the squared scale).
inline Vec3 GrFxMapPoint(const GrTransform &m, const Vec3 &p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}
inline Vec3 GrFxMapDirection(const GrTransform &m, const Vec3 &p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z, m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z,
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z};
}
inline Vec3 GrFxRow(const GrTransform &m, uint32_t r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2]};
}
inline Vec3 GrFxTranslation(const GrTransform &m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3]};
}
// REQUIRES: m is not non-uniformly scaled.
Vec3 GrFxToLocal(const GrTransform &m, const Vec3 &p);

// ---------------------------------------------------------------------------
// Lightning
// ---------------------------------------------------------------------------
struct GrLightningEnd {
    Vec3 position;
    uint32_t shape;
    float radiusMin, radiusSpan;
};
struct GrLightningSource : GrLightningEnd {
    float timer;
    float period;
    uint32_t targetMask;
};
struct GrLightningBolt {
    Vec3 start, end;
    float age, lifetime;
    Vec2 *points;  // segments + 2 offsets across the bolt
    float textureOffset;
    uint32_t source, target;
};

class GrLightning : public GrDynObject {
public:
    ~GrLightning() override;
    GrLightningSettings settings{};
    CArray<GrLightningBolt> bolts{5};
    CArray<Vec2 *> freePoints;
    CArray<uint32_t> colours;
    float colourRate = 0.0f;
    float flickerTimer = 0.0f;
    float flickerOffset = 0.0f;
    CArray<GrLightningSource> sources;
    CArray<GrLightningEnd> targets;
    uint32_t targetMask = 0;

    GrFvf GetVertexFormat() override { return kGrFxVertexFormat; }
    void OutputVertices(uint32_t vertexCount, void *vertices, GrFvf format, uint32_t indexCount, uint16_t *indices,
                        const GrTransform *matrices, const GrTransform *view, uint32_t *transformed,
                        uint32_t drawFlags) override;
    uint32_t GetIndexCount() override { return 6 * settings.segments * bolts.count; }
    uint32_t GetVertexCount() override { return 2 * (settings.segments + 1) * bolts.count; }
};
GrLightning *GrLightningFromHandle(HGrLightning lightning);

// ---------------------------------------------------------------------------
// Streaks
// ---------------------------------------------------------------------------
struct GrStreakSample {
    Vec3 point0, point1;
    Vec3 velocity0, velocity1;
    float life;  // 1 new, 0 dead
    float stamp;
};

struct GrStreakTrail {
    uint32_t colour = 0xFFFFFFFFu;
    float timer = 0.0f;
    float interval = 0.0f;
    uint32_t firstUpdate = 1;
    uint32_t flags = 0;
    Vec3 before0{}, before1{};  // previous-but-one positions
    Vec3 last0{}, last1{};      // previous positions
    float lifetime = 0.0f;
    Vec3 extentMax{}, extentMin{};
    uint32_t capacity = 0, count = 0, head = 0;
    GrStreakSample *samples = nullptr;  // the ring, allocated once
    float textureScale = 0.0f;
    float stampTotal = 0.0f;

    const GrStreakSample &At(uint32_t i) const { return samples[(head + i) % capacity]; }
    GrStreakSample &At(uint32_t i) { return samples[(head + i) % capacity]; }
};

class GrStreak : public GrDynObject {
public:
    ~GrStreak() override;
    CArray<GrStreakTrail *> trails{64};
    uint32_t sampleTotal = 0;

    GrFvf GetVertexFormat() override { return kGrFxVertexFormat; }
    void OutputVertices(uint32_t vertexCount, void *vertices, GrFvf format, uint32_t indexCount, uint16_t *indices,
                        const GrTransform *matrices, const GrTransform *view, uint32_t *transformed,
                        uint32_t drawFlags) override;
    uint32_t GetIndexCount() override;
    uint32_t GetVertexCount() override { return 2 * sampleTotal; }
};
GrStreak *GrStreakFromHandle(HGrStreak streak);

// Fills out with n entries sampling the colour keys at times i / rate,
// each byte interpolated linearly between the neighbouring keys (the first
// key's colour before it, the last one's after it).
void GrFxSampleColourKeys(CArray<uint32_t> *out, uint32_t n, float rate, uint32_t count, const float *times,
                          const uint32_t *colours);

// ---------------------------------------------------------------------------
// Cloth
// ---------------------------------------------------------------------------
struct GrClothConstraint {
    uint32_t first, second;
    float rest;
};
struct GrClothCollider {
    uint32_t type;
    uint32_t transformIndex;
    Vec3 point, direction;
    float radius;
};
struct GrClothMapping {
    float weight[3];
    uint16_t vertex[3];
};
struct GrClothState {
    CArray<Vec3> current, previous;  // swap roles at every integration
    uint32_t particleCount = 0;
    CArray<GrClothConstraint> constraints;
    CArray<Vec3> pinnedRest, pinnedTargets;
    CArray<uint16_t> indices{128};
    uint32_t vertexCount = 0;
};

class GrCloth : public GrDynObject {
public:
    ~GrCloth() override;
    GrClothState states[2];
    uint32_t userValue = 0;
    uint32_t doubleSided = 0, resetPending = 1, flags = 0;
    GrFvf format = 0;
    GrTransform lastRoot{}, previousRoot{};
    float scale = 1.0f;
    uint32_t current = 0;
    float timer = 0.0f;
    CArray<Vec3> normals, previousNormals;
    uint32_t stateCount = 1, pinnedCount = 0;
    CArray<GrClothCollider> colliders;
    uint32_t stride = 0;
    CArray<float> texCoords;
    uint32_t texSets = 0;
    CArray<GrClothMapping> mapping;
    CArray<uint32_t> vertexTransforms;  // pinned vertices, or all in blend mode
    CArray<Vec3> rest;
    CArray<float> weights;

    uint32_t GetUserValue() override { return userValue; }
    GrFvf GetVertexFormat() override { return format; }
    void OutputVertices(uint32_t vertexCount, void *vertices, GrFvf format, uint32_t indexCount, uint16_t *indices,
                        const GrTransform *matrices, const GrTransform *view, uint32_t *transformed,
                        uint32_t drawFlags) override;
    uint32_t GetIndexCount() override;
    uint32_t GetVertexCount() override;
};
GrCloth *GrClothFromHandle(HGrCloth cloth);

// One advance with the transforms given directly: part holds the carrying
// part's transform array (count entries); colliderTransform(context, i)
// returns the model's transform i.
using GrClothTransformFn = const GrTransform *(*)(void *context, uint32_t index);
void GrClothAdvanceWith(GrCloth *cloth, uint32_t iterations, float elapsed, uint32_t userValue,
                        const GrTransform *part, uint32_t count, GrClothTransformFn colliderTransform,
                        void *context, const Vec3 &acceleration, float dragTime);

// ---------------------------------------------------------------------------
// Clouds
// ---------------------------------------------------------------------------
class CGrModel;
struct GrRange {
    float minimum, span;
    bool Empty() const { return minimum == 0.0f && span == 0.0f; }
};
struct GrCloudEmitter {
    uint32_t type;
    float timer;
    float interval;
    GrRange spawnRadius;
    Vec3 velocity;
    GrRange inherit, radialSpeed, randomVelocity, mass;
    Vec3 previousPosition, previousVelocity;
    CGrModel *model;  // one reference, or null
    uint32_t partCount;  // the list names parts 0..n-1; only its length matters
    GrTransform transform;
};
struct GrCloudPuff {
    Vec3 position, velocity, acceleration;
    float inverseMass;
    float age, lifetime;
    uint32_t variant;  // 0..15
};
struct GrCloudPlane {
    Vec3 normal;
    float distance;
    uint32_t response;
    float friction;
};
struct GrCloudFrames {
    uint32_t columns, rows, firstCell, frameCount;
    float framesPerSecond;
    CArray<Vec2> corners;  // four per frame
};

class GrCloud : public GrDynObject {
public:
    ~GrCloud() override;
    uint32_t updated = 0;
    Vec3 force{}, acceleration{};
    float drag = 0.0f;
    GrRange lifetime{};
    uint32_t fraction = 0;
    GrIdObject *geometry = nullptr;  // one reference, or null
    uint32_t flags = 0;
    GrCloudFrames *frames = nullptr;
    CArray<GrCloudEmitter> emitters;
    CArray<GrCloudPuff> puffs{4};
    CArray<GrCloudPlane> planes;
    CArray<uint32_t> colours;
    CArray<float> sizes;
    float puffSize = 0.0f;
    float tableRate = 0.0f;

    GrFvf GetVertexFormat() override { return kGrFxVertexFormat; }
    void OutputVertices(uint32_t vertexCount, void *vertices, GrFvf format, uint32_t indexCount, uint16_t *indices,
                        const GrTransform *matrices, const GrTransform *view, uint32_t *transformed,
                        uint32_t drawFlags) override;
    uint32_t GetIndexCount() override { return (flags & GR_CLOUD_QUADS) ? 6 * puffs.count : 0; }
    uint32_t GetVertexCount() override { return ((flags & GR_CLOUD_QUADS) ? 4 : 3) * puffs.count; }
};
GrCloud *GrCloudFromHandle(HGrCloud cloud);
// Puffs counted over every update (a statistic).
uint64_t GrCloudPuffStatistic();
