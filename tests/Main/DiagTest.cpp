// The network diagnostic against loopback peers: host names mapped to
// 127.0.0.x through a hosts table, a listener for the connect test, a web
// server for the address probe, and harmless commands in place of the
// system tools. The probed servers sit on 127.0.0.12 to 15: the whole-program
// road's world listens on port 6112 of 127.0.0.2 to 5 and runs beside this
// test, and a probe there would land in its servers' counts.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Main/Diag.h"
#include "Base/exe/ExeNet.h"
#include "TestSupport/PythonPeer.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

// Runs the diagnostic in-process through DiagRun and checks the report file it leaves, plus one
// run of the whole program with "-diag". A fixture test goes in a fixed order: SetUp installs the
// configuration, Env() redirects name lookup and temporary files into the test's own directory,
// peers start if needed, then RunReport runs and reads the file back. The configuration, the
// resolver hook and the environment are process-wide, so they are put back when a test ends.
// Layout is compared as full text after Normalised removes what varies between runs; the other
// tests search for single passages.
extern char **environ;

namespace {

// A python3 peer: prints "ready" once it listens.
constexpr const char *kListener = R"PY(
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((sys.argv[1], int(sys.argv[2]))); s.listen(16)
print("ready", flush=True)
while True:
    c, _ = s.accept(); c.close()
)PY";

// The body comes from the third argument and goes out with the 404 as well, so a request for
// another path than /index.html differs in its status alone.
constexpr const char *kWebServer = R"PY(
import http.server, sys
body = sys.argv[3].encode()
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200 if self.path == "/index.html" else 404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a):
        pass
srv = http.server.HTTPServer((sys.argv[1], int(sys.argv[2])), H)
print("ready", flush=True)
srv.serve_forever()
)PY";

class Peer {
public:
    Peer(const char *script, const std::string &host, int port, const std::string &extra = "")
        : m_peer(script, {host, std::to_string(port), extra}) {}
    // Both scripts print the word after binding, so an address that cannot be bound ends the
    // script without it and the test can skip instead of fail.
    bool Ready() const { return m_peer.FirstLine() == "ready"; }

private:
    PythonPeer m_peer;
};

class Diag : public testing::Test {
protected:
    void SetUp() override {
        std::ofstream(m_dir.Path() + "/hosts") << "127.0.0.12 diag.test\n127.0.0.13 files.test\n127.0.0.14 auth.test\n"
                                                  "127.0.0.15 gate.test\n127.0.0.6 probe.test\n127.0.0.1 echo.test\n";
        // Starting from the defaults keeps valid values in the fields not set below.
        m_config = DiagDefaultConfig();
        m_config.probeHost = "probe.test";
        m_config.connectHosts[0] = "diag.test";
        m_config.connectHosts[1] = "files.test";
        m_config.connectHosts[2] = "auth.test";
        m_config.connectHosts[3] = "gate.test";
        m_config.echoHost = "echo.test";
        // A tool that does not exist gives the report's "Exec() failed 2" passage.
        m_config.adapterCommand = "vd-no-such-tool -x";
        // The tool receives a backslash and an n and prints a line end itself; a shell stripping
        // the backslash would yield "connectionsn" and break the layout test.
        m_config.connectionsCommand = "printf connections\\n";
        // The first tracer is missing on purpose: the expected report shows just the second one,
        // run with the address of echo.test appended.
        m_config.routeCommands[0] = "vd-no-such-tracer";
        m_config.routeCommands[1] = "echo route";
        m_config.reportCommands[0] = "echo system";
        m_config.reportCommands[1] = "false";
        m_config.reportCommands[2] = nullptr;
        m_config.waitMs = 2000;
        // Installed by address: tests change waitMs and reportCommands in m_config afterwards and
        // count on the run seeing it.
        DiagSetConfig(&m_config);
    }
    // m_config dies with the fixture, so the pointer to it must be withdrawn first.
    void TearDown() override { DiagSetConfig(nullptr); }

