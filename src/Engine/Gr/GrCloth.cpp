// Cloth: capes, banners and skirts simulated as particles joined by
// distance constraints. Steps are fixed at 1/30 s (at most one per advance,
// lost time dropped) and drawing interpolates between the last two steps.
// The relaxation and collision loops avoid square roots and divisions
// (table reciprocals, one Newton step from the radius) because they run
// for every constraint, every iteration, every cloth on screen.
#include <cmath>
#include <bit>
#include <cstring>
#include <utility>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Sort.h"
#include "Engine/Gr/GrFxInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

using ClothKind = THandleKind<HGrCloth, GrCloth, kGrTagGeometry>;

// Seconds per step. GrClothAdvanceWith reloads the timer with this amount and OutputVertices
// divides the timer by it, so both must use the same constant for the interpolation factor to stay
// within 0 to 1.
constexpr float kStep = 1.0f / 30.0f;
constexpr uint32_t kMaxTexSets = 4;

// While this is 0, GrClothAdvanceWith returns before touching the cloth, and GetIndexCount and
// GetVertexCount report 0. The particles keep their last positions.
uint32_t gEnabled = 1;
// Scratch of the output, grown to the largest cloth drawn and kept.
CArray<Vec3> gSkinned, gOutPositions, gOutNormals;

Vec3 Lerp(const Vec3 &a, const Vec3 &b, float t) {
    return Vec3Add(a, Vec3MulScalar(Vec3Sub(b, a), t));
}

// ---------------------------------------------------------------------------
// Vertex writers: {position, normal, n x (u, v)}; the back-face writers
// negate the normal.
// ---------------------------------------------------------------------------
struct Writer {
    uint32_t key, texSets, back;
    void (*write)(uint8_t *out, const Vec3 *positions, const Vec3 *normals, const float *tex, uint32_t count);
};

// Writes count vertices back to back, 24 + 8 * N bytes each, so two texture sets take 40 bytes.
// GrCloth::stride is computed by the same formula and must change with it. The copies of 12 bytes
// rely on Vec3 being three packed floats.
template <uint32_t N, bool Back>
void WriteVertices(uint8_t *out, const Vec3 *positions, const Vec3 *normals, const float *tex, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 n = Back ? Vec3MulScalar(normals[i], -1.0f) : normals[i];
        memcpy(out, &positions[i], 12);
        memcpy(out + 12, &n, 12);
        memcpy(out + 24, tex + size_t(i) * 2 * N, 8 * N);
        out += 24 + 8 * N;
    }
}

Writer gWriters[8];
uint32_t gWriterCount = 0;

// The key alone is ambiguous: 2 stands both for two sets on the front and for one set on the back,
// and 4 is shared in the same way. That is why texSets and back are compared as well. Returns null
// if nothing matches, which includes the time before registration.
const Writer *FindWriter(uint32_t texSets, uint32_t back) {
    const uint32_t key = back ? 2 * texSets : texSets;
    for (uint32_t i = 0; i < gWriterCount; ++i)
        if (gWriters[i].key == key && gWriters[i].texSets == texSets && gWriters[i].back == back)
            return &gWriters[i];
    return nullptr;
}

// ---------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------
void SetUpState(GrCloth *c, GrClothState *s, uint32_t vertexCount, const Vec3 *positions, uint32_t indexCount,
                const uint16_t *indices) {
    // Fills a state from scratch, so it can be reused for either level of detail. The free and
    // pinned particles share one array, with the pinned ones occupying the first c->pinnedCount
    // places; every loop over pinned or free particles depends on that order.
    s->vertexCount = vertexCount;
    s->particleCount = vertexCount;
    ArrayTruncate(&s->current, 0);
    ArrayTruncate(&s->previous, 0);
    ArraySetCount(&s->current, vertexCount, 1);
    ArraySetCount(&s->previous, vertexCount, 1);
    ArrayTruncate(&s->indices, 0);
    for (uint32_t i = 0; i < indexCount; ++i)
        ArrayPush(&s->indices, indices[i]);
    // Back faces use a second copy of the vertices, placed after the first, with the winding
    // reversed. With 100 vertices the triangle 0, 1, 2 gains the partner 102, 101, 100. The
    // shifted indices have to fit 16 bits, which leaves room for 32768 vertices in a double-sided
    // cloth.
    if (c->doubleSided)
        for (uint32_t i = 0; i + 2 < indexCount; i += 3) {
            ArrayPush(&s->indices, uint16_t(indices[i + 2] + vertexCount));
            ArrayPush(&s->indices, uint16_t(indices[i + 1] + vertexCount));
            ArrayPush(&s->indices, uint16_t(indices[i] + vertexCount));
        }
    if (vertexCount)
        memcpy(s->current.data, positions, sizeof(Vec3) * vertexCount);
    // Rest positions of the pinned particles are kept apart, because current is overwritten by the
    // simulation while the pins must be mapped from their original place at every step.
    ArrayTruncate(&s->pinnedRest, 0);
    for (uint32_t i = 0; i < c->pinnedCount; ++i)
        ArrayPush(&s->pinnedRest, positions[i]);
    ArraySetCount(&s->pinnedTargets, c->pinnedCount, 1);
    // Equal current and previous positions mean zero velocity in the integration, so the cloth
    // starts at rest.
    if (vertexCount)
        memcpy(s->previous.data, s->current.data, sizeof(Vec3) * vertexCount);
}

