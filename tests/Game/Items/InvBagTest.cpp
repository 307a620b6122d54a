// The bag grid and the trash over the item client's own bags: the grid's
// columns, start column and rows; cells kept current from the item
// client's messages; the cells' double clicks and drops turned into uses,
// equips and moves; the trash's answers and its confirmed destruction.
#include <cstring>
#include <vector>

#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Trade/TrdCliApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace inv_bag_test {

constexpr uint32_t kOwner = 10, kBackpack = 800, kPouch = 802;

TEST(InvBagGrid, ColumnsStartAndRowsFollowTheBagsBefore) {
    struct Row {
        uint32_t cells, before;
        float width;
        uint32_t style;
        InvBagGrid grid;
        FrSize size;
    };
    // A column takes 41 and the sides 6: width 300 holds 7 columns, 293 wide, since 8 would need
    // 334, while width 100 still gives 5 columns, 211 wide. A row takes 50, plus 6 when the bag is
    // not joined: 20 cells make 4 rows, 206 high. No rows measure 1.
    const Row rows[] = {
        {20, 0, 0, 0, {5, 0, 4}, {211, 206}},
        {0, 0, 0, 0, {5, 0, 0}, {211, 1}},
        {12, 0, 300, kInvBagWide, {7, 0, 2}, {293, 106}},
        {12, 0, 100, kInvBagWide, {5, 0, 3}, {211, 156}},
        // Seven columns, ten cells before: column 3, four cells on the
        // previous bag's last row.
        {10, 10, 300, kInvBagWide | kInvBagJoined, {7, 3, 1}, {293, 50}},
        // Every cell fits the start row: one unit high.
        {4, 10, 300, kInvBagWide | kInvBagJoined, {7, 3, 0}, {293, 1}},
        {5, 10, 0, kInvBagJoined, {5, 0, 1}, {211, 50}},
    };
    for (const Row &r : rows) {
        const InvBagGrid g = InvBagGridFor(r.cells, r.before, r.width, r.style);
        EXPECT_EQ(g.columns, r.grid.columns) << r.cells << " " << r.before;
        EXPECT_EQ(g.start, r.grid.start) << r.cells << " " << r.before;
        EXPECT_EQ(g.rows, r.grid.rows) << r.cells << " " << r.before;
        const FrSize s = InvBagGridMeasure(g, r.style);
        EXPECT_FLOAT_EQ(s.w, r.size.w) << r.cells << " " << r.before;
        EXPECT_FLOAT_EQ(s.h, r.size.h) << r.cells << " " << r.before;
    }
    // The joined bag's first four cells lie one row above its top, in line
    // with the last row of the bag before; the fifth starts its own row.
    const InvBagGrid joined = InvBagGridFor(10, 10, 300, kInvBagWide | kInvBagJoined);
    // The 50 passed in is the bag's height, and y runs upwards, so cell 0 at y = 52 lies above the
    // top. Ten cells before it in 7 columns leave it at column 3, x = 127.
    const FrPoint first = InvBagGridCell(joined, kInvBagWide | kInvBagJoined, 50, 0);
    const FrPoint fifth = InvBagGridCell(joined, kInvBagWide | kInvBagJoined, 50, 4);
    EXPECT_FLOAT_EQ(first.x, 4 + 41 * 3);
    EXPECT_FLOAT_EQ(first.y, 50 + 50 - 48);
    EXPECT_FLOAT_EQ(fifth.x, 4);
    EXPECT_FLOAT_EQ(fifth.y, 50 - 48);
    // Cell 6 in five columns is column 1 of row 1. The 4 is a top margin that the joined bag
    // lacks: y = 206 - 4 - 50 - 48 = 104.
    const FrPoint plain = InvBagGridCell(InvBagGridFor(20, 0, 0, 0), 0, 206, 6);
    EXPECT_FLOAT_EQ(plain.x, 4 + 41);
    EXPECT_FLOAT_EQ(plain.y, 206 - 4 - 50 - 48);
}

std::vector<std::vector<uint32_t>> g_sent;
std::vector<std::vector<uint32_t>> g_posts;
std::vector<uint32_t> g_notes;
// The agent WindowProc names when the bag asks which one is shown; SetUp puts it back to 0.
uint32_t g_shownAgent = 0;

