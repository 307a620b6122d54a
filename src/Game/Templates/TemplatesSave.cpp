// The template save windows (game windows "TempltSaveEquip" and
// "TempltSaveSkill"): the build of the player's character or a hero, or a
// ready-made template from the code window, stored under a typed name in a
// folder browsed with the template list; the outcome goes to the chat.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliHero.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmItemApi.h"
#include "Game/Templates/TemplatesApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace templates_save {

constexpr uint32_t kButtonStyle = 0x20100, kEditStyle = 0x20100 | kCtlStyleFocusable, kListStyle = 0;
constexpr uint32_t kSummaryStyle = 0x1100, kLabelStyle = 0x100, kLabelColour = 0xFFFFEAB8;
constexpr uint32_t kWarningStyle = 0x24080, kWarningMouse = 17, kWarningColour = 0xFFFC423B;
constexpr uint32_t kTextClose = 24, kTextOpenFolder = 59775, kTextUp = 27, kTextSave = 50492, kTextReload = 59046;
constexpr uint32_t kTextLabel = 50801, kTextHeroLeft = 55528, kTextUnknown = 3, kCaptionSlot = 1;
constexpr uint32_t kTextSkillsOf = 58904, kTextEquipOf = 58903;
constexpr uint32_t kTextSaved = 50529, kTextFileError = 54103, kTextNotSaved = 54104;
constexpr uint32_t kTextMsgColour = 74, kBtnMsgClick = 70;
constexpr uint32_t kChatChannel = 10;
// Layout lengths shared by OnArranged. The list's 120 counts towards the window's minimum height
// only; the list itself may be squeezed down to 1.
constexpr float kButtonMinWidth = 100, kListMinHeight = 120, kGap = 2, kLabelInset = 2, kEditGap = 5;

