// Frame rectangles: anchored placements against a float32 model of the
// rules in python, the setters' edge cases, hit tests, mapping, snapping,
// the view origin and the placement routines.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrOracle.h"
#include "TestSupport/TestPaths.h"

namespace {


// Fixture that writes rectangles straight into the frame records, so each test controls its
// geometry without a layout pass. Rectangles run left, bottom, right, top with y growing upward,
// both in FrRectF and in the record's arrays.
class FrRect : public FrFixture {
protected:
    // A frame under the root whose client rectangle stands in for a laid-out
    // parent (the layout pass is not part of these tests).
    HFrame Parent(float w, float h, float left = 0.0f, float bottom = 0.0f) {
        const HFrame p = Create(0, kA);
        // Width and height are sizes, not edges: Parent(100, 100, 30, 40) has the client rectangle
        // 30, 40, 130, 140.
        SetClient(p, FrRectF{left, bottom, left + w, bottom + h});
        return p;
    }
    static void SetClient(HFrame f, FrRectF r) {
        // The write goes directly to the record, past the setters, so the placements of the
        // children stay as they are and only their results change.
        float *c = FrLookup(f)->rect.client;
        c[0] = r.left, c[1] = r.bottom, c[2] = r.right, c[3] = r.top;
    }
    static void SetFrame(HFrame f, FrRectF r) {
        float *c = FrLookup(f)->rect.frame;
        c[0] = r.left, c[1] = r.bottom, c[2] = r.right, c[3] = r.top;
    }
    static void SetVisible(HFrame f, FrRectF r) {
        float *c = FrLookup(f)->rect.visible;
        c[0] = r.left, c[1] = r.bottom, c[2] = r.right, c[3] = r.top;
    }
    // Works the rectangle out from the placement and the parent's current client rectangle, so a
    // test may change the parent and read the child at once.
    static FrRectF Placed(HFrame f) { return FrRectPlacementRect(FrLookup(f)); }
    // Answers message 52 with this size.
    void AnswerMeasure(float w, float h) {
        // Installing this replaces any script set before and starts the count again. The size is
        // captured by value because the lambda outlives the call.
        measureCalls = 0;
        script.on = [this, w, h](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (msg->id == kFrMsgMeasure) {
                ++measureCalls;
                *reinterpret_cast<FrMeasureRecord *>(value)->desired = FrSize{w, h};
                return 0;
            }
            return std::nullopt;
        };
    }
    int measureCalls = 0;
};

// Each round writes four lines, for anchoring, resizing, placing and insetting, with the inputs
// before the bar and the results after it. Floats are written as bit patterns, so a difference in
// the last bit counts as a failure and no rounding in text can hide it.
TEST_F(FrRect, PlacementsAndPlacingAgreeBitForBitWithTheModel) {
    TempDir dir;
    const std::string casesPath = (std::filesystem::path(dir.Path()) / "cases.txt").string();
    std::ofstream out(casesPath);
    FrLcg rng;
    const HFrame parent = Create(0, kA);
    const HFrame child = Create(parent, kA);
    for (int i = 0; i < 400; ++i) {
        const float W = rng.Value(2000), H = rng.Value(1500);
        SetClient(parent, FrRectF{0, 0, W, H});
        // Each edge is drawn on its own, which covers all 16 combinations, among them none at all,
        // where the placement hangs on the parent's centre.
        const uint32_t anchors =
            (rng.Below(2) ? 2u : 0u) | (rng.Below(2) ? 4u : 0u) | (rng.Below(2) ? 8u : 0u) | (rng.Below(2) ? 16u : 0u);
        // The offset runs from -100 to just under 2100 across, so a child may start left of its
        // parent or beyond the right edge.
        const FrPoint offset{rng.Value(2200) - 100, rng.Value(1600) - 100};
        const FrSize size{rng.Value(800), rng.Value(600)};
        FrSetRectAnchored(child, &offset, &size, anchors);
        FrPlacement pl;
        FrGetPlacement(child, &pl);
        const FrRectF r = Placed(child);
        out << "anchor " << FrHex(W) << ' ' << FrHex(H) << ' ' << std::hex << anchors << std::dec << ' '
            << FrHex(offset.x) << ' ' << FrHex(offset.y) << ' ' << FrHex(size.w) << ' ' << FrHex(size.h) << " | "
            << FrHex(pl.x1) << ' ' << FrHex(pl.y1) << ' ' << FrHex(pl.x2) << ' ' << FrHex(pl.y2) << ' ' << FrHex(r.left)
            << ' ' << FrHex(r.bottom) << ' ' << FrHex(r.right) << ' ' << FrHex(r.top) << '\n';

        // Goes down to -50 on purpose, so that the lower limit of the width and height setters is
        // reached too.
        const float w = rng.Value(900) - 50, h = rng.Value(700) - 50;
        FrSetWidth(child, w);
        FrSetHeight(child, h);
        FrPlacement after;
        FrGetPlacement(child, &after);
        // `pl` still holds the placement from before the two setters, which is the model's input
        // here; `after` is the result to compare.
        out << "width " << FrHex(W) << ' ' << FrHex(H) << ' ' << std::hex << anchors << std::dec << ' ' << FrHex(pl.x1)
            << ' ' << FrHex(pl.y1) << ' ' << FrHex(pl.x2) << ' ' << FrHex(pl.y2) << ' ' << FrHex(w) << ' ' << FrHex(h)
            << " | " << FrHex(after.x1) << ' ' << FrHex(after.y1) << ' ' << FrHex(after.x2) << ' ' << FrHex(after.y2)
            << '\n';

        // The centre flag stands in both tables because one flag serves both axes. Each axis gets
        // exactly one rule from its table.
        static constexpr uint32_t kX[] = {kFrPlaceLeft, kFrPlaceRight, kFrPlaceCentre, kFrPlaceFillWidth};
        static constexpr uint32_t kY[] = {kFrPlaceBottom, kFrPlaceTop, kFrPlaceCentre, kFrPlaceFillHeight};
        uint32_t flags = kX[rng.Below(4)] | kY[rng.Below(4)];
        // Consuming is added only where the axis has an edge or a fill rule; a centred axis gets
        // no such flag.
        if (rng.Below(2) && (flags & (kFrPlaceLeft | kFrPlaceRight | kFrPlaceFillWidth)))
            flags |= kFrPlaceConsumeWidth;
        if (rng.Below(2) && (flags & (kFrPlaceBottom | kFrPlaceTop | kFrPlaceFillHeight)))
            flags |= kFrPlaceConsumeHeight;
        // One rule for the width and one for the height, 0 included. Bits outside these two sets
        // are kept out, as placing asserts on 0x40.
        static constexpr uint32_t kSw[] = {0, 1, 2, 4};
        static constexpr uint32_t kSh[] = {0, 8, 0x10, 0x20};
        const uint32_t placeFlags = kSw[rng.Below(4)] | kSh[rng.Below(4)];
        FrRectPlacement place{placeFlags, rng.Value(500), rng.Value(400), 0, 0, 0, 0};
        // Adding 1 keeps the measured size from being zero.
        const float mw = rng.Value(600) + 1, mh = rng.Value(500) + 1;
        FrRectF ref{rng.Value(300), rng.Value(300), 0, 0};
        // Building the far edges from a non-negative extent keeps the rectangle from being
        // inverted, which placing asserts on. It can still be empty.
        ref.right = ref.left + rng.Value(900);
        ref.top = ref.bottom + rng.Value(700);
        // Placing may shrink `ref` through the consume flags, so the input is kept aside for the
        // case line and used again for the inset below.
        const FrRectF given = ref;
        // The answer must be installed before placing, which asks for the measured size unless
        // both axes are fixed.
        AnswerMeasure(mw, mh);
        FrRectPlace(child, flags, &ref, &place);
        FrGetPlacement(child, &pl);
        out << "place " << std::hex << flags << ' ' << placeFlags << std::dec << ' ' << FrHex(place.width) << ' '
            << FrHex(place.height) << ' ' << FrHex(mw) << ' ' << FrHex(mh) << ' ' << FrHex(given.left) << ' '
            << FrHex(given.bottom) << ' ' << FrHex(given.right) << ' ' << FrHex(given.top) << " | " << FrHex(place.outX)
            << ' ' << FrHex(place.outY) << ' ' << FrHex(place.outWidth) << ' ' << FrHex(place.outHeight) << ' '
            << FrHex(ref.left) << ' ' << FrHex(ref.bottom) << ' ' << FrHex(ref.right) << ' ' << FrHex(ref.top) << ' '
            << FrHex(pl.x1) << ' ' << FrHex(pl.y1) << ' ' << FrHex(pl.x2) << ' ' << FrHex(pl.y2) << '\n';
        // Taken away so that the next round starts without the measuring answer.
        script.on = nullptr;

        const uint32_t insetFlags = 1 + rng.Below(15);  // some of 1, 2(ignored), 4, 8 -> map below
        // Spreads the four drawn bits over the edge bits 1, 4, 8 and 16, leaving out 2. A draw of
        // 6 becomes 4 | 8 = 12. As the draw starts at 1, at least one edge is always named.
        const uint32_t realFlags = ((insetFlags & 1) ? 1u : 0u) | ((insetFlags & 2) ? 4u : 0u) |
                                   ((insetFlags & 4) ? 8u : 0u) | ((insetFlags & 8) ? 16u : 0u);
        FrRectF box = given;
        FrPoint track{0, 0};
        const float amount = rng.Value(600);
        FrRectInsetTrack(realFlags, &box, amount, &track);
        out << "inset " << std::hex << realFlags << std::dec << ' ' << FrHex(given.left) << ' ' << FrHex(given.bottom)
            << ' ' << FrHex(given.right) << ' ' << FrHex(given.top) << ' ' << FrHex(amount) << " | " << FrHex(box.left)
            << ' ' << FrHex(box.bottom) << ' ' << FrHex(box.right) << ' ' << FrHex(box.top) << ' ' << FrHex(track.x)
            << ' ' << FrHex(track.y) << '\n';
    }
    // The model runs in another process, so the file must be flushed and closed before it starts.
    out.close();
    int status = 0;
    const std::string output = FrRunModel("frame_place_model.py", casesPath, &status);
    EXPECT_EQ(status, 0) << output;
    // 400 rounds of four lines. Comparing the whole output also catches a model that read fewer
    // cases than were written.
    EXPECT_EQ(output, "ok 1600\n");
}

TEST_F(FrRect, AnchoredPlacementsFollowTheirEdgesWhenTheParentResizes) {
    const HFrame p = Parent(400, 300);
    const HFrame right = Create(p, kA), centred = Create(p, kA), stretch = Create(p, kA);
    const FrSize size{50, 20};
    const FrPoint nearRight{340, 10};  // 10 from the right edge
    // The frame spans 340 to 390 in a parent 400 wide. The gap of 10 is what it keeps, so at width
    // 600 its right edge is at 590.
    FrSetRectAnchored(right, &nearRight, &size, kFrAnchorRight | kFrAnchorBottom);
    const FrPoint offCentre{160, 140};  // left edge 40 left of the centre
    // With no anchors the offset is kept from the parent's centre, 200, 150: 40 to the left and 10
    // down. At 600 by 500 the centre is 300, 250, which puts the frame at 260, 240.
    FrSetRectAnchored(centred, &offCentre, &size, 0);
    const FrPoint margin{30, 30};
    // Anchored to opposite edges, the frame keeps both margins, 30 on the left and 400 - 80 = 320
    // on the right, and its size follows the parent.
    FrSetRectAnchored(stretch, &margin, &size, kFrAnchorLeft | kFrAnchorRight | kFrAnchorBottom | kFrAnchorTop);
    // No setter runs again after this: the new positions come from the stored placements alone.
    SetClient(p, FrRectF{0, 0, 600, 500});
    EXPECT_EQ(Placed(right).right, 590.0f);
    EXPECT_EQ(Placed(right).left, 540.0f);
    EXPECT_EQ(Placed(centred).left, 260.0f);
    EXPECT_EQ(Placed(centred).bottom, 240.0f);
    EXPECT_EQ(Placed(stretch).right, 600.0f - (400 - 30 - 50));
    // The middle of 260 to 310 is 285, and half of 90 on each side gives 240 to 330.
    FrSetWidth(centred, 90);  // grows 20 to each side
    EXPECT_EQ(Placed(centred).left, 240.0f);
    EXPECT_EQ(Placed(centred).right, 330.0f);
    // The right edge would fall at 100 - 320 = -220, left of the left edge at 30, so it is held at
    // 30.
    SetClient(p, FrRectF{0, 0, 100, 100});  // the margins no longer fit
    const FrRectF s = Placed(stretch);
    EXPECT_EQ(s.left, 30.0f);
    EXPECT_EQ(s.right, 30.0f) << "an empty placement, never an inverted one";
    // A negative width is raised to 1. This also leaves the frame 1 wide for the position check
    // that follows.
    FrSetWidth(right, -5);
    EXPECT_EQ(Placed(right).right - Placed(right).left, 1.0f);
    // Setting the position drops the right anchor for left and bottom, and keeps the width of 1:
    // 30 + 1 = 31.
    FrSetPos(right, &margin);
    FrPlacement pl;
    FrGetPlacement(right, &pl);
    EXPECT_EQ(pl.flags, kFrAnchorLeft | kFrAnchorBottom) << "a setter replaces the form bit";
    EXPECT_EQ(pl.x2, 31.0f);
    EXPECT_ASSERTS(FrGetPlacement(right, nullptr));
    EXPECT_ASSERTS(FrSetWidth(0, 1));
    FrSetRect(1, &margin, &size);  // the root has no placement to set
    // Handle 1 is the root. Its flags and rectangle must come through the setter call unchanged.
    FrGetPlacement(1, &pl);
    EXPECT_EQ(pl.flags, 1u);
    EXPECT_EQ(Placed(1).right, FrRectPlacementRect(FrRoot()).right);
}

TEST_F(FrRect, PointsMapBetweenFramesAndTheRootAndBack) {
    const HFrame a = Parent(100, 100, 30, 40);
    // The root's client corner lies at 0, 0, so mapping to the root only adds the corner of `a`:
    // 30 + 5 and 40 + 7.
    SetClient(1, FrRectF{0, 0, 800, 600});
    FrPoint out{}, back{};
    const FrPoint p{5, 7};
    FrMapPoint(&out, a, &p, 0);
    EXPECT_EQ(out.x, 35.0f);
    EXPECT_EQ(out.y, 47.0f);
    // The second argument is the frame the point is in and the fourth the one it goes to; 0 stands
    // for the root on either side.
    FrMapPoint(&back, 0, &out, a);
    EXPECT_EQ(back.x, 5.0f);
    EXPECT_EQ(back.y, 7.0f);
    // Mapping from a frame to itself asserts instead of copying the point.
    EXPECT_ASSERTS(FrMapPoint(&out, a, &p, a));
    // Normalised coordinates run from -1 to 1 across the client rectangle with y upward, so 1, -1
    // is the bottom-right corner: 100, 0 in a frame of 100 by 100.
    const FrPoint corner{1, -1};
    FrMapFromNormalized(&out, a, &corner);
    EXPECT_EQ(out.x, 100.0f);
    EXPECT_EQ(out.y, 0.0f);
    // The other way round: 25 of 100 gives 2 * 0.25 - 1 = -0.5, and 75 gives 0.5.
    const FrPoint n = FrRectToNormalized(FrLookup(a), FrPoint{25, 75});
    EXPECT_EQ(n.x, -0.5f);
    EXPECT_EQ(n.y, 0.5f);
}

TEST_F(FrRect, InsetsStopAtTheOppositeEdgeAndTrackTheShrink) {
    FrRectF r{0, 0, 10, 10};
    // An inset of 25 is larger than the 10 available, so left stops at the right edge and top at
    // the bottom edge. The two edges not named stay put.
    FrRectInset(kFrPlaceLeft | kFrPlaceTop, &r, 25);
    EXPECT_EQ(r.left, 10.0f);
    EXPECT_EQ(r.top, 0.0f);
    EXPECT_EQ(r.right, 10.0f);
    EXPECT_EQ(r.bottom, 0.0f);
    FrRectF t{0, 0, 10, 10};
    // Starting at 1 shows that the shrink is added to the tracker, not stored over it: 1 + 4 = 5
    // on each axis.
    FrPoint tracker{1, 1};
    FrRectInsetTrack(kFrPlaceRight | kFrPlaceBottom, &t, 4, &tracker);
    EXPECT_EQ(tracker.x, 5.0f);
    EXPECT_EQ(tracker.y, 5.0f);
    // The centre flag names no edge to move, so the call asserts.
    EXPECT_ASSERTS(FrRectInset(kFrPlaceCentre, &r, 1));
}

TEST_F(FrRect, PlacingCentresFillsWithoutMeasuringAndConsumesSideBySide) {
    const HFrame p = Parent(500, 500);
    const HFrame a = Create(p, kA), b = Create(p, kA);
    AnswerMeasure(40, 20);
    FrRectF r{0, 0, 100, 100};
    FrRectPlacement place{};
    // The free space is split evenly: (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40. Nothing is
    // consumed here or in the fill below, so `r` is still whole for the calls after them.
    FrRectPlace(a, kFrPlaceCentre, &r, &place);
    EXPECT_EQ(measureCalls, 1);
    EXPECT_EQ(place.outX, 30.0f);
    EXPECT_EQ(place.outY, 40.0f);
    FrRectPlace(a, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, &place);
    EXPECT_EQ(measureCalls, 1) << "both axes fixed: no measuring";
    EXPECT_EQ(place.outWidth, 100.0f);
    // Both frames share `r`. The first takes 0 to 40 and moves the left edge to 40, where the
    // second starts; the second then moves it to 80.
    FrRectPlace(a, kFrPlaceLeft | kFrPlaceConsumeWidth | kFrPlaceBottom, &r, &place);
    FrRectPlace(b, kFrPlaceLeft | kFrPlaceConsumeWidth | kFrPlaceBottom, &r, &place);
    EXPECT_EQ(place.outX, 40.0f) << "the second sits beside the first";
    EXPECT_EQ(r.left, 80.0f);
    // Along the consumed axis the sizes add up, 40 + 40 = 80, while across it the largest counts,
    // so the height stays 20.
    FrSize acc{0, 0};
    FrRectF g{0, 0, 100, 100};
    FrRectPlaceGrow(a, kFrPlaceLeft | kFrPlaceConsumeWidth | kFrPlaceBottom, &g, &acc, nullptr);
    FrRectPlaceGrow(b, kFrPlaceLeft | kFrPlaceConsumeWidth | kFrPlaceBottom, &g, &acc, nullptr);
    EXPECT_EQ(acc.w, 80.0f);
    EXPECT_EQ(acc.h, 20.0f);
    FrRectF bad{10, 0, 0, 10};
    EXPECT_ASSERTS(FrRectPlace(a, kFrPlaceCentre, &bad, nullptr));
    EXPECT_ASSERTS(FrRectPlace(a, kFrPlaceLeft, &r, nullptr)) << "no vertical flag";
    FrRectPlacement wrong{0x40, 0, 0, 0, 0, 0, 0};
    EXPECT_ASSERTS(FrRectPlace(a, kFrPlaceCentre, &r, &wrong));
}

TEST_F(FrRect, HitTestsAskFrameThenClientAndStopOutsideTheParent) {
    const HFrame p = Parent(200, 200);
    // The parent's visible rectangle is the first gate of a hit test and is separate from its
    // client rectangle, so it has to be set as well.
    SetVisible(p, FrRectF{0, 0, 200, 200});
    const HFrame f = Create(p, kA);
    SetFrame(f, FrRectF{10, 10, 60, 60});
    SetClient(f, FrRectF{15, 15, 55, 55});
    std::vector<std::pair<uint32_t, FrHitRecord>> seen;
    uint32_t answer21 = 2;  // 2: leave the result alone
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id == kFrMsgHitTestFrame || msg->id == kFrMsgHitTestClient) {
            auto *r = reinterpret_cast<FrHitRecord *>(value);
            // Copies the record before any answer is written. The record is passed by pointer for
            // the call, while the checks run later.
            seen.push_back({msg->id, *r});
            if (msg->id == kFrMsgHitTestFrame && answer21 != 2)
                *r->result = answer21;
            return 0;
        }
        return std::nullopt;
    };
    EXPECT_EQ(FrRectHitTest(FrLookup(f), FrPoint{250, 20}), 0u);
    EXPECT_TRUE(seen.empty()) << "outside the parent's visible rectangle nobody is asked";
    // The script leaves the result alone here, so the 1 comes from the default for a point inside
    // the frame. That result is also what lets the client question follow.
    EXPECT_EQ(FrRectHitTest(FrLookup(f), FrPoint{20, 30}), 1u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, kFrMsgHitTestFrame);
    // Each question uses the coordinates of its own rectangle: x is 20 - 10 = 10 in the frame,
    // while y below is 30 - 15 = 15 in the client.
    EXPECT_EQ(seen[0].second.x, 10.0f);
    EXPECT_EQ(seen[0].second.width, 50.0f);
    EXPECT_EQ(seen[1].first, kFrMsgHitTestClient);
    EXPECT_EQ(seen[1].second.y, 15.0f);
    EXPECT_EQ(seen[1].second.height, 40.0f);
    seen.clear();
    // Rectangles are half open: x = 60 is no longer in 10 to 60. The frame is still asked, but
    // with a result of 0 the client question is not sent.
    EXPECT_EQ(FrRectHitTest(FrLookup(f), FrPoint{60, 30}), 0u) << "the right edge is outside";
    EXPECT_EQ(seen.size(), 1u);
    answer21 = 0;
    EXPECT_EQ(FrRectHitTest(FrLookup(f), FrPoint{20, 30}), 0u) << "a procedure makes the frame transparent";
}

