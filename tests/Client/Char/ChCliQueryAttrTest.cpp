// The windows' entry points over attributes, professions, heroes, pets,
// effects, morale and damage: what a miss answers, what a hit reads, which
// commands tell the server what, and that the program's sends carry those
// fields onto the wire.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ChCliTableScope.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"
#include "Client/Char/ChCliApi.h"
#include "GamePeerCharTable.h"
#include "TestSupport/TestSupport.h"

namespace {

// Checks the windows' look-ups and commands against a context that each test fills for itself.
// QueryAttrScope swaps the world's post hook for QueryAttrRecordUi, which flattens a broadcast
// into plain values, while sent messages gather in the scope's table. Tests fill the context
// through the modules' own functions or by direct writes, then ask the entry points. The last test
// leaves the fake aside: it sends through the real world onto a keyed connection and decodes the
// bytes with the test server's layouts.
constexpr uint32_t kQaAgent = 30;

// The hero module posts the pool record by reference: recorded as its hero
// id and flag word; the rest as the table scope records them.
void QueryAttrRecordUi(uint32_t code, uintptr_t data) {
    // The data points at the live pool record, so its values are copied at the moment of the post.
    // Releasing hero 9 is therefore recorded as {9, 1}, whatever happens to the record later.
    if (code == UI_MSG_HERO_DISABLED) {
        const auto *hero = reinterpret_cast<const HeroRecord *>(data);
        g_chTableFake->ui.push_back({code, {hero->heroId, hero->flags}});
        return;
    }
    // Both are recorded by code alone, so an expected list can name them without fields.
    if (code == UI_MSG_PROFESSIONS_CHANGED || code == UI_MSG_PROFESSION_BITS_CHANGED) {
        g_chTableFake->ui.push_back({code, {}});
        return;
    }
    UiMsgRecorder::PostToCurrent(code, data);
}

class QueryAttrScope : public ChTableScope {
public:
    QueryAttrScope() {
        // The base scope has already set up a world; copying it first keeps its other hooks, and
        // only the post hook is replaced. The context stores a pointer to the copy, which is why
        // the copy is a member and not a local.
        m_world = *context->world;
        m_world.postUi = QueryAttrRecordUi;
        context->world = &m_world;
    }
    HeroRecord *AddPoolHero(uint32_t heroId, uint32_t flags) {
        // The pointer returned leads into the sorted table and goes stale with the next insert:
        // once hero 4 joins hero 9, index 0 holds hero 4.
        HeroRecord *hero = ChCliSortedFindOrInsert(&context->heroPool, heroId);
        hero->flags = flags;
        return hero;
    }
    void AddActiveHero(uint32_t agentId, uint32_t heroId) {
        // Active heroes are keyed by agent id and carry the hero id as a value, whereas the pool
        // is keyed by hero id.
        ChCliSortedFindOrInsert(&context->heroesActive, agentId)->heroId = heroId;
    }

private:
    ChCliWorld m_world{};
};

// Every look-up that may miss answers its stated miss on an empty context.
TEST(ChCliQueryAttr, MissesAnswerElevenNullOrZero) {
    QueryAttrScope scope;
    // One cursor serves all the enumerations here. It must still read 0 at the end, so a miss may
    // not move it.
    uint32_t cursor = 0;
    EXPECT_EQ(ChCliAgentGetPrimaryProfession(kQaAgent), 11u);
    EXPECT_EQ(ChCliAgentGetSecondaryProfession(kQaAgent), 11u);
    EXPECT_EQ(ChCliAgentGetProfessionWord(kQaAgent), 0u);
    EXPECT_EQ(ChCliHeroEnumActive(&cursor), nullptr);
    EXPECT_EQ(ChCliHeroEnumPool(&cursor), nullptr);
    EXPECT_EQ(ChCliHeroGetActiveCount(), 0u);
    EXPECT_EQ(ChCliHeroGetPoolCount(), 0u);
    EXPECT_EQ(ChCliHeroGetData(5), nullptr);
    EXPECT_EQ(ChCliHeroGetByAgent(kQaAgent), nullptr);
    // The same 0 is what a pool hero with flag word 0 answers, so this call alone cannot tell an
    // unknown hero from an unflagged one.
    EXPECT_EQ(ChCliHeroTestFlag(5), 0u);
    EXPECT_EQ(ChCliPetEnum(&cursor), 0u);
    EXPECT_EQ(ChCliBuffEnum(kQaAgent, &cursor), nullptr);
    EXPECT_EQ(ChCliEffectEnum(kQaAgent, &cursor), nullptr);
    EXPECT_EQ(ChCliAgentGetMorale(kQaAgent), 0u);
    EXPECT_EQ(ChCliObserverGetGroups(), 0u);
    EXPECT_EQ(ChCliGetStatSixtyFourAgent(), 0u);
    EXPECT_EQ(cursor, 0u);
    // Starts at 7 so that the zeros must have been written by the call and not merely left in
    // place.
    float pair[2] = {7.0f, 7.0f};
    ChCliControlledGetPair(pair);
    EXPECT_EQ(pair[0], 0.0f);
    EXPECT_EQ(pair[1], 0.0f);
}

TEST(ChCliQueryAttr, HitsReadTheModulesRecords) {
    QueryAttrScope scope;
    ChCliContext *ctx = scope.context;
    ChCliProfessionSet(kQaAgent, 3, 5, 0);
    OnProfessionSecondaryBits(kQaAgent, 0x24);
    EXPECT_EQ(ChCliAgentGetPrimaryProfession(kQaAgent), 3u);
    EXPECT_EQ(ChCliAgentGetSecondaryProfession(kQaAgent), 5u);
    EXPECT_EQ(ChCliAgentGetProfessionWord(kQaAgent), 0x24u);

    // Added as 41, then 40, and read back as 40, 41: the order is by pet id and not by arrival.
    // The second pet also shows that a null name is accepted.
    PetAdd(41, kQaAgent, u"Tolvaric", 1, 2, 0);
    PetAdd(40, kQaAgent, nullptr, 1, 2, 0);
    std::vector<uint32_t> pets;
    uint32_t cursor = 0;
    for (uint32_t pet; (pet = ChCliPetEnum(&cursor)) != 0;)
        pets.push_back(pet);
    EXPECT_EQ(pets, (std::vector<uint32_t>{40, 41}));

    // The buff list is what the agent maintains, the effect list what lies on it.
    BuffSourceAdd(50, kQaAgent, 700, 1, 9);
    // The agent is the second argument above but the first here. With skill 700 in one list and
    // 800 in the other, an enumeration that reads the wrong list shows at once.
    BuffTargetAdd(kQaAgent, 51, 800, 1, 10);
    // The cursor still stands where the pet walk ended, so it goes back to 0 before another list
    // is read.
    cursor = 0;
    const BuffSourceEntry *buff = ChCliBuffEnum(kQaAgent, &cursor);
    ASSERT_NE(buff, nullptr);
    EXPECT_EQ(buff->skillId, 700u);
    EXPECT_EQ(ChCliBuffEnum(kQaAgent, &cursor), nullptr);
    cursor = 0;
    const BuffTargetEntry *effect = ChCliEffectEnum(kQaAgent, &cursor);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->skillId, 800u);

