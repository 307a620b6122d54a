// The party records: the described-party batch, the additions and their
// broadcasts, the flat member list against a brute-force model, queries
// of unknown parties, minions, called targets, lock count, match mode and
// the reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "Client/Party/PyCliInt.h"
#include "PyCliScope.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The index's storage order is not part of what the tests check, so the pairs are sorted by key
// and then position before comparing. A key listed twice stays as two pairs.
Pairs SortedPairs(const CArray<PartyIndexPair> &index) {
    Pairs out;
    for (const PartyIndexPair &p : index)
        out.push_back({p.key, p.position});
    std::sort(out.begin(), out.end());
    return out;
}

// Takes the rest of the line two numbers at a time until a read fails. A line with nothing left
// gives an empty list, and an unpaired last number is dropped.
Pairs ReadPairs(std::istringstream &in) {
    Pairs out;
    for (uint32_t a, b; in >> a >> b;)
        out.push_back({a, b});
    return out;
}

// Removes the first match and keeps the order of the rest, which the flat member list depends on.
// With 4 elements and a match at 1, the 2 elements from place 2 move down to place 1 and the count
// becomes 3. Without a match the list stays as it is.
template <typename T, typename Match>
void EraseFirst(CArray<T> *list, Match match) {
    for (uint32_t i = 0; i < list->count; ++i)
        if (match((*list)[i])) {
            ArrayMoveElements(list, i, i + 1, list->count - i - 1);
            ArrayTruncate(list, list->count - 1);
            return;
        }
}

// Plays one script line on party 5, the id the test describes at each "new" line. An assertion
// that fails in here leaves only this helper, so the test itself carries on with the next line.
void ApplyStep(PyCliParty *party, const std::string &op, std::istringstream &in) {
    constexpr uint32_t kId = 5;
    uint32_t key = 0, owner = 0;
    in >> key;
    if (op == "p") {
        PyCliPlayerAdd(kId, key, 0);
    } else if (op == "h") {
        PyCliHeroAdd(kId, key, u"Tolvaric", 0, 0);
    } else if (op == "c") {
        in >> owner;
        // The script gives the henchman's agent before its owner, while the call takes the owner
        // first.
        PyCliHenchmanAdd(kId, owner, key, 1, 0);
    } else if (op == "m") {
        PyCliPartyAddMinion(kId, key);
    } else if (op == "rp") {
        // A player is removed by place, not by number, so the place is looked up first. ~0u means
        // the number is not listed, and the step then does nothing.
        const uint32_t at = PyCliPlayerPosition(party, key);
        if (at != ~0u)
            PyCliPlayerRemoveAt(party, at);
    } else if (op == "rh") {
        // The hero array is edited directly here, so the party has to be marked dirty by hand.
        // Without the mark the next look-up would still read the flat list that contains the
        // removed hero.
        EraseFirst(&party->heroes, [&](const PartyHero &h) { return h.agentId == key; });
        party->dirty = 1;
    } else if (op == "rc") {
        EraseFirst(&party->henchmen, [&](const PartyHenchman &h) { return h.agentId == key; });
        party->dirty = 1;
    } else {
        ASSERT_EQ(op, "rm");
        PyCliPartyRemoveMinion(kId, key);
    }
}

}  // namespace

