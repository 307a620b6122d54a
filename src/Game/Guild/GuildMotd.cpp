// The guild's message of the day: shown read-only with its author line;
// an officer or the leader edits it in place and submits it (Enter) or
// goes back to the current one (Escape). A drop below officer ends the
// editing.
#include "Base/rtl/ExeBase.h"
#include "Client/Guild/GuCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace guild_motd {

// Moves a window between two states, reading and editing, by way of its child controls. No field
// stores the state: it is whether the Cancel button is enabled, set by Mode and read back by
// Editing, so Mode has to run before EditState in each change of state. Button clicks, keys in the
// edit box and a loss of rank lead to Edit, Cancel or Submit, which make the change. Announcements
// refresh the text and its author only while reading. A second window class holds this one and the
// guild history as two panes.
constexpr uint32_t kTextTitle = 580, kTextEdit = 18, kTextSubmit = 23, kTextCancel = 24;
constexpr uint32_t kTextAuthor = 579, kTextAuthorEditing = 578;
constexpr uint32_t kAuthorStyle = 0xC8000;
constexpr uint32_t kBtnStyle = 0x20000, kEditStyle = 0x2E0000;
constexpr uint32_t kEditMaxChars = 74, kEditReadOnly = 75;
constexpr uint32_t kMotdChars = 256;
constexpr uint32_t kRankOfficer = 4;
constexpr uint32_t kNotifyClicked = 6;

class CGuildMotd : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildMotd";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        GuildTitleCreate(frame, kGuildMotdTitle, kTextTitle);
        Button(kGuildMotdBtnEdit, kTextEdit, u"BtnEdit");
        Button(kGuildMotdBtnSubmit, kTextSubmit, u"BtnSubmit");
        Button(kGuildMotdBtnCancel, kTextCancel, u"BtnCancel");
        if (const HFrame edit = FrCreate(frame, kEditStyle, kGuildMotdEdit, GmEditBoxProc, 0, u"EditMessage"))
            FrSendMsg(edit, kEditMaxChars, kMotdChars, nullptr);
        FrCreate(frame, kAuthorStyle, kGuildMotdAuthor, CtlTextProc, 0, u"TxtAuthor");
        GuildBindForm(frame, u"GuildMotd");
        // The buttons have to exist by now, as Mode works on them; EditState then finds Cancel
        // disabled and makes the box read-only.
        Mode(false);
        EditState(Current());
        Author(GuCliGetAnnouncementAuthor());
        FrRegisterMsg(frame, UI_MSG_GUILD_ANNOUNCEMENT);
        FrRegisterMsg(frame, UI_MSG_GUILD_OWN_RANK);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kGuildMotdBtnEdit:
            if (n.code == kNotifyClicked)
                Edit();
            break;
        case kGuildMotdBtnCancel:
            if (n.code == kNotifyClicked)
                Cancel();
            break;
        case kGuildMotdBtnSubmit:
            if (n.code == kNotifyClicked)
                Submit();
            break;
        case kGuildMotdEdit:
            // Enter and Escape act as the buttons would, and only while they
            // could be pressed.
            if (n.code == kCtlEditNotifyEnter && Editing())
                Submit();
            else if (n.code == kCtlEditNotifyEscape && Editing())
                Cancel();
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_GUILD_OWN_RANK) {
            const uintptr_t *words = UiArg<UI_MSG_GUILD_OWN_RANK>(value);
            // Cancel puts the announced text back. The Mode call after it runs for a rise in rank
            // too, so going from 3 to 4 shows the buttons with just Edit enabled.
            if (words && words[0] < kRankOfficer && Editing())
                Cancel();
            Mode(Editing());
        } else if (msg->id == UI_MSG_GUILD_ANNOUNCEMENT) {
            const uintptr_t *words = UiArg<UI_MSG_GUILD_ANNOUNCEMENT>(value);
            // An announcement that comes in during editing is passed over, so it can't replace
            // what is being typed; Cancel fetches the current text again.
            if (words && !Editing()) {
                const auto *text = reinterpret_cast<const char16_t *>(words[0]);
                EditState(text ? text : u"");
                Author(reinterpret_cast<const char16_t *>(words[1]));
            }
        }
        return false;
    }

