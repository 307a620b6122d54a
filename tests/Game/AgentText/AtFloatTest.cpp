// Floating texts and numbers: the three curve sets against a python model
// at random times; the glyphs and quads of 0, -7, 123456, the smallest
// 32-bit number and random ones against the model; the model scale at the
// camera and far away; two texts at one agent (the side toggle and the
// 4-unit margin); a profile-1 text fading in over 12.5 units; a number
// living its 1.25 s.
#include <climits>
#include <sstream>
#include <string>

#include "Engine/Gr/GrTrans.h"
#include "Game/AgentText/AtFixture.h"
#include "Text/TextApi.h"

namespace at_float_test {

std::vector<std::string> ModelLines() {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/AgentText/at_float_model.py"));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class AtFloatTest : public AtFixture {
protected:
    void SetUp() override {
        AtFixture::SetUp();
        if (HasFatalFailure())
            return;
        Camera({0, 0, 0});
        world.agents[12] = AtFakeAgent{{0, 0, 400}, 100, 0};
        TextWords words{};
        TextArrayEncodeId(&words, 1);
        text = TextArrayAppendLiteral(&words, u"Critical");
        ArrayDestroy(&words);
    }
    HFrame Text(uintptr_t mode) {
        const uintptr_t r[6] = {12, 0, reinterpret_cast<uintptr_t>(text.c_str()), 0xFFFFFFFFu, 0, mode};
        return FrCreate(view, 0, 0x1000000 + 12, AtFloatProc, reinterpret_cast<uintptr_t>(r), nullptr);
    }
    HFrame Number(int32_t number) {
        const uintptr_t r[10] = {12, 0, 0, 0, 0, 0, 0, 0, 0, uint32_t(number)};
        return FrCreate(view, 0, 0x1000000 + 12, AtModelNumberProc, reinterpret_cast<uintptr_t>(r), nullptr);
    }
    static void Update(float seconds) {
        const FrUpdateMsg u{seconds, seconds, 0};
        FrBroadcast(kFrMsgUpdate, reinterpret_cast<uintptr_t>(&u), nullptr);
    }
    std::u16string text;
};

TEST_F(AtFloatTest, CurvesAndNumbersMatchTheModel) {
    size_t curves = 0, numbers = 0;
    for (const std::string &line : ModelLines()) {
        std::istringstream in(line);
        std::string head;
        in >> head;
        if (head == "C") {
            uint32_t set = 0, which = 0;
            float t = 0, want = 0;
            in >> set >> which >> t >> want;
            EXPECT_NEAR(AtCurveEval(AtModelFloatCurve(set, which), t), want, 1e-6) << line;
            ++curves;
        } else if (head == "N") {
            int64_t number = 0;
            uint32_t n = 0;
            in >> number >> n;
            const AtNumberGlyphs g = AtModelNumberGlyphs(int32_t(number));
            ASSERT_EQ(g.count, n) << line;
            for (uint32_t k = 0; k < n; ++k) {
                uint32_t want = 0;
                in >> want;
                EXPECT_EQ(g.glyph[k], want) << "glyph " << k << ": " << line;
            }
            float v[24][5];
            uint16_t idx[36];
            AtModelNumberQuads(g, v, idx);
            for (uint32_t i = 0; i < 4 * n; ++i) {
                float x, y, u, t;
                in >> x >> y >> u >> t;
                EXPECT_EQ(v[i][0], x) << i << ": " << line;
                EXPECT_EQ(v[i][1], y) << i << ": " << line;
                EXPECT_EQ(v[i][3], u) << i << ": " << line;
                EXPECT_EQ(v[i][4], t) << i << ": " << line;
            }
            for (uint32_t k = 0; k < n; ++k) {
                const uint16_t b = uint16_t(4 * k);
                const std::vector<uint16_t> want = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2),
                                                    uint16_t(b + 1), uint16_t(b + 3)};
                EXPECT_EQ(std::vector<uint16_t>(idx + 6 * k, idx + 6 * k + 6), want);
            }
            ++numbers;
        }
    }
    EXPECT_GT(curves, 500u);
    EXPECT_GT(numbers, 40u);
    for (uint32_t s = 0; s < 3; ++s)
        EXPECT_EQ(AtModelFloatDuration(s), 1.25f) << s;
}

TEST_F(AtFloatTest, ModelScaleAtTheCameraAndFarAway) {
    EXPECT_NEAR(AtModelFloatScale(1, 0, 1, 0), 0.77f, 1e-6);
    EXPECT_NEAR(AtModelFloatScale(1, 50, 0, 0), 1.1f, 1e-6);
    EXPECT_EQ(AtModelFloatScale(1, 0, 1, 1e9f), 0.5f);
    // A larger font scale shrinks it, never below 0.5; a smaller one does
    // not grow it.
    EXPECT_NEAR(AtModelFloatScale(1.25f, 100, 0, 0), 0.8f * 1.5f, 1e-6);
    EXPECT_EQ(AtModelFloatScale(2, 0, 1, 0), 0.5f);
    EXPECT_NEAR(AtModelFloatScale(0.5f, 0, 1, 0), 0.77f, 1e-6);
}

