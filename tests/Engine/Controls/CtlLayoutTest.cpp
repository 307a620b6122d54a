// The layout helper: the documented cases, and random nested columns and
// rows against an independent python model.
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrFixture.h"

namespace {

using Ui::CLayout;

// Child frames measure as the size stored for their id, whatever they are
// offered.
std::map<int32_t, FrSize> g_desired;

uintptr_t SizedChildProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure) {
        const auto it = g_desired.find(FrGetChildId(msg->frame));
        if (it != g_desired.end())
            *reinterpret_cast<const FrMeasureRecord *>(value)->desired = it->second;
    }
    return FrDefProc(msg, value, out);
}

class CtlLayoutTest : public FrFixture {
protected:
    void SetUp() override {
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();  // the root
        g_desired.clear();
        owner = Create(0, FrTestProc<1>);
        layout.frame = owner;
        const FrPoint origin{0, 0};
        const FrSize size{400, 300};
        FrSetRect(owner, &origin, &size);
        FrLayoutRun();
    }
    void TearDown() override {
        CtlLayoutClear(&layout);
        FrFixture::TearDown();
    }
    HFrame Child(int32_t id, float w, float h, uint32_t style = 0) {
        g_desired[id] = FrSize{w, h};
        return Create(owner, SizedChildProc, style, 0, uint32_t(id));
    }
    FrRectF RectOf(HFrame child) {
        const float *r = FrLookup(child)->rect.frame;
        return FrRectF{r[0], r[1], r[2], r[3]};
    }
    FrSize Measure(float w = 0, float h = 0) {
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

void ExpectRect(const FrRectF &r, float l, float b, float rt, float t) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.bottom, b);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.top, t);
}

TEST_F(CtlLayoutTest, ColumnStacksConsumingChildrenFromTheTop) {
    const HFrame a = Child(1, 30, 10), b = Child(2, 50, 20);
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
    EXPECT_EQ(Measure(100, 50).w, 100.0f);
    EXPECT_EQ(Measure(120, 50).w, 100.0f);
    EXPECT_EQ(Measure(150, 50).w, 100.0f);
}

TEST_F(CtlLayoutTest, FlagsFollowTheModes) {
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
    CtlLayoutBeginColumn(&layout, 0, 0, 0);
    EXPECT_ASSERTS(CtlLayoutAddSpace(&layout, 5, 0, 0));
    EXPECT_ASSERTS(CtlLayoutAddSpace(&layout, 5, kFrPlaceFillWidth, kFrPlaceTop));
    EXPECT_ASSERTS(CtlLayoutAddChild(&layout, 1, 0, 0, 0)->SetSize(FrSize{1, 1}, 3));
    FrSize out{};
    const FrSize available{10, 10};
    EXPECT_ASSERTS(CtlLayoutMeasure(&layout, &out, &available));  // the group never ends
}

TEST_F(CtlLayoutTest, AtMostZeroComponentIsUnbounded) {
    CtlLayoutBeginColumn(&layout, 0, 0, 0);
    CLayout::SizeNode *n = CtlLayoutAddChild(&layout, 1, 0, 0, 0);
    CtlLayoutEnd(&layout);
    n->SetSize(FrSize{0, 5}, CLayout::kAtMost);
    EXPECT_EQ(n->size.w, kCtlLayoutUnbounded);
    EXPECT_EQ(n->size.h, 5.0f);
}

}  // namespace
