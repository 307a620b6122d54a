// The score summary above the game view: the two teams' texts side by side
// in their colours, or one white line when the record names no team; a
// team's text that changes flashes at its outer end.
#include <algorithm>

#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliPoints.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Compass/CompassApi.h"
#include "Game/Score/ScoreApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace score_summary {

constexpr uint32_t kTextFlagsMsg = 75, kTextFlags = 8, kTextColourMsg = 74;
constexpr uint32_t kTeamFont = 10, kLineFont = 8, kWhite = 0xFFFFFFFF;
constexpr uint32_t kStyleLeft = 0xA2300, kStyleRight = 0xA8300, kStyleLine = 0xA4300, kFlashStyle = 32;
constexpr float kFlashInset = 12, kFlashLeast = 24;

// A server text, or none when it is missing or not a text.
const char16_t *Checked(const char16_t *text) {
    // A null and an empty text give the same result, so Update needs one null test for "no text".
    // The encoding is checked here because both texts later go to CtlTextSetText; a plain string
    // is logged and then treated as absent.
    if (!text || !*text)
        return nullptr;
    if (!TextIsEncoded(text)) {
        LogPrintf(2, "score summary: a team text that is no encoded text is dropped");
        return nullptr;
    }
    return text;
}

// Shows one record at a time. Creation and the update message both end in Update, which makes or
// fills the text children, starts flashes and asks for a new layout; OnMeasure and OnArranged then
// size whatever children exist.
class CScoreSummary final : public CUiCtl {
public:
    static constexpr const char *kProcName = "ScoreSummary";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Only the pointer is kept here; the children are made in OnInitialize, so the creator's
    // record must stay alive until that has run.
    void OnCreate(uintptr_t value) {
        if (const uintptr_t *param = UiArg<kFrMsgAttached>(value))
            first = reinterpret_cast<const ChCliTextPairNotice *>(*param);
    }
    void OnInitialize() {
        // The opening texts are shown without a flash. The borrowed pointer is dropped right
        // after, so nothing can read the record once its owner is done with it.
        if (first)
            Update(*first, false);
        first = nullptr;
    }
    ~CScoreSummary() {
        ArrayDestroy(&copies[0]);
        ArrayDestroy(&copies[1]);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kScoreSummaryUpdate)
            return false;
        // The message counts as handled even when it carries no record; the old texts then stay.
        if (const ChCliTextPairNotice *record = UiArg<kScoreSummaryUpdate>(value))
            Update(*record, true);
        return true;
    }

    // A child that does not exist measures zero, so the same sums serve both forms. With a width
    // of 400 and no line, the teams get 200 each at x 0 and x 200, both as high as the taller one.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth;
        const FrSize line = Measured(kScoreSummaryLine, w);
        const FrSize left = Measured(kScoreSummaryTeam1, w / 2), right = Measured(kScoreSummaryTeam2, w / 2);
        const float h = std::max(left.h, right.h);
        Put(kScoreSummaryLine, FrPoint{0, 0}, FrSize{w, line.h});
        Put(kScoreSummaryTeam1, FrPoint{0, line.h}, FrSize{w / 2, h});
        Put(kScoreSummaryTeam2, FrPoint{w / 2, line.h}, FrSize{w / 2, h});
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // Uses the same widths as OnArranged, half for a team and full for the line; if the two
        // differed, wrapped texts would be given the wrong height.
        const float h = std::max(Measured(kScoreSummaryTeam1, m.width / 2).h, Measured(kScoreSummaryTeam2, m.width / 2).h);
        *m.desired = FrSize{m.width, Measured(kScoreSummaryLine, m.width).h + h};
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void Destroy(uint32_t id) {
        if (const HFrame c = Child(id))
            FrDestroy(c);
    }
    FrSize Measured(uint32_t id, float width) const {
        FrSize size{0, 0};
        if (const HFrame c = Child(id)) {
            // The height is set far beyond any real text, so only the width limits the
            // measurement.
            const FrSize available{width, 100000.0f};
            FrMeasure(&size, c, &available);
        }
        return size;
    }
    void Put(uint32_t id, FrPoint at, FrSize size) {
        if (const HFrame c = Child(id))
            FrSetRect(c, &at, &size);
    }

    // A text child made if missing, showing text in the colour.
    void Text(uint32_t id, uint32_t style, uint32_t font, const char16_t *text, uint32_t colour) {
        // An existing child is reused, so a repeated update changes its text in place and does not
        // add a second child under the same id.
        HFrame c = Child(id);
        if (!c)
            c = FrCreate(frame, style, int32_t(id), CtlTextProc, 0, nullptr);
        if (!c)
            return;
        FrSetFont(c, font);
        FrSendMsg(c, kTextFlagsMsg, kTextFlags, nullptr);
        // The colour message carries an address, not a value, so the colour lives in the object
        // with one slot per child: 0 for team 1, 1 for team 2, 2 for the line. A local variable
        // would be gone after the call.
        colours[id == kScoreSummaryTeam2 ? 1 : id == kScoreSummaryLine ? 2 : 0] = colour;
        FrSendMsg(c, kTextColourMsg,
                  reinterpret_cast<uintptr_t>(&colours[id == kScoreSummaryTeam2 ? 1 : id == kScoreSummaryLine ? 2 : 0]),
                  nullptr);
        // Without a text the child stays but is blanked, so a dropped text never leaves the former
        // one on screen.
        if (text)
            CtlTextSetText(c, text);
        else
            CtlTextSetPlainText(c, u"");
    }
    static uint32_t TeamColour(uint32_t index) {
        // Index 0 names no team and keeps white.
        uint32_t colour = kWhite;
        if (index)
            ConstTeamGetColor2(&colour, index);
        return colour;
    }

    void Update(const ChCliTextPairNotice &r, bool flash) {
        const char16_t *texts[2] = {Checked(r.text1), Checked(r.text2)};
        // One named team is enough for the two-column form; the single line is used only when both
        // are zero.
        const bool two = r.a || r.b;
        if (two) {
            Text(kScoreSummaryTeam1, kStyleLeft, kTeamFont, texts[0], TeamColour(r.a));
            Text(kScoreSummaryTeam2, kStyleRight, kTeamFont, texts[1], TeamColour(r.b));
        } else {
            Destroy(kScoreSummaryTeam1);
            Destroy(kScoreSummaryTeam2);
            Text(kScoreSummaryLine, kStyleLine, kLineFont, texts[0], kWhite);
        }
        // Compares each text with the copy of the last update, then replaces the copy. This also
        // runs for the single line, so the copies follow every record.
        for (uint32_t k = 0; k < 2; ++k) {
            CArray<char16_t> &copy = copies[k];
            // A stored copy includes its terminator, so a count of zero means there was no text
            // before. A text that appears for the first time is therefore no change and does not
            // flash.
            const bool stored = copy.count > 0;
            const char16_t *now = texts[k];
            const bool changed = stored && (!now || StrCompareW(copy.data, now) != 0);
            // Flash reads the child's present rectangle, which is still that of the last layout,
            // since the new one is requested only at the end. A text that vanishes does not flash.
            if (flash && two && changed && now)
                Flash(k);
            ArrayTruncate(&copy, 0);
            if (now)
                for (const char16_t *p = now;; ++p) {
                    // The terminating zero is pushed before the loop ends, because StrCompareW
                    // reads the copy as a string next time.
                    ArrayPush(&copy, *p);
                    if (!*p)
                        break;
                }
        }
        FrInvalidateLayout(frame);
    }

    // The burst over child a's outer end: its left end for team 1, its
    // right end for team 2, halfway up.
    void Flash(uint32_t a) {
        const HFrame c = Child(a);
        if (!c)
            return;
        FrPoint pos{};
        FrSize size{};
        FrGetRects(c, &pos, &size, nullptr, nullptr);
        // A burst still present from an earlier change is removed first, so the id is free and the
        // effect starts anew.
        Destroy(a + kScoreSummaryFlash1);
        // The burst's side is twice the text height, with the height taken as at least 24: a text
        // 18 high gives 48, one 30 high gives 60.
        const uintptr_t side = uintptr_t(2 * std::max(kFlashLeast, size.h));
        const HFrame burst =
            FrCreate(frame, kFlashStyle, int32_t(a + kScoreSummaryFlash1), CompassQuestEffectProc, side, nullptr);
        if (!burst)
            return;
        // For team 2 with its child at x 200 and 200 wide the centre is 200 + 200 - 12 = 388; for
        // team 1 at x 0 it is 12. The frame itself is one unit in size, as the side was passed at
        // creation.
        const FrPoint at{a == 0 ? pos.x + kFlashInset : pos.x + size.w - kFlashInset, pos.y + size.h / 2};
        const FrSize one{1, 1};
        FrSetRect(burst, &at, &one);
    }

    const ChCliTextPairNotice *first = nullptr;
    // The last shown texts, owned here and freed in the destructor.
    CArray<char16_t> copies[2];
    uint32_t colours[3] = {kWhite, kWhite, kWhite};
};

}  // namespace score_summary

uintptr_t ScoreSummaryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<score_summary::CScoreSummary, ScoreSummaryProc>(msg, value, out);
}
