// The guild lists' rules: the member order inside a rank against a python
// model over 400 generated members, the guest invitation's time left at the
// edges of its 480 minutes, and the status texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "Client/Guild/GuCliAllyApi.h"
#include "Game/Guild/GuildApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Makes a member for the ordering tests. The view starts zeroed and the loop stops one short of
// the array's size, so a long name is cut but stays terminated. Characters are widened one by one,
// which suits ASCII names only. Rank and slot are the same for all, so they cannot decide the
// order.
GuildMemberView RosterMember(const std::string &name, uint32_t status, uint32_t minutes, uint32_t received) {
    GuildMemberView m{};
    for (size_t i = 0; i < name.size() && i + 1 < kGuildPlayerNameChars; ++i)
        m.displayName[i] = m.name[i] = char16_t(name[i]);
    m.status = status;
    m.statusMinutes = minutes;
    m.statusReceivedMs = received;
    m.rank = 3;
    m.slot = 1;
    return m;
}

// Turns the display name back into the narrow string RosterMember was given, so the result can be
// compared with the model's output.
std::string RosterName(const GuildMemberView &m) {
    std::string out;
    for (const char16_t *c = m.displayName; *c; ++c)
        out += char(*c);
    return out;
}

TEST(GuildRules, MembersSortAsTheModelOrdersThem) {
    // The model script prints the clock, the members and the expected order as words separated by
    // white space; a failed run ends the test with its output as the message.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Guild/guild_member_order_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::string head;
    uint32_t now = 0;
    std::vector<GuildMemberView> members;
    std::vector<std::string> expected;
    while (in >> head) {
        if (head == "now") {
            in >> now;
        } else if (head == "member") {
            std::string name;
            uint32_t status = 0, minutes = 0, received = 0;
            in >> name >> status >> minutes >> received;
            members.push_back(RosterMember(name, status, minutes, received));
        } else if (head == "order") {
            std::string name;
            // Reads names to the end of the output, so the order has to be the last thing the
            // model prints. The failed read at the end also stops the outer loop.
            while (in >> name)
                expected.push_back(name);
        }
    }
    // Checked before sorting, since two empty or equally cut lists would otherwise compare equal
    // and pass.
    ASSERT_EQ(members.size(), 400u);
    ASSERT_EQ(expected.size(), members.size());
    // "a goes after b" is b < a.
    std::stable_sort(members.begin(), members.end(), [now](const GuildMemberView &x, const GuildMemberView &y) {
        // The arguments are swapped because the sort needs a "goes before" test; passed straight
        // through, they would give the reverse order.
        return GuildMemberCompareAt(y, x, now);
    });
    std::vector<std::string> got;
    for (const GuildMemberView &m : members)
        got.push_back(RosterName(m));
    EXPECT_EQ(got, expected);
}

TEST(GuildRules, OfflineTimeCountsAtTheShownGranularity) {
    const uint32_t now = 5000000;
    // 2 minutes before 3 hours; 3 hours before 2 days; within one shown
    // count the names decide; no information goes last.
    const GuildMemberView twoMinutes = RosterMember("Z", 0, 2, now);
    const GuildMemberView threeHours = RosterMember("A", 0, 180, now);
    const GuildMemberView twoDays = RosterMember("B", 0, 2880, now);
    // 181 minutes reported 30 seconds ago make 10890 seconds. That still shows as 3 hours, like
    // the 10800 of threeHours, so "C" goes after "A" by name.
    const GuildMemberView threeHoursLater = RosterMember("C", 0, 181, now - 30000);
    const GuildMemberView unknown = RosterMember("A", 0, 0, now);
    // The large minute count and late name would both put this member last; being online has to
    // outweigh them.
    const GuildMemberView online = RosterMember("zz", 1, 5000, now);
    EXPECT_TRUE(GuildMemberCompareAt(threeHours, twoMinutes, now));
    EXPECT_TRUE(GuildMemberCompareAt(twoDays, threeHours, now));
    EXPECT_TRUE(GuildMemberCompareAt(threeHoursLater, threeHours, now)) << "both 3 hours: by name";
    EXPECT_FALSE(GuildMemberCompareAt(threeHours, threeHoursLater, now));
    EXPECT_TRUE(GuildMemberCompareAt(unknown, twoDays, now));
    EXPECT_TRUE(GuildMemberCompareAt(twoMinutes, online, now));
    EXPECT_FALSE(GuildMemberCompareAt(online, unknown, now));
    EXPECT_EQ(GuildMemberOfflineSeconds(now, unknown), 0u);
    EXPECT_EQ(GuildMemberOfflineSeconds(now, threeHoursLater), 181u * 60 + 30);
}

