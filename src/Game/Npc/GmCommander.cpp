// The agent commander: one hero's portrait, bars, effects and skills with
// its three behaviour buttons and the command button, and the window of
// the server's announcements. The buttons gather what the character
// client, the map and the avatars say; GmCommandRules decides.
#include <algorithm>

#include "Avatar/AvatarApi.h"
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliAgentRec.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Hud/GmAgentDollApi.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Game/Hud/GmEffectApi.h"
#include "Game/Hud/GmSkBarApi.h"
#include "Game/Npc/GmCommandRules.h"
#include "Game/Npc/GmCommanderApi.h"
#include "Game/Npc/GmCommanderInt.h"
#include "Game/View/GmViewApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace gm_commander {

constexpr uint32_t kButtonStyle = 0x100;
constexpr uint32_t kPortraitStyle = 0x2000;
constexpr uint32_t kEffectStyle = 0x4100, kUpkeepStyle = 0x6100;
constexpr uint32_t kSkillBarInstance = 0x14100, kSkillBarOutpost = 0x16100;
constexpr uint32_t kHealthStyle = 0x90100, kEnergyStyle = 0xa0100;
constexpr uint32_t kTextTitleHero = 50497, kTextTitle = 44155, kTextModeTip = 44156, kTextNoName = 704;
constexpr uint32_t kNotifyBuilt = 7;
constexpr uint32_t kSheetModes = 265563, kSheetCommand = 265564;
constexpr FrCellSize kModeImage{128, 64}, kCommandImage{128, 32};
constexpr float kStripLimit = 400;  // the effect strips below the window

Art g_modeArt, g_commandArt;

// Only a valid agent of the character type is asked for its name. Agent 0, an agent without an
// avatar and other types get the fixed text instead, so a tip parameter still has something to
// show.
const char16_t *NameOf(uint32_t agent) {
    if (agent && AvIsAgentValid(agent) && AvGetAgentType(agent) == kTypeCharacter)
        return ChCliAgentGetName(agent);
    return TextEncodeId(kTextNoName);
}

// The avatar getters run only once AvIsAgentValid has accepted the agent. Otherwise type and mode
// go in as 0, and GmCmdQualifies rejects the agent on its missing avatar.
uint32_t SelectedQualifies(uint32_t selected) {
    if (!selected || !AgAgentTestFlag(selected))
        return 0;
    const uint32_t avatar = AvIsAgentValid(selected);
    return GmCmdQualifies(1, avatar, avatar ? AvGetAgentType(selected) : 0, avatar ? AvGetCharMode(selected) : 0);
}

// Takes a new snapshot on each call and caches nothing. With agent 0 the hero, bundle and target
// facts stay 0, but the instance type and the selection are still filled in.
GmCmdFacts HeroFacts(uint32_t agent) {
    GmCmdFacts f{};
    f.instanceType = MsCliGetInstanceType();
    f.agent = agent;
    const ActiveHero *hero = agent ? ChCliHeroGetByAgent(agent) : nullptr;
    f.isHero = hero != nullptr;
    // The test for a nonzero agent keeps an unset button from matching a controlled agent id of 0.
    f.isOwn = agent && agent == ChCliGetControlledAgentId();
    f.bundle = agent ? ChCliAgentGetBundle(agent) : 0;
    f.target = hero ? hero->secondAgent : 0;
    f.selected = AvGetSelectedAgent();
    f.selectedQualifies = SelectedQualifies(f.selected);
    return f;
}

// A child that does not exist is skipped silently, so callers can address children whose creation
// failed.
void SendToChild(HFrame frame, uint32_t child, uint32_t code, uintptr_t value) {
    if (const HFrame c = FrGetChild(frame, int32_t(child)))
        FrSendMsg(c, code, value, nullptr);
}

// Negative sizes become 0, so Arrange may subtract margins from a window too small to hold them.
// The position is passed on unchanged.
void PlaceChild(HFrame frame, uint32_t child, float x, float y, float w, float h) {
    if (const HFrame c = FrGetChild(frame, int32_t(child))) {
        const FrPoint at{x, y};
        const FrSize size{std::max(0.0f, w), std::max(0.0f, h)};
        FrSetRect(c, &at, &size);
    }
}

