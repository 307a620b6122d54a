// Tool tips: the tip frame follows its owner under the mouse, keeps to the
// owner's record, and is placed by anchor and alignment (checked against a
// python model).
#include <filesystem>
#include <fstream>

#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrOracle.h"

namespace {

// Tips use procedure number 2, which lets the script in SetUp tell their measure message from that
// of the kA frames.
constexpr FrProc kTip = FrTestProc<2>;
constexpr float kTipW = 40.0f, kTipH = 20.0f;

class FrTip : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        // Tip frames measure 40 x 20; everything else keeps the defaults.
        script.on = [](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (proc == 2 && msg->id == kFrMsgMeasure) {
                *reinterpret_cast<FrMeasureRecord *>(value)->desired = FrSize{kTipW, kTipH};
                return 0;
            }
            return std::nullopt;
        };
        Frame(16);
    }
    // A child of the root whose lower left corner is at x, y; y grows upwards, so the top edge is
    // at y + h.
    HFrame Box(float x, float y, float w, float h) {
        const HFrame f = Create(0, kA);
        const FrPoint at{x, y};
        const FrSize size{w, h};
        FrSetRect(f, &at, &size);
        return f;
    }
    // The mouse to a point in frame units, then one pass.
    void MoveTo(float x, float y) {
        // The event record carries the position as a fraction of the screen, hence the division.
        // The pass that follows lets the hover change take effect before the test looks.
        float sw = 0, sh = 0;
        FrGetScreenSize(&sw, &sh);
        const EvtMouseRecord r{kEvtButtonMove, 0, x / sw, y / sh, 0, 0};
        Send(kEvtMouseMove, &r, sizeof r);
        Frame(16);
    }
    // The four floats are left, bottom, right and top, in that order.
    static FrRectF FrameRect(CFrame *f) {
        const float *q = f->rect.frame;
        return FrRectF{q[0], q[1], q[2], q[3]};
    }
    // The tip is the root's child with id -1, or null while none is shown. The pointer is to the
    // live record, so ask again after anything that may remove the tip.
    CFrame *Tip() { return FrRelationFindChild(&FrRoot()->relation, -1); }
};

TEST_F(FrTip, TheOwnerUnderTheMouseShowsItsTipAtItsUpperRightAndMovingAwayRemovesIt) {
    const HFrame owner = Box(100, 100, 80, 30);
    const HFrame other = Box(300, 100, 80, 30);
    const uint32_t payload[3] = {7, 8, 9};
    FrSetTip(owner, 0x4, kTip, payload, sizeof payload);
    EXPECT_EQ(FrHasTip(owner), 1u);
    EXPECT_EQ(FrHasTip(other), 0u);
    Frame(16);
    MoveTo(120, 110);
    CFrame *tip = Tip();
    ASSERT_TRUE(tip);
    // Bit 0x4 comes from the FrSetTip call above; 0x20 is the popup bit that is added to it.
    EXPECT_EQ(tip->style & 0x24, 0x24u) << "the given style with popup";
    EXPECT_EQ(tip->mouse.flags, 0u) << "the tip never takes the mouse";
    // The tip appeared during the pass in MoveTo; its rectangle is read after one more pass.
    Frame(16);
    const FrRectF r = FrameRect(tip);
    // The owner spans 100 to 180 across and 100 to 130 upwards, so by default the tip's lower left
    // corner sits on the owner's upper right one, at 180, 130.
    EXPECT_FLOAT_EQ(r.left, 180.0f);
    EXPECT_FLOAT_EQ(r.bottom, 130.0f);
    EXPECT_FLOAT_EQ(r.right - r.left, kTipW);
    EXPECT_FLOAT_EQ(r.top - r.bottom, kTipH);

    MoveTo(320, 110);
    EXPECT_FALSE(Tip()) << "the other frame has no tip";
}

