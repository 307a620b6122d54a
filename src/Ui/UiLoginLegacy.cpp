// The legacy login control: the account, password and security character
// name fields of the login dialogs with the button that remembers the
// account, and its account field, which marks what an account name may not
// hold while the player types and shows the account-domain suffix after a
// name without an at sign.
#include <cstring>

#include "App/PrefApi.h"
#include "Base/os/OsSys.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Net/gc/GcApi.h"
#include "Text/GmNameApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiLoginApi.h"

namespace {
namespace ui_login_legacy {

constexpr uint32_t kPrefRemember = 45;  // EmailAddress
constexpr uint32_t kTextStyle = 0x20000, kTitleFont = 8, kDescFont = 0;
constexpr uint32_t kTextAccount = 171, kTextPassword = 172, kTextRemember = 89051;
constexpr uint32_t kTextSecurityTitle = 89049, kTextSecurityDesc = 89050;
constexpr uint32_t kStyleRemember = 0x8000, kStylePassword = 0x1000000, kStyleSecurity = 0x92E000;
constexpr uint32_t kDescLink = 1, kDescUrl = 15;
// The edit's messages: marks, maximum length, text.
enum : uint32_t { kEditMarks = 73, kEditMaximum = 74, kEditSetText = 78 };
enum : uint32_t { kBtnSetCheck = 71 };
// The account field's entry flag in its base's entry.
constexpr uint32_t kFieldEntryFlag = 0x400000;
// The suffix label: child 0 of the field, its user word the kind it shows
// (7 until the first update sets one).
constexpr uint32_t kLabelStyle = 0x20100, kLabelColor = 0x60FFFFFF, kLabelNone = 7, kLabelGap = 4;
// Text id shown through its parameter 7: UpdateSuffix passes the suffix string there, so the label
// needs no text id per suffix.
constexpr uint32_t kLiteralText = 8;
// Outside the 0..2 that kUiLoginFieldChoice accepts. SuffixKind treats it like choice 0: the text
// language decides, then the hello value.
constexpr uint32_t kNoChoice = 3;
// Characters an account name may hold, with the backslash and the
// semicolon of the e-mail check's flag 4.
constexpr uint32_t kNameFlags = kGmEmailBackslash;

// The account-domain suffixes of the account services: deployment data of
// the project's own, under its example domain.
struct Suffix {
    uint32_t kind;
    const char16_t *text;
};
// Every kind SuffixKind can return needs a row here. Kinds 1, 3 and 4 can come from the language
// or the hello value, 5 and 6 only from the choices 1 and 2.
constexpr Suffix kSuffixes[] = {
    {1, u"@kr.vendral.example"}, {3, u"@tw.vendral.example"},  {4, u"@jp.vendral.example"},
    {5, u"@cn.vendral.example"}, {6, u"@cn2.vendral.example"},
};

bool HasAt(const char16_t *text) {
    for (; *text; ++text)
        if (*text == u'@')
            return true;
    return false;
}

uint32_t TextLength(HFrame edit) {
    return edit ? CtlEditGetLength(edit) : 0;
}

// The kind of suffix for a choice, 0 for none.
uint32_t SuffixKind(uint32_t choice) {
    // An explicit choice outranks language and territory: choice 2 gives kind 6 and choice 1 kind
    // 5 even when the text language is Korean.
    if (choice == 2)
        return 6;
    if (choice == 1)
        return 5;
    // The text language outranks the hello value: Japanese text gives kind 4 whatever territory
    // was announced. Other languages fall through to the territory.
    switch (TextGetLanguage()) {
    case kLangKorean:
        return 1;
    case kLangChineseTraditional:
        return 3;
    case kLangJapanese:
        return 4;
    default:
        break;
    }
    uint32_t territory = 0;
    // A nonzero return means there is no value to use, which gives kind 0 and so no label. The
    // value is asked for on each call, so a later update can pick it up.
    if (GcGetHelloValue(&territory) != 0)
        return 0;
    // The territory number doubles as the kind: 3 gives kind 3, while 0, 2 or 5 give no suffix.
    // The filter matters for 5, which has a row in the table but is reserved for choice 1.
    return territory == 1 || territory == 3 || territory == 4 ? territory : 0;
}

// ---------------------------------------------------------------------------
// The account field
// ---------------------------------------------------------------------------
class ActCtlLoginAccountField : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActCtlLoginAccountField";
    static constexpr FrProc kBaseProc = UiCtlEditProc;
    static void OnQueryBase(FrProcQuery &query) { query.baseFlags |= kFieldEntryFlag; }

