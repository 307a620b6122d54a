// Compressed blocks against zlib (raw deflate, no checksum on either side),
// and the table approximations against the SSE estimates and exact math,
// side by side in one run.
//
// Reference: zlib 1.2 inflate for decoding and zlib deflate at level 6 for
// encoding, each reusing one stream through its reset call (zlib at its
// best), on the same bytes; libdeflate's pair on the slices too, when its
// package is there.
// Goal: decode >= 1.0x zlib inflate at every slice size from 1 KiB and on
// near-incompressible data (the PNG and JPEG files); encode >= 1.0x zlib -6
// at no larger total output (the "ratio" counter: coded / plain bytes).
// Compare CPU time, median of interleaved repetitions:
//   vd_bench_cmp --benchmark_filter=Slice --benchmark_repetitions=5
//                --benchmark_enable_random_interleaving=true
//                --benchmark_report_aggregates_only=true
//
// Encoding, measured (CPU time ratio zlib / ours, median of 5 interleaved
// repetitions on a shared 8-core machine; coded size ours / zlib), slices
// of 1, 4, 16, 64, 256 KiB and whole files:
//   licence texts   1.12-1.36x, sizes +3.7 % at 1 KiB, +1.0 % at 4 KiB, +0.1-0.3 % from 16 KiB
//   project sources 1.14-1.19x, sizes +4.5 % at 1 KiB, +1.4 % at 4 KiB, +0.7 % from 16 KiB
//   program binary  1.11-1.57x, sizes +3.0 % at 1 KiB, +0.2 % at 4 KiB, -0.3 % from 256 KiB
//   PNG, JPEG       1.37-6.6x,  stored raw: -0.5 % at 1 KiB, +0.03 % on the JPEG from 16 KiB
// The goal "no larger output" stays unmet on text and source slices and on
// small binary slices: the format's fixed cost per block (code descriptions
// with a fixed token code, 16-bit symbol counts, 32-bit word padding; see
// docs/formats/cmpblock.md) outweighs the matches, which are as good as
// zlib's. Before this encoder: 0.80-0.97x on licence texts, 0.69-0.85x on
// the pictures from 16 KiB.
//
// Optimal code lengths (package-merge wherever a limit below Huffman's depth
// wins) had made encoding slower on small slices. CPU time in us for all
// slices of a kind, median of 7 alternating runs of three builds pinned to
// core 5 (load 40-45 on 8 cores): before package-merge / with it / now,
// with zlib -6 beside them:
//   licence texts    1 KiB  2568 / 2660 / 2465, zlib 2892 (1.17x)
//                    4 KiB  2180 / 2198 / 2099, zlib 2461 (1.17x)
//                   64 KiB  2434 / 2420 / 2424, zlib 3152 (1.30x)
//   project sources  1 KiB 20457 / 23791 / 19588, zlib 24836 (1.27x)
//                    4 KiB 16013 / 17373 / 15932, zlib 18339 (1.15x)
//                   64 KiB 15882 / 16091 / 15443, zlib 18494 (1.20x)
//   program binary   1 KiB 30464 / 32867 / 27673, zlib 41937 (1.52x)
//                    4 KiB 26977 / 32848 / 26306, zlib 30260 (1.15x)
//                   64 KiB 30390 / 29947 / 29460, zlib 46724 (1.59x)
//   PNG              1 KiB  2473 / 2554 / 1819;  4 KiB 676 / 925 / 584;
//                   64 KiB   347 / 364 / 360
//   JPEG             1 KiB  2766 / 2944 / 1981;  4 KiB 750 / 921 / 622;
//                   64 KiB   401 / 399 / 390
// What it took (the lengths, and so the output, are unchanged): package-merge
// merges each level from both ends as two independent chains; description
// bits are counted per run of equal lengths; the used symbols are sorted by a
// byte-wise radix sort instead of std::sort (4 % of 1 KiB encoding alone).
// The 64 KiB PNG's 4 % is 13 us over a few slices, within the runs' spread.
//
// The archive stores one block per stream, so what matters is blocks of
// 1-256 KiB: the slice benchmarks cut a fixed corpus of real files into
// archive-sized slices (1, 4, 16, 64, 256 KiB; 0 = each file whole), a slice
// never spanning two files, and time every slice as one block. The corpus:
// licence texts of every Debian system (/usr/share/common-licenses), this
// project's sources (src/Base), a program binary (/usr/bin/bash), and two
// committed pictures whose bytes are already entropy-coded
// (bench/data/noise.png, bench/data/photo.jpg). Both sides' outputs are
// checked, once, before the timed loops, never inside them. The older
// whole-corpus benchmarks (python sources, shared libraries, licences
// concatenated to 4 MiB) are kept for large inputs.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <zlib.h>
#ifdef VD_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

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
    // The check stays outside the timed loop, as on zlib's side.
    if (!CmpDecompress(out.data(), static_cast<uint32_t>(out.size()), block.data(),
                       static_cast<uint32_t>(block.size()), nullptr, 0) ||
        out != in)
        state.SkipWithError("decode failed");
    for (auto _ : state) {
        benchmark::DoNotOptimize(CmpDecompress(out.data(), static_cast<uint32_t>(out.size()), block.data(),
                                               static_cast<uint32_t>(block.size()), nullptr, 0));
        benchmark::ClobberMemory();
    }
    Report(state, in.size(), block.size());
}

