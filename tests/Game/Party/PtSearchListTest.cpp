// The party search's parties page over the party client fed with the
// server's search messages: the groups by category in display order, the
// row order by requests and sort key, the captions with hidden counts, the
// region filter and its preference, listings refiled on a category change
// or refused for an unknown category, the collapse preference, the one
// selection across groups; and the listing row's size texts and icons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Chat/CtFilterInt.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Party/PyCliInt.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "Game/Party/PtSearchApi.h"
#include "GamePeerBoundary.h"
#include "GamePeerCodec.h"
#include "GamePeerPartyTable.h"
#include "Const/ConstTestRows.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GmViewInt.h"
#include "Net/gc/GcApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace {

constexpr uint32_t kPsOwnListing = 9, kPsHomeRegion = 1, kPsOtherRegion = 3;

struct PsHeard {
    uint32_t code;
    uintptr_t data;
};
std::vector<PsHeard> g_psHeard;
uintptr_t PsHostProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value))
            g_psHeard.push_back({n->code, n->data});
    return FrDefProc(msg, value, out);
}

struct PsListing {
    uint32_t id, category, key, region = kPsHomeRegion, flags = 0;
    std::u16string description = u"";
    uint32_t size = 2, district = 7;
};

// The chat filter's files: a user list that censors one word.
const CtFilterHost kPsFilterHost = {
    [] { return 5000u; },
    [](char16_t *out, uint32_t) { std::copy_n(u"U", 2, out); },
    [](FileName name, CArray<uint8_t> *bytes, uint64_t *writeTime) -> uint32_t {
        if (FileIdFromName(name))
            return 0;
        static const char kFile[] = "[ChatFilter]\r\nVendral=Censor,Word\r\n";
        ArrayAppendBytes(bytes, kFile, sizeof kFile - 1);
        *writeTime = 1;
        return 1;
    }};

class PtSearchList : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        PyCliMsgRegisterChannel();
        ASSERT_NE(PyCliGetContext()->search, nullptr);
        g_psHeard.clear();
        CtFilterSetHost(&kPsFilterHost);
        GcSetRegion(0);
        MsCliGetContext()->districtLanguage = kPsHomeRegion;
        for (uint32_t c = 0; c < kPtSearchCategoryEnd; ++c)
            PrefSetFlag(PtSearchCategoryPref(c), 0);
        PrefSetFlag(kPtSearchPrefAllRegions, 0);
        host = MakeParent(PsHostProc);
    }
    void TearDown() override {
        if (host)
            FrDestroy(host);
        PtFixture::TearDown();
        CtFilterSetHost(nullptr);
    }
    static void List(const PsListing &l) {
        GamePeerRecord r(0x1df);
        r.U32(l.id).U32(l.district).U32(l.region).U32(l.size).U32(0).U32(l.category).U32(l.flags);
        r.Wstr(l.description, 32).Wstr(u"Vendral", 20).U32(1).U32(2).U32(20).U32(l.key);
        ASSERT_EQ(GamePeerDeliverRecord(GamePeerPartyLayout(false, 0x1df), r.bytes), 1);
    }
    static void Send(uint32_t code, std::initializer_list<uint32_t> words) {
        GamePeerRecord r(code);
        for (const uint32_t w : words)
            r.U32(w);
        ASSERT_EQ(GamePeerDeliverRecord(GamePeerPartyLayout(false, code), r.bytes), 1);
    }
    HFrame Page() { return Place(FrCreate(host, 0, 1, PtSearchPartyListProc, 0, nullptr), {10, 10}, {700, 500}); }
    static HFrame Group(HFrame page, uint32_t category) {
        return FrGetChild(CtlViewGetContent(FrGetChild(page, kPtSearchListView)), int32_t(category + 1));
    }
    static HFrame Rows(HFrame page, uint32_t category) {
        return FrGetChild(Group(page, category), kPtSearchGroupRows);
    }
    // The listings a group shows, in list order.
    static std::vector<uint32_t> Shown(HFrame page, uint32_t category) {
        std::vector<uint32_t> out;
        const HFrame rows = Rows(page, category);
        HFrame row = 0;
        uint32_t id = 0;
        if (rows)
            CtlFrameListGetShownRowRelative(rows, kCtlRowFirst, 0, &row, &id);
        while (row) {
            out.push_back(id);
            CtlFrameListGetShownRowRelative(rows, kCtlRowNext, id, &row, &id);
        }
        return out;
    }
    static std::vector<uint32_t> ShownGroups(HFrame page) {
        std::vector<uint32_t> out;
        for (uint32_t p = 0; p < kPtSearchCategoryEnd; ++p) {
            const uint32_t c = PtSearchCategorySortOrder(p);
            if (const HFrame g = Group(page, c); g && FrIsVisible(g))
                out.push_back(c);
        }
        return out;
    }
    static std::u16string Caption(HFrame page, uint32_t category) {
        const char16_t *text = PtSearchGroupCaption(Group(page, category));
        return text ? std::u16string(text) : std::u16string();
    }
    static std::u16string Expected(uint32_t category, uint32_t shown, uint32_t total) {
        const char16_t *text = TextEncodeId(PtSearchCategoryText(category));
        return shown < total ? TextEncodeIdParams(57885, {{10, text}, {1, shown}, {2, total}})
                             : TextEncodeIdParams(57884, {{10, text}, {1, total}});
    }
    static uint32_t Selected(HFrame page) {
        uint32_t id = ~0u;
        FrSendMsg(page, kPtSearchListQuery, 0, &id);
        return id;
    }

    HFrame host = 0;
};

