// The kit sound device: the system's voices played through the kit-shaped
// face (Platform/Audio/PlatAudioKit.h), which the software mixer carries
// out. Voices share their sample through a reference-counted holder, so a
// duplicate keeps the kit sound alive after the first voice is gone.
//
// Threads: the game thread plays and updates voices while the decode thread
// locks, unlocks and reads cursors; every call into the kit is made under
// FModLock, and so are the device's settings and the voices' channels.
// Reference counts are not atomic: AddRef and Release stay on the sound
// system's threads as the device interface prescribes.
#include <algorithm>
#include <cstring>

#include "Base/exe/EdReport.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"
#include "Platform/Audio/PlatAudioKit.h"

namespace {

// Turns the sound system's device calls into calls on one kit system object. CreateSound makes a
// kit sound and wraps it in a voice, Play gives that voice a channel, and the later setters act on
// that channel until the last Release. The system pointer, the settings and the chosen driver's
// description sit in one shared state record, which Init fills and from which Shutdown clears only
// the system pointer. Init has to succeed before voices are created or played, because those calls
// use the system it makes.
constexpr char kFModUnknownDevice[] = "Unknown Device";
constexpr char kFModPrimaryDriver[] = "Primary Sound Driver";
// Upper bound for a voice made without data; CreateSound asserts it before clearing the scratch.
constexpr uint32_t kFModScratchBytes = 1411200;
// Counts the terminating zero, so a longer driver name is cut to 47 characters.
constexpr uint32_t kFModNameChars = 48;
constexpr uint32_t kFModDriverNameChars = 128;
constexpr int32_t kFModSoftwareChannels = 128;
constexpr uint32_t kFModLoopMask = kSndLoop | kSndTimedLoop | kSndStreamed;
// Narrower than the creation mask: a timed loop is created in a looping mode, but Play does not
// set its loop count.
constexpr uint32_t kFModPlayLoopMask = kSndLoop | kSndStreamed;
// Sound modes: 2D or 3D, not looping or looping.
constexpr uint32_t kFModMode2d = 0x1849;
constexpr uint32_t kFModMode2dLoop = 0x184A;
constexpr uint32_t kFModMode3d = 0x81851;
constexpr uint32_t kFModMode3dLoop = 0x81852;
// Driver capability bits of the reverb levels.
constexpr uint32_t kFModCapsEax4 = 0x400;
constexpr uint32_t kFModCapsEax3 = 0x200;
constexpr uint32_t kFModCapsEax2 = 0x100;
constexpr uint32_t kFModCapsHardware = 0x2;
constexpr int32_t kFModSpeakerStereo = 2;
// The global sound variables of the options "sndfastbuf", "sndwinmm" and
// "sndasio".
constexpr uint32_t kFModVarFastBuffer = 0x636FFF0F;
constexpr uint32_t kFModVarWinMm = 0x30311CD0;
constexpr uint32_t kFModVarAsio = 0x30027BEA;
constexpr int32_t kFModOutputWinMm = 7;
constexpr int32_t kFModOutputAsio = 10;
constexpr uint32_t kFModDspLength = 1024;
constexpr float kFModInchesPerMetre = 0.0254f;
// Indexed by the raw reverb level, so the order must match the numbers that FModDevSelectDriver
// assigns.
constexpr const char *kFModEaxNames[] = {"None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5"};

// One kit sound shared by every voice duplicated from the first.
struct FModSample {
    // Counts the voices that share the sound, not the references to any one voice.
    uint32_t references = 1;
    PlatKitSound *sound = nullptr;
    // Bytes per sample frame, needed to turn the kit's frame positions into byte positions.
    uint32_t blockAlign = 2;
};

struct FModVoice : SndVoice {
    // Counts AddRef and Release on this voice alone; the sample keeps its own count.
    uint32_t references = 1;
    FModSample *sample = nullptr;
    // Null until a Play succeeds. A duplicate starts without one, so it plays independently of the
    // voice it was copied from.
    PlatKitChannel *channel = nullptr;
    ~FModVoice() override;
};

// The lock around every kit call; the depth tells tests that it is held.
COsCritSect FModLock;
// Per thread, so a hold on the decode thread does not make the game thread look as if it had the
// lock.
thread_local uint32_t t_fmodDepth = 0;

// Scoped ownership of FModLock. The depth changes only while the lock is owned: it rises after
// entering and falls before leaving.
class FModHold {
public:
    FModHold() {
        OsCritEnter(FModLock.Get());
        ++t_fmodDepth;
    }
    ~FModHold() {
        --t_fmodDepth;
        OsCritLeave(FModLock.Get());
    }
    FModHold(const FModHold &) = delete;
    FModHold &operator=(const FModHold &) = delete;
};

// Zero-filled and handed to the kit as the data of a voice made without
// data; the kit copies it.
uint8_t FModScratch[kFModScratchBytes];

// The device's single shared record. Some fields are inputs that setters store for a later Init or
// Play, the others are results that Init writes for the getters.
struct FModState {
    PlatKitSystem *system = nullptr;
    uint32_t speakerConfig = 0;
    uint32_t rawEaxLevel = 0;
    uint32_t eaxLevel = 0;
    // Cap on the reported level, applied only when Init selects a driver: a raw level of 4 is
    // reported as 3 by default.
    uint32_t maxEaxLevel = 3;
    // Read by Init only; nonzero forces the stereo speaker mode.
    uint32_t speakerOverride = 0;
    int32_t channels2d = 0;
    int32_t channels3d = 0;
    int32_t channelsTotal = 0;
    int32_t driverCount = 0;
    char deviceName[kFModNameChars] = "Unknown Device";
    float rolloff = 1.0f;
    // Factors on a voice's distance, read by Play. They are zero until Set3dSettings stores real
    // values.
    float minFactor = 0.0f;
    float maxFactor = 0.0f;
    float defaultDistance = 0.0f;
    // Outlives Shutdown, so a second Init in the same run adds no second report section.
    bool reported = false;
#if VD_TEST_BUILD
    void (*reportHook)(const char *title, const char *text) = nullptr;
#endif
};

FModState &FMod() {
    static FModState state;
    return state;
}

// The common entry check of the voice operations. The static cast is valid only for voices that
// this device made.
FModVoice *AsFMod(SndVoice *voice) {
    ASSERTMSG(voice, "a kit device operation on no voice");
    auto *v = static_cast<FModVoice *>(voice);
    ASSERTMSG(v->sample && v->sample->sound, "a kit device voice without its sound");
    return v;
}

PlatKitVector FModVec(const Vec3 &v) {
    return {v.x, v.y, v.z};
}

// Only the voice that drops the last reference frees the kit sound. The lock covers just the kit
// call, since the holder itself is not a kit object.
void FModSampleRelease(FModSample *sample) {
    if (--sample->references)
        return;
    {
        FModHold hold;
        FMOD_Sound_Release(sample->sound);
    }
    delete sample;
}

FModVoice::~FModVoice() {
    // A voice that was never played, or whose plays all failed, has no channel to stop.
    if (channel) {
        FModHold hold;
        FMOD_Channel_Stop(channel);
    }
}

// Takes ownership of the kit sound: the new holder starts with one reference, which belongs to the
// returned voice.
SndVoice *FModVoiceCreate(PlatKitSound *sound, uint32_t blockAlign) {
    auto *sample = new FModSample;
    sample->sound = sound;
    // A block align of 0 would make every reported position 0, so it becomes 2, one mono frame of
    // 16-bit samples.
    sample->blockAlign = blockAlign ? blockAlign : 2;
    auto *voice = new FModVoice;
    voice->sample = sample;
    return voice;
}

// Two counts work together here. After a create and a duplicate the sample count is 2; releasing
// the first voice lowers it to 1 and the kit sound stays, and releasing the second lowers it to 0
// and frees it. An extra AddRef on a voice only delays that voice's own share.
void FModVoiceRelease(FModVoice *voice) {
    if (voice->references == 1) {
        FModSampleRelease(voice->sample);
        voice->sample = nullptr;
    }
    if (--voice->references == 0)
        delete voice;
}

void FModInitFailed() {
    LogPrintf(2, "Unable to initialize FMod.");
}

// Finds the driver that stands behind the primary driver: the first other
// driver with the same capabilities.
void FModDevSelectDriver(FModState &s) {
    // The name that remains when no driver matches.
    std::strcpy(s.deviceName, kFModUnknownDevice);
    FMOD_System_GetNumDrivers(s.system, &s.driverCount);
    uint32_t savedCaps = 0;
    int32_t savedMin = 0;
    int32_t savedMax = 0;
    // Starting values for the comparison below; they are replaced once the primary driver's entry
    // is met, so only drivers listed after it are compared with its real values.
    int32_t savedSpeaker = kFModSpeakerStereo;
    for (int32_t i = 0; i < s.driverCount; ++i) {
        char name[kFModDriverNameChars] = {};
        FMOD_System_GetDriverInfo(s.system, i, name, static_cast<int32_t>(sizeof name), nullptr);
        if (std::strcmp(name, kFModPrimaryDriver) == 0) {
            FMOD_System_GetDriverCaps(s.system, i, &savedCaps, &savedMin, &savedMax, &savedSpeaker);
            continue;
        }
        uint32_t caps = 0;
        int32_t minFrequency = 0;
        int32_t maxFrequency = 0;
        int32_t speaker = 0;
        FMOD_System_GetDriverCaps(s.system, i, &caps, &minFrequency, &maxFrequency, &speaker);
        // All four values must agree. The primary entry is an alias, and equal capabilities,
        // frequency range and speaker mode are the only link to the device behind it.
        if (caps != savedCaps || minFrequency != savedMin || maxFrequency != savedMax || speaker != savedSpeaker)
            continue;
        const size_t length = std::min(std::strlen(name), static_cast<size_t>(kFModNameChars - 1));
        std::memcpy(s.deviceName, name, length);
        s.deviceName[length] = 0;
        // The highest capability bit wins: caps 0x300 has the bits for 3 and 2 and gives 3. The
        // raw level goes to the report, the capped one to GetEaxLevel.
        s.rawEaxLevel = (caps & kFModCapsEax4) ? 4 : (caps & kFModCapsEax3) ? 3 : (caps & kFModCapsEax2) ? 2 : 0;
        s.eaxLevel = std::min(s.rawEaxLevel, s.maxEaxLevel);
        break;
    }
}

// Must follow the channel query in Init, because the text prints the channel counts obtained
// there.
void FModDevReportInfo(FModState &s) {
    if (s.reported)
        return;
    s.reported = true;
    char text[256];
    // The cap of 5 keeps the index inside the name table.
    StrPrintfA(text, sizeof text, "3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice count = %i\r\n",
               s.channels3d, s.channels2d, kFModEaxNames[std::min<uint32_t>(s.rawEaxLevel, 5)], s.driverCount);
#if VD_TEST_BUILD
    if (s.reportHook) {
        s.reportHook("DirectSound Device Info", text);
        return;
    }
#endif
    EdReportAddSection("DirectSound Device Info", text);
}

// Chooses how many mix buffers of 1,024 samples the kit queues; more buffers ride out longer
// stalls but add delay. The capability bit outranks the fast-buffer option, which outranks the
// quality level. At quality 2 without either, 6 buffers hold 6,144 samples.
int32_t FModDspBuffers(uint32_t caps) {
    if (caps & kFModCapsHardware)
        return 10;
    if (SndGetGlobalVar(kFModVarFastBuffer))
        return 4;
    switch (SndGetQuality()) {
    case 0:
    case 1:
        return 8;
    case 2:
        return 6;
    default:
        return 4;
    }
}

// Translates the kit's speaker mode into the number GetSpeakerConfig answers; a mode without an
// entry here gives 0.
uint32_t FModSpeakerConfig(int32_t mode) {
    switch (mode) {
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    default:
        return 0;
    }
}

class FModDevice final : public SndDevice {
public:
    void AddRef(SndVoice *voice) override { ++AsFMod(voice)->references; }
    SndVoice *CreateSound(uint32_t flags, const SndWaveFormat &format, uint32_t size, const void *data) override;
    void Shutdown() override;
    SndVoice *DuplicateSound(SndVoice *voice) override;
    bool HasFailed() override { return false; }
    uint32_t GetHardwareVoicesInUse() override { return 0; }
    // Points into the shared state, so the text changes when a later Init selects a driver.
    const char *GetDeviceName() override { return FMod().deviceName; }
    uint32_t GetEaxLevel() override { return FMod().eaxLevel; }
    uint32_t GetChannels2d() override { return static_cast<uint32_t>(FMod().channels2d); }
    uint32_t GetChannels3d() override { return static_cast<uint32_t>(FMod().channels3d); }
    bool GetPlayPosition(SndVoice *voice, uint32_t *position) override;
    uint32_t GetSpeakerConfig() override { return FMod().speakerConfig; }
    const char *GetVendorName() override { return "Unknown Vendor"; }
    bool Init() override;
    bool Lock(SndVoice *voice, uint32_t offset, uint32_t size, void **first, uint32_t *firstSize, void **second,
              uint32_t *secondSize) override;
    void Play(const SndVoiceParams &params, const SndWaveFormat &format, SndVoice *voice) override;
    bool IsPlaying(SndVoice *voice) override;
    void Release(SndVoice *voice) override { FModVoiceRelease(AsFMod(voice)); }
    // Takes effect at the next Init; the level already reported stays as it is.
    void SetMaxEaxLevel(uint32_t level) override { FMod().maxEaxLevel = level; }
    void SetOption(uint32_t) override {}
    void SetSpeakerOverride(uint32_t value) override { FMod().speakerOverride = value; }
    void Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) override;
    void ClearFailure() override {}
    void StopLooping(SndVoice *voice) override;
    void Update() override;
    void SetFrequency(SndVoice *voice, uint32_t frequency) override;
    void SetListener(const Vec3 &position, const Vec3 &facing) override;
    void SetEnvironment(const SndEnvPreset &) override {}
    void SetPan(SndVoice *voice, float pan) override;
    void SetPosition3d(SndVoice *voice, const Vec3 &position) override;
    void SetVoiceEnvironment(SndVoice *, const SndVoiceEnv &) override {}
    void SetVolume(SndVoice *voice, int32_t volume) override;
    void Unlock(SndVoice *voice, void *first, uint32_t firstSize, void *second, uint32_t secondSize) override;
};

