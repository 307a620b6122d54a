// The installation: its texts, its identity, the values it keeps in the
// registry under the product key "Software\Tolvaric\Vendral" (in the machine
// root or the user's), installing and uninstalling the program, and the
// rights and platform questions of the start-up.
//
// Thread rules: InInit runs once on the main thread during start-up, before
// any query; the queries may then run on any thread. Installing and
// uninstalling run on the thread of their caller, one at a time.
#pragma once

#include <cstdint>

inline constexpr uint32_t kInStringCount = 15;
inline constexpr uint32_t kInGuidBytes = 16;

// Keeps the installer's 15 texts (pointers to texts that live for the run)
// and the installation GUID, and builds the product key.
// REQUIRES: called once.
void InInit(const char *const *texts, const uint8_t *guid);
// REQUIRES: InInit has run; index < 15.
const char *InStringGet(uint32_t index);
// The text converted to UTF-16, bounded and terminated. REQUIRES: as
// InStringGet; size > 0.
void InStringGetWide(uint32_t index, uint32_t size, char16_t *out);
// Text 0, the product's display name ("Vendral"). REQUIRES: InInit.
const char16_t *InGetDisplayName();

// Where a product value was found.
enum : uint32_t {
    kInFoundNowhere = 0,
    kInFoundMachine = 1,
    kInFoundUser = 2,
};

// The region 0..6 that the installation recorded ("Territory", a number),
// looked up in the user's root first; -1 when missing. REQUIRES: InInit.
int32_t InGetTerritory();
// Writes "Territory" into every root that holds the installation's "Path".
// REQUIRES: InInit.
void InSetTerritory(uint32_t value);
// Writes "Chapter <n>" = "1" into every root that holds "Path".
void InSetChapter(uint32_t chapter);
// The program file of the installation ("Path", user root first), made
// absolute; empty when missing or not resolvable. REQUIRES: InInit;
// size > 0.
void InGetInstallPath(uint32_t size, char16_t *out);
// The folder of the install disc set ("CD"); empty when missing.
void InGetCdPath(uint32_t size, char16_t *out);
// The web page of retailer 0 or 1 the installation names ("RetailerPage1",
// "RetailerPage2"), as UTF-8; empty when missing (the default). REQUIRES:
// InInit; size > 0.
void InGetRetailerPage(uint32_t retailer, uint32_t size, char *out);
// The user's folder of the product: the documents folder joined with the
// display name (screenshots, chat logs, templates, reports). Empty when the
// documents folder is unknown or the result does not fit.
// REQUIRES: InInit; outChars >= kOsMaxPath.
void InGetUserFolder(char16_t *out, uint32_t outChars);

// Installs the program image to targetPath (the install folder joined with
// "Vd" and the program extension): the install actions as one transaction,
// then the hand-off to the installed copy (OsPatchStart), after which the
// caller ends. 1 when installed and handed over, 0 when nothing stayed
// installed. Installing over the running program writes the image beside it
// as ".tmp" and hands over to that. REQUIRES: InInit.
uint32_t InInstall(const void *data, uint32_t size, const char16_t *targetPath);
// Removes the installation found in the registry: the install actions of the
// scope where "Path" was found are undone in reverse, the product key is
// deleted under both roots, and "Uninstall Successful" is shown. Nothing
// happens when no installation is recorded. REQUIRES: InInit.
void InUninstall();

// Rights and platform. This platform answers as Windows 6 and later would
// (InIsVistaOrLater 1), with no elevation to ask for (InIsUacEnabled 0) and
// no parental controls to consult (InGameExplorerVerifyAccess 1).
uint32_t InIsVistaOrLater();
uint32_t InIsUacEnabled();
uint32_t InGameExplorerVerifyAccess();
// The superuser, or a user who may write into the program's folder.
uint32_t InIsAdmin();
// 1 when InIsAdmin; otherwise shows text 5 in a message box and returns 0.
// It never asks for an elevated restart: this platform has none.
uint32_t InRequireAdmin();