TEST_F(PtSearchList, GroupsInDisplayOrderRowsByRequestsThenKey) {
    // Category 1: a listing with requests both ways first, then one the own
    // party asked to join, then one that asked, then the rest by key.
    for (const PsListing &l : {PsListing{1, 1, 30}, PsListing{2, 1, 50}, PsListing{3, 1, 20}, PsListing{4, 1, 40},
                             PsListing{5, 1, 10}, PsListing{6, 0, 5}, PsListing{kPsOwnListing, 3, 1}, PsListing{8, 9, 1}})
        List(l);
    Send(0x1e0, {kPsOwnListing});
    Send(0x1dd, {2, kPsOwnListing});
    Send(0x1dd, {kPsOwnListing, 2});
    Send(0x1dd, {kPsOwnListing, 4});
    Send(0x1dd, {3, kPsOwnListing});
    const HFrame page = Page();
    ASSERT_TRUE(page);
    EXPECT_EQ(ShownGroups(page), (std::vector<uint32_t>{1, 0, 3}));
    EXPECT_EQ(Shown(page, 1), (std::vector<uint32_t>{2, 4, 3, 5, 1}));
    EXPECT_EQ(Caption(page, 1), Expected(1, 5, 5));
    // The listing of category 9 has no group anywhere.
    for (uint32_t c = 0; c < kPtSearchCategoryEnd; ++c)
        EXPECT_EQ(FrGetChild(Rows(page, c), 8), HFrame(0)) << c;
    // The first row of the first shown group is selected, unannounced.
    EXPECT_EQ(Selected(page), 2u);
    for (const PsHeard &h : g_psHeard)
        EXPECT_NE(h.code, kPtSearchNotifySelected) << h.data;

    // A request that arrives re-places its row.
    Send(0x1dd, {kPsOwnListing, 1});
    EXPECT_EQ(Shown(page, 1), (std::vector<uint32_t>{2, 1, 4, 3, 5}));
    // Its link gone, the row drops back among the others.
    Send(0x1de, {kPsOwnListing, 4});
    EXPECT_EQ(Shown(page, 1), (std::vector<uint32_t>{2, 1, 3, 5, 4}));

    // A listing whose category changed moves to its new group; the one of
    // category 9 is listed once a change brings it into range.
    Send(0x1e4, {5, 0, 0});
    EXPECT_EQ(Shown(page, 1), (std::vector<uint32_t>{2, 1, 3, 4}));
    EXPECT_EQ(Shown(page, 0), (std::vector<uint32_t>{6, 5}));
    Send(0x1e4, {8, 2, 0});
    EXPECT_EQ(Shown(page, 2), (std::vector<uint32_t>{8}));
    EXPECT_EQ(ShownGroups(page), (std::vector<uint32_t>{1, 2, 0, 3}));

    // A listing gone leaves its group; the last one takes the group along.
    Send(0x1e1, {8});
    EXPECT_EQ(ShownGroups(page), (std::vector<uint32_t>{1, 0, 3}));
    EXPECT_EQ(Caption(page, 0), Expected(0, 2, 2));
}

