// The layout queue and the arrange pass: rectangles against the float32
// model in python, the edge cases of queueing, measuring, popups, clipping
// and the messages 51 and 48, frames that die while being laid out, and
// layout rules with their bins.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrOracle.h"

// Rectangles compare and print whole (found by argument lookup, so global).
inline bool operator==(const FrRectF &a, const FrRectF &b) {
    // Exact comparison with no tolerance: the expected rectangles are values the layout has to hit
    // to the last bit, and a NaN edge makes two rectangles unequal.
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}
inline std::ostream &operator<<(std::ostream &o, const FrRectF &r) {
    return o << '{' << r.left << ", " << r.bottom << ", " << r.right << ", " << r.top << '}';
}

namespace {


// The oracle's generator with zeros now and then, to reach the fall-backs.
struct Lcg : FrLcg {
    // The fixed seed makes each run draw the same cases. Adding, removing or reordering a draw
    // shifts the cases that follow it.
    Lcg() { s = 0x2545F4914F6CDD1Dull; }
    // Zero a quarter of the time.
    float MaybeZero(float range) { return Below(4) == 0 ? 0.0f : Value(range); }
};

// The fixture plays the window procedure: Answer replies from sizes and insets, and records what
// the layout sends. Members are public, and Create and Resize are re-exported, because the
// builders in kEdgeCases are free lambdas that get a FrLayout reference.
class FrLayout : public FrFixture {
public:
    using FrFixture::Create;
    using FrFixture::Resize;

    void SetUp() override {
        // Set ahead of the fixture's own set-up. Expected screen rectangles such as {0, 0, 1600,
        // 1200} rest on this size.
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *out) { return Answer(msg, value, out); };
        // Lays out the root now, so that its first layout is over before a test starts queueing
        // frames.
        Run();  // the root
    }

    // Handles the measure, insets, arranged and moved messages and returns 0 for them. Other
    // messages return nullopt before the hook lookup, so an onMessage entry for another id would
    // not fire.
    std::optional<uintptr_t> Answer(const FrameMsg *msg, uintptr_t value, void *out) {
        const HFrame f = msg->frame;
        if (msg->id == kFrMsgMeasure) {
            auto *record = reinterpret_cast<FrMeasureRecord *>(value);
            // Records the offer before it is answered, so a test can check what was offered even
            // for a frame that gives no answer.
            asked[f] = FrSize{record->width, record->height};
            // A frame without an entry leaves the desired size untouched, which is how a test gets
            // the fall-backs. With an entry, each axis is cut to the offer: {60, 99} offered 40 by
            // 200 answers {40, 99}.
            if (auto it = sizes.find(f); it != sizes.end()) {
                const FrSize s = it->second;
                *record->desired =
                    FrSize{s.w < record->width ? s.w : record->width, s.h < record->height ? s.h : record->height};
            }
        } else if (msg->id == kFrMsgInsets) {
            if (auto it = insets.find(f); it != insets.end())
                *static_cast<FrInsets *>(out) = it->second;
        } else if (msg->id == kFrMsgArranged) {
            // The value carries a pointer to the message data. It is copied because tests read it
            // after the run; a later message to the same frame overwrites it.
            arranged[f] = *reinterpret_cast<const FrArrangedMsg *>(value);
            log.push_back("51:" + Name(f));
        } else if (msg->id == kFrMsgMoved) {
            moved[f] = *reinterpret_cast<const FrMovedMsg *>(value);
            log.push_back("48:" + Name(f));
        } else {
            return std::nullopt;
        }
        // The hook runs last because it may destroy the frame or its container. The reply and the
        // log entry are done by then, and nothing after it uses the frame.
        if (auto it = onMessage.find({f, msg->id}); it != onMessage.end())
            it->second();
        return 0;
    }

    // Frames without a given name are logged by their handle number, so tests can also build the
    // expected text with std::to_string.
    std::string Name(HFrame f) const {
        auto it = names.find(f);
        return it != names.end() ? it->second : std::to_string(f);
    }
    // Runs one layout pass and checks that it drained the queue, also when frames died on the way.
    void Run() {
        FrLayoutRun();
        EXPECT_TRUE(ListIsEmpty(FrLayoutQueue()));
    }
    // A frame under parent placed at {x, y} with size {w, h} from its
    // parent's bottom-left.
    HFrame At(HFrame parent, float x, float y, float w, float h, uint32_t style = 0, uint32_t childId = 0) {
        // Creates and queues the frame without laying it out. Its rectangles hold no result until
        // Run or Frame, and a width or height of 0 leaves that axis to measuring.
        const HFrame f = Create(parent, kA, style, 0, childId);
        const FrPoint pos{x, y};
        const FrSize size{w, h};
        FrSetRect(f, &pos, &size);
        return f;
    }
    // Copies the four edges in the order left, bottom, right, top. The lookup result is used
    // unchecked, so the frame must still be alive.
    static FrRectF FrameOf(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return FrRectF{r[0], r[1], r[2], r[3]};
    }
    static FrRectF Client(HFrame f) {
        const float *r = FrLookup(f)->rect.client;
        return FrRectF{r[0], r[1], r[2], r[3]};
    }
    static FrRectF Visible(HFrame f) {
        const float *r = FrLookup(f)->rect.visible;
        return FrRectF{r[0], r[1], r[2], r[3]};
    }
    // Joins the entries with single spaces and empties the log, so each call returns what came
    // since the last clearing. No messages give an empty string.
    std::string Log() {
        std::string s;
        for (const std::string &e : log)
            s += (s.empty() ? "" : " ") + e;
        log.clear();
        return s;
    }

