// The inventory windows' controls: the inventory slot every item place of
// the bags, the equipment page and the bag bar is made of, and the rules by
// which a slot answers the drags held over it.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// The inventory slot: one item shown through the item image control, an
// empty-place picture when it holds none, drags of its item, and drops
// turned into notifications for its parent or into item requests. Owners
// make it with FrCreate (parent, style, id, InvSlotProc, 0, name).
// ---------------------------------------------------------------------------
uintptr_t InvSlotProc(const FrameMsg *msg, uintptr_t value, void *out);

// Behaviour and look (control message kInvSlotMsgFlags, set as a whole).
enum InvSlotFlags : uint32_t {
    kInvSlotAcceptEmptyBag = 0x1,  // container drags of containers holding no items
    kInvSlotAcceptFullBag = 0x2,   // container drags of containers holding items
    kInvSlotAcceptItem = 0x4,      // item drags placed here
    kInvSlotDisabled = 0x8,
    kInvSlotMarkA = 0x20,
    kInvSlotMarkB = 0x40,
    kInvSlotTipNear = 0x80,
    kInvSlotNoDrag = 0x100,
    kInvSlotRefuseEquipped = 0x200,  // when holding an item: no equipped items dropped
    kInvSlotHover = 0x400,
    kInvSlotQuantity = 0x800,
    kInvSlotDragged = 0x1000,  // set by the slot while its item is dragged
};

// Cells of the empty-place picture list.
enum InvSlotPicture : uint32_t {
    kInvPictureHelm = 0,
    kInvPictureChest = 1,
    kInvPictureGloves = 2,
    kInvPictureLegs = 3,
    kInvPictureBoots = 5,
    kInvPicturePrimary = 6,
    kInvPictureSecondary = 7,
    kInvPictureCostume2 = 9,
    kInvPictureBag10 = 10,
    kInvPictureBag11 = 11,
    kInvPictureBag12 = 12,
    kInvPictureOpenBag = 13,
    kInvPictureCostume1 = 14,
    kInvPictureNone = 15,
    kInvPictureFilled = 16,
    kInvPictureCape = 17,
    kInvPictureCapeEmblem = 18,
};
inline constexpr uint32_t kInvPictureCells = 20;

enum InvSlotMsg : uint32_t {
    kInvSlotMsgDragStart = 77,  // const InvSlotDragStart *: a drag dropped with the next click
    kInvSlotMsgPicture = 78,    // picture kind
    kInvSlotMsgAcceptMask = 79, // equipment-place mask
    kInvSlotMsgFlags = 80,      // InvSlotFlags
    kInvSlotMsgKey = 81,        // the item image's key value
    kInvSlotMsgItem = 82,       // item id or 0
    kInvSlotMsgHighlight = 83,  // 0 or non-zero
};
struct InvSlotDragStart {
    uint32_t kind;
    HGrTexture texture;  // shown on the cursor while the drag lasts, or 0
};
VD_UI_PAYLOAD(kInvSlotMsgDragStart, const InvSlotDragStart *)
VD_UI_PAYLOAD(kInvSlotMsgPicture, uint32_t)
VD_UI_PAYLOAD(kInvSlotMsgAcceptMask, uint32_t)
VD_UI_PAYLOAD(kInvSlotMsgFlags, uint32_t)
VD_UI_PAYLOAD(kInvSlotMsgKey, uint32_t)
VD_UI_PAYLOAD(kInvSlotMsgItem, uint32_t)
VD_UI_PAYLOAD(kInvSlotMsgHighlight, uint32_t)

// The slot's notifications to its parent (FrNotifyParent codes).
enum InvSlotNotify : uint32_t {
    kInvNotifyBookEntry = 6,  // data: the drag data {book item, entry index}
    kInvNotifyClick = 7,      // data: const FrPoint * in the parent's coordinates
    kInvNotifyDouble = 8,     // data: const FrPoint * in the parent's coordinates
    kInvNotifyHover = 9,      // data: the slot's item
    kInvNotifyPlace = 10,     // data: const InvSlotPlace *
    kInvNotifyEquip = 11,     // data: the dropped item
    kInvNotifyDragEnd = 12,
};
struct InvSlotPlace {
    uint32_t item;
    uint32_t split;  // 1 when the drop asked for a part of a stack
};

