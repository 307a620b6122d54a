// The account creation wizard: three pages (the choice of a new account,
// the postal address, the e-mail address and password) shown and hidden
// from one table of children, moved through with the page navigation; the
// creation request to the auth server behind the network wait, and once the
// account exists its postal address, sent once and not awaited. Ending the
// wizard logs the new account out: the player logs in on the login screen.
//
// The pages are window objects of their own; each tells the wizard whether
// what it holds lets the player go on (6) or not (7).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrApi.h"
#include "Net/gc/GcApi.h"
#include "Text/GmNameApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiInterfaceStateApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/Controls/UiNameCreatorApi.h"
#include "Ui/UiAccountApi.h"
#include "Ui/UiAccountInt.h"
#include "Ui/UiCharCreateApi.h"

namespace act_create {

// The same numbers mean different things from different children: 6 is a press, a complete page or
// a dismissed dialog, and 7 an incomplete page or a cancelled wait. A handler therefore has to
// look at the child id before the code.
constexpr uint32_t kPressed = 6, kClicked = kFrNotifyMouseDown, kComplete = 6, kIncomplete = 7;
constexpr uint32_t kChoiceMade = 8, kWaitCancelled = 7, kDismissed = 6;
// A message number, not a length: Edit sends it with the limit as its value.
constexpr uint32_t kEditMaxLength = 74;
constexpr uint32_t kStyleWizard = 0x80, kStyleErrorText = 0x2000, kStyleDropList = 0x1000;
constexpr uint32_t kHeaderFont = 8;
// The network client's kind of the creation request, as GcCancel takes it.
constexpr uint32_t kAccountCreateKind = 0;

HFrame Child(HFrame frame, uint32_t id) {
    return FrGetChild(frame, int32_t(id));
}

HFrame Label(HFrame page, uint32_t id, uint32_t text, const char16_t *name) {
    return FrCreate(page, 0, id, ActPageLabelProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
}

HFrame Static(HFrame page, uint32_t id, uint32_t style, const char16_t *text, const char16_t *name) {
    const HFrame f = FrCreate(page, style, id, CtlTextProc, 0, name);
    CtlTextSetText(f, text);
    return f;
}

// The limit counts characters without the terminator, which is why buffers for these fields are
// declared one longer.
HFrame Edit(HFrame page, uint32_t id, uint32_t style, uint32_t maxLength, const char16_t *name) {
    const HFrame f = FrCreate(page, style, id, ActPageEditProc, 0, name);
    FrSendMsg(f, kEditMaxLength, maxLength, nullptr);
    return f;
}

// A product panel the mouse passes through.
void Border(HFrame page, uint32_t id, const char16_t *name) {
    const HFrame f = FrCreate(page, 0, id, UiCtlPanelProc, 0, name);
    FrSetMouseFlags(f, 0, ~0u);
    FrSetOrder(f, -1);
}

// The buffer must hold chars + 1 characters. A missing child leaves it empty, so the checks treat
// an absent field like one not filled in.
void ReadEdit(HFrame page, uint32_t id, char16_t *out, uint32_t chars) {
    out[0] = 0;
    if (const HFrame f = Child(page, id))
        CtlEditGetText(f, out, chars + 1);
}

// The status icons of one page kind share one list of cells: made with the
// kind's first frame, released with its last.
uintptr_t SharedMarks(HFrameImageList &marks, const FrameMsg *msg, const char *kind) {
    // A result of 1 tells the page's procedure that the message was about the shared cells and
    // must not reach the page instance; 0 lets it through.
    if (msg->id == kFrMsgClassInit) {
        ASSERTMSG(!marks, kind);
        if (!marks)
            marks = UiNameMarksCreate();
        return 1;
    }
    if (msg->id == kFrMsgClassShutdown) {
        if (marks)
            HandleClose(HandleOf(marks));
        // Back to null, so that the next class start finds no cells and makes new ones.
        marks = nullptr;
        return 1;
    }
    return 0;
}

void SetMark(HFrame page, uint32_t id, HFrameImageList marks, bool met) {
    if (const HFrame icon = Child(page, id))
        CtlImageListSetImage(icon, marks, met ? kUiNameMarkMet : kUiNameMarkUnmet);
}

// The icon starts as unmet, matching fields that are still empty; later changes go through
// SetMark.
HFrame Icon(HFrame page, uint32_t id, HFrameImageList marks, const char16_t *name) {
    const HFrame f = FrCreate(page, 0, id, CtlImageListProc, 0, name);
    CtlImageListSetImage(f, marks, kUiNameMarkUnmet);
    return f;
}

// ---------------------------------------------------------------------------
// The e-mail page
// ---------------------------------------------------------------------------
HFrameImageList g_emailMarks = nullptr;

constexpr uint32_t kTextPolicy = 54, kTextExplain = 31429, kTextEmail = 55, kTextEmailVerify = 56;
constexpr uint32_t kTextPassword = 172, kTextPasswordVerify = 57;
// Used both by the length check and as the number shown in the password message, so the two agree.
constexpr uint32_t kPasswordLeast = 7;
// ActPageBackdropProc reads this as bits: 4 has bit 0 clear and bit 8 clear, which gives picture 0
// drawn from its top row. The address page's 5 gives picture 1, also from the top.
constexpr uint32_t kEmailBackdrop = 4;
constexpr uint32_t kBackdropLayer = 1, kBackdropLower = 8;
constexpr uint32_t kBackdropTexture = 512, kBackdropRows = 380;
constexpr float kBackdropRightGap = 8.0f;

// One requirement of the e-mail page. The index of a row is also the offset of its message from
// kActEmailFirstError, of its icon from kActEmailFirstIcon, and its place in the passed array of
// RunChecks, so rows cannot be reordered alone.
struct Check {
    // The edit that gets the focus when the player clicks the row's message, and whose changes
    // start the checks.
    uint32_t field;
    uint32_t text;
    const char16_t *errorName;
    const char16_t *iconName;
};
constexpr Check kChecks[kActEmailChecks] = {
    {kActEmailEdit, 52, u"ErrorEmail", u"ErrorEmailImg"},
    {kActEmailVerifyEdit, 129, u"ErrorEmailVerify", u"ErrorEmailVerifyImg"},
    {kActEmailPasswordEdit, 297, u"ErrorPassword", u"ErrorPasswordImg"},
    {kActEmailPasswordVerifyEdit, 53, u"ErrorPasswordVerify", u"ErrorPasswordVerifyImg"},
};

// Holds no values of its own: the edits are the only store. A change in one of the four runs all
// checks and reports the outcome to the wizard, which fetches the address and password with
// kActEmailMsgRead when it sends the request.
class EmailPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActCrEmail";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrSetFont(Static(frame, 1, 0, TextEncodeId(kTextPolicy), u"EmailPolicyText"), kHeaderFont);
        Static(frame, 0, 0, TextEncodeId(kTextExplain), u"EmailExplain");
        Label(frame, 2, kTextEmail, u"EmailText");
        Border(frame, 10, u"Border");
        Edit(frame, kActEmailEdit, 0, kActEmailChars, u"EmailEdit");
        Label(frame, 4, kTextEmailVerify, u"EmailVerifyText");
        Edit(frame, kActEmailVerifyEdit, 0, kActEmailChars, u"EmailVerifyEdit");
        Label(frame, 6, kTextPassword, u"PasswordText");
        Edit(frame, kActEmailPasswordEdit, kCtlEditPassword, kActPasswordChars, u"PasswordEdit");
        Label(frame, 8, kTextPasswordVerify, u"PasswordVerifyText");
        Edit(frame, kActEmailPasswordVerifyEdit, kCtlEditPassword, kActPasswordChars, u"PasswordVerifyEdit");
        for (uint32_t i = 0; i < kActEmailChecks; ++i) {
            const Check &c = kChecks[i];
            // Row 2 is the password row, whose text takes the least length as parameter 1; the
            // other texts have no parameters.
            const char16_t *text = i == 2 ? TextEncodeIdParams(c.text, {{1, int32_t(kPasswordLeast)}}) : TextEncodeId(c.text);
            Static(frame, kActEmailFirstError + i, kStyleErrorText, text, c.errorName);
            Icon(frame, kActEmailFirstIcon + i, g_emailMarks, c.iconName);
        }
        FrSetForm(frame, u"ActCrEmail");
        FrPushProc(frame, ActPageBackdropProc, kEmailBackdrop);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // A click on a message leads the player to the field it is about: the second message,
        // offset 1, focuses the field that repeats the address.
        if (n.childId >= kActEmailFirstError && n.childId < kActEmailFirstError + kActEmailChecks) {
            if (n.code == kClicked)
                if (const HFrame field = Child(frame, kChecks[n.childId - kActEmailFirstError].field))
                    FrSetFocus(field);
            return;
        }
        for (const Check &c : kChecks)
            if (n.childId == c.field && n.code == kPressed) {
                RunChecks();
                return;
            }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kActEmailMsgRead)
            return false;
        // The two repeated fields are not handed over, since they serve only the comparison in
        // RunChecks. The message counts as handled even without a record.
        if (ActCrEmailValues *v = UiArg<kActEmailMsgRead>(value)) {
            ReadEdit(frame, kActEmailEdit, v->email, kActEmailChars);
            ReadEdit(frame, kActEmailPasswordEdit, v->password, kActPasswordChars);
        }
        return true;
    }

