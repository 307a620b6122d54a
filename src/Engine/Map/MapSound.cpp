// Map sounds: the Sound chunk's reader, the two layers' choice of sounds
// and their mix. Every byte of the chunk is outside input: each read is
// checked against the end first.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapSoundInt.h"
#include "Engine/Services/MsChunk.h"

namespace {

// The sound operations in use.
const MapSoundOps *g_soundOps = &kMapSoundSystemOps;

// ---------------------------------------------------------------------------
// Interned names: one copy of each distinct name (compared without case)
// with a reference count, so records compare names by pointer.
// ---------------------------------------------------------------------------
struct InternedName {
    char16_t *text;
    uint32_t references;
};

CArray<InternedName> &Interned() {
    static CArray<InternedName> names;
    return names;
}

const char16_t *Intern(const char16_t *name) {
    CArray<InternedName> &names = Interned();
    for (InternedName &n : names)
        if (StrCompareNoCaseW(n.text, name) == 0) {
            ++n.references;
            return n.text;
        }
    ArrayPush(&names, InternedName{StrDupW(name), 1});
    return ArrayBack(&names).text;
}

// One more reference on a name the table holds.
void Retain(const char16_t *name) {
    for (InternedName &n : Interned())
        if (n.text == name) {
            ++n.references;
            return;
        }
    ASSERTMSG(false, "a map sound name the intern table holds");
}

void Release(const char16_t *name) {
    if (!name)
        return;
    CArray<InternedName> &names = Interned();
    for (uint32_t i = 0; i < names.count; ++i)
        if (names[i].text == name) {
            if (--names[i].references == 0) {
                MemFree(names[i].text);
                names[i] = names[names.count - 1];
                ArrayTruncate(&names, names.count - 1);
            }
            return;
        }
    ASSERTMSG(false, "a map sound name the intern table holds");
}

// ---------------------------------------------------------------------------
// Layers.
// ---------------------------------------------------------------------------
void Add(MapSoundLayer *layer, int32_t key, const char16_t *name, float weight) {
    if (!layer->enabled)
        return;
    for (MapSoundEntry &e : layer->entries)
        if (e.key == key) {
            if (e.stamp == layer->stamp) {
                e.weight += weight;
            } else {
                e.stamp = layer->stamp;
                e.weight = weight;
            }
            return;
        }
    ArrayPush(&layer->entries, MapSoundEntry{0, layer->stamp, key, name, nullptr, weight});
}

void Drop(MapSoundLayer *layer, uint32_t index, uint32_t fadeMs) {
    MapSoundEntry &e = layer->entries[index];
    if (e.sound) {
        g_soundOps->stop(e.sound, fadeMs);
        g_soundOps->close(e.sound);
    }
    e = ArrayBack(&layer->entries);
    ArrayTruncate(&layer->entries, layer->entries.count - 1);
}

void Empty(MapSoundLayer *layer, uint32_t fadeMs) {
    while (layer->entries.count)
        Drop(layer, layer->entries.count - 1, fadeMs);
}

void Mix(MapSoundLayer *layer, uint32_t flags) {
    if (!layer->enabled || !layer->entries.count)
        return;
    CArray<MapSoundEntry> &entries = layer->entries;
    // Newest first, then the heaviest; equal entries keep their order, so
    // the mix is the same on every run.
    std::stable_sort(entries.begin(), entries.end(), [](const MapSoundEntry &a, const MapSoundEntry &b) {
        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;
        return a.weight > b.weight;
    });
    for (uint32_t i = 0; i < entries.count;) {
        if (entries[i].stamp == layer->stamp && i < kMapSoundMixMax)
            ++i;
        else
            Drop(layer, i, kMapSoundDropFadeMs);
    }
    float total = 0.0f;
    for (MapSoundEntry &e : entries) {
        total += e.weight;
        if (!e.sound && !e.failed) {
            e.sound = g_soundOps->play(e.name, flags);
            if (!e.sound)
                e.failed = 1;
        }
    }
    total = std::max(total, 1.0f);
    for (const MapSoundEntry &e : entries)
        if (e.sound) {
            const float volume = e.weight / total;
            ASSERTMSG(volume >= 0.0f && volume <= 1.0f, "a map sound volume in 0..1");
            g_soundOps->setVolume(e.sound, volume);
        }
}

// The weight of a target at squared distance d2 inside a circle: 1 inside
// the inner radius, falling to 0 at the rim. A circle whose inner and
// outer radii are equal has no falloff band: its rim weighs 0 like any
// other (the band formula would divide 0 by 0).
float FalloffWeight(const MapSoundSource &s, float d2) {
    if (d2 < s.inner2)
        return 1.0f;
    const float band = s.outer2 - s.inner2;
    return band > 0.0f ? (s.outer2 - d2) / band : 0.0f;
}

// Whether source s at squared distance d2 takes over the second layer from
// the best so far, b at squared distance h.
bool BetterSecond(const MapSoundSource &b, float h, const MapSoundSource &s, float d2) {
    if (h <= b.inner2)
        return d2 <= s.inner2 && d2 <= h;
    if (h <= b.middle2)
        return d2 <= s.inner2 || (d2 <= s.middle2 && d2 <= h);
    return d2 <= s.middle2 || d2 <= h;
}

// ---------------------------------------------------------------------------
// Loading.
// ---------------------------------------------------------------------------
// The chunk's names, each interned on its first use by the chunk; later
// uses take one more reference on the same copy without comparing text.
struct ChunkNames {
    CArray<const char16_t *> names;
    CArray<const char16_t *> interned;  // per index, null until first used
};

bool NameAt(ChunkNames *table, uint16_t index, const char16_t **out) {
    if (index == kMapSoundNoName) {
        *out = nullptr;
        return true;
    }
    if (index >= table->names.count)
        return false;
    const char16_t *&interned = table->interned[index];
    if (interned)
        Retain(interned);
    else
        interned = Intern(table->names[index]);
    *out = interned;
    return true;
}

bool ReadSounds(MapSound *sounds, const uint8_t *data, uint32_t size, const char16_t *dependencies) {
    ByteReader in(data, size);
    if (!in.Has(8) || in.U32() != kMapSoundMagic || in.U32() != kMapSoundVersion)
        return false;
    ChunkNames names;
    MapNameTable(dependencies, &names.names);
    ArraySetCount(&names.interned, names.names.count, 1);
    // The records are framed in the compact form in every form of the map.
    if (!MsChunkReadTag(kMapFormStripped, &in.cursor, in.end, 0, nullptr) || !in.Has(4))
        return false;
    const uint16_t first = in.U16(), second = in.U16();
    if (!NameAt(&names, first, &sounds->firstDefault) || !NameAt(&names, second, &sounds->secondDefault))
        return false;
    if (!MsChunkReadTag(kMapFormStripped, &in.cursor, in.end, 1, nullptr) || !in.Has(2))
        return false;
    const uint32_t count = in.U16();
    if (!in.Has(uint64_t(count) * kMapSoundRecordSize))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t a = in.U16(), b = in.U16();
        const int32_t x = in.I32(), y = in.I32();
        const uint32_t inner = in.U32(), outer = in.U32(), middle = in.U32();
        if (inner == 0 || inner > middle || middle > outer)
            continue;
        MapSoundSource s{};
        if (!NameAt(&names, a, &s.first))
            return false;
        if (!NameAt(&names, b, &s.second)) {
            Release(s.first);
            return false;
        }
        s.x = float(x);
        s.y = float(y);
        s.inner2 = float(inner) * float(inner);
        s.middle2 = float(middle) * float(middle);
        s.outer2 = float(outer) * float(outer);
        ArrayPush(&sounds->sources, s);
    }
    return true;
}

}  // namespace

