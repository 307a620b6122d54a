// The item unlock page on the loopback game server's messages: the page
// (0xc4 kind 15), the offer (0x84, 0x85), the own professions (0xb8),
// reward points (0xea, 0xef), the owned replacement (0xcf), completions
// (0xcd) and refusals (0xc7); the type answers (65) and the unlock (83)
// read as the server decodes them. Items are upgrade components of the
// test's own with their code words.
#include <string>
#include <vector>

#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "VnTestSupport.h"

namespace {

// Where the opener puts the window.
constexpr FrPoint kItemWindowAt{100, 80};

class VnUnlockItemTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        UiSharedSetQueriesForTest(&kNoFeatures);
        Own();
        Serve(GamePeerRecord(0xb8).U32(10).U32(4).U32(0).U32(0));
        opener.host = host;
        VnOpener::current = &opener;
        listener = FrCreate(host, 0, 60, VnOpener::Proc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_NPC_DIALOG);
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        VnSetItemKindText(nullptr);
        UiSharedSetQueriesForTest(nullptr);
        freeUnlocks = 0;
        VnFixture::TearDown();
    }
    // Free upgrade unlocks (feature kind 4) for the summary.
    static inline uint32_t freeUnlocks = 0;
    static uint32_t NoFeature(int32_t id) { return id == 45 ? freeUnlocks : 0; }
    static constexpr UiSharedQueries kNoFeatures = {NoFeature, nullptr, nullptr};
    // An item of a type with its profession, point modifier and unlock cost.
    static void Item(uint32_t id, uint32_t type, uint32_t profession, uint32_t points, uint32_t cost) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, 0, 10}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        const uint32_t codes[3] = {(587u << 20) | (profession << 8), (603u << 20) | (points << 8), (614u << 20) | cost};
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), codes, 3);
    }
    static void RewardPoints(uint32_t points) {
        GamePeerRecord r(0xea);
        for (uint32_t k = 0; k < 15; ++k)
            r.U32(k == 11 ? points : 1);
        Serve(r);
    }
    void OpenPage() {
        Serve(GamePeerRecord(0xc5).U32(0x99));
        Serve(GamePeerRecord(0xc4).U32(kVnPageUnlockItem).U32(0));
        Frame();
        Frame();
        ASSERT_NE(Page(), 0);
    }
    void Offer(const std::vector<uint32_t> &items) {
        Serve(GamePeerRecord(0x84).Array4(items, 16));
        Serve(GamePeerRecord(0x85).U32(kVnPageUnlockItem));
        Frame();
        Frame();
    }
    HFrame Page() const { return FrGetChild(FrGetChild(opener.window, 0), 0); }
    HFrame Child(uint32_t id) const { return FrGetChild(Page(), id); }
    HFrame Groups() const { return CtlViewGetContent(Child(kVnUnlockItemGroups)); }
    HFrame Group(uint32_t row) const { return FrGetChild(Groups(), int32_t(row)); }
    HFrame GroupList(uint32_t row) const { return FrGetChild(Group(row), kVnUnlockItemGroupList); }
    std::vector<uint32_t> Rows(HFrame list) const {
        std::vector<uint32_t> out;
        for (HFrame r = FrGetRelative(list, kFrRelSiblingFirst, 0); r; r = FrGetRelative(list, kFrRelSiblingNext, r))
            out.push_back(uint32_t(FrGetChildId(r)));
        return out;
    }
    void ClickItem(uint32_t row, uint32_t item) {
        float r[4] = {};
        CtlFrameListGetRowRect(GroupList(row), item, r);
        ASSERT_GT(r[2], r[0]) << "row of item " << item << " laid out";
        ClickAt((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
        Frame();
    }
    uint32_t Selected(uint32_t row) const {
        uint32_t item = 0;
        FrSendMsg(Group(row), kVnUnlockItemGroupMsgSelected, 0, &item);
        return item;
    }
    bool UnlockOn() const { return FrIsEnabled(Child(kVnUnlockItemBtnUnlock)) != 0; }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> out;
        CtlTextGetRawText(text, &out);
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    static std::vector<uint32_t> Unlock(uint32_t item) {
        GamePeerRecord r(83);
        r.U32(kVnPageUnlockItem).U32(0).Array4({}, 16).U32(0).Bytes(std::vector<uint8_t>(16, 0)).U32(0);
        r.Array4({item}, 16).U32(1);
        std::vector<uint8_t> q(16, 0);
        q[0] = 1;
        r.Bytes(q);
        std::vector<uint32_t> words(r.bytes.size() / 4);
        std::memcpy(words.data(), r.bytes.data(), r.bytes.size());
        return words;
    }

    VnOpener opener;
    HFrame listener = 0;
};

TEST_F(VnUnlockItemTest, TypesGroupsPricesAndTheUnlock) {
    Item(303, 8, 0, 2, 1000);  // a point item: the headerless group, first
    Item(300, 8, 4, 0, 500);
    Item(301, 8, 0, 0, 500);
    Item(302, 8, 2, 0, 0);  // owned
    Item(306, 8, 11, 0, 700);
    Item(304, 2, 4, 0, 500);  // no upgrade component
    RewardPoints(400);
    OpenPage();
    // Buttons 9..20 with their types, made from 20 down; type 0 pressed.
    std::vector<std::pair<uint32_t, uint32_t>> made;
    for (HFrame c = FrGetRelative(Page(), kFrRelSiblingFirst, 0); c; c = FrGetRelative(Page(), kFrRelSiblingNext, c))
        if (FrHasProc(c, VnUnlockItemTypeButton))
            made.push_back({uint32_t(FrGetChildId(c)), VnUnlockItemTypeButtonGet(c)});
    const std::vector<std::pair<uint32_t, uint32_t>> table = {{20, 40}, {19, 22}, {18, 12}, {17, 36},
                                                              {16, 35}, {15, 32}, {14, 26}, {13, 5},
                                                              {12, 15}, {11, 2},  {10, 27}, {9, 0}};
    EXPECT_EQ(made, table);
    EXPECT_TRUE(FrTestStyle(Child(20), kCtlBtnGroupStart));
    EXPECT_EQ(CtlMsg72Get(Child(9)), 1u);

    LogCapture log;
    Offer({303, 300, 301, 302, 306, 304, 999});
    EXPECT_NE(log.Take().find("unlock item 304 is no upgrade component"), std::string::npos);
    // Row 0 is the point items' group without a header, which the common
    // items then join; profession 11 counts as 0; the own profession's
    // section is open, another's closed.
    EXPECT_EQ(Rows(Groups()), (std::vector<uint32_t>{0, 4, 2}));
    EXPECT_EQ(FrGetChild(Group(0), kVnUnlockItemGroupHeader), 0);
    EXPECT_EQ(Rows(GroupList(0)), (std::vector<uint32_t>{303, 301, 306}));
    EXPECT_TRUE(FrIsVisible(GroupList(0)));
    EXPECT_TRUE(FrIsVisible(GroupList(4)));
    EXPECT_FALSE(FrIsVisible(GroupList(2)));
    EXPECT_NE(FrGetChild(Group(2), kVnUnlockItemGroupHeader), 0);

    // The price in points, red below it; light and unlockable once the
    // points reach it.
    const HFrame cost = Child(kVnUnlockItemCost);
    EXPECT_FALSE(FrIsVisible(cost));
    ClickItem(4, 300);
    EXPECT_EQ(Selected(4), 300u);
    EXPECT_TRUE(FrIsVisible(cost));
    EXPECT_EQ(Raw(FrGetChild(cost, 0)), std::u16string(TextEncodeIdParams(1075, {{1, 500}})));
    EXPECT_EQ(VnItemGetItem(Child(kVnUnlockItemDetail)), 300u);
    EXPECT_FALSE(UnlockOn());
    Serve(GamePeerRecord(0xef).U32(11).U32(100));
    Frame();
    EXPECT_TRUE(UnlockOn());
    // The point item words its price as kind 1; choosing it deselects the
    // other section.
    ClickItem(0, 303);
    EXPECT_EQ(Selected(4), 0u);
    EXPECT_EQ(Raw(FrGetChild(cost, 0)), std::u16string(TextEncodeIdParams(1075, {{1, 1000}})));
    EXPECT_FALSE(UnlockOn());

    ClickItem(4, 300);
    ASSERT_TRUE(UnlockOn());
    Click(Child(kVnUnlockItemBtnUnlock));
    std::vector<std::vector<uint32_t>> sent83 = Sent(83);
    EXPECT_EQ(sent83, (std::vector<std::vector<uint32_t>>{Unlock(300)}));
    EXPECT_FALSE(UnlockOn()) << "pending";
    // The server's owned version takes the old one's place and selection.
    Item(310, 8, 4, 0, 0);
    Item(311, 8, 4, 0, 450);
    Offer({300, 311, 301});
    ClickItem(4, 300);
    Serve(GamePeerRecord(0xcf).U32(300).U32(310));
    Frame();
    EXPECT_EQ(Rows(GroupList(4)), (std::vector<uint32_t>{310, 311}));
    EXPECT_EQ(Selected(4), 310u);
    EXPECT_TRUE(FrIsVisible(FrGetChild(FrGetChild(GroupList(4), 310), kVnUnlockItemTag))) << "owned";
    EXPECT_FALSE(FrIsVisible(cost)) << "nothing to pay";
    Serve(GamePeerRecord(0xcd).U32(kVnPageUnlockItem));
    Frame();
    EXPECT_FALSE(UnlockOn()) << "owned";
    ClickItem(4, 311);
    EXPECT_TRUE(UnlockOn());
    Click(Child(kVnUnlockItemBtnUnlock));
    Sent(83);
    Serve(GamePeerRecord(0xc7).U32(kVnPageUnlockItem).U32(3));
    Frame();
    EXPECT_NE(Child(kVnUnlockItemDialog), 0);
    EXPECT_TRUE(UnlockOn());
    FrDestroy(Child(kVnUnlockItemDialog));

    // Another type: the sections emptied and the type asked for.
    Click(Child(12));
    Frame();
    const std::vector<std::vector<uint32_t>> asked = Sent(65);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0][1], 0x0F000000u | 15u);
    EXPECT_TRUE(Rows(Groups()).empty());
    EXPECT_FALSE(FrIsVisible(cost));
}

