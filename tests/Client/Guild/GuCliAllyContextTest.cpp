// The alliance, invitations, events and members through the guild context:
// the operations the messages run and the public queries read the current
// context's collections, which reach the guild table, the own guild and the
// world's clock and UI messages; without a context the queries give their
// defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtInt.h"
#include "Client/Guild/GuCliInt.h"

namespace {

// Records the codes of posted UI messages in order, without their payloads, and holds the clock
// that a test sets by hand.
struct GuCtxFake {
    std::vector<uint32_t> codes;
    uint32_t now = 0;
};

// The world's functions capture nothing and reach the fake through this pointer, so they can run
// only while a GuCtxScope is alive.
GuCtxFake *g_guCtxFake = nullptr;

const GuCliWorld g_guCtxWorld = {
    .postUi = [](uint32_t code, const uintptr_t *, uint32_t) { g_guCtxFake->codes.push_back(code); },
    .send = [](uint32_t, const MsgRecord *) {},
    .postText = [](uint32_t, const char16_t *) {},
    .playerName = []() -> const char16_t * { return u"Vendral"; },
    .nowMs = [] { return g_guCtxFake->now; },
};

// Keys differ in their first word alone, so a lookup that skipped that word would confuse the
// guilds.
GuildKey Key(uint32_t word) {
    return {{word, 7, 7, 7}};
}

// Guild i (1..3) has key 10 + i, allegiance i % 2 and 100 * i faction
// points.
void PutGuild(uint32_t index, uint32_t keyWord) {
    // Allegiance and points come from the key word, not the index: key 11 gives 1 and 100, key 12
    // gives 0 and 200, key 13 gives 1 and 300. The key word must not be below 10, or the unsigned
    // subtraction wraps.
    const GuildEmblem emblem{};
    ASSERT_NE(
        GuildTablePutSummary(index, Key(keyWord), u"Tolvaric", u"TV", 20, emblem, keyWord % 2, 100 * (keyWord - 10), 0),
        nullptr);
}

class GuCtxScope {
public:
    // The create and destroy functions are registered before the context is made, so it gets its
    // guild slot. GuCliGetContext comes last because it reads the current context.
    GuCtxScope() {
        PropRegisterCreate(kGuCliPropSlot, GuCliCreate);
        PropRegisterDestroy(kGuCliPropSlot, GuCliDestroy);
        g_guCtxFake = &fake;
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        GuCliSetWorldForTest(&g_guCtxWorld);
        context = GuCliGetContext();
    }
    // Makes the previous context current before destroying its own, and keeps the fake until the
    // end so that a message posted during destruction still has a receiver.
    ~GuCtxScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        g_guCtxFake = nullptr;
    }
    GuCtxScope(const GuCtxScope &) = delete;
    GuCtxScope &operator=(const GuCtxScope &) = delete;

    GuCtxFake fake;
    GuCliContext *context = nullptr;

private:
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};

}  // namespace