// Scales the constraints of all states, not just the selected one, so that a later
// GrClothSelectState finds rest lengths that match c->scale.
void ScaleRestLengths(GrCloth *c, float factor) {
    for (GrClothState &s : c->states)
        for (GrClothConstraint &k : s.constraints)
            k.rest *= factor;
}

// One pass over the constraints, moving both ends of each by half the error. Corrections are
// applied at once, so later constraints see them, and several passes are needed to settle. Pinned
// particles are moved too; GrClothAdvanceWith puts them back after each pass.
void Relax(GrClothState *s) {
    Vec3 *p = s->current.data;
    for (const GrClothConstraint &k : s->constraints) {
        const Vec3 d = Vec3Sub(p[k.second], p[k.first]);
        const float l = k.rest;
        // The length of d is estimated as sum / (2l), one Newton step for the square root starting
        // at l. The estimate is exact when the length equals l, and otherwise too large.
        const float sum = Vec3LengthSq(d) + l * l;
        float rs = sum;
        MathFastRecip(&rs);
        float r2l = 2.0f * l;
        MathFastRecip(&r2l);
        // c approximates one over the length of d, capped at 1 to limit the correction on short
        // constraints. With l = 2 and a length of 3, sum is 13, c is 4/13, the estimate is 3.25
        // and f is about 0.19. Each end moves about 0.58, leaving a length near 1.85. A compressed
        // constraint gives a negative f, which pushes the ends apart.
        float c = rs * 2.0f * l;
        c = c < 1.0f ? c : 1.0f;
        const float f = 0.5f * c * (sum * r2l - l);
        Vec3AddAssign(&p[k.first], Vec3MulScalar(d, f));
        Vec3SubAssign(&p[k.second], Vec3MulScalar(d, f));
    }
}

// Pushes free particles out of every collider, in the order the colliders were added, so a later
// collider can push a particle back into an earlier one. The callback's result is dereferenced at
// once: it must supply a transform for each collider's index.
void Collide(GrCloth *c, GrClothState *s, GrClothTransformFn transformOf, void *context) {
    for (const GrClothCollider &k : c->colliders) {
        const GrTransform &m = *transformOf(context, k.transformIndex);
        const Vec3 point = GrFxMapPoint(m, k.point);
        Vec3 dir = GrFxMapDirection(m, k.direction);
        // The mapped direction is normalised because a transform with scale changes its length,
        // and the plane and cylinder cases below use dot products with it as distances.
        float r = Vec3LengthSq(dir);
        MathFastRsqrt(&r);
        dir = Vec3MulScalar(dir, r);
        const float radius = k.radius * GrMatrixGetMaxScale(&m);
        const float radiusSq = radius * radius;
        // Starts after the pinned particles, which follow their transforms even inside a collider.
        for (uint32_t i = c->pinnedCount; i < s->particleCount; ++i) {
            Vec3 &p = s->current.data[i];
            switch (k.type) {
            case GR_CLOTH_CYLINDER: {
                const Vec3 v = Vec3Sub(p, point);
                const float o = Vec3Dot(v, dir);
                // The cylinder begins at its point and runs on along dir without an end. Particles
                // behind the point are left alone; this break leaves the switch, and the loop goes
                // on with the next particle.
                if (o < 0.0f)
                    break;
                const Vec3 w = Vec3Sub(v, Vec3MulScalar(dir, o));
                const float wSq = Vec3LengthSq(w);
                // w is the offset from the axis. Its length is estimated as in Relax, from the
                // radius, and the particle is moved out along w while keeping its position along
                // the axis.
                if (wSq < radiusSq)
                    p = Vec3Add(Vec3Add(point, Vec3MulScalar(dir, o)),
                                Vec3MulScalar(w, radius / ((radiusSq + wSq) / (2.0f * radius) + 1e-8f)));
                break;
            }
            case GR_CLOTH_PLANE: {
                const float b = Vec3Dot(point, dir);
                const float h = Vec3Dot(p, dir);
                // b - h is the depth below the plane, so adding it along dir puts the particle on
                // the surface. Particles on the side that dir points to are not touched.
                if (h < b)
                    Vec3AddAssign(&p, Vec3MulScalar(dir, b - h));
                break;
            }
            case GR_CLOTH_SPHERE: {
                const Vec3 v = Vec3Sub(p, point);
                const float vSq = Vec3LengthSq(v);
                // The estimate of the distance is never too small, so the particle ends on the
                // surface or a little inside. With radius 2 and distance 1 the estimate is 1.25
                // and the new distance 1.6; the next iteration brings it to about 1.95. A particle
                // exactly at the centre has no direction to leave by and stays.
                if (vSq < radiusSq)
                    p = Vec3Add(point, Vec3MulScalar(v, radius / ((vSq + radiusSq) / (2.0f * radius) + 1e-8f)));
                break;
            }
            default:
                ASSERT(!"GrCloth: bad collider type");
                return;
            }
        }
    }
}

