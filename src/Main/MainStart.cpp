// The start-up and shutdown sequences.
//
// Start-up ends either in an event context whose first event is the main
// routine, or in an orderly stop through EvtStop: while no event context
// exists, stopping means stopping the run loop, so ExeIoRun returns and
// shutdown runs.
#include "Main/MainApi.h"

#include <cstring>

#include "App/EvtApi.h"
#include "App/InApi.h"
#include "Main/Diag.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/os/OsInput.h"
#include "Base/os/Space.h"
#include "Base/rtl/Log.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Client/Lang/LangApi.h"
#include "Const/ConstApi.h"
#include "Net/download/DnApi.h"
#include "Net/gc/GcApi.h"
#include "Platform/PlatApi.h"

namespace {

// The reader that keeps every line logged between start-up and shutdown in
// memory, where the crash report finds them. Main thread only.
LogReader *g_logReader = nullptr;
// Set once the downloader was switched on, so that shutdown ends it.
uint32_t g_downloaderStarted = 0;

void MainParseCommandLine() {
    ParamParseCommandLine();
}

// Crash reports and the watchdog's reports go to the user's product folder
// from here on (the folder is created).
// The "authsrv" option, when given, replaces the auth server's look-up.
void MainSetAuthServer() {
    const char16_t *authServer = ParamGetString(kParamAuthSrv);
    if (authServer && authServer[0])
        GcConnSetAuthAddress(authServer);
}

void MainSetReportFolder() {
    char16_t folder[kOsMaxPath];
    InGetUserFolder(folder, kOsMaxPath);
    if (folder[0])
        ExeSetReportFolder(folder);
}

}  // namespace

// The block handed to the main routine: the options, with "email" and
// "character" falling back to their preferences when empty, the modifier
// chord held now, and the preferences the game reads before its own start.
void MainFillStartBlock(MainStartBlock *block) {
    memset(block, 0, sizeof *block);
    const char16_t *email = ParamGetString(kParamEmail);
    ASSERT(email);
    if (!email[0]) {
        email = PrefGetString(kPrefStringEmail);
        ASSERT(email);
    }
    StrCopyW(block->email, email, sizeof block->email / sizeof block->email[0]);
    StrCopyW(block->password, ParamGetString(kParamPassword), sizeof block->password / sizeof block->password[0]);
    const char16_t *character = ParamGetString(kParamCharacter);
    ASSERT(character);
    if (!character[0]) {
        character = PrefGetString(kPrefStringSecurityCharacterName);
        ASSERT(character);
    }
    StrCopyW(block->character, character, sizeof block->character / sizeof block->character[0]);
    // Asked in this order: Alt, Ctrl, Shift (key ids 0, 1, 2).
    const uint32_t alt = OsInputKeyIsDown(0);
    const uint32_t ctrl = OsInputKeyIsDown(1);
    const uint32_t shift = OsInputKeyIsDown(2);
    block->modifierChord = alt && ctrl && shift ? 1 : 0;
    block->soundEax = PrefGetFlag(kPrefFlagSoundEax);
    block->soundOptimizeStereo = PrefGetFlag(kPrefFlagSoundOptimizeStereo);
    block->postProcess = PrefGetFlag(kPrefFlagPostProcess);
    block->soundGlobalFocus = PrefGetFlag(kPrefFlagSoundGlobalFocus);
    block->soundHardware3d = PrefGetFlag(kPrefFlagSoundHardware3d);
    block->reflections = PrefGetValue(kPrefValueReflections);
    block->shadowQuality = PrefGetValue(kPrefValueShadowQuality);
    block->terrainQuality = PrefGetValue(kPrefValueTerrainQuality);
    block->textureLod = PrefGetEnum(kPrefEnumTextureLod);
    block->noLod = PrefGetFlag(kPrefFlagNoLod);
    block->volMaster = PrefGetEnum(kPrefEnumVolMaster);
    block->volMusic = PrefGetEnum(kPrefEnumVolMusic);
    block->volBackground = PrefGetEnum(kPrefEnumVolBackground);
    block->volDialog = PrefGetEnum(kPrefEnumVolDialog);
    block->volEffect = PrefGetEnum(kPrefEnumVolEffect);
    block->volUi = PrefGetEnum(kPrefEnumVolUi);
    block->soundQuality = PrefGetEnum(kPrefEnumSoundQuality);
}

