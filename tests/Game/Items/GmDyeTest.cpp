// The dye window: the mixed colours against Python (colorsys and a float32
// model of the window's steps), the warnings and the colour counts over
// the item client's own items, and the window on the product skins'
// headless screen: the stack rule of a dye dropped into a second slot, the
// preview refusing items it has no camera for, and Apply's one request.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Items/GmDyeApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_dye_test {

// Exercises dye colour arithmetic directly, then a live dye window through drags, presses and
// inventory messages. The colour tests compare packed dye words, one colour per four bits, with
// model output and fixed values. The window tests share a fixture that gives two characters a bag
// each and records outgoing character messages in g_sent. A test creates its items first, opens
// the window with a dye, acts on child frames by id, and then reads the slots, the Apply button or
// g_sent. Closing is checked after a Frame call.
constexpr uint32_t kOwn = 10, kOwnPlayer = 4, kStranger = 11;
constexpr uint32_t kCarried = 800, kStrangerBag = 810;
constexpr uint32_t kTypeDye = 10;

// Shifts of 16, 8 and 0 pick red, green and blue, so Byte(0xFF4F4F4F, 16) gives 0x4F.
uint32_t Byte(uint32_t argb, uint32_t shift) {
    return (argb >> shift) & 0xFF;
}

TEST(DyeColors, SingleColoursAndMixesMatchPython) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Items/gm_dye_model.py"));
    // A script that fails ends the test here with its own output as the message, before any line
    // is parsed.
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    uint32_t colours = 0, mixes = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "colour") {
            // A colour line holds the number, three bytes of the standard conversion, three bytes
            // of the float model, and a flag that is non-zero where the two may differ by more
            // than rounding.
            uint32_t n, ref[3], model[3], thirds;
            in >> n >> ref[0] >> ref[1] >> ref[2] >> model[0] >> model[1] >> model[2] >> thirds;
            // A short line would leave the later values unset, so the test stops before comparing
            // them.
            ASSERT_FALSE(in.fail()) << line;
            const uint32_t c = DyeMixColor(n);
            const uint32_t got[3] = {Byte(c, 16), Byte(c, 8), Byte(c, 0)};
            EXPECT_EQ(c >> 24, 0xFFu) << line;
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(got[i], model[i]) << line;
                // Where the float thirds leave the bytes alone the steps are
                // HSL as the standard library converts it.
                if (!thirds) {
                    // The smaller byte is taken from the larger because the values are unsigned:
                    // 78 - 79 would wrap to 0xFFFFFFFF and fail a difference that is really 1.
                    EXPECT_LE(got[i] > ref[i] ? got[i] - ref[i] : ref[i] - got[i], 1u) << line;
                }
            }
            ++colours;
        } else if (kind == "mix") {
            uint32_t word, argb;
            in >> word >> argb;
            ASSERT_FALSE(in.fail()) << line;
            EXPECT_EQ(DyeMixColor(word), argb) << line;
            // The order of the dyes does not change the mix.
            uint32_t reversed = 0;
            // Moves the lowest nibble of rest to the end of reversed until rest is empty. 0x123
            // goes through 0x3 and 0x32 to 0x321.
            for (uint32_t rest = word; rest; rest >>= 4)
                reversed = reversed << 4 | (rest & 15);
            EXPECT_EQ(DyeMixColor(reversed), argb) << line;
            ++mixes;
        }
    }
    // Without these totals a script that printed nothing, or stopped halfway, would pass, since
    // the loop checks only the lines it gets.
    EXPECT_EQ(colours, 13u);
    EXPECT_EQ(mixes, 300u);
}

TEST(DyeColors, NoDyeIsGreyAndColoursPastThirteenAreLeftOut) {
    EXPECT_EQ(DyeMixColor(0), kDyeColorNone);
    // Nibble 15 names no colour, so a word holding nothing else mixes like an empty one. In the
    // next two lines the 14 and the 15 drop out from the top and from the middle, leaving 0x6 and
    // 0x67.
    EXPECT_EQ(DyeMixColor(0xF), kDyeColorNone);
    EXPECT_EQ(DyeMixColor(0xE6), DyeMixColor(6));
    EXPECT_EQ(DyeMixColor(0x6F7), DyeMixColor(0x67));
    // Saturation 0: a grey of the lightness, 30 x 1/510 + 0.25 -> 79.
    EXPECT_EQ(DyeMixColor(10), 0xFF4F4F4Fu);
}

