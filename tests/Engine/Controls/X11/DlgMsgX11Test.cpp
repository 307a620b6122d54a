// The message box on a real X server (Xvfb), through the game window of a
// windowed device: Enter clicks its default button and Escape the other,
// each closing the box with the answer at its parent. The test waits on the
// state it checks, never for a fixed time.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/X11/FrWindowTestSupport.h"
#include "Text/TextApi.h"

namespace {

std::vector<std::pair<uint32_t, uintptr_t>> *g_answers = nullptr;

uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_answers) {
        const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
        if (n->code >= kCtlNotifyClicked)
            g_answers->push_back({n->code, n->data});
    }
    return FrDefProc(msg, value, out);
}

class DlgMsgX11 : public FrWindowTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        FrFontDefine(0, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        g_answers = &answers;
        parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize size{sw, sh};
        FrSetRect(parent, &at, &size);
    }
    void TearDown() override {
        FrWindowTest::TearDown();
        g_answers = nullptr;
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // A box with buttons 5 (Enter) and 2 (Escape) in the window's middle.
    HFrame Box() {
        const std::u16string encoded = std::u16string(TextEncodeId(2050)) + char16_t(CONCAT_LITERAL) +
                                       u"Leave Vendral now?" + char16_t(TERM_INTERMEDIATE);
        const HFrame box =
            FrCreate(parent, 0x8000 | 0x1000, 0, DlgMsgProc, reinterpret_cast<uintptr_t>(encoded.c_str()), nullptr);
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
    CPropContext *context = nullptr;
    float sw = 0, sh = 0;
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

}  // namespace
