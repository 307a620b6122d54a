// The checkout page, its payment and address forms and the confirmation
// page under the frame system: the page's cart comes from the parent (as the
// store window answers it), its price requests go to a recorder, the price
// answers are posted as the network client posts them, and the forms are
// typed into through the keyboard events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Base/os/OsInput.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelectFixture.h"
#include "Net/gc/GcApi.h"
#include "Store/StoreWindowInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// One recorded price request: the two vectors run in parallel, so codes[i] was asked for in
// quantities[i].
struct CartRequest {
    std::vector<uint32_t> codes, quantities;
};
// The hook is a plain function pointer and can't carry a fixture with it, so the recorder finds
// its vector through this global. SetUp points it at the fixture's own vector before it installs
// the hook, and TearDown clears it after the hook is gone; RecordRequest relies on that order,
// because it doesn't test for null.
std::vector<CartRequest> *g_requests = nullptr;
void RecordRequest(uint32_t count, const uint32_t *codes, const uint32_t *quantities) {
    // Both arrays are copied here, so a test can read them long after the page's call has
    // returned.
    g_requests->push_back({{codes, codes + count}, {quantities, quantities + count}});
}

// The payment form is told this year instead of reading a clock, which keeps the expected expiry
// "01/2026" and the start year items (2026 - 2000 = item 26) stable.
constexpr uint32_t kYear = 2026;
// Notification code by which the checkout page and its forms report completeness; the data is 1
// for complete and 0 for incomplete. The lists and edits use the same number to report a change to
// their own parent.
constexpr uint32_t kFormChanged = 6;

// The price answer as the network client posts it: 42 words, {result, a
// word, currency, 0 for a cart, subtotal, three extra amounts, total}, then
// the count of methods, their types and their numbers.
struct Method {
    uint32_t type;
    // -1 stands for a method without a number of its own; any other value makes the payment form
    // choose that method by itself.
    int32_t number;
};
// Builds an answer whose word for the method count always agrees with the list given. The record
// has 16 slots for types and 16 for numbers and the loop checks no bound, so a test may pass at
// most 16 methods.
StoreCartPriceResult PriceAnswer(uint32_t result, uint32_t currency, std::vector<Method> methods = {},
                                 float subtotal = 10.0f, float total = 12.5f) {
    // Value-initialised, so each word that isn't set below, the unused method slots among them,
    // goes out as 0.
    StoreCartPriceResult g{};
    g.result = result;
    g.currency = currency;
    g.subtotal = subtotal;
    g.total = total;
    g.methodCount = uint32_t(methods.size());
    for (size_t i = 0; i < methods.size(); ++i) {
        g.methodTypes[i] = methods[i].type;
        g.methodNumbers[i] = methods[i].number;
    }
    return g;
}

// Plays the store window around one page under test. It answers the page's question for the cart,
// catches its price requests, fixes the year and turns typing and choosing into the events the
// controls expect. Tests set up the cart first, then call Open, then drive the page and read what
// its parent heard.
class StoreCheckoutTest : public CtlSelectFixture {
public:  // the table cases drive the fixture too
    void SetUp() override {
        CtlSelectFixture::SetUp();
        // The recorder's target and the hook have to be in place before a page opens, because the
        // checkout page sends its first price request while Open is still settling.
        g_requests = &requests;
        StoreCheckoutSetCartRequestForTest(&RecordRequest);
        StorePaymentSetYearForTest(kYear);
        StoreCartInit(&cart);
        cart.currency = 1;
        FrRegisterMsg(parent, STORE_MSG_GET_CART);
        // Extra message handler for the fixture's frames. It answers the cart question for proc 1
        // alone, and only when there is a place to write to; nullopt for the rest says that this
        // handler has no answer.
        also = [this](int proc, const FrameMsg *msg, uintptr_t, void *out) -> std::optional<uintptr_t> {
            // What is handed out is the address of the fixture's cart, so the cart has to outlive
            // the page. It does: the page is destroyed in TearDown, before the members go.
            if (proc == 1 && msg->id == STORE_MSG_GET_CART && out) {
                *static_cast<StoreCart **>(out) = &cart;
                return 0;
            }
            return std::nullopt;
        };
    }
    void TearDown() override {
        // The table tests destroy their forms themselves, which leaves a stale handle here, and
        // some tests may open nothing and leave 0; both are skipped by the validity check.
        if (FrIsValid(page))
            FrDestroy(page);
        // The year, the date and the request hook belong to the process and not to this object, so
        // they are put back for whichever test runs next.
        StorePaymentSetYearForTest(0);
        StoreAccountSetDateForTest(0, 0, 0);
        StoreCheckoutSetCartRequestForTest(nullptr);
        g_requests = nullptr;
        CtlSelectFixture::TearDown();
    }

    HFrame Open(FrProc proc) {
        // The handle replaces the one from an earlier Open, and TearDown destroys just the last. A
        // test that opens several frames in turn has to destroy each before the next.
        page = FrCreate(parent, 0x300, 5, proc, 0, nullptr);
        // The layout test counts on this width of 800 when it works out how wide each form must
        // be.
        Place(page, 0, 0, 800, 600);
        Settle();
        return page;
    }
    // Runs frames of 16 ms while counting 1/60 s for each, so a little less time passes for the
    // frames than asked for: Seconds(0.5f) is about 30 frames, or 480 ms. Waits near a limit need
    // a margin for this.
    void Seconds(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60)
            Frame(16);
    }
    void Settle() { Seconds(0.1f); }
    // The size is in bytes and is told apart from the record, so a test can announce fewer words
    // than it holds. The message carries a pointer to g; a temporary passed by the caller lives
    // until Post returns, which covers the settling as well.
    void Post(const StoreCartPriceResult &g, uint32_t size = 42 * 4) {
        const FrPostedMsg posted{0, kGcNotifyStoreCart, size, &g};
        FrBroadcast(kFrMsgPosted, reinterpret_cast<uintptr_t>(&posted), nullptr);
        Settle();
    }
    HFrame Child(HFrame f, uint32_t id) const { return FrGetChild(f, int32_t(id)); }
    // Typed as a keyboard gives it, over what the edit held.
    void Type(HFrame labelled, const std::u16string &text) {
        // The labelled field is a frame around the real edit, which is its child 0; focus and
        // selection must go to that child.
        const HFrame edit = FrGetChild(labelled, 0);
        // A failed assertion leaves Type alone and not the calling test, which then goes on with
        // the field unchanged.
        ASSERT_TRUE(edit);
        FrSetFocus(edit);
        // With the whole text selected, the first character typed replaces it. A filled field that
        // gets new text therefore goes from one text to the next without being empty between,
        // which the readiness tests depend on.
        CtlEditSetSelection(edit, 0, CtlEditGetLength(edit));
        // Without a character to type, nothing would replace the selection, so Delete removes it.
        if (text.empty()) {
            const EvtKeyRecord down{kKeyDelete, 0, 0};
            Send(kEvtKeyDown, &down, sizeof down);
        }
        for (char16_t c : text) {
            // The key codes are mere filler to give each character a press and a release: '1' is
            // 49, 49 % 26 is 23, so it goes out as kKeyA + 23. The text itself comes from the
            // character event between them.
            const EvtKeyRecord down{kKeyA + uint32_t(c % 26), 0, 0};
            Send(kEvtKeyDown, &down, sizeof down);
            const EvtCharRecord r{c, 0, 0, 0};
            Send(kEvtChar, &r, sizeof r);
            const EvtKeyRecord up{kKeyA + uint32_t(c % 26), 0x4000, 0};
            Send(kEvtKeyUp, &up, sizeof up);
        }
        Settle();
    }
    static std::u16string Text(HFrame labelled) {
        // Zeroed, so an edit that writes nothing reads as an empty text. The buffer takes 80 units
        // with the terminator, more than the tests type into the fields they read back.
        char16_t text[80] = {};
        CtlEditGetText(labelled, text, 80);
        return text;
    }
    static int32_t Selected(HFrame list) {
        // The answer is written through the address passed as the message's word, not through the
        // out pointer; -1 remains if the list writes nothing.
        int32_t i = -1;
        FrSendMsg(list, 76, reinterpret_cast<uintptr_t>(&i), nullptr);
        return i;
    }
    static uint32_t Count(HFrame list) { return CtlMsg74Get(list); }
    // Chosen as the player chooses: the item, then the list's report.
    void Choose(HFrame list, uint32_t item) {
        FrSendMsg(list, 81, item, nullptr);
        // The report to the parent is sent by hand with the item as its data, because it is this
        // notification that makes the form look at its fields again.
        FrNotifyParent(list, 6, item, nullptr);
        Settle();
    }
    // The item whose code is code.
    static int32_t ItemOf(HFrame list, const char16_t *code) {
        for (uint32_t i = 0; i < Count(list); ++i) {
            // Item values are table values and not positions, and the lists are sorted by name, so
            // an item is found by comparing the two-letter code behind its value.
            if (StrCompareW(StoreAddressCode(CtlDropListGetItemValue(list, i)), code, 2) == 0)
                return int32_t(i);
        }
        // No such item. Callers that cast this to an unsigned item would pass 0xffffffff to the
        // list, so they ask only for codes they expect to be there.
        return -1;
    }
    // The data of the page's (or form's) notifications with code.
    std::vector<uintptr_t> Heard(uint32_t code) {
        std::vector<uintptr_t> out;
        // Take hands over all that was heard since the last call and empties the store. Asking for
        // one code thus discards the others too, and an empty result means that nothing came since
        // the previous look.
        for (const CtlHeard &h : Take()) {
            if (h.code == code)
                out.push_back(h.data);
        }
        return out;
    }

    StoreCart cart;
    HFrame page = 0;
    std::vector<CartRequest> requests;
};