    std::map<HFrame, FrSize> sizes;  // message 52: at most this, at most what is offered
    std::map<HFrame, FrInsets> insets;
    std::map<HFrame, FrSize> asked;  // what message 52 offered
    std::map<HFrame, FrArrangedMsg> arranged;
    std::map<HFrame, FrMovedMsg> moved;
    // Keyed by frame and message id. An entry stays until the map is cleared, so it runs again if
    // the same message comes twice.
    std::map<std::pair<HFrame, uint32_t>, std::function<void()>> onMessage;
    std::vector<std::string> log;
    std::map<HFrame, std::string> names;
};

// ---------------------------------------------------------------------------
// The model
// ---------------------------------------------------------------------------
TEST_F(FrLayout, ComputedRectanglesAndRulePlacementsAgreeBitForBitWithTheModel) {
    // Each case becomes one text line: the inputs, a bar, then what the engine computed. The
    // python model reads the file and works out the results for itself. The first loop writes 300
    // "compute" lines, the second 900 "rules" lines.
    TempDir dir;
    const std::string casesPath = (std::filesystem::path(dir.Path()) / "cases.txt").string();
    std::ofstream out(casesPath);
    Lcg rng;
    float sw = 0, sh = 0;
    FrGetScreenSize(&sw, &sh);
    const FrCellSize fontSize{13, 13};
    // The rules can ask for a gap of one font height. Without a font that has a height the gap
    // cases would prove nothing, hence the assertion below.
    FrFontDefine(0, 0, 0, 0, &fontSize, 0, nullptr, nullptr);
    const float gap = FrFontGetHeight(0);
    ASSERT_GT(gap, 0.0f);

    // The parent and its three children serve all 300 cases, so each case has to overwrite or
    // reset whatever state the one before left on them.
    const HFrame parent = Create(0, kA);
    // Placed, centred popup, filling the parent.
    const HFrame kinds[] = {Create(parent, kA, 0, 0, 1), Create(parent, kA, kFrStylePopup | kFrStyleModal, 0, 2),
                            Create(parent, kA, kFrStyleFillParent, 0, 3)};
    for (int i = 0; i < 300; ++i) {
        // The parent's client rectangle, as a laid-out parent has it.
        float *pc = FrLookup(parent)->rect.client;
        // Written straight into the record, as no pass runs in this loop. The far edges are drawn
        // as an extent added to the near ones, so they move along with the origin.
        pc[0] = rng.Value(400) - 100, pc[1] = rng.Value(300) - 100;
        pc[2] = pc[0] + rng.Value(1200), pc[3] = pc[1] + rng.Value(900);
        // Whole numbers from -30 to 29, since the record keeps the offset as 16-bit integers and
        // the model is given the value read back from there.
        const FrPoint childOffset{float(int(rng.Below(60)) - 30), float(int(rng.Below(60)) - 30)};
        FrSetChildOffset(parent, &childOffset);
        // Seven cases in eight use the plainly placed child; the rest are split between the popup
        // and the child that fills its parent.
        const uint32_t k = rng.Below(8) == 0 ? 1 + rng.Below(2) : 0;
        const HFrame f = kinds[k];
        CFrame *rec = FrLookup(f);
        // A quarter of the cases leave the place to the form. The others take a random mix of bits
        // 1 to 4, with bit 0 masked off.
        const uint32_t flags = rng.Below(4) == 0 ? kFrAnchorForm : rng.Below(32) & 0x1E;
        // Braced lists evaluate from left to right, so the draws have a fixed order. The same
        // values passed as function arguments would not.
        const FrPlacement pl{flags, rng.MaybeZero(500), rng.MaybeZero(400), rng.MaybeZero(500), rng.MaybeZero(400)};
        // Zero sizes now and then, to reach the form and measuring.
        const auto zeroSize = [](uint32_t anchors, float extent, float v1, float *v2) {
            if (anchors == 0)
                *v2 = -v1;
            else if (anchors == 1)
                *v2 = v1;
            else
                *v2 = extent;  // stretched: the far margin eats the whole extent
        };
        FrPlacement given = pl;
        // The two axes are decided separately, so a case can have a fixed width and an open height
        // or the other way round.
        if (rng.Below(3) == 0)
            zeroSize(((flags & kFrAnchorLeft) ? 1 : 0) + ((flags & kFrAnchorRight) ? 1 : 0), pc[2] - pc[0], given.x1,
                     &given.x2);
        if (rng.Below(3) == 0)
            zeroSize(((flags & kFrAnchorBottom) ? 1 : 0) + ((flags & kFrAnchorTop) ? 1 : 0), pc[3] - pc[1], given.y1,
                     &given.y2);
        FrSetPlacement(f, &given);
        const FrSize answer{rng.MaybeZero(300), rng.MaybeZero(200)};
        sizes[f] = answer;
        // Two thirds of the minimums are 0; the rest lie between 0 and 79.
        const FrSizeInt ownMin{int32_t(rng.Below(3) ? 0 : rng.Below(80)), int32_t(rng.Below(3) ? 0 : rng.Below(80))};
        FrSetMinSize(f, &ownMin);
        const FrInsets in{rng.MaybeZero(10), rng.MaybeZero(10), rng.MaybeZero(10), rng.MaybeZero(10)};
        insets[f] = in;
        std::string form = "-";
        // Drops the form entry an earlier case may have bound to this reused frame. Otherwise a
        // case written with "-" could still be placed by an old form.
        rec->form[0] = -1;
        if (rng.Below(2)) {
            // The table has 11 entries and the draw below uses Below(11), so the two must change
            // together.
            static constexpr uint32_t kLetters[] = {0, 2, 4, 6, 1, 8, 9, 2 | 8, 4 | 1, 16, 16 | 6};
            // The control id is k + 1 because the three children were created with the ids 1 to 3
            // in the order of kinds.
            const FrFormControlDef c{uint32_t(k + 1),
                                     int32_t(rng.Below(200)) - 50,
                                     int32_t(rng.Below(200)) - 50,
                                     rng.Below(3) ? rng.Below(300) : 0,
                                     rng.Below(3) ? rng.Below(300) : 0,
                                     kLetters[rng.Below(11)],
                                     rng.Below(3) ? 0 : rng.Below(60),
                                     rng.Below(3) ? 0 : rng.Below(60)};
            const FrSizeInt design{int32_t(rng.Below(900)), int32_t(rng.Below(700))};
            char16_t name[16];
            // A name per case, so that each definition stands for itself. The longest, "Case299",
            // fits the 16 units with its terminator.
            StrPrintfW(name, 16, u"Case%d", i);
            ASSERT_NE(FrFormDefine(parent, name, &design, 1, &c), 0u);
            std::ostringstream s;
            s << c.x << ' ' << c.y << ' ' << c.width << ' ' << c.height << ' ' << c.flags << ' ' << c.minWidth << ' '
              << c.minHeight << ' ' << design.w << ' ' << design.h;
            form = s.str();
        }
        // Computes the rectangle directly, without queue or pass. Open sizes still send the
        // measure message, which Answer serves from sizes.
        const FrRectF r = FrLayoutComputeRect(rec);
        const int16_t *co = FrLookup(parent)->rect.childOffset;
        // The field order is a contract with the model's parser. Style and flags are written in
        // hex, and std::dec has to follow because the stream keeps its base.
        out << "compute " << FrHex(sw) << ' ' << FrHex(sh) << ' ' << FrHex(pc[0]) << ' ' << FrHex(pc[1]) << ' '
            << FrHex(pc[2]) << ' ' << FrHex(pc[3]) << ' ' << FrHex(co[0]) << ' ' << FrHex(co[1]) << ' ' << std::hex
            << rec->style << ' ' << given.flags << std::dec << ' ' << FrHex(given.x1) << ' ' << FrHex(given.y1) << ' '
            << FrHex(given.x2) << ' ' << FrHex(given.y2) << ' ' << FrHex(answer.w) << ' ' << FrHex(answer.h) << ' '
            << ownMin.w << ' ' << ownMin.h << ' ' << FrHex(in.left) << ' ' << FrHex(in.bottom) << ' ' << FrHex(in.right)
            << ' ' << FrHex(in.top) << ' ' << form << " | " << FrHex(r.left) << ' ' << FrHex(r.bottom) << ' '
            << FrHex(r.right) << ' ' << FrHex(r.top) << '\n';
    }
    // The "rules" lines carry no insets and list their own child sizes, so entries left from the
    // first loop must not reach the new frames.
    sizes.clear();
    insets.clear();

    // The bits a random rule is put together from. Bits 12 to 15 are not among them.
    static constexpr uint32_t kBits[] = {0x1,      0x2,      0x4,       0x8,       0x10,     0x20,
                                         0x40,     0x80,     0x100,     0x200,     0x400,    0x800,
                                         0x10000,  0x20000,  0x40000,   0x80000,   0x100000, 0x200000,
                                         0x400000, 0x800000, 0x1000000, 0x2000000, 0x4000000};
    for (int i = 0; i < 900; ++i) {
        // The added 1 keeps the container from being drawn with a zero extent.
        const float W = rng.Value(800) + 1, H = rng.Value(600) + 1;
        // Rules add up on a container, so each case builds a fresh one and destroys it at the end.
        const HFrame container = Create(0, kA);
        std::ostringstream line;
        line << "rules " << FrHex(W) << ' ' << FrHex(H) << ' ' << FrHex(gap);
        const uint32_t n = 1 + rng.Below(4);
        line << ' ' << n;
        for (uint32_t c = 1; c <= n; ++c) {
            const bool popup = rng.Below(8) == 0;
            const HFrame child = Create(container, kA, popup ? uint32_t(kFrStylePopup) : 0u, 0, c);
            const bool shown = rng.Below(4) != 0;
            FrShow(child, shown);
            const FrSize s{rng.Value(300) + 1, rng.Value(200) + 1};
            sizes[child] = s;
            line << ' ' << c << ' ' << shown << ' ' << popup << ' ' << FrHex(s.w) << ' ' << FrHex(s.h);
        }
        const uint32_t m = 1 + rng.Below(5);
        line << ' ' << m;
        // One child can be named by several rules. It is listed once, in the order of first
        // mention, and its final placement is what the model has to match.
        std::vector<uint32_t> placedIds;
        CFrame *rec = FrLookup(container);
        for (uint32_t r = 0; r < m; ++r) {
            const uint32_t childId = 1 + rng.Below(n + 1);  // n + 1: no such child
            // Bits up to 0x10 and bit 0x800 are set one time in three, the others one time in six.
            uint32_t flags = 0;
            // Directions, the group extent and the container bit more often.
            for (uint32_t bit : kBits)
                flags |= rng.Below(bit <= 0x10 || bit == 0x800 ? 3 : 6) == 0 ? bit : 0;
            // Two thirds of the rules pass -1 and so name no reference. The others name a child
            // from 1 to n + 1, which includes one that does not exist.
            const int32_t ref = rng.Below(3) == 0 ? int32_t(1 + rng.Below(n + 1)) : -1;
            const FrPoint a{rng.MaybeZero(150), rng.MaybeZero(100)}, b{rng.MaybeZero(150), rng.MaybeZero(100)};
            FrLayoutAddRule(rec, childId, flags, a, b, ref);
            // The rule went in with the drawn flags, but the first rule of a container counts as
            // placed in the container whatever they say. The model is given the flags as they take
            // effect.
            if (r == 0)
                flags |= kFrRuleInContainer;
            line << ' ' << childId << ' ' << std::hex << flags << std::dec << ' ' << ref << ' ' << FrHex(a.x) << ' '
                 << FrHex(a.y) << ' ' << FrHex(b.x) << ' ' << FrHex(b.y);
            if (childId <= n && std::find(placedIds.begin(), placedIds.end(), childId) == placedIds.end())
                placedIds.push_back(childId);
        }
        const FrSize needed = FrLayoutMeasureRules(rec, FrSize{W, H});
        FrLayoutArrangeRules(rec, FrSize{W, H});
        line << " | " << FrHex(needed.w) << ' ' << FrHex(needed.h);
        for (uint32_t id : placedIds) {
            FrPlacement pl;
            FrGetPlacement(FrGetChild(container, id), &pl);
            // Arranging by rules rewrites the child's placement, counted from the bottom-left
            // whichever edge the rule named. That makes the four values comparable with the
            // model's.
            EXPECT_EQ(pl.flags, kFrAnchorLeft | kFrAnchorBottom);
            line << ' ' << FrHex(pl.x1) << ' ' << FrHex(pl.y1) << ' ' << FrHex(pl.x2) << ' ' << FrHex(pl.y2);
        }
        out << line.str() << '\n';
        FrDestroy(container);
    }
    // Closing flushes the file; the model runs as a separate program and would otherwise miss the
    // last lines.
    out.close();
    int status = 0;
    const std::string output = FrRunModel("frame_place_model.py", casesPath, &status);
    EXPECT_EQ(status, 0) << output;
    // 300 and 900 cases; changing either loop count means changing this text.
    EXPECT_EQ(output, "ok 1200\n");
}

