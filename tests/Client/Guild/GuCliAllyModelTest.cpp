// The alliance, invitations and member roster against a Python model that
// keeps them by brute force: over random scripts, every operation posts the
// model's UI messages in its order, and the queries show the model's state.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "GuCliAllyFake.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Each byte becomes one UTF-16 unit with no decoding, which is right only while the scripts keep
// their names in ASCII.
std::u16string Wide(const std::string &text) {
    return std::u16string(text.begin(), text.end());
}

// Undoes Wide for the state lines; the text must be terminated, and a unit above 0xff would lose
// its upper byte.
std::string GuAllyNarrow(const char16_t *text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

// Returns the UI line a model operation writes for itself (the find).
std::string ApplyAlliance(GuAllyScope &s, std::istringstream &in) {
    std::string op;
    uint32_t a = 0, b = 0, c = 0, d = 0;
    in >> op;
    if (op == "add") {
        in >> a >> b >> c >> d;
        // The script gives the guild index, the first key word, a value passed on as it is, and
        // the kind: "add 3 13 0 2" enters guild 3 under key {13, 0, 0, 0} with kind 2.
        const GuildKey key = GuAllyKey(b);
        AllianceAdd(&s.alliance, a, &key, c, d);
    } else if (op == "rm") {
        in >> a;
        const GuildKey key = GuAllyKey(a);
        AllianceRemoveByKey(&s.alliance, &key);
    } else if (op == "setown") {
        in >> a;
        EXPECT_EQ(AllianceSetOwn(&s.alliance, a), 1u);
    } else if (op == "clear") {
        AllianceClear(&s.alliance);
    } else if (op == "rebind") {
        in >> a >> b;
        const GuildKey key = GuAllyKey(a);
        AllianceRebind(&s.alliance, &key, b);
    } else if (op == "zero") {
        AllianceZeroIndexes(&s.alliance);
    } else {
        // Changes only what the host answers as own index and calls nothing in the alliance, so
        // the host and the stored own entry can disagree. An unknown operation also ends up here
        // and fails the check.
        EXPECT_EQ(op, "own");
        in >> s.fake.ownIndex;
    }
    return "";
}

// The layout must match the model's "=" line to the character. An entry for guild 3 of kind 2
// under key 13 is written "3:2:13", in list order, so a wrong order fails too.
std::string AllianceState(const GuAllyScope &s) {
    std::string walk;
    for (const GuildAllianceEntry *e = AllianceNextIn(&s.alliance, nullptr); e; e = AllianceNextIn(&s.alliance, e))
        walk += (walk.empty() ? "" : " ") + std::to_string(e->guildIndex) + ":" + std::to_string(e->kind) + ":" +
                std::to_string(e->key.words[0]);
    uint32_t allegiance = 0, total = 0;
    AllianceAllegianceIn(&s.alliance, &allegiance, &total);
    std::string kinds;
    // Index 0 never has a record and 1 to 5 are the fake's guilds; a lookup without an entry is
    // written as 0.
    for (uint32_t i = 0; i < 6; ++i) {
        const GuildAllianceEntry *e = AllianceFindIndex(&s.alliance, i, s.fake.ownIndex);
        kinds += (i ? " " : "") + std::to_string(e ? e->kind : 0);
    }
    return "a " + walk + " | " + std::to_string(AllianceLeaderIdIn(&s.alliance)) + " | " + std::to_string(allegiance) +
           " " + std::to_string(total) + " | " + kinds;
}

std::string ApplyInvite(GuAllyScope &s, std::istringstream &in) {
    std::string op;
    uint32_t a = 0, b = 0;
    in >> op;
    if (op == "add") {
        in >> a >> b;
        const GuildKey key = GuAllyKey(a);
        InviteAdd(&s.invites, &key, b, 0, 0, 0, u"Vendral", u"Tolvaric", u"TV");
    } else if (op == "rm") {
        in >> a;
        InviteRemove(&s.invites, a);
    } else if (op == "rmkind") {
        in >> a;
        InviteRemoveKind(&s.invites, a);
    } else if (op == "drop") {
        in >> a;
        InviteDropKind(&s.invites, a);
    } else if (op == "find") {
        in >> a >> b;
        const GuildKey key = GuAllyKey(a);
        const uint32_t slot = InviteFind(&s.invites, &key, b);
        // The message handler's use of a find: remove what was found.
        InviteRemove(&s.invites, slot);
        // The found slot is a return value, so the test puts it before the posted messages: if the
        // removal of slot 4 posts "IR 4", the compared text is "F 4 , IR 4".
        return "F " + std::to_string(slot);
    } else {
        EXPECT_EQ(op, "clear");
        InviteClear(&s.invites);
    }
    return "";
}

std::string InviteState(const GuAllyScope &s) {
    std::string listed;
    uint32_t cursor = 0;
    while (const GuildInviteRecord *r = InviteNextIn(&s.invites, &cursor)) {
        // The slot written in a record must lead back to that same record, or a caller that keeps
        // slot numbers would reach another one.
        EXPECT_EQ(InviteAt(&s.invites, r->slot), r);
        listed += (listed.empty() ? "" : " ") + std::to_string(r->slot) + ":" + std::to_string(r->key.words[0]) + ":" +
                  std::to_string(r->kind);
    }
    EXPECT_EQ(InviteAt(&s.invites, 0), nullptr);
    std::string counts;
    // Kind 3 is one past the counted kinds, so its figure shows that such invitations are not
    // counted.
    for (uint32_t kind = 0; kind < 4; ++kind)
        counts += (kind ? " " : "") + std::to_string(InviteCountIn(&s.invites, kind));
    return "i " + listed + " | " + counts;
}

std::string ApplyMember(GuAllyScope &s, std::istringstream &in) {
    std::string op, name;
    uint32_t a = 0, b = 0, now = 0;
    in >> op;
    if (op == "add") {
        in >> name >> a >> b >> now;
        const std::u16string wide = Wide(name);
        // The script has the rank before the value that MemberAdd takes ahead of it, so a and b
        // change places here.
        MemberAdd(&s.members, wide.c_str(), wide.c_str(), u"", u"", 5, now, 0, b, a);
    } else if (op == "rm") {
        in >> name;
        const std::u16string wide = Wide(name);
        if (GuildMemberRecord *m = MemberFind(&s.members, wide.c_str()))
            MemberRemove(&s.members, m);
    } else if (op == "field") {
        in >> a >> b;
        GuildMemberUpdate values{};
        const std::u16string display = Wide("d" + std::to_string(b));
        StrCopyW(values.displayName, display.c_str(), kGuildPlayerNameChars);
        // One number fills the fields, so whichever one the script selects is recognisable in the
        // state: 3 gives "d3" as display name and 3 as status or rank.
        values.status = values.statusMinutes = values.rank = b;
        MemberUpdateField(&s.members, a, values);
    } else if (op == "apply") {
        in >> name >> now;
        const std::u16string wide = Wide(name);
        MemberUpdateApply(&s.members, wide.c_str(), now);
    } else {
        EXPECT_EQ(op, "clear");
        MemberClear(&s.members);
    }
    return "";
}

std::string MemberState(const GuAllyScope &s) {
    std::string listed;
    uint32_t cursor = 0;
    while (const GuildMemberRecord *m = GuCliSlotNext(&s.members.slots, &cursor)) {
        const GuildMemberView &v = m->view;
        EXPECT_EQ(MemberFind(&s.members, v.name), m);
        listed += (listed.empty() ? "" : " ") + std::to_string(v.slot) + ":" + GuAllyNarrow(v.name) + ":" +
                  GuAllyNarrow(v.displayName) + ":" + std::to_string(v.rank) + ":" + std::to_string(v.status) + ":" +
                  std::to_string(v.statusReceivedMs);
    }
    std::string ranks;
    for (uint32_t r = 0; r < kGuildRanks; ++r)
        ranks += (r ? " " : "") + std::to_string(s.members.rankCounts[r]);
    return "m " + listed + " | " + std::to_string(s.members.memberCount) + " | " + ranks + " | " +
           std::to_string(MemberFullCountIn(&s.members));
}

}  // namespace

