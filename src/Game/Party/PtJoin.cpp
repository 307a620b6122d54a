// The join panel: the parties that ask the own party to take them in, and
// for the leader the buttons that accept or decline the selected one. A
// click disables both until the selection or the own party changes, so one
// request is answered once.
#include <algorithm>

#include "Base/rtl/LogRate.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_join {

constexpr uint32_t kViewStyle = 0x20200, kButtonStyle = 0x20300;
constexpr uint32_t kTextAccept = 1219, kTextDecline = 1220;
constexpr uint32_t kPlaceButton = kFrPlaceConsumeHeight | kFrPlaceCentre | kFrPlaceBottom;  // 259
constexpr uint32_t kPlaceFill = kFrPlaceFillWidth | kFrPlaceFillHeight;                        // 96
constexpr uint32_t kMinWidthExact = 4;
// Used for placing and for measuring, so the panel asks for at least the width its buttons are
// given.
constexpr float kButtonMinWidth = 100.0f;

// The panel stores no state of its own. The roster inside the view owns the selection, and
// SelectedRequest asks it whenever a decision is needed. Refresh turns that answer and the leader
// flag into the buttons' visibility and enabled state.
class PtJoin : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtJoin";

    void OnInitialize() {
        // Both objects are static because the view receives only addresses, which must stay valid
        // after this method returns.
        static const uint32_t kOwnParty = 0;
        static const CtlViewChildDesc kContent{kPtRosterJoinRequests, PtRosterProc, uintptr_t(&kOwnParty)};
        FrCreate(frame, kViewStyle, kPtJoinView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&kContent), nullptr);
        for (const auto &[id, text] : {std::pair{kPtJoinAccept, kTextAccept}, std::pair{kPtJoinDecline, kTextDecline}}) {
            const HFrame button = FrCreate(frame, kButtonStyle, id, UiCtlBtnProc,
                                           reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
            FrSetProcFlags(button, UiCtlBtnProc, kUiBtnAlternate, 0);
            FrEnable(button, 0);
        }
        FrRegisterMsg(frame, UI_MSG_PARTY_LEADER_CHANGED);
        // Comes last because it looks up the view and both buttons by id, and they have to exist
        // by then.
        Refresh();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kPtJoinView:
            // The row count is passed on to the parent unchanged. A selection change runs Refresh,
            // which is also what makes the buttons usable again after a click.
            if (n.code == kPtRosterNotifyCount)
                FrNotifyParent(frame, kPtJoinNotifyRows, n.data, nullptr);
            else if (n.code == kPtRosterNotifySelection)
                Refresh();
            break;
        case kPtJoinAccept:
        case kPtJoinDecline:
            if (n.code != kCtlNotifyClicked)
                break;
            // The request is read at the moment of the click, so the answer goes to the party
            // selected now. If none is selected nothing is sent, but both buttons are still
            // disabled.
            if (const uint32_t party = SelectedRequest()) {
                if (n.childId == kPtJoinAccept)
                    PyCliAcceptJoinRequest(party);
                else
                    PyCliDeclineJoinRequest(party);
            }
            FrEnable(FrGetChild(frame, kPtJoinAccept), 0);
            FrEnable(FrGetChild(frame, kPtJoinDecline), 0);
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == UI_MSG_PARTY_LEADER_CHANGED)
            Refresh();
        return false;
    }
    // Upward from the bottom: decline, accept, then the list.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        // Each visible button takes its height off the bottom of the rectangle. With 200 available
        // and buttons 20 high, decline gets 180 to 200, accept 160 to 180 and the list the rest;
        // hidden buttons take nothing.
        for (const uint32_t id : {kPtJoinDecline, kPtJoinAccept})
            if (const HFrame button = FrGetChild(frame, id); button && FrIsVisible(button)) {
                FrRectPlacement place{kMinWidthExact, kButtonMinWidth, 0, 0, 0, 0, 0};
                FrRectPlace(button, kPlaceButton, &r, &place);
            }
        if (const HFrame view = FrGetChild(frame, kPtJoinView))
            FrRectPlace(view, kPlaceFill, &r, nullptr);
    }
    // Heights of the visible children add up, for example 20 + 20 + 100 = 140. The width is never
    // less than the one offered, and grows beyond it only for a wider button.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        float h = 0;
        for (const uint32_t id : {kPtJoinDecline, kPtJoinAccept, kPtJoinView})
            if (const HFrame child = FrGetChild(frame, id); child && FrIsVisible(child)) {
                const FrSize size = GmCtlMeasuredIn(child, m.width);
                grown.w = std::max(grown.w, id == kPtJoinView ? m.width : std::max(size.w, kButtonMinWidth));
                h += size.h;
            }
        *m.desired = {std::max(grown.w, m.width), h};
    }

private:
    // Returns the selected request's key, or 0 for none. The zeroed record makes a missing roster
    // read as no selection, and a selection of another kind or with key 0 is logged and treated
    // the same way.
    uint32_t SelectedRequest() const {
        const HFrame roster = CtlViewGetContent(FrGetChild(frame, kPtJoinView));
        PtSelection s{};
        if (roster)
            FrSendMsg(roster, kPtRosterMsgSelection, 0, &s);
        if (!s.selected)
            return 0;
        if (s.kind != kPtSelectRequest || !s.key) {
            LogRateLimited(1, __FILE__, __LINE__, "PtJoin: selection %u/%u is no request", s.kind, s.key);
            return 0;
        }
        return s.key;
    }
    // The leader flag alone controls visibility; enabling also needs a selected request. The flag
    // is compared directly with FrIsVisible, which relies on both using the same 0 and 1.
    void Refresh() {
        const uint32_t leader = PyCliGetOwnPartyFlag();
        const uint32_t enabled = leader && SelectedRequest() ? 1 : 0;
        bool moved = false;
        for (const uint32_t id : {kPtJoinAccept, kPtJoinDecline}) {
            const HFrame button = FrGetChild(frame, id);
            if (!button)
                continue;
            if (FrIsVisible(button) != leader) {
                FrShow(button, leader);
                moved = true;
            }
            FrEnable(button, enabled);
        }
        // Only showing or hiding a button changes the space it takes, so a mere change of the
        // enabled state causes no new layout.
        if (moved) {
            FrInvalidateLayout(frame);
            FrInvalidateSize(frame);
        }
    }
};

}  // namespace pt_join

uintptr_t PtJoinProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_join::PtJoin, PtJoinProc>(msg, value, out);
}
