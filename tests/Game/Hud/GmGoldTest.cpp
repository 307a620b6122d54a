// The money limits and the gold edit's rules: against a Python model of the
// edit over random sequences of steps, typed parts and money changes (the
// value, the maximum, the notifications and the fields rewritten), and the
// cases of a withdraw and a deposit with the limits near their ends; the
// display's layout against a model of both alignments, its texts and its
// price colour.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Client/It/ItCliScope.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Frame/FrPriv.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTipApi.h"
#include "Game/Hud/GmGoldApi.h"
#include "Game/Ctl/GmItemApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gm_gold_test {

// What the rules sent, in the model's notation.
struct Record {
    // Codes hold "code:data", or a bare "8" for a value below the minimum, which carries no
    // number. Writes hold "p:12" or "g:345". Both keep the order of arrival, so a comparison also
    // checks the order.
    std::vector<std::string> codes, writes;
    static void Notify(void *c, uint32_t code, uint32_t data) {
        static_cast<Record *>(c)->codes.push_back(code == kGmGoldEditBelowMin ? "8"
                                                                              : std::to_string(code) + ":" +
                                                                                    std::to_string(data));
    }
    static void Write(void *c, uint32_t field, uint32_t n) {
        static_cast<Record *>(c)->writes.push_back((field == kGmGoldFieldPlat ? "p:" : "g:") + std::to_string(n));
    }
    // The sink carries a pointer to this record, so the record must stay in place for as long as
    // the sink is used. The tests take a new sink for each call.
    GmGoldEditSink Sink() { return GmGoldEditSink{Notify, Write, this}; }
    // An empty list becomes "-" because the model's lines are read word by word with >>. An empty
    // column would shift the words after it.
    static std::string Join(const std::vector<std::string> &v) {
        std::string out;
        for (const std::string &s : v)
            out += (out.empty() ? "" : ",") + s;
        return out.empty() ? "-" : out;
    }
};

// Builds an edit at rest without sending anything. The limits go in before the clamp, which reads
// them. The shown parts must match the value, since later writes are expected only for fields that
// differ: 12345 gives 12 and 345.
GmGoldEditRange Made(uint32_t value, uint32_t max, uint32_t min) {
    GmGoldEditRange e;
    e.max = max;
    e.min = min;
    e.value = GmGoldEditClamp(e, value);
    e.shown[kGmGoldFieldPlat] = e.value / 1000;
    e.shown[kGmGoldFieldGold] = e.value % 1000;
    return e;
}

TEST(GmGoldEdit, RandomStepsTypedPartsAndMoneyChangesFollowTheModel) {
    const CommandRun model =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Hud/gm_gold_edit_model.py"));
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream lines(model.output);
    // The edit lives across lines: a "case" line starts it afresh and the lines after it act on
    // what the earlier ones left. The first failing line of a case is therefore the one to look
    // at, as later ones may only inherit its state.
    GmGoldEditRange e;
    uint32_t cases = 0, steps = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "case") {
            uint32_t value, max, min;
            in >> value >> max >> min;
            e = Made(value, max, min);
            ++cases;
            continue;
        }
        // A fresh record for each line, so the codes and writes compared below belong to this one
        // operation.
        Record r;
        if (op == "step") {
            int32_t d;
            in >> d;
            GmGoldEditStep(e, d, r.Sink());
        } else if (op == "type") {
            std::string field, text;
            in >> field >> text;
            // The model writes "~" for an empty field, since >> cannot read an empty word. The
            // other characters are widened one by one, which is enough for ASCII text.
            const std::u16string typed(text == "~" ? std::u16string() : std::u16string(text.begin(), text.end()));
            GmGoldEditOnEdit(e, field == "p" ? kGmGoldFieldPlat : kGmGoldFieldGold, typed.c_str(), r.Sink());
        } else {
            uint32_t max;
            in >> max;
            GmGoldEditUpdateMax(e, max, r.Sink());
        }
        // The word read into bar only separates the operation from the expected results, which are
        // the value, the maximum, the codes and the writes.
        std::string bar, codes, writes;
        uint32_t value, max;
        in >> bar >> value >> max >> codes >> writes;
        SCOPED_TRACE(line);
        EXPECT_EQ(e.value, value);
        EXPECT_EQ(e.max, max);
        EXPECT_EQ(Record::Join(r.codes), codes);
        EXPECT_EQ(Record::Join(r.writes), writes);
        ++steps;
    }
    // Without these counts a model that printed nothing, or stopped early, would pass, because the
    // loop would have little or nothing to compare.
    EXPECT_EQ(cases, 300u);
    EXPECT_GT(steps, 1000u);
}

