// The attributes window's progress parts: the experience bar under its
// header and the titles page, one row per title track with its progress
// toward the next rank and the button that chooses the title the character
// displays. Everything shown is read from the character client when it
// announces a change; the only actions are choosing and clearing the
// displayed title.
//
// Title and rank records arrive in separate server messages: a row whose
// next rank has no record yet shows the placeholder text in its place.
#include <algorithm>
#include <string_view>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlProgressApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"
#include "Ui/Controls/UiTipApi.h"

namespace attrib_pages {

// Builds the experience bar, the titles list, the factions list and the summary page as frame
// controls. Each control creates its children in OnInitialize, fills them from the character
// client, and then registers for the messages that make it read the client again. Title and
// faction rows share ListRow: SendRowStates tells them whether they stand at an end of the list,
// and both their measuring and their arranging depend on that state. A title row whose record
// changes refreshes itself and then notifies upward, so that the titles page can sort the list
// again and resend the states. The procs at the end tie each class to the function its frames are
// created with.
constexpr uint32_t kTextNone = 3, kTextBreak = 7;
constexpr uint32_t kTextXpLabel = 776, kTextXpTip = 774, kTextXpTipLate = 775;
constexpr uint32_t kTextTitleFinal = 27531, kTextTitleLocked = 32619;
constexpr uint32_t kTextTitlePointsOfNext = 32924, kTextTitleUnranked = 30909;
constexpr uint32_t kKindXp = 0, kKindLevelUps = 9, kKindLevelStart = 13;
constexpr uint32_t kLateLevelUps = 19;
constexpr uint32_t kStatStyle = 0x300, kBarStyle = 0x300, kRowTextStyle = 0x80300, kViewStyle = 0x20080;
constexpr uint32_t kButtonStyle = 0x18300;
// Message numbers have a meaning only together with the control that receives them: 72 sets the
// value of a bar but asks a button whether it is checked, and 84 sets the kind of a bar but hands
// a list its compare function.
constexpr uint32_t kMsgBarValue = 72, kMsgBarMaximum = 74, kMsgBarLabel = 76, kMsgBarKind = 84;
constexpr uint32_t kBarKindXp = 4, kBarKindTitle = 6;
constexpr uint32_t kMsgBtnClick = 70, kMsgBtnCheck = 71, kMsgBtnIsChecked = 72;
constexpr uint32_t kMsgListCompare = 84, kMsgListResort = 81;
constexpr uint32_t kNotifyChanged = 6;
constexpr uint32_t kMouseBar = 17;
// Serves as two markers: in a title record's next points it means there is no further rank, and
// from ChCliTitleEnum it means the enumeration has ended.
constexpr uint32_t kNoFurtherRank = 0xFFFFFFFFu;
// Bits of a title record's first word. Where both are set kTenths wins, both for the bar's span
// and for its label.
constexpr uint32_t kTenths = 1, kPointsOfNext = 2;
constexpr uint32_t kTenthsMaximum = 1000;
constexpr uint32_t kSexField = 6, kSexWord = 3;
constexpr float kRowGap = 6;


// A tip whose text one function makes, rebuilt on one UI message when a
// test of its payload says so.
class FnTip final : public CUiTipSource {
public:
    using Build = TextString (*)(uint32_t argument);
    using Wants = bool (*)(uint32_t argument, uintptr_t value);
    // The argument goes unchanged to both functions, so one class serves the experience tip, which
    // ignores it, and the title and faction tips, which use it as the id of their row.
    FnTip(uint32_t argument, uint32_t message, Build build, Wants wants)
        : m_argument(argument), m_message(message), m_build(build), m_wants(wants) {}
    // Nothing is cached: each call builds the text again from the client's present values.
    const char16_t *GetText() override { return m_build(m_argument); }
    // The message is compared first because the payload can be read only as the type that belongs
    // to it; the test function must not see the value of another message.
    uint32_t OnMessage(uint32_t msg, uintptr_t value, void *) override {
        return msg == m_message && m_wants(m_argument, value);
    }
    void GetMessages(CArray<uint32_t> *messages) override { ArrayPush(messages, m_message); }

private:
    uint32_t m_argument, m_message;
    Build m_build;
    Wants m_wants;
};

// ---------------------------------------------------------------------------
// The experience bar
// ---------------------------------------------------------------------------
// Where the experience stands in its level: {start, next, xp}. The curve
// contains every value; were it ever not to, the bar shows an empty span
// rather than a wrapped one.
struct XpSpan {
    // Invariant after CurrentSpan: start <= xp <= next. Both the bar and the tip subtract these
    // unsigned numbers without testing them again.
    uint32_t start, next, xp;
};
XpSpan CurrentSpan() {
    XpSpan s{0, 0, ChCliGetPoints(kKindXp)};
    // The bounds stay 0 and 0 if the call leaves them untouched. The two clamps below then still
    // widen the span until it contains xp.
    ChCliXpLevelBounds(s.xp, &s.start, &s.next);
    ASSERTMSG(s.start <= s.xp && s.xp <= s.next, "AttribStats: experience outside its level");
    // With bounds 2000 and 4600 and 3100 points nothing changes here: the bar gets 1100 of 2600
    // and the tip says 1500 are left. With 5000 points the next bound is raised to 5000, so the
    // tip says 0 instead of wrapping below zero.
    s.start = std::min(s.start, s.xp);
    s.next = std::max(s.next, s.xp);
    return s;
}

TextString XpTipText(uint32_t) {
    const XpSpan s = CurrentSpan();
    // The comparison is strict: 19 level-ups still give the ordinary text and 20 give the late
    // one. Both texts take the points left to the next level as parameter 1.
    return TextEncodeIdParams(ChCliGetPoints(kKindLevelUps) > kLateLevelUps ? kTextXpTipLate : kTextXpTip,
                              {{1, s.next - s.xp}});
}
bool XpTipWants(uint32_t, uintptr_t value) {
    // The points message is shared by all the counters, so the payload has to be compared with the
    // experience kind before the tip is rebuilt.
    return UiArg<UI_MSG_POINTS_CHANGED>(value) == kKindXp;
}
CUiTipSource *XpTipCreate(const UiTipSourceData *) {
    return new FnTip(0, UI_MSG_POINTS_CHANGED, XpTipText, XpTipWants);
}

class AttribStats : public CUiCtl {
public:
    static constexpr const char *kProcName = "AttribStats";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        // Each statistic gets the address of the loop variable as its creation value. The address
        // is good only during that FrCreate call, because the variable ends with its pass through
        // the loop.
        for (uint32_t kind : {kKindLevelUps, kKindLevelStart})
            FrCreate(frame, kStatStyle, kind == kKindLevelUps ? kAttribStatsLevelUps : kAttribStatsLevelStart,
                     GmCharStatProc, reinterpret_cast<uintptr_t>(&kind), nullptr);
        if (const HFrame bar = FrCreate(frame, kBarStyle, kAttribStatsBar, UiCtlProgressStatusProc, 0, nullptr)) {
            FrSetMouseFlags(bar, 1u << kMouseBar, 0);
            FrSendMsg(bar, kMsgBarKind, kBarKindXp, nullptr);
            const UiTipSourceData tip{XpTipCreate, 0};
            FrSetTip(bar, 0, UiTipProcSource, &tip, sizeof tip);
        }
        // The first fill has to be asked for here, since the message registered next only reports
        // later changes.
        Refresh();
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        // Handles the experience kind only; the bar shows nothing that depends on the level-up
        // counters. Returning false leaves the message unclaimed.
        if (msg->id == UI_MSG_POINTS_CHANGED && UiArg<UI_MSG_POINTS_CHANGED>(value) == kKindXp)
            Refresh();
        return false;
    }
    // The bar along the bottom at the full width, the two statistics above
    // it at the left and the right.
    void OnArranged(const FrArrangedMsg &a) override {
        // Positions count upward from the bottom edge: the bar at y 0 is the lowest part, and the
        // statistics start at its height. The right statistic is placed by its own measured width,
        // so it ends at the window's right edge.
        const float w = a.clientWidth;
        const HFrame bar = FrGetChild(frame, kAttribStatsBar);
        const float barH = GmCtlMeasuredIn(bar, w).h;
        GmCtlPut(bar, 0, 0, w, barH);
        const HFrame left = FrGetChild(frame, kAttribStatsLevelUps), right = FrGetChild(frame, kAttribStatsLevelStart);
        const FrSize l = GmCtlMeasuredIn(left, w / 2), r = GmCtlMeasuredIn(right, w / 2);
        GmCtlPut(left, 0, barH, l.w, l.h);
        GmCtlPut(right, w - r.w, barH, r.w, r.h);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // Has to measure with the same widths as OnArranged, the full width for the bar and half
        // of it for each statistic, or text that wraps would get a height that does not fit.
        const float w = m.width;
        const FrSize l = GmCtlMeasuredIn(FrGetChild(frame, kAttribStatsLevelUps), w / 2),
                     r = GmCtlMeasuredIn(FrGetChild(frame, kAttribStatsLevelStart), w / 2);
        *m.desired = FrSize{w, GmCtlMeasuredIn(FrGetChild(frame, kAttribStatsBar), w).h + std::max(l.h, r.h)};
    }

private:
    void Refresh() {
        const HFrame bar = FrGetChild(frame, kAttribStatsBar);
        // The bar is looked up by its id each time rather than kept, so a bar that could not be
        // created simply means there is nothing to fill.
        if (!bar)
            return;
        const XpSpan s = CurrentSpan();
        // The bar works relative to the start of the level, while the label below shows the full
        // experience. At 3100 points in a level from 2000 to 4600 the bar stands at 1100 of 2600
        // and the label says 3100.
        FrSendMsg(bar, kMsgBarMaximum, s.next - s.start, nullptr);
        FrSendMsg(bar, kMsgBarValue, s.xp - s.start, nullptr);
        FrSendMsg(bar, kMsgBarLabel, reinterpret_cast<uintptr_t>(TextEncodeIdParams(kTextXpLabel, {{1, s.xp}})),
                  nullptr);
    }
};