// Each operation on a voice's channel: a voice whose play failed has none,
// and the operation then does nothing.
SndVoice *FModDevice::CreateSound(uint32_t flags, const SndWaveFormat &format, uint32_t size, const void *data) {
    // Looping is fixed in the sound's mode here, because the loop count that Play sets matters
    // only for a sound created to loop.
    const bool looping = (flags & kFModLoopMask) != 0;
    const uint32_t mode = (flags & kSnd3d) ? (looping ? kFModMode3dLoop : kFModMode3d)
                                           : (looping ? kFModMode2dLoop : kFModMode2d);
    PlatKitCreateInfo info{};
    info.size = static_cast<int32_t>(sizeof info);
    info.length = size;
    info.channels = format.channels;
    info.frequency = static_cast<int32_t>(format.samplesPerSec);
    // The kit is told 16-bit PCM whatever the format says, so the data must be in that form.
    info.format = kPlatKitFormatPcm16;
    PlatKitSound *sound = nullptr;
    {
        FModHold hold;
        // The scratch is shared by all callers, so clearing it and the kit's copy of it have to
        // happen under the same hold.
        if (!data) {
            ASSERTMSG(size <= kFModScratchBytes, "a kit device voice without data larger than the scratch");
            std::memset(FModScratch, 0, size);
            data = FModScratch;
        }
        // On failure no holder or voice has been allocated yet, so there is nothing to undo.
        if (FMOD_System_CreateSound(FMod().system, data, mode, &info, &sound) != kPlatKitOk)
            return nullptr;
    }
    return FModVoiceCreate(sound, format.blockAlign);
}

