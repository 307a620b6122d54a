// Loading the sight data and the line-of-sight test over it. Every offset,
// count and index of the chunk is checked once here, so the queries read
// the stored bytes in place (memcpy reads) without further checks.
#include <cmath>
#include <cstring>

#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/SightInt.h"
#include "Engine/Services/MsChunk.h"

namespace {

constexpr float kSightEpsilon = 1e-8f;
// A fat walk keeps this many radii on either side of a split: a hull's
// planes moved out by the radius reach beyond its rectangle at its corners
// (by the radius over the sine of half the corner's angle).
constexpr float kFatWalkWidth = 4.0f;

uint32_t ReadU32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

float ReadF32(const uint8_t *p) {
    float v;
    memcpy(&v, p, 4);
    return v;
}

uint32_t SightIdHash(uint32_t id) {
    return HashBytes(&id, sizeof id);
}

// Copies one full-form record with the given tag into bytes.
bool ReadTable(const uint8_t **cursor, const uint8_t *end, uint32_t tag, CArray<uint8_t> *bytes) {
    uint32_t length = 0;
    if (!MsChunkReadTag(kMapFormBloated, cursor, end, tag, &length))
        return false;
    ArrayAppendBytes(bytes, *cursor, length);
    *cursor += length;
    return true;
}

// The hull bytes: every placed model's hull set, every hull of it and its
// planes lie inside tag 2.
bool CheckHulls(const SightData *s) {
    const uint64_t size = s->hulls.count;
    const uint8_t *h = s->hulls.data;
    // Models share hull sets: each set is checked once.
    CArray<uint8_t> checked;
    ArraySetCount(&checked, s->hulls.count, 1);
    for (uint32_t m = 0; m < s->modelCount; ++m) {
        const uint64_t set = ReadU32(s->models.data + uint64_t(m) * kSightModelSize);
        if (set + 4 > size)
            return false;
        if (checked.data[set])
            continue;
        checked.data[set] = 1;
        const uint64_t count = ReadU32(h + set);
        if (set + 4 + count * 4 > size)
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t hull = ReadU32(h + set + 4 + i * 4);
            if (hull + kSightHullHead > size)
                return false;
            const uint64_t planes = ReadU32(h + hull + 4);
            if (hull + kSightHullHead + planes * sizeof(Plane) > size)
                return false;
        }
    }
    return true;
}

// The tree bytes: walked from the root, every node and its index list lies
// inside tag 0, every index names a placed model, and the child offsets
// form a tree (no node is reached twice, so no walk can loop). Counts the
// nodes.
bool CheckTree(const SightData *s, uint32_t *nodes) {
    *nodes = 0;
    const uint64_t size = s->tree.count;
    if (!size)
        return true;
    CArray<uint8_t> reached;
    ArraySetCount(&reached, s->tree.count, 1);
    CArray<uint32_t> pending(64);
    ArrayPush(&pending, 0u);
    reached.data[0] = 1;
    while (pending.count) {
        const uint64_t node = ArrayPop(&pending);
        if (node + kSightNodeHead > size)
            return false;
        const uint8_t *p = s->tree.data + node;
        const uint64_t count = ReadU32(p + 12);
        if (node + kSightNodeHead + count * 4 > size)
            return false;
        for (uint64_t i = 0; i < count; ++i)
            if (ReadU32(p + kSightNodeHead + i * 4) >= s->modelCount)
                return false;
        for (int c = 0; c < 2; ++c) {
            const uint32_t child = ReadU32(p + 4 * c);
            if (!child)
                continue;
            if (child >= size || reached.data[child])
                return false;
            reached.data[child] = 1;
            ArrayPush(&pending, child);
        }
        ++*nodes;
    }
    return true;
}

bool Parse(SightData *s, uint32_t size, const void *data) {
    const uint8_t *cursor = static_cast<const uint8_t *>(data);
    const uint8_t *end = cursor + size;
    if (size < 8 || ReadU32(cursor) != kSightMagic || ReadU32(cursor + 4) != kSightVersion)
        return false;
    cursor += 8;
    if (!ReadTable(&cursor, end, kSightTagTree, &s->tree) || !ReadTable(&cursor, end, kSightTagModels, &s->models) ||
        s->models.count % kSightModelSize != 0 || !ReadTable(&cursor, end, kSightTagHulls, &s->hulls))
        return false;
    s->modelCount = s->models.count / kSightModelSize;
    uint32_t nodes = 0;
    if (!CheckHulls(s) || !CheckTree(s, &nodes))
        return false;
    uint32_t withId = 0;
    for (uint32_t m = 0; m < s->modelCount; ++m)
        withId += ReadU32(s->models.data + uint64_t(m) * kSightModelSize + 52) != kSightNoId;
    ArraySetCount(&s->ids, withId, 1);
    for (uint32_t m = 0, next = 0; m < s->modelCount; ++m) {
        const uint32_t id = ReadU32(s->models.data + uint64_t(m) * kSightModelSize + 52);
        if (id == kSightNoId)
            continue;
        SightIdEntry *e = &s->ids.data[next++];
        e->id = id;
        e->index = m;
        HashInsert(&s->idTable, e, SightIdHash(id));
    }
    ArraySetCount(&s->stamps, s->modelCount, 1);
    ArraySetCount(&s->states, s->modelCount, 1);
    // A node pushes at most its two children after it is taken off.
    ArrayGrow(&s->stack, nodes + 2, 0);
    uint32_t length = 0;
    return MsChunkReadTag(kMapFormBloated, &cursor, end, kMsChunkEndTag, &length) != 0;
}

