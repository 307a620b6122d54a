// Cloud particle systems: smoke, dust, sparks and spray. Emitters on model
// transforms spawn puffs at fixed intervals along the path the emitter
// travelled during the frame (each puff already advanced by its share of
// the frame, so spawning looks continuous at any frame rate); puffs move
// under acceleration, force and drag, may hit planes, and take colour and
// size from tables over their age.
#include <cmath>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Sort.h"
#include "Engine/Gr/GrFxInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

using CloudKind = THandleKind<HGrCloud, GrCloud, kGrTagGeometry>;

// Upper limit for the colour and size tables, whatever the lifetime. See TableLength.
constexpr uint32_t kMaxTable = 256;
// Limits the memory set aside per emitter in GrCloudAddEmitter. It does not limit the number of
// puffs, as the array still grows when more are spawned.
constexpr uint32_t kMaxReservePerEmitter = 128;

uint64_t gPuffStatistic = 0;
// Position-and-normal vertices of the model part a type 2 emitter spawns on.
CArray<uint8_t> gModelVertices;
// Zero means there is no surface to spawn on, and a model emitter then uses its own position.
// RunEmitter sets or clears it before spawning, so vertices from one emitter are not used by the
// next.
uint32_t gModelVertexCount = 0;

// Turns a pair of limits into a minimum and a span, so 2 and 5 become 2 and 3. The upper limit is
// minimum + span, as in MaxLife.
GrRange Range(const float r[2]) {
    ASSERT(r[0] <= r[1]);
    return {r[0], r[1] - r[0]};
}
float Draw(const GrRange &r) {
    return GrRandRange(r.minimum, r.span);
}
// Removes the part of v that lies along n. This holds for an n of unit length, so plane normals
// have to be normalised by the caller.
Vec3 RemoveAlong(const Vec3 &v, const Vec3 &n) {
    return Vec3Sub(v, Vec3MulScalar(n, Vec3Dot(v, n)));
}
float MaxLife(const GrCloud *c) {
    return c->lifetime.minimum + c->lifetime.span;
}

struct Extent {
    Vec3 lo, hi;
};

// Kills puff i by moving the last puff (already advanced) into its slot.
void Kill(GrCloud *c, uint32_t i) {
    c->puffs.data[i] = c->puffs.data[c->puffs.count - 1];
    ArrayTruncate(&c->puffs, c->puffs.count - 1);
}

