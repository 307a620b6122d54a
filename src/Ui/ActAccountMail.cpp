// The two dialogs of the login chain for accounts whose e-mail address is
// not confirmed: the validation dialog (send the validation mail again,
// change the address, or go on without), and the change of address, which
// renames the account, since its name is its address.
//
// Each runs its own request: while it waits the dialog is disabled, shows
// the network wait as a child and hears the network client's
// notifications; a cancelled request comes back as result 1 and enables
// the dialog again, a failed one shows its result message.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Net/gc/GcApi.h"
#include "Text/GmNameApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiLoginChainInt.h"

namespace act_mail {

constexpr uint32_t kPressed = 6, kLink = 7, kDismissed = 6, kRetry = 7, kWaitCancelled = 7;
constexpr uint32_t kLiteralParam = 7;
constexpr uint32_t kNameChars = 64;

// The network client's request kinds, as GcCancel takes them.
constexpr uint32_t kKindEmailChange = 2, kKindValidationMail = 3;

constexpr ActMailRequests kNetworkClient = {GcValidationMail, GcEmailChange, GcCancel, GcGetAccountName};
const ActMailRequests *g_requests = &kNetworkClient;

// Every message of a waiting dialog goes through its notifications.
struct Waiting {
    bool on = false;

    void Begin(HFrame frame, uint32_t waitChild) {
        FrEnable(frame, 0);
        FrCreate(frame, 0, waitChild, DlgNetCancelProc, 0, nullptr);
        FrRegisterMsg(frame, kFrMsgPosted);
        on = true;
    }
    // The request answered: the wait goes.
    void End(HFrame frame, uint32_t waitChild) {
        if (const HFrame wait = FrGetChild(frame, waitChild))
            FrDestroy(wait);
        FrUnregisterMsg(frame, kFrMsgPosted);
        on = false;
    }
};

uint32_t ResultOf(const FrPostedMsg &p) {
    uint32_t result = ~0u;
    if (p.data && p.size >= sizeof result)
        memcpy(&result, p.data, sizeof result);
    return result;
}

void SetColor(HFrame frame, uint32_t message, uint32_t color) {
    FrSendMsg(frame, message, reinterpret_cast<uintptr_t>(&color), nullptr);
}

// ---------------------------------------------------------------------------
// The validation dialog.
// ---------------------------------------------------------------------------
constexpr uint32_t kTextName = 334, kTextChange = 335, kTextResend = 336, kTextContinue = 337, kTextClose = 24;
constexpr uint32_t kStyleName = 0x20300, kStyleMarkup = 0x300, kStyleClose = 0x222300;
// The markup texts' text, link and hover colours (its messages 77, 74, 76).
constexpr uint32_t kMarkupColors[3][2] = {{77, 0xFFF0F0F0}, {74, 0xFFFFEAB8}, {76, 0xFFFFF5DF}};
constexpr uint32_t kToldChange = 6, kToldClosed = 7, kToldContinue = 8, kToldResent = 9;
constexpr uint32_t kNotifyValidationMail = 17;

class ValidationDialog : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActDlgValidationError";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t word) override {
        const auto *param = reinterpret_cast<const ActValidationParam *>(*reinterpret_cast<const uintptr_t *>(word));
        ASSERTMSG(param && (param->accountStatus == 2 || param->accountStatus == 3),
                  "ActDlgValidationError: an account status of 2 or 3 is needed");
        if (param && param->login)
            StrCopyW(m_name, param->login->accountName, kNameChars);
    }

    void OnInitialize() {
        const HFrame name = FrCreate(frame, kStyleName, kActValidationName, CtlTextProc, 0, nullptr);
        CtlTextSetText(name, TextEncodeIdParams(kTextName, {{kLiteralParam, m_name}}));
        const uint32_t texts[3] = {kTextChange, kTextResend, kTextContinue};
        for (uint32_t i = 0; i < 3; ++i) {
            const HFrame t = FrCreate(frame, kStyleMarkup, kActValidationChange + i, CtlTextMlProc, 0, nullptr);
            CtlTextMlSetText(t, TextEncodeId(texts[i]));
            for (const auto &c : kMarkupColors)
                SetColor(t, c[0], c[1]);
        }
        const HFrame close = FrCreate(frame, kStyleClose, kActValidationClose, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(close, TextEncodeId(kTextClose));
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kActValidationChange:
            // The text's link, or its links' report: either is the choice.
            if (n.code == kPressed || n.code == kLink)
                FrNotifyParent(frame, kToldChange, 0, nullptr);
            break;
        case kActValidationResend:
            if (n.code == kLink)
                Resend();
            break;
        case kActValidationContinue:
            if (n.code == kLink)
                FrNotifyParent(frame, kToldContinue, 0, nullptr);
            break;
        case kActValidationClose:
            if (n.code == kPressed)
                FrNotifyParent(frame, kToldClosed, 0, nullptr);
            break;
        case kActValidationResult:
            if (n.code == kRetry)
                Resend();
            else if (n.code == kDismissed)
                FrEnable(frame, 1);
            break;
        case kActValidationWait:
            if (n.code == kWaitCancelled && m_wait.on) {
                FrEnable(n.sender, 0);
                g_requests->cancel(kKindValidationMail);
            }
            break;
        default:
            break;
        }
    }

    void OnPosted(const FrPostedMsg &p) override {
        if (p.code != kNotifyValidationMail || !m_wait.on)
            return;
        m_wait.End(frame, kActValidationWait);
        const uint32_t result = ResultOf(p);
        if (result == 0) {
            FrNotifyParent(frame, kToldResent, 0, nullptr);
        } else if (result == 1) {
            FrEnable(frame, 1);
        } else {
            UiResultRecord record{};
            record.result = result;
            UiErrorDlgCreate(frame, kActValidationResult, kNotifyValidationMail, &record);
        }
    }

    // The children from the top, a line height apart, the button at the
    // right under the last text.
    void OnArranged(const FrArrangedMsg &a) override {
        const float fh = FrGetFontHeight(frame);
        const FrSize avail{a.clientWidth, a.clientHeight};
        float y = a.clientHeight;
        for (uint32_t id = kActValidationName; id <= kActValidationContinue; ++id) {
            const HFrame f = FrGetChild(frame, id);
            if (!f)
                continue;
            FrSize size{};
            FrMeasure(&size, f, &avail);
            y -= size.h + (id == kActValidationName ? 0.0f : fh);
            const FrPoint at{0.0f, y};
            const FrSize place{a.clientWidth, size.h};
            FrSetRect(f, &at, &place);
        }
        if (const HFrame close = FrGetChild(frame, kActValidationClose)) {
            FrSize size{};
            FrMeasure(&size, close, &avail);
            const FrPoint at{a.clientWidth - size.w, y - fh - size.h};
            FrSetRect(close, &at, &size);
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize avail{m.width, m.height};
        float height = 4.0f * FrGetFontHeight(frame);
        for (uint32_t id = kActValidationName; id <= kActValidationClose; ++id) {
            FrSize size{};
            if (const HFrame f = FrGetChild(frame, id))
                FrMeasure(&size, f, &avail);
            height += size.h;
        }
        *m.desired = {m.width, height};
    }

private:
    void Resend() {
        if (m_wait.on)
            return;
        m_wait.Begin(frame, kActValidationWait);
        g_requests->validationMail();
    }

    char16_t m_name[kNameChars] = {};
    Waiting m_wait;
};

