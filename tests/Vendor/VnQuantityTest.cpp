// The vendor quantity control against vn_quantity_model.py: values typed
// into its edit key by key, clicks on the spinner's arrows and Enter go
// through the window seam; the owner's maximum, step and value go as its
// messages. After each step the edit's text, the value and the values the
// owner was told equal the model's.
#include <sstream>
#include <string>
#include <vector>

#include "Platform/PlatWindow.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {

constexpr FrPoint kAt{200, 200};
constexpr FrSize kSize{144, 32};

class VnQuantityTest : public VnFixture {
protected:
    HFrame Make(uint32_t step, uint32_t maximum, uint32_t value) {
        const VnQuantityInit init{step, maximum, value};
        const HFrame q = FrCreate(host, 0, 9, CtlInstanceProc<VnQuantity>, reinterpret_cast<uintptr_t>(&init),
                                  nullptr);
        Place(q, kAt, kSize);
        return q;
    }
    std::string Text(HFrame q) {
        char16_t text[16] = {};
        CtlEditGetText(FrGetChild(q, kVnQuantityEdit), text, 16);
        std::string out;
        for (const char16_t *c = text; *c; ++c)
            out.push_back(char(*c));
        return out.empty() ? "-" : out;
    }
    // A key pressed and released in one frame.
    void Tap(uint32_t vk, bool extended = false) {
        PlatPostToTopLevel(kWmKeyDown, vk, KeyParam(kWmKeyDown, vk, extended));
        PlatPostToTopLevel(kWmKeyUp, vk, KeyParam(kWmKeyUp, vk, extended));
        Frame();
    }
    // The edit at its right end, then the shown text erased key by key and
    // the digits typed.
    void TypeValue(const std::string &shown, const std::string &digits) {
        ClickAt(kAt.x + 90, kAt.y + 12);
        Tap(kVkEnd, true);
        for (size_t i = 0; i < shown.size(); ++i)
            Tap(kVkBack);
        for (char c : digits)
            Tap(uint32_t(c));
    }
    void Spin(bool up) { ClickAt(kAt.x + 136, kAt.y + (up ? 28 : 4)); }
};

TEST_F(VnQuantityTest, FollowsTheModelThroughTypingSpinsAndTheOwnersMessages) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Vendor/vn_quantity_model.py") + " 7 24");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    HFrame q = 0;
    uint32_t runs = 0, steps = 0;
    std::string op, shown;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "R") {
            if (q)
                FrDestroy(q);
            uint32_t step, maximum, value;
            in >> step >> maximum >> value;
            told.clear();
            q = Make(step, maximum, value);
            op = "create " + line;
            ++runs;
        } else if (tag == "O") {
            std::string kind, arg;
            in >> kind >> arg;
            op = line;
            told.clear();
            if (kind == "type")
                TypeValue(shown, arg);
            else if (kind == "up" || kind == "down")
                Spin(kind == "up");
            else if (kind == "enter")
                Tap(kVkReturn);
            else if (kind == "max")
                FrSendMsg(q, kVnQuantityMsgMaximum, std::stoul(arg), nullptr);
            else if (kind == "step")
                FrSendMsg(q, kVnQuantityMsgStep, std::stoul(arg), nullptr);
            else if (kind == "set")
                FrSendMsg(q, kVnQuantityMsgValue, std::stoul(arg), nullptr);
            ++steps;
        } else if (tag == "=") {
            std::string text;
            uint32_t value;
            in >> text >> value;
            std::vector<uint32_t> want;
            for (uint32_t v; in >> v;)
                want.push_back(v);
            SCOPED_TRACE(op);
            ASSERT_EQ(Text(q), text);
            shown = text == "-" ? "" : text;
            ASSERT_EQ(VnQuantityGetValue(q), value);
            ASSERT_EQ(told, want);
        }
    }
    EXPECT_EQ(runs, 25u);
    EXPECT_GT(steps, 150u);
}

TEST_F(VnQuantityTest, AStepOfZeroCountsAsOne) {
    const HFrame q = Make(0, 9, 4);
    EXPECT_EQ(VnQuantityGetValue(q), 4u);
    FrSendMsg(q, kVnQuantityMsgStep, 0, nullptr);
    FrSendMsg(q, kVnQuantityMsgValue, 7, nullptr);
    EXPECT_EQ(VnQuantityGetValue(q), 7u);
}

}  // namespace
