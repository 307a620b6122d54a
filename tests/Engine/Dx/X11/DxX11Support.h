// Shared by the game windows' tests on a real X server (Xvfb), over either
// back end's fixture (Base): the host started after the back end's set-up
// and stopped before its checks, and the thread's messages pumped as the
// game's event source does.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "Platform/Host/PlatHost.h"

template <class Base>
class DxOnX11 : public Base {
  protected:
    void SetUp() override {
        const char *display = getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "the display tests run on a virtual X server (scripts/with_xvfb)";
        setenv("SDL_RENDER_DRIVER", "software", 0);
        Base::SetUp();
        PlatHostStart();
    }
    void TearDown() override {
        for (HGrDevice d : this->devices)
            HandleClose(HandleOf(d));
        this->devices.clear();
        this->DrainQuit();
        PlatHostStop();
        Base::TearDown();
    }
    // Pumps until done() holds (false after ms); a WM_QUIT sets quit.
    bool PumpUntil(const std::function<bool()> &done, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            PlatMsg msg;
            while (PlatPeekMessage(&msg, true)) {
                if (msg.message == kWmQuit)
                    quit = true;
                PlatTranslateMessage(&msg);
                PlatDispatchMessage(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void Settle(int ms = 300) {
        PumpUntil([] { return false; }, ms);
    }
    bool quit = false;
};
