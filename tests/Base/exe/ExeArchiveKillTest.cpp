// The archive file against real kills: a copy of this test program creates
// and fills an archive until it is killed (SIGKILL) at a spread of moments,
// from the first bytes of the new file on. Whatever the moment, a file whose
// header claims an archive opens without a repair, and the next start's
// writable open gets a usable archive.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Crc.h"
#include "TestSupport/TestSupport.h"

extern char **environ;

namespace {

// Both switches the child test on and carries the archive path to it.
constexpr char kPathVariable[] = "VD_ARCHIVE_KILL_PATH";

// The repair callback takes no context argument, so its count lives here and must be zeroed before
// each counted open.
int g_repairSteps = 0;
void CountRepairStep(uint32_t, uint32_t) {
    ++g_repairSteps;
}

// A file shorter than the header gives false. The checksum covers only the 12 bytes before it, so
// a true result says nothing about the table location stored after it.
bool HeaderClaimsArchive(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    ArchiveHeader h{};
    if (!in.read(reinterpret_cast<char *>(&h), sizeof h))
        return false;
    return memcmp(h.magic, kArchiveMagic, 4) == 0 && h.headerCrc == CrcCompute(0, &h, 12);
}

bool Exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace

// The copy that is killed: runs only when started by the test below.
TEST(ArchiveKill, ChildFillsUntilKilled) {
    const char *path = getenv(kPathVariable);
    // In an ordinary run of the whole program the variable is unset, and the endless loop below
    // must not start.
    if (!path)
        GTEST_SKIP() << "started by ArchiveKill.KilledFillLeavesNoArchiveOrOneThatOpensWithoutRepair";
    uint32_t code = 0;
    CExeArchiveFile *a = ExeFileArchiveOpen(FullProgramPath(path).c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    // A normal exit is not a signal death, so the parent's WIFSIGNALED check reports a failed
    // open.
    if (!a)
        _exit(3);
    std::string data(3000, 'x');
    for (uint32_t step = 0;; ++step) {
        // Changes every 97th byte so that successive steps write different data: byte 97 is 't' at
        // step 0 and 'u' at step 1.
        for (size_t i = 0; i < data.size(); i += 97)
            data[i] = static_cast<char>('a' + (step + i) % 26);
        uint32_t ref = 0;
        // Ids cycle through 1 to 7, so from step 7 on existing streams are rewritten, not just new
        // ones added.
        const uint32_t id = step % 7 + 1;
        ExeFileStreamOpen(a, id, 0, kExeFileWrite, &ref);
        ExeFileStreamWrite(a, id, 0, data.data(), static_cast<uint32_t>(data.size()), false, &ref);
        ExeFileStreamClose(a, id, 0, &ref);
        // Waiting only on every third step lets a kill land while the work of several writes is
        // still outstanding.
        if (step % 3 == 0)
            WaitForFileWork();
    }
}

TEST(ArchiveKill, KilledFillLeavesNoArchiveOrOneThatOpensWithoutRepair) {
    char self[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    uint32_t claimed = 0;
    for (int round = 0; round < 24 && !HasFailure(); ++round) {
        TempDir dir;
        const std::string path = dir.Path() + "/Vd.dat";
        std::vector<std::string> args = {self, "--gtest_filter=ArchiveKill.ChildFillsUntilKilled"};
        std::vector<std::string> env = {std::string(kPathVariable) + "=" + path, "ASAN_OPTIONS=detect_leaks=0"};
        for (char **e = environ; *e; ++e) {
            // Inherited values of both variables are dropped, so the child sees only the ones set
            // above.
            if (strncmp(*e, kPathVariable, sizeof kPathVariable - 1) != 0 && strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
                env.push_back(*e);
        }
        // These pointers refer into the strings of args and env, which must stay unchanged until
        // posix_spawn returns.
        std::vector<char *> argv, envp;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t child = -1;
        ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv.data(), envp.data()), 0);
        // The kill moment: from the file's first appearance, 0 to 69 ms in.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // If the file never appears, the wait ends after 30 seconds and the child is killed
        // anyway.
        while (!Exists(path) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
        kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped it can write no more, so the checks below see a file at rest.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the copy ended on its own (" << status << ")";
        if (!Exists(path))
            continue;
        const std::u16string full = FullProgramPath(path);
        if (HeaderClaimsArchive(path)) {
            ++claimed;
            uint32_t code = 0;
            g_repairSteps = 0;
            // The read-only open comes before the writable one, which may change the file and hide
            // what the kill left.
            CExeArchiveFile *a = ExeFileArchiveOpen(full.c_str(), kExeFileRead, &code, CountRepairStep);
            ASSERT_NE(a, nullptr) << "round " << round << " code " << code;
            EXPECT_EQ(g_repairSteps, 0) << "round " << round << ": the header named tables that were not written";
            ExeFileRelease(a);
            WaitForFileWork();
        }
        // Runs whether or not the header was valid, since a half-created file must also give a
        // usable archive.
        uint32_t code = 0;
        CExeArchiveFile *a = ExeFileArchiveOpen(full.c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
        ASSERT_NE(a, nullptr) << "round " << round << ": the next start opens or creates it (" << code << ")";
        ExeFileRelease(a);
        WaitForFileWork();
    }
    // Printed, not asserted, because the number depends on the machine's timing.
    printf("%u of 24 kills left an archive\n", claimed);
}
