// The weapon set bar: its grid, glyphs and animation against a Python
// model; then on the software device with the item client's own records:
// cycling over the shown sets, a click while a switch is pending, a refused
// switch, a weapon dropped on an inactive and then on the active slot, the
// preferences that show the sets, the hot key labels and a bar of no height.
#include <sstream>
#include <string>
#include <vector>

#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Game/Hud/GmWeaponBarApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestPaths.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_weapon_test {

// Runs a model script and returns its output by line. A failed run is only reported here, since a
// fatal assertion cannot be used in a function that returns a value; the callers' counts notice
// missing lines.
std::vector<std::string> ModelLines(const char *script) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath(std::string("/tests/Game/Hud/") + script));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each line begins with its kind, followed by the inputs and the expected results for one rule
// function. No frame or item client is needed, so this runs without the fixture.
TEST(GmWeaponBarRules, GridMeasureSlotsGlyphsAndAnimationMatchTheModel) {
    size_t grids = 0, glyphs = 0, poses = 0, steps = 0;
    for (const std::string &line : ModelLines("gm_weapon_model.py")) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "grid") {
            float aw, ah, size, mw, mh;
            uint32_t columns, rows;
            f >> aw >> ah >> columns >> rows >> size >> mw >> mh;
            // A line too short would leave numbers unread, so it ends the test before they are
            // compared.
            ASSERT_FALSE(f.fail()) << line;
            const GmWeaponGrid g = GmWeaponBarGrid(aw, ah);
            EXPECT_EQ(g.columns, columns) << line;
            EXPECT_EQ(g.rows, rows) << line;
            // The tolerance grows with the value but not below that of 1: a size of 57 may be off
            // by 0.057, a size of 0.2 by 0.001.
            EXPECT_NEAR(g.size, size, 1e-3f * std::max(1.0f, size)) << line;
            const FrSize m = GmWeaponBarMeasure(g);
            EXPECT_NEAR(m.w, mw, 1e-3f * std::max(1.0f, mw)) << line;
            EXPECT_NEAR(m.h, mh, 1e-3f * std::max(1.0f, mh)) << line;
            for (uint32_t i = 0; i < kGmWeaponSets; ++i) {
                float x, y;
                f >> x >> y;
                // The position depends on the available height as well as on the grid, so both are
                // passed.
                const FrPoint at = GmWeaponBarSlotAt(g, i, ah);
                EXPECT_NEAR(at.x, x, 1e-2f) << line << " slot " << i;
                EXPECT_NEAR(at.y, y, 1e-2f) << line << " slot " << i;
            }
            ++grids;
        } else if (kind == "glyph") {
            uint32_t key, cell;
            f >> key >> cell;
            EXPECT_EQ(GmWeaponKeyGlyph(key), cell) << line;
            ++glyphs;
        } else if (kind == "pose") {
            float scale, w, h, x, y, side;
            uint32_t alpha;
            f >> scale >> w >> h >> x >> y >> side >> alpha;
            const GmWeaponSlotPose p = GmWeaponSlotPoseOf(scale, w, h);
            EXPECT_NEAR(p.x, x, 1e-3f) << line;
            EXPECT_NEAR(p.y, y, 1e-3f) << line;
            EXPECT_NEAR(p.side, side, 1e-3f) << line;
            // Converted first because a difference of unsigned numbers would wrap. One step of
            // alpha is allowed for rounding.
            EXPECT_NEAR(double(p.alpha), double(alpha), 1.0) << line;
            ++poses;
        } else if (kind == "step") {
            float scale, dt, next;
            uint32_t active, done;
            f >> scale >> active >> dt >> next >> done;
            bool arrived = false;
            // This call also sets arrived, so it must come before the comparison below.
            EXPECT_NEAR(GmWeaponSlotStep(scale, active != 0, dt, &arrived), next, 1e-5f) << line;
            EXPECT_EQ(arrived, done != 0) << line;
            ++steps;
        }
    }
    EXPECT_GT(grids, 300u);
    // Glyphs are held to an exact count, one line for each key code, while the other kinds need
    // only a minimum of samples.
    EXPECT_EQ(glyphs, size_t(kFrKeyCount));
    EXPECT_GT(poses, 100u);
    EXPECT_GT(steps, 100u);
    // The spelled-out cases: four times as wide as high, and a square.
    EXPECT_EQ(GmWeaponBarGrid(400, 100).columns, 4u);
    const GmWeaponGrid square = GmWeaponBarGrid(100, 100);
    EXPECT_EQ(square.columns, 2u);
    EXPECT_EQ(square.rows, 2u);
    // Neighbours overlap by a quarter, so two slots span 1 + 0.75 sizes; 100 / 1.75 gives about
    // 57.14.
    EXPECT_FLOAT_EQ(square.size, 100 / 1.75f);
}

