// Books: the window that hosts a book, the one book context of the
// process, and the page look-ups every layout reads.
//
// A book is an item whose pages are collected one by one; page n (1-based)
// is present while bit n - 1 of the book item's page mask is set. Page 0 is
// the contents. The window is the game view's child 10 "Book", opened by
// the game view with control message 70 {book item, sound file}.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Frame/FrApi.h"

// The layouts of a book's constant record; empty rows hold kBookKindNone.
enum BookKind : uint32_t {
    BOOK_KIND_PAGES = 0,
    BOOK_KIND_CIPHER = 1,
    BOOK_KIND_SLOTS = 2,
    BOOK_KIND_LETTER = 3,
};
inline constexpr uint32_t kBookKindCount = 4;
inline constexpr uint32_t kBookKindNone = 4;
// The flag of a book's record that shows the extra book button on
// left-hand pages.
inline constexpr uint32_t kBookFlagBookButton = 0x2;
// A page record's picture flags.
inline constexpr uint32_t kBookPictureModel = 0x1, kBookPictureSmall = 0x2, kBookPictureRemovable = 0x4;
// A page record's key when the page has no page item.
inline constexpr int32_t kBookPageNoItem = -1;

// The window's messages: the open request {book item, sound file id} (the
// game view's), and what the window sends its kind child (child 0).
inline constexpr uint32_t kBkMsgOpen = 70, kBkMsgRefresh = 71, kBkMsgRedisplay = 72;
// What a kind child reports to the window (notification codes; value: a
// page number for removal and insertion).
inline constexpr uint32_t kBkNotifyClose = 6, kBkNotifyAction = 7, kBkNotifyRemove = 8, kBkNotifyInsert = 9;
inline constexpr uint32_t kBkKindChildId = 0, kBkKindChildStyle = 512;

struct BkContext {
    uint32_t bookItem;   // 0 before the first open
    uint32_t bookIndex;  // kConstBookEmpty = none
    uint32_t flags;
    uint32_t frontispiece;  // texture file id, 0 = none
    uint32_t titleId;       // kConstTextNone = none
    uint32_t layout;        // kBookKindNone before the first open
    uint32_t pageCountPlusOne;
    uint32_t unlockedMask;  // bit n: page n + 1 present
};

// The four encoded texts of a page as the server sent them; any may be
// null.
struct BookPageTexts {
    const char16_t *title;
    const char16_t *titleMissing;
    const char16_t *body;
    const char16_t *hint;
};

struct BookPageInfo {
    uint32_t page;      // 0 = the contents
    uint32_t item;      // the carried page item, 0 = none
    uint32_t present;   // 0/1
    BookPageTexts texts;
    const BookPage *def;  // null for page 0
};

// The book window's frame proc (child 10 of the game view).
uintptr_t BkMainProc(const FrameMsg *msg, uintptr_t value, void *out);
// The kind procs of layouts 0..3, child 0 of the window; a layout whose
// entry is null opens nothing (logged once). Each kind proc understands
// kBkMsgOpen, kBkMsgRefresh and kBkMsgRedisplay and reports with the
// kBkNotify codes.
FrProc *BkKindProcs();

// The single-screen layouts. The letter (layout 3): one sheet showing
// page 1's body; its sheet takes control message 72 with a page number.
enum BkLetterMsg : uint32_t { kBkLetterMsgPage = 72 };
VD_UI_PAYLOAD(kBkLetterMsgPage, uint32_t)
uintptr_t BkLetterProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkLetterPageProc(const FrameMsg *msg, uintptr_t value, void *out);
// The slot book (layout 2): a dialog over a grid of page slots, three a
// row from the grid's top down. The grid takes control message 70 (build
// a slot per page), a slot 70 with its page number.
enum BkSlotMsg : uint32_t { kBkSlotMsgShow = 70 };
VD_UI_PAYLOAD(kBkSlotMsgShow, uint32_t)
uintptr_t BkSlotsProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkSlotGridProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkSlotProc(const FrameMsg *msg, uintptr_t value, void *out);
// The grid's frame list's row placement and measure: rows the size of
// row 0, three a line, ceil(rows / 3) lines.
void BkSlotGridArrange(HFrame list, const CArray<HFrame> *rows, const FrArrangedMsg *arranged);
void BkSlotGridMeasure(HFrame list, const CArray<HFrame> *rows, const FrMeasureRecord *measure);
// The tip of a carried page item whose name is not known yet (the HUD's
// item tip with the record {item, text flags}); the program registers it,
// none shows no tip.
void BkSetItemTipProc(FrProc proc);
// The cipher device (layout 1): a model beside a page holder showing the
// device's contents (no page inside) or the page inside. Its page takes
// control message 72 with a page number and 73 (0/1) to disable or enable
// its remove button. ShowPage shows a page (0: the contents), ListPages
// asks the contents for the device's pages, Animate starts an insert or
// removal (the model's animation, the page closing, controls off) and Tick
// steps the page's spring by seconds and lays the device out.
enum BkCipherPageMsg : uint32_t { kBkCipherPageMsgShow = 72, kBkCipherPageMsgRemovable = 73 };
VD_UI_PAYLOAD(kBkCipherPageMsgShow, uint32_t)
VD_UI_PAYLOAD(kBkCipherPageMsgRemovable, uint32_t)
uintptr_t BkCipherProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkCipherPageProc(const FrameMsg *msg, uintptr_t value, void *out);
void BkCipherShowPage(HFrame cipher, uint32_t page);
void BkCipherListPages(HFrame cipher);
void BkCipherAnimate(HFrame cipher);
void BkCipherTick(HFrame cipher, float seconds);

