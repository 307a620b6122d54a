// Lightning bolts: sources fire short-lived bolts at targets picked at
// random from masks; each bolt's zig-zag comes from midpoint displacement,
// re-rolled at the flicker rate, and its colour follows a table over its
// age. Point buffers of dead bolts are kept for new ones, so steady firing
// allocates nothing.
#include <bit>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrFxInt.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

using LightningKind = THandleKind<HGrLightning, GrLightning, kGrTagGeometry>;

// A target is one bit of a 32-bit mask: in each source, in the object and in the update's
// argument.
constexpr uint32_t kMaxTargets = 32;
constexpr uint32_t kMaxColours = 16;

Vec3 V(const float *p) {
    return {p[0], p[1], p[2]};
}

// The radii are kept as minimum and span, the pair the random helpers are called with: {2, 5}
// becomes 2 and 3. When e is a source, its period, timer and target mask stay as they were.
void SetEnd(GrLightningEnd *e, uint32_t shape, const float radius[2], const float position[3]) {
    ASSERT(radius[0] <= radius[1]);
    e->position = V(position);
    e->shape = shape;
    e->radiusMin = radius[0];
    e->radiusSpan = radius[1] - radius[0];
}

// Gives an offset from the end's position, not a position. Shape 0 scatters in the local xy plane
// with z at 0. The facing vector matters to shape 1 alone and is passed without being normalised.
Vec3 Scatter(const GrLightningEnd &e, const Vec3 &facing) {
    switch (e.shape) {
    case 0: {
        const float angle = GrRandFraction() * 6.28318530718f;
        const float r = GrRandRange(e.radiusMin, e.radiusSpan);
        return {r * std::cos(angle), r * std::sin(angle), 0.0f};
    }
    case 1:
        return GrRandomInHemisphere(e.radiusMin, e.radiusSpan, facing);
    case 2:
        return GrRandomInShape(e.radiusMin, e.radiusSpan);
    default:
        ASSERT(!"GrLightning: bad scatter shape");
        return {0.0f, 0.0f, 0.0f};
    }
}

// Fills the points strictly between a and b, whose own values must be set before the call. The
// displacement shrinks with the span: with 3 segments the first call covers 0 to 4, so point 2
// gets the factor amplitude x 4/3, then points 1 and 3 get amplitude x 2/3.
void Displace(Vec2 *p, uint32_t a, uint32_t b, uint32_t segments, float amplitude) {
    while (b - a > 1) {
        const uint32_t n = b - a;
        const uint32_t m = a + n / 2;
        const float k = amplitude * (static_cast<float>(n) / static_cast<float>(segments));
        const float y = GrRandSign();
        const float x = GrRandSign();
        p[m].x = (p[a].x + p[b].x) * 0.5f + k * x;
        p[m].y = (p[a].y + p[b].y) * 0.5f + k * y;
        // The left half recurses and the right half is the next round of the loop, so the depth
        // grows with the logarithm of the point count.
        Displace(p, a, m, segments, amplitude);
        a = m;
    }
}

// Needs room for segments + 2 points. Both ends are pinned to zero because Displace reads them as
// the fixed ends of the first span. Runs for a new bolt and again at each flicker, and draws a new
// texture offset each time.
void ZigZag(GrLightning *l, GrLightningBolt *bolt) {
    const uint32_t last = l->settings.segments + 1;
    bolt->points[0] = {0.0f, 0.0f};
    bolt->points[last] = {0.0f, 0.0f};
    Displace(bolt->points, 0, last, l->settings.segments, l->settings.amplitude);
    bolt->textureOffset = GrRandFraction();
}

