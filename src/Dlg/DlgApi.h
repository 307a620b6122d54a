// The dialog windows shown without the game's UI: the error box, the alerts,
// the installer's message box, its folder chooser and the install prompt
// (the splash, repair and disc windows the downloader drives are in
// DlgSplash.h and DlgArchive.h). All are modal and drawn by the dialog kit
// (DnDlg.h); they run on the thread that calls them.
#pragma once

#include <cstdint>

// The modal error box (512 x 360): returns when the user pressed OK or the
// window was gone. text is UTF-8.
void DnShowError(const char *text);
// The alert windows: the message with a web link and OK; the question with
// Yes (1) and No (0; also when the window was gone).
void AlertShow(const char *text, uint32_t linkId);
uint32_t AlertAsk(const char *text, const char *question, uint32_t linkId);
// The installer's message box drawn as the alert message window without its
// link: (text, caption, flags) -> OK.
uint32_t AlertMessageBox(const char *text, const char *caption, uint32_t flags);

// Minimises the game window before an alert's link opens the browser, which
// must not open behind a full-screen game. The program registers it at
// start-up, since the game window belongs to the graphics core above the
// dialogs; without one nothing is minimised.
using DnMinimizeProc = void (*)();
void DnSetMinimizeGameWindow(DnMinimizeProc proc);

// The install folder chooser window of the installer's UI services: 1 with
// the chosen folder in inOut (proposed as "<folder>/Vendral"), 0 cancelled.
uint32_t DnChooseFolder(uint32_t size, char16_t *inOut);
// Sets the text of a control of a dialog window (the installer's item
// texts); nothing when it has no such control.
void DnSetItemText(void *window, uint32_t item, const char16_t *text);

// The install prompt: 0 run the installed program, 1 reinstall there, 2
// uninstall, 3 the window was closed. With uninstallOption the "run" link is
// left out.
uint32_t DnShowInstallPrompt(const char16_t *installedPath, uint32_t uninstallOption);
