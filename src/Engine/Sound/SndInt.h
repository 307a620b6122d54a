// What the sound module's files share: the system's accessors, the
// instances, the file cache, the decode tasks, the categories and the script
// code. Nothing outside Engine/Sound includes it.
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"

struct CSoundImp;
struct CSndCacheImp;
class CSoundHandle;

// ---------------------------------------------------------------------------
// The sound system (SndMain.cpp)
// ---------------------------------------------------------------------------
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
uint32_t SndIsAppActive();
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
void SndInstanceAttachScript(CSoundImp *instance, struct SndScriptCode *code);
bool SndInstanceHasVoice(const CSoundImp *instance);
// Where an instance keeps its link in its entry's instance list.
uintptr_t SndInstanceEntryLinkOffset();
// Marks the instance as looked at by cache step stamp; the stamp before.
uint32_t SndInstanceStepStamp(CSoundImp *instance, uint32_t stamp);
// Raised by every deletion, so that a walk can tell when to start again.
uint32_t SndInstanceDeletions();
bool SndInstanceHasScript(const CSoundImp *instance);
bool SndInstanceIsVirtual(const CSoundImp *instance);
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

// ---------------------------------------------------------------------------
// The file cache (SndCache.cpp)
// ---------------------------------------------------------------------------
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
// Decode tasks (SndDecode.cpp). A whole-file decode or a stream runs as a
// task that the sound thread starts and polls; the decoder itself comes with
// the decode thread. Until then every task ends at once without a voice.
// ---------------------------------------------------------------------------
struct SndDecodeTask {
    uint32_t flags;           // the request's; kSndStreamed for streams
    uint32_t done;            // the result is there
    SndVoice *voice;          // the result (a reference the poller takes)
    uint32_t size;            // decoded bytes, or the ring size of a stream
    SndWaveFormat format;
    uint32_t counted;         // a whole-file task counted in the tasks alive
};
// A whole-file decode of data (size bytes). Never null.
SndDecodeTask *SndDecodeStart(HFile file, const void *data, uint32_t size, uint32_t flags);
// A stream over the entry's data, one per instance. Never null.
SndDecodeTask *SndStreamStart(HFile file, const void *data, uint32_t size, uint32_t flags);
// True once the task has its result.
bool SndDecodePoll(const SndDecodeTask *task);
// Ends the task; a voice it still holds is released.
void SndDecodeClose(SndDecodeTask *task);
// Whole-file decodes alive.
uint32_t SndDecodeTasksAlive();
// A voice faded out over ms and then released (the fade task).
void SndFadeOut(SndVoice *voice, int32_t fromVolume, uint32_t ms);
// Steps the fades and deletes what has finished (update step 2).
void SndDecodeDeleteFinished();
void SndThreadStart();
// Stops the thread; every task left is deleted.
void SndThreadStop();

// ---------------------------------------------------------------------------
// Categories (SndCategory.cpp): the per-category group, volume and voice
// limit. The category file's keys come with the category module.
// ---------------------------------------------------------------------------
struct SndCategory {
    uint32_t id;
    uint32_t group;
    int32_t volume;    // hundredths of a decibel
    uint32_t limit;    // voices at most
    uint32_t count;    // voices counted
};
inline constexpr uint32_t kSndDefaultCategory = 0;
// The category of id, or the default one.
SndCategory *SndCategoryGet(uint32_t id);
void SndCategoriesRelease();

// ---------------------------------------------------------------------------
// Script code (SndScript.cpp): a sound file that is a script container.
// Running scripts comes with the script module; until then a script ends at
// its first run.
// ---------------------------------------------------------------------------
struct SndScriptCode;
struct SndScriptContext;
SndScriptCode *SndScriptCodeCreate(uint32_t size, const void *data, const char16_t *name);
void SndScriptCodeClose(SndScriptCode *code);
SndScriptContext *SndScriptContextCreate(SndScriptCode *code, const Vec3 &position, float distance, uint32_t flags);
void SndScriptContextClose(SndScriptContext *context, uint32_t fadeMs);
// Runs until the script yields; the delay in ms, 0 when it ended.
uint32_t SndScriptRun(SndScriptContext *context);
void SndScriptSetVar(SndScriptContext *context, uint32_t id, int32_t value);
void SndScriptSetPosition(SndScriptContext *context, const Vec3 &position);
void SndScriptVolumeChanged(SndScriptContext *context);
float SndScriptLevel(const SndScriptContext *context);
void SndScriptReset(SndScriptContext *context);
void SndScriptSeed(uint32_t seed);
