// The item client's handlers of the item server messages. The records and
// inventories check what each message names (ItCliInt.h); here a message
// naming an item that does not exist is logged and dropped; notices are
// forwarded to the windows with their fields as they came.
#include <initializer_list>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Av/AvApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItCliMsg.h"
#include "Client/It/ItemTimer.h"

namespace {

// The words sit in the initializer list's backing array, which lasts only until the calling
// statement ends, so the pointer given to postUi is good for the duration of that call alone. An
// empty list is passed as a null pointer with count 0, as for the notices that carry no fields.
void ItMsgPost(uint32_t code, std::initializer_list<uint32_t> words) {
    ItCliGetContext()->world->postUi(code, words.size() ? words.begin() : nullptr, uint32_t(words.size()));
}

// The item a message names, null (logged with the handler's name) when it
// does not exist; with details, also null when its details are unknown.
ItCliItem *ItMsgItem(const char *handler, uint32_t itemId, bool details = false) {
    ItCliItem *item = ItCliItemFind(itemId);
    if (!item)
        LogRateLimited(2, __FILE__, __LINE__, "%s: item %u does not exist, message dropped", handler, itemId);
    else if (details && !(item->state & kItCliStateDetails)) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: item %u has no details yet, message dropped", handler, itemId);
        // Callers test for null only, so an item without details ends the same way as an item that
        // does not exist; the two log lines tell the cases apart.
        item = nullptr;
    }
    return item;
}

ItCliItemGeneral ItMsgGeneral(uint32_t item, uint32_t fileId, uint32_t itemType, uint32_t typeDetail,
                              uint32_t typeValue, uint32_t extraField, uint32_t extraByte, uint32_t flags,
                              uint32_t unitValue) {
    // The braces fill ItCliItemGeneral by position. All nine parameters have the same type, so the
    // compiler would not notice two of them swapped here or in a caller.
    return {item, fileId, itemType, typeDetail, typeValue, extraField, extraByte, flags, unitValue};
}

// 0x163 and 0x166: the old record goes first, so the new one starts
// unplaced and its timer is cancelled.
void ItMsgDestroyExisting(uint32_t itemId) {
    ItCliItem *item = ItCliItemFind(itemId);
    if (!item)
        return;
    // The inventory lets go of the item while its record still exists; after ItCliItemDestroy the
    // pointer must not be used. An item with no location is in no inventory slot and skips this
    // step.
    if (item->location)
        ItCliInvTakeOutItem(item);
    ItCliItemDestroy(item);
    // Works by id because the record is gone by now. It clears the id from the filled market
    // lists; the pending list is not searched. For an id that had no record the function has
    // already returned, so its market entries stay.
    ItCliMarketRemoveItem(itemId);
}

// The general part, then the details when given; the notification only
// for a record that existed and is kept.
void ItMsgMake(const ItCliItemGeneral &general, bool keep, const ItMsgGroup *codes, uint32_t key,
               uint32_t quantity, const char16_t *name) {
    // This has to come before the create call, which would otherwise find the old record and
    // report it through existed.
    if (!keep)
        ItMsgDestroyExisting(general.id);
    uint32_t existed = 0;
    ItCliItem *item = ItCliItemCreate(general, name, &existed);
    if (!item)
        return;
    // The test is on the pointer, not on the row count: 0x162 and 0x163 pass null and set no
    // details, while a 0x165 with zero code rows still sets key, quantity and name.
    if (codes)
        ItCliItemSetDetails(item, key, quantity, name, codes->rows, codes->count);
    // Comes after the details so that whoever is notified finds the finished record. With keep
    // false nothing is posted here, even if an old record was just destroyed.
    if (keep && existed)
        ItCliItemChanged(item);
}

// 0x159 and 0x15a.
void ItMsgSetPrice(const char *handler, uint32_t itemId, uint32_t price) {
    ItCliItem *item = ItMsgItem(handler, itemId);
    if (!item)
        return;
    item->price = price;
    // A price may arrive before the details. It is stored either way, but the texts are rebuilt
    // only once details are there.
    if (item->state & kItCliStateDetails)
        ItCliItemRebuildTexts(item);
    ItCliItemChanged(item);
}

}  // namespace

void ItCliOnMsg138(uint32_t item, uint32_t owner, uint32_t secondsBits) {
    // secondsBits goes on as the raw 32-bit word; nothing is converted on this side.
    ItCliItemAssign(item, owner, secondsBits);
}

void ItCliOnMsg139(uint32_t value) {
    ItMsgPost(UI_MSG_ITEM_BOOK_NOTICE, {value});
}

void ItCliOnMsg13a(uint32_t a, uint32_t b) {
    ItMsgPost(UI_MSG_ITEM_VIEW_NOTICE, {a, b});
}

