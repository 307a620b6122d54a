// The splash windows fed by a scripted feed, the connecting bar, and the
// install prompt, headless.
#include <cstring>
#include <string>

#include "Base/os/OsApi.h"
#include "Const/ConstApi.h"
#include "Dlg/DlgApi.h"
#include "Dlg/DlgSplash.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/InstallerScope.h"
#include "TestSupport/TestSupport.h"

namespace {

// A feed whose values count their readings: reading them moves the
// downloader's estimate on, so a window must not read them for nothing.
class ScriptedFeed final : public DlgSplashFeed {
public:
    uint32_t Now() const override { return now; }
    bool Connected() const override { return connected; }
    bool Failed() const override { return failed; }
    bool DataFailed() const override { return dataFailed; }
    DlgSplashValues Values() const override {
        ++reads;
        return values;
    }
    uint32_t now = 1000;
    bool connected = false;
    bool failed = false;
    bool dataFailed = false;
    DlgSplashValues values = {};
    mutable uint32_t reads = 0;
};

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

uint32_t ValueOf(DnDlg *dialog, uint32_t id) {
    DnCtl *c = DnDlgFind(dialog, id);
    uint32_t value = 0;
    if (c && c->data && c->size == 4)
        memcpy(&value, c->data, 4);
    return value;
}

}  // namespace

TEST(DnSplashBar, ConnectingBarFollowsItsSeries) {
    // From the series b_0 = 4000, b_(k+1) = b_k + b_k / 1024, computed in python.
    const uint32_t rows[][2] = {{0, 0}, {1000, 920}, {10000, 2668}, {45168, 4095}, {45169, 4096}, {90000, 4096}};
    for (const auto &r : rows)
        EXPECT_EQ(DnConnectingValue(r[0]), r[1]) << r[0] << " ms";
}

TEST_F(DlgSplashWindows, TheInstallSplashReadsTheDownloadOnlyWhileItShowsIt) {
    DlgSplashInstall w;
    ScriptedFeed feed;
    feed.values.fraction = 1234;
    // Connecting: the bar follows the clock, not the download.
    for (uint32_t step = 0; step < 5; ++step, feed.now += 10)
        EXPECT_NE(w.Update(feed), 0u);
    EXPECT_EQ(w.state, DlgSplashInstall::kConnecting);
    EXPECT_EQ(ValueOf(&w, 5), DnConnectingValue(40));
    EXPECT_EQ(feed.reads, 0u);
    // Downloading: one reading a step, shown on the bar.
    w.Screen(DlgSplashInstall::kScreenDownloading);
    w.state = DlgSplashInstall::kDownloading;
    EXPECT_NE(w.Update(feed), 0u);
    EXPECT_EQ(feed.reads, 1u);
    EXPECT_EQ(ValueOf(&w, 5), 1234u);
    // A failure shows its screen without reading.
    feed.failed = true;
    EXPECT_NE(w.Update(feed), 0u);
    EXPECT_EQ(w.state, DlgSplashInstall::kFailed);
    EXPECT_NE(DnDlgFind(&w, 4), nullptr) << "the failure screen's OK";
    EXPECT_EQ(feed.reads, 1u);
}

TEST_F(DlgSplashWindows, TheInstallSplashChangesTheCallersFolder) {
    char16_t chosen[kOsMaxPath] = {};
    DlgSplashInstall w(chosen);
    w.Screen(DlgSplashInstall::kScreenFolder);
    char16_t expected[kOsMaxPath];
    InFolderGetDefault(kOsMaxPath, expected);
    EXPECT_TRUE(chosen[0]) << "the folder screen proposes the default folder";
    EXPECT_EQ(std::u16string(chosen), std::u16string(expected));
}

TEST_F(DlgSplashWindows, TheUpdateSplashShowsTheValuesItReads) {
    DlgSplashUpdate w;
    ScriptedFeed feed;
    feed.connected = true;
    EXPECT_NE(w.Update(feed), 0u);
    EXPECT_EQ(feed.reads, 0u) << "the first step only lays the screen out";
    feed.values = {.signature = 7, .percent = 40, .fraction = 1638, .phase = 2, .bytes = 0, .speed = 0, .filesLeft = 6};
    EXPECT_NE(w.Update(feed), 0u);
    EXPECT_EQ(feed.reads, 1u);
    EXPECT_EQ(ValueOf(&w, 2), 40u);
    DnCtl *files = DnDlgFind(&w, 4);
    ASSERT_TRUE(files && files->data);
    EXPECT_STREQ(reinterpret_cast<const char *>(files->data), "6 files remaining");
    // A failure keeps the window until its OK.
    feed.failed = true;
    EXPECT_NE(w.Update(feed), 0u);
    EXPECT_EQ(w.state, DlgSplashUpdate::kFailed);
    EXPECT_NE(DnDlgFind(&w, 6), nullptr);
}

// A failure on the data (a file that failed every attempt, a corrupt
// table) says the download failed; only a failure to reach the servers
// asks the player to check the Internet connection.
TEST_F(DlgSplashWindows, TheFailureScreenNamesTheKindOfFailure) {
    for (const bool data : {false, true}) {
        SCOPED_TRACE(data);
        DlgSplashUpdate w;
        ScriptedFeed feed;
        feed.connected = true;
        EXPECT_NE(w.Update(feed), 0u);
        feed.failed = true;
        feed.dataFailed = data;
        EXPECT_NE(w.Update(feed), 0u);
        ASSERT_EQ(w.state, DlgSplashUpdate::kFailed);
        // Built-in texts 21 "Download failed!" and 8 "Unable To Connect...".
        const char *expected = ConstTxtEmbGet(data ? 21 : 8);
        bool shown = false;
        for (const DnCtl *c : w.controls)
            shown = shown || (c->kind == DnCtlKind::kLabel && c->data &&
                              strcmp(reinterpret_cast<const char *>(c->data), expected) == 0);
        EXPECT_TRUE(shown) << expected;
    }
}

TEST_F(DlgSplashWindows, InstallPromptOffersRunOnlyWithoutUninstall) {
    // Enter on the prompt takes the first link, which has the focus.
    OsWindowSetHeadlessEnterForTest(0);
    const uint32_t withRun = DnShowInstallPrompt(u"\\opt\\Vendral\\Vd", 0);
    EXPECT_EQ(withRun, 0u) << "run is the first choice";
    const uint32_t withoutRun = DnShowInstallPrompt(u"\\opt\\Vendral\\Vd", 1);
    EXPECT_EQ(withoutRun, 1u) << "with uninstall there is no run link: reinstall comes first";
}
