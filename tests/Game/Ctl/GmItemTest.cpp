// The item functions over the item and character clients: what each use,
// move and unequip sends on the character channel (the records as the
// send seam sees them, fields widened to words), for the own character,
// an activated hero and an agent that is neither.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliInt.h"
#include "Client/It/ItCliScope.h"
#include "Client/Msg/CharMsg.h"
#include "Game/Ctl/GmCtlClientFixture.h"
#include "Game/Ctl/GmItemApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

using Records = std::vector<std::vector<uint32_t>>;

constexpr uint32_t kOwnAgent = 10, kOwnInventory = 10;
constexpr uint32_t kHeroId = 5, kHeroAgent = 60, kHeroInventory = 61;
constexpr uint32_t kStranger = 77;
// Carried bags 0 and 1 (bag 1 given by a container), the equipment bags.
constexpr uint32_t kBag0 = 200, kBag1 = 201, kOwnEquipment = 300, kHeroEquipment = 301;
// Items: a stack of 5 in bag 0, a plain container in bag 0, the container
// of bag 1, a sword worn in slot 0, the hero's helmet in slot 3.
constexpr uint32_t kStack = 21, kLooseBag = 22, kBagOne = 23, kSword = 24, kHelmet = 25, kInBagOne = 26;
constexpr uint32_t kContainerType = 3;

Records *g_sent = nullptr;

class GmItemTest : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The character client's slot before the scope makes the context.
        ChCliModuleRegister();
        items = std::make_unique<ItCliScope>();
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        g_sent = &sent;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent->push_back(words);
        });
        Own();
        Inventories();
    }
    void TearDown() override {
        CharMsgSetSendProbeForTest(nullptr);
        g_sent = nullptr;
        items.reset();
        g_chFake = nullptr;
        UiSkinFixture::TearDown();
    }

    void Own() {
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, 4), nullptr);
        const uint32_t values[7] = {10};
        HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
        HeroActivate(kHeroId, kHeroAgent, kHeroInventory, 0);
    }
    static void Make(uint32_t id, uint32_t type, uint32_t quantity) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, quantity, u"", nullptr, 0);
    }
    void Inventories() {
        ASSERT_EQ(ItCliInvCreate(kOwnInventory, 0), 1u);
        ASSERT_EQ(ItCliInvCreate(kHeroInventory, 1), 1u);
        Make(kStack, 0, 5);
        Make(kLooseBag, kContainerType, 1);
        Make(kBagOne, kContainerType, 1);
        Make(kSword, 0, 1);
        Make(kHelmet, 0, 1);
        Make(kInBagOne, 0, 1);
        ASSERT_EQ(ItCliInvBagCreate(kOwnInventory, 1, 0, kBag0, 10, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwnInventory, 1, 1, kBag1, 5, kBagOne), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwnInventory, 2, 0, kOwnEquipment, 9, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kHeroInventory, 2, 0, kHeroEquipment, 9, 0), 1u);
        ASSERT_EQ(ItCliInvPlace(kOwnInventory, kStack, kBag0, 0), 1u);
        ASSERT_EQ(ItCliInvPlace(kOwnInventory, kLooseBag, kBag0, 1), 1u);
        ASSERT_EQ(ItCliInvPlace(kOwnInventory, kSword, kOwnEquipment, 0), 1u);
        ASSERT_EQ(ItCliInvPlace(kHeroInventory, kHelmet, kHeroEquipment, 3), 1u);
    }
    Records Sent() {
        Records out;
        out.swap(sent);
        return out;
    }

    std::unique_ptr<ItCliScope> items;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    Records sent;
};

