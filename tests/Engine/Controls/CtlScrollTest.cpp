// The scroll bar and the scrolling view through scripted messages: the
// bar's geometry, hit test and drag mapping for random bars and its glides
// on a fake clock, both against a python model; the bar's and the view's
// edge cases as tables; the view's arrange pass, bar requests, wheel,
// ensure-visible and size notification.
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrFixture.h"
#include "TestSupport/TestPaths.h"
#include "CtlTestProcs.h"

namespace {


// Sends hand-made messages to scroll bars and scrolling views and checks the requests their parent
// hears, the elements a bar asks to draw, and the positions and rectangles that result. A bar asks
// for a new position and waits for its parent to set it; `follow` makes the scripted parent do so,
// while a view does it for its own bars. The free procs have no fixture pointer, so they share
// globals that SetUp resets. A bar made by Bar() has no rectangle and learns its size from Draw,
// which therefore comes before a press. Two tests also write their cases to a text file, run a
// python model on it and compare the answers.
struct Request {
    HFrame sender;
    uint32_t code;
    int32_t data;
    bool operator==(const Request &) const = default;
};

// One draw request as the bar made it. In these tests kind 4 is the thumb, on layer 5, and kind 3
// the track; everything but the thumb is on layer 4.
struct Element {
    uint32_t kind;
    FrRectF rect;
    uint32_t layer;
};

// Pushed above a bar: answers the metrics and takes the element requests,
// so that the test sees exactly what the bar asks to draw.
CtlScrollMetrics g_metrics{0, 0};
// Points into the running fixture. While it is null, draw requests go on to the default handling.
std::vector<Element> *g_elements = nullptr;
// The two messages it answers end here, so a bar's elements are recorded and not drawn. All others
// go on to FrDefProc.
uintptr_t SkinProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 70) {
        *reinterpret_cast<CtlScrollMetrics *>(value) = g_metrics;
        return 0;
    }
    if (msg->id == kFrMsgDrawElement && g_elements) {
        const auto *e = reinterpret_cast<const FrElementParams *>(value);
        // The four floats are left, bottom, right and top, with y growing upward.
        g_elements->push_back({e->kind, {e->rect[0], e->rect[1], e->rect[2], e->rect[3]}, e->layer});
        return 0;
    }
    return FrDefProc(msg, value, out);
}

// A view's content: measures as g_content and may name a skin for the bars.
FrSize g_content{0, 0};
FrProc g_skin = nullptr;
// Both answers are written through pointers and the message still goes on to FrDefProc. A null
// g_skin names no skin, and the bars keep their default look.
uintptr_t ContentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure)
        *reinterpret_cast<const FrMeasureRecord *>(value)->desired = g_content;
    if (msg->id == kCtlViewMsgSkinProc && out)
        *static_cast<uintptr_t *>(out) = reinterpret_cast<uintptr_t>(g_skin);
    return FrDefProc(msg, value, out);
}

// A fixed height of 40, which is what takes a view's page from 300 to 260 in the footer test.
uintptr_t FooterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure)
        *reinterpret_cast<const FrMeasureRecord *>(value)->desired = FrSize{100, 40};
    return FrDefProc(msg, value, out);
}

class CtlScrollTest : public FrFixture {
protected:
    void SetUp() override {
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();
        // These globals outlive a test, so what the last one left in them is reset here.
        g_metrics = {0, 0};
        g_content = {0, 0};
        g_skin = nullptr;
        g_elements = &elements;
        script.on = [this](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (proc == 1 && msg->id == kFrMsgNotifyChild) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
                if (n->code >= kCtlNotifyClicked) {
                    // Going through 32 bits brings a negative position back with its sign.
                    heard.push_back({n->sender, n->code, int32_t(uint32_t(n->data))});
                    if (n->code == kCtlViewNotifySize)
                        sizeChanges.push_back(*reinterpret_cast<const CtlViewSizeChange *>(n->data));
                    // Grants the request from inside the notification, so the bar already has its
                    // new position when its next step is worked out.
                    if (follow && n->code == kCtlScrollSetPosition)
                        CtlMsg78Set(n->sender, n->data);
                }
            }
            return std::nullopt;
        };
        parent = Create(0, kParent);
        const FrPoint at{0, 0};
        const FrSize size{800, 600};
        FrSetRect(parent, &at, &size);
        FrLayoutRun();
    }
    void TearDown() override {
        // Cleared first, because it points at a member of this fixture.
        g_elements = nullptr;
        FrFixture::TearDown();
    }

    HFrame Bar(uint32_t style) {
        const HFrame b = Create(parent, CtlScrollProc, style);
        FrPushProc(b, SkinProc, 0);
        return b;
    }
    // The position goes last, since it is clamped by the range and page: with 0 to 100 and a page
    // of 10, a position of 92 is kept as 91.
    static void SetState(HFrame bar, int32_t minimum, int32_t maximum, uint32_t page, int32_t position) {
        const CtlScrollRange range{minimum, maximum};
        CtlMsg79Set(bar, reinterpret_cast<uintptr_t>(&range));
        CtlMsg77Set(bar, page);
        CtlMsg78Set(bar, uintptr_t(uint32_t(position)));
    }
    // Goes straight to one frame's message part, so no pointer routing or focus is needed to reach
    // it.
    uintptr_t Deliver(HFrame frame, uint32_t id, const void *value, void *out = nullptr) {
        return FrSendInternal(&FrLookup(frame)->msg, id, reinterpret_cast<uintptr_t>(value), out);
    }
    // The default mask 0x30 asks for layers 4 and 5. The list is emptied first, so the result
    // holds this draw alone, and the size in the message is the one later presses are tested
    // against.
    std::vector<Element> Draw(HFrame bar, float w, float h, uint32_t layers = 0x30) {
        elements.clear();
        const FrDrawParams p{layers, w, h, {0, 0, w, h}, {0, 0, w, h}, {0, 0}};
        Deliver(bar, kFrMsgDraw, &p);
        return elements;
    }
    // u: the pointer along the bar's axis.
    void Mouse(HFrame bar, uint32_t id, float u, uint32_t captured, bool horizontal) {
        // The pointer sits 3 units across the bar, which is inside even the narrowest random bar
        // of 8.
        const FrMouseMsg m{0, 0, horizontal ? u : 3.0f, horizontal ? 3.0f : u, 1, captured, 0};
        Deliver(bar, id, &m);
    }
    void Press(HFrame bar, float u, bool horizontal = false) { Mouse(bar, kFrMsgMouseDown, u, 1, horizontal); }
    void MoveTo(HFrame bar, float u, bool horizontal = false) { Mouse(bar, kFrMsgMouseMove, u, 1, horizontal); }
    void Release(HFrame bar) { Mouse(bar, kFrMsgMouseUp, 0, 0, false); }
    void Key(HFrame bar, uint32_t key) {
        const FrKeyMsg k{key, 0, 0};
        Deliver(bar, kFrMsgKeyDown, &k);
    }
    static void TickBy(float seconds) {
        const FrTickMsg t{seconds, seconds};
        FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&t), nullptr);
    }
    // Empties the list as it reads it, so a second call returns just what came in between. Codes()
    // does the same.
    std::vector<Request> Take() { return std::exchange(heard, {}); }
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> out;
        for (const Request &r : Take())
            out.push_back(r.code);
        return out;
    }

    HFrame parent = 0;
    bool follow = false;
    std::vector<Request> heard;
    std::vector<Element> elements;
    std::vector<CtlViewSizeChange> sizeChanges;
};

