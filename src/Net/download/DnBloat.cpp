// Expansion dispatch of fetched files. The files come from the file
// servers, so a kind that cannot be expanded here is an expansion failure,
// never an assertion: the archive writer then asks for the file again.
#include "Net/download/DnBloat.h"

#include <atomic>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/files/Riff.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

constexpr uint8_t kTextureMagic[4] = {'Q', 'T', 'E', 'X'};
constexpr uint8_t kTerrainMagic[4] = {'Q', 'T', 'T', 'X'};

std::atomic<DnBloatProc> g_override[kDnBloatInvalid];

int Texture(uint32_t, uint32_t size, const void *data, CArray<uint8_t> *output, void **pending) {
    return GrImageExpandQtex(size, data, output, pending);
}
int ClientMap(uint32_t fileId, uint32_t size, const void *data, CArray<uint8_t> *, void **) {
    return MapBloatFile(fileId, size, data, nullptr, nullptr, 0);
}
int Model(uint32_t fileId, uint32_t size, const void *data, CArray<uint8_t> *, void **pending) {
    return MdlBloat(fileId, size, data, pending);
}
int Terrain(uint32_t, uint32_t size, const void *data, CArray<uint8_t> *output, void **) {
    MapTerrainTextureBloat(size, data, output);
    return 1;  // counted as done whatever the terrain module says
}

// Expanders by type; null where nothing is to be done or nothing can be.
constexpr DnBloatProc kExpanders[kDnBloatInvalid] = {
    nullptr, Texture, nullptr, ClientMap, Model, Model, Terrain, nullptr,
};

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
        proc = kExpanders[type];
    const int result = proc(fileId, size, data, output, pending);
    if (pending && *pending)
        return result;
    if (result == 0) {
        *failed = 1;
        return 0;
    }
    if (output && output->count && (output->count < size || memcmp(output->data, data, size) != 0))
        LogPrintf(2, "Bloating mismatch %#x type %u", fileId, type);
    return result;
}

uint32_t DnIsClientMap(uint32_t size, const void *data) {
    return DnBloatType(size, data) == kDnBloatClientMap ? 3 : 0;
}

void DnBloatSetExpanderForTest(uint32_t type, DnBloatProc proc) {
    if (type < kDnBloatInvalid)
        g_override[type].store(proc, std::memory_order_release);
}
