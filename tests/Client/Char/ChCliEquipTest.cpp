// Equipment slots and what they show on the avatars, bundles in the held
// slot, costume auras, the agent value list and the notices that only the
// controlled agent's messages pass.
#include <gtest/gtest.h>

#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliNoticeScope.h"
#include "Const/ConstApi.h"

namespace {

using Words = std::vector<uint32_t>;

Words Equipment(const ChCliCharacter *c) {
    return Words(c->equipment, c->equipment + kChEquipmentSlots);
}

TEST(ChCliEquip, NineIdsFillTheSlotsInOrderThroughTheAvatarSlotMap) {
    ChNoticeScope scope;
    ChCliCharacter *c = scope.Spawn(40, kCharKeyPlayer + 6);
    ASSERT_NE(c, nullptr);
    AvClearCallsForTest();
    ChCliOnMsg6e(40, 101, 102, 103, 104, 105, 106, 107, 108, 109);
    EXPECT_EQ(Equipment(c), (Words{101, 102, 103, 104, 105, 106, 107, 108, 109}));
    EXPECT_EQ(ChNoticeScope::TakeAv(),
              ChStrings({"AvCharEquip(40,0,101)", "AvCharEquip(40,1,102)", "AvCharEquip(40,2,103)",
                         "AvCharEquip(40,5,104)", "AvCharEquip(40,3,105)", "AvCharEquip(40,6,106)",
                         "AvCharEquip(40,4,107)", "AvCharEquip(40,7,108)", "AvCharEquip(40,8,109)"}));
    ChCliOnMsg6d(40, 0, 202);
    EXPECT_EQ(c->equipment[0], 0u);
    EXPECT_EQ(c->equipment[1], 202u);
    EXPECT_EQ(ChNoticeScope::TakeAv(), ChStrings({"AvCharUnequip(40,0,0)", "AvCharEquip(40,1,202)"}));
    EXPECT_TRUE(scope.ui.Rows().empty());
}

TEST(ChCliEquip, SlotsChangeWithoutAnAvatarAndOtherAgentsAreIgnored) {
    ChNoticeScope scope;
    ChCliCharacter *c = scope.Spawn(41, kCharKeyNpc + 99);  // no definition: no avatar
    ASSERT_NE(c, nullptr);
    AvClearCallsForTest();
    ChCliOnMsg6e(41, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    ChCliOnMsg6f(41, 4, 0);
    EXPECT_EQ(Equipment(c), (Words{1, 2, 3, 4, 0, 6, 7, 8, 9}));
    ChCliOnMsg6f(999, 0, 5);  // not a character
    EXPECT_TRUE(ChNoticeScope::TakeAv().empty());
    EXPECT_TRUE(scope.ui.Rows().empty());
}

TEST(ChCliEquip, HeldBundlesAreTakenAndDroppedOnChangeOnly) {
    ChNoticeScope scope;
    scope.SetItems({ChNoticeScope::Item(500, 6), ChNoticeScope::Item(501, 6), ChNoticeScope::Item(502, 2)});
    ASSERT_NE(scope.Spawn(40, kCharKeyPlayer + 6), nullptr);
    struct Step {
        uint32_t slot, item;
        ChNoticeUis ui;
    };
    const Step steps[] = {
        {0, 500, {{UI_MSG_BUNDLE_TAKEN, {40, 500}}}},
        {0, 501, {{UI_MSG_BUNDLE_TAKEN, {40, 501}}}},  // bundle for bundle: the new one only
        {0, 501, {}},                                  // the item it holds
        {0, 502, {{UI_MSG_BUNDLE_DROPPED, {40}}}},
        {0, 0, {}},                                    // not a bundle
        {1, 500, {}},                                  // not the held slot
        {0, 500, {{UI_MSG_BUNDLE_TAKEN, {40, 500}}}},
        {0, 0, {{UI_MSG_BUNDLE_DROPPED, {40}}}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "slot " << s.slot << " item " << s.item);
        ChCliOnMsg6f(40, s.slot, s.item);
        EXPECT_EQ(scope.TakeUi(), s.ui);
    }
}

TEST(ChCliEquip, CostumeAurasFollowTheCostumeSlots) {
    // A row of each costume table that carries an aura, found by its key.
    auto costume2 = [] {
        for (uint32_t row = 1; row <= kConstCostume2Rows; ++row) {
            const uint32_t key = ConstCostume2Get(row, 0);
            if (key && ConstCostume2Find(key, 0) == row && ConstCostume2GetAura(row) < kConstAuraCount)
                return row;
        }
        return 0u;
    };
    auto costume = [] {
        for (uint32_t row = 1; row <= kConstCostumeRows; ++row) {
            const uint32_t key = ConstCostumeGetPart(row, 3, 0);
            if (key && ConstCostumeFind(key, 0) == row && ConstCostumeGetAura(row) < kConstAuraCount)
                return row;
        }
        return 0u;
    };
    const uint32_t row8 = costume2(), row7 = costume();
    if (row8 == 0 || row7 == 0)
        GTEST_SKIP() << "the costume tables carry no keyed row with an aura yet";
    const uint32_t aura8 = ConstCostume2GetAura(row8), aura7 = ConstCostumeGetAura(row7);

    ChNoticeScope scope;
    scope.SetItems({ChNoticeScope::Item(600, 0, ConstCostume2Get(row8, 0)),
                    ChNoticeScope::Item(601, 0, ConstCostumeGetPart(row7, 3, 0)), ChNoticeScope::Item(602, 0, 1)});
    ASSERT_NE(scope.Spawn(40, kCharKeyPlayer + 6), nullptr);
    AvClearCallsForTest();
    auto on = [](uint32_t aura, uint32_t state) {
        return "AvCharSetAura(40," + std::to_string(aura) + "," + std::to_string(state) + ")";
    };

    ChCliOnMsg6f(40, 8, 600);
    EXPECT_EQ(ChNoticeScope::TakeAv(), (std::vector<std::string>{on(aura8, 1), "AvCharEquip(40,8,600)"}));
    EXPECT_EQ(scope.preloads, Words{ConstGetAura(aura8)->modelFile});
    ChCliOnMsg6f(40, 8, 602);  // no costume: the old aura goes, none comes
    EXPECT_EQ(ChNoticeScope::TakeAv(), (std::vector<std::string>{on(aura8, 0), "AvCharEquip(40,8,602)"}));

    ChCliOnMsg6f(40, 7, 601);
    ChCliOnMsg6f(40, 7, 0);
    EXPECT_EQ(ChNoticeScope::TakeAv(), (std::vector<std::string>{on(aura7, 1), "AvCharEquip(40,7,601)", on(aura7, 0),
                                                                  "AvCharUnequip(40,7,0)"}));
    // Slot 5 is avatar slot 6: no costume there.
    ChCliOnMsg6f(40, 5, 600);
    EXPECT_EQ(ChNoticeScope::TakeAv(), ChStrings({"AvCharEquip(40,6,600)"}));
}

TEST(ChCliEquip, AgentValueListKeepsOneEntryAnAgent) {
    ChNoticeScope scope;
    ChCliOnMsg94(40, 1);
    ChCliOnMsg94(40, 2);
    ChCliOnMsg94(41, 7);
    ASSERT_EQ(scope.context->agentValues.count, 2u);
    EXPECT_EQ(scope.context->agentValues[0].agentId, 40u);
    EXPECT_EQ(ChCliAgentValueGet(40), 2u);
    EXPECT_EQ(ChCliAgentValueGet(41), 7u);
    EXPECT_EQ(ChCliAgentValueGet(42), 0u);
    EXPECT_EQ(scope.TakeUi(), (ChNoticeUis{{UI_MSG_AGENT_VALUE, {40, 1}},
                                           {UI_MSG_AGENT_VALUE, {40, 2}},
                                           {UI_MSG_AGENT_VALUE, {41, 7}}}));
    ChCliAgentValueRemove(40);
    EXPECT_EQ(ChCliAgentValueGet(40), 0u);
    EXPECT_EQ(ChCliAgentValueGet(41), 7u);
}

TEST(ChCliEquip, NpcEffectAndLookNoticesFollowTheControlledAgent) {
    ChNoticeScope scope;
    // No controlled agent yet: agent 0 is no one's.
    ChCliOnMsg5c(0, 50, 3);
    ChCliOnMsgbf(0);
    ChCliCharacter *own = scope.SpawnOwn();
    ASSERT_NE(own, nullptr);
    scope.context->controlled = own;
    AvClearCallsForTest();
    ChCliOnMsg5c(40, 50, 3);
    ChCliOnMsg5c(10, 50, 3);
    ChCliOnMsgbf(40);
    ChCliOnMsgbf(10);
    EXPECT_EQ(ChNoticeScope::TakeAv(),
              ChStrings({"AvCharSetNpcEffect(50,3,0)", "AvCharRefreshLook(40,0,0)", "AvCharRefreshLook(10,0,0)"}));
    EXPECT_EQ(scope.TakeUi(), (ChNoticeUis{{UI_MSG_CONTROLLED_LOOK, {10}}}));
}

TEST(ChCliEquip, ActionsAndSoundsReachCharacterAvatars) {
    ChNoticeScope scope;
    ASSERT_NE(scope.Spawn(40, kCharKeyPlayer + 6), nullptr);
    AvClearCallsForTest();
    const AgentPosition point{10.0f, 20.0f, 1, 0};
    ChCliOnMsga5(40, &point, 1, 2, 3, 0);
    ChCliOnMsga8(40, 5, 6);
    ChCliOnMsga8(999, 5, 6);  // no such agent: nothing
    ChCliOnMsgaa(40, 0x10203);
    EXPECT_EQ(ChNoticeScope::TakeAv(), ChStrings({"AvCharQueueActionAt(40,1,2)", "AvCharQueueAction(40,12,5)",
                                                  "AvCharPlaySound(40,66051,4)"}));
}

}  // namespace