// Nine significant digits identify a float exactly, so comparing the texts compares the values
// without a tolerance.
std::string F(float x) {
    std::ostringstream s;
    s << std::setprecision(9) << x;
    return s.str();
}

// ---------------------------------------------------------------------------
// The bar against the python model
// ---------------------------------------------------------------------------
TEST_F(CtlScrollTest, RandomBarsDrawHitAndDragExactlyAsThePythonModel) {
    // The fixed seed repeats the same run of numbers, so a failing case can be found again by its
    // index.
    std::mt19937 rng(20261215);
    // The remainder runs from 0 to 10000, so both ends can come up.
    const auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 10001) / 10000.0f; };
    TempDir dir;
    const std::string input = dir.Path() + "/bars.txt";
    std::ofstream file(input);
    std::vector<std::string> ours;
    for (int c = 0; c < 400; ++c) {
        const bool horizontal = rng() % 2, reversed = rng() % 3 == 0, arrowsOnly = rng() % 10 == 0;
        const float across = float(8 + rng() % 20);
        // About one bar in four is just 10 to 69 units long, which covers tracks with little or no
        // room left between the arrows.
        const float along = rng() % 4 == 0 ? float(10 + rng() % 60) : float(60 + rng() % 500) + 0.5f * float(rng() % 2);
        // A length of 0 leaves the choice to the bar, which then makes its arrows as long as it is
        // wide.
        g_metrics = {0.0f, rng() % 3 == 0 ? 0.0f : float(rng() % 40) + 0.25f * float(rng() % 4)};
        const float w = horizontal ? along : across, h = horizontal ? across : along;
        const int32_t minimum = int32_t(rng() % 200) - 60;
        // The span may be 0, a range with a single position. The 40 added in the next two lines
        // keeps their divisors above zero.
        const int32_t maximum = minimum + int32_t(rng() % (rng() % 2 ? 30 : 4000));
        const uint32_t page = rng() % 5 == 0 ? 0 : rng() % uint32_t(maximum - minimum + 40);
        // Runs from 20 below the minimum to 19 above the maximum, so both clamps are reached.
        const int32_t position = minimum - 20 + int32_t(rng() % uint32_t(maximum - minimum + 40));
        const uint32_t style = (horizontal ? kCtlScrollHorizontal : 0) | (reversed ? kCtlScrollReversed : 0) |
                               (arrowsOnly ? kCtlScrollArrowsOnly : 0);
        const HFrame bar = Bar(style);
        SetState(bar, minimum, maximum, page, position);
        // The file gets the page and position as they were requested, not as the bar keeps them,
        // so the model has to clamp them on its own.
        file << "bar " << horizontal << " " << reversed << " " << arrowsOnly << " " << F(w) << " " << F(h) << " "
             << F(g_metrics.arrowLength) << " " << minimum << " " << maximum << " " << page << " " << position << "\n";
        std::ostringstream got;
        got << "position " << int32_t(CtlMsg73Get(bar)) << "\n";
        for (const Element &e : Draw(bar, w, h)) {
            EXPECT_EQ(e.layer, e.kind == 4 ? 5u : 4u);
            got << "elem " << e.kind << " " << F(e.rect.left) << " " << F(e.rect.bottom) << " " << F(e.rect.right)
                << " " << F(e.rect.top) << "\n";
        }
        for (int k = 0; k < 6; ++k) {
            // The press may miss the bar by up to 3 units and the drag may leave it by up to 20.
            const float u = uniform(-3.0f, along + 3.0f), u2 = uniform(-20.0f, along + 20.0f);
            file << "press " << F(u) << " " << F(u2) << "\n";
            Press(bar, u, horizontal);
            got << "press " << CtlMsg71Get(bar);
            for (const Request &r : Take())
                got << " " << r.code;
            MoveTo(bar, u2, horizontal);
            // Taken after the press's own requests were read, so it holds the drag's alone. The
            // last one counts, and a dash stands for none.
            const std::vector<Request> drag = Take();
            got << " drag " << (drag.empty() ? std::string("-") : std::to_string(drag.back().data)) << "\n";
            // The release must come before the next press, and it leaves no part pressed.
            Release(bar);
            EXPECT_EQ(CtlMsg71Get(bar), 0u);
        }
        file << "done\n";
        got << "done\n";
        ours.push_back(got.str());
        FrDestroy(bar);
    }
    // Writes out what is still buffered; without it python could read a file that ends in the
    // middle of a case.
    file.close();
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Controls/scroll_model.py") + " " + input);
    ASSERT_EQ(run.status, 0) << run.output;
    // Python prints floats as doubles; read them back as floats to compare.
    std::istringstream lines(run.output);
    std::string line, theirs;
    size_t index = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "elem") {
            uint32_t kind = 0;
            double v[4];
            words >> kind >> v[0] >> v[1] >> v[2] >> v[3];
            theirs += "elem " + std::to_string(kind);
            // Narrowing to float before printing gives the model's numbers the same precision as
            // the bar's, so equal values have equal texts.
            for (double x : v)
                theirs += " " + F(float(x));
            theirs += "\n";
            continue;
        }
        theirs += line + "\n";
        if (word == "done") {
            ASSERT_LT(index, ours.size());
            EXPECT_EQ(ours[index], theirs) << "case " << index;
            theirs.clear();
            ++index;
        }
    }
    // Catches a model that stopped early, which the loop alone would let pass.
    EXPECT_EQ(index, ours.size());
}

