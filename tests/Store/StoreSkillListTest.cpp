// The skill list of a store product against an outside model over a random
// skill table: the groups and their headings, the counts, the rows sorted
// once every name has arrived (in a random order), the names' colours, and
// the icons asked for until they arrive.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelectFixture.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Frame/FrPriv.h"
#include "StoreTestSupport.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// These tests fill one skill list with a product, deliver the skill names by hand and compare the
// resulting rows with expected ones. Skill data goes in first through the test rows, then a fill
// builds the groups and returns two counts, and each arriving name is sent to the list under its
// key. For the random table, a script supplies both the skills and the expected rows. Icon files
// come through replaced file callbacks, so a test decides when each one can be opened.
std::u16string Wide(const std::string &utf8) {
    // UTF-16 needs no more units than UTF-8 has bytes, so the byte count plus one for the
    // terminator is always enough room.
    std::u16string out(utf8.size() + 1, u'\0');
    out.resize(StrFromUtf8(out.data(), utf8.c_str(), uint32_t(out.size())));
    return out;
}

std::u16string TextOf(HFrame text) {
    CArray<char16_t> shown;
    CtlTextGetText(text, &shown);
    return shown.Count() ? std::u16string(shown.data) : std::u16string();
}

// What one product shows by the model.
struct Product {
    // The two counts a fill is expected to return, in this order.
    uint32_t core = 0, own = 0;
    // A key holds the group in its upper 16 bits and the skill id in its lower 16.
    std::vector<uint32_t> keys;     // the names' arrival order
    std::vector<std::string> rows;  // "H p shown" or "R name name"
};

// The icon files: none arrives until the test says so.
struct Icons {
    std::map<uint32_t, uint32_t> opens;  // file id -> times opened
    std::map<uint32_t, bool> readable;
};
Icons *g_icons = nullptr;
const StoreFileOps kIconOps = {
    [](uint32_t, const uint32_t *, uint32_t) {},
    [](uint32_t id, uint32_t, uint32_t *) -> HFile {
        // Each attempt is counted, including those that fail, which is how the tests see whether
        // the list is still asking.
        ++g_icons->opens[id];
        // The file id itself serves as the handle, so an icon that opens has a nonzero one. It
        // also counts as readable at once, since the next callback returns 1.
        return g_icons->readable[id] ? reinterpret_cast<HFile>(uintptr_t(id)) : nullptr;
    },
    [](HFile) -> uint32_t { return 1; },
    [](HFile) {},
};

class StoreSkillListTest : public CtlSelectFixture {
protected:
    void SetUp() override {
        CtlSelectFixture::SetUp();
        g_icons = &icons;
        StoreFileSetOpsForTest(&kIconOps);
    }
    void TearDown() override {
        // The files are released while the test callbacks are still installed, and g_icons is
        // cleared only after they have been replaced.
        StoreFileReleaseAll();
        StoreFileSetOpsForTest(nullptr);
        g_icons = nullptr;
        CtlSelectFixture::TearDown();
        ConstClearTestRowsForTest();
    }