// ---------------------------------------------------------------------------
// The titles page
// ---------------------------------------------------------------------------
// A rank's record, or null while the server has not described it.
const ChCliTrackRecord *Rank(uint32_t rank) {
    return ChCliTrackFind(rank);
}
// Gives 0 both for a rank without a record and for one whose value is 0. The sort order and the
// row's rank line treat the two cases alike, as unranked.
uint32_t RankValue(uint32_t rank) {
    const ChCliTrackRecord *r = Rank(rank);
    return r ? r->values[1] : 0;
}
// A rank's name as a nested parameter: the placeholder while its record is
// missing or its name is not coded text.
TextString RankName(uint32_t rank) {
    const ChCliTrackRecord *r = Rank(rank);
    return r && TextIsEncoded(r->name) ? r->name : TextEncodeId(kTextNone);
}
TextString TitleName(uint32_t title) {
    // The id is tested against the table's size before the lookup, so a title past the constants
    // gives the placeholder text instead of a read beyond the table.
    const TitleDef *t = title < kConstTitleCount ? ConstTitleGet(title) : nullptr;
    return TextEncodeId(t ? t->nameId : kTextNone);
}

}  // namespace attrib_pages

// Turns a title record into a value and a maximum for the bar, with value <= maximum in every
// case. The sort order uses the same result, so rows are ordered by the progress they show.
AttribTitleBar AttribTitleBarOf(const ChCliTitleRecord &t) {
    using namespace attrib_pages;
    // Words of the record as used throughout: 0 flags, 1 points, 2 present rank, 3 points at which
    // that rank starts, 4 next rank, 5 points of the next rank, 7 the lowest rank that may be
    // displayed.
    const uint32_t flags = t.words[0], points = t.words[1], rankPoints = t.words[3], nextPoints = t.words[5];
    // Tested before the final rank, so a title with this flag shows its own count out of 1000 even
    // at the last rank: 437 points give 437 of 1000, and 1200 are cut to 1000.
    if (flags & kTenths)
        return {std::min(points, kTenthsMaximum), kTenthsMaximum};
    // Has to come before the subtraction: the marker is the largest 32-bit number and would
    // otherwise make a huge span. One of one draws a full bar.
    if (nextPoints == kNoFurtherRank)
        return {1, 1};
    // Points below the rank's start or a next rank below it come from the
    // server: an empty span then, never a wrapped one.
    const uint32_t maximum = nextPoints > rankPoints ? nextPoints - rankPoints : 0;
    // With a rank that starts at 100 and a next one at 250, 175 points give 75 of 150, 90 points
    // give 0 of 150 and 400 points give 150 of 150. With a next rank at 80 the result is 0 of 0.
    return {points > rankPoints ? std::min(points - rankPoints, maximum) : 0, maximum};
}

