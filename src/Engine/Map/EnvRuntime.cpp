// Environments at run time: the interned names, the environment object and
// its lifecycle, the per-frame blend at the camera's target, the scripts'
// fade and fireworks night, and the queries the map asks.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/WaterApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/PostProc.h"
#include "Engine/Services/Polygon.h"

namespace {

// Keeps an environment's settings records and turns them each frame into the one blended record
// that the rest of the engine sees. EnvUpdate finds the regions around the target, weighs them,
// sums their groups against the default, sends fog, wind and tint onward, updates clouds, lights,
// sky and water, and last makes the result current. Because changes are found by comparing the new
// record with env->current, that replacement has to come at the end. Regions and tags are added
// between EnvAlloc and EnvInit, and updates and renders follow. Names are reference-counted in a
// process-wide table, so every copy of a record that is kept needs its own references.
constexpr float kPi = 3.14159265358979f;
constexpr float kMinFogScale = 0.1f;
constexpr float kWindStrengthScale = 0.00125f;
// The grid query covers a square of this side with its low corner, not its centre, at the target.
constexpr float kQuerySide = 16.0f;

// ---------------------------------------------------------------------------
// Module state: shared by every environment of the process.
// ---------------------------------------------------------------------------
struct EnvName {
    CHashLink link;  // keyed by the no-case hash of the text
    // At 0 the entry leaves the table and its text is freed.
    uint32_t refs;
    // This pointer is what records hold, and its address is the name's identity.
    char16_t *text;
};

struct EnvModule {
    CHashTable<EnvName> names{offsetof(EnvName, link), 64};
    // The scale asked for. Each environment remembers in fogScaleInUse the one it last sent, and
    // so notices a change at its next update.
    float fogScale = 1.0f;
    // Advanced by the update of any environment whose wind is gusting or changing, and shared by
    // them all.
    float windClock = 0.0f;
};

EnvModule &Module() {
    static EnvModule module;
    return module;
}

// The text picks the hash bucket, but the match is by address: an equal string in another buffer
// is not found.
EnvName *FindInterned(const char16_t *name) {
    return HashFind(&Module().names, StrHashNoCaseW(name), [name](const EnvName *e) { return e->text == name; });
}

// ---------------------------------------------------------------------------
// Settings records.
// ---------------------------------------------------------------------------
// Calls f on every name field of the record.
template <typename F>
void ForEachName(EnvParams *p, F &&f) {
    // Reference counting goes through this list. A name field added to the settings must be added
    // here too, or its text could be freed while a record still points at it.
    f(&p->cloud.texture);
    f(&p->extraName);
    f(&p->sky.skyTexture);
    f(&p->sky.cloudTexture1);
    f(&p->sky.cloudTexture2);
    f(&p->sky.sunTexture);
    f(&p->water.colourTexture);
    f(&p->water.detailTexture);
}

void SetBytes(uint8_t *out, uint8_t a, uint8_t b, uint8_t c) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
}

// ---------------------------------------------------------------------------
// The blend. Each blended group is read into and written back from a row of
// floats, so one accumulator form serves every group; the row sizes are
// constants, so the sums unroll.
// ---------------------------------------------------------------------------
uint8_t ColourByte(float v) {
    // A weighted mean of bytes stays within a byte; anything above is a
    // broken blend. v is never negative: nearest, halves up.
    ASSERTMSG(v < 255.5f, "a blended colour byte below 255.5");
    // Adding a half before the cut rounds to nearest: 127.4 gives 127 and 127.5 gives 128.
    return uint8_t(v + 0.5f);
}

void ReadBytes(const uint8_t *b, uint32_t n, float *v) {
#pragma GCC unroll 4
    for (uint32_t i = 0; i < n; ++i)
        v[i] = float(b[i]);
}
void WriteBytes(const float *v, uint32_t n, uint8_t *b) {
    for (uint32_t i = 0; i < n; ++i)
        b[i] = ColourByte(v[i]);
}

// Like the other groups, this one gives the accumulator its flag, its row size and a Read and
// Write pair. Both must use the same slot order, and kCount must cover the last slot, or values
// change places or run past the row.
struct PostGroup {
    static constexpr uint32_t kFlag = kEnvGroupPost, kCount = 6;
    static void Read(const EnvParams &p, float *v) {
        v[0] = p.post.baseBloom;
        v[1] = p.post.tintBlend;
        v[2] = p.post.tintAmount;
        ReadBytes(p.post.tintColour, 3, v + 3);
    }
    static void Write(const float *v, EnvParams *p) {
        p->post.baseBloom = v[0];
        p->post.tintBlend = v[1];
        p->post.tintAmount = v[2];
        WriteBytes(v + 3, 3, p->post.tintColour);
    }
};

struct FogGroup {
    static constexpr uint32_t kFlag = kEnvGroupFog, kCount = 7;
    static void Read(const EnvParams &p, float *v) {
        ReadBytes(p.fog.colour, 3, v);
        v[3] = p.fog.start;
        v[4] = p.fog.end;
        v[5] = p.fog.hazeNear;
        v[6] = p.fog.hazeFar;
    }
    static void Write(const float *v, EnvParams *p) {
        WriteBytes(v, 3, p->fog.colour);
        p->fog.start = v[3];
        p->fog.end = v[4];
        p->fog.hazeNear = v[5];
        p->fog.hazeFar = v[6];
    }
};

