#include "Base/exe/ExeApi.h"
#include "TestSupport/TestSupport.h"

TEST(AssertionDeathTest, AFailedCheckEndsWithExitCodeOneNamingFileAndLine) {
    EXPECT_EXIT(
        {
            RealAssertScope real;
            ASSERT(1 + 1 == 3);
        },
        testing::ExitedWithCode(1), "Assertion: \r?\n?.*EdAssertTest.cpp\\([0-9]+\\)");
}

TEST(AssertionDeathTest, ANullFileNameReportsEdError) {
    EXPECT_EXIT(
        {
            RealAssertScope real;
            EdAssertFail("", nullptr, 12);
        },
        testing::ExitedWithCode(1), "EdError\\(12\\)");
}

TEST(Assertion, TheTestHookTurnsAFailedCheckIntoAnException) {
    try {
        ASSERTMSG(false, "hooked");
        FAIL();
    } catch (const EdAssertError &e) {
        EXPECT_EQ(e.file, "EdAssertTest.cpp");
        EXPECT_NE(std::string(e.what()).find("hooked"), std::string::npos);
    }
}
