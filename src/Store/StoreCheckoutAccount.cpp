// The pages through which a player without a linked store account gets
// one: the link page (sign in with an existing store account or make a new
// one) and the login page of a new account, whose rules its indicators
// show.
//
// The passwords live only in the pages' edits until they are copied into
// the store window's record; the link page empties its edit when the
// window asks (after a login was sent or refused).
#include <algorithm>
#include <string>

#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Store/StoreCheckoutInt.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace store_checkout {

constexpr uint32_t kCodeFilled = 6;   // an edit's text; a page's completeness
constexpr uint32_t kCodeChosen = 7;   // a radio button checked; the link page's choice
constexpr uint32_t kLabelColour = 83;  // a labelled edit's label colour
constexpr uint32_t kGrey = 0xffa0a0a0u, kLight = 0xfff0f0f0u;
constexpr uint32_t kAllMouseFlags = ~0u;

// The background panel the pages lie on; clicks go through it.
void MakeBackground(HFrame page) {
    if (HFrame panel = FrCreate(page, 0x300, 0, UiCtlPanelProc, 0, nullptr))
        FrSetMouseFlags(panel, 0, kAllMouseFlags);
}
HFrame MakeButton(HFrame page, uint32_t id, uint32_t style, uint32_t text) {
    return FrCreate(page, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
}
bool Checked(HFrame button) {
    return button && CtlMsg72Get(button) != 0;
}
// Reads at most chars characters of an edit (the first chars when longer).
std::u16string EditText(HFrame edit, uint32_t chars) {
    std::u16string text(chars + 1, u'\0');
    ReadText(edit, text.data(), chars + 1);
    text.resize(StrLenW(text.c_str()));
    return text;
}
// ---------------------------------------------------------------------------
// The link page
// ---------------------------------------------------------------------------
enum LinkChild : uint32_t {
    kLinkExisting = 1,
    kLinkNew = 2,
    kLinkName = 3,
    kLinkPassword = 4,
    kLinkImage = 5,
    kLinkText = 6,
};
constexpr FormRow kLinkRows[] = {
    {kNoChild, kLinkText, kNoChild},     {kNoChild, kLinkExisting, kNoChild}, {kNoChild, kLinkName, kNoChild},
    {kNoChild, kLinkPassword, kNoChild}, {kNoChild, kLinkNew, kNoChild},      {kNoChild, kLinkImage, kNoChild},
};

class StoreLinkPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreLinkPage";
    static constexpr FrProc kBaseProc = CtlDefProc;

    void OnInitialize() {
        MakeBackground(frame);
        MakeText(frame, kLinkText, 0x300, 34850);
        MakeButton(frame, kLinkExisting, 0x40300, 34852);
        MakeButton(frame, kLinkNew, 0x40300, 34851);
        // What the record carries and no more (the lengths count the
        // terminator): a longer password would go out cut and be refused.
        MakeEdit(frame, kLinkName, 0, 34877, std::size(StoreLoginRecord{}.name), 0x302);
        MakeEdit(frame, kLinkPassword, kCtlEditPassword, 172, std::size(StoreLoginRecord{}.password), 0x302);
        const HFrame image = FrCreate(frame, 0x300, kLinkImage, CtlImgProc, 0, nullptr);
        if (image) {
            const HGrMaterial m = StoreMaterialFromFile(FileIdName(200561).name, 0);
            const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {256, 128};
            if (m) {
                CtlImgSetImage(image, m, extent, origin, natural);
                HandleClose(HandleOf(m));
            }
        }
        Colour(kGrey);
        FrRegisterMsg(frame, STORE_MSG_LINK_SHOWN);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        switch (msg->id) {
        case kStoreChildFill:
            WipeEdit(Child(kLinkPassword));
            return true;
        case kStoreChildRefresh:
            if (auto *r = static_cast<StoreLoginRecord *>(out)) {
                ReadText(Child(kLinkName), r->name, std::size(r->name));
                ReadText(Child(kLinkPassword), r->password, std::size(r->password));
            }
            return true;
        case STORE_MSG_LINK_SHOWN:
            if (Checked(Child(kLinkNew)))
                Fields(false, false);
            else if (Checked(Child(kLinkExisting)))
                Fields(true, false);
            return false;
        default:
            return false;
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code == kCodeChosen && (n.childId == kLinkExisting || n.childId == kLinkNew))
            Fields(n.childId == kLinkExisting, true);
        else if (n.code == kCodeFilled && (n.childId == kLinkName || n.childId == kLinkPassword))
            Completeness();
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {m.width, Layout().Height(frame, m.width)};
    }
    void OnArranged(const FrArrangedMsg &a) override { Layout().Arrange(frame, a.clientWidth, a.clientHeight); }

private:
    static FormLayout<std::size(kLinkRows)> Layout() { return {kLinkRows}; }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }

    void Colour(uint32_t colour) {
        for (uint32_t id : {kLinkName, kLinkPassword})
            FrSendMsg(Child(id), kLabelColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
    }
    void Fields(bool enable, bool notify) {
        if (notify)
            FrNotifyParent(frame, kCodeChosen, enable ? 1 : 0, nullptr);
        FrEnable(Child(kLinkName), enable ? 1 : 0);
        FrEnable(Child(kLinkPassword), enable ? 1 : 0);
        Colour(enable ? kLight : kGrey);
        if (enable) {
            if (notify)
                FrSetFocus(Child(kLinkName));
            Completeness();
        } else {
            const HFrame focus = FrGetFocus();
            if (focus && FrIsAncestor(frame, focus))
                FrSetFocus(0);
        }
    }
    void Completeness() {
        const bool filled = Length(Child(kLinkName)) && Length(Child(kLinkPassword));
        FrNotifyParent(frame, kCodeFilled, filled ? 1 : 0, nullptr);
    }
};