// Answers 1 when title a belongs below title b. The tests run from the strongest to the weakest:
// final rank first, then class, then the rank's value, then progress, and each is reached only
// when the ones before it are equal. Both ids must be ones that ChCliTitleGet has a record for.
uint32_t AttribTitleGoesAfter(uint32_t a, uint32_t b) {
    using namespace attrib_pages;
    const ChCliTitleRecord &ra = *ChCliTitleGet(a), &rb = *ChCliTitleGet(b);
    const bool finalA = ra.words[5] == kNoFurtherRank, finalB = rb.words[5] == kNoFurtherRank;
    // Titles that have reached their last rank stand above all the others, so a goes after when
    // only b is final.
    if (finalA != finalB)
        return finalB ? 1 : 0;
    const uint32_t valueA = RankValue(ra.words[2]), valueB = RankValue(rb.words[2]);
    // Class 0 holds ranked titles that count plain points, class 1 ranked titles that carry the
    // tenths flag, and class 2 titles whose rank has value 0 or no record yet. Lower classes come
    // first, which puts the unranked titles last.
    const uint32_t classA = valueA == 0 ? 2 : (ra.words[0] & 1), classB = valueB == 0 ? 2 : (rb.words[0] & 1);
    if (classA != classB)
        return classA > classB ? 1 : 0;
    // Within a class the higher rank value comes first, so a goes after when b's value is the
    // greater.
    if (valueA != valueB)
        return valueB > valueA ? 1 : 0;
    const AttribTitleBar ba = AttribTitleBarOf(ra), bb = AttribTitleBarOf(rb);
    // a / ma <= b / mb without division; an empty span counts as none done.
    const uint64_t left = uint64_t(ba.value) * bb.maximum, right = uint64_t(bb.value) * ba.maximum;
    // Needs a test of its own: with a maximum of 0 both products are 0 and the titles would look
    // equal. A title with an empty span goes after one that has a span.
    if (ba.maximum == 0 || bb.maximum == 0)
        return (ba.maximum == 0 ? 0u : 1u) <= (bb.maximum == 0 ? 0u : 1u) ? 1 : 0;
    return left <= right ? 1 : 0;
}

namespace attrib_pages {

// A server format with its parameters: the placeholder unless it is coded
// text that starts with an id.
TextString WithParams(const char16_t *format, TextParams params) {
    return TextIsEncoded(format) ? TextEncodeRawIdParams(format, params) : TextEncodeId(kTextNone);
}

// Makes the tip of a title row: at the last rank one closing text, otherwise the goal of the next
// rank, with a line about the lowest displayable rank added when it applies.
TextString TitleTipText(uint32_t title) {
    const ChCliTitleRecord &t = *ChCliTitleGet(title);
    const uint32_t rank = t.words[2], rankPoints = t.words[3], next = t.words[4], nextPoints = t.words[5];
    const uint32_t lowest = t.words[7];
    if (nextPoints == kNoFurtherRank)
        return TextEncodeIdParams(kTextTitleFinal, {{10, RankName(rank)}, {11, TitleName(title)}});
    // The record of the next rank may still be missing. Its name is then the placeholder, and its
    // points are formatted with flags 0 in place of the record's own first value.
    const ChCliTrackRecord *nextRank = Rank(next);
    TextString tip = WithParams(t.text2, {{10, RankName(next)},
                                          {11, ChCliFormatTrackValue(nextRank ? nextRank->values[0] : 0, nextPoints)}});
    // Added only when the present rank starts above 0 points and is still below the lowest rank
    // that may be displayed. The second condition is the one under which the row hides its button,
    // so the line explains the missing button.
    if (rankPoints != 0 && rank < lowest)
        tip = TextAppendIdParams(TextAppendId(tip, kTextBreak), kTextTitleLocked, {{10, RankName(lowest)}});
    return tip;
}
bool TitleTipWants(uint32_t title, uintptr_t value) {
    return UiArg<UI_MSG_TITLE_CHANGED>(value) == title;
}
CUiTipSource *TitleTipCreate(const UiTipSourceData *data) {
    return new FnTip(uint32_t(data->argument), UI_MSG_TITLE_CHANGED, TitleTipText, TitleTipWants);
}

uint32_t OwnSex() {
    const uint32_t *look = ChCliPlayerGetAppearance(MsCliGetOwnPlayerNumber());
    // An appearance that is not available yet counts as 0. The mask keeps the result at 0 or 1
    // whatever the decoded field holds.
    return look ? ChCliAppearanceDecodeField(kSexField, look[kSexWord]) & 1 : 0;
}

// Rows of the pages' lists hear their state bits as message 70.
class ListRow : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

protected:
    // Returns true once the message is dealt with, so a derived row must call this first and stop
    // there. Other bits in the value are dropped before the comparison.
    bool RowState(const FrameMsg *msg, uintptr_t value) {
        if (msg->id != kAttribRowMsgState)
            return false;
        const uint32_t bits = uint32_t(value) & (kAttribRowFirst | kAttribRowLast);
        // A new state changes the gaps and so the height of the row, which has to be measured
        // again. Skipping equal states matters because SendRowStates writes to every row after
        // each change of the list.
        if (bits != m_state) {
            m_state = bits;
            FrInvalidateSize(frame);
        }
        return true;
    }
    // 0 means a row in the middle, with a gap above and below; a row keeps this until its page
    // sends the first state.
    uint32_t m_state = 0;
};

class AttribTitleRow : public ListRow {
public:
    static constexpr const char *kProcName = "AttribTitleRow";