TEST(GmGoldEdit, TheFieldsSplitTheValueAndATypedPartOutsideTheRangeRestoresBoth) {
    Record r;
    GmGoldEditRange e = Made(0, 100000, 0);
    // Made(0) leaves both fields showing 0, so 12345 differs in both and both are written,
    // platinum first.
    GmGoldEditSet(e, 12345, 1, 0, r.Sink());
    EXPECT_EQ(Record::Join(r.writes), "p:12,g:345");
    r = {};
    // The typed part replaces only its own share: 20 * 1000 + 345 = 20345. The gold field already
    // shows 345 and is left alone.
    GmGoldEditOnEdit(e, kGmGoldFieldPlat, u"20", r.Sink());
    EXPECT_EQ(e.value, 20345u);
    EXPECT_EQ(Record::Join(r.codes), "6:20345");
    EXPECT_EQ(Record::Join(r.writes), "p:20") << "only the part that changed";
    r = {};
    // 200 * 1000 + 345 = 200345 is above 100000, so the edit is refused rather than clamped. Both
    // fields are rewritten, even the gold one whose number did not change, and nothing is
    // notified.
    GmGoldEditOnEdit(e, kGmGoldFieldPlat, u"200", r.Sink());
    EXPECT_EQ(e.value, 20345u);
    EXPECT_EQ(Record::Join(r.writes), "p:20,g:345") << "both show the old value again";
    EXPECT_TRUE(r.codes.empty());
    // The platinum spin at the top clamps; the steps down that would pass 0
    // do nothing.
    e = Made(99500, 100000, 0);
    // 99500 + 1000 = 100500, cut to 100000. Spin steps and typed parts differ here: a step past
    // the top clamps, a typed part past it is refused.
    GmGoldEditStep(e, 1000, r.Sink());
    EXPECT_EQ(e.value, 100000u);
    e = Made(400, 100000, 0);
    // Cleared after the step up, so the check for empty codes further down covers both steps down,
    // from 400 by 1000 and from 0 by 1.
    r = {};
    GmGoldEditStep(e, -1000, r.Sink());
    EXPECT_EQ(e.value, 400u);
    e = Made(0, 10, 0);
    GmGoldEditStep(e, -1, r.Sink());
    EXPECT_EQ(e.value, 0u);
    EXPECT_TRUE(r.codes.empty());
    // A step up that would pass 32 bits gives the maximum.
    e = Made(0xFFFFFF00u, 0xFFFFFFFFu, 0);
    // A plain 32-bit sum would wrap round to 744, which lies inside the range and would pass a
    // check against the maximum made after the addition.
    GmGoldEditStep(e, 1000, r.Sink());
    EXPECT_EQ(e.value, 0xFFFFFFFFu);
}

TEST(GmGold, TheLimitsStopAtTheCarryAndStorageMaximaAndAMoveBelowTheMinimumIsSaid) {
    // The arguments are the carried and the stored gold, and the result is the smaller of the room
    // left to carry and what is stored: 100000 - 95000 = 5000 against 20000 stored.
    EXPECT_EQ(GmGoldWithdrawLimitOf(95000, 20000), 5000u);
    EXPECT_EQ(GmGoldWithdrawLimitOf(100000, 20000), 0u);
    // The carried gold is compared as unsigned. Subtracting without a check first would wrap
    // 100000 - 0xFFFFFFFF to 100001, and the limit would come out as 5 instead of 0.
    EXPECT_EQ(GmGoldWithdrawLimitOf(0xFFFFFFFFu, 5), 0u) << "unsigned";
    EXPECT_EQ(GmGoldWithdrawLimitOf(10, 300), 300u);
    // Again carried first, then stored, now against a storage maximum of 1,000,000. With 999000
    // stored there is room for 1000 of the 5000 carried; with empty storage the 700 carried is the
    // limit.
    EXPECT_EQ(GmGoldDepositLimitOf(5000, 1000000), 0u);
    EXPECT_EQ(GmGoldDepositLimitOf(5000, 999000), 1000u);
    EXPECT_EQ(GmGoldDepositLimitOf(700, 0), 700u);
    // A withdraw edit with minimum 1: the carried gold reaching the limit
    // takes the maximum to 0, below the minimum.
    Record r;
    // The limit is 5000 here, so the edit really starts at 3000 and the change of maximum below
    // has a value to pull down.
    GmGoldEditRange e = Made(3000, GmGoldWithdrawLimitOf(95000, 20000), 1);
    // The new maximum is 0 while the minimum is 1, so the value drops from 3000 to 1. The order
    // told is the value (6:1), the maximum (7:0), then the warning that the maximum is below the
    // minimum (8).
    GmGoldEditUpdateMax(e, GmGoldWithdrawLimitOf(100000, 20000), r.Sink());
    EXPECT_EQ(Record::Join(r.codes), "6:1,7:0,8");
    EXPECT_EQ(e.value, 1u) << "the minimum wins";
}

}  // namespace gm_gold_test