void MainInitCrashTexts() {
    // The crash dialog's texts in the user's language, before any data file.
    for (uint32_t i = 0; i < kEdTextSlots; ++i)
        EdSetText(i, ConstTxtEmbGet(42 + i));
}

void MainLogOpen() {
    g_logReader = LogReaderCreate(0);
}

void MainLogClose() {
    if (g_logReader) {
        LogReaderDestroy(g_logReader);
        g_logReader = nullptr;
    }
}

void MainRun() {
    MainRegisterNetworkHooks();
    MainRegisterCompositeQueries();
    MainRegisterViewHooks();
    MainRegisterPreferenceHooks();
    MainRegisterFrontEndHooks();
    MainRegisterGameViewHooks();
    MainRegisterLanguageHooks();
    MainRegisterGameControlHooks();
    // Relative paths in the rest of the program resolve in its own folder.
    OsSetCurrentDirToProgram();
    // Web links open in the user's language where the site has one.
    UrlSetLanguage(static_cast<uint32_t>(OsGetUserLanguage()));
    MainInitCrashTexts();
    MainLogOpen();
    OsLogFolders();
    ConstLogIncompleteTables();
    // The watchdog, with its report on request enabled.
    ExeWatchdogStart(1, 0);
    MainParseCommandLine();
    if (ParamGetFlag(kParamExit)) {
        EvtStop();
        return;
    }
    MainInitInstaller();
    MainSetReportFolder();
    if (ParamGetFlag(kParamDiag)) {
        // The network diagnostic instead of the game: its report goes to the
        // user folder.
        char16_t folder[kOsMaxPath];
        char16_t report[kOsMaxPath];
        InGetUserFolder(folder, kOsMaxPath);
        PathCombine(report, folder, u"NetworkDiag.log", kOsMaxPath);
        DiagRun(report);
        EvtStop();
        return;
    }
    if (!MainInstCheck()) {
        EvtStop();
        return;
    }
    MainSetAuthServer();
    g_downloaderStarted = 1;
    DnEnable(1);
    if (!DnOpenArchive()) {
        EvtStop();
        return;
    }
    PrefLoad();
    // The language list, with the user's language first, once the
    // preference store the language checks read is there.
    LangInit();
    MainStartBlock block;
    MainFillStartBlock(&block);
    // From here the block is the password's only holder.
    ParamSetString(kParamPassword, u"");
    EvtRunContext(MainEntry, sizeof block, &block);
    // The context has its own copy.
    PlatWipe(&block, sizeof block);
}

void MainStartup() {
    MainRun();
}

void MainRestartMediaCenter() {
    // The option is accepted, but there is no Media Center shell to go back to.
    if (ParamGetFlag(kParamMce))
        LogPrintf(1, "Main: no Media Center shell to restart");
}

void MainRelaunchElevated() {
    // Nothing to honour: this platform has no elevated restart, so the
    // installer's rights check never asks for one (InRequireAdmin).
}

void MainShutdown() {
    if (g_downloaderStarted) {
        g_downloaderStarted = 0;
        DnShutdown();
    }
    // The run loop has returned, so no worker holds a scratch block: every
    // block must be back in the cache.
    SpaceShutdown();
    MainLogClose();
    MainRestartMediaCenter();
    MainRelaunchElevated();
}

int WinMainRun() {
    COsTimerPeriod period(1);
    MainStartup();
    ExeIoRun();
    MainShutdown();
    return ExeGetExitCode();
}