// The sun angle is not blended: it stays the default's.
struct LightGroup {
    // Slots 0 to 2 hold the ambient colour, 3 its intensity, 4 to 6 the sun colour and 7 its
    // intensity.
    static constexpr uint32_t kFlag = kEnvGroupLight, kCount = 8;
    static void Read(const EnvParams &p, float *v) {
        ReadBytes(p.light.ambientColour, 3, v);
        v[3] = p.light.ambientIntensity;
        ReadBytes(p.light.sunColour, 3, v + 4);
        v[7] = p.light.sunIntensity;
    }
    static void Write(const float *v, EnvParams *p) {
        WriteBytes(v, 3, p->light.ambientColour);
        p->light.ambientIntensity = v[3];
        WriteBytes(v + 4, 3, p->light.sunColour);
        p->light.sunIntensity = v[7];
    }
};

// The texture names are not blended: the sky builds its textures from its
// weight list.
struct SkyGroup {
    static constexpr uint32_t kFlag = kEnvGroupSky, kCount = 6;
    static void Read(const EnvParams &p, float *v) {
        v[0] = p.sky.domeSize;
        v[1] = p.sky.hazeOffset;
        v[2] = p.sky.hazeHeight;
        v[3] = p.sky.scrollSpeed[0];
        v[4] = p.sky.scrollSpeed[1];
        v[5] = p.sky.sunSize;
    }
    static void Write(const float *v, EnvParams *p) {
        p->sky.domeSize = v[0];
        p->sky.hazeOffset = v[1];
        p->sky.hazeHeight = v[2];
        p->sky.scrollSpeed[0] = v[3];
        p->sky.scrollSpeed[1] = v[4];
        p->sky.sunSize = v[5];
    }
};

// The amplitude and the eight values after it, and both colours; kind,
// flags, level and names come from the dominant water region.
struct WaterGroup {
    // Nine floats, then two colours of four bytes: 9 + 4 + 4 = 17.
    static constexpr uint32_t kFlag = kEnvGroupWater, kCount = 17;
    static void Read(const EnvParams &p, float *v) {
        const EnvWaterParams &w = p.water;
        v[0] = w.amplitude;
        v[1] = w.detailScale;
        v[2] = w.detailScale2;
        v[3] = w.detailScroll;
        v[4] = w.colourScale;
        v[5] = w.colourScroll;
        v[6] = w.fresnel;
        v[7] = w.specularStrength;
        v[8] = w.specularSize;
        ReadBytes(w.waterColour, 4, v + 9);
        ReadBytes(w.surfaceColour, 4, v + 13);
    }
    static void Write(const float *v, EnvParams *p) {
        EnvWaterParams &w = p->water;
        w.amplitude = v[0];
        w.detailScale = v[1];
        w.detailScale2 = v[2];
        w.detailScroll = v[3];
        w.colourScale = v[4];
        w.colourScroll = v[5];
        w.fresnel = v[6];
        w.specularStrength = v[7];
        w.specularSize = v[8];
        WriteBytes(v + 9, 4, w.waterColour);
        WriteBytes(v + 13, 4, w.surfaceColour);
    }
};

// Angles are averaged as plain numbers.
struct WindGroup {
    static constexpr uint32_t kFlag = kEnvGroupWind, kCount = 4;
    static void Read(const EnvParams &p, float *v) {
        v[0] = p.wind.azimuth;
        v[1] = p.wind.elevation;
        v[2] = p.wind.gust;
        v[3] = p.wind.speed;
    }
    static void Write(const float *v, EnvParams *p) { p->wind = EnvWindParams{v[0], v[1], v[2], v[3]}; }
};

template <typename G>
struct Accumulator {
    float weight = 0.0f;
    float sums[G::kCount] = {};

    // The region's group when it sets it, else the default's.
    void Add(const EnvParams &region, const EnvParams &def, float w) {
        float v[G::kCount];
        // A region that leaves the group unset still counts with its full weight, but brings the
        // default's values. Other regions' values are thus diluted by the default, not left to
        // stand alone.
        G::Read((region.flags & G::kFlag) ? region : def, v);
        weight += w;
        // Unrolled whole, the row stays in registers: a partly unrolled loop
        // reloads it in wider pieces than it was stored, and stalls.
#pragma GCC unroll 32
        for (uint32_t i = 0; i < G::kCount; ++i)
            sums[i] += w * v[i];
    }
    // A sum below 1 is made up with the default.
    void Finish(const EnvParams &def, EnvParams *out) {
        // Regions weighing 0.3 and 0.2 leave 0.5 for the default. With no region at all the
        // default gets the full 1, so the division below never meets a zero weight. Two regions of
        // weight 1 sum to 2 and come out as their plain mean.
        if (weight < 1.0f)
            Add(def, def, 1.0f - weight);
        float v[G::kCount];
        for (uint32_t i = 0; i < G::kCount; ++i)
            v[i] = sums[i] / weight;
        G::Write(v, out);
    }
};

// One region's weight goes to every group, so the accumulators always agree on the total. Finish
// writes just the blended fields; names, the sun angle and the cloud group stay as the caller left
// them in out.
struct Blend {
    Accumulator<PostGroup> post;
    Accumulator<FogGroup> fog;
    Accumulator<LightGroup> light;
    Accumulator<SkyGroup> sky;
    Accumulator<WaterGroup> water;
    Accumulator<WindGroup> wind;

