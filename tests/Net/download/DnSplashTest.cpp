// The start-up step machine with scripted client answers and an injected
// clock (each 10 ms sleep moves it on), headless; the update splash's texts
// from the download's tracking (the windows alone: tests/Dlg/DlgSplashTest.cpp).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "App/InApi.h"
#include "App/InPriv.h"
#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsPath.h"
#include "Const/ConstApi.h"
#include "Net/download/DnApi.h"
#include "Net/download/DnInt.h"
#include "Net/download/DnSplash.h"
#include "Net/filecache/FcApi.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/InstallerScope.h"
#include "TestSupport/TestSupport.h"

namespace {

// The defaults are the good case: servers known, batch finished, hand-over accepted. A status of 1
// means still searching and 4 means failed. The announced id is 0 here, so a test that assigns a
// fresh Script has to set it again.
struct Script {
    uint32_t now = 1000;
    uint32_t serverStatus = 3;
    uint32_t announced = 0;
    uint32_t batchStatus = 3;
    uint32_t statsStatus = 2;
    uint32_t dependencyRequests = 0;
    std::vector<std::pair<std::vector<uint32_t>, uint32_t>> queued;
    std::vector<uint32_t> handedOver;
    uint32_t handOverResult = 1;
    uint32_t discInstalls = 0;
    uint32_t refused = 0;  // the image id this build refused
    FcStats stats = {};
};
Script g_s;

uint32_t Now() {
    return g_s.now;
}
// Time moves only when the code under test sleeps. Waits of seconds pass at once, and every run
// sees the same times.
void Sleep(uint32_t ms) {
    g_s.now += ms;
}
uint32_t DnSplashFlush() {
    return 0;
}
uint32_t DnSplashStats(FcStats *out) {
    *out = g_s.stats;
    return g_s.statsStatus;
}
void DnSplashCommit(uint32_t) {}
uint32_t Admin() {
    return 1;
}
// The id is written in state 3 alone, so while the search runs the caller's variable stays as it
// was.
uint32_t ServerState(uint32_t *id) {
    if (g_s.serverStatus == 3)
        *id = g_s.announced;
    return g_s.serverStatus;
}
uint32_t RequestProgram() {
    ++g_s.dependencyRequests;
    return 77;
}
uint32_t DnSplashQueue(const uint32_t *ids, uint32_t count, uint32_t flags) {
    g_s.queued.push_back({std::vector<uint32_t>(ids, ids + count), flags});
    return 78;
}
// Ignores the batch id, so the program fetch (77) and the file fetch (78) share one scripted
// status.
uint32_t BatchState(uint32_t) {
    return g_s.batchStatus;
}
uint32_t HandOver(uint32_t id) {
    g_s.handedOver.push_back(id);
    return g_s.handOverResult;
}
uint32_t Discs() {
    ++g_s.discInstalls;
    return 1;
}
// Makes the result of the install independent of how full the disk of the test machine is.
uint64_t Plenty(const char16_t *) {
    return 10'000'000'000ull;
}

class DnSplash : public testing::Test {
protected:
    void SetUp() override {
        g_s = Script{};
        // Announcing the build's own version is the case with no update; tests for an update add
        // 1.
        g_s.announced = ConstManifestGetVersion();
        seams = DnDefaultSeams();
        seams.now = Now;
        seams.sleep = Sleep;
        seams.fcFlush = DnSplashFlush;
        seams.fcGetStats = DnSplashStats;
        seams.archiveCommit = DnSplashCommit;
        seams.requireAdmin = Admin;
        seams.fcGetServerState = ServerState;
        seams.fcRequestDependencyFile = RequestProgram;
        seams.fcQueueFiles = DnSplashQueue;
        seams.fcBatchState = BatchState;
        seams.installClientFile = HandOver;
        seams.discInstall = Discs;
        seams.refusedUpdate = [] { return g_s.refused; };
        DnSetSeamsForTest(&seams);
        InSetFreeSpaceForTest(Plenty);
    }
    void TearDown() override {
        // The splash is closed first, while the scripted clock and client are still in place.
        DnSplashClose();
        InSetFreeSpaceForTest(nullptr);
        DnSetSeamsForTest(nullptr);
    }
    // The expected ids come from the same table the program reads, so a changed manifest does not
    // break the tests.
    std::vector<uint32_t> Manifest0() {
        uint32_t count = 0;
        const uint32_t *ids = ConstManifestGet(0, &count);
        return std::vector<uint32_t>(ids, ids + count);
    }
    DialogScope dialogs;
    TempDir folder;
    // Must stay below folder: members are set up in the order they are declared, and these values
    // read its path.
    EnvScope env{{"DISPLAY", nullptr},
                 {"WAYLAND_DISPLAY", nullptr},
                 {"VD_PROGRAM_FOLDER", folder.Path().c_str()},
                 {"XDG_CONFIG_HOME", folder.Path().c_str()},
                 {"VD_MACHINE_CONFIG", folder.Path().c_str()}};
    InstallerScope installer;
    DnSeams seams;
};

}  // namespace

