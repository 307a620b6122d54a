// The software mixer: voices over shared 16-bit PCM buffers, resampled by
// linear interpolation on a 32.32 fixed-point cursor, gained per channel
// and summed in single precision, rounded to the nearest (ties to even) and
// clamped to 16 bits. docs/sound-mixer.md states the law this follows.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Platform/Audio/PlatAudio.h"

// Turns a set of playing voices into blocks of interleaved stereo 16-bit output. Buffers hold the
// samples, and voices hold a cursor, gains and a 3D position over a buffer that several voices may
// share. PlatMixerRender walks the voice list, where MixOne works out left and right gains and
// MixVoice resamples into a float sum, which is then rounded and clamped. The setters and the
// render share one recursive lock, so a change lands between blocks. A mixer outlives
// PlatMixerDestroy until its last buffer and voice are gone.
struct PlatMixer {
    // Recursive, so a thread that holds it through PlatMixerLock can still call the functions here
    // that take it themselves.
    std::recursive_mutex lock;
    // The creator's hold plus one for every buffer and voice.
    std::atomic<uint32_t> holds{1};
    // Not owning: voices add themselves on creation and leave on destruction, both under the lock.
    std::vector<PlatMixVoice *> voices;
    PlatMixVec listener{0.0f, 0.0f, 0.0f};
    PlatMixVec forward{0.0f, 1.0f, 0.0f};
    float rolloff = 1.0f;
    // Scratch for PlatMixerRender, kept between calls so that blocks of the same size reuse its
    // storage.
    std::vector<float> sum;
};

// Sample data counted by references: one for the creator and one for each voice playing it. The
// format fields and the size are fixed at creation; the samples change only through an unlock.
struct PlatMixBuffer {
    PlatMixer *mixer = nullptr;
    std::atomic<uint32_t> references{1};
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bytes = 0;
    uint32_t frames = 0;
    std::vector<int16_t> samples;
    // The open lock: a copy of the locked range, written back by Unlock.
    bool locked = false;
    // Byte offset where the first part goes back; lockFirst is that part's length, and the rest of
    // staging belongs at the buffer's start.
    uint32_t lockOffset = 0;
    uint32_t lockFirst = 0;
    std::vector<uint8_t> staging;
};

// One playback of a buffer. The cursor must stay below the buffer's frame count, because MixVoice
// reads the sample before it tests for the end.
struct PlatMixVoice {
    PlatMixer *mixer = nullptr;
    PlatMixBuffer *buffer = nullptr;
    bool playing = false;
    bool looping = false;
    bool is3d = false;
    uint64_t cursor = 0;  // frames, 32.32 fixed point
    float volume = 1.0f;
    float panLeft = 1.0f;
    float panRight = 1.0f;
    uint32_t frequency = 0;
    PlatMixVec position{0.0f, 0.0f, 0.0f};
    float minDistance = 1.0f;
    float maxDistance = 1e9f;
};

