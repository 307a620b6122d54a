// The book window over the item client: open requests, refreshes, the
// kind child kept while the layout stays, the kind child's reports turned
// into item requests (the records as the send seam sees them), the item
// client's changes of the book item, the close key, the page look-ups and
// the server's bad books and masks.
#include <cstring>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstTestRows.h"
#include "Game/Books/BkApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace bk_window_test {

using Records = std::vector<std::vector<uint32_t>>;

constexpr uint32_t kOwner = 10, kOwnAgent = 50, kBag = 800;
// Books 1 (layout 0, three pages with page items 501..503), 2 (layout 0,
// two pages without items) and 3 (layout 2), and a book row left empty.
constexpr uint32_t kPagesBook = 1, kPlainBook = 2, kSlotBook = 3, kEmptyBook = 5;
// Book items, a page item carried in the bag (fills page 1), another item.
constexpr uint32_t kBookItem = 20, kPlainItem = 21, kSlotItem = 22, kPageItem = 30, kOther = 31, kNotBook = 32;
constexpr BookPage kPages[] = {{501, 0, 5, 7001}, {502, 1, 7, 0}, {503, 2, 0, 0}};
constexpr BookPage kPlainPages[] = {{-1, 0, 0, 0}, {-1, 1, 0, 0}};

struct Seen {
    uint32_t kind;  // which recorder
    uint32_t message;
    bool operator==(const Seen &) const = default;
};
std::vector<Seen> *g_seen = nullptr;
Records *g_sent = nullptr;

template <uint32_t Kind>
uintptr_t RecordingKindProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id >= kBkMsgOpen && msg->id <= kBkMsgRedisplay && g_seen)
        g_seen->push_back({Kind, msg->id});
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

uint32_t Code(uint32_t id, uint32_t a, uint32_t b) {
    return (id << 20) | (a << 8) | b;
}

class BkWindow : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, 3), nullptr);
        ConstSupplyBookForTest(kPagesBook, {kPagesBook, 0, 2, 77031, 339651, 3, kPages});
        ConstSupplyBookForTest(kPlainBook, {kPlainBook, 0, 0, kConstTextNone, 0, 2, kPlainPages});
        ConstSupplyBookForTest(kSlotBook, {kSlotBook, 2, 0, kConstTextNone, 0, 3, kPages});
        ConstSupplyBookForTest(kEmptyBook, {kConstBookEmpty, 4, 0, kConstTextNone, 0, 0, nullptr});
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        Make(900, 3, 0, {});
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kBag, 5, 900), 1u);
        Book(kBookItem, kPagesBook, 0x1);
        Book(kPlainItem, kPlainBook, 0);
        Book(kSlotItem, kSlotBook, 0);
        Make(kPageItem, 0, 501, {});
        Make(kOther, 0, 777, {});
        Make(kNotBook, 0, 0, {});
        ASSERT_EQ(ItCliInvPlace(kOwner, kPageItem, kBag, 0), 1u);
        ASSERT_EQ(ItCliInvPlace(kOwner, kOther, kBag, 1), 1u);
        saved[0] = BkKindProcs()[0];
        saved[2] = BkKindProcs()[2];
        BkKindProcs()[0] = RecordingKindProc<0>;
        BkKindProcs()[2] = RecordingKindProc<2>;
        g_seen = &seen;
        g_sent = &sent;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent->push_back(words);
        });
        view = MakeParent();
    }
    void TearDown() override {
        CharMsgSetSendProbeForTest(nullptr);
        if (view)
            FrDestroy(view);
        Frame();
        BkKindProcs()[0] = saved[0];
        BkKindProcs()[2] = saved[2];
        g_seen = nullptr;
        g_sent = nullptr;
        ConstClearTestRowsForTest();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_chFake = nullptr;
        UiSkinFixture::TearDown();
    }
    static void Make(uint32_t id, uint32_t type, uint32_t key, std::vector<uint32_t> codes) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 1000 + id, type, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        codes.push_back(kItCliCodeEnd);
        ItCliItemSetDetails(item, key, 1, TextEncodeId(70000 + id), codes.data(), uint32_t(codes.size()));
    }
    static void Book(uint32_t id, uint32_t book, uint32_t mask) {
        Make(id, 0, 0, {Code(647, 0, book), Code(648, mask >> 8, mask & 0xFF)});
    }
    HFrame Window() {
        if (!FrIsValid(window)) {
            window = FrCreate(view, 0x20, 10, BkMainProc, 0, u"Book");
            Place(window, {262, 134}, {500, 500});
        }
        return window;
    }
    void Open(uint32_t item, uint32_t sound = 0) {
        const uint32_t record[2] = {item, sound};
        FrSendMsg(Window(), kBkMsgOpen, reinterpret_cast<uintptr_t>(record), nullptr);
    }
    HFrame Kind() const { return FrIsValid(window) ? FrGetChild(window, kBkKindChildId) : 0; }
    std::vector<Seen> TakeSeen() {
        std::vector<Seen> out;
        out.swap(seen);
        return out;
    }
    Records Sent() {
        Records out;
        out.swap(sent);
        return out;
    }
    void Report(uint32_t code, uint32_t page) { FrNotifyParent(Kind(), code, page, nullptr); }

    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame view = 0, window = 0;
    FrProc saved[4] = {};
    std::vector<Seen> seen;
    Records sent;
};