// The context: made with the window, freed with it. REQUIRES: none exists
// (Create); one exists (Get).
BkContext *BkContextCreate();
BkContext *BkContextGet();
void BkContextDestroy();
// 1 while the window lives (its context exists).
uint32_t BkContextExists();

// Opens the book of a book item into the context and the kind child of
// window: a second open request for the open book closes the window, and
// a sound file id other than 0 plays at the controlled character. An item
// that is not a book opens nothing (logged). 1 when the book shows.
uint32_t BkOpen(HFrame window, uint32_t bookItem, uint32_t openRequest, uint32_t soundFile);

// Look-ups over the context's book. A page number is 0 (the contents) to
// the page count; numbers beyond are answered as missing pages (logged).
uint32_t BkGetPageCount();
const BookPage *BkGetPageDef(uint32_t page);
uint32_t BkIsPageUnlocked(uint32_t page);
void BkGetPageTexts(uint32_t page, BookPageTexts *out);
// The first carried item that fills the page, 0 when none.
uint32_t BkFindPageItem(uint32_t page);
void BkGetPageInfo(uint32_t page, BookPageInfo *out);
// The page number an item fills, -1 when it fills none.
int32_t BkItemToPage(uint32_t item);
const char16_t *BkGetBookItemName();
// 71972 for the contents, the title while missing for a missing page that
// has one, else the title (may be null).
const char16_t *BkPageInfoGetTitle(const BookPageInfo &info);
// page - 1. REQUIRES: 1 <= page <= the page count.
uint32_t BkPageToIndex(uint32_t page);

// ---------------------------------------------------------------------------
// The books' art, text, view, picture and page frames, shared by the
// layouts and the tables of contents.
// ---------------------------------------------------------------------------
// The rows of the art table (see BkArt.cpp); an art style is a layout.
inline constexpr uint32_t kBkArtRowCount = 11;
enum BkArtRow : uint32_t {
    kBkArtCipherPage = 0,
    kBkArtCipherSide = 1,
    kBkArtCipherSelected = 2,
    kBkArtLeftPicture = 3,
    kBkArtLeftPlain = 4,
    kBkArtMissing = 5,
    kBkArtRight = 6,
    kBkArtLetter = 7,
    kBkArtShadowLeft = 8,
    kBkArtShadowRight = 9,
    kBkArtCorner = 10,
};
struct BkArtSize {
    uint32_t width, height;
};
// Replaces the art set with the rows of that style (none for style 2).
void BkArtCreate(uint32_t style);
void BkArtDestroy();
// 1 when the set holds the row.
uint32_t BkArtHas(uint32_t row);
// A new reference the caller closes; null (logged) for a row the set
// lacks. REQUIRES: row < kBkArtRowCount.
HGrMaterial BkArtGetMaterial(uint32_t row);
BkArtSize BkArtGetSize(uint32_t row);
// The turned-corner ornament on content layer 1 at the top right of rect
// (rect: left, bottom, right, top), or mirrored at its top left.
void BkArtDrawCorner(HFrame frame, uint32_t mirrored, const float rect[4]);

// The text procs in the book's dark styles.
uintptr_t BkTextBodyProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkTextHeaderProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkTextTitleProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkTextMarkupProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kBkFontBody = 12, kBkFontHeader = 13, kBkFontTitle = 14;

// A scrolling view with the books' scroll bar.
uintptr_t BkViewProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkScrollSkinProc(const FrameMsg *msg, uintptr_t value, void *out);

