// The inventory under a real X pointer (Xvfb), over the item client's
// carried bags in a test window of a windowed device, driven by xdotool: a
// slot pressed and released a little under three units away is clicked, a
// little over starts a drag; an item dragged from bag 0 and held over the
// bag bar's place of bag 1 opens that bag, and let go over its third cell
// asks the game view to move it there; a double click on a wearable in a
// bag asks the equipment page for its agent, then asks to equip it.
#include <cmath>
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
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Trade/TrdCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Hud/GmGoldApi.h"
#include "Game/Items/InvAccountApi.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"

namespace {

constexpr PrefSaveHooks kSaveHooks = {
    [] { return uint32_t(0); },
    [](uint32_t, float) {},
    [](uint32_t) {},
};
constexpr uint32_t kOwner = 10, kOwnAgent = 50;
constexpr uint32_t kItem = 500, kArmour = 501;

struct Heard {
    uint32_t code;
    std::vector<uint32_t> words;
    bool operator==(const Heard &) const = default;
};
std::vector<Heard> g_heard;

// The game view's part: the window's and the slots' notifications, and the
// UI messages the bags post.
uintptr_t ViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code == kInventoryNotifyAllOpen && n->out)
            *static_cast<uint32_t *>(n->out) = 0;
        else if (n->code >= kFrNotifyFirstControl)
            g_heard.push_back({n->code, {n->childId}});
    }
    if (msg->id == UI_MSG_ITEM_MOVE) {
        const uint32_t *w = UiArg<UI_MSG_ITEM_MOVE>(value);
        g_heard.push_back({UI_MSG_ITEM_MOVE, {w[0], w[1], w[2], w[3]}});
    }
    if (msg->id == UI_MSG_INVENTORY_SHOWN_AGENT)
        g_heard.push_back({UI_MSG_INVENTORY_SHOWN_AGENT, {*UiArg<UI_MSG_INVENTORY_SHOWN_AGENT>(value)}});
    if (msg->id == UI_MSG_ITEM_EQUIP) {
        const uint32_t *w = UiArg<UI_MSG_ITEM_EQUIP>(value);
        g_heard.push_back({UI_MSG_ITEM_EQUIP, {w[0], w[1]}});
    }
    return FrDefProc(msg, value, out);
}

// The roster selects the own character.
uintptr_t RosterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 70 && out) {
        *static_cast<uint32_t *>(out) = kOwnAgent;
        return 1;
    }
    return FrDefProc(msg, value, out);
}
constexpr InvServices kServices = {nullptr, nullptr, nullptr, RosterProc, nullptr, nullptr};

class InvX11 : public GmX11PointerTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 10; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        RandomRegister();
        TimeRegister();
        ItCliModuleRegister();
        ChCliModuleRegister();
        MsCliModuleRegister();
        GuCliModuleRegister();
        TrdCliModuleRegister();
        AcctCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, 3), nullptr);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        for (uint32_t b = 0; b < 2; ++b) {
            const uint32_t container = 900 + b;
            Item(container, 3, 0, 0);
            ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, b, 800 + b, 5, container), 1u);
        }
        for (uint32_t type = 1; type < 46 && !wearable; ++type)
            if (ItCliItemTypeGetEquipSlot(type) != 9 && type != 3 && type != 10 && type != 8)
                wearable = type;
        ASSERT_NE(wearable, 0u);
        Item(kItem, 2, 800, 0);
        Item(kArmour, wearable, 800, 1);
        InvSetServices(&kServices);
        g_heard.clear();
        view = FrCreate(0, 0, 1, ViewProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(view, &at, &whole);
        for (const uint32_t code : {uint32_t(UI_MSG_ITEM_MOVE), uint32_t(UI_MSG_INVENTORY_SHOWN_AGENT),
                                    uint32_t(UI_MSG_ITEM_EQUIP)})
            FrRegisterMsg(view, code);
        PlatSetFocus(Dx(device)->window);
    }
    void TearDown() override {
        if (view)
            FrDestroy(view);
        RenderPass();
        InvSetServices(nullptr);
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        g_chFake = nullptr;
        PrefResetForTest();
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // An item of that type in that bag's slot (bag 0: nowhere).
    static void Item(uint32_t id, uint32_t type, uint32_t bag, uint32_t slot) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
        if (bag) {
            ASSERT_EQ(ItCliInvPlace(kOwner, id, bag, slot), 1u);
        }
    }
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            Pump(30);
            RenderPass();
        }
    }
    // The inventory window with bag 0 open, its bag bar and grid on the
    // screen (what lies above them may leave it).
    void MakeWindow() {
        window = FrCreate(view, 0x20, 35, InventoryProc, 0, nullptr);
        const FrSize size{std::min(sw, 300.0f), 700};
        const FrPoint at{0, 0};
        FrSetRect(window, &at, &size);
        FrSendMsg(window, kInventoryMsgOpen, 0, nullptr);
        Settle();
        ASSERT_NE(Grid(0), 0u);
        // Lift the window so that the open grid's bottom sits a little
        // above the screen's.
        const FrPoint lifted{0, -GmTestRootRect(Grid(0)).bottom + 8};
        FrSetRect(window, &lifted, &size);
        Settle();
        ASSERT_GT(GmTestRootRect(Place(1)).top, 0) << "the bag bar is on the screen";
        ASSERT_LT(GmTestRootRect(Place(1)).top, sh);
        g_heard.clear();
    }
    HFrame Grid(uint32_t bag) const { return FrGetChild(window, int32_t(bag)); }
    HFrame Cell(uint32_t bag, uint32_t cell) const {
        return Grid(bag) ? FrGetChild(Grid(bag), int32_t(cell + kInvBagCellBase)) : 0;
    }
    HFrame Place(uint32_t bag) const { return FrGetChild(FrGetChild(window, kInventoryBagBar), int32_t(bag)); }
    // Moves from a to b in steps, the button held.
    std::string Path(FrPoint a, FrPoint b, int steps) const {
        std::string out;
        for (int i = 1; i <= steps; ++i)
            out += " sleep 0.03 " + At({a.x + (b.x - a.x) * float(i) / float(steps), a.y + (b.y - a.y) * float(i) / float(steps)});
        return out;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> out;
        for (const Heard &h : g_heard)
            out.push_back(h.code);
        return out;
    }

    CPropContext *context = nullptr, *game = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame view = 0, window = 0;
    uint32_t wearable = 0;
};