// Returns the child's desired height for the given width, capped at the available height. A
// missing child leaves the size at 0 and so takes no room in the layout.
float ChildHeight(HFrame frame, uint32_t child, float w, float h) {
    FrSize s{};
    const FrSize available{std::max(0.0f, w), std::max(0.0f, h)};
    if (const HFrame c = FrGetChild(frame, int32_t(child)))
        FrMeasure(&s, c, &available);
    return std::min(s.h, available.h);
}

void SetTextTip(HFrame frame, const char16_t *text) {
    if (!text) {
        FrClearTip(frame);
        return;
    }
    uint32_t chars = 0;
    while (text[chars])
        ++chars;
    // The size is in bytes and includes the terminator: a text of 3 units is passed as (3 + 1) * 2
    // = 8 bytes.
    FrSetTip(frame, 0, UiTipProcText, text, (chars + 1) * sizeof(char16_t));
}

// ---------------------------------------------------------------------------
// Behaviour buttons
// ---------------------------------------------------------------------------
class CHeroModeBtn : public CUiCtl {
public:
    static constexpr const char *kProcName = "HeroModeBtn";
    // Both values arrive by message after creation. Until an agent is set, the button draws its
    // inactive cell and ignores clicks.
    uint32_t agent = 0, mode = 0;

    void OnInitialize() { FrRegisterMsg(frame, UI_MSG_HERO_AI_MODE_CHANGED); }

    void OnDraw(const FrDrawParams &d) override {
        const ActiveHero *hero = agent ? ChCliHeroGetByAgent(agent) : nullptr;
        // Each mode has two neighbouring cells, inactive then active: mode 1 draws cell 2, or cell
        // 3 while it is the hero's current mode.
        g_modeArt.Draw(frame, d, 2 * mode + (hero && hero->aiMode == mode ? 1 : 0));
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kIcon, kIcon};
    }
    void OnHover(uintptr_t) override { FrInvalidate(frame); }
    void OnMouseDown(const FrMouseMsg &m) override {
        // The click only sends the request and changes nothing locally. The active cell follows
        // the hero record, and the button redraws when UI_MSG_HERO_AI_MODE_CHANGED names its
        // agent.
        if (m.button == 0 && agent && ChCliHeroGetByAgent(agent))
            ChCliSendCmd23(agent, mode);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kGmCmdMsgAgent:
            agent = uint32_t(value);
            FrInvalidate(frame);
            return true;
        case kGmCmdMsgMode:
            // The range is checked on the full value before it is narrowed to 32 bits, so a large
            // value cannot wrap into a valid mode. A rejected value leaves the old mode and tip in
            // place.
            if (value >= kGmCmdModeCount) {
                LogPrintf(1, "HeroModeBtn: mode %u is none of the three", uint32_t(value));
                return true;
            }
            mode = uint32_t(value);
            // The three tip texts have consecutive ids, so mode 2 uses 44156 + 2 = 44158. Adding a
            // mode would need a text at the next id.
            SetTextTip(frame, TextEncodeId(kTextModeTip + mode));
            FrInvalidate(frame);
            return true;
        case UI_MSG_HERO_AI_MODE_CHANGED:
            if (const ActiveHero *h = UiArg<UI_MSG_HERO_AI_MODE_CHANGED>(value); h && h->agentId == agent)
                FrInvalidate(frame);
            return false;
        default:
            return false;
        }
    }
};

// ---------------------------------------------------------------------------
// Command button
// ---------------------------------------------------------------------------
class CHeroCommandBtn : public CUiCtl {
public:
    static constexpr const char *kProcName = "HeroCommandBtn";
    uint32_t agent = 0;

    // Registers for the events that can change the facts, then refreshes once. As no agent is set
    // yet, this first refresh disables the button and clears its tip.
    void OnInitialize() {
        for (const uint32_t code :
             {uint32_t(UI_MSG_CONTROLLED_LOOK), uint32_t(UI_MSG_SELECTION_CHANGED), uint32_t(UI_MSG_BUNDLE_TAKEN),
              uint32_t(UI_MSG_BUNDLE_DROPPED), uint32_t(UI_MSG_HERO_VALUE_CHANGED)})
            FrRegisterMsg(frame, code);
        Refresh();
    }

    // Works the cell out from current facts on each call. OnDraw and GmHeroCommandCell both use
    // it, so an outside query gets the same answer as the drawing.
    uint32_t Cell() const { return GmHeroCmdCell(HeroFacts(agent)); }