// Swapping first turns the last step's normals into previousNormals without a copy, and
// OutputVertices blends between the two. The array that comes back holds older values, hence the
// clearing before the sums.
void ComputeNormals(GrCloth *c, const GrClothState &s) {
    std::swap(c->normals, c->previousNormals);
    ArraySetCount(&c->normals, s.vertexCount, 0);
    memset(c->normals.data, 0, sizeof(Vec3) * s.vertexCount);
    // The second half of a double-sided index list refers to vertices beyond s.vertexCount, which
    // have no particles here. The normals of the back come from negating those of the front in the
    // writers.
    const uint32_t front = c->doubleSided ? s.indices.count / 2 : s.indices.count;
    const Vec3 *p = s.current.data;
    for (uint32_t i = 0; i + 2 < front; i += 3) {
        const uint16_t a = s.indices.data[i], b = s.indices.data[i + 1], d = s.indices.data[i + 2];
        // The cross product is not normalised, so its length is twice the triangle's area and
        // larger triangles weigh more in a vertex's sum.
        const Vec3 n = Vec3Cross(Vec3Sub(p[b], p[a]), Vec3Sub(p[d], p[a]));
        Vec3AddAssign(&c->normals.data[a], n);
        Vec3AddAssign(&c->normals.data[b], n);
        Vec3AddAssign(&c->normals.data[d], n);
    }
    if (c->flags & GR_CLOTH_NORMALISE)
        for (Vec3 &n : c->normals) {
            const float lengthSq = Vec3LengthSq(n);
            // Approximates one over the square root by halving the float's bit pattern, then
            // refines it once. A squared length of 4 gives y = 0.5 and stays exact; 2 gives 0.75,
            // refined to about 0.706 against the true 0.707. A zero normal gets a large but finite
            // factor and remains zero.
            const float y = std::bit_cast<float>((0xBE800000u - std::bit_cast<uint32_t>(lengthSq)) / 2);
            n = Vec3MulScalar(n, y * (1.47f - 0.47f * y * y * lengthSq));
        }
}

}  // namespace

// ---------------------------------------------------------------------------
// Registry and module state
// ---------------------------------------------------------------------------
void GrClothRegisterWriters() {
    // GrClothCreate calls this for each cloth, so the table is filled once and later calls do
    // nothing. The first field must follow the key rule in FindWriter: the number of sets for a
    // front, twice that for a back.
    if (gWriterCount)
        return;
    gWriters[gWriterCount++] = {1, 1, 0, WriteVertices<1, false>};
    gWriters[gWriterCount++] = {2, 2, 0, WriteVertices<2, false>};
    gWriters[gWriterCount++] = {3, 3, 0, WriteVertices<3, false>};
    gWriters[gWriterCount++] = {4, 4, 0, WriteVertices<4, false>};
    gWriters[gWriterCount++] = {2, 1, 1, WriteVertices<1, true>};
    gWriters[gWriterCount++] = {4, 2, 1, WriteVertices<2, true>};
    gWriters[gWriterCount++] = {6, 3, 1, WriteVertices<3, true>};
    gWriters[gWriterCount++] = {8, 4, 1, WriteVertices<4, true>};
}

