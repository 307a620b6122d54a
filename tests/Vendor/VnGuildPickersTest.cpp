// The tabard pickers: the pattern arrows against vn_pattern_model.py and
// the wrap at both ends, the notifications only for the player's presses,
// the design read from a guild's emblem record with the words no picker can
// show, and the arrows' art cells.
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Random.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"
#include "Game/Ctl/GmCtlColorPickApi.h"
#include "Vendor/VnGuildApi.h"

namespace {

// Creates one tabard picker at a time as child 7 of the host, drives it by clicks, keys and picker
// messages, and reads its choice back with the write message. A design is seven words: the packed
// colours of background, pattern and emblem, then pattern, variant and emblem number, and a last
// word taken from the guild. Each picker writes its own words and leaves the other pickers' words
// alone. Only a player's press may notify the parent; random, read and write must stay silent. The
// colour and emblem fixtures build on this one for its generator and its count of notifications.
class VnGuildPickersTest : public VnFixture {
protected:
    // The random choice draws from the context's generator.
    void SetUp() override {
        RandomRegister();
        VnFixture::SetUp();
    }
    // The design is passed as the creation parameter and may be null. The size is set and a frame
    // run before returning, so the arrows are laid out when a test clicks them.
    HFrame MakePattern(const GuildTabard *design) {
        const HFrame f = FrCreate(host, 0, 7, VnGuildTabardPattern, reinterpret_cast<uintptr_t>(design), nullptr);
        const FrPoint at{10, 10};
        const FrSize size{200, 24};
        FrSetRect(f, &at, &size);
        Frame();
        return f;
    }
    // The design starts zeroed, so a word this picker does not write reads as 0.
    static GuildTabard Written(HFrame picker) {
        GuildTabard t{};
        FrSendMsg(picker, kVnPickerMsgWrite, 0, &t);
        return t;
    }
    // Counts from the start of the test. All pickers share id 7, so presses on several of them add
    // up.
    uint32_t Changes() const {
        uint32_t n = 0;
        for (const VnHeard &h : heard)
            n += h.childId == 7 && h.code == kVnPickerNotifyChanged;
        return n;
    }
};

TEST_F(VnGuildPickersTest, TheArrowsWrapAtBothEnds) {
    // Patterns run from 0 to 8 and variants from 0 to 31. The small arrows step the variant and
    // carry into the pattern: 3/31 goes right to 4/0, and 3/0 goes left to 2/31. The large arrows
    // step the pattern alone, so 0/5 goes left to 8/5 with the variant kept.
    struct Case {
        uint32_t pattern, variant, button, wantPattern, wantVariant;
    } const cases[] = {
        {0, 0, kVnPatternLeft, 8, 31},      {8, 31, kVnPatternRight, 0, 0},   {0, 5, kVnPatternLeftLarge, 8, 5},
        {8, 5, kVnPatternRightLarge, 0, 5}, {3, 31, kVnPatternRight, 4, 0},  {3, 0, kVnPatternLeft, 2, 31},
    };
    for (const Case &c : cases) {
        GuildTabard design{{0, 0, 0, c.pattern, c.variant, 0, 0}};
        const HFrame picker = MakePattern(&design);
        Click(FrGetChild(picker, c.button));
        const GuildTabard t = Written(picker);
        EXPECT_EQ(t.words[3], c.wantPattern) << c.pattern << "/" << c.variant << " button " << c.button;
        EXPECT_EQ(t.words[4], c.wantVariant) << c.pattern << "/" << c.variant << " button " << c.button;
        FrDestroy(picker);
    }
    EXPECT_EQ(Changes(), 6u) << "each press tells the parent";
}

TEST_F(VnGuildPickersTest, ThePressesFollowTheModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Vendor/vn_pattern_model.py") + " 11 20");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    HFrame picker = 0;
    uint32_t presses = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        // An S line gives the start of a new picker. On the other lines the first word is skipped,
        // and the button and the expected pattern and variant follow.
        if (tag == "S") {
            GuildTabard design{};
            in >> design.words[3] >> design.words[4];
            if (picker)
                FrDestroy(picker);
            picker = MakePattern(&design);
            continue;
        }
        uint32_t button, pattern, variant;
        in >> button >> pattern >> variant;
        CtlMsg70(FrGetChild(picker, button));
        const GuildTabard t = Written(picker);
        // Each press builds on the one before, so the test stops at the first difference.
        ASSERT_EQ(t.words[3], pattern) << line;
        ASSERT_EQ(t.words[4], variant) << line;
        ++presses;
    }
    EXPECT_EQ(presses, 800u);
    EXPECT_EQ(Changes(), presses);
}

