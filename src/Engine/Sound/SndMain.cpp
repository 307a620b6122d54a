// The sound system: device choice and start, the per-frame update, the
// settings with the five volume groups and their fades, the listener, the
// voice headroom, global variables and script callbacks.
#include <cmath>
#include <cstddef>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsSys.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Pool.h"
#include "Base/rtl/Random.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"
#include "Platform/PlatApi.h"

namespace {

// Read by the scripts; cleared at every start.
constexpr uint32_t kVarStarted = 0x30001F5E;
constexpr uint32_t kVarMusicKind = 0x4DD95B92;
constexpr uint32_t kVarMusicId = 0x9735747C;
constexpr uint32_t kVarMap = 0x9F0460BA;

// A stall is counted as at most this many milliseconds: after a pause of 3000 ms the update sees
// 200, so the headroom cannot jump.
constexpr uint32_t kElapsedCap = 200;
constexpr int32_t kDefaultGroupMb = -193;  // a level of 0.8

// One row per quality level.
struct QualityRow {
    uint32_t decodeLimit;       // whole-file decodes in flight before groups 0-2 are refused
    uint32_t fadeInterval;      // ms between fade and envelope steps
    uint32_t listenerSoftware;  // ms between listener commits, software 3D
    uint32_t listenerHardware;  // the same, hardware 3D
    uint32_t decodeSteps;       // frames per decode step
    float moveThreshold;        // squared units
    float turnThreshold;        // cosine
};
// Indexed by the clamped quality. The move limits are squares and the turn limits cosines: the
// middle row's 576 is 24 units squared and its 0.97815 is the cosine of about 12 degrees. Better
// rows update more often and react to smaller movements.
constexpr QualityRow kQuality[5] = {
    {6, 80, 200, 100, 4, 1296.0f, 0.97030f},
    {8, 60, 150, 50, 6, 900.0f, 0.97437f},
    {10, 40, 100, 0, 8, 576.0f, 0.97815f},
    {12, 30, 50, 0, 10, 324.0f, 0.98163f},
    {14, 20, 25, 0, 12, 144.0f, 0.98481f},
};
constexpr uint32_t kLevelVoices[5] = {28, 36, 44, 60, 92};

constexpr float kRolloff = 1.0f;
constexpr float kMinFactor = 0.3f;
constexpr float kMaxFactor = 100.0f;
constexpr float kDefaultDistance = 1080.0f;

struct GroupFade : SndLevelFade {
    // The master level, the same in every group. It multiplies the fade's level before the
    // conversion to mb, so a master change needs no new fade.
    float master = 1.0f;
};

struct KeyValue {
    // The hash tables in SoundState find this link through offsetof, so the record must be taken
    // out of its table before its memory is freed.
    CHashLink link;
    uint32_t id;
    int32_t value;
};

struct CallbackRecord {
    CHashLink link;
    uint32_t id;
    SndCallback callback;
    void *userData;
};

struct SoundState {
    uint32_t quality = 2;
    // A copy of the row for the present quality; whoever changes the quality must replace it too.
    QualityRow row = kQuality[2];
    uint32_t voiceLimit = 32;
    uint32_t mode3d = 2;
    uint32_t appActive = 1;
    float headroom = 1.0f;

    // Never null: when no device runs it points at the null device, so callers use it without a
    // check.
    SndDevice *device = SndNullDeviceGet();
    uint32_t deviceType = kSndDeviceAuto;
    // Indexed by device type; a null entry means the program's own device.
    SndDevice *registered[4] = {};

    int32_t groupVolume[kSndGroupCount] = {kDefaultGroupMb, kDefaultGroupMb, kDefaultGroupMb, kDefaultGroupMb,
                                           kDefaultGroupMb};
    GroupFade fades[kSndGroupCount];
    uint32_t lastFadeStep = 0;

