// The feat board: one of the game's thirteen ranked boards, shown for the
// agent that opened it, in three category tabs. Each tab lists its page's
// entries in rank order (medals for the first three); an entry with
// members has a detail tip. The pages come from the mission client, which
// answers from its cache when a page is younger than a minute; the open
// board asks again every 30 seconds and on every tab change.
//
// Board and category ids arrive in server messages: a board past 12 or a
// category past 2 is logged and ignored, never an assertion.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsCliTextApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"
#include "Ui/Controls/UiTipApi.h"

// The category page's control messages.
enum FeatPageMsg : uint32_t {
    kFeatPageMsgAdd = 70,    // the entry record
    kFeatPageMsgClear = 71,  // every row goes
};
// Both messages share one payload rule: the entry travels as a plain pointer to the mission
// client's record, so a receiver may read it but must not free it.
VD_UI_PAYLOAD(kFeatPageMsgAdd, const MsnFeatEntry *)
VD_UI_PAYLOAD(kFeatPageMsgClear, UiNoData)

namespace feat_board {

// Indexed by category, in the same order as kHeaderTexts. Read both through TabText and
// HeaderText, which hold the range check.
constexpr uint32_t kTabTexts[kFeatCategories] = {31715, 31843, 58890};
constexpr uint32_t kHeaderTexts[kFeatCategories] = {32232, 32233, 58891};
constexpr uint32_t kTextNone = 100298;
constexpr uint32_t kRankText = 27505, kScoreText = 4, kLiteralText = 8, kSummaryText = 34034;
constexpr uint32_t kTextColour = 0xFFF0F0F0, kBandColour = 0x20FFFFFF;
constexpr uint32_t kDescriptionStyle = 768, kTabsStyle = 768, kViewStyle = 0x20000;
constexpr uint32_t kHeadingStyle = 0x24300, kListStyle = 0x4300, kEntryTextStyle = 0x84300;
constexpr uint32_t kNameStyle = 0x80300 | 0x80000;
constexpr uint32_t kRefreshTimer = 0;
constexpr float kRefreshSeconds = 30;
// The mission client keeps at most this many entries of a page.
constexpr uint32_t kMaxEntries = 256;
// Both are questions to the tab control that answer through the out pointer. The callers preset
// that variable, to -1 or 0, so that no answer can be told from a real one.
constexpr uint32_t kPageCurrent = 73, kPageFrame = 74;
// The same number as kFeatPageMsgAdd, without conflict: this one goes to the list frame, that one
// to the page frame.
constexpr uint32_t kListClear = 70;

// Medal art: the entry's 128 x 32 sheet of four 32 x 32 cells and the
// detail's 256 x 128 sheet of four 64 x 96 cells. The ids are the project's
// own: no file of the product is known for either sheet.
constexpr uint32_t kEntryMedalFile = 399997, kDetailMedalFile = 399998;
constexpr FrCellSize kEntryMedalCell{32, 32}, kEntryMedalImage{128, 32};
// Four cells of 64 fill the width of 256; 96 of the 128 rows are used, so the last 32 lie outside
// the cells.
constexpr FrCellSize kDetailMedalCell{64, 96}, kDetailMedalImage{256, 128};
constexpr uint32_t kMedalCells = 4;

// Layout: the entry's columns, margins and the detail's metrics.
constexpr float kEntryMargin[4] = {20, 4, 20, 4};
constexpr float kRankColumn = 40, kColumnGap = 4, kScoreColumn = 90, kMinMedalColumn = 44;
constexpr float kMedalFirst = 32, kMedalOthers = 24;
constexpr uint32_t kEntryLineFont = 9;
// The extra width is the medal cell plus the gap, 64 + 4 = 68. It has to follow kDetailMedalCell
// and kDetailGap, or the summary no longer fits beside the medal.
constexpr float kDetailMinWidth = 224, kDetailExtraWidth = 68, kDetailMinHeight = 96, kDetailGap = 4;
constexpr float kBulletSlot = 9, kBulletSize = 7;
constexpr float kNameMarginX = 2, kNameMarginY = 4;

// A category out of range gives kTextNone instead of a read past the table. FeatDetail passes a
// value straight from an entry record and relies on this.
uint32_t TabText(uint32_t category) {
    return category < kFeatCategories ? kTabTexts[category] : kTextNone;
}
uint32_t HeaderText(uint32_t category) {
    return category < kFeatCategories ? kHeaderTexts[category] : kTextNone;
}
// The text goes in as a parameter of a carrier text, so names and titles need no text id of their
// own. Null becomes an empty string.
TextString Literal(const char16_t *text) {
    return TextEncodeIdParams(kLiteralText, {{kTextParamFirstLiteral, text ? text : u""}});
}
// Positions count from 0 and ranks from 1: position 0 is shown as 1.
TextString RankText(uint32_t position) {
    return TextEncodeIdParams(kRankText, {{1, position + 1}});
}
// The message carries the colour's address, not its value. That works because kTextColour has
// static storage; a local would be gone after the call.
void Colour(HFrame text) {
    FrSendMsg(text, 74, reinterpret_cast<uintptr_t>(&kTextColour), nullptr);
}
// A missing child measures 0 x 0, so the layouts can add up optional parts such as the rank text
// without asking first whether they exist.
FrSize Measured(HFrame child) {
    FrSize s{};
    if (child)
        FrMeasureUnbounded(&s, child);
    return s;
}

// The medal sheets, made with the first frame of their class and released
// with its last.
HFrameImageList g_entryMedals = nullptr, g_detailMedals = nullptr;
// The test after the assertion still matters if execution goes on: an existing sheet is kept, not
// overwritten with its handle lost.
void MedalsMake(HFrameImageList *list, uint32_t file, const FrCellSize &cell, const FrCellSize &image) {
    ASSERTMSG(!*list, "FeatBoard: the medal sheet exists already");
    if (!*list)
        *list = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &image, FileIdName(file).name, kMedalCells);
}
// The pointer goes back to null so that a later MedalsMake passes its assertion and loads the
// sheet again.
void MedalsFree(HFrameImageList *list) {
    ASSERTMSG(*list, "FeatBoard: no medal sheet to release");
    if (*list)
        HandleClose(HandleOf(*list));
    *list = nullptr;
}
// The cell description is a local passed by address, so it is valid just for the duration of
// FrCreate.
HFrame Medal(HFrame parent, uint32_t id, HFrameImageList list, uint32_t cell) {
    const CtlImageListCell c{list, int32_t(cell)};
    return FrCreate(parent, 0, id, CtlImageListProc, reinterpret_cast<uintptr_t>(&c), nullptr);
}

