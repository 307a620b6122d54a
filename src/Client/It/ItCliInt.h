// The item client's own records: its context in slot 16 of every
// CPropContext, the item records with their code words, the item file
// table, the inventories and bags, and the operations the item messages
// run on them. Only the item client and its tests include this header.
//
// The state changes named ItCliInv* and ItCliItemOn* take the message's
// fields as they arrive: each looks up what the fields name, checks what
// the server keeps (an existing owner, bag, item; a slot inside its bag; a
// weapon set 0..3; a bag-bar index 0..4), and on a broken rule logs one
// line at level 2 naming the operation and drops the message (result 0).
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Pool.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Agent/AgApi.h"

inline constexpr uint32_t kItCliPropSlot = 16;

// Item ids size the item table: an id at or past this bound (the one the
// character client puts on the agent and player tables) is logged and its
// creation dropped, so one hostile id cannot allocate gigabytes.
inline constexpr uint32_t kItCliMaxItemId = kAgMaxAgentId + 1;

inline constexpr uint32_t kItCliItemTableStep = 64;
inline constexpr uint32_t kItCliNoType = 46;
inline constexpr uint32_t kItCliNoEquipSlot = 9;
inline constexpr uint32_t kItCliNoBag = 21;
inline constexpr uint32_t kItCliBagSlots = 21;    // bag indices 0..20
inline constexpr uint32_t kItCliCarriedBags = 5;  // the bag bar, indices 0..4
inline constexpr uint32_t kItCliWeaponSets = 4;
inline constexpr uint32_t kItCliEquipSlots = 9;
inline constexpr uint16_t kItCliNoExtraId = 1498;
inline constexpr uint8_t kItCliPairingAny = 11;
inline constexpr uint32_t kItCliCodeEnd = 0xC0000000u;
inline constexpr uint32_t kItCliCodesMax = 64;      // code words a message carries
// The code word that marks a customized item (its value is never read
// but for its presence), and the lookup's answer without it.
inline constexpr uint32_t kItCliCodeCustomized = 630;
inline constexpr uint32_t kItCliNotCustomized = 0x3FFFFu + 1;
inline constexpr uint32_t kItCliNameTextMax = 64;   // characters of a name text
inline constexpr uint32_t kItCliInscriptionMax = 32;
inline constexpr uint32_t kItCliTypeContainer = 3;
inline constexpr uint32_t kItCliTypeUpgrade = 8;
inline constexpr uint32_t kItCliTypeBook = 43;

// Item state bits.
inline constexpr uint8_t kItCliStateAssigned = 0x1;
inline constexpr uint8_t kItCliStateDetails = 0x2;
inline constexpr uint8_t kItCliStatePlaced = 0x4;

// Item flags this client reads.
inline constexpr uint32_t kItCliFlagComposite = 0x4;
inline constexpr uint32_t kItCliFlagKeyMarked = 0x40;
inline constexpr uint32_t kItCliFlagNotPlain = 0x80;
inline constexpr uint32_t kItCliFlagAssignable = 0x2000;
inline constexpr uint32_t kItCliFlagTwoHanded = 0x200000;
inline constexpr uint32_t kItCliFlagPvp = 0x10000000;

// Bag kinds.
inline constexpr uint32_t kItCliBagCarried = 1;
inline constexpr uint32_t kItCliBagEquipment = 2;
inline constexpr uint32_t kItCliBagSix = 3;
inline constexpr uint32_t kItCliBagStorage = 4;
inline constexpr uint32_t kItCliBagFive = 5;
inline constexpr uint32_t kItCliBagUnset = 7;

// Downloader flags of the item files (urgent, with dependencies) and of a
// composite's files (urgent).
inline constexpr uint32_t kItCliFileQueueFlags = 20;
inline constexpr uint32_t kItCliCompositeQueueFlags = 16;

class ItemTimer;  // ItemTimer.h