TEST(GuCliAllyContext, AllianceQueriesReadTheOwnGuildAndTheGuildTable) {
    GuCtxScope s;
    for (uint32_t i = 1; i <= 3; ++i)
        PutGuild(i, 10 + i);
    // The own guild and rank are written straight into the context, as no message sets them here.
    s.context->ownGuildIndex = 1;
    s.context->ownRank = 5;
    AllianceSetOwn(1);
    EXPECT_EQ(GuCliAllianceGetKind(0), kGuildAllianceLeader);
    EXPECT_EQ(GuCliIsAllianceLeader(), 1u);
    uint32_t allegiance = 0, total = 0;
    GuCliGetAllianceAllegiance(&allegiance, &total);
    EXPECT_EQ(allegiance, 1u);
    EXPECT_EQ(total, 100u);

    AllianceAdd(3, Key(13), 0, kGuildAllianceMember);
    AllianceAdd(2, Key(12), 0, kGuildAllianceLeader);
    // Covers the messages of AllianceSetOwn and both adds together, since the list is not cleared
    // in between.
    EXPECT_EQ(s.fake.codes, (std::vector<uint32_t>{UI_MSG_GUILD_ALLIANCE_ADD, UI_MSG_GUILD_ALLIANCE_REMOVE,
                                                   UI_MSG_GUILD_ALLIANCE_ADD}));
    EXPECT_EQ(GuCliGetAllianceLeaderId(), 2u);
    EXPECT_EQ(GuCliIsAllianceLeader(), 0u);
    ASSERT_NE(GuCliAllianceGetGuildKey(3), nullptr);
    EXPECT_EQ(*GuCliAllianceGetGuildKey(3), Key(13));
    // Guild 2 leads with allegiance 0; guild 3 (allegiance 1) adds nothing.
    GuCliGetAllianceAllegiance(&allegiance, &total);
    EXPECT_EQ(allegiance, 0u);
    // Points count for guilds that share the leader's allegiance: 200 from guild 2, where adding
    // guild 3 would give 500.
    EXPECT_EQ(total, 200u);
    // The leader comes first although it was added after guild 3.
    const GuildAllianceEntry *first = GuCliAllianceNext(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->guildIndex, 2u);
    ASSERT_NE(GuCliAllianceNext(first), nullptr);
    EXPECT_EQ(GuCliAllianceNext(GuCliAllianceNext(first)), nullptr);

    // The record of a guild that leaves loses its allied flag.
    GuCliGuildFind(3)->flags |= kGuFlagAllied;
    // The flag is set by hand just before, so the 0 read next shows that the removal cleared it.
    AllianceRemoveByKey(Key(13));
    EXPECT_EQ(GuCliGuildIsAllied(3), 0u);
    EXPECT_EQ(GuCliAllianceGetKind(3), 0u);

    // A new map instance: the entries stay and are bound again by key.
    AllianceZeroIndexes();
    EXPECT_EQ(GuCliAllianceGetKind(2), 0u);
    // Rebinding finds the entry by key and gives it the new index 9. Its kind is kept, so it is
    // still the leader.
    EXPECT_EQ(AllianceRebind(Key(12), 9), 1u);
    EXPECT_EQ(GuCliAllianceGetKind(9), kGuildAllianceLeader);
    // Guild 9 has no record here: nothing known of the allegiance.
    GuCliGetAllianceAllegiance(&allegiance, &total);
    EXPECT_EQ(allegiance, kGuCliNoAllegiance);
    EXPECT_EQ(total, 0u);
}

TEST(GuCliAllyContext, InvitationsEventsAndMembersAreReadThroughTheQueries) {
    GuCtxScope s;
    // The second argument is the kind, so there is one invitation of kind 2 and one of kind 1.
    // Below, GuCliGetInviteCount takes a kind but GuCliGetInviteKey takes a position counted from
    // 1, so the 2 means different things.
    InviteAdd(Key(11), 2, 0, 5, 900, u"Vendral", u"Tolvaric", u"TV");
    InviteAdd(Key(12), 1, 0, 5, 900, u"Vendral", u"Tolvaric", u"TV");
    EXPECT_EQ(GuCliGetInviteCount(2), 1u);
    ASSERT_NE(GuCliGetInviteKey(2), nullptr);
    EXPECT_EQ(*GuCliGetInviteKey(2), Key(12));
    EXPECT_EQ(InviteFind(Key(12), 1), 2u);
    // A cursor has to start at 0; each call moves it on until the query returns null.
    uint32_t cursor = 0, seen = 0;
    while (GuCliNextInvite(&cursor))
        ++seen;
    EXPECT_EQ(seen, 2u);
    InviteDropKind(2);
    EXPECT_EQ(GuCliGetInvite(1), nullptr);
    EXPECT_EQ(GuCliGetInviteCount(2), 0u);

    EventAdd(1234, u"Vendral joined");
    // Events count from 0, unlike invitations and members, which count from 1.
    ASSERT_NE(GuCliGetEvent(0), nullptr);
    EXPECT_EQ(GuCliGetEvent(0)->time, 1234u);

    MemberAdd(u"Vendral", u"Vendral", u"", u"", 3, 100, 0, 1, 2);
    MemberAdd(u"Tolvaric", u"Tolvaric", u"", u"", 0, 100, 0, 0, 4);
    // Both members are in the list but one is counted. The update below changes Vendral alone and
    // brings the count to 2.
    EXPECT_EQ(GuCliGetMemberCount(), 1u);
    GuildMemberUpdate values{};
    values.rank = 3;
    values.statusMinutes = 9;
    values.status = 2;
    // Fields are gathered first, each call taking the one it names out of values, and
    // MemberUpdateApply then writes them to the named member.
    MemberUpdateField(kGuMemberRank, values);
    MemberUpdateField(kGuMemberStatus, values);
    // The clock is set before the update is applied, because that is the moment stored as
    // statusReceivedMs.
    s.fake.now = 5000;
    MemberUpdateApply(u"Vendral");
    EXPECT_EQ(GuCliGetMemberCount(), 2u);
    const char16_t *name = GuCliGetMember(1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"Vendral");
    EXPECT_EQ(GuildMemberViewOf(name)->statusReceivedMs, 5000u);
    cursor = 0;
    // Compares pointers, so the walk must return the same stored name as GuCliGetMember.
    EXPECT_EQ(GuCliNextMember(&cursor), name);
    EXPECT_EQ(std::u16string(GuCliNextMember(&cursor)), u"Tolvaric");
    EXPECT_EQ(GuCliNextMember(&cursor), nullptr);
    MemberRemove(MemberFind(u"Tolvaric"));
    EXPECT_EQ(GuCliGetMember(2), nullptr);
    MemberClear();
    EXPECT_EQ(GuCliGetMember(1), nullptr);
}

