// The login frame: child 0 of the pre-game while the player logs in. It
// holds the login dialog and runs the chain of steps that follows a
// successful login (account validation, end-user agreement, second login
// factor) until the account may play, then tells the pre-game. Around the
// dialogs: the logo, the bottom bar, the hide-UI and options buttons and,
// in territory 1, the age-rating overlay.
//
// The chain's dialogs are rows of one table; a row whose dialog has not
// landed yet ends the login at its step (logged, logged out, the login
// dialog shown again), so nothing is completed past a step that did not
// run.
#include <cstring>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/os/OsSys.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiLoginApi.h"
#include "Ui/UiLoginChainApi.h"

namespace {
namespace ui_login_frame {

constexpr uint32_t kPrefAutoHideUi = 20;
constexpr uint32_t kStyleOptions = 0x20000, kTextOptions = 1345;
constexpr uint32_t kClicked = 6, kDeclined = 7, kUnchecked = 8;
constexpr uint32_t kTitleNone = 100298;
constexpr uint32_t kGcKindLogin = 1;
constexpr uint32_t kTextValidationNotice = 338, kTextEmailChanged = 315;
constexpr uint32_t kKindFactorAnswer = 191;

// ---------------------------------------------------------------------------
// The dialog table: row i is child 10 + i. A row without a proc has no
// dialog.
// ---------------------------------------------------------------------------
// The chain's dialogs that are plain functions, as the table's proc words.
constexpr FrProc kMatrixCardProc = ActMatrixCardDlgProc;
constexpr FrProc kChangeEmailProc = ActCtlChangeEmailProc;
constexpr FrProc kValidationProc = ActDlgValidationErrorProc;
constexpr uint32_t kRowAgreement = 0, kRowLogin = 1, kRowMatrixCard = 2, kRowChangeEmail = 3, kRowValidation = 4;
constexpr uint32_t kRowSecondary = 6, kRowCount = 7;  // row 5 is reserved: no dialog
struct DialogRow {
    const char16_t *name;
    const FrProc *proc;  // the row's dialog
    uint32_t title;      // text id of the caption, none from 100298 up
};
const DialogRow kDialogs[kRowCount] = {
    {u"Eula", &ActDlgEulaProc, 292},                // the end-user agreement
    {u"Login", &ActDlgLoginProc, 173},
    {u"MatrixCard", &kMatrixCardProc, 58760},       // the second login factor
    {u"Rename", &kChangeEmailProc, 311},            // the change of e-mail address
    {u"ValidationError", &kValidationProc, 333},    // the account validation
    {nullptr, nullptr, kTitleNone},      // reserved: no dialog
    {nullptr, &ActDlgSecondaryAuthProc, 1},
};

// Agreement versions each login region requires (0: no agreement step),
// for the regions 0..6 that have an agreement at all.
constexpr uint32_t kAgreementVersions[] = {17, 1, 23, 10, 0, 0, 0};

// The logo by language: the project's generated stand-in images.
struct LogoRow {
    uint32_t file;
    uint32_t width, height;
    float offset;
};
constexpr LogoRow kLogos[] = {{301200, 512, 128, -18.0f}, {301201, 512, 256, 0.0f}, {301202, 512, 256, 26.0f}};
// Under the caret layer, which shows only while the frame has the focus.
constexpr uint32_t kLogoLayer = 6;

// The rating overlay of territory 1 (stand-in images of the project's own).
constexpr uint32_t kRatingTerritory = 1;
constexpr uint32_t kRatingFile = 301203, kRatingReasonFile = 301204;
constexpr uint32_t kRatingCellWidth = 85, kReasonCellWidth = 167, kRatingImageWidth = 256, kRatingHeight = 128;
constexpr uint32_t kRatingCell = 2;
constexpr uint32_t kRatingText = 73187, kRatingTextStyle = 0x4000, kRatingTextFormat = 8, kRatingFont = 7;
// The frame drawn around the reason: inset left, bottom, right, top.
constexpr float kReasonInset[4] = {3.0f, 12.0f, 3.0f, 5.0f};

HFrame Child(HFrame frame, uint32_t id) {
    return FrGetChild(frame, int32_t(id));
}
void DestroyChild(HFrame frame, uint32_t id) {
    if (const HFrame c = Child(frame, id))
        FrDestroy(c);
}

// The bottom bar: the front end's band along the lower edge.
uintptr_t BottomBarProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDraw)
        if (const FrDrawParams *d = UiArg<kFrMsgDraw>(value))
            UiArtDrawBand(msg->frame, d->width, nullptr);
    return FrDefProc(msg, value, out);
}
// The rating reason's frame, drawn inside the image's edge.
uintptr_t ReasonFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const uintptr_t r = FrDefProc(msg, value, out);
    if (msg->id == kFrMsgDraw)
        if (const FrDrawParams *d = UiArg<kFrMsgDraw>(value)) {
            const FrRectF rect{kReasonInset[0], kReasonInset[1], d->width - kReasonInset[2], d->height - kReasonInset[3]};
            UiArtDrawBorder(msg->frame, rect, kLogoLayer, 0, 0, nullptr);
        }
    return r;
}