// The fold's shadow strips; control message 70 (0/1) mirrors every strip
// of that side.
enum BkShadowMsg : uint32_t { kBkShadowMsgMirror = 70 };
VD_UI_PAYLOAD(kBkShadowMsgMirror, uint32_t)
uintptr_t BkShadowLeftProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkShadowRightProc(const FrameMsg *msg, uintptr_t value, void *out);

// The picture frame: control message 70 with a BookPicture.
struct BookPicture {
    uint32_t texture;  // 1: a texture file; 0: a model file's interface icon
    uint32_t file;
    uint32_t sizeKind;  // 0: 64 x 64; 1: 240 x 330; else 0 x 0
    uint32_t greyed;
};
enum BkPictureMsg : uint32_t { kBkPictureMsgShow = 70 };
VD_UI_PAYLOAD(kBkPictureMsgShow, const BookPicture *)
uintptr_t BkPictureProc(const FrameMsg *msg, uintptr_t value, void *out);

// The page background, every page's base proc: control message 70 the
// no-picture flag, 71 the side (0 left, 1 right, 2 none).
enum BkPageMsg : uint32_t { kBkPageMsgNoPicture = 70, kBkPageMsgSide = 71 };
VD_UI_PAYLOAD(kBkPageMsgNoPicture, uint32_t)
VD_UI_PAYLOAD(kBkPageMsgSide, uint32_t)
inline constexpr uint32_t kBkPageSideLeft = 0, kBkPageSideRight = 1, kBkPageSideNone = 2;
inline constexpr float kBkPageWidth = 256, kBkPageHeight = 450;
uintptr_t BkPageProc(const FrameMsg *msg, uintptr_t value, void *out);

