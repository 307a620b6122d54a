// The tabard registry against ui_tabard_model.py over random acquire and
// release runs, the tabard display's sharing, picture and measure, the
// animated selection band on the loop's clock against ui_band_model.py, the
// slider skin's art by enabled state and the titled panel's picture.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Mdl/CpsApi.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiSkinEntryFixture.h"

namespace {
namespace uictl_tabard_test {

// The model prints a script that is replayed here. A "k" line defines a key by index, colour,
// flags and seven design values. An "a" line acquires a key and gives the expected id; any other
// step line releases an id. Both kinds of step end with the expected bucket and entry counts.
TEST(UiTabardRegistry, IdsAndBucketsFollowTheModelOverRandomAcquiresAndReleases) {
    // The registry outlives a test, so it is emptied before the run, for the ids to match the
    // model's, and again after it.
    UiTabardResetForTest();
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Ui/Controls/ui_tabard_model.py"));
    // The output is worth reading only if the script ran to its end; otherwise it is shown as the
    // failure's text.
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<UiTabardKey> keys;
    std::istringstream lines(run.output);
    std::string line;
    size_t steps = 0;
    uint32_t most = 0;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string op, bar;
        f >> op;
        if (op == "k") {
            size_t index = 0;
            UiTabardKey key{};
            f >> index >> key.color >> key.flags;
            for (uint32_t &w : key.design)
                f >> w;
            // Keys must arrive in index order, because the acquire lines find them by their
            // position in the vector.
            ASSERT_EQ(index, keys.size());
            keys.push_back(key);
            // Key lines leave before the counting below, so steps holds acquires and releases
            // alone.
            continue;
        }
        uint32_t arg = 0, buckets = 0, entries = 0;
        // For an acquire arg is a key's index, for a release it is an entry's id. The bar only
        // separates the arguments from the expected results and is dropped.
        f >> arg >> bar;
        if (op == "a") {
            uint32_t id = 0;
            f >> id >> buckets >> entries;
            // The id must agree exactly, since later release lines name entries by the model's
            // ids.
            ASSERT_EQ(UiTabardAcquire(keys.at(arg)), id) << "step " << steps;
        } else {
            f >> buckets >> entries;
            UiTabardRelease(arg);
        }
        // Compared after each step, so the first difference stops the run and names its step.
        const UiTabardRegistryStats s = UiTabardStatsForTest();
        ASSERT_EQ(s.buckets, buckets) << "step " << steps;
        ASSERT_EQ(s.entries, entries) << "step " << steps;
        most = std::max(most, buckets);
        ++steps;
    }
    // An output that is empty or cut short would pass the loop without a complaint; the count
    // catches it.
    EXPECT_EQ(steps, 4000u);
    EXPECT_GE(most, 32u) << "the run grows the table";
    UiTabardResetForTest();
}

// ---------------------------------------------------------------------------
// The display
// ---------------------------------------------------------------------------
const GuildEmblem *g_emblem = nullptr;
// The emblem is looked up through g_emblem at each call, so a test can let it arrive while a
// display already stands.
constexpr UiSharedQueries kGuild = {nullptr, [](uint32_t) { return g_emblem; }, [] { return 3u; }};

// Starts each test with an empty registry and the guild queries above, on the entry fixture's
// black parent.
class UiTabardDisplay : public UiSkinEntryFixture {
protected:
    void SetUp() override {
        UiSkinEntryFixture::SetUp();
        if (HasFatalFailure())
            return;
        UiTabardResetForTest();
        UiSharedSetQueriesForTest(&kGuild);
    }
    // The displays go first; the registry's and the painter's textures
    // before the device's end.
    void TearDown() override {
        // The parent is destroyed here instead of in the base, and set to 0 so that the base's
        // TearDown does not destroy it again. The frame that follows lets the displays go before
        // the registry is emptied.
        if (parent)
            FrDestroy(parent);
        parent = 0;
        Frame();
        UiTabardResetForTest();
        CpsReleaseAll();
        UiSharedSetQueriesForTest(nullptr);
        g_emblem = nullptr;
        UiSkinEntryFixture::TearDown();
    }
    // Place runs two frames, so the display has been laid out and drawn when this returns. show
    // may be null for a display that takes its tabard from the guild's emblem.
    HFrame Make(uint32_t style, uint32_t id, FrPoint at, FrSize size, const UiTabardShow *show) {
        return Place(FrCreate(parent, style, id, UiCtlTabardProc, reinterpret_cast<uintptr_t>(show), nullptr), at,
                     size);
    }
    // The material of the picture on layer 5, or null.
    const CGrMaterial *PictureMaterial(HFrame f) {
        const CArray<FrContentLayer> &layers = FrLookup(f)->content.layers;
        // The layer array may be shorter than six, and layer 5 stays empty while there is no
        // picture; both give null.
        if (layers.count <= 5 || !layers.data[5].count)
            return nullptr;
        const CGrModel *m = GrModelFromHandle(layers.data[5].models[0]);
        return m && m->partCount ? m->parts[0].material : nullptr;
    }
};

TEST_F(UiTabardDisplay, TwoDisplaysOfOneGuildShareAnEntryAndAMaterialAndTheFrameShowsAHalfWidePicture) {
    const uint32_t design[7] = {1, 2, 3, 4, 5, 6, 7};
    const UiTabardShow show{5, design};
    const HFrame a = Make(0, 20, {100, 100}, {100, 100}, &show);
    const HFrame b = Make(0, 21, {300, 100}, {100, 100}, &show);
    // One entry with two uses: the equal keys met in the registry. The first id is 1.
    EXPECT_EQ(UiTabardStatsForTest().entries, 1u);
    EXPECT_EQ(UiTabardUsesForTest(1), 2u);
    const UiTabardKey key = UiTabardGetKey(1);
    EXPECT_EQ(key.color, 5u);
    EXPECT_EQ(key.flags, 0u);
    EXPECT_EQ(key.design[6], 7u);
    ASSERT_TRUE(PictureMaterial(a));
    EXPECT_EQ(PictureMaterial(a), PictureMaterial(b)) << "one material for both";
    const std::vector<UiSkinModel> models = Models(a, 5);
    ASSERT_EQ(models.size(), 1u);
    // The picture is half as wide as high: 50 x 100 in a display of 100 x 100. It is centred, so
    // its left edge is at (100 - 50) / 2 = 25, in the display's own coordinates.
    EXPECT_NEAR(models[0].rect[2] - models[0].rect[0], 50, 1e-3f);
    EXPECT_NEAR(models[0].rect[3] - models[0].rect[1], 100, 1e-3f);
    EXPECT_NEAR(models[0].rect[0], 25, 1e-3f);

    // Another style is another entry; the same tabard again keeps its own.
    const HFrame c = Make(kUiTabardStyleSecondKind | kUiTabardStyleOverlay, 22, {500, 100}, {100, 100}, &show);
    // The style's bits become flags in the key, so the same design and colour still make a second
    // entry, with id 2.
    EXPECT_EQ(UiTabardStatsForTest().entries, 2u);
    EXPECT_EQ(UiTabardGetKey(2).flags, kUiTabardSecondKind | kUiTabardOverlay);
    FrSendMsg(a, kUiTabardMsgShow, reinterpret_cast<uintptr_t>(&show), nullptr);
    EXPECT_EQ(UiTabardUsesForTest(1), 2u) << "acquired before released: the entry stayed";
    FrDestroy(a);
    FrDestroy(b);
    Frame();
    // With both users gone entry 1 is dropped, while the entry of c stays until c is destroyed
    // too.
    EXPECT_EQ(UiTabardUsesForTest(1), 0u);
    EXPECT_EQ(UiTabardStatsForTest().entries, 1u);
    FrDestroy(c);
    Frame();
    EXPECT_EQ(UiTabardStatsForTest().entries, 0u);
}

TEST_F(UiTabardDisplay, TheOwnGuildsDisplayWaitsForTheEmblemAndMeasuresHalfAsWide) {
    const HFrame own = Make(kUiTabardOwnGuild, 23, {100, 300}, {100, 100}, nullptr);
    EXPECT_EQ(UiTabardStatsForTest().entries, 0u) << "no emblem yet (status below 20)";
    EXPECT_TRUE(Models(own, 5).empty());
    const GuildEmblem emblem{1, 2, 3, 4, 5, 6, 0};
    g_emblem = &emblem;
    // The refresh is posted, so it takes frames for the display to hear of the emblem and to draw
    // it.
    FrPostUi<UI_MSG_GUILD_TABARD_REFRESH>();
    Frame();
    Frame();
    EXPECT_EQ(UiTabardStatsForTest().entries, 1u);
    EXPECT_EQ(Models(own, 5).size(), 1u);

    struct Case {
        FrSize available, want;
    } cases[] = {{{200, 100}, {50, 100}}, {{200, 500}, {64, 128}}, {{30, 500}, {30, 60}}};
    // The height is at most 128 and the width half of it. {200, 100} gives 50 x 100, {200, 500}
    // stops at 64 x 128, and in {30, 500} the width decides: 30 x 60.
    for (const Case &c : cases) {
        FrSize got{};
        FrMeasure(&got, own, &c.available);
        EXPECT_NEAR(got.w, c.want.w, 1e-4f);
        EXPECT_NEAR(got.h, c.want.h, 1e-4f);
    }
    // In a rectangle too tall for its width, the width of 40 decides and the height is 80, not
    // 200.
    const FrQuadRect tall = UiTabardPictureRect(40, 200);
    EXPECT_NEAR(tall.x1 - tall.x0, 40, 1e-4f);
    EXPECT_NEAR(tall.y1 - tall.y0, 80, 1e-4f);
}

// ---------------------------------------------------------------------------
// Animated selection, slider skin, titled panel
// ---------------------------------------------------------------------------
using UiAnimControls = UiTabardDisplay;

TEST_F(UiAnimControls, TheBandFollowsTheModelsVerticesAndTurnsOnTheLoopsClock) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/Controls/ui_band_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    // The loops must keep the order in which the model prints: by style, then by geoset, ten
    // vertices each, four numbers to a vertex.
    for (uint32_t style : {0u, kUiAnimSelectionSlow}) {
        for (uint32_t geoset = 0; geoset < 2; ++geoset) {
            UiAnimBandVertex got[10];
            UiAnimSelectionBand(style ? 4.0f / 77 : 10.0f / 77, geoset, got);
            for (const UiAnimBandVertex &v : got) {
                float x = 0, y = 0, u = 0, t = 0;
                lines >> x >> y >> u >> t;
                EXPECT_FLOAT_EQ(v.x, x);
                EXPECT_FLOAT_EQ(v.y, y);
                EXPECT_FLOAT_EQ(v.u, u);
                EXPECT_FLOAT_EQ(v.v, t);
            }
        }
    }
    struct Case {
        uint32_t style;
        float period;
    } cases[] = {{0, 2}, {kUiAnimSelectionSlow, 5}};
    for (const Case &c : cases) {
        const HFrame sel = Place(FrCreate(parent, c.style, 30, UiCtlAnimSelectionProc, 0, nullptr), {100, 500},
                                 {200, 100});
        // Hidden, its timer runs on.
        FrShow(sel, 0);
        // The position is not assumed to be 0: the placing has already run frames, so the turn is
        // measured from here.
        const float start = UiAnimSelectionPositionForTest(sel);
        float seconds = 0;
        for (int i = 0; i < 50; ++i) {
            Frame(20);
            seconds += 0.02f;
        }
        // Fifty frames of 20 ms are one second, which is half a turn at a period of 2 and a fifth
        // at 5. The remainder brings a full turn back below 1: 0.7 + 0.5 ends at 0.2.
        const float want = std::fmod(start + seconds / c.period, 1.0f);
        EXPECT_NEAR(UiAnimSelectionPositionForTest(sel), want, 0.02f) << c.period;
        FrShow(sel, 1);
        Frame();
        const std::vector<UiSkinModel> models = Models(sel, 9);
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ(models[0].texture, 164397u);
        // Destroyed, with a frame after it, before the next case makes a control with the same id.
        FrDestroy(sel);
        Frame();
    }
}

