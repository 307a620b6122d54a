// The page look-ups every layout reads: the current book's page records,
// which pages are present, their texts and the page items the player
// carries.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliApi.h"
#include "Game/Books/BkApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kTextContents = 71972;

const BookDef *Book() {
    const BkContext *c = BkContextGet();
    return c && c->bookIndex < kConstBookCount ? ConstGetBook(c->bookIndex) : nullptr;
}

// The page's record, null for the contents and for a number past the
// book's pages (a kind child asking with a stale number after the book was
// replaced).
const BookPage *PageOf(uint32_t page) {
    const BookDef *book = Book();
    if (page == 0 || !book)
        return nullptr;
    if (page > book->pageCount) {
        LogPrintf(2, "Books: page %u of a book with %u pages", page, book->pageCount);
        return nullptr;
    }
    return ConstBookGetPage(book, page);
}

}  // namespace

uint32_t BkGetPageCount() {
    const BookDef *book = Book();
    return book ? book->pageCount : 0;
}

const BookPage *BkGetPageDef(uint32_t page) {
    return PageOf(page);
}

uint32_t BkIsPageUnlocked(uint32_t page) {
    const BkContext *c = BkContextGet();
    if (!c)
        return 0;
    if (page == 0)
        return c->pageCountPlusOne != 0 ? 1 : 0;
    return PageOf(page) && page <= 32 && (c->unlockedMask >> (page - 1) & 1) ? 1 : 0;
}

void BkGetPageTexts(uint32_t page, BookPageTexts *out) {
    *out = BookPageTexts{};
    const BkContext *c = BkContextGet();
    if (page == 0 || !c || !PageOf(page))
        return;
    const char16_t *texts[4] = {};
    ItCliItemGetBookPage(c->bookItem, page - 1, texts);
    // The server's strings: one that does not parse would stop the decoder
    // of whatever shows it, so it counts as missing.
    for (const char16_t *&t : texts)
        if (t && !TextIsEncoded(t)) {
            LogPrintf(2, "Books: a text of page %u of book %u that is not encoded dropped", page, c->bookIndex);
            t = nullptr;
        }
    *out = {texts[0], texts[1], texts[2], texts[3]};
}

uint32_t BkFindPageItem(uint32_t page) {
    const BookPage *def = PageOf(page);
    if (!def || def->key == kBookPageNoItem)
        return 0;
    return ItCliInvFindByKey(uint32_t(def->key), 0);
}

void BkGetPageInfo(uint32_t page, BookPageInfo *out) {
    *out = BookPageInfo{};
    out->page = page;
    out->present = BkIsPageUnlocked(page);
    if (page == 0)
        return;
    out->def = PageOf(page);
    out->item = BkFindPageItem(page);
    BkGetPageTexts(page, &out->texts);
}

int32_t BkItemToPage(uint32_t item) {
    uint32_t key = 0;
    const BookDef *book = Book();
    if (!book || !ItCliItemGetKey(item, &key))
        return -1;
    for (uint32_t i = 0; i < book->pageCount; ++i)
        if (book->pages[i].key != kBookPageNoItem && uint32_t(book->pages[i].key) == key)
            return int32_t(book->pages[i].number + 1);
    return -1;
}

const char16_t *BkGetBookItemName() {
    const BkContext *c = BkContextGet();
    const char16_t *name = nullptr, *description = nullptr;
    return ItCliItemGetTextEx(c ? c->bookItem : 0, 0, 0, 0, &name, &description);
}

const char16_t *BkPageInfoGetTitle(const BookPageInfo &info) {
    if (info.page == 0)
        return TextEncodeId(kTextContents);
    if (!info.present && info.texts.titleMissing)
        return info.texts.titleMissing;
    return info.texts.title;
}

uint32_t BkPageToIndex(uint32_t page) {
    ASSERTMSG(page >= 1 && page <= BkGetPageCount(), "Books: page number out of range");
    return page - 1;
}
