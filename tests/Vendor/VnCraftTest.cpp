// The crafter's page: what may be made and what is handed over against
// vn_craft_model.py (and the constant tables' own craft limit on the same
// rows), then the page on the road a vendor takes: the loopback game
// server's offer list and page (0x84, 0xcb), refusal (0xc7) and completion
// (0xcd) reach it through the character client; rows and buttons are
// clicked through the window seam and the craft is read as the game server
// decodes it. Formulas are supplied test rows.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Const/ConstTestRows.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {

class VnCraftTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        Own();
        opener.Listen(host);
        CarriedBags(20);
    }
    void TearDown() override {
        VnOpener::current = nullptr;
        VnElementCacheDestroy();
        ConstClearTestRowsForTest();
        VnFixture::TearDown();
    }
    static void Formula(uint32_t id, uint32_t gold, uint32_t points, const std::vector<CraftMaterial> &materials) {
        ConstSupplyRecipeForTest(id, {0.0f, gold, points, uint32_t(materials.size()), materials.data()});
    }
    // An item the crafter offers: its formula, multiplier and flags.
    static void Offer(uint32_t id, uint32_t formula, uint32_t multiplier, uint32_t flags = 0) {
        MakeStack({.id = id, .flags = flags, .extraId = formula, .extraByte = multiplier});
    }
    static void Material(uint32_t id, uint32_t kind, uint32_t quantity, uint32_t flags = 0) {
        MakeCarried({.id = id, .type = 11, .kind = kind, .quantity = quantity, .flags = flags});
    }
    void ServePage(const std::vector<uint32_t> &items) {
        Serve(GamePeerRecord(0xc5).U32(kVnVendorAgent));
        Serve(GamePeerRecord(0x84).Array4(items, 16));
        Serve(GamePeerRecord(0xcb).U32(kVnPageCraft).U32(0));
        Frame();
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(opener.Page(), id); }
    HFrame List() const { return CtlViewGetContent(Child(kVnCraftList)); }
    HFrame Detail() const { return Child(kVnCraftDetail); }
    HFrame Row(uint32_t id) const { return FrGetChild(List(), int32_t(id)); }
    bool CraftEnabled() const { return FrIsEnabled(Child(kVnCraftBtnCraft)) != 0; }
    void Select(uint32_t id) {
        ClickRow(List(), id);
        ASSERT_EQ(VnItemGetItem(Detail()), id);
    }
    void SetQuantity(uint32_t q) {
        FrSendMsg(FrGetChild(Detail(), kVnCraftItemQuantity), kVnQuantityMsgValue, UiWord<kVnQuantityMsgValue>(q),
                  nullptr);
    }
    static VnDeal Craft(uint32_t gold, std::vector<uint32_t> stacks, uint32_t item, uint32_t q) {
        // The client sends one for each stack when the page names no
        // quantities: the stacks are handed over whole.
        const std::vector<uint32_t> ones(stacks.size(), 1);
        return {kVnPageCraft, gold, std::move(stacks), ones, 0, {item}, {q}};
    }

    VnOpener opener;
};

uint32_t StockOf(void *, uint32_t kind) {
    return VnElementCacheGetTotal(kind);
}

TEST_F(VnCraftTest, MaximumAndGatheredStacksFollowTheModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Vendor/vn_craft_model.py") + " 5 120");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    uint32_t cases = 0;
    std::string name;
    uint32_t formula = 0, mult = 0, flags = 0, gold = 0, points = 0, carriedGold = 0, carriedPoints = 0, q = 0;
    std::vector<CraftMaterial> materials;
    std::vector<uint32_t> stacks;
    LogCapture log;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "K") {
            in >> name >> formula >> mult >> flags >> gold >> points >> carriedGold >> carriedPoints >> q;
            materials.clear();
            stacks.clear();
        } else if (op == "M") {
            CraftMaterial m{};
            in >> m.kind >> m.quantity;
            materials.push_back(m);
        } else if (op == "S") {
            uint32_t id, kind, quantity;
            in >> id >> kind >> quantity;
            Material(id, kind, quantity);
            stacks.push_back(id);
        } else if (op == "=") {
            uint32_t maximum, limit, cost;
            std::string ids;
            in >> maximum >> limit >> cost >> ids;
            if (formula != 1498)
                Formula(formula, gold, points, materials);
            const uint32_t item = 1000 + cases;
            Offer(item, formula, mult, flags);
            SetGold(carriedGold);
            SetPoints(carriedPoints);
            VnElementCacheCreate();
            EXPECT_EQ(VnCraftMaximum(formula, mult), maximum) << name;
            EXPECT_EQ(VnCraftLimit(item), limit) << name;
            CArray<uint32_t> gathered;
            uint32_t gatheredGold = 0;
            VnCraftGather(item, q, &gathered, &gatheredGold);
            std::string got;
            for (uint32_t id : gathered)
                got += (got.empty() ? "" : ",") + std::to_string(id);
            EXPECT_EQ(got.empty() ? "-" : got, ids) << name;
            EXPECT_EQ(gatheredGold, cost) << name;
            // The constant tables' own limit agrees wherever a formula can
            // be used: the gold and points limits ignore the multiplier.
            if (formula != 1498 && mult != 0) {
                EXPECT_EQ(ConstItemCraftLimit(ConstItemGetRecipe(formula), carriedGold, carriedPoints, mult, StockOf,
                                              nullptr),
                          maximum)
                    << name;
            }
            VnElementCacheDestroy();
            for (uint32_t id : stacks)
                Drop(id);
            ConstClearTestRowsForTest();
            ++cases;
        }
    }
    EXPECT_EQ(cases, 128u);
    const std::string logged = log.Take();
    EXPECT_NE(logged.find("without a formula (1498)"), std::string::npos);
    EXPECT_NE(logged.find("at multiplier 0 needs no material"), std::string::npos);
}

