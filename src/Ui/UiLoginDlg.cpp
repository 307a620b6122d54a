// The login dialogs: the login control host (one page holding the legacy
// login control), the login dialog, the re-authentication dialog and the
// secondary authentication dialog. Each login runs the same way: read the
// fields, disable the dialog, show the network cancel dialog, listen to the
// network client's notifications until the login's record arrives, then
// either hand the record on or show why it failed and let the player try
// again.
#include <cstring>

#include "App/InApi.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Base/os/Path.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Client/Chat/CtApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Sound/SndApi.h"
#include "Net/gc/GcApi.h"
#include "Text/GmNameApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiLoginApi.h"

namespace {
namespace ui_login_dlg {

// The remember preference is read with PrefGetFlag and the other two with PrefGetString, so the
// numbers 45, 0 and 2 index different tables.
constexpr uint32_t kPrefRemember = 45, kPrefEmail = 0, kPrefSecurity = 2;
constexpr uint32_t kGcKindLogin = 1;  // the login requests GcCancel ends
// These are notice codes in both directions: children send them to a dialog, and the dialogs send
// them on to their own parent. From the re-authentication dialog kClicked means the login
// succeeded and kDeclined that the player cancelled.
constexpr uint32_t kClicked = 6, kDeclined = 7;
constexpr uint32_t kStyleLoginButton = 0x224002, kStyleCancelButton = 0x222000, kButtonFont = 1;
// Result 3039 is shown to the player as 247, while the login dialog's log line still prints 3039.
constexpr uint32_t kResultCancelled = 1, kResultLoggedOut = 8, kResultShownAs247 = 3039, kResult247 = 247;
constexpr uint32_t kResultNotice = 11;
constexpr uint32_t kKindLogin = 14;  // the result messages of a login


// The result message's view of a login record.
UiResultRecord ResultOf(const GcLoginRecord &record, uint32_t result) {
    // detail points at the record's own account name and is no copy, so the record must outlive
    // the returned view. An empty name becomes null.
    UiResultRecord r{};
    // The result comes in as its own argument so that a caller can show a number other than the
    // record's: 3039 arrives here as 247 with the other details unchanged.
    r.result = result;
    r.detail = record.accountName[0] ? record.accountName : nullptr;
    r.serverAddress = record.address;
    r.region = record.region;
    // Only the low 16 bits are kept and read as signed, so 0xFFFF becomes -1. The same is done to
    // the fourth detail, but not to the two between them.
    r.diag0 = int16_t(record.portalDetail[0]);
    r.diag1 = record.portalDetail[1];
    r.diag2 = record.portalDetail[2];
    r.diag3 = int16_t(record.portalDetail[3]);
    r.restrictMinutes = record.extraA;
    r.restrictReason = record.extraB;
    return r;
}

// The login record of a posted notification 14, copied out (the event
// queue keeps it unaligned); false when the notification is another or short.
bool LoginRecordOf(const FrPostedMsg &p, GcLoginRecord *out) {
    // A payload longer than the record is accepted and its tail ignored; a shorter one is refused
    // before anything is copied, so out is untouched when the answer is false.
    if (p.code != kGcNotifyLogin || p.size < sizeof *out || !p.data)
        return false;
    memcpy(out, p.data, sizeof *out);
    return true;
}
// The word of a posted notification, false when it is short.
bool WordOf(const FrPostedMsg &p, uint32_t *out) {
    // The notification's code is not looked at here, so the caller must test it first. A payload
    // of 3 bytes is refused; one of 8 gives its first four.
    if (p.size < sizeof(uint32_t) || !p.data)
        return false;
    memcpy(out, p.data, sizeof *out);
    return true;
}

// The encoded text travels as the creation word. The font is set only when the frame came into
// being, and 0 is returned when it did not.
HFrame Button(HFrame parent, uint32_t style, uint32_t id, uint32_t text, const char16_t *name) {
    const HFrame b = FrCreate(parent, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    if (b)
        FrSetFont(b, kButtonFont);
    return b;
}
HFrame StaticText(HFrame parent, uint32_t style, uint32_t id, uint32_t text, const char16_t *name) {
    return FrCreate(parent, style, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
}
// A missing child is no error, so callers can take down the wait dialog or a message without
// tracking whether it is up.
void Destroy(HFrame parent, uint32_t id) {
    if (const HFrame c = FrGetChild(parent, int32_t(id)))
        FrDestroy(c);
}
// Declared ahead because both login dialogs call it on success, while its body stands after them.
void ResetChapterMasks();

void Wipe(UiLoginValues &v) {
    memset(v.password, 0, sizeof v.password);
}

// ---------------------------------------------------------------------------
// The login control host
// ---------------------------------------------------------------------------
constexpr uint32_t kPageStyle = 0x22300, kPageTab = 89218;
// The page control's codes have the same values as kClicked and kDeclined but a different sense: 6
// says which page was chosen, 7 wraps a notice that came from a page.
enum : uint32_t { kPageChosen = 6, kPageNotified = 7 };

// A relay between a dialog and the login page: the login messages go down to the current page, the
// page's notices go up to the dialog. It keeps no field contents itself, so every answer comes
// from the page.
class CtlLogin : public CUiCtl {
public:
    static constexpr const char *kProcName = "CtlLogin";

    void OnCreate(uintptr_t word) override {
        // The creation word is the address of a word that itself holds the address of the
        // defaults, hence the two steps. The pointer is only stored here; OnInitialize uses it and
        // then drops it.
        m_defaults = reinterpret_cast<const UiLoginDefaults *>(*reinterpret_cast<const uintptr_t *>(word));
    }
    void OnInitialize() {
        // The page control is child 0, the id by which the other methods look it up. When it
        // cannot be created the host stays empty, and those methods have to cope with its absence.
        const HFrame pages = FrCreate(frame, kPageStyle, 0, UiCtlPageProc, 0, u"CtlPage");
        if (!pages)
            return;
        // The page is given what FrTestStyle answers for the host's own kUiLoginHostStyles bits,
        // so a dialog steers the login page through the style it creates the host with.
        const CtlPageAdd add{reinterpret_cast<uintptr_t>(TextEncodeId(kPageTab)),
                             FrTestStyle(frame, kUiLoginHostStyles), 0, ActCtlLoginLegacyProc,
                             reinterpret_cast<uintptr_t>(m_defaults)};
        CtlPageAddPage(pages, &add);
        m_defaults = nullptr;  // the creator's record lives for the creation only
    }
    // The page control fills the whole client area from the origin, so the host adds no margin.
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame pages = FrGetChild(frame, 0)) {
            const FrPoint at{0.0f, 0.0f};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(pages, &at, &size);
        }
    }
    // The host has no size of its own: the page control's measure is the answer. Without a page
    // control the desired size is left as the caller set it.
    void OnMeasure(const FrMeasureRecord &m) override {
        const HFrame pages = FrGetChild(frame, 0);
        if (!pages || !m.desired)
            return;
        const FrSize available{m.width, m.height};
        FrMeasure(m.desired, pages, &available);
    }
    // The control beneath enables its fields by its own rules.
    void OnEnableChanged(uintptr_t enable) override {
        if (const HFrame control = Current())
            FrEnable(control, enable ? 1 : 0);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != 0)
            return;
        if (n.code == kPageChosen) {
            // The notice carries which page was chosen, and message 74 turns that into a frame. If
            // it finds none, page stays 0 and the dialog is told nothing.
            HFrame page = 0;
            FrSendMsg(n.sender, 74, n.data, &page);
            if (!page)
                return;
            // The password is cleared before the page is asked whether it is filled; in the other
            // order the dialog could enable its login button for a password that is gone.
            FrSendMsg(page, kUiLoginMsgClearPassword, 0, nullptr);
            uint32_t filled = 0;
            FrSendMsg(page, kUiLoginMsgFilled, 0, &filled);
            FrNotifyParent(frame, kClicked, filled, nullptr);
        } else if (n.code == kPageNotified) {
            // Inner codes up to 5 stay inside the host. Higher ones pass with code and data
            // unchanged, so an inner 6 reaches the dialog as kClicked.
            const auto *inner = reinterpret_cast<const CtlPageNotice *>(n.data);
            if (inner && inner->code > 5)
                FrNotifyParent(frame, inner->code, inner->data, nullptr);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        // Both ends of the range belong to it, so message ids between Read and Suffix must stay
        // login messages. The message counts as handled even with no current page, and out is then
        // not written: callers must set their answer variable beforehand.
        if (msg->id < kUiLoginMsgRead || msg->id > kUiLoginMsgSuffix)
            return false;
        if (const HFrame control = Current())
            FrSendMsg(control, msg->id, value, out);
        return true;
    }

    // The frame of the page control's current page.
    HFrame Current() const {
        const HFrame pages = FrGetChild(frame, 0);
        if (!pages)
            return 0;
        // Starting at -1 means an unanswered query counts as no page, and the result is then 0.
        // Index 0 is a valid page.
        int32_t current = -1;
        FrSendMsg(pages, 73, 0, &current);
        HFrame page = 0;
        if (current >= 0)
            FrSendMsg(pages, 74, uintptr_t(current), &page);
        return page;
    }

private:
    const UiLoginDefaults *m_defaults = nullptr;
};

// ---------------------------------------------------------------------------
// The login dialog
// ---------------------------------------------------------------------------
constexpr uint32_t kTextLogin = 173, kTextTerritory = 47364, kTextCreate = 174, kTextForgot = 177;
constexpr uint32_t kTextNetDiag = 82770, kTextNotEmail = 1276;
constexpr uint32_t kLinkFirst = 0xFFFFEAB8, kLinkSecond = 0xFFFFF5DF;
constexpr uint32_t kSupportLink = 13, kForgotUrl = 11;
constexpr float kTerritoryListHeight = 100.0f;
constexpr uint32_t kEmailFlags = kGmEmailNoDot | kGmEmailBackslash;
constexpr float kMessageSize = 500.0f;
constexpr uint32_t kDiagFadeMs = 100;

// The territory list: territory, item text, the control's suffix choice.
struct TerritoryRow {
    int32_t territory;
    uint32_t text;
    uint32_t choice;
};
// The order matters: the list is filled in it, ApplyTerritory hands the list a row index, and row
// 0 is the fallback when no territory matches.
constexpr TerritoryRow kTerritories[] = {{7, 47369, 0}, {5, 47368, 1}, {6, 47759, 2}};

constexpr UiLoginServices kNoServices = {};
// Never null: until services are set, and again after they are taken away, it points at the empty
// table. Single entries may still be null, so each is tested before its call.
const UiLoginServices *g_services = &kNoServices;

// One login runs from Start, which locks the dialog and sends the request, through OnPosted to
// OnLogin, which either reports success to the parent or leads back to Retry. The dialog never
// closes itself; that is left to the parent.
class ActDlgLogin : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActDlgLogin";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        // 1. The defaults: the remembered names, replaced by the options.
        const bool remembered = PrefGetFlag(kPrefRemember) != 0;
        // The record lives on this stack frame, which is enough because the host lets go of the
        // pointer once its page is added. An option that is present but empty does not replace a
        // remembered name.
        UiLoginDefaults defaults{remembered ? PrefGetString(kPrefEmail) : nullptr,
                                 remembered ? PrefGetString(kPrefSecurity) : nullptr};
        if (const char16_t *email = ParamGetString(kParamEmail); email && email[0])
            defaults.account = email;
        if (const char16_t *character = ParamGetString(kParamCharacter); character && character[0])
            defaults.securityName = character;
        if (const HFrame host = FrCreate(frame, 0, kUiLoginDlgChildControl, CtlLoginProc,
                                         reinterpret_cast<uintptr_t>(&defaults), u"CtlLogin"))
            FrSetOrder(host, -1);
        // 2. The login button and the territory choice.
        Button(frame, kStyleLoginButton, kUiLoginDlgChildLogin, kTextLogin, u"BtnLogin");
        if (const HFrame t = StaticText(frame, 0, kUiLoginDlgChildTerritoryText, kTextTerritory, u"TxtTerritory"))
            FrSetOrder(t, 1);
        if (const HFrame list = FrCreate(frame, 0, kUiLoginDlgChildTerritoryList, UiCtlDropListProc, 0, u"DrpTerritory")) {
            FrSetOrder(list, 1);
            // Each item carries the suffix choice as its value; OnNotifyChild reads it back when
            // the player picks a row.
            for (const TerritoryRow &row : kTerritories)
                CtlDropListAddItem(list, TextEncodeId(row.text), row.choice);
            CtlDropListSetMaxHeight(list, kTerritoryListHeight);
        }
        // 3.
        ApplyTerritory();
        // 4. The links.
        Link(kUiLoginDlgChildCreate, kTextCreate, u"BtnCreate");
        Link(kUiLoginDlgChildForgot, kTextForgot, u"BtnForgot");
        Link(kUiLoginDlgChildNetDiag, kTextNetDiag, u"BtnNetDiag");
        FrCreate(frame, 0, kUiLoginDlgChildSupport, UiCtlUrlProc, kSupportLink, u"UrlSupport");
        // 5.
        m_status = 0;
        // This asks the login control and sets the login button, so both must have been created by
        // now. Defaults that already fill the fields enable the button from the start.
        EnableLoginButton();
        FrSetForm(frame, u"ActDlgLogin");
        // The territory depends on the language, so a language change must run ApplyTerritory
        // again.
        FrRegisterMsg(frame, kFrMsgLanguage);
    }
    void OnDestroy() override {
        // The registration for posted notifications exists only while a login is pending, so it is
        // taken back only then.
        if (m_waiting)
            FrUnregisterMsg(frame, kFrMsgPosted);
    }
    void OnLanguage(const FrLanguageMsg &) override { ApplyTerritory(); }

