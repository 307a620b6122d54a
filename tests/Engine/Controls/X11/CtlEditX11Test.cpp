// The text edit on a real X server (Xvfb): Ctrl+C and Ctrl+V typed on the
// X keyboard reach the edit through the game window, and its clipboard is
// the X clipboard that other programs (xclip) read and fill.
#include <cmath>
#include <future>
#include <vector>
#include <string>

#include "CtlWindowFixture.h"
#include "Base/os/OsClipboard.h"
#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Platform/PlatWindow.h"

namespace {

class CtlEditX11 : public CtlWindowTest {
protected:
    // The frame's layers drawn on the device as the render cache does
    // (outer layers in the parent's viewport, inner ones in its own), then
    // the whole back buffer read back.
    std::vector<uint32_t> Pixels(HFrame frame) {
        FrContentTick(0.0f);
        CFrame *f = FrLookup(frame);
        const struct {
            uint32_t mask;
            FrRectF viewport;
        } groups[] = {{kFrLayersOuter, FrRectParentVisible(f)}, {kFrLayersInner, FrRectSnapVisible(f)}};
        std::vector<uint32_t> pixels(320 * 240, 0);
        const uint32_t clear = 0xFF203040u;
        for (int pass = 0; pass < 2; ++pass) {  // textures reach the device at the first frame's end
            GrDeviceClear(device, 3, &clear);
            for (const auto &g : groups) {
                const float v[4] = {std::fmax(g.viewport.left / sw, 0.0f), std::fmax(g.viewport.bottom / sh, 0.0f),
                                    std::fmin(g.viewport.right / sw, 1.0f), std::fmin(g.viewport.top / sh, 1.0f)};
                GrDeviceSetViewport(nullptr, v);
                for (uint32_t l = 0; l < kFrLayerCount; ++l) {
                    CArray<HGrModel> models;
                    if ((g.mask & (1u << l)) && FrContentGetLayerModels(&f->content, l, &models) && models.count)
                        GrDeviceRenderModels(device, models.count, models.data, 0);
                }
            }
            const float whole[4] = {0, 0, 1, 1};
            GrDeviceSetViewport(nullptr, whole);
            if (pass == 1) {
                const DdiReadBackSize size{320, 240};
                GrDeviceReadBack(device, kImgFmtArgb8888, &size, pixels.data());
            }
            GrDeviceEndFrame(device);
        }
        return pixels;
    }
    void FocusWindow() {
        DxDevice *x = Dx(device);
        PlatSetFocus(x->window);
        ASSERT_TRUE(FrWindowShell("setxkbmap us"));
        ASSERT_TRUE(FrWindowShell("xdotool mousemove 150 120"));
        Pump(300);
    }
    // Runs a command while the window keeps pumping (it may have to answer
    // the X server for the clipboard); its exit status and output.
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
        Pump(20000, [&] { return job.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
        auto [rc, out] = job.get();
        if (output)
            *output = out;
        return rc;
    }
    static std::u16string Text(HFrame edit) {
        char16_t buffer[64];
        CtlEditGetText(edit, buffer, 64);
        return buffer;
    }
};

TEST_F(CtlEditX11, CtrlCFillsTheXClipboardAndCtrlVPastesItCutToTheRoom) {
    const HFrame edit = FrCreate(0, 0, 0, CtlEditProc, 0, nullptr);
    const FrPoint at{10, 10};
    const FrSize size{200, 24};
    FrSetRect(edit, &at, &size);
    FrSetFocus(edit);
    FocusWindow();

    CtlEditSetText(edit, u"Vendral road");
    CtlEditSetSelection(edit, 7, 0);
    ASSERT_EQ(Run("xdotool key ctrl+c"), 0);
    // The selection is taken in the server's own time: read until it shows.
    std::string read;
    for (int i = 0; i < 100 && read != "Vendral"; ++i) {
        Run("xclip -selection clipboard -o 2>/dev/null", &read);
        if (read != "Vendral")
            Pump(30);
    }
    EXPECT_EQ(read, "Vendral");
    EXPECT_EQ(Text(edit), u"Vendral road") << "copying leaves the text";

    // Room for 5 more characters: maximum 8 holds 7.
    CtlMsg74Set(edit, 8);
    CtlEditSetText(edit, u"ab");
    ASSERT_EQ(Run("printf 'Tolvaric' | xclip -selection clipboard -i >/dev/null 2>&1 &"), 0);
    Pump(15000, [] {
        CArray<char16_t> now{16};
        OsClipboardGetText(16, &now);
        return std::u16string(now.data) == u"Tolvaric";
    });
    ASSERT_EQ(Run("xdotool key ctrl+v"), 0);
    Pump(5000, [&] { return Text(edit) != u"ab"; });
    EXPECT_EQ(Text(edit), u"abTolva");
    // Taking the clipboard back ends the xclip that served it.
    OsClipboardSetText(u"done");
    Pump(100);
}

}  // namespace

namespace {

TEST_F(CtlEditX11, APasswordEditDrawsPixelForPixelWhatAPlainEditDrawsForAsManyStars) {
    auto drawn = [&](uint32_t style, const char16_t *text) {
        const HFrame edit = FrCreate(0, style, 0, CtlEditProc, 0, nullptr);
        const FrPoint at{20, 30};
        const FrSize size{200, 24};
        FrSetRect(edit, &at, &size);
        FrLayoutRun();
        CtlEditSetText(edit, text);
        std::vector<uint32_t> pixels = Pixels(edit);
        FrDestroy(edit);
        return pixels;
    };
    const std::vector<uint32_t> plain = drawn(0, u"*****");
    const std::vector<uint32_t> password = drawn(kCtlEditPassword, u"s3cr!");
    const std::vector<uint32_t> other = drawn(0, u"s3cr!");
    ASSERT_EQ(plain.size(), password.size());
    size_t differ = 0, shown = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        differ += (plain[i] | 0xFF000000u) != (password[i] | 0xFF000000u);
        shown += (plain[i] | 0xFF000000u) != (other[i] | 0xFF000000u);
    }
    EXPECT_EQ(differ, 0u) << "pixels where the masked text differs from the stars";
    EXPECT_GT(shown, 20u) << "the text itself is drawn (stars and letters differ)";
}

TEST_F(CtlEditX11, TypedKeysEditTheTextAndControlKeysTypeNothing) {
    const HFrame edit = FrCreate(0, 0, 0, CtlEditProc, 0, nullptr);
    const FrPoint at{10, 10};
    const FrSize size{200, 24};
    FrSetRect(edit, &at, &size);
    FrSetFocus(edit);
    FocusWindow();
    ASSERT_EQ(Run("xdotool type --delay 20 'Vendral'"), 0);
    Pump(5000, [&] { return Text(edit) == u"Vendral"; });
    EXPECT_EQ(Text(edit), u"Vendral");
    // Backspace, Return, Tab and Escape act as keys; none becomes a
    // character of the text.
    ASSERT_EQ(Run("xdotool key --delay 20 BackSpace Return Tab Escape Home Delete x"), 0);
    Pump(5000, [&] { return Text(edit) == u"xendra"; });
    EXPECT_EQ(Text(edit), u"xendra");
}

// AltGr types the third level of a key under "fr": '@' on 0, '#' on 3.
// The right Alt then stands for Ctrl+Alt, as it does where the program was
// first written; a real Ctrl shortcut must still act and type nothing.
TEST_F(CtlEditX11, AltGrCharactersTypeUnderFrenchAndCtrlShortcutsStillAct) {
    const HFrame edit = FrCreate(0, 0, 0, CtlEditProc, 0, nullptr);
    const FrPoint at{10, 10};
    const FrSize size{200, 24};
    FrSetRect(edit, &at, &size);
    FrSetFocus(edit);
    FocusWindow();
    ASSERT_EQ(Run("setxkbmap fr"), 0);
    Pump(5000, [] { return PlatGetKeyboardLayout() == kPlatLayoutFrench; });
    ASSERT_EQ(PlatGetKeyboardLayout(), kPlatLayoutFrench) << "the program follows the X layout";
    ASSERT_EQ(Run("xdotool type --delay 20 'a@#b'"), 0);
    Pump(5000, [&] { return Text(edit) == u"a@#b"; });
    ASSERT_EQ(Text(edit), u"a@#b");

    CtlEditSetSelection(edit, 3, 1);
    ASSERT_EQ(Run("xdotool key ctrl+x"), 0);
    Pump(5000, [&] { return Text(edit) != u"a@#b"; });
    EXPECT_EQ(Text(edit), u"ab") << "Ctrl+X cuts the selection and types no 'x'";
    Run("setxkbmap us");
}

}  // namespace
