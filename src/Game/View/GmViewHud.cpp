// The HUD panel set: which panel exists under the game view with which
// child id, style, name, title, sibling order and first message, in player
// and observer mode; the layout of the user-placeable elements from the
// saved window placements; and the party labels over the other players of
// the own party.
//
// A panel whose family has not registered its procedure is a plain frame
// that draws nothing and answers its first message with nothing.
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrNames.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/View/GmViewInt.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlQueueApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

// The third numbers of this table and the observer's run from 0 to 34 without a repeat. Element
// 12, for instance, has 4 here and 5 there, so a panel present in both modes keeps a separate
// saved placement for each. The length 26 is written again in the header's declaration and in
// GmViewHudTable, and all three have to change together.
const GmHudElement kGmHudPlayerTable[26] = {
    {11, 1, 3},   {12, 0, 4},   {13, 0, 7},   {14, 0, 8},   {15, 0, 6},   {76, 0, 10},  {77, 0, 11},
    {75, 0, 12},  {79, 0, 29},  {84, 0, 14},  {85, 1, 15},  {92, 0, 0},   {93, 0, 1},   {94, 0, 2},
    {95, 0, 13},  {96, 0, 17},  {101, 0, 20}, {102, 0, 21}, {103, 0, 23}, {104, 0, 24}, {110, 1, 26},
    {108, 0, 28}, {109, 0, 30}, {111, 0, 31}, {112, 0, 33}, {113, 0, 34},
};
const GmHudElement kGmHudObserverTable[9] = {
    {12, 0, 5}, {14, 0, 9}, {85, 0, 16}, {86, 0, 18}, {88, 0, 19}, {102, 0, 22}, {104, 0, 25}, {110, 1, 27}, {111, 0, 32},
};

