// The observe-auto panel: its camera box starts from the camera request
// and the preference, and each change reaches the camera, the character
// message and the flag.
#include <vector>

#include "App/PrefApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Observe/ObApi.h"
#include "../Tourn/AtnTournFixture.h"

namespace ob_auto_panel_test {

std::vector<std::pair<uint32_t, uint32_t>> g_requests;
uint32_t g_active = 1;

class ObAutoPanel : public atn_tourn_fixture::AtnTournFixture {
protected:
    void SetUp() override {
        AtnTournFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_requests.clear();
        ObSetAutoPanelServices(ObAutoPanelServices{
            [](uint32_t index) { return index == 8 ? g_active : 0u; },
            [](uint32_t index, uint32_t value) { g_requests.push_back({index, value}); },
            [](uint32_t on) { g_requests.push_back({37, on}); }});
    }
    void TearDown() override {
        ObSetAutoPanelServices(ObAutoPanelServices{});
        PrefSetFlag(24, 0);
        AtnTournFixture::TearDown();
    }
    HFrame Open() {
        const HFrame panel = FrCreate(0, 0, 34, ObObserveAutoProc, 0, nullptr);
        made.push_back(panel);
        Place(panel, {0, 0}, {200, 100});
        return panel;
    }
    static uint32_t Checked(HFrame button) {
        uint32_t on = 0;
        // The answer comes back through the pointer; starting from 0, an unanswered message reads
        // as unchecked.
        FrSendMsg(button, 72, 0, &on);
        return on;
    }
};

TEST_F(ObAutoPanel, TheCameraBoxNeedsBothTheRequestAndTheFlag) {
    struct Case {
        uint32_t active, flag, checked;
    };
    // Each row needs a new panel, because the inputs are changed before Open.
    for (const Case &c : {Case{1, 1, 1}, Case{1, 0, 0}, Case{0, 1, 0}}) {
        g_active = c.active;
        PrefSetFlag(24, c.flag);
        const HFrame panel = Open();
        EXPECT_EQ(Checked(FrGetChild(panel, kObPanelCamera)), c.checked) << c.active << " " << c.flag;
    }
    g_active = 1;
}

TEST_F(ObAutoPanel, ChangesReachTheCameraAndThePreferences) {
    const HFrame panel = Open();
    FrNotifyParent(FrGetChild(panel, kObPanelCamera), kCtlNotifyChecked, 1, nullptr);
    EXPECT_EQ(PrefGetFlag(24), 1u);
    EXPECT_EQ(g_requests, (std::vector<std::pair<uint32_t, uint32_t>>{{37, 1}, {8, 1}})) << "the message, then the camera";
    FrNotifyParent(FrGetChild(panel, kObPanelCamera), kCtlNotifyUnchecked, 0, nullptr);
    EXPECT_EQ(PrefGetFlag(24), 0u);
    // Only the last entry is compared, so the test does not settle whether a 37 entry precedes it
    // on unchecking.
    EXPECT_EQ(g_requests.back(), (std::pair<uint32_t, uint32_t>{8, 0}));
}

}  // namespace ob_auto_panel_test
