// The tournament windows' shared rules: remembered rounds kept by id with
// no memory sized by a server id, the parties view's preference pairs, the
// phase, and the pairing of a round's parties against a Python model over
// generated rounds, with the server's faults (an opponent past the round, a
// party naming itself) set aside.
#include <sstream>
#include <string>
#include <vector>

#include "Game/Tourn/AtnApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace atn_context_test {

// Covers the remembered rounds, the choice of the round to show, the ordering and text rules, and
// the pairing of parties. Tests on this fixture get a fresh context that is destroyed after each,
// so no round carries over from one to the next. The remaining tests run without a context: the
// rules and the pairing work from their arguments alone, and one test depends on no context
// existing.
class AtnContext : public ::testing::Test {
protected:
    void SetUp() override { AtnContextCreate(); }
    void TearDown() override { AtnContextDestroy(); }
};

TEST_F(AtnContext, RoundsAreRememberedPerTournamentUntilCleared) {
    EXPECT_EQ(AtnContextGetRound(7), 0u);
    AtnContextSetRound(7, 3);
    AtnContextSetRound(2, 1);
    AtnContextSetRound(0x7FFFFFFFu, 5);  // the server's id: one pair, not a table of its size
    // Setting tournament 7 again replaces its pair, so four calls leave a count of 3.
    AtnContextSetRound(7, 4);
    EXPECT_EQ(AtnContextGetRound(7), 4u);
    EXPECT_EQ(AtnContextGetRound(2), 1u);
    EXPECT_EQ(AtnContextGetRound(0x7FFFFFFFu), 5u);
    EXPECT_EQ(AtnContextGetRound(3), 0u);
    EXPECT_EQ(AtnContextCount(), 3u);
    // Round 0 removes the pair, which brings the count down to 2; the call for tournament 0 below
    // adds nothing.
    AtnContextSetRound(2, 0);
    EXPECT_EQ(AtnContextGetRound(2), 0u);
    AtnContextSetRound(0, 9);
    EXPECT_EQ(AtnContextGetRound(0), 0u) << "tournament 0 is none";
    EXPECT_EQ(AtnContextCount(), 2u);
    AtnContextClear();
    EXPECT_EQ(AtnContextCount(), 0u);
    EXPECT_EQ(AtnContextGetRound(7), 0u);
    EXPECT_ASSERTS(AtnContextCreate()) << "a second context";
}

// The arguments are the tournament, the requested round, the round count and the own entry's
// round. The calls build on each other, because each choice is remembered for the next, so their
// order matters.
TEST_F(AtnContext, TheRoundShownIsTheRememberedOneOrTheEntrysOrOne) {
    EXPECT_EQ(AtnChooseRound(4, 0, 6, 0), 1u) << "first opening without an entry";
    EXPECT_EQ(AtnChooseRound(5, 0, 6, 3), 3u) << "first opening: the own entry's round";
    EXPECT_EQ(AtnChooseRound(4, 6, 6, 0), 6u) << "the last round chosen";
    EXPECT_EQ(AtnChooseRound(4, 0, 6, 0), 6u) << "returning: the remembered round, the last included";
    EXPECT_EQ(AtnChooseRound(4, 0, 5, 2), 2u) << "remembered above the round count: the entry's";
    EXPECT_EQ(AtnContextGetRound(4), 2u) << "and that is remembered";
    // Round 3 is still remembered for tournament 5 from above, yet a request of 9 out of 6 gives 1
    // and does not fall back to it.
    EXPECT_EQ(AtnChooseRound(5, 9, 6, 0), 1u) << "a requested round past the count";
    AtnContextClear();
    EXPECT_EQ(AtnChooseRound(4, 0, 6, 0), 1u) << "a reset forgets the rounds";
}