// Advances the puffs from index from to the end by t seconds and widens the box e. GrCloudUpdate
// passes 0 for all of them; Spawn passes the last index to move just the puff it has added.
void Advance(GrCloud *c, uint32_t from, float t, Extent *e) {
    // The box starts from a real point because the test at the end of the loop raises hi only for
    // values that did not lower lo.
    if (from == 0 && c->puffs.count)
        e->lo = e->hi = c->puffs.data[0].position;
    // Runs backwards so that the puff Kill moves into a freed slot has been dealt with already.
    // Going forwards would skip it.
    for (uint32_t i = c->puffs.count; i-- > from;) {
        GrCloudPuff &p = c->puffs.data[i];
        p.age += t;
        if (p.age > p.lifetime) {
            Kill(c, i);
            continue;
        }
        const Vec3 oldPosition = p.position;
        Vec3 oldVelocity = p.velocity;
        // Drag is an acceleration against the velocity. With velocity 10, drag 0.5, no other
        // acceleration and t = 0.1, the change is -0.5: the puff moves 0.975, using the mean of
        // both velocities, and ends at 9.5.
        const Vec3 a = Vec3Sub(p.acceleration, Vec3MulScalar(p.velocity, c->drag));
        const Vec3 dv = Vec3MulScalar(a, t);
        Vec3AddAssign(&p.position, Vec3MulScalar(Vec3Add(p.velocity, Vec3MulScalar(dv, 0.5f)), t));
        Vec3AddAssign(&p.velocity, dv);

        bool dead = false;
        for (const GrCloudPlane &plane : c->planes) {
            const float before = Vec3Dot(plane.normal, oldPosition) + plane.distance;
            const float after = Vec3Dot(plane.normal, p.position) + plane.distance;
            // A plane acts just on a puff that passes from its positive side to the surface or
            // beyond. One that starts on or behind the plane moves freely. Writing the test as a
            // negation also skips a distance that is not a number.
            if (!(before > 0.0f) || after > 0.0f)
                continue;
            if (plane.response == GR_CLOUD_KILL) {
                // The puff is removed after the loop over the planes, since Kill would put another
                // puff into the slot that p refers to.
                dead = true;
                break;
            }
            // f is the share of the step before the hit: a distance of 3 before and -1 after gives
            // 0.75. Position and velocity are then set to their values at that moment.
            const float f = before / (before - after);
            p.position = Vec3Add(Vec3MulScalar(oldPosition, 1.0f - f), Vec3MulScalar(p.position, f));
            p.velocity = Vec3Add(Vec3MulScalar(oldVelocity, 1.0f - f), Vec3MulScalar(p.velocity, f));
            if (Vec3Dot(plane.normal, Vec3Add(p.position, p.velocity)) + plane.distance > 0.0f) {
                p.velocity = RemoveAlong(p.velocity, plane.normal);
                oldVelocity = RemoveAlong(oldVelocity, plane.normal);
                p.acceleration = RemoveAlong(p.acceleration, plane.normal);
            }
            switch (plane.response) {
            case GR_CLOUD_BOUNCE:
                // Mirrors the velocity at the plane: with a normal of (0, 0, 1), a velocity of (1,
                // 0, -3) becomes (1, 0, 3).
                p.velocity = Vec3Sub(p.velocity, Vec3MulScalar(plane.normal, 2.0f * Vec3Dot(p.velocity, plane.normal)));
                oldVelocity =
                    Vec3Sub(oldVelocity, Vec3MulScalar(plane.normal, 2.0f * Vec3Dot(oldVelocity, plane.normal)));
                break;
            case GR_CLOUD_SLIDE:
                break;
            case GR_CLOUD_STICK:
                // With neither velocity nor acceleration left the puff rests at the point of
                // contact until its lifetime ends. The continue goes on to the next plane and
                // skips friction and the remaining movement.
                p.acceleration = p.velocity = oldVelocity = {0.0f, 0.0f, 0.0f};
                continue;
            default:
                ASSERT(!"GrCloud: bad plane response");
                continue;
            }
            // Friction is the share of the velocity lost at the hit: 0 keeps it all, 1 stops the
            // puff.
            p.velocity = Vec3MulScalar(p.velocity, 1.0f - plane.friction);
            oldVelocity = Vec3MulScalar(oldVelocity, 1.0f - plane.friction);
            // Spends the rest of the step at the new velocity. With f = 0.75 and t = 0.04 that is
            // the last 0.01 s.
            Vec3AddAssign(&p.position, Vec3MulScalar(p.velocity, (1.0f - f) * t));
        }
        if (dead) {
            Kill(c, i);
            continue;
        }
        const Vec3 &q = p.position;
        float *lo = &e->lo.x, *hi = &e->hi.x;
        const float *v = &q.x;
        for (uint32_t k = 0; k < 3; ++k) {
            if (v[k] < lo[k])
                lo[k] = v[k];
            else if (v[k] > hi[k])
                hi[k] = v[k];
        }
    }
}

void LoadModelVertices(GrCloudEmitter *em) {
    // Cleared first, so that each early return below leaves no vertices and Spawn falls back to
    // the emitter's position.
    gModelVertexCount = 0;
    // One part is picked at random for each run of the emitter, so all puffs of that run share it.
    // partCount must not be zero here; RunEmitter checks it.
    const uint32_t k = GrRand() % em->partCount;
    uint32_t count = 0;
    const GrTransform *transforms = nullptr;
    GrModelGetTransforms(em->model, k, &count, &transforms);
    auto *geoset = dynamic_cast<GrGeoset *>(GrModelGetPartGeometry(em->model, k));
    if (!geoset)
        return;
    uint32_t n = 0, format = 0;
    const void *vertices = nullptr;
    DdiGeosetVertexData(GrGeosetGetVertexId(geoset), &n, &vertices, &format);
    if (!n || !vertices)
        return;
    constexpr GrFvf kPositionNormal = GR_FVF_POSITION | GR_FVF_NORMAL;
    // 24 bytes per vertex, three floats of position and three of normal. Spawn steps through them
    // as six floats.
    ArrayGrow(&gModelVertices, n * 24, n * 24);
    GrFvfConvertVertices(gModelVertices.data, kPositionNormal, vertices, format, n, transforms);
    gModelVertexCount = n;
}