    Vec3 listenerPosition{0, 0, 0};
    Vec3 listenerFacing{0, 1, 0};
    // A listener was given since the last commit. Devices other than the kit need both this and
    // listenerDirty before anything is sent.
    uint32_t listenerSet = 0;
    uint32_t listenerDirty = 0;
    uint32_t lastCommit = 0;
    float maxFactor2 = kMaxFactor * kMaxFactor;
    float maxRange2 = (kMaxFactor * kDefaultDistance) * (kMaxFactor * kDefaultDistance);

    uint32_t hardware3d = 0;
    uint32_t environmentEffects = 0;
    uint32_t playInBackground = 0;
    uint32_t speakerOverride = 0;

    uint32_t clock = 0;
    uint32_t elapsed = 0;
    // Zero until a first clock reading exists, so that the first update does not measure elapsed
    // time from zero.
    uint32_t clockStarted = 0;
    void *window = nullptr;

    CHashTable<KeyValue> variables{offsetof(KeyValue, link), 8};
    TNodePool<KeyValue> variablePool;
    CHashTable<CallbackRecord> callbacks{offsetof(CallbackRecord, link), 8};

    uint32_t (*clockSource)() = nullptr;
};
// The null device that the constructor asks for lives in its own static and does not call back
// here, so building the state cannot re-enter this function.
SoundState &State() {
    static SoundState *state = new SoundState;  // never destroyed: read at exit
    return *state;
}

uint32_t SoundNow() {
    SoundState &s = State();
    return s.clockSource ? s.clockSource() : ExeTimeGetMs();
}

// NaN counts as silence: no stored level may reach the conversion's range check.
float ClampLevel(double level) {
    if (std::isnan(level) || level < 0.0)
        return 0.0f;
    return level > 1.0 ? 1.0f : static_cast<float>(level);
}

// The fade starts at the clock of the last update, not at a fresh reading, so fades started
// between two updates share one start time.
void StartFade(uint32_t group, uint32_t ms, float level) {
    SoundState &s = State();
    s.fades[group].Start(s.clock, ms, level);
}

// Steps each dirty fade at most once per fadeInterval. Halfway through a fade from 1.0 to 0.5 the
// level is 0.75; with a master of 0.8 it is 0.6 that gets converted to mb.
void UpdateGroupFades() {
    SoundState &s = State();
    if (s.clock - s.lastFadeStep < s.row.fadeInterval)
        return;
    s.lastFadeStep = s.clock;
    for (uint32_t group = 0; group < kSndGroupCount; ++group) {
        GroupFade &fade = s.fades[group];
        if (!fade.dirty)
            continue;
        // Taken as signed differences so that an end already passed comes out negative, even when
        // the millisecond clock wrapped in between.
        const int32_t toEnd = static_cast<int32_t>(fade.endTime - s.clock);
        const int32_t span = static_cast<int32_t>(fade.endTime - fade.startTime);
        if (toEnd >= 0 && span > 0) {
            const double t = double(s.clock - fade.startTime) / double(span);
            const double level = ClampLevel(double(fade.start) + t * (double(fade.target) - double(fade.start)));
            fade.value = SndVolumeToMb(ClampLevel(level * fade.master));
        } else {
            // Reached once the end has passed, or at once for a fade of 0 ms, which also avoids a
            // division by a zero span. It sets the exact target and retires the fade until a new
            // start or a master change marks it dirty.
            fade.value = SndVolumeToMb(ClampLevel(double(fade.target) * fade.master));
            fade.dirty = 0;
        }
        // The new value is stored before these calls, so SndGetGroupMb already returns the new sum
        // while they run.
        SndCacheForEachInstance(group);
        SndMusicGroupChanged(group);
    }
}

// Moves the headroom towards the unused share of the voices. With 16 of 32 voices busy the target
// is 0.5; from 1.0 it falls by 0.5 a second, so a 50 ms update takes off 0.025. It recovers at
// only 0.03 a second, and differences up to 0.1 are left alone so that it does not waver.
void UpdateHeadroom() {
    SoundState &s = State();
    // The limit can be zero, as mode 0 takes it from the device's channel count; it then counts as
    // one to keep the division defined.
    float load = static_cast<float>(SndInstancesVoicesInUse()) / static_cast<float>(s.voiceLimit ? s.voiceLimit : 1);
    load = ClampLevel(load);
    const float target = 1.0f - load;
    const float seconds = SndGetElapsedSeconds();
    if (target - s.headroom > 0.1f)
        s.headroom += seconds * std::fmin(target - s.headroom, 0.03f);
    else if (s.headroom - target > 0.1f)
        s.headroom -= seconds * std::fmin(s.headroom - target, 0.5f);
    s.headroom = ClampLevel(s.headroom);
}

// Depends on the device, mode3d and the quality, so it must run after any of them changes. In mode
// 0 a device with 32 channels gives 32 at quality 2, not the table's 44. Mode 1 stays at 28
// whatever the quality.
void UpdateVoiceLimit() {
    SoundState &s = State();
    switch (s.mode3d) {
    case 0: {
        const uint32_t channels = s.device->GetChannels3d();
        s.voiceLimit = channels < kLevelVoices[s.quality] ? channels : kLevelVoices[s.quality];
        break;
    }
    case 1:
        s.voiceLimit = kLevelVoices[0];
        break;
    default:
        s.voiceLimit = kLevelVoices[s.quality];
        break;
    }
}

// Mode 0 is hardware 3D with at least 28 2D channels, mode 1 hardware 3D with fewer, and mode 2
// software 3D. Entering or staying in mode 2 also switches the environment effects off.
void Update3dMode() {
    SoundState &s = State();
    if (s.hardware3d) {
        s.mode3d = s.device->GetChannels2d() >= 28 ? 0 : 1;
    } else {
        s.mode3d = 2;
        SndSetEnvironmentEffects(0);
    }
}

void Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) {
    ASSERT(rolloff >= 0.0f && rolloff <= 10.0f);
    SoundState &s = State();
    s.listenerDirty = 1;
    // Kept squared so that distances can be compared without a square root. With the defaults the
    // range is 100 * 1080 = 108000 units, stored as its square.
    s.maxFactor2 = maxFactor * maxFactor;
    s.maxRange2 = (maxFactor * defaultDistance) * (maxFactor * defaultDistance);
    s.device->Set3dSettings(rolloff, minFactor, maxFactor, defaultDistance);
}

