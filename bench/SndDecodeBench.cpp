// MP3 decoding side by side in one run, on a three-minute stereo 44.1 kHz
// MP3 encoded by lame at start-up:
//   - the wrapper as a whole-file decode task drives it: open, then frame by
//     frame into a PCM buffer grown 4,608 bytes at a time (the task's waits
//     between passes are its pacing, not decoding work, and are left out);
//   - libmpg123 alone: the whole file fed at once, every frame appended to
//     one buffer.
// Goal: the wrapper at 0.9x libmpg123's speed or better.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Sound/Mp3Api.h"

namespace {

// Times two ways of turning the same MP3 data into PCM in memory. ThreeMinutes synthesises the
// samples, has lame encode them and keeps the result in a static, so the encoding runs once,
// before the first timed loop. Each benchmark opens a new decoder per iteration, so opening counts
// in both figures. Throughput is given in MP3 bytes, and the pcm_bytes counters show whether both
// produced the same amount.
const std::string &ThreeMinutes() {
    static const std::string data = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vd_snd_bench";
        std::filesystem::create_directories(dir);
        const std::string raw = (dir / "music.raw").string(), mp3 = (dir / "music.mp3").string();
        {
            // The enclosing block closes the stream, so the samples are flushed before lame reads
            // them.
            std::ofstream out(raw, std::ios::binary);
            const int rate = 44100;
            uint32_t noise = 12345;
            for (int i = 0; i < rate * 180; ++i) {
                noise = noise * 1664525u + 1013904223u;
                const double t = double(i) / rate;
                // noise >> 8 has 24 bits, so the noise term stays within 0.025 and left within
                // 0.425, well inside the 16-bit range.
                const double left = 0.4 * std::sin(2 * M_PI * 220.0 * t) + 0.05 * (double(noise >> 8) / (1 << 24) - 0.5);
                const double right = 0.4 * std::sin(2 * M_PI * 330.0 * t + std::sin(t));
                const int16_t s[2] = {int16_t(left * 32767), int16_t(right * 32767)};
                out.write(reinterpret_cast<const char *>(s), sizeof s);
            }
        }
        // Raw samples carry no header, so the rate, width, sign and byte order given here must
        // match what the loop wrote.
        const std::string cmd = "lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 128 " +
                                raw + " " + mp3;
        if (std::system(cmd.c_str()) != 0) {
            fprintf(stderr, "lame is needed for this benchmark\n");
            std::exit(1);
        }
        std::ifstream in(mp3, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return data;
}

void BM_WrapperWholeFile(benchmark::State &state) {
    const std::string &data = ThreeMinutes();
    Mp3Init();
    size_t bytes = 0;
    for (auto _ : state) {
        Mp3Decoder decoder;
        SndWaveFormat format{};
        if (!Mp3Open(&decoder, data.data(), static_cast<uint32_t>(data.size()), &format))
            state.SkipWithError("no frame");
        std::vector<uint8_t> pcm;
        // 128 kbit/s for 180 s is about 2.9 MB; sixteen times that, 46 MB, holds the roughly 32 MB
        // of PCM, so the buffer does not move as it grows.
        pcm.reserve(std::min<size_t>(data.size() * 16, 64u << 20));
        for (;;) {
            const size_t used = pcm.size();
            pcm.resize(used + 4608);
            uint8_t *at = pcm.data() + used;
            uint32_t room = 4608;
            const int result = Mp3Decode(&decoder, &at, &room);
            // room comes back as the space left: 0 keeps all 4,608 bytes, 4,608 keeps none.
            // Trimming before the result is tested keeps what the last call wrote.
            pcm.resize(used + 4608 - room);
            if (result != 1)
                break;
        }
        bytes = pcm.size();
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["pcm_bytes"] = double(bytes);
}

void BM_Mpg123Alone(benchmark::State &state) {
    const std::string &data = ThreeMinutes();
    mpg123_init();
    size_t bytes = 0;
    for (auto _ : state) {
        mpg123_handle *h = mpg123_new(nullptr, nullptr);
        // Without gapless trimming the encoder's delay and padding stay in the output.
        mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
        mpg123_format_none(h);
        mpg123_format(h, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_open_feed(h);
        mpg123_feed(h, reinterpret_cast<const unsigned char *>(data.data()), data.size());
        std::vector<uint8_t> pcm;
        pcm.reserve(std::min<size_t>(data.size() * 16, 64u << 20));
        for (;;) {
            off_t frame = 0;
            unsigned char *audio = nullptr;
            size_t n = 0;
            const int r = mpg123_decode_frame(h, &frame, &audio, &n);
            // The format is announced before the first frame and no audio comes with it, so
            // decoding must go on.
            if (r == MPG123_NEW_FORMAT)
                continue;
            if (r != MPG123_OK)
                break;
            // audio points into the handle's own buffer, which later calls reuse, so the bytes are
            // copied now.
            pcm.insert(pcm.end(), audio, audio + n);
        }
        mpg123_delete(h);
        bytes = pcm.size();
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["pcm_bytes"] = double(bytes);
}

BENCHMARK(BM_WrapperWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpg123Alone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
