// The host layer without a display: SDL's offscreen driver.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "HostTestSupport.h"
#include "Platform/PlatCanvas.h"
#include "Platform/PlatClipboard.h"
#include "TestSupport/TestSupport.h"

namespace {

// Filled by HostLine while it is installed as the log hook. The vector outlives each test, so a
// test clears it before it reads its own lines.
std::vector<std::string> g_hostLines;
// Puts the level in decimal and a space before the text, so a line logged at level 1 starts with
// "1 ", the prefix the video ownership test looks for.
void HostLine(uint32_t level, const char *line) {
    g_hostLines.push_back(std::to_string(level) + " " + line);
}

// Without a display, whatever the shell that runs the tests has.
class Host : public HostTest {
  protected:
    // Both variables must be gone before the base class sets up, so that nothing it starts can
    // find a display. They stay unset for the rest of the process.
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        HostTest::SetUp();
    }
};

// SDL copies the event into its queue, so callers may alter one struct and push it again. The
// assertion returns from this function only: the failure is recorded, but the calling test runs
// on.
void Push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// SDL holds no event the host has not yet taken: what it reports about a
// call has reached the window procedure by now.
bool SdlQueueDrained() {
    // Pumping first moves what the driver has pending into the queue. SDL_HasEvents then only
    // looks and removes nothing, so any event found is still there for the host to take.
    SDL_PumpEvents();
    return !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace

TEST_F(Host, WindowsPresentTheirBackBufferOneToOneAndLetterboxFullScreen) {
    PlatWindow *w = Open(100, 50, 64, 48);
    EXPECT_EQ(PlatHostDriver(), "offscreen");
    ASSERT_NE(PlatHostWindowId(w), 0u);
    device = MakeDevice(w, 64, 48, true);
    ASSERT_NE(device, nullptr);
    // The fixed seed gives the same picture on every run. Random pixels make a shifted, flipped or
    // scaled image show up as a mismatch, which a flat colour would not.
    std::mt19937 random(7);
    const std::vector<uint32_t> wrote = Paint(device, 64, 48, [&](uint32_t, uint32_t) { return uint32_t(random()); });
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint32_t> shown;
    int32_t sw = 0, sh = 0;
    ASSERT_TRUE(PlatHostReadWindow(w, &shown, &sw, &sh));
    ASSERT_EQ(sw, 64);
    ASSERT_EQ(sh, 48);
    EXPECT_EQ(shown, wrote) << "the window shows the back buffer byte for byte";
    device->Release();
    // The released pointer is cleared at once, so the fixture's member never holds a dead device
    // if making the next one fails.
    device = nullptr;

    // 1280x720 full screen on the offscreen display (1024x768): bars above
    // and below, the picture 1024x576 from row 96.
    PlatSetWindowLongPtr(w, kGwlStyle, kWsPopup | kWsSysMenu | kWsVisible);
    device = MakeDevice(w, 1280, 720, false);
    ASSERT_NE(device, nullptr);
    // A flat colour stays the same when scaled, so the probes below test only where the picture
    // lies. It is painted with a top byte of 0 and expected back with 0xFF.
    Paint(device, 1280, 720, [](uint32_t, uint32_t) { return 0x00336699u; });
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(PlatHostReadWindow(w, &shown, &sw, &sh));
    ASSERT_EQ(sw, 1024);
    ASSERT_EQ(sh, 768);
    // The width sets the scale: 1024 / 1280 = 0.8, so the height is 720 * 0.8 = 576 and each bar
    // is (768 - 576) / 2 = 96 rows. The picture ends at row 671, and the probes sit on both sides
    // of each edge.
    struct Probe {
        int32_t y;
        uint32_t pixel;
    } probes[] = {{0, 0xFF000000u}, {95, 0xFF000000u}, {96, 0xFF336699u}, {384, 0xFF336699u},
                  {671, 0xFF336699u}, {672, 0xFF000000u}, {767, 0xFF000000u}};
    for (const Probe &p : probes)
        EXPECT_EQ(shown[size_t(p.y) * 1024 + 512], p.pixel) << "row " << p.y;
    D3DDISPLAYMODE mode{};
    device->GetDisplayMode(&mode);
    EXPECT_EQ(mode.Width, 1280u) << "the device reports the mode it asked for";
}

// A dialog window's canvas (blue, green, red bytes) shows one to one.
TEST_F(Host, DialogCanvasesShowInTheirWindows) {
    PlatWindow *w = Open(40, 30, 12, 8);
    const PlatCanvasHost *canvas = PlatGetCanvasHost();
    ASSERT_NE(canvas, nullptr);
    std::mt19937 random(11);
    // Rows follow each other with no padding, 12 * 3 = 36 bytes each, which is why pixel i can be
    // found at byte i * 3 below.
    std::vector<uint8_t> pixels(12 * 8 * 3);
    for (uint8_t &b : pixels)
        b = uint8_t(random());
    canvas->present(w, pixels.data(), 12, 8);
    std::vector<uint32_t> shown;
    int32_t sw = 0, sh = 0;
    ASSERT_TRUE(PlatHostReadWindow(w, &shown, &sw, &sh));
    ASSERT_EQ(sw, 12);
    ASSERT_EQ(sh, 8);
    for (size_t i = 0; i < shown.size(); ++i) {
        const uint8_t *p = &pixels[i * 3];
        // The window reads back as 0xAARRGGBB with full alpha: the bytes 0x10, 0x20, 0x30 must
        // give 0xFF302010.
        ASSERT_EQ(shown[i], 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]) << "pixel " << i;
    }
    PlatDestroyWindow(w);
    PlatHostStop();
    EXPECT_EQ(PlatGetCanvasHost(), nullptr) << "headless again once the host is gone";
    // The host is started again so that the test leaves it running, as it found it.
    PlatHostStart();
}