TEST_F(FrRect, ChildOffsetsRoundHalvesToEvenAndRepeatNothing) {
    const HFrame p = Create(0, kA);
    const HFrame c = Create(p, kA);
    // Creating the frames may leave them queued. Emptying the queue first makes sure that the
    // links found below come from the offset change.
    ListUnlinkAll(FrLayoutQueue());
    // Both values are halfway: 2.5 goes to 2 and -1.5 to -2, the even neighbours. Rounding halves
    // away from zero would give 3.
    const FrPoint half{2.5f, -1.5f};
    FrSetChildOffset(p, &half);
    EXPECT_EQ(FrLookup(p)->rect.childOffset[0], 2);
    EXPECT_EQ(FrLookup(p)->rect.childOffset[1], -2);
    EXPECT_TRUE(FrLookup(p)->state & kFrStateClips);
    EXPECT_TRUE(ListIsLinked(FrLayoutQueue(), &FrLookup(p)->rect));
    // The child is queued as well, since its position depends on the parent's offset.
    EXPECT_TRUE(ListIsLinked(FrLayoutQueue(), &FrLookup(c)->rect));
    ListUnlinkAll(FrLayoutQueue());
    // These differ from the first pair but round to the same 2 and -2, and the comparison is made
    // on the rounded values.
    const FrPoint same{2.4f, -2.4f};
    FrSetChildOffset(p, &same);
    EXPECT_TRUE(ListIsEmpty(FrLayoutQueue())) << "the same rounded offset changes nothing";
}