// ---------------------------------------------------------------------------
// The login page
// ---------------------------------------------------------------------------
enum LoginChild : uint32_t {
    kLoginOption = 1,
    kLoginName = 2,
    kLoginPassword = 3,
    kLoginRepeat = 4,
    kLoginTextA = 5,
    kLoginTextB = 6,
    kLoginHeading = 7,
    kLoginIndicators = 11,
};
enum LoginRule : uint32_t { kRuleName = 1, kRulePassword = 2, kRuleTexts = 4 };
constexpr uint32_t kLoginComplete = 7;
constexpr uint32_t kPasswordRead = 16;  // the characters the rule reads

constexpr FormRow kLoginRows[] = {
    {kNoChild, kLoginHeading, kNoChild}, {kNoChild, 8, kNoChild},           {kNoChild, kLoginName, kNoChild},
    {kNoChild, kLoginPassword, kNoChild}, {kNoChild, kLoginRepeat, kNoChild}, {kNoChild, 9, kNoChild},
    {kNoChild, kLoginTextA, kNoChild},   {kNoChild, kLoginTextB, kNoChild},  {kNoChild, 10, kNoChild},
    {kNoChild, kLoginOption, kNoChild},  {kNoChild, 11, kNoChild},          {kNoChild, 12, kNoChild},
    {kNoChild, 13, kNoChild},
};

class StoreLoginPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreLoginPage";
    static constexpr FrProc kBaseProc = CtlDefProc;

    void OnInitialize() {
        MakeBackground(frame);
        const uint32_t texts[4] = {40396, 34873, 40395, 40394};
        for (uint32_t i = 0; i < 4; ++i)
            MakeText(frame, kLoginHeading + i, i == 0 ? 0x8300 : 0x300, texts[i]);
        MakeEdit(frame, kLoginName, kCtlEditDigits | kCtlEditLetters, 34877, 13, 0x300);
        MakeEdit(frame, kLoginPassword, kCtlEditPassword | kCtlEditNoBlanks, 34878, 14, 0x300);
        MakeEdit(frame, kLoginRepeat, kCtlEditPassword | kCtlEditNoBlanks, 36098, 14, 0x300);
        MakeEdit(frame, kLoginTextA, kCtlEditIme, 34869, 257, 0x300);
        MakeEdit(frame, kLoginTextB, kCtlEditIme, 34870, 33, 0x300);
        MakeButton(frame, kLoginOption, 0x8300, 40397);
        const uint32_t rules[3] = {36300, 36301, 36302};
        for (uint32_t i = 0; i < 3; ++i)
            FrCreate(frame, 0x300, kLoginIndicators + i, StoreRuleIndicatorProc,
                     reinterpret_cast<uintptr_t>(TextEncodeId(rules[i])), nullptr);
        Update();
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        if (msg->id != kStoreChildFill)
            return false;
        if (auto *r = static_cast<StoreAccountRecord *>(out)) {
            ReadText(Child(kLoginName), r->loginName, std::size(r->loginName));
            ReadText(Child(kLoginPassword), r->password, std::size(r->password));
            ReadText(Child(kLoginTextA), r->loginTextA, std::size(r->loginTextA));
            ReadText(Child(kLoginTextB), r->loginTextB, std::size(r->loginTextB));
            r->loginOption = Checked(Child(kLoginOption)) ? 1 : 0;
        }
        return true;
    }

    // Back from the window's other pages: what changed meanwhile shows.
    void OnEnableChanged(uintptr_t enabled) override {
        if (enabled)
            Update();
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCodeFilled)
            return;
        if (n.childId == kLoginName)
            Set(kRuleName, StoreLoginNameRule(EditText(Child(kLoginName), 14).c_str()));
        else if (n.childId == kLoginPassword || n.childId == kLoginRepeat)
            Set(kRulePassword, StorePasswordRule(EditText(Child(kLoginPassword), kPasswordRead).c_str(),
                                                 EditText(Child(kLoginRepeat), kPasswordRead).c_str()));
        else if (n.childId == kLoginTextA || n.childId == kLoginTextB)
            Set(kRuleTexts, Length(Child(kLoginTextA)) > 2 && Length(Child(kLoginTextB)) > 0);
        else
            return;
        Update();
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {m.width, Layout().Height(frame, m.width)};
    }
    void OnArranged(const FrArrangedMsg &a) override { Layout().Arrange(frame, a.clientWidth, a.clientHeight); }

private:
    static FormLayout<std::size(kLoginRows)> Layout() { return {kLoginRows}; }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }

    void Set(uint32_t bit, bool holds) { bits = holds ? bits | bit : bits & ~bit; }
    void Update() {
        if (!FrIsEnabled(frame))
            return;
        for (uint32_t i = 0; i < 3; ++i)
            FrSendMsg(Child(kLoginIndicators + i), kStoreRuleShow, (bits >> i) & 1 ? 0 : 1, nullptr);
        FrNotifyParent(frame, kCodeFilled, bits == kLoginComplete ? 1 : 0, nullptr);
    }

    uint32_t bits = 0;
};

bool AsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace store_checkout

bool StoreLoginNameRule(const char16_t *name) {
    return name && store_checkout::AsciiLetter(name[0]) && StrLenW(name) > 4;
}

bool StorePasswordRule(const char16_t *password, const char16_t *repeat) {
    using store_checkout::AsciiLetter;
    using store_checkout::kPasswordRead;
    if (!password || !repeat)
        return false;
    const uint32_t n = std::min<uint32_t>(StrLenW(password), kPasswordRead);
    const uint32_t m = std::min<uint32_t>(StrLenW(repeat), kPasswordRead);
    if (n != m || n <= 7 || !AsciiLetter(password[0]))
        return false;
    bool nonLetter = false;
    for (uint32_t i = 0; i < n; ++i) {
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
        if (fold(password[i]) != fold(repeat[i]))
            return false;
        if (i > 0 && !AsciiLetter(password[i]))
            nonLetter = true;
    }
    return nonLetter;
}

uintptr_t StoreLinkExistingProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreLinkExistingProc, store_checkout::StoreLinkPage::kProcName);
    return UiCtlInstance<store_checkout::StoreLinkPage>::Proc(msg, value, out);
}

uintptr_t StoreCreateLoginProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreCreateLoginProc, store_checkout::StoreLoginPage::kProcName);
    return UiCtlInstance<store_checkout::StoreLoginPage>::Proc(msg, value, out);
}