void FModDevice::Shutdown() {
    FModState &s = FMod();
    FModHold hold;
    // Makes a repeated Shutdown, or one without an Init, do nothing. The null pointer is also what
    // the asserts in Update and the 3D calls test.
    if (s.system) {
        FMOD_System_Release(s.system);
        s.system = nullptr;
    }
}

// No sample data is copied. The new voice has a reference count of 1 and no channel, so it stays
// silent until its own Play.
SndVoice *FModDevice::DuplicateSound(SndVoice *voice) {
    FModVoice *original = AsFMod(voice);
    ++original->sample->references;
    auto *copy = new FModVoice;
    copy->sample = original->sample;
    return copy;
}

bool FModDevice::GetPlayPosition(SndVoice *voice, uint32_t *position) {
    FModVoice *v = AsFMod(voice);
    FModHold hold;
    // A false return leaves the caller's position unwritten.
    if (!v->channel)
        return false;
    uint32_t frames = 0;
    // The kit answers in frames and the caller expects bytes: frame 1,000 of a 16-bit stereo sound
    // with block align 4 is byte 4,000.
    if (FMOD_Channel_GetPosition(v->channel, &frames, kPlatKitUnitFrames) != kPlatKitOk)
        return false;
    *position = frames * v->sample->blockAlign;
    return true;
}

