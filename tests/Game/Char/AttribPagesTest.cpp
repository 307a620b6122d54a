// The experience bar and the titles page over the landed character client:
// the bar against a python model of the experience curve, the title order
// and bars against a python model of the order over generated records (fed
// through the client's own handlers of messages 0xf7 and 0xf4), the
// display button's messages as the game server would read them, and a
// next rank whose record has not arrived.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Mission/MsCliInt.h"
#include "Const/ConstApi.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Ctl/GmCtlClientFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiTipApi.h"

namespace attrib_pages_test {

// Encoded texts are compared as lists of decimal code units, which keeps failures printable. Null
// and empty texts both give an empty string.
std::string Words(const char16_t *text) {
    std::string s;
    for (const char16_t *p = text; p && *p; ++p)
        s += std::to_string(uint32_t(*p)) + " ";
    return s;
}

// The members stand in the order of the model's "title" lines, and the tests also fill them by
// position, so reordering them breaks both. In {0, 1, 125, 1, 100, 2, 250, 0, 0}, title 0 has flag
// 1 and 125 points, holds rank 1 from 100 points, and reaches rank 2 at 250.
struct ModelTitle {
    uint32_t id, flags, points, rank, rankPoints, next, nextPoints, lowest, value;
};
struct Model {
    // Each row is an experience total, the start of the level span it lies in, and the start of
    // the next span.
    std::vector<std::vector<uint32_t>> xp;
    std::vector<ModelTitle> titles;
    // Title ids in the row order the page is expected to show.
    std::vector<uint32_t> order;
};
// Runs the script and sorts its output lines by their first word; lines of another kind are
// skipped. The status check is an EXPECT because a function that returns a value cannot use a
// fatal assertion, so callers assert on the model's sizes before using it.
Model RunModel() {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Char/attrib_model.py"));
    EXPECT_EQ(run.status, 0) << run.output;
    Model m;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "xp") {
            std::vector<uint32_t> v(3);
            f >> v[0] >> v[1] >> v[2];
            m.xp.push_back(v);
        } else if (kind == "title") {
            ModelTitle t{};
            f >> t.id >> t.flags >> t.points >> t.rank >> t.rankPoints >> t.next >> t.nextPoints >> t.lowest >> t.value;
            m.titles.push_back(t);
        } else if (kind == "order") {
            // Reads ids until the line runs out, so the order may have any length.
            for (uint32_t id; f >> id;)
                m.order.push_back(id);
        }
    }
    return m;
}

// Asks a bar for one number: message 70 gives its value and 71 its maximum. An unanswered message
// leaves 0.
uint32_t BarWord(HFrame bar, uint32_t msg) {
    uint32_t v = 0;
    FrSendMsg(bar, msg, 0, &v);
    return v;
}

class AttribPagesTest : public GmCtlClientFixture {
protected:
    void SetUp() override {
        GmCtlClientFixture::SetUp();
        if (HasFatalFailure())
            return;
        Self() = this;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            Self()->sent.push_back(words);
        });
    }
    void TearDown() override {
        // Some tests destroy a page themselves, so each handle is checked first. The frames go
        // while the client they listen to is still up.
        for (HFrame f : made)
            if (FrIsValid(f))
                FrDestroy(f);
        CharMsgSetSendProbeForTest(nullptr);
        Self() = nullptr;
        GmCtlClientFixture::TearDown();
    }
    static AttribPagesTest *&Self() {
        static AttribPagesTest *self = nullptr;
        return self;
    }
    // Creates a parentless frame and notes it for TearDown, so a page is cleaned up even when a
    // fatal assertion ends the test.
    HFrame Make(FrProc proc, uint32_t id) {
        const HFrame f = FrCreate(0, 0, id, proc, 0, nullptr);
        made.push_back(f);
        return f;
    }
    // The tip the frame system would show for frame, made from its record.
    std::string TipOf(HFrame frame) {
        const auto *r = static_cast<const FrTipRecord *>(FrLookup(frame)->toolTip);
        // The word "none" cannot be confused with a real tip, whose text comes out as digits and
        // spaces.
        if (!r || !r->proc)
            return "none";
        // Builds a temporary tip from the record's own style, procedure and data, then reads the
        // text of its child 0. Each call builds a new one, so a later call sees the current state
        // of the client.
        const HFrame tip = FrCreate(0, r->style, 60, r->proc, reinterpret_cast<uintptr_t>(r->data), nullptr);
        CArray<char16_t> raw;
        CtlTextMlGetRawText(FrGetChild(tip, 0), &raw);
        const std::string s = raw.count ? Words(raw.data) : std::string();
        FrDestroy(tip);
        return s;
    }
    // The total is stored before the announcement, because the message carries only the kind and
    // the listeners have to find the new total in the context.
    static void Points(uint32_t kind, uint32_t value) {
        ChCliGetContext()->points.kinds[kind].published = value;
        FrSendUiMsg(UI_MSG_POINTS_CHANGED, UiWord<UI_MSG_POINTS_CHANGED>(kind), nullptr);
    }
    // The model's value field is not sent here: it belongs to the rank and goes out through Rank.
    static void Title(const ModelTitle &t, const char16_t *barFormat, const char16_t *tipFormat) {
        ChCliOnMsgf7(t.id, t.flags, t.points, t.rank, t.rankPoints, t.next, t.nextPoints, 0, t.lowest, barFormat,
                     tipFormat);
    }
    static void Rank(uint32_t rank, uint32_t flags, uint32_t value, const char16_t *name) {
        ChCliOnMsgf4(rank, flags, value, name);
    }
    HFrame List(HFrame page) { return CtlViewGetContent(FrGetChild(page, kAttribPageView)); }
    // Lists all rows in list order, hidden ones included; the faction test walks the shown rows
    // separately.
    std::vector<uint32_t> RowOrder(HFrame list) {
        std::vector<uint32_t> ids;
        HFrame row = 0;
        uint32_t id = 0;
        for (CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id); row;
             CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id))
            ids.push_back(id);
        return ids;
    }

    std::vector<HFrame> made;
    std::vector<std::vector<uint32_t>> sent;
};