// Adds one puff and moves it on by age, the time since its birth within this frame. pathVelocity
// is the slope of the emitter's path per whole frame, not per second, which is why it is divided
// by dt below.
void Spawn(GrCloud *c, GrCloudEmitter *em, const Vec3 &position, const Vec3 &pathVelocity, float dt, float age,
           Extent *e) {
    Vec3 offset{0.0f, 0.0f, 0.0f};
    Vec3 p = position;
    const GrRange &r = em->spawnRadius;
    const Vec3 x = GrFxRow(em->transform, 0), y = GrFxRow(em->transform, 1);
    switch (em->type) {
    case GR_CLOUD_RING:
        // An empty range leaves the offset at zero, and the puff starts at the emitter itself.
        if (!r.Empty()) {
            const float radius = Draw(r);
            const float angle = GrRandFraction() * 6.28318530718f;
            // The offset is built from the first two rows of the emitter's transform, so the ring
            // turns with the emitter.
            offset = Vec3Add(Vec3MulScalar(x, radius * std::cos(angle)), Vec3MulScalar(y, radius * std::sin(angle)));
        }
        break;
    case GR_CLOUD_LINE:
        if (!r.Empty())
            offset = Vec3MulScalar(x, Draw(r));
        break;
    case GR_CLOUD_MODEL:
        if (gModelVertexCount) {
            const auto *v = reinterpret_cast<const float *>(gModelVertices.data) + 6 * (GrRand() % gModelVertexCount);
            p = {v[0], v[1], v[2]};
            offset = GrRandomInHemisphere(r.minimum, r.span, {v[3], v[4], v[5]});
        }
        break;
    case GR_CLOUD_RECTANGLE:
        if (!r.Empty()) {
            // For a rectangle the pair is not a range but two half sizes: the upper value along x
            // and the lower along y. With 2 and 5, puffs appear from -5 to 5 along x and from -2
            // to 2 along y.
            const float k1 = (GrRandFraction() - 0.5f) * 2.0f;
            const float k2 = (GrRandFraction() - 0.5f) * 2.0f;
            offset = Vec3Add(Vec3MulScalar(x, (r.minimum + r.span) * k1), Vec3MulScalar(y, r.minimum * k2));
        }
        break;
    case GR_CLOUD_BALL:
        offset = GrRandomInShape(r.minimum, r.span);
        break;
    default:
        ASSERT(!"GrCloud: bad emitter type");
        return;
    }
    GrCloudPuff puff{};
    puff.position = Vec3Add(p, offset);
    puff.velocity = em->velocity;
    if (!em->inherit.Empty()) {
        Vec3 v = Vec3MulScalar(pathVelocity, Draw(em->inherit));
        Vec3AddAssign(&puff.velocity, Vec3DivAssign(&v, dt));
    }
    if (!em->radialSpeed.Empty())
        Vec3AddAssign(&puff.velocity, Vec3MulScalar(offset, Draw(em->radialSpeed)));
    if (!em->randomVelocity.Empty())
        Vec3AddAssign(&puff.velocity, GrRandomInShape(em->randomVelocity.minimum, em->randomVelocity.span));
    // GrCloudAddEmitter refuses a mass of zero or less, which keeps this division valid.
    puff.inverseMass = 1.0f / Draw(em->mass);
    puff.lifetime = Draw(c->lifetime);
    // The force is divided by the mass while the acceleration is the same for all puffs. Both are
    // fixed at birth, so the sum is stored in the puff.
    puff.acceleration = Vec3Add(Vec3MulScalar(c->force, puff.inverseMass), c->acceleration);
    // One of 16 rotations, used by OutputVertices for flat puffs.
    puff.variant = GrRand() & 15;
    ArrayPush(&c->puffs, puff);
    // The new puff is the last in the array, so Advance touches no other. If age exceeds its
    // lifetime it is removed again right here.
    Advance(c, c->puffs.count - 1, age, e);
}

