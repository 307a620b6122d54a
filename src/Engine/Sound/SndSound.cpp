// Sound instances: one playing occurrence of one sound, reached through an
// HSound handle that may outlive it. A hard cap of 256 instances in the voice
// queue with stealing by class, per-category limits, distance culling of
// looping 3D sounds, the final volume, envelopes and the per-update work.
#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Pool.h"
#include "Base/rtl/PriQ.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"

// One instance. SndInstanceCreate puts it in the voice queue; from there SndInstanceStart gives it
// a voice, or SndInstanceAttachScript moves it to the timer queue. SndInstanceDelete takes it out
// of everything. The links are embedded, so an instance can be in several lists at once without
// further allocation.
struct CSoundImp {
    CListLink entryLink;
    // The complement turns class 0 into 0xFFFFFFFF and class 6 into 0xFFFFFFF9. The top of the
    // queue is the candidate for stealing.
    CPriQLinkSize voiceLink;   // priority: the complemented voice class
    CPriQLinkTime timerLink;   // priority: the script's due time
    CListLink finishLink;
    CListLink envelopeLink;
    CListLink loop3dLink;
    SndVoiceParams params;
    SndEnvelope<int32_t> volumeEnvelope;
    SndEnvelope<float> pitchEnvelope;
    SndEnvelope<float> panEnvelope;
    // Squared distance to the listener as of the last InRange call; SndInstancesReassign sorts by
    // it.
    float distance2 = 0.0f;
    // Null for a fire-and-forget sound and after Detach. The handle points back, and both pointers
    // are set and cleared together.
    CSoundHandle *handle = nullptr;
    // A reference of the instance's own, released by MakeVirtual or SndInstanceDelete.
    SndVoice *voice = nullptr;
    HSndScriptContext script = nullptr;
    CSndCacheImp *entry = nullptr;
    uint32_t startTime = 0;
    uint32_t lastEnvelopeStep = 0;
    uint32_t lastLevelStep = 0;
    SndDecodeTask *stream = nullptr;
    // Set while a looping 3D sound is not to be heard. It then stays in looping3d but is out of
    // the voice queue and does not count towards the cap.
    uint32_t isVirtual = 0;
    SndVoiceEnv environment{};
    float occlusionTarget = 1.0f;
    float nextTestTime = 0.0f;   // sound-clock seconds; 0: never tested
    CListLink envLink;           // in the environment sources
    SndCategory *category = nullptr;
    uint32_t stepStamp = 0;    // the cache step that last looked at it
    // Script variables set before the script attached, one value an id.
    std::vector<std::pair<uint32_t, int32_t>> pendingVars;

    // The list links are initialised even for lists the instance never joins, since
    // SndInstanceDelete unlinks it from all of them.
    CSoundImp() {
        ListLinkInit(&entryLink);
        ListLinkInit(&finishLink);
        ListLinkInit(&envelopeLink);
        ListLinkInit(&loop3dLink);
        ListLinkInit(&envLink);
        SndVoiceEnvInit(&environment);
    }
};

// What an HSound leads to. The end of the instance merely clears the pointer, so a late call
// through the handle finds nothing to act on.
class CSoundHandle : public CHandleObject {
public:
    ~CSoundHandle() override;
    static void *operator new(size_t size);
    static void operator delete(void *node);

    CSoundImp *instance = nullptr;
};

