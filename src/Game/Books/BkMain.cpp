// The book window: opens the book the server names into the context,
// keeps the layout's kind child (child 0) while the layout stays, turns
// the kind child's reports into the item requests, and follows the item
// client's changes of the book item.
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Books/BkApi.h"
#include "Game/Books/BkInt.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace bk_main {

// Hosts the open book: it creates the shared context, fills it from the item being opened and
// keeps one child frame whose proc matches the book's kind. BkOpen is the single path for opening
// and refreshing, reached from the open message and from changes to the book item. It writes the
// context first and then messages the child, which reads the book from there. Notices from the
// child come back through OnNotifyChild, which closes the window or turns them into item requests.
// The context lives from OnInitialize to OnDestroy, so code that calls BkContextGet must run
// between the two.
constexpr uint32_t kPrefCloseKeyOff = 69;
constexpr uint32_t kVoiceFlags = 4;
constexpr uint32_t kMouseFlagsAll = 0xFFFFFFFF;

// Indexed by the book's kind, so the order must follow the kind values. BkKindProcs hands out the
// array itself, so entries can be replaced; a null entry makes BkOpen treat that layout as
// unavailable.
FrProc g_kindProcs[kBookKindCount] = {
    BkBookProc,
    BkCipherProc,
    BkSlotsProc,
    BkLetterProc,
};
// One flag per kind, so an unavailable layout is logged once and not at each attempt to open it.
bool g_missingLogged[kBookKindCount] = {};

uint32_t SetBits(uint64_t v) {
    uint32_t n = 0;
    // Each round clears the lowest set bit: 0xC becomes 0x8, then 0, and the count is 2.
    for (; v; v &= v - 1)
        ++n;
    return n;
}

// A window that shows no book has nothing to offer: it goes.
void CloseEmpty(HFrame window) {
    // The test is for a layout child, so a failed open over a book already on show leaves that
    // book up.
    if (!FrGetChild(window, kBkKindChildId))
        FrClose(window);
}

class BkWindow : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkMain";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        BkContextCreate();
        for (uint32_t code : {uint32_t(UI_MSG_ITEM_PLACED), uint32_t(UI_MSG_ITEM_REMOVED),
                              uint32_t(UI_MSG_ITEM_BOOK_NOTICE), uint32_t(UI_MSG_ITEM_CHANGED),
                              uint32_t(UI_MSG_PREF_FLAG)})
            FrRegisterMsg(frame, code);
        UiCtlDlgUpdateEscapeKey(frame, 1, 1);
        FrSetMouseFlags(frame, 0, kMouseFlagsAll);
    }
    void OnDestroy() override {
        // The layouts create the art when they initialize; it is released here, once for the
        // window, and not when a layout is swapped.
        BkArtDestroy();
        BkContextDestroy();
    }

    HFrame Kind() const { return FrGetChild(frame, kBkKindChildId); }
    void Redisplay() {
        if (const HFrame kind = Kind())
            FrSendMsg(kind, kBkMsgRedisplay, 0, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kBkMsgOpen: {
            // The game view forwards the item client's record as it came.
            const uint32_t *w = UiArg<UI_MSG_ITEM_VIEW_NOTICE>(value);
            // The record holds the book item, then the sound file. The 1 marks an open request, so
            // naming the book already open closes it.
            if (w)
                BkOpen(frame, w[0], 1, w[1]);
            return true;
        }
        case UI_MSG_ITEM_PLACED:
            Redisplay();
            return false;
        case UI_MSG_ITEM_REMOVED: {
            const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value);
            // The second word is the removed item. Losing the open book closes the window; losing
            // something else may change which page items are at hand, so the layout shows itself
            // again.
            if (w && w[1] == BkContextGet()->bookItem)
                FrClose(frame);
            else
                Redisplay();
            return false;
        }
        case UI_MSG_ITEM_BOOK_NOTICE: {
            const uint32_t *w = UiArg<UI_MSG_ITEM_BOOK_NOTICE>(value);
            if (w && w[0])
                BkPlaySound(w[0]);
            FrClose(frame);
            return false;
        }
        case UI_MSG_ITEM_CHANGED: {
            const uint32_t *w = UiArg<UI_MSG_ITEM_CHANGED>(value);
            // The zero test matters because a fresh context may hold item 0, which an empty record
            // would otherwise match. The refresh passes no open request, so it neither toggles the
            // window shut nor plays a sound.
            if (w && w[0] && w[0] == BkContextGet()->bookItem)
                BkOpen(frame, w[0], 0, 0);
            return false;
        }
        case UI_MSG_PREF_FLAG: {
            const uint32_t *w = UiArg<UI_MSG_PREF_FLAG>(value);
            if (w && w[0] == kPrefCloseKeyOff)
                UiCtlDlgUpdateEscapeKey(frame, 1, 1);
            return false;
        }
        default:
            return false;
        }
    }
    void OnKeyDown(const FrKeyMsg &k) override {
        if (k.key == kBkCloseKey)
            FrClose(frame);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kBkKindChildId)
            return;
        const BkContext *c = BkContextGet();
        const uint32_t book = c->bookItem;
        if (n.code == kBkNotifyClose) {
            FrClose(frame);
            return;
        }
        if (n.code == kBkNotifyAction) {
            ItCliRequestOpenItem(book);
            return;
        }
        if (n.code != kBkNotifyRemove && n.code != kBkNotifyInsert)
            return;
        // The page number comes from a layout that may still show the
        // previous book's pages: a number outside this book asks nothing.
        const uint32_t page = uint32_t(n.data);
        // pageCountPlusOne is an exclusive bound: a book of 5 pages stores 6, so pages 1 to 5 pass
        // and 0 and 6 are dropped.
        if (page < 1 || page >= c->pageCountPlusOne) {
            LogPrintf(2, "Books: page %u of a book with %u pages dropped", page, c->pageCountPlusOne - 1);
            return;
        }
        // Layouts count pages from 1, while the requests take the converted index. An insert looks
        // the page's item up now and asks nothing if none is found.
        if (n.code == kBkNotifyRemove) {
            ItCliRequestExtract(book, BkPageToIndex(page), -1, -1);
        } else if (const uint32_t item = BkFindPageItem(page)) {
            ItCliRequestPlaceInItem(book, item, BkPageToIndex(page));
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame kind = Kind()) {
            const FrPoint at{0, 0};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(kind, &at, &size);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        *m.desired = {0, 0};
        // Without a layout child the window measures 0 x 0.
        if (const HFrame kind = Kind())
            FrMeasureUnbounded(m.desired, kind);
    }
};

}  // namespace bk_main

