// What the main routine relies on of the graphics, model, sound and text
// modules before the rest of each exists.
#include <string>

#include "Base/exe/ExeApi.h"
#include "Platform/PlatApi.h"
#include "Base/files/RtlApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/TestSupport.h"

TEST(Sound, StartsOffByRequestOrFallsBackToTheNullDeviceWithALogLine) {
    // Without the window record the output devices cannot start; the silent
    // device needs none.
    const char *const kitFails = "Unable to initialize FMod.\nSound failed to init\n";
    // The automatic choice expects the same two lines as the kit device, while DirectSound expects
    // only the general failure line. Off and silent log nothing, and their variables outlive the
    // start.
    const struct {
        uint32_t type;
        bool logged;
        const char *log;
    } cases[] = {{kSndDeviceOff, false, ""},
                 {kSndDeviceAuto, true, kitFails},
                 {kSndDeviceKit, true, kitFails},
                 {kSndDeviceDirectSound, true, "Sound failed to init\n"},
                 {kSndDeviceSilent, false, ""}};
    for (const auto &c : cases) {
        // Each pass starts from a reset, so a variable or device type left by the previous case
        // cannot decide this one.
        SndResetForTest();
        // A marker planted before the start: reading it back as 1 or 0 afterwards tells whether
        // the start shut sound down again.
        SndSetGlobalVar(0x30027BEA, 1);
        SndSetDeviceType(c.type);
        LogCapture log;
        SndInit(0);
        EXPECT_EQ(log.Take(), c.log) << c.type;
        // A failed start shuts sound down, which frees the variables.
        EXPECT_EQ(SndGetGlobalVar(0x30027BEA), c.logged ? 0 : 1) << c.type;
    }
    // The last case, the silent device, started and still holds its variable, so the first call
    // has something to free and the second finds sound already down.
    SndShutdown();
    SndShutdown();  // safe again
    EXPECT_EQ(SndGlobalVarCount(), 0u);
    SndResetForTest();
}

TEST(Sound, GlobalVariablesAreAddedOnFirstUseAndReadZeroWhenAbsent) {
    SndResetForTest();
    EXPECT_EQ(SndGetGlobalVar(7), 0);
    SndSetGlobalVar(7, 5);
    // The second value replaces the first and keeps its sign, so three sets leave two variables.
    SndSetGlobalVar(7, -2);
    SndSetGlobalVar(8, 1);
    EXPECT_EQ(SndGetGlobalVar(7), -2);
    EXPECT_EQ(SndGlobalVarCount(), 2u);
    SndResetForTest();
}

TEST(Sound, AnUnreadableCategoryFileIsLoggedAndAnEmptyNameLoadsNothing) {
    // Take empties the capture as it returns the text, so each check below sees only the lines
    // logged since the one before.
    LogCapture log;
    SndLoadCategoryFile(u"");
    EXPECT_EQ(log.Take(), "");
    SndLoadCategoryFile(u"no-such-categories.ini");
    EXPECT_EQ(log.Take(), "Sound: Failed to load category init file no-such-categories.ini\n");
    // An archive pseudo name is shown as its id (no archive is open here).
    char16_t pseudo[3];
    // 175192 is 0x2AC58, which the log line pads to six hex digits.
    FileIdToName(175192, pseudo);
    SndLoadCategoryFile(pseudo);
    EXPECT_EQ(log.Take(), "Sound: Failed to load category init file 0x02ac58\n");
    SndLoadEnvironmentFile(u"no-such-presets.ini");
    EXPECT_EQ(log.Take(), "Sound: Failed to load eax init file no-such-presets.ini\n");
    TempDir dir;
    const std::string path = dir.Path() + "/categories.ini";
    FILE *file = fopen(path.c_str(), "w");
    fputs("[Music]\nVolume=-50\n", file);
    // Closing flushes the buffered text, so the loader finds the whole file on disk.
    fclose(file);
    char16_t name[260];
    OsAnsiToWide(name, path.c_str(), 260);
    SndLoadCategoryFile(name);
    EXPECT_EQ(log.Take(), "") << "a readable file is not reported";
    ExeIoStopWorkers(kPlatInfinite);  // file requests started the executive
}

