// The template code windows (game windows "TempltCodeEquip" and
// "TempltCodeSkill"): a build as the short text code players exchange, and
// a typed or pasted code turned back into a template that can be loaded
// onto the own character, handed to the save window or put into the chat
// line as "[name;code]".
#include <algorithm>
#include <cmath>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmItemApi.h"
#include "Game/Templates/TemplatesApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace templates_code {

constexpr uint32_t kButtonStyle = 0x20300, kCodeEditStyle = 0x300 | kCtlStyleFocusable;
constexpr uint32_t kNameEditStyle = 0x20300 | kCtlStyleFocusable, kSummaryStyle = 0x300, kLabelStyle = 0x20300;
constexpr uint32_t kTextClose = 24, kTextLoad = 50491, kTextSave = 50492, kTextToChat = 59954;
constexpr uint32_t kTextCodeLabel = 59956, kTextNameLabel = 50801;
constexpr uint32_t kTextSkillsOf = 58904, kTextEquipOf = 58903;
constexpr uint32_t kTextOwnSkills = 44160, kTextOwnEquip = 59955;
// The two slots tell OnTextDecoded which FrDecodeText request an answer belongs to, so they must
// stay different. kTextUnknown is no slot but the text id put in when the agent has no stored
// name.
constexpr uint32_t kCaptionSlot = 1, kNameSlot = 5, kTextUnknown = 3;
constexpr uint32_t kSkillFlagAlternate = 0x400000;
constexpr uint32_t kSkillSealedAlternate = 3068, kSkillSealedBase = 411;
constexpr float kEditWidth = 300, kSkillSummaryWidth = 300, kGap = 4;