// ---------------------------------------------------------------------------
// The detail tip
// ---------------------------------------------------------------------------
class FeatDetail : public CUiCtl {
public:
    static constexpr const char *kProcName = "FeatDetail";
    static constexpr FrProc kBaseProc = UiCtlTipProc;

    // The attached word is the address of a FeatDetailRecord. Its content is copied, so the tip
    // does not depend on that memory later. Without a word the defaults of m_record stay.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        if (const auto *r = word ? reinterpret_cast<const FeatDetailRecord *>(*word) : nullptr)
            m_record = *r;
    }
    // Looks the entry up by board, category and position when the tip is made, so it shows what
    // the cache holds now, not what the row once read. The pointer is used within this method and
    // not kept.
    void OnInitialize() {
        // The entry may have gone since the tip was set: the tip stays empty.
        const MsnFeatEntry *e = MsCliFeatGetEntry(m_record.board, m_record.category, m_record.position);
        if (!e)
            return;
        // Positions 0 to 2 have a cell each and all later ones share the last: position 7 gives
        // min(7, 3) = 3.
        Medal(frame, kFeatDetailMedal, g_detailMedals, std::min<uint32_t>(e->index, kMedalCells - 1));
        const TextString summary = TextEncodeIdParams(kSummaryText, {{kTextParamFirstNested, TextEncodeId(TabText(e->b))},
                                                                     {kTextParamFirstNested + 1, RankText(e->index)},
                                                                     {1, e->value}});
        if (const HFrame s = FrCreate(frame, 0, kFeatDetailSummary, CtlTextProc, reinterpret_cast<uintptr_t>(summary),
                                      nullptr))
            FrSetFont(s, 7);
        // The map line comes from the mission client's map id, not from the entry. An id past the
        // mission table takes text 1 instead of reading outside the table.
        const uint32_t map = MsCliGetMapId();
        const uint32_t mapName = map < kConstMissionCount ? ConstGetMission(map)->nameId : 1;
        if (const HFrame m = FrCreate(frame, 0, kFeatDetailMap, CtlTextProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(mapName)), nullptr))
            FrSetFont(m, 8);
        // The member count is the server's: the layout shows eight names,
        // and names and bullets number their children apart only so far.
        m_names = std::min(e->itemCount, kFeatDetailMaxNames);
        for (uint32_t i = 0; i < m_names; ++i) {
            FrCreate(frame, kNameStyle, kFeatDetailFirstName + i, CtlTextProc,
                     reinterpret_cast<uintptr_t>(Literal(e->items[i])), nullptr);
            // Bullet i stands between name i and name i + 1, so there is one fewer than there are
            // names: three names make bullets 0 and 1. Layout counts on this numbering.
            if (i + 1 < m_names)
                if (const HFrame b = FrCreate(frame, 0, kFeatDetailFirstBullet + i, UiCtlBulletProc, 0, nullptr))
                    FrSendMsg(b, kUiBulletMsgValue, 1, nullptr);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // An empty client is skipped, because the text width, w less the medal column, would come
        // out negative.
        if (a.clientWidth > 0 && a.clientHeight > 0)
            Layout(a.clientWidth, a.clientHeight, true);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // The names do not widen the tip; they wrap in Layout. With a map text of 180 and a
        // summary of 250 the width is 250 + 68 = 318, which leaves the summary exactly 250 beside
        // the medal. Height comes from the same Layout that later places the parts, so at this
        // width both agree.
        const float text = std::max({kDetailMinWidth, Measured(Child(kFeatDetailMap)).w,
                                     Measured(Child(kFeatDetailSummary)).w});
        const float w = text + kDetailExtraWidth;
        *m.desired = FrSize{w, std::max(Layout(w, 0, false), kDetailMinHeight)};
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    // Places (or only measures) the parts in a w x h client; the stacked
    // height.
    float Layout(float w, float h, bool place) {
        // Without an entry there is no medal, and the text column then starts at the gap alone.
        const FrSize medal = Child(kFeatDetailMedal) ? FrSize{float(kDetailMedalCell.width), float(kDetailMedalCell.height)}
                                                     : FrSize{0, 0};
        const FrSize map = Measured(Child(kFeatDetailMap)), summary = Measured(Child(kFeatDetailSummary));
        const float textX = medal.w + kDetailGap;
        const float head = std::max(medal.h, map.h + summary.h);
        // y counts up from the bottom edge, so a part at the top gets h less its own height.
        // Measuring passes h as 0, which is harmless because h is used for placing and nowhere
        // else.
        if (place) {
            GmCtlPut(Child(kFeatDetailMedal), 0, h - medal.h, medal.w, medal.h);
            GmCtlPut(Child(kFeatDetailMap), textX, h - map.h, w - textX, map.h);
            GmCtlPut(Child(kFeatDetailSummary), textX, h - map.h - summary.h, w - textX, summary.h);
        }
        // The names from the left, line by line; a name that does not fit
        // with its bullet starts the next line without one. down: from the
        // top to the current line's top.
        float down = head, x = 0, line = 0;
        for (uint32_t i = 0; i < m_names; ++i) {
            const HFrame name = Child(kFeatDetailFirstName + i);
            const FrSize s = Measured(name);
            const float nameW = s.w + 2 * kNameMarginX, nameH = s.h + 2 * kNameMarginY;
            // The bullet in front of name i carries number i - 1; the first name has none.
            const HFrame bullet = i ? Child(kFeatDetailFirstBullet + i - 1) : 0;
            bool withBullet = i > 0;
            // With w = 292 and names of 150 and 160, the padded widths are 154 and 164. The second
            // needs 154 + 9 + 164 = 327, so it moves down by the line height to x = 0 and the next
            // name starts from x = 164. The first name never wraps, even when wider than w, which
            // avoids an empty first line.
            if (i > 0 && x + kBulletSlot + nameW > w) {
                down += line;
                x = 0;
                line = 0;
                withBullet = false;
            }
            line = std::max(line, nameH);
            if (place && bullet) {
                // Shown as well as hidden, since a bullet dropped at one width may be needed again
                // when the tip is arranged wider.
                FrShow(bullet, withBullet ? 1 : 0);
                // Centred in its slot, (9 - 7) / 2 = 1 from either side, and on the name's height:
                // for a name 20 high its lower edge is 13.5 below the line's top and its upper
                // edge 6.5.
                if (withBullet)
                    GmCtlPut(bullet, x + (kBulletSlot - kBulletSize) / 2, h - down - (nameH + kBulletSize) / 2, kBulletSize,
                        kBulletSize);
            }
            // Stays outside the placing branch, because a measuring pass must advance x alike to
            // break lines at the same names.
            if (withBullet)
                x += kBulletSlot;
            if (place)
                GmCtlPut(name, x + kNameMarginX, h - down - nameH + kNameMarginY, s.w, s.h);
            x += nameW;
        }
        // down is the top of the last line, so that line's height is added. With no names the
        // result is the head alone.
        return down + line;
    }

    // Board and category start one past their last valid values, which marks a record that was
    // never filled in.
    FeatDetailRecord m_record{kFeatBoardCount, kFeatCategories, 0};
    // The number of name children made. Layout uses it as its bound, so it stays 0 when the entry
    // was not found.
    uint32_t m_names = 0;
};

