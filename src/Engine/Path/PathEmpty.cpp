// The least forms that stand until the walk, the search and the outside
// library's adapter arrive: walks go straight, searches find no path, and
// the library is never loaded.
#include "Base/rtl/ExeBase.h"
#include "Engine/Path/PathInt.h"

float PathQuery(PathContext *, const MapParams *, const MapPoint &, const MapPoint &) {
    return 0.0f;
}

// The display: switched, but nothing drawn yet.
void PathRenderMapBytes(const PathContext *, uint32_t *size, const uint8_t **bytes) {
    *size = 0;
    *bytes = nullptr;
}

void PathToggleDisplay(PathContext *path, uint32_t on, uint32_t) {
    path->displayOn = on ? 1 : 0;
}

uint32_t PathIsDisplayOn(const PathContext *path) {
    return path->displayOn;
}

void PathRenderDisplay(PathContext *path, CArray<void *> *drawList) {
    ASSERT(path && drawList);
}