// Random add/remove scripts against a model that builds the list and both
// indexes by brute force; every look-up by agent and by player finds a
// member of that key, and keys nobody has find nothing.
TEST(PyCliMembers, RandomScriptsFollowThePythonModel) {
    // The Python model writes a script of "new" lines, add and remove steps, and "=" lines holding
    // the state it expects at that point. The C++ side replays the steps and compares at each "="
    // line.
    TempDir dir;
    const std::string vectors = dir.Path() + "/members.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Party/party_members_model.py") + " " + vectors);
    ASSERT_EQ(run.status, 0) << run.output;
    PyCliScope s;
    std::ifstream file(vectors);
    std::string line;
    PyCliParty *party = nullptr;
    uint32_t checks = 0;
    std::vector<std::pair<uint32_t, uint32_t>> members;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "new") {
            // The reset frees the party of the previous script, so the pointer kept from it is
            // stale and is fetched again below. A description with no additions between begin and
            // end still creates an empty party.
            PyCliReset();
            ASSERT_EQ(PyCliDescribeBegin(5), 1u);
            ASSERT_EQ(PyCliDescribeEnd(5), 1u);
            party = PyCliPartyFind(5);
            ASSERT_NE(party, nullptr);
            continue;
        }
        if (op != "=") {
            ApplyStep(party, op, in);
            continue;
        }
        std::string what;
        in >> what;
        if (what == "M") {
            members.clear();
            for (uint32_t kind, id; in >> kind >> id;)
                members.push_back({kind, id});
            // The order counts here: the model's n-th pair must be the member at place n, and the
            // member must also store that place itself.
            for (uint32_t i = 0; i < members.size(); ++i) {
                const PartyMember *m = PyCliPartyGetMember(5, i);
                ASSERT_NE(m, nullptr) << line;
                EXPECT_EQ(m->position, i);
                EXPECT_EQ(std::make_pair(m->kind, m->id), members[i]) << line << " at " << i;
            }
            // One place past the model's last member must be empty, otherwise a list with extra
            // members at its end would pass.
            EXPECT_EQ(PyCliPartyGetMember(5, uint32_t(members.size())), nullptr);
        } else {
            const bool agents = what == "A";
            const Pairs expected = ReadPairs(in);
            // The index arrays are read directly, without a look-up that could bring them up to
            // date first. They are current only if an "= M" line, whose look-ups rebuild the list,
            // came after the last change.
            ASSERT_EQ(SortedPairs(agents ? party->agentIndex : party->playerIndex), expected) << line;
            for (const auto &[key, position] : expected) {
                const PartyMember *m =
                    agents ? PyCliPartyFindAgentMember(5, key) : PyCliPartyFindPlayerMember(5, key);
                ASSERT_NE(m, nullptr) << what << " " << key;
                EXPECT_EQ(m->id, key);
                EXPECT_EQ(m->kind, agents ? 1u : 0u);
                // A key can stand at several places, since a player may be added twice. The
                // look-up may return any of them, so the test asks only that the pair is among the
                // expected ones.
                EXPECT_TRUE(std::count(expected.begin(), expected.end(), std::make_pair(key, m->position)));
            }
            // This relies on the scripts leaving 99 unused, both as an agent and as a player.
            EXPECT_EQ(agents ? PyCliPartyFindAgentMember(5, 99) : PyCliPartyFindPlayerMember(5, 99), nullptr);
            ++checks;
        }
    }
    // Guards against a script that is empty or cut short, which would otherwise pass without
    // comparing anything. Only the index lines are counted.
    EXPECT_GT(checks, 500u);
}

// The list is rebuilt only after a member list changed: a look-up without a
// change reads the list as it stands.
TEST(PyCliMembers, RebuiltOnlyWhenAListChanged) {
    PyCliScope s;
    s.OwnParty(3, {10, 11}, true);
    ASSERT_EQ(PyCliPartyGetMember(0, 1)->id, 11u);
    s.Table().own->members[1].id = 77;  // marks the list as last built
    EXPECT_EQ(PyCliPartyGetMember(0, 1)->id, 77u);
    PyCliHeroAdd(0, 40, u"Vendral", 1, 2);
    // Adding the hero marks the party as changed, so this look-up builds the list anew from the
    // players and heroes. The planted 77 gives way to 11, and the hero follows the two players at
    // place 2.
    EXPECT_EQ(PyCliPartyGetMember(0, 1)->id, 11u);
    EXPECT_EQ(PyCliPartyGetMember(0, 2)->id, 40u);
}

