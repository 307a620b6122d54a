// The kit-shaped face over the software mixer. A channel handle is the
// serial number of one play, so a handle kept after its channel was stopped
// or reused fails cleanly instead of reaching another voice.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Platform/Audio/PlatAudio.h"
#include "Platform/Audio/PlatAudioKit.h"

// Turns FMOD-named calls into operations on the shared software mixer. A system is created, then
// initialised before anything plays; a sound wraps a mixer buffer, and each play gives one of a
// fixed set of slots a mixer voice on that buffer. Channel calls carry only a serial number, which
// KitOnChannel looks up under the face's lock before running the call's own step. A slot is
// emptied by a stop, by the release of its sound or the system, or by a later play that reuses it
// once finished.
struct PlatKitSound {
    uint32_t serial = 0;
    PlatMixer *mixer = nullptr;  // the mix its buffer belongs to
    PlatMixBuffer *buffer = nullptr;
    // The loop and 3D bits are read afresh at each play, so a loop change made on one channel does
    // not carry over to the next.
    uint32_t mode = 0;
};

struct PlatKitSystem {
    PlatMixer *mixer = nullptr;
    bool initialised = false;
};

namespace {

constexpr char kKitPrimaryDriver[] = "Primary Sound Driver";
constexpr int32_t kKitMinFrequency = 100;

// One channel. The serial and voice are set and cleared together, so a nonzero serial means there
// is a voice. The sound is borrowed: releasing it empties the slots that name it.
struct KitSlot {
    uintptr_t serial = 0;  // 0: free
    PlatMixVoice *voice = nullptr;
    PlatKitSound *sound = nullptr;
    // Kept apart from the voice, since to the mixer a paused voice and a finished one are both
    // just stopped.
    bool paused = false;
};

// The face's one system and its channels. Channel calls carry only a
// handle, so they find their slot here.
struct KitState {
    // Mixer calls made while this is held take the mixer's lock inside it, so code holding the
    // mixer's lock must not call into this face, or two threads could deadlock.
    std::recursive_mutex lock;
    PlatKitSystem *system = nullptr;
    KitSlot slots[kPlatKitChannels];
    // Starts at 1 because 0 marks both a free slot and a null handle. It only counts up, which is
    // what makes stale handles fail.
    uintptr_t nextChannel = 1;
    uint32_t nextSound = 1;
#if VD_TEST_BUILD
    PlatKitCallHook hook = nullptr;
    // The hook sees sounds and channels numbered from its installation.
    uint32_t soundBase = 0;
    uintptr_t channelBase = 0;
    int32_t drivers = 0;
    uint32_t caps = 0;
    int32_t speakerMode = kPlatKitSpeakerStereo;
#endif
};

KitState &Kit() {
    static KitState state;
    return state;
}

using KitGuard = std::lock_guard<std::recursive_mutex>;

#if VD_TEST_BUILD
std::string KitNum(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
std::string KitVec(const PlatKitVector *v) {
    return v ? "(" + KitNum(v->x) + "," + KitNum(v->y) + "," + KitNum(v->z) + ")" : "null";
}
std::string KitSoundName(const PlatKitSound *sound) {
    return sound ? "#" + std::to_string(sound->serial - Kit().soundBase) : "null";
}
std::string KitChannelName(const PlatKitChannel *channel) {
    return "#" + std::to_string(reinterpret_cast<uintptr_t>(channel) - Kit().channelBase);
}
// args comes in its own parentheses and forms the constructor call: (KitNum(2)) expands to
// std::string(KitNum(2)), and () to an empty string. The text is built only when a hook is set.
#define KIT_NOTE(call, args)                   \
    do {                                       \
        if (Kit().hook)                        \
            Kit().hook(call, std::string args); \
    } while (0)
#else
#define KIT_NOTE(call, args) \
    do {                     \
    } while (0)
#endif

// Handle 0 must be refused first: free slots have serial 0, so the search would otherwise match
// one. The result is good only while the face's lock is held.
KitSlot *KitFind(PlatKitChannel *channel) {
    const auto serial = reinterpret_cast<uintptr_t>(channel);
    if (!serial)
        return nullptr;
    for (KitSlot &slot : Kit().slots) {
        if (slot.serial == serial)
            return &slot;
    }
    return nullptr;
}

// Needs an occupied slot and the face's lock. Destroying the voice drops its buffer reference; the
// sound stays for its owner to release.
void KitFree(KitSlot &slot) {
    PlatMixVoiceDestroy(slot.voice);
    slot = KitSlot{};
}

// Runs act on the channel's slot under the face's lock; a handle that is
// no longer a channel's fails.
template <typename Act>
int32_t KitOnChannel(PlatKitChannel *channel, Act act) {
    KitGuard guard(Kit().lock);
    KitSlot *slot = KitFind(channel);
    return slot ? act(*slot) : kPlatKitErrInvalidHandle;
}

// The serial is tested first because a free slot has no voice to ask. A paused channel counts as
// busy though its voice is stopped, or the next play would take its slot.
bool KitSlotBusy(const KitSlot &slot) {
    return slot.serial && (slot.paused || PlatMixVoiceIsPlaying(slot.voice));
}

// Driver 0 is the primary entry and driver 1 the named output device; a nonzero test count
// replaces the 2.
int32_t KitDriverCount() {
#if VD_TEST_BUILD
    if (Kit().drivers)
        return Kit().drivers;
#endif
    return 2;
}

float KitClampPan(float pan) {
    return pan > -1.0f ? (pan < 1.0f ? pan : 1.0f) : -1.0f;  // NaN counts as -1
}

}  // namespace

// One system at a time: a second create fails with a null result until the first is released.
// Success holds one acquire of the shared mix, which FMOD_System_Release gives back.
int32_t FMOD_System_Create(PlatKitSystem **system) {
    KIT_NOTE("FMOD_System_Create", ());
    KitState &kit = Kit();
    KitGuard guard(kit.lock);
    *system = nullptr;
    if (kit.system)
        return kPlatKitErrFailed;
    PlatMixer *mixer = PlatAudioAcquire();
    if (!mixer)
        return kPlatKitErrFailed;
    kit.system = new PlatKitSystem;
    kit.system->mixer = mixer;
    *system = kit.system;
    return kPlatKitOk;
}

int32_t FMOD_System_Release(PlatKitSystem *system) {
    KIT_NOTE("FMOD_System_Release", ());
    KitState &kit = Kit();
    KitGuard guard(kit.lock);
    if (!system || system != kit.system)
        return kPlatKitErrFailed;
    // Voices go before the mix is released. Sounds are left alone: they keep their buffers, and so
    // their mix, until FMOD_Sound_Release.
    for (KitSlot &slot : kit.slots) {
        if (slot.serial)
            KitFree(slot);
    }
    delete system;
    kit.system = nullptr;
    PlatAudioRelease();
    return kPlatKitOk;
}

int32_t FMOD_System_GetNumDrivers(PlatKitSystem *system, int32_t *count) {
    KIT_NOTE("FMOD_System_GetNumDrivers", ());
    if (!system)
        return kPlatKitErrFailed;
    *count = KitDriverCount();
    return kPlatKitOk;
}

int32_t FMOD_System_GetDriverInfo(PlatKitSystem *system, int32_t driver, char *name, int32_t nameLength, void *) {
    KIT_NOTE("FMOD_System_GetDriverInfo", (KitNum(driver) + " " + KitNum(nameLength)));
    if (!system || driver < 0 || driver >= KitDriverCount() || !name || nameLength < 1)
        return kPlatKitErrFailed;
    const char *text = driver == 0 ? kKitPrimaryDriver : PlatAudioDeviceName();
    // One byte is kept for the terminator and long names are cut: with nameLength 8 the primary
    // driver reads "Primary". The check above keeps the subtraction from going negative.
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(nameLength - 1));
    std::memcpy(name, text, length);
    name[length] = 0;
    return kPlatKitOk;
}

