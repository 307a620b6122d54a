// The host layer on a real X server (Xvfb): keys typed by X keycode under two
// layouts, clicks and the wheel, the screen's pixels and the X clipboard.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>
#include <unistd.h>

#include "../HostTestSupport.h"
#include "Platform/PlatClipboard.h"
#include "TestSupport/TestSupport.h"

bool XServerShowsWindow(SDL_Window *window);
bool XServerRefusesARequest(SDL_Window *window);

namespace {

class HostX11 : public HostTest {
  protected:
    void SetUp() override {
        const char *display = getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "the display tests run on a virtual X server (scripts/with_xvfb)";
        HostTest::SetUp();
    }
    // Runs a shell command while this thread keeps pumping its messages (the
    // X selection and input are served from the event loop).
    int Run(const std::string &command, std::string *output = nullptr) {
        auto job = std::async(std::launch::async, [command] {
            std::string out;
            FILE *pipe = popen(command.c_str(), "r");
            if (!pipe)
                return std::make_pair(-1, out);
            char buffer[256];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            return std::make_pair(pclose(pipe), out);
        });
        PumpUntil([&] { return job.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 20000);
        auto [rc, out] = job.get();
        if (output)
            *output = out;
        return rc;
    }
    // The X server maps the window (and everything it asked for before) in
    // its own time: every check of the server's state waits for this first.
    bool Viewable(PlatWindow *w) {
        // A display that cannot be reached leaves the host on a headless
        // driver: say so rather than wait out the limit.
        if (PlatHostDriver() != "x11") {
            ADD_FAILURE() << "the host runs on \"" << PlatHostDriver() << "\", not on the X server at "
                          << getenv("DISPLAY");
            return false;
        }
        SDL_Window *sdl = SDL_GetWindowFromID(PlatHostWindowId(w));
        return sdl && PumpUntil([&] { return XServerShowsWindow(sdl); });
    }
    // Runs a query until its output holds what is looked for, or the limit.
    bool RunUntil(const std::string &command, const std::string &looked, std::string *output) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        do {
            if (Run(command, output) == 0 && output->find(looked) != std::string::npos)
                return true;
            PumpUntil([] { return false; }, 20);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
};

}  // namespace

TEST_F(HostX11, KeysArriveByPositionAndTypeUnderTheUsersLayout) {
    PlatWindow *w = Open(100, 100, 200, 150);
    EXPECT_EQ(PlatHostDriver(), "x11");
    ASSERT_TRUE(Viewable(w));
    // Focus follows the pointer without a window manager.
    ASSERT_EQ(Run("xdotool mousemove 200 170"), 0);
    SDL_Window *sdl = SDL_GetWindowFromID(PlatHostWindowId(w));
    ASSERT_TRUE(PumpUntil([&] { return SDL_GetKeyboardFocus() == sdl; })) << "the window has the keyboard";
    struct Layout {
        const char *name;
        PlatKeyLayout layout;
        const char16_t *typed;
    } layouts[] = {{"us", kPlatLayoutUs, u"aZ1"}, {"fr", kPlatLayoutFrench, u"qW&"}};
    std::vector<uint32_t> scans[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Run(std::string("setxkbmap ") + layouts[i].name), 0);
        ASSERT_TRUE(PumpUntil([&] { return PlatGetKeyboardLayout() == layouts[i].layout; })) << layouts[i].name;
        seen.clear();
        // The positions of a, Shift+z and 1 by X keycode: four keys down and up.
        ASSERT_EQ(Run("xdotool key --delay 30 38 Shift_L+52 10"), 0);
        ASSERT_TRUE(PumpUntil([&] { return Typed().size() >= 3 && Take(kWmKeyUp).size() >= 4; })) << layouts[i].name;
        EXPECT_EQ(Typed(), std::u16string(layouts[i].typed)) << layouts[i].name;
        for (const PlatMsg &m : Take(kWmKeyDown))
            scans[i].push_back((uint32_t(m.lparam) >> 16) & 0xFF);
    }
    EXPECT_EQ(scans[0], (std::vector<uint32_t>{0x1E, 0x2A, 0x2C, 0x02}));
    EXPECT_EQ(scans[0], scans[1]) << "the same keys under both layouts";
    EXPECT_EQ(PlatGetKeyboardLayout(), kPlatLayoutFrench) << "the seam follows the host's AZERTY map";
    Run("setxkbmap us");
    EXPECT_TRUE(PumpUntil([] { return PlatGetKeyboardLayout() == kPlatLayoutUs; }));
}

TEST_F(HostX11, ClicksDoubleClicksAndTheWheelArriveInClientCoordinates) {
    ASSERT_TRUE(Viewable(Open(100, 100, 200, 150)));
    ASSERT_EQ(Run("xdotool mousemove 130 140 click 1"), 0);
    ASSERT_TRUE(PumpUntil([&] { return !Take(kWmLButtonUp).empty(); }));
    EXPECT_EQ(Take(kWmLButtonDown).at(0).lparam, PlatLParam(30 | (40 << 16)));
    seen.clear();
    ASSERT_EQ(Run("xdotool mousemove 150 160 click --repeat 2 --delay 80 1"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Take(kWmLButtonUp).size() >= 2; }));
    ASSERT_EQ(Take(kWmLButtonDblClk).size(), 1u);
    EXPECT_EQ(Take(kWmLButtonDblClk)[0].lparam, PlatLParam(50 | (60 << 16)));
    seen.clear();
    ASSERT_EQ(Run("xdotool click 4"), 0);
    ASSERT_TRUE(PumpUntil([&] { return !Take(kWmMouseWheel).empty(); }));
    EXPECT_EQ(int16_t(Take(kWmMouseWheel)[0].wparam >> 16), 120);
}

