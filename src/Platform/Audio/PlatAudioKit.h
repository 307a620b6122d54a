// The kit-shaped face: a system, sounds and channels with the calls the
// kit sound device makes, carried out by the software mixer (PlatAudio.h).
// Written from what the device expects of them; the types are this face's
// own.
//
// Units: volume a linear factor 0..1; pan a balance -1 (left) .. 1 (right)
// whose far channel falls linearly (pan p: left gain min(1, 1 - p), right
// gain min(1, 1 + p)); frequency in samples per second; positions and
// distances in world units. Every call returns kPlatKitOk or an error.
//
// Drivers: two, "Primary Sound Driver" (0) and the SDL output device by
// name (1), with equal capabilities: no hardware channels, no reverb,
// stereo.
//
// Threads: each call is safe on any thread (the mixer's lock); the device's
// own lock orders its calls.
#pragma once

#include <cstdint>
#include <string>

enum PlatKitResult : int32_t {
    kPlatKitOk = 0,
    kPlatKitErrFailed = 1,        // the output could not open, a bad argument
    kPlatKitErrInvalidHandle = 2,  // a channel that was stopped or reused
    kPlatKitErrFormat = 3,        // a sound the mixer cannot hold
    kPlatKitErrNoChannel = 4,     // every channel is in use
    kPlatKitErrUninitialised = 5,
};

// Sound mode bits the face reads; others are accepted and have no effect
// (every sound is 16-bit PCM given in memory).
constexpr uint32_t kPlatKitModeLoopOff = 0x1;
constexpr uint32_t kPlatKitModeLoopNormal = 0x2;
constexpr uint32_t kPlatKitMode2d = 0x8;
constexpr uint32_t kPlatKitMode3d = 0x10;
// Sample format of the creation information: 16-bit PCM.
constexpr int32_t kPlatKitFormatPcm16 = 2;
// Time units of FMOD_Channel_GetPosition.
constexpr uint32_t kPlatKitUnitMs = 1;
constexpr uint32_t kPlatKitUnitFrames = 2;
constexpr uint32_t kPlatKitUnitBytes = 4;
// Driver capability bits: none are ever set by this face (no hardware
// mixing, no reverb levels).
constexpr uint32_t kPlatKitSpeakerStereo = 2;
constexpr uint32_t kPlatKitChannels = 128;

struct PlatKitSystem;
struct PlatKitSound;
struct PlatKitChannel;

struct PlatKitVector {
    float x, y, z;
};

// The sound creation information (108 bytes): size must be 108.
struct PlatKitCreateInfo {
    int32_t size;
    uint32_t length;       // bytes of data
    uint32_t fileOffset;   // unused
    int32_t channels;      // 1 or 2
    int32_t frequency;     // samples per second
    int32_t format;        // kPlatKitFormatPcm16
    uint8_t unused[84];
};
static_assert(sizeof(PlatKitCreateInfo) == 108, "the creation information is 108 bytes");

// The system: creating it opens the process's mix and its output; release
// closes them again.
int32_t FMOD_System_Create(PlatKitSystem **system);
int32_t FMOD_System_Release(PlatKitSystem *system);
int32_t FMOD_System_GetNumDrivers(PlatKitSystem *system, int32_t *count);
// name gets at most nameLength - 1 characters and a terminating 0.
int32_t FMOD_System_GetDriverInfo(PlatKitSystem *system, int32_t driver, char *name, int32_t nameLength,
                                  void *identifier);
// Each output may be null.
int32_t FMOD_System_GetDriverCaps(PlatKitSystem *system, int32_t driver, uint32_t *caps, int32_t *minFrequency,
                                  int32_t *maxFrequency, int32_t *speakerMode);