private:
    // The four checks in order; each later one stands on the one before.
    void RunChecks() {
        // The record a takes the values as first typed and b their repetitions.
        ActCrEmailValues a{}, b{};
        ReadEdit(frame, kActEmailEdit, a.email, kActEmailChars);
        ReadEdit(frame, kActEmailVerifyEdit, b.email, kActEmailChars);
        ReadEdit(frame, kActEmailPasswordEdit, a.password, kActPasswordChars);
        ReadEdit(frame, kActEmailPasswordVerifyEdit, b.password, kActPasswordChars);
        char16_t lowered[kActEmailChars + 1];
        bool passed[kActEmailChecks];
        // Zero is the accepting result of GmEmailValidate. What it writes to lowered is not used;
        // the comparison below works on the text as typed.
        passed[0] = GmEmailValidate(lowered, a.email, kActEmailChars + 1, 0) == 0;
        passed[1] = passed[0] && StrCompareW(a.email, b.email) == 0;
        passed[2] = StrLenW(a.password) >= kPasswordLeast;
        // Two empty passwords are equal, but their length 0 is below 7, so passed[2] is false and
        // the repetition is not marked as met either. Six characters typed twice fail both rows,
        // seven pass both.
        passed[3] = passed[2] && StrCompareW(a.password, b.password) == 0;
        // The clearing has to stay after the last comparison; from here on only the passed array
        // is needed.
        memset(a.password, 0, sizeof a.password);
        memset(b.password, 0, sizeof b.password);
        bool all = true;
        // The loop does not stop at the first failure, because each icon must be set on every run,
        // also back to unmet.
        for (uint32_t i = 0; i < kActEmailChecks; ++i) {
            SetMark(frame, kActEmailFirstIcon + i, g_emailMarks, passed[i]);
            all = all && passed[i];
        }
        FrNotifyParent(frame, all ? kComplete : kIncomplete, 0, nullptr);
    }
};

