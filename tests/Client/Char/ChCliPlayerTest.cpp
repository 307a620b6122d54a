// Players, NPC definitions, group owners and character keys as the server
// messages fill them, and the malformed messages of both the player and the
// equipment handlers, which are dropped whole.
#include <functional>

#include <gtest/gtest.h>

#include "Base/rtl/Str.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliNoticeScope.h"
#include "Client/Char/CharData.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"

namespace {

using Words = std::vector<uint32_t>;

// A null name and an empty one both come out as an empty string, so tests that must tell the two
// apart check the pointer itself.
std::u16string Text(const char16_t *text) {
    return text ? std::u16string(text) : std::u16string();
}

// A null list reads as an empty one, so this cannot tell whether a list was ever made.
Words Members(const PlayerRecord &record) {
    return record.members ? Words(record.members->data, record.members->data + record.members->count) : Words{};
}

Words Models(const ChCliNpcRecord &record) {
    return record.words ? Words(record.words->data, record.words->data + record.words->count) : Words{};
}

// Compares the whole record byte by byte, pointers included: a record that still holds an
// allocated but empty list or name does not count as empty.
bool IsEmpty(const PlayerRecord &r) {
    static const PlayerRecord zero{};
    return std::memcmp(&r, &zero, sizeof r) == 0;
}

// Player 0x59 with the appearance word, flag word and secondary profession
// as the receive stub shapes them.
void Appear(uint32_t player, uint32_t agent, uint32_t appearance, uint32_t flags, uint32_t secondary,
            const char16_t *name) {
    // Word 5 is worked out from word 3: for the appearance 0x00b00000, field 3 is 11, the value
    // the tests expect there. Word 6 is the secondary profession.
    const uint32_t block[8] = {0, 0, 0, appearance, flags, CharAppearanceDecodeField(3, appearance), secondary, 0};
    ChCliOnMsg59(player, agent, block, name);
}

TEST(ChCliPlayers, DisplayNameIsText2729AroundTheRawName) {
    ChNoticeScope scope;
    ChCliOnMsg58(5, u"Vendral");
    // Naming player 5 grows the table to 6 entries, and the gap from 0 to 4 is filled with zeroed
    // records.
    ASSERT_EQ(scope.context->players.count, 6u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(IsEmpty(scope.context->players[i])) << i;
    const PlayerRecord &p = scope.context->players[5];
    EXPECT_EQ(Text(p.rawName), u"Vendral");
    const char16_t *display = p.displayName;
    ASSERT_TRUE(TextIsEncoded(display));
    const char16_t *end = display + StrLenW(display) + 1;
    uint32_t id = 0;
    uint64_t key = 0;
    TextReadIdKey(display, end, &id, &key);
    EXPECT_EQ(id, 2729u);
    EXPECT_NE(Text(display).find(u"Vendral"), std::u16string::npos);
}

TEST(ChCliPlayers, NameMessageDropsTheAgentAndAppearanceOfAKnownPlayer) {
    ChNoticeScope scope;
    Appear(5, 77, 0x00b00000, 0, 3, u"Vendral");
    // Player 5 already has agent 77 and an appearance. A name message starts the record over, so
    // both go back to zero and both names are replaced.
    ChCliOnMsg58(5, u"Tolvaric");
    const PlayerRecord &p = scope.context->players[5];
    EXPECT_EQ(p.agentId, 0u);
    // The round brackets matter: Words(8, 0) is eight zeros, while Words{8, 0} would be the two
    // numbers 8 and 0.
    EXPECT_EQ(Words(p.appearance, p.appearance + 8), Words(8, 0));
    EXPECT_EQ(Text(p.rawName), u"Tolvaric");
    EXPECT_EQ(Text(p.displayName).find(u"Vendral"), std::u16string::npos);
    EXPECT_NE(Text(p.displayName).find(u"Tolvaric"), std::u16string::npos);
}

TEST(ChCliPlayers, AppearanceMarksItselfKnownAndTellsTheAvatarOnlyForAnAgent) {
    struct Case {
        uint32_t agent, flags;
        std::vector<std::string> av;
    };
    // The handler sets bit 0x8 in the flag word: 0x800 is stored as 0x808, and 0x808, which has
    // the bit already, stays as it is. Only the row with an agent expects an avatar call, with
    // profession 11 from word 5 and 3 from word 6.
    for (const Case &c : {Case{0, 0x800, {}}, Case{77, 0x808, {"AvSetCharProfessions(77,11,3)"}}}) {
        ChNoticeScope scope;
        Appear(2, c.agent, 0x00b00000, c.flags, 3, u"Vendral");
        const PlayerRecord &p = scope.context->players[2];
        EXPECT_EQ(p.agentId, c.agent);
        EXPECT_EQ(Words(p.appearance, p.appearance + 8), (Words{0, 0, 0, 0x00b00000, 0x808, 11, 3, 0}));
        EXPECT_EQ(ChNoticeScope::TakeAv(), c.av);
        EXPECT_TRUE(scope.ui.Rows().empty());
    }
}

TEST(ChCliPlayers, ResetBeyondTheTableLeavesAnEmptyRecord) {
    ChNoticeScope scope;
    ChCliOnMsg5a(9);
    ASSERT_EQ(scope.context->players.count, 10u);
    EXPECT_TRUE(IsEmpty(scope.context->players[9]));
    EXPECT_TRUE(ChNoticeScope::TakeAv().empty());
}

TEST(ChCliPlayers, ResetForgetsTheAgentAndKeepsOnlyTheNames) {
    ChNoticeScope scope;
    Appear(3, 77, 0x00b00000, 0, 3, u"Vendral");
    ChCliOnMsg58(4, u"Tolvaric");
    // Players 3 and 4 own each other, so record 3 has both a member list and an owner to lose.
    // Player 4 was named first because an owner needs a place in the table before another player
    // can be put under it.
    ChCliOnMsgb2(4, 3);
    ChCliOnMsgb2(3, 4);
    ChCliOnMsgf5(3, 12);
    ChCliOnMsgb1(3, 7);
    AvClearCallsForTest();
    ChCliOnMsg5a(3);
    EXPECT_EQ(ChNoticeScope::TakeAv(), ChStrings({"AvCharDataReset(77,0,0)"}));
    PlayerRecord &p = scope.context->players[3];
    EXPECT_EQ(Text(p.rawName), u"Vendral");
    EXPECT_NE(Text(p.displayName).find(u"Vendral"), std::u16string::npos);
    char16_t *raw = p.rawName, *display = p.displayName;
    // The names are taken out so that the byte comparison can prove everything else zero, the
    // member list pointer included. They are put back so that the record holds them again when the
    // scope ends.
    p.rawName = p.displayName = nullptr;
    EXPECT_TRUE(IsEmpty(p));
    p.rawName = raw, p.displayName = display;
    // The owner's list is the owner's: player 4 still lists 3.
    EXPECT_EQ(Members(scope.context->players[4]), Words{3});
}

TEST(ChCliPlayers, OwnerMovesUpdateBothMemberListsOnce) {
    ChNoticeScope scope;
    ChCliOnMsg58(5, u"Vendral");
    // Record 3 exists only because naming player 5 grew the table past it. That empty record is
    // enough for an owner.
    for (uint32_t player : {7u, 8u, 9u})
        ChCliOnMsgb2(player, 3);
    EXPECT_EQ(Members(scope.context->players[3]), (Words{7, 8, 9}));
    scope.TakeUi();

    ChCliOnMsgb2(7, 5);
    // The last entry takes the removed one's place.
    EXPECT_EQ(Members(scope.context->players[3]), (Words{9, 8}));
    EXPECT_EQ(Members(scope.context->players[5]), Words{7});
    EXPECT_EQ(scope.context->players[7].groupOwner, 5u);
    EXPECT_EQ(scope.TakeUi(), (ChNoticeUis{{UI_MSG_PLAYER_LINK_CHANGED, {7}}}));

    // Repeating the current owner adds no second entry and posts nothing.
    ChCliOnMsgb2(7, 5);
    EXPECT_EQ(Members(scope.context->players[5]), Words{7});
    EXPECT_TRUE(scope.TakeUi().empty());

    // No owner: record 0's list never takes the player.
    ChCliOnMsgb2(7, 0);
    EXPECT_EQ(Members(scope.context->players[5]), Words{});
    EXPECT_EQ(Members(scope.context->players[0]), Words{});
    EXPECT_EQ(scope.context->players[7].groupOwner, 0u);
    EXPECT_EQ(scope.TakeUi(), (ChNoticeUis{{UI_MSG_PLAYER_LINK_CHANGED, {7}}}));
}

TEST(ChCliPlayers, GroupRecordAndTitleAreAnnounced) {
    ChNoticeScope scope;
    // The table is empty here, but making room for player 7 takes it to 8 entries, so owner 3 then
    // has a place too.
    ChCliOnMsgb2(7, 3);
    ChCliOnMsgb2(8, 3);
    scope.TakeUi();
    ChCliOnMsgb1(3, 0x2a);
    EXPECT_EQ(scope.context->players[3].groupNumber, 3u);
    EXPECT_EQ(scope.context->players[3].groupValue, 0x2au);
    // The group's change is posted once for each member, with the member's number; owner 3 gets no
    // post of its own.
    EXPECT_EQ(scope.TakeUi(), (ChNoticeUis{{UI_MSG_PLAYER_LINK_CHANGED, {7}}, {UI_MSG_PLAYER_LINK_CHANGED, {8}}}));
    ChCliOnMsgf5(12, 0x44);
    EXPECT_EQ(scope.context->players.count, 13u);
    EXPECT_EQ(scope.context->players[12].title, 0x44u);
    EXPECT_EQ(scope.TakeUi(), (ChNoticeUis{{UI_MSG_PLAYER_TITLE, {12, 0x44}}}));
}

TEST(ChCliNpcs, DefinitionEmptiesTheModelListAndCountZeroLeavesItEmpty) {
    ChNoticeScope scope;
    const uint32_t models[3] = {11, 12, 13};
    ChCliOnMsg57(2, 3, models);
    ASSERT_EQ(scope.context->npcs.count, 3u);
    EXPECT_EQ(Models(scope.context->npcs[2]), (Words{11, 12, 13}));
    ChCliOnMsg57(2, 0, nullptr);
    EXPECT_EQ(Models(scope.context->npcs[2]), Words{});

    // Fills the list again so that the definition has something to empty. A model list therefore
    // has to be sent after the definition it belongs to.
    ChCliOnMsg57(2, 2, models);
    const uint32_t block[8] = {1, 2, 3, 4, 0x1000, 0x7f, 0, 0x80};
    ChCliOnMsg56(2, block, u"");
    const ChCliNpcRecord &npc = scope.context->npcs[2];
    EXPECT_EQ(Words(npc.block, npc.block + 8), Words(block, block + 8));
    ASSERT_NE(npc.name, nullptr);
    EXPECT_EQ(npc.name[0], u'\0');
    EXPECT_EQ(Models(npc), Words{});

    // A name the windows could not decode (not an encoded text) is kept as
    // none; an encoded one is kept.
    ChCliOnMsg56(2, block, u"Npc");
    EXPECT_EQ(scope.context->npcs[2].name[0], u'\0');
    const TextString encoded = TextEncodeId(1111);
    ChCliOnMsg56(2, block, encoded);
    EXPECT_EQ(std::u16string(scope.context->npcs[2].name), std::u16string(encoded));
}

TEST(ChCliNpcs, CharacterKeyFollowsTheNpcNumberAndReachesOnlyExistingAvatars) {
    ChNoticeScope scope;
    ChCliCharacter *shown = scope.Spawn(40, kCharKeyPlayer + 6);
    ChCliCharacter *hidden = scope.Spawn(41, kCharKeyNpc + 99);  // no definition: no avatar
    ASSERT_TRUE(shown && hidden);
    const uint32_t block[8] = {};
    ChCliOnMsg56(12, block, u"");
    AvClearCallsForTest();
    // A transformation into an NPC the server never defined leaves the key.
    ChCliOnMsgaf(40, 13);
    EXPECT_EQ(shown->characterKey, kCharKeyPlayer + 6);
    ChCliOnMsgaf(40, 12);
    ChCliOnMsgaf(41, 12);
    // NPC 12 gives 0x20000000 + 12 = 0x2000000c, which is the 536870924 in the avatar call below.
    // Both characters get the key, but only 40 has an avatar to tell. Number 0 then clears the key
    // in the same way.
    EXPECT_EQ(shown->characterKey, 0x2000000cu);
    EXPECT_EQ(hidden->characterKey, 0x2000000cu);
    ChCliOnMsgaf(40, 0);
    ChCliOnMsgaf(41, 0);
    EXPECT_EQ(shown->characterKey, 0u);
    EXPECT_EQ(hidden->characterKey, 0u);
    EXPECT_EQ(ChNoticeScope::TakeAv(),
              ChStrings({"AvCharSetCharacterKey(40,536870924,0)", "AvCharClearCharacterKey(40,0,0)"}));
}

TEST(ChCliPlayers, OverrideNameIsAnOwnedCopy) {
    ChNoticeScope scope;
    std::u16string name = u"Vendral";
    ChCliOnMsgb0(name.c_str());
    // Changes the caller's buffer after the message. If only the pointer had been kept, the
    // override would now read "Xendral".
    name[0] = u'X';
    EXPECT_EQ(Text(scope.context->ownNameOverride), u"Vendral");
    ChCliOnMsgb0(u"");
    ASSERT_NE(scope.context->ownNameOverride, nullptr);
    EXPECT_EQ(scope.context->ownNameOverride[0], u'\0');
}

// Each malformed message leaves the records, the UI and the avatars as they
// were and logs one line naming its handler.
TEST(ChCliNotices, MalformedMessagesAreDroppedWholeWithOneLine) {
    const uint32_t block[8] = {};
    const uint32_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char *handler;
        std::function<void()> send;
    };
    // For the key, 0x20000000 + 0x10000000 is 0x30000000, which changes the leading digit that
    // marks the kind. For the owners, the table has 6 entries when a row runs: owner 9 is past
    // them, and making room for player 8 would give 9 entries, still too few for owner 20.
    const std::vector<Case> cases = {
        {"ChCliOnMsgaf", [] { ChCliOnMsgaf(999, 3); }},            // no such agent
        {"ChCliOnMsgaf", [] { ChCliOnMsgaf(40, 0x10000000); }},    // key would carry into the kind
        {"ChCliOnMsgb2", [] { ChCliOnMsgb2(2, 9); }},              // owner without a record
        {"ChCliOnMsgb2", [] { ChCliOnMsgb2(8, 20); }},             // not even once grown
        {"ChCliOnMsg6f", [] { ChCliOnMsg6f(40, 9, 500); }},
        {"ChCliOnMsga7", [] { ChCliOnMsga7(0, 1, 2); }},
        {"ChCliOnMsga5", [] { const AgentPosition p{}; ChCliOnMsga5(999, &p, 1, 2, 3, 0); }},
        {"ChCliOnMsgaa", [] { ChCliOnMsgaa(40, 0); }},
        {"ChCliOnMsg56", [&] { ChCliOnMsg56(1048576, block, u"Npc"); }},
        {"ChCliOnMsg57", [&] { ChCliOnMsg57(0xFFFFFFFF, 2, nine); }},
        {"ChCliOnMsg57", [&] { ChCliOnMsg57(3, 9, nine); }},
        {"ChCliOnMsg58", [] { ChCliOnMsg58(1048576, u"Vendral"); }},
        {"ChCliOnMsg59", [] { Appear(2000000, 40, 0, 0, 0, u"Vendral"); }},
        // A control character would end or break the display name's literal.
        {"ChCliOnMsg58", [] { ChCliOnMsg58(5, u"Ven\u0001dral"); }},
        {"ChCliOnMsg59", [] { Appear(5, 40, 0, 0, 0, u"Ven\u0009"); }},
        {"ChCliOnMsg5a", [] { ChCliOnMsg5a(1048576); }},
        {"ChCliOnMsgb1", [] { ChCliOnMsgb1(1048576, 1); }},
        {"ChCliOnMsgb2", [] { ChCliOnMsgb2(1048576, 0); }},
        {"ChCliOnMsgf5", [] { ChCliOnMsgf5(0xFFFFFFFF, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handler);
        // Each row starts from the same state: 6 player entries, character 40 with a key and
        // equipment 1 to 9, and no NPCs.
        ChNoticeScope scope;
        ChCliOnMsg58(5, u"Vendral");
        ChCliCharacter *character = scope.Spawn(40, kCharKeyPlayer + 5);
        ASSERT_NE(character, nullptr);
        ChCliOnMsg6e(40, 1, 2, 3, 4, 5, 6, 7, 8, 9);
        // The clearing and the log capture come after the setup, so what is checked below can only
        // come from the bad message.
        scope.TakeUi();
        AvClearCallsForTest();
        LogCapture log;
        c.send();
        const std::string lines = log.Take();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_NE(lines.find(c.handler), std::string::npos) << lines;
        // A handler has to refuse before it grows a table: making room for player 8 first and then
        // refusing owner 20 would leave 9 entries here.
        EXPECT_EQ(scope.context->players.count, 6u);
        EXPECT_EQ(Text(scope.context->players[5].rawName), u"Vendral");
        // The row that sends agent 40 with a bad name must not have stored the agent before the
        // name was refused.
        EXPECT_EQ(scope.context->players[5].agentId, 0u);
        EXPECT_EQ(scope.context->npcs.count, 0u);
        EXPECT_EQ(character->characterKey, kCharKeyPlayer + 5);
        EXPECT_EQ(Words(character->equipment, character->equipment + 9), Words(nine, nine + 9));
        EXPECT_TRUE(scope.ui.Rows().empty());
        EXPECT_TRUE(ChNoticeScope::TakeAv().empty());
    }
}

}  // namespace