uintptr_t WindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        // The bag's and the bag bar's codes to their parent: 6 and 7.
        if (n->code == kInvBagNotifyDragEnd || n->code == kInvBagNotifyResized)
            g_notes.push_back(n->code);
    }
    if (msg->id == UI_MSG_INVENTORY_SHOWN_AGENT) {
        uint32_t *agent = UiArg<UI_MSG_INVENTORY_SHOWN_AGENT>(value);
        // The same word serves as question and reply, so the value that came in is recorded before
        // this overwrites it.
        g_posts.push_back({msg->id, *agent});
        *agent = g_shownAgent;
    }
    if (msg->id == UI_MSG_ITEM_EQUIP) {
        const uint32_t *w = UiArg<UI_MSG_ITEM_EQUIP>(value);
        g_posts.push_back({msg->id, w[0], w[1]});
    }
    if (msg->id == UI_MSG_ITEM_MOVE) {
        const uint32_t *w = UiArg<UI_MSG_ITEM_MOVE>(value);
        // Item, bag place, slot and split flag, in that order.
        g_posts.push_back({msg->id, w[0], w[1], w[2], w[3]});
    }
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

class InvBag : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        TrdCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kBackpack, 20, 0), 1u);
        g_sent.clear();
        g_posts.clear();
        g_notes.clear();
        g_shownAgent = 0;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        parent = MakeParent(WindowProc);
        for (const uint32_t code : {uint32_t(UI_MSG_INVENTORY_SHOWN_AGENT), uint32_t(UI_MSG_ITEM_EQUIP),
                                    uint32_t(UI_MSG_ITEM_MOVE)})
            FrRegisterMsg(parent, code);
        // Takes the first type with an equipment slot; 9 is treated as the answer for a type
        // without one. Types 3, 8 and 10 are passed over. The member starts at 0 in each test,
        // because GoogleTest builds a new fixture object for each.
        for (uint32_t type = 1; type < 46 && !wearable; ++type)
            if (ItCliItemTypeGetEquipSlot(type) != 9 && type != 3 && type != 10 && type != 8)
                wearable = type;
        ASSERT_NE(wearable, 0u);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // Creates the item, gives it its quantity and then places it; bag is the bag's id, such as
    // 800, not its place.
    static void Item(uint32_t id, uint32_t type, uint32_t slot, uint32_t quantity = 1, uint32_t flags = 0,
                     uint32_t bag = kBackpack) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, flags, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, quantity, TextEncodeId(70000 + id), nullptr, 0);
        ASSERT_EQ(ItCliInvPlace(kOwner, id, bag, slot), 1u);
    }
    // Stores the handle that Cell, CellItem and Notify use, so it has to be called before them.
    // 211 by 206 is the measure of 20 cells in five columns.
    HFrame Bag(uint32_t index) {
        bag = FrCreate(parent, kInvBagNoPanel, 3, InvBagProc, index, nullptr);
        return Place(bag, {0, 0}, {211, 206});
    }
    HFrame Cell(uint32_t i) const { return FrGetChild(bag, int32_t(i + kInvBagCellBase)); }
    uint32_t CellItem(uint32_t i) const {
        uint32_t item = 0;
        FrSendMsg(Cell(i), kGmItemImageIndex, 0, &item);
        return item;
    }
    // Plays a cell's notification to its parent, the bag grid, without mouse input.
    void Notify(uint32_t cell, uint32_t code, uintptr_t data) { FrNotifyParent(Cell(cell), code, data, nullptr); }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> out;
        for (const auto &w : g_sent)
            out.push_back(w.empty() ? 0 : w[0]);
        return out;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0, bag = 0;
    uint32_t wearable = 0;
};

TEST_F(InvBag, CellsFollowTheItemClientsMessages) {
    Item(500, 2, 0);
    Item(501, 2, 7);
    Bag(0);
    ASSERT_NE(Cell(19), 0u);
    EXPECT_EQ(Cell(20), 0u);
    EXPECT_EQ(CellItem(0), 500u);
    EXPECT_EQ(CellItem(7), 501u);
    EXPECT_EQ(CellItem(1), 0u);
    // A move inside the bag as the item client announces it.
    ASSERT_EQ(ItCliInvMove(kOwner, 501, kBackpack, 3), 1u);
    Frame();
    EXPECT_EQ(CellItem(3), 501u);
    EXPECT_EQ(CellItem(7), 0u);
    // A cell outside the bag is ignored.
    const uint32_t outside[4] = {kOwner, 500, 0, 40};
    // Slot 40 lies beyond the 20 cells; item 500 must stay where it was.
    FrPostUi<UI_MSG_ITEM_PLACED>(outside);
    EXPECT_EQ(CellItem(0), 500u);
    // The bag's place exchanged with another: the grid goes.
    const uint32_t swapped[3] = {kOwner, 1, 0};
    // Places 1 and 0 are exchanged and the grid shows place 0, so it ends and the handle in bag
    // goes stale. TearDown destroys just the parent.
    FrPostUi<UI_MSG_ITEM_BAGS_SWAPPED>(swapped);
    Frame();
    EXPECT_FALSE(FrIsValid(bag));
}

