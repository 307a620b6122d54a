// Buffs on both ends and pets: the tables the server's messages build, the
// UI messages they post, and the mismatches that are logged and ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "ChCliTableScope.h"
#include "TestSupport/TestSupport.h"

namespace {

// The buff ids of one side of an agent, in enumeration order.
template <typename Entry>
std::vector<uint32_t> BuffIds(uint32_t agent, const Entry *(*next)(uint32_t, uint32_t *)) {
    // An agent whose state holds no entries gives an empty list, which the remove test below
    // relies on.
    std::vector<uint32_t> ids;
    uint32_t cursor = 0;
    // The cursor belongs to the caller and is moved on by next; a null return ends the walk.
    // Starting at 0 visits the whole side, while later tests start at 1 to go straight to the
    // second entry.
    while (const Entry *e = next(agent, &cursor))
        ids.push_back(e->buffId);
    return ids;
}
std::vector<uint32_t> TargetIds(uint32_t agent) {
    return BuffIds(agent, ChCliBuffNextTarget);
}
std::vector<uint32_t> SourceIds(uint32_t agent) {
    return BuffIds(agent, ChCliBuffNextSource);
}

TEST(Buffs, EntriesStaySortedWhateverTheAddOrder) {
    // The fixed seed makes a failing round repeat exactly. A fresh scope per round keeps one
    // round's entries from counting as duplicates in the next.
    std::mt19937 random(97);
    for (int round = 0; round < 20; ++round) {
        ChTableScope scope;
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < 40; ++i)
            ids.push_back(uint32_t(random()) % 1000 * 7 + 1);  // duplicates likely
        // Deliberately unsorted, so states have to be inserted before existing ones. The agent
        // follows from the id alone, so a repeated id returns to the same agent: id 22 gives 22 %
        // 4 = 2, which is agent 3.
        std::vector<uint32_t> agents = {5, 900, 3, 42};
        std::vector<uint32_t> unique = ids;
        std::sort(unique.begin(), unique.end());
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
        uint32_t duplicates = 0;
        for (size_t i = 0; i < ids.size(); ++i) {
            const uint32_t id = ids[i];
            const uint32_t agent = agents[id % agents.size()];
            // Looks only at ids before position i, so the first occurrence counts as new and later
            // ones as duplicates.
            const bool known = std::count(ids.begin(), ids.begin() + i, id) > 0;
            duplicates += known;
            LogCapture log;
            if (id & 1)
                ChCliOnMsg41(agent, 77, id % 300, id, id);
            else
                ChCliOnMsg42(agent, id % 300, id, id, 5000);
            // The second argument is the agent whose source side gets the entry, so the id lands
            // on both sides of the same agent and one expected list serves for both.
            ChCliOnMsg3f(agent + 1, agent, id % 300, id, id);
            // The capture spans both adds. A new id must log nothing at all, and a repeated one
            // must leave a line.
            EXPECT_EQ(log.Take().empty(), !known);
        }
        for (uint32_t agent : agents) {
            // Filtering the sorted unique ids keeps them ascending, so the comparison checks
            // order, missing entries and doubled entries at once.
            std::vector<uint32_t> expected;
            for (uint32_t id : unique)
                if (agents[id % agents.size()] == agent)
                    expected.push_back(id);
            EXPECT_EQ(TargetIds(agent), expected);
            EXPECT_EQ(SourceIds(agent), expected);
        }
        // The states themselves are sorted by agent.
        std::vector<uint32_t> stateAgents;
        for (const BuffState &s : scope.context->buffs)
            stateAgents.push_back(s.agentId);
        EXPECT_TRUE(std::is_sorted(stateAgents.begin(), stateAgents.end()));
        // Two adds a new id, none a duplicate.
        EXPECT_EQ(scope.table.ui.size(), 2 * (ids.size() - duplicates));
    }
}

