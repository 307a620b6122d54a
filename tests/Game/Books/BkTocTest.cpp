// The tables of contents over the item client and fixture book rows: the
// two contents sides of the turning book (rows, the empty side's title and
// frontispiece), the rows kept across requests, a row's icon by present,
// carried and missing pages, the rows' reports, and the cipher device's
// contents by its candidate item.
#include <algorithm>
#include <string>
#include <vector>

#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Books/BkApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace bk_toc_test {

constexpr uint32_t kOwner = 10, kBag = 800;
constexpr uint32_t kSixBook = 1, kLongBook = 2, kCipherBook = 3;
constexpr uint32_t kSixItem = 20, kLongItem = 21, kCipherItem = 22;
// Carried: the page item of page 2 of the six-page book, of page 4 of the
// device, and an item that fills no page.
constexpr uint32_t kPageTwo = 30, kCipherFour = 31, kStranger = 32;
constexpr uint32_t kFrontispiece = 7001, kPicture = 7002, kIconFile = 329741, kTitle = 77031;
// The first field is the key that ties a page to its page item, the second a zero-based index.
// Page numbers start at 1, so key 602 with index 1 is page 2, the page that item 30 (made with key
// 602) fills.
constexpr BookPage kSixPages[] = {{601, 0, 0, 0}, {602, 1, 0, 0}, {603, 2, 0, 0},
                                  {604, 3, 0, 0}, {605, 4, 0, 0}, {606, 5, 0, 0}};
constexpr BookPage kCipherPages[] = {{701, 0, 0, kPicture}, {702, 1, 0, kPicture}, {703, 2, 0, kPicture},
                                     {704, 3, 0, kPicture}, {705, 4, 0, kPicture}, {706, 5, 0, kPicture},
                                     {707, 6, 0, kPicture}, {708, 7, 0, kPicture}, {709, 8, 0, kPicture}};
// Filled in SetUp; the long book's row is given a pointer to this array, so it has static storage
// and outlives each test body.
BookPage g_longPages[18];

struct Note {
    uint32_t code;
    uintptr_t data;
    bool operator==(const Note &) const = default;
};
// HostProc is a plain function and can't reach the fixture, so SetUp points this at the fixture's
// notes and TearDown sets it back to null, which HostProc checks before it records.
std::vector<Note> *g_notes = nullptr;
// Set this before a Request: the device asks for it through HostProc while it handles the request.
int32_t g_candidate = kBkNoCandidate;
// The host of a contents page: records its reports and answers the
// device's question for the candidate.
uintptr_t HostProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        // The question is answered ahead of the recording branch, so asking for a candidate leaves
        // no entry in the notes and the tests can compare the whole list of reports.
        if (n->code == kBkTocNotifyCandidate && n->out)
            *static_cast<int32_t *>(n->out) = g_candidate;
        else if (n->code >= kFrNotifyFirstControl && g_notes)
            g_notes->push_back({n->code, n->data});
    }
    // Handled notifications go on to the default procedure too; the host only listens in.
    return FrDefProc(msg, value, out);
}

