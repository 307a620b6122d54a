// The program's random pool: 20 bytes that seed every key-exchange exponent,
// login random and OAEP seed. Each fill stirs in the caller's buffer, the
// clocks and executive counters, and also 32 bytes from the kernel's
// generator, because clock readings alone are guessable.
#include <atomic>
#include <cstring>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Log.h"
#include "Crypt/CptApi.h"
#include "Platform/PlatApi.h"

namespace {

constexpr uint32_t kPoolBytes = 20;
constexpr uint32_t kKernelBytes = 32;

struct Pool {
    OsCritSect lock;
    uint32_t p[5];
};

// Built on first use and never destroyed; fills come from the socket thread
// and the game thread, so they are serialised.
Pool &GetPool() {
    static Pool *pool = [] {
        auto *p = new Pool{};
        OsCritInit(&p->lock);
        return p;
    }();
    return *pool;
}

inline uint32_t Rotl1(uint32_t x) {
    return (x << 1) | (x >> 31);
}

// Fills what the kernel gives; a failure is reported once and the fill goes
// on with the other sources.
void KernelRandom(uint8_t (&out)[kKernelBytes]) {
    static std::atomic<bool> reported{false};
    if (!PlatRandomBytes(out, sizeof out)) {
        if (!reported.exchange(true))
            LogPrintf(2, "RandomPool: the kernel's generator failed (error %u)", PlatGetLastError());
        memset(out, 0, sizeof out);
    }
}

}  // namespace

void RandomPoolFill(uint32_t bytes, void *buffer) {
    if (bytes == 0)
        return;
    ASSERT(buffer);
    auto *buf = static_cast<uint8_t *>(buffer);
    uint8_t kernel[kKernelBytes];
    KernelRandom(kernel);
    const uint32_t steps = bytes > kPoolBytes ? bytes : kPoolBytes;

    Pool &pool = GetPool();
    OsCritLock lock(&pool.lock);
    uint32_t *p = pool.p;
    auto *pb = reinterpret_cast<uint8_t *>(pool.p);

    // 1. The buffer is entropy too: a short one is repeated over the pool, a
    //    long one folded into it.
    for (uint32_t s = 0; s < steps; ++s)
        pb[s % kPoolBytes] ^= buf[s % bytes];
    // 2. The clocks and the executive.
    p[0] ^= ExeTimeGetMs();
    p[1] ^= Rotl1(p[0]);
    p[2] ^= static_cast<uint32_t>(ExeTimeGetFileTime());
    p[3] ^= Rotl1(p[0]);
    p[0] ^= ExeStatGet(5);
    p[1] ^= Rotl1(p[0]);
    p[2] ^= ExeStatGet(4);
    p[3] ^= Rotl1(p[0]);
    //    The kernel's bytes.
    for (uint32_t s = 0; s < kKernelBytes; ++s)
        pb[s % kPoolBytes] ^= kernel[s];
    // 3. D = SHA-1 of the pool.
    uint8_t digest[kCptSha1Bytes];
    CptHash(kCptHashSha1, digest, kPoolBytes, pb);
    // 4. D into the buffer: a short buffer takes several digest bytes per
    //    byte, a long one the digest repeated.
    for (uint32_t s = 0; s < steps; ++s)
        buf[s % bytes] ^= digest[s % kCptSha1Bytes];
    // 5. D into the pool, so the next fill differs even at the same clock.
    for (uint32_t s = 0; s < kPoolBytes; ++s)
        pb[s] ^= digest[s];
    PlatWipe(digest, sizeof digest);
    PlatWipe(kernel, sizeof kernel);
}

void RandomPoolU32(uint32_t *out) {
    ASSERT(out);
    RandomPoolFill(sizeof *out, out);
}
