// The input method's candidate window on a real X server (Xvfb): a scripted
// input method under the game window's IME layer opens the focused edit's
// candidate window; a click on a row with the X pointer reaches the input
// method as the selection of that candidate and the close of the list,
// carried by the back end's device command. The desktop's own input method
// draws its list itself, so only a scripted one reports candidates here.
#include <string>
#include <vector>

#include "CtlWindowFixture.h"
#include "../ImeScript.h"
#include "Base/os/OsIme.h"
#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlEditInt.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Dx/DxApi.h"

namespace {

ImeScript &g = g_imeScript;

// The back end's hooks onto the IME layer, as the program installs them.
void *ImeCreate() {
    static char token;
    OsImeCreate();
    return &token;
}
const DxImeHooks kHooks = {
    ImeCreate,
    [](void *, PlatWindow *hwnd) { OsImeSetWindow(hwnd); },
    [](void *, PlatWindow *hwnd) { OsImeDestroy(hwnd); },
    [](uint32_t fullScreen) { OsImeSetFullScreen(fullScreen != 0); },
    [](PlatWindow *, uint32_t operation, uint32_t a, uint32_t b) { OsImeCommand(operation, a, b); },
};

constexpr int kW = 320, kH = 240;

class CtlImeX11 : public CtlWindowTest {
protected:
    void SetUp() override {
        g = ImeScript();
        OsImeSetBackend(&kScriptedIme);
        DxSetImeHooks(&kHooks);
        CtlWindowTest::SetUp();
    }
    void TearDown() override {
        CtlWindowTest::TearDown();
        OsImeSetBackend(PlatImeHostBackend());
    }
    void Message(uint32_t message, PlatWParam wparam, PlatLParam lparam, const std::function<bool()> &done) {
        PlatSendMessage(Dx(device)->window, message, wparam, lparam);
        Pump(5000, done);
        ASSERT_TRUE(done()) << "waited in vain after message " << message;
    }
    // The centre of a frame in the window's pixels, from the window's
    // top-left corner on the screen.
    std::string ScreenCentre(HFrame f) const {
        const float *r = FrLookup(f)->rect.frame;
        PlatPoint origin{0, 0};
        PlatClientToScreen(Dx(device)->window, &origin);
        const int x = int((r[0] + r[2]) / 2 / sw * kW), y = int(kH - (r[1] + r[3]) / 2 / sh * kH);
        return std::to_string(origin.x + x) + " " + std::to_string(origin.y + y);
    }

};

TEST_F(CtlImeX11, AClickOnACandidateSelectsItAndClosesTheList) {
    const HFrame edit = FrCreate(0, kCtlEditIme, 0, CtlEditProc, 0, nullptr);
    const FrPoint at{10.0f / kW * sw, sh - 40.0f / kH * sh};
    const FrSize size{200.0f / kW * sw, 24.0f / kH * sh};
    FrSetRect(edit, &at, &size);
    PlatSetFocus(Dx(device)->window);
    FrSetFocus(edit);
    Pump(300);
    ASSERT_EQ(CtlEditImeOwnerForTest(), edit);

    Message(kWmInputLangChange, 0, PlatLParam(0x04110411), [] { return EvtGetImeLanguageKind() == kImeLangJapanese; });
    g.comp = u"\x304B\x3093\x3058";
    g.cursor = 3;
    Message(kWmImeComposition, 0, kGcsCompStr | kGcsCursorPos, [&] { return CtlEditGetLength(edit) == 3; });
    for (char16_t c = 0x611F; c < 0x611F + 9; ++c)
        g.candidates.push_back(std::u16string(1, c) + u"\x3058");
    g.info = PlatImeCandidateInfo{9, 1, 0, 9};
    Message(kWmImeNotify, kImnOpenCandidate, 1, [&] { return FrGetChild(edit, 1) != 0; });
    const HFrame list = FrGetChild(edit, 1);
    ASSERT_TRUE(FrHasProc(list, CtlImeCandProc));
    RenderPass();
    RenderPass();
    const HFrame third = FrGetChild(list, 4);
    ASSERT_TRUE(FrIsShown(third));
    const float *r = FrLookup(third)->rect.frame;
    ASSERT_TRUE(r[0] >= 0 && r[2] <= sw && r[1] >= 0 && r[3] <= sh) << "the row lies inside the window";

    g.notes.clear();
    ASSERT_TRUE(FrWindowShell("xdotool mousemove " + ScreenCentre(third) + " click 1"));
    Pump(5000, [] { return g.notes.size() >= 2; });
    EXPECT_EQ(g.notes, (std::vector<std::vector<uint32_t>>{{kNiSelectCandidateStr, 0, 2}, {kNiCloseCandidate, 0, 0}}))
        << "select the third candidate of the page, then close the list";
}

}  // namespace