TEST_F(FrTip, CopiedDataLivesInTheRecordAndSizeZeroKeepsTheCallersPointer) {
    const HFrame owner = Box(100, 100, 80, 30);
    uint32_t copied = 5;
    FrSetTip(owner, 0, kTip, &copied, sizeof copied);
    // Changing the source after the call shows that the record holds its own copy, which must
    // still read 5.
    copied = 6;
    const FrTipRecord *r = static_cast<const FrTipRecord *>(FrLookup(owner)->toolTip);
    ASSERT_TRUE(r);
    EXPECT_NE(r->data, &copied);
    EXPECT_EQ(*static_cast<const uint32_t *>(r->data), 5u);

    // With size 0 the record keeps this very pointer, so the data has to live as long as the tip
    // does; static storage ensures that.
    static const char kBorrowed[] = "kept by the caller";
    FrSetTip(owner, 0, kTip, kBorrowed, 0);
    r = static_cast<const FrTipRecord *>(FrLookup(owner)->toolTip);
    EXPECT_EQ(r->data, kBorrowed);
    EXPECT_ASSERTS(FrSetTip(owner, 0, kTip, nullptr, 4)) << "a size without data";
    EXPECT_ASSERTS(FrSetTip(owner, 0, nullptr, nullptr, 0)) << "no procedure";
}

TEST_F(FrTip, ALargerTipKeepsThePlacementAndParamsAloneSetNoDefaults) {
    const HFrame owner = Box(100, 100, 80, 30);
    const FrPoint offset{3, -4};
    FrSetTip(owner, 0, kTip, "ab", 2);
    // The second argument ends up in anchor (2 | 1 = 3) and the third in alignment (4 | 8 = 12).
    FrSetTipParams(owner, 2 | 1, 4 | 8, &offset);
    // 14 bytes, the 13 characters and the terminating null, do not fit the record made for 2, so
    // it is replaced; anchor, alignment and offset must be carried over.
    FrSetTip(owner, 0, kTip, "a longer text", 14);
    const FrTipRecord *r = static_cast<const FrTipRecord *>(FrLookup(owner)->toolTip);
    EXPECT_EQ(r->capacity, 14u) << "reallocated";
    EXPECT_EQ(r->anchor, 3u);
    EXPECT_EQ(r->alignment, 12u);
    EXPECT_FLOAT_EQ(r->offset.x, 3.0f);
    EXPECT_FLOAT_EQ(r->offset.y, -4.0f);

    const HFrame fresh = Box(300, 100, 80, 30);
    // Params on a frame without a tip still create a record, but with no procedure in it FrHasTip
    // stays 0.
    FrSetTipParams(fresh, 0, 0, &offset);
    r = static_cast<const FrTipRecord *>(FrLookup(fresh)->toolTip);
    EXPECT_EQ(r->anchor, 0u) << "no defaults from params";
    EXPECT_EQ(r->alignment, 0u);
    EXPECT_EQ(FrHasTip(fresh), 0u);
}

TEST_F(FrTip, TheTipsUpperRightCanSitOnTheOwnersLowerLeft) {
    const HFrame owner = Box(200, 200, 80, 30);
    const FrPoint none{0, 0};
    FrSetTip(owner, 0, kTip, nullptr, 0);
    // Anchor 3 picks the owner's lower left corner, 200, 200, and alignment 12 puts the tip's
    // upper right corner there, so the tip covers 160 to 200 by 180 to 200.
    FrSetTipParams(owner, 2 | 1, 4 | 8, &none);
    Frame(16);
    MoveTo(220, 210);
    ASSERT_TRUE(Tip());
    Frame(16);
    const FrRectF r = FrameRect(Tip());
    EXPECT_FLOAT_EQ(r.right, 200.0f);
    EXPECT_FLOAT_EQ(r.top, 200.0f);
}

TEST_F(FrTip, ClearingTheCurrentOwnersTipRemovesItUntilSetAgain) {
    const HFrame owner = Box(100, 100, 80, 30);
    Box(300, 100, 80, 30);
    FrSetTip(owner, 0, kTip, nullptr, 0);
    Frame(16);
    MoveTo(120, 110);
    ASSERT_TRUE(Tip());
    // The tip goes within the call; no pass runs before the check.
    FrClearTip(owner);
    EXPECT_FALSE(Tip());
    // Leaving for the second box and coming back makes the owner current anew, which must not
    // revive the cleared tip.
    MoveTo(320, 110);
    MoveTo(120, 110);
    EXPECT_FALSE(Tip()) << "a cleared record shows nothing";
    FrSetTip(owner, 0, kTip, nullptr, 0);
    EXPECT_TRUE(Tip()) << "setting it on the current owner shows it at once";
}

