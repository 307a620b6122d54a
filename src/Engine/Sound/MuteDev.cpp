// The silent device: real voices whose play cursors advance with the sound
// system's clock, so sounds end, loop and report positions with no output.
//
// Threads: the sound thread advances and plays voices while the decode
// thread locks, unlocks and reads cursors; one critical section guards the
// voice list, every voice's state and the lock flag.
#include <vector>

#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Sound/SndInt.h"

namespace {

// Imitates playback by moving a byte cursor through each playing voice. CreateSound records a
// voice's format and size, Play starts its cursor at 0, and each SetListener call advances the
// playing voices by the elapsed time of the sound clock; Update does nothing. Locks hand out one
// shared scratch buffer, so only one lock may be open on the whole device at a time.
constexpr uint32_t kMuteLoopMask = kSndLoop | kSndTimedLoop | kSndStreamed;  // 0x40004010
constexpr uint32_t kMuteScratchReserve = 4410000;
// Extra bytes added to the scratch beyond what a lock asks for.
constexpr uint32_t kMuteLockSlack = 4096;

struct MuteVoice : SndVoice {
    // Also counts duplicates, since DuplicateSound returns the same voice.
    uint32_t references = 1;
    SndWaveFormat format{};
    uint32_t flags = 0;
    bool looping = false;
    uint32_t size = 0;
    // Byte offset into the sound; below size whenever size is not 0.
    uint32_t cursor = 0;
    bool playing = false;
};

class MuteDevice final : public SndDevice {
public:
    void AddRef(SndVoice *voice) override;
    SndVoice *CreateSound(uint32_t flags, const SndWaveFormat &format, uint32_t size, const void *data) override;
    void Shutdown() override;
    SndVoice *DuplicateSound(SndVoice *voice) override;
    bool HasFailed() override { return false; }
    uint32_t GetHardwareVoicesInUse() override { return 0; }
    const char *GetDeviceName() override { return "Unknown Device"; }
    uint32_t GetEaxLevel() override { return 0; }
    uint32_t GetChannels2d() override { return 0; }
    uint32_t GetChannels3d() override { return 0; }
    bool GetPlayPosition(SndVoice *voice, uint32_t *position) override;
    uint32_t GetSpeakerConfig() override { return 0; }
    const char *GetVendorName() override { return "Unknown Vendor"; }
    bool Init() override;
    bool Lock(SndVoice *voice, uint32_t offset, uint32_t size, void **first, uint32_t *firstSize, void **second,
              uint32_t *secondSize) override;
    void Play(const SndVoiceParams &params, const SndWaveFormat &format, SndVoice *voice) override;
    bool IsPlaying(SndVoice *voice) override;
    void Release(SndVoice *voice) override;
    void SetMaxEaxLevel(uint32_t) override {}
    void SetOption(uint32_t) override {}
    void SetSpeakerOverride(uint32_t) override {}
    void Set3dSettings(float, float, float, float) override {}
    void ClearFailure() override {}
    void StopLooping(SndVoice *voice) override;
    void Update() override {}
    void SetFrequency(SndVoice *, uint32_t) override {}
    void SetListener(const Vec3 &position, const Vec3 &facing) override;
    void SetEnvironment(const SndEnvPreset &) override {}
    void SetPan(SndVoice *, float) override {}
    void SetPosition3d(SndVoice *, const Vec3 &) override {}
    void SetVoiceEnvironment(SndVoice *, const SndVoiceEnv &) override {}
    void SetVolume(SndVoice *, int32_t) override {}
    void Unlock(SndVoice *voice, void *first, uint32_t firstSize, void *second, uint32_t secondSize) override;