namespace {

using MixGuard = std::lock_guard<std::recursive_mutex>;

// Lower bound for a voice's minimum distance; it keeps the divisor in VoiceGains above zero.
constexpr float kMixTinyDistance = 1e-6f;

// Whoever drops the last hold deletes the mixer, so callers must neither hold its lock nor touch
// it afterwards.
void MixerDropHold(PlatMixer *mixer) {
    if (mixer->holds.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete mixer;
}

float Clamp01(float value) {
    // NaN counts as 0.
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// The per-channel gains of one voice for the current listener.
void VoiceGains(const PlatMixer &mixer, const PlatMixVoice &voice, float *left, float *right) {
    // Without 3D, volume and pan are simply multiplied; the 3D path below ignores pan.
    if (!voice.is3d) {
        *left = voice.volume * voice.panLeft;
        *right = voice.volume * voice.panRight;
        return;
    }
    const float dx = voice.position.x - mixer.listener.x;
    const float dy = voice.position.y - mixer.listener.y;
    const float dz = voice.position.z - mixer.listener.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Beyond the maximum distance the voice stops fading but is not muted. With minimum 2, maximum
    // 10 and rolloff 1, anything from 10 outwards gets 2 / (2 + 8) = 0.2.
    const float clamped = std::min(std::max(distance, voice.minDistance), voice.maxDistance);
    const float attenuation = voice.minDistance / (voice.minDistance + mixer.rolloff * (clamped - voice.minDistance));
    // Right = up x forward with up (0, 0, -1).
    const float rx = mixer.forward.y;
    const float ry = -mixer.forward.x;
    const float rlen = std::sqrt(rx * rx + ry * ry);
    float side = 0.0f;
    // Sine-like measure of how far right the source lies, -1 to 1. Dividing by rlen means forward
    // need not be of unit length. A source at the listener, or a forward with no x or y, stays
    // centred. With forward (0, 1, 0) and an offset of (3, 4, 0), side is 3 / 5 = 0.6, so left is
    // scaled by 0.4 and right stays at 1.
    if (distance > 0.0f && rlen > 0.0f)
        side = std::min(1.0f, std::max(-1.0f, (dx * rx + dy * ry) / (distance * rlen)));
    const float gain = voice.volume * attenuation;
    // A position that is not a number (a listener's or a voice's) silences
    // the voice rather than filling the mix with full-scale samples.
    if (!std::isfinite(gain) || !std::isfinite(side)) {
        *left = *right = 0.0f;
        return;
    }
    *left = gain * std::min(1.0f, 1.0f - side);
    *right = gain * std::min(1.0f, 1.0f + side);
}

uint64_t VoiceStep(uint32_t frequency) {
    // Source frames to advance per output frame, in 32.32. Widening before the shift keeps the
    // high bits; a frequency of half the mix rate gives 0x80000000, half a frame.
    return (static_cast<uint64_t>(frequency) << 32) / kPlatMixRate;
}

// Adds one voice into sum (interleaved stereo) and advances it.
template <uint32_t Channels, bool Is3d>
void MixVoice(PlatMixVoice &voice, float left, float right, float *sum, uint32_t frames) {
    // The caller holds the mixer's lock, and the buffer has at least one frame, as
    // PlatMixBufferCreate ensures.
    const PlatMixBuffer &buffer = *voice.buffer;
    const int16_t *data = buffer.samples.data();
    const uint64_t count = buffer.frames;
    const uint64_t end = count << 32;
    const uint64_t step = VoiceStep(voice.frequency);
    uint64_t cursor = voice.cursor;
    constexpr float kFrac = 1.0f / 4294967296.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint64_t index = cursor >> 32;
        // The last frame blends towards the first when looping, so the seam is smooth; otherwise
        // it blends with itself, which avoids reading past the end.
        const uint64_t next = index + 1 < count ? index + 1 : (voice.looping ? 0 : index);
        // The low 32 bits are the fraction. At cursor 2.25 between samples 100 and 200, the result
        // is 100 + 100 * 0.25 = 125.
        const float frac = static_cast<float>(static_cast<uint32_t>(cursor)) * kFrac;
        if constexpr (Channels == 1) {
            const float a = data[index];
            const float s = a + (static_cast<float>(data[next]) - a) * frac;
            sum[2 * i] += s * left;
            sum[2 * i + 1] += s * right;
        } else {
            const float al = data[2 * index];
            const float ar = data[2 * index + 1];
            const float sl = al + (static_cast<float>(data[2 * next]) - al) * frac;
            const float sr = ar + (static_cast<float>(data[2 * next + 1]) - ar) * frac;
            if constexpr (Is3d) {
                // A 3D voice is a point source, so stereo is averaged to mono before the
                // directional gains are applied.
                const float m = (sl + sr) * 0.5f;
                sum[2 * i] += m * left;
                sum[2 * i + 1] += m * right;
            } else {
                sum[2 * i] += sl * left;
                sum[2 * i + 1] += sr * right;
            }
        }
        cursor += step;
        if (cursor >= end) {
            if (voice.looping) {
                // The remainder keeps the overshoot and so the pitch across the seam: with 4
                // frames, 4.5 becomes 0.5. It also copes with a step longer than the whole buffer.
                cursor %= end;
            } else {
                // A finished one-shot voice stops itself and rewinds, so the next play starts at
                // the beginning; the rest of the block gets nothing from it.
                voice.playing = false;
                cursor = 0;
                break;
            }
        }
    }
    voice.cursor = cursor;
}

void MixOne(const PlatMixer &mixer, PlatMixVoice &voice, float *sum, uint32_t frames) {
    float left = 0.0f;
    float right = 0.0f;
    VoiceGains(mixer, voice, &left, &right);
    // Mono needs no separate 3D variant, since its single sample takes whichever gains VoiceGains
    // chose.
    if (voice.buffer->channels == 1)
        MixVoice<1, false>(voice, left, right, sum, frames);
    else if (voice.is3d)
        MixVoice<2, true>(voice, left, right, sum, frames);
    else
        MixVoice<2, false>(voice, left, right, sum, frames);
}

}  // namespace

// --- Mixer -----------------------------------------------------------------

PlatMixer *PlatMixerCreate() {
    return new PlatMixer;
}

// Gives up only the creator's hold; null is accepted.
void PlatMixerDestroy(PlatMixer *mixer) {
    if (mixer)
        MixerDropHold(mixer);
}

void PlatMixerLock(PlatMixer *mixer) {
    mixer->lock.lock();
}

void PlatMixerUnlock(PlatMixer *mixer) {
    mixer->lock.unlock();
}

// out must have room for frames * kPlatMixChannels samples. With no voice playing it is filled
// with silence.
void PlatMixerRender(PlatMixer *mixer, int16_t *out, uint32_t frames) {
    MixGuard guard(mixer->lock);
    std::vector<float> &sum = mixer->sum;
    sum.assign(static_cast<size_t>(frames) * kPlatMixChannels, 0.0f);
    for (PlatMixVoice *voice : mixer->voices) {
        if (voice->playing)
            MixOne(*mixer, *voice, sum.data(), frames);
    }
    for (size_t i = 0; i < sum.size(); ++i) {
        const float v = std::nearbyint(sum[i]);
        // Clamping comes after summing, so loud voices may cancel each other first, and before the
        // cast, which is undefined for values outside the 16-bit range.
        out[i] = static_cast<int16_t>(std::min(32767.0f, std::max(-32768.0f, v)));
    }
}

void PlatMixerSetListener(PlatMixer *mixer, const PlatMixVec &position, const PlatMixVec &forward) {
    MixGuard guard(mixer->lock);
    mixer->listener = position;
    mixer->forward = forward;
}

void PlatMixerSetRolloff(PlatMixer *mixer, float rolloff) {
    MixGuard guard(mixer->lock);
    // Negative or NaN becomes 0, which turns distance attenuation off.
    mixer->rolloff = rolloff > 0.0f ? rolloff : 0.0f;
}

uint32_t PlatMixerVoiceCount(PlatMixer *mixer) {
    MixGuard guard(mixer->lock);
    return static_cast<uint32_t>(mixer->voices.size());
}

// --- Buffers ---------------------------------------------------------------

PlatMixBuffer *PlatMixBufferCreate(PlatMixer *mixer, uint32_t channels, uint32_t rate, uint32_t bytes,
                                   const void *data) {
    // The size must be whole frames: in stereo a frame is 4 bytes, so 6 bytes are refused and 8
    // make 2 frames.
    if (channels < 1 || channels > 2 || rate < 1 || rate > kPlatMixMaxFrequency || bytes == 0 ||
        bytes % (channels * 2) != 0)
        return nullptr;
    auto *buffer = new PlatMixBuffer;
    buffer->mixer = mixer;
    buffer->channels = channels;
    buffer->rate = rate;
    buffer->bytes = bytes;
    buffer->frames = bytes / (channels * 2);
    // Starts silent when no data is given; otherwise data must supply the full byte count.
    buffer->samples.assign(bytes / 2, 0);
    if (data)
        std::memcpy(buffer->samples.data(), data, bytes);
    mixer->holds.fetch_add(1, std::memory_order_relaxed);
    return buffer;
}

void PlatMixBufferAddRef(PlatMixBuffer *buffer) {
    buffer->references.fetch_add(1, std::memory_order_relaxed);
}

void PlatMixBufferRelease(PlatMixBuffer *buffer) {
    if (buffer->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Read before the delete, because the mixer's hold is dropped last.
    PlatMixer *mixer = buffer->mixer;
    delete buffer;
    MixerDropHold(mixer);
}

// Size, channels and rate never change after creation, so their getters take no lock.
uint32_t PlatMixBufferBytes(const PlatMixBuffer *buffer) {
    return buffer->bytes;
}

uint32_t PlatMixBufferChannels(const PlatMixBuffer *buffer) {
    return buffer->channels;
}

uint32_t PlatMixBufferRate(const PlatMixBuffer *buffer) {
    return buffer->rate;
}

bool PlatMixBufferLock(PlatMixBuffer *buffer, uint32_t offset, uint32_t size, void **first, uint32_t *firstSize,
                       void **second, uint32_t *secondSize) {
    MixGuard guard(buffer->mixer->lock);
    // One lock at a time. A range no longer than the buffer cannot overlap itself when it wraps.
    // On failure the outputs are left untouched.
    if (buffer->locked || size == 0 || offset >= buffer->bytes || size > buffer->bytes)
        return false;
    // In a 100-byte buffer, offset 80 and size 40 give 20 bytes at the end and 20 from the start.
    const uint32_t firstBytes = std::min(size, buffer->bytes - offset);
    const uint32_t secondBytes = size - firstBytes;
    if (secondBytes && !second)
        return false;
    // The caller edits this copy while rendering goes on from the old samples; the edits are heard
    // only after the unlock.
    buffer->staging.resize(size);
    const auto *bytes = reinterpret_cast<const uint8_t *>(buffer->samples.data());
    std::memcpy(buffer->staging.data(), bytes + offset, firstBytes);
    if (secondBytes)
        std::memcpy(buffer->staging.data() + firstBytes, bytes, secondBytes);
    buffer->locked = true;
    buffer->lockOffset = offset;
    buffer->lockFirst = firstBytes;
    *first = buffer->staging.data();
    *firstSize = firstBytes;
    if (second)
        *second = secondBytes ? buffer->staging.data() + firstBytes : nullptr;
    if (secondSize)
        *secondSize = secondBytes;
    return true;
}

bool PlatMixBufferUnlock(PlatMixBuffer *buffer, void *first, uint32_t firstSize, void *second, uint32_t secondSize) {
    MixGuard guard(buffer->mixer->lock);
    if (!buffer->locked)
        return false;
    uint8_t *staging = buffer->staging.data();
    const uint32_t secondBytes = static_cast<uint32_t>(buffer->staging.size()) - buffer->lockFirst;
    // The pointers must be those the lock handed out, and the sizes may shrink but not grow. A
    // refused unlock leaves the buffer locked, so it can be tried again.
    if (first != staging || firstSize > buffer->lockFirst ||
        (secondSize && (second != staging + buffer->lockFirst || secondSize > secondBytes)))
        return false;
    auto *bytes = reinterpret_cast<uint8_t *>(buffer->samples.data());
    // Only the sizes passed in are written back; edits beyond them are dropped.
    std::memcpy(bytes + buffer->lockOffset, staging, firstSize);
    if (secondSize)
        std::memcpy(bytes, staging + buffer->lockFirst, secondSize);
    buffer->locked = false;
    return true;
}

// --- Voices ----------------------------------------------------------------

PlatMixVoice *PlatMixVoiceCreate(PlatMixer *mixer, PlatMixBuffer *buffer) {
    auto *voice = new PlatMixVoice;
    voice->mixer = mixer;
    voice->buffer = buffer;
    voice->frequency = buffer->rate;
    PlatMixBufferAddRef(buffer);
    mixer->holds.fetch_add(1, std::memory_order_relaxed);
    MixGuard guard(mixer->lock);
    mixer->voices.push_back(voice);
    return voice;
}

void PlatMixVoiceDestroy(PlatMixVoice *voice) {
    if (!voice)
        return;
    PlatMixer *mixer = voice->mixer;
    {
        // Once it is off the list under the lock, no render can reach the voice. The scope ends
        // before the hold is dropped, since that may delete the mixer along with this mutex.
        MixGuard guard(mixer->lock);
        auto &voices = mixer->voices;
        voices.erase(std::find(voices.begin(), voices.end(), voice));
    }
    PlatMixBufferRelease(voice->buffer);
    delete voice;
    MixerDropHold(mixer);
}

PlatMixBuffer *PlatMixVoiceBuffer(const PlatMixVoice *voice) {
    return voice->buffer;
}

void PlatMixVoicePlay(PlatMixVoice *voice) {
    MixGuard guard(voice->mixer->lock);
    // The cursor is left alone, so playing after a stop resumes where it was.
    voice->playing = true;
}

void PlatMixVoiceStop(PlatMixVoice *voice) {
    MixGuard guard(voice->mixer->lock);
    voice->playing = false;
}

bool PlatMixVoiceIsPlaying(const PlatMixVoice *voice) {
    MixGuard guard(voice->mixer->lock);
    return voice->playing;
}

void PlatMixVoiceSetLooping(PlatMixVoice *voice, bool looping) {
    MixGuard guard(voice->mixer->lock);
    voice->looping = looping;
}

bool PlatMixVoiceIsLooping(const PlatMixVoice *voice) {
    MixGuard guard(voice->mixer->lock);
    return voice->looping;
}

uint32_t PlatMixVoiceGetCursor(const PlatMixVoice *voice) {
    MixGuard guard(voice->mixer->lock);
    // A byte offset at the start of the current frame, without the fraction: frame 3 in stereo
    // gives 12.
    return static_cast<uint32_t>(voice->cursor >> 32) * voice->buffer->channels * 2;
}

void PlatMixVoiceSetCursor(PlatMixVoice *voice, uint32_t bytes) {
    MixGuard guard(voice->mixer->lock);
    // Rounds down to a whole frame: byte 10 in stereo is frame 2. A position at or past the end
    // goes to 0, which keeps the cursor in range for MixVoice.
    const uint64_t frame = bytes / (voice->buffer->channels * 2);
    voice->cursor = frame < voice->buffer->frames ? frame << 32 : 0;
}

void PlatMixVoiceSetVolume(PlatMixVoice *voice, float volume) {
    MixGuard guard(voice->mixer->lock);
    // A linear factor from 0 to 1, not decibels, so a voice can be lowered but not boosted.
    voice->volume = Clamp01(volume);
}

float PlatMixVoiceGetVolume(const PlatMixVoice *voice) {
    MixGuard guard(voice->mixer->lock);
    return voice->volume;
}

void PlatMixVoiceSetPan(PlatMixVoice *voice, float left, float right) {
    MixGuard guard(voice->mixer->lock);
    // Each side is its own linear factor, used only while the voice is not 3D.
    voice->panLeft = Clamp01(left);
    voice->panRight = Clamp01(right);
}

void PlatMixVoiceGetPan(const PlatMixVoice *voice, float *left, float *right) {
    MixGuard guard(voice->mixer->lock);
    *left = voice->panLeft;
    *right = voice->panRight;
}

void PlatMixVoiceSetFrequency(PlatMixVoice *voice, uint32_t frequency) {
    MixGuard guard(voice->mixer->lock);
    // At least 1, because a zero step would never bring a one-shot voice to its end.
    voice->frequency = std::min(std::max(frequency, 1u), kPlatMixMaxFrequency);
}

uint32_t PlatMixVoiceGetFrequency(const PlatMixVoice *voice) {
    MixGuard guard(voice->mixer->lock);
    return voice->frequency;
}

void PlatMixVoiceSet3d(PlatMixVoice *voice, bool enabled) {
    MixGuard guard(voice->mixer->lock);
    voice->is3d = enabled;
}

void PlatMixVoiceSetPosition(PlatMixVoice *voice, const PlatMixVec &position) {
    MixGuard guard(voice->mixer->lock);
    voice->position = position;
}

PlatMixVec PlatMixVoiceGetPosition(const PlatMixVoice *voice) {
    MixGuard guard(voice->mixer->lock);
    return voice->position;
}

void PlatMixVoiceSetDistances(PlatMixVoice *voice, float minDistance, float maxDistance) {
    MixGuard guard(voice->mixer->lock);
    // Too small, negative or NaN minimums all fall back to the tiny distance.
    const float lo = minDistance > kMixTinyDistance ? minDistance : kMixTinyDistance;
    voice->minDistance = lo;
    // A maximum below the minimum is raised to it; the clamped distance then equals the minimum
    // and the voice has no distance attenuation.
    voice->maxDistance = maxDistance > lo ? maxDistance : lo;
}

void PlatMixVoiceGetDistances(const PlatMixVoice *voice, float *minDistance, float *maxDistance) {
    MixGuard guard(voice->mixer->lock);
    *minDistance = voice->minDistance;
    *maxDistance = voice->maxDistance;
}