// Adds one bolt from the source to a random target that both the caller's mask and the source's
// own mask allow. Without a common bit nothing is fired.
void Fire(GrLightning *l, uint32_t sourceIndex, uint32_t targetMask) {
    const GrLightningSource &src = l->sources.data[sourceIndex];
    uint32_t candidates = targetMask & src.targetMask;
    if (!candidates)
        return;
    // Clears the lowest set bit k times, so the lowest one left is the pick. For candidates 10110
    // in binary and k = 2 the mask goes to 10100, then 10000, and the target is 4.
    for (uint32_t k = GrRand() % static_cast<uint32_t>(std::popcount(candidates)); k; --k)
        candidates &= candidates - 1;
    const uint32_t target = MathLowBit(candidates);
    ASSERT(target < l->targets.count);
    const GrLightningEnd &dst = l->targets.data[target];

    GrLightningBolt bolt{};
    bolt.source = sourceIndex;
    bolt.target = target;
    // Each end scatters facing the other one: here the vector runs from target to source, for the
    // start below from source to target.
    bolt.end = Vec3Add(dst.position, Scatter(dst, Vec3Sub(src.position, dst.position)));
    const GrLightningSettings &s = l->settings;
    // The lifetime stays between the two settings, so an age never needs a colour entry beyond
    // lifetimeMax. Equal settings take no random draw.
    bolt.lifetime = s.lifetimeMin == s.lifetimeMax ? s.lifetimeMin
                                                   : s.lifetimeMin + GrRandFraction() * (s.lifetimeMax - s.lifetimeMin);
    bolt.start = Vec3Add(src.position, Scatter(src, Vec3Sub(dst.position, src.position)));
    // A kept buffer fits without a size check as long as settings.segments does not change after
    // creation, since each buffer was allocated for that count.
    if (l->freePoints.count)
        bolt.points = ArrayPop(&l->freePoints);
    else
        bolt.points = static_cast<Vec2 *>(
            MemAlloc(sizeof(Vec2) * (size_t(s.segments) + 2), 0, __FILE__, __LINE__));
    ZigZag(l, &bolt);
    ArrayPush(&l->bolts, bolt);
}

// Drops bits that have no entry: count 3 keeps mask & 7. From 32 on the mask passes unchanged,
// because shifting a 32-bit value by 32 is undefined.
uint32_t LimitMask(uint32_t mask, uint32_t count) {
    return count >= 32 ? mask : mask & ((1u << count) - 1u);
}

}  // namespace

// A point buffer belongs either to a live bolt or to the free list, never to both, so the two
// loops free each one once. They must run before the arrays that hold the pointers are destroyed.
GrLightning::~GrLightning() {
    for (const GrLightningBolt &b : bolts)
        MemFree(b.points);
    for (Vec2 *p : freePoints)
        MemFree(p);
    ArrayDestroy(&bolts);
    ArrayDestroy(&freePoints);
    ArrayDestroy(&colours);
    ArrayDestroy(&sources);
    ArrayDestroy(&targets);
}

// The cast gives null for a dynamic object of another kind, so callers have one null test for both
// failures.
GrLightning *GrLightningFromHandle(HGrLightning lightning) {
    return dynamic_cast<GrLightning *>(GrIdObjectDeref(kGrIdDynamic, HandleOf(lightning)));
}

HGrLightning GrLightningCreate(uint32_t transformIndex, const float lifetime[2], uint32_t flags, float flickerRate,
                               uint32_t segments, float scrollRate, float textureLength, float halfWidth,
                               float amplitude) {
    ASSERT(PropIsInteractive());
    ASSERT(lifetime[0] <= lifetime[1]);
    auto *l = new GrLightning;
    GrDynObjectConstruct(l, transformIndex);
    l->settings = {lifetime[0], lifetime[1], flags, flickerRate, segments, scrollRate, textureLength, halfWidth,
                   amplitude};
    // One white entry, so that the output has a colour to read before a table is set.
    ArrayPush(&l->colours, 0xFFFFFFFFu);
    // A rate of 0 makes the timer infinite; the update tests the rate as well before it re-rolls.
    l->flickerTimer = 1.0f / flickerRate;
    return LightningKind::Create(l, "HGrLightning");
}