// ---------------------------------------------------------------------------
// The checkout page
// ---------------------------------------------------------------------------
TEST_F(StoreCheckoutTest, AZeroQuantityLineIsLeftOutOfThePriceButKeptInTheOrder) {
    const uint32_t two[2] = {1, 2};
    StoreCartAdd(&cart, two[0]);
    // Setting the quantity to 0 doesn't remove the line: the cart still has two lines, which the
    // order record below shows.
    StoreCartSetQuantity(&cart, two[0], 0);
    StoreCartAdd(&cart, two[1]);
    // Adding the same product again raises its quantity to 2 instead of making a third line.
    StoreCartAdd(&cart, two[1]);
    Open(StoreCheckoutProc);
    ASSERT_EQ(requests.size(), 1u) << "the first price request goes out at once";
    EXPECT_EQ(requests[0].codes, std::vector<uint32_t>{StoreProductCode(two[1])});
    EXPECT_EQ(requests[0].quantities, std::vector<uint32_t>{2});

    // Method 13 is complete without any typing, so the payment form is done with this answer and
    // the address is all that is left to fill.
    Post(PriceAnswer(0, 1, {{13, 5}}));
    const HFrame address = Child(page, 2);
    Type(Child(address, 0), u"1 Main St");
    Type(Child(address, 2), u"Springfield");
    Type(Child(address, 5), u"12345");
    Choose(Child(address, 9), uint32_t(ItemOf(Child(address, 9), u"DE")));
    // The page combines the state of its forms with that of the cart, so complete forms aren't
    // enough to report 1 while a line stands at 0.
    EXPECT_EQ(Heard(kFormChanged), std::vector<uintptr_t>{}) << "both forms complete, but a line of 0 is no order";

    StoreOrderRecord record{};
    // The page writes the whole order through the out pointer, collecting the cart lines and the
    // parts of both forms, and disables its cart list in the same step.
    FrSendMsg(page, kStoreChildFill, 0, &record);
    EXPECT_EQ(record.count, 2u);
    EXPECT_EQ(record.codes[0], StoreProductCode(two[0]));
    EXPECT_EQ(record.quantities[0], 0u);
    EXPECT_EQ(record.quantities[1], 2u);
    EXPECT_EQ(record.method, 13u);
    EXPECT_EQ(std::u16string(record.country), u"DE");
    EXPECT_FALSE(FrIsEnabled(Child(page, 0))) << "the cart list rests while the order is out";
}

TEST_F(StoreCheckoutTest, TheParentHearsReadinessOnlyWhenItChangesAndIdlenessAfterTenMinutes) {
    StoreCartAdd(&cart, 1);
    Open(StoreCheckoutProc);
    // This completes the payment form and the price together, so from here on readiness turns on
    // the address fields alone.
    Post(PriceAnswer(0, 1, {{13, 5}}));
    const HFrame address = Child(page, 2);
    Type(Child(address, 0), u"1 Main St");
    Type(Child(address, 2), u"Springfield");
    Choose(Child(address, 9), uint32_t(ItemOf(Child(address, 9), u"DE")));
    // The postal code is still missing, and since the page was not ready before, there is no
    // change to report.
    EXPECT_EQ(Heard(kFormChanged), std::vector<uintptr_t>{});
    Type(Child(address, 5), u"12345");
    EXPECT_EQ(Heard(kFormChanged), std::vector<uintptr_t>{1});
    // The old code is replaced in one step by the first character typed, so the field is never
    // empty and readiness doesn't flicker.
    Type(Child(address, 5), u"54321");
    EXPECT_EQ(Heard(kFormChanged), std::vector<uintptr_t>{}) << "still ready: nothing to tell";
    Type(Child(address, 2), u"");
    EXPECT_EQ(Heard(kFormChanged), std::vector<uintptr_t>{0});
    Type(Child(address, 2), u"X");
    EXPECT_EQ(Heard(kFormChanged), std::vector<uintptr_t>{1});

    // The idle time runs from the last input. Settling after the typing has used about 0.1 s, so
    // 599 s more stays below the limit of 600 s, and the 2 s that follow pass it.
    Frame(599 * 1000);
    EXPECT_EQ(Heard(7), std::vector<uintptr_t>{});
    Frame(2 * 1000);
    EXPECT_EQ(Heard(7), std::vector<uintptr_t>{0});
    // Longer than a whole further period: the idle report doesn't repeat as long as there is no
    // new input.
    Frame(700 * 1000);
    EXPECT_EQ(Heard(7), std::vector<uintptr_t>{}) << "once";

    // A new price request takes the priced bit away until its answer.
    FrSendMsg(page, kStoreChildRefresh, 0, nullptr);
    // Readiness is withdrawn as soon as the refresh is asked for, before any frame has run and
    // before the request itself goes out.
    EXPECT_EQ(Heard(kFormChanged), std::vector<uintptr_t>{0});
    // The refreshed request may wait up to a second, so the count is checked after a little more
    // than that: about 66 frames of 16 ms make 1.06 s.
    Seconds(1.1f);
    EXPECT_EQ(requests.size(), 2u);
    Post(PriceAnswer(0, 1, {{13, 5}}));
    EXPECT_EQ(Heard(kFormChanged), std::vector<uintptr_t>{1});
    // A successful order resets the payment form: not ready any more.
    StorePost<STORE_MSG_ORDER_DONE>(1);
    Settle();
    EXPECT_EQ(Heard(kFormChanged), std::vector<uintptr_t>{0});
    // The reset also empties the method list, so a later answer can fill it afresh.
    EXPECT_EQ(Count(Child(Child(page, 1), 18)), 0u);
}

