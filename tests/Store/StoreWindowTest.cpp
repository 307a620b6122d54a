// The store window's page machine under the frame system, through a fake
// auth client whose results are posted as broadcast 66: which children
// exist, show and are enabled, the next links and the pages, the requests,
// the dialogs and the two server records that break their rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Base/os/OsInput.h"
#include "Base/rtl/Url.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelectFixture.h"
#include "Net/gc/GcApi.h"
#include "Store/StoreWindowInt.h"
#include "StoreTestSupport.h"

namespace {

// What the fake auth client was asked, one word per request.
struct AuthLog {
    // Several tests compare this whole list, so rewording an entry in kFakeAuth, or making one
    // more request, breaks them even where the page logic is unchanged.
    std::vector<std::string> calls;
    StoreOrderRecord lastOrder{};
    StoreLoginRecord lastLogin{};
    // Null until the first account request, so a test must check that "account" was logged before
    // it dereferences this.
    std::unique_ptr<StoreAccountRecord> lastAccount;
    // Holds a copy of the text, because the pointer passed to the pay request is not kept beyond
    // the call.
    std::u16string lastPhoneText;
};
// The fake operations are plain function pointers and cannot capture the fixture, so they find the
// current test's log here. It is set before they are installed and cleared after they are removed.
AuthLog *g_log = nullptr;
const StoreAuthOps kFakeAuth = {
    [](uint32_t entry) { g_log->calls.push_back("open " + std::to_string(entry)); },
    [] { g_log->calls.push_back("prices"); },
    [] { g_log->calls.push_back("guest prices"); },
    [](const StoreLoginRecord &r) {
        g_log->calls.push_back("login");
        g_log->lastLogin = r;
    },
    [](const StoreAccountRecord &r) {
        g_log->calls.push_back("account");
        g_log->lastAccount = std::make_unique<StoreAccountRecord>(r);
    },
    [](const StoreOrderRecord &r) {
        g_log->calls.push_back("order");
        g_log->lastOrder = r;
    },
    [] { g_log->calls.push_back("close"); },
    [] { g_log->calls.push_back("chapter masks"); },
    [](uint32_t code, uint32_t first) {
        g_log->calls.push_back("phone query " + std::to_string(code) + " " + std::to_string(first));
    },
    [](uint32_t code, uint32_t first, uint32_t value, const char16_t *text) {
        g_log->calls.push_back("phone pay " + std::to_string(code) + " " + std::to_string(first) + " " +
                               std::to_string(value));
        g_log->lastPhoneText = text;
    },
};

// Drives a real store window from outside: tests post the server's answers as broadcasts, send
// child notifications as clicks would, and read back the pages, the children, the posted messages
// and the log. Post and Notify let the window settle before they return, so checks see the state
// after the fades.
class StoreWindowTest : public CtlSelectFixture {
protected:
    void SetUp() override {
        CtlSelectFixture::SetUp();
        StoreLoadPrefs();
        g_log = &log;
        StoreSetAuthForTest(&kFakeAuth);
        // The checkout page's price requests stay here as well.
        StoreCheckoutSetCartRequestForTest([](uint32_t, const uint32_t *, const uint32_t *) {
            g_log->calls.push_back("cart prices");
        });
        posts = std::make_unique<StoreSeenPosts>();
        StoreResetPricesForTest();
    }
    // The store goes first if a test has not already ended it, because its closing still calls the
    // fake auth client, which writes to g_log. Only then are the observers, the fakes and the log
    // pointer taken away.
    void TearDown() override {
        if (FrIsValid(store))
            FrDestroy(store);
        posts.reset();
        StoreSetAuthForTest(nullptr);
        StoreCheckoutSetCartRequestForTest(nullptr);
        g_log = nullptr;
        CtlSelectFixture::TearDown();
        StoreUnloadPrefs();
    }

    // The record is copied into the member first, since the window is created with its address and
    // a temporary argument would be gone after this call. The first word is what the fake logs as
    // "open 7", the second carries the start options, and a third word of 1 asks for the promotion
    // page.
    void Open(StoreOpenRecord record = {7, 0, 0}) {
        opening = record;
        store = FrCreate(parent, 0x40, kUiStoreChild, StoreFrameProc, reinterpret_cast<uintptr_t>(&opening), nullptr);
        ASSERT_TRUE(store);
        Place(store, 0, 0, 800, 600);
        Settle();
    }
    // Gives the window's own object for checks on its state. It can be used only while the store
    // frame is alive, so tests that let the store close check FrIsValid instead.
    StoreWindow *W() const { return CtlInstanceOf<StoreWindow>(store); }
    int32_t Page() const { return W()->pages.GetCurrent(); }
    int32_t Next() const { return W()->pages.GetNext(); }
    HFrame Child(uint32_t id) const { return FrGetChild(store, int32_t(id)); }

    // Wraps the data by pointer without copying it. That works because the broadcast runs its
    // handlers before it returns, while the caller's buffer is still alive.
    void Post(uint32_t code, const void *data, uint32_t size) {
        const FrPostedMsg posted{0, code, size, data};
        FrBroadcast(kFrMsgPosted, reinterpret_cast<uintptr_t>(&posted), nullptr);
        Settle();
    }
    void PostWord(uint32_t code, uint32_t word) { Post(code, &word, sizeof word); }
    // make_unique zeroes the record, so ids and prices are 0 unless a test fills them. The count
    // can be set past what the record holds, as 129 is later, while the posted size stays that of
    // the whole record.
    void PostPrices(uint32_t result = 0, uint32_t currency = 1, uint32_t state = 0, uint32_t count = 3) {
        auto list = std::make_unique<GcCatalogRecord>();
        list->result = result;
        list->a = currency;
        list->b = state;
        list->count = count;
        Post(kGcNotifyCatalog, list.get(), sizeof *list);
    }
    // As the network client posts it: 36 bytes, the currency and the order
    // number its third and fourth words.
    void PostOrder(uint32_t result, uint32_t currency = 1) {
        const uint32_t record[9] = {result, 0, currency, 4711, 0, 0, 0, 0, 0};
        Post(kGcNotifyStoreOrder, record, sizeof record);
    }
    // Sends the notification as if the child had raised it, so the window's own handler runs. A
    // missing child fails the check and returns from this helper, but the test goes on.
    void Notify(uint32_t child, uint32_t code, uintptr_t data = 0) {
        ASSERT_TRUE(Child(child)) << "child " << child;
        FrNotifyParent(Child(child), code, data, nullptr);
        Settle();
    }
    // The window answers by writing through the pointer, so the result stays null if nobody
    // replies. The cart belongs to the store and must not be used after the store is destroyed.
    StoreCart *Cart() {
        StoreCart *cart = nullptr;
        FrSendUiMsg(STORE_MSG_GET_CART, 0, &cart);
        return cart;
    }
    // Steps the clock in sixtieths of a second, one Frame(16) per step, so 0.4 runs about 24
    // frames and 1.5 about 90.
    void Seconds(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60)
            Frame(16);
    }
    // Long enough for a page change's fades to finish, which Shown relies on because it counts a
    // child only when it is almost fully opaque.
    void Settle() { Seconds(0.4f); }

    // The store's rows that show now, and those of them that are enabled.
    std::set<uint32_t> Shown() const {
        std::set<uint32_t> out;
        for (uint32_t id = 0; id < kStoreChildRows; ++id) {
            // A child still fading in or out falls below this limit and is left out, so the set is
            // meaningful only after Settle.
            if (HFrame c = Child(id); c && FrGetAlpha(c) > 0.99f)
                out.insert(id);
        }
        return out;
    }
    // Looks only at the children that show. A hidden child that is enabled is not reported here,
    // which is why tests ask FrIsEnabled directly for hidden pages.
    std::set<uint32_t> Enabled() const {
        std::set<uint32_t> out;
        for (uint32_t id : Shown()) {
            if (FrIsEnabled(Child(id)))
                out.insert(id);
        }
        return out;
    }
    // The children that exist, shown or not.
    std::set<uint32_t> Existing() const {
        std::set<uint32_t> out;
        for (uint32_t id = 0; id < kStoreChildRows; ++id) {
            if (Child(id))
                out.insert(id);
        }
        return out;
    }
    // Searches everything recorded since the last clear. Tests that need to know about a later
    // post empty posts->seen first, or an older match would satisfy them.
    bool Posted(uint32_t code, uintptr_t word) const { return posts->Has(code, word); }
    // To the start page as a guest (176) or with a linked store account (0).
    void ToStart(uint32_t openResult) {
        // The answer to the opening has to come before the price list, because the window asks for
        // prices only once it knows the account's state.
        Open();
        PostWord(kGcNotifyStore, openResult);
        PostPrices();
        ASSERT_EQ(Page(), kStorePageStart);
    }
    // The leave notification the parent heard.
    bool ParentHeardLeave() {
        // Take hands over what was heard and empties the list, so a second call reports only newer
        // notifications. Everything else heard so far is discarded along with it.
        for (const CtlHeard &h : Take()) {
            if (h.code == 6 && h.sender == store)
                return true;
        }
        return false;
    }

