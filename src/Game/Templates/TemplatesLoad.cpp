// The template load windows (game windows "TempltLoadEquip" and
// "TempltLoadSkill"): the stored templates of one kind in a list (those
// that do not fit the agent greyed), the chosen one in a summary, and Load,
// which puts it onto the player's character or a hero and says so in the
// chat.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Templates/TemplatesApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace templates_load {

// Creates its controls once and then lets the list drive them: a notice from the list reaches
// ListNotified, which refreshes the buttons through UpdateButtons and hands the chosen template to
// the summary. UpdateButtons and Load both ask the list for its selection afresh, so no copy of it
// is kept. What is kept is the kind, the agent and a copy of the agent's name. When the hero
// leaves, the agent becomes 0, which disables Load while the name stays usable for the warning.
// Load reads the template from the store, applies it, posts one chat line and destroys the window.
constexpr uint32_t kButtonStyle = 0x20100, kListStyle = 0, kSummaryStyle = 0x1100;
constexpr uint32_t kWarningStyle = 0x24080, kWarningMouse = 17, kWarningColour = 0xFFFC423B;
constexpr uint32_t kTextClose = 24, kTextLoad = 50491, kTextOpenFolder = 59775, kTextUp = 27, kTextReload = 59046;
constexpr uint32_t kTextHeroLeft = 54099;
constexpr uint32_t kTextLoaded = 50524, kTextBadData = 54096, kTextFileError = 54097, kTextNotLoaded = 54098;
constexpr uint32_t kTextMsgColour = 74, kBtnMsgClick = 70;
constexpr uint32_t kChatChannel = 10;
// Has to differ from the kAcctTemplate results that Load compares, so that its chain of tests
// falls through to kTextNotLoaded.
constexpr uint32_t kResultRefused = 4;  // the template no longer fits: reported as any other failure
constexpr float kButtonMinWidth = 100, kListMinHeight = 120;