TEST_F(FrRect, SizeLimitsKeepSixteenBitsAndFallBackToTheFormPerComponent) {
    const HFrame p = Create(0, kA);
    const HFrame c = FrCreate(p, 0, 0, kA, 0, u"Button");
    // Only the low 16 bits of each component are kept, so 0x12345 becomes 0x2345 without an
    // assertion.
    const FrSizeInt big{0x12345, 7};
    FrSetMinSize(c, &big);
    EXPECT_EQ(FrGetMinSize(c).w, 0x2345);
    EXPECT_EQ(FrGetMinSize(c).h, 7);
    // A component of 0 means that no own limit is set, so the two components can come from
    // different places.
    const FrSizeInt partial{0, 9};
    FrSetMinSize(c, &partial);
    // The last two values are the form's minimum size. Its 44 never shows, because the frame's own
    // height of 9 takes precedence.
    FrFormControlDef def{0, 0, 0, 10, 10, 2 | 8, 33, 44};
    const FrSizeInt design{100, 100};
    // Controls from code match by child id; the child's id is 0.
    EXPECT_EQ(FrFormDefine(p, u"Limits", &design, 1, &def), 1u);
    EXPECT_EQ(FrSetForm(p, u"Limits"), 1u);
    EXPECT_EQ(FrGetMinSize(c).w, 33) << "the form's width where the own one is 0";
    EXPECT_EQ(FrGetMinSize(c).h, 9);
}

