// The vendor window: one tabbed window that holds a page per service a
// merchant, trader, crafter, collector, trainer or guild service offers,
// the item entry every page lists goods with, the quantity control and cost
// texts of the buying and crafting pages, and the pages themselves.
//
// The game view opens the window (what the program registers with it,
// src/Main): it creates the frame with the window's procedure and hands it
// each page-open record with AddPage (control message 70).
//
// Thread rules: the UI thread of the game's event context only; no locks.
#pragma once

#include <cstdint>

#include "Client/Char/ChCliDialog.h"
#include "Engine/Controls/CtlApi.h"
#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

// ---------------------------------------------------------------------------
// Page kinds, the page table and the page-open record
// ---------------------------------------------------------------------------
// As the server sends them in the page-open messages; they index VnPageDef.
enum VnPageKind : uint32_t {
    kVnPageAcctNameSet = 0,
    kVnPageBuy = 1,
    kVnPageCollect = 2,
    kVnPageCraft = 3,
    kVnPageCustomize = 4,
    kVnPageGuildAddService = 5,
    kVnPageGuildAdjustFaction = 6,
    kVnPageNone = 7,  // never opened
    kVnPageGuildRegister = 8,
    kVnPageGuildTabard = 9,
    kVnPageLearnSkill = 10,
    kVnPageSell = 11,
    kVnPageTradeBuy = 12,
    kVnPageTradeSell = 13,
    kVnPageUnlockHero = 14,
    kVnPageUnlockItem = 15,
    kVnPageUnlockSkill = 16,
    kVnPageKindCount = 17,
};

// One row of the page table: the page's frame procedure (null while that
// page is not built, and always for kind 7) and its tab title.
struct VnPageRow {
    FrProc proc;
    uint32_t title;
};
extern const VnPageRow VnPageDef[kVnPageKindCount];

// UI_MSG_NPC_DIALOG's record, {kind, vendor agent, first value, new-vendor
// flag}, then the page's own words in the step record its message makes
// (ChCliDialog.h). It lives for the broadcast only: a page copies what it
// needs while it is created.
using VnPageOpenRecord = ChCliDialogRecord;

// The window's own control message: add the page of a record.
enum VnFrameMsg : uint32_t { kVnMsgAddPage = 70 };
VD_UI_PAYLOAD(kVnMsgAddPage, const VnPageOpenRecord *)
// What the window sends its pages whenever the player selects a tab: a
// page resets its passing state.
enum VnPageMsg : uint32_t { kVnMsgRefreshPage = 70 };
VD_UI_PAYLOAD(kVnMsgRefreshPage, UiNoData)
// A page's notification that closes the whole window.
inline constexpr uint32_t kVnNotifyClose = 6;

// The window object. Child 0 is the tabbed pages control; page n is page
// control's page of id n.
class VnFrame : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnFrame";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize();
    void OnMeasure(const FrMeasureRecord &measure) override;
    void OnNotifyChild(FrNotifyRecord &n) override;
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out);

    // 1 when the record's page was added.
    uint32_t AddPage(const VnPageOpenRecord *record);
    void RefreshPages();

    uint32_t pageCount = 0;
};

// The flag preference that records whether a carried bag is offered to the
// vendor pages: bags 0..3 -> 61..64, bag 4 -> 79, anything else 93 (none).
uint32_t VnBagPrefFlag(uint32_t bag);

// ---------------------------------------------------------------------------
// The item entry: one item on a vendor page, as a list row or (style
// kVnItemDetail) as the page's large view of the selected item.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kVnItemDetail = 0x1000;
inline constexpr uint32_t kVnItemOwnTemplate = 0x2000;

// Children by id.
enum : uint32_t { kVnItemImg = 0, kVnItemSelection = 1, kVnItemDesc = 2, kVnItemName = 3 };

// Its control messages.
enum VnItemMsg : uint32_t {
    kVnItemMsgDeselect = 70,
    kVnItemMsgSelect = 71,
    kVnItemMsgClear = 72,
    kVnItemMsgQueryItem = 73,  // out: uint32_t *
    kVnItemMsgGetItem = 74,    // out: uint32_t *
    kVnItemMsgSetItem = 75,    // a record whose first word is the item id
    kVnItemMsgSetBatch = 76,   // the batch size
};
VD_UI_PAYLOAD(kVnItemMsgDeselect, UiNoData)
VD_UI_PAYLOAD(kVnItemMsgSelect, UiNoData)
VD_UI_PAYLOAD(kVnItemMsgClear, UiNoData)
VD_UI_PAYLOAD(kVnItemMsgQueryItem, UiNoData)
VD_UI_PAYLOAD(kVnItemMsgGetItem, UiNoData)
VD_UI_PAYLOAD(kVnItemMsgSetItem, const uint32_t *)
VD_UI_PAYLOAD(kVnItemMsgSetBatch, uint32_t)
// Its notifications: a left press (7) and a double press (8).
inline constexpr uint32_t kVnItemNotifyPressed = kUiRowNotifyPressed;
inline constexpr uint32_t kVnItemNotifyDoublePressed = kUiRowNotifyDoublePressed;