// ---------------------------------------------------------------------------
// The address page
// ---------------------------------------------------------------------------
HFrameImageList g_addressMarks = nullptr;

constexpr uint32_t kTextAddressExplain = 44, kTextAddressError = 43, kTextNoCountry = 79;
constexpr uint32_t kAddressBackdrop = 5;
constexpr float kCountryListHeight = 160.0f;
// Stands for no country wherever codes are compared, so Complete can refuse it with one test.
constexpr const char16_t *kNoCountryCode = u"__";
// The countries listed first, in this order.
constexpr const char16_t *kFirstCountries[] = {u"__", u"CA", u"FR", u"DE", u"IT", u"ES", u"GB", u"US"};
constexpr uint32_t kFirstCountryCount = sizeof kFirstCountries / sizeof kFirstCountries[0];

struct Field {
    uint32_t labelId, editId, text, chars;
    const char16_t *labelName, *editName;
};
constexpr Field kFields[] = {
    {0, kActAddressFirstName, 45, kActNameChars, u"NameFirstText", u"NameFirstEdit"},
    {2, kActAddressLastName, 46, kActNameChars, u"NameLastText", u"NameLastEdit"},
    {5, kActAddressLine1, 47, kActLineChars, u"Address1Text", u"Address1Edit"},
    {7, kActAddressLine2, 48, kActLineChars, u"Address2Text", u"Address2Edit"},
    {9, kActAddressCity, 49, kActCityChars, u"CityText", u"CityEdit"},
    {11, kActAddressPostal, 50, kActPostalChars, u"PostalText", u"PostalEdit"},
};

// The result is not null: an item without a country and a country without a code both give "__",
// which Complete takes as no choice. The value is the number stored with the list item, not its
// position in the list.
const char16_t *CountryCode(uint32_t value) {
    if (value == kActCountryNone)
        return kNoCountryCode;
    const char16_t *code = ConstGetCountryCode(value);
    return code ? code : kNoCountryCode;
}

// The position in kFirstCountries, or the table's length for the rest: "__" gives 0, "CA" 1, "US"
// 7 and a country not listed there 8. Only the first two characters count.
uint32_t CountryRank(uint32_t value) {
    const char16_t *code = CountryCode(value);
    for (uint32_t i = 0; i < kFirstCountryCount; ++i)
        if (StrCompareW(code, kFirstCountries[i], 2) == 0)
            return i;
    return kFirstCountryCount;
}

