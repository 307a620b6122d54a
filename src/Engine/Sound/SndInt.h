// What the sound module's files share: the system's accessors, the
// instances, the file cache, the decode tasks, the categories and the script
// code. Nothing outside Engine/Sound includes it.
#pragma once

#include <atomic>
#include <cstdint>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"

struct CSoundImp;
struct CSndCacheImp;
VD_DECLARE_HANDLE(HSndScriptCode);
VD_DECLARE_HANDLE(HSndScriptContext);
class CSoundHandle;

// ---------------------------------------------------------------------------
// The sound system (SndMain.cpp)
// ---------------------------------------------------------------------------
// A level fade, of a volume group or of the environment: from the level of
// value at startTime to target at endTime, while dirty.
struct SndLevelFade {
    float start = 1.0f;
    float target = 1.0f;
    uint32_t startTime = 0;
    uint32_t endTime = 0;
    int32_t value = 0;  // hundredths of a decibel
    uint32_t dirty = 0;

    void Start(uint32_t now, uint32_t ms, float level) {
        startTime = now;
        endTime = now + ms;
        start = SndMbToVolume(value);
        target = level;
        dirty = 1;
    }
};

uint32_t SndGetDeviceType();
uint32_t SndGetTime();
float SndGetTimeSeconds();
uint32_t SndGetElapsed();
float SndGetElapsedSeconds();
uint32_t SndGetDecodeLimit();
uint32_t SndGetFadeInterval();
uint32_t SndGetDecodeSteps();
float SndGetMoveThreshold();
uint32_t SndGet3dMode();
const Vec3 &SndGetListenerPosition();
// (max factor * default distance)^2 and max factor^2.
float SndGetMaxRange2();
float SndGetMaxFactor2();
void SndMarkListenerDirty();
// The group's current fade value plus its volume. REQUIRES: group < 5.
int32_t SndGetGroupMb(uint32_t group);
float SndGetVoiceHeadroom();
// The kit device (the one that hears the listener every update), or null.
bool SndIsKitDevice(const SndDevice *device);

// The devices of this module (each one object for the whole run).
SndDevice *FModDevGet();
SndDevice *MuteDevGet();
// Advances the silent device's playing voices by the update's elapsed
// time (its listener commit).
void MuteDevAdvance();

// ---------------------------------------------------------------------------
// Instances (SndSound.cpp)
// ---------------------------------------------------------------------------
// Made by the cache for an accepted play; enters the entry's instance list.
CSoundImp *SndInstanceCreate(CSndCacheImp *entry, CSoundHandle *handle, uint32_t flags, const SndPlayRequest &request);
void SndInstanceDelete(CSoundImp *instance);
// false: the start failed (the caller deletes the instance).
bool SndInstanceStart(CSoundImp *instance);
// Stream start step: true once the stream's voice is ready.
bool SndInstanceStepStream(CSoundImp *instance);
void SndInstanceAttachScript(CSoundImp *instance, HSndScriptCode code);
bool SndInstanceHasVoice(const CSoundImp *instance);
// Where an instance keeps its link in its entry's instance list.
uintptr_t SndInstanceEntryLinkOffset();
// Marks the instance as looked at by cache step stamp; the stamp before.
uint32_t SndInstanceStepStamp(CSoundImp *instance, uint32_t stamp);
// Raised by every deletion, so that a walk can tell when to start again.
uint32_t SndInstanceDeletions();
bool SndInstanceHasScript(const CSoundImp *instance);
bool SndInstanceIsVirtual(const CSoundImp *instance);
// Created with kSndHeld and not started yet: the cache leaves it waiting.
bool SndInstanceIsHeld(const CSoundImp *instance);
void SndInstanceGroupChanged(CSoundImp *instance, uint32_t group);
// Per-update steps, in the update's order.
void SndInstancesFinishCheck();
void SndInstancesRunScripts();
void SndInstancesReassign();
void SndInstancesStepEnvelopes();
void SndInstancesVoiceEnvironment();
void SndInstancesActivityChanged();
// Bulk operations.
void SndInstancesDeleteAll();
void SndInstancesReinit();
uint32_t SndInstancesVoicesInUse();
uint32_t SndInstancesStreamedVoices();
uint32_t SndInstancesScriptsWaiting();

