// The equipment page over the item and character clients: the own
// character's places filled from its equipment bag; an equip drop asked of
// the game view once, and never for the item the place already holds; a
// hero shown without the own character's children, its armour places not
// taking equips while its weapon places do.
#include <cstring>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Trade/TrdCliApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace inv_equipment_test {

// Item calls use the owner and bag ids, while the page is told which agent to show, so the agent
// ids are kept distinct from the owner id.
constexpr uint32_t kOwner = 10, kBackpack = 800, kEquipment = 801, kOwnAgent = 50, kOwnPlayer = 3;
constexpr uint32_t kHeroId = 5, kHeroAgent = 60, kHeroInventory = 61;

std::vector<std::vector<uint32_t>> g_posts;

// Keeps the item and agent words of each equip request in g_posts. Every message, recorded or not,
// still goes on to FrDefProc.
uintptr_t WindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_ITEM_EQUIP) {
        const uint32_t *w = UiArg<UI_MSG_ITEM_EQUIP>(value);
        g_posts.push_back({w[0], w[1]});
    }
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

class InvEquipment : public UiSkinFixture {
protected:
    // ASSERT macros return only from the function they stand in, so a failure in the base SetUp
    // has to be checked for here before the context is made.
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
        // The fake world and the function table are members, and the client holds pointers to
        // them, so they have to outlive the frames that use them.
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, kOwnPlayer), nullptr);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kBackpack, 20, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagEquipment, 0, kEquipment, 9, 0), 1u);
        // g_posts is global and outlives a test, so it is emptied before the window that fills it
        // exists.
        g_posts.clear();
        parent = MakeParent(WindowProc);
        FrRegisterMsg(parent, UI_MSG_ITEM_EQUIP);
    }
    // The parent goes first and one more frame runs while the property context and the fake world
    // are still in place. The context is then unset before it is destroyed. The null checks cover
    // a SetUp that stopped early.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_chFake = nullptr;
        UiSkinFixture::TearDown();
    }
    // Returns the lowest type from 1 to 45 that the item client maps to the place, passing over
    // type 3. 0 means none was found.
    static uint32_t TypeForSlot(uint32_t slot) {
        for (uint32_t type = 1; type < 46; ++type)
            if (ItCliItemTypeGetEquipSlot(type) == slot && type != 3)
                return type;
        return 0;
    }
    // Makes one item and stores it in a bag. A failed assertion here leaves only this helper, and
    // the calling test runs on.
    static void Item(uint32_t id, uint32_t type, uint32_t bag, uint32_t slot) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
        ASSERT_EQ(ItCliInvPlace(kOwner, id, bag, slot), 1u);
    }
    // Sets page, which Child, PlaceItem and Query depend on, so it has to be called before them.
    // The page gets its agent afterwards through kInvEquipMsgAgent.
    HFrame Page() {
        page = FrCreate(parent, 0, 7, InvEquipmentProc, 0, nullptr);
        return Place(page, {0, 0}, {256, 256});
    }
    HFrame Child(uint32_t id) const { return FrGetChild(page, int32_t(id)); }
    // Place n is the child kInvEquipFirstPlace + n. The image writes its item id through the out
    // pointer, so 0 is what an empty place reads as.
    uint32_t PlaceItem(uint32_t slot) const {
        uint32_t item = 0;
        FrSendMsg(Child(kInvEquipFirstPlace + slot), kGmItemImageIndex, 0, &item);
        return item;
    }
    // Hands a drag-over record straight to the place's frame, without a pointer or a real drag.
    // The answer is written through the address in the record; accept starts at 0, which reads as
    // a refusal.
    uintptr_t Query(uint32_t slot, uint32_t item) {
        uintptr_t accept = 0;
        const FrDragMsg d{0, 0, kInvDragItem, reinterpret_cast<const void *>(uintptr_t(item)),
                          reinterpret_cast<uintptr_t>(&accept), 0, 0};
        FrSendInternal(&FrLookup(Child(kInvEquipFirstPlace + slot))->msg, kFrMsgDragOver,
                       reinterpret_cast<uintptr_t>(&d), nullptr);
        return accept;
    }

    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame parent = 0, page = 0;
};