TEST_F(HostX11, TheScreenShowsThePresentedFrame) {
    PlatWindow *w = Open(40, 30, 160, 120);
    ASSERT_TRUE(Viewable(w));
    device = MakeDevice(w, 160, 120, true);
    ASSERT_NE(device, nullptr);
    const std::vector<uint32_t> wrote =
        Paint(device, 160, 120, [](uint32_t x, uint32_t y) { return (x * 1597u) ^ (y * 40503u) ^ (x * y); });
    TempDir dir;
    const std::string raw = dir.Path() + "/screen.rgba";
    const int32_t sw = PlatGetSystemMetrics(kSmCxScreen);
    // The server draws the presented frame in its own time: present and read
    // the screen back until it shows the frame, or the limit.
    size_t wrong = SIZE_MAX;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (wrong != 0 && std::chrono::steady_clock::now() < end) {
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        PumpUntil([] { return false; }, 20);
        ASSERT_EQ(Run("import -window root -depth 8 rgba:" + raw), 0);
        std::vector<uint8_t> screen = ReadFileBytes(raw);
        ASSERT_EQ(screen.size(), size_t(sw) * PlatGetSystemMetrics(kSmCyScreen) * 4);
        wrong = 0;
        for (uint32_t y = 0; y < 120; ++y)
            for (uint32_t x = 0; x < 160; ++x) {
                const uint8_t *p = &screen[(size_t(30 + y) * sw + 40 + x) * 4];
                const uint32_t got = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                wrong += got != wrote[size_t(y) * 160 + x];
            }
    }
    EXPECT_EQ(wrong, 0u) << "pixels of the client area that differ from the frame";
}