// The frame that carries one page: control message 0x7FFFFFFF replaces
// its page (child 0); other control messages go to the page.
struct BkPageHolderPage {
    uint32_t style;
    FrProc proc;
    uintptr_t param;
};
enum BkHolderMsg : uint32_t { kBkHolderMsgReplace = 0x7FFFFFFF };
VD_UI_PAYLOAD(kBkHolderMsgReplace, const BkPageHolderPage *)
uintptr_t BkPageHolderProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The tables of contents: a row per page (its icon, title, leader and
// number), one contents side of the turning book, and the cipher device's
// contents with its candidate page.
// ---------------------------------------------------------------------------
// Control message 72 of both contents pages: pages first .. last - 1 (the
// turning book) or first .. last (the cipher device), and the side (0 left,
// 1 right) or the mode (1 in the cipher device).
struct BkTocRequest {
    uint32_t first, last, side;
};
enum BkTocMsg : uint32_t { kBkTocMsgEntryPage = 70, kBkTocMsgRequest = 72 };
VD_UI_PAYLOAD(kBkTocMsgEntryPage, uint32_t)
VD_UI_PAYLOAD(kBkTocMsgRequest, const BkTocRequest *)
// What a contents page reports (value: the row's page): insert its page
// item, go to it. The cipher contents also ask for the candidate item
// (out: an int32_t word, -1 none, 0 any) and report it dragged away.
inline constexpr uint32_t kBkTocNotifyInsert = 6, kBkTocNotifyGoTo = 7;
inline constexpr uint32_t kBkTocNotifyCandidate = 9, kBkTocNotifyCandidateGone = 10;
inline constexpr int32_t kBkNoCandidate = -1;
// The drag kind of an item carried to a book.
inline constexpr uint32_t kBkDragItem = 5;
uintptr_t BkTocEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkTocPageProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkTocCipherProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkTocCipherIconProc(const FrameMsg *msg, uintptr_t value, void *out);
// Lists in the cipher contents page the pages first .. last the candidate
// can fill and shows the candidate page's icon and hint.
void BkTocCipherList(HFrame page, const BkTocRequest &request);
// The text, or an empty one for a null text (the book item's name before
// the item's details arrived, a page text the server never sent).
const char16_t *BkTextOrEmpty(const char16_t *encoded);
// A text from the server, or null (logged) when it is not a well-formed
// encoded string: the decoder must never see it.
const char16_t *BkServerText(const char16_t *encoded);

// ---------------------------------------------------------------------------
// The page-turning book (layout 0): an open spread of 512 x 450 whose
// leaves turn by a drag, a corner click or a contents entry. Spread 0 is
// the contents, spread n page n.
// ---------------------------------------------------------------------------
inline constexpr float kBkSpreadWidth = 512, kBkSpreadHeight = 450;
inline constexpr uint32_t kBkFlipBackward = 0, kBkFlipForward = 1, kBkFlipNone = 2;
inline constexpr uint32_t kBkFlipNoRegion = 6;
inline constexpr uint32_t kBkFlipSoundEachStep = 0x1;
// The page sounds a turn asks for (archive files 332785, 332789, 332791).
enum BkPageSound : uint32_t {
    kBkSoundDropped = 0,
    kBkSoundTurn = 1,
    kBkSoundRiffle = 2,
    kBkSoundNone = 3,
};
uint32_t BkPageSoundFile(uint32_t sound);
// The turning model: a fold line on a critically damped spring.
struct BkFlip {
    float smoothing = 0.15f;
    float x = 0, targetX = 0, velocity = 0;
    uint32_t flags = 0;
    uint32_t direction = kBkFlipNone;
    uint32_t grabRegion = kBkFlipNoRegion;
    float grabX = 0, grabY = 0;
    uint32_t grabTime = 0;
    int32_t turning = -1;
    uint32_t spreadCount = 0;
    int32_t current = -1, target = -1;
};
// The region of a spread point: 0..3 the corners, 4 and 5 the pages,
// kBkFlipNoRegion outside.
uint32_t BkFlipHitTest(float x, float y);
// Each answers the page sound to play, kBkSoundNone for none. A spread
// past the book is refused (logged) and changes nothing.
uint32_t BkFlipUpdate(BkFlip *flip, float dt);
uint32_t BkFlipGoTo(BkFlip *flip, uint32_t spread, uint32_t immediate);
uint32_t BkFlipTurnTo(BkFlip *flip, uint32_t spread);
void BkFlipGrab(BkFlip *flip, float x, float y, uint32_t nowMs);
void BkFlipDrag(BkFlip *flip, float x, float y);
uint32_t BkFlipRelease(BkFlip *flip, float x, float y, uint32_t nowMs);

// Where a leaf puts its two page holders (A left, B right) and the two
// shadow strips (C, D: children 2 and 3 turning forward, exchanged turning
// backward) for a fold at x.
struct BkFoldPart {
    uint32_t shown;
    float x, width;
};
struct BkFold {
    BkFoldPart a, b, c, d;
    float offsetB;  // B's drawing offset
    float alpha;    // the strips'
    uint32_t stripC;  // child id of strip C
};
BkFold BkLeafFold(float x, uint32_t flat, uint32_t direction);

// The book's control message 70 to a leaf {x, flat, direction}; 71 its
// spread (-1 none).
struct BkLeafFoldMsg {
    float x;
    uint32_t flat, direction;
};
enum BkLeafMsg : uint32_t { kBkLeafMsgFold = 70, kBkLeafMsgSpread = 71 };
VD_UI_PAYLOAD(kBkLeafMsgFold, const BkLeafFoldMsg *)
VD_UI_PAYLOAD(kBkLeafMsgSpread, int32_t)
// The pages of a spread: control message 72 the page number, and the right
// page's 70 its missing look.
enum BkSpreadPageMsg : uint32_t { kBkSpreadPageMsgMissing = 70, kBkSpreadPageMsgPage = 72 };
VD_UI_PAYLOAD(kBkSpreadPageMsgPage, uint32_t)
uintptr_t BkBookProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkLeafProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkLeftPageProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkRightPageProc(const FrameMsg *msg, uintptr_t value, void *out);
// One tick of an open book: the spring, the leaves' spreads, order and
// folds. REQUIRES: book is a frame of BkBookProc.
void BkBookUpdate(HFrame book, float dt);

// The books' buttons over the push button. The icon button: control
// message 81 forces a state (0 idle, 1 over, 2 pressed, 3 automatic), 82
// sets the icon column (2 insert in art style 1, 3 present, 4 insert, 5
// none). The big button: style kBkButtonClose (else the contents look).
enum BkIconButtonMsg : uint32_t { kBkIconMsgState = 81, kBkIconMsgColumn = 82 };
VD_UI_PAYLOAD(kBkIconMsgState, uint32_t)
VD_UI_PAYLOAD(kBkIconMsgColumn, uint32_t)
inline constexpr uint32_t kBkIconStateAuto = 3;
inline constexpr uint32_t kBkIconInsertCipher = 2, kBkIconPresent = 3, kBkIconInsert = 4, kBkIconNone = 5;
inline constexpr uint32_t kBkButtonClose = 0x800000, kBkButtonContents = 0x1000000;
uintptr_t BkIconButtonProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t BkButtonProc(const FrameMsg *msg, uintptr_t value, void *out);
