// The buffer-shaped sound face: a sound device object, sound buffers (the
// primary one and secondary ones with volume, pan, frequency and 3D
// control), 3D buffers, the 3D listener and a property set, in the shape of
// the classic buffer-based sound interface, over the project's own mixer.
// Results, flags and record sizes are the published values, typed in by
// hand; interfaces are asked for by PlatDsIface instead of by identifier.
//
// Units: volume in hundredths of a decibel (0 full .. -10000 silent); pan in
// hundredths of a decibel of attenuation of the far channel (-10000 only the
// left is heard .. 10000 only the right); frequency in samples a second;
// distances and positions in world units, scaled to metres by the
// listener's distance factor. docs/sound-buffer-face.md gives the mix law.
//
// The face is reached through its module: PlatDsLoadLibrary("dsound.dll")
// and the exports "DirectSoundCreate8", "DirectSoundEnumerateA" and
// "GetDeviceID".
//
// Thread rules: every object may be called from any thread; each call takes
// the mixer's lock. Reference counts are atomic.
#pragma once

#include <cstdint>

struct PlatDsGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
inline bool operator==(const PlatDsGuid &a, const PlatDsGuid &b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}

// Results.
using PlatDsResult = int32_t;
inline constexpr PlatDsResult kPlatDsOk = 0;
inline constexpr PlatDsResult kPlatDsErrUnsupported = int32_t(0x80004001u);
inline constexpr PlatDsResult kPlatDsErrNoInterface = int32_t(0x80004002u);
inline constexpr PlatDsResult kPlatDsErrGeneric = int32_t(0x80004005u);
inline constexpr PlatDsResult kPlatDsErrOutOfMemory = int32_t(0x8007000Eu);
inline constexpr PlatDsResult kPlatDsErrInvalidParam = int32_t(0x80070057u);
inline constexpr PlatDsResult kPlatDsErrInvalidCall = int32_t(0x88780032u);
inline constexpr PlatDsResult kPlatDsErrBadFormat = int32_t(0x88780064u);
inline constexpr PlatDsResult kPlatDsErrNoDriver = int32_t(0x88780078u);
inline constexpr PlatDsResult kPlatDsErrBufferLost = int32_t(0x88780096u);
inline bool PlatDsFailed(PlatDsResult result) { return result < 0; }

// The PCM wave format record (18 bytes, as stored).
#pragma pack(push, 2)
struct PlatDsWaveFormat {
    uint16_t formatTag;  // 1 = PCM
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(PlatDsWaveFormat) == 18, "the wave format record is 18 bytes");

// Buffer flags.
inline constexpr uint32_t kPlatDsbPrimary = 0x1;
inline constexpr uint32_t kPlatDsbStatic = 0x2;
inline constexpr uint32_t kPlatDsbHardware = 0x4;
inline constexpr uint32_t kPlatDsbSoftware = 0x8;
inline constexpr uint32_t kPlatDsbCtrl3d = 0x10;
inline constexpr uint32_t kPlatDsbCtrlFrequency = 0x20;
inline constexpr uint32_t kPlatDsbCtrlPan = 0x40;
inline constexpr uint32_t kPlatDsbCtrlVolume = 0x80;
inline constexpr uint32_t kPlatDsbGlobalFocus = 0x8000;
inline constexpr uint32_t kPlatDsbPosition2 = 0x10000;
inline constexpr uint32_t kPlatDsbMute3dAtMax = 0x20000;
// Play flags and status bits.
inline constexpr uint32_t kPlatDsPlayLooping = 0x1;
inline constexpr uint32_t kPlatDsStatusPlaying = 0x1;
inline constexpr uint32_t kPlatDsStatusLost = 0x2;
inline constexpr uint32_t kPlatDsStatusLooping = 0x4;
// Cooperative levels, speaker configurations, 3D setting times, property
// support bits.
inline constexpr uint32_t kPlatDsCoopNormal = 1;
inline constexpr uint32_t kPlatDsCoopPriority = 2;
inline constexpr uint32_t kPlatDsSpeakerQuad = 3;
inline constexpr uint32_t kPlatDsSpeakerStereo = 4;
inline constexpr uint32_t kPlatDsSpeakerSurround = 5;
inline constexpr uint32_t kPlatDsSpeaker51 = 6;
inline constexpr uint32_t kPlatDsSpeaker71 = 7;
inline constexpr uint32_t kPlatDs3dImmediate = 0;
inline constexpr uint32_t kPlatDs3dDeferred = 1;
inline constexpr uint32_t kPlatDsPropGet = 1;
inline constexpr uint32_t kPlatDsPropSet = 2;