TEST_F(GmItemTest, AnItemIsUsedOnTheCharacterOrAHeroAndOnNobodyElse) {
    ASSERT_EQ(GmItemGetAgentInventory(kHeroAgent), kHeroInventory);
    GmItemUseOnAgent(kSword, kOwnAgent);
    GmItemUseOnAgent(kHelmet, kHeroAgent);
    EXPECT_EQ(Sent(), (Records{{54, kSword}, {55, kHeroAgent, kHelmet}}));
    GmItemUseOnAgent(kSword, kStranger);
    GmItemUseOnAgent(0, kOwnAgent);
    GmItemUseOnAgent(kSword, 0);
    EXPECT_TRUE(Sent().empty()) << "a stranger, no item, no agent";
}

TEST_F(GmItemTest, UnequippingGoesThroughTheWearersOwnMessageWithTheBagsId) {
    GmItemUnequip(kOwnAgent, 0, 0, 4);
    GmItemUnequip(kHeroAgent, 3, 1, 2);
    GmItemUnequip(kOwnAgent, 0, -1, 0);
    GmItemUnequip(kOwnAgent, 0, 9, 0);
    EXPECT_EQ(Sent(), (Records{{85, 0, kBag0, 4}, {86, kHeroAgent, 3, kBag1, 2}, {85, 0, 0, 0}, {85, 0, 0, 0}}))
        << "-1 and a bag that does not exist give bag id 0";
    GmItemUnequip(kStranger, 0, 0, 0);
    GmItemUnequip(0, 0, 0, 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmItemTest, AMoveTakesTheWayItsItemNeeds) {
    ASSERT_EQ(ItCliInvPlace(kOwnInventory, kInBagOne, kBag1, 0), 1u);
    struct Case {
        const char *what;
        uint32_t item, count;
        int32_t bag;
        uint32_t slot, result;
        Records sent;
    } const cases[] = {
        {"a whole stack", kStack, 5, 1, 3, 0, {{120, kStack, kBag1, 3}}},
        {"part of a stack", kStack, 2, 1, 3, 0, {{123, kStack, 2, kBag1, 3}}},
        {"a stack to the first bag with room", kStack, 5, -1, 2, 0, {{120, kStack, kBag0, 2}}},
        {"a container giving no bag", kLooseBag, 1, 1, 4, 0, {{120, kLooseBag, kBag1, 4}}},
        {"a bag still holding an item", kBagOne, 1, 0, 5, 1, {}},
        {"the character's sword", kSword, 1, 0, 6, 0, {{85, 0, kBag0, 6}}},
        {"the hero's helmet", kHelmet, 1, 1, 1, 0, {{86, kHeroAgent, 3, kBag1, 1}}},
        // What windows pass after the server changed the item: refused.
        {"more than the stack", kStack, 6, 1, 3, 0, {}},
        {"a count of 0", kStack, 0, 1, 3, 0, {}},
        {"an item nobody knows", 99, 1, 1, 3, 0, {}},
        {"item 0", 0, 1, 1, 3, 0, {}},
        {"a bag index past 20", kStack, 5, 21, 0, 0, {}},
        {"a bag index below -1", kStack, 5, -2, 0, 0, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GmItemMoveToBag(c.item, c.count, c.bag, c.slot), c.result) << c.what;
        EXPECT_EQ(Sent(), c.sent) << c.what;
    }
}

TEST_F(GmItemTest, AnEmptyBagLeavesTheBagBarForItsPlaceAndAWornItemOfAStrangerStays) {
    // Bag 1 empty: its container goes into bag 0 at slot 7 (sent plus one).
    EXPECT_EQ(GmItemMoveToBag(kBagOne, 1, 0, 7), 0u);
    EXPECT_EQ(GmItemMoveToBag(kBagOne, 1, -1, 7), 0u);
    EXPECT_EQ(Sent(), (Records{{131, kBagOne, kBag0, 8}})) << "no bag in particular moves nothing";
    // The hero leaves the party: its helmet has no wearer to take it off.
    HeroDeactivate(kHeroAgent);
    EXPECT_EQ(GmItemMoveToBag(kHelmet, 1, 0, 0), 0u);
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
