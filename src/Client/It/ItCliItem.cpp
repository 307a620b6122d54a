// Item records: making and remaking them from the creation messages, their
// details, code words and texts, the item-type table, the book page table
// and their destruction.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/It/ItCliInt.h"
#include "Const/ConstApi.h"

namespace {

// Owns the item records, which sit in a table indexed by item id and come from a pool.
// ItCliItemCreate makes a record or resets an existing one from its general data, and
// ItCliItemSetDetails then adds the key, code words and name and marks the details as known.
// ItCliItemDestroy unlinks a record before freeing it, while ItCliItemReleaseAll frees the whole
// table at once. Code words are lists closed by an end word, which the lookups rely on. The
// item-type table is constant, and the book pages live in a separate table of rows and cells.
constexpr const char *kItemTag = "CItem";
constexpr uint32_t kFileTopBit = 0x80000000u;
constexpr uint32_t kCodeBook = 647;
// Serves both as the answer for an item without a book and as the upper bound: books 0 to 32 can
// be looked up, 33 means none, and anything higher is refused.
constexpr uint32_t kNoBook = 33;
constexpr uint32_t kBookPageColumnsMax = 256;
constexpr uint32_t kBookTextMax = 8;

// Takes the address of the pointer so that it can null it, which makes a second call on the same
// field do nothing.
void FreeText(char16_t **text) {
    if (*text)
        MemFree(*text);
    *text = nullptr;
}

// A copy of text up to its terminator or max characters, terminated; null
// for a null or empty text.
char16_t *CopyBounded(const char16_t *text, uint32_t max) {
    if (!text || !text[0])
        return nullptr;
    uint32_t n = 0;
    // The length is tested before the character, so a source without a terminator is read for max
    // characters at most. With max 8, a text of ten characters yields eight and the terminator.
    while (n < max && text[n])
        ++n;
    auto *copy = static_cast<char16_t *>(MEM_ALLOC((n + 1) * sizeof(char16_t), 0));
    for (uint32_t i = 0; i < n; ++i)
        copy[i] = text[i];
    copy[n] = 0;
    return copy;
}

// Leaves every pointer null, because ItCliItemCreate keeps using the record afterwards. The
// details bit in state is not touched here; a caller that keeps the record has to clear it.
void FreeDetails(ItCliItem *item) {
    if (item->codes)
        MemFree(item->codes);
    item->codes = nullptr;
    item->codeCount = 0;
    FreeText(&item->inscription);
    FreeText(&item->nameText);
    FreeText(&item->description);
    FreeText(&item->fullName);
    FreeText(&item->shortName);
}

// Frees the record only. Bags, weapon sets and timers that refer to it must be dealt with by the
// caller first, as ItCliItemDestroy does. The table entry is cleared before the memory returns to
// the pool, so a lookup by id cannot find a freed record.
void FreeItem(ItCliContext *context, ItCliItem *item) {
    FreeDetails(item);
    ASSERTMSG(item->id < context->items.count && context->items[item->id] == item, "ItCliItem.cpp: table entry");
    context->items[item->id] = nullptr;
    PoolFree(&context->itemPool, item);
}

// A book's page images and its own image, queued for the item.
void QueueBookFiles(ItCliItem *item) {
    const uint32_t book = ItemCodeGetAB(item->codes, kCodeBook, kNoBook);
    if (book == kNoBook)
        return;
    // A book number past the bound comes from the item's code words and is logged and dropped
    // before it can reach ConstGetBook.
    if (book > kNoBook) {
        LogRateLimited(2, __FILE__, __LINE__, "ItCliItemSetDetails: item %u names book %u, none such", item->id, book);
        return;
    }
    const BookDef *def = ConstGetBook(book);
    CArray<uint32_t> files(16);
    // Pages without an image file are skipped, so the list may end up shorter than the page count,
    // or empty.
    for (uint32_t i = 0; i < def->pageCount; ++i)
        if (def->pages[i].imageFile)
            ArrayPush(&files, def->pages[i].imageFile);
    if (def->imageFile)
        ArrayPush(&files, def->imageFile);
    if (files.count)
        ItCliFileTableAdd(files.count, files.data, item->id);
    ArrayDestroy(&files);
}

// The first word with the code wins, and on a miss the caller's word is left unchanged. A word
// carries its code in bits 20 to 29.
uint32_t CodeLookup(const uint32_t *codes, uint32_t code, uint32_t *word) {
    if (!codes)
        return 0;
    // The loop has no length to go by and stops only at the end word, so each list passed in must
    // have one. ItCliItemSetDetails appends it to every list it stores.
    for (const uint32_t *w = codes; (*w & kItCliCodeEnd) != kItCliCodeEnd; ++w) {
        if (((*w >> 20) & 0x3ff) == code) {
            *word = *w;
            return 1;
        }
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Code words
// ---------------------------------------------------------------------------
uint32_t ItemCodeGetA(const uint32_t *codes, uint32_t code, uint32_t def) {
    uint32_t word = 0;
    return CodeLookup(codes, code, &word) ? (word >> 8) & 0x3ff : def;
}

uint32_t ItemCodeGetAB(const uint32_t *codes, uint32_t code, uint32_t def) {
    uint32_t word = 0;
    return CodeLookup(codes, code, &word) ? word & 0x3ffff : def;
}

// ---------------------------------------------------------------------------
// Item-type table
// ---------------------------------------------------------------------------
namespace {

struct ItemTypeTableRows {
    ItemTypeRow rows[kItCliNoType + 1];
    // Gives every row the values for an unknown type, then overwrites all but the last. That last
    // row, at index kItCliNoType, remains as the answer for types outside the table.
    constexpr ItemTypeTableRows() : rows() {
        for (ItemTypeRow &row : rows)
            row = {kItCliNoEquipSlot, 100298, 0, 0};
        // The position in this list is the item type, so rows must not be reordered. If
        // kItCliNoType grows without a new row here, the missing row is zero filled and names
        // equip slot 0.
        const ItemTypeRow filled[kItCliNoType] = {
            {2, 37284, 0x2, 0},           {0, 100298, 0, 0x400},        {0, 37285, 0x2000000, 0x1e9},
            {9, 100298, 0, 0},            {5, 37287, 0x2, 0x182},       {0, 37288, 0x2200000, 0x1e9},
            {0, 100298, 0x800, 0x400},    {2, 37289, 0x2, 0x182},       {9, 37290, 0x1000000, 0},
            {9, 37291, 0x1080000, 0},     {9, 37292, 0x1080000, 0},     {9, 37293, 0x80000, 0},
            {1, 37294, 0, 0x351},         {6, 37295, 0x2, 0x182},       {9, 100298, 0, 0},
            {0, 37297, 0x2200000, 0x1e9}, {4, 37308, 0x2, 0x182},       {9, 37309, 0, 0},
            {9, 37310, 0x1080000, 0},     {3, 37311, 0x2, 0x182},       {9, 37312, 0x80000, 0},
            {9, 37313, 0, 0},             {0, 37314, 0x2000000, 0x365}, {9, 100298, 0, 0},
            {1, 37316, 0, 0x351},         {2, 100298, 0, 0x400},        {0, 37317, 0x2200000, 0x1e5},
            {0, 37318, 0x2000000, 0x1e9}, {0, 37319, 0, 0x400},         {9, 37320, 0x1000000, 0},
            {9, 37322, 0x80000, 0},       {9, 37379, 0x1080000, 0},     {0, 37380, 0x2200000, 0x1e9},
            {9, 100298, 0x1000000, 0},    {9, 37381, 0x1000000, 0},     {0, 37382, 0x2200000, 0x1e9},
            {0, 37383, 0x2000000, 0x1e9}, {9, 37395, 0, 0x400},         {9, 37384, 0, 0x400},
            {9, 37403, 0, 0x400},         {9, 37397, 0, 0x400},         {9, 56061, 0, 0x400},
            {0, 57908, 0, 0x400},         {9, 69414, 0x1000000, 0},     {7, 89031, 0x2, 0x2},
            {8, 89032, 0x2, 0x2},
        };
        for (uint32_t i = 0; i < kItCliNoType; ++i)
            rows[i] = filled[i];
    }
};

constexpr ItemTypeTableRows kItemTypes;

}  // namespace

// Any value gives a valid row, so callers may pass a type straight from an item without checking
// it.
const ItemTypeRow &ItemTypeTable(uint32_t itemType) {
    return kItemTypes.rows[itemType < kItCliNoType ? itemType : kItCliNoType];
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
ItCliItem *ItCliItemFind(uint32_t itemId) {
    const ItCliContext *context = ItCliFindContext();
    if (!context || itemId >= context->items.count)
        return nullptr;
    return context->items.data[itemId];
}

// The pointer leads into the record itself, so it must not be kept past the item's destruction.
const ItCliItemData *ItCliItemGetDataOf(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item ? &item->data : nullptr;
}

// Returns the record for the id, with existed set to 1 if it was already there, or null for an id
// out of range. A reused record keeps its address, so pointers held by bags stay valid. Its
// details are unknown again until ItCliItemSetDetails is called.
ItCliItem *ItCliItemCreate(const ItCliItemGeneral &general, const char16_t *nameText, uint32_t *existed) {
    ItCliContext *context = ItCliGetContext();
    *existed = 0;
    if (general.id == 0 || general.id >= kItCliMaxItemId) {
        LogRateLimited(2, __FILE__, __LINE__, "ItCliItemCreate: item id %u out of range, dropped", general.id);
        return nullptr;
    }
    // The top bit is a marker and not part of the file id: 0x80001234 stores file 0x1234, and the
    // marker is looked at again at the end to decide whether the file is queued.
    const uint32_t fileId = general.fileId & ~kFileTopBit;
    if (fileId == 0) {
        // The item is still made: it shows nothing until a file is named.
        if (nameText)
            LogRateLimited(2, __FILE__, __LINE__, "FileId=0, item name=%d. type=%d", int32_t(nameText[0]),
                           int32_t(general.itemType));
        else
            LogRateLimited(2, __FILE__, __LINE__, "FileId=0, type=%d", int32_t(general.itemType));
    }
    ItCliItem *item = general.id < context->items.count ? context->items[general.id] : nullptr;
    if (item) {
        *existed = 1;
        if (item->state & kItCliStateAssigned)
            ItCliItemTimerCancel(item->id);
        FreeDetails(item);
        // Without this the detail queries would go on reading a record whose codes and texts have
        // just been freed.
        item->state &= uint8_t(~kItCliStateDetails);
    } else {
        ArraySetCount(&context->items, general.id + 1, 1);
        item = static_cast<ItCliItem *>(PoolAlloc(&context->itemPool, sizeof(ItCliItem), kItemTag));
        *item = ItCliItem{};
        item->id = general.id;
        context->items[general.id] = item;
    }
    item->data.file = fileId;
    item->data.holdKind = uint8_t(general.itemType);
    item->data.colorPart = uint8_t(general.typeDetail);
    item->data.dye = uint16_t(general.typeValue);
    item->data.word2 = general.unitValue;
    item->data.flags = general.flags;
    item->quantity = 1;
    item->extraId = kItCliNoExtraId;
    item->extraByte = 0;
    item->pairing = kItCliPairingAny;
    // The field is one higher than the id so that 0 can mean none: 1 stores extra id 0, and 0
    // leaves kItCliNoExtraId.
    if (general.extraIdField != 0) {
        item->extraId = uint16_t(general.extraIdField - 1);
        item->extraByte = uint8_t(general.extraByte);
    }
    // A placed item keeps its bag, slot and weapon sets when it is created again. For any other
    // the place is forgotten first, while location and slot still name it, and cleared afterwards.
    if (!(item->state & kItCliStatePlaced)) {
        // A bag that left its inventory may still hold it: the slot goes
        // with the place.
        ItCliInvForgetPlace(item);
        item->location = nullptr;
        item->slot = 0;
        item->weaponSets = 0;
    }
    if ((general.fileId & kFileTopBit) && !(general.flags & kItCliFlagComposite) && fileId != 0)
        ItCliFileTableAdd(1, &fileId, item->id);
    return item;
}

// Replaces all details of an existing record. The old codes and name are freed before the new ones
// are copied, so neither argument may point into the record's own. The quantity is kept in 16
// bits.
void ItCliItemSetDetails(ItCliItem *item, uint32_t key, uint32_t quantity, const char16_t *nameText,
                         const uint32_t *codes, uint32_t count) {
    if (count > kItCliCodesMax)
        count = kItCliCodesMax;
    // A trailing end word is dropped because one is appended below. Three words ending in an end
    // word are stored as two plus the end, with codeCount 3; the count always includes the end
    // word.
    if (count && (codes[count - 1] & kItCliCodeEnd) == kItCliCodeEnd) {
        LogRateLimited(2, __FILE__, __LINE__, "ItCliItemSetDetails: item %u code list ends with an end word", item->id);
        --count;
    }
    item->key = key;
    item->quantity = uint16_t(quantity);
    if (item->codes)
        MemFree(item->codes);
    item->codes = static_cast<uint32_t *>(MEM_ALLOC((count + 1) * sizeof(uint32_t), 0));
    for (uint32_t i = 0; i < count; ++i)
        item->codes[i] = codes[i];
    item->codes[count] = kItCliCodeEnd;
    item->codeCount = count + 1;
    FreeText(&item->nameText);
    item->nameText = CopyBounded(nameText, kItCliNameTextMax);
    // Comes after the key, quantity, codes and name are stored, so that the texts are rebuilt from
    // the new values.
    ItCliItemRebuildTexts(item);
    item->state |= kItCliStateDetails;
    // Has to follow the copying of the codes, since the book number is read from them.
    if (item->data.holdKind == kItCliTypeBook)
        QueueBookFiles(item);
}

// Call this after the record has been changed: the avatar, the interface message and the composite
// are told in turn, and the last two get only the item id. The avatar step applies only to an item
// that has an agent.
void ItCliItemChanged(ItCliItem *item) {
    const ItCliContext *context = ItCliGetContext();
    if (item->agent)
        context->world->rebuildItemAvatar(item->agent);
    ItCliPost(context, UI_MSG_ITEM_CHANGED, {item->id});
    context->world->compositeItemChanged(item->id);
}

// A null or empty text removes the inscription, because CopyBounded returns null for both; the
// queries test that pointer.
void ItCliItemSetInscription(ItCliItem *item, const char16_t *text) {
    FreeText(&item->inscription);
    item->inscription = CopyBounded(text, kItCliInscriptionMax);
}

void ItCliItemDestroy(ItCliItem *item) {
    ItCliContext *context = ItCliGetContext();
    if (item->state & kItCliStateAssigned)
        ItCliItemTimerCancel(item->id);
    // Nothing may keep pointing at the record once it is gone.
    ItCliInvForgetItem(context, item);
    FreeItem(context, item);
}

// Cancels no timers and unlinks nothing from bags, so pointers to items held elsewhere are
// dangling afterwards. It belongs to the teardown of the whole context.
void ItCliItemReleaseAll(ItCliContext *context) {
    for (uint32_t id = 0; id < context->items.count; ++id)
        if (ItCliItem *item = context->items[id])
            FreeItem(context, item);
    ArrayDestroy(&context->items);
}

// ---------------------------------------------------------------------------
// Book pages
// ---------------------------------------------------------------------------
void ItCliBookPageSet(uint32_t row, uint32_t column, const char16_t *const texts[4]) {
    ItCliContext *context = ItCliGetContext();
    // The bounds limit how far a row or column number can make the tables grow.
    if (row >= kItCliBookRowsMax || column >= kBookPageColumnsMax) {
        LogRateLimited(2, __FILE__, __LINE__, "ItCliBookPageSet: cell %u, %u out of range, dropped", row, column);
        return;
    }
    if (row >= context->bookPages.count)
        ArraySetCount(&context->bookPages, row + 1, 1);
    // A reference to the table entry, so the row allocated below is stored in the table itself.
    // ItCliBookPagesRelease deletes it.
    ItCliBookRow *&cells = context->bookPages[row];
    if (!cells)
        cells = new ItCliBookRow(4);
    ArraySetCount(cells, column + 1, 1);
    ItCliBookCell &cell = (*cells)[column];
    // Setting a cell twice replaces its texts. Each is cut to eight characters, and a null or
    // empty one is stored as null.
    for (uint32_t i = 0; i < 4; ++i) {
        FreeText(&cell.text[i]);
        cell.text[i] = CopyBounded(texts[i], kBookTextMax);
    }
}

// Null means there is no such cell. A cell that is found may still hold null texts, and the
// pointer should not be kept across ItCliBookPageSet, which can resize the row.
const ItCliBookCell *ItCliBookPageFind(uint32_t row, uint32_t column) {
    const ItCliContext *context = ItCliGetContext();
    if (row >= context->bookPages.count || !context->bookPages.data[row])
        return nullptr;
    const ItCliBookRow *cells = context->bookPages.data[row];
    return column < cells->count ? &cells->data[column] : nullptr;
}

// Works from the inside out: the texts of each cell, then the row, then the table, as each level
// holds the only pointers to the one below.
void ItCliBookPagesRelease(ItCliContext *context) {
    for (uint32_t r = 0; r < context->bookPages.count; ++r) {
        ItCliBookRow *cells = context->bookPages[r];
        if (!cells)
            continue;
        for (uint32_t c = 0; c < cells->count; ++c)
            for (char16_t *&text : (*cells)[c].text)
                FreeText(&text);
        delete cells;
    }
    ArrayDestroy(&context->bookPages);
}
