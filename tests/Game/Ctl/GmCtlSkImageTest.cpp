// The skill image on the software device, headless: its border geometry
// and the recharge clock's fan against a python model written from the
// control's description, the requirement badges' rules as a table, which
// overlays show over which, the charge meter's flashing, the countdown bar,
// the capture burst, and one drawn frame of normal, greyed and half-run
// images compared pixel by pixel with the model's blend.
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlArt.h"
#include "Game/Ctl/GmCtlInt.h"
#include "Game/Ctl/GmCtlSkImageInt.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_ctl_sk_image_test {

// These tests drive the skill image and its helper functions and check geometry, child overlays,
// timing values and drawn pixels. The fixture registers the client contexts, writes one-colour art
// and two skill rows, and makes a parent; Image adds controls under it, which are then changed by
// messages. Rules that need no window, such as badges, flashing and the clock's fan, are checked
// by direct calls, and then partly again on a control. Expected geometry and blends come from the
// lines of a python model. Skill rows must be supplied before an image is told to show them, and
// time passes through tick and render broadcasts or direct calls.
constexpr uint32_t kAtlas = 265556, kDefaultIcon = 265559, kIcon = 600001, kMissingIcon = 600002;
// Each texture is strong in a different channel, so a drawn pixel tells which pictures went into
// it. The atlas has alpha 0x80, about half, so the icon stays visible through the border.
constexpr uint32_t kAtlasColor = 0x800000FF, kDefaultColor = 0xFF00FF00, kIconColor = 0xFFFF0000;

// The model's lines by their first word.
std::multimap<std::string, std::vector<std::string>> Model() {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Ctl/gm_skimage_model.py"));
    EXPECT_EQ(run.status, 0) << run.output;
    // A multimap, because many lines share their first word: there are twelve border lines and
    // five fan lines.
    std::multimap<std::string, std::vector<std::string>> lines;
    std::istringstream in(run.output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string head, w;
        words >> head;
        std::vector<std::string> rest;
        // The words stay text, since colours are looked up by their printed hex form and numbers
        // are converted where they are used.
        while (words >> w)
            rest.push_back(w);
        lines.emplace(head, rest);
    }
    return lines;
}

// A base row for the tests to vary. The definition is zeroed first, so flags, profession,
// attackBits and stateBits count as unset until a test sets them.
SkillDef Row(uint32_t id, uint32_t type) {
    SkillDef d{};
    d.id = id;
    d.type = type;
    d.attribute = 51;
    d.title = 48;
    d.variant = 3422;
    d.icon = kIcon;
    return d;
}

class GmCtlSkImage : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The client state's contexts, which a watching image with an agent
        // reads.
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ItCliModuleRegister();
        ChCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        // The atlas is one colour throughout, so the blend of a pixel does not depend on which
        // border cell is drawn. The cells themselves are checked through texture coordinates.
        GmCtlPutArt(kAtlas, 256, 256, std::vector<uint32_t>(256 * 256, kAtlasColor));
        GmCtlPutSolidArt(kDefaultIcon, kDefaultColor, 64);
        GmCtlPutSolidArt(kIcon, kIconColor, 64);
        ConstSupplySkillForTest(1, Row(1, 4));
        // Skill 2 names an icon for which no file is written, so an image showing it has to wait.
        SkillDef missing = Row(2, 6);
        missing.icon = kMissingIcon;
        ConstSupplySkillForTest(2, missing);
        parent = FrCreate(0, 0, 1, UiHeardParentProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(parent, &at, &whole);
        // The global points into this fixture object, so TearDown clears it before the object goes
        // away.
        g_uiHeard = &heard;
    }
    // The parent and its images are destroyed, and a Frame run, while the skill rows and the
    // context still exist; only then are those removed.
    void TearDown() override {
        g_uiHeard = nullptr;
        GmCtlSkFxFixPhaseForTest(-1, 0);
        if (parent)
            FrDestroy(parent);
        Frame();
        ConstClearTestRowsForTest();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // Child ids count up from 1 in order of creation. The border test relies on this to find its
    // images again, so another image made before them would shift its lookups.
    HFrame Image(uint32_t style, float x, float y, float side = 64) {
        const HFrame f = FrCreate(parent, style, next++, GmCtlSkImageProc, 0, nullptr);
        const FrPoint at{x, y};
        const FrSize size{side, side};
        FrSetRect(f, &at, &size);
        return f;
    }
    static HFrame Child(HFrame image, uint32_t id) { return FrGetChild(image, int32_t(id)); }
    // The texture coordinates of the image's model (sets 0 and 1 of each
    // vertex), read from its geometry.
    std::vector<float> BorderCoordinates(HFrame image) {
        std::vector<float> out;
        const CArray<FrContentLayer> &layers = FrLookup(image)->content.layers;
        // The border and icon quad is in content layer 5. An absent or empty layer gives an empty
        // result, which the caller's size check reports.
        if (layers.count <= 5 || !layers.data[5].count)
            return out;
        const GrGeoset *g = FrModelGeoset(layers.data[5].models[0]);
        // The stride of 7 floats used below holds only for this exact format: three for the
        // position and two for each of the two texture sets.
        if (!g || !g->store || g->store->format != (GR_FVF_POSITION | GR_FVF_TEX0 | GR_FVF_TEX0 << 1))
            return out;
        const float *v = reinterpret_cast<const float *>(g->store->bytes.data);
        out.assign(v, v + 7 * g->store->vertexCount);
        return out;
    }
    // The shifts follow ARGB order: 16 is red, 8 green and 0 blue. For 0xFFFF0000 a shift of 16
    // gives 255 and the other two give 0.
    static uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 255; }
    CPropContext *context = nullptr;
    HFrame parent = 0;
    int32_t next = 1;
    std::vector<uint32_t> heard;
};