// Keeps its values in the controls and only remembers whether the player has changed something.
// The wizard takes the values with kActAddressMsgRead, and kActAddressMsgFill puts a record into
// the fields.
class AddressPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActCrAddress";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrSetFont(Static(frame, 4, 0, TextEncodeId(kTextAddressExplain), u"AddressExplainText"), kHeaderFont);
        Border(frame, 15, u"Border");
        for (const Field &f : kFields) {
            Label(frame, f.labelId, f.text, f.labelName);
            Edit(frame, f.editId, 0, f.chars, f.editName);
        }
        Label(frame, 13, 51, u"CountryText");
        const HFrame countries = FrCreate(frame, kStyleDropList, kActAddressCountry, UiCtlDropListProc, 0, u"CountryDroplist");
        Static(frame, kActAddressError, kStyleErrorText, TextEncodeId(kTextAddressError), u"ErrorAddress");
        Icon(frame, kActAddressIcon, g_addressMarks, u"ErrorAddressImg");
        FrSetForm(frame, u"ActCrAddress");
        FrPushProc(frame, ActPageBackdropProc, kAddressBackdrop);
        // Comes after the creation of the controls; it leaves the list sorted and with its first
        // item selected.
        FillCountries(countries);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kActAddressError) {
            if (n.code == kClicked)
                if (const HFrame first = Child(frame, kActAddressFirstName))
                    FrSetFocus(first);
            return;
        }
        const bool isField = n.childId == kActAddressCountry ||
                             std::any_of(std::begin(kFields), std::end(kFields),
                                         [&](const Field &f) { return f.editId == n.childId; });
        if (!isField)
            return;
        // A change of a field or of the country marks the page edited and
        // checks it again. Their other reports (focus, the list opened or
        // closed) leave both alone: they come between a choice and a click
        // on Next, and a field emptied after it was first typed into must
        // be seen too.
        if (n.code != kPressed)
            return;
        // Set before the check, since Recheck reads it and would otherwise report the player's
        // first change as incomplete.
        m_edited = true;
        Recheck();
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kActAddressMsgRead) {
            if (ActCrAddressValues *v = UiArg<kActAddressMsgRead>(value))
                Read(*v);
            return true;
        }
        if (msg->id == kActAddressMsgFill) {
            if (const ActCrAddressValues *v = UiArg<kActAddressMsgFill>(value))
                Fill(*v);
            return true;
        }
        return false;
    }

private:
    HFrame Countries() const { return Child(frame, kActAddressCountry); }

    void FillCountries(HFrame countries) {
        // Takes a value of its own, as the other items use their index in the country table as
        // value.
        CtlDropListAddItem(countries, TextEncodeId(kTextNoCountry), kActCountryNone);
        for (uint32_t i = 0; i < kConstCountryCount; ++i) {
            const char16_t *name = ConstGetCountryName(i);
            // A null name ends the filling, even before kConstCountryCount is reached.
            if (!name)
                break;
            CtlDropListAddItem(countries, name, i);
        }
        // Message 82 hands the list its ordering function. The entry for no country has rank 0 and
        // so belongs at the top.
        FrSendMsg(countries, 82, reinterpret_cast<uintptr_t>(&ActCrCountryAfter), nullptr);
        CtlDropListSetMaxHeight(countries, kCountryListHeight);
        // Message 81 selects by position. Position 0 is the entry for no country, so a new page
        // cannot be complete until a country is picked.
        FrSendMsg(countries, 81, 0, nullptr);
    }

    int32_t Selected() const {
        // Stays -1 when the list is missing or does not write an index; callers must test for that
        // before they use it.
        int32_t index = -1;
        if (const HFrame c = Countries())
            FrSendMsg(c, 76, reinterpret_cast<uintptr_t>(&index), nullptr);
        return index;
    }

    // Needs first name, last name, city, postal code, one of the two address lines and a real
    // country. Only presence is tested, not the form of the text.
    bool Complete() const {
        // One buffer serves all fields, because only its first character is looked at.
        char16_t text[kActLineChars + 1];
        const auto filled = [&](uint32_t id) {
            ReadEdit(frame, id, text, kActLineChars);
            return text[0] != 0;
        };
        if (!filled(kActAddressFirstName) || !filled(kActAddressLastName) || !filled(kActAddressCity) ||
            !filled(kActAddressPostal))
            return false;
        if (!filled(kActAddressLine1) && !filled(kActAddressLine2))
            return false;
        const int32_t index = Selected();
        if (index < 0)
            return false;
        // The position must be turned into the item's value first, because the sorted list does
        // not follow the order of the country table.
        const uint32_t value = CtlDropListGetItemValue(Countries(), uint32_t(index));
        return StrCompareW(CountryCode(value), kNoCountryCode, 2) != 0;
    }

    // The icon and the wizard follow; a page filled from a record stays
    // incomplete until the player edits a field.
    void Recheck() {
        const bool complete = Complete();
        // The icon shows completeness alone, while the report to the wizard also needs an edit. A
        // page just filled from a full record can thus show the met mark and still keep Next
        // disabled.
        SetMark(frame, kActAddressIcon, g_addressMarks, complete);
        FrNotifyParent(frame, complete && m_edited ? kComplete : kIncomplete, 0, nullptr);
    }

    void Read(ActCrAddressValues &v) const {
        // The order follows kFields, and each target must have room for that row's chars plus the
        // terminator.
        char16_t *const out[] = {v.firstName, v.lastName, v.line1, v.line2, v.city, v.postal};
        for (uint32_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i)
            ReadEdit(frame, kFields[i].editId, out[i], kFields[i].chars);
        // Cleared first, so that the country is empty when nothing is selected.
        v.country[0] = 0;
        const int32_t index = Selected();
        ASSERTMSG(index >= 0, "ActCrAddress: no country is selected");
        // Hands over the name as displayed, not the two-letter code; Fill looks for the same text.
        if (index >= 0)
            CtlDropListGetItemText(Countries(), uint32_t(index), kActCountryChars + 1, v.country);
    }

    void Fill(const ActCrAddressValues &v) {
        const char16_t *const in[] = {v.firstName, v.lastName, v.line1, v.line2, v.city, v.postal};
        for (uint32_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i)
            if (const HFrame f = Child(frame, kFields[i].editId))
                CtlEditSetText(f, in[i]);
        if (const HFrame c = Countries()) {
            uint32_t count = 0;
            // Message 74 writes the number of items through the pointer passed as its value.
            FrSendMsg(c, 74, reinterpret_cast<uintptr_t>(&count), nullptr);
            for (uint32_t i = 0; i < count; ++i) {
                char16_t name[kActCountryChars + 1] = {};
                CtlDropListGetItemText(c, i, kActCountryChars + 1, name);
                // Compares displayed names without regard to case. When no item matches, the
                // selection stays as it was.
                if (StrCompareNoCaseW(name, v.country) == 0) {
                    FrSendMsg(c, 81, i, nullptr);
                    break;
                }
            }
        }
        Recheck();
    }

    bool m_edited = false;
};