namespace {

constexpr HandleAccessKey kSoundKey = HandleKey("asnd");
using SoundKind = THandleKind<HSound, CSoundHandle, kSoundKey>;

constexpr uint32_t kVoiceCap = 256;
constexpr uint32_t kPlayRefused = 0xF0001F80u;
constexpr uint32_t kPlayAtRefused = 0xF0000380u;
constexpr uint32_t kAnyEnvelope = kSndVolumeEnvelope | kSndPitchEnvelope | kSndPanEnvelope;
// While one of these flags is set the instance belongs in the envelopes list;
// SndInstancesStepEnvelopes unlinks it once the last is cleared.
constexpr uint32_t kEnvelopeOrMeter = kAnyEnvelope | kSndLevelMeter;

struct Instances {
    CPriQueue<CSoundImp, PriQSizeOrder> voiceQueue{offsetof(CSoundImp, voiceLink)};
    CPriQueue<CSoundImp, PriQTimeOrder> timerQueue{offsetof(CSoundImp, timerLink)};
    CList<CSoundImp> finish{offsetof(CSoundImp, finishLink)};
    CList<CSoundImp> envelopes{offsetof(CSoundImp, envelopeLink)};
    CList<CSoundImp> looping3d{offsetof(CSoundImp, loop3dLink)};
    // Streamed instances that have received their voice: raised in SndInstanceStepStream, lowered
    // in SndInstanceDelete.
    uint32_t streamedVoices = 0;
    uint32_t deletions = 0;    // raised by every deletion: walks restart after one
    TNodePool<CSoundImp> pool;
    TNodePool<CSoundHandle> handlePool;
    std::vector<CSoundImp *> collected;
};
Instances &I() {
    static Instances *instances = new Instances;  // never destroyed: handles may close at exit
    return *instances;
}

// Ranks an instance for stealing; a higher class is harder to displace. A loop is 6 whatever its
// group, and groups 4, 3 and 2 give 5, 4 and 3. Raised priority gives 2, so it lifts only sounds
// that would otherwise be 1 or 0.
uint32_t VoiceClass(uint32_t flags) {
    if (flags & kSndLoop)
        return 6;
    switch (flags & kSndGroupMask) {
    case 4:
        return 5;
    case 3:
        return 4;
    case 2:
        return 3;
    default:
        break;
    }
    if (flags & kSndRaisedPriority)
        return 2;
    return (flags & kSndGroupMask) == 1 ? 1 : 0;
}

uint32_t ClassOf(const CSoundImp *instance) {
    return ~instance->voiceLink.priority;
}

void EnterVoiceQueue(CSoundImp *instance) {
    instance->voiceLink.priority = ~VoiceClass(instance->params.flags);
    PriQPush(&I().voiceQueue, instance);
}

// Compares squares, which spares the root: a distance of 10 and a squared factor of 4 give 4 * 10
// * 10 = 400, a range of 20. Without a distance the global range applies. A sound that is not 3D
// is in range and keeps its old distance2.
bool InRange(CSoundImp *instance) {
    const SndVoiceParams &p = instance->params;
    if (!(p.flags & kSnd3d))
        return true;
    const Vec3 &l = SndGetListenerPosition();
    const float dx = p.position.x - l.x, dy = p.position.y - l.y, dz = p.position.z - l.z;
    instance->distance2 = dx * dx + dy * dy + dz * dz;
    float range2 = SndGetMaxRange2();
    if ((p.flags & kSndDistanceGiven) && p.distance != 0.0f)
        range2 = SndGetMaxFactor2() * p.distance * p.distance;
    return instance->distance2 < range2;
}

// Adds the parts in millibels: group -600, offset -300, instance 0 and category -100 make -1000.
// While the application is inactive the result is silence, unless background play is on. A send of
// true passes the value to the voice even if it has not changed.
void ComputeFinalVolume(CSoundImp *instance, bool send) {
    SndVoiceParams &p = instance->params;
    int32_t volume = kSndSilentMb;
    if (SndIsAppActive() || SndGetPlayInBackground()) {
        // Summed in 64 bits, so that large offsets cannot overflow before the clamp.
        int64_t sum = int64_t(SndGetGroupMb(p.flags & kSndGroupMask)) + p.volumeOffset + p.instanceVolume;
        if (instance->category)
            sum += instance->category->volume;
        volume = static_cast<int32_t>(std::clamp<int64_t>(sum, kSndSilentMb, 0));
    }
    if (volume == p.finalVolume && !send)
        return;
    p.finalVolume = volume;
    if (instance->voice)
        SndGetDevice()->SetVolume(instance->voice, volume);
}

// Needs a voice. For a sound that is not 3D the environment stays as the constructor set it, but
// it is sent all the same.
void SendVoiceEnvironment(CSoundImp *instance) {
    if (instance->params.flags & kSnd3d)
        SndVoiceEnvUpdate(instance->params.position, instance->category->effects, &instance->environment,
                          &instance->occlusionTarget, &instance->nextTestTime);
    SndGetDevice()->SetVoiceEnvironment(instance->voice, instance->environment);
}

void PlayVoice(CSoundImp *instance) {
    // The volume comes first, because Play is given the params that hold it.
    ComputeFinalVolume(instance, false);
    if (instance->params.flags & kSnd3d) {
        SendVoiceEnvironment(instance);
        SndMarkListenerDirty();
    }
    SndGetDevice()->Play(instance->params, SndCacheFormat(instance->entry), instance->voice);
}

void MakeVirtual(CSoundImp *instance) {
    if (instance->script || instance->isVirtual)
        return;
    instance->isVirtual = 1;
    PriQRemove(&I().voiceQueue, instance);
    // A streamed voice is kept, as the stream goes on feeding it. For the others MakeAudible asks
    // the cache entry for a new one.
    if (instance->voice && !(instance->params.flags & kSndStreamed)) {
        SndGetDevice()->Release(instance->voice);
        instance->voice = nullptr;
    }
}

void MakeAudible(CSoundImp *instance) {
    if (instance->script || !instance->isVirtual)
        return;
    instance->isVirtual = 0;
    EnterVoiceQueue(instance);
    if (instance->voice) {
        SndGetDevice()->IsPlaying(instance->voice);
        return;
    }
    instance->voice = SndCacheNewVoice(instance->entry);
    if (!instance->voice)
        return;
    PlayVoice(instance);
}

bool StillSounding(CSoundImp *instance) {
    const SndVoiceParams &p = instance->params;
    // The unsigned difference holds across a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32 ms.
    // A timed loop ends by time alone, whatever its voice does.
    if (p.flags & kSndTimedLoop)
        return SndGetTime() - instance->startTime < p.playTimeMs;
    // Virtual and scripted instances count as sounding, although they may have no voice to ask.
    return instance->isVirtual || instance->script || (instance->voice && SndGetDevice()->IsPlaying(instance->voice));
}

// Clears both ends, so neither is left pointing at a freed object. The sound itself is not
// stopped.
void Detach(CSoundImp *instance) {
    if (instance->handle) {
        instance->handle->instance = nullptr;
        instance->handle = nullptr;
    }
}

// Moves the envelopes on by the time that has really passed, then the level meter. When an
// envelope reports its end, its flag is cleared and its last value stays in force.
void StepEnvelopes(CSoundImp *instance) {
    SndVoiceParams &p = instance->params;
    const uint32_t now = SndGetTime();
    // Without a voice lastEnvelopeStep stays where it is, so the first step after a silent stretch
    // covers all of it and the envelope catches up.
    if ((p.flags & kAnyEnvelope) && instance->voice && now - instance->lastEnvelopeStep >= SndGetFadeInterval()) {
        const uint32_t step = now - instance->lastEnvelopeStep;
        instance->lastEnvelopeStep = now;
        if (p.flags & kSndVolumeEnvelope) {
            instance->volumeEnvelope.elapsed += step;
            int32_t value = 0;
            if (SndEnvelopeEvaluate(&instance->volumeEnvelope, &value))
                p.flags &= ~kSndVolumeEnvelope;
            if (value != p.volumeOffset) {
                p.volumeOffset = value;
                ComputeFinalVolume(instance, false);
            }
        }
        if (p.flags & kSndPitchEnvelope) {
            instance->pitchEnvelope.elapsed += step;
            float value = 0.0f;
            if (SndEnvelopeEvaluate(&instance->pitchEnvelope, &value))
                p.flags &= ~kSndPitchEnvelope;
            if (value != p.pitch) {
                p.pitch = value;
                const float rate = static_cast<float>(SndCacheFormat(instance->entry).samplesPerSec);
                // Pitch is a factor on the recorded rate: 44100 * 1.5 is 66150.
                SndGetDevice()->SetFrequency(instance->voice, static_cast<uint32_t>(rate * value));
            }
        }
        if (p.flags & kSndPanEnvelope) {
            instance->panEnvelope.elapsed += step;
            float value = 0.0f;
            if (SndEnvelopeEvaluate(&instance->panEnvelope, &value))
                p.flags &= ~kSndPanEnvelope;
            if (value != p.pan) {
                p.pan = value;
                SndGetDevice()->SetPan(instance->voice, value);
            }
        }
    }
    if ((p.flags & kSndLevelMeter) && StillSounding(instance)) {
        const uint32_t step = std::max<uint32_t>(now - instance->lastLevelStep, 1);
        instance->lastLevelStep = now;
        SndCacheStepMeter(instance->entry, step);
    }
}

}  // namespace