// Returns the index that GrLightningSetSource takes and that bolts remember, or UINT32_MAX when
// the handle does not resolve.
uint32_t GrLightningAddSource(HGrLightning lightning, uint32_t shape, float period, const float radius[2],
                              const float position[3], uint32_t targetMask) {
    GrLightning *l = GrLightningFromHandle(lightning);
    if (!l)
        return UINT32_MAX;
    GrLightningSource s{};
    SetEnd(&s, shape, radius, position);
    // The floor keeps the firing loop of the update finite, as it subtracts the period until the
    // timer is used up. With a step of at most 1 second it also limits a source to about 100 bolts
    // per update.
    s.period = period > 0.01f ? period : 0.01f;
    // A random start within the period keeps sources added together from firing in step.
    s.timer = GrRandFraction() * s.period;
    s.targetMask = targetMask;
    return ArrayPush(&l->sources, s) - 1;
}

void GrLightningAddTarget(HGrLightning lightning, uint32_t shape, const float radius[2], const float position[3]) {
    GrLightning *l = GrLightningFromHandle(lightning);
    if (!l)
        return;
    if (l->targets.count >= kMaxTargets) {
        ASSERT(!"GrLightning: at most 32 targets");
        return;
    }
    GrLightningEnd t{};
    SetEnd(&t, shape, radius, position);
    // ArrayPush returns the new count, so the first target gets bit 0. The limit above keeps the
    // shift below 32.
    l->targetMask |= 1u << (ArrayPush(&l->targets, t) - 1);
}

void GrLightningSetSource(HGrLightning lightning, uint32_t index, uint32_t shape, float period,
                          const float radius[2], const float position[3], uint32_t targetMask) {
    GrLightning *l = GrLightningFromHandle(lightning);
    if (!l)
        return;
    if (index >= l->sources.count) {
        ASSERT(!"GrLightning: bad source index");
        return;
    }
    GrLightningSource &s = l->sources.data[index];
    // Taken before SetEnd overwrites the old position. Bolts in flight shift by the same amount
    // and so keep their scatter offset from the source.
    const Vec3 move = Vec3Sub(V(position), s.position);
    SetEnd(&s, shape, radius, position);
    s.period = period > 0.01f ? period : 0.01f;
    s.targetMask = targetMask;
    for (GrLightningBolt &b : l->bolts)
        if (b.source == index)
            Vec3AddAssign(&b.start, move);
}

void GrLightningSetTarget(HGrLightning lightning, uint32_t index, uint32_t shape, const float radius[2],
                          const float position[3]) {
    GrLightning *l = GrLightningFromHandle(lightning);
    if (!l)
        return;
    if (index >= l->targets.count) {
        ASSERT(!"GrLightning: bad target index");
        return;
    }
    GrLightningEnd &t = l->targets.data[index];
    const Vec3 move = Vec3Sub(V(position), t.position);
    SetEnd(&t, shape, radius, position);
    // Bolts find their target by index; targets are not removed or reordered here, so a stored
    // index stays right.
    for (GrLightningBolt &b : l->bolts)
        if (b.target == index)
            Vec3AddAssign(&b.end, move);
}