void RunEmitter(GrCloud *c, GrCloudEmitter *em, float dt, Extent *e) {
    // No puff is due yet, so the time is added up and no path is worked out.
    if (em->timer + dt < em->interval) {
        em->timer += dt;
        return;
    }
    const Vec3 next = GrFxTranslation(em->transform);
    Vec3 velocity = Vec3Sub(next, em->previousPosition);
    Vec3DivAssign(&velocity, dt);
    if (em->type == GR_CLOUD_MODEL && em->model && em->partCount)
        LoadModelVertices(em);
    else
        gModelVertexCount = 0;

    // The Hermite cubic from the last position to this one.
    const Vec3 p0 = em->previousPosition, t0 = Vec3MulScalar(em->previousVelocity, dt);
    // Tangents are velocities multiplied by dt, because the curve's parameter runs from 0 to 1
    // over the frame. At 1 the terms add up to next, so successive frames join without a gap.
    const Vec3 t1 = Vec3MulScalar(velocity, dt);
    const Vec3 c1 = t0;
    const Vec3 c2 = Vec3Sub(Vec3Sub(Vec3MulScalar(Vec3Sub(next, p0), 3.0f), Vec3MulScalar(t0, 2.0f)), t1);
    const Vec3 c3 = Vec3Add(Vec3Add(Vec3MulScalar(Vec3Sub(p0, next), 2.0f), t0), t1);

    em->timer += dt;
    em->timer = GrSkipDeadIntervals(em->timer, MaxLife(c), em->interval);
    // After the subtraction the timer is the age the puff will have at the end of the frame, and s
    // is its birth as a share of the frame. With dt = 0.1, an interval of 0.04 and 0.13 on the
    // timer, puffs are born at s = 0.1, 0.5 and 0.9, and 0.01 is carried over.
    while (em->timer >= em->interval) {
        em->timer -= em->interval;
        const float s = (dt - em->timer) / dt;
        const Vec3 at = Vec3Add(p0, Vec3MulScalar(Vec3Add(c1, Vec3MulScalar(Vec3Add(c2, Vec3MulScalar(c3, s)), s)), s));
        const Vec3 slope =
            Vec3Add(c1, Vec3MulScalar(Vec3Add(Vec3MulScalar(c2, 2.0f), Vec3MulScalar(c3, 3.0f * s)), s));
        Spawn(c, em, at, slope, dt, em->timer, e);
    }
    em->previousPosition = next;
    em->previousVelocity = velocity;
}

// Clearing the pointer keeps a second call from releasing the same reference again.
void ReleaseModel(GrCloudEmitter *em) {
    if (em->model)
        em->model->Release();
    em->model = nullptr;
}

uint32_t TableLength(const GrCloud *c) {
    // Capped before rounding: a lifetime of days would be past the fast
    // rounding's range, and the table is full long before.
    const float entries = MaxLife(c) * 60.0f;
    // Sixty entries per second of the longest lifetime, plus one for the end: 2 s give 121
    // entries, 5 s reach the limit of 256. The length depends on the lifetime alone, so the colour
    // and size tables of a cloud agree and can share one index.
    return entries < float(kMaxTable - 1) ? MathFloorToUint(entries) + 1 : kMaxTable;
}

// Accepts a null cloud, so callers can pass the result of GrCloudFromHandle straight in, and a
// result other than null proves that the cloud exists. The UINT32_MAX of a failed
// GrCloudAddEmitter is out of range as well.
GrCloudEmitter *EmitterAt(GrCloud *c, uint32_t index) {
    if (!c || index >= c->emitters.count)
        return nullptr;
    return &c->emitters.data[index];
}

}  // namespace

GrCloud::~GrCloud() {
    for (GrCloudEmitter &e : emitters)
        ReleaseModel(&e);
    if (geometry)
        geometry->Release();
    // The frames belong to this cloud alone, unlike the geometry and the models, which are shared
    // and lose just one reference.
    delete frames;
}

GrCloud *GrCloudFromHandle(HGrCloud cloud) {
    return dynamic_cast<GrCloud *>(GrIdObjectDeref(kGrIdDynamic, HandleOf(cloud)));
}

uint64_t GrCloudPuffStatistic() {
    return gPuffStatistic;
}

HGrCloud GrCloudCreate(uint32_t transformIndex, const float force[3], float puffSize, const float acceleration[3],
                       float drag, const float lifetime[2], float fraction, HHandle geometry, uint32_t flags) {
    GrIdObject *g = geometry ? static_cast<GrIdObject *>(HandleGetObject(geometry, kGrTagGeometry)) : nullptr;
    if (!g && fraction != 0.0f) {
        ASSERT(!"GrCloud: a creation fraction needs a geometry object");
        return nullptr;
    }
    // The lower limit must be above zero because MaxLife is used as a divisor for the table rate.
    // The negated test turns down a value that is not a number too.
    if (!(lifetime[0] > 0.0f)) {
        ASSERT(!"GrCloud: puff lifetime must be above 0");
        return nullptr;
    }
    ASSERT(PropIsInteractive());
    auto *c = new GrCloud;
    GrDynObjectConstruct(c, transformIndex);
    c->force = {force[0], force[1], force[2]};
    c->acceleration = {acceleration[0], acceleration[1], acceleration[2]};
    c->drag = drag;
    c->lifetime = Range(lifetime);
    c->fraction = g ? MathRoundToUint(fraction * 32767.0f) : 0;
    if (g) {
        // Matched by the Release in the destructor.
        g->AddRef();
        c->geometry = g;
    }
    // OutputVertices looks at the flat flag just inside its quad branch, so flat puffs have to be
    // quads.
    c->flags = (flags & GR_CLOUD_FLAT) ? flags | GR_CLOUD_QUADS : flags;
    c->puffSize = puffSize;
    // The colour table must not be empty: OutputVertices computes colours.count - 1, and
    // GrCloudSetSizes reads the first entry.
    ArrayPush(&c->colours, 0xFFFFFFFFu);
    return CloudKind::Create(c, "HGrCloud");
}