    void OnCreate(uintptr_t value) override {
        // The attached word is the title id that the page passed to CtlFrameListAddRow. It is
        // stored before OnInitialize, which needs it for the tip and the first Refresh.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_title = word ? uint32_t(*word) : 0;
    }
    void OnInitialize() {
        FrCreate(frame, kButtonStyle, kAttribTitleRowButton, UiCtlBtnProc, 0, nullptr);
        if (const HFrame bar = FrCreate(frame, kBarStyle, kAttribTitleRowBar, UiCtlProgressStatusProc, 0, nullptr)) {
            FrSetMouseFlags(bar, 0, ~0u);
            FrSendMsg(bar, kMsgBarKind, kBarKindTitle, nullptr);
        }
        FrCreate(frame, kRowTextStyle, kAttribTitleRowRank, CtlTextProc, 0, nullptr);
        // The tip hangs on the whole row and carries the title id, from which TitleTipCreate
        // builds the source. The bar has no tip of its own, unlike the experience bar.
        const UiTipSourceData tip{TitleTipCreate, m_title};
        FrSetTip(frame, 0, UiTipProcSource, &tip, sizeof tip);
        const FrPoint offset{32, 0};
        FrSetTipParams(frame, 10, 3, &offset);
        Refresh();
        FrRegisterMsg(frame, UI_MSG_PLAYER_TITLE);
        FrRegisterMsg(frame, UI_MSG_TITLE_CHANGED);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (RowState(msg, value))
            return true;
        switch (msg->id) {
        case UI_MSG_PLAYER_TITLE:
            // The message is sent for other players too, so the number in its first word must
            // match our own before the check mark is read again.
            if (const uint32_t *w = UiArg<UI_MSG_PLAYER_TITLE>(value); w && w[0] == MsCliGetOwnPlayerNumber())
                Refresh();
            return false;
        case UI_MSG_TITLE_CHANGED:
            if (UiArg<UI_MSG_TITLE_CHANGED>(value) == m_title) {
                // The row refreshes itself before it notifies. The page then sorts the list and
                // resends the row states, which may in turn change the height of this row.
                Refresh();
                FrNotifyParent(frame, kNotifyChanged, m_title, nullptr);
            }
            return false;
        default:
            return false;
        }
    }
    // Makes the whole row act as its button: a press of button 0 is passed on as a click. A hidden
    // or disabled button is left alone, so a title below its lowest displayable rank cannot be
    // chosen this way.
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            if (const HFrame b = FrGetChild(frame, kAttribTitleRowButton); b && FrIsShown(b) && FrIsEnabled(b))
                FrSendMsg(b, kMsgBtnClick, 0, nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kAttribTitleRowButton || n.code != kCtlNotifyClicked)
            return;
        uint32_t checked = 0;
        // Asked after the click, so the answer is the new state: checked chooses this title,
        // unchecked clears the displayed one. No state is kept here; the check mark is set again
        // from the client in Refresh.
        FrSendMsg(n.sender, kMsgBtnIsChecked, 0, &checked);
        if (checked)
            ChCliSendCmd94(m_title);
        else
            ChCliSendCmd95();
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth;
        // The gap above is left out for the first shown row. The contents hang from this line
        // downward, so the gap below a row needs no position here; it is the space OnMeasure added
        // and nothing fills.
        float top = a.clientHeight - ((m_state & kAttribRowFirst) ? 0 : kRowGap);
        const HFrame button = FrGetChild(frame, kAttribTitleRowButton);
        FrSize b{};
        if (button)
            FrMeasureUnbounded(&b, button);
        GmCtlPut(button, 0, top - b.h, b.w, b.h);
        const HFrame rank = FrGetChild(frame, kAttribTitleRowRank), bar = FrGetChild(frame, kAttribTitleRowBar);
        const FrSize r = GmCtlMeasuredIn(rank, w - b.w), g = GmCtlMeasuredIn(bar, w - b.w);
        // The rank text stands at the top with the bar right under it, both to the right of the
        // button and over the rest of the width.
        GmCtlPut(rank, b.w, top - r.h, w - b.w, r.h);
        GmCtlPut(bar, b.w, top - r.h - g.h, w - b.w, g.h);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize b{};
        if (const HFrame button = FrGetChild(frame, kAttribTitleRowButton))
            FrMeasureUnbounded(&b, button);
        // Never negative, even in a row narrower than its button.
        const float rest = std::max(m.width - b.w, 0.f);
        const float texts = GmCtlMeasuredIn(FrGetChild(frame, kAttribTitleRowRank), rest).h +
                            GmCtlMeasuredIn(FrGetChild(frame, kAttribTitleRowBar), rest).h;
        // A middle row gets 12 units of gap, a first or last one 6, and a row that is both gets
        // none. Two neighbours are therefore 12 apart. The same state bit decides the upper gap in
        // OnArranged, so the two must be changed together.
        const float gaps = ((m_state & kAttribRowFirst) ? 0 : kRowGap) + ((m_state & kAttribRowLast) ? 0 : kRowGap);
        *m.desired = FrSize{m.width, std::max(b.h, texts) + gaps};
    }
    uint32_t Title() const { return m_title; }

