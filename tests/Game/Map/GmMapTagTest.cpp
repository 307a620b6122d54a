// The location tags: the layer rules against an independent model
// (gm_map_tag_model.py) over a table of seeded random cases and the
// special maps; then tags over fixture map rows on the product skins'
// software device: icon above name, clicks and double clicks, the name's
// colour, compact tags letting clicks through, rebuilds that touch only the
// changed children, the alternate mode's sheets and the pulse.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Client/Char/ChCliQuest.h"
#include "Client/Guild/GuCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "Base/rtl/Random.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_map_tag_test {

// Checks the location tags in two stages: the layer choice as a plain function, then whole tags as
// frames. For the frames the GmMapTag fixture points g_fake, g_given and g_uiHeard at its own
// members and installs the function tables the tags ask. A test supplies a row, creates the tag
// and then sends a message, posts an event or moves the pointer; a changed fake is noticed at the
// next such rebuild. SpyProc, pushed onto the layer children, records the images they receive, so
// a test can tell which children a rebuild touched.
TEST(GmMapTagLayers, FollowTheModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Map/gm_map_tag_model.py") + " 4000");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    CArray<GmMapTagLayer> got{};
    uint32_t cases = 0, withLayers = 0, pulsing = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string tag;
        GmMapTagInputs c{};
        // The script prints a label, the eleven inputs in this order, a bar and then the expected
        // layers; the label is read and dropped.
        l >> tag >> c.map >> c.world >> c.type >> c.flags >> c.a >> c.b >> c.alternate >> c.compact >> c.hover >>
            c.side >> c.fbBit;
        GmMapTagChooseLayers(c, &got);
        std::string text;
        for (uint32_t i = 0; i < got.Count(); ++i) {
            const GmMapTagLayer &g = got[i];
            text += (i ? "; " : "") + std::to_string(g.kind) + " " + std::to_string(g.sheet) + " " +
                    std::to_string(g.cell) + " " + std::to_string(g.pulse);
            pulsing += g.pulse;
        }
        // The text after the bar and one space. A case without layers still needs that space:
        // substr at the line's full length gives an empty string, but one past it throws.
        const std::string want = line.substr(line.find('|') + 2);
        EXPECT_EQ(text, want) << line.substr(0, line.find('|'));
        ++cases;
        withLayers += got.Count() != 0;
    }
    // The 4000 asked for and 12 more; output that ended early would otherwise pass on fewer lines.
    EXPECT_EQ(cases, 4012u);
    EXPECT_GT(withLayers, 3000u);
    EXPECT_GT(pulsing, 20u) << "the table reaches the markers";
    ArrayDestroy(&got);
}

// ---------------------------------------------------------------------------
// Tags on the screen.
// ---------------------------------------------------------------------------
struct Fake {
    uint8_t known[112] = {};
    uint32_t quest = 877, alternate = 0;
    CBitArray sets[4] = {};
    GuildMapHolder holder{};
    bool held = false;
};
Fake *g_fake;

const GmMapWorld kFakeWorld = {
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
    [](MapRect *out) {
        *out = MapRect{0, 0, 0, 0};
    },
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = *h = 0;
        return nullptr;
    },
    [](uint32_t *bytes) -> const uint8_t * {
        *bytes = sizeof g_fake->known;
        return g_fake->known;
    },
    [] { return g_fake->quest; },
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
};
// Sets are asked for by numbers from 1, so set 3 is sets[2]. The holder is null until a test sets
// held, which is the case of a location no guild holds.
const GmMapTagWorld kFakeTagWorld = {
    [] { return g_fake->alternate; },
    [](uint32_t n) -> const CBitArray * { return &g_fake->sets[n - 1]; },
    []() -> const CBitArray * { return nullptr; },
    []() -> const CBitArray * { return nullptr; },
    [] { return 0u; },
    [](uint32_t) -> const GuildMapHolder * { return g_fake->held ? &g_fake->holder : nullptr; },
};
const GmMapTagServices kServices = {
    nullptr,
    [](uint32_t picture) -> FileName { return picture == 3 ? FileIdName(164483).name : nullptr; },
};

