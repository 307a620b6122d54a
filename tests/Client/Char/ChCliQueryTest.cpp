// The character queries over a context the test fills: names, character
// data and models, equipment slots, relations and their tests, players.
#include <gtest/gtest.h>

#include <string>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliQuery.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Fills a fresh scope with NPC definitions, player records and spawned agents, then checks which
// source each query answers from. A character's key, kCharKeyNpc or kCharKeyPlayer plus a number,
// picks its data, and values on the agent record or the character can take over from it. Relations
// also depend on the world's group hook, and the party questions on kQtWorld, which the test of
// the kinds installs and removes. Within a test later checks build on the state earlier ones left,
// so their order matters.
constexpr uint32_t kQtOwnAgent = 10;  // the own player 4's character

// Held in statics because the hooks below are lambdas without captures and have nowhere else to
// find what a test has chosen.
struct QtParty {
    static inline uint32_t player = 0;
    static inline uint32_t agent = 0;
};
// The hooks are matched by position: party player, party agent, a text that is absent here.
// QtParty::player stays 0 in these tests, so the first one answers 1 only for number 0.
const ChCliQueryWorld kQtWorld = {
    [](uint32_t n) { return uint32_t(n == QtParty::player); },
    [](uint32_t id) { return uint32_t(id == QtParty::agent); },
    [](uint32_t) -> const char16_t * { return nullptr; },
};

std::u16string Str(const char16_t *text) {
    // Building a string from a null pointer is undefined, so null becomes a visible text and a
    // missing name fails the comparison with a readable message.
    return text ? std::u16string(text) : u"(null)";
}

TEST(ChCliQuery, NamesComeFromOverrideRecordNpcOrPlayerElseText3) {
    ChCliScope scope;
    scope.AddNpc(2, 0);
    ChCliTextAssign(&scope.context->npcs[2].name, u"Vendral");
    ChCliTextAssign(&ChCliPlayerTouch(scope.context, 4)->displayName, u"Tolvaric");
    ChCliTextAssign(&ChCliPlayerTouch(scope.context, 6)->displayName, u"Orun");
    scope.SpawnOwn();
    scope.Spawn(20, kCharKeyNpc + 2);
    scope.Spawn(21, kCharKeyNpc + 2);
    scope.Spawn(22, kCharKeyPlayer + 6);
    ChCliTextAssign(&ChCliIndexedTouch(&scope.context->agents, 21)->name, u"Named");
    ChCliTextAssign(&ChCliIndexedTouch(&scope.context->agents, 22)->name, u"");  // empty: not used

    const std::u16string unknown = TextEncodeId(3);
    EXPECT_EQ(Str(ChCliAgentGetName(kQtOwnAgent)), u"Tolvaric");
    EXPECT_EQ(Str(ChCliAgentGetName(20)), u"Vendral");
    // Agent 21 shares its NPC definition with agent 20, yet the name on its own record comes
    // first. Agent 22's record name is empty, so player 6's display name is used.
    EXPECT_EQ(Str(ChCliAgentGetName(21)), u"Named");
    EXPECT_EQ(Str(ChCliAgentGetName(22)), u"Orun");
    EXPECT_EQ(Str(ChCliAgentGetName(5000)), unknown);  // the agent module does not know it

    // The override wins for the own character and the own player number,
    // though the record holds another name.
    ChCliTextAssign(&scope.context->ownNameOverride, u"Override");
    EXPECT_EQ(Str(ChCliAgentGetName(kQtOwnAgent)), u"Override");
    EXPECT_EQ(Str(ChCliPlayerGetDisplayName(4)), u"Override");
    EXPECT_EQ(Str(ChCliPlayerGetDisplayName(6)), u"Orun");
    EXPECT_EQ(Str(ChCliAgentGetName(22)), u"Orun");
    // Asking by player number answers null for an unknown player, unlike asking by agent, which
    // falls back to text 3.
    EXPECT_EQ(ChCliPlayerGetDisplayName(7), nullptr);  // past the table
}

