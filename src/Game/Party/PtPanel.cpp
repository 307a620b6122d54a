// The party panel of the game view and the redirect popup. The panel keeps
// nothing of its own: which page it shows is chosen once at creation (a
// change between forming, a team instance and watching comes with a map
// change, for which the game view builds a new panel), and its caption,
// tint and size are read again from the party on every change.
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Random.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrNames.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_panel {

constexpr uint32_t kViewStyle = 0x20380, kPageStyle = 0x380;
constexpr uint32_t kDlgInInstance = 0x5b, kDlgWithParties = 0x58, kDlgPlain = 0x40;
constexpr uint32_t kTextCaption = 1207, kTextCaptionSize = 52068;
constexpr uint32_t kPanelKeyAction = 191;
// The top byte of a tint word: 190 << 24 is 0xBE000000, which leaves the lower three bytes free
// for the colour.
constexpr uint32_t kTintAlpha = 190u << 24;
constexpr uint32_t kInstanceForming = 0, kInstanceTeam = 1;
// Used as a bit mask on a random number, so it has to stay one less than a power of two.
constexpr uint32_t kTeamColours = 7;
constexpr float kNoPartyWidth = 150.0f;
constexpr FrSizeInt kNoPartyMin{150, 50};
// The roster view's size change as the panel hears it.
constexpr uint32_t kViewNotifySize = 0x7fffffff;
// The party index of the own party. The roster is handed its address, so it needs storage that
// outlives Create.
constexpr uint32_t kOwnParty = 0;

constexpr uint32_t kRedirectButtonStyle = 0x220000, kRedirectTextStyle = 0x24000;
constexpr uint32_t kTextRedirectButton = 1226, kTextRedirectLeader = 1224, kTextRedirectMember = 1225;

HFrame Formation(HFrame panel) {
    return FrGetChild(panel, kPtPanelFormation);
}
HFrame Observe(HFrame panel) {
    return FrGetChild(panel, kPtPanelObserve);
}
// Create makes just one of the three pages, so the order of the search does not matter. 0 means
// that the page could not be made.
HFrame Content(HFrame panel) {
    for (const uint32_t id : {kPtPanelRoster, kPtPanelFormation, kPtPanelObserve})
        if (const HFrame child = FrGetChild(panel, id))
            return child;
    return 0;
}

// The condition is tested again after the assert, so that where the assert lets the run go on, a
// panel without the chrome is left untinted.
void SendTint(HFrame panel, uint32_t colour) {
    ASSERTMSG(FrHasProc(panel, UiCtlDlgProc), "PtFrame: a tint without the dialog chrome");
    if (FrHasProc(panel, UiCtlDlgProc))
        UiCtlSetTint(panel, colour);
}

void TintFromTeam(HFrame panel, uint32_t teamEntry) {
    SendTint(panel, PtPanelTeamTint(teamEntry));
}

// The key text belongs to the team instance alone. With no key bound, PtPanelKeyName gives null
// and the text set before stays.
void UpdateCaption(HFrame panel) {
    FrSetNonclientText(panel, PtPanelCaption(panel));
    if (MsCliGetInstanceType() != kInstanceTeam)
        return;
    if (const char16_t *name = PtPanelKeyName())
        FrSetNonclientKeyText(panel, name);
}

// The team instance's tint is its own party's: the party id doubles as the
// team entry. The server may describe the map before it names the own
// party, so a panel made first stays untinted until that message comes.
void TintFromOwnParty(HFrame panel) {
    if (const uint32_t party = PyCliGetOwnPartyId())
        TintFromTeam(panel, party);
    else
        LogRateLimited(2, __FILE__, __LINE__, "PtFrame: the own party is not known yet");
}

// The order matters: the chrome comes first because SendTint demands it, then the page, and the
// caption last because PtPanelCaption picks its text by the page it finds.
void Create(HFrame panel) {
    const uint32_t instance = MsCliGetInstanceType();
    // Any instance type but forming takes the first value; the map's party rule decides between
    // the other two just while forming.
    const uint32_t flags = instance != kInstanceForming ? kDlgInInstance
                           : PtMapAllowsParty()         ? kDlgWithParties
                                                        : kDlgPlain;
    FrPushProc(panel, UiCtlDlgProc, flags);
    // Watching is tested before the instance type, so a watched team instance gets the observing
    // page and not the own party's roster.
    if (MsCliIsObserving()) {
        FrCreate(panel, kPageStyle, kPtPanelObserve, PtObserveProc, 0, nullptr);
        // The page names its team to the panel while it initialises, and OnNotify keeps that team
        // in the child's user word, which is read here.
        if (const HFrame observe = Observe(panel))
            TintFromTeam(panel, FrGetUserData(observe));
    } else if (instance == kInstanceTeam) {
        // Static, so the descriptor and the party index it points to stay valid after this call
        // returns.
        static const CtlViewChildDesc kContent{0, PtRosterProc, reinterpret_cast<uintptr_t>(&kOwnParty)};
        FrCreate(panel, kViewStyle, kPtPanelRoster, UiCtlViewProc, reinterpret_cast<uintptr_t>(&kContent), nullptr);
        TintFromOwnParty(panel);
        // Covers the case in which the own party id was still 0 a moment ago: the message brings
        // the panel back to TintFromOwnParty.
        FrRegisterMsg(panel, UI_MSG_PARTY_OWN_SET);
    } else {
        FrCreate(panel, kPageStyle, kPtPanelFormation, PtFormationProc, 0, nullptr);
    }
    UpdateCaption(panel);
    FrRegisterMsg(panel, UI_MSG_PARTY_TINT_RANDOM);
    PtPartyRegisterMsgs(panel);
    // Without parties the window is fitted once, here: its content is measured at a width of 150,
    // and the minimum size keeps it from becoming smaller than 150 by 50.
    if (instance == kInstanceForming && !PtMapAllowsParty()) {
        FrSetMinSize(panel, &kNoPartyMin);
        const FrSize measured = GmCtlMeasuredIn(panel, kNoPartyWidth);
        FrSetSize(panel, &measured);
    }
}

// Turns what a page reports into a refit of the window, a new tint and caption, or a notification
// to the panel's own parent. Codes not named here are dropped.
void OnNotify(HFrame panel, const FrNotifyRecord &n) {
    switch (n.childId) {
    case kPtPanelRoster:
        if (n.code == kViewNotifySize || n.code == kCtlViewNotifySize) {
            // The roster itself says whether its size needs a new fit. The word starts at 0, so a
            // view without content causes none.
            uint32_t dirty = 0;
            if (const HFrame roster = CtlViewGetContent(n.sender))
                FrSendMsg(roster, kPtRosterMsgDirty, 0, &dirty);
            if (dirty)
                PtFitWindowToContent(panel);
        }
        break;
    case kPtPanelFormation:
        if (n.code == kPtFormationNotifyQueue)
            FrNotifyParent(panel, kPtPanelNotifyQueue, n.data, nullptr);
        else if (n.code == kPtFormationNotifyJoinList || n.code == kPtFormationNotifySize)
            PtFitWindowToContent(panel);
        break;
    case kPtPanelObserve:
        if (n.code == kPtObservePageNotifyTeam) {
            // The team has to be stored before UpdateCaption runs, since PtPanelCaption reads it
            // back from this user word.
            FrSetUserData(n.sender, uint32_t(n.data));
            TintFromTeam(panel, uint32_t(n.data));
            UpdateCaption(panel);
        } else if (n.code == kPtObservePageNotifyMenu) {
            FrNotifyParent(panel, kPtPanelNotifyMenu, n.data, nullptr);
        } else if (n.code == kPtObservePageNotifySize) {
            PtFitWindowToContent(panel);
        }
        break;
    default:
        break;
    }
}

// Hands a request from outside to the page it concerns. When the panel shows another page, the
// request has no effect.
void OnControl(HFrame panel, uint32_t id, uintptr_t value, void *out) {
    const HFrame formation = Formation(panel);
    switch (id) {
    case kPtPanelState:
        // The formation page answers for itself. Otherwise the answer is 1 while watching and 0
        // for a panel with the own party's roster.
        if (formation) {
            FrSendMsg(formation, kPtFormationState, 0, out);
        } else if (out) {
            *static_cast<uint32_t *>(out) = Observe(panel) ? 1 : 0;
        }
        break;
    case kPtPanelMapChoice:
        if (formation)
            FrSendMsg(formation, kPtFormationMapChoice, value, nullptr);
        break;
    case kPtPanelShowTeam:
        if (const HFrame observe = Observe(panel))
            FrSendMsg(observe, kPtObservePageShow, value, nullptr);
        break;
    case kPtPanelMissionWindow:
        if (formation)
            FrSendMsg(formation, kPtFormationMissionWindow, value, nullptr);
        break;
    default:
        break;
    }
}

// Run at creation and at each change of leader. The own party flag picks the text and also decides
// whether the button is visible, so a member sees the text without the button.
void RedirectRefresh(HFrame popup) {
    const uint32_t leader = PyCliGetOwnPartyFlag();
    if (const HFrame text = FrGetChild(popup, kPtRedirectText))
        CtlTextSetText(text, TextEncodeId(leader ? kTextRedirectLeader : kTextRedirectMember));
    if (const HFrame button = FrGetChild(popup, kPtRedirectButton))
        FrShow(button, leader);
    FrShow(popup, 1);
}

}  // namespace pt_panel