TEST_F(StoreCheckoutTest, BusyAnswersAskAgainEverySecondAndOtherFailuresShowTheDialog) {
    StoreCartAdd(&cart, 1);
    Open(StoreCheckoutProc);
    ASSERT_EQ(requests.size(), 1u);
    // n is the number of requests expected by the end of each round; the first went out when the
    // page opened.
    for (size_t n = 2; n <= 4; ++n) {
        // Result 34 asks the page to try again. Post settles for about 0.1 s, so after the next
        // 0.5 s some 0.58 s have passed and nothing may go out; the 0.6 s after that bring it to
        // about 1.15 s, past the second.
        Post(PriceAnswer(34, 1));
        Seconds(0.5f);
        EXPECT_EQ(requests.size(), n - 1) << "not before the second is over";
        Seconds(0.6f);
        EXPECT_EQ(requests.size(), n);
    }
    // Result 17 isn't retried: two seconds, enough for a repeat, leave the count at 4, and the
    // dialog appears instead.
    Post(PriceAnswer(17, 1));
    Seconds(2);
    EXPECT_EQ(requests.size(), 4u);
    ASSERT_TRUE(Child(page, 6)) << "the error dialog";
    // Code 7 from the dialog is its retry. Settle runs for about a tenth of a second, so a fifth
    // request by then can't have come from the one-second wait.
    FrNotifyParent(Child(page, 6), 7, 0, nullptr);
    Settle();
    EXPECT_EQ(requests.size(), 5u) << "its retry asks at once";
}

TEST_F(StoreCheckoutTest, AnswersThatBreakTheRulesAreRefusedOrCut) {
    StoreCartAdd(&cart, 1);
    Open(StoreCheckoutProc);
    // The list is looked up once and used throughout, since the refused answers leave the payment
    // form standing.
    const HFrame methods = Child(Child(page, 1), 18);
    Post(PriceAnswer(0, 4, {{1, -1}}));
    EXPECT_TRUE(Child(page, 6)) << "a currency above 3 is a failed answer";
    EXPECT_EQ(Count(methods), 0u);
    // The dialog has to go first, or the next check would find the old one and prove nothing.
    FrDestroy(Child(page, 6));
    // A good answer in itself, so that the short size passed with it is the one reason left to
    // refuse it.
    const StoreCartPriceResult whole = PriceAnswer(0, 1, {{1, -1}});
    Post(whole, 41 * 4);
    EXPECT_TRUE(Child(page, 6)) << "a record a word short";
    EXPECT_EQ(Count(methods), 0u);

    StoreCartPriceResult many = PriceAnswer(0, 1);
    // The count claims far more than the arrays hold. The page must cut it before using it as a
    // loop limit, or it would read past the record.
    many.methodCount = 0xffffffffu;
    // Every slot is filled, so reading too many would show. The first 13 types are 1 to 12 and
    // then 1 again; without 3 and 5 that leaves 11 items, while all 16 slots would give 13.
    for (uint32_t i = 0; i < 16; ++i) {
        many.methodTypes[i] = 1 + i % 12;
        many.methodNumbers[i] = -1;
    }
    Post(many);
    EXPECT_EQ(Count(methods), 11u) << "the 13 methods a record may carry, without the skipped types 3 and 5";
}

TEST_F(StoreCheckoutTest, TheFormsStandSideBySideAtTheTopOneFontHeightApart) {
    StoreCartAdd(&cart, 1);
    Open(StoreCheckoutProc);
    // Runs the layout now, so that the rectangles read below belong to the current sizes.
    FrLayoutRun();
    FrPoint pay{}, address{}, totals{};
    FrSize paySize{}, addressSize{}, totalsSize{};
    FrGetRects(Child(page, 1), &pay, &paySize, nullptr, nullptr);
    FrGetRects(Child(page, 2), &address, &addressSize, nullptr, nullptr);
    FrGetRects(Child(page, 3), &totals, &totalsSize, nullptr, nullptr);
    // The 800 of Open less one gap, split in two: with a font height of 20, each form would be 390
    // wide and the second would begin 410 after the first.
    const float font = FrGetFontHeight(page), each = (800 - font) / 2;
    EXPECT_FLOAT_EQ(paySize.w, each);
    EXPECT_FLOAT_EQ(addressSize.w, each);
    EXPECT_FLOAT_EQ(address.x - (pay.x + paySize.w), font);
    EXPECT_FLOAT_EQ(pay.y, address.y);
    EXPECT_FLOAT_EQ(paySize.h, addressSize.h) << "as tall as the taller";
    // Two forms without any height would also pass the comparison above.
    EXPECT_GT(paySize.h, 0.0f);
    // Vertical positions grow upwards here: the top edge of the totals, y plus height, may reach
    // the forms' lower edge but not pass it.
    EXPECT_LE(totals.y + totalsSize.h, pay.y) << "the totals below the forms";
}

TEST_F(StoreCheckoutTest, AnEmptyCartSendsNoRequestAndShowsZeros) {
    StoreCartAdd(&cart, 1);
    // One line with quantity 0 leaves nothing to price, so the page treats this cart like an empty
    // one and sends no request at all.
    StoreCartSetQuantity(&cart, 1, 0);
    Open(StoreCheckoutProc);
    EXPECT_TRUE(requests.empty());
}

// The record is read by its byte positions, so inserting, reordering or resizing a field moves
// everything behind it. The positions add up from the capacities: codes begins at 4 and holds 100
// words, so quantities begins at 404 and method at 804.
TEST(StoreCheckoutRecordTest, TheOrderRecordsFieldsLieWhereTheServerReadsThem) {
    // The offsets of the field table (a u32 count, codes[100], quantities[100], a u32 method, ...;
    // texts of 16-bit units), as Python's ctypes lays it out.
    const std::pair<size_t, size_t> offsets[] = {
        {offsetof(StoreOrderRecord, count), 0},         {offsetof(StoreOrderRecord, codes), 4},
        {offsetof(StoreOrderRecord, quantities), 404},  {offsetof(StoreOrderRecord, method), 804},
        {offsetof(StoreOrderRecord, security), 808},    {offsetof(StoreOrderRecord, issue), 820},
        {offsetof(StoreOrderRecord, startMonth), 824},  {offsetof(StoreOrderRecord, startYear), 828},
        {offsetof(StoreOrderRecord, holder), 832},      {offsetof(StoreOrderRecord, street), 960},
        {offsetof(StoreOrderRecord, city), 1088},       {offsetof(StoreOrderRecord, state), 1144},
        {offsetof(StoreOrderRecord, region), 1150},     {offsetof(StoreOrderRecord, country), 1206},
        {offsetof(StoreOrderRecord, province), 1212},   {offsetof(StoreOrderRecord, card), 1268},
        {offsetof(StoreOrderRecord, postal), 1396},     {offsetof(StoreOrderRecord, expiry), 1420},
        {offsetof(StoreOrderRecord, bankA), 1548},      {offsetof(StoreOrderRecord, bankB), 1676},
        {offsetof(StoreOrderRecord, bankC), 1804},
    };
    for (const auto &[actual, expected] : offsets)
        EXPECT_EQ(actual, expected);
    // The offsets don't show how long the last field is; the size does: bankC begins at 1804 and
    // takes 20 bytes, ten units.
    EXPECT_EQ(sizeof(StoreOrderRecord), 1824u);
}

TEST(StoreCheckoutRecordTest, TheAccountRecordsFieldsLieWhereTheServerReadsThem) {
    // Four u32, then the texts of 16-bit units by their capacities, then a
    // u32: as Python's ctypes lays the table out.
    const std::pair<size_t, size_t> offsets[] = {
        {offsetof(StoreAccountRecord, option), 12},      {offsetof(StoreAccountRecord, loginName), 16},
        {offsetof(StoreAccountRecord, password), 88},    {offsetof(StoreAccountRecord, loginTextA), 120},
        {offsetof(StoreAccountRecord, loginTextB), 632}, {offsetof(StoreAccountRecord, firstName), 696},
        {offsetof(StoreAccountRecord, lastName), 752},   {offsetof(StoreAccountRecord, street1), 808},
        {offsetof(StoreAccountRecord, street2), 872},    {offsetof(StoreAccountRecord, city), 936},
        {offsetof(StoreAccountRecord, state), 992},      {offsetof(StoreAccountRecord, region), 1056},
        {offsetof(StoreAccountRecord, country), 1120},   {offsetof(StoreAccountRecord, empty), 1176},
        {offsetof(StoreAccountRecord, postal), 1232},    {offsetof(StoreAccountRecord, telephone), 1256},
        {offsetof(StoreAccountRecord, email), 1296},     {offsetof(StoreAccountRecord, loginOption), 1424},
    };
    for (const auto &[actual, expected] : offsets)
        EXPECT_EQ(actual, expected);
    // The last text, email, begins at 1296 and takes 128 bytes; the u32 after it at 1424 brings
    // the record to 1428.
    EXPECT_EQ(sizeof(StoreAccountRecord), 1428u);
}

