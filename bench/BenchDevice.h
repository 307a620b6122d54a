// The benchmarks' software device: a window of the given size and a device
// on it with an X8R8G8B8 back buffer and, on request, a D24S8 depth buffer;
// BenchDevice9 the same through the Direct3D 9 face.
#pragma once

#include <cstdint>

#include "Platform/D3d/PlatD3d8.h"
#include "Platform/D3d/PlatD3d9.h"
#include "Platform/PlatWindow.h"

// Makes a window, then the Direct3D interface, then a device that presents into that window, and
// takes them down in reverse when the object goes. The object owns all three, so callers borrow
// the pointers and must drop them before it is destroyed. Both structs follow these steps,
// differing in the interface version.
struct BenchDevice {
    PlatWindow *window = nullptr;
    IDirect3D8 *d3d = nullptr;
    IDirect3DDevice8 *device = nullptr;
    BenchDevice(uint32_t width, uint32_t height, bool depth) {
        window = PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                                  PlatRect{0, 0, int32_t(width), int32_t(height)});
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        // Zeroed first, so fields not set below keep their defaults: a back buffer count of 0 is
        // taken as 1.
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = depth;
        p.AutoDepthStencilFormat = depth ? D3DFMT_D24S8 : D3DFMT_UNKNOWN;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    }
    ~BenchDevice() {
        // The device goes before the interface that made it, and the window last, since the device
        // presents into it.
        device->Release();
        d3d->Release();
        PlatWindowDestroy(window);
    }
    // A copy would hold the same raw pointers and release them twice.
    BenchDevice(const BenchDevice &) = delete;
    BenchDevice &operator=(const BenchDevice &) = delete;
};

struct BenchDevice9 {
    PlatWindow *window = nullptr;
    IDirect3D9 *d3d = nullptr;
    IDirect3DDevice9 *device = nullptr;
    BenchDevice9(uint32_t width, uint32_t height, bool depth) {
        window = PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                                  PlatRect{0, 0, int32_t(width), int32_t(height)});
        d3d = Direct3DCreate9(D3D9_SDK_VERSION);
        D3DPRESENT_PARAMETERS9 p{};
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = depth;
        // Read only when the automatic depth buffer is enabled, so without depth the format stays
        // unknown.
        p.AutoDepthStencilFormat = depth ? D3DFMT_D24S8 : D3DFMT_UNKNOWN;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    }
    ~BenchDevice9() {
        device->Release();
        d3d->Release();
        PlatWindowDestroy(window);
    }
    BenchDevice9(const BenchDevice9 &) = delete;
    BenchDevice9 &operator=(const BenchDevice9 &) = delete;
};
