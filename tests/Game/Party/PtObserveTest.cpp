// The observe switch over the landed mission client's team entries (its
// flow of buttons, the team it shows, what it tells the page), the observe
// buttons' cells and insets, and the assist button: its cells read back
// from the drawn picture and compared by numpy with crops of the fixture
// image list, its label's box, and its relabel on a key binding change.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "Game/Party/PtTeams.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace pt_observe_test {

// Tests the observe switch, its buttons and the assist button as real frames, moved by simulated
// mouse input and messages. The fixture stores small pictures for their art and makes a parent
// whose proc plays the page. That proc and the label recorder write into the fixture's vectors
// through g_told and g_labels, which SetUp sets and TearDown clears. State is read back by
// queries, by child frames and by the models of a drawn frame, so a test calls Frame() before it
// looks at models; one test hands the whole picture to a Python script.
constexpr uint32_t kMap = 12;
// The assist button's fixture cells, one opaque primary each: (latest,
// side) = (0, 0), (0, 1), (1, 0), (1, 1).
constexpr uint32_t kAssistColors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

// menu is a copy of the record that data points to, taken while the notification is handled, so
// the checks never follow the pointer afterwards. For other notifications it stays zeroed.
struct Told {
    uint32_t code;
    uintptr_t data;
    PtObserveMenuRecord menu;
};
std::vector<Told> *g_told = nullptr;
std::vector<std::u16string> *g_labels = nullptr;

uintptr_t PageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Codes below 6 are left out, so a test can count exactly the notes it expects. The null test
    // lets messages pass when no vector is set.
    if (msg->id == kFrMsgNotifyChild && g_told)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value); n && n->code >= 6) {
            Told t{n->code, n->data, {}};
            if (n->code == kCtlNotifyChecked && n->data)
                t.menu = *reinterpret_cast<const PtObserveMenuRecord *>(n->data);
            g_told->push_back(t);
        }
    return FrDefProc(msg, value, out);
}

// Records the encoded labels a button is given.
uintptr_t LabelRecorder(const FrameMsg *msg, uintptr_t value, void *out) {
    // The text is copied up to its terminating 0, and the message is passed on so that the button
    // still receives its label.
    if (msg->id == 76 && value && g_labels)
        g_labels->emplace_back(reinterpret_cast<const char16_t *>(value));
    return FrDefProc(msg, value, out);
}

uint32_t ArtIdOf(const char16_t *name) {
    return FileIdFromName(name);
}

