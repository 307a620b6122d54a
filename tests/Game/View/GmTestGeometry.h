// Where a frame lies on the screen, for the game view's tests that point
// at frames: its whole rectangle (non-client part included) and its centre
// in the root's units.
#pragma once

#include "Engine/Frame/FrApi.h"

inline FrRectF GmTestRootRect(HFrame f) {
    FrSize size{};
    FrGetRects(f, nullptr, &size, nullptr, nullptr);
    const FrInsets in = FrGetInsets(f);
    FrPoint low{}, high{};
    const FrPoint a{-in.left, -in.bottom}, b{size.w - in.left, size.h - in.bottom};
    FrMapPoint(&low, f, &a, 0);
    FrMapPoint(&high, f, &b, 0);
    return {low.x, low.y, high.x, high.y};
}

inline FrPoint GmTestCentre(HFrame f) {
    const FrRectF r = GmTestRootRect(f);
    return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
}
