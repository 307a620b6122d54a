// The project's software mixer and its SDL2 output: 16-bit PCM buffers,
// voices that play them with their own cursor, volume, pan, frequency and
// 3D placement, one listener, all mixed into 44,100 Hz interleaved stereo
// 16-bit samples. docs/sound-mixer.md gives the mix law exactly.
//
// Units here are the mixer's own: volumes and channel gains are linear
// factors 0..1, frequencies samples per second, cursors bytes into a
// buffer, positions and distances world units. Each face converts its own
// units to these.
//
// Threads: every call takes the mixer's lock (recursive), so the sound
// thread, the decode thread and the output's callback may call at once.
// PlatMixerLock/PlatMixerUnlock hold it across several calls when a face
// needs them to act together (no mix runs in between).
#pragma once

#include <cstdint>

constexpr uint32_t kPlatMixRate = 44100;
constexpr uint32_t kPlatMixChannels = 2;
// The largest voice frequency; above it a voice plays at this rate.
constexpr uint32_t kPlatMixMaxFrequency = 200000;

struct PlatMixer;      // voices, listener and lock of one mix
struct PlatMixBuffer;  // PCM data shared by voices, reference counted
struct PlatMixVoice;   // one cursor over a buffer with its own settings

struct PlatMixVec {
    float x, y, z;
};

// --- Mixer -----------------------------------------------------------------

PlatMixer *PlatMixerCreate();
// Drops the creator's hold: the mixer lives on (and its voices still mix
// when rendered) until its last buffer and voice are gone too.
void PlatMixerDestroy(PlatMixer *mixer);
void PlatMixerLock(PlatMixer *mixer);
void PlatMixerUnlock(PlatMixer *mixer);
// Mixes the playing voices into frames stereo frames (2 * frames samples)
// and advances their cursors; voices that reach their end stop.
void PlatMixerRender(PlatMixer *mixer, int16_t *out, uint32_t frames);
// The listener's up is (0, 0, -1); forward need not be of unit length.
void PlatMixerSetListener(PlatMixer *mixer, const PlatMixVec &position, const PlatMixVec &forward);
// Rolloff of the inverse-distance law (1 the physical law, 0 none).
void PlatMixerSetRolloff(PlatMixer *mixer, float rolloff);
uint32_t PlatMixerVoiceCount(PlatMixer *mixer);

// --- Buffers ---------------------------------------------------------------

// channels 1 or 2, rate 1..kPlatMixMaxFrequency, bytes a whole number of
// frames and above 0. Null data: silent. Null when the format is not one of
// these. The buffer starts with one reference.
PlatMixBuffer *PlatMixBufferCreate(PlatMixer *mixer, uint32_t channels, uint32_t rate, uint32_t bytes,
                                   const void *data);
void PlatMixBufferAddRef(PlatMixBuffer *buffer);
// At the last reference the data are freed.
void PlatMixBufferRelease(PlatMixBuffer *buffer);
uint32_t PlatMixBufferBytes(const PlatMixBuffer *buffer);
uint32_t PlatMixBufferChannels(const PlatMixBuffer *buffer);
uint32_t PlatMixBufferRate(const PlatMixBuffer *buffer);
// Opens size bytes from offset for writing (and reading): the range wraps
// at the buffer's end into second. The pointers lead to a copy of the range
// that Unlock writes back under the lock, so the mix never reads bytes
// while they are written. second and secondSize may be null when the range
// does not wrap. One lock at a time per buffer. False (and nothing opened)
// when offset or size exceed the buffer, size is 0, a lock is open, or the
// range wraps and second is null.
bool PlatMixBufferLock(PlatMixBuffer *buffer, uint32_t offset, uint32_t size, void **first, uint32_t *firstSize,
                       void **second, uint32_t *secondSize);
// Writes back firstSize bytes at the locked offset and secondSize bytes at
// the buffer's start (each at most what Lock gave) and closes the lock.
// False when no lock is open or the pointers are not the lock's.
bool PlatMixBufferUnlock(PlatMixBuffer *buffer, void *first, uint32_t firstSize, void *second, uint32_t secondSize);

// --- Voices ----------------------------------------------------------------

// A voice on the buffer (taking a reference): stopped, cursor 0, not
// looping, volume 1, pan gains 1 and 1, the buffer's rate, 2D, at the
// origin, distances 1 and 1e9.
PlatMixVoice *PlatMixVoiceCreate(PlatMixer *mixer, PlatMixBuffer *buffer);
// Removes the voice from the mix and drops its buffer reference.
void PlatMixVoiceDestroy(PlatMixVoice *voice);
PlatMixBuffer *PlatMixVoiceBuffer(const PlatMixVoice *voice);
// Plays from the cursor; Stop keeps the cursor.
void PlatMixVoicePlay(PlatMixVoice *voice);
void PlatMixVoiceStop(PlatMixVoice *voice);
bool PlatMixVoiceIsPlaying(const PlatMixVoice *voice);
// A looping voice wraps at its end; a voice that stops looping plays on to
// its end and stops there with its cursor at 0.
void PlatMixVoiceSetLooping(PlatMixVoice *voice, bool looping);
bool PlatMixVoiceIsLooping(const PlatMixVoice *voice);
// The cursor in bytes (a whole frame); setting it rounds down to a frame,
// and a cursor at or past the end becomes 0.
uint32_t PlatMixVoiceGetCursor(const PlatMixVoice *voice);
void PlatMixVoiceSetCursor(PlatMixVoice *voice, uint32_t bytes);
// Linear volume, clamped to 0..1.
void PlatMixVoiceSetVolume(PlatMixVoice *voice, float volume);
float PlatMixVoiceGetVolume(const PlatMixVoice *voice);
// Channel gains of a 2D voice, each clamped to 0..1 (3D voices ignore
// them).
void PlatMixVoiceSetPan(PlatMixVoice *voice, float left, float right);
void PlatMixVoiceGetPan(const PlatMixVoice *voice, float *left, float *right);
// Samples per second, clamped to 1..kPlatMixMaxFrequency.
void PlatMixVoiceSetFrequency(PlatMixVoice *voice, uint32_t frequency);
uint32_t PlatMixVoiceGetFrequency(const PlatMixVoice *voice);
// A 3D voice is attenuated by its distance to the listener and panned by
// its side in the listener's frame.
void PlatMixVoiceSet3d(PlatMixVoice *voice, bool enabled);
void PlatMixVoiceSetPosition(PlatMixVoice *voice, const PlatMixVec &position);
PlatMixVec PlatMixVoiceGetPosition(const PlatMixVoice *voice);
// minDistance above 0 (smaller counts as a tiny positive distance);
// maxDistance at least minDistance.
void PlatMixVoiceSetDistances(PlatMixVoice *voice, float minDistance, float maxDistance);
void PlatMixVoiceGetDistances(const PlatMixVoice *voice, float *minDistance, float *maxDistance);

// --- The process's mix and its output -----------------------------------------

// The one mix the faces share. The first acquire opens the SDL audio output
// (44,100 Hz, stereo, 16-bit): a real device when one exists; SDL's choice
// otherwise, which SDL_AUDIODRIVER decides ("dummy", "disk" with
// SDL_DISKAUDIOFILE). Every acquire that succeeds is matched by a release;
// the last closes the output and destroys the mix. Null when no output
// opens.
PlatMixer *PlatAudioAcquire();
void PlatAudioRelease();
// The output device's name ("" when no output is open); the text stays
// valid until the output closes.
const char *PlatAudioDeviceName();
// The SDL audio driver in use ("" when no output is open), valid as long.
const char *PlatAudioDriverName();