TEST_F(CtlScrollTest, GlidesRequestTheModelsRoundedEaseOutStepsOnAFakeClock) {
    // The steps depend on it: each request has to be granted for the bar to move along its glide.
    follow = true;
    std::mt19937 rng(7);
    TempDir dir;
    const std::string input = dir.Path() + "/glides.txt";
    std::ofstream file(input);
    std::vector<std::vector<int32_t>> ours;
    for (int c = 0; c < 60; ++c) {
        const int32_t delta = int32_t(rng() % 1201) - 600;
        const int32_t maximum = int32_t(100 + rng() % 2000);
        const uint32_t page = 10 + rng() % 90;
        const int32_t position = int32_t(rng() % uint32_t(maximum));
        std::vector<float> dts;
        // Ticks last 1 to 60 milliseconds, with 50 at every seventh, so the easing is checked with
        // uneven steps.
        for (int i = 0; i < 40; ++i)
            dts.push_back(i % 7 == 3 ? 0.05f : float(1 + rng() % 60) / 1000.0f);
        const HFrame bar = Bar(0);
        SetState(bar, 0, maximum, page, position);
        // The start is read back from the bar, since the random position may lie past the last one
        // the page allows.
        file << "glide " << delta << " " << CtlMsg73Get(bar) << " 0 " << maximum << " " << page;
        for (float dt : dts)
            file << " " << F(dt);
        file << "\n";
        Take();
        // The delta travels as a 32-bit pattern, so a negative one is not widened into a larger
        // number on the way.
        CtlMsg75Set(bar, uintptr_t(uint32_t(delta)));
        for (float dt : dts)
            TickBy(dt);
        std::vector<int32_t> requests;
        for (const Request &r : Take()) {
            EXPECT_EQ(r.code, kCtlScrollSetPosition);
            requests.push_back(r.data);
        }
        ours.push_back(requests);
        FrDestroy(bar);
    }
    file.close();
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Controls/scroll_model.py") + " " + input);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    size_t index = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        std::vector<int32_t> theirs;
        for (int32_t v; words >> v;)
            theirs.push_back(v);
        ASSERT_LT(index, ours.size());
        EXPECT_EQ(ours[index], theirs) << "glide " << index;
        EXPECT_GE(theirs.size(), 2u) << "a glide spreads over several ticks";
        ++index;
    }
    EXPECT_EQ(index, ours.size());
}

// ---------------------------------------------------------------------------
// The bar's cases
// ---------------------------------------------------------------------------
TEST_F(CtlScrollTest, APageCoveringTheRangeFillsTheTrackAndPinsEveryPositionToTheMinimum) {
    const HFrame bar = Bar(0);
    SetState(bar, 5, 14, 10, 9);
    EXPECT_EQ(CtlMsg73Get(bar), 5u);
    EXPECT_EQ(CtlScrollIsScrollable(bar), 0u);
    const std::vector<Element> e = Draw(bar, 12, 200);
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[0].kind, 4u);
    EXPECT_EQ(e[1].kind, 3u);
    EXPECT_EQ(e[0].rect.bottom, e[1].rect.bottom) << "the thumb is the whole track";
    EXPECT_EQ(e[0].rect.top, e[1].rect.top);
    Press(bar, 100);
    EXPECT_EQ(CtlMsg71Get(bar), uint32_t(kCtlScrollPartThumb));
    MoveTo(bar, 20);
    MoveTo(bar, 190);
    EXPECT_TRUE(Take().empty()) << "the minimum under every pointer: nothing changes";
    Release(bar);
    // With a page of 9 the last position becomes 14 - 9 + 1 = 6, and there is one step to scroll.
    CtlMsg77Set(bar, 9);
    EXPECT_EQ(CtlScrollIsScrollable(bar), 1u);
}