namespace gm_hud {

// Indexed by child id; null means that GmViewPanelProc picks the default. Nothing here clears it
// between maps, so a registration lasts until it is replaced.
FrProc g_panelProcs[kGmViewMaskIds];

// The mark for leaving the order alone has to lie outside the orders in use, and those take both
// signs, so neither 0 nor -1 would do.
constexpr int32_t kNoOrder = 0x7FFFFFFF;
constexpr uint32_t kNoTitle = 0;
// These numbers have a meaning only to the panel that receives them: 70 is also kCtlDistrict,
// which the district panel gets with a pointer instead of an agent id.
constexpr uint32_t kMsgOwnAgent = 70, kMsgOwnAgentBar = 71;
constexpr uint32_t kNoFirstMessage = 0;
constexpr uint32_t kCtlDistrict = 70;

// One panel: its child id, name, style, title text, sibling order and the
// control message that hands it the controlled agent (0: none).
struct Panel {
    uint32_t id;
    const char16_t *name;
    uint32_t style;
    uint32_t title;
    int32_t order;
    uint32_t firstMessage;
};

constexpr Panel kObserverPanels[] = {
    {kGmHudObserveAuto, u"ObserveAuto", 0, 743, kNoOrder, kNoFirstMessage},
    {kGmHudObservedParties, u"ObservedPartiesHud", 0, 744, -3, kNoFirstMessage},
};

// The two styles differ in the bit 0x2000 alone. GmViewCreatePlayerHud picks one by the instance
// type, so the style in the skill bar's row below is overwritten at creation.
constexpr uint32_t kStyleSkillBarOutpost = 0xE000, kStyleSkillBar = 0xC000;
// The text on the button's face; the 39368 in the button's row is its title, set separately by
// CreatePanel.
constexpr uint32_t kTradeLabel = 1094;
// The panels are created in the order of these rows.
constexpr Panel kPlayerPanels[] = {
    {kGmHudNpcDialogue1, u"NpcDialogue1", 0, 731, kNoOrder, kNoFirstMessage},
    {kGmHudNpcDialogue2, u"NpcDialogue2", 0, 732, kNoOrder, kNoFirstMessage},
    {kGmHudBundle, u"Bundle", 0, 734, 2, kNoFirstMessage},
    {kGmHudCompass, u"Compass", 0, 735, -1, kNoFirstMessage},
    {kGmHudEffects, u"Effects", 0x1000, 737, -2, kMsgOwnAgent},
    {kGmHudHint, u"Hint", 0, 741, kNoOrder, kNoFirstMessage},
    {kGmHudLevelProgress, u"LevelProgress", 0, 739, kNoOrder, kNoFirstMessage},
    {kGmHudMissionProgress, u"MissionProgress", 0, 742, kNoOrder, kNoFirstMessage},
    {kGmHudSkillBar, u"SkillBar", kStyleSkillBar, 745, kNoOrder, kMsgOwnAgentBar},
    {kGmHudSkillWarmup, u"SkillWarmup", 0, 747, 1, kNoFirstMessage},
    {kGmHudSkillUpkeep, u"SkillUpkeep", 0x3000, 748, kNoOrder, kMsgOwnAgent},
    {kGmHudStatEnergy, u"StatEnergy", 0x92000, 738, 1, kMsgOwnAgent},
    {kGmHudStatHealth, u"StatHealth", 0xA2000, 740, 1, kMsgOwnAgent},
    {kGmHudBtnTrade, u"BtnTrade", 0x20000, 39368, kNoOrder, kNoFirstMessage},
    {kGmHudWeaponBar, u"WeaponBar", 0, 752, kNoOrder, kNoFirstMessage},
};

constexpr Panel kCommonPanels[] = {
    {kGmHudBlurb, u"Blurb", 0, 733, kNoOrder, kNoFirstMessage},
    {kGmHudChat, u"Chat", 0, 845, kNoOrder, kNoFirstMessage},
    {kGmHudDamageMonitor, u"DamageMonitor", 0, 51742, 1, kNoFirstMessage},
    {kGmHudDistrict, u"District", 0x2000, 736, kNoOrder, kNoFirstMessage},
    {kGmHudDnStat, u"DnStat", 0, 57883, kNoOrder, kNoFirstMessage},
    {kGmHudStClock, u"StClock", 0x800, 78872, 9, kNoFirstMessage},
    {kGmHudMissionStatus, u"MissionStatus", 0, 59866, 4, kNoFirstMessage},
    {kGmHudNotifyText, u"NotifyText", 0, 51771, kNoOrder, kNoFirstMessage},
    {kGmHudPerf, u"Perf", 0, kNoTitle, 8, kNoFirstMessage},
    {kGmHudSkillMonitor, u"SkillMonitor", 0, 746, 1, kNoFirstMessage},
    {kGmHudStartMenuBar, u"StartMenuBar", 0x20, 749, 7, kNoFirstMessage},
    {kGmHudTarget, u"Target", 0, 750, kNoOrder, kNoFirstMessage},
};

constexpr uint32_t kInstanceOutpost = 0, kInstanceTeams = 1;
constexpr uint32_t kMapTypeNoWeapons = 5;
constexpr uint32_t kBagAuxiliary = 6;
constexpr uint32_t kWindowInvAuxiliary = 38;

// The blurb box: a frame queue of priority 0 that holds the registered
// blurb list as its one panel.
HFrame CreateBlurbQueue(HFrame view, const Panel &p, uint32_t style) {
    // Static because its address goes out as the creation parameter and so stays valid after this
    // function returns.
    static constexpr int32_t kPriority = 0;
    const HFrame queue = FrCreate(view, style, p.id, UiFrameQueueProc, reinterpret_cast<uintptr_t>(&kPriority), p.name);
    if (!queue)
        return 0;
    // CreatePanel comes here only when a blurb procedure is registered, so the entry's procedure
    // is not null. The entry itself lives on the stack and is good only until this function
    // returns.
    const UiPlacementChildDef entry{0, 0, g_panelProcs[kGmHudBlurb], 0};
    FrSendMsg(queue, kUiFrameQueueAdd, UiWord<kUiFrameQueueAdd>(&entry), nullptr);
    return queue;
}

// Returns 0 when the frame could not be made, and the callers then go on with the next panel.
// Title, order and first message follow the creation because each needs the frame's handle.
HFrame CreatePanel(HFrame view, const Panel &p, uint32_t style) {
    FrProc proc = GmViewPanelProc(p.id);
    // Without a registered procedure the trade button becomes an ordinary button control instead
    // of an empty frame, so that it can carry a label.
    if (p.id == kGmHudBtnTrade && proc == GmHudPlainProc)
        proc = UiCtlBtnProc;
    // An unregistered blurb box takes the other path and becomes a plain frame, not a queue with a
    // null entry.
    const bool blurb = p.id == kGmHudBlurb && g_panelProcs[kGmHudBlurb];
    const HFrame frame = blurb ? CreateBlurbQueue(view, p, style) : FrCreate(view, style, p.id, proc, 0, p.name);
    if (!frame)
        return 0;
    if (p.title != kNoTitle)
        FrSetNonclientText(frame, TextEncodeId(p.title));
    if (p.order != kNoOrder)
        FrSetOrder(frame, p.order);
    // The agent is read once, at creation. A later change of the controlled agent does not reach
    // the panel from here.
    if (p.firstMessage)
        FrSendMsg(frame, p.firstMessage, ChCliGetControlledAgentId(), nullptr);
    return frame;
}

void GmViewCreatePlayerHud(HFrame view) {
    const uint32_t instanceType = MsCliGetInstanceType();
    for (const Panel &p : kPlayerPanels) {
        uint32_t style = p.style;
        if (p.id == kGmHudSkillBar)
            style = instanceType != kInstanceOutpost ? kStyleSkillBar : kStyleSkillBarOutpost;
        // Both conditions are needed: map type 5 in another kind of instance still gets its weapon
        // bar. The layout copes with the gap, since GmViewApplyHudElement skips a child that does
        // not exist.
        if (p.id == kGmHudWeaponBar && instanceType == kInstanceTeams && MsCliGetMapType() == kMapTypeNoWeapons)
            continue;
        const HFrame frame = CreatePanel(view, p, style);
        if (frame && p.id == kGmHudBtnTrade) {
            // The same test as in CreatePanel, so the button's text call goes only to a frame that
            // runs UiCtlBtnProc and not to an owner's procedure.
            if (GmViewPanelProc(p.id) == GmHudPlainProc)
                CtlBtnSetText(frame, TextEncodeId(kTradeLabel));
            // The button exists from the start but is hidden, so showing it later needs no
            // creation.
            GmViewSetHidden(view, kGmHudBtnTrade, 0, 0);
        }
    }
}

void GmViewCreateObserverHud(HFrame view) {
    for (const Panel &p : kObserverPanels)
        CreatePanel(view, p, p.style);
}

void CreateCommonPanels(HFrame view) {
    const uint32_t instanceType = MsCliGetInstanceType();
    for (const Panel &p : kCommonPanels) {
        // The district panel is made only in an outpost with a positive district number; 0 or less
        // means no panel.
        if (p.id == kGmHudDistrict && (instanceType != kInstanceOutpost || MsCliGetDistrictNumber() <= 0))
            continue;
        if (p.id == kGmHudPerf && !ParamGetFlag(kParamPerf))
            continue;
        const HFrame frame = CreatePanel(view, p, p.style);
        if (frame && p.id == kGmHudDistrict) {
            // The receiver gets a bare pointer to four words, so their order is the contract: map,
            // region, district region, district number. The array is gone after this turn of the
            // loop.
            const int32_t district[4] = {int32_t(MsCliGetMapId()), GcGetRegion(), MsCliGetDistrictRegion(),
                                         MsCliGetDistrictNumber()};
            FrSendMsg(frame, kCtlDistrict, reinterpret_cast<uintptr_t>(district), nullptr);
        }
        // The clock's row serves as the moment to open the auxiliary bag's window; the clock
        // itself is made in every instance and this does not depend on its frame. While
        // accountHasBag has no owner its neutral hook answers 0 and the window stays closed.
        if (p.id == kGmHudStClock && instanceType == kInstanceOutpost &&
            GmViewHook().accountHasBag(kBagAuxiliary))
            GmViewShowWindow(view, kWindowInvAuxiliary - kGmWindowFirstId, 1, 0);
    }
}

// One failed condition is enough to refuse. An outpost of map type 13 gets no labels whatever its
// flags, and neither does one whose flags hold 0x10 alone.
uint32_t LabelsAllowed() {
    const uint32_t flags = MsCliGetMapFlags(), type = MsCliGetMapType();
    return MsCliGetMapWord1() != 1 && MsCliGetInstanceType() == kInstanceOutpost && type != 19 && type != 13 &&
           !(flags & 0x80000) && !(flags & 0x10);
}

}  // namespace gm_hud