// Colour n is counted in two bits starting at bit 2n. One dye of colour 1 gives 1 << 2 = 0x4, and
// 0x12 adds 1 << 4 for colour 2, making 0x14 in either order. 0xD3 sets 1 << 26 and 1 << 6. Four
// dyes of one colour come back to 0 in the field and must not carry into the next colour, which is
// why 0x1111 expects 0.
TEST(DyeColors, CountsCountEachColourInItsField) {
    struct Row {
        uint32_t word, counts;
    };
    const Row rows[] = {
        {0, 0}, {0x1, 0x4}, {0x11, 0x8}, {0x111, 0xC}, {0x1111, 0x0}, {0x12, 0x14}, {0x21, 0x14}, {0xD3, 0x4000040},
    };
    for (const Row &r : rows)
        EXPECT_EQ(DyeCountColors(r.word), r.counts) << std::hex << r.word;
}

TEST(DyeColors, CameraViewsCoverTheNineEquipmentPlaces) {
    // Places 0 to 6 have views 7 to 13 in order. Places 7 and 8 share the views of places 2 and 4,
    // so the table can't be replaced by slot + 7.
    const uint32_t views[] = {7, 8, 9, 10, 11, 12, 13, 9, 11};
    for (uint32_t slot = 0; slot < 9; ++slot)
        EXPECT_EQ(DyeCameraView(slot), views[slot]) << slot;
    EXPECT_EQ(DyeCameraView(9), kDyeNoView);
}

// ---------------------------------------------------------------------------
// Over the item client's items, on the headless screen
// ---------------------------------------------------------------------------
std::vector<std::vector<uint32_t>> g_sent;

// Owns the fake world, the property context and the frames for one test. The globals set in SetUp
// point into this object, so TearDown has to undo them before it goes away.
class DyeWindow : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // looked for here before anything is built on the skin.
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwn, kOwnPlayer), nullptr);
        ASSERT_EQ(ItCliInvCreate(kOwn, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwn, kItCliBagCarried, 0, kCarried, 20, 0), 1u);
        ASSERT_EQ(ItCliInvCreate(kStranger, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kStranger, kItCliBagCarried, 0, kStrangerBag, 20, 0), 1u);
        // The list is a global and outlives the fixture, so records of an earlier test are dropped
        // first.
        g_sent.clear();
        // The lambda captures nothing and so reaches the tests through g_sent. Size is in bytes;
        // each record is copied as 32-bit words, with the message number in word 0.
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        parent = MakeParent();
        // Takes the first type below 46 that goes to one of the equipment places 0 to 6, all of
        // which have a camera view. The loop ends as soon as wearable is set.
        for (uint32_t type = 1; type < 46 && !wearable; ++type)
            if (ItCliItemTypeGetEquipSlot(type) < 7 && type != 3 && type != kTypeDye)
                wearable = type;
        // Place 9 is the first one without a camera view, which makes this type the one the
        // preview has to refuse.
        for (uint32_t type = 1; type < 46 && !unworn; ++type)
            if (ItCliItemTypeGetEquipSlot(type) == 9 && type != 3 && type != kTypeDye)
                unworn = type;
        ASSERT_NE(wearable, 0u);
        ASSERT_NE(unworn, 0u);
    }
    // Also runs when SetUp stopped early, hence the tests for parent and context. The frames go
    // first, while the probe and the context are still installed; the context is detached before
    // it is destroyed.
    void TearDown() override {
        FrDragCancel();
        if (parent)
            FrDestroy(parent);
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
        g_chFake = nullptr;
    }
    // An item at that place of the owner's carried bag: a dye with its
    // colour word, or another item with its flags and current dye.
    static void Item(uint32_t id, uint32_t type, uint32_t colours, uint32_t quantity = 1, uint32_t flags = 0,
                     uint32_t dye = 0, uint32_t owner = kOwn) {
        // One counter serves both bags and runs on from test to test, wrapped to the 20 places of
        // a bag. No test places more than five items, so two items of one test never meet in a
        // place.
        static uint32_t slot = 0;
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, flags, 1}, nullptr, &existed);
        // A failed ASSERT returns from Item only. The calling test goes on, already marked as
        // failed.
        ASSERT_NE(item, nullptr);
        // The colour word sits in the low bits below the code's number, so colours 0x25 give
        // 0x24E00025. An item with no colours is given a code count of 0, and the entry is not
        // used.
        const uint32_t codes[1] = {590u << 20 | colours};
        ItCliItemSetDetails(item, 0, quantity, TextEncodeId(70000 + id), codes, colours ? 1 : 0);
        item->data.dye = uint16_t(dye);
        ASSERT_EQ(ItCliInvPlace(owner, id, owner == kOwn ? kCarried : kStrangerBag, slot++ % 20), 1u);
    }
    static void Send(HFrame f, uint32_t id, const void *record) {
        FrSendInternal(&FrLookup(f)->msg, id, reinterpret_cast<uintptr_t>(record), nullptr);
    }
    // Plays a drag by hand: the target first gets a drag-over and writes its answer through the
    // pointer to accept, and the drop follows only if that answer is not 0. The answer is
    // returned, so 0 means refused and nothing dropped. The record and accept live on this stack
    // frame, so the target may use them only during the two sends.
    static uintptr_t Drop(HFrame f, uint32_t kind, uint32_t item) {
        uintptr_t accept = 0;
        const FrDragMsg d{0, 0, kind, reinterpret_cast<const void *>(uintptr_t(item)),
                          reinterpret_cast<uintptr_t>(&accept), 0, 0};
        Send(f, kFrMsgDragOver, &d);
        if (accept)
            Send(f, kFrMsgDrop, &d);
        return accept;
    }
    // The dye goes in as the create parameter and appears in the first slot. The handle stays in
    // window so that a test can ask later whether the frame still exists.
    HFrame Open(uint32_t dye) {
        window = FrCreate(parent, 0, 1, DyeProc, dye, nullptr);
        return Place(window, {0, 0}, {400, 600});
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    uint32_t SlotItem(uint32_t slot) const {
        // Starts at 0, the value the tests read as an empty slot.
        uint32_t item = 0;
        FrSendMsg(Child(kDyeFirstSlot + slot), kGmItemImageIndex, 0, &item);
        return item;
    }
    std::vector<uint32_t> Slots() const { return {SlotItem(0), SlotItem(1), SlotItem(2), SlotItem(3)}; }

    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    CPropContext *context = nullptr;
    HFrame parent = 0, window = 0;
    uint32_t wearable = 0, unworn = 0;
};