TEST_F(CtlScrollTest, PageZeroIsStoredAsOneAndTheRangeAndSpanChecksAssert) {
    const HFrame bar = Bar(0);
    SetState(bar, 0, 50, 0, 0);
    EXPECT_EQ(CtlMsg72Get(bar), 1u);
    // The nearest refused range, with a minimum one above its maximum.
    const CtlScrollRange bad{10, 9};
    EXPECT_ASSERTS(CtlMsg79Set(bar, reinterpret_cast<uintptr_t>(&bad)));
    EXPECT_EQ(CtlScrollGetRange(bar).maximum, 50) << "a refused range changes nothing";
    const CtlScrollSpan span{9, 8};
    EXPECT_ASSERTS(CtlMsg76Set(bar, reinterpret_cast<uintptr_t>(&span)));
    // Asking for the position without a place to put the answer asserts too.
    EXPECT_ASSERTS(FrSendMsg(bar, 73, 0, nullptr));
}

// The track is the length less two arrows of 12, and the thumb's share of it is page / 101,
// because 0 to 100 holds 101 values. Below 32 units the thumb grows to 32, but to no more than
// half the track: 60 - 24 leaves 36, and the thumb takes 18.
TEST_F(CtlScrollTest, ThumbsBelowThirtyTwoUnitsTakeHalfAShortTrack) {
    struct Case {
        float length;  // a vertical bar of width 12: arrows of 12
        uint32_t page;
        float thumb;
    } cases[] = {
        {60, 1, 18},           // track 36: min(18, 32)
        {100, 1, 32},          // track 76: a proportional 0.75 becomes 32
        {100, 50, 37.62376f},  // 50 / 101 of 76 stays proportional
        {124, 100, 99.0099f},
    };
    for (const Case &c : cases) {
        const HFrame bar = Bar(0);
        SetState(bar, 0, 100, c.page, 0);
        // Mask 0x20 is layer 5 alone, so the thumb is the single element.
        const std::vector<Element> e = Draw(bar, 12, c.length, 0x20);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_NEAR(e[0].rect.top - e[0].rect.bottom, c.thumb, 1e-3) << c.length << " " << c.page;
        EXPECT_EQ(e[0].rect.top, c.length - 12) << "position 0: the thumb at the track's high-y end";
    }
}

// Codes 6 and 7 are a step forward and back, 8 and 9 a page forward and back. A reversed bar swaps
// the two of each pair, for keys and arrows alike.
TEST_F(CtlScrollTest, KeysAndArrowsAskForStepsAndReversedBarsSwapThem) {
    struct Case {
        uint32_t style;
        std::vector<uint32_t> keys;    // 26 .. 31
        std::vector<uint32_t> arrows;  // forward then back arrow press
    } cases[] = {
        {0, {8, 9, 6, 7, 6, 7}, {6, 7}},
        {kCtlScrollReversed, {9, 8, 7, 6, 7, 6}, {7, 6}},
        {kCtlScrollHorizontal, {8, 9, 6, 7, 6, 7}, {6, 7}},
    };
    for (const Case &c : cases) {
        const bool horizontal = c.style & kCtlScrollHorizontal;
        const HFrame bar = Bar(c.style);
        SetState(bar, 0, 100, 10, 50);
        // Gives the bar its size; without it the presses below would have no arrows to hit.
        Draw(bar, horizontal ? 200 : 12, horizontal ? 12 : 200);
        for (uint32_t key = 26; key <= 31; ++key)
            Key(bar, key);
        // A key just outside the handled ones. The list must still hold six codes, so this one may
        // add nothing.
        Key(bar, 25);
        EXPECT_EQ(Codes(), c.keys) << c.style;
        // Forward is toward larger positions: the right end of a horizontal bar, and the low-y end
        // of a vertical one because y grows upward.
        Press(bar, horizontal ? 195 : 5, horizontal);  // the forward arrow
        Release(bar);
        Press(bar, horizontal ? 5 : 195, horizontal);  // the back arrow
        Release(bar);
        EXPECT_EQ(Codes(), c.arrows) << c.style;
    }
}

TEST_F(CtlScrollTest, AHeldArrowRepeatsAfterHalfASecondThenEveryTenthUntilReleased) {
    const HFrame bar = Bar(0);
    SetState(bar, 0, 1000, 10, 500);
    Draw(bar, 12, 200);
    Frame(16);
    Take();
    Press(bar, 5);  // the forward arrow
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{6})) << "one step at once";
    // The timers run on the render pass's clock.
    std::vector<uint32_t> stepsAt;
    for (int ms = 50; ms <= 1000; ms += 50) {
        Frame(50);
        // One entry for each request, so two steps in the same frame would show the same time
        // twice. The count is read once because Take() empties the list.
        for (size_t i = 0, n = Take().size(); i < n; ++i)
            stepsAt.push_back(uint32_t(ms));
    }
    EXPECT_EQ(stepsAt, (std::vector<uint32_t>{500, 600, 700, 800, 900, 1000}));
    Release(bar);
    for (int i = 0; i < 10; ++i)
        Frame(50);
    EXPECT_TRUE(Take().empty()) << "the release stops the repeat";
}