uintptr_t GmHudPlainProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_hud;
    // The frame tree names the panels that draw nothing (the road's
    // checkers compare what lies under them with the world).
    static const bool named = (FrNameProc(GmHudPlainProc, "GmHudPlain"), true);
    (void)named;
    // Messages in this range are a panel's own, such as those CreatePanel sends first; they end
    // here and out is not written. The rest go to the default procedure, so the frame still
    // behaves as a frame.
    if (msg->id >= kFrMsgFirstUser && msg->id < kFrUiMsgBase)
        return 0;
    return FrDefProc(msg, value, out);
}

// A registered procedure wins over the built-in choices below. GmHudPlainProc as the result means
// that nobody has supplied one, and the trade button's code relies on that.
FrProc GmViewPanelProc(uint32_t childId) {
    using namespace gm_hud;
    if (childId < kGmViewMaskIds && g_panelProcs[childId])
        return g_panelProcs[childId];
    switch (childId) {
    case kGmHudStartMenuBar:
        return GmStartButtonProc;
    // The queues of the NPC dialogue, hints and notices: each shows one of
    // its entries at a time, the entries' procedures their owners'.
    case kGmHudNpcDialogue1:
    case kGmHudNpcDialogue2:
    case kGmHudHint:
    case kGmHudNotifyText:
        return UiFrameQueueProc;
    default:
        return GmHudPlainProc;
    }
}

