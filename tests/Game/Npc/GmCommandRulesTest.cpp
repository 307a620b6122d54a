// The command buttons' rules as tables over the facts the buttons read:
// when the hero's command button is enabled and which cell and tip it
// shows, what a click sends, and the pet's behaviour-button clicks,
// including a server mode outside the known ones.
#include <gtest/gtest.h>

#include "Game/Npc/GmCommandRules.h"

namespace {

constexpr uint32_t kHero = 40, kFoe = 77, kItem = 9;

// Baseline facts for the tests below: an activated hero, agent 40, in instance type 1. Value
// initialisation zeroes the fields not set here, so bundle, target and selection start out as none
// and a test changes just what its case needs.
GmCmdFacts Hero() {
    GmCmdFacts f{};
    f.instanceType = 1;
    f.agent = kHero;
    f.isHero = 1;
    return f;
}

TEST(GmCommandRules, QualifyingAgentNeedsAvatarAndLivingCharacter) {
    struct Row {
        uint32_t exists, avatar, type, mode, want;
    };
    // Each row that wants 0 differs from the first row in one fact, so a failure points at a
    // single condition. Modes 1 and 4 bracket the accepted 2 and 3.
    const Row rows[] = {
        {1, 1, 219, 2, 1}, {1, 1, 219, 3, 1}, {1, 1, 219, 1, 0}, {1, 1, 219, 4, 0}, {1, 1, 512, 2, 0},  // a gadget
        {1, 0, 219, 2, 0},  // hidden by the avatar module
        {0, 1, 219, 2, 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(GmCmdQualifies(r.exists, r.avatar, r.type, r.mode), r.want)
            << r.exists << r.avatar << " type " << r.type << " mode " << r.mode;
}

TEST(GmCommandRules, HeroButtonStateCellAndTip) {
    struct Row {
        const char *what;
        uint32_t instance, isHero, bundle, target, selected, qualifies;
        uint32_t enabled, cell, tip, second;
    };
    // The rows fix the precedence: a bundle beats a target, and a target beats the selection. With
    // target 5 and kFoe selected the tip names 5; add a bundle and the tip is 57912 with no second
    // agent. Outside instance type 1 the button is disabled with cell 2, yet the tip still follows
    // the facts, which is why it is checked apart from the enabled state.
    const Row rows[] = {
        {"nothing to do", 1, 1, 0, 0, 0, 0, 0, 2, 56287, 0},
        {"selected foe", 1, 1, 0, 0, kFoe, 1, 1, 0, 56285, kFoe},
        {"selected non-qualifying", 1, 1, 0, 0, kFoe, 0, 0, 2, 56287, 0},
        {"has a target", 1, 1, 0, kFoe, 0, 0, 1, 1, 56286, kFoe},
        {"target and selection", 1, 1, 0, 5, kFoe, 1, 1, 1, 56286, 5},
        {"carries a bundle", 1, 1, kItem, kFoe, kFoe, 1, 1, 3, 57912, 0},
        {"outpost, bundle", 0, 1, kItem, kFoe, kFoe, 1, 0, 2, 57912, 0},
        {"outpost, target", 0, 1, 0, kFoe, kFoe, 1, 0, 2, 56288, 0},
        {"other instance type", 2, 1, 0, kFoe, kFoe, 1, 0, 2, 56286, kFoe},
        {"not an activated hero", 1, 0, 0, kFoe, kFoe, 1, 0, 2, 0, 0},
    };
    for (const Row &r : rows) {
        GmCmdFacts f = Hero();
        f.instanceType = r.instance;
        f.isHero = r.isHero;
        f.bundle = r.bundle;
        f.target = r.target;
        f.selected = r.selected;
        f.selectedQualifies = r.qualifies;
        // No row expects 99, so the comparison also proves that the tip call writes its second
        // agent, even where that is 0.
        uint32_t second = 99;
        EXPECT_EQ(GmHeroCmdEnabled(f), r.enabled) << r.what;
        EXPECT_EQ(GmHeroCmdCell(f), r.cell) << r.what;
        EXPECT_EQ(GmHeroCmdTip(f, &second), r.tip) << r.what;
        EXPECT_EQ(second, r.second) << r.what;
    }
    // The bundle alone would enable the button, as in the "carries a bundle" row, so the missing
    // agent is what disables it.
    GmCmdFacts none = Hero();
    none.agent = 0;
    none.bundle = kItem;
    EXPECT_EQ(GmHeroCmdEnabled(none), 0u);
}

TEST(GmCommandRules, HeroClickTogglesTargetAndDropsBundles) {
    GmCmdFacts f = Hero();
    f.selected = kFoe;
    f.selectedQualifies = 1;
    GmCmdClick c = GmHeroCmdClick(f);
    EXPECT_EQ(c.sendTarget, 1u);
    EXPECT_EQ(c.target, kFoe);
    f.target = kFoe;  // the server took the order: the next click calls it off
    // Target 0 is a real order here, told apart from no order by sendTarget being 1.
    c = GmHeroCmdClick(f);
    EXPECT_EQ(c.sendTarget, 1u);
    EXPECT_EQ(c.target, 0u);
    EXPECT_EQ(c.dropOwn + c.dropAgent, 0u);

    // Target and selection are both still kFoe, so this shows the bundle suppressing the target
    // order. dropAgent carries the agent's id while dropOwn is a flag; isOwn chooses which one is
    // filled.
    f.bundle = kItem;
    c = GmHeroCmdClick(f);
    EXPECT_EQ(c.dropAgent, kHero);
    EXPECT_EQ(c.dropOwn, 0u);
    EXPECT_EQ(c.sendTarget, 0u);
    f.isOwn = 1;
    c = GmHeroCmdClick(f);
    EXPECT_EQ(c.dropOwn, 1u);
    EXPECT_EQ(c.dropAgent, 0u);
}

TEST(GmCommandRules, PetClicks) {
    struct Row {
        const char *what;
        uint32_t button, stored, target, selected;
        uint32_t send, wantTarget, wantMode;
    };
    // Button 0 sends a selection that differs from the target, with mode 0: stored 2, target 5,
    // selected 77 gives target 77, mode 0. Otherwise it sends target 0 and repeats the stored
    // mode. Stored mode 7 cannot be repeated, so nothing goes out, but a new selection does not
    // use it and is still sent. Buttons 1 and 2 send their own number as the mode, with no target.
    const Row rows[] = {
        {"attack the selection", 0, 1, 0, kFoe, 1, kFoe, 0},
        {"new selection over a target", 0, 2, 5, kFoe, 1, kFoe, 0},
        {"no selection keeps the mode", 0, 2, 0, 0, 1, 0, 2},
        {"the target again keeps the mode", 0, 1, kFoe, kFoe, 1, 0, 1},
        {"button 1 drops the target", 1, 0, kFoe, kFoe, 1, 0, 1},
        {"button 2", 2, 0, 0, 0, 1, 0, 2},
        {"server mode out of range", 0, 7, kFoe, kFoe, 0, 0, 0},
        {"out-of-range mode, new selection", 0, 7, 0, kFoe, 1, kFoe, 0},
    };
    for (const Row &r : rows) {
        const GmPetClick c = GmPetClickRule(r.button, r.stored, r.target, r.selected);
        EXPECT_EQ(c.send, r.send) << r.what;
        // A click that sends nothing makes no promise about its target and mode, so they are
        // compared only when something is sent.
        if (c.send) {
            EXPECT_EQ(c.target, r.wantTarget) << r.what;
            EXPECT_EQ(c.mode, r.wantMode) << r.what;
        }
    }
}

TEST(GmCommandRules, PetButtonsShowTargetAsAttack) {
    // Mode 0 replaces the stored mode only when there is a target and the last argument is 1; the
    // next two lines each take one of these away.
    EXPECT_EQ(GmPetDisplayMode(2, kFoe, 1), 0u);
    EXPECT_EQ(GmPetDisplayMode(2, kFoe, 0), 2u);
    EXPECT_EQ(GmPetDisplayMode(1, 0, 1), 1u);

    GmCmdFacts f = Hero();
    uint32_t second = 0;
    // Button 0 needs something to attack and is disabled without it, while button 1 stays
    // available with neither target nor selection.
    EXPECT_EQ(GmPetBtnEnabled(0, f), 0u);
    EXPECT_EQ(GmPetBtnTip(0, f, &second), 56287u);
    EXPECT_EQ(GmPetBtnEnabled(1, f), 1u);
    EXPECT_EQ(GmPetBtnTip(2, f, &second), 58776u);
    f.selected = kFoe;
    f.selectedQualifies = 1;
    EXPECT_EQ(GmPetBtnEnabled(0, f), 1u);
    EXPECT_EQ(GmPetBtnTip(0, f, &second), 56285u);
    EXPECT_EQ(second, kFoe);
    f.isHero = 0;  // the pet record is gone
    EXPECT_EQ(GmPetBtnEnabled(0, f), 0u);
    EXPECT_EQ(GmPetBtnTip(0, f, &second), 0u);
}

}  // namespace