    static constexpr uint32_t kUiStoreChild = 4;
    AuthLog log;
    std::unique_ptr<StoreSeenPosts> posts;
    StoreOpenRecord opening{};
    HFrame store = 0;
};

// Follows a guest from the opening through the account pages and back. Each stage checks the page,
// the next link and the button together, since the next button must be enabled exactly when a next
// page is known.
TEST_F(StoreWindowTest, AGuestReachesTheStartPageAndChoosesANewAccountBeforeNextIsEnabled) {
    Open({7, 0, 0});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"open 7"}));
    EXPECT_TRUE(Child(kStoreConnecting)) << "the connecting dialog waits for the answer";
    // The connecting dialog exists at this moment and yet the set is empty: Existing covers the
    // ids below kStoreChildRows, and the dialogs lie outside that range.
    EXPECT_EQ(Existing(), std::set<uint32_t>{}) << "no page before the price list";

    PostWord(kGcNotifyStore, 176);
    // Result 176 marks a guest and leads to the guest price request. With result 0 the same step
    // logs "prices" instead.
    EXPECT_EQ(log.calls.back(), "guest prices");
    EXPECT_FALSE(Child(kStoreConnecting));
    PostPrices();
    EXPECT_EQ(Page(), kStorePageStart);
    EXPECT_EQ(Shown(), (std::set<uint32_t>{kStoreNavBar, kStoreStartPage, kStoreTopBar}));
    // A next link of -1 means there is nowhere to go, and the window disables the matching button
    // for it. kStoreMayProceed is the other special value: a request may be sent, but no page is
    // named.
    EXPECT_EQ(Next(), -1) << "an empty cart cannot check out";

    StoreCartAdd(Cart(), 1);
    Settle();
    EXPECT_EQ(Next(), kStorePageLinkChoice) << "a guest checks out through the account pages";

    Notify(kStoreNavBar, kStoreNavNotifyCheckout);
    EXPECT_EQ(Page(), kStorePageLinkChoice);
    // The next button is among the shown children but not among the enabled ones, so the page
    // shows it greyed until a choice arrives.
    EXPECT_EQ(Shown(), (std::set<uint32_t>{kStoreBtnCancel, kStoreBtnNext, kStoreLinkExisting, kStoreLogo}));
    EXPECT_EQ(Enabled().count(kStoreBtnNext), 0u) << "no choice made yet";
    EXPECT_TRUE(Posted(STORE_MSG_LINK_SHOWN, 0));

    Notify(kStoreLinkExisting, 7, 0);  // the new-account choice
    EXPECT_EQ(Next(), kStorePageCreateNew);
    EXPECT_EQ(Enabled().count(kStoreBtnNext), 1u);
    Notify(kStoreBtnNext, 6);
    EXPECT_EQ(Page(), kStorePageCreateNew);
    // The hidden children stay, disabled: a page change never destroys one.
    EXPECT_TRUE(Child(kStoreStartPage));
    EXPECT_FALSE(FrIsEnabled(Child(kStoreStartPage)));
    // Going back reuses the link page that was hidden, and cancel then leaves the account pages
    // for the start page in one step, whatever lies between.
    Notify(kStoreBtnPrev, 6);
    EXPECT_EQ(Page(), kStorePageLinkChoice);
    Notify(kStoreBtnCancel, 6);
    EXPECT_EQ(Page(), kStorePageStart);
}

// Takes a linked account through a whole purchase. The window is disabled from the order request
// until the answer, and the answer alone moves it to the confirmation page.
TEST_F(StoreWindowTest, ALinkedAccountOrdersAndContinuesShoppingWithAnEmptyCart) {
    ToStart(0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"open 7", "prices"}));
    // The same product is added twice, which must not stand in the way of the checkout link.
    StoreCartAdd(Cart(), 1);
    StoreCartAdd(Cart(), 1);
    Settle();
    EXPECT_EQ(Next(), kStorePageCheckout);

    Notify(kStoreNavBar, kStoreNavNotifyCheckout);
    EXPECT_EQ(Page(), kStorePageCheckout);
    EXPECT_EQ(Shown(), (std::set<uint32_t>{kStoreBtnPrev, kStoreCheckout, kStoreCheckoutNext, kStoreLogo,
                                           kStoreWarning}));
    EXPECT_EQ(Enabled().count(kStoreCheckoutNext), 0u);
    // The form reports 1 when complete and 0 when not. The window has to follow both directions,
    // so the report is taken back once and given again before the order is sent.
    Notify(kStoreCheckout, 6, 1);  // the form is complete
    EXPECT_EQ(Next(), kStoreMayProceed);
    EXPECT_EQ(Enabled().count(kStoreCheckoutNext), 1u);
    Notify(kStoreCheckout, 6, 0);
    EXPECT_EQ(Next(), -1);
    Notify(kStoreCheckout, 6, 1);

    Notify(kStoreCheckoutNext, 6);
    EXPECT_EQ(log.calls.back(), "order");
    EXPECT_TRUE(Child(kStoreOrderBusy));
    EXPECT_FALSE(FrIsEnabled(store)) << "disabled while the order is under way";

    // A result word of 0 is success. The window then asks for the account's chapter masks, opens
    // the confirmation page, removes the busy dialog and enables itself again.
    PostOrder(0);
    EXPECT_EQ(log.calls.back(), "chapter masks") << "the account's content changed";
    EXPECT_EQ(Page(), kStorePageConfirm);
    CArray<char16_t> number{16};
    CtlTextGetRawText(FrGetChild(Child(kStoreConfirm), 2), &number);
    // The expected text is built through the same encoder, so the check holds for the order number
    // 4711 and the text id without depending on a language's wording.
    EXPECT_EQ(std::u16string(number.data), std::u16string(TextEncodeIdParams(34894, {{kTextParamFirstLiteral, u"4711"}})))
        << "the order number the server gave";
    EXPECT_EQ(Next(), kStoreMayProceed);
    EXPECT_FALSE(Child(kStoreOrderBusy));
    EXPECT_TRUE(FrIsEnabled(store));
    EXPECT_TRUE(Posted(STORE_MSG_ORDER_DONE, 1));

    // Continuing shopping empties the cart, and with it the next link falls back to -1. Without
    // that the bought items could be ordered a second time.
    Notify(kStoreConfirm, 7);  // continue shopping
    EXPECT_EQ(Page(), kStorePageStart);
    EXPECT_EQ(Cart()->lines.count, 0u);
    EXPECT_EQ(Next(), -1);
}

TEST_F(StoreWindowTest, TheCartDecidesWhetherCheckoutIsPossible) {
    ToStart(0);
    // Two products the account may buy now.
    std::vector<uint32_t> buyable;
    // Searches the catalog and does not name two products, because what may be added depends on
    // the region and the account. The allowance check makes sure a quantity of at least 1 is
    // possible.
    for (uint32_t i = 0; i < kStoreCatalogCount && buyable.size() < 2; ++i) {
        if (StoreCartCanAdd(Cart(), i) == kStoreCartMayAdd && StoreCartAllowance(Cart(), i, 0) >= 1)
            buyable.push_back(i);
    }
    ASSERT_EQ(buyable.size(), 2u);
    StoreCartAdd(Cart(), buyable[0]);
    StoreCartAdd(Cart(), buyable[1]);
    Settle();
    EXPECT_EQ(Next(), kStorePageCheckout);
    // A line of quantity 0 makes the whole cart not ready.
    StoreCartSetQuantity(Cart(), buyable[1], 0);
    Settle();
    EXPECT_EQ(Next(), -1);
    StoreCartSetQuantity(Cart(), buyable[1], 1);
    Settle();
    EXPECT_EQ(Next(), kStorePageCheckout);

    // Emptying the cart on the checkout page goes back where it came from.
    Notify(kStoreNavBar, kStoreNavNotifyCheckout);
    ASSERT_EQ(Page(), kStorePageCheckout);
    // The cart is changed directly here, with no button involved, so the window must notice the
    // change by itself and leave a checkout page that has nothing left to sell.
    StoreCartClear(Cart());
    Settle();
    EXPECT_EQ(Page(), kStorePageStart);
    EXPECT_EQ(Next(), -1);
    EXPECT_FALSE(FrIsEnabled(FrGetChild(Child(kStoreNavBar), 1))) << "the bar's checkout button";
}

// Moves between the promotion, the tabs and the start page by message and by logo. An unknown tab
// number must leave the page as it is.
TEST_F(StoreWindowTest, TheTabsAndThePromotionMoveBetweenTheShoppingPages) {
    Open({7, 0, 1});
    PostWord(kGcNotifyStore, 0);
    PostPrices();
    EXPECT_EQ(Page(), kStorePagePromo) << "the opening asked for the promotion once";
    EXPECT_EQ(Shown().count(kStorePromo), 1u);
    StorePost<STORE_MSG_SHOW_TAB>(1);
    Settle();
    EXPECT_EQ(Page(), kStorePageTab1);
    EXPECT_TRUE(Posted(STORE_MSG_TAB_SHOWN, 1));
    // The 9 is a marker no tab uses. If it is still there after the message, nobody answered,
    // which is how the start page is told apart from a catalog page below.
    uint32_t tab = 9;
    FrSendUiMsg(STORE_MSG_GET_TAB, 0, &tab);
    EXPECT_EQ(tab, 1u);
    Notify(kStoreLogo, 6);
    EXPECT_EQ(Page(), kStorePageStart);
    tab = 9;
    FrSendUiMsg(STORE_MSG_GET_TAB, 0, &tab);
    EXPECT_EQ(tab, 9u) << "answered on the catalog pages only";
    StorePost<STORE_MSG_SHOW_TAB>(5);  // no such tab
    Settle();
    EXPECT_EQ(Page(), kStorePageStart);
}

