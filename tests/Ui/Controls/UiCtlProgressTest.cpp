// The bars' rules: textured bars and marks against an independent python
// model in float32 over random bars, the easing, colour fade, flash spring
// and status styles as tables.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiCtlProgressApi.h"

namespace {

// Nine significant digits tell any two float32 values apart, so comparing the texts is as strict
// as comparing the numbers, with no tolerance.
std::string Num(float x) {
    char s[32];
    snprintf(s, sizeof s, "%.9g", double(x));
    return s;
}

// The script prints one case per line: the kind and its inputs, then " | ", then the expected
// numbers. The result is written in the same form and compared as text.
TEST(UiCtlProgressRules, BarsAndMarksAgreeWithTheModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/Controls/ui_bar_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    size_t bars = 0, marks = 0, fewer = 0;
    while (std::getline(lines, line)) {
        const size_t bar = line.find(" | ");
        ASSERT_NE(bar, std::string::npos) << line;
        std::istringstream f(line.substr(0, bar));
        const std::string want = line.substr(bar + 3);
        std::string kind;
        f >> kind;
        std::string got;
        if (kind == "bar") {
            float x0, x1;
            UiCtlProgressImage image{};
            uint32_t value, maximum;
            // The order of the fields is that of the script's line. The image's remaining fields
            // stay zero from the braces above.
            f >> x0 >> x1 >> image.width >> image.edgeStart >> image.edgeEnd >> image.left >> image.right >> value >>
                maximum;
            ASSERT_FALSE(f.fail()) << line;
            UiCtlProgressQuad q[3];
            const uint32_t n = UiCtlProgressBarLayout(x0, x1, image, value, maximum, q);
            ASSERT_GE(n, 1u) << line;
            for (uint32_t i = 0; i < n; ++i)
                got += (i ? " ; " : "") + Num(q[i].x0) + " " + Num(q[i].x1) + " " + Num(q[i].u0) + " " + Num(q[i].u1);
            ++bars;
        } else {
            // n is signed, and its sign matters to the layout; the number of marks asked for is
            // its magnitude.
            float x0, x1, h, o;
            int32_t n;
            f >> x0 >> x1 >> n >> h >> o;
            ASSERT_FALSE(f.fail()) << line;
            float left[16];
            const uint32_t placed = UiCtlProgressMarksLayout(x0, x1, n, h, o, left, 16);
            for (uint32_t i = 0; i < placed; ++i)
                got += (i ? " ; " : "") + Num(left[i]);
            // Counts the cases where room ran out: fewer marks placed than |n|. The sum at the end
            // makes sure that the random bars reach this case.
            fewer += placed < uint32_t(n < 0 ? -n : n);
            ++marks;
        }
        EXPECT_EQ(got, want) << line;
    }
    // Without these floors a script that printed nothing would pass, as the loop would not run at
    // all.
    EXPECT_GT(bars, 2000u);
    EXPECT_GT(marks, 2000u);
    EXPECT_GT(fewer, 10u) << "narrow bars draw fewer marks";
}

TEST(UiCtlProgressRules, AFullStyledBarPutsItsEdgeAtTheRightEnd) {
    const UiCtlProgressImage styled{0, 0, 1, 1, 256, 16, 180, 186};
    UiCtlProgressQuad q[3];
    // A full bar needs two quads. The edge is 186 - 180 = 6 wide and ends at 300, so it starts at
    // 294; the check interpolates the texture coordinate of the second quad at that x.
    const uint32_t n = UiCtlProgressBarLayout(10, 300, styled, 5, 5, q);
    ASSERT_EQ(n, 2u);
    // The image's column 180 (the edge's start) lies at x1 - 6.
    EXPECT_FLOAT_EQ(q[1].u0 + (294 - q[1].x0) / (q[1].x1 - q[1].x0) * (q[1].u1 - q[1].u0), 180.0f / 256.0f);
    EXPECT_ASSERTS(UiCtlProgressMarksLayout(0, 100, 0, 16, 0, nullptr, 0));
}

TEST(UiCtlProgressRules, EaseFadeSpringAndStatusStyles) {
    // The first argument is the time left, so the ease runs from 0 at the start to 1 at the end.
    // With a quarter left it is 1 - (3/16 - 2/64) = 0.84375. A duration of 0 counts as finished.
    struct EaseCase {
        float t, T, want;
    } eases[] = {{0.3f, 0.3f, 0}, {0, 0.3f, 1}, {0.15f, 0.3f, 0.5f}, {0.075f, 0.3f, 0.84375f}, {1, 0, 1}};
    for (const EaseCase &c : eases)
        EXPECT_FLOAT_EQ(UiCtlProgressEase(c.t, c.T), c.want) << c.t << " of " << c.T;

    // The first argument is again the time left, out of 0.5 s: 0 gives the target and 0.5 the
    // starting colour.
    EXPECT_EQ(UiCtlProgressColorFade(0, 0xFF000000, 0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(UiCtlProgressColorFade(0.5f, 0xFF000000, 0xFFFFFFFF), 0xFF000000u);
    EXPECT_EQ(UiCtlProgressColorFade(0.25f, 0xFF000000, 0xFFFFFFFF), 0xFF7F7F7Fu) << "half way, rounded down";
    // Alpha fades like the colour channels: 0x80 to 0 gives 0x40 half way.
    EXPECT_EQ(UiCtlProgressColorFade(0.25f, 0x80FF0000, 0x00000000), 0x407F0000u);

    // The flash from 1.0 in 16 ms steps: falling, never below the target,
    // and spent after about four smooth times.
    UiCtlProgressSpring spring{1.0f, 0.0f, 0.0f};
    float last = 1.0f;
    for (int i = 0; i < 30; ++i) {
        UiCtlProgressSpringStep(&spring, 0.5f, 0.016f);
        ASSERT_LT(spring.level, last);
        ASSERT_GE(spring.level, 0.0f);
        last = spring.level;
    }
    UiCtlProgressSpring one{1.0f, 0.0f, 0.0f};
    UiCtlProgressSpringStep(&one, 0.5f, 0.5f);
    // omega 4, x 2: k = 1 / (1 + 2 + 2 + 4/3) = 3/19; s = 4 x 0.5 = 2.
    EXPECT_FLOAT_EQ(one.level, 3.0f / 19.0f * 3.0f);
    EXPECT_FLOAT_EQ(one.velocity, 3.0f / 19.0f * -8.0f);

    // Type 5 with subtypes 0 to 7 counts up from 10, so 7 gives 17, while subtype 8 gives 5. Style
    // 18 is the one for which the status bar draws the plain bar, as with type 9.
    struct StyleCase {
        uint32_t type, subtype, want;
    } styles[] = {{0, 8, 0}, {6, 8, 6}, {7, 8, 8}, {8, 8, 9}, {9, 8, 18}, {5, 0, 10},
                  {5, 7, 17}, {5, 8, 5}, {4, 3, 18}, {9, 0, 18}};
    for (const StyleCase &c : styles)
        EXPECT_EQ(UiCtlProgressStatusStyle(c.type, c.subtype), c.want) << c.type << "/" << c.subtype;
    EXPECT_ASSERTS(UiCtlProgressStatusStyle(10, 8));
}

}  // namespace