// What a layer child was given: each image (message 72) and transform
// count (73), recorded by a procedure pushed onto the child.
struct Given {
    HGrMaterial material;
    float natural[2];
    uint32_t transforms;
};
std::map<HFrame, std::vector<Given>> *g_given;
// Copies the fields out instead of keeping the message's pointers, and then passes the message on
// so that the child still acts on it.
uintptr_t SpyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 72 && value)
        (*g_given)[msg->frame].push_back(Given{reinterpret_cast<const CtlImgImage *>(value)->material,
                                               {reinterpret_cast<const CtlImgImage *>(value)->naturalSize[0],
                                                reinterpret_cast<const CtlImgImage *>(value)->naturalSize[1]},
                                               0});
    // Even a 73 that finds no earlier image leaves an empty entry behind through operator[], so an
    // empty map means that neither message came with a value.
    if (msg->id == 73 && value && !(*g_given)[msg->frame].empty())
        (*g_given)[msg->frame].back().transforms = reinterpret_cast<const CtlImgTransforms *>(value)->count;
    return FrDefProc(msg, value, out);
}

// Layer children of an icon have the ids kLayer + 0, kLayer + 1 and so on without gaps; LayerCount
// stops at the first id that is missing.
constexpr uint32_t kLayer = 0x1000000;

class GmMapTag : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal assertion in the base only returns from the base, so it has to be asked for
        // here.
        if (HasFatalFailure())
            return;
        // The pulse's first delay is random: the context has a generator.
        RandomRegister();
        context = PlainContextCreate(kPropInteractive);
        PropSetContext(context);
        g_fake = &fake;
        g_given = &given;
        g_uiHeard = &heard;
        GmMapSetWorldForTest(&kFakeWorld);
        GmMapSetTagWorldForTest(&kFakeTagWorld);
        GmMapSetTagServices(&kServices);
        // Room for 32 words each, so a test can set a map's bit directly: map 50 is bit 18 of word
        // 1.
        for (CBitArray &s : fake.sets)
            ArraySetCount(&s, 32, 1);
        parent = FrCreate(0, 0, 1, UiHeardParentProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(parent, &at, &whole);
    }
    // Runs even when SetUp stopped early, hence the tests for null. The frames go first, and one
    // more frame runs while the tables and rows still answer; the members the globals point to are
    // let go after that.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        GmMapSetTagServices(nullptr);
        GmMapSetTagWorldForTest(nullptr);
        GmMapSetWorldForTest(nullptr);
        ConstClearTestRowsForTest();
        for (CBitArray &s : fake.sets)
            ArrayDestroy(&s);
        g_fake = nullptr;
        g_given = nullptr;
        g_uiHeard = nullptr;
        PropSetContext(nullptr);
        if (context)
            PropContextDestroy(context);
        UiSkinFixture::TearDown();
    }

    // A known location of the world and type at a world map position.
    void Row(uint32_t map, uint32_t world, uint32_t type, uint32_t flags, uint32_t side = 4) {
        MissionDef r{};
        r.world = world;
        r.type = type;
        r.flags = flags;
        r.worldState = side;
        r.parentMap = 877;
        r.iconX = r.iconY = 100;
        r.unlockBit = 1440;
        r.nameId = 1;
        ConstSupplyMissionForTest(map, r);
        fake.known[map / 8] |= uint8_t(1u << (map % 8));
    }
    // The id, map + 8, keeps tags of different maps apart under one parent, and the map itself
    // travels as the creation parameter. The tag is 200 wide, so its middle is at x 100 for the
    // tests.
    HFrame Tag(uint32_t map) {
        const HFrame t = FrCreate(parent, 0, map + 8, GmMapCtlLocationTagProc, map, nullptr);
        Place(t, FrPoint{300, 300}, FrSize{200, 200});
        return t;
    }
    static HFrame Icon(HFrame tag) { return FrGetChild(tag, 0); }
    static uint32_t LayerCount(HFrame icon) {
        uint32_t n = 0;
        while (FrGetChild(icon, int32_t(kLayer + n)))
            ++n;
        return n;
    }
    static FrSize Measured(HFrame f) {
        FrSize s{}, unbounded{100000, 100000};
        FrMeasure(&s, f, &unbounded);
        return s;
    }
    static uint32_t HitResult(HFrame icon) {
        // Starts at 1, the answer of an icon that takes the mouse, so a 0 must have been written
        // while the message was handled.
        uint32_t result = 1;
        FrHitRecord hit{10, 10, 100, 100, &result};
        FrSendInternal(&FrLookup(icon)->msg, kFrMsgHitTestClient, reinterpret_cast<uintptr_t>(&hit), nullptr);
        return result;
    }
    // The pointer on the middle of the tag's icon.
    void PointAt(HFrame tag) {
        FrPoint at{}, ip{};
        FrSize size{}, isz{}, client{};
        uint32_t flags = 0;
        FrGetRects(tag, &at, &size, &client, &flags);
        FrGetRects(Icon(tag), &ip, &isz, &client, &flags);
        // The icon's position is relative to the tag and the tag's to the parent; as the parent
        // sits at 0, 0, the plain sum is the position to point at.
        MoveTo(at.x + ip.x + isz.w / 2, at.y + ip.y + isz.h / 2);
    }
    void Spy(HFrame icon) {
        // Covers the children that exist now; a layer added by a later rebuild has no spy and
        // leaves no record.
        for (uint32_t i = 0; i < LayerCount(icon); ++i)
            FrPushProc(FrGetChild(icon, int32_t(kLayer + i)), SpyProc, 0);
    }
    static uint32_t NameColour(HFrame tag) {
        // A value that is no expected colour, so a name that does not answer cannot pass for
        // colour 0.
        uint32_t c = 0xDEAD;
        FrSendMsg(FrGetChild(tag, 1), 71, 0, &c);
        return c;
    }

    CPropContext *context = nullptr;
    Fake fake;
    std::map<HFrame, std::vector<Given>> given;
    std::vector<uint32_t> heard;
    HFrame parent = 0;
};

