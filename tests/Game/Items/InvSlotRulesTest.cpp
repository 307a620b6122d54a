// The inventory slot's drag rules against a Python model written from the
// rules over generated slots and items: every drag kind, the slot flags
// and masks, the bag-position-4 exception and the salvage rules.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Game/Items/InvApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Reads twelve numbers in the order the model prints them. A bad or missing one sets the stream's
// fail state, which the caller checks once after the whole line.
InvItemFacts ReadFacts(std::istringstream &in) {
    InvItemFacts f{};
    in >> f.id >> f.type >> f.flags >> f.typeClass >> f.usable >> f.equipped >> f.bagIndex >> f.bagUsed >>
        f.upgradeKind >> f.kitKind >> f.extraId >> f.playerOwned;
    return f;
}

TEST(InvSlotRules, AnswersEqualTheModelForEveryCase) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Items/inv_slot_rules_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    uint32_t cases = 0, mismatches = 0;
    // A line holds 30 numbers: the drag kind and three slot values, twelve facts each for the held
    // and the dragged item, then the expected code and draggedOver.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        uint32_t kind = 0, code = 0, over = 0;
        InvDragCase c{};
        in >> kind >> c.flags >> c.acceptMask >> c.upgradeFits;
        c.held = ReadFacts(in);
        c.dragged = ReadFacts(in);
        in >> code >> over;
        ASSERT_FALSE(in.fail()) << line;
        const InvDragAnswer a = InvSlotDragAnswer(c, kind);
        ++cases;
        if (a.code != code || a.draggedOver != over) {
            // Only the first ten mismatches are printed, but all are counted.
            if (++mismatches <= 10)
                ADD_FAILURE() << line << " -> " << a.code << " " << a.draggedOver;
        }
    }
    // Catches a model that exits with 0 after printing too few cases.
    EXPECT_EQ(cases, 6000u);
    EXPECT_EQ(mismatches, 0u);
}

TEST(InvSlotRules, UpgradeModeAndSoundFollowTheComponentsFlags) {
    struct Row {
        uint32_t kind, flags, mode, sound;
    };
    // Flags 0x110000 hold both the 0x10000 and the 0x100000 bit and give mode 0, so 0x10000 wins.
    // With none of the three bits the mode is 3. Kind 99 has no sound of its own and gets 144762,
    // as modes 2 and 3 do here.
    const Row rows[] = {
        {2, 0x10000, 0, 144763},      {2, 0x100000, 1, 144764},   {27, 0x10000, 0, 144771},
        {35, 0x100000, 1, 144770},    {2, 0x4000000, 2, 144762},  {5, 0, 3, 144762},
        {99, 0x10000, 0, 144762},     {15, 0x110000, 0, 144767},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(InvUpgradeMode(r.flags), r.mode) << r.kind << " " << r.flags;
        EXPECT_EQ(InvUpgradeSound(r.kind, r.flags), r.sound) << r.kind << " " << r.flags;
    }
}

}  // namespace