TEST_F(CtlScrollTest, AHeldPageClickStopsOnceTheThumbReachesThePointer) {
    // This grants position requests but not page requests, so the test has to move the thumb
    // itself.
    follow = true;
    const HFrame bar = Bar(0);
    SetState(bar, 0, 100, 10, 0);
    Draw(bar, 12, 200);
    // At position 0 the thumb is 32 units at the high end of a track from 12 to 188, so it covers
    // 156 to 188 and 30 lies below it.
    Press(bar, 30);  // below the thumb: page forward
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{8}));
    // The parent answers page requests with positions: move the thumb past
    // the pointer, and the repeat stops asking.
    CtlMsg78Set(bar, 95);
    // The timer message is delivered by hand, so the repeat is tested without running the clock.
    const FrTimerMsg t{0, 0.5f};
    Deliver(bar, kFrMsgTimer, &t);
    EXPECT_TRUE(Take().empty());
    Release(bar);
}

// The span's end is exclusive: to show 140 to 170 on a page of 50 the position becomes 170 - 50 =
// 120. For 480 to 520 that rule gives 470, which is clamped to 500 - 50 + 1 = 451.
TEST_F(CtlScrollTest, EnsureSpanVisibleRequestsTheLeastMovement) {
    struct Case {
        int32_t first, end;
        int32_t request;  // -1: none
    } cases[] = {
        {120, 130, -1},   // inside the page 100 .. 150
        {90, 110, 90},    // starts before: brought in at its start
        {140, 170, 120},  // ends after: its end at the page's end
        {80, 200, -1},    // both sides outside: nothing
        {130, 230, 130},  // larger than the page, start visible: the start
        {20, 120, 70},    // larger than the page, end visible: the end at the page's end
        {480, 520, 451},  // clamped to the last valid position
        {400, 600, 400},  // larger than the page, neither side visible: the start
    };
    for (const Case &c : cases) {
        const HFrame bar = Bar(0);
        SetState(bar, 0, 500, 50, 100);
        // Drops whatever the setup may have caused, so that the count below is the span's own.
        Take();
        const CtlScrollSpan span{c.first, c.end};
        CtlMsg76Set(bar, reinterpret_cast<uintptr_t>(&span));
        const std::vector<Request> got = Take();
        if (c.request < 0) {
            EXPECT_TRUE(got.empty()) << c.first;
        } else {
            ASSERT_EQ(got.size(), 1u) << c.first;
            EXPECT_EQ(got[0].code, kCtlScrollSetPosition);
            EXPECT_EQ(got[0].data, c.request) << c.first;
        }
        EXPECT_EQ(CtlMsg73Get(bar), 100u) << "the bar does not move by itself";
    }
}

// The lower bound is applied first, with signs: -5 in 0 to 100 becomes 0. The upper bound then
// compares without signs, so -3 in -10 to 10, which passed the lower one, reads as 4294967293 and
// becomes the last position, 10 - 5 + 1 = 6.
TEST_F(CtlScrollTest, ThePositionClampsWithAnUnsignedUpperBound) {
    const HFrame bar = Bar(0);
    struct Case {
        int32_t minimum, maximum;
        uint32_t page;
        int32_t position, kept;
    } cases[] = {
        {0, 100, 10, -5, 0},  {0, 100, 10, 91, 91},
        {0, 100, 10, 92, 91}, {-10, 10, 5, -3, 6},  // a negative position passes the upper bound as a large number
        {-10, 10, 5, 3, 3},
    };
    for (const Case &c : cases) {
        SetState(bar, c.minimum, c.maximum, c.page, c.position);
        EXPECT_EQ(int32_t(CtlMsg73Get(bar)), c.kept) << c.position;
    }
}

// The sum of the two ends, 4100000000, does not fit a signed 32-bit number, and floats of this
// size are more than 100 apart. Each way of moving the bar is therefore tried and has to end
// inside the range.
TEST_F(CtlScrollTest, RangesNearTheIntegerLimitsStayInsideTheirRange) {
    follow = true;
    const HFrame bar = Bar(kCtlScrollReversed);
    const int32_t minimum = 2000000000, maximum = 2100000000;
    SetState(bar, minimum, maximum, 10, 2050000000);
    EXPECT_EQ(int32_t(CtlMsg73Get(bar)), 2050000000);
    EXPECT_EQ(CtlScrollIsScrollable(bar), 1u);
    const std::vector<Element> e = Draw(bar, 12, 300);
    ASSERT_FALSE(e.empty());
    // The thumb's middle is taken from the drawn element, so the press lands on it wherever the
    // reversed bar has put it.
    const float thumb = (e[0].rect.bottom + e[0].rect.top) / 2;
    Press(bar, thumb);
    ASSERT_EQ(CtlMsg71Get(bar), uint32_t(kCtlScrollPartThumb));
    MoveTo(bar, 20);
    Release(bar);
    const int32_t dragged = int32_t(CtlMsg73Get(bar));
    EXPECT_GE(dragged, minimum);
    // With a page of 10 the last valid position is maximum - 10 + 1.
    EXPECT_LE(dragged, maximum - 9);
    EXPECT_NE(dragged, 2050000000) << "a reversed bar dragged toward low y moves back";
    const CtlScrollSpan span{maximum - 5, maximum};
    // The end is exclusive, so the position is maximum - 10, one before the last valid one.
    CtlMsg76Set(bar, reinterpret_cast<uintptr_t>(&span));
    EXPECT_EQ(int32_t(CtlMsg73Get(bar)), maximum - 10) << "the span's end at the page's end";
    // Far more than the range's length of 100000000, so the glide's target lies well below the
    // minimum.
    CtlMsg75Set(bar, uintptr_t(uint32_t(-2000000000)));
    for (int i = 0; i < 8; ++i)
        TickBy(0.05f);
    EXPECT_EQ(int32_t(CtlMsg73Get(bar)), minimum) << "a glide past the range stops at its end";
}