TEST_F(InvEquipment, TheOwnCharactersPlacesEquipOnceAndNeverTheSameItem) {
    const uint32_t chestType = TypeForSlot(2), weaponType = TypeForSlot(0);
    ASSERT_NE(chestType, 0u);
    ASSERT_NE(weaponType, 0u);
    // Both items are stored before the page exists, so the places are filled from what the bag
    // already holds and not from item messages.
    Item(500, chestType, kEquipment, 2);
    Item(501, chestType, kBackpack, 0);
    Page();
    FrSendMsg(page, kInvEquipMsgAgent, kOwnAgent, nullptr);
    Frame();
    EXPECT_EQ(PlaceItem(2), 500u);
    EXPECT_EQ(PlaceItem(0), 0u);
    EXPECT_TRUE(FrIsVisible(Child(kInvEquipGold)));
    EXPECT_TRUE(FrIsVisible(Child(kInvEquipFirstPlace + 7)));
    EXPECT_TRUE(FrIsVisible(Child(kInvEquipVisCape + 1)));
    // A guild without an emblem: no cape switch.
    EXPECT_FALSE(FrIsVisible(Child(kInvEquipVisCape)));
    // The equipment page names the agent it shows.
    uint32_t shown = 0;
    // The message carries the address of shown and the page writes its agent there; a 0 left over
    // would mean nobody answered.
    FrPostUi<UI_MSG_INVENTORY_SHOWN_AGENT>(&shown);
    EXPECT_EQ(shown, kOwnAgent);
    FrNotifyParent(Child(kInvEquipFirstPlace + 2), kInvNotifyEquip, 501, nullptr);
    // Item 501 lies in the backpack, so the first notification asks for {501, 50}. Item 500 is
    // already in place 2, so this one adds nothing and a single post remains.
    FrNotifyParent(Child(kInvEquipFirstPlace + 2), kInvNotifyEquip, 500, nullptr);
    EXPECT_EQ(g_posts, (std::vector<std::vector<uint32_t>>{{501, kOwnAgent}}));
    EXPECT_EQ(Query(2, 501), uintptr_t(kInvAcceptEquip));
}

TEST_F(InvEquipment, AHeroShowsItsPlacesWithoutTheOwnCharactersChildren) {
    const uint32_t chestType = TypeForSlot(2), weaponType = TypeForSlot(0);
    // Both items stay in the own character's backpack, so the answers below differ by the agent
    // shown and not by where the items are.
    Item(510, chestType, kBackpack, 0);
    Item(511, weaponType, kBackpack, 1);
    const uint32_t values[7] = {10};
    HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
    HeroActivate(kHeroId, kHeroAgent, kHeroInventory, 0);
    Page();
    FrSendMsg(page, kInvEquipMsgAgent, kHeroAgent, nullptr);
    Frame();
    // The casts give the braced list one element type, without which the loop could not deduce it.
    for (const uint32_t id : {uint32_t(kInvEquipGold), uint32_t(kInvEquipCape), uint32_t(kInvEquipSets),
                              uint32_t(kInvEquipFirstPlace + 7), uint32_t(kInvEquipFirstPlace + 8),
                              uint32_t(kInvEquipVisCape), uint32_t(kInvEquipVisCape + 1)})
        EXPECT_FALSE(FrIsVisible(Child(id))) << id;
    EXPECT_TRUE(FrIsVisible(Child(kInvEquipDoll)));
    // The hero's armour places take no equips; its weapon places do.
    EXPECT_EQ(Query(2, 510), 0u);
    EXPECT_EQ(Query(0, 511), uintptr_t(kInvAcceptEquip));
    // The same page is switched back with no frame run in between, so visibility and drop answers
    // must change with the message itself. Item 510, refused a moment ago, is now accepted.
    FrSendMsg(page, kInvEquipMsgAgent, kOwnAgent, nullptr);
    EXPECT_TRUE(FrIsVisible(Child(kInvEquipGold)));
    EXPECT_EQ(Query(2, 510), uintptr_t(kInvAcceptEquip));
}