void ItCliOnMsg13b(uint32_t row, uint32_t column, const char16_t *text1, const char16_t *text2,
                   const char16_t *text3, const char16_t *text4) {
    // Gathers the four strings in message order. They point into the received record, so the array
    // is only good during this call.
    const char16_t *const texts[4] = {text1, text2, text3, text4};
    ItCliBookPageSet(row, column, texts);
}

void ItCliOnMsg13c(uint32_t itemId, uint32_t quantity) {
    // Details are required here, unlike for the price or the inscription, because the texts are
    // rebuilt without a further check below.
    ItCliItem *item = ItMsgItem("ItCliOnMsg13c", itemId, true);
    if (!item)
        return;
    // The message carries 32 bits and the record keeps the low 16, so 250 stays 250 and 65537 is
    // stored as 1.
    item->quantity = uint16_t(quantity);
    ItCliItemRebuildTexts(item);
    ItCliItemChanged(item);
}

void ItCliOnMsg13d(uint32_t itemId, const char16_t *text) {
    ItCliItem *item = ItMsgItem("ItCliOnMsg13d", itemId);
    if (!item)
        return;
    ItCliItemSetInscription(item, text);
    ItCliItemChanged(item);
}

void ItCliOnMsg13e(uint32_t value, uint32_t fileId) {
    if (fileId == 0) {
        LogRateLimited(2, __FILE__, __LINE__, "ItCliOnMsg13e: file id 0 for value %u, message dropped", value);
        return;
    }
    // A table of one entry: the address of the parameter serves as an array of length 1 and is
    // valid only during the call.
    ItCliFileTableAdd(1, &fileId, value);
}

void ItCliOnMsg13f(uint32_t kind, uint32_t value) {
    // Kinds other than 3 are ignored without a log line. The leading 0 is a fixed first word of
    // the notice and does not come from the message.
    if (kind == 3)
        ItMsgPost(UI_MSG_ITEM_WEAPON_BAR_NOTICE, {0, value});
}

void ItCliOnMsg140(uint32_t, uint32_t, uint32_t) {}

// Placing a composite item also queues its files.
void ItCliOnMsg141(uint32_t owner, uint32_t itemId, uint32_t bagId, uint32_t slot) {
    ItCliInvPlace(owner, itemId, bagId, slot);
}

void ItCliOnMsg142(uint32_t owner, uint32_t kind, uint32_t index, uint32_t bagId, uint32_t slotCount,
                   uint32_t containerItem) {
    ItCliInvBagCreate(owner, kind, index, bagId, slotCount, containerItem);
}

void ItCliOnMsg143(uint32_t owner, uint32_t amount) {
    // The second argument picks which of two amounts changes: 0x143 and 0x152 add to and subtract
    // from number 0, 0x144 and 0x153 do the same with number 1. The pairs must keep matching
    // numbers.
    ItCliInvGoldAdd(owner, 0, amount);
}

void ItCliOnMsg144(uint32_t owner, uint32_t amount) {
    ItCliInvGoldAdd(owner, 1, amount);
}

void ItCliOnMsg145(uint32_t owner) {
    // Same effect as 0x148: both codes remove the owner's whole inventory.
    ItCliInvRemove(owner);
}

void ItCliOnMsg146(uint32_t owner, uint32_t bagId) {
    ItCliInvBagCompact(owner, bagId);
}

void ItCliOnMsg147(uint32_t owner, uint32_t notOwn) {
    ItCliInvCreate(owner, notOwn);
}

void ItCliOnMsg148(uint32_t owner) {
    ItCliInvRemove(owner);
}

void ItCliOnMsg149(uint32_t owner, uint32_t index, uint32_t bagId, uint32_t slotCount, uint32_t containerItem) {
    ItCliInvBagEquip(owner, index, bagId, slotCount, containerItem);
}

void ItCliOnMsg14a(uint32_t owner, uint32_t set, uint32_t mainItem, uint32_t offHandItem) {
    ItCliInvSetWeaponSet(owner, set, mainItem, offHandItem);
}

void ItCliOnMsg14b(uint32_t owner, uint32_t set) {
    ItCliInvSelectWeaponSet(owner, set);
}

void ItCliOnMsg14c(uint32_t owner, uint32_t bagId, uint32_t slotCount) {
    ItCliInvBagResize(owner, bagId, slotCount);
}

void ItCliOnMsg14e(uint32_t owner, uint32_t item, uint32_t bagId, uint32_t slot) {
    ItCliInvMove(owner, item, bagId, slot);
}

void ItCliOnMsg14f(uint32_t owner, uint32_t a, uint32_t b) {
    // Not even the owner is looked up for a swap of a bag with itself.
    if (a != b)
        ItCliInvBagSwap(owner, a, b);
}