TextString PtPanelCaption(HFrame panel) {
    using namespace pt_panel;
    TextString caption = nullptr;
    // The page decides the caption: the team's caption while watching, the party's size and the
    // map's maximum while forming, as in 3 of 8. What comes out null or empty falls back to the
    // general caption.
    if (const HFrame observe = Observe(panel)) {
        const uint32_t entry = FrGetUserData(observe);
        caption = entry ? PtTeamCaption(entry) : nullptr;
    } else if (Formation(panel) && PtMapAllowsParty()) {
        caption = TextEncodeIdParams(kTextCaptionSize, {{1, PtPartySize(kOwnParty)}, {2, PtMapPartySizeMax()}});
    }
    return caption && *caption ? caption : TextEncodeId(kTextCaption);
}

const char16_t *PtPanelKeyName() {
    // Both words start at 0, so the search yields the first key bound to the action, or null when
    // there is none.
    uint32_t at = 0, key = 0;
    return FrKeyFindNext(pt_panel::kPanelKeyAction, &at, &key) ? ConstKeyGetName(key) : nullptr;
}

// Gives 0, without even the alpha, for entry 0 or an entry that has no group.
uint32_t PtPanelTeamTint(uint32_t teamEntry) {
    const uint32_t group = teamEntry ? MsCliTeamEntryGetGroup(teamEntry) : 0;
    if (!group)
        return 0;
    uint32_t colour = 0;
    ConstTeamGetColor(&colour, group);
    // The colour's own top byte is replaced by the fixed alpha: 0xFF3366CC becomes 0xBE3366CC.
    return (colour & 0x00FFFFFFu) | pt_panel::kTintAlpha;
}

