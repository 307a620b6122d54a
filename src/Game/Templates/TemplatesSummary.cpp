// The template summary: a caption, a pane with one template's professions
// and its skills or items (the skill pane, the equipment pane), an error
// line for a stored template that cannot be read, and the code button. It
// shows raw template data or follows a stored template through the
// account client's changes.
#include <algorithm>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmTipApi.h"
#include "Game/Templates/TemplatesApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace templates_summary {

constexpr uint32_t kPartStyle = 0x300, kPassivePaneStyle = 0x1300, kButtonStyle = 0x20300;
constexpr uint32_t kCaptionFont = 7, kCaptionColour = 0xFFFFEAB8;
constexpr uint32_t kTextMsgColour = 74;
constexpr uint32_t kTextLiteral = 8, kTextJoin = 9, kTextNone = 3, kTextTwoProfessions = 767;
constexpr uint32_t kTextAttribute = 47348, kTextCodeButton = 59953;
constexpr uint32_t kTextUndecodable = 47349, kTextUnreadable = 47351, kTextOtherError = 47350;
// Professions run up to 10, so 11 serves as the mark for none. Attribute ids are below 51, which
// makes 51 both the size of the rank table and an id that matches no attribute.
constexpr uint32_t kNoProfession = 11, kAttributes = 51;
constexpr uint32_t kMapFlagCounterparts = 0x40000, kMapTypeCounterparts = 4;
constexpr uint32_t kSkillKeepsOwnId = 0x400000;
constexpr uint32_t kSealedBase = 411, kSealedShown = 3068;
// Bits 7 and 8 make 0x180. Set in the equipment pane shifts the mask right by the slot and looks
// at bit 0, so slot 7 gives 1 and slot 6 gives 0.
constexpr uint32_t kSlotsHidden = (1u << 7) | (1u << 8);  // the costume slots: no icons
constexpr uint32_t kEntries = 7, kUpgrades = 3;
constexpr float kGap = 2, kColumn = 29.25f, kIconHeight = 36, kPassiveIcon = 32, kMinPassiveWidth = 400;
constexpr uint32_t kNameChars = 260;

constexpr uint32_t kAllMouse = 0xFFFFFFFFu;

void Passive(HFrame frame) {
    // A missing frame is skipped, so the result of FrCreate can be passed in without a test of its
    // own.
    if (frame)
        FrSetMouseFlags(frame, 0, kAllMouse);
}

// "<c=@Warning>" ... "</c>" around an encoded text.
TextString Warned(TextString text, bool warn) {
    // Unflagged text is returned as it is. Otherwise the two tags are encoded as literals first,
    // because an encoded text can be joined only with other encoded text.
    if (!warn)
        return text;
    TextString open = TextEncodeIdParams(kTextLiteral, {{7, u"<c=@Warning>"}});
    return TextConcat(TextConcat(open, text), TextEncodeIdParams(kTextLiteral, {{7, u"</c>"}}));
}

TextString ProfessionName(uint32_t profession) {
    // Ids above 10 fall back to the name of id 0, so the table is not read past its professions.
    return TextEncodeId(ConstProfessionGetNameId(profession <= 10 ? profession : 0));
}

// The skill a map shows for a template's skill: counterparts where the map
// asks for them, the sealed-deck form on sealed-deck maps.
uint32_t ShownSkill(uint32_t skill) {
    // Ids outside the table come back unchanged, so a caller that indexes with the result has to
    // check the range itself, as the skill pane's Set does.
    if (!skill || skill >= kConstSkillCount)
        return skill;
    // Either the map's flag or its type is enough to ask for counterparts. A skill keeps its own
    // id when its counterpart lies outside the table or its flag says so.
    if ((MsCliGetMapFlags() & kMapFlagCounterparts) || MsCliGetMapType() == kMapTypeCounterparts) {
        const SkillDef *d = ConstGetSkill(skill);
        if (d && d->variant < kConstSkillCount && !(d->flags & kSkillKeepsOwnId))
            skill = d->variant;
    }
    // This test sees the id left by the counterpart step, so a skill whose counterpart is 411 is
    // shown as 3068 on these maps too.
    if (skill == kSealedBase && ConstIsSealedDeckMap(MsCliGetMapId()))
        skill = kSealedShown;
    return skill;
}

