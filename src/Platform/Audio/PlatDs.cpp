// The buffer-shaped face over the mixer. A secondary buffer is one mixer
// voice; a duplicate is a new voice on the same mixer buffer. Volumes and
// the far channel's pan attenuation arrive in hundredths of a decibel and
// reach the mixer as linear gains. 3D settings given as deferred wait in the
// face until the listener commits them, all under one hold of the mixer's
// lock so that no mix sees half of them.
//
// The face mixes everything itself, so a buffer asked for in hardware is
// made like any other; the property set supports no property (no reverb).
#include "Platform/Audio/PlatDs.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "Platform/Audio/PlatAudio.h"

namespace {

// What a setter returns when the buffer was made without the control flag it needs, and what
// SetFrequency also returns on a primary buffer.
constexpr PlatDsResult kDsControlUnavailable = int32_t(0x8878001Eu);
constexpr uint32_t kDsMinFrequency = 100;
constexpr uint32_t kDsMinBufferBytes = 4;
// The frame check in CreateSoundBuffer lowers the reachable maximum: 0x0FFFFFFF is odd, so the
// largest buffer is 268,435,454 bytes in mono and 268,435,452 in stereo.
constexpr uint32_t kDsMaxBufferBytes = 0x0FFFFFFF;
constexpr uint32_t kDsLockEntireBuffer = 0x2;
// The identifier of the mixer's output device in the enumeration.
constexpr PlatDsGuid kMixOutputId = {0x56640D5A, 0x0001, 0x4D69, {0x78, 0x4F, 0x75, 0x74, 0x70, 0x75, 0x74, 0x31}};

// Hundredths of a decibel to a linear gain; -10000 and below are silence.
float DsGainOf(int32_t mb) {
    // A factor of ten in amplitude is 2000 hundredths of a decibel: 0 gives 1.0, -600 about 0.501,
    // -2000 gives 0.1. The cut at -10000 yields a true zero where the formula would still give
    // 0.00001.
    return mb <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, mb / 2000.0));
}

class CDsBuffer;

// The state every object of one device shares: the mix, the listener's
// deferred settings and the buffers with deferred settings. Lives while the
// device or any of its buffers does; all of it is touched under the
// mixer's lock.
struct DsCore {
    // Takes over the one PlatAudioAcquire made by DsCreate8; the destructor gives it back. Exactly
    // one DsCore may therefore be made per successful acquire.
    explicit DsCore(PlatMixer *m) : mixer(m) {}
    ~DsCore() { PlatAudioRelease(); }
    PlatMixer *mixer;
    // Each flag marks a listener value stored since the last commit. The values themselves stay
    // after a commit, because a later change of position alone is sent together with the last
    // front.
    bool havePosition = false, haveFront = false, haveRolloff = false;
    PlatMixVec position{0, 0, 0};
    PlatMixVec front{0, 0, 1};
    float rolloff = 1.0f;
    // Plain pointers without a reference, so a waiting buffer can still be released; its
    // destructor must take it out of the set. A buffer with several deferred settings is in the
    // set once.
    std::set<CDsBuffer *> pending;
};

// Holds the mixer's lock for a scope, so that several mixer calls take effect between two mixes
// and early returns still unlock. The mixer must outlive the scope. Copying is barred because a
// copy would unlock a second time.
class DsMixHold {
public:
    explicit DsMixHold(PlatMixer *mixer) : m_mixer(mixer) { PlatMixerLock(m_mixer); }
    ~DsMixHold() { PlatMixerUnlock(m_mixer); }
    DsMixHold(const DsMixHold &) = delete;
    DsMixHold &operator=(const DsMixHold &) = delete;

private:
    PlatMixer *m_mixer;
};