// The reader takes a size in bytes and a flag for the methods. With the flag it needs 42 words,
// without it the first nine, and its return value tells whether the data was long enough. What did
// arrive of a short record is still filled in.
TEST(StoreCheckoutRecordTest, AnswersAreReadAsFarAsTheirKindAndNoFurther) {
    // The words as they arrive: 42 of a cart price answer and a 43rd (the
    // network client's store value reply) that is never read.
    std::vector<uint32_t> w(43, 0);
    // The words are a raw copy of the record, so a float goes in by its bit pattern and not by
    // conversion to an integer.
    const auto bits = [](float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        return v;
    };
    // Result, the unread word, currency, order, subtotal, three extra amounts and total make nine
    // words; then come the count of 2 and the first two types, 4 and 12.
    const uint32_t head[] = {0, 9, 3, 4711, bits(20.0f), bits(1.5f), bits(-2.0f), bits(2.5f), bits(25.0f), 2, 4, 12};
    std::copy(std::begin(head), std::end(head), w.begin());
    // The numbers begin at word 26: nine words of head, one for the count and 16 types. The next
    // word, all bits set, must read as -1, and word 41 is the number of slot 15.
    w[26] = 7;
    w[27] = ~0u;
    w[41] = 5;
    w[42] = 0xdeadbeef;
    StoreCartPriceResult r{};
    // One word longer than a cart answer and still accepted: the size is a minimum, and the
    // surplus word is left alone.
    ASSERT_TRUE(StoreReadOrderResult(FrPostedMsg{0, kGcNotifyStoreCart, 43 * 4, w.data()}, &r, 1));
    EXPECT_EQ(r.unread1, 9u);
    EXPECT_EQ(r.currency, 3u);
    EXPECT_EQ(r.order, 4711u);
    EXPECT_EQ(r.subtotal, 20.0f);
    EXPECT_EQ(r.extra1, 1.5f);
    EXPECT_EQ(r.extra2, -2.0f);
    EXPECT_EQ(r.extra3, 2.5f);
    EXPECT_EQ(r.total, 25.0f);
    EXPECT_EQ(r.methodCount, 2u);
    EXPECT_EQ(r.methodTypes[1], 12u);
    EXPECT_EQ(r.methodNumbers[0], 7);
    EXPECT_EQ(r.methodNumbers[1], -1);

    // {size, withMethods, whole, methodCount read}
    const struct {
        uint32_t size, withMethods;
        bool whole;
        // The rows stand on both sides of each limit: 41 and 42 words with methods, 35 and 36
        // bytes without.
        uint32_t count;
    } rows[] = {{0, 1, false, 0}, {41 * 4, 1, false, 2}, {42 * 4, 1, true, 2}, {35, 0, false, 0},
                {36, 0, true, 0},  {43 * 4, 0, true, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "size " << row.size << " withMethods " << row.withMethods);
        const FrPostedMsg posted{0, kGcNotifyStoreCart, row.size, row.size ? w.data() : nullptr};
        // The same r is used for all rows. The first still finds a count of 2 from the read above
        // and expects 0, so the reader has to clear the record before it fills it.
        EXPECT_EQ(StoreReadOrderResult(posted, &r, row.withMethods), row.whole);
        EXPECT_EQ(r.methodCount, row.count) << "an order result stops before the methods";
        if (row.size == 41 * 4) {
            // The source has 5 in that word, but the announced size ends before it; the 0 shows
            // that the reader goes by the size and not by the memory behind the pointer.
            EXPECT_EQ(r.methodNumbers[15], 0) << "what a short record lacks reads 0";
        }
    }
}

// ---------------------------------------------------------------------------
// The payment form
// ---------------------------------------------------------------------------
enum : uint32_t {
    // Child ids of the payment form's fields, lists, check box and number text, as the form's
    // frame procedure gives them out.
    kHolder = 0, kCard = 1, kCode = 2, kBankA = 3, kBankB = 4, kBankC = 5, kIssue = 6, kNumberText = 9,
    kExpiryMonth = 11, kExpiryYear = 12, kStartMonth = 13, kStartYear = 14, kNoStart = 15, kMethods = 18,
};

