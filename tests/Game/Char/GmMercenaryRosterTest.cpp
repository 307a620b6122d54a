// The mercenary roster on the product skins' headless screen over the
// landed character client: its slots are hero pool records, its commands
// are read as the character client sends them (36 then 92), the doll is a
// recorder that presses as the character doll does, and the world's reads
// (own look and name, the account's slot features) are the test's.
#include "GmStylistFixture.h"

namespace gm_mercenary_test {

using namespace gm_stylist_test;

class MercenaryRoster : public StylistFixture {
protected:
    void TearDown() override {
        ArrayTruncate(&ChCliGetContext()->heroPool, 0);
        StylistFixture::TearDown();
    }
    // Slot i's mercenary: a look, a name and two items.
    static void Mercenary(uint32_t slot, const char16_t *name, uint32_t look) {
        HeroRecord *hero = ChCliSortedFindOrInsert(&ChCliGetContext()->heroPool, 28 + slot);
        hero->lookSource = look;
        StrCopyW(hero->name, name, kChHeroNameChars);
        hero->look[0] = 0x00070000u | 300;  // model 300, dye 7
        hero->look[2] = 301;                // model 301, no dye
        hero->colour[0] = 11;
        hero->colour[2] = 12;
    }
    static void EmptySlot(uint32_t slot) { ChCliSortedFindOrInsert(&ChCliGetContext()->heroPool, 28 + slot); }