    void Add(const EnvParams &region, const EnvParams &def, float w) {
        post.Add(region, def, w);
        fog.Add(region, def, w);
        light.Add(region, def, w);
        sky.Add(region, def, w);
        water.Add(region, def, w);
        wind.Add(region, def, w);
    }
    void Finish(const EnvParams &def, EnvParams *out) {
        post.Finish(def, out);
        fog.Finish(def, out);
        light.Finish(def, out);
        sky.Finish(def, out);
        water.Finish(def, out);
        wind.Finish(def, out);
    }
};

uint32_t FogColour(const EnvFogParams &fog) {
    // The bytes are stored blue first and the result has red on top: the default 128, 128, 96
    // becomes 0xFF608080.
    return 0xFF000000u | uint32_t(fog.colour[2]) << 16 | uint32_t(fog.colour[1]) << 8 | fog.colour[0];
}

// The fog and haze go to the current device; a map made without one (the
// map tools, the expansion) has nobody to tell.
void SendFog(const EnvFogParams &fog, float scale) {
    const uint32_t colour = FogColour(fog);
    // The scale stretches the far end alone. The start distance goes out as the record has it.
    if (GrDeviceExists())
        GrDeviceSetFog(nullptr, &colour, fog.start, fog.end * scale);
}

void SendHaze(const EnvFogParams &fog) {
    // The sign is turned for the device: the default haze value of -1000 is sent as 1000.
    if (GrDeviceExists())
        GrDeviceSetHaze(nullptr, -fog.hazeNear, -fog.hazeFar);
}

// Squared distance from p to the segment a-b.
float SegmentDistanceSq(const Vec2 &p, const Vec2 &a, const Vec2 &b) {
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float length = ex * ex + ey * ey;
    // t is the foot of the perpendicular along the segment, held to 0..1 so that points past an
    // end measure to that end. For p = (3, 4) and a segment from (0, 0) to (10, 0), t is 0.3 and
    // the result 16. A segment of no length measures to a.
    float t = length > 0.0f ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / length : 0.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    const float dx = a.x + t * ex - p.x, dy = a.y + t * ey - p.y;
    return dx * dx + dy * dy;
}

// The model wind for a wind group at the wind clock; direction receives
// the group's unit direction.
Vec3 ModelWind(const EnvWindParams &wind, float clock, Vec3 *direction) {
    // Two sines of different rates, brought to unit length, give a horizontal direction that
    // wanders with the clock.
    const float s1 = std::sin(2.223f * clock), s2 = std::sin(3.223f * clock + 0.1243123f);
    const float n = std::sqrt(s1 * s1 + s2 * s2);
    // Both sines never vanish together; were they to, the wobble would have
    // no direction and add nothing.
    const float g1 = n > 0.0f ? s1 / n : 0.0f, g2 = n > 0.0f ? s2 / n : 0.0f;
    // The cosine of the elevation shortens the horizontal part, which keeps the direction at unit
    // length.
    const float ce = std::cos(wind.elevation);
    *direction = Vec3{std::cos(wind.azimuth) * ce, std::sin(wind.azimuth) * ce, std::sin(wind.elevation)};
    return EnvWindVector(*direction, wind.gust, g1, g2, wind.speed);
}

}  // namespace

// ---------------------------------------------------------------------------
// Interned names.
// ---------------------------------------------------------------------------
const char16_t *EnvNameAcquire(const char16_t *name) {
    if (!name)
        return nullptr;
    EnvModule &m = Module();
    const uint32_t hash = StrHashNoCaseW(name);
    // The search ignores case, so the spelling that came first is what later callers get back.
    EnvName *e = HashFind(&m.names, hash, [name](const EnvName *x) { return StrCompareNoCaseW(x->text, name) == 0; });
    if (!e) {
        // A new entry starts with no references and takes its first one below, on the same path as
        // a found entry.
        e = new EnvName{};
        e->text = StrDupW(name);
        HashInsert(&m.names, e, hash);
    }
    ++e->refs;
    return e->text;
}

void EnvNameAddRef(const char16_t *name) {
    if (!name)
        return;
    // The name must be a pointer handed out by EnvNameAcquire and still referenced.
    EnvName *e = FindInterned(name);
    ASSERTMSG(e && e->refs, "an interned name");
    ++e->refs;
}

void EnvNameRelease(const char16_t *name) {
    if (!name)
        return;
    EnvName *e = FindInterned(name);
    ASSERTMSG(e && e->refs, "an interned name with references");
    // While other references remain, the count is all that changes.
    if (!e || --e->refs)
        return;
    // The entry is unlinked before its memory goes, so the table never leads to freed text. From
    // here on, a copy of the pointer that was kept without a reference is invalid.
    HashRemove(&Module().names, e);
    MemFree(e->text);
    delete e;
}

void EnvParamsAddRefs(const EnvParams *params) {
    // The cast just lets the shared field list serve a const record. The names are read and not
    // written.
    ForEachName(const_cast<EnvParams *>(params), [](const char16_t **n) { EnvNameAddRef(*n); });
}

void EnvParamsReleaseNames(EnvParams *params) {
    ForEachName(params, [](const char16_t **n) {
        // The field is cleared after the release, so releasing the same record twice drops one
        // reference, not two.
        EnvNameRelease(*n);
        *n = nullptr;
    });
}

