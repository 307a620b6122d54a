// Streak trails: ribbons swept by two moving points (a blade's tip and
// base). Samples are taken at fixed steps of time or distance along a curve
// through the points' last three positions, drift with the velocity they
// were given, lose life linearly and fade; each trail's ring of samples is
// allocated once, so updates and drawing allocate nothing.
#include <cmath>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrFxInt.h"

namespace {

using StreakKind = THandleKind<HGrStreak, GrStreak, kGrTagGeometry>;

// Grows the trail's box to take in p. UpdateTrail resets the box to plus and minus infinity first,
// so the first point added sets all six sides.
void Extend(GrStreakTrail *t, const Vec3 &p) {
    t->extentMin = {std::fmin(t->extentMin.x, p.x), std::fmin(t->extentMin.y, p.y), std::fmin(t->extentMin.z, p.z)};
    t->extentMax = {std::fmax(t->extentMax.x, p.x), std::fmax(t->extentMax.y, p.y), std::fmax(t->extentMax.z, p.z)};
}

// The ring holds ceil(life / interval) + 3 samples: one per interval of a
// lifetime, the provisional sample, the faded end and one of rounding. The
// guard keeps a ring that is somehow full from writing over its oldest
// sample's neighbour out of order: the oldest is dropped first.
GrStreakSample *Append(GrStreakTrail *t) {
    if (t->count == t->capacity) {
        t->head = (t->head + 1) % t->capacity;
        --t->count;
    }
    // With capacity 7, head 5 and count 4 the slot is (5 + 4) % 7 = 2. The slot still holds
    // whatever sample was there before, so the caller must write every field.
    GrStreakSample *s = &t->samples[(t->head + t->count) % t->capacity];
    ++t->count;
    return s;
}

// Accepts a null streak so that callers can pass a handle lookup straight in; a dead handle and a
// bad index both come back as null.
GrStreakTrail *TrailAt(GrStreak *s, uint32_t trail) {
    if (!s)
        return nullptr;
    if (trail >= s->trails.count) {
        ASSERT(!"GrStreak: bad trail index");
        return nullptr;
    }
    return s->trails.data[trail];
}

Vec3 V(const float *p) {
    return {p[0], p[1], p[2]};
}

// One step of a trail: drop the provisional sample, age and drift the rest, add the samples that
// fell due, then add a new provisional one at the current points. The ring depends on this order,
// because samples must stay sorted from oldest at the head to newest.
void UpdateTrail(GrStreakTrail *t, float elapsed, const Vec3 &c0, const Vec3 &v0, const Vec3 &c1, const Vec3 &v1) {
    const float inf = INFINITY;
    t->extentMin = {inf, inf, inf};
    t->extentMax = {-inf, -inf, -inf};
    // There is no history yet, so all three curve positions start at the current points. The
    // distance moved is then 0 and the curve collapses to a single point.
    if (t->firstUpdate) {
        t->firstUpdate = 0;
        t->before0 = t->last0 = c0;
        t->before1 = t->last1 = c1;
    }
    // A lone sample is kept: it is the one left by the first update, and it stays on as the start
    // of the ribbon.
    if (t->count > 1)
        --t->count;  // the provisional sample of the last update
    // In this mode elapsed becomes the distance point0 has moved, so lifetime, interval and the
    // velocity drift below are all measured per unit of distance. The movement of point1 plays no
    // part.
    if (t->flags & GR_STREAK_BY_DISTANCE)
        elapsed = std::sqrt(Vec3LengthSq(Vec3Sub(c0, t->last0)));

    // Ageing, oldest first; a sample goes once its successor dies too, so a
    // trail ends on one fully faded sample.
    const float step = elapsed / t->lifetime;
    // With lives 0.1, 0.15, 0.6 and a step of 0.2, the first sample goes because its successor
    // (0.15) dies as well. The second then stays with its life clamped to 0, since 0.6 outlives
    // the step. The last sample is always kept, so ageing never empties a trail that had one.
    for (uint32_t i = 0; i < t->count;) {
        GrStreakSample &s = t->At(i);
        if (i + 1 == t->count || t->At(i + 1).life > step) {
            s.life = s.life - step > 0.0f ? s.life - step : 0.0f;
            Vec3AddAssign(&s.point0, Vec3MulScalar(s.velocity0, elapsed));
            Vec3AddAssign(&s.point1, Vec3MulScalar(s.velocity1, elapsed));
            Extend(t, s.point0);
            Extend(t, s.point1);
            ++i;
        } else {
            t->head = (t->head + 1) % t->capacity;
            --t->count;
            if (i > 0)
                --i;  // the same sample, one place nearer the head
        }
    }

    t->timer += elapsed;
    // The loop below adds one sample for each whole interval left in the timer, so this result
    // bounds how many samples a single update appends.
    t->timer = GrSkipDeadIntervals(t->timer, t->lifetime, t->interval);
    // After the subtraction, timer is the age the new sample has at the end of this update. With
    // interval 0.1, elapsed 0.25 and an empty timer, samples are made at ages 0.15 and 0.05, and
    // 0.05 carries over to the next update.
    while (t->timer >= t->interval) {
        t->stampTotal += t->interval;
        t->timer -= t->interval;
        // s is the place within this update, from 0 at the last position to 1 at the current one;
        // age 0.15 of 0.25 gives 0.4. The three weights add up to 1: s = 0 gives exactly the last
        // point, s = 1 exactly the current one, and s = 0.5 gives -0.09375, 0.6875 and 0.40625.
        const float s = (elapsed - t->timer) / elapsed;
        const float q = 0.5f * s;
        const float w = 0.75f * s * s - 0.25f * s * s * s;
        const float ka = w - q, kb = 1.0f - 2.0f * w, kc = q + w;
        GrStreakSample *n = Append(t);
        n->point0 = Vec3Add(Vec3Add(Vec3MulScalar(t->before0, ka), Vec3MulScalar(t->last0, kb)),
                            Vec3MulScalar(c0, kc));
        n->point1 = Vec3Add(Vec3Add(Vec3MulScalar(t->before1, ka), Vec3MulScalar(t->last1, kb)),
                            Vec3MulScalar(c1, kc));
        n->velocity0 = v0;
        n->velocity1 = v1;
        n->stamp = t->stampTotal;
        // The sample was due timer ago, so it starts with that much life already lost and, just
        // below, that much drift applied. This matches what ageing would have done had it been
        // added on time.
        n->life = 1.0f - t->timer / t->lifetime;
        Vec3AddAssign(&n->point0, Vec3MulScalar(v0, t->timer));
        Vec3AddAssign(&n->point1, Vec3MulScalar(v1, t->timer));
    }

    // The history may move on only after the loop, which still needs the two older positions for
    // its curve.
    t->before0 = t->last0;
    t->before1 = t->last1;
    t->last0 = c0;
    t->last1 = c1;

    // The provisional sample joins the ribbon to the points' current place, between due samples.
    // Its stamp equals the trail's present time, and the next update takes it off again.
    GrStreakSample *p = Append(t);
    *p = {c0, c1, v0, v1, 1.0f, t->stampTotal + t->timer};
    Extend(t, c0);
    Extend(t, c1);
}

}  // namespace