// ---------------------------------------------------------------------------
// The change of address.
// ---------------------------------------------------------------------------
constexpr uint32_t kTextTitle = 310, kTextNew = 312, kTextRepeat = 313, kTextPassword = 172;
constexpr uint32_t kTextSubmit = 33, kTextCancel = 24;
constexpr uint32_t kTextBadAddress = 1276, kTextSameAddress = 317, kTextMismatch = 316;
constexpr uint32_t kStyleTitle = 0x40000, kStyleSubmit = 0x224002, kStyleCancel = 0x222000;
constexpr uint32_t kLabelColor = 0xFFFFEAB8, kLabelColorMessage = 74;
constexpr uint32_t kAddressChars = 65, kPasswordChars = 102, kCurrentChars = 102;
constexpr uint32_t kAddressMax = 64, kPasswordMax = 101;
constexpr uint32_t kEditMaxLength = 74;
constexpr uint32_t kToldChanged = 6, kToldCancelled = 7;
constexpr uint32_t kNotifyEmailChange = 16;

struct EmailRow {
    uint32_t id;
    const char16_t *name;
    uint32_t style;
    uint32_t text;  // a label's text; 0 for an edit
    uint32_t maxLength;
};
// In creation order: each label before its edit.
constexpr EmailRow kEmailRows[] = {
    {4, u"TxtEmail1", 0, kTextNew, 0},           {kActEmailNew, u"EditEmail1", 0, 0, kAddressMax},
    {5, u"TxtEmail2", 0, kTextRepeat, 0},        {kActEmailRepeat, u"EditEmail2", 0, 0, kAddressMax},
    {6, u"TxtPass", 0, kTextPassword, 0},        {kActEmailPassword, u"EditPass", kCtlEditPassword, 0, kPasswordMax},
};