TEST(AtnRules, TournamentsOrderByStartThenIdAndStatesNameTheirTexts) {
    uint32_t a[22] = {}, b[22] = {};
    // Word 0 is the id and word 4 the start. The result is 1 when the first tournament belongs
    // after the second.
    a[0] = 9, a[4] = 100;
    b[0] = 3, b[4] = 200;
    EXPECT_EQ(AtnTournamentOrder(a, b), 0u);
    EXPECT_EQ(AtnTournamentOrder(b, a), 1u);
    b[4] = 100;
    EXPECT_EQ(AtnTournamentOrder(a, b), 1u) << "equal starts: the higher id after";
    EXPECT_EQ(AtnTournamentOrder(b, a), 0u);
    EXPECT_EQ(AtnTournamentOrder(a, a), 0u);
    struct Case {
        uint32_t state, text;
    };
    // States 0, 11, 14 and the largest value share one fallback text, which covers gaps in the
    // range as well as its end.
    for (const Case &c : {Case{0, 100298}, Case{1, 61760}, Case{5, 63121}, Case{6, 63126}, Case{9, 63123},
                          Case{10, 63122}, Case{11, 100298}, Case{13, 63247}, Case{14, 100298}, Case{0xFFFFFFFFu, 100298}})
        EXPECT_EQ(AtnPartyStateText(c.state), c.text) << c.state;
}

TEST(AtnContextLife, UseBeforeCreationAssertsAndReadsNothing) {
    EXPECT_ASSERTS(AtnContextGet());
    EXPECT_EQ(AtnContextGetRound(1), 0u);
}

TEST(AtnRules, SortValuesAndPhase) {
    const uint32_t *table = nullptr;
    uint32_t count = 0;
    AtnPartySortValues(&table, &count);
    ASSERT_EQ(count, 2u);
    // The count is in pairs, so 2 stands for four words: 1, 0 and then 0, 1.
    EXPECT_EQ(std::vector<uint32_t>(table, table + 4), (std::vector<uint32_t>{1, 0, 0, 1}));
    struct Case {
        uint32_t state, w9, w11, phase;
    };
    // In state 2 the last word decides: 0 gives phase 1, and 3 gives phase 2. State 4 gives phase
    // 3 whether that word equals the other or exceeds it.
    for (const Case &c : {Case{1, 5, 3, 0}, Case{2, 5, 0, 1}, Case{2, 5, 3, 2}, Case{4, 5, 5, 3}, Case{4, 5, 7, 3}})
        EXPECT_EQ(AtnTournamentPhase(c.state, c.w9, c.w11), c.phase) << c.state << " " << c.w9 << " " << c.w11;
}

// Each line of the model holds a word, the category, the party count and a bar, then three numbers
// per party, then the expected rows as pairs of index and slot.
TEST(AtnPairing, EveryGeneratedRoundIsTheModels) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Tourn/atn_pairing_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    uint32_t rounds = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string word, bar;
        uint32_t category = 0, n = 0;
        l >> word >> category >> n >> bar;
        std::vector<AtnPairInput> parties(n);
        for (uint32_t i = 0; i < n; ++i) {
            l >> parties[i].opponent >> parties[i].kind >> parties[i].state;
            l >> bar;  // ";" or the closing "|"
        }
        // With parties, the loop above has already read the closing bar; with none it is still
        // waiting and would spoil the first pair.
        if (n == 0)
            l >> bar;
        std::vector<std::string> expected;
        for (std::string a, b; l >> a >> b;) {
            expected.push_back(a + " " + b);
            l >> bar;
        }
        // The extra row keeps the array from being empty when a round has no parties.
        std::vector<AtnPairRow> rows(n + 1);
        const uint32_t written = AtnPairParties(parties.data(), n, category, true, rows.data());
        std::vector<std::string> got;
        for (uint32_t i = 0; i < written; ++i)
            got.push_back(std::to_string(rows[i].index) + " " + std::to_string(rows[i].slot));
        EXPECT_EQ(got, expected) << line;
        ++rounds;
    }
    // Without this count, a model that printed nothing would pass.
    EXPECT_EQ(rounds, 300u);
}

TEST(AtnPairing, ThePlainViewListsEveryPartyButKindTwoInCategoryOne) {
    const AtnPairInput parties[] = {{1, 1, 2}, {0, 2, 2}, {-1, 1, 3}};
    AtnPairRow rows[3];
    ASSERT_EQ(AtnPairParties(parties, 3, 1, false, rows), 2u);
    // Party 1 has kind 2 and is dropped, and the rows keep the original positions 0 and 2. In
    // category 2 all three stay.
    EXPECT_EQ(rows[0].index, 0u);
    EXPECT_EQ(rows[1].index, 2u);
    EXPECT_EQ(rows[1].slot, kAtnSlotSingle);
    EXPECT_EQ(AtnPairParties(parties, 3, 2, false, rows), 3u);
}

}  // namespace atn_context_test
