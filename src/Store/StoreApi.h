// The store's foundations: its messages, the shopping cart with its purchase
// rules and the price tables of the server's price list, the way money is
// written (amount texts and order totals), the store's small controls and
// the fetching of its pictures.
//
// The store's windows talk to each other through the store messages, a
// family of their own (0x20000000 + n) broadcast with FrSendUiMsg like the
// UI messages: a sender makes the data word with UiWord<STORE_MSG_X>, a
// receiver reads it with UiArg<STORE_MSG_X>; a record lives on the
// poster's stack for the broadcast only.
//
// Thread rules: the UI thread of the game's event context only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Const/ConstApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"
#include "Text/TextApi.h"

// ---------------------------------------------------------------------------
// Messages.
// ---------------------------------------------------------------------------
struct StoreCartQuantityMsg {
    uint32_t id;
    uint32_t quantity;
};
struct StoreCartRelocalisedMsg {
    uint32_t oldId;
    uint32_t newId;
};
struct StoreCart;

// X(name, code, payload), in code order.
#define VD_STORE_MSG_TABLE(X)                                                                            \
    X(STORE_MSG_CART_ADDED, 0x20000000, uint32_t)                           /* catalog index added */    \
    X(STORE_MSG_TAB_SHOWN, 0x20000001, uint32_t)                            /* catalog tab 0 or 1 */     \
    X(STORE_MSG_ORDER_DONE, 0x20000002, uint32_t)                           /* 1 success, 0 failure */   \
    X(STORE_MSG_CATALOG_RESET, 0x20000003, UiNoData)                                                     \
    X(STORE_MSG_GET_CART, 0x20000004, UiNoData)                             /* out: StoreCart ** */      \
    X(STORE_MSG_GET_TAB, 0x20000005, UiNoData)                              /* out: uint32_t tab */      \
    X(STORE_MSG_FILE_READY, 0x20000006, uint32_t)                           /* archive file id */        \
    X(STORE_MSG_SHOW_PRODUCT, 0x20000007, uint32_t)                         /* catalog index */          \
    X(STORE_MSG_PAY_BY_PHONE, 0x20000008, uint32_t)                         /* catalog index */          \
    X(STORE_MSG_BUSY, 0x20000009, UiNoData)                                                              \
    X(STORE_MSG_CART_REMOVED, 0x2000000a, int32_t)                          /* catalog id, -1 emptied */ \
    X(STORE_MSG_CART_QUANTITY, 0x2000000b, const StoreCartQuantityMsg *)                                 \
    X(STORE_MSG_SHOW_TAB, 0x2000000c, uint32_t)                             /* catalog tab to open */    \
    X(STORE_MSG_SHOW_PROMO, 0x2000000d, UiNoData)                                                        \
    X(STORE_MSG_CART_RELOCALISED, 0x2000000e, const StoreCartRelocalisedMsg *)                           \
    X(STORE_MSG_CART_REFRESHED, 0x2000000f, UiNoData)                                                    \
    X(STORE_MSG_LINK_SHOWN, 0x20000010, UiNoData)

enum StoreMsg : uint32_t {
#define VD_STORE_MSG_ENUM(name, code, payload) name = code,
    VD_STORE_MSG_TABLE(VD_STORE_MSG_ENUM)
#undef VD_STORE_MSG_ENUM
};
#define VD_STORE_MSG_PAYLOAD(name, code, payload) VD_UI_PAYLOAD(name, payload)
VD_STORE_MSG_TABLE(VD_STORE_MSG_PAYLOAD)
#undef VD_STORE_MSG_PAYLOAD

inline constexpr uint32_t kStoreMsgCodes[] = {
#define VD_STORE_MSG_CODE(name, code, payload) code,
    VD_STORE_MSG_TABLE(VD_STORE_MSG_CODE)
#undef VD_STORE_MSG_CODE
};
static_assert(UiMsgCodesDistinct(kStoreMsgCodes, sizeof kStoreMsgCodes / sizeof kStoreMsgCodes[0]),
              "a store message code twice");

// Broadcasts a store message to every frame registered for it.
void StorePostWord(uint32_t code, uintptr_t word);
template <StoreMsg Code>
void StorePost(UiPayload<Code> payload = {}) {
    StorePostWord(Code, UiWord<Code>(payload));
}

// ---------------------------------------------------------------------------
// The store window: the screen machine's store (child 4 of the "Game" frame,
// style 0x40), created with the address of the opening record {entry word,
// store options, show the promotion}; it notifies its parent 6 when it
// leaves and destroys itself at the end of its fade.
// ---------------------------------------------------------------------------
uintptr_t StoreFrameProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The damped spring every moving store element follows: critically damped,
// so it reaches its target without overshoot at any step length.
// ---------------------------------------------------------------------------
template <uint32_t N>
struct StoreSpringN {
    float timeConstant;  // seconds
    float value[N];
    float target[N];
    float velocity[N];
};
using StoreSpring = StoreSpringN<1>;
using StoreSpring2 = StoreSpringN<2>;
using StoreSpring3 = StoreSpringN<3>;