void GrClothEnable(uint32_t enabled) {
    gEnabled = enabled;
}

GrCloth::~GrCloth() {
    for (GrClothState &s : states) {
        ArrayDestroy(&s.current);
        ArrayDestroy(&s.previous);
        ArrayDestroy(&s.constraints);
        ArrayDestroy(&s.pinnedRest);
        ArrayDestroy(&s.pinnedTargets);
        ArrayDestroy(&s.indices);
    }
    ArrayDestroy(&normals);
    ArrayDestroy(&previousNormals);
    ArrayDestroy(&colliders);
    ArrayDestroy(&texCoords);
    ArrayDestroy(&mapping);
    ArrayDestroy(&vertexTransforms);
    ArrayDestroy(&rest);
    ArrayDestroy(&weights);
}

GrCloth *GrClothFromHandle(HGrCloth cloth) {
    // The cast yields null when the handle belongs to another kind of dynamic object, and the
    // functions below that take a handle return early on null.
    return dynamic_cast<GrCloth *>(GrIdObjectDeref(kGrIdDynamic, HandleOf(cloth)));
}

HGrCloth GrClothCreate(uint32_t texSets, uint32_t vertexCount, const void *vertices, uint32_t indexCount,
                       const uint16_t *indices, uint32_t pinnedCount, const uint32_t *pinnedTransforms,
                       uint32_t blendGroupCount, const uint32_t *blendCounts, uint32_t transformIndexCount,
                       const uint32_t *transformIndices, uint32_t flags) {
    ASSERT(PropIsInteractive());
    // Model files can name any number of texture sets, but only one to
    // four can be written: refuse the cloth here rather than at its first
    // draw.
    if (texSets == 0 || texSets > kMaxTexSets) {
        LogPrintf(2, "GrClothCreate: %u texture coordinate sets, a cloth needs 1 to 4", texSets);
        return nullptr;
    }
    // The first pinnedCount vertices are the pinned ones, so there cannot be more of them than
    // vertices.
    if (pinnedCount > vertexCount) {
        ASSERT(!"GrCloth: more pinned vertices than vertices");
        return nullptr;
    }
    GrClothRegisterWriters();
    auto *c = new GrCloth;
    GrDynObjectConstructBlend(c, blendGroupCount, blendCounts, transformIndexCount, transformIndices);
    c->doubleSided = flags & GR_CLOTH_DOUBLE_SIDED;
    c->flags = flags;
    c->texSets = texSets;
    // One bit per texture set from bit 8 upwards: two sets give 3 shifted to 0x300, and 0x305 in
    // all. OutputVertices asserts that the caller asks for exactly this format.
    c->format = 0x5u | (((1u << texSets) - 1u) << 8);
    c->stride = 24 + 8 * texSets;
    c->pinnedCount = pinnedCount;

    // The input has no normals, just a position and the texture coordinates, which makes 28 bytes
    // for two sets. It is split into rest and texCoords because the positions are simulated while
    // the coordinates never change.
    const uint32_t inStride = 12 + 8 * texSets;
    const auto *in = static_cast<const uint8_t *>(vertices);
    ArraySetCount(&c->rest, vertexCount, 0);
    ArraySetCount(&c->texCoords, vertexCount * 2 * texSets, 0);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        memcpy(&c->rest.data[i], in + size_t(i) * inStride, 12);
        memcpy(&c->texCoords.data[size_t(i) * 2 * texSets], in + size_t(i) * inStride + 12, 8 * texSets);
    }
    // A blended cloth skins every vertex and needs a transform for each; otherwise the pinned
    // vertices suffice. pinnedTransforms must therefore hold vertexCount entries when
    // GR_CLOTH_BLEND is set.
    const uint32_t listed = (flags & GR_CLOTH_BLEND) ? vertexCount : pinnedCount;
    ArraySetCount(&c->vertexTransforms, listed, 1);
    if (pinnedTransforms && listed)
        memcpy(c->vertexTransforms.data, pinnedTransforms, sizeof(uint32_t) * listed);
    ArraySetCount(&c->normals, vertexCount, 1);
    ArraySetCount(&c->previousNormals, vertexCount, 1);
    SetUpState(c, &c->states[0], vertexCount, c->rest.data, indexCount, indices);
    GrMatrixIdentity(&c->lastRoot);
    GrMatrixIdentity(&c->previousRoot);
    return ClothKind::Create(c, "HGrCloth");
}