class TemplatesLoad final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "TemplateLoadProc";
    // Expects the address of two words, the kind and then the agent. A missing record or a kind
    // above kTemplateKindEquip leaves both members at their defaults: the window still comes up,
    // but with agent 0 it cannot load anything.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // Two steps of indirection: word points at the creation value, and that value is itself
        // the address of the record.
        const auto *record = word && *word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        ASSERTMSG(record && record[0] <= kTemplateKindEquip && record[1], "TemplatesLoad: a kind above 1 or no agent");
        if (record && record[0] <= kTemplateKindEquip) {
            m_kind = record[0];
            m_agent = record[1];
        }
        // The name is copied while the agent still exists, because AgentLeft and Load may need it
        // after the hero has gone. A name that is not encoded text is passed over, and AgentName
        // then falls back to a stock text.
        if (const char16_t *name = m_agent ? ChCliAgentGetName(m_agent) : nullptr; name && TextIsEncoded(name))
            for (const char16_t *c = name;; ++c) {
                // Pushed before the test, so the terminating zero is copied too and
                // m_agentName.data can be used as an ordinary string.
                ArrayPush(&m_agentName, *c);
                if (!*c)
                    break;
            }
    }
    // Load and the folder button have to exist before UpdateButtons can do anything, since it
    // returns at once if either is missing. The summary gets the agent here but no template; that
    // follows when the list reports a selection.
    void OnInitialize() {
        Button(kTemplatesLoadClose, kTextClose);
        Button(kTemplatesLoadLoad, kTextLoad);
        Button(kTemplatesLoadFolder, kTextOpenFolder);
        Button(kTemplatesLoadReload, kTextReload);
        if (const HFrame summary = FrCreate(frame, kSummaryStyle, kTemplatesLoadSummary, TemplatesSummaryProc, 0, nullptr))
            FrSendMsg(summary, kTemplatesSummaryMsgAgent, m_agent, nullptr);
        if (const HFrame list = FrCreate(frame, kListStyle, kTemplatesLoadList, TemplatesListProc, 0, nullptr)) {
            FrSendMsg(list, kTemplatesListMsgAgent, m_agent, nullptr);
            // After a rejected record the kind is still kTemplateKindNone, which is not passed on
            // to the list.
            if (m_kind < kTemplateKindNone)
                FrSendMsg(list, kTemplatesListMsgKind, m_kind, nullptr);
        }
        UpdateButtons();
        // These two broadcasts are the ones OnMessage acts on. The party lock matters to skill
        // templates only, as UpdateButtons asks for it in that branch alone.
        FrRegisterMsg(frame, UI_MSG_HERO_DEACTIVATED);
        FrRegisterMsg(frame, UI_MSG_PARTY_LOCK_CHANGED);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_PARTY_LOCK_CHANGED:
            UpdateButtons();
            return false;
        case UI_MSG_HERO_DEACTIVATED:
            // The test of m_agent keeps this from running again once AgentLeft has set it to 0.
            if (const ActiveHero *hero = UiArg<UI_MSG_HERO_DEACTIVATED>(value); hero && m_agent && hero->agentId == m_agent)
                AgentLeft();
            return false;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kTemplatesLoadClose:
            if (n.code == kCtlNotifyClicked)
                FrDestroy(frame);
            break;
        case kTemplatesLoadLoad:
            if (n.code == kCtlNotifyClicked)
                Load();
            break;
        case kTemplatesLoadFolder:
            if (n.code == kCtlNotifyClicked) {
                FrSendMsg(List(), kTemplatesListMsgOpen, 0, nullptr);
                // Opening a folder can change what is selected, so the buttons are worked out
                // after the message and not before it.
                UpdateButtons();
            }
            break;
        case kTemplatesLoadReload:
            if (n.code == kCtlNotifyClicked)
                FrSendMsg(List(), kTemplatesListMsgReload, 0, nullptr);
            break;
        case kTemplatesLoadList:
            ListNotified(n);
            break;
        default:
            break;
        }
    }
    // Heights count from the bottom edge: buttons at 0, the summary above them, the list over the
    // rest. With a client area of 500 by 400, buttons 24 high and no wider than 100, and a summary
    // 60 high, Close stands at x 400, Load at 300 and Reload at 0; the summary starts at 25 and
    // the list at 24 + 1 + 60 + 3 = 88, with a height of 312.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        const HFrame close = Child(kTemplatesLoadClose), reload = Child(kTemplatesLoadReload);
        // Load and the folder button share one slot. Only the visible one is measured and both get
        // its rectangle, so either appears in the same place when UpdateButtons swaps them.
        const HFrame shown = FrIsVisible(Child(kTemplatesLoadLoad)) ? Child(kTemplatesLoadLoad) : Child(kTemplatesLoadFolder);
        const FrSize cs = GmCtlMeasuredIn(close, w), ss = GmCtlMeasuredIn(shown, w), rs = GmCtlMeasuredIn(reload, w);
        const float cw = std::max(kButtonMinWidth, cs.w), sw = std::max(kButtonMinWidth, ss.w);
        const float rw = std::max(kButtonMinWidth, rs.w);
        GmCtlPut(close, w - cw, 0, cw, cs.h);
        GmCtlPut(Child(kTemplatesLoadLoad), w - cw - sw, 0, sw, ss.h);
        GmCtlPut(Child(kTemplatesLoadFolder), w - cw - sw, 0, sw, ss.h);
        GmCtlPut(reload, 0, 0, rw, rs.h);
        const float buttons = std::max({cs.h, ss.h, rs.h});
        const HFrame summary = Child(kTemplatesLoadSummary);
        const float sh = GmCtlMeasuredIn(summary, w).h;
        GmCtlPut(summary, 0, buttons + 1, w, sh);
        const float listBottom = buttons + 1 + sh + 3;
        // A window shorter than the buttons and the summary together would give a negative height;
        // the list keeps at least 1.
        GmCtlPut(Child(kTemplatesLoadList), 0, listBottom, w, std::max(h - listBottom, 1.0f));
        // The warning exists only after AgentLeft. It lies along the top edge over the list, which
        // is not made smaller for it.
        if (const HFrame warning = Child(kTemplatesLoadWarning)) {
            const FrSize ws = GmCtlMeasuredIn(warning, w);
            GmCtlPut(warning, 0, h - ws.h, w, ws.h);
        }
        // Follows the measured heights, so it is set anew with each layout. In the example above
        // it comes to 88 + 120 = 208; the width is left at 0.
        const FrSizeInt least{0, int32_t(std::lround(buttons + 1 + sh + 3 + kListMinHeight))};
        FrSetMinSize(frame, &least);
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    HFrame List() const { return Child(kTemplatesLoadList); }
    void Button(uint32_t id, uint32_t text) {
        FrCreate(frame, kButtonStyle, int32_t(id), UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    TemplatesListSelection Selection() const {
        // If the list fills nothing in, this start value counts as a template with id 0: Load is
        // shown but disabled.
        TemplatesListSelection s{0, 1};
        FrSendMsg(List(), kTemplatesListMsgSelection, 0, &s);
        return s;
    }
    // Turns the list's three notices into changes of the buttons and the summary. The buttons are
    // refreshed before the summary is told, and an opened entry is passed on as a click on Load,
    // so it takes the same path as a press of the button.
    void ListNotified(const FrNotifyRecord &n) {
        const HFrame summary = Child(kTemplatesLoadSummary);
        if (n.code == kTemplatesListNotifyLeft) {
            UpdateButtons();
            FrSendMsg(summary, kTemplatesSummaryMsgTemplate, 0, nullptr);
        } else if (n.code == kTemplatesListNotifyOpened) {
            // A double click loads only through a Load button the player
            // could press: shown and enabled.
            const HFrame load = Child(kTemplatesLoadLoad);
            if (load && FrIsVisible(load) && FrIsEnabled(load))
                FrSendMsg(load, kBtnMsgClick, 0, nullptr);
        } else if (n.code == kTemplatesListNotifySelected) {
            UpdateButtons();
            const TemplatesListSelection s = Selection();
            // A folder sends nothing to the summary; the notice that a selection was left is what
            // empties it.
            if (s.isTemplate && s.id)
                FrSendMsg(summary, kTemplatesSummaryMsgTemplate, s.id, nullptr);
        }
    }
    // Works everything out again on each call. A folder shows the folder button, labelled as open
    // for a nonzero id and as up for 0. A template shows Load, enabled only if the store can read
    // it, it fits the agent and, for skills, the party is not locked.
    void UpdateButtons() {
        const HFrame load = Child(kTemplatesLoadLoad), folder = Child(kTemplatesLoadFolder);
        if (!load || !folder)
            return;
        const TemplatesListSelection s = Selection();
        if (!s.isTemplate) {
            FrShow(load, 0);
            FrShow(folder, 1);
            CtlBtnSetText(folder, TextEncodeId(s.id ? kTextOpenFolder : kTextUp));
            FrClearTip(load);
            return;
        }
        FrShow(folder, 0);
        FrShow(load, 1);
        bool enabled = false;
        TextString tip = nullptr;
        // Without a template or an agent nothing is checked, and Load ends up disabled with no
        // tip. The same holds for a template the store cannot read, because a tip comes only from
        // a failed check.
        if (s.id && m_agent) {
            uint32_t flags = 0;
            if (m_kind == kTemplateKindEquip) {
                AcctEquipmentTemplate t{};
                uint32_t profession = 11;
                if (AcctCliTemplateLoadEquipment(s.id, &t, nullptr)) {
                    enabled = TemplatesCheckEquip(m_agent, &t, &flags, &profession) != 0;
                    if (!enabled)
                        tip = TemplatesCheckText(m_agent, flags, profession, 0);
                }
            } else {
                AcctTemplate t{};
                if (AcctCliTemplateLoadSkills(s.id, &t, nullptr)) {
                    const bool fits = TemplatesCheckSkill(m_agent, &t, &flags) != 0;
                    // A party lock disables Load without a tip: the tip depends on fits alone, and
                    // the template itself may well fit.
                    enabled = fits && !PyCliIsPartyLocked();
                    if (!fits)
                        tip = TemplatesCheckText(m_agent, flags, t.primary, t.secondary);
                }
            }
        }
        FrEnable(load, enabled ? 1 : 0);
        if (tip) {
            const uint32_t chars = StrLenW(tip);
            // The size is in bytes and includes the terminating zero: a tip of 12 characters gives
            // 13 * 2 = 26.
            FrSetTip(load, 0, UiTipProcText, tip, (chars + 1) * sizeof(char16_t));
        } else {
            FrClearTip(load);
        }
    }
    // Reads the template again rather than relying on the check made for the button. Success or
    // failure, one chat line goes out and the window closes; only a missing selection or agent
    // returns early and leaves it open.
    void Load() {
        const TemplatesListSelection s = Selection();
        ASSERTMSG(s.isTemplate && s.id, "TemplatesLoad: Load without a template");
        if (!s.isTemplate || !s.id || !m_agent)
            return;
        uint32_t result = kAcctTemplateSuccess;
        if (m_kind == kTemplateKindEquip) {
            AcctEquipmentTemplate t{};
            // The order of the two conditions matters: a failed read has already put its reason
            // into result and must not reach the apply step, whose refusal would overwrite it.
            if (AcctCliTemplateLoadEquipment(s.id, &t, &result) && !TemplatesApplyEquip(m_agent, &t))
                result = kResultRefused;
        } else {
            AcctTemplate t{};
            if (AcctCliTemplateLoadSkills(s.id, &t, &result) && !TemplatesApplySkill(m_agent, &t))
                result = kResultRefused;
        }
        const uint32_t text = result == kAcctTemplateSuccess      ? kTextLoaded
                              : result == kAcctTemplateUndecodable ? kTextBadData
                              : result == kAcctTemplateFileProblem ? kTextFileError
                                                                   : kTextNotLoaded;
        const char16_t *name = AcctCliTemplateGetName(s.id);
        // A missing or empty template name is replaced by a single space, so parameter 9 is never
        // null or empty.
        const TextString line = TextEncodeIdParams(
            text, {{10, AgentName()}, {11, TemplatesKindName(0, m_kind)}, {9, name && name[0] ? name : u" "}});
        const ChCliChatTextMsg chat{kChatChannel, line};
        FrPostUi<UI_MSG_CHAT_TEXT>(&chat);
        // Comes last, as the line above is built from m_kind and m_agentName.
        FrDestroy(frame);
    }
    TextString AgentName() const { return m_agentName.count ? m_agentName.data : TextEncodeId(3); }
    // Sets m_agent to 0 first, so that UpdateButtons below finds no agent and disables Load. The
    // list and the summary get agent 0 through the same messages that gave them the agent at the
    // start.
    void AgentLeft() {
        m_agent = 0;
        if (!Child(kTemplatesLoadWarning)) {
            const TextString text = TextEncodeIdParams(kTextHeroLeft, {{10, AgentName()}});
            if (const HFrame warning = FrCreate(frame, kWarningStyle, kTemplatesLoadWarning, CtlTextProc,
                                                reinterpret_cast<uintptr_t>(text), nullptr)) {
                FrPushProc(warning, UiCtlTipProc, 0);
                FrSetMouseFlags(warning, kWarningMouse, 0);
                FrSetOrder(warning, 1);
                // The message takes the colour's address, not its value; the constant has static
                // storage, so the address stays valid.
                FrSendMsg(warning, kTextMsgColour, reinterpret_cast<uintptr_t>(&kWarningColour), nullptr);
            }
        }
        FrSendMsg(List(), kTemplatesListMsgAgent, 0, nullptr);
        FrSendMsg(Child(kTemplatesLoadSummary), kTemplatesSummaryMsgAgent, 0, nullptr);
        UpdateButtons();
        // Asks for a new layout, in which OnArranged gives the new warning its place.
        FrInvalidateSize(frame);
    }

    // While this is kTemplateKindNone the agent is 0 as well, so the skills branch that other
    // kinds fall into is never reached with it.
    uint32_t m_kind = kTemplateKindNone;
    uint32_t m_agent = 0;
    // Zero-terminated, and empty if the agent had no encoded name when the window was created.
    CArray<char16_t> m_agentName;
};

}  // namespace templates_load

uintptr_t TemplatesLoadProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_load::TemplatesLoad, TemplatesLoadProc>(msg, value, out);
}