TEST(GuildRules, AGuestInvitationsTimeLeftOverItsEightHours) {
    struct Row {
        uint32_t elapsedMinutes;
        GuildRemaining left;
        uint32_t text;
    };
    // From one hour up, the time left is rounded up to whole hours with text 519; below that it is
    // minutes with text 520. After 1 minute 479 remain and show as 8 hours, after 419 the
    // remaining 61 show as 2, and after 421 it is 59 minutes. From 480 on it stays at zero.
    const Row rows[] = {
        {0, {8, 0}, 519},  {1, {8, 0}, 519},  {60, {7, 0}, 519}, {419, {2, 0}, 519}, {420, {1, 0}, 519},
        {421, {0, 59}, 520}, {479, {0, 1}, 520}, {480, {0, 0}, 520}, {481, {0, 0}, 520}, {100000, {0, 0}, 520},
    };
    for (const Row &row : rows) {
        // Half of the elapsed time before the arrival, half on the clock since.
        GuildInviteRecord invite{};
        // An odd count leaves the larger half to the clock: 421 splits into 210 here and 211
        // there.
        invite.ageMinutes = row.elapsedMinutes / 2;
        invite.receivedMs = 0xFFFF0000u;  // the clock wraps in between
        // The extra 59999 ms are a started minute that must not count. The largest row puts 50000
        // minutes on the clock, 3,000,000,000 ms, which still fits in 32 bits, so the unsigned
        // difference survives the wrap.
        const uint32_t now = invite.receivedMs + (row.elapsedMinutes - invite.ageMinutes) * 60000 + 59999;
        const GuildRemaining left = GuildInviteRemaining(invite, now);
        EXPECT_EQ(left, row.left) << row.elapsedMinutes;
        EXPECT_EQ(GuildInviteRemainingTextId(left), row.text) << row.elapsedMinutes;
    }
    GuildInviteRecord wrapped{};
    // Adding the 100 minutes on the clock in 32 bits would wrap to 84 and leave 396 minutes, shown
    // as 7 hours. The expected zero rules out such a plain sum.
    wrapped.ageMinutes = 0xFFFFFFF0u;  // a server's age past any window
    EXPECT_EQ(GuildInviteRemaining(wrapped, 60000 * 100), (GuildRemaining{0, 0}));
}

