// Random numbers: the context generator in slot 0, the seeded CRandom and
// the process-wide 15-bit generator.
#include <atomic>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"

namespace {

constexpr uint32_t kSlotRandom = 0;
constexpr int32_t kModulus = 0x7FFFFFFF;  // 2^31 - 1
constexpr int32_t kMultiplier = 48271;
constexpr int32_t kSchrageQ = kModulus / kMultiplier;  // 44488
constexpr int32_t kSchrageR = kModulus % kMultiplier;  // 3399

// The default context's generator, shared by every thread without a context.
// Its words are read and written through relaxed atomic views: two threads
// may draw the same number, which is harmless, but never race in the
// language's sense.
constinit CMwcRandom g_defaultRandom = {kRandomDefaultW, kRandomDefaultZ, kRandomDefaultW, kRandomDefaultZ};

uint32_t Load(uint32_t &word) {
    return std::atomic_ref<uint32_t>(word).load(std::memory_order_relaxed);
}

void Store(uint32_t &word, uint32_t value) {
    std::atomic_ref<uint32_t>(word).store(value, std::memory_order_relaxed);
}

void *CreateGenerator() {
    auto *generator = static_cast<CMwcRandom *>(MemAlloc(sizeof(CMwcRandom), 0, "Random", 48));
    CMwcRandomSeed(generator, 0, 0);
    return generator;
}

void DestroyGenerator(void *value) {
    if (value != &g_defaultRandom)
        MemFree(value);
}

CMwcRandom *Current() {
    void *generator = PropGet(kSlotRandom);
    if (!generator && PropGetContext() == nullptr) {
        // The default context's generator exists from the start; it is put in
        // its slot on first use, so no start-up order can miss it.
        PropSet(kSlotRandom, &g_defaultRandom);
        generator = &g_defaultRandom;
    }
    ASSERT(generator);
    return static_cast<CMwcRandom *>(generator);
}

}  // namespace

void RandomRegister() {
    static std::atomic<uint32_t> registered{0};
    if (registered.exchange(1) != 0)
        return;
    PropRegisterCreate(kSlotRandom, CreateGenerator);
    PropRegisterDestroy(kSlotRandom, DestroyGenerator);
}

void CMwcRandomSeed(CMwcRandom *generator, uint32_t w, uint32_t z) {
    ASSERT(generator);
    if (w == 0)
        w = kRandomDefaultW;
    if (z == 0)
        z = kRandomDefaultZ;
    Store(generator->seedW, w);
    Store(generator->seedZ, z);
    Store(generator->stateW, w);
    Store(generator->stateZ, z);
}

uint32_t CMwcRandomNext(CMwcRandom *generator) {
    uint32_t z = Load(generator->stateZ);
    uint32_t w = Load(generator->stateW);
    z = 36969u * (z & 0xFFFFu) + (z >> 16);
    if (z == 0)
        z = kRandomDefaultZ;
    w = 18000u * (w & 0xFFFFu) + (w >> 16);
    if (w == 0)
        w = kRandomDefaultW;
    Store(generator->stateZ, z);
    Store(generator->stateW, w);
    return (z << 16) + w;
}

void RandomSetSeeds(uint32_t w, uint32_t z) {
    CMwcRandomSeed(Current(), w, z);
}

uint32_t RandomGet() {
    return CMwcRandomNext(Current());
}

uint32_t RandomGetInt(uint32_t lo, uint32_t hi) {
    ASSERT(hi > lo);
    return lo + RandomGet() % (hi - lo);
}

float RandomGetFloat() {
    // The largest float below 2^-32: the product stays below 1 even for the
    // largest draw, also after rounding to float.
    constexpr double kScale = 0x1.fffffep-33;
    return static_cast<float>(static_cast<double>(RandomGet()) * kScale);
}

float RandomGetRange(float lo, float hi) {
    return lo + RandomGetFloat() * (hi - lo);
}

void RandomSeed(CRandom *generator, uint32_t seed) {
    ASSERT(generator);
    if (seed == 0)
        seed = kRandomDefaultSeed;
    generator->seed = seed;
    generator->state = seed;
}

uint32_t RandomNext(CRandom *generator) {
    ASSERT(generator);
    // Schrage's method: 48271 * state mod (2^31 - 1) without overflow.
    int64_t state = generator->state;
    int64_t hi = state / kSchrageQ;
    int64_t lo = state % kSchrageQ;
    int64_t next = kMultiplier * lo - kSchrageR * hi;
    if (next < 0)
        next += kModulus;
    if (next == 0)
        next = kRandomDefaultSeed;
    generator->state = static_cast<uint32_t>(next);
    return generator->state;
}

float RandomNextFloat(CRandom *generator) {
    // The quotient is below 1, but the states nearest 2^31 would round up to
    // 1.0 as floats; the result is promised to stay below 1.
    float f = static_cast<float>(static_cast<double>(RandomNext(generator)) * 0x1p-31);
    return f < 1.0f ? f : 0x1.fffffep-1f;
}

int32_t RandomNextRange(CRandom *generator, int32_t a, int32_t b) {
    ASSERT(b >= a);
    uint32_t span = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    uint32_t next = RandomNext(generator);
    // span 0 is the whole 32-bit range.
    uint32_t offset = span ? next % span : next;
    return static_cast<int32_t>(static_cast<uint32_t>(a) + offset);
}

// ---------------------------------------------------------------------------
// The process-wide 15-bit generator. One state for every thread, stepped
// atomically so concurrent draws never lose a step.
// ---------------------------------------------------------------------------
namespace {
std::atomic<uint32_t> g_rtlRandState{1};
}  // namespace

uint32_t RtlRand() {
    uint32_t state = g_rtlRandState.load(std::memory_order_relaxed);
    uint32_t next = state, value = 0;
    do {
        next = state;
        value = RandLcgNext(&next);
    } while (!g_rtlRandState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return value;
}

void RtlRandSeed(uint32_t seed) {
    g_rtlRandState.store(seed, std::memory_order_relaxed);
}

float RtlRandUnit() {
    return float(RtlRand()) / 32768.0f;
}
