// The credits window on the product skins: names split as the tokenizer
// splits them, a lone two-column name centred, names left over from a
// longer text removed; the browser's chapters; the rolling window ending
// once its list has travelled its own height and the window's at 16 units
// a second, on injected ticks.
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/View/GmViewApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_credits_test {

constexpr uint32_t kNone = 100298;

std::u16string RawOf(HFrame text) {
    CArray<char16_t> raw;
    if (text)
        CtlTextGetRawText(text, &raw);
    return raw.Count() ? std::u16string(raw.data) : std::u16string();
}

class GmCredits : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
    }
    void TearDown() override {
        for (HFrame f : made)
            FrDestroy(f);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    CPropContext *context = nullptr;
    // A category row of the record (a stand-in whose text ids no text file
    // holds, so that only the names the test hands it show).
    HFrame Category(const CreditsEntry &def) {
        const HFrame row = FrCreate(0, 0, 40, CreditsCategoryProc, reinterpret_cast<uintptr_t>(&def), nullptr);
        made.push_back(row);
        Place(row, {0, 0}, {400, 300});
        return row;
    }
    // The names shown from id on, in id order, up to the first gap.
    static std::vector<std::u16string> Names(HFrame row, uint32_t id) {
        std::vector<std::u16string> out;
        for (HFrame c; (c = FrGetChild(row, int32_t(id))) != 0; ++id)
            out.push_back(RawOf(c));
        return out;
    }
    std::vector<HFrame> made;
};

using NameList = std::vector<std::u16string>;

TEST_F(GmCredits, NamesSplitAtSemicolonsWithQuotedNamesKeptWhole) {
    static constexpr CreditsEntry kBoth{2, kNone, kNone, 900001, 900002};
    const HFrame row = Category(kBoth);
    struct Case {
        const char16_t *text;
        NameList names;
    };
    const Case cases[] = {
        {u"Ann;Bo;Cy", {u"Ann", u"Bo", u"Cy"}},
        {u";;Ann;;Bo;", {u"Ann", u"Bo"}},                      // empty names skipped
        {u"\"Smith; Jones\";Cy", {u"Smith; Jones", u"Cy"}},    // a quoted name keeps its separator
        {u"\"\";Ann", {u"Ann"}},                               // an empty quoted name shows nothing
        {u"Ann \"B\" Cy;Dee", {u"Ann \"B\" Cy", u"Dee"}},      // quotes inside a name stay
        {u"", {}},
    };
    for (const Case &c : cases) {
        CreditsSetNames(row, c.text, kCreditsFirstOneColumn, kCreditsEndOneColumn);
        EXPECT_EQ(Names(row, kCreditsFirstOneColumn), c.names) << std::string(c.text, c.text + StrLenW(c.text));
    }
}

TEST_F(GmCredits, ALoneTwoColumnNameIsCentredAndSurplusNamesGo) {
    static constexpr CreditsEntry kTwoOnly{2, kNone, kNone, kNone, 900002};
    const HFrame row = Category(kTwoOnly);
    CreditsSetNames(row, u"Solo", kCreditsFirstTwoColumns, kCreditsEndTwoColumns);
    EXPECT_EQ(Names(row, kCreditsFirstOneColumn), NameList{u"Solo"}) << "centred in the one-column area";
    EXPECT_FALSE(FrGetChild(row, int32_t(kCreditsFirstTwoColumns)));

    CreditsSetNames(row, u"Ann;Bo;Cy", kCreditsFirstTwoColumns, kCreditsEndTwoColumns);
    EXPECT_EQ(Names(row, kCreditsFirstTwoColumns), (NameList{u"Ann", u"Bo", u"Cy"}));
    // After a change of language, a shorter text.
    CreditsSetNames(row, u"Ann", kCreditsFirstTwoColumns, kCreditsEndTwoColumns);
    EXPECT_EQ(Names(row, kCreditsFirstTwoColumns), NameList{}) << "a lone name goes to the centre again";
    EXPECT_EQ(Names(row, kCreditsFirstOneColumn), NameList{u"Ann"});
    CreditsSetNames(row, u"Ann;Bo", kCreditsFirstTwoColumns, kCreditsEndTwoColumns);
    EXPECT_EQ(Names(row, kCreditsFirstTwoColumns), (NameList{u"Ann", u"Bo"}));
    EXPECT_FALSE(FrGetChild(row, int32_t(kCreditsFirstOneColumn))) << "the centred name is gone";

    static constexpr CreditsEntry kBoth{2, kNone, kNone, 900001, 900002};
    const HFrame both = Category(kBoth);
    CreditsSetNames(both, u"Solo", kCreditsFirstTwoColumns, kCreditsEndTwoColumns);
    EXPECT_EQ(Names(both, kCreditsFirstTwoColumns), NameList{u"Solo"}) << "beside a one-column list it stays left";
    Frame();
    FrSize left{}, right{};
    CreditsSetNames(both, u"Ann;Bo", kCreditsFirstTwoColumns, kCreditsEndTwoColumns);
    Frame();
    FrPoint a{}, b{};
    FrGetRects(FrGetChild(both, int32_t(kCreditsFirstTwoColumns)), &a, &left, nullptr, nullptr);
    FrGetRects(FrGetChild(both, int32_t(kCreditsFirstTwoColumns + 1)), &b, &right, nullptr, nullptr);
    EXPECT_LE(a.x + left.w, 200.5f) << "odd ids in the left half";
    EXPECT_GE(b.x, 199.5f) << "even ids in the right half";
}