TEST_F(GmCtlSkImage, BorderGeometryAndClockFanFollowTheModel) {
    const auto model = Model();
    // The border of each index, through the style and kind that choose it.
    struct Case {
        uint32_t border, style, type, flags, profession;
    };
    // The rows must stay in border order, because border n is looked up as child n + 1. In each
    // pair the odd border is the one with flag 4. The row for border 9 has profession 10 but no
    // kind style and still gets 9, so without that style the profession does not matter.
    const Case cases[] = {
        {0, kGmSkImageKindBorder, 8, 0, 0}, {1, kGmSkImageKindBorder, 8, 4, 0},  {2, kGmSkImageKindBorder, 6, 0, 1},
        {3, kGmSkImageKindBorder, 6, 4, 1}, {4, kGmSkImageKindBorder, 4, 0, 0},  {5, kGmSkImageKindBorder, 4, 4, 0},
        {6, kGmSkImageKindBorder, 25, 0, 0}, {7, kGmSkImageKindBorder, 9, 4, 0}, {8, 0, 4, 0, 0},
        {9, 0, 6, 4, 10},                   {10, kGmSkImageKindBorder, 6, 0, 10}, {11, kGmSkImageKindBorder, 6, 4, 10},
    };
    std::map<uint32_t, std::vector<float>> want;
    for (const auto &[head, words] : model) {
        if (head != "border")
            continue;
        std::vector<float> uv;
        for (size_t i = 1; i < words.size(); ++i)
            uv.push_back(std::stof(words[i]));
        // The first word is the border's index and the other words are its coordinates.
        want[uint32_t(std::stoul(words[0]))] = uv;
    }
    // Checked before use because indexing the map with a missing border would silently insert an
    // empty list.
    ASSERT_EQ(want.size(), 12u);
    std::vector<float> icon;
    for (const std::string &w : model.find("icon")->second)
        icon.push_back(std::stof(w));
    for (const Case &c : cases) {
        // The ids start at 10, clear of skills 1 to 4 that the fixture and the other tests supply.
        SkillDef d = Row(10 + c.border, c.type);
        d.flags = c.flags;
        d.profession = uint8_t(c.profession);
        ConstSupplySkillForTest(10 + c.border, d);
        EXPECT_EQ(GmCtlSkBorderIndex(c.style, ConstGetSkill(10 + c.border)), c.border);
        const HFrame image = Image(c.style, 20 + 70 * float(c.border), 400);
        FrSendMsg(image, kGmSkImageSkill, 10 + c.border, nullptr);
    }
    Frame();
    for (const Case &c : cases) {
        const std::vector<float> v = BorderCoordinates(FrGetChild(parent, int32_t(c.border + 1)));
        ASSERT_EQ(v.size(), 28u) << c.border;
        // Each vertex takes 7 floats: position in 0 to 2, the icon's coordinates in 3 and 4, the
        // border's in 5 and 6. The icon's pair for vertex 2 is therefore v[17] and v[18], and the
        // border's v[19] and v[20].
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(v[7 * k + 3], icon[2 * k], 1e-6) << c.border;
            EXPECT_NEAR(v[7 * k + 4], icon[2 * k + 1], 1e-6) << c.border;
            EXPECT_NEAR(v[7 * k + 5], want[c.border][2 * k], 1e-6) << c.border << " vertex " << k;
            EXPECT_NEAR(v[7 * k + 6], want[c.border][2 * k + 1], 1e-6) << c.border << " vertex " << k;
        }
    }
    // The clock's fan: five triangles at 0, fewer as it runs, none (left as
    // it was) at the full turn.
    size_t fans = 0;
    for (const auto &[head, words] : model) {
        if (head != "fan")
            continue;
        ++fans;
        // The first word is the fraction of a turn that has run, scaled to radians for the call.
        // The remaining words are x and y pairs, so there must be twice as many as the vertices
        // returned. The buffer of 30 floats holds the largest fan, 15 vertices.
        const float f = std::stof(words[0]);
        static constexpr float kUnit[4] = {0, 0, 1, 1};
        float xy[30];
        const uint32_t n = GmClockFan(kUnit, f * 6.2831855f, xy);
        ASSERT_EQ(size_t(n) * 2, words.size() - 1) << "at " << f;
        for (uint32_t i = 0; i < 2 * n; ++i)
            EXPECT_NEAR(xy[i], std::stof(words[i + 1]), 2e-5) << "at " << f << " value " << i;
        if (f == 0) {
            EXPECT_EQ(n, 15u);
        }
        if (f == 1) {
            EXPECT_EQ(n, 0u);
        }
    }
    // Without this count, a model that printed no fan lines would let the loop pass with nothing
    // checked.
    EXPECT_EQ(fans, 5u);
    // The first x is greater than the second, which the fan refuses.
    static constexpr float kInverted[4] = {1, 0, 0, 1};
    float xy[30];
    EXPECT_ASSERTS(GmClockFan(kInverted, 0, xy));
    GmClock clock{};
    GmClockInit(&clock, 10);
    EXPECT_ASSERTS(GmClockSet(&clock, 11, 10));
    // The return value tells whether the clock still runs. After 4 of 10 it does; 7 more would
    // make 11, so the clock stops and elapsed is held at 10.
    EXPECT_EQ(GmClockAdvance(&clock, 4), 1u);
    EXPECT_EQ(GmClockAdvance(&clock, 7), 0u);
    EXPECT_EQ(clock.elapsed, 10.0f);
    GmClockFree(&clock);
}

