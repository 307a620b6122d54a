// The store window: the hub of the store. It owns the cart, makes the
// store's children and shows those of the current page, sends the store's
// requests through the auth client, takes their posted results and answers
// the store's own queries. Leaving fades it out; the frame system then
// destroys it, and its destruction ends the store connection.
#include <algorithm>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Lang/LangApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Sound/SndApi.h"
#include "Net/gc/GcApi.h"
#include "Platform/PlatApi.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace {

constexpr uint32_t kWindowStyleAdded = 0x80;
// One text serves the login, new account and order notices; they differ in child id and style.
constexpr uint32_t kBusyText = 41250;
constexpr uint32_t kBusyStyle = 48;
constexpr uint32_t kBusyStyleAccount = 0x8030;
constexpr uint32_t kLeaveStyle = 0x254030;
constexpr uint32_t kLeaveText = 38537;
constexpr uint32_t kTimeoutStyle = 0x88030;
constexpr uint32_t kTimeoutText = 41252;
constexpr uint32_t kLanguageText = 40930;
constexpr uint32_t kLanguageNoticeStyle = 0xA0;
constexpr uint32_t kWarningText = 40542;

// The result codes the window itself tells apart.
constexpr uint32_t kResultNoStoreAccount = 176;
constexpr uint32_t kResultCode11 = 11;
// No code of the server's: the dialog shows its general text.
constexpr uint32_t kResultUnreadable = ~0u;

// The dialogs' notification codes.
constexpr uint32_t kCodeAcknowledge = 6;
// Not only dialogs send this code: OnNotifyChild also takes it from the checkout, confirmation and
// link pages, where it has a different meaning for each.
constexpr uint32_t kCodeRetry = 7;
constexpr uint32_t kCodeBoxLast = 11;      // the message box's button 6
constexpr uint32_t kCodeBoxTimeout = 10;   // the message box's button 5

// The four kinds of page button: the product button with a text, framed,
// back-style or forward-style.
constexpr uint32_t kButtonFramed = 0x20000;
constexpr uint32_t kButtonBack = 0x2000;
constexpr uint32_t kButtonForward = 0x4000;
// Each pair of text and style makes its own procedure, because a row of StoreChildTable has no
// place for a button's text. The procedure names the product button as its base and supplies the
// text; other messages go to FrDefProc.
template <uint32_t Text, uint32_t Style>
uintptr_t PageButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase) {
        FrProcQuery *query = UiArg<kFrMsgQueryBase>(value);
        query->baseProc = UiCtlBtnProc;
        query->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(Text));
        *query->style |= kButtonFramed | Style;
        return 0;
    }
    return FrDefProc(msg, value, out);
}
constexpr FrProc kBackButton = PageButtonProc<24, kButtonBack>;
constexpr FrProc kPrevButton = PageButtonProc<27, kButtonBack>;
constexpr FrProc kNextButton = PageButtonProc<28, kButtonForward>;
constexpr FrProc kOrderButton = PageButtonProc<37736, kButtonForward>;

uintptr_t WarningProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase) {
        FrProcQuery *query = UiArg<kFrMsgQueryBase>(value);
        query->baseProc = CtlTextProc;
        query->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(kWarningText));
        return 0;
    }
    return FrDefProc(msg, value, out);
}

// The forms the pages bind, after "Store-Base", laid out for a 1024 x 768
// screen: the header along the top, the bar along the bottom, a shopping
// page between them, a form page's panel in the middle with its buttons
// below it.
const char16_t *const kPageForm[kStorePageCount] = {
    u"Store-Checkout", nullptr, u"Store-CreateNew", u"Store-CreateNew", u"Store-Link", u"Store-Link",
    u"Store-PhonePay", nullptr, nullptr, nullptr, nullptr,
};
constexpr uint32_t B = 1, L = 2, R = 4, T = 8;
// Several buttons share one rectangle. That works because their page masks have no bit in common:
// the four next buttons use 0x18, 0x4, 0x20 and 0x1, and previous and cancel use 0x4d and 0x30.
constexpr FrFormControlDef kBaseForm[] = {
    {kStoreLogo, 16, 8, 256, 64, L | T, 0, 0},
    {kStoreTopBar, 0, 80, 1024, 8, L | R | T, 0, 0},
    {kStoreCategories, 16, 92, 640, 36, L | T, 0, 0},
    {kStoreStartPage, 0, 92, 1024, 620, L | R | T | B, 0, 0},
    {kStoreCatalog, 0, 132, 1024, 580, L | R | T | B, 0, 0},
    {kStorePromo, 0, 132, 1024, 580, L | R | T | B, 0, 0},
    {kStoreWarning, 16, 680, 700, 28, L | B, 0, 0},
    {kStoreBtnShopPrev, 16, 724, 140, 32, L | B, 0, 0},
    {kStoreNavBar, 0, 720, 1024, 40, L | R | B, 0, 0},
    {kStoreCheckout, 112, 96, 800, 560, 0, 0, 0},
    {kStoreConfirm, 112, 96, 800, 560, 0, 0, 0},
    {kStoreCreateLogin, 112, 96, 800, 560, 0, 0, 0},
    {kStoreCreateNew, 112, 96, 800, 560, 0, 0, 0},
    {kStoreLinkExisting, 112, 96, 800, 560, 0, 0, 0},
    {kStorePhonePayment, 112, 96, 800, 560, 0, 0, 0},
    {kStoreBtnPrev, 112, 672, 140, 32, 0, 0, 0},
    {kStoreBtnCancel, 112, 672, 140, 32, 0, 0, 0},
    {kStoreBtnNext, 772, 672, 140, 32, 0, 0, 0},
    {kStoreNewNext, 772, 672, 140, 32, 0, 0, 0},
    {kStoreLoginNext, 772, 672, 140, 32, 0, 0, 0},
    {kStoreCheckoutNext, 772, 672, 140, 32, 0, 0, 0},
};
// The form pages' panels: the checkout's wider, the others as in the base.
constexpr FrFormControlDef kCheckoutForm[] = {
    {kStoreCheckout, 62, 96, 900, 560, 0, 0, 0},
    {kStoreBtnPrev, 62, 672, 140, 32, 0, 0, 0},
    {kStoreCheckoutNext, 822, 672, 140, 32, 0, 0, 0},
};
constexpr FrFormControlDef kPanelForm[] = {
    {kStoreCreateLogin, 112, 96, 800, 560, 0, 0, 0},
    {kStoreCreateNew, 112, 96, 800, 560, 0, 0, 0},
    {kStoreLinkExisting, 112, 96, 800, 560, 0, 0, 0},
    {kStorePhonePayment, 112, 96, 800, 560, 0, 0, 0},
};

