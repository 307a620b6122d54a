// Mixing 64 voices into 1,024 frames of 44.1 kHz stereo, side by side in
// one run:
//   - the software mixer: 64 looping voices (mono and stereo, rates from
//     11,025 to 48,000 Hz, resampled to 44.1 kHz, half of them 3D around the
//     listener, the others panned), with their cursors running on;
//   - SDL's own SDL_MixAudioFormat of the same voices resampled beforehand to
//     44.1 kHz stereo, one call a voice at a fixed volume (no resampling, no
//     pan, no distance).
// Goal: the mixer within 2x of SDL's plain mix.
#include <benchmark/benchmark.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Platform/Audio/PlatAudio.h"

namespace {

constexpr uint32_t kVoices = 64;
constexpr uint32_t kFrames = 1024;
constexpr uint32_t kRates[] = {11025, 22050, 32000, 44100, 48000};

std::vector<int16_t> Tone(uint32_t channels, uint32_t rate, uint32_t frames, uint32_t n) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            pcm[i * channels + c] =
                static_cast<int16_t>(3000.0 * std::sin(2.0 * M_PI * (200.0 + 37.0 * n + 5.0 * c) * i / rate));
    return pcm;
}

struct MixScene {
    PlatMixer *mixer = PlatMixerCreate();
    std::vector<PlatMixVoice *> voices;
    MixScene() {
        PlatMixerSetListener(mixer, {0, 0, 0}, {0, 1, 0});
        for (uint32_t n = 0; n < kVoices; ++n) {
            const uint32_t channels = 1 + n % 2;
            const uint32_t rate = kRates[n % 5];
            const std::vector<int16_t> pcm = Tone(channels, rate, rate, n);
            PlatMixBuffer *buffer = PlatMixBufferCreate(mixer, channels, rate,
                                                        static_cast<uint32_t>(pcm.size() * 2), pcm.data());
            PlatMixVoice *voice = PlatMixVoiceCreate(mixer, buffer);
            PlatMixBufferRelease(buffer);
            PlatMixVoiceSetLooping(voice, true);
            PlatMixVoiceSetVolume(voice, 0.5f);
            PlatMixVoiceSetFrequency(voice, rate + 1000 * (n % 3));
            if (n % 2) {
                PlatMixVoiceSet3d(voice, true);
                const float angle = static_cast<float>(n) * 0.4f;
                PlatMixVoiceSetPosition(voice, {600.0f * std::cos(angle), 600.0f * std::sin(angle), 0.0f});
                PlatMixVoiceSetDistances(voice, 100.0f, 2000.0f);
            } else {
                PlatMixVoiceSetPan(voice, 1.0f, 0.25f + 0.01f * static_cast<float>(n));
            }
            PlatMixVoicePlay(voice);
            voices.push_back(voice);
        }
    }
    ~MixScene() {
        for (PlatMixVoice *voice : voices)
            PlatMixVoiceDestroy(voice);
        PlatMixerDestroy(mixer);
    }
};

void BM_PlatMixer64Voices(benchmark::State &state) {
    MixScene scene;
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state) {
        PlatMixerRender(scene.mixer, out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_SdlMixAudioFormat64Voices(benchmark::State &state) {
    // The same tones, already at 44.1 kHz stereo: SDL mixes one after another.
    std::vector<std::vector<int16_t>> voices;
    for (uint32_t n = 0; n < kVoices; ++n)
        voices.push_back(Tone(2, kPlatMixRate, kFrames, n));
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0);
        for (const std::vector<int16_t> &voice : voices)
            SDL_MixAudioFormat(reinterpret_cast<Uint8 *>(out.data()), reinterpret_cast<const Uint8 *>(voice.data()),
                               AUDIO_S16LSB, kFrames * 4, SDL_MIX_MAXVOLUME / 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

}  // namespace

BENCHMARK(BM_PlatMixer64Voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlMixAudioFormat64Voices)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
