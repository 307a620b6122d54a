// The slot book under a real X pointer (Xvfb) beside the player's bag, in
// a test window of a windowed device, driven by xdotool: a carried page
// item dragged from its bag cell and let go over the book asks to insert
// it into its page, and a removable page pressed, carried off and dropped
// by a press on an empty bag cell asks to take it out there; the requests
// as the send seam sees them.
#include <cstring>
#include <string>
#include <vector>

#include "GmX11Pointer.h"
#include "../Ctl/GmCtlOwnCharacter.h"
#include "../View/GmTestGeometry.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Trade/TrdCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Books/BkApi.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"

namespace {

// Preference hooks that keep nothing, installed before PrefLoad so that the load already finds
// them.
constexpr PrefSaveHooks kSaveHooks = {
    [] { return uint32_t(0); },
    [](uint32_t, float) {},
    [](uint32_t) {},
};
constexpr uint32_t kOwner = 10, kOwnAgent = 50, kBag = 800;
constexpr uint32_t kSlotBook = 2, kBookItem = 20, kPageTwoItem = 31;
// Page 1 present and removable, page 2 missing (its item carried), page 3
// missing.
constexpr BookPage kPages[] = {{601, 0, 4, 0}, {602, 1, 0, 0}, {603, 2, 0, 0}};

// Sent messages as lists of 32-bit words. It is global because the probe is a lambda without
// captures and cannot reach the fixture.
std::vector<std::vector<uint32_t>> g_sent;

class BkX11 : public GmX11PointerTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 15; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        RandomRegister();
        TimeRegister();
        ItCliModuleRegister();
        ChCliModuleRegister();
        TrdCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, 3), nullptr);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        // Item 900 stands for the bag itself: the next line passes its id when creating bag 800,
        // so it is created first.
        Item(900, 3, 0, {});
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kBag, 10, 900), 1u);
        ConstSupplyBookForTest(kSlotBook, {kSlotBook, 2, 0, kConstTextNone, 0, 3, kPages});
        // The argument 0x1 sets only bit 0, so the book starts with page 1 and lacks pages 2 and
        // 3.
        Item(kBookItem, 0, 0, {(647u << 20) | kSlotBook, (648u << 20) | 0x1});
        // The key 602 is the first field of the second row of kPages, and this match ties the
        // carried item to page 2.
        Item(kPageTwoItem, 0, 602, {});
        // Slot 0 is the only one filled. The first test drags from cell 0, and the second relies
        // on cell 4 being empty.
        ASSERT_EQ(ItCliInvPlace(kOwner, kPageTwoItem, kBag, 0), 1u);
        // The list outlives a fixture. Without this, a request left by the previous test would
        // satisfy the next test's wait at once.
        g_sent.clear();
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            // The size is in bytes, so a message of four words arrives as 16. Copying with memcpy
            // gives plain words that the tests can compare as a list.
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        view = FrCreate(0, 0, 1, CtlDefGroupProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(view, &at, &whole);
        // The bag sits at the left edge and the book starts at 45% of the width. Both are children
        // of view, so one drag can pass from either to the other.
        bag = FrCreate(view, kInvBagNoPanel, 3, InvBagProc, 0, nullptr);
        const FrPoint low{0, sh * 0.2f};
        const FrSize bagSize{211, 206};
        FrSetRect(bag, &low, &bagSize);
        book = FrCreate(view, 0x20, 10, BkMainProc, 0, nullptr);
        const FrPoint right{sw * 0.45f, sh * 0.1f};
        const FrSize bookSize{sw * 0.5f, sh * 0.8f};
        FrSetRect(book, &right, &bookSize);
        const uint32_t open[2] = {kBookItem, 0};
        FrSendMsg(book, kBkMsgOpen, reinterpret_cast<uintptr_t>(open), nullptr);
        Settle();
        PlatSetFocus(Dx(device)->window);
    }
    void TearDown() override {
        // The probe goes first, so anything sent while the frames are torn down does not reach
        // g_sent.
        CharMsgSetSendProbeForTest(nullptr);
        if (view)
            FrDestroy(view);
        RenderPass();
        ConstClearTestRowsForTest();
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        g_chFake = nullptr;
        PrefResetForTest();
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // Creates an item and gives it its key and codes. The vector is taken by value, so the end
    // marker can be appended here and callers list only the real codes. With id 20 the second
    // field is 120 and the name is text 70020. A failed ASSERT_NE leaves only this function, not
    // SetUp.
    static void Item(uint32_t id, uint32_t type, uint32_t key, std::vector<uint32_t> codes) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        codes.push_back(kItCliCodeEnd);
        ItCliItemSetDetails(item, key, 1, TextEncodeId(70000 + id), codes.data(), uint32_t(codes.size()));
    }
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            Pump(30);
            RenderPass();
        }
    }
    // Cells count from 0, while their child ids start at kInvBagCellBase.
    HFrame Cell(uint32_t cell) const { return FrGetChild(bag, int32_t(cell + kInvBagCellBase)); }
    // Walks four levels down from the book window to a page slot. Slots are numbered from 1,
    // unlike the page index in the requests, which counts from 0.
    HFrame Slot(uint32_t page) const {
        return FrGetChild(FrGetChild(FrGetChild(FrGetChild(book, 0), 1), 0), int32_t(page));
    }
    // Moves from a to b in steps.
    std::string Path(FrPoint a, FrPoint b, int steps) const {
        std::string out;
        for (int i = 1; i <= steps; ++i)
            out += " sleep 0.03 " +
                   At({a.x + (b.x - a.x) * float(i) / float(steps), a.y + (b.y - a.y) * float(i) / float(steps)});
        return out;
    }

    CPropContext *context = nullptr, *game = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame view = 0, bag = 0, book = 0;
};

TEST_F(BkX11, ACarriedPageItemLetGoOverTheBookIsInsertedIntoItsPage) {
    ASSERT_NE(Slot(2), 0u);
    // The drop is over slot 3 although the item belongs to page 2. The request must still name
    // index 1, which shows that the item and not the drop point decides the page.
    const FrPoint from = GmTestCentre(Cell(0)), to = GmTestCentre(Slot(3));
    ASSERT_TRUE(Do(At(from) + " sleep 0.05 mousedown 1" + Path(from, to, 6) + " sleep 0.05 mouseup 1",
                   [] { return !g_sent.empty(); }));
    // Comparing the whole list also proves that exactly one message went out: 108 with book item
    // 20, page item 31 and page index 1.
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{108, kBookItem, kPageTwoItem, 1}}));
}

TEST_F(BkX11, ARemovablePageCarriedToAnEmptyBagCellIsTakenOutThere) {
    ASSERT_NE(Slot(1), 0u);
    const FrPoint from = GmTestCentre(Slot(1)), to = GmTestCentre(Cell(4));
    // The page follows the pointer after the button comes up; the next
    // press drops it.
    ASSERT_TRUE(Do(At(from) + " sleep 0.05 mousedown 1" + Path(from, to, 6) + " sleep 0.05 mouseup 1 sleep 0.1 click 1",
                   [] { return !g_sent.empty(); }));
    // Page 1 is index 0 here, followed by bag 800 and cell 4, the cell under the second press.
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{109, kBookItem, 0, kBag, 4}}));
}

}  // namespace