// The buffer description. size is the length the caller declares: 36 with
// the 3D algorithm, 20 for the short form without it (the algorithm is then
// not read).
inline constexpr uint32_t kPlatDsDescSize = 36;
inline constexpr uint32_t kPlatDsDescShortSize = 20;
struct PlatDsBufferDesc {
    uint32_t size;
    uint32_t flags;
    uint32_t bufferBytes;
    uint32_t reserved;
    const PlatDsWaveFormat *format;
    PlatDsGuid algorithm;
};

// The device's capabilities (a 96-byte record: 24 words, the first its size).
struct PlatDsCaps {
    uint32_t size;
    uint32_t flags;
    uint32_t minSecondaryRate;
    uint32_t maxSecondaryRate;
    uint32_t primaryBuffers;
    uint32_t maxHwMixingAll;
    uint32_t other[18];
};
static_assert(sizeof(PlatDsCaps) == 96, "the capability record is 96 bytes");
// A buffer's capabilities (20 bytes, the first word its size).
struct PlatDsBufferCaps {
    uint32_t size;
    uint32_t flags;
    uint32_t bufferBytes;
    uint32_t unlockTransferRate;
    uint32_t cpuOverhead;
};
static_assert(sizeof(PlatDsBufferCaps) == 20, "the buffer capability record is 20 bytes");

enum class PlatDsIface { Buffer, Buffer8, Buffer3d, Listener, PropertySet };

struct IPlatDsUnknown {
    virtual PlatDsResult QueryInterface(PlatDsIface iface, void **out) = 0;
    virtual uint32_t AddRef() = 0;
    // The references left.
    virtual uint32_t Release() = 0;

protected:
    ~IPlatDsUnknown() = default;
};

// A sound buffer; a secondary buffer is one voice of the mixer.
struct IDirectSoundBuffer8 : IPlatDsUnknown {
    virtual PlatDsResult GetCaps(PlatDsBufferCaps *caps) = 0;
    virtual PlatDsResult GetCurrentPosition(uint32_t *play, uint32_t *write) = 0;
    virtual PlatDsResult GetFormat(PlatDsWaveFormat *format, uint32_t sizeAllocated, uint32_t *sizeWritten) = 0;
    virtual PlatDsResult GetStatus(uint32_t *status) = 0;
    // The range may wrap: the second part is at the buffer's start.
    virtual PlatDsResult Lock(uint32_t offset, uint32_t bytes, void **first, uint32_t *firstBytes, void **second,
                              uint32_t *secondBytes, uint32_t flags) = 0;
    virtual PlatDsResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    virtual PlatDsResult SetFormat(const PlatDsWaveFormat *format) = 0;
    virtual PlatDsResult SetVolume(int32_t volume) = 0;
    virtual PlatDsResult SetPan(int32_t pan) = 0;
    virtual PlatDsResult SetFrequency(uint32_t frequency) = 0;
    virtual PlatDsResult Stop() = 0;
    virtual PlatDsResult Unlock(void *first, uint32_t firstBytes, void *second, uint32_t secondBytes) = 0;
    virtual PlatDsResult Restore() = 0;

protected:
    ~IDirectSoundBuffer8() = default;
};

// A secondary buffer's 3D settings. Deferred ones wait for the listener's
// CommitDeferredSettings.
struct IDirectSound3DBuffer : IPlatDsUnknown {
    virtual PlatDsResult SetMinDistance(float distance, uint32_t apply) = 0;
    virtual PlatDsResult SetMaxDistance(float distance, uint32_t apply) = 0;
    virtual PlatDsResult SetPosition(float x, float y, float z, uint32_t apply) = 0;

protected:
    ~IDirectSound3DBuffer() = default;
};