int32_t FMOD_System_GetDriverCaps(PlatKitSystem *system, int32_t driver, uint32_t *caps, int32_t *minFrequency,
                                  int32_t *maxFrequency, int32_t *speakerMode) {
    KIT_NOTE("FMOD_System_GetDriverCaps", (KitNum(driver)));
    if (!system || driver < 0 || driver >= KitDriverCount())
        return kPlatKitErrFailed;
    uint32_t driverCaps = 0;
    int32_t driverSpeakerMode = kPlatKitSpeakerStereo;
#if VD_TEST_BUILD
    if (Kit().drivers) {
        driverCaps = Kit().caps;
        driverSpeakerMode = Kit().speakerMode;
    }
#endif
    if (caps)
        *caps = driverCaps;
    if (minFrequency)
        *minFrequency = kKitMinFrequency;
    if (maxFrequency)
        *maxFrequency = static_cast<int32_t>(kPlatMixMaxFrequency);
    if (speakerMode)
        *speakerMode = driverSpeakerMode;
    return kPlatKitOk;
}

// The mixer has no use for these settings: the output is always stereo and
// its buffering is SDL's.
int32_t FMOD_System_SetSoftwareChannels(PlatKitSystem *system, [[maybe_unused]] int32_t count) {
    KIT_NOTE("FMOD_System_SetSoftwareChannels", (KitNum(count)));
    return system ? kPlatKitOk : kPlatKitErrFailed;
}