class BkToc : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        UiSkinFixture::SetUp();
        // A fatal assertion returns only from the function it stands in, so a failed base SetUp
        // has to be noticed here. The context and host are then still null, which TearDown allows
        // for.
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        PutArt({kFrontispiece, 256, 512, 0xFF807070});
        PutArt({kPicture, 64, 64, 0xFF708090});
        PutArt({kIconFile, 256, 64, 0xFF506070});
        // The key -1 marks a page without a page item, so none of the long book's pages can be
        // filled from the bag.
        for (uint32_t i = 0; i < 18; ++i)
            g_longPages[i] = {-1, i, 0, 0};
        // The row's order is book number, kind, flags, title, image, page count, pages. Kind 0 is
        // the turning book and kind 1 the cipher device.
        ConstSupplyBookForTest(kSixBook, {kSixBook, 0, 0, kTitle, kFrontispiece, 6, kSixPages});
        ConstSupplyBookForTest(kLongBook, {kLongBook, 0, 0, kConstTextNone, 0, 18, g_longPages});
        ConstSupplyBookForTest(kCipherBook, {kCipherBook, 1, 0, kConstTextNone, 0, 9, kCipherPages});
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        // Item 900 is what the carried bag is made from, so it has to exist before the bag is
        // created.
        Make(900, 3, 0, {});
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kBag, 5, 900), 1u);
        // Mask 0x1 makes page 1 of the six-page book present; page 2 is then the carried page and
        // page 3 the missing one in the icon test.
        Book(kSixItem, kSixBook, 0x1);
        Book(kLongItem, kLongBook, 0);
        Book(kCipherItem, kCipherBook, 0);
        Make(kPageTwo, 0, 602, {});
        Make(kCipherFour, 0, 704, {});
        Make(kStranger, 0, 777, {});
        uint32_t cell = 0;
        for (uint32_t item : {kPageTwo, kCipherFour, kStranger})
            ASSERT_EQ(ItCliInvPlace(kOwner, item, kBag, cell++), 1u);
        g_notes = &notes;
        g_candidate = kBkNoCandidate;
        host = MakeParent(HostProc);
    }
    // The frames go first, while the art, the book context and the rows they draw from still
    // exist. Each step also has to cope with a SetUp that stopped early.
    void TearDown() override {
        if (host)
            FrDestroy(host);
        Frame();
        BkArtDestroy();
        if (BkContextExists())
            BkContextDestroy();
        g_notes = nullptr;
        ConstClearTestRowsForTest();
        if (context) {
            // Cleared before the destroy so that the current context never points at a freed one.
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // The codes are taken by value because the end marker is appended to them, and the size handed
    // over counts that marker. An item's name is text 70000 + id, so the six-page book's item is
    // named by text 70020.
    static void Make(uint32_t id, uint32_t type, uint32_t key, std::vector<uint32_t> codes) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 1000 + id, type, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        codes.push_back(kItCliCodeEnd);
        ItCliItemSetDetails(item, key, 1, TextEncodeId(70000 + id), codes.data(), uint32_t(codes.size()));
    }
    static void Book(uint32_t id, uint32_t book, uint32_t mask) {
        // Each code holds its id from bit 20 up and its value below: 647 carries the book number,
        // 648 the mask of present pages. Splitting and rejoining the mask leaves it as it was, so
        // it must stay under 1 << 20 or it would spill into the id.
        Make(id, 0, 0, {(647u << 20) | book, (648u << 20) | ((mask >> 8) << 8) | (mask & 0xFF)});
    }
    // The context as the window leaves it for the book of that item.
    void Use(uint32_t item) {
        BkContext *c = BkContextExists() ? BkContextGet() : BkContextCreate();
        const uint32_t index = ItCliItemGetBookId(item);
        // The context stores the page count plus one, the end of the page range: 7 for the
        // six-page book, 19 for the long one. A second Use in the same test overwrites the context
        // in place, so pages already made see the new book.
        const BookDef *book = ConstGetBook(index);
        *c = {item, index, book->flags, book->imageFile, book->titleId, book->kind, book->pageCount + 1,
              ItCliItemGetModifier648(item)};
        BkArtCreate(book->kind);
    }
    HFrame Page(FrProc proc, int32_t id, FrPoint at = {100, 100}) {
        return Place(FrCreate(host, 0, id, proc, 0, nullptr), at, {kBkPageWidth, kBkPageHeight});
    }
    // For the turning book, last is one past the final page: 1 to 7 lists pages 1 to 6, and 7 to 7
    // lists nothing. Side 0 is left and 1 is right. The record lives on the stack, which is enough
    // because the message is handled before the send returns.
    static void Request(HFrame page, uint32_t first, uint32_t last, uint32_t side) {
        const BkTocRequest r{first, last, side};
        FrSendMsg(page, kBkTocMsgRequest, reinterpret_cast<uintptr_t>(&r), nullptr);
    }
    static HFrame List(HFrame page, int32_t viewId) { return CtlViewGetContent(FrGetChild(page, viewId)); }
    // Walks the rows in list order and collects their ids, which are page numbers. The loop ends
    // when the list hands back a zero row, at once for an empty list.
    static std::vector<uint32_t> Rows(HFrame list) {
        std::vector<uint32_t> ids;
        HFrame row = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, nullptr);
        while (row) {
            const uint32_t id = uint32_t(FrGetChildId(row));
            ids.push_back(id);
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, nullptr);
        }
        return ids;
    }
    // Both ends are included, unlike the turning book's requests: a request of 1 to 10 is checked
    // against Range(1, 9).
    static std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
        std::vector<uint32_t> v;
        for (uint32_t i = first; i <= last; ++i)
            v.push_back(i);
        return v;
    }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> out;
        CtlTextGetRawText(text, &out);
        // An empty array may have no data pointer, and building a string from null is undefined,
        // so the count is tested first.
        return out.count ? std::u16string(out.data) : std::u16string();
    }
    static std::u16string RawMl(HFrame text) {
        CArray<char16_t> out;
        CtlTextMlGetRawText(text, &out);
        return out.count ? std::u16string(out.data) : std::u16string();
    }
    // Child ids differ by parent. A contents side has 1 frontispiece, 2 list, 3 title, 4 heading;
    // the device has 0 message, 2 icon, 3 list, 5 hint; a row has 0 icon, 1 title, 2 leader, 3
    // number.
    static bool Visible(HFrame page, int32_t id) { return FrIsVisible(FrGetChild(page, id)) != 0; }

    CPropContext *context = nullptr;
    HFrame host = 0;
    std::vector<Note> notes;
};

