// Random numbers. Included through RtlApi.h.
//
// The context generator lives in slot 0 of the current module context, so
// every event context draws its own sequence; threads without a context share
// the default context's generator (start-up code). A CRandom is a separate
// generator that its owner seeds for a reproducible sequence.
#pragma once

#include <cstdint>

// Marsaglia's multiply-with-carry pair (multipliers 36969 and 18000).
struct CMwcRandom {
    uint32_t seedW;
    uint32_t seedZ;
    uint32_t stateW;
    uint32_t stateZ;
};
static_assert(sizeof(CMwcRandom) == 16, "four 32-bit words");

inline constexpr uint32_t kRandomDefaultW = 0x1F123BB5;
inline constexpr uint32_t kRandomDefaultZ = 0x159A55E5;

// Registers slot 0's create and destroy functions and installs the default
// context's generator. Called once at start-up before the first context is
// made; later calls change nothing.
void RandomRegister();

// Zero seeds are replaced by the defaults; the states restart at the seeds.
void CMwcRandomSeed(CMwcRandom *generator, uint32_t w, uint32_t z);
uint32_t CMwcRandomNext(CMwcRandom *generator);

// The current context's generator. REQUIRES: the context has one (every
// context does once RandomRegister ran; the default context always does).
void RandomSetSeeds(uint32_t w, uint32_t z);
uint32_t RandomGet();
// lo + RandomGet() mod (hi - lo), unsigned. REQUIRES: hi > lo.
uint32_t RandomGetInt(uint32_t lo, uint32_t hi);
// [0, 1): the 32-bit draw times the largest float below 2^-32, in double.
float RandomGetFloat();
// lo + RandomGetFloat() * (hi - lo).
float RandomGetRange(float lo, float hi);

// The runtime library's 15-bit generator: state = state x 214013 + 2531011
// (mod 2^32), value (state >> 16) & 0x7FFF. RandLcgNext steps a caller's
// state; RtlRand draws from the one state of the whole process (1 until
// RtlRandSeed), which the fireworks use so that a seeded show repeats.
inline constexpr uint32_t kRtlRandMax = 32767;
inline uint32_t RandLcgNext(uint32_t *state) {
    *state = *state * 214013u + 2531011u;
    return (*state >> 16) & 0x7FFFu;
}
uint32_t RtlRand();
void RtlRandSeed(uint32_t seed);
// RtlRand() / 32768: uniform in [0, 1).
float RtlRandUnit();

// Park-Miller minimal standard generator: multiplier 48271, modulus
// 2^31 - 1 (the sequence of std::minstd_rand).
struct CRandom {
    uint32_t seed;
    uint32_t state;
};

inline constexpr uint32_t kRandomDefaultSeed = 0x075BD924;  // stands in for a zero seed

void RandomSeed(CRandom *generator, uint32_t seed);
// The next state, 1 .. 2^31 - 2.
uint32_t RandomNext(CRandom *generator);
// The next state times 2^-31, below 1.
float RandomNextFloat(CRandom *generator);
// a + next mod (b - a + 1): a..b inclusive. REQUIRES: b >= a.
int32_t RandomNextRange(CRandom *generator, int32_t a, int32_t b);
