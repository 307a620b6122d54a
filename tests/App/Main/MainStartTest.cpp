#include <string>

#include "App/Main/MainApi.h"
#include "App/ParamApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/rtl/RtlApi.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestSupport.h"

TEST(MainStart, CrashTextsComeFromTheBuiltInMessages) {
    MainInitCrashTexts();
    for (uint32_t i = 0; i < kEdTextSlots; ++i)
        EXPECT_EQ(EdGetText(i), ConstTxtEmbGet(42 + i)) << i;
    EXPECT_STREQ(EdGetText(8), "Cancel send:%u");
}

TEST(MainStart, TheLogKeepsLinesFromOpenUntilClose) {
    LogPrintf(1, "before open");
    MainLogOpen();
    LogPrintf(1, "kept %d", 1);
    LogPrintf(2, "kept %d", 2);
    LogReader *probe = LogReaderCreate(1);
    std::u16string seen;
    uint32_t level;
    while (const char16_t *text = LogReaderNext(probe, &level))
        seen += std::u16string(text) + u"|";
    EXPECT_EQ(seen, u"kept 1|kept 2|");
    LogReaderDestroy(probe);
    MainLogClose();
    MainLogClose();  // a second close finds no reader
    LogPrintf(1, "after close");
    probe = LogReaderCreate(1);
    EXPECT_EQ(LogReaderNext(probe, &level), nullptr);
    LogReaderDestroy(probe);
}

TEST(MainStart, TheMediaCenterOptionIsAcceptedAndOnlyLogged) {
    for (const uint32_t mce : {0u, 1u}) {
        ParamSetFlag(kParamMce, mce);
        LogCapture log;
        MainRestartMediaCenter();
        MainRelaunchElevated();
        EXPECT_EQ(log.Take(), mce ? "Main: no Media Center shell to restart\n" : "");
    }
    ParamSetFlag(kParamMce, 0);
}
