// The steps a login passes between the account server's answer and
// character select, and the panel beside the login dialog: the end-user
// agreement, the message of the day, the second login factor (the matrix
// card and its shuffled PIN pad) and the validation and change-of-e-mail
// dialogs. The login frame creates each as a child of its own and hears
// their notifications; none of them sends a login request of its own
// except the validation mail and the change of address, which the dialogs
// run themselves.
//
// Every procedure here is created with FrCreate(parent, style, id, proc,
// creation value, name); a creation value that points to a record is read
// during the creation only.
//
// Thread rules: the game's event context's thread only; no locks.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

struct GcLoginRecord;

// ---------------------------------------------------------------------------
// The end-user agreement (window class ActDlgEula, form "ActDlgEula").
// Creation value: pointer to the login region, a u32 0..6 (larger is a
// programming error). The text of the region's agreement in the interface
// language is read from its archive file; without one Accept stays
// disabled. Notifications: 6 accepted (data: the agreement's version), 7
// declined; both buttons stay disabled afterwards.
// ---------------------------------------------------------------------------
extern const FrProc ActDlgEulaProc;
enum : uint32_t {
    kActEulaTitle = 0,
    kActEulaText = 1,     // the scrolling view; its child 0 the list of line rows
    kActEulaAccept = 2,
    kActEulaDecline = 3,
};

// ---------------------------------------------------------------------------
// The message of the day (window class ActMotd, form "Motd"): entries from
// the message file (archive file 10) for the client's language and
// territory, the seasonal calendar and the two weekly rotations, in a
// scrolling list; invisible while it has none. Creation value: none.
// Rebuilt on a language change and once the auth server's hello told the
// territory.
// ---------------------------------------------------------------------------
extern const FrProc ActMotdProc;
enum : uint32_t {
    kActMotdTitle = 0,
    kActMotdList = 1,  // the scrolling view; its child 0 the list of entries
};
// An entry's children: the expand button, the header and the body.
enum : uint32_t { kActMotdEntryButton = 0, kActMotdEntryHeader = 1, kActMotdEntryBody = 2 };

// ---------------------------------------------------------------------------
// The second login factor. The dialog's creation value points to the
// challenge: three u32 cell positions of the matrix card in answer order
// (position p: row p / 9 + 1, column p % 9 + 1; a position of 81 or more is
// logged and marks nothing). Notifications: 6 cancelled; 7 the answer (data:
// the entered digits, wide, at most 32 characters with the terminator),
// after which the answer field is empty again. The grid's creation value is
// the same challenge pointer; the cell and the PIN pad take none.
// ---------------------------------------------------------------------------
uintptr_t ActMatrixCardDlgProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t ActMatrixCardGridProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t ActMatrixCardCellProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t ActMatrixCardPinPadProc(const FrameMsg *msg, uintptr_t value, void *out);
enum : uint32_t {
    kActMatrixTitle = 0,
    kActMatrixCancel = 1,
    kActMatrixConfirm = 2,
    kActMatrixAnswer = 3,
    kActMatrixInstructions = 4,
    kActMatrixGrid = 5,   // its child 0 the list of 100 cells, ids row x 10 + column
    kActMatrixPinPad = 6, // children 0..9 the digit keys, 10 the clear key
};
inline constexpr uint32_t kActMatrixClearKey = 10;
// The cells' control messages: show the character (the value) as a header
// cell (70) or as a requested cell (71).
enum : uint32_t { kActMatrixCellHeader = 70, kActMatrixCellMark = 71 };
// The mark a cell shows: 0 none, 1 header, 2 requested.
uint32_t ActMatrixCardCellKind(HFrame cell);

// ---------------------------------------------------------------------------
// The validation dialog, for accounts whose address is not confirmed.
// Creation value: pointer to an ActValidationParam (status 2 or 3; anything
// else is a programming error). Notifications: 6 change the address, 7
// closed, 8 continue without validation, 9 the validation mail was sent
// again. While the mail is requested the dialog is disabled under the
// network wait (child 6); a failure shows as a result message (child 5).
// ---------------------------------------------------------------------------
struct ActValidationParam {
    const GcLoginRecord *login;  // the dialog reads the account name
    uint32_t accountStatus;
};
uintptr_t ActDlgValidationErrorProc(const FrameMsg *msg, uintptr_t value, void *out);
enum : uint32_t {
    kActValidationName = 0,
    kActValidationChange = 1,
    kActValidationResend = 2,
    kActValidationContinue = 3,
    kActValidationClose = 4,
    kActValidationResult = 5,
    kActValidationWait = 6,
};

// ---------------------------------------------------------------------------
// The change of the account's e-mail address (form "ActCtlChangeEmail").
// Creation value: none. Notifications: 6 changed (data: the network client's
// GcNameChangeRecord: the old name and the new address), 7 cancelled.
// ---------------------------------------------------------------------------
uintptr_t ActCtlChangeEmailProc(const FrameMsg *msg, uintptr_t value, void *out);
enum : uint32_t {
    kActEmailTitle = 0,
    kActEmailNew = 1,
    kActEmailRepeat = 2,
    kActEmailPassword = 3,
    kActEmailSubmit = 7,
    kActEmailCancel = 8,
    kActEmailWait = 9,
    kActEmailMessage = 10,
};
