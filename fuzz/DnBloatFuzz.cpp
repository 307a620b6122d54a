// The expansion dispatch of fetched files over any bytes, as the archive
// writer calls it: once whole and once step by step. Both ways must agree,
// a stepwise expansion must end within the steps a texture's chain can take,
// and an accepted expansion's output must stay within what the largest
// texture the graphics device takes can become.
// Seeds: fuzz/make_bloat_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"
#include "Main/MainApi.h"
#include "Net/download/DnBloat.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

// Load, conversion, a build and a conversion per level, save.
constexpr uint32_t kMaxSteps = 3 + 2 * 13;
// The full DXT chain of a 4,096 square texture (one byte a pixel, four
// thirds for the chain), its records and headers.
constexpr uint32_t kMaxOutput = 24u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // An exactly sized copy, so a read past the data is caught.
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(size ? size : 1, 0));
    if (size)
        memcpy(bytes, data, size);
    const uint32_t n = static_cast<uint32_t>(size);
    // The program's own expanders, registered as its start-up does.
    static const bool registered = (MainRegisterNetworkHooks(), true);
    (void)registered;

    int failedWhole = 0;
    CArray<uint8_t> whole;
    const int resultWhole = DnBloat(0x1234, n, bytes, &failedWhole, &whole, nullptr);

    int failedStepped = 0;
    CArray<uint8_t> stepped;
    void *pending = nullptr;
    int resultStepped = 0;
    uint32_t steps = 0;
    do {
        resultStepped = DnBloat(0x1234, n, bytes, &failedStepped, &stepped, &pending);
        Check(++steps <= kMaxSteps);
    } while (pending);

    Check(failedWhole == failedStepped && (resultWhole != 0) == (resultStepped != 0));
    Check(whole.count == stepped.count && (whole.count == 0 || memcmp(whole.data, stepped.data, whole.count) == 0));
    Check(whole.count <= kMaxOutput);
    ArrayDestroy(&whole);
    ArrayDestroy(&stepped);
    MemFree(bytes);
    return 0;
}
