// The recording device of the sound tests: every operation is written down
// with its arguments, and voices are real reference-counted objects whose
// sample buffers are shared by their duplicates.
#include <algorithm>
#include <memory>

#include "Base/rtl/ExeBase.h"
#include "Engine/Sound/SndPriv.h"

#if VD_TEST_BUILD

namespace {

// Stands in for a real sound device in tests: device operations pass through Record, which notes
// the call and its arguments, and then change plain fields instead of making sound. A voice sits
// in m_voices from CreateSound or DuplicateSound until its last Release, and a voice and its
// duplicates hold one TestBuffer between them. Fields such as initResult, duplicateFails and
// playPosition steer what the operations return. The query methods, such as Volume and Bytes, read
// a voice without recording a call, and End plays the part of a sound that has run out.
struct TestBuffer {
    // Points at the device's m_buffers, so each buffer must be gone before the device's own
    // members are.
    uint32_t *liveCount;
    std::vector<uint8_t> bytes;
    ~TestBuffer() { --*liveCount; }
};

struct TestVoice : SndVoice {
    uint32_t serial = 0;
    // The creator holds the first reference, so one Release without an AddRef deletes the voice.
    uint32_t references = 1;
    std::shared_ptr<TestBuffer> buffer;
    SndWaveFormat format{};
    uint32_t flags = 0;
    bool playing = false;
    int32_t volume = 0;
    float pan = 0.0f;
    uint32_t frequency = 0;
};

// The cast checks nothing at run time: the voice must be one that this device made.
TestVoice *AsTest(SndVoice *voice) {
    ASSERTMSG(voice, "a device operation on no voice");
    return static_cast<TestVoice *>(voice);
}

// Does not assert, unlike the overload above; Serial tests for null itself, while the query
// methods need a real voice.
const TestVoice *AsTest(const SndVoice *voice) {
    return static_cast<const TestVoice *>(voice);
}

}  // namespace

SndTestDevice::SndTestDevice() = default;

// Voices still listed are deleted whatever their reference count. Their buffers go with them while
// m_buffers can still be counted down.
SndTestDevice::~SndTestDevice() {
    for (SndVoice *voice : m_voices)
        delete voice;
}

// The reference returned points into calls, so it holds only until the next Record, which may move
// the vector's storage. Callers fill in their arguments before recording anything else.
SndDevCall &SndTestDevice::Record(SndDevOp op, const SndVoice *voice) {
    static SndDevCall discarded;
    // A quiet operation still gets a record to write to, so callers need no test; it is reset each
    // time and never reaches calls.
    if (quiet[op])
        return discarded = SndDevCall{};
    calls.push_back(SndDevCall{});
    SndDevCall &call = calls.back();
    call.op = op;
    call.voice = Serial(voice);
    return call;
}

// Operations that were quiet when they ran are not in calls and so are not counted.
uint32_t SndTestDevice::Count(SndDevOp op) const {
    return static_cast<uint32_t>(std::count_if(calls.begin(), calls.end(), [op](const SndDevCall &c) { return c.op == op; }));
}

uint32_t SndTestDevice::Serial(const SndVoice *voice) const {
    return voice ? AsTest(voice)->serial : 0;
}

uint32_t SndTestDevice::LiveVoices() const {
    return static_cast<uint32_t>(m_voices.size());
}

// Counts sample buffers, not voices: one sound with two duplicates gives 3 live voices but 1 live
// buffer.
uint32_t SndTestDevice::LiveBuffers() const {
    return m_buffers;
}

// Only this clears playing: Update and StopLooping leave it set, so a test decides when a sound is
// over.
void SndTestDevice::End(SndVoice *voice) {
    AsTest(voice)->playing = false;
}

bool SndTestDevice::Playing(const SndVoice *voice) const {
    return AsTest(voice)->playing;
}

const std::vector<uint8_t> &SndTestDevice::Bytes(const SndVoice *voice) const {
    return AsTest(voice)->buffer->bytes;
}

bool SndTestDevice::Looping(const SndVoice *voice) const {
    return (AsTest(voice)->flags & (kSndLoop | kSndTimedLoop | kSndStreamed)) != 0;
}

int32_t SndTestDevice::Volume(const SndVoice *voice) const {
    return AsTest(voice)->volume;
}

float SndTestDevice::Pan(const SndVoice *voice) const {
    return AsTest(voice)->pan;
}

uint32_t SndTestDevice::Frequency(const SndVoice *voice) const {
    return AsTest(voice)->frequency;
}

void SndTestDevice::AddRef(SndVoice *voice) {
    Record(kSndOpAddRef, voice);
    ++AsTest(voice)->references;
}