    void Open() {
        window = FrCreate(parent, 0x20, 42, MercenaryRosterProc, 0, u"MercenaryRoster");
        ASSERT_TRUE(window);
        Place(window, {100, 80}, {640, 520});
    }
    HFrame PickerRow(uint32_t i) const { return RowOf(Child(kMercenaryPicker), i); }
    uint32_t PickerRows() const { return RowsOf(Child(kMercenaryPicker)); }
    void Spin(uint32_t code) {
        FrNotifyParent(Child(kMercenarySpinner), code, 0, nullptr);
        Frame();
    }
    struct SlotState {
        std::u16string info;
        bool spinner, random, apply;
        bool operator==(const SlotState &) const = default;
    };
    SlotState State() const {
        return {Text(Child(kMercenaryInfoText)), FrIsVisible(Child(kMercenarySpinner)) != 0,
                FrIsEnabled(Child(kMercenaryRandom)) != 0, FrIsEnabled(Child(kMercenaryApply)) != 0};
    }
};

// The slots the three features unlock; a filled slot offers deletion, an
// empty one the spinner and Random unless the own character already is a
// mercenary by exactly its name.
TEST_F(MercenaryRoster, SlotsOfferWhatTheirStateAllows) {
    world.features = {{121, 1}, {120, 1}, {119, 1}};
    Mercenary(0, u"Tolvaric Hero", 0x777);
    EmptySlot(1);
    Open();
    ASSERT_EQ(PickerRows(), 3u);
    const std::u16string named = TextEncodeIdParams(8, {{7, u"Tolvaric Hero"}});
    EXPECT_EQ(State(), (SlotState{named, false, false, true})) << "slot 0 first";

    Click(PickerRow(1));
    EXPECT_EQ(State(), (SlotState{std::u16string(TextEncodeId(93734)), true, true, false}));

    Click(PickerRow(2));
    world.ownName = u"tolvaric hero";
    Click(PickerRow(1));
    EXPECT_EQ(State(), (SlotState{std::u16string(TextEncodeId(93734)), true, true, false}))
        << "the own name compared exactly";
    world.ownName = u"Tolvaric Hero";
    Click(PickerRow(2));
    EXPECT_EQ(State(), (SlotState{std::u16string(TextEncodeId(93733)), false, false, false}))
        << "already a mercenary: no second one";
}

TEST_F(MercenaryRoster, SlotCountsCapAtEightAndNoneShowsSlotZeroWithoutAnOffer) {
    struct Case {
        std::map<int32_t, uint32_t> features;
        uint32_t rows;
    } cases[] = {{{}, 0}, {{{119, 2}}, 2}, {{{121, 5}, {120, 4}, {119, 0xFFFFFFFF}}, 8}};
    for (const Case &c : cases) {
        world.features = c.features;
        Open();
        EXPECT_EQ(PickerRows(), c.rows);
        if (c.rows == 0) {
            EXPECT_EQ(State(), (SlotState{std::u16string(TextEncodeId(93734)), false, false, false}));
        }
        FrDestroy(window);
        Frame();
    }
}

// Down from option 0 wraps to 13, up from 13 to 0; Random then makes the
// own character the selected slot's mercenary with the option + 1.
TEST_F(MercenaryRoster, TheSpinnerWrapsAndRandomSendsTheOptionPlusOne) {
    world.features = {{121, 2}};
    Open();
    const std::u16string option0 = TextEncodeId(93735);
    EXPECT_EQ(Text(Child(kMercenaryCostText)), option0);
    Spin(kCtlScrollStepForward);
    EXPECT_EQ(Text(Child(kMercenaryCostText)), std::u16string(TextEncodeId(93911)));
    Spin(kCtlScrollStepBack);
    EXPECT_EQ(Text(Child(kMercenaryCostText)), option0);
    Spin(kCtlScrollStepForward);
    Click(PickerRow(1));
    Click(Child(kMercenaryRandom));
    EXPECT_EQ(world.sent, (std::vector<Sent>{{36, {29}}, {92, {29, 14}}}));
}

// The delete dialog's OK follows the typed name after normalising; OK
// deletes (36, then 92 with 0) and Cancel leaves the slot.
TEST_F(MercenaryRoster, DeletingTakesTheNameTypedAgain) {
    world.features = {{121, 1}};
    Mercenary(0, u"Tolvaric Hero", 0x777);
    struct Case {
        std::u16string typed;
        bool ok;
    } cases[] = {
        {u"Tolvaric Hero", true},
        {u"  tolvaric   HERO ", true},  // normalised to the name
        {u"Tolvaric Her", false},
        {u"Tolvaric Hero2", false},
    };
    Open();
    for (const Case &c : cases) {
        Click(Child(kMercenaryApply));
        const HFrame dlg = Child(kMercenaryDeleteDlg);
        ASSERT_TRUE(dlg);
        const HFrame ok = FrGetChild(dlg, kMercenaryDeleteOk);
        EXPECT_FALSE(FrIsEnabled(ok)) << "nothing typed yet";
        Type(c.typed);
        EXPECT_EQ(FrIsEnabled(ok) != 0, c.ok) << std::string(c.typed.begin(), c.typed.end());
        Click(FrGetChild(dlg, kMercenaryDeleteCancel));
        EXPECT_FALSE(FrIsValid(dlg));
    }
    EXPECT_TRUE(world.sent.empty()) << "Cancel deletes nothing";

    Click(Child(kMercenaryApply));
    const HFrame dlg = Child(kMercenaryDeleteDlg);
    Type(u"Tolvaric Hero");
    Click(FrGetChild(dlg, kMercenaryDeleteOk));
    EXPECT_EQ(world.sent, (std::vector<Sent>{{36, {28}}, {92, {28, 0}}}));
    EXPECT_FALSE(FrIsValid(dlg));
    EXPECT_EQ(State(), (SlotState{std::u16string(TextEncodeId(93734)), true, true, false}))
        << "the slot is empty again";
}

// The portraits: a filled slot's doll gets its look and items and fades in;
// an empty one stays clear. The preview of an empty slot is the own
// character in its equipment, the costume slots by the player's flags.
TEST_F(MercenaryRoster, PortraitsFadeInAndThePreviewShowsTheOwnCharacterForAnEmptySlot) {
    world.features = {{121, 2}};
    world.flags = 0x10;
    Mercenary(0, u"Tolvaric Hero", 0x777);
    Open();
    const DollHeard &filled = world.dolls[FrGetChild(PickerRow(0), kStylistRowDoll)];
    const DollHeard &empty = world.dolls[FrGetChild(PickerRow(1), kStylistRowDoll)];
    EXPECT_EQ(filled.appearance, 0x777u);
    ASSERT_EQ(filled.items.size(), 2u);
    EXPECT_EQ(filled.items[0].model, 300u);
    EXPECT_EQ(filled.items[0].dye, 7u);
    EXPECT_EQ(filled.items[0].extra, 11u);
    EXPECT_EQ(filled.colour, kStylistRowSelectedColour) << "slot 0 selected";
    EXPECT_EQ(empty.colour, kStylistRowColour);
    bool done = false;
    for (int i = 0; i < 200 && !done; ++i) {
        Frame();
        done = filled.alpha >= 1.0f;
    }
    EXPECT_TRUE(done) << "faded in within a second of timers";
    EXPECT_EQ(empty.alpha, 0.0f);

    const DollHeard &preview = world.dolls[FrGetChild(Child(kMercenaryPreview), kMercenaryPreviewDoll)];
    EXPECT_EQ(preview.appearance, 0x777u);
    EXPECT_EQ(preview.items.size(), 2u);
    EXPECT_EQ(preview.items[1].dye, 43u) << "an undyed item shows dye 43";
    Click(PickerRow(1));
    EXPECT_EQ(preview.appearance, kOwnLook);
    std::vector<uint32_t> slots, items;
    for (const GmStylistDollSlot &s : preview.slots) {
        slots.push_back(s.slot);
        items.push_back(s.item);
    }
    EXPECT_EQ(slots, (std::vector<uint32_t>{2, 3, 4, 5, 6, 7})) << "the costume (0x10), not its headgear (0x40)";
    EXPECT_EQ(items, (std::vector<uint32_t>{502, 503, 504, 505, 506, 507}));
}

}  // namespace gm_mercenary_test