TEST(Buffs, AddsRemovesAndExtensionsPostTheirMessages) {
    ChTableScope scope;
    ChTableFake &t = scope.table;
    t.now = 7000;
    ChCliOnMsg41(4, 9, 300, 11, 20);  // untimed, from agent 9
    ChCliOnMsg42(4, 301, 12, 10, 8000);
    ChCliOnMsg3f(4, 9, 302, 13, 30);   // agent 9 maintains buff 30 on agent 4
    // The untimed add carries its source agent 9 with zero duration and start. The timed add
    // carries source 0, its duration 8000 and the clock's 7000 as start. The source message leads
    // with the maintaining agent and ends with the target.
    EXPECT_EQ(t.TakeUi(), (ChUiMsgs{{UI_MSG_BUFF_TARGET_ADDED, {4, 300, 11, 20, 9, 0, 0}},
                                    {UI_MSG_BUFF_TARGET_ADDED, {4, 301, 12, 10, 0, 8000, 7000}},
                                    {UI_MSG_BUFF_SOURCE_ADDED, {9, 302, 13, 30, 4}}}));

    // A duplicate keeps the first entry and posts nothing.
    ChCliOnMsg41(4, 8, 999, 99, 20);
    // The target is agent 5 this time, yet it is still a duplicate: a source entry is identified
    // by the maintaining agent and the buff id, not by whom the buff is on.
    ChCliOnMsg3f(5, 9, 999, 99, 30);
    EXPECT_TRUE(t.TakeUi().empty());
    // Entries are sorted by buff id, so index 1 is buff 20, the one just added twice; buff 10
    // stands at index 0.
    uint32_t cursor = 1;
    const BuffTargetEntry *e = ChCliBuffNextTarget(4, &cursor);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->skillId, 300u);
    EXPECT_EQ(e->sourceAgent, 9u);

    // An extension restarts the timed buff at the message's moment; its
    // value is told, not kept.
    t.now = 9500;
    ChCliOnMsg43(4, 55, 10, 12000);
    cursor = 0;
    e = ChCliBuffNextTarget(4, &cursor);
    EXPECT_EQ(e->startTime, 9500u);
    EXPECT_EQ(e->duration, 12000u);
    EXPECT_EQ(e->value, 12u);
    // The extension message names the buff and the new value and duration, but not the agent.
    EXPECT_EQ(t.TakeUi(), (ChUiMsgs{{UI_MSG_BUFF_TARGET_EXTENDED, {10, 55, 12000}}}));

    // Removing the last buffs keeps an empty state.
    ChCliOnMsg44(4, 10);
    ChCliOnMsg44(4, 20);
    ChCliOnMsg40(9, 30);
    EXPECT_EQ(t.TakeUi(), (ChUiMsgs{{UI_MSG_BUFF_TARGET_REMOVED, {10}},
                                    {UI_MSG_BUFF_TARGET_REMOVED, {20}},
                                    {UI_MSG_BUFF_SOURCE_REMOVED, {9, 30}}}));
    // Agents 4 and 9 have one state apiece, and both outlive their last entry.
    EXPECT_EQ(scope.context->buffs.count, 2u);
    EXPECT_TRUE(TargetIds(4).empty());

    // The agent's removal takes its state.
    ChCliOnMsg41(9, 4, 1, 1, 1);
    ChCliBuffRemoveAgent(4);
    // A repeated removal finds no state and must leave agent 9's alone.
    ChCliBuffRemoveAgent(4);
    ASSERT_EQ(scope.context->buffs.count, 1u);
    EXPECT_EQ(scope.context->buffs[0].agentId, 9u);
}

TEST(Buffs, MismatchesAreLoggedAndChangeNothing) {
    ChTableScope scope;
    // Agent 4 now has a state with target entries but no source entries. That lets the cases tell
    // an agent without a state from an agent whose state lacks the buff.
    ChCliOnMsg41(4, 9, 300, 11, 20);  // a buff with a source
    ChCliOnMsg42(4, 301, 12, 10, 8000);
    scope.table.TakeUi();
    // The text serves as the expected part of the log line and as the trace that names the failing
    // case.
    struct Case {
        std::function<void()> act;
        const char *line;
    } const cases[] = {
        {[] { ChCliOnMsg40(6, 1); }, "BuffSourceRemove (agent 6, buffId 1): No BuffState exists for agent"},
        {[] { ChCliOnMsg40(4, 1); }, "BuffSourceRemove (agent 4, buffId 1): BuffId is not on agent"},
        {[] { ChCliOnMsg44(6, 10); }, "BuffTargetRemove (agent 6, buffId 10): No BuffState exists for agent"},
        {[] { ChCliOnMsg44(4, 11); }, "BuffTargetRemove (agent 4, buffId 11): BuffId is not on agent"},
        {[] { ChCliOnMsg43(6, 1, 10, 5); }, "BuffTargetExtendTimed (agent 6, buffId 10): No BuffState exists for agent"},
        {[] { ChCliOnMsg43(4, 1, 11, 5); }, "BuffTargetExtendTimed (agent 4, buffId 11): BuffId not found for agent"},
        {[] { ChCliOnMsg42(4, 7, 1, 10, 5); }, "BuffTargetAdd (agent 4, skill 7, buffId 10): BuffId exists on agent already"},
        {[] { ChCliOnMsg43(4, 1, 20, 5); }, "BuffTargetExtendTimed (agent 4, buffId 20): BuffId has source agent 9"},
    };
    // The cases share one scope, so a change slipped in by one of them would also show in those
    // that follow.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        c.act();
        EXPECT_NE(log.Take().find(c.line), std::string::npos);
        EXPECT_TRUE(scope.table.TakeUi().empty());
        EXPECT_EQ(TargetIds(4), (std::vector<uint32_t>{10, 20}));
        EXPECT_EQ(scope.context->buffs.count, 1u);  // no state made for agent 6
        // Index 1 is buff 20, which has a source and no duration. The refused extension by 5 must
        // not have given it one.
        uint32_t cursor = 1;
        EXPECT_EQ(ChCliBuffNextTarget(4, &cursor)->duration, 0u);
    }
}

