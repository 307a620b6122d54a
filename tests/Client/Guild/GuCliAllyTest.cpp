// The alliance, invitation, event and member cases the random model does
// not reach or does not show plainly: leader hand-overs, the own guild
// leaving its alliance after its index was forgotten, values beyond the
// counted kinds and ranks, bounded texts and the pending member update.
#include <gtest/gtest.h>

#include <string>

#include "GuCliAllyFake.h"

namespace {

std::string Walk(const GuCliAllianceState &state) {
    std::string out;
    for (const GuildAllianceEntry *e = AllianceNextIn(&state, nullptr); e; e = AllianceNextIn(&state, e))
        out += (out.empty() ? "" : " ") + std::to_string(e->key.words[0]);
    return out;
}

// The cases pass key 10 + index, as in the fake's records, so that entry and guild record agree.
// The fourth argument is not looked at here and stays 0.
void Add(GuAllyScope &s, uint32_t index, uint32_t key, uint32_t kind) {
    const GuildKey k = GuAllyKey(key);
    AllianceAdd(&s.alliance, index, &k, 0, kind);
}

void Remove(GuAllyScope &s, uint32_t key) {
    const GuildKey k = GuAllyKey(key);
    AllianceRemoveByKey(&s.alliance, &k);
}

const char16_t kLong[] = u"VendralTolvaricVendralTolvaricVendral";  // 37 characters

}  // namespace

TEST(GuCliAlliance, LeadersGoInFrontAndTheOwnGuildStandsAgainWhenTheLeaderLeaves) {
    GuAllyScope s;
    // The host's own index and the list's own entry are separate state, so both are set here; the
    // next test lets them differ.
    s.fake.ownIndex = 2;
    ASSERT_EQ(AllianceSetOwn(&s.alliance, 2), 1u);
    EXPECT_EQ(AllianceLeaderIdIn(&s.alliance), 2u);
    Add(s, 3, 13, kGuildAllianceMember);
    Add(s, 4, 14, kGuildAllianceLeader);
    // AllianceSetOwn has posted nothing. The member is only added, while the leader first has the
    // own guild, index 2, withdrawn.
    EXPECT_EQ(s.TakeUi(), "A 13 3 , R 2 , A 14 4");
    Add(s, 5, 15, kGuildAllianceLeader);
    // A second leader withdraws index 2 again, although the first one already did.
    EXPECT_EQ(s.TakeUi(), "R 2 , A 15 5");
    EXPECT_EQ(Walk(s.alliance), "15 14 13");
    EXPECT_EQ(AllianceLeaderIdIn(&s.alliance), 5u);

    // The newest leader leaves: the own entry is announced again.
    Remove(s, 15);
    EXPECT_EQ(s.TakeUi(), "R 5 , A 12 2");
    EXPECT_EQ(s.fake.unallied, std::vector<uint32_t>{15});
    EXPECT_EQ(AllianceLeaderIdIn(&s.alliance), 4u);
    // A key nobody holds still unflags its record, and posts nothing.
    Remove(s, 17);
    EXPECT_EQ(s.TakeUi(), "");
    EXPECT_EQ(s.fake.unallied.back(), 17u);
}

TEST(GuCliAlliance, TheOwnKeyRemovedAfterTheOwnIndexWasForgottenEmptiesTheListAndKeepsTheOwnEntry) {
    GuAllyScope s;
    s.fake.ownIndex = 2;
    ASSERT_EQ(AllianceSetOwn(&s.alliance, 2), 1u);
    Add(s, 3, 13, kGuildAllianceMember);
    s.TakeUi();
    // With the host answering 0, the removed guild can be recognised as the own one only by the
    // key in the stored entry.
    s.fake.ownIndex = 0;  // a game was entered
    Remove(s, 12);
    EXPECT_EQ(s.TakeUi(), "C , A 12 2");
    EXPECT_EQ(Walk(s.alliance), "12");  // walked once more: the entry is alive
    // A plain clear drops the own entry from the walk as well and, unlike the removal above,
    // announces nothing afterwards.
    AllianceClear(&s.alliance);
    EXPECT_EQ(s.TakeUi(), "C");
    EXPECT_EQ(AllianceNextIn(&s.alliance, nullptr), nullptr);
}

TEST(GuCliAlliance, AnOwnGuildWithoutARecordChangesNothing) {
    GuAllyScope s;
    ASSERT_EQ(AllianceSetOwn(&s.alliance, 3), 1u);
    // Guild 9 has no record in the fake, so the call answers 0 and must leave the entry for guild
    // 3 with its key 10 + 3 = 13.
    EXPECT_EQ(AllianceSetOwn(&s.alliance, 9), 0u);
    ASSERT_NE(s.alliance.ownEntry, nullptr);
    EXPECT_EQ(s.alliance.ownEntry->guildIndex, 3u);
    EXPECT_EQ(s.alliance.ownEntry->key.words[0], 13u);
    EXPECT_EQ(s.alliance.ownEntry->kind, kGuildAllianceLeader);
    // Index 0 has no record either but means no own guild: it is accepted and takes the entry
    // away.
    ASSERT_EQ(AllianceSetOwn(&s.alliance, 0), 1u);
    EXPECT_EQ(s.alliance.ownEntry, nullptr);
}

