// The listener's surroundings and the sounds' loudness: the environment
// presets (a profile file, one preset per section) blended from the scripted
// sounds that chose one, each voice's own reverb send with its occlusion
// fade, and the level meter that measures PCM as it is decoded.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Profile.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"

// Turns the presets chosen by scripted sounds into one listener environment for the device, fills
// each voice's send record, and follows the loudness of decoded PCM. SndEnvLoadFile fills the
// preset list, sounds enter and leave the source list, and SndEnvUpdate blends the first sources
// and calls the device on a change. SndEnvUpdateFader renews the trace budget and the level cap
// that SndVoiceEnvUpdate then uses. The meter stands apart: Process fills a ring on the decode
// thread, Read follows it on the sound thread, and atomics are the only link between them.
const SndEnvField kSndEnvFields[kSndEnvFieldCount] = {
    {u"RoomEffect", 1, 0, -1000.0f, -10000.0f, 0.0f},
    {u"RoomEffectHF", 1, 0, -100.0f, -10000.0f, 0.0f},
    {u"RoomEffectLF", 1, 0, 0.0f, -10000.0f, 0.0f},
    {u"RoomRolloffFactor", 0, 0, 0.0f, 0.0f, 10.0f},
    {u"DecayTime", 0, 0, 1.49f, 0.1f, 20.1f},
    {u"DecayHFRatio", 0, 0, 0.83f, 0.1f, 2.0f},
    {u"DecayLFRatio", 0, 0, 1.0f, 0.1f, 2.0f},
    {u"Reflections", 1, 0, -2602.0f, -10000.0f, 1000.0f},
    {u"ReflectionsDelay", 0, 0, 0.007f, 0.0f, 0.3f},
    {u"ReflectionsPan", 0, 0, 0.0f, -1.0f, 1.0f},
    {u"ReflectionsPan", 0, 1, 0.0f, -1.0f, 1.0f},
    {u"ReflectionsPan", 0, 2, 0.0f, -1.0f, 1.0f},
    {u"EchoTime", 0, 0, 0.25f, 0.075f, 0.25f},
    {u"EchoDepth", 0, 0, 0.0f, 0.0f, 1.0f},
    {u"ModulationTime", 0, 0, 0.25f, 0.04f, 4.0f},
    {u"ModulationDepth", 0, 0, 0.0f, 0.0f, 1.0f},
    {u"Reverb", 1, 0, 200.0f, -10000.0f, 2000.0f},
    {u"ReverbDelay", 0, 0, 0.011f, 0.0f, 1.0f},
    {u"ReverbPan", 0, 0, 1.0f, -1.0f, 1.0f},
    {u"ReverbPan", 0, 1, 0.0f, -1.0f, 1.0f},
    {u"ReverbPan", 0, 2, 0.0f, -1.0f, 1.0f},
    {u"EnvironmentDiffusion", 0, 0, 0.0f, 0.0f, 1.0f},
    {u"AirAbsorptionHF", 0, 0, -5.0f, -100.0f, 0.0f},
};