// The rules are first checked as a pure function over a table, then on a control, where the badges
// also decide whether the plain overlay may show.
TEST_F(GmCtlSkImage, RequirementBadgesFollowTheirTable) {
    SkillDef combo = Row(0, 4), hex = Row(0, 6), other = Row(0, 25), plain = Row(0, 9);
    combo.attackKind = 2;
    SkillDef onTarget = Row(0, 9);
    onTarget.stateBits = 2;
    SkillDef twoConditions = Row(0, 9);
    twoConditions.stateBits = 1 | 8;
    // 0xB9 and the 0x46 below share no bit and together fill the byte. The table expects weapon
    // badge 4 for the first set and 5 for the second.
    SkillDef allWeapons = Row(0, 9);
    allWeapons.attackBits = 0xB9;
    SkillDef caster = Row(0, 9);
    caster.attackBits = 0x46;
    SkillDef bow = Row(0, 9);
    bow.attackBits = 0x10;
    struct Case {
        const char *what;
        uint32_t style;
        const SkillDef *skill;
        uint32_t agent, controlled, valid, mode, condition, flags, observing, held;
        GmSkBadges want;
    };
    constexpr uint32_t W = kGmSkImageWatch;
    // The rows are filled by position, so a new field has to go into each of them. In the expected
    // badges, 6, 6 and 9 mean no category, target or weapon badge, and the last number is the
    // unmet mark. A held weapon is a code and not a bit number: 0xB9 has bit 5 set and bit 2
    // clear, yet held 5 is unmet and held 2 is met.
    const Case cases[] = {
        {"no skill", W, nullptr, 5, 5, 0, 0, 0, 0, 0, 0, {6, 6, 9, 0}},
        {"combo state before kind", 0, &combo, 0, 0, 0, 0, 0, 0, 0, 0, {2, 6, 9, 0}},
        {"kind 6", 0, &hex, 0, 0, 0, 0, 0, 0, 0, 0, {3, 6, 9, 0}},
        {"kind 25", 0, &other, 0, 0, 0, 0, 0, 0, 0, 0, {5, 6, 9, 0}},
        {"no category", 0, &plain, 0, 0, 0, 0, 0, 0, 0, 0, {6, 6, 9, 0}},
        {"target unmet, watching", W, &onTarget, 5, 5, 0, 0, 0, 0, 0, 0, {6, 1, 9, 1}},
        {"target unmet, not watching: badge, no frame", 0, &onTarget, 5, 5, 0, 0, 0, 0, 0, 0, {6, 1, 9, 0}},
        {"target met", W, &onTarget, 5, 5, 1, 2, 1, 0, 0, 0, {6, 6, 9, 0}},
        {"met only in modes 2 and 3", W, &onTarget, 5, 5, 1, 4, 1, 0, 0, 0, {6, 1, 9, 1}},
        {"not the controlled character", W, &onTarget, 5, 6, 0, 0, 0, 0, 0, 0, {6, 6, 9, 0}},
        {"one of two conditions met", W, &twoConditions, 5, 5, 1, 3, 3, 0, 0, 0, {6, 0, 9, 1}},
        {"both met", W, &twoConditions, 5, 5, 1, 3, 3, 0x80, 0, 0, {6, 6, 9, 0}},
        {"all weapons: badge 4 before bit 1", W, &allWeapons, 5, 0, 0, 0, 0, 0, 0, 5, {6, 6, 4, 1}},
        {"all weapons, one held", W, &allWeapons, 5, 0, 0, 0, 0, 0, 0, 2, {6, 6, 9, 0}},
        {"caster weapons", W, &caster, 5, 0, 0, 0, 0, 0, 0, 0, {6, 6, 5, 1}},
        {"bow held", W, &bow, 5, 0, 0, 0, 0, 0, 0, 15, {6, 6, 9, 0}},
        {"observing never looks", W, &bow, 5, 0, 0, 0, 0, 0, 1, 0, {6, 6, 9, 0}},
        {"not watching: no weapon badge", 0, &bow, 5, 0, 0, 0, 0, 0, 0, 0, {6, 6, 9, 0}},
        {"no agent", W, &bow, 0, 0, 0, 0, 0, 0, 0, 0, {6, 6, 9, 0}},
    };
    for (const Case &c : cases) {
        // This initialiser takes the agent before the skill, the other way round from the table's
        // rows.
        const GmSkBadges b = GmCtlSkRequirements(
            {c.style, c.agent, c.skill, c.controlled, c.valid, c.mode, c.condition, c.flags, c.observing, c.held});
        EXPECT_EQ(b.category, c.want.category) << c.what;
        EXPECT_EQ(b.target, c.want.target) << c.what;
        EXPECT_EQ(b.weapon, c.want.weapon) << c.what;
        EXPECT_EQ(b.unmet, c.want.unmet) << c.what;
    }

    // On the control: an unmet weapon makes child 13, whose frame keeps the
    // plain overlay away until the skill goes.
    SkillDef sword = Row(3, 9);
    sword.attackBits = 1;
    ConstSupplySkillForTest(3, sword);
    const HFrame image = Image(kGmSkImageWatch, 100, 100);
    Frame();
    // A watching image with neither agent nor skill has no requirement to show, so the child is
    // not created.
    EXPECT_FALSE(Child(image, kGmSkChildBadges));
    FrSendMsg(image, kGmSkImageAgent, 5, nullptr);
    FrSendMsg(image, kGmSkImageSkill, 3, nullptr);
    ASSERT_TRUE(Child(image, kGmSkChildBadges));
    uint32_t unmet = 0;
    FrSendMsg(Child(image, kGmSkChildBadges), kGmSkBadgesUnmet, 0, &unmet);
    EXPECT_EQ(unmet, 1u);
    // The request is refused for now but remembered: once the skill is cleared below and the
    // badges go, the plain overlay appears without being asked for again.
    FrSendMsg(image, kGmSkImagePlain, 1, nullptr);
    EXPECT_FALSE(Child(image, kGmSkChildPlain));
    FrSendMsg(image, kGmSkImageSkill, 0, nullptr);
    EXPECT_FALSE(Child(image, kGmSkChildBadges));
    EXPECT_TRUE(Child(image, kGmSkChildPlain));
    // The messages check their input: skill number 3422, hotkey 118 and a null flash time all
    // assert. Key 117 is different: GmCtlHotkeyCell answers it with -1, for no cell.
    EXPECT_ASSERTS(FrSendMsg(image, kGmSkImageSkill, 3422, nullptr));
    EXPECT_ASSERTS(FrSendMsg(image, kGmSkImageHotkey, 118, nullptr));
    EXPECT_ASSERTS(FrSendMsg(image, kGmSkImageChargeFlash, 0, nullptr));
}