private:
    // Fills the button, bar and rank text from the title's record, each only if its child exists.
    // It runs on creation, on a change of the title, and on a change of the title our own player
    // displays.
    void Refresh() {
        const ChCliTitleRecord &t = *ChCliTitleGet(m_title);
        const uint32_t flags = t.words[0], points = t.words[1], rank = t.words[2], rankPoints = t.words[3];
        const uint32_t nextPoints = t.words[5], lowest = t.words[7];
        if (const HFrame b = FrGetChild(frame, kAttribTitleRowButton)) {
            // The player's displayed title is compared with the title's present rank, not with the
            // title id that the command sends.
            FrSendMsg(b, kMsgBtnCheck, ChCliPlayerGetTitle(MsCliGetOwnPlayerNumber()) == rank ? 1 : 0, nullptr);
            const bool usable = rank >= lowest;
            FrShow(b, usable ? 1 : 0);
            FrEnable(b, usable ? 1 : 0);
        }
        if (const HFrame bar = FrGetChild(frame, kAttribTitleRowBar)) {
            const AttribTitleBar v = AttribTitleBarOf(t);
            FrSendMsg(bar, kMsgBarMaximum, v.maximum, nullptr);
            FrSendMsg(bar, kMsgBarValue, v.value, nullptr);
            // Titles with the points flag show two numbers. At the last rank there is no next
            // number, so the start of the rank stands in: 1200 points in a last rank that starts
            // at 1000 are passed as 1200 and 1000. Other titles let the flags decide the format of
            // a single number.
            const TextString pointsText =
                (flags & kPointsOfNext) && !(flags & kTenths)
                    ? TextEncodeIdParams(kTextTitlePointsOfNext,
                                         {{1, points}, {2, nextPoints == kNoFurtherRank ? rankPoints : nextPoints}})
                    : ChCliFormatTrackValue(flags, points);
            FrSendMsg(bar, kMsgBarLabel, reinterpret_cast<uintptr_t>(WithParams(t.text1, {{10, pointsText}})),
                      nullptr);
        }
        if (const HFrame r = FrGetChild(frame, kAttribTitleRowRank)) {
            // A rank without a record or with value 0 shows the unranked text with the title's
            // name. Otherwise the rank's text is asked for with the sex of our own character.
            const TextString text = RankValue(rank) != 0 && Rank(rank)
                                        ? ChCliTrackGetText(rank, OwnSex(), 1)
                                        : TextEncodeIdParams(kTextTitleUnranked, {{10, TitleName(m_title)}});
            CtlTextSetText(r, text);
        }
    }

    uint32_t m_title = 0;
};

// Handed to the list as its compare function. A row that is not an AttribTitleRow gives 0, which
// means it does not go after the other.
uint32_t CompareRows(HFrame x, HFrame y) {
    const AttribTitleRow *a = CtlInstanceOf<AttribTitleRow>(x), *b = CtlInstanceOf<AttribTitleRow>(y);
    return a && b ? AttribTitleGoesAfter(a->Title(), b->Title()) : 0;
}

// Every shown row learns whether it is the first or the last shown.
void SendRowStates(HFrame list) {
    HFrame first = 0, last = 0;
    CtlFrameListGetShownRowRelative(list, kCtlRowFirst, 0, &first, nullptr);
    CtlFrameListGetShownRowRelative(list, kCtlRowLast, 0, &last, nullptr);
    HFrame row = 0;
    uint32_t id = 0;
    // Walks all rows and not only the shown ones, so a row that was first and is now hidden loses
    // its bit. The walk ends when the list hands back no row.
    for (CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id); row;
         CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id)) {
        const uint32_t bits =
            FrIsVisible(row) ? ((row == first ? kAttribRowFirst : 0) | (row == last ? kAttribRowLast : 0)) : 0;
        FrSendMsg(row, kAttribRowMsgState, bits, nullptr);
    }
}

class AttribTitles : public CUiCtl {
public:
    static constexpr const char *kProcName = "AttribTitles";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        const HFrame view =
            FrCreate(frame, kViewStyle, kAttribPageView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        const HFrame list = CtlViewGetContent(view);
        if (!list)
            return;
        // Set before the first row is added, because no sort is requested after the loop below.
        FrSendMsg(list, kMsgListCompare, reinterpret_cast<uintptr_t>(&CompareRows), nullptr);
        uint32_t cursor = 0;
        for (uint32_t title = ChCliTitleEnum(&cursor); title != kNoFurtherRank; title = ChCliTitleEnum(&cursor))
            CtlFrameListAddRow(list, 0, title, AttribTitleRowProc, title);
        SendRowStates(list);
        FrRegisterMsg(frame, UI_MSG_TITLE_CHANGED);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != UI_MSG_TITLE_CHANGED)
            return false;
        const HFrame list = List();
        const uint32_t title = UiArg<UI_MSG_TITLE_CHANGED>(value);
        // A title the server has described but not yet given points has no row.
        if (list && !FrGetChild(list, int32_t(title)) && ChCliTitleGetWord1(title) != 0) {
            CtlFrameListAddRow(list, 0, title, AttribTitleRowProc, title);
            SendRowStates(list);
        }
        return false;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        const HFrame list = List();
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        // The row's notice arrives wrapped by the list: the outer code and the code in the record
        // must both say changed. The pointer is tested before the record is read.
        if (!list || n.code != kNotifyChanged || !row || row->code != kNotifyChanged)
            return;
        FrSendMsg(list, kMsgListResort, row->childId, nullptr);
        SendRowStates(list);
    }
    void OnArranged(const FrArrangedMsg &a) override { GmCtlPut(FrGetChild(frame, kAttribPageView), 0, 0, a.clientWidth, a.clientHeight); }

private:
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kAttribPageView)); }
};


// ---------------------------------------------------------------------------
// The factions page
// ---------------------------------------------------------------------------
struct FactionRowDef {
    // Standing and total are counters for ChCliGetPoints, the one for the bar and its label, the
    // other for the tip. The last field is the message that announces a new maximum for this row.
    uint32_t name, icon, standing, total, tip, maximumMsg;
};
// The index is the faction number used as row id and attached value. A row's maximum is single
// value number index + 1, so the order of the entries must match the numbered messages: index 2
// reads value 3 and listens for UI_MSG_VALUE_3_CHANGED.
constexpr FactionRowDef kFactionRows[kAttribFactionCount] = {
    {27709, 191406, 1, 2, 695, UI_MSG_VALUE_1_CHANGED},
    {27710, 191408, 3, 4, 696, UI_MSG_VALUE_2_CHANGED},
    {27711, 191412, 11, 12, 27708, UI_MSG_VALUE_3_CHANGED},
    {95122, 369945, 5, 6, 95124, UI_MSG_VALUE_4_CHANGED},
};
// The two equal numbers are unrelated: the first is an index into kFactionRows, the second a world
// number from the mission table.
constexpr uint32_t kAlwaysShownFaction = 2, kFactionWorld = 2;
constexpr uint32_t kTextFactionLabel = 31262;
constexpr uint32_t kFactionNameColour = 0xFFFFEAB8;
constexpr float kIconSize = 32, kIconGap = 4;