// ---------------------------------------------------------------------------
// The edge cases of queueing, anchoring, popups, tolerance and clipping
// ---------------------------------------------------------------------------
struct EdgeCase {
    // Also the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    // Builds the frames (P the parent, C the frame looked at), lays them
    // out and clears the log before the run whose messages count.
    std::function<HFrame(FrLayout &)> build;
    FrRectF frame;
    const char *log;  // messages 51 and 48 of that run
    // 1 or 0 as FrIsShown returns it. The test also expects the clipped-out state bit to be set
    // exactly when this is 0.
    uint32_t shown;
};

// Found by googletest through argument lookup, so a failure prints the case's name and not the
// bytes of the struct.
void PrintTo(const EdgeCase &c, std::ostream *o) {
    *o << c.name;
}

class FrLayoutEdge : public FrLayout, public ::testing::WithParamInterface<EdgeCase> {};

// Declared ahead because the builders in the table call it and its definition follows them.
HFrame Named(FrLayout &t, HFrame f, const char *name);

const EdgeCase kEdgeCases[] = {
    {"AChildQueuedBeforeItsParentWaitsForTheParentsArrange",
     [](FrLayout &t) {
         const HFrame p = Named(t, t.At(0, 100, 100, 200, 100), "P");
         // C's rectangle starts from P's client corner, 100 + 10 = 110, so it cannot be right
         // before P is arranged. The expected log has P's messages first although C is ahead in
         // the queue.
         const HFrame c = Named(t, t.At(p, 10, 10, 50, 20), "C");
         const FrPoint pos{100, 100};
         const FrSize size{200, 100};
         FrSetRect(p, &pos, &size);  // P now queued behind C
         return c;
     },
     {110, 110, 160, 130},
     "51:P 48:P 51:C 48:C",
     1},
    {"ATopAnchorWithoutHeightGrowsDownFromTheTopByTheMeasuredHeight",
     [](FrLayout &t) {
         const HFrame p = t.At(0, 100, 100, 400, 300);
         t.Run();
         const HFrame c = Named(t, t.Create(p, kA), "C");
         // The open height takes the measured 40: the top is at 100 + 250 = 350 and the bottom at
         // 310. The measured 80 goes unused, as the width 50 is given.
         t.sizes[c] = FrSize{80, 40};
         const FrPoint pos{10, 250};
         const FrSize size{50, 0};
         FrSetRectAnchored(c, &pos, &size, kFrAnchorLeft | kFrAnchorTop);
         return c;
     },
     {110, 310, 160, 350},
     "51:C 48:C",
     1},
    {"ARightAnchorWithoutWidthKeepsItsLeftEdgeAtTheAnchorPoint",
     [](FrLayout &t) {
         const HFrame p = t.At(0, 100, 100, 400, 300);
         t.Run();
         const HFrame c = Named(t, t.Create(p, kA), "C");
         // The open width takes the measured 60 and runs right from 100 + 300 = 400 to 460. The
         // measured 99 goes unused because the height 20 is given.
         t.sizes[c] = FrSize{60, 99};
         const FrPoint pos{300, 10};
         const FrSize size{0, 20};
         FrSetRectAnchored(c, &pos, &size, kFrAnchorRight | kFrAnchorBottom);
         return c;
     },
     {400, 110, 460, 130},
     "51:C 48:C",
     1},
    {"APopupLargerThanTheScreenSitsAtZeroCutToTheScreen",
     [](FrLayout &t) { return Named(t, t.At(0, -50, 100, 2000, 1500, kFrStylePopup), "C"); },
     {0, 0, 1600, 1200},
     "51:C 48:C",
     1},
    {"AMoveUnderATenthSendsNeither51Nor48",
     [](FrLayout &t) {
         const HFrame p = t.At(0, 100, 100, 200, 100);
         const HFrame c = Named(t, t.At(p, 10, 10, 50, 20), "C");
         t.Run();
         t.log.clear();
         // Both axes are off by 0.09. The stored rectangle is expected to stay at exactly 110 too,
         // not to follow silently to 110.09.
         const FrPoint pos{10.09f, 9.91f};
         const FrSize size{50, 20};
         FrSetRect(c, &pos, &size);
         return c;
     },
     {110, 110, 160, 130},
     "",
     1},
    {"AForcedArrangeSends51WithoutAnyChange",
     [](FrLayout &t) {
         const HFrame p = t.At(0, 100, 100, 200, 100);
         const HFrame c = Named(t, t.At(p, 10, 10, 50, 20), "C");
         t.Run();
         t.log.clear();
         FrInvalidateLayout(c);
         return c;
     },
     {110, 110, 160, 130},
     "51:C",
     1},
    {"AFrameOutsideItsParentsVisibleRectangleIsClippedOutAndNotShown",
     [](FrLayout &t) {
         // Clipping P to its client ends the visible area at x = 300, while C starts at 100 + 500
         // = 600. P is laid out first, so its messages stay out of the counted run.
         const HFrame p = t.At(0, 100, 100, 200, 100, kFrStyleClipClient);
         t.Run();
         return Named(t, t.At(p, 500, 10, 50, 20), "C");
     },
     {600, 110, 650, 130},
     "51:C 48:C",
     0},
    {"TheRootGets51WhenTheScreenSizeChangesButNever48",
     [](FrLayout &t) {
         // Handle 1 is the root. Giving it a procedure lets its messages show up in the log.
         FrPushProc(1, kA, 0);
         Named(t, 1, "R");
         t.Resize(1000, 800);
         return HFrame(1);
     },
     {0, 0, 1000, 800},
     "51:R",
     1},
};