TEST(GuCliCollections, RandomScriptsFollowThePythonModel) {
    TempDir dir;
    const std::string vectors = dir.Path() + "/collections.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Guild/guild_collections_model.py") + " " + vectors);
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream file(vectors);
    std::string line, pending, previous;
    std::unique_ptr<GuAllyScope> s;
    uint32_t checks = 0;
    while (std::getline(file, line)) {
        if (line == "new") {
            // The old scope must go before the new one is built. Its destructor sets g_guAllyFake
            // to null, and a plain assignment would run it after the new constructor and leave the
            // new host without its fake.
            s.reset();
            s = std::make_unique<GuAllyScope>();
            continue;
        }
        std::istringstream in(line);
        std::string head;
        in >> head;
        if (head == "ui") {
            // An operation that posts nothing may have a bare "ui" line of two characters, for
            // which substr(3) would throw.
            std::string expected = line.size() > 3 ? line.substr(3) : "";
            std::string got = pending;
            const std::string posted = s->TakeUi();
            if (!posted.empty())
                got += (got.empty() ? "" : " , ") + posted;
            ASSERT_EQ(got, expected) << previous;
        } else if (head == "=") {
            const std::string expected = line.substr(2);
            const std::string got = expected[0] == 'a'   ? AllianceState(*s)
                                    : expected[0] == 'i' ? InviteState(*s)
                                                         : MemberState(*s);
            ASSERT_EQ(got, expected) << previous;
            ++checks;
        } else {
            previous = line;
            // The operation runs at once, but its messages stay in the fake until the next "ui"
            // line takes them.
            pending = head == "a" ? ApplyAlliance(*s, in) : head == "i" ? ApplyInvite(*s, in) : ApplyMember(*s, in);
        }
    }
    // A file cut short or holding no state lines would otherwise pass without testing much.
    EXPECT_GT(checks, 3000u);
}