void EnvDefaultParams(EnvParams *out) {
    *out = EnvParams{};
    // The record was zeroed first, so what isn't set here is 0 or null. The default has every
    // group flag because it stands in for whatever a region leaves out.
    out->flags = kEnvGroupAll;
    // The fade band of 0 means that these clouds get no alpha texture, and the null name that no
    // cloud model is built.
    out->cloud = EnvCloudParams{1.0f, 0.0f, 1600.0f, 4.0f, 0.5f, nullptr};
    out->post.tintBlend = 1.0f;
    SetBytes(out->post.tintColour, 255, 255, 255);
    SetBytes(out->fog.colour, 128, 128, 96);
    out->fog.start = 5000.0f;
    out->fog.end = 15000.0f;
    out->fog.hazeNear = -1000.0f;
    out->fog.hazeFar = -1000.0f;
    SetBytes(out->light.ambientColour, 255, 200, 200);
    out->light.ambientIntensity = 0.7f;
    SetBytes(out->light.sunColour, 128, 255, 255);
    out->light.sunIntensity = 0.8f;
    out->light.sunAngle = kPi / 4.0f;
    out->sky.domeSize = 1.0f;
    EnvWaterParams &w = out->water;
    w.kind = 1;
    w.flags = 7;
    w.amplitude = w.detailScale = w.detailScale2 = w.detailScroll = w.colourScale = w.colourScroll = 1.0f;
    w.fresnel = 0.5f;
    w.specularSize = 0.5f;
    const uint8_t water[4] = {208, 176, 128, 192}, surface[4] = {128, 128, 128, 96};
    memcpy(w.waterColour, water, 4);
    memcpy(w.surfaceColour, surface, 4);
}

// ---------------------------------------------------------------------------
// The object.
// ---------------------------------------------------------------------------
Environment *EnvAlloc() {
    // The braces zero the whole object. The init calls below rely on that and set just what must
    // differ from zero.
    Environment *env = new Environment{};
    EnvCloudInit(&env->cloud, env);
    EnvSkyInit(&env->sky, env, kEnvSkyRadius);
    PartitionInit(&env->grid);
    // Tells the grid where in a region its entry lies. It has to be set before regions are placed.
    env->grid.entryOffset = offsetof(EnvRegion, entry);
    env->grid.querySerial = 0;
    HashInitialize(&env->tags, offsetof(EnvTag, link), 16);
    // The default is known by -1 in weight lists and tags, and EnvParamsOf turns that back into
    // this record.
    env->defaultRegion.index = -1;
    PartitionEntryInit(&env->defaultRegion.entry);
    EnvDefaultParams(&env->defaultRegion.params);
    env->windDirection = Vec3{1.0f, 0.0f, 0.0f};
    env->fogScaleInUse = 1.0f;
    return env;
}

void EnvFree(Environment *env) {
    if (!env)
        return;
    // Removal unlinks the head, so the loop asks for the first tag again and never steps on from a
    // deleted one.
    for (EnvTag *t = ListFirst(&env->tags.all); t; t = ListFirst(&env->tags.all)) {
        HashRemove(&env->tags, t);
        delete t;
    }
    EnvParamsReleaseNames(&env->defaultRegion.params);
    // savedDefault holds references just while a show runs. A running show itself is not ended
    // here; EnvDestroy does that first.
    if (env->fireworks)
        EnvParamsReleaseNames(&env->savedDefault);
    EnvParamsReleaseNames(&env->current);
    PartitionDestroy(&env->grid);  // touches the regions' entries
    for (EnvRegion *r : env->regions) {
        EnvParamsReleaseNames(&r->params);
        delete r;
    }
    EnvSkyDestroy(&env->sky);
    // The lights are made in EnvInit, so an object that was allocated and never initialised has
    // none to close.
    if (env->initialised)
        EnvLightsDestroy(&env->lights);
    EnvCloudDestroy(&env->cloud);
    delete env;
}

EnvRegion *EnvNewRegion(Environment *env) {
    EnvRegion *r = new EnvRegion{};
    // The count before the push is the region's position in the array. The region is not in the
    // grid yet: EnvInit places those that exist when it runs.
    r->index = int32_t(env->regions.count);
    PartitionEntryInit(&r->entry);
    ArrayPush(&env->regions, r);
    return r;
}

void EnvAddTag(Environment *env, uint32_t tag, int32_t index, uint32_t active) {
    // The region must have been added before its tag.
    ASSERT(index >= -1 && index < int32_t(env->regions.count));
    EnvTag *t = new EnvTag{};
    t->tag = tag;
    t->index = index;
    t->active = active;
    HashInsert(&env->tags, t, HashDword(tag));
    // An environment carries one tag: a later entry takes its place.
    (index < 0 ? env->defaultRegion : *env->regions.data[index]).tag = t;
}

EnvTag *EnvFindTag(const Environment *env, uint32_t tag) {
    // Gives null for an unknown tag.
    return HashFind(&env->tags, HashDword(tag), [tag](const EnvTag *t) { return t->tag == tag; });
}

const EnvParams *EnvParamsOf(const Environment *env, int32_t index) {
    // The record lies inside the region object, so the pointer outlives growth of the region
    // array. It ends with the region.
    ASSERT(index >= -1 && index < int32_t(env->regions.count));
    return index < 0 ? &env->defaultRegion.params : &env->regions.data[index]->params;
}

