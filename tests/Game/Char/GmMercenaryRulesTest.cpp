// The mercenary roster's rules: the unlocked slots, the spinner's wrap and
// texts, what a filled, an empty and an "already" slot offer, and the
// delete dialog's name check after normalising.
#include <gtest/gtest.h>

#include "Game/Char/GmCharApi.h"

namespace {

// Calls the roster's rule functions directly, with no frames, world or fixture, so each
// expectation depends on its arguments alone. The cases go from the slot count and selection
// through the spinner's options to the choices a slot offers and the name check before deletion.
TEST(MercenaryRules, SlotsSumTheThreeFeaturesUpToEight) {
    EXPECT_EQ(MercenarySlotCount(0, 0, 0), 0u);
    EXPECT_EQ(MercenarySlotCount(1, 2, 3), 6u);
    EXPECT_EQ(MercenarySlotCount(4, 4, 4), 8u);
    // In 32 bits 0xFFFFFFFF + 2 would come out as 1, so the sum has to be capped without
    // overflowing first.
    EXPECT_EQ(MercenarySlotCount(0xFFFFFFFF, 2, 0), 8u);  // no wrap to a small count
    EXPECT_EQ(MercenaryHeroOf(7), 35u);
    // With 3 slots the valid indexes are 0 to 2, so a selection of 3 falls back to 0 while 2
    // stays.
    EXPECT_EQ(MercenarySelectSlot(3, 3), 0u);
    EXPECT_EQ(MercenarySelectSlot(2, 3), 2u);
}

TEST(MercenaryRules, TheSpinnerWrapsAndItsTextsRunInTheirOrder) {
    EXPECT_EQ(MercenaryOptionStep(13, 1), 0u);
    EXPECT_EQ(MercenaryOptionStep(0, -1), 13u);
    EXPECT_EQ(MercenaryOptionStep(5, 1), 6u);
    // Options 0 to 9 step by 16, up to 93879. The next id in that run, 93895, belongs to option 12
    // and not to 10, so one formula cannot serve all 14 options.
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(MercenaryOptionText(i), 93735u + 16 * i);
    EXPECT_EQ(MercenaryOptionText(10), 93927u);
    EXPECT_EQ(MercenaryOptionText(11), 93943u);
    EXPECT_EQ(MercenaryOptionText(12), 93895u);
    EXPECT_EQ(MercenaryOptionText(13), 93911u);
}

TEST(MercenaryRules, AFilledSlotOffersDeletionAndACharacterIsAMercenaryOnce) {
    // A null and an empty name both count as an empty slot, leaving slots 0 and 3 filled.
    const char16_t *names[] = {u"Tolvaric", nullptr, u"", u"Vendral Scout"};
    struct Row {
        uint32_t slot, count;
        const char16_t *own;
        MercenarySlotView view;
    };
    const Row rows[] = {
        {0, 4, u"Ashen", {8, false, false, true}},
        {1, 4, u"Ashen", {93734, true, true, false}},
        {1, 4, u"Vendral Scout", {93733, false, false, false}},
        {2, 4, u"tolvaric", {93734, true, true, false}},   // exact comparison
        {1, 3, u"Vendral Scout", {93734, true, true, false}},  // slot 3 is past the count
        {0, 0, u"Ashen", {93734, false, false, false}},    // no slots: nothing to make
    };
    for (const Row &r : rows) {
        const MercenarySlotView v = MercenarySlotRule(r.slot, names, r.count, r.own);
        EXPECT_EQ(v.infoText, r.view.infoText) << r.slot << "/" << r.count;
        EXPECT_EQ(v.spinnerShown, r.view.spinnerShown) << r.slot << "/" << r.count;
        EXPECT_EQ(v.randomEnabled, r.view.randomEnabled) << r.slot << "/" << r.count;
        EXPECT_EQ(v.applyEnabled, r.view.applyEnabled) << r.slot << "/" << r.count;
    }
}

TEST(MercenaryRules, TheDeleteDialogAcceptsTheNameOnlyAfterNormalising) {
    struct Row {
        const char16_t *typed;
        bool ok;
    };
    const Row rows[] = {
        {u"Vendral Scout", true},  {u"  vendral   SCOUT ", true}, {u"Vendral Scou", false},
        {u"", false},              {nullptr, false},              {u"Vendral-Scout", false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(MercenaryDeleteNameMatches(r.typed, u"Vendral Scout"), r.ok);
}

}  // namespace
