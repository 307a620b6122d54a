// The agent status panel: its health and energy bars refreshed from the
// avatars on every tick, its state (dead, inactive, hovered, gone,
// targeted) from the UI messages, and the click that selects its agent.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlProgressApi.h"

namespace gm_status {

enum Child : int32_t {
    kChildCoreAction = 0,
    kChildMember = 1,
    kChildLabel = 2,
    kChildHealth = 3,
    kChildEnergy = 4,
    kChildDots = 5
};
// Messages sent to the progress bars. Fill() and Empty() send value, label, reach, pips, colour
// and kind together, so a bar keeps none of these from the state before.
enum BarMsg : uint32_t {
    kBarValue = 72,
    kBarMaximum = 74,
    kBarLabel = 76,
    kBarHover = 80,
    kBarReach = 81,
    kBarPips = 82,
    kBarTargeted = 83,
    kBarKind = 84,
    kBarColour = 85,
};
// The panel's own numbers overlap with the label's but differ in meaning: 71 is active here and
// colour there, 74 is the label's name here and a player there. Messages meant for the label
// therefore have to be translated, not passed through.
enum PanelMsg : uint32_t {
    kMsgAgent = 70,
    kMsgActive = 71,
    kMsgPlayer = 72,
    kMsgTargeted = 73,
    kMsgLabelName = 74,
    kMsgLabelProfessions = 75
};
// Has to match the LabelMsg enum in GmAgentNameLabel.cpp number for number.
enum LabelMsg : uint32_t {
    kLabelAgent = 70,
    kLabelColour = 71,
    kLabelActive = 72,
    kLabelTextOption = 73,
    kLabelPlayer = 74,
    kLabelName = 75,
    kLabelProfessions = 76
};
constexpr uint32_t kLabelLineOption = 16;
// The full scale of a bar, set as its maximum at creation and sent as the reach of an empty bar.
constexpr uint32_t kFull = 2048;
constexpr uint32_t kBarStyle = 0x8100, kBarStyleHud = 0x18100, kBarStyleDim = 0x20000;
constexpr uint32_t kColourEmpty = 8, kKindReset = 9, kKindInactive = 2, kKindPlain = 8;
constexpr uint32_t kFlagDead = 0x10;
constexpr uint32_t kInstanceOutpost = 0;
constexpr uint32_t kNumberText = 4;
constexpr uint32_t kAnnounceDead = 0, kAnnounceHealth = 5, kAnnounceEnergy = 1;
constexpr uint32_t kNotifySelected = 6;
constexpr float kBothBarsEnergyHeight = 12;
constexpr uint32_t kCoreActionStyle = 256, kCoreActionAgent = 70;
constexpr uint32_t kPlaceSide = 134, kPlaceFill = 96, kPlaceBottomBand = 289, kPlaceDots = 138;
constexpr uint32_t kPlaceLabelCharacter = 6, kPlaceLabel = 2;
constexpr uint32_t kExactHeight = 8;

// The member icon's shared list and size.
constexpr FrCellSize kMemberCell{32, 32}, kMemberImage{128, 32};
// One row of four: 128 / 32 = 4 cells. The icon shows cell 1 at 24 x 24, smaller than the 32 x 32
// source.
constexpr uint32_t kMemberCells = 4;
constexpr int32_t kMemberShownCell = 1;
constexpr float kMemberIconSize = 24;
HFrameImageList g_memberIcons = nullptr;

const GmAgentStatusServices *g_services = nullptr;

// Calls a service entry and answers R{}, so 0, when the table or the entry is null. The argument
// types are deduced both from the entry and from the call and must agree exactly: an agent id has
// to be passed as uint32_t.
template <class R, class... A>
R Ask(R (*const GmAgentStatusServices::*entry)(A...), A... args) {
    return g_services && g_services->*entry ? (g_services->*entry)(args...) : R{};
}

// Binding goes through Bind(), which stores the ids, recomputes the state bits and passes the
// agent on to the children. Afterwards the bars are polled by Refresh() on ticks, while the state
// bits follow messages. Decorations() and Tint() push those bits to the bars and the label.
class CGmAgentStatus : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmAgentStatus";

    uint32_t agent = 0;
    // 0 when the panel was bound by agent. When set, clicks select by player number and the label
    // is bound to the player.
    uint32_t player = 0;
    // Holds the Dead, Inactive, Over, Gone and Targeted bits. The other kGmStatus names used here
    // are frame style bits read through Style(); the two sets share a prefix but must not be
    // mixed.
    uint32_t state = 0;