TEST_F(FrRect, SnappingIsOutwardWithAHundredthOfAPixelToleranceAndTheViewStartsAtTheClientCorner) {
    const float px = FrGetPixelSize();
    const HFrame p = Create(0, kA);
    // Left and bottom go down to whole pixels and right and top go up. The right edge at 10.004
    // would become 11, but it lies within the tolerance and stays 10, while 20.2 goes to 21.
    SetVisible(p, FrRectF{1.004f * px, 2.5f * px, 10.004f * px, 20.2f * px});
    const FrRectF v = FrRectSnapVisible(FrLookup(p));
    EXPECT_FLOAT_EQ(v.left, 1.0f * px);
    EXPECT_FLOAT_EQ(v.bottom, 2.0f * px);
    EXPECT_FLOAT_EQ(v.right, 10.0f * px);
    EXPECT_FLOAT_EQ(v.top, 21.0f * px);
    SetClient(p, FrRectF{3.4f * px, 4.5f * px, 9.4f * px, 8.5f * px});
    const FrRectF c = FrRectSnapClient(FrLookup(p));
    EXPECT_FLOAT_EQ(c.left, 3.0f * px);
    EXPECT_FLOAT_EQ(c.bottom, 4.0f * px);
    // The client rectangle keeps its size of 6 pixels from 3.4 to 9.4. Snapped outward like the
    // visible one, it would span 3 to 10 and be 7 wide.
    EXPECT_FLOAT_EQ(c.right - c.left, 6.0f * px);
    const HFrame popup = Create(p, kA, kFrStylePopup);
    float sw, sh;
    FrGetScreenSize(&sw, &sh);
    // The popup was created under `p`, whose visible rectangle is much smaller, yet that rectangle
    // does not limit it.
    EXPECT_EQ(FrRectParentVisible(FrLookup(popup)).right, sw) << "popups see the whole screen";
    // Sets both the view and the projection that the checks below read, so it has to follow the
    // two rectangle changes above.
    FrRectSetDrawTransforms(FrLookup(p));
    Vec3 origin{0, 0, 0};
    GrTransTransformPoints(GR_TRANS_VIEW, 0, 1, &origin);
    EXPECT_FLOAT_EQ(origin.x, 3.0f * px);
    EXPECT_FLOAT_EQ(origin.y, 4.0f * px);
    EXPECT_FLOAT_EQ(origin.z, 1.0f) << "content lies at depth 1";
    // The snapped visible rectangle fills the projection: its corners at
    // depth 1 land on -1 and 1 after the divide.
    Vec3 corners[2] = {{v.left, v.bottom, 1.0f}, {v.right, v.top, 1.0f}};
    // The transform leaves the points undivided, so the checks divide by z themselves.
    GrTransTransformPoints(GR_TRANS_PROJECTION, 0, 2, corners);
    EXPECT_FLOAT_EQ(corners[0].x / corners[0].z, -1.0f);
    EXPECT_FLOAT_EQ(corners[0].y / corners[0].z, -1.0f);
    EXPECT_FLOAT_EQ(corners[1].x / corners[1].z, 1.0f);
    EXPECT_FLOAT_EQ(corners[1].y / corners[1].z, 1.0f);
    FrPoint snapped;
    // Points are rounded to the nearest pixel, not outward, with halves to even: 2.5 goes to 2 and
    // 3.5 to 4.
    const FrPoint half{2.5f * px, 3.5f * px};
    FrSnapPoint(&snapped, &half);
    EXPECT_FLOAT_EQ(snapped.x, 2.0f * px);
    EXPECT_FLOAT_EQ(snapped.y, 4.0f * px);
}