// Each row gives the form its methods, lets it choose or chooses an item, types the common fields,
// runs the row's own steps and then checks the selection, the last completeness report and the
// copied record.
TEST_F(StoreCheckoutTest, PaymentMethodsChooseTheirFieldsChecksAndRecord) {
    struct Case {
        const char *name;
        std::vector<Method> methods;
        int32_t choose;  // an item the player picks, or -1
        std::u16string code;
        // Runs after the common fields are typed, so the completeness expected includes what it
        // does; null when a row needs nothing more.
        std::function<void(StoreCheckoutTest &, HFrame)> more;
        int32_t selected;
        uintptr_t complete;
        // The type expected in the record. 13 also tells the loop to leave out the card fields and
        // to expect the number text instead.
        uint32_t method;
        std::function<void(const StoreOrderRecord &)> check;
    };
    const Case cases[] = {
        {"a method with its own number is chosen; type 4 needs four digits", {{1, -1}, {4, 7}}, -1, u"123", nullptr, 1,
         0, 4, nullptr},
        {"four digits make it", {{1, -1}, {4, 7}}, -1, u"1234", nullptr, 1, 1, 4,
         [](const StoreOrderRecord &r) {
             // Nobody touched the expiry lists, so this is what they begin with: January of the
             // year set by the fixture.
             EXPECT_EQ(std::u16string(r.expiry), u"01/2026");
             EXPECT_EQ(std::u16string(r.security), u"1234");
             EXPECT_EQ(r.startMonth, 0u);
         }},
        {"an account method is complete at once", {{13, 55}}, -1, u"", nullptr, 0, 1, 13, nullptr},
        {"type 8 with the box checked needs no start date", {{8, -1}}, -1, u"123",
         [](StoreCheckoutTest &t, HFrame f) {
             // Start year items count from 2000, so item 26 is 2026. With the month left at
             // January the start equals the expiry, which would be incomplete if the box below
             // didn't take the start date out of the check.
             t.Choose(t.Child(f, kStartYear), kYear - 2000);
             FrSendMsg(t.Child(f, kNoStart), 70, 0, nullptr);
             t.Settle();
             EXPECT_FALSE(FrIsEnabled(t.Child(f, kStartMonth))) << "no start date to choose";
             EXPECT_FALSE(FrIsEnabled(t.Child(f, kStartYear)));
         },
         0, 1, 8,
         [](const StoreOrderRecord &r) {
             // A start year had been chosen before the box was checked, so the zeros show that the
             // record follows the box and not the lists.
             EXPECT_EQ(r.startMonth, 0u);
             EXPECT_EQ(r.startYear, 0u);
         }},
        {"type 9 starting in its expiry month is incomplete", {{9, -1}}, -1, u"123",
         [](StoreCheckoutTest &t, HFrame f) { t.Choose(t.Child(f, kStartYear), kYear - 2000); }, 0, 0, 9, nullptr},
        {"type 9 starting the year before", {{9, -1}}, -1, u"123",
         [](StoreCheckoutTest &t, HFrame f) {
             // Item 25 is 2025 and month item 4 is May. The record counts months from 1 and keeps
             // two digits of the year, hence 5 and 25 below.
             t.Choose(t.Child(f, kStartYear), kYear - 2001);
             t.Choose(t.Child(f, kStartMonth), 4);
             t.Type(t.Child(f, kIssue), u"42");
         },
         0, 1, 9,
         [](const StoreOrderRecord &r) {
             EXPECT_EQ(r.issue, 42u);
             EXPECT_EQ(r.startMonth, 5u);
             EXPECT_EQ(r.startYear, 25u);
         }},
        {"a bank method needs its three fields", {{12, -1}}, -1, u"123",
         [](StoreCheckoutTest &t, HFrame f) {
             // Bank methods need these three texts as well as the common fields; the code of three
             // digits is enough for them.
             t.Type(t.Child(f, kBankA), u"Bank");
             t.Type(t.Child(f, kBankB), u"Branch");
             t.Type(t.Child(f, kBankC), u"99");
         },
         0, 1, 12,
         [](const StoreOrderRecord &r) {
             EXPECT_EQ(std::u16string(r.bankC), u"99");
             EXPECT_EQ(r.expiry[0], 0) << "no expiry for a bank";
         }},
        {"skipped types part item and slot: item 0 is method 1", {{3, -1}, {1, -1}, {4, -1}}, -1, u"123", nullptr, 0, 1,
         1, nullptr},
        {"and item 1 is method 4, with its four digits", {{3, -1}, {1, -1}, {4, -1}}, 1, u"123", nullptr, 1, 0, 4,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each row, because a form keeps its first list of methods until it is
        // reset.
        const HFrame form = Open(StorePaymentFormProc);
        StoreCartPriceResult r{};
        r.methodCount = uint32_t(c.methods.size());
        for (size_t i = 0; i < c.methods.size(); ++i) {
            r.methodTypes[i] = c.methods[i].type;
            r.methodNumbers[i] = c.methods[i].number;
        }
        // The message carries the address of r as its word; UiWord ties the argument's type to the
        // message.
        FrSendMsg(form, kStorePaymentMethods, UiWord<kStorePaymentMethods>(&r), nullptr);
        Settle();
        if (c.choose >= 0)
            Choose(Child(form, kMethods), uint32_t(c.choose));
        if (c.method != 13) {
            Type(Child(form, kHolder), u"Ann Lee");
            Type(Child(form, kCard), u"4111111111111111");
            Type(Child(form, kCode), c.code);
        }
        if (c.more)
            c.more(*this, form);
        EXPECT_EQ(Selected(Child(form, kMethods)), c.selected);
        // All reports since the form was opened are here, and partly filled forms give several, so
        // the last one counts. At least one must have come, even for a row that ends incomplete.
        const std::vector<uintptr_t> heard = Heard(kFormChanged);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), c.complete);
        if (c.method == 13) {
            EXPECT_TRUE(FrIsVisible(Child(form, kNumberText)));
        }

        StoreOrderRecord record{};
        // Copying is more than reading: the card number and the security code are emptied in the
        // form as they go into the record, so a second copy wouldn't find them.
        FrSendMsg(form, kStorePaymentCopy, 0, &record);
        EXPECT_EQ(record.method, c.method);
        if (c.method != 13) {
            EXPECT_EQ(std::u16string(record.card), u"4111111111111111");
            EXPECT_EQ(std::u16string(record.holder), u"Ann Lee");
            EXPECT_EQ(Text(Child(form, kCard)), u"") << "the card number leaves the form with the record";
            EXPECT_EQ(Text(Child(form, kCode)), u"");
        }
        if (c.check)
            c.check(record);
        FrDestroy(form);
        // Reports from this row would otherwise be taken for those of the next.
        Take();
    }
}

// A price answer can come again while the player is filling in the form. The form takes the
// methods from the first one and ignores later lists, so the choice isn't lost; the reset is what
// makes it take a new list.
TEST_F(StoreCheckoutTest, ASecondAnswerKeepsTheMethodsUntilAReset) {
    const HFrame form = Open(StorePaymentFormProc);
    StoreCartPriceResult r{};
    r.methodCount = 2;
    r.methodTypes[0] = 1, r.methodNumbers[0] = -1;
    r.methodTypes[1] = 2, r.methodNumbers[1] = -1;
    FrSendMsg(form, kStorePaymentMethods, UiWord<kStorePaymentMethods>(&r), nullptr);
    // The second item is chosen because it differs from what a rebuilt list would show first, so a
    // silent rebuild couldn't pass.
    Choose(Child(form, kMethods), 1);
    // The same record now offers a single method, 13. If the form took it, the count would fall to
    // 1 and the choice would move.
    r.methodCount = 1;
    r.methodTypes[0] = 13;
    FrSendMsg(form, kStorePaymentMethods, UiWord<kStorePaymentMethods>(&r), nullptr);
    EXPECT_EQ(Count(Child(form, kMethods)), 2u);
    EXPECT_EQ(Selected(Child(form, kMethods)), 1);
    FrSendMsg(form, kStorePaymentReset, 0, nullptr);
    EXPECT_EQ(Count(Child(form, kMethods)), 0u);
    FrSendMsg(form, kStorePaymentMethods, UiWord<kStorePaymentMethods>(&r), nullptr);
    EXPECT_EQ(Count(Child(form, kMethods)), 1u);
}

// ---------------------------------------------------------------------------
// The billing address form
// ---------------------------------------------------------------------------
enum : uint32_t { kStreet1 = 0, kStreet2 = 1, kCity = 2, kRegion = 3, kPostal = 5, kCountries = 9, kStates = 10 };

TEST_F(StoreCheckoutTest, TheAddressFollowsTheCountryAndState) {
    struct Case {
        const char *name;
        // The state has three cases: null expects no state list at all, an empty text expects the
        // list to be shown and left untouched, and a code is chosen from it.
        const char16_t *country, *state;  // null: left as it is
        std::u16string street2, region;
        uintptr_t complete;
        // A null recordState means that the record must carry whatever state the list shows at
        // that moment.
        const char16_t *recordState, *recordRegion, *recordStreet;
    };
    const Case cases[] = {
        {"no country chosen", nullptr, nullptr, u"", u"", 0, u"Ot", u"", u"1 Main St"},
        {"Germany has no state", u"DE", nullptr, u"", u"", 1, u"Ot", u"", u"1 Main St"},
        {"a second street line follows a line feed", u"DE", nullptr, u"Floor 2", u"", 1, u"Ot", u"",
         u"1 Main St\nFloor 2"},
        {"a US state", u"US", u"TX", u"", u"", 1, u"TX", u"", u"1 Main St"},
        {"the US with the state list untouched sends the state shown", u"US", u"", u"", u"", 1, nullptr, u"",
         u"1 Main St"},
        {"the US with another state needs the region", u"US", u"Ot", u"", u"", 0, u"Ot", u"", u"1 Main St"},
        {"and has it", u"US", u"Ot", u"", u"Guam", 1, u"Ot", u"Guam", u"1 Main St"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HFrame form = Open(StoreAddressFormProc);
        EXPECT_FALSE(FrIsVisible(Child(form, kStates)));
        Type(Child(form, kStreet1), u"1 Main St");
        Type(Child(form, kCity), u"Springfield");
        Type(Child(form, kPostal), u"12345");
        // The second street line is optional; when given, it shares the record's one street field
        // with the first, parted by a line feed.
        if (!c.street2.empty())
            Type(Child(form, kStreet2), c.street2);
        if (c.country)
            Choose(Child(form, kCountries), uint32_t(ItemOf(Child(form, kCountries), c.country)));
        EXPECT_EQ(FrIsVisible(Child(form, kStates)) != 0, c.state != nullptr);
        // The list exists but is hidden until the US is chosen, so the country has to come before
        // the state.
        if (c.state && c.state[0])
            Choose(Child(form, kStates), uint32_t(ItemOf(Child(form, kStates), c.state)));
        // The region field belongs to the state "Ot" alone; the untouched list and a real state
        // such as "TX" keep it hidden.
        EXPECT_EQ(FrIsVisible(Child(form, kRegion)) != 0, c.state && StrCompareW(c.state, u"Ot") == 0);
        // The state the list shows.
        const std::u16string shown = StoreAddressCode(CtlDropListGetItemValue(
            Child(form, kStates), uint32_t(std::max(0, Selected(Child(form, kStates))))));
        // Typed last, since the field is shown by the choice of state just made.
        if (!c.region.empty())
            Type(Child(form, kRegion), c.region);
        const std::vector<uintptr_t> heard = Heard(kFormChanged);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), c.complete);

        StoreOrderRecord record{};
        FrSendMsg(form, kStoreAddressCopy, 0, &record);
        EXPECT_EQ(std::u16string(record.street), c.recordStreet);
        // Outside the US the record still carries a state, "Ot", although no list was shown for
        // it.
        EXPECT_EQ(std::u16string(record.state), c.recordState ? std::u16string(c.recordState) : shown);
        EXPECT_EQ(std::u16string(record.region), c.recordRegion);
        // "__" is the code of the entry that stands for no country; the form sends it as it is and
        // reports itself incomplete.
        EXPECT_EQ(std::u16string(record.country), c.country ? c.country : u"__");
        EXPECT_EQ(std::u16string(record.city), u"Springfield");
        EXPECT_EQ(std::u16string(record.postal), u"12345");
        EXPECT_EQ(record.province[0], 0);
        FrDestroy(form);
        Take();
    }
}