TextString FactionTipText(uint32_t faction) {
    const FactionRowDef &d = kFactionRows[faction];
    return TextEncodeIdParams(d.tip, {{1, ChCliGetPoints(d.total)}});
}
bool FactionTipWants(uint32_t faction, uintptr_t value) {
    // The tip follows the total counter, while the row's bar follows the standing, so a change of
    // one does not rebuild the other.
    return UiArg<UI_MSG_POINTS_CHANGED>(value) == kFactionRows[faction].total;
}
CUiTipSource *FactionTipCreate(const UiTipSourceData *data) {
    return new FnTip(uint32_t(data->argument), UI_MSG_POINTS_CHANGED, FactionTipText, FactionTipWants);
}

void MakeIcon(HFrame image, uint32_t file) {
    constexpr uint32_t kTextureFlags = 32, kOp = 7, kStage = 0x12, kMaterialFlags = 992;
    // A missing image frame is treated like a missing texture: both end here, and the row stays
    // without a picture but keeps the icon's space.
    HGrTexture texture = image ? GrTextureCreateFromFile(FileIdName(file).name, kTextureFlags) : nullptr;
    if (!texture)
        return;
    const uint32_t op = kOp, stage = kStage;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kMaterialFlags, 0);
    // Closed before the material is tested, so the texture handle is released on the failing path
    // as well. The material's handle is closed in the same way once the image has been set.
    HandleCloseClear(&texture);
    if (!material)
        return;
    const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {kIconSize, kIconSize};
    CtlImgSetImage(image, material, extent, origin, natural);
    HandleCloseClear(&material);
}

class AttribFactionRow : public ListRow {
public:
    static constexpr const char *kProcName = "AttribFactionRow";

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // A missing word becomes the count itself, one past the last faction, so the assertion
        // reports it like any other bad number. The clamp then makes it faction 3, which keeps
        // every later index into kFactionRows within the table.
        const uint32_t f = word ? uint32_t(*word) : kAttribFactionCount;
        ASSERTMSG(f < kAttribFactionCount, "AttribFactionRow: a faction past 3");
        m_faction = std::min(f, kAttribFactionCount - 1);
    }
    void OnInitialize() {
        const FactionRowDef &d = kFactionRows[m_faction];
        if (const HFrame name = FrCreate(frame, kRowTextStyle, kAttribFactionRowName, CtlTextProc,
                                         reinterpret_cast<uintptr_t>(TextEncodeId(d.name)), nullptr))
            UiSkinSetTextColour(name, kFactionNameColour);
        if (const HFrame bar = FrCreate(frame, kBarStyle, kAttribFactionRowBar, UiCtlProgressStatusProc, 0, nullptr)) {
            FrSetMouseFlags(bar, 0, ~0u);
            FrSendMsg(bar, kMsgBarKind, kBarKindTitle, nullptr);
        }
        MakeIcon(FrCreate(frame, 0, kAttribFactionRowIcon, CtlImgProc, 0, nullptr), d.icon);
        const UiTipSourceData tip{FactionTipCreate, m_faction};
        FrSetTip(frame, 0, UiTipProcSource, &tip, sizeof tip);
        const FrPoint offset{0, 0};
        FrSetTipParams(frame, 10, 3, &offset);
        Refresh();
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
        FrRegisterMsg(frame, d.maximumMsg);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (RowState(msg, value))
            return true;
        // Two sources can change the bar: this faction's maximum, which has a message of its own,
        // and the standing counter, which shares the points message and must be picked out by its
        // kind.
        if (msg->id == kFactionRows[m_faction].maximumMsg ||
            (msg->id == UI_MSG_POINTS_CHANGED && UiArg<UI_MSG_POINTS_CHANGED>(value) == kFactionRows[m_faction].standing))
            Refresh();
        return false;
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth;
        const float top = a.clientHeight - ((m_state & kAttribRowFirst) ? 0 : kRowGap);
        GmCtlPut(FrGetChild(frame, kAttribFactionRowIcon), 0, top - kIconSize, kIconSize, kIconSize);
        // The texts start 36 units in, past the icon and its gap: in a row 200 wide they get 164.
        // OnMeasure has to use the same rest.
        const float x = kIconSize + kIconGap, rest = std::max(w - x, 0.f);
        const HFrame name = FrGetChild(frame, kAttribFactionRowName), bar = FrGetChild(frame, kAttribFactionRowBar);
        const FrSize n = GmCtlMeasuredIn(name, rest), b = GmCtlMeasuredIn(bar, rest);
        GmCtlPut(name, x, top - n.h, rest, n.h);
        GmCtlPut(bar, x, top - n.h - b.h, rest, b.h);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float rest = std::max(m.width - kIconSize - kIconGap, 0.f);
        const float texts = GmCtlMeasuredIn(FrGetChild(frame, kAttribFactionRowName), rest).h +
                            GmCtlMeasuredIn(FrGetChild(frame, kAttribFactionRowBar), rest).h;
        // Same gaps as in the title rows. The icon's 32 units are the least height, even if both
        // texts are lower.
        const float gaps = ((m_state & kAttribRowFirst) ? 0 : kRowGap) + ((m_state & kAttribRowLast) ? 0 : kRowGap);
        *m.desired = FrSize{m.width, std::max(kIconSize, texts) + gaps};
    }

private:
    void Refresh() {
        const HFrame bar = FrGetChild(frame, kAttribFactionRowBar);
        if (!bar)
            return;
        const uint32_t standing = ChCliGetPoints(kFactionRows[m_faction].standing);
        const uint32_t maximum = ChCliGetSingleValue(m_faction + 1);
        FrSendMsg(bar, kMsgBarMaximum, maximum, nullptr);
        // Only the bar is capped. With a standing of 12000 and a maximum of 10000 the bar is full,
        // while the label still names 12000 and 10000.
        FrSendMsg(bar, kMsgBarValue, std::min(standing, maximum), nullptr);
        FrSendMsg(bar, kMsgBarLabel,
                  reinterpret_cast<uintptr_t>(TextEncodeIdParams(kTextFactionLabel, {{1, standing}, {2, maximum}})),
                  nullptr);
    }

    uint32_t m_faction = 0;
};

