// The template manage window (game window "TempltManage"): the stored
// templates of both kinds on two tabbed pages, each with a list and the
// buttons that delete a template, rename it through a small dialog, enter a
// folder and reload; the outcomes go to the chat.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Templates/TemplatesApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace templates_manage {

// Three controls nest here: the window holds a tab control with one page for each kind, a page
// holds a list and its buttons, and a page opens a rename box on demand. Pages keep no copy of the
// selection but ask the list whenever they need it. The box knows only its template's id; for the
// folder and the kind it notifies the page, which answers through the out pointer before the call
// returns. Closing travels the other way: a page notifies its parent, the tab control passes that
// on, and the window destroys itself.
constexpr uint32_t kTabsStyle = 128, kButtonStyle = 0x20100, kListStyle = 0, kBoxStyle = 48;
constexpr uint32_t kBoxButtonStyle = 0x20300, kBoxEditStyle = 0x20300 | kCtlStyleFocusable, kBoxLabelStyle = 0x300;
constexpr uint32_t kBoxDialogFlags = 65;
constexpr uint32_t kTextSkillsTab = 54206, kTextEquipTab = 54205;
constexpr uint32_t kTextClose = 40, kTextDelete = 54202, kTextOpenFolder = 59775, kTextUp = 27, kTextReload = 59046;
constexpr uint32_t kTextRename = 63266, kTextCancel = 24, kTextNewName = 63267, kTextRenameTitle = 63268;
constexpr uint32_t kTextDeleted = 54102, kTextNotDeletable = 54100, kTextNotDeleted = 54101;
constexpr uint32_t kTextRenamed = 63269, kTextNotRenamed = 63270;
constexpr uint32_t kChatChannel = 10;
constexpr float kButtonMinWidth = 100, kGap = 4;
constexpr int32_t kMinWidth = 370, kMinHeight = 200;

// The page's and the dialog's questions to the page (notifications).
enum : uint32_t {
    // The page writes at most kTemplatesPathChars characters; the other half of the buffer is room
    // for the typed name, which Rename appends to the folder.
    kBoxAskFolder = 6,  // out: char16_t[2 * kTemplatesPathChars]
    kBoxAskKind = 7,    // out: uint32_t
};
constexpr uint32_t kPageClose = kTemplatesPageClose, kPageDelete = kTemplatesPageDelete;
constexpr uint32_t kPageFolder = kTemplatesPageFolder, kPageReload = kTemplatesPageReload;
constexpr uint32_t kPageRename = kTemplatesPageRename, kPageList = kTemplatesPageList, kPageBox = kTemplatesPageRenameBox;
constexpr uint32_t kBoxCancel = kTemplatesRenameCancel, kBoxRename = kTemplatesRenameOk;
constexpr uint32_t kBoxEdit = kTemplatesRenameEdit, kBoxLabel = kTemplatesRenameLabel;

// The callers pass the kind's name as parameter 10, the template's name before the action as 8
// and, after a successful rename, the new name as 9.
void Chat(uint32_t text, TextParams params) {
    const ChCliChatTextMsg chat{kChatChannel, TextEncodeIdParams(text, params)};
    FrPostUi<UI_MSG_CHAT_TEXT>(&chat);
}

// Places buttons of at least 100 units from the right along the bottom.
float ButtonsFromRight(std::initializer_list<HFrame> buttons, float right, float width) {
    float tallest = 0;
    for (const HFrame b : buttons) {
        const FrSize s = GmCtlMeasuredIn(b, width);
        const float w = std::max(kButtonMinWidth, s.w);
        // Each button ends where the one before it begins, with no gap. From a right edge of 400,
        // buttons measured at 80 and 130 wide go to x 300 with a width of 100 and to x 170 with a
        // width of 130.
        GmCtlPut(b, right - w, 0, w, s.h);
        right -= w;
        tallest = std::max(tallest, s.h);
    }
    // The callers put the rest of their content above this height.
    return tallest;
}