// ---------------------------------------------------------------------------
// An entry row
// ---------------------------------------------------------------------------
class FeatEntry : public CUiCtl {
public:
    static constexpr const char *kProcName = "FeatEntry";

    // Borrows the record's address until OnInitialize, so the record must stay valid that long.
    // The position is copied, because drawing and layout need it for the row's whole life.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_entry = word ? reinterpret_cast<const MsnFeatEntry *>(*word) : nullptr;
        ASSERTMSG(m_entry, "FeatEntry: no entry record");
        if (m_entry)
            m_position = m_entry->index;
    }
    void OnInitialize() {
        if (!m_entry)
            return;
        const MsnFeatEntry &e = *m_entry;
        // The reference e still reaches the record after the pointer is cleared, so the rest of
        // this method can read it.
        m_entry = nullptr;  // the record is the mission client's, read here only
        // Font 8 for the first place, 7 for the second and third, 0 from the fourth on.
        const uint32_t font = m_position == 0 ? 8 : m_position <= 2 ? 7 : 0;
        // A row has either a medal or a rank text, never both. OnArranged and OnMeasure look for
        // both ids and work with the one they find.
        if (m_position < 3)
            Medal(frame, kFeatEntryMedal, g_entryMedals, m_position);
        else
            Text(kFeatEntryRank, RankText(m_position), font);
        Text(kFeatEntryScore, TextEncodeIdParams(kScoreText, {{1, e.value}}), font);
        Text(kFeatEntryName, Literal(e.title), font);
        if (e.v) {
            // The tip receives the numbers to find the entry again, not its address, since a tip
            // can open long after the mission client has replaced the page.
            const FeatDetailRecord record{uint32_t(e.a) & 0xFFFF, e.b, e.index};
            FrSetTip(frame, 0, FeatDetailProc, &record, sizeof record);
        }
    }
    void OnInsets(FrInsets &in) override { in = FrInsets{kEntryMargin[0], kEntryMargin[1], kEntryMargin[2], kEntryMargin[3]}; }
    void OnDraw(const FrDrawParams &p) override {
        // Shades every second row, counted from position 0, so ranks 1, 3 and 5 have the band.
        if (m_position % 2 == 0 && (p.layers & 1))
            UiSkinTintQuad(frame, UiSkinOuter(frame, &p), kBandColour, 0);
    }
    // Chooses the tip's two anchor values anew on each move, from where the row's centre falls on
    // the screen. On a screen 1920 wide a centre at 1400 is past 960 and gives 2 and 4; one at 500
    // gives 4 and 2.
    void OnMoved(const FrMovedMsg &m) override {
        float screenW = 0, screenH = 0;
        FrGetScreenSize(&screenW, &screenH);
        FrPoint centre{}, local{m.width / 2, m.height / 2};
        FrMapPoint(&centre, frame, &local, 0);
        const bool right = centre.x > screenW / 2;
        const FrPoint none{0, 0};
        FrSetTipParams(frame, right ? 2 : 4, right ? 4 : 2, &none);
    }
    // The columns start at fixed places whatever the rank: score at 44 + 4 = 48, name at 48 + 90 +
    // 4 = 142, with the remaining width for the name. A medal is centred in the 40 wide rank
    // column, so the first starts at x = 4 and the others at 8.
    void OnArranged(const FrArrangedMsg &a) override {
        const float h = a.clientHeight;
        const float rank = RankWidth();
        if (const HFrame medal = FrGetChild(frame, kFeatEntryMedal)) {
            const float side = Side();
            GmCtlPut(medal, (kRankColumn - side) / 2, (h - side) / 2, side, side);
        }
        // Gives a text its column's full width but its own height, centred in the row, so that
        // different fonts line up by their middles.
        const auto row = [&](uint32_t id, float x, float w) {
            const HFrame c = FrGetChild(frame, int32_t(id));
            const FrSize s = Measured(c);
            GmCtlPut(c, x, (h - s.h) / 2, w, s.h);
        };
        row(kFeatEntryRank, 0, kRankColumn);
        row(kFeatEntryScore, rank + kColumnGap, kScoreColumn);
        const float nameX = rank + kColumnGap + kScoreColumn + kColumnGap;
        row(kFeatEntryName, nameX, a.clientWidth - nameX);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // The height of font 9 is the lower limit, so rows in smaller fonts do not shrink below
        // it.
        float tallest = FrFontGetHeight(kEntryLineFont);
        for (const uint32_t id : {kFeatEntryRank, kFeatEntryScore, kFeatEntryName})
            tallest = std::max(tallest, Measured(FrGetChild(frame, int32_t(id))).h);
        if (FrGetChild(frame, kFeatEntryMedal))
            tallest = std::max(tallest, Side());
        // Only the name counts with its real width. The row takes the offered width unless the
        // content is wider: a name of 200 needs 142 + 200 = 342 and exceeds an offer of 300.
        const float w = RankWidth() + kColumnGap + kScoreColumn + kColumnGap + Measured(FrGetChild(frame, kFeatEntryName)).w;
        *m.desired = FrSize{std::max(m.width, w), tallest};
    }

