// The character client's context: its slot, the tables indexed by server
// ids, the morale table and the list operations the tables share.
#include <gtest/gtest.h>

#include "Client/Char/ChCliFakeWorld.h"
#include "TestSupport/TestSupport.h"

namespace {

TEST(ChCliContext, EveryContextGetsOneAndReleasesWhatItHolds) {
    // Records with owned names, nested lists, characters with timers and
    // morale entries all go with the context (the sanitizer sees leaks).
    ChCliScope scope;
    EXPECT_EQ(PropGet(kChCliPropSlot), scope.context);
    PlayerRecord *player = ChCliPlayerTouch(scope.context, 3);
    player->rawName = StrDupW(u"Tolvaric");
    player->members = new CArray<uint32_t>(64);
    ArrayPush(player->members, 9u);
    scope.AddNpc(1, 0);
    scope.context->npcs[1].name = StrDupW(u"Vendral");
    ArrayPush(&scope.context->blocks, ChCliBlockEntry{1, MEM_ALLOC(16, 0), 2});
    ChCliMoraleTableFindOrAdd(scope.context, 5)->value = 3;
    ChCliTextAssign(&scope.context->ownNameOverride, u"Vendral");
    ChCliTextAssign(&ChCliIndexedTouch(&scope.context->agents, 8)->name, u"");
    ChCliTextAssign(&ChCliSortedFindOrInsert(&scope.context->objectives, 3)->text, u"Tolvaric");
    ChCliTextAssign(&ChCliIndexedTouch(&scope.context->damage, 0)->text, u"Orun");
    ChCliBitSetSet(&scope.context->locationBits[4], 100);
    ChCliBitSetSet(&scope.context->serverBits, 7);
    EXPECT_EQ(scope.context->mapViewPosition[0], kChCliNoCoordinate);
    EXPECT_EQ(scope.context->lastStopPosition[1], kChCliNoCoordinate);
    ChCliCharacter *own = scope.SpawnOwn();
    ChCliCharacterSetAutoFace(own, 1);
    EXPECT_TRUE(scope.fake.timerArmed);
}

TEST(ChCliContext, PlayerTableGrowsWithZeroedRecordsOnTouch) {
    ChCliScope scope;
    EXPECT_EQ(ChCliPlayerFind(scope.context, 0), nullptr);
    PlayerRecord *p5 = ChCliPlayerTouch(scope.context, 5);
    ASSERT_NE(p5, nullptr);
    p5->agentId = 44;
    EXPECT_EQ(scope.context->players.count, 6u);
    for (uint32_t n = 0; n < 5; ++n) {
        const PlayerRecord *p = ChCliPlayerFind(scope.context, n);
        EXPECT_EQ(p->agentId, 0u);
        EXPECT_EQ(p->rawName, nullptr);
        EXPECT_EQ(p->appearance[kChCliPlayerAppearanceWord], 0u);
    }
    EXPECT_EQ(ChCliPlayerTouch(scope.context, 2), ChCliPlayerFind(scope.context, 2));
    EXPECT_EQ(ChCliPlayerFind(scope.context, 5)->agentId, 44u);
    EXPECT_EQ(ChCliPlayerFind(scope.context, 6), nullptr);
}

TEST(ChCliContext, VitalsGrowWithInitialisedRecordsAndFlagsReachNewCharacters) {
    ChCliScope scope;
    ChCliAgentVitals *v = ChCliVitalsTouch(scope.context, 300);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(scope.context->vitals.count, 301u);
    for (uint32_t id : {0u, 150u, 300u}) {
        const ChCliAgentVitals &r = scope.context->vitals[id];
        EXPECT_EQ(r.flags, 0u);
        for (const CharPool &p : r.pools) {
            EXPECT_EQ(p.value, 1.0f);
            EXPECT_EQ(p.max, 1.0f);
            EXPECT_EQ(p.rate, 0.0f);
            EXPECT_EQ(p.time, 0u);
        }
    }
    v->flags = 0x110;
    EXPECT_EQ(scope.Spawn(300, kCharKeyPlayer + 1)->agentFlags, 0x110u);
    EXPECT_EQ(scope.Spawn(301, kCharKeyPlayer + 2)->agentFlags, 0u);  // past the array
}

TEST(ChCliContext, HostileIdsAreLoggedAndDroppedWithoutGrowth) {
    ChCliScope scope;
    struct Case {
        const char *operation;
        uint32_t id;
        bool kept;
    } cases[] = {
        {"ChCliVitalsTouch", 0xFFFFFFF0u, false},
        {"ChCliVitalsTouch", kChCliMaxTableIndex, false},
        {"ChCliVitalsTouch", kChCliMaxTableIndex - 1, true},
        {"ChCliPlayerTouch", 0xFFFFFFF0u, false},
        {"ChCliPlayerTouch", kChCliMaxTableIndex, false},
    };
    for (const Case &c : cases) {
        LogCapture log;
        const bool isVitals = std::string(c.operation) == "ChCliVitalsTouch";
        const void *got = isVitals ? static_cast<const void *>(ChCliVitalsTouch(scope.context, c.id))
                                   : static_cast<const void *>(ChCliPlayerTouch(scope.context, c.id));
        EXPECT_EQ(got != nullptr, c.kept) << c.operation << " " << c.id;
        const std::string lines = log.Take();
        EXPECT_EQ(lines.find(c.operation) != std::string::npos, !c.kept) << lines;
        if (!c.kept) {
            EXPECT_NE(lines.find(std::to_string(c.id)), std::string::npos) << lines;
        }
        ChCliListClear(&scope.context->vitals);
    }
    EXPECT_EQ(scope.context->players.count, 0u);
    EXPECT_EQ(ChCliCharacterFromAgent(0xFFFFFFF0u), nullptr);
    EXPECT_EQ(scope.context->byAgent.count, 0u);
}

TEST(ChCliContext, MoraleTableKeepsOneValuePerAgentUntilCleared) {
    ChCliScope scope;
    EXPECT_EQ(ChCliMoraleTableGet(scope.context, 8), 0u);
    for (uint32_t id = 1; id <= 100; ++id)
        ChCliMoraleTableFindOrAdd(scope.context, id)->value = id * 3;
    EXPECT_EQ(ChCliMoraleTableFindOrAdd(scope.context, 8), ChCliMoraleTableFindOrAdd(scope.context, 8));
    EXPECT_EQ(ChCliMoraleTableGet(scope.context, 8), 24u);
    EXPECT_EQ(ChCliMoraleTableGet(scope.context, 100), 300u);
    EXPECT_EQ(ChCliMoraleTableGet(scope.context, 101), 0u);
    ChCliMoraleTableClear(scope.context);
    EXPECT_EQ(ChCliMoraleTableGet(scope.context, 8), 0u);
    EXPECT_TRUE(ListIsEmpty(&scope.context->morale.all));
}

TEST(ChCliList, SortedInsertionCopyAndRemovalKeepOwnedBlocksWithTheirRecords) {
    CArray<PlayerRecord> table;
    ChCliListInit(&table, 3);
    // Keys 7, 3, 9, 3 leave 3, 7, 9; the second 3 finds the first.
    for (uint32_t key : {7u, 3u, 9u, 3u}) {
        const uint32_t at = ChCliListLowerBound(&table, key);
        if (at < table.count && table[at].agentId == key)
            continue;
        PlayerRecord *r = ChCliListInsert(&table, at);
        r->agentId = key;
        r->rawName = StrDupW(key == 7 ? u"seven" : u"other");
    }
    ASSERT_EQ(table.count, 3u);
    EXPECT_EQ(table[0].agentId, 3u);
    EXPECT_EQ(table[1].agentId, 7u);
    EXPECT_EQ(table[2].agentId, 9u);
    EXPECT_EQ(AsciiOf(table[1].rawName), "seven");
    EXPECT_EQ(ChCliListLowerBound(&table, 10), 3u);
    EXPECT_EQ(ChCliListLowerBound(&table, 4), 1u);
    ChCliListRemove(&table, 0);
    EXPECT_EQ(AsciiOf(table[0].rawName), "seven");
    EXPECT_EQ(table.count, 2u);

    CArray<uint32_t> words, copy;
    for (uint32_t w : {5u, 6u, 7u})
        ArrayPush(&words, w);
    ChCliListCopy(&copy, &words);
    EXPECT_EQ(copy.count, 3u);
    EXPECT_EQ(copy.capacity, 3u);
    EXPECT_EQ(copy[2], 7u);
    EXPECT_ASSERTS(ChCliListCopy(&copy, &copy));

    ChCliListClear(&table);
    EXPECT_EQ(table.count, 0u);
    EXPECT_EQ(table.capacity, 0u);
}

}  // namespace
