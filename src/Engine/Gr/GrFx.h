// Graphics core: effect geometry that rebuilds its vertices every frame from
// elapsed time - lightning bolts, streak trails, cloud particle systems and
// cloth - and the per-thread random generator that drives them.
//
// Every object here is dynamic geometry: a render model draws it as the
// geometry of a part and the back end pulls its vertices each frame.
// Thread rules: the rendering thread only (the generator is per thread).
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"

VD_DECLARE_HANDLE(HGrLightning);
VD_DECLARE_HANDLE(HGrStreak);

// ---------------------------------------------------------------------------
// Random numbers: state = state x 214013 + 2531011 (mod 2^32), value
// (state >> 16) & 0x7FFF. One state per thread, 1 until seeded.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGrRandMax = 32767;
uint32_t GrRand();
// rand() / 32767, in [0, 1].
float GrRandFraction();
// rand() x 2 / 32767 - 1, in [-1, 1].
float GrRandSign();
// minimum + fraction x span; the minimum alone (no draw) when span is 0.
float GrRandRange(float minimum, float span);
#if VD_TEST_BUILD
// Seeds the calling thread's generator (tests replay fixed sequences).
void GrRandSeedForTest(uint32_t seed);
uint32_t GrRandStateForTest();
#endif

// A point of the shape {minimum, span}: 0 when both are 0; uniform in the
// ball of radius span when minimum is 0; else a random direction of length
// drawn from the range.
Vec3 GrRandomInShape(float minimum, float span);
// The same, turned to the side of facing.
Vec3 GrRandomInHemisphere(float minimum, float span, const Vec3 &facing);

// After a pause the timer of a sampler (emitter or trail) can be far past
// the life of what it would produce; returns the timer less the whole
// intervals whose samples would already be dead. Exact rounding for every
// count, however long the pause.
float GrSkipDeadIntervals(float timer, float life, float interval);

// ---------------------------------------------------------------------------
// Lightning: sources fire bolts at targets picked from masks.
// ---------------------------------------------------------------------------
struct GrLightningSettings {
    float lifetimeMin;
    float lifetimeMax;
    uint32_t flags;        // bit 0: add each bolt's random texture offset
    float flickerRate;     // zig-zag re-rolls per second, 0 never
    uint32_t segments;
    float scrollRate;
    float textureLength;   // world units per texture repeat
    float halfWidth;
    float amplitude;       // displacement as a fraction of the length
};

HGrLightning GrLightningCreate(uint32_t transformIndex, const float lifetime[2], uint32_t flags, float flickerRate,
                               uint32_t segments, float scrollRate, float textureLength, float halfWidth,
                               float amplitude);
// Shapes: 0 disc in x-y, 1 hemisphere facing the other end, 2 ball or shell.
uint32_t GrLightningAddSource(HGrLightning lightning, uint32_t shape, float period, const float radius[2],
                              const float position[3], uint32_t targetMask);
void GrLightningAddTarget(HGrLightning lightning, uint32_t shape, const float radius[2], const float position[3]);
void GrLightningSetSource(HGrLightning lightning, uint32_t index, uint32_t shape, float period,
                          const float radius[2], const float position[3], uint32_t targetMask);
void GrLightningSetTarget(HGrLightning lightning, uint32_t index, uint32_t shape, const float radius[2],
                          const float position[3]);
// 1 while any bolt is alive.
uint32_t GrLightningUpdate(HGrLightning lightning, uint32_t sourceMask, float elapsed, uint32_t targetMask);
void GrLightningSetColours(HGrLightning lightning, uint32_t count, const float *times, const uint32_t *colours);

// ---------------------------------------------------------------------------
// Streaks: trails swept by two moving points.
// ---------------------------------------------------------------------------
enum : uint32_t {
    GR_STREAK_NO_FADE = 1,
    GR_STREAK_FIXED_TEXTURE = 2,
    GR_STREAK_BY_DISTANCE = 4,
};

HGrStreak GrStreakCreate(uint32_t transformIndex);
// -1 when a check fails.
uint32_t GrStreakAddTrail(HGrStreak streak, uint32_t flags, float lifetime, float interval, float textureScale);
void GrStreakUpdateTrail(HGrStreak streak, uint32_t trail, float elapsed, const float point0[3],
                         const float velocity0[3], const float point1[3], const float velocity1[3]);
void GrStreakUpdateBounds(HGrStreak streak);
void GrStreakSetTrailColour(HGrStreak streak, uint32_t trail, uint32_t colour);

// ---------------------------------------------------------------------------
// Cloth: model geometry simulated as particles joined by distance
// constraints, advanced in fixed steps of 1/30 s.
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HGrCloth);
VD_DECLARE_HANDLE(HGrModel);

