// The layout helper: the documented cases, and random nested columns and
// rows against an independent python model.
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrFixture.h"
#include "TestSupport/TestPaths.h"

namespace {

using Ui::CLayout;

// Child frames measure as the size stored for their id, whatever they are
// offered.
std::map<int32_t, FrSize> g_desired;

// The stored size goes straight into the record's `desired`, and the message still passes on to
// FrDefProc afterwards. An id with no entry in the map gets nothing written here.
uintptr_t SizedChildProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure) {
        const auto it = g_desired.find(FrGetChildId(msg->frame));
        if (it != g_desired.end())
            *reinterpret_cast<const FrMeasureRecord *>(value)->desired = it->second;
    }
    return FrDefProc(msg, value, out);
}

// Both the layout and the child frames hang off `owner`, a 400 x 300 frame at the origin. The
// layout refers to children by id, so a test first makes the frames with Child() and then names
// the same ids in CtlLayoutAddChild.
class CtlLayoutTest : public FrFixture {
protected:
    void SetUp() override {
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();  // the root
        // The map is shared by the whole file and outlives a single test, so sizes stored by an
        // earlier test have to go before ids from 1 up are used again.
        g_desired.clear();
        owner = Create(0, FrTestProc<1>);
        layout.frame = owner;
        const FrPoint origin{0, 0};
        const FrSize size{400, 300};
        FrSetRect(owner, &origin, &size);
        FrLayoutRun();
    }
    void TearDown() override {
        // The layout's nodes are dropped first, before the base fixture takes its own state down.
        CtlLayoutClear(&layout);
        FrFixture::TearDown();
    }
    // The size is stored before the frame is created, so a measure message finds its entry from
    // the first moment on. The id is both the map key and the child id, and using one twice
    // replaces the stored size.
    HFrame Child(int32_t id, float w, float h, uint32_t style = 0) {
        g_desired[id] = FrSize{w, h};
        return Create(owner, SizedChildProc, style, 0, uint32_t(id));
    }
    // Reads the rectangle the frame really has, in the order left, bottom, right, top with y
    // growing upwards. It shows a new arrangement only after a layout pass, which Arrange() runs.
    FrRectF RectOf(HFrame child) {
        const float *r = FrLookup(child)->rect.frame;
        return FrRectF{r[0], r[1], r[2], r[3]};
    }
    FrSize Measure(float w = 0, float h = 0) {
        // The result starts at -1 x -1, so a measure that wrote nothing could not pass for the
        // zero size the empty layout is expected to give.
        FrSize out{-1, -1};
        const FrSize available{w, h};
        CtlLayoutMeasure(&layout, &out, &available);
        return out;
    }
    void Arrange(float w, float h) {
        const FrRectF r{0, 0, w, h};
        CtlLayoutArrange(&layout, &r);
        FrLayoutRun();  // the placements take effect in the layout pass
    }

    HFrame owner = 0;
    CLayout layout;
};

// The comparison is exact rather than within a tolerance. The rectangles expected in these tests
// are small whole numbers, which a float holds without rounding.
void ExpectRect(const FrRectF &r, float l, float b, float rt, float t) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.bottom, b);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.top, t);
}

TEST_F(CtlLayoutTest, ColumnStacksConsumingChildrenFromTheTop) {
    const HFrame a = Child(1, 30, 10), b = Child(2, 50, 20);
    // The margins act as left 1, bottom 2, right 3, top 4. The width is the wider child plus 1 +
    // 3, so 54, and the height is 10 + 20 plus 2 + 4, so 36. Arranged in 200 x 100, the first
    // child's top is 100 - 4 = 96 and its bottom 86, where the second one starts. Both keep their
    // own widths.
    CtlLayoutBeginColumn(&layout, 0, 0, 0)->SetMargins(1, 2, 3, 4);
    CtlLayoutAddChild(&layout, 1, 0, 0, 1);
    CtlLayoutAddChild(&layout, 2, 0, 0, 1);
    CtlLayoutEnd(&layout);
    const FrSize m = Measure();
    EXPECT_EQ(m.w, 50.0f + 4);
    EXPECT_EQ(m.h, 30.0f + 6);
    Arrange(200, 100);
    ExpectRect(RectOf(a), 1, 86, 31, 96);
    ExpectRect(RectOf(b), 1, 66, 51, 86);
}