namespace ItemClient {

struct CBag;
struct CInventory;

struct CItem {
    uint32_t id;
    uint32_t agent;        // the item agent showing it in the world, 0 when none
    CBag *providedBag;     // a container's bag while it is in the bag bar
    CBag *location;        // the bag holding it, null when none
    uint32_t *codes;       // code words ended by kItCliCodeEnd; owned, null before details
    uint32_t codeCount;    // with the end word
    char16_t *inscription; // owned, null when none
    ItCliItemData data;    // file id, item type, type detail, type value, unit value, flags
    uint32_t key;
    char16_t *description;  // owned texts, null when none
    char16_t *nameText;
    char16_t *fullName;
    char16_t *shortName;
    uint8_t state;          // kItCliState*
    uint32_t price;
    uint16_t extraId;       // kItCliNoExtraId = none
    uint8_t extraByte;
    uint16_t quantity;
    uint8_t weaponSets;     // bit n: in weapon set n
    uint8_t pairing;
    uint8_t slot;
};

struct CBag {
    uint32_t kind;        // kItCliBag*
    uint32_t index;       // 0..20, kItCliNoBag when out of the bag array
    uint32_t bagId;
    CItem *container;     // null when none
    uint32_t usedSlots;
    CInventory *inventory;  // null until added to one
    CArray<CItem *> slots;
    uint32_t tablePosition;  // its place in the context's bag table
};

struct WeaponSet {
    CItem *main;
    CItem *offHand;
};

struct CInventory {
    CHashLink link;
    uint32_t owner;
    CBag *bags[kItCliBagSlots];
    CBag *equipment;
    CItem *overrideItem;
    uint32_t storageBagCount;
    WeaponSet weaponSets[kItCliWeaponSets];
    uint32_t activeWeaponSet;
    void *templateRecord;  // the templates' (their owner frees it through templateFree)
    uint32_t notOwn;
    uint32_t goldCharacter;
    uint32_t goldStorage;
};

// Files some item needs, each queued once.
struct FileDef {
    CHashLink link;
    uint32_t fileId;
    uint32_t done;
};
struct CFileTable {
    CHashTable<FileDef> files{offsetof(FileDef, link), 16};
    CNodePool pool;  // "FileDef"
    uint32_t notify = 0;
    uint32_t callbackRegistered = 0;
    CArray<uint32_t> pending{8};  // notification values
    CArray<uint32_t> manifest{16};  // scratch list of a composite's files
    CFileTable() { PoolInit(&pool); }
    ~CFileTable();
    CFileTable(const CFileTable &) = delete;
    CFileTable &operator=(const CFileTable &) = delete;
};

}  // namespace ItemClient

using ItCliItem = ItemClient::CItem;
using ItCliBag = ItemClient::CBag;
using ItCliInventory = ItemClient::CInventory;

// A running assignment timer by item id (ItemTimer.cpp owns the entries).
struct ItCliTimerEntry {
    CHashLink link;
    uint32_t itemId;
    ItemTimer *timer;
};

// One cell of the book page table: four owned strings (null when empty).
struct ItCliBookCell {
    char16_t *text[4];
};
using ItCliBookRow = CArray<ItCliBookCell>;

// Everything the item client reaches outside its own records; tests put
// their own table in the context.
struct ItCliWorld {
    void (*postUi)(uint32_t code, const uint32_t *words, uint32_t count);
    void (*queueFiles)(uint32_t count, const uint32_t *fileIds, uint32_t flags);
    // The downloader's completion callback: registered (it may run at once
    // when nothing is pending) and removed.
    void (*addDownloadCallback)(uint32_t (*callback)());
    void (*removeDownloadCallback)(uint32_t (*callback)());
    // A changed item: its avatar when it lies in the world (agent != 0),
    // then composite models wearing it.
    void (*rebuildItemAvatar)(uint32_t agentId);
    void (*compositeItemChanged)(uint32_t itemId);
    // Adds a composite's files to the list (the composite models' manifest).
    void (*compositeManifestAdd)(uint32_t fileId, CArray<uint32_t> *files);
};
const ItCliWorld &ItCliRealWorld();