// Reference counting for every interface object here. The count starts at 1, which belongs to
// whoever receives the new object, so a creator hands out the pointer without calling AddRef.
template <class Base>
class TDsCounted : public Base {
public:
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override {
        // The result is kept in a local because the object may be gone once the count is dropped.
        // The decrement is atomic, so just one caller sees 0 and deletes.
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // Virtual, so that the delete in Release, which runs with the template's type, reaches the
    // derived destructor and the references it drops.
    virtual ~TDsCounted() = default;

private:
    std::atomic<uint32_t> m_refs{1};
};

// One class plays both roles, and m_voice tells them apart: null means the primary buffer, which
// has no samples and keeps only a format and a playing flag. A secondary buffer owns its voice and
// destroys it.
class CDsBuffer final : public TDsCounted<IDirectSoundBuffer8> {
public:
    // A secondary buffer over voice (taken over), or the primary one.
    CDsBuffer(std::shared_ptr<DsCore> core, uint32_t flags, const PlatDsWaveFormat &format, PlatMixVoice *voice)
        : m_core(std::move(core)), m_flags(flags), m_format(format), m_voice(voice) {}
    ~CDsBuffer() override {
        // The lock keeps a commit from walking the pending set while this buffer leaves it. The
        // hold ends with the destructor's body, before m_core is dropped; that order matters,
        // since dropping the last DsCore reference can destroy the mixer.
        DsMixHold hold(m_core->mixer);
        m_core->pending.erase(this);
        if (m_voice)
            PlatMixVoiceDestroy(m_voice);
    }