    void OnInitialize() {
        FrSendMsg(frame, kEditMaximum, kUiLoginAccountChars, nullptr);
        // An empty field has no at sign, so the suffix already shows before anything is typed,
        // provided a kind is known.
        UpdateSuffix(false);
        FrRegisterMsg(frame, kFrMsgLanguage);
    }
    void OnLanguage(const FrLanguageMsg &) override { UpdateSuffix(false); }
    void OnNotify(FrNotifyRecord &record, uintptr_t *) override {
        if (record.code != kCtlNotifyClicked)
            return;
        Mark();
        UpdateSuffix(false);
        // UpdateSuffix returns early while the kind stays the same, but the typed text has a new
        // width. Without this layout request the label would stay at its old place.
        FrInvalidateLayout(frame);
    }
    // Places the label directly behind the typed text. With a client width of 200 and text 120
    // wide, the label starts at 124 and gets 76; with text 198 wide the remainder is -2 and the
    // label gets width 0.
    void OnArranged(const FrArrangedMsg &arranged) override {
        const HFrame label = FrGetChild(frame, 0);
        if (!label)
            return;
        char16_t text[kUiLoginAccountChars];
        CtlEditGetText(frame, text, kUiLoginAccountChars);
        const float height = arranged.clientHeight;
        // The unbounded width keeps the field's own width out of the measurement, so text longer
        // than the field reports its full extent.
        const float bounds[4] = {0.0f, 0.0f, kCtlLayoutUnbounded, height};
        FrSize size{};
        FrTextMeasure(&size, frame, text, -1, bounds, 0x10, 0, 0, nullptr);
        const float width = arranged.clientWidth - size.w - kLabelGap;
        const FrPoint at{size.w + kLabelGap, 0.0f};
        const FrSize place{width > 0.0f ? width : 0.0f, height};
        FrSetRect(label, &at, &place);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kEditSetText:
            // The base must store the new text first, because UpdateSuffix reads it back from the
            // edit to look for an at sign.
            FrDefProc(msg, value, out);
            UpdateSuffix(false);
            FrInvalidateLayout(frame);
            return true;
        case kUiLoginFieldRead:
            if (const UiLoginFieldText *read = UiArg<kUiLoginFieldRead>(value))
                Read(*read);
            return true;
        case kUiLoginFieldChoice: {
            const uint32_t choice = UiArg<kUiLoginFieldChoice>(value);
            ASSERTMSG(choice <= 2, "ActCtlLoginAccountField: a suffix choice above 2");
            // A choice out of range leaves the previous one in force, yet the message still counts
            // as handled.
            if (choice > 2)
                return true;
            m_choice = choice;
            // Forced, so the label's text is written again even when the new choice leads to the
            // kind already shown.
            UpdateSuffix(true);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Returns the account name as the player sees it: the typed text plus the suffix on the label.
    // Typing anna while the label shows kind 5 yields anna followed by the kind 5 suffix. Text
    // with an at sign has no label, because UpdateSuffix dropped it, and is returned as typed.
    void Read(const UiLoginFieldText &read) {
        if (!read.buffer || !read.maximum)
            return;
        CtlEditGetText(frame, read.buffer, read.maximum);
        if (const HFrame label = FrGetChild(frame, 0)) {
            // The suffix starts on the terminator of the typed text, and the room left is counted
            // from there: with a maximum of 64 and 4 characters typed, 60 remain.
            const uint32_t used = StrLenW(read.buffer);
            // The label's user word is the kind. A word without a row, such as kLabelNone, gives
            // null, and the typed text is then left alone.
            if (const char16_t *suffix = UiLoginSuffix(FrGetUserData(label)))
                StrCopyW(read.buffer + used, suffix, read.maximum - used);
        }
    }
    // One mark per character: 1 where an account name may not hold it.
    void Mark() {
        char16_t text[kUiLoginAccountChars];
        CtlEditGetText(frame, text, kUiLoginAccountChars);
        uint32_t marks[kUiLoginAccountChars];
        uint32_t count = 0;
        // Stops at the terminator, so marks beyond count are never set. The count has to travel
        // with the array; an empty text sends a count of 0.
        for (; text[count]; ++count) {
            char16_t c = text[count];
            // Capitals are tested as their lower-case letters, so A gets the same mark as a.
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
            marks[count] = GmEmailIsValidChar(c, kNameFlags) ? 0 : 1;
        }
        // Both the record and the marks live on this stack frame, so they are valid only while the
        // message is being sent.
        const CtlEditMarks m{count, marks};
        FrSendMsg(frame, kEditMarks, reinterpret_cast<uintptr_t>(&m), nullptr);
    }
    void DropLabel() {
        if (const HFrame label = FrGetChild(frame, 0))
            FrDestroy(label);
    }
    // Brings the label in line with the typed text and the current kind. An at sign or kind 0
    // removes it; otherwise there is one label whose user word names the suffix shown. Read builds
    // the account name from that word, so word and text must change together. Force skips only the
    // test for an unchanged kind.
    void UpdateSuffix(bool force) {
        char16_t text[kUiLoginAccountChars];
        CtlEditGetText(frame, text, kUiLoginAccountChars);
        if (HasAt(text)) {
            DropLabel();
            return;
        }
        const uint32_t kind = SuffixKind(m_choice);
        if (!kind) {
            DropLabel();
            return;
        }
        HFrame label = FrGetChild(frame, 0);
        if (!label) {
            label = FrCreate(frame, kLabelStyle, 0, CtlTextProc, 0, u"TxtSuffix");
            if (!label)
                return;
            const uint32_t color = kLabelColor;
            CtlMsg74Set(label, reinterpret_cast<uintptr_t>(&color));
            // No kind from SuffixKind equals 7, so the comparison below cannot match and a new
            // label always gets its text.
            FrSetUserData(label, kLabelNone);
        }
        // While the player types, the kind usually stays the same; this avoids setting the text
        // again on each notification.
        if (FrGetUserData(label) == kind && !force)
            return;
        // The kind is not 0 here and has a row in kSuffixes, so the parameter is never null.
        CtlTextSetText(label, TextEncodeIdParams(kLiteralText, {{7, UiLoginSuffix(kind)}}));
        FrSetUserData(label, kind);
        FrInvalidateLayout(frame);
    }

    // Changed only by kUiLoginFieldChoice and kept while the label is dropped, so deleting an at
    // sign brings the chosen suffix back.
    uint32_t m_choice = kNoChoice;
};

// ---------------------------------------------------------------------------
// The control
// ---------------------------------------------------------------------------
class ActCtlLoginLegacy : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActCtlLoginLegacy";
    // The control enables its fields by its own rules: a group above it
    // enabling everything beneath must leave them to it.
    static void OnQueryBase(FrProcQuery &query) {
        if (query.style)
            *query.style |= kCtlStyleOwnEnable;
    }

    void OnCreate(uintptr_t word) override {
        // The word points at the creation parameter, which itself holds the pointer to the
        // defaults, hence the two dereferences. The strings are copied because the fields they
        // fill are created only in OnInitialize.
        const auto *defaults = reinterpret_cast<const UiLoginDefaults *>(*reinterpret_cast<const uintptr_t *>(word));
        ASSERTMSG(defaults, "ActCtlLoginLegacy: no defaults");
        if (defaults) {
            CopyDefault(m_account, defaults->account, kUiLoginAccountChars);
            CopyDefault(m_security, defaults->securityName, kUiLoginSecurityChars);
        }
    }

    void OnInitialize() {
        // Read once as a set of bits. OnEnableChanged tests the two fixed styles again, so a fixed
        // field stays disabled when the control is enabled later.
        const uint32_t style = FrTestStyle(frame, kUiLoginAccountFixed | kUiLoginSecurityFixed | kUiLoginNoRemember);
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        Title(kUiLoginChildAccountTitle, kTextAccount, u"TxtAccount");
        const HFrame account = FrCreate(frame, 0, kUiLoginChildAccount, ActCtlLoginAccountFieldProc, 0, u"EditAccount");
        if (style & kUiLoginAccountFixed)
            FrEnable(account, 0);
        if (m_account[0])
            CtlEditSetText(account, m_account);
        // With kUiLoginNoRemember the button does not exist at all, which is why OnEnableChanged
        // checks for it before use.
        if (!(style & kUiLoginNoRemember)) {
            const HFrame remember = FrCreate(frame, kStyleRemember, kUiLoginChildRemember, UiCtlBtnProc,
                                             reinterpret_cast<uintptr_t>(TextEncodeId(kTextRemember)), u"BtnRemember");
            if (remember)
                FrSendMsg(remember, kBtnSetCheck, PrefGetFlag(kPrefRemember) ? 1 : 0, nullptr);
        }
        Title(kUiLoginChildPasswordTitle, kTextPassword, u"TxtPassword");
        const HFrame password = FrCreate(frame, kStylePassword, kUiLoginChildPassword, UiCtlEditProc, 0, u"EditPassword");
        FrSendMsg(password, kEditMaximum, kUiLoginPasswordMax, nullptr);
        Title(kUiLoginChildSecurityTitle, kTextSecurityTitle, u"TxtSecurityTitle");
        if (const HFrame desc = FrCreate(frame, kTextStyle, kUiLoginChildSecurityText, CtlTextMlProc, 0, u"TxtSecurityDesc")) {
            CtlTextMlSetText(desc, TextEncodeId(kTextSecurityDesc));
            FrSetFont(desc, kDescFont);
        }
        const HFrame security = FrCreate(frame, kStyleSecurity, kUiLoginChildSecurity, UiCtlEditProc, 0, u"EditSecurity");
        FrSendMsg(security, kEditMaximum, kUiLoginSecurityChars, nullptr);
        if (style & kUiLoginSecurityFixed)
            FrEnable(security, 0);
        if (m_security[0])
            CtlEditSetText(security, m_security);
        // With a default account name the password is what remains to be typed, so it gets the
        // focus; otherwise the account field does.
        FrSetFocus(m_account[0] ? password : account);
        FrSetForm(frame, u"ActCtlLogin");
    }

    void OnEnableChanged(uintptr_t enable) override {
        const HFrame account = Child(kUiLoginChildAccount), password = Child(kUiLoginChildPassword);
        // Enabling the control must not open a fixed field: with kUiLoginAccountFixed the password
        // becomes enabled and the account stays disabled. Disabling turns all of them off.
        FrEnable(account, enable && !FrTestStyle(frame, kUiLoginAccountFixed));
        FrEnable(password, enable ? 1 : 0);
        FrEnable(Child(kUiLoginChildSecurity), enable && !FrTestStyle(frame, kUiLoginSecurityFixed));
        if (const HFrame remember = Child(kUiLoginChildRemember))
            FrEnable(remember, enable ? 1 : 0);
        // The focus goes to the password once the account field holds text, else to the account.
        // Disabling the control sets the focus to no frame.
        if (enable && TextLength(account))
            FrSetFocus(password);
        else
            FrSetFocus(enable ? account : 0);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kUiLoginChildAccount:
        case kUiLoginChildPassword:
        case kUiLoginChildSecurity:
            if (n.code == kCtlNotifyClicked)
                NotifyFilled();
            else if (n.code == kCtlEditNotifyTab)
                Tab(n.childId);
            break;
        case kUiLoginChildRemember:
            // The preference is written as soon as the box changes, without waiting for a login.
            // Other codes from the button are ignored.
            if (n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked)
                PrefSetFlag(kPrefRemember, n.code == kCtlNotifyChecked ? 1 : 0);
            break;
        case kUiLoginChildSecurityText:
            if (n.code == 7 && n.data == kDescLink)
                UiOpenUrlById(kDescUrl);
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        const HFrame account = Child(kUiLoginChildAccount), password = Child(kUiLoginChildPassword);
        switch (msg->id) {
        case kUiLoginMsgRead:
            if (UiLoginValues *values = UiArg<kUiLoginMsgRead>(value))
                Read(values);
            return true;
        case kUiLoginMsgClear:
            // The password goes first, so both notifications report 0: Filled needs both fields.
            // The security name is left as it is.
            Clear(password);
            NotifyFilled();
            Clear(account);
            FrSetFocus(account);
            NotifyFilled();
            return true;
        case kUiLoginMsgClearPassword:
            Clear(password);
            NotifyFilled();
            return true;
        case kUiLoginMsgFilled:
            if (out)
                *static_cast<uint32_t *>(out) = Filled();
            return true;
        case kUiLoginMsgFocusAccount:
            FrSetFocus(account);
            return true;
        case kUiLoginMsgFocusFirst:
            // A disabled account field is passed over even when empty, since the player could not
            // type there.
            FrSetFocus(TextLength(account) || !FrIsEnabled(account) ? password : account);
            return true;
        case kUiLoginMsgSuffix:
            // The choice is only handed on; the account field checks its range and keeps it.
            FrSendMsg(account, kUiLoginFieldChoice, UiWord<kUiLoginFieldChoice>(UiArg<kUiLoginMsgSuffix>(value)),
                      nullptr);
            return true;
        default:
            return false;
        }
    }

private:
    static void CopyDefault(char16_t *to, const char16_t *from, uint32_t chars) {
        to[0] = 0;
        if (from)
            StrCopyW(to, from, chars);
    }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void Title(uint32_t id, uint32_t text, const char16_t *name) {
        if (const HFrame t = FrCreate(frame, kTextStyle, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name))
            FrSetFont(t, kTitleFont);
    }
    static void Clear(HFrame edit) {
        if (edit)
            CtlEditSetText(edit, u"");
    }
    // The security name does not count: account and password alone make the control filled.
    uint32_t Filled() const {
        return TextLength(Child(kUiLoginChildAccount)) && TextLength(Child(kUiLoginChildPassword)) ? 1 : 0;
    }
    // The parent gets the same code the edits send to this control, with 1 or 0 as its data.
    void NotifyFilled() { FrNotifyParent(frame, kCtlNotifyClicked, Filled(), nullptr); }
    // Tab moves on as the fields' order says, skipping disabled fields.
    void Tab(uint32_t from) {
        const HFrame account = Child(kUiLoginChildAccount), password = Child(kUiLoginChildPassword);
        const HFrame security = Child(kUiLoginChildSecurity);
        // Stays 0 when no other field can take the focus: with account and security both disabled,
        // Tab in the password field does nothing.
        HFrame to = 0;
        if (from == kUiLoginChildAccount)
            to = password;
        else if (from == kUiLoginChildPassword)
            to = FrIsEnabled(security) ? security : FrIsEnabled(account) ? account : 0;
        else if (from == kUiLoginChildSecurity)
            to = FrIsEnabled(account) ? account : password;
        if (to)
            FrSetFocus(to);
    }
    void Read(UiLoginValues *values) {
        // The password is copied below without a terminator, so the zeros written here are what
        // follows a password shorter than kUiLoginPasswordUsed. The caller has already ruled out a
        // null record.
        memset(values, 0, sizeof *values);
        const UiLoginFieldText account{kUiLoginAccountChars, values->account};
        // The account is read through the field's own message instead of CtlEditGetText, which
        // would return the name without the suffix.
        FrSendMsg(Child(kUiLoginChildAccount), kUiLoginFieldRead, UiWord<kUiLoginFieldRead>(&account), nullptr);
        char16_t password[kUiLoginPasswordMax + 1];
        CtlEditGetText(Child(kUiLoginChildPassword), password, kUiLoginPasswordMax + 1);
        const uint32_t length = StrLenW(password);
        // The full typed length is reported, before the cut below. A password two characters
        // longer than kUiLoginPasswordUsed is reported whole but copied without its last two
        // characters.
        GcSetPasswordLength(length);
        const uint32_t used = length < kUiLoginPasswordUsed ? length : kUiLoginPasswordUsed;
        memcpy(values->password, password, used * sizeof(char16_t));
        memset(password, 0, sizeof password);
        CtlEditGetText(Child(kUiLoginChildSecurity), values->securityName, kUiLoginSecurityChars);
    }

    // Holds the default from OnCreate to OnInitialize. It does not follow later typing, so the
    // current name has to be read from the edit.
    char16_t m_account[kUiLoginAccountChars] = {};
    char16_t m_security[kUiLoginSecurityChars] = {};
};

}  // namespace ui_login_legacy
}  // namespace

const FrProc ActCtlLoginLegacyProc = UiCtlInstance<ui_login_legacy::ActCtlLoginLegacy>::Proc;
const FrProc ActCtlLoginAccountFieldProc = UiCtlInstance<ui_login_legacy::ActCtlLoginAccountField>::Proc;

// Gives null for a kind without a row, such as 0 or 7, so a caller that is not sure of its kind
// must test the result. The string is a literal and is not to be freed.
const char16_t *UiLoginSuffix(uint32_t kind) {
    ASSERTMSG(kind != 2, "UiLoginSuffix: there is no suffix of kind 2");
    for (const ui_login_legacy::Suffix &s : ui_login_legacy::kSuffixes)
        if (s.kind == kind)
            return s.text;
    return nullptr;
}
