// The party panel's page while the player watches a match: the team switch
// above the roster of the team it shows. The roster is made anew for each
// team shown, and the panel hears which team that is so it can tint and
// caption itself.
#include <algorithm>

#include "Base/rtl/LogRate.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_observe_page {

constexpr uint32_t kSwitchStyle = 0x300, kViewStyle = 0x20300, kRosterStyle = 0x300;
constexpr uint32_t kPlaceSwitch = kFrPlaceConsumeHeight | kFrPlaceTop | kFrPlaceLeft;  // 276
constexpr uint32_t kPlaceFill = kFrPlaceFillWidth | kFrPlaceFillHeight;                // 96
constexpr float kGap = 8.0f;
// The switch's select message reads the team from a record's fifth word.
constexpr uint32_t kSelectTeamWord = 4;

// The switch child holds the choice of team and the page follows it: creation, a click and the
// show message each end in ShowTeam, which replaces the view and tells the parent.
class PtObservePage : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtObserve";

    void OnInitialize() {
        // The switch has to exist before Current can ask it for the team it starts with.
        const HFrame sw = FrCreate(frame, kSwitchStyle, kPtObservePageSwitch, PtObserveSwitchProc, 0, nullptr);
        ShowTeam(Current(sw));
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kPtObservePageSwitch && n.code == kCtlNotifyClicked) {
            ShowTeam(uint32_t(n.data));
        } else if (n.childId == kPtObservePageSwitch && n.code == kCtlNotifyChecked) {
            FrNotifyParent(frame, kPtObservePageNotifyMenu, n.data, nullptr);
        } else if (n.childId == kPtObservePageView && n.code == kCtlViewNotifySize) {
            // Stays 0 when the view has no content or the roster leaves the word alone; the parent
            // then hears of no size change.
            uint32_t dirty = 0;
            if (const HFrame roster = CtlViewGetContent(n.sender))
                FrSendMsg(roster, kPtRosterMsgDirty, 0, &dirty);
            if (dirty)
                FrNotifyParent(frame, kPtObservePageNotifySize, 0, nullptr);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kPtObservePageHeight:
            // The height of the view alone at the page's present width, without the switch and the
            // gap that OnMeasure adds.
            if (out)
                *static_cast<float *>(out) = GmCtlMeasuredIn(FrGetChild(frame, kPtObservePageView), Width()).h;
            return true;
        case kPtObservePageShow: {
            const HFrame sw = FrGetChild(frame, kPtObservePageSwitch);
            uint32_t record[kSelectTeamWord + 1] = {};
            record[kSelectTeamWord] = UiArg<kPtObservePageShow>(value);
            FrSendMsg(sw, kPtObserveSelect, UiWord<kPtObserveSelect>(record), nullptr);
            // The team is read back from the switch, so the roster follows what the switch took
            // and not the number asked for. Without a switch Current gives 0, and ShowTeam leaves
            // the page as it is.
            ShowTeam(Current(sw));
            return true;
        }
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // r is the space still free: the switch takes its height off the top, the gap follows, and
        // the view fills the rest, so the order of these steps matters.
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame sw = FrGetChild(frame, kPtObservePageSwitch))
            FrRectPlace(sw, kPlaceSwitch, &r, nullptr);
        FrRectInset(kFrPlaceTop, &r, kGap);
        if (const HFrame view = FrGetChild(frame, kPtObservePageView))
            FrRectPlace(view, kPlaceFill, &r, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // The widest part decides the width, while heights add up: a switch 24 high over a view
        // 200 high asks for 24 + 8 + 200 = 232.
        const FrSize sw = GmCtlMeasuredIn(FrGetChild(frame, kPtObservePageSwitch), m.width);
        const FrSize view = GmCtlMeasuredIn(FrGetChild(frame, kPtObservePageView), m.width);
        *m.desired = {std::max({m.width, sw.w, view.w}), sw.h + kGap + view.h};
    }

private:
    float Width() const {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        return size.w;
    }
    static uint32_t Current(HFrame sw) {
        uint32_t team = 0;
        if (sw)
            FrSendMsg(sw, kPtObserveQuery, 0, &team);
        return team;
    }
    // A match without teams shows none.
    void ShowTeam(uint32_t team) {
        // Returns before the old view is destroyed, so a roster already shown stays.
        if (!team) {
            LogRateLimited(2, __FILE__, __LINE__, "PtObservePage: no team to show");
            return;
        }
        // Both views use the same child id, so the old one goes before its successor is made.
        if (const HFrame old = FrGetChild(frame, kPtObservePageView))
            FrDestroy(old);
        // The roster is handed the address of this member, as the parameter would be gone after
        // the call. It has to hold the new team before the view is created.
        m_team = team;
        const CtlViewChildDesc content{kRosterStyle, PtRosterProc, reinterpret_cast<uintptr_t>(&m_team)};
        FrCreate(frame, kViewStyle, kPtObservePageView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        FrInvalidateLayout(frame);
        FrInvalidateSize(frame);
        FrNotifyParent(frame, kPtObservePageNotifyTeam, team, nullptr);
    }

    uint32_t m_team = 0;
};

}  // namespace pt_observe_page

uintptr_t PtObserveProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_observe_page::PtObservePage, PtObserveProc>(msg, value, out);
}