// Derived entries make a larger object whose first part is this one and
// replace the operations they need.
class VnItem : public CCtl {
public:
    static constexpr const char *kProcName = "VnItem";
    virtual ~VnItem() = default;

    // The text flags about to go to the item text query; the base leaves
    // them.
    virtual void AdjustTextFlags(uint8_t *flags);
    // Reads the item's texts again; the argument means nothing to the base.
    virtual void Refresh(uint32_t reset);
    // The item's tool tip.
    virtual void SetTip();

    void OnCreate(uintptr_t value);
    void OnInitialize();
    void OnMouseDown(const FrMouseMsg &m);
    void OnHover(uintptr_t value);
    void OnMoved(const FrMovedMsg &m);
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out);

    bool Detail() const;
    void SetItem(uint32_t id);

    uint32_t item = 0;
    uint32_t batch = 0;

protected:
    // The children, in their order, and the UI messages the entry hears.
    void Build();
    void RefreshIcon();
    void BaseRefresh();

    uint32_t m_createItem = 0;  // the creation record's item, set once the children exist
    bool m_hasCreateItem = false;
};

uint32_t VnItemGetItem(HFrame entry);
void VnItemQueryItem(HFrame entry, uint32_t *out);

// The text of a refused transaction's error code on a page of a kind.
uint32_t VnErrorTextId(uint32_t pageKind, uint32_t code);

// ---------------------------------------------------------------------------
// The quantity control: a label, an edit box and a spinner; the value stays
// between the step and the maximum and is a multiple of the step (the
// maximum itself excepted).
// ---------------------------------------------------------------------------
enum : uint32_t { kVnQuantityEdit = 0, kVnQuantitySpinner = 1, kVnQuantityLabel = 2 };
enum VnQuantityMsg : uint32_t {
    kVnQuantityMsgGet = 70,  // out: uint32_t *
    kVnQuantityMsgStep = 71,
    kVnQuantityMsgMaximum = 72,
    kVnQuantityMsgValue = 73,
};
VD_UI_PAYLOAD(kVnQuantityMsgGet, UiNoData)
VD_UI_PAYLOAD(kVnQuantityMsgStep, uint32_t)
VD_UI_PAYLOAD(kVnQuantityMsgMaximum, uint32_t)
VD_UI_PAYLOAD(kVnQuantityMsgValue, uint32_t)
// The notification of a value the player changed (data: the value).
inline constexpr uint32_t kVnQuantityNotifyChanged = 6;

// The optional creation record.
struct VnQuantityInit {
    uint32_t step, maximum, value;
};

class VnQuantity : public CCtl {
public:
    static constexpr const char *kProcName = "VnQuantity";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value);
    void OnInitialize();
    void OnNotifyChild(FrNotifyRecord &n);
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out);

    // The value v clamped: the maximum above it, the step below the step,
    // else the step's multiple at or below v.
    uint32_t Clamp(uint32_t v) const;
    void Set(uint32_t v, bool show, bool notify);
    void Spin(int32_t direction);
    void Show();

    uint32_t step = 1;
    uint32_t maximum = 1;
    uint32_t value = 1;

private:
    VnQuantityInit m_init{};
    bool m_hasInit = false;
};

uint32_t VnQuantityGetValue(HFrame quantity);

// Cost texts, appended to a caller's text; each answers whether the player
// can pay. With warn the part that cannot be paid is in the warning colour.
uint32_t VnAppendCostText(TextWords *array, uint32_t gold, uint32_t points, uint32_t warn);
uint32_t VnAppendPointsCost(TextWords *array, uint32_t points, TextString separator, uint32_t warn);
uint32_t VnAppendGoldCost(TextWords *array, uint32_t gold, uint32_t warn);

// ---------------------------------------------------------------------------
// The buy page (kind 1): the merchant's goods at fixed prices.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnBuyBtnBuy = 0,
    kVnBuyBtnExit = 1,
    kVnBuyList = 2,
    kVnBuyGoldInv = 3,
    kVnBuyDetail = 4,
    kVnBuyHelp = 5,
    kVnBuyGoldText = 6,
    kVnBuyDialog = 7,
};
// Children of a goods entry beside the item entry's.
enum : uint32_t { kVnBuyItemGold = 4, kVnBuyItemQuantity = 5 };
// The entry's message: the chosen quantity (out: uint32_t *).
enum VnBuyItemMsg : uint32_t { kVnBuyItemMsgQuantity = 77 };
VD_UI_PAYLOAD(kVnBuyItemMsgQuantity, UiNoData)
// The entry's notifications: the detail's affordability changed (data: 0
// or 1), and the price factor asked of the page (out: float *, preset 1).
inline constexpr uint32_t kVnBuyNotifyAffordable = 9;
inline constexpr uint32_t kVnBuyNotifyFactor = 10;
// The interface sound of a purchase the server completed.
inline constexpr uint32_t kVnBuySoundFile = 144759;