TEST_F(AttribPagesTest, TheExperienceBarFollowsTheCurveModel) {
    const Model m = RunModel();
    // Guards against an empty or cut-off model, with which the loop below would pass without
    // checking much.
    ASSERT_GT(m.xp.size(), 40u);
    Points(0, 0);
    const HFrame stats = Make(AttribStatsProc, 70);
    const HFrame bar = FrGetChild(stats, kAttribStatsBar);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(FrGetChild(stats, kAttribStatsLevelUps) && FrGetChild(stats, kAttribStatsLevelStart));
    for (const auto &row : m.xp) {
        // The bar counts within the current span while the tip counts what is left. With a total
        // of 2000 in the span from 2000 to 4600, the bar stands at 0 of 2600 and 2600 remain.
        const uint32_t xp = row[0], start = row[1], next = row[2];
        Points(0, xp);
        EXPECT_EQ(BarWord(bar, 71), next - start) << xp;
        EXPECT_EQ(BarWord(bar, 70), xp - start) << xp;
        EXPECT_EQ(TipOf(bar), Words(TextEncodeIdParams(774, {{1, next - xp}}))) << xp;
    }
    // From 20 level-ups on the tip is the later text.
    Points(9, 20);
    Points(0, 0);
    EXPECT_EQ(TipOf(bar), Words(TextEncodeIdParams(775, {{1, 2000u}})));
    // Another counter leaves the bar alone.
    ChCliGetContext()->points.kinds[0].published = 2000;
    FrSendUiMsg(UI_MSG_POINTS_CHANGED, UiWord<UI_MSG_POINTS_CHANGED>(5u), nullptr);
    EXPECT_EQ(BarWord(bar, 71), 2000u);
    Points(0, 2000);
    EXPECT_EQ(BarWord(bar, 71), 2600u) << "2000 starts the span to 4600";
    EXPECT_EQ(BarWord(bar, 70), 0u);
}