uint32_t GrCloudAddEmitter(HGrCloud cloud, uint32_t type, float interval, const float spawnRadius[2],
                           const float velocity[3], const float inherit[2], const float radialSpeed[2],
                           const float randomVelocity[2], const float mass[2]) {
    GrCloud *c = GrCloudFromHandle(cloud);
    if (!c)
        return UINT32_MAX;
    // The interval has to be positive, or the loop in RunEmitter would not end. Failure is
    // reported as UINT32_MAX, since 0 is a valid index.
    if (type > GR_CLOUD_BALL || !(interval > 0.0f) || !(mass[0] > 0.0f)) {
        ASSERT(!"GrCloud: bad emitter");
        return UINT32_MAX;
    }
    GrCloudEmitter e{};
    e.type = type;
    e.interval = interval;
    // A timer that starts full makes the emitter spawn its first puff on its first run, at the
    // start of the path.
    e.timer = interval;
    e.spawnRadius = Range(spawnRadius);
    e.velocity = {velocity[0], velocity[1], velocity[2]};
    e.inherit = Range(inherit);
    e.radialSpeed = Range(radialSpeed);
    e.randomVelocity = Range(randomVelocity);
    e.mass = Range(mass);
    GrMatrixIdentity(&e.transform);
    const uint32_t index = ArrayPush(&c->emitters, e) - 1;
    // Room for what the emitters can keep alive at once, so steady spawning
    // does not reallocate.
    uint32_t reserve = c->puffs.count;
    for (const GrCloudEmitter &em : c->emitters) {
        // Longest lifetime over interval is how many puffs of one emitter can be alive together: 2
        // s at one every 0.5 s give 4, and one more is added for rounding. The cap is compared as
        // a float, before the conversion.
        const float alive = MaxLife(c) / em.interval;
        const uint32_t n = alive < float(kMaxReservePerEmitter) ? MathFloorToUint(alive) + 1 : kMaxReservePerEmitter;
        reserve += n < kMaxReservePerEmitter ? n : kMaxReservePerEmitter;
    }
    ArrayGrow(&c->puffs, reserve, c->puffs.count);
    return index;
}

void GrCloudSetEmitterTransform(HGrCloud cloud, uint32_t emitter) {
    GrCloud *c = GrCloudFromHandle(cloud);
    GrCloudEmitter *e = EmitterAt(c, emitter);
    if (!e)
        return;
    // Copies the top of the model matrix stack, so the caller has to set up that stack before the
    // call, and again whenever the emitter moves.
    e->transform = *GrTransGetTop(GR_TRANS_MODEL);
    // Before the first update there is no earlier position. Starting from the present one keeps
    // the first path from running from the origin to the emitter.
    if (!c->updated)
        e->previousPosition = GrFxTranslation(e->transform);
}

void GrCloudSetEmitterModel(HGrCloud cloud, uint32_t emitter, HGrModel model, uint32_t partCount,
                            const uint32_t *parts) {
    GrCloud *c = GrCloudFromHandle(cloud);
    CGrModel *m = model ? GrModelFromHandle(model) : nullptr;
    if ((model && !m) || emitter == UINT32_MAX || !partCount || !parts) {
        ASSERT(!"GrCloud: bad emitter model");
        return;
    }
    GrCloudEmitter *e = EmitterAt(c, emitter);
    if (!e)
        return;
    // The new reference is taken before the old one is released, so setting the same model again
    // cannot destroy it in between. A null model just releases the old one.
    if (m)
        m->AddRef();
    ReleaseModel(e);
    e->model = m;
    e->partCount = partCount;
}

