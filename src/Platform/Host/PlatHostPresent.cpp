// The software device's frames and the dialog windows' canvases in SDL
// windows, and the display's modes.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Platform/D3d/PlatD3d8.h"
#include "Platform/D3d/PlatD3dEngine.h"
#include "Platform/Gl/PlatGl.h"
#include "Platform/Host/PlatHost.h"
#include "Platform/Host/PlatHostInt.h"
#include "Platform/PlatCanvas.h"
#include "Platform/PlatWindow.h"

using IPlatHost::HostWindow;

namespace {

// The GL renderer string of the renderer's context (current on this thread
// once SDL made a GL renderer), null for a renderer that is not GL.
const char *GlRendererName(SDL_Renderer *renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || strncmp(info.name, "opengl", 6) != 0 ||
        !SDL_GL_GetCurrentContext())
        return nullptr;
    using GetString = const unsigned char *(*)(unsigned name);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    return getString ? reinterpret_cast<const char *>(getString(kGlRenderer)) : nullptr;
}

}  // namespace

bool IPlatHost::EnsureRenderer(HostWindow *host) {
    if (host->renderer)
        return true;
    // Once seen, for the rest of the process: every GL renderer made loads
    // the driver again.
    static std::atomic<bool> glOnProcessor{false};
    if (!glOnProcessor.load(std::memory_order_relaxed))
        host->renderer = SDL_CreateRenderer(host->window, -1, 0);
    // The frames are made on the processor already: a GL that rasterises
    // there too (a virtual X server, a machine without a graphics driver)
    // would upload and draw each one again, at several milliseconds a frame
    // and its own threads and memory, where SDL's software renderer copies
    // it to the window. A renderer the user asked for (SDL_RENDER_DRIVER)
    // stays.
    if (host->renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        const char *gl = GlRendererName(host->renderer);
        if (PlatGlRunsOnProcessor(gl)) {
            glOnProcessor.store(true, std::memory_order_relaxed);
            IPlatHost::Log(1, "host: GL renders on the processor (%s); SDL's software renderer shows the frames", gl);
            SDL_DestroyRenderer(host->renderer);
            host->renderer = nullptr;
        }
    }
    if (!host->renderer)  // the software renderer serves where nothing else does
        host->renderer = SDL_CreateRenderer(host->window, -1, SDL_RENDERER_SOFTWARE);
    if (!host->renderer)
        IPlatHost::Log(1, "host: no renderer for the window (%s)", SDL_GetError());
    return host->renderer != nullptr;
}

namespace {

void Draw(HostWindow *host, uint32_t frameWidth, uint32_t frameHeight) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(host->renderer, &outW, &outH);
    SDL_Rect dst{0, 0, outW, outH};  // windowed: the client area, scaled when sizes differ
    if (host->fullScreen)
        PlatD3dLetterbox(frameWidth, frameHeight, uint32_t(outW), uint32_t(outH), &dst.x, &dst.y, &dst.w, &dst.h);
    if (dst.x > 0 || dst.y > 0 || dst.w < outW || dst.h < outH) {  // bars to paint
        SDL_SetRenderDrawColor(host->renderer, 0, 0, 0, 255);
        SDL_RenderClear(host->renderer);
    }
    SDL_RenderCopy(host->renderer, host->texture, nullptr, &dst);
    SDL_RenderPresent(host->renderer);
}

