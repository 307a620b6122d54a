// The sound update with 256 voiced and 1,000 virtual looping 3D sounds under
// a moving listener, and cache look-ups of 10,000 names beside a standard
// unordered map of the same names, side by side in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"

namespace {

// Times the sound update with a device, clock and decoder that the benchmark controls, then
// compares name look-ups in the sound cache and in an unordered map. Clock hands out g_now, which
// moves on only when the benchmark adds to it, and DecodeAtOnce creates sounds on the device
// behind g_device. That device lives on the benchmark's stack, so the sound system is reset before
// the function returns. Both look-up benchmarks draw their keys from Names.
uint32_t g_now = 100000;
SndTestDevice *g_device = nullptr;

uint32_t Clock() {
    return g_now;
}

void DecodeAtOnce(SndDecodeTask *task, const void *, uint32_t) {
    // 22,050 mono samples of 2 bytes make 44,100 bytes a second, so 4,096 bytes last about 93 ms.
    const SndWaveFormat format{1, 1, 22050, 44100, 2, 16, 0};
    SndDecodeFinishForTest(task, g_device->CreateSound(task->flags, format, 4096, nullptr), 4096, format);
}

void BM_SndUpdate256Voiced1000Virtual(benchmark::State &state) {
    SndTestDevice device;
    for (bool &quiet : device.quiet)
        quiet = true;
    g_device = &device;
    SndResetForTest();
    SndSetClockForTest(Clock);
    SndSetDecodeHookForTest(DecodeAtOnce);
    SndRegisterDevice(kSndDeviceSilent, &device);
    SndSetDeviceType(kSndDeviceSilent);
    SndInit(1);

    const std::filesystem::path path = std::filesystem::temp_directory_path() / "vd_snd_bench.bin";
    FILE *file = fopen(path.c_str(), "wb");
    // Any content will do, since DecodeAtOnce ignores the bytes it is given.
    fwrite("0123456789abcdef", 1, 16, file);
    fclose(file);
    char16_t name[512];
    OsAnsiToWide(name, path.c_str(), 512);

    // Distance 10: audible within 1,000 units. 256 around the origin, 1,000
    // far out of range.
    std::vector<HSound> sounds;
    for (int i = 0; i < 1256; ++i) {
        // The grid spans 0 to 600 on both axes. Its far corner is 849 units from the origin, so
        // all 256 stay in range wherever the listener moves; the others start at x = 112,800.
        const float x = i < 256 ? float(i % 16) * 40.0f : 100000.0f + float(i) * 50.0f;
        const float y = i < 256 ? float(i / 16) * 40.0f : 0.0f;
        sounds.push_back(SndPlayAt(name, kSndLoop, Vec3{x, y, 0}, 10.0f));
    }
    for (int i = 0; i < 50 && SndGetStat(0) < 256; ++i) {
        ExeIoStopWorkers(1000);
        g_now += 100;
        SndSetListener(Vec3{float(i % 2) * 100.0f, 0, 0}, Vec3{0, 1, 0});
        SndUpdate();
    }
    // SkipWithError does not return: the timed loop then runs no iterations and the clean-up below
    // still happens.
    if (SndGetStat(0) != 256)
        state.SkipWithError("the sounds did not start");
    int step = 0;
    for (auto _ : state) {
        // 100 ms a frame: every update commits the listener and reassigns.
        g_now += 100;
        ++step;
        // x flips between 0 and 100 on every frame, so the listener never stays where it was.
        SndSetListener(Vec3{float(step % 2) * 100.0f, float(step % 3) * 30.0f, 0}, Vec3{0, 1, 0});
        benchmark::DoNotOptimize(SndUpdate());
    }
    state.counters["voiced"] = SndGetStat(0);
    for (HSound sound : sounds)
        HandleClose(HandleOf(sound));
    SndResetForTest();
    ExeIoStopWorkers(1000);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SndUpdate256Voiced1000Virtual)->Unit(benchmark::kMicrosecond);

std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (int i = 0; i < 10000; ++i) {
        // The names share a 26-character prefix and differ only in their digits; the largest
        // product, 79,184,081, fits an int.
        std::string n = "Sound\\Ambient\\Forest\\bird_" + std::to_string(i * 7919) + ".mp3";
        names.emplace_back(n.begin(), n.end());
    }
    return names;
}

void BM_SndCacheLookup10000Names(benchmark::State &state) {
    SndResetForTest();
    const std::vector<std::u16string> names = Names();
    for (const std::u16string &n : names)
        SndCacheAddEntryForTest(n.c_str(), 0);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SndCacheFindForTest(names[i].c_str(), 0));
        i = (i + 1) % names.size();
    }
    SndResetForTest();
}
BENCHMARK(BM_SndCacheLookup10000Names);

void BM_UnorderedMapLookup10000Names(benchmark::State &state) {
    const std::vector<std::u16string> names = Names();
    std::unordered_map<std::u16string, int> map;
    for (const std::u16string &n : names)
        map.emplace(n, 1);
    size_t i = 0;
    for (auto _ : state) {
        // Every key was inserted above, so this times hits only.
        benchmark::DoNotOptimize(map.find(names[i]));
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_UnorderedMapLookup10000Names);

}  // namespace

BENCHMARK_MAIN();