TEST_F(FrRect, SizeAndArrangeOwedReachTheParentAtCreationAndDestruction) {
    const HFrame p = Create(0, kA);
    ListUnlinkAll(FrLayoutQueue());
    std::vector<uint32_t> notified;
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        // Only messages to the parent count; the new frames' own notifications are of no interest
        // here.
        if (msg->id == kFrMsgNotifyOwn && msg->frame == p)
            notified.push_back(reinterpret_cast<FrNotifyRecord *>(value)->code);
        return std::nullopt;
    };
    // Arranging is only noted as owed and left for the layout pass, so the parent is marked and
    // queued but gets no notification. The size style below is the one that notifies at once.
    const HFrame c = Create(p, kA, kFrStyleArrangeParent);
    EXPECT_TRUE(FrLookup(p)->state & kFrStateArrangeOwed);
    EXPECT_TRUE(ListIsLinked(FrLayoutQueue(), &FrLookup(p)->rect));
    EXPECT_TRUE(notified.empty());
    Create(p, kA, kFrStyleSizeParent);
    EXPECT_EQ(notified, (std::vector<uint32_t>{kFrNotifySize}));
    ListUnlinkAll(FrLayoutQueue());
    // The child is queued by hand so that its destruction has an entry to remove. Its arrange
    // style then queues the parent, which must be the only entry left.
    ListPushBack(FrLayoutQueue(), &FrLookup(c)->rect);
    FrDestroy(c);
    EXPECT_EQ(ListFirst(FrLayoutQueue()), &FrLookup(p)->rect) << "the destroyed frame left the queue";
    EXPECT_EQ(ListLast(FrLayoutQueue()), &FrLookup(p)->rect);
}

