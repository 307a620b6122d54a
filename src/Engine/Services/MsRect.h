// A map rectangle as the four words {minX, minY, maxX, maxY} that the map's
// and the terrain's records keep.
#pragma once

#include "Engine/Services/MsParams.h"

inline void MapRectWords(const MapRect &rect, float out[4]) {
    out[0] = rect.minX;
    out[1] = rect.minY;
    out[2] = rect.maxX;
    out[3] = rect.maxY;
}
