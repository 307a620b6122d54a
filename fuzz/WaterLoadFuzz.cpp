// The Water chunk's load over any bytes. The first byte sets how many frame
// names the map's name list holds (its low six bits, up to 63; bit 6 gives
// no list at all); the rest is the payload. The water keeps either no frame
// names or all 32, with the quality the payload asks for.
// Seeds: fuzz/make_water_seeds.py (the generator's Water chunks).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/rtl/ExeBase.h"
#include "Engine/Map/WaterInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

std::u16string List(uint32_t count) {
    std::u16string list;
    for (uint32_t i = 0; i < count; ++i)
        list += u"wave" + std::u16string(1, char16_t(u'A' + i % 26)) + u".tga" + u'\0';
    return list + u'\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint32_t count = data[0] & 0x3F;
    const std::u16string list = List(count);
    const char16_t *names = (data[0] & 0x40) ? nullptr : list.c_str();
    const uint32_t n = uint32_t(size - 1);
    // The payload in a block of its own size, so a read past it is seen.
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(n ? n : 1, 0));
    if (n)
        memcpy(bytes, data + 1, n);
    MapWater *water = WaterLoad(n, n ? bytes : nullptr, names);
    Check(water != nullptr);
    Check(WaterQualityForTest(water) == WaterChunkQuality(n, bytes));
    const uint32_t frames = WaterFrameNameCountForTest(water);
    Check(frames == ((names && count >= kWaterFrames) ? kWaterFrames : 0));
    WaterDestroy(water);
    MemFree(bytes);
    return 0;
}