    // Advances every playing voice by the update's elapsed time.
    void Advance(uint32_t elapsedMs);

private:
    COsCritSect m_lock;
    // The voices Advance walks. An entry stays until its last Release, which removes and deletes
    // it.
    std::vector<MuteVoice *> m_voices;
    // One flag for the device, not one per voice, because all locks share the scratch.
    bool m_locked = false;
};

// Handed out by every Lock (under the device's lock); what is written there
// is never read.
std::vector<uint8_t> MuteScratch;

MuteVoice *AsMute(SndVoice *voice) {
    ASSERTMSG(voice, "a silent device operation on no voice");
    return static_cast<MuteVoice *>(voice);
}

MuteDevice &MuteDevState() {
    static MuteDevice device;
    return device;
}

void MuteDevice::AddRef(SndVoice *voice) {
    OsCritLock hold(m_lock.Get());
    ++AsMute(voice)->references;
}

SndVoice *MuteDevice::CreateSound(uint32_t flags, const SndWaveFormat &format, uint32_t size, const void *) {
    auto *voice = new MuteVoice;
    voice->format = format;
    voice->flags = flags;
    // Streamed and timed sounds wrap too; without that they would stop at the end of their buffer.
    voice->looping = (flags & kMuteLoopMask) != 0;
    voice->size = size;
    OsCritLock hold(m_lock.Get());
    m_voices.push_back(voice);
    return voice;
}

void MuteDevice::Shutdown() {
    OsCritLock hold(m_lock.Get());
    // The swap below frees the memory that an open lock's caller may still be writing to.
    ASSERTMSG(!m_locked, "the silent device shut down inside a lock");
    // Swapping with an empty vector gives the memory back, which clear would not do.
    std::vector<uint8_t>().swap(MuteScratch);
}

SndVoice *MuteDevice::DuplicateSound(SndVoice *voice) {
    // The same voice again: a play of the duplicate restarts the original.
    AddRef(voice);
    return voice;
}

bool MuteDevice::GetPlayPosition(SndVoice *voice, uint32_t *position) {
    OsCritLock hold(m_lock.Get());
    *position = AsMute(voice)->cursor;
    return true;
}

bool MuteDevice::Init() {
    OsCritLock hold(m_lock.Get());
    // Grows the buffer ahead of time, so that usual locks need no allocation.
    if (MuteScratch.size() < kMuteScratchReserve)
        MuteScratch.resize(kMuteScratchReserve);
    return true;
}

bool MuteDevice::Lock(SndVoice *voice, uint32_t, uint32_t size, void **first, uint32_t *firstSize, void **second,
                      uint32_t *secondSize) {
    AsMute(voice);
    OsCritLock hold(m_lock.Get());
    ASSERTMSG(!m_locked, "a second silent device lock before the first was unlocked");
    m_locked = true;
    // Widened before adding, so a size near the 32-bit limit does not wrap where size_t is 64
    // bits.
    const size_t need = static_cast<size_t>(size) + kMuteLockSlack;
    if (MuteScratch.size() < need)
        MuteScratch.resize(need);
    *first = MuteScratch.data();
    *firstSize = size;
    // The scratch is one straight block, so there is never a wrapped second part; both second
    // outputs may be null.
    if (second)
        *second = nullptr;
    if (secondSize)
        *secondSize = 0;
    return true;
}

void MuteDevice::Play(const SndVoiceParams &, const SndWaveFormat &, SndVoice *voice) {
    OsCritLock hold(m_lock.Get());
    MuteVoice *v = AsMute(voice);
    // Playing a voice again restarts it from the beginning. The play's parameters are ignored, so
    // pitch does not change how fast the cursor moves.
    v->cursor = 0;
    v->playing = true;
}

bool MuteDevice::IsPlaying(SndVoice *voice) {
    OsCritLock hold(m_lock.Get());
    return AsMute(voice)->playing;
}

void MuteDevice::Release(SndVoice *voice) {
    MuteVoice *v = AsMute(voice);
    OsCritLock hold(m_lock.Get());
    ASSERTMSG(v->references > 0, "a silent device voice released once too often");
    if (--v->references)
        return;
    // The voice must leave the list before it is deleted, or the next Advance would read freed
    // memory. Both happen under the lock that Advance takes.
    for (size_t i = 0; i < m_voices.size(); ++i) {
        if (m_voices[i] == v) {
            m_voices.erase(m_voices.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    delete v;
}

void MuteDevice::StopLooping(SndVoice *voice) {
    OsCritLock hold(m_lock.Get());
    // The cursor runs on to the end of the current pass, where Advance then stops the voice.
    AsMute(voice)->looping = false;
}

void MuteDevice::SetListener(const Vec3 &, const Vec3 &) {
    // This is what drives the silent clock. No lock is taken here, because Advance takes it.
    MuteDevAdvance();
}

void MuteDevice::Unlock(SndVoice *voice, void *, uint32_t, void *, uint32_t) {
    AsMute(voice);
    OsCritLock hold(m_lock.Get());
    ASSERTMSG(m_locked, "a silent device unlock without a lock");
    m_locked = false;
}

void MuteDevice::Advance(uint32_t elapsedMs) {
    OsCritLock hold(m_lock.Get());
    for (MuteVoice *v : m_voices) {
        if (!v->playing)
            continue;
        // At 176,400 bytes per second, 16 ms moves the cursor 2,822 bytes, with the fraction
        // dropped. The product needs 64 bits: 30,000 ms at that rate is over 5 billion before the
        // division.
        const uint64_t cursor =
            v->cursor + static_cast<uint64_t>(elapsedMs) * v->format.avgBytesPerSec / 1000;
        if (cursor < v->size) {
            v->cursor = static_cast<uint32_t>(cursor);
        } else if (v->looping && v->size) {
            v->cursor = static_cast<uint32_t>(cursor % v->size);
        } else {
            // An empty voice has no last byte to rest on.
            v->playing = false;
            v->cursor = v->size ? v->size - 1 : 0;
        }
    }
}

}  // namespace

void MuteDevAdvance() {
    // Takes the elapsed time from the sound system, so calling this twice in one update would move
    // the voices twice.
    MuteDevState().Advance(SndGetElapsed());
}

SndDevice *MuteDevGet() {
    return &MuteDevState();
}