    // The model's table becomes the skill table; its products are kept.
    void LoadModel(uint32_t seed) {
        // The script prints one record a line: S for a skill, N for a name, P for a product and K
        // for its keys. Any other line is an expected row of the latest product.
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Store/store_skill_model.py") + " " +
                                          std::to_string(seed));
        // A failed ASSERT leaves only this function, so the caller has to check HasFatalFailure
        // before it uses the model.
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream lines(run.output);
        std::string line;
        // Key and row lines belong to the last P line, so one has to come before them. The pointer
        // stays valid as products are added, because std::map does not move its elements.
        Product *product = nullptr;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string tag;
            in >> tag;
            if (tag == "S") {
                uint32_t id, pack, campaign, profession, flags;
                in >> id >> pack >> campaign >> profession >> flags;
                SkillDef row{};
                row.id = id;
                row.availability = uint8_t(pack);
                row.campaign = campaign;
                row.profession = uint8_t(profession);
                row.flags = flags;
                // Text and icon ids are derived from the skill id so that they stay distinct:
                // skill 10 gets name 1010 and icon 200010.
                row.nameId = 1000 + id;
                row.icon = 200000 + id;
                ConstSupplySkillForTest(id, row);
            } else if (tag == "N") {
                uint32_t id;
                std::string name;
                in >> id >> name;
                names[id] = Wide(name);
            } else if (tag == "P") {
                uint32_t e, count;
                in >> e;
                product = &products[e];
                in >> product->core >> product->own >> count;
            } else if (tag == "K") {
                uint32_t key;
                while (in >> key)
                    product->keys.push_back(key);
            } else {
                product->rows.push_back(line);
            }
        }
    }

    HFrame MakeList() {
        const HFrame list = Create(parent, StoreSkillListProc, 0);
        Place(list, 0, 0, 700, 500);
        FrLayoutRun();
        return list;
    }
    // The rows are not direct children of the list but of the content of the scroll view at child
    // 0.
    static HFrame Rows(HFrame list) { return CtlViewGetContent(FrGetChild(list, 0)); }
    static std::vector<uint32_t> Fill(HFrame list, uint32_t e) {
        // Starting at 99 makes a fill that leaves the counts untouched differ from one that
        // reports zero.
        uint32_t counts[2] = {99, 99};
        const StoreSkillListFill fill{e, counts};
        FrSendMsg(list, kStoreSkillListFill, UiWord<kStoreSkillListFill>(&fill), nullptr);
        return {counts[0], counts[1]};
    }
    void Arrive(HFrame list, uint32_t key) {
        // Only the lower 16 bits select the name, while the message carries the whole key. A key
        // whose skill has no name throws here.
        const std::u16string &name = names.at(key & 65535);
        const FrTextDecodedMsg m{key, name.c_str()};
        FrSendInternal(&FrLookup(list)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&m), nullptr);
    }
    // The rows as the model writes them.
    static std::vector<std::string> Shown(HFrame list, uint32_t count) {
        std::vector<std::string> out;
        // Headings and skill rows share one run of child ids from 0, so the position in the result
        // is also the row's id.
        for (uint32_t id = 0; id < count; ++id) {
            const HFrame row = FrGetChild(Rows(list), int32_t(id));
            if (!row) {
                out.push_back("missing");
                continue;
            }
            if (FrHasProcNamed(row, "StoreSkillHeader")) {
                // The last figure is 1 for a visible heading and 0 for a hidden one. A hidden
                // heading still takes up an id.
                out.push_back("H ? " + std::to_string(FrIsVisible(row) ? 1 : 0));
                continue;
            }
            const std::u16string a = TextOf(FrGetChild(row, 0)), b = TextOf(FrGetChild(row, 1));
            char narrowA[64] = {}, narrowB[64] = {};
            StrToUtf8(narrowA, a.c_str(), sizeof narrowA);
            // A row with a single skill has an empty second text, written as a dash to match the
            // model's form.
            StrToUtf8(narrowB, b.empty() ? u"-" : b.c_str(), sizeof narrowB);
            out.push_back(std::string("R ") + narrowA + " " + narrowB);
        }
        return out;
    }
    // A heading's profession is not shown before its text arrives: "H p"
    // becomes "H ?".
    static std::vector<std::string> Anonymous(std::vector<std::string> rows) {
        for (std::string &r : rows) {
            if (r[0] == 'H')
                r = "H ?" + r.substr(r.rfind(' '));
        }
        return rows;
    }
    static uint32_t Colour(HFrame text) {
        uint32_t colour = 0;
        FrSendMsg(text, 71, 0, &colour);
        return colour;
    }

    std::map<uint32_t, std::u16string> names;
    std::map<uint32_t, Product> products;
    Icons icons;
};

TEST_F(StoreSkillListTest, EveryProductListsTheModelsGroupsSortedOnceTheirNamesArrive) {
    LoadModel(188);
    ASSERT_FALSE(HasFatalFailure());
    const HFrame list = MakeList();
    // All products go through the same list, so rows left over from a longer one would be found by
    // the check for a row past the end.
    for (const auto &[e, product] : products) {
        SCOPED_TRACE("product " + std::to_string(e));
        EXPECT_EQ(Fill(list, e), (std::vector<uint32_t>{product.core, product.own}));
        for (uint32_t key : product.keys)
            Arrive(list, key);
        const uint32_t count = uint32_t(product.rows.size());
        EXPECT_EQ(Shown(list, count), Anonymous(product.rows));
        EXPECT_EQ(FrGetChild(Rows(list), int32_t(count)), HFrame(0)) << "no row past the model's";
        if (e == 27) {
            // Seven headings, each followed by its profession's core skills
            // and then the campaign's: both counts together are every entry.
            uint32_t headings = 0, entries = 0;
            for (const std::string &r : product.rows) {
                headings += r[0] == 'H';
                // A row counts as two skills unless its second name is the dash. A group of three
                // skills thus gives two rows, counted as 2 and 1.
                entries += r[0] == 'R' ? (r.substr(r.rfind(' ')) == " -" ? 1 : 2) : 0;
            }
            EXPECT_EQ(headings, 7u);
            EXPECT_EQ(entries, product.core + product.own);
        }
    }
}

