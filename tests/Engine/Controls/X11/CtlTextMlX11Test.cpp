// A markup text under a real pointer on a real X server (Xvfb), through the
// game window of a windowed device: a link of the decoded text, clicked
// with xdotool, reaches the text's parent as code 7 with the link's id. The
// test waits on the state it checks, never for a fixed time.
#include <string>
#include <utility>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "CtlWindowFixture.h"
#include "Text/TextApi.h"

namespace {

constexpr int kW = 320, kH = 240;

std::vector<std::pair<uint32_t, uintptr_t>> *g_links = nullptr;

uintptr_t LinkParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_links) {
        const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
        if (n->code == 7)
            g_links->push_back({n->code, n->data});
    }
    return FrDefProc(msg, value, out);
}

class CtlTextMlX11 : public CtlWindowTest {
protected:
    void SetUp() override {
        CtlWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        g_links = &links;
        parent = ScreenParent(LinkParentProc);
    }
    void TearDown() override {
        CtlWindowTest::TearDown();
        g_links = nullptr;
    }
    void RenderPass(uint32_t ms = 16) {
        Dispatch(kEvtTick, sizeof ms, &ms);
        EvtFrameRecord record{};
        Dispatch(kEvtRender, sizeof ms, &ms, &record);
    }
    std::string At(int x, int y) const {
        PlatPoint origin{0, 0};
        PlatClientToScreen(Dx(device)->window, &origin);
        return "mousemove " + std::to_string(origin.x + x) + " " + std::to_string(origin.y + y);
    }
    // Runs xdotool and pumps the window's input (and render passes, which
    // re-evaluate the hover) until done holds.
    void Do(const std::string &action, const std::function<bool()> &done) {
        ASSERT_TRUE(FrWindowShell("xdotool " + action)) << action;
        Pump(5000, [&] {
            RenderPass();
            return done();
        });
        EXPECT_TRUE(done()) << "waited in vain after: " << action;
    }
    std::pair<int, int> Centre(HFrame f) const {
        const float *r = FrLookup(f)->rect.frame;
        return {int((r[0] + r[2]) / 2 / sw * kW), int(kH - (r[1] + r[3]) / 2 / sh * kH)};
    }

    HFrame parent = 0;
    std::vector<std::pair<uint32_t, uintptr_t>> links;
};

TEST_F(CtlTextMlX11, AClickedLinkReportsItsIdToTheTextsParent) {
    // An encoded string the text system decodes to the markup after it.
    const std::u16string encoded = std::u16string(TextEncodeId(2050)) + char16_t(CONCAT_LITERAL) +
                                   u"Read the <a=42>Vendral notes</a> first." + char16_t(TERM_INTERMEDIATE);
    const HFrame text = FrCreate(parent, 0, 0, CtlTextMlProc, reinterpret_cast<uintptr_t>(encoded.c_str()), nullptr);
    const FrPoint at{sw * 0.1f, sh * 0.4f};
    const FrSize size{sw * 0.8f, sh * 0.3f};
    FrSetRect(text, &at, &size);
    PlatSetFocus(Dx(device)->window);
    Pump(300);
    RenderPass();
    RenderPass();
    const HFrame link = FrGetChild(text, 2);
    ASSERT_TRUE(link) << "the link's button";
    EXPECT_EQ(FrGetUserData(link), 42u);
    // A first motion elsewhere, so the move onto the link is one the
    // window sees.
    Do(At(kW - 3, kH - 3), [&] { return FrGetMouseOverFrame() != 0; });
    const auto [x, y] = Centre(link);
    Do(At(x, y), [&] { return FrGetMouseOverFrame() == link; });
    Do("click 1", [&] { return !links.empty(); });
    EXPECT_EQ(links, (std::vector<std::pair<uint32_t, uintptr_t>>{{7, 42}}));
}

}  // namespace