FrProc *BkKindProcs() {
    return bk_main::g_kindProcs;
}

void BkPlaySound(uint32_t soundFile) {
    // The file name belongs to a temporary that lasts until the end of this statement, so it must
    // not be kept in a pointer for later use.
    AvCharPlayVoice(ChCliGetControlledAgentId(), FileIdName(soundFile).name, bk_main::kVoiceFlags);
}

// Returns 1 once a layout has been sent its message, and 0 when the item is no usable book, the
// request closed the window, or no layout could be made. The early exits leave the context as it
// was.
uint32_t BkOpen(HFrame window, uint32_t bookItem, uint32_t openRequest, uint32_t soundFile) {
    using namespace bk_main;
    // The server names the item: one that is no book (or a book the table
    // leaves empty) opens nothing.
    const uint32_t index = ItCliItemGetBookId(bookItem);
    // The index is checked against the table size before the lookup, so an item without a book id
    // in range never reaches ConstGetBook.
    const BookDef *book = index < kConstBookCount ? ConstGetBook(index) : nullptr;
    if (!book || book->index == kConstBookEmpty || book->kind >= kBookKindCount) {
        LogPrintf(2, "Books: item %u is no book (book %u)", bookItem, index);
        CloseEmpty(window);
        return 0;
    }
    BkContext *c = BkContextGet();
    if (openRequest && bookItem == c->bookItem) {
        FrClose(window);
        return 0;
    }
    // This comes after the toggle test, so opening the same book again closes it silently.
    if (soundFile)
        BkPlaySound(soundFile);
    // The mask is the server's: bits past the book's pages name no page.
    uint32_t mask = ItCliItemGetModifier648(bookItem);
    // A book of 5 pages gives 0x1F, so a mask of 0x2F is logged with 1 extra bit and cut to 0xF.
    // From 32 pages on, the whole 32-bit mask is allowed, which also keeps the shift below the
    // 64-bit width.
    const uint64_t pages = book->pageCount >= 32 ? 0xFFFFFFFFull : (1ull << book->pageCount) - 1;
    if (mask & ~pages) {
        LogPrintf(2, "Books: mask 0x%x of book %u has %u bits past its %u pages", mask, index,
                  SetBits(mask & ~pages), book->pageCount);
        mask &= uint32_t(pages);
    }
    *c = {bookItem, index, book->flags, book->imageFile, book->titleId, book->kind, book->pageCount + 1, mask};
    const uint32_t message = openRequest ? kBkMsgOpen : kBkMsgRefresh;
    const FrProc proc = g_kindProcs[book->kind];
    HFrame kind = FrGetChild(window, kBkKindChildId);
    if (!proc) {
        if (!g_missingLogged[book->kind])
            LogPrintf(1, "Books: layout %u is not available", book->kind);
        g_missingLogged[book->kind] = true;
        // The old layout must go first, because CloseEmpty spares a window that still has one.
        if (kind)
            FrDestroy(kind);
        CloseEmpty(window);
        return 0;
    }
    // Another book of the same kind reuses the child frame; a different kind destroys it and
    // builds a new one. The context is already written by now, so the new frame's handlers see the
    // new book.
    if (!kind || !FrHasProc(kind, proc)) {
        if (kind)
            FrDestroy(kind);
        kind = FrCreate(window, kBkKindChildStyle, kBkKindChildId, proc, 0, nullptr);
        if (!kind)
            return 0;
    }
    FrSendMsg(kind, message, 0, nullptr);
    return 1;
}

uintptr_t BkMainProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_main::BkWindow, BkMainProc>(msg, value, out);
}
