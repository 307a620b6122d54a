// Compressed blocks against zlib (raw deflate, no checksum on either side),
// and the table approximations against the SSE estimates and exact math,
// side by side in one run. Corpora are files nobody here wrote: licences,
// python sources, shared libraries.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Base/compress/CmpApi.h"
#include "Base/rtl/Math.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes *out, const std::string &path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    Bytes data((std::istreambuf_iterator<char>(in)), {});
    size_t take = std::min(data.size(), limit - std::min(limit, out->size()));
    out->insert(out->end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(take));
}

// Files below folder ending in suffix, sorted, until limit bytes.
Bytes Gather(const std::string &folder, const std::string &suffix, size_t limit) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = it->path().string();
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    Bytes out;
    for (const std::string &f : files) {
        if (out.size() >= limit)
            break;
        Append(&out, f, limit);
    }
    return out;
}

enum Corpus { kText, kBinary, kLicences };
const char *const kCorpusNames[] = {"python sources", "shared libraries", "licences"};

const Bytes &GetCorpus(int which) {
    static const Bytes corpora[] = {
        Gather("/usr/lib/python3.11", ".py", 4u << 20),
        Gather("/usr/lib/x86_64-linux-gnu", ".so.6", 4u << 20),
        Gather("/usr/share/common-licenses", "", 4u << 20),
    };
    return corpora[which];
}

Bytes ZlibDeflate(const Bytes &in, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, in.size()));
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool ZlibInflate(const Bytes &in, Bytes *out) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out->data();
    z.avail_out = static_cast<uInt>(out->size());
    int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

Bytes CmpBlock(const Bytes &in, const Bytes *ref = nullptr) {
    Bytes out(in.size());
    uint32_t size = 0;
    CmpCompress(out.data(), &size, in.data(), static_cast<uint32_t>(in.size()), ref ? ref->data() : nullptr,
                ref ? static_cast<uint32_t>(ref->size()) : 0, 0);
    out.resize(size);
    return out;
}

void Report(benchmark::State &state, size_t in, size_t out) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in));
    state.counters["ratio"] = double(out) / double(in);
    state.SetLabel(kCorpusNames[state.range(0)]);
}

// ---------------------------------------------------------------------------
// Compression.
// ---------------------------------------------------------------------------
void BM_CmpCompress(benchmark::State &state) {
    const Bytes &in = GetCorpus(int(state.range(0)));
    Bytes out(in.size());
    uint32_t size = 0;
    for (auto _ : state) {
        CmpCompress(out.data(), &size, in.data(), static_cast<uint32_t>(in.size()), nullptr, 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, in.size(), size);
}

void BM_ZlibDeflate6(benchmark::State &state) {
    const Bytes &in = GetCorpus(int(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        Bytes out = ZlibDeflate(in, 6);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, in.size(), size);
}

void BM_CmpDecompress(benchmark::State &state) {
    const Bytes &in = GetCorpus(int(state.range(0)));
    Bytes block = CmpBlock(in);
    Bytes out(in.size());
    for (auto _ : state) {
        uint32_t ok = CmpDecompress(out.data(), static_cast<uint32_t>(out.size()), block.data(),
                                    static_cast<uint32_t>(block.size()), nullptr, 0);
        if (!ok || out != in)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, in.size(), block.size());
}

void BM_ZlibInflate(benchmark::State &state) {
    const Bytes &in = GetCorpus(int(state.range(0)));
    Bytes block = ZlibDeflate(in, 6);
    Bytes out(in.size());
    for (auto _ : state) {
        if (!ZlibInflate(block, &out))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, in.size(), block.size());
}

// A newer version of a 10 MB file set against the version the decoder has:
// the reference-mode encoder and decoder; zlib -6 on the newer version alone
// for scale (it cannot use a reference beyond its 32 KiB window).
struct Versions {
    Bytes older, newer;
};

const Versions &GetVersions() {
    static const Versions v = [] {
        Versions out;
        out.older = Gather("/usr/lib/x86_64-linux-gnu", ".so", 10u << 20);
        out.newer = out.older;
        std::mt19937 rng(1);
        for (int e = 0; e < 2000; ++e) {
            size_t at = rng() % out.newer.size();
            if (e % 2)
                out.newer[at] = static_cast<uint8_t>(rng());
            else
                out.newer.insert(out.newer.begin() + static_cast<ptrdiff_t>(at), 16, static_cast<uint8_t>(rng()));
        }
        return out;
    }();
    return v;
}

void BM_CmpCompressAgainstReference(benchmark::State &state) {
    const Versions &v = GetVersions();
    Bytes out(v.newer.size());
    uint32_t size = 0;
    for (auto _ : state) {
        CmpCompress(out.data(), &size, v.newer.data(), static_cast<uint32_t>(v.newer.size()), v.older.data(),
                    static_cast<uint32_t>(v.older.size()), 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.newer.size()));
    state.counters["ratio"] = double(size) / double(v.newer.size());
}

void BM_CmpDecompressAgainstReference(benchmark::State &state) {
    const Versions &v = GetVersions();
    Bytes block = CmpBlock(v.newer, &v.older);
    Bytes out(v.newer.size());
    for (auto _ : state) {
        if (!CmpDecompress(out.data(), static_cast<uint32_t>(out.size()), block.data(),
                           static_cast<uint32_t>(block.size()), v.older.data(), static_cast<uint32_t>(v.older.size())))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.newer.size()));
    state.counters["ratio"] = double(block.size()) / double(v.newer.size());
}

void BM_ZlibDeflate6NewerAlone(benchmark::State &state) {
    const Versions &v = GetVersions();
    size_t size = 0;
    for (auto _ : state) {
        Bytes out = ZlibDeflate(v.newer, 6);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.newer.size()));
    state.counters["ratio"] = double(size) / double(v.newer.size());
}

