// The item client: item records, inventories, bags, equipment and gold,
// the item unit's requests and answers, market lists, equipment templates
// and PvP items, and item names and descriptions.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Agent/AgApi.h"

// Turns the item file table's notify switch on (off at start, and again
// after each reset): from then on each item whose files are queued is
// announced (UI_MSG_ITEM_FILES_READY) once the downloader has them.
void ItCliEnableFileNotify();
uint32_t ItCliFileNotifyEnabled();

// Frees and empties what the item client keeps of the game that was left
// (a step of the leave-game reset): every inventory, bag and item, the
// file table (its notify switch off) and the book pages.
void ItCliReset();

// The program's hooks into the floors above: an item lying in the world is
// shown again by its agent id, composite models wearing an item refresh it,
// and a composite file's own files are added to a list. Null keeps the
// current hook.
void ItCliInstallHooks(void (*rebuildItemAvatar)(uint32_t agentId), void (*compositeItemChanged)(uint32_t itemId),
                       void (*compositeManifestAdd)(uint32_t fileId, CArray<uint32_t> *files));

// ---------------------------------------------------------------------------
// Item records. Queries take an item id; an id that names no item (or an
// item whose details are not known yet, where the query reads them) is
// answered with 0, null or the query's "none" value instead of stopping:
// windows may ask with an id the server has just taken away.
// ---------------------------------------------------------------------------
uint32_t ItCliItemExists(uint32_t itemId);
// The data block {file id, item type, type detail, type value, unit value,
// flags}, valid until the item is remade or destroyed; null for no item.
const ItCliItemData *ItCliItemGetData(uint32_t itemId);
uint32_t ItCliItemGetQuantity(uint32_t itemId);
uint32_t ItCliItemGetExtraId(uint32_t itemId);    // 1498 = none
uint32_t ItCliItemGetExtraByte(uint32_t itemId);  // 0 when the extra id is none
uint32_t ItCliItemGetPairing(uint32_t itemId);
uint32_t ItCliItemGetSlot(uint32_t itemId);
uint32_t ItCliItemGetWeaponSets(uint32_t itemId);
// The slot when the item lies in an equipment bag, else 9.
uint32_t ItCliItemGetEquipSlot(uint32_t itemId);
// Bit 0x4 of the item's flag word, as 0 or 1.
uint32_t ItCliItemTestFlag4(uint32_t itemId);
// The item's weapon-set byte (bit n: it is in weapon set n): non-zero
// while the item is one of the character's weapons.
uint32_t ItCliItemGetFlagByte(uint32_t itemId);
// The equipment slot an item type takes, 9 for none (type 46 or more).
uint32_t ItCliItemTypeGetEquipSlot(uint32_t itemType);
// 1 << the equipment slot of the item's type, 0 when it takes none.
uint32_t ItCliItemGetTypeClass(uint32_t itemId);
uint32_t ItCliItemIsTypeUsable(uint32_t itemId);
// The flags of the item type's row (bits 0x1 and 0x2: a weapon); 0 for an
// item not known in detail.
uint32_t ItCliItemGetTypeFlags(uint32_t itemId);
uint32_t ItCliItemIsPlain(uint32_t itemId);
uint32_t ItCliItemHasInscription(uint32_t itemId);
uint32_t ItCliItemIsPlaced(uint32_t itemId);
// For a container providing a bag: the bag's index and used slots; else
// 21 and 0.
void ItCliItemGetBagInfo(uint32_t itemId, uint32_t *bagIndex, uint32_t *used);
uint32_t ItCliItemGetBagType(uint32_t itemId);  // the holding bag's index, 21 when none
uint32_t ItCliItemGetInventory(uint32_t itemId);  // its owner, 0 when none
// The key of a known item without (GetKey) or with (GetKeyMarked) flag
// 0x40: 1 and the key; else 0 and key 0.
uint32_t ItCliItemGetKey(uint32_t itemId, uint32_t *key);
uint32_t ItCliItemGetKeyMarked(uint32_t itemId, uint32_t *key);
// Code-word values with their defaults (the item's details).
uint32_t ItCliItemGetModifier603(uint32_t itemId);  // upgrade components only, else 46
uint32_t ItCliItemGetModifier590(uint32_t itemId, uint32_t *first);
uint32_t ItCliItemGetModifier592(uint32_t itemId);
uint32_t ItCliItemGetModifier606(uint32_t itemId);
uint32_t ItCliItemGetModifier587(uint32_t itemId);
// The profession (0..11) an item is made for, by its class word; 0 for an
// item of any profession, and for an item whose details are not known.
inline constexpr uint32_t kItCliLastProfession = 11;
uint32_t ItCliItemGetProfession(uint32_t itemId);
// 1 while the item is bound to its owner's character: it carries the
// customized code word (kItCliCodeCustomized in ItCliInt.h).
uint32_t ItCliItemIsCustomized(uint32_t itemId);
// 1 when the item may be customized now: a single item (quantity at most
// 1), not customized yet, and bit 0x80 of its flag byte clear.
uint32_t ItCliItemCanCustomize(uint32_t itemId);
uint32_t ItCliItemGetModifier598(uint32_t itemId);
uint32_t ItCliItemGetModifier614(uint32_t itemId);
uint32_t ItCliItemGetModifier648(uint32_t itemId);
uint32_t ItCliItemGetBookId(uint32_t itemId);  // 33 = none
// The four strings of page `page` of the item's book: 1, or 0 with the
// strings null when the table lacks the cell.
uint32_t ItCliItemGetBookPage(uint32_t itemId, uint32_t page, const char16_t *texts[4]);
uint32_t ItCliItemGetPvpIndex(uint32_t itemId);
// 1 when upgrade item upgradeId may be applied to item targetId.
uint32_t ItCliItemCanUpgrade(uint32_t targetId, uint32_t upgradeId);
// The item's name, and its name with its description (see the names block
// below); empty texts for an item whose details are not known.
const char16_t *ItCliItemGetName(uint32_t itemId, uint32_t flags, uint32_t count);
const char16_t *ItCliItemGetTextEx(uint32_t itemId, uint32_t flags, uint32_t count, uint32_t level,
                                   const char16_t **name, const char16_t **description);