TEST(PyCliParty, DescribedPartyBroadcastsNothingAndKeepsMinionsWhenReplaced) {
    PyCliScope s;
    // Party 4 exists with a minion, a player and a request-list membership.
    PyCliPartyAddMinion(4, 900);
    PyCliPlayerAdd(4, 1, 0);
    PyCliParty *party = PyCliPartyFind(4);
    // The party is linked into the request list by hand, so that the test can see whether the link
    // survives the new description. The count is a separate field and has to be raised along with
    // the link.
    ListPushBack(&s.Table().incomingRequests, party);
    ++s.Table().incomingCount;
    s.fake.Clear();

    ASSERT_EQ(PyCliDescribeBegin(4), 1u);
    EXPECT_EQ(PyCliDescribeBegin(6), 0u) << "one description at a time";
    // While the description of party 4 is open, additions that name 4 go to the pending party.
    // That is why nothing is posted and the stored party still has its one player.
    PyCliPlayerAdd(4, 20, 7);
    PyCliPlayerAdd(4, 21, 0);
    PyCliHeroAdd(4, 30, u"Tolvaric", 1, 2);
    PyCliHenchmanAdd(4, 20, 31, 3, 4);
    EXPECT_TRUE(s.fake.ui.empty());
    EXPECT_TRUE(s.fake.avatars.empty());
    EXPECT_EQ(PyCliPartyGetPlayerCount(4), 1u) << "the stored party is unchanged until the end";

    EXPECT_EQ(PyCliDescribeEnd(6), 0u) << "the end must name the pending party";
    ASSERT_EQ(PyCliDescribeEnd(4), 1u);
    // The request list links the party object itself, so the end of a description must fill the
    // existing object. A new object would leave the list pointing at the old one.
    EXPECT_EQ(PyCliPartyFind(4), party) << "the party keeps its identity";
    EXPECT_EQ(PyCliPartyGetPlayerCount(4), 2u);
    // The player was added with flags 7, binary 111; keeping bits 0 and 1 leaves 3.
    EXPECT_EQ(PyCliPartyGetPlayer(4, 0)->flags, 3u) << "flags bits 0 and 1 kept";
    EXPECT_EQ(PyCliPartyGetHeroCount(4), 1u);
    EXPECT_EQ(PyCliPartyGetHenchmanCount(4), 1u);
    EXPECT_EQ(PyCliPartyGetMinionCount(4), 1u);
    // Minions are not part of a description, so agent 900 has to be carried over from the stored
    // party.
    EXPECT_EQ(*PyCliPartyGetMinion(4, 0), 900u);
    EXPECT_EQ(PyCliPartyFindAgentMember(4, 900)->kind, 1u);
    CArray<uint32_t> ids;
    PyCliGetIncomingRequests(&ids);
    ASSERT_EQ(ids.count, 1u);
    EXPECT_EQ(ids[0], 4u);
    EXPECT_TRUE(s.fake.ui.empty());
    // One refresh of all avatars stands in for a refresh per agent, although a hero and a henchman
    // arrived.
    EXPECT_EQ(s.fake.avatars, std::vector<uint32_t>{~0u});
}

TEST(PyCliParty, AdditionsBroadcastWithThePostedPartyId) {
    PyCliScope s;
    // Party 3 becomes the own party, so ids 0 and 3 name the same party in the calls below.
    s.OwnParty(3, {10}, false);
    PyCliDescribeBegin(8);
    PyCliDescribeEnd(8);
    s.fake.Clear();

    EXPECT_EQ(PyCliHeroAdd(0, 40, u"Vendral", 1, 2), 1u);
    EXPECT_EQ(PyCliHeroAdd(3, 40, u"Other", 5, 6), 1u) << "a listed hero is ignored";
    EXPECT_EQ(PyCliPlayerAdd(8, 12, 0), 1u);
    EXPECT_EQ(PyCliPlayerAdd(8, 12, 0), 1u);
    EXPECT_EQ(PyCliHenchmanAdd(3, 99, 50, 1, 2), 1u);
    EXPECT_EQ(PyCliHenchmanAdd(3, 99, 50, 1, 2), 1u);
    // Six additions give five messages, because the repeated hero is accepted with 1 but changes
    // nothing. The repeated player and the repeated henchman are both stored and posted again.
    ASSERT_EQ(s.fake.UiCodes(), (std::vector<uint32_t>{UI_MSG_PARTY_HERO_ADDED, UI_MSG_PARTY_PLAYER_ADDED,
                                                       UI_MSG_PARTY_PLAYER_ADDED, UI_MSG_PARTY_HENCHMAN_ADDED,
                                                       UI_MSG_PARTY_HENCHMAN_ADDED}));
    EXPECT_EQ(s.fake.ui[0].words[0], 0u) << "the own party posts id 0";
    EXPECT_EQ(s.fake.ui[1].words[0], 8u);
    EXPECT_EQ(s.fake.ui[3].words[0], 0u);
    // The second word is the address of the stored hero record, which is why it can be compared
    // with the getter's result.
    const auto *hero = reinterpret_cast<const PartyHero *>(s.fake.ui[0].words[1]);
    EXPECT_EQ(hero, PyCliPartyGetHero(0, 0));
    EXPECT_EQ(std::u16string(PyCliPartyGetHero(3, 0)->name), u"Vendral");
    EXPECT_EQ(PyCliPartyGetHero(0, 0)->value2, 2u);
    EXPECT_EQ(s.fake.avatars, (std::vector<uint32_t>{40, 50, 50}));
    EXPECT_EQ(PyCliPartyGetPlayerCount(8), 2u) << "players are not de-duplicated";

    // Henchmen of an owner that is not listed are counted, not members.
    EXPECT_EQ(PyCliPartyGetHenchmanCount(0), 2u);
    uint32_t owner = 0;
    EXPECT_EQ(PyCliPartyFindHenchman(0, 50, &owner), 1u);
    EXPECT_EQ(owner, 99u);
    EXPECT_EQ(PyCliPartyFindAgentMember(0, 50), nullptr);
    // The flat list holds player 10 at place 0 and hero 40 at place 1. Both entries of henchman 50
    // are left out because owner 99 is no player of this party.
    EXPECT_EQ(PyCliPartyGetMember(0, 2), nullptr);
    EXPECT_NE(PyCliPartyHasAgent(0, 50), nullptr);
    EXPECT_NE(PyCliPartyHasAgent(0, 40), nullptr);
    EXPECT_NE(PyCliPartyHasPlayer(0, 10), nullptr);
    EXPECT_EQ(PyCliPartyHasPlayer(0, 12), nullptr);
}