// ---------------------------------------------------------------------------
// The choice page
// ---------------------------------------------------------------------------
constexpr uint32_t kTextCreateOption = 162, kTextChoiceHeader = 160;
constexpr uint32_t kStyleRadio = kCtlBtnRadio;
constexpr float kBannerSize[2] = {512.0f, 64.0f};

// The first page: one radio button and a banner. It has nothing to read out; pressing the button
// is reported to the wizard at once and opens the way to page 1.
class ChoicePage : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActCrLogin";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    ~ChoicePage() {
        // The page owns the banner's material from OnInitialize until here.
        if (m_banner)
            HandleClose(HandleOf(m_banner));
    }
    void OnInitialize() {
        Border(frame, kActChoiceBorder, u"BorderCreate");
        FrCreate(frame, kStyleRadio, kActChoiceCreate, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextCreateOption)),
                 u"BtnCreate");
        FrSetFont(Static(frame, kActChoiceHeader, 0, TextEncodeId(kTextChoiceHeader), u"CreateHeader"), kHeaderFont);
        const HGrTexture texture = GrTextureCreateFromFile(FileIdName(kActBannerFile).name, 0);
        constexpr uint32_t op = 7;
        m_banner = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 992, 0);
        // The page needs its texture handle only to make the material, so it gives the handle up
        // here and keeps just the material.
        if (texture)
            HandleClose(HandleOf(texture));
        const HFrame banner = FrCreate(frame, 0, kActChoiceBanner, CtlImgProc, 0, u"ImgBanner");
        const float extent[2] = {1.0f, 1.0f}, origin[2] = {0.0f, 0.0f};
        CtlImgSetImage(banner, m_banner, extent, origin, kBannerSize);
        FrSetOrder(banner, 1);
        FrSetForm(frame, u"ActCreate-CreateLogin");
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The 1 sent as data is the only choice the wizard accepts from this page.
        if (n.childId == kActChoiceCreate && n.code == kPressed)
            FrNotifyParent(frame, kChoiceMade, 1, nullptr);
    }

private:
    HGrMaterial m_banner = nullptr;
};

uintptr_t ChoicePageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ChoicePage>::Proc(msg, value, out);
}

// ---------------------------------------------------------------------------
// The wizard
// ---------------------------------------------------------------------------
constexpr uint32_t kTextCancel = 24, kTextCreate = 447, kTextNext = 28, kTextPrev = 27;
constexpr uint32_t kTextCreated = 298;
constexpr uint32_t kStyleBack = kCtlBtnEscape, kStyleForward = kCtlBtnEnter;
// Indexed by page number: choice, address, e-mail.
constexpr uint32_t kPageTitles[kActCreatePages] = {78, 75, 76};
constexpr const char16_t *kForm = u"ActCreate-Base";
// The next link that lets the account be created: the page count.
constexpr int32_t kCreateMarker = int32_t(kActCreatePages);