CSoundHandle::~CSoundHandle() {
    CSoundImp *sound = instance;
    if (!sound)
        return;
    // Done before the decision below: a plain one-shot plays on and must not keep a pointer to the
    // dying handle.
    Detach(sound);
    // Nobody can end a loop or a script any more: it goes with its handle.
    // A held sound that was never let go would wait for ever.
    if ((sound->params.flags & (kSndLoop | kSndHeld)) || sound->script)
        SndInstanceDelete(sound);
}

void *CSoundHandle::operator new(size_t size) {
    ASSERT(size == sizeof(CSoundHandle));
    return I().handlePool.Alloc();
}

void CSoundHandle::operator delete(void *node) {
    I().handlePool.Free(node);
}

// Lets instances be linked into lists elsewhere by offset, while the layout of CSoundImp stays
// private to this file.
uintptr_t SndInstanceEntryLinkOffset() {
    return offsetof(CSoundImp, entryLink);
}

uintptr_t SndInstanceEnvLinkOffset() {
    return offsetof(CSoundImp, envLink);
}

int32_t SndInstanceEnvPreset(const CSoundImp *instance) {
    return instance->script ? SndScriptGetEnvPreset(instance->script) : -1;
}

int32_t SndInstanceVolume(const CSoundImp *instance) {
    return instance->params.finalVolume;
}

