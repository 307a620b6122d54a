// The score box in the mission status panel: up to six score entries of the
// mission client in cells of 150 x 100, along the box's edge nearer the
// screen's edge; each entry shows a secondary text above its main text (or
// its count-up timer) with the score icon in its team's colour beside it,
// and a main text that changes flashes.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Compass/CompassApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"
#include "Game/Score/ScoreApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace score_box {

constexpr uint32_t kTextFlagsMsg = 75, kTextFlags = 8, kTextColourMsg = 74, kEntryStyle = 256;
constexpr uint32_t kTimerStyle = 0x80300, kMainStyle = 0x20300, kSecondStyle = 0x4300, kFlashStyle = 256;
constexpr uint32_t kSmallFont = 8, kBigFont = 10, kPlainFont = 0;
constexpr uint32_t kFlagBigFont = 0x1, kFlagTimer = 0x2, kFlagTip = 0x4;
// The timer ticks twice a second, so a new whole second shows within about half a second of its
// start, while Clock skips the ticks that change nothing.
constexpr float kCellW = 150, kCellH = 100, kGap = 4, kTimerSeconds = 0.5f;
// The score icons: file 332780, a 512 x 128 image of 52 x 52 cells, shared
// by every entry while one lives.
constexpr uint32_t kIconFile = 332780, kIconCells = 18, kIconStyle = 0x300;
constexpr float kIcon = 52, kIconHalf = 26;
constexpr uint32_t kIconOp = 7, kIconStage = 0x12, kIconMaterialFlags = 992;
// Made and closed by ScoreBoxEntryProc on the entry class's init and shutdown messages, not by an
// entry. While it is null, IconMaterial yields null and Update shows no icon.
HFrameImageList g_icons = nullptr;

// The icon values that have a picture: 0..10, 14, 16 and 17 (18 is none).
bool IconShown(uint32_t icon) {
    // The values 11, 12, 13 and 15 lie inside the grid of 18 cells but count as no icon, so a
    // bound on the cell count alone does not replace this test.
    return icon <= 10 || icon == 14 || icon == 16 || icon == 17;
}

// The icon's cell tinted with the team's colour record (team 0 untinted),
// as a material of its own.
HGrMaterial IconMaterial(uint32_t icon, uint32_t team) {
    // The caller owns the material returned and must close it. Null means no picture: no icon
    // list, a value past the grid, or a texture or material that could not be made.
    if (!g_icons || icon >= kIconCells)
        return nullptr;
    HGrTexture cell = FrImgListGetCellRect(g_icons, icon, 0);
    if (!cell)
        return nullptr;
    if (team)
        if (const ColorShift *c = ConstTeamGetColorRecord(team))
            GrTextureAdjustColors(cell, c->brightness, c->contrast, c->hue, c->saturation, c->value);
    const uint32_t op = kIconOp, stage = kIconStage;
    const HGrMaterial m = GrMaterialCreate(1, &cell, &op, &stage, nullptr, nullptr, kIconMaterialFlags, 0);
    HandleClose(HandleOf(cell));
    return m;
}

// Gives the text back only if it can be shown. Null, empty and unencoded texts all become null,
// which Update takes as the order to remove the child that would have shown it.
const char16_t *Checked(const char16_t *text) {
    if (!text || !*text)
        return nullptr;
    if (!TextIsEncoded(text)) {
        LogPrintf(2, "score box: an entry text that is no encoded text is dropped");
        return nullptr;
    }
    return text;
}