TEST_F(BkToc, ASixPageBookListsLeftAndShowsItsTitleAndFrontispieceOnTheEmptyRightSide) {
    Use(kSixItem);
    const HFrame left = Page(BkTocPageProc, 10, {100, 100}), right = Page(BkTocPageProc, 11, {356, 100});
    // The turning book's requests for a count of 7.
    Request(left, 1, 7, 0);
    // First equals last, so this side gets no rows and falls back to the title and frontispiece.
    Request(right, 7, 7, 1);
    Frame();
    Frame();
    EXPECT_EQ(Rows(List(left, 2)), Range(1, 6));
    EXPECT_TRUE(Visible(left, 2));
    EXPECT_FALSE(Visible(left, 1)) << "no frontispiece beside rows";
    EXPECT_FALSE(Visible(left, 3)) << "no title beside rows";
    EXPECT_TRUE(Rows(List(right, 2)).empty());
    EXPECT_FALSE(Visible(right, 2));
    EXPECT_TRUE(Visible(right, 1));
    EXPECT_TRUE(Visible(right, 3));
    EXPECT_EQ(Raw(FrGetChild(right, 3)), std::u16string(TextEncodeId(kTitle)));
    for (HFrame page : {left, right})
        EXPECT_EQ(Raw(FrGetChild(page, 4)), std::u16string(TextEncodeId(70000 + kSixItem))) << "the book's name";
    // The frontispiece sits above what the title fills, under the heading.
    const float *picture = FrLookup(FrGetChild(right, 1))->rect.frame;
    // A frame rectangle runs left, bottom, right, top with y growing upward, so "above" means one
    // frame's [1] is no less than the other's [3], give or take 0.01.
    const float *title = FrLookup(FrGetChild(right, 3))->rect.frame;
    const float *heading = FrLookup(FrGetChild(right, 4))->rect.frame;
    EXPECT_GT(heading[1], picture[3] - 0.01f);
    EXPECT_GT(picture[1], title[3] - 0.01f);
    // The turned corner only on the right side.
    EXPECT_EQ(Models(left, 1).size(), 0u);

    // The book item unknown (its details not yet there): no name, no stop.
    BkContextGet()->bookItem = 0;
    Request(left, 1, 7, 0);
    EXPECT_EQ(Raw(FrGetChild(left, 4)), std::u16string(BkTextOrEmpty(nullptr)));
    BkContextGet()->bookItem = kSixItem;

    // A book without title and frontispiece leaves the empty side bare.
    Use(kLongItem);
    // Page 19 is one past the 18 pages, so the range is empty again. The same frame showed a title
    // and picture a moment ago, so this also proves that they are hidden again.
    Request(right, 19, 19, 1);
    Frame();
    EXPECT_FALSE(Visible(right, 1));
    EXPECT_FALSE(Visible(right, 3));
}

TEST_F(BkToc, EighteenPagesSplitNineAndNineAndListedRowsAreKept) {
    Use(kLongItem);
    const HFrame left = Page(BkTocPageProc, 10), right = Page(BkTocPageProc, 11, {356, 100});
    Request(left, 1, 10, 0);
    Request(right, 10, 19, 1);
    EXPECT_EQ(Rows(List(left, 2)), Range(1, 9));
    EXPECT_EQ(Rows(List(right, 2)), Range(10, 18));
    // The handle is kept to tell a reused row from a rebuilt one, which would carry the same id
    // but another handle.
    const HFrame three = FrGetChild(List(left, 2), 3);
    Request(left, 1, 10, 0);
    EXPECT_EQ(FrGetChild(List(left, 2), 3), three) << "listed again: the same row";
    // Narrowing to pages 2 to 4 drops the rows on both sides of row 3, which must itself survive.
    Request(left, 2, 5, 0);
    Frame();
    EXPECT_EQ(Rows(List(left, 2)), Range(2, 4));
    EXPECT_EQ(FrGetChild(List(left, 2), 3), three);
}