    PlatDsResult QueryInterface(PlatDsIface iface, void **out) override;
    PlatDsResult GetCaps(PlatDsBufferCaps *caps) override {
        // The caller fills in size before the call; a structure of another size is refused
        // untouched.
        if (!caps || caps->size != sizeof *caps)
            return kPlatDsErrInvalidParam;
        caps->flags = m_flags;
        // A secondary buffer made with neither placement flag reports software, where it is in
        // fact mixed. One that asked for hardware keeps reporting just that flag.
        if (!(m_flags & (kPlatDsbHardware | kPlatDsbSoftware)) && m_voice)
            caps->flags |= kPlatDsbSoftware;
        caps->bufferBytes = m_voice ? PlatMixBufferBytes(PlatMixVoiceBuffer(m_voice)) : 0;
        caps->unlockTransferRate = 0;
        caps->cpuOverhead = 0;
        return kPlatDsOk;
    }
    PlatDsResult GetCurrentPosition(uint32_t *play, uint32_t *write) override {
        if (!m_voice)
            return kPlatDsErrInvalidCall;
        // Both cursors are the voice's one position, so a caller sees no gap between play and
        // write. Either pointer may be null.
        const uint32_t cursor = PlatMixVoiceGetCursor(m_voice);
        if (play)
            *play = cursor;
        if (write)
            *write = cursor;
        return kPlatDsOk;
    }
    PlatDsResult GetFormat(PlatDsWaveFormat *format, uint32_t sizeAllocated, uint32_t *sizeWritten) override {
        // A null format with sizeWritten set asks only for the size needed. When a format is given
        // but sizeAllocated is too small, neither output is written.
        if (!format && !sizeWritten)
            return kPlatDsErrInvalidParam;
        if (format) {
            if (sizeAllocated < sizeof *format)
                return kPlatDsErrInvalidParam;
            *format = m_format;
        }
        if (sizeWritten)
            *sizeWritten = sizeof m_format;
        return kPlatDsOk;
    }
    PlatDsResult GetStatus(uint32_t *status) override {
        if (!status)
            return kPlatDsErrInvalidParam;
        // The primary buffer has no voice to ask, so it reports the flag left by Play and Stop,
        // and counts as looping whenever it plays.
        if (!m_voice) {
            *status = m_primaryPlaying ? kPlatDsStatusPlaying | kPlatDsStatusLooping : 0;
            return kPlatDsOk;
        }
        // Held across both questions, so that a voice ending between them cannot give a mixed
        // answer.
        DsMixHold hold(m_core->mixer);
        const bool playing = PlatMixVoiceIsPlaying(m_voice);
        *status = playing ? kPlatDsStatusPlaying | (PlatMixVoiceIsLooping(m_voice) ? kPlatDsStatusLooping : 0) : 0;
        return kPlatDsOk;
    }
    PlatDsResult Lock(uint32_t offset, uint32_t bytes, void **first, uint32_t *firstBytes, void **second,
                      uint32_t *secondBytes, uint32_t flags) override {
        // The second part is optional at this level: second and secondBytes are passed on as they
        // come. The primary buffer has no memory to lock and is refused.
        if (!m_voice || !first || !firstBytes)
            return kPlatDsErrInvalidParam;
        PlatMixBuffer *buffer = PlatMixVoiceBuffer(m_voice);
        // With this flag the caller's offset and byte count are ignored, and the size is read from
        // the mixer buffer, which a duplicate shares with its original.
        if (flags & kDsLockEntireBuffer) {
            offset = 0;
            bytes = PlatMixBufferBytes(buffer);
        }
        if (!PlatMixBufferLock(buffer, offset, bytes, first, firstBytes, second, secondBytes))
            return kPlatDsErrInvalidParam;
        return kPlatDsOk;
    }
    // The second argument is ignored. Playing again replaces the looping choice of the previous
    // call with that of the new flags.
    PlatDsResult Play(uint32_t reserved, uint32_t, uint32_t flags) override {
        if (reserved != 0)
            return kPlatDsErrInvalidParam;
        if (!m_voice) {
            m_primaryPlaying = true;
            return kPlatDsOk;
        }
        // Looping is set before the start and under the same hold, so no mix runs the voice with
        // its former looping state.
        DsMixHold hold(m_core->mixer);
        PlatMixVoiceSetLooping(m_voice, flags & kPlatDsPlayLooping);
        PlatMixVoicePlay(m_voice);
        return kPlatDsOk;
    }
    PlatDsResult SetFormat(const PlatDsWaveFormat *format) override {
        if (m_voice)
            return kPlatDsErrInvalidCall;  // only the primary buffer's format is set
        if (!format || format->formatTag != 1 || format->bitsPerSample != 16 || format->channels < 1 ||
            format->channels > 2)
            return kPlatDsErrBadFormat;
        // Only stored for GetFormat to return; nothing is passed to the mixer, whose output format
        // stays as it is.
        m_format = *format;
        return kPlatDsOk;
    }
    PlatDsResult SetVolume(int32_t volume) override {
        if (!(m_flags & kPlatDsbCtrlVolume))
            return kDsControlUnavailable;
        // The range is closed at both ends: 0 is full volume and -10000 silence, so this face can
        // lower a buffer's volume but not raise it above its recorded level.
        if (volume > 0 || volume < -10000)
            return kPlatDsErrInvalidParam;
        if (m_voice)
            PlatMixVoiceSetVolume(m_voice, DsGainOf(volume));
        return kPlatDsOk;
    }
    PlatDsResult SetPan(int32_t pan) override {
        if (!(m_flags & kPlatDsbCtrlPan))
            return kDsControlUnavailable;
        // Positive pan turns the left channel down, negative pan the right: 2000 gives left 0.1
        // and right 1.0, -2000 the reverse, and 0 leaves both at 1.0.
        if (pan < -10000 || pan > 10000)
            return kPlatDsErrInvalidParam;
        // The far channel is attenuated by |pan| hundredths of a decibel.
        if (m_voice)
            PlatMixVoiceSetPan(m_voice, pan > 0 ? DsGainOf(-pan) : 1.0f, pan < 0 ? DsGainOf(pan) : 1.0f);
        return kPlatDsOk;
    }
    PlatDsResult SetFrequency(uint32_t frequency) override {
        if (!(m_flags & kPlatDsbCtrlFrequency) || !m_voice)
            return kDsControlUnavailable;
        // Zero is replaced before the range check, so it restores the rate given at creation
        // instead of failing as too low.
        if (frequency == 0)
            frequency = m_format.samplesPerSec;  // the buffer's own rate
        if (frequency < kDsMinFrequency || frequency > kPlatMixMaxFrequency)
            return kPlatDsErrInvalidParam;
        PlatMixVoiceSetFrequency(m_voice, frequency);
        return kPlatDsOk;
    }
    PlatDsResult Stop() override {
        if (!m_voice)
            m_primaryPlaying = false;
        else
            PlatMixVoiceStop(m_voice);
        return kPlatDsOk;
    }
    PlatDsResult Unlock(void *first, uint32_t firstBytes, void *second, uint32_t secondBytes) override {
        if (!m_voice || !PlatMixBufferUnlock(PlatMixVoiceBuffer(m_voice), first, firstBytes, second, secondBytes))
            return kPlatDsErrInvalidParam;
        return kPlatDsOk;
    }
    PlatDsResult Restore() override { return kPlatDsOk; }  // the mix's memory is never lost