namespace {
void CloseSound(HSound sound) {
    HandleClose(HandleOf(sound));
}
}  // namespace

const MapSoundOps kMapSoundSystemOps{SndPlay, SndStop, SndSetInstanceVolume, CloseSound};

#if VD_TEST_BUILD
void MapSoundSetOpsForTest(const MapSoundOps *ops) {
    g_soundOps = ops ? ops : &kMapSoundSystemOps;
}

uint32_t MapSoundInternCountForTest() {
    return Interned().count;
}
#endif

MapSound *MapSoundCreate() {
    return new MapSound{};
}

MapSound *MapSoundLoad(uint32_t size, const void *data, const char16_t *dependencies) {
    MapSound *sounds = MapSoundCreate();
    if (!ReadSounds(sounds, static_cast<const uint8_t *>(data), size, dependencies)) {
        MapSoundDestroy(sounds);
        return nullptr;
    }
    return sounds;
}

void MapSoundDestroy(MapSound *sounds) {
    if (!sounds)
        return;
    for (MapSoundLayer &layer : sounds->layers)
        Empty(&layer, kMapSoundDropFadeMs);
    for (const MapSoundSource &s : sounds->sources) {
        Release(s.first);
        Release(s.second);
    }
    Release(sounds->firstDefault);
    Release(sounds->secondDefault);
    delete sounds;
}