TEST(GmWeaponBarRules, CyclingTakesTheNextShownSetEitherWay) {
    constexpr uint32_t k02 = 0x5;  // sets 0 and 2
    // Upward from 0, set 1 is hidden and 2 is taken; from 2, set 3 is hidden and the search wraps
    // to 0. Downward from 0 it wraps to 3, which is hidden, and ends at 2.
    EXPECT_EQ(GmWeaponBarCycleTarget(0, true, k02), 2u);
    EXPECT_EQ(GmWeaponBarCycleTarget(2, true, k02), 0u);
    EXPECT_EQ(GmWeaponBarCycleTarget(0, false, k02), 2u);
    EXPECT_EQ(GmWeaponBarCycleTarget(3, true, 0xF), 0u);
    EXPECT_EQ(GmWeaponBarCycleTarget(0, false, 0xF), 3u);
    EXPECT_EQ(GmWeaponBarCycleTarget(1, true, 0x2), 1u) << "alone, the start set itself";
}

constexpr uint32_t kOwner = 10, kAgent = 10;
constexpr uint32_t kSword = 501, kShield = 502, kAxe = 503, kRune = 504;

// Records of what the bar asked of its services. They are globals because the service table holds
// lambdas without captures, which can reach nothing of the fixture.
std::vector<uint32_t> g_selected;
std::vector<std::vector<uint32_t>> g_announced;
std::vector<std::pair<uint32_t, uint32_t>> g_equipped;
// The first is an input that a test sets to act as a held key; the second counts the calls that
// drop a bundle.
uint32_t g_keyHeld = 0, g_drops = 0;

// Records equip requests as pairs of item and agent, in the order of the two message words, and
// passes the message on.
uintptr_t EquipListener(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_ITEM_EQUIP)
        if (const uint32_t *w = UiArg<UI_MSG_ITEM_EQUIP>(value))
            g_equipped.emplace_back(w[0], w[1]);
    return FrDefProc(msg, value, out);
}

class GmWeaponBar : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        Item(kSword, 4);   // a weapon type
        Item(kShield, 7);  // an off-hand of a weapon type
        Item(kAxe, 13);
        Item(kRune, 12);   // usable, but no weapon
        // Set 0 has a weapon and an off-hand, set 2 a weapon alone, and sets 1 and 3 stay empty.
        // Set 0 is the current one when a test begins.
        ASSERT_EQ(ItCliInvSetWeaponSet(kOwner, 0, kSword, kShield), 1u);
        ASSERT_EQ(ItCliInvSetWeaponSet(kOwner, 2, kAxe, 0), 1u);
        // Every set is switched on again, so a set hidden by one test does not stay hidden for the
        // next.
        for (uint32_t i = 0; i < kGmWeaponSets; ++i)
            PrefSetFlag(kGmWeaponPrefFirst + i, 1);
        g_selected.clear();
        g_announced.clear();
        g_equipped.clear();
        g_keyHeld = g_drops = 0;
        // Static, because the bar is handed the address of the table and uses it after SetUp has
        // returned.
        static constexpr GmWeaponBarServices kServices = {
            [] { return kAgent; },
            [] { return g_keyHeld; },
            [](uint32_t set) { g_selected.push_back(set); },
            [] { return ++g_drops; },
            [](uint32_t agent, uint32_t main, uint32_t off) { g_announced.push_back({agent, main, off}); },
        };
        GmWeaponBarSetServices(&kServices);
        parent = MakeParent();
        // The listener has no parent; it gets the equip message by registering for it.
        listener = FrCreate(0, 0, 2, EquipListener, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_ITEM_EQUIP);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        if (listener)
            FrDestroy(listener);
        Frame();
        // Withdrawn only after the bar's parent is destroyed and a frame has run.
        GmWeaponBarSetServices(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // The item is created but not placed in a bag; weapon sets and drags refer to it by id.
    static void Item(uint32_t id, uint32_t type) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
    }
    // Four times as wide as high, which gives one row of four slots.
    HFrame Bar(FrSize size = {200, 50}) {
        bar = FrCreate(parent, 0, 113, GmWeaponBarProc, 0, nullptr);
        return Place(bar, {258, 20}, size);
    }
    // A hidden set has no child frame, so the handle is 0. Tests use that to see which sets are
    // shown.
    HFrame Slot(uint32_t set) const { return FrGetChild(bar, int32_t(kGmWeaponSlotBase + set)); }
    // The server's answer: the item client's active set changes.
    void Answer(uint32_t set) {
        ASSERT_EQ(ItCliInvSelectWeaponSet(kOwner, set), 1u);
        Frame();
    }
    // The notice is posted and not sent, so the frame is needed for it to arrive.
    void Refuse() {
        const uint32_t words[2] = {0, 0};
        FrPostUi<UI_MSG_ITEM_WEAPON_BAR_NOTICE>(words);
        Frame();
    }
    // Goes through real mouse input at the slot's centre. With slots overlapping by a quarter, the
    // centre at half a size lies between the previous slot's end at 0.25 and the next one's start
    // at 0.75, so only this slot is hit.
    void ClickSlot(uint32_t set) {
        const float *r = FrLookup(Slot(set))->rect.frame;
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        Press(x, y);
        Release(x, y);
    }
    void DropOn(uint32_t set, uint32_t item) {
        const FrDragMsg d{0, 0, kGmWeaponDragItem, reinterpret_cast<const void *>(uintptr_t(item)), 0, 0, 0};
        FrSendInternal(&FrLookup(Slot(set))->msg, kFrMsgDrop, reinterpret_cast<uintptr_t>(&d), nullptr);
        Frame();
    }
    // The highlight's alpha of a slot once its animation has run.
    uint32_t Highlight(uint32_t set) {
        // Four frames of 250 give the animation time to finish, so the alpha read below is a final
        // one.
        for (int i = 0; i < 4; ++i)
            Frame(250);
        const std::vector<UiSkinModel> models = Models(Slot(set), 4);
        // The highlight is the second model and its alpha the top byte of the colour. Without such
        // a model the result is 0xFFFF, which no alpha can equal, so a check for 0 fails as well
        // as one for 255.
        return models.size() >= 2 ? models[1].color >> 24 : 0xFFFF;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0, bar = 0, listener = 0;
};