TEST_F(PtSearchList, RegionFilterHidesOtherRegionsUnlessAskedOrLinked) {
    GcSetRegion(2);
    for (const PsListing &l : {PsListing{1, 0, 1}, PsListing{2, 0, 2, kPsOtherRegion}, PsListing{3, 2, 1, kPsOtherRegion},
                             PsListing{4, 2, 2, kPsOtherRegion}, PsListing{kPsOwnListing, 4, 1}})
        List(l);
    Send(0x1e0, {kPsOwnListing});
    Send(0x1dd, {4, kPsOwnListing});
    const HFrame page = Page();
    ASSERT_TRUE(page);
    EXPECT_EQ(Shown(page, 0), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Caption(page, 0), Expected(0, 1, 2));
    // A listing with a request is never hidden.
    EXPECT_EQ(Shown(page, 2), (std::vector<uint32_t>{4}));
    // Its request gone, the group has nothing to show.
    Send(0x1de, {4, kPsOwnListing});
    EXPECT_EQ(ShownGroups(page), (std::vector<uint32_t>{0, 4}));
    EXPECT_EQ(Caption(page, 2), Expected(2, 0, 2));

    PrefSetFlag(kPtSearchPrefAllRegions, 1);
    FrSendMsg(page, kPtSearchListRegion, 0, nullptr);
    EXPECT_EQ(ShownGroups(page), (std::vector<uint32_t>{2, 0, 4}));
    EXPECT_EQ(Shown(page, 0), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Caption(page, 0), Expected(0, 2, 2));

    // Outside region 2 nothing is filtered.
    PrefSetFlag(kPtSearchPrefAllRegions, 0);
    GcSetRegion(1);
    FrSendMsg(page, kPtSearchListRegion, 0, nullptr);
    EXPECT_EQ(Shown(page, 2), (std::vector<uint32_t>{3, 4}));
}

TEST_F(PtSearchList, OneSelectionAcrossGroupsAndActivation) {
    for (const PsListing &l : {PsListing{1, 1, 1}, PsListing{2, 0, 1}, PsListing{3, 0, 2}})
        List(l);
    const HFrame page = Page();
    ASSERT_TRUE(page);
    ASSERT_EQ(Selected(page), 1u);
    // A press on a row of another group moves the one selection there.
    FrNotifyParent(FrGetChild(Rows(page, 0), 3), kUiRowNotifyPressed, 0, nullptr);
    EXPECT_EQ(Selected(page), 3u);
    uint32_t inFirst = 0;
    EXPECT_EQ(CtlFrameListGetSelection(Rows(page, 1), &inFirst), 0u) << "the old group lost its selection";
    ASSERT_FALSE(g_psHeard.empty());
    EXPECT_EQ(g_psHeard.back().code, kPtSearchNotifySelected);
    EXPECT_EQ(g_psHeard.back().data, 3u);
    // A double press activates it.
    g_psHeard.clear();
    FrNotifyParent(FrGetChild(Rows(page, 0), 3), kUiRowNotifyDoublePressed, 0, nullptr);
    ASSERT_EQ(g_psHeard.size(), 1u);
    EXPECT_EQ(g_psHeard[0].code, kPtSearchNotifyActivated);
    // The selected listing gone, the selection is empty and told.
    g_psHeard.clear();
    Send(0x1e1, {3});
    EXPECT_EQ(Selected(page), 0u);
    ASSERT_FALSE(g_psHeard.empty());
    EXPECT_EQ(g_psHeard.back().code, kPtSearchNotifySelected);
    EXPECT_EQ(g_psHeard.back().data, 0u);
}