TEST_F(VnCraftTest, CraftingHandsOverTheSmallestStacksAndTheAnswerEndsIt) {
    Formula(7, 10, 0, {{2, 3, {}}});
    Formula(8, 0, 0, {{3, 1, {}}});
    Offer(500, 7, 1, 0x80000);
    Offer(501, 8, 1, 0x80000);
    Material(10, 2, 9);
    Material(11, 2, 2);
    Material(12, 2, 5);
    for (uint32_t i = 0; i < 17; ++i)
        Material(30 + i, 3, 1);
    SetGold(250);
    ServePage({500, 501});
    EXPECT_EQ(VnRowIds(List()), (std::vector<uint32_t>{500, 501}));
    // 250 gold at 10 and 16 carried at 3 each: 5 at most.
    Select(500);
    EXPECT_TRUE(CraftEnabled());
    SetQuantity(9);
    EXPECT_EQ(VnQuantityGetValue(FrGetChild(Detail(), kVnCraftItemQuantity)), 5u);
    // Two need 6: the stacks of 2 and 5 (7), not the 9.
    SetQuantity(2);
    Click(Child(kVnCraftBtnCraft));
    EXPECT_EQ(Deals(), (std::vector<VnDeal>{Craft(20, {11, 12}, 500, 2)}));
    // The refusal's text in the dialog; a second refusal shows nothing.
    Serve(GamePeerRecord(0xc7).U32(kVnPageCraft).U32(5));
    Frame();
    ASSERT_NE(Child(kVnCraftDialog), 0);
    EXPECT_EQ(DialogText(Child(kVnCraftDialog)), std::u16string(TextEncodeId(VnErrorTextId(kVnPageCraft, 5))));
    FrDestroy(Child(kVnCraftDialog));
    Serve(GamePeerRecord(0xc7).U32(kVnPageCraft).U32(5));
    Frame();
    EXPECT_EQ(Child(kVnCraftDialog), 0);
    // Seventeen stacks of one are more than one craft hands over: the
    // dialog, and nothing sent.
    Select(501);
    SetQuantity(17);
    Click(Child(kVnCraftBtnCraft));
    EXPECT_TRUE(Deals().empty());
    ASSERT_NE(Child(kVnCraftDialog), 0);
    EXPECT_EQ(DialogText(Child(kVnCraftDialog)), std::u16string(TextEncodeId(976)));
    // Sixteen go, and the completion ends the craft.
    FrDestroy(Child(kVnCraftDialog));
    SetQuantity(16);
    Click(Child(kVnCraftBtnCraft));
    const std::vector<VnDeal> deals = Deals();
    ASSERT_EQ(deals.size(), 1u);
    EXPECT_EQ(deals[0].given.size(), 16u);
    Serve(GamePeerRecord(0xcd).U32(kVnPageCraft));
    Frame();
    Serve(GamePeerRecord(0xc7).U32(kVnPageCraft).U32(5));
    Frame();
    EXPECT_EQ(Child(kVnCraftDialog), 0) << "the craft was answered as done";
    // The exit button closes the window, and the cache goes with the page.
    Click(Child(kVnCraftBtnExit));
    Frame();
    EXPECT_FALSE(FrIsValid(opener.window));
    EXPECT_FALSE(VnElementCacheExists());
}