TEST_F(DnSplash, MatchingBuildQueuesTheStartupManifestAndGoesOn) {
    // The arguments are install mode, image mode and rebuild. A result other than 0 means that the
    // program goes on starting; 0 means that it ends here, either because its work is done or
    // because it gave up.
    EXPECT_NE(DnSplashRun(0, 0, 0), 0u);
    EXPECT_EQ(g_s.dependencyRequests, 0u) << "no program fetch";
    EXPECT_EQ(g_s.discInstalls, 0u);
    ASSERT_EQ(g_s.queued.size(), 1u);
    EXPECT_EQ(g_s.queued[0].first, Manifest0());
    EXPECT_EQ(g_s.queued[0].second, 0x02u);
    EXPECT_TRUE(g_s.handedOver.empty());
}

TEST_F(DnSplash, ImageModeFetchesEverythingAndThenStops) {
    EXPECT_EQ(DnSplashRun(0, 1, 0), 0u);
    ASSERT_EQ(g_s.queued.size(), 1u);
    // The same request as in a normal start with one more flag bit, 0x40.
    EXPECT_EQ(g_s.queued[0].second, 0x42u);
}

TEST_F(DnSplash, RebuildRunsTheDiscInstallBeforeTheManifest) {
    EXPECT_NE(DnSplashRun(0, 0, 1), 0u);
    EXPECT_EQ(g_s.discInstalls, 1u);
    EXPECT_EQ(g_s.queued.size(), 1u);
}

TEST_F(DnSplash, WaitsWhileTheServersAreSearched) {
    g_s.serverStatus = 1;
    // The clock moves 10 ms a pass: flip to "known" after two seconds.
    seams.sleep = [](uint32_t ms) {
        g_s.now += ms;
        if (g_s.now > 3000)
            g_s.serverStatus = 3;
    };
    EXPECT_NE(DnSplashRun(0, 0, 0), 0u);
    EXPECT_GT(g_s.now, 3000u);
}

TEST_F(DnSplash, DifferentBuildFetchesTheProgramAndHandsOver) {
    g_s.announced = ConstManifestGetVersion() + 1;
    EXPECT_EQ(DnSplashRun(0, 0, 0), 0u) << "the new program runs";
    EXPECT_EQ(g_s.dependencyRequests, 1u);
    EXPECT_EQ(g_s.handedOver, (std::vector<uint32_t>{g_s.announced}));
    // This program is about to be replaced, so it must not start on its own manifest.
    EXPECT_TRUE(g_s.queued.empty());
    // The side-file test leaves its empty files beside the test program.
    char16_t exe[kOsMaxPath];
    OsGetExePath(exe, kOsMaxPath);
    std::string native(exe, exe + std::char_traits<char16_t>::length(exe));
    std::replace(native.begin(), native.end(), '\\', '/');
    // Removing a file that does not exist is no error, so this holds whether or not the test left
    // one.
    std::filesystem::remove(native + ".tmp");
}

