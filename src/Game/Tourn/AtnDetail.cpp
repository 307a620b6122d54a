// The tournament detail panel: the lines of the shown tournament's record,
// stacked from the top.
#include "Client/Mission/MsCliTournApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Tourn/AtnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace atn_detail {

// Builds one text child per line of the panel and shows those that have text, stacked in the order
// of kOrder. The owner first sends kAtnDetailSetTournament, which just stores the id, and then
// kAtnDetailRefresh, which reads the record again and refills the lines. A line function that
// returns null hides its line. Measuring and arranging share the Stack walk, so the height asked
// for and the placement follow the same rules.
constexpr uint32_t kTitleFont = 8, kTextFlagsMsg = 75, kTextFlags = 64;
constexpr uint32_t kPlaceTop = 304;
// The stacking order from the top.
constexpr uint32_t kOrder[] = {kAtnDetailTitle,  kAtnDetailDescription, kAtnDetailStatus,
                               kAtnDetailSize,   kAtnDetailEntries,     kAtnDetailKind};
constexpr float kUnbounded = 100000.0f;

// Pushed on every line: 2 units kept free above and below it.
uintptr_t LineMarginsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Without an out pointer there is nowhere to put the insets, so the message goes on to the
    // default proc.
    if (msg->id == kFrMsgInsets && out) {
        *static_cast<FrInsets *>(out) = FrInsets{0, 2, 0, 2};
        return 0;
    }
    return FrDefProc(msg, value, out);
}

class CAtnTournamentDetail : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnTournamentDetail";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    uint32_t tournament = 0;

    // Lines start hidden and appear once Refresh has text for them. The title uses CtlTextProc and
    // the others CtlTextMlProc, a split that Line must follow when it picks the setter.
    void OnInitialize() {
        for (uint32_t id : kOrder) {
            const HFrame line =
                FrCreate(frame, 0, id, id == kAtnDetailTitle ? CtlTextProc : CtlTextMlProc, 0, nullptr);
            if (line && id == kAtnDetailTitle) {
                FrSetFont(line, kTitleFont);
                FrSendMsg(line, kTextFlagsMsg, kTextFlags, nullptr);
            }
            if (line) {
                FrPushProc(line, LineMarginsProc, 0);
                FrShow(line, 0);
            }
        }
    }

    // A null text hides the line and leaves its old string in place, unseen until a later text
    // replaces it.
    void Line(uint32_t id, const char16_t *text) {
        const HFrame line = FrGetChild(frame, int32_t(id));
        if (!line)
            return;
        if (text) {
            if (id == kAtnDetailTitle)
                CtlTextSetText(line, text);
            else
                CtlTextMlSetText(line, text);
        }
        FrShow(line, text ? 1 : 0);
    }

    void Refresh() {
        // Id 0 means no tournament has been set yet, and the lines stay as they are.
        if (!tournament)
            return;
        // The record is looked up on each refresh and its pointer is not kept past this call.
        const MsnTourn *t = MsCliTournGet(tournament);
        // The table may be replaced at any time: a tournament gone shows
        // nothing rather than stale lines.
        const uint32_t *w = t ? t->words : nullptr;
        Line(kAtnDetailTitle, w ? AtnTournamentTitle(w) : nullptr);
        Line(kAtnDetailDescription, w ? AtnTournamentDescribe(w) : nullptr);
        Line(kAtnDetailStatus, w ? AtnTournamentStatus(w) : nullptr);
        Line(kAtnDetailSize, w ? AtnTournamentSize(w) : nullptr);
        Line(kAtnDetailEntries, w ? AtnTournamentEntries(w) : nullptr);
        Line(kAtnDetailKind, w ? AtnTournamentKindLine(w) : nullptr);
        // New texts can change the height and the set of visible lines, so both the size and the
        // layout are stale now.
        FrInvalidateSize(frame);
        FrInvalidateLayout(frame);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kAtnDetailSetTournament) {
            tournament = uint32_t(value);
            return true;
        }
        if (msg->id == kAtnDetailRefresh) {
            Refresh();
            return true;
        }
        return false;
    }

    // From the top, hidden lines skipped; a font height's gap after the
    // description.
    void Stack(FrRectF *rect, FrSize *grown) {
        for (uint32_t id : kOrder) {
            const HFrame line = FrGetChild(frame, int32_t(id));
            // A hidden line takes no room, and a hidden description drops its gap too.
            if (!line || !FrIsVisible(line))
                continue;
            FrRectPlacement place{};
            if (grown)
                FrRectPlaceGrow(line, kPlaceTop, rect, grown, &place);
            else
                FrRectPlace(line, kPlaceTop, rect, &place);
            if (id == kAtnDetailDescription) {
                const float gap = FrGetFontHeight(frame);
                FrRectInset(kFrPlaceTop, rect, gap);
                // The inset changes just the rectangle, so the gap is added to the measured height
                // by hand. With a font height of 12, a visible description adds 12 to its own
                // height.
                if (grown)
                    grown->h += gap;
            }
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0.0f, 0.0f, a.clientWidth, a.clientHeight};
        Stack(&rect, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // One vertical bound is moved far out, so that the measured height is not limited by the
        // room on offer.
        FrRectF rect{0.0f, -kUnbounded, m.width, m.height};
        FrSize grown{0.0f, 0.0f};
        Stack(&rect, &grown);
        *m.desired = grown;
    }
};

}  // namespace atn_detail

uintptr_t AtnTournamentDetailProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<atn_detail::CAtnTournamentDetail, AtnTournamentDetailProc>(msg, value, out);
}