void BM_ZlibInflate(benchmark::State &state) {
    const Bytes &in = GetCorpus(int(state.range(0)));
    Bytes block = ZlibDeflate(in, 6);
    Bytes out(in.size());
    if (!ZlibInflate(block, &out) || out != in)
        state.SkipWithError("inflate failed");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZlibInflate(block, &out));
        benchmark::ClobberMemory();
    }
    Report(state, in.size(), block.size());
}

// ---------------------------------------------------------------------------
// Archive-sized slices of a fixed corpus of real files.
// ---------------------------------------------------------------------------
enum SliceCorpus { kSliceLicences, kSliceSources, kSliceBinary, kSlicePicture, kSlicePhoto };
const char *const kSliceNames[] = {"licence texts", "project sources", "program binary", "PNG picture",
                                   "JPEG photo"};

// Each kind as a list of files, each file's bytes (up to 1 MiB per kind).
const std::vector<Bytes> &SliceFiles(int kind) {
    static const std::vector<Bytes> files[] = {
        [] {
            std::vector<Bytes> out;
            for (const char *name : {"GPL-3", "LGPL-2.1", "Apache-2.0", "Artistic", "MPL-2.0", "GFDL-1.3"}) {
                Bytes b;
                Append(&b, std::string("/usr/share/common-licenses/") + name, 1u << 20);
                out.push_back(std::move(b));
            }
            return out;
        }(),
        [] {
            std::vector<std::string> names;
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(VD_SOURCE_DIR "/src/Base", ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                const std::string name = it->path().string();
                if (it->is_regular_file(ec) && (name.ends_with(".cpp") || name.ends_with(".h")))
                    names.push_back(name);
            }
            std::sort(names.begin(), names.end());
            std::vector<Bytes> out;
            size_t total = 0;
            for (const std::string &name : names) {
                if (total >= (1u << 20))
                    break;
                Bytes b;
                Append(&b, name, 1u << 20);
                total += b.size();
                out.push_back(std::move(b));
            }
            return out;
        }(),
        [] {
            Bytes b;
            Append(&b, "/usr/bin/bash", 1u << 20);
            return std::vector<Bytes>{b};
        }(),
        [] {
            Bytes b;
            Append(&b, VD_SOURCE_DIR "/bench/data/noise.png", 1u << 20);
            return std::vector<Bytes>{b};
        }(),
        [] {
            Bytes b;
            Append(&b, VD_SOURCE_DIR "/bench/data/photo.jpg", 1u << 20);
            return std::vector<Bytes>{b};
        }(),
    };
    return files[kind];
}

// The corpus cut into slices of sliceBytes (0: each file whole).
std::vector<Bytes> Slices(int kind, size_t sliceBytes) {
    std::vector<Bytes> out;
    for (const Bytes &file : SliceFiles(kind)) {
        const size_t step = sliceBytes ? sliceBytes : std::max<size_t>(file.size(), 1);
        for (size_t at = 0; at < file.size(); at += step)
            out.emplace_back(file.begin() + static_cast<ptrdiff_t>(at),
                             file.begin() + static_cast<ptrdiff_t>(std::min(file.size(), at + step)));
    }
    return out;
}

size_t TotalBytes(const std::vector<Bytes> &slices) {
    size_t total = 0;
    for (const Bytes &s : slices)
        total += s.size();
    return total;
}