// ---------------------------------------------------------------------------
// Life of an instance
// ---------------------------------------------------------------------------
CSoundImp *SndInstanceCreate(CSndCacheImp *entry, CSoundHandle *handle, uint32_t flags, const SndPlayRequest &request) {
    CSoundImp *instance = new (I().pool.Alloc()) CSoundImp();
    SndVoiceParams &p = instance->params;
    p = request;
    // The flags passed in replace those of the request, because SndCreate has adjusted them in the
    // meantime.
    p.flags = flags;
    instance->volumeEnvelope = request.volumeEnvelope;
    instance->pitchEnvelope = request.pitchEnvelope;
    instance->panEnvelope = request.panEnvelope;
    instance->handle = handle;
    if (handle)
        handle->instance = instance;
    instance->entry = entry;
    SndCacheAddInstance(entry, instance);
    if (!(p.flags & kSndCategoryGiven)) {
        p.categoryId = kSndDefaultCategory;
        p.flags |= kSndCategoryGiven;
    }
    // A script's request keeps its last offset after the flag has been reset, so without the flag
    // the value is stale and must not count.
    if (!(p.flags & kSndVolumeOffsetGiven))
        p.volumeOffset = 0;
    // Evaluated once before the first step, so the voice starts on its curve and does not jump to
    // it at the first update.
    if (p.flags & kEnvelopeOrMeter) {
        ListPushBack(&I().envelopes, instance);
        if (p.flags & kSndPitchEnvelope)
            SndEnvelopeEvaluate(&instance->pitchEnvelope, &p.pitch);
        if (p.flags & kSndPanEnvelope)
            SndEnvelopeEvaluate(&instance->panEnvelope, &p.pan);
        if (p.flags & kSndVolumeEnvelope)
            SndEnvelopeEvaluate(&instance->volumeEnvelope, &p.volumeOffset);
    }
    // Looked up after the default id has been filled in. Limits, counts and environment use the
    // pointer without a test from here on, so it must never be null.
    instance->category = SndCategoryLookup(p.categoryId);
    if (!(p.flags & kSndGroupMask))
        p.flags |= instance->category->soundType & kSndGroupMask;
    p.finalVolume = 0;
    ComputeFinalVolume(instance, false);
    // Queued before it has data or a voice, so waiting sounds count towards the cap too.
    EnterVoiceQueue(instance);
    return instance;
}

// Ends an instance in whatever state it is: waiting, playing, virtual or scripted. The pointer is
// dead on return; a handle stays valid but detached.
void SndInstanceDelete(CSoundImp *instance) {
    Instances &all = I();
    ++all.deletions;
    Detach(instance);
    uint32_t &flags = instance->params.flags;
    // Undoes the counting of SndInstanceStepStream, which took place only if the stream delivered
    // a voice. It must come before SndDecodeClose, because the size is read from the stream.
    if ((flags & kSndStreamed) && instance->voice && instance->stream) {
        SndCacheUncountStream(instance->entry, instance->stream->size);
        ASSERT(all.streamedVoices > 0);
        --all.streamedVoices;
    }
    SndCacheRemoveInstance(instance->entry, instance);
    if (instance->voice)
        SndGetDevice()->Release(instance->voice);
    // The flag marks what SndInstanceStart has counted. Looping 3D sounds and sounds that never
    // started were not counted and must not lower the number.
    if (flags & kSndVoiceCounted) {
        ASSERT(instance->category->count > 0);
        --instance->category->count;
    }
    // Closing the context closes the handles of its sounds, which can delete further instances
    // within this call.
    if (instance->script)
        HandleClose(HandleOf(instance->script));
    SndEnvRemoveSource(instance);
    if (instance->stream)
        SndDecodeClose(instance->stream);
    // Removal is asked of each list and queue, whether the instance is in it or not. A scripted
    // one, for example, has already left the voice queue.
    ListUnlink(&all.finish, instance);
    ListUnlink(&all.envelopes, instance);
    ListUnlink(&all.looping3d, instance);
    PriQRemove(&all.voiceQueue, instance);
    PriQRemove(&all.timerQueue, instance);
    // Counterpart of the placement new in SndInstanceCreate: the members free what they own before
    // the node goes back to the pool.
    instance->~CSoundImp();
    all.pool.Free(instance);
}

