// AvSound, the avatar sounds: the sound table by (class, hit bit), the hit
// rate counter that adds busy-fight sounds, material, whoosh, model and
// indexed sounds.
#include <bit>
#include <new>

#include "Avatar/AvInt.h"
#include "Base/files/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Random.h"

namespace {

// The table covers classes 1 to 7 in rows 0 to 6, so a row index is the class less one.
// AvSoundMapEnter adds the one back when it builds the keys.
constexpr uint32_t kSoundClasses = 7;
constexpr uint32_t kSoundHitBits = 10;
// Rows: classes 1 to 7; columns: hit bits 0x1 to 0x200.
constexpr uint32_t kSoundTable[kSoundClasses][kSoundHitBits] = {
    {79815, 87269, 79822, 79828, 175198, 89729, 79839, 79840, 175204, 79839},
    {78310, 111855, 78332, 78343, 175210, 111855, 78354, 78522, 175214, 78354},
    {78959, 78970, 78981, 78986, 175220, 111856, 79008, 79019, 175221, 79008},
    {175238, 175249, 175260, 175271, 175272, 175283, 175294, 175300, 175311, 175294},
    {205556, 205567, 205578, 205589, 205590, 205601, 205612, 205623, 205634, 205612},
    {205645, 205656, 205667, 205678, 205679, 205690, 205701, 205712, 205723, 205701},
    {80405, 79041, 79050, 79504, 175316, 111857, 79085, 79096, 175320, 79085},
};
// Classes 8 to 14.
constexpr uint32_t kSoundClassFallback[7] = {111858, 107746, 111859, 107738, 111861, 107742, 111860};
// Classes 0 to 7; 0 where a class has none.
constexpr uint32_t kSoundBusyFight[8] = {0, 0, 78952, 78953, 175227, 205545, 0, 35027};
constexpr uint32_t kSoundBusyHits = 15;  // more than this many in the window
constexpr uint32_t kSoundModelHitFallbackEvent = 924021974;
constexpr uint32_t kSoundHitBuckets = 4;

// Material sounds by side, for bits 0x20, 0x2, 0x200 and 0x40 in that order.
constexpr uint32_t kMaterialBits[4] = {0x20, 0x2, 0x200, 0x40};
// The first index is 0 for side 0 and 1 for any other side. The second runs in step with
// kMaterialBits, so both arrays must keep the same order.
constexpr uint32_t kMaterialSounds[2][4] = {{230139, 230040, 230106, 230073}, {230128, 230029, 230095, 230062}};

struct TableEntry {
    CHashLink link;
    uint32_t key;
    uint32_t fileId;
};

// A ring of buckets, each width seconds wide. head is the oldest bucket, which begins at clock
// time oldest, and total stays equal to the sum of the buckets. inverse must be 1 / width.
struct HitCounter {
    uint32_t buckets[kSoundHitBuckets] = {};
    uint32_t head = 0;
    double width = 1.0;
    double inverse = 1.0;
    double oldest = 0.0;
    uint32_t total = 0;
};

void SoundRelease(HSound sound) {
    if (!sound)
        return;
    // Detached first: a scripted sound closed with its handle would stop.
    SndDetach(sound);
    HandleClose(HandleOf(sound));
}

// Filled by position, so the order here has to follow the members of AvSoundPort.
const AvSoundPort kSoundSystemPort = {SndPlayAt, SndSetVar, SoundRelease, SndGetEffectsLevel, RandomGet};

struct SoundState {
    AvSoundPort port = kSoundSystemPort;
    CHashTable<TableEntry> table{offsetof(TableEntry, link), 8};
    // Shared by the model sound lookups. It must be empty between calls, which AvSoundModelSound
    // asserts on entry.
    CArray<const char16_t *> scratch;
    HitCounter hits;
    uint32_t modelEvents[kAvSoundModelEventCount] = {};
    uint32_t hitEvents[kSoundHitBits][2] = {};
};

SoundState &Sound() {
    static SoundState state;
    return state;
}

// The class sits above the low 16 bits and the hit bit inside them, so the table's pairs cannot
// collide. Class 3 with bit 0x4 gives 0x30004, whose entry is file 78981.
uint32_t TableKey(uint32_t soundClass, uint32_t hitBit) {
    return soundClass << 16 | hitBit;
}

void FreeTable(SoundState &s) {
    // The head is read again on each pass, so deleting an entry never leaves the loop with a stale
    // pointer.
    while (TableEntry *entry = ListFirst(&s.table.all)) {
        HashRemove(&s.table, entry);
        delete entry;
    }
}

uint32_t Flags(uint32_t base, uint32_t loud) {
    return loud ? base | kAvSoundFlagsLoud : base;
}

void PlayOneShot(const char16_t *name, const Vec3 &position, float distance, uint32_t loud) {
    Sound().port.playAt(name, Flags(kAvSoundFlagsOneShot, loud), position, distance);
}

void PlayFileOneShot(uint32_t fileId, const Vec3 &position, float distance, uint32_t loud) {
    PlayOneShot(FileIdName(fileId).name, position, distance, loud);
}

// One hit at avatar clock t. Buckets older than the window leave from the
// head; a gap of two windows (or a clock that went back) starts afresh.
void CountHit(HitCounter &c, double t) {
    const double elapsed = t - c.oldest;
    uint32_t step = 0;
    // The negated comparison also catches a clock that is not a number. Starting afresh keeps the
    // bucket widths and puts this hit into bucket 0 with a total of 1.
    if (!(elapsed >= 0.0) || elapsed >= 8.0 * c.width) {
        c = HitCounter{{}, 0, c.width, c.inverse, t, 0};
    } else {
        step = static_cast<uint32_t>(elapsed * c.inverse);
        // Moves the window on until the hit fits into its last bucket. With width 1, oldest 0 and
        // t 5.5 the step is 5: buckets 0 and 1 are emptied, oldest becomes 2, head 2 and step 3,
        // and the hit lands in bucket (2 + 3) % 4 = 1.
        while (step > kSoundHitBuckets - 1) {
            c.total -= c.buckets[c.head];
            c.buckets[c.head] = 0;
            c.oldest += c.width;
            c.head = (c.head + 1) % kSoundHitBuckets;
            --step;
        }
    }
    ++c.buckets[(c.head + step) % kSoundHitBuckets];
    ++c.total;
}

void PlayHit(const char16_t *name, const Vec3 &position, float distance, uint32_t critical, uint32_t blocked,
             uint32_t loud) {
    const AvSoundPort &port = Sound().port;
    // Unlike PlayOneShot this keeps the returned sound, because the critical and blocked variables
    // have to be set on it before it is released.
    HSound sound = port.playAt(name, Flags(kAvSoundFlagsScripted, loud), position, distance);
    if (critical)
        port.setVar(sound, kAvSoundVarCritical, 1);
    if (blocked)
        port.setVar(sound, kAvSoundVarBlocked, 1);
    port.release(sound);
}

}  // namespace