Vec3 Transform(const uint8_t *rows, const Vec3 &p) {
    float r[12];
    memcpy(r, rows, sizeof r);
    return Vec3{r[0] * p.x + r[1] * p.y + r[2] * p.z + r[3], r[4] * p.x + r[5] * p.y + r[6] * p.z + r[7],
                r[8] * p.x + r[9] * p.y + r[10] * p.z + r[11]};
}

float PlaneAt(const Plane &n, const Vec3 &p, float d) {
    return n.a * p.x + n.b * p.y + n.c * p.z + d;
}

// The segment a..b (model coordinates) clipped by one hull's planes; 1 with
// *t the entry fraction when it hits. radius > 0: the planes move out by
// it, and a start inside every moved plane is a hit at 0. The planes the
// segment leaves through bound the exit in the fat test too: without them
// a fat segment passing far beside a hull's corner would count as blocked.
uint32_t HullTest(const uint8_t *planes, uint32_t count, const Vec3 &a, const Vec3 &b, float radius, float *t) {
    const bool fat = radius > 0.0f;
    if (fat && count == 0) {
        *t = 0.0f;
        return 1;
    }
    float tIn = -1.0f, tOut = 1.0f;
    bool startsOutside = false, endsOutside = false;
    for (uint32_t i = 0; i < count; ++i) {
        Plane n;
        memcpy(&n, planes + uint64_t(i) * sizeof(Plane), sizeof n);
        const float d = fat ? n.d - radius : n.d;
        const float f = PlaneAt(n, a, d), e = PlaneAt(n, b, d);
        if (f > 0.0f && e > 0.0f)
            return 0;
        if (f > 0.0f)
            startsOutside = true;
        if ((f >= 0.0f || e >= 0.0f) && f != e) {
            if (f <= e)
                tOut = std::fmin(tOut, (f + kSightEpsilon) / (f - e));
            else
                tIn = std::fmax(tIn, (f - kSightEpsilon) / (f - e));
        }
        endsOutside = endsOutside || e > 0.0f;
    }
    if (!startsOutside) {
        if (!fat)
            return 0;
        *t = 0.0f;
        return 1;
    }
    if ((tIn >= tOut && endsOutside) || !(tIn > -1.0f))
        return 0;
    *t = std::fmax(tIn, 0.0f);
    return 1;
}

void TestModel(SightData *s, uint32_t index, const Vec3 &a, const Vec3 &b, uint32_t mask, float radius,
               float *fraction) {
    if (s->stamps.data[index] == s->counter)
        return;
    s->stamps.data[index] = s->counter;
    ++s->modelTests;
    const uint8_t *record = s->models.data + uint64_t(index) * kSightModelSize;
    const Vec3 ma = Transform(record + 4, a), mb = Transform(record + 4, b);
    const uint32_t state = s->states.data[index];
    const uint8_t *set = s->hulls.data + ReadU32(record);
    const uint32_t count = ReadU32(set);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *hull = s->hulls.data + ReadU32(set + 4 + uint64_t(i) * 4);
        const uint32_t flags = ReadU32(hull);
        if (!(flags & mask & (kSightKindA | kSightKindB)))
            continue;
        if ((flags & kSightHullState1) && state != 1)
            continue;
        if ((flags & kSightHullState2) && state != 2)
            continue;
        float t;
        if (HullTest(hull + kSightHullHead, ReadU32(hull + 4), ma, mb, radius, &t) && t < *fraction)
            *fraction = t;
    }
}