Vec3 EnvWindVector(const Vec3 &d, float gust, float g1, float g2, float speed) {
    // Moves d toward (g1, g2, 0) by the share gust: 0 keeps d and 1 gives the wobble alone. For d
    // = (1, 0, 0), a gust of 0.5 toward (0, 1) and speed 100, v is (0.5, 0.5, 0) and the result
    // about (70.7, 70.7, 0).
    const Vec3 v{d.x + gust * (g1 - d.x), d.y + gust * (g2 - d.y), d.z + gust * (0.0f - d.z)};
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A gust against the direction can cancel it: no direction, no wind
    // (the plain quotient is NaN, which cloth and particles would carry).
    if (!(length > 0.0f))
        return Vec3{};
    const float k = speed / length;
    return Vec3{v.x * k, v.y * k, v.z * k};
}

float EnvRegionWeight(const EnvRegion *region, float x, float y, uint32_t *applies) {
    const EnvParams &p = region->params;
    *applies = 0;
    if (region->outline.count == 0) {
        // The circle works in squared distances and needs no root. With innerSq 100 and outerSq
        // 400, a point at squared distance 250 weighs 150 / 300 = 0.5.
        const float dx = x - p.centre[0], dy = y - p.centre[1];
        const float d = dx * dx + dy * dy;
        if (d > p.outerSq)
            return 0.0f;
        *applies = 1;
        if (d < p.innerSq)
            return 1.0f;
        // Equal radii leave no band: the rim itself weighs 0, as any outer
        // rim does, where the plain ratio would be 0 / 0.
        const float band = p.outerSq - p.innerSq;
        return band > 0.0f ? (p.outerSq - d) / band : 0.0f;
    }
    const Vec2 point{x, y};
    if (!PolygonContainsPoint(point, region->outline))
        return 0.0f;
    *applies = 1;
    // In an outline innerSq is the squared width of the fade band inside the edge. At 0 there is
    // no band and the whole inside weighs 1.
    if (p.innerSq == 0.0f)
        return 1.0f;
    float m = INFINITY;
    const CArray<Vec2> &o = region->outline;
    for (uint32_t i = 0; i < o.count; ++i) {
        // The last corner is joined to the first, which closes the outline.
        const float d = SegmentDistanceSq(point, o.data[i], o.data[i + 1 < o.count ? i + 1 : 0]);
        if (d < m)
            m = d;
    }
    // With a band of 10 units innerSq is 100, so a point 5 units from the nearest edge weighs 25 /
    // 100 = 0.25. From 10 units inward the weight is 1.
    const float w = m / p.innerSq;
    return w < 1.0f ? w : 1.0f;
}

// ---------------------------------------------------------------------------
// Lifecycle.
// ---------------------------------------------------------------------------
Environment *EnvCreate(const MapRect &rect, MapWater *water) {
    // Such an environment has just the default record and, without a terrain, no cloud alpha
    // textures.
    Environment *env = EnvAlloc();
    EnvInit(env, rect, nullptr, water);
    return env;
}

void EnvInit(Environment *env, const MapRect &rect, TrnTerrain *terrain, MapWater *water) {
    // Runs once per object, after its regions have been added.
    ASSERT(env && !env->initialised);
    EnvModule &m = Module();
    env->rect = rect;
    env->current = env->defaultRegion.params;
    // The assignment copied name pointers without counting them. The first update releases
    // current's names, so current needs references of its own.
    EnvParamsAddRefs(&env->current);
    env->windDirection = Vec3{1.0f, 0.0f, 0.0f};
    env->reflectionNeeded = 0;
    env->fogScaleInUse = m.fogScale;
    EnvLightsInit(&env->lights, rect, &env->defaultRegion.params.light);
    env->initialised = 1;
    env->sky.environment = env;
    env->sky.radius = kEnvSkyRadius;
    if (terrain)
        EnvCloudBuildAlpha(&env->cloud, terrain);
    const float area[4] = {rect.minX, rect.minY, rect.maxX, rect.maxY};
    PartitionReset(&env->grid, area, kEnvGridCells);
    for (EnvRegion *r : env->regions) {
        // An outline region is placed by this circle too, so its centre and outer radius must
        // enclose the outline, or the query misses part of it.
        const float radius = std::sqrt(r->params.outerSq);
        PartitionPlaceCircle(&env->grid, r, r->params.centre, radius);
    }
    // The water is borrowed: nothing here frees it, and it must outlive the updates.
    env->waterObject = water;
    if (water) {
        // UpdateWater sends names just when they differ from current's, so the starting ones have
        // to be given here. Fog and haze below are sent for the same reason.
        WaterSetColourTextureName(water, env->current.water.colourTexture);
        WaterSetDetailTextureName(water, env->current.water.detailTexture);
    }
    SendFog(env->current.fog, env->fogScaleInUse);
    SendHaze(env->current.fog);
}

void EnvDestroy(Environment *env) {
    if (!env)
        return;
    // Has to come before EnvFree, which does not destroy the show's particles.
    if (env->fireworks)
        EnvFireworksStop(env);
    EnvFree(env);
    // Fog and haze are device state and would outlast the environment, so they are set back to
    // zero.
    if (GrDeviceExists()) {
        const uint32_t black = 0;
        GrDeviceSetFog(nullptr, &black, 0.0f, 0.0f);
        GrDeviceSetHaze(nullptr, 0.0f, 0.0f);
    }
    PostProcReset();
}

