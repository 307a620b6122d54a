// The edit's input-method windows in their default procs: the reading
// window's layout rules and the candidate window's numbered page, both
// reading their reports only inside the reported bytes.
#include <string>
#include <vector>

#include "EditTestSupport.h"

namespace {

// Strings one after another, each terminated.
std::vector<char16_t> Packed(const std::vector<std::u16string> &strings) {
    std::vector<char16_t> out;
    for (const std::u16string &s : strings) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    return out;
}

using CtlImeWindows = CtlEditTest;

TEST_F(CtlImeWindows, TheEditOpensTheDefaultWindowsAndTheReadingWindowFollowsItsRules) {
    const HFrame e = Edit(kCtlEditIme);
    const float h = FrGetFontHeight(e);
    std::vector<std::u16string> letters;
    for (char16_t c = u'a'; c < u'a' + 25; ++c)
        letters.push_back(std::u16string(1, c));
    const std::vector<char16_t> data = Packed(letters);
    const FrImeReadingMsg row{{1, 25, 0, 0}, data.data(), uint32_t(data.size() * 2)};
    Deliver(e, kFrMsgImeReading, &row);
    const HFrame reading = FrGetChild(e, 2);
    ASSERT_NE(reading, 0u);
    EXPECT_TRUE(FrHasProc(reading, CtlImeReadingProc));
    const FrInsets insets = FrGetInsets(reading);
    EXPECT_EQ((std::vector<float>{insets.left, insets.bottom, insets.right, insets.top}),
              (std::vector<float>{3, 2, 3, 2}));
    // Side by side: the first 20 strings with 3 units between them.
    float widths = 0.0f;
    for (int i = 0; i < 20; ++i)
        widths += Width(e, letters[i].c_str());
    auto measured = [&] {
        FrSize size{0, 0};
        FrMeasureUnbounded(&size, reading);
        return std::pair<float, float>(size.w - insets.left - insets.right, size.h - insets.bottom - insets.top);
    };
    EXPECT_FLOAT_EQ(measured().first, widths + 3.0f * 19);

    // A column of one string is as high as four lines and 6 more.
    const FrImeReadingMsg one{{0, 1, 0, 0}, data.data(), uint32_t(data.size() * 2)};
    Deliver(e, kFrMsgImeReading, &one);
    EXPECT_EQ(FrGetChild(e, 2), reading) << "the open window takes the new report";
    EXPECT_FLOAT_EQ(measured().second, 4.0f * h + 6.0f);
    EXPECT_FLOAT_EQ(measured().first, h) << "never narrower than a line is high";

    // A report cut inside its second string reads no further.
    const std::vector<char16_t> two = Packed({u"xy", u"wxyz"});
    const FrImeReadingMsg cut{{1, 2, 0, 0}, two.data(), 5 * 2};
    Deliver(e, kFrMsgImeReading, &cut);
    EXPECT_FLOAT_EQ(measured().first, Width(e, u"xy") + Width(e, u"wx") + 3.0f);

    Deliver(e, kFrMsgImeReadingEnd, nullptr);
    EXPECT_FALSE(FrIsValid(reading));
}

TEST_F(CtlImeWindows, TheCandidateWindowNumbersItsPageAndTheTenthIsZero) {
    const HFrame e = Edit(kCtlEditIme);
    std::vector<std::u16string> page;
    for (int i = 0; i < 10; ++i)
        page.push_back(u"c" + std::u16string(1, char16_t(u'A' + i)));
    const std::vector<char16_t> data = Packed(page);
    // A column: first number 1, ten on a page of ten.
    const FrImeCandidateMsg opened{
        {1, 30, 1, 0, 0, 10, 10, uint32_t(data.size() * 2)}, data.data(), uint32_t(data.size() * 2)};
    Deliver(e, kFrMsgImeCandidates, &opened);
    EXPECT_EQ(FrGetChild(e, 1), 0u) << "a change opens nothing";
    Deliver(e, kFrMsgImeCandidatesOpened, &opened);
    const HFrame list = FrGetChild(e, 1);
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(FrHasProc(list, CtlImeCandProc));
    FrSize size{0, 0};
    FrMeasureUnbounded(&size, list);
    float widest = 0.0f;
    for (int i = 0; i < 10; ++i) {
        const std::u16string item = std::u16string(1, char16_t(u'0' + (i + 1) % 10)) + u" " + page[i];
        widest = std::max(widest, Width(e, item.c_str()));
    }
    EXPECT_FLOAT_EQ(size.w, std::max(widest, 60.0f));
    EXPECT_FLOAT_EQ(size.h, 10.0f * FrGetFontHeight(e));
    FrPushProc(list, kAbove, 0);
    DrawnText(list, 1u << 6);  // the backdrop's layer only in a real pass
    ASSERT_EQ(drawnAll.size(), 10u);
    EXPECT_EQ(drawnAll[0], u"1 cA");
    EXPECT_EQ(drawnAll[9], u"0 cJ");

    // Seven candidates on a page of nine, in a row from number 4.
    const std::vector<char16_t> seven = Packed({u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
    const FrImeCandidateMsg row{
        {0, 30, 4, 0, 0, 9, 7, uint32_t(seven.size() * 2)}, seven.data(), uint32_t(seven.size() * 2)};
    Deliver(e, kFrMsgImeCandidates, &row);
    DrawnText(list, 1u << 6);  // the backdrop's layer only in a real pass
    EXPECT_EQ(drawnAll, (std::vector<std::u16string>{u"4 a", u"5 b", u"6 c", u"7 d", u"8 e", u"9 f", u"0 g"}));

    Deliver(e, kFrMsgImeCandidatesClosed, nullptr);
    EXPECT_FALSE(FrIsValid(list));
}

}  // namespace