// No skin proc is pushed above these bars, so their element requests reach the default drawing and
// become models in the content layers.
TEST_F(CtlScrollTest, TheDefaultLookIsFlatColouredQuadsOnLayersFourAndFive) {
    const HFrame bar = Create(parent, CtlScrollProc, 0);
    SetState(bar, 0, 100, 10, 0);
    const FrPoint at{10, 10};
    const FrSize size{12, 200};
    FrSetRect(bar, &at, &size);
    FrLayoutRun();
    FrContentTick(0.0f);
    const FrContentPart *c = &FrLookup(bar)->content;
    // Stops the test before the reads of layers 4 and 5 below could run past the end.
    ASSERT_GT(c->layers.count, 5u);
    EXPECT_EQ(c->layers.data[4].count, 3u) << "track and two arrows";
    EXPECT_EQ(c->layers.data[5].count, 1u) << "the thumb";
    FrSize measured{0, 0};
    const FrSize available{300, 300};
    FrMeasure(&measured, bar, &available);
    EXPECT_EQ(measured.w, 12.0f);
    EXPECT_EQ(measured.h, 300.0f) << "stretched along its axis";
    // Without a track the bar has nothing to stretch: two arrows of 12 make 24 by 12, however much
    // is offered.
    const HFrame arrows = Create(parent, CtlScrollProc, kCtlScrollArrowsOnly | kCtlScrollHorizontal);
    FrMeasure(&measured, arrows, &available);
    EXPECT_EQ(measured.w, 24.0f);
    EXPECT_EQ(measured.h, 12.0f);
}

// ---------------------------------------------------------------------------
// The view
// ---------------------------------------------------------------------------
class CtlViewTest : public CtlScrollTest {
protected:
    // The content's size is set before the view exists, because the layout run at the end already
    // measures it and decides on the bars.
    HFrame View(uint32_t style, float w, float h, float cw, float ch) {
        g_content = {cw, ch};
        const CtlViewChildDesc desc{0, ContentProc, 0};
        const HFrame v = Create(parent, CtlViewProc, style, reinterpret_cast<uintptr_t>(&desc));
        const FrPoint at{20, 20};
        const FrSize size{w, h};
        FrSetRect(v, &at, &size);
        FrLayoutRun();
        return v;
    }
    static FrRectF RectOf(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return FrRectF{r[0], r[1], r[2], r[3]};
    }
    static CtlScrollInfo VInfo(HFrame v) {
        // Zeroed first, so a field the call leaves alone reads 0 and not a stray value.
        CtlScrollInfo i{};
        CtlViewGetScrollInfo(v, &i);
        return i;
    }
    static CtlScrollInfo HInfo(HFrame v) {
        CtlScrollInfo i{};
        CtlViewGetHScrollInfo(v, &i);
        return i;
    }
    // Eight ticks of 0.05 seconds, 0.4 in all, which is enough for the glides in these tests to
    // reach their end.
    static void Glide() {
        for (int i = 0; i < 8; ++i)
            TickBy(0.05f);
    }
};

// The slack is 0.1 unit: in a clip 300 high, content of 300.1 gets no bar and 300.1001 does. The
// style must also allow a bar on that side, and with the keep-bars style even content of 10 by 10
// has one.
TEST_F(CtlViewTest, BarsAppearOnlyWhenTheContentExceedsTheClipByMoreThanATenth) {
    struct Case {
        uint32_t style;
        float cw, ch;
        bool h, v;
    } cases[] = {
        {kCtlViewVScrollHigh, 100, 300.1f, false, false},
        {kCtlViewVScrollHigh, 100, 300.1001f, false, true},
        {kCtlViewVScrollHigh, 900, 900, false, true},  // no horizontal scrolling allowed
        {kCtlViewHScrollLow | kCtlViewVScrollHigh, 900, 100, true, false},
        {kCtlViewHScrollLow | kCtlViewVScrollHigh, 900, 900, true, true},
        {kCtlViewVScrollLow | kCtlViewKeepBars, 10, 10, false, true},
        {0, 900, 900, false, false},
    };
    for (const Case &c : cases) {
        const HFrame v = View(c.style, 200, 300, c.cw, c.ch);
        EXPECT_EQ(FrGetChild(v, kCtlViewHBar) != 0, c.h) << c.cw << " x " << c.ch;
        EXPECT_EQ(FrGetChild(v, kCtlViewVBar) != 0, c.v) << c.cw << " x " << c.ch;
        EXPECT_EQ((FrLookup(v)->mouse.flags & kFrMouseWheel) != 0, c.h || c.v) << "the wheel only with a bar";
        FrDestroy(v);
    }
}

TEST_F(CtlViewTest, BarsTakeTheirSideAndFourUnitsAndTheClipTheRest) {
    const HFrame v = View(kCtlViewVScrollHigh | kCtlViewHScrollLow, 200, 300, 900, 900);
    const HFrame vb = FrGetChild(v, kCtlViewVBar), hb = FrGetChild(v, kCtlViewHBar);
    const HFrame clip = FrGetChild(v, kCtlViewClip);
    const FrRectF vr = RectOf(vb), hr = RectOf(hb), cr = RectOf(clip), view = RectOf(v);
    EXPECT_EQ(vr.right, view.right);
    EXPECT_EQ(vr.right - vr.left, 12.0f);
    EXPECT_EQ(vr.top - vr.bottom, 300.0f) << "the vertical bar is placed first, full height";
    EXPECT_EQ(hr.bottom, view.bottom);
    // The corner belongs to the vertical bar, so the horizontal one ends 4 units before it.
    EXPECT_EQ(hr.right, vr.left - 4);
    EXPECT_EQ(cr.right, vr.left - 4);
    EXPECT_EQ(cr.bottom, hr.top + 4);
    EXPECT_EQ(cr.top, view.top);
    const CtlScrollInfo vi = VInfo(v), hi = HInfo(v);
    EXPECT_EQ(vi.page, 284u);  // 300 - 12 - 4
    EXPECT_EQ(vi.maximum, 900);
    // 200 - 12 - 4: the page is the clip's width, not the view's.
    EXPECT_EQ(hi.page, 184u);
    EXPECT_EQ(hi.maximum, 900);
}

