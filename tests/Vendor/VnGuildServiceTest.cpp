// The guild services page opened in the vendor window by the loopback game
// server's page message 0xc9 {kind, offered, owned}: the rows listed, owned
// services tagged and refused, the buy button's tips by the carried gold,
// the purchase as the server decodes message 58, its completion announced
// in the chat, its refusal, and the detail that gives way on a short page.
#include <string>
#include <vector>

#include "Client/Comm/CommCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "VnTestSupport.h"
#include "Vendor/VnGuildApi.h"

namespace {

// Sent in record 0xc5 ahead of each page message; no test reads it back.
constexpr uint32_t kServiceVendor = 0x77;

class VnGuildServiceTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        // A fatal assertion returns just from the function it stands in, so the base's failure has
        // to be checked here before its host is used.
        if (HasFatalFailure())
            return;
        Own();
        opener.host = host;
        VnOpener::current = &opener;
        listener = FrCreate(host, 0, 60, ListenerProc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_NPC_DIALOG);
        FrRegisterMsg(listener, UI_MSG_CHAT_TEXT);
        chat() = &lines;
    }
    // The chat pointer is cleared before the base tears down, so a chat line arriving during the
    // teardown is not written to the fixture's list.
    void TearDown() override {
        chat() = nullptr;
        VnOpener::current = nullptr;
        VnFixture::TearDown();
    }
    // A frame procedure is a plain function with no fixture at hand, so the running test's list is
    // reached through this static. It returns a reference to the pointer, which lets SetUp and
    // TearDown assign to it.
    static std::vector<std::pair<uint32_t, std::u16string>> *&chat() {
        static std::vector<std::pair<uint32_t, std::u16string>> *current = nullptr;
        return current;
    }
    // Notes chat lines and then passes every message on, chat lines included, to the opener's
    // procedure, which the vendor window's opening still needs.
    static uintptr_t ListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == UI_MSG_CHAT_TEXT && chat()) {
            const ChCliChatTextMsg *line = UiArg<UI_MSG_CHAT_TEXT>(value);
            chat()->push_back({line->channel, line->text});
        }
        return VnOpener::Proc(msg, value, out);
    }

    // Both masks hold service n at bit n: 1u << 3 | 1u << 12 offers services 3 and 12. The vendor
    // record goes first, and two frames run before the page is looked up.
    void Open(uint32_t offered, uint32_t owned) {
        Serve(GamePeerRecord(0xc5).U32(kServiceVendor));
        Serve(GamePeerRecord(0xc9).U32(kVnPageGuildAddService).U32(offered).U32(owned));
        Frame();
        Frame();
        ASSERT_NE(Page(), 0) << "kind 5 has a page";
    }
    HFrame Page() const { return FrGetChild(FrGetChild(opener.window, 0), 0); }
    HFrame Child(uint32_t id) const { return FrGetChild(Page(), id); }
    HFrame List() const { return CtlViewGetContent(Child(kVnServiceList)); }
    HFrame Buy() const { return Child(kVnServiceBtnBuy); }
    // Walks the list from its first row, each step relative to the id found last, until the row
    // comes back as 0. The ids are the service numbers, in the order shown.
    std::vector<uint32_t> Rows() const {
        std::vector<uint32_t> out;
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(List(), kCtlRowFirst, 0, &row, &id);
        while (row) {
            out.push_back(id);
            CtlFrameListGetRowRelative(List(), kCtlRowNext, id, &row, &id);
        }
        return out;
    }
    // Selects a service as a player would, by a click in the middle of its row, and then checks
    // that the detail shows it. The row must be laid out with some width, or the click would have
    // no place to land.
    void Choose(uint32_t service) {
        float r[4] = {};
        CtlFrameListGetRowRect(List(), service, r);
        ASSERT_GT(r[2], r[0]) << "row " << service << " laid out";
        ClickAt((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
        Frame();
        Frame();
        ASSERT_EQ(VnGuildServiceEntryGet(Child(kVnServiceDetail)), service);
    }
    // The buy button's tip text, empty without one.
    std::u16string Tip() const {
        if (!FrHasTip(Buy()))
            return u"";
        // Read from the frame's own record, as the test needs the text without hovering over the
        // button. A tip without a procedure counts as no text.
        const auto *tip = static_cast<const FrTipRecord *>(FrLookup(Buy())->toolTip);
        return tip->proc ? static_cast<const char16_t *>(tip->data) : u"";
    }
    static std::u16string Name(uint32_t service) { return TextEncodeId(VnGuildServiceNameText(service)); }
    // Text 983 takes the service's name as parameter 10 and the missing gold as 11. The temporary
    // name lives until the whole expression ends, so its pointer holds during the call.
    static std::u16string Tip983(uint32_t service, uint32_t missing) {
        return TextEncodeIdParams(983, {{10, Name(service).c_str()}, {11, ItCliFormatMoney(missing, 1)}});
    }
    // The purchases sent: {price, service, extra words}.
    std::vector<std::vector<uint32_t>> Purchases() {
        std::vector<std::vector<uint32_t>> out;
        // Word 0, the message code, is dropped. As with Sent elsewhere in these tests, a second
        // call is expected to give just what was sent since.
        for (const std::vector<uint32_t> &w : Sent(58))
            out.push_back({w[1], w[2], w[3]});
        return out;
    }

    VnOpener opener;
    HFrame listener = 0;
    std::vector<std::pair<uint32_t, std::u16string>> lines;
};

TEST(VnGuildServiceTable, TextsCellsAndPrices) {
    struct Case {
        uint32_t service, name, desc, cell, price;
    };
    // Among these cases services 1 to 11 follow a pattern: name 986 + 2 * (n - 1), description one
    // after it, cell n - 1, so 5 gives 994, 995 and 4. Services 12 to 14 have texts from 79112 on,
    // and their cells are 13, 11 and 12, not in order. Numbers outside 1 to 14 share one fallback
    // text and cell 14, at price 0.
    for (const Case &c : std::vector<Case>{{1, 986, 987, 0, 10000},
                                           {5, 994, 995, 4, 100000},
                                           {11, 1006, 1007, 10, 10000},
                                           {12, 79112, 79113, 13, 10000},
                                           {13, 79114, 79115, 11, 10000},
                                           {14, 79116, 79117, 12, 10000},
                                           {0, 100298, 100298, 14, 0},
                                           {15, 100298, 100298, 14, 0},
                                           {31, 100298, 100298, 14, 0}}) {
        EXPECT_EQ(VnGuildServiceNameText(c.service), c.name) << c.service;
        EXPECT_EQ(VnGuildServiceDescText(c.service), c.desc) << c.service;
        EXPECT_EQ(VnGuildServiceIconCell(c.service), c.cell) << c.service;
        EXPECT_EQ(VnGuildServicePrice(c.service), c.price) << c.service;
    }
}

// Bits 0 and 20 are server bits that name no service: no row, no assertion.
TEST_F(VnGuildServiceTest, OfferedServicesAreListedInOrderAndStrayBitsIgnored) {
    // The owned mask holds stray bits alone, so no listed service counts as owned.
    Open(1u << 12 | 1u << 5 | 1u << 1 | 1u << 0 | 1u << 20, 1u << 20 | 1u);
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 5, 12}));
    // The list selects its first row, and the gold carried is none.
    EXPECT_EQ(VnGuildServiceEntryGet(Child(kVnServiceDetail)), 1u);
    EXPECT_FALSE(FrIsEnabled(Buy()));
    // No gold was set, so the whole price of service 1 is missing: 10000 - 0.
    EXPECT_EQ(Tip(), Tip983(1, 10000));
}

