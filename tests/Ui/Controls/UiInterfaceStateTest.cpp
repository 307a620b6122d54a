// Page navigation: the named cases as a table of steps, then random runs
// that keep the preconditions against ui_pages_model.py.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiInterfaceStateApi.h"
#include <gtest/gtest.h>

namespace {
namespace uictl_pages_test {

// Flattens the links into one vector with two entries per page: the next link of page i at index 2
// * i, its previous link at 2 * i + 1. Comparing whole vectors also catches a write to a page the
// test did not mean to touch.
std::vector<int32_t> Links(const CUiInterfaceState &s, uint32_t count) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < count; ++i) {
        out.push_back(s.GetNextOf(int32_t(i)));
        out.push_back(s.GetPrevOf(int32_t(i)));
    }
    return out;
}
// The same layout as Links with each link at -1, the value for no link.
std::vector<int32_t> AllNone(uint32_t count) {
    return std::vector<int32_t>(count * 2, -1);
}

TEST(UiInterfaceState, ConstructionStartsWithoutLinksAndWithOrWithoutAPage) {
    const CUiInterfaceState plain(10);
    EXPECT_EQ(plain.GetCurrent(), -1);
    EXPECT_EQ(Links(plain, 10), AllNone(10));
    const CUiInterfaceState started(10, 2);
    EXPECT_EQ(started.GetCurrent(), 2);
    EXPECT_EQ(Links(started, 10), AllNone(10));
    // Valid means below the count taken unsigned: -1 and the count are not.
    for (const auto &[page, valid] : std::vector<std::pair<int32_t, uint32_t>>{{-1, 0}, {0, 1}, {9, 1}, {10, 0}})
        EXPECT_EQ(plain.IsValid(page), valid) << page;
}

TEST(UiInterfaceState, ForwardRecordsTheWayBackAndBackKeepsTheWayForward) {
    CUiInterfaceState s(10, 2);
    s.SetNext(5);
    EXPECT_EQ(s.Forward(), 5);
    EXPECT_EQ(s.GetPrev(), 2);
    EXPECT_EQ(s.Back(), 2);
    EXPECT_EQ(s.GetNext(), 5) << "Back changes no link";
    EXPECT_EQ(s.Forward(), 5) << "and Forward goes the same way again";
}

TEST(UiInterfaceState, ReplaceCurrentSwapsThePageInTheChain) {
    CUiInterfaceState s(10, 2);
    s.SetPrevOf(2, 9);
    s.SetNextOf(2, 4);
    // Page 3 takes the place of 2 behind 9: its previous link becomes 9 and the next link of 9
    // becomes 3. The link to 4 is not carried over.
    EXPECT_EQ(s.ReplaceCurrent(3), 1u);
    EXPECT_EQ(s.GetCurrent(), 3);
    EXPECT_EQ(s.GetPrevOf(3), 9);
    EXPECT_EQ(s.GetNextOf(9), 3);
    EXPECT_EQ(s.GetNextOf(3), -1) << "the new page's own next link is not touched";
    EXPECT_EQ(s.GetNextOf(2), 4) << "the replaced page keeps its links";
    EXPECT_EQ(s.GetPrevOf(2), 9);
    EXPECT_EQ(s.ReplaceCurrent(3), 0u) << "already current";
    EXPECT_EQ(s.GetCurrent(), 3);

    // Without a previous page only the new page's previous link is written.
    CUiInterfaceState first(10, 2);
    // A stale previous link is planted on page 7 so that the -1 written by ReplaceCurrent shows as
    // a change. In Links it sits at index 7 * 2 + 1 = 15, the one entry expected to differ.
    first.SetPrevOf(7, 1);
    std::vector<int32_t> want = Links(first, 10);
    EXPECT_EQ(first.ReplaceCurrent(7), 1u);
    want[7 * 2 + 1] = -1;
    EXPECT_EQ(Links(first, 10), want);
}

TEST(UiInterfaceState, AMarkerIsStoredButNeverValidAndResetKeepsThePage) {
    CUiInterfaceState s(10, 4);
    // 10 is the page count, so one past the last page: the setter stores it as it is, and IsValid
    // is what tells it from a real page.
    s.SetNext(10);
    EXPECT_EQ(s.GetNext(), 10);
    EXPECT_EQ(s.IsValid(s.GetNext()), 0u);
    s.SetPrevOf(4, 3);
    s.ResetLinks();
    EXPECT_EQ(s.GetCurrent(), 4);
    EXPECT_EQ(Links(s, 10), AllNone(10));
}

TEST(UiInterfaceState, RandomRunsFollowTheModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/Controls/ui_pages_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    std::unique_ptr<CUiInterfaceState> s;
    uint32_t count = 0, steps = 0, runs = 0, forwards = 0, replaced = 0;
    // A line is either new with a count and a start page, or an operation with its arguments, a
    // bar, the expected answer, the expected current page and then the links in the order of
    // Links.
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string op;
        f >> op;
        if (op == "new") {
            int32_t start = -1;
            f >> count >> start;
            s = start < 0 ? std::make_unique<CUiInterfaceState>(count)
                          : std::make_unique<CUiInterfaceState>(count, start);
            ++runs;
            continue;
        }
        ASSERT_TRUE(s);
        std::vector<int32_t> args;
        std::string word;
        while (f >> word && word != "|")
            args.push_back(std::stoi(word));
        int64_t answer = 0;
        if (op == "c") {
            s->SetCurrent(args.at(0));
        } else if (op == "n") {
            s->SetNext(args.at(0));
        } else if (op == "sn") {
            s->SetNextOf(args.at(0), args.at(1));
        } else if (op == "sp") {
            s->SetPrevOf(args.at(0), args.at(1));
        } else if (op == "f") {
            answer = s->Forward();
            ++forwards;
        } else if (op == "b") {
            answer = s->Back();
        } else if (op == "r") {
            answer = s->ReplaceCurrent(args.at(0));
            // ReplaceCurrent answers 1 for a swap and 0 when the page is already current, so this
            // counts real swaps, not calls.
            replaced += uint32_t(answer);
        } else {
            ASSERT_EQ(op, "z");
            s->ResetLinks();
        }
        // SetCurrent, the link setters and ResetLinks leave answer at 0, so the model has to print
        // 0 for them.
        int64_t wantAnswer = 0, wantCurrent = 0;
        f >> wantAnswer >> wantCurrent;
        std::vector<int32_t> want;
        for (int32_t v; f >> v;)
            want.push_back(v);
        ASSERT_EQ(answer, wantAnswer) << line;
        ASSERT_EQ(s->GetCurrent(), wantCurrent) << line;
        ASSERT_EQ(Links(*s, count), want) << line;
        ++steps;
    }
    // Without these totals an output that is empty or ends early would pass, since the loop checks
    // just the lines it gets.
    EXPECT_EQ(runs, 200u);
    EXPECT_GT(steps, 10000u);
    EXPECT_GT(forwards, 500u) << "the runs move forward";
    EXPECT_GT(replaced, 500u) << "and replace pages";
}

}  // namespace uictl_pages_test
}  // namespace
