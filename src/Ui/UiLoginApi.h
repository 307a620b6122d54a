// The log-in screen: the login frame over the pre-game scene (ActFrLogin),
// the login dialog with its credential control (ActDlgLogin, CtlLogin and
// the legacy login control ActCtlLoginLegacy with its account field), the
// re-authentication dialog (ActDlgAuth) and the secondary authentication
// dialog (ActDlgSecondaryAuth).
//
// The frame is child 0 of the pre-game; it tells the pre-game 6 when the
// account is logged in and ready for character select (data: a pointer to
// a pointer to its copy of the login record) and 7 when the player asked to
// create an account (data: a pointer to the territory).
//
// Thread rules: the game's event context's thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

struct GcLoginRecord;

// ---------------------------------------------------------------------------
// The credential control and its host
// ---------------------------------------------------------------------------
// What the dialogs hand the control at creation (the creation value points
// to it; it must not be null): the account name and the security character
// name, either null or empty for none.
struct UiLoginDefaults {
    const char16_t *account;
    const char16_t *securityName;
};

// The values message 1070 fills: three fields, zero-filled first, each
// terminated.
inline constexpr uint32_t kUiLoginAccountChars = 64;
inline constexpr uint32_t kUiLoginPasswordChars = 202;
inline constexpr uint32_t kUiLoginSecurityChars = 20;
// The password field holds more than the login takes: its whole length is
// told to the network client, this many characters go into the values.
inline constexpr uint32_t kUiLoginPasswordMax = 404;
inline constexpr uint32_t kUiLoginPasswordUsed = 100;
struct UiLoginValues {
    char16_t account[kUiLoginAccountChars];
    char16_t password[kUiLoginPasswordChars];
    char16_t securityName[kUiLoginSecurityChars];
};

// The control's messages (also forwarded unchanged by its host CtlLogin).
enum UiLoginCtlMsg : uint32_t {
    kUiLoginMsgRead = 1070,           // fill the values
    kUiLoginMsgClear = 1071,          // clear account and password, focus the account
    kUiLoginMsgClearPassword = 1072,
    kUiLoginMsgFilled = 1073,         // out: u32, 1 when account and password hold text
    kUiLoginMsgFocusAccount = 1074,
    kUiLoginMsgFocusFirst = 1075,     // the account when empty and enabled, else the password
    kUiLoginMsgSuffix = 1076,         // the account-domain suffix choice 0..2
};
VD_UI_PAYLOAD(kUiLoginMsgRead, UiLoginValues *)
VD_UI_PAYLOAD(kUiLoginMsgClear, UiNoData)
VD_UI_PAYLOAD(kUiLoginMsgClearPassword, UiNoData)
VD_UI_PAYLOAD(kUiLoginMsgFilled, UiNoData)
VD_UI_PAYLOAD(kUiLoginMsgFocusAccount, UiNoData)
VD_UI_PAYLOAD(kUiLoginMsgFocusFirst, UiNoData)
VD_UI_PAYLOAD(kUiLoginMsgSuffix, uint32_t)

// The control's creation styles (the host passes its own style & 0x17000).
inline constexpr uint32_t kUiLoginAccountFixed = 0x1000;   // the account is prefilled and disabled
inline constexpr uint32_t kUiLoginSecurityFixed = 0x2000;  // the security name is prefilled and disabled
inline constexpr uint32_t kUiLoginNoRemember = 0x4000;     // no button that remembers the account
inline constexpr uint32_t kUiLoginHostStyles = 0x17000;

// The children of the control.
enum : uint32_t {
    kUiLoginChildAccountTitle = 0,
    kUiLoginChildAccount = 1,
    kUiLoginChildRemember = 2,
    kUiLoginChildPasswordTitle = 3,
    kUiLoginChildPassword = 4,
    kUiLoginChildSecurityTitle = 5,
    kUiLoginChildSecurityText = 6,
    kUiLoginChildSecurity = 7,
};

// The legacy login control: the three fields and the remember button; it
// tells its parent 6 with the filled state (as 1073 answers) whenever that
// may have changed.
extern const FrProc ActCtlLoginLegacyProc;
// Its account field: the product edit box that marks the characters an
// account name may not hold and shows the account-domain suffix after a
// name without an at sign.
extern const FrProc ActCtlLoginAccountFieldProc;
// The account field's own messages.
enum UiLoginFieldMsg : uint32_t {
    kUiLoginFieldRead = 82,    // the text with the shown suffix appended
    kUiLoginFieldChoice = 83,  // the suffix choice 0..2
};
struct UiLoginFieldText {
    uint32_t maximum;  // characters of the buffer, the terminator included
    char16_t *buffer;
};
VD_UI_PAYLOAD(kUiLoginFieldRead, const UiLoginFieldText *)
VD_UI_PAYLOAD(kUiLoginFieldChoice, uint32_t)
// The suffix a kind shows (kinds 1, 3, 4, 5 and 6); null for any other.
const char16_t *UiLoginSuffix(uint32_t kind);

