// Map images over any bytes, as the archive hands them to the map: loaded
// as a client map (kind 0) and expanded from the compact form. Each runs
// over an exactly sized copy, so a read past the image is caught; a map
// that loads is destroyed again (the sanitizers see every chunk object),
// and an expansion that succeeds writes a client map container that loads
// or fails like any other image.
// Seeds: fuzz/make_map_seeds.py (the synthetic map generator's maps).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/files/Riff.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Map/MapInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

CMap *Load(uint32_t size, const void *image) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CMap *map = MapDataLoad(kMapKindClient, u"fuzz", 0, size, image, &progress);
    Check(progress.ranges.count == 1);
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(size ? size : 1, 0));
    if (size)
        memcpy(bytes, data, size);
    const uint32_t n = static_cast<uint32_t>(size);
#if defined(VD_MAP_FUZZ_BLOAT)
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CArray<uint8_t> out;
    if (MapDataBloat(u"fuzz", n, bytes, kMapKindClient, kMapFormBloated, &progress, &out, nullptr, nullptr)) {
        Check(RiffGetType(out.count, out.data) == 3);
        if (CMap *map = Load(out.count, out.data))
            MapDataDestroy(map);
    } else {
        Check(out.count == 0);
    }
    Check(progress.ranges.count == 1);
#else
    if (CMap *map = Load(n, bytes))
        MapDataDestroy(map);
#endif
    MemFree(bytes);
    return 0;
}
