// The mercenary roster on the product skins' headless screen over the
// landed character client: its slots are hero pool records, its commands
// are read as the character client sends them (36 then 92), the doll is a
// recorder that presses as the character doll does, and the world's reads
// (own look and name, the account's slot features) are the test's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliTable.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Char/GmStylistInt.h"
#include "Game/Hud/GmTradeCartApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_mercenary_test {

constexpr uint32_t kOwnLook = 0x1234567;

struct Sent {
    uint32_t code;
    std::vector<uint32_t> fields;
    bool operator==(const Sent &) const = default;
};

// What the recording doll heard, by frame.
struct DollHeard {
    uint32_t appearance = 0;
    float alpha = -1;
    std::vector<GmStylistDollSlot> slots;
    std::vector<GmStylistDollItem> items;
    uint32_t colour = 0;
};

struct World {
    std::map<int32_t, uint32_t> features;
    std::u16string ownName = u"Vendral Ash";
    uint32_t flags = 0;
    std::vector<Sent> sent;
    std::map<HFrame, DollHeard> dolls;
};
World *g_world = nullptr;

uintptr_t RecordingDoll(const FrameMsg *msg, uintptr_t value, void *out) {
    if (!g_world || !msg->frame)
        return FrDefProc(msg, value, out);
    DollHeard &d = g_world->dolls[msg->frame];
    switch (msg->id) {
    case kStylistDollMsgAppearance:
        d.appearance = uint32_t(value);
        return 0;
    case kStylistDollMsgClear:
        d.slots.clear();
        d.items.clear();
        return 0;
    case kStylistDollMsgAlpha:
        d.alpha = *reinterpret_cast<const float *>(value);
        return 0;
    case kStylistDollMsgSlot:
        d.slots.push_back(*reinterpret_cast<const GmStylistDollSlot *>(value));
        return 0;
    case kStylistDollMsgItem:
        d.items.push_back(*reinterpret_cast<const GmStylistDollItem *>(value));
        return 0;
    case kStylistDollMsgPedestal:
        d.colour = reinterpret_cast<const GmStylistDollColour *>(value)->colour;
        return 0;
    case kFrMsgMouseDown:
        FrNotifyParent(msg->frame, kStylistDollNotifyPress, 0, nullptr);
        break;
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefProc;
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

const GmStylistWorld kTestWorld = {
    .ownAppearance = [] { return kOwnLook; },
    .ownName = [] { return g_world->ownName.c_str(); },
    .featureCount = [](int32_t id) { return g_world->features.count(id) ? g_world->features[id] : 0u; },
    .featureLeft = [](int32_t) { return 0u; },
    .playerFlags = [] { return g_world->flags; },
    .equippedItem = [](uint32_t slot) { return 500 + slot; },
    .equipSlotOfType = [](uint32_t) { return 0u; },
    .instanceFlagC = [] { return 0u; },
    .random = [] { return 0u; },
};

const ChCliSkillWorld kRecordingSkillWorld = {
    .now = [] { return 1000u; },
    .instanceType = [] { return 0u; },
    .chargeCapacity = [](uint32_t) { return 0u; },
    .preloadEffects = [](uint32_t) {},
    .queueCallback = [](void (*)()) {},
    .send = [](uint32_t code, const uint32_t *fields, uint32_t count) {
        g_world->sent.push_back({code, std::vector<uint32_t>(fields, fields + count)});
    },
    .mapId = [] { return 0u; },
    .skill = [](uint32_t) -> const SkillDef * { return nullptr; },
};

const GmStylistServices kServices = {.doll = RecordingDoll, .arrangeRows = GmCartArrangeRows};

class MercenaryRoster : public UiSkinFixture {
protected:
    void SetUp() override {
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_world = &world;
        GmStylistSetWorldForTest(&kTestWorld);
        GmStylistSetServices(&kServices);
        m_oldSkillWorld = ChCliGetContext()->skillWorld;
        ChCliGetContext()->skillWorld = &kRecordingSkillWorld;
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        ArrayTruncate(&ChCliGetContext()->heroPool, 0);
        ChCliGetContext()->skillWorld = m_oldSkillWorld;
        GmStylistSetServices(nullptr);
        GmStylistSetWorldForTest(nullptr);
        g_world = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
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
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    HFrame PickerRow(uint32_t i) const {
        return FrGetChild(CtlViewGetContent(FrGetChild(Child(kMercenaryPicker), kStylistPickerView)), int32_t(i));
    }
    uint32_t PickerRows() const {
        uint32_t n = 0;
        while (PickerRow(n))
            ++n;
        return n;
    }
    static std::u16string Text(HFrame f) {
        CArray<char16_t> text;
        CtlTextMlGetRawText(f, &text);
        std::u16string got(text.data ? text.data : u"");
        ArrayDestroy(&text);
        return got;
    }
    static FrPoint Centre(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    }
    void Click(HFrame f) {
        ASSERT_TRUE(FrIsValid(f));
        const FrPoint c = Centre(f);
        Press(c.x, c.y);
        Release(c.x, c.y);
        Frame();
    }
    void Spin(uint32_t code) {
        FrNotifyParent(Child(kMercenarySpinner), code, 0, nullptr);
        Frame();
    }
    // Each character while a key is held, as the desktop sends them (the
    // frame system gives characters to the frame holding the key).
    void Type(const std::u16string &text) {
        PlatPostToTopLevel(kWmKeyDown, kVkShift, PlatLParam(1 | (0x2A << 16)));
        for (char16_t c : text)
            PlatPostToTopLevel(kWmChar, c, PlatLParam(1));
        PlatPostToTopLevel(kWmKeyUp, kVkShift, PlatLParam(1 | (0x2A << 16) | (3u << 30)));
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

    World world;
    HFrame parent = 0, window = 0;

private:
    const ChCliSkillWorld *m_oldSkillWorld = nullptr;
    CPropContext *context = nullptr;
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
