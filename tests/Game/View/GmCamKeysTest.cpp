// The fly camera's keys through the window seam: the keys GmCamRegisterKeys
// registers reach the frame as key messages from real key events (with any
// modifiers held), and the frame's handler turns them into the fly bits and
// the speed factor; keys it did not register never arrive.
#include <gtest/gtest.h>

#include "Engine/Frame/FrFixture.h"
#include "Game/View/GmCamFixture.h"

namespace gmcam_test {
namespace {

class GmCamKeys : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (msg->id != kFrMsgKeyDown && msg->id != kFrMsgKeyUp)
                return std::nullopt;
            const uint32_t key = reinterpret_cast<const FrKeyMsg *>(value)->key;
            uint32_t handled = 0;
            if (msg->id == kFrMsgKeyDown)
                GmCamKeyDown(key, &handled);
            else
                GmCamKeyUp(key, &handled);
            heard.push_back({key, handled});
            return std::nullopt;
        };
        view = Create(0, kA);
        GmCamRegisterKeys(view);
    }
    void Down(uint32_t key, uint32_t modifiers = 0) {
        const EvtKeyRecord r{key, 0, modifiers};
        Send(kEvtKeyDown, &r, sizeof r);
    }
    void Up(uint32_t key, uint32_t modifiers = 0) {
        const EvtKeyRecord r{key, 0x4000, modifiers};
        Send(kEvtKeyUp, &r, sizeof r);
    }

    CamWorld world;
    HFrame view = 0;
    std::vector<std::pair<uint32_t, uint32_t>> heard;  // key, handled
};

TEST_F(GmCamKeys, TheRegisteredKeysSetAndClearTheFlyBits) {
    const GmCam &cam = GmCamState();
    struct Case {
        uint32_t key, modifiers;
        uint32_t bitsAfterDown;
    } const cases[] = {
        {87, 0, 0x1},                   // W
        {83, kEvtModShift, 0x2},        // S clears W's bit
        {65, 0, 0x2 | 0x4},             // A
        {68, kEvtModCtrl, 0x2 | 0x8},   // D clears A's
        {27, 0, 0x2 | 0x8 | 0x10},      // Page Up
        {26, 0, 0x2 | 0x8 | 0x20},      // Page Down clears Page Up's
        {81, 0, 0x2 | 0x8 | 0x20 | 0x80},
        {69, 0, 0x2 | 0x8 | 0x20 | 0x100},
        {50, 0, 0x2 | 0x8 | 0x20 | 0x100 | 0x200},
        {90, 0, 0x2 | 0x8 | 0x20 | 0x100 | 0x400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        heard.clear();
        Down(c.key, c.modifiers);
        EXPECT_EQ(cam.flyKeys, c.bitsAfterDown);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].second, 1u);
    }
    for (uint32_t key : {83u, 68u, 26u, 69u, 90u})
        Up(key);
    EXPECT_EQ(cam.flyKeys, 0u);
    // Alt reaches the handler but is never handled; the speed keys are.
    heard.clear();
    Down(0, kEvtModAlt);
    EXPECT_EQ(cam.flyKeys, 0x40u);
    EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
    Up(0, 0);
    EXPECT_EQ(cam.flyKeys, 0u);
    for (int i = 0; i < 2; ++i) {
        Down(7);
        Up(7);
    }
    EXPECT_FLOAT_EQ(cam.flySpeed, 0.5625f);
    // A key the camera did not register never reaches the frame.
    heard.clear();
    Down(66);
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace gmcam_test