TEST_F(VnCraftTest, AnItemWithoutAUsableFormulaIsListedButNeverMade) {
    Formula(7, 0, 0, {{2, 1, {}}});
    Offer(502, 1498, 0, 0x4);  // no formula, though one at a time
    Offer(503, 7, 0, 0x4);     // a multiplier that makes the material free
    Material(10, 2, 9);
    LogCapture log;
    ServePage({502, 503});
    for (uint32_t item : {502u, 503u}) {
        Select(item);
        EXPECT_FALSE(CraftEnabled()) << item;
        DoubleClickRow(List(), item);
        EXPECT_TRUE(Deals().empty()) << item;
    }
    const std::string logged = log.Take();
    EXPECT_NE(logged.find("without a formula"), std::string::npos);
    EXPECT_NE(logged.find("needs no material"), std::string::npos);
}

// How often each row read its texts again.
std::map<HFrame, uint32_t> g_refreshes;
uintptr_t CountRefresh(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 81)
        ++g_refreshes[msg->frame];
    return FrDefProc(msg, value, out);
}

TEST_F(VnCraftTest, StockPointsAndAnyKindRefreshOnlyTheEntriesTheyConcern) {
    Formula(7, 0, 0, {{2, 1, {}}});
    Formula(8, 0, 2, {{4, 1, {}}});
    Offer(500, 7, 1);
    Offer(501, 8, 1);
    Material(10, 2, 3, 0x4);
    Material(20, 4, 3);
    SetPoints(10);
    ServePage({500, 501});
    g_refreshes.clear();
    const HFrame name500 = FrGetChild(Row(500), kVnItemName), name501 = FrGetChild(Row(501), kVnItemName);
    FrPushProc(name500, CountRefresh, 0);
    FrPushProc(name501, CountRefresh, 0);
    auto counts = [&] {
        const std::vector<uint32_t> c{g_refreshes[name500], g_refreshes[name501]};
        g_refreshes.clear();
        return c;
    };
    // Kind 2 gains a stack, loses it, and a cached stack changes size.
    Material(11, 2, 4);
    Frame();
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 0}));
    Drop(11);
    Frame();
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 0}));
    VnFixture::SetQuantity(10, 7);
    Frame();
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 0}));
    // Counter 13 reaches every row, another counter none.
    SetPoints(4);
    Frame();
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1}));
    AvHoldDeferredForTest(0);
    ChCliOnMsgef(5, 3);
    Frame();
    EXPECT_EQ(counts(), (std::vector<uint32_t>{0, 0}));
    for (const uint32_t row : {500u, 501u})
        FrSendMsg(Row(row), kVnCraftItemMsgMaterial, UiWord<kVnCraftItemMsgMaterial>(kVnCraftAnyMaterial), nullptr);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1})) << "kind 41 concerns every entry";
}

TEST_F(VnCraftTest, CellsShowTheFormulasMaterialsAndNoIconPastTheKinds) {
    struct Icon {
        uint32_t kind, cell;
    };
    for (const Icon &c : {Icon{0, 0}, Icon{37, 37}, Icon{38, 40}, Icon{39, 39}, Icon{40, 38}, Icon{41, 41},
                          Icon{45, 41}})
        EXPECT_EQ(VnCraftMaterialIcon(c.kind), c.cell) << c.kind;
    Formula(7, 5, 0, {{45, 1, {}}, {2, 2, {}}});
    Formula(8, 5, 0, {});
    Offer(500, 7, 1);
    Offer(501, 8, 1);
    ServePage({500, 501});
    const HFrame formula = FrGetChild(Row(500), kVnCraftItemFormula);
    std::vector<uint32_t> shown;
    for (int32_t i = 0; i < 4; ++i)
        shown.push_back(FrIsVisible(FrGetChild(formula, i)));
    EXPECT_EQ(shown, (std::vector<uint32_t>{1, 1, 0, 0}));
    const HFrame icon = FrGetChild(FrGetChild(formula, 0), kVnCraftCellIcon);
    int32_t cell = 0;
    CtlImageListGetImage(icon, nullptr, &cell);
    EXPECT_EQ(cell, 41);
    EXPECT_FALSE(FrIsVisible(icon)) << "kind 45 shows no icon";
    EXPECT_TRUE(FrIsVisible(FrGetChild(FrGetChild(formula, 1), kVnCraftCellIcon)));
    // The detail's needed count, red while the player carries fewer.
    Select(500);
    const HFrame count = FrGetChild(FrGetChild(FrGetChild(Detail(), kVnCraftItemFormula), 1), kVnCraftCellCount);
    uint32_t color = 0;
    FrSendMsg(count, 71, 0, &color);
    EXPECT_EQ(color, 0xFFFC423Bu);
    EXPECT_EQ(Text(count), std::u16string(TextEncodeIdParams(4, {{1, 2}})));
    // No points: the points cost is hidden; a formula without materials
    // hides every cell.
    EXPECT_FALSE(FrIsVisible(FrGetChild(Row(500), kVnCraftItemPoints)));
    const HFrame empty = FrGetChild(Row(501), kVnCraftItemFormula);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(FrIsVisible(FrGetChild(empty, i))) << i;
}

}  // namespace