    void OnDraw(const FrDrawParams &d) override { g_commandArt.Draw(frame, d, Cell()); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kIcon, kIcon};
    }
    void OnHover(uintptr_t) override { FrInvalidate(frame); }
    void OnMouseDown(const FrMouseMsg &m) override {
        // Facts are read again at the click, as the hero, bundle or selection may have changed
        // since the last refresh. The enabled test has to come first, because GmHeroCmdClick would
        // send a selection that does not qualify.
        const GmCmdFacts f = HeroFacts(agent);
        if (m.button != 0 || !GmHeroCmdEnabled(f))
            return;
        const GmCmdClick c = GmHeroCmdClick(f);
        // At most one of these three requests goes out: a carried bundle makes GmHeroCmdClick
        // return before it asks for a target request.
        if (c.dropOwn)
            ChCliSendDropBundle();
        if (c.dropAgent)
            ChCliSendCmd25(c.dropAgent);
        // A target of 0 is a real request here, the call-off, so sendTarget is tested and not the
        // target itself.
        if (c.sendTarget)
            ChCliSendCmd24(agent, c.target);
        FrInvalidate(frame);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kGmCmdMsgAgent:
            // Setting the same agent again does no work. A new one needs the full refresh, since
            // enabled state, tip and cell all depend on it.
            if (uint32_t(value) != agent) {
                agent = uint32_t(value);
                Refresh();
            }
            return true;
        case UI_MSG_SELECTION_CHANGED:
            Refresh();
            return false;
        case UI_MSG_BUNDLE_TAKEN:
            // The first word of the message is the agent it concerns; bundles taken by other
            // agents are ignored.
            if (const uint32_t *w = UiArg<UI_MSG_BUNDLE_TAKEN>(value); w && w[0] == agent)
                Refresh();
            return false;
        case UI_MSG_BUNDLE_DROPPED:
            if (const uint32_t *w = UiArg<UI_MSG_BUNDLE_DROPPED>(value); w && w[0] == agent)
                Refresh();
            return false;
        case UI_MSG_HERO_VALUE_CHANGED:
            if (const ActiveHero *h = UiArg<UI_MSG_HERO_VALUE_CHANGED>(value); h && h->agentId == agent)
                Refresh();
            return false;
        case UI_MSG_CONTROLLED_LOOK: {
            const ActiveHero *h = agent ? ChCliHeroGetByAgent(agent) : nullptr;
            // Only the tip is rebuilt, and only when the message is about the hero's current
            // target, the agent whose name the tip may carry. Enabled state and cell are left
            // alone.
            if (h && h->secondAgent && UiArg<UI_MSG_CONTROLLED_LOOK>(value) == h->secondAgent)
                Tip(HeroFacts(agent));
            return false;
        }
        default:
            return false;
        }
    }

private:
    // One snapshot feeds both the enabled state and the tip, so the two agree. The cell is not
    // stored; the invalidation makes OnDraw compute it again.
    void Refresh() {
        const GmCmdFacts f = HeroFacts(agent);
        FrEnable(frame, GmHeroCmdEnabled(f));
        Tip(f);
        FrInvalidate(frame);
    }
    // Turns the id from GmHeroCmdTip into text with the hero's name as first parameter. The bundle
    // is tested before the second name because the bundle tip leaves that name at 0 and takes an
    // item name instead.
    void Tip(const GmCmdFacts &f) {
        uint32_t second = 0;
        const uint32_t id = GmHeroCmdTip(f, &second);
        if (!id) {
            SetTextTip(frame, nullptr);
            return;
        }
        const char16_t *hero = ChCliAgentGetName(agent);
        if (f.bundle) {
            const char16_t *item = ItCliItemGetName(f.bundle, 0, 0);
            // An item without a name gets the fixed no-name text, so the second parameter is not
            // null for want of an item name.
            SetTextTip(frame,
                       TextEncodeIdParams(id, {{kTextParamFirstNested, hero},
                                               {kTextParamFirstNested + 1, item ? item : TextEncodeId(kTextNoName)}}));
        } else if (second) {
            SetTextTip(frame, TextEncodeIdParams(
                                  id, {{kTextParamFirstNested, hero}, {kTextParamFirstNested + 1, NameOf(second)}}));
        } else {
            SetTextTip(frame, TextEncodeIdParams(id, {{kTextParamFirstNested, hero}}));
        }
    }
};

// ---------------------------------------------------------------------------
// The commander window
// ---------------------------------------------------------------------------
class CAgentCommander : public CUiCtl {
public:
    static constexpr const char *kProcName = "AgentCommander";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    // The agent the whole window shows, 0 until kGmCmdMsgAgent arrives. SetAgent passes it on to
    // the children, which keep their own copies.
    uint32_t agent = 0;