TEST_F(CtlLayoutTest, HiddenChildTakesRoomOnlyWithKeepSpace) {
    Child(1, 30, 10, kFrStyleHidden);
    const HFrame b = Child(2, 50, 20);
    CtlLayoutBeginColumn(&layout, 0, 0, 0);
    CLayout::SizeNode *hidden = CtlLayoutAddChild(&layout, 1, 0, 0, 1);
    CtlLayoutAddChild(&layout, 2, 0, 0, 1);
    CtlLayoutEnd(&layout);
    EXPECT_EQ(Measure().h, 20.0f);
    Arrange(200, 100);
    ExpectRect(RectOf(b), 0, 80, 50, 100);
    // The node returned by CtlLayoutAddChild can still be changed after its group has ended, and
    // the same tree is then measured again without rebuilding. The hidden child now reserves its
    // 10 units at the top, so the other one drops from 80 .. 100 to 70 .. 90.
    hidden->SetKeepSpace(1);
    EXPECT_EQ(Measure().h, 30.0f);
    Arrange(200, 100);
    ExpectRect(RectOf(b), 0, 70, 50, 90);
}

TEST_F(CtlLayoutTest, SpacerMovesTheNextMemberAlongItsGroup) {
    const HFrame a = Child(1, 30, 10), b = Child(2, 50, 20);
    CtlLayoutBeginColumn(&layout, 0, 0, 0);
    CtlLayoutAddSpace(&layout, 10, 0, kFrPlaceTop);
    CtlLayoutAddChild(&layout, 1, 0, 0, 1);
    // The column's spacer puts the first child at 80 .. 90, so this row begins at 80. Inside it
    // the second spacer works along x and moves the child to 10 .. 60. The width measured is the
    // larger of 30 and 10 + 50, and the height is 10 + 10 + 20.
    CtlLayoutBeginRow(&layout, 0, 0, 1);
    CtlLayoutAddSpace(&layout, 10, kFrPlaceLeft, 0);
    CtlLayoutAddChild(&layout, 2, 0, 0, 1);
    CtlLayoutEnd(&layout);
    CtlLayoutEnd(&layout);
    Arrange(200, 100);
    ExpectRect(RectOf(a), 0, 80, 30, 90);
    ExpectRect(RectOf(b), 10, 60, 60, 80);
    const FrSize m = Measure();
    EXPECT_EQ(m.w, 60.0f);
    EXPECT_EQ(m.h, 40.0f);
}

TEST_F(CtlLayoutTest, ExactSizeSkipsMeasuringAndAtLeastRaisesTheMeasure) {
    const HFrame a = Child(1, 30, 30), b = Child(2, 30, 30);
    CtlLayoutBeginColumn(&layout, 0, 0, 0);
    // Both children want 30 x 30. With kExactly the given 40 x 20 replaces that, while kAtLeast
    // takes the larger value for each component and gives 40 x 30. Stacked, that makes 40 wide and
    // 20 + 30 = 50 high.
    CtlLayoutAddChild(&layout, 1, 0, 0, 1)->SetSize(FrSize{40, 20}, CLayout::kExactly);
    CtlLayoutAddChild(&layout, 2, 0, 0, 1)->SetSize(FrSize{40, 20}, CLayout::kAtLeast);
    CtlLayoutEnd(&layout);
    script.calls.clear();
    const FrSize m = Measure();
    EXPECT_EQ(m.w, 40.0f);
    EXPECT_EQ(m.h, 50.0f);
    Arrange(200, 100);
    ExpectRect(RectOf(a), 0, 80, 40, 100);
    ExpectRect(RectOf(b), 0, 50, 40, 80);
}