// The account pages filled as the player fills them, each edit's report
// as the edit sends it.
void SetEdit(HFrame page, uint32_t id, const char16_t *text) {
    const HFrame edit = FrGetChild(page, int32_t(id));
    ASSERT_TRUE(edit) << "edit " << id;
    CtlEditSetText(edit, text);
    FrNotifyParent(edit, 6, 0, nullptr);
}
void ChooseItem(HFrame page, uint32_t id, uint32_t item) {
    const HFrame list = FrGetChild(page, int32_t(id));
    ASSERT_TRUE(list) << "list " << id;
    // Message 81 selects the item in the list, and the notification then tells the page about it.
    // Both carry the item's index, not its value.
    FrSendMsg(list, 81, item, nullptr);
    FrNotifyParent(list, 6, item, nullptr);
}

TEST_F(StoreWindowTest, AnExistingAccountSignsInWithWhatThePlayerTyped) {
    ToStart(176);
    StoreCartAdd(Cart(), 1);
    Notify(kStoreNavBar, kStoreNavNotifyCheckout);
    ASSERT_EQ(Page(), kStorePageLinkChoice);
    const HFrame link = Child(kStoreLinkExisting);
    // The choice button opens the sign-in page directly, without the next button. The frame stays
    // the same one, so its edits 3 and 4 are reached through link afterwards.
    FrSendMsg(FrGetChild(link, 1), 70, 0, nullptr);  // "existing account"
    Settle();
    EXPECT_EQ(Page(), kStorePageLinkLogin);
    EXPECT_EQ(Enabled().count(kStoreBtnNext), 0u) << "nothing typed yet";
    SetEdit(link, 3, u"player");
    SetEdit(link, 4, u"hunter22");
    Settle();
    ASSERT_EQ(Next(), kStoreMayProceed);
    Notify(kStoreLoginNext, 6);
    EXPECT_EQ(log.calls.back(), "login");
    EXPECT_EQ(std::u16string(log.lastLogin.name), u"player");
    EXPECT_EQ(std::u16string(log.lastLogin.password), u"hunter22");

}

// Fills both account pages and checks that one record carries the data of each. The first page's
// values must therefore survive the change to the second page until the request goes out.
TEST_F(StoreWindowTest, ANewAccountGoesOutWithWhatThePlayerTypedOnBothPages) {
    ToStart(176);
    StoreCartAdd(Cart(), 1);
    Notify(kStoreNavBar, kStoreNavNotifyCheckout);
    ASSERT_EQ(Page(), kStorePageLinkChoice);
    const HFrame link = Child(kStoreLinkExisting);
    FrSendMsg(FrGetChild(link, 2), 70, 0, nullptr);  // "new account"
    Settle();
    ASSERT_EQ(Next(), kStorePageCreateNew);
    Notify(kStoreBtnNext, 6);
    ASSERT_EQ(Page(), kStorePageCreateNew);
    const HFrame personal = Child(kStoreCreateNew);
    // The first page offers no next link until every rule holds. The fields below satisfy them
    // together, and the link is checked once at the end.
    EXPECT_EQ(Next(), -1) << "nothing filled";
    SetEdit(personal, 8, u"Ann");
    SetEdit(personal, 9, u"Lee");
    ChooseItem(personal, 2, 0);
    ChooseItem(personal, 3, 0);
    // Index 0 of this list must come out as the year 1900 in the record, so the page converts the
    // position into a year before it sends it.
    ChooseItem(personal, 4, 0);  // 1900
    SetEdit(personal, 10, u"1 Main St");
    SetEdit(personal, 12, u"Springfield");
    SetEdit(personal, 13, u"12345");
    ChooseItem(personal, 1, 1);  // the first country after "__"
    SetEdit(personal, 15, u"030 1234 5678");
    SetEdit(personal, 16, u"ann@example.org");
    Settle();
    ASSERT_EQ(Next(), kStorePageCreateLogin) << "all five rules hold";
    Notify(kStoreBtnNext, 6);
    ASSERT_EQ(Page(), kStorePageCreateLogin);
    const HFrame login = Child(kStoreCreateLogin);
    SetEdit(login, 2, u"annlee");
    SetEdit(login, 3, u"Secret12");
    // This text differs from the password in the case of its first letter, and the page still lets
    // the player proceed. The record keeps the spelling typed into edit 3, "Secret12".
    SetEdit(login, 4, u"secret12");
    SetEdit(login, 5, u"Blue");
    SetEdit(login, 6, u"x");
    Settle();
    ASSERT_EQ(Next(), kStoreMayProceed);
    Notify(kStoreNewNext, 6);
    ASSERT_EQ(log.calls.back(), "account");
    // Reading through this pointer relies on the check just above, because lastAccount is null
    // until an account request was made.
    const StoreAccountRecord &r = *log.lastAccount;
    EXPECT_EQ(r.birthYear, 1900u);
    EXPECT_EQ(std::u16string(r.firstName), u"Ann");
    EXPECT_EQ(std::u16string(r.street1), u"1 Main St");
    EXPECT_EQ(std::u16string(r.telephone), u"030 1234 5678");
    EXPECT_EQ(std::u16string(r.email), u"ann@example.org");
    EXPECT_EQ(std::u16string(r.loginName), u"annlee");
    EXPECT_EQ(std::u16string(r.password), u"Secret12");
    EXPECT_EQ(std::u16string(r.loginTextA), u"Blue");
}

// Leaving with a filled cart takes two steps: the dialog appears first and the parent hears
// nothing, then the confirmed leave empties the cart and notifies the parent before the fade
// starts.
TEST_F(StoreWindowTest, LeavingWithItemsAsksFirstThenEmptiesTheCartAndCloses) {
    ToStart(0);
    StoreCartAdd(Cart(), 1);
    Settle();
    const HFrame leave = FrGetChild(Child(kStoreNavBar), 2);
    ASSERT_TRUE(leave);
    FrSendMsg(leave, kStoreButtonPress, 0, nullptr);
    Settle();
    EXPECT_TRUE(Child(kStoreLeaveDlg));
    EXPECT_FALSE(ParentHeardLeave());
    // Leave anyway: the cart empties and the bar presses leave again.
    StoreCart *cart = Cart();
    FrNotifyParent(Child(kStoreLeaveDlg), 11, 0, nullptr);
    EXPECT_EQ(cart->lines.count, 0u);
    EXPECT_TRUE(ParentHeardLeave());
    Seconds(0.5f);
    EXPECT_FALSE(FrIsValid(store)) << "the fade's end destroys the store";
    EXPECT_EQ(log.calls.back(), "close");
}

// A disabled store ignores its buttons, so the screen machine needs another way in. Its request
// must end the store even while an order is under way, and must be passed to the parent once only.
TEST_F(StoreWindowTest, TheScreenMachinesCloseRequestEndsTheStoreDuringARequest) {
    ToStart(0);
    StoreCartAdd(Cart(), 1);
    Settle();
    Notify(kStoreNavBar, kStoreNavNotifyCheckout);
    Notify(kStoreCheckout, 6, 1);
    Notify(kStoreCheckoutNext, 6);
    ASSERT_FALSE(FrIsEnabled(store));
    const uint32_t leave[2] = {1, 0};
    FrPostUi<UI_MSG_LEAVE_REQUEST>(leave);
    EXPECT_TRUE(ParentHeardLeave());
    // Asked again while it fades: the machine hears it once.
    FrPostUi<UI_MSG_LEAVE_REQUEST>(leave);
    // The earlier ParentHeardLeave call emptied the list, so this result speaks for the second
    // request alone.
    EXPECT_FALSE(ParentHeardLeave());
    Seconds(0.5f);
    EXPECT_FALSE(FrIsValid(store));
}