// OnCreate settles kind, agent and, where it can, the template data; OnInitialize then builds the
// children and asks for the caption. From there the list's selection and the edit's text steer
// each other, and UpdateButtons and UpdateSummary redraw what follows from them. Worn equipment is
// the one case where data comes later, through EquipmentArrived, so m_haveData gates saving
// throughout.
class TemplatesSave final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "TemplateSaveProc";
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // The attached word is itself a pointer to the caller's record: word 0 is the kind, word 1
        // the agent, and for a ready-made template the data starts at word 2.
        const auto *record = word && *word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        ASSERTMSG(record && record[0] <= kTemplateKindEquip, "TemplatesSave: a kind above 1");
        // A refused record leaves m_kind at kTemplateKindNone and m_haveData at 0, the values on
        // which Save, NameChanged and UpdateButtons hold back.
        if (!record || record[0] > kTemplateKindEquip)
            return;
        m_kind = record[0];
        m_agent = record[1];
        // The name is later set as a parameter inside other encoded texts, so a name that is not
        // encoded is left out and m_agentName stays empty.
        if (const char16_t *name = m_agent ? ChCliAgentGetName(m_agent) : nullptr; name && TextIsEncoded(name))
{
            // The terminator is counted, so a copied name has a count of at least 1 and a count of
            // 0 can stand for no name.
            const uint32_t chars = StrLenW(name) + 1;
            ArrayGrow(&m_agentName, chars, chars);
            MemCopy(m_agentName.data, name, chars * sizeof(char16_t));
        }
        // Equipment of an agent is requested here and picked up in EquipmentArrived, so m_haveData
        // stays 0 on that path. The three other paths have their data before OnCreate ends.
        if (m_kind == kTemplateKindEquip) {
            if (m_agent) {
                // The worn equipment comes as a record of the item client.
                if (const uint32_t inventory = GmItemGetAgentInventory(m_agent))
                    ItCliRequestTemplates(inventory);
            } else {
                MemCopy(&m_equip, record + 2, sizeof(m_equip));
                // The count comes from the caller's record, so it is capped before anything loops
                // over the items by it.
                m_equip.itemCount = std::min<uint32_t>(m_equip.itemCount, kItCliTemplateEntries);
                m_haveData = 1;
            }
        } else {
            if (m_agent)
                TemplatesGatherSkill(m_agent, &m_skill);
            else
                MemCopy(&m_skill, record + 2, sizeof(m_skill));
            m_haveData = 1;
        }
    }
    void OnInitialize() {
        Button(kTemplatesSaveClose, kTextClose);
        Button(kTemplatesSaveSave, kTextSave);
        Button(kTemplatesSaveFolder, kTextOpenFolder);
        if (const HFrame edit = FrCreate(frame, kEditStyle, kTemplatesSaveName, UiCtlEditProc, 0, nullptr))
            CtlMsg74Set(edit, kTemplatesPathChars);
        if (const HFrame list = FrCreate(frame, kListStyle, kTemplatesSaveList, TemplatesListProc, 0, nullptr)) {
            // The list gets its agent before its kind, and both before the first UpdateButtons
            // below asks it for a selection.
            FrSendMsg(list, kTemplatesListMsgAgent, m_agent, nullptr);
            if (m_kind < kTemplateKindNone)
                FrSendMsg(list, kTemplatesListMsgKind, m_kind, nullptr);
        }
        if (const HFrame summary = FrCreate(frame, kSummaryStyle, kTemplatesSaveSummary, TemplatesSummaryProc, 0, nullptr))
            FrSendMsg(summary, kTemplatesSummaryMsgAgent, m_agent, nullptr);
        Button(kTemplatesSaveReload, kTextReload);
        if (const HFrame label = FrCreate(frame, kLabelStyle, kTemplatesSaveLabel, CtlTextProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeId(kTextLabel)), nullptr))
            FrSendMsg(label, kTextMsgColour, reinterpret_cast<uintptr_t>(&kLabelColour), nullptr);
        // Decoding does not hand back the text here: it arrives in OnTextDecoded under
        // kCaptionSlot. Without an agent name no caption is requested, and the summary is headed
        // by the typed name alone.
        if (m_agentName.count)
            FrDecodeText(frame,
                         TextEncodeIdParams(m_kind == kTemplateKindSkill ? kTextSkillsOf : kTextEquipOf,
                                            {{10, m_agentName.data}}),
                         kCaptionSlot);
        // Both updates look up children by id, so they come after all the FrCreate calls.
        // UpdateButtons would return early without the Save and folder buttons.
        UpdateButtons();
        UpdateSummary();
        FrRegisterMsg(frame, UI_MSG_HERO_DEACTIVATED);
        FrRegisterMsg(frame, UI_MSG_ITEM_TEMPLATES);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_HERO_DEACTIVATED:
            // The test on m_agent keeps a hero id of 0 from matching a window that has no agent,
            // either from the start or since AgentLeft cleared it.
            if (const ActiveHero *hero = UiArg<UI_MSG_HERO_DEACTIVATED>(value); hero && m_agent && hero->agentId == m_agent)
                AgentLeft();
            return false;
        case UI_MSG_ITEM_TEMPLATES:
            // The message carries just the owning inventory's id; the record itself is read from
            // the item client in TemplatesTakeAgentEquip.
            if (const uint32_t *owner = UiArg<UI_MSG_ITEM_TEMPLATES>(value))
                EquipmentArrived(*owner);
            return false;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kTemplatesSaveClose:
            if (n.code == kCtlNotifyClicked)
                FrDestroy(frame);
            break;
        case kTemplatesSaveFolder:
            if (n.code == kCtlNotifyClicked) {
                FrSendMsg(List(), kTemplatesListMsgOpen, 0, nullptr);
                UpdateButtons();
            }
            break;
        case kTemplatesSaveSave:
            if (n.code == kCtlNotifyClicked) {
                // Save reads the name and the path from the child controls, so it must run before
                // the window is destroyed. The window closes whatever the store answered.
                Save();
                FrDestroy(frame);
            }
            break;
        case kTemplatesSaveReload:
            if (n.code == kCtlNotifyClicked)
                FrSendMsg(List(), kTemplatesListMsgReload, 0, nullptr);
            break;
        case kTemplatesSaveName:
            // From the edit this code means a changed text, so it runs NameChanged, where the
            // buttons above take it as a press.
            if (n.code == kCtlNotifyClicked)
                NameChanged();
            else if (n.code == kCtlEditNotifyEnter)
                Activate(FrIsVisible(Child(kTemplatesSaveSave)) ? kTemplatesSaveSave : kTemplatesSaveFolder);
            else if (n.code == kCtlEditNotifyEscape)
                FrSetFocus(0);
            break;
        case kTemplatesSaveList:
            if (n.code == kTemplatesListNotifyOpened) {
                Activate(kTemplatesSaveSave);
            } else if (n.code == kTemplatesListNotifySelected) {
                // A picked template puts its name in the edit, ready to be overwritten, and a
                // picked folder empties the edit. With id 0, which is no template or the way up,
                // the typed text stays, so a new name survives a cleared selection.
                const TemplatesListSelection s = Selection();
                if (s.isTemplate && s.id) {
                    const char16_t *name = AcctCliTemplateGetName(s.id);
                    CtlEditSetText(Edit(), name ? name : u"");
                } else if (!s.isTemplate && s.id) {
                    CtlEditSetText(Edit(), u"");
                }
                UpdateButtons();
                UpdateSummary();
            } else if (n.code == kTemplatesListNotifyLeft) {
                UpdateButtons();
                UpdateSummary();
            }
            break;
        default:
            break;
        }
    }
    void OnTextDecoded(const FrTextDecodedMsg &d) override {
        // Other slots and failed decodes are dropped. The summary is refreshed because it may have
        // been drawn without a caption; a typed name still wins over the decoded one.
        if (d.slot != kCaptionSlot || !d.text)
            return;
        const uint32_t chars = StrLenW(d.text) + 1;
        ArrayGrow(&m_caption, chars, chars);
        MemCopy(m_caption.data, d.text, chars * sizeof(char16_t));
        UpdateSummary();
    }
    // Heights count upwards from the bottom edge: the buttons sit at 0, the name row above them,
    // then the list, and the summary touches the top at h - sh.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        const HFrame close = Child(kTemplatesSaveClose), reload = Child(kTemplatesSaveReload);
        // Save and folder share one place and the hidden one takes the size of the shown one, so
        // the swap in UpdateButtons must be followed by a new layout.
        const HFrame shown = FrIsVisible(Child(kTemplatesSaveSave)) ? Child(kTemplatesSaveSave) : Child(kTemplatesSaveFolder);
        const FrSize cs = GmCtlMeasuredIn(close, w), ss = GmCtlMeasuredIn(shown, w), rs = GmCtlMeasuredIn(reload, w);
        // Buttons widen with their text but keep at least 100. With w = 300, a close button
        // measuring 80 and a shown button measuring 120, close gets 100 at x = 200 and the other
        // 120 at x = 80.
        const float cw = std::max(kButtonMinWidth, cs.w), sw = std::max(kButtonMinWidth, ss.w);
        const float rw = std::max(kButtonMinWidth, rs.w);
        GmCtlPut(close, w - cw, 0, cw, cs.h);
        GmCtlPut(Child(kTemplatesSaveSave), w - cw - sw, 0, sw, ss.h);
        GmCtlPut(Child(kTemplatesSaveFolder), w - cw - sw, 0, sw, ss.h);
        GmCtlPut(reload, 0, 0, rw, rs.h);
        const float buttons = std::max({cs.h, ss.h, rs.h});
        const HFrame label = Child(kTemplatesSaveLabel), edit = Edit();
        const FrSize ls = GmCtlMeasuredIn(label, w), es = GmCtlMeasuredIn(edit, w);
        const float row = std::max(ls.h, es.h), rowBottom = buttons + kGap;
        // Label and edit are centred in a row as high as the taller of the two: with heights 14
        // and 20 the label is raised by 3 and the edit by 0.
        GmCtlPut(label, kLabelInset, rowBottom + (row - ls.h) / 2, ls.w, ls.h);
        const float editLeft = kLabelInset + ls.w + kEditGap;
        GmCtlPut(edit, editLeft, rowBottom + (row - es.h) / 2, std::max(w - editLeft, 1.0f), es.h);
        const HFrame summary = Child(kTemplatesSaveSummary);
        const float sh = GmCtlMeasuredIn(summary, w).h;
        GmCtlPut(summary, 0, h - sh, w, sh);
        const float listBottom = rowBottom + row + 3, listTop = h - sh - 4;
        // In a window too low for everything the difference can turn negative, so the list keeps a
        // height of 1.
        GmCtlPut(List(), 0, listBottom, w, std::max(listTop - listBottom, 1.0f));
        // The warning exists only after AgentLeft made it. It covers the lower part of the list
        // and takes no room from it, so the minimum height below leaves it out.
        if (const HFrame warning = Child(kTemplatesSaveWarning)) {
            const FrSize ws = GmCtlMeasuredIn(warning, w);
            GmCtlPut(warning, 0, listBottom, w, ws.h);
        }
        // The sum repeats the gaps used above and has to change with them. Buttons 20, row 20 and
        // summary 50 give 20 + 2 + 120 + 20 + 50 + 4 + 3 = 219. The width gets no minimum.
        const FrSizeInt least{0, int32_t(std::lround(buttons + kGap + kListMinHeight + row + sh + 4 + 3))};
        FrSetMinSize(frame, &least);
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    HFrame List() const { return Child(kTemplatesSaveList); }
    HFrame Edit() const { return Child(kTemplatesSaveName); }
    void Button(uint32_t id, uint32_t text) {
        FrCreate(frame, kButtonStyle, int32_t(id), UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    TemplatesListSelection Selection() const {
        // The preset answer, a template position with id 0, stands if the list does not reply, for
        // instance because it was not created.
        TemplatesListSelection s{0, 1};
        FrSendMsg(List(), kTemplatesListMsgSelection, 0, &s);
        return s;
    }
    void Path(char16_t (&path)[kTemplatesPathChars]) const {
        // Emptied first, so that a list that does not answer leaves an empty path and not stack
        // contents.
        path[0] = 0;
        FrSendMsg(List(), kTemplatesListMsgPath, 0, path);
    }
    void Name(char16_t (&name)[kTemplatesPathChars]) const {
        name[0] = 0;
        if (const HFrame edit = Edit())
            CtlEditGetText(edit, name, kTemplatesPathChars);
    }
    // Enter and a double press reach a button only when the player could
    // press it: shown and enabled.
    void Activate(uint32_t id) {
        const HFrame button = Child(id);
        if (button && FrIsVisible(button) && FrIsEnabled(button))
            FrSendMsg(button, kBtnMsgClick, 0, nullptr);
    }
    // Without data Save is shown but disabled. With data, a selected folder swaps Save for the
    // folder button, and a template position enables Save as soon as the edit holds text. Call it
    // after any change of data, selection or name.
    void UpdateButtons() {
        const HFrame save = Child(kTemplatesSaveSave), folder = Child(kTemplatesSaveFolder);
        if (!save || !folder)
            return;
        bool enabled = false, shown = true;
        if (m_haveData) {
            const TemplatesListSelection s = Selection();
            if (!s.isTemplate) {
                shown = false;
                // A folder selection with id 0 is the way up to the parent, hence the other text.
                CtlBtnSetText(folder, TextEncodeId(s.id ? kTextOpenFolder : kTextUp));
            } else {
                enabled = CtlEditGetLength(Edit()) != 0;
            }
        }
        FrEnable(save, enabled ? 1 : 0);
        FrShow(save, shown ? 1 : 0);
        FrShow(folder, shown ? 0 : 1);
        // The shown button may have another width than the one it replaced, and OnArranged sizes
        // both by the shown one.
        FrInvalidateSize(frame);
    }
    void UpdateSummary() {
        const HFrame summary = Child(kTemplatesSaveSummary);
        if (!summary)
            return;
        // The summary shows plain captions: the typed name, else the
        // agent's caption once decoded.
        char16_t name[kTemplatesPathChars];
        Name(name);
        const char16_t *caption = name[0] ? name : m_caption.count ? m_caption.data : nullptr;
        // The caption may point into the local buffer. That holds because the summary copies the
        // text into its own array while handling the message; the template data sent below is
        // copied there as well.
        FrSendMsg(summary, kTemplatesSummaryMsgCaption, reinterpret_cast<uintptr_t>(caption), nullptr);
        if (!m_haveData)
            FrSendMsg(summary, kTemplatesSummaryMsgTemplate, 0, nullptr);
        else if (m_kind == kTemplateKindSkill)
            FrSendMsg(summary, kTemplatesSummaryMsgSkills, reinterpret_cast<uintptr_t>(&m_skill), nullptr);
        else
            FrSendMsg(summary, kTemplatesSummaryMsgEquip, reinterpret_cast<uintptr_t>(&m_equip), nullptr);
    }
    // The name follows the list: a trailing backslash picks a folder of the
    // shown one (or ".."), any other name the template it names.
    void NameChanged() {
        if (m_kind >= kTemplateKindNone)
            return;
        char16_t text[kTemplatesPathChars], path[kTemplatesPathChars];
        Name(text);
        Path(path);
        // The lookups below take the path without its leading backslash. A path of just "\"
        // becomes empty, which the ".." test reads as the top folder.
        const char16_t *store = path[0] == u'\\' ? path + 1 : path;
        const uint32_t n = StrLenW(text);
        if (n && text[n - 1] == u'\\') {
            // The mark is cut off for the comparison: a typed "Farm\" is looked up as "Farm".
            text[n - 1] = 0;
            bool found = false;
            uint32_t folder = 0;
            // The id is the cursor of the walk: it starts at 0 and each call moves it on, until
            // the call returns 0 or a match ends the loop.
            for (uint32_t id = 0; !found && AcctCliTemplateNextFolder(int32_t(m_kind), store, &id);) {
                const char16_t *full = AcctCliTemplateGetFolderName(id);
                const char16_t *cut = full ? StrFindLastCharW(full, u'\\') : nullptr;
                // Folder names come with their parents, so just the last part is compared, without
                // regard to case: "Builds\Farm" matches a typed "farm\".
                if (full && StrCompareNoCaseW(cut ? cut + 1 : full, text) == 0) {
                    found = true;
                    folder = id;
                }
            }
            // Going up is offered below the top folder only, and a real folder of that name would
            // have been found first. Id 0 is the value UpdateButtons labels as the way up.
            if (!found && StrCompareW(text, u"..") == 0 && store[0]) {
                found = true;
                folder = 0;
            }
            // An unknown folder changes nothing: text, selection and buttons stay as they are
            // while the player goes on typing.
            if (!found)
                return;
            const TemplatesListSelection pick{folder, 0};
            FrSendMsg(List(), kTemplatesListMsgSelect, reinterpret_cast<uintptr_t>(&pick), nullptr);
            CtlEditSetText(Edit(), u"");
        } else {
            // With no match the pick is id 0 in a template position. That clears the list's
            // selection and keeps Save on offer, which is how a new name gets stored. An empty
            // text ends here too.
            uint32_t match = 0;
            for (uint32_t id = 0; !match && AcctCliTemplateNextInFolder(int32_t(m_kind), store, &id);)
                if (const char16_t *name = AcctCliTemplateGetName(id); name && StrCompareNoCaseW(name, text) == 0)
                    match = id;
            const TemplatesListSelection pick{match, 1};
            FrSendMsg(List(), kTemplatesListMsgSelect, reinterpret_cast<uintptr_t>(&pick), nullptr);
        }
        UpdateButtons();
        UpdateSummary();
    }
    void Save() {
        char16_t name[kTemplatesPathChars], path[kTemplatesPathChars];
        Name(name);
        Path(path);
        // An empty path is accepted and means the name alone; an empty name, missing data or a
        // refused kind ends the save without a chat line.
        if (!name[0] || !m_haveData || m_kind >= kTemplateKindNone)
            return;
        // Folder and name together; whatever the store cannot take it
        // reports as a file error, never cut here.
        char16_t stored[2 * kTemplatesPathChars];
        // Each part holds at most kTemplatesPathChars - 1 characters besides its terminator, so
        // both together with one terminator fit the doubled buffer. The path is joined without a
        // separator, so it has to bring its own.
        StrCopyW(stored, path, kTemplatesPathChars);
        StrAppendW(stored, name, 2 * kTemplatesPathChars);
        uint32_t result = kAcctTemplateSuccess;
        if (m_kind == kTemplateKindSkill)
            AcctCliTemplateSaveSkills(0, stored, &m_skill, &result);
        else
            AcctCliTemplateSaveEquipment(0, stored, &m_equip, &result);
        const uint32_t text = result == kAcctTemplateSuccess      ? kTextSaved
                              : result == kAcctTemplateFileProblem ? kTextFileError
                                                                   : kTextNotSaved;
        const TextString line = TextEncodeIdParams(text, {{10, TemplatesKindName(0, m_kind)}, {8, stored}});
        const ChCliChatTextMsg chat{kChatChannel, line};
        FrPostUi<UI_MSG_CHAT_TEXT>(&chat);
    }
    void AgentLeft() {
        // The id goes first, even when the data is complete: a build already gathered can still be
        // saved, and later messages about this agent no longer match.
        m_agent = 0;
        // Past this point the equipment had not arrived, and with m_agent at 0 EquipmentArrived
        // turns it away, so Save stays disabled and the warning says why.
        if (m_haveData)
            return;
        if (!Child(kTemplatesSaveWarning)) {
            const TextString text = TextEncodeIdParams(
                kTextHeroLeft, {{10, m_agentName.count ? m_agentName.data : TextEncodeId(kTextUnknown)}});
            if (const HFrame warning = FrCreate(frame, kWarningStyle, kTemplatesSaveWarning, CtlTextProc,
                                                reinterpret_cast<uintptr_t>(text), nullptr)) {
                FrPushProc(warning, UiCtlTipProc, 0);
                FrSetMouseFlags(warning, kWarningMouse, 0);
                FrSetOrder(warning, 1);
                FrSendMsg(warning, kTextMsgColour, reinterpret_cast<uintptr_t>(&kWarningColour), nullptr);
            }
        }
        FrSendMsg(List(), kTemplatesListMsgAgent, 0, nullptr);
        UpdateButtons();
    }
    void EquipmentArrived(uint32_t owner) {
        // The first record wins: once m_haveData is set, later changes of the worn equipment do
        // not alter what will be saved.
        if (m_haveData || !m_agent || m_kind != kTemplateKindEquip)
            return;
        // The message is also sent for other inventories; those, and a record that fails to read,
        // leave the window waiting.
        if (!TemplatesTakeAgentEquip(m_agent, owner, &m_equip))
            return;
        m_haveData = 1;
        UpdateButtons();
        UpdateSummary();
    }

    uint32_t m_kind = kTemplateKindNone;
    // 0 for a ready-made template and after the hero has left.
    uint32_t m_agent = 0;
    // Goes from 0 to 1 once and is never reset; m_equip or m_skill, whichever m_kind names, is
    // complete from then on.
    uint32_t m_haveData = 0;
    // m_agentName is encoded text for use as a parameter, m_caption is decoded plain text. Both
    // count their terminator, so count 0 means there is none.
    CArray<char16_t> m_agentName, m_caption;
    AcctEquipmentTemplate m_equip{};
    AcctTemplate m_skill{};
};

}  // namespace templates_save

