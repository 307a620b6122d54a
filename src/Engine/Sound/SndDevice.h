// The sound device: one interface of 33 operations that every device fills,
// in this order. Only the sound module calls a device, always through the
// current device (SndGetDevice).
//
// Units: volumes in hundredths of a decibel (0 .. -10000), pan -1 .. 1,
// frequencies in samples per second, positions and distances in world units.
// All data handed to a device are signed 16-bit little-endian PCM.
//
// Thread rules: the sound thread and the decode thread both call a device;
// a device serialises its own work where its platform needs it.
#pragma once

#include <cstdint>

#include "Engine/Sound/SndApi.h"

// The PCM wave format record (18 bytes, as stored).
#pragma pack(push, 2)
struct SndWaveFormat {
    uint16_t formatTag;       // 1 = PCM
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;      // channels * 2
    uint16_t bitsPerSample;   // 16
    uint16_t extraSize;       // 0
};
#pragma pack(pop)
static_assert(sizeof(SndWaveFormat) == 18, "the wave format record is 18 bytes");

// A playable voice of one sound's data, made and reference-counted by its
// device. Each device derives its own.
struct SndVoice {
    virtual ~SndVoice() = default;
};

// The listener's surroundings: 23 four-byte fields, each an i32 (hundredths
// of a decibel) or a float, in the order of kSndEnvFields (SndInt.h). A
// voice's own reverb send: twelve fields p0..p11 of the same kinds. Devices
// without reverb ignore both.
struct SndEnvPreset {
    uint32_t word[23];
};
struct SndVoiceEnv {
    uint32_t word[12];
};

class SndDevice {
public:
    virtual void AddRef(SndVoice *voice) = 0;
    // flags: kSnd3d a 3D voice; kSndLoop, kSndTimedLoop or kSndStreamed a
    // looping one. Null data: the buffer starts silent. Null: failure.
    virtual SndVoice *CreateSound(uint32_t flags, const SndWaveFormat &format, uint32_t size, const void *data) = 0;
    virtual void Shutdown() = 0;
    // A new voice sharing the data; null on failure.
    virtual SndVoice *DuplicateSound(SndVoice *voice) = 0;
    virtual bool HasFailed() = 0;
    virtual uint32_t GetHardwareVoicesInUse() = 0;
    virtual const char *GetDeviceName() = 0;
    virtual uint32_t GetEaxLevel() = 0;
    virtual uint32_t GetChannels2d() = 0;
    virtual uint32_t GetChannels3d() = 0;
    virtual bool GetPlayPosition(SndVoice *voice, uint32_t *position) = 0;
    // 0 stereo or other, 1 quadraphonic, 2 surround, 3 5.1, 4 7.1.
    virtual uint32_t GetSpeakerConfig() = 0;
    virtual const char *GetVendorName() = 0;
    virtual bool Init() = 0;
    // The range may wrap: the second part is at the buffer's start. The last
    // two outputs may be null when the range cannot wrap.
    virtual bool Lock(SndVoice *voice, uint32_t offset, uint32_t size, void **first, uint32_t *firstSize,
                      void **second, uint32_t *secondSize) = 0;
    // Starts from the beginning: volume, pan with kSndPanGiven, frequency =
    // rate * pitch with kSndPitchGiven, 3D distances and position, looping.
    virtual void Play(const SndVoiceParams &params, const SndWaveFormat &format, SndVoice *voice) = 0;
    virtual bool IsPlaying(SndVoice *voice) = 0;
    virtual void Release(SndVoice *voice) = 0;
    virtual void SetMaxEaxLevel(uint32_t level) = 0;
    virtual void SetOption(uint32_t value) = 0;
    // Applied by the next Init; 0 the system's configuration.
    virtual void SetSpeakerOverride(uint32_t value) = 0;
    // A 3D voice's min distance is minFactor * d, its max maxFactor * d, d
    // the voice's own distance or the default one.
    virtual void Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) = 0;
    virtual void ClearFailure() = 0;
    virtual void StopLooping(SndVoice *voice) = 0;
    virtual void Update() = 0;
    virtual void SetFrequency(SndVoice *voice, uint32_t frequency) = 0;
    virtual void SetListener(const Vec3 &position, const Vec3 &facing) = 0;
    virtual void SetEnvironment(const SndEnvPreset &environment) = 0;
    virtual void SetPan(SndVoice *voice, float pan) = 0;
    virtual void SetPosition3d(SndVoice *voice, const Vec3 &position) = 0;
    virtual void SetVoiceEnvironment(SndVoice *voice, const SndVoiceEnv &environment) = 0;
    // Above 0 counts as 0, below -10000 as -10000.
    virtual void SetVolume(SndVoice *voice, int32_t volume) = 0;
    virtual void Unlock(SndVoice *voice, void *first, uint32_t firstSize, void *second, uint32_t secondSize) = 0;

protected:
    ~SndDevice() = default;
};

// The device of "sound off": nothing plays, nothing is made, Init fails.
class SndNullDevice final : public SndDevice {
public:
    void AddRef(SndVoice *) override {}
    SndVoice *CreateSound(uint32_t, const SndWaveFormat &, uint32_t, const void *) override { return nullptr; }
    void Shutdown() override {}
    SndVoice *DuplicateSound(SndVoice *) override { return nullptr; }
    bool HasFailed() override { return false; }
    uint32_t GetHardwareVoicesInUse() override { return 0; }
    const char *GetDeviceName() override { return "Unknown Device"; }
    uint32_t GetEaxLevel() override { return 0; }
    uint32_t GetChannels2d() override { return 0; }
    uint32_t GetChannels3d() override { return 0; }
    bool GetPlayPosition(SndVoice *, uint32_t *) override { return false; }
    uint32_t GetSpeakerConfig() override { return 0; }
    const char *GetVendorName() override { return "Unknown Vendor"; }
    bool Init() override { return false; }
    bool Lock(SndVoice *, uint32_t, uint32_t, void **, uint32_t *, void **, uint32_t *) override { return false; }
    void Play(const SndVoiceParams &, const SndWaveFormat &, SndVoice *) override {}
    bool IsPlaying(SndVoice *) override { return false; }
    void Release(SndVoice *) override {}
    void SetMaxEaxLevel(uint32_t) override {}
    void SetOption(uint32_t) override {}
    void SetSpeakerOverride(uint32_t) override {}
    void Set3dSettings(float, float, float, float) override {}
    void ClearFailure() override {}
    void StopLooping(SndVoice *) override {}
    void Update() override {}
    void SetFrequency(SndVoice *, uint32_t) override {}
    void SetListener(const Vec3 &, const Vec3 &) override {}
    void SetEnvironment(const SndEnvPreset &) override {}
    void SetPan(SndVoice *, float) override {}
    void SetPosition3d(SndVoice *, const Vec3 &) override {}
    void SetVoiceEnvironment(SndVoice *, const SndVoiceEnv &) override {}
    void SetVolume(SndVoice *, int32_t) override {}
    void Unlock(SndVoice *, void *, uint32_t, void *, uint32_t) override {}
};

// The one null device.
SndDevice *SndNullDeviceGet();
// The current device; the null device before SndInit and after SndShutdown.
SndDevice *SndGetDevice();
// The devices of types 1 to 3 register at start-up; a type with no device
// registered finds none and sound stays off. Null unregisters.
void SndRegisterDevice(uint32_t type, SndDevice *device);