class ChangeEmail : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActCtlChangeEmail";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        char16_t name[kNameChars] = {};
        g_requests->accountName(name, kNameChars);
        const HFrame title = FrCreate(frame, kStyleTitle, kActEmailTitle, CtlTextProc, 0, u"TxtTitle");
        CtlTextSetText(title, TextEncodeIdParams(kTextTitle, {{kLiteralParam, name}}));
        for (const EmailRow &row : kEmailRows) {
            if (row.text) {
                const HFrame label = FrCreate(frame, row.style, row.id, CtlTextProc, 0, row.name);
                CtlTextSetText(label, TextEncodeId(row.text));
                SetColor(label, kLabelColorMessage, kLabelColor);
            } else {
                const HFrame edit = FrCreate(frame, row.style, row.id, UiCtlEditProc, 0, row.name);
                FrSendMsg(edit, kEditMaxLength, row.maxLength, nullptr);
            }
        }
        const HFrame submit = FrCreate(frame, kStyleSubmit, kActEmailSubmit, UiCtlBtnProc, 0, u"BtnSubmit");
        CtlBtnSetText(submit, TextEncodeId(kTextSubmit));
        const HFrame cancel = FrCreate(frame, kStyleCancel, kActEmailCancel, UiCtlBtnProc, 0, u"BtnCancel");
        CtlBtnSetText(cancel, TextEncodeId(kTextCancel));
        m_formed = FrSetForm(frame, u"ActCtlChangeEmail") != 0;
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kActEmailNew:
        case kActEmailRepeat:
        case kActEmailPassword:
            if (n.code == kPressed)  // the text changed
                UpdateSubmit();
            break;
        case kActEmailSubmit:
            if (n.code == kPressed)
                Submit();
            break;
        case kActEmailCancel:
            if (n.code == kPressed)
                FrNotifyParent(frame, kToldCancelled, 0, nullptr);
            break;
        case kActEmailWait:
            if (n.code == kWaitCancelled && m_wait.on) {
                FrEnable(n.sender, 0);
                g_requests->cancel(kKindEmailChange);
            }
            break;
        case kActEmailMessage:
            if (n.code == kRetry) {
                Submit();
            } else if (n.code == kDismissed) {
                // The fields keep what was typed but the password.
                if (const HFrame message = FrGetChild(frame, kActEmailMessage); message && !FrIsDestroying(message))
                    FrDestroy(message);
                if (const HFrame password = FrGetChild(frame, kActEmailPassword)) {
                    CtlEditSetText(password, u"");
                    FrEnable(frame, 1);
                    FrSetFocus(password);
                } else {
                    FrEnable(frame, 1);
                }
            }
            break;
        default:
            break;
        }
    }

    void OnPosted(const FrPostedMsg &p) override {
        if (p.code != kNotifyEmailChange || !m_wait.on)
            return;
        m_wait.End(frame, kActEmailWait);
        GcNameChangeRecord record{};
        if (p.data && p.size >= sizeof record)
            memcpy(&record, p.data, sizeof record);
        else
            record.result = ResultOf(p);
        if (record.result == 0) {
            FrNotifyParent(frame, kToldChanged, reinterpret_cast<uintptr_t>(&record), nullptr);
        } else if (record.result == 1) {
            FrEnable(frame, 1);
        } else {
            UiResultRecord result{};
            result.result = record.result;
            result.detail = record.newName;
            Message(0);
            UiErrorDlgCreate(frame, kActEmailMessage, kNotifyEmailChange, &result);
        }
    }

    void OnArranged(const FrArrangedMsg &a) override {
        if (!m_formed)
            PlaceChildren(a);
    }

