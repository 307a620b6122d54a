// The sanitizer build's undefined-behaviour checks trap: a failed check must
// still end the program, and the report must still name the offending line.
#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
int AddOne(int value) {
    return value + 1;
}
constexpr int kAddOneLine = __LINE__ - 2;

int Shift(int value, int by) {
    return value << by;
}
constexpr int kShiftLine = __LINE__ - 2;

std::string ReportNaming(const char *function, int line) {
    return std::string("AddressSanitizer: ILL.*") + function + ".*PlatSanitizerTest\\.cpp:" + std::to_string(line);
}

TEST(SanitizerDeathTest, AFailedUndefinedBehaviourCheckEndsTheProgramNamingItsLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    volatile int big = INT_MAX;
    volatile int sink = 0;
    EXPECT_DEATH(sink = AddOne(big), ReportNaming("AddOne", kAddOneLine));
    volatile int by = 40;
    EXPECT_DEATH(sink = Shift(1, by), ReportNaming("Shift", kShiftLine));
    EXPECT_EQ(sink, 0);
}
#endif

}  // namespace