class CSdlPresenter final : public CPlatD3dPresenter, public CPlatD3dOwnFrames {
  public:
    bool Present(const PlatD3dFrame &frame) override {
        HostWindow *host = IPlatHost::Find(frame.window);
        if (!host)  // a headless window: the device's frame goes nowhere
            return PlatIsWindow(frame.window);
        if (IPlatHost::DisplayGone())
            return false;
        if (frame.fullScreen != host->fullScreen) {
            host->fullScreen = frame.fullScreen;
            // A new renderer for the new window size (the old one may still
            // draw into the previous window surface).
            IPlatHost::DropRenderer(host);
            SDL_SetWindowFullscreen(host->window, frame.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
        host->ownFrames = false;
        if (!IPlatHost::EnsureRenderer(host))
            return false;
        const int32_t vsync = frame.fullScreen && frame.interval == D3DPRESENT_INTERVAL_ONE ? 1 : 0;
        if (vsync != host->vsync) {
            SDL_RenderSetVSync(host->renderer, vsync);
            host->vsync = vsync;
        }
        if (!host->texture || host->textureWidth != int32_t(frame.width) ||
            host->textureHeight != int32_t(frame.height)) {
            if (host->texture)
                SDL_DestroyTexture(host->texture);
            // Opaque pixels: no alpha channel, so nothing is blended on the way.
            host->texture = SDL_CreateTexture(host->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                              int(frame.width), int(frame.height));
            host->textureWidth = int32_t(frame.width);
            host->textureHeight = int32_t(frame.height);
            if (!host->texture) {
                IPlatHost::Log(1, "host: no %ux%u texture (%s)", frame.width, frame.height, SDL_GetError());
                return false;
            }
            SDL_SetTextureBlendMode(host->texture, SDL_BLENDMODE_NONE);
        }
        void *pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(host->texture, nullptr, &pixels, &pitch) != 0)
            return false;
        bool converted;
        if (size_t(pitch) == size_t(frame.width) * 4) {
            converted = PlatD3dFrameToArgb(frame, static_cast<uint32_t *>(pixels));
        } else {
            host->staging.resize(size_t(frame.width) * frame.height);
            converted = PlatD3dFrameToArgb(frame, host->staging.data());
            for (uint32_t y = 0; converted && y < frame.height; ++y)
                memcpy(static_cast<uint8_t *>(pixels) + size_t(y) * pitch, host->staging.data() + size_t(y) * frame.width,
                       size_t(frame.width) * 4);
        }
        SDL_UnlockTexture(host->texture);
        if (!converted)
            return false;
        Draw(host, frame.width, frame.height);
        return true;
    }
    bool NativeWindow(PlatWindow *window, PlatD3dNativeWindow *out) override {
        if (!IPlatHost::OwnsVideo() || IPlatHost::DisplayGone())
            return false;
        HostWindow *host = IPlatHost::Find(window);
        return host && IPlatHost::X11Window(host->window, &out->display, &out->window, &out->visual);
    }
    bool Prepare(const PlatD3dFrame &frame, uint32_t *width, uint32_t *height) override {
        HostWindow *host = IPlatHost::OwnsVideo() ? IPlatHost::Find(frame.window) : nullptr;
        if (!host || IPlatHost::DisplayGone())
            return false;
        if (frame.fullScreen != host->fullScreen) {
            host->fullScreen = frame.fullScreen;
            SDL_SetWindowFullscreen(host->window, frame.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
        // No renderer of SDL's beside the device's surface: an expose would
        // show its older frame over the device's.
        if (host->renderer)
            IPlatHost::DropRenderer(host);
        host->ownFrames = true;
        int w = 0, h = 0;
        SDL_GetWindowSize(host->window, &w, &h);
        *width = uint32_t(std::max(w, 0));
        *height = uint32_t(std::max(h, 0));
        return true;
    }
    void Unbind(PlatWindow *window) override {
        HostWindow *host = IPlatHost::Find(window);
        if (host)
            host->ownFrames = false;
        if (host && !IPlatHost::DisplayGone()) {
            if (host->fullScreen) {
                SDL_SetWindowFullscreen(host->window, 0);
                host->fullScreen = false;
            }
            IPlatHost::DropRenderer(host);
        }
    }
};

CSdlPresenter g_presenter;

// The dialog windows' canvases (3 bytes a pixel, blue, green, red) shown one
// to one in their host windows, through the same texture and renderer as a
// device's frames.
void PresentCanvas(PlatWindow *hwnd, const uint8_t *pixels, uint32_t width, uint32_t height) {
    if (!IPlatHost::OwnsVideo() || IPlatHost::DisplayGone())
        return;
    HostWindow *host = IPlatHost::Find(hwnd);
    if (!host || !IPlatHost::EnsureRenderer(host))
        return;
    if (!host->texture || host->textureWidth != int32_t(width) || host->textureHeight != int32_t(height)) {
        if (host->texture)
            SDL_DestroyTexture(host->texture);
        host->texture = SDL_CreateTexture(host->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          int(width), int(height));
        host->textureWidth = int32_t(width);
        host->textureHeight = int32_t(height);
        if (!host->texture) {
            IPlatHost::Log(1, "host: no %ux%u texture (%s)", width, height, SDL_GetError());
            return;
        }
        SDL_SetTextureBlendMode(host->texture, SDL_BLENDMODE_NONE);
    }
    void *locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(host->texture, nullptr, &locked, &pitch) != 0)
        return;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *from = pixels + size_t(y) * width * 3;
        auto *to = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked) + size_t(y) * size_t(pitch));
        for (uint32_t x = 0; x < width; ++x, from += 3)
            to[x] = 0xFF000000u | uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | from[0];
    }
    SDL_UnlockTexture(host->texture);
    Draw(host, width, height);
}