GrStreak::~GrStreak() {
    // The streak owns its trails and each trail owns its ring. The ring came from MemAlloc and the
    // trail from new, so each is freed in its own way, the ring first while its pointer can still
    // be read.
    for (GrStreakTrail *t : trails) {
        MemFree(t->samples);
        delete t;
    }
    ArrayDestroy(&trails);
}

// The dynamic id space also holds other kinds of object; dynamic_cast turns a handle to one of
// those into null, as it does a null object.
GrStreak *GrStreakFromHandle(HGrStreak streak) {
    return dynamic_cast<GrStreak *>(GrIdObjectDeref(kGrIdDynamic, HandleOf(streak)));
}

HGrStreak GrStreakCreate(uint32_t transformIndex) {
    ASSERT(PropIsInteractive());
    auto *s = new GrStreak;
    GrDynObjectConstruct(s, transformIndex);
    return StreakKind::Create(s, "HGrStreak");
}

// Returns the index that the other trail calls take, or UINT32_MAX on failure. Trails are only
// ever appended, so an index stays good for the streak's life.
uint32_t GrStreakAddTrail(HGrStreak streak, uint32_t flags, float lifetime, float interval, float textureScale) {
    GrStreak *s = GrStreakFromHandle(streak);
    if (!s)
        return UINT32_MAX;
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(lifetime > 0.0f) || !(interval > 0.0f)) {
        ASSERT(!"GrStreak: lifetime and interval must be above 0");
        return UINT32_MAX;
    }
    auto *t = new GrStreakTrail;
    t->flags = flags;
    t->lifetime = lifetime;
    t->interval = interval;
    t->textureScale = textureScale;
    // A lifetime of 1 with an interval of 0.25 gives 4 + 3 = 7 samples.
    t->capacity = MathCeilToUint(lifetime / interval) + 3;
    t->samples = static_cast<GrStreakSample *>(
        MemAlloc(size_t(t->capacity) * sizeof(GrStreakSample), 0, __FILE__, __LINE__));
    return ArrayPush(&s->trails, t) - 1;
}

void GrStreakUpdateTrail(HGrStreak streak, uint32_t trail, float elapsed, const float point0[3],
                         const float velocity0[3], const float point1[3], const float velocity1[3]) {
    GrStreak *s = GrStreakFromHandle(streak);
    GrStreakTrail *t = TrailAt(s, trail);
    if (!t)
        return;
    // sampleTotal is the sum of all trails' counts. Taking the old count out and putting the new
    // one in keeps it right without walking the trails; OutputVertices checks its vertex count
    // against it.
    s->sampleTotal -= t->count;
    UpdateTrail(t, elapsed, V(point0), V(velocity0), V(point1), V(velocity1));
    s->sampleTotal += t->count;
}