TEST_F(GmCtlSkImage, OverlaysHideUnderTheOnesBeforeThem) {
    // The clock's pair is seconds remaining and total. The meter's pair is the charge reached and
    // the charge needed.
    const float recharge[2] = {5, 10};
    const uint32_t charge[2] = {1, 5};
    struct Case {
        const char *what;
        uint32_t wash, clock, anim, charge, plain;
        int shown[4];  // wash, clock, animation, charge: 1 shown, 0 hidden, -1 absent
        bool plainChild;
    };
    const Case cases[] = {
        {"a wash hides the rest", 1, 1, 1, 1, 1, {1, 0, 0, 0}, false},
        {"a clock hides the animation, not the meter", 0, 1, 1, 1, 0, {-1, 1, 0, 1}, false},
        {"the animation hides the meter", 0, 0, 1, 1, 0, {-1, -1, 1, 0}, false},
        {"the meter alone", 0, 0, 0, 1, 1, {-1, -1, -1, 1}, false},
        {"the plain overlay once nothing else shows", 0, 0, 0, 0, 1, {-1, -1, -1, -1}, true},
    };
    for (const Case &c : cases) {
        const HFrame image = Image(0, 100, 100);
        // The plain overlay is requested first, so it has to give way to overlays that arrive
        // after it.
        FrSendMsg(image, kGmSkImagePlain, c.plain, nullptr);
        FrSendMsg(image, kGmSkImageWash, c.wash, nullptr);
        // A null pair means no clock, as it means no meter further down.
        FrSendMsg(image, kGmSkImageRecharge, c.clock ? reinterpret_cast<uintptr_t>(recharge) : 0, nullptr);
        FrSendMsg(image, kGmSkImageAnimation, c.anim, nullptr);
        FrSendMsg(image, kGmSkImageCharge, c.charge ? reinterpret_cast<uintptr_t>(charge) : 0, nullptr);
        const uint32_t ids[4] = {kGmSkChildWash, kGmSkChildClock, kGmSkChildAnimation, kGmSkChildCharge};
        for (int i = 0; i < 4; ++i) {
            const HFrame child = Child(image, ids[i]);
            // Hidden and absent are different results. A covered overlay stays as a hidden child,
            // while one that was never switched on has no child at all.
            EXPECT_EQ(child ? int(FrIsShown(child) != 0) : -1, c.shown[i]) << c.what << ", child " << ids[i];
        }
        EXPECT_EQ(Child(image, kGmSkChildPlain) != 0, c.plainChild) << c.what;
        FrDestroy(image);
    }
    // The meter's and the clock's end: {5, 5} and remaining 0 remove them.
    const HFrame image = Image(0, 100, 100);
    FrSendMsg(image, kGmSkImageCharge, reinterpret_cast<uintptr_t>(charge), nullptr);
    const uint32_t full[2] = {5, 5};
    FrSendMsg(image, kGmSkImageCharge, reinterpret_cast<uintptr_t>(full), nullptr);
    EXPECT_FALSE(Child(image, kGmSkChildCharge));
    FrSendMsg(image, kGmSkImageRecharge, reinterpret_cast<uintptr_t>(recharge), nullptr);
    ASSERT_TRUE(Child(image, kGmSkChildClock));
    // The clock runs out on its ticks and tells the image, which removes it.
    const FrTickMsg tick{2, 2};
    // Each tick is 2 seconds and 5 remain, so the clock must survive two ticks (4 seconds) and end
    // on the third (6). The child test in the loop stops the ticks early if the clock has already
    // gone, and the assertion after it then reports that.
    for (int i = 0; i < 2 && Child(image, kGmSkChildClock); ++i)
        FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&tick), nullptr);
    ASSERT_TRUE(Child(image, kGmSkChildClock)) << "4 of 5 seconds";
    FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&tick), nullptr);
    EXPECT_FALSE(Child(image, kGmSkChildClock));
    const float done[2] = {0, 10};
    FrSendMsg(image, kGmSkImageRecharge, reinterpret_cast<uintptr_t>(recharge), nullptr);
    FrSendMsg(image, kGmSkImageRecharge, reinterpret_cast<uintptr_t>(done), nullptr);
    EXPECT_FALSE(Child(image, kGmSkChildClock));
}