void GrClothSetConstraints(HGrCloth cloth, uint32_t state, uint32_t count, const uint16_t *pairs,
                           const float *restLengths) {
    GrCloth *c = GrClothFromHandle(cloth);
    if (!c || state >= c->stateCount)
        return;
    GrClothState &s = c->states[state];
    // Replaces the state's earlier constraints. Pairs naming a particle that does not exist are
    // dropped here, since Relax indexes the particles without a check.
    ArrayTruncate(&s.constraints, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t a = pairs[2 * i], b = pairs[2 * i + 1];
        if (a >= s.particleCount || b >= s.particleCount) {
            ASSERT(!"GrCloth: constraint particle out of range");
            continue;
        }
        ArrayPush(&s.constraints, GrClothConstraint{a, b, restLengths[i]});
    }
    // Sorted by particle pair, so relaxation walks memory in order.
    SortQuick(s.constraints.data, s.constraints.count, [](const GrClothConstraint &x, const GrClothConstraint &y) {
        return x.first != y.first ? x.first < y.first : x.second < y.second;
    });
}

void GrClothAddState(HGrCloth cloth, uint32_t vertexCount, uint32_t indexCount, const uint16_t *indices,
                     const float *weights, const uint16_t *mapping) {
    GrCloth *c = GrClothFromHandle(cloth);
    if (!c)
        return;
    GrClothState &full = c->states[0];
    // A reduced state must keep all pinned vertices, cannot be larger than the full one, and can
    // be added just once.
    if (c->pinnedCount > vertexCount || vertexCount > full.vertexCount || c->stateCount != 1) {
        ASSERT(!"GrCloth: bad reduced state");
        return;
    }
    // The reduced state consists of the first vertexCount particles of the full one. Its positions
    // and pinnedRest are taken from full.current, which holds rest positions until the first
    // advance, so the state has to be added before that.
    SetUpState(c, &c->states[1], vertexCount, full.current.data, indexCount, indices);
    const uint32_t extra = full.vertexCount - vertexCount;
    ArrayTruncate(&c->mapping, 0);
    // Each vertex left out is described by three kept vertices and their weights. With 100
    // vertices reduced to 60 there are 40 mappings, and mapping 0 rebuilds vertex 60.
    for (uint32_t i = 0; i < extra; ++i) {
        GrClothMapping m{};
        for (uint32_t k = 0; k < 3; ++k) {
            m.weight[k] = weights[3 * i + k];
            m.vertex[k] = mapping[3 * i + k];
            ASSERT(m.vertex[k] < vertexCount);
        }
        ArrayPush(&c->mapping, m);
    }
    c->stateCount = 2;
}

void GrClothSelectState(HGrCloth cloth, uint32_t state) {
    GrCloth *c = GrClothFromHandle(cloth);
    if (!c)
        return;
    // A request beyond the available states falls back to the last one, so asking for state 1 on a
    // cloth with no reduced state selects state 0.
    if (state > c->stateCount - 1)
        state = c->stateCount - 1;
    if (state == c->current)
        return;
    ASSERT(state == 0 || c->current == 0);  // the only switches: 0 -> 1 and 1 -> 0
    GrClothState &from = c->states[c->current];
    GrClothState &to = c->states[state];
    // With the timer at zero the next advance that has time to spend takes a step at once, and
    // until then OutputVertices draws the current positions.
    c->timer = 0.0f;
    ArraySetCount(&c->normals, to.vertexCount, 1);
    ArraySetCount(&c->previousNormals, to.vertexCount, 1);
    const uint32_t shared = from.vertexCount < to.vertexCount ? from.vertexCount : to.vertexCount;
    // Copying both the current and the previous positions carries the velocity over, as it exists
    // only in their difference.
    memcpy(to.current.data, from.current.data, sizeof(Vec3) * shared);
    memcpy(to.previous.data, from.previous.data, sizeof(Vec3) * shared);
    // Returning to the full state rebuilds the vertices that were not simulated. They get the same
    // position in both arrays and so begin without velocity of their own.
    if (state == 0) {
        const Vec3 *p = from.current.data;
        for (uint32_t i = 0; i < c->mapping.count; ++i) {
            const GrClothMapping &m = c->mapping.data[i];
            const Vec3 q = Vec3Add(Vec3Add(Vec3MulScalar(p[m.vertex[0]], m.weight[0]),
                                           Vec3MulScalar(p[m.vertex[1]], m.weight[1])),
                                   Vec3MulScalar(p[m.vertex[2]], m.weight[2]));
            to.current.data[shared + i] = q;
            to.previous.data[shared + i] = q;
        }
    }
    c->current = state;
}

