// The pages through which a player without a linked store account gets
// one: the link page (sign in with an existing store account or make a new
// one), and the two pages of a new account, the personal data and the
// login, whose rules their indicators show.
//
// The passwords live only in the pages' edits until they are copied into
// the store window's record; the link page empties its edit when the
// window asks (after a login was sent or refused).
#include <algorithm>
#include <string>

#include "Base/files/File.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Platform/PlatApi.h"
#include "Store/StoreCheckoutInt.h"
#include "Store/StoreWindowInt.h"
#include "Text/GmNameApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace store_checkout {

// Travels both ways: an edit or drop list reports a change with it, and a page sends it up with 1
// when complete and 0 when not.
constexpr uint32_t kCodeFilled = 6;   // an edit's text; a page's completeness
// The link page sends it to its parent with 1 for the existing account and 0 for a new one.
constexpr uint32_t kCodeChosen = 7;   // a radio button checked; the link page's choice
constexpr uint32_t kLabelColour = 83;  // a labelled edit's label colour
constexpr uint32_t kGrey = 0xffa0a0a0u, kLight = 0xfff0f0f0u;
constexpr uint32_t kAllMouseFlags = ~0u;

// The background panel the pages lie on; clicks go through it.
void MakeBackground(HFrame page) {
    // The panel has id 0, which none of the pages' child enums uses, so looking up a child by id
    // does not meet it.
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
    // ReadText is given the size of the buffer with its terminator, hence the extra character. The
    // string is then cut at the first null, so an edit with 5 characters read with chars = 14
    // gives a string of length 5, not 15.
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
// The ids say which child is meant, and the order of the rows is independent of them: the text (6)
// stands first and the image (5) last. An empty place in a row is kNoChild.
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
            // A material that could not be had leaves the image control without a picture and the
            // page otherwise working. The page closes its own handle right after handing the
            // material over and keeps none.
            const HGrMaterial m = StoreMaterialFromFile(FileIdName(200561).name, 0);
            const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {256, 128};
            if (m) {
                CtlImgSetImage(image, m, extent, origin, natural);
                HandleClose(HandleOf(m));
            }
        }
        // No choice has been made yet, so both labels start grey; Fields recolours them once a
        // radio button is checked.
        Colour(kGrey);
        FrRegisterMsg(frame, STORE_MSG_LINK_SHOWN);
    }

    // The two record messages count as handled even when there is nothing to copy. The shown
    // message is acted on but still answered with false.
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        switch (msg->id) {
        // On this page the fill message empties the password, while on the two new account pages
        // it copies the edits into a record. The name stays in its edit.
        case kStoreChildFill:
            WipeEdit(Child(kLinkPassword));
            return true;
        // Here the sign-in data is copied out, into the caller's record. Nothing tests whether the
        // edits are filled; the parent learns that from kCodeFilled.
        case kStoreChildRefresh:
            if (auto *r = static_cast<StoreLoginRecord *>(out)) {
                ReadText(Child(kLinkName), r->name, std::size(r->name));
                ReadText(Child(kLinkPassword), r->password, std::size(r->password));
            }
            return true;
        case STORE_MSG_LINK_SHOWN:
            // Brings the fields back in line with the button that is checked, without reporting a
            // choice or moving the focus to the name. With neither button checked the fields stay
            // as they are.
            if (Checked(Child(kLinkNew)))
                Fields(false, false);
            else if (Checked(Child(kLinkExisting)))
                Fields(true, false);
            return false;
        default:
            return false;
        }
    }

    // A radio button switches the two edits on or off through Fields; a change in either edit
    // leads to a new completeness report.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code == kCodeChosen && (n.childId == kLinkExisting || n.childId == kLinkNew))
            Fields(n.childId == kLinkExisting, true);
        else if (n.code == kCodeFilled && (n.childId == kLinkName || n.childId == kLinkPassword))
            Completeness();
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        // The page takes the width it is offered and asks for the height its rows need at that
        // width.
        if (m.desired)
            *m.desired = {m.width, Layout().Height(frame, m.width)};
    }
    void OnArranged(const FrArrangedMsg &a) override { Layout().Arrange(frame, a.clientWidth, a.clientHeight); }

