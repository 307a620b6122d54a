// The inventory window over the item client's carried bags, as event
// tables: opening, toggling, the bag bar's clicks and held drags, the
// bag keys with the all-bags window open, bags exchanged or removed, and
// the preference that remembers the open bag.
#include <vector>

#include "App/PrefApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Trade/TrdCliApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace inv_window_test {

constexpr uint32_t kOwner = 10, kOwnAgent = 50;

struct Note {
    uint32_t code;
    uintptr_t data;
    bool operator==(const Note &) const = default;
};
std::vector<Note> g_notes;
uint32_t g_allBagsOpen = 0;

uintptr_t ViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code == kInventoryNotifyAllOpen) {
            *static_cast<uint32_t *>(n->out) = g_allBagsOpen;
        } else if (n->code >= kInventoryNotifyOpened && n->code <= kInventoryNotifyPvpItem) {
            g_notes.push_back({n->code, n->data});
            if (n->code == kInventoryNotifyCloseAll)
                g_allBagsOpen = 0;
        }
    }
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

class InvWindow : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        MsCliModuleRegister();
        GuCliModuleRegister();
        TrdCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, 3), nullptr);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        // Bags 0 .. 4, each given by its container, 5 cells each.
        for (uint32_t b = 0; b < 5; ++b) {
            const uint32_t container = 900 + b;
            uint32_t existed = 0;
            ItCliItem *item = ItCliItemCreate({container, 1000 + b, 3, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
            ASSERT_NE(item, nullptr);
            ItCliItemSetDetails(item, 0, 1, TextEncodeId(71000 + b), nullptr, 0);
            ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, b, 800 + b, 5, container), 1u);
        }
        g_notes.clear();
        g_allBagsOpen = 0;
        PrefSetEnum(kInventoryPrefOpenBag, 0);
        view = MakeParent(ViewProc);
    }
    void TearDown() override {
        if (view)
            FrDestroy(view);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_chFake = nullptr;
        UiSkinFixture::TearDown();
    }
    HFrame Make() {
        window = FrCreate(view, 0x20, 35, InventoryProc, 0, nullptr);
        return Place(window, {0, 0}, {300, 600});
    }
    // Which grids exist, and which of them show.
    std::vector<uint32_t> Grids(bool shownOnly) const {
        std::vector<uint32_t> out;
        for (uint32_t b = 0; b < 5; ++b)
            if (const HFrame g = FrGetChild(window, int32_t(b)); g && (!shownOnly || FrIsVisible(g)))
                out.push_back(b);
        return out;
    }
    void Bar(uint32_t code, uint32_t bag) {
        FrNotifyParent(FrGetChild(window, kInventoryBagBar), code, bag, nullptr);
    }

    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame view = 0, window = 0;
};

TEST_F(InvWindow, OpeningAndTogglingKeepOneBagOpenAndRememberIt) {
    Make();
    EXPECT_TRUE(Grids(false).empty());
    FrSendMsg(window, kInventoryMsgOpen, 2, nullptr);
    EXPECT_EQ(Grids(true), std::vector<uint32_t>{2});
    EXPECT_EQ(PrefGetEnum(kInventoryPrefOpenBag), 3u);
    // A click on the open bag's place keeps it open; a toggle closes it
    // and leaves the preference as it was.
    Bar(kInvBagsNotifyOpen, 2);
    EXPECT_EQ(Grids(true), std::vector<uint32_t>{2});
    FrSendMsg(window, kInventoryMsgToggle, 2, nullptr);
    EXPECT_TRUE(Grids(false).empty());
    EXPECT_EQ(PrefGetEnum(kInventoryPrefOpenBag), 3u);
    // The open bag exchanged with another: none open.
    FrSendMsg(window, kInventoryMsgOpen, 1, nullptr);
    const uint32_t swapped[3] = {kOwner, 1, 3};
    FrPostUi<UI_MSG_ITEM_BAGS_SWAPPED>(swapped);
    EXPECT_TRUE(Grids(false).empty());
    EXPECT_EQ(g_notes, (std::vector<Note>{{kInventoryNotifyOpened, 2}, {kInventoryNotifyCloseAll, 0},
                                          {kInventoryNotifyOpened, 1}}));
    // A new window opens the bag last opened.
    FrDestroy(window);
    Make();
    EXPECT_EQ(Grids(true), std::vector<uint32_t>{1});
}

TEST_F(InvWindow, WithTheAllBagsWindowOpenOnlyKeysOpenBags) {
    g_allBagsOpen = 1;
    PrefSetEnum(kInventoryPrefOpenBag, 2);
    Make();
    // Bag 4 shows beside the all-bags window; requests and hovers are
    // ignored.
    EXPECT_EQ(Grids(true), std::vector<uint32_t>{4});
    FrSendMsg(window, kInventoryMsgOpen, 1, nullptr);
    FrSendMsg(window, kInventoryMsgToggle, 4, nullptr);
    Bar(kInvBagsNotifyHoverOpen, 2);
    EXPECT_EQ(Grids(true), std::vector<uint32_t>{4});
    // The key of bag 0 closes the all-bags window, then opens the bag.
    const FrKeyMsg key{178, 0, 0};
    FrSendInternal(&FrLookup(window)->msg, kFrMsgKeyDown, reinterpret_cast<uintptr_t>(&key), nullptr);
    EXPECT_EQ(Grids(true), std::vector<uint32_t>{0});
    EXPECT_EQ(g_allBagsOpen, 0u);
    EXPECT_EQ(g_notes.front(), (Note{kInventoryNotifyOpened, 4}));
    EXPECT_EQ(g_notes[1], (Note{kInventoryNotifyCloseAll, 0}));
}

TEST_F(InvWindow, BagsOpenedByAHeldDragStayHiddenUntilTheDragEnds) {
    Make();
    FrSendMsg(window, kInventoryMsgOpen, 0, nullptr);
    Bar(kInvBagsNotifyHoverOpen, 1);
    Bar(kInvBagsNotifyHoverOpen, 2);
    Bar(kInvBagsNotifyHoverOpen, 3);
    EXPECT_EQ(Grids(true), std::vector<uint32_t>{3});
    EXPECT_EQ(Grids(false), (std::vector<uint32_t>{0, 1, 2, 3}));
    // The drag from bag 0's cell ends: the hidden grids go.
    FrNotifyParent(FrGetChild(window, 0), kInvBagNotifyDragEnd, 0, nullptr);
    EXPECT_EQ(Grids(false), std::vector<uint32_t>{3});
}

}  // namespace inv_window_test
