// The text edit on a real X server (Xvfb): Ctrl+C and Ctrl+V typed on the
// X keyboard reach the edit through the game window, and its clipboard is
// the X clipboard that other programs (xclip) read and fill.
#include <future>
#include <string>

#include "../../Frame/X11/FrWindowTestSupport.h"
#include "Base/os/OsClipboard.h"
#include "Engine/Controls/CtlApi.h"

namespace {

class CtlEditX11 : public FrWindowTest {
protected:
    void TearDown() override {
        FrWindowTest::TearDown();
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