// The first part posts price lists whose words lie outside their ranges, the second part order
// answers of odd content and length. Each case states whether the window shows its error dialog or
// carries on.
TEST_F(StoreWindowTest, ServerRecordsThatBreakTheirRulesAreReadSafely) {
    struct Case {
        const char *what;
        uint32_t currency, state, count;
        bool refused;
    };
    // The three refused rows each break one word and keep the others valid, so a refusal can be
    // traced to that word. Count 100 shows that a large count within the limit is accepted.
    const Case cases[] = {
        {"currency 4", 4, 0, 3, true},
        {"state 9", 1, 9, 3, true},
        {"count 129", 1, 0, 129, true},
        {"count 100 is read", 1, 0, 100, false},
    };
    for (const Case &c : cases) {
        Open();
        PostWord(kGcNotifyStore, 0);
        PostPrices(0, c.currency, c.state, c.count);
        EXPECT_EQ(Child(kStoreErrPrices) != 0, c.refused) << c.what;
        // After a refusal the page machine is still at kStorePageLinkChoice, because the start
        // page is entered only with an accepted price list.
        EXPECT_EQ(Page(), c.refused ? kStorePageLinkChoice : kStorePageStart) << c.what;
        if (c.refused) {
            Notify(kStoreErrPrices, 7);  // retry asks again
            EXPECT_EQ(log.calls.back(), "prices") << c.what;
        }
        // Open overwrites the store handle, so the old window must be destroyed first. The log is
        // cleared with it, since each round makes the same requests again.
        FrDestroy(store);
        log.calls.clear();
    }

    // An order that went through with a currency nobody knows is confirmed.
    ToStart(0);
    StoreCartAdd(Cart(), 1);
    Settle();
    Notify(kStoreNavBar, kStoreNavNotifyCheckout);
    // The answer arrives without the order button having been pressed, and the window handles it
    // all the same. Currency 7 is unknown, but the result word 0 alone decides that the purchase
    // went through.
    PostOrder(0, 7);
    EXPECT_EQ(Page(), kStorePageConfirm);
    EXPECT_TRUE(Posted(STORE_MSG_ORDER_DONE, 1));

    // A failed order shows its dialog and stays.
    Notify(kStoreConfirm, 7);
    StoreCartAdd(Cart(), 1);
    Settle();
    Notify(kStoreNavBar, kStoreNavNotifyCheckout);
    // The successful order above already posted STORE_MSG_ORDER_DONE. Clearing the list ties the
    // check for a value of 0 to the failed order that follows.
    posts->seen.clear();
    PostOrder(33);
    EXPECT_EQ(Page(), kStorePageCheckout);
    EXPECT_TRUE(Child(kStoreErrOrder));
    EXPECT_TRUE(Posted(STORE_MSG_ORDER_DONE, 0));
    // A record without its result word is no success; a short one reads
    // as zeros past its end.
    FrDestroy(Child(kStoreErrOrder));
    const uint32_t shortRecord = 0;
    // Two bytes do not cover the four-byte result word. The window counts this as a failure even
    // though both bytes are 0.
    Post(kGcNotifyStoreOrder, &shortRecord, 2);
    EXPECT_EQ(Page(), kStorePageCheckout);
    EXPECT_TRUE(Child(kStoreErrOrder));
    // Four bytes hold the whole result word, and it is 0, so the order succeeds. The currency and
    // the order number lie past the end and read as 0.
    Post(kGcNotifyStoreOrder, &shortRecord, sizeof shortRecord);
    EXPECT_EQ(Page(), kStorePageConfirm);
}

// Result 11 has a dialog of its own, while 3 gets the general one. After either, no price request
// may follow, which the exact comparison of the log shows.
TEST_F(StoreWindowTest, OpenFailuresShowTheirDialogs) {
    struct Case {
        uint32_t result;
        uint32_t dialog;
    };
    for (const Case c : {Case{11, kStoreErrCode11}, Case{3, kStoreErrOpen}}) {
        Open();
        PostWord(kGcNotifyStore, c.result);
        EXPECT_TRUE(Child(c.dialog)) << c.result;
        EXPECT_EQ(log.calls, (std::vector<std::string>{"open 7"})) << "no price list after " << c.result;
        FrDestroy(store);
        log.calls.clear();
    }
    // The connecting dialog's cancel closes the store.
    Open();
    Notify(kStoreConnecting, 7);
    EXPECT_TRUE(ParentHeardLeave());
}

TEST_F(StoreWindowTest, TheBackdropThemeFollowsThePageAndTheCategory) {
    ToStart(0);
    // Puts the three colour targets first and one opacity per backdrop model after them. It reads
    // targets and not current values, so the theme can be checked without waiting for the
    // movement.
    const auto target = [&] {
        const StoreWindow *w = W();
        std::vector<float> out(w->clearColour.target, w->clearColour.target + 3);
        for (const StoreSpring &s : w->modelAlpha)
            out.push_back(s.target[0]);
        return out;
    };
    // Colour 77, 37, 26, then 1 for the first model and 0 for the other four.
    const std::vector<float> start = {77, 37, 26, 1, 0, 0, 0, 0};
    EXPECT_EQ(target(), start);
    StorePost<STORE_MSG_SHOW_PRODUCT>(14);
    EXPECT_EQ(target(), start) << "the start page never takes the category";
    // The tab opens the catalog page, which shows the tab's first product
    // offered here (17) and themes the backdrop by it.
    StorePost<STORE_MSG_SHOW_TAB>(0);
    // If product 17 were not offered in this region, the tab would show another first product and
    // the expected theme below would be the wrong one to compare with.
    ASSERT_EQ(StoreCartInRegion(17), 1u);
    uint32_t music = 0;
    const StoreTheme *theme = StoreCategoryTheme(17, &music);
    ASSERT_TRUE(theme);
    std::vector<float> first(theme->colour, theme->colour + 3);
    // Exactly the theme's model gets opacity 1, and the others get 0, so one backdrop fades in
    // while the previous one fades out.
    for (uint32_t m = 0; m < kStoreBackdropModels; ++m)
        first.push_back(m == theme->model ? 1.0f : 0.0f);
    EXPECT_EQ(target(), first) << "category 17";
    StorePost<STORE_MSG_SHOW_PRODUCT>(14);
    EXPECT_EQ(target(), (std::vector<float>{113, 63, 106, 0, 0, 0, 1, 0})) << "category 14";
    for (const uint32_t unlisted : {20u, 100u, 49u}) {
        StorePost<STORE_MSG_SHOW_PRODUCT>(unlisted);
        EXPECT_EQ(target(), (std::vector<float>{95, 66, 22, 0, 1, 0, 0, 0})) << unlisted << " takes tab 0's theme";
    }
    // The colour moves towards the target on the ticks, never past it.
    Seconds(6.0f);
    EXPECT_NEAR(W()->clearColour.value[0], 95.0f, 0.5f);
    // Model 1 is the fifth entry of the list just checked, the one whose target is 1. After six
    // seconds its current value must have come within 0.01 of that.
    EXPECT_NEAR(W()->modelAlpha[1].value[0], 1.0f, 0.01f);
}

}  // namespace

namespace {

// The navigation bar and its cart list, inside the store window whose cart
// they show.
class StoreNavBarTest : public StoreWindowTest {
protected:
    // Starts at the start page of a linked account with an empty cart, and picks the first product
    // that may be bought. The loop stops by itself, because product leaves kStoreNoProduct on the
    // first match.
    void SetUp() override {
        StoreWindowTest::SetUp();
        ToStart(0);
        bar = Child(kStoreNavBar);
        ASSERT_TRUE(bar);
        panel = FrGetChild(bar, 3);
        ASSERT_TRUE(panel);
        for (uint32_t i = 0; i < kStoreCatalogCount && product == kStoreNoProduct; ++i) {
            if (StoreCartCanAdd(Cart(), i) == kStoreCartMayAdd && StoreCartAllowance(Cart(), i, 0) >= 1)
                product = i;
        }
        ASSERT_NE(product, kStoreNoProduct);
    }
    // Child 0 of the list is a scrolling view, and the rows hang under its content frame, not
    // under the list. Rows that are still fading out are counted until they are destroyed.
    static std::vector<HFrame> Rows(HFrame list) {
        const HFrame content = CtlViewGetContent(FrGetChild(list, 0));
        std::vector<HFrame> out;
        for (HFrame r = FrGetRelative(content, kFrRelSiblingFirst, 0); r;
             r = FrGetRelative(content, kFrRelSiblingNext, r))
            out.push_back(r);
        return out;
    }
    // Selecting the whole text first makes the typed characters replace the old number. The key
    // code is just some letter derived from the character; the text itself comes from the
    // character event between key down and key up.
    void Type(HFrame edit, const std::u16string &text) {
        FrSetFocus(edit);
        CtlEditSetSelection(edit, 0, CtlEditGetLength(edit));
        for (char16_t c : text) {
            const EvtKeyRecord down{kKeyA + uint32_t(c % 26), 0, 0};
            Send(kEvtKeyDown, &down, sizeof down);
            const EvtCharRecord r{c, 0, 0, 0};
            Send(kEvtChar, &r, sizeof r);
            const EvtKeyRecord up{kKeyA + uint32_t(c % 26), 0x4000, 0};
            Send(kEvtKeyUp, &up, sizeof up);
        }
        Settle();
    }
    // Message 71 writes the colour through the pointer. A result of 0 means that nothing answered.
    static uint32_t Colour(HFrame text) {
        uint32_t colour = 0;
        FrSendMsg(text, 71, 0, &colour);
        return colour;
    }