uint32_t GrCloudUpdate(HGrCloud cloud, const void *, float elapsed, uint32_t count, const uint32_t *enabled) {
    GrCloud *c = GrCloudFromHandle(cloud);
    if (!c)
        return 0;
    c->updated = 1;
    gPuffStatistic += c->puffs.count;
    // A frame without time would lead to a division by zero in RunEmitter. The result still tells
    // whether puffs are left.
    if (elapsed == 0.0f)
        return c->puffs.count ? 1u : 0u;
    const float inf = INFINITY;
    Extent e{{inf, inf, inf}, {-inf, -inf, -inf}};
    // Existing puffs move before the emitters run. New ones are advanced inside Spawn, and the
    // other order would move them twice.
    Advance(c, 0, elapsed, &e);
    // enabled needs one entry for each emitter visited, which is the smaller of count and the
    // number of emitters.
    const uint32_t n = count < c->emitters.count ? count : c->emitters.count;
    for (uint32_t i = n; i-- > 0;)
        if (enabled[i])
            RunEmitter(c, &c->emitters.data[i], elapsed, &e);
    const float *v[2] = {&e.lo.x, &e.hi.x};
    // With no puffs the box keeps its infinite limits, and a puff that has flown off makes it
    // huge. In both cases the bounds are cleared instead of being set to useless values.
    bool usable = true;
    for (const float *p : v)
        for (uint32_t k = 0; k < 3; ++k)
            usable = usable && std::isfinite(p[k]) && std::fabs(p[k]) < 1000000.0f;
    if (usable) {
        // The box covers the centres of the puffs. The farthest corner drawn, the tip of the
        // triangle in OutputVertices, lies 1.5 sizes away.
        const float w = 1.5f * c->puffSize;
        GrDynObjectSetBounds(c, Vec3Sub(e.lo, Vec3Splat(w)), Vec3Add(e.hi, Vec3Splat(w)));
    } else {
        GrDynObjectClearBounds(c);
    }
    return c->puffs.count ? 1u : 0u;
}

// Stops the spawning but lets the living puffs finish. Returns the longest time one of them has
// left, 0 if there are none, so the caller knows how long the cloud still has something to show.
// Emitter indices handed out earlier become invalid.
float GrCloudRemoveEmitters(HGrCloud cloud) {
    GrCloud *c = GrCloudFromHandle(cloud);
    if (!c)
        return 0.0f;
    for (GrCloudEmitter &e : c->emitters)
        ReleaseModel(&e);
    ArrayTruncate(&c->emitters, 0);
    float longest = 0.0f;
    for (const GrCloudPuff &p : c->puffs)
        longest = p.lifetime - p.age > longest ? p.lifetime - p.age : longest;
    return longest;
}

void GrCloudSetColours(HGrCloud cloud, uint32_t count, const float *times, const uint32_t *colours) {
    GrCloud *c = GrCloudFromHandle(cloud);
    if (!c)
        return;
    if (!count || !times || !colours) {
        ASSERT(!"GrCloud: colour keys missing");
        return;
    }
    // A single colour needs no table: a rate of 0 makes every age look up entry 0. With a size
    // table present the full length is built instead, as both tables are read at the same rate.
    if (count == 1 && c->sizes.count == 0) {
        ArrayTruncate(&c->colours, 0);
        ArrayPush(&c->colours, colours[0]);
        c->tableRate = 0.0f;
        return;
    }
    const uint32_t n = TableLength(c);
    c->tableRate = static_cast<float>(n - 1) / MaxLife(c);
    GrFxSampleColourKeys(&c->colours, n, c->tableRate, count, times, colours);
}

void GrCloudSetSizes(HGrCloud cloud, uint32_t count, const float *times, const float *sizes) {
    GrCloud *c = GrCloudFromHandle(cloud);
    if (!c)
        return;
    if (!count || !times || !sizes) {
        ASSERT(!"GrCloud: size keys missing");
        return;
    }
    // One size replaces the table. OutputVertices uses puffSize when sizes is empty, and the
    // colours stay as they are.
    if (count == 1) {
        ArrayTruncate(&c->sizes, 0);
        c->puffSize = sizes[0];
        return;
    }
    const uint32_t n = TableLength(c);
    c->tableRate = static_cast<float>(n - 1) / MaxLife(c);
    ArraySetCount(&c->sizes, n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / c->tableRate;
        // k becomes the first key later than t, with the times in ascending order. Before the
        // first key and after the last one the end values hold. With times 0 and 2 and sizes 1 and
        // 5, t = 0.5 gives 2. Keys with equal times cause no division by zero, since times[k - 1]
        // <= t < times[k].
        uint32_t k = 0;
        while (k < count && times[k] <= t)
            ++k;
        if (k == 0)
            c->sizes.data[i] = sizes[0];
        else if (k == count)
            c->sizes.data[i] = sizes[count - 1];
        else
            c->sizes.data[i] =
                sizes[k - 1] + (sizes[k] - sizes[k - 1]) * ((t - times[k - 1]) / (times[k] - times[k - 1]));
    }
    // A single colour is spread over the new length so that both tables can be read with the same
    // rate.
    if (c->colours.count != n) {
        const uint32_t first = c->colours.data[0];
        ArraySetCount(&c->colours, n, 0);
        for (uint32_t i = 0; i < n; ++i)
            c->colours.data[i] = first;
    }
    float largest = sizes[0];
    for (uint32_t i = 1; i < count; ++i)
        largest = sizes[i] > largest ? sizes[i] : largest;
    // GrCloudUpdate widens the bounds by puffSize, so it has to hold the largest size any key can
    // give.
    c->puffSize = largest;
}