void ItCliOnMsg150(uint32_t owner, uint32_t item) {
    // An unknown item is passed over silently here, without the log line ItMsgItem would write.
    if (ItCliItemFind(item))
        ItCliInvTakeOut(owner, item);
}

void ItCliOnMsg151(uint32_t owner, uint32_t bagId) {
    ItCliInvBagRemove(owner, bagId);
}

void ItCliOnMsg152(uint32_t owner, uint32_t amount) {
    ItCliInvGoldSubtract(owner, 0, amount);
}

void ItCliOnMsg153(uint32_t owner, uint32_t amount) {
    ItCliInvGoldSubtract(owner, 1, amount);
}

void ItCliOnMsg154(uint32_t owner, uint32_t item) {
    ItCliInvSetOverride(owner, item);
}

void ItCliOnMsg155(uint32_t owner, uint32_t itemA, uint32_t itemB) {
    ItCliInvSwapItems(owner, itemA, itemB);
}

void ItCliOnMsg157(uint32_t owner, uint32_t containerItem, uint32_t bagId, uint32_t slot) {
    ItCliInvBagUnequip(owner, containerItem, bagId, slot);
}

void ItCliOnMsg158(uint32_t item, uint32_t a, uint32_t b) {
    ItMsgPost(UI_MSG_ITEM_SKILL_TOME_OFFER, {item, a, b});
}

void ItCliOnMsg159(uint32_t item, uint32_t price) {
    ItMsgSetPrice("ItCliOnMsg159", item, price);
}

void ItCliOnMsg15a(uint32_t item) {
    // Clearing a price is setting it to 0, so it takes the same path as 0x159, text rebuild and
    // notification included.
    ItMsgSetPrice("ItCliOnMsg15a", item, 0);
}

void ItCliOnMsg15b(uint32_t item, uint32_t a, uint32_t b, uint32_t age) {
    // The message names no list. Offers wait in the pending list until the next 0x15c, so message
    // order decides where they land: two offers followed by a 0x15c for list 2 give list 2 exactly
    // those two entries.
    ItCliMarketAddPending(item, a, b, age);
}

void ItCliOnMsg15c(uint32_t list, uint32_t value) {
    // The result can be ignored, since ItCliMarketFill logs a list number out of range itself.
    // Without pending offers the named list ends up empty.
    ItCliMarketFill(list, value);
}

void ItCliOnMsg160(uint32_t owner, const ItMsgGroup *rows) {
    ItCliTemplatesReceive(owner, rows->count, rows->rows, rows->rowWords);
}

void ItCliOnMsg15d(uint32_t itemId, uint32_t carrier) {
    ItCliItem *item = ItMsgItem("ItCliOnMsg15d", itemId);
    if (!item)
        return;
    // The item stops being assignable before its agent is handed over: first the timer goes, then
    // the flag. The record itself stays. With no agent there is nothing to carry and only the
    // timer and flag change.
    ItCliItemTimerCancel(itemId);
    item->data.flags &= ~kItCliFlagAssignable;
    if (item->agent)
        AvItemAgentCarry(item->agent, carrier);
}

void ItCliOnMsg15e(uint32_t itemId, uint32_t pairing) {
    if (ItCliItem *item = ItMsgItem("ItCliOnMsg15e", itemId))
        item->pairing = uint8_t(pairing);
}

void ItCliOnMsg15f(uint32_t a, uint32_t b) {
    // Both words must be the same non-zero id. (5, 5) posts 5, while (5, 6) and (0, 0) post
    // nothing and are not logged.
    if (a != 0 && a == b)
        ItMsgPost(UI_MSG_ITEM_CONFIRM, {a});
}

void ItCliOnMsg161(uint32_t a, uint32_t b) {
    // a is the item that remains and b the one that goes. (7, 7) posts only KEPT 7; (7, 9)
    // destroys 9, then posts DESTROYED 9 and REPLACED 7; (0, 9) stops after DESTROYED 9; (7, 0)
    // posts only REPLACED 7; (0, 0) does nothing.
    if (a != 0 && a == b) {
        ItMsgPost(UI_MSG_ITEM_KEPT, {a});
        return;
    }
    if (b != 0) {
        ItCliItem *item = ItMsgItem("ItCliOnMsg161", b);
        // An unknown b drops the whole message, so REPLACED is not posted for a either.
        if (!item)
            return;
        if (item->location)
            ItCliInvTakeOutItem(item);
        ItCliItemDestroy(item);
        // Posted after the record is gone, so a window receives an id it can no longer look up.
        ItMsgPost(UI_MSG_ITEM_DESTROYED, {b});
    }
    if (a != 0)
        ItMsgPost(UI_MSG_ITEM_REPLACED, {a});
}