void GrClothSetVertexWeights(HGrCloth cloth, uint32_t count, const float *weights) {
    GrCloth *c = GrClothFromHandle(cloth);
    if (!c)
        return;
    // Weights cover the free vertices of the full state: 10 pinned out of 100 need 90 weights. In
    // OutputVertices a weight of 0 keeps the simulated position and 1 the skinned one.
    if (count != c->states[0].vertexCount - c->pinnedCount) {
        ASSERT(!"GrCloth: one weight per free vertex");
        return;
    }
    ArraySetCount(&c->weights, count, 0);
    if (count)
        memcpy(c->weights.data, weights, sizeof(float) * count);
    // The flag also calls for a transform per vertex, which GrClothCreate stores just when
    // GR_CLOTH_BLEND was among its flags.
    c->flags |= GR_CLOTH_BLEND;
}

void GrClothAddCollider(HGrCloth cloth, uint32_t type, uint32_t transformIndex, const float point[3],
                        const float direction[3], float radius) {
    GrCloth *c = GrClothFromHandle(cloth);
    if (!c)
        return;
    // Point, direction and radius stay in the space of the collider's transform, and Collide maps
    // them anew in every iteration. The direction may have any length above zero.
    ArrayPush(&c->colliders, GrClothCollider{type, transformIndex, {point[0], point[1], point[2]},
                                             {direction[0], direction[1], direction[2]}, radius});
}