// One entry of the box. Update is the single place that turns a record into child frames;
// OnMeasure and OnArranged then work from whichever children exist and from the tip mode, not from
// the record. The record's pointer is used during an update and not kept afterwards, so whatever
// is needed later (index, colours, last main text) is copied into fields.
class CScoreBoxEntry final : public CUiCtl {
public:
    static constexpr const char *kProcName = "ScoreBoxEntry";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The creation value is the box's own set message. It is copied here and applied in
    // OnInitialize, but the record inside it is still only pointed to.
    void OnCreate(uintptr_t value) {
        if (const uintptr_t *param = UiArg<kFrMsgAttached>(value); param && *param)
            first = *reinterpret_cast<const MsCliScoreSetMsg *>(*param);
    }
    void OnInitialize() {
        // The first record is applied without a flash, since a new entry has no earlier text to
        // differ from. Clearing the copy afterwards drops the borrowed record pointer.
        if (first.record)
            Update(first, false);
        first = {};
    }
    ~CScoreBoxEntry() { ArrayDestroy(&shown); }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kScoreBoxEntryUpdate)
            return false;
        if (const MsCliScoreSetMsg *m = UiArg<kScoreBoxEntryUpdate>(value); m && m->record)
            Update(*m, true);
        return true;
    }
    void OnTimer(const FrTimerMsg &t) {
        if (t.id == 0)
            Clock(false);
    }
    // The secondary text across the top, 4 units above one line of the
    // main text (or the timer without one) and the icon right beside it.
    void OnArranged(const FrArrangedMsg &a) override {
        // y grows upward, so the layout starts at the client height and works down. With a height
        // of 100 and a secondary text 12 high, that text stands at y = 88 and the line below it
        // hangs from 100 - 12 - 4 = 84.
        float top = a.clientHeight;
        const float w = a.clientWidth;
        if (const HFrame second = Child(kScoreBoxEntrySecond)) {
            const FrSize s = Measured(second, w);
            Put(second, 0, top - s.h, w, s.h);
            top -= s.h + kGap;
        }
        const HFrame main = Child(kScoreBoxEntryMain), icon = Child(kScoreBoxEntryIcon);
        // The main text has precedence for the line; the timer gets it only while there is no main
        // text.
        const HFrame line = main ? main : Child(kScoreBoxEntryTimer);
        if (line) {
            const FrSize s = LineText(line, w, icon != 0);
            float x = (w - s.w) / 2;
            // In a width of 150, a text 60 wide starts at 45; shifted by 26 it starts at 19 and
            // the icon ends at 19 + 60 + 52 = 131, leaving 19 on both sides. Outside tip mode the
            // text alone is centred and the icon simply follows it.
            if (icon && tipLevel)
                x -= kIconHalf;
            Put(line, x, top - s.h, s.w, s.h);
            // The flash covers exactly the main text's rectangle, so it is placed here with the
            // text and never over the timer.
            if (const HFrame flash = Child(kScoreBoxEntryFlash); flash && main)
                Put(flash, x, top - s.h, s.w, s.h);
            if (icon)
                Put(icon, x + s.w, top - kIcon, kIcon, kIcon);
        } else if (icon) {
            Put(icon, (w - kIcon) / 2, top - kIcon, kIcon, kIcon);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        float h = 0;
        if (const HFrame second = Child(kScoreBoxEntrySecond))
            h += Measured(second, m.width).h + kGap;
        const HFrame main = Child(kScoreBoxEntryMain), icon = Child(kScoreBoxEntryIcon);
        if (const HFrame line = main ? main : Child(kScoreBoxEntryTimer))
            h += icon ? std::max(kIcon, Measured(line, m.width - kIcon).h) : Measured(line, m.width).h;
        else if (icon)
            h += kIcon;
        *m.desired = FrSize{m.width, h};
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void Destroy(uint32_t id) {
        if (const HFrame c = Child(id))
            FrDestroy(c);
    }
    // The line's text beside an icon: its whole width, or in tip mode what
    // the width less the icon holds.
    FrSize LineText(HFrame line, float width, bool icon) const {
        if (!icon)
            return Measured(line, width);
        if (tipLevel)
            return Measured(line, width - kIcon);
        FrSize s{};
        FrMeasureUnbounded(&s, line);
        return s;
    }
    static FrSize Measured(HFrame c, float width) {
        FrSize size{0, 0};
        // The height offered is so large that only the width limits the text; the result is the
        // height it takes when held to that width.
        const FrSize available{width, 100000.0f};
        FrMeasure(&size, c, &available);
        return size;
    }
    static void Put(HFrame c, float x, float y, float w, float h) {
        const FrPoint at{x, y};
        const FrSize size{w, h};
        FrSetRect(c, &at, &size);
    }
    // Finds or creates a text child and sets its font, flags and colour each time, since a later
    // record may change them. The colour is handed over by address, and the callers pass fields of
    // the entry, so the address holds as long as the entry does. `made` is true when the child did
    // not exist before the call.
    HFrame Text(uint32_t id, uint32_t style, uint32_t font, uint32_t *colour, bool *made) {
        HFrame c = Child(id);
        *made = !c;
        if (!c)
            c = FrCreate(frame, style, int32_t(id), CtlTextProc, 0, nullptr);
        if (!c)
            return 0;
        FrSetFont(c, font);
        FrSendMsg(c, kTextFlagsMsg, kTextFlags, nullptr);
        FrSendMsg(c, kTextColourMsg, reinterpret_cast<uintptr_t>(colour), nullptr);
        return c;
    }

    // Brings every child in line with the record: a part the record has is created or changed in
    // place, a part it lacks is destroyed. The record must not be null; both callers check that
    // first.
    void Update(const MsCliScoreSetMsg &m, bool flash) {
        const MsCliScoreShown &r = *m.record;
        // Must be set before the timer part, because Clock asks for the timer by this index.
        entry = m.index;
        // Tip mode: the entry in a tip's look, its line shifted by half an
        // icon so that text and icon stand centred together.
        if ((r.flags & kFlagTip) && !tipLevel) {
            // The level returned serves both as the mark that the tip look is on and as the handle
            // to take it off. Acting only when flag and mark disagree keeps repeated updates from
            // pushing the procedure twice.
            tipLevel = FrPushProc(frame, UiCtlTipProc, 0);
        } else if (!(r.flags & kFlagTip) && tipLevel) {
            FrPopProc(frame, tipLevel);
            tipLevel = 0;
            FrInvalidateLayers(frame, ~0u);
        }
        // The timer.
        FrKillTimer(frame, 0);
        if (r.flags & kFlagTimer) {
            bool made = false;
            timerColour = 0xFFFFFFFF;
            Text(kScoreBoxEntryTimer, kTimerStyle, kSmallFont, &timerColour, &made);
            // Forced, because shownSeconds may already equal the current value: a new timer at 0
            // seconds matches the field's initial 0 and would otherwise stay blank. The child has
            // to exist first, or Clock returns at once.
            Clock(true);
            FrSetTimer(frame, 0, kTimerSeconds);
        } else {
            Destroy(kScoreBoxEntryTimer);
        }
        // The main text; a changed one flashes.
        if (const char16_t *main = Checked(r.text2)) {
            bool made = false;
            mainColour = r.values[0];
            const HFrame t =
                Text(kScoreBoxEntryMain, kMainStyle, r.flags & kFlagBigFont ? kBigFont : kPlainFont, &mainColour, &made);
            // Compared before `shown` is overwritten below. The count is tested first, so an empty
            // array is never read as a string.
            const bool changed = made || !shown.count || StrCompareW(shown.data, main) != 0;
            if (t)
                CtlTextSetText(t, main);
            // The copy includes the terminating zero, so "Ab" is stored as three units and can be
            // compared as a plain string; a count of 0 therefore means that no main text is shown.
            ArrayTruncate(&shown, 0);
            for (const char16_t *p = main;; ++p) {
                ArrayPush(&shown, *p);
                if (!*p)
                    break;
            }
            if (flash && changed && t) {
                // A flash still there from an earlier change is removed first, so the new one
                // starts afresh under the same child id.
                Destroy(kScoreBoxEntryFlash);
                FrSize s{};
                FrMeasureUnbounded(&s, t);
                // The effect's size parameter is twice the text's height: 40 for a text 20 high,
                // and at least 2 when the measured height is 0.
                const uintptr_t side = uintptr_t(2 * std::max(s.h, 1.0f));
                if (const HFrame f =
                        FrCreate(frame, kFlashStyle, kScoreBoxEntryFlash, CompassQuestEffectProc, side, nullptr))
                    FrSetOrder(f, 1);
            }
        } else {
            Destroy(kScoreBoxEntryMain);
            ArrayTruncate(&shown, 0);
        }
        // The icon in the team's colour.
        const uint32_t icon = r.values[1], team = r.values[2];
        // Null covers both an icon value without a picture and a failure to build the material; in
        // either case an icon left from the previous record is removed.
        HGrMaterial material = IconShown(icon) ? IconMaterial(icon, team) : nullptr;
        if (material) {
            HFrame image = Child(kScoreBoxEntryIcon);
            if (!image)
                image = FrCreate(frame, kIconStyle, int32_t(kScoreBoxEntryIcon), CtlImgProc, 0, nullptr);
            // The extent is 52 / 64 = 0.8125 in each direction, while the natural size stays 52 x
            // 52 units.
            const float extent[2] = {kIcon / 64, kIcon / 64}, origin[2] = {0, 0}, natural[2] = {kIcon, kIcon};
            if (image)
                CtlImgSetImage(image, material, extent, origin, natural);
            HandleCloseClear(&material);
        } else {
            Destroy(kScoreBoxEntryIcon);
        }
        // The secondary text.
        if (const char16_t *second = Checked(r.text1)) {
            bool made = false;
            secondColour = r.value;
            if (const HFrame t = Text(kScoreBoxEntrySecond, kSecondStyle, kSmallFont, &secondColour, &made))
                CtlTextSetText(t, second);
        } else {
            Destroy(kScoreBoxEntrySecond);
        }
        // Both are needed: the box places the entry by its measured height, and the entry's own
        // children must be placed again even if that height stays the same.
        FrInvalidateSize(frame);
        FrInvalidateLayout(frame);
    }

    // The timer's text by whole seconds: redrawn only when they change.
    void Clock(bool forced) {
        const HFrame t = Child(kScoreBoxEntryTimer);
        if (!t)
            return;
        // The division drops the fraction, so 61999 gives 61 and the text moves on only when a
        // full second has passed.
        const uint32_t seconds = MsCliScoreGetTimer(entry) / 1000;
        if (!forced && seconds == shownSeconds)
            return;
        shownSeconds = seconds;
        CtlTextSetText(t, ConstTimeFormatClock(seconds));
    }

    MsCliScoreSetMsg first{};
    uint32_t tipLevel = 0;  // the tip procedure's level while it is pushed
    uint32_t entry = 0, shownSeconds = 0;
    uint32_t mainColour = 0xFFFFFFFF, secondColour = 0xFFFFFFFF, timerColour = 0xFFFFFFFF;
    CArray<char16_t> shown;
};

// Keeps one child per score index and places it in the cell of that index. A set message creates
// the child or forwards the record to it, a removal destroys it, and the others keep their cells
// because ScoreBoxCell depends on the index and not on how many entries exist.
class CScoreBox final : public CUiCtl {
public:
    static constexpr const char *kProcName = "ScoreBox";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        FrRegisterMsg(frame, UI_MSG_SCORE_BOX_SET);
        FrRegisterMsg(frame, UI_MSG_SCORE_REMOVED);
    }
    void OnMoved(const FrMovedMsg &) {
        // A move alone can carry the box across the screen's middle without changing its size, and
        // the entries then belong along the other edge.
        const uint32_t now = Arrangement();
        if (now != arrangement) {
            arrangement = now;
            FrInvalidateLayout(frame);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_SCORE_BOX_SET: {
            const MsCliScoreSetMsg *m = UiArg<UI_MSG_SCORE_BOX_SET>(value);
            if (!m || !m->record)
                return true;
            if (m->index >= kScoreBoxCells) {
                // Only six cells: a seventh entry would stand unplaced.
                LogPrintf(2, "score box: entry %u lies past the box's six cells and is not shown", m->index);
                return true;
            }
            // An existing entry gets the update message and may flash. A missing one receives the
            // same message as its creation value and applies it itself, so nothing more is sent to
            // it.
            if (const HFrame e = FrGetChild(frame, int32_t(m->index)))
                FrSendMsg(e, kScoreBoxEntryUpdate, UiWord<kScoreBoxEntryUpdate>(m), nullptr);
            else
                FrCreate(frame, kEntryStyle, int32_t(m->index), ScoreBoxEntryProc, reinterpret_cast<uintptr_t>(m),
                         nullptr);
            FrInvalidateLayout(frame);
            return true;
        }
        case UI_MSG_SCORE_REMOVED: {
            const uint32_t *index = UiArg<UI_MSG_SCORE_REMOVED>(value);
            if (index && *index < kScoreBoxCells)
                if (const HFrame e = FrGetChild(frame, int32_t(*index)))
                    FrDestroy(e);
            return true;
        }
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        arrangement = Arrangement();
        for (uint32_t k = 0; k < kScoreBoxCells; ++k)
            if (const HFrame e = FrGetChild(frame, int32_t(k))) {
                const FrPoint cell = ScoreBoxCell(k, arrangement, a.clientWidth, a.clientHeight);
                FrSize s{};
                const FrSize available{kCellW, kCellH};
                FrMeasure(&s, e, &available);
                // Hangs the entry from the top of its cell: an entry 68 high in a cell at y = 0
                // takes 32 to 100.
                const FrPoint at{cell.x, cell.y + kCellH - s.h};
                const FrSize size{kCellW, s.h};
                FrSetRect(e, &at, &size);
            }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        // Cells with 8 units between them: three across and two up give 3 x 150 + 16 = 466 by 2 x
        // 100 + 8 = 208; two across and three up give 308 by 316.
        if (m.desired)
            *m.desired = arrangement & kScoreBoxTall ? FrSize{308, 316} : FrSize{466, 208};
    }

private:
    // Where the box stands on the screen: its centre against the screen's
    // middle, and its own shape.
    uint32_t Arrangement() const {
        FrPoint pos{};
        FrSize size{};
        FrGetRects(frame, &pos, &size, nullptr, nullptr);
        FrPoint at{pos.x + size.w / 2, pos.y + size.h / 2};
        FrSize screen = size;
        // Adds up the positions of the ancestors to get the box's centre on the screen. The
        // topmost frame's position is left out, and its size, the last one read, serves as the
        // screen's. A centre at (743, 124) on 1920 x 1080 gives only kScoreBoxLow; a centre
        // exactly in the middle sets neither side's flag.
        for (HFrame f = FrGetParent(frame); f; f = FrGetParent(f)) {
            FrPoint p{};
            FrGetRects(f, &p, &screen, nullptr, nullptr);
            if (FrGetParent(f)) {
                at.x += p.x;
                at.y += p.y;
            }
        }
        uint32_t flags = 0;
        if (at.x > screen.w / 2)
            flags |= kScoreBoxRight;
        if (at.y < screen.h / 2)
            flags |= kScoreBoxLow;
        if (size.h > size.w)
            flags |= kScoreBoxTall;
        return flags;
    }

    uint32_t arrangement = 0;
};

}  // namespace score_box