TEST_F(VnGuildPickersTest, RandomReadAndWriteTellNothingAndWriteTheGuildsWordSix) {
    const HFrame picker = MakePattern(nullptr);
    EXPECT_EQ(Written(picker).words[3], 0u) << "a picker without a design starts at 0";
    // Fixed seeds make the draws the same on every run.
    RandomSetSeeds(3, 4);
    // One slot for each pair, at pattern * 32 + variant: 8/31 lands in the last, 287.
    std::vector<uint32_t> seen(9 * 32);
    for (int i = 0; i < 2000; ++i) {
        FrSendMsg(picker, kVnPickerMsgRandom, 0, nullptr);
        const GuildTabard t = Written(picker);
        ASSERT_LT(t.words[3], 9u);
        ASSERT_LT(t.words[4], 32u);
        ++seen[t.words[3] * 32 + t.words[4]];
    }
    uint32_t hit = 0;
    for (uint32_t n : seen)
        hit += n != 0;
    // If only one word were drawn, at most 32 of the 288 pairs could turn up.
    EXPECT_GT(hit, 250u) << "both words drawn";
    // Every word differs, so a value taken from the wrong place shows. This picker keeps 7 and 9
    // only; the 13 in word 6 is not carried over.
    const GuildTabard in{{1, 2, 3, 7, 9, 11, 13}};
    FrSendMsg(picker, kVnPickerMsgRead, UiWord<kVnPickerMsgRead>(&in), nullptr);
    const GuildTabard out = Written(picker);
    EXPECT_EQ(out.words[3], 7u);
    EXPECT_EQ(out.words[4], 9u);
    EXPECT_EQ(out.words[6], 0u) << "no own guild";
    EXPECT_EQ(out.words[0], 0u) << "another picker's word stays";
    EXPECT_EQ(Changes(), 0u);
}

// The hue takes the high four bits and the shade the low four, so Pack(9, 7) is 151. Both must
// stay below 16, or the shade would run into the hue.
uint32_t Pack(uint32_t hue, uint32_t shade) {
    return hue * 16 + shade;
}

class VnGuildColorTest : public VnGuildPickersTest {
protected:
    HFrame MakeColor(const GuildTabard *design) {
        const HFrame f = FrCreate(host, 0, 7, VnGuildTabardColor, reinterpret_cast<uintptr_t>(design), nullptr);
        const FrPoint at{10, 10};
        const FrSize size{296, 132};
        FrSetRect(f, &at, &size);
        Frame();
        Frame();
        return f;
    }
    // The palette shows every colour at the brightness, this one selected.
    static void ExpectPalette(HFrame picker, uint32_t shade, uint32_t selected) {
        const HFrame palette = FrGetChild(picker, kVnColorPick);
        for (uint32_t i = 0; i < 16; ++i) {
            // Starts at a value no swatch has, so a colour that was never written fails the
            // comparison.
            uint32_t colour = ~0u;
            EXPECT_TRUE(ColorPickGetColor(palette, i, &colour)) << i;
            EXPECT_EQ(colour, Pack(i, shade)) << i;
        }
        EXPECT_FALSE(ColorPickGetColor(palette, 16, nullptr)) << "sixteen swatches";
        int32_t chosen = -1;
        FrSendMsg(palette, kColorPickMsgSelected, 0, &chosen);
        EXPECT_EQ(chosen, int32_t(selected));
        EXPECT_EQ(CtlSliderGetValue(FrGetChild(picker, kVnColorBrightness)), int32_t(shade));
    }
};

