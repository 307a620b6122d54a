// The skill progress control on the headless frame tree: its layouts as a
// table, the bar filling over the given time and reporting its end, the
// glows that end it, and the statistic control's values, tips and size.
#include <cmath>
#include <string>
#include <vector>

#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmSkApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_ctl_sk_progress_test {

constexpr uint32_t kSkill = 7;

SkillDef Row() {
    SkillDef d{};
    d.id = kSkill;
    d.type = 1;
    d.attribute = 51;
    d.title = 48;
    d.variant = 3422;
    d.nameId = 700;
    d.activation = 2.5f;
    d.recharge = 20;
    d.adrenaline = 50;
    d.sacrifice = 25;
    d.upkeepValue = 1;
    d.energyCode = 5;
    return d;
}

// The progress bar's value (its message 70).
uint32_t BarValue(HFrame bar) {
    uint32_t v = 0;
    FrSendMsg(bar, 70, 0, &v);
    return v;
}

std::u16string Words(TextString s) {
    return s ? std::u16string(s) : std::u16string();
}

class GmCtlSkProgress : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        ConstSupplySkillForTest(kSkill, Row());
        parent = MakeParent(UiHeardParentProc);
        g_uiHeard = &heard;
    }
    void TearDown() override {
        g_uiHeard = nullptr;
        if (parent)
            FrDestroy(parent);
        Frame();
        ConstClearTestRowsForTest();
        UiSkinTextFixture::TearDown();
    }
    HFrame parent = 0;
    std::vector<uint32_t> heard;
};

TEST_F(GmCtlSkProgress, LayoutIsWideFromARatioOfOnePointTwo) {
    const FrSize bar{50, 12};
    const struct {
        float w, h;
        uint32_t icon, below;
        float iconRect[4], barRect[4];
        uint32_t align;
        float offset[2];
    } kCases[] = {
        // Wide: the bar beside the icon, centred on the height.
        {120, 100, 1, 0, {0, 0, 100, 100}, {100, 44, 20, 12}, 10, {100, 44}},
        // Tall: the bar under the icon, or above the control with the flag.
        {119, 100, 1, 0, {0, 0, 100, 100}, {0, -12, 100, 12}, 10, {0, -12}},
        {60, 80, 1, 1, {0, 20, 60, 60}, {0, 80, 60, 12}, 3, {0, 72}},
        // No icon: a 0-wide column in the tall layout; the wide bar takes the width.
        {100, 100, 0, 0, {0, 100, 0, 0}, {0, 88, 0, 12}, 10, {0, -12}},
        {200, 10, 0, 0, {0, 10, 0, 0}, {0, 0, 200, 10}, 10, {0, -10}},
    };
    for (const auto &c : kCases) {
        const GmSkProgressLayout l = GmCtlSkProgressLayout(c.w, c.h, c.icon, c.below, bar);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(l.icon[i], c.iconRect[i]) << c.w << "x" << c.h << " icon " << i;
            EXPECT_FLOAT_EQ(l.bar[i], c.barRect[i]) << c.w << "x" << c.h << " bar " << i;
        }
        EXPECT_EQ(l.tipAlignment, c.align);
        EXPECT_FLOAT_EQ(l.tipOffset[0], c.offset[0]);
        EXPECT_FLOAT_EQ(l.tipOffset[1], c.offset[1]);
    }
}

TEST_F(GmCtlSkProgress, BarFillsOverTheTimeAndEndsWithGlows) {
    const HFrame p = Place(FrCreate(parent, 0, 2, GmCtlSkProgressProc, 0, nullptr), {100, 100}, {200, 40});
    ASSERT_TRUE(p);
    const HFrame icon = FrGetChild(p, 0), bar = FrGetChild(p, 4);
    ASSERT_TRUE(icon && bar);
    FrSendMsg(p, kGmSkProgressSkill, kSkill, nullptr);
    uint32_t skill = 0;
    FrSendMsg(p, kGmSkProgressGetSkill, 0, &skill);
    EXPECT_EQ(skill, kSkill);
    const float seconds = 2.5f;
    FrSendMsg(p, kGmSkProgressTime, UiWord<kGmSkProgressTime>(&seconds), nullptr);
    EXPECT_EQ(CtlMsg71Get(bar), 2500u);
    EXPECT_EQ(BarValue(bar), 0u);
    Frame(1000);
    const uint32_t oneSecond = BarValue(bar);
    EXPECT_GT(oneSecond, 800u);
    EXPECT_LT(oneSecond, 1200u);
    // Tenths of a second until the bar's end reaches the owner.
    const auto ended = [&] { return std::find(heard.begin(), heard.end(), 6u) != heard.end(); };
    for (int i = 0; i < 40 && !ended(); ++i)
        Frame(100);
    EXPECT_TRUE(ended()) << "the bar's end reaches the owner";
    EXPECT_EQ(BarValue(bar), 2500u);
    // The end: glow A over the icon; a second end replaces it.
    FrSendMsg(p, kGmSkProgressDone, 0, nullptr);
    const HFrame glow = FrGetChild(p, 1);
    ASSERT_TRUE(glow);
    FrSendMsg(p, kGmSkProgressDone, 0, nullptr);
    Frame();
    EXPECT_TRUE(FrGetChild(p, 1));
    FrSendMsg(p, kGmSkProgressCancel, 0, nullptr);
    EXPECT_TRUE(FrGetChild(p, 2) && FrGetChild(p, 3));
    // The full end sets the bar to one of one.
    FrSendMsg(p, kGmSkProgressDoneFull, 0, nullptr);
    EXPECT_EQ(CtlMsg71Get(bar), 1u);
    EXPECT_EQ(BarValue(bar), 1u);
}

