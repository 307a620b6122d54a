// The pure character rules, replayed against the python model's vectors.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Client/Char/ChCliApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

TEST(CharData, RulesMatchThePythonModel) {
    TempDir dir;
    const std::string vectors = dir.Path() + "/char_data.txt";
    // The script writes its vectors into the temporary directory, one to a line: a kind, then the
    // inputs followed by the expected results. A non-zero exit stops the test before a partial
    // file is read.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Char/char_data_model.py") + " " + vectors);
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream file(vectors);
    std::string line;
    uint32_t checked = 0;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        // The numbers are read in 64 bits, so the full unsigned 32-bit range fits, and are
        // narrowed at each call.
        uint64_t a = 0, b = 0, c = 0, d = 0;
        int64_t s1 = 0, s2 = 0;
        if (kind == "enc") {
            in >> a >> b >> c;
            EXPECT_EQ(CharAppearanceEncodeField(uint32_t(a), uint32_t(b)), c) << line;
        } else if (kind == "dec") {
            in >> a >> b >> c;
            EXPECT_EQ(CharAppearanceDecodeField(uint32_t(a), uint32_t(b)), c) << line;
        } else if (kind == "xp") {
            in >> a >> b;
            EXPECT_EQ(CharXpForLevel(uint32_t(a)), b) << line;
        } else if (kind == "lvl") {
            in >> a >> b >> c >> d;
            EXPECT_EQ(CharLevelFromXp(uint32_t(a)), b) << line;
            uint32_t start = 0, end = 0;
            // The bounds call returns the end of the level as well as storing it, so d is checked
            // twice.
            EXPECT_EQ(CharXpLevelBounds(uint32_t(a), &start, &end), d) << line;
            EXPECT_EQ(start, c) << line;
            EXPECT_EQ(end, d) << line;
        } else if (kind == "rank") {
            in >> a >> s1 >> s2;
            EXPECT_EQ(CharAttribRankValue(uint32_t(a)), s1) << line;
            EXPECT_EQ(CharAttribRankNextValue(uint32_t(a)), s2) << line;
        } else if (kind == "cost") {
            in >> a >> b;
            EXPECT_EQ(CharLearnCost(uint32_t(a)), b) << line;
        } else {
            // A kind this loop does not know fails the test, so a rule added to the model cannot
            // go unchecked.
            ADD_FAILURE() << "unknown vector " << line;
        }
        ++checked;
    }
    // With an empty or missing file the loop would compare nothing and still pass; this floor
    // prevents that.
    EXPECT_GT(checked, 1000u);
}

TEST(CharData, CallerErrorsAssert) {
    // 8 is the first appearance field refused and 13 the first rank refused, in both directions of
    // each rule.
    EXPECT_ASSERTS(CharAppearanceDecodeField(8, 0));
    EXPECT_ASSERTS(CharAppearanceEncodeField(8, 1));
    EXPECT_ASSERTS(CharAttribRankValue(13));
    EXPECT_ASSERTS(CharAttribRankNextValue(13));
    // Levels past the last one a 32-bit experience reaches answer the
    // largest value instead of wrapping round to small thresholds.
    EXPECT_EQ(CharXpForLevel(286341), 0xFFFFFFFFu);
    EXPECT_EQ(CharXpForLevel(0xFFFFFFFFu), 0xFFFFFFFFu);
}

}  // namespace