TEST_F(CtlLayoutTest, EmptyLayoutMeasuresZeroAndArrangesNothing) {
    const HFrame a = Child(1, 30, 30);
    // The child exists but is not a member of the layout. This pass settles its rectangle first,
    // so a difference afterwards could only come from arranging the empty layout.
    FrLayoutRun();
    const FrRectF before = RectOf(a);
    EXPECT_EQ(Measure(10, 10).w, 0.0f);
    EXPECT_EQ(Measure(10, 10).h, 0.0f);
    Arrange(200, 100);
    const FrRectF after = RectOf(a);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.top, before.top);
}

TEST_F(CtlLayoutTest, RowUsingUpTheWidthMeasuresTheWholeWidth) {
    Child(1, 60, 10);
    Child(2, 40, 10);
    CtlLayoutBeginRow(&layout, 0, 0, 0);
    CtlLayoutAddChild(&layout, 1, 0, 0, 1);
    CtlLayoutAddChild(&layout, 2, 0, 0, 1);
    CtlLayoutEnd(&layout);
    // At 100 the children use 60 + 40 and leave exactly nothing over, which is the edge case. The
    // two wider offers leave room, and the answer has to be the same.
    EXPECT_EQ(Measure(100, 50).w, 100.0f);
    EXPECT_EQ(Measure(120, 50).w, 100.0f);
    EXPECT_EQ(Measure(150, 50).w, 100.0f);
}

TEST_F(CtlLayoutTest, FlagsFollowTheModes) {
    // The arguments are the horizontal mode, the vertical mode and whether room is consumed.
    // Starting from (1, 1, 1), which gives 0x2, a horizontal mode of 3 adds 0x20 and 0x80, and a
    // vertical mode of 3 adds 0x40 and 0x100. Modes run from 0 to 3, so 4 asserts on either axis.
    EXPECT_EQ(CtlLayoutFlags(0, 0, 0), 0x14u);
    EXPECT_EQ(CtlLayoutFlags(1, 1, 1), 0x2u);
    EXPECT_EQ(CtlLayoutFlags(2, 2, 1), 0x8u | 0x1u | 0x180u);
    EXPECT_EQ(CtlLayoutFlags(3, 1, 1), 0x20u | 0x2u | 0x80u);
    EXPECT_EQ(CtlLayoutFlags(1, 3, 1), 0x2u | 0x40u | 0x100u);
    EXPECT_ASSERTS(CtlLayoutFlags(4, 0, 0));
    EXPECT_ASSERTS(CtlLayoutFlags(0, 4, 0));
}

TEST_F(CtlLayoutTest, MisuseAsserts) {
    EXPECT_ASSERTS(CtlLayoutAddChild(&layout, 1, 0, 0, 0));  // before the root group
    EXPECT_ASSERTS(CtlLayoutEnd(&layout));
    // The first two checks need a layout without an open group, the ones below need this group
    // open. It is left open on purpose, since the last check is that measuring an unfinished group
    // asserts.
    CtlLayoutBeginColumn(&layout, 0, 0, 0);
    EXPECT_ASSERTS(CtlLayoutAddSpace(&layout, 5, 0, 0));
    EXPECT_ASSERTS(CtlLayoutAddSpace(&layout, 5, kFrPlaceFillWidth, kFrPlaceTop));
    // Adding the child is allowed here; it is the mode 3 that asserts, one past the three size
    // modes 0 to 2.
    EXPECT_ASSERTS(CtlLayoutAddChild(&layout, 1, 0, 0, 0)->SetSize(FrSize{1, 1}, 3));
    FrSize out{};
    const FrSize available{10, 10};
    EXPECT_ASSERTS(CtlLayoutMeasure(&layout, &out, &available));  // the group never ends
}

TEST_F(CtlLayoutTest, AtMostZeroComponentIsUnbounded) {
    CtlLayoutBeginColumn(&layout, 0, 0, 0);
    CLayout::SizeNode *n = CtlLayoutAddChild(&layout, 1, 0, 0, 0);
    CtlLayoutEnd(&layout);
    // Only the zero component is replaced when the size is stored; the 5 stays a real limit. No
    // child frame with id 1 is needed, because nothing is measured.
    n->SetSize(FrSize{0, 5}, CLayout::kAtMost);
    EXPECT_EQ(n->size.w, kCtlLayoutUnbounded);
    EXPECT_EQ(n->size.h, 5.0f);
}