private:
    HFrame Text(uint32_t id, TextString text, uint32_t font) {
        const HFrame t = FrCreate(frame, kEntryTextStyle, id, CtlTextProc, reinterpret_cast<uintptr_t>(text), nullptr);
        if (t) {
            Colour(t);
            FrSetFont(t, font);
        }
        return t;
    }
    float Side() const { return m_position == 0 ? kMedalFirst : kMedalOthers; }
    // The rank column: the medal's (at least 44) or the rank text and its gap.
    float RankWidth() const {
        // Medal rows would come to 36 or 28, and the minimum of 44 lifts both to the 40 + 4 of the
        // text rows. If these differed, the score column would jump between the third and fourth
        // row.
        return m_position < 3 ? std::max(Side() + kColumnGap, kMinMedalColumn) : kRankColumn + kColumnGap;
    }

    const MsnFeatEntry *m_entry = nullptr;
    // Counted from 0; it decides medal, font, band and column widths.
    uint32_t m_position = 0;
};

// ---------------------------------------------------------------------------
// A category page
// ---------------------------------------------------------------------------
class FeatPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "FeatPage";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Here the attached word is the category number itself, not an address. Without one the
    // category stays out of range and the heading shows kTextNone.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_category = word ? uint32_t(*word) : kFeatCategories;
    }
    void OnInitialize() {
        if (const HFrame h = FrCreate(frame, kHeadingStyle, kFeatPageHeading, CtlTextProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(HeaderText(m_category))), nullptr))
            FrSetFont(h, 8);
        FrCreate(frame, kListStyle, kFeatPageList, CtlFrameListProc, 0, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        const HFrame list = FrGetChild(frame, kFeatPageList);
        switch (msg->id) {
        case kFeatPageMsgAdd:
            // The pointer is handed on as the new row's creation word, so the record must remain
            // unchanged until the row's OnInitialize has read it.
            if (const MsnFeatEntry *e = UiArg<kFeatPageMsgAdd>(value); e && list)
                CtlFrameListAddRow(list, 0, e->index, FeatEntryProc, reinterpret_cast<uintptr_t>(e));
            return true;
        case kFeatPageMsgClear:
            if (list)
                FrSendMsg(list, kListClear, 0, nullptr);
            return true;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        const HFrame heading = FrGetChild(frame, kFeatPageHeading);
        const float top = Measured(heading).h;
        // The heading keeps its natural height at the top and the list takes the rest from the
        // bottom edge up: with 400 and a heading of 20 the list is 380 high.
        GmCtlPut(heading, 0, h - top, w, top);
        GmCtlPut(FrGetChild(frame, kFeatPageList), 0, 0, w, h - top);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize list{};
        const FrSize avail{m.width, m.height};
        if (const HFrame l = FrGetChild(frame, kFeatPageList))
            FrMeasure(&list, l, &avail);
        const FrSize heading = Measured(FrGetChild(frame, kFeatPageHeading));
        *m.desired = FrSize{std::max({m.width, list.w, heading.w}), heading.h + list.h};
    }

private:
    uint32_t m_category = kFeatCategories;
};