    // Builds the children without an agent; they receive it later through SetAgent. Each mode
    // button is told its mode right after creation, since all three share one procedure and would
    // otherwise stay at mode 0.
    void OnInitialize() {
        for (uint32_t m = 0; m < kGmCmdModeCount; ++m)
            if (const HFrame b = FrCreate(frame, kButtonStyle, kGmCmdChildMode0 + m, HeroModeBtnProc, 0, nullptr))
                FrSendMsg(b, kGmCmdMsgMode, m, nullptr);
        if (const HFrame portrait = FrCreate(frame, kPortraitStyle, kGmCmdChildPortrait, GmAgentDollProc, 0, nullptr)) {
            const GmDollMouseRecord mouse{0, 0, 14};
            FrSendMsg(portrait, kGmAgentDollMsgMouse, reinterpret_cast<uintptr_t>(&mouse), nullptr);
        }
        FrCreate(frame, kEffectStyle, kGmCmdChildEffects, GmEffectProc, 0, nullptr);
        FrCreate(frame, kUpkeepStyle, kGmCmdChildUpkeep, GmEffectProc, 0, nullptr);
        // The skill bar style is chosen once, at creation, from the instance type: 0 gives the
        // outpost style, anything else the instance style.
        FrCreate(frame, MsCliGetInstanceType() ? kSkillBarInstance : kSkillBarOutpost, kGmCmdChildSkillBar, GmSkBarProc,
                 0, nullptr);
        FrCreate(frame, kHealthStyle, kGmCmdChildHealth, GmAgentStatusProc, 0, nullptr);
        FrCreate(frame, kEnergyStyle, kGmCmdChildEnergy, GmAgentStatusProc, 0, nullptr);
        FrCreate(frame, kButtonStyle, kGmCmdChildCommand, HeroCommandBtnProc, 0, nullptr);
        for (const uint32_t code :
             {uint32_t(UI_MSG_CHAR_LEVEL), uint32_t(UI_MSG_CHAR_PROFESSIONS), uint32_t(UI_MSG_MINION_NAME),
              uint32_t(UI_MSG_HERO_COMMANDER_MOVED), uint32_t(UI_MSG_HERO_COMMANDER_QUERY)})
            FrRegisterMsg(frame, code);
        // Sent last, so that the parent hears of the window only after its children exist and its
        // messages are registered.
        FrNotifyParent(frame, kNotifyBuilt, 0, nullptr);
    }

    // Posts the agent still shown, so listeners can tell which commander closed, and then notifies
    // the parent.
    void OnCloseQuery(uint32_t &) override {
        FrPostUi<UI_MSG_AGENT_COMMANDER_CLOSED>(agent);
        FrNotifyParent(frame, kNotifyClosed, 0, nullptr);
    }

    // The y axis points up, so the height is top minus bottom.
    void OnArranged(const FrArrangedMsg &a) override { Arrange(a.right - a.left, a.top - a.bottom); }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmCmdMsgAgent:
            SetAgent(uint32_t(value));
            return true;
        case UI_MSG_HERO_COMMANDER_QUERY:
            // Writes 1 only when this window shows the agent asked about and otherwise leaves the
            // result untouched. The asker has to start it at 0 to be able to read "no commander".
            if (out && agent && UiArg<UI_MSG_HERO_COMMANDER_QUERY>(value) == agent)
                *static_cast<uint32_t *>(out) = 1;
            return false;
        case UI_MSG_CHAR_LEVEL:
            // Level, professions, name and commander position all appear in the title, so each of
            // these messages rebuilds it when it concerns this agent.
            if (const uint32_t *w = UiArg<UI_MSG_CHAR_LEVEL>(value); w && agent && w[0] == agent)
                Title();
            return false;
        case UI_MSG_CHAR_PROFESSIONS:
            if (const uint32_t *w = UiArg<UI_MSG_CHAR_PROFESSIONS>(value); w && agent && w[0] == agent)
                Title();
            return false;
        case UI_MSG_MINION_NAME:
            if (const ChCliMinionNameMsg *m = UiArg<UI_MSG_MINION_NAME>(value); m && agent && m->agentId == agent)
                Title();
            return false;
        case UI_MSG_HERO_COMMANDER_MOVED:
            if (agent && UiArg<UI_MSG_HERO_COMMANDER_MOVED>(value) == agent)
                Title();
            return false;
        default:
            return false;
        }
    }