TEST_F(PtSearchList, CollapsedGroupsAreRememberedInThePreferences) {
    List({1, 1, 1});
    PrefSetFlag(PtSearchCategoryPref(1), 1);
    HFrame page = Page();
    ASSERT_TRUE(page);
    EXPECT_FALSE(FrIsVisible(Rows(page, 1)));
    // Opening it clears the flag; closing sets it for the next page.
    FrNotifyParent(FrGetChild(Group(page, 1), kPtSearchGroupHeader), kFrNotifyFirstControl, 1, nullptr);
    EXPECT_TRUE(FrIsVisible(Rows(page, 1)));
    EXPECT_EQ(PrefGetFlag(40), 0u);
    FrNotifyParent(FrGetChild(Group(page, 1), kPtSearchGroupHeader), kFrNotifyFirstControl, 0, nullptr);
    EXPECT_EQ(PrefGetFlag(40), 1u);
    FrDestroy(page);
    page = Page();
    EXPECT_FALSE(FrIsVisible(Rows(page, 1)));
    const uint32_t prefs[kPtSearchCategoryEnd] = {39, 40, 41, 42, 38};
    for (uint32_t c = 0; c < kPtSearchCategoryEnd; ++c)
        EXPECT_EQ(PtSearchCategoryPref(c), prefs[c]);
}

TEST_F(PtSearchList, RowShowsDescriptionIconAndStatusByTheListing) {
    List({1, 0, 1});
    List({2, 0, 2, kPsHomeRegion, 0, u"Tolvaric"});
    List({kPsOwnListing, 4, 1});
    Send(0x1e0, {kPsOwnListing});
    const HFrame page = Page();
    ASSERT_TRUE(page);
    const HFrame bare = FrGetChild(Rows(page, 0), 1), described = FrGetChild(Rows(page, 0), 2);
    ASSERT_TRUE(bare && described);
    // No description and flag bit 0 clear: no description line.
    EXPECT_FALSE(FrIsVisible(FrGetChild(bare, kPtSearchRowDescription)));
    EXPECT_TRUE(FrIsVisible(FrGetChild(described, kPtSearchRowDescription)));
    Send(0x1e4, {1, 0, 1});
    EXPECT_TRUE(FrIsVisible(FrGetChild(bare, kPtSearchRowDescription))) << "flag bit 0 shows it";

    // The icon by the request bits, hidden without any.
    const HFrame icon = FrGetChild(bare, kPtSearchRowIcon);
    EXPECT_FALSE(FrIsVisible(icon));
    const struct {
        uint32_t code, from, to;
        int32_t cell;
    } steps[] = {{0x1dd, 1, kPsOwnListing, 0}, {0x1dd, kPsOwnListing, 1, 2}, {0x1de, kPsOwnListing, 1, -1}};
    for (const auto &step : steps) {
        Send(step.code, {step.from, step.to});
        EXPECT_EQ(FrIsVisible(icon) != 0, step.cell >= 0) << step.cell;
        int32_t cell = -1;
        CtlImageListGetImage(icon, nullptr, &cell);
        if (step.cell >= 0) {
            EXPECT_EQ(cell, step.cell);
        }
    }

    // The tip version: no icon, the status line only while a request stands.
    const uint32_t id = 2;
    const HFrame tip = FrCreate(host, kPtSearchRowTip, 5, PtSearchPartyProc, reinterpret_cast<uintptr_t>(&id), nullptr);
    ASSERT_TRUE(tip);
    EXPECT_EQ(FrGetChild(tip, kPtSearchRowIcon), HFrame(0));
    EXPECT_FALSE(FrIsVisible(FrGetChild(tip, kPtSearchRowStatus)));
    const PtSearchRequests both{kPtSearchFromBit | kPtSearchToBit, 0};
    FrSendMsg(tip, kPtSearchRowRequests, reinterpret_cast<uintptr_t>(&both), nullptr);
    EXPECT_TRUE(FrIsVisible(FrGetChild(tip, kPtSearchRowStatus)));
    FrDestroy(tip);
}

// The description passes the chat filter when its markup is shown.
TEST_F(PtSearchList, RowDescriptionPassesTheChatFilter) {
    List({1, 0, 1, kPsHomeRegion, 0, u"Vendral"});
    const HFrame page = Page();
    const HFrame line = FrGetChild(FrGetChild(Rows(page, 0), 1), kPtSearchRowDescription);
    ASSERT_TRUE(line);
    CArray<char16_t> shown{32};
    for (const char16_t c : std::u16string(u"join Vendral now"))
        ArrayPush(&shown, c);
    ArrayPush(&shown, char16_t(0));
    FrNotifyParent(line, 8, 0, &shown);
    EXPECT_EQ(std::u16string(shown.data), u"join ------- now");
}