bool FModDevice::Init() {
    FModState &s = FMod();
    FModHold hold;
    // The window is tested first, so no kit system is created without one; SndSetWindow has to
    // come before this.
    if (!SndGetWindow() || FMOD_System_Create(&s.system) != kPlatKitOk) {
        FModInitFailed();
        return false;
    }
    // Runs under the hold taken above and needs the created system, but not an initialised one.
    FModDevSelectDriver(s);
    uint32_t caps = 0;
    int32_t speakerMode = 0;
    // Software channels, speaker mode and buffer size are accepted by the kit only before
    // FMOD_System_Init, so these calls must stay ahead of it. The capabilities come from driver 0,
    // not from the driver whose name was selected.
    if (FMOD_System_SetSoftwareChannels(s.system, kFModSoftwareChannels) != kPlatKitOk ||
        FMOD_System_GetDriverCaps(s.system, 0, &caps, nullptr, nullptr, &speakerMode) != kPlatKitOk) {
        FModInitFailed();
        return false;
    }
    s.speakerConfig = FModSpeakerConfig(speakerMode);
    // The override changes only what the kit mixes for; GetSpeakerConfig still answers with the
    // driver's own configuration.
    FMOD_System_SetSpeakerMode(s.system, s.speakerOverride ? kFModSpeakerStereo : speakerMode);
    FMOD_System_SetDSPBufferSize(s.system, kFModDspLength, FModDspBuffers(caps));
    // The first option wins when both are set. It also replaces the buffer count chosen just above
    // with 10, so it must come after that call.
    if (SndGetGlobalVar(kFModVarWinMm)) {
        FMOD_System_SetOutput(s.system, kFModOutputWinMm);
        FMOD_System_SetDSPBufferSize(s.system, kFModDspLength, 10);
    } else if (SndGetGlobalVar(kFModVarAsio)) {
        FMOD_System_SetOutput(s.system, kFModOutputAsio);
    }
    // The channel counts can be asked for only once the system is initialised, hence the order of
    // the two calls.
    if (FMOD_System_Init(s.system, kFModSoftwareChannels, 0, nullptr) != kPlatKitOk ||
        FMOD_System_GetHardwareChannels(s.system, &s.channels2d, &s.channels3d, &s.channelsTotal) != kPlatKitOk) {
        FModInitFailed();
        return false;
    }
    FModDevReportInfo(s);
    return true;
}