    void OnShowChanged(uintptr_t shown) override {
        // While the wait dialog is up, showing or hiding changes nothing: the login button is not
        // enabled again and the fields are left alone until the login's record arrives.
        if (FrGetChild(frame, kUiLoginDlgChildWait))
            return;
        if (shown) {
            Control(kUiLoginMsgFocusFirst, 0, nullptr);
            EnableLoginButton();
        } else {
            Control(kUiLoginMsgClearPassword, 0, nullptr);
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kUiLoginDlgChildControl:
            // The data is the login control's answer whether its fields are filled, so the button
            // follows each change of the fields.
            if (n.code == kClicked)
                FrEnable(Child(kUiLoginDlgChildLogin), n.data ? 1 : 0);
            break;
        case kUiLoginDlgChildLogin:
            if (n.code == kClicked && FrIsEnabled(n.sender))
                Start(nullptr);
            break;
        case kUiLoginDlgChildCreate:
            if (n.code == kClicked)
                FrNotifyParent(frame, kUiLoginDlgCreate, 0, nullptr);
            break;
        case kUiLoginDlgChildTerritoryList:
            // The data is the row picked; the suffix message wants the value stored with that row.
            if (n.code == kClicked)
                Control(kUiLoginMsgSuffix, CtlDropListGetItemValue(n.sender, uint32_t(n.data)), nullptr);
            break;
        case kUiLoginDlgChildForgot:
            if (n.code == kClicked)
                UiOpenUrlById(kForgotUrl);
            break;
        case kUiLoginDlgChildNetDiag:
            if (n.code == kClicked)
                RunNetDiag();
            break;
        case kUiLoginDlgChildWait:
            if (n.code == kDeclined) {
                // Cancelling only asks the network client to stop. The wait dialog stays, disabled
                // so that a second press sends nothing, until a login record arrives: result 1
                // then leads to Retry, but a login that ended otherwise in the meantime is handled
                // by its own result.
                GcCancel(kGcKindLogin);
                FrEnable(n.sender, 0);
            }
            break;
        case kUiLoginDlgChildMessage:
            // Both the box for a malformed e-mail address and the login failure message use this
            // child id, so either click unlocks the dialog through Retry.
            if (n.code == kClicked) {
                Destroy(frame, kUiLoginDlgChildMessage);
                Retry();
            }
            break;
        default:
            break;
        }
    }

