// Children of the program start with SIGPIPE's default action although the
// program itself ignores it once it shows windows.
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Platform/PlatServices.h"
#include "TestSupport/TestSupport.h"

namespace {

// The child's mask of ignored signals, from its own /proc status.
uint64_t ChildIgnoredSignals() {
    int fds[2];
    EXPECT_EQ(PlatHostPipe(fds), 0);
    char grep[] = "grep", key[] = "SigIgn", status[] = "/proc/self/status";
    char *argv[] = {grep, key, status, nullptr};
    const int pid = PlatHostSpawnRedirected(argv, fds[1], fds[1]);
    close(fds[1]);
    EXPECT_GT(pid, 0);
    std::string out;
    char buffer[256];
    for (int64_t n; (n = PlatHostRead(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int code = -1, reaped = 0;
    for (int i = 0; i < 5000 && (reaped = PlatHostReapChild(pid, &code)) == 0; ++i)
        usleep(1000);  // output ended: the child is exiting
    EXPECT_EQ(reaped, 1);
    EXPECT_EQ(code, 0) << out;
    const size_t colon = out.find(':');
    EXPECT_NE(colon, std::string::npos) << out;
    return strtoull(out.c_str() + colon + 1, nullptr, 16);
}

}  // namespace

TEST(PlatSpawn, ChildrenStartWithTheDefaultPipeSignalWhileTheProgramIgnoresIt) {
    const uint64_t pipeBit = 1ull << (SIGPIPE - 1);
    struct sigaction previous = {}, ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previous), 0);
    const uint64_t ignored = ChildIgnoredSignals();
    sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(ignored & pipeBit, 0u) << std::hex << ignored;
}