// If FrSetForm does not accept the name, a built-in layout is defined for it, chosen by the
// letters after "Store-": B for the base, Ch for the checkout, and the panel layout otherwise.
// "Store-CreateNew" has C but not Ch, so it gets the panels. A new form name has to fit this test.
void BindForm(HFrame frame, const char16_t *name) {
    if (FrSetForm(frame, name))
        return;
    const FrSizeInt design{1024, 768};
    if (name[6] == u'B')
        FrFormDefine(frame, name, &design, std::size(kBaseForm), kBaseForm);
    else if (name[6] == u'C' && name[7] == u'h')
        FrFormDefine(frame, name, &design, std::size(kCheckoutForm), kCheckoutForm);
    else
        FrFormDefine(frame, name, &design, std::size(kPanelForm), kPanelForm);
}

// The auth client's store requests.
void NetOpen(uint32_t entryWord) {
    GcStoreStart(entryWord);
}
void NetLogin(const StoreLoginRecord &r) {
    GcStoreLogin(r.name, r.password);
}
void NetCreateAccount(const StoreAccountRecord &r) {
    // GcStoreBilling takes the texts by position, so this order is fixed and differs from a plain
    // list of the record's fields. The pointers lead into the record, which has to live through
    // the call.
    const char16_t *const texts[16] = {r.loginName, r.password, r.loginTextA, r.loginTextB,
                                       r.firstName, r.lastName, r.street1,    r.street2,
                                       r.city,      r.state,    r.region,     r.country,
                                       r.empty,     r.postal,   r.telephone,  r.email};
    GcStoreBilling(r.birthYear, r.birthMonth, r.birthDay, r.option, r.loginOption, texts);
}
void NetOrder(const StoreOrderRecord &r) {
    // The client also reads these by position; the first number is always 0 here.
    const uint32_t numbers[5] = {0, r.method, r.issue, r.startMonth, r.startYear};
    const char16_t *const texts[14] = {r.holder, r.street,   r.city,  r.state,  r.country,
                                       r.card,   r.postal,   r.expiry, r.region, r.province,
                                       r.bankA,  r.bankB,    r.bankC, r.security};
    // The count is limited to kStoreOrderLines, so a larger count in the record cannot make the
    // client read past the code and quantity arrays.
    GcStoreOrder(std::min<uint32_t>(r.count, kStoreOrderLines), r.codes, r.quantities, numbers, texts);
}
// Filled by position, so the entries must follow the member order of StoreAuthOps. Requests with
// the same signature could be swapped without an error from the compiler.
const StoreAuthOps kNetOps = {NetOpen,      GcCatalogGet,           GcCatalogGetAlt,     NetLogin,
                              NetCreateAccount, NetOrder,         GcStoreClose,        MsCliResetChapterMasks,
                              GcStorePhoneOptions, GcStorePhonePay};
// The window sends its store requests through this pointer, which lets a test build put its own
// set of functions in place.
const StoreAuthOps *g_auth = &kNetOps;

// The record of a posted result, copied into a zeroed T: a short record
// leaves the rest 0, a long one is cut.
template <class T>
T ReadPosted(const FrPostedMsg &posted) {
    // A post of 4 bytes read into a record of two words sets the first and leaves the second 0. A
    // post without data gives an all-zero record, which callers must not confuse with a result of
    // 0.
    T record{};
    if (posted.data)
        memcpy(&record, posted.data, std::min<size_t>(posted.size, sizeof record));
    return record;
}

void ShowResultDialog(HFrame parent, uint32_t childId, uint32_t kind, uint32_t result, uint32_t detail) {
    UiResultRecord r{};
    r.result = result;
    r.subCode = detail;
    // A dialog still open under this id is destroyed first, so a repeated failure shows its latest
    // result and child lookups by id stay unambiguous.
    if (HFrame old = FrGetChild(parent, int32_t(childId)))
        FrDestroy(old);
    UiErrorDlgCreate(parent, childId, kind, &r);
}

void DestroyChild(HFrame parent, uint32_t id) {
    if (HFrame child = FrGetChild(parent, int32_t(id)))
        FrDestroy(child);
}

}  // namespace

const StoreAuthOps &StoreAuth() {
    return *g_auth;
}

#if VD_TEST_BUILD
void StoreSetAuthForTest(const StoreAuthOps *ops) {
    // A null argument brings the network client's functions back.
    g_auth = ops ? ops : &kNetOps;
}
#endif