TEST(InvVisibility, TheCurrentChoiceIsTheFirstWhoseBitsMatch) {
    struct Row {
        uint32_t kind, flags, value;
    };
    // Bits outside the kind's own are ignored. Kind 1 looks at 0xC: 0x8 gives choice 4, while 0x3
    // has none of its bits and gives 3. Kind 4 has no choices and gives kInvVisibilityNone.
    const Row rows[] = {
        {0, 0x3, 0}, {0, 0x1, 2}, {0, 0x2, 5}, {0, 0xFC, 6},  {1, 0xC, 0}, {1, 0x8, 4},
        {1, 0x3, 3}, {2, 0x30, 1}, {2, 0x20, 4}, {3, 0x40, 2}, {3, 0x3F, 3}, {4, 0xFF, kInvVisibilityNone},
    };
    for (const Row &r : rows)
        EXPECT_EQ(InvVisibilityCurrent(r.kind, r.flags), r.value) << r.kind << " " << r.flags;
    EXPECT_EQ(InvVisibilityText(kInvVisibilityNone), 100298u);
    EXPECT_EQ(InvVisibilityIconRow(kInvVisibilityNone), -1);
    EXPECT_EQ(InvVisibilityText(5), 815u);
    EXPECT_EQ(InvVisibilityIconRow(5), 2);
}

TEST_F(InvEquipment, AChosenAppearanceSendsTheKindsBitsAndMask) {
    std::vector<std::vector<uint32_t>> sent;
    // The probe lambda captures nothing, so it reaches the local vector through this static
    // pointer. The probe is removed before the vector goes out of scope.
    static std::vector<std::vector<uint32_t>> *s_sent = nullptr;
    s_sent = &sent;
    CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
        std::vector<uint32_t> words(size / 4);
        std::memcpy(words.data(), record, words.size() * 4);
        s_sent->push_back(words);
    });
    const HFrame helm = Place(FrCreate(parent, 0, 9, InvVisibilityStatusProc, 1, nullptr), {0, 0}, {34, 24});
    const HFrame menu = FrGetChild(helm, 0);
    ASSERT_NE(menu, 0u);
    // The flags hold no helm bits: the current choice is 3.
    FrNotifyParent(menu, 7, 3, nullptr);
    // Choice 4 of kind 1 is the bits 0x8 under the mask 0xC, so this is the one message expected.
    // Choice 3 is already current and 9 sends nothing.
    FrNotifyParent(menu, 7, 4, nullptr);
    FrNotifyParent(menu, 7, 9, nullptr);
    CharMsgSetSendProbeForTest(nullptr);
    EXPECT_EQ(sent, (std::vector<std::vector<uint32_t>>{{93, 0x8, 0xC}}));
}

// The glyph values the switch's button is told, seen on their way to it.
std::vector<uint32_t> g_glyphs;
// Notes the glyph and passes the message on, so the button still receives it.
uintptr_t GlyphProbe(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kUiToggleBtnMsgGlyph)
        g_glyphs.push_back(UiArg<kUiToggleBtnMsgGlyph>(value));
    return FrDefProc(msg, value, out);
}

TEST_F(InvEquipment, ChangedPlayerFlagsShowTheKindsNewChoiceOnTheButton) {
    const HFrame helm = Place(FrCreate(parent, 0, 9, InvVisibilityStatusProc, 1, nullptr), {0, 0}, {34, 24});
    HFrame button = 0;
    FrSendMsg(FrGetChild(helm, 0), kUiDropMenuMsgButton, 0, &button);
    ASSERT_NE(button, 0u);
    FrPushProc(button, GlyphProbe, 0);
    // Cleared after the switch is built, so only glyphs caused by the posted flags count.
    g_glyphs.clear();
    // Flags of another kind leave the helm alone; the helm's bits 0x8 are
    // its choice 4, bits matching no choice of the cape show 7 there.
    ChCliGetContext()->playerFlags = 0x1;
    // The first word is the mask of changed bits, the second their values. The mask 0x3 shares no
    // bit with the helm's 0xC, so no glyph follows.
    const uint32_t cape[2] = {0x3, 0x1};
    FrPostUi<UI_MSG_PLAYER_FLAGS>(cape);
    ChCliGetContext()->playerFlags = 0x8;
    const uint32_t helmBits[2] = {0xC, 0x8};
    FrPostUi<UI_MSG_PLAYER_FLAGS>(helmBits);
    EXPECT_EQ(g_glyphs, std::vector<uint32_t>{4});
}

}  // namespace inv_equipment_test