// The device's 3D settings and a listener at the origin facing +y, to be
// sent at the next commit.
void ResetListener() {
    SoundState &s = State();
    Set3dSettings(kRolloff, kMinFactor, kMaxFactor, kDefaultDistance);
    s.listenerPosition = Vec3{0, 0, 0};
    s.listenerFacing = Vec3{0, 1, 0};
    s.listenerSet = 1;
    s.listenerDirty = 1;
}

// The device of a type: the one a test registered, else the program's own.
SndDevice *Registered(uint32_t type) {
    if (SndDevice *device = State().registered[type])
        return device;
    switch (type) {
    case kSndDeviceKit:
        return FModDevGet();
    case kSndDeviceDirectSound:
        return DsDevGet();
    case kSndDeviceSilent:
        return MuteDevGet();
    default:
        return nullptr;
    }
}

// Decides whether the listener goes to the device in this update. The interval only raises
// listenerDirty; the kit device is served every time, while others wait for both flags.
void CommitListenerIfDue() {
    SoundState &s = State();
    const uint32_t sinceCommit = s.clock - s.lastCommit;
    if (s.mode3d == 2) {
        // Before the interval is over, the two lowest qualities drop a mark set from elsewhere, so
        // nothing can force an early commit there. Higher qualities let such a mark through.
        if (sinceCommit >= s.row.listenerSoftware)
            s.listenerDirty = 1;
        else if (s.quality <= 1)
            s.listenerDirty = 0;
    } else if (sinceCommit >= s.row.listenerHardware) {
        // From quality 2 up the hardware interval is 0, so this marks the listener in every
        // update.
        s.listenerDirty = 1;
    }
    if (!SndIsKitDevice(s.device) && !(s.listenerDirty && s.listenerSet))
        return;
    s.device->SetListener(s.listenerPosition, s.listenerFacing);
    SndEnvUpdate();
    SndInstancesReassign();
    s.listenerDirty = 0;
    s.listenerSet = 0;
    s.lastCommit = s.clock;
}

