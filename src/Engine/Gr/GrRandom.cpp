// The effects' random generator. Its sequence is part of what the effects
// look like (same seed, same frame times, same geometry), so it is this
// module's own linear congruential generator rather than the C library's,
// whose sequence differs between libraries.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Random.h"
#include "Engine/Gr/GrFxInt.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

// Turns a per-thread generator state into fractions, ranges and random points, and holds small
// helpers for effect timers, colour keys and local coordinates. Each draw advances the state, so
// the number and order of draws are part of the result: one call more or less shifts every later
// value on that thread.
thread_local uint32_t tRandState = 1;

}  // namespace

uint32_t GrRand() {
    return RandLcgNext(&tRandState);
}

float GrRandFraction() {
    return static_cast<float>(GrRand()) / 32767.0f;
}

float GrRandSign() {
    return static_cast<float>(GrRand()) * 2.0f / 32767.0f - 1.0f;
}

// span is a width, not the upper end: minimum 2 and span 3 give 2 to 5. A zero span draws nothing
// and leaves the sequence where it was.
float GrRandRange(float minimum, float span) {
    if (span == 0.0f)
        return minimum;
    return minimum + GrRandFraction() * span;
}

#if VD_TEST_BUILD
void GrRandSeedForTest(uint32_t seed) {
    tRandState = seed;
}

uint32_t GrRandStateForTest() {
    return tRandState;
}
#endif

Vec3 GrRandomInShape(float minimum, float span) {
    if (minimum == 0.0f && span == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    if (minimum == 0.0f) {
        for (;;) {
            Vec3 p;
            p.x = GrRandFraction() * 2.0f * span - span;
            p.y = GrRandFraction() * 2.0f * span - span;
            p.z = GrRandFraction() * 2.0f * span - span;
            // Points of the cube outside the ball are drawn again, which keeps the filling even:
            // with span 2, (2, 2, 0) has squared length 8, above 4.
            if (Vec3LengthSq(p) <= span * span)
                return p;
        }
    }
    for (;;) {
        Vec3 d;
        d.x = GrRandFraction() * 2.0f - 1.0f;
        d.y = GrRandFraction() * 2.0f - 1.0f;
        d.z = GrRandFraction() * 2.0f - 1.0f;
        float lengthSq = Vec3LengthSq(d);
        // Rejecting the cube's corners keeps directions even, and rejecting zero keeps the
        // division below valid.
        if (lengthSq > 0.0f && lengthSq <= 1.0f) {
            float length = lengthSq;
            MathFastSqrt(&length);
            Vec3DivAssign(&d, length);
            return Vec3MulScalar(d, GrRandRange(minimum, span));
        }
    }
}

Vec3 GrRandomInHemisphere(float minimum, float span, const Vec3 &facing) {
    Vec3 p = GrRandomInShape(minimum, span);
    // Mirroring through the origin keeps the distance and costs no further draws.
    if (Vec3Dot(p, facing) < 0.0f)
        p = Vec3MulScalar(p, -1.0f);
    return p;
}

// Takes off the whole number of intervals nearest to the overshoot, so the result may fall just
// below life: timer 10, life 2, interval 3 gives 8 / 3, rounded to 3, and returns 1.
float GrSkipDeadIntervals(float timer, float life, float interval) {
    if (!(timer > life))
        return timer;
    const float quotient = (timer - life) / interval;
    if (quotient <= kMathRoundULimit)
        return timer - static_cast<float>(MathRoundToUint(quotient)) * interval;
    // Past the fast rounding's range (hours in the background, a long
    // teleport): the same nearest count, held in 64 bits. Whatever is left
    // over is at most a few intervals, so the caller's loop stays short.
    const double count = quotient < 9.0e18f ? std::nearbyint(static_cast<double>(quotient)) : 9.0e18;
    const float rest = static_cast<float>(static_cast<double>(timer) - count * static_cast<double>(interval));
    return std::isfinite(rest) ? rest : 0.0f;
}

void GrFxSampleColourKeys(CArray<uint32_t> *out, uint32_t n, float rate, uint32_t count, const float *times,
                          const uint32_t *colours) {
    ArraySetCount(out, n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const float t = rate > 0.0f ? static_cast<float>(i) / rate : 0.0f;
        uint32_t k = 0;
        // Stops at the first key later than t, so with ascending times the divisor below is above
        // zero even when keys share a time.
        while (k < count && times[k] <= t)
            ++k;
        if (k == 0) {
            out->data[i] = colours[0];
        } else if (k == count) {
            out->data[i] = colours[count - 1];
        } else {
            const float f = (t - times[k - 1]) / (times[k] - times[k - 1]);
            uint32_t c = 0;
            // Each byte is blended alone so nothing carries into its neighbour: 0 to 200 at f 0.25
            // gives 50.
            for (uint32_t shift = 0; shift < 32; shift += 8) {
                const float a = static_cast<float>((colours[k - 1] >> shift) & 0xFF);
                const float b = static_cast<float>((colours[k] >> shift) & 0xFF);
                c |= MathRoundToUint(a + (b - a) * f) << shift;
            }
            out->data[i] = c;
        }
    }
}

Vec3 GrFxToLocal(const GrTransform &m, const Vec3 &p) {
    ASSERT(!(m.flags & GR_TRANSFORM_NONUNIFORM));
    const Vec3 v = Vec3Sub(p, GrFxTranslation(m));
    Vec3 l{m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z, m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z,
           m.m[0][2] * v.x + m.m[1][2] * v.y + m.m[2][2] * v.z};
    // Multiplying by the transpose leaves the scale in squared, so a scale of 2 is undone by
    // dividing by 4. One divisor serves all axes only because the scale is uniform.
    if (m.flags & GR_TRANSFORM_SCALED)
        Vec3DivAssign(&l, m.m[0][0] * m.m[0][0] + m.m[1][0] * m.m[1][0] + m.m[2][0] * m.m[2][0]);
    return l;
}
