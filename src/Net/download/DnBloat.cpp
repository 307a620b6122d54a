// Expansion dispatch of fetched files. The files come from the file
// servers, so a kind that cannot be expanded here is an expansion failure,
// never an assertion: the archive writer then asks for the file again. The
// expanders belong to modules above the network; the program registers them
// by kind at start-up.
#include "Net/download/DnBloat.h"

#include <atomic>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/files/Riff.h"

namespace {

constexpr uint8_t kTextureMagic[4] = {'Q', 'T', 'E', 'X'};
constexpr uint8_t kTerrainMagic[4] = {'Q', 'T', 'T', 'X'};

std::atomic<DnBloatProc> g_override[kDnBloatInvalid];
// Expanders by type, as registered; null where nothing is registered.
std::atomic<DnBloatProc> g_expanders[kDnBloatInvalid];

}  // namespace

uint32_t DnBloatType(uint32_t size, const void *data) {
    if (!data)
        return kDnBloatNone;
    static const uint8_t kRiffTypeToBloat[kRiffTypeMax + 1] = {
        kDnBloatInvalid, kDnBloatServerMap, kDnBloatModel2, kDnBloatClientMap, kDnBloatInvalid,
        kDnBloatModel5,  kDnBloatInvalid,   kDnBloatInvalid, kDnBloatSound,
    };
    if (const uint8_t riffType = RiffGetType(size, data))
        return kRiffTypeToBloat[riffType];
    // A chunk-file header whose type byte no reader knows.
    if (size >= kRiffHeaderSize && memcmp(data, kRiffMagic, 4) == 0)
        return kDnBloatInvalid;
    if (size >= 4 && memcmp(data, kTextureMagic, 4) == 0)
        return kDnBloatTexture;
    if (size >= 4 && memcmp(data, kTerrainMagic, 4) == 0)
        return kDnBloatTerrainTexture;
    return kDnBloatNone;
}

int DnBloat(uint32_t fileId, uint32_t size, const void *data, int *failed, CArray<uint8_t> *output, void **pending) {
    return DnBloatByType(fileId, DnBloatType(size, data), size, data, failed, output, pending);
}

int DnBloatByType(uint32_t fileId, uint32_t type, uint32_t size, const void *data, int *failed,
                  CArray<uint8_t> *output, void **pending) {
    *failed = 0;
    if (type == kDnBloatNone || type == kDnBloatSound)
        return 1;
    if (type == kDnBloatServerMap || type >= kDnBloatInvalid) {
        LogPrintf(2, "Bloat %#x: %s", fileId, type == kDnBloatServerMap ? "Server map" : "Invalid riff type");
        *failed = 1;
        return 0;
    }
    DnBloatProc proc = g_override[type].load(std::memory_order_acquire);
    if (!proc)
        proc = g_expanders[type].load(std::memory_order_acquire);
    if (!proc) {
        LogPrintf(2, "Bloat %#x: no expander for type %u", fileId, type);
        *failed = 1;
        return 0;
    }
    const int result = proc(fileId, size, data, output, pending);
    if (pending && *pending)
        return result;
    if (result == 0) {
        *failed = 1;
        return 0;
    }
    // A client map's output is its expanded form, never the fetched bytes.
    if (type != kDnBloatClientMap && output && output->count &&
        (output->count < size || memcmp(output->data, data, size) != 0))
        LogPrintf(2, "Bloating mismatch %#x type %u", fileId, type);
    return result;
}

uint32_t DnIsClientMap(uint32_t size, const void *data) {
    return DnBloatType(size, data) == kDnBloatClientMap ? 3 : 0;
}

void DnBloatRegister(uint32_t type, DnBloatProc proc) {
    if (type < kDnBloatInvalid)
        g_expanders[type].store(proc, std::memory_order_release);
}

#if VD_TEST_BUILD
void DnBloatSetExpanderForTest(uint32_t type, DnBloatProc proc) {
    if (type < kDnBloatInvalid)
        g_override[type].store(proc, std::memory_order_release);
}
#endif