HFrame Named(FrLayout &t, HFrame f, const char *name) {
    t.names[f] = name;
    return f;
}

TEST_P(FrLayoutEdge, LaysOutAsExpected) {
    const EdgeCase &c = GetParam();
    const HFrame f = c.build(*this);
    // Drops what the builder's own passes logged, so the comparison covers the one run below.
    log.clear();
    Run();
    EXPECT_EQ(FrameOf(f), c.frame);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(FrIsShown(f), c.shown);
    EXPECT_EQ((FrLookup(f)->state & kFrStateClippedOut) != 0, c.shown == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrLayoutEdge, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase> &i) { return std::string(i.param.name); });

TEST_F(FrLayout, FormPlacedChildrenTakeTheFormsPlaceAndSizeAndMeasureWhatItLeavesOpen) {
    const HFrame p = At(0, 0, 0, 500, 300);
    // New frames are placed by the form until a setter places them.
    const HFrame right = Create(p, kA, 0, 0, 1), open = Create(p, kA, 0, 0, 2), unbound = Create(p, kA, 0, 0, 3);
    sizes[open] = FrSize{70, 15};
    sizes[unbound] = FrSize{30, 40};
    // The parent is 500 wide, 100 more than the design, and exactly as high. Horizontal anchors
    // therefore show a shift and vertical ones do not.
    const FrSizeInt design{400, 300};
    // Control positions count down from the top: control 2 has its top at 300 - 20 = 280 and,
    // being 12 high, its bottom at 268.
    const FrFormControlDef controls[] = {
        {1, 10, 0, 100, 10, 4 | 8, 0, 0},    // R alone, T
        {2, 5, 20, 0, 12, 2 | 4 | 8, 0, 0},  // L and R without a width, T
    };
    // The children exist before the form does and are still bound to it by their ids.
    ASSERT_NE(FrFormDefine(p, u"EndToEnd", &design, 2, controls), 0u);
    Run();
    EXPECT_EQ(FrameOf(right), (FrRectF{110, 290, 210, 300})) << "500 + 10 + 100 - 400 - 100, from the top";
    EXPECT_EQ(FrameOf(open), (FrRectF{5, 268, 75, 280})) << "width 0: its own measured width";
    EXPECT_EQ(FrameOf(unbound), (FrRectF{0, 0, 30, 40})) << "no form entry: at 0, 0, measured";
}

