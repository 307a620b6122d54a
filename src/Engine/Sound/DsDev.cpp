// The buffer-face sound device: every voice is a secondary buffer of the
// platform's buffer-shaped face, bound at run time from its module. It alone
// applies listener and per-voice reverb properties, when the face reports
// them supported.
//
// Thread rules: the sound thread and the decode thread both call it; the
// face serialises its own calls, and the device's counters are atomic.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "Base/exe/EdReport.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"
#include "Platform/Audio/PlatDs.h"

namespace {

constexpr uint32_t kDsNameChars = 48;
// Bounds both the probing loop and its array of buffers, so a face that never refuses is reported
// as having 256 channels.
constexpr uint32_t kDsProbeLimit = 256;
// The starting value only; SetOption replaces it. DuplicateSound compares the count of live
// hardware voices with it.
constexpr uint32_t kDsHwCopyLimit = 256;

// Two channels of 16 bits make 4 bytes a frame, and 44100 x 4 = 176400 bytes a second. Change one
// of these and the others must follow.
constexpr PlatDsWaveFormat kDsPrimaryFormat = {1, 2, 44100, 176400, 4, 16, 0};
// One channel, since 3D buffers take mono data: 2 bytes a frame and 88200 bytes a second. The
// 16-byte probe buffers hold 8 such samples.
constexpr PlatDsWaveFormat kDsProbeFormat = {1, 1, 44100, 88200, 2, 16, 0};
// The 3D algorithm of hardware voices: all zero but byte 11.
constexpr PlatDsGuid kDsHardwareAlgorithm = {0, 0, 0, {0, 0, 0, 0xC0, 0, 0, 0, 0}};
// Given to 3D voices outside hardware when the quality setting is 2 or lower.
constexpr PlatDsGuid kDsNoVirtualization = {0xC241333F, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};

// Reverb property sets: the listener's and the voice's of each level 2..5,
// and the further sets that detection asks for.
constexpr PlatDsGuid kEax2Listener = {0x0306A6A8, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
constexpr PlatDsGuid kEax2Buffer = {0x0306A6A7, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
constexpr PlatDsGuid kEax3Listener = {0xA8FA6882, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
constexpr PlatDsGuid kEax3Buffer = {0xA8FA6881, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
constexpr PlatDsGuid kEax4Context = {0x1D4870AD, 0x0DEF, 0x43C0, {0xA4, 0x0C, 0x52, 0x36, 0x32, 0x29, 0x63, 0x42}};
constexpr PlatDsGuid kEax4Listener = {0xC4D79F1E, 0xF1AC, 0x436B, {0xA8, 0x1D, 0xA7, 0x38, 0xE7, 0x04, 0x54, 0x69}};
constexpr PlatDsGuid kEax4Slot1 = {0x08C00E96, 0x74BE, 0x4491, {0x93, 0xAA, 0xE8, 0xAD, 0x35, 0xA4, 0x91, 0x17}};
constexpr PlatDsGuid kEax4Slot2 = {0x1D433B88, 0xF0F6, 0x4637, {0x91, 0x9F, 0x60, 0xE7, 0xE0, 0x6B, 0x5E, 0xDD}};
constexpr PlatDsGuid kEax4Slot3 = {0xEFFF08EA, 0xC7D8, 0x44AB, {0x93, 0xAD, 0x6D, 0xBD, 0x5F, 0x91, 0x00, 0x64}};
constexpr PlatDsGuid kEax4Buffer = {0x1B86B823, 0x22DF, 0x4EAE, {0x8B, 0x3C, 0x12, 0x78, 0xCE, 0x54, 0x42, 0x27}};
constexpr PlatDsGuid kEax5Context = {0x57E13437, 0xB932, 0x4AB2, {0xB8, 0xBD, 0x52, 0x66, 0xC1, 0xA8, 0x87, 0xEE}};
constexpr PlatDsGuid kEax5Listener = {0x91F9590F, 0xC388, 0x407A, {0x84, 0xB0, 0x1B, 0xAE, 0x0E, 0xF7, 0x1A, 0xBC}};
constexpr PlatDsGuid kEax5Slot1 = {0x8F5F7ACA, 0x9608, 0x4965, {0x81, 0x37, 0x82, 0x13, 0xC7, 0xB9, 0xD9, 0xDE}};
constexpr PlatDsGuid kEax5Slot2 = {0x3C0F5252, 0x9834, 0x46F0, {0xA1, 0xD8, 0x5B, 0x95, 0xC4, 0xA0, 0x0A, 0x30}};
constexpr PlatDsGuid kEax5Slot3 = {0xE2EB0EAA, 0xE806, 0x45E7, {0x9F, 0x86, 0x06, 0xC1, 0x57, 0x1A, 0x6F, 0xA3}};
constexpr PlatDsGuid kEax5Buffer = {0x5EDF82F0, 0x24A7, 0x4F38, {0x8E, 0x64, 0x2F, 0x09, 0xCA, 0x05, 0xDE, 0xE1}};

// One question for the driver: the property with this id in this set must be both readable and
// writable.
struct EaxNeed {
    const PlatDsGuid *set;
    uint32_t id;
};
// needCount says how many of the six slots are filled. The rest hold null sets and must not be
// followed.
struct EaxLevelRow {
    uint32_t level;
    EaxNeed needs[6];
    uint32_t needCount;
};
// Tried from the top; a level is taken when every property it needs is
// supported and the maximum level is at least it.
const EaxLevelRow kEaxLevels[] = {
    {5,
     {{&kEax5Context, 1},
      {&kEax5Listener, 65537},
      {&kEax5Slot1, 65537},
      {&kEax5Slot2, 65537},
      {&kEax5Slot3, 65537},
      {&kEax5Buffer, 1}},
     6},
    {4,
     {{&kEax4Context, 1},
      {&kEax4Listener, 65537},
      {&kEax4Slot1, 65537},
      {&kEax4Slot2, 65537},
      {&kEax4Slot3, 65537},
      {&kEax4Buffer, 1}},
     6},
    {3, {{&kEax3Listener, 1}, {&kEax3Buffer, 1}}, 2},
    {2, {{&kEax2Listener, 1}, {&kEax2Buffer, 1}}, 2},
};

// Indexed by level, so the order is fixed and the table needs an entry for every level from 0 to
// 5.
const char *const kEaxNames[6] = {"None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5"};

// A property block as a list of words: a field of the source record
// (index >= 0) or a constant word.
struct EaxWord {
    // Negative marks a constant. Otherwise it is a word index into the source record, which the
    // builder does not check against the record's length.
    int8_t field;
    uint32_t constant;
};
// The blocks are arrays of words, so floats are written as their bit patterns: 0x40F00000 has
// exponent 129 and fraction 0.875, giving 1.875 x 4 = 7.5.
constexpr uint32_t kF7_5 = 0x40F00000u;   // 7.5f
constexpr uint32_t kF5000 = 0x459C4000u;  // 5000.0f
constexpr uint32_t kF250 = 0x437A0000u;   // 250.0f
constexpr uint32_t kF0_5 = 0x3F000000u;   // 0.5f
constexpr uint32_t kF1_5 = 0x3FC00000u;   // 1.5f
constexpr uint32_t kF1 = 0x3F800000u;     // 1.0f
constexpr EaxWord EaxConst(uint32_t word) { return EaxWord{-1, word}; }
constexpr EaxWord EaxField(int8_t field) { return EaxWord{field, 0}; }

// The listener record's fields (the environment file's order).
enum : int8_t {
    // Values are word positions. The two pan fields take three words each, which is why the
    // numbering jumps from 9 to 12 and from 18 to 21.
    kRoomEffect, kRoomEffectHF, kRoomEffectLF, kRoomRolloff, kDecayTime, kDecayHFRatio, kDecayLFRatio,
    kReflections, kReflectionsDelay, kReflectionsPan, kEchoTime = 12, kEchoDepth, kModulationTime,
    kModulationDepth, kReverb, kReverbDelay, kReverbPan, kDiffusion = 21, kAirAbsorptionHF
};
const EaxWord kListener2[] = {EaxField(kRoomEffect), EaxField(kRoomEffectHF), EaxField(kRoomRolloff),      EaxField(kDecayTime),
                                EaxField(kDecayHFRatio), EaxField(kReflections), EaxField(kReflectionsDelay), EaxField(kReverb),
                                EaxField(kReverbDelay),  EaxConst(0),            EaxConst(kF7_5),             EaxField(kDiffusion),
                                EaxField(kAirAbsorptionHF), EaxConst(0x20)};
// Shared by levels 3, 4 and 5, which differ only in the property set the block is sent to.
const EaxWord kListener3[] = {EaxConst(0),
                                EaxConst(kF7_5),
                                EaxField(kDiffusion),
                                EaxField(kRoomEffect),
                                EaxField(kRoomEffectHF),
                                EaxField(kRoomEffectLF),
                                EaxField(kDecayTime),
                                EaxField(kDecayHFRatio),
                                EaxField(kDecayLFRatio),
                                EaxField(kReflections),
                                EaxField(kReflectionsDelay),
                                EaxField(kReflectionsPan),
                                EaxField(kReflectionsPan + 1),
                                EaxField(kReflectionsPan + 2),
                                EaxField(kReverb),
                                EaxField(kReverbDelay),
                                EaxField(kReverbPan),
                                EaxField(kReverbPan + 1),
                                EaxField(kReverbPan + 2),
                                EaxField(kEchoTime),
                                EaxField(kEchoDepth),
                                EaxField(kModulationTime),
                                EaxField(kModulationDepth),
                                EaxField(kAirAbsorptionHF),
                                EaxConst(kF5000),
                                EaxConst(kF250),
                                EaxField(kRoomRolloff),
                                EaxConst(0x20)};
// The larger count is also the size of the block array in SetEnvironment; a longer table would
// write past its end.
static_assert(sizeof kListener2 / sizeof kListener2[0] == 14 && sizeof kListener3 / sizeof kListener3[0] == 28);
// A voice's reverb send record: fields p0..p11.
const EaxWord kVoice2[] = {EaxField(0), EaxField(1), EaxField(2), EaxField(3), EaxField(4), EaxField(5), EaxField(7), EaxField(8), EaxField(9), EaxConst(kF0_5), EaxConst(0), EaxConst(0), EaxConst(7)};
// Unlike the level 2 block, this one leaves out field 4 and passes on fields 10 and 11.
const EaxWord kVoice3[] = {EaxField(0), EaxField(1), EaxField(2),     EaxField(3), EaxField(5), EaxField(7), EaxField(8), EaxField(9), EaxConst(kF1_5), EaxConst(kF1),
                             EaxField(10), EaxField(11), EaxConst(0), EaxConst(0), EaxConst(0),    EaxConst(0),  EaxConst(kF1), EaxConst(7)};
// The same 18 words as at level 3, except that the second 1.0 has moved from index 16 to index 13.
const EaxWord kVoice4[] = {EaxField(0), EaxField(1), EaxField(2),     EaxField(3),   EaxField(5), EaxField(7), EaxField(8), EaxField(9), EaxConst(kF1_5), EaxConst(kF1),
                             EaxField(10), EaxField(11), EaxConst(0), EaxConst(kF1), EaxConst(0),   EaxConst(0), EaxConst(0), EaxConst(7)};
// The longest voice block with 19 words, which is the size of the array in SetVoiceEnvironment.
const EaxWord kVoice5[] = {EaxField(0), EaxField(1), EaxField(2),     EaxField(3),   EaxField(5), EaxField(7), EaxField(8), EaxField(9), EaxConst(kF1_5), EaxConst(kF1),
                             EaxField(10), EaxField(11), EaxConst(0), EaxConst(kF1), EaxConst(0),   EaxConst(0), EaxConst(0), EaxConst(23), EaxConst(0)};

struct EaxBlockRow {
    const PlatDsGuid *set;
    const EaxWord *words;
    uint32_t count;
};
template <size_t N>
constexpr EaxBlockRow EaxRow(const PlatDsGuid &set, const EaxWord (&words)[N]) {
    // The count is deduced from the array, so a table can gain or lose a word without a second
    // number to update.
    return EaxBlockRow{&set, words, N};
}
// By level 2..5.
const EaxBlockRow kListenerBlocks[4] = {EaxRow(kEax2Listener, kListener2), EaxRow(kEax3Listener, kListener3),
                                     EaxRow(kEax4Listener, kListener3), EaxRow(kEax5Listener, kListener3)};
// Indexed by level minus 2, so both users must first reject levels outside 2 to 5.
const EaxBlockRow kVoiceBlocks[4] = {EaxRow(kEax2Buffer, kVoice2), EaxRow(kEax3Buffer, kVoice3), EaxRow(kEax4Buffer, kVoice4),
                                  EaxRow(kEax5Buffer, kVoice5)};

// Returns the size in bytes, as the property call wants it: 14 words give 56 and 28 give 112. The
// caller's array must hold the whole row.
uint32_t BuildEaxBlock(const EaxBlockRow &row, const uint32_t *source, uint32_t *out) {
    for (uint32_t i = 0; i < row.count; ++i)
        out[i] = row.words[i].field >= 0 ? source[row.words[i].field] : row.words[i].constant;
    return row.count * 4;
}

// A voice is a secondary buffer; its references are the buffer's own.
struct DsVoice final : SndVoice {
    // Takes over the caller's reference to the buffer and adds none.
    explicit DsVoice(IDirectSoundBuffer8 *b) : buffer(b) {}
    IDirectSoundBuffer8 *buffer;
};

IDirectSoundBuffer8 *DsBufferOf(SndVoice *voice) {
    ASSERTMSG(voice, "a device operation on no voice");
    // The cast is unchecked, so a voice handed to this device must be one that it made.
    return static_cast<DsVoice *>(voice)->buffer;
}

// Clearing the pointer makes a second call harmless, so Shutdown may run again or after a partial
// start.
template <class T>
void DsReleaseInto(T *&object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

uint32_t DsHex(PlatDsResult result) {
    return static_cast<uint32_t>(result);
}

// Held as a pointer so that test builds can redirect the report.
void (*g_dsReportSink)(const char *title, const char *text) = EdReportAddSection;

// Hardware voices alive: streamed hardware voices and hardware copies.
std::atomic<uint32_t> DsHwCopyCount{0};

// Holds the face's objects and the settings applied to new voices. Init fills the object pointers
// and Shutdown releases them; most calls on a voice go straight to its buffer. Without a listener
// the 3D calls do nothing, and without a property set the listener's reverb does nothing.
class DsDevice final : public SndDevice {
public:
    // Adds to the buffer's own count, so each call needs a matching Release, and the voice record
    // lives until the last one.
    void AddRef(SndVoice *voice) override { DsBufferOf(voice)->AddRef(); }
    SndVoice *CreateSound(uint32_t flags, const SndWaveFormat &format, uint32_t size, const void *data) override;
    void Shutdown() override;
    SndVoice *DuplicateSound(SndVoice *voice) override;
    bool HasFailed() override { return m_failed; }
    uint32_t GetHardwareVoicesInUse() override { return DsHwCopyCount; }
    const char *GetDeviceName() override { return m_name; }
    uint32_t GetEaxLevel() override { return m_eaxInUse; }
    uint32_t GetChannels2d() override { return m_channels2d; }
    uint32_t GetChannels3d() override { return m_channels3d; }
    bool GetPlayPosition(SndVoice *voice, uint32_t *position) override;
    uint32_t GetSpeakerConfig() override { return m_speakerConfig; }
    const char *GetVendorName() override { return m_vendor; }
    bool Init() override;
    bool Lock(SndVoice *voice, uint32_t offset, uint32_t size, void **first, uint32_t *firstSize, void **second,
              uint32_t *secondSize) override;
    void Play(const SndVoiceParams &params, const SndWaveFormat &format, SndVoice *voice) override;
    bool IsPlaying(SndVoice *voice) override;
    void Release(SndVoice *voice) override;
    // Takes effect at the next Init, which is where the level is detected and capped; the level in
    // use does not change here.
    void SetMaxEaxLevel(uint32_t level) override { m_maxEax = level; }
    void SetOption(uint32_t value) override { m_hwCopyLimit = value; }
    // Read by Init only. Any value but zero makes it ask for stereo speakers.
    void SetSpeakerOverride(uint32_t value) override { m_speakerOverride = value; }
    void Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) override;
    void ClearFailure() override { m_failed = false; }
    // Playing a buffer again without the loop flag does not restart it: it runs on to its end and
    // stops there.
    void StopLooping(SndVoice *voice) override { DsBufferOf(voice)->Play(0, 0, 0); }
    void Update() override {}
    void SetFrequency(SndVoice *voice, uint32_t frequency) override { DsBufferOf(voice)->SetFrequency(frequency); }
    void SetListener(const Vec3 &position, const Vec3 &facing) override;
    void SetEnvironment(const SndEnvPreset &environment) override;
    void SetPan(SndVoice *voice, float pan) override;
    void SetPosition3d(SndVoice *voice, const Vec3 &position) override;
    void SetVoiceEnvironment(SndVoice *voice, const SndVoiceEnv &environment) override;
    void SetVolume(SndVoice *voice, int32_t volume) override;
    void Unlock(SndVoice *voice, void *first, uint32_t firstSize, void *second, uint32_t secondSize) override {
        DsBufferOf(voice)->Unlock(first, firstSize, second, secondSize);
    }

#if VD_TEST_BUILD
    // Back to the state of the process start.
    void ResetForTest() {
        // Goes first, since it releases the objects while their pointers are still set. The fields
        // after it are then put back to their initial values.
        Shutdown();
        m_failed = false;
        DsHwCopyCount = 0;
        m_hwCopyLimit = kDsHwCopyLimit;
        m_maxEax = 5;
        m_rawEax = m_eaxInUse = m_speakerConfig = m_speakerOverride = 0;
        m_minFactor = 0.15f;
        m_maxFactor = 15.0f;
        m_defaultDistance = 600.0f;
        m_rolloff = 1.0f;
        m_channels2d = m_channels3d = m_devices = 0;
        StrCopyA(m_name, "Unknown Device", kDsNameChars);
        StrCopyA(m_vendor, "Unknown Vendor", kDsNameChars);
        m_reported = false;
    }
#endif

private:
    bool InitSteps();
    PlatDsResult CreatePrimary(uint32_t flags);
    void ProbeChannels();
    void OpenPropertySet();
    void DetectEax();
    bool Supported(const PlatDsGuid &set, uint32_t id);
    void ReportInfo();
    static int32_t EnumCallback(PlatDsGuid *guid, const char *description, const char *module, void *context);
    IDirectSoundBuffer8 *CreateBuffer(PlatDsBufferDesc *desc);
    void Forget();
    // With the starting values, a voice that names no distance gets 600, hence a minimum of 0.15 x
    // 600 = 90 and a maximum of 15 x 600 = 9000.
    float Distance(const SndVoiceParams &params) const {
        return (params.flags & kSndDistanceGiven) ? params.distance : m_defaultDistance;
    }

    PlatDsModule *m_module = nullptr;
    IDirectSound8 *m_ds = nullptr;
    IDirectSoundBuffer8 *m_primary = nullptr;
    IDirectSound3DListener *m_listener = nullptr;
    IDirectSoundBuffer8 *m_queryBuffer = nullptr;
    IKsPropertySet *m_propertySet = nullptr;
    // Once the face has accepted only the short description this stays short, and every later
    // buffer is described with it.
    uint32_t m_descSize = kPlatDsDescSize;

    // Set when the face reports that its driver is gone or a listener update throws. It stays set
    // through later successes until ClearFailure is called.
    std::atomic<bool> m_failed{false};
    uint32_t m_hwCopyLimit = kDsHwCopyLimit;
    uint32_t m_maxEax = 5;
    // What the driver offers, as printed in the report; the level the device really uses is the
    // capped one in the next field.
    uint32_t m_rawEax = 0;
    uint32_t m_eaxInUse = 0;
    uint32_t m_speakerConfig = 0;
    uint32_t m_speakerOverride = 0;
    float m_minFactor = 0.15f;
    float m_maxFactor = 15.0f;
    float m_defaultDistance = 600.0f;
    float m_rolloff = 1.0f;
    uint32_t m_channels2d = 0;
    uint32_t m_channels3d = 0;
    char m_name[kDsNameChars] = "Unknown Device";
    char m_vendor[kDsNameChars] = "Unknown Vendor";
    uint32_t m_devices = 0;
    // Keeps the report to one per run: a later Init skips it once it has been delivered.
    bool m_reported = false;
    PlatDsGuid m_defaultId{};
    bool m_haveDefaultId = false;
    std::string m_report;
};

DsDevice &TheDsDevice() {
    static DsDevice *device = new DsDevice;  // never destroyed: the decode thread may call it at exit
    return *device;
}

// ---------------------------------------------------------------------------
// Start and stop
// ---------------------------------------------------------------------------
bool DsDevice::Init() {
    try {
        return InitSteps();
    } catch (...) {
        LogPrintf(2, "DirectSound initialization exception caught");
        // The pointers are dropped without a Release, so nothing more is called on objects whose
        // face has just thrown. The module stays loaded for the next Init.
        Forget();
        return false;
    }
}

// The order matters: the cooperative level comes before the buffers, the primary buffer before the
// listener, and the property set before the reverb detection. On a false return, whatever was
// already made stays in the members for Shutdown to release.
bool DsDevice::InitSteps() {
    m_devices = 0;
    // Voices from an earlier start may still be alive and are no longer counted; Release allows
    // for that when it lowers the count.
    DsHwCopyCount = 0;
    // The cooperative level is bound to a window, so there is nothing to start without one.
    if (!SndGetWindow())
        return false;
    if (!m_module)
        m_module = PlatDsLoadLibrary("dsound.dll");
    if (!m_module)
        return false;
    auto create = reinterpret_cast<PlatDsCreate8Proc>(PlatDsGetProcAddress(m_module, "DirectSoundCreate8"));
    if (!create || PlatDsFailed(create(nullptr, &m_ds, nullptr)) || !m_ds)
        return false;

    m_descSize = kPlatDsDescSize;
    PlatDsCaps caps{};
    caps.size = sizeof caps;
    m_ds->GetCaps(&caps);

    uint32_t config = 0;
    m_ds->GetSpeakerConfig(&config);
    // The low byte names the arrangement and the higher bits may carry the speaker angle, so they
    // are masked off. If the query fails, config is still 0 and the default case applies.
    switch (config & 0xFF) {
    case kPlatDsSpeakerQuad: m_speakerConfig = 1; break;
    case kPlatDsSpeakerSurround: m_speakerConfig = 2; break;
    case kPlatDsSpeaker51: m_speakerConfig = 3; break;
    case kPlatDsSpeaker71: m_speakerConfig = 4; break;
    default: m_speakerConfig = 0; break;
    }
    // Comes after the reading above, so GetSpeakerConfig still tells what was found and not the
    // forced stereo.
    if (m_speakerOverride)
        m_ds->SetSpeakerConfig(kPlatDsSpeakerStereo);

    bool priority = true;
    // Only the priority level may set the primary buffer's format. When it is refused, the device
    // runs at the normal level and the SetFormat further down is skipped.
    if (PlatDsFailed(m_ds->SetCooperativeLevel(SndGetWindow(), kPlatDsCoopPriority))) {
        priority = false;
        m_ds->SetCooperativeLevel(SndGetWindow(), kPlatDsCoopNormal);
    }

    // First with 3D control, which the listener needs. If only a plain primary buffer can be had,
    // or the listener is refused, the device still starts and m_listener stays null.
    if (!PlatDsFailed(CreatePrimary(kPlatDsbPrimary | kPlatDsbCtrl3d))) {
        void *listener = nullptr;
        if (!PlatDsFailed(m_primary->QueryInterface(PlatDsIface::Listener, &listener)) && listener) {
            m_listener = static_cast<IDirectSound3DListener *>(listener);
            // Deferred values wait for CommitDeferredSettings, which SetListener calls.
            m_listener->SetDistanceFactor(0.0254f, kPlatDs3dDeferred);
            m_listener->SetRolloffFactor(m_rolloff, kPlatDs3dDeferred);
        }
    } else if (PlatDsFailed(CreatePrimary(kPlatDsbPrimary))) {
        return false;
    }
    if (priority)
        m_primary->SetFormat(&kDsPrimaryFormat);
    // A primary buffer that plays all the time keeps the mixer running between sounds, so a new
    // voice does not have to start it again.
    m_primary->Play(0, 0, kPlatDsPlayLooping);

    // Channels are counted before OpenPropertySet, which holds on to a hardware buffer and would
    // take one from the count. DetectEax needs the property set, and the report needs the results
    // of all three.
    ProbeChannels();
    OpenPropertySet();
    DetectEax();
    if (!m_reported)
        ReportInfo();
    // Capped at 3 whatever the driver offers: raw 5 with a maximum of 5 gives 3, while the report
    // still names level 5.
    m_eaxInUse = std::min(std::min(m_rawEax, m_maxEax), 3u);
    return true;
}

// The primary buffer; a system that refuses the long description gets the
// short one, then and for every later buffer.
PlatDsResult DsDevice::CreatePrimary(uint32_t flags) {
    PlatDsBufferDesc desc{};
    desc.size = m_descSize;
    desc.flags = flags;
    PlatDsResult result = m_ds->CreateSoundBuffer(&desc, &m_primary, nullptr);
    // Retried only while the long size is in use; after a switch to the short one, a second
    // attempt would repeat the same request.
    if (PlatDsFailed(result) && m_descSize == kPlatDsDescSize) {
        desc.size = kPlatDsDescShortSize;
        result = m_ds->CreateSoundBuffer(&desc, &m_primary, nullptr);
        if (!PlatDsFailed(result))
            m_descSize = kPlatDsDescShortSize;
    }
    // Leaves no stray pointer, so that Shutdown does not release a buffer that was never made.
    if (PlatDsFailed(result))
        m_primary = nullptr;
    return result;
}

void DsDevice::ProbeChannels() {
    const uint32_t kinds[2] = {0x100B4, 0x100E4};  // 3D, then 2D with pan; both in hardware
    uint32_t *counts[2] = {&m_channels3d, &m_channels2d};
    for (int k = 0; k < 2; ++k) {
        // The buffers are all kept until the count is done. Released one by one, each would free
        // its channel for the next and the loop would run to its limit.
        IDirectSoundBuffer8 *probes[kDsProbeLimit] = {};
        uint32_t made = 0;
        PlatDsBufferDesc desc{m_descSize, kinds[k], 16, 0, &kDsProbeFormat, {}};
        while (made < kDsProbeLimit && !PlatDsFailed(m_ds->CreateSoundBuffer(&desc, &probes[made], nullptr)) &&
               probes[made])
            ++made;
        for (uint32_t i = 0; i < made; ++i)
            probes[i]->Release();
        *counts[k] = made;
    }
}

// Reverb properties are reached through a secondary buffer, here a small hardware 3D one that is
// kept as long as the set. On failure both pointers stay null, and DetectEax then reports level 0.
void DsDevice::OpenPropertySet() {
    PlatDsBufferDesc desc{m_descSize, kPlatDsbHardware | kPlatDsbCtrl3d, 16, 0, &kDsProbeFormat, {}};
    void *set = nullptr;
    if (PlatDsFailed(m_ds->CreateSoundBuffer(&desc, &m_queryBuffer, nullptr)) || !m_queryBuffer ||
        PlatDsFailed(m_queryBuffer->QueryInterface(PlatDsIface::PropertySet, &set)) || !set) {
        DsReleaseInto(m_queryBuffer);
        return;
    }
    m_propertySet = static_cast<IKsPropertySet *>(set);
}

bool DsDevice::Supported(const PlatDsGuid &set, uint32_t id) {
    uint32_t support = 0;
    // Both bits are required: a property that can only be read, or only be written, counts as
    // unsupported.
    return !PlatDsFailed(m_propertySet->QuerySupport(set, id, &support)) &&
           (support & (kPlatDsPropGet | kPlatDsPropSet)) == (kPlatDsPropGet | kPlatDsPropSet);
}

void DsDevice::DetectEax() {
    m_rawEax = 0;
    if (!m_ds || !m_propertySet)
        return;
    for (const EaxLevelRow &row : kEaxLevels) {
        // With a maximum of 3 the rows for 5 and 4 are passed over without asking the driver, and
        // the search begins at level 3.
        if (m_maxEax < row.level)
            continue;
        bool all = true;
        for (uint32_t i = 0; i < row.needCount && all; ++i)
            all = Supported(*row.needs[i].set, row.needs[i].id);
        if (all) {
            m_rawEax = row.level;
            return;
        }
    }
}

int32_t DsDevice::EnumCallback(PlatDsGuid *guid, const char *description, const char *module, void *context) {
    DsDevice *d = static_cast<DsDevice *>(context);
    // Returning 1 asks for the next device. The face lists its default device once more with a
    // null id, and this test keeps that entry out of the count.
    if (!guid || !description || !module)
        return 1;
    ++d->m_devices;
    // Every real device is counted, but only the default one gives its name and driver details to
    // the report.
    if (!d->m_haveDefaultId || !(*guid == d->m_defaultId))
        return 1;
    // The driver file's version: none on a platform without driver files.
    uint32_t versionMs = 0, versionLs = 0;
    PlatDsReadDriverVersion(module, &versionMs, &versionLs);
    char line[512];
    StrPrintfA(line, sizeof line,
               "Description  = %s\r\nModule       = %s\r\nVersion (MS) = 0x%08x\r\nVersion (LS) = 0x%08x\r\n",
               description, module, versionMs, versionLs);
    d->m_report += line;
    StrCopyA(d->m_name, description, kDsNameChars);
    return 1;
}

void DsDevice::ReportInfo() {
    StrCopyA(m_name, "Unknown Device", kDsNameChars);
    StrCopyA(m_vendor, "Unknown Vendor", kDsNameChars);
    m_report.clear();
    auto enumerate = reinterpret_cast<PlatDsEnumerateProc>(PlatDsGetProcAddress(m_module, "DirectSoundEnumerateA"));
    if (!enumerate)
        return;
    auto getId = reinterpret_cast<PlatDsGetDeviceIdProc>(PlatDsGetProcAddress(m_module, "GetDeviceID"));
    // Has to precede the enumeration, whose callback compares each id with this one. Without the
    // id no device matches and the name stays "Unknown Device".
    m_haveDefaultId = getId && !PlatDsFailed(getId(&kPlatDsDefaultPlayback, &m_defaultId));
    if (PlatDsFailed(enumerate(&DsDevice::EnumCallback, this)))
        return;
    char line[256];
    StrPrintfA(line, sizeof line, "3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice count = %i\r\n",
               m_channels3d, m_channels2d, kEaxNames[m_rawEax < 6 ? m_rawEax : 0], m_devices);
    // Added after the enumeration, because the device count in this line is only known then; the
    // default device's details already stand before it.
    m_report += line;
    g_dsReportSink("DirectSound Device Info", m_report.c_str());
    // Set only after delivery: the earlier returns leave it false, so the next Init tries to
    // report again.
    m_reported = true;
}

void DsDevice::Forget() {
    m_queryBuffer = nullptr;
    m_propertySet = nullptr;
    m_listener = nullptr;
    m_primary = nullptr;
    m_ds = nullptr;
}

// The objects go before the face that made them, and the module goes last, because each Release
// runs code inside it.
void DsDevice::Shutdown() {
    DsReleaseInto(m_queryBuffer);
    DsReleaseInto(m_propertySet);
    DsReleaseInto(m_listener);
    DsReleaseInto(m_primary);
    DsReleaseInto(m_ds);
    if (m_module) {
        PlatDsFreeLibrary(m_module);
        m_module = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Voices
// ---------------------------------------------------------------------------
IDirectSoundBuffer8 *DsDevice::CreateBuffer(PlatDsBufferDesc *desc) {
    IDirectSoundBuffer8 *first = nullptr;
    // Before Init or after Shutdown there is no face, and the request fails like any refused call
    // instead of going through a null pointer.
    PlatDsResult result = m_ds ? m_ds->CreateSoundBuffer(desc, &first, nullptr) : kPlatDsErrInvalidCall;
    void *eight = nullptr;
    if (!PlatDsFailed(result) && first) {
        result = first->QueryInterface(PlatDsIface::Buffer8, &eight);
        // The query added a reference of its own, so this one is dropped in either case. If the
        // query failed, this frees the buffer.
        first->Release();
    }
    if (PlatDsFailed(result) || !eight) {
        // Only a missing driver marks the whole device as failed; other errors cost just this
        // voice.
        if (result == kPlatDsErrNoDriver)
            m_failed = true;
        LogPrintf(2, "DsDevice::CreateSound() failed %#x", DsHex(result));
        return nullptr;
    }
    return static_cast<IDirectSoundBuffer8 *>(eight);
}

SndVoice *DsDevice::CreateSound(uint32_t flags, const SndWaveFormat &format, uint32_t size, const void *data) {
    PlatDsWaveFormat wave;
    // Copies the leading bytes as they stand, so the two format records must agree in layout over
    // that size.
    memcpy(&wave, &format, sizeof wave);
    // Global focus keeps the buffer audible while another window is in front. Volume control is
    // always requested, since Play sets a volume on every voice.
    PlatDsBufferDesc desc{m_descSize, kPlatDsbCtrlVolume | kPlatDsbGlobalFocus, size, 0, &wave, {}};
    bool hardware = false;
    if (flags & kSndStreamed) {
        desc.flags |= kPlatDsbPosition2;
        // Only streamed sounds can become hardware voices here, and only in mode 0; other sounds
        // start in software and may get hardware copies from DuplicateSound.
        if (SndGet3dMode() == 0) {
            desc.flags |= kPlatDsbHardware;
            desc.algorithm = kDsHardwareAlgorithm;
            hardware = true;
        } else {
            desc.flags |= kPlatDsbSoftware;
        }
    } else {
        desc.flags |= kPlatDsbSoftware;
    }
    // Controls must be requested when the buffer is made. Without this flag the SetFrequency call
    // in Play would be refused.
    if (flags & kSndPitchGiven)
        desc.flags |= kPlatDsbCtrlFrequency;
    // A buffer cannot have both 3D and pan control, so pan is considered only when 3D is not used.
    // Without a listener, a 3D sound that gives a pan falls back to it.
    if ((flags & kSnd3d) && m_listener) {
        desc.flags |= kPlatDsbCtrl3d | kPlatDsbMute3dAtMax;
        if (!hardware)
            desc.algorithm = SndGetQuality() <= 2 ? kDsNoVirtualization : kDsHardwareAlgorithm;
    } else if (flags & kSndPanGiven) {
        desc.flags |= kPlatDsbCtrlPan;
    }
    IDirectSoundBuffer8 *buffer = CreateBuffer(&desc);
    if (!buffer)
        return nullptr;
    // Without data the buffer is returned unfilled, for the caller to write through Lock and
    // Unlock.
    if (data) {
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        PlatDsResult result = buffer->Lock(0, size, &p1, &n1, &p2, &n2, 0);
        if (PlatDsFailed(result)) {
            LogPrintf(2, "DsDev::CreateSound() lock failed %#x", DsHex(result));
            buffer->Release();
            return nullptr;
        }
        // A lock of the whole buffer from offset 0 does not wrap, so the first part holds
        // everything. The smaller size guards the copy on both sides.
        memcpy(p1, data, n1 < size ? n1 : size);
        result = buffer->Unlock(p1, n1, p2, n2);
        if (PlatDsFailed(result))
            LogPrintf(0, "DsDev::CreateSound() unlock failed %#x", DsHex(result));
    }
    // Counted only once nothing can fail any more, so the error returns above need not undo it.
    if (hardware)
        ++DsHwCopyCount;
    return new DsVoice(buffer);
}

SndVoice *DsDevice::DuplicateSound(SndVoice *voice) {
    IDirectSoundBuffer8 *original = DsBufferOf(voice);
    PlatDsBufferCaps caps{sizeof caps, 0, 0, 0, 0};
    original->GetCaps(&caps);
    const uint32_t mode = SndGet3dMode();
    // Mode 0 wants hardware for every copy, mode 1 only for 3D sounds. Past the limit, mode 0
    // gives up with null below, while the other modes fall back to a duplicate made by the face.
    if ((mode == 0 || (mode == 1 && (caps.flags & kPlatDsbCtrl3d))) && DsHwCopyCount < m_hwCopyLimit) {
        PlatDsWaveFormat wave{};
        original->GetFormat(&wave, sizeof wave, nullptr);
        // Swaps the software flag for the hardware one and keeps the others, so the copy offers
        // the same volume, pan and pitch controls as its source.
        PlatDsBufferDesc desc{m_descSize, (caps.flags & ~kPlatDsbSoftware) | kPlatDsbHardware, caps.bufferBytes, 0,
                              &wave, {}};
        IDirectSoundBuffer8 *copy = CreateBuffer(&desc);
        if (!copy)
            return nullptr;
        void *to1 = nullptr, *to2 = nullptr, *from1 = nullptr, *from2 = nullptr;
        uint32_t toN1 = 0, toN2 = 0, fromN1 = 0, fromN2 = 0;
        PlatDsResult result = copy->Lock(0, caps.bufferBytes, &to1, &toN1, &to2, &toN2, 0);
        if (PlatDsFailed(result)) {
            LogPrintf(0, "DsDev::DsLock() failed %#x", DsHex(result));
            copy->Release();
            return nullptr;
        }
        result = original->Lock(0, caps.bufferBytes, &from1, &fromN1, &from2, &fromN2, 0);
        if (PlatDsFailed(result)) {
            LogPrintf(0, "DsDev::DsLock() failed %#x", DsHex(result));
            // The copy is already locked at this point, so it is unlocked before its release.
            copy->Unlock(to1, toN1, to2, toN2);
            copy->Release();
            return nullptr;
        }
        memcpy(to1, from1, toN1 < fromN1 ? toN1 : fromN1);
        result = copy->Unlock(to1, toN1, to2, toN2);
        if (PlatDsFailed(result))
            LogPrintf(0, "DsUnlock failed %#x", DsHex(result));
        result = original->Unlock(from1, fromN1, from2, fromN2);
        if (PlatDsFailed(result))
            LogPrintf(0, "DsUnlock failed %#x", DsHex(result));
        // Release lowers the count again, recognising the voice by its hardware flag.
        ++DsHwCopyCount;
        return new DsVoice(copy);
    }
    if (mode == 0)
        return nullptr;
    IDirectSoundBuffer8 *twin = nullptr;
    // A duplicate made by the face shares the sample memory with its source, so nothing is copied;
    // position, volume and play state are its own.
    PlatDsResult result = m_ds ? m_ds->DuplicateSoundBuffer(original, &twin) : kPlatDsErrInvalidCall;
    if (PlatDsFailed(result) || !twin) {
        if (result == kPlatDsErrNoDriver)
            m_failed = true;
        return nullptr;
    }
    void *eight = nullptr;
    result = twin->QueryInterface(PlatDsIface::Buffer8, &eight);
    twin->Release();
    if (PlatDsFailed(result) || !eight)
        return nullptr;
    return new DsVoice(static_cast<IDirectSoundBuffer8 *>(eight));
}

bool DsDevice::GetPlayPosition(SndVoice *voice, uint32_t *position) {
    uint32_t play = 0;
    // On failure the caller's variable is left untouched.
    if (PlatDsFailed(DsBufferOf(voice)->GetCurrentPosition(&play, nullptr)))
        return false;
    *position = play;
    return true;
}

bool DsDevice::Lock(SndVoice *voice, uint32_t offset, uint32_t size, void **first, uint32_t *firstSize,
                    void **second, uint32_t *secondSize) {
    IDirectSoundBuffer8 *buffer = DsBufferOf(voice);
    PlatDsResult result = buffer->Lock(offset, size, first, firstSize, second, secondSize, 0);
    // A lost buffer is restored and locked once more. Restoring brings back the memory but not the
    // sound in it, so the caller has to write the data again.
    if (result == kPlatDsErrBufferLost) {
        buffer->Restore();
        result = buffer->Lock(offset, size, first, firstSize, second, secondSize, 0);
    }
    return !PlatDsFailed(result);
}

void DsDevice::Play(const SndVoiceParams &params, const SndWaveFormat &format, SndVoice *voice) {
    IDirectSoundBuffer8 *buffer = DsBufferOf(voice);
    // Volume, pan, pitch and position are all set before the buffer starts, so it does not begin
    // with the values of an earlier play.
    SetVolume(voice, params.finalVolume);
    if (params.flags & kSndPanGiven)
        SetPan(voice, params.pan);
    if (params.flags & kSndPitchGiven) {
        // Truncated toward zero; a rate beyond the face's range is refused there.
        const double hz = std::fmin(std::fmax(double(format.samplesPerSec) * params.pitch, 0.0), 4.0e9);
        // 44100 at a pitch of 1.5 gives 66150. The cap of 4.0e9 is below 2^32, so the conversion
        // cannot overflow, and a pitch that is not a number ends up as 0.
        buffer->SetFrequency(static_cast<uint32_t>(hz == hz ? hz : 0.0));
    }
    void *three = nullptr;
    // All conditions must hold for 3D values to be set; otherwise the voice still plays, just
    // without them.
    if (!m_failed && (params.flags & kSnd3d) && m_listener &&
        !PlatDsFailed(buffer->QueryInterface(PlatDsIface::Buffer3d, &three)) && three) {
        IDirectSound3DBuffer *b3 = static_cast<IDirectSound3DBuffer *>(three);
        const float d = Distance(params);
        b3->SetMinDistance(m_minFactor * d, kPlatDs3dDeferred);
        b3->SetMaxDistance(m_maxFactor * d, kPlatDs3dDeferred);
        b3->SetPosition(params.position.x, params.position.y, params.position.z, kPlatDs3dDeferred);
        // Gives back only the reference from the query; the buffer stays alive through the voice.
        b3->Release();
    }
    // A stream's buffer plays round and round while new data is written into it, so it needs the
    // loop flag as much as a looping sound does.
    const bool looping = params.flags & (kSndLoop | kSndTimedLoop | kSndStreamed);
    if (buffer->Play(0, 0, looping ? kPlatDsPlayLooping : 0) == kPlatDsErrNoDriver)
        m_failed = true;
}

bool DsDevice::IsPlaying(SndVoice *voice) {
    uint32_t status = 0;
    const PlatDsResult result = DsBufferOf(voice)->GetStatus(&status);
    // A missing driver marks the device as failed. Any other error simply reads as not playing.
    if (result == kPlatDsErrNoDriver) {
        m_failed = true;
        return false;
    }
    return !PlatDsFailed(result) && (status & kPlatDsStatusPlaying);
}

void DsDevice::Release(SndVoice *voice) {
    IDirectSoundBuffer8 *buffer = DsBufferOf(voice);
    PlatDsBufferCaps caps{sizeof caps, 0, 0, 0, 0};
    // Read before the release, because after the last reference is gone the buffer can no longer
    // be asked whether it was in hardware.
    buffer->GetCaps(&caps);
    // The face returns the references that remain. While there are some, the voice record and the
    // count must stay.
    if (buffer->Release() != 0)
        return;
    // A voice made before the last Init reset the count must not take it
    // below zero.
    uint32_t count = DsHwCopyCount;
    // A failed exchange reloads count, so the loop retries with the value another thread left, and
    // it ends without a change once that value is 0.
    while ((caps.flags & kPlatDsbHardware) && count > 0 && !DsHwCopyCount.compare_exchange_weak(count, count - 1)) {
    }
    delete static_cast<DsVoice *>(voice);
}

void DsDevice::Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) {
    // The factors and the default distance apply to voices from their next Play on. The rolloff
    // changes at once when there is a listener, and otherwise waits in m_rolloff for Init.
    m_minFactor = minFactor;
    m_maxFactor = maxFactor;
    m_defaultDistance = defaultDistance;
    m_rolloff = rolloff;
    if (m_listener)
        m_listener->SetRolloffFactor(rolloff, kPlatDs3dImmediate);
}

void DsDevice::SetListener(const Vec3 &position, const Vec3 &facing) {
    if (!m_listener)
        return;
    try {
        m_listener->SetPosition(position.x, position.y, position.z, kPlatDs3dDeferred);
        // The first three values are the facing and the last three the top direction, which is the
        // same for every call.
        m_listener->SetOrientation(facing.x, facing.y, facing.z, 0.0f, 0.0f, -1.0f, kPlatDs3dDeferred);
        // Applies everything deferred so far in one step, including the voice positions set by
        // Play and SetPosition3d. Those wait until this call.
        m_listener->CommitDeferredSettings();
    } catch (...) {
        LogPrintf(2, "DsDevice::UpdateListener(): Unhandled exception in CommitDeferredSettings().");
        m_failed = true;
    }
}

void DsDevice::SetEnvironment(const SndEnvPreset &environment) {
    if (!m_listener || !m_propertySet || m_eaxInUse < 2 || m_eaxInUse > 5)
        return;
    const EaxBlockRow &row = kListenerBlocks[m_eaxInUse - 2];
    // Sized for the longest listener block, 28 words; a level 2 block fills only 14 of them.
    uint32_t block[28];
    const uint32_t bytes = BuildEaxBlock(row, environment.word, block);
    if (PlatDsFailed(m_propertySet->Set(*row.set, 1, nullptr, 0, block, bytes))) {
        // The driver refused its own reverb: no more reverb this run.
        DsReleaseInto(m_propertySet);
        DsReleaseInto(m_queryBuffer);
        // Also switches off SetVoiceEnvironment, which tests this level. An Init that detects the
        // reverb again sets it anew.
        m_eaxInUse = 0;
    }
}

void DsDevice::SetVoiceEnvironment(SndVoice *voice, const SndVoiceEnv &environment) {
    IDirectSoundBuffer8 *buffer = DsBufferOf(voice);
    if (m_eaxInUse < 2 || m_eaxInUse > 5)
        return;
    PlatDsBufferCaps caps{sizeof caps, 0, 0, 0, 0};
    buffer->GetCaps(&caps);
    // Both flags are needed: a software voice or one without 3D control is left as it is, with no
    // error reported.
    if ((caps.flags & (kPlatDsbCtrl3d | kPlatDsbHardware)) != (kPlatDsbCtrl3d | kPlatDsbHardware))
        return;
    void *set = nullptr;
    if (PlatDsFailed(buffer->QueryInterface(PlatDsIface::PropertySet, &set)) || !set)
        return;
    IKsPropertySet *properties = static_cast<IKsPropertySet *>(set);
    const EaxBlockRow &row = kVoiceBlocks[m_eaxInUse - 2];
    uint32_t block[19];
    const uint32_t bytes = BuildEaxBlock(row, environment.word, block);
    // The result is not looked at. A refusal here concerns this voice alone and leaves the reverb
    // level as it was.
    properties->Set(*row.set, 1, nullptr, 0, block, bytes);
    properties->Release();
}

void DsDevice::SetPan(SndVoice *voice, float pan) {
    // A pan that is not a number becomes 0, the centre. The clamp keeps the product within the
    // face's range of -10000 to 10000, so 0.25 becomes 2500.
    const float clamped = pan == pan ? std::fmin(std::fmax(pan, -1.0f), 1.0f) : 0.0f;
    DsBufferOf(voice)->SetPan(static_cast<int32_t>(clamped * 10000.0f));
}

void DsDevice::SetPosition3d(SndVoice *voice, const Vec3 &position) {
    void *three = nullptr;
    if (!m_listener || PlatDsFailed(DsBufferOf(voice)->QueryInterface(PlatDsIface::Buffer3d, &three)) || !three)
        return;
    IDirectSound3DBuffer *b3 = static_cast<IDirectSound3DBuffer *>(three);
    // Deferred like the position in Play, so a moved voice is heard at its new place after the
    // next SetListener.
    b3->SetPosition(position.x, position.y, position.z, kPlatDs3dDeferred);
    b3->Release();
}

// Callers rely on the interface's rule that a volume above full plays at
// full: clamped, never a failed precondition.
void DsDevice::SetVolume(SndVoice *voice, int32_t volume) {
    // Volumes are attenuations with 0 as full level, so anything positive is lowered to 0 and
    // anything below the silent level is raised to it.
    if (volume > 0)
        volume = 0;
    if (volume < kSndSilentMb)
        volume = kSndSilentMb;
    DsBufferOf(voice)->SetVolume(volume);
}

}  // namespace

// Returns the same device on every call and does not start it; the caller still has to run Init.
SndDevice *DsDevGet() {
    return &TheDsDevice();
}

#if VD_TEST_BUILD
void DsDevResetForTest() {
    TheDsDevice().ResetForTest();
    g_dsReportSink = EdReportAddSection;
}

void DsDevSetReportSinkForTest(void (*sink)(const char *title, const char *text)) {
    // A null sink restores the usual report instead of leaving a null pointer for ReportInfo to
    // call.
    g_dsReportSink = sink ? sink : EdReportAddSection;
}
#endif