// The fourth column is a mask with one bit per page: 0x2 shows the address on page 1 only, 0x3
// Next on pages 0 and 1, 0x6 Prev on pages 1 and 2, 0x7 a child on all three. Next and Create
// share the Enter style, Cancel and Prev the Escape style; their masks do not overlap, so a page
// shows just one of each pair.
const ActWizardRow kRows[] = {
    {kActCreateAddress, u"Address", ActCrAddressProc, 0x2, 0, kActRowFocus | kActRowPanel},
    {kActCreateBottomBar, u"BottomBar", UiArtBandProc, 0x7, -1, 0},
    {kActCreateEmail, u"Email", ActCrEmailProc, 0x4, 0, kActRowFocus | kActRowPanel},
    {kActCreateCancel, u"BtnCancel", ActStepButtonProc<kTextCancel, kStyleBack>, 0x1, 1, 0},
    {kActCreateCreate, u"BtnCreate", ActStepButtonProc<kTextCreate, kStyleForward>, 0x4, 1, kActRowEnableIfNext},
    {kActCreateLogin, u"Login", ChoicePageProc, 0x1, 0, kActRowPanel},
    {kActCreateNext, u"BtnNext", ActStepButtonProc<kTextNext, kStyleForward>, 0x3, 1, kActRowEnableIfNext},
    {kActCreatePrev, u"BtnPrev", ActStepButtonProc<kTextPrev, kStyleBack>, 0x6, 1, 0},
    {kActCreateTitle, u"TopBarText", UiStepTitleProc, 0x7, 1, 0},
};
constexpr uint32_t kRowCount = sizeof kRows / sizeof kRows[0];

// Page reports set the next link in m_nav, and Refresh brings the children in line with it. Create
// sends the request and sets m_waiting; OnPosted takes the answer, clears the flag and shows a
// dialog or returns the controls. Success and Cancel both finish in End.
class Wizard : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActCreate";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        // The answer to the creation request arrives as a posted message, so without this
        // registration OnPosted would have nothing to work on.
        FrRegisterMsg(frame, kFrMsgPosted);
        FrRegisterMsg(frame, kFrMsgLanguage);
        Refresh();
    }
    void OnLanguage(const FrLanguageMsg &) override { Refresh(); }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kActCreateLogin:
            // Page 0 gets page 1 as its next link, which enables Next; the page is not turned
            // until Next is pressed.
            if (n.code == kChoiceMade && n.data == 1)
                SetNextOn(0, 1);
            break;
        case kActCreateAddress:
            // A complete address links to page 2, an incomplete one to -1, which ActWizardShow
            // turns into a disabled Next.
            if (n.code == kComplete || n.code == kIncomplete)
                SetNextOn(1, n.code == kComplete ? 2 : -1);
            break;
        case kActCreateEmail:
            // The last page has no page after it; its link becomes the marker, which enables
            // Create instead.
            if (n.code == kComplete || n.code == kIncomplete)
                SetNextOn(2, n.code == kComplete ? kCreateMarker : -1);
            break;
        case kActCreateNext:
            if (n.code == kPressed && m_nav.IsValid(m_nav.GetNext())) {
                m_nav.Forward();
                Refresh();
            }
            break;
        case kActCreatePrev:
            if (n.code == kPressed && m_nav.IsValid(m_nav.GetPrev())) {
                m_nav.Back();
                Refresh();
            }
            break;
        case kActCreateCreate:
            // Tests the link again, so that a press counts only while the e-mail page is complete.
            if (n.code == kPressed && m_nav.GetNext() == kCreateMarker)
                Create();
            break;
        case kActCreateCancel:
        case kActCreateSuccess:
            if (n.code == kPressed)
                End();
            break;
        case kActCreateNetWait:
            // Only asks for the cancellation. The wait frame and m_waiting stay until an answer
            // reaches OnPosted.
            if (n.code == kWaitCancelled && m_waiting)
                GcCancel(kAccountCreateKind);
            break;
        case kActCreateError:
            // The error dialog is closed, so the controls that Create disabled come back for
            // another try.
            if (n.code == kDismissed)
                EnableAll(1);
            break;
        default:
            break;
        }
    }

    void OnPosted(const FrPostedMsg &p) override {
        // An answer that nobody waits for is ignored, so a repeated one cannot open a second
        // dialog or send the address twice.
        if (p.code != kGcNotifyAccountCreated || !m_waiting)
            return;
        uint32_t result = 0;
        if (!p.data || p.size < sizeof result) {
            LogRateLimited(2, __FILE__, __LINE__, "ActCreate: an account creation result of %u bytes was dropped", p.size);
            return;
        }
        // The result code is the first four bytes of the data. Copying it makes no demand on the
        // data's alignment.
        memcpy(&result, p.data, sizeof result);
        m_waiting = false;
        if (const HFrame wait = Child(frame, kActCreateNetWait))
            FrDestroy(wait);
        if (result == 0) {
            // The controls stay disabled behind this dialog; a press on it leads to End.
            UiMsgDlgCreate(frame, kActCreateSuccess, TextEncodeId(kTextCreated), 1, 0);
            SendAddress();
        } else if (result == 1) {
            // Result 1 gives the controls back without a dialog.
            EnableAll(1);
        } else {
            UiResultRecord record{};
            record.result = result;
            GcAccountCreateRecord created{};
            // The server address and region are filled in only when the data holds the whole
            // record; with shorter data the dialog gets the result code alone.
            if (p.size >= sizeof created) {
                memcpy(&created, p.data, sizeof created);
                record.serverAddress = created.address;
                record.region = int32_t(created.region);
            }
            // A dialog from an earlier failure has the same child id and has to go before the new
            // one is made.
            if (const HFrame old = Child(frame, kActCreateError))
                FrDestroy(old);
            UiErrorDlgCreate(frame, kActCreateError, kGcNotifyAccountCreated, &record);
        }
    }

