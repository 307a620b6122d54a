// The Props chunk's expansion: 2,000 props over 20 models whose collision
// streams carry path shapes (24 points each, a walkable deck and a link),
// expanded from the compact form, in milliseconds. Side by side, what the
// expansion cannot avoid: opening and reading the 20 collision streams once.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Engine/Map/PropInt.h"

namespace {

// Each model serves 100 props, since prop i takes model i % 20. kProps goes into the chunk as a
// 16-bit word, so it must stay below 65536. It must also be a multiple of 10: with 2005 the pair
// count would say 200 while the loop writes 201 pairs.
constexpr uint32_t kModels = 20;
constexpr uint32_t kProps = 2000;

using Bytes = std::vector<uint8_t>;

// Appends the value's bytes as they lie in memory, in host byte order and without padding, so the
// order and widths of the calls alone define the layout.
void Put(Bytes *b, const void *p, size_t n) {
    b->insert(b->end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
}
void Put16(Bytes *b, uint16_t v) { Put(b, &v, 2); }
void Put32(Bytes *b, uint32_t v) { Put(b, &v, 4); }
void PutF(Bytes *b, float v) { Put(b, &v, 4); }

// A wall of 16 ground points (one line) around a deck of 8 points on
// plane 1, a link from the ground up to it.
Bytes Collision(uint32_t model) {
    // Five header bytes, then two blocks, each an id, a byte length and its payload. The shape is
    // built apart because its length goes before it: 8 + 24 * 16 = 392 bytes.
    Bytes shape, file{'f', 'f', 'v', 'r', 2};
    Put32(&shape, 2);
    Put32(&shape, 24);
    // Sizes differ per model, from 40 for model 0 to 154 for model 19.
    const float size = 40.0f + float(model) * 6.0f;
    for (uint32_t i = 0; i < 24; ++i) {
        const bool deck = i >= 16;
        const uint32_t k = deck ? i - 16 : i;
        // The second byte is 2 on the last point of each ring (i = 15 and i = 23) and 0 elsewhere.
        // The last two bytes are set on ground point 3 alone.
        const uint8_t head[4] = {uint8_t(deck), uint8_t((deck ? k == 7 : k == 15) ? 2 : 0), uint8_t(i == 3),
                                 uint8_t(i == 3)};
        Put(&shape, head, 4);
        const float t = float(k) / (deck ? 8.0f : 16.0f) * 6.2831853f;
        PutF(&shape, size * (deck ? 0.5f : 1.0f) * std::cos(t));
        PutF(&shape, size * (deck ? 0.5f : 1.0f) * std::sin(t));
        PutF(&shape, deck ? -20.0f : 0.0f);
    }
    Put32(&file, 4004);
    Put32(&file, uint32_t(shape.size()));
    file.insert(file.end(), shape.begin(), shape.end());
    Put32(&file, 4007);
    // The length must match the six 4-byte words that follow.
    Put32(&file, 24);
    Put32(&file, 1);
    Put32(&file, 1);
    Put32(&file, 0);
    PutF(&file, size);
    PutF(&file, 50.0f);
    PutF(&file, 0.0f);
    return file;
}

Bytes CompactChunk() {
    Bytes b;
    Put32(&b, kPrMagic);
    b.push_back(kPrVersion);
    b.push_back(0);
    Put16(&b, kProps);
    for (uint32_t i = 0; i < kProps; ++i) {
        Put16(&b, uint16_t(i % kModels));
        // Multiplying by a prime and wrapping scatters the props repeatably over -5000 to 4999:
        // prop 1 lands at x = 2919, y = -271. The largest product, 1999 * 104729, still fits 32
        // bits.
        PutF(&b, float(i * 7919 % 10000) - 5000.0f);
        PutF(&b, float(i * 104729 % 10000) - 5000.0f);
        PutF(&b, -float(i % 40));
        // Records vary in length. The last code is 2 on every fourth prop, and four signed 16-bit
        // words then follow the 20 bytes, making 28.
        const uint8_t codes[6] = {uint8_t(i % 3), uint8_t(i % 5), uint8_t(i * 37), uint8_t(96 + i % 64),
                                  uint8_t(i % 10 == 0 ? 0x10 : 0), uint8_t(i % 4 == 0 ? 2 : 0)};
        Put(&b, codes, 6);
        if (codes[5])
            for (int16_t d : {int16_t(-20), int16_t(10), int16_t(20), int16_t(10)})
                Put16(&b, uint16_t(d));
    }
    b.push_back(4);
    // The count must equal the pairs written below: (1, 0), (11, 10) up to (1991, 1990), whose
    // second members are the props given 0x10 above.
    Put16(&b, kProps / 10);
    for (uint32_t i = 0; i < kProps; i += 10) {
        Put16(&b, uint16_t(i + 1));
        Put16(&b, uint16_t(i));
    }
    b.push_back(0xff);
    return b;
}

struct Bench {
    std::string dir;
    std::vector<std::u16string> paths;
    std::u16string deps;
    Bytes compact = CompactChunk();

    Bench() {
        const char *tmp = getenv("TMPDIR");
        // The process id keeps runs at the same time out of each other's files.
        dir = std::string(tmp ? tmp : "/tmp") + "/vd_propbench_" + std::to_string(getpid());
        mkdir(dir.c_str(), 0700);
        for (uint32_t m = 0; m < kModels; ++m) {
            const std::string path = dir + "/model" + std::to_string(m) + ".col";
            const Bytes b = Collision(m);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
            std::u16string program;
            // The cast keeps a path byte above 127 from being sign-extended where char is signed.
            for (char c : path)
                program.push_back(c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c)));
            paths.push_back(program);
            // Paths are separated by nulls and the list ends with an extra one. Model m's path
            // stands at position m, the number the prop records use.
            deps += program + u'\0';
        }
        deps += u'\0';
    }
    ~Bench() {
        // The files go first, because rmdir removes only an empty directory.
        for (uint32_t m = 0; m < kModels; ++m)
            unlink((dir + "/model" + std::to_string(m) + ".col").c_str());
        rmdir(dir.c_str());
    }
};

Bench &Data() {
    // Built on the first call and shared by both benchmarks. They call it before their loops, so
    // writing the files is not timed.
    static Bench bench;
    return bench;
}

void BM_PrBloat2000Props20Models(benchmark::State &state) {
    Bench &bench = Data();
    CArray<uint8_t> out;
    for (auto _ : state) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        ArrayTruncate(&out, 0);
        if (!PrBloat(bench.compact.data(), uint32_t(bench.compact.size()), bench.deps.c_str(), &progress, &out))
            state.SkipWithError("the expansion failed");
    }
    state.counters["props"] = kProps;
}

void BM_ReadTheTwentyCollisionStreams(benchmark::State &state) {
    Bench &bench = Data();
    CArray<ModelPathPoint> points;
    CArray<ModelExtentRecord> extents;
    for (auto _ : state) {
        // Each round starts empty, since the 20 reads add up in the same arrays.
        ArrayTruncate(&points, 0);
        ArrayTruncate(&extents, 0);
        for (const std::u16string &path : bench.paths) {
            uint32_t error = 0;
            HFile file = ModelOpenCollision(path.c_str(), &error);
            ModelReadCollisionInfo(file, nullptr, nullptr, &points, &extents);
            if (file)
                HandleClose(HandleOf(file));
        }
        // Judges the last round only: 20 streams of 24 points give 480.
        if (points.count != kModels * 24)
            state.SkipWithError("the streams did not read");
    }
}

}  // namespace

BENCHMARK(BM_PrBloat2000Props20Models)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTheTwentyCollisionStreams)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