// ---------------------------------------------------------------------------
// The board
// ---------------------------------------------------------------------------
class FeatBoard : public CUiCtl {
public:
    static constexpr const char *kProcName = "FeatBoard";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, kDescriptionStyle, kFeatBoardDescription, CtlTextMlProc, 0, nullptr);
        if (const HFrame tabs = FrCreate(frame, kTabsStyle, kFeatBoardTabs, UiCtlPageProc, 0, nullptr))
            for (uint32_t c = 0; c < kFeatCategories; ++c) {
                // The category passes through the view to FeatPage::OnCreate. The page is also
                // added under the number c, and Refresh and Fill depend on tab number and category
                // being the same.
                const CtlViewChildDesc content{0, FeatPageProc, c};
                const CtlPageAdd add{reinterpret_cast<uintptr_t>(TextEncodeId(TabText(c))), kViewStyle, int32_t(c),
                                     UiCtlViewProc, reinterpret_cast<uintptr_t>(&content)};
                CtlPageAddPage(tabs, &add);
            }
        FrRegisterMsg(frame, UI_MSG_AGENT_EVENT_2);
        FrRegisterMsg(frame, UI_MSG_FEATS_READY);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        // The two words are the agent and the board.
        case UI_MSG_AGENT_EVENT_2:
            if (const uint32_t *w = UiArg<UI_MSG_AGENT_EVENT_2>(value))
                Open(w[0], w[1]);
            return false;
        // The two words are the board and the category of the page that has arrived.
        case UI_MSG_FEATS_READY:
            if (const uint32_t *w = UiArg<UI_MSG_FEATS_READY>(value))
                Fill(w[0], w[1]);
            return false;
        default:
            return false;
        }
    }
    // A tab change before any board was opened has no effect, because Refresh checks m_board
    // first.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kFeatBoardTabs && n.code == kFrNotifyFirstControl)
            Refresh();
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kRefreshTimer)
            Refresh();
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        if (!(w > 0 && h > 0))
            return;
        const HFrame description = FrGetChild(frame, kFeatBoardDescription);
        FrSize s{};
        const FrSize avail{w, h};
        if (description)
            FrMeasure(&s, description, &avail);
        GmCtlPut(description, 0, h - s.h, w, s.h);
        // Leaves one line of the frame's font between description and tabs: 500 high with a
        // description of 60 and a font of 16 gives the tabs 424. OnMeasure adds the same line, so
        // the two must change together.
        GmCtlPut(FrGetChild(frame, kFeatBoardTabs), 0, 0, w, h - s.h - FrGetFontHeight(frame));
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize avail{m.width, m.height};
        FrSize d{}, t{};
        if (const HFrame description = FrGetChild(frame, kFeatBoardDescription))
            FrMeasure(&d, description, &avail);
        if (const HFrame tabs = FrGetChild(frame, kFeatBoardTabs))
            FrMeasure(&t, tabs, &avail);
        *m.desired = FrSize{std::max(d.w, t.w), d.h + FrGetFontHeight(frame) + t.h};
    }

