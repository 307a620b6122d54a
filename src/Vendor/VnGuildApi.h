// The guild vendors' pages of the vendor window: the guild hall services
// (kind 5), the faction donation (kind 6), the guild registration (kind 8)
// and the tabard designer (kind 9) with its pickers.
//
// Thread rules: the UI thread of the game's event context only; no locks.
#pragma once

#include <cstdint>

#include "Client/Guild/GuCliApi.h"
#include "Engine/Frame/FrApi.h"
#include "Ui/Controls/UiCtlInstance.h"

// Places a child at x, y (up from the bottom) in its parent's client area;
// a negative size counts as 0, a null frame is skipped.
void VnGuildPlace(HFrame f, float x, float y, float w, float h);

// ---------------------------------------------------------------------------
// The guild services page (kind 5): the services this vendor offers, those
// the guild owns marked, the selected one in detail, bought for gold.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnServiceHeader = 0,
    kVnServiceBtnBuy = 1,
    kVnServiceBtnExit = 2,
    kVnServiceList = 3,
    kVnServiceDetail = 4,
    kVnServiceDialog = 5,
};
// Guild services are 1..14; 15 is none.
inline constexpr uint32_t kVnServiceFirst = 1, kVnServiceLast = 14, kVnServiceNone = 15;
// The services' icons: the data archive's image is not known, and 0 shows
// none.
inline constexpr uint32_t kVnServiceIconFile = 0;
// A service's texts and icon cell (14 for none); other services give 100298.
uint32_t VnGuildServiceNameText(uint32_t service);
uint32_t VnGuildServiceDescText(uint32_t service);
uint32_t VnGuildServiceIconCell(uint32_t service);
// The price in gold, 0 outside 1..14.
uint32_t VnGuildServicePrice(uint32_t service);