// Merges the boxes that the trails' latest updates left behind, so it belongs after the frame's
// GrStreakUpdateTrail calls.
void GrStreakUpdateBounds(HGrStreak streak) {
    GrStreak *s = GrStreakFromHandle(streak);
    if (!s)
        return;
    const float inf = INFINITY;
    Vec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (const GrStreakTrail *t : s->trails) {
        lo = {std::fmin(lo.x, t->extentMin.x), std::fmin(lo.y, t->extentMin.y), std::fmin(lo.z, t->extentMin.z)};
        hi = {std::fmax(hi.x, t->extentMax.x), std::fmax(hi.y, t->extentMax.y), std::fmax(hi.z, t->extentMax.z)};
    }
    GrDynObjectSetBounds(s, lo, hi);
}

// The colour is read when vertices are written, so a change recolours the whole trail at the next
// draw, old samples included.
void GrStreakSetTrailColour(HGrStreak streak, uint32_t trail, uint32_t colour) {
    if (GrStreakTrail *t = TrailAt(GrStreakFromHandle(streak), trail))
        t->colour = colour;
}

// Each pair of neighbouring samples makes one quad of 6 indices: 5 samples give 24. The test on
// count keeps count - 1 from wrapping around for an empty trail.
uint32_t GrStreak::GetIndexCount() {
    uint32_t n = 0;
    for (const GrStreakTrail *t : trails)
        if (t->count)
            n += 6 * (t->count - 1);
    return n;
}

void GrStreak::OutputVertices(uint32_t vertexCount, void *vertices, GrFvf format, uint32_t indexCount,
                              uint16_t *indices, const GrTransform *, const GrTransform *, uint32_t *transformed,
                              uint32_t drawFlags) {
    ASSERT(vertexCount == 2 * sampleTotal);
    ASSERT(format == kGrFxVertexFormat);
    *transformed = 0;
    auto *v = static_cast<GrFxVertex *>(vertices);
    for (const GrStreakTrail *t : trails) {
        // With a textureScale of 2 and a lifetime of 0.5 the rate is 4. A fixed texture uses 4 *
        // stamp, which never changes for a sample. Otherwise u is 1 at the present time and 0 for
        // a sample 0.25 old, so the texture slides along with the moving end.
        const float texRate = t->textureScale / t->lifetime;
        const float now = t->stampTotal + t->timer;
        for (uint32_t i = 0; i < t->count; ++i) {
            const GrStreakSample &s = t->At(i);
            // Fading scales the colour's own alpha: 0x80 at life 0.5 gives 64. GR_STREAK_NO_FADE
            // ignores that alpha and draws fully opaque.
            const uint32_t alpha =
                (t->flags & GR_STREAK_NO_FADE) ? 255u : MathFloorToUint(static_cast<float>(t->colour >> 24) * s.life);
            uint32_t colour = (t->colour & 0x00FFFFFFu) | (alpha << 24);
            if (drawFlags & 0x2000)
                colour = GrFxHalveColour(colour);
            const float u = (t->flags & GR_STREAK_FIXED_TEXTURE) ? texRate * s.stamp
                                                                 : 1.0f + texRate * (s.stamp - now);
            *v++ = {{s.point0.x, s.point0.y, s.point0.z}, colour, u, 0.0f};
            *v++ = {{s.point1.x, s.point1.y, s.point1.z}, colour, u, 1.0f};
        }
    }
    ASSERT(v == static_cast<GrFxVertex *>(vertices) + vertexCount);
    // The trails must be walked in the same order as for the vertices, because b counts the
    // vertices written before the current one.
    uint16_t *ix = indices;
    uint32_t b = 0;
    for (const GrStreakTrail *t : trails) {
        // Written as k + 1 < count so that an empty trail makes no quads; count - 1 would wrap.
        for (uint32_t k = 0; k + 1 < t->count; ++k) {
            const uint32_t e = b + 2 * k;
            // Sample k owns vertices e and e + 1, the next sample e + 2 and e + 3. For the second
            // quad of the first trail e is 2, giving triangles 2, 4, 5 and 2, 5, 3.
            const uint16_t tri[6] = {uint16_t(e), uint16_t(e + 2), uint16_t(e + 3),
                                     uint16_t(e), uint16_t(e + 3), uint16_t(e + 1)};
            memcpy(ix, tri, sizeof tri);
            ix += 6;
        }
        // A trail of one sample adds no indices but still wrote two vertices, so the base moves on
        // for it too.
        b += 2 * t->count;
    }
    ASSERT(ix == indices + indexCount);
}