HFrame ImageCell(HFrame parent, uint32_t id, uint32_t file, uint32_t cellWidth, uint32_t cell, const char16_t *name) {
    const HFrame f = FrCreate(parent, 0, id, CtlImageListProc, 0, name);
    if (!f)
        return 0;
    const FrCellSize size{cellWidth, kRatingHeight}, image{kRatingImageWidth, kRatingHeight};
    if (HFrameImageList list = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &size, &image, FileIdName(file).name,
                                                   kRatingImageWidth / cellWidth)) {
        CtlImageListSetImage(f, list, int32_t(cell));
        HandleClose(HandleOf(list));
    }
    return f;
}

// The territory of the user's locale: 1 for Korea, else 0.
int32_t LocaleTerritory() {
    return OsGetUserRegion() == 1 ? 1 : 0;
}

class ActFrLogin : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActFrLogin";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t word) override { m_param = *reinterpret_cast<const uintptr_t *>(word); }

    // Creation in seven steps.
    void OnInitialize() {
        // 1.
        if (const HFrame hide = FrCreate(frame, 0, kUiLoginChildHideUi, UiCtlHideUiProc, 0, u"HideUi"))
            if (PrefGetFlag(kPrefAutoHideUi))
                FrSendMsg(hide, 71, 1, nullptr);
        // 2.
        OpenDialog(kRowLogin, m_param);
        // 3.
        FrCreate(frame, kStyleOptions, kUiLoginChildOptions, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kTextOptions)), u"OptionsBtn");
        if (const HFrame bar = FrCreate(frame, 0, kUiLoginChildBottomBar, BottomBarProc, 0, u"BottomBar")) {
            FrSetMouseFlags(bar, 0, 0xFFFFFFFFu);
            FrSetOrder(bar, -1);
        }
        // 4.
        m_territory = -1;
        m_localeTerritory = LocaleTerritory();
        // 5.
        FrRegisterMsg(frame, kFrMsgPosted);
        // 6.
        uint32_t announced = 0;
        if (GcGetHelloValue(&announced) == 0)
            m_territory = int32_t(announced);
        // 7.
        UpdateRating();
        m_accountStatus = 0;
        ShowLogin();
        CreateMotd();
        FrSetForm(frame, u"ActFrLogin");
        FrRegisterMsg(frame, kFrMsgLanguage);
    }

    void OnDraw(const FrDrawParams &d) override {
        const LogoRow &logo = kLogos[LogoRowFor()];
        const float w = float(logo.width), h = float(logo.height);
        const FrQuadRect rect{d.width / 2 - w / 2, d.height - h + logo.offset, d.width / 2 + w / 2, d.height + logo.offset};
        const FrTexSize size{logo.width, logo.height};
        const FrPixelPos origin{0, 0};
        FrAddTexture(frame, &rect, FileIdName(logo.file).name, &size, &origin, &size, 7, 0, kLogoLayer, nullptr);
    }
    void OnLanguage(const FrLanguageMsg &) override { FrInvalidate(frame); }
    void OnShowChanged(uintptr_t shown) override {
        if (shown)
            ShowLogin();
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kUiLoginChildHideUi:
            if (n.code == kDeclined || n.code == kUnchecked)
                PrefSetFlag(kPrefAutoHideUi, n.code == kDeclined ? 1 : 0);
            break;
        case kUiLoginChildOptions:
            if (n.code == kClicked)
                FrPostUi<UI_MSG_OPTIONS_TOGGLE>();
            break;
        case kUiLoginChildNotice:
            if (n.code == kClicked)
                AgreementStep();
            break;
        case kUiLoginChildFactorError:
            if (n.code == kClicked) {
                DestroyChild(frame, kUiLoginChildFactorError);
                DestroyChild(frame, kUiLoginChildFirstDialog + kRowMatrixCard);
                EndLogin();
            }
            break;
        case kUiLoginChildFirstDialog + kRowLogin:
            if (n.code == kUiLoginDlgDone)
                LoginDone(reinterpret_cast<const UiLoginSucceeded *>(n.data));
            else if (n.code == kUiLoginDlgCreate)
                AskCreate();
            else if (n.code == kUiLoginDlgSecondary && OpenDialog(kRowSecondary, n.data))
                ShowMotd(false);
            break;
        case kUiLoginChildFirstDialog + kRowSecondary:
            if (n.code == kClicked) {
                DestroyChild(frame, n.childId);
                GcCancel(kGcKindLogin);
                ShowLogin();
            }
            break;
        default:
            ChainOutcome(n);
            break;
        }
    }

    void OnPosted(const FrPostedMsg &p) override {
        uint32_t word = 0;
        const bool hasWord = p.size >= sizeof word && p.data;
        if (hasWord)
            memcpy(&word, p.data, sizeof word);
        switch (p.code) {
        case kGcNotifyHello:
            if (hasWord) {
                m_territory = int32_t(word);
                UpdateRating();
            }
            break;
        case kGcNotifyServerFile:
            CreateMotd();
            break;
        case kGcNotifyAccountCode:
            if (hasWord)
                FactorAnswered(word);
            break;
        default:
            break;
        }
    }

    // The automatic log-in: the login dialog logs in with this password.
    void SubmitPassword(const char16_t *password) {
        if (const HFrame login = Child(frame, kUiLoginChildFirstDialog + kRowLogin))
            FrSendMsg(login, kUiLoginDlgSubmit, UiWord<kUiLoginDlgSubmit>(password), nullptr);
    }