TEST_F(BkToc, ARowsIconNumberAndTitleFollowItsPage) {
    Use(kSixItem);
    const char16_t *texts[4] = {TextEncodeId(71001), nullptr, nullptr, nullptr};
    // The index is zero-based, so this titles page 1 only; pages 2 and 3 stay untitled.
    ItCliBookPageSet(kSixBook, 0, texts);
    const HFrame left = Page(BkTocPageProc, 10);
    Request(left, 1, 4, 0);
    Frame();
    Frame();
    const HFrame list = List(left, 2);
    // Each column of the icon sheet has three states, so a cell is column * 3 + state. With 8
    // cells of 32 in a 256 wide sheet, cell 9 wraps to position 1 (s = 0.125) and cell 12 to
    // position 4 (s = 0.5).
    struct Case {
        uint32_t page;
        bool enabled, clickable;
        float s;  // the icon's cell column in the 8-cell-wide list, -1 none
        bool titled;
    } cases[] = {
        {1, false, false, 1 * 32.0f / 256, true},  // present: column 3, state 0 = cell 9
        {2, true, true, 4 * 32.0f / 256, false},   // carried: column 4 idle = cell 12
        {3, false, false, -1, false},              // missing: no icon
    };
    for (const Case &c : cases) {
        const HFrame row = FrGetChild(list, int32_t(c.page));
        ASSERT_NE(row, 0u) << c.page;
        const HFrame icon = FrGetChild(row, 0);
        EXPECT_EQ(FrIsEnabled(icon) != 0, c.enabled) << c.page;
        // Both bits of 17 must be set; one alone doesn't count as clickable.
        EXPECT_EQ((FrLookup(icon)->mouse.flags & 17) == 17, c.clickable) << c.page;
        const std::vector<UiSkinModel> drawn = Models(icon, 0);
        if (c.s < 0) {
            EXPECT_TRUE(drawn.empty()) << c.page;
        } else {
            ASSERT_EQ(drawn.size(), 1u) << c.page;
            EXPECT_NEAR(drawn[0].s, c.s, 0.005f) << c.page;
        }
        EXPECT_EQ(Visible(row, 1), c.titled) << c.page;
        EXPECT_TRUE(Visible(row, 3)) << "numbered outside the device";
        EXPECT_EQ(Raw(FrGetChild(row, 3)), std::u16string(TextEncodeIdParams(4, {{1, c.page}})));
    }
    // The leader runs between the title and the number of a titled row.
    const HFrame one = FrGetChild(list, 1);
    EXPECT_TRUE(Visible(one, 2));
    const float *title = FrLookup(FrGetChild(one, 1))->rect.frame;
    const float *leader = FrLookup(FrGetChild(one, 2))->rect.frame;
    const float *number = FrLookup(FrGetChild(one, 3))->rect.frame;
    EXPECT_LE(title[2], leader[0] + 0.01f);
    EXPECT_LE(leader[2], number[0] + 0.01f);

    // A title the server sent malformed shows no title rather than stop.
    const char16_t bad[] = {0x0001, 0};
    const char16_t *badTexts[4] = {bad, nullptr, nullptr, nullptr};
    ItCliBookPageSet(kSixBook, 1, badTexts);
    // Started after the bad text is stored, so the log holds what the request itself writes.
    LogCapture log;
    Request(left, 1, 4, 0);
    EXPECT_FALSE(Visible(FrGetChild(list, 2), 1));
    EXPECT_NE(log.Take().find("not encoded"), std::string::npos);
}

TEST_F(BkToc, ARowsIconAndTitleReportInsertAndGoToWithItsPage) {
    Use(kSixItem);
    const HFrame left = Page(BkTocPageProc, 10);
    Request(left, 1, 7, 0);
    const HFrame row = FrGetChild(List(left, 2), 2);
    // Sent as if the row's own children had been clicked. They pass 0 as data, so the 2 in the
    // recorded notes has to come from the row's page.
    FrNotifyParent(FrGetChild(row, 0), kFrNotifyFirstControl, 0, nullptr);
    FrNotifyParent(FrGetChild(row, 1), kFrNotifyFirstControl, 0, nullptr);
    EXPECT_EQ(notes, (std::vector<Note>{{kBkTocNotifyInsert, 2}, {kBkTocNotifyGoTo, 2}}));
}