// An announced image this build refused once is not fetched at every
// start: the start goes on with the manifest; a newer announcement is
// fetched again.
TEST_F(DnSplash, AnImageThisBuildRefusedIsNotFetchedAgain) {
    const uint32_t refused = ConstManifestGetVersion() + 1;
    // Announced and refused are equal, which is the one case in which a differing build is not
    // fetched.
    g_s.announced = g_s.refused = refused;
    EXPECT_NE(DnSplashRun(0, 0, 0), 0u) << "the start goes on";
    EXPECT_EQ(g_s.dependencyRequests, 0u);
    EXPECT_TRUE(g_s.handedOver.empty());
    ASSERT_EQ(g_s.queued.size(), 1u);
    EXPECT_EQ(g_s.queued[0].first, Manifest0());

    // A fresh script also zeroes the counts and sets the clock back to 1000, so the second start
    // is judged by itself.
    g_s = Script{};
    g_s.refused = refused;
    g_s.announced = refused + 1;
    EXPECT_EQ(DnSplashRun(0, 0, 0), 0u) << "the newer program runs";
    EXPECT_EQ(g_s.handedOver, (std::vector<uint32_t>{refused + 1}));
    char16_t exe[kOsMaxPath];
    OsGetExePath(exe, kOsMaxPath);
    std::string native(exe, exe + std::char_traits<char16_t>::length(exe));
    std::replace(native.begin(), native.end(), '\\', '/');
    std::filesystem::remove(native + ".tmp");
}

// The program image is fetched data: one that is not in the archive fails
// the hand-off with a warning, never an assertion.
TEST_F(DnSplash, AMissingProgramImageFailsTheHandOff) {
    LogCapture log;
    // Calls the real function, not the HandOver fake that the seams carry, with an id the empty
    // archive cannot hold.
    EXPECT_EQ(DnInstallClientFile(ConstManifestGetVersion() + 1), 0u);
    EXPECT_NE(log.Take().find("is not in the archive"), std::string::npos);
}

TEST_F(DnSplash, FailedHandOverShowsTheFailureBoxUntilOkAndEndsWithAFailureCode) {
    OsWindowSetHeadlessEnterForTest(0);
    for (const uint32_t installMode : {0u, 1u}) {
        g_s = Script{};
        g_s.announced = ConstManifestGetVersion() + 1;
        g_s.handOverResult = 0;
        // The exit code belongs to the whole process. It is zeroed so that the 1 below can come
        // only from this run, and again after the loop so that the test program does not end with
        // it.
        ExeSetExitCode(0);
        // The failure box's OK button: 6 on the update splash, 4 on the install one.
        static uint32_t s_okButton;
        static bool s_boxShown;
        s_okButton = installMode ? 4 : 6;
        s_boxShown = false;
        seams.sleep = [](uint32_t ms) {
            g_s.now += ms;
            DnSplashWindow *w = DnSplashGetWindow();
            // The box is open only while the run is waiting, so it is looked for at each sleep.
            // Once seen, the flag stays true even after the window is gone.
            s_boxShown = s_boxShown || (w && DnDlgFind(w, s_okButton));
        };
        EXPECT_EQ(DnSplashRun(installMode, 0, 0), 0u) << installMode;
        EXPECT_TRUE(s_boxShown) << installMode;
        EXPECT_EQ(g_s.handedOver.size(), 1u) << installMode;
        EXPECT_EQ(ExeGetExitCode(), 1) << installMode;
    }
    ExeSetExitCode(0);
    char16_t exe[kOsMaxPath];
    OsGetExePath(exe, kOsMaxPath);
    std::string native(exe, exe + std::char_traits<char16_t>::length(exe));
    std::replace(native.begin(), native.end(), '\\', '/');
    std::filesystem::remove(native + ".tmp");
}

TEST_F(DnSplash, InstallModeAlwaysFetchesAndInstallsAfterTheFolderScreen) {
    OsWindowSetHeadlessEnterForTest(0);  // Enter accepts the proposed folder
    EXPECT_EQ(DnSplashRun(1, 0, 0), 0u) << "the installed copy runs";
    EXPECT_EQ(g_s.dependencyRequests, 1u) << "fetched although the ids match";
    EXPECT_EQ(g_s.handedOver, (std::vector<uint32_t>{g_s.announced}));
    // The clock starts at 1000, so the run must have slept at least 750 + 500 ms and ended at 2250
    // or later.
    EXPECT_GE(g_s.now, 1000u + 750u + 500u) << "the connection was shown first";
}

