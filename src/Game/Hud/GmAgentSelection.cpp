// The agent selection panel and its clear-target button. The panel keeps
// nothing of the selection: every change re-reads the target and the
// selected agent from the avatars.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrNames.h"
#include "Game/Hud/GmAgentSelectionApi.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

// The tests run from the general to the particular, and the first that fails gives 0. Only the
// colour's low 24 bits survive: 0xFF3366CC becomes 0x803366CC. On a map with flag 0x20000, mode 3
// still gets its tint while mode 1 does not.
uint32_t GmAgentSelectionBacking(const GmSelectionFacts &f) {
    constexpr uint32_t kCharacter = 219, kMapNoTint = 0x20000, kModeTinted = 3;
    if (!f.instanceType || !f.valid || f.agentType != kCharacter)
        return 0;
    if ((f.mapFlags & kMapNoTint) && f.charMode != kModeTinted)
        return 0;
    if (f.kindTag == kGmSelectionNeutralTagA || f.kindTag == kGmSelectionNeutralTagB)
        return 0;
    return (f.markerColour & 0x00FFFFFFu) | 0x80000000u;
}

// Pressed is tested first because a pressed button is usually under the mouse as well; with both
// set the result is 2.
uint32_t GmAgentSelectionClearCell(uint32_t pressed, uint32_t mouseOver) {
    return pressed ? 2 : mouseOver ? 1 : 0;
}

namespace gm_selection {

constexpr uint32_t kStatusStyle = 0x20100, kBackingStyle = 128, kClearStyle = 256;
constexpr int32_t kBackingOrder = -1, kClearOrder = 1;
constexpr uint32_t kStatusMsgAgent = 70;
constexpr uint32_t kNotifyClicked = 6;
constexpr float kFadeFrom = 0.65f, kFadeSeconds = 0.25f, kMeasureShare = 0.2f;
constexpr float kInsetSides = 7, kInsetEnds = 9;
constexpr uint32_t kPlaceClear = 0x8A, kPlaceStatus = 0x60;
constexpr FrInsets kPanelInsets{0, 1.0f, 0, 2.0f};

// The 16 x 64 image has room for four cells of 16 x 16, of which the list takes kClearCells,
// matching the results 0 to 2 of GmAgentSelectionClearCell().
constexpr FrCellSize kClearCell{16, 16}, kClearImage{16, 64};
constexpr uint32_t kClearCells = 3;
constexpr float kClearSide = 16;
HFrameImageList g_clearArt = nullptr;

const GmAgentSelectionServices *g_services = nullptr;
// Stands in an all-null table when none is registered, so callers test single entries and not the
// table pointer.
const GmAgentSelectionServices &S() {
    static constexpr GmAgentSelectionServices kNone{};
    return g_services ? *g_services : kNone;
}
uint32_t Ask(uint32_t (*f)(uint32_t), uint32_t agent) {
    return f ? f(agent) : 0;
}

// A group of three children that are shown and hidden together. Refresh() is the one place that
// brings them in line with the selection; it runs once at creation and again on each selection
// message.
class CGmAgentSelection : public CCtl {
public:
    static constexpr const char *kProcName = "GmAgentSelection";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        FrCreate(frame, kStatusStyle, kGmSelectionStatus, GmAgentStatusProc, 0, nullptr);
        if (const HFrame box = FrCreate(frame, kBackingStyle, kGmSelectionBacking, CtlDefGroupProc, 0, nullptr)) {
            FrPushProc(box, UiCtlTipProc, 0);
            // The order values -1 and 1 put the box and the button on opposite sides of the status
            // panel, which keeps its default order.
            FrSetOrder(box, kBackingOrder);
        }
        if (const HFrame clear = FrCreate(frame, kClearStyle, kGmSelectionClear, GmAgentSelectionClearProc, 0, nullptr))
            FrSetOrder(clear, kClearOrder);
        // Refresh() finds the children by id, so it has to come after they are created. It also
        // sets the right visibility for a selection that already exists when the panel is made.
        Refresh();
        FrRegisterMsg(frame, UI_MSG_SELECTION_CHANGED);
    }

    void OnInsets(FrInsets &out) { out = kPanelInsets; }

    void OnNotifyChild(FrNotifyRecord &n) {
        // The child id matters as much as the code: in an outpost the status panel also notifies
        // its parent with code 6 when its agent is selected, and without the id test that would
        // clear the target at once. Nothing is hidden here; that is left to the selection message.
        if (n.childId == kGmSelectionClear && n.code == kNotifyClicked && S().setTarget)
            S().setTarget(0);
    }

    void OnMeasure(const FrMeasureRecord &m) {
        // Takes the full width and a fifth of it as height, capped by the height on offer: 300 x
        // 100 gives 60, 600 x 100 gives 100 and not 120.
        if (m.desired)
            *m.desired = {m.width, std::min(kMeasureShare * m.width, m.height)};
    }