void ItCliOnMsg162(uint32_t item, uint32_t fileId, uint32_t itemType, uint32_t typeDetail, uint32_t typeValue,
                   uint32_t extraField, uint32_t extraByte, uint32_t flags, uint32_t unitValue) {
    // keep is true: an existing record is updated in place and its change notified. The null codes
    // mean this message brings no details.
    ItMsgMake(ItMsgGeneral(item, fileId, itemType, typeDetail, typeValue, extraField, extraByte, flags, unitValue),
              true, nullptr, 0, 0, nullptr);
}

void ItCliOnMsg163(uint32_t item, uint32_t fileId, uint32_t itemType, uint32_t typeDetail, uint32_t typeValue,
                   uint32_t extraField, uint32_t extraByte, uint32_t flags, uint32_t unitValue) {
    // The same fields as 0x162, but keep is false, so a record with this id is destroyed and made
    // anew.
    ItMsgMake(ItMsgGeneral(item, fileId, itemType, typeDetail, typeValue, extraField, extraByte, flags, unitValue),
              false, nullptr, 0, 0, nullptr);
}

void ItCliOnMsg164(uint32_t itemId, uint32_t key, uint32_t quantity, const char16_t *name, const ItMsgGroup *codes) {
    // Adds details to a record that an earlier message created; it does not create one itself.
    if (ItCliItem *item = ItMsgItem("ItCliOnMsg164", itemId))
        ItCliItemSetDetails(item, key, quantity, name, codes->rows, codes->count);
}

void ItCliOnMsg165(uint32_t item, uint32_t fileId, uint32_t itemType, uint32_t typeDetail, uint32_t typeValue,
                   uint32_t extraField, uint32_t extraByte, uint32_t flags, uint32_t unitValue, uint32_t key,
                   uint32_t quantity, const char16_t *name, const ItMsgGroup *codes) {
    ItMsgMake(ItMsgGeneral(item, fileId, itemType, typeDetail, typeValue, extraField, extraByte, flags, unitValue),
              true, codes, key, quantity, name);
}

void ItCliOnMsg166(uint32_t item, uint32_t fileId, uint32_t itemType, uint32_t typeDetail, uint32_t typeValue,
                   uint32_t extraField, uint32_t extraByte, uint32_t flags, uint32_t unitValue, uint32_t key,
                   uint32_t quantity, const char16_t *name, const ItMsgGroup *codes) {
    ItMsgMake(ItMsgGeneral(item, fileId, itemType, typeDetail, typeValue, extraField, extraByte, flags, unitValue),
              false, codes, key, quantity, name);
}

// The three words go as they stand in the record, whatever the count.
void ItCliOnMsg167(uint32_t a, uint32_t b, uint32_t, const uint32_t *values) {
    ItMsgPost(UI_MSG_ITEM_SALVAGE_OFFER, {a, b, values[0], values[1], values[2]});
}

void ItCliOnMsg168() {
    ItMsgPost(UI_MSG_ITEM_SALVAGE_CLOSE, {});
}

void ItCliOnMsg169() {
    ItMsgPost(UI_MSG_ITEM_SALVAGE_DONE, {});
}

void ItCliOnMsg16a() {
    ItMsgPost(UI_MSG_ITEM_SALVAGE_STEP, {});
}

void ItCliOnMsg16b(uint32_t value) {
    ItMsgPost(UI_MSG_ITEM_SALVAGE_RESULT, {value});
}

void ItCliOnMsg16c(uint32_t itemAgent, uint32_t carrier) {
    // Names the agent and not an item id, so no item record is looked up here.
    AvItemAgentPickUp(itemAgent, carrier);
}

void ItCliOnMsg16d(uint32_t a, uint32_t b) {
    ItMsgPost(UI_MSG_ITEM_UPGRADE_OPEN, {a, b});
}

void ItCliOnMsg16e(uint32_t a, uint32_t b, uint32_t, const uint32_t *values) {
    // As for 0x167, three words are forwarded whatever the count, so the notice has a fixed length
    // of five words.
    ItMsgPost(UI_MSG_ITEM_UPGRADE_OFFER, {a, b, values[0], values[1], values[2]});
}

void ItCliOnMsg16f() {
    ItMsgPost(UI_MSG_ITEM_UPGRADE_CLOSE, {});
}

void ItCliOnMsg170() {
    ItMsgPost(UI_MSG_ITEM_UPGRADE_DONE, {});
}

void ItCliOnMsg171(uint32_t value) {
    ItMsgPost(UI_MSG_ITEM_UPGRADE_RESULT, {value});
}