// The port is copied, so the caller's structure need not outlive the call. Null brings back the
// system functions.
void AvSoundSetPort(const AvSoundPort *port) {
    Sound().port = port ? *port : kSoundSystemPort;
}

void AvSoundSetModelEvents(const uint32_t *events, uint32_t count) {
    SoundState &s = Sound();
    // Entries past count become 0, which AvSoundModelSound takes as no event, so a shorter list
    // leaves nothing of an earlier one behind. Entries beyond the table are ignored.
    for (uint32_t i = 0; i < kAvSoundModelEventCount; ++i)
        s.modelEvents[i] = i < count ? events[i] : 0;
}

// Two event ids for each hit bit, lowest bit first. AvSoundModelHitSound tries the pair in order,
// so the first id is the preferred one.
void AvSoundSetHitEvents(const uint32_t (*events)[2], uint32_t count) {
    SoundState &s = Sound();
    for (uint32_t i = 0; i < kSoundHitBits; ++i) {
        s.hitEvents[i][0] = i < count ? events[i][0] : 0;
        s.hitEvents[i][1] = i < count ? events[i][1] : 0;
    }
}

// The sound goes to the caller unreleased, unlike the other play functions here, which return
// nothing.
HSound AvSoundPlayAt(const char16_t *name, const Vec3 &position, uint32_t loud) {
    return Sound().port.playAt(name, Flags(kAvSoundFlagsScripted, loud), position, 0.0f);
}

void AvSoundHitMaterial(uint32_t side, uint32_t hitFlags, const Vec3 &position, uint32_t loud) {
    const uint32_t level = Sound().port.effectsLevel();
    // Level 0 silences everything, level 1 lets loud sounds through, and level 2 or more plays
    // all.
    if (level == 0 || (!loud && level < 2))
        return;
    // One sound at most: the first match in the order of kMaterialBits wins, not the lowest bit.
    // Flags 0x60 on side 0 match 0x20 first and play 230139.
    for (uint32_t i = 0; i < 4; ++i) {
        if (hitFlags & kMaterialBits[i]) {
            PlayFileOneShot(kMaterialSounds[side ? 1 : 0][i], position, 0.0f, loud);
            return;
        }
    }
}

