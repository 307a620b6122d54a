// Shore lines and the fireworks show, side by side in one run:
//   - ShoreUpdate moving the tile window by one tile (a column of tiles
//     freed, one built) beside ShoreUpdate jumping to a disjoint window (the
//     whole window rebuilt), on a 40 x 40-tile map with three 12-point
//     chains in every tile; goal: the move at least 5x faster;
//   - FwUpdate of a full show (the emitters kept at the limit: rockets
//     rising, trails and bursts, about 4,000 particles), in microseconds
//     per 60 Hz frame, reported;
//   - the loads of the benchmark map's Shore and Sound chunks, reported.
// Figures (Release, means of 3, 2026-12-16, load 9 to 11 from other
// builds): the move 1.26 ms (CPU 1.09 ms) beside the rebuild 12.7 ms (CPU
// 10.1 ms), 10.1x (9.3x by CPU): goal met. A full show: 208 us (CPU 163 us)
// a frame with 19 emitters and about 4,150 particles. The benchmark map's
// Shore and Sound chunks load in 251 us (CPU 224 us) together.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/rtl/Random.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/FwInt.h"
#include "Engine/Map/MapSoundInt.h"
#include "Engine/Map/ShoreInt.h"

namespace {

constexpr int32_t kTiles = 40;

// A graphics device whose back end takes the command records and draws
// nothing: the models, geosets and materials are the core's own.
DdiResult IgnoreCommands(uint32_t, uint32_t, const DdiCommand *) {
    return kDdiOk;
}
struct Device {
    HGrDevice device = nullptr;
    Device() {
        GrDdiRegisterEntry(kDdiTypeDx8, IgnoreCommands);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    }
    ~Device() {
        HandleClose(HandleOf(device));
        GrDdiRegisterEntry(kDdiTypeDx8, nullptr);
    }
};

struct ShoreScene {
    ShoreLines *shore = nullptr;
    ShoreScene() {
        MapParams settings{};
        settings.rect = MapRect{0.0f, 0.0f, kShoreTileSide * kTiles, kShoreTileSide * kTiles};
        shore = ShoreCreate(&settings);
        for (int32_t ty = 0; ty < kTiles; ++ty)
            for (int32_t tx = 0; tx < kTiles; ++tx)
                for (int32_t c = 0; c < 3; ++c) {
                    auto *chain = new ShoreChain{};
                    chain->frequency = 0.25f * float(c);
                    chain->height = 6.0f;
                    chain->opacity = 0.8f;
                    chain->closed = c == 2;
                    chain->textureWidth = chain->textureHeight = 128;  // known: no file to read
                    chain->texture = static_cast<char16_t *>(MEM_ALLOC(sizeof(u"foam.tga"), 0));
                    for (uint32_t i = 0; i < 9; ++i)
                        chain->texture[i] = u"foam.tga"[i];
                    for (int32_t i = 0; i < 12; ++i) {
                        const ShorePoint p{kShoreTileSide * float(tx) + 200.0f + 200.0f * float(i),
                                           kShoreTileSide * float(ty) + 500.0f + 700.0f * float(c) +
                                               60.0f * float(i % 3)};
                        ArrayPush(&chain->points, p);
                        chain->minX = i ? std::min(chain->minX, p.x) : p.x;
                        chain->minY = i ? std::min(chain->minY, p.y) : p.y;
                        chain->maxX = i ? std::max(chain->maxX, p.x) : p.x;
                        chain->maxY = i ? std::max(chain->maxY, p.y) : p.y;
                    }
                    ArrayPush(&shore->chains, chain);
                }
    }
    ~ShoreScene() { ShoreDestroy(shore); }
    static Vec3 At(int32_t tx, int32_t ty) {
        return Vec3{kShoreTileSide * (float(tx) + 0.5f), kShoreTileSide * (float(ty) + 0.5f), -500.0f};
    }
};

// Alternates the camera between the middles of tile columns a and b (row
// 15): next columns move the window by one tile, far ones rebuild it whole.
void BM_ShoreWindow(benchmark::State &state, int32_t a, int32_t b) {
    Device device;
    ShoreScene scene;
    ShoreUpdate(scene.shore, ShoreScene::At(a, 15), 0.0f, 0.0f);
    int32_t column = a;
    for (auto _ : state) {
        column = column == a ? b : a;
        ShoreUpdate(scene.shore, ShoreScene::At(column, 15), 1.0f / 60.0f, 0.0f);
    }
}
BENCHMARK_CAPTURE(BM_ShoreWindow, MovedByOneTile, 15, 16);
BENCHMARK_CAPTURE(BM_ShoreWindow, WholeWindowRebuilt, 10, 25);

// The loads of the benchmark map's Shore and Sound chunks (400 chains of 40
// points, 2,700 sources), for their share of the map's open.
void PutWord(std::vector<uint8_t> *b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b->push_back(uint8_t(v >> (8 * i)));
}
void PutFloat(std::vector<uint8_t> *b, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    PutWord(b, v);
}

void BM_ShoreAndSoundLoadsOfTheBenchmarkMapsChunks(benchmark::State &state) {
    std::vector<uint8_t> shore, sound;
    PutWord(&shore, kShoreMagic);
    PutWord(&shore, kShoreVersion);
    PutWord(&shore, 400);
    for (uint32_t c = 0; c < 400; ++c) {
        PutWord(&shore, 0);
        PutFloat(&shore, 6.0f);
        PutFloat(&shore, 1.0f);
        PutFloat(&shore, 0.25f);
        PutWord(&shore, 40);
        for (uint32_t i = 0; i < 40; ++i) {
            PutFloat(&shore, float(c % 20) * 250.0f - 2500.0f + float(i) * 5.0f);
            PutFloat(&shore, float(c / 20) * 250.0f - 2500.0f);
        }
        PutWord(&shore, 0);
    }
    shore.push_back(0xFF);
    PutWord(&shore, 0);
    PutWord(&sound, kMapSoundMagic);
    PutWord(&sound, kMapSoundVersion);
    const uint8_t tags[] = {0, 0, 0, 1, 0, 1, uint8_t(2700 & 0xFF), uint8_t(2700 >> 8)};
    sound.insert(sound.end(), tags, tags + sizeof(tags));
    for (uint32_t i = 0; i < 2700; ++i) {
        PutWord(&sound, 2 | 3 << 16);
        PutWord(&sound, uint32_t(int32_t(i % 52) * 100 - 2600));
        PutWord(&sound, uint32_t(int32_t(i / 52) * 100 - 2600));
        PutWord(&sound, 50);
        PutWord(&sound, 200);
        PutWord(&sound, 100);
    }
    const char16_t names[] = u"sound\\wind.wav\0sound\\surf.wav\0sound\\birds.wav\0sound\\waves.wav\0";
    MapParams settings{};
    settings.rect = MapRect{-3072.0f, -3072.0f, 3072.0f, 3072.0f};
    for (auto _ : state) {
        ShoreLines *s = ShoreLoad(&settings, uint32_t(shore.size()), shore.data(), u"shore\\foam.tga\0");
        MapSound *m = MapSoundLoad(uint32_t(sound.size()), sound.data(), names);
        if (!s || !m)
            state.SkipWithError("a chunk did not load");
        ShoreDestroy(s);
        MapSoundDestroy(m);
    }
}
BENCHMARK(BM_ShoreAndSoundLoadsOfTheBenchmarkMapsChunks)->Unit(benchmark::kMicrosecond);

void BM_FwUpdateOfAFullShow(benchmark::State &state) {
    Device device;
    RtlRandSeed(2026);
    const char16_t *const textures[4] = {u"a.tga", u"b.tga", u"c.tga", u"d.tga"};
    FwShow *show = FwCreate(textures, nullptr, 0);
    const Vec3 view{0.0f, 0.8f, -0.6f};
    uint32_t kind = 0;
    auto frame = [&] {
        while (FwEmitterCount() + 1 < kFwMaxEmitters)
            FwSpawn(show, 1 + (kind++ & 1));
        FwUpdate(show, 1.0f / 60.0f, Vec3{}, view);
    };
    for (int i = 0; i < 180; ++i)  // three seconds: bursts and trails at their steady count
        frame();
    uint64_t particles = 0;
    for (auto _ : state) {
        frame();
        for (const CArray<FwParticle> &list : show->lists)
            particles += list.count;
    }
    state.counters["particles"] = benchmark::Counter(double(particles) / double(state.iterations()));
    state.counters["emitters"] = double(show->emitters.count);
    FwDestroy(show);
}
BENCHMARK(BM_FwUpdateOfAFullShow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