TEST_F(GmMapTag, TheIconStandsAboveTheNameAndReportsClicks) {
    Row(30, 0, 5, 0);  // world 0, type 5, A bit clear: S(7) and the marker P(8)
    const HFrame tag = Tag(30);
    const HFrame icon = Icon(tag), name = FrGetChild(tag, 1);
    ASSERT_TRUE(icon && name);
    ASSERT_EQ(LayerCount(icon), 2u);
    EXPECT_FLOAT_EQ(FrGetAlpha(FrGetChild(icon, kLayer + 0)), 1.0f);
    EXPECT_FLOAT_EQ(FrGetAlpha(FrGetChild(icon, kLayer + 1)), 0.2f) << "the marker pulses from 0.2";
    // Sheet 7 (128 x 128 less margins 30) and the single-image sheet 8
    // (layout 0: margins 40 and 27).
    const FrSize is = Measured(icon), ns = Measured(name), ts = Measured(tag);
    // The icon takes the larger extent of its layers in each direction: 128 - 2 * 30 = 68 across
    // from sheet 7, 128 - 2 * 27 = 74 up from sheet 8.
    EXPECT_FLOAT_EQ(is.w, 68.0f);
    EXPECT_FLOAT_EQ(is.h, 74.0f);
    EXPECT_FLOAT_EQ(ts.w, std::max(is.w, ns.w));
    EXPECT_FLOAT_EQ(ts.h, is.h + 2 * ns.h);
    // Arranged: the name along the bottom, the icon directly above it, both
    // centred.
    FrPoint ip{}, np{};
    FrSize isz{}, nsz{}, client{};
    uint32_t flags = 0;
    FrGetRects(icon, &ip, &isz, &client, &flags);
    FrGetRects(name, &np, &nsz, &client, &flags);
    EXPECT_FLOAT_EQ(np.y, 0.0f);
    EXPECT_FLOAT_EQ(ip.y, np.y + nsz.h);
    EXPECT_FLOAT_EQ(ip.x + isz.w / 2, 100.0f);
    EXPECT_FLOAT_EQ(np.x + nsz.w / 2, 100.0f);
    uint32_t id = 0;
    FrSendMsg(tag, kGmMapTagMsgGetMapId, 0, &id);
    EXPECT_EQ(id, 30u);
    EXPECT_EQ(HitResult(icon), 1u);
    // A left click picks, the second click of a double click travels,
    // another button does nothing.
    FrMouseMsg press{0, 0, 5, 5, 1, 0, 0};
    FrSendInternal(&FrLookup(icon)->msg, kFrMsgMouseDown, reinterpret_cast<uintptr_t>(&press), nullptr);
    press.doubleClick = 1;
    FrSendInternal(&FrLookup(icon)->msg, kFrMsgMouseDown, reinterpret_cast<uintptr_t>(&press), nullptr);
    // doubleClick is still 1 here, so it is the button alone that silences this press.
    press.button = 1;
    FrSendInternal(&FrLookup(icon)->msg, kFrMsgMouseDown, reinterpret_cast<uintptr_t>(&press), nullptr);
    EXPECT_EQ(heard, (std::vector<uint32_t>{kGmMapTagNotifyPick, kGmMapTagNotifyTravel}));
}