TEST_F(DyeWindow, WarningsFirstMatchWins) {
    // kPair is a single dye carrying both colours, 5 and 2, while kRed and kBlue carry one each.
    // kDyedArmour already wears 0x52, the same two colours.
    constexpr uint32_t kRed = 501, kBlue = 502, kPair = 503, kArmour = 510, kDyedArmour = 511;
    Item(kRed, kTypeDye, 0x5);
    Item(kBlue, kTypeDye, 0x2);
    Item(kPair, kTypeDye, 0x25);
    Item(kArmour, wearable, 0);
    Item(kDyedArmour, wearable, 0, 1, 1u << 29, 0x52);
    struct Row {
        uint32_t target;
        uint32_t slots[4];
        uint32_t warning;
    };
    // Rows three and nine both hold colour 5 twice and colour 2 once, yet only row three is warned
    // about: there a two-colour dye lies beside another dye. The word alone can't tell these
    // apart, which is why DyeCheck is given the slots as well.
    const Row rows[] = {
        {0, {kRed, 0, 0, 0}, 56451},
        {kArmour, {0, 0, 0, 0}, 56450},
        {kArmour, {kRed, kPair, 0, 0}, 56400},
        {kArmour, {kRed, kRed, kRed, kRed}, 56453},
        {kArmour, {0, kRed, 0, 0}, 0},
        {kArmour, {kRed, kBlue, 0, 0}, 0},
        // The dyed item's colours again, in whatever order: nothing changes.
        {kDyedArmour, {kBlue, kRed, 0, 0}, 56452},
        {kDyedArmour, {kPair, 0, 0, 0}, 56452},
        {kDyedArmour, {kRed, kRed, kBlue, 0}, 0},
    };
    for (const Row &r : rows) {
        // The word is built from the same slots that DyeCheck receives, so the two arguments
        // always agree.
        const uint32_t word = DyeWindowUpdateWord(r.slots);
        EXPECT_EQ(DyeCheck(r.target, word, r.slots), r.warning) << r.target << " " << std::hex << word;
    }
}

TEST_F(DyeWindow, ServerColourNibblesPastThirteenAreSkipped) {
    Item(520, kTypeDye, 0xE3);
    Item(521, kTypeDye, 0xFF);
    EXPECT_EQ(DyeItemColors(520), 0x3u);
    EXPECT_EQ(DyeItemColors(521), 0u);
    const uint32_t slots[4] = {520, 521, 0, 0};
    // The first dye adds only its 3, as the 14 is dropped, and the second adds no nibble at all,
    // so the word is 0x3 and not 0x03 shifted by an empty place.
    EXPECT_EQ(DyeWindowUpdateWord(slots), 0x3u);
}