// The market lists (ItCliMarket.cpp): the pending list of 0x15b and the
// six lists 0x15c fills, each made at its first fill.
struct ItCliMarketList {
    CArray<ItCliMarketEntry> entries{16};
    uint32_t value = 0;
};
struct ItCliMarket {
    CArray<ItCliMarketEntry> pending{16};
    ItCliMarketList *lists[kItCliMarketLists] = {};
};

// An inventory's template record (ItCliTemplate.cpp), made zero-filled at
// its first request and freed with the inventory.
inline constexpr uint32_t kItCliTemplatesRequested = 0;
inline constexpr uint32_t kItCliTemplatesReceived = 1;
struct ItCliTemplateRecord {
    ItCliTemplates templates;
    uint32_t state;
};

// ---------------------------------------------------------------------------
// The context in slot 16
// ---------------------------------------------------------------------------
struct ItCliContext {
    ItCliContext();
    ~ItCliContext();
    ItCliContext(const ItCliContext &) = delete;
    ItCliContext &operator=(const ItCliContext &) = delete;

    const ItCliWorld *world;
    CHashTable<ItCliTimerEntry> timers{offsetof(ItCliTimerEntry, link), 8};
    CArray<ItCliBag *> bags{8};
    CNodePool bagPool;  // "CBag"
    CArray<uint32_t> freeBagPositions{8};
    CArray<ItCliBookRow *> bookPages{4};
    ItemClient::CFileTable files;
    CArray<ItCliItem *> items{kItCliItemTableStep};
    CNodePool itemPool;  // "CItem"
    CHashTable<ItCliInventory> inventories{offsetof(ItCliInventory, link), 8};
    ItCliInventory *player = nullptr;
    ItCliMarket market;
};

// Posts a UI message whose payload is the given words.
inline void ItCliPost(const ItCliContext *context, uint32_t code, std::initializer_list<uint32_t> words) {
    context->world->postUi(code, words.begin(), uint32_t(words.size()));
}

// Made and freed with the property context (the module registration
// registers these for slot 16).
void *ItCliContextCreate();
void ItCliContextDestroy(void *context);
ItCliContext *ItCliGetContext();       // asserts that there is one
ItCliContext *ItCliFindContext();      // null when none
// What the agents' item query answers (installed at the first context).
const ItCliItemData *ItCliItemGetDataOf(uint32_t itemId);
// Frees every item record / book page of the context.
void ItCliItemReleaseAll(ItCliContext *context);
void ItCliBookPagesRelease(ItCliContext *context);
// Empties the context: inventories, bags, items (their timers cancelled),
// the file table (callback removed, switch off), the book pages.
void ItCliContextClear(ItCliContext *context);

// ---------------------------------------------------------------------------
// Item records (ItCliItem*.cpp)
// ---------------------------------------------------------------------------
// The record of an id, null when the id names none (never asserts).
ItCliItem *ItCliItemFind(uint32_t itemId);

// The general fields of 0x162, 0x163, 0x165 and 0x166.
struct ItCliItemGeneral {
    uint32_t id;
    uint32_t fileId;  // as sent: the top bit asks for the file
    uint32_t itemType;
    uint32_t typeDetail;
    uint32_t typeValue;
    uint32_t extraIdField;  // 0 none, else extra id + 1
    uint32_t extraByte;
    uint32_t flags;
    uint32_t unitValue;
};
// Makes or remakes the general part. nameText is the message's name text
// for the file-id-0 log line of 0x165/0x166, null for 0x162/0x163. *existed
// tells whether the id named an item before (its place in a bag kept, its
// details dropped, its timer cancelled). Null (logged) when the id is 0 (no
// item, to every module that takes an item id) or past kItCliMaxItemId; a
// file id of 0 is logged and the item made without a
// file entry.
ItCliItem *ItCliItemCreate(const ItCliItemGeneral &general, const char16_t *nameText, uint32_t *existed);
// Sets the details: key, quantity (low 16 bits), name text (up to its
// terminator, at most kItCliNameTextMax characters), code words (count
// without an end word; a list ending in one is logged and stored without
// it); rebuilds the texts, sets the details bit, queues a book's files.
void ItCliItemSetDetails(ItCliItem *item, uint32_t key, uint32_t quantity, const char16_t *nameText,
                         const uint32_t *codes, uint32_t count);