    void OnArranged(const FrArrangedMsg &a) {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        FrRectInset(4 | 8, &r, kInsetSides);
        FrRectInset(1 | 16, &r, kInsetEnds);
        // The button is placed before the status panel, on the same rectangle, so swapping the two
        // changes the layout.
        if (const HFrame clear = FrGetChild(frame, kGmSelectionClear))
            FrRectPlace(clear, kPlaceClear, &r, nullptr);
        if (const HFrame status = FrGetChild(frame, kGmSelectionStatus))
            FrRectPlace(status, kPlaceStatus, &r, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == UI_MSG_SELECTION_CHANGED)
            Refresh();
        return false;
    }

private:
    // Binds the status panel to the selected agent, picks the fade, tints the box and finally
    // shows or hides all three children. The status panel is told of the agent even when it stays
    // hidden, including agent 0.
    void Refresh() {
        const GmAgentSelectionServices &s = S();
        const uint32_t p = s.selectedAgent ? s.selectedAgent() : 0, q = s.target ? s.target() : 0;
        const HFrame status = FrGetChild(frame, kGmSelectionStatus);
        const HFrame box = FrGetChild(frame, kGmSelectionBacking), clear = FrGetChild(frame, kGmSelectionClear);
        if (status)
            FrSendMsg(status, kStatusMsgAgent, p, nullptr);
        // The selected agent can be the second marker's while no target is set. The panel is
        // hidden then, so both values are needed.
        const bool shown = p && q;
        if (shown) {
            if (status) {
                // A panel already on screen fades from 0.65 to 1 in a quarter of a second to mark
                // the change; one about to appear is set to full alpha at once. This reads the old
                // visibility, so it must stay ahead of the FrShow() calls below.
                if (FrIsVisible(status))
                    FrFadeAlpha(status, 0, kFadeFrom, 1, kFadeSeconds);
                else
                    FrFadeAlpha(status, 0, 1, 1, 0);
            }
            // Values that come from the avatar are asked for only when it is valid. An invalid one
            // gives type 0, which GmAgentSelectionBacking() turns into no tint. The tag belongs to
            // the agent record, so it is asked for regardless.
            const uint32_t valid = Ask(s.agentValid, p);
            const GmSelectionFacts facts{MsCliGetInstanceType(),
                                         valid,
                                         valid ? Ask(s.agentType, p) : 0,
                                         MsCliGetMapFlags(),
                                         valid ? Ask(s.charMode, p) : 0,
                                         Ask(s.kindTag, p),
                                         valid ? Ask(s.markerColour, p) : 0};
            const uint32_t colour = GmAgentSelectionBacking(facts);
            // Colour 0 is sent too, so that the tint of the previous agent does not stay on the
            // box.
            if (box)
                FrSendMsg(box, UI_DLG_MSG_SET_TINT, UiWord<UI_DLG_MSG_SET_TINT>(&colour), nullptr);
        }
        for (HFrame f : {status, box, clear})
            if (f)
                FrShow(f, shown ? 1 : 0);
    }
};

}  // namespace gm_selection

// The table is not copied and has to stay alive while panels use it.
void GmAgentSelectionSetServices(const GmAgentSelectionServices *services) {
    gm_selection::g_services = services;
}

uintptr_t GmAgentSelectionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_selection::CGmAgentSelection>::Proc(msg, value, out);
}

// A plain procedure laid over CtlBtnProc. It owns the art shared by all these buttons through the
// class messages, draws the cell itself, and answers insets and measure without passing them on;
// what it breaks out of goes to FrDefProc().
uintptr_t GmAgentSelectionClearProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_selection;
    switch (msg->id) {
    case kFrMsgQueryBase:
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value))
            q->baseProc = CtlBtnProc;
        break;
    case kFrMsgClassInit:
        FrNameProc(GmAgentSelectionClearProc, "GmAgentSelectionClear");
        // Creating the list again would lose the handle of the first, which live buttons draw
        // from.
        if (g_clearArt)
            LogPrintf(2, "GmAgentSelectionClear: the shared art made twice; the first kept");
        else
            g_clearArt = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kClearCell, &kClearImage,
                                             FileIdName(kGmSelectionClearArt).name, kClearCells);
        break;
    case kFrMsgClassShutdown:
        if (g_clearArt)
            HandleClose(HandleOf(g_clearArt));
        // Clearing the handle keeps drawing away from a closed list and lets a later class init
        // create it anew.
        g_clearArt = nullptr;
        break;
    case kFrMsgDraw:
        // Draws only in a pass that includes layer bit 1, and only once the art exists.
        if (const FrDrawParams *d = UiArg<kFrMsgDraw>(value); d && (d->layers & 1) && g_clearArt) {
            const FrQuadRect q{0, 0, d->width, d->height};
            const uint32_t cell = GmAgentSelectionClearCell(CtlMsg73Get(msg->frame), FrIsMouseOver(msg->frame));
            FrAddImgListImage(msg->frame, &q, g_clearArt, cell, 0, nullptr);
        }
        break;
    case kFrMsgInsets:
        if (auto *insets = static_cast<FrInsets *>(out))
            *insets = {0, 0, 0, 0};
        return 0;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = {kClearSide, kClearSide};
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