// The entry: a list row, or with kVnServiceEntryDetail the page's detail.
inline constexpr uint32_t kVnServiceEntryDetail = 0x1000;
enum : uint32_t {
    kVnServiceEntryImage = 0,
    kVnServiceEntryOwned = 1,
    kVnServiceEntryName = 2,
    kVnServiceEntryDesc = 3,
    kVnServiceEntryPrice = 4,
    kVnServiceEntryHighlight = 5,
};
enum VnServiceEntryMsg : uint32_t {
    kVnServiceEntryMsgDeselect = 70,
    kVnServiceEntryMsgSelect = 71,
    kVnServiceEntryMsgOwned = 72,
    kVnServiceEntryMsgService = 73,
};
VD_UI_PAYLOAD(kVnServiceEntryMsgDeselect, UiNoData)
VD_UI_PAYLOAD(kVnServiceEntryMsgSelect, UiNoData)
VD_UI_PAYLOAD(kVnServiceEntryMsgOwned, uint32_t)
VD_UI_PAYLOAD(kVnServiceEntryMsgService, uint32_t)
// The optional creation record.
struct VnServiceEntryInit {
    uint32_t service, owned;
};
uintptr_t VnGuildServiceEntry(const FrameMsg *msg, uintptr_t value, void *out);
// The entry's service, 15 for none.
uint32_t VnGuildServiceEntryGet(HFrame entry);
uintptr_t VnGuildAddServiceProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The guild register page (kind 8): a player without a guild founds one by
// name and tag for the fee; a member sees the guild's name.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnRegisterBtnRegister = 0,
    kVnRegisterBtnCancel = 1,
    kVnRegisterForm = 2,
    kVnRegisterMemberText = 3,
    kVnRegisterGold = 4,
    kVnRegisterDialog = 5,
};
// The form's children: the two entries and their captions.
enum : uint32_t { kVnFormName = 0, kVnFormTag = 1, kVnFormNameText = 2, kVnFormTagText = 3 };
// The form's messages: the name and the tag (value: the characters to copy,
// the terminator not counted; out: a buffer of one more), both acceptable
// (out: uint32_t *).
enum VnRegisterFormMsg : uint32_t { kVnFormMsgName = 70, kVnFormMsgTag = 71, kVnFormMsgValid = 72 };
VD_UI_PAYLOAD(kVnFormMsgName, uint32_t)
VD_UI_PAYLOAD(kVnFormMsgTag, uint32_t)
VD_UI_PAYLOAD(kVnFormMsgValid, UiNoData)
// The longest name and tag a registration sends.
inline constexpr uint32_t kVnGuildNameChars = 32, kVnGuildTagChars = 5;
uintptr_t VnGuildRegisterForm(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t VnGuildRegisterProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The guild faction page (kind 6, window 73): a guild member donates 5000
// of the player's points of a faction to the guild allied with it, after
// typing the own character's name.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnFactionStatus = 0,
    kVnFactionHeader = 1,
    kVnFactionBtnDonate = 2,
    kVnFactionBtnCancel = 3,
    kVnFactionConfirm = 4,
    kVnFactionDialog = 5,
};
// The confirmation's children: caption, request and the name's edit.
enum : uint32_t { kVnConfirmCaption = 0, kVnConfirmRequest = 1, kVnConfirmEdit = 2 };
// The confirmation's messages: whether the typed text matches (out:
// uint32_t *) and the expected name.
enum VnFactionConfirmMsg : uint32_t { kVnConfirmMsgMatches = 70, kVnConfirmMsgExpected = 71 };
VD_UI_PAYLOAD(kVnConfirmMsgMatches, UiNoData)
VD_UI_PAYLOAD(kVnConfirmMsgExpected, const char16_t *)
// The own name keeps, and the edit takes, one less than this many
// characters; the two compare over this many.
inline constexpr uint32_t kVnFactionNameChars = 20;
inline constexpr uint32_t kVnFactionDonation = 5000;
// A faction's twelve words: its counter, second counter, the other
// faction's counter, the header, the six status texts (at least 5000, allied
// with the other faction, below 2500, guild not allied, 2500 to 4999, no
// guild), the confirmation's caption and request. Null beyond faction 1.
inline constexpr uint32_t kVnFactionCount = 2;
const uint32_t *VnFactionDef(uint32_t faction);
// The status text a page of a faction not in the table shows.
inline constexpr uint32_t kVnFactionUnknownText = 3;
uintptr_t VnGuildFactionConfirm(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t VnGuildAdjustFactionProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The guild tabard pickers: each reads and writes its words of a design
// record and chooses at random; the player's changes notify the parent 6.
// ---------------------------------------------------------------------------
// The design: 0 background, 1 pattern and 2 emblem colour (each colour x 16
// + brightness), 3 pattern 0..8, 4 variant 0..31, 5 emblem 0..173, 6 the
// own guild's emblem word 6 (or 0).
struct GuildTabard {
    uint32_t words[7];
    bool operator==(const GuildTabard &) const = default;
};
// The design's pattern counts the constant tables' shapes (9), its variant
// their patterns (32).
// The design of a guild's emblem record, with the words that no picker can
// show (a packed colour of 256 or more, a pattern beyond 8, a variant
// beyond 31, an emblem beyond the table) as the pickers' defaults: colour
// 0 at brightness 8, pattern, variant and emblem 0. *adjusted tells
// whether one was. The emblem record comes from the server.
GuildTabard VnTabardFromEmblem(const GuildEmblem &emblem, uint32_t *adjusted);
// The record's words of the guild client's emblem record, in the same order.
GuildEmblem VnTabardToEmblem(const GuildTabard &tabard);

enum VnPickerMsg : uint32_t { kVnPickerMsgRandom = 70, kVnPickerMsgWrite = 71, kVnPickerMsgRead = 72 };
VD_UI_PAYLOAD(kVnPickerMsgRandom, UiNoData)
VD_UI_PAYLOAD(kVnPickerMsgWrite, UiNoData)  // out: GuildTabard *
VD_UI_PAYLOAD(kVnPickerMsgRead, const GuildTabard *)
inline constexpr uint32_t kVnPickerNotifyChanged = 6;

// The arrow look of a small push button, pushed with a data word of flags:
// one of the 21 x 21 cells of art 111776.
uintptr_t VnArrowButtonArt(const FrameMsg *msg, uintptr_t value, void *out);
// The cell for the flags, pushed or not.
uint32_t VnArrowButtonCell(uint32_t flags, uint32_t pushed);

// The pattern picker: "TxtPattern" and four arrows that step through the
// patterns and their variants. Creation value: a GuildTabard * or null.
enum : uint32_t {
    kVnPatternText = 1,
    kVnPatternLeftLarge = 2,
    kVnPatternLeft = 3,
    kVnPatternRight = 4,
    kVnPatternRightLarge = 5,
};
uintptr_t VnGuildTabardPattern(const FrameMsg *msg, uintptr_t value, void *out);

// The colour picker: the three targets (background, emblem, pattern), the
// palette of the 16 colours at the target's brightness and the brightness
// slider. Creation value: a GuildTabard * or null. Its words: entry 0 (the
// background) is word 0, entry 1 (the emblem) word 2, entry 2 (the
// pattern) word 1.
enum : uint32_t {
    kVnColorBtnBackground = 0,
    kVnColorBtnEmblem = 1,
    kVnColorBtnPattern = 2,
    kVnColorBrightness = 3,
    kVnColorPick = 4,
};
uintptr_t VnGuildTabardColor(const FrameMsg *msg, uintptr_t value, void *out);

// The emblem picker: child 0 "Emblems", a view over a list of one cell
// (VnGuildTabardEmblemCell, row id the emblem) per emblem in two rows.
// Creation value: a GuildTabard * or null.
inline constexpr uint32_t kVnEmblemView = 0;
// The cell's message: selected (0 or 1).
enum VnEmblemCellMsg : uint32_t { kVnEmblemCellMsgSelected = 70 };
VD_UI_PAYLOAD(kVnEmblemCellMsgSelected, uint32_t)
uintptr_t VnGuildTabardEmblemCell(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t VnGuildTabardEmblem(const FrameMsg *msg, uintptr_t value, void *out);
// The cell's selected state.
uint32_t VnGuildTabardEmblemCellSelected(HFrame cell);

// ---------------------------------------------------------------------------
// The guild tabard page (kind 9): an officer designs the guild's tabard with
// the three pickers on a preview of the own character and buys it; a player
// outside a guild sees a help text.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnTabardHelp = 0,
    kVnTabardDoll = 1,
    kVnTabardColor = 2,
    kVnTabardEmblem = 3,
    kVnTabardPattern = 4,
    kVnTabardBtnZoom = 5,
    kVnTabardBtnAccept = 6,
    kVnTabardBtnRandom = 7,
    kVnTabardBtnCancel = 8,
    kVnTabardGold = 9,
};
// The lowest guild rank that may buy a design is one above this.
inline constexpr uint32_t kVnTabardRankNeeded = 4;
uintptr_t VnGuildTabardProc(const FrameMsg *msg, uintptr_t value, void *out);
