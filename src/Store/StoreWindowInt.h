// The store window and the parts that live inside it: the page machine, the
// child table, the backdrop themes, the header, the product tile, the start
// page and the navigation bar with its cart list. The store's pages include
// this header; nothing outside src/Store does (the program reaches the
// window through StoreFrameProc).
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrNames.h"
#include "Engine/Mdl/MdlApi.h"
#include "Store/StoreInt.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiInterfaceStateApi.h"

// ---------------------------------------------------------------------------
// Pages, children and accounts
// ---------------------------------------------------------------------------
enum StorePage : int32_t {
    kStorePageCheckout = 0,
    kStorePageConfirm = 1,
    kStorePageCreateLogin = 2,
    kStorePageCreateNew = 3,
    kStorePageLinkChoice = 4,  // existing or new account
    kStorePageLinkLogin = 5,   // log in with an existing account
    kStorePagePhonePayment = 6,
    kStorePagePromo = 7,
    kStorePageStart = 8,
    kStorePageTab0 = 9,
    kStorePageTab1 = 10,
    kStorePageCount = 11,
};
// As a next link: the page may be submitted (its next button enabled); it is
// never moved to.
inline constexpr int32_t kStoreMayProceed = 11;

enum StoreChild : uint32_t {
    kStoreBtnCancel = 0,
    kStoreBtnNext = 1,
    kStoreBtnPrev = 2,
    kStoreBtnShopPrev = 3,
    kStoreCategories = 4,
    kStoreCheckout = 5,
    kStoreCheckoutNext = 6,
    kStoreConfirm = 7,
    kStoreCreateLogin = 8,
    kStoreCreateNew = 9,
    kStoreNewNext = 10,
    kStoreLinkExisting = 11,
    kStoreLoginNext = 12,
    kStoreLogo = 13,
    kStorePhonePayment = 14,
    kStorePromo = 15,
    kStoreNavBar = 16,
    kStoreStartPage = 17,
    kStoreCatalog = 18,
    kStoreTopBar = 19,
    kStoreWarning = 20,
    kStoreChildRows = 21,
    // Dialogs and notices.
    kStoreLeaveDlg = 22,
    kStoreOrderBusy = 23,
    kStoreLoginBusy = 24,
    kStoreConnecting = 25,
    kStoreCheckoutTimeout = 26,
    kStoreErrOpen = 27,
    kStoreErrPrices = 28,
    kStoreErrOrder = 29,
    kStoreErrCode11 = 30,
    kStorePhoneResult = 31,
    kStoreLanguageNotice = 32,
};

enum StoreAccountState : int32_t {
    STORE_ACCOUNT_NONE = 0,
    STORE_ACCOUNT_PENDING = 1,  // a login or account creation under way
    STORE_ACCOUNT_LINKED = 2,
};

// One row of the child table; the child id is the row's index.
struct StoreChildRow {
    const char16_t *name;  // also the control's key in the forms
    FrProc proc;
    uint32_t pageMask;  // bit n: shown on page n
    int32_t order;      // sibling order key
    uint32_t style;
    uint8_t focus;        // takes the keyboard focus when shown
    uint8_t nextEnabled;  // enabled only while the page has a next link
    uint8_t panel;        // the store panel look pushed on it
};
extern const StoreChildRow StoreChildTable[kStoreChildRows];

// The opening record the screen machine hands over.
struct StoreOpenRecord {
    uint32_t entryWord;
    uint32_t options;  // the cart's options
    uint32_t showPromo;
};

// The messages the window sends its children (each child's own family).
enum StoreChildMsg : uint32_t {
    kStoreChildFill = 70,     // fill the request record in out / the Store child resets
    kStoreChildRefresh = 71,  // checkout: price again; LinkExisting: the login record
    kStoreNavLeave = 72,      // NavBar: press leave
    kStoreNavCheckout = 73,   // NavBar: the checkout button enabled or not
};