namespace gm_gold_test {

TEST(GmGoldDisplay, MeasureAndBothAlignmentsPlaceTheCoinsAndTextsAsTheModelSays) {
    const CommandRun model = RunCommand(std::string(VdSystemPython()) + " " +
                                        VdSourcePath("/tests/Game/Hud/gm_gold_arrange_model.py"));
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream lines(model.output);
    uint32_t rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        std::istringstream in(line);
        uint32_t style, plat, label;
        float w, h;
        GmGoldParts p{};
        in >> style >> w >> h >> p.goldText[0] >> p.goldText[1] >> p.platText[0] >> p.platText[1] >> p.label[0] >>
            p.label[1] >> plat >> label;
        p.platShown = plat;
        p.hasLabel = label;
        std::string bar;
        // The numbers after the separator are the measured width and height at 0 and 1, then the
        // places from 2 on, in the order of got below.
        float want[15];
        in >> bar;
        for (float &v : want)
            in >> v;
        SCOPED_TRACE(line);
        float mw = 0, mh = 0;
        // Measuring gets the height but not the width, while arranging gets both, along with the
        // style that picks the alignment.
        GmGoldMeasure(p, h, &mw, &mh);
        EXPECT_FLOAT_EQ(mw, want[0]);
        EXPECT_FLOAT_EQ(mh, want[1]);
        const GmGoldPlaces g = GmGoldArrange(p, style, w, h);
        // The order must stay that of the model's columns, as got[i] is compared with want[2 + i].
        // Indices 5 to 8 are the platinum icon and text, 9 and 10 the label; the skip in the loop
        // relies on these numbers.
        const float got[13] = {g.coin,        g.goldIcon[0], g.goldIcon[1], g.goldText[0], g.goldText[1],
                               g.platIcon[0], g.platIcon[1], g.platText[0], g.platText[1], g.label[0],
                               g.label[1],    0,             0};
        for (uint32_t i = 0; i < 11; ++i) {
            // A child that is not there has no place to compare.
            if ((!plat && i >= 5 && i <= 8) || (!label && i >= 9))
                continue;
            EXPECT_FLOAT_EQ(got[i], want[2 + i]) << "place " << i;
        }
    }
    // Guards against a model that prints too few rows, which would otherwise pass with little
    // compared.
    EXPECT_EQ(rows, 400u);
}

TEST(GmGoldDisplay, ThePlatinumPartShowsForWholeThousandsOrByStyleAndNeverAsOneNumber) {
    // 5250 holds five whole thousands and 250 holds none, so 250 shows the part only when the
    // style asks for a zero.
    EXPECT_EQ(GmGoldPlatinumShown(5250, 0), 1u);
    EXPECT_EQ(GmGoldPlatinumShown(250, 0), 0u);
    EXPECT_EQ(GmGoldPlatinumShown(250, kGmGoldShowZeroPlatinum), 1u);
    EXPECT_EQ(GmGoldPlatinumShown(5250, kGmGoldSingleNumber), 0u);
}

}  // namespace gm_gold_test

