// The party roster over the landed party client fed as the server feeds it:
// its rows, the counted-row notifications, the selection protocol and the
// join-request mode's next request, checked after every step against a
// small model of the counted rows; pets and other agents, headers, and the
// layout's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Random.h"
#include "Client/Char/ChCliPet.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace pt_roster_test {

// The three numbers must stay consecutive: the random scripts pick a party as kOtherParty +
// next(3), which gives 7, 8 or 9.
constexpr uint32_t kOtherParty = 7, kThirdParty = 8, kFourthParty = 9;

// What the test procedures have heard, in order of arrival. Tests clear a log just before a step
// when they want that step's entries alone.
struct Heard {
    std::vector<uint32_t> counts;  // code 6's values
    std::vector<PtSelection> selections;
    std::vector<std::pair<HFrame, uint32_t>> looks;  // rows' message 70: {row, flag}
};
// ParentProc and LookProc use this without a null check, so it has to be set before the parent
// frame is made and may be cleared only after that frame is destroyed.
Heard *g_heard = nullptr;

uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value)) {
            // The count travels as the data value itself, while a selection travels as a pointer.
            // The record is copied, so the log does not depend on how long the sender keeps it.
            if (n->code == kPtRosterNotifyCount)
                g_heard->counts.push_back(uint32_t(n->data));
            else if (n->code == kPtRosterNotifySelection && n->data)
                g_heard->selections.push_back(*reinterpret_cast<const PtSelection *>(n->data));
        }
    return FrDefProc(msg, value, out);
}

// Pushed onto several rows at once. One shared log with the row's frame in each entry keeps the
// order between rows, which the deselect-first test needs.
uintptr_t LookProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kPtRowMsgSelection && value)
        g_heard->looks.push_back({msg->frame, reinterpret_cast<const PtSelection *>(value)->selected});
    return FrDefProc(msg, value, out);
}

// The party client's removal of a party with an invitation's kind (3).
void EndedAsInvitation(uint32_t party) {
    // The words are the party and the removal kind. Taking a single party number gives this
    // function the same signature as PyCliOnMsg1c9 and PyCliOnMsg1ca, so all three fit the Step
    // table of the join-request test.
    const uintptr_t words[] = {party, 3};
    FrSendUiMsg(UI_MSG_PARTY_REQUEST_REMOVED, reinterpret_cast<uintptr_t>(words), nullptr);
}

// The agent status control beneath the rows' labels: one line of 16.
uintptr_t LineProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Answers with the offered width and a fixed height, and returns without passing the message
    // on, so the row heights do not hang on real text. A measure record without a place for the
    // result falls through to the default.
    if (msg->id == kFrMsgMeasure)
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            *m->desired = {m->width, 16};
            return 0;
        }
    return FrDefProc(msg, value, out);
}