private:
    // Built afresh from the constant table on each call, so measuring and arranging work from the
    // same rows and no layout state has to be kept.
    static FormLayout<std::size(kLinkRows)> Layout() { return {kLinkRows}; }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }

    // The message carries the address of the parameter, not the colour itself. It is valid only
    // until this call returns, so the receiver has to read the colour while the message is being
    // handled.
    void Colour(uint32_t colour) {
        for (uint32_t id : {kLinkName, kLinkPassword})
            FrSendMsg(Child(id), kLabelColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
    }
    // Sets the page for one of the two choices: enable is true for an existing account. notify is
    // true when the player has just chosen, and false when the page merely restores its state
    // after being shown.
    void Fields(bool enable, bool notify) {
        // The choice goes up before the completeness that follows from it, so the parent knows
        // which kind of account a later kCodeFilled belongs to.
        if (notify)
            FrNotifyParent(frame, kCodeChosen, enable ? 1 : 0, nullptr);
        FrEnable(Child(kLinkName), enable ? 1 : 0);
        FrEnable(Child(kLinkPassword), enable ? 1 : 0);
        Colour(enable ? kLight : kGrey);
        if (enable) {
            if (notify)
                FrSetFocus(Child(kLinkName));
            // Sent with or without notify: the edits may still hold text from before, and the
            // parent needs the current state rather than the last one reported.
            Completeness();
        } else {
            // Takes the focus away if it lies inside this page, so that it does not stay on an
            // edit just disabled. A focus elsewhere is left alone. No completeness is sent on this
            // path.
            const HFrame focus = FrGetFocus();
            if (focus && FrIsAncestor(frame, focus))
                FrSetFocus(0);
        }
    }
    // Asks just for some text in both edits; whether name and password are right is not judged
    // here.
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
// Bit i belongs to the indicator with id kLoginIndicators + i, so the order of the rules must
// match the order in which the indicators are created.
enum LoginRule : uint32_t { kRuleName = 1, kRulePassword = 2, kRuleTexts = 4 };
// All three rule bits together, 1 + 2 + 4. A new rule needs its bit added here too, or the page
// would never compare as complete.
constexpr uint32_t kLoginComplete = 7;
// More than the password edits are made for (14 with the terminator, so 13 characters), which
// means reading 16 does not cut what was typed.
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
        // The four texts take consecutive ids 7 to 10 from kLoginHeading on, and the layout rows
        // name 8, 9 and 10 by number. The heading alone has a different style.
        for (uint32_t i = 0; i < 4; ++i)
            MakeText(frame, kLoginHeading + i, i == 0 ? 0x8300 : 0x300, texts[i]);
        MakeEdit(frame, kLoginName, kCtlEditDigits | kCtlEditLetters, 34877, 13, 0x300);
        MakeEdit(frame, kLoginPassword, kCtlEditPassword | kCtlEditNoBlanks, 34878, 14, 0x300);
        MakeEdit(frame, kLoginRepeat, kCtlEditPassword | kCtlEditNoBlanks, 36098, 14, 0x300);
        MakeEdit(frame, kLoginTextA, kCtlEditIme, 34869, 257, 0x300);
        MakeEdit(frame, kLoginTextB, kCtlEditIme, 34870, 33, 0x300);
        MakeButton(frame, kLoginOption, 0x8300, 40397);
        const uint32_t rules[3] = {36300, 36301, 36302};
        // Creates ids 11 to 13 in the order of the LoginRule bits; Update relies on that pairing.
        for (uint32_t i = 0; i < 3; ++i)
            FrCreate(frame, 0x300, kLoginIndicators + i, StoreRuleIndicatorProc,
                     reinterpret_cast<uintptr_t>(TextEncodeId(rules[i])), nullptr);
        // With no rule met yet, each indicator shows its rule as open and the parent is told 0,
        // provided the page is enabled.
        Update();
    }

    // Copies what the edits hold without looking at the rule bits, so the caller should ask only
    // after the page has reported itself complete. The repeated password is not copied: the record
    // gets the spelling of the first edit.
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

    // Works out again just the rule the changed edit belongs to and keeps the other bits. Either
    // password edit leads to the same rule, since it compares both. The two texts need at least
    // three characters and one character. Other children cause no update.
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

    // Sets or clears one bit and leaves the rest: with bits at 5, Set(kRulePassword, true) gives
    // 7, which is complete.
    void Set(uint32_t bit, bool holds) { bits = holds ? bits | bit : bits & ~bit; }
    void Update() {
        // A disabled page stays silent towards its indicators and its parent. The bits are still
        // kept, and OnEnableChanged sends them once the page is enabled.
        if (!FrIsEnabled(frame))
            return;
        // The indicator is sent 0 for a rule that holds and 1 for one that does not. With bits at
        // 5 the three get 0, 1 and 0.
        for (uint32_t i = 0; i < 3; ++i)
            FrSendMsg(Child(kLoginIndicators + i), kStoreRuleShow, (bits >> i) & 1 ? 0 : 1, nullptr);
        FrNotifyParent(frame, kCodeFilled, bits == kLoginComplete ? 1 : 0, nullptr);
    }

    uint32_t bits = 0;
};