// The row number is the child id: StoreShowPage walks the table by index and passes that index to
// FrCreate, so the rows must keep the order of the kStore child constants. Bit p of the page mask
// puts the child on page p; 0x4d, for example, means pages 0, 2, 3 and 6.
const StoreChildRow StoreChildTable[kStoreChildRows] = {
    {u"BtnCancel", kBackButton, 0x30, 1, 0, 0, 0, 0},
    {u"BtnNext", kNextButton, 0x18, 1, 0, 0, 1, 0},
    {u"BtnPrev", kPrevButton, 0x4d, 1, 0, 0, 0, 0},
    {u"BtnShopPrev", kPrevButton, 0x600, 1, 0, 0, 0, 0},
    {u"Categories", StoreCategoryTabsProc, 0x680, 2, 0, 0, 0, 0},
    {u"Checkout", StoreCheckoutProc, 0x1, 0, 0, 1, 0, 1},
    {u"CheckoutNext", kOrderButton, 0x1, 0, 0, 0, 1, 0},
    {u"Confirm", StoreConfirmProc, 0x2, 0, 0, 1, 0, 1},
    {u"CreateLogin", StoreCreateLoginProc, 0x4, 0, 0, 1, 0, 1},
    {u"CreateNew", StoreCreateNewProc, 0x8, 0, 0, 1, 0, 1},
    {u"NewNext", kNextButton, 0x4, 0, 0, 0, 1, 0},
    {u"LinkExisting", StoreLinkExistingProc, 0x30, -1, 0, 1, 0, 1},
    {u"LoginNext", kNextButton, 0x20, 1, 0, 0, 1, 0},
    {u"Logo", StoreLogoProc, 0xfffffeff, 5, 0, 0, 0, 0},
    {u"PhonePayment", StorePhonePaymentProc, 0x40, 1, 0, 1, 0, 0},
    {u"Promo", StorePromoProc, 0x80, 2, 0, 1, 0, 0},
    {u"NavBar", StoreNavBarProc, 0x780, 4, 0, 0, 0, 0},
    {u"StartPage", StoreStartProc, 0x100, 1, 0, 1, 0, 0},
    {u"Store", StoreCatalogProc, 0x600, 0, 0, 0, 0, 0},
    {u"TopBar", StoreTopBarProc, 0x780, -1, 0, 0, 0, 0},
    {u"Warning", WarningProc, 0x641, 0, 0, 0, 0, 0},
};

uintptr_t StoreFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The style is extended here, and the query still goes on to StoreNamedProc, which handles the
    // rest of it.
    if (msg->id == kFrMsgQueryBase)
        *UiArg<kFrMsgQueryBase>(value)->style |= kWindowStyleAdded;
    return StoreNamedProc<StoreWindow>(StoreFrameProc, msg, value, out);
}

StoreWindow *StoreWindowOf(HFrame frame) {
    // The search starts at the frame itself, so the window's own frame is found as well as those
    // below it. Outside the store the result is null.
    for (HFrame f = frame; f; f = FrGetParent(f)) {
        if (StoreWindow *w = CtlInstanceOf<StoreWindow>(f))
            return w;
    }
    return nullptr;
}

StoreWindow::StoreWindow() {
    StoreCartInit(&cart);
    for (StoreSpring &s : modelAlpha)
        s = StoreSpring{0.25f, {0}, {0}, {0}};
}

void StoreWindow::OnCreate(uintptr_t param) {
    const auto *word = reinterpret_cast<const uintptr_t *>(param);
    // The create parameter is itself a pointer to the open record, and this method gets the
    // address of that parameter, hence the two steps. Without a record the members keep their
    // defaults.
    const auto *record = word ? reinterpret_cast<const StoreOpenRecord *>(*word) : nullptr;
    if (record) {
        entryWord = record->entryWord;
        StoreCartSetOptions(&cart, record->options);
        showPromoOnData = record->showPromo;
    }
    BackdropCreate();
    FrSetCacheNotify(frame, 1);
    for (uint32_t code : {uint32_t(kFrMsgTick), uint32_t(kFrMsgLanguage), uint32_t(kFrMsgPosted),
                          uint32_t(kFrMsgRender), uint32_t(UI_MSG_LEAVE_REQUEST)})
        FrRegisterMsg(frame, code);
    // These are the store messages that OnMessage handles; a new case there needs its code in this
    // list as well.
    for (uint32_t code : {STORE_MSG_CART_ADDED, STORE_MSG_GET_CART, STORE_MSG_GET_TAB, STORE_MSG_SHOW_PRODUCT,
                          STORE_MSG_PAY_BY_PHONE, STORE_MSG_BUSY, STORE_MSG_CART_REMOVED, STORE_MSG_CART_QUANTITY,
                          STORE_MSG_SHOW_TAB, STORE_MSG_SHOW_PROMO})
        FrRegisterMsg(frame, code);
    // Comes after the record has been read, since the request uses entryWord, and after
    // kFrMsgPosted has been registered, since the answer arrives as a posted message.
    StoreOpen();
    // The text language must be one the store allows; otherwise an allowed
    // one shows while the store is up, as a preview, so that the player's
    // own choice (the preference) is there again when the store goes.
    uint32_t reason = 0;
    const int32_t language = UiLanguageGetEffective(0);
    // A negative language is not tested and leads to no preview.
    if (language >= 0 && !UiLanguageAccept(language, 0, &reason)) {
        const int32_t allowed = UiLanguageUserDefault();
        // True only when the preview really took the allowed language, so that OnDestroy ends a
        // preview only if one was started here.
        languagePreviewed = UiLanguagePreview(allowed, allowed, 0) == allowed;
        // The notice, which names the refused language, appears only when the refusal came from
        // the store's own rule. The preview applies for other reasons too.
        if (reason == kUiLanguageReasonStore) {
            const char16_t *text =
                TextEncodeIdParams(kLanguageText, {{kTextParamFirstNested + 0, TextEncodeId(LangGetTextId(uint32_t(language)))}});
            UiMsgBoxCreate(frame, kStoreLanguageNotice, kLanguageNoticeStyle, text);
        }
    }
}