// The request records the pages fill; texts wide and terminated, each
// capacity counting the terminator.
struct StoreLoginRecord {
    char16_t name[36];
    char16_t password[16];
};
static_assert(sizeof(StoreLoginRecord) == 104);
struct StoreAccountRecord {
    uint32_t birthYear, birthMonth, birthDay, option;
    char16_t loginName[36];
    char16_t password[16];
    char16_t loginTextA[256];
    char16_t loginTextB[32];
    char16_t firstName[28];
    char16_t lastName[28];
    char16_t street1[32];
    char16_t street2[32];
    char16_t city[28];
    char16_t state[32];
    char16_t region[32];
    char16_t country[28];
    char16_t empty[28];
    char16_t postal[12];
    char16_t telephone[20];
    char16_t email[64];
    uint32_t loginOption;
};
static_assert(sizeof(StoreAccountRecord) == 1428);
inline constexpr uint32_t kStoreOrderLines = 100;
struct StoreOrderRecord {
    uint32_t count;
    uint32_t codes[kStoreOrderLines];
    uint32_t quantities[kStoreOrderLines];
    uint32_t method;
    char16_t security[6];
    uint32_t issue, startMonth, startYear;
    char16_t holder[64];
    char16_t street[64];
    char16_t city[28];
    char16_t state[3];
    char16_t region[28];
    char16_t country[3];
    char16_t province[28];
    char16_t card[64];
    char16_t postal[12];
    char16_t expiry[64];
    char16_t bankA[64];
    char16_t bankB[64];
    char16_t bankC[10];
};
static_assert(sizeof(StoreOrderRecord) == 1824);

// What the window asks of the auth client (and of the mission client,
// whose cached chapter masks an order changes); the clients' entry points
// unless a test installs its own.
struct StoreAuthOps {
    void (*open)(uint32_t entryWord);
    void (*priceList)();
    void (*priceListGuest)();
    void (*login)(const StoreLoginRecord &record);
    void (*createAccount)(const StoreAccountRecord &record);
    void (*order)(const StoreOrderRecord &record);
    void (*close)();
    void (*resetChapterMasks)();
    // The pay-by-phone page's: the payment details of an option (first: 1
    // for the first option, 0 for the second), and the payment.
    void (*phoneQuery)(uint32_t code, uint32_t first);
    void (*phonePay)(uint32_t code, uint32_t first, uint32_t value, const char16_t *text);
};
// The ops in use (the store's pages send through them too).
const StoreAuthOps &StoreAuth();
#if VD_TEST_BUILD
// null: the network client again.
void StoreSetAuthForTest(const StoreAuthOps *ops);
#endif

// The fades of the store's parts (FrFadeAlpha's flags).
inline constexpr float kStoreFadeSeconds = 0.25f;
inline constexpr uint32_t kStoreFadeDestroy = 1;
inline constexpr uint32_t kStoreFadeFromStart = 4;