// Decides whether a sound may play and starts it. On false the instance still exists, so removing
// it is left to the caller.
bool SndInstanceStart(CSoundImp *instance) {
    Instances &all = I();
    SndVoiceParams &p = instance->params;
    instance->startTime = instance->lastEnvelopeStep = instance->lastLevelStep = SndGetTime();
    // Only mono data can be placed in the world.
    if ((p.flags & (kSnd3d | kSndMovable)) && SndCacheFormat(instance->entry).channels > 1)
        p.flags &= ~(kSnd3d | kSndMovable);
    if (p.flags & kSnd3d) {
        if (p.flags & kSndLoop) {
            // Looping 3D sounds begin virtual and skip the cap and the category count below;
            // SndInstancesReassign picks those that are heard.
            ListPushBack(&all.looping3d, instance);
            MakeVirtual(instance);
            return true;
        }
        if (!(p.flags & kSndStreamed) && !InRange(instance))
            return false;
    }
    // The queue holds this instance too: the cap counts the others.
    if (all.voiceQueue.Count() > kVoiceCap) {
        // At 257 entries one has to go. A newcomer of class 5 displaces a top of class 1, but
        // equals do not displace each other, and a newcomer that is itself the top is refused.
        CSoundImp *top = PriQPeek(&all.voiceQueue);
        if (top == instance || ClassOf(instance) <= ClassOf(top))
            return false;
        SndInstanceDelete(top);
    }
    // Tested after the steal, because the instance just deleted may have been counted in the same
    // category.
    if (instance->category->count >= instance->category->limit)
        return false;
    if (!(p.flags & kSndStreamed))
        instance->voice = SndCacheNewVoice(instance->entry);
    if (!instance->voice)
        return false;
    instance->pendingVars.clear();  // a plain sound has no script to take them
    p.flags |= kSndVoiceCounted;
    ++instance->category->count;
    // Loops need no check for their end. A sound that has only kSndTimedLoop is listed, and
    // StillSounding ends it by its time.
    if (!(p.flags & kSndLoop))
        ListPushBack(&all.finish, instance);
    PlayVoice(instance);
    return true;
}

// To be called until it returns true: the first call starts the decoding, later ones poll it. True
// means settled, with or without a voice, and SndInstanceStart then tells which.
bool SndInstanceStepStream(CSoundImp *instance) {
    if (!instance->stream) {
        ASSERT(!(instance->params.flags & kSndStreamed));
        instance->stream = SndCacheStartStream(instance->entry);
        instance->params.flags |= kSndStreamed;
        return false;
    }
    if (!SndDecodePoll(instance->stream))
        return false;
    if (!instance->stream->voice) {
        // The start then fails for want of a voice, and so does every later play.
        SndCacheMarkUnavailable(instance->entry);
        return true;
    }
    // The stream goes on feeding its voice: the instance takes a reference
    // of its own.
    instance->voice = instance->stream->voice;
    SndGetDevice()->AddRef(instance->voice);
    SndCacheCountStream(instance->entry, instance->stream);
    ++I().streamedVoices;
    return true;
}

// Makes a waiting instance the owner of a running script. It must have neither a voice nor a
// script yet.
void SndInstanceAttachScript(CSoundImp *instance, HSndScriptCode code) {
    ASSERT(!instance->voice && !instance->script);
    SndVoiceParams &p = instance->params;
    instance->script = SndScriptContextCreate(code, p.position, p.distance, p.flags);
    // Handed over before the first run, so the script finds the values from its first instruction
    // on.
    for (const auto &[id, value] : instance->pendingVars)
        SndScriptSetVar(instance->script, id, value);
    instance->pendingVars.clear();
    // The sounds a script starts are instances of their own and count towards the cap; their owner
    // needs no voice.
    PriQRemove(&I().voiceQueue, instance);
    // Due at once, so the next SndInstancesRunScripts runs it.
    instance->timerLink.priority = SndGetTime();
    PriQPush(&I().timerQueue, instance);
}

bool SndInstanceHasVoice(const CSoundImp *instance) {
    return instance->voice != nullptr;
}

bool SndInstanceHasScript(const CSoundImp *instance) {
    return instance->script != nullptr;
}

bool SndInstanceIsVirtual(const CSoundImp *instance) {
    return instance->isVirtual != 0;
}

bool SndInstanceIsHeld(const CSoundImp *instance) {
    return (instance->params.flags & kSndHeld) != 0;
}