// ---------------------------------------------------------------------------
// The frame.
// ---------------------------------------------------------------------------
namespace {

// The water's names when they changed (interned: compared by pointer), then
// its record; its answer is whether the reflection pass is wanted.
uint32_t UpdateWater(Environment *env, const Vec3 &target, float elapsed) {
    MapWater *water = env->waterObject;
    const EnvWaterState &ws = env->water;
    const EnvWaterParams &p = ws.params;
    // env->water already holds the new values while env->current still holds last frame's, and
    // this comparison depends on that.
    if (p.colourTexture != env->current.water.colourTexture)
        WaterSetColourTextureName(water, p.colourTexture);
    if (p.detailTexture != env->current.water.detailTexture)
        WaterSetDetailTextureName(water, p.detailTexture);
    WaterRecord r{};
    r.level = p.level;
    r.radius = ws.skyRadius;
    r.amplitude = p.amplitude;
    r.detailScale = p.detailScale;
    r.detailScale2 = p.detailScale2;
    r.detailScroll = p.detailScroll;
    r.colourScale = p.colourScale;
    r.colourScroll = p.colourScroll;
    r.fresnel = p.fresnel;
    r.specularStrength = p.specularStrength;
    r.spotSize = p.specularSize;
    r.windX = ws.windDirection.x;
    r.windY = ws.windDirection.y;
    memcpy(r.waterColour, p.waterColour, 4);
    memcpy(r.surfaceColour, p.surfaceColour, 4);
    return WaterUpdate(water, target, elapsed, env->lights.sunDirection, ws.sunColour, r, nullptr);
}

}  // namespace

uint32_t EnvUpdate(Environment *env, float elapsed, const Vec3 &target, const Vec3 &view) {
    ASSERT(env && env->initialised);
    EnvModule &m = Module();
    // 1. A fireworks show advances with its own module.
    if (env->show)
        FwUpdate(env->show, elapsed, target, view);
    // 2, 3.
    ArrayTruncate(&env->cloud.weights, 0);
    // Both lists are filled anew each frame from the regions found below.
    ArrayTruncate(&env->sky.weights, 0);
    const EnvRegion &def = env->defaultRegion;
    // Starting from the default gives the unblended fields, such as the sun angle, their values.
    // These name pointers are not counted yet.
    EnvParams next = def.params;
    Blend blend;
    float total = 0.0f;
    // 4. Outside the map the query finds no cell; the last query's cells
    // must not answer for it.
    const float square[4] = {target.x, target.y, target.x + kQuerySide, target.y + kQuerySide};
    uint32_t cells[4];
    PartitionCellRange(&env->grid, cells, square);
    env->grid.results.count = 0;
    PartitionQueryRect(&env->grid, cells);
    ArrayTruncate(&env->found, 0);
    PartitionCollect(&env->grid, &env->found);
    // 5.
    const EnvRegion *dominant[3] = {&def, &def, &def};  // cloud, sky, water
    // Below any real weight, so a region on its own rim with weight 0 still takes over from the
    // default. Between equal weights the one found first stays.
    float best[3] = {-1.0f, -1.0f, -1.0f};
    const uint32_t dominantFlags[3] = {kEnvGroupCloud, kEnvGroupSky, kEnvGroupWater};
    for (void *object : env->found) {
        const EnvRegion *r = static_cast<const EnvRegion *>(object);
        uint32_t applies = 0;
        const float w = EnvRegionWeight(r, target.x, target.y, &applies);
        // An untagged region is always active; a tagged one counts while its tag is.
        if (!applies || (r->tag && !r->tag->active))
            continue;
        const EnvParams &p = r->params;
        for (uint32_t k = 0; k < 3; ++k) {
            if ((p.flags & dominantFlags[k]) && w > best[k]) {
                best[k] = w;
                dominant[k] = r;
            }
        }
        // A region without clouds passes its weight to the default, here and for the sky, so that
        // both lists add up to total.
        EnvCloudAddWeight(&env->cloud, (p.flags & kEnvGroupCloud) ? r->index : -1, w);
        EnvSkyAddWeight(&env->sky, (p.flags & kEnvGroupSky) ? r->index : -1, w);
        total += w;
        blend.Add(p, def.params, w);
    }
    // 6.
    if (total >= 1.0f) {
        // Weights 0.8 and 0.6 total 1.4 and become about 0.57 and 0.43, the same shares the
        // accumulators reach by dividing.
        EnvCloudNormalise(&env->cloud, total);
        EnvSkyNormalise(&env->sky, total);
    } else {
        // With a total of 0.3 the default gets the other 0.7, as in Accumulator::Finish.
        EnvCloudAddWeight(&env->cloud, -1, 1.0f - total);
        EnvSkyAddWeight(&env->sky, -1, 1.0f - total);
    }
    // 7.
    blend.Finish(def.params, &next);
    // 8. Names are borrowed from their records here; the reference for
    // `next` is taken when it becomes current.
    next.cloud = dominant[0]->params.cloud;
    next.sky.sunTexture = dominant[1]->params.sky.sunTexture;
    const EnvWaterParams &water = dominant[2]->params.water;
    next.water.kind = water.kind;
    next.water.flags = water.flags;
    next.water.level = water.level;
    // A water region without a texture name borrows the default's, so the water goes without one
    // just when both lack it.
    next.water.colourTexture = water.colourTexture ? water.colourTexture : def.params.water.colourTexture;
    next.water.detailTexture = water.detailTexture ? water.detailTexture : def.params.water.detailTexture;
    // 9.
    PostProcSetBase(0, next.post.baseBloom);
    // The same packing as the fog colour: blue is stored first, red goes on top.
    const uint32_t tint = 0xFF000000u | uint32_t(next.post.tintColour[2]) << 16 |
                          uint32_t(next.post.tintColour[1]) << 8 | next.post.tintColour[0];
    PostProcSetDefaults(tint, next.post.tintAmount, next.post.tintBlend);
    PostProcUpdate(elapsed);
    // 10, 11.
    const EnvFogParams &was = env->current.fog;
    // The scale is compared as well, since EnvSetFogScale may have moved it while the fog values
    // stood still.
    if (m.fogScale != env->fogScaleInUse || memcmp(next.fog.colour, was.colour, 3) != 0 ||
        next.fog.start != was.start || next.fog.end != was.end)
        SendFog(next.fog, m.fogScale);
    if (next.fog.hazeNear != was.hazeNear || next.fog.hazeFar != was.hazeFar)
        SendHaze(next.fog);
    // 12.
    if (next.wind.gust > 0.0f || memcmp(&next.wind, &env->current.wind, sizeof next.wind) != 0) {
        // A gusting wind changes with the clock and is worked out every frame. A steady one is
        // skipped until its settings change, and windDirection and modelWind keep their last
        // values.
        m.windClock += elapsed;
        env->modelWind = ModelWind(next.wind, m.windClock, &env->windDirection);
        ModelSetWind(env->modelWind);
    }
    // 13.
    EnvCloudUpdate(&env->cloud, elapsed, env->windDirection);
    // The lights and the sky compare against env->current, so it must still be last frame's
    // record. The lights also set the sun direction that UpdateWater reads.
    EnvLightsUpdate(&env->lights, view, &env->current.light, &next.light);
    EnvSkyUpdate(&env->sky, elapsed, env, &next);
    // 14. The water surface reads this record; until it runs nothing asks
    // for the reflection pass.
    EnvWaterState &ws = env->water;
    ws.params = next.water;
    ws.skyRadius = kEnvSkyRadius;
    // The water needs a direction in the plane. A vertical wind has none, and the test avoids
    // dividing by zero.
    const float horizontal = std::sqrt(env->windDirection.x * env->windDirection.x +
                                       env->windDirection.y * env->windDirection.y);
    ws.windDirection = horizontal > 0.0f ? Vec2{env->windDirection.x / horizontal, env->windDirection.y / horizontal}
                                         : Vec2{0.0f, 0.0f};
    for (uint32_t i = 0; i < 3; ++i)
        ws.sunColour[i] = ColourByte(float(next.light.sunColour[i]) * next.light.sunIntensity);
    env->reflectionNeeded = env->waterObject ? UpdateWater(env, target, elapsed) : 0;
    // 15.
    EnvParamsAddRefs(&next);
    // The new record's references were taken first. Most names are usually in both records, and
    // releasing the old ones first could free a text that next still points at.
    EnvParamsReleaseNames(&env->current);
    env->current = next;
    env->fogScaleInUse = m.fogScale;
    return env->reflectionNeeded;
}

