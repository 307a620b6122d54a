// The client's hashes, RC4 and modular powers against OpenSSL's libcrypto,
// side by side in one run (libcrypto is linked into this benchmark only).
//
// Modular powers: for secret exponents the reference is
// BN_mod_exp_mont_consttime, which, like BigNumModExp, hides the exponent's
// bits (BN_mod_exp, variable time, is shown beside it). Goal: BigNumModExp
// within 2x the constant-time reference (time ratio <= 2) at 512 and 2048
// bits. For the public key operation (exponent 65537) the reference is
// BN_mod_exp, whose time may depend on the exponent as BigNumModExpPublic's
// does; goal: within 2x of it.
// Figures (medians of 5 interleaved repetitions, load about 4.6 on 8 cores
// from other builds; time ratio Vd / reference): secret exponents 512/512
// 51.9 us vs 50.8 = 1.02x (was 1.72x before the 8-limb assembly products),
// 1024/1024 1.48x (see below for the 16-limb products), 2048/2048 3500 us vs 2394 = 1.46x (1.17-1.46x from run
// to run, as before); public 2048/65537 34.5 us vs 27.6 = 1.25x. The
// portable products (BM_ModExp_VdPortable, for processors without BMI2 and
// ADX) take 114 us at 512 bits (2.2x) and 4.2 ms at 2048 (1.8x).
// 1,024-bit powers with the 16-limb assembly products (goal: within 1.2x
// the constant-time reference), CPU-time medians of 9 interleaved
// repetitions pinned to one core, one run each, load 2.2-3.1 on 8 cores:
// before 511 us vs 335 = 1.53x; with the fused product for products and
// squares 374 us vs 326 = 1.15x; with squares that form the whole square
// (each cross product once) before reducing it, 354 us vs 330 = 1.07x
// (load 1.1-1.7; again at load 1.0: 284 vs 267 = 1.06x). A profile puts 94 %
// of the power in the two products, 4 % in the table scans.
// SHA-256 and RC4 over 64 KiB (medians of 7 interleaved repetitions, CPU
// time, three runs, load 13-15 on 8 cores): SHA-256 with the SHA extensions
// 0.97-1.00x OpenSSL (was 1.13-1.39x while the round loop kept its message
// words on the stack). RC4 0.87x, 1.13x and 1.46x in three runs (was
// 1.05-1.65x): OpenSSL's own time swings between about 70 and 110 us from
// run to run while ours stays near 97-130 us, so single runs disagree; a
// standalone loop taking the best of 200 rounds puts the byte loop at 0.92x
// of OpenSSL's slow runs and 1.2x of its fast ones (was 1.45x). What is left
// is the byte-sized permutation: each byte is three dependent loads and
// three stores, and the compiler turns the j == i + 1 correction into a
// conditional move that sits on the index chain (a branch there gains about
// 5 % more but needs a compiler barrier to stay a branch).
// RC4, measured again with the pair interleaved inside one benchmark
// (BM_Rc4_VdOverOpenSSL: the two loops alternate on the same buffer, each
// timed by the thread's CPU clock; pinned to core 5, load 35-55 on 8 cores).
// The host has two states that last minutes and favour the two loops
// oppositely; within a process the ratio is steady, between stretches it
// is not:
//   stretch A (four standalone runs and three of six benchmark runs): the
//     old loop 1.38 ns/B, OpenSSL 1.46-1.58; the loop that gathers eight
//     key bytes into one word and applies them with one XOR 1.11-1.24:
//     0.76-0.78x at 64 KiB and 1 MiB (10th-90th percentile of the rounds
//     0.65-1.24x), where the old loop took 0.88x;
//   stretch B (the other three benchmark runs, six standalone runs): OpenSSL
//     1.13-1.27 ns/B, the new loop 1.41-1.83: 1.09-1.44x in the benchmark,
//     1.20-1.37x standalone, where the old loop took 1.25-1.40x.
// The goal of 1.2x holds in stretch A and not in B. No variant led in both:
// 32-bit entries copied in and out for a call took 1.45 ns/B in A (slower
// than bytes) and tied in B; dropping the read-ahead of s[i + 1] tied. Per
// byte the loop is three dependent loads and two stores of the byte
// permutation (kept as bytes: it is the state's layout). Wall time on the
// pinned core ran 4-7x the CPU time: the core is shared with other programs,
// which is why earlier single runs timed by blocks of iterations disagreed.
// OpenSSL picks its fastest code for the processor; to compare with its
// scalar SHA code, run with OPENSSL_ia32cap=":~0x20000000".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

// RC4 has only the deprecated low-level interface left.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rc4.h>