TEST_F(InvX11, UnderThreeUnitsIsAClickThreeOrMoreADrag) {
    const HFrame slot = FrCreate(view, 0, 4, InvSlotProc, 0, nullptr);
    FrSendMsg(slot, kInvSlotMsgFlags, kInvSlotAcceptItem, nullptr);
    FrSendMsg(slot, kInvSlotMsgItem, kItem, nullptr);
    const FrPoint at{sw * 0.4f, sh * 0.4f};
    const FrSize size{39, 48};
    FrSetRect(slot, &at, &size);
    Settle();
    // Whole pixels: the most that stay under three units, the fewest that
    // reach them (2 and 3 at one unit a pixel).
    const float unit = sw / 320;
    const int under = int(std::ceil(3 / unit)) - 1, over = int(std::ceil(3 / unit));
    ASSERT_GE(under, 1) << "a pixel is more than three units: no click with movement to try";
    const FrPoint c = GmTestCentre(slot);
    const std::string press = At(c) + " sleep 0.05 mousedown 1 sleep 0.05 ";
    ASSERT_TRUE(Do(press + At({c.x + float(under) * unit, c.y}) + " sleep 0.05 mouseup 1",
                   [] { return !g_heard.empty(); }));
    EXPECT_EQ(g_heard, (std::vector<Heard>{{kInvNotifyClick, {4}}}));

    // Past the double-click time, so that this press starts afresh.
    g_heard.clear();
    ASSERT_TRUE(Do("sleep 0.8 " + press + At({c.x + float(over) * unit, c.y}) + " sleep 0.05 " + At({c.x + 60, c.y}) +
                       " sleep 0.05 mouseup 1",
                   [] { return !g_heard.empty(); }));
    EXPECT_EQ(g_heard, (std::vector<Heard>{{kInvNotifyDragEnd, {4}}})) << "a drag, let go nowhere: no click";
}

TEST_F(InvX11, AnItemHeldOverTheBagBarOpensThatBagAndDropsIntoItsThirdCell) {
    MakeWindow();
    const FrPoint from = GmTestCentre(Cell(0, 0)), place = GmTestCentre(Place(1));
    ASSERT_TRUE(Do(At(from) + " sleep 0.05 mousedown 1" + Path(from, place, 6), [&] {
        return Grid(1) && FrIsVisible(Grid(1));
    })) << "half a second over bag 1's place opens it";
    EXPECT_FALSE(FrIsVisible(Grid(0))) << "the grid the drag started from is hidden, not gone";
    EXPECT_EQ(Codes(), std::vector<uint32_t>{kInventoryNotifyOpened}) << "the window told the game view";
    Settle();
    const FrPoint third = GmTestCentre(Cell(1, 2));
    g_heard.clear();
    ASSERT_TRUE(Do(Path(place, third, 4).substr(1) + " sleep 0.05 mouseup 1", [] {
        for (const Heard &h : g_heard)
            if (h.code == UI_MSG_ITEM_MOVE)
                return true;
        return false;
    }));
    bool moved = false;
    for (const Heard &h : g_heard)
        if (h.code == UI_MSG_ITEM_MOVE) {
            EXPECT_EQ(h.words, (std::vector<uint32_t>{kItem, 1, 2, 0}));
            moved = true;
        }
    EXPECT_TRUE(moved);
    // The drag ended: the hidden grid goes.
    Settle();
    EXPECT_EQ(Grid(0), 0u);
}