TEST_F(DyeWindow, AStackShowsInNoMoreSlotsThanItsQuantity) {
    constexpr uint32_t kSingle = 530, kPairStack = 531;
    Item(kSingle, kTypeDye, 0x4, 1);
    Item(kPairStack, kTypeDye, 0x6, 2);
    Open(kSingle);
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{kSingle, 0, 0, 0}));
    // A stack of one dropped into a second slot leaves the first.
    EXPECT_EQ(Drop(Child(kDyeFirstSlot + 1), 5, kSingle), 3u);
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{0, kSingle, 0, 0}));
    // A stack of two shows twice; a third slot empties the later of the two.
    Drop(Child(kDyeFirstSlot + 0), 5, kPairStack);
    // Drag kind 2 places a dye just as kind 5 does.
    Drop(Child(kDyeFirstSlot + 2), 2, kPairStack);
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{kPairStack, kSingle, kPairStack, 0}));
    // The stack of two already fills slots 0 and 2. Slot 3 takes it, slot 2 is emptied and slot 0
    // keeps its copy.
    Drop(Child(kDyeFirstSlot + 3), 5, kPairStack);
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{kPairStack, kSingle, 0, kPairStack}));
    // Items that are no dye are refused.
    Item(532, unworn, 0);
    EXPECT_EQ(Drop(Child(kDyeFirstSlot + 2), 5, 532), 0u);
    // A dye that leaves the inventory leaves its slots.
    const uint32_t removed[4] = {kOwn, kSingle, 0, 0};
    FrSendUiMsg(UI_MSG_ITEM_REMOVED, reinterpret_cast<uintptr_t>(removed), nullptr);
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{kPairStack, 0, 0, kPairStack}));
}

TEST_F(DyeWindow, ThePreviewTakesOnlyTheCharactersOwnWearableItems) {
    constexpr uint32_t kDyeItem = 540, kArmour = 541, kRing = 542, kOthers = 543, kFixed = 544;
    Item(kDyeItem, kTypeDye, 0x7);
    Item(kArmour, wearable, 0);
    Item(kRing, unworn, 0);
    Item(kOthers, wearable, 0, 1, 0, 0, kStranger);
    // Same type, owner and bag as kArmour; only flag 0x200 differs, so the refusal below can come
    // from nothing else.
    Item(kFixed, wearable, 0, 1, 0x200);
    Open(kDyeItem);
    const HFrame preview = Child(kDyePreview);
    // An item without an equipment place has no camera view: refused, not
    // an assertion.
    EXPECT_EQ(Drop(preview, 5, kRing), 0u);
    EXPECT_EQ(Drop(preview, 5, kOthers), 0u);
    EXPECT_EQ(Drop(preview, 5, kFixed), 0u);
    EXPECT_EQ(Drop(preview, 5, kDyeItem), 0u);
    // The opening dye already fills a slot, so the missing target is what keeps Apply disabled.
    EXPECT_FALSE(FrIsEnabled(Child(kDyeApply)));
    EXPECT_EQ(Drop(preview, 5, kArmour), 3u);
    EXPECT_TRUE(FrIsEnabled(Child(kDyeApply)));
}

TEST_F(DyeWindow, ApplySendsTheFilledSlotsInOrderOnce) {
    constexpr uint32_t kFirst = 550, kSecond = 551, kArmour = 552;
    Item(kFirst, kTypeDye, 0x3);
    Item(kSecond, kTypeDye, 0x8);
    Item(kArmour, wearable, 0);
    Open(kFirst);
    Drop(Child(kDyePreview), 5, kArmour);
    // Slot 1 is left empty on purpose, so the request shows whether gaps are closed up.
    Drop(Child(kDyeFirstSlot + 2), 5, kSecond);
    ASSERT_TRUE(FrIsEnabled(Child(kDyeApply)));
    EXPECT_TRUE(g_sent.empty());
    CtlMsg70(Child(kDyeApply));
    Frame();
    ASSERT_EQ(g_sent.size(), 1u);
    // Message number, target, count of dyes, then four dye places. The dyes of slots 0 and 2 stand
    // next to each other and the unused places are 0.
    EXPECT_EQ(g_sent[0], (std::vector<uint32_t>{112, kArmour, 2, kFirst, kSecond, 0, 0}));
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(DyeWindow, CancelSendsNothing) {
    Item(560, kTypeDye, 0x3);
    Open(560);
    CtlMsg70(Child(kDyeCancel));
    Frame();
    EXPECT_FALSE(FrIsValid(window));
    EXPECT_TRUE(g_sent.empty());
}

}  // namespace gm_dye_test