    // Returns the bit itself and not 1, so results can be combined with OR as OnMeasure() does.
    uint32_t Style(uint32_t bit) const { return FrTestStyle(frame, bit) ? bit : 0; }
    bool HasBars() const { return Style(kGmStatusEnergy) || Style(kGmStatusHealth); }

    // The style decides which children exist, and the rest of the class looks each one up and
    // skips it when absent. With kGmStatusNumbers there is neither a label nor dots, and the bars
    // carry number texts instead.
    void OnInitialize() {
        if (Style(kGmStatusCoreAction) && g_services && g_services->coreActionProc)
            FrCreate(frame, kCoreActionStyle, kChildCoreAction, g_services->coreActionProc, 0, nullptr);
        uint32_t barStyle = Style(kGmStatusHud) ? kBarStyleHud : kBarStyle;
        if (Style(kGmStatusDim))
            barStyle |= kBarStyleDim;
        for (const auto &[bit, id] :
             {std::pair{kGmStatusEnergy, kChildEnergy}, std::pair{kGmStatusHealth, kChildHealth}}) {
            if (!Style(bit))
                continue;
            if (HFrame bar = FrCreate(frame, barStyle, id, UiCtlProgressStatusProc, 0, nullptr)) {
                FrSendMsg(bar, kBarMaximum, kFull, nullptr);
                // Order -1 sets the bars apart from the label and dots, which share the panel's
                // area at the default order.
                FrSetOrder(bar, -1);
            }
        }
        if (!Style(kGmStatusNumbers) && !Style(kGmStatusNoDots))
            FrCreate(frame, 0x100, kChildDots, GmAgentStatusDotProc, 0, nullptr);
        if (!Style(kGmStatusNumbers)) {
            // These are the name label's style bits. No dots adds 0x1000, which drops the level;
            // with the dim style as well the result is 0x1100 | 0x4000 = 0x5100.
            uint32_t labelStyle = Style(kGmStatusNoDots) ? 0x1100 : 0x100;
            if (Style(kGmStatusDim))
                labelStyle |= 0x4000;
            if (Style(kGmStatusAnyAgent))
                labelStyle |= 0x8000;
            if (HFrame label = FrCreate(frame, labelStyle, kChildLabel, GmAgentNameLabelProc, 0, nullptr))
                FrSendMsg(label, kLabelTextOption, kLabelLineOption, nullptr);
        }
        FrRegisterMsg(frame, UI_MSG_CONTROLLED_LOOK);
        FrRegisterMsg(frame, UI_MSG_CHAR_AVATAR_REMOVED);
        FrRegisterMsg(frame, UI_MSG_CHAR_STATE_BITS);
        FrRegisterMsg(frame, UI_MSG_SELECTION_CHANGED);
        // Ticks serve only to refresh the bars, so a panel without bars does not ask for them.
        if (HasBars())
            FrRegisterMsg(frame, kFrMsgTick);
    }

    void Set(uint32_t bit, bool on) { state = on ? state | bit : state & ~bit; }