    HFrame bar = 0, panel = 0;
    uint32_t product = kStoreNoProduct;
};

TEST_F(StoreNavBarTest, TheFirstProductOpensTheCartPanelAndEnablesCheckoutAndTheLastRemovedClosesIt) {
    const HFrame checkout = FrGetChild(bar, 1);
    EXPECT_EQ(FrGetAlpha(panel), 0.0f);
    EXPECT_FALSE(FrIsEnabled(checkout)) << "disabled at creation";

    StoreCartAdd(Cart(), product);
    // Opening the panel takes longer than Settle allows, because it grows as well as fades in, so
    // these checks wait 1.5 seconds.
    Seconds(1.5f);
    EXPECT_EQ(FrGetAlpha(panel), 1.0f);
    EXPECT_TRUE(FrIsEnabled(checkout));
    EXPECT_EQ(Rows(panel).size(), 1u);
    FrSize size{};
    FrGetRects(panel, nullptr, &size, nullptr, nullptr);
    EXPECT_NEAR(size.h, 370.0f, 1.0f) << "grown out of the bar";

    StoreCartRemove(Cart(), product);
    Seconds(1.5f);
    EXPECT_EQ(FrGetAlpha(panel), 0.0f);
    EXPECT_FALSE(FrIsEnabled(checkout));
    // The removed row fades before it is destroyed, so this count is 0 only after the wait. The
    // cart itself loses the line at once.
    EXPECT_EQ(Rows(panel).size(), 0u) << "the row faded out and went";

    // The cart button toggles the panel.
    StoreCartAdd(Cart(), product);
    Seconds(1.5f);
    FrSendMsg(FrGetChild(bar, 0), kStoreButtonPress, 0, nullptr);
    Seconds(1.5f);
    EXPECT_EQ(FrGetAlpha(panel), 0.0f);
    // Closing the panel by its button hides the list but must not touch the cart.
    EXPECT_EQ(Cart()->lines.count, 1u);
}

TEST_F(StoreNavBarTest, TypingZeroKeepsTheLineColoursItsNameAndMakesTheCartNotReady) {
    StoreCartAdd(Cart(), product);
    Seconds(1.0f);
    const std::vector<HFrame> rows = Rows(panel);
    ASSERT_EQ(rows.size(), 1u);
    const HFrame name = FrGetChild(rows[0], 2);
    // The number edit sits one level below the row's child 1, so it takes two lookups to reach it.
    const HFrame edit = FrGetChild(FrGetChild(rows[0], 1), 0);
    ASSERT_TRUE(name && edit);
    EXPECT_EQ(Colour(name), 0xfff0f0f0u);
    const HFrame listCheckout = FrGetChild(panel, 1);
    EXPECT_TRUE(FrIsEnabled(listCheckout));

    // Typing 0 is part of typing a new number, so the line has to survive it. The name turns red
    // and both ways to the checkout are closed until the quantity is 1 or more.
    Type(edit, u"0");
    EXPECT_EQ(StoreCartQuantity(Cart(), product), 0u);
    EXPECT_EQ(Cart()->lines.count, 1u) << "the line stays";
    EXPECT_EQ(Colour(name), 0xffff0000u) << "bytes 0, 0, 255, 255";
    EXPECT_FALSE(FrIsEnabled(listCheckout));
    EXPECT_EQ(Next(), -1);

    Type(edit, u"1");
    EXPECT_EQ(StoreCartQuantity(Cart(), product), 1u);
    EXPECT_EQ(Colour(name), 0xfff0f0f0u);
    EXPECT_TRUE(FrIsEnabled(listCheckout));
    EXPECT_EQ(Next(), kStorePageCheckout);

    // The remove button takes the line away.
    FrNotifyParent(FrGetChild(rows[0], 0), 6, 0, nullptr);
    EXPECT_EQ(Cart()->lines.count, 0u);
}

TEST_F(StoreNavBarTest, TheCompactListHasNoButtonsAndNotifiesOnlyOnRemoval) {
    StoreCartAdd(Cart(), product);
    Settle();
    const HFrame compact = FrCreate(parent, 0x1300, 9, StoreCartListProc, 0, nullptr);
    Place(compact, 0, 0, 400, 300);
    Settle();
    EXPECT_EQ(Rows(compact).size(), 1u) << "a row per line at creation";
    EXPECT_FALSE(FrGetChild(compact, 1));
    EXPECT_FALSE(FrGetChild(compact, 2));
    // Drops the notifications gathered so far, so that the two comparisons below see just those of
    // adding and of removing the other product.
    Take();
    // The search goes upwards from the next product. It needs one that can be added now, or there
    // would be no second row to watch.
    uint32_t other = product + 1;
    while (other < kStoreCatalogCount && StoreCartCanAdd(Cart(), other) != kStoreCartMayAdd)
        ++other;
    ASSERT_LT(other, kStoreCatalogCount);
    StoreCartAdd(Cart(), other);
    Settle();
    EXPECT_EQ(Rows(compact).size(), 2u);
    EXPECT_EQ(Take(), std::vector<CtlHeard>{}) << "no notice of an added line";
    StoreCartRemove(Cart(), other);
    Settle();
    // Removal sends exactly one notification, with code 70 and the compact list as its sender.
    EXPECT_EQ(Take(), (std::vector<CtlHeard>{{70, 1, compact}}));
    FrDestroy(compact);
}

}  // namespace

namespace {

// The options are tested in a fixed order and the first match decides. With 8 and 32 both set the
// banner is 4, although 32 alone gives banner 7 in the start page test.
TEST(StoreStartRules, TheBannerAndItsProductFollowTheFirstMatchingOption) {
    struct Case {
        uint32_t options, v;
        uint32_t banner, product;
    };
    // The second number can change the product or the banner. Option 256 gives banner 10 with
    // product 17, but with 0x20000 the product is dropped; 128 together with 256 gives banner 9
    // with 0x20000 and banner 10 without.
    const Case cases[] = {
        {0, 0, 12, kStoreNoProduct},
        {4, 0, 1, kStoreNoProduct},
        {8 | 32, 0, 4, 73},
        {256, 0, 10, 17},
        {256, 0x20000, 10, kStoreNoProduct},  // the campaign is owned: no product
        {128 | 256, 0x20000, 9, 79},
        {128 | 256, 0, 10, 17},
        {0x20000, 0, 19, 92},
        {0x40000 | 0x80000, 0, 20, 95},
        {0x4000, 0, 16, kStoreNoProduct},
    };
    for (const Case &c : cases) {
        StoreCart cart;
        StoreCartInit(&cart);
        StoreCartSetOptions(&cart, c.options);
        EXPECT_EQ(StoreStartBannerNumber(&cart, c.v), c.banner) << std::hex << c.options << " " << c.v;
        EXPECT_EQ(StoreStartBannerProduct(&cart, c.v), c.product) << std::hex << c.options << " " << c.v;
    }
}

TEST_F(StoreWindowTest, TheStartSectionsHoldTheProductsOfTheRegionAndSkipEmptySlots) {
    StoreCart cart;
    StoreCartInit(&cart);
    const uint32_t v = StoreCurrentRegion();
    // 67 belongs to another region, 63 to this one.
    StoreProduct other = *ConstGetStoreItem(67);
    // Picks 2 when the current region is 1 and otherwise 1, so the value differs from the current
    // region and is not 0. Zero has to be avoided because it marks a product sold in every region.
    other.variant = v == 1 ? 2 : 1;
    ConstSupplyStoreItemForTest(67, other);
    StoreProduct here = *ConstGetStoreItem(63);
    here.variant = v;
    ConstSupplyStoreItemForTest(63, here);
    // The buffer has the large section's size and is used again for the small one. Only the first
    // entries, as many as the call returns, are filled, so both vectors are cut to that count.
    uint32_t out[kStoreSectionLarge];
    const uint32_t n = StoreStartSectionProducts(0, &cart, out);
    const std::vector<uint32_t> large(out, out + n);
    EXPECT_EQ(std::count(large.begin(), large.end(), 67u), 0) << "another region's";
    EXPECT_EQ(large.front(), 63u);
    for (uint32_t d : large) {
        const uint32_t region = ConstGetStoreItem(d)->variant;
        EXPECT_TRUE(region == 0 || region == v) << d;
    }
    StoreCartSetOptions(&cart, 4096);
    const uint32_t m = StoreStartSectionProducts(1, &cart, out);
    std::vector<uint32_t> small(out, out + m);
    std::vector<uint32_t> want;
    // Filters the expected products through StoreCartInRegion, because the test must hold in
    // whichever region is current. The order of the list has to match the order of the slots.
    for (uint32_t d : {70u, 79u, 98u}) {
        if (StoreCartInRegion(d))
            want.push_back(d);
    }
    EXPECT_EQ(small, want) << "the three empty slots are skipped";
    // The supplied rows replace the catalog's for later tests too, and this fixture's own TearDown
    // does not drop them, so the test does it here.
    ConstClearTestRowsForTest();
}

TEST_F(StoreWindowTest, TheStartPageShowsItsBannerAndSectionsAndOpensTheCatalog) {
    Open({7, 32, 0});
    PostWord(kGcNotifyStore, 0);
    PostPrices();
    const HFrame start = Child(kStoreStartPage);
    ASSERT_TRUE(start);
    const HFrame banner = FrGetChild(start, 0);
    ASSERT_TRUE(banner);
    // The frame tree and the capture triggers find the store's windows by
    // their classes' names.
    for (const auto &[frame, name] : {std::pair{store, "StoreWindow"}, std::pair{start, "StoreStartPage"},
                                      std::pair{banner, "StoreStartBanner"},
                                      std::pair{Child(kStoreNavBar), "StoreNavBar"}}) {
        // A frame without a name is compared as an empty text, so the failure shows the expected
        // name beside it.
        const char *got = FrGetFrameName(frame);
        EXPECT_STREQ(got ? got : "", name);
    }
    EXPECT_TRUE(FrGetChild(start, 4) && FrGetChild(start, 1) && FrGetChild(start, 2));
    const HFrame sections = CtlViewGetContent(FrGetChild(start, 2));
    ASSERT_TRUE(sections);
    uint32_t out[kStoreSectionLarge];
    for (int32_t kind : {0, 1}) {
        const HFrame row = FrGetChild(FrGetChild(sections, kind), 1);
        ASSERT_TRUE(row) << kind;
        uint32_t tiles = 0;
        for (HFrame t = FrGetRelative(row, kFrRelSiblingFirst, 0); t; t = FrGetRelative(row, kFrRelSiblingNext, t))
            ++tiles;
        // Only the returned count matters here; the buffer is there because the call needs one to
        // fill. The row must hold one tile for each product of its section.
        EXPECT_EQ(tiles, StoreStartSectionProducts(uint32_t(kind), Cart(), out)) << kind;
    }
    // Option 32: banner 7, whose click shows product 73 in its tab.
    FrNotifyParent(banner, 6, 7, nullptr);
    Settle();
    EXPECT_TRUE(Posted(STORE_MSG_SHOW_PRODUCT, 73));
    // The page numbers of the tabs follow one another, so the product's group is added to the
    // first tab's page.
    EXPECT_EQ(Page(), kStorePageTab0 + int32_t(ConstGetStoreItem(73)->group));
    Notify(kStoreLogo, 6);
    ASSERT_EQ(Page(), kStorePageStart);
    // A section header opens its tab.
    FrNotifyParent(FrGetChild(FrGetChild(FrGetChild(sections, 1), 0), 0), 7, 0, nullptr);
    Settle();
    EXPECT_EQ(Page(), kStorePageTab1);
}

TEST_F(StoreWindowTest, WithoutMatchingOptionsABannerClickDoesNothing) {
    ToStart(0);
    const HFrame banner = FrGetChild(Child(kStoreStartPage), 0);
    ASSERT_TRUE(banner);
    // Reaching the start page posts messages of its own. They are cleared so that the empty
    // comparison covers the click alone.
    posts->seen.clear();
    FrNotifyParent(banner, 6, kStoreBannerDefault, nullptr);
    Settle();
    EXPECT_EQ(posts->Of({STORE_MSG_SHOW_TAB, STORE_MSG_SHOW_PRODUCT}), StoreSeenPosts::Seen{});
    EXPECT_EQ(Page(), kStorePageStart);
}

}  // namespace