TEST_F(VnGuildServiceTest, OwnedServicesShowTheTagAndCannotBeBought) {
    // More than any price these tests use, so that ownership alone can disable the button.
    SetGold(1000000);
    Open(1u << 1 | 1u << 5, 1u << 5);
    // Each row is a child of the list under its service number.
    const HFrame owned = FrGetChild(List(), 5), free = FrGetChild(List(), 1);
    EXPECT_TRUE(FrIsVisible(FrGetChild(owned, kVnServiceEntryOwned)));
    EXPECT_FALSE(FrIsVisible(FrGetChild(owned, kVnServiceEntryPrice)));
    EXPECT_FALSE(FrIsVisible(FrGetChild(free, kVnServiceEntryOwned)));
    EXPECT_TRUE(FrIsVisible(FrGetChild(free, kVnServiceEntryPrice)));
    Choose(5);
    EXPECT_FALSE(FrIsEnabled(Buy()));
    EXPECT_EQ(Tip(), std::u16string(TextEncodeIdParams(984, {{10, Name(5).c_str()}})));
    EXPECT_TRUE(FrIsVisible(FrGetChild(Child(kVnServiceDetail), kVnServiceEntryOwned))) << "the detail follows";
    // A click on the disabled button must not reach the server.
    Click(Buy());
    EXPECT_TRUE(Purchases().empty());
    Choose(1);
    EXPECT_TRUE(FrIsEnabled(Buy()));
    EXPECT_EQ(Tip(), u"");
    EXPECT_FALSE(FrIsVisible(FrGetChild(Child(kVnServiceDetail), kVnServiceEntryOwned)));
}