// The display on the product's skins over the item client's money (an
// inventory of its own; the money messages posted as the item client posts
// them).
namespace gm_gold_test {

constexpr uint32_t kOwner = 7;

// Gives each test its own item world, property context and inventory, with at most one display at
// a time. The edit and split tests build on it for the same money.
class GmGoldDisplayTest : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal assertion in the base's SetUp returns only from that function. Without this
        // check the rest would run on a fixture that is half set up.
        if (HasFatalFailure())
            return;
        ItCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_itFake = &fake;
        // The item client's context is fetched after the property context is made current, and the
        // fake world is put in place before the inventory is created over it.
        ItCliGetContext()->world = &ItFakeTable();
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
    }
    void TearDown() override {
        // The display goes first and a frame is run while the fake world and the context still
        // stand, so whatever its removal sets off finds them. The base is torn down last, the
        // reverse of SetUp.
        if (display)
            FrDestroy(display);
        Frame();
        g_itFake = nullptr;
        // The context is still null when SetUp returned early.
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // Replaces the display of an earlier call, so handles taken from that one, or from its
    // children, must not be used afterwards. The frame run here comes before a test looks at the
    // children.
    HFrame Make(uint32_t style) {
        if (display)
            FrDestroy(display);
        display = FrCreate(0, style, 40, GmGoldProc, 0, nullptr);
        Frame();
        return display;
    }
    // Reads the child's encoded text, to be compared with what Amount or TextEncodeId gives, so
    // the tests do not depend on decoded wording. "(none)" keeps a missing child apart from one
    // with empty text.
    std::u16string Raw(uint32_t child) const {
        const HFrame text = FrGetChild(display, int32_t(child));
        if (!text)
            return u"(none)";
        CArray<char16_t> raw{16};
        CtlTextGetRawText(text, &raw);
        std::u16string out(raw.data ? raw.data : u"");
        // The array is released by hand, and only after its text has been copied into out.
        ArrayDestroy(&raw);
        return out;
    }
    static std::u16string Amount(uint32_t n) { return std::u16string(TextEncodeIdParams(4, {{1, n}})); }
    // False both for a hidden child and for one that does not exist, so a test expecting false
    // accepts either.
    bool Shown(uint32_t child) const {
        const HFrame c = FrGetChild(display, int32_t(child));
        return c && FrIsVisible(c);
    }
    // The colour stays 0 if the child does not answer, which matches neither of the colours the
    // tests expect.
    uint32_t Colour(uint32_t child) const {
        uint32_t colour = 0;
        FrSendMsg(FrGetChild(display, int32_t(child)), 71, 0, &colour);
        return colour;
    }
    // The character's gold changed by d, announced as the item client does.
    void Carried(int32_t d) {
        // The money changes before the message is posted, so the total in the message, and any
        // total a frame reads on receiving it, is the new one.
        if (d > 0)
            ItCliInvGoldAdd(kOwner, 0, uint32_t(d));
        else
            ItCliInvGoldSubtract(kOwner, 0, uint32_t(-d));
        const uint32_t words[2] = {kOwner, ItCliGetGoldCharacter()};
        FrPostUi<UI_MSG_ITEM_GOLD_CHARACTER>(words);
    }
    ItFakeWorld fake;
    CPropContext *context = nullptr;
    HFrame display = 0;
};

TEST_F(GmGoldDisplayTest, AnAmountShowsAsPlatinumAndGoldOrAsOneNumberWithItsLabel) {
    // Child 2 is the gold text and 3 the platinum text; 1 appears and disappears together with 3,
    // and 4 is the label.
    Make(0);
    FrSendMsg(display, kGmGoldSetAmount, 5250, nullptr);
    EXPECT_EQ(Raw(2), Amount(250));
    EXPECT_EQ(Raw(3), Amount(5));
    EXPECT_TRUE(Shown(3) && Shown(1));
    EXPECT_EQ(GmGoldGetAmount(display), 5250u);
    FrSendMsg(display, kGmGoldSetAmount, 250, nullptr);
    EXPECT_FALSE(Shown(3) || Shown(1)) << "no platinum part for less than 1,000";
    Make(kGmGoldShowZeroPlatinum);
    FrSendMsg(display, kGmGoldSetAmount, 250, nullptr);
    EXPECT_TRUE(Shown(3));
    EXPECT_EQ(Raw(3), Amount(0));
    Make(kGmGoldSingleNumber);
    FrSendMsg(display, kGmGoldSetAmount, 5250, nullptr);
    EXPECT_EQ(Raw(2), Amount(5250));
    EXPECT_FALSE(Shown(3));
    EXPECT_EQ(Raw(4), std::u16string(TextEncodeId(31685)));
}

TEST_F(GmGoldDisplayTest, APriceTurnsRedWhileTheCharactersGoldIsShortAndAFollowerShowsTheGold) {
    // One gold short of the price of 10000. Adding 1 makes the two equal, which counts as enough,
    // and taking it away turns the price red again. Both the gold and the platinum text change
    // colour.
    ItCliInvGoldAdd(kOwner, 0, 9999);
    Make(0x20000);
    FrSendMsg(display, kGmGoldSetAmount, 10000, nullptr);
    EXPECT_EQ(Colour(2), 0xFFFC423Bu);
    Carried(1);
    EXPECT_EQ(Colour(2), 0xFFFFEAB8u);
    EXPECT_EQ(Colour(3), 0xFFFFEAB8u);
    Carried(-1);
    EXPECT_EQ(Colour(3), 0xFFFC423Bu);

    // No amount is set on this display: it takes the 9999 carried when it is created, then follows
    // the message to 9999 + 3001 = 13000, shown as 13 platinum.
    Make(0x8000);
    EXPECT_EQ(GmGoldGetAmount(display), 9999u);
    Carried(3001);
    EXPECT_EQ(GmGoldGetAmount(display), 13000u);
    EXPECT_EQ(Raw(3), Amount(13));
}