TEST_F(StoreSkillListTest, AnOddGroupEndsWithOneSkillElitesInTheirColourAndAnotherFillStartsAfresh) {
    // Three skills of profession 2 in campaign 0, one of them elite and
    // one restricted, one outside the packs: product 49 lists two.
    for (uint32_t s = 1; s < kConstSkillCount; ++s)
        ConstSupplySkillForTest(s, SkillDef{});
    const struct {
        uint32_t id, pack, flags;
    } skills[] = {{10, 1, kConstSkillFlagElite}, {11, 1, 0}, {12, 1, kConstSkillFlagRestricted2}, {13, 0, 0},
                  {14, 1, 0}};
    for (const auto &s : skills) {
        SkillDef row{};
        row.availability = uint8_t(s.pack);
        row.profession = 2;
        row.flags = s.flags;
        row.nameId = 500 + s.id;
        ConstSupplySkillForTest(s.id, row);
    }
    names = {{10, u"Zeal"}, {11, u"Anthem"}, {14, u"Mend"}};
    const HFrame list = MakeList();
    // Skills 10, 11 and 14 are counted. Skill 12 drops out by its restricted flag and 13 by its
    // pack of 0.
    EXPECT_EQ(Fill(list, 49), (std::vector<uint32_t>{0, 3}));
    // Headings 0, 1 hidden (empty), 2 with two rows, 3..6 hidden.
    for (uint32_t key : {2u << 16 | 14, 2u << 16 | 10, 2u << 16 | 11})
        Arrive(list, key);
    // The names were delivered as Mend, Zeal, Anthem, so the alphabetical rows expected below
    // cannot come from the order of arrival.
    const HFrame rows = Rows(list);
    const std::vector<std::string> want = {"H ? 0", "H ? 0", "H ? 1", "R Anthem Mend", "R Zeal -", "H ? 0",
                                           "H ? 0", "H ? 0", "H ? 0"};
    EXPECT_EQ(Shown(list, 9), want);
    // Ids 0 to 2 are headings and 3 is the first skill row, so 4 is the row that holds Zeal alone,
    // the elite skill 10.
    const HFrame second = FrGetChild(rows, 4);
    EXPECT_EQ(Colour(FrGetChild(second, 0)), 0xFF32B9E6u) << "elite";
    EXPECT_EQ(Colour(FrGetChild(FrGetChild(rows, 3), 0)), 0xFFF0F0F0u);

    // A product outside the packs: nothing, and zero counts.
    EXPECT_EQ(Fill(list, 30), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(FrGetChild(rows, 0), HFrame(0));
    // A late name of the emptied list changes nothing.
    Arrive(list, 2u << 16 | 10);
    EXPECT_EQ(FrGetChild(rows, 0), HFrame(0));
}

TEST_F(StoreSkillListTest, IconsAreAskedForEachTickUntilTheyArriveAndOnlyArrivedOnesDraw) {
    for (uint32_t s = 1; s < kConstSkillCount; ++s)
        ConstSupplySkillForTest(s, SkillDef{});
    for (uint32_t s : {20u, 21u}) {
        SkillDef row{};
        row.availability = 1;
        row.campaign = 1;
        row.flags = s == 20 ? kConstSkillFlagElite : 0;
        row.icon = 300000 + s;
        row.nameId = 600 + s;
        ConstSupplySkillForTest(s, row);
    }
    names = {{20, u"Bolt"}, {21, u"Ward"}};
    const HFrame list = MakeList();
    Fill(list, 50);
    // The upper half is 256 for profession 0 of campaign 1, where the test above used 2 for
    // profession 2 of campaign 0.
    Arrive(list, (256u << 16) | 20);
    Arrive(list, (256u << 16) | 21);
    // Row 0 is the group's heading. Row 1 holds both skills, so the two icons are drawn in the
    // same layer.
    const HFrame row = FrGetChild(Rows(list), 1);
    ASSERT_TRUE(row);
    Frame(16);
    Frame(16);
    // The count is taken before the file becomes readable, as the base for the comparisons after
    // it.
    const uint32_t before = icons.opens[300020];
    EXPECT_GE(before, 2u) << "asked again on the ticks";
    EXPECT_TRUE(Layer(row, 1).empty()) << "no icon before its file";

    icons.readable[300020] = true;
    Frame(16);
    Frame(16);
    Frame(16);
    // Three frames add just one open, the one that succeeded.
    EXPECT_EQ(icons.opens[300020], before + 1) << "not asked once it arrived";
    EXPECT_GT(icons.opens[300021], before) << "the other is still asked for";
    // The elite icon: its picture, its frame and its mark.
    EXPECT_EQ(Layer(row, 1).size(), 3u);
    icons.readable[300021] = true;
    Frame(16);
    // The second skill is not elite and has no mark, so it adds two items to the three already
    // drawn.
    EXPECT_EQ(Layer(row, 1).size(), 5u) << "and the other's picture and frame";
}

}  // namespace