// The page's procedure, the row of kind 1 in VnPageDef.
uintptr_t VnBuyProc(const FrameMsg *msg, uintptr_t value, void *out);

// A good's unit price: the item's value times the factor times 2, rounded.
// A product outside what the rounding takes (negative, not finite, above
// 4,194,303) makes the good unbuyable: *valid is 0 and the price 0.
uint32_t VnBuyUnitPrice(uint32_t value, float factor, uint32_t *valid);

// ---------------------------------------------------------------------------
// The element cache: while a craft page is open, the crafting materials
// (item type 11) the player carries, by material kind (item modifier 592,
// 0..40): each kind's total and its stacks in ascending quantity, a new
// stack after those of its own quantity. One cache at most; every function
// but Create and Destroy needs it.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kVnElementKinds = 41;

// Makes the cache from every item the player carries.
void VnElementCacheCreate();
// Nothing without a cache.
void VnElementCacheDestroy();
uint32_t VnElementCacheExists();
// REQUIRES: kind <= 40.
uint32_t VnElementCacheGetTotal(uint32_t kind);
// The kind's stacks, smallest first: start with *cursor 0; each call gives
// one stack's item and moves the cursor on, to -1 after the last (or at
// once for an empty kind); a cursor of -1 gives 0.
uint32_t VnElementCacheNext(uint32_t kind, int32_t *cursor);
// 1 when the item is a material and was added.
uint32_t VnElementCacheAddItem(uint32_t item);
// 1 when a cached material of flag bit 0x4 changed quantity and moved.
uint32_t VnElementCacheUpdateItem(uint32_t item);
// 1 when the item was cached and left.
uint32_t VnElementCacheRemoveItem(uint32_t item);

// ---------------------------------------------------------------------------
// The craft page (kind 3): the crafter's items with their formulas' gold,
// skill points and materials; the selected item in the detail entry with a
// quantity the carried gold, points and materials limit; the craft hands
// over the smallest material stacks first. The page keeps the element
// cache while it exists.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnCraftBtnCraft = 0,
    kVnCraftBtnExit = 1,
    kVnCraftList = 2,
    kVnCraftGoldInv = 3,
    kVnCraftDetail = 4,
    kVnCraftHelp = 5,
    kVnCraftGoldText = 6,
    kVnCraftDialog = 7,
};
// Children of a craft entry beside the item entry's; of its formula row,
// the cells 0..3; of a cell, the needed count (detail only) and the icon;
// of the points cost, its text and picture.
enum : uint32_t { kVnCraftItemFormula = 4, kVnCraftItemGold = 5, kVnCraftItemQuantity = 6, kVnCraftItemPoints = 7 };
enum : uint32_t { kVnCraftCellCount = 0, kVnCraftCellIcon = 1 };
enum : uint32_t { kVnCraftPointsText = 0, kVnCraftPointsImage = 1 };
// The entry's messages: the chosen quantity (out: uint32_t *), and a
// material kind whose stock changed (41: any).
enum VnCraftItemMsg : uint32_t { kVnCraftItemMsgQuantity = 77, kVnCraftItemMsgMaterial = 78 };
VD_UI_PAYLOAD(kVnCraftItemMsgQuantity, UiNoData)
VD_UI_PAYLOAD(kVnCraftItemMsgMaterial, uint32_t)
inline constexpr uint32_t kVnCraftAnyMaterial = 41;
// The detail entry's notification: whether one can be made (data 0 or 1).
inline constexpr uint32_t kVnCraftNotifyCraftable = 9;
// The interface sound of a craft or collection the server completed.
inline constexpr uint32_t kVnDoneSoundFile = 144760;
// Material stacks one transaction hands over at most.
inline constexpr uint32_t kVnCraftMaxStacks = 16;

uintptr_t VnCraftProc(const FrameMsg *msg, uintptr_t value, void *out);

// The icon cell of a material kind in the shared material image list; 41
// (no icon) for kinds past 40.
uint32_t VnCraftMaterialIcon(uint32_t kind);

// How many of an item the player can make by its formula with this
// multiplier, the carried gold, skill points and the element cache's
// stock, before the per-item caps; 0 for an item the server sent without
// a formula or with a multiplier that makes a material free.
uint32_t VnCraftMaximum(uint32_t formula, uint32_t multiplier);
// The most that can be asked for at once: 1 for an item of flag bit 0x4,
// else the maximum capped at 250 (stackable) or 10.
uint32_t VnCraftLimit(uint32_t item);
// The stacks that craft quantity of the item: smallest first per material
// until each need is met; *gold the gold it costs. May hold more than
// kVnCraftMaxStacks.
void VnCraftGather(uint32_t item, uint32_t quantity, CArray<uint32_t> *stacks, uint32_t *gold);

// ---------------------------------------------------------------------------
// The collect page (kind 2): a collector's rewards for a number of items of
// one collect key, handed over from the smallest stacks first; or rewards
// for nothing when the collector wants no item. The page lays its children
// out itself.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnCollectWanted = 0,
    kVnCollectShortfall = 1,
    kVnCollectWords = 2,
    kVnCollectImage = 3,
    kVnCollectList = 4,
    kVnCollectReward = 5,
    kVnCollectBtnCollect = 6,
    kVnCollectBtnExit = 7,
    kVnCollectDialog = 8,
};