class AttribFactions : public CUiCtl {
public:
    static constexpr const char *kProcName = "AttribFactions";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        const HFrame view =
            FrCreate(frame, kViewStyle, kAttribPageView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        const HFrame list = CtlViewGetContent(view);
        if (!list)
            return;
        for (uint32_t f = 0; f < kAttribFactionCount; ++f)
            CtlFrameListAddRow(list, 0, f, AttribFactionRowProc, f);
        // Runs once all rows exist, since it shows, hides and moves them by id.
        Evaluate();
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
    }
    // Any of the totals decides, counter 6 as well as 2 and 4: a row that
    // earns its first points shows at once.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_POINTS_CHANGED) {
            const uint32_t kind = UiArg<UI_MSG_POINTS_CHANGED>(value);
            if (kind == kFactionRows[0].total || kind == kFactionRows[1].total || kind == kFactionRows[3].total)
                Evaluate();
        }
        return false;
    }
    void OnArranged(const FrArrangedMsg &a) override { GmCtlPut(FrGetChild(frame, kAttribPageView), 0, 0, a.clientWidth, a.clientHeight); }

private:
    // Decides which factions are shown. Row 2 is always there; the other three appear or vanish
    // together, when the current map lies in the faction world or when any of their totals is
    // above 0. A total earned with one of the three therefore shows all three.
    void Evaluate() {
        const HFrame list = CtlViewGetContent(FrGetChild(frame, kAttribPageView));
        if (!list)
            return;
        const uint32_t map = MsCliGetMapId();
        // The map id is tested against the size of the mission table first, so an id outside it
        // counts as another world.
        const bool world = map < kConstMissionCount && ConstGetMission(map)->world == kFactionWorld;
        const bool earned = ChCliGetPoints(kFactionRows[0].total) || ChCliGetPoints(kFactionRows[1].total) ||
                            ChCliGetPoints(kFactionRows[3].total);
        for (uint32_t f = 0; f < kAttribFactionCount; ++f)
            CtlFrameListShowRow(list, f, f == kAlwaysShownFaction || world || earned ? 1 : 0);
        // Puts the always shown faction on top, ahead of the rows added before it. The row states
        // follow last because both the showing and the moving change which row is first.
        CtlFrameListMoveRow(list, kAlwaysShownFaction, kCtlRowMoveStart, 0);
        SendRowStates(list);
    }
};


// ---------------------------------------------------------------------------
// The summary page
// ---------------------------------------------------------------------------
constexpr uint32_t kTextSummaryIntro = 59946, kTextSummaryRecord = 59947, kTextSummarySection = 68600;
constexpr uint32_t kTextSummaryRow = 68598, kTextSummaryRowTip = 68599;
constexpr uint32_t kSummaryRowValueKind = 2, kSummarySectionKind = 1;
constexpr uint32_t kSummaryTextStyle = 0x4300;
constexpr uint32_t kLocationBitIntro = 549;
constexpr uint32_t kSummaryValueWord = 5;  // the record's sixth number

class AttribSummaryRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "AttribSummaryRow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_kind = word ? uint32_t(*word) : 0;
    }
    // Only a row of the value kind gets a child and listens for messages; any other kind stays
    // empty.
    void OnInitialize() {
        if (m_kind != kSummaryRowValueKind)
            return;
        const HFrame stat = FrCreate(frame, 0, kAttribSummaryRowValue, UiCtlStatProc, 0, nullptr);
        if (!stat)
            return;
        FrSendMsg(stat, kUiStatMsgLabel, reinterpret_cast<uintptr_t>(TextEncodeId(kTextSummaryRow)), nullptr);
        const std::u16string_view tip(TextEncodeId(kTextSummaryRowTip));
        // The size is in bytes and includes the closing zero: a text of 5 units is passed as 12
        // bytes. The view ends before that zero, hence the + 1.
        FrSetTip(stat, 0, UiTipProcText, tip.data(), uint32_t((tip.size() + 1) * sizeof(char16_t)));
        const FrPoint offset{0, 0};
        FrSetTipParams(stat, 12, 3, &offset);
        Refresh(ChCliGetAttribPanel());
        FrRegisterMsg(frame, UI_MSG_ATTRIB_PANEL_NEW);
        FrRegisterMsg(frame, UI_MSG_ATTRIB_PANEL_VALUES);
    }
    // Both messages carry the record itself, so it is used directly instead of being asked for
    // again. A changed name is left to the page, which shows it.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_ATTRIB_PANEL_NEW)
            Refresh(UiArg<UI_MSG_ATTRIB_PANEL_NEW>(value));
        else if (msg->id == UI_MSG_ATTRIB_PANEL_VALUES)
            Refresh(UiArg<UI_MSG_ATTRIB_PANEL_VALUES>(value));
        return false;
    }
    void OnArranged(const FrArrangedMsg &a) override { GmCtlPut(FrGetChild(frame, kAttribSummaryRowValue), 0, 0, a.clientWidth, a.clientHeight); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = GmCtlMeasuredIn(FrGetChild(frame, kAttribSummaryRowValue), m.width);
    }

private:
    void Refresh(const ChCliAttribPanel *record) {
        // Without a record the statistic shows 0. The stored word is passed on as a signed number.
        if (const HFrame stat = FrGetChild(frame, kAttribSummaryRowValue))
            FrSendMsg(stat, kUiStatMsgNumber,
                      UiWord<kUiStatMsgNumber>(int32_t(record ? record->values[kSummaryValueWord] : 0)), nullptr);
    }
    uint32_t m_kind = 0;
};

class AttribSummarySection : public CUiCtl {
public:
    static constexpr const char *kProcName = "AttribSummarySection";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        if (const HFrame title = FrCreate(frame, kSummaryTextStyle, kAttribSummarySectionTitle, CtlTextProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeId(kTextSummarySection)), nullptr))
            FrSetFont(title, 8);
        if (const HFrame list = FrCreate(frame, kSummaryTextStyle, kAttribSummarySectionList, CtlFrameListProc, 0, nullptr))
            CtlFrameListAddRow(list, 0, 0, AttribSummaryRowProc, kSummaryRowValueKind);
    }
    void OnArranged(const FrArrangedMsg &a) override { Stack(a.clientWidth, a.clientHeight, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            Stack(m.width, m.height, m.desired);
    }

private:
    // Serves measuring and arranging with one walk, so the two cannot disagree. With a size to
    // fill nothing is placed. At height 100 with a title of 14 and a list of 20, arranging puts
    // them at 86 and 66; measuring gives 34, whatever the height was.
    void Stack(float w, float h, FrSize *desired) {
        float top = h;
        for (uint32_t id : {uint32_t(kAttribSummarySectionTitle), uint32_t(kAttribSummarySectionList)}) {
            const HFrame c = FrGetChild(frame, id);
            const float ch = GmCtlMeasuredIn(c, w).h;
            if (!desired)
                GmCtlPut(c, 0, top - ch, w, ch);
            top -= ch;
        }
        if (desired)
            *desired = FrSize{w, h - top};
    }
};