class PtObserve : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_told = &told;
        g_labels = &labels;
        static const char16_t kCells[] = {0x6D3C, 0x0201, 0}, kHover[] = {0x573B, 0x0201, 0};
        PutArt({ArtIdOf(kCells), 128, 64, 0xFF808080});
        PutArt({ArtIdOf(kHover), 32, 32, 0xFF404040});
        PutAssistCells();
        parent = MakeParent(PageProc);
    }
    void TearDown() override {
        // Frames are destroyed before the two pointers are cleared and before the base fixture
        // shuts down what they stand on.
        if (parent)
            FrDestroy(parent);
        ConstClearTestRowsForTest();
        g_told = nullptr;
        g_labels = nullptr;
        PtFixture::TearDown();
    }
    // A 64 x 32 image of four 32 x 16 cells, row-major from the top.
    void PutAssistCells() {
        std::vector<uint32_t> texels(64 * 32);
        // The cell's row is latest and its column is side. Texel x = 40, y = 20 gives (20 / 16) *
        // 2 + 40 / 32 = 3, the colour for (1, 1).
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                texels[y * 64 + x] = kAssistColors[(y / 16) * 2 + x / 32];
        // Kept as the reference that the crop script compares the drawn buttons with.
        assistCells = texels;
        const uint8_t *level = reinterpret_cast<const uint8_t *>(texels.data());
        CArray<uint8_t> bytes;
        ASSERT_EQ(ImgFileWriteMemory(u"art.dds", &level, nullptr, kImgFmtArgb8888, ImgSize{64, 32}, 1, &bytes), 1);
        static const char16_t kAssist[] = {0x6DE3, 0x0101, 0};
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, ArtIdOf(kAssist), 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data, bytes.count));
        HandleClose(HandleOf(file));
    }
    static void Teams(uint32_t count) { PtTeamsForTest(kMap, count); }
    // The lower left corner within the parent, with y running upward.
    static FrPoint At(HFrame child) {
        FrPoint at{};
        FrGetRects(child, &at, nullptr, nullptr, nullptr);
        return at;
    }
    static uint32_t Shown(HFrame sw) {
        // Starts at 0, which is also what the tests expect when no team is shown.
        uint32_t entry = 0;
        FrSendMsg(sw, kPtObserveQuery, 0, &entry);
        return entry;
    }
    // A point of a frame in the screen's units.
    static FrPoint Centre(HFrame f) {
        FrSize size{};
        FrGetRects(f, nullptr, &size, nullptr, nullptr);
        FrPoint out{};
        const FrPoint middle{size.w / 2, size.h / 2};
        FrMapPoint(&out, f, &middle, 0);
        return out;
    }
    void Click(HFrame f) {
        // Taken once, so press and release land on the same point even if the button changes its
        // look in between.
        const FrPoint c = Centre(f);
        Press(c.x, c.y);
        Release(c.x, c.y);
    }

    std::vector<Told> told;
    std::vector<std::u16string> labels;
    std::vector<uint32_t> assistCells;
    HFrame parent = 0;
};

TEST_F(PtObserve, TheSwitchFlowsItsButtonsAndWrapsNarrowRows) {
    // Buttons are 24 square. Three teams in 200: 0, 25, 50, then the menu at 50 + 24 + 8 = 82,
    // ending at 106. In 60 the third team would end at 74, so it wraps to y 25 and the menu
    // follows at 24 + 8 = 32; the measure is the widest row, 56, by 25 + 24 = 49. In 30 each
    // button takes a row of its own, and the menu's gap of 8 is dropped at the row's start.
    struct Case {
        uint32_t teams;
        float width;
        std::vector<FrPoint> at;  // teams in order, then the menu button; y from the top
        FrSize measured;
    } cases[] = {
        {1, 200, {{0, 0}, {32, 0}}, {56, 24}},                     // one team: 8 before the menu
        {3, 200, {{0, 0}, {25, 0}, {50, 0}, {82, 0}}, {106, 24}},  // 1 between teams
        {3, 60, {{0, 0}, {25, 0}, {0, 25}, {32, 25}}, {56, 49}},   // the third wraps
        {3, 30, {{0, 0}, {0, 25}, {0, 50}, {0, 75}}, {24, 99}},    // one a row
    };
    for (const Case &c : cases) {
        Teams(c.teams);
        const float height = 120;
        const HFrame sw = Place(FrCreate(parent, 0, 1, PtObserveSwitchProc, 0, nullptr), {10, 10}, {c.width, height});
        std::vector<HFrame> buttons;
        // Entries count from 1 and their buttons' child ids from 2.
        for (uint32_t entry = 1; entry <= c.teams; ++entry)
            buttons.push_back(FrGetChild(sw, int32_t(entry + 1)));
        buttons.push_back(FrGetChild(sw, kPtObserveMenu));
        ASSERT_EQ(buttons.size(), c.at.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            ASSERT_NE(buttons[i], 0u) << c.teams << " teams, button " << i;
            EXPECT_EQ(At(buttons[i]).x, c.at[i].x) << c.width << " wide, button " << i;
            // Turns the upward y of the lower edge into a distance from the top: in the height of
            // 120, a button at y = 96 gives 120 - 96 - 24 = 0.
            EXPECT_EQ(height - At(buttons[i]).y - kPtObserveButtonSize, c.at[i].y) << c.width << " wide, button " << i;
        }
        FrSize size{};
        const FrSize available{c.width, 1000};
        FrMeasure(&size, sw, &available);
        EXPECT_EQ(size.w, c.measured.w) << c.width << " wide";
        EXPECT_EQ(size.h, c.measured.h) << c.width << " wide";
        // The next case creates its switch under the same parent with the same child id, 1.
        FrDestroy(sw);
    }
}