// ---------------------------------------------------------------------------
// The new account page
// ---------------------------------------------------------------------------
enum NewChild : uint32_t {
    kNewCountries = 1,
    kNewMonth = 2,
    kNewDay = 3,
    kNewYear = 4,
    kNewStates = 5,
    kNewOptionA = 6,
    kNewOptionB = 7,
    kNewFirstName = 8,
    kNewLastName = 9,
    kNewStreet1 = 10,
    kNewStreet2 = 11,
    kNewCity = 12,
    kNewPostal = 13,
    kNewRegion = 14,
    kNewTelephone = 15,
    kNewEmail = 16,
    // Starts the run of six texts, ids 17 to 22, made in one loop; 18 to 21 have no names and
    // appear as plain numbers in kNewRows.
    kNewCountryLabel = 17,
    kNewStateLabel = 22,
    kNewIndicators = 23,
};
// The values are positional and must keep the order of AddressIds' fields. The second street line
// is not among them, so the address helper is not told of it.
constexpr AddressIds kNewAddressIds{kNewCountries, kNewStates, kNewStateLabel, kNewStreet1, kNewCity, kNewRegion,
                                    kNewPostal};
// As on the login page, bit i goes with indicator kNewIndicators + i, and kNewComplete is the sum
// of the five bits.
enum NewRule : uint32_t { kRuleNames = 1, kRuleBirth = 2, kRuleAddress = 4, kRuleTelephone = 8, kRuleEmail = 16 };
constexpr uint32_t kNewComplete = 31;
constexpr uint32_t kNewRuleCount = 5;
// Both the first year in the list and the base for turning a selection into a year: selection 85
// means 1985. Changing one use without the other would shift the stored birth years.
constexpr uint32_t kFirstBirthYear = 1900;
constexpr uint32_t kTextDay = 4;  // {1: the day}

constexpr FormRow kNewRows[] = {
    {kNoChild, 18, kNoChild},          {kNoChild, kNewFirstName, kNoChild}, {kNoChild, kNewLastName, kNoChild},
    {19, kNewMonth, kNewDay},          {kNoChild, kNewYear, kNoChild},      {kNoChild, 20, kNoChild},
    {kNoChild, kNewStreet1, kNoChild}, {kNoChild, kNewStreet2, kNoChild},   {kNewCountryLabel, kNewCountries, kNoChild},
    {kNewStateLabel, kNewStates, kNoChild}, {kNoChild, kNewRegion, kNoChild}, {kNoChild, kNewCity, kNoChild},
    {kNoChild, kNewPostal, kNoChild},  {kNoChild, 21, kNoChild},            {kNoChild, kNewTelephone, kNoChild},
    {kNoChild, kNewEmail, kNoChild},   {kNoChild, kNewOptionA, kNewOptionB}, {kNoChild, 23, kNoChild},
    {kNoChild, 24, kNoChild},          {kNoChild, 25, kNoChild},            {kNoChild, 26, kNoChild},
    {kNoChild, 27, kNoChild},
};

#if VD_TEST_BUILD
// A year of 0 means that no test date is set and Today reads the clock.
OsDate g_todayForTest{};
#endif

// Reads the clock anew on each call, so the age check follows the date even if the page stays open
// past midnight.
OsDate Today() {
    OsDate d{};
#if VD_TEST_BUILD
    if (g_todayForTest.year)
        return g_todayForTest;
#endif
    OsFileTimeToDate(&d, PlatSystemFileTime());
    return d;
}

class StoreNewAccountPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreNewAccountPage";
    static constexpr FrProc kBaseProc = CtlDefProc;

    void OnInitialize() {
        MakeBackground(frame);
        const uint32_t texts[6] = {36097, 34871, 40398, 34873, 34875, 36096};
        const uint32_t styles[6] = {0x8300, 0x8300, 0x300, 0x300, 0x8300, 0x8301};
        for (uint32_t i = 0; i < 6; ++i)
            MakeText(frame, kNewCountryLabel + i, styles[i], texts[i]);
        MakeEdit(frame, kNewFirstName, kCtlEditIme, 34867, 29, 0x300);
        MakeEdit(frame, kNewLastName, kCtlEditIme, 34868, 29, 0x300);
        MakeEdit(frame, kNewStreet1, kCtlEditIme, 34872, 33, 0x300);
        MakeEdit(frame, kNewStreet2, kCtlEditIme, 1, 33, 0x300);
        MakeEdit(frame, kNewCity, kCtlEditIme, 36095, 29, 0x300);
        MakeEdit(frame, kNewPostal, 0, 34887, 13, 0x300);
        MakeEdit(frame, kNewRegion, kCtlEditIme, 40399, 33, 0x301);
        MakeEdit(frame, kNewTelephone, 0, 34874, 19, 0x300);
        MakeEdit(frame, kNewEmail, 0, 34876, 51, 0x300);
        MakeButton(frame, kNewOptionA, 0x40300, 420);
        MakeButton(frame, kNewOptionB, 0x40300, 421);
        const uint32_t rules[kNewRuleCount] = {41043, 44248, 41046, 41045, 41044};
        for (uint32_t i = 0; i < kNewRuleCount; ++i)
            FrCreate(frame, 0x300, kNewIndicators + i, StoreRuleIndicatorProc,
                     reinterpret_cast<uintptr_t>(TextEncodeId(rules[i])), nullptr);
        MakeList(frame, kNewCountries, 0x1300);
        MakeList(frame, kNewStates, 0x1301);
        // Comes after both lists are made, since Fill gets just the frame and the ids and has to
        // find them as children.
        codes.Fill(frame, kNewAddressIds);
        AddMonths(MakeList(frame, kNewMonth, 0x1300));
        if (const HFrame days = MakeList(frame, kNewDay, 0x1300)) {
            // Days go in from 1 upwards, so the selection is the day less one; BirthHolds and Fill
            // add the one back.
            for (uint32_t d = 1; d <= 31; ++d)
                CtlDropListAddItem(days, TextEncodeIdParams(kTextDay, {{1, d}}), d);
        }
        // The last year offered is the one whose people turn 13 this year: in 2024 it is 2011.
        // Month and day then decide in BirthHolds. The maximum keeps the list from ending before
        // its first year.
        const uint32_t year = Today().year;
        AddYears(MakeList(frame, kNewYear, 0x1300), kFirstBirthYear, std::max(year - 13, kFirstBirthYear));
        UpdateConditional();
        FrRegisterMsg(frame, kFrMsgLanguage);
        Update();
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        if (msg->id != kStoreChildFill)
            return false;
        if (auto *r = static_cast<StoreAccountRecord *>(out))
            Fill(r);
        return true;
    }

    void OnEnableChanged(uintptr_t enabled) override {
        if (enabled)
            UpdateConditional();
    }

    // The lists are filled again for the new language, and since that can touch the selections,
    // the address rule is worked out again before the indicators are updated.
    void OnLanguage(const FrLanguageMsg &) override {
        codes.Refill(frame, kNewAddressIds);
        Rule(kRuleAddress, AddressHolds());
        Update();
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCodeFilled)
            return;
        switch (n.childId) {
        case kNewCountries:
        case kNewStates:
            // The codes must take in the new choice before AddressHolds runs, because the address
            // is judged from them.
            codes.Chosen(frame, kNewAddressIds, uint32_t(n.childId), n.data);
            Rule(kRuleAddress, AddressHolds());
            break;
        case kNewMonth:
        case kNewDay:
        case kNewYear:
            Rule(kRuleBirth, BirthHolds());
            Rule(kRuleAddress, AddressHolds());
            break;
        case kNewFirstName:
        case kNewLastName:
            Rule(kRuleNames, Length(Child(kNewFirstName)) && Length(Child(kNewLastName)));
            break;
        case kNewStreet1:
        case kNewStreet2:
        case kNewCity:
        case kNewPostal:
        case kNewRegion:
            Rule(kRuleAddress, AddressHolds());
            break;
        case kNewTelephone:
            Rule(kRuleTelephone, TelephoneHolds());
            break;
        // The rule needs just the verdict, where 0 means valid. The converted copy is thrown away,
        // and Fill later takes the address as it stands in the edit.
        case kNewEmail: {
            char16_t email[std::size(StoreAccountRecord{}.email) + 1], lowered[std::size(StoreAccountRecord{}.email) + 1];
            ReadText(Child(kNewEmail), email, std::size(email));
            Rule(kRuleEmail, GmEmailValidate(lowered, email, std::size(lowered), 0) == 0);
            break;
        }
        default:
            return;
        }
        Update();
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {m.width, Layout().Height(frame, m.width)};
    }
    void OnArranged(const FrArrangedMsg &a) override { Layout().Arrange(frame, a.clientWidth, a.clientHeight); }