TEST_F(VnUnlockItemTest, AShortPageHidesTheSummaryThenTheDetail) {
    freeUnlocks = 1;
    Item(300, 8, 4, 0, 500);
    OpenPage();
    Offer({300});
    ClickItem(4, 300);
    const HFrame summary = Child(kVnUnlockItemSummary), detail = Child(kVnUnlockItemDetail);
    auto height = [](HFrame f) {
        FrSize size{};
        FrGetRects(f, nullptr, &size, nullptr, nullptr);
        return size.h;
    };
    auto resize = [&](float h) {
        const FrSize size{420, h};
        FrSetRect(opener.window, &kItemWindowAt, &size);
        Frame();
        Frame();
    };
    resize(700);
    ASSERT_TRUE(FrIsVisible(summary));
    ASSERT_TRUE(FrIsVisible(detail));
    const float groups = height(Child(kVnUnlockItemGroups)), summaryRoom = height(summary) + 2;
    ASSERT_GT(groups, kVnUnlockItemListMinimum + summaryRoom);
    // Just short of the summary's room: the summary goes, the detail stays.
    resize(700 - (groups - kVnUnlockItemListMinimum) - 1);
    EXPECT_FALSE(FrIsVisible(summary));
    EXPECT_TRUE(FrIsVisible(detail));
    EXPECT_GE(height(Child(kVnUnlockItemGroups)), kVnUnlockItemListMinimum);
    // Short of the detail's room as well: both go.
    resize(700 - (groups - kVnUnlockItemListMinimum) - summaryRoom - height(detail) - 8 - 1);
    EXPECT_FALSE(FrIsVisible(summary));
    EXPECT_FALSE(FrIsVisible(detail));
}