    // Derives the label colour from the state bits, so it has to follow a change of state. The
    // colour travels as the address of a local: whoever receives it must read it before the send
    // returns.
    void Tint() {
        if (HFrame label = FrGetChild(frame, kChildLabel)) {
            const uint32_t colour = GmAgentStatusTint(state, Style(kGmStatusDecorations));
            FrSendMsg(label, kLabelColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
        }
    }

    // Sends hover and target marks to both bars as 0 or 1, and does nothing unless the panel has
    // the decoration style.
    void Decorations() {
        if (!Style(kGmStatusDecorations))
            return;
        for (int32_t id : {kChildEnergy, kChildHealth})
            if (HFrame bar = FrGetChild(frame, id)) {
                FrSendMsg(bar, kBarHover, (state & kGmStatusOver) ? 1 : 0, nullptr);
                FrSendMsg(bar, kBarTargeted, (state & kGmStatusTargeted) ? 1 : 0, nullptr);
            }
    }

    // Turns a record into bar messages. GmAgentStatusFill() does the arithmetic; a number text is
    // made only in the numbers style, and otherwise a null label is sent, which replaces any
    // earlier one.
    void Fill(HFrame bar, uint32_t colour, uint32_t kind, const GmStatusBarRecord &r, float divisor, uint32_t minimum,
              float scale) {
        const bool numbers = Style(kGmStatusNumbers) != 0;
        const GmStatusFill f = GmAgentStatusFill(r, divisor, minimum, scale, numbers);
        FrSendMsg(bar, kBarValue, f.value, nullptr);
        const char16_t *label = numbers ? TextEncodeIdParams(kNumberText, {{1, f.number}}) : nullptr;
        FrSendMsg(bar, kBarLabel, reinterpret_cast<uintptr_t>(label), nullptr);
        FrSendMsg(bar, kBarReach, f.reach, nullptr);
        // The step through uint32_t keeps a negative value within 32 bits: -1 arrives as
        // 0xFFFFFFFF and is not widened by its sign.
        FrSendMsg(bar, kBarPips, uintptr_t(uint32_t(f.pips)), nullptr);
        FrSendMsg(bar, kBarColour, colour, nullptr);
        FrSendMsg(bar, kBarKind, kind, nullptr);
    }

    static void Empty(HFrame bar, uint32_t kind) {
        FrSendMsg(bar, kBarValue, 0, nullptr);
        FrSendMsg(bar, kBarLabel, 0, nullptr);
        FrSendMsg(bar, kBarReach, kFull, nullptr);
        FrSendMsg(bar, kBarPips, 0, nullptr);
        FrSendMsg(bar, kBarKind, kind, nullptr);
        FrSendMsg(bar, kBarColour, kColourEmpty, nullptr);
    }

    // Both bars use the same precedence: inactive first, then not a character, then the avatar's
    // values. A missing service leaves the record zeroed, and the bar is still filled from it.
    void Refresh() {
        const bool character = agent && Ask(&GmAgentStatusServices::isCharacter, agent);
        if (HFrame bar = FrGetChild(frame, kChildEnergy)) {
            if (state & kGmStatusInactive) {
                Empty(bar, kKindInactive);
            } else if (!character) {
                Empty(bar, kKindPlain);
            } else {
                GmStatusBarRecord r{};
                if (g_services && g_services->energy)
                    g_services->energy(agent, &r);
                Fill(bar, 3, kKindPlain, r, 0.33f, 0, -1);
            }
        }
        if (HFrame bar = FrGetChild(frame, kChildHealth)) {
            if (state & kGmStatusInactive) {
                Empty(bar, kKindInactive);
            } else if (!character) {
                // An agent that is not a character has no health to read here, so a fixed record
                // stands in for it. This applies only to panels that accept any agent; the others
                // show an empty bar.
                if (Style(kGmStatusAnyAgent) && agent)
                    Fill(bar, 5, kKindPlain, GmStatusBarRecord{1, 1, 0, 1, 0}, 2, 1, -1);
                else
                    Empty(bar, kKindPlain);
            } else {
                GmStatusBarRecord r{};
                if (g_services && g_services->health)
                    g_services->health(agent, &r);
                uint32_t colour = 5, kind = kKindPlain;
                float scale = -1;
                if (Style(kGmStatusAvatarKind)) {
                    // In this style the look comes through the kind alone, with 7 for an agent
                    // that is not valid; colour and scale keep their defaults.
                    kind = Ask(&GmAgentStatusServices::agentValid, agent)
                               ? Ask(&GmAgentStatusServices::healthKind, agent)
                               : 7;
                } else {
                    // The first matching flag wins, in the order 0x40, 0x1, 0x400. Flags 0x41 give
                    // colour 7, 0x401 gives 0, and no match gives 5. Flag 0x20 is independent and
                    // changes only the scale.
                    colour = (r.flags & 0x40) ? 7 : (r.flags & 0x1) ? 0 : (r.flags & 0x400) ? 1 : 5;
                    if (r.flags & 0x20)
                        scale = 0.8f;
                }
                Fill(bar, colour, kind, r, 2, 1, scale);
            }
        }
    }

    void Bind(uint32_t id, uint32_t playerNumber) {
        // Has to run before agent is overwritten, since it compares with the old one. Binding the
        // same agent again keeps the bars' colour and kind.
        if (id != agent) {
            for (int32_t child : {kChildEnergy, kChildHealth})
                if (HFrame bar = FrGetChild(frame, child)) {
                    FrSendMsg(bar, kBarColour, kColourEmpty, nullptr);
                    FrSendMsg(bar, kBarKind, kKindReset, nullptr);
                }
        }
        agent = id;
        player = playerNumber;
        // Recomputes the bits that depend on the agent or the mouse, all before Decorations() and
        // Tint() read them. Inactive is left alone because it belongs to the owner's kMsgActive
        // and not to the agent.
        Set(kGmStatusDead, agent && (Ask(&GmAgentStatusServices::characterFlags, agent) & kFlagDead));
        Set(kGmStatusTargeted, agent && Ask(&GmAgentStatusServices::target) == agent);
        Set(kGmStatusOver, FrIsMouseOver(frame) != 0);
        // Only panels that track their agent can be marked gone; for the others the bit is
        // cleared.
        Set(kGmStatusGone, Style(kGmStatusTrackAgent) && !Ask(&GmAgentStatusServices::agentValid, agent));
        Decorations();
        Tint();
        if (HFrame core = FrGetChild(frame, kChildCoreAction))
            FrSendMsg(core, kCoreActionAgent, agent, nullptr);
        if (HFrame label = FrGetChild(frame, kChildLabel)) {
            // The label resets itself on either message. The player form lets it show a name even
            // when the player has no agent.
            if (player)
                FrSendMsg(label, kLabelPlayer, player, nullptr);
            else
                FrSendMsg(label, kLabelAgent, agent, nullptr);
        }
        if (player)
            BindMember();
        if (HFrame dots = FrGetChild(frame, kChildDots)) {
            FrSendMsg(dots, kGmStatusDotMsgAgent, agent, nullptr);
            FrShow(dots, (state & kGmStatusInactive) ? 0 : 1);
        }
        FrSetMouseFlags(frame, 17, 0);
        // Fills the bars at once instead of leaving them reset until the next tick.
        Refresh();
    }

    // The member icon of another player of the own party, in an outpost
    // and not while observing; shown while the player's toggle is set.
    void BindMember() {
        // The old icon goes first, so a new binding cannot leave two children with the same id or
        // keep the icon of a player who does not qualify.
        if (HFrame old = FrGetChild(frame, kChildMember))
            FrDestroy(old);
        const uint32_t party = PyCliGetOwnPartyId();
        if (PyCliPartyFindPlayer(party, player) && player != MsCliGetOwnPlayerNumber() &&
            MsCliGetInstanceType() == kInstanceOutpost && !MsCliIsObserving()) {
            // Created hidden so that the toggle alone decides whether it appears. The toggle
            // message is registered only for a qualifying player and dropped otherwise.
            if (HFrame icon = FrCreate(frame, kFrStyleHidden, kChildMember, GmPartyMemberIconProc, 0, nullptr)) {
                FrSetOrder(icon, 1);
                FrShow(icon, PyCliPartyGetPlayerToggle(party, player) ? 1 : 0);
            }
            FrRegisterMsg(frame, UI_MSG_PARTY_PLAYER_TOGGLE);
        } else {
            FrUnregisterMsg(frame, UI_MSG_PARTY_PLAYER_TOGGLE);
        }
    }

    void OnTick(const FrTickMsg &) override { Refresh(); }

    void OnEnableChanged(uintptr_t enabled) override {
        if (enabled)
            FrSetMouseFlags(frame, 17, 0);
        else
            FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
    }

    void OnHover(uintptr_t over) override {
        const uint32_t before = state;
        Set(kGmStatusOver, over != 0);
        // Hover messages that change nothing send nothing to the bars.
        if (before != state)
            Decorations();
    }

    // Posts a request to select and leaves the targeted bit alone; that bit changes when a
    // selection message comes back. Buttons other than 0 are ignored.
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        // The mode is 3 with modifier bit 1 and otherwise 6; the numbers style adds 16, giving 19
        // or 22.
        uint32_t mode = (m.modifiers & 1) ? 3 : 6;
        if (Style(kGmStatusNumbers)) {
            mode |= 16;
            if (HasBars() && Ask(&GmAgentStatusServices::announceKeyHeld) &&
                Ask(&GmAgentStatusServices::isCharacter, agent)) {
                // Death goes before either bar, and with both bars health goes before energy. The
                // click still selects after the announcement.
                const uint32_t kind = (state & kGmStatusDead)  ? kAnnounceDead
                                      : Style(kGmStatusHealth) ? kAnnounceHealth
                                                               : kAnnounceEnergy;
                ChCliSendCmd40(kind, agent);
            }
        }
        if (player) {
            const uint32_t words[2] = {mode, player};
            FrPostUi<UI_MSG_PLAYER_SELECT>(words);
        } else {
            const uint32_t words[2] = {mode, agent};
            FrPostUi<UI_MSG_AGENT_SELECT>(words);
        }
        if (MsCliGetInstanceType() == kInstanceOutpost)
            FrNotifyParent(frame, kNotifySelected, 1, nullptr);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        uint32_t style = 0;
        for (uint32_t bit : {kGmStatusHud, kGmStatusEnergy, kGmStatusHealth})
            style |= Style(bit);
        if (m.desired)
            *m.desired = GmAgentStatusMeasure(m.width, m.height, style);
    }