namespace {

// The quad behind the pages has three states: absent on the start page, below a clear band of 105
// units on a catalog page, and covering the full window on a form page.
TEST_F(StoreWindowTest, TheFormPagesQuadLeavesTheCatalogsBandAndTheShoppingPagesHaveNone) {
    ToStart(0);
    EXPECT_EQ(Layer(store, 0).size(), 0u) << "no quad on the start page";
    StorePost<STORE_MSG_SHOW_TAB>(0);
    Settle();
    ASSERT_EQ(Layer(store, 0).size(), 1u);
    // For a window 600 high this is 1 - 105/600 = 0.825, measured from the bottom as a share of
    // the height.
    EXPECT_NEAR(W()->quadTop, 1.0f - 105.0f / 600.0f, 1e-5f) << "the top 105 units stay clear on a catalog page";
    // A window exactly as high as the band: the quad has no height.
    FrDrawParams band{};
    // Calls the build step directly with a height of 105, which gives 1 - 105/105 = 0. This
    // reaches the limit without resizing the frame.
    band.layers = 1;
    band.width = 800, band.height = 105;
    band.local[2] = 800, band.local[3] = 105;
    W()->StoreBackdropBuild(band);
    EXPECT_EQ(W()->quadTop, 0.0f);
    StoreCartAdd(Cart(), 1);
    Settle();
    Notify(kStoreNavBar, kStoreNavNotifyCheckout);
    ASSERT_EQ(Page(), kStorePageCheckout);
    ASSERT_EQ(Layer(store, 0).size(), 1u);
    EXPECT_EQ(W()->quadTop, 1.0f) << "a form page's quad covers the window";
}

}  // namespace

// The pay-by-phone page under the window: the details view's button makes
// a product the current one (StoreCartSetCurrent, as the details test
// shows), the page's requests go to the fake auth client, the answers are
// posted as the network client posts them (GcStorePhoneRecord, 92 bytes).
class StorePhoneTest : public StoreWindowTest {
protected:
    static constexpr uint32_t kProduct = 49;  // the provider's product index 3
    static constexpr uint32_t kTile0 = 0, kTile1 = 1, kForm2 = 2, kForm3 = 3, kBusy = 4;
    static constexpr uint32_t kPay = 0, kBanner = 4, kField = 6, kInstructions = 9, kHelpLink = 10, kPrivacy = 13,
                              kSupport = 14, kTerms = 15, kHelp = 17;

    // Adds a listener for web addresses on top of the store fixture. The message must be
    // registered on the parent for it to arrive there, and the test site gives the links a base to
    // build on.
    void SetUp() override {
        StoreWindowTest::SetUp();
        FrRegisterMsg(parent, UI_MSG_OPEN_URL);
        // Returning 0 marks the message as handled, while nullopt lets the fixture treat the other
        // messages as usual. The address is copied into a string, so it can be compared after the
        // message is over.
        also = [this](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (proc == 1 && msg->frame == parent && msg->id == UI_MSG_OPEN_URL) {
                opened.push_back(UiArg<UI_MSG_OPEN_URL>(value));
                return 0;
            }
            return std::nullopt;
        };
        UrlSetPaymentProviderSiteForTest("https://pay.test");
    }
    void TearDown() override {
        UrlSetPaymentProviderSiteForTest(nullptr);
        StoreWindowTest::TearDown();
    }

    HFrame PagePart(uint32_t id) const { return FrGetChild(Child(kStorePhonePayment), int32_t(id)); }
    HFrame FormPart(uint32_t form, uint32_t id) const { return FrGetChild(PagePart(form), int32_t(id)); }
    // A part that does not exist counts as not visible, so a false result does not tell a hidden
    // form from a missing one.
    static bool Visible(HFrame f) { return f && FrIsVisible(f); }
    std::string Query(uint32_t product, uint32_t first) const {
        return "phone query " + std::to_string(StoreProductCode(product)) + " " + std::to_string(first);
    }
    // An empty result returns before data is read, so the helper does not depend on what an empty
    // array points to.
    static std::u16string RawText(HFrame markup) {
        CArray<char16_t> text{64};
        CtlTextMlGetRawText(markup, &text);
        return text.count ? std::u16string(text.data) : std::u16string();
    }

    // Pays by phone for a product from the start page of a linked account
    // (from the phone page: back there first).
    void PayByPhone(uint32_t product) {
        if (Page() == kStorePagePhonePayment)
            Notify(kStoreBtnPrev, 6);
        // Making the product current is what opens the phone page. The way back comes first, so
        // that the page is entered anew for each product.
        StoreCartSetCurrent(Cart(), product);
        Settle();
    }
    void Answer(uint32_t result, uint32_t word, const char16_t *country, const char16_t *textA = u"Text PAY to 80",
                const char16_t *textB = u"Call 0900") {
        // The record starts as zeros and each copy leaves out the last element, because copy
        // writes no terminator. The texts are therefore cut to fit and still end in a zero.
        GcStorePhoneRecord r{};
        r.result = result;
        r.value = word;
        std::u16string(country).copy(r.text1, std::size(r.text1) - 1);
        std::u16string(textA).copy(r.text2, std::size(r.text2) - 1);
        std::u16string(textB).copy(r.text3, std::size(r.text3) - 1);
        // Ties the fake answer to the layout on the wire. If a field moves, this stops the build,
        // and the tests do not go on with a record the server would not send.
        static_assert(sizeof r == 92 && offsetof(GcStorePhoneRecord, text1) == 12 &&
                      offsetof(GcStorePhoneRecord, text2) == 20 && offsetof(GcStorePhoneRecord, text3) == 60);
        Post(kGcNotifyStorePhoneOptions, &r, sizeof r);
    }
    // Typed as a keyboard gives it.
    void Type(HFrame edit, const std::u16string &text) {
        ASSERT_TRUE(edit);
        FrSetFocus(edit);
        for (char16_t c : text) {
            const EvtKeyRecord down{kKeyA + uint32_t(c % 26), 0, 0};
            Send(kEvtKeyDown, &down, sizeof down);
            const EvtCharRecord r{c, 0, 0, 0};
            Send(kEvtChar, &r, sizeof r);
            const EvtKeyRecord up{kKeyA + uint32_t(c % 26), 0x4000, 0};
            Send(kEvtKeyUp, &up, sizeof up);
        }
        Settle();
    }
    std::vector<std::string> opened;
};

