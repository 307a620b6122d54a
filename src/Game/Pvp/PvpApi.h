// The PvP item windows: the creation window in which a character flagged
// for PvP item creation makes its equipment from base items, upgrades and
// a dye, and the lists of base items and upgrades its pages hold.
//
// The two PvP tables are read by the words the windows need: a base item is
// a row of ConstGetPvpUpgrade (340 rows; item type, profession, chapter and
// slot mask in its words 2, 4, 5 and 6), an upgrade a row of
// ConstGetPvpItem (390 rows; item type, chapter, slot mask, hidden bit,
// profession and sort key in its words 2, 3, 4, 5, 6 and 7).
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

inline constexpr uint32_t kPvpBaseLast = 339, kPvpUpgradeLast = 389;
inline constexpr uint32_t kPvpItemTypeNone = 46, kPvpProfessionNone = 11, kPvpSlotNone = 9;
inline constexpr uint32_t kPvpPageKinds = 8;

// What a list shows (control message 73 of a list).
struct PvpItemFilter {
    uint32_t agent;
    uint32_t pageKind;
    uint32_t itemType;    // 46 none
    uint32_t profession;  // 0..10
    uint32_t slot;        // 0..8
};
// A page's choice: table indices (0 none) and the dye colour (0 none).
struct PvpItemSelection {
    uint32_t base;
    uint32_t upgrade1, upgrade2, upgrade3;
    uint32_t dye;
};

// ---------------------------------------------------------------------------
// The lists. FrCreate (page, 0, id, PvpItemListProc, const PvpItemListInit *).
// The list notifies its parent with code 6 and the row id (a table index)
// when the player chooses a row or a fallback selection is made.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kPvpListBase = 0, kPvpListUpgrade = 1;
struct PvpItemListInit {
    uint32_t agent;
    uint32_t slotMask;
    uint32_t listKind;  // kPvpListBase or kPvpListUpgrade
};
uintptr_t PvpItemListProc(const FrameMsg *msg, uintptr_t value, void *out);
// The row of a list: {agent, index, item, slot}.
struct PvpItemEntryInit {
    uint32_t agent;
    uint32_t index;
    uint32_t item;
    uint32_t slot;
};
uintptr_t PvpItemListEntryProc(const FrameMsg *msg, uintptr_t value, void *out);

enum PvpItemListMsg : uint32_t {
    kPvpListMsgSelected = 70,  // out int32_t: the selected row id, -1 none
    kPvpListMsgHasRows = 71,   // out uint32_t
    kPvpListMsgSelect = 72,    // the row id, selected without notifying
    kPvpListMsgFilter = 73,    // const PvpItemFilter *
    kPvpListMsgRefresh = 74,   // every row refreshed
};
VD_UI_PAYLOAD(kPvpListMsgSelected, UiNoData)
VD_UI_PAYLOAD(kPvpListMsgHasRows, UiNoData)
VD_UI_PAYLOAD(kPvpListMsgSelect, int32_t)
VD_UI_PAYLOAD(kPvpListMsgFilter, const PvpItemFilter *)
VD_UI_PAYLOAD(kPvpListMsgRefresh, UiNoData)
inline constexpr uint32_t kPvpListNotifyChosen = 6;
inline constexpr uint32_t kPvpListTitle = 0, kPvpListView = 1;

enum PvpItemEntryMsg : uint32_t {
    kPvpEntryMsgIndex = 70,     // out uint32_t
    kPvpEntryMsgSelected = 71,  // selected look on (1) or off (0)
    kPvpEntryMsgRefresh = 72,
};
VD_UI_PAYLOAD(kPvpEntryMsgIndex, UiNoData)
VD_UI_PAYLOAD(kPvpEntryMsgSelected, uint32_t)
VD_UI_PAYLOAD(kPvpEntryMsgRefresh, UiNoData)
inline constexpr uint32_t kPvpEntryImage = 0, kPvpEntryName = 1, kPvpEntryDescription = 2;

// The row colours (ARGB).
inline constexpr uint32_t kPvpNameColour = 0xFFFFEAB8, kPvpNameGreyColour = 0xFFB4B4B4;
inline constexpr uint32_t kPvpDescColour = 0xFFF0F0F0, kPvpDescGreyColour = 0xFFA0A0A0,
                          kPvpDescUnmetColour = 0xFFACACAC;

// 1 when the account has not unlocked the upgrade (indices past the unlock
// set count as not unlocked). REQUIRES: upgrade <= 389.
uint32_t PvpItemIsLocked(uint32_t upgrade);
// 1 when an upgrade made for item type upgradeType fits a base of item type
// baseType.
uint32_t PvpUpgradeFitsItemType(uint32_t baseType, uint32_t upgradeType);

// ---------------------------------------------------------------------------
// The page kinds of the creation window: tab 0..7 with its equipment slot
// and the item types its bases may have.
// ---------------------------------------------------------------------------
// The slot of a page kind; 9 (none) past the kinds.
uint32_t PvpPageEquipSlot(uint32_t pageKind);
uint32_t PvpPageAcceptsItemType(uint32_t pageKind, uint32_t itemType);
// The item type a saved creation without a base stands for in a slot.
uint32_t PvpSlotDefaultItemType(uint32_t slot);
// The profession of the controlled character or an activated hero; 11 for
// any other agent and for a profession past the table.
uint32_t PvpAgentProfession(uint32_t agent);

// ---------------------------------------------------------------------------
// The creation window (game window 56) and its tab pages, one per page
// kind, created by the window with {agent, page kind}.
// ---------------------------------------------------------------------------
uintptr_t PvpItemCreateWindowProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t PvpItemCreatePageProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kPvpWindowRoster = 0, kPvpWindowCreate = 1, kPvpWindowEquipCheck = 2, kPvpWindowPages = 3,
                          kPvpWindowEquipText = 4, kPvpWindowKeptBox = 6, kPvpWindowReplaceBox = 7;
inline constexpr uint32_t kPvpPageDye = 0, kPvpPageHelp = 2, kPvpPageBase = 4;