TEST_F(Host, SdlEventsBecomeTheSeamsMessages) {
    PlatWindow *w = Open(100, 50, 200, 100);
    const uint32_t id = PlatHostWindowId(w);
    ASSERT_NE(id, 0u);
    // Keys by position: SDL scancode -> set-1 scan code, E0 flag, virtual key.
    struct Key {
        SDL_Scancode sdl;
        uint32_t scan;
        bool extended;
        uint32_t vk;
    } keys[] = {
        {SDL_SCANCODE_A, 0x1E, false, 'A'},        {SDL_SCANCODE_Z, 0x2C, false, 'Z'},
        {SDL_SCANCODE_1, 0x02, false, '1'},        {SDL_SCANCODE_RETURN, 0x1C, false, kVkReturn},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true, kVkReturn}, {SDL_SCANCODE_RCTRL, 0x1D, true, kVkControl},
        {SDL_SCANCODE_LEFT, 0x4B, true, kVkLeft},  {SDL_SCANCODE_KP_4, 0x4B, false, kVkLeft},
        {SDL_SCANCODE_KP_DIVIDE, 0x35, true, kVkDivide}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false, 226},
        {SDL_SCANCODE_F12, 0x58, false, kVkF1 + 11}, {SDL_SCANCODE_LGUI, 0x5B, true, kVkLWin},
    };
    for (const Key &k : keys) {
        // Take does not remove what it returns, so the list is emptied for each key; otherwise the
        // wait for a key up would end at once on the previous key's message.
        seen.clear();
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        // Only the scancode is filled in and the layout's key symbol stays 0, so the expected
        // values can come from the key's position alone.
        e.key.keysym.scancode = k.sdl;
        Push(e);
        e.type = SDL_KEYUP;
        Push(e);
        ASSERT_TRUE(PumpUntil([&] { return !Take(kWmKeyUp).empty(); })) << SDL_GetScancodeName(k.sdl);
        const PlatMsg down = Take(kWmKeyDown).at(0);
        EXPECT_EQ(down.wparam, k.vk) << SDL_GetScancodeName(k.sdl);
        // Bits 16 to 23 of lparam hold the scan code. The left arrow and keypad 4 both give 0x4B,
        // and Return and keypad Enter both give 0x1C, so the extended flag is all that tells them
        // apart.
        EXPECT_EQ((uint32_t(down.lparam) >> 16) & 0xFF, k.scan) << SDL_GetScancodeName(k.sdl);
        EXPECT_EQ((uint32_t(down.lparam) & kKeyParamExtended) != 0, k.extended) << SDL_GetScancodeName(k.sdl);
    }

    // Text: each UTF-16 unit one WM_CHAR; a letter key adds no second one.
    seen.clear();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.keysym.scancode = SDL_SCANCODE_Q;
    Push(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    // One, two and four UTF-8 bytes: the seven bytes become four UTF-16 units, because the last
    // character needs a surrogate pair. The Q held down meanwhile must not add a character.
    strcpy(text.text.text, "a\xC3\xA9\xF0\x9F\x98\x80");  // a, e acute, a face beyond the BMP
    Push(text);
    key.type = SDL_KEYUP;
    Push(key);
    ASSERT_TRUE(PumpUntil([&] { return !Take(kWmKeyUp).empty(); }));
    EXPECT_EQ(Typed(), std::u16string(u"a\u00E9\xD83D\xDE00"));

    // Composition: start, the string with its caret, end.
    seen.clear();
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    edit.edit.windowID = id;
    strcpy(edit.edit.text, "\xE3\x81\x8B");  // a kana
    // The caret counts characters, not bytes: the kana takes three bytes in UTF-8, yet the caret
    // after it is 1.
    edit.edit.start = 1;
    Push(edit);
    ASSERT_TRUE(PumpUntil([&] { return !Take(kWmImeComposition).empty(); }));
    std::u16string composing;
    int32_t caret = -1;
    PlatGetComposition(&composing, &caret);
    EXPECT_EQ(composing, u"\u304B");
    EXPECT_EQ(caret, 1);
    EXPECT_EQ(Take(kWmImeStartComposition).size(), 1u);
    // An editing event with empty text is how the end of the composition is signalled here.
    edit.edit.text[0] = 0;
    Push(edit);
    ASSERT_TRUE(PumpUntil([&] { return !Take(kWmImeEndComposition).empty(); }));

    // Mouse: client coordinates, double clicks by SDL's count, the wheel in 120s.
    seen.clear();
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.windowID = id;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.x = 10;
    b.button.y = 20;
    b.button.clicks = 1;
    Push(b);
    b.type = SDL_MOUSEBUTTONUP;
    Push(b);
    b.type = SDL_MOUSEBUTTONDOWN;
    // The second press carries a click count of 2 and must arrive as a double click in place of a
    // button down, so each of the two messages is expected exactly once.
    b.button.clicks = 2;
    Push(b);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.y = -2;
    Push(wheel);
    ASSERT_TRUE(PumpUntil([&] { return !Take(kWmMouseWheel).empty(); }));
    ASSERT_EQ(Take(kWmLButtonDown).size(), 1u);
    ASSERT_EQ(Take(kWmLButtonDblClk).size(), 1u);
    EXPECT_EQ(Take(kWmLButtonDown)[0].lparam, PlatLParam(10 | (20 << 16)));
    EXPECT_EQ(Take(kWmLButtonDblClk)[0].lparam, PlatLParam(10 | (20 << 16)));
    // The distance is the signed high word of wparam: -2 * 120 = -240. Read as unsigned it would
    // be 65296.
    EXPECT_EQ(int16_t(Take(kWmMouseWheel)[0].wparam >> 16), -240);

    // Window events.
    struct WindowRow {
        SDL_WindowEventID event;
        uint32_t message;
        PlatWParam wparam;
    } rows[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, kWmActivateApp, 0},
        {SDL_WINDOWEVENT_FOCUS_GAINED, kWmActivateApp, 1},
        {SDL_WINDOWEVENT_MINIMIZED, kWmSize, kSizeMinimized},
        {SDL_WINDOWEVENT_RESTORED, kWmSize, kSizeRestored},
        {SDL_WINDOWEVENT_CLOSE, kWmClose, 0},
    };
    // The order of the rows matters for the checks after the loop: restored follows minimized, so
    // the window must no longer be iconic at the end.
    for (const WindowRow &row : rows) {
        seen.clear();
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = row.event;
        Push(e);
        ASSERT_TRUE(PumpUntil([&] { return !Take(row.message).empty(); })) << int(row.event);
        EXPECT_EQ(Take(row.message)[0].wparam, row.wparam) << int(row.event);
    }
    EXPECT_FALSE(PlatIsIconic(w));
    EXPECT_TRUE(PlatIsWindow(w)) << "WM_CLOSE is the game's to act on";
}