private:
    void Button(uint32_t id, uint32_t caption, const char16_t *name) {
        FrCreate(frame, kBtnStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(caption)), name);
    }
    static const char16_t *Current() {
        const char16_t *text = GuCliGetAnnouncement();
        return text ? text : u"";
    }
    bool Editing() const {
        const HFrame cancel = FrGetChild(frame, kGuildMotdBtnCancel);
        return cancel && FrIsEnabled(cancel);
    }
    // A rank below officer hides and disables the buttons whatever the argument, so Mode(true)
    // then leaves Editing false. At rank 4 with editing true, Edit is disabled while Submit and
    // Cancel are enabled.
    void Mode(bool editing) {
        const bool shown = GuCliGetOwnRank() >= kRankOfficer;
        for (uint32_t id : {kGuildMotdBtnEdit, kGuildMotdBtnSubmit, kGuildMotdBtnCancel}) {
            if (const HFrame b = FrGetChild(frame, id)) {
                FrShow(b, shown);
                FrEnable(b, shown && (id == kGuildMotdBtnEdit ? !editing : editing));
            }
        }
    }
    // A null text leaves the box's content alone and just brings its read-only state in line with
    // Editing; an empty string clears it. Focus goes to the box only when it is editable.
    void EditState(const char16_t *text) {
        const HFrame edit = FrGetChild(frame, kGuildMotdEdit);
        if (!edit)
            return;
        if (text)
            CtlEditSetText(edit, text);
        const bool editing = Editing();
        FrSendMsg(edit, kEditReadOnly, editing ? 0 : 1, nullptr);
        if (editing)
            FrSetFocus(edit);
    }
    void Author(const char16_t *author) {
        const HFrame line = FrGetChild(frame, kGuildMotdAuthor);
        if (!line)
            return;
        if (author && author[0])
            CtlTextSetText(line, TextEncodeIdParams(kTextAuthor, {{7, author}}));
        else
            CtlTextSetPlainText(line, u"");
    }
    void Edit() {
        Mode(true);
        EditState(Current());
        if (const HFrame line = FrGetChild(frame, kGuildMotdAuthor))
            CtlTextSetText(line, TextEncodeId(kTextAuthorEditing));
    }
    void Cancel() {
        Mode(false);
        EditState(Current());
        Author(GuCliGetAnnouncementAuthor());
        FrSetFocus(0);
    }
    void Submit() {
        // Room for 256 characters and the terminator. Zeroed, so that without an edit box the
        // message sent is an empty one.
        char16_t text[kMotdChars + 1] = {};
        if (const HFrame edit = FrGetChild(frame, kGuildMotdEdit))
            CtlEditGetText(edit, text, kMotdChars + 1);
        // Id 0: no request of the window's waits on it; the server's answer
        // is the new message's own announcement.
        GuCliRequestSetAnnouncement(text, 0);
        Mode(false);
        // Null keeps the submitted text on show, with the player's own name as author, until the
        // announcement arrives; Mode(false) has run, so that announcement is let through. An empty
        // message gets no author.
        EditState(nullptr);
        Author(text[0] ? GuCliGetPlayerName() : nullptr);
        FrSetFocus(0);
    }
};

// The panes have child ids 0 and 1, and each gets the panel proc pushed over its own if its frame
// could be made.
class CGuildStatus : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildStatus";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        if (const HFrame motd = FrCreate(frame, 0, 0, GuildMotdProc, 0, u"MOTD"))
            FrPushProc(motd, UiCtlPanelProc, 0);
        if (const HFrame history = FrCreate(frame, 0, 1, GuildHistoryProc, 0, u"History"))
            FrPushProc(history, UiCtlPanelProc, 0);
        GuildBindForm(frame, u"GuildStatus");
    }
};

}  // namespace guild_motd

uintptr_t GuildMotdProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_motd::CGuildMotd>::Proc(msg, value, out);
}

uintptr_t GuildStatusProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_motd::CGuildStatus>::Proc(msg, value, out);
}