// The value of an envelope at its elapsed time; true once its cursor is on
// the last point.
template <typename V>
bool SndEnvelopeEvaluate(SndEnvelope<V> *envelope, V *value) {
    const uint32_t count = envelope->points.count;
    ASSERTMSG(count > 0, "sound envelope without points");
    const SndEnvelopePoint<V> *p = envelope->points.data;
    while (envelope->cursor + 1 < count) {
        const SndEnvelopePoint<V> &a = p[envelope->cursor];
        const SndEnvelopePoint<V> &b = p[envelope->cursor + 1];
        if (envelope->elapsed < b.time) {
            const double t = (double(envelope->elapsed) - double(a.time)) / (double(b.time) - double(a.time));
            *value = static_cast<V>(double(a.value) + t * (double(b.value) - double(a.value)));
            return false;
        }
        ++envelope->cursor;
    }
    *value = p[count - 1].value;
    return true;
}

// ---------------------------------------------------------------------------
// The file cache (SndCache.cpp)
// ---------------------------------------------------------------------------
// The container type of a sound script file.
inline constexpr uint8_t kSndScriptContainerType = 8;
void SndCachePlay(const char16_t *name, CSoundHandle *handle, uint32_t flags, const SndPlayRequest &request);
void SndCacheSetBudget(uint64_t physicalBytes);
uint32_t SndCacheGetBudget();
uint32_t SndCacheGetTotal();
void SndCacheUpdate();
void SndCacheTrim();
void SndCacheForEachInstance(uint32_t group);
void SndCacheDropDeviceData();
void SndCacheDeleteAll();
// Entry operations used by the instances.
void SndCacheAddInstance(CSndCacheImp *entry, CSoundImp *instance);
// Starts the entry's waiting instances whose data are ready (a held sound
// that was just let go).
void SndCacheStep(CSndCacheImp *entry);
void SndCacheRemoveInstance(CSndCacheImp *entry, CSoundImp *instance);
const SndWaveFormat &SndCacheFormat(const CSndCacheImp *entry);
const char16_t *SndCacheName(const CSndCacheImp *entry);
uint32_t SndCacheFlags(const CSndCacheImp *entry);
SndVoice *SndCacheNewVoice(CSndCacheImp *entry);
struct SndDecodeTask *SndCacheStartStream(CSndCacheImp *entry);
void SndCacheMarkUnavailable(CSndCacheImp *entry);
// A stream's ring and format, once an instance takes its voice.
void SndCacheCountStream(CSndCacheImp *entry, const struct SndDecodeTask *stream);
void SndCacheUncountStream(CSndCacheImp *entry, uint32_t bytes);
float SndCacheLevel(const CSndCacheImp *entry);
void SndCacheStepMeter(CSndCacheImp *entry, uint32_t elapsedMs);

// ---------------------------------------------------------------------------
// Decode tasks (SndThread.cpp): whole-file decodes, streams and fades, made
// on the sound thread and stepped on the decode thread. A task writes its
// results (voice, size, format) before it sets done; the sound thread reads
// them once SndDecodePoll says so.
// ---------------------------------------------------------------------------
struct SndDecodeTask {
    virtual ~SndDecodeTask();
    // Nonzero while the task wants more steps (decode thread only).
    virtual uint32_t Step() { return 0; }
    // The wait in ms between its steps.
    virtual uint32_t Period() const { return 0xFFFFFFFFu; }