class AttribSummary : public CUiCtl {
public:
    static constexpr const char *kProcName = "AttribSummary";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, 0, kAttribSummaryRecord, CtlTextMlProc, 0, nullptr);
        FrCreate(frame, 0, kAttribSummaryIntro, CtlTextMlProc, 0, nullptr);
        FrCreate(frame, 0, kAttribSummarySection, AttribSummarySectionProc, kSummarySectionKind, nullptr);
        SetRecord(ChCliGetAttribPanel());
        SetIntro();
        for (uint32_t code : {uint32_t(UI_MSG_ATTRIB_PANEL_NEW), uint32_t(UI_MSG_ATTRIB_PANEL_NAME),
                              uint32_t(UI_MSG_HERO_ADDED), uint32_t(UI_MSG_LOCATION_BITS), uint32_t(UI_MSG_LOCATION_BIT_SET)})
            FrRegisterMsg(frame, code);
    }
    // A new record changes the name line here and the number in AttribSummaryRow, which listens
    // for the same message. The name message concerns this page alone.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_ATTRIB_PANEL_NEW:
            SetRecord(UiArg<UI_MSG_ATTRIB_PANEL_NEW>(value));
            return false;
        case UI_MSG_ATTRIB_PANEL_NAME:
            SetRecord(UiArg<UI_MSG_ATTRIB_PANEL_NAME>(value));
            return false;
        case UI_MSG_HERO_ADDED:
        case UI_MSG_LOCATION_BITS:
            SetIntro();
            return false;
        case UI_MSG_LOCATION_BIT_SET:
            // The message reports single bits; only the one tied to the introduction matters here.
            // A payload of null is ignored.
            if (const uint32_t *w = UiArg<UI_MSG_LOCATION_BIT_SET>(value); w && w[0] == kLocationBitIntro)
                SetIntro();
            return false;
        default:
            return false;
        }
    }
    // From the top: the record's line and the introduction, each with a
    // line's gap after it when shown, then the section.
    void OnArranged(const FrArrangedMsg &a) override { Stack(a.clientWidth, a.clientHeight, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            Stack(m.width, m.height, m.desired);
    }

private:
    void SetRecord(const ChCliAttribPanel *record) {
        const HFrame text = FrGetChild(frame, kAttribSummaryRecord);
        if (!text)
            return;
        // The record's text is the server's: shown as a literal.
        const bool shown = record && record->name && record->name[0];
        if (shown)
            CtlTextMlSetText(text, TextEncodeIdParams(kTextSummaryRecord, {{7, record->name}}));
        FrShow(text, shown ? 1 : 0);
        // Showing or hiding the line moves all that stands below it, so the page is laid out
        // again.
        FrInvalidateLayout(frame);
    }
    void SetIntro() {
        // The id is the same on each call; the messages that lead here make the control take its
        // text again.
        if (const HFrame text = FrGetChild(frame, kAttribSummaryIntro))
            CtlTextMlSetText(text, TextEncodeId(kTextSummaryIntro));
    }
    // Like the section's Stack, one walk for both purposes, but parts that are hidden take neither
    // height nor gap. With height 200, a line of 12, no record line, an introduction of 40 and a
    // section of 34, the introduction stands at 160 and the section at 114, and the measured
    // height is 86.
    void Stack(float w, float h, FrSize *desired) {
        const float line = FrFontGetHeight(0);
        float top = h;
        for (uint32_t id : {uint32_t(kAttribSummaryRecord), uint32_t(kAttribSummaryIntro)}) {
            const HFrame c = FrGetChild(frame, id);
            if (!c || !FrIsShown(c))
                continue;
            const float ch = GmCtlMeasuredIn(c, w).h;
            if (!desired)
                GmCtlPut(c, 0, top - ch, w, ch);
            // The gap is taken after each shown text, so the last one is also set apart from the
            // section.
            top -= ch + line;
        }
        const HFrame section = FrGetChild(frame, kAttribSummarySection);
        const float sh = GmCtlMeasuredIn(section, w).h;
        if (!desired)
            GmCtlPut(section, 0, top - sh, w, sh);
        top -= sh;
        if (desired)
            *desired = FrSize{w, h - top};
    }
};

}  // namespace attrib_pages

// Each proc names itself as the second template argument, next to its class. The pair must stay
// matched: frames are created with the proc, and the class is what then answers their messages.
uintptr_t AttribStatsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_pages::AttribStats, AttribStatsProc>(msg, value, out);
}
uintptr_t AttribTitlesProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_pages::AttribTitles, AttribTitlesProc>(msg, value, out);
}
// Used by AttribTitles for each row, with the title id as the attached value.
uintptr_t AttribTitleRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_pages::AttribTitleRow, AttribTitleRowProc>(msg, value, out);
}
uintptr_t AttribFactionsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_pages::AttribFactions, AttribFactionsProc>(msg, value, out);
}
// Needs a faction index below kAttribFactionCount as its attached value.
uintptr_t AttribFactionRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_pages::AttribFactionRow, AttribFactionRowProc>(msg, value, out);
}
uintptr_t AttribSummaryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_pages::AttribSummary, AttribSummaryProc>(msg, value, out);
}
uintptr_t AttribSummarySectionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_pages::AttribSummarySection, AttribSummarySectionProc>(msg, value, out);
}
// Needs the row kind as its attached value; AttribSummarySection passes the value kind.
uintptr_t AttribSummaryRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_pages::AttribSummaryRow, AttribSummaryRowProc>(msg, value, out);
}
