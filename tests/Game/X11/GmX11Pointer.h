// The game windows' tests under a real X pointer: the window fixture with
// the screen's size in frame units, a point as xdotool's screen pixel, and
// xdotool's actions run until the frames show what the test waits for.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "../../Engine/Frame/X11/FrWindowTestSupport.h"

class GmX11PointerTest : public FrWindowTest {
protected:
    // A point in frame units as xdotool's screen pixel (the 320 x 240
    // window).
    std::string At(FrPoint p) const {
        PlatPoint origin{0, 0};
        PlatClientToScreen(Dx(device)->window, &origin);
        const int px = int(std::lround(p.x / sw * 320)), py = int(std::lround(240 - p.y / sh * 240));
        return "mousemove " + std::to_string(origin.x + px) + " " + std::to_string(origin.y + py);
    }
    // Runs xdotool and pumps until the condition holds.
    bool Do(const std::string &actions, const std::function<bool()> &done) {
        EXPECT_TRUE(FrWindowShell("xdotool " + actions)) << actions;
        for (int i = 0; i < 100 && !done(); ++i) {
            Pump(30);
            RenderPass();
        }
        Pump(50);
        RenderPass();
        return done();
    }

    float sw = 0, sh = 0;
};