TEST_F(VnUnlockItemTest, TypeCellsAndTips) {
    const uint32_t types[12] = {0, 27, 2, 15, 5, 26, 32, 35, 36, 40, 12, 22};
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(VnUnlockItemTypeCell(types[i], 0), 2 * i) << types[i];
        EXPECT_EQ(VnUnlockItemTypeCell(types[i], 1), 2 * i + 1) << types[i];
    }
    EXPECT_ASSERTS(VnUnlockItemTypeCell(3, 0));

    auto tip = [](uint32_t type) {
        TextWords w;
        return VnUnlockItemTypeTip(&w, type) ? std::u16string(w.data, w.count - 1) : std::u16string();
    };
    auto part = [](uint32_t title) { return std::u16string(TextEncodeIdParams(54505, {{10, TextEncodeId(title)}})); };
    auto pair = [&](uint32_t a, uint32_t b) {
        const std::u16string x = part(a), y = part(b);
        return std::u16string(TextEncodeIdParams(54506, {{10, x.c_str()}, {11, y.c_str()}}));
    };
    EXPECT_EQ(tip(40), part(39906));
    EXPECT_EQ(tip(12), pair(39659, 39661));
    EXPECT_EQ(tip(27), u"") << "no kind names yet";
    // The kind names: A with flag 0x10000, B with 0x100000; swapped for type
    // 0, and a missing one leaves the other alone.
    VnSetItemKindText([](uint32_t type, uint32_t flags) -> uint32_t {
        if (type == 5)
            return flags == 0x10000 ? 100298 : 501;
        return flags == 0x10000 ? 400 + type : 600 + type;
    });
    EXPECT_EQ(tip(27), pair(427, 627));
    EXPECT_EQ(tip(0), pair(600, 400));
    EXPECT_EQ(tip(5), part(501));
    VnSetItemKindText(nullptr);
}

TEST_F(VnUnlockItemTest, PointKindsOfTheModifier) {
    // 0 without a modifier; 1 for the listed ones; any other value, another
    // item type or an unknown item shows no cost.
    for (uint32_t m = 0; m < 46; ++m) {
        Item(400 + m, 8, 0, m, 10);
        const bool one = m == 2 || m == 5 || m == 12 || m == 15 || m == 22 || m == 24 || m == 26 || m == 27 ||
                         m == 32 || (m >= 35 && m <= 41);
        EXPECT_EQ(VnUnlockItemPointKind(400 + m), m == 0 ? 0u : one ? 1u : 4u) << m;
    }
    Item(450, 2, 0, 2, 10);
    EXPECT_EQ(VnUnlockItemPointKind(450), 4u);
    EXPECT_EQ(VnUnlockItemPointKind(451), 4u);
}

}  // namespace