TEST_F(VnGuildColorTest, TheTargetShowsItsBrightnessAndColour) {
    // The three words share neither hue nor shade, so showing the wrong target's word cannot pass.
    const GuildTabard design{{Pack(3, 12), Pack(5, 2), Pack(9, 7), 0, 0, 0, 0}};
    const HFrame picker = MakeColor(&design);
    // The emblem (word 2) is the first target.
    ExpectPalette(picker, 7, 9);
    // Four rows of four swatches, the first row at the top.
    const HFrame palette = FrGetChild(picker, kVnColorPick);
    // Swatches run left to right, then down. Since y grows upwards, swatch 0 lies 20 above swatch
    // 4, and swatch 3 lies three widths, 60, to the right of swatch 0.
    FrPoint at[16]{};
    FrSize side{};
    for (uint32_t i = 0; i < 16; ++i)
        FrGetRects(FrGetChild(palette, i), &at[i], i == 0 ? &side : nullptr, nullptr, nullptr);
    EXPECT_EQ(side.w, 20.0f);
    EXPECT_EQ(at[4].x, at[0].x);
    EXPECT_EQ(at[0].y - at[4].y, 20.0f);
    EXPECT_EQ(at[3].x - at[0].x, 60.0f);
    EXPECT_EQ(at[15].y, at[12].y);
    // The button of the current target reads 1, and choosing another target must clear it.
    EXPECT_EQ(CtlMsg72Get(FrGetChild(picker, kVnColorBtnEmblem)), 1u);
    Click(FrGetChild(picker, kVnColorBtnBackground));
    ExpectPalette(picker, 12, 3);
    EXPECT_EQ(CtlMsg72Get(FrGetChild(picker, kVnColorBtnEmblem)), 0u);
    EXPECT_EQ(CtlMsg72Get(FrGetChild(picker, kVnColorBtnBackground)), 1u);
    Click(FrGetChild(picker, kVnColorBtnPattern));
    ExpectPalette(picker, 2, 5);
    EXPECT_EQ(Changes(), 0u) << "switching the target changes no colour";
    GuildTabard out{};
    FrSendMsg(picker, kVnPickerMsgWrite, 0, &out);
    EXPECT_EQ(out, design) << "read and written back unchanged";
}

TEST_F(VnGuildColorTest, ChoicesWriteTheTargetsWordAndTellTheParent) {
    const GuildTabard design{{Pack(3, 12), Pack(5, 2), Pack(9, 7), 0, 0, 0, 0}};
    const HFrame picker = MakeColor(&design);
    // A colour for the emblem goes to word 2, the pattern keeps word 1.
    Click(FrGetChild(FrGetChild(picker, kVnColorPick), 4));
    EXPECT_EQ(Changes(), 1u);
    GuildTabard out = design;
    FrSendMsg(picker, kVnPickerMsgWrite, 0, &out);
    // Only the hue changes: 9 * 16 + 7 becomes 4 * 16 + 7, from 151 to 71.
    EXPECT_EQ(out.words[2], Pack(4, 7));
    EXPECT_EQ(out.words[1], Pack(5, 2));
    // The pattern's brightness one step up: word 1, and the palette follows.
    Click(FrGetChild(picker, kVnColorBtnPattern));
    // The brightness slider needs the focus for the arrow key to reach it.
    FrSetFocus(FrGetChild(picker, kVnColorBrightness));
    Key(kWmKeyDown, kVkRight, true);
    Key(kWmKeyUp, kVkRight, true);
    // The swatch and the key press count one each; choosing the pattern target in between adds
    // none.
    EXPECT_EQ(Changes(), 2u);
    FrSendMsg(picker, kVnPickerMsgWrite, 0, &out);
    EXPECT_EQ(out.words[1], Pack(5, 3));
    EXPECT_EQ(out.words[2], Pack(4, 7));
    ExpectPalette(picker, 3, 5);
}