    std::string RunReport(uint32_t *result = nullptr) {
        std::string path = m_dir.Path() + "/NetworkDiag.log";
        uint32_t r = DiagRun(ProgramPath(path).c_str());
        if (result)
            *result = r;
        return ReadWholeFile(path);
    }
    // Keep the returned scope in a local for the whole test. The strings behind the c_str() calls
    // live just until the return expression ends.
    EnvScope Env() {
        return EnvScope({{"VD_HOSTS", (m_dir.Path() + "/hosts").c_str()},
                         {"VD_RESOLVE_STRICT", "1"},
                         {"TMPDIR", m_dir.Path().c_str()}});
    }
    // Counts names that begin with "VDT" in the directory TMPDIR points to; a directory that
    // cannot be opened counts as 0.
    size_t TempFiles() {
        size_t n = 0;
        DIR *d = opendir(m_dir.Path().c_str());
        while (dirent *e = d ? readdir(d) : nullptr)
            n += std::string(e->d_name).rfind("VDT", 0) == 0 ? 1 : 0;
        if (d)
            closedir(d);
        return n;
    }

    TempDir m_dir;
    DiagConfig m_config{};
};

// Puts fixed texts in place of the timings, the build and the kernel lines.
std::string Normalised(std::string text) {
    const std::string completed = "Completed in ";
    // "Completed in 0.12 seconds" becomes "Completed in T seconds". The replacement starts behind
    // the prefix, so position at stays valid and the search resumes one character later.
    for (size_t at = text.find(completed); at != std::string::npos; at = text.find(completed, at + 1)) {
        size_t end = text.find(" seconds", at);
        if (end != std::string::npos)
            text.replace(at + completed.size(), end - at - completed.size(), "T");
    }
    size_t open = text.find('['), close = text.find(']');
    if (open != std::string::npos && close != std::string::npos)
        text.replace(open + 1, close - open - 1, "B");
    size_t kernel = text.find("Linux version: ");
    if (kernel != std::string::npos) {
        size_t lineEnd = text.find("\r\n", kernel);
        // The kernel passage spans two lines. Both are replaced up to, but without, the second
        // line's CR LF, which stays for the comparison.
        size_t versionEnd = text.find("\r\n", lineEnd + 2);
        text.replace(kernel, versionEnd - kernel, "Linux version: K\r\nV");
    }
    return text;
}

// Expects text with bare line feeds; a CR LF already present would come out as CR CR LF.
std::string Crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

TEST_F(Diag, ReportLayoutWithListenerAndWebProbe) {
    auto env = Env();
    Peer listener(kListener, "127.0.0.12", 6112);
    Peer web(kWebServer, "127.0.0.6", 80, "<html><body>1.2.3.4</body></html>");
    if (!listener.Ready() || !web.Ready())
        GTEST_SKIP() << "127.0.0.12:6112 or 127.0.0.6:80 cannot be bound here";
    // A value neither outcome uses, so the check proves that DiagRun's result arrived.
    uint32_t result = 9;
    std::string report = RunReport(&result);
    EXPECT_EQ(result, 0u);
    const std::string rule(78, '=');
    auto heading = [&](const char *title) { return "\n" + rule + "\n= " + title + "\n" + rule + "\n"; };
    const std::string expected = Crlf(
        "Tolvaric diagnostic utility [B]\n\nLinux version: K\nV\n\n" + heading("Gathering adapter settings") +
        "*--> vd-no-such-tool -x <--*\nExec() failed 2\nNo such file or directory\nCompleted in T seconds\n\n" +
        heading("Detecting network connections") +
        "*--> printf connections\\n <--*\nconnections\nCompleted in T seconds\n\n" +
        heading("Discovering external address") + "1.2.3.4\n\nCompleted in T seconds\n\n" +
        heading("Checking server connectivity") +
        "diag.test\n     127.0.0.12:6112 - connect succeeded\n       127.0.0.12:80 - connect failed\n\n"
        "files.test\n     127.0.0.13:6112 - connect failed\n       127.0.0.13:80 - connect failed\n\n"
        "auth.test\n     127.0.0.14:6112 - connect failed\n       127.0.0.14:80 - connect failed\n\n"
        "gate.test\n     127.0.0.15:6112 - connect failed\n       127.0.0.15:80 - connect failed\n\n"
        "Completed in T seconds\n\n" +
        heading("Tracing network paths") + "*--> echo route 127.0.0.1 <--*\nroute 127.0.0.1\nCompleted in T seconds\n\n" +
        heading("Running DirectX diagnostic") + "system\nCompleted in T seconds\n\n" + heading("Result") +
        "Test complete\n<EOF>\n");
    EXPECT_EQ(Normalised(report), expected);
    EXPECT_EQ(TempFiles(), 0u);
}