uintptr_t VnCollectProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The name change page (kind 0): which of the account's character names the
// account is known by, typed again to confirm.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kVnAcctNameChars = 20;  // the terminator included
enum : uint32_t {
    kVnAcctNameTitle = 0,
    kVnAcctNameList = 1,
    kVnAcctNameBtnExit = 2,
    kVnAcctNameBtnSet = 3,
    kVnAcctNameConfirm = 4,
    kVnAcctNameDialog = 5,
};
// A row's children: the selection, the name and the mark of the one in use.
enum : uint32_t { kVnAcctNameRowSelection = 0, kVnAcctNameRowText = 1, kVnAcctNameRowCurrent = 2 };
// The confirmation's children and its notifications.
enum : uint32_t {
    kVnAcctNameConfirmPrompt = 0,
    kVnAcctNameConfirmEdit = 1,
    kVnAcctNameConfirmOk = 2,
    kVnAcctNameConfirmCancel = 3,
};
inline constexpr uint32_t kVnAcctNameNotifyConfirmed = 6;
inline constexpr uint32_t kVnAcctNameNotifyCancelled = 7;

uintptr_t VnAcctNameSetProc(const FrameMsg *msg, uintptr_t value, void *out);

// The bag selector: the row of toggle buttons with which the player
// chooses which of his item groups a vendor's inventory list shows, the
// equipped items (group 21) and the carried bags 0..4.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kVnGroupEquipped = 21;
inline constexpr uint32_t kVnCarriedBags = 5;
// The selector's style bit: the equipped group starts shown.
inline constexpr uint32_t kVnBagSelectEquippedShown = 0x1000;
// The bag button's own messages: its size (out: FrSize; the button's box
// metrics) and its group.
enum VnBagButtonMsg : uint32_t { kVnBagButtonMsgSize = 80, kVnBagButtonMsgGroup = 81 };
VD_UI_PAYLOAD(kVnBagButtonMsgGroup, uint32_t)
// The selector's message: the checked state of a group's button (value:
// the group; out: uint32_t *).
enum VnBagSelectMsg : uint32_t { kVnBagSelectMsgShown = 70 };
VD_UI_PAYLOAD(kVnBagSelectMsgShown, uint32_t)
// Its notifications, data the group.
inline constexpr uint32_t kVnBagNotifyShown = 6;
inline constexpr uint32_t kVnBagNotifyHidden = 7;

// A check button drawn from the shared 20-cell bag image list.
uintptr_t VnBagButton(const FrameMsg *msg, uintptr_t value, void *out);
// The image list's cell of a group's button in a state; -1 draws nothing.
int32_t VnBagButtonCell(int32_t group, uint32_t enabled, uint32_t pushed, uint32_t checked);
uintptr_t VnBagSelect(const FrameMsg *msg, uintptr_t value, void *out);
uint32_t VnBagSelectIsShown(HFrame selector, uint32_t group);

// ---------------------------------------------------------------------------
// The player's inventory list: the carried gold, the bag selector and one
// section per item group (a heading and the group's entries), with one
// selected item across all sections.
// ---------------------------------------------------------------------------
enum : uint32_t { kVnInvBagSelect = 0, kVnInvGoldInv = 1, kVnInvList = 2, kVnInvGoldText = 3 };
// Non-zero hides the item.
using VnInvFilter = uint32_t (*)(uint32_t item, uintptr_t filterValue);
struct VnInvInit {
    uint32_t selectorStyle;
    VnInvFilter filter;  // may be null
    uintptr_t filterValue;
    FrProc entryProc;  // a VnItem family member
};
// The list's messages, value the item id, out: HFrame * (the entry, or 0)
// and uint32_t * (1 when its entry exists and is not hidden). Both look in
// the carried bags only.
enum VnInvMsg : uint32_t { kVnInvMsgEntry = 70, kVnInvMsgVisible = 71 };
VD_UI_PAYLOAD(kVnInvMsgEntry, uint32_t)
VD_UI_PAYLOAD(kVnInvMsgVisible, uint32_t)
// Its notifications: a double-pressed entry (data: the item), an item
// added (data: the item) and the selection changed (data: a uint32_t *
// to the selected item, 0 for none).
inline constexpr uint32_t kVnInvNotifyActivated = 6;
inline constexpr uint32_t kVnInvNotifyAdded = 7;
inline constexpr uint32_t kVnInvNotifySelected = 8;

// The outer list's row ids: the heading (k 0) and item list (k 7) of a group.
uint32_t VnInvRowId(uint32_t group, uint32_t k);
uintptr_t VnPlayerInventory(const FrameMsg *msg, uintptr_t value, void *out);
// The selected item, 0 for none.
uint32_t VnPlayerInventoryGetSelected(HFrame list);

