// The party unit against the loopback game server's own table of the party
// layouts: every server message reaches its own handler in its shape; a
// party's life scripted by the server shows in the queries and the UI
// messages; every request is the record the server reads; messages naming
// what is not present are logged and dropped while the connection stays.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Client/Party/PyCliApi.h"
#include "PyCliMsgScope.h"
#include "TestSupport/TestSupport.h"

namespace {

using pymsg::Scope;
using pymsg::Send;
using pymsg::Ui;
using pymsg::Word;

// Walks the server-side table of the loopback peer, where false picks the messages the server
// sends and true (used further down) the ones it reads. GamePeerExpectEachMessageReachesItsHandler
// pairs each code with its layout and with the probe installed through PyCliMsgSetProbeForTest, so
// a code wired to the wrong handler or given another shape shows up by its code.
TEST(PyCliMsgWire, EveryServerMessageReachesItsOwnHandlerInItsShape) {
    Scope scope;
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerPartyTable(false, &count);
    // The codes 0x1b4 to 0x1e8 span 53 values, and leaving out 0x1e3 gives 52. A message added to
    // the peer's table has to change this number and, if it lies outside the span, the range check
    // below.
    ASSERT_EQ(count, 52u);
    // Checks the range and the gap only; two rows with the same code would pass here.
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_TRUE(table[i].code >= 0x1b4 && table[i].code <= 0x1e8 && table[i].code != 0x1e3);
    // Every handler with every field at its top: no party exists, so it
    // drops, forwards or changes state only.
    GamePeerExpectEachMessageReachesItsHandler(
        table, count, [](uint32_t code) { return GamePeerPartyLayout(false, code); }, PyCliMsgSetProbeForTest);
    // 0x1e3 has no layout: the connection does not read past it.
    EXPECT_EQ(GamePeerDeliver({0xe3, 0x01}), 0);
}

// ---------------------------------------------------------------------------
// A party's life as the server scripts it
// ---------------------------------------------------------------------------
constexpr uint32_t kPwOwn = 5, kPwOther = 9;
// Players are named by number, while heroes, henchmen and minions are named by agent id. The
// ranges are kept apart so that an expected avatar or UI word points at one member: 101 is the
// second player, 301 the second hero, 401 the second henchman.
constexpr uint32_t kPwPlayerA = 100, kPwPlayerB = 101, kPwPlayerC = 200;
// Stands for a refresh of all avatars in the lists that TakeAvatars returns, as opposed to the id
// of a single agent.
constexpr uint32_t kPwAll = ~0u;
constexpr uint32_t kPwHeroA = 300, kPwHeroB = 301, kPwHenchA = 400, kPwHenchB = 401, kPwMinion = 500;

// Delivers a hero addition: party, agent, a name in a field of 20, then two plain values. The
// result is that of pymsg::Deliver, which is 1 while the connection stays, so rows that expect a
// dropped message can test it directly.
int PwHero(uint32_t partyId, uint32_t agentId, const std::u16string &name, uint32_t v1, uint32_t v2) {
    return pymsg::Deliver(GamePeerRecord(0x1c1).U32(partyId).U32(agentId).Wstr(name, 20).U32(v1).U32(v2).bytes);
}

// Builds the messages that end in a text: the words in `before` go out in order, then the text in
// a field of 122. An empty list gives a message that is the text alone, as 0x1d6 and 0x1e6 are.
int PwText(uint32_t code, std::initializer_list<uint32_t> before, const std::u16string &text) {
    GamePeerRecord r(code);
    for (uint32_t f : before)
        r.U32(f);
    return pymsg::Deliver(r.Wstr(text, 122).bytes);
}

// Reads one of the two request lists, true for the parties that ask to join and false for those
// the own party has asked. The ids are copied into a std::vector because the CArray must be
// destroyed before returning, and because a vector compares directly in EXPECT_EQ.
std::vector<uint32_t> PwRequests(bool incoming) {
    CArray<uint32_t> ids(4);
    incoming ? PyCliGetIncomingRequests(&ids) : PyCliGetOutgoingRequests(&ids);
    std::vector<uint32_t> out(ids.begin(), ids.end());
    ArrayDestroy(&ids);
    return out;
}

// One step of the script. The loop runs `send`, compares the UI messages with `ui` and the
// refreshed avatars with `avatars`, both in order, and then runs `check`, which may be null. `ui`
// is a function and not a plain list because its words hold the addresses of party entries, which
// do not exist when the script is built.
struct PwStep {
    const char *what;
    std::function<void()> send;
    std::function<std::vector<Ui>()> ui;  // after send: entries exist by then
    std::vector<uint32_t> avatars;  // ~0u: all
    std::function<void()> check;
};

// Runs one long story on a single Scope. Each step starts from the state the steps before it left,
// so a step cannot be moved, removed or run alone without reworking the ones after it: the second
// hero that leaves near the end, for example, is the one that joined near the start.
TEST(PyCliMsgWire, PartyLifeScriptedByTheServer) {
    Scope scope;
    // Looks the player up at the moment of the call, so it gives the address of the entry that is
    // there after the step's messages. Index 1 is the second player from the time it joins until
    // it is removed.
    const auto player = [](uint32_t i) { return Word(PyCliPartyGetPlayer(0, i)); };
    const std::vector<PwStep> script = {
        {"the own party described in one batch: no broadcast a member",
         [] {
             // 0x1d4 opens a description and 0x1d5 closes it. Additions sent between the two raise
             // no UI message of their own, and the whole batch ends in one refresh of all avatars;
             // the same additions outside such a pair are broadcast one by one, as the later steps
             // show.
             Send(0x1d4, {kPwOwn});
             Send(0x1cd, {kPwOwn, kPwPlayerA, 0xFF});
             PwHero(kPwOwn, kPwHeroA, u"Tolvaric", 1, 2);
             Send(0x1c4, {kPwOwn, kPwPlayerA, kPwHenchA, 7, 9});
             Send(0x1d5, {kPwOwn});
         },
         [] { return std::vector<Ui>{}; }, {kPwAll},
         [] {
             // A described party is merely known. It becomes the own party when 0x1b4 names it, so
             // until then it has to be queried by its id, 5, and not by 0.
             EXPECT_EQ(PyCliGetOwnPartyId(), 0u) << "not the own party yet";
             EXPECT_EQ(PyCliPartyGetPlayerCount(kPwOwn), 1u);
             // The player was sent with 0xFF, and 0xFF & 3 = 3. Bit 2 does not come in with the
             // addition; it has its own messages, 0x1cf to set it and 0x1ce to clear it.
             EXPECT_EQ(PyCliPartyGetPlayer(kPwOwn, 0)->flags, 3u) << "flag bits 0 and 1 kept";
             EXPECT_EQ(PyCliPartyGetHeroCount(kPwOwn), 1u);
             EXPECT_EQ(std::u16string(PyCliPartyGetHero(kPwOwn, 0)->name), u"Tolvaric");
             EXPECT_EQ(PyCliPartyGetHenchmanCount(kPwOwn), 1u);
         }},
        {"the own party set, the player leading",
         [] { Send(0x1b4, {kPwOwn, 1}); },
         [] { return std::vector<Ui>{{UI_MSG_PARTY_OWN_SET, {kPwOwn}, {}}, {UI_MSG_PARTY_LEADER_CHANGED, {}, {}}}; },
         {kPwAll},
         [] {
             // From this step on, party id 0 names the own party, both in queries and in server
             // messages. Broadcasts about its members and value also carry 0, even where the
             // server wrote the real id: the next step sends 5 and expects 0.
             EXPECT_EQ(PyCliGetOwnPartyId(), kPwOwn);
             EXPECT_EQ(PyCliGetOwnPartyFlag(), 1u);
         }},
        {"a second player joins",
         [] { Send(0x1cd, {kPwOwn, kPwPlayerB, 0}); },
         [&] { return std::vector<Ui>{{UI_MSG_PARTY_PLAYER_ADDED, {0, player(1)}, {}}}; }, {}, nullptr},
        {"a hero joins, then the same hero again changes nothing",
         [] {
             // The two additions differ in their values, 4 and 5 against 6 and 7. The agent is
             // already in the party the second time, so one broadcast and one avatar refresh are
             // expected for the pair, and value1 must still read 4 afterwards.
             PwHero(0, kPwHeroB, u"Vendral", 4, 5);
             PwHero(0, kPwHeroB, u"Vendral", 6, 7);
         },
         [] { return std::vector<Ui>{{UI_MSG_PARTY_HERO_ADDED, {0, Word(PyCliPartyGetHero(0, 1))}, {}}}; },
         {301},
         [] {
             EXPECT_EQ(PyCliPartyGetHeroCount(0), 2u);
             EXPECT_EQ(PyCliPartyGetHero(0, 1)->value1, 4u);
         }},
        {"a henchman of the second player joins",
         [] { Send(0x1c4, {0, kPwPlayerB, kPwHenchB, 3, 1}); },
         [] { return std::vector<Ui>{{UI_MSG_PARTY_HENCHMAN_ADDED, {0, Word(PyCliPartyGetHenchman(0, 1))}, {}}}; },
         {401},
         [] {
             // Starts at 0 so that a lookup that leaves the owner unwritten cannot pass for player
             // 101.
             uint32_t owner = 0;
             EXPECT_EQ(PyCliPartyFindHenchman(0, kPwHenchB, &owner), 1u);
             EXPECT_EQ(owner, kPwPlayerB);
         }},
        {"player flags: bit 0 set, bit 2 set, the toggle on",
         [] {
             Send(0x1d0, {0, kPwPlayerB});
             Send(0x1cf, {0, kPwPlayerB});
             Send(0x1d3, {0, kPwPlayerB, 1});
         },
         [&] {
             return std::vector<Ui>{{UI_MSG_PARTY_PLAYER_BIT0_SET, {0, player(1)}, {}},
                                    {UI_MSG_PARTY_PLAYER_BIT2_SET, {0, player(1)}, {}},
                                    {UI_MSG_PARTY_PLAYER_TOGGLE, {0, player(1)}, {}}};
         },
         {},
         [] {
             // The player joined with flags 0. Bit 0 adds 1, bit 2 adds 4 and the toggle adds the
             // remaining 2, which makes 7; the toggle is therefore kept as bit 1 of the same
             // field. The next step takes the three away again and expects 0.
             EXPECT_EQ(PyCliPartyGetPlayer(0, 1)->flags, 7u);
             EXPECT_EQ(PyCliPartyGetPlayerToggle(0, kPwPlayerB), 1u);
         }},
        {"player flags: bit 0 and bit 2 cleared, the toggle off",
         [] {
             Send(0x1d1, {0, kPwPlayerB});
             Send(0x1ce, {0, kPwPlayerB});
             Send(0x1d3, {0, kPwPlayerB, 0});
         },
         [&] {
             return std::vector<Ui>{{UI_MSG_PARTY_PLAYER_BIT0_CLEARED, {0, player(1)}, {}},
                                    {UI_MSG_PARTY_PLAYER_BIT2_CLEARED, {0, player(1)}, {}},
                                    {UI_MSG_PARTY_PLAYER_TOGGLE, {0, player(1)}, {}}};
         },
         {}, [] { EXPECT_EQ(PyCliPartyGetPlayer(0, 1)->flags, 0u); }},
        {"another party described, asking to join, then withdrawn",
         [] {
             Send(0x1d4, {kPwOther});
             Send(0x1cd, {kPwOther, kPwPlayerC, 0});
             Send(0x1d5, {kPwOther});
             Send(0x1c7, {kPwOther});
         },
         [] { return std::vector<Ui>{{UI_MSG_PARTY_INCOMING_ADDED, {kPwOther}, {}}}; }, {kPwAll},
         [] {
             EXPECT_EQ(PwRequests(true), std::vector<uint32_t>{kPwOther});
             // The withdrawal is sent from the check so that the list can be seen both filled and
             // emptied in one step. Whatever it broadcasts is not compared; the loop throws it
             // away after the check.
             Send(0x1ca, {kPwOther});
             EXPECT_TRUE(PwRequests(true).empty());
         }},
        {"the own party asks the other to join; the other party declines",
         [] {
             // 0x1c6 puts the party in the outgoing list and 0x1c8 takes it out with reason 1. The
             // following step covers 0x1cb, which gives reason 3, and 0x1c9, which gives reason 0.
             Send(0x1c6, {kPwOther});
             Send(0x1c8, {kPwOther});
         },
         [] {
             return std::vector<Ui>{{UI_MSG_PARTY_OUTGOING_ADDED, {kPwOther}, {}},
                                    {UI_MSG_PARTY_REQUEST_REMOVED, {kPwOther, 1}, {}}};
         },
         {}, [] { EXPECT_EQ(PyCliIsPlayerInOutgoingRequest(kPwPlayerC), 0u); }},
        {"the request lists' other reasons",
         [] {
             Send(0x1c6, {kPwOther});
             // Tested in the middle of the sends because the next message ends the request; by the
             // time the step's check runs, the player would no longer be in an outgoing one.
             EXPECT_EQ(PyCliIsPlayerInOutgoingRequest(kPwPlayerC), 1u);
             // Has to come before the 0x1c7 below: a party stands in one request list at a time,
             // and an incoming request for a party still in the outgoing list would clash with
             // that rule.
             Send(0x1cb, {kPwOther});
             Send(0x1c7, {kPwOther});
             Send(0x1c9, {kPwOther});
         },
         [] {
             return std::vector<Ui>{{UI_MSG_PARTY_OUTGOING_ADDED, {kPwOther}, {}},
                                    {UI_MSG_PARTY_REQUEST_REMOVED, {kPwOther, 3}, {}},
                                    {UI_MSG_PARTY_INCOMING_ADDED, {kPwOther}, {}},
                                    {UI_MSG_PARTY_REQUEST_REMOVED, {kPwOther, 0}, {}}};
         },
         {}, nullptr},
        {"values of both parties",
         [] {
             // The same message shows both ways of reporting a party: the other party keeps its
             // id, 9, in the broadcast, while the own party, sent as 5, comes out as 0.
             Send(0x1dc, {kPwOther, 77});
             Send(0x1dc, {kPwOwn, 78});
         },
         [] {
             return std::vector<Ui>{{UI_MSG_PARTY_VALUE_CHANGED, {kPwOther, 77}, {}},
                                    {UI_MSG_PARTY_VALUE_CHANGED, {0, 78}, {}}};
         },
         {},
         [] {
             EXPECT_EQ(PyCliPartyGetValue(kPwOther), 77u);
             EXPECT_EQ(PyCliPartyGetValue(0), 78u);
         }},
        {"a minion joins through the character client",
         [] { PyCliPartyAddMinion(0, kPwMinion); },
         [] { return std::vector<Ui>{{UI_MSG_PARTY_MINION_ADDED, {0, Word(PyCliPartyGetMinion(0, 0))}, {}}}; },
         {500}, nullptr},
        {"the battle list: a battle, a silent type-6 one, a silent store",
         [] {
             // Three records fill slots 1, 2 and 4. The first raises the single broadcast expected
             // here; the second has type 6 and the third arrives as 0x1b7, and both are stored
             // without one. Slot 3 is left out on purpose, so the check can tell an empty slot
             // inside the list from a filled one.
             pymsg::Deliver(GamePeerRecord(0x1b5).U32(1).U32(2).Wstr(u"Vendral", 32).U32(5).U32(6).U32(0).bytes);
             pymsg::Deliver(GamePeerRecord(0x1b5).U32(2).U32(6).Wstr(u"", 32).U32(0).U32(0).U32(0).bytes);
             pymsg::Deliver(GamePeerRecord(0x1b7).U32(4).U32(1).Wstr(u"Vd", 32).U32(0).U32(0).U32(0).bytes);
         },
         [] { return std::vector<Ui>{{UI_MSG_TOURNAMENTS_CHANGED, {}, {}}}; }, {},
         [] {
             ASSERT_NE(PyCliBattleGet(1), nullptr);
             EXPECT_EQ(std::u16string(PyCliBattleGet(1)->name), u"Vendral");
             EXPECT_EQ(PyCliBattleGet(3), nullptr) << "an empty slot";
             ASSERT_NE(PyCliBattleGet(4), nullptr);
             // Releases slot 4 alone. Slot 1 has to survive this step, because the next one shows
             // that the end of a launch releases it.
             Send(0x1b9, {4});
             EXPECT_EQ(PyCliBattleGet(4), nullptr);
         }},
        {"the launch and its end",
         [] {
             Send(0x1bb, {});
             // The launched state lasts only between 0x1bb and 0x1bc, so it is tested here; the
             // step's check sees it already undone.
             EXPECT_EQ(PyCliGetStateBit6(), 1u);
             EXPECT_EQ(PyCliIsPartyLocked(), 1u);
             Send(0x1bc, {});
         },
         [] {
             // The lock encloses the launch: it is announced before the launch begins and lifted
             // after the launch has ended, with the release of the battles reported first of the
             // three closing messages.
             return std::vector<Ui>{{UI_MSG_PARTY_LOCK_CHANGED, {1}, {}},     {UI_MSG_PARTY_LAUNCHED, {1}, {}},
                                    {UI_MSG_TOURNAMENTS_CHANGED, {}, {}}, {UI_MSG_PARTY_LAUNCHED, {0}, {}},
                                    {UI_MSG_PARTY_LOCK_CHANGED, {0}, {}}};
         },
         {},
         [] {
             EXPECT_EQ(PyCliGetStateBit6(), 0u);
             EXPECT_EQ(PyCliIsPartyLocked(), 0u);
             EXPECT_EQ(PyCliBattleGet(1), nullptr) << "the end of a launch releases the battles";
         }},
        {"the party members leave one by one",
         [] {
             // Members leave in the order henchman, hero, player, and then 0x1c3 clears the heroes
             // that are left. Two heroes were present: 0x1c2 takes 301 and 0x1c3 takes 300, which
             // is why the count ends at 0. Henchman 400 stays, since it belongs to the first
             // player. The expected avatar for the removed player is its number plus 1000, so 101
             // gives 1101.
             Send(0x1c5, {0, kPwPlayerB, kPwHenchB});
             Send(0x1c2, {0, kPwHeroB});
             Send(0x1d2, {0, kPwPlayerB});
             Send(0x1c3, {0});
         },
         [] {
             return std::vector<Ui>{{UI_MSG_PARTY_HENCHMAN_REMOVED, {0, kPwHenchB, kPwPlayerB, 3}, {}},
                                    {UI_MSG_PARTY_HERO_REMOVED, {0, kPwHeroB}, {}},
                                    {UI_MSG_PARTY_PLAYER_REMOVED, {0, kPwPlayerB}, {}},
                                    {UI_MSG_PARTY_HEROES_CLEARED, {0}, {}}};
         },
         {kPwHenchB, kPwHeroB, kPwPlayerB + 1000, kPwAll},
         [] {
             EXPECT_EQ(PyCliPartyGetPlayerCount(0), 1u);
             EXPECT_EQ(PyCliPartyGetHeroCount(0), 0u);
             EXPECT_EQ(PyCliPartyGetHenchmanCount(0), 1u);
             EXPECT_EQ(PyCliPartyFindAgentMember(0, kPwHenchB), nullptr);
             ASSERT_NE(PyCliPartyFindAgentMember(0, kPwHenchA), nullptr);
         }},
        {"a henchman that is not listed: nothing broadcast, the party marked, the avatar refreshed",
         [] { Send(0x1c5, {0, kPwPlayerA, 999}); }, [] { return std::vector<Ui>{}; }, {999},
         [] { EXPECT_EQ(PyCliPartyGetHenchmanCount(0), 1u); }},
        {"the own party described again keeps its minion and value",
         [] {
             // A second description replaces the players, heroes and henchmen: player 200 stands
             // where player 100 was, and henchman 400 is gone. The minion and the value 78 are not
             // part of what a description carries, so they must outlive it, and the party must
             // remain the own one.
             Send(0x1d4, {kPwOwn});
             Send(0x1cd, {kPwOwn, kPwPlayerC, 0});
             Send(0x1d5, {kPwOwn});
         },
         [] { return std::vector<Ui>{}; }, {kPwAll},
         [] {
             EXPECT_EQ(PyCliGetOwnPartyId(), kPwOwn);
             EXPECT_EQ(PyCliPartyGetPlayerCount(0), 1u);
             EXPECT_EQ(PyCliPartyGetPlayer(0, 0)->playerNumber, kPwPlayerC);
             EXPECT_EQ(PyCliPartyGetHeroCount(0), 0u);
             EXPECT_EQ(PyCliPartyGetHenchmanCount(0), 0u);
             EXPECT_EQ(PyCliPartyGetMinionCount(0), 1u);
             EXPECT_EQ(PyCliPartyGetValue(0), 78u);
         }},
        {"leadership passes on", [] { Send(0x1cc, {0}); },
         [] { return std::vector<Ui>{{UI_MSG_PARTY_LEADER_CHANGED, {}, {}}}; }, {},
         [] { EXPECT_EQ(PyCliGetOwnPartyFlag(), 0u); }},
    };
    // The steps run in order on the shared Scope, and a failed expectation does not stop the loop,
    // so the first failure reported is the one to look at; later ones may merely follow from it.
    for (const PwStep &step : script) {
        SCOPED_TRACE(step.what);
        step.send();
        // `ui` is called after `send`, when the entries it looks up exist. A step that removes an
        // entry has to expect ids and not addresses, as the leaving step does.
        EXPECT_EQ(scope.TakeUi(), step.ui());
        EXPECT_EQ(scope.TakeAvatars(), step.avatars);
        if (step.check)
            step.check();
        // A check may send messages itself, as those for 0x1ca and 0x1b9 do, and their broadcasts
        // must not count against the next step. Avatars are not drained here, so a check that
        // refreshed one would make the next step fail.
        scope.TakeUi();
    }
}

// ---------------------------------------------------------------------------
// State bits, notices and results
// ---------------------------------------------------------------------------
TEST(PyCliMsgWire, StateNoticesAndResultsReachTheWindows) {
    // The own party is set up with the player leading, and the broadcasts of that setup are
    // discarded so that the first row starts from an empty list.
    Scope scope;
    Send(0x1d4, {kPwOwn});
    Send(0x1d5, {kPwOwn});
    Send(0x1b4, {kPwOwn, 1});
    scope.TakeUi();
    const char16_t *const launchText = PyCliResultText(2);
    // Stops the test before the pointer is used, because building a std::u16string from null is
    // undefined.
    ASSERT_NE(launchText, nullptr);
    const std::u16string busy(launchText);
    const std::u16string sub3(PyCliResultSubText(3));
    // Here the expected UI messages can be plain lists, since they hold numbers and texts and no
    // addresses of entries. The rows still share one context and depend on their order: the notice
    // without a flag proves that the bit is cleared only because the row before it set the bit.
    const struct {
        const char *what;
        std::function<void()> send;
        std::vector<Ui> ui;
        std::function<void()> check;
    } rows[] = {
        {"notice with its flag", [] { PwText(0x1bd, {12, 1}, u"Vendral"); },
         {{UI_MSG_PARTY_NOTICE, {0, 1, 12}, u"Vendral"}}, [] { EXPECT_NE(PyCliGetContext()->parties.stateFlags & kPyStateNoticeFlag, 0u); }},
        {"notice without", [] { PwText(0x1bd, {13, 0}, u""); }, {{UI_MSG_PARTY_NOTICE, {0, 0, 13}, u""}},
         [] { EXPECT_EQ(PyCliGetContext()->parties.stateFlags & kPyStateNoticeFlag, 0u); }},
        {"state bit 4", [] { Send(0x1c0, {1}); }, {{UI_MSG_PARTY_STATE_BIT4, {1}, {}}},
         [] { EXPECT_EQ(PyCliGetStateBit4(), 1u); }},
        {"state bit 5", [] { Send(0x1da, {}); }, {{UI_MSG_PARTY_STATE_BIT5, {}, {}}}, nullptr},
        {"state bit 8", [] { Send(0x1d7, {}); }, {{UI_MSG_PARTY_STATE_BIT8, {}, {}}},
         [] { EXPECT_EQ(PyCliGetStateBit8(), 1u); }},
        {"the match value rebuilds the tournament notice", [] { Send(0x1bf, {0x80000001}); }, {},
         [] {
             // No UI message belongs to this row, so the effect is read from the state and from
             // the fake's counter. The value sent is 0x80000001 and the hold reads 1, so the top
             // bit does not show in it.
             EXPECT_EQ(PyCliTestMatchHold(), 1u);
             EXPECT_EQ(g_pyFake->noticeRebuilds, 1u);
         }},
        {"server text", [] { PwText(0x1d6, {}, u"Tolvaric"); }, {{0x100000a7, {0}, u"Tolvaric"}}, nullptr},
        {"launch result clears the launch request",
         [] {
             // The request bit is set by hand, without a real request. Otherwise the bit would be
             // 0 from the start and the check that the result clears it would prove nothing. The
             // rows for request 170 and for the battle results do the same.
             PyCliGetContext()->parties.stateFlags |= kPyStateLaunchRequest;
             Send(0x1ba, {2});
         },
         {{UI_MSG_PARTY_LAUNCH_RESULT, {2, 0}, busy}},
         [] { EXPECT_EQ(PyCliGetContext()->parties.stateFlags & kPyStateLaunchRequest, 0u); }},
        {"refused", [] { Send(0x1be, {2}); }, {{UI_MSG_PARTY_REFUSED, {2, 0}, busy}}, nullptr},
        {"request 170's result clears its bit",
         [] {
             PyCliGetContext()->parties.stateFlags |= kPyStateRequest170;
             Send(0x1d8, {2});
         },
         {{UI_MSG_PARTY_REQUEST_RESULT, {2, 0}, busy}},
         [] { EXPECT_EQ(PyCliGetContext()->parties.stateFlags & kPyStateRequest170, 0u); }},
        {"battle result by code",
         [] {
             // The three battle results share one UI message. A result by code carries that code,
             // here 2, with 8 in the second word; a result by text or by sub-code carries 80 in
             // the first word, and the sub-code takes the place of the 8.
             PyCliGetContext()->parties.stateFlags |= kPyStateBattleRequest;
             Send(0x1e5, {2});
         },
         {{UI_MSG_PARTY_BATTLE_RESULT, {2, 8, 0}, busy}},
         [] { EXPECT_EQ(PyCliGetContext()->parties.stateFlags & kPyStateBattleRequest, 0u); }},
        {"battle result by text",
         [] {
             PyCliGetContext()->parties.stateFlags |= kPyStateBattleRequest;
             PwText(0x1e6, {}, u"Vd");
         },
         {{UI_MSG_PARTY_BATTLE_RESULT, {80, 8, 0}, u"Vd"}},
         [] { EXPECT_EQ(PyCliGetContext()->parties.stateFlags & kPyStateBattleRequest, 0u); }},
        {"battle result by sub-code", [] { Send(0x1e7, {3}); }, {{UI_MSG_PARTY_BATTLE_RESULT, {80, 3, 0}, sub3}},
         nullptr},
        {"a sub-code without a text still answers the request",
         [] {
             // Sub-code 8 has no text, yet the window is still told, with "(null)" as the text,
             // and the request bit is cleared, so the request does not stay outstanding. A success
             // notice has no request to end, and one without a text is dropped instead.
             PyCliGetContext()->parties.stateFlags |= kPyStateBattleRequest;
             Send(0x1e7, {8});
         },
         {{UI_MSG_PARTY_BATTLE_RESULT, {80, 8, 0}, u"(null)"}},
         [] { EXPECT_EQ(PyCliGetContext()->parties.stateFlags & kPyStateBattleRequest, 0u); }},
        {"success notice", [] { Send(0x1e8, {3}); }, {{UI_MSG_PARTY_SUCCESS_NOTICE, {3, 0}, sub3}}, nullptr},
        {"success notice without a text is dropped", [] { Send(0x1e8, {200}); }, {}, nullptr},
        {"match mode entered with a notice, then left",
         [] {
             PwText(0x1db, {2, 1}, u"Vendral");
             // Match mode is tested while it is on, because the next message leaves it. The value
             // 2 sent to enter is reported as 1, and 0 ends the mode. Leaving also unlocks the
             // party, which lets the following row see the lock change again.
             EXPECT_EQ(PyCliIsMatchActive(), 1u);
             EXPECT_EQ(PyCliIsPartyLocked(), 1u);
             PwText(0x1db, {0, 0}, u"");
         },
         {{UI_MSG_PARTY_LOCK_CHANGED, {1}, {}},
          {UI_MSG_PARTY_MATCH_ACTIVE, {1}, {}},
          {UI_MSG_PARTY_NOTICE, {0, 1, 0}, u"Vendral"},
          {UI_MSG_PARTY_MATCH_ACTIVE, {0}, {}},
          {UI_MSG_PARTY_LOCK_CHANGED, {0}, {}}},
         [] { EXPECT_EQ(PyCliIsPartyLocked(), 0u); }},
        {"match mode entered with an empty text: no notice", [] { PwText(0x1db, {3, 0}, u""); },
         {{UI_MSG_PARTY_LOCK_CHANGED, {1}, {}}, {UI_MSG_PARTY_MATCH_ACTIVE, {1}, {}}},
         [] { EXPECT_EQ(PyCliTestMatchHold(), 1u); }},
    };
    // Each row is compared with exactly the messages it caused, because TakeUi empties the list
    // every time. The last row leaves match mode on, so a row added after it would start with a
    // locked party.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        row.send();
        EXPECT_EQ(scope.TakeUi(), row.ui);
        if (row.check)
            row.check();
    }
    // The parentheses matter: they make three entries of value 10, where braces would make the two
    // entries 3 and 10. The total is taken over the whole table, so adding a row that prints a
    // result changes it.
    EXPECT_EQ(scope.base.fake.chatChannels, std::vector<uint32_t>(3, 10)) << "each result text printed to chat channel 10";
}

