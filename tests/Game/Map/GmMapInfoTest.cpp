// The location panel over fixture map rows on the product skins' software
// device: the children and form of a guild hall, a plain and a port map;
// the ports of other continents (and none at all); the alliance that holds
// a controlled map, known and not, and its arrival; the travel target the
// map reads; the pointer wedge against the triangles of the anchor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiDistrictApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_map_info_test {

// Start maps of the location rules: chapter 0's 248, the chapters' 55 and
// 449.
constexpr uint32_t kPortHome = 248, kPortA = 55, kPortB = 449;
// The fixture gives these ids their rows in SetUp. kPlain is also the map the player stands on,
// and kHeld is the one whose row has progressNeeded set.
constexpr uint32_t kPlain = 20, kHall = 21, kPortMap = 22, kHeld = 23, kRedirected = 24;

// What the functions of kWorld answer from. A test changes it before it opens a panel, as with
// chapters = 0 for an account that reaches no port.
struct Fake {
    uint8_t known[112];
    uint32_t chapters = 0xF;
};
// The functions in kWorld are lambdas without captures, so they can serve as plain function
// pointers but cannot see the fixture; they reach its data through this pointer, which is set only
// while a test runs.
Fake *g_fake;

// Filled by position: the order of the entries must follow the members of GmMapWorld, and several
// share a signature, so the compiler would not notice two of them swapped.
const GmMapWorld kWorld = {
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
    [](MapRect *out) { *out = MapRect{0, 0, 19200, 14400}; },
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = *h = 0;
        // No words and a grid of width and height 0, so nothing is explored.
        return nullptr;
    },
    [](uint32_t *bytes) -> const uint8_t * {
        *bytes = sizeof g_fake->known;
        return g_fake->known;
    },
    [] { return 877u; },
    [] { return g_fake->chapters; },
    [] { return 0u; },
    [] { return 0u; },
};

// The district chooser's counts cache registers in the test's loop.
constexpr UiCtlEvtOps kLoopEvents = {
    [](uint32_t type, EvtHandlerProc handler, int32_t priority) {
        UiEventLoop::Running()->Register(type, handler, priority);
    },
    [](uint32_t type, EvtHandlerProc handler) { UiEventLoop::Running()->Unregister(type, handler); },
};