private:
    HFrame Tabs() const { return FrGetChild(frame, kFeatBoardTabs); }
    // The range check comes before ConstFeatGet and before m_board changes, so an unknown board
    // leaves the current one on show. m_board must be set before Refresh, which requests that
    // board's page.
    void Open(uint32_t agent, uint32_t board) {
        if (board >= kFeatBoardCount) {
            LogPrintf(1, "FeatBoard: board %u past 12 from agent %u; ignored", board, agent);
            return;
        }
        m_board = board;
        // Without an agent that passes this test the title is left as it was.
        if (agent && AgAgentTestFlag(agent))
            FrSetNonclientText(frame, ChCliAgentGetName(agent));
        if (const HFrame description = FrGetChild(frame, kFeatBoardDescription))
            CtlTextMlSetText(description, TextEncodeId(ConstFeatGet(board)->descriptionId));
        Refresh();
    }
    void Refresh() {
        if (m_board >= kFeatBoardCount)
            return;
        // Stopping the timer first restarts the wait from this request: a tab change 20 seconds in
        // puts the next timed request at 50 seconds, not 30. It is set again below even when no
        // page was current, so asking goes on.
        FrKillTimer(frame, kRefreshTimer);
        int32_t page = -1;
        if (const HFrame tabs = Tabs())
            FrSendMsg(tabs, kPageCurrent, 0, &page);
        if (page >= 0 && uint32_t(page) < kFeatCategories)
            MsCliFeatRequest(m_board, uint32_t(page));
        FrSetTimer(frame, kRefreshTimer, kRefreshSeconds);
    }
    void Fill(uint32_t board, uint32_t category) {
        // Drops a late answer for a board that is no longer shown. The category is not compared
        // with the current tab: a page that arrives after a tab change still fills its own tab.
        if (board != m_board)
            return;
        if (category >= kFeatCategories) {
            LogPrintf(1, "FeatBoard: a page of category %u past 2 arrived; ignored", category);
            return;
        }
        HFrame view = 0;
        if (const HFrame tabs = Tabs())
            FrSendMsg(tabs, kPageFrame, category, &view);
        const HFrame page = view ? CtlViewGetContent(view) : 0;
        if (!page)
            return;
        // Rows are rebuilt from nothing on each arrival. Without the clear a repeated request
        // would add the same positions a second time.
        FrSendMsg(page, kFeatPageMsgClear, 0, nullptr);
        for (uint32_t position = 0; position < kMaxEntries; ++position) {
            const MsnFeatEntry *e = MsCliFeatGetEntry(board, category, position);
            // The first position without an entry ends the page, so 40 entries take 41 lookups.
            if (!e)
                break;
            FrSendMsg(page, kFeatPageMsgAdd, UiWord<kFeatPageMsgAdd>(e), nullptr);
        }
    }

    // One past the last board means none opened yet. Open alone changes it, after its range check,
    // so from then on it is a valid board id.
    uint32_t m_board = kFeatBoardCount;
};

}  // namespace feat_board

