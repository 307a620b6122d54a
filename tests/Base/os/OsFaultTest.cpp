// The crash path's verdict on breakpoints and stack overflows.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "Base/exe/EdReport.h"
#include "Base/exe/ExeApi.h"
#include "Base/os/OsFault.h"
#include "TestSupport/TestSupport.h"

namespace {

int Verdict(bool breakpoint, uint64_t rip) {
    PlatFault fault{breakpoint ? 0x80000003u : kPlatAccessViolation, breakpoint ? "SIGTRAP" : "SIGSEGV", 0,
                    breakpoint, !breakpoint};
    PlatCrashRegs regs{};
    regs.rip = rip;
    return OsBreakpointFilter(&fault, &regs);
}

}  // namespace

TEST(OsFault, OnlyADeliberateBreakpointIsReported) {
    struct Row {
        uint8_t bytes[2];
        int verdict;
    };
    const Row rows[] = {
        {{0xCC, 0xC3}, 1},   // int3; ret
        {{0xCC, 0xCC}, 1},   // int3; int3
        {{0xCC, 0x90}, -1},  // a stray int3: go on
        {{0x90, 0xC3}, -1},
    };
    for (const Row &row : rows) {
        // The instruction pointer is already past the int3.
        EXPECT_EQ(Verdict(true, reinterpret_cast<uint64_t>(&row.bytes[1])), row.verdict)
            << std::hex << int(row.bytes[0]) << " " << int(row.bytes[1]);
    }
    EXPECT_EQ(Verdict(true, 1), -1) << "unreadable bytes go on";
    EXPECT_EQ(Verdict(false, reinterpret_cast<uint64_t>(&rows[2].bytes[1])), 1) << "any other fault is reported";
    EXPECT_EQ(OsStackOverflowRecover(0xC00000FD), 0u);
    EXPECT_EQ(OsStackOverflowRecover(0xC0000005), 0u);
}

TEST(OsFaultDeathTest, AStrayBreakpointContinuesAndADeliberateOneIsReported) {
    // The death test's child runs this test again from the start: it must
    // find the parent's folder, not make its own.
    std::optional<TempDir> made;
    std::string folder;
    if (const char *inherited = getenv("VD_TEST_REPORT_DIR")) {
        folder = inherited;
    } else {
        made.emplace();
        folder = made->Path();
    }
    EnvScope env({{"VD_TEST_REPORT_DIR", folder.c_str()}, {"VD_REPORT_FOLDER", folder.c_str()}});
    EXPECT_EXIT(
        {
            EdInstallExceptionFilter();
            __asm__ volatile("int3\n\tnop");
            _exit(7);
        },
        testing::ExitedWithCode(7), "");
    EXPECT_EXIT(
        {
            RealAssertScope real;
            EdInstallExceptionFilter();
            __asm__ volatile("int3\n\tint3");
            _exit(7);
        },
        testing::KilledBySignal(SIGTRAP), "crash report appended");
    EXPECT_NE(ReadWholeFile(folder + "/Tolvaric.log").find("Exception: 80000003 SIGTRAP"), std::string::npos);
}
