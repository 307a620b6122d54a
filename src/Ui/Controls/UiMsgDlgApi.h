// The message dialog and the result-code dialogs: the one way the front
// end, the store and the vendors tell the player something, or why a
// request failed (a localised message with the server address and the
// numeric code).
//
// Texts are encoded texts (Text/TextApi.h); a text built here lives until
// the context's next TextBufferReleaseAll, as every built text does.
//
// Thread rules: the frame system's thread only. Misuse asserts.
#pragma once

#include <cstdint>

#include "Base/exe/ExeNet.h"
#include "Engine/Frame/FrApi.h"

// What a result-code message reads of a request's result. The request's
// own record belongs to its module (the network client's login record,
// the store's order record); the caller fills the fields its request kind
// has and leaves the others zero:
//   13: detail, serverAddress; 14 (log-in): detail (the account name),
//   serverAddress, region, diag, restrictMinutes, restrictReason;
//   16, 18, 37, 203: detail; 22, 30, 35: serverAddress; 29: flags,
//   serverAddress; 55, 59, 60 (store): subCode.
// An address counts as present when any of its bytes is not zero.
struct UiResultRecord {
    uint32_t result;
    const char16_t *detail;  // null for none
    ExeNetAddr serverAddress;
    int32_t region;
    int16_t diag0;
    uint16_t diag1, diag2;
    int16_t diag3;
    uint32_t restrictMinutes;
    uint32_t restrictReason;
    uint32_t flags;
    uint32_t subCode;
};

// ---------------------------------------------------------------------------
// Dialogs. Each is a frame whose child 0 is the product's message box; it
// tells its parent (FrNotifyParent) and then destroys itself.
// ---------------------------------------------------------------------------
// The message box with one button (button 5, text 23): style 0xA0, 0x10A0
// when modal, plus 0x2000 with the second flag (the wide box). Tells its
// parent 6 when dismissed. Links 1..9 in the text open web pages.
// parent 0: the root.
HFrame UiMsgDlgCreate(HFrame parent, uint32_t childId, const char16_t *text, uint32_t modal, uint32_t second);
uintptr_t UiMsgDlgProc(const FrameMsg *msg, uintptr_t value, void *out);
// The two-button box of result 104: button 5 (text 23) tells 7, button 2
// (text 24) tells 6.
uintptr_t UiErrorConfirmDlgProc(const FrameMsg *msg, uintptr_t value, void *out);
// The re-authentication frame of result 14: child 0 is the re-authentication
// dialog (style 48) with the product's dialog frame; its 6 reaches the
// parent as 7 and its 7 as 6.
uintptr_t UiErrorAuthDlgProc(const FrameMsg *msg, uintptr_t value, void *out);
// The re-authentication dialog's procedure, installed by the log-in
// screens (src/Main). Until then child 0 is an empty dialog that tells 7
// when it is closed. null restores that.
void UiErrorSetAuthDialogProc(FrProc proc);

// The product's message box alone (UiCtlMsgBoxProc with UiCtlDlgProc
// pushed) as a child of parent, for a caller that hears its codes itself
// (7 button 2, 9 to 11 buttons 4 to 6). Each label or text id of 0 is left
// as it is; buttons are 2, 4, 5 and 6.
HFrame UiMsgBoxCreate(HFrame parent, uint32_t childId, uint32_t style, const char16_t *text);
void UiMsgBoxSetLabel(HFrame box, uint32_t button, uint32_t textId);
// The box's check box (style 0x2000): its state without a notification and
// its label; and whether it is ticked.
void UiMsgBoxSetCheck(HFrame box, uint32_t checked, uint32_t labelTextId);
uint32_t UiMsgBoxChecked(HFrame box);

// The message of a request's result, shown (UiErrorText, UiErrorDlgShow).
HFrame UiErrorDlgCreate(HFrame parent, uint32_t childId, uint32_t kind, const UiResultRecord *record);
// The generic message of a result code, shown.
HFrame UiErrorDlgShowCode(HFrame parent, uint32_t childId, uint32_t code);
// Codes 25, 29, 31: texts 1273, 1274, 1275 with the name; else generic.
// Always wrapped with the code; code 104 in the two-button box (style 128).
HFrame UiErrorCodeDlgCreate(HFrame parent, uint32_t childId, uint32_t code, const char16_t *name);
HFrame UiErrorAuthDlgCreate(HFrame parent, uint32_t childId);
// Shows a message: shown code 14 the re-authentication frame only; 104 the
// two-button box; any other the message box with the message wrapped in
// text 1240 with the code ("%03u") as literal 8 (style 0x20A0 for 227).
HFrame UiErrorDlgShow(HFrame parent, uint32_t childId, const char16_t *message, uint32_t shownCode);

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------
// The message of a request's result with the server address, and the code
// to show (the result code, or result x 10000 + sub-code for the store's
// 175 and 179). REQUIRES: record and shownCode not null.
const char16_t *UiErrorText(uint32_t kind, const UiResultRecord *record, uint32_t *shownCode);
// The generic message of a result code (text 1272 for codes the table
// lacks); *addressShown (when not null) is set to 0.
const char16_t *UiResultCodeText(uint32_t code, uint32_t *addressShown);
// The text id of a region's name: 0..6 and -2 (international); else none
// (100298).
uint32_t UiGetRegionNameText(int32_t region);

// What the messages read above this floor; the program installs the
// mission client's function. The member may be null (no last game server).
// The login region comes the services' way (UiCtlSetWorldQueries).
struct UiResultNeighbours {
    uint32_t (*lastGameServer)(uint8_t out[24]);  // the mission client's last game server; 1 when kept
};
void UiResultSetNeighbours(const UiResultNeighbours *neighbours);