    // 0xFFFFFFF6 is 2^32 - 10. The look-up hands the word back unsigned and unchanged, so a caller
    // that wants -10 has to read it as signed.
    ChCliMoraleTableFindOrAdd(ctx, kQaAgent)->value = 0xFFFFFFF6u;  // -10 as the server sends it
    EXPECT_EQ(ChCliAgentGetMorale(kQaAgent), 0xFFFFFFF6u);
    ctx->stat64Agent = 77;
    EXPECT_EQ(ChCliGetStatSixtyFourAgent(), 77u);

    // Without a controlled character the pair reads 0, 0, as the test of the misses shows, so one
    // has to exist before its heading is set.
    scope.Control();
    ChCliCharacterSetHeading(ctx->controlled, 0.6f, -0.8f);
    float pair[2];
    ChCliControlledGetPair(pair);
    // Exact comparison works because the two floats come back just as they were given.
    EXPECT_EQ(pair[0], 0.6f);
    EXPECT_EQ(pair[1], -0.8f);
}

// The enumeration ends with a zeroed entry, not the last one left in place.
TEST(ChCliQueryAttr, DamageEnumerationEndsWithZeros) {
    QueryAttrScope scope;
    for (uint32_t value : {120u, 35u}) {
        ArrayPush(&scope.context->damage, ChCliDamageEntry{value, nullptr});
        // The text is assigned through the stored element, not through the temporary that was
        // pushed. The pointer is fetched anew in each round because a push may move the array.
        ChCliDamageEntry *entry = &ArrayBack(&scope.context->damage);
        ChCliTextAssign(&entry->text, value == 120 ? u"Vendral" : u"Tolvaric");
    }
    uint32_t cursor = 0;
    ChCliDamageInfo entry{};
    ASSERT_EQ(ChCliDamageEnum(&cursor, &entry), 1u);
    EXPECT_EQ(std::u16string(entry.text), u"Vendral");
    EXPECT_EQ(entry.value, 120u);
    ASSERT_EQ(ChCliDamageEnum(&cursor, &entry), 1u);
    EXPECT_EQ(std::u16string(entry.text), u"Tolvaric");
    EXPECT_EQ(entry.value, 35u);
    // Before this call the entry holds "Tolvaric" and 35, so the zeros below can only come from
    // the call that found nothing.
    EXPECT_EQ(ChCliDamageEnum(&cursor, &entry), 0u);
    EXPECT_EQ(entry.text, nullptr);
    EXPECT_EQ(entry.value, 0u);
    // Two hits moved the cursor to 2 and the miss left it there.
    EXPECT_EQ(cursor, 2u);
}