TEST_F(PtObserve, TheSwitchShowsThePickedTeamAndTellsThePage) {
    Teams(3);
    const HFrame sw = Place(FrCreate(parent, 0, 1, PtObserveSwitchProc, 0, nullptr), {10, 10}, {200, 40});
    const auto set = [&](uint32_t entry) { return CtlMsg72Get(FrGetChild(sw, int32_t(entry + 1))); };
    EXPECT_EQ(Shown(sw), 1u) << "the first team";
    // The sum shows that one button alone is set; the next line says which.
    EXPECT_EQ(set(1) + set(2) + set(3), 1u);
    EXPECT_EQ(set(1), 1u);
    EXPECT_TRUE(FrHasTip(FrGetChild(sw, 3)) && FrHasTip(FrGetChild(sw, kPtObserveMenu)));

    Click(FrGetChild(sw, 4));
    EXPECT_EQ(Shown(sw), 3u);
    EXPECT_EQ(set(1), 0u);
    EXPECT_EQ(set(3), 1u);
    ASSERT_EQ(told.size(), 1u);
    // Toward the page the switch uses kCtlNotifyClicked for a picked team, with the entry as data,
    // and kCtlNotifyChecked for the menu, with a record. PageProc relies on this when it casts
    // data.
    EXPECT_EQ(told[0].code, uint32_t(kCtlNotifyClicked));
    EXPECT_EQ(told[0].data, 3u);
    told.clear();
    Click(FrGetChild(sw, 4));
    EXPECT_TRUE(told.empty()) << "the shown team picked again";
    // A second click must not toggle the button off, or the switch would show a team with no
    // button set.
    EXPECT_EQ(set(3), 1u);

    // The entry to show is the last of the record's five words.
    const uint32_t record[5] = {0, 0, 0, 0, 2};
    FrSendMsg(sw, kPtObserveSelect, UiWord<kPtObserveSelect>(record), nullptr);
    EXPECT_EQ(Shown(sw), 2u);
    EXPECT_EQ(set(2) + set(3), 1u);
    EXPECT_TRUE(told.empty()) << "a page's choice is not told back";

    const HFrame menu = FrGetChild(sw, kPtObserveMenu);
    Click(menu);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, uint32_t(kCtlNotifyChecked));
    const FrPoint at = At(menu);
    // The record's rectangle is in the switch's own units, the same ones At() gives for its child.
    EXPECT_EQ(told[0].menu.x0, at.x);
    EXPECT_EQ(told[0].menu.y0, at.y);
    EXPECT_EQ(told[0].menu.x1, at.x + kPtObserveButtonSize);
    EXPECT_EQ(told[0].menu.y1, at.y + kPtObserveButtonSize);
    EXPECT_EQ(told[0].menu.teamEntry, 2u);

    // Out of a team instance (the match ended under the page) there are no
    // teams to ask about: the menu button alone.
    MsCliGetContext()->instanceType = 0;
    // The first switch is still alive under child id 1, so this one takes 2.
    const HFrame empty = Place(FrCreate(parent, 0, 2, PtObserveSwitchProc, 0, nullptr), {10, 60}, {200, 40});
    EXPECT_EQ(Shown(empty), 0u);
    EXPECT_NE(FrGetChild(empty, kPtObserveMenu), 0u);
    EXPECT_EQ(FrGetChild(empty, 2), 0u);
    // No expectation follows: the step passes if a button left over from the match can be given a
    // team while there are none.
    FrSendMsg(FrGetChild(sw, 2), kPtObserveTeam, UiWord<kPtObserveTeam>(1), nullptr);
}