// Rebuilds the stored full and short names and the description (all parts,
// level 0); an item without a valid name text keeps none (logged).
void ItCliItemRebuildTexts(ItCliItem *item);
// The item-changed notification: avatar rebuild, UI_MSG_ITEM_CHANGED,
// composite refresh.
void ItCliItemChanged(ItCliItem *item);
// Destroys the record: its timer cancelled, strings freed, table entry null.
// The item must lie in no bag (take it out first).
void ItCliItemDestroy(ItCliItem *item);
// Replaces the inscription (null or empty removes it).
void ItCliItemSetInscription(ItCliItem *item, const char16_t *text);

// Code words: the first word with code id (bits 20-29) = code, else def;
// value A (bits 8-17) or AB (bits 0-17).
uint32_t ItemCodeGetA(const uint32_t *codes, uint32_t code, uint32_t def);
uint32_t ItemCodeGetAB(const uint32_t *codes, uint32_t code, uint32_t def);

// The item-type table: {equipment slot, name text, type flags, upgrade-target bits}.
struct ItemTypeRow {
    uint32_t equipSlot;
    uint32_t nameText;
    uint32_t typeFlags;
    uint32_t upgradeBits;
};
const ItemTypeRow &ItemTypeTable(uint32_t itemType);  // type 46 or more: the "none" row

// Book page table: (row, column) takes the four strings (each up to its
// terminator, at most 8 characters); row and column bounded so a message
// cannot grow the table past kItCliBookRowsMax x 256 cells.
inline constexpr uint32_t kItCliBookRowsMax = 4096;
void ItCliBookPageSet(uint32_t row, uint32_t column, const char16_t *const texts[4]);
const ItCliBookCell *ItCliBookPageFind(uint32_t row, uint32_t column);  // null when none

// ---------------------------------------------------------------------------
// Item file table (ItCliFileTable.cpp)
// ---------------------------------------------------------------------------
// Adds file ids with a notification value (each id queued once; see the
// notify switch).
void ItCliFileTableAdd(uint32_t count, const uint32_t *fileIds, uint32_t value);
// Queues a placed composite item's files (flags 16).
void ItCliFileTableQueueComposite(ItCliItem *item);
// The downloader's callback.
uint32_t ItCliFileTableOnDownloaded();
void ItCliFileTableClear(ItemClient::CFileTable *table, const ItCliWorld *world);

// ---------------------------------------------------------------------------
// Timers (ItemTimer.cpp, the assignment's owner): the record layer calls
// these when an item is remade or destroyed and when the context empties.
// ---------------------------------------------------------------------------
// Ends the item's assignment when one runs (state bit 0).
void ItCliItemTimerCancel(uint32_t itemId);
// Frees every timer of the context without touching the items.
void ItCliItemTimersRelease(ItCliContext *context);

// ---------------------------------------------------------------------------
// Inventories and bags (ItCliInv*.cpp): message-level changes, 1 done,
// 0 logged and dropped.
// ---------------------------------------------------------------------------
ItCliInventory *ItCliInvFind(uint32_t owner);
ItCliBag *ItCliInvFindBag(uint32_t bagId);  // first bag of the table with the id
// The bag index a bag message's kind and index give (kind 3 -> 6, 5 -> 5,
// 1, 2 and 4 their index, anything else kItCliNoBag).
uint32_t ItCliBagIndexFor(uint32_t kind, uint32_t index);

uint32_t ItCliInvCreate(uint32_t owner, uint32_t notOwn);                              // 0x147
uint32_t ItCliInvRemove(uint32_t owner);                                               // 0x145, 0x148
uint32_t ItCliInvPlace(uint32_t owner, uint32_t itemId, uint32_t bagId, uint32_t slot);  // 0x141
uint32_t ItCliInvMove(uint32_t owner, uint32_t itemId, uint32_t bagId, uint32_t slot);   // 0x14e
uint32_t ItCliInvTakeOut(uint32_t owner, uint32_t itemId);                             // 0x150
uint32_t ItCliInvSwapItems(uint32_t owner, uint32_t itemA, uint32_t itemB);            // 0x155
uint32_t ItCliInvBagCreate(uint32_t owner, uint32_t kind, uint32_t index, uint32_t bagId, uint32_t slotCount,
                           uint32_t containerId);                                      // 0x142