    uint32_t flags = 0;            // the request's; kSndStreamed for streams
    std::atomic<uint32_t> done{0}; // the result is there
    SndVoice *voice = nullptr;     // the result; the task keeps its own reference
    uint32_t size = 0;             // decoded bytes, or the ring size of a stream
    SndWaveFormat format{};
    uint32_t counted = 0;          // a whole-file task counted in the tasks alive
    std::atomic<uint32_t> closed{0};  // the owner let go: end and be reaped
    uint32_t hooked = 0;           // handed to the test hook, never stepped
    void (*doneCallback)(void *) = nullptr;  // called when destroyed while the thread runs
    void *doneUser = nullptr;
    class SndPcmFilter *meter = nullptr;  // the filter chain the PCM runs through; the task's reference
    uint32_t meterClock = 0;              // the sound clock when the task was made
};
// A task as its owner holds it; SndDecodeClose lets go of it.
using HDecodeTask = SndDecodeTask *;
// The test hook's tasks: finished by the test, never stepped.
struct SndHookedTask final : SndDecodeTask {};

// The adaptive-music library's side of a stream: its wave format (false:
// none) and up to bytes of PCM (0: none now).
struct SndLibraryStream {
    bool (*getFormat)(SndLibraryStream *stream, SndWaveFormat *format);
    uint32_t (*read)(SndLibraryStream *stream, void *destination, uint32_t bytes);
};

// A whole-file decode of data (size bytes). Never null. The data outlives
// the task.
// meter: a filter chain the task initialises and runs over its PCM (it
// takes a reference), or null.
HDecodeTask SndDecodeStart(HFile file, const void *data, uint32_t size, uint32_t flags,
                           class SndPcmFilter *meter = nullptr);
// A stream over the entry's data, one per instance. Never null.
HDecodeTask SndStreamStart(HFile file, const void *data, uint32_t size, uint32_t flags,
                           class SndPcmFilter *meter = nullptr);
// A stream fed by the adaptive-music library. Never null.
HDecodeTask SndLibraryStreamStart(SndLibraryStream *stream);
// True once the task has its result.
bool SndDecodePoll(const SndDecodeTask *task);
// Lets go of the task: it ends at its next step and its voice reference is
// released when it is reaped. Once it returns the task reads its data no
// more, so the owner may free it.
void SndDecodeClose(SndDecodeTask *task);
// callback(user) is called when the task is destroyed while the thread runs.
void SndDecodeSetDoneCallback(SndDecodeTask *task, void (*callback)(void *), void *user);
// Whole-file decodes alive.
uint32_t SndDecodeTasksAlive();
// The voice fades out over ms from fromVolume, then the fade's reference is
// released.
void SndFadeOut(SndVoice *voice, int32_t fromVolume, uint32_t ms);
// Hands a task to the decode thread and wakes it.
void SndTaskEnqueue(SndDecodeTask *task);
// Destroys the finished tasks that nobody waits for (update step 2).
void SndTaskReap();
// An "AMP" header at *data: its two sample counts (to drop at the start and
// at the end), and data and size moved past its 11 bytes. False (counts 0)
// when there is none.
bool SndAmpHeaderRead(const void **data, uint32_t *size, uint32_t *startCount, uint32_t *endCount);
// Whether data of size bytes played with flags streams.
bool SndStreamTest(const void *data, uint32_t size, uint32_t flags);
void SndThreadStart();
// Stops the thread; every task left is destroyed.
void SndThreadStop();

// ---------------------------------------------------------------------------
// Music (SndMusic.cpp)
// ---------------------------------------------------------------------------
// Steps the current stream (update step); moves the queue on at its end.
void SndMusicUpdate();
// Deletes every stream (shutdown, stop-all).
void SndMusicDeleteAll();
// A change of the group's volume reaches the current stream at once.
void SndMusicGroupChanged(uint32_t group);

