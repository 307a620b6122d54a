// The skill and equipment templates' windows and the rules they share:
// whether a stored template fits an agent (the player's character or one of
// the player's heroes) and why not, how a template is put onto the agent,
// how a build is read back from it, the summary that shows one template,
// the browser of the stored templates and the load window.
//
// The templates themselves live in the account client's template store
// (Client/Acct/AcctCliTemplate.h); nothing here touches a file.
//
// Thread rules: the UI thread of the game's event context; no locks.
#pragma once

#include <cstdint>

#include "Client/Acct/AcctTemplate.h"
#include "Engine/Frame/FrApi.h"
#include "Text/TextApi.h"

// What a template window lists or shows.
enum TemplateKind : uint32_t {
    kTemplateKindSkill = 0,
    kTemplateKindEquip = 1,
    kTemplateKindNone = 2,
};

// The reasons a template does not fit, as the checks set them.
enum TemplateCheckFlags : uint32_t {
    kTemplateCheckNotNow = 1,        // observing, or outside an outpost
    kTemplateCheckSecondary = 2,     // the agent may not take the secondary profession
    kTemplateCheckCampaign = 4,      // the secondary profession's campaign is not on the account
    kTemplateCheckCampaignD = 8,     // ... not in the account's second campaign mask
    kTemplateCheckProfession = 16,   // a profession of the template is not the agent's primary
};

// ---------------------------------------------------------------------------
// The rules
// ---------------------------------------------------------------------------
// 1 when no flag is set; flags may be null. REQUIRES: agent not 0.
uint32_t TemplatesCheckSkill(uint32_t agent, const AcctTemplate *skills, uint32_t *flags);
// 1 when no flag is set; 0 with no flag for the player's own character
// without own-player flag 11. *profession: the last profession an entry of
// slots 2..8 names (11 none). flags and profession may be null.
uint32_t TemplatesCheckEquip(uint32_t agent, const AcctEquipmentTemplate *equipment, uint32_t *flags,
                             uint32_t *profession);
// The explanation of the flags (profession mismatch first, then the
// campaign, then the secondary profession), or null when none of 16, 4, 8
// and 2 is set. Professions above 10 are treated as none.
TextString TemplatesCheckText(uint32_t agent, uint32_t flags, uint32_t primary, uint32_t secondary);
// The requests that load the template: the secondary profession (client
// message 71, only when the template uses it), the attributes and the
// skill bar. 0 (logged) without a request when the template does not fit
// the agent any more.
uint32_t TemplatesApplySkill(uint32_t agent, const AcctTemplate *skills);
// One PvP item request (client message 140) per entry the agent can wear;
// entries over a worn item that is not a PvP item are left alone. 0 (logged)
// without a request when the template does not fit.
uint32_t TemplatesApplyEquip(uint32_t agent, const AcctEquipmentTemplate *equipment);
// The agent's build as a skill template: its professions, its attributes
// with a rank (the first eleven, all a template code holds), its bar with
// alternate skills stored as their base skill, and the secondary profession
// dropped when nothing uses it.
void TemplatesGatherSkill(uint32_t agent, AcctTemplate *out);
// Text 54246 (skill templates) or 54245 (equipment templates).
// REQUIRES: origin 0, kind 0 or 1.
TextString TemplatesKindName(uint32_t origin, uint32_t kind);

// ---------------------------------------------------------------------------
// The summary: one template's caption, its professions and skills or items
// (marked where they do not fit the agent), an error line when a stored
// template cannot be read, and a button that opens the code window.
// ---------------------------------------------------------------------------
uintptr_t TemplatesSummaryProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t TemplatesSkillPaneProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t TemplatesEquipPaneProc(const FrameMsg *msg, uintptr_t value, void *out);