const char16_t *ItCliItemGetText(uint32_t itemId, uint32_t flags, uint32_t count, const char16_t **name,
                                 const char16_t **description);
// A money amount as an encoded text (in the text buffer until its next
// release): below 1000 text 2498 with the amount; whole thousands 2499
// with their count; else thousands and rest with text 2500 (short form 1)
// or 2501.
const char16_t *ItemFormatMoney(uint32_t amount, uint32_t shortForm);
const char16_t *ItCliFormatMoney(uint32_t amount, uint32_t shortForm);
// The encoded name of an item kind (0..40); empty for other kinds.
const char16_t *ItCliItemKindGetName(uint32_t kind);
uint32_t ItCliHasPlayerInventory();

// ---------------------------------------------------------------------------
// Inventories, bags, equipment, weapon sets and gold. Without a player
// inventory (or the owner's inventory) the queries answer 0 or none.
// ---------------------------------------------------------------------------
uint32_t ItCliGetPlayerInventory();  // its owner, 0 when none
uint32_t ItCliGetGoldCharacter();
uint32_t ItCliGetGoldStorage();
uint32_t ItCliGetStorageBagCount();
uint32_t ItCliBagTypeIsCarried(uint32_t bagIndex);  // indices 0..4
// Bags of the player inventory by bag index 0..20 (-1 for the id: 0).
uint32_t ItCliBagGetId(int32_t bagIndex);
uint32_t ItCliBagGetUsedSlots(uint32_t bagIndex);
uint32_t ItCliBagGetSlotCount(uint32_t bagIndex);
uint32_t ItCliBagGetItemId(uint32_t bagIndex);  // its container item
// The bag's slot count, and *items set to one item id per slot (0 empty);
// 0 for a missing bag (*items unchanged).
uint32_t ItCliBagGetItems(uint32_t bagIndex, CArray<uint32_t> *items);
// The next item of the carried bags after afterItem (0: from the start)
// whose key equals key; 0 when none.
uint32_t ItCliInvFindByKey(uint32_t key, uint32_t afterItem);
uint32_t ItCliGetActiveWeaponSet();
// The set's main and off-hand item ids; 1 (off-hand given as 0) when the
// main item is two-handed. Sets above 3 give 0s.
uint32_t ItCliGetWeaponSet(uint32_t set, uint32_t ids[2]);
// The item in the owner's equipment slot 0..8 (0 none) and whether it is
// shown.
uint32_t ItCliAgentGetEquippedItem(uint32_t owner, uint32_t slot, uint32_t *shown);
// The owner's items of the carried bags, then of the equipment, at most
// maximum of them.
void ItCliAgentGetItems(uint32_t owner, uint32_t maximum, uint32_t *ids, uint32_t *count);
// How many items ItCliAgentGetItems lists for the owner without a maximum.
uint32_t ItCliAgentCountItems(uint32_t owner);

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

// ---------------------------------------------------------------------------
// Market lists: the server sends offers one by one into a pending list,
// then moves the pending list whole into one of six lists.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kItCliMarketLists = 6;
struct ItCliMarketEntry {
    uint32_t item;  // may name an item the client does not hold
    uint32_t a;
    uint32_t b;
    uint32_t listed;  // seconds since 2001-01-01 UTC
};
// {list, entries moved} after a fill; {list} after a removal or the reset.
// The entries of list 0..5 with their count and the list's value; null
// (count and value 0) while the list does not exist.
const ItCliMarketEntry *ItCliMarketGetList(uint32_t list, uint32_t *count, uint32_t *value);