TEST_F(InvBag, DoubleClicksUseEquipOrPlaceTheBag) {
    constexpr uint32_t kArmour = 510, kContainer = 511, kUsed = 512, kPlain = 513;
    Item(kArmour, wearable, 0);
    Item(kContainer, 3, 1);
    Item(kUsed, 9, 2, 1, 0x1000000);
    uint32_t plain = 0;
    // Looks for a type that a double click does nothing with: no equipment slot, and none of the
    // numbers listed, which include type 3 and type 9 used above.
    for (uint32_t type = 1; type < 46 && !plain; ++type)
        if (ItCliItemTypeGetEquipSlot(type) == 9 && type != 3 && type != 8 && type != 9 && type != 10 && type != 21 &&
            type != 29 && type != 31 && type != 33 && type != 34 && type != 43)
            plain = type;
    ASSERT_NE(plain, 0u);
    Item(kPlain, plain, 3);
    Bag(0);
    g_shownAgent = 77;
    for (uint32_t cell = 0; cell < 4; ++cell)
        Notify(cell, kInvNotifyDouble, 0);
    // The equipment page names the agent it shows; the equip goes to it.
    ASSERT_EQ(g_posts.size(), 2u);
    EXPECT_EQ(g_posts[0], (std::vector<uint32_t>{UI_MSG_INVENTORY_SHOWN_AGENT, 0}));
    EXPECT_EQ(g_posts[1], (std::vector<uint32_t>{UI_MSG_ITEM_EQUIP, kArmour, 77}));
    // The armour went to the parent as a request; the container sends 113 and the used item 132,
    // in cell order. The plain item in cell 3 adds nothing to either list.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{113, 132}));
}

TEST_F(InvBag, DropsAskTheGameViewToMoveWithASplitOnlyForStacks) {
    Item(520, 2, 0, 5);
    Item(521, 2, 1, 1);
    Bag(0);
    // Both places ask for a split; the move keeps it for the stack of 5 and clears it for the
    // single item.
    const InvSlotPlace stack{520, 1}, single{521, 1};
    Notify(6, kInvNotifyPlace, reinterpret_cast<uintptr_t>(&stack));
    Notify(7, kInvNotifyPlace, reinterpret_cast<uintptr_t>(&single));
    // No cell is named here, so the move goes out with 255 in place of a slot.
    FrSendMsg(bag, kInvBagMsgPut, UiWord<kInvBagMsgPut>(&stack), nullptr);
    Notify(2, kInvNotifyDragEnd, 0);
    EXPECT_EQ(g_posts, (std::vector<std::vector<uint32_t>>{{UI_MSG_ITEM_MOVE, 520, 0, 6, 1},
                                                            {UI_MSG_ITEM_MOVE, 521, 0, 7, 0},
                                                            {UI_MSG_ITEM_MOVE, 520, 0, 255, 1}}));
    EXPECT_EQ(g_notes, (std::vector<uint32_t>{kInvBagNotifyDragEnd}));
}

TEST_F(InvBag, ABagTheItemClientLacksShowsNoCells) {
    Bag(3);
    EXPECT_EQ(Cell(0), 0u);
    FrSize size{};
    // The result is written through the record's pointer into size, which starts at zero, so the
    // height of 1 comes from the grid: it is the measure of a bag without rows.
    const FrMeasureRecord m{300, 300, &size};
    FrSendInternal(&FrLookup(bag)->msg, kFrMsgMeasure, reinterpret_cast<uintptr_t>(&m), nullptr);
    EXPECT_FLOAT_EQ(size.h, 1);
}

