// Test main: failed assertions throw EdAssertError instead of ending the
// process, so preconditions can be checked in tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Base/exe/ExeApi.h"
#include "TestSupport/TestSupport.h"

namespace {
void ThrowOnAssert(const char *expression, const char *file, int line) {
    throw EdAssertError(std::string(file) + "(" + std::to_string(line) + "): " + expression, file, line);
}
}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleMock(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EdSetAssertHook(ThrowOnAssert);
    return RUN_ALL_TESTS();
}