TEST(ChCliQueryAttr, HeroTablesAreReadByTheirKeys) {
    QueryAttrScope scope;
    // Both tables are filled in descending key order, 9 before 4 and 200 before 150, so that the
    // ascending lists below prove the sorting.
    scope.AddPoolHero(9, 1);
    scope.AddPoolHero(4, 0);
    scope.AddActiveHero(200, 9);
    scope.AddActiveHero(150, 4);
    EXPECT_EQ(ChCliHeroGetPoolCount(), 2u);
    EXPECT_EQ(ChCliHeroGetActiveCount(), 2u);
    std::vector<uint32_t> pool, active;
    uint32_t cursor = 0;
    while (const HeroRecord *hero = ChCliHeroEnumPool(&cursor))
        pool.push_back(hero->heroId);
    cursor = 0;
    while (const ActiveHero *hero = ChCliHeroEnumActive(&cursor))
        active.push_back(hero->agentId);
    EXPECT_EQ(pool, (std::vector<uint32_t>{4, 9}));
    EXPECT_EQ(active, (std::vector<uint32_t>{150, 200}));
    ASSERT_NE(ChCliHeroGetByAgent(200), nullptr);
    EXPECT_EQ(ChCliHeroGetByAgent(200)->heroId, 9u);
    EXPECT_EQ(ChCliHeroTestFlag(9), 1u);
    EXPECT_EQ(ChCliHeroTestFlag(4), 0u);
    // Compares addresses: the caller gets the table's own record and not a copy. Hero 4 sits at
    // index 0 because its id is the lowest.
    EXPECT_EQ(ChCliHeroGetData(4), &scope.context->heroPool[0]);
}

// An activated hero is named by the hero table, before its NPC definition;
// a hero id that names no hero leaves the definition's name.
TEST(ChCliQueryAttr, AnActivatedHeroIsNamedByTheHeroTable) {
    QueryAttrScope scope;
    scope.AddNpc(2, 0);
    ChCliTextAssign(&scope.context->npcs[2].name, u"Vendral");
    // All four agents share one NPC definition and differ only in their active hero entry: hero 5,
    // hero 0, the first id past the hero table, and no entry at all.
    for (AgentId agent : {20u, 21u, 22u, 23u})
        scope.Spawn(agent, kCharKeyNpc + 2);
    scope.AddActiveHero(20, 5);
    scope.AddActiveHero(21, 0);
    scope.AddActiveHero(22, kConstHeroCount);
    EXPECT_EQ(std::u16string(ChCliAgentGetName(20)), std::u16string(TextEncodeId(ConstGetHero(5)->nameId)));
    for (AgentId agent : {21u, 22u, 23u})
        EXPECT_EQ(std::u16string(ChCliAgentGetName(agent)), u"Vendral") << agent;
}