TEST(GuCliInvites, KindsBeyondTheCountedOnesAreKeptButCountedNowhere) {
    // 3 directly follows the counted kinds 0 to 2; the top value would show index arithmetic that
    // wraps around.
    for (const uint32_t kind : {3u, 7u, 0xffffffffu}) {
        SCOPED_TRACE(kind);
        GuAllyScope s;
        const GuildKey key = GuAllyKey(1);
        // These take slots 1 to 3, so the two invitations below land in 4 and 5.
        for (uint32_t k = 0; k < 3; ++k)
            InviteAdd(&s.invites, &key, k, 0, 0, 0, u"", u"", u"");
        InviteAdd(&s.invites, &key, kind, 0, 0, 0, u"", u"", u"");
        InviteAdd(&s.invites, &key, kind, 0, 0, 0, u"", u"", u"");
        EXPECT_EQ(InviteCountIn(&s.invites, kind), 0u);
        EXPECT_EQ(InviteFind(&s.invites, &key, kind), 4u);
        // One leaves by slot and the other by kind; both ways must leave the counts of kinds 0 to
        // 2 untouched, which the loop below checks.
        InviteRemove(&s.invites, 4);
        InviteDropKind(&s.invites, kind);
        EXPECT_EQ(InviteAt(&s.invites, 5), nullptr);
        for (uint32_t k = 0; k < 3; ++k)
            EXPECT_EQ(InviteCountIn(&s.invites, k), 1u) << k;
        // Freed slots come back most recently freed first; 0 never.
        InviteAdd(&s.invites, &key, 0, 0, 0, 0, u"", u"", u"");
        InviteAdd(&s.invites, &key, 0, 0, 0, 0, u"", u"", u"");
        EXPECT_NE(InviteAt(&s.invites, 5), nullptr);
        EXPECT_NE(InviteAt(&s.invites, 4), nullptr);
        EXPECT_EQ(InviteAt(&s.invites, 0), nullptr);
        EXPECT_EQ(InviteCountIn(&s.invites, 0), 3u);
    }
}

TEST(GuCliInvites, NamesAreCutToTheirFields) {
    GuAllyScope s;
    const GuildKey key = GuAllyKey(1);
    InviteAdd(&s.invites, &key, 1, 6, 40, 1234, kLong, kLong, u"VDVDV");
    const GuildInviteRecord *r = InviteAt(&s.invites, 1);
    ASSERT_NE(r, nullptr);
    // Names keep 31 of the 37 characters, and the tag keeps four of its five.
    EXPECT_EQ(std::u16string(r->name), std::u16string(kLong, 31));
    EXPECT_EQ(std::u16string(r->inviterName), std::u16string(kLong, 31));
    EXPECT_EQ(std::u16string(r->tag), u"VDVD");
    EXPECT_EQ(r->valueA, 6u);
    EXPECT_EQ(r->ageMinutes, 40u);
    EXPECT_EQ(r->receivedMs, 1234u);
}

TEST(GuCliEvents, IdsFollowArrivalAndStartAgainAfterAClear) {
    GuAllyScope s;
    // Event ids count from 0, whereas invitation and member slots begin at 1.
    EventAdd(&s.events, 100, u"Vendral joined");
    EventAdd(&s.events, 200, kLong);
    EXPECT_EQ(s.TakeUi(), "E 0 , E 1");
    ASSERT_NE(EventAt(&s.events, 1), nullptr);
    EXPECT_EQ(EventAt(&s.events, 1)->time, 200u);
    EXPECT_EQ(EventAt(&s.events, 2), nullptr);
    EventClear(&s.events);
    EXPECT_EQ(EventAt(&s.events, 0), nullptr);
    EventAdd(&s.events, 300, u"Tolvaric left");
    EXPECT_EQ(s.TakeUi(), "E 0");
    EXPECT_EQ(std::u16string(EventAt(&s.events, 0)->text), u"Tolvaric left");
}

TEST(GuCliMembers, AMemberAddedAgainLeavesItsSlotFirst) {
    GuAllyScope s;
    MemberAdd(&s.members, u"Vendral", u"Vendral", u"", u"", 0, 0, 0, 1, 3);
    MemberAdd(&s.members, u"Tolvaric", u"Tolvaric", u"", u"", 0, 0, 0, 1, 3);
    // The name is already in slot 1, so that record is removed first and its slot is taken again.
    // Rank 3 falls from 2 to 1, rank 4 rises to 1, and the member count stays 2.
    MemberAdd(&s.members, u"Vendral", u"Vendral II", u"", u"", 0, 0, 0, 1, 4);
    EXPECT_EQ(s.TakeUi(), "MA 1 , MA 2 , MR 1 , MA 1");
    EXPECT_EQ(s.members.memberCount, 2u);
    EXPECT_EQ(s.members.rankCounts[3], 1u);
    EXPECT_EQ(s.members.rankCounts[4], 1u);
    EXPECT_EQ(std::u16string(MemberFind(&s.members, u"Vendral")->view.displayName), u"Vendral II");
}