int32_t FMOD_System_SetSpeakerMode(PlatKitSystem *system, [[maybe_unused]] int32_t mode) {
    KIT_NOTE("FMOD_System_SetSpeakerMode", (KitNum(mode)));
    return system ? kPlatKitOk : kPlatKitErrFailed;
}

int32_t FMOD_System_SetDSPBufferSize(PlatKitSystem *system, [[maybe_unused]] uint32_t length,
                                     [[maybe_unused]] int32_t count) {
    KIT_NOTE("FMOD_System_SetDSPBufferSize", (KitNum(length) + " " + KitNum(count)));
    return system ? kPlatKitOk : kPlatKitErrFailed;
}

int32_t FMOD_System_SetOutput(PlatKitSystem *system, [[maybe_unused]] int32_t output) {
    KIT_NOTE("FMOD_System_SetOutput", (KitNum(output)));
    return system ? kPlatKitOk : kPlatKitErrFailed;
}

int32_t FMOD_System_Init(PlatKitSystem *system, int32_t channels, [[maybe_unused]] uint32_t flags, void *) {
    KIT_NOTE("FMOD_System_Init", (KitNum(channels) + " " + KitNum(flags)));
    // The channel count is checked but does not size the slots, whose number is fixed at
    // kPlatKitChannels.
    if (!system || channels < 1)
        return kPlatKitErrFailed;
    KitGuard guard(Kit().lock);
    system->initialised = true;
    return kPlatKitOk;
}

int32_t FMOD_System_GetHardwareChannels(PlatKitSystem *system, int32_t *count2d, int32_t *count3d, int32_t *total) {
    KIT_NOTE("FMOD_System_GetHardwareChannels", ());
    if (!system)
        return kPlatKitErrFailed;
    *count2d = 0;
    *count3d = 0;
    *total = 0;
    return kPlatKitOk;
}

// The mixer has no Doppler shift and keeps distances in the game's units:
// the velocities, the Doppler scale, the distance factor and the listener's
// up go unused (a test's hook still hears them).
int32_t FMOD_System_Set3DSettings(PlatKitSystem *system, [[maybe_unused]] float dopplerScale,
                                  [[maybe_unused]] float distanceFactor, float rolloff) {
    KIT_NOTE("FMOD_System_Set3DSettings", (KitNum(dopplerScale) + " " + KitNum(distanceFactor) + " " + KitNum(rolloff)));
    if (!system)
        return kPlatKitErrFailed;
    // Rolloff belongs to the mix, so it also reaches voices that other faces play on it.
    PlatMixerSetRolloff(system->mixer, rolloff);
    return kPlatKitOk;
}

int32_t FMOD_System_Update(PlatKitSystem *system) {
    KIT_NOTE("FMOD_System_Update", ());
    return system ? kPlatKitOk : kPlatKitErrFailed;
}

int32_t FMOD_System_Set3DListenerAttributes(PlatKitSystem *system, int32_t listener, const PlatKitVector *position,
                                           [[maybe_unused]] const PlatKitVector *velocity,
                                           const PlatKitVector *forward, [[maybe_unused]] const PlatKitVector *up) {
    KIT_NOTE("FMOD_System_Set3DListenerAttributes",
             (KitNum(listener) + " " + KitVec(position) + " " + KitVec(velocity) + " " + KitVec(forward) + " " +
              KitVec(up)));
    if (!system || listener != 0 || !position || !forward)
        return kPlatKitErrFailed;
    PlatMixerSetListener(system->mixer, {position->x, position->y, position->z}, {forward->x, forward->y, forward->z});
    return kPlatKitOk;
}