TEST_F(UiAnimControls, TheSliderSkinsArtByEnabledStateAndThePanelsTitleStrip) {
    const CtlSliderRange range{0, 10};
    const HFrame slider = Place(FrCreate(parent, 0, 40, UiCtlSliderSkinProc, reinterpret_cast<uintptr_t>(&range),
                                         nullptr),
                                {100, 100}, {200, 32});
    CtlSliderMetrics metrics{};
    // The slider writes its metrics through the message's out pointer.
    FrSendMsg(slider, 73, 0, &metrics);
    EXPECT_EQ(metrics.trackThickness, 16);
    EXPECT_EQ(metrics.thumbHeight, 32);
    EXPECT_EQ(metrics.thumbWidth, 32);
    struct Case {
        uint32_t enabled, track, thumb;
    } cases[] = {{0, 205451, 205452}, {1, 134729, 134730}, {0, 205451, 205452}};
    // Disabled, enabled and disabled again, so the change of art is seen in both directions.
    for (const Case &c : cases) {
        FrEnable(slider, c.enabled);
        Frame();
        std::vector<uint32_t> art;
        // The track is drawn on layer 4 and the thumb on layer 5, which gives the order of the
        // expected pair.
        for (uint32_t layer : {4u, 5u})
            for (const UiSkinModel &m : Models(slider, layer))
                art.push_back(m.texture);
        EXPECT_EQ(art, (std::vector<uint32_t>{c.track, c.thumb})) << c.enabled;
    }

    const HFrame panel =
        Place(FrCreate(parent, 0, 41, UiCtlTitledPanelProc, 0, nullptr), {300, 300}, {300, 200});
    // The bottom inset of 20 keeps the content clear of the part of the title strip that lies
    // inside the panel.
    const FrInsets in = FrGetInsets(panel);
    EXPECT_EQ(in.bottom, 20);
    EXPECT_EQ(in.top, 0);
    Frame();
    // The strip runs from 12 below the panel's bottom edge to 20 above it,
    // 5 in from each side.
    EXPECT_EQ(At(450, 310), 0xFFFFFF00u);
    // y grows upwards and the panel's bottom edge is at 300, so the strip covers 288 to 320. The
    // points 310 and 292 lie on it, on either side of the edge; 286 is below it and shows the
    // parent's black.
    EXPECT_EQ(At(450, 292), 0xFFFFFF00u);
    EXPECT_EQ(At(450, 286), 0xFF000000u) << "nothing further below";
}

}  // namespace uictl_tabard_test
}  // namespace