TEST_F(PtSearchList, DescriptionLoadsTheOwnListingOrKeepsWhatWasTyped) {
    const HFrame desc = Place(FrCreate(host, 0x100, 2, PtSearchDescriptionProc, 0, nullptr), {10, 10}, {500, 30});
    ASSERT_TRUE(desc);
    const HFrame edit = FrGetChild(desc, kPtSearchDescEdit), drop = FrGetChild(desc, kPtSearchDescCategory);
    const auto text = [&] {
        char16_t buffer[kPySearchDescriptionChars] = {};
        const PtSearchDescCopy copy{kPySearchDescriptionChars, buffer};
        FrSendMsg(desc, kPtSearchDescCopy, reinterpret_cast<uintptr_t>(&copy), nullptr);
        return std::u16string(buffer);
    };
    const auto category = [&] {
        uint32_t c = ~0u;
        FrSendMsg(desc, kPtSearchDescGetCategory, 0, &c);
        return c;
    };
    EXPECT_EQ(category(), 1u) << "without a listing the first item, category 1";
    // Without a listing a reload keeps the typed text and category; a
    // clear empties the text and goes back to category 1.
    CtlEditSetText(edit, u"Tolvaric");
    FrSendMsg(drop, 81, uintptr_t(PtSearchCategoryIndex(4)), nullptr);
    FrSendMsg(desc, kPtSearchDescLoad, 0, nullptr);
    EXPECT_EQ(text(), u"Tolvaric");
    EXPECT_EQ(category(), 4u);
    FrSendMsg(desc, kPtSearchDescLoad, 1, nullptr);
    EXPECT_EQ(text(), u"");
    EXPECT_EQ(category(), 1u);
    // With a listing: its text (unless cleared) and its category.
    List({kPsOwnListing, 3, 1, kPsHomeRegion, 0, u"Vendral"});
    Send(0x1e0, {kPsOwnListing});
    FrSendMsg(desc, kPtSearchDescLoad, 0, nullptr);
    EXPECT_EQ(text(), u"Vendral");
    EXPECT_EQ(category(), 3u);
    // The window copies at most what it asks for.
    char16_t shortBuffer[4] = {1, 1, 1, 1};
    const PtSearchDescCopy shortCopy{4, shortBuffer};
    FrSendMsg(desc, kPtSearchDescCopy, reinterpret_cast<uintptr_t>(&shortCopy), nullptr);
    EXPECT_EQ(std::u16string(shortBuffer), u"Ven");
    FrSendMsg(desc, kPtSearchDescLoad, 1, nullptr);
    EXPECT_EQ(text(), u"");
    EXPECT_EQ(category(), 3u);
    EXPECT_EQ(PtSearchCategoryIndex(9), -1);
}

TEST(PtSearchRowTexts, SizeTextsByFitAndColumnAndIconsByRequests) {
    const struct {
        uint32_t own, members, size, limit, heroes, tip, text;
    } rows[] = {
        {0, 2, 3, 8, 0, 0, 52271},  // room
        {0, 5, 3, 8, 0, 0, 52272},  // exactly full
        {0, 6, 3, 8, 0, 0, 52273},  // too many
        {1, 6, 3, 8, 0, 0, 52271},  // the own listing always fits
        {1, 6, 3, 8, 2, 1, 57787},
        {0, 2, 3, 8, 1, 1, 57787},  // heroes in a tip
        {0, 2, 3, 8, 1, 0, 57788},  // heroes in a row
        {0, 5, 3, 8, 1, 1, 57789},
        {0, 5, 3, 8, 1, 0, 57790},
        {0, 7, 3, 8, 4, 1, 57791},
        {0, 7, 3, 8, 4, 0, 57792},
        {0, 0xFFFFFFFF, 3, 8, 0, 0, 52273},  // no wrap on a wild size
    };
    for (const auto &r : rows)
        EXPECT_EQ(PtSearchSizeTextId(r.own, r.members, r.size, r.limit, r.heroes, r.tip), r.text)
            << r.own << " " << r.members << " " << r.heroes << " " << r.tip;
    EXPECT_EQ(PtSearchIconCell(0), -1);
    EXPECT_EQ(PtSearchIconCell(kPtSearchFromBit), 0);
    EXPECT_EQ(PtSearchIconCell(kPtSearchToBit), 1);
    EXPECT_EQ(PtSearchIconCell(kPtSearchFromBit | kPtSearchToBit), 2);
    EXPECT_EQ(PtSearchRowColour(1, 0), kPtSearchOwnColour);
    EXPECT_EQ(PtSearchRowColour(1, 1), kPtSearchOwnSelectedColour);
    EXPECT_EQ(PtSearchRowColour(0, 1), kPtSearchSelectedColour);
}

}  // namespace