// Measures a child in the width, 0 when it is hidden or missing.
FrSize Measured(HFrame child, float width, float height) {
    FrSize size{0, 0};
    if (child && FrIsVisible(child)) {
        const FrSize available{width, height};
        FrMeasure(&size, child, &available);
    }
    return size;
}

// ---------------------------------------------------------------------------
// The skill pane
// ---------------------------------------------------------------------------
class TemplatesSkillPane final : public CUiCtl {
public:
    static constexpr const char *kProcName = "TemplatesSkillPane";
    void OnInitialize() {
        const bool passive = FrTestStyle(frame, kTemplatesPanePassive);
        // The icons' child ids are the skill slots 0 to 7 themselves; layout and Set find them by
        // slot.
        for (uint32_t i = 0; i < 8; ++i)
            Part(FrCreate(frame, kPartStyle, int32_t(i), GmCtlSkImageProc, 0, nullptr), passive);
        if (const HFrame a = Part(FrCreate(frame, kPartStyle, kTemplatesSkillAttributes, CtlTextMlProc, 0, nullptr),
                                  passive))
            FrShow(a, 0);
        Part(FrCreate(frame, kPartStyle, kTemplatesSkillProfessions, CtlTextMlProc, 0, nullptr), passive);
        if (passive)
            Passive(frame);
        // A change in an agent's professions can change the warnings, so the profession line is
        // built again when the message names this pane's agent.
        FrRegisterMsg(frame, UI_MSG_PROFESSION_BITS_CHANGED);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kTemplatesPaneMsgAgent:
            m_agent = UiArg<kTemplatesPaneMsgAgent>(value);
            // This does nothing before the first data. The summary sends the agent ahead of the
            // data, so a new pane makes its first check with the right agent.
            Professions();
            return true;
        case kTemplatesPaneMsgData:
            if (const auto *data = static_cast<const AcctTemplate *>(UiArg<kTemplatesPaneMsgData>(value)))
                Set(*data);
            return true;
        case UI_MSG_PROFESSION_BITS_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_PROFESSION_BITS_CHANGED>(value); w && w[0] == m_agent)
                Professions();
            return false;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // The rectangle is what remains free. Heights count upwards, so each placed line lowers
        // rect.top and a gap is taken off by subtracting.
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        const HFrame professions = FrGetChild(frame, kTemplatesSkillProfessions);
        const HFrame attributes = FrGetChild(frame, kTemplatesSkillAttributes);
        FrRectPlace(professions, kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight, &rect, nullptr);
        if (attributes && FrIsVisible(attributes)) {
            rect.top -= kGap;
            FrRectPlace(attributes, kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight, &rect, nullptr);
        }
        rect.top -= kGap;
        // Eight square icons fill the width: at 240 each is 30 wide, slot 3 starts at x = 90, and
        // the row hangs directly below the texts.
        const float icon = a.clientWidth / 8;
        for (uint32_t i = 0; i < 8; ++i) {
            const FrPoint at{icon * float(i), rect.top - icon};
            const FrSize size{icon, icon};
            FrSetRect(FrGetChild(frame, int32_t(i)), &at, &size);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // A passive pane uses icons of 32 and so asks for 8 * 32 = 256 however much is offered;
        // otherwise the icons share the offered width.
        const float icon = FrTestStyle(frame, kTemplatesPanePassive) ? kPassiveIcon : m.width / 8;
        // Texts are measured no wider than the icon row, so long ones wrap and do not widen a
        // passive pane. With 400 offered, a passive pane measures them at 256.
        const float textWidth = std::min(m.width, 8 * icon);
        const FrSize p = Measured(FrGetChild(frame, kTemplatesSkillProfessions), textWidth, m.height);
        const FrSize a = Measured(FrGetChild(frame, kTemplatesSkillAttributes), textWidth, m.height);
        // Same lines and gaps as in OnArranged; a change in one has to be made in the other or the
        // icons are cut off or leave a hole.
        float height = p.h + kGap + icon;
        if (a.h > 0)
            height += kGap + a.h;
        *m.desired = FrSize{std::max({8 * icon, p.w, a.w}), height};
    }

private:
    static HFrame Part(HFrame child, bool passive) {
        if (passive)
            Passive(child);
        return child;
    }
    void Set(const AcctTemplate &data) {
        // Equal data is skipped because the summary sends it on every refresh. The m_set test is
        // needed too: a first template of all zeros would equal the cleared m_skills and never be
        // shown.
        if (m_set && std::memcmp(&data, &m_skills, sizeof data) == 0)
            return;
        // Set before Professions is called, which returns at once while m_set is false.
        m_set = true;
        m_skills = data;
        Professions();
        uint32_t ranks[kAttributes] = {};
        // 12 is also the size of the order array in Attributes, which relies on this cap.
        const uint32_t count = std::min(m_skills.attributeCount, 12u);
        // The ranks are spread into a table by attribute id for the tips below. Ids from 51 up are
        // dropped, and of a repeated id the last rank counts.
        for (uint32_t i = 0; i < count; ++i)
            if (m_skills.attributeIds[i] < kAttributes)
                ranks[m_skills.attributeIds[i]] = m_skills.attributeValues[i];
        const bool passive = FrTestStyle(frame, kTemplatesPanePassive);
        // The test compares before it decrements, so the unsigned slot runs from 7 to 0 and the
        // loop ends without wrapping.
        for (uint32_t slot = 8; slot-- > 0;) {
            const HFrame icon = FrGetChild(frame, int32_t(slot));
            // Ids outside the table become 0, an empty slot, before ShownSkill sees them, as it
            // would hand them back unchanged.
            const uint32_t skill = m_skills.skills[slot] < kConstSkillCount ? ShownSkill(m_skills.skills[slot]) : 0;
            FrSendMsg(icon, kGmSkImageSkill, skill, nullptr);
            // A passive pane takes no mouse input, so its icons need no tips.
            if (passive)
                continue;
            if (!skill) {
                // The icon frame is reused between templates, so an emptied slot would otherwise
                // keep the tip of its former skill.
                FrClearTip(icon);
                continue;
            }
            const SkillDef *d = ConstGetSkill(skill);
            // The rank is looked up for the skill as shown, after any swap for the map. A skill
            // without a definition or with an attribute id from 51 up gets rank 0.
            const uint32_t attribute = d ? d->attribute : kAttributes;
            const SkillTipRecord tip{skill, 0, 2, 0, int32_t(attribute < kAttributes ? ranks[attribute] : 0)};
            FrSetTip(icon, 0, GmTipSkillProc, &tip, sizeof tip);
        }
        Attributes(count);
    }
    // Highest rank first (stable), listed from the end: the lowest first.
    void Attributes(uint32_t count) {
        uint32_t order[12];
        for (uint32_t i = 0; i < count; ++i)
            order[i] = i;
        // Indices are sorted, not values, so ids and ranks stay paired. Ranks 3, 12, 9 give the
        // order 1, 2, 0, and the walk from the end lists 3, 9, 12. Of equal ranks the one later in
        // the template is listed first.
        std::stable_sort(order, order + count, [&](uint32_t x, uint32_t y) {
            return m_skills.attributeValues[x] > m_skills.attributeValues[y];
        });
        TextString text = nullptr;
        for (uint32_t k = count; k-- > 0;) {
            const uint32_t i = order[k];
            const uint32_t id = m_skills.attributeIds[i];
            // An unknown attribute id still gets its line, with its rank and the text for none as
            // its name.
            const TextString item = TextEncodeIdParams(
                kTextAttribute, {{1, m_skills.attributeValues[i]},
                                 {10, TextEncodeId(id < kAttributes ? ConstAttribGetNameId(id) : kTextNone)}});
            // The text grows by nesting: the first item stands alone, and each further one is
            // joined behind all the earlier ones.
            text = text ? TextEncodeIdParams(kTextJoin, {{10, text}, {11, item}}) : item;
        }
        const HFrame child = FrGetChild(frame, kTemplatesSkillAttributes);
        FrShow(child, text ? 1 : 0);
        if (text)
            CtlTextMlSetText(child, text);
    }
    // Called for new data, a new agent and changed profession bits, and builds the whole line anew
    // each time.
    void Professions() {
        if (!m_set)
            return;
        uint32_t flags = 0;
        // Without an agent nothing is checked: the flags stay 0 and no name is marked.
        if (m_agent)
            TemplatesCheckSkill(m_agent, &m_skills, &flags);
        TextString text = nullptr;
        if (m_skills.primary && m_skills.primary <= 10)
            text = Warned(ProfessionName(m_skills.primary), flags & kTemplateCheckProfession);
        if (AcctTemplateUsesSecondary(&m_skills) && m_skills.secondary <= 10) {
            // Any one of the three flags marks the second profession, while the first answers to
            // its own flag alone.
            const TextString second = Warned(ProfessionName(m_skills.secondary),
                                             flags & (kTemplateCheckSecondary | kTemplateCheckCampaign |
                                                      kTemplateCheckCampaignD));
            // With no usable primary the second profession stands alone; with neither, the line
            // below shows the text for none.
            text = text ? TextEncodeIdParams(kTextTwoProfessions, {{10, text}, {11, second}}) : second;
        }
        CtlTextMlSetText(FrGetChild(frame, kTemplatesSkillProfessions), text ? text : TextEncodeId(kTextNone));
    }