// The preferences are changed before the bar is made, so sets 1 and 3 never get a slot.
TEST_F(GmWeaponBar, CyclingOverSetsZeroAndTwoWaitsForEachAnswer) {
    PrefSetFlag(kGmWeaponPrefFirst + 1, 0);
    PrefSetFlag(kGmWeaponPrefFirst + 3, 0);
    Bar();
    EXPECT_TRUE(Slot(0));
    EXPECT_FALSE(Slot(1));
    EXPECT_TRUE(Slot(2));
    EXPECT_FALSE(Slot(3));
    EXPECT_EQ(Highlight(0), 255u) << "the active set is highlighted";
    EXPECT_EQ(Highlight(2), 0u);

    FrSendMsg(bar, kGmWeaponBarCycle, 1, nullptr);
    // The bar only asks. The item client's active set stays 0 until Answer changes it, and that
    // answer ends the pending state.
    EXPECT_EQ(g_selected, (std::vector<uint32_t>{2}));
    EXPECT_EQ(Highlight(2), 255u) << "the highlight moves at once";
    EXPECT_EQ(Highlight(0), 0u);
    FrSendMsg(bar, kGmWeaponBarCycle, 1, nullptr);
    EXPECT_EQ(g_selected.size(), 1u) << "pending: no second request";
    Answer(2);
    FrSendMsg(bar, kGmWeaponBarCycle, 1, nullptr);
    EXPECT_EQ(g_selected, (std::vector<uint32_t>{2, 0})) << "from 2 upward the next shown set is 0";

    FrSendMsg(bar, kGmWeaponBarSelect, 7, nullptr);  // no such set
    EXPECT_EQ(g_selected.size(), 2u);
}

TEST_F(GmWeaponBar, AClickWhilePendingDoesNothingAndARefusalRestoresTheHighlight) {
    Bar();
    // Set 1 holds no weapons but can be selected all the same.
    ClickSlot(1);
    ClickSlot(3);
    EXPECT_EQ(g_selected, (std::vector<uint32_t>{1})) << "the second click waits for nothing";
    EXPECT_EQ(Highlight(1), 255u);
    Refuse();
    EXPECT_EQ(Highlight(0), 255u) << "the refusal gives the highlight back to the current set";
    EXPECT_EQ(Highlight(1), 0u);
    ClickSlot(3);
    EXPECT_EQ(g_selected, (std::vector<uint32_t>{1, 3})) << "no longer pending";

    // Ends the request for set 3, so set 0 is current with nothing pending when it is clicked.
    Refuse();
    g_keyHeld = 1;
    ClickSlot(0);
    EXPECT_EQ(g_drops, 1u) << "the current set again: the bundle is dropped";
    EXPECT_EQ(g_announced, (std::vector<std::vector<uint32_t>>{{kAgent, kSword, kShield}}));
    // The key still counts as held, so the empty set is the only reason for the missing
    // announcement.
    ClickSlot(1);
    EXPECT_EQ(g_announced.size(), 1u) << "an empty set announces nothing";
}