// Drag kinds a slot starts or answers.
enum InvDragKind : uint32_t {
    kInvDragBookEntry = 1,
    kInvDragItem = 5,
    kInvDragContainer = 6,
    kInvDragUpgrade = 11,
    kInvDragDye = 12,
    kInvDragKit = 13,
    kInvDragSalvage = 14,
    kInvDragOther = 15,
};
// Accept codes a slot answers (0 refused).
enum InvAccept : uint32_t {
    kInvAcceptUpgrade = 2,
    kInvAcceptPlace = 3,
    kInvAcceptEquip = 6,
    kInvAcceptDye = 7,
    kInvAcceptBagPlace = 8,  // a container filling a bag position: the drop does nothing
    kInvAcceptSalvage = 11,
    kInvAcceptSalvageMaterials = 12,
    kInvAcceptKit = 13,
};

// ---------------------------------------------------------------------------
// The drag rules, over what the item client says of the two items.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kInvNoBag = 21;
struct InvItemFacts {
    uint32_t id;         // 0: none
    uint32_t type;       // item type
    uint32_t flags;      // the item's flag word
    uint32_t typeClass;  // its equipment-place mask
    uint32_t usable;     // its type class is usable
    uint32_t equipped;   // it lies in an equipment place
    uint32_t bagIndex;   // the bag position it fills, kInvNoBag none
    uint32_t bagUsed;    // the items in the bag it provides
    uint32_t upgradeKind;  // modifier 603, 46 none
    uint32_t kitKind;      // modifier 606
    uint32_t extraId;      // 1498 none
    uint32_t playerOwned;  // it lies in an inventory of the controlled character
};
// The item client's facts of an item (all zero, bag kInvNoBag, for none).
InvItemFacts InvItemFactsOf(uint32_t item);
struct InvDragCase {
    uint32_t flags;       // the slot's InvSlotFlags
    uint32_t acceptMask;  // the slot's equipment-place mask
    InvItemFacts held;    // the slot's item
    InvItemFacts dragged; // the dragged item (kind 1: none)
    uint32_t upgradeFits; // the dragged component may be applied to the held item
};
struct InvDragAnswer {
    uint32_t code;         // InvAccept or 0
    uint32_t draggedOver;  // the item of an item or container drag accepted here, else 0
};
InvDragAnswer InvSlotDragAnswer(const InvDragCase &c, uint32_t kind);
// The dragged item may be equipped in the slot.
bool InvSlotMayEquip(const InvDragCase &c);
// The upgrade drop's mode and sound file of a component.
uint32_t InvUpgradeMode(uint32_t componentFlags);
uint32_t InvUpgradeSound(uint32_t upgradeKind, uint32_t componentFlags);

// ---------------------------------------------------------------------------
// The grid of one bag's cells: FrCreate (parent, style, id, InvBagProc, bag
// index, name). Its cells are inventory slots with child id cell + 2.
// ---------------------------------------------------------------------------
uintptr_t InvBagProc(const FrameMsg *msg, uintptr_t value, void *out);
enum InvBagStyle : uint32_t {
    kInvBagNoPanel = 0x1000,  // no panel background
    kInvBagWide = 0x2000,     // as many columns as the width takes (at least 5)
    kInvBagJoined = 0x4000,   // continues the row of the bag before it; no border
};
inline constexpr uint32_t kInvBagCellBase = 2;
enum InvBagMsg : uint32_t {
    kInvBagMsgPut = 70,  // const InvSlotPlace *: into this bag, any cell
};
VD_UI_PAYLOAD(kInvBagMsgPut, const InvSlotPlace *)
enum InvBagNotify : uint32_t {
    kInvBagNotifyDragEnd = 6,  // a drag from one of its cells ended
    kInvBagNotifyResized = 7,  // its cells were made again
};
// The grid: columns, the column of the first cell and the rows below the
// first one's (0 when every cell fits that row).
struct InvBagGrid {
    uint32_t columns, start, rows;
};
InvBagGrid InvBagGridFor(uint32_t cells, uint32_t cellsBefore, float width, uint32_t style);
FrSize InvBagGridMeasure(const InvBagGrid &grid, uint32_t style);
// The bottom-left of cell i in a client of that height.
FrPoint InvBagGridCell(const InvBagGrid &grid, uint32_t style, float clientHeight, uint32_t cell);