    AcctTemplate m_skills{};
    // Tells a pane that has had no data from one that was given a template of zeros.
    bool m_set = false;
    uint32_t m_agent = 0;
};

// ---------------------------------------------------------------------------
// The equipment pane
// ---------------------------------------------------------------------------
class TemplatesEquipPane final : public CUiCtl {
public:
    static constexpr const char *kProcName = "TemplatesEquipPane";
    void OnInitialize() {
        const bool passive = FrTestStyle(frame, kTemplatesPanePassive);
        // The profession line takes no mouse input in either style; the icons do unless the pane
        // is passive.
        Passive(FrCreate(frame, kPartStyle, kTemplatesEquipProfession, CtlTextMlProc, 0, nullptr));
        for (uint32_t j = 0; j < kEntries; ++j) {
            // Seven entries with one item icon and three upgrade icons each: 28 frames, made once
            // and hidden, which Set then shows as needed.
            for (uint32_t k = 0; k <= kUpgrades; ++k) {
                const GmItemImageDesc desc{0, 0, 0, kGmItemSourceNone};
                const HFrame icon = FrCreate(frame, kPartStyle, int32_t(Icon(j, k)), GmCtlItemImageProc,
                                             reinterpret_cast<uintptr_t>(&desc), nullptr);
                FrShow(icon, 0);
                if (passive)
                    Passive(icon);
            }
        }
        if (passive)
            Passive(frame);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kTemplatesPaneMsgAgent:
            m_agent = UiArg<kTemplatesPaneMsgAgent>(value);
            Profession();
            return true;
        case kTemplatesPaneMsgData:
            if (const auto *data = static_cast<const AcctEquipmentTemplate *>(UiArg<kTemplatesPaneMsgData>(value)))
                Set(*data);
            return true;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        const HFrame text = FrGetChild(frame, kTemplatesEquipProfession);
        if (text && FrIsVisible(text))
            FrRectPlace(text, kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight, &rect, nullptr);
        // The gap is taken even when the profession line is hidden, just as OnMeasure adds it in
        // every case.
        rect.top -= kGap;
        float x = 0;
        for (uint32_t j = 0; j < kEntries; ++j) {
            // A hidden entry does not advance x, so the shown columns close up without a hole.
            if (!FrIsVisible(FrGetChild(frame, int32_t(Icon(j, 0)))))
                continue;
            for (uint32_t k = 0; k <= kUpgrades; ++k) {
                // The position is the icon's lower edge, hence k + 1. With rect.top at 200 the
                // item sits at 164 and its first upgrade at 128.
                const FrPoint at{x, rect.top - kIconHeight * float(k + 1)};
                const FrSize size{kColumn, kIconHeight};
                FrSetRect(FrGetChild(frame, int32_t(Icon(j, k))), &at, &size);
            }
            x += kColumn;
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize text = Measured(FrGetChild(frame, kTemplatesEquipProfession), m.width, m.height);
        float width = 0, tallest = 0;
        for (uint32_t j = 0; j < kEntries; ++j) {
            if (!m_items.items[j].itemId)
                continue;
            width += kIconHeight;
            // The height follows the entry with the most upgrades: the item and two upgrades need
            // 3 * 36 = 108.
            tallest = std::max(tallest, float(std::min(m_items.items[j].modifierCount, kUpgrades) + 1) * kIconHeight);
        }
        *m.desired = FrSize{std::max(text.w, width), text.h + tallest + kGap};
    }

private:
    // Entry 0 gets the ids 1, 11, 21 and 31, entry 6 gets 7, 17, 27 and 37. The ids stay distinct
    // as long as there are no more than ten entries.
    static uint32_t Icon(uint32_t entry, uint32_t k) { return k == 0 ? entry + 1 : entry + 1 + 10 * k; }
    void Set(const AcctEquipmentTemplate &data) {
        if (m_set && std::memcmp(&data, &m_items, sizeof data) == 0)
            return;
        // As in the skill pane, this has to precede the profession call, which does nothing while
        // m_set is false.
        m_set = true;
        m_items = data;
        Profession();
        const uint32_t count = std::min(m_items.itemCount, kEntries);
        for (uint32_t j = 0; j < kEntries; ++j) {
            const AcctTemplateItem &e = m_items.items[j];
            // The test against 9 comes first because a slot of 32 or more would make the shift
            // undefined. The id limit belongs to the source named in the description below, so the
            // two have to change together.
            const bool shown = j < count && e.itemId && e.itemId < kConstPvpUpgradeCount &&
                               !(e.slot < 9 && (kSlotsHidden >> e.slot & 1));
            const HFrame item = FrGetChild(frame, int32_t(Icon(j, 0)));
            FrShow(item, shown ? 1 : 0);
            if (shown) {
                const uint32_t desc[3] = {e.extra, e.itemId, kGmItemSourcePvpUpgrade};
                FrSendMsg(item, kGmItemImageItem, UiWord<kGmItemImageItem>(desc), nullptr);
            }
            for (uint32_t k = 1; k <= kUpgrades; ++k) {
                const HFrame up = FrGetChild(frame, int32_t(Icon(j, k)));
                // k counts from 1, the array from 0: with a count of 2, k = 2 reads modifiers[1]
                // and k = 3 is hidden. An entry that is not shown hides its upgrades as well.
                const bool has = shown && k <= e.modifierCount && e.modifiers[k - 1] < kConstPvpItemCount;
                FrShow(up, has ? 1 : 0);
                if (has) {
                    const uint32_t desc[3] = {0, e.modifiers[k - 1], kGmItemSourcePvpItem};
                    FrSendMsg(up, kGmItemImageItem, UiWord<kGmItemImageItem>(desc), nullptr);
                }
            }
        }
        FrInvalidate(frame);
    }
    void Profession() {
        if (!m_set)
            return;
        // Unlike the skill pane, a pane without an agent checks against the controlled one.
        // m_agent is left at 0, so the choice is made again at each call.
        const uint32_t agent = m_agent ? m_agent : ChCliGetControlledAgentId();
        // If there is no agent at all, or the check names no profession, the preset value stays
        // and the line is hidden.
        uint32_t flags = 0, profession = kNoProfession;
        if (agent)
            TemplatesCheckEquip(agent, &m_items, &flags, &profession);
        const HFrame text = FrGetChild(frame, kTemplatesEquipProfession);
        FrShow(text, profession != kNoProfession ? 1 : 0);
        if (profession != kNoProfession)
            CtlTextMlSetText(text, Warned(ProfessionName(profession), flags & kTemplateCheckProfession));
    }

    AcctEquipmentTemplate m_items{};
    bool m_set = false;
    uint32_t m_agent = 0;
};

// ---------------------------------------------------------------------------
// The summary
// ---------------------------------------------------------------------------
class TemplatesSummary final : public CUiCtl {
public:
    static constexpr const char *kProcName = "TemplatesSummary";
    void OnCreate(uintptr_t) override {
        // The two styles exclude each other: a passive summary takes no mouse input, so a button
        // on it could not be pressed.
        ASSERTMSG(!(FrTestStyle(frame, kTemplatesSummaryCodeButton) && FrTestStyle(frame, kTemplatesSummaryPassive)),
                  "TemplatesSummary: a passive summary has no code button");
    }
    void OnInitialize() {
        if (FrTestStyle(frame, kTemplatesSummaryPassive))
            Passive(frame);
        FrRegisterMsg(frame, UI_MSG_TEMPLATE_CHANGED);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kTemplatesSummaryMsgCaption: {
            const char16_t *text = UiArg<kTemplatesSummaryMsgCaption>(value);
            // The save window sends the caption again at each update, so an unchanged one ends
            // here without a refresh.
            if (Same(m_caption, text))
                return true;
            Copy(m_caption, text);
            Refresh();
            return true;
        }
        case kTemplatesSummaryMsgName:
            // The name is stored without a refresh and shows from the next one on, so send it
            // before the template or data it belongs to.
            Copy(m_name, UiArg<kTemplatesSummaryMsgName>(value));
            return true;
        case kTemplatesSummaryMsgAgent: {
            const uint32_t agent = UiArg<kTemplatesSummaryMsgAgent>(value);
            if (agent != m_agent) {
                m_agent = agent;
                Refresh();
            }
            return true;
        }
        case kTemplatesSummaryMsgEquip:
            if (const AcctEquipmentTemplate *e = UiArg<kTemplatesSummaryMsgEquip>(value)) {
                m_equip = *e;
                // Raw data ends the following of a stored template. With the old id left in place,
                // Refresh would load that template over the data just copied.
                m_template = 0;
                // The pane has to exist before Refresh, which sends it the agent and the data.
                SetKind(kTemplateKindEquip);
                Refresh();
            }
            return true;
        case kTemplatesSummaryMsgTemplate: {
            const uint32_t id = UiArg<kTemplatesSummaryMsgTemplate>(value);
            if (id == m_template)
                return true;
            m_template = id;
            // For a real id the kind is not known yet; Refresh sets it once the template has
            // loaded.
            if (!id)
                SetKind(kTemplateKindNone);
            Refresh();
            return true;
        }
        case kTemplatesSummaryMsgSkills:
            if (const AcctTemplate *s = UiArg<kTemplatesSummaryMsgSkills>(value)) {
                m_skills = *s;
                m_template = 0;
                SetKind(kTemplateKindSkill);
                Refresh();
            }
            return true;
        case UI_MSG_TEMPLATE_CHANGED:
            // Only the followed template causes a reload. The id test keeps a summary of raw data,
            // whose id is 0, out of this.
            if (m_template && UiArg<UI_MSG_TEMPLATE_CHANGED>(value) == m_template)
                Refresh();
            return false;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kTemplatesSummaryButton || n.code != 6)
            return;
        ASSERTMSG(m_kind != kTemplateKindNone, "TemplatesSummary: the code button without a pane");
        if (m_kind == kTemplateKindNone)
            return;
        char16_t code[kAcctTemplateCodeChars] = {};
        if (m_kind == kTemplateKindSkill)
            AcctCliSkillsToCode(&m_skills, code);
        else
            AcctCliEquipmentToCode(&m_equip, code);
        CArray<char16_t> name;
        // The name sent with the code is the caption as displayed, so it already reflects the
        // order of precedence in Refresh; without a caption it is empty.
        if (const HFrame caption = FrGetChild(frame, kTemplatesSummaryCaption))
            CtlTextGetText(caption, &name);
        const TemplatesCodeParam link{0, m_kind, code, name.count ? name.data : u""};
        FrPostUi<UI_MSG_TEMPLATE_CODE_OPEN>(&link);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        const float half = FrGetFontHeight(frame) / 2;
        bool first = true;
        // From top to bottom: caption, pane, error line, button. The pane's child id is its kind
        // plus 1, as SetKind creates it.
        for (const uint32_t id : {uint32_t(kTemplatesSummaryCaption), m_kind + 1, uint32_t(kTemplatesSummaryError),
                                  uint32_t(kTemplatesSummaryButton)}) {
            const HFrame child = id <= 5 ? FrGetChild(frame, int32_t(id)) : 0;
            if (!child || !FrIsVisible(child))
                continue;
            // The gap goes before each visible child except the first, so a missing caption leaves
            // no space at the top. The button is set off by half a line of text.
            if (!first)
                rect.top -= id == kTemplatesSummaryButton ? half : kGap;
            first = false;
            const uint32_t across = id == kTemplatesSummaryButton ? kFrPlaceRight : kFrPlaceFillWidth;
            FrRectPlace(child, kFrPlaceTop | across | kFrPlaceConsumeHeight, &rect, nullptr);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        float width = m.width;
        const HFrame pane = m_kind < kTemplateKindNone ? FrGetChild(frame, int32_t(m_kind + 1)) : 0;
        // A passive summary fits itself to its pane. The pane is first measured with a width far
        // beyond any real one, to learn what it would take by itself.
        if (FrTestStyle(frame, kTemplatesSummaryPassive) && pane) {
            const FrSize own = Measured(pane, 100000, m.height);
            // Equipment gets at least 400, even when less is offered: an own width of 250 in 600
            // gives 400, and 500 gives 500. Skills take their own width up to the offer, so 256 in
            // 600 stays 256.
            width = m_kind == kTemplateKindEquip ? std::max(kMinPassiveWidth, std::min(m.width, own.w))
                                                 : (own.w <= m.width ? own.w : m.width);
        }
        const float half = FrGetFontHeight(frame) / 2;
        FrSize total{0, 0};
        bool first = true;
        // Order and gaps repeat those of OnArranged and have to stay the same, or the measured
        // height will not hold the children.
        for (const uint32_t id : {uint32_t(kTemplatesSummaryCaption), m_kind + 1, uint32_t(kTemplatesSummaryError),
                                  uint32_t(kTemplatesSummaryButton)}) {
            const HFrame child = id <= 5 ? FrGetChild(frame, int32_t(id)) : 0;
            const FrSize s = Measured(child, width, m.height);
            // Measured gives zero for missing and hidden children, so these add neither height nor
            // gap.
            if (s.h <= 0 && s.w <= 0)
                continue;
            if (!first)
                total.h += id == kTemplatesSummaryButton ? half : kGap;
            first = false;
            total.h += s.h;
            // The widest child decides the width of a passive summary; the other form reports at
            // least the width it was measured with.
            total.w = std::max(total.w, s.w);
        }
        *m.desired = FrSize{std::max(total.w, FrTestStyle(frame, kTemplatesSummaryPassive) ? total.w : width),
                      total.h};
    }

private:
    static bool Same(const char16_t *kept, const char16_t *text) {
        // A null text equals an empty kept one, since Copy stores null as an empty string.
        return text ? StrCompareW(kept, text) == 0 && kept[0] : !kept[0];
    }
    static void Copy(char16_t *into, const char16_t *text) { StrCopyW(into, text ? text : u"", kNameChars); }

