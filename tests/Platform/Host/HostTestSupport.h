// Shared by the host layer's tests: a started host, a game-like window class
// and a window, the messages it receives, and a device over it.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/D3d/PlatD3d8.h"
#include "Platform/Host/PlatHost.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"
#include "Platform/PlatWindowPriv.h"

class HostTest : public testing::Test {
  protected:
    static inline std::vector<PlatMsg> *s_seen = nullptr;
    static intptr_t Proc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
        if (s_seen)
            s_seen->push_back({hwnd, message, wparam, lparam});
        if (message == kWmClose)
            return 0;  // the game decides when to close
        return PlatDefWindowProc(hwnd, message, wparam, lparam);
    }
    void SetUp() override {
        setenv("SDL_RENDER_DRIVER", "software", 0);
        PlatWindowResetForTest();
        PlatHostStart();
        s_seen = &seen;
        PlatWndClass cls{kCsDblClks | kCsHRedraw | kCsVRedraw, Proc, nullptr, nullptr, "Vd_Host_Test"};
        PlatRegisterClass(&cls);
    }
    void TearDown() override {
        for (PlatWindow *w : windows)
            if (PlatIsWindow(w))
                PlatDestroyWindow(w);
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        s_seen = nullptr;
        PlatHostStop();
        PlatWindowResetForTest();
    }
    // A shown, focused window whose client area lies at (x, y).
    PlatWindow *Open(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style = kWsPopup) {
        PlatWindow *w = PlatCreateWindowEx(0, "Vd_Host_Test", u"Vd", style, x, y, width, height, nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        windows.push_back(w);
        PlatShowWindow(w, kSwShow);
        PlatSetFocus(w);
        return w;
    }
    // Pumps the queue, dispatching, until done() or the limit. The limit is
    // generous: a loaded machine may take seconds to deliver what a quiet one
    // delivers at once, and a met condition returns at once either way. A
    // short rest between rounds keeps a waiting test off the processor.
    bool PumpUntil(const std::function<bool()> &done, int ms = 15000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        PlatMsg msg;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            while (PlatPeekMessage(&msg, true)) {
                PlatTranslateMessage(&msg);
                PlatDispatchMessage(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Pump(int ms) {
        PumpUntil([] { return false; }, ms);
    }
    std::vector<PlatMsg> Take(uint32_t message) {
        std::vector<PlatMsg> out;
        for (const PlatMsg &m : seen)
            if (m.message == message)
                out.push_back(m);
        return out;
    }
    std::u16string Typed() {
        std::u16string text;
        for (const PlatMsg &m : seen)
            if (m.message == kWmChar)
                text += static_cast<char16_t>(m.wparam);
        return text;
    }
    IDirect3DDevice8 *MakeDevice(PlatWindow *w, uint32_t width, uint32_t height, bool windowed) {
        if (!d3d)
            d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = w;
        p.Windowed = windowed;
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        IDirect3DDevice8 *made = nullptr;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, w, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &made), D3D_OK);
        return made;
    }
    // Writes pixel(x, y) into the back buffer; returns what it wrote.
    std::vector<uint32_t> Paint(IDirect3DDevice8 *d, uint32_t width, uint32_t height,
                                const std::function<uint32_t(uint32_t, uint32_t)> &pixel) {
        IDirect3DSurface8 *back = nullptr;
        EXPECT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
        std::vector<uint32_t> wrote(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t v = pixel(x, y);
                wrote[size_t(y) * width + x] = v | 0xFF000000u;
                static_cast<uint32_t *>(locked.pBits)[size_t(y) * (locked.Pitch / 4) + x] = v;
            }
        back->UnlockRect();
        back->Release();
        return wrote;
    }

    std::vector<PlatMsg> seen;
    std::vector<PlatWindow *> windows;
    IDirect3D8 *d3d = nullptr;
    IDirect3DDevice8 *device = nullptr;
};
