// The adapter check over a recording back end whose device reports injected
// PCI ids: which adapters warn at which start, LastDevice, and the answer
// given through the alert windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Dlg/DnScript.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/TestSupport.h"
#include "Ui/UiInt.h"

namespace {

// Runs the adapter check start after start on one recorded device, writing other PCI ids into its
// windowed-mode parameters each time. For each start it compares the returned go-ahead, the number
// of alerts answered and the stored LastDevice. Preferences and device live for the whole test, so
// each row of the table begins with the LastDevice that the row before it left; the rows cannot be
// reordered or run alone.
constexpr PrefSaveHooks kAdapterNoSaves = {
    [] { return 0u; },
    [](uint32_t, float) {},
    [](uint32_t) {},
};
constexpr uint32_t kAdapterEnter = 0x1C, kAdapterTab = 0x0F;
// Matches no device id in the table, so the first row's expected LastDevice of 0 can only come
// from the check itself.
constexpr uint32_t kAdapterUnset = 0xFFFF;

class UiAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        GrDdiResetForTest();
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kAdapterNoSaves);
        PrefLoad();
        // Set after the load, so that the test starts from this value whatever the load produced.
        PrefSetEnumForTest(kPrefEnumLastDevice, kAdapterUnset);
        backEnd.Register(kDdiTypeDx8);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        ASSERT_TRUE(device);
        GrDeviceSetMode(device, kGrModeWindowed);
    }
    void TearDown() override {
        // The device goes first, while its back end is still registered. The recorder is a member
        // and is destroyed only after TearDown, so its slot is cleared here to leave no pointer to
        // it behind.
        HandleClose(HandleOf(device));
        GrDdiResetForTest();
        GrRecorder::ForType(kDdiTypeDx8) = nullptr;
        GrIdResetForTest();
        PrefSetSaveHooksForTest(nullptr);
        PrefResetForTest();
    }
    // One start's check of that adapter: the alerts shown are answered in
    // turn (true: Yes), and counted.
    uint32_t Start(uint32_t vendor, uint32_t id, std::vector<bool> answers, size_t *shown) {
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamPciVendor, vendor);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamPciDevice, id);
        std::vector<DnScript::Step> steps;
        for (bool yes : answers) {
            // Enter alone answers Yes; for No, Tab first moves to the other button. The steps run
            // in the order of the answers, one per alert.
            steps.push_back([yes](PlatWindow *) {
                if (!yes)
                    DnScript::Key(kAdapterTab);
                DnScript::Key(kAdapterEnter);
                return true;
            });
        }
        DnScript script(steps);
        const uint32_t go = UiCheckAdapter(device);
        *shown = script.Done();
        return go;
    }

    DialogScope dialogs;
    EnvScope env{{"LC_ALL", "en_US.UTF-8"}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}};
    GrRecorder backEnd;
    HGrDevice device = nullptr;
};

}  // namespace

TEST_F(UiAdapterTest, EachStartWarnsByTheTablesAndTheLastDevice) {
    struct Case {
        const char *what;
        uint32_t vendor, id;
        std::vector<bool> answers;  // one per alert expected
        uint32_t go, lastDevice;
    };
    // LastDevice drives the silence: after 0x10 the same id is silent, 0x11 warns and replaces it,
    // and so 0x10 warns again. The always-warn rows expect the 0x7125 stored earlier, which shows
    // that they do not write it.
    const Case starts[] = {
        {"the software device: no adapter, nothing to say", 0, 0, {}, 1, 0},
        {"an unknown vendor warns, Yes goes on", 0x1234, 0x10, {true}, 1, 0x10},
        {"... once for that device", 0x1234, 0x10, {}, 1, 0x10},
        {"another device of it warns, No stops", 0x1234, 0x11, {false}, 0, 0x11},
        {"the first again, since another came between", 0x1234, 0x10, {true}, 1, 0x10},
        {"a known vendor's adapter off the lists is silent", 0x10de, 0x200, {}, 1, 0x200},
        {"a warn-once adapter warns once", 0x8086, 0x7125, {true}, 1, 0x7125},
        {"... and not again", 0x8086, 0x7125, {}, 1, 0x7125},
        {"an always-warn adapter warns", 0x10de, 0x29, {true}, 1, 0x7125},
        {"... at every start, LastDevice untouched", 0x10de, 0x29, {true}, 1, 0x7125},
        {"... and No stops", 0x5333, 0x8d04, {false}, 0, 0x7125},
        {"warn-once ranges end where listed", 0x10de, 0x160, {}, 1, 0x160},
        {"the last warn-once range", 0x10de, 0x15f, {true}, 1, 0x15f},
        {"ATI's listed pair", 0x1002, 0x515a, {true}, 1, 0x515a},
    };
    for (const Case &c : starts) {
        size_t shown = 0;
        EXPECT_EQ(Start(c.vendor, c.id, c.answers, &shown), c.go) << c.what;
        EXPECT_EQ(shown, c.answers.size()) << c.what << ": alerts shown";
        EXPECT_EQ(PrefGetEnum(kPrefEnumLastDevice), c.lastDevice) << c.what;
    }
}
