// The credits entries, feats, tabard images and the weekly rotations.
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "TestSupport/TestSupport.h"

// Exercises table walks driven by a caller's cursor, lookups that either assert or fall back to
// their first entry, and values that rotate by the week. The credits are walked first in the
// program's table and then in a small local one, where the cursor rules can be checked row by row.
// The rotation is tested first with explicit minutes and then through the accessors, which need a
// property context with a started clock.
TEST(ConstCredits, EachCategoryEnumeratesItsRunAndLeavesTheCursorAfterIt) {
    const struct {
        uint32_t category;
        // Each start is the sum of the counts before it: 41 + 85 = 126 and 126 + 83 = 209.
        // Category 1 lies below all entries and stops at 0, while category 5 lies above them and
        // stops at the end, 209.
        uint32_t first;  // the cursor the search sets
        uint32_t count;
        uint32_t heading;
    } cases[] = {
        {1, 0, 0, 0},       {2, 0, 41, 34088}, {3, 41, 85, 55533},
        {4, 126, 83, 72197}, {5, 209, 0, 0},   {0xFFFFFFFF, 209, 0, 0},
    };
    for (const auto &c : cases) {
        uint32_t cursor = 0;
        uint32_t count = 0;
        // The limit of 300 is above the 209 entries and ends the loop if the cursor fails to
        // advance.
        for (const CreditsEntry *e; (e = ConstCreditsNext(c.category, &cursor)) != nullptr && count < 300; ++count) {
            EXPECT_EQ(e->category, c.category);
            EXPECT_EQ(cursor, c.first + count + 1) << "the cursor steps one entry at a time";
            if (count == 0) {
                EXPECT_EQ(e->headingId, c.heading) << "the first entry of category " << c.category;
            }
        }
        EXPECT_EQ(count, c.count) << "category " << c.category;
        EXPECT_EQ(cursor, c.first + c.count) << "category " << c.category;
        // For category 2 the cursor now points at the first entry of category 3, which must not be
        // returned. For category 1 it is still 0, so the search runs again and again finds
        // nothing.
        EXPECT_EQ(ConstCreditsNext(c.category, &cursor), nullptr) << "null again";
        EXPECT_EQ(cursor, c.first + c.count) << "and the cursor stays";
    }
}

TEST(ConstCredits, TheSearchFindsTheFirstEntryNotBelowTheCategoryOnlyFromCursorZero) {
    // The heading ids 10 to 15 merely tag the rows; the remaining texts are left as none.
    const uint32_t n = kConstTextNone;
    const CreditsEntry table[] = {{1, 10, n, n, n}, {1, 11, n, n, n}, {3, 12, n, n, n},
                                  {3, 13, n, n, n}, {3, 14, n, n, n}, {7, 15, n, n, n}};
    const struct {
        uint32_t category;
        uint32_t cursorIn;
        std::vector<uint32_t> headings;
        uint32_t cursorOut;
    } cases[] = {
        {3, 0, {12, 13, 14}, 5}, {1, 0, {10, 11}, 2}, {7, 0, {15}, 6}, {0, 0, {}, 0},
        {2, 0, {}, 2},           {8, 0, {}, 6},       {3, 3, {13, 14}, 5}, {1, 3, {}, 3},
        {3, 6, {}, 6},           {3, 0xFFFFFFFF, {}, 0xFFFFFFFF},
    };
    // Category 2 from cursor 0 stops at index 2, where category 3 begins, and returns nothing.
    // Category 1 from cursor 3 does not search at all: the entry there is of another category, so
    // the cursor stays. Cursors at or past the end are left untouched.
    for (const auto &c : cases) {
        uint32_t cursor = c.cursorIn;
        std::vector<uint32_t> headings;
        while (const CreditsEntry *e = IConstCredits::Next(table, 6, c.category, &cursor)) {
            headings.push_back(e->headingId);
            if (headings.size() > 6)
                break;
        }
        EXPECT_EQ(headings, c.headings) << "category " << c.category << " from " << c.cursorIn;
        EXPECT_EQ(cursor, c.cursorOut) << "category " << c.category << " from " << c.cursorIn;
    }
    uint32_t cursor = 0;
    EXPECT_EQ(IConstCredits::Next(table, 0, 1, &cursor), nullptr) << "an empty table";
    EXPECT_EQ(cursor, 0u);
}

TEST(ConstCredits, TextsOfEveryEntry) {
    if (IConstCredits::Status().supplied < kConstCreditsCount)
        GTEST_SKIP() << "constant data not supplied";
    uint32_t headings = 0;
    for (uint32_t category = 2; category <= 4; ++category) {
        uint32_t cursor = 0;
        // Adds 1 for each entry that carries a heading.
        while (const CreditsEntry *e = ConstCreditsNext(category, &cursor))
            headings += e->headingId != kConstTextNone;
    }
    EXPECT_EQ(headings, 33u);
}

TEST(ConstFeats, DescriptionsAndBound) {
    const uint32_t expected[kConstFeatCount] = {100298, 32475, 32476, 32474, 32477, 32473, 40966,
                                                40968,  40970, 58567, 58567, 62388, 97484};
    // Feats 9 and 10 share one description, so the ids cannot serve as unique keys.
    for (uint32_t f = 0; f < kConstFeatCount; ++f)
        EXPECT_EQ(ConstFeatGet(f)->descriptionId, expected[f]) << f;
    EXPECT_ASSERTS(ConstFeatGet(13));
    EXPECT_ASSERTS(ConstFeatGet(0xFFFFFFFF));
}