TEST(ChCliQuery, PlayerLookUpsGrowOrFindNothing) {
    ChCliScope scope;
    ChCliPlayerTouch(scope.context, 9);
    EXPECT_EQ(ChCliPlayerGetAgentId(500), 0u);
    // Asking for record n grows the table to n + 1: 500 gives 501 and 600 gives 601. References
    // into the table taken before such a call may no longer hold.
    EXPECT_EQ(scope.context->players.count, 501u);
    EXPECT_EQ(ChCliPlayerGetAppearance(600)[kChCliPlayerAppearanceWord], 0u);
    EXPECT_EQ(scope.context->players.count, 601u);
    // Past the tables' bound a growing look-up reads an empty record.
    EXPECT_EQ(ChCliPlayerGetAgentId(kChCliMaxTableIndex + 5), 0u);
    // An index past the bound neither grows the table nor fails.
    EXPECT_EQ(scope.context->players.count, 601u);

    EXPECT_EQ(ChCliPlayerGetName(700), nullptr);
    EXPECT_EQ(ChCliPlayerGetTitle(700), 0u);
    ChCliTextAssign(&ChCliPlayerTouch(scope.context, 3)->rawName, u"Tolvaric");
    ChCliTextAssign(&ChCliPlayerTouch(scope.context, 8)->rawName, u"Tolvaric");
    ChCliTextAssign(&ChCliPlayerTouch(scope.context, 0)->rawName, u"Vendral");
    // Players 3 and 8 both carry this name, and the lower number is the answer.
    EXPECT_EQ(ChCliPlayerFindByName(u"Tolvaric"), 3u);
    EXPECT_EQ(ChCliPlayerFindByName(u"tolvaric"), 0u);  // case counts
    EXPECT_EQ(ChCliPlayerFindByName(u"Vendral"), 0u);   // record 0 is no player
    // 0 means that nobody was found, for a null name as for an unknown one.
    EXPECT_EQ(ChCliPlayerFindByName(nullptr), 0u);
    EXPECT_EQ(Str(ChCliPlayerGetCharName(8)), u"Tolvaric");

    // The group record is the owner's (record 0's without an owner).
    PlayerRecord *owner = ChCliPlayerTouch(scope.context, 5);
    owner->groupNumber = 5;
    owner->groupValue = 2;
    owner->members = new CArray<uint32_t>(kChCliMemberListStep);
    ArrayPush(owner->members, 3u);
    // Player 3 has no group data of its own, so number 5, value 2 and the one-member list must
    // come from record 5. Player 8 names no owner and gets an empty list.
    ChCliPlayerTouch(scope.context, 3)->groupOwner = 5;
    const ChCliGroupRecord group = ChCliPlayerGetGroupRecord(3);
    EXPECT_EQ(group.groupNumber, 5u);
    EXPECT_EQ(group.groupValue, 2u);
    ASSERT_EQ(group.memberCount, 1u);
    EXPECT_EQ(group.members[0], 3u);
    EXPECT_EQ(ChCliPlayerGetGroupRecord(8).memberCount, 0u);
}

TEST(ChCliQuery, CharacterDataModelsAndEquipment) {
    ChCliScope scope;
    scope.AddNpc(2, 0);
    scope.AddNpc(3, 0);
    // Word 2 of the data is the model and word 7 the level fallback. Each definition has its own
    // value, so a result shows where it was read.
    scope.context->npcs[2].block[2] = 0x222;
    scope.context->npcs[3].block[2] = 0x333;
    scope.context->npcs[2].block[7] = 17;
    scope.context->npcs[2].words = new CArray<uint32_t>(4);
    for (uint32_t model : {100u, 101u, 102u, 103u})
        ArrayPush(scope.context->npcs[2].words, model);
    PlayerRecord *player = ChCliPlayerTouch(scope.context, 6);
    player->appearance[2] = 0x666;
    ChCliCharacter *npc = scope.Spawn(20, kCharKeyNpc + 2);
    scope.Spawn(22, kCharKeyPlayer + 6);

    // Compares pointers: the query gives out the record's own words and not a copy.
    EXPECT_EQ(ChCliGetCharacterData(kCharKeyPlayer + 6), player->appearance);
    EXPECT_EQ(ChCliAgentGetCharData(20), scope.context->npcs[2].block);
    EXPECT_EQ(ChCliAgentGetModelWord(22), 0x666u);
    EXPECT_EQ(ChCliAgentGetModelWord(20), 0x222u);
    // The agent record's model word counts only with its top byte set.
    ChCliIndexedTouch(&scope.context->agents, 20)->modelWord = 0x00ffffff;
    EXPECT_EQ(ChCliAgentGetModelWord(20), 0x222u);
    scope.context->agents[20].modelWord = 0x01000005;
    EXPECT_EQ(ChCliAgentGetModelWord(20), 0x01000005u);
    EXPECT_EQ(ChCliAgentGetHue(20), 0x01000005u);
    // The level word: the record's, else word 7 of the data.
    EXPECT_EQ(ChCliAgentGetLevelWord(20), 17u);
    // A level of 4 on the agent record now hides the 17 from the definition.
    scope.context->agents[20].levelValue = 4;
    EXPECT_EQ(ChCliAgentGetLevelWord(20), 4u);

    // Mask 0b0101 hides entries 0 and 2.
    npc->npcListMask = 0b0101;
    std::vector<uint32_t> models;
    uint32_t cursor = 0, entry = 0;
    // Of the models 100 to 103, the set bits 0 and 2 skip 100 and 102. The answer 0 ends the walk.
    while (ChCliNpcEnumModels(20, &cursor, &entry))
        models.push_back(entry);
    EXPECT_EQ(models, (std::vector<uint32_t>{101, 103}));
    // Set back so that the 0 for the player cannot come from a spent cursor.
    cursor = 0;
    EXPECT_EQ(ChCliNpcEnumModels(22, &cursor, &entry), 0u);  // a player has none

    // The display key takes over the data and model, not the key's own data.
    npc->displayKey = kCharKeyNpc + 3;
    // Cleared first, because a model word on the record with its top byte set would count instead
    // of the data of the display key.
    scope.context->agents[20].modelWord = 0;
    EXPECT_EQ(ChCliAgentGetModelWord(20), 0x333u);
    EXPECT_EQ(ChCliAgentGetCharData(20), scope.context->npcs[3].block);
    EXPECT_EQ(ChCliAgentGetCharDataByKey(20), scope.context->npcs[2].block);

    // Each stored slot gets its own number, so a result names the slot it was read from.
    for (uint32_t s = 0; s < kChEquipmentSlots; ++s)
        npc->equipment[s] = 1000 + s;
    // The query's slots are not the stored ones throughout: 3 reads stored slot 4, 4 reads 6, 5
    // reads 3 and 6 reads 5. The other five map to themselves.
    const uint32_t expected[kChEquipmentSlots] = {1000, 1001, 1002, 1004, 1006, 1003, 1005, 1007, 1008};
    for (uint32_t s = 0; s < kChEquipmentSlots; ++s)
        EXPECT_EQ(ChCliAgentGetEquipSlot(20, s), expected[s]) << "slot " << s;
    EXPECT_EQ(ChCliAgentGetBundle(20), 0u);
    // Only the held item type changes here. With 6 the item in slot 0 counts as the bundle; before
    // that the same item gave 0.
    npc->heldItemType = 6;
    EXPECT_EQ(ChCliAgentGetBundle(20), 1000u);
    EXPECT_EQ(ChCliAgentGetBundle(5000), 0u);
    // The two hands are equipment slots 0 and 1; an agent that is no
    // character (removed since the avatar asked) wields nothing.
    EXPECT_EQ(ChCliAgentGetWieldedItem(20, 0), 1000u);
    EXPECT_EQ(ChCliAgentGetWieldedItem(20, 1), 1001u);
    EXPECT_EQ(ChCliAgentGetWieldedItem(5000, 0), 0u);
}