// One command: the instance type it runs in, what it returns (-1: nothing
// returned), what it sends and posts.
struct QueryAttrCommand {
    const char *what;
    uint32_t instanceType;
    // Kept as a function and run later, because the command needs the context of the scope that
    // its case creates.
    std::function<uint32_t()> act;
    uint32_t result;
    std::vector<ChSent> sent;
    ChUiMsgs posts;
};

TEST(ChCliQueryAttr, CommandsSendTheirMessagesOnlyWhereAllowed) {
    // All bits set, so it cannot be mistaken for the 0, 1 or 2 that the hero commands return.
    constexpr uint32_t kNoResult = 0xFFFFFFFFu;
    // Gives a command without a result the signature of the others. The function is captured by
    // value because the wrapper is used after this call has returned.
    const auto none = [](std::function<void()> f) {
        return [f] {
            f();
            return kNoResult;
        };
    };
    // In the four hero add and kick rows the result equals the instance type, and the message goes
    // out only for type 0. Message 92 carries the slot plus one, so slot 2 is sent as 3, while a
    // release sends 0.
    const QueryAttrCommand cases[] = {
        {"hero add in an outpost", 0, [] { return ChCliHeroAdd(7); }, 0, {{35, {7}}}, {}},
        {"hero add on instance type 1", 1, [] { return ChCliHeroAdd(7); }, 1, {}, {}},
        {"hero kick of hero 38", 0, [] { return ChCliHeroKick(38); }, 0, {{36, {38}}}, {}},
        {"hero kick on instance type 2", 2, [] { return ChCliHeroKick(3); }, 2, {}, {}},
        {"mercenary released in an outpost", 0, none([] { ChCliMercenaryRelease(9); }), kNoResult,
         {{36, {9}}, {92, {9, 0}}}, {{UI_MSG_HERO_DISABLED, {9, 1}}}},
        {"mercenary released elsewhere: the kick stays home", 1, none([] { ChCliMercenaryRelease(9); }),
         kNoResult, {{92, {9, 0}}}, {{UI_MSG_HERO_DISABLED, {9, 1}}}},
        {"mercenary hired into slot 2", 0, none([] { ChCliMercenaryHire(9, 2); }), kNoResult,
         {{36, {9}}, {92, {9, 3}}}, {}},
        {"profession change", 1, none([] { ChCliSendProfessionChange(kQaAgent, 4); }), kNoResult,
         {{71, {kQaAgent, 4}}}, {}},
        {"observe a game", 1, none([] { ChCliSendObserveGame(3); }), kNoResult, {{37, {3}}}, {}},
        {"hair style", 0, none([] { ChCliSendHairStyle(12); }), kNoResult, {{91, {12}}}, {}},
        {"character create", 0, none([] { ChCliSendCharacterCreate(1, 2); }), kNoResult, {{102, {1, 2}}}, {}},
    };
    for (const QueryAttrCommand &c : cases) {
        SCOPED_TRACE(c.what);
        QueryAttrScope scope;
        // Hero 9 is the one the mercenary rows need in the pool. The add and kick rows use heroes
        // 7, 38 and 3, which are not in it and are handled all the same.
        HeroRecord *hero = scope.AddPoolHero(9, 0);
        hero->lookSource = 0x55;
        scope.table.instanceType = c.instanceType;
        EXPECT_EQ(c.act(), c.result);
        EXPECT_EQ(scope.table.sent, c.sent);
        EXPECT_EQ(scope.table.TakeUi(), c.posts);
    }
}