TEST_F(AttribPagesTest, TitlesSortAndFillByTheModel) {
    const Model m = RunModel();
    ASSERT_EQ(m.titles.size(), 14u);
    const TextString barFormat = TextEncodeId(500), tipFormat = TextEncodeId(501);
    for (const ModelTitle &t : m.titles) {
        // Both ranks a title refers to are described before the title itself, so the page can find
        // their names and values when it is created.
        Rank(t.rank, 0, t.value, TextEncodeId(600 + t.rank));
        Rank(t.next, 0, t.value + 1, TextEncodeId(600 + t.next));
        Title(t, barFormat, tipFormat);
    }
    const HFrame page = Make(AttribTitlesProc, 71);
    const HFrame list = List(page);
    ASSERT_TRUE(list);
    EXPECT_EQ(RowOrder(list), m.order);
    for (const ModelTitle &t : m.titles) {
        const HFrame bar = FrGetChild(FrGetChild(list, int32_t(t.id)), kAttribTitleRowBar);
        ASSERT_TRUE(bar) << t.id;
        uint32_t value = 0, maximum = 0;
        // With flag 1 the bar runs against a fixed 1000 and stops there: 125 points give 125, and
        // 1200 would give 1000.
        if (t.flags & 1) {
            value = std::min(t.points, 1000u);
            maximum = 1000;
        } else if (t.nextPoints == 0xFFFFFFFFu) {
            // A threshold of 0xFFFFFFFF marks a title with no further rank, drawn as a full bar of
            // 1 out of 1.
            value = maximum = 1;
        } else {
            // Otherwise the bar measures progress from the held rank to the next: 30 points
            // between 10 and 60 give 20 of 50.
            value = t.points - t.rankPoints;
            maximum = t.nextPoints - t.rankPoints;
        }
        EXPECT_EQ(BarWord(bar, 70), value) << t.id;
        EXPECT_EQ(BarWord(bar, 71), maximum) << t.id;
    }
    // A row whose record changes is placed again: the last row gains a
    // final rank of the highest value and goes to the front.
    ModelTitle last = m.titles[m.order.back()];
    last.nextPoints = 0xFFFFFFFFu;
    last.flags = 0;
    Rank(last.rank, 0, 100, TextEncodeId(600 + last.rank));
    // Sent while the page is open, so the row has to move because of the announcement and not
    // because the page was rebuilt.
    Title(last, barFormat, tipFormat);
    EXPECT_EQ(RowOrder(list).front(), last.id);
}

TEST_F(AttribPagesTest, TenthsTheFinalRankAndAMissingNextRankInTheTip) {
    const TextString barFormat = TextEncodeId(500), tipFormat = TextEncodeId(501);
    // 125 points in tenths: 12.5 of 1000.
    Rank(1, 1, 3, TextEncodeId(601));
    Rank(2, 1, 4, TextEncodeId(602));
    Title({0, 1, 125, 1, 100, 2, 250, 0, 0}, barFormat, tipFormat);
    // The final rank: full bar, its own tip.
    Rank(5, 0, 2, TextEncodeId(605));
    Title({1, 0, 900, 5, 800, 0, 0xFFFFFFFFu, 0, 0}, barFormat, tipFormat);
    // The next rank (9) not described yet.
    Rank(7, 0, 1, TextEncodeId(607));
    Title({2, 0, 30, 7, 10, 9, 60, 0, 0}, barFormat, tipFormat);
    const HFrame page = Make(AttribTitlesProc, 72);
    const HFrame list = List(page);
    // Rows carry the title ids as child ids, so 0, 1 and 2 are the three titles sent above.
    const HFrame tenths = FrGetChild(list, 0), final = FrGetChild(list, 1), missing = FrGetChild(list, 2);
    ASSERT_TRUE(tenths && final && missing);
    EXPECT_EQ(BarWord(FrGetChild(tenths, kAttribTitleRowBar), 70), 125u);
    EXPECT_EQ(BarWord(FrGetChild(tenths, kAttribTitleRowBar), 71), 1000u);
    // A value in tenths is split into a whole part and a remainder: 125 becomes 12 and 5.
    EXPECT_EQ(Words(ChCliFormatTrackValue(1, 125)), Words(TextEncodeIdParams(33145, {{1, 12u}, {2, 5u}})));
    EXPECT_EQ(BarWord(FrGetChild(final, kAttribTitleRowBar), 70), 1u);
    EXPECT_EQ(BarWord(FrGetChild(final, kAttribTitleRowBar), 71), 1u);
    EXPECT_EQ(RowOrder(list).front(), 1u) << "no further rank comes first";
    // The final rank's tip uses a fixed text with the held rank's name and the title's own name
    // from the constant table; the format sent along with the title is not used.
    EXPECT_EQ(TipOf(final), Words(TextEncodeIdParams(27531, {{10, TextEncodeId(605)},
                                                             {11, TextEncodeId(ConstTitleGet(1)->nameId)}})));
    // Below the final rank the title's own format is filled with the next rank's name and its
    // threshold, here rank 2 at 250, written in tenths because of the flag.
    EXPECT_EQ(TipOf(tenths), Words(TextEncodeRawIdParams(tipFormat, {{10, TextEncodeId(602)},
                                                                     {11, ChCliFormatTrackValue(1, 250)}})));
    EXPECT_EQ(TipOf(missing), Words(TextEncodeRawIdParams(tipFormat, {{10, TextEncodeId(3)},
                                                                      {11, ChCliFormatTrackValue(0, 60)}})))
        << "the placeholder for the next rank's name";
    // Once the rank arrives the tip names it.
    Rank(9, 0, 2, TextEncodeId(609));
    // Only the opening of the encoded name is searched for, since the whole tip also holds the
    // format and the threshold.
    EXPECT_NE(TipOf(missing).find(Words(TextEncodeId(609)).substr(0, 4)), std::string::npos);
}