void StoreWindow::OnDestroy() {
    if (languagePreviewed)
        UiLanguageEndPreview(0);
    BackdropDestroy();
    StoreFileReleaseAll();
    g_auth->close();
    SndSetMusicContext(kStoreMusicKind, kStoreMusicDefault);
}

void StoreWindow::OnLanguage(const FrLanguageMsg &) {
    StoreCartApplyRegion(&cart);
}

// ---------------------------------------------------------------------------
// The page machine
// ---------------------------------------------------------------------------
void StoreWindow::StoreShowPage() {
    const int32_t p = pages.GetCurrent();
    ASSERT(pages.IsValid(p));
    if (!pages.IsValid(p))
        return;
    StoreApplyTheme();
    const uint32_t m = 1u << p;
    // Read before the loop, because showing and disabling children below can move the focus.
    const HFrame focus = FrGetFocus();
    for (uint32_t id = 0; id < kStoreChildRows; ++id) {
        const StoreChildRow &row = StoreChildTable[id];
        HFrame child = Child(id);
        // A child that is not on this page and was never made stays unmade.
        if (!(row.pageMask & m)) {
            if (child) {
                FrFadeAlpha(child, 0, 1.0f, 0.0f, kStoreFadeSeconds);
                FrEnable(child, 0);
            }
            continue;
        }
        if (child) {
            FrFadeAlpha(child, 0, 0.0f, 1.0f, kStoreFadeSeconds);
        } else {
            child = FrCreate(frame, row.style, id, row.proc, 0, row.name);
            if (!child)
                continue;
            FrSetOrder(child, row.order);
            // A new child starts invisible, so it does not flash at full strength before its fade
            // begins.
            FrSetAlpha(child, 0.0f);
            FrFadeAlpha(child, kStoreFadeFromStart, 0.0f, 1.0f, kStoreFadeSeconds);
            // Pushed only at creation; doing it on each showing would stack the panel procedure
            // several times on one frame.
            if (row.panel)
                FrPushProc(child, StorePanelProc, 0);
        }
        // The focus stays where it is when it already lies inside the child. A form's notification
        // can change the next page and so run this method while the player types, and taking the
        // focus again would pull the cursor out of the field.
        if (row.focus && !(focus && FrIsAncestor(child, focus)))
            FrSetFocus(child);
        // A next button is live only while a next page is set, which is how StoreSetNext and
        // StoreClearNext switch it on and off. Other children of the page are simply enabled.
        FrEnable(child, row.nextEnabled ? pages.GetNext() != -1 : 1);
    }
    if (p == kStorePageLinkChoice || p == kStorePageLinkLogin)
        StorePost<STORE_MSG_LINK_SHOWN>();
    // The base form comes first and the page's own form after it, so the latter can replace places
    // from the base: the checkout's panel goes from 800 wide to 900. Pages with a null name keep
    // the base.
    BindForm(frame, u"Store-Base");
    if (kPageForm[p])
        BindForm(frame, kPageForm[p]);
    FrInvalidate(frame);
    // A state line for whoever follows the store from its log.
    LogPrintf(1, "Store: page %d shown", p);
}

void StoreWindow::StoreGoTo(int32_t page) {
    if (pages.ReplaceCurrent(page))
        StoreShowPage();
}

// Does nothing when the page is already set, because forms report their state repeatedly and each
// showing fades and rebinds the children.
void StoreWindow::StoreSetNext(int32_t page) {
    if (pages.GetNext() == page)
        return;
    pages.SetNext(page);
    StoreShowPage();
}

void StoreWindow::StoreClearNext() {
    if (pages.GetNext() == -1)
        return;
    pages.SetNext(-1);
    StoreShowPage();
}

void StoreWindow::StoreGoBack() {
    // A page without a way back stays (the server's answers arrive in any
    // order; a back press must never leave the machine without a page).
    if (!pages.IsValid(pages.GetPrev()))
        return;
    pages.Back();
    StoreShowPage();
    // The cart may have changed since the tab was last shown, so its next page and the checkout
    // button are worked out again.
    const int32_t p = pages.GetCurrent();
    if (p == kStorePageTab0 || p == kStorePageTab1)
        StoreUpdateCheckoutState();
}

void StoreWindow::StoreGoNext() {
    if (!pages.IsValid(pages.GetNext()))
        return;
    pages.Forward();
    StoreShowPage();
}

// Forgets the login state and sends the link page kStoreChildFill with no record. The page is
// asked for its entries with kStoreChildRefresh instead, in StoreSubmitLogin.
void StoreWindow::StoreResetLogin() {
    loginReady = 0;
    if (HFrame link = Child(kStoreLinkExisting))
        FrSendMsg(link, kStoreChildFill, 0, nullptr);
}

// The promo page is entered with the start page behind it, so going back is enough there; a tab is
// replaced by the start page. On other pages a click on the logo changes nothing.
void StoreWindow::StoreReturnToStart() {
    const int32_t p = pages.GetCurrent();
    if (p == kStorePagePromo)
        StoreGoBack();
    else if (p == kStorePageTab0 || p == kStorePageTab1)
        StoreGoTo(kStorePageStart);
}

// An unlinked account is sent through the link pages first. Clearing payByPhone matters there:
// after the login StoreOnPriceList reads it to choose between checkout and phone payment.
void StoreWindow::StoreProceedToCheckout() {
    payByPhone = 0;
    if (accountState == STORE_ACCOUNT_LINKED) {
        StoreSetNext(kStorePageCheckout);
        StoreGoNext();
        // The refresh comes after StoreGoNext, because the checkout child may not exist before its
        // page has been shown.
        if (HFrame checkout = Child(kStoreCheckout))
            FrSendMsg(checkout, kStoreChildRefresh, 0, nullptr);
    } else {
        loginReady = 0;
        StoreSetNext(kStorePageLinkChoice);
        StoreGoNext();
    }
}