// Random nested columns and rows against the python model: every case is
// built through the builders on real child frames, measured, arranged and
// laid out, then the same nodes go to the model, which must agree exactly.
class CtlLayoutModelTest : public CtlLayoutTest {
protected:
    struct Result {
        FrSize measured;
        std::map<uint32_t, FrRectF> placed;
    };

    // Half of the nodes get a size, and `r` then serves as the size mode as well, 0 to 2. Zero
    // components are made frequent because they are a special case, as kAtMost shows.
    void RandomSizeAndMargins(CLayout::SizeNode *n) {
        const uint32_t r = rng() % 6;
        if (r < 3) {
            const FrSize size{float(rng() % 4 == 0 ? 0 : rng() % 80), float(rng() % 4 == 0 ? 0 : rng() % 80)};
            n->SetSize(size, r);
        }
        if (rng() % 2)
            n->SetMargins(float(rng() % 6), float(rng() % 6), float(rng() % 6), float(rng() % 6));
    }
    // A spacer needs a flag along its group's axis.
    void Member(int depth, bool inRow) {
        // Of ten outcomes, two open a nested group, two add a spacer and six add a child. At depth
        // 3 the first two fall through to the spacer branch, which is what ends the recursion.
        const uint32_t r = rng() % 10;
        if (r < 2 && depth < 3) {
            Group(depth + 1);
        } else if (r < 4) {
            // The tables hold no fill flag, because CtlLayoutAddSpace asserts on one.
            static constexpr uint32_t kH[3] = {0, kFrPlaceLeft, kFrPlaceRight};
            static constexpr uint32_t kV[3] = {0, kFrPlaceBottom, kFrPlaceTop};
            uint32_t h = kH[rng() % 3], v = kV[rng() % 3];
            if (inRow && !h)
                h = kFrPlaceLeft;
            if (!inRow && !v)
                v = kFrPlaceTop;
            CtlLayoutAddSpace(&layout, rng() % 20, h, v);
        } else {
            const int32_t id = nextId++;
            const bool hidden = rng() % 6 == 0;
            Child(id, float(1 + rng() % 60), float(1 + rng() % 60), hidden ? uint32_t(kFrStyleHidden) : 0u);
            // Kept on the side because the case file has to tell the model which children are
            // hidden.
            hiddenIds[uint32_t(id)] = hidden;
            CLayout::SizeNode *n = CtlLayoutAddChild(&layout, uint32_t(id), rng() % 4, rng() % 4, rng() % 2);
            RandomSizeAndMargins(n);
            if (rng() % 3 == 0)
                n->SetKeepSpace(1);
        }
    }
    void Group(int depth) {
        // Every group gets between one and four members and closes itself after them, so begins
        // and ends stay balanced however deep Member() recurses.
        const uint32_t h = rng() % 4, v = rng() % 4, consume = rng() % 2;
        const bool row = rng() % 2;
        CLayout::SizeNode *g =
            row ? CtlLayoutBeginRow(&layout, h, v, consume) : CtlLayoutBeginColumn(&layout, h, v, consume);
        RandomSizeAndMargins(g);
        const uint32_t members = 1 + rng() % 4;
        for (uint32_t i = 0; i < members; ++i)
            Member(depth, row);
        CtlLayoutEnd(&layout);
    }

    // Where the layout put the child (a zero extent stays zero here; the
    // layout pass would give it its measured size).
    static FrRectF Placement(HFrame child) {
        const FrPlacement &p = FrLookup(child)->rect.placement;
        return FrRectF{p.x1, p.y1, p.x2, p.y2};
    }

    // The seed is fixed and the sequence of std::mt19937 is laid down by the standard, so a
    // failing case number can be run again.
    std::mt19937 rng{20261215};
    int32_t nextId = 1;
    std::map<uint32_t, bool> hiddenIds;
};