inline constexpr uint32_t kTemplatesSummaryCodeButton = 0x1000;  // style: the code button
inline constexpr uint32_t kTemplatesSummaryPassive = 0x2000;     // style: no mouse anywhere (a tip's body)
inline constexpr uint32_t kTemplatesPanePassive = 0x1000;        // a pane's style: no mouse, icons 32 wide
enum : uint32_t {
    kTemplatesSummaryButton = 0,
    kTemplatesSummarySkillPane = 1,
    kTemplatesSummaryEquipPane = 2,
    kTemplatesSummaryError = 4,
    kTemplatesSummaryCaption = 5,
};
enum TemplatesSummaryMsg : uint32_t {
    kTemplatesSummaryMsgCaption = 70,   // plain text or null
    kTemplatesSummaryMsgName = 71,      // plain text
    kTemplatesSummaryMsgAgent = 72,     // agent id (0 the controlled character)
    kTemplatesSummaryMsgEquip = 73,     // an equipment template to show
    kTemplatesSummaryMsgTemplate = 74,  // a stored template to follow (0 none)
    kTemplatesSummaryMsgSkills = 75,    // a skill template to show
};
VD_UI_PAYLOAD(kTemplatesSummaryMsgCaption, const char16_t *)
VD_UI_PAYLOAD(kTemplatesSummaryMsgName, const char16_t *)
VD_UI_PAYLOAD(kTemplatesSummaryMsgAgent, uint32_t)
VD_UI_PAYLOAD(kTemplatesSummaryMsgEquip, const AcctEquipmentTemplate *)
VD_UI_PAYLOAD(kTemplatesSummaryMsgTemplate, uint32_t)
VD_UI_PAYLOAD(kTemplatesSummaryMsgSkills, const AcctTemplate *)
// The panes' messages: 70 the agent, 71 the template (a skill pane's
// AcctTemplate, an equipment pane's AcctEquipmentTemplate).
enum TemplatesPaneMsg : uint32_t {
    kTemplatesPaneMsgAgent = 70,
    kTemplatesPaneMsgData = 71,
};
VD_UI_PAYLOAD(kTemplatesPaneMsgAgent, uint32_t)
VD_UI_PAYLOAD(kTemplatesPaneMsgData, const void *)
// The skill pane's children: the icons 0..7, 9 the attributes, 10 the
// professions; the equipment pane's: 0 the profession, for entry j the
// item icon j + 1 and its upgrade icons j + 11, j + 21, j + 31.
enum : uint32_t {
    kTemplatesSkillAttributes = 9,
    kTemplatesSkillProfessions = 10,
    kTemplatesEquipProfession = 0,
};

// ---------------------------------------------------------------------------
// The list: one folder of one kind's stored templates ("\\" the root, a
// path always between backslashes): ".." below the root, the sub-folders,
// then the templates directly in it, those that do not fit the agent greyed
// and after the others; a placeholder box while the kind is scanned.
// ---------------------------------------------------------------------------
uintptr_t TemplatesListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t TemplatesFolderRowProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t TemplatesFileRowProc(const FrameMsg *msg, uintptr_t value, void *out);
// The rows' tip: a passive summary of the template {template id, agent}.
uintptr_t TemplatesTipProc(const FrameMsg *msg, uintptr_t value, void *out);
// The placeholder while a kind is scanned {kind, 0}: an empty tip box.
uintptr_t TemplatesWaitProc(const FrameMsg *msg, uintptr_t value, void *out);

