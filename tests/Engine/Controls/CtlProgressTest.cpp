// Progress bar: the rate animation in whole steps on the tick and its one
// notification, the setters (percent of a maximum in 64 bits), the number
// and label texts, and the bar drawing of wide and tall bars.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Text/TextApi.h"
#include "CtlTestProcs.h"

namespace {


// Drives real progress bars with setters and broadcast ticks, then compares what they store,
// report and draw with tables of cases. SetUp must have made the property context, the font and
// the parent before a test creates its bar. A scripted hook watches two places: the parent, for
// the bar's notifications, and a proc pushed above the bar, for the record it passes at each draw.
// Drawing happens on request, when a test invalidates a layer and runs a content tick, so the
// hook's results describe the latest such draw.
class CtlProgressBar : public FrFixture {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();
        const FrCellSize line{16, 16};
        FrFontDefine(0, 0, 0, 0, &line, 0, nullptr, nullptr);
        parent = Create(0, kParent);
        const FrPoint at{0, 0};
        const FrSize size{800, 600};
        FrSetRect(parent, &at, &size);
        // The hook just watches: it returns no answer for any message. Records arrive as pointers
        // cast to integers, so each branch checks the proc and the message id before casting.
        script.on = [this](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (proc == 1 && msg->id == kFrMsgNotifyChild) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
                if (n->code >= 6)  // the frame system's own codes are below
                    notified.push_back(n->code);
            }
            if (proc == 2 && msg->id == 78) {
                const auto *r = reinterpret_cast<const CtlProgressBarDraw *>(value);
                // Copied into an owned string so that the test can read it after the draw, with a
                // null pointer kept apart from an empty text.
                drawnText = r->text ? std::optional<std::u16string>(r->text) : std::nullopt;
                drawnValue = r->value;
            }
            return std::nullopt;
        };
    }
    // The frames go down while the property context is still current, and the current pointer is
    // cleared before the context it names is destroyed.
    void TearDown() override {
        FrFixture::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // The proc pushed above the control lets the hook see its draw record, and the layout run
    // applies the size before anything is drawn.
    HFrame Bar(uint32_t style, float w = 200, float h = 20) {
        const HFrame f = Create(parent, CtlProgressProc, style);
        FrPushProc(f, kAbove, 0);
        const FrPoint at{10, 10};
        const FrSize size{w, h};
        FrSetRect(f, &at, &size);
        FrLayoutRun();
        return f;
    }
    // Redraws one layer and returns its models; layer 6 makes the mask 64. The tick passes zero
    // seconds. A frame with too few layers gives an empty list instead of a read past the end. The
    // redraw also refreshes drawnText and drawnValue.
    static std::vector<HGrModel> Layer(HFrame frame, uint32_t layer) {
        FrInvalidateLayers(frame, 1u << layer);
        FrContentTick(0.0f);
        std::vector<HGrModel> out;
        const FrContentPart *c = &FrLookup(frame)->content;
        if (c->layers.count > layer)
            out.assign(c->layers.data[layer].models, c->layers.data[layer].models + c->layers.data[layer].count);
        return out;
    }
    static uint32_t Value(HFrame f) {
        // A start value no test expects, so a message nobody answers fails the comparison instead
        // of passing for 0.
        uint32_t v = 0xDEADu;
        FrSendMsg(f, 70, 0, &v);
        return v;
    }
    static void TickAll(float seconds) {
        const FrTickMsg tick{seconds, seconds};
        FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&tick), nullptr);
    }

    CPropContext *context = nullptr;
    HFrame parent = 0;
    std::vector<uint32_t> notified;
    std::optional<std::u16string> drawnText;
    uint32_t drawnValue = 0;
};