enum : uint32_t {
    GR_CLOTH_DOUBLE_SIDED = 1,
    GR_CLOTH_NORMALISE = 2,
    GR_CLOTH_BLEND = 4,
};
enum : uint32_t {
    GR_CLOTH_CYLINDER = 0,  // half-infinite: axis start, axis direction, radius
    GR_CLOTH_PLANE = 1,     // a point on it, its normal
    GR_CLOTH_SPHERE = 2,    // centre, radius
};

// Vertices are {position f32[3], texSets x {u, v}}; the first pinnedCount
// are pinned. Null (logged) for a texture set count outside 1..4, which no
// vertex writer can draw.
HGrCloth GrClothCreate(uint32_t texSets, uint32_t vertexCount, const void *vertices, uint32_t indexCount,
                       const uint16_t *indices, uint32_t pinnedCount, const uint32_t *pinnedTransforms,
                       uint32_t blendGroupCount, const uint32_t *blendCounts, uint32_t transformIndexCount,
                       const uint32_t *transformIndices, uint32_t flags);
void GrClothSetConstraints(HGrCloth cloth, uint32_t state, uint32_t count, const uint16_t *pairs,
                           const float *restLengths);
void GrClothAddState(HGrCloth cloth, uint32_t vertexCount, uint32_t indexCount, const uint16_t *indices,
                     const float *weights, const uint16_t *mapping);
void GrClothSelectState(HGrCloth cloth, uint32_t state);
void GrClothSetVertexWeights(HGrCloth cloth, uint32_t count, const float *weights);
void GrClothAddCollider(HGrCloth cloth, uint32_t type, uint32_t transformIndex, const float point[3],
                        const float direction[3], float radius);
void GrClothAdvance(HGrCloth cloth, uint32_t iterations, float elapsed, HGrModel model, uint32_t part,
                    const float acceleration[3], float dragTime);
void GrClothEnable(uint32_t enabled);
// Fills the vertex writers' registry (start-up; later calls do nothing).
void GrClothRegisterWriters();

// ---------------------------------------------------------------------------
// Clouds: emitters spawn puffs along their path; puffs move, collide, age
// and are drawn as camera-facing quads.
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HGrCloud);

enum : uint32_t {
    GR_CLOUD_QUADS = 1,  // else oversized triangles
    GR_CLOUD_FLAT = 2,   // flat quads turned by the puff's variant (implies quads)
};
enum : uint32_t {
    GR_CLOUD_RING = 0,
    GR_CLOUD_LINE = 1,
    GR_CLOUD_MODEL = 2,
    GR_CLOUD_RECTANGLE = 3,
    GR_CLOUD_BALL = 4,
};
enum : uint32_t {
    GR_CLOUD_BOUNCE = 0,
    GR_CLOUD_SLIDE = 1,
    GR_CLOUD_STICK = 2,
    GR_CLOUD_KILL = 3,
};

// Ranges are {minimum, maximum}. geometry: a dynamic object or geoset
// handle or null (kept, not drawn).
HGrCloud GrCloudCreate(uint32_t transformIndex, const float force[3], float puffSize, const float acceleration[3],
                       float drag, const float lifetime[2], float fraction, HHandle geometry, uint32_t flags);
// -1 when a check fails.
uint32_t GrCloudAddEmitter(HGrCloud cloud, uint32_t type, float interval, const float spawnRadius[2],
                           const float velocity[3], const float inherit[2], const float radialSpeed[2],
                           const float randomVelocity[2], const float mass[2]);
// Takes the top of the model transform stack as the emitter's transform.
void GrCloudSetEmitterTransform(HGrCloud cloud, uint32_t emitter);
void GrCloudSetEmitterModel(HGrCloud cloud, uint32_t emitter, HGrModel model, uint32_t partCount,
                            const uint32_t *parts);
// 1 while any puff exists. enabled: one word per emitter below count.
uint32_t GrCloudUpdate(HGrCloud cloud, const void *unused, float elapsed, uint32_t count, const uint32_t *enabled);
// The longest remaining life of the living puffs.
float GrCloudRemoveEmitters(HGrCloud cloud);
void GrCloudSetColours(HGrCloud cloud, uint32_t count, const float *times, const uint32_t *colours);
void GrCloudSetSizes(HGrCloud cloud, uint32_t count, const float *times, const float *sizes);
void GrCloudSetTextureFrames(HGrCloud cloud, uint32_t columns, uint32_t rows, uint32_t firstCell, uint32_t frameCount,
                             float framesPerSecond);
// planes: {normal x, y, z, distance} each.
void GrCloudSetPlanes(HGrCloud cloud, uint32_t count, const float *planes, const uint32_t *responses,
                      const float *frictions);