namespace {

constexpr uint32_t kPsMap = 12;

class PtSearchWin : public PtSearchList {
protected:
    void SetUp() override {
        PtSearchList::SetUp();
        if (HasFatalFailure())
            return;
        GmContextCreate();
        static constexpr PtSearchPages kPages = {nullptr, nullptr, [] { return &GmContextGet()->partySearchTab; }};
        PtSearchSetPages(&kPages);
        MissionDef row{};
        row.partySize = 4;
        row.partyLimit2 = 8;
        ConstSupplyMissionForTest(kPsMap, row);
        MsCliGetContext()->mapId = kPsMap;
        MsCliGetContext()->districtNumber = 7;
    }
    void TearDown() override {
        if (window)
            FrDestroy(window);
        window = 0;
        PtSearchList::TearDown();
        PtSearchSetPages(nullptr);
        GmContextForgetForTest();
    }
    void Open() {
        window = Place(FrCreate(host, 0, 47, PartySearchProc, 0, nullptr), {0, 0}, {900, 600});
        ASSERT_TRUE(window);
    }
    HFrame PartyPage() {
        HFrame page = 0;
        FrSendMsg(FrGetChild(window, kPtSearchTabs), 74, kPtSearchTabParties, &page);
        return page;
    }
    HFrame RowOf(uint32_t listing) {
        const PyCliSearchEntry *e = PyCliSearchGetEntry(listing);
        return e ? FrGetChild(Rows(PartyPage(), e->valueA), int32_t(listing)) : 0;
    }
    // Buttons 0..9: shown ones as their ids, a disabled one negated - 100.
    std::vector<int> Buttons() {
        std::vector<int> out;
        for (uint32_t b = 0; b <= kPtSearchBtnVote; ++b) {
            const HFrame f = FrGetChild(window, b);
            if (b != kPtSearchBtnClose && f && FrIsVisible(f))
                out.push_back(FrIsEnabled(f) ? int(b) : -100 - int(b));
        }
        return out;
    }
    std::vector<uint32_t> SentCodes() {
        std::vector<uint32_t> out;
        for (const auto &words : pyFake.sent)
            out.push_back(words.empty() ? 0 : words[0]);
        pyFake.sent.clear();
        return out;
    }
    HFrame window = 0;
};

TEST_F(PtSearchWin, ButtonsFollowTheSelectedListing) {
    for (const PsListing &l : {PsListing{1, 0, 1}, PsListing{2, 0, 2, kPsHomeRegion, 0, u"", 3},
                               PsListing{3, 0, 3}, PsListing{4, 0, 4, kPsHomeRegion, 0, u"", 2, 8},
                               PsListing{5, 0, 5}, PsListing{kPsOwnListing, 1, 1}})
        List(l);
    Send(0x1e0, {kPsOwnListing});
    Send(0x1dd, {3, kPsOwnListing});
    Send(0x1dd, {kPsOwnListing, 3});
    Send(0x1dd, {5, kPsOwnListing});
    ASSERT_NO_FATAL_FAILURE(Open());
    const int W = kPtSearchBtnWhisper, V = kPtSearchBtnVote, J = kPtSearchBtnJoin, A = kPtSearchBtnAccept,
              D = kPtSearchBtnDecline;
    const struct {
        const char *what;
        uint32_t listing;
        std::vector<int> buttons;
    } cases[] = {
        {"room: ask to join", 1, {J, W, V}},
        {"too many: ask to join disabled, not hidden", 2, {J, W, V}},
        {"requests both ways: whisper and vote only", 3, {W, V}},
        {"another district: vote disabled", 4, {J, W, -100 - V}},
        {"a request from it: accept and decline", 5, {A, D, W, V}},
        {"the own listing: whisper only, disabled for the leader", kPsOwnListing, {-100 - W}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RowOf(c.listing));
        FrNotifyParent(RowOf(c.listing), kUiRowNotifyPressed, 0, nullptr);
        std::vector<int> expected = c.buttons;
        if (c.listing == 2)
            expected = {-100 - J, W, V};
        std::sort(expected.begin(), expected.end(), [](int a, int b) {
            return (a < 0 ? -100 - a : a) < (b < 0 ? -100 - b : b);
        });
        EXPECT_EQ(Buttons(), expected);
    }
}

TEST_F(PtSearchWin, DoubleClickActsOnlyThroughAShownEnabledButton) {
    for (const PsListing &l : {PsListing{1, 0, 1}, PsListing{3, 0, 3}, PsListing{kPsOwnListing, 1, 1}})
        List(l);
    Send(0x1e0, {kPsOwnListing});
    Send(0x1dd, {3, kPsOwnListing});
    Send(0x1dd, {kPsOwnListing, 3});
    ASSERT_NO_FATAL_FAILURE(Open());
    pyFake.sent.clear();
    const struct {
        uint32_t listing;
        std::vector<uint32_t> sent;
    } cases[] = {{kPsOwnListing, {}}, {3, {}}, {1, {179}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.listing);
        FrNotifyParent(RowOf(c.listing), kUiRowNotifyPressed, 0, nullptr);
        FrNotifyParent(RowOf(c.listing), kUiRowNotifyDoublePressed, 0, nullptr);
        EXPECT_EQ(SentCodes(), c.sent);
    }
}

TEST_F(PtSearchWin, ListingTheOwnPartySendsOnlyWhatChanged) {
    List({kPsOwnListing, 3, 1, kPsHomeRegion, 0, u"Vendral"});
    Send(0x1e0, {kPsOwnListing});
    ASSERT_NO_FATAL_FAILURE(Open());
    const HFrame desc = FrGetChild(window, kPtSearchDescription), box = FrGetChild(window, kPtSearchChkListed);
    ASSERT_TRUE(FrIsVisible(desc) && FrIsVisible(box));
    pyFake.sent.clear();
    FrNotifyParent(box, kCtlNotifyChecked, 0, nullptr);
    EXPECT_EQ(SentCodes(), (std::vector<uint32_t>{})) << "unchanged";
    FrSendMsg(FrGetChild(desc, kPtSearchDescCategory), 81, uintptr_t(PtSearchCategoryIndex(0)), nullptr);
    FrNotifyParent(box, kCtlNotifyChecked, 0, nullptr);
    EXPECT_EQ(SentCodes(), (std::vector<uint32_t>{181})) << "the category alone";
    CtlEditSetText(FrGetChild(desc, kPtSearchDescEdit), u"Tolvaric");
    FrNotifyParent(box, kCtlNotifyChecked, 0, nullptr);
    EXPECT_EQ(SentCodes(), (std::vector<uint32_t>{177})) << "a new description";
    FrNotifyParent(box, kCtlNotifyUnchecked, 0, nullptr);
    EXPECT_EQ(SentCodes(), (std::vector<uint32_t>{178}));
}

TEST_F(PtSearchWin, TabIsRememberedAndAMapWithoutSearchSkipsThePartiesTab) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(GmContextGet()->partySearchTab, uint32_t(kPtSearchTabParties));
    uint32_t answer = 0;
    FrSendUiMsg(UI_MSG_PARTY_SEARCH_QUERY, 0, &answer);
    EXPECT_EQ(answer, 1u);
    FrDestroy(window);
    window = 0;
    // No tab enabled at all: the remembered one stays.
    MissionDef row{};
    row.type = 4;
    ConstSupplyMissionForTest(kPsMap, row);
    GmContextGet()->partySearchTab = kPtSearchTabHenchmen;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(GmContextGet()->partySearchTab, uint32_t(kPtSearchTabHenchmen));
    EXPECT_FALSE(FrIsVisible(FrGetChild(window, kPtSearchChkListed))) << "no leader controls without search";
}

}  // namespace