// Messages naming a party nobody described change nothing and broadcast
// nothing; queries of unknown parties and ids beyond the table give 0.
TEST(PyCliParty, UnknownPartiesAreDroppedAndQueryAsNothing) {
    PyCliScope s;
    EXPECT_EQ(PyCliGetOwnPartyId(), 0u);
    EXPECT_EQ(PyCliPartyGetPlayerCount(0), 0u);
    EXPECT_EQ(PyCliPartyGetMember(0, 0), nullptr);
    EXPECT_EQ(PyCliPartyFindPlayerMember(0, 1), nullptr);
    EXPECT_EQ(PyCliPartyGetPlayerToggle(0, 1), 1u);
    EXPECT_EQ(PyCliGetCalledTarget(0), nullptr);
    // Starts at a value other than 0 to show that a failed search still writes the position.
    uint32_t position = 9;
    EXPECT_EQ(PyCliPartyFindPlayer(0, 1, &position), 0u);
    EXPECT_EQ(position, 0u);

    EXPECT_EQ(PyCliPlayerAdd(7, 1, 0), 0u);
    EXPECT_EQ(PyCliHeroAdd(0, 2, u"x", 0, 0), 0u);
    EXPECT_EQ(PyCliHenchmanAdd(0x7fff, 1, 2, 1, 0), 0u);
    EXPECT_EQ(PyCliSetOwnParty(7, 1), 0u);
    EXPECT_EQ(PyCliDescribeEnd(7), 0u);
    EXPECT_EQ(PyCliDescribeBegin(0x7fffffff), 0u);
    PyCliPartySetCalledTarget(1, 5);
    PyCliPartyRemoveMinion(7, 3);
    EXPECT_EQ(s.fake.UiCodes(), std::vector<uint32_t>{});
    EXPECT_EQ(s.fake.avatars, std::vector<uint32_t>{3}) << "a removal refreshes the avatar either way";
    // The ids cover a small one without a party, one far past the table, and the largest 32-bit
    // value, where adding 1 would wrap to 0.
    for (uint32_t id : {7u, 0xffffu, 0xffffffffu}) {
        EXPECT_EQ(PyCliPartyGetPlayerCount(id), 0u);
        EXPECT_EQ(PyCliPartyGetPlayer(id, 0), nullptr);
        EXPECT_EQ(PyCliPartyGetValue(id), 0u);
        EXPECT_EQ(PyCliPartyFindAgentMember(id, 1), nullptr);
    }
}

TEST(PyCliParty, MinionsJoinOnceAndCreateTheirParty) {
    PyCliScope s;
    PyCliPartyAddMinion(9, 70);
    PyCliPartyAddMinion(9, 70);
    PyCliPartyAddMinion(9, 71);
    EXPECT_EQ(PyCliPartyGetMinionCount(9), 2u);
    PyCliPartyRemoveMinion(9, 70);
    PyCliPartyRemoveMinion(9, 70);
    EXPECT_EQ(s.fake.UiCodes(), (std::vector<uint32_t>{UI_MSG_PARTY_MINION_ADDED, UI_MSG_PARTY_MINION_ADDED,
                                                        UI_MSG_PARTY_MINION_REMOVED}));
    EXPECT_EQ(s.fake.ui[2].words, (std::vector<uintptr_t>{9, 70}));
    // Each of the five calls refreshes the avatar, even the repeated add and the repeated removal,
    // while only the three that change the list post a message.
    EXPECT_EQ(s.fake.avatars, (std::vector<uint32_t>{70, 70, 71, 70, 70}));
    // With 70 gone, 71 moves up to the first place of the flat list.
    EXPECT_EQ(PyCliPartyFindAgentMember(9, 71)->position, 0u);
}