TEST(Pets, AddRenameModeValueAndRemove) {
    ChTableScope scope;
    ChTableFake &t = scope.table;
    ChCliOnMsgb3(30, 10, u"Tolvaric", 1, 2, 3);
    // Added after agent 30 but with a lower id, so that the walk below shows sorting by agent id,
    // not order of arrival.
    ChCliOnMsgb3(20, 10, u"", 4, 5, 6);
    ChCliOnMsg62(30, 7);
    ChCliOnMsg63(30, 8);
    ChCliOnMsg62(99, 7);  // not a pet: silent
    ChCliOnMsg63(99, 8);
    EXPECT_EQ(t.TakeUi(), (ChUiMsgs{{UI_MSG_PET_ADDED, {30, 3}},
                                    {UI_MSG_PET_ADDED, {20, 6}},
                                    {UI_MSG_PET_AI_MODE_CHANGED, {30, 7}},
                                    {UI_MSG_PET_VALUE_CHANGED, {30, 8}}}));
    PetRecord pet;
    ASSERT_EQ(ChCliPetFind(30, &pet), 1u);
    EXPECT_EQ(AsciiOf(pet.name), "Tolvaric");
    // The add gave aiMode 3; the 7 and the 8 come from the two later messages, while owner and the
    // first two values stay as added.
    EXPECT_EQ((std::vector<uint32_t>{pet.owner, pet.valueA, pet.valueB, pet.aiMode, pet.secondValue}),
              (std::vector<uint32_t>{10, 1, 2, 7, 8}));
    uint32_t cursor = 0;
    std::vector<uint32_t> order;
    while (ChCliPetNext(&cursor, &pet))
        order.push_back(pet.agentId);
    EXPECT_EQ(order, (std::vector<uint32_t>{20, 30}));

    // A second add keeps the first record, name included.
    LogCapture log;
    ChCliOnMsgb3(30, 11, u"Vendral", 0, 0, 9);
    // The line reports the refused message's aiMode 9, not the stored 7. Take also empties the
    // capture, so the checks further down see new lines only.
    EXPECT_NE(log.Take().find("PetAdd (agent 30, aiMode 9): Pet already added"), std::string::npos);
    ChCliPetFind(30, &pet);
    EXPECT_EQ(AsciiOf(pet.name), "Tolvaric");
    EXPECT_EQ(pet.owner, 10u);

    // Renaming to empty leaves no name and still tells the windows.
    ChCliOnMsgb5(30, u"");
    ChCliPetFind(30, &pet);
    EXPECT_EQ(pet.name, nullptr);
    ChCliOnMsgb5(20, u"Vendral");
    ChCliPetFind(20, &pet);
    EXPECT_EQ(AsciiOf(pet.name), "Vendral");
    // Nothing has been taken since the first list, so this also proves that the refused second add
    // posted no message.
    EXPECT_EQ(t.TakeUi(), (ChUiMsgs{{UI_MSG_PET_NAME_CHANGED, {30}}, {UI_MSG_PET_NAME_CHANGED, {20}}}));

    ChCliOnMsgb5(99, u"x");
    ChCliOnMsgb4(99);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("PetRename (agent 99): Pet data not reported"), std::string::npos);
    EXPECT_NE(lines.find("PetRemove (agent 99): Pet not added"), std::string::npos);
    EXPECT_TRUE(t.TakeUi().empty());

    // Removal by message and by the agent's going; a non-pet goes silently.
    ChCliOnMsgb4(30);
    ChCliPetRemoveAgent(20);
    ChCliPetRemoveAgent(99);
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(t.TakeUi(), (ChUiMsgs{{UI_MSG_PET_REMOVED, {30}}, {UI_MSG_PET_REMOVED, {20}}}));
    // The record still held agent 20 from the earlier lookup, so the 0 below shows that a failed
    // find clears the caller's record.
    EXPECT_EQ(ChCliPetFind(20, &pet), 0u);
    EXPECT_EQ(pet.agentId, 0u);
}

}  // namespace