    // 3D settings, under the mixer's lock.
    enum Setting { kMin, kMax, kPosition };
    // Deferred values are kept per setting, so a second deferred value for the same setting
    // replaces the first. Distances travel in value.x alone. Only buffers with a voice get here,
    // because QueryInterface gives the primary one no 3D view.
    void Set3d(Setting setting, const PlatMixVec &value, uint32_t apply) {
        DsMixHold hold(m_core->mixer);
        if (apply == kPlatDs3dDeferred) {
            m_pending[setting] = true;
            m_pendingValue[setting] = value;
            m_core->pending.insert(this);
            return;
        }
        Apply(setting, value);
    }
    // The deferred settings, at the listener's commit (the lock held).
    void CommitPending() {
        // The order of Setting matters: minimum before maximum. From distances 10 and 20, deferred
        // 2 and 5 give (2, 20), then (2, 5). The other way round, 5 would first be raised to 10
        // and the result would be (2, 10). The pending set is left alone here, since the caller is
        // iterating over it.
        for (int s = 0; s < 3; ++s) {
            if (m_pending[s])
                Apply(static_cast<Setting>(s), m_pendingValue[s]);
            m_pending[s] = false;
        }
    }
    PlatMixVoice *Voice() const { return m_voice; }
    uint32_t Flags() const { return m_flags; }
    const PlatDsWaveFormat &Format() const { return m_format; }
    const std::shared_ptr<DsCore> &Core() const { return m_core; }

private:
    void Apply(Setting setting, const PlatMixVec &value) {
        if (setting == kPosition) {
            PlatMixVoiceSetPosition(m_voice, value);
            return;
        }
        float lo = 0, hi = 0;
        // The mixer sets both distances in one call, so the one not being changed is read back
        // first.
        PlatMixVoiceGetDistances(m_voice, &lo, &hi);
        if (setting == kMin)
            lo = value.x;
        else
            hi = value.x;
        // Keeps the maximum at or above the minimum, whichever was set: with a minimum of 10, a
        // maximum of 5 becomes 10, and raising the minimum to 30 over a maximum of 20 gives (30,
        // 30).
        PlatMixVoiceSetDistances(m_voice, lo, hi < lo ? lo : hi);
    }

    // Keeps the mix open for as long as the buffer lives, even after the device object is
    // released.
    std::shared_ptr<DsCore> m_core;
    uint32_t m_flags;
    PlatDsWaveFormat m_format;
    PlatMixVoice *m_voice;
    bool m_primaryPlaying = false;
    bool m_pending[3] = {};
    PlatMixVec m_pendingValue[3] = {};
};

// A view of a buffer's 3D settings; holds a reference on the buffer.
class CDs3dBuffer final : public TDsCounted<IDirectSound3DBuffer> {
public:
    // The view has a count of its own and holds a single reference on the buffer, so a caller may
    // release the buffer first and go on using the view.
    explicit CDs3dBuffer(CDsBuffer *buffer) : m_buffer(buffer) { m_buffer->AddRef(); }
    ~CDs3dBuffer() override { m_buffer->Release(); }
    PlatDsResult QueryInterface(PlatDsIface iface, void **out) override {
        // Forwarded, so the buffer and its views answer alike. Asking for a 3D interface again
        // makes a new view onto the same settings.
        return m_buffer->QueryInterface(iface, out);
    }
    PlatDsResult SetMinDistance(float distance, uint32_t apply) override { return Set(CDsBuffer::kMin, {distance, 0, 0}, apply); }
    PlatDsResult SetMaxDistance(float distance, uint32_t apply) override { return Set(CDsBuffer::kMax, {distance, 0, 0}, apply); }
    PlatDsResult SetPosition(float x, float y, float z, uint32_t apply) override {
        return Set(CDsBuffer::kPosition, {x, y, z}, apply);
    }

private:
    PlatDsResult Set(CDsBuffer::Setting setting, const PlatMixVec &value, uint32_t apply) {
        // Checked here because values may wait in the buffer until a commit, where no error could
        // be returned to the caller who gave them. Infinite and NaN values are refused for every
        // setting, and distances must also be above zero.
        if (apply > kPlatDs3dDeferred || !std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z))
            return kPlatDsErrInvalidParam;
        if (setting != CDsBuffer::kPosition && !(value.x > 0.0f))
            return kPlatDsErrInvalidParam;
        m_buffer->Set3d(setting, value, apply);
        return kPlatDsOk;
    }
    CDsBuffer *m_buffer;
};