TEST_F(InvBag, TheTrashDestroysAfterTheConfirmationAndOnlyEmptyContainers) {
    Item(530, 2, 0);
    Item(531, 3, 1);
    Item(533, 2, 2);
    const HFrame trash = Place(FrCreate(parent, 0, 4, InvTrashProc, 0, nullptr), {300, 0}, {32, 32});
    // Plays a whole drag: it asks first and drops the same record if the answer is not 0. It
    // returns the trash's answer, which is 4 for yes.
    const auto query = [&](uint32_t kind, uint32_t item) {
        uintptr_t accept = 0;
        const FrDragMsg d{0, 0, kind, reinterpret_cast<const void *>(uintptr_t(item)),
                          reinterpret_cast<uintptr_t>(&accept), 0, 0};
        FrSendInternal(&FrLookup(trash)->msg, kFrMsgDragOver, reinterpret_cast<uintptr_t>(&d), nullptr);
        if (accept)
            FrSendInternal(&FrLookup(trash)->msg, kFrMsgDrop, reinterpret_cast<uintptr_t>(&d), nullptr);
        return accept;
    };
    // A pouch serving as bag 1: trashed while empty, refused once it holds
    // an item.
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 1, kPouch, 5, 531), 1u);
    EXPECT_EQ(query(kInvDragSalvage, 530), 0u);
    // This one is dropped as well but not confirmed; the later drop of 530 takes its place, so the
    // one message sent names 530.
    EXPECT_EQ(query(kInvDragContainer, 531), 4u);
    Item(534, 2, 0, 1, 0, kPouch);
    EXPECT_EQ(query(kInvDragContainer, 531), 0u);
    EXPECT_EQ(query(kInvDragItem, 530), 4u);
    const HFrame box = FrGetChild(trash, kInvTrashConfirm);
    ASSERT_NE(box, 0u);
    // Notification 10 from the box is the confirmation that lets the trash send.
    FrNotifyParent(box, 10, 0, nullptr);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{111}));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][1], 530u);
    // Confirmed after the item left: nothing is sent.
    EXPECT_EQ(query(kInvDragItem, 533), 4u);
    // The item goes between the drop and the confirmation, so the trash cannot rely on what it
    // found at the drop.
    ItCliItemDestroy(ItCliItemFind(533));
    FrNotifyParent(FrGetChild(trash, kInvTrashConfirm), 10, 0, nullptr);
    EXPECT_EQ(g_sent.size(), 1u);
}

TEST_F(InvBag, TheBagBarEquipsSwapsAndStoresBagsAndMovesItems) {
    constexpr uint32_t kLoose = 540, kFull = 541, kEmpty = 542, kStack = 543, kLooseToo = 544;
    Item(kLoose, 3, 0);
    Item(kFull, 3, 1);
    Item(kEmpty, 3, 2);
    Item(kStack, 2, 3, 4);
    Item(kLooseToo, 3, 4);
    // Items 541 and 542 serve as bags 1 and 2. Item 545 gives bag 1 its content, while bag 2 stays
    // empty.
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 1, kPouch, 5, kFull), 1u);
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 2, 803, 5, kEmpty), 1u);
    Item(545, 2, 0, 1, 0, kPouch);
    const HFrame bar = Place(FrCreate(parent, 0, 5, InvBagsProc, 0, nullptr), {0, 300}, {258, 52});
    ASSERT_NE(FrGetChild(bar, kInvBagsTrash), 0u);
    const auto drop = [&](uint32_t place, uint32_t item, uint32_t split) {
        const InvSlotPlace p{item, split};
        FrNotifyParent(FrGetChild(bar, int32_t(place)), kInvNotifyPlace, reinterpret_cast<uintptr_t>(&p), nullptr);
    };
    drop(3, kLoose, 0);      // a container into an empty place: equipped there
    drop(1, kLooseToo, 1);   // onto a place with a bag: into that bag
    drop(2, kFull, 0);       // a bag with items onto another bag: swapped
    drop(1, kEmpty, 0);      // an empty bag onto another bag: stored in it
    drop(4, kStack, 1);      // an item: into that bag, split as asked
    FrNotifyParent(FrGetChild(bar, 2), kInvNotifyClick, 0, nullptr);
    FrNotifyParent(FrGetChild(bar, 4), kInvNotifyHover, 0, nullptr);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{113, 122, 131}));
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(g_sent[0][1], kLoose);
    // Place 3 goes out as 4 in the equip message, while the swap names places 1 and 2 as they are.
    EXPECT_EQ(g_sent[0][2], 4u);
    EXPECT_EQ(std::vector<uint32_t>(g_sent[1].begin() + 1, g_sent[1].end()), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(g_sent[2][1], kEmpty);
    // The requests change nothing in the client's own bags here, so each drop meets the
    // arrangement set up above: after the swap request, place 1 still holds the pouch, and that is
    // where 542 is sent.
    EXPECT_EQ(g_sent[2][2], kPouch);
    // The drop of 544 asked for a split, but it is a single item, so its flag is 0. No bag 4 was
    // created in this test; the move is posted to the parent all the same.
    EXPECT_EQ(g_posts, (std::vector<std::vector<uint32_t>>{{UI_MSG_ITEM_MOVE, kLooseToo, 1, 255, 0},
                                                            {UI_MSG_ITEM_MOVE, kStack, 4, 255, 1}}));
    // WindowProc compares with the grid's two codes; the bar's codes are noted too because they
    // have the same values, 6 and 7.
    EXPECT_EQ(g_notes, (std::vector<uint32_t>{kInvBagsNotifyOpen, kInvBagsNotifyHoverOpen}));
}

}  // namespace inv_bag_test
