// The MP3 wrapper: the decode tasks' only way to the platform's MP3 decoder.
// It opens a sound's data, tells its wave format, decodes it frame by frame
// into the caller's space and sizes stream rings in whole frames.
//
// Thread rules: one decoder state is used by one thread at a time (the
// decode thread); Mp3FrameBytes from anywhere.
#pragma once

#include <cstdint>

#include "Engine/Sound/SndDevice.h"

struct PlatMp3;

// One decoder over one block of data. The data stays the caller's and must
// outlive the state's use. Destroying the state frees the platform decoder.
struct Mp3Decoder {
    PlatMp3 *codec = nullptr;
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    uint32_t rate = 0;
    uint32_t channels = 0;
    // A decoded frame that did not fit the last offer, handed out first.
    const uint8_t *pending = nullptr;
    uint32_t pendingBytes = 0;

    Mp3Decoder() = default;
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder &) = delete;
    Mp3Decoder &operator=(const Mp3Decoder &) = delete;
};

// Readies the decoder's shared tables once per run (the decode thread's
// start calls it).
void Mp3Init();
// Starts state over data and finds the first frame header, passing over
// bytes before it (an "AMP" header among them). False when no frame is
// found. format (may be null) gets PCM, the decoded rate and channels, 16
// bits per sample.
bool Mp3Open(Mp3Decoder *state, const void *data, uint32_t size, SndWaveFormat *format);
// Decodes the next frame to *destination: 1 with the destination advanced and
// *freeBytes lowered by the frame's bytes; 0 at the end of the data, on a
// damaged frame or when the frame produced nothing; -2 when the frame is
// larger than *freeBytes (nothing changes; the frame comes first next time).
int Mp3Decode(Mp3Decoder *state, uint8_t **destination, uint32_t *freeBytes);
// The PCM bytes of one frame: 576 samples per channel below 32,000 samples
// per second, 1,152 from there. REQUIRES: channels 1 or 2, bytesPerSample 2.
uint32_t Mp3FrameBytes(uint32_t rate, uint32_t channels, uint32_t bytesPerSample);