TEST_F(Host, SdlWindowsFollowTheSeamsCallsWithoutEchoingThemBack) {
    PlatWindow *w = Open(100, 50, 200, 100, kWsOverlappedWindow);
    SDL_Window *sdl = SDL_GetWindowFromID(PlatHostWindowId(w));
    ASSERT_NE(sdl, nullptr);
    // Opening the window makes events of its own. They are drained before the list is cleared, or
    // they could be counted as results of the move below.
    ASSERT_TRUE(PumpUntil(SdlQueueDrained));
    seen.clear();
    PlatMoveWindow(w, 300, 200, 320, 240, true);
    PlatSetWindowText(w, u"Vendral \u00E9");
    ASSERT_EQ(Take(kWmMove).size(), 1u) << "the call's own WM_MOVE";
    ASSERT_TRUE(PumpUntil(SdlQueueDrained));
    EXPECT_EQ(Take(kWmMove).size(), 1u) << "SDL's report of the same move is not posted again";
    EXPECT_EQ(Take(kWmSize).size(), 1u);
    int x = 0, y = 0, cw = 0, ch = 0;
    // SDL gives the position and size of the client area, while the move above set the outer
    // frame. The client origin is therefore mapped to the screen instead of comparing with 300,
    // 200.
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &cw, &ch);
    PlatRect client;
    PlatWindowGetClientRect(w, &client);
    PlatPoint origin{0, 0};
    PlatClientToScreen(w, &origin);
    EXPECT_EQ(x, origin.x);
    EXPECT_EQ(y, origin.y);
    EXPECT_EQ(cw, client.right);
    EXPECT_EQ(ch, client.bottom);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Vendral \xC3\xA9");
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE) << "WS_THICKFRAME";
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS) << "WS_CAPTION";
    // (Later style changes: the offscreen driver keeps no frame; see the
    // display tests.)
    PlatShowWindow(w, kSwHide);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
    PlatShowWindow(w, kSwShow);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    PlatWindow *child = PlatCreateWindowEx(0, "Vd_Host_Test", u"", kWsChild, 0, 0, 10, 10, w, nullptr);
    // The child is made without Open, so the test adds it to the fixture's list itself.
    windows.push_back(child);
    EXPECT_EQ(PlatHostWindowId(child), 0u) << "child windows have no SDL window of their own";
}

