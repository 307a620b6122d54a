// The item client, in its least form until the item client is built: the
// display text of a PvP item, which the account client's unlock windows
// ask for.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// The display text of PvP item itemId (REQUIRES: below the PvP item table's
// 390 rows) built from its table record, the caller's text flags and the
// given values: an encoded text string and its length in 16-bit words
// (terminator not counted). The text lives in this module's buffer until
// the next call.
//
// This form names the item by its record's name text; the flags and values
// are kept for the test build only.
void ItCliPvpItemGetText(uint32_t itemId, uint32_t flags, uint32_t count, const uint32_t *values,
                         const char16_t **text, uint32_t *length);

// Turns the item file table's notify switch on (off at start); the switch
// is all there is of the file table yet.
void ItCliEnableFileNotify();
uint32_t ItCliFileNotifyEnabled();

#if VD_TEST_BUILD
// The last call's arguments.
struct ItCliPvpTextCallForTest {
    uint32_t itemId;
    uint32_t flags;
    uint32_t count;
    uint32_t values[64];
    uint32_t calls;  // since the program started
};
const ItCliPvpTextCallForTest &ItCliPvpTextLastCallForTest();
#endif

// Frees and empties what the item client keeps of the game that was left
// (a step of the leave-game reset); nothing is kept in this form yet.
void ItCliReset();

// ---------------------------------------------------------------------------
// Registration, the item unit's requests and salvage and upgrade answers
// ---------------------------------------------------------------------------
// Registers the item client's slot (16) of every property context; call at
// start-up before the first context is made. Further calls do nothing.
void ItCliModuleRegister();
// Adds the item unit's send and receive tables to the game protocol (again
// after the protocol lost its tables, otherwise once).
void ItCliMsgRegisterChannel();
// Registers the item client as the owner of agent type 4 (items lying in
// the world); run when the item context is made.
void ItCliAgentRegister();

// The requests of the game windows. Item arguments name existing items and
// the player inventory exists where a request places items (fatal
// otherwise); a request the server would refuse sends nothing. Bag indices
// are 0..20, -1 where a request says so.
void ItCliRequestOpenItem(uint32_t item);
void ItCliRequestPlaceInItem(uint32_t itemA, uint32_t itemB, uint32_t value);
// part <= 17; bag index -1 or 21 sends bag id 0, else the bag of that index
// (nothing sent when there is none); the slot goes as its low byte.
void ItCliRequestExtract(uint32_t item, uint32_t part, int32_t bagIndex, int32_t slot);
void ItCliRequestDestroy(uint32_t item);
// 1 <= count <= 4 items.
void ItCliRequestDye(uint32_t item, uint32_t count, const uint32_t *items);
// A container (item type 3) that provides no bag, to bag-bar index 0..4.
void ItCliRequestEquipBag(uint32_t item, uint32_t index);
void ItCliRequestApply(uint32_t item, uint32_t target);
void ItCliRequestSkillTome(uint32_t item, uint32_t value);
void ItCliRequestUse(uint32_t item);
// 1 when sent. Bag index -1: the first carried bag (0..4) that exists and is
// not full. Nothing is sent for a missing bag or the place the item holds.
uint32_t ItCliRequestMove(uint32_t item, int32_t bagIndex, uint32_t slot);
// Also nothing when the item's quantity is below count.
uint32_t ItCliRequestMoveCount(uint32_t item, uint32_t count, int32_t bagIndex, uint32_t slot);
// Only bag index 6, and only while the player inventory has it.
void ItCliRequestBagSix(int32_t bagIndex);
// Only when a and b are bag-bar indices and bag a exists.
void ItCliRequestSwapBags(int32_t a, int32_t b);
// agent != 0 with an inventory.
void ItCliRequestAgentSwap(uint32_t itemA, uint32_t agent, uint32_t itemB);
void ItCliRequestAgentItem(uint32_t agent, uint32_t item);
void ItCliRequestGoldMove(uint32_t a, uint32_t b);
// A container that provides a bag, into the bag of that index (bag id 0
// when it does not exist) at slot; the slot goes plus one.
void ItCliRequestUnequipBag(uint32_t item, uint32_t bagIndex, uint32_t slot);
void ItCliRequestItem132(uint32_t item);
void ItCliRequest135();
void ItCliRequest136();
// a <= 8, b <= 13.
void ItCliRequestCreateSet(uint32_t a, uint32_t b);
void ItCliSalvageCancel();
void ItCliSalvageAck();
void ItCliSalvageAccept();
void ItCliSalvageChoose(uint32_t choice);
void ItCliUpgradeChoose(uint32_t choice, uint32_t item);

// UI messages of the item unit's notices (payload words in the order given).
inline constexpr uint32_t UI_MSG_ITEM_WEAPON_BAR_NOTICE = 0x100000e7;  // {0, value}
inline constexpr uint32_t UI_MSG_ITEM_BOOK_NOTICE = 0x100000f0;        // {value}
inline constexpr uint32_t UI_MSG_ITEM_VIEW_NOTICE = 0x100000f1;        // {a, b}
inline constexpr uint32_t UI_MSG_ITEM_CONFIRM = 0x100000f4;            // {item}
inline constexpr uint32_t UI_MSG_ITEM_REPLACED = 0x100000f5;           // {item}
inline constexpr uint32_t UI_MSG_ITEM_DESTROYED = 0x100000f6;          // {item}
inline constexpr uint32_t UI_MSG_ITEM_KEPT = 0x100000f8;               // {item}
inline constexpr uint32_t UI_MSG_ITEM_SALVAGE_OFFER = 0x100000fa;      // {a, b, value 0, value 1, value 2}
inline constexpr uint32_t UI_MSG_ITEM_SALVAGE_CLOSE = 0x100000fb;      // none
inline constexpr uint32_t UI_MSG_ITEM_SALVAGE_DONE = 0x100000fc;       // none
inline constexpr uint32_t UI_MSG_ITEM_SALVAGE_STEP = 0x100000fd;       // none
inline constexpr uint32_t UI_MSG_ITEM_SALVAGE_RESULT = 0x100000fe;     // {value}
inline constexpr uint32_t UI_MSG_ITEM_SKILL_TOME_OFFER = 0x10000100;   // {item, a, b}
inline constexpr uint32_t UI_MSG_ITEM_UPGRADE_OFFER = 0x10000105;      // {a, b, value 0, value 1, value 2}
inline constexpr uint32_t UI_MSG_ITEM_UPGRADE_OPEN = 0x10000106;       // {a, b}
inline constexpr uint32_t UI_MSG_ITEM_UPGRADE_CLOSE = 0x10000107;      // none
inline constexpr uint32_t UI_MSG_ITEM_UPGRADE_DONE = 0x10000108;       // none
inline constexpr uint32_t UI_MSG_ITEM_UPGRADE_RESULT = 0x10000109;     // {value}