// ---------------------------------------------------------------------------
// Equipment templates of an owner and PvP items
// ---------------------------------------------------------------------------
inline constexpr uint32_t kItCliTemplateEntries = 7;
inline constexpr uint32_t kItCliTemplateUpgrades = 3;
// One entry as the server sends it, each field widened to 32 bits; of the
// upgrade values the first upgradeCount are meaningful.
struct ItCliTemplateEntry {
    uint32_t first;  // 8-bit
    uint32_t second;  // 16-bit
    uint32_t upgradeCount;  // 0..3
    uint32_t upgrades[kItCliTemplateUpgrades];  // 16-bit
    uint32_t last;  // 16-bit
};
struct ItCliTemplates {
    uint32_t count;
    ItCliTemplateEntry entries[kItCliTemplateEntries];
};

// Asks the server for the owner's template entries (REQUIRES: the owner has
// an inventory). Until the answer arrives the templates read as absent;
// the entries stored before stay until it replaces them.
void ItCliRequestTemplates(uint32_t owner);
// REQUIRES: the owner has an inventory. 1 and the entries once an answer to
// the last request arrived; else 0 and a zeroed out.
uint32_t ItCliGetTemplates(uint32_t owner, ItCliTemplates *out);
// The same test without the entries; never stops on a missing inventory.
uint32_t ItCliHasTemplates(uint32_t owner);
// Asks the server to make a PvP item for the owner. REQUIRES: the owner has
// an inventory, pvpIndex <= 339, upgradeCount <= 3, a <= 9, every upgrade
// value <= 389. c, a and b go as they are.
void ItCliRequestTemplateItem(uint32_t owner, uint32_t pvpIndex, uint32_t upgradeCount, const uint32_t *upgrades,
                              uint32_t c, uint32_t a, uint32_t b);

// The full name and the description (either out may be null) of a PvP
// table entry, built by the item name builder: of PvP upgrade row
// pvpIndex (< 340) with its own code words, or of PvP item row index
// (< 390) with the caller's code words. The texts live in the item
// client's buffers until the next call of either.
void ItCliPvpItemGetName(uint32_t pvpIndex, uint32_t flags, const char16_t **name, const char16_t **description);
void ItCliPvpUnlockGetName(uint32_t index, uint32_t flags, uint32_t codeCount, const uint32_t *codes,
                           const char16_t **name, const char16_t **description);
// The attribute and value PvP upgrade row pvpIndex (< 340) requires: 1 when
// a requirement word (code 633) decided; 0 with the last attribute word
// (code 1), or attribute 51 and value 0, otherwise.
uint32_t ItCliPvpItemGetRequirement(uint32_t pvpIndex, uint32_t *attribute, uint32_t *value);

// ---------------------------------------------------------------------------
// Item names and descriptions. Texts are encoded texts in the calling
// thread's text buffer (or the builder's own array), valid until the next
// text operation: copy them to keep them.
// ---------------------------------------------------------------------------
// Builds the full name (with count), the short name and the description of
// an item from its base name (an encoded text; required), quantity, item
// type, level (interpolates ranges), caller flags, item flags, unit value,
// price and code words. Caller flags: 0x1 colour markup, 0x4 inscription,
// 0x8 price line and mark, 0x10 marked-item line, 0x20 item-kind texts,
// 0x40 item-type header, 0x80 value line, 0x100 leave out name-part words,
// 0x200 marked requirement clauses, 0x400 always show the count. Writes the
// outputs that are not null; returns the last one written. Code words that
// name an index past a constant table are left out (logged once a build).
const char16_t *ItemNameBuild(const char16_t *baseName, uint32_t quantity, uint32_t itemType, uint32_t level,
                              uint32_t callerFlags, uint32_t itemFlags, uint32_t unitValue, uint32_t price,
                              uint32_t wordCount, const uint32_t *codes, const char16_t **fullName,
                              const char16_t **shortName, const char16_t **description);
// The item's description: built again when level != 0 or flags lack any of
// 0xe5, else the stored one; then the inscription (flags 0x4) and the
// marked-item line (flags 0x10).
const char16_t *ItCliItemGetDescription(uint32_t itemId, uint32_t flags, uint32_t level);
// The text id of an item kind's name, 100298 for kinds without one.
uint32_t ItemKindGetText(uint32_t kind);
// The type-match test: 1 when a code-603 value admits item type itemType
// (the type itself, or a group of types by the type's upgrade-target bits).
uint32_t ItemTypeCanTake(uint32_t value, uint32_t itemType);
// The kind test of an upgrade's flags against a target's type and flags (the
// strict word is taken and read by no rule).
uint32_t ItemUpgradeKindTest(uint32_t upgradeFlags, uint32_t targetType, uint32_t targetFlags, uint32_t strict);
