// The auto-observe rotation against a Python model over random scripts of
// list changes, collapses and picks sharing one stream of draws, and the
// one-game case that must not repeat itself.
#include <sstream>
#include <string>
#include <vector>

#include "Game/Observe/ObApi.h"
#include "Game/Observe/ObInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace ob_pools_test {

// Replays scripts printed by a Python model against the auto-observe pools and compares each pick
// and the pick cursor with the model's. The model's first line supplies the draws, which Draw
// hands to the pools one by one, so both sides must use the same number of draws to stay in step.
// The pools are global and are cleared around each test and at each reset line.
std::vector<uint32_t> g_draws;
size_t g_at = 0;

uint32_t Draw() {
    // Wraps round at the end of the draws; the list must not be empty, as the remainder would then
    // divide by zero.
    return g_draws[g_at++ % g_draws.size()];
}

// Reading stops at the first word that is not a number, so a blank field gives an empty list.
std::vector<uint32_t> Ids(const std::string &text) {
    std::istringstream in(text);
    std::vector<uint32_t> ids;
    for (uint32_t v; in >> v;)
        ids.push_back(v);
    return ids;
}

class ObPoolsTest : public ::testing::Test {
protected:
    void SetUp() override { ObPoolsClear(); }
    void TearDown() override {
        ObPoolsSetRandomForTest(nullptr);
        ObPoolsClear();
    }
};

TEST_F(ObPoolsTest, EveryScriptPicksAsTheModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Observe/ob_pools_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    ASSERT_EQ(line.rfind("draws ", 0), 0u);
    g_draws = Ids(line.substr(6));
    g_at = 0;
    ObPoolsSetRandomForTest(&Draw);
    uint32_t picks = 0, scripts = 0, step = 0;
    while (std::getline(in, line)) {
        ++step;
        if (line == "reset") {
            // Only the pools start afresh; g_at runs on, because the scripts share one stream of
            // draws.
            ObPoolsClear();
            ++scripts;
            continue;
        }
        const size_t bar = line.find(" | ");
        const std::string kind = line.substr(0, bar), rest = line.substr(bar + 3);
        // A full line carries collapsed and expanded ids, a short line only collapsed ones. Any
        // other kind is a pick with two numbers, the expected game and cursor.
        if (kind == "full") {
            const size_t second = rest.find(" | ");
            const std::vector<uint32_t> collapsed = Ids(rest.substr(0, second));
            const std::vector<uint32_t> expanded = Ids(rest.substr(second + 3));
            ObPoolsRefresh(collapsed.data(), uint32_t(collapsed.size()), expanded.data(), uint32_t(expanded.size()),
                           true);
        } else if (kind == "short") {
            const std::vector<uint32_t> collapsed = Ids(rest);
            ObPoolsRefresh(collapsed.data(), uint32_t(collapsed.size()), nullptr, 0, false);
        } else {
            const std::vector<uint32_t> expected = Ids(rest);
            ASSERT_EQ(expected.size(), 2u) << line;
            uint32_t game = 0;
            const bool found = ObPoolsPick(&game);
            // A pick that finds nothing is compared as game 0.
            EXPECT_EQ(found ? game : 0u, expected[0]) << "step " << step << ": " << line;
            EXPECT_EQ(ObPoolsGet().pickCursor, expected[1]) << "step " << step << ": " << line;
            picks += found ? 1 : 0;
        }
    }
    // These totals keep a model that prints little or nothing from passing unnoticed.
    EXPECT_EQ(scripts, 60u);
    EXPECT_GT(picks, 200u);
}

TEST_F(ObPoolsTest, OneWatchedGameIsNotPickedTwiceInARow) {
    const uint32_t games[] = {42};
    ObPoolsRefresh(nullptr, 0, games, 1, true);
    uint32_t game = 0;
    ASSERT_TRUE(ObPoolsPick(&game));
    EXPECT_EQ(game, 42u);
    EXPECT_FALSE(ObPoolsPick(&game));
    // A collapsed game stays out of the choice even when it is the only one.
    const uint32_t two[] = {42, 7};
    ObPoolsRefresh(nullptr, 0, two, 2, true);
    ObPoolsRefresh(&two[1], 1, nullptr, 0, false);
    // Game 42 was the last one picked and 7 is now collapsed, so neither can be chosen.
    EXPECT_FALSE(ObPoolsPick(&game));
}

}  // namespace ob_pools_test
