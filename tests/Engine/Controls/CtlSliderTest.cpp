// The slider through scripted messages: key steps, thumb dragging with the
// snap on release, paging on the frame timers, measuring with the default
// and a skin's metrics, and a slider whose range is empty.
#include <string>
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "CtlTestProcs.h"

namespace {

struct SliderHeard {
    uint32_t code;
    int32_t data;
    bool operator==(const SliderHeard &) const = default;
};

// Stacked above a slider: answers the metrics when asked to, and notes
// where the slider keeps its thumb model.
bool g_skinMetrics = false;
CtlSliderMetrics g_sliderMetrics{0, 0, 0};
HGrModel *g_thumbWord = nullptr;
uintptr_t SliderSkinProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 73 && g_skinMetrics) {
        *static_cast<CtlSliderMetrics *>(out) = g_sliderMetrics;
        return 0;
    }
    if (msg->id == kFrMsgDrawElement) {
        const auto *e = reinterpret_cast<const FrElementParams *>(value);
        if (e->kind == 2)
            g_thumbWord = static_cast<HGrModel *>(e->out);
    }
    return FrDefProc(msg, value, out);
}

class CtlSliderTest : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        g_skinMetrics = false;
        g_thumbWord = nullptr;
        script.on = [this](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (proc == 1 && msg->id == kFrMsgNotifyChild) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
                if (n->code >= kCtlNotifyClicked)
                    heard.push_back({n->code, int32_t(uint32_t(n->data))});
            }
            return std::nullopt;
        };
        parent = Create(0, kParent);
        const FrPoint at{0, 0};
        const FrSize size{800, 600};
        FrSetRect(parent, &at, &size);
    }
    void TearDown() override {
        g_thumbWord = nullptr;
        FrFixture::TearDown();
    }

    // A slider over the range (null: none given), sized w x h and drawn.
    HFrame Slider(const CtlSliderRange *range, uint32_t style = 0, float w = 208, float h = 16) {
        const HFrame s = Create(parent, CtlSliderProc, style, reinterpret_cast<uintptr_t>(range));
        FrPushProc(s, SliderSkinProc, 0);
        const FrPoint at{0, 0};
        const FrSize size{w, h};
        FrSetRect(s, &at, &size);
        FrLayoutRun();
        FrContentTick(0.0f);
        heard.clear();
        return s;
    }
    uintptr_t Deliver(HFrame frame, uint32_t id, const void *value, void *out = nullptr) {
        return FrSendInternal(&FrLookup(frame)->msg, id, reinterpret_cast<uintptr_t>(value), out);
    }
    void Mouse(HFrame s, uint32_t id, float x, float y, uint32_t captured) {
        const FrMouseMsg m{0, 0, x, y, 1, captured, 0};
        Deliver(s, id, &m);
    }
    void Key(HFrame s, uint32_t key) {
        const FrKeyMsg k{key, 0, 0};
        Deliver(s, kFrMsgKeyDown, &k);
    }
    FrSize Measured(HFrame s) {
        FrSize size{-1, -1};
        const FrMeasureRecord r{100000, 100000, &size};
        Deliver(s, kFrMsgMeasure, &r);
        return size;
    }
    // The thumb model's offset from where it was drawn, along x and y.
    static std::pair<float, float> ThumbOffset() {
        EXPECT_TRUE(g_thumbWord && *g_thumbWord);
        if (!g_thumbWord || !*g_thumbWord)
            return {-1, -1};
        GrModelLoadTransform(*g_thumbWord, 0);
        const GrTransform *t = GrTransGetTop(GR_TRANS_MODEL);
        return {t->m[0][3], t->m[1][3]};
    }
    std::vector<SliderHeard> Take() { return std::exchange(heard, {}); }

    HFrame parent = 0;
    std::vector<SliderHeard> heard;
};

TEST_F(CtlSliderTest, ArrowKeysStepOneValueInsideTheRange) {
    struct Case {
        int32_t from;
        uint32_t key;
        int32_t to;
        std::vector<SliderHeard> heard;
    };
    const Case cases[] = {
        {3, 28, 4, {{7, 4}}},  // Down steps up
        {3, 30, 4, {{7, 4}}},  // Right steps up
        {3, 29, 2, {{7, 2}}},  // Left steps down
        {3, 31, 2, {{7, 2}}},  // Up steps down
        {0, 29, 0, {}},        // already at the minimum
        {10, 28, 10, {}},      // already at the maximum
        {3, 40, 3, {}},        // another key
    };
    const CtlSliderRange range{0, 10};
    for (const Case &c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " key " + std::to_string(c.key));
        const HFrame s = Slider(&range);
        CtlSliderSetValue(s, c.from);
        EXPECT_TRUE(Take().empty()) << "setting the value does not notify";
        Key(s, c.key);
        EXPECT_EQ(CtlSliderGetValue(s), c.to);
        EXPECT_EQ(Take(), c.heard);
        FrDestroy(s);
    }
}