private:
    // The way forward of a page changes only while it is the current one.
    void SetNextOn(int32_t page, int32_t next) {
        // A report from the address page while the e-mail page is current would otherwise
        // overwrite the link that belongs to Create.
        if (m_nav.GetCurrent() != page)
            return;
        m_nav.SetNext(next);
        Refresh();
    }

    // Runs at the start, after a page turn, after a change of the next link and on a language
    // change. It can be repeated freely, as ActWizardShow reuses the children that exist.
    void Refresh() {
        const int32_t page = m_nav.GetCurrent();
        ASSERTMSG(m_nav.IsValid(page), "ActCreate: no current page");
        // The page number indexes kPageTitles and is used as a shift count, so it must be valid
        // first.
        if (m_nav.IsValid(page))
            ActWizardShow(frame, kRows, kRowCount, uint32_t(page), m_nav.GetNext(), kActCreateTitle, kPageTitles[page],
                          kForm);
    }

    void EnableAll(uint32_t on) { ActWizardEnableAll(frame, kRows, kRowCount, on); }

    void Create() {
        // One request at a time: further presses have no effect until OnPosted clears the flag.
        if (m_waiting)
            return;
        EnableAll(0);
        FrCreate(frame, 0, kActCreateNetWait, DlgNetCancelProc, 0, nullptr);
        ActCrEmailValues v{};
        if (const HFrame page = Child(frame, kActCreateEmail))
            FrSendMsg(page, kActEmailMsgRead, UiWord<kActEmailMsgRead>(&v), nullptr);
        // Set before the request goes out, because OnPosted drops an answer that comes while the
        // flag is false.
        m_waiting = true;
        GcAccountCreate(v.email, v.password);
        memset(v.password, 0, sizeof v.password);
    }

    // Once the account exists: its postal address, whose result nobody
    // waits for.
    void SendAddress() {
        // The page is normally hidden by now, but hidden pages keep their frames and texts, so it
        // can still be read.
        const HFrame page = Child(frame, kActCreateAddress);
        if (!page) {
            LogPrintf(2, "ActCreate: the account was created without an address page");
            return;
        }
        ActCrAddressValues v{};
        FrSendMsg(page, kActAddressMsgRead, UiWord<kActAddressMsgRead>(&v), nullptr);
        // Here the postal code comes before the city, unlike in kFields and in Read. The call
        // takes the seven texts by position, so this order must not be matched to the others.
        const char16_t *const texts[7] = {v.firstName, v.lastName, v.line1, v.line2, v.postal, v.city, v.country};
        GcAccountDetailsSet(texts);
    }

    void End() {
        // Cancel and the success dialog can both lead here; the flag limits the notice to the
        // parent and the logout to one each.
        if (m_ended)
            return;
        m_ended = true;
        ActWizardEnd(frame);
        GcLogout();
    }

    CUiInterfaceState m_nav{kActCreatePages, 0};
    // True from the sending of the request until its answer has been accepted.
    bool m_waiting = false;
    bool m_ended = false;
};

}  // namespace act_create

// Returns 1 when a belongs after b. Lower ranks come first, so "US" with 7 stands before a country
// with 8, whatever their names; two countries of rank 8 are ordered by name without regard to
// case.
uint32_t ActCrCountryAfter(const char16_t *a, uint32_t valueA, const char16_t *b, uint32_t valueB) {
    const uint32_t rankA = act_create::CountryRank(valueA), rankB = act_create::CountryRank(valueB);
    if (rankA != rankB)
        return rankA > rankB ? 1 : 0;
    // Equal ranks inside the preferred table mean the same code, so neither goes after the other.
    if (rankA < act_create::kFirstCountryCount)
        return 0;
    // With a name missing, a is not placed after b.
    return a && b && StrCompareNoCaseW(a, b) > 0 ? 1 : 0;
}

uintptr_t ActCreateWizardProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The style bit is added while the base is being queried; the message then goes on to the
    // instance as usual.
    if (msg->id == kFrMsgQueryBase)
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value); q && q->style)
            *q->style |= act_create::kStyleWizard;
    return UiCtlInstance<act_create::Wizard>::Proc(msg, value, out);
}

uintptr_t ActCrEmailProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The shared cells are handled before the instance sees the message, and the two class
    // messages end here.
    if (act_create::SharedMarks(act_create::g_emailMarks, msg, "ActCrEmail: the status cells exist already"))
        return 0;
    return UiCtlInstance<act_create::EmailPage>::Proc(msg, value, out);
}

