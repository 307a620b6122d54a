#include <cmath>

#include "Base/rtl/Color.h"
#include "TestSupport/TestSupport.h"

TEST(Color, ConversionsAgreeWithPythonColorsys) {
    // r, g, b -> h, s, l from python3's colorsys.rgb_to_hls, which uses exact
    // thirds. The program's 0.666666 is 6.7e-7 below two thirds; the channel
    // rule multiplies that by 6 (q - p), so channels may differ by 4e-6 plus
    // float rounding.
    const struct {
        float r, g, b, h, s, l;
    } rows[] = {
        {0.5f, 0.5f, 0.5f, 0.0000000f, 0.0000000f, 0.5000000f},
        {1, 0, 0, 0.0000000f, 1.0000000f, 0.5000000f},
        {0, 1, 0, 0.3333333f, 1.0000000f, 0.5000000f},
        {0, 0, 1, 0.6666667f, 1.0000000f, 0.5000000f},
        {1, 1, 0, 0.1666667f, 1.0000000f, 0.5000000f},
        {0.2f, 0.4f, 0.6f, 0.5833333f, 0.5000000f, 0.4000000f},
        {0.9f, 0.1f, 0.3f, 0.9583333f, 0.8000000f, 0.5000000f},
        {0.25f, 0.75f, 0.5f, 0.4166667f, 0.5000000f, 0.5000000f},
        {0.1f, 0.1f, 0.2f, 0.6666667f, 0.3333333f, 0.1500000f},
        {0.95f, 0.9f, 0.85f, 0.0833333f, 0.5000000f, 0.9000000f},
        {1, 1, 1, 0.0000000f, 0.0000000f, 1.0000000f},
        {0, 0, 0, 0.0000000f, 0.0000000f, 0.0000000f},
        {0.324f, 0.151f, 0.651f, 0.7243333f, 0.6234414f, 0.4010000f},
        {0.072f, 0.536f, 0.366f, 0.4389368f, 0.7631579f, 0.3040000f},
        {0.058f, 0.507f, 0.037f, 0.3258865f, 0.8639706f, 0.2720000f},
        {0.434f, 0.07f, 0.091f, 0.9903846f, 0.7222222f, 0.2520000f},
        {0.425f, 0.827f, 0.124f, 0.2619725f, 0.7392219f, 0.4755000f},
        {0.223f, 0.627f, 0.948f, 0.5737931f, 0.8745476f, 0.5855000f},
        {0.577f, 0.397f, 0.976f, 0.7184801f, 0.9234450f, 0.6865000f},
        {0.047f, 0.858f, 0.29f, 0.3832717f, 0.8961326f, 0.4525000f},
    };
    for (const auto &row : rows) {
        float h, s, l;
        ColorRgbToHsl(&h, &s, &l, row.r, row.g, row.b);
        EXPECT_NEAR(h, row.h, 2e-6f) << row.r << " " << row.g << " " << row.b;
        EXPECT_NEAR(s, row.s, 2e-6f) << row.r << " " << row.g << " " << row.b;
        EXPECT_NEAR(l, row.l, 1e-7f) << row.r << " " << row.g << " " << row.b;
        float r, g, b;
        ColorHslToRgb(&r, &g, &b, row.h, row.s, row.l);
        EXPECT_NEAR(r, row.r, 1e-5f) << row.h << " " << row.s << " " << row.l;
        EXPECT_NEAR(g, row.g, 1e-5f) << row.h << " " << row.s << " " << row.l;
        EXPECT_NEAR(b, row.b, 1e-5f) << row.h << " " << row.s << " " << row.l;
    }
}

TEST(Color, GrayAndPureColoursAreExact) {
    float h = -1, s = -1, l = -1;
    ColorRgbToHsl(&h, &s, &l, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(l, 0.5f);
    float r, g, b;
    ColorHslToRgb(&r, &g, &b, h, s, l);
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.5f);
    ColorRgbToHsl(&h, &s, &l, 1, 0, 0);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(l, 0.5f);
    // Channels stay in 0..1 whatever the float steps give.
    for (float hue = 0; hue <= 1.0f; hue += 0.01f) {
        ColorHslToRgb(&r, &g, &b, hue, 1.0f, 0.5f);
        for (float c : {r, g, b})
            ASSERT_TRUE(c >= 0.0f && c <= 1.0f) << hue;
    }
}

TEST(Color, AverageRoundsUp) {
    const uint8_t two[] = {0, 255, 10, 1, 255, 11};
    uint8_t out[3];
    ColorAverage(2, two, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 11);
    const uint8_t three[] = {10, 0, 0, 20, 0, 0, 31, 0, 3};
    ColorAverage(3, three, out);
    EXPECT_EQ(out[0], 21);
    EXPECT_EQ(out[2], 1);
    ColorAverage(1, two, out);
    EXPECT_EQ(out[2], 10);
    EXPECT_ASSERTS(ColorAverage(0, two, out));
}