// Swaps the stamp and returns the old one, so a walk that had to restart can recognise the
// instances it has already handled.
uint32_t SndInstanceStepStamp(CSoundImp *instance, uint32_t stamp) {
    const uint32_t before = instance->stepStamp;
    instance->stepStamp = stamp;
    return before;
}

uint32_t SndInstanceDeletions() {
    return I().deletions;
}

void SndInstanceGroupChanged(CSoundImp *instance, uint32_t group) {
    if ((instance->params.flags & kSndGroupMask) == group)
        ComputeFinalVolume(instance, false);
}

// ---------------------------------------------------------------------------
// Per-update work
// ---------------------------------------------------------------------------
void SndInstancesFinishCheck() {
    // Deletes ended sounds from the head and stops at the first that still sounds, after moving it
    // to the back. A call thus meets at most one live sound, and an ended one behind n live ones
    // is reached within n + 1 calls.
    Instances &all = I();
    while (CSoundImp *first = ListFirst(&all.finish)) {
        if (StillSounding(first)) {
            ListPushBack(&all.finish, first);
            return;
        }
        SndInstanceDelete(first);
    }
}

void SndInstancesRunScripts() {
    Instances &all = I();
    while (CSoundImp *top = PriQPeek(&all.timerQueue)) {
        // The signed difference orders times across a wrap of the clock: due at 0x10 with the
        // clock at 0xFFFFFFF0 gives 32, so the script waits.
        if (static_cast<int32_t>(top->timerLink.priority - SndGetTime()) > 0)
            return;
        const uint32_t delay = SndScriptRun(top->script);
        if (SndScriptTakeEnvChanged(top->script))
            SndEnvAddSource(top);
        if (!delay) {
            SndInstanceDelete(top);
            continue;
        }
        // Counted from the end of the run. The delay is at least 1 here, which puts the instance
        // behind the present moment, so this loop does not pick it again at once.
        top->timerLink.priority = SndGetTime() + delay;
        PriQUpdate(&all.timerQueue, top);
    }
}

// Chooses the looping 3D sounds that are heard: in each category the nearest, up to its limit.
// With a limit of 2 and loops at distances 10, 20 and 30, the first two become audible and the
// third goes virtual. One-shots are counted apart, in the category's count.
void SndInstancesReassign() {
    Instances &all = I();
    std::vector<CSoundImp *> &near = all.collected;
    near.clear();
    for (CSoundImp *i = ListFirst(&all.looping3d); i; i = ListNext(&all.looping3d, i)) {
        if (InRange(i))
            near.push_back(i);
        else
            MakeVirtual(i);
    }
    std::sort(near.begin(), near.end(), [](const CSoundImp *a, const CSoundImp *b) {
        if (a->params.categoryId != b->params.categoryId)
            return a->params.categoryId < b->params.categoryId;
        return a->distance2 < b->distance2;
    });
    uint32_t category = 0;
    int64_t taken = 0;
    for (size_t n = 0; n < near.size(); ++n) {
        CSoundImp *i = near[n];
        // The first element is tested by its index, so a category id of 0 starts its own group as
        // well.
        if (n == 0 || i->params.categoryId != category) {
            category = i->params.categoryId;
            taken = 0;
        }
        if (taken++ < i->category->limit)
            MakeAudible(i);
        else
            MakeVirtual(i);
    }
}

void SndInstancesStepEnvelopes() {
    Instances &all = I();
    CSoundImp *next = nullptr;
    for (CSoundImp *i = ListFirst(&all.envelopes); i; i = next) {
        // Fetched before the step, because the instance may leave the list below.
        next = ListNext(&all.envelopes, i);
        StepEnvelopes(i);
        if (!(i->params.flags & kEnvelopeOrMeter))
            ListUnlink(&all.envelopes, i);
    }
}

void SndInstancesVoiceEnvironment() {
    // Walks the heap's array in storage order, which is enough to visit all entries. The queue
    // must not change during the walk.
    const CPriQueue<CSoundImp, PriQSizeOrder> &queue = I().voiceQueue;
    for (uint32_t n = 0; n < queue.Count(); ++n) {
        CSoundImp *i = static_cast<CSoundImp *>(queue.heap.data[n]);
        if (i->voice)
            SendVoiceEnvironment(i);
    }
}

void SndInstancesActivityChanged() {
    // Virtual loops are not in this queue; PlayVoice works out their volume when they get a new
    // voice.
    const CPriQueue<CSoundImp, PriQSizeOrder> &queue = I().voiceQueue;
    for (uint32_t n = 0; n < queue.Count(); ++n)
        ComputeFinalVolume(static_cast<CSoundImp *>(queue.heap.data[n]), false);
}