private:
    uint32_t LogoRowFor() const {
        const uint32_t text = TextGetLanguage(), user = OsGetUserLanguage();
        if (text == kLangChineseTraditional || user == kLangChineseTraditional)
            return 1;
        if (text == kLangChineseSimplified || user == kLangChineseSimplified)
            return 2;
        return 0;
    }

    // ------------------------------------------------------------ dialogs
    HFrame OpenDialog(uint32_t row, uintptr_t param) {
        ASSERTMSG(row < kRowCount, "ActFrLogin: no such dialog row");
        if (row >= kRowCount)
            return 0;
        const uint32_t id = kUiLoginChildFirstDialog + row;
        ASSERTMSG(!Child(frame, id), "ActFrLogin: the row's dialog is open already");
        const DialogRow &d = kDialogs[row];
        if (Child(frame, id) || !d.proc)
            return 0;
        const HFrame dlg = FrCreate(frame, 0, id, *d.proc, param, d.name);
        if (dlg) {
            FrPushProc(dlg, UiCtlDlgProc, 0);
            if (d.title < kTitleNone)
                FrSetNonclientText(dlg, TextEncodeId(d.title));
        }
        FrSetForm(frame, u"ActFrLogin");
        return dlg;
    }
    // A step of the chain: its dialog in place of the login dialog.
    void OpenStep(uint32_t row, uintptr_t param) {
        HideLogin();
        OpenDialog(row, param);
    }
    void ShowLogin() {
        const HFrame login = Child(frame, kUiLoginChildFirstDialog + kRowLogin);
        ASSERTMSG(login, "ActFrLogin: no login dialog");
        if (!login)
            return;
        FrShow(login, 1);
        FrEnable(login, 1);
        FrSetFocus(login);
        if (const HFrame motd = Child(frame, kUiLoginChildMotd))
            FrShow(motd, 1);
    }
    void HideLogin() {
        if (const HFrame login = Child(frame, kUiLoginChildFirstDialog + kRowLogin))
            FrShow(login, 0);
        if (const HFrame motd = Child(frame, kUiLoginChildMotd))
            FrShow(motd, 0);
    }
    // Every failure after a successful login ends it and starts over.
    void EndLogin() {
        GcLogout();
        ShowLogin();
    }
    // The message of the day beside the login dialog (hidden with it, and
    // while the secondary authentication is open).
    void CreateMotd() {
        if (!Child(frame, kUiLoginChildMotd))
            FrCreate(frame, 0, kUiLoginChildMotd, ActMotdProc, 0, u"MotD");
    }
    void ShowMotd(bool show) {
        if (const HFrame motd = Child(frame, kUiLoginChildMotd))
            FrShow(motd, show ? 1 : 0);
    }

    void AskCreate() {
        const int32_t territory = m_territory != -1 ? m_territory : m_localeTerritory;
        FrNotifyParent(frame, kUiLoginFrameCreate, reinterpret_cast<uintptr_t>(&territory), nullptr);
    }

    // ------------------------------------------------------- rating overlay
    void UpdateRating() {
        const int32_t kind = m_territory != -1 ? m_territory : m_localeTerritory;
        if (const HFrame rating = Child(frame, kUiLoginChildRating); rating && int32_t(FrGetUserData(rating)) == kind)
            return;
        for (uint32_t id : {kUiLoginChildRating, kUiLoginChildRatingReason, kUiLoginChildRatingText})
            DestroyChild(frame, id);
        if (kind == int32_t(kRatingTerritory)) {
            if (const HFrame reason = ImageCell(frame, kUiLoginChildRatingReason, kRatingReasonFile, kReasonCellWidth, 0,
                                                u"RatingKoreaReason"))
                FrPushProc(reason, ReasonFrameProc, 0);
            if (const HFrame rating = ImageCell(frame, kUiLoginChildRating, kRatingFile, kRatingCellWidth, kRatingCell,
                                                u"RatingKorea"))
                FrSetUserData(rating, kRatingTerritory);
            if (const HFrame text = FrCreate(frame, kRatingTextStyle, kUiLoginChildRatingText, CtlTextProc,
                                             reinterpret_cast<uintptr_t>(TextEncodeId(kRatingText)), u"RatingKoreaTxt")) {
                FrSendMsg(text, 75, kRatingTextFormat, nullptr);
                FrSetFont(text, kRatingFont);
            }
        }
        FrSetForm(frame, u"ActFrLogin");
    }

    // ---------------------------------------------------------------- chain
    // Step 2: the login dialog's record.
    void LoginDone(const UiLoginSucceeded *done) {
        if (!done || !done->record)
            return;
        m_record = *done->record;
        m_accountStatus = done->accountStatus;
        DestroyChild(frame, kUiLoginChildSecondary);
        if (m_accountStatus == 2 || m_accountStatus == 3) {
            const ActValidationParam data{&m_record, uint32_t(m_accountStatus)};
            OpenStep(kRowValidation, reinterpret_cast<uintptr_t>(&data));
            return;
        }
        AgreementStep();
    }
    // Step 3. Only the login regions 0..6 have an agreement; the
    // international region (-2) and any other have none.
    void AgreementStep() {
        const int32_t region = GcGetLoginRegion();
        if (region >= 0 && uint32_t(region) < std::size(kAgreementVersions)) {
            const uint32_t required = kAgreementVersions[region];
            if (required != 0 && required != m_record.flag) {
                m_agreementIndex = uint32_t(region);
                OpenStep(kRowAgreement, reinterpret_cast<uintptr_t>(&m_agreementIndex));
                return;
            }
        }
        FactorStep();
    }
    // Step 4.
    void FactorStep() {
        if (m_record.infoFlag) {
            // The record's challenge bytes as the card's three words (the
            // record keeps them unaligned).
            static_assert(sizeof m_challenge == sizeof m_record.info);
            memcpy(m_challenge, m_record.info, sizeof m_challenge);
            OpenStep(kRowMatrixCard, reinterpret_cast<uintptr_t>(m_challenge));
            return;
        }
        Complete();
    }
    // Step 5.
    void Complete() {
        FrEnable(frame, 0);
        m_recordPointer = &m_record;
        FrNotifyParent(frame, kUiLoginFrameDone, reinterpret_cast<uintptr_t>(&m_recordPointer), nullptr);
    }

    void FactorAnswered(uint32_t result) {
        const HFrame card = Child(frame, kUiLoginChildFirstDialog + kRowMatrixCard);
        if (!card)
            return;
        FrEnable(card, 1);
        if (result != 0) {
            UiResultRecord r{};
            r.result = result;
            UiErrorDlgCreate(frame, kUiLoginChildFactorError, kKindFactorAnswer, &r);
            return;
        }
        FrDestroy(card);
        Complete();
    }

    // The outcomes of the chain's own dialogs (rows 0, 2, 3 and 4).
    void ChainOutcome(const FrNotifyRecord &n) {
        const uint32_t id = n.childId;
        if (id < kUiLoginChildFirstDialog || id >= kUiLoginChildFirstDialog + kRowCount)
            return;
        const uint32_t row = id - kUiLoginChildFirstDialog;
        switch (row) {
        case kRowAgreement:
            if (n.code == kClicked) {
                GcSendLoginAnswer(uint32_t(n.data));
                FrDestroy(n.sender);
                FactorStep();
            } else if (n.code == kDeclined) {
                FrDestroy(n.sender);
                EndLogin();
            }
            break;
        case kRowMatrixCard:
            if (n.code == kDeclined) {
                GcAccountCodeSubmit(reinterpret_cast<const char16_t *>(n.data));
                FrEnable(n.sender, 0);
            } else if (n.code == kClicked) {
                FrDestroy(n.sender);
                EndLogin();
            }
            break;
        case kRowChangeEmail:
            if (n.code == kClicked) {
                const auto *change = reinterpret_cast<const GcNameChangeRecord *>(n.data);
                FrDestroy(n.sender);
                GcLogout();
                if (const HFrame login = Child(frame, kUiLoginChildFirstDialog + kRowLogin))
                    FrSendMsg(login, kUiLoginDlgClear, 0, nullptr);
                ShowLogin();
                if (change)
                    UiMsgDlgCreate(frame, kUiLoginChildNotice,
                                   TextEncodeIdParams(kTextEmailChanged, {{7, change->name}, {8, change->newName}}), 0,
                                   0);
            } else if (n.code == kDeclined) {
                FrDestroy(n.sender);
                EndLogin();
            }
            break;
        case kRowValidation:
            // Its four answers (the frame system's own notifications, such
            // as the one of its creation, are not answers).
            if (n.code < kClicked || n.code > 9)
                break;
            FrDestroy(n.sender);
            if (n.code == kClicked) {
                HideLogin();
                OpenStep(kRowChangeEmail, 0);
            } else if (n.code == kDeclined) {
                EndLogin();
            } else if (n.code == 8) {
                AgreementStep();
            } else if (n.code == 9) {
                ShowLogin();
                UiMsgDlgCreate(frame, kUiLoginChildNotice,
                               TextEncodeIdParams(kTextValidationNotice, {{7, m_record.accountName}}), 1, 0);
            }
            break;
        default:
            break;
        }
    }

    uintptr_t m_param = 0;
    int32_t m_territory = -1;
    int32_t m_localeTerritory = 0;
    GcLoginRecord m_record{};
    const GcLoginRecord *m_recordPointer = nullptr;
    int32_t m_accountStatus = 0;
    uint32_t m_agreementIndex = 0;
    uint32_t m_challenge[3] = {};
};

}  // namespace ui_login_frame
}  // namespace

const FrProc ActFrLoginProc = UiCtlInstance<ui_login_frame::ActFrLogin>::Proc;

void ActFrLoginSubmitPassword(HFrame loginFrame, const char16_t *password) {
    if (auto *login = CtlInstanceOf<ui_login_frame::ActFrLogin>(loginFrame))
        login->SubmitPassword(password);
}