TEST_F(StoreCheckoutTest, ALanguageChangeKeepsTheChoicesAndDropsTheEmptyCountry) {
    const HFrame form = Open(StoreAddressFormProc);
    const HFrame countries = Child(form, kCountries), states = Child(form, kStates);
    // One more than the table: the entry for no country stands at the top until a real country has
    // been chosen.
    EXPECT_EQ(Count(countries), kConstCountryCount + 1);
    EXPECT_EQ(Selected(countries), 0);
    EXPECT_EQ(std::u16string(StoreAddressCode(CtlDropListGetItemValue(countries, 0))), u"__");
    EXPECT_EQ(Count(states), kConstStateCount);
    // The state list starts on its second item, so a US address is complete without touching it.
    EXPECT_EQ(Selected(states), 1);
    Choose(countries, uint32_t(ItemOf(countries, u"US")));
    Choose(states, uint32_t(ItemOf(states, u"Ot")));
    const FrLanguageMsg language{};
    // The names change with the language, so the form rebuilds both lists. It has to carry the
    // choices over by value, because the sorted positions may differ afterwards.
    FrBroadcast(kFrMsgLanguage, reinterpret_cast<uintptr_t>(&language), nullptr);
    Settle();
    EXPECT_EQ(Count(countries), kConstCountryCount);
    EXPECT_EQ(ItemOf(countries, u"__"), -1);
    // Both sides are looked up anew, which holds wherever the US ends up in the rebuilt list.
    EXPECT_EQ(Selected(countries), ItemOf(countries, u"US"));
    EXPECT_EQ(Selected(states), ItemOf(states, u"Ot"));
    EXPECT_TRUE(FrIsVisible(Child(form, kRegion))) << "the region still belongs to the choice";
}

TEST(StoreAddressOrderTest, PriorityCodesComeFirstThenNamesWithoutAsciiCase) {
    // Code -> table value.
    const auto country = [](const char16_t *code) {
        // Searches the table by code, so the test doesn't depend on where a country stands in it.
        for (uint32_t i = 0; i < kConstCountryCount; ++i) {
            if (StrCompareW(ConstGetCountryCode(i), code, 2) == 0)
                return StoreAddressCountryValue(i);
        }
        // A fatal assertion can't be used in a lambda that returns a value, so the failure is
        // recorded and the 0 merely lets the test run on.
        ADD_FAILURE() << "no country";
        return 0u;
    };
    struct Item {
        std::u16string name;
        uint32_t value;
    };
    // The names are the test's own: the order must come from the codes first.
    std::vector<Item> items = {
        {u"zulu", country(u"US")},   {u"Beta", country(u"AT")},       {u"alpha", country(u"BE")},
        {u"yankee", country(u"CA")}, {u"\u00c9cosse", country(u"CH")}, {u"gamma", country(u"DK")},
        {u"Xray", country(u"FR")},   {u"Whisky", kStoreAddressNoCountry},
    };
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        // StoreAddressOrder answers nonzero when its first item belongs after its second. With b
        // passed first, that means a goes before b, which is what the sort wants to know.
        return StoreAddressOrder(b.name.c_str(), b.value, a.name.c_str(), a.value) != 0;
    });
    std::vector<std::u16string> names;
    // No country, CA, FR and US come first although their names would sort late; the rest go by
    // name with "alpha" before "Beta". The accented capital isn't folded and lies beyond ASCII, so
    // it comes last.
    for (const Item &i : items)
        names.push_back(i.name);
    // The Python model's key: (priority index or 8, name with A-Z folded).
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Whisky", u"yankee", u"Xray", u"zulu", u"alpha", u"Beta", u"gamma",
                                                  u"\u00c9cosse"}));
}

// ---------------------------------------------------------------------------
// The confirmation page
// ---------------------------------------------------------------------------
TEST_F(StoreCheckoutTest, TheConfirmationShowsTheOrderAndReportsEachButtonOnce) {
    const HFrame confirm = Open(StoreConfirmProc);
    // The second round reuses the page: order 0 must replace 4242 and show as a plain "0", not as
    // an empty text.
    for (uint32_t order : {4242u, 0u}) {
        StoreCartPriceResult r{};
        r.order = order;
        r.currency = 1;
        r.subtotal = 5;
        r.total = 6;
        FrSendMsg(confirm, kStoreConfirmShow, UiWord<kStoreConfirmShow>(&r), nullptr);
        CArray<char16_t> shown{16}, expected{16};
        CtlTextGetRawText(Child(confirm, 2), &shown);
        const std::u16string digits = order ? u"4242" : u"0";
        // The page's text is stored encoded, as an id with its parameters, so the expected value
        // is encoded in the same way and the comparison doesn't depend on the language.
        const char16_t *want = TextEncodeIdParams(34894, {{kTextParamFirstLiteral, digits.c_str()}});
        EXPECT_EQ(std::u16string(shown.data), std::u16string(want));
    }
    const FrSize size = Measure(confirm, 800, 100000);
    EXPECT_GT(size.h, 0.0f);
    // Button 0 reports code 7 and button 1 code 6.
    for (auto [button, code] : {std::pair{0u, 7u}, std::pair{1u, 6u}}) {
        FrSendMsg(Child(confirm, button), 70, 0, nullptr);
        Settle();
        std::vector<uint32_t> codes;
        // Codes of all kinds are collected, so a second report or an unexpected one fails the
        // comparison too.
        for (const CtlHeard &h : Take())
            codes.push_back(h.code);
        EXPECT_EQ(codes, std::vector<uint32_t>{code}) << "button " << button;
    }
}

// ---------------------------------------------------------------------------
// The account pages
// ---------------------------------------------------------------------------
std::u16string FromUnits(const std::string &hex) {
    std::u16string out;
    // The model writes "-" for an empty text, because a blank field would vanish when the row is
    // split at white space.
    if (hex == "-")
        return out;
    std::istringstream in(hex);
    std::string unit;
    // Units are hexadecimal and parted by commas: "61,e9" gives 'a' and U+00E9. Whole units are
    // carried this way, so texts beyond ASCII survive the pipe.
    while (std::getline(in, unit, ','))
        out.push_back(char16_t(std::stoul(unit, nullptr, 16)));
    return out;
}