void GrCloudSetTextureFrames(HGrCloud cloud, uint32_t columns, uint32_t rows, uint32_t firstCell, uint32_t frameCount,
                             float framesPerSecond) {
    GrCloud *c = GrCloudFromHandle(cloud);
    if (!c)
        return;
    if (!columns || !rows || !frameCount) {
        ASSERT(!"GrCloud: bad texture frames");
        return;
    }
    if (!c->frames)
        c->frames = new GrCloudFrames;
    GrCloudFrames *f = c->frames;
    *f = {columns, rows, firstCell, frameCount, framesPerSecond, {}};
    ArraySetCount(&f->corners, frameCount * 4, 0);
    const float du = 1.0f / static_cast<float>(columns), dv = 1.0f / static_cast<float>(rows);
    for (uint32_t i = 0; i < frameCount; ++i) {
        // Cells are numbered along the rows. With 4 columns and 2 rows, cell 5 is column 1 of row
        // 1 and starts at u = 0.25, v = 0.5.
        const uint32_t cell = firstCell + i;
        const float u = static_cast<float>(cell % columns) / static_cast<float>(columns);
        const float v = static_cast<float>(cell / columns) / static_cast<float>(rows);
        Vec2 *q = &f->corners.data[4 * i];
        q[0] = {u, v};
        q[1] = {u + du, v};
        q[2] = {u + du, v + dv};
        q[3] = {u, v + dv};
    }
    // Texture frames are applied in the quad branch of OutputVertices, so the puffs must be drawn
    // as quads.
    c->flags |= GR_CLOUD_QUADS;
}

void GrCloudSetPlanes(HGrCloud cloud, uint32_t count, const float *planes, const uint32_t *responses,
                      const float *frictions) {
    GrCloud *c = GrCloudFromHandle(cloud);
    if (!c)
        return;
    ArrayTruncate(&c->planes, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const float *p = planes + 4 * i;
        // Four floats per plane, the normal and then the distance. Points on the plane make the
        // dot product plus the distance zero, and puffs are kept on the positive side. The normal
        // should have unit length, as the responses in Advance rely on it.
        ArrayPush(&c->planes, GrCloudPlane{{p[0], p[1], p[2]}, p[3], responses[i], frictions[i]});
    }
}

