// The message box on a real X server (Xvfb), through the game window of a
// windowed device: Enter clicks its default button and Escape the other,
// each closing the box with the answer at its parent; its backdrop darkens
// the screen behind it to the blend of black at alpha 51 once a quarter
// second has passed, as the python model of the blend says. The test waits
// on the state it checks, never for a fixed time.
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "CtlWindowFixture.h"
#include "TestSupport/TestPaths.h"
#include "Text/TextApi.h"

namespace {

constexpr int kW = 320, kH = 240;

std::vector<std::pair<uint32_t, uintptr_t>> *g_answers = nullptr;
std::vector<uint32_t> *g_pixels = nullptr;

uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_answers) {
        const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
        if (n->code >= kCtlNotifyClicked)
            g_answers->push_back({n->code, n->data});
    }
    if (msg->id == kFrMsgRenderDone && g_pixels) {
        const DdiReadBackSize size{kW, kH};
        GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, g_pixels->data());
    }
    return FrDefProc(msg, value, out);
}

class DlgMsgX11 : public CtlWindowTest {
protected:
    void SetUp() override {
        CtlWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        g_answers = &answers;
        parent = ScreenParent(ParentProc);
        FrRegisterMsg(parent, kFrMsgRenderDone);
    }
    void TearDown() override {
        CtlWindowTest::TearDown();
        g_answers = nullptr;
        g_pixels = nullptr;
    }
    // A box with buttons 5 (Enter) and 2 (Escape) in the window's middle.
    HFrame Box(uint32_t extraStyle = 0) {
        const std::u16string encoded = std::u16string(TextEncodeId(2050)) + char16_t(CONCAT_LITERAL) +
                                       u"Leave Vendral now?" + char16_t(TERM_INTERMEDIATE);
        const HFrame box =
            FrCreate(parent, 0x8000 | 0x1000 | extraStyle, 0, DlgMsgProc, reinterpret_cast<uintptr_t>(encoded.c_str()), nullptr);
        const FrPoint at{sw * 0.2f, sh * 0.3f};
        const FrSize size{sw * 0.6f, sh * 0.4f};
        FrSetRect(box, &at, &size);
        return box;
    }
    void Start() {
        PlatSetFocus(Dx(device)->window);
        Pump(300);
        RenderPass();
        RenderPass();
    }
    void Do(const std::string &action, const std::function<bool()> &done) {
        ASSERT_TRUE(FrWindowShell("xdotool " + action)) << action;
        Pump(5000, [&] {
            RenderPass();
            return done();
        });
        EXPECT_TRUE(done()) << "waited in vain after: " << action;
    }
    // The window's pixel read back at the end of a render pass of ms.
    uint32_t ReadPixel(int x, int y, uint32_t ms) {
        std::vector<uint32_t> pixels(size_t(kW) * kH, 0);
        g_pixels = &pixels;
        RenderPass(ms);
        g_pixels = nullptr;
        return pixels[size_t(y) * kW + size_t(x)];
    }

    HFrame parent = 0;
    std::vector<std::pair<uint32_t, uintptr_t>> answers;
};

TEST_F(DlgMsgX11, EnterClicksTheDefaultButtonAndEscapeTheOtherClosingTheBox) {
    struct Case {
        const char *key;
        uint32_t answer;
    } cases[] = {{"Return", 10}, {"Escape", 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        answers.clear();
        const HFrame box = Box();
        Start();
        ASSERT_TRUE(FrIsValid(box));
        Do(std::string("key ") + c.key, [&] { return !FrIsValid(box); });
        EXPECT_EQ(answers, (std::vector<std::pair<uint32_t, uintptr_t>>{{c.answer, 0}}));
    }
}

TEST_F(DlgMsgX11, TheBackdropDarkensTheScreenToAlpha51AfterAQuarterSecond) {
    // A checked check button along the left edge gives the screen its
    // colour; the box's backdrop darkens it beside the box.
    const HFrame check = FrCreate(parent, kCtlBtnCheck, 1, CtlBtnProc, 0, nullptr);
    const FrPoint at{0, 0};
    const FrSize size{sw * 0.15f, sh};
    FrSetRect(check, &at, &size);
    CtlMsg71Set(check, 1);
    Start();
    const int x = kW / 20, y = kH / 2;  // left of the box
    RenderPass();
    const uint32_t screen = ReadPixel(x, y, 16);
    ASSERT_NE(screen & 0xFFFFFF, 0u) << "a coloured screen";

    const HFrame box = Box(kFrStyleClipClient);
    RenderPass(0);
    const uint32_t early = ReadPixel(x, y, 16);
    for (int ms = 0; ms < 300; ms += 50)
        RenderPass(50);
    const uint32_t dark = ReadPixel(x, y, 16);
    ASSERT_TRUE(FrIsValid(box));

    std::ostringstream command;
    command << VdSystemPython() << ' ' << VdSourcePath("/tests/Engine/Controls/backdrop_model.py") << ' ' << std::hex
            << screen << " 51";
    const CommandRun run = RunCommand(command.str());
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream model(run.output);
    int expected[3] = {-1, -1, -1};
    model >> expected[0] >> expected[1] >> expected[2];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const int got = int((dark >> shift) & 0xFF), before = int((early >> shift) & 0xFF);
        EXPECT_NEAR(got, expected[i], 1) << "channel " << i << std::hex << ": screen " << screen << ", dark " << dark;
        if (expected[i] > 8) {
            EXPECT_GT(before, got) << "channel " << i << ": the backdrop rises over the quarter second";
        }
    }
}

}  // namespace