TEST_F(Host, ClipboardCarriesUtf16ThroughUtf8) {
    std::u16string got;
    EXPECT_FALSE(PlatClipboardGetText(&got)) << "no host clipboard before video is up";
    Open(0, 0, 10, 10);
    // The check mark takes three bytes in UTF-8 and the face four, from a surrogate pair, so both
    // conversions are tested beyond plain ASCII.
    const std::u16string text = u"Vd \u2713 \xD83D\xDE00 Tolvaric";
    ASSERT_TRUE(PlatClipboardSetText(text));
    ASSERT_TRUE(PlatClipboardGetText(&got));
    EXPECT_EQ(got, text);
    // Starts as true so that only the thread's own result can make the check pass. The join comes
    // before the read, so the two threads never touch it at once.
    bool other = true;
    std::thread([&] { other = PlatClipboardSetText(u"x"); }).join();
    EXPECT_FALSE(other) << "another thread keeps its own store";
}

TEST_F(Host, VideoBelongsToOneThreadAndEndsWithItsLastWindow) {
    PlatHostSetLogHook(HostLine);
    g_hostLines.clear();
    PlatWindow *mine = Open(0, 0, 10, 10);
    ASSERT_NE(PlatHostWindowId(mine), 0u);
    // The main thread still owns video here. The second window is created and destroyed on its own
    // thread, which leaves the first as the last one when it is destroyed below.
    std::thread([&] {
        PlatWindow *theirs = PlatCreateWindowEx(0, "Vd_Host_Test", u"", kWsPopup, 0, 0, 8, 8, nullptr, nullptr);
        ASSERT_NE(theirs, nullptr) << "the window exists, headless";
        EXPECT_EQ(PlatWindowHostData(theirs), nullptr);
        PlatDestroyWindow(theirs);
    }).join();
    ASSERT_FALSE(g_hostLines.empty());
    EXPECT_EQ(g_hostLines[0].substr(0, 2), "1 ");
    PlatDestroyWindow(mine);
    EXPECT_EQ(PlatHostDriver(), "") << "video ends with its owner's last window";
    std::thread([&] {
        PlatWindow *now = PlatCreateWindowEx(0, "Vd_Host_Test", u"", kWsPopup, 0, 0, 8, 8, nullptr, nullptr);
        EXPECT_NE(PlatWindowHostData(now), nullptr) << "then another thread may own it";
        PlatDestroyWindow(now);
    }).join();
    // The hook is taken out so that later tests no longer add to the list.
    PlatHostSetLogHook(nullptr);
}