// With null data the buffer stays zeroed at the given size, which is how a stream asks for a ring
// that it fills later through Lock.
SndVoice *SndTestDevice::CreateSound(uint32_t flags, const SndWaveFormat &format, uint32_t size, const void *data) {
    TestVoice *voice = new TestVoice;
    voice->serial = m_nextSerial++;
    voice->buffer = std::make_shared<TestBuffer>();
    voice->buffer->liveCount = &m_buffers;
    // Raised by hand here and lowered by the TestBuffer destructor, once the last voice sharing it
    // is gone.
    ++m_buffers;
    voice->buffer->bytes.assign(size, 0);
    if (data)
        std::copy_n(static_cast<const uint8_t *>(data), size, voice->buffer->bytes.begin());
    voice->format = format;
    voice->flags = flags;
    m_voices.push_back(voice);
    SndDevCall &call = Record(kSndOpCreateSound, voice);
    call.value = size;
    return voice;
}

void SndTestDevice::Shutdown() {
    Record(kSndOpShutdown, nullptr);
}

// The call carries the source's serial as voice and the copy's as value. A refused duplicate is
// still recorded, but without a value.
SndVoice *SndTestDevice::DuplicateSound(SndVoice *voice) {
    const TestVoice *source = AsTest(voice);
    SndDevCall &call = Record(kSndOpDuplicateSound, voice);
    if (duplicateFails)
        return nullptr;
    TestVoice *copy = new TestVoice;
    copy->serial = m_nextSerial++;
    // Shared, not copied: bytes written through Lock on one voice show in the other. Playing
    // state, volume, pan and frequency start afresh.
    copy->buffer = source->buffer;
    copy->format = source->format;
    copy->flags = source->flags;
    m_voices.push_back(copy);
    call.value = copy->serial;
    return copy;
}

bool SndTestDevice::HasFailed() {
    Record(kSndOpHasFailed, nullptr);
    return failed;
}

uint32_t SndTestDevice::GetHardwareVoicesInUse() {
    Record(kSndOpGetHardwareVoicesInUse, nullptr);
    return 0;
}

const char *SndTestDevice::GetDeviceName() {
    Record(kSndOpGetDeviceName, nullptr);
    return "Test Device";
}

uint32_t SndTestDevice::GetEaxLevel() {
    Record(kSndOpGetEaxLevel, nullptr);
    return eaxLevel;
}

uint32_t SndTestDevice::GetChannels2d() {
    Record(kSndOpGetChannels2d, nullptr);
    return channels2d;
}

uint32_t SndTestDevice::GetChannels3d() {
    Record(kSndOpGetChannels3d, nullptr);
    return channels3d;
}

// One position serves every voice, and it is stored even when the result is false.
bool SndTestDevice::GetPlayPosition(SndVoice *voice, uint32_t *position) {
    Record(kSndOpGetPlayPosition, voice);
    *position = playPosition;
    return !playPositionFails;
}

uint32_t SndTestDevice::GetSpeakerConfig() {
    Record(kSndOpGetSpeakerConfig, nullptr);
    return speakerConfig;
}

const char *SndTestDevice::GetVendorName() {
    Record(kSndOpGetVendorName, nullptr);
    return "Test Vendor";
}

bool SndTestDevice::Init() {
    Record(kSndOpInit, nullptr);
    return initResult;
}

bool SndTestDevice::Lock(SndVoice *voice, uint32_t offset, uint32_t size, void **first, uint32_t *firstSize,
                         void **second, uint32_t *secondSize) {
    SndDevCall &call = Record(kSndOpLock, voice);
    call.value = size;
    std::vector<uint8_t> &bytes = AsTest(voice)->buffer->bytes;
    const uint32_t total = static_cast<uint32_t>(bytes.size());
    // A region may wrap once but not exceed the whole buffer, so its two parts never overlap.
    if (!total || offset >= total || size > total)
        return false;
    // With 1,000 bytes in all, offset 900 and size 200, the first part is the 100 bytes at 900 and
    // the second the 100 bytes at the start.
    const uint32_t head = std::min(size, total - offset);
    *first = bytes.data() + offset;
    *firstSize = head;
    if (second && secondSize) {
        *second = head < size ? bytes.data() : nullptr;
        *secondSize = size - head;
    } else if (head < size) {
        // The region wraps but the caller gave nowhere to put the second part.
        return false;
    }
    return true;
}

