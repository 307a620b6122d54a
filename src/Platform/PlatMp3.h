// MPEG audio layer III decoding through the system's libmpg123, from memory,
// one frame at a time, into signed 16-bit interleaved PCM. The sound module's
// MP3 wrapper is the only caller.
//
// Thread rules: a decoder is used by one thread at a time; PlatMp3Init may
// be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatMp3;

// The library's shared tables, built once per run. False when the library
// refuses (no decoder can then be made).
bool PlatMp3Init();
// Null when the library cannot make a decoder.
PlatMp3 *PlatMp3Create();
void PlatMp3Destroy(PlatMp3 *decoder);

// Restarts the decoder on size bytes at data (kept by the caller until the
// next restart or the destruction) and reads up to the first frame header,
// passing over bytes that are not a frame. False when no frame is found.
bool PlatMp3Open(PlatMp3 *decoder, const uint8_t *data, size_t size, uint32_t *rate, uint32_t *channels);
// Decodes the next frame: true with its PCM (valid until the next call;
// bytes may be 0); false at the end of the data, on a damaged frame or when
// the stream changes its rate or channels.
bool PlatMp3DecodeFrame(PlatMp3 *decoder, const uint8_t **pcm, size_t *bytes);