TEST_F(Host, PngFilesPassPngcheckAndDecodeToTheWrittenPixels) {
    TempDir dir;
    std::mt19937 random(3);
    for (bool alpha : {false, true}) {
        // The pitch leaves three spare bytes after each row, 24 against 21 without alpha and 31
        // against 28 with it. They are random too, so a writer that took the rows as packed would
        // give wrong pixels.
        const uint32_t width = 7, height = 5, channels = alpha ? 4 : 3, pitch = width * channels + 3;
        std::vector<uint8_t> pixels(size_t(pitch) * height);
        for (uint8_t &b : pixels)
            b = uint8_t(random());
        const std::string path = dir.Path() + (alpha ? "/rgba.png" : "/rgb.png");
        ASSERT_TRUE(PlatPngWrite(path.c_str(), pixels.data(), width, height, pitch, alpha));
        EXPECT_EQ(std::system(("pngcheck -q " + path + " >/dev/null").c_str()), 0) << path;
        const std::string raw = path + ".raw";
        // ImageMagick unpacks the file to four bytes a pixel whether or not it has alpha, so both
        // passes expect 7 * 5 * 4 = 140 bytes. This needs pngcheck and convert on the path.
        ASSERT_EQ(std::system(("convert " + path + " -depth 8 rgba:" + raw).c_str()), 0) << path;
        std::vector<uint8_t> decoded = ReadFileBytes(raw);
        ASSERT_EQ(decoded.size(), size_t(width) * height * 4) << path;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                for (uint32_t c = 0; c < 4; ++c) {
                    // Source and result have different strides. Without alpha, pixel 2,1 starts at
                    // 24 + 6 = 30 in the source and at (7 + 2) * 4 = 36 in the result, where the
                    // fourth byte must be 255.
                    const uint8_t expect = c < channels ? pixels[size_t(y) * pitch + x * channels + c] : 255;
                    ASSERT_EQ(decoded[(size_t(y) * width + x) * 4 + c], expect) << path << " " << x << "," << y;
                }
    }
    // The directory "none" was never made, so the file cannot be created and the call must report
    // it.
    EXPECT_FALSE(PlatPngWrite((dir.Path() + "/none/x.png").c_str(), nullptr, 1, 1, 3, false));
    const uint8_t one[3] = {};
    // Two pixels of three bytes need a row of 6, and the pitch given is 3.
    EXPECT_FALSE(PlatPngWrite((dir.Path() + "/short.png").c_str(), one, 2, 1, 3, false)) << "pitch below a row";
}

TEST_F(Host, HeadlessKeepsTheConfiguredModes) {
    IDirect3D8 *d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetAdapterModeCount(0), 24u) << "the headless list of twelve sizes in two formats";
    d->Release();
}