uint32_t ItCliInvBagEquip(uint32_t owner, uint32_t index, uint32_t bagId, uint32_t slotCount,
                          uint32_t containerId);                                       // 0x149
uint32_t ItCliInvBagUnequip(uint32_t owner, uint32_t containerId, uint32_t bagId, uint32_t slot);  // 0x157
uint32_t ItCliInvBagRemove(uint32_t owner, uint32_t bagId);                            // 0x151
uint32_t ItCliInvBagResize(uint32_t owner, uint32_t bagId, uint32_t slotCount);        // 0x14c
uint32_t ItCliInvBagCompact(uint32_t owner, uint32_t bagId);                           // 0x146
uint32_t ItCliInvBagSwap(uint32_t owner, uint32_t a, uint32_t b);                      // 0x14f
// Gold: storage 0 the character's, 1 the storage's; delta added (0x143,
// 0x144) or subtracted (0x152, 0x153), wrapping as 32-bit words.
uint32_t ItCliInvGoldAdd(uint32_t owner, uint32_t storage, uint32_t amount);
uint32_t ItCliInvGoldSubtract(uint32_t owner, uint32_t storage, uint32_t amount);
uint32_t ItCliInvSetWeaponSet(uint32_t owner, uint32_t set, uint32_t mainId, uint32_t offHandId);  // 0x14a
uint32_t ItCliInvSelectWeaponSet(uint32_t owner, uint32_t set);                        // 0x14b
uint32_t ItCliInvSetOverride(uint32_t owner, uint32_t itemId);                         // 0x154
// Whether an equipped item is shown: placed, and not hidden by an override
// item or (off hand) a two-handed main-hand item.
uint32_t ItCliInvItemShown(const ItCliInventory *inventory, const ItCliItem *item);
// Takes a destroyed item (0x161) out of its bag with the reports.
void ItCliInvTakeOutItem(ItCliItem *item);
// An unplaced item's slot in a bag that left its inventory is emptied.
void ItCliInvForgetPlace(ItCliItem *item);
// Before an item record goes: it leaves its bag (reported), its weapon
// sets, any override and the bag it provides.
void ItCliInvForgetItem(ItCliContext *context, ItCliItem *item);
// Frees every inventory and bag (the context's reset).
void ItCliInvReleaseAll(ItCliContext *context);

// ---------------------------------------------------------------------------
// Market lists (ItCliMarket.cpp) and templates (ItCliTemplate.cpp)
// ---------------------------------------------------------------------------
// 0x15b: appends {item, a, b, now - age}.
void ItCliMarketAddPending(uint32_t item, uint32_t a, uint32_t b, uint32_t age);
// 0x15c: moves the pending entries into list 0..5 (1), or logs and drops
// the message for a list past 5 (0).
uint32_t ItCliMarketFill(uint32_t list, uint32_t value);
// Takes a remade item off every list it stands in.
void ItCliMarketRemoveItem(uint32_t itemId);
// Frees every list (each reported) and empties the pending list.
void ItCliMarketClear(ItCliContext *context);
// 0x160: stores the owner's entries when a request made its record (1);
// else drops the answer (0).
uint32_t ItCliTemplatesReceive(uint32_t owner, uint32_t count, const uint32_t *rows, uint32_t rowWords);

#if VD_TEST_BUILD
// Replaces the context's world (null: the real one).
void ItCliSetWorldForTest(const ItCliWorld *world);
// The last ItCliPvpUnlockGetName call's arguments (itemId: its index,
// count and values: its code words).
struct ItCliPvpTextCallForTest {
    uint32_t itemId;
    uint32_t flags;
    uint32_t count;
    uint32_t values[64];
    uint32_t calls;  // since the program started
};
const ItCliPvpTextCallForTest &ItCliPvpTextLastCallForTest();
#endif