TEST_F(GmCredits, TheBrowserShowsTheChosenChapterRowsByTableIndex) {
    const HFrame window = FrCreate(0, 0x1000, 41, CreditsProc, 0, nullptr);
    made.push_back(window);
    Place(window, {0, 0}, {300, 300});
    FrSendMsg(window, kCreditsMsgChapter, 5, nullptr);
    Frame();
    const HFrame list = CtlViewGetContent(FrGetChild(window, 0));
    ASSERT_TRUE(list);
    uint32_t firstRow = 0;
    CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, nullptr, &firstRow);
    EXPECT_EQ(firstRow, 0u) << "chapter 5 has no credits";
    FrSendMsg(window, kCreditsMsgChapter, 3, nullptr);
    uint32_t position = 0, first = 0, count = 0;
    while (ConstCreditsNext(3, &position)) {
        if (!first)
            first = position;
        ++count;
    }
    ASSERT_GT(count, 0u);
    EXPECT_TRUE(FrGetChild(list, int32_t(first)));
    EXPECT_TRUE(FrGetChild(list, int32_t(first + count - 1)));
    EXPECT_FALSE(FrGetChild(list, int32_t(first - 1))) << "chapter 2's last row is gone";
    EXPECT_FALSE(FrGetChild(list, int32_t(first + count)));
}

TEST_F(GmCredits, TheRollingWindowEndsAfterItsListAndItsOwnHeightHavePassed) {
    // Until the first injected tick the window's own ticks move it by the
    // real time its first frames take, however long a loaded host makes it.
    const uint32_t created = TimeGetMs();
    const HFrame window = FrCreate(0, 0x80, 42, CreditsProc, 0, nullptr);
    made.push_back(window);
    Place(window, {0, 0}, {400, 300});
    FrSendMsg(window, kCreditsMsgChapter, 2, nullptr);
    Frame();
    const HFrame list = FrGetChild(window, 0);
    ASSERT_TRUE(list);
    FrSize size{};
    FrPoint at{};
    FrGetRects(list, &at, &size, nullptr, nullptr);
    ASSERT_GT(size.h, 0.0f);
    const float realRise = float(TimeGetMs() - created) * 0.016f;
    EXPECT_GE(at.y, -size.h - 1.0f) << "the list starts below the window";
    EXPECT_LE(at.y, -size.h + realRise + 1.0f) << "and rises only as real time passed";
    // From here only the injected clock moves the window.
    const uint32_t t0 = TimeGetMs() + 1000;
    CreditsTick(window, t0);
    // The first step covers the second ahead plus however long the frames
    // above took on the real clock; read where it left the list.
    Frame();
    FrGetRects(list, &at, nullptr, nullptr, nullptr);
    const float travelled = at.y + size.h;
    ASSERT_GE(travelled, float(1000) * 0.016f - 0.01f);
    FrSize shown{};
    FrGetRects(window, nullptr, &shown, nullptr, nullptr);  // style 0x80 fills its parent
    const uint32_t endMs = uint32_t((size.h + shown.h - travelled) / 0.016f);
    CreditsTick(window, t0 + endMs / 2);
    Frame();  // the frame's own ticks read a clock behind the injected one: they move nothing
    FrGetRects(list, &at, nullptr, nullptr, nullptr);
    EXPECT_NEAR(at.y, -size.h + travelled + float(endMs / 2) * 0.016f, 1.0f) << "16 units a second";
    CreditsTick(window, t0 + endMs - 20);
    EXPECT_TRUE(FrGetChild(0, 42)) << "still rolling just before the end";
    CreditsTick(window, t0 + endMs + 20);
    EXPECT_FALSE(FrGetChild(0, 42)) << "gone once past the end";
    if (!FrGetChild(0, 42))
        made.pop_back();
}

}  // namespace gm_credits_test