TEST_F(GmCtlSkImage, ChargeMeterFlashesFasterAsItsTimeRunsOut) {
    GmSkChargeFlash flash;
    GmCtlSkChargeFlashStart(&flash, 10);
    std::vector<float> toggles;
    // 2600 steps of 1/240 second make about 10.8 seconds, enough to run past the end of the 10.
    const float dt = 1.0f / 240;
    float t = 0;
    for (int i = 0; i < 2600; ++i) {
        t += dt;
        const uint32_t hidden = flash.hidden;
        // The tick returns nonzero when the visibility changes. The last change, which hides the
        // meter when the time is up, is no flash and is left out by the timeLeft test.
        if (GmCtlSkChargeFlashTick(&flash, dt) && flash.timeLeft > 0) {
            EXPECT_NE(flash.hidden, hidden);
            toggles.push_back(t);
        }
    }
    ASSERT_GT(toggles.size(), 10u);
    EXPECT_NEAR(toggles.front(), 6, 2 * dt) << "steady for the first 6 seconds";
    EXPECT_NEAR(toggles[1] - toggles[0], 0.33333334f, 2 * dt);
    for (size_t i = 1; i < toggles.size(); ++i) {
        const float left = 10 - toggles[i - 1], gap = toggles[i] - toggles[i - 1];
        // The gap is an eighth of the time left, held between 1/16 and 1/3 second. With 4 seconds
        // left, 0.5 is cut to 1/3; with 2 left it is 0.25; below half a second it stays at 0.0625.
        // The tolerance is two steps because a change can fall only on a tick.
        const float want = std::min(std::max(left / 8, 0.0625f), 0.33333334f);
        EXPECT_NEAR(gap, want, 2 * dt) << "after " << toggles[i - 1];
    }
    EXPECT_EQ(flash.hidden, 1u) << "hidden once the time is up";
    GmSkChargeFlash none;
    // Zero seconds means that the flash is off, and not that the time is already up, so the meter
    // stays visible.
    GmCtlSkChargeFlashStart(&none, 0);
    EXPECT_EQ(GmCtlSkChargeFlashTick(&none, 0.5f), 0u) << "0 seconds: no flashing";
    EXPECT_EQ(none.hidden, 0u);
}

