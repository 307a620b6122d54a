// The dialog windows on a display: what the screen shows is the canvas.
// Runs under Xvfb (ctest's DialogWindows.ShownUnderXvfb); skipped without
// a display.
#include <cstdlib>
#include <string>
#include <vector>

#include "Base/os/OsWindow.h"
#include "Base/os/OsWindowPriv.h"
#include "Platform/Host/PlatHostDialog.h"
#include "Platform/PlatApi.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/TestSupport.h"

namespace {

// Paints a known pattern with text into a dialog window and checks that it arrives unchanged in
// two places: the window's content read back through the host, and a screenshot of the X server's
// root window. The host must be started before the window is created and stopped after it is
// destroyed. Messages are pumped between the steps so that showing and painting can take effect
// before anything is compared.
class Pattern : public OsWindow {
public:
    void OnPaint(uint8_t *pixels, uint32_t width) override {
        const uint32_t height = OsWindowGetHeight(this);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                // Rows are packed at three bytes a pixel with no padding, in blue, green, red
                // order. Values wrap at 256, so x = 256 gives 0 again.
                uint8_t *p = pixels + (y * width + x) * 3;
                p[0] = uint8_t(x);
                p[1] = uint8_t(y * 3);
                p[2] = uint8_t((x ^ y) & 0xF0);
            }
        // The text comes after the loop, which would otherwise paint over it.
        OsWindowDrawText(this, {0, 0xFFFFFF, {10, 10, 290, 60}, kOsTextWrap, "Vendral Vd.dat", nullptr});
    }
};

}  // namespace

TEST(PlatHostDialog, TheScreenShowsExactlyTheCanvas) {
    const char *display = getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "needs a display: ctest runs it on a virtual X server (scripts/with_xvfb)";
    if (system("import -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's import is not installed";
    DialogScope dialogs;
    OsWindowSetScreenForTest(1280, 1024);
    ASSERT_TRUE(PlatHostDialogStart());
    Pattern window;
    // A row of 301 pixels is 903 bytes, not a multiple of four, so row padding slipping in on the
    // way would shift the picture.
    OsWindowCreate(&window, "Vendral", 301, 201, 0);
    OsWindowAddFont(&window, -15, 0, 0);
    PlatWindow *hwnd = OsWindowGetHandle(&window);
    // Let the window appear, then paint it.
    for (int i = 0; i < 20; ++i) {
        OsWindowPump(0);
        PlatSleepMs(20);
    }
    OsWindowRepaint(&window);
    for (int i = 0; i < 10; ++i) {
        OsWindowPump(0);
        PlatSleepMs(20);
    }
    const uint32_t w = OsWindowGetWidth(&window), h = OsWindowGetHeight(&window);
    const uint8_t *canvas = OsWindowGetCanvas(&window);
    ASSERT_NE(canvas, nullptr);
    // What the window holds, read back from SDL.
    std::vector<uint8_t> back(size_t(w) * h * 3);
    ASSERT_TRUE(PlatHostDialogReadBack(hwnd, back.data(), w, h));
    EXPECT_EQ(back, std::vector<uint8_t>(canvas, canvas + back.size()));
    // What the X server shows at the window's place.
    PlatPoint origin = {0, 0};
    // The crop below needs root window coordinates, so the client area's corner is converted
    // first.
    PlatClientToScreen(hwnd, &origin);
    TempDir dir;
    const std::string shot = dir.Path() + "/shot.rgb";
    const std::string command = "import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                                std::to_string(origin.x) + "+" + std::to_string(origin.y) + " -depth 8 rgb:" + shot;
    ASSERT_EQ(system(command.c_str()), 0);
    const std::string screen = ReadWholeFile(shot);
    // Raw rgb output has no header, so the sizes must agree; a crop cut off at the screen's edge
    // would be shorter, and the loop would index past it.
    ASSERT_EQ(screen.size(), back.size());
    size_t wrong = 0;
    // The screenshot is red first and the canvas blue first, hence i against i + 2. The casts
    // matter where char is signed: 0xF0 would compare as -16.
    for (size_t i = 0; i < back.size(); i += 3)
        wrong += uint8_t(screen[i]) != canvas[i + 2] || uint8_t(screen[i + 1]) != canvas[i + 1] ||
                 uint8_t(screen[i + 2]) != canvas[i];
    EXPECT_EQ(wrong, 0u) << "pixels that differ from the canvas";
    OsWindowDestroy(&window);
    PlatHostDialogStop();
}