// ---------------------------------------------------------------------------
// The backdrop's themes
// ---------------------------------------------------------------------------
inline constexpr uint32_t kStoreBackdropModels = 5;
inline constexpr int32_t kStoreNoCategory = 100;
struct StoreTheme {
    uint32_t model;  // the one model shown
    float colour[3];
};
extern const StoreTheme StoreThemeTable[kStorePageCount];
// The theme of a category and its music (kind 4), or null for a category
// that takes the page's theme and keeps the music.
const StoreTheme *StoreCategoryTheme(int32_t category, uint32_t *music);
inline constexpr uint32_t kStoreMusicKind = 4;
inline constexpr uint32_t kStoreMusicDefault = 0xf1145736;

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------
class StoreWindow : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreWindow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    StoreWindow();

    void OnCreate(uintptr_t param) override;
    void OnDestroy() override;
    void OnTick(const FrTickMsg &tick) override;
    void OnDraw(const FrDrawParams &draw) override;
    void OnLanguage(const FrLanguageMsg &) override;
    void OnPosted(const FrPostedMsg &posted) override;
    void OnNotifyChild(FrNotifyRecord &n) override;
    void OnCachedDraw(const FrCachedDrawMsg &draw) override;
    void OnRender(const FrRenderMsg &) override;
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out);
    // The backdrop (frame messages 49 and 67).
    void BackdropCreate();
    void BackdropDestroy();
    void StoreBackdropRender();
    void StorePreloadImages();

    // The page machine.
    void StoreShowPage();
    void StoreGoTo(int32_t page);
    void StoreSetNext(int32_t page);
    void StoreClearNext();
    void StoreGoBack();
    void StoreGoNext();
    void StoreResetLogin();
    void StoreReturnToStart();
    void StoreProceedToCheckout();
    void StoreProceedToPhonePay();
    void StoreUpdateCheckoutState();
    void StoreSelectTab(uint32_t tab);
    void StoreShowPromo();
    void StoreSetCategory(int32_t category);
    void StoreApplyTheme();
    // The form pages' quad, when the draw rebuilds the first layer.
    void StoreBackdropBuild(const FrDrawParams &draw);

    // Requests and results.
    void StoreOpen();
    void StoreSubmitLogin();
    void StoreSubmitNewAccount();
    void StorePlaceOrder();
    void StoreShowBusy();
    void ShowNotice(uint32_t id, uint32_t style);
    void StoreOnOpenResult(const FrPostedMsg &posted);
    void StoreOnPriceList(const FrPostedMsg &posted);
    void StoreOnOrderResult(const FrPostedMsg &posted);
    void StoreClose();

    bool CartReady() const;
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }

    HModel backdropModels[kStoreBackdropModels] = {};
    StoreSpring3 clearColour{1.0f, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    StoreCart cart;
    uint32_t entryWord = 0;
    StoreSpring modelAlpha[kStoreBackdropModels];
    int32_t category = kStoreNoCategory;
    int32_t accountState = STORE_ACCOUNT_NONE;
    int32_t loginReady = 0;
    int32_t payByPhone = 0;
    uint32_t showPromoOnData = 0;
    CUiInterfaceState pages{kStorePageCount, kStorePageLinkChoice};
    // The last tick's seconds (the backdrop's models advance by it) and the
    // top of the backdrop quad as a share of the window's height.
    float lastElapsed = 0;
    float quadTop = 0;
    // The store shows an allowed text language in place of the player's.
    bool languagePreviewed = false;
    bool closing = false;
};
// The store window that holds frame (frame itself or an ancestor), or null.
StoreWindow *StoreWindowOf(HFrame frame);