TEST_F(AttribPagesTest, TheDisplayButtonChoosesOrClearsTheDisplayedTitle) {
    const TextString barFormat = TextEncodeId(500), tipFormat = TextEncodeId(501);
    Rank(3, 0, 1, TextEncodeId(603));
    Rank(4, 0, 2, TextEncodeId(604));
    // Rank 3 is held and 2 is the lowest rank that may be displayed, so the button is available.
    Title({6, 0, 50, 3, 10, 4, 90, 2, 0}, barFormat, tipFormat);
    const HFrame page = Make(AttribTitlesProc, 73);
    const HFrame row = FrGetChild(List(page), 6);
    ASSERT_TRUE(row);
    const HFrame button = FrGetChild(row, kAttribTitleRowButton);
    ASSERT_TRUE(button);
    // Starts at a value that is neither state, so a button that does not answer fails the check
    // instead of looking unchecked.
    uint32_t checked = 9;
    FrSendMsg(button, 72, 0, &checked);
    EXPECT_EQ(checked, 0u);
    // Clicking the unchecked button chooses the title; the checked one clears.
    FrSendMsg(button, 70, 0, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 94u);
    EXPECT_EQ(sent[0].back(), 6u) << "with the title id";
    // The same click now has the opposite effect although no server reply has come in: the client
    // has already marked the title as displayed.
    FrSendMsg(button, 70, 0, nullptr);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][0], 95u);
    // Below the lowest displayable rank the button is hidden.
    Title({6, 0, 50, 1, 10, 4, 90, 2, 0}, barFormat, tipFormat);
    EXPECT_FALSE(FrIsEnabled(button));
    EXPECT_FALSE(FrIsShown(button));
}

TEST_F(AttribPagesTest, FactionRowsShowInWorldTwoOrOnceEarnedWithRowTwoFirst) {
    constexpr uint32_t worldTwoMap = 30, otherMap = 31;
    MissionDef row{};
    row.world = 2;
    ConstSupplyMissionForTest(worldTwoMap, row);
    row.world = 1;
    ConstSupplyMissionForTest(otherMap, row);
    // The totals are those of kinds 2, 4 and 6. Any one of them above zero is enough to show all
    // four rows, as world 2 is by itself; without either, only row 2 remains. Row 2 comes first in
    // both outcomes.
    const struct {
        uint32_t map, total2, total4, total6;
        std::vector<uint32_t> shown;
    } cases[] = {
        {otherMap, 0, 0, 0, {2}},
        {worldTwoMap, 0, 0, 0, {2, 0, 1, 3}},
        {otherMap, 5, 0, 0, {2, 0, 1, 3}},
        {otherMap, 0, 1, 0, {2, 0, 1, 3}},
        {otherMap, 0, 0, 7, {2, 0, 1, 3}},
    };
    for (const auto &c : cases) {
        MsCliGetContext()->mapId = c.map;
        // Written without announcements, because the page is created afterwards and reads the
        // totals at that point.
        ChCliGetContext()->points.kinds[2].published = c.total2;
        ChCliGetContext()->points.kinds[4].published = c.total4;
        ChCliGetContext()->points.kinds[6].published = c.total6;
        const HFrame page = Make(AttribFactionsProc, 74);
        std::vector<uint32_t> shown;
        HFrame row = 0;
        uint32_t id = 0;
        const HFrame list = List(page);
        for (CtlFrameListGetShownRowRelative(list, kCtlRowFirst, 0, &row, &id); row;
             CtlFrameListGetShownRowRelative(list, kCtlRowNext, id, &row, &id))
            shown.push_back(id);
        EXPECT_EQ(shown, c.shown) << c.map << " " << c.total2 << c.total4 << c.total6;
        FrDestroy(page);
        // The page was the last one Make recorded, so removing the last entry drops exactly the
        // handle just destroyed.
        made.pop_back();
    }
    // A first total while the page is open shows the rows at once.
    MsCliGetContext()->mapId = otherMap;
    for (uint32_t k : {2u, 4u, 6u})
        ChCliGetContext()->points.kinds[k].published = 0;
    const HFrame page = Make(AttribFactionsProc, 75);
    const HFrame list = List(page);
    HFrame last = 0;
    // Only row 2 is shown at this point, so it is the last shown row as well as the first. Once
    // the others appear, the last one is row 3.
    CtlFrameListGetShownRowRelative(list, kCtlRowLast, 0, &last, nullptr);
    EXPECT_EQ(last, FrGetChild(list, 2));
    Points(6, 3);
    CtlFrameListGetShownRowRelative(list, kCtlRowLast, 0, &last, nullptr);
    EXPECT_EQ(last, FrGetChild(list, 3));
}

