// The MP3 wrapper over the platform decoder.
#include "Engine/Sound/Mp3Api.h"

#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Platform/PlatMp3.h"

namespace {
// Feeds one block of MP3 data through the platform codec and hands out PCM a frame at a time.
// Mp3Init must run first; Mp3Open then resets the state and reads the rate and channels, and
// Mp3Decode is called until it returns 0.
bool g_initialised = false;
}  // namespace

Mp3Decoder::~Mp3Decoder() {
    PlatMp3Destroy(codec);
}

void Mp3Init() {
    if (g_initialised)
        return;
    PlatMp3Init();
    g_initialised = true;
}

bool Mp3Open(Mp3Decoder *state, const void *data, uint32_t size, SndWaveFormat *format) {
    ASSERT(g_initialised);
    ASSERT(state);
    state->data = static_cast<const uint8_t *>(data);
    // Null data counts as empty, whatever size was passed.
    state->size = data ? size : 0;
    state->rate = state->channels = 0;
    // A frame left from earlier data must not be handed out as part of the new sound.
    state->pending = nullptr;
    state->pendingBytes = 0;
    // Reopening a state reuses its codec.
    if (!state->codec)
        state->codec = PlatMp3Create();
    if (!state->codec)
        return false;
    uint32_t rate = 0, channels = 0;
    if (!PlatMp3Open(state->codec, state->data, state->size, &rate, &channels))
        return false;
    state->rate = rate;
    state->channels = channels;
    if (format) {
        // 16-bit samples take 2 bytes: 44,100 stereo gives 176,400 bytes per second and a block
        // align of 4.
        const uint16_t ch = static_cast<uint16_t>(channels);
        *format = SndWaveFormat{1, ch, rate, rate * channels * 2u, static_cast<uint16_t>(ch * 2u), 16, 0};
    }
    return true;
}

int Mp3Decode(Mp3Decoder *state, uint8_t **destination, uint32_t *freeBytes) {
    ASSERT(g_initialised);
    ASSERT(state && destination && freeBytes);
    if (!state->pending) {
        // The rate stays 0 unless Mp3Open succeeded.
        if (!state->codec || state->rate == 0)
            return 0;
        const uint8_t *pcm = nullptr;
        size_t bytes = 0;
        if (!PlatMp3DecodeFrame(state->codec, &pcm, &bytes) || bytes > 0xFFFFFFFFu)
            return 0;
        state->pending = pcm;
        state->pendingBytes = static_cast<uint32_t>(bytes);
    }
    // Pending is kept, so a retry with more space delivers this frame without decoding another.
    if (state->pendingBytes > *freeBytes)
        return -2;
    const uint32_t bytes = state->pendingBytes;
    if (bytes)
        memcpy(*destination, state->pending, bytes);
    state->pending = nullptr;
    state->pendingBytes = 0;
    *destination += bytes;
    *freeBytes -= bytes;
    return bytes ? 1 : 0;
}

uint32_t Mp3FrameBytes(uint32_t rate, uint32_t channels, uint32_t bytesPerSample) {
    ASSERT(channels == 1 || channels == 2);
    ASSERT(bytesPerSample == 2);
    // 44,100 stereo gives 1152 * 2 * 2 = 4,608 bytes; 22,050 mono gives 1,152.
    return (rate < 32000 ? 576u : 1152u) * channels * bytesPerSample;
}