// Draws what the last EnvUpdate prepared; the eye places the clouds, while the blend belongs to
// the target given to the update.
void EnvRender(Environment *env, const Vec3 &eye, CArray<void *> *list) {
    ASSERT(env && list);
    EnvCloudRender(&env->cloud, eye, list);
    EnvSkyRender(&env->sky, &env->current.sky, list);
    if (env->show)
        FwAddToList(env->show, list);
}

// ---------------------------------------------------------------------------
// Scripts.
// ---------------------------------------------------------------------------
void EnvFade(Environment *env, uint32_t sourceTag, uint32_t targetTag, float) {
    ASSERT(env);
    // The target's settings are copied over the source's at once: the duration argument is unnamed
    // and unused. An unknown source tag means that the default environment is overwritten, while
    // an unknown target changes nothing.
    const EnvTag *source = EnvFindTag(env, sourceTag);
    const EnvTag *target = EnvFindTag(env, targetTag);
    if (!target) {
        LogPrintf(2, "EnvFade() could not find tagged environment %u", targetTag);
        return;
    }
    if (source == target)
        return;
    EnvParams *to = source && source->index >= 0 && source->index < int32_t(env->regions.count)
                        ? &env->regions.data[source->index]->params
                        : &env->defaultRegion.params;
    // A tag on the default environment is as good a target as a region's.
    const EnvParams *from = EnvParamsOf(env, target->index);
    // Different tags can stand on one environment, and copying it onto itself has nothing to do.
    if (to == from)
        return;
    EnvParams copy = *from;
    // The region keeps its place, its size and its set of groups; what it takes over is the values
    // and names.
    copy.centre[0] = to->centre[0];
    copy.centre[1] = to->centre[1];
    copy.innerSq = to->innerSq;
    copy.outerSq = to->outerSq;
    copy.flags = to->flags;
    // References are taken before the old ones are dropped, because the two records may share
    // names.
    EnvParamsAddRefs(&copy);
    EnvParamsReleaseNames(to);
    *to = copy;
    // The list still names the same region index, which alone would not show that the settings
    // behind it have changed.
    EnvCloudMarkStale(&env->cloud);
    EnvSkyMarkStale(&env->sky);
}