// The login control host: one page (a page control, child 0) holding the
// legacy login control; messages 1070..1076 go to the current page's
// control, and the control's notifications above 5 reach the host's parent.
// The creation value points to the UiLoginDefaults.
extern const FrProc CtlLoginProc;

// ---------------------------------------------------------------------------
// The login dialog (row 1 of the login frame), its owner's messages and the
// codes it tells its owner
// ---------------------------------------------------------------------------
extern const FrProc ActDlgLoginProc;
enum UiLoginDlgMsg : uint32_t {
    kUiLoginDlgSubmit = 70,         // log in with this password and the other fields as typed
    kUiLoginDlgClear = 71,          // the control's 1071
    kUiLoginDlgClearPassword = 72,  // the control's 1072
    kUiLoginDlgRead = 73,           // the control's 1070 into the caller's values
};
VD_UI_PAYLOAD(kUiLoginDlgSubmit, const char16_t *)
VD_UI_PAYLOAD(kUiLoginDlgClear, UiNoData)
VD_UI_PAYLOAD(kUiLoginDlgClearPassword, UiNoData)
VD_UI_PAYLOAD(kUiLoginDlgRead, UiLoginValues *)
// The dialog's code 6: the login record and the account status that came
// with it.
struct UiLoginSucceeded {
    const GcLoginRecord *record;
    int32_t accountStatus;
};
enum : uint32_t {
    kUiLoginDlgDone = 6,       // data: const UiLoginSucceeded *
    kUiLoginDlgCreate = 7,     // the account creation link
    kUiLoginDlgSecondary = 10, // data: the kind of Gc notification 205
};
// The login dialog's children.
enum : uint32_t {
    kUiLoginDlgChildControl = 1,
    kUiLoginDlgChildLogin = 2,
    kUiLoginDlgChildCreate = 3,
    kUiLoginDlgChildTerritoryList = 4,
    kUiLoginDlgChildTerritoryText = 5,
    kUiLoginDlgChildForgot = 6,
    kUiLoginDlgChildSupport = 8,
    kUiLoginDlgChildNetDiag = 9,
    kUiLoginDlgChildResult = 10,  // the message of result 3039
    kUiLoginDlgChildWait = 11,    // the network cancel dialog
    kUiLoginDlgChildMessage = 12,
};

// What the login dialogs reach above the front end, installed by the program
// at start-up (src/Main): the network diagnostic the login dialog's link
// runs (the report's path is the user folder's "NetworkDiag.log"), the
// friend list and the mission client's chapter masks a new login resets,
// and the own character's name the re-authentication offers. A null member
// does nothing (no name); null restores that.
struct UiLoginServices {
    void (*runNetDiag)(const char16_t *reportPath);
    void (*resetFriends)();
    void (*resetChapterMasks)();
    const char16_t *(*ownCharacterName)();
};
void UiLoginSetServices(const UiLoginServices *services);

// ---------------------------------------------------------------------------
// The re-authentication and the secondary authentication dialogs
// ---------------------------------------------------------------------------
// Re-authentication: the account of the current login is fixed; tells its
// parent 6 when the login succeeded, 7 when the player cancelled. The
// result-code dialogs reach it through UiErrorSetAuthDialogProc, installed
// by the program.
extern const FrProc ActDlgAuthProc;
// Secondary authentication (row 6 of the login frame; creation value: the
// kind, 4 selects another explanation): the code the portal sent and
// whether to remember this computer; tells 6 when cancelled or when any
// login result arrived.
extern const FrProc ActDlgSecondaryAuthProc;

// ---------------------------------------------------------------------------
// The login frame
// ---------------------------------------------------------------------------
extern const FrProc ActFrLoginProc;
enum : uint32_t {
    kUiLoginFrameDone = 6,    // data: const GcLoginRecord *const *
    kUiLoginFrameCreate = 7,  // data: const int32_t *, the territory
};
// The frame's children.
enum : uint32_t {
    kUiLoginChildBottomBar = 0,
    kUiLoginChildHideUi = 1,
    kUiLoginChildRating = 2,
    kUiLoginChildRatingReason = 3,
    kUiLoginChildMotd = 4,
    kUiLoginChildOptions = 5,
    kUiLoginChildNotice = 6,
    kUiLoginChildFactorError = 7,
    kUiLoginChildRatingText = 9,
    kUiLoginChildFirstDialog = 10,  // + the dialog row 0..6
    kUiLoginChildLogin = 11,
    kUiLoginChildSecondary = 16,
};
// The password of the automatic log-in: the login dialog logs in with it and
// the other fields as the control holds them (the options' account name is
// its default).
void ActFrLoginSubmitPassword(HFrame loginFrame, const char16_t *password);