// ---------------------------------------------------------------------------
// The material storage page: FrCreate (parent, style, id, InvElementBagProc,
// bag index, name). A fixed cell per material kind that has one (the kind's
// sort position p: child id p + 1), each an element slot (FrCreate (page,
// style, p + 1, InvElementSlotProc, kind, name)) showing the quantity and
// the kind's icon; the page, not its cells, answers the drags held over it.
// ---------------------------------------------------------------------------
uintptr_t InvElementBagProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t InvElementSlotProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kInvElementKinds = 41;  // also: no kind
inline constexpr uint32_t kInvElementIconCells = 38;
inline constexpr uint32_t kInvElementText = 1;  // the slot's quantity text child
enum InvElementSlotMsg : uint32_t {
    kInvElementMsgPicture = 70,    // picture kind, kept
    kInvElementMsgHighlight = 71,  // 0 or non-zero
    kInvElementMsgItem = 72,       // item id or 0
};
VD_UI_PAYLOAD(kInvElementMsgPicture, uint32_t)
VD_UI_PAYLOAD(kInvElementMsgHighlight, uint32_t)
VD_UI_PAYLOAD(kInvElementMsgItem, uint32_t)
enum InvElementSlotNotify : uint32_t {
    kInvElementNotifyClick = 6,    // data: const FrPoint * in the parent's coordinates
    kInvElementNotifyDragEnd = 9,  // a drag from the slot ended
};
enum InvElementBagMsg : uint32_t {
    kInvElementBagMsgPut = 70,  // const InvSlotPlace *: into the kind's cell
};
VD_UI_PAYLOAD(kInvElementBagMsgPut, const InvSlotPlace *)
// The element slot's icon list: 0 highlighted, 1 holding an item, 2 empty.
uint32_t InvElementIconList(uint32_t highlight, uint32_t item);
// The cell position of a material kind, or -1 when it has none (kinds
// past the table too).
int32_t InvElementCellOf(uint32_t kind);

// The trash place: destroys a dropped item after the player confirms.
uintptr_t InvTrashProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kInvTrashConfirm = 1;  // the confirmation dialog's child id

// ---------------------------------------------------------------------------
// The bag bar: places "Slot1" .. "Slot5" (children 0 .. 4) for the five
// carried bags and the trash "Trash" (child 5), bound to the form
// "Inventory-Bags".
// ---------------------------------------------------------------------------
uintptr_t InvBagsProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kInvBagPlaces = 5, kInvBagsTrash = 5;
enum InvBagsMsg : uint32_t {
    kInvBagsMsgOpenBag = 70,  // the open bag's place, kInvNoBag none
};
VD_UI_PAYLOAD(kInvBagsMsgOpenBag, uint32_t)
enum InvBagsNotify : uint32_t {
    kInvBagsNotifyOpen = 6,       // data: the bag clicked
    kInvBagsNotifyHoverOpen = 7,  // data: the bag a drag is held over
};

// ---------------------------------------------------------------------------
// The equipment page: the nine equipment places of one agent (the own
// character or a hero) around its doll; for the own character also the
// gold, the cape place, the equipment sets button and the appearance
// switches. Bound to the form "Inventory-Equipment".
// ---------------------------------------------------------------------------
uintptr_t InvEquipmentProc(const FrameMsg *msg, uintptr_t value, void *out);
enum InvEquipmentChild : uint32_t {
    kInvEquipBackground = 0,
    kInvEquipSets = 1,
    kInvEquipDoll = 2,
    kInvEquipFirstPlace = 3,  // places 3 .. 11 for equipment slots 0 .. 8
    kInvEquipGold = 13,
    kInvEquipPvpItem = 14,
    kInvEquipCape = 15,
    kInvEquipSaveLoad = 16,
    kInvEquipVisCape = 17,  // 17 .. 20: cape, helm, first and second costume
};
inline constexpr uint32_t kInvEquipSlots = 9;
enum InvEquipmentMsg : uint32_t {
    kInvEquipMsgAgent = 70,  // the agent to show
};
VD_UI_PAYLOAD(kInvEquipMsgAgent, uint32_t)
enum InvEquipmentNotify : uint32_t {
    kInvEquipNotifySets = 6,  // the equipment sets window asked for
    kInvEquipNotifyPvp = 7,   // the PvP item window asked for
};
// The page background's archive file for the own character or a hero.
uint32_t InvEquipBackgroundFile(bool own);