inline constexpr uint32_t kTemplatesPathChars = 260;
enum : uint32_t {
    kTemplatesListView = 0,
    kTemplatesListCaption = 1,
    kTemplatesListWait = 2,
};
// What is selected (message 71's answer, 74's value, notification 8's data).
struct TemplatesListSelection {
    uint32_t id;          // a template, or a folder (0 "..")
    uint32_t isTemplate;  // {0, 1}: nothing
};
struct TemplatesTipRecord {
    uint32_t templateId;  // not 0
    uint32_t agent;
};
struct TemplatesWaitRecord {
    uint32_t kind;  // 0 or 1
    uint32_t zero;
};
enum TemplatesListMsg : uint32_t {
    kTemplatesListMsgPath = 70,       // out: char16_t[260], the current relative path
    kTemplatesListMsgSelection = 71,  // out: TemplatesListSelection
    kTemplatesListMsgOpen = 72,       // enters the selected folder; answers 1 on a template, 0 on nothing
    kTemplatesListMsgReload = 73,
    kTemplatesListMsgSelect = 74,     // TemplatesListSelection
    kTemplatesListMsgAgent = 75,      // agent id
    kTemplatesListMsgKind = 76,       // TemplateKind
};
VD_UI_PAYLOAD(kTemplatesListMsgPath, UiNoData)
VD_UI_PAYLOAD(kTemplatesListMsgSelection, UiNoData)
VD_UI_PAYLOAD(kTemplatesListMsgOpen, UiNoData)
VD_UI_PAYLOAD(kTemplatesListMsgReload, UiNoData)
VD_UI_PAYLOAD(kTemplatesListMsgSelect, const TemplatesListSelection *)
VD_UI_PAYLOAD(kTemplatesListMsgAgent, uint32_t)
VD_UI_PAYLOAD(kTemplatesListMsgKind, uint32_t)
// The notifications to the list's parent.
enum : uint32_t {
    kTemplatesListNotifyLeft = 6,      // data: the template the selection left, or 0 after a folder change
    kTemplatesListNotifyOpened = 7,    // data: the double-clicked template's row id
    kTemplatesListNotifySelected = 8,  // data: const TemplatesListSelection *
};
// The rows' messages.
enum TemplatesRowMsg : uint32_t {
    kTemplatesRowMsgIsFolder = 72,     // answers 1 for a folder row
    kTemplatesRowMsgCopyName = 73,     // out: CArray<char16_t> *, the name and its terminator
    kTemplatesRowMsgValue = 74,        // answers: a folder row its folder id, a template row its not-applicable flag
    kTemplatesRowMsgAgent = 75,        // template rows: the agent to test against
};
VD_UI_PAYLOAD(kTemplatesRowMsgIsFolder, UiNoData)
VD_UI_PAYLOAD(kTemplatesRowMsgCopyName, UiNoData)
VD_UI_PAYLOAD(kTemplatesRowMsgValue, UiNoData)
VD_UI_PAYLOAD(kTemplatesRowMsgAgent, uint32_t)
inline constexpr uint32_t kTemplatesRowNotifyApplicability = 9;
inline constexpr uint32_t kTemplatesTextSelected = 0xFFFFEAB8, kTemplatesTextNormal = 0xFFF0F0F0;
inline constexpr uint32_t kTemplatesTextUnfitSelected = 0xFFB4B4B4, kTemplatesTextUnfit = 0xFFA0A0A0;

// ---------------------------------------------------------------------------
// The load windows (game windows 66 "TempltLoadEquip" and 67
// "TempltLoadSkill"): created with the UI message's record {kind, agent}.
// ---------------------------------------------------------------------------
uintptr_t TemplatesLoadProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kTemplatesLoadEquipWindow = 66, kTemplatesLoadSkillWindow = 67;
enum : uint32_t {
    kTemplatesLoadClose = 0,
    kTemplatesLoadLoad = 1,
    kTemplatesLoadFolder = 2,
    kTemplatesLoadReload = 3,
    kTemplatesLoadList = 4,
    kTemplatesLoadSummary = 5,
    kTemplatesLoadWarning = 6,
};

// ---------------------------------------------------------------------------
// The save windows (game windows 69 "TempltSaveEquip" and 70
// "TempltSaveSkill"): created with the UI message's record {kind, agent,
// then, without an agent, the 140-byte skill or 200-byte equipment data}.
// ---------------------------------------------------------------------------
uintptr_t TemplatesSaveProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kTemplatesSaveEquipWindow = 69, kTemplatesSaveSkillWindow = 70;
enum : uint32_t {
    kTemplatesSaveClose = 0,
    kTemplatesSaveFolder = 1,
    kTemplatesSaveSave = 2,
    kTemplatesSaveReload = 3,
    kTemplatesSaveName = 4,
    kTemplatesSaveList = 5,
    kTemplatesSaveSummary = 6,
    kTemplatesSaveWarning = 7,
    kTemplatesSaveLabel = 8,
};
struct ItCliTemplates;
// The item client's equipment record as an equipment template: the entries
// of slots 7 and 8 left out, the count that of the entries copied.
void TemplatesCopyEquipRecord(const ItCliTemplates &record, AcctEquipmentTemplate *out);
// 1 and the agent's equipment template when owner is the agent's inventory
// and its record reads (UI_MSG_ITEM_TEMPLATES); else 0, out untouched.
uint32_t TemplatesTakeAgentEquip(uint32_t agent, uint32_t owner, AcctEquipmentTemplate *out);