TEST_F(GmCtlSkProgress, WithoutIconNoGlows) {
    const HFrame p =
        Place(FrCreate(parent, kGmSkProgressNoIcon, 2, GmCtlSkProgressProc, 0, nullptr), {100, 100}, {100, 100});
    ASSERT_TRUE(p);
    EXPECT_FALSE(FrGetChild(p, 0));
    for (uint32_t m : {kGmSkProgressDone, kGmSkProgressDoneFull, kGmSkProgressCancel})
        FrSendMsg(p, m, 0, nullptr);
    for (int32_t id = 1; id <= 3; ++id)
        EXPECT_FALSE(FrGetChild(p, id));
    EXPECT_FALSE(FrIsShown(FrGetChild(p, 4))) << "the bar's column is 0 wide";
}

TEST_F(GmCtlSkProgress, StatisticsShowTheirValuesAndTips) {
    const auto number = [](uint32_t n) { return TextEncodeIdParams(4, {{1, n}}); };
    const struct {
        uint32_t kind;
        uint32_t tip;
        TextString value;
    } kCases[] = {
        {1, 905, number(2)},  // 50 adrenaline: two strikes, not three
        {2, 906, TextEncodeIdParams(858, {{10, number(5)}})},
        {3, 907, number(uint32_t(*ConstSkillStatValue(5)))},
        {4, 73188, TextEncodeIdParams(858, {{10, number(25)}})},
        {5, 910, TextAppendIdParams(number(2), 8, {{7, u"\u00BD"}})},
        {6, 908, number(20)},
        {7, 909, TextEncodeIdParams(5, {{1, 1}})},
        {9, 3, number(1)},
        {0, 3, TextEncodeId(3)},
        {12, 3, TextEncodeId(3)},
    };
    for (const auto &c : kCases) {
        EXPECT_EQ(Words(GmCtlSkStatValueText(kSkill, c.kind)), Words(c.value)) << c.kind;
        EXPECT_EQ(Words(GmCtlSkStatTipText(kSkill, c.kind)), Words(TextEncodeIdParams(c.tip, {{10, c.value}})))
            << c.kind;
    }
    // The control: the icon and the value side by side, measured as one.
    const GmSkStatDesc desc{kSkill, 6};
    const HFrame s =
        Place(FrCreate(parent, 256, 3, GmCtlSkStatProc, reinterpret_cast<uintptr_t>(&desc), nullptr), {10, 10},
              {60, 20});
    ASSERT_TRUE(s);
    const HFrame image = FrGetChild(s, 0), text = FrGetChild(s, 1);
    ASSERT_TRUE(image && text);
    int32_t cell = -2;
    CtlImageListGetImage(image, nullptr, &cell);
    EXPECT_EQ(cell, 3);
    CArray<char16_t> raw;
    CtlTextGetRawText(text, &raw);
    EXPECT_EQ(std::u16string(raw.data), Words(number(20)));
    EXPECT_TRUE(FrHasTip(s));
    FrSize a{}, b{}, whole{};
    FrMeasureUnbounded(&a, image);
    FrMeasureUnbounded(&b, text);
    FrMeasureUnbounded(&whole, s);
    EXPECT_FLOAT_EQ(whole.w, a.w + b.w);
    EXPECT_FLOAT_EQ(whole.h, std::max(a.h, b.h));
}

}  // namespace gm_ctl_sk_progress_test