TEST(GuCliMembers, AnUpdateWaitsForAKnownNameAndThenAppliesEveryField) {
    GuAllyScope s;
    MemberAdd(&s.members, u"Vendral", u"Vendral", u"", u"old", 0, 1000, 0, 1, 2);
    s.TakeUi();
    EXPECT_EQ(MemberFullCountIn(&s.members), 0u);
    GuildMemberUpdate values{};
    StrCopyW(values.displayName, u"Tolvaric", kGuildPlayerNameChars);
    StrCopyW(values.note, u"new", kGuildNoteChars);
    values.statusMinutes = 7;
    values.status = 2;
    values.rank = 3;
    // The four fields gather in one pending update, and no message is posted until it is applied.
    MemberUpdateField(&s.members, kGuMemberDisplayName, values);
    MemberUpdateField(&s.members, kGuMemberNote, values);
    MemberUpdateField(&s.members, kGuMemberStatus, values);
    MemberUpdateField(&s.members, kGuMemberRank, values);
    // An unknown name must not use up the pending update, or the apply for Vendral would find
    // nothing.
    EXPECT_EQ(MemberUpdateApply(&s.members, u"Nobody", 4000), 0u);
    EXPECT_EQ(s.TakeUi(), "");
    EXPECT_EQ(MemberUpdateApply(&s.members, u"Vendral", 5000), 1u);
    // The second and third numbers are the time and status given to MemberAdd, 1000 and 1, not the
    // new 5000 and 2.
    EXPECT_EQ(s.TakeUi(), "MU 1 1000 1");
    const GuildMemberView &v = MemberFind(&s.members, u"Vendral")->view;
    EXPECT_EQ(std::u16string(v.displayName), u"Tolvaric");
    EXPECT_EQ(std::u16string(v.note), u"new");
    EXPECT_EQ(v.statusMinutes, 7u);
    EXPECT_EQ(v.statusReceivedMs, 5000u);
    EXPECT_EQ(v.status, 2u);
    // The rank went from 2 to 3, which makes a full member.
    EXPECT_EQ(MemberFullCountIn(&s.members), 1u);
    EXPECT_EQ(s.members.rankCounts[2], 0u);
    EXPECT_EQ(s.members.pending, nullptr);
    // An apply with nothing pending (the server broke its order) changes
    // nothing.
    EXPECT_EQ(MemberUpdateApply(&s.members, u"Vendral", 6000), 0u);
    EXPECT_EQ(s.TakeUi(), "");
    // Fields left over when the roster goes do not land on the next one.
    MemberUpdateField(&s.members, kGuMemberRank, values);
    MemberClear(&s.members);
    MemberAdd(&s.members, u"Vendral", u"Vendral", u"", u"", 0, 0, 0, 1, 2);
    // Had the clear kept the pending rank 3, this apply would return 1 and lift the new member
    // from rank 2.
    EXPECT_EQ(MemberUpdateApply(&s.members, u"Vendral", 7000), 0u);
    EXPECT_EQ(MemberFind(&s.members, u"Vendral")->view.rank, 2u);
}

TEST(GuCliMembers, RanksBeyondFiveCountOnlyAsMembers) {
    // 6 is the first rank past 5; the larger ones would show an unchecked index into rankCounts.
    for (const uint32_t rank : {6u, 99u, 0xffffffffu}) {
        SCOPED_TRACE(rank);
        GuAllyScope s;
        MemberAdd(&s.members, u"Vendral", u"Vendral", u"", u"", 0, 0, 0, 1, rank);
        EXPECT_EQ(s.members.memberCount, 1u);
        GuildMemberUpdate values{};
        values.rank = 5;
        MemberUpdateField(&s.members, kGuMemberRank, values);
        // Coming from an uncounted rank, the change may only add to rank 5; there is no old count
        // to lower.
        ASSERT_EQ(MemberUpdateApply(&s.members, u"Vendral", 0), 1u);
        EXPECT_EQ(MemberFullCountIn(&s.members), 1u);
        values.rank = rank;
        MemberUpdateField(&s.members, kGuMemberRank, values);
        ASSERT_EQ(MemberUpdateApply(&s.members, u"Vendral", 0), 1u);
        // Going back lowers rank 5 to 0 and raises no other count.
        for (uint32_t r = 0; r < kGuildRanks; ++r)
            EXPECT_EQ(s.members.rankCounts[r], 0u) << r;
        // Only memberCount may fall here, since the rank held now was never counted.
        MemberRemove(&s.members, MemberFind(&s.members, u"Vendral"));
        EXPECT_EQ(s.members.memberCount, 0u);
        for (uint32_t r = 0; r < kGuildRanks; ++r)
            EXPECT_EQ(s.members.rankCounts[r], 0u) << r;
    }
}