// ---------------------------------------------------------------------------
// The code windows (game windows 64 "TempltCodeEquip" and 65
// "TempltCodeSkill"): created with the chat's template link record {agent,
// kind, code, name}; with an agent the code and name are not read.
// ---------------------------------------------------------------------------
uintptr_t TemplatesCodeProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kTemplatesCodeEquipWindow = 64, kTemplatesCodeSkillWindow = 65;
enum : uint32_t {
    kTemplatesCodeClose = 0,
    kTemplatesCodeLoad = 1,
    kTemplatesCodeSave = 2,
    kTemplatesCodeToChat = 3,
    kTemplatesCodeCode = 4,
    kTemplatesCodeName = 5,
    kTemplatesCodeSummary = 6,
    kTemplatesCodeCodeLabel = 8,
    kTemplatesCodeNameLabel = 9,
};

// ---------------------------------------------------------------------------
// The manage window (game window 68 "TempltManage"): created with a pointer
// to the kind whose page shows first (2 counts as skills); each page is a
// list of one kind with delete, rename, open folder, reload and close.
// ---------------------------------------------------------------------------
uintptr_t TemplatesManageProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t TemplatesManagePageProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kTemplatesManageWindow = 68;
inline constexpr int32_t kTemplatesManageTabs = 0;
enum : uint32_t {
    kTemplatesPageClose = 0,
    kTemplatesPageDelete = 1,
    kTemplatesPageFolder = 2,
    kTemplatesPageReload = 3,
    kTemplatesPageRename = 4,
    kTemplatesPageList = 5,
    kTemplatesPageRenameBox = 6,
};
// The rename dialog's children.
enum : uint32_t {
    kTemplatesRenameCancel = 0,
    kTemplatesRenameOk = 1,
    kTemplatesRenameEdit = 2,
    kTemplatesRenameLabel = 3,
};

// ---------------------------------------------------------------------------
// The storage menu: the drop-down of the skill deck (kind 0) and the
// equipment window (kind 1) that opens the template windows; control
// messages 70 the agent, 71 the kind (2 at creation: manage only).
// ---------------------------------------------------------------------------
uintptr_t TemplatesStorageMenuProc(const FrameMsg *msg, uintptr_t value, void *out);
// An entry's icon (creation value: the icon kind).
uintptr_t TemplatesMenuIconProc(const FrameMsg *msg, uintptr_t value, void *out);
// The menu's button, drawn with the button cells.
uintptr_t TemplatesMenuButtonProc(const FrameMsg *msg, uintptr_t value, void *out);
enum TemplatesMenuMsg : uint32_t {
    kTemplatesMenuMsgAgent = 70,
    kTemplatesMenuMsgKind = 71,
};
VD_UI_PAYLOAD(kTemplatesMenuMsgAgent, uint32_t)
VD_UI_PAYLOAD(kTemplatesMenuMsgKind, uint32_t)
// The entries' values as the menu tells them.
enum : uint32_t {
    kTemplatesEntryCode = 0,
    kTemplatesEntryLoad = 1,
    kTemplatesEntryManage = 2,
    kTemplatesEntrySave = 3,
};
// Which image list (0 the load and save pair, 1 the code and button cells,
// 2 the manage image) and cell an icon kind draws in a state; -1 none.
struct TemplatesIconCell {
    int32_t list;
    int32_t cell;
};
TemplatesIconCell TemplatesIconCellOf(uint32_t iconKind, uint32_t state);
