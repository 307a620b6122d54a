// The terrain payload readers over any bytes: the expansion of the compact
// form and the import of the full form. Byte 0 picks the reader (even:
// expansion, odd: import), bytes 1 and 2 the map rectangle's size (width
// and height (b + 1) x 32 samples of 96 units), byte 3 the creation flags;
// the rest is the payload. An expansion that succeeds writes a full form
// that imports, unless its header promises more than 16,777,216 samples or
// a light angle above pi/2, which the import refuses.
// Seeds: fuzz/make_terrain_data_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

uint32_t Le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4 || size > (1u << 20))
        return 0;
    const uint32_t width = (data[1] + 1u) * 32, height = (data[2] + 1u) * 32;
    const float rect[4] = {0.0f, -96.0f * float(height), 96.0f * float(width), 0.0f};
    const uint32_t flags = data[3];
    // The payload in a block of its own size, so that a read past it is
    // caught.
    const uint32_t payloadSize = static_cast<uint32_t>(size - 4);
    auto *payload = static_cast<uint8_t *>(MEM_ALLOC(payloadSize ? payloadSize : 1, 0));
    if (payloadSize)
        memcpy(payload, data + 4, payloadSize);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    const char16_t names[] = u"detail\0grass\0";
    if (data[0] % 2 == 0) {
        CArray<uint8_t> out;
        if (TrnDataBloat(rect, payloadSize, payloadSize ? payload : nullptr, &progress, &out)) {
            // Magic, version, the tag-0 record: width, height, distance, angle.
            Check(out.count >= 8 + 5 + 26);
            const uint64_t samples = uint64_t(Le32(out.data + 13)) * Le32(out.data + 17);
            const uint32_t angleBits = Le32(out.data + 25);
            float angle;
            memcpy(&angle, &angleBits, 4);
            CTerrain *t = TrnTerrainImport(rect, flags, out.count, out.data, names, &progress);
            Check(t != nullptr || samples > 16777216 || angle > 1.5707964f);
            if (t)
                TrnTerrainDestroy(t);
        }
    } else if (payloadSize) {
        CTerrain *t = TrnTerrainImport(rect, flags, payloadSize, payload, names, &progress);
        if (t) {
            Check(t->width == width && t->height == height);
            TrnTerrainDestroy(t);
        }
    }
    MemFree(payload);
    return 0;
}