bool FModDevice::Lock(SndVoice *voice, uint32_t offset, uint32_t size, void **first, uint32_t *firstSize,
                      void **second, uint32_t *secondSize) {
    FModVoice *v = AsFMod(voice);
    FModHold hold;
    // The kit takes both pointers and then both sizes, unlike this interface, which pairs them.
    // The hold ends on return while the region stays locked until Unlock. Duplicates share the
    // sound, so a write here changes what they play too.
    return FMOD_Sound_Lock(v->sample->sound, offset, size, first, second, firstSize, secondSize) == kPlatKitOk;
}

void FModDevice::Play(const SndVoiceParams &params, const SndWaveFormat &format, SndVoice *voice) {
    FModVoice *v = AsFMod(voice);
    FModState &s = FMod();
    {
        FModHold hold;
        PlatKitChannel *channel = nullptr;
        // Channel -1 lets the kit choose a free one. The sound starts paused so that nothing is
        // heard before volume, pan, pitch and position are set.
        if (FMOD_System_PlaySound(s.system, -1, v->sample->sound, true, &channel) != kPlatKitOk)
            return;
        v->channel = channel;
    }
    // SetVolume takes the lock itself, so this call sits between two holds instead of inside one.
    SetVolume(voice, params.finalVolume);
    FModHold hold;
    if (params.flags & kFModPlayLoopMask)
        FMOD_Channel_SetLoopCount(v->channel, -1);
    if (params.flags & kSndPanGiven)
        FMOD_Channel_SetPan(v->channel, params.pan);
    // Pitch is a factor on the data's rate: 22,050 samples per second at pitch 1.5 plays at
    // 33,075.
    if (params.flags & kSndPitchGiven)
        FMOD_Channel_SetFrequency(v->channel, static_cast<float>(format.samplesPerSec) * params.pitch);
    if (params.flags & kSnd3d) {
        // The factors are read at play time, so a later Set3dSettings does not reach this
        // channel's distances. With a distance of 100 and factors 0.5 and 4, the range is 50 to
        // 400.
        const float distance = (params.flags & kSndDistanceGiven) ? params.distance : s.defaultDistance;
        FMOD_Channel_Set3DMinMaxDistance(v->channel, s.minFactor * distance, s.maxFactor * distance);
        const PlatKitVector position = FModVec(params.position);
        const PlatKitVector still{0.0f, 0.0f, 0.0f};
        FMOD_Channel_Set3DAttributes(v->channel, &position, &still);
    }
    // Has to stay last: it ends the pause in which the settings above were made.
    FMOD_Channel_SetPaused(v->channel, false);
}

