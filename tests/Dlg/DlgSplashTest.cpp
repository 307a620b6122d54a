// The splash windows' connecting bar and the install prompt, headless.
#include "Base/os/OsApi.h"
#include "Dlg/DlgApi.h"
#include "Dlg/DlgSplash.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/InstallerScope.h"
#include "TestSupport/TestSupport.h"

namespace {

class DlgSplashWindows : public testing::Test {
protected:
    DialogScope dialogs;
    TempDir folder;
    EnvScope env{{"DISPLAY", nullptr},
                 {"WAYLAND_DISPLAY", nullptr},
                 {"LC_ALL", "en_US.UTF-8"},
                 {"LC_MESSAGES", nullptr},
                 {"VD_PROGRAM_FOLDER", folder.Path().c_str()},
                 {"XDG_CONFIG_HOME", folder.Path().c_str()},
                 {"VD_MACHINE_CONFIG", folder.Path().c_str()}};
    InstallerScope installer;
};

}  // namespace

TEST(DnSplashBar, ConnectingBarFollowsItsSeries) {
    // From the series b_0 = 4000, b_(k+1) = b_k + b_k / 1024, computed in python.
    const uint32_t rows[][2] = {{0, 0}, {1000, 920}, {10000, 2668}, {45168, 4095}, {45169, 4096}, {90000, 4096}};
    for (const auto &r : rows)
        EXPECT_EQ(DnConnectingValue(r[0]), r[1]) << r[0] << " ms";
}

TEST_F(DlgSplashWindows, InstallPromptOffersRunOnlyWithoutUninstall) {
    // Enter on the prompt takes the first link, which has the focus.
    OsWindowSetHeadlessEnterForTest(0);
    const uint32_t withRun = DnShowInstallPrompt(u"\\opt\\Vendral\\Vd", 0);
    EXPECT_EQ(withRun, 0u) << "run is the first choice";
    const uint32_t withoutRun = DnShowInstallPrompt(u"\\opt\\Vendral\\Vd", 1);
    EXPECT_EQ(withoutRun, 1u) << "with uninstall there is no run link: reinstall comes first";
}