TEST(ChCliQuery, RelationsByGroupAndNpcFlags) {
    struct Case {
        uint32_t group;
        uint32_t key;
        uint32_t npcFlags;
        uint32_t relation;
    };
    // The first three rows are decided by the group, with no flags set. Within the own group 7 a
    // player gives 1 and an NPC 4; flag 0x100 gives 5, and with 0x200 added the answer is 6. Flags
    // 0x10 and 0x20 give 1 whichever of those two is set beside them.
    const Case cases[] = {
        {0x6E6F6E63, kCharKeyNpc + 2, 0, 6},      {0x6E6F6E6E, kCharKeyNpc + 2, 0, 6},
        {0x616E696D, kCharKeyNpc + 2, 0, 2},      {99, kCharKeyNpc + 2, 0x200, 3},
        {7, kCharKeyPlayer + 6, 0, 1},            {7, kCharKeyNpc + 2, 0, 4},
        {7, kCharKeyNpc + 2, 0x100, 5},           {7, kCharKeyNpc + 2, 0x300, 6},
        {7, kCharKeyNpc + 2, 0x10 | 0x200, 1},    {7, kCharKeyNpc + 2, 0x20 | 0x100, 1},
    };
    for (const Case &c : cases) {
        ChCliScope scope;
        scope.AddNpc(2, c.npcFlags);
        ChCliPlayerTouch(scope.context, 6);
        scope.Spawn(20, c.key);
        scope.fake.group = c.group;  // the own group stays 7
        EXPECT_EQ(ChCliAgentGetRelation(20), c.relation) << std::hex << c.group << " " << c.npcFlags;
        EXPECT_EQ(scope.context->agents.count, 21u);  // grown to the agent
    }
}