// Called targets keep the order of the calls; clearing the newest reports
// the one standing before it.
TEST(PyCliParty, CalledTargetsReportTheNewestStandingCall) {
    PyCliScope s;
    s.OwnParty(1, {10, 11, 12}, false);
    PyCliOnCharMessage35(10, 500);
    PyCliPartySetCalledTarget(11, 501);
    PyCliPartySetCalledTarget(12, 502);
    PyCliPartySetCalledTarget(12, 0);  // the newest cleared: 11 stands
    PyCliPartySetCalledTarget(10, 0);  // an older one cleared: nothing named
    PyCliPartySetCalledTarget(99, 7);  // not in the own party
    // The words are the caller now reported, that caller's target, and the player whose call was
    // cleared. When 12 clears, 11 with 501 is reported; when 10 clears, an older call, the first
    // two words are 0. Player 99 posts nothing.
    const std::vector<PyUi> expected = {
        {UI_MSG_PARTY_CALLED_TARGET, {10, 500, 0}}, {UI_MSG_PARTY_CALLED_TARGET, {11, 501, 0}},
        {UI_MSG_PARTY_CALLED_TARGET, {12, 502, 0}}, {UI_MSG_PARTY_CALLED_TARGET, {11, 501, 12}},
        {UI_MSG_PARTY_CALLED_TARGET, {0, 0, 10}},
    };
    EXPECT_EQ(s.fake.ui, expected);
    ASSERT_NE(PyCliGetCalledTarget(0), nullptr);
    EXPECT_EQ(PyCliGetCalledTarget(0)->playerNumber, 11u);
    EXPECT_EQ(PyCliGetCalledTarget(1), nullptr);

    // A re-call moves to the newest place; removing a player keeps the
    // later positions right.
    PyCliPartySetCalledTarget(12, 600);
    PyCliPartySetCalledTarget(11, 601);
    // Removing player 10 moves 11 from place 1 to 0 and 12 from place 2 to 1. The calls name
    // players by place, so they have to shift too, or the newest call would be credited to player
    // 12.
    PyCliPlayerRemoveAt(s.Table().own, 0);
    EXPECT_EQ(PyCliGetCalledTarget(0)->playerNumber, 11u);
    EXPECT_EQ(PyCliGetCalledTarget(0)->target, 601u);
    EXPECT_EQ(PyCliGetCalledTarget(1)->playerNumber, 12u);

    // A new description of the own party replaces its player list: the
    // calls named places in the old one and go with it.
    PyCliDescribeBegin(1);
    PyCliPlayerAdd(1, 20, 0);
    PyCliDescribeEnd(1);
    EXPECT_EQ(PyCliGetCalledTarget(0), nullptr);
    EXPECT_EQ(PyCliPartyGetPlayer(0, 0)->calledTarget, 0u);
}

TEST(PyCliParty, LockCountAndMatchMode) {
    PyCliScope s;
    s.Table().stateFlags = kPyStateRequests;
    PyCliLockRaise();  // a launch
    // Entering a match raises the lock a second time, on top of the launch, so the count is 2 and
    // one lowering alone does not unlock the party.
    PyCliSetMatchMode(3, 1, u"Vendral opens");
    EXPECT_EQ(s.Table().lockCount, 2u);
    EXPECT_EQ(PyCliTestMatchHold(), 1u);
    // The request bit set at the start is gone, and only the two bits that came with the match
    // remain.
    EXPECT_EQ(s.Table().stateFlags, kPyStateLaunchRequest | kPyStateNoticeFlag);
    PyCliSetMatchMode(3, 0, u"");  // the same mode: bits only
    PyCliLockLower();
    PyCliSetMatchMode(0, 0, u"");
    PyCliLockLower();  // at 0: logged, ignored
    EXPECT_EQ(s.Table().lockCount, 0u);
    EXPECT_EQ(PyCliIsPartyLocked(), 0u);
    EXPECT_EQ(PyCliIsMatchActive(), 0u);
    // The lock message is posted only when the count leaves 0 or returns to it: 0 to 1 at the
    // launch and 1 to 0 when the match ends. The steps 1 to 2 and 2 to 1 post none, nor does the
    // lowering at 0.
    EXPECT_EQ(s.fake.UiCodes(),
              (std::vector<uint32_t>{UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PARTY_MATCH_ACTIVE, UI_MSG_PARTY_NOTICE,
                                     UI_MSG_PARTY_MATCH_ACTIVE, UI_MSG_PARTY_LOCK_CHANGED}));
    EXPECT_EQ(s.fake.ui[0].words, std::vector<uintptr_t>{1});
    EXPECT_EQ(s.fake.ui[4].words, std::vector<uintptr_t>{0});
    EXPECT_EQ(s.fake.noticeRebuilds, 2u);
    // Entering a match with no text posts no notice.
    s.fake.Clear();
    PyCliSetMatchMode(1, 1, u"");
    EXPECT_EQ(s.fake.UiCodes(), (std::vector<uint32_t>{UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PARTY_MATCH_ACTIVE}));
}