TEST_F(GmWeaponBar, AWeaponDroppedOnAnInactiveSlotSelectsItAndASecondDropEquipsIt) {
    Bar();
    DropOn(2, kRune);
    EXPECT_TRUE(g_selected.empty()) << "not a weapon";
    DropOn(2, kSword);
    EXPECT_EQ(g_selected, (std::vector<uint32_t>{2}));
    EXPECT_TRUE(g_equipped.empty());
    // The first drop merely requested the set. Once it is active, the identical drop equips the
    // sword and requests no further set.
    Answer(2);
    DropOn(2, kSword);
    EXPECT_EQ(g_equipped, (std::vector<std::pair<uint32_t, uint32_t>>{{kSword, kAgent}}));
    EXPECT_EQ(g_selected.size(), 1u);

    // Not const, because the slot writes its answer into the record itself.
    FrDragMsg over{0, 0, kGmWeaponDragItem, reinterpret_cast<const void *>(uintptr_t(kAxe)), 0, 0, 0};
    FrSendInternal(&FrLookup(Slot(1))->msg, kFrMsgDragOver, reinterpret_cast<uintptr_t>(&over), nullptr);
    // Slot 1 is neither active nor filled and still accepts the axe.
    EXPECT_EQ(over.accept, 6u);
}

TEST_F(GmWeaponBar, ThePreferencesMakeAndRemoveSlotsAndKeysLabelThem) {
    // The keys left at 0 are bound to nothing, so the other sets have no key to show.
    uint32_t map[kFrKeyCount] = {};
    map[50] = 130;  // '2': set 1
    FrSetKeyMap(kFrKeyCount, map);
    Bar({400, 100});
    const GmWeaponGrid g = GmWeaponBarGrid(400, 100);
    // Each slot starts 0.75 of a size after the one before, so slot 3 starts 2.25 sizes after slot
    // 0.
    EXPECT_NEAR(FrLookup(Slot(3))->rect.frame[0] - FrLookup(Slot(0))->rect.frame[0], 3 * 0.75f * g.size, 0.01f)
        << "one row, a quarter overlapping";
    // The label is the slot's last model, and its s coordinate tells the glyph's column. The
    // result is -1 when nothing is drawn, which matches no column.
    const auto label = [&](uint32_t set) {
        const std::vector<UiSkinModel> models = Models(Slot(set), 4);
        return models.empty() ? -1.0f : models.back().s;
    };
    EXPECT_NEAR(label(1), 1 * kGmWeaponGlyphCell + kGmWeaponGlyphInset, 1e-4f) << "'2' is glyph 1";
    EXPECT_NEAR(label(3), 4 * kGmWeaponGlyphCell + kGmWeaponGlyphInset, 1e-4f) << "no key: the empty cell 24";

    // Changed while the bar exists: one frame is enough to remove the slot, and further down to
    // make it again.
    PrefSetFlag(kGmWeaponPrefFirst + 1, 0);
    Frame();
    EXPECT_FALSE(Slot(1));
    FrSendMsg(bar, kGmWeaponBarSelect, 1, nullptr);
    EXPECT_TRUE(g_selected.empty()) << "a hidden set cannot be selected";
    PrefSetFlag(kGmWeaponPrefFirst + 1, 1);
    Frame();
    EXPECT_TRUE(Slot(1));
}

TEST_F(GmWeaponBar, ASlotOfNoSizeDrawsNothingAndKeepsRunning) {
    // A layout that gives the bar no height makes slots of size 0.
    const GmWeaponGrid none = GmWeaponBarGrid(200, 0);
    EXPECT_EQ(none.columns, 4u);
    EXPECT_EQ(none.size, 0.0f);
    EXPECT_EQ(GmWeaponBarMeasure(none).h, 0.0f);
    Bar();
    // The slot must have a model first, so that the end of the test can show it coming back.
    ASSERT_FALSE(Models(Slot(0), 4).empty());
    const FrDrawParams flat{~0u, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0}};
    // Draws each slot directly with empty rectangles, which the layout of this bar would not
    // produce.
    for (uint32_t set = 0; set < kGmWeaponSets; ++set)
        FrSendInternal(&FrLookup(Slot(set))->msg, kFrMsgDraw, reinterpret_cast<uintptr_t>(&flat), nullptr);
    // Asks for a normal draw at the slot's real size, which has not changed.
    FrInvalidate(Slot(0));
    Frame();
    Frame();
    EXPECT_FALSE(Models(Slot(0), 4).empty()) << "its size back, the slot builds its model again";
}

}  // namespace gm_weapon_test