TEST_F(FrRect, ADyingParentIsNotMeasuredAgainButTheFrameItLeavesIsTold) {
    constexpr uint32_t kFeeds = kFrStyleSizeParent | kFrStyleArrangeParent;
    const HFrame g = Create(0, kA);
    // The chain is `g`, then `p`, then two children, with both `p` and the children feeding their
    // parents. Destroying `p` could therefore pass sizes up from three frames.
    const HFrame p = Create(g, kA, kFeeds);
    Create(p, kA, kFeeds);
    Create(p, kA, kFeeds);
    ListUnlinkAll(FrLayoutQueue());
    // Creating `p` has already made `g` owe an arrange. The bit and the queue are reset so that
    // the checks at the end see only what the destruction does.
    FrStateChange(FrLookup(g), 0, kFrStateArrangeOwed, 0);
    std::vector<uint32_t> toG, toP;
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id == kFrMsgNotifyOwn && (msg->frame == g || msg->frame == p)) {
            const uint32_t code = reinterpret_cast<FrNotifyRecord *>(value)->code;
            // Other notification codes are left out, since the counts below are about sizes alone.
            if (code == kFrNotifySize)
                (msg->frame == g ? toG : toP).push_back(code);
        }
        return std::nullopt;
    };
    FrDestroy(p);
    EXPECT_TRUE(toP.empty()) << "the children's sizes no longer reach the frame on its way out";
    EXPECT_EQ(toG.size(), 1u) << "the parent that outlives it is told once, by its own destruction";
    EXPECT_TRUE(FrLookup(g)->state & kFrStateArrangeOwed);
    EXPECT_TRUE(ListIsLinked(FrLayoutQueue(), &FrLookup(g)->rect));
    // First and last being the same entry means that exactly one is queued, so neither `p` nor its
    // children are left behind.
    EXPECT_EQ(ListFirst(FrLayoutQueue()), ListLast(FrLayoutQueue())) << "only the outliving parent waits";
}

}  // namespace