    void OnPosted(const FrPostedMsg &p) override {
        // Only a login record ends the wait. An account state is kept for the success notice, and
        // a portal value makes the parent start the secondary step while this dialog goes on
        // listening.
        uint32_t word = 0;
        if (p.code == kGcNotifyAccountState && WordOf(p, &word))
            m_status = int32_t(word);
        else if (p.code == kGcNotifyPortalValue && WordOf(p, &word))
            FrNotifyParent(frame, kUiLoginDlgSecondary, word, nullptr);
        else if (GcLoginRecord record; LoginRecordOf(p, &record))
            OnLogin(record);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kUiLoginDlgSubmit:
            // The given password stands in for the typed one; account and security name still come
            // from the fields.
            Start(UiArg<kUiLoginDlgSubmit>(value));
            return true;
        case kUiLoginDlgClear:
            Control(kUiLoginMsgClear, 0, nullptr);
            return true;
        case kUiLoginDlgClearPassword:
            Control(kUiLoginMsgClearPassword, 0, nullptr);
            return true;
        case kUiLoginDlgRead:
            Control(kUiLoginMsgRead, UiWord<kUiLoginMsgRead>(UiArg<kUiLoginDlgRead>(value)), out);
            return true;
        default:
            return false;
        }
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    // The login button asks for both fields.
    void EnableLoginButton() {
        // Zero beforehand, because a missing control leaves the answer unwritten and the button
        // must then be disabled.
        uint32_t filled = 0;
        Control(kUiLoginMsgFilled, 0, &filled);
        FrEnable(Child(kUiLoginDlgChildLogin), filled);
    }
    void Control(uint32_t msg, uintptr_t value, void *out) {
        if (const HFrame host = Child(kUiLoginDlgChildControl))
            FrSendMsg(host, msg, value, out);
    }
    void Link(uint32_t id, uint32_t text, const char16_t *name) {
        const HFrame link = FrCreate(frame, 0, id, CtlTextBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
        if (!link)
            return;
        const uint32_t first = kLinkFirst, second = kLinkSecond;
        CtlMsg75Set(link, reinterpret_cast<uintptr_t>(&first));
        CtlMsg77Set(link, reinterpret_cast<uintptr_t>(&second));
        FrPushProc(link, UiArtMarkerProc, 0);
    }

    // Simplified Chinese always logs in to territory 5; otherwise the
    // announced territory, 7 when it is neither 5 nor 6.
    void ApplyTerritory() {
        int32_t territory = 5;
        if (TextGetLanguage() != kLangChineseSimplified) {
            uint32_t announced = 0;
            // Both other answers, still connecting and unknown, give -1 and so end as 7. An
            // announced 6 stays 6; an announced 3 becomes 7.
            territory = GcGetHelloValue(&announced) == 0 ? int32_t(announced) : -1;
            if (territory != 5 && territory != 6)
                territory = 7;
        }
        // Row 0 is territory 7, so the index is valid even without a match. Territory 5 gives row
        // 1 and territory 6 row 2.
        uint32_t row = 0;
        for (uint32_t i = 0; i < std::size(kTerritories); ++i)
            if (kTerritories[i].territory == territory)
                row = i;
        // The control gets the row's choice while the list below gets the row index. The two are
        // equal for each row now, but a reordered table would separate them.
        Control(kUiLoginMsgSuffix, kTerritories[row].choice, nullptr);
        // Which row is selected follows the announced territory, but whether the list is seen
        // follows the installed one or the language. With installed territory 7 and another
        // language than Simplified Chinese, list and label are hidden and the suffix is still set.
        const int32_t installed = InGetTerritory();
        const uint32_t shown = installed == 5 || installed == 6 || TextGetLanguage() == kLangChineseSimplified;
        if (const HFrame list = Child(kUiLoginDlgChildTerritoryList)) {
            FrSendMsg(list, 81, row, nullptr);
            FrShow(list, shown);
        }
        if (const HFrame text = Child(kUiLoginDlgChildTerritoryText))
            FrShow(text, shown);
    }

    void RunNetDiag() {
        SndStopAll(kDiagFadeMs);
        char16_t folder[kOsMaxPath], report[kOsMaxPath];
        InGetUserFolder(folder, kOsMaxPath);
        OsDirCreate(folder, nullptr);  // an existing folder is no failure
        PathCombine(report, folder, u"NetworkDiag.log", kOsMaxPath);
        // The report path is a buffer of this call, so a service that works on after returning
        // must keep its own copy.
        if (g_services->runNetDiag)
            g_services->runNetDiag(report);
    }

    void Enable(uint32_t enable) {
        FrEnable(frame, enable);
        // The host is enabled or disabled by its own call, which its OnEnableChanged passes on to
        // the login page.
        if (const HFrame host = Child(kUiLoginDlgChildControl))
            FrEnable(host, enable);
    }
    // After a failure the player types again: the password is cleared and
    // the focus on the first empty field.
    void Retry() {
        // Enabling comes first, so the control is already live when it is asked to place the
        // focus, and the password is empty by the time the first empty field is sought.
        Enable(1);
        Control(kUiLoginMsgClearPassword, 0, nullptr);
        Control(kUiLoginMsgFocusFirst, 0, nullptr);
    }

    // The four steps of a login; password replaces the typed one when given.
    void Start(const char16_t *password) {
        UiLoginValues values;
        Control(kUiLoginMsgRead, UiWord<kUiLoginMsgRead>(&values), nullptr);
        // Copied after the fields are read, or the typed password would overwrite it. The limit
        // leaves room for kUiLoginPasswordUsed characters and the terminator.
        if (password)
            StrCopyW(values.password, password, kUiLoginPasswordUsed + 1);
        // Locked before the address is checked, so the error box also stands over a disabled
        // dialog; its click then unlocks through the same Retry as a failed login.
        Enable(0);
        char16_t checked[kUiLoginAccountChars];
        // Anything but 0 is a refusal, and the attempt ends before a wait dialog, a registration
        // or a request exists. The checked text is what the error box quotes.
        if (GmEmailValidate(checked, values.account, kUiLoginAccountChars, kEmailFlags) != 0) {
            Wipe(values);
            const HFrame box = UiMsgDlgCreate(frame, kUiLoginDlgChildMessage,
                                              TextEncodeIdParams(kTextNotEmail, {{7, checked}}), 0, 1);
            if (box) {
                const FrPoint at{0.0f, 0.0f};
                const FrSize size{kMessageSize, kMessageSize};
                FrSetRect(box, &at, &size);
            }
            return;
        }
        FrCreate(frame, 0, kUiLoginDlgChildWait, DlgNetCancelProc, 0, nullptr);
        // Listening begins before the request goes out, so its answer cannot be missed. The flag
        // keeps a second Start from registering twice.
        if (!m_waiting) {
            FrRegisterMsg(frame, kFrMsgPosted);
            m_waiting = true;
        }
        if (g_services->resetFriends)
            g_services->resetFriends();
        const char16_t *character = ParamGetString(kParamCharacter);
        // Without a character option this request passes an empty name, where the
        // re-authentication dialog passes null.
        GcPortalLogin(values.account, values.password, character ? character : u"", values.securityName);
        Wipe(values);
    }

    void OnLogin(const GcLoginRecord &record) {
        // The wait is undone before the result is looked at, so each outcome below starts from the
        // same state and Start can register afresh. The flag must drop with the registration, or
        // OnDestroy would take it back a second time.
        Destroy(frame, kUiLoginDlgChildWait);
        FrUnregisterMsg(frame, kFrMsgPosted);
        m_waiting = false;
        LogPrintf(1, "OnAccountLogin err=%u", record.result);
        switch (record.result) {
        case 0: {
            // The flag is read anew, not kept from the dialog's creation. When it is off, both
            // names are overwritten with empty text, so names remembered earlier do not come back.
            const bool remember = PrefGetFlag(kPrefRemember) != 0;
            PrefSetString(kPrefEmail, remember ? record.accountName : u"");
            PrefSetString(kPrefSecurity, remember ? record.extra : u"");
            ResetChapterMasks();
            // The notice points at this local, which in turn points at the record copied in
            // OnPosted; the parent must copy what it wants to keep before it returns.
            const UiLoginSucceeded done{&record, m_status};
            FrNotifyParent(frame, kUiLoginDlgDone, reinterpret_cast<uintptr_t>(&done), nullptr);
            return;
        }
        case kResultCancelled:
            Retry();
            return;
        case kResultShownAs247: {
            const UiResultRecord r = ResultOf(record, kResult247);
            // This box has its own child id, for which OnNotifyChild has no case. The dialog is
            // therefore unlocked at once by the Retry below instead of waiting for a click.
            UiErrorDlgCreate(frame, kUiLoginDlgChildResult, kKindLogin, &r);
            Retry();
            return;
        }
        case kResultLoggedOut:
            // The session is ended first, then the shared code after the switch shows the message
            // as for any other failure.
            GcLogout();
            break;
        default:
            break;
        }
        const UiResultRecord r = ResultOf(record, record.result);
        UiErrorDlgCreate(frame, kUiLoginDlgChildMessage, kKindLogin, &r);
    }

    // The last account state word received, 0 until one arrives; it is handed on with a successful
    // login.
    int32_t m_status = 0;
    // True exactly while the frame is registered for kFrMsgPosted.
    bool m_waiting = false;
};

// ---------------------------------------------------------------------------
// The re-authentication dialog
// ---------------------------------------------------------------------------
constexpr uint32_t kAuthStyleBits = 0x30;
constexpr uint32_t kTextAuthTitle = 343, kTextAuthLogin = 344, kTextAuthCancel = 345;
// The second value is the first plus 0x2000, the bit that tells the login page that the security
// name came from the player's own character.
constexpr uint32_t kHostAuth = 0x5000, kHostAuthNamed = 0x7000;
enum : uint32_t {
    kAuthChildTitle = 0,
    kAuthChildControl = 1,
    kAuthChildLogin = 2,
    kAuthChildCancel = 3,
    kAuthChildWait = 4,
    kAuthChildNotice = 5,   // result 11
    kAuthChildResult = 6,   // result 3039, shown as 247
    kAuthChildMessage = 7,  // any other result
};

// Asks for a login again with the account name the network client already knows. The request and
// the wait run as in the login dialog, but a success reaches the parent as a bare kClicked without
// the record, and no preference is written.
class ActDlgAuth : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActDlgAuth";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    // The bits are added to the style already in the query, and a query that does not ask for a
    // style is left alone.
    static void OnQueryBase(FrProcQuery &query) {
        if (query.style)
            *query.style |= kAuthStyleBits;
    }