TEST_F(AttribPagesTest, AFactionBarFollowsItsStandingAndItsMaximum) {
    // Row 1 takes its maximum from single value 1, its standing from kind 3 and the total in its
    // tip from kind 4. Three different numbers make a mix-up visible.
    ChCliGetContext()->singleValues[1] = 10000;
    ChCliGetContext()->points.kinds[3].published = 2500;
    ChCliGetContext()->points.kinds[4].published = 9000;
    const HFrame page = Make(AttribFactionsProc, 76);
    const HFrame row = FrGetChild(List(page), 1);
    ASSERT_TRUE(row);
    const HFrame bar = FrGetChild(row, kAttribFactionRowBar);
    EXPECT_EQ(BarWord(bar, 70), 2500u);
    EXPECT_EQ(BarWord(bar, 71), 10000u);
    EXPECT_EQ(TipOf(row), Words(TextEncodeIdParams(696, {{1, 9000u}})));
    Points(3, 3100);
    EXPECT_EQ(BarWord(bar, 70), 3100u);
    ChCliGetContext()->singleValues[1] = 20000;
    FrSendUiMsg(UI_MSG_VALUE_2_CHANGED, 0, nullptr);
    EXPECT_EQ(BarWord(bar, 71), 20000u);
    // Another row's maximum leaves it.
    ChCliGetContext()->singleValues[1] = 1;
    FrSendUiMsg(UI_MSG_VALUE_1_CHANGED, 0, nullptr);
    EXPECT_EQ(BarWord(bar, 71), 20000u);
}

TEST_F(AttribPagesTest, TheSummaryShowsTheRecordsLineOnlyWithATextAndItsSixthNumber) {
    const HFrame page = Make(AttribSummaryProc, 77);
    const HFrame line = FrGetChild(page, kAttribSummaryRecord);
    const HFrame row = FrGetChild(FrGetChild(FrGetChild(page, kAttribSummarySection), kAttribSummarySectionList), 0);
    ASSERT_TRUE(line && row);
    const HFrame value = FrGetChild(FrGetChild(row, kAttribSummaryRowValue), 1);
    // Reads the text again on every call, so the same lambda serves before and after each
    // announcement.
    auto shownValue = [&] {
        CArray<char16_t> raw;
        CtlTextGetRawText(value, &raw);
        return raw.count ? Words(raw.data) : std::string();
    };
    EXPECT_FALSE(FrIsShown(line)) << "no record yet";
    EXPECT_EQ(shownValue(), Words(TextEncodeIdParams(4, {{1, 0u}})));
    ChCliAttribPanel record{};
    record.name = u"Tolvaric";
    // The values are 10 to 15, all different, so only the sixth, at index 5, can produce the 15
    // expected below.
    for (uint32_t i = 0; i < 6; ++i)
        record.values[i] = 10 + i;
    FrSendUiMsg(UI_MSG_ATTRIB_PANEL_NEW, UiWord<UI_MSG_ATTRIB_PANEL_NEW>(&record), nullptr);
    EXPECT_TRUE(FrIsShown(line));
    CArray<char16_t> raw;
    CtlTextMlGetRawText(line, &raw);
    EXPECT_EQ(raw.count ? Words(raw.data) : "", Words(TextEncodeIdParams(59947, {{7, u"Tolvaric"}})));
    EXPECT_EQ(shownValue(), Words(TextEncodeIdParams(4, {{1, 15u}})));
    // The same record is changed in place and announced again, this time with the message for the
    // numbers alone.
    record.values[5] = 99;
    FrSendUiMsg(UI_MSG_ATTRIB_PANEL_VALUES, UiWord<UI_MSG_ATTRIB_PANEL_VALUES>(&record), nullptr);
    EXPECT_EQ(shownValue(), Words(TextEncodeIdParams(4, {{1, 99u}})));
    record.name = u"";
    FrSendUiMsg(UI_MSG_ATTRIB_PANEL_NAME, UiWord<UI_MSG_ATTRIB_PANEL_NAME>(&record), nullptr);
    EXPECT_FALSE(FrIsShown(line)) << "an empty text hides the line";
}

}  // namespace attrib_pages_test
