// Combat music: once a second the strength of the hostile characters near
// the viewer is weighed against the party's; with a hostile character
// fighting and enough of a threat the sound system's music turns to fight
// music, and back once the fighting has been over for a while. Music cues
// (sounds of the avatars that a music script may follow) are kept for 12
// seconds of the cue clock, at most four of a kind.
#include <new>

#include "Avatar/AvInt.h"
#include "Base/rtl/Hash.h"

namespace {

constexpr float kMusicQuietStart = 30.0f;   // seconds since the last fight action at map entry
constexpr float kMusicCalm = 30.0f;         // nobody fights: fight music ends after this
constexpr float kMusicLowThreatCalm = 5.0f;  // a weak threat: fight music ends after this
constexpr float kMusicRatioOff = 0.1f;
constexpr float kMusicRatioOn = 0.5f;
constexpr float kMusicRatioStrong = 1.5f;
constexpr float kMusicRatioEventOff = 0.2f;
constexpr float kMusicHostileReach = 2400.0f;
constexpr float kMusicHostileNear = 1200.0f;
constexpr float kMusicCueReach = 1800.0f;
constexpr float kMusicCueLife = 12.0f;
constexpr uint32_t kMusicBossFactor = 4;

// The cue kind of a sound-script event id.
struct CueKindRow {
    uint32_t eventId;
    uint32_t kind;
};
constexpr CueKindRow kCueKinds[] = {
    {809229482u, 1}, {831757499u, 2}, {1127829277u, 2}, {836325460u, 4},
    {909459641u, 0}, {918042160u, 3}, {2636188942u, 6}, {3179025259u, 5},
};

struct Cue {
    CHashLink hashLink;
    CListLink kindLink;  // on its kind's list, or on the free list
    uint32_t sound;
    uint32_t kind;
    float expiry;
};

struct MusicState {
    AvMusicSources sources{};
    uint32_t combat = 0;
    float sinceFight = kMusicQuietStart;
    float samplingTimer = 0.0f;
    float ratio = 0.0f;
    float cueClock = 0.0f;
    Cue cues[kAvMusicCueSlots];
    CList<Cue> free{offsetof(Cue, kindLink)};
    CList<Cue> kinds[kAvMusicCueKinds];
    uint32_t counts[kAvMusicCueKinds] = {};
    CHashTable<Cue> bySound{offsetof(Cue, hashLink), 8};

    MusicState() {
        for (CList<Cue> &list : kinds)
            ListInitOffset(&list, offsetof(Cue, kindLink));
        for (Cue &cue : cues) {
            ListPairInit(&cue.hashLink);
            ListPushBack(&free, &cue);
        }
    }
};

MusicState &Music() {
    static MusicState state;
    return state;
}

uint32_t MapMode(const MusicState &m) {
    return m.sources.mapMode ? m.sources.mapMode() : AvMapGetMode();
}

uint32_t HostileFighting(const MusicState &m) {
    return m.sources.hostileFighting ? m.sources.hostileFighting() : AvManagerIsFighting();
}

void ReleaseCue(MusicState &m, Cue *cue) {
    HashRemove(&m.bySound, cue);
    ListPairInit(&cue->hashLink);
    --m.counts[cue->kind];
    ListPushBack(&m.free, cue);
}

void ReleaseAllCues(MusicState &m) {
    for (CList<Cue> &list : m.kinds)
        while (Cue *cue = ListFirst(&list))
            ReleaseCue(m, cue);
}

struct Sample {
    uint32_t friendly = 0;
    uint32_t hostile = 0;
    uint32_t boss = 0;
};

void AddToSample(const AvMusicCharacter &character, void *context) {
    Sample &sample = *static_cast<Sample *>(context);
    if (character.friendly)
        sample.friendly += character.level;
    if (!character.hostile)
        return;
    const float distance = AvDistanceToViewer(character.position);
    if (!(distance < kMusicHostileReach))
        return;
    uint32_t strength = character.level;
    if (character.glow) {
        strength *= kMusicBossFactor;
        sample.boss = 1;
    }
    if (distance > kMusicHostileNear)
        strength /= 3;
    sample.hostile += strength;
}

Sample TakeSample(const MusicState &m) {
    Sample sample;
    if (m.sources.walkCharacters)
        m.sources.walkCharacters(AddToSample, &sample);
    if (sample.friendly == 0)
        sample.friendly = 1;
    return sample;
}

void SetContext(uint32_t kind) {
    SndSetMusicContext(kind, SndGetMusicId());
}

// A music script raised the avatars' event: a fight that has become lopsided
// in the party's favour lets the exploring music return at once.
void OnMusicEvent(void *) {
    MusicState &m = Music();
    if (m.combat && SndGetMusicKind() == kAvMusicKindFight && m.ratio <= kMusicRatioEventOff) {
        m.combat = 0;
        SetContext(kAvMusicKindExplore);
    }
}

}  // namespace

void AvMusicSetSources(const AvMusicSources *sources) {
    Music().sources = sources ? *sources : AvMusicSources{};
}

