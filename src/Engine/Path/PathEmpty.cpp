// The least forms that stand until the walk, the search and the outside
// library's adapter arrive: walks go straight, searches find no path, and
// the library is never loaded.
#include "Base/rtl/ExeBase.h"
#include "Engine/Path/PathInt.h"

float PathQuery(PathContext *, const MapParams *, const MapPoint &, const MapPoint &) {
    return 0.0f;
}