// The window works in one of two modes, picked by m_agent. With an agent, its build is read,
// turned into a code and shown; without one, the given code and name fill the edits and are
// decoded. From then on the code edit is the source: a change there runs Decode, which refills
// m_skill or m_equip, then the buttons and the summary. Load, save and chat use those stored
// templates and do not read the code edit again.
class TemplatesCode final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "TemplateCodeProc";
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *param = word && *word ? reinterpret_cast<const TemplatesCodeParam *>(*word) : nullptr;
        ASSERTMSG(param && param->kind <= kTemplateKindEquip, "TemplatesCode: a kind above 1");
        if (!param || param->kind > kTemplateKindEquip)
            return;
        // If the parameter was refused above, m_kind keeps kTemplateKindNone. OnInitialize then
        // still builds the controls but neither reads nor decodes anything.
        m_kind = param->kind;
        // The field called zero carries the agent whose build is shown; 0 means the window works
        // from the code and name in the parameter.
        m_agent = param->zero;
        if (const char16_t *name = m_agent ? ChCliAgentGetName(m_agent) : nullptr; name && TextIsEncoded(name))
            Assign(m_agentName, name);
        if (!m_agent) {
            // Codes and names come from other players' chat lines: kept
            // within what the edits hold.
            StrCopyW(m_givenCode, param->code ? param->code : u"", kTemplatesPathChars);
            StrCopyW(m_givenName, param->name ? param->name : u"", kTemplatesPathChars);
        }
    }
    void OnInitialize() {
        Button(kTemplatesCodeClose, kTextClose);
        Button(kTemplatesCodeLoad, kTextLoad);
        Button(kTemplatesCodeSave, kTextSave);
        Button(kTemplatesCodeToChat, kTextToChat);
        Label(kTemplatesCodeCodeLabel, kTextCodeLabel);
        Label(kTemplatesCodeNameLabel, kTextNameLabel);
        // The limit given to both edits is the size of the buffers that Decode and SendToChat read
        // them into, so change them together.
        if (const HFrame code = FrCreate(frame, kCodeEditStyle, kTemplatesCodeCode, UiCtlEditProc, 0, nullptr))
            CtlMsg74Set(code, kTemplatesPathChars);
        if (const HFrame name = FrCreate(frame, kNameEditStyle, kTemplatesCodeName, UiCtlEditProc, 0, nullptr))
            CtlMsg74Set(name, kTemplatesPathChars);
        if (const HFrame summary = FrCreate(frame, kSummaryStyle, kTemplatesCodeSummary, TemplatesSummaryProc, 0, nullptr))
            FrSendMsg(summary, kTemplatesSummaryMsgAgent, m_agent, nullptr);
        // This has to come before ReadBuild, because UpdateButtons(false) clears m_skill and
        // m_equip and would wipe a build just gathered. It also needs the buttons and the name
        // edit created above.
        UpdateButtons(false);
        if (m_kind < kTemplateKindNone) {
            if (m_agent) {
                ReadBuild();
                ShowBuild();
                if (m_agentName.count)
                    FrDecodeText(frame,
                                 TextEncodeIdParams(m_kind == kTemplateKindSkill ? kTextSkillsOf : kTextEquipOf,
                                                    {{10, m_agentName.data}}),
                                 kCaptionSlot);
            } else {
                FrSendMsg(Child(kTemplatesCodeSummary), kTemplatesSummaryMsgName,
                          reinterpret_cast<uintptr_t>(m_givenName), nullptr);
                // Setting the texts must not start a decode per edit, the first with the code edit
                // still unfilled. The notices are ignored while m_quiet is set, which is why
                // Decode is called by hand afterwards.
                m_quiet = true;
                CtlEditSetText(Child(kTemplatesCodeName), m_givenName);
                CtlEditSetText(Child(kTemplatesCodeCode), m_givenCode);
                m_quiet = false;
                Decode();
            }
        }
        // For an agent's build this is the first fill of the summary. Equipment that has only been
        // requested has m_haveData 0 here, so the summary is told there is no template yet.
        UpdateSummary();
        FrRegisterMsg(frame, UI_MSG_ITEM_TEMPLATES);
        FrRegisterMsg(frame, UI_MSG_PARTY_LOCK_CHANGED);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        // Whether a skill template can be loaded depends on the party lock, so decoding the edit's
        // text again brings the load button up to date.
        case UI_MSG_PARTY_LOCK_CHANGED:
            Decode();
            return false;
        case UI_MSG_ITEM_TEMPLATES:
            if (const uint32_t *owner = UiArg<UI_MSG_ITEM_TEMPLATES>(value))
                EquipmentArrived(*owner);
            return false;
        default:
            return false;
        }
    }
    // Answers to FrDecodeText arrive here, told apart by slot: the suggested name for the own
    // build, and the caption that names the agent. An empty name is dropped, so it cannot blank
    // the name edit.
    void OnTextDecoded(const FrTextDecodedMsg &d) override {
        if (!d.text)
            return;
        if (d.slot == kNameSlot && d.text[0]) {
            CtlEditSetText(Child(kTemplatesCodeName), d.text);
            // The chat button depends on the length of the name, which has just changed; the
            // code's validity has not, so the stored m_valid is passed again.
            UpdateButtons(m_valid);
        } else if (d.slot == kCaptionSlot) {
            Assign(m_caption, d.text);
            UpdateSummary();
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCtlNotifyClicked)
            return;
        switch (n.childId) {
        case kTemplatesCodeClose:
            FrDestroy(frame);
            break;
        // The template goes onto the controlled character, even when the window shows another
        // agent's build. The apply functions repeat the fit test themselves, so a button enabled
        // earlier is not relied on.
        case kTemplatesCodeLoad:
            if (m_kind == kTemplateKindSkill)
                TemplatesApplySkill(ChCliGetControlledAgentId(), &m_skill);
            else if (m_kind == kTemplateKindEquip)
                TemplatesApplyEquip(ChCliGetControlledAgentId(), &m_equip);
            break;
        case kTemplatesCodeSave: {
            // The message is laid out as the kind, a zero, then the raw bytes of the template from
            // word 2 on. The buffer is sized by AcctEquipmentTemplate, so AcctTemplate must never
            // become larger than that.
            uint32_t words[2 + sizeof(AcctEquipmentTemplate) / 4] = {m_kind, 0};
            if (m_kind == kTemplateKindSkill)
                MemCopy(words + 2, &m_skill, sizeof m_skill);
            else
                MemCopy(words + 2, &m_equip, sizeof m_equip);
            FrPostUi<UI_MSG_TEMPLATE_SAVE_OPEN>(words);
            break;
        }
        case kTemplatesCodeToChat:
            SendToChat();
            break;
        case kTemplatesCodeCode:
        case kTemplatesCodeName:
            // A changed name also goes through Decode, since that ends in UpdateButtons, which
            // looks at the name's length for the chat button.
            if (!m_quiet)
                Decode();
            break;
        default:
            break;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const Stack s = Measure(a.clientWidth);
        const float w = a.clientWidth, h = a.clientHeight;
        // top starts at the client height and falls with each row, while the buttons sit at 0.
        // With a summary of 100, rows of 20, gaps of 10 and buttons of 20, OnMeasure asks for 190:
        // the summary goes to 90, the name row to 60, the code row to 30, and the buttons fill 0
        // to 20.
        float top = h;
        const HFrame summary = Child(kTemplatesCodeSummary);
        // The summary is centred; the floor of 0 and the cap at w keep one wider than the window
        // from starting left of it or running past it.
        GmCtlPut(summary, std::max((w - s.summary.w) / 2, 0.0f), top - s.summary.h, std::min(s.summary.w, w), s.summary.h);
        top -= s.summary.h + s.gap;
        const float editLeft = s.label + kGap;
        const uint32_t rows[2][2] = {{kTemplatesCodeNameLabel, kTemplatesCodeName},
                                     {kTemplatesCodeCodeLabel, kTemplatesCodeCode}};
        for (const auto &row : rows) {
            const FrSize ls = GmCtlMeasuredIn(Child(row[0]), w);
            // A label is centred on the height of its row: one of height 12 in a row of 20 sits 4
            // above the row's position.
            GmCtlPut(Child(row[0]), 0, top - s.row + (s.row - ls.h) / 2, ls.w, ls.h);
            GmCtlPut(Child(row[1]), editLeft, top - s.row, kEditWidth, s.row);
            top -= s.row + s.gap;
        }
        // The buttons from the right: close, save, load, then send.
        float right = w;
        for (const uint32_t id : {kTemplatesCodeClose, kTemplatesCodeSave, kTemplatesCodeLoad, kTemplatesCodeToChat}) {
            const FrSize bs = GmCtlMeasuredIn(Child(id), w);
            GmCtlPut(Child(id), right - bs.w, 0, bs.w, bs.h);
            right -= bs.w + kGap;
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // A width of zero or less means no limit was given, so the controls are measured against a
        // generous 10000 instead.
        const Stack s = Measure(m.width > 0 ? m.width : 10000);
        *m.desired = {std::max({s.summary.w, s.label + kGap + kEditWidth, s.buttonsW}),
                      s.summary.h + s.gap + 2 * (s.row + s.gap) + s.buttonsH};
    }

private:
    struct Stack {
        FrSize summary;
        float row, gap, label, buttonsW, buttonsH;
    };
    // OnMeasure and OnArranged both take their sizes from here, so the height asked for matches
    // the rows placed later. The code edit's height serves for both rows, and the wider label sets
    // where both edits begin.
    Stack Measure(float width) const {
        Stack s{};
        const float summaryWidth = m_kind == kTemplateKindSkill ? std::min(width, kSkillSummaryWidth) : width;
        s.summary = GmCtlMeasuredIn(Child(kTemplatesCodeSummary), summaryWidth);
        s.row = GmCtlMeasuredIn(Child(kTemplatesCodeCode), kEditWidth).h;
        s.gap = s.row / 2;
        s.label = std::max(GmCtlMeasuredIn(Child(kTemplatesCodeNameLabel), width).w,
                           GmCtlMeasuredIn(Child(kTemplatesCodeCodeLabel), width).w);
        for (const uint32_t id : {kTemplatesCodeClose, kTemplatesCodeSave, kTemplatesCodeLoad, kTemplatesCodeToChat}) {
            const FrSize bs = GmCtlMeasuredIn(Child(id), width);
            // Each button brings its own gap, the last one included: four buttons of width 60 give
            // 4 * 64 = 256. The sum relies on Stack starting at zero.
            s.buttonsW += bs.w + kGap;
            s.buttonsH = std::max(s.buttonsH, bs.h);
        }
        return s;
    }
    // The text must not be null. The terminator is copied along, so data can be handed on as a
    // plain string, and a count of 0 means no text was ever stored.
    static void Assign(CArray<char16_t> &to, const char16_t *text) {
        const uint32_t chars = StrLenW(text) + 1;
        ArrayGrow(&to, chars, chars);
        MemCopy(to.data, text, chars * sizeof(char16_t));
    }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void Button(uint32_t id, uint32_t text) {
        FrCreate(frame, kButtonStyle, int32_t(id), UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    void Label(uint32_t id, uint32_t text) {
        FrCreate(frame, kLabelStyle, int32_t(id), CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    // A skill build is there at once, but equipment is only requested and comes later through
    // UI_MSG_ITEM_TEMPLATES. Until then m_haveData is 0, which makes ShowBuild return early and
    // lets EquipmentArrived take the answer.
    void ReadBuild() {
        if (m_kind == kTemplateKindEquip) {
            if (const uint32_t inventory = GmItemGetAgentInventory(m_agent))
                ItCliRequestTemplates(inventory);
            m_haveData = 0;
        } else {
            TemplatesGatherSkill(m_agent, &m_skill);
            m_haveData = 1;
        }
    }
    void ShowBuild() {
        if (!m_haveData)
            return;
        char16_t code[kAcctTemplateCodeChars] = {};
        if (m_kind == kTemplateKindSkill)
            AcctCliSkillsToCode(&m_skill, code);
        else
            AcctCliEquipmentToCode(&m_equip, code);
        // The code was just made from the stored template, so decoding it back is suppressed and
        // UpdateButtons(true) below marks it valid directly.
        m_quiet = true;
        CtlEditSetText(Child(kTemplatesCodeCode), code);
        m_quiet = false;
        // Only the controlled character's own build gets a suggested name, set later by
        // OnTextDecoded. For other agents the name edit is left as it is, and sending to chat
        // waits for a name.
        if (m_agent && m_agent == ChCliGetControlledAgentId())
            FrDecodeText(frame,
                         TextEncodeIdParams(m_kind == kTemplateKindSkill ? kTextOwnSkills : kTextOwnEquip,
                                            {{10, m_agentName.count ? m_agentName.data : TextEncodeId(kTextUnknown)}}),
                         kNameSlot);
        UpdateButtons(true);
    }
    // Reads the code edit into the template of the window's kind. A failed decode still sets
    // m_haveData, so the summary shows an emptied template rather than none.
    void Decode() {
        if (m_kind >= kTemplateKindNone)
            return;
        char16_t code[kTemplatesPathChars] = {};
        CtlEditGetText(Child(kTemplatesCodeCode), code, kTemplatesPathChars);
        uint32_t result = kAcctTemplateSuccess;
        const bool valid = m_kind == kTemplateKindSkill ? AcctCliSkillsFromCode(code, &m_skill, &result) != 0
                                                        : AcctCliEquipmentFromCode(code, &m_equip, &result) != 0;
        // This must run before UpdateSummary: on a bad code it clears both templates, so nothing
        // half decoded is shown.
        UpdateButtons(valid);
        m_haveData = 1;
        UpdateSummary();
    }
    void UpdateButtons(bool valid) {
        m_valid = valid;
        if (!valid) {
            m_skill = {};
            m_equip = {};
        }
        // The load test is made against the controlled character, not m_agent, and without such a
        // character loading stays off. Skill templates also need an unlocked party; equipment does
        // not.
        const uint32_t own = ChCliGetControlledAgentId();
        bool loadable = false;
        if (valid && own)
            loadable = m_kind == kTemplateKindEquip
                           ? TemplatesCheckEquip(own, &m_equip, nullptr, nullptr) != 0
                           : TemplatesCheckSkill(own, &m_skill, nullptr) != 0 && !PyCliIsPartyLocked();
        FrEnable(Child(kTemplatesCodeLoad), loadable ? 1 : 0);
        FrEnable(Child(kTemplatesCodeSave), valid ? 1 : 0);
        FrEnable(Child(kTemplatesCodeToChat), valid && CtlEditGetLength(Child(kTemplatesCodeName)) ? 1 : 0);
    }
    void UpdateSummary() {
        const HFrame summary = Child(kTemplatesCodeSummary);
        if (!summary)
            return;
        if (m_agent)
            FrSendMsg(summary, kTemplatesSummaryMsgCaption,
                      reinterpret_cast<uintptr_t>(m_caption.count ? m_caption.data : nullptr), nullptr);
        if (!m_haveData)
            FrSendMsg(summary, kTemplatesSummaryMsgTemplate, 0, nullptr);
        else if (m_kind == kTemplateKindSkill)
            FrSendMsg(summary, kTemplatesSummaryMsgSkills, reinterpret_cast<uintptr_t>(&m_skill), nullptr);
        else
            FrSendMsg(summary, kTemplatesSummaryMsgEquip, reinterpret_cast<uintptr_t>(&m_equip), nullptr);
        FrInvalidate(frame);
    }
    void SendToChat() {
        if (!m_valid || m_kind >= kTemplateKindNone)
            return;
        char16_t code[kAcctTemplateCodeChars] = {};
        if (m_kind == kTemplateKindSkill) {
            // The chat carries the base form of alternate skills.
            AcctTemplate copy = m_skill;
            // Only the copy is changed, so m_skill keeps the skills as they were decoded for
            // loading and saving.
            for (uint32_t &skill : copy.skills) {
                if (const SkillDef *d = skill ? ConstGetSkill(skill) : nullptr;
                    d && (d->flags & kSkillFlagAlternate) && d->variant < kConstSkillCount)
                    skill = d->variant;
                // This pair is replaced by fixed ids and not through the flag and variant, and it
                // is tested last so that a variant equal to 3068 is caught as well.
                if (skill == kSkillSealedAlternate)
                    skill = kSkillSealedBase;
            }
            AcctCliSkillsToCode(&copy, code);
        } else {
            AcctCliEquipmentToCode(&m_equip, code);
        }
        char16_t name[kTemplatesPathChars] = {};
        CtlEditGetText(Child(kTemplatesCodeName), name, kTemplatesPathChars);
        // The name and the code each need at most their buffer size less one, and the brackets,
        // semicolon and terminator need 4 more, so the whole line fits with two characters to
        // spare.
        char16_t line[kTemplatesPathChars + kAcctTemplateCodeChars + 4] = u"[";
        const uint32_t chars = sizeof line / sizeof line[0];
        StrAppendW(line, name, chars);
        StrAppendW(line, u";", chars);
        StrAppendW(line, code, chars);
        StrAppendW(line, u"]", chars);
        FrPostUi<UI_MSG_CHAT_INSERT_TEXT>(line);
    }
    void EquipmentArrived(uint32_t owner) {
        // Only the first matching answer is taken; once m_haveData is set, later messages change
        // nothing. TemplatesTakeAgentEquip gets the owner as well, and when it returns 0 the
        // window goes on waiting.
        if (m_haveData || !m_agent || m_kind != kTemplateKindEquip)
            return;
        if (!TemplatesTakeAgentEquip(m_agent, owner, &m_equip))
            return;
        m_haveData = 1;
        ShowBuild();
        UpdateSummary();
    }

    uint32_t m_kind = kTemplateKindNone;
    uint32_t m_agent = 0;
    // Tells the summary whether there is a template to show, not whether the code was good;
    // m_valid holds that.
    uint32_t m_haveData = 0;
    bool m_valid = false, m_quiet = false;
    CArray<char16_t> m_agentName, m_caption;
    char16_t m_givenCode[kTemplatesPathChars] = {}, m_givenName[kTemplatesPathChars] = {};
    // Only the template that matches m_kind is filled; UpdateButtons(false) clears both.
    AcctEquipmentTemplate m_equip{};
    AcctTemplate m_skill{};
};

}  // namespace templates_code

uintptr_t TemplatesCodeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_code::TemplatesCode, TemplatesCodeProc>(msg, value, out);
}