void StoreWindow::StoreProceedToPhonePay() {
    payByPhone = 1;
    if (accountState == STORE_ACCOUNT_LINKED) {
        StoreSetNext(kStorePagePhonePayment);
    } else {
        StoreResetLogin();
        StoreSetNext(kStorePageLinkChoice);
    }
    StoreGoNext();
}

// True only for a cart with at least one line and no line of quantity 0. Quantities 2 and 1 pass,
// 2 and 0 do not, and an empty cart does not.
bool StoreWindow::CartReady() const {
    if (!cart.lines.count)
        return false;
    for (uint32_t i = 0; i < cart.lines.count; ++i) {
        if (!cart.lines.data[i].quantity)
            return false;
    }
    return true;
}

// Called after a change to the cart, the page or the account. It keeps the NavBar's checkout
// button and the next page in agreement with the cart on the shopping pages, and refreshes the
// form on the checkout page.
void StoreWindow::StoreUpdateCheckoutState() {
    const int32_t p = pages.GetCurrent();
    const bool shopping = p >= kStorePageStart && p <= kStorePageTab1;
    const auto navCheckout = [&](uint32_t on) {
        if (HFrame bar = Child(kStoreNavBar))
            FrSendMsg(bar, kStoreNavCheckout, on, nullptr);
    };
    if (CartReady()) {
        if (p == kStorePageCheckout) {
            if (HFrame checkout = Child(kStoreCheckout))
                FrSendMsg(checkout, kStoreChildRefresh, 0, nullptr);
        } else if (shopping) {
            navCheckout(1);
            if (accountState == STORE_ACCOUNT_LINKED) {
                StoreSetNext(kStorePageCheckout);
            } else {
                StoreResetLogin();
                StoreSetNext(kStorePageLinkChoice);
            }
        }
        return;
    }
    if (p == kStorePageCheckout) {
        // An emptied cart leaves the checkout, while one that only has a line of quantity 0 stays
        // so that the line can be changed. After going back, StoreClearNext applies to the page
        // now showing. The nested call made by StoreGoBack on a tab cannot repeat this branch,
        // since the page is no longer the checkout.
        if (!cart.lines.count)
            StoreGoBack();
        if (HFrame checkout = Child(kStoreCheckout))
            FrSendMsg(checkout, kStoreChildRefresh, 0, nullptr);
        StoreClearNext();
        navCheckout(0);
    } else if (shopping) {
        StoreClearNext();
        navCheckout(0);
    }
}

void StoreWindow::StoreSelectTab(uint32_t tab) {
    if (tab > 1) {
        LogRateLimited(1, __FILE__, __LINE__, "Store: catalog tab %u refused", tab);
        return;
    }
    // StoreGoTo replaces the current page, so the promo page is left first; the tab then takes the
    // place of the page behind it.
    if (pages.GetCurrent() == kStorePagePromo && pages.IsValid(pages.GetPrev()))
        pages.Back();
    StoreGoTo(kStorePageTab0 + int32_t(tab));
    StoreUpdateCheckoutState();
    StorePost<STORE_MSG_TAB_SHOWN>(tab);
}

void StoreWindow::StoreShowPromo() {
    pages.SetCurrent(kStorePagePromo);
    // Gives the page a way back, which StoreGoBack and StoreReturnToStart need.
    pages.SetPrevOf(kStorePagePromo, kStorePageStart);
    StoreShowPage();
}

void StoreWindow::StoreSetCategory(int32_t c) {
    category = c;
    StoreApplyTheme();
}

// ---------------------------------------------------------------------------
// Requests and their results
// ---------------------------------------------------------------------------
void StoreWindow::StoreOpen() {
    // The method also serves as the retry after a failed opening, so an earlier connecting dialog
    // is removed before a new one is made.
    DestroyChild(frame, kStoreConnecting);
    FrCreate(frame, 0, kStoreConnecting, DlgNetCancelProc, 0, nullptr);
    g_auth->open(entryWord);
}

// Disables the window while the login runs. It is enabled again when a price list has been
// accepted, or when the player acknowledges an error on a page that stays open.
void StoreWindow::StoreSubmitLogin() {
    FrEnable(frame, 0);
    StoreLoginRecord record{};
    if (HFrame link = Child(kStoreLinkExisting))
        FrSendMsg(link, kStoreChildRefresh, 0, &record);
    // The buffers are filled by the child and then passed on as plain strings, so the last element
    // of each is forced to 0 to guarantee an end.
    record.name[std::size(record.name) - 1] = 0;
    record.password[std::size(record.password) - 1] = 0;
    ShowNotice(kStoreLoginBusy, kBusyStyle);
    g_auth->login(record);
    // The password is cleared from this stack copy as soon as the request has been made.
    PlatWipe(record.password, sizeof record.password);
    // Marks that the next successful opening belongs to a login. StoreOnOpenResult leaves this
    // state alone, and StoreOnPriceList uses it to go on to payment instead of the start page.
    accountState = STORE_ACCOUNT_PENDING;
}

void StoreWindow::StoreSubmitNewAccount() {
    FrEnable(frame, 0);
    auto *record = new StoreAccountRecord{};
    // The details are spread over two pages, each of which fills its part of the same record. Both
    // children can be asked although only one is showing, since hidden children are kept.
    if (HFrame page = Child(kStoreCreateNew))
        FrSendMsg(page, kStoreChildFill, 0, record);
    if (HFrame page = Child(kStoreCreateLogin))
        FrSendMsg(page, kStoreChildFill, 0, record);
    ShowNotice(kStoreLoginBusy, kBusyStyleAccount);
    g_auth->createAccount(*record);
    PlatWipe(record->password, sizeof record->password);
    delete record;
    accountState = STORE_ACCOUNT_PENDING;
}