    void OnInitialize() {
        if (const HFrame title = StaticText(frame, 0, kAuthChildTitle, kTextAuthTitle, u"TxtTitle"))
            FrSetFont(title, kButtonFont);
        GcGetAccountName(m_account, kUiLoginAccountChars);
        // The own character names the account on the portal: its name
        // without a title or guild after it.
        if (const char16_t *own = g_services->ownCharacterName ? g_services->ownCharacterName() : nullptr;
            own && own[0])
            CtParseCommandName(m_security, own, kUiLoginSecurityChars);
        // Decided before the fallback below, so a name taken from the preferences fills the field
        // but still counts as not named. An own name that parses to nothing also falls back.
        const bool named = m_security[0] != 0;
        if (!named) {
            if (const char16_t *pref = PrefGetString(kPrefSecurity))
                StrCopyW(m_security, pref, kUiLoginSecurityChars);
        }
        const UiLoginDefaults defaults{m_account, m_security};
        FrCreate(frame, named ? kHostAuthNamed : kHostAuth, kAuthChildControl, CtlLoginProc,
                 reinterpret_cast<uintptr_t>(&defaults), u"CtlLogin");
        Button(frame, kStyleLoginButton, kAuthChildLogin, kTextAuthLogin, u"BtnLogin");
        Button(frame, kStyleCancelButton, kAuthChildCancel, kTextAuthCancel, u"BtnCancel");
        FrSetForm(frame, u"ActDlgAuth");
    }
    void OnDestroy() override {
        if (m_waiting)
            FrUnregisterMsg(frame, kFrMsgPosted);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kAuthChildControl:
            if (n.code == kClicked)
                FrEnable(FrGetChild(frame, kAuthChildLogin), n.data ? 1 : 0);
            break;
        case kAuthChildLogin:
            if (n.code == kClicked && FrIsEnabled(n.sender))
                Start();
            break;
        case kAuthChildCancel:
            if (n.code == kClicked)
                FrNotifyParent(frame, kDeclined, 0, nullptr);
            break;
        case kAuthChildWait:
            if (n.code == kDeclined) {
                GcCancel(kGcKindLogin);
                FrEnable(n.sender, 0);
            }
            break;
        case kAuthChildNotice:
        case kAuthChildResult:
        case kAuthChildMessage:
            if (n.code == kClicked) {
                Destroy(frame, n.childId);
                FrEnable(frame, 1);
                // The three boxes share one handler and differ only in the focus: results 11 and
                // 3039 go to the first empty field, any other failure to the account field. That
                // is why each has its own child id.
                if (const HFrame host = FrGetChild(frame, kAuthChildControl))
                    FrSendMsg(host, n.childId == kAuthChildMessage ? kUiLoginMsgFocusAccount : kUiLoginMsgFocusFirst,
                              0, nullptr);
            }
            break;
        default:
            break;
        }
    }

    void OnPosted(const FrPostedMsg &p) override {
        GcLoginRecord login;
        // Account states and portal values are ignored here; the wait goes on until a login record
        // comes.
        if (!LoginRecordOf(p, &login))
            return;
        const GcLoginRecord *record = &login;
        Destroy(frame, kAuthChildWait);
        FrUnregisterMsg(frame, kFrMsgPosted);
        m_waiting = false;
        // The number shown and the child id are chosen apart: 11 gives 11 in child 5, 3039 gives
        // 247 in child 6, and 8 logs out first and then gives 8 in child 7.
        uint32_t shown = record->result, child = kAuthChildMessage;
        switch (record->result) {
        case 0:
            ResetChapterMasks();
            FrNotifyParent(frame, kClicked, 0, nullptr);
            return;
        case kResultCancelled:
            // The player cancelled, so no message appears and the dialog is simply usable again.
            FrEnable(frame, 1);
            return;
        case kResultNotice:
            child = kAuthChildNotice;
            break;
        case kResultShownAs247:
            shown = kResult247;
            child = kAuthChildResult;
            break;
        case kResultLoggedOut:
            GcLogout();
            break;
        default:
            break;
        }
        const UiResultRecord r = ResultOf(*record, shown);
        UiErrorDlgCreate(frame, child, kKindLogin, &r);
    }

