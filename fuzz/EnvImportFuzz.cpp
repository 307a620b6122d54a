// The Environment chunk's import over any bytes. The first byte generates
// the name list the chunk indexes: each of its low four bits adds one name
// (two of them equal without case); bit 4 gives no list at all. The rest is
// the chunk. An imported environment has its region weights taken at a few
// points (polygons of any floats among them), then is freed, and every
// interned name must be released.
// Seeds: fuzz/make_env_seeds.py (the generator's Environment chunks).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/rtl/ExeBase.h"
#include "Engine/Map/EnvInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

std::u16string List(uint8_t selector) {
    static const char16_t *const kNames[4] = {u"sky.tga", u"cloud.tga", u"CLOUD.TGA", u"water.tga"};
    std::u16string list;
    for (int i = 0; i < 4; ++i)
        if (selector & (1 << i))
            list += std::u16string(kNames[i]) + u'\0';
    return list + u'\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    const std::u16string list = List(data[0]);
    const char16_t *names = (data[0] & 0x10) ? nullptr : list.c_str();
    const uint32_t n = uint32_t(size - 1);
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(n, 0));
    memcpy(bytes, data + 1, n);
    if (Environment *env = EnvImport(n, bytes, names)) {
        Check(uint64_t(env->regions.count) * 32 <= n);
        for (EnvRegion *r : env->regions) {
            for (const float p : {0.0f, 1000.0f, -3.5f}) {
                uint32_t applies = 0;
                const float w = EnvRegionWeight(r, p, -p, &applies);
                Check(!applies || !(w < 0.0f));
            }
        }
        EnvFree(env);
    }
    Check(EnvNameCountForTest() == 0);
    MemFree(bytes);
    return 0;
}