// No reverb and no other property: every property is unsupported.
class CDsPropertySet final : public TDsCounted<IKsPropertySet> {
public:
    explicit CDsPropertySet(CDsBuffer *buffer) : m_buffer(buffer) { m_buffer->AddRef(); }
    ~CDsPropertySet() override { m_buffer->Release(); }
    PlatDsResult QueryInterface(PlatDsIface iface, void **out) override {
        return m_buffer->QueryInterface(iface, out);
    }
    PlatDsResult Get(const PlatDsGuid &, uint32_t, void *, uint32_t, void *, uint32_t, uint32_t *returned) override {
        if (returned)
            *returned = 0;
        return kPlatDsErrUnsupported;
    }
    PlatDsResult Set(const PlatDsGuid &, uint32_t, void *, uint32_t, void *, uint32_t) override {
        return kPlatDsErrUnsupported;
    }
    PlatDsResult QuerySupport(const PlatDsGuid &, uint32_t, uint32_t *support) override {
        if (support)
            *support = 0;
        return kPlatDsErrUnsupported;
    }

private:
    CDsBuffer *m_buffer;
};

// The listener keeps no settings of its own: they are stored in the DsCore reached through the
// primary buffer, so all listeners of one device change the same state. An immediate call stores
// its value and then runs the full commit, which also applies whatever was deferred earlier,
// buffers included.
class CDsListener final : public TDsCounted<IDirectSound3DListener> {
public:
    explicit CDsListener(CDsBuffer *primary) : m_primary(primary) { m_primary->AddRef(); }
    ~CDsListener() override { m_primary->Release(); }
    PlatDsResult QueryInterface(PlatDsIface iface, void **out) override {
        return m_primary->QueryInterface(iface, out);
    }
    PlatDsResult SetPosition(float x, float y, float z, uint32_t apply) override {
        if (apply > kPlatDs3dDeferred || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            return kPlatDsErrInvalidParam;
        DsCore &core = *m_primary->Core();
        DsMixHold hold(core.mixer);
        core.position = {x, y, z};
        core.havePosition = true;
        return apply == kPlatDs3dImmediate ? Commit(core) : kPlatDsOk;
    }
    // The three top components are accepted and ignored. A front of length zero is refused, as it
    // has no direction.
    PlatDsResult SetOrientation(float fx, float fy, float fz, float, float, float, uint32_t apply) override {
        // The mixer's up is fixed at (0, 0, -1), the only top the device gives.
        if (apply > kPlatDs3dDeferred || !std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(fz) ||
            (fx == 0.0f && fy == 0.0f && fz == 0.0f))
            return kPlatDsErrInvalidParam;
        DsCore &core = *m_primary->Core();
        DsMixHold hold(core.mixer);
        core.front = {fx, fy, fz};
        core.haveFront = true;
        return apply == kPlatDs3dImmediate ? Commit(core) : kPlatDsOk;
    }
    // Distances are ratios in the inverse-distance law: the unit's length
    // changes nothing heard.
    PlatDsResult SetDistanceFactor(float metresPerUnit, uint32_t apply) override {
        return apply > kPlatDs3dDeferred || !(metresPerUnit > 0.0f) ? kPlatDsErrInvalidParam : kPlatDsOk;
    }
    PlatDsResult SetRolloffFactor(float rolloff, uint32_t apply) override {
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        // Zero is allowed.
        if (apply > kPlatDs3dDeferred || !(rolloff >= 0.0f && rolloff <= 10.0f))
            return kPlatDsErrInvalidParam;
        DsCore &core = *m_primary->Core();
        DsMixHold hold(core.mixer);
        core.rolloff = rolloff;
        core.haveRolloff = true;
        return apply == kPlatDs3dImmediate ? Commit(core) : kPlatDsOk;
    }
    PlatDsResult CommitDeferredSettings() override {
        DsCore &core = *m_primary->Core();
        DsMixHold hold(core.mixer);
        return Commit(core);
    }

private:
    // Listener and buffers together, the lock held by the caller.
    static PlatDsResult Commit(DsCore &core) {
        // The mixer takes position and front together, so a change to one sends the other's stored
        // value along. Before any call these are the origin and (0, 0, 1).
        if (core.havePosition || core.haveFront) {
            PlatMixerSetListener(core.mixer, core.position, core.front);
            core.havePosition = core.haveFront = false;
        }
        if (core.haveRolloff) {
            PlatMixerSetRolloff(core.mixer, core.rolloff);
            core.haveRolloff = false;
        }
        // CommitPending does not touch the set, which keeps this loop valid; it is emptied
        // afterwards in one step.
        for (CDsBuffer *buffer : core.pending)
            buffer->CommitPending();
        core.pending.clear();
        return kPlatDsOk;
    }
    CDsBuffer *m_primary;
};

// Whatever is returned carries one reference for the caller. The buffer itself needs AddRef for
// that, while a new view already starts at 1 and adds its own reference on the buffer. On failure
// *out is null.
PlatDsResult CDsBuffer::QueryInterface(PlatDsIface iface, void **out) {
    if (!out)
        return kPlatDsErrInvalidParam;
    *out = nullptr;
    switch (iface) {
    case PlatDsIface::Buffer:
    case PlatDsIface::Buffer8:
        AddRef();
        *out = static_cast<IDirectSoundBuffer8 *>(this);
        return kPlatDsOk;
    case PlatDsIface::Buffer3d:
        if (!m_voice || !(m_flags & kPlatDsbCtrl3d))
            return kPlatDsErrNoInterface;
        *out = static_cast<IDirectSound3DBuffer *>(new CDs3dBuffer(this));
        return kPlatDsOk;
    case PlatDsIface::Listener:
        // The listener belongs to the primary buffer, so a buffer with a voice is refused, the
        // opposite of the 3D view above. Both need the 3D control flag from creation.
        if (m_voice || !(m_flags & kPlatDsbCtrl3d))
            return kPlatDsErrNoInterface;
        *out = static_cast<IDirectSound3DListener *>(new CDsListener(this));
        return kPlatDsOk;
    case PlatDsIface::PropertySet:
        if (!m_voice)
            return kPlatDsErrNoInterface;
        *out = static_cast<IKsPropertySet *>(new CDsPropertySet(this));
        return kPlatDsOk;
    }
    return kPlatDsErrNoInterface;
}

// Accepts 16-bit PCM, mono or stereo, within the mixer's rates. blockAlign must be exactly 2 for
// mono or 4 for stereo; CreateSoundBuffer divides by it afterwards, so this check has to come
// first.
bool DsFormatIsPlayable(const PlatDsWaveFormat *format) {
    return format && format->formatTag == 1 && format->bitsPerSample == 16 &&
           (format->channels == 1 || format->channels == 2) && format->blockAlign == format->channels * 2 &&
           format->samplesPerSec >= kDsMinFrequency && format->samplesPerSec <= kPlatMixMaxFrequency;
}

class CDsDevice final : public TDsCounted<IDirectSound8> {
public:
    // The device and its buffers share the core, and the last of them to go closes this device's
    // use of the output.
    explicit CDsDevice(PlatMixer *mixer) : m_core(std::make_shared<DsCore>(mixer)) {}

