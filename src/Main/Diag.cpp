// The network diagnostic. The tests run on the "Diag" thread; the caller
// waits for it. Every wait is bounded by the configured time and ends early
// on a cancel; a cancel also ends a running command (SIGTERM, then SIGKILL
// after two seconds).
#include "Main/Diag.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Dlg/DiagDlg.h"
#include "Base/exe/ExeApi.h"
#include "Base/exe/ExeNet.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Log.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatExec.h"
#include "Platform/PlatFile.h"
#include "Platform/PlatSocket.h"
#include "Platform/PlatSocketWait.h"
#include "Platform/PlatWindow.h"

namespace {

// Runs six tests in order and gathers their output in one text report, which is then written to a
// file. RunDiag keeps the Run on its own stack, publishes it through g_run for DiagCancel, and
// starts DiagThread, which calls RunTests and then WriteReport. The run's lock guards the cancel
// flag and look-up results, while the progress lock guards what the dialog shares with the tests.
// The report has no lock of its own: command readers append under their command's lock while the
// test thread waits, and route traces fill separate strings that are joined later.
constexpr uint32_t kConnectPorts[] = {6112, 80};
constexpr uint32_t kProbePort = 80;
constexpr size_t kProbeLimit = 64 * 1024;
// Also the longest line that a reader holds back to pass on in one piece.
constexpr uint32_t kReaderBlock = 8192;
constexpr uint32_t kTermGraceMs = 2000;
constexpr size_t kSystemReportLimit = 1u << 20;

// The values are matched to the fields of DiagConfig by position, so their order must follow that
// type. A null ends the list of report commands, but is merely skipped among the route commands
// and hosts.
const DiagConfig kDefaultConfig = {
    "whatismyaddress.vendral.net",
    {"diag.vendral.net", "files.vendral.net", "auth.vendral.net", "gateway.tolvaric.net"},
    "echo.vendral.net",
    "ip -d address show",
    "ss -tan",
    {"tracepath -n", "traceroute -n"},
    {"uname -a", "lspci -nn", "glxinfo -B", nullptr},
    10000,
};


// Must outlive the threads that are given its address, so RunDiag waits for the test thread before
// it returns.
struct Run {
    Run() : wake(PlatEventCreate(false, false)) {}
    ~Run() { PlatEventDestroy(wake); }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    const DiagConfig *config;
    const char16_t *reportPath;
    COsCritSect lock;
    PlatEvent *wake;  // set when a look-up ends or the run is cancelled
    // Guarded by lock and never set back, so a cancel holds for the rest of the run.
    bool cancelled = false;
    std::string report;
    DiagProgress progress;  // what a dialog window shows
};

// Guards g_run; never destroyed, since a quit signal may cancel at any time.
OsCritSect *RunLock() {
    static OsCritSect section;
    // The initialiser of a static runs once even when two threads arrive together, so nobody can
    // lock the section before it is set up.
    static OsCritSect *const ready = OsCritInit(&section);
    return ready;
}
// Null when no run is going on. It points into RunDiag's stack, so it may be followed only while
// RunLock is held.
Run *g_run = nullptr;
const DiagConfig *g_config = &kDefaultConfig;

bool Cancelled(Run &run) {
    OsCritLock hold(run.lock.Get());
    return run.cancelled;
}

// Waits until done() holds, the run is cancelled (unless ignoreCancel) or ms
// have passed. Returns done().
template <typename Done>
bool Wait(Run &run, uint32_t ms, bool ignoreCancel, Done done) {
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    const uint32_t start = PlatTickMs();
    for (;;) {
        {
            OsCritLock hold(run.lock.Get());
            // done runs under the run's lock, so it may read what LookupDone writes but must not
            // take that lock itself. After a cancel its value is still returned, so a result that
            // came in time is not lost.
            if (done() || (!ignoreCancel && run.cancelled))
                return done();
        }
        const uint32_t waited = PlatTickMs() - start;
        if (waited >= ms)
            break;
        // A wake between the check and here leaves the event set.
        PlatEventWait(run.wake, ms - waited);
    }
    // One last look, since the result may have come in just as the time ran out.
    OsCritLock hold(run.lock.Get());
    return done();
}

// Formats into a fixed buffer, so one call adds at most 1023 characters. Text of unknown length,
// such as command output, is appended to the string directly instead.
template <typename... Args>
void Append(std::string *out, const char *format, Args... args) {
    char line[1024];
    int n = snprintf(line, sizeof line, format, args...);
    // snprintf returns the length the whole text would need: for 1500 only the 1023 characters
    // that fit are appended.
    if (n > 0)
        out->append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

// A step's state is 1 while it runs and 2 once it is complete. The progress lock is let go before
// the logging and the write to standard error, so the dialog isn't held up by them.
void Progress(Run &run, uint32_t step, bool done) {
    {
        OsCritLock hold(run.progress.lock.Get());
        run.progress.steps[step] = done ? 2 : 1;
    }
    LogPrintf(1, "Diag: %s - %s", kDiagTitles[step], done ? "Complete" : "Testing...");
    std::string line = std::string(kDiagTitles[step]) + (done ? " - Complete\n" : " - Testing...\n");
    PlatWriteStderr(line.data(), line.size());
}

// Splits at spaces only and knows no quotes, so an argument cannot contain a space. Repeated
// spaces give no empty words.
std::vector<std::string> Words(const char *text) {
    std::vector<std::string> words;
    std::string word;
    for (const char *p = text;; ++p) {
        // The closing zero is treated like a space first, so that the last word is stored before
        // the return.
        if (*p == ' ' || *p == 0) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == 0)
                return words;
        } else {
            word += *p;
        }
    }
}

