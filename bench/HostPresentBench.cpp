// Present of a 1920x1080 back buffer without a display, beside a memcpy of
// the same bytes: the software device's headless presenter, and the host
// layer's (SDL's offscreen driver and software renderer). Goal: at most 4x
// the copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/D3d/PlatD3d8.h"
#include "Platform/Host/PlatHost.h"
#include "Platform/PlatWindow.h"

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

// Leaves every message to the default handling; the window needs a procedure only to register its
// class.
intptr_t Proc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    return PlatDefWindowProc(hwnd, message, wparam, lparam);
}

// A windowed device over a popup window of the back buffer's size.
struct Scene {
    IDirect3D8 *d3d = nullptr;
    IDirect3DDevice8 *device = nullptr;
    PlatWindow *window = nullptr;
    explicit Scene(bool host) {
        // Without these two variables SDL finds no desktop session to connect to. They are cleared
        // before the host starts, since it would read them then.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // The last argument, 0, keeps a render driver already set in the environment.
        setenv("SDL_RENDER_DRIVER", "software", 0);
        if (host)
            PlatHostStart();
        // The class has to be registered before a window can be created by its name.
        PlatWndClass cls{0, Proc, nullptr, nullptr, "Vd_Bench"};
        PlatRegisterClass(&cls);
        window = PlatCreateWindowEx(0, "Vd_Bench", u"Vd", kWsPopup | kWsVisible, 0, 0, kWidth, kHeight, nullptr,
                                    nullptr);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = kWidth;
        p.BackBufferHeight = kHeight;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = 1;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
        // The back buffer is filled once and the loop presents that same frame. Present looks for
        // this colour in the window afterwards. If no device was made the pointer stays null, and
        // the caller checks it.
        if (device)
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1, 0);
    }
    // Tears down in reverse order: the device before its interface and window, the window before
    // its class, the host last.
    ~Scene() {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        PlatDestroyWindow(window);
        PlatUnregisterClass("Vd_Bench");
        PlatHostStop();
    }
};

void Present(benchmark::State &state, bool host) {
    Scene scene(host);
    if (!scene.device) {
        // SkipWithError only marks the run as failed, so the return is needed to keep the null
        // device from being used.
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state)
        if (scene.device->Present(nullptr, nullptr, nullptr, nullptr) != D3D_OK)
            state.SkipWithError("Present failed");
    if (host) {
        std::vector<uint32_t> shown;
        int32_t w = 0, h = 0;
        // Checked outside the timed loop, so it costs the figure nothing. The pixel is looked at
        // only after the read has succeeded and the width matches.
        if (!PlatHostReadWindow(scene.window, &shown, &w, &h) || w != int32_t(kWidth) || shown[0] != 0xFF336699u)
            state.SkipWithError("the window does not show the frame");
    }
    // 1920 x 1080 x 4 = 8,294,400 bytes a present, the same as one memcpy iteration, so the
    // bytes/s compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BM_PresentHeadlessDevice(benchmark::State &state) {
    Present(state, false);
}
void BM_PresentOffscreenHost(benchmark::State &state) {
    Present(state, true);
}

void BM_MemcpyBackBuffer(benchmark::State &state) {
    // Constructing both vectors writes all their bytes, so first-touch page faults fall outside
    // the timing.
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 0x5A), to(from.size());
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

BENCHMARK(BM_MemcpyBackBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentHeadlessDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentOffscreenHost)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