TEST_F(VnGuildColorTest, RandomAndAMissingDesignTellNothing) {
    const HFrame picker = MakeColor(nullptr);
    GuildTabard out{};
    FrSendMsg(picker, kVnPickerMsgWrite, 0, &out);
    EXPECT_EQ(out, (GuildTabard{{8, 8, 8, 0, 0, 0, 0}})) << "colour 0 at brightness 8";
    RandomSetSeeds(5, 6);
    // One slot for each packed colour, filled by 900 draws: three words in each of 300 rounds.
    // With the hue or the shade fixed, no more than 16 slots could be hit.
    std::vector<uint32_t> seen(256);
    for (int i = 0; i < 300; ++i) {
        FrSendMsg(picker, kVnPickerMsgRandom, 0, nullptr);
        FrSendMsg(picker, kVnPickerMsgWrite, 0, &out);
        for (uint32_t w = 0; w < 3; ++w)
            ++seen[out.words[w]];
    }
    uint32_t hit = 0;
    for (uint32_t n : seen)
        hit += n != 0;
    EXPECT_GT(hit, 200u) << "colour and brightness drawn";
    // The emblem is still the target, so the palette must follow the last word 2 drawn: the low
    // four bits are its brightness, the rest its hue.
    ExpectPalette(picker, out.words[2] & 15, out.words[2] >> 4);
    EXPECT_EQ(Changes(), 0u);
}

class VnGuildEmblemTest : public VnGuildPickersTest {
protected:
    // With place false the picker is left without a size, for the test that lays it out later.
    HFrame MakeEmblem(const GuildTabard *design, bool place = true) {
        const HFrame f = FrCreate(host, 0, 7, VnGuildTabardEmblem, reinterpret_cast<uintptr_t>(design), nullptr);
        if (place)
            Place(f);
        Frame();
        return f;
    }
    static void Place(HFrame f) {
        const FrPoint at{10, 10};
        const FrSize size{400, 136};
        FrSetRect(f, &at, &size);
    }
    // Cells are children of the scrolled content, with the emblem number as their id; a number
    // without a cell gives 0.
    static HFrame Cell(HFrame picker, uint32_t emblem) {
        return FrGetChild(CtlViewGetContent(FrGetChild(picker, kVnEmblemView)), int32_t(emblem));
    }
    static uint32_t Selected(HFrame picker) {
        GuildTabard t{};
        FrSendMsg(picker, kVnPickerMsgWrite, 0, &t);
        return t.words[5];
    }
};

TEST_F(VnGuildEmblemTest, EveryEmblemHasACellTheLastTwoIncluded) {
    // Emblems run from 0 to 173, so this starts on the last one.
    const GuildTabard design{{0, 0, 0, 0, 0, 173, 0}};
    const HFrame picker = MakeEmblem(&design);
    for (uint32_t e = 0; e < 174; ++e)
        ASSERT_NE(Cell(picker, e), 0) << e;
    EXPECT_EQ(Cell(picker, 174), 0);
    EXPECT_EQ(Selected(picker), 173u);
    EXPECT_EQ(VnGuildTabardEmblemCellSelected(Cell(picker, 173)), 1u);
    // The scroll may take several frames, and the cell must be on screen before it can be clicked.
    ASSERT_TRUE(FramesUntil([&] { return FrIsShown(Cell(picker, 172)) != 0; })) << "scrolled to the end";
    Click(Cell(picker, 172));
    EXPECT_EQ(Selected(picker), 172u);
    EXPECT_EQ(VnGuildTabardEmblemCellSelected(Cell(picker, 173)), 0u);
    EXPECT_EQ(VnGuildTabardEmblemCellSelected(Cell(picker, 172)), 1u);
    EXPECT_EQ(Changes(), 1u);
}