// The price list from PostPrices is all zeros, so the first option has no price. The page skips
// the choice, asks for the second option at once and shows form 3.
TEST_F(StorePhoneTest, WithoutTheFirstOptionTheSecondIsAskedAtOnceAndPaidWithTheTypedText) {
    ToStart(0);
    log.calls.clear();
    PayByPhone(kProduct);
    ASSERT_EQ(Page(), kStorePagePhonePayment);
    EXPECT_EQ(log.calls, (std::vector<std::string>{Query(kProduct, 0)})) << "one query, for the second option";
    EXPECT_FALSE(Visible(PagePart(kTile0)));
    EXPECT_FALSE(Visible(PagePart(kTile1)));
    EXPECT_TRUE(PagePart(kBusy));
    EXPECT_FALSE(FrIsEnabled(Child(kStorePhonePayment))) << "disabled while the query is under way";

    Answer(0, 1, u"GB");
    EXPECT_FALSE(PagePart(kBusy));
    EXPECT_TRUE(FrIsEnabled(Child(kStorePhonePayment)));
    EXPECT_TRUE(Visible(PagePart(kForm3)));
    EXPECT_FALSE(Visible(PagePart(kForm2)));
    // The second option's form takes the first instruction text; no help
    // link and no banner.
    EXPECT_EQ(RawText(FormPart(kForm3, kInstructions)),
              std::u16string(TextEncodeIdParams(77599, {{kTextParamFirstLiteral, u"Text PAY to 80"}})));
    EXPECT_FALSE(Visible(FormPart(kForm3, kHelpLink)));
    EXPECT_FALSE(Visible(FormPart(kForm3, kBanner)));
    // It comes down into the middle of the page.
    Seconds(3);
    FrPoint at{}, pageAt{};
    FrSize size{}, page{};
    FrGetRects(PagePart(kForm3), &at, &size, nullptr, nullptr);
    FrGetRects(Child(kStorePhonePayment), &pageAt, &page, nullptr, nullptr);
    // Within the store panel's border that the form's insets leave.
    EXPECT_NEAR(size.w, 575.0f, 26.0f);
    EXPECT_NEAR(size.h, 406.0f, 42.0f);
    EXPECT_NEAR(at.x + size.w / 2, page.w / 2, 13.0f);
    EXPECT_NEAR(at.y + size.h / 2, page.h / 2, 13.0f);

    // The pay button waits for a text; at most 17 characters go.
    const HFrame pay = FormPart(kForm3, kPay), field = FormPart(kForm3, kField);
    EXPECT_FALSE(FrIsEnabled(pay));
    // Twenty characters are typed and seventeen are sent, so the text that reaches the fake ends
    // in "567". The button is enabled as soon as there is any text.
    Type(field, u"12345678901234567890");
    EXPECT_TRUE(FrIsEnabled(pay));
    posts->seen.clear();
    FrNotifyParent(pay, 6, 0, nullptr);
    Settle();
    EXPECT_EQ(log.calls.back(), "phone pay " + std::to_string(StoreProductCode(kProduct)) + " 0 1");
    EXPECT_EQ(log.lastPhoneText, u"12345678901234567");
    EXPECT_TRUE(Posted(STORE_MSG_BUSY, 0));
    EXPECT_FALSE(FrIsEnabled(store));
    EXPECT_FALSE(FrIsEnabled(field));

    // The answer is the window's, like an order's; the forms start afresh.
    const uint32_t record[9] = {0, 0, 1, 4712, 0, 0, 0, 0, 0};
    // The record has the same nine words as an order's answer, here with order number 4712, and it
    // leads to the same confirmation page.
    Post(kGcNotifyStorePhonePay, record, sizeof record);
    EXPECT_EQ(Page(), kStorePageConfirm);
    EXPECT_TRUE(FrIsEnabled(store));
    // The form's handles are still good on the confirmation page, because the phone page is hidden
    // and not destroyed. Its field must be empty and enabled again for the next payment.
    EXPECT_EQ(CtlEditGetLength(field), 0u);
    EXPECT_TRUE(FrIsEnabled(field));
    EXPECT_FALSE(FrIsEnabled(pay));
}

TEST_F(StorePhoneTest, WithTheFirstOptionTheTilesChooseAndItsFormHasTheHelpPanel) {
    Open();
    PostWord(kGcNotifyStore, 0);
    // A price list whose table 3 prices the product in the account's currency.
    auto list = std::make_unique<GcCatalogRecord>();
    list->a = 1;
    list->count = 1;
    list->ids[0] = StoreProductCode(kProduct);
    const float phone = 4.5f;
    // Copies the float's four bytes unchanged, whatever type the record gives the element. A price
    // here is what makes the first option available, so the two tiles appear.
    std::memcpy(&list->groups[1][1][0], &phone, 4);
    Post(kGcNotifyCatalog, list.get(), sizeof *list);
    ASSERT_EQ(Page(), kStorePageStart);
    log.calls.clear();
    PayByPhone(kProduct);
    EXPECT_EQ(log.calls, std::vector<std::string>{}) << "nothing asked before a tile is chosen";
    EXPECT_TRUE(Visible(PagePart(kTile0)));
    EXPECT_TRUE(Visible(PagePart(kTile1)));
    // Notification 6 asks the page which option is chosen, and the reply comes through the
    // pointer. The 9 would remain if nobody answered, so 0 is a real reply.
    uint32_t chosen = 9;
    FrNotifyParent(PagePart(kTile0), 6, 0, &chosen);
    EXPECT_EQ(chosen, 0u);

    FrNotifyParent(PagePart(kTile0), 7, 0, nullptr);
    Settle();
    EXPECT_EQ(log.calls, (std::vector<std::string>{Query(kProduct, 1)}));
    FrNotifyParent(PagePart(kTile0), 6, 0, &chosen);
    EXPECT_EQ(chosen, 1u);
    // A second click on the chosen tile must not send another query, because one is still waiting
    // for its answer.
    FrNotifyParent(PagePart(kTile0), 7, 0, nullptr);
    Settle();
    EXPECT_EQ(log.calls.size(), 1u) << "the chosen option is not asked again";

    // A second word of 0 selects form 2, which shows the second instruction text, "Call 0900".
    // With 1, form 3 shows the first text.
    Answer(0, 0, u"GB");
    EXPECT_TRUE(Visible(PagePart(kForm2)));
    EXPECT_FALSE(Visible(PagePart(kForm3)));
    EXPECT_EQ(RawText(FormPart(kForm2, kInstructions)),
              std::u16string(TextEncodeIdParams(63045, {{kTextParamFirstLiteral, u"Call 0900"}})));
    EXPECT_TRUE(Visible(FormPart(kForm2, kHelpLink)));
    EXPECT_TRUE(Visible(FormPart(kForm2, kBanner))) << "the banner for a GB answer";

    // The help panel once, with the instructions; its button fades it out.
    FrNotifyParent(FormPart(kForm2, kHelpLink), 7, 0, nullptr);
    Settle();
    const HFrame help = FormPart(kForm2, kHelp);
    ASSERT_TRUE(help);
    EXPECT_EQ(RawText(FrGetChild(help, 7)),
              std::u16string(TextEncodeIdParams(63377, {{kTextParamFirstLiteral, u"Call 0900"}})));
    FrNotifyParent(FormPart(kForm2, kHelpLink), 7, 0, nullptr);
    Settle();
    EXPECT_EQ(FormPart(kForm2, kHelp), help) << "one panel at a time";
    // The button starts a fade, and the panel is destroyed at its end. The link can make a new
    // panel only after that, which the next click checks.
    FrNotifyParent(FrGetChild(help, 14), 6, 0, nullptr);
    Seconds(1);
    EXPECT_FALSE(FormPart(kForm2, kHelp));
    FrNotifyParent(FormPart(kForm2, kHelpLink), 7, 0, nullptr);
    Settle();
    EXPECT_TRUE(FormPart(kForm2, kHelp)) << "made again after its fade";

    // The first option's payment.
    Type(FormPart(kForm2, kField), u"42");
    FrNotifyParent(FormPart(kForm2, kPay), 6, 0, nullptr);
    Settle();
    // The last number is 1 although the answer's second word was 0, so the payment does not pass
    // that word on. The 1 before it names the first option.
    EXPECT_EQ(log.calls.back(), "phone pay " + std::to_string(StoreProductCode(kProduct)) + " 1 1");
    EXPECT_EQ(log.lastPhoneText, u"42");
}