TEST_F(GmMapTag, TheNameTurnsGreenForTheActiveQuestsMap) {
    Row(30, 0, 5, 0);
    Row(17, 0, 5, 0);
    const HFrame tag = Tag(30), hub = Tag(17);
    EXPECT_EQ(NameColour(tag), 0u);
    // Quest map 837 colours the tag of map 17, so the match is more than comparing the two ids.
    struct Case {
        uint32_t quest, tag, hub;
    } cases[] = {{30, 0xFF00FF00, 0}, {837, 0, 0xFF00FF00}, {877, 0, 0}};
    for (const Case &c : cases) {
        // Must change before the event is posted: the events carry no map here, so the tag has to
        // ask the world table again when it hears them.
        fake.quest = c.quest;
        if (c.quest == 877) {
            FrPostUi<UI_MSG_QUEST_ACTIVE_CLEARED>();
        } else {
            const ChCliQuestMsg q{};
            FrPostUi<UI_MSG_QUEST_ACTIVE_SET>(&q);
        }
        // Read without a frame in between, so the colour has to change while the event is being
        // delivered.
        EXPECT_EQ(NameColour(tag), c.tag) << "quest on " << c.quest;
        EXPECT_EQ(NameColour(hub), c.hub) << "quest on " << c.quest;
    }
}