namespace {

constexpr uint32_t kMaxSources = 4;
// Shared by all voices between two calls of SndEnvUpdateFader; a voice's first trace may exceed
// it.
constexpr uint32_t kOcclusionTestsPerUpdate = 3;
constexpr uint32_t kLineOfSightFlags = 0x1C;

// A voice record's field: its kind, default and range (unclamped: p6).
struct VoiceField {
    uint8_t isInt;
    uint8_t clamped;
    float def, min, max;
};
// Row i describes word i of SndVoiceEnv, so the order is fixed. SndVoiceEnvUpdate writes words 2
// and 3 (effect send) and word 8 (occlusion); the zero range of word 6 is not applied.
constexpr VoiceField kVoiceFields[12] = {
    {1, 1, 0.0f, -10000.0f, 1000.0f}, {1, 1, 0.0f, -10000.0f, 0.0f}, {1, 1, 0.0f, -10000.0f, 1000.0f},
    {1, 1, 0.0f, -10000.0f, 0.0f},    {0, 1, 0.0f, 0.0f, 10.0f},     {1, 1, 0.0f, -10000.0f, 0.0f},
    {0, 0, 1.5f, 0.0f, 0.0f},         {0, 1, 0.25f, 0.0f, 1.0f},     {1, 1, 0.0f, -10000.0f, 0.0f},
    {0, 1, 0.25f, 0.0f, 1.0f},        {1, 1, 0.0f, -10000.0f, 0.0f}, {0, 1, 1.0f, 0.0f, 1.0f},
};

// The records hold integers and floats in the same 32-bit words. These four helpers move the bits
// unchanged; an ordinary cast would convert the number instead.
uint32_t IntWord(int32_t v) {
    return std::bit_cast<uint32_t>(v);
}
uint32_t FloatWord(float v) {
    return std::bit_cast<uint32_t>(v);
}
int32_t AsInt(uint32_t w) {
    return std::bit_cast<int32_t>(w);
}
float AsFloat(uint32_t w) {
    return std::bit_cast<float>(w);
}

// A value into [lo, hi]; NaN becomes lo.
double ClampValue(double v, double lo, double hi) {
    // The test is negated because every comparison with NaN is false: v < lo would let NaN through
    // to the result.
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

struct Environments {
    std::vector<SndEnvPreset> presets;
    // The link lives inside each sound, so the list owns nothing and a sound has to leave it
    // before it is deleted.
    CList<CSoundImp> sources{SndInstanceEnvLinkOffset()};
    SndEnvPreset current{};
    SndLevelFade level;
    uint32_t testsThisUpdate = 0;
    const SndMapQueries *map = nullptr;
};
Environments &E() {
    static Environments *environments = new Environments;  // never destroyed: read at exit
    return *environments;
}

SndEnvPreset DefaultPreset() {
    SndEnvPreset preset{};
    for (uint32_t i = 0; i < kSndEnvFieldCount; ++i) {
        const SndEnvField &f = kSndEnvFields[i];
        // The defaults of the integer rows are whole numbers, so the cast loses nothing.
        preset.word[i] = f.isInt ? IntWord(static_cast<int32_t>(f.def)) : FloatWord(f.def);
    }
    return preset;
}

SndEnvPreset ResetPreset() {
    SndEnvPreset preset = DefaultPreset();
    // Words 0 to 2 are RoomEffect, RoomEffectHF and RoomEffectLF. The first goes to its minimum,
    // -100 dB, and the other two to 0, no further cut.
    preset.word[0] = IntWord(-10000);
    preset.word[1] = IntWord(0);
    preset.word[2] = IntWord(0);
    return preset;
}

}  // namespace

// The level every voice's occlusion is limited to (script opcode 42).
static SndLevelFade &SndEnvLevel() {
    return E().level;
}

// ---------------------------------------------------------------------------
// Presets and the listener environment
// ---------------------------------------------------------------------------
bool SndEnvLoadFile(const char16_t *name) {
    Environments &e = E();
    // Comes before the name is checked, so that a call without a usable file also ends any running
    // fade and puts the level back to 0, full.
    SndEnvLevel() = SndLevelFade{};
    SndEnvLevel().startTime = SndEnvLevel().endTime = SndGetTime();
    if (!name || !name[0])
        return false;
    HProfile profile = ProfileCreate();
    if (!ProfileLoad(profile, name)) {
        char16_t buffer[16];
        LogPrintf(2, "Sound: Failed to load eax init file %S", SndFileNameShown(name, buffer));
        HandleClose(HandleOf(profile));
        return false;
    }
    bool any = false;
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const char16_t *section = ProfileSectionEnumNext(sections)) {
        SndEnvPreset preset{};
        for (uint32_t i = 0; i < kSndEnvFieldCount; ++i) {
            const SndEnvField &f = kSndEnvFields[i];
            // A key the section lacks falls back to the table's default. Values are stored as
            // read; the ranges are applied later, in SndEnvBlend.
            preset.word[i] = f.isInt ? IntWord(ProfileGetInt(profile, section, f.key, int32_t(f.def), f.element))
                                     : FloatWord(ProfileGetFloat(profile, section, f.key, f.def, f.element));
        }
        // Appended in section order, and that position is the index a sound chooses. A second load
        // without SndEnvFreePresets continues the numbering.
        e.presets.push_back(preset);
        any = true;
    }
    HandleClose(HandleOf(sections));
    HandleClose(HandleOf(profile));
    return any;
}

void SndEnvFreePresets() {
    Environments &e = E();
    e.presets.clear();
    e.presets.shrink_to_fit();
    // Unlinks the sounds without deleting them, so no source is left choosing from the emptied
    // list.
    while (CSoundImp *first = ListFirst(&e.sources))
        ListUnlink(&e.sources, first);
    // Changes the stored copy only; SndEnvReset is the one that also passes it to the device.
    e.current = ResetPreset();
}