namespace {

class PtSearchHeroes : public PtSearchList {
protected:
    void SetUp() override {
        PtSearchList::SetUp();
        if (HasFatalFailure())
            return;
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
    }
    static void Pool(uint32_t hero, uint32_t primary) {
        const uint32_t values[7] = {10, primary, 2, 0, 0, 0, 0};
        HeroDataAdd(hero, values, 0, nullptr, nullptr, nullptr);
    }
    static std::vector<uint32_t> Keys(HFrame page) {
        std::vector<uint32_t> out;
        const HFrame list = CtlViewGetContent(FrGetChild(page, 0));
        HFrame row = 0;
        uint32_t id = 0;
        if (list)
            CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id);
        while (row) {
            out.push_back(PtSearchMemberInParty(row) ? id + 1000 : id);
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id);
        }
        return out;
    }
};

// Keys listed in order; an in-party row reads key + 1000.
TEST_F(PtSearchHeroes, HeroesByProfessionThenLateOnesLastMarkedWhileOut) {
    Pool(30, 3);
    Pool(31, 1);
    Pool(32, 3);
    Pool(33, 2);
    HeroActivate(32, 72, 0, 0);
    const HFrame page = Place(FrCreate(host, 0, 1, PtSearchHeroListProc, 0, nullptr), {0, 0}, {400, 300});
    ASSERT_TRUE(page);
    EXPECT_EQ(Keys(page), (std::vector<uint32_t>{31, 33, 30, 1032}));
    Pool(34, 1);
    EXPECT_EQ(Keys(page), (std::vector<uint32_t>{31, 33, 30, 1032, 34})) << "a late hero goes last";
    HeroActivate(34, 74, 0, 0);
    HeroDeactivate(72);
    EXPECT_EQ(Keys(page), (std::vector<uint32_t>{31, 33, 30, 32, 1034}));
    // The selection the window asks for.
    FrNotifyParent(FrGetChild(CtlViewGetContent(FrGetChild(page, 0)), 33), kUiRowNotifyPressed, 0, nullptr);
    uint32_t key = 0;
    FrSendMsg(page, kPtSearchPageSelection, 0, &key);
    EXPECT_EQ(key, 33u);
}