// Cases that break go on to FrDefProc at the end; cases that return 0 are finished here.
uintptr_t PtFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_panel;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgClassInit:
        FrNameProc(PtFrameProc, "PtFrame");
        break;
    case kFrMsgCloseQuery:
        PtNotifyCloseQuery(frame, out);
        return 0;
    case kFrMsgAttached:
        Create(frame);
        break;
    case kFrMsgNotifyChild:
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value))
            OnNotify(frame, *n);
        return 0;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            const HFrame content = Content(frame);
            // The desired size is left untouched when there is no page to measure.
            if (!content) {
                LogRateLimited(1, __FILE__, __LINE__, "PtFrame: a panel without its page");
                return 0;
            }
            const FrSize available{m->width, m->height};
            FrMeasure(m->desired, content, &available);
        }
        return 0;
    case kFrMsgArranged: {
        // The default handling runs first and its result is what the panel returns; the page is
        // then stretched over the whole client area.
        const uintptr_t r = FrDefProc(msg, value, out);
        const FrArrangedMsg *a = UiArg<kFrMsgArranged>(value);
        if (const HFrame content = Content(frame); a && content) {
            const FrPoint at{0, 0};
            const FrSize size{a->clientWidth, a->clientHeight};
            FrSetRect(content, &at, &size);
        }
        return r;
    }
    case kPtPanelState:
    case kPtPanelMapChoice:
    case kPtPanelShowTeam:
    case kPtPanelMissionWindow:
        OnControl(frame, msg->id, value, out);
        return 0;
    case UI_MSG_PARTY_TINT_RANDOM: {
        // Colour numbers run 1..8; the team colours treat 8 as their last.
        uint32_t colour = 0;
        // The mask gives 0 to 7 and the addition shifts it: a random 45 leaves 5 and picks colour
        // 6.
        ConstTeamGetColor(&colour, (RandomGet() & kTeamColours) + 1);
        SendTint(frame, (colour & 0x00FFFFFFu) | kTintAlpha);
        return 0;
    }
    case UI_MSG_PARTY_OWN_SET:
        if (MsCliGetInstanceType() == kInstanceTeam && !Observe(frame))
            TintFromOwnParty(frame);
        return 0;
    default:
        // The composition messages are recognised by a function and not by case labels, so they
        // are caught in the default branch. The first word of the record is the party: another
        // party's change leaves the caption alone but still refits the window.
        if (PtPartyIsCompositionMsg(msg->id)) {
            const uintptr_t *record = UiArg<UI_MSG_PARTY_PLAYER_ADDED>(value);
            if (record && record[0] == kOwnParty)
                UpdateCaption(frame);
            PtFitWindowToContent(frame);
            return 0;
        }
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t PtRedirectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_panel;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgClassInit:
        FrNameProc(PtRedirectProc, "PtRedirect");
        break;
    case kFrMsgAttached: {
        // Both children are made before RedirectRefresh, which looks them up to set the text and
        // the button's visibility.
        FrCreate(frame, kRedirectButtonStyle, kPtRedirectButton, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kTextRedirectButton)), nullptr);
        FrCreate(frame, kRedirectTextStyle, kPtRedirectText, CtlTextProc, 0, nullptr);
        RedirectRefresh(frame);
        FrRegisterMsg(frame, UI_MSG_PARTY_LEADER_CHANGED);
        FrSetForm(frame, u"PtRedirect");
        break;
    }
    case UI_MSG_PARTY_LEADER_CHANGED:
        RedirectRefresh(frame);
        return 0;
    case kFrMsgNotifyChild:
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
            n && n->childId == kPtRedirectButton && n->code == kCtlNotifyClicked)
            PyCliRequest174();
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
