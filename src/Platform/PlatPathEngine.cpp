// The path-finding library's look-up: the built-in stand-in answers for the
// library's file name when the environment (or a test) asks for it.
#include "Platform/PlatPathEngine.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <strings.h>

IPlatPeInterface *PlatPeBuiltinCreate(IPlatPeErrorHandler *handler);  // PlatPeMesh.cpp

struct PlatPeModule {
    int32_t unused;
};

namespace {

constexpr char kPeLibraryName[] = "PathEngine.dll";

struct PeLoaderState {
    PlatPeModule module{};
    std::atomic<int32_t> present{-1};
    std::atomic<bool> exportMissing{false};
    std::atomic<int32_t> loads{0};
};

PeLoaderState &PeLoader() {
    static PeLoaderState *state = new PeLoaderState;  // never destroyed: unloads may come late
    return *state;
}

bool PeStandInPresent() {
    const int32_t present = PeLoader().present.load();
    if (present >= 0)
        return present != 0;
    const char *value = std::getenv("VD_PATHENGINE");
    return value && std::strcmp(value, "builtin") == 0;
}

}  // namespace

PlatPeModule *PlatPeLoadLibrary(const char *fileName) {
    // File names compare without case, as on the system the name comes from.
    if (!fileName || strcasecmp(fileName, kPeLibraryName) != 0 || !PeStandInPresent())
        return nullptr;
    PeLoader().loads.fetch_add(1);
    return &PeLoader().module;
}

PlatPeFactory PlatPeGetExport(PlatPeModule *module, uint32_t ordinal) {
    if (module != &PeLoader().module || ordinal != 1 || PeLoader().exportMissing.load())
        return nullptr;
    return &PlatPeBuiltinCreate;
}

void PlatPeFreeLibrary(PlatPeModule *module) {
    if (module == &PeLoader().module && PeLoader().loads.load() > 0)
        PeLoader().loads.fetch_sub(1);
}

int32_t PlatPeLoadCount() {
    return PeLoader().loads.load();
}

#if VD_TEST_BUILD
void PlatPeSetPresentForTest(int32_t present, bool exportMissing) {
    PeLoader().present.store(present);
    PeLoader().exportMissing.store(exportMissing);
}
#endif