TEST_F(HostX11, StyleChangesReachTheXWindow) {
    PlatWindow *w = Open(100, 100, 200, 150, kWsOverlappedWindow);
    SDL_Window *sdl = SDL_GetWindowFromID(PlatHostWindowId(w));
    ASSERT_NE(sdl, nullptr);
    ASSERT_TRUE(Viewable(w));
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE) << "WS_THICKFRAME";
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS) << "WS_CAPTION";
    PlatSetWindowLongPtr(w, kGwlStyle, kWsPopup | kWsSysMenu | kWsVisible);
    PlatSetWindowPos(w, kHwndTopmost, 0, 0, 0, 0, kSwpFrameChanged | kSwpNoMove | kSwpNoSize);
    // The host applies the new style on its own turn.
    const uint32_t popup = SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    PumpUntil([&] { return (SDL_GetWindowFlags(sdl) & (popup | SDL_WINDOW_RESIZABLE)) == popup; });
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS) << "WS_POPUP";
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_ALWAYS_ON_TOP) << "HWND_TOPMOST";
    PlatSetWindowPos(w, kHwndNoTopmost, 0, 0, 0, 0, kSwpFrameChanged | kSwpNoMove | kSwpNoSize);
    PumpUntil([&] { return !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_ALWAYS_ON_TOP); });
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_ALWAYS_ON_TOP) << "HWND_NOTOPMOST";
}

TEST_F(HostX11, PointerWarpsClipsAndCursorsReachTheServer) {
    PlatWindow *w = Open(100, 100, 200, 150);
    SDL_Window *sdl = SDL_GetWindowFromID(PlatHostWindowId(w));
    ASSERT_NE(sdl, nullptr);
    ASSERT_TRUE(Viewable(w));
    PlatSetCursorPos(250, 180);
    std::string where;
    EXPECT_TRUE(RunUntil("xdotool getmouselocation --shell", "X=250\nY=180\n", &where)) << where;

    const PlatRect clip{120, 110, 220, 200};
    PlatClipCursor(&clip);
    PumpUntil([&] { return SDL_GetWindowMouseRect(sdl) && SDL_GetWindowGrab(sdl); });
    const SDL_Rect *confined = SDL_GetWindowMouseRect(sdl);
    ASSERT_NE(confined, nullptr);
    EXPECT_EQ(confined->x, 20);
    EXPECT_EQ(confined->y, 10);
    EXPECT_EQ(confined->w, 100);
    EXPECT_EQ(confined->h, 90);
    EXPECT_TRUE(SDL_GetWindowGrab(sdl));
    PlatClipCursor(nullptr);
    PumpUntil([&] { return !SDL_GetWindowMouseRect(sdl) && !SDL_GetWindowGrab(sdl); });
    EXPECT_EQ(SDL_GetWindowMouseRect(sdl), nullptr);
    EXPECT_FALSE(SDL_GetWindowGrab(sdl));

    // A colour cursor from mask and colour bitmaps becomes SDL's cursor;
    // a null cursor hides it.
    uint8_t mask[32 * 4] = {};
    std::vector<uint8_t> colour(32 * 32 * 4, 0xFF);
    PlatBitmap *m = PlatCreateBitmap(32, 32, 1, 1, mask);
    PlatBitmap *c = PlatCreateBitmap(32, 32, 1, 32, colour.data());
    PlatIconInfo info{false, 3, 4, m, c};
    PlatCursor *cursor = PlatCreateIconIndirect(&info);
    PlatDeleteObject(m);
    PlatDeleteObject(c);
    SDL_Cursor *before = SDL_GetCursor();
    PlatSetCursor(cursor);
    PumpUntil([&] { return SDL_GetCursor() != before && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; });
    EXPECT_NE(SDL_GetCursor(), before);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    PlatSetCursor(nullptr);
    PumpUntil([] { return SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE; });
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    PlatDestroyCursor(cursor);
}

TEST_F(HostX11, TheXClipboardAndOurTextAgree) {
    ASSERT_TRUE(Viewable(Open(0, 0, 20, 20)));
    const std::u16string text = u"Vd \u00E9t\u00E9 \u2713";
    ASSERT_TRUE(PlatClipboardSetText(text));
    // Taking the selection is a request the server handles in its own time;
    // on a busy machine the first reader can still find no owner.
    std::string read;
    EXPECT_TRUE(RunUntil("xclip -selection clipboard -o 2>/dev/null", "Vd ", &read));
    EXPECT_EQ(read, "Vd \xC3\xA9t\xC3\xA9 \xE2\x9C\x93");
    ASSERT_EQ(Run("printf 'Vendral \\303\\240 Tolvaric' | xclip -selection clipboard -i -l 1 >/dev/null 2>&1 &"), 0);
    // The other program takes the selection in its own time.
    std::u16string got;
    PumpUntil([&] { return PlatClipboardGetText(&got) && got.rfind(u"Vendral", 0) == 0; });
    EXPECT_EQ(got, u"Vendral \u00E0 Tolvaric");
}