// Each record is unlinked before it is released, because the link lies inside it. Callback records
// come from new and variables from the pool, so they go back different ways.
void FreeVariablesAndCallbacks() {
    SoundState &s = State();
    while (CallbackRecord *record = ListFirst(&s.callbacks.all)) {
        HashRemove(&s.callbacks, record);
        delete record;
    }
    while (KeyValue *variable = ListFirst(&s.variables.all)) {
        HashRemove(&s.variables, variable);
        s.variablePool.Free(variable);
    }
}

// Swaps the device while the system runs. Unlike SndShutdown it keeps the variables, the
// callbacks, the categories and the presets, and drops only the cache's device data. The caller
// must have updated mode3d first, since the choice of device reads it.
void Reinit() {
    SoundState &s = State();
    SndMusicDeleteAll();
    SndInstancesReinit();
    s.device->ClearFailure();
    SndThreadStop();
    SndCacheDropDeviceData();
    // The old device must be shut down here, before the pointer to it is replaced below.
    s.device->Shutdown();
    SndDevice *chosen = (s.deviceType == kSndDeviceDirectSound || s.mode3d != 2) ? Registered(kSndDeviceDirectSound)
                                                                                   : Registered(kSndDeviceKit);
    s.device = chosen ? chosen : SndNullDeviceGet();
    // Given before Init, in SndInit as well; this is why a change of the override on a running
    // system goes through a full restart.
    s.device->SetSpeakerOverride(s.speakerOverride);
    if (!s.device->Init()) {
        LogPrintf(2, "Sound failed to re-initialize");
        SndShutdown();
        return;
    }
    SndThreadStart();
    UpdateVoiceLimit();
    ResetListener();
}

}  // namespace

// There is one object for the whole program, and its address is the mark for sound being off:
// SndIsOff compares against it.
SndDevice *SndNullDeviceGet() {
    static SndNullDevice device;
    return &device;
}

SndDevice *SndGetDevice() {
    return State().device;
}

// Takes effect when a device is next chosen and does not replace the running one. Passing null
// brings back the program's own device.
void SndRegisterDevice(uint32_t type, SndDevice *device) {
    ASSERT(type >= kSndDeviceKit && type <= kSndDeviceSilent);
    State().registered[type] = device;
}

bool SndIsKitDevice(const SndDevice *device) {
    return device && device == Registered(kSndDeviceKit);
}

// ---------------------------------------------------------------------------
// Start, update and stop
// ---------------------------------------------------------------------------
void SndSetDeviceType(uint32_t type) {
    // Only stored; it is read at the next start or restart.
    State().deviceType = type;
}

uint32_t SndGetDeviceType() {
    return State().deviceType;
}

// Settings made earlier, such as quality, volumes and 3D mode, are kept and used here. If the
// device fails to start, SndShutdown leaves the null device in place and SndIsOff then answers 1.
void SndInit(uint32_t seed) {
    SoundState &s = State();
    // Must come before the fades are started, because StartFade takes its start time from this
    // clock.
    s.clock = SoundNow();
    s.clockStarted = 1;
    s.lastFadeStep = s.clock - s.row.fadeInterval;  // the first update steps the fades
    SndSetGlobalVar(kVarStarted, 0);
    // A seed of zero asks for a random one; any other value makes the scripts' seed repeatable.
    SndScriptSeed(seed ? seed : RandomGet());
    SndCacheSetBudget(PlatPhysicalMemoryBytes());
    for (uint32_t group = 0; group < kSndGroupCount; ++group)
        StartFade(group, 0, 1.0f);

    SndDevice *chosen = s.device;
    switch (s.deviceType) {
    case kSndDeviceAuto:
        chosen = Registered(s.mode3d == 2 ? kSndDeviceKit : kSndDeviceDirectSound);
        break;
    case kSndDeviceKit:
    case kSndDeviceDirectSound:
    case kSndDeviceSilent:
        chosen = Registered(s.deviceType);
        break;
    case kSndDeviceOff:
        // Sound switched off is not a failure: the start ends here without a thread, a listener or
        // the music and map variables.
        s.device = SndNullDeviceGet();
        return;
    default:
        break;
    }
    s.device = chosen ? chosen : SndNullDeviceGet();
    s.device->SetSpeakerOverride(s.speakerOverride);
    if (!s.device->Init()) {
        LogPrintf(2, "Sound failed to init");
        SndShutdown();
        return;
    }
    SndThreadStart();
    // The order matters: the mode needs the channel counts of a started device, and the voice
    // limit needs the mode.
    Update3dMode();
    UpdateVoiceLimit();
    ResetListener();
    const char *name = s.device->GetDeviceName();
    const char *vendor = s.device->GetVendorName();
    const uint32_t channels2d = s.device->GetChannels2d();
    const uint32_t channels3d = s.device->GetChannels3d();
    OsSystemInfoSetSound(name, vendor, channels2d, channels3d, s.device->GetEaxLevel());
    SndSetGlobalVar(kVarMusicKind, 0);
    SndSetGlobalVar(kVarMusicId, 0);
    SndSetGlobalVar(kVarMap, 0);
}