// ---------------------------------------------------------------------------
// The merchant's sell page (kind 11): the player's items at their fixed
// values.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnSellBtnExit = 0,
    kVnSellBtnSell = 1,
    kVnSellDetail = 2,
    kVnSellInventory = 3,
    kVnSellHelp = 4,
    kVnSellDialog = 5,
    kVnSellConfirm = 6,
};
// Children of a sell entry beside the item entry's.
enum : uint32_t { kVnSellItemGold = 4, kVnSellItemQuantityText = 5, kVnSellItemQuantity = 6 };
// The detail entry's message: the chosen quantity (out: uint32_t *).
enum VnSellItemMsg : uint32_t { kVnSellItemMsgQuantity = 77 };
VD_UI_PAYLOAD(kVnSellItemMsgQuantity, UiNoData)
// The sale's sound: the data archive's file is not known, and 0 plays none.
inline constexpr uint32_t kVnSellSoundFile = 0;

uintptr_t VnSellProc(const FrameMsg *msg, uintptr_t value, void *out);
// An item's value in gold a unit, 0 for an item the client does not know.
uint32_t VnSellItemValue(uint32_t item);
// 1 when selling the item asks first: customized, equipped, one of the
// character's weapons (its flag byte), or a flag word bit of 0x20010.
uint32_t VnSellNeedsConfirmation(uint32_t item);

// ---------------------------------------------------------------------------
// The profession button: a 32 x 32 push button with one profession's icon
// (0..11; 0 and 11, any profession, share the icon for none) and its name
// as the tip.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kVnProfessionNone = 11;
enum VnProfessionMsg : uint32_t {
    kVnProfessionMsgGet = 81,  // out: uint32_t *
    kVnProfessionMsgSet = 82,
};
VD_UI_PAYLOAD(kVnProfessionMsgGet, UiNoData)
VD_UI_PAYLOAD(kVnProfessionMsgSet, uint32_t)
uintptr_t VnProfessionButton(const FrameMsg *msg, uintptr_t value, void *out);
// The icon's cell of a profession, pushed or not.
uint32_t VnProfessionButtonCell(uint32_t profession, uint32_t pushed);
uint32_t VnProfessionButtonGet(HFrame button);

// ---------------------------------------------------------------------------
// The trader's pages: sell (kind 13) and buy (kind 12) a batch at a price
// the server quotes and binds. Their entries share the price children.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnTradeItemGold = 4,
    kVnTradeItemGoldLabel = 5,
    kVnTradeItemGoldUnknown = 6,
    kVnTradeItemQuantity = 7,  // the sell page's entries only
};
// The entries' messages: the price in gold (0: not known), and the sell
// page's batch size.
enum VnTradeItemMsg : uint32_t { kVnTradeItemMsgPrice = 77, kVnTradeItemMsgBatch = 78 };
VD_UI_PAYLOAD(kVnTradeItemMsgPrice, uint32_t)
VD_UI_PAYLOAD(kVnTradeItemMsgBatch, uint32_t)

enum : uint32_t {
    kVnTradeSellBackground = 0,
    kVnTradeSellBtnExit = 1,
    kVnTradeSellBtnQuote = 2,
    kVnTradeSellBtnSell = 3,
    kVnTradeSellDialog = 4,
    kVnTradeSellDetail = 5,
    kVnTradeSellInventory = 6,
    kVnTradeSellHelp = 7,
    kVnTradeSellHelpQuote = 8,
};
// The sale's sound: the data archive's file is not known, and 0 plays none.
inline constexpr uint32_t kVnTradeSellSoundFile = 0;
uintptr_t VnTradeSellProc(const FrameMsg *msg, uintptr_t value, void *out);
// 1 hides an item from a trader of the category (the inventory filter).
uint32_t VnTradeSellFilter(uint32_t item, uintptr_t category);

enum : uint32_t {
    kVnTradeBuyBackground = 0,
    kVnTradeBuyBtnBuy = 1,
    kVnTradeBuyBtnExit = 2,
    // 3..13: the profession buttons of a category 257 trader
    kVnTradeBuyBtnQuote = 14,
    kVnTradeBuyDialog = 15,
    kVnTradeBuyGoldInv = 16,
    kVnTradeBuyDetail = 17,
    kVnTradeBuyList = 18,
    kVnTradeBuyGoldText = 19,
    kVnTradeBuyHelp = 20,
    kVnTradeBuyHelpQuote = 21,
};
// The purchase's sound: the data archive's file is not known, and 0 plays
// none.
inline constexpr uint32_t kVnTradeBuySoundFile = 0;
uintptr_t VnTradeBuyProc(const FrameMsg *msg, uintptr_t value, void *out);
// The profession buttons in the order they are made (index 0..10): the
// child id, and *profession its profession; 0 past the last.
uint32_t VnTradeBuyProfessionChild(uint32_t index, uint32_t *profession);