TEST(PyCliMsgWire, FormationListsArriveWidenedAndHeld) {
    Scope scope;
    GamePeerRecord r(0x1d9);
    // The first list is a count followed by room for 16 values of two bytes. Three are used, 6
    // bytes, and the 26 zero bytes below fill the rest of the 32. The bytes are little-endian, so
    // 34 12 reads as 0x1234, and FF FF must widen to 0xFFFF without a sign being extended.
    r.U32(3).Bytes({0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12});
    r.Bytes(std::vector<uint8_t>(26, 0));  // the rest of room for 16
    // The second list: a count of 2, then two triples of full words, (1, 2, 3) and (0xFFFFFFFF, 5,
    // 6). Unlike the first list, it is sent without padding.
    r.U32(2).U32(1).U32(2).U32(3).U32(0xFFFFFFFF).U32(5).U32(6);
    ASSERT_EQ(pymsg::Deliver(r.bytes), 1);
    const PyCliContext *c = scope.context;
    EXPECT_EQ(std::vector<uint32_t>(c->formationValues.begin(), c->formationValues.end()),
              (std::vector<uint32_t>{1, 0xFFFF, 0x1234}));
    // An assertion and not an expectation, because the lines below index the second triple.
    ASSERT_EQ(c->formationTriples.count, 2u);
    EXPECT_EQ(c->formationTriples[1].a, 0xFFFFFFFFu);
    EXPECT_EQ(c->formationTriples[1].c, 6u);
    // Bit 0 is set once the lists have arrived.
    EXPECT_EQ(c->listFlags & 1, 1u);
    // The message carries the address of the context's own array and not a copy, so a receiver
    // reads the held values through it.
    EXPECT_EQ(scope.TakeUi(), (std::vector<Ui>{{UI_MSG_PARTY_FORMATION_LISTS, {Word(&c->formationValues)}, {}}}));
    // Held lists answer a request at once, without a send.
    PyCliRequestFormationLists();
    EXPECT_EQ(scope.TakeUi(), (std::vector<Ui>{{UI_MSG_PARTY_FORMATION_LISTS, {Word(&c->formationValues)}, {}}}));
    // Covers the arrival as well as the request, since nothing was taken from the sent records
    // before.
    EXPECT_TRUE(scope.TakeSent().empty());
}