// With y upward the high edge is the top: content 100 high in a clip of 300 starts at 300 - 100 =
// 200. Aligned to the right, a width of 50 in 200 starts at 150.
TEST_F(CtlViewTest, LowContentSitsAgainstTheHighEdgeUnlessAlignedToTheBottom) {
    struct Case {
        uint32_t style;
        float x, y;
    } cases[] = {
        {0, 0, 200},
        {kCtlViewAlignBottom, 0, 0},
        {kCtlViewAlignRight, 150, 200},
        {kCtlViewVScrollHigh, 0, 200},
    };
    for (const Case &c : cases) {
        const HFrame v = View(c.style, 200, 300, 50, 100);
        const HFrame clip = FrGetChild(v, kCtlViewClip);
        const FrRectF cr = RectOf(clip), r = RectOf(CtlViewGetContent(v));
        EXPECT_EQ(r.left - cr.left, c.x) << c.style;
        EXPECT_EQ(r.bottom - cr.bottom, c.y) << c.style;
        FrDestroy(v);
    }
    // Taller content reaches below the clip; the vertical position moves it up.
    const HFrame v = View(kCtlViewVScrollHigh, 200, 300, 100, 1000);
    const HFrame clip = FrGetChild(v, kCtlViewClip);
    EXPECT_EQ(RectOf(CtlViewGetContent(v)).top, RectOf(clip).top);
    CtlViewSetScrollPos(v, 250);
    // The rectangles read below are those of the last layout, so it has to run again after the
    // move.
    FrLayoutRun();
    EXPECT_EQ(VInfo(v).position, 250);
    EXPECT_EQ(FrLookup(clip)->rect.childOffset[1], 250);
    EXPECT_EQ(RectOf(CtlViewGetContent(v)).top, RectOf(clip).top + 250);
}

// A step or a wheel notch is 32 units. A page is the clip's length less one step, so that 32 units
// stay in sight: from 300 a page forward ends at 300 + 268 = 568 and a page back at 32.
TEST_F(CtlViewTest, BarRequestsAndTheWheelBecomeGlidesOfTheStep) {
    struct Case {
        const char *what;
        uint32_t code;  // a bar request, or 0: a wheel notch of `wheel`
        int32_t wheel;
        bool vertical;  // the view has a vertical bar (else only a horizontal one)
        int32_t after;  // from 300
    } cases[] = {
        {"step forward", kCtlScrollStepForward, 0, true, 332},
        {"step back", kCtlScrollStepBack, 0, true, 268},
        {"page forward", kCtlScrollPageForward, 0, true, 300 + 300 - 32},
        {"page back", kCtlScrollPageBack, 0, true, 32},
        {"wheel away", 0, 120, true, 268},
        {"wheel toward", 0, -120, true, 332},
        {"wheel on the horizontal bar", 0, 120, false, 268},
    };
    for (const Case &c : cases) {
        const HFrame v =
            c.vertical ? View(kCtlViewVScrollHigh, 200, 300, 100, 2000) : View(kCtlViewHScrollLow, 300, 200, 2000, 100);
        const HFrame bar = FrGetChild(v, c.vertical ? kCtlViewVBar : kCtlViewHBar);
        ASSERT_TRUE(bar) << c.what;
        CtlMsg78Set(bar, 300);
        if (c.code) {
            // The view is the bar's parent, so this reaches it just as a request from the bar
            // itself would.
            FrNotifyParent(bar, c.code, 0, nullptr);
        } else {
            // The cast keeps the bits of a negative notch, so -120 still arrives as a turn toward
            // the user.
            const FrMouseMsg m{uint32_t(c.wheel), 0, 5, 5, 1, 0, 0};
            Deliver(v, kFrMsgWheel, &m);
        }
        // The view answers with a glide, so the position arrives after some ticks and not at once.
        Glide();
        EXPECT_EQ(int32_t(CtlMsg73Get(bar)), c.after) << c.what;
        const HFrame clip = FrGetChild(v, kCtlViewClip);
        // The signs differ because a growing position moves the content up, toward larger y, but
        // to the left, toward smaller x.
        EXPECT_EQ(FrLookup(clip)->rect.childOffset[c.vertical ? 1 : 0], c.vertical ? c.after : -c.after)
            << "the scroll offset follows every position: " << c.what;
        FrDestroy(v);
    }
    const HFrame none = View(kCtlViewVScrollHigh, 200, 300, 100, 100);
    const FrMouseMsg m{120, 0, 5, 5, 1, 0, 0};
    Deliver(none, kFrMsgWheel, &m);  // nothing to glide
    EXPECT_FALSE(FrGetChild(none, kCtlViewVBar));
}