// ----- look-ups ----------------------------------------------------------------

struct Lookup {
    Run *run = nullptr;
    bool done = false;
    std::vector<ExeNetAddr> addresses;
};

// Called when a look-up ends, also after ExeLookupCancel. It copies the addresses, as LookUp reads
// them only later.
void LookupDone(void *user, const char16_t *, uint32_t count, const ExeNetAddr *addresses) {
    auto *lookup = static_cast<Lookup *>(user);
    OsCritLock hold(lookup->run->lock.Get());
    lookup->addresses.assign(addresses, addresses + count);
    lookup->done = true;
    // Set before the lock is released: once LookUp can see done it may return, and the Lookup on
    // its stack is gone.
    PlatEventSet(lookup->run->wake);
}

// Turns the callback into a plain call that blocks. The result is empty when the callback brought
// no addresses, which the tests report as a failed look-up.
std::vector<ExeNetAddr> LookUp(Run &run, const char *host, uint32_t port) {
    Lookup lookup;
    lookup.run = &run;
    char16_t name[129];
    StrFromUtf8(name, host, 129);
    uint32_t id = 0;
    ExeLookupStart(&id, LookupDone, name, port, &lookup);
    if (!Wait(run, run.config->waitMs, false, [&] { return lookup.done; })) {
        // Cancel every pending look-up of ours until ours has called back.
        do {
            // The callback still holds the address of the local lookup, so this function cannot
            // return before it has run. The wait ignores the cancel flag, because otherwise a
            // cancelled run would spin through this loop without pausing.
            ExeLookupCancel(LookupDone, 0);
        } while (!Wait(run, 1000, true, [&] { return lookup.done; }));
    }
    OsCritLock hold(run.lock.Get());
    return lookup.addresses;
}

std::string Format(const ExeNetAddr &addr, uint32_t style) {
    char16_t wide[64];
    ExeAddrFormat(&addr, wide, 64, style);
    char narrow[64];
    StrToUtf8(narrow, wide, sizeof narrow);
    return narrow;
}

// ----- commands ----------------------------------------------------------------

struct Command {
    // Guards the output string that the two readers of a command may share.
    COsCritSect lock;
    std::string *out = nullptr;
};

struct Reader {
    Command *command;
    int fd;
};