// ---------------------------------------------------------------------------
// The customize page (kind 4): the player's items that may be bound to the
// character, the chosen one with the fee, and the customization sent.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnCustomizeBtnExit = 0,
    kVnCustomizeBtnCustomize = 1,
    kVnCustomizeDetail = 2,
    kVnCustomizeInventory = 3,
    kVnCustomizeHelp = 4,
    kVnCustomizeDialog = 5,
};
// An entry's children beside the item entry's: the fee (detail) and the
// customized mark (list).
enum : uint32_t { kVnCustomizeItemGold = 4, kVnCustomizeItemCustomized = 5 };
// The entry's message: the fee.
enum VnCustomizeItemMsg : uint32_t { kVnCustomizeItemMsgFee = 77 };
VD_UI_PAYLOAD(kVnCustomizeItemMsgFee, uint32_t)
// The detail's notification: whether the item can be customized now.
inline constexpr uint32_t kVnCustomizeNotifyPossible = 9;
// The interface sound of a customization the server completed: none yet.
inline constexpr uint32_t kVnCustomizeSoundFile = 0;

uintptr_t VnCustomizeProc(const FrameMsg *msg, uintptr_t value, void *out);
// The inventory filter: 1 hides the item (one without flag 0x2000000, one
// customized already, one in a weapon set).
uint32_t CustomizeFilter(uint32_t item, uintptr_t);

// ---------------------------------------------------------------------------
// The reward points display: one line with the account's reward points
// (point counter 11, balance mode) or the price of an unlock in them (cost
// mode), or that the account's free unlock of the matching kind pays it.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kVnRewardBalance = 0x2000;  // else cost mode
inline constexpr uint32_t kVnRewardColour = 0x1000;   // red when it cannot be paid
// Unlock kinds 0..3; 4 is none.
inline constexpr uint32_t kVnRewardKindNone = 4;
inline constexpr uint32_t kVnRewardPointsCounter = 11;
enum VnRewardMsg : uint32_t {
    kVnRewardMsgAffordable = 70,  // out: uint32_t *; cost mode only
    kVnRewardMsgPrice = 71,       // cost mode only
    kVnRewardMsgKind = 72,        // cost mode only
};
VD_UI_PAYLOAD(kVnRewardMsgAffordable, UiNoData)
VD_UI_PAYLOAD(kVnRewardMsgPrice, uint32_t)
VD_UI_PAYLOAD(kVnRewardMsgKind, uint32_t)
inline constexpr uint32_t kVnRewardRed = 0xFFFC423B, kVnRewardLight = 0xFFFFEAB8;
uintptr_t VnRewardPoints(const FrameMsg *msg, uintptr_t value, void *out);
// The account feature (0..4) whose free unlocks pay an unlock of the kind;
// 5, for kind 4 or any kind above it, is none.
uint32_t VnRewardFeature(uint32_t kind);
// The count of a feature; 0 for feature 5 (none).
uint32_t VnRewardFeatureCount(uint32_t feature);

// ---------------------------------------------------------------------------
// The account features summary: one sentence naming every account feature
// with free unlocks left, the one that pays the unlock in view highlighted.
// Style 0x1000 is required.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kVnSummaryStyle = 0x1000;
enum VnSummaryMsg : uint32_t {
    kVnSummaryMsgEmpty = 70,  // out: uint32_t *, 1 when no feature is counted
    kVnSummaryMsgKind = 71,   // the unlock kind in view
};
VD_UI_PAYLOAD(kVnSummaryMsgEmpty, UiNoData)
VD_UI_PAYLOAD(kVnSummaryMsgKind, uint32_t)
uintptr_t VnAccountFeaturesSummary(const FrameMsg *msg, uintptr_t value, void *out);
// The summary's encoded text for an unlock kind, into the array.
void VnAccountFeaturesText(TextWords *array, uint32_t kind);

// ---------------------------------------------------------------------------
// The trainer's page (kind 10): skills for gold and a skill point each.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnLearnBtnAccept = 0,
    kVnLearnBtnCancel = 1,
    kVnLearnDialog = 2,
    kVnLearnStock = 3,
    kVnLearnCost = 4,
};
// The learn sound: the data archive's file is not known, and 0 plays none.
inline constexpr uint32_t kVnLearnSkillSoundFile = 0;
// The first word of the NPC answer that buys a skill (| the skill).
inline constexpr uint32_t kVnLearnAnswer = 0x0A000000;
uintptr_t VnLearnSkillProc(const FrameMsg *msg, uintptr_t value, void *out);
// The gold the next skill costs: by the skill points earned (counter 14)
// less those left (counter 13), compared unsigned.
uint32_t VnLearnSkillCost();

// The skills the server names, as the trainer and unlock pages show and
// buy them: on a map where replacements apply (onVariantMap), a skill with
// a replacement and without the keep flag is shown as its replacement; a
// purchase of a skill with the keep flag and a replacement buys the
// replacement. Ids outside the skill table stay as they are.
uint32_t VnSkillShown(uint32_t skill, uint32_t onVariantMap);
uint32_t VnSkillBought(uint32_t skill);
// 1 on a map with flag 0x40000 or of type 4.
uint32_t VnSkillVariantMap();
// A profession's name text; text 3 for one outside the table.
uint32_t VnProfessionNameText(uint32_t profession);