TEST_F(BkWindow, OpenRequestsRefreshesAndOtherBooksKeepOrRebuildTheKindChild) {
    Open(kBookItem);
    const HFrame kind = Kind();
    ASSERT_NE(kind, 0u);
    EXPECT_EQ(TakeSeen(), (std::vector<Seen>{{0, kBkMsgOpen}}));
    const BkContext want{kBookItem, kPagesBook, 2, 339651, 77031, 0, 4, 0x1};
    EXPECT_EQ(std::memcmp(BkContextGet(), &want, sizeof want), 0);

    // The item's data changed: the same child refreshes.
    const uint32_t changed[1] = {kBookItem};
    FrPostUi<UI_MSG_ITEM_CHANGED>(changed);
    const uint32_t otherChanged[1] = {kOther};
    FrPostUi<UI_MSG_ITEM_CHANGED>(otherChanged);
    EXPECT_EQ(Kind(), kind);
    EXPECT_EQ(TakeSeen(), (std::vector<Seen>{{0, kBkMsgRefresh}}));

    // Another book of the same layout keeps the child; another layout
    // rebuilds it.
    Open(kPlainItem);
    EXPECT_EQ(Kind(), kind);
    EXPECT_EQ(BkContextGet()->bookIndex, kPlainBook);
    Open(kSlotItem);
    EXPECT_NE(Kind(), kind);
    EXPECT_EQ(TakeSeen(), (std::vector<Seen>{{0, kBkMsgOpen}, {2, kBkMsgOpen}}));

    // Inventory changes redisplay; a second request for the open book
    // closes the window.
    const uint32_t placed[4] = {kOwner, kOther, 0, 1};
    FrPostUi<UI_MSG_ITEM_PLACED>(placed);
    FrPostUi<UI_MSG_ITEM_REMOVED>(placed);
    EXPECT_EQ(TakeSeen(), (std::vector<Seen>{{2, kBkMsgRedisplay}, {2, kBkMsgRedisplay}}));
    Open(kSlotItem);
    EXPECT_FALSE(FrIsValid(window));
    EXPECT_EQ(BkContextExists(), 0u);
}

TEST_F(BkWindow, TheBookLeavingTheServersCloseAndTheCloseKeyEndTheWindow) {
    Open(kBookItem);
    const uint32_t removed[4] = {kOwner, kBookItem, 0, 2};
    FrPostUi<UI_MSG_ITEM_REMOVED>(removed);
    EXPECT_FALSE(FrIsValid(window)) << "the book left the inventory";

    Open(kBookItem);
    const uint32_t silent[1] = {0};
    FrPostUi<UI_MSG_ITEM_BOOK_NOTICE>(silent);
    EXPECT_FALSE(FrIsValid(window)) << "the server closed it";

    Open(kBookItem);
    Escape();
    EXPECT_FALSE(FrIsValid(window)) << "the close key";

    PrefSetFlag(69, 1);
    Open(kBookItem);
    Escape();
    EXPECT_TRUE(FrIsValid(window)) << "preference 69 keeps the close key off";
    PrefSetFlag(69, 0);
    Escape();
    EXPECT_FALSE(FrIsValid(window)) << "and gives it back when cleared";
}

