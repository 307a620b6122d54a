// The adaptive-music loader and its built-in stand-in.
#include "Platform/Audio/PlatArtistry.h"

#include "Platform/PlatFile.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Answers a request for one music library file with a built-in module whose entry points
// synthesise tones. PlatArtistryLoadLibrary checks the environment, the file name and the file,
// and PlatArtistryGetProcAddress then looks entry points up in kToneExports. Behind them one
// shared Tone keeps the playback state under its lock: initialise, start with a block of six
// words, then pull data chunk by chunk until stop. The samples come from PlatArtistryToneSample,
// which depends on nothing but the words and the position, so equal start blocks give equal
// streams.
constexpr char kArtistryFileName[] = "ds_Vendral.dll";
constexpr uint32_t kToneRate = 22050;
constexpr uint32_t kNoteSamples = 4410;  // 0.2 s
constexpr uint32_t kRampSamples = 441;   // 20 ms in and out, so notes join without clicks
constexpr double kToneAmplitude = 8000.0;
constexpr double kToneBase = 220.0;
constexpr uint32_t kToneSteps[8] = {0, 2, 4, 7, 9, 12, 14, 16};  // two octaves of a pentatonic scale

// Each step can be undone (xor with a right shift, multiplication by an odd number), so distinct
// inputs stay distinct until the caller reduces them modulo 8.
uint32_t ToneMix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

uint32_t ToneSeedOf(const uint32_t words[6]) {
    uint32_t hash = 2166136261u;  // FNV-1a over the words' little-endian bytes
    for (int w = 0; w < 6; ++w) {
        for (int b = 0; b < 4; ++b) {
            // Taking the bytes by shifts gives the same seed on a host of either byte order.
            hash ^= (words[w] >> (8 * b)) & 0xFFu;
            hash *= 16777619u;
        }
    }
    return hash;
}

struct Tone {
    std::mutex lock;
    bool initialised = false;
    bool playing = false;
    uint32_t words[6] = {};
    uint64_t position = 0;  // samples delivered of the current playback
    // Atomic because the test accessor reads it without the lock.
    std::atomic<uint32_t> dataCalls{0};
};

Tone &TheTone() {
    static Tone *tone = new Tone;  // never destroyed: a decode thread may still ask at exit
    return *tone;
}

int32_t ToneInitialize() {
    Tone &t = TheTone();
    std::lock_guard<std::mutex> hold(t.lock);
    t.initialised = true;
    t.playing = false;
    return 1;
}

void ToneDestroy() {
    Tone &t = TheTone();
    std::lock_guard<std::mutex> hold(t.lock);
    t.initialised = false;
    t.playing = false;
}

void ToneSetLogging(int32_t) {}

// Restarts from sample 0 even when a tone is already playing. Fails with 0 unless initialised, and
// on a null block. The block must hold 24 readable bytes; they are copied, so the caller may reuse
// it at once.
int32_t ToneStart(const uint32_t *block) {
    Tone &t = TheTone();
    std::lock_guard<std::mutex> hold(t.lock);
    if (!t.initialised || !block)
        return 0;
    memcpy(t.words, block, sizeof t.words);
    t.position = 0;
    t.playing = true;
    return 1;
}

void ToneStop() {
    Tone &t = TheTone();
    std::lock_guard<std::mutex> hold(t.lock);
    t.playing = false;
}

int32_t ToneGetFormat(void *format) {
    if (!format)
        return 0;
    // The 18-byte PCM wave format: tag, channels, rate, bytes a second,
    // block, bits, extra size; little-endian.
    const uint8_t bytes[18] = {1, 0, 1, 0, kToneRate & 0xFF, kToneRate >> 8, 0, 0, (2 * kToneRate) & 0xFF,
                               (2 * kToneRate) >> 8 & 0xFF, (2 * kToneRate) >> 16, 0, 2, 0, 16, 0, 0, 0};
    memcpy(format, bytes, sizeof bytes);
    return 1;
}

