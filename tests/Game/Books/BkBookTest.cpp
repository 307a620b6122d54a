// The page-turning book in the book window over the item client: the
// contents on opening, a page turned by a drag of the pointer, the
// contents button and a contents entry, a spread's left and right pages by
// present, carried and missing pages, and the pages' reports as item
// requests (the records as the send seam sees them).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Books/BkApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace bk_book_test {

using Records = std::vector<std::vector<uint32_t>>;

constexpr uint32_t kOwner = 10, kOwnAgent = 50, kBag = 800;
constexpr uint32_t kBook = 1, kBookItem = 20, kPageTwoItem = 30;
constexpr uint32_t kPicture = 7002;
// Six pages: 1 present with a removable small picture, 2 missing and its
// page item carried, 3 missing, 4..6 present.
constexpr BookPage kPages[] = {{601, 0, kBookPictureSmall | kBookPictureRemovable, kPicture},
                               {602, 1, 0, 0},
                               {603, 2, 0, 0},
                               {604, 3, 0, 0},
                               {605, 4, 0, 0},
                               {606, 5, 0, 0}};
constexpr uint32_t kMask = 0x39;  // pages 1, 4, 5, 6
constexpr FrPoint kAt{200, 100};

Records *g_sent = nullptr;

class BkBook : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        MsCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, 3), nullptr);
        PutArt({kPicture, 64, 64, 0xFF708090});
        // The turning book's art: pages, shadows and the turned corner.
        for (const UiSkinArt &art : {UiSkinArt{329742, 256, 512, 0xFF303040}, UiSkinArt{329744, 256, 512, 0xFF304030},
                                     UiSkinArt{329746, 256, 512, 0xFF505060}, UiSkinArt{329765, 128, 128, 0xFF403030},
                                     UiSkinArt{332766, 128, 512, 0xFF605050}, UiSkinArt{332768, 128, 512, 0xFF707080},
                                     UiSkinArt{332770, 64, 64, 0xFF708070}})
            PutArt(art);
        ConstSupplyBookForTest(kBook, {kBook, 0, kBookFlagBookButton, 77031, 0, 6, kPages});
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        Make(900, 3, 0, {});
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kBag, 5, 900), 1u);
        Make(kBookItem, 0, 0, {(647u << 20) | kBook, (648u << 20) | kMask});
        Make(kPageTwoItem, 0, 602, {});
        ASSERT_EQ(ItCliInvPlace(kOwner, kPageTwoItem, kBag, 0), 1u);
        const char16_t *texts[4] = {TextEncodeId(71001), nullptr, TextEncodeId(71002), nullptr};
        ItCliBookPageSet(kBook, 0, texts);
        g_sent = &sent;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent->push_back(words);
        });
        view = MakeParent();
        window = FrCreate(view, 0x20, 10, BkMainProc, 0, u"Book");
        Place(window, kAt, {kBkSpreadWidth, kBkSpreadHeight});
        const uint32_t record[2] = {kBookItem, 0};
        FrSendMsg(window, kBkMsgOpen, reinterpret_cast<uintptr_t>(record), nullptr);
        Frame();
        Frame();
        book = FrGetChild(window, kBkKindChildId);
        ASSERT_TRUE(book && FrHasProc(book, BkBookProc));
    }
    void TearDown() override {
        CharMsgSetSendProbeForTest(nullptr);
        if (view)
            FrDestroy(view);
        Frame();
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
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> out;
        CtlTextGetRawText(text, &out);
        return out.count ? std::u16string(out.data) : std::u16string();
    }
    static float Width(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return r[2] - r[0];
    }
    // The page (content of a holder) of the flat leaf: child id 0/1 for a
    // page spread, 4/5 for the contents.
    HFrame FlatLeaf() const {
        for (int32_t i = 0; i < 2; ++i) {
            const HFrame leaf = FrGetChild(book, i);
            for (int32_t holder : {0, 4})
                if (const HFrame h = FrGetChild(leaf, holder); h && FrIsVisible(h) && Width(h) > 255.5f)
                    return leaf;
        }
        return 0;
    }
    HFrame PageOf(int32_t holder) const {
        const HFrame leaf = FlatLeaf();
        const HFrame h = leaf ? FrGetChild(leaf, holder) : 0;
        return h ? FrGetChild(h, 0) : 0;
    }
    // The spread lying flat, -1 while none does.
    int32_t Shown() const {
        if (PageOf(4))
            return 0;
        const HFrame right = PageOf(1);
        if (!right)
            return -1;
        const std::u16string number = Raw(FrGetChild(right, 7));
        for (uint32_t n = 1; n <= 6; ++n)
            if (number == std::u16string(TextEncodeIdParams(4, {{1, n}})))
                return int32_t(n);
        return -1;
    }
    // Waits (bounded: five seconds of frames, three spreads take about
    // one and a half) until the book lies still on the spread.
    bool Settled(int32_t spread) {
        const auto still = [&] {
            // Idle: no leaf is turning any more.
            for (int32_t i = 0; i < 2; ++i) {
                const HFrame leaf = FrGetChild(book, i);
                if (leaf != FlatLeaf())
                    for (int32_t h : {0, 1, 4, 5})
                        if (const HFrame c = FrGetChild(leaf, h); c && FrIsVisible(c))
                            return false;
            }
            return Shown() == spread;
        };
        for (int i = 0; i < 300 && !still(); ++i)
            Frame();
        return still();
    }
    void Notify(HFrame from, uint32_t code, uintptr_t value) { FrNotifyParent(from, code, value, nullptr); }
    Records Sent() {
        Records out;
        out.swap(sent);
        return out;
    }
    void Turn(int32_t to) {
        // A row of the contents going to the page.
        const HFrame list = CtlViewGetContent(FrGetChild(PageOf(4), 2));
        Notify(FrGetChild(list, to), kBkTocNotifyGoTo, 0);
    }

    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame view = 0, window = 0, book = 0;
    Records sent;
};