TEST(Sound, SwitchedOffByTheUserItReadsAndReportsNoSoundFiles) {
    SndResetForTest();
    SndSetDeviceType(kSndDeviceOff);
    SndInit(0);
    // The same two names are logged as failures in the test above, so the silence here comes from
    // the device being off.
    LogCapture log;
    SndLoadCategoryFile(u"no-such-categories.ini");
    SndLoadEnvironmentFile(u"no-such-presets.ini");
    EXPECT_EQ(log.Take(), "");
    SndResetForTest();
}

TEST(Models, SwitchesCountAndTheCompositeLoadWaitsForAnArchive) {
    ModelResetForTest();
    ModelForceHighestLod(true);
    ModelForceHighestLod(true);
    ModelForceHighestLod(false);
    EXPECT_EQ(ModelIsHighestLodForced(), 1u) << "on while raised more often than lowered";
    ModelForceHighestLod(false);
    EXPECT_EQ(ModelIsHighestLodForced(), 0u);
    // Two raises and two lowers have brought the count back to zero, and one more lower asserts
    // instead of going below it.
    EXPECT_ASSERTS(ModelForceHighestLod(false));
    EXPECT_ASSERTS(ModelSuppressImpostors(false));

    LogCapture log;
    CpsDataLoad(kMdlCompositeFileId);
    EXPECT_EQ(log.Take(), "Composite data file 13290 not loaded: no archive is open\n");
    EXPECT_EQ(CpsDataSize(), 0u);
    // The argument is evaluated first, so the composite data is shut down before the models, which
    // receive its result.
    ModelShutdown(CpsShutdown());
    ModelResetForTest();
}

TEST(Graphics, WithoutADeviceQueriesGiveTheirNoDeviceAnswers) {
    EXPECT_EQ(GrDeviceExists(), 0u);
    EXPECT_EQ(GrDeviceGetMode(nullptr), kGrModeNoDevice);
    EXPECT_EQ(GrDeviceGetType(nullptr), kDdiTypeNone);
    EXPECT_ASSERTS(GrDeviceGetParam(nullptr, kGrParamRefreshRate));
    GrRecorder backEnd;
    // The recorder has to be in place before the device is created, and the scope, declared after
    // it, ends first.
    GrRecorderScope scope(&backEnd);
    HGrDevice device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    ASSERT_TRUE(device);
    // Once a device exists, a null handle reaches it: the mode and rate set through null are read
    // back through null.
    GrDeviceSetMode(nullptr, kGrModeFullScreen);
    GrDeviceSetModeParam(nullptr, kGrModeFullScreen, kGrParamRefreshRate, 75);
    EXPECT_EQ(GrDeviceGetMode(nullptr), kGrModeFullScreen);
    EXPECT_EQ(GrDeviceGetParam(nullptr, kGrParamRefreshRate), 75u);
    EXPECT_ASSERTS(GrDeviceGetParam(nullptr, kGrParamCount)) << "parameters stop at 25";
    HandleClose(HandleOf(device));
    EXPECT_EQ(GrDeviceExists(), 0u);
}

TEST(Sound, TheMusicContextSetsTheKindAndIdVariables) {
    SndResetForTest();
    SndSetMusicContext(4, 0xBD8403A2);
    EXPECT_EQ(SndGetGlobalVar(0x4DD95B92), 4);
    // The getter returns a signed value and 0xBD8403A2 lies above 0x7FFFFFFF, so it comes back
    // negative until cast. 805308235 below fits and needs no cast.
    EXPECT_EQ(static_cast<uint32_t>(SndGetGlobalVar(0x9735747C)), 0xBD8403A2u) << "a hash keeps all its bits";
    EXPECT_EQ(SndGetMusicKind(), 4u);
    SndSetMusicContext(0, 805308235);
    EXPECT_EQ(SndGetMusicKind(), 0u);
    EXPECT_EQ(SndGetGlobalVar(0x9735747C), 805308235);
    EXPECT_EQ(SndGlobalVarCount(), 2u) << "set again, not added again";
    SndResetForTest();
}
