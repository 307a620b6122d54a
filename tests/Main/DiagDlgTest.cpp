// The network diagnostic's dialog window, headless: its controls and button
// states driven by scripted progress and input, and whole runs with the
// window against the loopback configuration.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

#include "Main/Diag.h"
#include "Dlg/DiagDlg.h"
#include "Platform/PlatWindowHost.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kScanEnter = 0x1C;

int g_cancels = 0;

void Settle() {
    while (PlatPeekMessage(nullptr, false))
        OsWindowPump(0);
    OsWindowPump(0);
}

std::string Text(DnDlg &d, uint32_t id) {
    DnCtl *c = DnDlgFind(&d, id);
    return c && c->data ? reinterpret_cast<const char *>(c->data) : "";
}

void Click(DnDlg &d, uint32_t id) {
    DnCtl *c = DnDlgFind(&d, id);
    PlatPoint p = {(c->left + c->right) / 2, (c->top + c->bottom) / 2};
    PlatClientToScreen(OsWindowGetHandle(&d), &p);
    PlatInputMouseMove(p.x, p.y);
    PlatInputMouseButton(0, true, false);
    PlatInputMouseButton(0, false, false);
    Settle();
}

void Enter() {
    PlatInputKey(kScanEnter, false, true);
    PlatInputKey(kScanEnter, false, false);
    Settle();
}

class DiagWindow : public testing::Test {
protected:
    void SetUp() override {
        g_cancels = 0;
        progress.cancel = [](void *) { ++g_cancels; };
    }
    void Set(uint32_t step, uint32_t value) {
        OsCritLock hold(progress.lock.Get());
        progress.steps[step] = value;
    }

    DialogScope dialogs;
    DiagProgress progress;
};

TEST_F(DiagWindow, StepLabelsAndTheButtonFollowTheRun) {
    DiagDlg d("Vendral", &progress);
    Settle();
    // 190 x 100 dialog units at 2 pixels a unit.
    EXPECT_EQ(OsWindowGetWidth(&d), 380u);
    EXPECT_EQ(OsWindowGetHeight(&d), 200u);
    for (uint32_t i = 0; i < kDiagSteps; ++i) {
        EXPECT_EQ(Text(d, kDiagStepLabelId + i), kDiagTitles[i]);
        EXPECT_EQ(Text(d, kDiagStatusLabelId + i), "");
    }
    EXPECT_EQ(Text(d, kDiagButtonId), "Cancel");

    // An absent user's Enter does not cancel the run.
    Enter();
    EXPECT_EQ(g_cancels, 0);
    EXPECT_FALSE(d.done);

    Set(0, 2);
    Set(1, 1);
    Settle();
    EXPECT_EQ(Text(d, kDiagStatusLabelId + 0), "Complete");
    EXPECT_EQ(Text(d, kDiagStatusLabelId + 1), "Testing...");
    EXPECT_EQ(Text(d, kDiagStatusLabelId + 2), "");

    // The button cancels once, then waits disabled for the run to stop.
    Click(d, kDiagButtonId);
    EXPECT_EQ(g_cancels, 1);
    EXPECT_EQ(d.state, uint32_t(kDiagCancelling));
    EXPECT_EQ(Text(d, kDiagButtonId), "Canceling");
    Click(d, kDiagButtonId);
    EXPECT_EQ(g_cancels, 1);
    EXPECT_FALSE(d.done);

    // The run ended cancelled: the window ends at once, nothing to show.
    {
        OsCritLock hold(progress.lock.Get());
        progress.cancelledEnd = true;
    }
    Settle();
    EXPECT_TRUE(d.done);
    EXPECT_EQ(d.result, 0u);
}

TEST_F(DiagWindow, AFinishedRunOffersTheReport) {
    DiagDlg d("Vendral", &progress);
    Settle();
    {
        OsCritLock hold(progress.lock.Get());
        progress.finished = true;
    }
    Settle();
    EXPECT_EQ(Text(d, kDiagButtonId), "View results");
    EXPECT_TRUE(DnDlgFind(&d, kDiagButtonId)->flags & kDnCtlFocus);
    Enter();
    EXPECT_TRUE(d.done);
    EXPECT_EQ(d.result, 1u);
    EXPECT_EQ(g_cancels, 0);

    // The program's quit request closes an offering window without the report.
    DiagDlg offering("Vendral", &progress);
    Settle();
    EXPECT_EQ(offering.state, uint32_t(kDiagFinished));
    {
        OsCritLock hold(progress.lock.Get());
        progress.quit = true;
    }
    Settle();
    EXPECT_TRUE(offering.done);
    EXPECT_EQ(offering.result, 0u);
}

TEST_F(DiagWindow, ClosingTheWindowCancelsARunningTest) {
    struct Row {
        bool finished;
        int cancels;
        uint32_t result;
    } rows[] = {{false, 1, 0}, {true, 0, 1}};
    for (const Row &row : rows) {
        g_cancels = 0;
        progress.finished = row.finished;
        DiagDlg d("Vendral", &progress);
        Settle();
        PlatPostMessage(OsWindowGetHandle(&d), kWmClose, 0, 0);
        Settle();
        d.OnIdle();
        EXPECT_EQ(OsWindowGetHandle(&d), nullptr);
        EXPECT_TRUE(d.done);
        EXPECT_EQ(g_cancels, row.cancels) << row.finished;
        EXPECT_EQ(d.result, row.result) << row.finished;
    }
}