private:
    static FormLayout<std::size(kNewRows)> Layout() { return {kNewRows}; }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }

    void UpdateConditional() { codes.ShowConditional(frame, kNewAddressIds); }
    bool AddressHolds() const { return codes.Complete(frame, kNewAddressIds); }
    // A selection below 0 means nothing is chosen yet, and the rule fails. Otherwise the player
    // must be at least 13: someone born on 15 June 2011 fails on 14 June 2024 and passes the day
    // after.
    bool BirthHolds() const {
        const int32_t year = Selected(Child(kNewYear)), month = Selected(Child(kNewMonth)),
                      day = Selected(Child(kNewDay));
        if (year < 0 || month < 0 || day < 0)
            return false;
        const OsDate today = Today();
        return StoreAccountAge(kFirstBirthYear + uint32_t(year), uint32_t(month) + 1, uint32_t(day) + 1, today.year,
                               today.month, today.day) > 12;
    }
    // Cleans the edit as well as judging it. The text is written back only when something was
    // removed, so if that write makes the edit report a change, the next pass finds nothing to
    // remove and does not write again. At least nine digits are needed.
    bool TelephoneHolds() {
        char16_t text[std::size(StoreAccountRecord{}.telephone) + 1];
        ReadText(Child(kNewTelephone), text, std::size(text));
        uint32_t digits = 0;
        if (StoreTelephoneClean(text, &digits))
            CtlEditSetText(Child(kNewTelephone), text);
        return digits > 8;
    }

    void Rule(uint32_t bit, bool holds) { bits = holds ? bits | bit : bits & ~bit; }
    void Update() {
        for (uint32_t i = 0; i < kNewRuleCount; ++i)
            FrSendMsg(Child(kNewIndicators + i), kStoreRuleShow, (bits >> i) & 1 ? 0 : 1, nullptr);
        FrNotifyParent(frame, kCodeFilled, bits == kNewComplete ? 1 : 0, nullptr);
    }

    // Copies the form without checking the rules. A part of the birth date that is not chosen
    // becomes 0, which no real selection gives, as months and days are stored from 1.
    void Fill(StoreAccountRecord *r) const {
        const int32_t year = Selected(Child(kNewYear)), month = Selected(Child(kNewMonth)),
                      day = Selected(Child(kNewDay));
        r->birthYear = year >= 0 ? kFirstBirthYear + uint32_t(year) : 0;
        r->birthMonth = month >= 0 ? uint32_t(month) + 1 : 0;
        r->birthDay = day >= 0 ? uint32_t(day) + 1 : 0;
        // Only the first of the two options is read, so 0 stands for the second as well as for
        // neither.
        r->option = Checked(Child(kNewOptionA)) ? 1 : 0;
        ReadText(Child(kNewFirstName), r->firstName, std::size(r->firstName));
        ReadText(Child(kNewLastName), r->lastName, std::size(r->lastName));
        ReadText(Child(kNewStreet1), r->street1, std::size(r->street1));
        ReadText(Child(kNewStreet2), r->street2, std::size(r->street2));
        ReadText(Child(kNewCity), r->city, std::size(r->city));
        // A state code goes out only for a US address with a state chosen; other cases get
        // kCodeOther.
        StrCopyW(r->state, codes.InUs() && codes.state ? codes.state : kCodeOther, std::size(r->state));
        // Emptied first, so text left in a region edit that is no longer shown does not get into
        // the record.
        r->region[0] = 0;
        if (codes.RegionShown())
            ReadText(Child(kNewRegion), r->region, std::size(r->region));
        StrCopyW(r->country, codes.country ? codes.country : kCodeNone, std::size(r->country));
        r->empty[0] = 0;
        ReadText(Child(kNewPostal), r->postal, std::size(r->postal));
        ReadText(Child(kNewTelephone), r->telephone, std::size(r->telephone));
        ReadText(Child(kNewEmail), r->email, std::size(r->email));
    }

    AddressCodes codes;
    uint32_t bits = 0;
};

// Plain A to Z in both cases. An accented letter is not a letter here, so in StorePasswordRule it
// counts as the required non-letter.
bool AsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace store_checkout