void MapSoundUpdate(MapSound *sounds, const Vec3 &target) {
    ASSERT(sounds);
    MapSoundLayer &first = sounds->layers[0], &second = sounds->layers[1];
    ++first.stamp;
    ++second.stamp;
    float total = 0.0f;
    int32_t best = -1;
    float h = 0.0f;
    for (uint32_t i = 0; i < sounds->sources.count; ++i) {
        const MapSoundSource &s = sounds->sources[i];
        const float dx = target.x - s.x, dy = target.y - s.y;
        const float d2 = dx * dx + dy * dy;
        if (d2 > s.outer2)
            continue;
        if (s.first) {
            const float w = FalloffWeight(s, d2);
            Add(&first, int32_t(i), s.first, w);
            total += w;
        }
        if (s.second && (best < 0 || BetterSecond(sounds->sources[uint32_t(best)], h, s, d2))) {
            best = int32_t(i);
            h = d2;
        }
    }
    if (total < 1.0f && sounds->firstDefault)
        Add(&first, -1, sounds->firstDefault, 1.0f - total);
    if (best < 0) {
        if (sounds->secondDefault)
            Add(&second, -1, sounds->secondDefault, 1.0f);
    } else {
        const MapSoundSource &b = sounds->sources[uint32_t(best)];
        if (h <= b.middle2) {
            const float v = h <= b.inner2 ? 1.0f : (b.middle2 - h) / (b.middle2 - b.inner2);
            Add(&second, best, b.second, v);
        } else if (sounds->secondDefault) {
            // h > middle2 here, and h <= outer2, so the band is not empty.
            Add(&second, -1, sounds->secondDefault, (h - b.middle2) / (b.outer2 - b.middle2));
        }
    }
    Mix(&first, kMapSoundFirstFlags);
    Mix(&second, kMapSoundSecondFlags);
}

void MapSoundEnable(MapSound *sounds, uint32_t secondOn, uint32_t firstOn) {
    ASSERT(sounds);
    const uint32_t on[2] = {firstOn ? 1u : 0u, secondOn ? 1u : 0u};
    for (uint32_t k = 0; k < 2; ++k) {
        MapSoundLayer &layer = sounds->layers[k];
        layer.enabled = on[k];
        if (!on[k])
            Empty(&layer, kMapSoundOffFadeMs);
    }
}

// ---------------------------------------------------------------------------
// The chunk's row.
// ---------------------------------------------------------------------------
void MapRowSoundCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->sounds);
    map->sounds = MapSoundCreate();
}

void MapRowSoundDestroy(uint32_t, CMap *map) {
    ASSERT(map->sounds);
    MapSoundDestroy(map->sounds);
    map->sounds = nullptr;
}

int MapRowSoundLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                    const char16_t *dependencies, MsProgress *, CMap *map) {
    ASSERT(!map->sounds);
    if (!data)
        return 0;
    map->sounds = MapSoundLoad(size, data, dependencies);
    return map->sounds != nullptr;
}

// The same bytes serve every form: the expansion copies the chunk.
int MapRowSoundBloat(uint32_t, uint32_t, uint32_t, const void *, const char16_t *, MapBloatContext *, MsProgress *,
                     CArray<uint8_t> *) {
    return 1;
}
