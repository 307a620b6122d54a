// The regenerating quantities of every agent: a pool stores its value only
// at its last change and extrapolates it with its rate on the agent clock,
// so bars regenerate smoothly without a message per frame. Three pools and
// the agent flag word make an agent's vitals.
//
// Times are the agent clock in milliseconds; the pool operations take it as
// an argument, so any clock (and any test) can drive them.
#pragma once

#include <cstdint>

// New: value 1, max 1, rate 0, time 0.
struct CharPool {
    float value;
    float max;
    float rate;     // per second
    uint32_t time;  // agent clock (ms) of value
};
static_assert(sizeof(CharPool) == 16);

// Three pools and the agent flag word (0x10: the agent cannot act).
struct ChCliAgentVitals {
    CharPool pools[3];
    uint32_t flags;
};

void CharPoolInit(CharPool *pool);
// value = start + delta at t, capped at max; with clampLow a positive start
// never ends below 0 and a start at or below 0 never falls further. Returns
// the new value.
float CharPoolApply(CharPool *pool, uint32_t t, float start, float delta, uint32_t clampLow);
// Stores the extrapolated value at t as the new anchor. Elapsed time is
// unsigned 32-bit: an earlier t counts as a very long time.
void CharPoolAdvance(CharPool *pool, uint32_t t);
// What CharPoolAdvance would store, without storing it.
float CharPoolValueAt(const CharPool *pool, uint32_t t);
// REQUIRES: fraction <= 1. Overwrites value and time; the rate stays.
void CharPoolSetFraction(CharPool *pool, uint32_t t, float fraction);
// Overwrites value (capped at max) and time.
void CharPoolSetValue(CharPool *pool, uint32_t t, float v);
// REQUIRES: newMax > 0. 0 when newMax equals max (nothing advances);
// otherwise advances to t, takes the new max and, with keepMissing, keeps
// the missing amount (a raise that covers the gap fills the pool). 1.
uint32_t CharPoolSetMax(CharPool *pool, uint32_t t, uint32_t newMax, uint32_t keepMissing);
// 0 for an equal rate; otherwise advances to t and takes the rate. 1.
uint32_t CharPoolSetRate(CharPool *pool, uint32_t t, float rate);

// The vitals' stat codes and flag bit.
inline constexpr uint32_t kChCliVitalsDisabled = 0x10;  // empties and stops every pool
inline constexpr uint32_t kChCliStatRefillPool2 = 32;
inline constexpr uint32_t kChCliStatMaxPools01 = 41;
inline constexpr uint32_t kChCliStatMaxPool2 = 42;
inline constexpr uint32_t kChCliStatAddPool2 = 16;
inline constexpr uint32_t kChCliStatAddPool2b = 55;
inline constexpr uint32_t kChCliStatFractionPool0 = 33;
inline constexpr uint32_t kChCliStatFractionPool2 = 34;
inline constexpr uint32_t kChCliStatRatePool0 = 43;
inline constexpr uint32_t kChCliStatRatePool2 = 44;
inline constexpr uint32_t kChCliStatAddPool0 = 52;
inline constexpr uint32_t kChCliStatAddPool0b = 62;

// The vitals operations, each at the agent clock's now (read once by the
// caller). REQUIRES of the setters: the values a stat code passes to
// CharPoolSetFraction and CharPoolSetMax meet their requirements
// (ChCliVitalsStatValid says whether they do).
void ChCliVitalsInit(ChCliAgentVitals *vitals);
void ChCliVitalsSetBar1(ChCliAgentVitals *vitals, uint32_t now, float valueFraction, float rateFraction);
void ChCliVitalsSetMax(ChCliAgentVitals *vitals, uint32_t now, uint32_t code, uint32_t value);
void ChCliVitalsApplyStat(ChCliAgentVitals *vitals, uint32_t now, uint32_t code, float value);
void ChCliVitalsSetFlags(ChCliAgentVitals *vitals, uint32_t now, uint32_t flags);
// Whether a server value is one the operations above accept for the code:
// a fraction of at most 1, a maximum above 0, a float that stays a number
// once scaled by the maximum of the pool it changes. kind 0
// ChCliVitalsSetMax, 1 ChCliVitalsApplyStat; vitals null: a new record.
uint32_t ChCliVitalsStatValid(const ChCliAgentVitals *vitals, uint32_t kind, uint32_t code, uint32_t valueBits);
