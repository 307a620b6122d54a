// The installation questions of the start-up sequence.
#include <cstdint>

#include "Dlg/DlgApi.h"
#include "App/InApi.h"
#include "Main/MainApi.h"
#include "App/ParamApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsPatch.h"
#include "Base/os/OsPath.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Net/download/DnApi.h"

namespace {

// Set by the install check on the main thread before the game context
// exists; read by the main routine afterwards.
uint32_t g_runningInstalled = 0;

// Identifies this game's installation in the system's game registrations.
constexpr uint8_t kInstallGuid[kInGuidBytes] = {0x5d, 0x0e, 0x41, 0x8c, 0x27, 0x93, 0x4b, 0x1a,
                                                0x9e, 0x6f, 0x30, 0xc2, 0x71, 0xd4, 0x58, 0xb6};
constexpr uint32_t kFirstInstallerText = 27;

// The installer lies below the dialog windows: it shows its message boxes
// through this table, as alert windows (whose text is UTF-8).
uint32_t ShowInstallerBox(void *, const char16_t *text, const char16_t *caption, uint32_t flags) {
    char narrowText[2048], narrowCaption[512];
    StrToUtf8(narrowText, text, sizeof narrowText);
    StrToUtf8(narrowCaption, caption, sizeof narrowCaption);
    return AlertMessageBox(narrowText, narrowCaption, flags) ? kInBoxAnswerOk : 0;
}
void *NoDialogWindow() {
    return nullptr;
}
const InUiServices kUiServices = {ShowInstallerBox, DnSetItemText, NoDialogWindow, DnChooseFolder};

}  // namespace

void MainInitInstaller() {
    const char *texts[kInStringCount];
    for (uint32_t i = 0; i < kInStringCount; ++i)
        texts[i] = ConstTxtEmbGet(kFirstInstallerText + i);
    InInit(texts, kInstallGuid);
    InSetUiServices(&kUiServices);
}

uint32_t MainInstRunningInstalled() {
    return g_runningInstalled;
}

uint32_t MainInstCheck() {
    char16_t installPath[kOsMaxPath];
    InGetInstallPath(kOsMaxPath, installPath);
    if (!InGameExplorerVerifyAccess())
        return 0;
    if (!installPath[0])
        return 1;
    const uint32_t uninstall = ParamGetFlag(kParamUninstall);
    char16_t exe[kOsMaxPath];
    OsGetExePath(exe, kOsMaxPath);
    // The program's own extension (none here): another name is no program
    // file of an installation, such as a side image.
    if (!PathHasProgramExt(exe))
        return 1;
    if (!uninstall) {
        if (StrCompareNoCaseW(exe, installPath) == 0) {
            g_runningInstalled = 1;
            return 1;
        }
        char16_t dir[kOsMaxPath], archive[kOsMaxPath], withExt[kOsMaxPath];
        if (PathGetProgramDir(dir, kOsMaxPath) && PathCombine(archive, dir, ProductGetShortName(), kOsMaxPath) &&
            PathSetExt(withExt, archive, u".dat", kOsMaxPath) && PathIsFile(withExt)) {
            g_runningInstalled = 1;
            return 1;
        }
    }
    if (!InRequireAdmin())
        return 0;
    switch (DnRunInstallPrompt(installPath, uninstall)) {
    case 0:
        if (!PathIsFile(installPath))
            return 1;
        OsPatchStart(nullptr, 0, installPath);
        return 0;
    case 1:
        g_runningInstalled = 0;
        return 1;
    case 2:
        InUninstall();
        return 0;
    case 3:
        return 0;
    default:
        ASSERTMSG(false, "MainInst: unknown install choice");
        return 0;
    }
}
