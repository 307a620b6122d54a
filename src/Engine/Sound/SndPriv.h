// The sound module's test hooks, for its tests only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInt.h"

#if VD_TEST_BUILD
// Shuts sound down and puts every setting, the device type, the devices
// registered and the clock back as at the process start.
void SndResetForTest();
// The sound clock reads this instead of the executive's (null: the
// executive's again).
void SndSetClockForTest(uint32_t (*clock)());
// Every decode or stream task started is handed to this (null: the program's
// rule, every task ends at once without a voice).
void SndSetDecodeHookForTest(void (*hook)(SndDecodeTask *task, const void *data, uint32_t size));
// Finishes a task as the decode thread would: its voice (may be null), the
// decoded bytes (or ring size) and the format.
void SndDecodeFinishForTest(SndDecodeTask *task, SndVoice *voice, uint32_t size, const SndWaveFormat &format);
// The decode thread's clock (null: the executive's).
void SndThreadSetClockForTest(uint32_t (*clock)());
// No decode thread: tasks step in passes the test runs (and at every
// update's reaping).
void SndThreadManualForTest(bool manual);
// One pass over the active tasks; the smallest period of those that go on.
uint32_t SndThreadPassForTest();
// Passes run since the start of the process.
uint32_t SndThreadPassesForTest();
bool SndThreadRunningForTest();
// A category with its group, volume and voice limit (also its MinSounds and
// MaxSounds, so that the headroom keeps it).
void SndCategorySetForTest(uint32_t id, uint32_t group, int32_t volume, int32_t limit);
// Every sound or music play of a script, with the request it hands on (and
// the music's three library arguments); null: none.
using SndScriptPlayHook = void (*)(bool music, const char16_t *path, const SndPlayRequest &request,
                                   const uint32_t *musicArgs);
void SndScriptSetPlayHookForTest(SndScriptPlayHook hook);
// A context as it stands between runs.
struct SndScriptStateForTest {
    uint32_t pc;
    uint32_t depth;
    int32_t stack[32];
    int32_t registers[32];
    const SndPlayRequest *request;
    uint32_t sounds;
    bool hasMusic;
    int32_t envPreset;
    uint32_t mode3d;
    uint32_t locals;
    uint32_t musicArgs[3];
};
SndScriptStateForTest SndScriptStateOfForTest(HSndScriptContext context);
int32_t SndScriptLocalForTest(HSndScriptContext context, uint32_t id);
// The voice headroom until the next update.
void SndSetHeadroomForTest(float headroom);
// The listener environment blended as SndEnvUpdate blends its sources:
// preset indices and volumes (hundredths of a decibel).
void SndEnvBlendForTest(const std::vector<std::pair<int32_t, int32_t>> &sources);
// No categories, and the flags of a process that loaded no category file.
void SndCategoryResetForTest();
// An idle entry of a name without a file (for look-up measurements), and
// whether an entry of the name and key flags exists.
void SndCacheAddEntryForTest(const char16_t *name, uint32_t flags);
bool SndCacheFindForTest(const char16_t *name, uint32_t flags);
// The cache's entries.
uint32_t SndCacheEntryCountForTest();
// The names of the idle entries, oldest first.
std::vector<const char16_t *> SndCacheIdleNamesForTest();
// The instance behind a handle, or null.
CSoundImp *SndInstanceForTest(HSound sound);
const SndVoiceParams &SndInstanceParamsForTest(const CSoundImp *instance);
SndVoice *SndInstanceVoiceForTest(const CSoundImp *instance);

// The operations of the device interface, in table order.
enum SndDevOp : uint32_t {
    kSndOpAddRef, kSndOpCreateSound, kSndOpShutdown, kSndOpDuplicateSound, kSndOpHasFailed,
    kSndOpGetHardwareVoicesInUse, kSndOpGetDeviceName, kSndOpGetEaxLevel, kSndOpGetChannels2d,
    kSndOpGetChannels3d, kSndOpGetPlayPosition, kSndOpGetSpeakerConfig, kSndOpGetVendorName, kSndOpInit,
    kSndOpLock, kSndOpPlay, kSndOpIsPlaying, kSndOpRelease, kSndOpSetMaxEaxLevel, kSndOpSetOption,
    kSndOpSetSpeakerOverride, kSndOpSet3dSettings, kSndOpClearFailure, kSndOpStopLooping, kSndOpUpdate,
    kSndOpSetFrequency, kSndOpSetListener, kSndOpSetEnvironment, kSndOpSetPan, kSndOpSetPosition3d,
    kSndOpSetVoiceEnvironment, kSndOpSetVolume, kSndOpUnlock, kSndOpCount
};

// One operation as the test device saw it.
struct SndDevCall {
    SndDevOp op;
    uint32_t voice;      // the voice's serial (0: none)
    uint32_t value;      // flags, size, frequency, option, speaker override
    int32_t volume;      // SetVolume, Play (final volume)
    float numbers[4];    // Set3dSettings; SetPan, Play: [0] pan; Play: [1] pitch
    Vec3 position;       // SetListener, SetPosition3d, Play
    Vec3 facing;         // SetListener
};