TEST_F(CtlSliderTest, NewRangeKeepsThePositionAndValuesOutsideAreRefusedQuietly) {
    const CtlSliderRange range{0, 10};
    const HFrame s = Slider(&range);
    CtlSliderSetValue(s, 5);
    CtlSliderSetRange(s, 100, 120);
    EXPECT_EQ(CtlSliderGetValue(s), 110);
    CtlSliderSetRange(s, -50, -40);
    EXPECT_EQ(CtlSliderGetValue(s), -45);
    EXPECT_TRUE(Take().empty());
}

// 0 .. 10 over 208 x 16: the thumb is 8 wide and travels 200, 20 a value.
TEST_F(CtlSliderTest, DraggedThumbShowsTheNearestValueAndSnapsThereOnRelease) {
    const CtlSliderRange range{0, 10};
    const HFrame s = Slider(&range);
    CtlSliderSetValue(s, 3);  // thumb from x 60 to 68
    FrContentTick(0.0f);
    EXPECT_FLOAT_EQ(ThumbOffset().first, 60.0f);

    Mouse(s, kFrMsgMouseDown, 66, 8, 1);  // 2 right of the thumb's centre
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{6, 0}}));
    Mouse(s, kFrMsgMouseMove, 95, 8, 1);  // thumb centre at 93: position 0.445
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{7, 4}}));
    EXPECT_FLOAT_EQ(ThumbOffset().first, 80.0f) << "the thumb shows whole values only";
    Mouse(s, kFrMsgMouseMove, 180, 8, 1);  // position 0.87
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{7, 9}}));
    Mouse(s, kFrMsgMouseUp, 173, 8, 0);  // position 0.835
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{8, 8}}));
    EXPECT_EQ(CtlSliderGetValue(s), 8);
    EXPECT_FLOAT_EQ(ThumbOffset().first, 160.0f);

    // The position is exactly the value's: one key step is one value.
    Key(s, 28);
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{7, 9}}));
    // Past the end the drag holds at the maximum.
    Mouse(s, kFrMsgMouseDown, 184, 8, 1);
    Mouse(s, kFrMsgMouseMove, 500, 8, 1);
    Mouse(s, kFrMsgMouseUp, 500, 8, 0);
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{6, 0}, {7, 10}, {8, 10}}));
}

TEST_F(CtlSliderTest, VerticalThumbGrowsUpwardAndDragsAlongY) {
    const CtlSliderRange range{0, 4};
    const HFrame s = Slider(&range, kCtlSliderVertical, 8, 116);  // thumb 16 high, travels 100
    CtlSliderSetValue(s, 1);
    FrContentTick(0.0f);
    EXPECT_EQ(ThumbOffset(), (std::pair<float, float>{0.0f, 25.0f}));
    Mouse(s, kFrMsgMouseDown, 4, 33, 1);  // the thumb's centre
    Mouse(s, kFrMsgMouseMove, 4, 84, 1);  // position 0.76
    Mouse(s, kFrMsgMouseUp, 4, 84, 0);
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{6, 0}, {7, 3}, {8, 3}}));
    EXPECT_EQ(ThumbOffset(), (std::pair<float, float>{0.0f, 75.0f}));
}