// ---------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------
TEST_F(FrLayout, MeasuringOffersTheInsetSpaceAndFallsBackToTheDesignSizeThenTheRules) {
    const HFrame f = At(0, 0, 0, 10, 10);
    insets[f] = FrInsets{3, 4, 5, 6};
    // The minimum of 500 does nothing to the first, unbounded measure. In the second it lifts the
    // offered height from 100 to 500, of which 490 remain after the insets.
    const FrSizeInt minimum{0, 500};
    FrSetMinSize(f, &minimum);
    FrSize out{};
    const FrSize unbounded{0, -5};
    FrMeasure(&out, f, &unbounded);
    EXPECT_EQ(asked[f].w, 100000 - 8.0f) << "nothing or less offered: unbounded, less the insets";
    EXPECT_EQ(asked[f].h, 100000 - 10.0f);
    EXPECT_EQ(out.w, 8.0f) << "no answer, no design size, no rules: the insets alone";
    EXPECT_EQ(out.h, 10.0f);
    const FrSize small{100, 100};
    FrMeasure(&out, f, &small);
    EXPECT_EQ(asked[f].h, 500 - 10.0f) << "the minimum size raises what is offered";

    // The form's design size fills what the answer leaves open, up to what
    // is offered.
    const FrFormControlDef none{99, 0, 0, 0, 0, 0, 0, 0};
    // The control's id 99 matches no child, so the design size is what counts here.
    const FrSizeInt design{40, 1000};
    ASSERT_NE(FrFormDefine(f, u"MeasureDesign", &design, 1, &none), 0u);
    // A height of 0 counts as left open, while the width 25 beats the design's 40.
    sizes[f] = FrSize{25, 0};
    FrMeasure(&out, f, &small);
    EXPECT_EQ(out.w, 25 + 8.0f) << "the answer wins";
    EXPECT_EQ(out.h, 500 - 10 + 10.0f) << "the design height, cut to what is offered";

    // Rules: the last fall-back, for what the answer and the design leave open.
    const HFrame g = At(0, 0, 0, 10, 10);
    const HFrame child = Create(g, kA, 0, 0, 7);
    sizes[child] = FrSize{30, 20};
    FrLayoutAddRule(FrLookup(g), 7, kFrRuleLeft, FrPoint{0, 0}, FrPoint{0, 0}, -1);
    FrMeasureUnbounded(&out, g);
    EXPECT_EQ(out.w, 30.0f);
    EXPECT_EQ(out.h, 20.0f);
    EXPECT_EQ(FrTestStyle(child, kFrStyleArrangeParent | kFrStyleSizeParent),
              uint32_t(kFrStyleArrangeParent | kFrStyleSizeParent))
        << "a measured child's size changes reach its container";
}