    PlatDsResult QueryInterface(PlatDsIface, void **out) override {
        if (out)
            *out = nullptr;
        return kPlatDsErrNoInterface;
    }
    PlatDsResult CreateSoundBuffer(const PlatDsBufferDesc *desc, IDirectSoundBuffer8 **out, void *outer) override {
        if (!out)
            return kPlatDsErrInvalidParam;
        *out = nullptr;
        if (!desc || outer || (desc->size != kPlatDsDescSize && desc->size != kPlatDsDescShortSize))
            return kPlatDsErrInvalidParam;
        if ((desc->flags & kPlatDsbHardware) && (desc->flags & kPlatDsbSoftware))
            return kPlatDsErrInvalidParam;
        if (desc->flags & kPlatDsbPrimary) {
            // A primary buffer is described without size or format. It starts as 16-bit stereo at
            // 22,050 Hz, which is 22,050 * 4 = 88,200 bytes a second, and the null voice marks it
            // as primary.
            if (desc->bufferBytes != 0 || desc->format)
                return kPlatDsErrInvalidParam;
            *out = new CDsBuffer(m_core, desc->flags, PlatDsWaveFormat{1, 2, 22050, 88200, 4, 16, 0}, nullptr);
            return kPlatDsOk;
        }
        if (!DsFormatIsPlayable(desc->format))
            return kPlatDsErrBadFormat;
        const PlatDsWaveFormat &format = *desc->format;
        // The size must be whole frames: 6 bytes are three mono frames, but one and a half stereo
        // frames, which is refused.
        if (desc->bufferBytes < kDsMinBufferBytes || desc->bufferBytes > kDsMaxBufferBytes ||
            desc->bufferBytes % format.blockAlign != 0)
            return kPlatDsErrInvalidParam;
        // A 3D voice is placed by its position alone: mono, and no pan of its own.
        if ((desc->flags & kPlatDsbCtrl3d) && (format.channels != 1 || (desc->flags & kPlatDsbCtrlPan)))
            return kPlatDsErrInvalidParam;
        // Held until the buffer object exists, so no mix meets the voice before its 3D mode is
        // set.
        DsMixHold hold(m_core->mixer);
        PlatMixBuffer *data =
            PlatMixBufferCreate(m_core->mixer, format.channels, format.samplesPerSec, desc->bufferBytes, nullptr);
        if (!data)
            return kPlatDsErrOutOfMemory;
        PlatMixVoice *voice = PlatMixVoiceCreate(m_core->mixer, data);
        // Released before the voice is checked, so a failed voice leaves no sample buffer behind.
        PlatMixBufferRelease(data);  // the voice holds it
        if (!voice)
            return kPlatDsErrOutOfMemory;
        PlatMixVoiceSet3d(voice, desc->flags & kPlatDsbCtrl3d);
        *out = new CDsBuffer(m_core, desc->flags, format, voice);
        return kPlatDsOk;
    }
    PlatDsResult GetCaps(PlatDsCaps *caps) override {
        if (!caps || caps->size != sizeof *caps)
            return kPlatDsErrInvalidParam;
        *caps = PlatDsCaps{};
        caps->size = sizeof *caps;
        caps->minSecondaryRate = kDsMinFrequency;
        caps->maxSecondaryRate = kPlatMixMaxFrequency;
        caps->primaryBuffers = 1;
        return kPlatDsOk;
    }
    PlatDsResult DuplicateSoundBuffer(IDirectSoundBuffer8 *original, IDirectSoundBuffer8 **out) override {
        if (!out)
            return kPlatDsErrInvalidParam;
        *out = nullptr;
        // The cast is unchecked: original must be a buffer made by this face. Comparing cores then
        // refuses a buffer of another device, and a primary one is refused for having no voice.
        CDsBuffer *from = static_cast<CDsBuffer *>(original);
        if (!from || !from->Voice() || from->Core() != m_core)
            return kPlatDsErrInvalidParam;
        DsMixHold hold(m_core->mixer);
        // The samples are shared, not copied: data written through either buffer's Lock is heard
        // in both. Volume, pan, rate and 3D mode are copied once and then change independently.
        PlatMixVoice *voice = PlatMixVoiceCreate(m_core->mixer, PlatMixVoiceBuffer(from->Voice()));
        if (!voice)
            return kPlatDsErrOutOfMemory;
        PlatMixVoiceSetVolume(voice, PlatMixVoiceGetVolume(from->Voice()));
        float left = 1, right = 1;
        PlatMixVoiceGetPan(from->Voice(), &left, &right);
        PlatMixVoiceSetPan(voice, left, right);
        PlatMixVoiceSetFrequency(voice, PlatMixVoiceGetFrequency(from->Voice()));
        PlatMixVoiceSet3d(voice, from->Flags() & kPlatDsbCtrl3d);
        *out = new CDsBuffer(m_core, from->Flags(), from->Format(), voice);
        return kPlatDsOk;
    }
    PlatDsResult SetCooperativeLevel(void *window, uint32_t level) override {
        // Checked only; neither the window nor the level is stored.
        return window && level >= kPlatDsCoopNormal && level <= 3 ? kPlatDsOk : kPlatDsErrInvalidParam;
    }
    PlatDsResult GetSpeakerConfig(uint32_t *config) override {
        if (!config)
            return kPlatDsErrInvalidParam;
        *config = m_speakerConfig;
        return kPlatDsOk;
    }
    PlatDsResult SetSpeakerConfig(uint32_t config) override {
        m_speakerConfig = config;  // the mix stays stereo whatever is said
        return kPlatDsOk;
    }

private:
    std::shared_ptr<DsCore> m_core;
    uint32_t m_speakerConfig = kPlatDsSpeakerStereo;
};

// A null device means the default one. Each success takes one use of the shared output, which the
// new device's core gives back.
PlatDsResult DsCreate8(const PlatDsGuid *device, IDirectSound8 **out, void *outer) {
    if (!out)
        return kPlatDsErrInvalidParam;
    *out = nullptr;
    if (outer)
        return kPlatDsErrInvalidParam;
    if (device && !(*device == kPlatDsDefaultPlayback) && !(*device == kMixOutputId))
        return kPlatDsErrNoDriver;
    PlatMixer *mixer = PlatAudioAcquire();
    if (!mixer)
        return kPlatDsErrNoDriver;
    *out = new CDsDevice(mixer);
    return kPlatDsOk;
}

PlatDsResult DsEnumerate(PlatDsEnumCallback callback, void *context) {
    if (!callback)
        return kPlatDsErrInvalidParam;
    // The null identifier stands for the default device, as it does in DsCreate8. A callback that
    // returns false ends the enumeration, which still counts as success.
    if (!callback(nullptr, "Primary Sound Driver", "", context))
        return kPlatDsOk;
    // The output device by name while the mix has one open.
    const std::string name = PlatAudioDeviceName();
    // Both names are held as copies during the callback, because a callback that releases the last
    // device makes PlatAudioRelease clear the originals.
    const std::string driver = PlatAudioDriverName();
    if (!name.empty()) {
        PlatDsGuid id = kMixOutputId;
        callback(&id, name.c_str(), driver.c_str(), context);
    }
    return kPlatDsOk;
}

// Maps the default playback alias to the mixer's output identifier. That identifier maps to
// itself, so resolving twice is harmless.
PlatDsResult DsGetDeviceId(const PlatDsGuid *alias, PlatDsGuid *device) {
    if (!alias || !device)
        return kPlatDsErrInvalidParam;
    if (*alias == kPlatDsDefaultPlayback || *alias == kMixOutputId) {
        *device = kMixOutputId;
        return kPlatDsOk;
    }
    return kPlatDsErrInvalidParam;
}

// One entry of the table that stands in for the library's exports. replaced, when not null, is
// handed out in place of own. Callers cast the pointer back, so both must have the signature
// expected under that name.
struct DsExport {
    const char *name;
    void *own;
    void *replaced;
};
DsExport g_dsExports[] = {
    {"DirectSoundCreate8", reinterpret_cast<void *>(&DsCreate8), nullptr},
    {"DirectSoundEnumerateA", reinterpret_cast<void *>(&DsEnumerate), nullptr},
    {"GetDeviceID", reinterpret_cast<void *>(&DsGetDeviceId), nullptr},
};
std::atomic<int> g_dsLoads{0};
std::atomic<bool> g_dsMissing{false};

// Compares without regard to ASCII case, so "DSOUND.DLL" matches "dsound.dll". The last comparison
// is true only if both strings ended together, which makes "dsound" differ.
bool DsSameLetters(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

}  // namespace

// The module's handle: its address is all a caller holds.
struct PlatDsModule {};
namespace {
PlatDsModule g_dsModule;
}  // namespace

PlatDsModule *PlatDsLoadLibrary(const char *name) {
    // The bare file name is expected; a name with a path in front does not match.
    if (!name || !DsSameLetters(name, "dsound.dll") || g_dsMissing)
        return nullptr;
    ++g_dsLoads;
    return &g_dsModule;
}

// Unlike the library's name, an export's name is compared with its case. An unknown name gives
// null.
void *PlatDsGetProcAddress(PlatDsModule *module, const char *name) {
    if (module != &g_dsModule || !name)
        return nullptr;
    for (const DsExport &e : g_dsExports)
        if (strcmp(e.name, name) == 0)
            return e.replaced ? e.replaced : e.own;
    return nullptr;
}

// Only the count goes down, and not below zero. Nothing is unloaded, so pointers already obtained
// stay valid.
void PlatDsFreeLibrary(PlatDsModule *module) {
    if (module == &g_dsModule && g_dsLoads > 0)
        --g_dsLoads;
}

// Reports that no version is known, whatever the name, and zeroes the outputs so that a caller
// ignoring the result still reads defined values.
bool PlatDsReadDriverVersion(const char *, uint32_t *versionMs, uint32_t *versionLs) {
    if (versionMs)
        *versionMs = 0;
    if (versionLs)
        *versionLs = 0;
    return false;
}

#if VD_TEST_BUILD
// A null proc brings back the face's own function. It affects later lookups only, not pointers
// already handed out.
void PlatDsSetExportForTest(const char *name, void *proc) {
    for (DsExport &e : g_dsExports)
        if (name && strcmp(e.name, name) == 0)
            e.replaced = proc;
}

void PlatDsSetMissingForTest(bool missing) {
    g_dsMissing = missing;
}

int PlatDsLoadCountForTest() {
    return g_dsLoads;
}

// Null for a primary buffer. The voice still belongs to the buffer and ends with it.
PlatMixVoice *PlatDsVoiceForTest(IDirectSoundBuffer8 *buffer) {
    return static_cast<CDsBuffer *>(buffer)->Voice();
}
#endif
