// The window placement record: the preference store keeps one per window and
// the frame system (Engine/Frame/FrApi.h) places frames by it, so it is
// defined once, on the lower floor.
#pragma once

#include <cstdint>

struct FrPlacement {
    uint32_t flags;
    float x1, y1, x2, y2;
};