int32_t FMOD_System_CreateSound(PlatKitSystem *system, const void *data, uint32_t mode, PlatKitCreateInfo *info,
                                PlatKitSound **sound) {
    KIT_NOTE("FMOD_System_CreateSound",
             ((data ? "data " : "null ") + KitNum(mode) +
              (info ? " " + KitNum(info->size) + " " + KitNum(info->length) + " " + KitNum(info->channels) + " " +
                          KitNum(info->frequency) + " " + KitNum(info->format)
                    : std::string(" null"))));
    *sound = nullptr;
    if (!system || !info || info->size != static_cast<int32_t>(sizeof(PlatKitCreateInfo)))
        return kPlatKitErrFailed;
    // Values below 1 are refused before the casts, as -1 would turn into 4294967295. Upper limits
    // and the length are left to the mixer: 3 channels, or 6 bytes of stereo, make it return null.
    if (info->format != kPlatKitFormatPcm16 || info->channels < 1 || info->frequency < 1)
        return kPlatKitErrFormat;
    PlatMixBuffer *buffer = PlatMixBufferCreate(system->mixer, static_cast<uint32_t>(info->channels),
                                                static_cast<uint32_t>(info->frequency), info->length, data);
    if (!buffer)
        return kPlatKitErrFormat;
    KitGuard guard(Kit().lock);
    auto *made = new PlatKitSound;
    made->serial = Kit().nextSound++;
    // Compared by address at play time. The sound's buffer keeps its mix alive, so a newer mix
    // cannot sit at the same address.
    made->mixer = system->mixer;
    made->buffer = buffer;
    made->mode = mode;
    *sound = made;
    return kPlatKitOk;
}

int32_t FMOD_System_PlaySound(PlatKitSystem *system, int32_t channelIndex, PlatKitSound *sound, bool paused,
                              PlatKitChannel **channel) {
    KIT_NOTE("FMOD_System_PlaySound", (KitNum(channelIndex) + " " + KitSoundName(sound) + " " + KitNum(paused)));
    *channel = nullptr;
    KitState &kit = Kit();
    KitGuard guard(kit.lock);
    if (!system || !sound || channelIndex != -1)
        return kPlatKitErrFailed;
    if (!system->initialised)
        return kPlatKitErrUninitialised;
    // A sound of an earlier system's mix cannot play in this one.
    if (sound->mixer != system->mixer)
        return kPlatKitErrFailed;
    // Takes the first slot that is free or whose voice has ended. An ended channel keeps its
    // handle until then, so it can still be queried; once its slot is reused the old handle fails.
    auto free = std::find_if(std::begin(kit.slots), std::end(kit.slots), [](const KitSlot &s) { return !KitSlotBusy(s); });
    if (free == std::end(kit.slots))
        return kPlatKitErrNoChannel;
    if (free->serial)
        KitFree(*free);
    // Looping and 3D are set before the voice plays, since the output can render between these
    // calls. A paused play leaves the voice at cursor 0 for FMOD_Channel_SetPaused to start.
    PlatMixVoice *voice = PlatMixVoiceCreate(system->mixer, sound->buffer);
    PlatMixVoiceSetLooping(voice, (sound->mode & kPlatKitModeLoopNormal) != 0);
    PlatMixVoiceSet3d(voice, (sound->mode & kPlatKitMode3d) != 0);
    if (!paused)
        PlatMixVoicePlay(voice);
    // The number itself becomes the handle, cast to a pointer that must never be dereferenced.
    free->serial = kit.nextChannel++;
    free->voice = voice;
    free->sound = sound;
    free->paused = paused;
    *channel = reinterpret_cast<PlatKitChannel *>(free->serial);
    return kPlatKitOk;
}

int32_t FMOD_Sound_Release(PlatKitSound *sound) {
    KIT_NOTE("FMOD_Sound_Release", (KitSoundName(sound)));
    if (!sound)
        return kPlatKitErrFailed;
    KitState &kit = Kit();
    KitGuard guard(kit.lock);
    // Channels still playing the sound stop with it.
    for (KitSlot &slot : kit.slots) {
        if (slot.serial && slot.sound == sound)
            KitFree(slot);
    }
    // The voices have dropped their references by now, and no slot still names the sound when it
    // is deleted.
    PlatMixBufferRelease(sound->buffer);
    delete sound;
    return kPlatKitOk;
}