TEST_F(VnGuildEmblemTest, TheGridScrollsToThePreselectedEmblemOnceLaidOut) {
    const GuildTabard design{{0, 0, 0, 0, 0, 160, 0}};
    const HFrame picker = MakeEmblem(&design, false);
    // The timer ticks while the picker has no size yet.
    for (int i = 0; i < 20; ++i)
        Frame();
    // The scroll to emblem 160 must still be due here; had it been used up while there was no
    // size, the grid would stay at its start.
    Place(picker);
    ASSERT_TRUE(FramesUntil([&] { return FrIsShown(Cell(picker, 160)) != 0; }));
    EXPECT_FALSE(FrIsShown(Cell(picker, 0))) << "the start scrolled away";
}

TEST_F(VnGuildEmblemTest, ARandomEmblemNeverRepeatsTheCurrentOne) {
    const HFrame picker = MakeEmblem(nullptr);
    EXPECT_EQ(Selected(picker), 0u);
    RandomSetSeeds(7, 8);
    std::vector<uint32_t> seen(174);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t before = Selected(picker);
        FrSendMsg(picker, kVnPickerMsgRandom, 0, nullptr);
        const uint32_t now = Selected(picker);
        // Checked on every draw, as a single repeat would look to the player like a button that
        // did nothing.
        ASSERT_NE(now, before) << i;
        ASSERT_LT(now, 174u);
        ++seen[now];
    }
    // A thousand draws over 174 emblems give these two about eleven together, so none at all means
    // that the range stops short.
    EXPECT_GT(seen[172] + seen[173], 0u) << "the last emblems are drawn too";
    EXPECT_EQ(Changes(), 0u);
}

// The guild's emblem record is server data: words no picker shows read as
// the pickers' defaults.
TEST(VnGuildTabardDesign, WordsBeyondThePickersReadAsTheDefaults) {
    // Colours must be below 256, patterns below 9, variants below 32 and emblems below 174. A word
    // out of range is replaced alone and counted: a colour becomes 8, which is hue 0 at brightness
    // 8, and the others become 0. Word 6 passes through as it is.
    struct Case {
        const char *what;
        GuildEmblem emblem;
        GuildTabard want;
        uint32_t adjusted;
    } const cases[] = {
        {"all in range", {0xff, 0x12, 0x8f, 8, 31, 173, 5}, {{0xff, 0x12, 0x8f, 8, 31, 173, 5}}, 0},
        {"a packed colour of 256", {256, 0x12, 0x8f, 1, 2, 3, 0}, {{0x08, 0x12, 0x8f, 1, 2, 3, 0}}, 1},
        {"a huge emblem colour", {1, 2, 0xffffffff, 1, 2, 3, 0}, {{1, 2, 0x08, 1, 2, 3, 0}}, 1},
        {"pattern 9", {1, 2, 3, 9, 2, 3, 0}, {{1, 2, 3, 0, 2, 3, 0}}, 1},
        {"variant 32", {1, 2, 3, 1, 32, 3, 0}, {{1, 2, 3, 1, 0, 3, 0}}, 1},
        {"emblem 174", {1, 2, 3, 1, 2, 174, 0}, {{1, 2, 3, 1, 2, 0, 0}}, 1},
    };
    for (const Case &c : cases) {
        // No case expects 9, so the function has to write the count itself, even when it is 0.
        uint32_t adjusted = 9;
        EXPECT_EQ(VnTabardFromEmblem(c.emblem, &adjusted), c.want) << c.what;
        EXPECT_EQ(adjusted, c.adjusted) << c.what;
    }
}

TEST(VnArrowButtonArt, CellsByFlagsAndPush) {
    // Each kind of arrow has two neighbouring cells, the odd one for pushed: flag 2 gives 4 and 5.
    // Where two flags are set the lower one decides, so 3 acts as 1 and 6 as 2. No flag has its
    // own pair, 2 and 3.
    struct Case {
        uint32_t flags, pushed, cell;
    } const cases[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 3}, {0, 0, 2}, {2, 1, 5}, {2, 0, 4},
                       {4, 1, 7}, {4, 0, 6}, {8, 1, 9}, {8, 0, 8}, {3, 1, 1}, {6, 0, 4}};
    for (const Case &c : cases)
        EXPECT_EQ(VnArrowButtonCell(c.flags, c.pushed), c.cell) << c.flags << " " << c.pushed;
}

}  // namespace