// A child of the page that lives until Cancel, Rename or the opening of another box. It keeps the
// id it was created with, so a selection changed in the meantime does not alter which template is
// renamed.
class TemplatesRenameBox final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "TemplatesRenameBox";
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // Here the creation value is the id itself and not an address. Without one the id is 0,
        // and Rename then does nothing.
        m_template = word ? uint32_t(*word) : 0;
    }
    void OnInitialize() {
        FrPushProc(frame, UiCtlDlgProc, kBoxDialogFlags);
        const char16_t *name = m_template ? AcctCliTemplateGetName(m_template) : nullptr;
        FrSetNonclientText(frame, TextEncodeIdParams(kTextRenameTitle, {{7, name ? name : u""}}));
        FrCreate(frame, kBoxButtonStyle, kBoxCancel, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextCancel)),
                 nullptr);
        // Starts disabled because the edit is still empty; OnNotifyChild enables it as soon as
        // there is text.
        if (const HFrame rename = FrCreate(frame, kBoxButtonStyle, kBoxRename, UiCtlBtnProc,
                                           reinterpret_cast<uintptr_t>(TextEncodeId(kTextRename)), nullptr))
            FrEnable(rename, 0);
        FrCreate(frame, kBoxLabelStyle, kBoxLabel, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextNewName)),
                 nullptr);
        if (const HFrame edit = FrCreate(frame, kBoxEditStyle, kBoxEdit, UiCtlEditProc, 0, nullptr)) {
            // The same count as the buffer into which Rename reads the typed text.
            CtlMsg74Set(edit, kTemplatesPathChars);
            FrSetFocus(edit);
        }
    }
    // The code test at the top serves the edit as well: its notice with this code is taken as the
    // moment to look at the text again.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCtlNotifyClicked)
            return;
        if (n.childId == kBoxCancel) {
            FrDestroy(frame);
        } else if (n.childId == kBoxEdit) {
            FrEnable(Child(kBoxRename), CtlEditGetLength(Child(kBoxEdit)) ? 1 : 0);
        } else if (n.childId == kBoxRename && FrIsEnabled(Child(kBoxRename))) {
            // Has to run before the box is destroyed, since it reads the edit and asks the page
            // through this frame. The box closes whether or not the rename succeeded; the outcome
            // is told in the chat.
            Rename();
            FrDestroy(frame);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        const float buttons = ButtonsFromRight({Child(kBoxCancel), Child(kBoxRename)}, w, w);
        const FrSize ls = GmCtlMeasuredIn(Child(kBoxLabel), w), es = GmCtlMeasuredIn(Child(kBoxEdit), w);
        // The row of label and edit sits at the top but never reaches down into the buttons. With
        // buttons 24 high and a row of 20, a height of 80 gives max(28, 60) = 60, while a height
        // of 40 gives max(28, 20) = 28, and the row then runs past the top edge.
        const float row = std::max(ls.h, es.h), bottom = std::max(buttons + kGap, h - row);
        // The lower of the two is centred in the row: a label of 14 in a row of 20 is raised by 3.
        GmCtlPut(Child(kBoxLabel), 0, bottom + (row - ls.h) / 2, ls.w, ls.h);
        // The edit takes the width the label leaves, and at least 1 if the label fills the box.
        GmCtlPut(Child(kBoxEdit), ls.w + kGap, bottom + (row - es.h) / 2, std::max(w - ls.w - kGap, 1.0f), es.h);
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    // Builds the full new name from the page's folder and the typed text, has the store rename the
    // template and reports the result. An empty text or an id of 0 returns without a chat line.
    void Rename() {
        char16_t typed[kTemplatesPathChars] = {};
        CtlEditGetText(Child(kBoxEdit), typed, kTemplatesPathChars);
        if (!typed[0] || !m_template)
            return;
        // The page's folder and the typed name together; what the store
        // cannot hold it reports, never cut here.
        char16_t name[2 * kTemplatesPathChars] = {};
        // The buffer starts zeroed, so if the question goes unanswered the folder is empty and the
        // typed name stands alone.
        FrNotifyParent(frame, kBoxAskFolder, 0, name);
        // Both parts come from buffers of kTemplatesPathChars, so the double-sized buffer holds
        // the two together.
        StrAppendW(name, typed, 2 * kTemplatesPathChars);
        // Copied before the rename, because the chat line needs the old name after the store may
        // have replaced it.
        char16_t old[kTemplatesPathChars] = {};
        if (const char16_t *current = AcctCliTemplateGetName(m_template))
            StrCopyW(old, current, kTemplatesPathChars);
        uint32_t result = kAcctTemplateSuccess;
        AcctCliTemplateRename(m_template, name, &result);
        uint32_t kind = kTemplateKindNone;
        FrNotifyParent(frame, kBoxAskKind, 0, &kind);
        // Without an answer kind is still kTemplateKindNone; the limit brings it down to
        // kTemplateKindEquip, so that TemplatesKindName gets one of the two real kinds.
        const TextString kindName = TemplatesKindName(0, std::min<uint32_t>(kind, kTemplateKindEquip));
        // The new name in the success line includes the folder in front of it, as it was handed to
        // the store.
        if (result == kAcctTemplateSuccess)
            Chat(kTextRenamed, {{10, kindName}, {8, old}, {9, name}});
        else
            Chat(kTextNotRenamed, {{10, kindName}, {8, old}});
    }

    uint32_t m_template = 0;
};