// Both pointers come before both lengths here, while the mixer pairs each pointer with its length.
// A range past the end wraps: in a 1000-byte buffer, offset 900 and length 300 give 100 bytes in
// first and 200 in second.
int32_t FMOD_Sound_Lock(PlatKitSound *sound, uint32_t offset, uint32_t length, void **first, void **second,
                        uint32_t *firstLength, uint32_t *secondLength) {
    KIT_NOTE("FMOD_Sound_Lock", (KitSoundName(sound) + " " + KitNum(offset) + " " + KitNum(length)));
    if (!sound || !first || !firstLength)
        return kPlatKitErrFailed;
    return PlatMixBufferLock(sound->buffer, offset, length, first, firstLength, second, secondLength)
               ? kPlatKitOk
               : kPlatKitErrFailed;
}

int32_t FMOD_Sound_Unlock(PlatKitSound *sound, void *first, void *second, uint32_t firstLength, uint32_t secondLength) {
    KIT_NOTE("FMOD_Sound_Unlock", (KitSoundName(sound) + " " + KitNum(firstLength) + " " + KitNum(secondLength)));
    if (!sound)
        return kPlatKitErrFailed;
    return PlatMixBufferUnlock(sound->buffer, first, firstLength, second, secondLength) ? kPlatKitOk
                                                                                          : kPlatKitErrFailed;
}

int32_t FMOD_Channel_Stop(PlatKitChannel *channel) {
    KIT_NOTE("FMOD_Channel_Stop", (KitChannelName(channel)));
    return KitOnChannel(channel, [&](KitSlot &slot) -> int32_t {
        KitFree(slot);
        return kPlatKitOk;
    });
}

int32_t FMOD_Channel_GetPosition(PlatKitChannel *channel, uint32_t *position, uint32_t unit) {
    KIT_NOTE("FMOD_Channel_GetPosition", (KitChannelName(channel) + " " + KitNum(unit)));
    return KitOnChannel(channel, [&](KitSlot &slot) -> int32_t {
        const PlatMixBuffer *buffer = PlatMixVoiceBuffer(slot.voice);
        const uint32_t bytes = PlatMixVoiceGetCursor(slot.voice);
        // A frame is one 16-bit sample per channel. In 44,100 Hz stereo a cursor of 88200 bytes is
        // frame 22050, or 500 ms.
        const uint32_t frame = bytes / (PlatMixBufferChannels(buffer) * 2);
        switch (unit) {
        case kPlatKitUnitBytes:
            *position = bytes;
            return kPlatKitOk;
        case kPlatKitUnitFrames:
            *position = frame;
            return kPlatKitOk;
        // Widened to 64 bits because frame * 1000 passes 32 bits from frame 4294968 on, about 97 s
        // at 44,100 Hz. The buffer's rate is used, so changing the channel's frequency does not
        // alter the time of a given cursor.
        case kPlatKitUnitMs:
            *position = static_cast<uint32_t>(static_cast<uint64_t>(frame) * 1000 / PlatMixBufferRate(buffer));
            return kPlatKitOk;
        default:
            return kPlatKitErrFailed;
        }
    });
}

int32_t FMOD_Channel_IsPlaying(PlatKitChannel *channel, bool *playing) {
    KIT_NOTE("FMOD_Channel_IsPlaying", (KitChannelName(channel)));
    return KitOnChannel(channel, [&](KitSlot &slot) -> int32_t {
        *playing = KitSlotBusy(slot);
        return kPlatKitOk;
    });
}

int32_t FMOD_Channel_SetLoopCount(PlatKitChannel *channel, int32_t count) {
    KIT_NOTE("FMOD_Channel_SetLoopCount", (KitChannelName(channel) + " " + KitNum(count)));
    return KitOnChannel(channel, [&](KitSlot &slot) -> int32_t {
        // Only zero or nonzero matters, so 3 and -1 both loop without end; 0 lets the voice play
        // to its end and stop.
        PlatMixVoiceSetLooping(slot.voice, count != 0);
        return kPlatKitOk;
    });
}

int32_t FMOD_Channel_SetFrequency(PlatKitChannel *channel, float frequency) {
    KIT_NOTE("FMOD_Channel_SetFrequency", (KitChannelName(channel) + " " + KitNum(frequency)));
    return KitOnChannel(channel, [&](KitSlot &slot) -> int32_t {
        // Negated so that NaN fails too, along with 0, negatives and 0.9.
        if (!(frequency >= 1.0f))
            return kPlatKitErrFailed;
        // The clamp comes before the cast, since converting a float too large for uint32_t is
        // undefined; infinity becomes 200000.
        const float hz = std::min(std::nearbyint(frequency), static_cast<float>(kPlatMixMaxFrequency));
        PlatMixVoiceSetFrequency(slot.voice, static_cast<uint32_t>(hz));
        return kPlatKitOk;
    });
}

