// The installation questions of the start-up sequence.
#include <cstdint>

#include "App/InApi.h"
#include "App/Main/MainApi.h"
#include "Base/exe/ExeBase.h"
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
// No installer dialog with items is shown on this platform.
void SetNoItemText(void *, uint32_t, const char16_t *) {}
void *NoDialogWindow() {
    return nullptr;
}
const InUiServices kUiServices = {ShowInstallerBox, SetNoItemText, NoDialogWindow};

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