void AvSoundWhoosh(const Vec3 &from, const Vec3 &to, float time, uint32_t loud) {
    const AvSoundPort &port = Sound().port;
    // The sound sits nine tenths of the way to the target: from x 0 to x 10 it plays at 9.
    const Vec3 at = {from.x + 0.9f * (to.x - from.x), from.y + 0.9f * (to.y - from.y), from.z + 0.9f * (to.z - from.z)};
    HSound sound = port.playAt(FileIdName(kAvSoundWhooshFile).name, Flags(kAvSoundFlagsScripted, loud), at, 0.0f);
    // The time less 0.22 s, in milliseconds: 1.0 s gives about 780. Short times are raised to 100,
    // and the negated test also turns a value that is not a number into 100, so the integer cast
    // below stays defined.
    float ms = (time - 0.22f) * 1000.0f;
    if (!(ms > 100.0f))
        ms = 100.0f;
    if (ms > 2.0e9f)  // a time from far outside: the variable stays in range
        ms = 2.0e9f;
    port.setVar(sound, kAvSoundVarWhooshMs, static_cast<int32_t>(ms));
    port.release(sound);
}

void AvSoundHit(HModel model, uint32_t soundClass, uint32_t hitBits, const Vec3 &position, float distance,
                uint32_t critical, uint32_t blocked, uint32_t loud) {
    SoundState &s = Sound();
    // Counted before any early return, so hits without a hit bit or without a sound still raise
    // the rate.
    CountHit(s.hits, AvClockGet());
    // From the 16th hit in the window, one hit in six adds the class's busy sound on top of its
    // own. The class bound must come before the array access, and the random number is drawn last,
    // so classes without a busy sound use none up.
    if (s.hits.total > kSoundBusyHits && soundClass < 8 && kSoundBusyFight[soundClass] && s.port.random() % 6 == 0)
        PlayFileOneShot(kSoundBusyFight[soundClass], position, distance, loud);
    // A hit without a hit bit has nothing to sound like.
    if (hitBits == 0)
        return;
    // When several bits are set, one is drawn and stands for the whole hit in both lookups below.
    const uint32_t bit = AvSoundRandomBit(hitBits);
    uint32_t fileId = 0;
    if (soundClass == 0) {
        // Class 0 asks the model first and falls back to the row of class 3. Without a model, bit
        // 0x4 therefore plays file 78981.
        if (const char16_t *own = model ? AvSoundModelHitSound(model, bit) : nullptr) {
            PlayHit(own, position, distance, critical, blocked, loud);
            return;
        }
        fileId = AvSoundTableFind(3, bit);
    } else {
        fileId = AvSoundTableFind(soundClass, bit);
        // Classes 8 to 14 have no table rows, so they get one sound whatever the bit: class 9
        // reads index 1, file 107746. An id still 0 after this means silence.
        if (!fileId && soundClass >= 8 && soundClass <= 14)
            fileId = kSoundClassFallback[soundClass - 8];
    }
    if (fileId)
        PlayHit(FileIdName(fileId).name, position, distance, critical, blocked, loud);
}

void AvSoundModelEvent(HModel model, uint32_t eventIndex, const Vec3 &position, uint32_t loud) {
    if (eventIndex >= kAvSoundModelEventCount)
        return;
    if (const char16_t *name = AvSoundModelSound(model, Sound().modelEvents[eventIndex]))
        PlayOneShot(name, position, 0.0f, loud);
}

void AvSoundModelSlot(HModel model, uint32_t slot, uint32_t soundClass, uint32_t row, const Vec3 &position,
                      uint32_t loud) {
    ASSERTMSG(row != 0, "AvSoundModelSlot: row 0");
    if (soundClass == 0)
        soundClass = 2;
    // The same as slot + (row - 1) * 20 + (class - 1) * 2: slot 1, class 3, row 2 gives 25. The
    // sum is in 64 bits so that large arguments fail the bound check instead of wrapping back into
    // the table.
    const uint64_t entry = uint64_t(slot) + uint64_t(row) * 20 + uint64_t(soundClass) * 2 - 22;
    if (entry >= kAvSoundModelEventCount)
        return;
    if (const char16_t *name = AvSoundModelSound(model, Sound().modelEvents[entry]))
        PlayOneShot(name, position, 0.0f, loud);
}