// Ages and drops bolts first, then sets bounds, flickers and fires, so a bolt fired here is at age
// 0 until the next call. Returns 1 while bolts exist.
uint32_t GrLightningUpdate(HGrLightning lightning, uint32_t sourceMask, float elapsed, uint32_t targetMask) {
    GrLightning *l = GrLightningFromHandle(lightning);
    if (!l)
        return 0;
    // A long stall counts as one second, which keeps it from firing a flood of bolts at once.
    const float dt = elapsed > 1.0f ? 1.0f : elapsed;

    const float inf = INFINITY;
    Vec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (uint32_t i = 0; i < l->bolts.count;) {
        GrLightningBolt &b = l->bolts.data[i];
        b.age += dt;
        if (b.age > b.lifetime) {
            // The buffer is saved before the last bolt overwrites this slot, or its pointer would
            // be lost. With bolts A, B, C and A dead, C moves to slot 0; it has not been aged yet
            // in this call, so it takes the step once.
            ArrayPush(&l->freePoints, b.points);
            b = l->bolts.data[l->bolts.count - 1];
            ArrayTruncate(&l->bolts, l->bolts.count - 1);
            continue;  // the moved bolt is examined in this slot
        }
        ASSERT(b.start.x != inf && b.end.x != inf);
        lo = {std::fmin(lo.x, std::fmin(b.start.x, b.end.x)), std::fmin(lo.y, std::fmin(b.start.y, b.end.y)),
              std::fmin(lo.z, std::fmin(b.start.z, b.end.z))};
        hi = {std::fmax(hi.x, std::fmax(b.start.x, b.end.x)), std::fmax(hi.y, std::fmax(b.start.y, b.end.y)),
              std::fmax(hi.z, std::fmax(b.start.z, b.end.z))};
        ++i;
    }
    // Without bolts the box is still inside out, from +infinity to -infinity, and must not reach
    // the object.
    if (l->bolts.count)
        GrDynObjectSetBounds(l, lo, hi);

    l->flickerTimer -= dt;
    // The timer restarts from a full interval instead of carrying the rest over, so an update
    // re-rolls at most once however long the step was.
    if (l->flickerTimer <= 0.0f && l->settings.flickerRate > 0.0f) {
        l->flickerOffset = GrRandSign();
        l->flickerTimer = 1.0f / l->settings.flickerRate;
        for (GrLightningBolt &b : l->bolts)
            ZigZag(l, &b);
    }

    sourceMask = LimitMask(sourceMask, l->sources.count);
    targetMask = LimitMask(targetMask, l->targets.count);
    for (uint32_t i = 0; i < 32 && i < l->sources.count; ++i) {
        if (!(sourceMask & (1u << i)))
            continue;
        GrLightningSource &s = l->sources.data[i];
        s.timer += dt;
        // One step may fire several times: period 0.25, timer 0.1 and a step of 0.5 give 0.6, so
        // two bolts are fired and 0.1 is left.
        while (s.timer > s.period) {
            s.timer -= s.period;
            Fire(l, i, targetMask);
        }
    }
    return l->bolts.count ? 1u : 0u;
}

void GrLightningSetColours(HGrLightning lightning, uint32_t count, const float *times, const uint32_t *colours) {
    GrLightning *l = GrLightningFromHandle(lightning);
    if (!l)
        return;
    ArrayTruncate(&l->colours, 0);
    if (count <= 1) {
        ArrayPush(&l->colours, count ? colours[0] : 0xFFFFFFFFu);
        l->colourRate = 0.0f;
        return;
    }
    const float life = l->settings.lifetimeMax;
    const float entries = life * 60.0f;  // capped before rounding, as long lives overflow it
    // About 60 entries per second of life, at most 16. A lifetimeMax of 0.125 gives 7.5, so n is 8
    // and the rate 7 / 0.125 = 56; the oldest age then maps to entry 7, the last one.
    const uint32_t n = entries < float(kMaxColours - 1) ? MathFloorToUint(entries) + 1 : kMaxColours;
    l->colourRate = n > 1 ? static_cast<float>(n - 1) / life : 0.0f;
    GrFxSampleColourKeys(&l->colours, n, l->colourRate, count, times, colours);
}