// A null proc takes the registration back. The table is read when a panel is created, so owners
// have to register before GmViewCreateHud runs.
void GmViewSetPanelProc(uint32_t childId, FrProc proc) {
    using namespace gm_hud;
    ASSERTMSG(childId < kGmViewMaskIds, "GmView: a panel's child id past the HUD's");
    // Tested again so that an id out of range writes nothing even if the assertion lets the
    // program go on.
    if (childId < kGmViewMaskIds)
        g_panelProcs[childId] = proc;
}

GmHudTableDesc GmViewHudTable(HFrame view) {
    using namespace gm_hud;
    if (MsCliIsObserving())
        return GmHudTableDesc{view, 9, kGmHudObserverTable, kGmHudFirstFreeId};
    // The rows depend on the mode at the time of the call, so a row number is meaningful only
    // while the player stays in the same mode.
    return GmHudTableDesc{view, 26, kGmHudPlayerTable, kGmHudFirstFreeId};
}

void GmViewCreateHud(HFrame view) {
    using namespace gm_hud;
    GmViewLogCall("GmViewCreateHud");
    if (MsCliIsObserving())
        GmViewCreateObserverHud(view);
    else
        GmViewCreatePlayerHud(view);
    CreateCommonPanels(view);
    GmViewPlaceStartShortcuts(view);
}