// ---------------------------------------------------------------------------
// The window's children
// ---------------------------------------------------------------------------
// The header.
uintptr_t StoreLogoProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StoreTopBarProc(const FrameMsg *msg, uintptr_t value, void *out);
// The checkout page: prices the cart, holds the payment and address forms
// and the totals, notifies 6 (data 1 when the order may be placed, 0 when
// no longer) and 7 (ten minutes idle); message 70 fills the order record
// (out: StoreOrderRecord), 71 prices again after a second.
uintptr_t StoreCheckoutProc(const FrameMsg *msg, uintptr_t value, void *out);
// Its forms: each notifies 6 with 1 (complete) or 0 after every check.
// The payment form: 70 reset, 71 copy into the order record (out), 72 the
// methods of a price answer; the address form: 70 copy (out).
enum StorePaymentMsg : uint32_t { kStorePaymentReset = 70, kStorePaymentCopy = 71, kStorePaymentMethods = 72 };
VD_UI_PAYLOAD(kStorePaymentMethods, const StoreCartPriceResult *)
enum StoreAddressMsg : uint32_t { kStoreAddressCopy = 70 };
uintptr_t StorePaymentFormProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StoreAddressFormProc(const FrameMsg *msg, uintptr_t value, void *out);
// The address lists' order: the codes "__", "CA", "FR", "DE", "IT", "ES",
// "GB" and "US" first in that order, then by name without ASCII case.
// Non-zero when item a (decoded name, value) belongs after item b; a value
// is StoreAddressCountryValue or StoreAddressStateValue of a table index.
uint32_t StoreAddressOrder(const char16_t *a, uint32_t valueA, const char16_t *b, uint32_t valueB);
inline constexpr uint32_t kStoreAddressNoCountry = 0xffff;  // the "__" item
inline constexpr uint32_t StoreAddressCountryValue(uint32_t index) { return index; }
inline constexpr uint32_t StoreAddressStateValue(uint32_t index) { return 0x10000 | index; }
// The two-letter code of an item value ("__" for none or an unknown value).
const char16_t *StoreAddressCode(uint32_t value);
// The order and pay results are read as far as the cart price result's
// amounts: {result, a word, currency, order number, subtotal, three extra
// amounts, total}; a cart price answer is the whole StoreCartPriceResult.
inline constexpr uint32_t kStoreOrderResultBytes = 36;
// An order result or a cart price answer (withMethods) as the network
// client posts it; false when the record is shorter than its kind (what it
// lacks reads 0, what lies past it is not read).
bool StoreReadOrderResult(const FrPostedMsg &posted, StoreCartPriceResult *out, uint32_t withMethods);
// The order confirmation page: message 70 shows an order result
// (value: StoreCartPriceResult *); notifies 7 (button 0) and 6 (button 1).
enum StoreConfirmMsg : uint32_t { kStoreConfirmShow = 70 };
VD_UI_PAYLOAD(kStoreConfirmShow, const StoreCartPriceResult *)
uintptr_t StoreConfirmProc(const FrameMsg *msg, uintptr_t value, void *out);
// The rule indicator of the account pages: an icon and the rule's text
// (the creation value, a text id); message 70 shows the broken rule's icon
// for a non-zero value and the kept rule's for 0.
enum StoreRuleMsg : uint32_t { kStoreRuleShow = 70 };
VD_UI_PAYLOAD(kStoreRuleShow, uint32_t)
uintptr_t StoreRuleIndicatorProc(const FrameMsg *msg, uintptr_t value, void *out);
// The link page (sign in with an existing store account or make a new
// one): 70 empties the password, 71 fills the login record (out); notifies
// 7 with 1 (existing) or 0 (new) and 6 with 1 when name and password are
// filled. The login page of a new account: 70 fills the record's login
// fields (out: StoreAccountRecord); notifies 6 with 1 when its rules hold.
uintptr_t StoreLinkExistingProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StoreCreateLoginProc(const FrameMsg *msg, uintptr_t value, void *out);
// The login page's rules: a name of more than 4 characters that begins
// with an ASCII letter; a password of more than 7 characters that begins
// with an ASCII letter, has a non-letter after it and equals its
// repetition without ASCII case (the first 16 characters of each read).
bool StoreLoginNameRule(const char16_t *name);
bool StorePasswordRule(const char16_t *password, const char16_t *repeat);
// The new account page (personal data): 70 fills its fields of the record
// (out: StoreAccountRecord); notifies 6 with 1 when its five rules hold.
uintptr_t StoreCreateNewProc(const FrameMsg *msg, uintptr_t value, void *out);
// Its rules' pieces: the age in whole years on a day (one less while this
// year's birthday is still to come), and the telephone text without the
// characters a number does not have (digits, blank, "()+-/", "X", "x" and
// the backslash stay), true when some went; *digits the digits left.
uint32_t StoreAccountAge(uint32_t birthYear, uint32_t birthMonth, uint32_t birthDay, uint32_t year, uint32_t month,
                         uint32_t day);
bool StoreTelephoneClean(char16_t *text, uint32_t *digits);
// The pay-by-phone page ("PhonePayment"): sells the cart's current product
// (set up again by STORE_MSG_PAY_BY_PHONE) through one of two options, the
// first only with a table-3 price; it asks the auth client for the chosen
// option's details and pays with the text typed into that option's form.
// It notifies 6 with the answer record (GcStorePhoneRecord *) when the
// query failed. Its option tiles (creation value 0 or 1; message 70 their
// amount), its forms (creation value 0 for the first option's, 1; 70 reset,
// 71 the answer, 72 the amount; they notify 6 with the typed text) and a
// form's help panel (creation value the instructions text).
struct GcStorePhoneRecord;
enum StorePhoneOptionMsg : uint32_t { kStorePhoneAmount = 70 };
VD_UI_PAYLOAD(kStorePhoneAmount, const StoreAmountRecord *)
enum StorePhoneFormMsg : uint32_t { kStorePhoneReset = 70, kStorePhoneAnswer = 71, kStorePhoneFormAmount = 72 };
VD_UI_PAYLOAD(kStorePhoneReset, UiNoData)
VD_UI_PAYLOAD(kStorePhoneAnswer, const GcStorePhoneRecord *)
VD_UI_PAYLOAD(kStorePhoneFormAmount, const StoreAmountRecord *)
uintptr_t StorePhonePaymentProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StorePhoneOptionProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StorePhoneFormProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StorePhoneHelpProc(const FrameMsg *msg, uintptr_t value, void *out);
// The provider's pages: the index of a catalog index among the products it
// has pages for (37-42 0, 19 1, 55 2, 49 3, 50-53 4-7), -1 for any other;
// and the address of a page for a form's country (0 "GB", 1 "DE") and kind,
// false (out empty) when that product and variant have none or no provider
// site is configured.
inline constexpr uint32_t kStorePhoneProducts = 8;
inline constexpr uint32_t kStorePhoneAddressChars = 256;
enum StorePhoneProviderPage : uint32_t { kStorePhoneTerms = 0, kStorePhonePrivacy = 1, kStorePhoneSupport = 2 };
int32_t StorePhoneProductIndex(uint32_t index);
bool StorePhoneLinks(uint32_t page, uint32_t country, uint32_t kind, uint32_t product, char *out, uint32_t outSize);
// The promotion page and the catalog page (StorePromo.cpp, StoreCatalog.cpp).
uintptr_t StorePromoProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StoreCatalogProc(const FrameMsg *msg, uintptr_t value, void *out);