TEST_F(GmCtlSkImage, CountdownBarAndCaptureBurstFollowTheirValues) {
    SkillDef hex = Row(4, 6);
    ConstSupplySkillForTest(4, hex);
    const HFrame image = Image(kGmSkImageKindBorder, 100, 100);
    FrSendMsg(image, kGmSkImageSkill, 4, nullptr);
    struct Case {
        float remaining, total;
        uint32_t value;
    };
    // The bar's value is the remaining share of 10000: 5 of 10 gives 5000. An infinite remainder
    // fills the bar, and a total of 0 gives an empty one although 3 seconds remain.
    const Case cases[] = {{5, 10, 5000}, {__builtin_inff(), 3, 10000}, {3, 0, 0}};
    for (const Case &c : cases) {
        const float pair[2] = {c.remaining, c.total};
        FrSendMsg(image, kGmSkImageCountdown, reinterpret_cast<uintptr_t>(pair), nullptr);
        const HFrame countdown = Child(image, kGmSkChildCountdown);
        ASSERT_TRUE(countdown);
        uint32_t value = 0, maximum = 0;
        // Message 70 reads the bar's value and 71 its maximum; the bar is child 0 of the
        // countdown.
        FrSendMsg(FrGetChild(countdown, 0), 70, 0, &value);
        FrSendMsg(FrGetChild(countdown, 0), 71, 0, &maximum);
        EXPECT_EQ(maximum, 10000u);
        EXPECT_EQ(value, c.value) << c.remaining << " of " << c.total;
    }
    FrSendMsg(image, kGmSkImageCountdown, 0, nullptr);
    EXPECT_FALSE(Child(image, kGmSkChildCountdown));
    EXPECT_EQ(GmCtlSkKindColor(kGmSkImageKindBorder, ConstGetSkill(4)), 0xFFA8D438u);
    EXPECT_EQ(GmCtlSkKindColor(0, ConstGetSkill(4)), 0xFFC3C1BBu);
    EXPECT_EQ(GmCtlSkKindColor(kGmSkImageKindBorder, nullptr), 0xFFFFFFFFu);

    // The burst: dark at 0, full from 0.3 to 2.7 seconds, gone after 3.
    EXPECT_EQ(GmCtlSkCaptureByte(0), 0u);
    // Halfway through the 0.3 seconds of fading in, 127.5 is cut to 127 and not rounded up.
    EXPECT_EQ(GmCtlSkCaptureByte(0.15f), 127u);
    EXPECT_EQ(GmCtlSkCaptureByte(0.3f), 255u);
    EXPECT_EQ(GmCtlSkCaptureByte(2.69f), 255u);
    EXPECT_EQ(GmCtlSkCaptureByte(3), 0u);
    FrSendMsg(image, kGmSkImageCapture, 0, nullptr);
    // Sending the message again must neither upset the running burst nor extend its time, as the
    // count of seconds below shows.
    FrSendMsg(image, kGmSkImageCapture, 0, nullptr);
    const HFrame burst = Child(image, kGmSkChildCapture);
    ASSERT_TRUE(burst);
    const FrRenderMsg second{1};
    // Three renders of one second reach exactly 3, which still counts as running. The fourth
    // passes it, and a Frame follows before the handle is tested.
    for (int i = 0; i < 3; ++i)
        FrBroadcast(kFrMsgRender, reinterpret_cast<uintptr_t>(&second), nullptr);
    EXPECT_TRUE(FrIsValid(burst)) << "3 seconds are not past 3";
    FrBroadcast(kFrMsgRender, reinterpret_cast<uintptr_t>(&second), nullptr);
    Frame();
    EXPECT_FALSE(FrIsValid(burst));
}