void StoreWindow::StorePlaceOrder() {
    FrEnable(frame, 0);
    auto *record = new StoreOrderRecord{};
    if (HFrame checkout = Child(kStoreCheckout))
        FrSendMsg(checkout, kStoreChildFill, 0, record);
    ShowNotice(kStoreOrderBusy, kBusyStyle);
    g_auth->order(*record);
    // The network client keeps its own copy; the card's data go with this one.
    PlatWipe(record, sizeof *record);
    delete record;
}

// Uses the order's notice id, so StoreOnOrderResult, which also takes the phone payment's result,
// removes it.
void StoreWindow::StoreShowBusy() {
    FrEnable(frame, 0);
    ShowNotice(kStoreOrderBusy, kBusyStyle);
}

void StoreWindow::ShowNotice(uint32_t id, uint32_t style) {
    DestroyChild(frame, id);
    if (HFrame notice = FrCreate(frame, style, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kBusyText)),
                                 nullptr))
        FrPushProc(notice, UiCtlDlgProc, 0);
}

void StoreWindow::OnPosted(const FrPostedMsg &posted) {
    switch (posted.code) {
    case kGcNotifyStore:
        StoreOnOpenResult(posted);
        break;
    case kGcNotifyCatalog:
        StoreOnPriceList(posted);
        break;
    case kGcNotifyStoreOrder:
    case kGcNotifyStorePhonePay:
        StoreOnOrderResult(posted);
        break;
    default:
        break;
    }
}

// Takes the answer to an opening and to a login alike, so it removes the notices of both. On
// success it asks for the price list, and the page changes only when that list arrives.
void StoreWindow::StoreOnOpenResult(const FrPostedMsg &posted) {
    DestroyChild(frame, kStoreConnecting);
    DestroyChild(frame, kStoreLoginBusy);
    struct Result {
        uint32_t result, detail;
    };
    const Result r = ReadPosted<Result>(posted);
    if (r.result == 0) {
        g_auth->priceList();
        // A pending login must keep its state here, or StoreOnPriceList could not tell it from a
        // plain opening.
        if (accountState != STORE_ACCOUNT_PENDING)
            accountState = STORE_ACCOUNT_LINKED;
    } else if (r.result == kResultNoStoreAccount) {
        // An account without store data can still shop: it gets the guest price list, and checkout
        // later leads to the link pages.
        g_auth->priceListGuest();
        accountState = STORE_ACCOUNT_NONE;
    } else {
        ShowResultDialog(frame, r.result == kResultCode11 ? kStoreErrCode11 : kStoreErrOpen, kGcNotifyStore,
                         r.result, r.detail);
    }
}

void StoreWindow::StoreOnPriceList(const FrPostedMsg &posted) {
    // The record is large (10,768 bytes): read in place when whole.
    StorePriceList *copy = nullptr;
    const StorePriceList *list = nullptr;
    if (posted.data && posted.size >= sizeof(StorePriceList)) {
        list = static_cast<const StorePriceList *>(posted.data);
    } else {
        // A short record is completed with zeros in a heap copy. This branch is reached with data
        // only when the size is below the record's, so the copy cannot overrun.
        copy = new StorePriceList{};
        if (posted.data)
            memcpy(copy, posted.data, posted.size);
        list = copy;
    }
    // A currency or state above 3 would index the four-column price tables:
    // such a list is refused like a failed one, and the dialog's retry asks
    // again. A count up to the record's 128 entries is read as it is.
    const bool bad = list->a >= kStoreCurrencyCount || list->b >= kStoreCurrencyCount || list->count > kGcCatalogMax;
    if (bad)
        LogRateLimited(1, __FILE__, __LINE__, "Store: price list refused (currency %u, state %u, count %u)", list->a,
                       list->b, list->count);
    if (bad || list->result) {
        ShowResultDialog(frame, kStoreErrPrices, kGcNotifyCatalog, list->result, 0);
        delete copy;
        return;
    }
    // The copy is deleted only after this call, because list may point into it.
    StoreSetPriceList(&cart, *list);
    delete copy;
    if (accountState == STORE_ACCOUNT_PENDING) {
        const int32_t a = payByPhone ? kStorePagePhonePayment : kStorePageCheckout;
        StoreGoTo(a);
        // The page behind is still the link page after the login, so it is replaced: going back
        // from payment leads to the start page and not to the login form.
        pages.SetPrevOf(a, kStorePageStart);
        accountState = STORE_ACCOUNT_LINKED;
    } else {
        StoreGoTo(kStorePageStart);
    }
    if (showPromoOnData == 1) {
        // Cleared before the message is posted, so a later price list, such as the one after a
        // login, does not open the promo page again.
        showPromoOnData = 0;
        StorePost<STORE_MSG_SHOW_PROMO>();
    }
    FrEnable(frame, 1);
    StoreUpdateCheckoutState();
}