// ---------------------------------------------------------------------------
// The skill unlock page (kind 16): the account's skills of a profession
// unlocked with reward points, 1000 or 3000 a skill.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnUnlockSkillSummary = 0,
    kVnUnlockSkillBtnUnlock = 1,
    kVnUnlockSkillBtnExit = 2,
    kVnUnlockSkillDialog = 3,
    kVnUnlockSkillList = 4,
    kVnUnlockSkillBalance = 5,
    kVnUnlockSkillCost = 6,
    kVnUnlockSkillHelp = 7,
    kVnUnlockSkillFirstProfession = 8,  // 8..17
    kVnUnlockSkillLastProfession = 17,
};
// The unlock sound: the data archive's file is not known, and 0 plays none.
inline constexpr uint32_t kVnUnlockSkillSoundFile = 0;
// Below this height left for the list the summary is hidden.
inline constexpr float kVnUnlockSkillListMinimum = 250.0f;
uintptr_t VnUnlockSkillProc(const FrameMsg *msg, uintptr_t value, void *out);
// The profession of a button child 8..17.
uint32_t VnUnlockSkillProfession(uint32_t childId);
// The points a skill costs (3000 with bit 0x4 of its record's state word,
// else 1000) and their unlock kind (3, else 2).
uint32_t VnUnlockSkillCostOf(uint32_t skill, uint32_t *kind);

// ---------------------------------------------------------------------------
// The item unlock page (kind 15): upgrade components of an item type,
// grouped by profession, unlocked for the account with reward points.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnUnlockItemSummary = 0,
    kVnUnlockItemBtnUnlock = 1,
    kVnUnlockItemBtnExit = 2,
    kVnUnlockItemDialog = 3,
    kVnUnlockItemDetail = 4,
    kVnUnlockItemGroups = 5,
    kVnUnlockItemBalance = 6,
    kVnUnlockItemCost = 7,
    kVnUnlockItemHelp = 8,
    kVnUnlockItemFirstType = 9,  // 9..20
    kVnUnlockItemLastType = 20,
};
// The group of the items with a point modifier: no header, row 0.
inline constexpr uint32_t kVnUnlockItemPointGroup = 11;
// Below this height left for the groups the summary, then the detail, hide.
inline constexpr float kVnUnlockItemListMinimum = 60.0f;
// The entry's "TxtTag" (the owned mark).
inline constexpr uint32_t kVnUnlockItemTag = 4;
// The unlock sound and the type buttons' art: the data archive's files are
// not known, and 0 plays or draws none.
inline constexpr uint32_t kVnUnlockItemSoundFile = 0;
inline constexpr uint32_t kVnUnlockItemTypeIconFile = 0, kVnUnlockItemTypeChosenFile = 0,
                          kVnUnlockItemTypeHoverFile = 0;
uintptr_t VnUnlockItemProc(const FrameMsg *msg, uintptr_t value, void *out);

// The type button: a 32 x 32 radio button of one item type (46: none).
enum VnUnlockItemTypeMsg : uint32_t {
    kVnUnlockItemTypeMsgGet = 81,  // out: uint32_t *
    kVnUnlockItemTypeMsgSet = 82,
};
VD_UI_PAYLOAD(kVnUnlockItemTypeMsgGet, UiNoData)
VD_UI_PAYLOAD(kVnUnlockItemTypeMsgSet, uint32_t)
uintptr_t VnUnlockItemTypeButton(const FrameMsg *msg, uintptr_t value, void *out);
uint32_t VnUnlockItemTypeButtonGet(HFrame button);
// The type of a button child 9..20.
uint32_t VnUnlockItemTypeOf(uint32_t childId);
// The icon cell of a type, held or not; 24 for a type without one.
uint32_t VnUnlockItemTypeCell(uint32_t type, uint32_t held);
// The type's tip text into the array; 0 when there is none.
uint32_t VnUnlockItemTypeTip(TextWords *array, uint32_t type);
// The text of an item kind (type, flags), 100298 for none: the game view's
// kind names, which the program hands the vendor window; none until then.
using VnItemKindTextFn = uint32_t (*)(uint32_t itemType, uint32_t itemFlags);
void VnSetItemKindText(VnItemKindTextFn fn);
// The point kind of an upgrade component's unlock: 0 or 1 by its point
// modifier, 4 (no cost shown) for any other item or modifier.
uint32_t VnUnlockItemPointKind(uint32_t item);

// The groups of the page: one profession's items (or the point items).
enum VnUnlockItemGroupMsg : uint32_t {
    kVnUnlockItemGroupMsgDeselect = 70,
    kVnUnlockItemGroupMsgAdd = 72,       // const uint32_t *: the item
    kVnUnlockItemGroupMsgSelected = 74,  // out: uint32_t *, 0 for none
};
VD_UI_PAYLOAD(kVnUnlockItemGroupMsgDeselect, UiNoData)
VD_UI_PAYLOAD(kVnUnlockItemGroupMsgAdd, const uint32_t *)
VD_UI_PAYLOAD(kVnUnlockItemGroupMsgSelected, UiNoData)
// Its notifications: an item selected (7, then 10 with the item), an item
// double pressed (8), the selection cleared (9).
inline constexpr uint32_t kVnGroupNotifyWanted = 7, kVnGroupNotifyActivated = 8, kVnGroupNotifyCleared = 9,
                          kVnGroupNotifyItem = 10;