void TemplatesCopyEquipRecord(const ItCliTemplates &record, AcctEquipmentTemplate *out) {
    *out = {};
    const uint32_t count = std::min(record.count, kItCliTemplateEntries);
    for (uint32_t i = 0; i < count; ++i) {
        const ItCliTemplateEntry &e = record.entries[i];
        // Slots 7 and 8 are not part of an equipment template.
        if (e.first == 7 || e.first == 8)
            continue;
        // Skipped slots leave no holes: entries with slots 0, 7 and 2 become items[0] with slot 0
        // and items[1] with slot 2, and itemCount ends at 2.
        AcctTemplateItem &item = out->items[out->itemCount++];
        item.slot = e.first;
        item.itemId = e.second;
        // The count is capped to the upgrades an entry can hold, while the loop copies every
        // upgrade field, including those past the count. Readers must go by modifierCount.
        item.modifierCount = std::min(e.upgradeCount, kItCliTemplateUpgrades);
        for (uint32_t u = 0; u < kItCliTemplateUpgrades; ++u)
            item.modifiers[u] = e.upgrades[u];
        item.extra = e.last;
    }
}

// Returns 1 only when out was filled; on each failure out keeps its former content, so the caller
// can wait for the next message.
uint32_t TemplatesTakeAgentEquip(uint32_t agent, uint32_t owner, AcctEquipmentTemplate *out) {
    const uint32_t inventory = GmItemGetAgentInventory(agent);
    // An agent without an inventory is refused first, so that an owner of 0 cannot pass as a
    // match.
    if (!inventory || owner != inventory)
        return 0;
    ItCliTemplates record{};
    if (!ItCliGetTemplates(inventory, &record)) {
        LogPrintf(1, "Templates: the equipment record of inventory %u did not read", inventory);
        return 0;
    }
    TemplatesCopyEquipRecord(record, out);
    return 1;
}

uintptr_t TemplatesSaveProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_save::TemplatesSave, TemplatesSaveProc>(msg, value, out);
}