// The name needs an unaccented first letter and at least five characters: "abcd" fails and "abcde"
// passes. An empty name fails at its terminator. Which other characters may occur is left to the
// edit's flags.
bool StoreLoginNameRule(const char16_t *name) {
    return name && store_checkout::AsciiLetter(name[0]) && StrLenW(name) > 4;
}

// A password holds when it has at least eight characters, starts with a letter, contains a
// non-letter and matches its repeat apart from case. "password" fails for want of a non-letter;
// "passw0rd" passes.
bool StorePasswordRule(const char16_t *password, const char16_t *repeat) {
    using store_checkout::AsciiLetter;
    using store_checkout::kPasswordRead;
    if (!password || !repeat)
        return false;
    // Lengths are capped before they are compared, so what lies beyond the sixteenth character
    // plays no part, neither in the length test nor in the comparison.
    const uint32_t n = std::min<uint32_t>(StrLenW(password), kPasswordRead);
    const uint32_t m = std::min<uint32_t>(StrLenW(repeat), kPasswordRead);
    if (n != m || n <= 7 || !AsciiLetter(password[0]))
        return false;
    bool nonLetter = false;
    for (uint32_t i = 0; i < n; ++i) {
        // Folds A to Z only, so "Passw0rd" and "passw0rd" count as the same, while other
        // characters must match exactly.
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
        if (fold(password[i]) != fold(repeat[i]))
            return false;
        if (i > 0 && !AsciiLetter(password[i]))
            nonLetter = true;
    }
    return nonLetter;
}

uintptr_t StoreLinkExistingProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The procedure gets its name while the class is set up; after that, this and all other
    // messages go on to the page instance.
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreLinkExistingProc, store_checkout::StoreLinkPage::kProcName);
    return UiCtlInstance<store_checkout::StoreLinkPage>::Proc(msg, value, out);
}

// Whole years completed on the given date; months and days just have to be counted the same way in
// both dates. Born 15 June 2011, the age on 14 June 2024 is 12, and on 15 June it is 13.
uint32_t StoreAccountAge(uint32_t birthYear, uint32_t birthMonth, uint32_t birthDay, uint32_t year, uint32_t month,
                         uint32_t day) {
    // The numbers are unsigned, so a birth year in the future would otherwise wrap to a huge age
    // and pass the age check.
    if (birthYear > year)
        return 0;
    uint32_t age = year - birthYear;
    const bool toCome = birthMonth > month || (birthMonth == month && birthDay > day);
    // Testing age stops 0 from wrapping when the birthday is still to come in the year of birth:
    // born in December 2024 and seen in June 2024 gives 0.
    return toCome && age ? age - 1 : age;
}

// Cleans a terminated text in place and returns whether anything was removed. "+49.30/1234567"
// becomes "+4930/1234567" with 11 digits and a result of true. Signs, brackets, blanks and the x
// are kept but not counted; digits may be null.
bool StoreTelephoneClean(char16_t *text, uint32_t *digits) {
    const auto kept = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || c == u' ' || c == u'(' || c == u')' || c == u'+' || c == u'-' ||
               c == u'/' || c == u'X' || c == u'x' || c == u'\\';
    };
    uint32_t n = 0, out = 0;
    bool removed = false;
    for (uint32_t i = 0; text[i]; ++i) {
        if (!kept(text[i])) {
            removed = true;
            continue;
        }
        n += text[i] >= u'0' && text[i] <= u'9';
        // The write position never passes the read position, so the text can be closed up in its
        // own buffer without overwriting what is still to be read.
        text[out++] = text[i];
    }
    // Ends the shortened text; without it the old tail would still follow.
    text[out] = 0;
    if (digits)
        *digits = n;
    return removed;
}

#if VD_TEST_BUILD
void StoreAccountSetDateForTest(uint32_t year, uint32_t month, uint32_t day) {
    // Clears the whole date first, so fields not set below are zero. Passing year 0 puts Today
    // back on the real clock.
    store_checkout::g_todayForTest = {};
    store_checkout::g_todayForTest.year = year;
    store_checkout::g_todayForTest.month = month;
    store_checkout::g_todayForTest.day = day;
}
#endif

uintptr_t StoreCreateNewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreCreateNewProc, store_checkout::StoreNewAccountPage::kProcName);
    return UiCtlInstance<store_checkout::StoreNewAccountPage>::Proc(msg, value, out);
}

uintptr_t StoreCreateLoginProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreCreateLoginProc, store_checkout::StoreLoginPage::kProcName);
    return UiCtlInstance<store_checkout::StoreLoginPage>::Proc(msg, value, out);
}