// Passes on whole lines where it can, so that a line of standard output isn't split by one of
// standard error. The unfinished rest stays at the front of the buffer for the next read.
uint32_t ReaderThread(ExeThread *thread) {
    auto *reader = static_cast<Reader *>(thread->argument);
    std::vector<char> buffer(kReaderBlock);
    size_t kept = 0;
    for (;;) {
        // There is always room for at least one byte, since a full block is emptied, wholly or up
        // to its last line end, before the next read.
        int64_t n = PlatPipeRead(reader->fd, buffer.data() + kept, kReaderBlock - kept);
        if (n <= 0)
            break;
        kept += static_cast<size_t>(n);
        // Searches back for the last line end. With "abc\nde" in the buffer, lineEnd is 4: "abc\n"
        // is appended, "de" moves to the front and kept becomes 2.
        size_t lineEnd = kept;
        while (lineEnd > 0 && buffer[lineEnd - 1] != '\n')
            --lineEnd;
        if (lineEnd == 0 && kept == kReaderBlock)
            lineEnd = kept;  // a full block without a line end goes as it is
        if (lineEnd > 0) {
            OsCritLock hold(reader->command->lock.Get());
            reader->command->out->append(buffer.data(), lineEnd);
            memmove(buffer.data(), buffer.data() + lineEnd, kept - lineEnd);
            kept -= lineEnd;
        }
    }
    // The output may end without a line end; that last piece goes out here.
    if (kept) {
        OsCritLock hold(reader->command->lock.Get());
        reader->command->out->append(buffer.data(), kept);
    }
    return 0;
}

// Runs one command, appending its output to out (standard output to
// stdoutFd instead when >= 0). Returns the start error (0 when it ran).
int RunCommand(Run &run, const char *text, std::string *out, int stdoutFd, bool quietWhenMissing) {
    std::vector<std::string> words = Words(text);
    if (words.empty())
        return 0;
    // The pointers lead into the strings of words, which must stay unchanged until the child has
    // been started. The list ends with a null, as exec calls expect.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    PlatChild child{};
    int error = PlatExecStart(argv.data(), stdoutFd, &child);
    if (error != 0) {
        // Error 2 means that there is no such program. A caller with another command to try, or
        // one that can do without, asks for silence about it.
        if (!(quietWhenMissing && error == 2)) {
            Append(out, "*--> %s <--*\n", text);
            Append(out, "Exec() failed %u\n%s\n", static_cast<unsigned>(error), PlatErrorText(error));
        }
        return error;
    }
    Append(out, "*--> %s <--*\n", text);
    // Takes standard error when standard output goes to a descriptor, and is dropped on return, so
    // those messages don't reach the caller.
    std::string errors;
    Command command;
    command.out = out;
    Command errorCommand;
    errorCommand.out = stdoutFd >= 0 ? &errors : out;
    // Both pipes of one command append to one buffer under one lock.
    Reader readers[2] = {{&command, child.outFd}, {stdoutFd >= 0 ? &errorCommand : &command, child.errFd}};
    HExeThread threads[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (readers[i].fd < 0)
            continue;
        threads[i] = ExeThreadCreate(ReaderThread, &readers[i], u"Reader");
        if (!threads[i]) {
            // The first reader may already be appending to the same string.
            OsCritLock hold(command.lock.Get());
            Append(out, "ThreadCreate() failed\n");
        }
    }
    int exitCode = 0;
    bool ended = false, terminated = false;
    // Waits in slices of 50 ms so that a cancel is noticed soon. The readers empty the pipes
    // meanwhile; a child whose pipe is full would stop and never end.
    while (!(ended = PlatExecWait(child.pid, 50, &exitCode))) {
        if (Cancelled(run)) {
            terminated = true;
            PlatExecSignal(child.pid, false);
            if (!(ended = PlatExecWait(child.pid, kTermGraceMs, &exitCode))) {
                PlatExecSignal(child.pid, true);
                ended = PlatExecWait(child.pid, UINT32_MAX, &exitCode);
            }
            break;
        }
    }
    // The readers use objects on this stack and the pipe descriptors, so they are awaited before
    // either goes away. It also makes sure that all output is in before the exit code line.
    for (int i = 0; i < 2; ++i) {
        if (threads[i])
            ExeThreadWait(threads[i]);
        else if (readers[i].fd >= 0) {
            // No reader: drain here so that nothing is left blocked.
            char sink[4096];
            while (PlatPipeRead(readers[i].fd, sink, sizeof sink) > 0) {
            }
        }
        PlatFdClose(readers[i].fd);
    }
    // After a cancel the code would only reflect the signal sent above, so it is not reported.
    if (ended && !terminated && exitCode != 0)
        Append(out, "'%s' exit code %d\n", text, exitCode);
    return 0;
}