    // A null frame is skipped, so a child that was not created does not touch the rectangle. The
    // placement is taken by value, so each call starts from its own copy.
    static void Place(HFrame f, uint32_t flags, FrRectF *r, FrRectPlacement p = {}) {
        if (f)
            FrRectPlace(f, flags, r, &p);
    }

    // One rectangle runs through all placements and insets below, so their order is the layout. An
    // empty area returns early and leaves the children where they were.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.right - a.left, h = a.top - a.bottom;
        if (w <= 0 || h <= 0)
            return;
        FrRectF r{0, 0, w, h};
        if (Style(kGmStatusCoreAction)) {
            Place(FrGetChild(frame, kChildCoreAction), kPlaceSide, &r);
            FrRectInset(kFrPlaceLeft, &r, 3);
        }
        const HFrame energy = FrGetChild(frame, kChildEnergy), health = FrGetChild(frame, kChildHealth);
        // With both bars energy takes a band along the bottom and health the
        // rest; a single bar fills the panel.
        if (energy && health)
            Place(energy, kPlaceBottomBand, &r, FrRectPlacement{kExactHeight, 0, kBothBarsEnergyHeight, 0, 0, 0, 0});
        else
            Place(energy, kPlaceFill, &r);
        Place(health, kPlaceFill, &r);
        FrRectInset(kFrPlaceLeft, &r, 3);
        FrRectInset(kFrPlaceRight, &r, 4);
        Place(FrGetChild(frame, kChildMember), kPlaceSide, &r);
        // Hidden dots are passed over together with their inset, so the label gets that room.
        if (HFrame dots = FrGetChild(frame, kChildDots); dots && FrIsVisible(dots)) {
            Place(dots, kPlaceDots, &r);
            FrRectInset(kFrPlaceRight, &r, 4);
        }
        if (HFrame label = FrGetChild(frame, kChildLabel)) {
            // Without the any-agent style this asks for the type at layout time, so the label's
            // place depends on the agent bound at that moment.
            if (Style(kGmStatusAnyAgent) || (agent && Ask(&GmAgentStatusServices::isCharacter, agent))) {
                FrRectInset(kFrPlaceLeft, &r, 2);
                Place(label, kPlaceLabelCharacter, &r);
            } else {
                Place(label, kPlaceLabel, &r);
            }
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kMsgAgent:
            Bind(uint32_t(value), 0);
            return true;
        case kMsgActive:
            // A value of 0 means inactive. The bit is set first because Tint() and Refresh() both
            // read it.
            Set(kGmStatusInactive, value == 0);
            if (HFrame label = FrGetChild(frame, kChildLabel))
                FrSendMsg(label, kLabelActive, value, nullptr);
            if (HFrame dots = FrGetChild(frame, kChildDots))
                FrShow(dots, value ? 1 : 0);
            Tint();
            // In an outpost an inactive panel still takes clicks; elsewhere it gives up the mouse.
            if (value || MsCliGetInstanceType() == kInstanceOutpost)
                FrSetMouseFlags(frame, 17, 0);
            else
                FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
            Refresh();
            return true;
        case kMsgPlayer:
            // The agent is resolved once here and may be 0; the player number is kept beside it.
            Bind(ChCliPlayerGetAgentId(uint32_t(value)), uint32_t(value));
            return true;
        case kMsgLabelName:
        case kMsgLabelProfessions:
            if (HFrame label = FrGetChild(frame, kChildLabel))
                FrSendMsg(label, msg->id == kMsgLabelName ? kLabelName : kLabelProfessions, value, nullptr);
            return true;
        case kMsgTargeted: {
            const uint32_t before = state;
            Set(kGmStatusTargeted, value != 0);
            if (before != state) {
                Decorations();
                Tint();
            }
            return true;
        }
        case UI_MSG_PARTY_PLAYER_TOGGLE:
            // The record's second word holds the address of the changed player. The message tells
            // of any player, so the number is compared with this panel's before bit 2 of the flags
            // sets the icon's visibility.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_PLAYER_TOGGLE>(value); w && w[1] && player) {
                const auto *changed = reinterpret_cast<const PartyPlayer *>(w[1]);
                if (HFrame icon = FrGetChild(frame, kChildMember); icon && changed->playerNumber == player)
                    FrShow(icon, (changed->flags & 2) ? 1 : 0);
            }
            return false;
        case UI_MSG_CONTROLLED_LOOK:
            // This message and the removal below are a pair: one clears the gone bit, the other
            // sets it, and both count only for the tracked agent.
            if (Style(kGmStatusTrackAgent) && UiArg<UI_MSG_CONTROLLED_LOOK>(value) == agent) {
                Set(kGmStatusGone, false);
                Tint();
            }
            return false;
        case UI_MSG_CHAR_AVATAR_REMOVED:
            if (Style(kGmStatusTrackAgent) && UiArg<UI_MSG_CHAR_AVATAR_REMOVED>(value) == agent) {
                Set(kGmStatusGone, true);
                Tint();
            }
            return false;
        case UI_MSG_CHAR_STATE_BITS:
            // The third word says which bits the message covers, the second their values. With
            // 0x10 in both the agent is dead; 0 in the second and 0x10 in the third brings it
            // back; without 0x10 in the third the dead bit stays as it is.
            if (const uint32_t *w = UiArg<UI_MSG_CHAR_STATE_BITS>(value); w && w[0] == agent && (w[2] & kFlagDead)) {
                Set(kGmStatusDead, (w[1] & kFlagDead) != 0);
                Tint();
            }
            return false;
        case UI_MSG_SELECTION_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_SELECTION_CHANGED>(value)) {
                const uint32_t before = state;
                // A match marks this panel, and in an outpost also tells the parent. When another
                // agent is selected the mark is removed only outside an outpost; inside one it
                // stays until kMsgTargeted or a new binding changes it.
                if (agent && w[4] == agent) {
                    Set(kGmStatusTargeted, true);
                    if (MsCliGetInstanceType() == kInstanceOutpost)
                        FrNotifyParent(frame, kNotifySelected, 1, nullptr);
                } else if (MsCliGetInstanceType() != kInstanceOutpost) {
                    Set(kGmStatusTargeted, false);
                }
                if (before != state)
                    Decorations();
            }
            return false;
        default:
            return false;
        }
    }
};

}  // namespace gm_status

