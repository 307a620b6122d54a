// The score table against a python model of the mask-and-row consumption
// (score_model.py): random masks and row counts, whole tables and appended
// rows, with streams of the wrong length and rows out of turn mixed in.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ChCliFakeWorld.h"
#include "Client/Char/ChCliInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// The table as the chart windows see it: each column the enumeration
// reports, its cell count and its cells' words in row order.
std::vector<uint32_t> ScoreShown() {
    std::vector<uint32_t> out;
    uint32_t cursor = 0, count = 0;
    std::vector<uint32_t> body;
    for (;;) {
        // A filled column 0 reads as 0 with the cursor moved past it: step
        // over it to see the rest.
        const uint32_t before = cursor;
        const uint32_t column = ChCliScoreNextColumn(&cursor);
        if (!column && before == 0 && cursor == 1)
            continue;
        if (!column)
            break;
        CArray<uint32_t> words[3];
        for (uint32_t w = 0; w < 3; ++w)
            ChCliScoreGetColumn(column, w, &words[w]);
        EXPECT_EQ(words[0].count, words[2].count);
        body.push_back(column);
        body.push_back(words[0].count);
        for (uint32_t row = 0; row < words[0].count; ++row)
            for (uint32_t w = 0; w < 3; ++w)
                body.push_back(words[w][row]);
        ++count;
    }
    out.push_back(count);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint32_t> ScoreReadWords(std::istringstream &in) {
    std::vector<uint32_t> words;
    uint32_t w;
    while (in >> w)
        words.push_back(w);
    return words;
}

TEST(ChCliScore, StreamsFillTheTableLikeTheModel) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Char/score_model.py") + " 108 60");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    uint32_t runs = 0, steps = 0, dropped = 0;
    ChCliScope *scope = nullptr;
    uint32_t ret = 0;
    std::string lastOp;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "run") {
            delete scope;
            scope = new ChCliScope;
            ++runs;
        } else if (tag == "op") {
            std::string kind;
            uint32_t a = 0, mask = 0, n = 0;
            in >> kind >> a >> mask >> n;
            const std::vector<uint32_t> words = ScoreReadWords(in);
            ASSERT_EQ(words.size(), n);
            // From a heap block of exactly n words, so a read past the stream
            // shows under the address sanitizer.
            std::vector<uint32_t> exact(words);
            ret = kind == "A" ? ChCliScoreSetAll(a, mask, n, exact.empty() ? nullptr : exact.data())
                              : ChCliScoreSetRow(a, mask, n, exact.empty() ? nullptr : exact.data());
            lastOp = line.substr(0, 60);
        } else if (tag == "st") {
            uint32_t wantRet = 0, wantRows = 0;
            in >> wantRet >> wantRows;
            SCOPED_TRACE(lastOp);
            EXPECT_EQ(ret, wantRet);
            EXPECT_EQ(ChCliScoreGetRowCount(), wantRows);
            EXPECT_EQ(ScoreShown(), ScoreReadWords(in));
            ++steps;
            dropped += wantRet == 0;
        }
    }
    delete scope;
    EXPECT_EQ(runs, 60u);
    EXPECT_GT(dropped, 10u) << "the model's run holds hostile streams";
    EXPECT_GT(steps - dropped, 100u);
}

TEST(ChCliScore, EnumerationAndShortColumns) {
    ChCliScope scope;
    // Columns 1 and 3, two rows: twelve words, column 1 first.
    const uint32_t all[12] = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
    ASSERT_EQ(ChCliScoreSetAll(2, 0xa, 12, all), 1u);
    CArray<uint32_t> out;
    ChCliScoreGetColumn(3, 1, &out);
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), (std::vector<uint32_t>{31, 41}));
    // Row 2 fills column 0 and column 1 only: column 3 stays two cells long.
    const uint32_t row[6] = {1, 2, 3, 50, 51, 52};
    EXPECT_EQ(ChCliScoreSetRow(2, 0x3, 6, row), 3u);
    uint32_t cursor = 0;
    EXPECT_EQ(ChCliScoreNextColumn(&cursor), 0u) << "column 0 holds cells but reads as the end";
    EXPECT_EQ(cursor, 1u);
    EXPECT_EQ(ChCliScoreNextColumn(&cursor), 1u);
    EXPECT_EQ(ChCliScoreNextColumn(&cursor), 3u);
    EXPECT_EQ(ChCliScoreNextColumn(&cursor), 0u);
    ArrayTruncate(&out, 0);
    ChCliScoreGetColumn(3, 2, &out);
    EXPECT_EQ(out.count, 2u);
    ArrayTruncate(&out, 0);
    ChCliScoreGetColumn(0, 0, &out);
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), (std::vector<uint32_t>{0, 0, 1})) << "zeroed up to row 2";
}

}  // namespace