BENCHMARK(BM_CmpCompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflate6)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmpDecompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmpCompressAgainstReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmpDecompressAgainstReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflate6NewerAlone)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Table approximations over 4,096 positive floats of every magnitude.
// ---------------------------------------------------------------------------
const std::vector<float> &Floats() {
    static const std::vector<float> v = [] {
        std::vector<float> out(4096);
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> exponent(-20.0f, 20.0f);
        for (float &f : out)
            f = std::exp2(exponent(rng));
        return out;
    }();
    return v;
}

template <typename Fn>
void RunFloats(benchmark::State &state, Fn fn) {
    std::vector<float> v = Floats();
    for (auto _ : state) {
        for (float &f : v)
            f = fn(f);
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
        // Keep the values in range: the functions are involutions or near it.
        state.PauseTiming();
        v = Floats();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}

void BM_MathFastRsqrt(benchmark::State &s) {
    RunFloats(s, [](float x) {
        MathFastRsqrt(&x);
        return x;
    });
}
void BM_SseRsqrtSs(benchmark::State &s) {
    RunFloats(s, [](float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); });
}
void BM_StdOneOverSqrt(benchmark::State &s) {
    RunFloats(s, [](float x) { return 1.0f / std::sqrt(x); });
}
void BM_MathFastRecip(benchmark::State &s) {
    RunFloats(s, [](float x) {
        MathFastRecip(&x);
        return x;
    });
}
void BM_SseRcpSs(benchmark::State &s) {
    RunFloats(s, [](float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); });
}
void BM_OneOverX(benchmark::State &s) {
    RunFloats(s, [](float x) { return 1.0f / x; });
}
void BM_MathFastSqrt(benchmark::State &s) {
    RunFloats(s, [](float x) {
        MathFastSqrt(&x);
        return x;
    });
}
void BM_StdSqrt(benchmark::State &s) {
    RunFloats(s, [](float x) { return std::sqrt(x); });
}

BENCHMARK(BM_MathFastRsqrt);
BENCHMARK(BM_SseRsqrtSs);
BENCHMARK(BM_StdOneOverSqrt);
BENCHMARK(BM_MathFastRecip);
BENCHMARK(BM_SseRcpSs);
BENCHMARK(BM_OneOverX);
BENCHMARK(BM_MathFastSqrt);
BENCHMARK(BM_StdSqrt);

}  // namespace

BENCHMARK_MAIN();