void StoreWindow::StoreOnOrderResult(const FrPostedMsg &posted) {
    DestroyChild(frame, kStoreOrderBusy);
    // The record's fields by name, as the network client keeps them; one
    // without even its result word is no answer to read as a success.
    StoreCartPriceResult r{};
    StoreReadOrderResult(posted, &r, 0);
    if (!posted.data || posted.size < sizeof r.result) {
        LogRateLimited(1, __FILE__, __LINE__, "Store: order result of %u bytes refused", posted.size);
        // Without this, the zeroed record would show a result of 0 and a damaged answer would pass
        // for a completed order.
        r.result = kResultUnreadable;
    }
    if (r.result) {
        ShowResultDialog(frame, kStoreErrOrder, kGcNotifyStoreOrder, r.result, r.unread1);
        // The window stays disabled here; acknowledging the error dialog enables it and retrying
        // sends the order again.
        StorePost<STORE_MSG_ORDER_DONE>(0);
        return;
    }
    // The order went through on the server: an unknown currency only
    // changes how the amounts read.
    if (r.currency >= kStoreCurrencyCount) {
        LogRateLimited(1, __FILE__, __LINE__, "Store: order result currency %u shown as none", r.currency);
        r.currency = 0;
    }
    // The page is shown first so that the confirmation child exists when it is filled. The result
    // is a local, so the child has to take what it needs during the send.
    StoreGoTo(kStorePageConfirm);
    StoreSetNext(kStoreMayProceed);
    if (HFrame confirm = Child(kStoreConfirm))
        FrSendMsg(confirm, kStoreChildFill, reinterpret_cast<uintptr_t>(&r), nullptr);
    StoreCartNoteOrder(&cart, r);
    g_auth->resetChapterMasks();
    FrEnable(frame, 1);
    StorePost<STORE_MSG_ORDER_DONE>(1);
}

void StoreWindow::StoreClose() {
    // Once: a second request while the store fades (the screen machine's
    // close request after the leave button) would tell the machine twice.
    if (closing)
        return;
    closing = true;
    FrEnable(frame, 0);
    FrFadeAlpha(frame, kStoreFadeDestroy, 1.0f, 0.0f, kStoreFadeSeconds);
    FrNotifyParent(frame, kCodeAcknowledge, 0, nullptr);
}

// ---------------------------------------------------------------------------
// Messages and notifications
// ---------------------------------------------------------------------------
bool StoreWindow::OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case UI_MSG_LEAVE_REQUEST:
        StoreClose();
        return true;
    case STORE_MSG_CART_ADDED:
    case STORE_MSG_CART_REMOVED:
    case STORE_MSG_CART_QUANTITY:
        StoreUpdateCheckoutState();
        return true;
    case STORE_MSG_GET_CART:
        if (out)
            *static_cast<StoreCart **>(out) = &cart;
        return true;
    case STORE_MSG_GET_TAB: {
        const int32_t p = pages.GetCurrent();
        // Off the two tabs out is left untouched, so an asker has to preset the value it wants for
        // that case.
        if (out && (p == kStorePageTab0 || p == kStorePageTab1))
            *static_cast<uint32_t *>(out) = uint32_t(p - kStorePageTab0);
        return true;
    }
    case STORE_MSG_SHOW_PRODUCT:
        StoreSetCategory(int32_t(UiArg<STORE_MSG_SHOW_PRODUCT>(value)));
        return true;
    case STORE_MSG_PAY_BY_PHONE:
        StoreProceedToPhonePay();
        return true;
    case STORE_MSG_BUSY:
        StoreShowBusy();
        return true;
    case STORE_MSG_SHOW_TAB:
        StoreSelectTab(UiArg<STORE_MSG_SHOW_TAB>(value));
        return true;
    case STORE_MSG_SHOW_PROMO:
        StoreShowPromo();
        return true;
    default:
        return false;
    }
}

