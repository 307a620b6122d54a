// Worker pools size to the processors the process may run on: under
// taskset or a container's cpuset that is fewer than the machine has online.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Platform/PlatApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Run by the test below as a child pinned to one processor; prints the
// count it sees.
TEST(PlatProcessorsChild, PrintsTheUsableCount) {
    if (!PlatGetEnv("VD_PRINT_USABLE_PROCESSORS"))
        GTEST_SKIP() << "run by PlatProcessors.UsableCountFollowsTheAffinity";
    printf("usable processors: %u\n", PlatUsableProcessorCount());
}

TEST(PlatProcessors, UsableCountFollowsTheAffinity) {
    const uint32_t online = PlatProcessorCount();
    const uint32_t usable = PlatUsableProcessorCount();
    EXPECT_GE(usable, 1u);
    EXPECT_LE(usable, online);
    // Python's own reading of this process's affinity (the child inherits it).
    const CommandRun python =
        RunCommand(std::string(VdSystemPython()) + " -c 'import os; print(len(os.sched_getaffinity(0)))'");
    ASSERT_EQ(python.status, 0) << python.output;
    EXPECT_EQ(std::to_string(usable) + "\n", python.output);
    // Pinned to one processor, a process sees one, whatever is online.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string first = "$(" + std::string(VdSystemPython()) +
                              " -c 'import os; print(min(os.sched_getaffinity(0)))')";
    const CommandRun pinned = RunCommand("VD_PRINT_USABLE_PROCESSORS=1 taskset -c \"" + first + "\" '" + self +
                                         "' --gtest_filter=PlatProcessorsChild.* 2>&1");
    ASSERT_EQ(pinned.status, 0) << pinned.output;
    EXPECT_NE(pinned.output.find("usable processors: 1\n"), std::string::npos) << pinned.output;
}

}  // namespace