TEST_F(PtObserve, ObserveButtonsShowTheirStateInCellsAndInsets) {
    Teams(1);
    const HFrame team = Place(FrCreate(parent, kPtObserveTeamStyle & ~0x10000u, 2, PtObserveButtonProc, 0, nullptr),
                              {100, 100}, {24, 24});
    const HFrame menu =
        Place(FrCreate(parent, kPtObserveMenuStyle, 3, PtObserveButtonProc, 0, nullptr), {200, 100}, {24, 24});
    FrSendMsg(team, kPtObserveTeam, UiWord<kPtObserveTeam>(1), nullptr);
    Frame();
    // Order of the values: left, bottom, right, top.
    const auto insets = [](HFrame b) {
        const FrInsets i = FrGetInsets(b);
        return std::vector<float>{i.left, i.bottom, i.right, i.top};
    };
    EXPECT_EQ(PtObserveButtonCell(team), 0u);
    EXPECT_EQ(insets(team), (std::vector<float>{2, 2, 2, 2}));
    EXPECT_EQ(PtObserveButtonCell(menu), 4u);
    EXPECT_EQ(insets(menu), (std::vector<float>{0, 0, 0, 0}));
    // The team's material covers the button; grown by 4 while it is set.
    const auto materialWidth = [&] {
        // Yields 0 when nothing was drawn, which the check on plain catches before that width is
        // used as the base of the growth.
        const std::vector<UiSkinModel> m = Models(team, 0);
        return m.empty() ? 0.0f : m[0].rect[2] - m[0].rect[0];
    };
    const float plain = materialWidth();
    EXPECT_GT(plain, 0.0f);

    const FrPoint t = Centre(team), m = Centre(menu);
    MoveTo(t.x, t.y);
    EXPECT_EQ(PtObserveButtonCell(team), 3u) << "under the mouse";
    Press(t.x, t.y);
    EXPECT_EQ(PtObserveButtonCell(team), 2u) << "pushed down";
    // Pushed, the content moves down by 1: the bottom inset goes from 2 to 1 and the top from 2 to
    // 3, so its height stays the same.
    EXPECT_EQ(insets(team), (std::vector<float>{2, 1, 2, 3}));
    Release(t.x, t.y);
    // The mouse is still over the button, yet the cell is 1 and not 3: being set outranks being
    // under the mouse.
    EXPECT_EQ(PtObserveButtonCell(team), 1u) << "set";
    EXPECT_EQ(insets(team), (std::vector<float>{2, 1, 2, 3}));
    Frame();
    // Growth of 4 on each side makes the width 8 larger.
    EXPECT_NEAR(materialWidth(), plain + 8, 0.01f);
    MoveTo(m.x, m.y);
    Press(m.x, m.y);
    EXPECT_EQ(PtObserveButtonCell(menu), 5u);
    Release(m.x, m.y);
    // Unlike the team button, the menu button is back at its plain cell with the mouse still over
    // it.
    EXPECT_EQ(PtObserveButtonCell(menu), 4u);
}