TEST(ChCliQueryAttr, MercenariesKeepTheirAppearanceSource) {
    QueryAttrScope scope;
    HeroRecord *hero = scope.AddPoolHero(9, 0);
    hero->lookSource = 0x55;
    // Hired without a current composite: its id reads 0.
    ChCliMercenaryHire(9, 0);
    EXPECT_EQ(hero->lookSource, 0u);
    EXPECT_EQ(hero->flags, 0u);
    // The hire has already cleared the field, so it is set again to show that the release clears
    // it too.
    hero->lookSource = 0x55;
    ChCliMercenaryRelease(9);
    EXPECT_EQ(hero->lookSource, 0u);
    EXPECT_EQ(ChCliHeroTestFlag(9), 1u);

    // A hero not in the pool: logged, nothing posted, the server still told.
    scope.table.TakeUi();
    scope.table.sent.clear();
    // Outside instance type 0 the kick, message 36, is held back, which leaves message 92 alone in
    // the list.
    scope.table.instanceType = 1;
    LogCapture log;
    ChCliMercenaryRelease(11);
    EXPECT_NE(log.Take().find("HeroDisable (hero 11): Hero not in hero pool"), std::string::npos);
    EXPECT_TRUE(scope.table.TakeUi().empty());
    EXPECT_EQ(scope.table.sent, (std::vector<ChSent>{{92, {11, 0}}}));
}

TEST(ChCliQueryAttr, HeroIdsOutsideTheirRangeAreTheCallersFault) {
    QueryAttrScope scope;
    // Type 0 is where add and kick do send, so the empty list at the end is owed to the asserts
    // and not to the instance type.
    scope.table.instanceType = 0;
    EXPECT_ASSERTS(ChCliHeroAdd(0));
    // Adding stops at 37 while kicking still takes 38, as the command table shows, and refuses 39.
    EXPECT_ASSERTS(ChCliHeroAdd(38));
    EXPECT_ASSERTS(ChCliHeroKick(39));
    EXPECT_TRUE(scope.table.sent.empty());
}

// The window commands' codes reach the wire with their fields in order.
TEST(ChCliQueryAttr, ProgramSendsPutTheFieldsOnTheWire) {
    const std::vector<ChSent> sends = {
        {35, {7}},          {36, {38}},         {37, {3}},         {45, {1200, 1, 77, 2}},
        {71, {kQaAgent, 4}},  {76, {900, 0, 77, 1}}, {91, {12}},     {92, {9, 3}},
        {102, {1, 2}},
    };
    MsgConn *conn = ChCliKeyedGameConn();
    CharMsgSetConnForTest(conn);
    for (const ChSent &s : sends)
        ChCliSkillRealWorld().send(s.code, s.fields.data(), uint32_t(s.fields.size()));
    CharMsgSetConnForTest(nullptr);
    size_t at = 0;
    for (const ChSent &s : sends) {
        SCOPED_TRACE(s.code);
        ASSERT_LT(at + 1, size_t(conn->sendPos));
        // The code is the low byte plus the low seven bits of the next one; the top bit is masked
        // off. Code 102 is 0x66 in the first byte and 0 in those seven bits.
        const uint32_t code = conn->sendBuffer[at] | (conn->sendBuffer[at + 1] & 0x7F) << 8;
        ASSERT_EQ(code, s.code);
        const GamePeerLayout *layout = GamePeerCharLayout(true, code);
        ASSERT_NE(layout, nullptr);
        std::vector<uint8_t> record;
        size_t used = 0;
        std::string why;
        ASSERT_TRUE(layout->Decode(conn->sendBuffer + at, conn->sendPos - at, &used, &record, &why)) << why;
        // Word 0 of a decoded record is the message code, so the expected list starts with the
        // code and the fields follow.
        std::vector<uint32_t> words(record.size() / 4);
        std::memcpy(words.data(), record.data(), words.size() * 4);
        std::vector<uint32_t> expected = {s.code};
        expected.insert(expected.end(), s.fields.begin(), s.fields.end());
        EXPECT_EQ(words, expected);
        at += used;
    }
    // Every byte in the buffer belongs to a decoded message, so nothing extra was sent.
    EXPECT_EQ(at, size_t(conn->sendPos));
    MsgConnDestroy(conn, 0, 0);
}

}  // namespace