TEST_F(BkBook, OpensOnTheContentsAndADragFromTheRightPageAcrossTurnsToPageOne) {
    EXPECT_EQ(Shown(), 0);
    FrSize size{};
    FrMeasureUnbounded(&size, book);
    EXPECT_EQ(size.w, kBkSpreadWidth);
    EXPECT_EQ(size.h, kBkSpreadHeight);
    // The contents: the left side lists the six pages, the right one is
    // the empty side.
    const HFrame list = CtlViewGetContent(FrGetChild(PageOf(4), 2));
    for (int32_t n = 1; n <= 6; ++n)
        EXPECT_NE(FrGetChild(list, n), 0u) << n;
    EXPECT_FALSE(FrIsVisible(FrGetChild(PageOf(5), 2)));
    // Backward from the contents is no turn.
    Drag({kAt.x + 100, kAt.y + 200}, {kAt.x + 400, kAt.y + 200});
    EXPECT_TRUE(Settled(0));
    Drag({kAt.x + 400, kAt.y + 200}, {kAt.x + 100, kAt.y + 200});
    ASSERT_TRUE(Settled(1));
    // Released short of the threshold, the page falls back.
    Drag({kAt.x + 400, kAt.y + 200}, {kAt.x + 360, kAt.y + 200});
    EXPECT_TRUE(Settled(1));
    // A click on the lower left corner turns back.
    MoveTo(kAt.x + 10, kAt.y + 10);
    Press(kAt.x + 10, kAt.y + 10);
    Release(kAt.x + 12, kAt.y + 12);
    EXPECT_TRUE(Settled(0));
}

TEST_F(BkBook, TheContentsButtonAndAContentsEntryTurnTheBook) {
    Turn(5);
    ASSERT_TRUE(Settled(5));
    // While a leaf turns, the fold's shadows show beside it.
    Notify(FrGetChild(book, 3), kFrNotifyFirstControl, 0);
    Frame();
    Frame();
    bool shadowed = false;
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t s : {2, 3})
            shadowed |= FrIsVisible(FrGetChild(FrGetChild(book, i), s)) != 0;
    EXPECT_TRUE(shadowed);
    EXPECT_TRUE(Settled(0));
    // The close button reports the close: the window goes.
    Notify(FrGetChild(book, 2), kFrNotifyFirstControl, 0);
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(BkBook, ASpreadsPagesShowPresentCarriedAndMissingPagesAndAskForTheirItems) {
    struct Case {
        int32_t spread;
        bool body, insert, missing, remove;
    } cases[] = {
        {1, true, false, false, true},   // present, removable
        {2, false, true, true, false},   // missing, its page item carried
        {3, false, false, true, false},  // missing
    };
    for (const Case &c : cases) {
        Turn(c.spread);
        ASSERT_TRUE(Settled(c.spread)) << c.spread;
        const HFrame right = PageOf(1), left = PageOf(0);
        EXPECT_EQ(FrIsVisible(FrGetChild(right, 3)) != 0, c.body) << c.spread;
        EXPECT_EQ(FrIsVisible(FrGetChild(right, 0)) != 0, c.insert) << c.spread;
        EXPECT_EQ(FrIsVisible(FrGetChild(right, 4)) != 0, c.insert) << c.spread;
        EXPECT_EQ(FrIsVisible(FrGetChild(right, 6)) != 0, c.missing) << c.spread;
        EXPECT_EQ(FrIsVisible(FrGetChild(right, 2)) != 0, c.missing) << c.spread;
        EXPECT_EQ(FrIsVisible(FrGetChild(left, 0)) != 0, c.remove) << c.spread;
        EXPECT_EQ(FrIsVisible(FrGetChild(left, 3)) != 0, c.spread == 1) << "the picture of a present page";
        EXPECT_TRUE(FrIsVisible(FrGetChild(left, 1))) << "the book's flag shows the book button";
        EXPECT_EQ(Raw(FrGetChild(left, 4)), std::u16string(TextEncodeId(70000 + kBookItem)));
        // Back to the contents for the next entry.
        Notify(FrGetChild(book, 3), kFrNotifyFirstControl, 0);
        ASSERT_TRUE(Settled(0));
    }
    // The pages' buttons become the item requests.
    Turn(2);
    ASSERT_TRUE(Settled(2));
    Sent();
    Notify(FrGetChild(PageOf(1), 0), kFrNotifyFirstControl, 0);
    Notify(FrGetChild(PageOf(0), 1), kFrNotifyFirstControl, 0);
    EXPECT_EQ(Sent(), (Records{{108, kBookItem, kPageTwoItem, 1}, {107, kBookItem}}));
    Notify(FrGetChild(book, 3), kFrNotifyFirstControl, 0);
    ASSERT_TRUE(Settled(0));
    Turn(1);
    ASSERT_TRUE(Settled(1));
    Notify(FrGetChild(PageOf(0), 0), kFrNotifyFirstControl, 0);
    EXPECT_EQ(Sent(), (Records{{109, kBookItem, 0, 0, 0xFFFFFFFF}}));
}