#include "Crypt/BigNumPriv.h"
#include "Crypt/CptApi.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t &b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

constexpr size_t kHashBytes = 64 * 1024;

// ---------------------------------------------------------------------------
// Hashes: the program's code (hardware when present), its portable code, and
// OpenSSL's EVP digest.
// ---------------------------------------------------------------------------
void HashVd(benchmark::State &state, uint32_t algorithm, bool hardware) {
    std::vector<uint8_t> data = RandomBytes(kHashBytes, 1);
    bool previous = CptShaUseHardware(hardware);
    if (hardware && !CptShaHardwareAvailable())
        state.SkipWithError("no SHA instructions on this processor");
    uint8_t digest[32];
    for (auto _ : state) {
        CptHash(algorithm, digest, kHashBytes, data.data());
        benchmark::DoNotOptimize(digest);
    }
    CptShaUseHardware(previous);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kHashBytes);
}

void HashOpenssl(benchmark::State &state, const EVP_MD *md) {
    std::vector<uint8_t> data = RandomBytes(kHashBytes, 1);
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned len;
    for (auto _ : state) {
        EVP_Digest(data.data(), kHashBytes, digest, &len, md, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kHashBytes);
}

void BM_Sha1_Vd(benchmark::State &s) { HashVd(s, kCptHashSha1, true); }
void BM_Sha1_VdPortable(benchmark::State &s) { HashVd(s, kCptHashSha1, false); }
void BM_Sha1_OpenSSL(benchmark::State &s) { HashOpenssl(s, EVP_sha1()); }
void BM_Sha256_Vd(benchmark::State &s) { HashVd(s, kCptHashSha256, true); }
void BM_Sha256_VdPortable(benchmark::State &s) { HashVd(s, kCptHashSha256, false); }
void BM_Sha256_OpenSSL(benchmark::State &s) { HashOpenssl(s, EVP_sha256()); }
BENCHMARK(BM_Sha1_Vd);
BENCHMARK(BM_Sha1_VdPortable);
BENCHMARK(BM_Sha1_OpenSSL);
BENCHMARK(BM_Sha256_Vd);
BENCHMARK(BM_Sha256_VdPortable);
BENCHMARK(BM_Sha256_OpenSSL);

// ---------------------------------------------------------------------------
// RC4.
// ---------------------------------------------------------------------------
void BM_Rc4_Vd(benchmark::State &state) {
    std::vector<uint8_t> data = RandomBytes(kHashBytes, 2), out(kHashBytes);
    CptRc4State rc4;
    CptRc4Init(&rc4, 16, data.data());
    for (auto _ : state) {
        CptRc4Crypt(&rc4, kHashBytes, data.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kHashBytes);
}

void BM_Rc4_OpenSSL(benchmark::State &state) {
    std::vector<uint8_t> data = RandomBytes(kHashBytes, 2), out(kHashBytes);
    RC4_KEY key;
    RC4_set_key(&key, 16, data.data());
    for (auto _ : state) {
        RC4(&key, kHashBytes, data.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kHashBytes);
}
BENCHMARK(BM_Rc4_Vd);
BENCHMARK(BM_Rc4_OpenSSL);

// The two RC4 loops alternate on the same core within one benchmark, each
// timed by the thread's CPU clock: a block of iterations of one side at a
// time meets whatever the shared host does meanwhile, which made single runs
// of the pair above disagree by 1.5x. Counters: the median of the per-round
// time ratios Vd / OpenSSL with its 10th and 90th percentiles, and each
// side's median nanoseconds per byte.
double ThreadCpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

void BM_Rc4_VdOverOpenSSL(benchmark::State &state) {
    const size_t bytes = size_t(state.range(0));
    std::vector<uint8_t> data = RandomBytes(bytes, 2), out(bytes);
    CptRc4State rc4;
    CptRc4Init(&rc4, 16, data.data());
    RC4_KEY key;
    RC4_set_key(&key, 16, data.data());
    std::vector<double> ratios, vdNs, sslNs;
    for (auto _ : state) {
        const double t0 = ThreadCpuNs();
        CptRc4Crypt(&rc4, uint32_t(bytes), data.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        const double t1 = ThreadCpuNs();
        RC4(&key, bytes, data.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        const double t2 = ThreadCpuNs();
        vdNs.push_back((t1 - t0) / double(bytes));
        sslNs.push_back((t2 - t1) / double(bytes));
        ratios.push_back((t1 - t0) / (t2 - t1));
    }
    auto at = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[size_t(q * double(v.size() - 1))];
    };
    state.counters["ratio"] = at(ratios, 0.5);
    state.counters["ratio_p10"] = at(ratios, 0.1);
    state.counters["ratio_p90"] = at(ratios, 0.9);
    state.counters["vd_ns_per_B"] = at(vdNs, 0.5);
    state.counters["ssl_ns_per_B"] = at(sslNs, 0.5);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * 2));
}
BENCHMARK(BM_Rc4_VdOverOpenSSL)->Arg(64 << 10)->Arg(1 << 20)->MinTime(1.0);

// ---------------------------------------------------------------------------
// Modular powers: (modulus bits, exponent bits; 17 means 65537), the two
// shapes the client uses: the 512-bit key exchange and the 2048-bit public
// key operation, plus a full 2048-bit exponent for scale.
// ---------------------------------------------------------------------------
struct Operands {
    std::vector<uint8_t> base, exponent, modulus;  // little-endian
};

Operands MakeOperands(int modulusBits, int exponentBits) {
    Operands o;
    o.modulus = RandomBytes(modulusBits / 8, 3);
    o.modulus.back() |= 0x80;
    o.modulus.front() |= 1;
    o.base = RandomBytes(modulusBits / 8, 4);
    o.base.back() &= 0x7F;
    if (exponentBits == 17) {
        o.exponent = {0x01, 0x00, 0x01};
    } else {
        o.exponent = RandomBytes(exponentBits / 8, 5);
        o.exponent.back() |= 0x80;
    }
    return o;
}

void ModExpVd(benchmark::State &state, bool secret, bool adx = true) {
    const bool previous = BigNumUseAdx(adx);
    if (adx && !BigNumAdxAvailable())
        state.SkipWithError("no BMI2/ADX instructions on this processor");
    Operands o = MakeOperands(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    BigNum b, e, m, r;
    BigNumInitBytes(&b, static_cast<uint32_t>(o.base.size()), o.base.data());
    BigNumInitBytes(&e, static_cast<uint32_t>(o.exponent.size()), o.exponent.data());
    BigNumInitBytes(&m, static_cast<uint32_t>(o.modulus.size()), o.modulus.data());
    BigNumInit(&r);
    for (auto _ : state) {
        if (secret)
            BigNumModExp(&r, b, e, m);
        else
            BigNumModExpPublic(&r, b, e, m);
        benchmark::DoNotOptimize(r.words);
    }
    BigNumFree(&b);
    BigNumFree(&e);
    BigNumFree(&m);
    BigNumFree(&r);
    BigNumUseAdx(previous);
}

void ModExpOpenssl(benchmark::State &state, bool constantTime) {
    Operands o = MakeOperands(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    BN_CTX *ctx = BN_CTX_new();
    BIGNUM *b = BN_lebin2bn(o.base.data(), static_cast<int>(o.base.size()), nullptr);
    BIGNUM *e = BN_lebin2bn(o.exponent.data(), static_cast<int>(o.exponent.size()), nullptr);
    BIGNUM *m = BN_lebin2bn(o.modulus.data(), static_cast<int>(o.modulus.size()), nullptr);
    BIGNUM *r = BN_new();
    for (auto _ : state) {
        // No Montgomery context passed in: it is built per call, as
        // BigNumModExp builds its own.
        if (constantTime)
            BN_mod_exp_mont_consttime(r, b, e, m, ctx, nullptr);
        else
            BN_mod_exp(r, b, e, m, ctx);
        benchmark::DoNotOptimize(r);
    }
    BN_free(b);
    BN_free(e);
    BN_free(m);
    BN_free(r);
    BN_CTX_free(ctx);
}

void BM_ModExp_Vd(benchmark::State &s) { ModExpVd(s, true); }
void BM_ModExpPublic_Vd(benchmark::State &s) { ModExpVd(s, false); }
void BM_ModExp_VdPortable(benchmark::State &s) { ModExpVd(s, true, false); }
void BM_ModExp_OpenSSL(benchmark::State &s) { ModExpOpenssl(s, false); }
void BM_ModExp_OpenSSLConstTime(benchmark::State &s) { ModExpOpenssl(s, true); }

void ModExpShapes(benchmark::internal::Benchmark *b) {
    b->Args({512, 512})->Args({2048, 17})->Args({1024, 1024})->Args({2048, 2048})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_ModExp_Vd)->Apply(ModExpShapes);
BENCHMARK(BM_ModExp_VdPortable)->Args({512, 512})->Args({2048, 2048})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModExpPublic_Vd)->Args({2048, 17})->Args({2048, 2048})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModExp_OpenSSLConstTime)->Apply(ModExpShapes);
BENCHMARK(BM_ModExp_OpenSSL)->Apply(ModExpShapes);

}  // namespace

BENCHMARK_MAIN();