// Sets up a panel's surroundings without a server or a real map: registered client modules, a
// context with its own clock, a fake world and supplied map rows. Tests call Open, send the
// panel's children notifications, and read the result through Target, Ports, Description and
// heard.
class GmMapInfo : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A failed ASSERT in the base's SetUp only returns from that function, so it has to be
        // looked for here. TearDown still runs afterwards, which is why it tests parent and
        // context.
        if (HasFatalFailure())
            return;
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        GuCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        // The context must be current before the clock is started and before MsCliGetContext is
        // used below.
        PropSetContext(context);
        TimeContextEnable();
        TimeContextStart(1000000, kTime2001FileTime);
        std::fill(std::begin(fake.known), std::end(fake.known), uint8_t(0xFF));
        g_fake = &fake;
        GmMapSetWorldForTest(&kWorld);
        // Must come before the counts cache is created, because the cache registers its handlers
        // through these functions.
        UiCtlSetEvtOpsForTest(&kLoopEvents);
        UiDistrictCountsCreate();
        Map(kPlain, 0, 5, 0);
        Map(kHall, 0, 4, 0);
        Map(kPortMap, 0, 5, 0x10000);
        Map(kHeld, 0, 5, 0, 50);
        Map(kRedirected, 0, 5, 0x8000000);
        // The three ports lie on different continents: kPortHome in world 0 like the player's map,
        // kPortA in world 2, kPortB in world 1. Only the last two may appear in the port list.
        Map(kPortHome, 0, 5, 0);
        Map(kPortA, 2, 5, 0);
        Map(kPortB, 1, 5, 0);
        MsCliGetContext()->mapId = kPlain;
        parent = MakeParent(UiHeardParentProc);
        g_uiHeard = &heard;
    }
    void TearDown() override {
        // The panel is a child of this frame and goes with it; the frame run next still has the
        // context and the fake world to work with.
        if (parent)
            FrDestroy(parent);
        Frame();
        // The tabards drawn keep their pictures in the shared registry.
        UiTabardResetForTest();
        CpsReleaseAll();
        // The cache goes while kLoopEvents is still installed, so its handlers are taken out of
        // the same loop they were put into.
        UiDistrictCountsDestroy();
        UiCtlSetEvtOpsForTest(nullptr);
        GmMapSetWorldForTest(nullptr);
        ConstClearTestRowsForTest();
        g_fake = nullptr;
        g_uiHeard = nullptr;
        if (context) {
            TimeContextDisable();
            // The context stops being current before it is destroyed, and the clock is disabled
            // while it still is.
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // Moves the context's clock on before the base draws, so timers and drawing see the same step.
    // Without a context, as when the base's SetUp failed, there is no clock to move.
    void Frame(uint32_t ms = 16) override {
        if (context)
            TimeContextAdvance(ms);
        UiSkinFixture::Frame(ms);
    }
    // Supplies one map row. Name and description ids derive from the map id, so kHeld (23) has
    // name 1023 and description 2023, and the tests can tell from a text which map is shown. The
    // flag 0x8000000 makes kPlain the parent map instead of 877.
    static void Map(uint32_t id, uint32_t world, uint32_t type, uint32_t flags, uint32_t contested = 0) {
        MissionDef r{};
        r.world = world;
        r.type = type;
        r.flags = flags;
        r.worldState = 4;
        r.progressNeeded = contested;
        r.parentMap = flags & 0x8000000 ? kPlain : 877;
        r.nameId = 1000 + id;
        r.descriptionId = 2000 + id;
        ConstSupplyMissionForTest(id, r);
    }
    // param lives only until Open returns, so the panel has to take what it needs from it while it
    // is being created. Position and size are the same each time, which the wedge test relies on.
    HFrame Open(uint32_t map, FrPoint anchor = {0, 0}) {
        const GmMapInfoParam param{map, anchor.x, anchor.y};
        panel = FrCreate(parent, 0, 5, GmMapInfoProc, reinterpret_cast<uintptr_t>(&param), nullptr);
        EXPECT_TRUE(panel);
        return Place(panel, FrPoint{300, 200}, FrSize{300, 250});
    }
    // The four words are language, district number, map and region, in that order; the map is at
    // index 2.
    std::vector<uint32_t> Target() const {
        uint32_t w[4] = {0, 0, 0, 0};
        FrSendMsg(panel, kGmMapInfoMsgTarget, 0, w);
        return {w[0], w[1], w[2], w[3]};
    }
    HFrame PortRows() const { return CtlViewGetContent(FrGetChild(panel, kGmMapInfoPorts)); }
    // Walks the rows in list order, each step starting from the id of the last row, until no row
    // comes back. The result therefore shows the order as well as the members.
    std::vector<uint32_t> Ports() const {
        std::vector<uint32_t> out;
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(PortRows(), kCtlRowFirst, 0, &row, &id);
        while (row) {
            out.push_back(id);
            CtlFrameListGetRowRelative(PortRows(), kCtlRowNext, id, &row, &id);
        }
        return out;
    }
    // The raw text can end in null characters that its count includes. They are cut off, since
    // Words stops at the first null and the two would otherwise never compare equal.
    std::u16string Description() const {
        CArray<char16_t> raw{};
        CtlTextMlGetRawText(CtlViewGetContent(FrGetChild(panel, kGmMapInfoDescription)), &raw);
        std::u16string out(raw.data ? raw.data : u"", raw.count);
        ArrayDestroy(&raw);
        while (!out.empty() && out.back() == 0)
            out.pop_back();
        return out;
    }
    // A std::u16string must not be built from a null pointer, so a null text counts as empty.
    static std::u16string Words(TextString s) { return s ? std::u16string(s) : std::u16string(); }
    // Plays the arrival of a map's holder: the entry is added, then the list is completed. The
    // number 77, the name and the tag come back in the expected description, where only the
    // faction follows allegiance.
    static void Hold(uint32_t map, uint32_t allegiance) {
        GuildEmblem emblem{1, 2, 3, 4, 5, 6, 0};
        HeldMapAdd(map, 77, allegiance, 5, u"Stone Wardens", u"SW", emblem);
        HeldMapComplete(1, 0);
    }

    CPropContext *context = nullptr;
    Fake fake;
    HFrame parent = 0, panel = 0;
    std::vector<uint32_t> heard;
};

TEST_F(GmMapInfo, EachKindOfMapGetsItsChildrenFormAndTarget) {
    struct Case {
        uint32_t map;
        const char16_t *form;
        bool district, ports;
        // The map the panel would travel to, which is not always the one clicked: a port map shows
        // the port selected in its list, here kPortB.
        uint32_t targetMap;
    };
    const Case cases[] = {
        {kPlain, u"GmMapInfo", true, false, kPlain},
        {kHall, u"GmMapInfo-GuildHall", false, false, kHall},
        {kPortMap, u"GmMapInfo-UsingPortList", true, true, kPortB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.map);
        Open(c.map);
        EXPECT_EQ(std::u16string(GmMapInfoGetForm(panel)), c.form);
        EXPECT_EQ(FrGetChild(panel, kGmMapInfoDistrict) != 0, c.district);
        for (uint32_t child : {kGmMapInfoGap, kGmMapInfoPorts, kGmMapInfoPortsText})
            EXPECT_EQ(FrGetChild(panel, child) != 0, c.ports) << child;
        for (uint32_t child : {kGmMapInfoBorder, kGmMapInfoCancel, kGmMapInfoTravel, kGmMapInfoPicture,
                               kGmMapInfoTabard, kGmMapInfoDescription, kGmMapInfoTitle})
            EXPECT_TRUE(FrGetChild(panel, child)) << child;
        int32_t region = 0, language = 0;
        // With no choice made yet, region and language are those the district code suggests for
        // the target map, and the district number is 0.
        UiGetTravelDistrict(c.targetMap, &region, &language);
        EXPECT_EQ(Target(), (std::vector<uint32_t>{uint32_t(language), 0, c.targetMap, uint32_t(region)}));
        CArray<char16_t> title{};
        CtlTextGetRawText(FrGetChild(panel, kGmMapInfoTitle), &title);
        // Compares only the beginning, as long as the expected name, so a terminator or anything
        // else after the name does not matter.
        EXPECT_EQ(std::u16string(title.data, title.count).substr(0, Words(TextEncodeId(1000 + c.targetMap)).size()),
                  Words(TextEncodeId(1000 + c.targetMap)));
        ArrayDestroy(&title);
        EXPECT_EQ(Description(), Words(TextEncodeId(2000 + c.targetMap))) << "no alliance can hold it";
        EXPECT_FALSE(FrIsVisible(FrGetChild(panel, kGmMapInfoTabard)));
        // Each case opens its panel under the same parent with the same child id, so the one
        // before must be gone.
        FrDestroy(panel);
    }
}

TEST_F(GmMapInfo, APortMapListsThePortsOfOtherContinentsAndFollowsTheChoice) {
    Open(kPortMap);
    // List order, not id order: kPortB (449) comes before kPortA (55).
    EXPECT_EQ(Ports(), (std::vector<uint32_t>{kPortB, kPortA})) << kPortHome << " lies on the same continent";
    uint32_t selected = 0;
    EXPECT_TRUE(CtlFrameListGetSelection(PortRows(), &selected));
    EXPECT_EQ(selected, kPortB);
    // The player picks the other port: the panel shows it, district 0.
    FrNotifyParent(FrGetChild(PortRows(), int32_t(kPortA)), kCtlSelNotifyWanted, 0, nullptr);
    Frame();
    EXPECT_EQ(Target()[2], kPortA);
    EXPECT_EQ(Target()[1], 0u);
    // Choosing a port changes the target but tells the parent nothing; travelling takes a further
    // action.
    EXPECT_TRUE(heard.empty());
    // A single press travels nowhere; a double-click on a port travels.
    FrMouseMsg press{0, 0, 1, 1, 1, 0, 0};
    // The same activation is sent twice and differs only in doubleClick, so that field alone
    // decides. The parent then hears 6, the code it also gets from the travel button.
    FrNotifyParent(FrGetChild(PortRows(), int32_t(kPortA)), kCtlSelNotifyActivated,
                   reinterpret_cast<uintptr_t>(&press), nullptr);
    EXPECT_TRUE(heard.empty());
    press.doubleClick = 1;
    FrNotifyParent(FrGetChild(PortRows(), int32_t(kPortA)), kCtlSelNotifyActivated,
                   reinterpret_cast<uintptr_t>(&press), nullptr);
    EXPECT_EQ(heard, std::vector<uint32_t>{6});
}

TEST_F(GmMapInfo, APortMapWithoutReachablePortsKeepsTheClickedMap) {
    fake.chapters = 0;  // an account without the chapters reaches no port
    Open(kPortMap);
    // The list is still created, only empty; with nothing to select, target and description stay
    // with the clicked map.
    EXPECT_TRUE(FrGetChild(panel, kGmMapInfoPorts));
    EXPECT_EQ(Ports(), std::vector<uint32_t>{});
    EXPECT_EQ(Target()[2], kPortMap);
    EXPECT_EQ(Description(), Words(TextEncodeId(2000 + kPortMap)));
}

TEST_F(GmMapInfo, AControlledMapNamesItsAllianceOrSaysNoneIsKnown) {
    Open(kHeld);
    // The expected text is put together with the same encoders the client offers: text 693 for no
    // known holder, text 7, then the map's own description.
    TextWords want{};
    TextArrayEncodeId(&want, 693);
    TextArrayAppendId(&want, 7);
    TextArrayAppendId(&want, 2000 + kHeld);
    EXPECT_EQ(Description(), Words(want.data));
    EXPECT_FALSE(FrIsVisible(FrGetChild(panel, kGmMapInfoTabard)));
    // The holders arrive: the panel hears it and names the alliance, its
    // faction and its number.
    Hold(kHeld, 1);
    Frame();
    ArrayTruncate(&want, 0);
    // Text 692 takes the alliance as a nested text, 510 with name and tag; after text 2, 694 takes
    // the faction's name and the number 77.
    TextArrayEncodeIdParams(&want, 692, {{10, TextEncodeIdParams(510, {{7, u"Stone Wardens"}, {8, u"SW"}})}});
    TextArrayAppendId(&want, 2);
    TextArrayAppendIdParams(&want, 694, {{11, TextEncodeId(ConstCharFactionText(1))}, {1, 77u}});
    TextArrayAppendId(&want, 7);
    TextArrayAppendId(&want, 2000 + kHeld);
    EXPECT_EQ(Description(), Words(want.data));
    // Hidden while no holder was known, the tabard shows once there is one.
    const HFrame tabard = FrGetChild(panel, kGmMapInfoTabard);
    EXPECT_TRUE(FrIsVisible(tabard));
    // Its frame: insets {8, 5, 8, 8} and the nine-grid on layer 6.
    const FrInsets insets = FrGetInsets(tabard);
    // Listed as left, bottom, right, top.
    EXPECT_EQ((std::vector<float>{insets.left, insets.bottom, insets.right, insets.top}),
              (std::vector<float>{8, 5, 8, 8}));
    const FrPoint at{10, 10};
    const FrSize size{40, 60};
    FrSetRect(tabard, &at, &size);
    Frame();
    Frame();
    EXPECT_FALSE(Models(tabard, 6).empty());
    // A faction beyond the two reads as text 3.
    Hold(kHeld, 2);
    // The second arrival for the same map takes the place of the first: the description changes
    // from the named faction to text 3 and names no second alliance.
    Frame();
    ArrayTruncate(&want, 0);
    TextArrayEncodeIdParams(&want, 692, {{10, TextEncodeIdParams(510, {{7, u"Stone Wardens"}, {8, u"SW"}})}});
    TextArrayAppendId(&want, 2);
    TextArrayAppendIdParams(&want, 694, {{11, TextEncodeId(3)}, {1, 77u}});
    TextArrayAppendId(&want, 7);
    TextArrayAppendId(&want, 2000 + kHeld);
    EXPECT_EQ(Description(), Words(want.data));
    ArrayDestroy(&want);
}

TEST_F(GmMapInfo, TheButtonsTravelAndCancel) {
    Open(kPlain);
    FrNotifyParent(FrGetChild(panel, kGmMapInfoTravel), 6, 0, nullptr);
    EXPECT_EQ(heard, std::vector<uint32_t>{6});
    // The district chooser's choice becomes the target.
    const DistrictLocation chosen{kPlain, 2, 4, 3};
    // The chosen location lists map, region 2, language 4 and district 3, while the target puts
    // language first, hence {4, 3, kPlain, 2}.
    FrNotifyParent(FrGetChild(panel, kGmMapInfoDistrict), 6, reinterpret_cast<uintptr_t>(&chosen), nullptr);
    EXPECT_EQ(Target(), (std::vector<uint32_t>{4, 3, kPlain, 2}));
    FrNotifyParent(FrGetChild(panel, kGmMapInfoCancel), 6, 0, nullptr);
    // The check comes after a frame, so the test accepts a panel that closes only once the
    // notification has been handled.
    Frame();
    EXPECT_FALSE(FrIsValid(panel));
}

TEST_F(GmMapInfo, TheWedgePointsAtTheAnchorFromOutside) {
    // Where the placed panel's content lies: anchors are given in its own
    // units (w x h), R is (5, 4) .. (w - 4, h + 3).
    Open(kPlain);
    // A first panel is opened only to measure its content rectangle; the later ones stand at the
    // same place with the same size, so the numbers hold for them too. y grows upwards: client[1]
    // is the lower edge.
    const float *client = FrLookup(panel)->rect.client;
    const float x0 = client[0], y0 = client[1], w = client[2] - client[0], h = client[3] - client[1];
    FrDestroy(panel);
    struct Case {
        float ax, ay;
        uint32_t models;
        float rect[4];  // the wedge's extent in the panel's units
    };
    // The extent covers the anchor and the edges of R that face it. From (w / 2, -100) that is the
    // lower edge, x from 5 to w - 4 at y = 4, and down to -100. From (-200, h + 50) two edges face
    // it and the extent reaches across all of R. The last anchor lies above h but below h + 3, so
    // it is still inside.
    const Case cases[] = {
        {w / 2, -100, 1, {5, -100, w - 4, 4}},             // below: to the lower edge
        {w + 100, h / 2, 1, {w - 4, 4, w + 100, h + 3}},   // right: to the right edge
        {-200, h + 50, 1, {-200, 4, w - 4, h + 50}},       // above and left: both triangles
        {w / 2, h / 2, 0, {0, 0, 0, 0}},                   // inside: nothing
        {w - 4.5f, h + 2.5f, 0, {0, 0, 0, 0}},             // inside R, beyond the content's top
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay);
        // The cases are in the panel's units; adding x0 and y0 gives the coordinates the panel
        // expects for its anchor.
        Open(kPlain, FrPoint{x0 + c.ax, y0 + c.ay});
        // The wedge is the one model of the layer without skin art.
        std::vector<UiSkinModel> m;
        for (const UiSkinModel &model : Models(panel, 1))
            if (!model.texture)
                m.push_back(model);
        ASSERT_EQ(m.size(), c.models);
        // With no wedge expected m is empty, so the second condition keeps m[0] from being read.
        for (uint32_t k = 0; k < 4 && c.models; ++k)
            EXPECT_NEAR(m[0].rect[k], c.rect[k], 0.02f) << k;
        FrDestroy(panel);
    }
}

}  // namespace gm_map_info_test