TEST_F(CtlSliderTest, PressOnTheTrackPagesAtOnceThenAfterAQuarterSecondThenEveryRangeFraction) {
    const CtlSliderRange range{0, 10};
    const HFrame s = Slider(&range);
    Mouse(s, kFrMsgMouseDown, 200, 8, 1);  // target 0.98
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{6, 0}, {7, 1}}));
    FrTimerTick(0.125f);
    EXPECT_TRUE(Take().empty());
    FrTimerTick(0.125f);
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{7, 2}}));
    FrTimerTick(0.05f);
    EXPECT_TRUE(Take().empty()) << "repeats wait a tenth of a second over ten values";
    FrTimerTick(0.05f);
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{7, 3}}));
    for (int i = 0; i < 20; ++i)
        FrTimerTick(0.1f);
    std::vector<SliderHeard> want;
    for (int32_t v = 4; v <= 10; ++v)
        want.push_back({7, v});
    EXPECT_EQ(Take(), want) << "stops where a step no longer gets closer";

    // Moving the pointer while held moves the target back.
    Mouse(s, kFrMsgMouseDown, 70, 8, 1);  // target 0.33
    Mouse(s, kFrMsgMouseMove, 150, 8, 1);  // target 0.73
    for (int i = 0; i < 20; ++i)
        FrTimerTick(0.25f);
    Mouse(s, kFrMsgMouseUp, 150, 8, 0);
    EXPECT_EQ(Take(), (std::vector<SliderHeard>{{6, 0}, {7, 9}, {7, 8}, {7, 7}, {8, 7}}));
    FrTimerTick(1.0f);
    EXPECT_TRUE(Take().empty()) << "the release stops the paging";
}

TEST_F(CtlSliderTest, MeasuresFromTheMetricsAndTheRange) {
    struct Case {
        uint32_t style;
        CtlSliderRange range;
        bool skin;
        CtlSliderMetrics metrics;
        FrSize want;
    };
    const Case cases[] = {
        {0, {0, 100}, false, {}, {800, 16}},
        {kCtlSliderVertical, {0, 10}, false, {}, {8, 40}},
        {0, {-2, 2}, true, {6, 20, 10}, {40, 20}},
        {kCtlSliderVertical, {0, 4}, true, {30, 20, 10}, {30, 60}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.range.maximum - c.range.minimum));
        g_skinMetrics = c.skin;
        g_sliderMetrics = c.metrics;
        const HFrame s = Slider(&c.range, c.style);
        const FrSize got = Measured(s);
        EXPECT_FLOAT_EQ(got.w, c.want.w);
        EXPECT_FLOAT_EQ(got.h, c.want.h);
        FrDestroy(s);
    }
}

TEST_F(CtlSliderTest, AnswersItsMetricsItselfWithoutPassingThemOn) {
    const HFrame s = Create(parent, kA);
    FrPushProc(s, CtlSliderProc, 0);
    script.calls.clear();
    CtlSliderMetrics m{0, 0, 0};
    FrSendMsg(s, 73, 0, &m);
    EXPECT_EQ(m.trackThickness, 4.0f);
    EXPECT_EQ(m.thumbHeight, 16.0f);
    EXPECT_EQ(m.thumbWidth, 8.0f);
    EXPECT_TRUE(script.Of(73).empty());
}

// Without a range, or with a maximum not above the minimum, the slider
// holds the minimum and nothing moves it; no position or interval is
// divided by the empty range.
TEST_F(CtlSliderTest, EmptyRangeHoldsTheMinimumWithTheThumbAtTheStart) {
    const CtlSliderRange five{5, 5}, reversed{7, 3};
    for (const CtlSliderRange *range : {static_cast<const CtlSliderRange *>(nullptr), &five, &reversed}) {
        const int32_t minimum = range ? range->minimum : 0;
        SCOPED_TRACE(minimum);
        const HFrame s = Slider(range);
        EXPECT_EQ(CtlSliderGetValue(s), minimum);
        EXPECT_EQ(ThumbOffset(), (std::pair<float, float>{0.0f, 0.0f}));
        for (uint32_t key : {28u, 29u, 30u, 31u})
            Key(s, key);
        Mouse(s, kFrMsgMouseDown, 200, 8, 1);  // the track
        FrTimerTick(1.0f);
        Mouse(s, kFrMsgMouseUp, 200, 8, 0);
        Mouse(s, kFrMsgMouseDown, 4, 8, 1);  // the thumb
        Mouse(s, kFrMsgMouseMove, 150, 8, 1);
        Mouse(s, kFrMsgMouseUp, 150, 8, 0);
        EXPECT_EQ(Take(), (std::vector<SliderHeard>{{6, 0}, {8, minimum}, {6, 0}, {8, minimum}}));
        FrContentTick(0.0f);
        EXPECT_EQ(ThumbOffset(), (std::pair<float, float>{0.0f, 0.0f}));
        EXPECT_EQ(Measured(s).w, 0.0f);
        FrDestroy(s);
    }
}

}  // namespace