// ---------------------------------------------------------------------------
// Categories (SndCategory.cpp): every sound belongs to a category by a
// 32-bit id made from its name; the category file gives each its volume,
// effect send, voice limits, volume group, 3D mode and solo or mute switch.
// ---------------------------------------------------------------------------
struct SndCategory {
    uint32_t id;
    int32_t volume;       // hundredths of a decibel, added to a sound's volume
    int32_t effects;      // hundredths of a decibel, the voices' environment send
    int32_t limit;        // voices the category may play now
    int32_t count;        // voices playing
    uint32_t soundType;   // the volume group of sounds that have none
    uint32_t mode3d;      // 0 2D, 1 3D with own distance, 2 3D movable
    uint32_t solo;
    uint32_t mute;
    int32_t minSounds;
    int32_t maxSounds;
    char name[8];         // the last always 0
};
inline constexpr uint32_t kSndDefaultCategory = 0xD2FA8D3Fu;
inline constexpr uint32_t kSndMusicCategory = 0x300A2B5Bu;
// The id of a category name (its first seven characters).
uint32_t SndCategoryId(const char16_t *name);
uint32_t SndCategoryDefaultId();
uint32_t SndCategoryMusicId();
// The category of id, made when absent.
SndCategory *SndCategoryGet(uint32_t id);
// The category of id, or else the default sound category.
SndCategory *SndCategoryLookup(uint32_t id);
// A file name as log lines show it: an archive name as its id in hex, any
// other name as it is. buffer holds the hex form.
const char16_t *SndFileNameShown(const char16_t *name, char16_t (&buffer)[16]);
// Loads the category file (null or empty: none); a failure is logged and
// leaves the defaults of a missing file.
void SndCategoryLoadFile(const char16_t *name);
// Recomputes every category's voice limit from the voice headroom.
void SndCategoryUpdateAll();
void SndCategoryUpdateLimit(SndCategory *category);
void SndCategoryDestroyAll();

// ---------------------------------------------------------------------------
// Environments (SndFilter.cpp): the reverb presets of the listener's
// surroundings, blended from up to four scripted sources, and each voice's
// own reverb send with its occlusion fade.
// ---------------------------------------------------------------------------
struct SndEnvField {
    const char16_t *key;
    uint8_t isInt;
    uint8_t element;      // the value of a key given several times
    float def, min, max;
};
inline constexpr uint32_t kSndEnvFieldCount = 23;
extern const SndEnvField kSndEnvFields[kSndEnvFieldCount];
// false when the file gave no preset (null name, unreadable, no section).
bool SndEnvLoadFile(const char16_t *name);
void SndEnvFreePresets();
uint32_t SndEnvPresetCount();
// The listener environment becomes the default preset without room effect.
void SndEnvReset();
// A scripted sound that chose a preset: to the end of the source list.
void SndEnvAddSource(CSoundImp *sound);
void SndEnvRemoveSource(CSoundImp *sound);
// Blends the sources' presets into the listener environment (listener commit).
void SndEnvUpdate();
// The environment level fades to level (0..1) over ms.
void SndEnvFadeLevel(uint32_t ms, float level);
// Advances the level's fade; a new update's occlusion tests start at 0.
void SndEnvUpdateFader();
const SndEnvPreset &SndEnvCurrent();
void SndVoiceEnvInit(SndVoiceEnv *record);
// The voice record from the source position and the category's Effects;
// occlusion target and next test time are the voice's own.
void SndVoiceEnvUpdate(const Vec3 &position, int32_t effects, SndVoiceEnv *record, float *occlusionTarget,
                       float *nextTestTime);
// Instances as sources: the link, the preset chosen and the current volume.
uintptr_t SndInstanceEnvLinkOffset();
int32_t SndInstanceEnvPreset(const CSoundImp *instance);
int32_t SndInstanceVolume(const CSoundImp *instance);

// ---------------------------------------------------------------------------
// The level meter (SndFilter.cpp): a chain of PCM filters of which the
// meter is the one kind. Processed on the decode thread, read on the sound
// thread without a lock.
// ---------------------------------------------------------------------------
class SndPcmFilter {
public:
    SndPcmFilter() = default;
    SndPcmFilter(const SndPcmFilter &) = delete;
    SndPcmFilter &operator=(const SndPcmFilter &) = delete;
    virtual ~SndPcmFilter() = default;
    // clock: the sound clock when the owner made the chain (elapsed starts there).
    virtual void Init(const SndWaveFormat &format, uint32_t capacity, uint32_t clock);
    virtual void Read(float *level) { (void)level; }
    virtual void Process(const void *samples, uint32_t bytes) = 0;  // 16-bit values
    virtual void Reset() = 0;