TEST_F(GmCtlSkImage, DrawsTheBlendOfIconAndBorderGreyedAndUnderTheClock) {
    const auto model = Model();
    // Finds the model's line by kind and by both colours printed as eight hex digits, and returns
    // its red, green and blue. A missing line is reported and gives black, so the test goes on and
    // its later comparisons show the mismatch as well.
    auto expect = [&](const char *head, const char *kind, uint32_t icon, uint32_t edge) {
        char i[16], e[16];
        snprintf(i, sizeof i, "%08X", icon);
        snprintf(e, sizeof e, "%08X", edge);
        for (auto it = model.lower_bound(head); it != model.upper_bound(head); ++it)
            if (it->second[0] == kind && it->second[1] == i && it->second[2] == e)
                return std::vector<uint32_t>{uint32_t(std::stoul(it->second[3])), uint32_t(std::stoul(it->second[4])),
                                             uint32_t(std::stoul(it->second[5]))};
        ADD_FAILURE() << "no model line " << head << " " << kind;
        return std::vector<uint32_t>{0, 0, 0};
    };
    auto near = [&](uint32_t got, const std::vector<uint32_t> &want, const char *what) {
        EXPECT_NEAR(double(Channel(got, 16)), want[0], 2) << what;
        EXPECT_NEAR(double(Channel(got, 8)), want[1], 2) << what;
        EXPECT_NEAR(double(Channel(got, 0)), want[2], 2) << what;
    };
    // The fourth image is given no skill at first, so that it draws the default icon; it is used
    // again for the missing icon at the end.
    const HFrame normal = Image(0, 100, 100), greyed = Image(0, 200, 100), clocked = Image(0, 300, 100),
                 empty = Image(0, 400, 100);
    for (HFrame f : {normal, greyed, clocked})
        FrSendMsg(f, kGmSkImageSkill, 1, nullptr);
    FrSendMsg(greyed, kGmSkImageGrey, 1, nullptr);
    // 7.5 of 10 seconds remain, so 2.5 have run, a quarter of the turn.
    const float quarter[2] = {7.5f, 10};
    FrSendMsg(clocked, kGmSkImageRecharge, reinterpret_cast<uintptr_t>(quarter), nullptr);
    FrUnregisterMsg(Child(clocked, kGmSkChildClock), kFrMsgTick);  // held at a quarter
    struct Probe {
        int x, y;
        std::vector<uint32_t> want;
        const char *what;
    };
    // The images are 64 wide and y grows upwards. 132 is the middle of an image that starts at
    // 100. In the clocked image, from 300 to 364, the point 348, 148 lies in the upper right
    // quarter, the first one the clock sweeps, and the two points at x = 316 lie in the shaded
    // left half.
    const Probe probes[] = {
        {132, 132, expect("blend", "normal", kIconColor, kAtlasColor), "normal"},
        {232, 132, expect("blend", "greyed", kIconColor, kAtlasColor), "greyed"},
        {348, 148, expect("blend", "normal", kIconColor, kAtlasColor), "the quarter that has run"},
        {316, 116, expect("shade", "normal", kIconColor, kAtlasColor), "the part still to run"},
        {316, 148, expect("shade", "normal", kIconColor, kAtlasColor), "upper left, still to run"},
        {432, 132, expect("blend", "normal", kDefaultColor, kAtlasColor), "no skill: the default icon"},
    };
    // The icon, the border and the default icon load on their own time: wait
    // until every probe shows its picture, then check each.
    const auto close = [](uint32_t got, const std::vector<uint32_t> &want) {
        // The shift 16 - 8 * i visits red, green and blue in the order of the model's values. The
        // limit of 2 is the same one near uses.
        for (int i = 0; i < 3; ++i)
            if (std::abs(int(Channel(got, 16 - 8 * i)) - int(want[i])) > 2)
                return false;
        return true;
    };
    EXPECT_TRUE(FramesUntil([&] {
        for (const Probe &p : probes)
            if (!close(At(p.x, p.y), p.want))
                return false;
        return true;
    })) << "the textures load";
    // Checked once more after the wait, because a timeout says only that some probe failed; this
    // names the probe and the channel's values.
    for (const Probe &p : probes)
        near(At(p.x, p.y), p.want, p.what);
    // The cache holds one reference an image showing the skill.
    EXPECT_EQ(GmCtlTexCacheRefsForTest(GmCtlTexCacheShared(), kIcon), 3u);
    // Clearing the skill gives the image's reference back, from 3 to 2. The repeat below must not
    // release it a second time, or the two other images would lose a texture they still show.
    FrSendMsg(normal, kGmSkImageSkill, 0, nullptr);
    EXPECT_EQ(GmCtlTexCacheRefsForTest(GmCtlTexCacheShared(), kIcon), 2u);
    FrSendMsg(normal, kGmSkImageSkill, 0, nullptr);
    EXPECT_EQ(GmCtlTexCacheRefsForTest(GmCtlTexCacheShared(), kIcon), 2u) << "the same skill changes nothing";
    // A skill whose icon file has not arrived waits under the placeholder.
    FrSendMsg(empty, kGmSkImageSkill, 2, nullptr);
    Frame();
    EXPECT_TRUE(Child(empty, kGmSkChildPlaceholder));
    FrSendMsg(empty, kGmSkImageSkill, 1, nullptr);
    // The switch to a skill with a loaded icon removes the placeholder within the message, without
    // a Frame.
    EXPECT_FALSE(Child(empty, kGmSkChildPlaceholder));
    // A clone of the model for a drag image is the caller's.
    GmSkImageModelOut clone{};
    FrSendMsg(normal, kGmSkImageCloneModel, 0, &clone);
    ASSERT_TRUE(clone.model);
    EXPECT_EQ(clone.rect[2], 1.0f);
    HandleCloseClear(&clone.model);
}