void SndTestDevice::Play(const SndVoiceParams &params, const SndWaveFormat &format, SndVoice *voice) {
    SndDevCall &call = Record(kSndOpPlay, voice);
    lastPlayed = voice;
    call.value = params.flags;
    call.volume = params.finalVolume;
    call.numbers[0] = params.pan;
    call.numbers[1] = params.pitch;
    call.numbers[2] = params.distance;
    call.position = params.position;
    TestVoice *v = AsTest(voice);
    v->playing = true;
    // The voice keeps the volume clamped, while the recorded call keeps the value as it was
    // passed.
    v->volume = std::clamp(params.finalVolume, kSndSilentMb, 0);
    v->pan = (params.flags & kSndPanGiven) ? params.pan : 0.0f;
    // A pitch of 0.5 on a 44,100 Hz format gives 22,050; without the flag the pitch is ignored and
    // the format's own rate is used.
    v->frequency = (params.flags & kSndPitchGiven)
                       ? static_cast<uint32_t>(static_cast<float>(format.samplesPerSec) * params.pitch)
                       : format.samplesPerSec;
}

bool SndTestDevice::IsPlaying(SndVoice *voice) {
    Record(kSndOpIsPlaying, voice);
    return AsTest(voice)->playing;
}

void SndTestDevice::Release(SndVoice *voice) {
    Record(kSndOpRelease, voice);
    TestVoice *v = AsTest(voice);
    ASSERT(v->references > 0);
    if (--v->references)
        return;
    // Taken off the list before it is deleted, or the device's destructor would delete it again.
    m_voices.erase(std::find(m_voices.begin(), m_voices.end(), voice));
    delete v;
}

void SndTestDevice::SetMaxEaxLevel(uint32_t level) {
    Record(kSndOpSetMaxEaxLevel, nullptr).value = level;
}

void SndTestDevice::SetOption(uint32_t value) {
    Record(kSndOpSetOption, nullptr).value = value;
}

void SndTestDevice::SetSpeakerOverride(uint32_t value) {
    Record(kSndOpSetSpeakerOverride, nullptr).value = value;
}

void SndTestDevice::Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) {
    SndDevCall &call = Record(kSndOpSet3dSettings, nullptr);
    call.numbers[0] = rolloff;
    call.numbers[1] = minFactor;
    call.numbers[2] = maxFactor;
    call.numbers[3] = defaultDistance;
}

void SndTestDevice::ClearFailure() {
    Record(kSndOpClearFailure, nullptr);
    failed = false;
}

void SndTestDevice::StopLooping(SndVoice *voice) {
    Record(kSndOpStopLooping, voice);
    // Flags belong to each voice, so duplicates of this one go on looping.
    AsTest(voice)->flags &= ~(kSndLoop | kSndTimedLoop | kSndStreamed);
}

void SndTestDevice::Update() {
    Record(kSndOpUpdate, nullptr);
}

void SndTestDevice::SetFrequency(SndVoice *voice, uint32_t frequency) {
    Record(kSndOpSetFrequency, voice).value = frequency;
    AsTest(voice)->frequency = frequency;
}

void SndTestDevice::SetListener(const Vec3 &position, const Vec3 &facing) {
    SndDevCall &call = Record(kSndOpSetListener, nullptr);
    call.position = position;
    call.facing = facing;
}

void SndTestDevice::SetEnvironment(const SndEnvPreset &environment) {
    Record(kSndOpSetEnvironment, nullptr);
    // Kept apart from the call record, so the latest preset can be read even when the operation is
    // quiet.
    lastEnvironment = environment;
}

void SndTestDevice::SetPan(SndVoice *voice, float pan) {
    Record(kSndOpSetPan, voice).numbers[0] = pan;
    AsTest(voice)->pan = pan;
}

void SndTestDevice::SetPosition3d(SndVoice *voice, const Vec3 &position) {
    Record(kSndOpSetPosition3d, voice).position = position;
}

void SndTestDevice::SetVoiceEnvironment(SndVoice *voice, const SndVoiceEnv &environment) {
    Record(kSndOpSetVoiceEnvironment, voice);
    lastVoiceEnv = environment;
}

void SndTestDevice::SetVolume(SndVoice *voice, int32_t volume) {
    Record(kSndOpSetVolume, voice).volume = volume;
    AsTest(voice)->volume = std::clamp(volume, kSndSilentMb, 0);
}

void SndTestDevice::Unlock(SndVoice *voice, void *, uint32_t firstSize, void *, uint32_t secondSize) {
    // Lock handed out pointers into the buffer itself, so there is nothing to copy back; only the
    // total of both parts is noted.
    Record(kSndOpUnlock, voice).value = firstSize + secondSize;
}

#endif