TEST_F(BkWindow, TheKindChildsReportsBecomeItemRequests) {
    Open(kBookItem);
    Sent();
    Report(kBkNotifyAction, 0);
    Report(kBkNotifyRemove, 2);
    Report(kBkNotifyInsert, 1);
    EXPECT_EQ(Sent(), (Records{{107, kBookItem}, {109, kBookItem, 1, 0, 0xFFFFFFFF}, {108, kBookItem, kPageItem, 0}}));
    // A page whose item is not carried, and numbers outside the book, ask
    // nothing.
    LogCapture log;
    Report(kBkNotifyInsert, 2);
    Report(kBkNotifyInsert, 0);
    Report(kBkNotifyRemove, 4);
    EXPECT_TRUE(Sent().empty());
    EXPECT_NE(log.Take().find("page 4"), std::string::npos);
    Report(kBkNotifyClose, 0);
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(BkWindow, LookUpsReadTheRecordTheMaskAndTheCarriedPageItems) {
    Open(kBookItem);
    // The server's texts are encoded strings; one that does not parse
    // (page 3's plain title) counts as none.
    const std::u16string vendral = TextEncodeId(69010), lost = TextEncodeId(69011);
    const char16_t *texts[4] = {vendral.c_str(), lost.c_str(), nullptr, nullptr};
    ItCliBookPageSet(kPagesBook, 1, texts);
    ItCliBookPageSet(kPagesBook, 0, texts);
    const char16_t *plain[4] = {u"Vendral", nullptr, nullptr, nullptr};
    ItCliBookPageSet(kPagesBook, 2, plain);
    EXPECT_EQ(BkGetPageCount(), 3u);
    EXPECT_EQ(BkGetPageDef(0), nullptr);
    EXPECT_EQ(BkGetPageDef(2)->key, 502);
    EXPECT_EQ(BkPageToIndex(3), 2u);
    EXPECT_EQ(BkItemToPage(kPageItem), 1);
    EXPECT_EQ(BkItemToPage(kOther), -1);
    EXPECT_EQ(BkItemToPage(999), -1);
    EXPECT_EQ(BkFindPageItem(1), kPageItem);
    EXPECT_EQ(BkFindPageItem(2), 0u);
    EXPECT_EQ(std::u16string(BkGetBookItemName()), std::u16string(TextEncodeId(70000 + kBookItem)));

    struct Case {
        uint32_t page, present, item;
        std::u16string title;
    } cases[] = {
        {0, 1, 0, TextEncodeId(71972)},
        {1, 1, kPageItem, vendral},  // present: the title
        {2, 0, 0, lost},             // missing: the title while missing
        {3, 0, 0, u""},              // a title that does not parse
    };
    for (const Case &c : cases) {
        BookPageInfo info{};
        BkGetPageInfo(c.page, &info);
        EXPECT_EQ(info.present, c.present) << c.page;
        EXPECT_EQ(info.item, c.item) << c.page;
        const char16_t *title = BkPageInfoGetTitle(info);
        EXPECT_EQ(std::u16string(title ? title : u""), c.title) << c.page;
    }
    // Pages without page items are never looked for.
    Open(kPlainItem);
    EXPECT_EQ(BkFindPageItem(1), 0u);
}

TEST_F(BkWindow, TheServersBadBooksAndMasksOpenNothingOrAreCut) {
    LogCapture log;
    // An item that is no book, or names an empty row: nothing opens and
    // the empty window goes.
    Book(40, kEmptyBook, 0);
    for (uint32_t item : {kNotBook, 40u, 999u}) {
        Open(item);
        EXPECT_FALSE(FrIsValid(window)) << item;
    }
    EXPECT_NE(log.Take().find("no book"), std::string::npos);

    // A mask with bits past the three pages keeps only its pages' bits.
    Book(kBookItem, kPagesBook, 0x1F5);
    Open(kBookItem);
    EXPECT_EQ(BkContextGet()->unlockedMask, 0x5u);
    EXPECT_EQ(BkIsPageUnlocked(3), 1u);
    EXPECT_EQ(BkIsPageUnlocked(2), 0u);
    EXPECT_NE(log.Take().find("past its 3 pages"), std::string::npos);

    // A layout nobody provides opens nothing, logged once.
    BkKindProcs()[0] = nullptr;
    Open(kPlainItem);
    EXPECT_FALSE(FrIsValid(window));
    Open(kPlainItem);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("layout 0"), std::string::npos);
    EXPECT_EQ(lines.find("layout 0"), lines.rfind("layout 0"));
}

}  // namespace bk_window_test