// Pressing a live coin drags the coin's picture under the pointer (the one
// mouse-following frame, a dragged model); the drag's end takes it away.
TEST_F(GmGoldDisplayTest, ALiveCoinDragsItsPictureUnderThePointerUntilTheDragEnds) {
    ItCliInvGoldAdd(kOwner, 0, 500);
    Make(0x8000);
    const HFrame coin = FrGetChild(display, 0);
    ASSERT_TRUE(coin);
    // Counts the direct children of the root that run the drag model's procedure. The picture
    // hangs there and not under the display.
    const auto dragged = [] {
        uint32_t n = 0;
        const HFrame root = FrRoot()->msg.handle;
        for (HFrame f = FrGetRelative(root, kFrRelSiblingFirst, 0); f; f = FrGetRelative(root, kFrRelSiblingNext, f))
            n += FrHasProc(f, CtlDragModelProc) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(dragged(), 0u);
    const FrMouseMsg press{0, 0, 5, 7, 1, 1, 0};
    FrSendInternal(&FrLookup(coin)->msg, kFrMsgMouseDown, reinterpret_cast<uintptr_t>(&press), nullptr);
    EXPECT_EQ(dragged(), 1u);
    const FrDragMsg end{};
    FrSendInternal(&FrLookup(coin)->msg, kFrMsgDragEnd, reinterpret_cast<uintptr_t>(&end), nullptr);
    // The frame run lets the removal of the picture finish before the count.
    Frame();
    EXPECT_EQ(dragged(), 0u);
    // A coin with no money drags nothing.
    ItCliInvGoldSubtract(kOwner, 0, 500);
    FrSendInternal(&FrLookup(coin)->msg, kFrMsgMouseDown, reinterpret_cast<uintptr_t>(&press), nullptr);
    EXPECT_EQ(dragged(), 0u);
}

}  // namespace gm_gold_test

namespace gm_gold_test {

// A frame procedure is a plain function and cannot reach the fixture, so the list is passed
// through this pointer. Null means nothing is recorded.
std::vector<std::string> *g_told = nullptr;
// Records codes 6 to 8 in the notation of Record, then hands every message on to the default
// procedure, so the parent otherwise acts as a plain frame.
uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_told) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n && n->code >= 6 && n->code <= 8)
            g_told->push_back(n->code == 8 ? "8" : std::to_string(n->code) + ":" + std::to_string(n->data));
    }
    return FrDefProc(msg, value, out);
}

class GmGoldEditTest : public GmGoldDisplayTest {
protected:
    void SetUp() override {
        GmGoldDisplayTest::SetUp();
        g_told = &told;
        parent = FrCreate(0, 0, 41, ParentProc, 0, nullptr);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        // Cleared only after the parent is gone, so a notification sent during its destruction
        // still finds the list alive.
        g_told = nullptr;
        GmGoldDisplayTest::TearDown();
    }
    HFrame Edit(uint32_t style) {
        if (edit)
            FrDestroy(edit);
        edit = FrCreate(parent, style, 0, GmGoldEditProc, 0, nullptr);
        Frame();
        // Whatever the edit told while it was being created is dropped, so a test sees only what
        // its own actions cause.
        told.clear();
        return edit;
    }
    uint32_t Ask(uint32_t msg) const {
        // A value no test expects, so a message left unanswered is not mistaken for an answer of
        // 0.
        uint32_t answer = 0xDEAD;
        FrSendMsg(edit, msg, 0, &answer);
        return answer;
    }
    std::u16string Field(uint32_t id) const {
        char16_t text[16] = {};
        CtlEditGetText(FrGetChild(edit, int32_t(id)), text, 16);
        return text;
    }
    // The player's hand on a field or a spin control.
    void Type(uint32_t field, const char16_t *text) {
        const HFrame f = FrGetChild(edit, int32_t(field));
        CtlEditSetText(f, text);
        FrNotifyParent(f, 6, 0, nullptr);
    }
    // Code 7 steps up and 6 steps down. Spin 4 moves the value by 1 gold, spin 5 by 1000.
    void Spin(uint32_t spin, uint32_t code) { FrNotifyParent(FrGetChild(edit, int32_t(spin)), code, 0, nullptr); }
    std::vector<std::string> told;
    HFrame parent = 0, edit = 0;
};