// ----- the kinds of test ---------------------------------------------------------

void WebProbe(Run &run, const char *host) {
    std::string &report = run.report;
    std::vector<ExeNetAddr> addresses = LookUp(run, host, kProbePort);
    if (addresses.empty()) {
        Append(&report, "%s - address lookup failed\n", host);
        return;
    }
    uint32_t error = 0;
    int fd = PlatSocketOpen(0, 0, &error);
    bool connected = false;
    if (fd >= 0) {
        // Only the first address is tried. The two codes below mean that the connection is still
        // being made, not that it failed.
        error = PlatSocketConnect(fd, &addresses[0]);
        if (error == kWsaEwouldblock || error == kWsaEinprogress) {
            uint8_t peer[16];
            uint32_t start = PlatTickMs();
            // Stands if the loop ends without the socket becoming ready, so running out of time
            // and a cancel both count as a failed connection.
            error = kWsaEtimedout;
            while (PlatTickMs() - start < run.config->waitMs && !Cancelled(run)) {
                if (PlatSocketWaitReady(fd, true, 100)) {
                    error = PlatSocketConnectResult(fd, peer);
                    break;
                }
            }
        }
        connected = error == 0;
    }
    if (!connected) {
        if (fd >= 0)
            PlatSocketClose(fd);
        Append(&report, "Connect failed\n");
        return;
    }
    std::string request = "GET /index.html HTTP/1.1\r\nHost: " + std::string(host) + "\r\n\r\n";
    PlatIoSlice slice{request.data(), request.size()};
    PlatSocketSend(fd, &slice, 1, &error);
    // Collect until the peer closes, at most the limit and the time bound.
    std::string response;
    uint32_t start = PlatTickMs();
    char buffer[4096];
    // Receiving gets a time bound of its own, counted from after the request. The waits of 100 ms
    // let a cancel through.
    while (response.size() < kProbeLimit && PlatTickMs() - start < run.config->waitMs && !Cancelled(run)) {
        if (!PlatSocketWaitReady(fd, false, 100))
            continue;
        int64_t n = PlatSocketReceive(fd, buffer, sizeof buffer, &error);
        // Zero means the peer has closed. Would-block only means that nothing has come yet, so the
        // loop goes on.
        if (n == 0 || (n < 0 && error != kWsaEwouldblock))
            break;
        if (n > 0)
            response.append(buffer, static_cast<size_t>(n));
    }
    PlatSocketClose(fd);
    // The last read starts below the limit but can add up to 4096 bytes, so the surplus is cut off
    // here.
    if (response.size() > kProbeLimit)
        response.resize(kProbeLimit);
    size_t open = response.find("<body>");
    // When the opening tag is missing close takes the same npos, so the one test below covers both
    // tags.
    size_t close = open == std::string::npos ? open : response.find("</body>", open + 6);
    if (close == std::string::npos) {
        Append(&report, "Invalid http response\n");
        return;
    }
    // Copies just the text between the tags, 6 being the length of "<body>". For "<body>ok</body>"
    // open is 0 and close is 8, which leaves 2 characters from position 6.
    report.append(response, open + 6, close - open - 6);
    report += "\n\n";
}