namespace {

TEST_F(FrRect, AProjectionTakesTheAspectOfTheVisibleRectangle) {
    const HFrame f = Create(0, kA);
    // The second rectangle is off the origin and taller than wide, which shows that only its size
    // counts: 200 / 300 after 400 / 300.
    for (const FrRectF r : {FrRectF{0, 0, 400, 300}, FrRectF{10, 10, 210, 310}}) {
        SetVisible(f, r);
        FrSetProjection(f, 0, 1.0f, 100.0f);
        const Vec2 scale = GrTransGetProjectionScale();
        EXPECT_FLOAT_EQ(scale.x / scale.y, (r.right - r.left) / (r.top - r.bottom));
    }
    // A width of 0 has no usable aspect, so no projection is built from it.
    SetVisible(f, FrRectF{0, 0, 0, 300});
    FrSetProjection(f, 2, 1.0f, 100.0f);
    const GrTransform *top = GrTransGetTop(GR_TRANS_PROJECTION);
    EXPECT_EQ(top->m[0][0], 1.0f) << "an empty rectangle leaves the identity";
    EXPECT_EQ(top->m[2][3], 0.0f);
    EXPECT_ASSERTS(FrSetProjection(f, 0, 0.0f, 1.0f));
    EXPECT_ASSERTS(FrSetProjection(0, 0, 1.0f, 1.0f));
}

}  // namespace