// Fractions of a unit are carried from tick to tick: rate 2 at 0.25 seconds adds 0.5, so the value
// moves on every second tick and reaches 4 at tick 8. Downward the fraction is no step either: 3 -
// 0.5 still reads 3 after the first tick.
TEST_F(CtlProgressBar, RateMovesTheValueInWholeStepsAndNotifiesOnceWhenItStops) {
    struct Case {
        const char *name;
        float rate;
        uint32_t value, maximum;
        float tick;
        std::vector<uint32_t> values;  // after each tick
        // The value lists run on past this tick or end at it, and the count must then stay at one.
        size_t stopsAfter;             // ticks until the notification
    };
    const Case cases[] = {
        {"rate 2 counts up two units a second", 2.0f, 0, 4, 0.25f, {0, 1, 1, 2, 2, 3, 3, 4, 4, 4}, 8},
        {"a negative rate counts down to 0", -2.0f, 3, 4, 0.25f, {3, 2, 2, 1, 1, 0, 0, 0}, 6},
        {"a long tick stops at the maximum", 3.0f, 1, 5, 10.0f, {5, 5}, 1},
        {"a long tick stops at 0", -0.5f, 9, 10, 100.0f, {0, 0}, 1},
        {"a value past the maximum stops at once", 1.0f, 7, 5, 1.0f, {7, 7}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notified.clear();
        const HFrame f = Bar(0);
        CtlMsg74Set(f, c.maximum);
        CtlMsg72Set(f, c.value);
        CtlProgressSetRate(f, c.rate);
        for (size_t i = 0; i < c.values.size(); ++i) {
            TickAll(c.tick);
            EXPECT_EQ(Value(f), c.values[i]) << "after tick " << i + 1;
            EXPECT_EQ(notified.size(), i + 1 >= c.stopsAfter ? 1u : 0u) << "after tick " << i + 1;
        }
        EXPECT_EQ(notified, std::vector<uint32_t>(1, 6u));
        // Stopped: a new value stays put through further ticks.
        CtlMsg72Set(f, 2);
        TickAll(5.0f);
        EXPECT_EQ(Value(f), 2u);
        // Ticks are broadcast, so a bar left alive would go on receiving them in the next case.
        FrDestroy(f);
    }
}

TEST_F(CtlProgressBar, SettersReadBackAndPercentIsTakenOfTheMaximumIn64Bits) {
    const HFrame f = Bar(0);
    EXPECT_EQ(Value(f), 0u);
    EXPECT_EQ(CtlMsg71Get(f), 100u);
    CtlMsg74Set(f, 3);
    // 3 x 50 / 100 is 1.5, and the fraction is cut off.
    CtlMsg75Set(f, 50);
    EXPECT_EQ(Value(f), 1u) << "50 percent of 3";
    CtlMsg74Set(f, 4000000000u);
    // The product is 400000000000; cut to 32 bits it would be 568041472 and the value would read
    // 5680414.
    CtlMsg75Set(f, 100);
    EXPECT_EQ(Value(f), 4000000000u) << "percent x maximum does not wrap";
    CtlMsg74Set(f, 0);
    CtlMsg75Set(f, 80);
    EXPECT_EQ(Value(f), 0u);
    EXPECT_EQ(CtlMsg71Get(f), 0u);
    FrDestroy(f);
}

// The percentage is cut, not rounded: 1 x 100 / 3 gives 33. For 3000000000 of 4000000000 a product
// wrapped to 32 bits would be 3647256576 and show 0%.
TEST_F(CtlProgressBar, NumberStylesFormatTheirTextAtEachDraw) {
    struct Case {
        uint32_t style, value, maximum;
        const char16_t *text;  // null: no text
    };
    const Case cases[] = {
        {kCtlProgressPercent, 1, 3, u"33%"},
        {kCtlProgressPercent, 3, 3, u"100%"},
        {kCtlProgressPercent, 5, 0, u"0%"},                     // no maximum: nothing done
        {kCtlProgressPercent, 3000000000u, 4000000000u, u"75%"},  // value x 100 in 64 bits
        {kCtlProgressCount, 7, 9, u"7 / 9"},
        {kCtlProgressCount, 0, 0, u"0 / 0"},
        {0, 7, 9, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.value) + "/" + std::to_string(c.maximum));
        const HFrame f = Bar(c.style);
        CtlMsg74Set(f, c.maximum);
        CtlMsg72Set(f, c.value);
        // Cleared before the draw, so a text left from the previous case cannot satisfy the check.
        drawnText.reset();
        Layer(f, 6);
        // This must stop the test on a mismatch, because the comparison below dereferences the
        // optional.
        ASSERT_EQ(drawnText.has_value(), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(*drawnText, c.text);
        }
        EXPECT_EQ(drawnValue, c.value);
        EXPECT_EQ(Layer(f, 6).empty(), c.text == nullptr) << "the text is drawn on layer 6";
        FrDestroy(f);
    }
}