// Whole runs with the window: the loopback configuration, nothing listening.
class DiagWindowRun : public testing::Test {
protected:
    void SetUp() override {
        std::ofstream(m_dir.Path() + "/hosts") << "127.0.0.1 echo.test\n";
        m_config = DiagDefaultConfig();
        m_config.probeHost = "probe.test";
        for (const char *&host : m_config.connectHosts)
            host = "none.test";
        m_config.echoHost = "echo.test";
        m_config.adapterCommand = "echo adapters";
        m_config.connectionsCommand = "echo connections";
        m_config.routeCommands[0] = "echo route";
        m_config.routeCommands[1] = nullptr;
        m_config.reportCommands[0] = "echo system";
        m_config.reportCommands[1] = nullptr;
        m_config.waitMs = 2000;
        DiagSetConfig(&m_config);
    }
    void TearDown() override { DiagSetConfig(nullptr); }
    std::string ReportPath() const { return m_dir.Path() + "/NetworkDiag.log"; }
    EnvScope Env(const char *display) {
        return EnvScope({{"VD_HOSTS", (m_dir.Path() + "/hosts").c_str()},
                         {"VD_RESOLVE_STRICT", "1"},
                         {"TMPDIR", m_dir.Path().c_str()},
                         {"DISPLAY", display},
                         {"WAYLAND_DISPLAY", nullptr}});
    }
    bool TempFileExists() const {
        bool found = false;
        DIR *d = opendir(m_dir.Path().c_str());
        while (dirent *e = d ? readdir(d) : nullptr)
            found = found || strncmp(e->d_name, "VDT", 3) == 0;
        if (d)
            closedir(d);
        return found;
    }

    DialogScope dialogs;
    TempDir m_dir;
    DiagConfig m_config{};
};

std::atomic<int> g_opens{0};

// The desktop's opener is asked for, and refused so that nothing starts.
int CountOpener(PlatSite site) {
    if (site != PlatSite::kSpawn)
        return 0;
    ++g_opens;
    return 2;
}

TEST_F(DiagWindowRun, FinishedRunShowsTheReportWhenTheUserTakesTheButton) {
    // A display is named so the report would open; the opener is counted.
    auto env = Env(":99");
    PlatFake fake;
    fake.SetHook(CountOpener);
    g_opens = 0;
    OsWindowSetHeadlessEnterForTest(50);  // the user takes the default button
    EXPECT_EQ(DiagRunWindow(ProgramPath(ReportPath()).c_str()), 0u);
    EXPECT_EQ(g_opens.load(), 1);
    std::string report = ReadWholeFile(ReportPath());
    EXPECT_NE(report.find("none.test - address lookup failed\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Test complete\r\n<EOF>\r\n"), std::string::npos);
}

// Closing the window, or the program's quit request (Ctrl-C, SIGTERM) with
// nobody at the window, during a command: the run ends cancelled.
TEST_F(DiagWindowRun, ClosingOrQuittingDuringACommandCancelsTheRun) {
    auto env = Env(nullptr);
    m_config.reportCommands[0] = "sleep 30";
    for (bool quit : {false, true}) {
        std::atomic<bool> stop{false};
        std::thread closer([&] {
            while (!stop && !TempFileExists())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (stop)
                return;
            if (quit)
                DiagCancel();
            else
                PlatPostToTopLevel(kWmClose, 0, 0);  // the dialog is the only one
        });
        auto started = std::chrono::steady_clock::now();
        const uint32_t result = DiagRunWindow(ProgramPath(ReportPath()).c_str());
        stop = true;
        closer.join();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << quit;
        EXPECT_EQ(result, 1u) << quit;
        EXPECT_FALSE(TempFileExists()) << quit;
        std::string report = ReadWholeFile(ReportPath());
        EXPECT_NE(report.find("Test canceled\r\n<EOF>\r\n"), std::string::npos) << report;
    }
}

// Program starts, pipes and temporary files come from the services table:
// a refusal there reads as the system's error in the report.
TEST_F(DiagWindowRun, RefusedStartsAndTemporaryFilesAreReported) {
    auto env = Env(nullptr);
    struct Row {
        PlatFaultHook hook;
        const char *expected;
    } rows[] = {
        {[](PlatSite s) { return s == PlatSite::kExecStart ? 11 : 0; },
         "*--> echo adapters <--*\r\nExec() failed 11\r\nResource temporarily unavailable\r\n"},
        {[](PlatSite s) { return s == PlatSite::kPipe ? 24 : 0; },
         "*--> echo adapters <--*\r\nExec() failed 24\r\nToo many open files\r\n"},
        {[](PlatSite s) { return s == PlatSite::kTempFile ? 28 : 0; },
         "Error 28: unable to create a temporary file\r\n"},
    };
    for (const Row &row : rows) {
        PlatFake fake;
        fake.SetHook(row.hook);
        EXPECT_EQ(DiagRun(ProgramPath(ReportPath()).c_str()), 0u);
        std::string report = ReadWholeFile(ReportPath());
        EXPECT_NE(report.find(row.expected), std::string::npos) << report;
        EXPECT_NE(report.find("Test complete"), std::string::npos);
    }
}

}  // namespace