// The body holds an address but no tags, and the report must refuse it directly under the heading.
TEST_F(Diag, WebProbeWithoutBodyIsInvalid) {
    // Its own address, so that the layout test can run beside it.
    std::ofstream(m_dir.Path() + "/hosts") << "127.0.0.7 probe.test\n";
    auto env = Env();
    Peer web(kWebServer, "127.0.0.7", 80, "1.2.3.4 without markup");
    if (!web.Ready())
        GTEST_SKIP() << "127.0.0.7:80 cannot be bound here";
    std::string report = RunReport();
    EXPECT_NE(report.find("= Discovering external address\r\n" + std::string(78, '=') + "\r\nInvalid http response\r\n"),
              std::string::npos)
        << report;
}

// Answers the probe's name only after a long pause; no other name at all.
uint32_t SlowResolver(const char *host, uint32_t *ips, uint32_t) {
    if (std::string(host) != "probe.test")
        return 0;
    // Five times the 300 ms the test allows, so the wait runs out before the answer exists.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // On a little-endian machine the bytes in memory are 7F 00 00 06, which is network order.
    ips[0] = 0x0600007F;  // 127.0.0.6
    return 1;
}

TEST_F(Diag, SlowLookupIsCancelledAndReportedAsFailed) {
    auto env = Env();
    m_config.waitMs = 300;
    ExeResolveProc previous = ExeResolveSetProc(SlowResolver);
    std::string report = RunReport();
    // Restored before the checks, so later tests in the process get the former resolver back.
    ExeResolveSetProc(previous);
    EXPECT_NE(report.find("probe.test - address lookup failed\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Test complete\r\n<EOF>\r\n"), std::string::npos);
}

TEST_F(Diag, CancelDuringSystemReportEndsTheCommandAndDeletesTheFile) {
    auto env = Env();
    m_config.reportCommands[0] = "sleep 30";
    m_config.reportCommands[1] = nullptr;
    std::string report;
    uint32_t result = 9;
    auto started = std::chrono::steady_clock::now();
    std::thread run([&] { report = RunReport(&result); });
    // The temporary file appears when the system report starts.
    for (int i = 0; i < 2000 && TempFiles() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // EXPECT rather than ASSERT: returning here would destroy a joinable thread and terminate the
    // process.
    EXPECT_EQ(TempFiles(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    DiagCancel();
    // The thread writes report and result by reference, so they may be read from here on.
    run.join();
    // Less than the command's 30 seconds, which shows that it was ended and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(TempFiles(), 0u);
    const std::string tail = "= Result\r\n" + std::string(78, '=') + "\r\nTest canceled\r\n<EOF>\r\n";
    // Guards the unsigned subtraction below, which would wrap for a report shorter than the tail.
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    EXPECT_EQ(report.find("exit code"), std::string::npos);  // a terminated command has no exit line
}

TEST(DiagProgram, HeadlessRunWithEmptyResolverEndsByItself) {
    TempDir home;
    std::ofstream(home.Path() + "/hosts") << "";
    // Home, data, configuration and temporary paths all lie in the test's directory, so the report
    // lands under its Documents folder.
    std::vector<std::string> env = {"HOME=" + home.Path(), "XDG_DATA_HOME=" + home.Path() + "/data",
                                    "XDG_CONFIG_HOME=" + home.Path() + "/config", "TMPDIR=" + home.Path(),
                                    "VD_HOSTS=" + home.Path() + "/hosts", "VD_RESOLVE_STRICT=1",
                                    "ASAN_OPTIONS=detect_leaks=0", "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "")};
    const pid_t pid = StartProgramQuietly(VdProgramPath(), {"-diag"}, env);
    // Must stop here on failure: waitpid with -1 would wait for any child.
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string report = ReadWholeFile(home.Path() + "/Documents/Vendral/NetworkDiag.log");
    EXPECT_NE(report.find("address lookup failed"), std::string::npos);
    EXPECT_NE(report.find("Test complete"), std::string::npos);
}

}  // namespace