void AvMusicMapEnter() {
    MusicState &m = Music();
    m.sinceFight = kMusicQuietStart;
    m.samplingTimer = 0.0f;
    m.ratio = 0.0f;
    m.combat = 0;
    m.cueClock = 0.0f;
    ReleaseAllCues(m);
    SndRegisterEventCallback(OnMusicEvent, kAvMusicEventId, nullptr);
}

void AvMusicMapLeave() {
    MusicState &m = Music();
    SndUnregisterEventCallback(kAvMusicEventId);
    ReleaseAllCues(m);
}

void AvMusicStep(float elapsed) {
    MusicState &m = Music();
    // 1. One sample a second, outside map mode 0.
    m.samplingTimer += elapsed;
    uint32_t boss = 0;
    if (MapMode(m) != 0) {
        if (m.samplingTimer >= 1.0f) {
            m.samplingTimer = 0.0f;
            const Sample sample = TakeSample(m);
            boss = sample.boss;
            m.ratio = static_cast<float>(sample.hostile) / static_cast<float>(sample.friendly);
        }
    } else {
        m.ratio = 0.0f;
    }
    // 2, 3. The fight flag.
    m.sinceFight += elapsed;
    const uint32_t fighting = HostileFighting(m);
    if (m.combat) {
        if ((!fighting && m.sinceFight >= kMusicCalm) || (m.ratio <= kMusicRatioOff && m.sinceFight >= kMusicLowThreatCalm))
            m.combat = 0;
    } else if (fighting && m.sinceFight < kMusicCalm && m.ratio >= kMusicRatioOn) {
        m.combat = 1;
    }
    // 4, 5. The music context follows the flag.
    if (m.combat) {
        if (SndGetMusicKind() == kAvMusicKindExplore) {
            SndSetGlobalVar(kAvMusicBossVar, 0);
            SndSetGlobalVar(kAvMusicStrongVar, 0);
            SetContext(kAvMusicKindFight);
        }
    } else if (SndGetMusicKind() == kAvMusicKindFight) {
        SndSetGlobalVar(kAvMusicBossVar, static_cast<int32_t>(boss));
        SndSetGlobalVar(kAvMusicStrongVar, m.ratio >= kMusicRatioStrong ? 1 : 0);
        SetContext(kAvMusicKindExplore);
    }
    // 6. Cues live only while the music can follow them.
    SndSetGlobalVar(kAvMusicFightVar, static_cast<int32_t>(m.combat));
    const uint32_t state = SndGetMusicKind();
    if (state != 1 && state != 3) {
        ReleaseAllCues(m);
        return;
    }
    m.cueClock += elapsed;
    for (CList<Cue> &list : m.kinds)
        while (Cue *cue = ListFirst(&list)) {
            if (cue->expiry > m.cueClock)
                break;
            ReleaseCue(m, cue);
        }
}

void AvMusicCombatTouch() {
    Music().sinceFight = 0.0f;
}

void AvMusicCue(uint32_t sound, const Vec3 &position, uint32_t eventId) {
    MusicState &m = Music();
    const uint32_t state = SndGetMusicKind();
    if (state != 1 && state != 3)
        return;
    const CueKindRow *row = nullptr;
    for (const CueKindRow &r : kCueKinds)
        if (r.eventId == eventId)
            row = &r;
    if (!row || AvDistanceToViewer(position) > kMusicCueReach)
        return;
    CList<Cue> &list = m.kinds[row->kind];
    if (m.counts[row->kind] > kAvMusicCuesPerKind - 1)
        ReleaseCue(m, ListFirst(&list));
    if (Cue *same = HashFindDword(&m.bySound, &Cue::sound, sound))
        ReleaseCue(m, same);
    Cue *cue = ListFirst(&m.free);
    if (!cue)
        return;
    cue->sound = sound;
    cue->kind = row->kind;
    cue->expiry = m.cueClock + kMusicCueLife;
    ListPushBack(&list, cue);
    HashInsert(&m.bySound, cue, HashDword(sound));
    ++m.counts[row->kind];
}

void AvMusicCueRemove(uint32_t sound) {
    MusicState &m = Music();
    if (Cue *cue = HashFindDword(&m.bySound, &Cue::sound, sound))
        ReleaseCue(m, cue);
}

void AvMusicGetView(AvMusicView *view) {
    const MusicState &m = Music();
    view->combat = m.combat;
    view->sinceFight = m.sinceFight;
    view->ratio = m.ratio;
    view->cueClock = m.cueClock;
    for (uint32_t k = 0; k < kAvMusicCueKinds; ++k)
        view->cueCount[k] = m.counts[k];
}

void AvMusicGetCues(uint32_t kind, CArray<uint32_t> *sounds) {
    const MusicState &m = Music();
    ASSERTMSG(kind < kAvMusicCueKinds, "AvMusicGetCues: kind");
    for (const Cue *cue = ListFirst(&m.kinds[kind]); cue; cue = ListNext(&m.kinds[kind], cue))
        ArrayPush(sounds, cue->sound);
}