TEST(StoreAccountRuleTest, TheAccountRulesAgreeWithTheModelAndTheEdgeCases) {
    struct Row {
        const char16_t *name, *password, *repeat;
        bool nameHolds, passwordHolds;
    };
    const Row rows[] = {
        {u"abcd", u"abcdefgh", u"abcdefgh", false, false},          // four characters; eight letters
        {u"abcde", u"abcdefg1", u"abcdefg1", true, true},           // five; a digit after the first
        {u"1abcd", u"1bcdefgh", u"1bcdefgh", false, false},         // a digit first
        {u"Zyxwv", u"AbcDefg-", u"aBCdEFG-", true, true},           // the repetition differs in ASCII case only
        {u"", u"abcdefg1", u"abcdefg2", false, false},              // the repetition differs
        {u"\u00e9bcde", u"abc1", u"abc1", false, false},            // no ASCII letter first; too short
        {u"abcde", u"abcdefghijklmno1xyz", u"abcdefghijklmno1", true, true},  // the first 16 read
        {u"abcde", u"abcdefghijklmnopq1", u"abcdefghijklmnopq1", true, false},  // the digit past 16
        {u"abcde", u"a\u00e9cdefgh", u"a\u00c9cdefgh", true, false},  // beyond ASCII no case is folded
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
        EXPECT_EQ(StoreLoginNameRule(r.name), r.nameHolds);
        EXPECT_EQ(StorePasswordRule(r.password, r.repeat), r.passwordHolds);
    }
    // The telephone's own cases: its characters kept, other letters gone.
    std::u16string phone = u"+49 (30) 1234-567x";
    uint32_t digits = 0;
    // The result tells whether anything was removed. Here 'x' is one of the characters kept, and 2
    // + 2 + 4 + 3 digits make 11.
    EXPECT_FALSE(StoreTelephoneClean(phone.data(), &digits));
    EXPECT_EQ(digits, 11u);
    phone = u"0 30\\12 Ab Xx";
    // "A" and "b" go, but the spaces on both sides stay, which leaves two in a row.
    EXPECT_TRUE(StoreTelephoneClean(phone.data(), &digits));
    // The text is cleaned in place and the string object keeps its old length, so the comparison
    // reads up to the terminator.
    EXPECT_EQ(std::u16string(phone.c_str()), u"0 30\\12  Xx");
    // Thirteen on the birthday, twelve the day before; 29 February.
    EXPECT_EQ(StoreAccountAge(2013, 6, 15, 2026, 6, 15), 13u);
    EXPECT_EQ(StoreAccountAge(2013, 6, 16, 2026, 6, 15), 12u);
    // Born on 29 February: in a year without that day, 28 February is still too early and the
    // thirteenth year is full on 1 March.
    EXPECT_EQ(StoreAccountAge(2012, 2, 29, 2025, 2, 28), 12u);
    EXPECT_EQ(StoreAccountAge(2012, 2, 29, 2025, 3, 1), 13u);
    EXPECT_EQ(StoreAccountAge(2030, 1, 1, 2026, 6, 15), 0u) << "born later: no age";
    // An independent model in Python makes up further rows with its own verdicts; each row starts
    // with a tag that names the rule to be checked.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Store/store_account_model.py") + " 7 400");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    std::map<std::string, uint32_t> checked;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag, a, b;
        int verdict = -1;
        in >> tag;
        if (tag == "N") {
            in >> a >> verdict;
            EXPECT_EQ(StoreLoginNameRule(FromUnits(a).c_str()), verdict == 1) << line;
        } else if (tag == "P") {
            in >> a >> b >> verdict;
            EXPECT_EQ(StorePasswordRule(FromUnits(a).c_str(), FromUnits(b).c_str()), verdict == 1) << line;
        } else if (tag == "T") {
            // Preset to a count no text can have, so the function has to write it for the row to
            // pass.
            uint32_t digits = 0, removed = 0, counted = ~0u;
            in >> a >> b >> digits >> removed;
            std::u16string text = FromUnits(a);
            EXPECT_EQ(StoreTelephoneClean(text.data(), &counted), removed == 1) << line;
            EXPECT_EQ(std::u16string(text.c_str()), FromUnits(b)) << line;
            EXPECT_EQ(counted, digits) << line;
        } else if (tag == "B") {
            // Year, month and day of birth, then those of today.
            uint32_t d[6] = {};
            for (uint32_t &v : d)
                in >> v;
            in >> verdict;
            // The model says whether the person is at least thirteen, so the age is compared with
            // the limit and not with a number.
            EXPECT_EQ(StoreAccountAge(d[0], d[1], d[2], d[3], d[4], d[5]) > 12, verdict == 1) << line;
        }
        ++checked[tag];
    }
    // Without these counts a model that printed little or nothing would let the loop pass with
    // nothing compared.
    EXPECT_EQ(checked["N"], 400u);
    EXPECT_EQ(checked["T"], 400u);
    EXPECT_GT(checked["B"], 300u);
}

TEST_F(StoreCheckoutTest, TheLinkPageTellsTheChoiceEnablesItsFieldsAndFillsTheLoginRecord) {
    Open(StoreLinkExistingProc);
    const HFrame name = Child(page, 3), password = Child(page, 4);
    // Message 70 is sent to press a button or check box as the player would, with the page's
    // reaction and report following.
    FrSendMsg(Child(page, 2), 70, 0, nullptr);  // "new account"
    Settle();
    EXPECT_EQ(Heard(7), std::vector<uintptr_t>{0});
    EXPECT_FALSE(FrIsEnabled(name));
    EXPECT_FALSE(FrIsEnabled(password));

    FrSendMsg(Child(page, 1), 70, 0, nullptr);  // "existing account"
    Settle();
    // Taken whole and not by one code, because the order matters here: the choice is reported
    // first, the completeness after it.
    const std::vector<CtlHeard> heard = Take();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0].code, 7u);
    EXPECT_EQ(heard[0].data, 1u);
    EXPECT_EQ(heard.back().code, 6u) << "then the completeness";
    EXPECT_EQ(heard.back().data, 0u);
    // The focus is on the edit inside the labelled field, so the field has to be its ancestor and
    // not the focused frame itself.
    EXPECT_TRUE(FrIsAncestor(name, FrGetFocus())) << "the name takes the keyboard";
    Type(name, std::u16string(40, u'n'));
    Type(password, std::u16string(20, u'p'));
    EXPECT_EQ(Heard(6).back(), 1u) << "both filled";

    StoreLoginRecord r{};
    // Messages are shared by the pages but mean what each page makes of them: here the refresh
    // message fills a login record, while the checkout page asks for prices on it.
    FrSendMsg(page, kStoreChildRefresh, 0, &r);
    EXPECT_EQ(std::u16string(r.name), std::u16string(35, u'n')) << "no more than the record holds";
    EXPECT_EQ(std::u16string(r.password), std::u16string(15, u'p'));
    // On this page the fill message with no record empties the password and keeps the name.
    FrSendMsg(page, kStoreChildFill, 0, nullptr);
    EXPECT_EQ(Text(password), u"") << "the password emptied";
    // The edit itself stopped at 35 of the 40 characters typed, so the field and the record agree.
    EXPECT_EQ(Text(name), std::u16string(35, u'n'));

    // Shown again with "new" checked: the fields rest, and nobody is told.
    FrSendMsg(Child(page, 2), 70, 0, nullptr);
    Settle();
    Take();
    // Message 71 sets the check marks directly, unlike the press by 70, so the page has to work
    // out its fields when it is told that it is shown.
    FrSendMsg(Child(page, 1), 71, 1, nullptr);
    FrSendMsg(Child(page, 2), 71, 0, nullptr);
    Settle();
    Take();
    FrSendMsg(page, STORE_MSG_LINK_SHOWN, 0, nullptr);
    EXPECT_TRUE(FrIsEnabled(name)) << "\"existing\" checked";
    for (const CtlHeard &h : Take())
        EXPECT_NE(h.code, 7u);
}