TEST_F(AtFloatTest, TwoTextsAtOneAgentStandApart) {
    AtM().sideToggle = 0;
    const HFrame a = Text(1);
    ASSERT_TRUE(FramesUntil([&] {
        FrSize s{};
        FrMeasureUnbounded(&s, a);
        return s.w > 0;
    }));
    // Placed again now that its text has a size.
    AtBaseOf(a)->UpdatePosition();
    const HFrame b = Text(1);
    const AtBase *first = AtBaseOf(a), *second = AtBaseOf(b);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->offset.x, 0.0f);
    // The toggle flipped twice: the second went right (side 0), by the
    // first's right minus its own left, then 4 more.
    EXPECT_EQ(AtM().sideToggle, 0u);
    EXPECT_FLOAT_EQ(second->box.left, first->box.right);
    EXPECT_FLOAT_EQ(second->offset.x, first->box.right - first->box.left + 4);
    // The next one flips the toggle again and goes left of both.
    const HFrame c = Text(1);
    EXPECT_EQ(AtM().sideToggle, 1u);
    EXPECT_LT(AtBaseOf(c)->box.right, first->box.right);
    FrDestroy(c);
    FrDestroy(a);
    FrDestroy(b);
}

TEST_F(AtFloatTest, AProfileOneTextFadesInOverAQuarterOfItsTravel) {
    const HFrame f = Text(0);
    const AtBase *o = AtBaseOf(f);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->offset.y, -15.0f);
    // 25 units a second: 12.5 units (a quarter of 50) take 0.5 s.
    struct Row {
        float seconds;
        uint32_t alpha;
    };
    float t = 0;
    for (const Row &r : {Row{0.1f, 51}, Row{0.2f, 102}, Row{0.5f, 255}, Row{1.5f, 255}, Row{1.8f, 102}}) {
        Update(r.seconds - t);
        t = r.seconds;
        ASSERT_TRUE(FrIsValid(f));
        EXPECT_NEAR(double(AtFloatColour(f) >> 24), double(r.alpha), 1.0) << r.seconds;
        EXPECT_EQ(AtFloatColour(f) & 0xFFFFFFu, 0xFFFFFFu);
    }
    // 2 s to travel 50 units.
    Update(0.25f);
    EXPECT_FALSE(FrIsValid(f));
}

TEST_F(AtFloatTest, ANumberLivesItsCurveSet) {
    const HFrame f = Number(-2147483647 - 1);
    const AtBase *o = AtBaseOf(f);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->value, INT_MIN);
    EXPECT_TRUE(o->flags & kAtThreeQuarters);
    float t = 0;
    while (t < 1.2f) {
        Update(0.05f);
        t += 0.05f;
        ASSERT_TRUE(FrIsValid(f)) << t;
    }
    Update(0.1f);
    EXPECT_FALSE(FrIsValid(f));
}

TEST_F(AtFloatTest, AMalformedTextFromTheServerFloatsEmpty) {
    const std::u16string bad = u"\x0003\x0003";
    ASSERT_FALSE(TextIsEncoded(bad.c_str()));
    const uintptr_t r[6] = {12, 0, reinterpret_cast<uintptr_t>(bad.c_str()), 0xFFFFFFFFu, 0, 1};
    const HFrame f = FrCreate(view, 0, 0x1000000 + 12, AtFloatProc, reinterpret_cast<uintptr_t>(r), nullptr);
    ASSERT_TRUE(FrIsValid(f));
    for (int i = 0; i < 10; ++i)
        Frame();
    Update(1.3f);
    EXPECT_FALSE(FrIsValid(f));
}

TEST_F(AtFloatTest, AModelTextFloatsItsDecodedTextAndAnEmptyOneGoes) {
    const uintptr_t r[10] = {12, 0, reinterpret_cast<uintptr_t>(text.c_str()), 0xFFFF0000u, 0, 0, 0, 0, 0, 0};
    const HFrame f = FrCreate(view, 0, 0x1000000 + 12, AtModelTextProc, reinterpret_cast<uintptr_t>(r), nullptr);
    // Active once its text is decoded: the model's size is the text's.
    ASSERT_TRUE(FramesUntil([&] {
        FrSize s{};
        FrMeasureUnbounded(&s, f);
        return s.w > 0;
    }));
    EXPECT_TRUE(AtBaseOf(f)->flags & kAtThreeQuarters);
    for (int i = 0; i < 20; ++i)
        Update(0.05f);
    EXPECT_TRUE(FrIsValid(f));
    for (int i = 0; i < 6; ++i)
        Update(0.05f);
    EXPECT_FALSE(FrIsValid(f));

    // A text that decodes to nothing: no model, the frame goes by itself.
    const std::u16string empty(TextEncodeId(1));
    const uintptr_t e[10] = {12, 0, reinterpret_cast<uintptr_t>(empty.c_str()), 0xFFFF0000u, 0, 0, 0, 0, 0, 0};
    const HFrame g = FrCreate(view, 0, 0x1000000 + 12, AtModelTextProc, reinterpret_cast<uintptr_t>(e), nullptr);
    ASSERT_TRUE(FramesUntil([&] {
        Update(0.016f);
        return !FrIsValid(g);
    }));
}

}  // namespace at_float_test
