// The render cache: the draw order and levels against a python model of the
// walk (frame_order_model.py) over random trees, the command list of a small
// tree, message 49, viewports as the device sees them, the cache switch and
// the model holds. Frames get their rectangles directly; the content pass
// builds their models.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrOracle.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrModelInt.h"

// Builds small frame trees and checks what the render cache makes of them: draw order, levels,
// command list, viewports sent to the device and holds on models. Child writes rectangles straight
// into the frames, while Laid goes through the layout for tests that render whole frames. The
// fixture's draw hook fills the layers named in its map and logs the self-drawing messages. Tests
// that place frames directly must run FrContentTick before they read commands, because that pass
// builds the models the list refers to. The two operators let the test library compare and print
// command rows.
inline bool operator==(const FrCacheCommandView &a, const FrCacheCommandView &b) {
    return a.kind == b.kind && a.frame == b.frame && a.count == b.count;
}
// Both operators stand outside the unnamed namespace because the library templates that compare
// and print vectors find them by argument-dependent lookup, which does not search there.
inline std::ostream &operator<<(std::ostream &os, const FrCacheCommandView &c) {
    return os << "{" << c.kind << ", " << c.frame << ", " << c.count << "}";
}

namespace {


// Fixture with one shared material and a script hook that stands in for the frames' own drawing.
// Handle 1 is the root, placed over the whole screen, so visible rectangles of its descendants are
// cut to the screen.
class FrCache : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        material = GrBuildColorMaterial(0xFF00FF00u, 0, 0);
        // Fills the upper edges alone; left and bottom stay 0, so the rectangle starts at the
        // screen's origin.
        FrGetScreenSize(&screen.right, &screen.top);
        Place(1, screen);
        // A draw message adds one quad to each layer of layers[frame] being
        // rebuilt (none when the frame is not named).
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (msg->id == kFrMsgCachedDraw) {
                // The fields are copied out because the tests compare them after the render that
                // sent the message has finished.
                const auto *m = reinterpret_cast<const FrCachedDrawMsg *>(value);
                selfDraws.push_back({msg->frame, m->fraction, m->left, m->bottom, m->right, m->top});
            }
            if (msg->id != kFrMsgDraw)
                return std::nullopt;
            const auto *p = reinterpret_cast<const FrDrawParams *>(value);
            const auto it = layers.find(msg->frame);
            const uint32_t wanted = it == layers.end() ? 0 : it->second;
            const FrQuadRect r{p->local[0], p->local[1], p->local[2], p->local[3]};
            const FrTexCoord size{1, 1}, origin{0, 0};
            for (uint32_t l = 0; l < 10; ++l) {
                // Two masks meet here. A frame named with 0x201 wants layers 0 and 9; if the
                // message asks for layer 0 alone, the masks leave bit 0 and one image is added.
                if (p->layers & wanted & (1u << l))
                    FrAddImage(msg->frame, &r, material, &size, &origin, l, nullptr);
            }
            return std::nullopt;
        };
    }
    void TearDown() override {
        HandleClose(HandleOf(material));
        FrFixture::TearDown();
    }

    // Client and frame rectangle at once; the visible one inside the
    // parent's, as the layout pass would leave it.
    static void Place(HFrame frame, FrRectF r) {
        // The parent has to be placed first, since its visible rectangle is read here. A frame
        // without a parent is cut by its own rectangle, which changes nothing.
        CFrame *f = FrLookup(frame);
        const float v[4] = {r.left, r.bottom, r.right, r.top};
        const float *pv = f->relation.parent ? f->relation.parent->rect.visible : v;
        const float vis[4] = {std::max(v[0], pv[0]), std::max(v[1], pv[1]), std::min(v[2], pv[2]),
                              std::min(v[3], pv[3])};
        for (int i = 0; i < 4; ++i) {
            f->rect.client[i] = f->rect.frame[i] = v[i];
            f->rect.visible[i] = vis[i];
        }
        // A frame outside its parent comes out inverted: (-500, -500, -400, -400) on the screen
        // gives (0, 0, -400, -400). Pulling right and top back to left and bottom makes it the
        // empty (0, 0, 0, 0).
        if (vis[0] >= vis[2] || vis[1] >= vis[3])
            f->rect.visible[2] = f->rect.visible[0], f->rect.visible[3] = f->rect.visible[1];
    }
    // drawn is a mask of layers, bit 0 for layer 0. With 0 the frame stays out of the map and the
    // hook adds no images for it.
    HFrame Child(HFrame parent, uint32_t style = 0, FrRectF r = {10, 10, 110, 60}, uint32_t drawn = 0) {
        const HFrame f = Create(parent, kA, style);
        Place(f, r);
        if (drawn)
            layers[f] = drawn;
        return f;
    }
    // Placed through the layout, for tests that render.
    HFrame Laid(HFrame parent, uint32_t style, FrRectF r, uint32_t drawn) {
        const HFrame f = Create(parent, kA, style);
        const FrPoint at{r.left, r.bottom};
        const FrSize size{r.right - r.left, r.top - r.bottom};
        FrSetRect(f, &at, &size);
        layers[f] = drawn;
        return f;
    }
    // The expected viewport for a rectangle in screen units. Lower edges are clamped at 0 and
    // upper edges at 1, so a left edge of -100 becomes 0.
    static std::vector<float> Normalised(FrRectF r, FrRectF screen) {
        return {std::max(r.left / screen.right, 0.0f), std::max(r.bottom / screen.top, 0.0f),
                std::min(r.right / screen.right, 1.0f), std::min(r.top / screen.top, 1.0f)};
    }
    static std::vector<std::pair<HFrame, uint32_t>> Order() {
        uint32_t n = 0;
        CFrame *const *order = FrCacheGetOrder(&n);
        std::vector<std::pair<HFrame, uint32_t>> out;
        for (uint32_t i = 0; i < n; ++i)
            out.push_back({order[i]->msg.handle, FrCacheGetLevel(order[i])});
        return out;
    }
    static uint32_t Level(HFrame f) { return FrCacheGetLevel(FrLookup(f)); }
    // Asking for the commands also records the list if it was dropped, which is why some tests
    // call this before looking at the models' hold counts.
    static std::vector<FrCacheCommandView> Commands() {
        std::vector<FrCacheCommandView> out(256);
        out.resize(FrCacheCommandsForTest(out.data(), uint32_t(out.size())));
        return out;
    }
    // The viewports the device received, as {left, bottom, right, top}.
    std::vector<std::vector<float>> Viewports() const {
        std::vector<std::vector<float>> out;
        for (const GrSeen &s : backEnd.seen) {
            if (s.code != DDI_CMD_VIEWPORT)
                continue;
            DdiCmdViewport v;
            memcpy(&v, s.bytes.data(), sizeof v);
            // The command's vertical names run the other way from the frames': its top goes into
            // the bottom slot, so the four values compare directly with those of Normalised.
            out.push_back({v.left, v.top, v.right, v.bottom});
        }
        return out;
    }

    struct SelfDraw {
        HFrame frame;
        float fraction, left, bottom, right, top;
    };
    HGrMaterial material = nullptr;
    FrRectF screen{0, 0, 0, 0};
    std::map<HFrame, uint32_t> layers;
    std::vector<SelfDraw> selfDraws;
};