// ---------------------------------------------------------------------------
// Messages naming what is not present: logged, dropped, the connection stays
// ---------------------------------------------------------------------------
TEST(PyCliMsgWire, MessagesNamingWhatIsNotPresentAreLoggedAndDropped) {
    Scope scope;
    // The party is described but not yet made the own one, which is the state the first group of
    // rows needs: id 0 names nothing, although party 5 is known.
    Send(0x1d4, {kPwOwn});
    Send(0x1cd, {kPwOwn, kPwPlayerA, 0});
    Send(0x1d5, {kPwOwn});
    scope.TakeUi();
    const struct {
        const char *what;
        std::function<int()> send;
    } before[] = {
        {"the own party before there is one", [] { return Send(0x1c3, {0}); }},
        {"own party 7 that was never described", [] { return Send(0x1b4, {7, 1}); }},
    };
    for (const auto &row : before) {
        SCOPED_TRACE(row.what);
        // A fresh capture for each row, so that a line logged by an earlier row cannot satisfy
        // this one.
        LogCapture log;
        EXPECT_EQ(row.send(), 1);
        EXPECT_NE(log.Take(), "");
        EXPECT_TRUE(scope.TakeUi().empty());
    }
    // Has to follow the first group, as it gives id 0 a meaning. The second group then fails on
    // the party, player or hero named and not on the missing own party.
    Send(0x1b4, {kPwOwn, 1});
    scope.TakeUi();
    // The setup refreshed avatars too, and they have been left in the list until now; without this
    // the first row below would find them and fail.
    scope.TakeAvatars();
    // Party 77 and player or hero 4242 do not exist here, so each row has a single thing wrong
    // with it. The request-list row differs: party 5 is present but stands in neither list.
    const struct {
        const char *what;
        std::function<int()> send;
    } rows[] = {
        {"an unknown party in a player addition", [] { return Send(0x1cd, {77, kPwPlayerB, 0}); }},
        {"an unknown party in a player flag", [] { return Send(0x1d0, {77, kPwPlayerA}); }},
        {"an unknown player in a player flag", [] { return Send(0x1ce, {0, 4242}); }},
        {"an unknown player's toggle", [] { return Send(0x1d3, {0, 4242, 1}); }},
        {"an unknown player removed", [] { return Send(0x1d2, {0, 4242}); }},
        {"an unknown party's player removed", [] { return Send(0x1d2, {77, kPwPlayerA}); }},
        {"an unknown party in a hero addition", [] { return PwHero(77, 1, u"x", 0, 0); }},
        {"an unknown hero removed", [] { return Send(0x1c2, {0, 4242}); }},
        {"an unknown party's heroes cleared", [] { return Send(0x1c3, {77}); }},
        {"an unknown party's henchman removed", [] { return Send(0x1c5, {77, kPwPlayerA, 1}); }},
        {"an unknown party's value", [] { return Send(0x1dc, {77, 1}); }},
        {"an unknown party asking to join", [] { return Send(0x1c7, {77}); }},
        {"a party in no request list leaving one", [] { return Send(0x1c9, {kPwOwn}); }},
        {"a battle beyond the list released", [] { return Send(0x1b9, {200}); }},
        {"the end of a description that never began", [] { return Send(0x1d5, {12}); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        LogCapture log;
        EXPECT_EQ(row.send(), 1) << "the connection stays";
        EXPECT_NE(log.Take(), "") << "a line names what was dropped";
        EXPECT_TRUE(scope.TakeUi().empty());
        EXPECT_TRUE(scope.TakeAvatars().empty());
    }
    // A party asked once stays in one list only.
    Send(0x1d4, {kPwOther});
    // The party is described without members, which is enough for it to be known and to ask to
    // join.
    Send(0x1d5, {kPwOther});
    Send(0x1c7, {kPwOther});
    scope.TakeUi();
    // Created after the valid messages, so that the line it captures can come only from the 0x1c6
    // below.
    LogCapture log;
    Send(0x1c6, {kPwOther});
    EXPECT_NE(log.Take(), "");
    EXPECT_TRUE(scope.TakeUi().empty());
    // The first request wins: the party stays in the incoming list, and the attempt to put it in
    // the outgoing one as well changes neither.
    EXPECT_EQ(PwRequests(true), std::vector<uint32_t>{kPwOther});
    EXPECT_TRUE(PwRequests(false).empty());
    // Player 100 is still there, so the removals and additions meant for unknown parties or
    // players did not fall through to the own party.
    EXPECT_EQ(PyCliPartyGetPlayerCount(0), 1u);
}

// ---------------------------------------------------------------------------
// Requests: what each sends, as the server reads it
// ---------------------------------------------------------------------------
TEST(PyCliMsgWire, EveryRequestIsTheRecordTheServerReads) {
    // The setup meets the conditions the requests ask for: two players for leaving, the player as
    // leader for inviting and withdrawing, and listing 12 for the requests that name a listing.
    Scope scope;
    Send(0x1d4, {kPwOwn});
    Send(0x1cd, {kPwOwn, kPwPlayerA, 0});
    Send(0x1cd, {kPwOwn, kPwPlayerB, 0});
    Send(0x1d5, {kPwOwn});
    Send(0x1b4, {kPwOwn, 1});
    pymsg::Deliver(GamePeerRecord(0x1df).U32(12).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).Wstr(u"", 32)
                       .Wstr(u"", 20).U32(7).U32(8).U32(9).U32(10).bytes);
    Send(0x1e0, {12});
    scope.TakeUi();
    auto rec = [](uint32_t code) { return GamePeerRecord(code); };
    const uint8_t block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xFF};
    std::vector<uint8_t> blockBytes(block, block + 16);
    // Thirty characters are too long for the invitation, whose field of 20 holds 19 and a
    // terminator, but fit the field of 64 in the battle request. One name thus shows both the cut
    // and the uncut case.
    const std::u16string longName(30, u'v');
    // The server's answers that end the outstanding requests.
    const auto answered = [] {
        // A request that is outstanding keeps later ones from being sent, so rows that need a free
        // slot call this first. These three results clear the launch, request-170 and battle bits
        // in turn. The rows for a second launch or mission leave it out on purpose and expect
        // nothing to be sent.
        Send(0x1ba, {80});
        Send(0x1d8, {80});
        Send(0x1e5, {80});
    };
    // An empty record means that the row must send nothing. Arguments wider than their field are
    // chosen to show the cut: 0x12345 goes out as 0x2345 in a 16-bit field and 0x1FE as 0xFE in an
    // 8-bit one, while 0x12345678 passes whole. The order counts, since requests stay outstanding
    // from row to row and the last row takes the leadership away.
    const struct {
        const char *what;
        std::function<void()> request;
        std::vector<uint8_t> record;
    } rows[] = {
        {"formation lists asked for", [] { PyCliRequestFormationLists(); }, rec(161).bytes},
        {"state bit 4", [] { PyCliSetStateBit4(0x101); }, rec(162).U32(1).bytes},
        {"invite a party", [] { PyCliInviteParty(0x12345); }, rec(166).U32(0x2345).bytes},
        {"invite a player", [] { PyCliInvitePlayer(0xFFFF); }, rec(167).U32(0xFFFF).bytes},
        {"invite by a name cut to 19 characters", [&] { PyCliInviteByName(longName.c_str()); },
         rec(168).Wstr(std::u16string(19, u'v'), 20).bytes},
        {"leave a party of two", [] { PyCliLeaveParty(); }, rec(169).bytes},
        {"175", [] { PyCliSend175(0x1FFFF); }, rec(175).U32(0xFFFF).bytes},
        {"176", [] { PyCliSend176(3); }, rec(176).U32(3).bytes},
        {"the player's toggle", [] { PyCliSendPlayerToggle(1); }, rec(182).U32(1).bytes},
        {"travel by block", [&] { PyCliTravelByBlob(block, 0x1FE); }, rec(183).Bytes(blockBytes).U32(0xFE).bytes},
        {"travel", [] { PyCliTravel(0x10001, 0x102, 0xFFFF, 0x1234, 4); },
         rec(184).U32(1).U32(2).U32(0xFFFF).U32(0x34).U32(4).bytes},
        {"travel simple", [] { PyCliTravelSimple(9); }, rec(185).U32(9).bytes},
        {"advertise a listing present", [] { PyCliSearchAdvertise(0x180, u"Vendral", 12); },
         rec(177).U32(0x80).Wstr(u"Vendral", 32).U32(12).bytes},
        {"advertise a listing absent goes as 0", [] { PyCliSearchAdvertise(1, u"", 13); },
         rec(177).U32(1).Wstr(u"", 32).U32(0).bytes},
        {"withdraw", [] { PyCliSearchWithdraw(); }, rec(178).bytes},
        {"179 for a listing present", [] { PyCliSearchSend179(12); }, rec(179).U32(12).bytes},
        {"179 for a listing absent", [] { PyCliSearchSend179(13); }, {}},
        {"180 for a listing present", [] { PyCliSearchSend180(12); }, rec(180).U32(12).bytes},
        {"180 beyond the list", [] { PyCliSearchSend180(0x7fffffff); }, {}},
        {"181 with an own listing", [] { PyCliSearchSend181(0x1AB); }, rec(181).U32(0xAB).bytes},
        {"launch", [] { PyCliSendLaunch(); }, rec(159).bytes},
        {"a second launch while one is outstanding", [] { PyCliSendLaunch(); }, {}},
        {"a mission", [&] { answered(); PyCliRequestMission(0x10005, 0x12345678, 0x101); },
         rec(173).U32(5).U32(0x12345678).U32(1).bytes},
        {"a second while it is outstanding", [] { PyCliRequestMission(6, 0, 0); }, {}},
        {"map 877 goes as the flag alone", [&] { answered(); PyCliRequestFlagOnly(1); }, rec(172).U32(1).bytes},
        {"170", [&] { answered(); PyCliRequest170(); }, rec(170).bytes},
        {"a battle entered once launched", [&] {
             answered();
             // The battle request needs the launched state and a battle in the slot it names, so
             // both are delivered just before it.
             Send(0x1bb, {});
             pymsg::Deliver(GamePeerRecord(0x1b5).U32(1).U32(0).Wstr(u"", 32).U32(0).U32(0).U32(0).bytes);
             PyCliBattleEnter(1, longName.c_str());
         },
         rec(171).U32(1).Wstr(longName, 64).bytes},
        {"not the leader: nothing", [] { Send(0x1cc, {0}); PyCliInvitePlayer(1); PyCliSearchWithdraw(); }, {}},
    };
    // Takes the send probe away, so that the requests go out on the connection handed to the
    // callback below.
    CharMsgSetSendProbeForTest(nullptr);
    std::vector<uint8_t> plain;
    std::string why;
    std::vector<size_t> expected;
    // The callback runs all the rows against one connection, and the bytes they send are gathered
    // in `plain` as a single stream. On failure `why` holds the reason.
    ASSERT_TRUE(GamePeerCollectSends(
        kCharMsgProtocol,
        [&](MsgConn *conn) {
            // The connection belongs to the collector, so it is set for the duration of the
            // callback and taken back before the callback returns.
            CharMsgSetConnForTest(conn);
            for (size_t i = 0; i < std::size(rows); ++i) {
                SCOPED_TRACE(rows[i].what);
                rows[i].request();
                if (!rows[i].record.empty())
                    expected.push_back(i);
            }
            CharMsgSetConnForTest(nullptr);
        },
        &plain, &why))
        << why;
    std::vector<GamePeerSent> sent;
    // The stream has no row boundaries. It is cut into records with the layout the server holds
    // for each code, so a request with a wrong length would also upset the records after it.
    ASSERT_TRUE(GamePeerSplitSends(
        plain, 161, [](uint32_t code) { return GamePeerPartyLayout(true, code); }, &sent, &why))
        << why;
    // Catches a row that should have sent nothing but did, and keeps the comparison below from
    // indexing past either list.
    ASSERT_EQ(sent.size(), expected.size()) << "nothing else was sent";
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(sent[i].record, rows[expected[i]].record) << rows[expected[i]].what;
}

// Compares the client's send table with the peer's row by row, so the two must list the codes in
// the same order and not merely hold the same ones.
TEST(PyCliMsgWire, TheSendTableHoldsEveryClientCodeOnce) {
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerPartyTable(true, &count);
    ASSERT_EQ(count, kPyCliMsgSendCount);
    const MsgLayout *layouts = PyCliMsgSendTable();
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(table[i].code);
        EXPECT_EQ(layouts[i].desc[0], table[i].code);
        // The layout counts the message code as a field of its own, hence one more than the fields
        // in the notation.
        EXPECT_EQ(layouts[i].count, GamePeerFields(table[i].notation).size() + 1);
    }
    // A code sent with another shape is the caller's fault.
    Scope scope;
    // The record of 168 holds a name, so sending it as a single word must assert; 162 carries a
    // word, so sending it empty must assert as well.
    EXPECT_ASSERTS(PyCliMsgSendWord(168, 1));
    EXPECT_ASSERTS(PyCliMsgSendEmpty(162));
    EXPECT_ASSERTS(PyCliMsgSendEmpty(186));
}

}  // namespace