TEST_F(FrTip, AHoveredChildOfTheTipKeepsTheTip) {
    const HFrame owner = Box(100, 100, 80, 30);
    FrSetTip(owner, 0, kTip, nullptr, 0);
    Frame(16);
    MoveTo(120, 110);
    CFrame *tip = Tip();
    ASSERT_TRUE(tip);
    // The tip's own content may take the mouse; being over it is being over
    // the tip.
    const HFrame inner = Create(tip->msg.handle, kA, 0, 0, 0);
    const FrPoint at{0, 0};
    const FrSize size{kTipW, kTipH};
    FrSetRect(inner, &at, &size);
    Frame(16);
    // The point lies in the tip, which covers 180 to 220 by 130 to 150, and outside the owner, so
    // only the hovered child can be keeping the tip alive.
    MoveTo(190, 140);
    // Comparing pointers also demands that the tip stayed the same frame record.
    EXPECT_EQ(Tip(), tip);
}

TEST_F(FrTip, DestroyingTheOwnerTakesItsTipAlong) {
    const HFrame owner = Box(100, 100, 80, 30);
    FrSetTip(owner, 0, kTip, nullptr, 0);
    Frame(16);
    MoveTo(120, 110);
    ASSERT_TRUE(Tip());
    FrDestroy(owner);
    EXPECT_FALSE(Tip());
}

TEST_F(FrTip, CornersMatchTheModelForEveryAnchorAndAlignment) {
    TempDir dir;
    const std::string casesPath = (std::filesystem::path(dir.Path()) / "tips.txt").string();
    std::ofstream out(casesPath);
    FrLcg rng;
    // The x bits are 2 and 4, the y bits 1 and 8. Each axis is tried with neither, either and
    // both, for anchor and alignment alike: 4 * 4 * 4 * 4 = 256 cases.
    const uint32_t kX[] = {0, 2, 4, 6}, kY[] = {0, 1, 8, 9};  // 6 and 9: both bits, the first wins
    int n = 0;
    for (uint32_t ax : kX)
        for (uint32_t ay : kY)
            for (uint32_t lx : kX)
                for (uint32_t ly : kY) {
                    const FrRectF owner{rng.Value(800), rng.Value(600), 0, 0};
                    // Width and height are added to the lower left corner, so right and top do not
                    // fall below left and bottom.
                    const FrRectF o{owner.left, owner.bottom, owner.left + rng.Value(300), owner.bottom + rng.Value(200)};
                    const FrSize size{rng.Value(200), rng.Value(100)};
                    const FrPoint offset{rng.Value(40) - 20, rng.Value(40) - 20};
                    FrPoint p = FrTipCorner(&o, ax | ay, lx | ly, &size);
                    // FrTipCorner knows nothing of the offset, so it is added here; the model gets
                    // corner inputs and offset together and is compared with the final point.
                    p.x += offset.x;
                    p.y += offset.y;
                    out << std::hex << (ax | ay) << ' ' << (lx | ly) << std::dec << ' ' << FrHex(o.left) << ' '
                        << FrHex(o.bottom) << ' ' << FrHex(o.right) << ' ' << FrHex(o.top) << ' ' << FrHex(size.w)
                        << ' ' << FrHex(size.h) << ' ' << FrHex(offset.x) << ' ' << FrHex(offset.y) << " | "
                        << FrHex(p.x) << ' ' << FrHex(p.y) << '\n';
                    ++n;
                }
    // Closing flushes the cases to disk before the model reads them.
    out.close();
    int status = 0;
    const std::string output = FrRunModel("frame_tip_model.py", casesPath, &status);
    EXPECT_EQ(status, 0) << output;
    // The model reports how many cases it checked, so skipped lines fail the test too.
    EXPECT_EQ(output, "ok " + std::to_string(n) + "\n");
}

}  // namespace