// What the page embeds from the floors above it (the doll, the gold display,
// the template menu), registered by the program; a null procedure leaves an
// empty frame in its place.
struct InvServices {
    FrProc doll;      // control message 84: the agent
    FrProc gold;      // style 0x8000: the character's gold
    FrProc saveLoad;  // control message 70: the agent
    FrProc roster;    // the controllable characters: 70 out the selected, notification 6 {agent}
    FrProc itemTip;   // tip record {item, text flags}
    FrProc kindTip;   // tip record {material kind}
};
void InvSetServices(const InvServices *services);
const InvServices *InvGetServices();

// ---------------------------------------------------------------------------
// The appearance switches of the equipment page: FrCreate (parent, style,
// id, InvVisibilityStatusProc, kind, name), kind 0 cape, 1 helm, 2 and 3 the
// costume places. A drop menu of four choices over two bits of the player
// flag word each; InvVisibilityEntryProc draws the menu's button.
// ---------------------------------------------------------------------------
uintptr_t InvVisibilityStatusProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t InvVisibilityEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kInvVisibilityKinds = 4, kInvVisibilityChoices = 4;
inline constexpr uint32_t kInvVisibilityNone = 7;  // the flags match no choice
struct InvVisibilityChoice {
    uint32_t value, bits;
};
// The kind's bits of the flag word and its four choices; REQUIRES: kind < 4.
uint32_t InvVisibilityMask(uint32_t kind);
const InvVisibilityChoice *InvVisibilityChoices(uint32_t kind);
// The value of the first choice whose bits equal the flags within the
// kind's mask, kInvVisibilityNone when none does (or for another kind).
uint32_t InvVisibilityCurrent(uint32_t kind, uint32_t playerFlags);
// A choice value's text id (100298 for other values) and icon row (-1 none).
uint32_t InvVisibilityText(uint32_t value);
int32_t InvVisibilityIconRow(uint32_t value);

// ---------------------------------------------------------------------------
// The inventory window (the game window "Inventory"): the roster, a
// divider, the equipment page, the bag bar and the open carried bag's grid.
// The open bag is remembered in enumerated preference 9 (bag + 1).
// ---------------------------------------------------------------------------
uintptr_t InventoryProc(const FrameMsg *msg, uintptr_t value, void *out);
enum InventoryChild : uint32_t {
    kInventoryBagBar = 6,
    kInventoryEquipment = 7,
    kInventoryDivider = 8,
    kInventoryRoster = 9,
};
enum InventoryMsg : uint32_t {
    kInventoryMsgShowBagFour = 70,
    kInventoryMsgReopen = 71,
    kInventoryMsgOpen = 72,    // bag
    kInventoryMsgToggle = 73,  // bag
};
VD_UI_PAYLOAD(kInventoryMsgShowBagFour, UiNoData)
VD_UI_PAYLOAD(kInventoryMsgReopen, UiNoData)
VD_UI_PAYLOAD(kInventoryMsgOpen, uint32_t)
VD_UI_PAYLOAD(kInventoryMsgToggle, uint32_t)
enum InventoryNotify : uint32_t {
    kInventoryNotifyOpened = 6,      // data: the bag
    kInventoryNotifyCloseAll = 7,    // close the all-bags window
    kInventoryNotifyAllOpen = 8,     // out uint32_t: 1 while the all-bags window is open
    kInventoryNotifyEquipSets = 9,
    kInventoryNotifyPvpItem = 10,
};
inline constexpr uint32_t kInventoryPrefOpenBag = 9;
