// The adapter's lifetime: binding the outside library, loading the map's
// mesh and releasing both.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PeApi.h"
#include "Engine/Path/PeObject.h"

namespace {

constexpr char kPeLibraryFile[] = "PathEngine.dll";
constexpr uint32_t kPeFactoryOrdinal = 1;

// The agent's footprint in whole units, a convex hexagon.
constexpr int32_t kPeShape[12] = {0, 10, 10, 3, 10, -3, 0, -10, -10, -3, -10, 3};

}  // namespace

int32_t PeErrorHandler::Handle(const char16_t *type, const char16_t *description, const char16_t *const *) {
    LogPrintf(2, "Path error (%S): %S", type ? type : u"", description ? description : u"");
    return 0;
}

PeHolder *PeCreate() {
    auto *holder = new PeHolder;
    holder->module = PlatPeLoadLibrary(kPeLibraryFile);
    if (!holder->module)
        return holder;
    holder->factory = PlatPeGetExport(holder->module, kPeFactoryOrdinal);
    if (!holder->factory) {
        PlatPeFreeLibrary(holder->module);
        holder->module = nullptr;
        return holder;
    }
    holder->errors = new PeErrorHandler;
    holder->library = holder->factory(holder->errors);
    if (holder->library)
        holder->shape = holder->library->NewShape(6, kPeShape);
    return holder;
}

PeHolder *PeLoad(uint32_t size, const void *data) {
    if (!data)
        return nullptr;
    PeHolder *holder = PeCreate();
    if (!holder->library || size == 0)
        return holder;
    holder->mesh = holder->library->LoadMesh("tok", data, size, nullptr);
    if (!holder->mesh) {
        PeDestroy(holder);
        return nullptr;
    }
    holder->mesh->PrepareCollision(holder->shape, nullptr);
    holder->mesh->PreparePathfind(holder->shape, nullptr);
    return holder;
}

void PeDestroy(PeHolder *holder) {
    ASSERT(holder);
    if (holder->library)
        holder->library->Destroy();  // frees the mesh and the shape with it
    delete holder->errors;
    if (holder->module)
        PlatPeFreeLibrary(holder->module);
    delete holder;
}

uint32_t PeIsLoaded(const PeHolder *holder) {
    return holder && holder->mesh ? 1 : 0;
}