// A device that records every operation with its arguments and keeps real,
// reference-counted voices whose end the test decides.
class SndTestDevice final : public SndDevice {
public:
    SndTestDevice();
    ~SndTestDevice();

    // Answers the test chooses.
    bool initResult = true;
    bool failed = false;
    bool duplicateFails = false;
    uint32_t channels2d = 0;
    uint32_t channels3d = 0;
    uint32_t eaxLevel = 0;
    uint32_t speakerConfig = 0;
    // The play cursor every voice reports, and whether reading it fails.
    uint32_t playPosition = 0;
    bool playPositionFails = false;
    // Operations whose calls are not recorded (the per-update ones, say).
    bool quiet[kSndOpCount] = {};

    std::vector<SndDevCall> calls;
    // The records of the last SetEnvironment and SetVoiceEnvironment.
    SndEnvPreset lastEnvironment{};
    SndVoiceEnv lastVoiceEnv{};
    // The voice of the last Play.
    SndVoice *lastPlayed = nullptr;
    uint32_t Count(SndDevOp op) const;
    // The serial of a voice (1 for the first made).
    uint32_t Serial(const SndVoice *voice) const;
    // Voices alive, and sample buffers alive (shared by duplicates).
    uint32_t LiveVoices() const;
    uint32_t LiveBuffers() const;
    // A voice that played to its end.
    void End(SndVoice *voice);
    bool Playing(const SndVoice *voice) const;
    // The voice's sample data (shared with its duplicates), and whether it
    // still loops (streams and looping sounds until StopLooping).
    const std::vector<uint8_t> &Bytes(const SndVoice *voice) const;
    bool Looping(const SndVoice *voice) const;
    int32_t Volume(const SndVoice *voice) const;
    // The pan and frequency the voice plays at (Play sets them only with
    // kSndPanGiven and kSndPitchGiven: else 0 and the format's rate).
    float Pan(const SndVoice *voice) const;
    uint32_t Frequency(const SndVoice *voice) const;

    void AddRef(SndVoice *voice) override;
    SndVoice *CreateSound(uint32_t flags, const SndWaveFormat &format, uint32_t size, const void *data) override;
    void Shutdown() override;
    SndVoice *DuplicateSound(SndVoice *voice) override;
    bool HasFailed() override;
    uint32_t GetHardwareVoicesInUse() override;
    const char *GetDeviceName() override;
    uint32_t GetEaxLevel() override;
    uint32_t GetChannels2d() override;
    uint32_t GetChannels3d() override;
    bool GetPlayPosition(SndVoice *voice, uint32_t *position) override;
    uint32_t GetSpeakerConfig() override;
    const char *GetVendorName() override;
    bool Init() override;
    bool Lock(SndVoice *voice, uint32_t offset, uint32_t size, void **first, uint32_t *firstSize, void **second,
              uint32_t *secondSize) override;
    void Play(const SndVoiceParams &params, const SndWaveFormat &format, SndVoice *voice) override;
    bool IsPlaying(SndVoice *voice) override;
    void Release(SndVoice *voice) override;
    void SetMaxEaxLevel(uint32_t level) override;
    void SetOption(uint32_t value) override;
    void SetSpeakerOverride(uint32_t value) override;
    void Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) override;
    void ClearFailure() override;
    void StopLooping(SndVoice *voice) override;
    void Update() override;
    void SetFrequency(SndVoice *voice, uint32_t frequency) override;
    void SetListener(const Vec3 &position, const Vec3 &facing) override;
    void SetEnvironment(const SndEnvPreset &environment) override;
    void SetPan(SndVoice *voice, float pan) override;
    void SetPosition3d(SndVoice *voice, const Vec3 &position) override;
    void SetVoiceEnvironment(SndVoice *voice, const SndVoiceEnv &environment) override;
    void SetVolume(SndVoice *voice, int32_t volume) override;
    void Unlock(SndVoice *voice, void *first, uint32_t firstSize, void *second, uint32_t secondSize) override;

private:
    SndDevCall &Record(SndDevOp op, const SndVoice *voice);
    uint32_t m_nextSerial = 1;
    uint32_t m_buffers = 0;
    std::vector<SndVoice *> m_voices;
};
// The kit device: whether the calling thread holds its lock, and a fresh
// start (system released, settings and the once-per-run report flag back to
// their first values; the report goes to the hook when one is given).
bool FModLockHeldForTest();
void FModDevResetForTest(void (*reportHook)(const char *title, const char *text));
#endif

#if VD_TEST_BUILD
// The buffer-face device back as at the process start (shut down, report
// not yet made), and where its one-time report goes (null: the crash
// report's sections).
void DsDevResetForTest();
void DsDevSetReportSinkForTest(void (*sink)(const char *title, const char *text));
#endif