TEST(PtSearchMemberColours, FourStates) {
    EXPECT_EQ(PtSearchMemberNameColour(0, 0), 0xFFF0F0F0u);
    EXPECT_EQ(PtSearchMemberNameColour(0, 1), 0xFFA0A0A0u);
    EXPECT_EQ(PtSearchMemberNameColour(1, 0), 0xFFFFEAB8u);
    EXPECT_EQ(PtSearchMemberNameColour(1, 1), 0xFFB4B4B4u);
    EXPECT_EQ(PtSearchMemberMarkerColour(0), 0xFFA0A0A0u);
    EXPECT_EQ(PtSearchMemberMarkerColour(1), 0xFFB4B4B4u);
}

}  // namespace

namespace {

// Henchmen in the map's order, marked while in the own party; one of the
// party the map does not list is skipped.
TEST_F(PtSearchHeroes, HenchmenMarkedFromTheOwnParty) {
    for (const uint32_t agent : {40u, 41u, 42u})
        ArrayPush(&ChCliGetContext()->availableAgents, agent);
    PyCliHeroAdd(kPtParty, 41, u"Vendral", 0, 0);
    PyCliHeroAdd(kPtParty, 99, u"Tolvaric", 0, 0);
    const HFrame page = Place(FrCreate(host, 0, 1, PtSearchHenchmanListProc, 0, nullptr), {0, 0}, {400, 300});
    ASSERT_TRUE(page);
    EXPECT_EQ(Keys(page), (std::vector<uint32_t>{40, 1041, 42}));
    PyCliHeroAdd(kPtParty, 42, u"Vd", 0, 0);
    EXPECT_EQ(Keys(page), (std::vector<uint32_t>{40, 1041, 1042}));
}

}  // namespace