TEST_F(BkBook, TheBookButtonWorksOutsideInstancesOnly) {
    Turn(1);
    ASSERT_TRUE(Settled(1));
    const uint32_t placed[4] = {kOwner, kPageTwoItem, 0, 1};
    for (uint32_t instance : {0u, 1u}) {
        MsCliGetContext()->instanceType = instance;
        FrPostUi<UI_MSG_ITEM_PLACED>(placed);
        EXPECT_EQ(FrIsEnabled(FrGetChild(PageOf(0), 1)) != 0, instance == 0) << instance;
        EXPECT_TRUE(FrIsVisible(FrGetChild(PageOf(0), 1))) << "shown by the book's flag";
    }
}

TEST_F(BkBook, TheLastSpreadsRightPageHasNoTurnedCorner) {
    Turn(6);
    ASSERT_TRUE(Settled(6));
    EXPECT_TRUE(Models(PageOf(1), 1).empty());
    EXPECT_EQ(Models(PageOf(0), 1).size(), 1u) << "the left page keeps its corner";
    Notify(FrGetChild(book, 3), kFrNotifyFirstControl, 0);
    ASSERT_TRUE(Settled(0));
    Turn(5);
    ASSERT_TRUE(Settled(5));
    EXPECT_EQ(Models(PageOf(1), 1).size(), 1u);
}

// A page held at x = 300 folds there: the turning leaf (page 1's spread
// coming over the contents) has its pages and strips where the fold
// geometry puts them, the strips fully shown.
TEST_F(BkBook, AHeldPageFoldsWhereThePointerHoldsIt) {
    MoveTo(kAt.x + 400, kAt.y + 200);
    Press(kAt.x + 400, kAt.y + 200);
    MoveTo(kAt.x + 300, kAt.y + 200, true);
    HFrame turning = 0;
    const BkFold want = BkLeafFold(300, 0, kBkFlipForward);
    for (int i = 0; i < 120 && !turning; ++i) {
        Frame();
        for (int32_t l = 0; l < 2; ++l)
            if (const HFrame a = FrGetChild(FrGetChild(book, l), 0);
                a && FrIsVisible(a) && std::fabs(FrLookup(a)->rect.frame[0] - (kAt.x + want.a.x)) < 0.01f)
                turning = FrGetChild(book, l);
    }
    ASSERT_NE(turning, 0u) << "the fold reached the pointer";
    const struct {
        int32_t child;
        BkFoldPart part;
    } parts[] = {{0, want.a}, {1, want.b}, {2, want.c}, {3, want.d}};
    for (const auto &p : parts) {
        const HFrame f = FrGetChild(turning, p.child);
        ASSERT_TRUE(f && FrIsVisible(f)) << p.child;
        ExpectRect(f, {kAt.x + p.part.x, kAt.y, kAt.x + p.part.x + p.part.width, kAt.y + kBkSpreadHeight});
    }
    EXPECT_EQ(FrGetAlpha(FrGetChild(turning, 2)), 1.0f);
    Release(kAt.x + 300, kAt.y + 200);
    EXPECT_TRUE(Settled(1)) << "let go left of 332.8: the page turns";
}

// The server may give the open book item another book: a refresh that
// finds fewer spreads keeps to the last one it has.
TEST_F(BkBook, ARefreshWithFewerPagesKeepsToTheLastSpread) {
    ConstSupplyBookForTest(2, {2, 0, 0, kConstTextNone, 0, 2, kPages});
    Turn(5);
    ASSERT_TRUE(Settled(5));
    Make(kBookItem, 0, 0, {(647u << 20) | 2, (648u << 20) | 0x3});
    const uint32_t changed[1] = {kBookItem};
    FrPostUi<UI_MSG_ITEM_CHANGED>(changed);
    EXPECT_TRUE(Settled(2));
    EXPECT_EQ(FrGetChild(window, kBkKindChildId), book) << "the same layout keeps the book";
}

}  // namespace bk_book_test