TEST_F(PtObserve, ATeamOfAGuildAddsItsEmblemToTheTeamsMaterial) {
    constexpr uint32_t kPicture = 5;
    PutArt({ConstTabardGetEmblemFile(kPicture), 64, 64, 0xFF00FF00});
    Teams(1);
    // Adds entry 2, a guild's team, beside the player's team from Teams(1). The second message
    // gives that entry its guild, whose emblem picture is the one stored above.
    MsCliOnMsg1af(2, 200, kMsnTeamGuild | kMsnTeamGuildExtra, 3, 0, u"Hall");
    MsCliOnMsg1b0(2, 1, 2, 3, 4, 5, kPicture, 0, 0, 0, u"Order of Vendral", u"VDRL");
    // The layers of the material the button draws its team with.
    const auto layers = [&](uint32_t entry) {
        const HFrame b = Place(FrCreate(parent, kPtObserveTeamStyle, 10 + entry, PtObserveButtonProc, 0, nullptr),
                               {100.0f * entry, 100}, {24, 24});
        FrSendMsg(b, kPtObserveTeam, UiWord<kPtObserveTeam>(entry), nullptr);
        Frame();
        // Follows the first model of the first content layer down to its texture set. A missing
        // link gives 0, which fails the comparison instead of reading through null.
        const CArray<FrContentLayer> &content = FrLookup(b)->content.layers;
        if (!content.count || !content.data[0].count)
            return 0u;
        const CGrModel *m = GrModelFromHandle(content.data[0].models[0]);
        return m && m->partCount && m->parts[0].material && m->parts[0].material->textureSet
                   ? m->parts[0].material->textureSet->textures.count
                   : 0u;
    };
    EXPECT_EQ(layers(1), 1u) << "a player's team: its colour only";
    EXPECT_EQ(layers(2), 2u) << "a guild's team: its colour and the guild's emblem";
}

TEST_F(PtObserve, AssistButtonsDrawTheirCellAndShortLabelsOnly) {
    // Four buttons, one for each (latest, side), drawn in one picture.
    std::vector<HFrame> buttons;
    // cell / 2 is latest and cell % 2 is side, the order of the image's cells: cell 2 is (1, 0).
    for (uint32_t cell = 0; cell < 4; ++cell) {
        const HFrame b = FrCreate(parent, 32, cell + 1, PtAssistButtonProc, 0, nullptr);
        FrSendMsg(b, kPtAssistSetLatest, UiWord<kPtAssistSetLatest>(cell / 2), nullptr);
        FrSendMsg(b, kPtAssistSetSide, UiWord<kPtAssistSetSide>(cell % 2), nullptr);
        buttons.push_back(Place(b, {100.0f + 100 * cell, 300}, {kPtAssistWidth, kPtAssistHeight}));
    }
    // Away from the buttons, since one under the mouse would be drawn larger and no longer match
    // its crop.
    MoveTo(10, 700);
    Frame();
    Frame();
    TempDir dir;
    const std::string picture = dir.Path() + "/picture.raw", cells = dir.Path() + "/cells.raw";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // script opens it.
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char *>(pixels.data()), std::streamsize(pixels.size() * 4));
    std::ofstream(cells, std::ios::binary)
        .write(reinterpret_cast<const char *>(assistCells.data()), std::streamsize(assistCells.size() * 4));
    std::ostringstream boxes;
    // Each box is left, top, right, bottom in pixels, so the upper corner's y comes first.
    for (const HFrame b : buttons) {
        FrPoint low{}, high{};
        const FrPoint zero{0, 0}, top{kPtAssistWidth, kPtAssistHeight};
        FrMapPoint(&low, b, &zero, 0);
        FrMapPoint(&high, b, &top, 0);
        // Pixel rows run downward; the frames' y upward.
        boxes << " " << std::lround(PixelX(low.x)) << "," << std::lround(PixelY(high.y)) << ","
              << std::lround(PixelX(high.x)) << "," << std::lround(PixelY(low.y));
    }
    // 2>&1 puts the script's errors into run.output, where a failed status prints them.
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Party/pt_assist_crops.py") + " " +
                   picture + " " + std::to_string(kW) + " " + std::to_string(kH) + " " + cells + boxes.str() + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "0 1 2 3\n") << "the cell each button shows, by the fixture's crops";

    // Under the mouse a button grows by a tenth each way (to whole pixels).
    const FrPoint c = Centre(buttons[0]);
    MoveTo(c.x, c.y);
    Frame();
    const std::vector<UiSkinModel> grown = Models(buttons[0], 0);
    ASSERT_FALSE(grown.empty());
    // A tenth on each side makes 1.2 times the size: a width of 32 would become 38.4, and the
    // tolerance of 1 allows for the rounding to whole pixels.
    EXPECT_NEAR(grown.back().rect[2] - grown.back().rect[0], kPtAssistWidth * 1.2f, 1.0f);
    EXPECT_NEAR(grown.back().rect[3] - grown.back().rect[1], kPtAssistHeight * 1.2f, 1.0f);
    MoveTo(10, 700);

    // The label: only on the latest call, only one or two characters, in
    // the corner of its side.
    struct Case {
        uint32_t latest, side;
        const char16_t *text;
        bool drawn;
        float x0, x1;
    } cases[] = {
        {1, 0, u"F", true, 0, 18},   {1, 1, u"F1", true, 12, 32}, {1, 0, u"F1", true, 0, 18},
        {1, 1, u"Esc", false, 0, 0}, {0, 0, u"F", false, 0, 0},
    };
    // One button serves all the cases, so each also checks that the state and label of the case
    // before are replaced.
    const HFrame b = buttons[0];
    for (const Case &k : cases) {
        FrSendMsg(b, kPtAssistSetLatest, UiWord<kPtAssistSetLatest>(k.latest), nullptr);
        FrSendMsg(b, kPtAssistSetSide, UiWord<kPtAssistSetSide>(k.side), nullptr);
        // 9 is no side, so an unanswered query cannot pass for side 0.
        uint32_t side = 9;
        FrSendMsg(b, kPtAssistQuerySide, 0, &side);
        EXPECT_EQ(side, k.side);
        CtlBtnSetPlainText(b, k.text);
        FrInvalidate(b);
        Frame();
        Frame();
        std::vector<UiSkinModel> label = Models(b, 6);
        // The label flashes: wait (bounded) for its shown phase.
        for (int i = 0; k.drawn && label.empty() && i < 200; ++i) {
            Frame();
            label = Models(b, 6);
        }
        EXPECT_EQ(!label.empty(), k.drawn) << std::string(k.text, k.text + std::char_traits<char16_t>::length(k.text));
        // Where no label is expected the vector is empty and the bounds are not looked at.
        for (const UiSkinModel &m : label) {
            EXPECT_GE(m.rect[0], k.x0 - 0.01f);
            EXPECT_LE(m.rect[2], k.x1 + 0.01f);
            EXPECT_LE(m.rect[3], 13.01f);
        }
    }
}