// ---------------------------------------------------------------------------
// The arrange pass
// ---------------------------------------------------------------------------
TEST_F(FrLayout, ThePassStoresClientAndVisibleRectanglesAndReportsThemRelativeToTheParent) {
    const HFrame p = At(0, 100, 50, 300, 200);
    insets[p] = FrInsets{5, 6, 7, 8};
    // Wider than the client of p on purpose, so that the clipping checks below have something to
    // cut.
    const HFrame c = At(p, 20, 30, 400, 40);
    const HFrame clipped = At(p, 20, 30, 400, 40, kFrStyleClipClient);
    const HFrame popup = At(c, 20, 30, 10, 10, kFrStylePopup);
    Run();
    EXPECT_EQ(Client(p), (FrRectF{105, 56, 393, 242}));
    EXPECT_EQ(Visible(p), (FrRectF{0, 0, 1600, 1200})) << "the parent's visible rectangle";
    // These edges are the frame seen from its own client corner {105, 56}: left 100 - 105 = -5,
    // top 250 - 56 = 194.
    const FrArrangedMsg a = arranged[p];
    EXPECT_EQ(a.clientWidth, 288.0f);
    EXPECT_EQ(a.clientHeight, 186.0f);
    EXPECT_EQ(a.left, -5.0f);
    EXPECT_EQ(a.bottom, -6.0f);
    EXPECT_EQ(a.right, 295.0f);
    EXPECT_EQ(a.top, 194.0f);
    EXPECT_EQ(FrameOf(c), (FrRectF{125, 86, 525, 126})) << "from the parent's client corner";
    const FrMovedMsg m = moved[c];
    EXPECT_EQ(m.x, 20.0f);
    EXPECT_EQ(m.y, 30.0f);
    EXPECT_EQ(m.width, 400.0f);
    EXPECT_EQ(m.height, 40.0f);
    EXPECT_EQ(m.parentWidth, 288.0f);
    EXPECT_EQ(m.parentHeight, 186.0f);
    EXPECT_EQ(Visible(clipped), (FrRectF{125, 86, 525, 126})) << "clipping style: cut to its own client";
    EXPECT_EQ(Visible(popup), (FrRectF{0, 0, 1600, 1200})) << "popups see the whole screen";
    EXPECT_TRUE(moved.count(p)) << "the first layout tells every frame with a parent where it is";

    // A child offset clips the children to the client, and moves them.
    const FrPoint offset{-10, 4};
    // Both children shift from {125, 86} to {115, 90}. The offset also makes p cut what its
    // children may show to its client, which ends at 393.
    FrSetChildOffset(p, &offset);
    log.clear();
    Run();
    EXPECT_EQ(Visible(p), (FrRectF{105, 56, 393, 242}));
    EXPECT_EQ(FrameOf(c), (FrRectF{115, 90, 515, 130}));
    EXPECT_EQ(Visible(c), (FrRectF{105, 56, 393, 242}));
    EXPECT_EQ(Log(), "48:" + std::to_string(c) + " 48:" + std::to_string(clipped) + " 48:" + std::to_string(popup))
        << "moved, not resized: no 51";
    // Its own client would reach 515; the right edge now comes from p's client.
    EXPECT_EQ(Visible(clipped), (FrRectF{115, 90, 393, 130}));
}