TEST(ConstTabard, ImagesAndTheFirstEntryPastEachTable) {
    EXPECT_EQ(ConstTabardEmblemCount(), 174u);
    EXPECT_EQ(ConstTabardShapeCount(), 9u);
    EXPECT_EQ(ConstTabardPatternCount(), 32u);
    // The first and last index of every run of emblem files.
    const uint32_t emblems[][2] = {
        {0, 64335},    {8, 64351},    {9, 66688},    {10, 64355},   {12, 64359},   {13, 66689},   {14, 64363},
        {20, 64375},   {21, 66690},   {22, 64379},   {34, 64403},   {35, 64548},   {36, 66691},   {43, 66705},
        {44, 67214},   {45, 73166},   {52, 73180},   {53, 77991},   {63, 78011},   {64, 90066},   {73, 90084},
        {74, 130543},  {83, 130561},  {84, 220384},  {100, 220416}, {101, 222103}, {125, 222151}, {126, 257672},
        {150, 257720}, {151, 275034}, {173, 275078}, {174, 64335},  {0xFFFFFFFF, 64335},
    };
    // Within a run the file ids go up by 2: emblem 0 is 64335 and emblem 8 is 64351. An index past
    // 173 does not assert but gives the file of emblem 0.
    for (const auto &e : emblems)
        EXPECT_EQ(ConstTabardGetEmblemFile(e[0]), e[1]) << e[0];
    uint32_t previous = 0;
    // Neighbouring emblems must differ, which catches a row entered twice between the indexes
    // checked above. Starting from 0 also requires the first file id to be nonzero.
    for (uint32_t i = 0; i < 174; ++i) {
        EXPECT_NE(ConstTabardGetEmblemFile(i), previous) << i;
        previous = ConstTabardGetEmblemFile(i);
    }

    const uint32_t shapes[][3] = {{0, 90043, 170907}, {6, 91634, 170919}, {8, 91638, 170923},
                                  {9, 90043, 170907}, {0xFFFFFFFF, 90043, 170907}};
    // Each row is an index, the shape file and the trim file. Index 9 is the first past the table
    // and gets both files of shape 0.
    for (const auto &s : shapes) {
        EXPECT_EQ(ConstTabardGetShapeFiles(s[0])->shape, s[1]) << s[0];
        EXPECT_EQ(ConstTabardGetShapeFiles(s[0])->trim, s[2]) << s[0];
    }
    const uint32_t patterns[][2] = {{0, 64405}, {2, 65794}, {27, 91640}, {31, 91648}, {32, 64405}, {1000, 64405}};
    for (const auto &p : patterns)
        EXPECT_EQ(ConstTabardGetPatternFile(p[0]), p[1]) << p[0];
}

TEST(ConstWeeklyRotation, AdvancesEveryMondayAt1500Utc) {
    // From python's datetime: minute 222,660 after 2001-01-01 00:00 UTC is
    // Monday 2001-06-04 15:00 UTC.
    const uint32_t start = 222660;
    // Seven days in minutes, 7 * 24 * 60.
    const uint32_t week = 10080;
    const uint32_t cases[][3] = {
        {start, 12, 28},
        {start + week - 1, 12, 28},      // Monday 2001-06-11 14:59
        {start + week, 130, 9},          // Monday 2001-06-11 15:00
        {start + 6 * week, 23, 28},      // the second cycle is back
        {start + 9 * week, 12, 92},      // the first cycle is back
        {start - 1, 130, 6},             // before the first week: wraps to week 426,088
        {0, 129, 30},                    // 2001-01-01 00:00: week 426,065
        {13649400, 12, 28},              // Monday 2026-12-14 18:00
    };
    // A repeats after nine weeks and B after six. The last case is 1332 whole weeks after the
    // start, a multiple of both 9 and 6, so it gives the same pair as week 0.
    for (const auto &c : cases) {
        EXPECT_EQ(IConstRotation::A(c[0]), c[1]) << "minute " << c[0];
        EXPECT_EQ(IConstRotation::B(c[0]), c[2]) << "minute " << c[0];
    }
}

TEST(ConstWeeklyRotation, TheAccessorsReadTheClock) {
    TimeRegister();
    // The earlier context is remembered so it can be put back before the test's own is destroyed.
    CPropContext *previous = PropGetContext();
    CPropContext *context = PropContextCreate(0);
    PropSetContext(context);
    TimeContextEnable();
    // The clock counts units of 100 nanoseconds, so a minute is 600,000,000 of them.
    const uint64_t mondayAfternoon = kTime2001FileTime + 222660ull * 600000000ull;  // 2001-06-04 15:00 UTC
    // Starts the clock exactly one week later, so the accessors must give the pair for start +
    // week in the test above, 130 and 9.
    TimeContextStart(1, mondayAfternoon + 7ull * 24 * 3600 * 10000000ull);
    EXPECT_EQ(ConstWeeklyRotationA(), 130u);
    EXPECT_EQ(ConstWeeklyRotationB(), 9u);
    // The time service is shut down while its context is still current, before the switch back.
    TimeContextDisable();
    PropSetContext(previous);
    PropContextDestroy(context);
}