private:
    HFrame Field(uint32_t id) const { return FrGetChild(frame, id); }

    void UpdateSubmit() {
        bool all = true;
        for (uint32_t id : {kActEmailNew, kActEmailRepeat, kActEmailPassword}) {
            const HFrame f = Field(id);
            all = all && f && CtlEditGetLength(f) != 0;
        }
        if (const HFrame submit = Field(kActEmailSubmit))
            FrEnable(submit, all ? 1 : 0);
    }

    // Checked here before anything is sent: the address's form, that it is
    // a new one, and that both fields agree.
    void Submit() {
        if (m_wait.on)
            return;
        char16_t address[kAddressChars] = {}, lowered[kAddressChars] = {};
        char16_t current[kCurrentChars] = {}, repeat[kAddressChars] = {};
        if (const HFrame f = Field(kActEmailNew))
            CtlEditGetText(f, address, kAddressChars);
        if (GmEmailValidate(lowered, address, kAddressChars, 0) != 0) {
            Message(TextEncodeIdParams(kTextBadAddress, {{kLiteralParam, address}}));
            return;
        }
        g_requests->accountName(current, kCurrentChars);
        if (!StrCompareW(address, current)) {
            Message(TextEncodeId(kTextSameAddress));
            return;
        }
        if (const HFrame f = Field(kActEmailRepeat))
            CtlEditGetText(f, repeat, kAddressChars);
        if (StrCompareW(address, repeat)) {
            Message(TextEncodeId(kTextMismatch));
            return;
        }
        char16_t password[kPasswordChars] = {};
        if (const HFrame f = Field(kActEmailPassword))
            CtlEditGetText(f, password, kPasswordChars);
        Message(0);
        m_wait.Begin(frame, kActEmailWait);
        g_requests->emailChange(address, password);
        memset(password, 0, sizeof password);
    }

    // The message dialog of a refused or failed change (null: none).
    void Message(const char16_t *text) {
        if (const HFrame old = Field(kActEmailMessage); old && !FrIsDestroying(old))
            FrDestroy(old);
        if (text)
            UiMsgDlgCreate(frame, kActEmailMessage, text, 0, 0);
    }

    // Without the layout template: the title, then each label above its
    // field, then the buttons side by side at the right.
    void PlaceChildren(const FrArrangedMsg &a) {
        const FrSize avail{a.clientWidth, a.clientHeight};
        float y = a.clientHeight;
        const uint32_t column[] = {kActEmailTitle, 4, kActEmailNew, 5, kActEmailRepeat, 6, kActEmailPassword};
        for (uint32_t id : column) {
            const HFrame f = Field(id);
            if (!f)
                continue;
            FrSize size{};
            FrMeasure(&size, f, &avail);
            y -= size.h;
            const FrPoint at{0.0f, y};
            const FrSize place{a.clientWidth, size.h};
            FrSetRect(f, &at, &place);
        }
        float x = a.clientWidth;
        for (uint32_t id : {kActEmailCancel, kActEmailSubmit}) {
            const HFrame f = Field(id);
            if (!f)
                continue;
            FrSize size{};
            FrMeasure(&size, f, &avail);
            x -= size.w;
            const FrPoint at{x, 0.0f};
            FrSetRect(f, &at, &size);
        }
    }

    Waiting m_wait;
    bool m_formed = false;
};

}  // namespace act_mail

uintptr_t ActDlgValidationErrorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<act_mail::ValidationDialog>::Proc(msg, value, out);
}

uintptr_t ActCtlChangeEmailProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<act_mail::ChangeEmail>::Proc(msg, value, out);
}

#if VD_TEST_BUILD
void ActMailSetRequestsForTest(const ActMailRequests *requests) {
    act_mail::g_requests = requests ? requests : &act_mail::kNetworkClient;
}
#endif