uint32_t ToneGetData(void *buffer, uint32_t bytes) {
    Tone &t = TheTone();
    std::lock_guard<std::mutex> hold(t.lock);
    // Counted before the checks, so calls that return no data count too.
    t.dataCalls.fetch_add(1, std::memory_order_relaxed);
    if (!t.playing || !buffer)
        return 0;
    // Halving drops an odd last byte: a request for 7 bytes gives 3 samples and returns 6, and one
    // for 4096 is cut to 1000 bytes, or 500 samples.
    const uint32_t samples = (bytes < kPlatArtistryChunkBytes ? bytes : kPlatArtistryChunkBytes) / 2;
    uint8_t *out = static_cast<uint8_t *>(buffer);
    for (uint32_t i = 0; i < samples; ++i) {
        const uint16_t value = static_cast<uint16_t>(PlatArtistryToneSample(t.words, t.position + i));
        out[2 * i] = static_cast<uint8_t>(value);
        out[2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
    t.position += samples;
    return samples * 2;
}

int32_t ToneGetVolume() {
    return 0;
}

struct ToneExport {
    const char *name;
    void *proc;
};

// The casts drop the signatures, so a caller must cast each pointer back to the function's exact
// type before calling it.
const ToneExport kToneExports[] = {
    {"ArtistryInitialize", reinterpret_cast<void *>(&ToneInitialize)},
    {"ArtistryDestroy", reinterpret_cast<void *>(&ToneDestroy)},
    {"ArtistrySetLogging", reinterpret_cast<void *>(&ToneSetLogging)},
    {"ArtistryStart", reinterpret_cast<void *>(&ToneStart)},
    {"ArtistryStop", reinterpret_cast<void *>(&ToneStop)},
    {"ArtistryGetFormat", reinterpret_cast<void *>(&ToneGetFormat)},
    {"ArtistryGetData", reinterpret_cast<void *>(&ToneGetData)},
    {"ArtistryGetVolume", reinterpret_cast<void *>(&ToneGetVolume)},
};


bool ToneWanted() {
    const char *mode = getenv("VD_ADAPTIVEMUSIC");
    return mode && strcmp(mode, "builtin") == 0;
}

}  // namespace

// The one module the loader can answer with: the stand-in.
struct PlatArtistryModule {
    std::atomic<int> loads{0};
};

namespace {
PlatArtistryModule g_toneModule;
}  // namespace

int16_t PlatArtistryToneSample(const uint32_t words[6], uint64_t position) {
    const uint64_t note = position / kNoteSamples;
    const uint32_t m = static_cast<uint32_t>(position % kNoteSamples);
    const uint32_t pick = ToneMix32(ToneSeedOf(words) ^ (static_cast<uint32_t>(note) * 0x9E3779B9u)) % 8;
    // Steps are semitones above 220 Hz: pick 5 gives step 12, which is 440 Hz.
    const double frequency = kToneBase * std::pow(2.0, kToneSteps[pick] / 12.0);
    // The gain climbs from 0 at m = 0 to 1 at m = 441, and falls from 1 at m = 3968 to 0 at m =
    // 4409. Both ends of a note are silent, so the sine can restart at phase 0 in the next.
    double gain = 1.0;
    gain = std::fmin(gain, m / double(kRampSamples));
    gain = std::fmin(gain, (kNoteSamples - 1 - m) / double(kRampSamples));
    const double value = kToneAmplitude * gain * std::sin(2.0 * M_PI * frequency * m / kToneRate);
    return static_cast<int16_t>(std::lround(value));
}

PlatArtistryModule *PlatArtistryLoadLibrary(const char *path) {
    if (!path || !ToneWanted())
        return nullptr;
    std::string system(path);
    for (char &c : system)
        if (c == '\\')
            c = '/';
    const size_t slash = system.rfind('/');
    const std::string name = slash == std::string::npos ? system : system.substr(slash + 1);
    if (name != kArtistryFileName)
        return nullptr;
    PlatFileInfo info{};
    if (!PlatFileStat(system.c_str(), &info) || !info.regular)
        return nullptr;
    // Each successful load answers the same module, so all holders share one playback.
    g_toneModule.loads.fetch_add(1);
    return &g_toneModule;
}

void *PlatArtistryGetProcAddress(PlatArtistryModule *module, const char *name) {
    if (module != &g_toneModule || !name)
        return nullptr;
    for (const ToneExport &e : kToneExports)
        if (strcmp(e.name, name) == 0)
            return e.proc;
    return nullptr;
}

void PlatArtistryFreeLibrary(PlatArtistryModule *module) {
    if (module == &g_toneModule)
        g_toneModule.loads.fetch_sub(1);
}

#if VD_TEST_BUILD
uint32_t PlatArtistryDataCallsForTest() {
    return TheTone().dataCalls.load();
}
#endif