TEST(ChCliQuery, RelationTestsByKind) {
    enum Target : uint32_t { kOwn = 10, kAllyNpc = 20, kFoePlayer = 22, kDownAlly = 23, kDownPet = 24 };
    struct Case {
        uint32_t kind;
        uint32_t agent;
        uint32_t result;
    };
    // Kind 6 accepts the downed ally 23 and refuses the downed pet 24, and kind 7 does the
    // reverse. The last row asks about an id that no agent has, which answers 0.
    const Case cases[] = {
        {0, kOwn, 1},        {0, kAllyNpc, 0},     {1, kFoePlayer, 1},   {1, kDownAlly, 0},
        {2, kOwn, 0},        {2, kAllyNpc, 1},     {3, kAllyNpc, 1},     {3, kFoePlayer, 0},
        {4, kOwn, 0},        {5, kFoePlayer, 1},   {16, kAllyNpc, 0},    {6, kDownAlly, 1},
        {6, kDownPet, 0},    {7, kDownPet, 1},     {7, kDownAlly, 0},    {8, kOwn, 0},
        {9, kAllyNpc, 1},    {11, kDownAlly, 1},   {11, kAllyNpc, 0},    {12, kFoePlayer, 1},
        {13, kOwn, 0},       {14, kAllyNpc, 1},    {15, kDownAlly, 1},   {15, kFoePlayer, 0},
        {18, kAllyNpc, 1},   {19, kFoePlayer, 0},  {1, 5000, 0},
    };
    for (const Case &c : cases) {
        ChCliScope scope;
        ChCliSetQueryWorld(&kQtWorld);
        scope.AddNpc(2, 0x200 | 0x100 | 0x4000);
        scope.AddNpc(3, 0x8);
        ChCliPlayerTouch(scope.context, 6);
        ChCliCharacter *own = scope.SpawnOwn();
        ChCliPlayerTouch(scope.context, 4)->agentId = kOwn;
        // The rows compare against the controlled character, so its identity is settled before any
        // of them counts.
        ASSERT_EQ(ChCliGetControlledAgentId(), uint32_t(kOwn));
        (void)own;
        scope.Spawn(kAllyNpc, kCharKeyNpc + 2);
        ChCliCharacter *down = scope.Spawn(kDownAlly, kCharKeyNpc + 3);
        // Agents 23 and 24 share an NPC definition and this flag. They differ in the pet entry
        // made for 24 and in the party hook, which knows 23.
        down->agentFlags = kChAgentCannotAct;
        ChCliCharacter *pet = scope.Spawn(kDownPet, kCharKeyNpc + 3);
        pet->agentFlags = kChAgentCannotAct;
        PetAdd(kDownPet, kOwn, u"Pet", 0, 0, 0);
        QtParty::agent = kDownAlly;
        // The foe: another group, asked after the others settled.
        scope.Spawn(kFoePlayer, kCharKeyPlayer + 6);
        struct GroupOf {
            static uint32_t Get(AgentId id) { return id == kFoePlayer ? 99 : 7; }
        };
        // The context keeps a pointer to this world, so it is static and outlives each scope. It
        // is built once, a copy of the fake with only the group hook replaced, and goes in after
        // the spawns.
        static const ChCliWorld world = [] {
            ChCliWorld w = ChFakeTable();
            w.getGroup = GroupOf::Get;
            return w;
        }();
        scope.context->world = &world;
        EXPECT_EQ(ChCliAgentTestRelation(c.kind, c.agent), c.result) << "kind " << c.kind << " agent " << c.agent;
        // The query world outlasts the scope, so it is taken out again before the next case or
        // test.
        ChCliSetQueryWorld(nullptr);
    }
}

TEST(ChCliQuery, ControlledAndPlayerFlags) {
    ChCliScope scope;
    EXPECT_EQ(ChCliGetControlledAgentId(), 0u);
    EXPECT_EQ(scope.context->ownPlayerNumber, 0u);
    EXPECT_EQ(ChCliOwnPlayerGetFlag11(), 0u);
    EXPECT_EQ(ChCliControlledStampIsRecent(), 0u);
    ChCliCharacter *own = scope.SpawnOwn();
    EXPECT_EQ(scope.context->ownPlayerNumber, 4u);
    ChCliPlayerTouch(scope.context, 4)->agentId = kQtOwnAgent;
    EXPECT_EQ(ChCliGetControlledAgentId(), kQtOwnAgent);
    ChCliPlayerTouch(scope.context, 4)->appearance[kChCliPlayerFlagsWord] = 1u << 11;
    // The answer is 0 or 1 and not the masked bit, which would be 2048.
    EXPECT_EQ(ChCliOwnPlayerGetFlag11(), 1u);
    // The stamp is recent below an age of 2500: 2499 still counts and 2500 does not.
    own->targetTime = scope.fake.now - 2499;
    EXPECT_EQ(ChCliControlledStampIsRecent(), 1u);
    own->targetTime = scope.fake.now - 2500;
    EXPECT_EQ(ChCliControlledStampIsRecent(), 0u);
    scope.context->playerFlags = 0b100;
    // The argument is a bit number and not a mask: 0b100 has bit 2 set and bit 1 clear.
    EXPECT_EQ(ChCliTestPlayerFlag(2), 1u);
    EXPECT_EQ(ChCliTestPlayerFlag(1), 0u);
}

}  // namespace