    std::atomic<uint32_t> refs{0};   // kept on the chain's last filter
    SndWaveFormat format{};
    uint32_t capacity = 0;
    uint32_t elapsed = 0;
    SndPcmFilter *next = nullptr;
};
// A new level meter with one reference. REQUIRES: chain null (appending to
// a chain is not supported: null then).
SndPcmFilter *SndLevelMeterCreate(SndPcmFilter *chain);
void SndFilterInitAll(SndPcmFilter *chain, const SndWaveFormat &format, uint32_t capacity, uint32_t clock);
void SndFilterProcessAll(SndPcmFilter *chain, const void *samples, uint32_t bytes);
void SndFilterResetAll(SndPcmFilter *chain);
void SndFilterSetElapsed(SndPcmFilter *chain, uint32_t ms);
void SndFilterAddRef(SndPcmFilter *chain);
void SndFilterRelease(SndPcmFilter *chain);

// ---------------------------------------------------------------------------
// Scripts (SndScript.cpp): the byte code of a sound file that is a script
// container, and the contexts that run it for the scripted sounds.
// ---------------------------------------------------------------------------
// Never fails: a file without code yields code that ends at once. Closed
// with HandleClose; contexts keep their own reference.
HSndScriptCode SndScriptCodeLoad(const char16_t *name, HRiff riff);
// Owner flags: the sound's (only no-handle, level meter, play-to-end and
// raised priority pass on). Closing the handle closes every sound and music
// handle the script holds (the sounds play on as their handles allow).
HSndScriptContext SndScriptContextCreate(HSndScriptCode code, const Vec3 &position, float distance,
                                         uint32_t ownerFlags);
// Runs until the script waits or ends: the ms until the next run, 0 once it
// ended and holds no sound or music.
uint32_t SndScriptRun(HSndScriptContext context);
// Halts the script and stops its sounds over fadeMs.
void SndScriptStop(HSndScriptContext context, uint32_t fadeMs);
// Lets go of the sounds (they play on) and starts the code again.
void SndScriptRestart(HSndScriptContext context);
void SndScriptSetPosition(HSndScriptContext context, const Vec3 &position);
void SndScriptSetVolume(HSndScriptContext context, float level);
// The first nonzero level of the script's sounds.
float SndScriptGetLevel(HSndScriptContext context);
void SndScriptSetVar(HSndScriptContext context, uint32_t id, int32_t value);
// Whether the script chose an environment preset since the last ask.
bool SndScriptTakeEnvChanged(HSndScriptContext context);
int32_t SndScriptGetEnvPreset(HSndScriptContext context);
void SndScriptSeed(uint32_t seed);

// ---------------------------------------------------------------------------
// The DirectSound-shaped device (DsDev.cpp)
// ---------------------------------------------------------------------------
SndDevice *DsDevGet();

// ---------------------------------------------------------------------------
// The adaptive-music library (Artistry.cpp). Load, read, close and unload
// run on the decode thread, open and the volume read on the sound thread;
// only the current token is answered, a stale one gets 0 or false.
// ---------------------------------------------------------------------------
// 0 no library, 1 a folder is named but its library failed, 2 ready, 3 playing.
enum ArtistryState : uint32_t { kArtistryNone = 0, kArtistryFailed = 1, kArtistryReady = 2, kArtistryPlaying = 3 };
// The six words handed to the library's start: 1, music kind, music id and
// the three music arguments of the last scripted music request.
struct ArtistryStartBlock {
    uint32_t word[6];
};
// The block the music streams start with ({1, 0, 0, 0, 0, 0} at first).
ArtistryStartBlock &ArtistryGetStartBlock();
bool ArtistryLoad();
void ArtistryUnload();
// A new playback's token, or 0 when none started.
uint32_t ArtistryOpen(const ArtistryStartBlock &block);
void ArtistryClose(uint32_t token);
bool ArtistryReadFormat(uint32_t token, SndWaveFormat *format);
// Bytes read: calls the library until size bytes are done or it gives 0.
uint32_t ArtistryRead(uint32_t token, void *buffer, uint32_t size);
int32_t ArtistryReadVolume(uint32_t token);
uint32_t ArtistryGetStatus();