FrPoint ScoreBoxCell(uint32_t entry, uint32_t arrangement, float width, float height) {
    constexpr float kStep = 108, kColumn = 158;
    // Offsets from the box's centre to a cell's left edge (below, to its lower edge). In a box 466
    // wide the centre is 233, so entries 0, 1 and 2 stand at x = 158, 0 and 316: the first in the
    // middle, the next two on either side.
    const float wideX[6] = {-75, -233, 83, -75, -154, 4};
    const float tallY[6] = {-50, -158, 58, -50, -104, 4};
    if (entry >= kScoreBoxCells)
        return FrPoint{0, 0};
    const bool second = entry == 3;
    if (!(arrangement & kScoreBoxTall)) {
        const float c = width / 2;
        // The row lies on the bottom edge in the lower half of the screen and on the top edge
        // otherwise. With a height of 208, entry 3 steps inward from 0 to 108, or from 108 to 0.
        float y = arrangement & kScoreBoxLow ? 0 : height - 100;
        if (second)
            y += arrangement & kScoreBoxLow ? kStep : -kStep;
        return FrPoint{c + wideX[entry], y};
    }
    const float c = height / 2;
    // The same by columns: in a box 308 wide on the right, the edge column is at 158 and entry 3
    // steps inward to 0.
    float x = arrangement & kScoreBoxRight ? width - 150 : 0;
    if (second)
        x += arrangement & kScoreBoxRight ? -kColumn : kColumn;
    return FrPoint{x, c + tallY[entry]};
}

uintptr_t ScoreBoxEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using score_box::g_icons;
    if (msg->id == kFrMsgClassInit && !g_icons) {
        // 512 / 52 leaves 9 whole cells in a row and 128 / 52 leaves 2 rows, which makes the 18
        // cells of kIconCells.
        const FrCellSize cell{52, 52}, image{512, 128};
        g_icons = FrImgListCreateGrid(kImgFmtArgb8888, score_box::kIconOp, 0, &cell, &image,
                                      FileIdName(score_box::kIconFile).name, score_box::kIconCells);
    } else if (msg->id == kFrMsgClassShutdown && g_icons) {
        // Cleared after closing, so that a later class init loads the icons again instead of
        // finding a stale handle.
        HandleClose(HandleOf(g_icons));
        g_icons = nullptr;
    }
    return UiCtlNamedProc<score_box::CScoreBoxEntry, ScoreBoxEntryProc>(msg, value, out);
}

uintptr_t ScoreBoxProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<score_box::CScoreBox, ScoreBoxProc>(msg, value, out);
}