uintptr_t TemplatesRenameBoxProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<TemplatesRenameBox, TemplatesRenameBoxProc>(msg, value, out);
}

// The same class serves both tabs; the kind given at creation is the only difference. Delete and
// the folder button take turns in one slot, depending on whether a template or a folder is
// selected.
class TemplatesManagePage final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "TemplatesManagePage";
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        ASSERTMSG(word && *word <= kTemplateKindEquip, "TemplatesManagePage: a kind above 1");
        // A missing or excessive kind becomes kTemplateKindSkill, so the list and the chat texts
        // have a real kind to work with.
        m_kind = word && *word <= kTemplateKindEquip ? uint32_t(*word) : kTemplateKindSkill;
    }
    // Sets the buttons for the time before any selection: Delete and Rename disabled, the folder
    // button hidden. UpdateButtons takes over with the first notice from the list.
    void OnInitialize() {
        Button(kPageClose, kTextClose);
        FrEnable(Button(kPageDelete, kTextDelete), 0);
        FrShow(Button(kPageFolder, kTextOpenFolder), 0);
        Button(kPageReload, kTextReload);
        FrEnable(Button(kPageRename, kTextRename), 0);
        if (const HFrame list = FrCreate(frame, kListStyle, kPageList, TemplatesListProc, 0, nullptr))
            FrSendMsg(list, kTemplatesListMsgKind, m_kind, nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kPageClose:
            // The page does not close anything itself. It notifies its parent, the tab control,
            // and TemplatesManage acts on what arrives from there.
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kCtlNotifyClicked, 0, nullptr);
            break;
        case kPageDelete:
            if (n.code == kCtlNotifyClicked)
                Delete();
            break;
        case kPageFolder:
            if (n.code == kCtlNotifyClicked) {
                FrSendMsg(List(), kTemplatesListMsgOpen, 0, nullptr);
                // The folder just opened can bring a different selection, so the buttons are
                // worked out again after the message.
                UpdateButtons();
            }
            break;
        case kPageReload:
            if (n.code == kCtlNotifyClicked)
                FrSendMsg(List(), kTemplatesListMsgReload, 0, nullptr);
            break;
        case kPageRename:
            if (n.code == kCtlNotifyClicked)
                OpenRename();
            break;
        case kPageList:
            // The list's opened notice has no effect on this page.
            if (n.code == kTemplatesListNotifyLeft || n.code == kTemplatesListNotifySelected)
                UpdateButtons();
            break;
        case kPageBox:
            // The code alone decides the type behind n.out: a character buffer for the folder, a
            // uint32_t for the kind. A sender that mixes the two up has the wrong amount of memory
            // written.
            if (n.code == kBoxAskFolder && n.out) {
                // Zeroed first, so that the box receives an empty folder if the list writes
                // nothing.
                char16_t path[kTemplatesPathChars] = {};
                FrSendMsg(List(), kTemplatesListMsgPath, 0, path);
                StrCopyW(static_cast<char16_t *>(n.out), path, kTemplatesPathChars);
            } else if (n.code == kBoxAskKind && n.out) {
                *static_cast<uint32_t *>(n.out) = m_kind;
            }
            break;
        default:
            break;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        const HFrame shown = FrIsVisible(Child(kPageDelete)) ? Child(kPageDelete) : Child(kPageFolder);
        // From the right come Close, then whichever of Delete and the folder button is visible,
        // then Rename.
        const float buttons = ButtonsFromRight({Child(kPageClose), shown, Child(kPageRename)}, w, w);
        // The hidden button is parked in the left corner, in the same place as Reload. This works
        // only while it stays hidden, so a swap of the two must be followed by a new layout.
        const HFrame hidden = shown == Child(kPageDelete) ? Child(kPageFolder) : Child(kPageDelete);
        const FrSize rs = GmCtlMeasuredIn(Child(kPageReload), w);
        GmCtlPut(Child(kPageReload), 0, 0, std::max(kButtonMinWidth, rs.w), rs.h);
        const FrSize hs = GmCtlMeasuredIn(hidden, w);
        GmCtlPut(hidden, 0, 0, std::max(kButtonMinWidth, hs.w), hs.h);
        // With buttons 24 high the list starts at 28 and takes the height above that, at least 1.
        const float top = std::max(buttons, rs.h) + kGap;
        GmCtlPut(List(), 0, top, w, std::max(h - top, 1.0f));
        if (const HFrame box = Child(kPageBox)) {
            const FrSize bs = GmCtlMeasuredIn(box, w);
            // At least 300 by 80, but never larger than the page, since the page's size is applied
            // last. A box measured at 250 in a page 370 wide becomes 300 and stands at x 35; in a
            // page 280 wide it becomes 280 and stands at x 0.
            const float bw = std::min(std::max(bs.w, 300.0f), w), bh = std::min(std::max(bs.h, 80.0f), h);
            GmCtlPut(box, (w - bw) / 2, (h - bh) / 2, bw, bh);
        }
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    HFrame List() const { return Child(kPageList); }
    HFrame Button(uint32_t id, uint32_t text) {
        return FrCreate(frame, kButtonStyle, int32_t(id), UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)),
                        nullptr);
    }
    TemplatesListSelection Selection() const {
        // If the list fills nothing in, this reads as a template with id 0, for which Delete is
        // disabled and OpenRename does nothing.
        TemplatesListSelection s{0, 1};
        FrSendMsg(List(), kTemplatesListMsgSelection, 0, &s);
        return s;
    }
    // Shows the one of Delete and the folder button that suits the selection. The folder button
    // reads open for a nonzero id and up for 0.
    void UpdateButtons() {
        const TemplatesListSelection s = Selection();
        const HFrame del = Child(kPageDelete), folder = Child(kPageFolder);
        if (!s.isTemplate) {
            CtlBtnSetText(folder, TextEncodeId(s.id ? kTextOpenFolder : kTextUp));
            FrShow(folder, 1);
            FrShow(del, 0);
        } else {
            FrShow(folder, 0);
            FrShow(del, 1);
            FrEnable(del, s.id ? 1 : 0);
        }
        FrEnable(Child(kPageRename), s.isTemplate ? 1 : 0);
        // Required after a swap: OnArranged parked the button that was hidden over Reload, and it
        // has to move into its slot now that it is shown.
        FrInvalidateSize(frame);
    }
    // Deletes the selected template at once, without a question to the player, and tells the
    // outcome in the chat.
    void Delete() {
        const TemplatesListSelection s = Selection();
        if (!s.isTemplate || !s.id)
            return;
        // Name and kind are fetched before the deletion, because afterwards the id may no longer
        // lead to them.
        char16_t name[kTemplatesPathChars] = {};
        if (const char16_t *current = AcctCliTemplateGetName(s.id))
            StrCopyW(name, current, kTemplatesPathChars);
        // Every stored template is a file of the user's folder (origin 0).
        const int32_t kind = AcctCliTemplateGetKind(s.id);
        uint32_t result = kAcctTemplateSuccess;
        AcctCliTemplateDelete(s.id, &result);
        // A file problem has a text of its own; any other failure shares the general one.
        const uint32_t text = result == kAcctTemplateSuccess      ? kTextDeleted
                              : result == kAcctTemplateFileProblem ? kTextNotDeletable
                                                                   : kTextNotDeleted;
        // A kind outside the known range, such as -1, is replaced by the page's own, so the chat
        // line still names a kind.
        const uint32_t kindWord = kind >= 0 && kind <= int32_t(kTemplateKindEquip) ? uint32_t(kind) : m_kind;
        Chat(text, {{10, TemplatesKindName(0, kindWord)}, {8, name}});
    }
    void OpenRename() {
        const TemplatesListSelection s = Selection();
        if (!s.isTemplate || !s.id)
            return;
        // An earlier box is destroyed first: it carries the same child id, and Child(kPageBox) is
        // meant to find just one.
        if (const HFrame old = Child(kPageBox))
            FrDestroy(old);
        FrCreate(frame, kBoxStyle, kPageBox, TemplatesRenameBoxProc, s.id, nullptr);
        // The new box gets its centred place from OnArranged, so a layout has to follow.
        FrInvalidateSize(frame);
    }

    uint32_t m_kind = kTemplateKindSkill;
};

