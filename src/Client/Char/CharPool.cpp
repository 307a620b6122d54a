/*
 * Each pool is an anchor (value and time) plus a rate, and its value at any moment is computed
 * from these rather than ticked. Reads go through PoolDrift and PoolClamped. Changes of maximum or
 * rate first move the anchor to the given time, so time already passed is counted under the old
 * settings. The vitals functions turn stat codes into pool operations, scaling fractions by the
 * pool's maximum, and the validity check at the end is meant to run before a value is handed to
 * them.
 */
#include "Client/Char/CharPool.h"

#include <cmath>
#include <cstring>

#include "Base/rtl/ExeBase.h"

namespace {

// The change a rate makes over the time since the anchor; the subtraction
// wraps, so an earlier t reads as a very long time.
float PoolDrift(const CharPool *pool, uint32_t t) {
    const uint32_t elapsed = t - pool->time;
    // A rate of 2 over 500 ms gives 500 * 0.001 * 2 = 1.
    return static_cast<float>(elapsed) * 0.001f * pool->rate;
}

// The floor is the lower of 0 and start. From 0.3 a value of -0.2 ends at 0; from -0.5 a value of
// -0.7 stays at -0.5, while -0.2 is accepted because it is a rise.
float PoolClamped(const CharPool *pool, float start, float value, uint32_t clampLow) {
    if (value > pool->max)
        return pool->max;
    if (clampLow && value < std::fmin(0.0f, start))
        return start > 0.0f ? 0.0f : start;
    return value;
}

float FloatOfBits(uint32_t bits) {
    // Copies the bits unchanged; a cast of the integer would convert its numeric value instead.
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

void CharPoolInit(CharPool *pool) {
    *pool = {1.0f, 1.0f, 0.0f, 0};
}

float CharPoolApply(CharPool *pool, uint32_t t, float start, float delta, uint32_t clampLow) {
    pool->value = PoolClamped(pool, start, start + delta, clampLow);
    pool->time = t;
    return pool->value;
}

void CharPoolAdvance(CharPool *pool, uint32_t t) {
    // The drift is computed before CharPoolApply moves the time; afterwards the elapsed time would
    // be 0.
    CharPoolApply(pool, t, pool->value, PoolDrift(pool, t), 1);
}

float CharPoolValueAt(const CharPool *pool, uint32_t t) {
    return PoolClamped(pool, pool->value, pool->value + PoolDrift(pool, t), 1);
}

void CharPoolSetFraction(CharPool *pool, uint32_t t, float fraction) {
    ASSERTMSG(fraction <= 1.0f, "pool fraction above 1");
    // The old value is discarded, so no advance is needed first.
    pool->value = fraction * pool->max;
    pool->time = t;
}

void CharPoolSetValue(CharPool *pool, uint32_t t, float v) {
    pool->value = v >= pool->max ? pool->max : v;
    pool->time = t;
}

uint32_t CharPoolSetMax(CharPool *pool, uint32_t t, uint32_t newMax, uint32_t keepMissing) {
    ASSERTMSG(newMax != 0, "pool maximum of 0");
    const float max = static_cast<float>(newMax);
    // Compared as floats, so integers above 2^24 that round to the same float count as equal.
    if (max == pool->max)
        return 0;
    // Must come before the new maximum is stored, so that past regeneration is capped by the old
    // one.
    CharPoolAdvance(pool, t);
    const float d = max - pool->max;
    pool->max = max;
    if (keepMissing) {
        // With 80 of 100 and a new maximum of 120, d is 20 and the gap 40, so the value becomes
        // 100 and 20 are still missing. A full pool has d equal to the gap and is set to exactly
        // 120. A lowered maximum makes d negative and can take the value below 0.
        if (d > 0.0f && d >= max - pool->value)
            pool->value = max;
        else
            pool->value += d;
    }
    return 1;
}

uint32_t CharPoolSetRate(CharPool *pool, uint32_t t, float rate) {
    if (rate == pool->rate)
        return 0;
    // Settles the time up to t at the old rate; otherwise the new rate would apply to it as well.
    CharPoolAdvance(pool, t);
    pool->rate = rate;
    return 1;
}

void ChCliVitalsInit(ChCliAgentVitals *vitals) {
    for (CharPool &pool : vitals->pools)
        CharPoolInit(&pool);
    vitals->flags = 0;
}

void ChCliVitalsSetBar1(ChCliAgentVitals *vitals, uint32_t now, float valueFraction, float rateFraction) {
    CharPool *pool = &vitals->pools[1];
    // Setting the value first puts the anchor at now, so the advance inside CharPoolSetRate covers
    // no time. A fraction above 1 is capped here, not asserted.
    CharPoolSetValue(pool, now, valueFraction * pool->max);
    CharPoolSetRate(pool, now, rateFraction * pool->max);
}

void ChCliVitalsSetMax(ChCliAgentVitals *vitals, uint32_t now, uint32_t code, uint32_t value) {
    // A disabled agent's pools were emptied. Keeping the missing amount would give an empty pool
    // 20 points when its maximum rises from 100 to 120.
    const uint32_t keepMissing = (vitals->flags & kChCliVitalsDisabled) ? 0 : 1;
    CharPool *pools = vitals->pools;
    switch (code) {
    case kChCliStatRefillPool2:
        CharPoolSetFraction(&pools[2], now, 1.0f);
        CharPoolSetRate(&pools[2], now, 0.0f);
        break;
    case kChCliStatMaxPools01:
        CharPoolSetMax(&pools[0], now, value, keepMissing);
        CharPoolSetMax(&pools[1], now, value, keepMissing);
        break;
    case kChCliStatMaxPool2:
        CharPoolSetMax(&pools[2], now, value, keepMissing);
        break;
    default:
        break;
    }
}

void ChCliVitalsApplyStat(ChCliAgentVitals *vitals, uint32_t now, uint32_t code, float value) {
    CharPool *pools = vitals->pools;
    switch (code) {
    case kChCliStatAddPool2:
    case kChCliStatAddPool2b:
        // CharPoolApply does not advance by itself, so the start must be the value extrapolated to
        // now. The stat is a fraction: 0.25 with a maximum of 40 adds 10.
        CharPoolApply(&pools[2], now, CharPoolValueAt(&pools[2], now), value * pools[2].max, 1);
        break;
    case kChCliStatFractionPool0:
        CharPoolSetFraction(&pools[0], now, value);
        break;
    case kChCliStatFractionPool2:
        CharPoolSetFraction(&pools[2], now, value);
        break;
    case kChCliStatRatePool0:
        // Stored as an absolute rate; a later change of the maximum does not rescale it.
        CharPoolSetRate(&pools[0], now, value * pools[0].max);
        break;
    case kChCliStatRatePool2:
        CharPoolSetRate(&pools[2], now, value * pools[2].max);
        break;
    case kChCliStatAddPool0:
    case kChCliStatAddPool0b: {
        // Pool 1 limits where the change starts. With pools at 80 and 60 of 100, a value of -0.1
        // takes pool 0 to 50 and leaves pool 1 alone.
        const float start = std::fmin(CharPoolValueAt(&pools[0], now), CharPoolValueAt(&pools[1], now));
        CharPoolApply(&pools[0], now, start, value * pools[0].max, 1);
        break;
    }
    default:
        break;
    }
}

void ChCliVitalsSetFlags(ChCliAgentVitals *vitals, uint32_t now, uint32_t flags) {
    vitals->flags = flags;
    // Clearing the bit restores nothing: the pools stay empty and stopped until later stats change
    // them.
    if (!(flags & kChCliVitalsDisabled))
        return;
    // Pool 2 first, then 0 and 1.
    constexpr uint32_t kOrder[3] = {2, 0, 1};
    for (const uint32_t i : kOrder) {
        CharPoolSetFraction(&vitals->pools[i], now, 0.0f);
        CharPoolSetRate(&vitals->pools[i], now, 0.0f);
    }
}

uint32_t ChCliVitalsStatValid(const ChCliAgentVitals *vitals, uint32_t kind, uint32_t code, uint32_t valueBits) {
    if (kind == 0)  // a maximum: an unsigned integer, 0 only where it is no maximum
        return !(valueBits == 0 && (code == kChCliStatMaxPools01 || code == kChCliStatMaxPool2));
    // Only the pool codes read the value as a float, scaled by the maximum
    // of the pool they change: the product must be a number, or the pool
    // would hold infinity and read as no number once no time has passed.
    // Other codes carry values of their own that pass here unread.
    const float value = FloatOfBits(valueBits);
    uint32_t pool;
    switch (code) {
    case kChCliStatFractionPool0:
    case kChCliStatFractionPool2:
        return std::isfinite(value) && value <= 1.0f;
    case kChCliStatAddPool2:
    case kChCliStatAddPool2b:
    case kChCliStatRatePool2:
        pool = 2;
        break;
    case kChCliStatRatePool0:
    case kChCliStatAddPool0:
    case kChCliStatAddPool0b:
        pool = 0;
        break;
    default:
        return 1;
    }
    // A new record has the maximum 1 that CharPoolInit gives.
    const float max = vitals ? vitals->pools[pool].max : 1.0f;
    // Tests the product because two finite factors can still overflow, such as 1e38 times 100.
    return std::isfinite(value * max);
}
