/*
 * Enters a section twice on one thread and checks that a second thread gets in only after both
 * leaves.
 */
#include <atomic>
#include <thread>

#include "Base/os/OsApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

TEST(OsCriticalSection, IsRecursiveAndExcludesOtherThreadsUntilFullyLeft) {
    OsCritSect section;
    OsCritInit(&section);
    OsCritEnter(&section);
    OsCritEnter(&section);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        OsCritEnter(&section);
        entered = true;
        OsCritLeave(&section);
    });
    OsCritLeave(&section);
    // Gives the other thread time to get in wrongly; without it the check could run too early.
    PlatSleepMs(30);
    EXPECT_FALSE(entered.load()) << "still held once";
    OsCritLeave(&section);
    other.join();
    EXPECT_TRUE(entered.load());
    OsCritDestroy(&section);
}
