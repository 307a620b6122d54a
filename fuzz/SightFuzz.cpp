// Sight chunks over any bytes. SightLoad takes arbitrary full payloads; a
// loaded chunk answers line-of-sight tests along segments, radii, kind masks
// and states drawn from the input's own bytes. SightBloat (built with
// VD_SIGHT_FUZZ_BLOAT) expands arbitrary compact payloads with generated
// props: the first byte chooses how many props stand where and which shapes
// their models have (boxes, slanted hulls, hulls without planes, planes that
// meet nowhere); whatever the expansion writes must load and answer. Seeds:
// fuzz/make_sight_seeds.py.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/rtl/ExeBase.h"
#include "Engine/Map/PropInt.h"
#include "Engine/Map/SightInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

const MapParams kSettings{{-2048.0f, -2048.0f, 2048.0f, 2048.0f}, 0, {0, 0, 0, 0}};
const uint32_t kGuid[4] = {1, 2, 3, 4};

struct Draw {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    uint32_t Next() {
        uint32_t v = 0x9E3779B9u * uint32_t(at + 1);
        for (int i = 0; i < 4 && size; ++i)
            v = v * 31 + data[(at + size_t(i)) % size];
        at += 4;
        return v;
    }
    float Unit() { return float(Next() >> 8) / 16777216.0f; }
};

void Query(SightData *s, Draw *d) {
    for (int i = 0; i < 48; ++i) {
        if (i % 8 == 0)
            SightSetState(s, d->Next() % 8, d->Next() % 3);
        const Vec3 a{d->Unit() * 4400.0f - 2200.0f, d->Unit() * 4400.0f - 2200.0f, d->Unit() * 80.0f - 40.0f};
        const float len = d->Unit() * (i % 4 == 0 ? 4000.0f : 200.0f);
        const Vec3 b{a.x + len * (d->Unit() - 0.5f), a.y + len * (d->Unit() - 0.5f), a.z + d->Unit() * 20.0f};
        const float radius = (i % 3 == 0) ? d->Unit() * 8.0f : 0.0f;
        float f = -1.0f;
        const uint32_t blocked = SightTest(s, a, b, d->Next() % 16, &f, radius);
        Check(blocked <= 1 && f >= 0.0f && f <= 1.0f && (blocked == 0) == (f == 1.0f));
    }
}

#if defined(VD_SIGHT_FUZZ_BLOAT)
uint8_t g_shapeChoice;

uint32_t Shapes(const char16_t *model, CArray<uint32_t> *kinds, CArray<uint32_t> *counts, CArray<Plane> *planes) {
    const uint32_t which = uint32_t(model[1] - u'0');
    if (which == 7)
        return 0;  // no collision stream
    const float h = 2.0f + float(which) * 3.0f;
    const Plane box[6] = {{1, 0, 0, -h}, {-1, 0, 0, -h}, {0, 1, 0, -h}, {0, -1, 0, -h}, {0, 0, 1, -h}, {0, 0, -1, -h}};
    const uint32_t kind = (g_shapeChoice >> which & 1) ? 13 : 12;
    if (which == 5) {  // a hull without planes beside a box
        ArrayPush(kinds, 8u);
        ArrayPush(counts, 0u);
    }
    if (which == 6) {  // two parallel planes: no corner
        ArrayPush(kinds, 12u);
        ArrayPush(counts, 2u);
        ArrayPush(planes, box[0]);
        ArrayPush(planes, box[1]);
        return 1;
    }
    ArrayPush(kinds, which == 3 ? 4u : kind);
    ArrayPush(counts, 6u);
    for (Plane p : box) {
        if (which == 4)
            p.c += 0.3f * p.a;  // slanted
        ArrayPush(planes, p);
    }
    return 1;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
#if defined(VD_SIGHT_FUZZ_BLOAT)
    const uint32_t n = uint32_t(size - 1);
    const uint8_t *payload = data + 1;
#else
    const uint32_t n = uint32_t(size);
    const uint8_t *payload = data;
#endif
    // An allocation of exactly the payload, so a read past it is caught.
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(n ? n : 1, 0));
    memcpy(bytes, payload, n);
    Draw draw{data, size};
#if defined(VD_SIGHT_FUZZ_BLOAT)
    g_shapeChoice = data[0];
    SightSetShapeReaderForTest(Shapes);
    PrProps *props = PrCreate(&kSettings);
    const uint32_t count = data[0] % 64;
    const char16_t *names[8] = {u"m0", u"m1", u"m2", u"m3", u"m4", u"m5", u"m6", u"m7"};
    for (uint32_t i = 0; i < count; ++i) {
        PrPlacement r{};
        const float angle = draw.Unit() * 6.2831853f;
        r.position = Vec3{draw.Unit() * 4096.0f - 2048.0f, draw.Unit() * 4096.0f - 2048.0f, 0.0f};
        r.forward = Vec3{std::cos(angle), std::sin(angle), 0.0f};
        r.up = Vec3{0.0f, 0.0f, -1.0f};
        r.scale = 0.25f + draw.Unit() * 4.0f;
        r.flags = uint8_t(draw.Next() % 5 == 0 ? uint32_t(kPrFlagNoSight) : 0u);
        PrCreateProp(props, r, names[draw.Next() % 8]);
        if (i % 3 == 0)
            PrAddId(props, i % 8, i);
    }
    CArray<uint8_t> out;
    if (SightBloat(&kSettings, 0, n, bytes, props, nullptr, nullptr, &out)) {
        SightData *s = SightLoad(kGuid, &kSettings, out.count, out.data);
        Check(s != nullptr);
        Query(s, &draw);
        SightDestroy(s);
    }
    PrDestroy(props);
    SightSetShapeReaderForTest(nullptr);
#else
    if (SightData *s = SightLoad(kGuid, &kSettings, n, n ? bytes : nullptr)) {
        Check(uint64_t(s->modelCount) * kSightModelSize <= n);
        Query(s, &draw);
        SightDestroy(s);
    }
#endif
    MemFree(bytes);
    return 0;
}