TEST_F(VnGuildServiceTest, MissingGoldIsToldAndAGoldChangeEnablesTheButton) {
    // Service 2 costs 100000 and 99901 is carried, which leaves the 99 the tip must name.
    SetGold(100000 - 99);
    Open(1u << 2, 0);
    Choose(2);
    EXPECT_FALSE(FrIsEnabled(Buy()));
    EXPECT_EQ(Tip(), Tip983(2, 99));
    // The row is not chosen again: the gold change by itself has to refresh the button and its
    // tip.
    SetGold(100000);
    Frame();
    EXPECT_TRUE(FrIsEnabled(Buy()));
    EXPECT_EQ(Tip(), u"");
}

TEST_F(VnGuildServiceTest, APurchaseIsSentAndItsCompletionMarksItOwnedAndPostsToTheChat) {
    SetGold(50000);
    Open(1u << 3 | 1u << 12, 0);
    Choose(3);
    Click(Buy());
    EXPECT_EQ(Purchases(), (std::vector<std::vector<uint32_t>>{{50000, 3, 0}}));
    EXPECT_FALSE(FrIsEnabled(Buy())) << "pending";
    // The call above already took the first purchase, so an empty list here means the second click
    // sent nothing.
    Click(Buy());
    EXPECT_TRUE(Purchases().empty());
    // A completion carries the page kind it answers. One for another kind must leave the pending
    // purchase alone, which the matching completion below then shows.
    Serve(GamePeerRecord(0xcd).U32(kVnPageSell));
    Frame();
    EXPECT_TRUE(lines.empty()) << "another page's completion";
    Serve(GamePeerRecord(0xcd).U32(kVnPageGuildAddService));
    Frame();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kCommChannelNotice);
    EXPECT_EQ(lines[0].second, std::u16string(TextEncodeIdParams(1834, {{10, Name(3).c_str()}})));
    EXPECT_TRUE(FrIsVisible(FrGetChild(FrGetChild(List(), 3), kVnServiceEntryOwned)));
    EXPECT_TRUE(FrIsVisible(FrGetChild(Child(kVnServiceDetail), kVnServiceEntryOwned)));
    EXPECT_FALSE(FrIsEnabled(Buy()));
    // The gold still stands at 50000, enough for the price, so the tip has to be the one for an
    // owned service and not the one for missing gold.
    EXPECT_EQ(Tip(), std::u16string(TextEncodeIdParams(984, {{10, Name(3).c_str()}})));
    EXPECT_NE(opener.window, 0) << "the page stays";
    // The first completion used up the pending purchase, so a repeated one must not post a second
    // line.
    Serve(GamePeerRecord(0xcd).U32(kVnPageGuildAddService));
    Frame();
    EXPECT_EQ(lines.size(), 1u) << "nothing pending";
}

TEST_F(VnGuildServiceTest, ARefusalShowsOneDialogAndFreesTheButton) {
    SetGold(50000);
    Open(1u << 3, 0);
    Choose(3);
    Click(Buy());
    ASSERT_EQ(Purchases().size(), 1u);
    Serve(GamePeerRecord(0xc7).U32(kVnPageGuildAddService).U32(5));
    Frame();
    EXPECT_NE(Child(kVnServiceDialog), 0);
    // The refused service is neither owned nor too dear, so with nothing pending it can be bought
    // again.
    EXPECT_TRUE(FrIsEnabled(Buy()));
    EXPECT_TRUE(lines.empty());
}

TEST_F(VnGuildServiceTest, AShortPageHidesTheDetailNotTheList) {
    Open(1u << 1 | 1u << 2, 0);
    Choose(1);
    EXPECT_TRUE(FrIsShown(Child(kVnServiceDetail)));
    // Just the size changes; the window keeps its corner, and two frames run before the layout is
    // read.
    const FrSize shortSize{420, 260};
    FrSetRect(opener.window, &VnOpener::kWindowAt, &shortSize);
    Frame();
    Frame();
    EXPECT_FALSE(FrIsShown(Child(kVnServiceDetail)));
    EXPECT_TRUE(FrIsShown(Child(kVnServiceList)));
    float r[4] = {};
    // Being shown is not enough for the list: a row with real width proves it kept its space.
    CtlFrameListGetRowRect(List(), 2, r);
    EXPECT_GT(r[2], r[0]) << "the rows still stand";
    // Back at full size the detail must return, so hiding it is a matter of the current height and
    // not a lasting state.
    FrSetRect(opener.window, &VnOpener::kWindowAt, &VnOpener::kWindowSize);
    Frame();
    Frame();
    EXPECT_TRUE(FrIsShown(Child(kVnServiceDetail)));
}

}  // namespace