// ---------------------------------------------------------------------------
// Bulk operations
// ---------------------------------------------------------------------------
namespace {

// Takes the first until none is left and does not walk, since one deletion can remove other
// instances too. Audible loops go with the voice queue; the second loop catches the virtual ones.
void DeleteQueuedAndLooping() {
    Instances &all = I();
    while (CSoundImp *top = PriQPeek(&all.voiceQueue))
        SndInstanceDelete(top);
    while (CSoundImp *first = ListFirst(&all.looping3d))
        SndInstanceDelete(first);
}

}  // namespace

// The timer queue, the voice queue and looping3d together hold every instance, so no live node is
// left when the pool is emptied.
void SndInstancesDeleteAll() {
    Instances &all = I();
    while (CSoundImp *top = PriQPeek(&all.timerQueue))
        SndInstanceDelete(top);
    DeleteQueuedAndLooping();
    all.pool.FreeAll();
}

// Scripts are sent back to their first instruction and keep their owners; the plain instances are
// deleted.
void SndInstancesReinit() {
    const CPriQueue<CSoundImp, PriQTimeOrder> &timers = I().timerQueue;
    for (uint32_t n = 0; n < timers.Count(); ++n)
        SndScriptRestart(static_cast<CSoundImp *>(timers.heap.data[n])->script);
    DeleteQueuedAndLooping();
}

uint32_t SndInstancesVoicesInUse() {
    return I().voiceQueue.Count() - I().streamedVoices;
}

uint32_t SndInstancesStreamedVoices() {
    return I().streamedVoices;
}

uint32_t SndInstancesScriptsWaiting() {
    return I().timerQueue.Count();
}

// ---------------------------------------------------------------------------
// The public calls
// ---------------------------------------------------------------------------
namespace {

// Null both for a handle that is not valid and for one whose sound has ended, which turns the
// public calls below into no-ops.
CSoundImp *InstanceOf(HSound sound) {
    CSoundHandle *handle = SoundKind::Get(sound);
    return handle ? handle->instance : nullptr;
}

}  // namespace

// Returns null for a fire-and-forget sound. Otherwise the caller gets a handle to close, even when
// sound is off and no instance stands behind it.
HSound SndCreate(const char16_t *name, const SndPlayRequest &request) {
    ASSERT(name);
    uint32_t flags = request.flags;
    ASSERTMSG(!((flags & kSndFireAndForget) && (flags & kSndLoop)), "SndCreate: a fire-and-forget sound may not loop");
    CSoundHandle *handle = nullptr;
    HSound sound = nullptr;
    if (flags & kSndFireAndForget) {
        flags = (flags | kSndNoHandle) & ~kSndHeld;  // nobody could let it go
    } else {
        handle = new CSoundHandle;
        sound = SoundKind::Create(handle, "HSound");
    }
    if (SndIsOff())
        return sound;
    // A distance of 0 counts as none given, and InRange then uses the global range.
    if ((flags & kSndDistanceGiven) && request.distance == 0.0f)
        flags &= ~kSndDistanceGiven;
    if (flags & kSndPanGiven)
        flags &= ~kSnd3d;
    SndCachePlay(name, handle, flags, request);
    return sound;
}

HSound SndPlay(const char16_t *name, uint32_t flags) {
    ASSERTMSG(!(flags & kPlayRefused), "SndPlay: flags reserved for the sound system");
    SndPlayRequest request;
    request.flags = flags;
    return SndCreate(name, request);
}

HSound SndPlayAt(const char16_t *name, uint32_t flags, const Vec3 &position, float distance) {
    ASSERTMSG(!(flags & kPlayAtRefused), "SndPlayAt: flags reserved for the sound system");
    SndPlayRequest request;
    request.flags = flags | kSnd3d | kSndDistanceGiven;
    request.distance = distance;
    request.position = position;
    return SndCreate(name, request);
}

void SndStop(HSound sound, uint32_t fadeMs) {
    CSoundImp *instance = InstanceOf(sound);
    if (!instance)
        return;
    if (instance->script) {
        // The script stops its own sounds with the fade; closing its context alone would end their
        // loops abruptly. The pointer is cleared so that SndInstanceDelete does not close the
        // handle a second time.
        SndScriptStop(instance->script, fadeMs);
        HandleClose(HandleOf(instance->script));
        instance->script = nullptr;
    }
    // Begun before the deletion, which releases the instance's reference to the voice.
    if (fadeMs && instance->voice)
        SndFadeOut(instance->voice, instance->params.finalVolume, fadeMs);
    SndInstanceDelete(instance);
}