// Fixture for a roster under a listening parent. The own party with kPtOwn and kPtOther comes from
// PtFixture; SetUp adds three other parties that can be invited or can ask to join.
class PtRoster : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_heard = &heard;
        // The table is static, so the pointer handed over stays valid after SetUp returns.
        static constexpr PtRowServices kRows = {LineProc, nullptr, nullptr, nullptr};
        PtSetRowServices(&kRows);
        // Type 0 is an outpost, where the invitation and request lists exist. Tests that need a
        // team instance change it before making their roster.
        MsCliGetContext()->instanceType = 0;
        parent = MakeParent(ParentProc);
        for (const uint32_t party : {kOtherParty, kThirdParty, kFourthParty}) {
            PyCliOnMsg1d4(party);
            // Each party gets one player numbered 20 above it: 27, 28 and 29. These stay clear of
            // the 40 to 43 that the random scripts use.
            PyCliOnMsg1cd(party, 20 + party, 1);
            PyCliOnMsg1d5(party);
        }
    }
    void TearDown() override {
        // Frames are destroyed while the row services and g_heard still stand, because their
        // procedures may run during the destruction.
        if (parent)
            FrDestroy(parent);
        PtSetRowServices(nullptr);
        g_heard = nullptr;
        PtFixture::TearDown();
    }
    // Makes a roster of the given style; party 0 lists the own party. The pointer to the local
    // parameter is good only for the duration of FrCreate.
    HFrame Roster(uint32_t style, uint32_t party = 0) {
        const HFrame roster =
            FrCreate(parent, style, 1, PtRosterProc, reinterpret_cast<uintptr_t>(&party), nullptr);
        return Place(roster, {10, 10}, {240, 600});
    }
    // Walks the list from its first row and returns the row ids in list order, so a comparison
    // with a vector checks the order as well as the contents.
    static std::vector<uint32_t> Keys(HFrame roster, uint32_t listId) {
        std::vector<uint32_t> keys;
        const HFrame list = FrGetChild(roster, listId);
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id);
        while (row) {
            keys.push_back(id);
            // The id goes in by value as the place to continue from and comes back through the
            // pointer as the next row's id. A row of 0 ends the walk.
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id);
        }
        return keys;
    }
    // A row's child id within its list is its key: the player, the agent or the party number.
    static HFrame RowOf(HFrame roster, uint32_t listId, uint32_t key) {
        return FrGetChild(FrGetChild(roster, listId), int32_t(key));
    }
    static PtSelection Selection(HFrame roster) {
        // Starting from an empty record makes a query nobody answers read as no selection.
        PtSelection s{};
        FrSendMsg(roster, kPtRosterMsgSelection, 0, &s);
        return s;
    }
    // Reading has a side effect: the roster clears the flag, so a second call without a change in
    // between returns 0.
    static uint32_t Dirty(HFrame roster) {
        uint32_t d = 0;
        FrSendMsg(roster, kPtRosterMsgDirty, 0, &d);
        return d;
    }
    // A row tells the roster it was chosen, as its label's click does.
    static void Pick(HFrame row, PtSelection s) {
        FrNotifyParent(row, kPtRowNotifySelect, reinterpret_cast<uintptr_t>(&s), nullptr);
    }
    static bool Same(const PtSelection &a, const PtSelection &b) {
        return a.kind == b.kind && a.selected == b.selected && a.key == b.key;
    }

    Heard heard;
    HFrame parent = 0;
};