// The listener, from the primary buffer made with 3D control.
struct IDirectSound3DListener : IPlatDsUnknown {
    virtual PlatDsResult SetPosition(float x, float y, float z, uint32_t apply) = 0;
    virtual PlatDsResult SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                        uint32_t apply) = 0;
    virtual PlatDsResult SetDistanceFactor(float metresPerUnit, uint32_t apply) = 0;
    virtual PlatDsResult SetRolloffFactor(float rolloff, uint32_t apply) = 0;
    virtual PlatDsResult CommitDeferredSettings() = 0;

protected:
    ~IDirectSound3DListener() = default;
};

// Driver properties by set and id. This face's mixer has no reverb: it
// supports no property.
struct IKsPropertySet : IPlatDsUnknown {
    virtual PlatDsResult Get(const PlatDsGuid &set, uint32_t id, void *instance, uint32_t instanceBytes, void *data,
                             uint32_t dataBytes, uint32_t *returned) = 0;
    virtual PlatDsResult Set(const PlatDsGuid &set, uint32_t id, void *instance, uint32_t instanceBytes, void *data,
                             uint32_t dataBytes) = 0;
    virtual PlatDsResult QuerySupport(const PlatDsGuid &set, uint32_t id, uint32_t *support) = 0;

protected:
    ~IKsPropertySet() = default;
};

// The sound device object.
struct IDirectSound8 : IPlatDsUnknown {
    virtual PlatDsResult CreateSoundBuffer(const PlatDsBufferDesc *desc, IDirectSoundBuffer8 **out, void *outer) = 0;
    virtual PlatDsResult GetCaps(PlatDsCaps *caps) = 0;
    virtual PlatDsResult DuplicateSoundBuffer(IDirectSoundBuffer8 *original, IDirectSoundBuffer8 **out) = 0;
    virtual PlatDsResult SetCooperativeLevel(void *window, uint32_t level) = 0;
    virtual PlatDsResult GetSpeakerConfig(uint32_t *config) = 0;
    virtual PlatDsResult SetSpeakerConfig(uint32_t config) = 0;

protected:
    ~IDirectSound8() = default;
};

// ---------------------------------------------------------------------------
// The module.
// ---------------------------------------------------------------------------
// The default playback device's alias for GetDeviceID.
inline constexpr PlatDsGuid kPlatDsDefaultPlayback = {
    0xDEF00000, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};
// Devices listed by the enumeration: the primary driver (no identifier, no
// module) first, then the mixer's output device by name. True goes on.
using PlatDsEnumCallback = int32_t (*)(PlatDsGuid *guid, const char *description, const char *module,
                                       void *context);
using PlatDsCreate8Proc = PlatDsResult (*)(const PlatDsGuid *device, IDirectSound8 **out, void *outer);
using PlatDsEnumerateProc = PlatDsResult (*)(PlatDsEnumCallback callback, void *context);
using PlatDsGetDeviceIdProc = PlatDsResult (*)(const PlatDsGuid *alias, PlatDsGuid *device);

struct PlatDsModule;
// Null for any other name than "dsound.dll" (letters compared without case).
PlatDsModule *PlatDsLoadLibrary(const char *name);
// Null for a name the module does not export (compared exactly).
void *PlatDsGetProcAddress(PlatDsModule *module, const char *name);
void PlatDsFreeLibrary(PlatDsModule *module);
// The version of a driver file: this platform has no driver files, so none.
bool PlatDsReadDriverVersion(const char *module, uint32_t *versionMs, uint32_t *versionLs);

#if VD_TEST_BUILD
// Replaces an export of the module (null: the face's own again).
void PlatDsSetExportForTest(const char *name, void *proc);
// A missing module fails to load.
void PlatDsSetMissingForTest(bool missing);
// Loads of the module not yet freed.
int PlatDsLoadCountForTest();
// The mixer voice of one of this face's secondary buffers.
struct PlatMixVoice *PlatDsVoiceForTest(IDirectSoundBuffer8 *buffer);
#endif