namespace {

TEST_F(FrRect, MeasuringAsksInsetsThenTheFrameThenTheFormsDesignSize) {
    const HFrame f = Create(0, kA);
    // The frame has no children, so this control matches nothing. The form is there only for its
    // design size of 50 by 60.
    const FrFormControlDef none{12345, 0, 0, 0, 0, 0, 0, 0};
    const FrSizeInt design{50, 60};
    FrFormDefine(f, u"Measured", &design, 1, &none);
    std::vector<float> asked;
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
        if (msg->id == kFrMsgInsets) {
            *static_cast<FrInsets *>(out) = FrInsets{1, 2, 3, 4};
            return 0;
        }
        if (msg->id == kFrMsgMeasure) {
            auto *r = reinterpret_cast<FrMeasureRecord *>(value);
            asked.push_back(r->width);
            asked.push_back(r->height);
            // Only the height is answered. The width stays 0, which is what makes the form's
            // design width step in.
            r->desired->h = 7;
            return 0;
        }
        return std::nullopt;
    };
    FrSize size;
    FrMeasureUnbounded(&size, f);
    // The insets take 1 + 3 = 4 from the width and 2 + 4 = 6 from the height before the frame is
    // asked. They are added back to the answer, giving 54 by 13.
    EXPECT_EQ(asked, (std::vector<float>{100000 - 4, 100000 - 6})) << "0 means unbounded, less the insets";
    EXPECT_EQ(size.w, 50.0f + 4) << "the design width where the frame gave none";
    EXPECT_EQ(size.h, 7.0f + 6);
    // A width of 20 leaves 16 inside the insets, so the design width of 50 is cut to 16 before the
    // 4 is added again. The height of 0 is still unbounded.
    const FrSize narrow{20, 0};
    FrMeasure(&size, f, &narrow);
    EXPECT_EQ(size.w, 16.0f + 4) << "never more of the design than the room inside";
    EXPECT_EQ(FrGetInsets(f).top, 4.0f);
}

TEST_F(FrRect, RectsReportPositionSizeParentAndFlags) {
    const HFrame p = Parent(300, 200, 10, 20);
    const HFrame c = Create(p, kA);
    // The position is reported from the parent's client corner at 10, 20: 15 - 10 = 5 and 30 - 20
    // = 10.
    SetFrame(c, FrRectF{15, 30, 65, 50});
    FrPoint pos;
    FrSize size, parent;
    uint32_t flags = 0;
    FrGetRects(c, &pos, &size, &parent, &flags);
    EXPECT_EQ(pos.x, 5.0f);
    EXPECT_EQ(pos.y, 10.0f);
    EXPECT_EQ(size.w, 50.0f);
    EXPECT_EQ(size.h, 20.0f);
    EXPECT_EQ(parent.w, 300.0f);
    EXPECT_EQ(parent.h, 200.0f);
    EXPECT_EQ(flags, kFrAnchorForm) << "placed by its form until a setter runs";
    float sw, sh;
    FrGetScreenSize(&sw, &sh);
    // Handle 0 is taken as the root, and outputs that are not wanted may be null.
    FrGetRects(0, &pos, nullptr, &parent, nullptr);
    EXPECT_EQ(pos.x, 0.0f);
    EXPECT_EQ(parent.w, sw) << "the root's parent is the screen";
    // Measured downward from the top of the parent's client rectangle, 20 + 200 = 220, to the
    // frame's top edge at 50, which gives 170.
    const FrPoint top = FrRectGetPosFromTop(FrLookup(c));
    EXPECT_EQ(top.y, 220.0f - 50.0f);
}

}  // namespace