// Returns 0 normally, and the clock of this update when the device failed and sound was turned
// off. All steps share the one time read here.
uint32_t SndUpdate() {
    SoundState &s = State();
    const uint32_t now = SoundNow();
    // The unsigned difference stays right across a wrap of the clock. Only elapsed is capped; the
    // clock itself takes the true time.
    s.elapsed = s.clockStarted ? now - s.clock : 0;
    if (s.elapsed > kElapsedCap)
        s.elapsed = kElapsedCap;
    s.clock = now;
    s.clockStarted = 1;

    SndTaskReap();
    SndInstancesFinishCheck();
    SndCacheUpdate();
    SndMusicUpdate();
    SndInstancesRunScripts();
    CommitListenerIfDue();
    SndInstancesStepEnvelopes();
    SndEnvUpdateFader();
    SndInstancesVoiceEnvironment();
    UpdateGroupFades();
    SndCacheTrim();
    UpdateHeadroom();
    SndCategoryUpdateAll();
    s.device->Update();
    if (s.device->HasFailed()) {
        LogPrintf(2, "A serious sound error occurred, turning off sound.");
        SndShutdown();
        return s.clock;
    }
    return 0;
}

// Also runs after a failed Init, so each step has to cope with a system that is only partly
// started. Settings and registered devices stay, which lets a later SndInit start with the same
// values.
void SndShutdown() {
    SoundState &s = State();
    FreeVariablesAndCallbacks();
    SndMusicDeleteAll();
    SndInstancesDeleteAll();
    s.device->ClearFailure();
    // The cache's entries close their decodes first: the thread's stop then
    // destroys what is left, which no entry points at any more.
    SndCacheDeleteAll();
    SndThreadStop();
    ASSERT(SndInstancesScriptsWaiting() == 0);
    // The decode thread has stopped by now, and s.device must still be the old device; it is
    // replaced only further down.
    s.device->Shutdown();
    SndEnvFreePresets();
    SndCategoryDestroyAll();
    s.device = SndNullDeviceGet();
    // The variables were unlinked at the top, so the table holds no pointer into the memory
    // released here.
    s.variablePool.FreeAll();
}

void SndSetAppActive(uint32_t active) {
    // Stored before the call, so that instances asking SndIsAppActive during it get the new value.
    State().appActive = active;
    SndInstancesActivityChanged();
}

uint32_t SndIsAppActive() {
    return State().appActive;
}

void SndSetWindow(void *window) {
    State().window = window;
}

void *SndGetWindow() {
    return State().window;
}