TEST_F(GmGoldEditTest, TheFieldsShowTheSplitValueTakeWhatFitsAndTheSpinsStepByGoldAndPlatinum) {
    Edit(0);
    // The maximum goes in before the value, so that 12345 is within range when it is set.
    FrSendMsg(edit, kGmGoldEditSetMax, 100000, nullptr);
    FrSendMsg(edit, kGmGoldEditSetValue, 12345, nullptr);
    EXPECT_EQ(Field(1), u"12");
    EXPECT_EQ(Field(0), u"345");
    EXPECT_TRUE(told.empty()) << "set by the creator: not told";
    Type(1, u"20");
    EXPECT_EQ(Ask(kGmGoldEditGetValue), 20345u);
    // 101 * 1000 + 345 = 101345 is above the maximum. The list checked below still holds only the
    // 20345 from before, so the refusal tells the parent nothing.
    Type(1, u"101");
    EXPECT_EQ(Ask(kGmGoldEditGetValue), 20345u);
    EXPECT_EQ(Field(1), u"20") << "the old value back";
    EXPECT_EQ(told, std::vector<std::string>{"6:20345"});
    FrSendMsg(edit, kGmGoldEditSetValue, 99500, nullptr);
    Spin(5, 7);
    EXPECT_EQ(Ask(kGmGoldEditGetValue), 100000u) << "SpinPlat up clamps";
    FrSendMsg(edit, kGmGoldEditSetValue, 400, nullptr);
    Spin(5, 6);
    EXPECT_EQ(Ask(kGmGoldEditGetValue), 400u) << "SpinPlat down below 0 does nothing";
    Spin(4, 6);
    EXPECT_EQ(Ask(kGmGoldEditGetValue), 399u);
}

TEST_F(GmGoldEditTest, AWithdrawEditFollowsTheCarriedGoldAndADepositEditAFullStorage) {
    // The second argument selects the purse: 0 is the carried gold, 1 the storage.
    ItCliInvGoldAdd(kOwner, 0, 95000);
    ItCliInvGoldAdd(kOwner, 1, 20000);
    Edit(0x2000);
    EXPECT_EQ(Ask(kGmGoldEditGetMax), 5000u);
    FrSendMsg(edit, kGmGoldEditSetMin, 1, nullptr);
    told.clear();
    // Carrying 100000 leaves no room, so the maximum falls from 5000 to 0. Unlike the edit that
    // started at 3000, this one's value does not move, so no code 6 is expected before 7 and 8.
    Carried(5000);
    EXPECT_EQ(Ask(kGmGoldEditGetMax), 0u);
    EXPECT_EQ(told, (std::vector<std::string>{"7:0", "8"}));
    // 20000 + 980000 fills the storage, so nothing can be deposited although 100000 is carried.
    ItCliInvGoldAdd(kOwner, 1, 980000);
    Edit(0x1000);
    EXPECT_EQ(Ask(kGmGoldEditGetMax), 0u) << "storage holds 1,000,000";
}

// The coins say which part is gold and which platinum, and the edit rests
// on the controls' default procedure.
TEST_F(GmGoldEditTest, EachCoinNamesItsPartInATipAndTheEditRestsOnTheControlsDefault) {
    Edit(0);
    for (auto [id, text] : {std::pair{2u, 765u}, std::pair{3u, 766u}}) {
        const HFrame icon = FrGetChild(edit, int32_t(id));
        ASSERT_TRUE(icon);
        const auto *tip = static_cast<const FrTipRecord *>(FrLookup(icon)->toolTip);
        ASSERT_TRUE(tip) << id;
        EXPECT_EQ(tip->proc, UiTipProcText);
        EXPECT_EQ(std::u16string(static_cast<const char16_t *>(tip->data)), std::u16string(TextEncodeId(text))) << id;
    }
    // One slot more than expected, so an additional procedure in the chain would show in the
    // count. The list starts with the frame's own procedure and ends with the base.
    FrProc procs[4] = {};
    const uint32_t n = FrGetProcs(edit, procs, 4);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(procs[0], GmGoldEditProc);
    EXPECT_EQ(procs[1], CtlDefProc);
    EXPECT_EQ(procs[2], FrBaseProc) << "the default's own base";
}

}  // namespace gm_gold_test