    void SetKind(uint32_t kind) {
        // An unchanged kind keeps its pane with all it has received, so the pane can skip data
        // equal to what it shows.
        if (kind == m_kind)
            return;
        // The old pane is found through m_kind, so it has to go before m_kind is overwritten.
        if (m_kind < kTemplateKindNone)
            if (const HFrame old = FrGetChild(frame, int32_t(m_kind + 1)))
                FrDestroy(old);
        m_kind = kind;
        const bool passive = FrTestStyle(frame, kTemplatesSummaryPassive);
        if (kind < kTemplateKindNone) {
            // A new pane starts without data, so a call that sets a kind must be followed by the
            // sends in Refresh. The data goes out as an untyped pointer, so procedure and kind
            // must agree.
            const FrProc proc = kind == kTemplateKindSkill ? TemplatesSkillPaneProc : TemplatesEquipPaneProc;
            const HFrame pane =
                FrCreate(frame, passive ? kPassivePaneStyle : kPartStyle, int32_t(kind + 1), proc, 0, nullptr);
            if (passive)
                Passive(pane);
        }
        // The button comes with the first pane and goes with the last: a change from skills to
        // equipment keeps it, and an unreadable template removes it.
        if (FrTestStyle(frame, kTemplatesSummaryCodeButton)) {
            const HFrame button = FrGetChild(frame, kTemplatesSummaryButton);
            if (kind < kTemplateKindNone && !button)
                FrCreate(frame, kButtonStyle, kTemplatesSummaryButton, UiCtlBtnProc,
                         reinterpret_cast<uintptr_t>(TextEncodeId(kTextCodeButton)), nullptr);
            else if (kind == kTemplateKindNone && button)
                FrDestroy(button);
        }
    }
    // Loads the followed template, if any, then brings pane, error line and caption up to date.
    // The caption is the one set by message, else the name set by message, else the stored
    // template's name; each later assignment replaces the earlier one.
    void Refresh() {
        TextString caption = nullptr;
        uint32_t error = 0;
        if (m_template) {
            caption = TextEncodeIdParams(kTextLiteral, {{7, Name(AcctCliTemplateGetName(m_template))}});
            // A kind that is neither of the two loads nothing: ok stays 0 and result stays at
            // success, which ends in the general error text below.
            uint32_t result = kAcctTemplateSuccess, ok = 0;
            const int32_t kind = AcctCliTemplateGetKind(m_template);
            if (kind == kAcctTemplateKindSkills)
                ok = AcctCliTemplateLoadSkills(m_template, &m_skills, &result);
            else if (kind == kAcctTemplateKindEquipment)
                ok = AcctCliTemplateLoadEquipment(m_template, &m_equip, &result);
            if (ok) {
                // The account client's kind is used directly as the summary's own, so the two sets
                // of constants must keep equal values.
                SetKind(uint32_t(kind));
            } else {
                error = result == kAcctTemplateUndecodable ? kTextUndecodable
                        : result == kAcctTemplateFileProblem ? kTextUnreadable
                                                             : kTextOtherError;
                // The pane is removed, so the error line does not stand beside data of a template
                // shown earlier.
                SetKind(kTemplateKindNone);
            }
        }
        if (m_name[0])
            caption = TextEncodeIdParams(kTextLiteral, {{7, m_name}});
        if (m_kind < kTemplateKindNone) {
            const HFrame pane = FrGetChild(frame, int32_t(m_kind + 1));
            // Agent before data, so that a new pane makes its first check with the agent known. A
            // pane that already has data checks again at once.
            FrSendMsg(pane, kTemplatesPaneMsgAgent, m_agent, nullptr);
            const void *data = m_kind == kTemplateKindSkill ? static_cast<const void *>(&m_skills) : &m_equip;
            FrSendMsg(pane, kTemplatesPaneMsgData, UiWord<kTemplatesPaneMsgData>(data), nullptr);
        }
        if (m_caption[0])
            caption = TextEncodeIdParams(kTextLiteral, {{7, m_caption}});
        // With no error the null text removes a line left from an earlier failure.
        Line(kTemplatesSummaryError, error ? TextEncodeId(error) : nullptr, CtlTextMlProc, false);
        Line(kTemplatesSummaryCaption, caption, CtlTextProc, true);
        FrInvalidate(frame);
    }
    // A missing or empty name becomes a single space, so the literal below has a character to
    // show.
    static const char16_t *Name(const char16_t *name) { return name && name[0] ? name : u" "; }
    void Line(uint32_t id, TextString text, FrProc proc, bool caption) {
        HFrame child = FrGetChild(frame, int32_t(id));
        // Without a text the child is destroyed, not blanked, so the layout gives it neither
        // height nor gap.
        if (!text) {
            if (child)
                FrDestroy(child);
            return;
        }
        // An existing child is reused, and font, colour and mouse settings are made once, at its
        // creation.
        if (!child) {
            child = FrCreate(frame, kPartStyle, int32_t(id), proc, 0, nullptr);
            if (FrTestStyle(frame, kTemplatesSummaryPassive))
                Passive(child);
            if (caption) {
                FrSetFont(child, kCaptionFont);
                FrSendMsg(child, kTextMsgColour, reinterpret_cast<uintptr_t>(&kCaptionColour), nullptr);
            }
        }
        // The setter has to suit the procedure the child was created with, so callers pass
        // CtlTextProc together with true and CtlTextMlProc with false.
        if (caption)
            CtlTextSetText(child, text);
        else
            CtlTextMlSetText(child, text);
    }

    uint32_t m_agent = 0;
    uint32_t m_kind = kTemplateKindNone;
    // Both templates are kept by value, so the code button and later refreshes do not depend on
    // the sender's memory.
    AcctEquipmentTemplate m_equip{};
    AcctTemplate m_skills{};
    // The stored template being followed, or 0 when the data was sent directly or there is none.
    uint32_t m_template = 0;
    char16_t m_name[kNameChars] = {};
    char16_t m_caption[kNameChars] = {};
};

}  // namespace templates_summary

uintptr_t TemplatesSummaryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_summary::TemplatesSummary, TemplatesSummaryProc>(msg, value, out);
}

uintptr_t TemplatesSkillPaneProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_summary::TemplatesSkillPane, TemplatesSkillPaneProc>(msg, value, out);
}

uintptr_t TemplatesEquipPaneProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_summary::TemplatesEquipPane, TemplatesEquipPaneProc>(msg, value, out);
}