// Fed input takes the desktop events' way: keys by SDL name, text a
// character at a time under its key, the pointer, buttons where it last moved, the wheel.
TEST_F(Host, FedInputArrivesAsTheSeamsMessages) {
    PlatWindow *w = Open(100, 50, 200, 100);
    ASSERT_NE(PlatHostWindowId(w), 0u);
    using Kind = PlatHostInput::Kind;
    // The meaning of x depends on the kind: a coordinate for a move, the button number for a
    // button, the notches for the wheel. The text is a key name for key input and UTF-8 for typed
    // text.
    const auto feed = [](Kind kind, int32_t x, int32_t y, const char *text) {
        PlatHostInput input;
        input.kind = kind;
        input.x = x;
        input.y = y;
        input.text = text;
        return PlatHostFeedInput(input);
    };
    seen.clear();
    ASSERT_TRUE(feed(Kind::kKeyDown, 0, 0, "Tab"));
    ASSERT_TRUE(feed(Kind::kKeyUp, 0, 0, "Tab"));
    ASSERT_TRUE(feed(Kind::kText, 0, 0, "V \xC3\xA9"));
    ASSERT_TRUE(feed(Kind::kMove, 30, 40, nullptr));
    ASSERT_TRUE(feed(Kind::kButtonDown, 1, 0, nullptr));
    ASSERT_TRUE(feed(Kind::kButtonUp, 1, 0, nullptr));
    ASSERT_TRUE(feed(Kind::kButtonDown, 3, 0, nullptr));
    ASSERT_TRUE(feed(Kind::kWheel, 2, 0, nullptr));
    // The wheel was fed last, so its message is the sign that the earlier input has come through.
    ASSERT_TRUE(PumpUntil([&] { return !Take(kWmMouseWheel).empty(); }));
    // Tab, then the typed V's and space's own keys around their
    // characters; the accented letter has no key of its own on the layout
    // and comes alone.
    ASSERT_EQ(Take(kWmKeyDown).size(), 3u);
    EXPECT_EQ(Take(kWmKeyDown)[0].wparam, kVkTab);
    EXPECT_EQ(Take(kWmKeyDown)[1].wparam, PlatWParam('V'));
    EXPECT_EQ(Take(kWmKeyDown)[2].wparam, kVkSpace);
    EXPECT_EQ(Take(kWmKeyUp).size(), 3u);
    EXPECT_EQ(Typed(), std::u16string(u"\tV \u00E9")) << "Tab types its own character, as the desktop's does";
    ASSERT_FALSE(Take(kWmMouseMove).empty());
    // The last move is the one that counts, since others may come before it. The button below was
    // fed without a position and must report this same point, x in the low word and y in the high.
    EXPECT_EQ(Take(kWmMouseMove).back().lparam, PlatLParam(30 | (40 << 16)));
    ASSERT_EQ(Take(kWmLButtonDown).size(), 1u);
    EXPECT_EQ(Take(kWmLButtonDown)[0].lparam, PlatLParam(30 | (40 << 16)));
    EXPECT_EQ(Take(kWmLButtonUp).size(), 1u);
    ASSERT_EQ(Take(kWmRButtonDown).size(), 1u);
    EXPECT_EQ(int16_t(Take(kWmMouseWheel)[0].wparam >> 16), 240);

    // Input comes from a user at the window: it gets the focus first.
    PlatSetFocus(nullptr);
    ASSERT_TRUE(feed(Kind::kMove, 2, 2, nullptr));
    EXPECT_TRUE(PumpUntil([&] { return PlatGetFocus() == w; }));

    // What cannot be fed says so.
    EXPECT_FALSE(feed(Kind::kKeyDown, 0, 0, "NoSuchKey"));
    EXPECT_FALSE(feed(Kind::kKeyDown, 0, 0, nullptr));
    EXPECT_FALSE(feed(Kind::kButtonDown, 9, 0, nullptr));
    PlatDestroyWindow(w);
    EXPECT_FALSE(feed(Kind::kMove, 1, 1, nullptr)) << "no window to feed";
}
