/*
 * Exercises the start-up helpers: the crash texts, the log kept between open and close, the Media
 * Center option, and the start block filled from the preferences and the command line. They work
 * on process-wide state, so a test that sets parameters or preferences clears them again at its
 * end. The start block is a snapshot, filled anew after either source changes.
 */
#include <string>

#include "Main/MainApi.h"
#include "App/ParamApi.h"
#include "App/ParamPriv.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestSupport.h"

TEST(MainStart, CrashTextsComeFromTheBuiltInMessages) {
    MainInitCrashTexts();
    for (uint32_t i = 0; i < kEdTextSlots; ++i)
        EXPECT_EQ(EdGetText(i), ConstTxtEmbGet(42 + i)) << i;
    // Slot 8 takes embedded message 42 + 8 = 50.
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
    // The probe goes before the close, so "after close" is logged while neither reader of this
    // test exists.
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
        // Take covers both calls above: a set option gives one line in total, a clear one none.
        EXPECT_EQ(log.Take(), mce ? "Main: no Media Center shell to restart\n" : "");
    }
    ParamSetFlag(kParamMce, 0);
}

TEST(MainStart, TheStartBlockCarriesThePreferences) {
    // The hooks stay installed when the test ends, so static storage keeps their address valid.
    static const PrefSaveHooks hooks = {[] { return 0u; }, [](uint32_t, float) {}, [](uint32_t) {}};
    PrefResetForTest();
    PrefSetSaveHooksForTest(&hooks);
    PrefLoad();
    ParamParseForTest(u"");
    PrefSetString(kPrefStringEmail, u"someone@vd.example");
    PrefSetString(kPrefStringSecurityCharacterName, u"Tolvaric");
    PrefSetEnum(kPrefEnumVolMusic, 42);
    PrefSetFlag(kPrefFlagNoLod, 1);
    MainStartBlock block;
    MainFillStartBlock(&block);
    EXPECT_EQ(std::u16string(block.email), u"someone@vd.example");
    EXPECT_EQ(std::u16string(block.character), u"Tolvaric");
    EXPECT_EQ(block.password[0], 0);
    EXPECT_EQ(block.volMusic, 42u);
    EXPECT_EQ(block.noLod, 1u);
    EXPECT_EQ(block.volMaster, 100u);
    EXPECT_EQ(block.shadowQuality, PrefGetValue(kPrefValueShadowQuality));
    EXPECT_EQ(block.modifierChord, 0u) << "no modifier held";

    // The same preferences are still stored, so this shows the command line winning over them.
    ParamParseForTest(u"-email given@vd.example -character Vendral");
    MainFillStartBlock(&block);
    EXPECT_EQ(std::u16string(block.email), u"given@vd.example");
    EXPECT_EQ(std::u16string(block.character), u"Vendral");
    ParamParseForTest(u"");
    PrefResetForTest();
}