private:
    void Start() {
        UiLoginValues values;
        if (const HFrame host = FrGetChild(frame, kAuthChildControl))
            FrSendMsg(host, kUiLoginMsgRead, UiWord<kUiLoginMsgRead>(&values), nullptr);
        FrCreate(frame, 0, kAuthChildWait, DlgNetCancelProc, 0, nullptr);
        // As in the login dialog, the registration precedes the request and happens once per wait.
        if (!m_waiting) {
            FrRegisterMsg(frame, kFrMsgPosted);
            m_waiting = true;
        }
        FrEnable(frame, 0);
        GcPortalLogin(values.account, values.password, nullptr, values.securityName);
        Wipe(values);
    }

    char16_t m_account[kUiLoginAccountChars] = {};
    char16_t m_security[kUiLoginSecurityChars] = {};
    bool m_waiting = false;
};

// ---------------------------------------------------------------------------
// The secondary authentication dialog
// ---------------------------------------------------------------------------
constexpr uint32_t kSecondaryKindAlt = 4;
constexpr uint32_t kTextExplainAlt = 99707, kTextExplain = 88922, kTextAddress = 100278, kTextCodeTitle = 100276;
constexpr uint32_t kTextRemember = 100277, kTextSubmit = 173, kTextCancel = 24;
constexpr uint32_t kStyleCode = 0xc00100, kStyleRemember = 0x8000, kStyleSubmit = 0x24100, kStyleCancel = 0x22100;
// The edit field is given 8 through message 74, while submitting reads up to 16 characters plus
// the terminator. The one URL id serves both the address shown and the page its click opens.
constexpr uint32_t kCodeChars = 8, kCodeRead = 16, kAddressUrl = 10, kAddressChars = 256;
constexpr float kSecondaryWidth = 400.0f, kSecondaryHeight = 200.0f;
// The results after which the player may still cancel.
constexpr uint32_t kCancelKept[] = {42, 49, 241, 244};
enum : uint32_t {
    kSecChildExplain = 0,
    kSecChildAddress = 1,
    kSecChildCodeTitle = 2,
    kSecChildCode = 3,
    kSecChildRemember = 4,
    kSecChildSubmit = 5,
    kSecChildCancel = 6,
};