private:
    void Send(uint32_t child, uint32_t code, uintptr_t value) { SendToChild(frame, child, code, value); }

    void SetAgent(uint32_t a) {
        // Since the agent starts at 0, sending 0 to a new window does nothing: no title is set and
        // UI_MSG_AGENT_COMMANDER_SET is not posted.
        if (a == agent)
            return;
        // Stored before the calls below, because Title reads the member.
        agent = a;
        Title();
        // These children share one agent message, while the skill bar and the portrait below have
        // their own codes. The mode buttons are listed as 0, 1 and 2, which has to stay in step
        // with kGmCmdChildMode0 + m in OnInitialize and Arrange.
        for (const uint32_t child :
             {uint32_t(kGmCmdChildEffects), uint32_t(kGmCmdChildUpkeep), uint32_t(kGmCmdChildHealth),
              uint32_t(kGmCmdChildEnergy), uint32_t(kGmCmdChildCommand), 0u, 1u, 2u})
            Send(child, kGmCmdMsgAgent, agent);
        Send(kGmCmdChildSkillBar, kGmSkBarMsgAgent, agent);
        Send(kGmCmdChildPortrait, kGmAgentDollMsgAgent, agent);
        // A local record passed by address: the pointer is good only until this function returns.
        const GmDollViewRecord view{3, 1};
        Send(kGmCmdChildPortrait, kGmAgentDollMsgView, reinterpret_cast<uintptr_t>(&view));
        FrPostUi<UI_MSG_AGENT_COMMANDER_SET>(agent);
    }

    // A hero with a commander slot gets the numbered title. An agent that is no hero, or a hero
    // without a slot, gets the plain one; the latter case is also logged.
    void Title() {
        const char16_t *professions = GmAgentProfessionText(agent);
        const char16_t *name = ChCliAgentGetName(agent);
        const ActiveHero *hero = ChCliHeroGetByAgent(agent);
        const GmCommanderEntry *slot = hero ? GmHeroCommanderFind(agent) : nullptr;
        if (hero && !slot)
            LogPrintf(1, "AgentCommander: hero agent %u has no commander slot", agent);
        // Slot positions count from 0 and the title from 1, so position 0 is shown as 1.
        if (slot)
            FrSetNonclientText(frame, TextEncodeIdParams(kTextTitleHero, {{1, slot->position + 1},
                                                                          {kTextParamFirstNested, professions},
                                                                          {kTextParamFirstNested + 1, name}}));
        else
            FrSetNonclientText(frame, TextEncodeIdParams(kTextTitle, {{kTextParamFirstNested, professions},
                                                                      {kTextParamFirstNested + 1, name}}));
    }

    void Place(uint32_t child, float x, float y, float w, float h) { PlaceChild(frame, child, x, y, w, h); }
    float MeasuredHeight(uint32_t child, float w, float h) { return ChildHeight(frame, child, w, h); }

    // Layout coordinates grow upwards from the bottom-left corner.
    void Arrange(float w, float h) {
        // The bottom row is as tall as the skill bar wants, at least one icon, but never taller
        // than the window. In a very low window the height limit wins over the icon minimum.
        const float row = std::min(h, std::max(kIcon, MeasuredHeight(kGmCmdChildSkillBar, w - kIcon - 2, h)));
        Place(kGmCmdChildCommand, 0, 0, kIcon, kIcon);
        Place(kGmCmdChildSkillBar, kIcon + 2, 0, w - kIcon - 2, row);
        float left = 3, bottom = row + 3;
        const float top = h;
        // The portrait is a square filling the height above the row. With h = 100 and row = 40,
        // bottom is 43 and side is 57.
        const float side = std::max(0.0f, top - bottom);
        Place(kGmCmdChildPortrait, left, bottom, side, side);
        left += side;
        const float b = bottom + 2, t = top - 2;
        // Continuing that example, b = 45 and t = 98, so each mode button is 53 - 4 = 49 wide and
        // high.
        const float button = std::max(0.0f, (t - b) - 4);
        float right = w;
        // Places the buttons from the right edge inwards, last mode first, so mode 0 ends up
        // leftmost. With w = 300 their left edges are 251, 202 and 153. The decrement inside the
        // test lets the unsigned counter stop after 0 without wrapping.
        for (uint32_t m = kGmCmdModeCount; m-- > 0;) {
            right -= button;
            Place(kGmCmdChildMode0 + m, right, b, button, button);
        }
        left += 4;
        right -= 2;
        const float half = (t - b) / 2;
        // The bars take what is left between portrait and buttons: in the example from 64 to 151,
        // each 26.5 high. As y grows upwards, energy lies above health.
        Place(kGmCmdChildEnergy, left, b + half, right - left, half);
        Place(kGmCmdChildHealth, left, b, right - left, half);
        // The strips hang below the window, hence the negative y. An upkeep height of 20 puts that
        // strip at -29, and effects of height 30 then go to -62. Upkeep is measured first because
        // the effects strip starts below it.
        const float upkeep = MeasuredHeight(kGmCmdChildUpkeep, w, kStripLimit);
        Place(kGmCmdChildUpkeep, 0, -9 - upkeep, w, upkeep);
        const float effects = MeasuredHeight(kGmCmdChildEffects, w, kStripLimit);
        Place(kGmCmdChildEffects, 0, -9 - upkeep - 3 - effects, w, effects);
    }
};