// zlib -6 raw deflate through one reused stream.
class ZlibSliceDeflater {
public:
    ZlibSliceDeflater() { deflateInit2(&m_z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~ZlibSliceDeflater() { deflateEnd(&m_z); }
    size_t Deflate(const Bytes &in, Bytes *out) {
        deflateReset(&m_z);
        m_z.next_in = const_cast<Bytef *>(in.data());
        m_z.avail_in = static_cast<uInt>(in.size());
        m_z.next_out = out->data();
        m_z.avail_out = static_cast<uInt>(out->size());
        deflate(&m_z, Z_FINISH);
        return m_z.total_out;
    }

private:
    z_stream m_z{};
};

class ZlibSliceInflater {
public:
    ZlibSliceInflater() { inflateInit2(&m_z, -15); }
    ~ZlibSliceInflater() { inflateEnd(&m_z); }
    bool Inflate(const Bytes &in, uint8_t *out, size_t size) {
        inflateReset(&m_z);
        m_z.next_in = const_cast<Bytef *>(in.data());
        m_z.avail_in = static_cast<uInt>(in.size());
        m_z.next_out = out;
        m_z.avail_out = static_cast<uInt>(size);
        return inflate(&m_z, Z_FINISH) == Z_STREAM_END && m_z.total_out == size;
    }

private:
    z_stream m_z{};
};

// Arg 0: corpus kind; arg 1: slice KiB (0: whole files).
struct SliceCase {
    std::vector<Bytes> slices;
    std::vector<Bytes> blocks;  // this side's coded slices
    size_t bytes = 0, coded = 0;
};

SliceCase MakeSliceCase(benchmark::State &state, bool zlib) {
    SliceCase c;
    c.slices = Slices(int(state.range(0)), size_t(state.range(1)) * 1024);
    c.bytes = TotalBytes(c.slices);
    ZlibSliceDeflater deflater;
    for (const Bytes &s : c.slices) {
        Bytes block;
        if (zlib) {
            block.resize(deflateBound(nullptr, s.size()) + 16);
            block.resize(deflater.Deflate(s, &block));
        } else {
            block = CmpBlock(s);
        }
        c.coded += block.size();
        c.blocks.push_back(std::move(block));
    }
    // The check, outside the timed loop: every block decodes to its slice.
    ZlibSliceInflater inflater;
    for (size_t i = 0; i < c.slices.size(); ++i) {
        Bytes out(c.slices[i].size());
        const bool ok = zlib ? inflater.Inflate(c.blocks[i], out.data(), out.size())
                             : CmpDecompress(out.data(), static_cast<uint32_t>(out.size()), c.blocks[i].data(),
                                             static_cast<uint32_t>(c.blocks[i].size()), nullptr, 0) != 0;
        if (!ok || out != c.slices[i]) {
            state.SkipWithError("a block does not decode to its slice");
            break;
        }
    }
    return c;
}

void ReportSlices(benchmark::State &state, const SliceCase &c) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.bytes));
    state.counters["ratio"] = double(c.coded) / double(c.bytes);
    state.counters["slices"] = double(c.slices.size());
    state.SetLabel(kSliceNames[state.range(0)]);
}

void BM_SliceCmpEncode(benchmark::State &state) {
    SliceCase c = MakeSliceCase(state, false);
    Bytes out(1u << 20);
    for (auto _ : state) {
        for (const Bytes &s : c.slices) {
            uint32_t size = 0;
            CmpCompress(out.data(), &size, s.data(), static_cast<uint32_t>(s.size()), nullptr, 0, 0);
            benchmark::DoNotOptimize(size);
        }
    }
    ReportSlices(state, c);
}

void BM_SliceZlibDeflate6(benchmark::State &state) {
    SliceCase c = MakeSliceCase(state, true);
    ZlibSliceDeflater deflater;
    Bytes out(deflateBound(nullptr, 1u << 20) + 16);
    for (auto _ : state) {
        for (const Bytes &s : c.slices)
            benchmark::DoNotOptimize(deflater.Deflate(s, &out));
    }
    ReportSlices(state, c);
}

void BM_SliceCmpDecode(benchmark::State &state) {
    SliceCase c = MakeSliceCase(state, false);
    Bytes out(1u << 20);
    for (auto _ : state) {
        for (size_t i = 0; i < c.slices.size(); ++i)
            benchmark::DoNotOptimize(CmpDecompress(out.data(), static_cast<uint32_t>(c.slices[i].size()),
                                                   c.blocks[i].data(), static_cast<uint32_t>(c.blocks[i].size()),
                                                   nullptr, 0));
    }
    ReportSlices(state, c);
}

void BM_SliceZlibInflate(benchmark::State &state) {
    SliceCase c = MakeSliceCase(state, true);
    ZlibSliceInflater inflater;
    Bytes out(1u << 20);
    for (auto _ : state) {
        for (size_t i = 0; i < c.slices.size(); ++i)
            benchmark::DoNotOptimize(inflater.Inflate(c.blocks[i], out.data(), c.slices[i].size()));
    }
    ReportSlices(state, c);
}

void SliceShapes(benchmark::internal::Benchmark *b) {
    for (int kind = kSliceLicences; kind <= kSlicePhoto; ++kind)
        for (int kib : {1, 4, 16, 64, 256, 0})
            b->Args({kind, kib});
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_SliceCmpDecode)->Apply(SliceShapes);
BENCHMARK(BM_SliceZlibInflate)->Apply(SliceShapes);
BENCHMARK(BM_SliceCmpEncode)->Apply(SliceShapes);
BENCHMARK(BM_SliceZlibDeflate6)->Apply(SliceShapes);