// Sends the code and the remember choice, then waits for the login's record. It listens from its
// creation on, since the answer may come without a submit from here, and it leaves closing to the
// parent.
class ActDlgSecondaryAuth : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActDlgSecondaryAuth";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Here the word behind the pointer is the kind itself, not a further pointer as in the login
    // control host.
    void OnCreate(uintptr_t word) override { m_kind = uint32_t(*reinterpret_cast<const uintptr_t *>(word)); }
    void OnInitialize() {
        FrRegisterMsg(frame, kFrMsgPosted);
        if (const HFrame t = FrCreate(frame, 0, kSecChildExplain, CtlTextMlProc, 0, u"TxtExplain"))
            CtlTextMlSetText(t, TextEncodeId(m_kind == kSecondaryKindAlt ? kTextExplainAlt : kTextExplain));
        char address[kAddressChars];
        // The address is built as UTF-8 and widened before it goes into the text as parameter 7.
        UrlBuild(kAddressUrl, kAddressChars, address);
        char16_t wide[kAddressChars];
        StrFromUtf8(wide, address, kAddressChars);
        if (const HFrame t = FrCreate(frame, 0, kSecChildAddress, CtlTextMlProc, 0, u"TxtAddress"))
            CtlTextMlSetText(t, TextEncodeIdParams(kTextAddress, {{7, wide}}));
        StaticText(frame, 0, kSecChildCodeTitle, kTextCodeTitle, u"TxtCode");
        if (const HFrame code = FrCreate(frame, kStyleCode, kSecChildCode, UiCtlEditProc, 0, u"EditCode"))
            FrSendMsg(code, 74, kCodeChars, nullptr);
        if (const HFrame remember = FrCreate(frame, kStyleRemember, kSecChildRemember, UiCtlBtnProc,
                                             reinterpret_cast<uintptr_t>(TextEncodeId(kTextRemember)), u"BtnRemember"))
            FrSendMsg(remember, 71, 1, nullptr);
        Button(frame, kStyleSubmit, kSecChildSubmit, kTextSubmit, u"BtnSubmit");
        Button(frame, kStyleCancel, kSecChildCancel, kTextCancel, u"BtnCancel");
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        // A fixed 400 by 200, whatever space is offered.
        if (m.desired)
            *m.desired = FrSize{kSecondaryWidth, kSecondaryHeight};
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kSecChildAddress && n.code == 7 && n.data == 1) {
            UiOpenUrlById(kAddressUrl);
        } else if (n.childId == kSecChildSubmit && n.code == kClicked) {
            // Disabled at the first press so that one code is sent once; nothing in this dialog
            // enables it again.
            FrEnable(n.sender, 0);
            char16_t code[kCodeRead + 1] = {};
            CtlEditGetText(FrGetChild(frame, kSecChildCode), code, kCodeRead + 1);
            const uint32_t remember = CtlMsg72Get(FrGetChild(frame, kSecChildRemember));
            GcPortalSecondaryAuth(remember, code);
        } else if (n.childId == kSecChildCancel && n.code == kClicked) {
            FrEnable(n.sender, 0);
            FrNotifyParent(frame, kClicked, 0, nullptr);
        }
    }
    void OnPosted(const FrPostedMsg &p) override {
        GcLoginRecord login;
        if (!LoginRecordOf(p, &login))
            return;
        const GcLoginRecord *record = &login;
        // Results 42, 49, 241 and 244 leave the cancel button usable; any other, success included,
        // disables it. The notice that follows is the same as for a pressed cancel, so the parent
        // cannot tell the two apart by it.
        bool kept = false;
        for (uint32_t r : kCancelKept)
            kept = kept || record->result == r;
        if (!kept)
            FrEnable(FrGetChild(frame, kSecChildCancel), 0);
        FrNotifyParent(frame, kClicked, 0, nullptr);
    }

private:
    uint32_t m_kind = 0;
};

// Called only when a login succeeds, from the login and the re-authentication dialog alike.
// Without the service it does nothing.
void ResetChapterMasks() {
    if (g_services->resetChapterMasks)
        g_services->resetChapterMasks();
}

}  // namespace ui_login_dlg
}  // namespace

// The classes sit in an unnamed namespace, so other units can create these frames only through the
// four procedures.
const FrProc CtlLoginProc = UiCtlInstance<ui_login_dlg::CtlLogin>::Proc;
const FrProc ActDlgLoginProc = UiCtlInstance<ui_login_dlg::ActDlgLogin>::Proc;
const FrProc ActDlgAuthProc = UiCtlInstance<ui_login_dlg::ActDlgAuth>::Proc;
const FrProc ActDlgSecondaryAuthProc = UiCtlInstance<ui_login_dlg::ActDlgSecondaryAuth>::Proc;

// The table is kept by address and not copied, so it must stay alive until other services or null
// replace it. Null brings back the empty table.
void UiLoginSetServices(const UiLoginServices *services) {
    ui_login_dlg::g_services = services ? services : &ui_login_dlg::kNoServices;
}