TEST_F(GmCtlSkImage, SelectionQuadAndPreferenceHelpers) {
    // The id 90 keeps this child away from the fixture's counter, which starts at 1.
    const HFrame sel = FrCreate(parent, 0, 90, GmCtlSelectionProc, 0, nullptr);
    const FrPoint at{500, 300};
    const FrSize size{64, 64};
    FrSetRect(sel, &at, &size);
    Frame();
    EXPECT_TRUE(Models(sel, 0).empty()) << "no marks, nothing drawn";
    // Message 70 sets the marks: 1 makes one quad on the next Frame and 0 removes it.
    FrSendMsg(sel, 70, 1, nullptr);
    Frame();
    EXPECT_EQ(Models(sel, 0).size(), 1u);
    FrSendMsg(sel, 70, 0, nullptr);
    Frame();
    EXPECT_TRUE(Models(sel, 0).empty());

    HGrMaterial material = GrBuildColorMaterial(0xFFFFFFFFu, 992, 0);
    const float rect[4] = {1, 2, 3, 5}, origin[2] = {0.25f, 0.5f}, extent[2] = {0.5f, 0.25f};
    HGrModel quad = GmCtlSkBuildQuadModel(rect, material, origin, extent);
    const std::vector<FrProbeVertex> v = FrModelVertices(quad);
    ASSERT_EQ(v.size(), 4u);
    // The rectangle is left, bottom, right, top, and the texture's t runs downwards. The bottom
    // corners get 0.5 + 0.25 = 0.75 and the top ones 0.5, while s goes from 0.25 to 0.75.
    const float want[4][4] = {{1, 2, 0.25f, 0.75f}, {3, 2, 0.75f, 0.75f}, {1, 5, 0.25f, 0.5f}, {3, 5, 0.75f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, want[i][0]);
        EXPECT_EQ(v[i].y, want[i][1]);
        EXPECT_EQ(v[i].s, want[i][2]);
        EXPECT_EQ(v[i].t, want[i][3]);
    }
    // The two triangles share the diagonal between vertices 1 and 2 and wind the same way.
    EXPECT_EQ(FrModelIndices(quad), (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    // The test owns both the quad and the material and closes each itself.
    HandleCloseClear(&quad);
    EXPECT_ASSERTS(GmCtlSkBuildQuadModel(rect, nullptr, origin, extent));
    HandleCloseClear(&material);

    // The starting value 99 shows that the count is written in each call, also for preference 0,
    // which has no table and gives null with a count of 0.
    uint32_t n = 99;
    const GmCtlPrefPair *sort = GmCtlSkListPrefValues(17, &n);
    ASSERT_EQ(n, 8u);
    EXPECT_EQ(sort[3].stored, 3u);
    EXPECT_EQ(sort[3].code, 7u);
    EXPECT_EQ(GmCtlSkListPrefValues(16, &n)[0].code, 2u);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(GmCtlSkListPrefValues(0, &n), nullptr);
    EXPECT_EQ(n, 0u);
    // Keys 49 to 57 and 96 to 104 both give cells 0 to 8, and 48 and 95 share cell 9. Keys 32 and
    // 43 give 10 and 21 through key - 22. Key 44 would give 22 by that rule but has no cell, so it
    // has to be tested first, as does 117.
    for (uint32_t key : {49u, 57u, 96u, 104u, 48u, 95u, 32u, 43u, 44u, 117u})
        EXPECT_EQ(GmCtlHotkeyCell(key), key == 44 || key == 117 ? -1
                                          : key == 48 || key == 95 ? 9
                                          : key < 48               ? int32_t(key - 22)
                                          : key < 96               ? int32_t(key - 49)
                                                                   : int32_t(key - 96))
            << key;
}

}  // namespace gm_ctl_sk_image_test