TEST_F(DnSplash, FailureStatusShowsTheFailurePanelAndEnterEndsIt) {
    OsWindowSetHeadlessEnterForTest(0);
    // Here the search for the servers fails, before anything is queued. The loop below lets that
    // step pass and fails the manifest batch instead.
    g_s.serverStatus = 4;
    ExeSetExitCode(0);
    EXPECT_EQ(DnSplashRun(0, 0, 0), 0u);
    EXPECT_EQ(ExeGetExitCode(), 1) << "given up: a failure code";
    for (const uint32_t imageMode : {0u, 1u}) {
        g_s = Script{};
        // Without this the announced id would be 0, a different build, and the run would fetch a
        // program instead of the manifest.
        g_s.announced = ConstManifestGetVersion();
        g_s.batchStatus = 4;
        ExeSetExitCode(0);
        EXPECT_EQ(DnSplashRun(0, imageMode, 0), 0u) << "a failed manifest batch too";
        EXPECT_EQ(g_s.queued.size(), 1u);
        EXPECT_EQ(ExeGetExitCode(), 1) << "-image gives up with a failure code too";
    }
    ExeSetExitCode(0);
}

// A fetch of named files after the start (a downloaded file that did not
// parse, dropped and asked for again) runs the splash's fetch step alone.
TEST_F(DnSplash, FetchingNamedFilesQueuesOnlyThemAndSaysWhetherTheyCame) {
    OsWindowSetHeadlessEnterForTest(0);
    const uint32_t ids[] = {13290};
    EXPECT_EQ(DnFetchFiles(1, ids), 1u);
    ASSERT_EQ(g_s.queued.size(), 1u);
    EXPECT_EQ(g_s.queued[0].first, std::vector<uint32_t>{13290});
    EXPECT_EQ(g_s.queued[0].second, 0x02u);
    // Both counters are unsigned, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(g_s.dependencyRequests + g_s.discInstalls, 0u) << "no build check, no discs";
    g_s.batchStatus = 4;
    ExeSetExitCode(0);
    EXPECT_EQ(DnFetchFiles(1, ids), 0u) << "the fetch failed: the failure screen, then no";
    EXPECT_EQ(ExeGetExitCode(), 1);
    ExeSetExitCode(0);
    // Still 1 although the scripted batch status is a failure: with no files there is no batch to
    // wait for.
    EXPECT_EQ(DnFetchFiles(0, nullptr), 1u) << "nothing to fetch";
}

TEST_F(DnSplash, UpdateSplashChangesItsTextsAtMostEvery200Ms) {
    // Driven directly and without a run, so the test alone decides when time passes. It also owns
    // the window and deletes it at the end.
    auto *w = new DnSplashUpdate;
    FcStats stats = {};
    w->Update(2, &stats);  // the screen
    // Looks the control up anew at each call instead of keeping a pointer to it. A missing control
    // or text gives an empty string, which fails the comparison without a crash.
    auto text = [&] {
        DnCtl *c = DnDlgFind(w, 4);
        return std::string(c && c->data ? reinterpret_cast<const char *>(c->data) : "");
    };
    stats.entriesCreated = 10;
    w->Update(2, &stats);
    const std::string first = text();
    EXPECT_EQ(first, "10 files remaining");
    stats.entriesReceived = 1;
    g_s.now += 100;
    w->Update(2, &stats);
    EXPECT_EQ(text(), first) << "100 ms later: unchanged";
    // The first text was set at 1000 and it is now 1200. Exactly 200 ms is enough, and 10 - 1
    // gives 9 files.
    g_s.now += 100;
    w->Update(2, &stats);
    EXPECT_EQ(text(), "9 files remaining");
    stats.entriesReceived = 9;
    // Only 10 ms after the last change, so 9 stays on the screen although one file is left. The
    // change is late but not lost: the update 200 ms later shows it, with the singular form.
    g_s.now += 10;
    w->Update(2, &stats);
    EXPECT_EQ(text(), "9 files remaining");
    g_s.now += 200;
    w->Update(2, &stats);
    EXPECT_EQ(text(), "1 file remaining");
    delete w;
}