// Turns the children's notifications into page changes and requests. The meaning of n.data depends
// on the child: the forms send a flag for a complete entry, the catalog and the phone payment page
// the address of data.
void StoreWindow::OnNotifyChild(FrNotifyRecord &n) {
    const int32_t p = pages.GetCurrent();
    const bool activated = n.code == kCodeAcknowledge;
    switch (n.childId) {
    case kStoreBtnCancel:
    case kStoreBtnPrev:
        if (activated) {
            StoreGoBack();
            StorePlayClick();
        }
        break;
    case kStoreBtnNext:
        if (activated) {
            StoreGoNext();
            StorePlayClick();
        }
        break;
    case kStoreBtnShopPrev:
        if (activated) {
            // Goes straight to the start page by replacing the tab, without using the page's way
            // back.
            StoreGoTo(kStorePageStart);
            StorePlayClick();
        }
        break;
    case kStoreCheckout:
        // A report that arrives after the player has left the checkout must not alter the next
        // page of the one now showing.
        if (p != kStorePageCheckout)
            break;
        if (activated) {
            // kStoreMayProceed only makes the next button live; the button's own notification then
            // places the order.
            n.data ? StoreSetNext(kStoreMayProceed) : StoreClearNext();
        } else if (n.code == kCodeRetry) {
            if (HFrame checkout = Child(kStoreCheckout))
                FrFadeAlpha(checkout, 0, 1.0f, 0.0f, kStoreFadeSeconds);
            DestroyChild(frame, kStoreCheckoutTimeout);
            // Button 5 gets a label here, and its press returns as code 10 under
            // kStoreCheckoutTimeout, which closes the store.
            if (HFrame box = UiMsgBoxCreate(frame, kStoreCheckoutTimeout, kTimeoutStyle, TextEncodeId(kTimeoutText)))
                UiMsgBoxSetLabel(box, 5, 23);
        }
        break;
    case kStoreCheckoutNext:
        if (activated) {
            StorePlaceOrder();
            StorePlayClick();
        }
        break;
    case kStoreConfirm:
        if (activated) {
            StoreClose();
        } else if (n.code == kCodeRetry) {
            StoreCartClear(&cart);
            pages.SetCurrent(kStorePageStart);
            StoreClearNext();
            // Called explicitly because StoreClearNext returns without showing anything when no
            // next page was set, while SetCurrent has already changed the page.
            StoreShowPage();
            if (HFrame store = Child(kStoreCatalog))
                FrSendMsg(store, kStoreChildFill, 0, nullptr);
        }
        break;
    case kStoreCreateLogin:
        if (activated && p == kStorePageCreateLogin)
            n.data ? StoreSetNext(kStoreMayProceed) : StoreClearNext();
        break;
    case kStoreCreateNew:
        if (activated && p == kStorePageCreateNew)
            n.data ? StoreSetNext(kStorePageCreateLogin) : StoreClearNext();
        break;
    case kStoreNewNext:
        if (activated) {
            StoreSubmitNewAccount();
            StorePlayClick();
        }
        break;
    case kStoreLinkExisting:
        // Without data the player returns to the choice, from which the next step is a new
        // account. With data, or on an activation, the login form is shown.
        if (n.code == kCodeRetry && !n.data) {
            StoreGoTo(kStorePageLinkChoice);
            StoreSetNext(kStorePageCreateNew);
        } else if (n.code == kCodeRetry || activated) {
            if (activated)
                loginReady = n.data ? 1 : 0;
            StoreGoTo(kStorePageLinkLogin);
            loginReady ? StoreSetNext(kStoreMayProceed) : StoreClearNext();
        }
        break;
    case kStoreLoginNext:
        if (activated) {
            StoreSubmitLogin();
            StorePlayClick();
        }
        break;
    case kStoreLogo:
    case kStorePromo:
        if (activated)
            StoreReturnToStart();
        break;
    case kStorePhonePayment:
        // A failed query: back from the page, unless the player left it
        // while the query was under way.
        if (activated) {
            if (p == kStorePagePhonePayment)
                StoreGoBack();
            uint32_t result = 0;
            // n.data is the address of the result code, copied out with memcpy. If it is absent
            // the dialog is shown with 0.
            if (n.data)
                memcpy(&result, reinterpret_cast<const void *>(n.data), sizeof result);
            ShowResultDialog(frame, kStorePhoneResult, kGcNotifyStorePhoneOptions, result, 0);
        }
        break;
    case kStoreNavBar:
        if (n.code == kStoreNavNotifyCheckout) {
            StoreProceedToCheckout();
        } else if (n.code == kStoreNavNotifyLeave) {
            // A cart with lines asks before leaving, an empty one closes the store at once. The
            // two labels go on buttons 6 and 4, and only 6 is acted on, as code 11 below.
            if (cart.lines.count) {
                DestroyChild(frame, kStoreLeaveDlg);
                if (HFrame box = UiMsgBoxCreate(frame, kStoreLeaveDlg, kLeaveStyle, TextEncodeId(kLeaveText))) {
                    UiMsgBoxSetLabel(box, 6, 25);
                    UiMsgBoxSetLabel(box, 4, 26);
                }
            } else {
                StoreClose();
            }
        }
        break;
    case kStoreCatalog:
        if (activated && n.data) {
            // The NavBar's cart area in the Store child's coordinates.
            float *rect = reinterpret_cast<float *>(n.data);
            float area[4] = {};
            const HFrame nav = Child(kStoreNavBar);
            const HFrame store = Child(kStoreCatalog);
            if (nav && store)
                FrSendMsg(nav, kStoreNavCartRect, 0, area);
            // An empty area, which also results when either child is missing, leaves the caller's
            // rectangle as it was.
            if (area[2] > area[0]) {
                float navAt[2], storeAt[2];
                StoreFrameOrigin(nav, navAt);
                StoreFrameOrigin(store, storeAt);
                // The offset between the two frames' origins turns NavBar coordinates into those
                // of the catalog. With the NavBar at 0, 720 and the catalog at 0, 132, dy is 588,
                // so an area from y 4 to 36 becomes 592 to 624.
                const float dx = navAt[0] - storeAt[0], dy = navAt[1] - storeAt[1];
                rect[0] = area[0] + dx, rect[1] = area[1] + dy;
                rect[2] = area[2] + dx, rect[3] = area[3] + dy;
            }
        }
        break;
    case kStoreLeaveDlg:
        if (n.code == kCodeBoxLast) {
            // Once the cart is empty, a kStoreNavNotifyLeave from the NavBar takes the branch that
            // closes the store without asking again.
            StoreCartClear(&cart);
            LogPrintf(1, "Store: left with the cart emptied (%u lines)", cart.lines.count);
            if (HFrame bar = Child(kStoreNavBar))
                FrSendMsg(bar, kStoreNavLeave, 0, nullptr);
        }
        break;
    case kStoreConnecting:
        if (n.code == kCodeRetry)
            StoreClose();
        break;
    case kStoreCheckoutTimeout:
        if (n.code == kCodeBoxTimeout)
            StoreClose();
        break;
    case kStoreErrOpen:
        if (activated) {
            // On the two link pages acknowledging the failure closes the store; elsewhere it only
            // gives the window back to the player.
            p == kStorePageLinkChoice || p == kStorePageLinkLogin ? StoreClose() : FrEnable(frame, 1);
        } else if (n.code == kCodeRetry) {
            // The same dialog serves the opening, the login and the new account, so the current
            // page tells which request to repeat.
            if (p == kStorePageCreateLogin)
                StoreSubmitNewAccount();
            else if (p == kStorePageLinkChoice)
                StoreOpen();
            else if (p == kStorePageLinkLogin)
                StoreSubmitLogin();
        }
        break;
    case kStoreErrPrices:
        if (activated) {
            StoreClose();
        } else if (n.code == kCodeRetry) {
            // Repeats the kind of list that suits the account; a login still pending counts as not
            // linked here.
            accountState == STORE_ACCOUNT_LINKED ? g_auth->priceList() : g_auth->priceListGuest();
        }
        break;
    case kStoreErrOrder:
        if (activated)
            FrEnable(frame, 1);
        else if (n.code == kCodeRetry)
            StorePlaceOrder();
        break;
    case kStoreErrCode11:
        if (activated)
            FrEnable(frame, 1);
        break;
    default:
        break;
    }
}