void GmViewApplyHudElement(HFrame view, uint32_t row) {
    using namespace gm_hud;
    const GmHudTableDesc table = GmViewHudTable(view);
    if (row >= table.count)
        return;
    const GmHudElement &e = table.rows[row];
    const HFrame child = FrGetChild(view, int32_t(e.childId));
    if (!child)
        return;
    // Zeroed first, so that anything PrefGetWindow leaves unwritten reads as 0, which for the
    // flags means hidden.
    PrefWindowRecord record{};
    PrefGetWindow(e.slot, &record);
    FrPlacement placement{};
    PrefWindowToPlacement(&record, &placement);
    FrSetPlacement(child, &placement);
    // Bit 0 of the saved flags decides unless the row forces the panel to show. Saved flags of 2
    // give 0 and 3 give 1; with kGmHudAlwaysShown in the row both give 1.
    const uint32_t shown = (e.flags & kGmHudAlwaysShown) || (record.flags & 1);
    GmViewSetHidden(view, e.childId, shown, 3);
}

void GmViewApplyHudLayout(HFrame view) {
    using namespace gm_hud;
    const GmHudTableDesc table = GmViewHudTable(view);
    for (uint32_t row = 0; row < table.count; ++row)
        GmViewApplyHudElement(view, row);
}

void GmViewOnHudSlotChanged(HFrame view, uint32_t slot) {
    using namespace gm_hud;
    const GmHudTableDesc table = GmViewHudTable(view);
    // The test comes before the decrement, so row 0 is visited and the unsigned counter does not
    // wrap inside the body. A slot of the other mode, such as 5 while playing, matches no row and
    // changes nothing.
    for (uint32_t row = table.count; row-- > 0;) {
        if (table.rows[row].slot == slot) {
            GmViewApplyHudElement(view, row);
            return;
        }
    }
}

void GmViewCreateTeamMarkers(HFrame view) {
    using namespace gm_hud;
    ASSERTMSG(!FrGetChild(view, int32_t(kGmViewPartyWindow)), "GmView: party labels after the party window");
    if (!LabelsAllowed())
        return;
    CArray<uint32_t> agents{};
    // Both filters share the bit 0x100; the player's adds 0x2000000.
    AvFindAgents(MsCliIsObserving() ? 256u : 0x2000100u, &agents);
    for (uint32_t agent : agents) {
        if (AvIsAgentValid(agent))
            GmViewCreateTeamMarker(view, AvGetPlayerNumber(agent));
    }
    // The list has to be released by hand, so a return added inside the loop would skip this.
    ArrayDestroy(&agents);
}

void GmViewCreateTeamMarker(HFrame view, uint32_t playerNumber) {
    using namespace gm_hud;
    if (!LabelsAllowed() || !playerNumber)
        return;
    const uint32_t agent = ChCliPlayerGetAgentId(playerNumber);
    const uint32_t id = GmViewChildIdAdd(kGmViewPartyLabelBase, agent);
    if (!id)
        return;
    // Old labels go before the remaining checks. A repeated call therefore refreshes the label,
    // and for a player who no longer qualifies it only removes it.
    while (const HFrame old = FrGetChild(view, int32_t(id)))
        FrDestroy(old);
    uint32_t player = 0, side = 0;
    if (!GmViewHook().playerTeam(playerNumber, &player, &side))
        return;
    // The hook has to report the same player that was asked for, and the own player gets no label.
    if (!AvIsAgentValid(agent) || player != playerNumber || playerNumber == MsCliGetOwnPlayerNumber())
        return;
    // The party labels come with the agent-anchored frames.
    const FrProc proc = GmViewHook().partyLabelProc;
    if (!proc)
        return;
    const bool first = side == 1;
    // Side 1 gets 0xFFFFFFFF and every other side 0xFF00FFFF. The record is a local, so the
    // label's procedure has to copy what it needs while FrCreate runs.
    const GmPartyLabelRecord record{player, side, first ? 0xFFFFFFFFu : 0xFF00FFFFu};
    if (const HFrame label = FrCreate(view, 256, id, proc, reinterpret_cast<uintptr_t>(&record), nullptr))
        FrSetOrder(label, -7);
}