uintptr_t FeatBoardProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<feat_board::FeatBoard, FeatBoardProc>(msg, value, out);
}

uintptr_t FeatPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<feat_board::FeatPage, FeatPageProc>(msg, value, out);
}

// The sheet is made before the class handler sees the init message, so it is there when a first
// row asks for its medal. Both class messages are still passed on.
uintptr_t FeatEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace feat_board;
    if (msg->id == kFrMsgClassInit)
        MedalsMake(&g_entryMedals, kEntryMedalFile, kEntryMedalCell, kEntryMedalImage);
    else if (msg->id == kFrMsgClassShutdown)
        MedalsFree(&g_entryMedals);
    return UiCtlNamedProc<FeatEntry, FeatEntryProc>(msg, value, out);
}

// The detail sheet follows the tip class, not the row class, so the two sheets are loaded and
// released independently.
uintptr_t FeatDetailProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace feat_board;
    if (msg->id == kFrMsgClassInit)
        MedalsMake(&g_detailMedals, kDetailMedalFile, kDetailMedalCell, kDetailMedalImage);
    else if (msg->id == kFrMsgClassShutdown)
        MedalsFree(&g_detailMedals);
    return UiCtlNamedProc<FeatDetail, FeatDetailProc>(msg, value, out);
}