// One step of dt seconds of one component.
void StoreSpringStepScalar(float timeConstant, float dt, float *value, float target, float *velocity);
template <uint32_t N>
void StoreSpringStep(StoreSpringN<N> *spring, float dt) {
    for (uint32_t i = 0; i < N; ++i)
        StoreSpringStepScalar(spring->timeConstant, dt, &spring->value[i], spring->target[i], &spring->velocity[i]);
}

// ---------------------------------------------------------------------------
// The cart and its purchase rules (catalog index = catalog id, 0..99).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kStoreCatalogCount = kConstStoreProductCount;
inline constexpr uint32_t kStoreNoProduct = 100;  // "no featured product"
inline constexpr uint32_t kStoreCurrencyCount = 4;
inline constexpr uint32_t kStoreCartMaxUnits = 128;

// Reasons of StoreCartCanAdd.
enum StoreCartReason : uint32_t {
    kStoreCartMayAdd = 0,
    kStoreCartNoMore = 1,        // the account may not buy more of it
    kStoreCartNeedsBase = 2,     // 2..4: something it builds on is neither owned nor in the cart
    kStoreCartNeedsCampaign = 3,
    kStoreCartNeedsGroup = 4,
    kStoreCartFull = 5,
};

// Cart groups: a group is in the cart when the cart holds one of its entries.
inline constexpr uint32_t kStoreGroupA = 2, kStoreGroupB = 4, kStoreGroupC = 8, kStoreGroupExtra = 16;
inline constexpr uint32_t kStoreGroupsCampaign = 14, kStoreGroupsAll = 30;

struct StoreCartLine {
    const StoreProduct *record;
    uint32_t quantity;
};

struct StoreCart {
    CArray<StoreCartLine> lines{32};
    uint32_t current = 0;   // the product the details page shows
    uint32_t currency = 0;  // 0..3, from the price list
    uint32_t state = 0;     // the store state of the price list; 2 after a clear
    uint32_t options = 0;   // given by the store window when the store opens
    uint32_t featured = kStoreNoProduct;
    uint32_t paid = 0;      // an order paid a second extra amount
};

// One row of the purchase rules.
struct StoreCartRule {
    uint32_t campaigns;  // bits 1, 2, 4
    uint32_t extra;
    uint32_t maskLow;
    uint32_t maskHigh;
    uint32_t list;  // owned-count list id, 0 = none
    uint32_t id;    // catalog id
};
// The rule of a catalog id, null for an entry that can never be bought.
const StoreCartRule *StoreCartRuleOf(uint32_t id);

void StoreCartInit(StoreCart *cart);
void StoreCartSetOptions(StoreCart *cart, uint32_t options);
// The line of a catalog index, -1 when absent.
int32_t StoreCartFind(const StoreCart *cart, uint32_t index);
uint32_t StoreCartQuantity(const StoreCart *cart, uint32_t index);
// Adds one unit without asking the rules (callers ask StoreCartCanAdd).
void StoreCartAdd(StoreCart *cart, uint32_t index);
// REQUIRES: the line exists.
void StoreCartSetQuantity(StoreCart *cart, uint32_t index, uint32_t quantity);
// REQUIRES: the line exists.
void StoreCartRemove(StoreCart *cart, uint32_t index);
void StoreCartClear(StoreCart *cart);
uint32_t StoreCartHasGroup(const StoreCart *cart, uint32_t groups);
StoreCartReason StoreCartCanAdd(const StoreCart *cart, uint32_t index);
uint32_t StoreCartAllowance(const StoreCart *cart, uint32_t index, uint32_t countCart);
uint32_t StoreCartIsOffered(const StoreCart *cart, uint32_t index, uint32_t featuredRule);
uint32_t StoreCartHasOption(const StoreCart *cart, uint32_t mask);
void StoreCartSetCurrent(StoreCart *cart, uint32_t index);
uint32_t StoreCartCurrentCode(const StoreCart *cart);
// The store region of the login region and the text language.
uint32_t StoreCurrentRegion();
// 1 when the entry is offered in the current store region (its region is
// that region or 0).
uint32_t StoreCartInRegion(uint32_t index);
// 1 when table 3 holds a price above 0 for the entry in the cart's currency.
uint32_t StoreCartPhoneOffered(const StoreCart *cart, uint32_t index);
void StoreCartApplyRegion(StoreCart *cart);

// The answer to the cart's price request: the currency and the five
// amounts are shown by the order totals.
struct StoreCartPriceResult {
    uint32_t result;
    uint32_t unread1;
    uint32_t currency;
    uint32_t order;  // the order number in an order result
    float subtotal;
    float extra1;
    float extra2;
    float extra3;
    float total;
    uint32_t methodCount;
    uint32_t methodTypes[16];
    int32_t methodNumbers[16];
};
void StoreCartNoteOrder(StoreCart *cart, const StoreCartPriceResult &result);