bool FModDevice::IsPlaying(SndVoice *voice) {
    FModVoice *v = AsFMod(voice);
    FModHold hold;
    if (!v->channel)
        return false;
    bool playing = false;
    // A failed query counts as not playing.
    return FMOD_Channel_IsPlaying(v->channel, &playing) == kPlatKitOk && playing;
}

// Stores the values that later plays read and hands only the rolloff to the kit, which needs an
// existing system.
void FModDevice::Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) {
    FModState &s = FMod();
    FModHold hold;
    ASSERTMSG(s.system, "kit device 3D settings before Init");
    s.rolloff = rolloff;
    s.minFactor = minFactor;
    s.maxFactor = maxFactor;
    s.defaultDistance = defaultDistance;
    FMOD_System_Set3DSettings(s.system, 1.0f, kFModInchesPerMetre, rolloff);
}

void FModDevice::StopLooping(SndVoice *voice) {
    FModVoice *v = AsFMod(voice);
    FModHold hold;
    // A loop count of 0 lets the current pass run to its end instead of cutting the sound off.
    if (v->channel)
        FMOD_Channel_SetLoopCount(v->channel, 0);
}

void FModDevice::Update() {
    FModHold hold;
    ASSERTMSG(FMod().system, "kit device update before Init");
    FMOD_System_Update(FMod().system);
}

void FModDevice::SetFrequency(SndVoice *voice, uint32_t frequency) {
    FModVoice *v = AsFMod(voice);
    FModHold hold;
    if (v->channel)
        FMOD_Channel_SetFrequency(v->channel, static_cast<float>(frequency));
}

void FModDevice::SetListener(const Vec3 &position, const Vec3 &facing) {
    FModHold hold;
    ASSERTMSG(FMod().system, "kit device listener before Init");
    const PlatKitVector at = FModVec(position);
    // Zero velocity here and for the voices means that movement causes no Doppler shift.
    const PlatKitVector still{0.0f, 0.0f, 0.0f};
    const PlatKitVector forward = FModVec(facing);
    const PlatKitVector up{0.0f, 0.0f, -1.0f};
    FMOD_System_Set3DListenerAttributes(FMod().system, 0, &at, &still, &forward, &up);
}

void FModDevice::SetPan(SndVoice *voice, float pan) {
    FModVoice *v = AsFMod(voice);
    FModHold hold;
    if (v->channel)
        FMOD_Channel_SetPan(v->channel, pan);
}

void FModDevice::SetPosition3d(SndVoice *voice, const Vec3 &position) {
    FModVoice *v = AsFMod(voice);
    FModHold hold;
    // Checked before the channel, so a call ahead of Init is caught even for a voice that has
    // none.
    ASSERTMSG(FMod().system, "kit device 3D position before Init");
    if (!v->channel)
        return;
    const PlatKitVector at = FModVec(position);
    const PlatKitVector still{0.0f, 0.0f, 0.0f};
    FMOD_Channel_Set3DAttributes(v->channel, &at, &still);
}

void FModDevice::SetVolume(SndVoice *voice, int32_t volume) {
    FModVoice *v = AsFMod(voice);
    // Limits the value to -10,000..0 before conversion: -12,000 becomes -10,000 and 300 becomes 0.
    const int32_t clamped = std::min(0, std::max(kSndSilentMb, volume));
    FModHold hold;
    if (v->channel)
        FMOD_Channel_SetVolume(v->channel, SndMbToVolume(clamped));
}

void FModDevice::Unlock(SndVoice *voice, void *first, uint32_t firstSize, void *second, uint32_t secondSize) {
    FModVoice *v = AsFMod(voice);
    FModHold hold;
    // Needs the pointers and sizes that Lock returned, again regrouped into the kit's order.
    FMOD_Sound_Unlock(v->sample->sound, first, second, firstSize, secondSize);
}

}  // namespace

SndDevice *FModDevGet() {
    static FModDevice device;
    return &device;
}

#if VD_TEST_BUILD
bool FModLockHeldForTest() {
    return t_fmodDepth > 0;
}

void FModDevResetForTest(void (*reportHook)(const char *title, const char *text)) {
    // Comes first, because overwriting the state would lose the system pointer without releasing
    // it.
    FModDevGet()->Shutdown();
    FModState &s = FMod();
    s = FModState{};
    // Set after the reset, which would otherwise clear it.
    s.reportHook = reportHook;
}
#endif