// Replays 300 pseudo-random steps against a model kept in local containers. A step sends the
// client message and makes the same change to the model; then the counts, the selection and the
// lists are compared. Messages are sent only where they make sense for the model, so a player
// joins only when absent and leaves only when present.
TEST_F(PtRoster, CountedRowsSelectionAndDroppedRowsFollowTheServer) {
    const HFrame roster = Roster(0);
    EXPECT_EQ(Keys(roster, kPtRosterPlayers), (std::vector<uint32_t>{kPtOwn, kPtOther}));
    EXPECT_EQ(heard.counts, (std::vector<uint32_t>{1})) << "the first counted row at creation";
    EXPECT_EQ(FrGetChild(roster, kPtRosterRequests), 0u) << "requests only in the join-request mode";
    ASSERT_NE(FrGetChild(roster, kPtRosterInvitations), 0u);

    // Random scripts of the party client's broadcasts, the roster checked
    // against a model of its counted rows and selection after each step.
    std::vector<uint32_t> players{kPtOwn, kPtOther};  // in arrival order
    // Sets are enough here, since only the number of henchmen and invitations is compared. Players
    // need a vector because their order is checked.
    std::set<uint32_t> henchmen, invited;
    const auto has = [&](uint32_t p) { return std::find(players.begin(), players.end(), p) != players.end(); };
    PtSelection expected{};
    // Starts with the 1 already heard at creation. The log is not cleared in this test, so the
    // whole history is compared after each step.
    std::vector<uint32_t> counts{1};
    uint32_t seed = 12345;
    const auto next = [&](uint32_t n) {
        // A fixed seed and wrapping unsigned arithmetic give the same script on every run, so a
        // failing step number can be reproduced. The result uses the upper 16 bits, and n must not
        // be 0.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const auto total = [&] { return players.size() + henchmen.size() + invited.size(); };
    for (int step = 0; step < 300; ++step) {
        const size_t before = total();
        // Every hundredth step empties the roster.
        const uint32_t what = step % 100 == 99 ? 9 : next(8), k = next(6), key = k < 2 ? kPtOwn + k : 38 + k;
        // Set when a step removes the row the model holds as selected; the model's selection is
        // then emptied after the switch.
        bool dropped = false;
        // next(8) gives 0 to 7, and 7 lands in the default case. The value 9 comes up only at
        // steps 99, 199 and 299.
        switch (what) {
        case 0:  // a player joins
            if (!has(key)) {
                PyCliOnMsg1cd(kPtParty, key, 1);
                players.push_back(key);
            }
            break;
        case 1:  // a player leaves
            if (has(key)) {
                PyCliOnMsg1d2(kPtParty, key);
                players.erase(std::find(players.begin(), players.end(), key));
                // The kind is compared along with the key, because the same number could name a
                // row in another list.
                dropped = expected.kind == kPtSelectPlayer && expected.key == key;
            }
            break;
        case 2:  // a henchman joins
            // Henchmen use the drawn key plus 100, so a key of 41 stands for agent 141 and cannot
            // be confused with player 41.
            if (!henchmen.count(key + 100)) {
                PyCliOnMsg1c1(kPtParty, key + 100, u"Hench", 1, 2);
                henchmen.insert(key + 100);
            }
            break;
        case 3:  // a henchman leaves
            if (henchmen.count(key + 100)) {
                PyCliOnMsg1c2(kPtParty, key + 100);
                henchmen.erase(key + 100);
                dropped = expected.kind == kPtSelectHenchman && expected.key == key + 100;
            }
            break;
        case 4:  // all henchmen go
            PyCliOnMsg1c3(kPtParty);
            // Has to be read before the set is cleared. Without henchmen the message removes no
            // row and the selection stays.
            dropped = expected.kind == kPtSelectHenchman && !henchmen.empty();
            henchmen.clear();
            break;
        case 5: {  // a party is invited, or its invitation ends
            const uint32_t party = kOtherParty + next(3);
            if (invited.count(party)) {
                PyCliOnMsg1cb(party);
                invited.erase(party);
                dropped = expected.kind == kPtSelectInvitation && expected.key == party;
            } else {
                PyCliOnMsg1c6(party);
                invited.insert(party);
            }
            break;
        }
        case 6: {  // the player picks a row or lets it go
            std::vector<PtSelection> rows;
            for (const uint32_t p : players)
                rows.push_back({kPtSelectPlayer, 1, p});
            for (const uint32_t h : henchmen)
                rows.push_back({kPtSelectHenchman, 1, h});
            for (const uint32_t i : invited)
                rows.push_back({kPtSelectInvitation, 1, i});
            // Without this exit next(0) would divide by zero.
            if (rows.empty())
                break;
            PtSelection s = rows[next(uint32_t(rows.size()))];
            // Two of three draws select the row and one lets it go, whether or not that row is the
            // selected one.
            s.selected = next(3) ? 1 : 0;
            const uint32_t listId = s.kind == kPtSelectPlayer     ? kPtRosterPlayers
                                    : s.kind == kPtSelectHenchman ? kPtRosterHenchmen
                                                                  : kPtRosterInvitations;
            heard.selections.clear();
            Pick(RowOf(roster, listId, s.key), s);
            // Worked out before expected changes. Letting go of a row matters only if that very
            // row is the selected one.
            const bool current = expected.kind == s.kind && expected.key == s.key && expected.selected;
            // Selecting a row is reported once, even if it was selected already. Letting go of the
            // selected row reports an empty record, and letting go of another row reports nothing.
            if (s.selected || current) {
                expected = s.selected ? s : PtSelection{};
                ASSERT_EQ(heard.selections.size(), 1u) << step;
                EXPECT_TRUE(Same(heard.selections[0], expected)) << step;
            } else {
                EXPECT_TRUE(heard.selections.empty()) << "a deselection of another row, step " << step;
            }
            break;
        }
        case 9:
            // The model's containers drive the messages and are cleared only afterwards. However
            // many rows go, the parent may hear one 0, and none if the roster was empty already.
            for (const uint32_t p : players)
                PyCliOnMsg1d2(kPtParty, p);
            PyCliOnMsg1c3(kPtParty);
            for (const uint32_t i : invited)
                PyCliOnMsg1cb(i);
            dropped = expected.selected != 0;
            players.clear();
            henchmen.clear();
            invited.clear();
            break;
        default: {  // news of another party changes nothing here
            PyCliOnMsg1cd(kOtherParty, key, 1);
            PyCliOnMsg1d2(kOtherParty, key);
            break;
        }
        }
        if (dropped)
            expected = {};
        const size_t after = total();
        // The parent hears a count only when the total crosses zero: going from 0 to 1 row adds a
        // 1, from 2 to 3 adds nothing, and from 1 to 0 adds a 0.
        if (before == 0 && after > 0)
            counts.push_back(1);
        else if (before > 0 && after == 0)
            counts.push_back(0);
        ASSERT_EQ(heard.counts, counts) << "step " << step << " what " << what;
        ASSERT_TRUE(Same(Selection(roster), expected)) << "step " << step << " what " << what;
        ASSERT_EQ(Keys(roster, kPtRosterPlayers), players);
        ASSERT_EQ(Keys(roster, kPtRosterHenchmen).size(), henchmen.size());
        ASSERT_EQ(Keys(roster, kPtRosterInvitations).size(), invited.size());
    }
    // The list starts as {1}, so more than two entries means at least 1, 0, 1: the roster emptied
    // and then filled again.
    EXPECT_GT(counts.size(), 2u) << "the script emptied the roster at least once";
}

TEST_F(PtRoster, TheSelectionDeselectsTheOldRowFirstAndAHeroGoesToItsOwnersRow) {
    PyCliOnMsg1c4(kPtParty, kPtOther, 30, 1, 0);
    PyCliOnMsg1c1(kPtParty, 60, u"Hench", 1, 2);
    const HFrame roster = Roster(0);
    const HFrame own = RowOf(roster, kPtRosterPlayers, kPtOwn), other = RowOf(roster, kPtRosterPlayers, kPtOther);
    const HFrame hench = RowOf(roster, kPtRosterHenchmen, 60);
    for (const HFrame row : {own, other, hench})
        FrPushProc(row, LookProc, 0);
    // Gives the roster an old selection to take back; its own entries are then cleared from the
    // log.
    Pick(hench, {kPtSelectHenchman, 1, 60});
    heard.looks.clear();
    Pick(own, {kPtSelectPlayer, 1, kPtOwn});
    // The order of the pairs is the point: the old row hears 0 before the new one hears 1, so two
    // rows are not shown as selected at the same time.
    EXPECT_EQ(heard.looks, (std::vector<std::pair<HFrame, uint32_t>>{{hench, 0}, {own, 1}}));
    heard.looks.clear();
    // The hero's key joins its owner and its agent and is no row key of the player list. The
    // roster has to find the owner in it, which is why kPtOther's row hears the 1.
    const uint32_t heroKey = PtPartyKeyMake(kPtOther, 30);
    Pick(other, {kPtSelectHero, 1, heroKey});
    EXPECT_EQ(heard.looks, (std::vector<std::pair<HFrame, uint32_t>>{{own, 0}, {other, 1}}));
    EXPECT_TRUE(Same(Selection(roster), {kPtSelectHero, 1, heroKey}));
    // The hero leaves: its row tells the roster, which drops the selection.
    heard.selections.clear();
    PyCliOnMsg1c5(kPtParty, kPtOther, 30);
    EXPECT_TRUE(Same(Selection(roster), {}));
    ASSERT_FALSE(heard.selections.empty());
    EXPECT_TRUE(Same(heard.selections.back(), {}));
}

TEST_F(PtRoster, TheJoinRequestModeKeepsARequestSelected) {
    // Both requests exist before the roster does, so creation must pick them up from the party
    // client and select the first one.
    PyCliOnMsg1c7(kOtherParty);
    PyCliOnMsg1c7(kThirdParty);
    const HFrame roster = Roster(kPtRosterJoinRequests);
    EXPECT_EQ(FrGetChild(roster, kPtRosterPlayers), 0u) << "no members in this mode";
    EXPECT_EQ(Keys(roster, kPtRosterRequests), (std::vector<uint32_t>{kOtherParty, kThirdParty}));
    EXPECT_TRUE(FrTestStyle(RowOf(roster, kPtRosterRequests, kOtherParty), kPtPartyEntryRequest));
    EXPECT_TRUE(Same(Selection(roster), {kPtSelectRequest, 1, kOtherParty})) << "the first request";
    PyCliOnMsg1c7(kFourthParty);
    // A request that arrives while another is selected joins the list without taking the
    // selection.
    EXPECT_TRUE(Same(Selection(roster), {kPtSelectRequest, 1, kOtherParty}));

    // The steps build on each other and cannot be reordered. With 7, 8 and 9 listed and 7
    // selected, ending 7 moves the selection to 8, ending 9 leaves it there, and ending 8 empties
    // the list and the selection.
    struct Step {
        void (*remove)(uint32_t);
        uint32_t party;
        PtSelection after;
    } steps[] = {
        {EndedAsInvitation, kOtherParty, {kPtSelectRequest, 1, kOtherParty}},  // names no request
        {PyCliOnMsg1c9, kOtherParty, {kPtSelectRequest, 1, kThirdParty}},  // the next one
        {PyCliOnMsg1ca, kFourthParty, {kPtSelectRequest, 1, kThirdParty}},  // another one
        {PyCliOnMsg1c9, kThirdParty, {}},
    };
    for (const Step &s : steps) {
        s.remove(s.party);
        EXPECT_TRUE(Same(Selection(roster), s.after)) << s.party;
    }
    // The third request and the first two removals did not cross zero, so just the 1 from creation
    // and the 0 from the last removal were heard.
    EXPECT_EQ(heard.counts, (std::vector<uint32_t>{1, 0}));
    // The next first request is selected by itself.
    PyCliOnMsg1c7(kFourthParty);
    EXPECT_TRUE(Same(Selection(roster), {kPtSelectRequest, 1, kFourthParty}));

    // A removal kind beyond 3 changes nothing.
    const uintptr_t kindFour[] = {kFourthParty, 4};
    FrSendUiMsg(UI_MSG_PARTY_REQUEST_REMOVED, reinterpret_cast<uintptr_t>(kindFour), nullptr);
    EXPECT_EQ(Keys(roster, kPtRosterRequests), (std::vector<uint32_t>{kFourthParty}));

    // Outside an outpost there is no request list at all.
    MsCliGetContext()->instanceType = 1;
    EXPECT_EQ(FrGetChild(Roster(kPtRosterJoinRequests), kPtRosterRequests), 0u);
}

TEST_F(PtRoster, PetsAndOtherAgentsAreListedUnderTheirHeadersAndNotCounted) {
    // Both members leave first, so that any count heard later could only come from a pet or
    // another agent.
    PyCliOnMsg1d2(kPtParty, kPtOther);
    PyCliOnMsg1d2(kPtParty, kPtOwn);
    const HFrame roster = Roster(0);
    EXPECT_TRUE(heard.counts.empty()) << "an empty party";
    for (const uint32_t agent : {70u, 71u, 72u})
        Spawn(agent, 1000 + agent);
    // Agent 70 has its pet record before it is added to the party, so it is filed under the pets,
    // while 71 has none yet and goes to the other agents.
    PetAdd(70, kPtOwnAgent, u"Rex", 0, 0, 0);
    for (const uint32_t agent : {70u, 71u})
        PyCliPartyAddMinion(kPtParty, agent);
    Frame();
    EXPECT_EQ(Keys(roster, kPtRosterPets), (std::vector<uint32_t>{70}));
    EXPECT_EQ(Keys(roster, kPtRosterAgents), (std::vector<uint32_t>{71}));
    EXPECT_TRUE(FrIsVisible(FrGetChild(roster, kPtRosterPetsHeader)));
    EXPECT_TRUE(FrIsVisible(FrGetChild(roster, kPtRosterAgentsHeader)));
    EXPECT_TRUE(heard.counts.empty()) << "pets and agents are not counted";
    EXPECT_EQ(Dirty(roster), 1u);
    EXPECT_EQ(Dirty(roster), 0u) << "cleared by the read";

    // Agent 71 becomes a pet: its row's report files it anew.
    PetAdd(71, kPtOwnAgent, u"Tib", 0, 0, 0);
    // The row's notification carries the agent number. The roster looks the agent up again and
    // moves it from one list to the other, behind the pet already there.
    FrNotifyParent(RowOf(roster, kPtRosterAgents, 71), kPtRowNotifyRefile, 71, nullptr);
    EXPECT_EQ(Keys(roster, kPtRosterPets), (std::vector<uint32_t>{70, 71}));
    EXPECT_TRUE(Keys(roster, kPtRosterAgents).empty());
    EXPECT_FALSE(FrIsVisible(FrGetChild(roster, kPtRosterAgentsHeader))) << "its list is empty";
    PyCliPartyRemoveMinion(kPtParty, 70);
    PyCliPartyRemoveMinion(kPtParty, 71);
    EXPECT_FALSE(FrIsVisible(FrGetChild(roster, kPtRosterPetsHeader)));

    // Filtered: only agents flagged 0x400.
    const HFrame filtered = Roster(kPtRosterFiltered);
    // The same broadcast reaches both rosters. The plain one lists agent 72, which proves that the
    // filter, and not a lost message, keeps it out of the other.
    PyCliPartyAddMinion(kPtParty, 72);
    EXPECT_TRUE(Keys(filtered, kPtRosterAgents).empty());
    EXPECT_EQ(Keys(roster, kPtRosterAgents), (std::vector<uint32_t>{72}));
}

TEST_F(PtRoster, TheCaptionStandsAboveTheListsInTheirOrder) {
    PyCliOnMsg1c1(kPtParty, 60, u"Hench", 1, 2);
    MsCliGetContext()->instanceType = 1;  // a team instance, as the panel shows it
    // 0x300 is not a roster option of its own here: the roster hands these bits on to its rows, as
    // the style check below shows.
    const HFrame roster = Roster(kPtRosterCaption | kPtRosterCaptionDim | 0x300);
    const HFrame caption = FrGetChild(roster, kPtRosterCaptionText);
    ASSERT_NE(caption, 0u);
    EXPECT_FLOAT_EQ(FrGetAlpha(caption), 0.7f);
    EXPECT_TRUE(FrTestStyle(RowOf(roster, kPtRosterPlayers, kPtOwn), 0x300) == 0x300) << "the low style bits";
    EXPECT_EQ(FrGetChild(roster, kPtRosterInvitations), 0u) << "invitations only in an outpost";
    // Despite its name this returns both edges, the bottom in first and the top in second, because
    // a frame's position is its lower corner.
    const auto top = [](HFrame f) {
        FrPoint at{};
        FrSize size{};
        FrGetRects(f, &at, &size, nullptr, nullptr);
        return std::pair{at.y, at.y + size.h};
    };
    // y grows upward: each list's top at or below the bottom of the one before.
    const auto c = top(caption), players = top(FrGetChild(roster, kPtRosterPlayers)),
               hench = top(FrGetChild(roster, kPtRosterHenchmen));
    // The 2 is the gap between the caption and the first list; the 0.01 allows for rounding.
    EXPECT_LE(players.second, c.first - 2 + 0.01f);
    EXPECT_LE(hench.second, players.first + 0.01f);
    // A collapsed list would pass the order checks above, so its height is checked too.
    EXPECT_GT(players.second - players.first, 0.0f);
    FrSize measured{};
    const FrSize offered{240, 1000};
    FrMeasure(&measured, roster, &offered);
    // The measured height is the caption, the gap of 2 and the two filled lists. With heights of
    // 20, 32 and 16 it would be 70; empty lists and their headers add nothing.
    EXPECT_FLOAT_EQ(measured.h, (c.second - c.first) + 2 + (players.second - players.first) +
                                    (hench.second - hench.first));
}

// Random scripts of the party client's broadcasts in both modes, replayed
// by a model written from the roster's rules (pt_roster_model.py): the
// count notifications, the selection notifications and the selection after
// every step.
TEST_F(PtRoster, AModelAgreesOverRandomScripts) {
    // Both modes run within one test on the same party client, so the end of a pass must put the
    // party back as the next pass expects it.
    for (const bool join : {false, true}) {
        PyCliOnMsg1b4(kPtParty, 1);
        // The text the model replays: a mode line, a line of the rows present at the start, then
        // one line per step.
        std::ostringstream script;
        script << "mode " << (join ? "join" : "members") << "\ninitial";
        if (join) {
            PyCliOnMsg1c7(kOtherParty);
            script << " 4:" << kOtherParty;
        } else {
            script << " 9:" << kPtOwn << " 9:" << kPtOther;
        }
        script << "\n";
        const HFrame roster = Roster(join ? kPtRosterJoinRequests : 0);
        // In join-request mode the steps leave players and henchmen alone, but the clean-up at the
        // end still uses the players.
        std::vector<uint32_t> players{kPtOwn, kPtOther}, henchmen, parties;  // parties: requests or invitations
        if (join)
            parties.push_back(kOtherParty);
        uint32_t seed = join ? 777 : 4242;
        const auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        const auto has = [](const std::vector<uint32_t> &v, uint32_t k) {
            return std::find(v.begin(), v.end(), k) != v.end();
        };
        // The key must be in the vector, since erasing end() is undefined; the callers test with
        // has() first.
        const auto drop = [](std::vector<uint32_t> &v, uint32_t k) { v.erase(std::find(v.begin(), v.end(), k)); };
        for (int step = 0; step < 250; ++step) {
            // Each script line carries only its own step's notifications. The first clearing also
            // discards what was heard while the roster was made.
            heard.counts.clear();
            heard.selections.clear();
            // The fixture's players come and go too, so the roster empties.
            const uint32_t party = kOtherParty + next(3), pick = next(6), agent = 140 + next(4);
            // Picks 0 and 1 give kPtOwn and the number after it; 2 to 5 give 40 to 43.
            const uint32_t player = pick < 2 ? kPtOwn + pick : 38 + pick;
            std::string op;
            // Join-request mode draws 3 to 5, which toggles a request or picks a row. The members
            // mode draws 0 to 5 and so reaches every case.
            switch (join ? 3 + next(3) : next(6)) {
            case 0:
                if (has(players, player)) {
                    PyCliOnMsg1d2(kPtParty, player);
                    drop(players, player);
                    op = "player- " + std::to_string(player);
                } else {
                    PyCliOnMsg1cd(kPtParty, player, 1);
                    players.push_back(player);
                    op = "player+ " + std::to_string(player);
                }
                break;
            case 1:
                if (has(henchmen, agent)) {
                    PyCliOnMsg1c2(kPtParty, agent);
                    drop(henchmen, agent);
                    op = "hench- " + std::to_string(agent);
                } else {
                    PyCliOnMsg1c1(kPtParty, agent, u"Hench", 1, 2);
                    henchmen.push_back(agent);
                    op = "hench+ " + std::to_string(agent);
                }
                break;
            case 2:
                PyCliOnMsg1c3(kPtParty);
                henchmen.clear();
                op = "hench0";
                break;
            case 3:
            case 4: {
                const bool listed = has(parties, party);
                // Taken before the message is sent and used three times after, so the message, the
                // model's list and the script line all describe the same change.
                if (listed)
                    (join ? PyCliOnMsg1c9 : PyCliOnMsg1cb)(party);
                else
                    (join ? PyCliOnMsg1c7 : PyCliOnMsg1c6)(party);
                if (listed)
                    drop(parties, party);
                else
                    parties.push_back(party);
                op = std::string(join ? "request" : "invite") + (listed ? "- " : "+ ") + std::to_string(party);
                break;
            }
            default: {
                std::vector<std::pair<uint32_t, uint32_t>> rows;  // {kind, key}
                // The join-request roster has no member lists, so only its requests can be picked
                // there.
                if (!join) {
                    for (const uint32_t p : players)
                        rows.push_back({kPtSelectPlayer, p});
                    for (const uint32_t h : henchmen)
                        rows.push_back({kPtSelectHenchman, h});
                }
                for (const uint32_t p : parties)
                    rows.push_back({join ? kPtSelectRequest : kPtSelectInvitation, p});
                // next(0) would divide by zero, yet the step still has to write a line for the
                // total of 250 to hold. The henchman message serves because it changes no row
                // here.
                if (rows.empty()) {
                    op = "hench0";  // nothing to pick: a step that changes nothing
                    PyCliOnMsg1c3(kPtParty);
                    break;
                }
                const auto [kind, key] = rows[next(uint32_t(rows.size()))];
                const uint32_t flag = next(3) ? 1 : 0;
                const uint32_t listId = kind == kPtSelectPlayer      ? kPtRosterPlayers
                                        : kind == kPtSelectHenchman  ? kPtRosterHenchmen
                                        : kind == kPtSelectRequest   ? kPtRosterRequests
                                                                     : kPtRosterInvitations;
                Pick(RowOf(roster, listId, key), {kind, flag, key});
                op = "pick " + std::to_string(kind) + " " + std::to_string(flag) + " " + std::to_string(key);
                break;
            }
            }
            const auto sel = [](const PtSelection &x) {
                return std::to_string(x.kind) + "/" + std::to_string(x.selected) + "/" + std::to_string(x.key);
            };
            // A line reads operation, counts, selections and current selection. A henchman joining
            // beside other rows with nothing selected gives "hench+ 141 | - | - | 0/0/0", where a
            // dash marks an empty log.
            script << op << " |";
            for (size_t i = 0; i < heard.counts.size(); ++i)
                script << (i ? "," : " ") << heard.counts[i];
            script << (heard.counts.empty() ? " -" : "") << " |";
            for (size_t i = 0; i < heard.selections.size(); ++i)
                script << (i ? "," : " ") << sel(heard.selections[i]);
            script << (heard.selections.empty() ? " -" : "") << " | " << sel(Selection(roster)) << "\n";
        }
        // The roster goes before the clean-up messages below, so they do not reach it, and before
        // the next pass makes another under the same child id.
        FrDestroy(roster);
        TempDir dir;
        const std::string path = dir.Path() + "/script.txt";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the model reads it.
        std::ofstream(path) << script.str();
        // Error output is joined to the normal output, so a failing model's message appears in the
        // test's report.
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Game/Party/pt_roster_model.py") + " " + path + " 2>&1");
        EXPECT_EQ(run.status, 0) << (join ? "join-request mode: " : "members: ") << run.output;
        // The number must match the loop's bound of 250 steps, so a script that was cut short
        // fails even if every line in it agrees.
        EXPECT_EQ(run.output, "250 steps agree\n");
        // The own party as the fixture made it, for the next mode.
        for (const uint32_t p : players)
            PyCliOnMsg1d2(kPtParty, p);
        // kPtOwn has to come back first: the players are listed in arrival order, and the next
        // pass assumes kPtOwn, then kPtOther.
        PyCliOnMsg1cd(kPtParty, kPtOwn, 0);
        PyCliOnMsg1cd(kPtParty, kPtOther, 0);
        PyCliOnMsg1c3(kPtParty);
        // Ends the requests or invitations still open, so that none of them carries over into the
        // next pass.
        for (const uint32_t p : parties)
            (join ? PyCliOnMsg1c9 : PyCliOnMsg1cb)(p);
    }
}

}  // namespace pt_roster_test