namespace gm_gold_test {

std::vector<std::pair<uint32_t, uint32_t>> *g_chosen = nullptr;  // {item or 0, count or gold}
// Collects what either split dialog reports. The child id decides how the data is read, so the
// tests must create the item dialog as 106 and the gold dialog under another id.
uintptr_t ChooserProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_chosen) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n && n->code == kGmSplitChosen) {
            if (n->childId == 106) {
                const auto *c = reinterpret_cast<const GmItemSplitChosen *>(n->data);
                // The two numbers are copied during the notification, so the dialog's record need
                // not outlive it.
                g_chosen->push_back({c->item, c->count});
            } else {
                g_chosen->push_back({0, uint32_t(n->data)});
            }
        }
    }
    return FrDefProc(msg, value, out);
}

class GmSplitTest : public GmGoldDisplayTest {
protected:
    void SetUp() override {
        GmGoldDisplayTest::SetUp();
        g_chosen = &chosen;
        parent = FrCreate(0, 0, 42, ChooserProc, 0, nullptr);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        g_chosen = nullptr;
        GmGoldDisplayTest::TearDown();
    }
    // Creates the item or, called again with the same id, changes its quantity; the test uses that
    // to shrink a stack under an open dialog. It posts no message itself.
    static void Stack(uint32_t item, uint32_t quantity) {
        uint32_t existed = 0;
        ItCliItem *it = ItCliItemCreate({item, 100 + item, 0, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
        ASSERT_TRUE(it);
        ItCliItemSetDetails(it, 0, quantity, u"", nullptr, 0);
    }
    bool Enabled(HFrame dialog, uint32_t child) const { return FrIsEnabled(FrGetChild(dialog, int32_t(child))) != 0; }
    std::u16string Field(HFrame dialog, uint32_t child) const {
        char16_t text[16] = {};
        CtlEditGetText(FrGetChild(dialog, int32_t(child)), text, 16);
        return text;
    }
    void Type(HFrame dialog, uint32_t child, const char16_t *text) {
        const HFrame f = FrGetChild(dialog, int32_t(child));
        CtlEditSetText(f, text);
        FrNotifyParent(f, 6, 0, nullptr);
    }
    void Click(HFrame dialog, uint32_t child, uint32_t code = 6) {
        FrNotifyParent(FrGetChild(dialog, int32_t(child)), code, 0, nullptr);
    }
    std::vector<std::pair<uint32_t, uint32_t>> chosen;
    HFrame parent = 0;
};

TEST_F(GmSplitTest, TheItemCountStaysWithinTheStackFollowsItAndClosesWhenTheItemGoes) {
    constexpr uint32_t kItem = 30, kEdit = 1, kSpinner = 2, kOk = 3, kMax = 4;
    Stack(kItem, 5);
    const GmItemSplitParam param{kItem, {TextEncodeId(807), TextEncodeId(806)}};
    const HFrame dialog = FrCreate(parent, 0, 106, GmItemSplitProc, reinterpret_cast<uintptr_t>(&param), nullptr);
    Frame();
    // Fatal on purpose, because the lines below dereference the result.
    ASSERT_TRUE(GmItemSplitGet(dialog));
    EXPECT_EQ(GmItemSplitGet(dialog)->value, 1u);
    EXPECT_EQ(GmItemSplitGet(dialog)->maximum, 5u);
    EXPECT_TRUE(Enabled(dialog, kOk));
    Type(dialog, kEdit, u"0");
    EXPECT_FALSE(Enabled(dialog, kOk)) << "0 typed";
    Type(dialog, kEdit, u"3");
    EXPECT_TRUE(Enabled(dialog, kOk));
    Type(dialog, kEdit, u"");
    EXPECT_FALSE(Enabled(dialog, kOk)) << "the edit cleared";
    Type(dialog, kEdit, u"0x4");
    EXPECT_EQ(GmItemSplitGet(dialog)->value, 4u) << "hexadecimal after 0x";
    // 9 is above the 5 in the stack, so both the value and the text return to 4.
    Type(dialog, kEdit, u"9");
    EXPECT_EQ(GmItemSplitGet(dialog)->value, 4u) << "above the stack: the previous value";
    EXPECT_EQ(Field(dialog, kEdit), u"4");
    // The spinner stays within 1..maximum.
    Click(dialog, kSpinner, 7);
    // From 4 the first step reaches 5 and the second must leave it there.
    Click(dialog, kSpinner, 7);
    EXPECT_EQ(GmItemSplitGet(dialog)->value, 5u);
    Type(dialog, kEdit, u"1");
    Click(dialog, kSpinner, 6);
    EXPECT_EQ(GmItemSplitGet(dialog)->value, 1u);
    // The stack shrinks under the open dialog.
    Type(dialog, kEdit, u"5");
    // The value stands at 5, above the new quantity, so the clamp to 2 can be seen. The quantity
    // must change before the message is posted, as the message carries only the item's id.
    Stack(kItem, 2);
    const uint32_t changed[1] = {kItem};
    FrPostUi<UI_MSG_ITEM_CHANGED>(changed);
    EXPECT_EQ(GmItemSplitGet(dialog)->maximum, 2u);
    EXPECT_EQ(GmItemSplitGet(dialog)->value, 2u);
    Type(dialog, kEdit, u"1");
    // The value was just typed down to 1, so Max has something to raise.
    Click(dialog, kMax);
    EXPECT_EQ(GmItemSplitGet(dialog)->value, 2u);
    // The caller's two values ride along.
    const uint32_t mine[2] = {11, 12};
    FrSendMsg(dialog, kGmItemSplitSetValues, UiWord<kGmItemSplitSetValues>(mine), nullptr);
    uint32_t back[2] = {};
    FrSendMsg(dialog, kGmItemSplitGetValues, 0, back);
    EXPECT_EQ(back[1], 12u);
    Click(dialog, kOk);
    // OK both reports the choice and closes the dialog; the frame run lets the closing finish
    // before the handle is checked.
    Frame();
    EXPECT_EQ(chosen, (std::vector<std::pair<uint32_t, uint32_t>>{{kItem, 2}}));
    EXPECT_FALSE(FrIsValid(dialog));

    // Another dialog over the stack; the item goes away.
    const HFrame again = FrCreate(parent, 0, 106, GmItemSplitProc, reinterpret_cast<uintptr_t>(&param), nullptr);
    Frame();
    const uint32_t removed[4] = {kOwner, kItem, 0, 0};
    FrPostUi<UI_MSG_ITEM_REMOVED>(removed);
    Frame();
    EXPECT_FALSE(FrIsValid(again));
}

TEST_F(GmSplitTest, TheGoldAmountOffersTheMaximumAndTellsTheChosenGold) {
    constexpr uint32_t kEdit = 1, kMax = 2, kOk = 3;
    // The gold must be there before the dialog is created, as no message is posted afterwards to
    // tell it of a change.
    ItCliInvGoldAdd(kOwner, 0, 700);
    const GmSplitTexts texts{TextEncodeId(809), TextEncodeId(808)};
    const HFrame dialog = FrCreate(parent, 0, 105, GmGoldSplitProc, reinterpret_cast<uintptr_t>(&texts), nullptr);
    Frame();
    uint32_t max = 0;
    FrSendMsg(FrGetChild(dialog, kEdit), kGmGoldEditGetMax, 0, &max);
    EXPECT_EQ(max, 700u) << "without a style: the carried gold";
    EXPECT_FALSE(Enabled(dialog, kOk));
    // OK starts disabled, and Max alone must enable it by filling in 700. The choice then arrives
    // with 0 in place of an item, which marks it as gold.
    Click(dialog, kMax);
    EXPECT_TRUE(Enabled(dialog, kOk)) << "Max fills the maximum";
    Click(dialog, kOk);
    Frame();
    EXPECT_EQ(chosen, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 700}}));
    EXPECT_FALSE(FrIsValid(dialog));
}

}  // namespace gm_gold_test


namespace gm_gold_test {

TEST(GmItemSlotMask, TheTwoMasksSplitTheNineSlotsBetweenTheHandsAndTheRest) {
    struct Row {
        uint32_t mask, hands, rest;
    };
    // Bits 0 and 1 are the hands, bits 2 to 8 the rest. 0x103 has bits 0, 1 and 8 and so counts
    // for both; 0xFC has bits 2 to 7 and counts only for the rest.
    for (const Row &r : {Row{0, 0, 0}, Row{0x1, 1, 0}, Row{0x2, 1, 0}, Row{0x4, 0, 1}, Row{0x100, 0, 1},
                         Row{0x103, 1, 1}, Row{0x1FF, 1, 1}, Row{0xFC, 0, 1}}) {
        // The results are compared as exactly 0 or 1: mask 0x2 must give 1, not the masked bit 2.
        EXPECT_EQ(GmItemSlotMaskHasSlot0Or1(r.mask), r.hands) << r.mask;
        EXPECT_EQ(GmItemSlotMaskHasSlot2To8(r.mask), r.rest) << r.mask;
    }
}

}  // namespace gm_gold_test
