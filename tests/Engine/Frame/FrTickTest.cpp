// Time smoothing of the tick against the numpy float32 model of
// make_tick_ref.py (data/tick_ref.txt), bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "TestSupport/TestPaths.h"

namespace {

// Copying the bits lets the comparison tell 0.0 from -0.0, which == on floats would take as equal.
uint32_t Bits(float x) {
    uint32_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}

TEST(FrTick, SmoothingMatchesTheFloat32ModelBitForBit) {
    std::ifstream in(VdSourcePath("/tests/Engine/Frame/data/tick_ref.txt"));
    ASSERT_TRUE(in) << "data/tick_ref.txt";
    std::string line;
    uint32_t ticks = 0, sequences = 0;
    while (std::getline(in, line)) {
        // The smoothing carries state from tick to tick, so each sequence in the data starts from
        // a reset.
        if (line == "reset") {
            FrResetForTest();
            ++sequences;
            continue;
        }
        std::istringstream words(line);
        uint32_t ms = 0;
        std::string hex;
        words >> ms >> hex;
        const uint32_t expected = uint32_t(std::stoul(hex, nullptr, 16));
        ASSERT_EQ(Bits(FrTickSmooth(float(ms) * 0.001f)), expected) << "line " << line << ", sequence " << sequences;
        ++ticks;
    }
    // An empty or cut-off data file would compare nothing and pass, so both counts have a floor.
    EXPECT_GT(sequences, 40u);
    EXPECT_GT(ticks, 1000u);
    FrResetForTest();
}

TEST(FrTick, AFirstShortTickMovesTheAverageAnEighthOfTheWay) {
    FrResetForTest();
    // The value fits an average that starts at 0.03: 0.03 + (0.016 - 0.03) / 8 = 0.02825.
    EXPECT_EQ(FrTickSmooth(0.016f), 0.02825f);
    // remainder = 0.016 - 0.02825: a long step pays it back at once.
    EXPECT_EQ(FrTickSmooth(0.3f), 0.3f + (0.016f - 0.02825f));
    EXPECT_EQ(FrTickSmooth(0.3f), 0.3f) << "nothing left to pay back";
    FrResetForTest();
}

}  // namespace