TEST_F(FrLayout, ChildrenAreLaidOutAgainOnlyWhenTheParentsClientOrVisibleAreaChanged) {
    const HFrame p = At(0, 100, 100, 200, 100);
    const HFrame c = At(p, 10, 10, 50, 20);
    Run();
    log.clear();
    FrInvalidateLayout(p);
    Run();
    EXPECT_EQ(Log(), "51:" + std::to_string(p)) << "the parent arranged, nothing moved: the child stays";
    // P moves by 50 at the same size, so the child goes from 110 to 160 and both get 48 without
    // 51.
    const FrPoint pos{150, 100};
    const FrSize size{200, 100};
    FrSetRect(p, &pos, &size);
    Run();
    EXPECT_EQ(Log(), "48:" + std::to_string(p) + " 48:" + std::to_string(c));
    EXPECT_EQ(FrameOf(c), (FrRectF{160, 110, 210, 130}));
}

TEST_F(FrLayout, AFrameThatDiesWhileLaidOutLeavesTheRunToTheNextFrame) {
    // Each round kills the frame from inside a different message, so the pass must cope with a
    // handle that turns invalid after each of the four calls.
    for (const uint32_t id :
         {uint32_t(kFrMsgMeasure), uint32_t(kFrMsgInsets), uint32_t(kFrMsgArranged), uint32_t(kFrMsgMoved)}) {
        SCOPED_TRACE(id);
        const HFrame p = At(0, 100, 100, 200, 100);
        const HFrame doomed = At(p, 0, 0, 0, 0);  // measured
        sizes[doomed] = FrSize{5, 5};
        const HFrame next = At(p, 10, 10, 50, 20);
        // Captured by value, as the hook runs later, inside the pass.
        onMessage[{doomed, id}] = [doomed] { FrDestroy(doomed); };
        Run();
        EXPECT_EQ(FrIsValid(doomed), 0u);
        EXPECT_EQ(FrameOf(next), (FrRectF{110, 110, 160, 130}));
        // Hooks are keyed by handle, so this one must not outlive its frame and fire for a later
        // one that gets the same number.
        onMessage.clear();
        FrDestroy(p);
    }
    // A container dying while a rule measures a child.
    const HFrame container = At(0, 0, 0, 100, 100);
    const HFrame child = Create(container, kA, 0, 0, 1);
    const HFrame next = At(0, 10, 10, 50, 20);
    FrAddLayoutRule(container, 1, kFrRuleLeft, -1);
    // Here the frame that dies is not the one receiving the message but its container, whose rules
    // are being worked through at that moment.
    onMessage[{child, kFrMsgMeasure}] = [container] { FrDestroy(container); };
    Run();
    EXPECT_EQ(FrIsValid(container), 0u);
    EXPECT_EQ(FrameOf(next), (FrRectF{10, 10, 60, 30}));
}

TEST_F(FrLayout, RenderingLaysOutAndAResizeOrASizeClassChangeLaysEverythingOutAgain) {
    const HFrame fill = Create(0, kA, kFrStyleFillParent);
    EXPECT_EQ(FrameOf(fill), (FrRectF{0, 0, 0, 0})) << "setters and creation only queue";
    Frame(16);
    EXPECT_EQ(FrameOf(fill), (FrRectF{0, 0, 1600, 1200}));
    Resize(2000, 1000);
    EXPECT_EQ(FrameOf(fill), (FrRectF{0, 0, 0, 0})) << "reset until the next pass";
    EXPECT_EQ(FrLookup(fill)->state & kFrStateLaidOut, 0u);
    Frame(16);
    EXPECT_EQ(FrameOf(fill), (FrRectF{0, 0, 2000, 1000}));
    log.clear();
    // The UI size is set to the value it already has and the window stays the same, yet the log
    // shows 51 and 48 again: the layout was reset, not merely queued.
    FrSetUiSize(FrGetUiSize());
    FrSetLanguage(0, 0);
    Frame(16);
    EXPECT_EQ(Log(), "51:" + std::to_string(fill) + " 48:" + std::to_string(fill));
}