void EnvFireworksStart(Environment *env, const char16_t *const *textures, const char16_t *nightSky,
                       const char16_t *sound, uint32_t palette) {
    ASSERT(env);
    // A second start would save the night as the default to return to, and the day's settings
    // would be lost.
    if (env->fireworks)
        return;
    env->fireworks = 1;
    // The show draws through the graphics device; a context without one
    // (a server's, a test's) still gets the night, without particles or
    // their sound.
    if (GrDeviceExists()) {
        const char16_t *const none[4] = {};
        // The palette is held to 0 or 1, and a missing texture list is replaced by four null
        // names.
        env->show = FwCreate(textures ? textures : none, sound, palette > 1 ? 1 : palette);
    } else {
        LogPrintf(2, "EnvFireworksStart() without a graphics device: the show is not drawn");
    }
    EnvParams &d = env->defaultRegion.params;
    env->savedDefault = d;
    // Both the saved copy and the live default now hold these names, so each needs its own
    // references.
    EnvParamsAddRefs(&env->savedDefault);
    // The night is written into the default record alone. A region that sets its own light, fog,
    // post or sky group keeps those values during the show.
    SetBytes(d.light.ambientColour, 118, 116, 105);
    d.light.ambientIntensity = 0.2f;
    SetBytes(d.light.sunColour, 255, 127, 118);
    d.light.sunIntensity = 0.896094f;
    d.sky.hazeHeight = 1.0f;
    d.sky.sunSize = 0.0f;
    d.post.baseBloom = 0.6f;
    SetBytes(d.fog.colour, 0, 0, 0);
    // This drops the live record's references; the saved copy keeps the names alive. The fields
    // are then cleared so that EnvFireworksStop doesn't release them again.
    EnvNameRelease(d.sky.cloudTexture1);
    EnvNameRelease(d.sky.cloudTexture2);
    d.sky.cloudTexture1 = d.sky.cloudTexture2 = nullptr;
    EnvSkyMarkStale(&env->sky);
    if (nightSky)
        EnvSkyRegisterTexture(&env->sky, nightSky);
}

void EnvFireworksStop(Environment *env) {
    ASSERT(env);
    if (!env->fireworks)
        return;
    env->fireworks = 0;
    FwDestroy(env->show);
    env->show = nullptr;
    // The night's names are released before the saved record takes their place. Changes made to
    // the default during the show, by EnvFade for example, end here.
    EnvParamsReleaseNames(&env->defaultRegion.params);
    env->defaultRegion.params = env->savedDefault;  // its references move with it
    // Cleared without a release, since the references now belong to the default record.
    env->savedDefault = EnvParams{};
}

// ---------------------------------------------------------------------------
// Queries and settings.
// ---------------------------------------------------------------------------
void EnvSetFogScale(float scale) {
    // Nothing is sent from here. Each environment picks the new scale up in its next update.
    Module().fogScale = scale < kMinFogScale ? kMinFogScale : scale;
}

float EnvGetFogScale() {
    return Module().fogScale;
}

uint32_t EnvGetFogColour(const Environment *env) {
    ASSERT(env);
    // The top byte is masked off, so the default fog gives 0x608080.
    return FogColour(env->current.fog) & 0xFFFFFF;
}

float EnvGetFogDistance(const Environment *env) {
    ASSERT(env);
    const float scale = env->fogScaleInUse;
    // Above 1 the distance gets half an end length more than the fog sent to the device: an end of
    // 15000 gives 15000 at scale 1 and 37500 at scale 2.
    return env->current.fog.end * (scale > 1.0f ? scale + 0.5f : scale);
}

void EnvGetLightParams(const Environment *env, EnvLightParams *out) {
    // The blended light of the last update, or the default's before the first one.
    ASSERT(env && out);
    *out = env->current.light;
}

void EnvGetDefaultLightParams(const Environment *env, EnvLightParams *out) {
    // The unblended default, which during a fireworks show holds the night's values.
    ASSERT(env && out);
    *out = env->defaultRegion.params.light;
}

Vec3 EnvGetSunDirection(const Environment *env) {
    ASSERT(env);
    return env->lights.sunDirection;
}

float EnvGetWaterLevel(const Environment *env) {
    ASSERT(env);
    return env->current.water.level;
}

uint32_t EnvNeedsReflection(const Environment *env) {
    ASSERT(env);
    return env->reflectionNeeded;
}

float EnvGetWindStrength(const Environment *env) {
    ASSERT(env);
    // Taken from the blended speed without the gust: a speed of 800 gives 1.
    return env->current.wind.speed * kWindStrengthScale;
}

void EnvSelectLightZone(Environment *env, uint32_t kind) {
    ASSERT(env);
    ASSERTMSG(kind <= 2, "a light zone 0..2");
    EnvSelectLightZone(&env->lights, kind);
}

#if VD_TEST_BUILD
void EnvResetClockForTest() {
    // The clock and the fog scale outlive any one environment, so a test that needs a known start
    // resets them here.
    Module().windClock = 0.0f;
    Module().fogScale = 1.0f;
}

uint32_t EnvNameCountForTest() {
    uint32_t n = 0;
    for (EnvName *e = ListFirst(&Module().names.all); e; e = ListNext(&Module().names.all, e))
        ++n;
    return n;
}
#endif