// The price list: the store result that carries the prices, the network
// client's catalog record as it arrives (its words a and b are the
// currency and the store state; its groups 0, 1 and 2 the float bits of
// the prices and of the tables 3 and 2).
struct GcCatalogRecord;
using StorePriceList = GcCatalogRecord;
void StoreSetPriceList(StoreCart *cart, const StorePriceList &list);
void StoreGetPrices(uint32_t index, float out[kStoreCurrencyCount]);
void StoreGetHalfPrices(uint32_t index, float out[kStoreCurrencyCount]);
void StoreGetCurrentPrices2(const StoreCart *cart, float out[kStoreCurrencyCount]);
void StoreGetCurrentPrices3(const StoreCart *cart, float out[kStoreCurrencyCount]);
float StoreRegularPrice(const StoreCart *cart, float cutPrice);
// The product code the store server knows a catalog index by (31 above 99).
uint32_t StoreProductCode(uint32_t index);

// ---------------------------------------------------------------------------
// Amounts.
// ---------------------------------------------------------------------------
struct StoreAmountRecord {
    float amounts[kStoreCurrencyCount];  // by currency
    uint32_t currency;                   // 0: none known yet
    float regular;                       // before a price cut; 0 or less: none
};
inline constexpr uint32_t kStoreAmountChars = 128;
// The number as the store writes it: "%.2f", with ',' for '.' in
// currency 2. Returns the length.
uint32_t StoreFormatNumber(uint32_t currency, float amount, char16_t out[kStoreAmountChars]);
TextString StoreFormatAmount(uint32_t currency, float amount);
TextString StoreFormatAmountRecord(const StoreAmountRecord &record);

// Control messages of the amount text and the totals panel, each control's
// family keyed by its own enum type.
enum StoreAmountMsg : uint32_t { kStoreAmountSet = 78 };
VD_UI_PAYLOAD(kStoreAmountSet, const StoreAmountRecord *)
enum StoreTotalsMsg : uint32_t { kStoreTotalsShow = 70 };
VD_UI_PAYLOAD(kStoreTotalsShow, const StoreCartPriceResult *)

// The amount text: a markup text whose creation value is an amount record
// (or 0).
uintptr_t StoreAmountTextProc(const FrameMsg *msg, uintptr_t value, void *out);
// The order totals: five amounts with their labels.
uintptr_t StoreOrderTotalsProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Controls.
// ---------------------------------------------------------------------------
// Pushed procedures (FrPushProc): the panel background (pushed with flags
// 1: the second look), the hover look, the edit filter that drops '<' and
// '>'.
uintptr_t StorePanelProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StoreHoverProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StoreEditFilterProc(const FrameMsg *msg, uintptr_t value, void *out);

// The image button: creation value = its encoded label. Styles pick the
// look (kStoreButton*); it notifies 6 when pressed.
inline constexpr uint32_t kStoreButtonWide = 0x1000;
inline constexpr uint32_t kStoreButtonSmall = 0x2000;
inline constexpr uint32_t kStoreButtonFlat = 0x4000;
inline constexpr uint32_t kStoreButtonPlain = 0x8000;
inline constexpr uint32_t kStoreButtonTab = 0x10000;
enum StoreButtonMsg : uint32_t {
    kStoreButtonPress = 70,
    kStoreButtonGlow = 71,     // glow on or off
    kStoreButtonPressed = 72,  // the pressed state
};
VD_UI_PAYLOAD(kStoreButtonPress, UiNoData)
VD_UI_PAYLOAD(kStoreButtonGlow, uint32_t)
VD_UI_PAYLOAD(kStoreButtonPressed, uint32_t)
uintptr_t StoreImageButtonProc(const FrameMsg *msg, uintptr_t value, void *out);
// The glow's value while it is on (it pulses between 0.1 and 0.9), else -1.
float StoreImageButtonGlow(HFrame button);
uintptr_t StoreCategoryTabsProc(const FrameMsg *msg, uintptr_t value, void *out);
// Creation value: non-zero for the second text.
uintptr_t StoreBadgeProc(const FrameMsg *msg, uintptr_t value, void *out);

// The picture that flies into the cart.
struct StoreFlyRecord {
    uint32_t fileId;
    float startX, startY;
    float startW, startH;
    float endX, endY;
    uint32_t unread;
    float endSize;
};
uintptr_t StoreFlyPictureProc(const FrameMsg *msg, uintptr_t value, void *out);

void StorePlayClick();
HGrMaterial StoreMaterialFromFile(const char16_t *name, uint32_t option);

// ---------------------------------------------------------------------------
// Content files: the store's pictures, fetched on first use.
// ---------------------------------------------------------------------------
// 1 when the file is ready, 0 when not yet (file id 0: 0).
uint32_t StoreFileRequest(uint32_t fileId, uint32_t closeAfter);
uint32_t StoreFileRequestAndClose(uint32_t fileId);
// Asks for the pictures of the group's products offered in the current region.
void StoreFilePrefetchGroup(uint32_t group);
void StoreFileReleaseAll();