void SndStopAll(uint32_t fadeMs) {
    ASSERT(fadeMs >= 1);
    SndMusicDeleteAll();
    // The fades start before anything is deleted: deleting a script also ends its loops, and these
    // must be fading by then.
    const CPriQueue<CSoundImp, PriQSizeOrder> &queue = I().voiceQueue;
    for (uint32_t n = 0; n < queue.Count(); ++n) {
        CSoundImp *i = static_cast<CSoundImp *>(queue.heap.data[n]);
        if (i->voice && !i->isVirtual)
            SndFadeOut(i->voice, i->params.finalVolume, fadeMs);
    }
    Instances &all = I();
    while (CSoundImp *top = PriQPeek(&all.timerQueue))
        SndInstanceDelete(top);
    DeleteQueuedAndLooping();
}

// Returns 0 when the sound is gone and 1 otherwise, also when the move was ignored.
uint32_t SndSetPosition(HSound sound, const Vec3 &position) {
    CSoundImp *instance = InstanceOf(sound);
    if (!instance)
        return 0;
    SndVoiceParams &p = instance->params;
    if (!(p.flags & kSndMovable))
        return 1;
    const float dx = position.x - p.position.x, dy = position.y - p.position.y, dz = position.z - p.position.z;
    // The threshold is a squared distance from the last accepted position, so small moves add up.
    // With a threshold of 1, steps of 0.4 take effect at the third, where 1.2 * 1.2 is 1.44.
    if (dx * dx + dy * dy + dz * dz < SndGetMoveThreshold())
        return 1;
    p.position = position;
    SndMarkListenerDirty();
    if (instance->voice)
        SndGetDevice()->SetPosition3d(instance->voice, position);
    if (instance->script)
        SndScriptSetPosition(instance->script, position);
    return 1;
}

void SndSetInstanceVolume(HSound sound, float level) {
    CSoundImp *instance = InstanceOf(sound);
    if (!instance)
        return;
    // A level from preferences or a script: clamped, NaN taken as silence.
    if (!(level >= 0.0f))
        level = 0.0f;
    if (level > 1.0f)
        level = 1.0f;
    // Kept in the params, so a voice that comes later gets it too.
    instance->params.instanceVolume = SndVolumeToMb(level);
    ComputeFinalVolume(instance, false);
    if (instance->script)
        SndScriptSetVolume(instance->script, level);
}

// Until the data has arrived it is not known whether the sound has a script, so the value is kept.
// SndInstanceAttachScript hands it over, and SndInstanceStart discards it for a plain sound.
void SndSetVar(HSound sound, uint32_t id, int32_t value) {
    CSoundImp *instance = InstanceOf(sound);
    if (!instance)
        return;
    if (instance->script) {
        SndScriptSetVar(instance->script, id, value);
        return;
    }
    if (instance->voice || instance->isVirtual)
        return;  // playing without a script
    // Still waiting for its data (or held): kept for the script.
    for (auto &[known, kept] : instance->pendingVars) {
        if (known == id) {
            kept = value;
            return;
        }
    }
    instance->pendingVars.emplace_back(id, value);
}

void SndStart(HSound sound) {
    CSoundImp *instance = InstanceOf(sound);
    if (!instance || !(instance->params.flags & kSndHeld))
        return;
    // Cleared before the step, which would otherwise still find the sound held.
    instance->params.flags &= ~kSndHeld;
    SndCacheStep(instance->entry);
}

// A plain sound reports the level of its cache entry, which other instances of that entry share.
float SndGetLevel(HSound sound) {
    const CSoundImp *instance = InstanceOf(sound);
    if (!instance)
        return 0.0f;
    if (instance->script)
        return SndScriptGetLevel(instance->script);
    return instance->entry ? SndCacheLevel(instance->entry) : 0.0f;
}

uint32_t SndIsAttached(HSound sound) {
    return InstanceOf(sound) ? 1 : 0;
}

// Closing the handle afterwards no longer ends the sound, not even a loop, because ~CSoundHandle
// finds no instance.
void SndDetach(HSound sound) {
    if (CSoundImp *instance = InstanceOf(sound))
        Detach(instance);
}

#if VD_TEST_BUILD
CSoundImp *SndInstanceForTest(HSound sound) {
    return InstanceOf(sound);
}

const SndVoiceParams &SndInstanceParamsForTest(const CSoundImp *instance) {
    return instance->params;
}

SndVoice *SndInstanceVoiceForTest(const CSoundImp *instance) {
    return instance->voice;
}
#endif