// Starts the connections to all addresses on both ports first and then watches them together, so
// they share one time bound. Three addresses make six attempts, yet the wait is no longer than for
// one. Results appear in the order in which the attempts end.
void ConnectTest(Run &run, const char *host) {
    std::string &report = run.report;
    std::vector<ExeNetAddr> addresses = LookUp(run, host, kConnectPorts[0]);
    if (addresses.empty()) {
        Append(&report, "%s - address lookup failed\n", host);
        return;
    }
    Append(&report, "%s\n", host);
    struct Attempt {
        int fd;
        ExeNetAddr addr;
    };
    std::vector<Attempt> pending;
    auto finish = [&](const ExeNetAddr &addr, bool ok) {
        std::string text = Format(addr, 1);
        Append(&report, "%20s - connect %s\n", text.c_str(), ok ? "succeeded" : "failed");
    };
    for (uint32_t port : kConnectPorts) {
        // Taken by value, because each port is written into the address and the list is used again
        // for the next port.
        for (ExeNetAddr addr : addresses) {
            ExeAddrSetPort(static_cast<uint16_t>(port), &addr);
            uint32_t error = 0;
            int fd = PlatSocketOpen(0, 0, &error);
            if (fd < 0) {
                finish(addr, false);
                continue;
            }
            error = PlatSocketConnect(fd, &addr);
            if (error == kWsaEwouldblock || error == kWsaEinprogress) {
                pending.push_back({fd, addr});
                continue;
            }
            // Reached when the connection was made or refused at once, with nothing left to wait
            // for.
            finish(addr, error == 0);
            PlatSocketClose(fd);
        }
    }
    uint32_t start = PlatTickMs();
    while (!pending.empty() && PlatTickMs() - start < run.config->waitMs && !Cancelled(run)) {
        for (size_t i = 0; i < pending.size();) {
            if (PlatSocketWaitReady(pending[i].fd, true, 0)) {
                uint8_t peer[16];
                finish(pending[i].addr, PlatSocketConnectResult(pending[i].fd, peer) == 0);
                PlatSocketClose(pending[i].fd);
                // Erasing moves the next attempt to position i, so i advances only in the other
                // branch.
                pending.erase(pending.begin() + static_cast<ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        // The checks above don't wait, so without this pause the loop would keep a processor busy.
        if (!pending.empty())
            PlatSleepMs(20);
    }
    // What has not ended by now is ended as failed.
    for (const Attempt &a : pending) {
        finish(a.addr, false);
        PlatSocketClose(a.fd);
    }
    report += "\n";
}

// One per address and written by its own thread, so out needs no lock against the other traces.
struct Trace {
    Run *run;
    std::string command;
    std::string out;
};

// Tries the route programs in order and goes on to the next only when one is missing. Any other
// result ends the search, since RunCommand has then already put output or an error into out.
uint32_t TraceThread(ExeThread *thread) {
    auto *trace = static_cast<Trace *>(thread->argument);
    const DiagConfig &config = *trace->run->config;
    for (const char *route : config.routeCommands) {
        if (!route)
            continue;
        std::string text = std::string(route) + " " + trace->command;
        if (RunCommand(*trace->run, text.c_str(), &trace->out, -1, true) != 2)
            return 0;
    }
    // The missing programs were passed over silently, so this names the first of them in the form
    // RunCommand would have used.
    Append(&trace->out, "*--> %s %s <--*\nExec() failed 2\n%s\n", config.routeCommands[0], trace->command.c_str(),
           PlatErrorText(2));
    return 0;
}

void RouteTrace(Run &run, const char *host) {
    std::vector<ExeNetAddr> addresses = LookUp(run, host, kProbePort);
    if (addresses.empty()) {
        Append(&run.report, "%s - address lookup failed\n", host);
        return;
    }
    // Sized once and never grown, because each thread keeps a pointer to its element, and growing
    // would move the elements.
    std::vector<Trace> traces(addresses.size());
    std::vector<HExeThread> threads(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        traces[i].run = &run;
        traces[i].command = Format(addresses[i], 0);
        threads[i] = ExeThreadCreate(TraceThread, &traces[i], u"Exec");
        if (!threads[i])
            Append(&traces[i].out, "ThreadCreate() failed\n");
    }
    // Every thread is awaited, and the outputs are joined in address order whichever trace ends
    // first. An address whose thread did not start contributes its error line.
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (threads[i])
            ExeThreadWait(threads[i]);
        run.report += traces[i].out;
    }
}

void SystemReport(Run &run) {
    char path[512];
    int fd = PlatTempFileCreate("VDT", path, sizeof path);
    if (fd < 0) {
        // A negative descriptor is the error number with its sign turned.
        Append(&run.report, "Error %u: unable to create a temporary file\n", static_cast<unsigned>(-fd));
        return;
    }
    // Takes the command titles and start errors and is never read, so the report gets just what
    // the commands wrote to the temporary file.
    std::string scratch;
    for (const char *command : run.config->reportCommands) {
        if (!command || Cancelled(run))
            break;
        RunCommand(run, command, &scratch, fd, true);
    }
    // Closed before the file is read back by its path. The removal at the end is reached whether
    // or not that read succeeds.
    PlatFdClose(fd);
    std::string content;
    uint32_t status = PlatReadSmallFile(path, kSystemReportLimit, &content);
    if (status != kPlatReadOk) {
        uint32_t error = status == kPlatReadMissing ? 2 : status == kPlatReadFailed ? PlatGetLastError() : 13;
        Append(&run.report, "Error %u: unable to read file %s\n", static_cast<unsigned>(error), path);
    } else {
        run.report += content;
    }
    PlatFileRemove(path);
}

void Heading(std::string *out, const char *title) {
    std::string rule(78, '=');
    *out += "\n" + rule + "\n";
    Append(out, "= %s\n", title);
    *out += rule + "\n";
}

// Returns whether the run was cancelled. A cancel also makes the current step end early; the step
// still gets its time and its Complete mark, and the steps after it are left out.
bool RunTests(Run &run) {
    const DiagConfig &config = *run.config;
    std::string &report = run.report;
    Append(&report, "Tolvaric diagnostic utility [%u]\n\n", ProductGetBuild());
    char release[256], version[256];
    PlatKernelName(release, sizeof release, version, sizeof version);
    Append(&report, "Linux version: %s\n%s\n\n", release, version);
    for (uint32_t step = 0; step < 6 && !Cancelled(run); ++step) {
        Heading(&report, kDiagTitles[step]);
        Progress(run, step, false);
        uint32_t start = PlatTickMs();
        switch (step) {
        case 0:
            RunCommand(run, config.adapterCommand, &report, -1, false);
            break;
        case 1:
            RunCommand(run, config.connectionsCommand, &report, -1, false);
            break;
        case 2:
            WebProbe(run, config.probeHost);
            break;
        case 3:
            for (const char *host : config.connectHosts)
                if (host && !Cancelled(run))
                    ConnectTest(run, host);
            break;
        case 4:
            RouteTrace(run, config.echoHost);
            break;
        default:
            SystemReport(run);
            break;
        }
        Append(&report, "Completed in %3.2f seconds\n\n", static_cast<double>(PlatTickMs() - start) / 1000.0);
        Progress(run, step, true);
    }
    Heading(&report, "Result");
    // Read once, so that the result line and the returned value agree even if a cancel comes in
    // between.
    const bool cancelled = Cancelled(run);
    Append(&report, "Test %s\n<EOF>\n", cancelled ? "canceled" : "complete");
    return cancelled;
}

void WriteReport(const Run &run) {
    // The report goes out with CRLF line ends.
    std::string text;
    // Leaves room for one added character in sixteen; the string still grows if the lines are
    // shorter than that.
    text.reserve(run.report.size() + run.report.size() / 16);
    for (char c : run.report) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    OsFileHandle file = OsFileCreate(run.reportPath, kOsGenericWrite, 0, nullptr, kOsCreateAlways, 0, nullptr);
    if (file == kOsInvalidFile) {
        LogPrintf(1, "Diag: the report cannot be written");
    } else {
        uint64_t at = 0;
        while (at < text.size()) {
            // A write may take fewer bytes than offered, so each pass goes on from where the last
            // one ended. Pieces of at most 1 GiB keep the length within 32 bits.
            uint32_t chunk = text.size() - at < (1u << 30) ? static_cast<uint32_t>(text.size() - at) : (1u << 30);
            int64_t n = PlatFileWriteAt(file, text.data() + at, chunk, at);
            if (n <= 0)
                break;
            at += static_cast<uint64_t>(n);
        }
        OsFileClose(file);
    }
}

uint32_t DiagThread(ExeThread *thread) {
    Run &run = *static_cast<Run *>(thread->argument);
    const bool cancelled = RunTests(run);
    // Comes before the flags below, because the dialog may offer the report as soon as it sees
    // finished.
    WriteReport(run);
    // A dialog window offers the report, or closes at once after a cancel.
    OsCritLock hold(run.progress.lock.Get());
    if (cancelled)
        run.progress.cancelledEnd = true;
    else
        run.progress.finished = true;
    return 0;
}

// The flag is set before the event, so a thread woken in Wait finds it. Loops that don't use the
// event ask Cancelled at short intervals instead. A second call changes nothing.
void CancelRun(Run &run) {
    OsCritLock hold(run.lock.Get());
    run.cancelled = true;
    PlatEventSet(run.wake);
}

// Runs the tests on the "Diag" thread; with a window, pumps it meanwhile.
uint32_t RunDiag(const char16_t *reportPath, bool window) {
    Run run;
    run.config = g_config;
    run.reportPath = reportPath;
    run.report.reserve(65536);
    run.progress.cancel = [](void *context) { CancelRun(*static_cast<Run *>(context)); };
    run.progress.context = &run;
    {
        // Published before the thread starts, so that a DiagCancel from here on reaches this run
        // and isn't lost.
        OsCritLock hold(RunLock());
        g_run = &run;
    }
    HExeThread thread = ExeThreadCreate(DiagThread, &run, u"Diag");
    uint32_t view = 0;
    // Without the thread no test runs, but the caller still gets a report that says why.
    if (!thread) {
        Append(&run.report, "ThreadCreate() failed\n");
        WriteReport(run);
    } else if (window) {
        char title[256];
        StrToUtf8(title, ProductGetName(), sizeof title);
        auto *dialog = new DiagDlg(title, &run.progress);
        // The window ends from its idle time (the tests' progress), so the
        // pump must come back without a message.
        while (!dialog->done && OsWindowPump(0)) {
            // Nothing is waiting, so the loop rests briefly instead of spinning.
            if (!PlatPeekMessage(nullptr, false))
                PlatSleepMs(5);
        }
        dialog->Closed();  // a window gone without a pump to notice it
        // Must be read before the dialog is deleted; it decides further down whether the report is
        // opened.
        view = dialog->result;
        delete dialog;
        // The window is gone: a run still going is cancelled and awaited.
        CancelRun(run);
    }
    if (thread)
        ExeThreadWait(thread);
    {
        // Taking the lock waits for a DiagCancel that is still using the run. Afterwards nobody
        // can reach it, and it may go out of scope.
        OsCritLock hold(RunLock());
        g_run = nullptr;
    }
    if (view)
        UrlShellOpenW(reportPath);
    // The thread has ended, so no lock is needed. The flag comes from the tests' own end, so
    // closing the window after they have finished still gives 0.
    return run.progress.cancelledEnd ? 1 : 0;
}

}  // namespace

const DiagConfig &DiagDefaultConfig() {
    return kDefaultConfig;
}

// Keeps the pointer and not a copy, so the configuration must stay alive while runs use it. Null
// brings back the default. RunDiag takes the pointer once at its start, so a change here applies
// from the next run.
void DiagSetConfig(const DiagConfig *config) {
    g_config = config ? config : &kDefaultConfig;
}

void DiagCancel() {
    // Held to the end, which keeps RunDiag from clearing g_run and destroying the run under this
    // call. With no run going on the call does nothing.
    OsCritLock hold(RunLock());
    if (!g_run)
        return;
    CancelRun(*g_run);
    // A window that already offers the report closes too.
    OsCritLock progressHold(g_run->progress.lock.Get());
    // CancelRun has let go of the run's lock by now, so that lock and the progress lock are never
    // held together here.
    g_run->progress.quit = true;
}

uint32_t DiagRun(const char16_t *reportPath) {
    // Shows the window only where there is a display; otherwise the run reports through the log
    // and standard error.
    return RunDiag(reportPath, PlatHasDisplay());
}

uint32_t DiagRunWindow(const char16_t *reportPath) {
    return RunDiag(reportPath, true);
}