TEST_F(BkToc, TheDeviceListsThePagesItsCandidateCanFill) {
    Use(kCipherItem);
    const HFrame page = Page(BkTocCipherProc, 10);
    const HFrame icon = FrGetChild(page, 2);
    // No candidate and candidate 0 are different answers: the first lists nothing, while 0 stands
    // for any item and lists all nine pages.
    struct Case {
        int32_t candidate;
        std::vector<uint32_t> rows;
        bool hint;
        float alpha;
    } cases[] = {
        {kBkNoCandidate, {}, false, 0.5f},      // nothing dropped: page 1 greyed
        {int32_t(kCipherFour), {4}, true, 1.0f},  // the page item of page 4
        {int32_t(kStranger), {}, true, 1.0f},     // an item that fills no page
        {0, Range(1, 9), true, 1.0f},             // any
    };
    for (const Case &c : cases) {
        g_candidate = c.candidate;
        Request(page, 1, 9, 1);
        Frame();
        EXPECT_EQ(Rows(List(page, 3)), c.rows) << c.candidate;
        EXPECT_EQ(Visible(page, 5), c.hint) << c.candidate;
        EXPECT_EQ(FrGetAlpha(FrGetChild(icon, 0)), c.alpha) << c.candidate;
    }
    // Without a candidate the message asks for one; rows carry no number.
    g_candidate = kBkNoCandidate;
    Request(page, 1, 9, 1);
    EXPECT_EQ(RawMl(FrGetChild(page, 0)), std::u16string(TextEncodeId(72194)));
    g_candidate = 0;
    Request(page, 1, 9, 1);
    Frame();
    const HFrame row = FrGetChild(List(page, 3), 4);
    EXPECT_FALSE(Visible(row, 3));
    EXPECT_FALSE(Visible(row, 2));
    // A page item carried: the device's own insert column (2, idle = cell 6).
    const std::vector<UiSkinModel> drawn = Models(FrGetChild(row, 0), 0);
    ASSERT_EQ(drawn.size(), 1u);
    // Cell 6 gives s = 0.75, where the turning book's carried icon in column 4 gives 0.5, so the
    // check tells the two insert columns apart.
    EXPECT_NEAR(drawn[0].s, 6 * 32.0f / 256, 0.005f);
}

// A frame that takes every dragged item.
uint32_t g_dropped = 0;
uintptr_t TakerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Accepting is a write through the message's accept pointer while the drag is over the frame;
    // only drags of type 5 are taken.
    if (msg->id == kFrMsgDragOver)
        if (const FrDragMsg *d = UiArg<kFrMsgDragOver>(value); d && d->accept && d->type == 5)
            *reinterpret_cast<uintptr_t *>(d->accept) = 1;
    // The dragged item's id travels in the data pointer itself, so it is cast back and never
    // dereferenced.
    if (msg->id == kFrMsgDrop)
        if (const FrDragMsg *d = UiArg<kFrMsgDrop>(value))
            g_dropped = uint32_t(reinterpret_cast<uintptr_t>(d->data));
    return FrDefProc(msg, value, out);
}

TEST_F(BkToc, TheCandidateDraggedOffTheDeviceIsReportedGone) {
    Use(kCipherItem);
    const HFrame page = Page(BkTocCipherProc, 10);
    // The taker covers 600 to 700 by 100 to 200, so the drop point {650, 150} used below is its
    // centre.
    const HFrame taker = Place(FrCreate(host, 0, 11, TakerProc, 0, nullptr), {600, 100}, {100, 100});
    FrSetMouseFlags(taker, kFrMouseDropTarget, 0);
    const float *r = FrLookup(FrGetChild(page, 2))->rect.frame;
    const FrPoint icon{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    // Nothing on the device: nothing to drag.
    g_dropped = 0;
    // The candidate is still the "none" from SetUp, so the same drag that succeeds further down
    // must do nothing here.
    Request(page, 1, 9, 1);
    Drag(icon, {650, 150});
    EXPECT_EQ(g_dropped, 0u);
    EXPECT_TRUE(notes.empty());
    // The candidate goes where it is taken, and the device hears of it.
    g_candidate = int32_t(kCipherFour);
    Request(page, 1, 9, 1);
    Frame();
    Drag(icon, {650, 150});
    EXPECT_EQ(g_dropped, kCipherFour);
    // One report only: the device's questions for its candidate aren't recorded, and the taker
    // gets the item without the host noting a second entry.
    EXPECT_EQ(notes, (std::vector<Note>{{kBkTocNotifyCandidateGone, 0}}));
}

}  // namespace bk_toc_test