Vec3 Lerp(const Vec3 &a, const Vec3 &b, float t) {
    return Vec3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// The part [from, to] of a segment whose distances to a split run from u
// to w that lies above the bound (above: true) or at or below it; 0 when
// none does.
bool Side(float u, float w, float bound, bool above, float *from, float *to) {
    const bool inU = above ? u > bound : u <= bound;
    const bool inW = above ? w > bound : w <= bound;
    if (!inU && !inW)
        return false;
    *from = 0.0f;
    *to = 1.0f;
    if (inU && inW)
        return true;
    const float t = (bound - u) / (w - u);  // u and w lie on either side, so w != u
    if (inU)
        *to = t;
    else
        *from = t;
    return true;
}

float Axis(const Vec3 &p, uint32_t axis) {
    return axis ? p.y : p.x;
}

}  // namespace

SightData *SightCreate(const uint32_t guid[4], const MapParams *settings) {
    ASSERT(guid && settings);
    SightData *s = new SightData;
    memcpy(s->guid, guid, sizeof s->guid);
    s->rect = settings->rect;
    return s;
}

SightData *SightLoad(const uint32_t guid[4], const MapParams *settings, uint32_t size, const void *data) {
    ASSERT(data || !size);
    SightData *s = SightCreate(guid, settings);
    if (!data || !Parse(s, size, data)) {
        SightDestroy(s);
        return nullptr;
    }
    return s;
}

void SightDestroy(SightData *sight) {
    delete sight;
}

void SightSetState(SightData *sight, uint32_t id, uint32_t state) {
    ASSERT(sight);
    const SightIdEntry *e =
        HashFind(&sight->idTable, SightIdHash(id), [id](const SightIdEntry *x) { return x->id == id; });
    if (e)
        sight->states.data[e->index] = state;
}

uint32_t SightTest(SightData *sight, const Vec3 &start, const Vec3 &end, uint32_t kindMask, float *fraction,
                   float radius) {
    ASSERT(sight && fraction);
    *fraction = 1.0f;
    if (!sight->tree.count)
        return 0;
    SightData *s = sight;
    if (++s->counter == 0) {
        // The counter wrapped: stamps of earlier queries must not match.
        memset(s->stamps.data, 0, size_t(s->stamps.count) * sizeof(uint32_t));
        s->counter = 1;
    }
    const uint32_t mask = kindMask ? kindMask : kSightKindB;
    // The hulls are always tested with the whole segment, so the fraction
    // is of the segment and a model tested once per query (its stamp) is
    // tested against all of it; the parts only steer the walk. A fat walk
    // keeps its width all the way down: a child receives the part of the
    // segment within the radius of its side, so no hull that the widened
    // planes reach is passed over.
    const float r = radius > 0.0f ? radius * kFatWalkWidth : 0.0f;
    s->stack.count = 0;
    s->stack.data[s->stack.count++] = SightVisit{0, 0, start, end};
    while (s->stack.count) {
        const SightVisit v = s->stack.data[--s->stack.count];
        const uint8_t *node = s->tree.data + v.node;
        const uint32_t count = ReadU32(node + 12);
        for (uint32_t i = 0; i < count; ++i)
            TestModel(s, ReadU32(node + kSightNodeHead + uint64_t(i) * 4), start, end, mask, radius, fraction);
        const uint32_t child0 = ReadU32(node), child1 = ReadU32(node + 4);
        const float split = ReadF32(node + 8);
        const float u = Axis(v.a, v.axis) - split, w = Axis(v.b, v.axis) - split;
        const uint32_t next = v.axis ^ 1;
        float from, to;
        if (child1 && Side(u, w, -r, true, &from, &to))
            s->stack.data[s->stack.count++] = SightVisit{child1, next, Lerp(v.a, v.b, from), Lerp(v.a, v.b, to)};
        if (child0 && Side(u, w, r, false, &from, &to))
            s->stack.data[s->stack.count++] = SightVisit{child0, next, Lerp(v.a, v.b, from), Lerp(v.a, v.b, to)};
    }
    return *fraction < 1.0f ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The chunk's row.
// ---------------------------------------------------------------------------
void MapRowSightCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->sight);
    map->sight = SightCreate(map->settings.guid, &map->settings);
}

void MapRowSightDestroy(uint32_t, CMap *map) {
    ASSERT(map->sight);
    SightDestroy(map->sight);
    map->sight = nullptr;
}

int MapRowSightLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                    const char16_t *, MsProgress *, CMap *map) {
    ASSERT(!map->sight);
    if (!data)
        return 0;
    map->sight = SightLoad(map->settings.guid, &map->settings, size, data);
    return map->sight != nullptr;
}

int MapRowSightBloat(uint32_t form, uint32_t, uint32_t size, const void *data, const char16_t *,
                     MapBloatContext *context, MsProgress *progress, CArray<uint8_t> *out) {
    if (form != kMapFormBloated)
        return 1;
    if (!data)
        return 0;
    return SightBloat(&context->settings, context->settings.flags, size, data, context->props, context->zones,
                      progress, out);
}