// Stores the pointer without copying, so the table must stay valid while panels exist.
void GmAgentStatusSetServices(const GmAgentStatusServices *services) {
    gm_status::g_services = services;
}

// Null until a table has been set.
const GmAgentStatusServices *GmAgentStatusGetServices() {
    return gm_status::g_services;
}

// Lays the shared icon list over CtlImageListProc. The class messages create and close the list,
// initialise picks the cell, and measure answers a fixed size without asking the base.
uintptr_t GmPartyMemberIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_status;
    switch (msg->id) {
    case kFrMsgClassInit:
        // The list is made once per class; a second creation would overwrite the only handle to
        // the first.
        ASSERTMSG(!g_memberIcons, "GmAgentStatus: the member icons made twice");
        g_memberIcons = FrImgListCreateGrid(kImgFmtArgb4444, 7, 0, &kMemberCell, &kMemberImage,
                                            kGmPartyMemberIconArt, kMemberCells);
        return 0;
    case kFrMsgClassShutdown:
        if (g_memberIcons)
            HandleClose(HandleOf(g_memberIcons));
        g_memberIcons = nullptr;
        return 0;
    case kFrMsgInitialize: {
        // The base runs first so that the image list control is set up before an image is given to
        // it. Its result is kept and returned unchanged.
        const uintptr_t r = CtlImageListProc(msg, value, out);
        FrSetMouseFlags(msg->frame, 0, 0xFFFFFFFFu);
        CtlImageListSetImage(msg->frame, g_memberIcons, kMemberShownCell);
        return r;
    }
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = FrSize{kMemberIconSize, kMemberIconSize};
        return 0;
    default:
        return CtlImageListProc(msg, value, out);
    }
}

uintptr_t GmAgentStatusProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_status::CGmAgentStatus>::Proc(msg, value, out);
}