uint32_t SndEnvPresetCount() {
    return static_cast<uint32_t>(E().presets.size());
}

const SndEnvPreset &SndEnvCurrent() {
    return E().current;
}

void SndEnvReset() {
    E().current = ResetPreset();
    SndGetDevice()->SetEnvironment(E().current);
}

void SndEnvAddSource(CSoundImp *sound) {
    Environments &e = E();
    // Unlinking first moves a sound that is already listed to the end instead of linking it twice.
    ListUnlink(&e.sources, sound);
    ListPushBack(&e.sources, sound);
}

void SndEnvRemoveSource(CSoundImp *sound) {
    ListUnlink(&E().sources, sound);
}

// The weighted sum of the presets over the minimum row, clamped to the
// ranges. Integer shares are truncated toward zero one by one.
static SndEnvPreset SndEnvBlend(const SndEnvPreset *const *presets, const double *weights, uint32_t count) {
    SndEnvPreset result{};
    for (uint32_t i = 0; i < kSndEnvFieldCount; ++i) {
        const SndEnvField &f = kSndEnvFields[i];
        if (f.isInt) {
            // Sums how far each preset lies above the minimum, so a faint source adds little.
            // RoomEffect -1000 at weight 0.5 gives -10000 + 4500 = -5500. Weights are not
            // normalised: two such sources at weight 1 reach 8000 and are clamped to 0. 64 bits
            // are needed because file values are unclamped and their distance from the minimum may
            // not fit in 32.
            int64_t sum = static_cast<int64_t>(f.min);
            for (uint32_t s = 0; s < count; ++s)
                sum += static_cast<int64_t>(std::trunc(double(int64_t(AsInt(presets[s]->word[i])) - int64_t(f.min)) *
                                                       weights[s]));
            result.word[i] = IntWord(static_cast<int32_t>(ClampValue(double(sum), f.min, f.max)));
        } else {
            double sum = f.min;
            for (uint32_t s = 0; s < count; ++s)
                sum += (double(AsFloat(presets[s]->word[i])) - double(f.min)) * weights[s];
            result.word[i] = FloatWord(static_cast<float>(ClampValue(sum, f.min, f.max)));
        }
    }
    return result;
}

namespace {

// Blends the presets of up to four sources {preset index, volume}.
void BlendSources(const std::pair<int32_t, int32_t> *sources, uint32_t taken) {
    Environments &e = E();
    const SndEnvPreset *chosen[kMaxSources];
    double weights[kMaxSources];
    uint32_t count = 0;
    for (uint32_t n = 0; n < taken && n < kMaxSources; ++n) {
        // A preset the file does not have is ignored: the source adds nothing.
        const int32_t index = sources[n].first;
        // The sign is tested before the cast, which would turn a negative index into a huge one.
        if (index < 0 || uint32_t(index) >= e.presets.size())
            continue;
        chosen[count] = &e.presets[index];
        // Hundredths of a decibel to a linear factor: volume 0 weighs 1, -2000 weighs 10^-1 = 0.1.
        weights[count] = std::pow(10.0, double(sources[n].second) / 2000.0);
        ++count;
    }
    // With no usable preset the environment stays as it was rather than falling to the minimum
    // row.
    if (!count)
        return;
    const SndEnvPreset result = SndEnvBlend(chosen, weights, count);
    // The record is 23 four-byte words without padding, so comparing bytes is exact and an
    // unchanged blend costs no device call.
    if (memcmp(&result, &e.current, sizeof result) == 0)
        return;
    // Stored even while effects are off, so SndEnvCurrent still gives the latest blend.
    e.current = result;
    if (SndGetEnvironmentEffects())
        SndGetDevice()->SetEnvironment(e.current);
}

}  // namespace

void SndEnvUpdate() {
    Environments &e = E();
    if (e.presets.empty() || ListIsEmpty(&e.sources))
        return;
    std::pair<int32_t, int32_t> sources[kMaxSources];
    uint32_t taken = 0;
    // New sources join at the end, so the four listed longest win. One with an unknown preset
    // still uses up a place.
    for (CSoundImp *s = ListFirst(&e.sources); s && taken < kMaxSources; s = ListNext(&e.sources, s))
        sources[taken++] = {SndInstanceEnvPreset(s), SndInstanceVolume(s)};
    BlendSources(sources, taken);
}