class TemplatesManage final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "TemplateManageProc";
    // Unlike the page, the window takes the address of a kind, and it may be null. A null address,
    // kTemplateKindSkill and kTemplateKindNone all open on the skills page; only
    // kTemplateKindEquip opens on the other.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *kind = word && *word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        ASSERTMSG(!kind || *kind <= kTemplateKindNone, "TemplatesManage: a kind above 2");
        m_first = kind && *kind == kTemplateKindEquip ? 1 : 0;
    }
    void OnInitialize() {
        const HFrame tabs = FrCreate(frame, kTabsStyle, kTemplatesManageTabs, UiCtlPageProc, 0, nullptr);
        if (!tabs)
            return;
        const CtlPageAdd skills{reinterpret_cast<uintptr_t>(TextEncodeId(kTextSkillsTab)), 0, 0,
                                TemplatesManagePageProc, kTemplateKindSkill};
        const CtlPageAdd equip{reinterpret_cast<uintptr_t>(TextEncodeId(kTextEquipTab)), 0, 1,
                               TemplatesManagePageProc, kTemplateKindEquip};
        CtlPageAddPage(tabs, &skills);
        CtlPageAddPage(tabs, &equip);
        // m_first uses the same 0 and 1 that the two pages were given above, so the numbers have
        // to change together.
        FrSendMsg(tabs, 77, m_first, nullptr);
        const FrSizeInt least{kMinWidth, kMinHeight};
        FrSetMinSize(frame, &least);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kTemplatesManageTabs || n.code != 7)
            return;
        // The pages are not children of this frame, so their Close arrives wrapped: the tab
        // control's own code stands in n.code, and the page's code stands inside the notice.
        if (const auto *notice = reinterpret_cast<const CtlPageNotice *>(n.data);
            notice && notice->code == kCtlNotifyClicked)
            FrDestroy(frame);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        GmCtlPut(FrGetChild(frame, kTemplatesManageTabs), 0, 0, a.clientWidth, a.clientHeight);
    }

private:
    // 0 for the skills page, 1 for the equipment page.
    int32_t m_first = 0;
};

}  // namespace templates_manage

uintptr_t TemplatesManagePageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_manage::TemplatesManagePage, TemplatesManagePageProc>(msg, value, out);
}

uintptr_t TemplatesManageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_manage::TemplatesManage, TemplatesManageProc>(msg, value, out);
}