TEST(GuCliAllyContext, WithoutAContextTheQueriesGiveTheirDefaults) {
    CPropContext *previous = PropGetContext();
    PropSetContext(nullptr);
    // The total starts at 9 so that the 0 below shows the query wrote its default.
    uint32_t allegiance = 0, total = 9, cursor = 0;
    GuCliGetAllianceAllegiance(&allegiance, &total);
    EXPECT_EQ(allegiance, kGuCliNoAllegiance);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(GuCliAllianceNext(nullptr), nullptr);
    EXPECT_EQ(GuCliGetAllianceLeaderId(), 0u);
    EXPECT_EQ(GuCliIsAllianceLeader(), 0u);
    EXPECT_EQ(GuCliGetInvite(1), nullptr);
    EXPECT_EQ(GuCliNextInvite(&cursor), nullptr);
    EXPECT_EQ(GuCliGetEvent(0), nullptr);
    EXPECT_EQ(GuCliNextMember(&cursor), nullptr);
    EXPECT_EQ(GuCliGetMemberCount(), 0u);
    // The checks above are EXPECTs, which do not leave the test, so this restore runs even after a
    // failure.
    PropSetContext(previous);
}

// The chat's name completions ask the guild client for the own name and for
// each member's display name and status.
TEST(GuCliAllyContext, TheChatLineReadsTheOwnNameAndTheMembersDisplayNames) {
    const CtChatEditWorld *chat = CtChatEditRealWorldForTest();
    GuCtxScope s;
    char16_t own[8];
    // Filled beforehand so that the empty text below shows that ownName wrote its terminator.
    own[0] = u'x';
    chat->ownName(own, 8);
    EXPECT_EQ(std::u16string(own), u"") << "no name yet";
    StrCopyW(s.context->playerName, u"Vendral Tolvaric", 20);
    chat->ownName(own, 8);
    // Eight places hold the seven letters of the first word and the terminator.
    EXPECT_EQ(std::u16string(own), u"Vendral") << "cut to the room";

    // The key names are in lower case and the display names are not, so the result shows which one
    // the chat gets. The fourth number is the status, here 3 and 1.
    MemberAdd(u"vendral", u"Vendral", u"", u"", 0, 100, 0, 3, 2);
    MemberAdd(u"tolvaric", u"Tolvaric", u"", u"", 0, 100, 0, 1, 4);
    uint32_t cursor = 0, status = 99;
    std::vector<std::pair<std::u16string, uint32_t>> seen;
    while (const char16_t *name = chat->guildNextMember(&cursor, &status))
        seen.emplace_back(name, status);
    const std::vector<std::pair<std::u16string, uint32_t>> expected = {{u"Vendral", 3}, {u"Tolvaric", 1}};
    EXPECT_EQ(seen, expected);
}
