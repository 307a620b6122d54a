// Zones chunks over any bytes. ZnImport imports arbitrary full payloads;
// ZnBloat expands arbitrary compact payloads and the import reads back what
// it wrote. The first byte generates the dependency list: its low four bits
// give the number of model names, bit 4 no list at all. The rest is the
// chunk. Seeds: fuzz/make_zone_seeds.py (the map generator's Zones chunks).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Map/ZnInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

std::u16string List(uint8_t selector) {
    std::u16string list;
    for (uint32_t i = 0; i < (selector & 0xFu); ++i) {
        for (char c : "zone" + std::to_string(i) + ".mdl")
            list += char16_t(c);
        list += u'\0';
    }
    return list + u'\0';
}

const MapRect kRect{-6144.0f, -6144.0f, 6144.0f, 6144.0f};

// Every zone the import keeps took at least its record's bytes and has a
// mask inside the mask bytes; the coverage of cells at its corner reads it.
void CheckZones(const ZnZones *zones, uint32_t size) {
    const ZnPopulation &p = zones->population;
    Check(uint64_t(p.zones.count) * 45 <= size);
    for (uint32_t i = 0; i < p.zones.count; ++i) {
        const IZones::Zone *zone = p.zones.data[i];
        const int32_t *m = zone->maskRect;
        Check(zone->vertexCount >= 3 && zone->vertexCount <= kZnMaxVertices);
        Check(m[0] <= m[2] && m[1] <= m[3] && (int64_t(m[2]) - m[0]) % 4 == 0);
        Check(zone->maskOffset + uint64_t((int64_t(m[2]) - m[0]) / 4) * uint64_t(int64_t(m[3]) - m[1]) <=
              p.masks.count);
        for (uint32_t level = 0; level < kZnLevels; ++level)
            for (int32_t y = -1; y <= 1; ++y)
                for (int32_t x = -1; x <= 1; ++x)
                    ZnZoneCellCoverage(&p, zone, level, (m[0] >> level) + x, (m[1] >> level) + y);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    const std::u16string list = List(data[0]);
    const char16_t *deps = (data[0] & 0x10) ? nullptr : list.c_str();
    const uint32_t n = uint32_t(size - 1);
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(n, 0));
    memcpy(bytes, data + 1, n);
#if defined(VD_ZONE_FUZZ_BLOAT)
    CArray<uint8_t> out;
    if (ZnBloat(kRect, 0, n, bytes, &out)) {
        Check(out.count >= 8 && LeU32(out.data) == kZnMagic && LeU32(out.data + 4) == kZnVersion);
        if (ZnZones *zones = ZnImport(kRect, 0, out.count, out.data, deps)) {
            CheckZones(zones, out.count);
            ZnDestroy(zones);
        }
    }
#else
    if (ZnZones *zones = ZnImport(kRect, 0, n, bytes, deps)) {
        CheckZones(zones, n);
        ZnDestroy(zones);
    }
#endif
    MemFree(bytes);
    return 0;
}