void AvSoundIndexed(int32_t index, const Vec3 &position, uint32_t loud) {
    ASSERTMSG(index <= 0, "AvSoundIndexed: index above 0");
    // Negative indices are accepted and play nothing.
    if (index == 0)
        PlayFileOneShot(kAvSoundIndexedFile, position, 0.0f, loud);
}

uint32_t AvSoundRandomBit(uint32_t bits) {
    ASSERTMSG(bits != 0, "AvSoundRandomBit: no bits");
    // Needs at least one set bit, as the remainder by a zero count is undefined. Each set bit has
    // its own pick: for 0x2A and pick 1 the loop drops 0x2 and returns 0x8.
    uint32_t pick = Sound().port.random() % static_cast<uint32_t>(std::popcount(bits));
    for (;; bits &= bits - 1) {
        if (pick-- == 0)
            return bits & (0u - bits);
    }
}

const char16_t *AvSoundModelSound(HModel model, uint32_t eventId) {
    SoundState &s = Sound();
    ASSERTMSG(ArrayGetCount(&s.scratch) == 0, "AvSoundModelSound: scratch in use");
    if (!model || eventId == 0)
        return nullptr;
    ModelGetSounds(model, eventId, &s.scratch);
    const uint32_t count = ArrayGetCount(&s.scratch);
    // The name is read out before the truncation, which empties the scratch array for the next
    // lookup.
    const char16_t *name = count ? s.scratch.data[s.port.random() % count] : nullptr;
    ArrayTruncate(&s.scratch, 0);
    return name;
}

const char16_t *AvSoundModelHitSound(HModel model, uint32_t hitBit) {
    const SoundState &s = Sound();
    // A hit bit of 0 gives 32 here and a bit above 0x200 gives 10 or more. Both skip the per-bit
    // events and go straight to the fallback event.
    const uint32_t index = static_cast<uint32_t>(std::countr_zero(hitBit));
    if (index < kSoundHitBits) {
        for (uint32_t eventId : s.hitEvents[index])
            if (const char16_t *name = AvSoundModelSound(model, eventId))
                return name;
    }
    return AvSoundModelSound(model, kSoundModelHitFallbackEvent);
}

// Apart from the default, the results are classes 8 to 14, which sound through
// kSoundClassFallback: type 7 gives class 10 and so file 111859.
uint32_t AvSoundClassOfType(uint32_t itemType) {
    switch (itemType) {
    case 3: return 9;
    case 4: return 12;
    case 5: return 13;
    case 6: return 8;
    case 7:
    case 13: return 10;
    case 8: return 14;
    case 11: return 11;
    default: return 3;
    }
}

// 0 stands for no entry. The table is filled by AvSoundMapEnter and emptied by AvSoundMapLeave, so
// outside a map each lookup gives 0.
uint32_t AvSoundTableFind(uint32_t soundClass, uint32_t hitBit) {
    const SoundState &s = Sound();
    const TableEntry *entry = HashFindDword(&s.table, &TableEntry::key, TableKey(soundClass, hitBit));
    return entry ? entry->fileId : 0;
}

// Old buckets leave when a new hit is counted, so after a quiet spell this still gives the figure
// of the last hit.
uint32_t AvSoundHitRate() {
    return Sound().hits.total;
}

void AvSoundMapEnter() {
    SoundState &s = Sound();
    // Entering again without a leave in between would otherwise insert each key twice.
    FreeTable(s);
    for (uint32_t c = 0; c < kSoundClasses; ++c) {
        for (uint32_t b = 0; b < kSoundHitBits; ++b) {
            TableEntry *entry = new TableEntry{};
            ListPairInit(&entry->link);
            entry->key = TableKey(c + 1, 1u << b);
            entry->fileId = kSoundTable[c][b];
            HashInsert(&s.table, entry, HashDword(entry->key));
        }
    }
    const double width = double(kAvSoundHitWindow) / kSoundHitBuckets;
    // The counter restarts with the bucket width of the real window; until then it runs on the
    // default width of 1.
    s.hits = HitCounter{{}, 0, width, 1.0 / width, 0.0, 0};
}

void AvSoundMapLeave() {
    SoundState &s = Sound();
    // The port and both event tables stay as they are; the sound table and the scratch storage go.
    FreeTable(s);
    ArrayDestroy(&s.scratch);
}
