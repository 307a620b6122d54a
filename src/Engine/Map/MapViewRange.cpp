// The current map's view range: how far the developer camera's view of the
// map reaches (mode 0's until it is set).
#include "Base/rtl/ExeBase.h"
#include "Engine/Map/MapApi.h"

namespace {

constexpr float kRanges[3] = {3000.0f, 5000.0f, 5000000.0f};
float g_range = kRanges[0];

}  // namespace

void MapSetViewRange(uint32_t mode) {
    ASSERTMSG(mode <= 2, "MapSetViewRange: a mode past 2");
    ASSERTMSG(MapIsLoaded(), "MapSetViewRange: no map");
    g_range = kRanges[mode];
}

float MapGetViewRange() {
    return g_range;
}