// Each random tree is built twice, as real frames and as a text record. The model script then runs
// once over all the records and must print one line per case, in the same order as the lines
// collected here.
TEST_F(FrCache, DrawOrderAndLevelsMatchTheModelOnRandomTrees) {
    FrLcg rng;
    const std::string path = testing::TempDir() + "fr_order_cases.txt";
    std::ofstream cases(path);
    std::vector<std::string> actual;
    uint32_t stamp = 0;
    for (int c = 0; c < 200; ++c) {
        FrDestroyChildren(1);
        const bool switchOff = rng.Below(4) == 0;
        if (switchOff)
            FrSetCacheEnabled(0);
        struct Made {
            HFrame handle, parent;
            uint32_t style;
            int32_t key;
            uint32_t stamp, hidden, flag;
        };
        // Entry 0 is the root, with handle 1. The loops below that change frames start at index 1
        // and so leave it alone.
        std::vector<Made> made{{1, 0, 0, 0, 0, 0, 1}};
        const uint32_t count = 1 + rng.Below(30);
        for (uint32_t i = 0; i < count; ++i) {
            // A reference into the vector: it must not be read after the push_back below, which
            // may move the elements.
            const Made &parent = made[rng.Below(uint32_t(made.size()))];
            const uint32_t roll = rng.Below(100);
            // Rolls 0 to 11 make a popup, 12 to 19 an overlay and the other 80 a plain frame.
            const uint32_t style = roll < 12 ? uint32_t(kFrStylePopup) : roll < 20 ? uint32_t(kFrStyleOverlay) : 0u;
            // Parent 0 puts a frame under the root, so the root's handle is turned into 0 here
            // while the record keeps 1.
            const HFrame f = Create(parent.handle == 1 ? 0 : parent.handle, kA, style);
            made.push_back({f, parent.handle, style, 0, ++stamp, 0, 1});
            // Keys run from -1 to 2. A new frame already has key 0, so that value needs no call.
            const int32_t key = int32_t(rng.Below(4)) - 1;
            if (key != 0) {
                FrSetOrder(f, key);
                made.back().key = key;
                // Stamps give the model the order within a group of equal keys: a frame made with
                // stamp 5 and then given key 2 carries stamp 6, behind frames that joined that
                // group earlier.
                made.back().stamp = ++stamp;
            }
        }
        // Re-keying moves a frame to the end of its new key's group.
        for (uint32_t i = 0; i < count / 3; ++i) {
            Made &m = made[1 + rng.Below(count)];
            const int32_t key = int32_t(rng.Below(4)) - 1;
            FrSetOrder(m.handle, key);
            // Setting the key a frame already has must not move it within its group, so the stamp
            // is renewed on a real change alone.
            if (key != m.key) {
                m.key = key;
                m.stamp = ++stamp;
            }
        }
        for (uint32_t i = 1; i < made.size(); ++i) {
            if (rng.Below(100) < 15) {
                FrShow(made[i].handle, 0);
                made[i].hidden = 1;
            }
            // Flags are varied just in the cases with the switch off, where they decide which
            // frames are drawn.
            if (switchOff && rng.Below(100) < 40) {
                FrSetCacheFlag(made[i].handle, 0);
                made[i].flag = 0;
            }
        }
        cases << "case " << (switchOff ? 0 : 1) << "\n";
        // The model reads these fields by position: handle, parent, style, key, stamp, hidden,
        // flag.
        for (const Made &m : made)
            cases << "f " << m.handle << " " << m.parent << " " << m.style << " " << m.key << " " << m.stamp << " "
                  << m.hidden << " " << m.flag << "\n";
        cases << "end\n";
        std::string line;
        // The order has to be read before the switch is turned back on below. An empty order still
        // yields a line, an empty one, which keeps the cases aligned with the model's output.
        for (const auto &[h, level] : Order())
            line += (line.empty() ? "" : " ") + std::to_string(h) + ":" + std::to_string(level);
        actual.push_back(line);
        if (switchOff)
            FrSetCacheEnabled(1);
    }
    // Closing writes out what is still buffered, before the model opens the file.
    cases.close();
    int status = -1;
    const std::string out = FrRunModel("frame_order_model.py", path, &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    std::string expected;
    for (size_t i = 0; i < actual.size(); ++i) {
        std::getline(lines, expected);
        EXPECT_EQ(actual[i], expected) << "case " << i;
    }
}

TEST_F(FrCache, HiddenSubtreesPopupsAndOverlaysTakeTheirPlaces) {
    const HFrame panel = Child(1);
    const HFrame inner = Child(panel);
    const HFrame hidden = Child(1);
    Child(hidden);
    FrShow(hidden, 0);
    // A popup under a frame with a high key is still above the main tree.
    const HFrame high = Child(1);
    FrSetOrder(high, 50);
    const HFrame popup = Child(high, kFrStylePopup);
    const HFrame overlayB = Child(1, kFrStyleOverlay);
    const HFrame overlayA = Child(1, kFrStyleOverlay);
    // The overlay made first gets the higher key, so the expected order can come from the keys and
    // not from creation.
    FrSetOrder(overlayB, 2);
    FrSetOrder(overlayA, 1);
    // The hidden frame and its child are missing. The popup has left its parent's subtree and
    // follows the main tree, and the overlays come last by key.
    EXPECT_EQ(Order(), (std::vector<std::pair<HFrame, uint32_t>>{
                           {1, 0}, {panel, 1}, {inner, 2}, {high, 3}, {popup, 4}, {overlayA, 5}, {overlayB, 6}}));

    // Equal keys share a level; a higher key lies above the other's subtree.
    FrSetOrder(high, 0);
    EXPECT_EQ(Level(high), Level(panel));
    FrSetOrder(panel, 1);
    // Now high is at level 1, panel at 2 and inner at 3. The popup under high does not push panel
    // further up, as it is not levelled with the main tree.
    EXPECT_EQ(Level(panel), Level(high) + 1);
    EXPECT_EQ(Level(inner), Level(panel) + 1);
    FrSetOrder(high, 1);
    EXPECT_EQ(Level(high), Level(panel)) << "equal keys again";
    FrSetOrder(high, 2);
    // Traced: panel is at level 1 and inner at 2, so high lands at 3.
    EXPECT_EQ(Level(high), Level(inner) + 1) << "above the whole subtree of the earlier group";
}

TEST_F(FrCache, WithTheSwitchOffOnlyFramesWithoutTheFlagAreDrawnButChildrenAreWalked) {
    const HFrame parent = Child(1);
    const HFrame child = Child(parent);
    FrSetCacheEnabled(0);
    EXPECT_TRUE(Order().empty());
    FrSetCacheFlag(child, 0);
    // The child keeps level 2 although its parent is not drawn: the walk still counts the levels
    // of frames it leaves out.
    EXPECT_EQ(Order(), (std::vector<std::pair<HFrame, uint32_t>>{{child, 2}}));
    FrSetCacheEnabled(1);
    EXPECT_EQ(Order().size(), 3u);
}

TEST_F(FrCache, AHiddenInterfaceDrawsOnlyTheSelfDrawingViewsAndNests) {
    // The world's view is a self-drawing child of the root; a self-drawing
    // control inside a window is interface.
    const HFrame view = Child(1, kFrStyleClipClient);
    const HFrame label = Child(view);
    const HFrame panel = Child(1);
    const HFrame model = Child(panel, kFrStyleClipClient);
    EXPECT_EQ(Order().size(), 5u);
    FrShowInterface(0);
    FrShowInterface(0);
    EXPECT_EQ(FrIsInterfaceShown(), 0u);
    // The view's own child is left out too, and so is the self-drawing frame in the panel, because
    // it is not a direct child of the root.
    EXPECT_EQ(Order(), (std::vector<std::pair<HFrame, uint32_t>>{{view, 1}})) << "the world's view alone";
    FrShowInterface(1);
    EXPECT_EQ(FrIsInterfaceShown(), 0u) << "hidden twice, shown once";
    EXPECT_EQ(Order().size(), 1u);
    FrShowInterface(1);
    EXPECT_EQ(FrIsInterfaceShown(), 1u);
    // The order goes level by level: both frames of level 1 come before the children of either.
    EXPECT_EQ(Order(),
              (std::vector<std::pair<HFrame, uint32_t>>{{1, 0}, {view, 1}, {panel, 1}, {label, 2}, {model, 2}}));
}

TEST_F(FrCache, TheCommandListBatchesLayersPerLevelAndViewport) {
    // Two siblings of one level: their first non-empty layers share a
    // batch, then their second ones; a frame stops at its last layer. The
    // clipping frame gets message 49 right after its own area's viewport.
    const HFrame a = Child(1, 0, {10, 10, 110, 60}, 0x003);
    const HFrame b = Child(1, 0, {200, 10, 300, 60}, 0x011);
    const HFrame clip = Child(a, kFrStyleClipClient, {20, 20, 60, 50}, 0x201);
    const HFrame off = Child(1, 0, {-500, -500, -400, -400}, 0x001);
    // A higher key than its siblings puts this frame on a level above theirs, so its row comes at
    // the end of the list.
    FrSetOrder(off, 5);
    FrContentTick(0.0f);
    EXPECT_EQ(FrLookup(off)->content.layers.count, 0u) << "a frame without visible area holds no models";
    // Rows are kind, frame and count. Kind 0 draws a batch of models, 1 sends message 49, 2 sets
    // the frame's own area and 3 its parent's. Layers 0, 1 and 9 are drawn here in the parent's
    // area and layer 4 in the frame's own, so a frame can need several viewport changes.
    const std::vector<FrCacheCommandView> expected = {
        {3, 1, 0},     // the root: the screen; it has no layers
        {0, 0, 2},     // layer 0 of a and b, flushed by b's own viewport
        {0, 0, 1},     // a's layer 1
        {2, b, 0},     // b's own area
        {0, 0, 1},     // b's layer 4, flushed by the next level
        {3, clip, 0},  // clip in a's area
        {0, 0, 1},     // clip's layer 0
        {2, clip, 0},  // its own area
        {1, clip, 0},  // message 49 right after
        {3, clip, 0},  // layer 9 in a's area again
        {0, 0, 1},     // clip's layer 9
        {3, off, 0},   // off's parent area is the screen; nothing of its own
    };
    EXPECT_EQ(Commands(), expected);
}

TEST_F(FrCache, AClippingFrameHearsMessage49EveryRenderUnlessOffScreenOrSuppressed) {
    const HFrame clip = Laid(0, kFrStyleClipClient, {200, 150, 600, 450}, 0x010);
    Laid(0, kFrStyleClipClient, {-300, 10, -100, 60}, 0x010);
    Frame(16);
    Frame(16);
    ASSERT_EQ(selfDraws.size(), 2u) << "every render, and never for a frame off the screen";
    // The message carries the snapped visible rectangle as fractions of the screen, so the
    // expected values take the same path and can be compared exactly.
    const std::vector<float> own = Normalised(FrRectSnapVisible(FrLookup(clip)), screen);
    for (const SelfDraw &d : selfDraws) {
        EXPECT_EQ(d.frame, clip);
        EXPECT_EQ((std::vector<float>{d.left, d.bottom, d.right, d.top}), own);
        EXPECT_GT(d.fraction, 0.0f);
    }
    FrSetCacheNotify(clip, 0);
    Frame(16);
    EXPECT_EQ(selfDraws.size(), 2u) << "state 0x1000 suppresses it";
}

TEST_F(FrCache, AHiddenInterfaceDrawsOnlyTheWorldsViewsUntilShowsCatchUp) {
    const auto draws = [this] {
        size_t n = 0;
        // Counts the device commands whose codes lie between the two draw codes, both included.
        for (const GrSeen &s : backEnd.seen)
            n += s.code >= DDI_CMD_DRAW_BATCH && s.code <= DDI_CMD_DRAW_MATERIAL;
        return n;
    };
    const auto pass = [&] {
        // Both logs are emptied first, so the returned pair, draw commands and self-draw messages,
        // covers a single rendered frame.
        backEnd.Clear();
        selfDraws.clear();
        Frame(16);
        return std::pair<size_t, size_t>{draws(), selfDraws.size()};
    };
    // The world's view: a child of the root that draws by itself.
    const HFrame scene = Laid(0, kFrStyleClipClient, {200, 150, 600, 450}, 0x010);
    // The baseline is taken before the interface frame exists; the hidden passes must come back to
    // exactly this number.
    const size_t sceneOnly = pass().first;
    Laid(0, 0, {10, 10, 110, 60}, 0x011);
    const auto [shownDraws, shownScenes] = pass();
    ASSERT_GT(shownDraws, sceneOnly) << "the interface's content draws";
    ASSERT_EQ(shownScenes, 1u);
    FrShowInterface(0);
    FrShowInterface(0);
    FrShowInterface(1);
    EXPECT_EQ(FrIsInterfaceShown(), 0u) << "two hides, one show";
    const auto [hiddenDraws, hiddenScenes] = pass();
    EXPECT_EQ(hiddenDraws, sceneOnly) << "only the world's view while hidden";
    ASSERT_EQ(hiddenScenes, 1u) << "the scene view still draws itself";
    EXPECT_EQ(selfDraws[0].frame, scene);
    FrShowInterface(1);
    EXPECT_EQ(pass().first, shownDraws) << "shown again once the shows catch up";
}

TEST_F(FrCache, ViewportsAreNormalisedClampedAndEndWhole) {
    // The left edge and the top stick out of the screen, so one lower and one upper clamp are
    // exercised.
    const HFrame f = Laid(0, 0, {-100, 300, 200, 2000}, 0x010);
    backEnd.Clear();
    Frame(16);
    const std::vector<std::vector<float>> v = Viewports();
    ASSERT_GE(v.size(), 2u);
    // The last viewport covers the whole screen again, so drawing after the frames is not confined
    // to the last frame's area.
    EXPECT_EQ(v.back(), (std::vector<float>{0, 0, 1, 1}));
    const std::vector<float> own = Normalised(FrRectSnapVisible(FrLookup(f)), screen);
    EXPECT_EQ(own[0], 0.0f);
    EXPECT_EQ(own[3], 1.0f);
    EXPECT_NE(std::find(v.begin(), v.end(), own), v.end()) << "the frame's own area, clamped to the screen";
}

TEST_F(FrCache, AViewportThatTurnedInvalidIsLoggedAndSkipped) {
    const HFrame f = Child(1, 0, {10, 10, 110, 60}, 0x010);
    FrContentTick(0.0f);
    ASSERT_FALSE(Commands().empty());
    // Moved off the screen behind the recorded list's back.
    const float away[4] = {-300, 10, -200, 60};
    // Written straight into the frame, so nothing drops the recorded list and the render meets a
    // rectangle the list was not built for. Clamped, the left edge becomes 0 while the right stays
    // negative, which leaves no width.
    memcpy(FrLookup(f)->rect.visible, away, sizeof away);
    LogCapture log;
    FrCacheRender(0.5f);
    // The cache is rendered here without the fixture's frame step, so the device frame has to be
    // ended by hand.
    GrDeviceEndFrame(nullptr);
    const std::string text = log.Take();
    EXPECT_NE(text.find("FrCache: ignored invalid client viewport rect (0.000000,"), std::string::npos) << text;
}

TEST_F(FrCache, AFrameOffTheScreenProducesNoViewportOfItsOwnAndNoModels) {
    const HFrame f = Child(1, 0, {-500, -500, -400, -400}, 0x3FF);
    FrContentTick(0.0f);
    for (const FrCacheCommandView &c : Commands()) {
        // All ten layers are asked for, yet no batch may appear. A kind 3 row for this frame is
        // still allowed, since it sets the parent's area.
        EXPECT_NE(c.kind, 0u) << "no models";
        EXPECT_FALSE(c.frame == f && c.kind != 3) << "no viewport or message of its own";
    }
}

TEST_F(FrCache, TheListHoldsItsModelsUntilDroppedAndTheLastFrameEmptiesIt) {
    const HFrame f = Child(1, 0, {10, 10, 110, 60}, 0x001);
    FrContentTick(0.0f);
    ASSERT_FALSE(Commands().empty());
    // Our own handle keeps the model readable after the frame lets it go.
    const HHandle own = HandleDuplicate(HandleOf(FrLookup(f)->content.layers[0].models[0]));
    CGrModel *m = GrModelFromHandle(HandleAs<HGrModel>(own));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->cacheCount, 1u);
    Commands();
    EXPECT_EQ(m->cacheCount, 1u) << "a steady screen keeps the same list";
    // The 1 is a layer mask, bit 0 for layer 0, the one layer this frame draws.
    FrInvalidateLayers(f, 1);
    FrContentTick(0.0f);
    EXPECT_EQ(m->cacheCount, 0u) << "a content change drops the list and its holds";
    ASSERT_FALSE(Commands().empty());
    // The model is looked up again because the rebuilt layer need not hold the earlier one; m
    // still points at the model kept by our own handle.
    CGrModel *rebuilt = GrModelFromHandle(FrLookup(f)->content.layers[0].models[0]);
    EXPECT_EQ(rebuilt->cacheCount, 1u);
    FrDestroy(1);
    EXPECT_TRUE(Commands().empty()) << "the last frame record took the list with it";
    // Closed last, because m is read through this handle's hold after the frame has rebuilt its
    // layer.
    HandleClose(own);
}

}  // namespace
