// The game windows' tests under a real X pointer: the window fixture with
// the screen's size in frame units, a point as xdotool's screen pixel, and
// xdotool's actions run until the frames show what the test waits for.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../Engine/Frame/X11/FrWindowTestSupport.h"
#include "Base/rtl/Prop.h"
#include "GamePeerCodec.h"

class GmX11PointerTest : public FrWindowTest {
protected:
    // The window under a text context of its own, fonts 0..fonts-1 of
    // 16 x 16 cells and the screen's size; then a game context of the
    // client modules registered before it, current until EndWindow.
    void BeginWindow(uint32_t fonts, const std::function<void()> &registerModules) {
        windowContext = PropContextCreate(kPropInteractive);
        PropSetContext(windowContext);
        FrWindowTest::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < fonts; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        registerModules();
        gameContext = PropContextCreate(kPropInteractive);
        PropSetContext(gameContext);
    }
    void EndWindow() {
        RenderPass();
        PropSetContext(windowContext);
        if (gameContext)
            PropContextDestroy(gameContext);
        gameContext = nullptr;
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        if (windowContext)
            PropContextDestroy(windowContext);
        windowContext = nullptr;
    }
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
    CPropContext *windowContext = nullptr, *gameContext = nullptr;
};

// Client records (as words) as the loopback game server reads them: each
// encoded and decoded again by the server's layout of its code.
inline std::vector<std::vector<uint32_t>> GmX11Served(const std::vector<std::vector<uint32_t>> &sent,
                                                      const GamePeerLayout *(*layoutOf)(bool client, uint32_t code)) {
    std::vector<std::vector<uint32_t>> out;
    for (const std::vector<uint32_t> &words : sent) {
        const GamePeerLayout *layout = layoutOf(true, words[0]);
        EXPECT_NE(layout, nullptr) << words[0];
        if (!layout)
            continue;
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        const std::vector<uint8_t> wire = layout->Encode(bytes);
        std::vector<uint8_t> back;
        size_t used = 0;
        EXPECT_TRUE(layout->Decode(wire.data(), wire.size(), &used, &back)) << words[0];
        std::vector<uint32_t> read(back.size() / 4);
        std::memcpy(read.data(), back.data(), read.size() * 4);
        out.push_back(read);
    }
    return out;
}