// libdeflate 1.14 (Debian's libdeflate-dev, a benchmark-only package): raw
// deflate at level 6 and its decoder, the fastest well-known deflate pair,
// on the same slices. Goal: decode within 1.3x libdeflate's time from 16 KiB.
// Before the decoder's fast loop (CPU-time medians of 5 to 9 interleaved
// repetitions pinned to one core), 16 / 64 / 256 KiB / whole files: licence
// texts 2.6x / 2.6x / 2.6x / 2.5x, sources 1.8x / 1.8x / 1.9x / 1.8x, the
// program binary 1.7x / 1.8x / 1.8x / 1.75x (0.74-0.86x zlib's time). 91 % of
// it was the symbol loop: a refill with a branch that mispredicted, one
// look-up per symbol, and separate look-ups of the length and distance rows.
// A fast loop that only dropped the end checks moved it by 0-5 %; literal
// pairs in a second table were 1.0-1.2x slower on text.
// With the fast loop (branchless refills from 8-byte loads, entries that
// carry the literal or the length's base and extra bits, up to three
// literals per refill, the next entry looked up before the copy, word and
// pattern-word copies, BMI2 shifts), one one-look-up table per code filled
// in the fast loop's form, and the lengths counted per description token,
// measured the same way on a shared 8-core machine (load average 35-54, so
// runs differ by up to 0.1x), 16 / 64 / 256 KiB / whole files: licence texts
// 1.29-1.37x / 1.16x / 1.18x / 1.16x, sources 1.22x / 1.26x / 1.20x / 1.18x,
// the program binary 1.21-1.22x / 1.24x / 1.19x / 1.24x; against zlib
// 0.33-0.39x of its time on the licence texts, 0.54-0.58x on the sources and
// the binary. The licence texts' 16 KiB slices stay at the goal's edge: 6 of
// their 11 slices are shorter (342 bytes to 11 KiB). A profile of them: 84 % the fast
// loop, 5 % filling the one-look-up tables, 4 % reading the code
// descriptions. What remains is in the loop: the format's word-sized refills
// leave at least 32 counted bits (byte-wise deflate keeps 56), so a match
// needs a second refill between its length and its distance.
#ifdef VD_HAVE_LIBDEFLATE
SliceCase MakeLibdeflateCase(benchmark::State &state, libdeflate_compressor *compressor) {
    SliceCase c;
    c.slices = Slices(int(state.range(0)), size_t(state.range(1)) * 1024);
    c.bytes = TotalBytes(c.slices);
    libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
    for (const Bytes &s : c.slices) {
        Bytes block(libdeflate_deflate_compress_bound(compressor, s.size()));
        block.resize(libdeflate_deflate_compress(compressor, s.data(), s.size(), block.data(), block.size()));
        Bytes out(s.size());
        size_t got = 0;
        if (block.empty() ||
            libdeflate_deflate_decompress(decompressor, block.data(), block.size(), out.data(), out.size(), &got) !=
                LIBDEFLATE_SUCCESS ||
            got != s.size() || out != s)
            state.SkipWithError("a libdeflate block does not decode to its slice");
        c.coded += block.size();
        c.blocks.push_back(std::move(block));
    }
    libdeflate_free_decompressor(decompressor);
    return c;
}

void BM_SliceLibdeflateEncode6(benchmark::State &state) {
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(6);
    SliceCase c = MakeLibdeflateCase(state, compressor);
    Bytes out(libdeflate_deflate_compress_bound(compressor, 1u << 20));
    for (auto _ : state) {
        for (const Bytes &s : c.slices)
            benchmark::DoNotOptimize(libdeflate_deflate_compress(compressor, s.data(), s.size(), out.data(), out.size()));
    }
    libdeflate_free_compressor(compressor);
    ReportSlices(state, c);
}

void BM_SliceLibdeflateDecode(benchmark::State &state) {
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(6);
    SliceCase c = MakeLibdeflateCase(state, compressor);
    libdeflate_free_compressor(compressor);
    libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
    Bytes out(1u << 20);
    for (auto _ : state) {
        for (size_t i = 0; i < c.slices.size(); ++i)
            benchmark::DoNotOptimize(libdeflate_deflate_decompress(decompressor, c.blocks[i].data(), c.blocks[i].size(),
                                                                   out.data(), c.slices[i].size(), nullptr));
    }
    libdeflate_free_decompressor(decompressor);
    ReportSlices(state, c);
}
BENCHMARK(BM_SliceLibdeflateDecode)->Apply(SliceShapes);
BENCHMARK(BM_SliceLibdeflateEncode6)->Apply(SliceShapes);
#endif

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