// Shell folders by their Windows folder ids; with kInShellFolderCreate a missing
// folder is made (the desktop never is: it is used only when it exists).
// 1 with the folder's path (no final "\"), else 0 with out empty. Each can be
// set by an environment variable:
//   programs         $VD_SHELL_PROGRAMS, else $XDG_DATA_HOME/applications
//                    (~/.local/share/applications);
//   common programs  $VD_COMMON_PROGRAMS, else /usr/local/share/applications;
//   desktop          $XDG_DESKTOP_DIR, else ~/Desktop;
//   common desktop   none;
//   program files    $VD_PROGRAM_FILES, else /opt when writable, else
//                    ~/.local/opt;
//   personal         the documents folder;
//   local data       $XDG_DATA_HOME (~/.local/share); common data none.
enum : uint32_t {
    kInShellPrograms = 0x02,
    kInShellPersonal = 0x05,
    kInShellDesktop = 0x10,
    kInShellCommonPrograms = 0x17,
    kInShellCommonDesktop = 0x19,
    kInShellLocalData = 0x1C,
    kInShellCommonData = 0x23,
    kInShellProgramFiles = 0x26,
    kInShellFolderCreate = 0x8000,
};
uint32_t InGetShellFolder(uint32_t folder, uint32_t size, char16_t *out);

// Starts a program or opens an address (anything with "://" goes to the
// desktop's opener). The program is started directly with the parameters
// split as a command line, never through a shell. 1 when started.
struct InShellExecuteInfo {
    const char16_t *verb;        // required ("open")
    const char16_t *file;        // a program path or an address
    const char16_t *parameters;  // may be null
    const char16_t *directory;   // not used: the program starts in the current folder
    uint32_t show;
};
uint32_t InShellExecute(const InShellExecuteInfo *info);

// The services the installer needs of the dialog layer above it, which the
// start-up fills in. Until it does, a message box writes its text to the log
// at level 2 and to standard error and answers OK, and setting an item text
// does nothing (no dialog window exists).
inline constexpr uint32_t kInBoxOk = 0x00;
inline constexpr uint32_t kInBoxIconError = 0x10;
inline constexpr uint32_t kInBoxAnswerOk = 1;
struct InUiServices {
    // The answer (kInBoxAnswerOk for OK). owner may be null.
    uint32_t (*messageBox)(void *owner, const char16_t *text, const char16_t *caption, uint32_t flags);
    // Sets the text of a dialog item (item 0: the window itself).
    void (*setItemText)(void *window, uint32_t item, const char16_t *text);
    // The open dialog window that owns message boxes, or null.
    void *(*dialogWindow)();
    // The install folder chooser: 1 with the accepted folder in inOut, 0
    // when cancelled. Without a dialog layer the proposal is accepted.
    uint32_t (*chooseFolder)(uint32_t size, char16_t *inOut);
};
// null restores the defaults. The table must live for the run.
void InSetUiServices(const InUiServices *services);
uint32_t InMessageBox(const char16_t *text, const char16_t *caption, uint32_t flags);
// The message box owned by owner (null: the open dialog window).
uint32_t InMessageBoxOwned(void *owner, const char16_t *text, const char16_t *caption, uint32_t flags);
// The chooser of the UI services.
uint32_t InChooseFolder(uint32_t size, char16_t *inOut);

// ---------------------------------------------------------------------------
// The install folder.
// ---------------------------------------------------------------------------
// The proposed install folder (without the program file name): the
// registered installation's folder; else this program's own folder unless it
// is called "VdSetup" or "VdSetupFull"; else the first of program files,
// documents and the registry's "ProgramFilesDir", each joined with the
// display name, that validates; else the home folder + "Vendral".
// REQUIRES: InInit; size > 0.
void InFolderGetDefault(uint32_t size, char16_t *out);
// The chooser with inOut as the initial folder: 1 with the accepted folder
// in inOut, 0 when cancelled.
uint32_t InFolderChoose(uint32_t size, char16_t *inOut);
// 1 when the folder can be created, written and has 3,600 million bytes
// free; else shows why in a message box owned by owner and returns 0. The
// folders the check created are removed again; none the user had.
uint32_t InFolderCheck(void *owner, uint32_t size, char16_t *path);
// Creates the folder (with its missing parents) and writes a test file: 0
// with the absolute path in out and path; 3 for an empty path; else the
// system's error.
uint32_t InFolderValidate(uint32_t size, char16_t *path, char16_t *out);

// Sets the text of each dialog item to the installer text of its index.
void InSetDialogTexts(void *window, uint32_t count, const uint32_t *items, const uint32_t *textIndices);
