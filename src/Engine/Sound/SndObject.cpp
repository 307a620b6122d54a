// Sound objects on the null device: silent, but each keeps what it was told,
// and every call is written to the call record the sound tests read.
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"

#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"

namespace {

constexpr HandleAccessKey kSoundKey = HandleKey("snd");
// The two masks differ by 0x1C00: SndPlay refuses those bits and SndPlayAt accepts them.
constexpr uint32_t kPlayRefused = 0xF0001F80u;
constexpr uint32_t kPlayAtRefused = 0xF0000380u;
// Outside both refusal masks, so callers of either play function may pass it.
constexpr uint32_t kFlagNoHandle = 0x40;

struct SoundVar {
    uint32_t id;
    int32_t value;
};

class CSound : public CHandleObject {
public:
    explicit CSound(uint32_t number) : serial(number) {}
    ~CSound() override;

    uint32_t serial;
    // Set by SndStop. The object itself lives on until its handle is closed, so calls on an ended
    // sound still find it.
    uint32_t ended = 0;
    Vec3 position{0, 0, 0};
    float volume = 1.0f;
    std::vector<SoundVar> vars;
};

struct SoundObjects {
    uint32_t nextSerial = 1;
    // Sounds alive: raised in Make, lowered in the destructor, so sounds must be made through Make
    // for it to balance.
    uint32_t open = 0;
#if VD_TEST_BUILD
    // Bounded so that a long test run of the whole program (one update a
    // frame) cannot grow it without end; tests reset it long before.
    static constexpr size_t kRecordLimit = 1u << 16;
    std::vector<SndCall> calls;
#endif
};
SoundObjects &Objects() {
    static SoundObjects *objects = new SoundObjects;  // never destroyed: sounds may close at exit
    return *objects;
}

CSound::~CSound() {
    --Objects().open;
}

using SoundKind = THandleKind<HSound, CSound, kSoundKey>;

#if VD_TEST_BUILD
// Returns the new entry for the caller to fill at once; the next recorded call may move the list
// and leave the reference dangling. Past the limit the caller gets a blanked spare entry, and what
// it writes is lost. Serials start at 1, so 0 means no sound.
SndCall &Record(SndCallKind kind, const CSound *sound) {
    static SndCall overflow;
    std::vector<SndCall> &calls = Objects().calls;
    if (calls.size() >= SoundObjects::kRecordLimit)
        return overflow = SndCall{};
    calls.push_back(SndCall{});
    SndCall &call = calls.back();
    call.kind = kind;
    call.sound = sound ? sound->serial : 0;
    return call;
}
// The trailing arguments are statements run with the new entry in scope as call. Outside test
// builds they vanish, so they must do nothing but fill the record, and parameters used only there
// need a void cast.
#define SND_RECORD(kind, sound, ...) \
    do {                               \
        SndCall &call = Record(kind, sound); \
        __VA_ARGS__;                   \
    } while (0)
#else
#define SND_RECORD(kind, sound, ...) \
    do {                               \
    } while (0)
#endif

// A null position makes a plain play, recorded as kSndCallPlay; otherwise kSndCallPlayAt. The
// distance is only recorded, not kept in the sound.
HSound Make(const char16_t *name, uint32_t flags, const Vec3 *position, float distance) {
    ASSERT(name);
    SoundObjects &objects = Objects();
    CSound *sound = new CSound(objects.nextSerial++);
    ++objects.open;
    if (position)
        sound->position = *position;
    (void)distance;
    // Recorded before the handle is made and perhaps closed again, while the sound surely exists
    // to give its serial.
    SND_RECORD(position ? kSndCallPlayAt : kSndCallPlay, sound, {
        StrCopyW(call.name, name, 64);
        call.flags = flags;
        if (position)
            call.position = *position;
        call.value = distance;
    });
    HSound handle = SoundKind::Create(sound, "HSound");
    if (flags & kFlagNoHandle) {
        // Played once and forgotten: nobody holds it, so it ends here.
        SoundKind::Close(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

HSound SndPlay(const char16_t *name, uint32_t flags) {
    ASSERTMSG(!(flags & kPlayRefused), "SndPlay: flags reserved for the sound system");
    return Make(name, flags, nullptr, 0.0f);
}

HSound SndPlayAt(const char16_t *name, uint32_t flags, const Vec3 &position, float distance) {
    ASSERTMSG(!(flags & kPlayAtRefused), "SndPlayAt: flags reserved for the sound system");
    return Make(name, flags, &position, distance);
}

// Returns 1 when the position was taken, 0 for no sound or an ended one. The call is recorded in
// either case.
uint32_t SndSetPosition(HSound handle, const Vec3 &position) {
    CSound *sound = SoundKind::Get(handle);
    SND_RECORD(kSndCallSetPosition, sound, call.position = position);
    if (!sound || sound->ended)
        return 0;
    sound->position = position;
    return 1;
}

// Keeps one entry per id: a repeated id overwrites its value, a new one is appended. Unlike a
// position, a variable is still stored after the sound has ended.
void SndSetVar(HSound handle, uint32_t id, int32_t value) {
    CSound *sound = SoundKind::Get(handle);
    SND_RECORD(kSndCallSetVar, sound, {
        call.id = id;
        call.varValue = value;
    });
    if (!sound)
        return;
    for (SoundVar &var : sound->vars) {
        if (var.id == id) {
            var.value = value;
            return;
        }
    }
    sound->vars.push_back({id, value});
}

// The sound ends at once whatever the fade; the length is only recorded.
void SndStop(HSound handle, uint32_t fadeMs) {
    CSound *sound = SoundKind::Get(handle);
    SND_RECORD(kSndCallStop, sound, call.milliseconds = fadeMs);
    if (sound)
        sound->ended = 1;
}

void SndSoundSetVolume(HSound handle, float volume) {
    ASSERTMSG(volume >= 0.0f && volume <= 1.0f, "SndSoundSetVolume: volume outside 0..1");
    CSound *sound = SoundKind::Get(handle);
    SND_RECORD(kSndCallSetVolume, sound, call.value = volume);
    if (sound)
        sound->volume = volume;
}

void SndSetListener(const Vec3 &position, const Vec3 &direction) {
    SND_RECORD(kSndCallSetListener, nullptr, {
        call.position = position;
        call.direction = direction;
    });
    (void)position;
    (void)direction;
}

void SndUpdate() {
    SND_RECORD(kSndCallUpdate, nullptr, (void)call);
}

void SndMapReset(uint32_t fadeMs) {
    SND_RECORD(kSndCallMapReset, nullptr, call.milliseconds = fadeMs);
    (void)fadeMs;
}

#if VD_TEST_BUILD
// Leaves the open count alone, because sounds still held will lower it when they close. Such
// sounds also keep their old serials, which new ones may then repeat.
void SndObjectsResetForTest() {
    Objects().calls.clear();
    Objects().nextSerial = 1;
}

uint32_t SndCallCountForTest() {
    return static_cast<uint32_t>(Objects().calls.size());
}

// The reference holds until the next recorded call or reset.
const SndCall &SndCallForTest(uint32_t index) {
    ASSERT(index < Objects().calls.size());
    return Objects().calls[index];
}

uint32_t SndSerialForTest(HSound handle) {
    return SoundKind::Get(handle)->serial;
}

// A variable never set reads as 0, the same as one set to 0.
int32_t SndVarForTest(HSound handle, uint32_t id) {
    for (const SoundVar &var : SoundKind::Get(handle)->vars)
        if (var.id == id)
            return var.value;
    return 0;
}

uint32_t SndOpenCountForTest() {
    return Objects().open;
}

// Ends a sound as SndStop does, but without adding to the call record.
void SndEndForTest(HSound handle) {
    SoundKind::Get(handle)->ended = 1;
}
#endif
