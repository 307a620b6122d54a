// The letterbox geometry the cinematic layer draws and the panels over it
// keep clear of.
#include <algorithm>

#include "Game/Ctl/GmCtlApi.h"

FrRectF GmCinematicBarHeights(float width, float height) {
    // 1 / 1.85: the height of a wide picture as wide as the screen.
    constexpr float kPictureRatio = 0.5405405f;
    float c = height - width * kPictureRatio;
    c = std::min(c, height / 2);
    c = std::max(c, height / 8);
    return {0, c / 2, 0, c / 2};
}