#if VD_TEST_BUILD
void SndEnvBlendForTest(const std::vector<std::pair<int32_t, int32_t>> &sources) {
    if (!E().presets.empty())
        BlendSources(sources.data(), static_cast<uint32_t>(sources.size()));
}
#endif

void SndEnvFadeLevel(uint32_t ms, float level) {
    // A NaN level becomes 0. The fade starts from the value last computed, so one begun in the
    // middle of another continues without a jump.
    SndEnvLevel().Start(SndGetTime(), ms, static_cast<float>(ClampValue(level, 0.0, 1.0)));
}

void SndEnvUpdateFader() {
    SndLevelFade &fade = SndEnvLevel();
    // Done before the early return, because the budget must be renewed even when no fade is
    // running.
    E().testsThisUpdate = 0;
    if (!fade.dirty)
        return;
    const uint32_t now = SndGetTime();
    // The signed difference survives a wrap of the 32-bit clock: end 5 and now 0xFFFFFFFB give 10
    // ms to go.
    const int32_t toEnd = static_cast<int32_t>(fade.endTime - now);
    const int32_t span = static_cast<int32_t>(fade.endTime - fade.startTime);
    // The level moves linearly and is converted afterwards: from 1 to 0.5 over 1000 ms, 250 ms in
    // gives 0.875. A zero span skips the division and takes the target at once.
    if (toEnd >= 0 && span > 0) {
        const double t = double(now - fade.startTime) / double(span);
        fade.value = SndVolumeToMb(static_cast<float>(ClampValue(fade.start + t * (fade.target - fade.start), 0, 1)));
    } else {
        fade.value = SndVolumeToMb(fade.target);
        // Cleared only here, one call after the end time at the earliest for a timed fade that is
        // stepped exactly at its end.
        fade.dirty = 0;
    }
}

void SndSetMapQueries(const SndMapQueries *queries) {
    // Only the pointer is kept, so the table must live until another one or null replaces it.
    E().map = queries;
}

// ---------------------------------------------------------------------------
// A voice's own environment
// ---------------------------------------------------------------------------
void SndVoiceEnvInit(SndVoiceEnv *record) {
    for (uint32_t i = 0; i < 12; ++i) {
        const VoiceField &f = kVoiceFields[i];
        record->word[i] = f.isInt ? IntWord(static_cast<int32_t>(f.def)) : FloatWord(f.def);
    }
}

static void SndVoiceEnvClamp(SndVoiceEnv *record) {
    for (uint32_t i = 0; i < 12; ++i) {
        const VoiceField &f = kVoiceFields[i];
        if (!f.clamped)
            continue;
        record->word[i] = f.isInt ? IntWord(static_cast<int32_t>(ClampValue(AsInt(record->word[i]), f.min, f.max)))
                                  : FloatWord(static_cast<float>(ClampValue(AsFloat(record->word[i]), f.min, f.max)));
    }
}

void SndVoiceEnvUpdate(const Vec3 &position, int32_t effects, SndVoiceEnv *record, float *occlusionTarget,
                       float *nextTestTime) {
    Environments &e = E();
    const bool effectsOn = SndGetEnvironmentEffects() != 0;
    record->word[2] = record->word[3] = IntWord(effectsOn ? effects : kSndSilentMb);
    // The occlusion has no variable of its own: the last value is read back from word 8, already
    // limited by the environment level.
    const float current = SndMbToVolume(std::clamp(AsInt(record->word[8]), kSndSilentMb, 0));
    // Zero means that no trace has been made for this voice yet. It must be read here, before a
    // trace overwrites the time.
    const bool first = *nextTestTime == 0.0f;
    const float now = SndGetTimeSeconds();
    if (now > *nextTestTime) {
        Vec3 listener = SndGetListenerPosition();
        // Lowers a local copy; both the distance and the trace start 120 units below the listener
        // position.
        listener.z -= 120.0f;
        const float dx = position.x - listener.x, dy = position.y - listener.y, dz = position.z - listener.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        *occlusionTarget = 1.0f;
        const bool mapLoaded = e.map && e.map->isLoaded && e.map->isLoaded();
        // 57600 is 240 squared: nearer voices are not traced. A voice that finds the budget spent
        // keeps its test time and so asks again at the next update.
        if (mapLoaded && effectsOn && d2 > 57600.0f && SndGetQuality() > 2 &&
            (e.testsThisUpdate < kOcclusionTestsPerUpdate || first)) {
            float fraction = 1.0f;
            const bool hit = e.map->lineOfSight && e.map->lineOfSight(listener, position, kLineOfSightFlags, &fraction);
            // A hit in the last quarter of the line does not count as blocked.
            const bool blocked = hit && fraction < 0.75f;
            *nextTestTime = now + static_cast<float>(1500 + RandomGetInt(0, 500)) * 0.001f;
            ++e.testsThisUpdate;
            if (blocked) {
                // The share reaches 1 at about 5995 units, so the target falls from 0.4 to 0.2
                // with distance. At 3000 units the share is 0.25 and the target 0.35.
                const float share = d2 * 2.7822294e-8f;
                *occlusionTarget = share > 0.0f ? 0.4f - 0.2f * std::min(share, 1.0f) : 0.4f;
            }
        }
    }
    float next = *occlusionTarget;
    // An untraced voice takes its target at once. Later changes move by 0.5 per second, so 1 to
    // 0.4 takes 1.2 s, and min and max stop the step at the target.
    if (!first) {
        const float step = SndGetElapsedSeconds() * 0.5f;
        next = current < *occlusionTarget ? std::min(current + step, *occlusionTarget)
                                          : std::max(current - step, *occlusionTarget);
    }
    next = static_cast<float>(ClampValue(next, 0.0, 1.0));
    record->word[8] = IntWord(std::min(SndVolumeToMb(next), SndEnvLevel().value));
    // Needed last, since one send value goes into two words with different ranges: effects of 500
    // stay 500 in word 2 but become 0 in word 3.
    SndVoiceEnvClamp(record);
}