TEST(PyCliParty, BattleListFilterAndTournamentEntry) {
    PyCliScope s;
    s.fake.tournaments = {{5, 0}, {6, 1}};
    PyCliBattleStore(1, 0, u"Plain", 1, 2, 0);
    PyCliBattleStore(2, 6, u"Tournament only", 0, 0, 0);  // type 6 without a tournament: hidden
    PyCliBattleStore(4, 6, u"Open", 0, 0, 5);             // state 0: shown
    PyCliBattleStore(5, 7, u"Running", 0, 0, 5);          // state 0: hidden
    PyCliBattleStore(6, 7, u"Running", 0, 0, 6);          // state 1: shown
    PyCliBattleStore(7, 1, u"Unknown", 0, 0, 9);          // no record: hidden
    // Storing at an index already in use replaces that battle, so index 1 is listed once and now
    // has type 2.
    PyCliBattleStore(1, 2, u"Replaced", 3, 4, 0);
    std::vector<uint32_t> shown;
    uint32_t cursor = 0;
    while (const PyCliBattle *b = PyCliBattleNext(&cursor))
        shown.push_back(b->index);
    EXPECT_EQ(shown, (std::vector<uint32_t>{1, 4, 6}));
    EXPECT_EQ(PyCliBattleGet(1)->battleType, 2u);
    EXPECT_EQ(PyCliBattleGet(3), nullptr);
    PyCliBattleRelease(4);
    // Releasing an index that was never stored must be harmless.
    PyCliBattleRelease(200);
    EXPECT_EQ(PyCliBattleGet(4), nullptr);

    // Entering by tournament picks the first passing battle of that id.
    s.OwnParty(1, {10}, true);
    s.Table().stateFlags |= kPyStateLaunched;
    PyCliBattleEnterByTournament(6);
    ASSERT_EQ(s.fake.sent.size(), 1u);
    EXPECT_EQ(s.fake.sent[0][0], 171u);
    EXPECT_EQ(s.fake.sent[0][1], 6u);
}

TEST(PyCliParty, ResetFreesEverything) {
    PyCliScope s;
    s.OwnParty(1, {10, 11}, true);
    PyCliPartySetCalledTarget(10, 4);
    PyCliPartyAddMinion(2, 50);
    ListPushBack(&s.Table().outgoingRequests, PyCliPartyFind(2));
    ++s.Table().outgoingCount;
    // The description is left open on purpose, so the reset also has a pending party with a hero
    // to free.
    PyCliDescribeBegin(3);
    PyCliHeroAdd(3, 60, u"x", 0, 0);
    PyCliBattleStore(2, 1, u"b", 0, 0, 0);
    PyCliLockRaise();
    s.context->listFlags = 1;
    ArrayPush(&s.context->formationValues, 5u);
    s.fake.Clear();

    PyCliReset();
    EXPECT_EQ(PyCliGetOwnPartyId(), 0u);
    EXPECT_EQ(PyCliPartyFind(2), nullptr);
    EXPECT_EQ(s.Table().pending, nullptr);
    // Joining the three fields with OR makes one comparison cover them, since the result is 0 only
    // if each of them is 0.
    EXPECT_EQ(s.Table().stateFlags | s.Table().lockCount | s.Table().matchMode, 0u);
    EXPECT_EQ(s.Table().callOrder.count + s.Table().battles.count + s.Table().table.count, 0u);
    EXPECT_TRUE(ListIsEmpty(&s.Table().outgoingRequests));
    EXPECT_EQ(s.context->formationValues.count, 0u);
    EXPECT_EQ(s.context->listFlags, 0u);
    EXPECT_TRUE(s.fake.ui.empty());
    // The table works again after the reset.
    PyCliDescribeBegin(2);
    EXPECT_EQ(PyCliDescribeEnd(2), 1u);
}
