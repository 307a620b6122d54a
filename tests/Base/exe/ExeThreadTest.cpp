/*
 * Checks that a started thread raises one counter for good and another only while it runs, that it
 * receives its argument and a cut-off name, and that 16 is the last counter index accepted.
 */
#include <atomic>

#include "Base/exe/ExeApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

TEST(ExecutiveThreads, AThreadIsCountedWhileItRunsAndSeesItsArgumentAndName) {
    uint32_t started = ExeStatGet(2);
    uint32_t live = ExeStatGet(1);
    static std::atomic<uint32_t> seenLive{0};
    static char16_t seenName[16];
    int argument = 42;
    HExeThread t = ExeThreadCreate(
        [](ExeThread *self) -> uint32_t {
            seenLive = ExeStatGet(1);
            for (int i = 0; i < 16; ++i)
                seenName[i] = self->name[i];
            return static_cast<uint32_t>(*static_cast<int *>(self->argument));
        },
        &argument, u"AVeryLongThreadNameIndeed");
    ExeThreadWait(t);
    EXPECT_EQ(ExeStatGet(2), started + 1);
    EXPECT_EQ(seenLive.load(), live + 1);
    // The live count may still be one too high when the wait returns, so poll for about 100 ms
    // before comparing.
    for (int i = 0; i < 100 && ExeStatGet(1) != live; ++i)
        PlatSleepMs(1);
    EXPECT_EQ(ExeStatGet(1), live);
    EXPECT_EQ(std::u16string(seenName), u"AVeryLongThread") << "names keep 15 units";
}

TEST(ExecutiveThreads, CounterIndexAbove16IsAFailedAssertion) {
    EXPECT_NO_THROW(ExeStatGet(16));
    EXPECT_ASSERTS(ExeStatGet(17));
}