TEST_F(PtObserve, AssistButtonsRelabelWhenTheAssistKeyIsRebound) {
    const HFrame b = Place(FrCreate(parent, 32, 1, PtAssistButtonProc, 0, nullptr), {100, 300}, {32, 16});
    // Pushed after the button is made, so labels holds what arrives from here on and the check
    // that it is not empty proves a relabel.
    FrPushProc(b, LabelRecorder, 0);
    FrSize size{};
    // Offering no room shows that the button measures at its fixed size whatever is available.
    const FrSize available{0, 0};
    FrMeasure(&size, b, &available);
    EXPECT_EQ(size.w, kPtAssistWidth);
    EXPECT_EQ(size.h, kPtAssistHeight);
    uint32_t map[kFrKeyCount] = {};
    for (uint32_t k = 0; k < kFrKeyCount; ++k)
        map[k] = k;  // every key unbound
    // A key bound to an action holds that action's number in place of its own; writing 60 back
    // below unbinds it.
    map[60] = kPtAssistAction;
    FrSetKeyMap(kFrKeyCount, map);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back(), std::u16string(ConstKeyGetName(60)));
    map[60] = 60;
    FrSetKeyMap(kFrKeyCount, map);
    EXPECT_EQ(labels.back(), std::u16string(TextEncodeId(1))) << "no key bound";
}

}  // namespace pt_observe_test