// ---------------------------------------------------------------------------
// The level meter
// ---------------------------------------------------------------------------
void SndPcmFilter::Init(const SndWaveFormat &waveFormat, uint32_t entries, uint32_t clock) {
    format = waveFormat;
    capacity = entries;
    elapsed = clock;
}

namespace {

constexpr uint32_t kFirstRead = 200;

// A ring of smoothed levels with one writer and one reader. Process adds an entry per window of
// samples; Read returns the entry at its own index, then advances by elapsed entries.
class SndLevelMeter final : public SndPcmFilter {
public:
    void Init(const SndWaveFormat &waveFormat, uint32_t entries, uint32_t clock) override {
        // The streams of one sound share its meter and each initialises it
        // on the decode thread: the same table is kept, so that a reader on
        // the sound thread never sees it move.
        const bool same = m_ready.load(std::memory_order_acquire) && entries == capacity &&
                          memcmp(&waveFormat, &format, sizeof format) == 0;
        // Must follow the comparison above, because it overwrites the format and capacity being
        // compared.
        SndPcmFilter::Init(waveFormat, entries, clock);
        if (!same)
            m_table.assign(entries, 0.0f);
        m_read.store(ReadStart(), std::memory_order_relaxed);
        m_write.store(0, std::memory_order_relaxed);
        // The number of 16-bit values per entry: 44100 gives 44.
        m_window = waveFormat.samplesPerSec / 1000u;
        m_counted = 0;
        m_peak = 0.0f;
        m_level.store(0.0f, std::memory_order_relaxed);
        m_rate = 0.0f;
        m_ready.store(0, std::memory_order_release);
    }
    void Process(const void *pcm, uint32_t bytes) override {
        const uint8_t *samples = static_cast<const uint8_t *>(pcm);
        const uint32_t count = bytes / 2;
        float level = m_level.load(std::memory_order_relaxed);
        uint32_t write = m_write.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < count; ++i) {
            // Tested before the value is counted, so a window filled by the last value of one call
            // is closed by the next call. Count and peak carry over between calls.
            if (m_counted >= m_window) {
                // Full scale, 32768, maps to 0.9.
                const float target = m_peak * 2.746582e-05f;
                // The rate acts as a speed and only its change is limited, more tightly downward
                // than upward. From rest with a loud peak the level goes 0.00009, then 0.00027, as
                // the rate grows to 0.00018.
                const float change = std::clamp(target - level - m_rate, -0.00004f, 0.00009f);
                m_rate += change;
                level += m_rate;
                if (level < 0.0f) {
                    level = 0.0f;
                    // Without this the level would keep pushing against the bound and react late
                    // when the peak turns.
                    m_rate = 0.0f;
                } else if (level > 0.4f) {
                    level = 0.4f;
                    m_rate = 0.0f;
                }
                if (capacity) {
                    m_table[write] = level;
                    write = (write + 1) % capacity;
                    // Published after the entry is written; the release pairs with the acquire in
                    // Read, which therefore sees the entry behind the index.
                    m_write.store(write, std::memory_order_release);
                }
                m_counted = 0;
                m_peak = 0.0f;
            }
            const int16_t value = static_cast<int16_t>(samples[2 * i] | (samples[2 * i + 1] << 8));
            m_peak = std::max(m_peak, std::fabs(static_cast<float>(value)));
            ++m_counted;
        }
        m_level.store(level, std::memory_order_relaxed);
        m_ready.store(1, std::memory_order_release);
    }
    void Read(float *out) override {
        // With elapsed 0, no table, or no PCM processed since Init, the latest level is returned
        // instead of a ring entry.
        if (elapsed != 0 && m_ready.load(std::memory_order_acquire) && capacity) {
            const uint32_t read = m_read.load(std::memory_order_relaxed);
            const uint32_t write = m_write.load(std::memory_order_acquire);
            // The reader has caught up with the writer: silence is reported and the index stays.
            if (read == write) {
                *out = 0.0f;
                return;
            }
            *out = m_table[read];
            // Adding capacity first keeps the unsigned difference from wrapping: capacity 1000,
            // write 10, read 990 give 20 ahead. With 16 elapsed the reader moves to 6, and min
            // keeps it from passing the writer.
            const uint32_t ahead = (write + capacity - read) % capacity;
            m_read.store((read + std::min(elapsed, ahead)) % capacity, std::memory_order_relaxed);
            return;
        }
        *out = m_level.load(std::memory_order_relaxed);
    }
    void Reset() override { m_read.store(ReadStart(), std::memory_order_relaxed); }

private:
    // Reading starts 200 entries in; a table that short starts where 200
    // falls modulo its size, so that no read leaves the table.
    uint32_t ReadStart() const { return capacity ? kFirstRead % capacity : 0; }

