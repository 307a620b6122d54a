// The account storage window over the item client's own storage bags and
// money, with the game view's gold display and amount dialog, on the
// product skins' headless screen.
#include <cstring>
#include <vector>

#include "App/PrefApi.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Trade/TrdCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Hud/GmGoldApi.h"
#include "Game/Items/InvAccountApi.h"
#include "Game/Items/InvAccountRulesApi.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace inv_account_test {

constexpr uint32_t kOwn = 10;
// Questions for the pages control, which writes each answer through the out pointer: 74 gives the
// frame of a page id, 73 the current page id, 76 whether the tab of a page id is enabled.
constexpr uint32_t kPageFrame = 74, kPageCurrent = 73, kPageTabEnabled = 76;

// Messages caught by the send probe, one entry per message as 32-bit words; word 0 is the message
// code.
std::vector<std::vector<uint32_t>> g_sent;
std::vector<std::vector<uint32_t>> g_moves;

// Hears the item moves the panes ask the game view for.
uintptr_t ViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_ITEM_MOVE)
        if (const uint32_t *w = UiArg<UI_MSG_ITEM_MOVE>(value))
            g_moves.push_back({w[0], w[1], w[2], w[3]});
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

class InvAccount : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        TrdCliModuleRegister();
        AcctCliModuleRegister();
        MsCliModuleRegister();
        UiSkinFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked for here before going on.
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        ASSERT_EQ(ItCliInvCreate(kOwn, 0), 1u);
        g_sent.clear();
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        // Static, so that the table outlives SetUp: its address is passed on, and the windows are
        // opened later.
        static constexpr InvAccountServices kServices = {GmGoldProc, GmGoldSplitProc, GmGoldDepositLimit,
                                                         GmGoldWithdrawLimit};
        InvAccountSetServices(&kServices);
        g_moves.clear();
        parent = MakeParent(ViewProc);
        FrRegisterMsg(parent, UI_MSG_ITEM_MOVE);
    }
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so parent and context may
    // still be null here.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        InvAccountSetServices(nullptr);
        CharMsgSetSendProbeForTest(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // Pane n is storage bag 7 + n with id 700 + n, so pane 3 is bag 10 with id 703.
    static void Pane(uint32_t index, uint32_t cells) {
        ASSERT_EQ(ItCliInvBagCreate(kOwn, kItCliBagStorage, 7 + index, 700 + index, cells, 0), 1u);
    }
    // The money as the server would report it.
    static void Gold(uint32_t carried, uint32_t stored) {
        const uint32_t want[2] = {carried, stored};
        // Storage 0 is the carried gold, 1 the stored. Just the difference is applied: going from
        // 100000 and 5 to 5 and 1000000 subtracts 99995 and adds 999995. The amounts are unsigned,
        // so they are compared before subtracting.
        for (uint32_t storage = 0; storage < 2; ++storage) {
            const uint32_t now = storage ? ItCliGetGoldStorage() : ItCliGetGoldCharacter();
            if (now > want[storage]) {
                ASSERT_EQ(ItCliInvGoldSubtract(kOwn, storage, now - want[storage]), 1u);
            } else if (now < want[storage]) {
                ASSERT_EQ(ItCliInvGoldAdd(kOwn, storage, want[storage] - now), 1u);
            }
        }
    }
    HFrame Open(uint32_t materials, uint32_t extraPane) {
        const InvAccountParam record{0, materials, extraPane};
        return Place(FrCreate(parent, 0, 36, InvAccountProc, reinterpret_cast<uintptr_t>(&record), nullptr), {0, 0},
                     {600, 650});
    }
    // The frame gets a copy of the record. For a drag over, accept holds the address of the
    // caller's answer, so the result is read there; the return value is the field as the frame
    // left it.
    static uintptr_t Send(HFrame frame, uint32_t id, FrDragMsg d) {
        FrSendInternal(&FrLookup(frame)->msg, id, reinterpret_cast<uintptr_t>(&d), nullptr);
        return d.accept;
    }
    static HFrame Pages(HFrame window) { return FrGetChild(window, kInvAccountPagesChild); }
    // Each page id with its tab's state: 1 enabled, 0 locked; -1 none.
    static std::vector<int32_t> Tabs(HFrame window) {
        std::vector<int32_t> out;
        for (int32_t id = 0; id <= 14; ++id) {
            // Reset for each id, so that an id without a page stays 0 and is listed as -1.
            HFrame page = 0;
            FrSendMsg(Pages(window), kPageFrame, uint32_t(id), &page);
            uint32_t enabled = 0;
            if (page)
                FrSendMsg(Pages(window), kPageTabEnabled, uint32_t(id), &enabled);
            out.push_back(page ? int32_t(enabled) : -1);
        }
        return out;
    }
    static HFrame Page(HFrame window, uint32_t id) {
        HFrame page = 0;
        FrSendMsg(Pages(window), kPageFrame, id, &page);
        return page;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0;
};

TEST_F(InvAccount, PanesPlaceholdersAndTheMaterialPage) {
    // The first chapter, 3 bought panes and the extra pane unlock 5; a
    // pane without cells is skipped, and placeholders fill up to 14 pages.
    AcctCliRecvFeature(100, 3, 0);
    for (uint32_t i = 0; i < 7; ++i)
        Pane(i, i == 2 ? 0 : 20);
    PrefSetEnum(kInvAccountPrefPage, 3);
    const HFrame window = Open(1, 1);
    // Pane 2 has no cells and gives -1 though it lies within the five unlocked. Panes 5 and 6 have
    // cells but are locked, 7 to 13 are placeholders, and 14 is the material page that Open's
    // first argument asks for.
    const std::vector<int32_t> want = {1, 1, -1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(Tabs(window), want);
    int32_t current = -1;
    FrSendMsg(Pages(window), kPageCurrent, 0, &current);
    EXPECT_EQ(current, 3) << "preference 20 selects the pane";
    EXPECT_NE(FrGetChild(Page(window, 3), int32_t(kInvBagCellBase + 19)), HFrame(0)) << "pane 3 shows bag 10";
    FrDestroy(window);
    // A kept page that is locked now opens nothing of its own.
    PrefSetEnum(kInvAccountPrefPage, 5);
    const HFrame again = Open(1, 1);
    FrSendMsg(Pages(again), kPageCurrent, 0, &current);
    EXPECT_EQ(current, 0);
    // The player's choice of page is kept.
    CtlMsg70(FrGetChild(Pages(again), ~int32_t(1)));
    Frame();
    EXPECT_EQ(PrefGetEnum(kInvAccountPrefPage), 1u);
    FrDestroy(again);
    // The material page, past the first eight, is kept as itself.
    const HFrame materials = Open(1, 1);
    // A page's tab is the child whose id is the bitwise complement of the page id: page 1 has tab
    // -2.
    CtlMsg70(FrGetChild(Pages(materials), ~int32_t(kInvAccountMaterialPage)));
    Frame();
    EXPECT_EQ(PrefGetEnum(kInvAccountPrefPage), kInvAccountMaterialPage);
    FrDestroy(materials);
    const HFrame reopened = Open(1, 1);
    FrSendMsg(Pages(reopened), kPageCurrent, 0, &current);
    EXPECT_EQ(current, int32_t(kInvAccountMaterialPage));
}

TEST_F(InvAccount, NoPanesShowsFourteenLockedPlaceholders) {
    PrefSetEnum(kInvAccountPrefPage, 0);
    const HFrame window = Open(0, 0);
    // Ids 0 to 13 are there but locked, even without a storage bag. Id 14 is absent because Open
    // is asked for no material page.
    std::vector<int32_t> want(14, 0);
    want.push_back(-1);
    EXPECT_EQ(Tabs(window), want);
}

TEST_F(InvAccount, GoldButtonsFollowTheLimits) {
    struct Row {
        uint32_t carried, stored, deposit, withdraw;
    };
    // The rows fit a ceiling of 100000 carried and 1000000 stored. With 99999 carried and 5 stored
    // one more gold fits, so withdrawing is on; at 100000 carried it is off. A button also needs
    // gold to take: with 0 carried, depositing is off.
    const Row rows[] = {
        {0, 0, 0, 0},         {5, 0, 1, 0},          {99999, 5, 1, 1},
        {100000, 5, 1, 0},    {5, 1000000, 0, 1},    {100000, 1000000, 0, 0},
    };
    Pane(0, 20);
    for (const Row &r : rows) {
        Gold(r.carried, r.stored);
        // The gold is set before each row's new window opens, so this checks the state the buttons
        // start with, not how they follow later changes.
        const HFrame window = Open(0, 0);
        EXPECT_EQ(FrIsEnabled(FrGetChild(window, kInvAccountDeposit)), r.deposit) << r.carried << " " << r.stored;
        EXPECT_EQ(FrIsEnabled(FrGetChild(window, kInvAccountWithdraw)), r.withdraw) << r.carried << " " << r.stored;
        FrDestroy(window);
    }
}

TEST_F(InvAccount, OneGoldMovesAtOnceMoreAsksHowMuch) {
    Pane(0, 20);
    Gold(99999, 5);
    const HFrame window = Open(0, 0);
    CtlMsg70(FrGetChild(window, kInvAccountWithdraw));
    ASSERT_EQ(g_sent.size(), 1u);
    // The message carries the new totals, not the amount: 99999 + 1 carried and 5 - 1 stored.
    EXPECT_EQ(g_sent[0], (std::vector<uint32_t>{130, 100000, 4}));
    EXPECT_EQ(FrGetChild(window, kInvAccountWithdrawDialog), HFrame(0));
    // Depositing up to 99,999 asks; the dialog's amount goes as one move.
    CtlMsg70(FrGetChild(window, kInvAccountDeposit));
    const HFrame dialog = FrGetChild(window, kInvAccountDepositDialog);
    ASSERT_NE(dialog, HFrame(0));
    EXPECT_EQ(g_sent.size(), 1u);
    FrNotifyParent(dialog, kGmSplitChosen, 250, nullptr);
    ASSERT_EQ(g_sent.size(), 2u);
    // Counted from 99999 and 5 again, giving 99999 - 250 and 5 + 250: the first message was only
    // sent, and no answer has changed the client's own gold.
    EXPECT_EQ(g_sent[1], (std::vector<uint32_t>{130, 99749, 255}));
}

TEST_F(InvAccount, GoldDragsDepositAndWithdraw) {
    Pane(0, 20);
    Gold(7, 1);
    const HFrame window = Open(0, 0);
    // The character's gold dropped on the window deposits.
    uintptr_t answer = 0;
    // Drag kind 3 is the carried gold, 4 the storage gold. During the drag, accept is the address
    // the target writes its answer to; 5 means it takes the drop.
    const FrDragMsg carried{0, 0, 3, nullptr, reinterpret_cast<uintptr_t>(&answer), 0, 0};
    Send(window, kFrMsgDragOver, carried);
    EXPECT_EQ(answer, 5u);
    Send(window, kFrMsgDrop, carried);
    EXPECT_NE(FrGetChild(window, kInvAccountDepositDialog), HFrame(0));
    // The storage gold dropped where it was taken withdraws its one gold;
    // dropped where it was refused, nothing.
    const HFrame gold = FrGetChild(window, kInvAccountGold);
    // When the gold control reports the end of its drag, accept holds the target's answer itself,
    // 0 or 5, not an address.
    FrDragMsg refused{0, 0, 4, nullptr, 0, 0, 0};
    FrNotifyParent(gold, 6, reinterpret_cast<uintptr_t>(&refused), nullptr);
    EXPECT_TRUE(g_sent.empty());
    FrDragMsg taken{0, 0, 4, nullptr, 5, 0, 0};
    FrNotifyParent(gold, 6, reinterpret_cast<uintptr_t>(&taken), nullptr);
    ASSERT_EQ(g_sent.size(), 1u);
    // 7 + 1 carried and 1 - 1 stored, sent without a dialog.
    EXPECT_EQ(g_sent[0], (std::vector<uint32_t>{130, 8, 0}));
}

TEST_F(InvAccount, TabsTakeItemsIntoTheirPanes) {
    // The first chapter and one bought pane unlock two, pages 0 and 1; page 2 has a bag but stays
    // locked.
    AcctCliRecvFeature(100, 1, 0);
    for (uint32_t i = 0; i < 3; ++i)
        Pane(i, 20);
    ASSERT_EQ(ItCliInvBagCreate(kOwn, kItCliBagFive, 5, 705, 41, 0), 1u);
    for (const auto &[id, kind] : {std::pair{601u, 3u}, {602u, 41u}}) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 11, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        // The kind sits above the low 8 bits of the code word. Kind 3 lies within the material
        // bag's 41 cells counted from 0, and kind 41 is the first value past them; the material
        // page takes 601 and refuses 602. The length 2 includes the end code.
        const uint32_t codes[] = {(592u << 20) | (kind << 8), kItCliCodeEnd};
        ItCliItemSetDetails(item, 0, 5, TextEncodeId(70000 + id), codes, 2);
    }
    PrefSetEnum(kInvAccountPrefPage, 0);
    const HFrame window = Open(1, 0);
    const auto tab = [&](int32_t page) { return FrGetChild(Pages(window), ~page); };
    const auto over = [&](int32_t page, uint32_t kind, uint32_t item) {
        // Starts at 0, so a target that writes nothing counts as refusing.
        uintptr_t answer = 0;
        Send(tab(page), kFrMsgDragOver,
             {0, 0, kind, reinterpret_cast<const void *>(uintptr_t(item)), reinterpret_cast<uintptr_t>(&answer), 0, 0});
        return answer;
    };
    EXPECT_TRUE(FrHasTip(tab(1)));
    // Items only; the material page refuses what is no material, a locked
    // pane everything.
    EXPECT_EQ(over(1, kInvDragItem, 601), 5u);
    EXPECT_EQ(over(1, 3, 601), 0u);
    EXPECT_EQ(over(14, kInvDragItem, 601), 5u);
    EXPECT_EQ(over(14, kInvDragItem, 602), 0u);
    EXPECT_EQ(over(2, kInvDragItem, 601), 0u) << "pane 2 is locked";
    // A split drop opens the pane first and moves a part into bag 8.
    Send(tab(1), kFrMsgDrop, {0, 0, kInvDragItem, reinterpret_cast<const void *>(uintptr_t(601)), 0, 0x4, 0});
    int32_t current = -1;
    FrSendMsg(Pages(window), kPageCurrent, 0, &current);
    // Checked before another frame runs: the pane changes during the drop itself, while the move
    // may take some frames more.
    EXPECT_EQ(current, 1);
    ASSERT_TRUE(FramesUntil([] { return !g_moves.empty(); }));
    EXPECT_EQ(g_moves[0][0], 601u);
    EXPECT_EQ(g_moves[0][1], 8u);
    EXPECT_EQ(g_moves[0][3], 1u);
    // A drag held over a tab opens its pane.
    FrSendInternal(&FrLookup(tab(14))->msg, kFrMsgDropTarget, 1, nullptr);
    ASSERT_TRUE(FramesUntil([&] {
        FrSendMsg(Pages(window), kPageCurrent, 0, &current);
        return current == 14;
    }));
}

}  // namespace inv_account_test