// Takes at most one step: follow the root, integrate, then alternate constraints, collisions and
// pins. Particles live in the space of the part's transforms after the first step, not in the
// cloth's own. Errors return early, before the integration.
void GrClothAdvanceWith(GrCloth *c, uint32_t iterations, float elapsed, uint32_t userValue,
                        const GrTransform *part, uint32_t count, GrClothTransformFn colliderTransform,
                        void *context, const Vec3 &acceleration, float dragTime) {
    if (!gEnabled || (elapsed < 1e-8f && !c->resetPending))
        return;
    // The timer holds the time left until the next step. From 0.010 s, a frame of 0.016 s brings
    // it to -0.006, a step is taken and it becomes about 0.027; the next such frame takes no step.
    c->timer -= elapsed;
    if (c->timer > 0.0f)
        return;
    c->timer += kStep;
    if (c->timer < 0.0f)
        c->timer = 0.0f;
    // dragTime is a divisor further down.
    if (dragTime == 0.0f)
        dragTime = 1e-8f;

    c->userValue = userValue;
    if (c->vertexTransforms.count == 0 && c->transformIndices.count == 0) {
        ASSERT(!"GrCloth: no transform index");
        return;
    }
    // The root is the transform of vertex 0, or the part's first transform when the vertices list
    // none.
    const uint32_t rootIndex = c->vertexTransforms.count ? c->vertexTransforms.data[0] : 0;
    if (rootIndex >= count) {
        ASSERT(!"GrCloth: root transform outside the part's transforms");
        return;
    }
    const GrTransform &root = part[rootIndex];
    GrClothState &s = c->states[c->current];

    bool jumped = false;
    // The first step moves the particles from model space to where the root stands. Both arrays
    // are mapped, so the jump does not count as velocity, and the rest lengths take on the root's
    // scale.
    if (c->resetPending) {
        c->lastRoot = root;
        c->previousRoot = root;
        c->scale = GrMatrixGetMaxScale(&root);
        if (c->scale != 1.0f)
            ScaleRestLengths(c, c->scale);
        for (uint32_t i = 0; i < s.particleCount; ++i) {
            s.current.data[i] = GrFxMapPoint(root, s.current.data[i]);
            s.previous.data[i] = GrFxMapPoint(root, s.previous.data[i]);
        }
        c->resetPending = 0;
        jumped = true;
    }
    const Vec3 delta = Vec3Sub(GrFxTranslation(root), GrFxTranslation(c->lastRoot));
    // A root that moved more than 40 units in a step (1600 is the square) is taken as displaced
    // rather than moving. The whole cloth is carried along unchanged instead of being dragged
    // behind.
    if (Vec3LengthSq(delta) > 1600.0f) {
        for (uint32_t i = 0; i < s.particleCount; ++i) {
            Vec3AddAssign(&s.current.data[i], delta);
            Vec3AddAssign(&s.previous.data[i], delta);
        }
        jumped = true;
    }
    // After a jump both roots are the same, so drawing does not sweep the cloth across the gap.
    c->previousRoot = jumped ? root : c->lastRoot;
    c->lastRoot = root;

    const float newScale = GrMatrixGetMaxScale(&root);
    // Rest lengths already contain the old scale, so only the ratio is applied: going from 2 to 3
    // multiplies them by 1.5.
    if (std::fabs(newScale - c->scale) > 1e-8f) {
        ScaleRestLengths(c, newScale / c->scale);
        c->scale = newScale;
    }

    Vec3 a = acceleration;
    float d = Vec3LengthSq(Vec3Sub(GrFxTranslation(c->lastRoot), GrFxTranslation(c->previousRoot)));
    if (d > 0.0f)
        MathFastSqrt(&d);
    // The lengths cancel, leaving delta / (kStep * dragTime): the root's velocity, divided by
    // dragTime and turned against the motion. A move of 0.1 with a dragTime of 0.5 gives 6 units
    // per second squared. A smaller dragTime makes the cloth trail more.
    if (d > 1e-8f && !jumped)
        Vec3SubAssign(&a, Vec3MulScalar(delta, (1.0f / d) * (d / kStep) / dragTime));

    if (c->vertexTransforms.count < c->pinnedCount) {
        ASSERT(!"GrCloth: pinned vertices without transforms");
        return;
    }
    const Vec3 kick = Vec3MulScalar(a, kStep * kStep);
    for (uint32_t i = 0; i < s.particleCount; ++i) {
        Vec3 &p = s.previous.data[i];
        const Vec3 &q = s.current.data[i];
        // Verlet integration: twice the current position minus the previous one, plus acceleration
        // times the step squared. The result overwrites previous, and the swap below then makes it
        // current, leaving the old current as previous.
        p = Vec3Add(Vec3Sub(Vec3MulScalar(q, 2.0f), p), kick);
    }
    std::swap(s.current, s.previous);

    // Targets are worked out once per step because the transforms do not change between
    // iterations. An index outside the part's transforms falls back to the root.
    for (uint32_t i = 0; i < c->pinnedCount; ++i) {
        const uint32_t t = c->vertexTransforms.data[i];
        ASSERT(t < count);
        s.pinnedTargets.data[i] = GrFxMapPoint(part[t < count ? t : rootIndex], s.pinnedRest.data[i]);
    }
    for (uint32_t n = 0; n < iterations; ++n) {
        Relax(&s);
        Collide(c, &s, colliderTransform, context);
        // Pins come last in each iteration to undo what Relax did to them, so the step ends with
        // them exactly on their transforms. With zero iterations they are not applied.
        if (c->pinnedCount)
            memcpy(s.current.data, s.pinnedTargets.data, sizeof(Vec3) * c->pinnedCount);
    }
    // Drops the velocity gained in a step with a jump, and leaves nothing to interpolate.
    if (jumped && s.particleCount)
        memcpy(s.previous.data, s.current.data, sizeof(Vec3) * s.particleCount);

    // Bounds in the root's own space.
    if (s.particleCount) {
        Vec3 lo = s.current.data[0], hi = lo;
        for (uint32_t i = 1; i < s.particleCount; ++i) {
            const Vec3 &p = s.current.data[i];
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
        GrDynObjectSetBounds(c, GrFxToLocal(c->lastRoot, lo), GrFxToLocal(c->lastRoot, hi));
    }
    ComputeNormals(c, s);
}

void GrClothAdvance(HGrCloth cloth, uint32_t iterations, float elapsed, HGrModel model, uint32_t part,
                    const float acceleration[3], float dragTime) {
    GrCloth *c = GrClothFromHandle(cloth);
    CGrModel *m = GrModelFromHandle(model);
    if (!c || !m)
        return;
    // The same test as in GrClothAdvanceWith, made early to avoid fetching the model's transforms
    // for nothing.
    if (!gEnabled || (elapsed < 1e-8f && !c->resetPending))
        return;
    uint32_t count = 0;
    const GrTransform *transforms = nullptr;
    GrModelGetTransforms(m, part, &count, &transforms);
    GrClothAdvanceWith(
        c, iterations, elapsed, GrModelGetUserValue(m), transforms, count,
        [](void *context, uint32_t index) -> const GrTransform * {
            return GrModelGetTransform(static_cast<CGrModel *>(context), index);
        },
        m, {acceleration[0], acceleration[1], acceleration[2]}, dragTime);
}

uint32_t GrCloth::GetIndexCount() {
    return gEnabled ? states[current].indices.count : 0;
}

uint32_t GrCloth::GetVertexCount() {
    if (!gEnabled)
        return 0;
    // The stored indices already include the back faces, but the back vertices exist just in the
    // output, so the count is doubled here and not in GetIndexCount.
    return states[current].vertexCount * (doubleSided ? 2 : 1);
}

void GrCloth::OutputVertices(uint32_t vertexCount, void *vertices, GrFvf outFormat, uint32_t indexCount,
                             uint16_t *outIndices, const GrTransform *matrices, const GrTransform *,
                             uint32_t *transformed, uint32_t) {
    const GrClothState &s = states[current];
    ASSERT(outFormat == format);
    ASSERT(indexCount == s.indices.count);
    ASSERT(vertexCount == GetVertexCount());
    ASSERT(s.vertexCount <= rest.count);
    ASSERT(s.vertexCount == normals.count && s.vertexCount == previousNormals.count);
    *transformed = 1;

    // Where the root stood at the drawn moment, between the last two steps.
    const float t = 1.0f - timer / kStep;
    GrTransform r;
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t j = 0; j < 4; ++j)
            r.m[i][j] = previousRoot.m[i][j] + t * (lastRoot.m[i][j] - previousRoot.m[i][j]);
    r.flags = previousRoot.flags | lastRoot.flags;
    // Undoing the interpolated root and applying matrices[0] carries the simulated points along
    // with the transform being drawn, even in frames that took no step.
    GrMatrixInvert(&r);
    GrTransform toNow;
    GrMatrixMultiply(&toNow, &matrices[0], &r);

    const uint32_t n = s.vertexCount;
    ArrayGrow(&gSkinned, n, gSkinned.count > n ? gSkinned.count : n);
    ArrayGrow(&gOutPositions, n, gOutPositions.count > n ? gOutPositions.count : n);
    ArrayGrow(&gOutNormals, n, gOutNormals.count > n ? gOutNormals.count : n);
    const bool blend = (flags & GR_CLOTH_BLEND) != 0;
    // Pinned vertices are skinned directly from this frame's matrices, so they do not lag behind
    // the model between steps.
    for (uint32_t i = 0; i < pinnedCount && i < n; ++i) {
        gSkinned.data[i] = GrFxMapPoint(matrices[vertexTransforms.data[i]], rest.data[i]);
        gOutPositions.data[i] = gSkinned.data[i];
    }
    if (blend) {
        ASSERT(vertexTransforms.count >= n);
        ASSERT(weights.count == states[0].vertexCount - pinnedCount);
    }
    for (uint32_t i = pinnedCount; i < n; ++i) {
        const Vec3 sim = GrFxMapPoint(toNow, Lerp(s.previous.data[i], s.current.data[i], t));
        if (blend && i < vertexTransforms.count && i - pinnedCount < weights.count) {
            gSkinned.data[i] = GrFxMapPoint(matrices[vertexTransforms.data[i]], rest.data[i]);
            gOutPositions.data[i] = Lerp(sim, gSkinned.data[i], weights.data[i - pinnedCount]);
        } else {
            gOutPositions.data[i] = sim;
        }
    }
    for (uint32_t i = 0; i < n; ++i)
        gOutNormals.data[i] = GrFxMapDirection(
            toNow, current == 0 ? Lerp(previousNormals.data[i], normals.data[i], t) : normals.data[i]);

    const Writer *front = FindWriter(texSets, 0);
    ASSERT(front);
    if (!front)
        return;
    auto *out = static_cast<uint8_t *>(vertices);
    front->write(out, gOutPositions.data, gOutNormals.data, texCoords.data, n);
    if (doubleSided) {
        const Writer *back = FindWriter(texSets, 1);
        ASSERT(back);
        // The back copy starts right after the n front vertices, which is what the offset added to
        // the indices in SetUpState expects.
        if (back)
            back->write(out + size_t(n) * stride, gOutPositions.data, gOutNormals.data, texCoords.data, n);
    }
    if (indexCount)
        memcpy(outIndices, s.indices.data, sizeof(uint16_t) * indexCount);
}