TEST_F(InvX11, ADoubleClickOnAWearableAsksForTheShownAgentThenEquips) {
    MakeWindow();
    g_heard.clear();
    ASSERT_TRUE(Do(At(GmTestCentre(Cell(0, 1))) + " sleep 0.05 click --repeat 2 --delay 60 1",
                   [] { return g_heard.size() >= 2; }));
    EXPECT_EQ(g_heard, (std::vector<Heard>{{UI_MSG_INVENTORY_SHOWN_AGENT, {kOwnAgent}},
                                           {UI_MSG_ITEM_EQUIP, {kArmour, kOwnAgent}}}));
}

// The storage gold dragged from the storage window's gold display and let
// go over the inventory window withdraws: the one gold that can move goes
// at once, more opens the withdraw amount dialog.
TEST_F(InvX11, StorageGoldDroppedOnTheInventoryWindowWithdraws) {
    static std::vector<std::vector<uint32_t>> sent;
    sent.clear();
    CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
        std::vector<uint32_t> words(size / 4);
        std::memcpy(words.data(), record, words.size() * 4);
        sent.push_back(words);
    });
    static constexpr InvAccountServices kAccount = {GmGoldProc, GmGoldSplitProc, GmGoldDepositLimit,
                                                    GmGoldWithdrawLimit};
    InvAccountSetServices(&kAccount);
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagStorage, 7, 807, 20, 0), 1u);
    ASSERT_EQ(ItCliInvGoldAdd(kOwner, 1, 1), 1u);
    window = FrCreate(view, 0x20, 35, InventoryProc, 0, nullptr);
    const FrPoint low{0, 0};
    const FrSize left{sw * 0.45f, sh};
    FrSetRect(window, &low, &left);
    const InvAccountParam record{0, 0, 0};
    const HFrame storage = FrCreate(view, 0x20, 36, InvAccountProc, reinterpret_cast<uintptr_t>(&record), nullptr);
    const FrPoint right{sw * 0.5f, 0};
    const FrSize half{sw * 0.5f, sh};
    FrSetRect(storage, &right, &half);
    Settle();
    const HFrame coin = FrGetChild(FrGetChild(storage, kInvAccountGold), 0);
    ASSERT_NE(coin, 0u);
    // The divider takes no drags of its own: a drop there is the window's.
    const FrPoint from = GmTestCentre(coin), to = GmTestCentre(FrGetChild(window, kInventoryDivider));
    ASSERT_GT(to.y, 0);
    ASSERT_LT(to.y, sh);
    const auto drag = [&] {
        return Do(At(from) + " sleep 0.05 mousedown 1" + Path(from, to, 6) + " sleep 0.05 mouseup 1",
                  [] { return !sent.empty(); });
    };
    ASSERT_TRUE(drag());
    EXPECT_EQ(sent, (std::vector<std::vector<uint32_t>>{{130, 1, 0}}));
    // The server's answer: the storage now holds 500, the character 1.
    ASSERT_EQ(ItCliInvGoldAdd(kOwner, 1, 499), 1u);
    ASSERT_EQ(ItCliInvGoldAdd(kOwner, 0, 1), 1u);
    sent.clear();
    Settle();
    ASSERT_TRUE(Do(At(from) + " sleep 0.05 mousedown 1" + Path(from, to, 6) + " sleep 0.05 mouseup 1",
                   [&] { return FrGetChild(storage, kInvAccountWithdrawDialog) != 0; }));
    EXPECT_TRUE(sent.empty());
    // Let go over the storage window itself, where the storage gold is
    // not taken: nothing.
    FrDestroy(FrGetChild(storage, kInvAccountWithdrawDialog));
    Settle();
    const FrPoint beside{from.x, from.y - 40};
    EXPECT_FALSE(Do(At(from) + " sleep 0.05 mousedown 1" + Path(from, beside, 3) + " sleep 0.05 mouseup 1",
                    [&] { return !sent.empty() || FrGetChild(storage, kInvAccountWithdrawDialog) != 0; }));
    InvAccountSetServices(nullptr);
    CharMsgSetSendProbeForTest(nullptr);
}

}  // namespace
