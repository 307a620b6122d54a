// The fault path after the window system's connection broke.
#include <gtest/gtest.h>

#include <csignal>

#include "Platform/PlatCrash.h"

namespace {

int NeverCalled(const PlatFault *, const PlatCrashRegs *) {
    return 0;  // would die by the signal, and the test expects exit code 1
}

TEST(PlatCrashDeathTest, AFaultAfterTheDisplayWasLostEndsAsALostDisplay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlatCrashInstall(NeverCalled);
            PlatCrashNoteDisplayLost("Vd: the display connection was lost; the program ends");
            raise(SIGSEGV);
        },
        testing::ExitedWithCode(1), "the display connection was lost");
}

TEST(PlatCrashDeathTest, AFaultBeforeTheDisplayWasLostStillDiesByItsSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlatCrashInstall(NeverCalled);
            raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