uintptr_t ActCrAddressProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (act_create::SharedMarks(act_create::g_addressMarks, msg, "ActCrAddress: the status cells exist already"))
        return 0;
    return UiCtlInstance<act_create::AddressPage>::Proc(msg, value, out);
}

namespace act_create {
// A page control names its base and hands it its creation value.
uintptr_t PageControlProc(const FrameMsg *msg, uintptr_t value, void *out, FrProc base) {
    if (msg->id == kFrMsgQueryBase)
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value)) {
            q->baseProc = base;
            // Passes the creation value through, which is how the text that Label gives to
            // FrCreate reaches CtlTextProc.
            q->baseParam = q->param;
        }
    return FrDefProc(msg, value, out);
}
}  // namespace act_create

uintptr_t ActPageLabelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return act_create::PageControlProc(msg, value, out, CtlTextProc);
}

uintptr_t ActPageEditProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return act_create::PageControlProc(msg, value, out, UiCtlEditProc);
}

uintptr_t ActPageBackdropProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace act_create;
    // Draws only when the pass includes layer 1. The message goes on to FrDefProc either way, so
    // the other drawing of the frame is not cut off.
    if (msg->id == kFrMsgDraw)
        if (const FrDrawParams *d = UiArg<kFrMsgDraw>(value); d && (d->layers & (1u << kBackdropLayer))) {
            // Bit 0 picks the picture; the wizards' pages (8) show its lower
            // part, the creation pages (4) its upper part.
            const uint32_t picture = msg->flags & 1;
            const FrQuadRect rect{0.0f, 0.0f, d->width - kBackdropRightGap, kActBackdropHeight};
            const FrTexSize texture{kBackdropTexture, kBackdropTexture};
            // The lower part starts at row 512 - 380 = 132 and so ends with the texture's last
            // row; the upper part starts at row 0.
            const FrPixelPos from{0, (msg->flags & kBackdropLower) ? int32_t(kBackdropTexture - kBackdropRows) : 0};
            const FrTexSize source{kBackdropTexture, kBackdropRows};
            FrAddTexture(msg->frame, &rect, FileIdName(kActBackdropFiles[picture]).name, &texture, &from, &source, 7, 0,
                         kBackdropLayer, nullptr);
        }
    return FrDefProc(msg, value, out);
}

// Makes the children fit the page: those of other pages are hidden, those of this page created
// when first needed and then shown. Children are not destroyed on a page turn, so typed text
// survives moving back and forth.
void ActWizardShow(HFrame wizard, const ActWizardRow *rows, uint32_t count, uint32_t page, int32_t next,
                   uint32_t titleChild, uint32_t titleText, const char16_t *form) {
    for (uint32_t i = 0; i < count; ++i) {
        const ActWizardRow &row = rows[i];
        HFrame child = act_create::Child(wizard, row.id);
        // The shift binds before the mask: 0x6 on page 1 gives 3, whose low bit is set; on page 0
        // the low bit of 6 is clear and the child is hidden.
        if (!(row.pages >> page & 1)) {
            if (child)
                FrShow(child, 0);
            continue;
        }
        if (!child) {
            child = FrCreate(wizard, 0, row.id, row.proc, 0, row.name);
            // A child that could not be made is passed over and tried again at the next call.
            if (!child)
                continue;
            // Done only at creation; on every call it would push one more panel procedure onto the
            // same frame.
            if (row.flags & kActRowPanel)
                FrPushProc(child, UiArtPanelProc, 0);
            if (row.order)
                FrSetOrder(child, row.order);
        }
        FrShow(child, 1);
        if (row.flags & kActRowFocus) {
            const HFrame focus = FrGetFocus();
            // This runs after each change of a field, so the focus moves only when it lies outside
            // the page. Otherwise the edit being typed into would lose it.
            if (focus != child && !(focus && FrIsAncestor(child, focus)))
                FrSetFocus(child);
        }
        if (row.flags & kActRowEnableIfNext)
            FrEnable(child, next != -1 ? 1 : 0);
    }
    if (const HFrame title = act_create::Child(wizard, titleChild))
        FrSendMsg(title, kCrTitleMsgText, UiWord<kCrTitleMsgText>(TextEncodeId(titleText)), nullptr);
    FrSetForm(wizard, form);
}

void ActWizardEnableAll(HFrame wizard, const ActWizardRow *rows, uint32_t count, uint32_t on) {
    for (uint32_t i = 0; i < count; ++i)
        if (const HFrame child = act_create::Child(wizard, rows[i].id))
            FrEnable(child, on);
}

void ActWizardEnd(HFrame wizard) {
    FrFadeAlpha(wizard, 1, 1.0f, 0.0f, 0.25f);
    // The wizard does not destroy itself here; the parent learns of the end through this notice.
    FrNotifyParent(wizard, kActWizardEnded, 0, nullptr);
}