TEST_F(HostX11, TheDisplaysModesReplaceTheConfiguredList) {
    IDirect3D8 *d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d, nullptr);
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(int32_t(desktop.Width), PlatGetSystemMetrics(kSmCxScreen));
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    bool both[2] = {false, false};
    for (uint32_t i = 0; i < d->GetAdapterModeCount(0); ++i) {
        D3DDISPLAYMODE m{};
        ASSERT_EQ(d->EnumAdapterModes(0, i, &m), D3D_OK);
        EXPECT_GE(m.Width, 640u);
        EXPECT_GE(m.Height, 480u);
        if (m.Width == desktop.Width && m.Height == desktop.Height)
            both[m.Format == D3DFMT_R5G6B5] = true;
    }
    EXPECT_TRUE(both[0] && both[1]) << "the desktop in both display formats";
    d->Release();
}

// An error reply (a refused request) fails that request only: the process
// and its window go on, where Xlib's default handler would end the process.
// The connection closes with the last window and a new one opens with the
// next, often where the old one was in memory: the handlers hold on each.
TEST_F(HostX11, ARefusedRequestFailsAloneAndTheProgramGoesOn) {
    for (int connection = 0; connection < 2; ++connection) {
        SCOPED_TRACE(connection);
        PlatWindow *w = Open(10, 10, 100, 80);
        SDL_Window *sdl = SDL_GetWindowFromID(PlatHostWindowId(w));
        ASSERT_TRUE(Viewable(w));
        ASSERT_TRUE(XServerRefusesARequest(sdl));
        EXPECT_TRUE(PlatIsWindow(w));
        EXPECT_TRUE(Viewable(w)) << "the window still answers";
        PlatDestroyWindow(w);
        ASSERT_EQ(PlatHostDriver(), "") << "the last window closed the connection";
    }
}

TEST_F(HostX11, AServerThatGoesAwayClosesTheWindowsFirstAndTheProcessLives) {
    // A server of this test's own, so the others keep theirs; it picks a
    // free display number and writes it once it accepts connections.
    TempDir dir;
    const std::string pidFile = dir.Path() + "/xvfb.pid";
    const std::string numberFile = dir.Path() + "/display";
    ASSERT_EQ(std::system(("Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp 3>" + numberFile +
                           " >/dev/null 2>&1 & echo $! > " + pidFile)
                              .c_str()),
              0);
    std::string number;
    for (int i = 0; i < 300 && number.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(numberFile) >> number;
    }
    ASSERT_FALSE(number.empty()) << "the test's own X server did not start";
    const std::string shared = getenv("DISPLAY");
    setenv("DISPLAY", (":" + number).c_str(), 1);
    struct Restore {
        std::string display;
        ~Restore() { setenv("DISPLAY", display.c_str(), 1); }
    } restore{shared};
    PlatWindow *w = Open(10, 10, 100, 80);
    ASSERT_NE(PlatHostWindowId(w), 0u) << "the window is on the test's own server";
    ASSERT_TRUE(Viewable(w));
    seen.clear();
    std::ifstream pid(pidFile);
    std::string xvfb;
    pid >> xvfb;
    ASSERT_EQ(std::system(("kill " + xvfb).c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return !PlatIsWindow(w); }, 10000)) << "the window is destroyed";
    std::vector<uint32_t> order;
    for (const PlatMsg &m : seen)
        if (m.message == kWmClose || m.message == kWmDestroy)
            order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<uint32_t>{kWmClose, kWmDestroy})) << "WM_CLOSE first";
    EXPECT_EQ(PlatHostDriver(), "");
    PlatWindow *later = Open(0, 0, 10, 10);
    EXPECT_NE(later, nullptr) << "windows still open, headless";
    EXPECT_EQ(PlatHostWindowId(later), 0u);
}