TEST_F(GmMapTag, CompactTagsTakeSmallIconsAndLetClicksThrough) {
    struct Case {
        const char *what;
        uint32_t map, world, type, flags;
        uint32_t compactLayers;
        uint32_t compactHit;
        uint32_t alternate = 0;
    } cases[] = {
        {"type 10 has no small icon", 40, 0, 10, 0, 0, 0},
        {"type 5: the range's cell and its marker", 41, 0, 5, 0, 2, 0},
        {"a flagged location keeps the mouse", 42, 0, 5, 0x10000, 1, 1},
        {"type 2 in alternate mode: an icon that never takes clicks", 43, 0, 2, 0x10000000, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the tag is created, so the first layers are already chosen in this mode.
        fake.alternate = c.alternate;
        Row(c.map, c.world, c.type, c.flags);
        const HFrame tag = Tag(c.map), icon = Icon(tag);
        ASSERT_TRUE(icon);
        FrSendMsg(tag, kGmMapTagMsgSetState, 1, nullptr);
        Frame();
        EXPECT_FALSE(FrIsVisible(FrGetChild(tag, 1))) << "the name hides";
        EXPECT_EQ(LayerCount(icon), c.compactLayers);
        EXPECT_EQ(HitResult(icon), c.compactHit);
        if (!c.compactLayers) {
            EXPECT_EQ(Measured(icon).w, 0.0f);
            EXPECT_EQ(Measured(icon).h, 0.0f);
        }
        FrSendMsg(tag, kGmMapTagMsgSetState, 0, nullptr);
        Frame();
        EXPECT_TRUE(FrIsVisible(FrGetChild(tag, 1)));
        EXPECT_GE(LayerCount(icon), 1u);
        EXPECT_EQ(HitResult(icon), c.type == 2 ? 0u : 1u);
        FrDestroy(tag);
    }
    // The same type on two maps: cells 0 + map modulo 5 of sheet 1.
    Row(45, 0, 5, 0);
    Row(46, 0, 5, 0);
    CArray<GmMapTagLayer> a{}, b{};
    GmMapTagChooseLayers(GmMapTagInputs{45, 0, 5, 0, 0, 0, 0, 1, 0, 4, 0}, &a);
    GmMapTagChooseLayers(GmMapTagInputs{46, 0, 5, 0, 0, 0, 0, 1, 0, 4, 0}, &b);
    EXPECT_EQ(a[0].cell, 0u);
    EXPECT_EQ(b[0].cell, 1u);
    ArrayDestroy(&a);
    ArrayDestroy(&b);
}

TEST_F(GmMapTag, ARebuildTouchesOnlyTheChangedChildren) {
    Row(30, 0, 5, 0);
    const HFrame tag = Tag(30), icon = Icon(tag);
    ASSERT_EQ(LayerCount(icon), 2u);
    const HFrame first = FrGetChild(icon, kLayer), marker = FrGetChild(icon, kLayer + 1);
    Spy(icon);
    // Nothing changed: nothing is touched.
    FrPostUi<UI_MSG_PARTY_STATE_BIT4>(nullptr);
    // The event makes the tag choose its layers again; as the result is the same, no child may get
    // an image or transforms.
    EXPECT_TRUE(given.empty());
    // The pointer over the icon: only the hover layer swaps to cell 1.
    PointAt(tag);
    ASSERT_TRUE(FramesUntil([&] { return FrIsMouseOver(icon) != 0; }));
    EXPECT_EQ(given[first].size(), 1u);
    EXPECT_EQ(given.count(marker), 0u) << "the marker's layer did not change";
    EXPECT_EQ(FrGetChild(icon, kLayer), first) << "the child stays";
    EXPECT_EQ(LayerCount(icon), 2u);
}

TEST_F(GmMapTag, TheAlternateModeSwapsToItsSheetsAndSets) {
    // World 2, type 5, side 0: sheet 16, the team ring and emblem, the
    // marker of sheet 17. The holding guild's emblem picture 3.
    Row(50, 2, 5, 0, 0);
    fake.held = true;
    fake.holder.emblem.picture = 3;
    const HFrame tag = Tag(50), icon = Icon(tag);
    ASSERT_EQ(LayerCount(icon), 4u);
    EXPECT_FLOAT_EQ(FrGetAlpha(FrGetChild(icon, kLayer + 3)), 0.2f);
    // Under the pointer the hover layers change: the ring gets its tinted
    // material, the emblem its picture turned by one transform.
    Spy(icon);
    PointAt(tag);
    ASSERT_TRUE(FramesUntil([&] { return FrIsMouseOver(icon) != 0; }));
    // References into a std::map stay valid when the next lookup adds an entry; given.clear()
    // below ends them.
    const std::vector<Given> &ring = given[FrGetChild(icon, kLayer + 1)];
    const std::vector<Given> &emblem = given[FrGetChild(icon, kLayer + 2)];
    ASSERT_EQ(ring.size(), 1u);
    ASSERT_EQ(emblem.size(), 1u);
    EXPECT_NE(ring[0].material, nullptr);
    EXPECT_EQ(ring[0].transforms, 0u);
    EXPECT_NE(emblem[0].material, nullptr);
    EXPECT_EQ(emblem[0].transforms, 1u);
    EXPECT_EQ(emblem[0].natural[0], 24.0f);
    // The tag starts at 300, 300, so this is well outside. Leaving swaps the hover layers back,
    // and those records are cleared so that the counts after the mode change start from nothing.
    MoveTo(10, 10);
    ASSERT_TRUE(FramesUntil([&] { return FrIsMouseOver(icon) == 0; }));
    given.clear();
    // Alternate mode, both bits of sets 3 and 4: the ring and emblem, the
    // three fixed layers of sheets 52..54 and sheet 55; nothing pulses.
    fake.alternate = 1;
    // Map 50 in sets 3 and 4. The tag takes no notice of them until the event below makes it
    // rebuild.
    fake.sets[2][1] |= 1u << (50 - 32);
    fake.sets[3][1] |= 1u << (50 - 32);
    FrPostUi<UI_MSG_PARTY_STATE_BIT4>(nullptr);
    Frame();
    ASSERT_EQ(LayerCount(icon), 6u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(FrGetAlpha(FrGetChild(icon, int32_t(kLayer + i))), 1.0f) << "layer " << i;
    // Without the first sheet every layer moved up one: the four children
    // took their new layers in place, two were added.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(given[FrGetChild(icon, int32_t(kLayer + i))].size(), 1u) << "layer " << i;
    // These were created after Spy ran, so the missing record shows that they are not among the
    // four old children.
    for (uint32_t i = 4; i < 6; ++i)
        EXPECT_EQ(given.count(FrGetChild(icon, int32_t(kLayer + i))), 0u) << "layer " << i << " is new";
    // Sheets 50..55 share layout 21: 128 x 128 less margins 18.
    EXPECT_FLOAT_EQ(Measured(icon).w, 92.0f);
}

TEST_F(GmMapTag, PulsingLayersBlinkBetweenTwoAlphas) {
    Row(30, 0, 5, 0);
    const HFrame tag = Tag(30), icon = Icon(tag);
    const HFrame marker = FrGetChild(icon, kLayer + 1);
    ASSERT_TRUE(marker);
    float low = 1, high = 0;
    std::vector<float> peaks;  // seconds at which the alpha reached 0.5
    float last = FrGetAlpha(marker);
    bool rising = false;
    // 250 frames of 16 ms are 4 s, enough for the longest first delay of 1.3 s, a rise of 0.2 s
    // and a whole further cycle of 1.3 s, 2.8 s in all.
    for (int f = 1; f <= 250; ++f) {
        Frame(16);
        const float a = FrGetAlpha(marker);
        low = std::min(low, a);
        high = std::max(high, a);
        // A peak is the first fall after a rise, so it is noticed one frame late.
        if (rising && a < last)
            peaks.push_back(float(f) * 0.016f);
        // Equal samples keep the direction, so the flat wait before the first pulse stays not
        // rising and cannot count as a peak.
        rising = a > last ? true : a < last ? false : rising;
        last = a;
    }
    EXPECT_GE(low, 0.199f);
    EXPECT_LE(high, 0.501f);
    EXPECT_GT(high, 0.49f);
    ASSERT_GE(peaks.size(), 2u);
    EXPECT_LE(peaks[0], 1.3f + 0.2f + 0.1f) << "a random first delay of at most 1.3 s, then 0.2 s up";
    EXPECT_NEAR(peaks[1] - peaks[0], 1.3f, 0.05f) << "0.2 s up, 1.1 s down";
    (void)tag;
}

}  // namespace gm_map_tag_test