    std::vector<float> m_table;
    std::atomic<uint32_t> m_read{0};
    std::atomic<uint32_t> m_write{0};
    uint32_t m_window = 0;
    uint32_t m_counted = 0;
    float m_peak = 0.0f;
    std::atomic<float> m_level{0.0f};
    float m_rate = 0.0f;
    std::atomic<uint32_t> m_ready{0};
};

// The chain must not be null. Its reference count is kept on this last filter, so adding and
// releasing both walk here first.
SndPcmFilter *Last(SndPcmFilter *chain) {
    while (chain->next)
        chain = chain->next;
    return chain;
}

}  // namespace

SndPcmFilter *SndLevelMeterCreate(SndPcmFilter *chain) {
    ASSERTMSG(!chain, "a level meter cannot join a filter chain");
    if (chain)
        return nullptr;
    SndPcmFilter *meter = new SndLevelMeter;
    // This first reference belongs to the caller, who gives it back with SndFilterRelease.
    meter->refs.store(1, std::memory_order_relaxed);
    return meter;
}

void SndFilterInitAll(SndPcmFilter *chain, const SndWaveFormat &format, uint32_t capacity, uint32_t clock) {
    for (SndPcmFilter *f = chain; f; f = f->next)
        f->Init(format, capacity, clock);
}

void SndFilterProcessAll(SndPcmFilter *chain, const void *samples, uint32_t bytes) {
    for (SndPcmFilter *f = chain; f; f = f->next)
        f->Process(samples, bytes);
}

void SndFilterResetAll(SndPcmFilter *chain) {
    for (SndPcmFilter *f = chain; f; f = f->next)
        f->Reset();
}

void SndFilterSetElapsed(SndPcmFilter *chain, uint32_t ms) {
    // Sets how many ring entries the next Read moves on; 0 makes it report the latest level.
    for (SndPcmFilter *f = chain; f; f = f->next)
        f->elapsed = ms;
}

void SndFilterAddRef(SndPcmFilter *chain) {
    // Relaxed order is enough, as the caller must already hold a reference that keeps the chain
    // alive.
    Last(chain)->refs.fetch_add(1, std::memory_order_relaxed);
}

void SndFilterRelease(SndPcmFilter *chain) {
    SndPcmFilter *last = Last(chain);
    ASSERT(last->refs.load() > 0);
    // Only the thread that drops the last reference goes on; acquire-release makes the other
    // owners' earlier writes visible to it before it deletes.
    if (last->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    while (chain) {
        // Read before the delete, which ends the filter that holds the link.
        SndPcmFilter *next = chain->next;
        delete chain;
        chain = next;
    }
}