// ---------------------------------------------------------------------------
// Announcements
// ---------------------------------------------------------------------------
class CAnnouncement : public CUiCtl {
public:
    static constexpr const char *kProcName = "Announcement";
    static constexpr FrProc kBaseProc = CtlDefProc;
    static constexpr uint32_t kViewStyle = 0x20080;
    const char16_t *text = nullptr;

    void OnCreate(uintptr_t param) override {
        // The creation parameter points to a word that holds the text pointer, so it is followed
        // twice. A null parameter counts as no text.
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        text = word ? reinterpret_cast<const char16_t *>(*word) : nullptr;
        // The text is the server's: one that is not a valid encoded text
        // would reach the decoder's assertion.
        if (!text || !TextIsEncoded(text)) {
            LogPrintf(1, "Announcement: no text to show");
            // Forgets the rejected pointer and returns before the view is created, so the window
            // stays empty.
            text = nullptr;
            return;
        }
        const CtlViewChildDesc content{0, CtlTextMlProc, reinterpret_cast<uintptr_t>(text)};
        FrCreate(frame, kViewStyle, 0, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
    }
};

}  // namespace gm_commander

uintptr_t HeroModeBtnProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_commander;
    // The sheet is shared by all mode buttons, so it is opened at class initialisation and closed
    // at class shutdown, not per button. Its 6 cells are three modes with two states each. Both
    // messages still go on to UiCtlNamedProc.
    if (msg->id == kFrMsgClassInit)
        g_modeArt.Open(kSheetModes, kModeImage, 6);
    else if (msg->id == kFrMsgClassShutdown)
        g_modeArt.Close();
    return UiCtlNamedProc<CHeroModeBtn, HeroModeBtnProc>(msg, value, out);
}

uintptr_t HeroCommandBtnProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_commander;
    // The 4 cells correspond to the kGmCmdCell values 0 to 3, which OnDraw uses directly as
    // indices.
    if (msg->id == kFrMsgClassInit)
        g_commandArt.Open(kSheetCommand, kCommandImage, 4);
    else if (msg->id == kFrMsgClassShutdown)
        g_commandArt.Close();
    return UiCtlNamedProc<CHeroCommandBtn, HeroCommandBtnProc>(msg, value, out);
}

uintptr_t AgentCommanderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_commander::CAgentCommander, AgentCommanderProc>(msg, value, out);
}

uintptr_t AnnouncementProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_commander::CAnnouncement, AnnouncementProc>(msg, value, out);
}

// Lets other code ask which icon a command button shows. A frame without a button instance reports
// the disabled cell.
uint32_t GmHeroCommandCell(HFrame button) {
    const auto *b = CtlInstanceOf<gm_commander::CHeroCommandBtn>(button);
    return b ? b->Cell() : kGmCmdCellDisabled;
}

// Without a valid character avatar, both professions stay 0 and the level stays -1, and the label
// function is still called with those values. Title can therefore call this for an agent that has
// no avatar.
const char16_t *GmAgentProfessionText(uint32_t agent) {
    uint32_t primary = 0, secondary = 0;
    int32_t level = -1;
    if (agent && AvIsAgentValid(agent) && AvGetAgentType(agent) == gm_commander::kTypeCharacter) {
        AvGetCharProfessions(agent, &primary, &secondary);
        level = int32_t(AvGetCharLevel(agent));
    }
    return GmAgentNameLabelProfessionText(primary, secondary, level);
}