// Writes each bolt as a ribbon turned to the eye: one vertex at either end and a pair at each
// inner point, 2 x segments + 2 vertices and 6 x segments indices.
void GrLightning::OutputVertices(uint32_t vertexCount, void *vertices, GrFvf format, uint32_t indexCount,
                                 uint16_t *indices, const GrTransform *matrices, const GrTransform *view,
                                 uint32_t *transformed, uint32_t drawFlags) {
    ASSERT(format == kGrFxVertexFormat);
    ASSERT(vertexCount == GetVertexCount());
    ASSERT(indexCount == GetIndexCount());
    const uint32_t segments = settings.segments;
    ASSERT(segments >= 1);
    *transformed = 0;

    // The eye in the local space of the first transform.
    GrTransform inverse = *view;
    // The translation of the inverted view is the eye's position. It is needed in local space
    // because the bolt ends are used there untransformed.
    GrMatrixInvert(&inverse);
    const Vec3 eye = GrFxToLocal(matrices[0], GrFxTranslation(inverse));

    auto *v = static_cast<GrFxVertex *>(vertices);
    const float du0 = 1.0f / static_cast<float>(segments + 1);
    for (const GrLightningBolt &b : bolts) {
        Vec3 dir = Vec3Sub(b.end, b.start);
        const float len = std::sqrt(Vec3LengthSq(dir));
        Vec3DivAssign(&dir, len);
        // At right angles to both the bolt and the line to the eye, which turns the ribbon's width
        // towards the viewer. It is then scaled to the half width.
        Vec3 side = Vec3Cross(Vec3Sub(eye, b.start), dir);
        float r = Vec3LengthSq(side);
        MathFastRsqrt(&r);
        side = Vec3MulScalar(side, r * settings.halfWidth);
        const Vec3 a{dir.y, -dir.x, 0.0f};
        const Vec3 bb = Vec3Cross(dir, a);

        const uint32_t index = MathRoundToUint(b.age * colourRate);
        ASSERT(index < colours.count);
        uint32_t colour = colours.data[index < colours.count ? index : colours.count - 1];
        if (drawFlags & 0x2000)
            colour = GrFxHalveColour(colour);

        // Taking the remainder before scaling keeps u between -1 and 0 at high ages. Rate 2 and
        // age 0.75 give fmod(-0.75, 0.5) = -0.25, so u0 is -0.5.
        float u0 = settings.scrollRate != 0.0f
                       ? std::fmod(-b.age, 1.0f / settings.scrollRate) * settings.scrollRate
                       : 0.0f;
        u0 += flickerOffset;
        if (settings.flags & 1)
            u0 += b.textureOffset;
        // The texture repeats once per textureLength: a bolt of length 6 with textureLength 2 and
        // 3 segments steps by 0.75, and by 3 over its four steps.
        const float du = du0 * len / settings.textureLength;

        *v++ = {{b.start.x, b.start.y, b.start.z}, colour, u0, 0.5f};
        for (uint32_t i = 1; i <= segments; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(segments + 1);
            const Vec3 centre = Vec3Add(b.start, Vec3MulScalar(dir, t * len));
            // The zig-zag points are fractions of the bolt's length, so a longer bolt swings
            // wider. The pinned end points are not read here.
            const Vec3 offset =
                Vec3MulScalar(Vec3Add(Vec3MulScalar(a, b.points[i].y), Vec3MulScalar(bb, b.points[i].x)), len);
            const Vec3 p0 = Vec3Add(Vec3Add(centre, side), offset);
            const Vec3 p1 = Vec3Add(Vec3Sub(centre, side), offset);
            const float u = u0 + static_cast<float>(i) * du;
            *v++ = {{p0.x, p0.y, p0.z}, colour, u, 0.0f};
            *v++ = {{p1.x, p1.y, p1.z}, colour, u, 1.0f};
        }
        *v++ = {{b.end.x, b.end.y, b.end.z}, colour, u0 + static_cast<float>(segments + 1) * du, 0.5f};
    }
    ASSERT(v == static_cast<GrFxVertex *>(vertices) + vertexCount);

    uint16_t *ix = indices;
    uint32_t b = 0;
    for (uint32_t n = 0; n < bolts.count; ++n) {
        *ix++ = uint16_t(b);
        *ix++ = uint16_t(b + 2);
        *ix++ = uint16_t(b + 1);
        // Two triangles per gap between neighbouring pairs, and a single one at each tip. With 2
        // segments the bolt has vertices 0 to 5 and the triangles 0 2 1, 1 2 3, 2 4 3 and 3 4 5.
        for (uint32_t s = 1, a = b + 1; s < segments; ++s, a += 2) {
            const uint16_t tri[6] = {uint16_t(a), uint16_t(a + 1), uint16_t(a + 2),
                                     uint16_t(a + 1), uint16_t(a + 3), uint16_t(a + 2)};
            for (uint16_t x : tri)
                *ix++ = x;
        }
        *ix++ = uint16_t(b + 2 * segments - 1);
        *ix++ = uint16_t(b + 2 * segments);
        *ix++ = uint16_t(b + 2 * segments + 1);
        b += 2 * segments + 2;
    }
    ASSERT(ix == indices + indexCount);
}