// A dialog window's host window comes and goes with the seam's notices; its
// title is the OS layer's, which the seam's window learns here.
void ShowCanvas(PlatWindow *hwnd, const char *title, uint32_t, uint32_t) {
    PlatSetWindowTextA(hwnd, title);
}

const PlatCanvasHost g_canvasHost = {
    ShowCanvas,
    PresentCanvas,
    [](PlatWindow *) {},
};

// The display's modes of 640x480 or more, each in both display formats, and
// the desktop's.
class CDisplayModes final : public CPlatD3dModeSource {
  public:
    std::vector<D3DDISPLAYMODE> Modes() override { return m_modes; }
    D3DDISPLAYMODE Desktop() override { return m_desktop; }
    bool Read() {
        const int count = SDL_GetNumDisplayModes(0);
        SDL_DisplayMode desktop;
        if (count < 1 || SDL_GetDesktopDisplayMode(0, &desktop) != 0)
            return false;
        m_desktop = {uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(desktop.refresh_rate), D3DFMT_X8R8G8B8};
        m_modes.clear();
        auto add = [this](uint32_t w, uint32_t h, uint32_t hz) {
            for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
                const D3DDISPLAYMODE m{w, h, hz, f};
                if (std::none_of(m_modes.begin(), m_modes.end(), [&](const D3DDISPLAYMODE &o) {
                        return o.Width == w && o.Height == h && o.RefreshRate == hz && o.Format == f;
                    }))
                    m_modes.push_back(m);
            }
        };
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w >= 640 && mode.h >= 480)
                add(uint32_t(mode.w), uint32_t(mode.h), uint32_t(mode.refresh_rate));
        }
        add(m_desktop.Width, m_desktop.Height, m_desktop.RefreshRate);
        return true;
    }

  private:
    std::vector<D3DDISPLAYMODE> m_modes;
    D3DDISPLAYMODE m_desktop{};
};

CDisplayModes g_modes;

}  // namespace

void IPlatHost::Redraw(HostWindow *host) {
    if (host->renderer && host->texture && !DisplayGone())
        Draw(host, uint32_t(host->textureWidth), uint32_t(host->textureHeight));
}

void IPlatHost::DropRenderer(HostWindow *host) {
    if (host->texture)
        SDL_DestroyTexture(host->texture);
    if (host->renderer)
        SDL_DestroyRenderer(host->renderer);
    host->texture = nullptr;
    host->renderer = nullptr;
    host->textureWidth = host->textureHeight = 0;
    host->vsync = -1;
}

void IPlatHost::InstallPresenter() {
    PlatD3dSetPresenter(&g_presenter);
    // The window is not offered to the OpenGL device yet
    // (PlatD3dSetOwnFrames(&g_presenter)): with GLX in the window, the X11
    // test programs' leak check reports two blocks of 56 bytes that are not
    // traced yet; until then its frames are read back as before.
    PlatSetCanvasHost(&g_canvasHost);
}

void IPlatHost::RemovePresenter() {
    PlatSetCanvasHost(nullptr);
    PlatD3dSetOwnFrames(nullptr);
    PlatD3dSetPresenter(nullptr);
}

void IPlatHost::InstallModes() {
    // Read once at start-up (before any window owns video), so the adapter's
    // mode list is there before the first device.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log(1, "host: the display's modes cannot be read (%s)", SDL_GetError());
        return;
    }
    const bool ok = g_modes.Read();
    ReadDisplay();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (ok)
        PlatD3dSetModeSource(&g_modes);
}

void IPlatHost::RemoveModes() {
    if (PlatD3dGetModeSource() == &g_modes)
        PlatD3dSetModeSource(nullptr);
}

bool PlatHostReadWindow(PlatWindow *window, std::vector<uint32_t> *pixels, int32_t *width, int32_t *height) {
    HostWindow *host = IPlatHost::Find(window);
    if (host && host->ownFrames && pixels)  // the device's surface: what the server shows
        return IPlatHost::ReadX11Window(host->window, pixels, width, height);
    if (!host || !host->renderer || !host->texture || !pixels)
        return false;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(host->renderer, &w, &h);
    pixels->assign(size_t(w) * h, 0);
    if (SDL_RenderReadPixels(host->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(), w * 4) != 0)
        return false;
    for (uint32_t &p : *pixels)
        p |= 0xFF000000u;
    *width = w;
    *height = h;
    return true;
}

bool PlatHostWindowShowsOwnFrames(PlatWindow *window) {
    HostWindow *host = IPlatHost::OwnsVideo() ? IPlatHost::Find(window) : nullptr;
    return host && host->ownFrames;
}