int32_t FMOD_System_SetSoftwareChannels(PlatKitSystem *system, int32_t count);
int32_t FMOD_System_SetSpeakerMode(PlatKitSystem *system, int32_t mode);
int32_t FMOD_System_SetDSPBufferSize(PlatKitSystem *system, uint32_t length, int32_t count);
int32_t FMOD_System_SetOutput(PlatKitSystem *system, int32_t output);
int32_t FMOD_System_Init(PlatKitSystem *system, int32_t channels, uint32_t flags, void *driverData);
int32_t FMOD_System_GetHardwareChannels(PlatKitSystem *system, int32_t *count2d, int32_t *count3d, int32_t *total);
// The distance factor has no effect on the mix (the law depends on ratios
// of distances only); the rolloff scales the inverse-distance law.
int32_t FMOD_System_Set3DSettings(PlatKitSystem *system, float dopplerScale, float distanceFactor, float rolloff);
int32_t FMOD_System_Update(PlatKitSystem *system);
int32_t FMOD_System_Set3DListenerAttributes(PlatKitSystem *system, int32_t listener, const PlatKitVector *position,
                                           const PlatKitVector *velocity, const PlatKitVector *forward,
                                           const PlatKitVector *up);
// The data are copied; info gives the length, channels and rate.
int32_t FMOD_System_CreateSound(PlatKitSystem *system, const void *data, uint32_t mode, PlatKitCreateInfo *info,
                                PlatKitSound **sound);
// channelIndex -1: a free channel. A channel whose voice ended is free
// again; its old handle then fails with kPlatKitErrInvalidHandle.
int32_t FMOD_System_PlaySound(PlatKitSystem *system, int32_t channelIndex, PlatKitSound *sound, bool paused,
                              PlatKitChannel **channel);

int32_t FMOD_Sound_Release(PlatKitSound *sound);
int32_t FMOD_Sound_Lock(PlatKitSound *sound, uint32_t offset, uint32_t length, void **first, void **second,
                        uint32_t *firstLength, uint32_t *secondLength);
int32_t FMOD_Sound_Unlock(PlatKitSound *sound, void *first, void *second, uint32_t firstLength, uint32_t secondLength);

int32_t FMOD_Channel_Stop(PlatKitChannel *channel);
int32_t FMOD_Channel_GetPosition(PlatKitChannel *channel, uint32_t *position, uint32_t unit);
// A paused channel counts as playing.
int32_t FMOD_Channel_IsPlaying(PlatKitChannel *channel, bool *playing);
// -1 loops for ever, 0 plays on to the end; other counts loop for ever.
int32_t FMOD_Channel_SetLoopCount(PlatKitChannel *channel, int32_t count);
int32_t FMOD_Channel_SetFrequency(PlatKitChannel *channel, float frequency);
int32_t FMOD_Channel_SetPan(PlatKitChannel *channel, float pan);
int32_t FMOD_Channel_SetVolume(PlatKitChannel *channel, float volume);
int32_t FMOD_Channel_Set3DAttributes(PlatKitChannel *channel, const PlatKitVector *position,
                                     const PlatKitVector *velocity);
int32_t FMOD_Channel_Set3DMinMaxDistance(PlatKitChannel *channel, float minDistance, float maxDistance);
int32_t FMOD_Channel_SetPaused(PlatKitChannel *channel, bool paused);

#if VD_TEST_BUILD
// Every call above, while a hook is installed, first hands the hook its
// name and its arguments written out ("FMOD_Channel_SetVolume 0.5"; handles
// as #n, counted from 1 for the first made after the hook was installed;
// vectors as (x,y,z)).
using PlatKitCallHook = void (*)(const char *call, const std::string &arguments);
void PlatKitSetCallHookForTest(PlatKitCallHook hook);
// Other machines: count drivers (0: the face's own two), the primary first,
// all with these capability bits and speaker mode.
void PlatKitSetDriversForTest(int32_t count, uint32_t caps, int32_t speakerMode);
// The mixer's voice behind a channel (null for a handle that is no longer a
// channel's).
struct PlatMixVoice;
PlatMixVoice *PlatKitChannelVoiceForTest(PlatKitChannel *channel);
#endif