// The product tile: creation value = the catalog index; style 0x4000 large,
// 0x2000 plain. Message 70 answers the index (out: uint32_t), 71 marks the
// shown product (value: its index).
inline constexpr uint32_t kStoreTileLarge = 0x4000;
inline constexpr uint32_t kStoreTilePlain = 0x2000;
enum StoreTileMsg : uint32_t { kStoreTileIndex = 70, kStoreTileMark = 71 };
VD_UI_PAYLOAD(kStoreTileIndex, UiNoData)
VD_UI_PAYLOAD(kStoreTileMark, uint32_t)
struct StoreTileSize {
    float width, height;
};
StoreTileSize StoreTilePictureSize(uint32_t index);
uintptr_t StoreProductTileProc(const FrameMsg *msg, uintptr_t value, void *out);

// The start page. Its banner (1..21) and the product a banner click shows
// (kStoreNoProduct: none) by the cart's store options, v the low word of the
// account's second content mask; the products of a section (kind 0 the
// large list, 1 six by the options) offered in the current store region.
uintptr_t StoreStartProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kStoreBannerCount = 21;
inline constexpr uint32_t kStoreBannerDefault = 12;
inline constexpr uint32_t kStoreSectionLarge = 27;
uint32_t StoreStartBannerNumber(const StoreCart *cart, uint32_t v);
uint32_t StoreStartBannerProduct(const StoreCart *cart, uint32_t v);
// REQUIRES: kind <= 1. Returns the count written.
uint32_t StoreStartSectionProducts(uint32_t kind, const StoreCart *cart, uint32_t out[kStoreSectionLarge]);

// The navigation bar: notifies 70 (checkout) and 71 (leave).
// Message 71 answers the cart button's rectangle {x0, y0, x1, y1} in the
// bar's coordinates (out: float[4]).
enum StoreNavNotify : uint32_t { kStoreNavNotifyCheckout = 70, kStoreNavNotifyLeave = 71 };
inline constexpr uint32_t kStoreNavCartRect = 71;
// A frame's position in its parent.
void StoreFrameOrigin(HFrame frame, float out[2]);
uintptr_t StoreNavBarProc(const FrameMsg *msg, uintptr_t value, void *out);
// The cart list (style 0x1000: the checkout page's compact form) notifies
// its parent 70 with 1 while the cart has lines, else 0; its buttons 71
// (checkout) and 72 (close). A row per cart line (StoreCartRowProc,
// creation value = the catalog index; message 70 answers it).
uintptr_t StoreCartListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StoreCartRowProc(const FrameMsg *msg, uintptr_t value, void *out);

// A store class's procedure: T's binding, with proc (the store's own
// procedure, the one in its frames' chains, not the binding's) named
// T::kProcName, so that the frame tree and the capture triggers find the
// store's windows by their class.
template <class T>
uintptr_t StoreNamedProc(FrProc proc, const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(proc, T::kProcName);
    return UiCtlInstance<T>::Proc(msg, value, out);
}