// ---------------------------------------------------------------------------
// Layout rules
// ---------------------------------------------------------------------------
TEST_F(FrLayout, RulesPlaceBesideTheReferenceInItsBinAndMeasureTheBins) {
    const FrCellSize fontSize{13, 13};
    FrFontDefine(0, 0, 0, 0, &fontSize, 0, nullptr, nullptr);
    const float gap = FrFontGetHeight(0);
    const HFrame container = At(0, 0, 0, 300, 200);
    const HFrame one = Create(container, kA, 0, 0, 1), two = Create(container, kA, 0, 0, 2);
    const HFrame hidden = Create(container, kA, kFrStyleHidden, 0, 3);
    sizes[one] = FrSize{50, 20};
    sizes[two] = FrSize{40, 30};
    sizes[hidden] = FrSize{70, 70};
    // The first rule is placed in the container whatever its flags say.
    FrAddLayoutRule(container, 1, kFrRuleLeft | kFrRuleTop, -1);
    // With reference -1 and no container bit, child 2 goes beside child 1 from the rule before. It
    // starts at 50 + gap and shares the row's top edge: 200 - 30 = 170.
    FrAddLayoutRule(container, 2, kFrRuleRightOf | kFrRuleFontGap, -1);
    FrAddLayoutRule(container, 3, kFrRuleInContainer | kFrRuleRight | kFrRuleHiddenZero, -1);
    Run();
    FrPlacement pl;
    FrGetPlacement(one, &pl);
    EXPECT_EQ(pl.x1, 0.0f);
    EXPECT_EQ(pl.y1, 180.0f) << "top of the container";
    FrGetPlacement(two, &pl);
    EXPECT_EQ(pl.x1, 50 + gap) << "right of the reference by the gap";
    EXPECT_EQ(pl.y1, 170.0f) << "in the reference's row: the top";
    FrGetPlacement(hidden, &pl);
    EXPECT_EQ(pl.x1, 300.0f) << "hidden: size 0 at the right edge";
    // x2 is the far edge and not a width, so equal values mean size 0; the measured 70 is ignored.
    EXPECT_EQ(pl.x2, 300.0f);
    EXPECT_EQ(FrameOf(two), (FrRectF{50 + gap, 170, 90 + gap, 200})) << "applied by the same run";
    // Both children share the top-left bin: one row, one column.
    const FrSize needed = FrLayoutMeasureRules(FrLookup(container), FrSize{300, 200});
    EXPECT_EQ(needed.w, 90 + gap);
    EXPECT_EQ(needed.h, 30.0f);

    // Two bins in the bottom row, centre and right, measured side by side
    // with the gap between them and the centre counted symmetrically.
    const HFrame row = At(0, 0, 0, 300, 200);
    const HFrame a = Create(row, kA, 0, 0, 1), b = Create(row, kA, 0, 0, 2);
    sizes[a] = FrSize{60, 10};
    sizes[b] = FrSize{20, 10};
    FrAddLayoutRule(row, 1, kFrRuleInContainer | kFrRuleBottom, -1);
    FrAddLayoutRule(row, 2, kFrRuleInContainer | kFrRuleBottom | kFrRuleRight | kFrRuleRightOf, -1);
    // The left bin is empty but counts as wide as the right one, 20 plus the gap; otherwise the 60
    // wide child could not stay centred.
    const FrSize s = FrLayoutMeasureRules(FrLookup(row), FrSize{300, 200});
    EXPECT_EQ(s.w, 60 + 2 * (20 + gap)) << "centre + both sides as wide as the widest + the gap";
    EXPECT_EQ(s.h, 10.0f);
}

TEST_F(FrLayout, AMeasuredChildThatChangesSizeIsPlacedAgainByItsContainersRules) {
    const HFrame container = At(0, 0, 0, 300, 200);
    const HFrame child = Create(container, kA, 0, 0, 1);
    sizes[child] = FrSize{30, 20};
    FrAddLayoutRule(container, 1, kFrRuleRight | kFrRuleBottom, -1);
    Run();
    EXPECT_EQ(FrameOf(child), (FrRectF{270, 0, 300, 20}));
    log.clear();
    // Changing the answer alone tells the layout nothing; FrInvalidateSize makes it measure again.
    // The right edge stays at 300, so the left one goes from 270 to 250.
    sizes[child] = FrSize{50, 20};
    FrInvalidateSize(child);
    Run();
    EXPECT_EQ(FrameOf(child), (FrRectF{250, 0, 300, 20})) << "still at the right edge";
    // The container comes first because its rules give the child its new placement, which the
    // child's own arrange then applies.
    EXPECT_EQ(Log(),
              "51:" + std::to_string(container) + " 51:" + std::to_string(child) + " 48:" + std::to_string(child))
        << "the container owes an arrange although its own size stayed";
}

}  // namespace