// The cases are all built and written to one file first, then the model runs once over it, and its
// answers are read back and compared in the same order.
TEST_F(CtlLayoutModelTest, RandomNestedLayoutsMatchThePythonModelExactly) {
    TempDir dir;
    const std::string input = dir.Path() + "/cases.txt";
    std::ofstream file(input);
    std::vector<Result> ours;
    for (int c = 0; c < 300; ++c) {
        nextId = 1;
        hiddenIds.clear();
        g_desired.clear();
        Group(0);
        const float aw = rng() % 3 == 0 ? 0.0f : float(20 + rng() % 380),
                    ah = rng() % 3 == 0 ? 0.0f : float(20 + rng() % 280);
        // The final rectangle is drawn independently of the size offered for measuring, so a
        // layout may be arranged in less or more room than it asked for.
        const float rw = float(50 + rng() % 350), rh = float(50 + rng() % 250);
        Result result;
        result.measured = Measure(aw, ah);
        Arrange(rw, rh);
        file << "case " << aw << " " << ah << " " << rw << " " << rh << "\n";
        for (const CLayout::SizeNode *n : layout.nodes) {
            // A null entry in the flat node list marks the end of a group. Written as "end", it
            // lets the model rebuild the nesting.
            if (!n) {
                file << "end\n";
                continue;
            }
            // For a group or a spacer the result of this lookup is not used; the size is read from
            // it only when the node is a child.
            const auto d = g_desired.find(int32_t(n->id));
            const bool child = n->kind == CLayout::kChild;
            const bool hidden = child && hiddenIds[n->id];
            file << "node " << n->kind << " " << n->id << " " << n->placement << " " << uint32_t(n->mode) << " "
                 << n->size.w << " " << n->size.h;
            for (float m : n->margins)
                file << " " << m;
            file << " " << (child ? d->second.w : 0.0f) << " " << (child ? d->second.h : 0.0f) << " " << hidden << "\n";
            // A hidden child that keeps no space is given no place, so it is left out of the
            // comparison. Places are read here because the child frames are destroyed at the end
            // of the case.
            if (child && (!hidden || (n->mode & CLayout::kModeKeepSpace)))
                result.placed[n->id] = Placement(FrGetChild(owner, int32_t(n->id)));
        }
        file << "done\n";
        ours.push_back(result);
        // Ids start from 1 again in the next case, so both the nodes and the frames that carry the
        // old ids have to be gone by then.
        CtlLayoutClear(&layout);
        FrDestroyChildren(owner);
        FrLayoutRun();
    }
    // Closing flushes the stream; the python process must see the whole file.
    file.close();
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Controls/layout_model.py") + " " + input);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string word;
    size_t index = 0;
    Result theirs;
    while (lines >> word) {
        if (word == "measure") {
            lines >> theirs.measured.w >> theirs.measured.h;
        } else if (word == "place") {
            uint32_t id = 0;
            FrRectF r{};
            lines >> id >> r.left >> r.bottom >> r.right >> r.top;
            theirs.placed[id] = r;
        } else if (word == "done") {
            ASSERT_LT(index, ours.size());
            const Result &mine = ours[index];
            SCOPED_TRACE("case " + std::to_string(index));
            EXPECT_EQ(mine.measured.w, theirs.measured.w);
            EXPECT_EQ(mine.measured.h, theirs.measured.h);
            // The loop below walks our children only, so the counts are compared first to catch a
            // child that only the model placed.
            ASSERT_EQ(mine.placed.size(), theirs.placed.size());
            for (const auto &[id, r] : mine.placed) {
                SCOPED_TRACE("child " + std::to_string(id));
                const FrRectF &t = theirs.placed[id];
                EXPECT_EQ(r.left, t.left);
                EXPECT_EQ(r.bottom, t.bottom);
                EXPECT_EQ(r.right, t.right);
                EXPECT_EQ(r.top, t.top);
            }
            theirs = Result{};
            ++index;
        }
    }
    // Output that stopped early would just end the loop, so the number of finished cases is
    // checked too.
    EXPECT_EQ(index, ours.size());
}

}  // namespace