TEST_F(StoreCheckoutTest, TheLoginPageShowsEachRuleAndFillsTheRecordsLoginFields) {
    Open(StoreCreateLoginProc);
    // Reads the picture beside each of the three rules: cell 1 for a rule that holds, 3 for one
    // that is broken. The preset -2 would show if an image list gave no answer.
    const auto cells = [this] {
        std::vector<int32_t> out;
        for (uint32_t id : {11u, 12u, 13u}) {
            int32_t cell = -2;
            CtlImageListGetImage(FrGetChild(Child(page, id), 0), nullptr, &cell);
            out.push_back(cell);
        }
        return out;
    };
    EXPECT_EQ(cells(), (std::vector<int32_t>{3, 3, 3})) << "every rule broken at first";
    Take();
    Type(Child(page, 2), u"abcde");
    EXPECT_EQ(cells(), (std::vector<int32_t>{1, 3, 3}));
    Type(Child(page, 3), u"Secret12");
    // The repetition differs from the password in ASCII case alone, which the rule accepts.
    Type(Child(page, 4), u"sECRET12");
    Type(Child(page, 5), u"ab");
    Type(Child(page, 6), u"x");
    EXPECT_EQ(cells(), (std::vector<int32_t>{1, 1, 3})) << "text A needs three characters";
    EXPECT_EQ(Heard(6).back(), 0u);
    Type(Child(page, 5), u"abc");
    EXPECT_EQ(cells(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(Heard(6).back(), 1u);

    FrEnable(page, 0);
    // A text set while the page rests, reported as the edit reports it.
    CtlEditSetText(Child(page, 2), u"1bad");
    // Setting the text is not typing, so the edit's change report is sent by hand. The page is
    // disabled at this point and must stay quiet.
    FrNotifyParent(Child(page, 2), 6, 0, nullptr);
    Settle();
    EXPECT_EQ(Heard(6), std::vector<uintptr_t>{}) << "a disabled page tells nothing";
    FrEnable(page, 1);
    Settle();
    // Enabling the page makes it check its fields again, so the change made meanwhile shows up at
    // once: a name that starts with a digit breaks the first rule.
    EXPECT_EQ(cells(), (std::vector<int32_t>{3, 1, 1}));
    EXPECT_EQ(Heard(6).back(), 0u);

    FrSendMsg(Child(page, 1), 70, 0, nullptr);  // the check button
    // make_unique sets the record to zero, so a first name that is still empty shows that this
    // page left the field alone.
    auto record = std::make_unique<StoreAccountRecord>();
    FrSendMsg(page, kStoreChildFill, 0, record.get());
    EXPECT_EQ(std::u16string(record->loginName), u"1bad");
    EXPECT_EQ(std::u16string(record->password), u"Secret12");
    EXPECT_EQ(std::u16string(record->loginTextA), u"abc");
    EXPECT_EQ(std::u16string(record->loginTextB), u"x");
    EXPECT_EQ(record->loginOption, 1u);
    EXPECT_EQ(record->firstName[0], 0) << "the personal data are the other page's";
}

TEST_F(StoreCheckoutTest, TheNewAccountPageChecksItsFiveRulesAndFillsItsFields) {
    // Must come before Open, since the page builds its list of years from this date.
    StoreAccountSetDateForTest(2026, 6, 15);
    Open(StoreCreateNewProc);
    const auto cells = [this] {
        std::vector<int32_t> out;
        // The five rules in the order of their pictures: names, birthday, address, telephone and
        // e-mail.
        for (uint32_t id = 23; id <= 27; ++id) {
            int32_t cell = -2;
            CtlImageListGetImage(FrGetChild(Child(page, id), 0), nullptr, &cell);
            out.push_back(cell);
        }
        return out;
    };
    EXPECT_EQ(cells(), (std::vector<int32_t>{3, 3, 3, 3, 3}));
    const HFrame year = Child(page, 4);
    // 2026 less 13 is 2013, which gives 114 items, the youngest year last.
    ASSERT_EQ(Count(year), 2013u - 1900 + 1) << "1900 to this year less 13";
    Type(Child(page, 8), u"Ann");
    Type(Child(page, 9), u"Lee");
    // Month and day items count from 0, so item 5 is June and item 14 the 15th, while the record
    // below counts from 1.
    Choose(Child(page, 2), 5);                  // June
    Choose(Child(page, 3), 14);                 // the 15th
    Choose(year, Count(year) - 1);              // 2013: thirteen today
    EXPECT_EQ(cells(), (std::vector<int32_t>{1, 1, 3, 3, 3}));
    Choose(Child(page, 3), 15);                 // the 16th: twelve still
    EXPECT_EQ(cells()[1], 3);
    Choose(Child(page, 3), 14);

    // The page cleans the text and puts it back into the edit. Eight digits are left, which is too
    // few; the eleven of the next number are enough.
    Type(Child(page, 15), u"12ab345678");
    EXPECT_EQ(Text(Child(page, 15)), u"12345678") << "the letters go, written back";
    EXPECT_EQ(cells()[3], 3) << "eight digits";
    Type(Child(page, 15), u"+49 (30) 1234-567x");
    EXPECT_EQ(Text(Child(page, 15)), u"+49 (30) 1234-567x");
    EXPECT_EQ(cells()[3], 1);
    Type(Child(page, 16), u"Ann@Example.org");
    EXPECT_EQ(cells()[4], 1);

    Type(Child(page, 10), u"1 Main St");
    Type(Child(page, 12), u"Springfield");
    Type(Child(page, 13), u"12345");
    EXPECT_EQ(cells()[2], 3) << "no country yet";
    const HFrame countries = Child(page, 1), states = Child(page, 5);
    Choose(countries, uint32_t(ItemOf(countries, u"US")));
    EXPECT_TRUE(FrIsVisible(states));
    Choose(states, uint32_t(ItemOf(states, u"Ot")));
    EXPECT_TRUE(FrIsVisible(Child(page, 14)));
    EXPECT_EQ(cells()[2], 3) << "the region must be filled";
    // Clears the earlier reports, so the 1 expected below comes from the region, the last field
    // missing.
    Take();
    Type(Child(page, 14), u"Guam");
    EXPECT_EQ(cells(), (std::vector<int32_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(Heard(6).back(), 1u);

    FrSendMsg(Child(page, 6), 70, 0, nullptr);
    auto r = std::make_unique<StoreAccountRecord>();
    FrSendMsg(page, kStoreChildFill, 0, r.get());
    EXPECT_EQ((std::vector<uint32_t>{r->birthYear, r->birthMonth, r->birthDay, r->option}),
              (std::vector<uint32_t>{2013, 6, 15, 1}));
    EXPECT_EQ(std::u16string(r->firstName), u"Ann");
    EXPECT_EQ(std::u16string(r->lastName), u"Lee");
    EXPECT_EQ(std::u16string(r->street1), u"1 Main St");
    EXPECT_EQ(std::u16string(r->city), u"Springfield");
    EXPECT_EQ(std::u16string(r->state), u"Ot");
    EXPECT_EQ(std::u16string(r->region), u"Guam");
    EXPECT_EQ(std::u16string(r->country), u"US");
    EXPECT_EQ(std::u16string(r->postal), u"12345");
    EXPECT_EQ(std::u16string(r->telephone), u"+49 (30) 1234-567x");
    EXPECT_EQ(std::u16string(r->email), u"Ann@Example.org");
    EXPECT_EQ(r->loginName[0], 0) << "the login is the other page's";

    // Another country: the state and region go, the record says "Ot".
    Choose(countries, uint32_t(ItemOf(countries, u"DE")));
    EXPECT_FALSE(FrIsVisible(states));
    EXPECT_FALSE(FrIsVisible(Child(page, 14)));
    // The record is used again and still holds "Guam", so the empty region shows that the page
    // overwrites it and doesn't just skip a hidden field.
    FrSendMsg(page, kStoreChildFill, 0, r.get());
    EXPECT_EQ(std::u16string(r->region), u"");
    EXPECT_EQ(std::u16string(r->country), u"DE");
}

}  // namespace