int32_t FMOD_Channel_SetPan(PlatKitChannel *channel, float pan) {
    KIT_NOTE("FMOD_Channel_SetPan", (KitChannelName(channel) + " " + KitNum(pan)));
    return KitOnChannel(channel, [&](KitSlot &slot) -> int32_t {
        const float p = KitClampPan(pan);
        // Only the side turned away from is lowered: 0 gives gains 1 and 1, 0.25 gives left 0.75
        // and right 1, and -1 gives left 1 and right 0.
        PlatMixVoiceSetPan(slot.voice, std::min(1.0f, 1.0f - p), std::min(1.0f, 1.0f + p));
        return kPlatKitOk;
    });
}

int32_t FMOD_Channel_SetVolume(PlatKitChannel *channel, float volume) {
    KIT_NOTE("FMOD_Channel_SetVolume", (KitChannelName(channel) + " " + KitNum(volume)));
    return KitOnChannel(channel, [&](KitSlot &slot) -> int32_t {
        PlatMixVoiceSetVolume(slot.voice, volume);
        return kPlatKitOk;
    });
}

int32_t FMOD_Channel_Set3DAttributes(PlatKitChannel *channel, const PlatKitVector *position,
                                     [[maybe_unused]] const PlatKitVector *velocity) {
    KIT_NOTE("FMOD_Channel_Set3DAttributes", (KitChannelName(channel) + " " + KitVec(position) + " " + KitVec(velocity)));
    return KitOnChannel(channel, [&](KitSlot &slot) -> int32_t {
        // A null position leaves the voice where it is and still succeeds.
        if (position)
            PlatMixVoiceSetPosition(slot.voice, {position->x, position->y, position->z});
        return kPlatKitOk;
    });
}

int32_t FMOD_Channel_Set3DMinMaxDistance(PlatKitChannel *channel, float minDistance, float maxDistance) {
    KIT_NOTE("FMOD_Channel_Set3DMinMaxDistance",
             (KitChannelName(channel) + " " + KitNum(minDistance) + " " + KitNum(maxDistance)));
    return KitOnChannel(channel, [&](KitSlot &slot) -> int32_t {
        PlatMixVoiceSetDistances(slot.voice, minDistance, maxDistance);
        return kPlatKitOk;
    });
}

int32_t FMOD_Channel_SetPaused(PlatKitChannel *channel, bool paused) {
    KIT_NOTE("FMOD_Channel_SetPaused", (KitChannelName(channel) + " " + KitNum(paused)));
    return KitOnChannel(channel, [&](KitSlot &slot) -> int32_t {
        // The flag keeps the slot busy while the voice is stopped. Stopping keeps the cursor, so
        // clearing the pause resumes where it left off.
        slot.paused = paused;
        if (paused)
            PlatMixVoiceStop(slot.voice);
        else
            PlatMixVoicePlay(slot.voice);
        return kPlatKitOk;
    });
}

#if VD_TEST_BUILD
void PlatKitSetCallHookForTest(PlatKitCallHook hook) {
    KitGuard guard(Kit().lock);
    Kit().hook = hook;
    // With nextSound at 8 the base becomes 7, so the next sound, serial 8, is noted as #1 whatever
    // ran before.
    Kit().soundBase = Kit().nextSound - 1;
    Kit().channelBase = Kit().nextChannel - 1;
}

void PlatKitSetDriversForTest(int32_t count, uint32_t caps, int32_t speakerMode) {
    KitGuard guard(Kit().lock);
    // A count of 0 goes back to the two standard drivers, and caps and speakerMode are then
    // ignored.
    Kit().drivers = count;
    Kit().caps = caps;
    Kit().speakerMode = speakerMode;
}

// The voice is borrowed: it lasts until the channel is stopped or its slot is emptied or reused,
// and the lock is no longer held on return.
PlatMixVoice *PlatKitChannelVoiceForTest(PlatKitChannel *channel) {
    KitGuard guard(Kit().lock);
    KitSlot *slot = KitFind(channel);
    return slot ? slot->voice : nullptr;
}
#endif