uint32_t SndIsOff() {
    return State().device == SndNullDeviceGet() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Listener
// ---------------------------------------------------------------------------
void SndSetListener(const Vec3 &position, const Vec3 &facing) {
    SoundState &s = State();
    // Set even when the movement is too small to be taken, so a commit that is due still goes out
    // with the old position.
    s.listenerSet = 1;
    const float dx = position.x - s.listenerPosition.x;
    const float dy = position.y - s.listenerPosition.y;
    const float dz = position.z - s.listenerPosition.z;
    // Measured from the last position taken, not from the last call, so slow drift adds up. At
    // quality 2, steps of 10 units give 100, 400 and 900 against 576, and the third is taken.
    const bool moved = dx * dx + dy * dy + dz * dz > s.row.moveThreshold;
    // The product is compared with a cosine, so both facings are expected to have unit length.
    const float dot =
        facing.x * s.listenerFacing.x + facing.y * s.listenerFacing.y + facing.z * s.listenerFacing.z;
    const bool turned = std::fabs(dot) < s.row.turnThreshold;
    if (moved || turned) {
        s.listenerPosition = position;
        s.listenerFacing = facing;
    }
}

const Vec3 &SndGetListenerPosition() {
    return State().listenerPosition;
}

float SndGetMaxRange2() {
    return State().maxRange2;
}

float SndGetMaxFactor2() {
    return State().maxFactor2;
}

void SndMarkListenerDirty() {
    State().listenerDirty = 1;
}

// ---------------------------------------------------------------------------
// Clock and quality row
// ---------------------------------------------------------------------------
uint32_t SndGetTime() {
    // The time of the last update or start; it does not advance between updates.
    return State().clock;
}

float SndGetTimeSeconds() {
    return static_cast<float>(State().clock) * 0.001f;
}

uint32_t SndGetElapsed() {
    return State().elapsed;
}

float SndGetElapsedSeconds() {
    return static_cast<float>(State().elapsed) * 0.001f;
}

uint32_t SndGetDecodeLimit() {
    return State().row.decodeLimit;
}

uint32_t SndGetFadeInterval() {
    return State().row.fadeInterval;
}

uint32_t SndGetDecodeSteps() {
    return State().row.decodeSteps;
}

float SndGetMoveThreshold() {
    return State().row.moveThreshold;
}

uint32_t SndGet3dMode() {
    return State().mode3d;
}

float SndGetVoiceHeadroom() {
    return State().headroom;
}

int32_t SndGetGroupMb(uint32_t group) {
    ASSERT(group < kSndGroupCount);
    // Both parts are logarithmic, so adding them multiplies the levels: a fade at -600 over a
    // group at -193 gives -793. The master level is already inside the fade's value.
    return State().fades[group].value + State().groupVolume[group];
}

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------
void SndSetMasterVolume(float level) {
    level = ClampLevel(level);
    // Nothing changes at once: the dirty flag makes the next fade step work the new master in. A
    // running fade keeps its times, and a finished one is computed again from its target.
    for (GroupFade &fade : State().fades) {
        fade.master = level;
        fade.dirty = 1;
    }
}

void SndSetVolume(uint32_t group, float level) {
    ASSERT(group < kSndGroupCount);
    // Compared after the conversion, so two levels that give the same mb count as no change and
    // the instances are left alone. A real change is passed on at once, without waiting for a fade
    // step.
    const int32_t mb = SndVolumeToMb(ClampLevel(level));
    if (mb == State().groupVolume[group])
        return;
    State().groupVolume[group] = mb;
    SndCacheForEachInstance(group);
    SndMusicGroupChanged(group);
}

float SndGetVolume(uint32_t group) {
    ASSERT(group < kSndGroupCount);
    // Converted back from whole mb, so the result can differ slightly from the level that was set.
    return ClampLevel(SndMbToVolume(State().groupVolume[group]));
}

// The fade scales the group's volume and does not replace it: SndGetVolume returns the same value
// before, during and after.
void SndFadeVolume(uint32_t group, uint32_t ms, float level) {
    ASSERT(group < kSndGroupCount);
    ASSERT(level >= 0.0f && level <= 1.0f);
    StartFade(group, ms, level);
}

void SndSetQuality(int32_t level) {
    SoundState &s = State();
    // Out-of-range levels go to the nearest end: -3 becomes 0 and 9 becomes 4. The test is made on
    // the signed value, before the cast could turn a negative into a large index.
    const uint32_t quality = level > 3 ? 4 : level <= 0 ? 0 : static_cast<uint32_t>(level);
    if (quality == s.quality)
        return;
    s.quality = quality;
    s.row = kQuality[quality];
    UpdateVoiceLimit();
}

uint32_t SndGetQuality() {
    return State().quality;
}

void SndSetDistanceModel(float falloff, float minFactor, float maxFactor, float defaultDistance) {
    Set3dSettings(falloff, minFactor, maxFactor, defaultDistance);
}

int32_t SndCategoryGetLevel(uint32_t) {
    return 0;
}

void SndCategorySetLevel(uint32_t, int32_t) {}

void SndSetHardware3d(uint32_t on) {
    SoundState &s = State();
    const bool changed = s.hardware3d != on;
    s.hardware3d = on;
    // Must precede Reinit, which picks the device by mode3d. With sound off only the mode changes,
    // and the next SndInit uses it.
    Update3dMode();
    if (changed && !SndIsOff())
        Reinit();
}

uint32_t SndGetHardware3d() {
    return State().hardware3d;
}

void SndSetEnvironmentEffects(uint32_t on) {
    // Not checked against the 3D mode here; Update3dMode clears it the next time it runs without
    // hardware 3D.
    State().environmentEffects = on;
    if (!on)
        SndEnvReset();
}

uint32_t SndGetEnvironmentEffects() {
    return State().environmentEffects;
}

void SndSetPlayInBackground(uint32_t on) {
    State().playInBackground = on;
}

uint32_t SndGetPlayInBackground() {
    return State().playInBackground;
}

void SndSetSpeakerOverride(uint32_t value) {
    SoundState &s = State();
    const bool changed = s.speakerOverride != value;
    s.speakerOverride = value;
    // With software 3D this also turns the environment effects off, even if the override did not
    // change.
    Update3dMode();
    if (changed && !SndIsOff())
        Reinit();
}

uint32_t SndGetSpeakerOverride() {
    return State().speakerOverride;
}

bool SndHasHardware3d() {
    return State().device->GetChannels3d() > 15;
}

bool SndHasEax() {
    return State().device->GetEaxLevel() != 0;
}

uint32_t SndGetSpeakerConfig() {
    return State().device->GetSpeakerConfig();
}

// On a running system the hardware and speaker settings can each restart the device. The master
// level and the group fades are not touched.
void SndResetSettings() {
    SndSetPlayInBackground(0);
    SndSetHardware3d(0);
    SndSetEnvironmentEffects(0);
    SndSetQuality(2);
    SndSetSpeakerOverride(0);
    for (uint32_t group = 0; group < kSndGroupCount; ++group)
        SndSetVolume(group, 0.8f);
}

uint32_t SndGetMusicLibraryState() {
    return ArtistryGetStatus();
}

uint32_t SndGetStat(uint32_t kind) {
    switch (kind) {
    case 0:
        return SndInstancesVoicesInUse();
    case 1:
        return SndInstancesStreamedVoices();
    case 2:
        return SndInstancesScriptsWaiting();
    case 4:
        return SndDecodeTasksAlive();
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Variables and callbacks
// ---------------------------------------------------------------------------
void SndSetGlobalVar(uint32_t id, int32_t value) {
    SoundState &s = State();
    // The id serves as its own hash. An existing variable is overwritten in place, so each id has
    // one node.
    KeyValue *variable = HashFindOwnHash(&s.variables, &KeyValue::id, id);
    if (!variable) {
        variable = new (s.variablePool.Alloc()) KeyValue{};
        ListPairInit(&variable->link);
        variable->id = id;
        HashInsert(&s.variables, variable, id);
    }
    variable->value = value;
}

int32_t SndGetGlobalVar(uint32_t id) {
    const KeyValue *variable = HashFindOwnHash(&State().variables, &KeyValue::id, id);
    // An unset variable reads as 0, the same as one set to 0.
    return variable ? variable->value : 0;
}

uint32_t SndGlobalVarCount() {
    // Walks the whole list and includes the system's own variables: after a successful first
    // start, before scripts add any, the count is 4.
    uint32_t count = 0;
    const CList<KeyValue> *all = &State().variables.all;
    for (KeyValue *v = ListFirst(all); v; v = ListNext(all, v))
        ++count;
    return count;
}

void SndSetMusicContext(uint32_t kind, uint32_t id) {
    // The variables are signed 32-bit words; the id keeps its bits.
    SndSetGlobalVar(kVarMusicKind, static_cast<int32_t>(kind));
    SndSetGlobalVar(kVarMusicId, static_cast<int32_t>(id));
}

uint32_t SndGetMusicId() {
    // The casts undo each other: an id of 0xFFFFFFFF is stored as -1 and comes back unchanged.
    return static_cast<uint32_t>(SndGetGlobalVar(kVarMusicId));
}

uint32_t SndGetMusicKind() {
    return static_cast<uint32_t>(SndGetGlobalVar(kVarMusicKind));
}

uint32_t SndGetEffectsLevel() {
    return State().quality;
}

void SndSetMapVar(uint32_t value) {
    SndSetGlobalVar(kVarMap, static_cast<int32_t>(value));
}

// Existing ids are not looked for, so registering an id twice makes two records, and each needs
// its own unregister call. The userData pointer is only passed on; its owner must keep it valid
// until the record is gone.
void SndRegisterCallback(SndCallback callback, uint32_t id, void *userData) {
    ASSERT(callback);
    CallbackRecord *record = new CallbackRecord{};
    ListPairInit(&record->link);
    record->id = id;
    record->callback = callback;
    record->userData = userData;
    HashInsert(&State().callbacks, record, id);
}

void SndUnregisterCallback(uint32_t id) {
    if (CallbackRecord *record = HashFindOwnHash(&State().callbacks, &CallbackRecord::id, id)) {
        HashRemove(&State().callbacks, record);
        delete record;
    }
}

void SndInvokeCallback(uint32_t id) {
    // An unknown id does nothing. The record is not read again once the callback has been entered,
    // so a callback may unregister itself.
    if (const CallbackRecord *record = HashFindOwnHash(&State().callbacks, &CallbackRecord::id, id))
        record->callback(record->userData);
}

#if VD_TEST_BUILD
void SndResetForTest() {
    // Comes first because it needs the present device and state; the values below then repeat the
    // initializers of SoundState and must be kept in step with them.
    SndShutdown();
    SoundState &s = State();
    s.quality = 2;
    s.row = kQuality[2];
    s.voiceLimit = 32;
    s.mode3d = 2;
    s.appActive = 1;
    s.headroom = 1.0f;
    s.deviceType = kSndDeviceAuto;
    for (SndDevice *&device : s.registered)
        device = nullptr;
    for (uint32_t group = 0; group < kSndGroupCount; ++group) {
        s.groupVolume[group] = kDefaultGroupMb;
        s.fades[group] = GroupFade{};
    }
    s.lastFadeStep = 0;
    s.listenerPosition = Vec3{0, 0, 0};
    s.listenerFacing = Vec3{0, 1, 0};
    s.listenerSet = s.listenerDirty = s.lastCommit = 0;
    s.maxFactor2 = kMaxFactor * kMaxFactor;
    s.maxRange2 = (kMaxFactor * kDefaultDistance) * (kMaxFactor * kDefaultDistance);
    s.hardware3d = s.environmentEffects = s.playInBackground = s.speakerOverride = 0;
    s.clock = s.elapsed = s.clockStarted = 0;
    s.window = nullptr;
    s.clockSource = nullptr;
    SndSetDecodeHookForTest(nullptr);
    SndThreadSetClockForTest(nullptr);
    SndThreadManualForTest(false);
    SndCategoryResetForTest();
    DsDevResetForTest();
}

void SndSetHeadroomForTest(float headroom) {
    State().headroom = headroom;
}

void SndSetClockForTest(uint32_t (*clock)()) {
    State().clockSource = clock;
    // The thread gets the same clock, so that a test moves both with one source.
    SndThreadSetClockForTest(clock);
}
#endif