TEST(GuildRules, InviteCategoriesSayWhoMayInvite) {
    struct Row {
        uint32_t category;
        bool observing;
        uint32_t rank, status;
        GuildInviteRule rule;
    };
    // A rule is a text id and whether inviting is allowed. Rank 4 may invite members at status 0,
    // but guests only from 40: 39 gives 36695 and 40 gives 515. Observing refuses even rank 5, as
    // does a category other than 1 and 2.
    const Row rows[] = {
        {1, false, 3, 100, {36693, false}}, {1, false, 4, 0, {516, true}},     {1, false, 5, 0, {516, true}},
        {2, false, 3, 100, {36694, false}}, {2, false, 4, 39, {36695, false}}, {2, false, 4, 40, {515, true}},
        {2, false, 5, 40, {515, true}},     {1, true, 5, 100, {100298, false}}, {2, true, 5, 100, {100298, false}},
        {3, false, 5, 100, {100298, false}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(GuildMemberInviteRule(r.category, r.observing, r.rank, r.status), r.rule)
            << r.category << " " << r.observing << " " << r.rank << " " << r.status;
    struct AllyRow {
        bool observing, leader;
        uint32_t status, faction;
        GuildInviteRule rule;
    };
    // Each refused row breaks one condition: observing, not leading, status 19 where 20 is enough,
    // or faction 4. The last row has the same status 20 with faction 0 and is allowed.
    const AllyRow ally[] = {
        {true, true, 100, 1, {100298, false}}, {false, false, 100, 1, {33164, false}},
        {false, true, 19, 1, {33165, false}},  {false, true, 20, 4, {33162, false}},
        {false, true, 20, 0, {514, true}},
    };
    for (const AllyRow &r : ally)
        EXPECT_EQ(GuildAllianceInviteRule(r.observing, r.leader, r.status, r.faction), r.rule)
            << r.observing << " " << r.leader << " " << r.status << " " << r.faction;
    // True means the first name goes after the second, the same sense as the member comparison.
    // With a missing name neither order is true, so such a row counts as equal to the other.
    EXPECT_TRUE(GuildAllianceGuildCompare(u"Vendral", u"Tolvaric"));
    EXPECT_FALSE(GuildAllianceGuildCompare(u"Tolvaric", u"Vendral"));
    EXPECT_FALSE(GuildAllianceGuildCompare(u"Vendral", nullptr)) << "a row without its guild's record yet";
    EXPECT_FALSE(GuildAllianceGuildCompare(nullptr, u"Tolvaric"));
}

TEST(GuildRules, AllianceButtonsByLeadershipSelectionStandingAndPending) {
    // Shown/enabled of remove (3), leave (4), leave hall (5), cancel (6), travel (7).
    struct Row {
        const char *what;
        GuildAllianceState s;
        std::string want;  // "se" per button: S shown, E enabled, - neither
    };
    // Several rows differ from another in one value, which shows its effect. With a pending
    // request cancel goes from SE to S-; status 39 in place of 50 disables travel but leaves
    // remove alone.
    const Row rows[] = {
        {"no alliance lead, another guild", {false, 7, false, 2, 50, 5, false, false}, "-- -- -- -- SE"},
        {"no lead, own guild, leader", {false, 7, true, 2, 50, 5, false, false}, "-- SE SE -- SE"},
        {"own guild leading: no leaving", {true, 7, true, 3, 50, 5, false, false}, "-- S- SE -- SE"},
        {"own guild in the hall", {true, 7, true, 3, 50, 5, false, true}, "-- S- SE -- --"},
        {"leader selects a member", {true, 8, false, 2, 50, 5, false, false}, "SE -- -- -- SE"},
        {"leader selects an invited guild", {true, 8, false, 1, 50, 5, false, false}, "-- -- -- SE S-"},
        {"a pending request", {true, 8, false, 1, 50, 5, true, false}, "-- -- -- S- S-"},
        {"a guild without a hall yet", {true, 8, false, 2, 39, 5, false, false}, "SE -- -- -- S-"},
        {"no selection", {true, 0, false, 0, 0, 5, false, false}, "S- -- -- -- S-"},
        {"an officer on its own guild", {false, 7, true, 2, 50, 4, false, false}, "-- -- SE -- SE"},
    };
    for (const Row &r : rows) {
        const GuildAllianceButtons b = GuildAllianceButtonRules(r.s);
        std::string got;
        // The index counts from 0 in the order of the button list above, so index 0 is remove and
        // index 4 is travel.
        for (uint32_t i = 0; i < kGuildAllyButtonCount; ++i) {
            if (i)
                got += ' ';
            const GuildAllianceButton &x = b.button[i];
            // A hidden button that is still enabled prints as -E. No row expects that, so it fails
            // instead of passing as hidden.
            got += x.shown ? (x.enabled ? "SE" : "S-") : (x.enabled ? "-E" : "--");
        }
        EXPECT_EQ(got, r.want) << r.what;
    }
}

TEST(GuildRules, StatusTexts) {
    // Only 0 to 3 have texts of their own; 4 and 5 check that a status past them gets 100298.
    const uint32_t expected[] = {493, 494, 492, 491, 100298, 100298};
    for (uint32_t s = 0; s < 6; ++s)
        EXPECT_EQ(GuildMemberStatusTextId(s), expected[s]) << s;
}

}  // namespace
