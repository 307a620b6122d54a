// Time smoothing of the tick.
#include <gtest/gtest.h>

#include "Engine/Frame/FrApi.h"

TEST(FrTick, AFirstShortTickMovesTheAverageAnEighthOfTheWay) {
    const float got = FrTickSmooth(0.016f);
    EXPECT_FLOAT_EQ(got, 0.02825f);
}