TEST_F(StorePhoneTest, AFailedAnswerOrOneWhoseSecondWordIsOutOfRangeGoesBackWithTheResultDialog) {
    struct Case {
        const char *what;
        uint32_t result, word;
    };
    // The second word may be 0 or 1, one for each form. The last row breaks both rules and must
    // still lead to a single dialog.
    const Case cases[] = {{"the server's failure", 12, 0}, {"second word 7", 0, 7}, {"both", 12, 4}};
    ToStart(0);
    for (const Case &c : cases) {
        PayByPhone(kProduct);
        ASSERT_EQ(Page(), kStorePagePhonePayment) << c.what;
        Answer(c.result, c.word, u"GB");
        EXPECT_EQ(Page(), kStorePageStart) << c.what;
        EXPECT_TRUE(Child(kStorePhoneResult)) << c.what;
        EXPECT_FALSE(Visible(PagePart(kForm2)) || Visible(PagePart(kForm3))) << c.what;
        // The dialog would otherwise last into the next round and satisfy its check without a new
        // one having been made.
        FrDestroy(Child(kStorePhoneResult));
    }
    // An answer nobody waits for changes nothing.
    Answer(0, 1, u"GB");
    EXPECT_FALSE(Visible(PagePart(kForm3)));

    // Left while its query was under way: the failure's dialog shows where
    // the player is, and the page stays disabled with the hidden pages.
    PayByPhone(kProduct);
    Notify(kStoreBtnPrev, 6);
    StorePost<STORE_MSG_SHOW_PROMO>();
    Settle();
    ASSERT_EQ(Page(), kStorePagePromo);
    // The player is on the promotion page when the failure arrives. The dialog still appears, but
    // the page must not change, because the going back was done already.
    Answer(12, 0, u"GB");
    EXPECT_EQ(Page(), kStorePagePromo);
    EXPECT_TRUE(Child(kStorePhoneResult));
    EXPECT_FALSE(FrIsEnabled(Child(kStorePhonePayment)));
    FrDestroy(Child(kStorePhoneResult));
}

TEST_F(StorePhoneTest, OnlyTheLastQuerysAnswerFillsTheForm) {
    ToStart(0);
    log.calls.clear();
    PayByPhone(kProduct);
    // PayByPhone presses the back button first, so the first query is given up without an answer
    // before the second goes out.
    PayByPhone(1);  // back, then another product while the first query is under way
    EXPECT_EQ(log.calls, (std::vector<std::string>{Query(kProduct, 0), Query(1, 0)}));
    // This answer belongs to the given-up query and is dropped, although it is a good one. The
    // busy sign stays until the second answer arrives and fills the form.
    Answer(0, 1, u"GB", u"for the first");
    EXPECT_FALSE(Visible(PagePart(kForm3)));
    EXPECT_TRUE(PagePart(kBusy)) << "still waiting for the second";
    Answer(0, 1, u"GB", u"for the second");
    EXPECT_TRUE(Visible(PagePart(kForm3)));
    EXPECT_FALSE(PagePart(kBusy));
    EXPECT_EQ(RawText(FormPart(kForm3, kInstructions)),
              std::u16string(TextEncodeIdParams(77599, {{kTextParamFirstLiteral, u"for the second"}})));
}

TEST_F(StorePhoneTest, TheProviderLinksOpenOnlyTheFixedPagesOfTheConfiguredSite) {
    ToStart(0);
    PayByPhone(kProduct);
    Answer(0, 1, u"GB");
    // Empties the list, clicks and returns a copy, so each comparison covers one click. It looks
    // in form 3, which is the form the answers with a second word of 1 open.
    const auto click = [&](uint32_t link) {
        opened.clear();
        FrNotifyParent(FormPart(kForm3, link), 7, 0, nullptr);
        Settle();
        return opened;
    };
    using Opened = std::vector<std::string>;
    EXPECT_EQ(click(kTerms), Opened{"https://pay.test/terms.aspx?PaywinID=2122"});
    EXPECT_EQ(click(kPrivacy), Opened{"https://pay.test/privacy.aspx?PaywinID=2122"});
    EXPECT_EQ(click(kSupport), Opened{"https://pay.test/support.aspx?PaywinID=2122"});

    // "DE" takes the German pages; a country neither GB nor DE keeps them.
    PayByPhone(kProduct);
    Answer(0, 1, u"DE");
    EXPECT_EQ(click(kTerms), Opened{"https://pay.test/terms.aspx?PaywinID=2123&langID=2"});
    PayByPhone(kProduct);
    // The country is remembered between answers: FR matches neither known country, so the pages
    // chosen by DE before it stay in use.
    Answer(0, 1, u"FR");
    EXPECT_EQ(click(kTerms), Opened{"https://pay.test/terms.aspx?PaywinID=2123&langID=2"});

    // Without a configured site nothing opens.
    UrlSetPaymentProviderSiteForTest("");
    EXPECT_EQ(click(kTerms), Opened{});
    UrlSetPaymentProviderSiteForTest("https://pay.test");

    // A product the provider has no pages for opens none, and still pays.
    PayByPhone(1);
    Answer(0, 1, u"GB");
    EXPECT_EQ(click(kTerms), Opened{});
    Type(FormPart(kForm3, kField), u"7");
    FrNotifyParent(FormPart(kForm3, kPay), 6, 0, nullptr);
    Settle();
    EXPECT_EQ(log.calls.back(), "phone pay " + std::to_string(StoreProductCode(1)) + " 0 1");
}

// Checks the address builder and the product index by themselves, without a window. A wrong number
// here would lead the player to another product's pages.
TEST(StorePhoneLinks, ThePagesOfEachVariantAndProduct) {
    UrlSetPaymentProviderSiteForTest("https://pay.test");
    struct Case {
        uint32_t page, country, kind, product;
        const char *address;  // null: none
    };
    // For kind 1 the numbers of products 50 to 53 rise by two, from 2124 to 2130, and country 1
    // takes the odd number after each, as 2131 for product 53. Product 55 has no page for country
    // 0 with kind 0 but has one for country 1.
    const Case cases[] = {
        {kStorePhoneTerms, 0, 0, 37, "https://pay.test/terms.aspx?PaywinID=922"},
        {kStorePhonePrivacy, 0, 0, 42, "https://pay.test/privacy.aspx?PaywinID=922"},
        {kStorePhoneSupport, 0, 0, 19, "https://pay.test/support.aspx?PaywinID=921"},
        {kStorePhoneTerms, 0, 0, 55, nullptr},
        {kStorePhoneTerms, 0, 0, 53, nullptr},
        {kStorePhoneTerms, 0, 1, 37, "https://pay.test/terms.aspx?PaywinID=912"},
        {kStorePhoneTerms, 0, 1, 19, "https://pay.test/terms.aspx?PaywinID=911"},
        {kStorePhoneTerms, 0, 1, 55, "https://pay.test/terms.aspx?PaywinID=2102"},
        {kStorePhoneTerms, 0, 1, 50, "https://pay.test/terms.aspx?PaywinID=2124"},
        {kStorePhoneTerms, 0, 1, 51, "https://pay.test/terms.aspx?PaywinID=2126"},
        {kStorePhoneTerms, 0, 1, 52, "https://pay.test/terms.aspx?PaywinID=2128"},
        {kStorePhoneTerms, 0, 1, 53, "https://pay.test/terms.aspx?PaywinID=2130"},
        {kStorePhoneTerms, 1, 0, 40, "https://pay.test/terms.aspx?PaywinID=942&langID=2"},
        {kStorePhoneTerms, 1, 1, 19, "https://pay.test/terms.aspx?PaywinID=941&langID=2"},
        {kStorePhonePrivacy, 1, 0, 55, "https://pay.test/privacy.aspx?PaywinID=2105&langID=2"},
        {kStorePhoneTerms, 1, 1, 53, "https://pay.test/terms.aspx?PaywinID=2131&langID=2"},
        {kStorePhoneTerms, 0, 1, 36, nullptr},
        {kStorePhoneTerms, 1, 1, 43, nullptr},
        {kStorePhoneTerms, 1, 1, 100, nullptr},
    };
    for (const Case &c : cases) {
        // The buffer starts with an "x" so that a refused address can be seen to empty it. A
        // builder that left the buffer alone would fail the comparison with "".
        char out[kStorePhoneAddressChars] = "x";
        const bool made = StorePhoneLinks(c.page, c.country, c.kind, c.product, out, sizeof out);
        EXPECT_EQ(made, c.address != nullptr) << c.product;
        EXPECT_EQ(std::string(out), c.address ? c.address : "") << c.product;
    }
    // The index of every catalog entry.
    for (uint32_t i = 0; i <= kStoreCatalogCount; ++i) {
        // Products 49 to 53 map to 3 to 7 by subtracting 46, 37 to 42 share index 0, and 19 and 55
        // have 1 and 2. Everything else is -1.
        const int32_t expected = i >= 37 && i <= 42 ? 0 : i == 19 ? 1 : i == 55 ? 2 : i >= 49 && i <= 53 ? int32_t(i) - 46 : -1;
        EXPECT_EQ(StorePhoneProductIndex(i), expected) << i;
    }
    UrlSetPaymentProviderSiteForTest(nullptr);
}