// Its children: the header (not in group 11) and the list.
enum : uint32_t { kVnUnlockItemGroupHeader = 0, kVnUnlockItemGroupList = 1 };
uintptr_t VnUnlockItemGroup(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t VnUnlockItemEntry(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The hero unlock list: the heroes on offer as rows (name, profession, the
// price or the unlocked mark) under a detail view of the selected hero.
// ---------------------------------------------------------------------------
// A hero's summary as a row keeps it.
struct VnHeroSummary {
    uint32_t hero, profession, model, appearance, price, flags;
};
inline constexpr uint32_t kVnHeroUnlocked = 0x2;  // the flags' bit of a hero the account owns
enum VnHeroListMsg : uint32_t {
    kVnHeroListMsgAdd = 70,       // const uint32_t *: an offer row's 30 words
    kVnHeroListMsgSummary = 71,   // the hero (row id); out: VnHeroSummary *
    kVnHeroListMsgUnlocked = 72,  // the hero
};
VD_UI_PAYLOAD(kVnHeroListMsgAdd, const uint32_t *)
VD_UI_PAYLOAD(kVnHeroListMsgSummary, uint32_t)
VD_UI_PAYLOAD(kVnHeroListMsgUnlocked, uint32_t)
// Its notifications: the selected hero (7, data the hero or 0) and a row
// double pressed (6).
inline constexpr uint32_t kVnHeroNotifySelected = 7, kVnHeroNotifyActivated = 6;
enum : uint32_t { kVnHeroListDetail = 0, kVnHeroListView = 1 };
// An entry's children and messages.
enum : uint32_t { kVnHeroEntryName = 0, kVnHeroEntryPrice = 2, kVnHeroEntrySelection = 3 };
enum VnHeroEntryMsg : uint32_t {
    kVnHeroEntryMsgDeselect = 70,
    kVnHeroEntryMsgSelect = 71,
    kVnHeroEntryMsgSummary = 72,  // out: VnHeroSummary *
    kVnHeroEntryMsgUnlocked = 73,
};
VD_UI_PAYLOAD(kVnHeroEntryMsgDeselect, UiNoData)
VD_UI_PAYLOAD(kVnHeroEntryMsgSelect, UiNoData)
VD_UI_PAYLOAD(kVnHeroEntryMsgSummary, UiNoData)
VD_UI_PAYLOAD(kVnHeroEntryMsgUnlocked, UiNoData)
// The detail's children and messages.
enum : uint32_t { kVnHeroDetailDoll = 0, kVnHeroDetailName = 1, kVnHeroDetailProfession = 2, kVnHeroDetailDesc = 3 };
enum VnHeroDetailMsg : uint32_t {
    kVnHeroDetailMsgClear = 70,
    kVnHeroDetailMsgShow = 71,  // const VnHeroSummary *
};
VD_UI_PAYLOAD(kVnHeroDetailMsgClear, UiNoData)
VD_UI_PAYLOAD(kVnHeroDetailMsgShow, const VnHeroSummary *)
inline constexpr float kVnHeroDollWidth = 96.0f, kVnHeroDetailMaxHeight = 150.0f;
inline constexpr uint32_t kVnHeroGrey = 0xFFA0A0A0, kVnHeroLight = 0xFFF0F0F0;
uintptr_t VnUnlockHeroList(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t VnUnlockHeroEntry(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t VnUnlockHeroDetail(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The hero unlock page (kind 14): heroes unlocked for reward points.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kVnUnlockHeroHelp = 0,
    kVnUnlockHeroPoints = 1,
    kVnUnlockHeroPrice = 2,
    kVnUnlockHeroList = 3,
    kVnUnlockHeroBtnUnlock = 4,
    kVnUnlockHeroBtnExit = 5,
    kVnUnlockHeroDialog = 6,
};
uintptr_t VnUnlockHeroProc(const FrameMsg *msg, uintptr_t value, void *out);

// The gold display the pages show amounts and the carried gold in (the
// game's, which this floor cannot name): its control message 70 sets the
// amount. Given at start-up; with none the pages show money texts.
inline constexpr uint32_t kVnGoldSetAmount = 70;
void VnSetGoldProc(FrProc proc);
// The game windows' dolls, which this floor cannot name either, given at
// start-up: the agent doll (the tabard page's preview: 84 the agent, 89 the
// design as an emblem record, 90 the view record {view, 0}) and the
// character doll (the hero detail: 77 its mouse record {1, 1, 4}, 74 the
// composite shown). With none the pages make plain frames that take the
// messages and draw nothing.
void VnSetDollProcs(FrProc agentDoll, FrProc characterDoll);