// Edges are widened to whole units: 450.5 to 470.2 becomes 450 to 471, and 471 - 200 gives 271.
// Vertically the span is turned over, 1000 - 120 = 880 and 1000 - 100.2 = 899.8, which becomes
// 900.
TEST_F(CtlViewTest, EnsureVisibleCountsVerticalPositionsFromTheContentsTop) {
    const HFrame v = View(kCtlViewVScrollHigh | kCtlViewHScrollLow, 216, 316, 1000, 1000);
    // Pages 200 x 300 (12 and 4 for each bar), ranges 0 .. 1000.
    ASSERT_EQ(VInfo(v).page, 300u);
    ASSERT_EQ(HInfo(v).page, 200u);
    const FrRectF r{450.5f, 100.2f, 470.2f, 120.0f};  // content coordinates, y up
    CtlViewEnsureVisible(v, &r);
    EXPECT_EQ(HInfo(v).position, 271) << "ends after: 471 at the page's end";
    EXPECT_EQ(VInfo(v).position, 900 - 300) << "the span 880 .. 900 counted from the top, its end at the page's end";
    // Left is greater than right, which is refused with an assert.
    const FrRectF bad{5, 5, 4, 6};
    EXPECT_ASSERTS(CtlViewEnsureVisible(v, &bad));
}

TEST_F(CtlViewTest, ArrangeNotifiesOldAndNewSizesWhenTheContentChangesSize) {
    const HFrame v = View(kCtlViewVScrollHigh, 200, 300, 100, 250);
    ASSERT_FALSE(sizeChanges.empty()) << "the first pass sizes the content";
    // The first layout has already reported a change, so the list is emptied for the counts below.
    sizeChanges.clear();
    g_content = {100, 800};
    // The content proc reads the new size when it is asked to measure, and this makes the next
    // layout ask.
    FrInvalidateSize(CtlViewGetContent(v));
    FrLayoutRun();
    ASSERT_EQ(sizeChanges.size(), 1u);
    const CtlViewSizeChange &s = sizeChanges[0];
    EXPECT_EQ(s.oldSize.h, 250.0f);
    EXPECT_EQ(s.oldV.page, 0u) << "no vertical bar before";
    EXPECT_EQ(s.newSize.h, 800.0f);
    EXPECT_EQ(s.newV.page, 300u);
    EXPECT_EQ(s.newV.maximum, 800);
    // Forces another layout pass with nothing changed, so the check below covers the comparison of
    // sizes and not just an idle layout.
    FrInvalidateLayout(v);
    FrLayoutRun();
    EXPECT_EQ(sizeChanges.size(), 1u) << "the same size notifies nothing";
}

TEST_F(CtlViewTest, TheFooterSitsAboveTheClipAndBarsTakeTheSkinTheContentNames) {
    // Set before the view is made, because its first layout already creates the bar and needs the
    // skin by then.
    g_skin = SkinProc;
    const HFrame v = View(kCtlViewVScrollHigh, 200, 300, 100, 1000);
    CtlViewCreateFooter(v, 0, FooterProc, 0);
    FrLayoutRun();
    const HFrame footer = CtlViewGetFooter(v);
    ASSERT_TRUE(footer);
    const HFrame vb = FrGetChild(v, kCtlViewVBar), clip = FrGetChild(v, kCtlViewClip);
    EXPECT_TRUE(FrHasProc(vb, SkinProc));
    EXPECT_EQ(RectOf(footer).top, RectOf(v).top);
    EXPECT_EQ(RectOf(footer).right, RectOf(vb).left - 4) << "across the width the bar leaves";
    EXPECT_EQ(RectOf(clip).top, RectOf(footer).bottom);
    EXPECT_EQ(VInfo(v).page, 260u);
    // Hiding the footer gives its 40 units back to the clip, so the page returns from 260 to 300.
    CtlViewShowFooter(v, 0);
    FrLayoutRun();
    EXPECT_EQ(VInfo(v).page, 300u);
    CtlViewShowBars(v, 0);
    FrLayoutRun();
    EXPECT_FALSE(FrIsVisible(vb));
    EXPECT_EQ(FrLookup(v)->mouse.flags & kFrMouseWheel, 0u) << "a hidden bar takes no wheel";
    // Content of 100 by 100 with no footer created: asking to show one asserts.
    const HFrame lone = View(kCtlViewVScrollHigh, 200, 300, 100, 100);
    EXPECT_ASSERTS(CtlViewShowFooter(lone, 1));
}

TEST_F(CtlViewTest, ContentNotificationsAndControlMessagesPassThrough) {
    const HFrame v = View(kCtlViewVScrollHigh, 200, 300, 100, 1000);
    const HFrame content = CtlViewGetContent(v);
    Take();
    FrNotifyParent(content, 7, 42, nullptr);
    // The sender is the view and not the content, while the code and the data come through
    // unchanged.
    EXPECT_EQ(Take(), (std::vector<Request>{{v, 7, 42}})) << "the view reports as itself";
    uint32_t answer = 0;
    // Replaces the fixture's hook, so no requests are recorded from here on. The new one answers
    // message 90 with the frame that received it.
    script.on = [&](int, const FrameMsg *msg, uintptr_t, void *out) -> std::optional<uintptr_t> {
        if (msg->id == 90 && out)
            *static_cast<uint32_t *>(out) = msg->frame;
        return std::nullopt;
    };
    // The new content uses the scripted parent proc, so messages sent to it reach the hook above.
    CtlViewCreateContent(v, 0, kParent, 0);
    EXPECT_FALSE(FrIsValid(content)) << "the old content goes";
    FrSendMsg(v, 90, 0, &answer);
    // Without this, a message nobody answered and a missing content would both be 0 and compare
    // equal below.
    EXPECT_NE(answer, 0u);
    EXPECT_EQ(answer, CtlViewGetContent(v));
}

}  // namespace