void GrCloud::OutputVertices(uint32_t vertexCount, void *vertices, GrFvf format, uint32_t indexCount,
                             uint16_t *indices, const GrTransform *matrices, const GrTransform *view,
                             uint32_t *transformed, uint32_t drawFlags) {
    ASSERT(format == kGrFxVertexFormat);
    ASSERT(vertexCount == GetVertexCount());
    ASSERT(indexCount == GetIndexCount());
    *transformed = 1;
    const GrTransform &t0 = matrices[0];

    if (drawFlags & 0xE0000) {
        // Back to front along the view's depth axis, seen in the cloud's space.
        const Vec3 k{t0.m[0][0] * view->m[2][0] + t0.m[1][0] * view->m[2][1] + t0.m[2][0] * view->m[2][2],
                     t0.m[0][1] * view->m[2][0] + t0.m[1][1] * view->m[2][1] + t0.m[2][1] * view->m[2][2],
                     t0.m[0][2] * view->m[2][0] + t0.m[1][2] * view->m[2][1] + t0.m[2][2] * view->m[2][2]};
        // Sorts the puffs themselves. Their order has no other meaning, as Kill changes it as
        // well. The translation is left out of the key because it is the same for all puffs.
        SortQuick(puffs.data, puffs.count, [&k](const GrCloudPuff &a, const GrCloudPuff &b) {
            return Vec3Dot(a.position, k) > Vec3Dot(b.position, k);
        });
    }
    Vec3 right = GrFxRow(*view, 0), up = GrFxRow(*view, 1);
    if (view->flags & GR_TRANSFORM_SCALED) {
        // The rows of a scaled view are longer than 1. Dividing by the squared length leaves
        // vectors that the view brings back to unit length: with scale 2 a row of length 2 becomes
        // 0.5. Puffs therefore keep their size.
        const float scaleSq = Vec3LengthSq(right);
        Vec3DivAssign(&right, scaleSq);
        Vec3DivAssign(&up, scaleSq);
    }
    const float s = std::sqrt(Vec3LengthSq(GrFxRow(t0, 0)));
    const bool quads = (flags & GR_CLOUD_QUADS) != 0;
    Vec3 corner[16];
    // Sixteen points on a circle of radius 0.5, 22.5 degrees apart. Points four steps apart are 90
    // degrees from each other and form a square, and the puff's variant chooses the first.
    for (uint32_t k = 0; k < 16; ++k) {
        const float angle = static_cast<float>(k) * (22.5f * 3.14159265359f / 180.0f);
        corner[k] = {0.5f * std::cos(angle), -0.5f * std::sin(angle), 0.0f};
    }

    auto *v = static_cast<GrFxVertex *>(vertices);
    uint16_t *ix = indices;
    for (uint32_t n = 0; n < puffs.count; ++n) {
        const GrCloudPuff &p = puffs.data[n];
        uint32_t index = MathRoundToUint(tableRate * p.age);
        // Rounding, or an age at the end of the longest lifetime, may lead past the table, so the
        // last entry is used.
        if (index > colours.count - 1)
            index = colours.count - 1;
        uint32_t colour = colours.data[index];
        if (drawFlags & 0x2000)
            colour = GrFxHalveColour(colour);
        const float size = sizes.count ? sizes.data[index < sizes.count ? index : sizes.count - 1] : puffSize;
        const Vec3 centre = GrFxMapPoint(t0, p.position);
        if (quads) {
            Vec3 offsets[4];
            if (flags & GR_CLOUD_FLAT) {
                const uint32_t m = p.variant & 15;
                offsets[0] = Vec3MulScalar(corner[m], s);
                offsets[1] = Vec3MulScalar(corner[(m + 4) & 15], s);
                offsets[2] = Vec3MulScalar(corner[(m + 8) & 15], s);
                offsets[3] = Vec3MulScalar(corner[(m + 12) & 15], s);
            } else {
                const float h = 0.5f * s;
                offsets[0] = Vec3MulScalar(Vec3Add(Vec3MulScalar(right, -1.0f), up), h);
                offsets[1] = Vec3MulScalar(Vec3Add(right, up), h);
                offsets[2] = Vec3MulScalar(Vec3Sub(right, up), h);
                offsets[3] = Vec3MulScalar(Vec3Sub(Vec3MulScalar(right, -1.0f), up), h);
            }
            static const Vec2 kUnit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            const Vec2 *uv = kUnit;
            if (frames) {
                const uint32_t f =
                    (MathRoundToUint(frames->framesPerSecond * p.age) + frames->firstCell) % frames->frameCount;
                uv = &frames->corners.data[4 * f];
            }
            const uint32_t b = 4 * n;
            for (uint32_t j = 0; j < 4; ++j) {
                const Vec3 q = Vec3Add(centre, Vec3MulScalar(offsets[j], size));
                *v++ = {{q.x, q.y, q.z}, colour, uv[j].x, uv[j].y};
            }
            // Two triangles sharing the diagonal between corners 1 and 3: puff 2 uses 8, 9, 11 and
            // 11, 9, 10. With 16-bit indices there is room for 16384 quads.
            const uint16_t tri[6] = {uint16_t(b), uint16_t(b + 1), uint16_t(b + 3),
                                     uint16_t(b + 3), uint16_t(b + 1), uint16_t(b + 2)};
            for (uint16_t x : tri)
                *ix++ = x;
        } else {
            // Each row is an offset along right and up followed by u and v. One triangle per puff
            // saves a vertex and the indices. The part where u and v run from 0 to 1 is the square
            // of side 1 around the centre, which just fits inside the triangle.
            static const float kTri[3][4] = {{0.0f, 1.5f, 0.5f, -1.0f}, {1.0f, -0.5f, 1.5f, 1.0f},
                                             {-1.0f, -0.5f, -0.5f, 1.0f}};
            for (const auto &t : kTri) {
                const Vec3 q = Vec3Add(centre, Vec3MulScalar(Vec3Add(Vec3MulScalar(right, t[0]), Vec3MulScalar(up, t[1])),
                                                             size * s));
                *v++ = {{q.x, q.y, q.z}, colour, t[2], t[3]};
            }
        }
    }
    // The buffers were sized from GetVertexCount and GetIndexCount, so writing must end exactly at
    // their ends. Triangles write no indices.
    ASSERT(v == static_cast<GrFxVertex *>(vertices) + vertexCount);
    ASSERT(ix == indices + indexCount);
}