TEST_F(CtlProgressBar, LabelIsDecodedClearedAndALateAnswerDropped) {
    const HFrame f = Bar(0);
    // Held in a local for the whole test, so the pointer given to the bar stays good when the
    // language change asks again.
    const std::u16string encoded = TextEncodeId(2050);
    CtlMsg76Set(f, reinterpret_cast<uintptr_t>(encoded.c_str()));
    drawnText.reset();
    Layer(f, 6);
    EXPECT_FALSE(drawnText) << "nothing shown before the text system answers";
    const FrTextDecodedMsg decoded{0, u"Loading"};
    // The answer is handed straight to the bar, which fixes the moment it arrives between two
    // draws.
    FrSendInternal(&FrLookup(f)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&decoded), nullptr);
    Layer(f, 6);
    ASSERT_TRUE(drawnText);
    EXPECT_EQ(*drawnText, u"Loading");
    // A language change asks again.
    const FrLanguageMsg language{2, 0};
    FrBroadcast(kFrMsgLanguage, reinterpret_cast<uintptr_t>(&language), nullptr);
    drawnText.reset();
    Layer(f, 6);
    EXPECT_NE(drawnText.value_or(u""), u"Loading") << "the text system's new answer replaced the text";
    FrTextDecodeResetForTest();
    // Zero clears the label; the same answer is then delivered once more, as if it had been on its
    // way.
    CtlMsg76Set(f, 0);
    FrSendInternal(&FrLookup(f)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&decoded), nullptr);
    drawnText.reset();
    Layer(f, 6);
    EXPECT_FALSE(drawnText) << "a cleared label stays clear";
    FrDestroy(f);
}

struct Box {
    float x0, y0, x1, y1;
};
Box Bounds(const std::vector<FrProbeVertex> &v, const GrTransform &t) {
    // The box starts inside out, so the first vertex sets all four sides. With no vertices it
    // stays so and matches no expected box.
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const FrProbeVertex &p : v) {
        // Column 3 holds the translation. The z term is left out, so depth has no part in the
        // bounds.
        const float x = t.m[0][0] * p.x + t.m[0][1] * p.y + t.m[0][3];
        const float y = t.m[1][0] * p.x + t.m[1][1] * p.y + t.m[1][3];
        b = {std::fmin(b.x0, x), std::fmin(b.y0, y), std::fmax(b.x1, x), std::fmax(b.y1, y)};
    }
    return b;
}

// A quarter of 200 units is 50, measured from the left or from the bottom. A value of 9 out of 4
// stops at the full 200, and a maximum of 0 gives a bar of no width.
TEST_F(CtlProgressBar, BarFillsItsFractionAlongTheLongSide) {
    struct Case {
        const char *name;
        float w, h;
        uint32_t value, maximum;
        Box filled;  // in the frame's own coordinates
        bool text;
    };
    const Case cases[] = {
        {"wide, a quarter", 200, 20, 1, 4, {0, 0, 50, 20}, true},
        {"wide, past the maximum", 200, 20, 9, 4, {0, 0, 200, 20}, true},
        {"wide, no maximum", 200, 20, 3, 0, {0, 0, 0, 20}, true},
        {"tall, a quarter from the bottom", 20, 200, 1, 4, {0, 0, 20, 50}, false},
        {"wide but lower than the font", 200, 10, 2, 4, {0, 0, 100, 10}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HFrame f = Bar(kCtlProgressPercent, c.w, c.h);
        CtlMsg74Set(f, c.maximum);
        CtlMsg72Set(f, c.value);
        const std::vector<HGrModel> bar = Layer(f, 4);
        ASSERT_EQ(bar.size(), 1u);
        // Vertices are in the model's own space, so its transform is loaded first and then copied
        // from the top of the stack.
        GrModelLoadTransform(bar[0], 0);
        const GrTransform t = *GrTransGetTop(GR_TRANS_MODEL);
        const Box b = Bounds(FrModelVertices(bar[0]), t);
        EXPECT_FLOAT_EQ(b.x0, c.filled.x0);
        EXPECT_FLOAT_EQ(b.y0, c.filled.y0);
        EXPECT_FLOAT_EQ(b.x1, c.filled.x1);
        EXPECT_FLOAT_EQ(b.y1, c.filled.y1);
        EXPECT_EQ(!Layer(f, 6).empty(), c.text);
        FrDestroy(f);
    }
}

TEST_F(CtlProgressBar, MeasuresTheWidthGivenAndOneAndAHalfLinesAndLetsThePointerThrough) {
    const HFrame f = Bar(0);
    // Both fields start at -1, so a measure that leaves one unwritten shows up.
    FrSize out{-1, -1};
    const FrSize available{300, 90};
    FrMeasure(&out, f, &available);
    EXPECT_EQ(out.w, 300.0f);
    EXPECT_EQ(out.h, 1.5f * FrGetFontHeight(f));
    // Without this a font height of 0 would let the line above pass with an empty bar.
    EXPECT_GT(out.h, 0.0f);
    EXPECT_EQ(FrLookup(f)->mouse.flags, 0u);
    FrDestroy(f);
}

}  // namespace
