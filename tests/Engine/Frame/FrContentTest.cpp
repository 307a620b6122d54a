// Content layers on a fake clock: the content pass runs with chosen steps
// and frames get their rectangles directly (the layout pass is tested on
// its own). Covers rebuilds and what they send, frames not shown, alpha and
// its inheritance, fades, the caret layer, misuse, self-invalidating draw
// handlers, regrouping and the modal backdrop.
#include <algorithm>
#include <map>
#include <set>

#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Gr/GrModelInt.h"

namespace {


// Tests built on this fixture steer it through two members: layers limits which layers a frame
// adds quads to, and onDraw runs extra code inside the draw message. Pass then runs the content
// tick, and draws holds each draw message in the order it came, so a test clears draws before the
// step whose redraws it wants to count.
class FrContent : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        material = GrBuildColorMaterial(0xFF00FF00u, 0, 0);
        Place(1, FrRectF{0, 0, 800, 600});
        // Each draw message adds one quad to every layer being rebuilt
        // that the frame draws (layers[frame]; all when not named).
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (msg->id != kFrMsgDraw)
                return std::nullopt;
            const auto *p = reinterpret_cast<const FrDrawParams *>(value);
            // Stored before any quad is added and with the mask exactly as delivered, so a first
            // draw shows up as 0xFFFFFFFF although there are only ten layers.
            draws.push_back({msg->frame, p->layers});
            const auto it = layers.find(msg->frame);
            // 0x3FF has bits 0 to 9 set, one for each layer. A frame without an entry gets all
            // ten, while an entry of 0 means no quads at all, which is why the lookup uses find
            // and not operator[].
            const uint32_t wanted = it == layers.end() ? 0x3FFu : it->second;
            const FrQuadRect r{p->local[0], p->local[1], p->local[2], p->local[3]};
            const FrTexCoord size{1, 1}, origin{0, 0};
            for (uint32_t l = 0; l < 10; ++l) {
                // Both masks must hold the bit: adding to a layer that is not being rebuilt
                // asserts. With p->layers 0x30 and no entry for the frame, bits 4 and 5 pass and
                // two quads are added.
                if (p->layers & wanted & (1u << l))
                    FrAddImage(msg->frame, &r, material, &size, &origin, l, nullptr);
            }
            // Runs after the quads are in place, so a handler that invalidates layers or adds
            // models acts on a frame that has already drawn itself. The parameters are passed by
            // pointer; a test that wants them later copies the struct.
            if (onDraw)
                onDraw(msg->frame, p);
            return std::nullopt;
        };
    }
    void TearDown() override {
        // The handlers capture locals of the test body by reference, and those are gone by now.
        // Emptying onDraw first keeps a draw message sent during the base tear-down from calling
        // into them.
        onDraw = nullptr;
        HandleClose(HandleOf(material));
        FrFixture::TearDown();
    }

    // Client, visible and frame rectangle at once.
    static void Place(HFrame frame, FrRectF r) {
        CFrame *f = FrLookup(frame);
        // The rectangle arrays are ordered left, bottom, right, top, with y growing upwards. Tests
        // that change one edge by hand rely on this: index 0 is the left edge and index 2 the
        // right one.
        const float v[4] = {r.left, r.bottom, r.right, r.top};
        for (int i = 0; i < 4; ++i)
            f->rect.client[i] = f->rect.visible[i] = f->rect.frame[i] = v[i];
    }
    // The rectangle is set after Create, as no layout pass runs in these tests to fill it in. The
    // default is 100 wide and 50 high and lies inside the area given to frame 1.
    HFrame Child(HFrame parent, uint32_t style = 0, FrRectF r = {10, 10, 110, 60}) {
        const HFrame f = Create(parent, kA, style);
        Place(f, r);
        return f;
    }
    static FrContentLayer *LayerOf(HFrame f, uint32_t layer) {
        FrContentPart *c = &FrLookup(f)->content;
        // The layer array may hold fewer entries than there are layers, so a missing layer comes
        // back as null and ModelCount counts it as 0.
        return layer < c->layers.count ? &c->layers.data[layer] : nullptr;
    }
    static uint32_t ModelCount(HFrame f) {
        uint32_t n = 0;
        for (uint32_t l = 0; l < 10; ++l)
            n += LayerOf(f, l) ? LayerOf(f, l)->count : 0;
        return n;
    }
    // A missing model fails the test here and yields null instead of reading past the array.
    // AlphaByte and Enabled turn that null into 999, which no alpha byte (0 to 255) and no
    // expected flag can equal, so the caller's comparison fails as well.
    static CGrModel *Model(HFrame f, uint32_t layer, uint32_t i = 0) {
        FrContentLayer *l = LayerOf(f, layer);
        EXPECT_TRUE(l && i < l->count) << "layer " << layer;
        return l && i < l->count ? GrModelFromHandle(l->models[i]) : nullptr;
    }
    static uint32_t AlphaByte(HFrame f, uint32_t layer) {
        CGrModel *m = Model(f, layer);
        return m ? m->parts[0].color >> 24 : 999;
    }
    static uint32_t Enabled(HFrame f, uint32_t layer) {
        CGrModel *m = Model(f, layer);
        return m ? m->parts[0].enabled : 999;
    }
    // With the default step of 0 no time goes by: queued rebuilds are done, but fades, the caret
    // and the backdrop stay where they are.
    void Pass(float dt = 0.0f) { FrContentTick(dt); }
    std::vector<HFrame> DrawnFrames() const {
        std::vector<HFrame> out;
        for (const auto &d : draws)
            out.push_back(d.first);
        return out;
    }

    HGrMaterial material = nullptr;
    std::map<HFrame, uint32_t> layers;
    std::vector<std::pair<HFrame, uint32_t>> draws;
    std::function<void(HFrame, const FrDrawParams *)> onDraw;
};

TEST_F(FrContent, TheBackgroundOfAFrameThatDoesNotClipCoversOnlyTheFrame) {
    // A frame that does not clip sees its parent's whole visible area; its
    // background stays on its own rectangle, clipped by that area.
    script.bases[1] = FrBaseProc;
    const HFrame f = Child(0, 0, FrRectF{100, 50, 300, 150});
    float *v = FrLookup(f)->rect.visible;
    // The frame spans x 100 to 300 and y 50 to 150, the visible area x 0 to 250. Their overlap is
    // x 100 to 250 and y 50 to 150, which in the frame's own coordinates is 0 to 150 by 0 to 100,
    // the two corners checked below.
    v[0] = 0, v[1] = 0, v[2] = 250, v[3] = 600;  // the parent's, cutting the frame's right side
    Pass();
    const std::vector<FrProbeVertex> background = FrModelVertices(LayerOf(f, 0)->models[0]);
    ASSERT_EQ(background.size(), 4u);
    EXPECT_EQ(background[0].x, FrSnapToPixel(0.0f));
    EXPECT_EQ(background[0].y, FrSnapToPixel(0.0f));
    EXPECT_EQ(background[3].x, FrSnapToPixel(150.0f));
    EXPECT_EQ(background[3].y, FrSnapToPixel(100.0f));
}

TEST_F(FrContent, ANewFrameDrawsEveryLayerOnceThenOnlyInvalidatedOnes) {
    script.bases[1] = FrBaseProc;
    const HFrame f = Child(0, 0, FrRectF{100, 50, 300, 150});
    // The frame starts at x 100, so a visible left edge of 150 is 50 in local coordinates. The
    // background and the visible rectangle in the draw parameters both start there, while the
    // local rectangle still starts at 0.
    FrLookup(f)->rect.visible[0] = 150;  // partly clipped on the left
    Pass();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].second, 0xFFFFFFFFu);
    EXPECT_EQ(script.Of(kFrMsgDrawElement).size(), 1u) << "the background before the draw message";
    // The background quad over the visible rectangle comes first in layer 0.
    EXPECT_EQ(LayerOf(f, 0)->count, 2u);
    const std::vector<FrProbeVertex> background = FrModelVertices(LayerOf(f, 0)->models[0]);
    ASSERT_EQ(background.size(), 4u);
    EXPECT_EQ(background[0].x, FrSnapToPixel(50.0f));
    EXPECT_EQ(background[3].x, FrSnapToPixel(200.0f));
    EXPECT_EQ(background[3].y, FrSnapToPixel(100.0f));
    // Ten quads from the fixture, one in each layer, plus the background that FrBaseProc adds to
    // layer 0.
    EXPECT_EQ(ModelCount(f), 11u);
    Pass();
    EXPECT_EQ(draws.size(), 1u) << "nothing is redrawn without an invalidation";

    FrDrawParams seen{};
    onDraw = [&](HFrame, const FrDrawParams *p) { seen = *p; };
    // 0x30 selects layers 4 and 5. Each held one quad and gets one again, so the total stays 11;
    // were the old models kept, it would be 13.
    FrInvalidateLayers(f, 0x30);
    Pass();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(seen.layers, 0x30u);
    EXPECT_EQ(seen.width, 200.0f);
    EXPECT_EQ(seen.height, 100.0f);
    const float local[4] = {0, 0, 200, 100}, visible[4] = {50, 0, 200, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen.local[i], local[i]) << i;
        EXPECT_EQ(seen.visible[i], visible[i]) << i;
    }
    EXPECT_EQ(script.Of(kFrMsgDrawElement).size(), 1u) << "no background without layer 0";
    EXPECT_EQ(ModelCount(f), 11u) << "the rebuilt layers were emptied first";

    // Queued twice: one rebuild with both masks, at the place of the last.
    const HFrame g = Child(0);
    Pass();
    draws.clear();
    // The two masks queued for f merge to 0x1 | 0x4 = 0x5, and the second call moves f behind g.
    // The order of rebuilds thus follows the latest invalidation of a frame, not its first.
    FrInvalidateLayers(f, 0x1);
    FrInvalidateLayers(g, 0x2);
    FrInvalidateLayers(f, 0x4);
    Pass();
    EXPECT_EQ(draws, (std::vector<std::pair<HFrame, uint32_t>>{{g, 0x2}, {f, 0x5}}));
    EXPECT_ASSERTS(FrInvalidateLayers(f, 0));
    EXPECT_ASSERTS(FrContentInvalidate(&FrLookup(f)->content, 5, 1));
    EXPECT_ASSERTS(FrContentInvalidate(&FrLookup(f)->content, kFrInvalidateLayers, 0));
}

// Going out of sight drops the models, so coming back has to rebuild everything and the draw
// message carries the full mask. The three cases reach the same state by the frame's own flag, by
// its alpha and by its parent.
TEST_F(FrContent, FramesNotShownHoldNoModelsAndAreDrawnAgainWhenShown) {
    struct Case {
        const char *name;
        std::function<void(HFrame)> hide, show;
    };
    const Case cases[] = {
        {"hidden", [](HFrame f) { FrShow(f, 0); }, [](HFrame f) { FrShow(f, 1); }},
        {"alpha 0", [](HFrame f) { FrSetAlpha(f, 0.0f); }, [](HFrame f) { FrSetAlpha(f, 0.5f); }},
        {"parent hidden", [](HFrame f) { FrShow(FrGetParent(f), 0); }, [](HFrame f) { FrShow(FrGetParent(f), 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HFrame p = Child(0, 0, FrRectF{0, 0, 400, 400});
        const HFrame f = Child(p);
        Pass();
        EXPECT_EQ(ModelCount(f), 10u);
        c.hide(f);
        Pass();
        EXPECT_EQ(ModelCount(f), 0u);
        EXPECT_EQ(FrIsShown(f), 0u);
        draws.clear();
        c.show(f);
        Pass();
        EXPECT_EQ(ModelCount(f), 10u);
        EXPECT_EQ(FrIsShown(f), 1u);
        // A search and not a comparison of the whole list, because showing the parent may redraw
        // the parent too.
        EXPECT_NE(std::find(draws.begin(), draws.end(), std::pair<HFrame, uint32_t>{f, 0xFFFFFFFFu}), draws.end());
        FrDestroy(p);
    }
    const HFrame f = Child(0);
    FrSetAlpha(f, 0.0f);
    EXPECT_TRUE(FrLookup(f)->state & kFrStateTransparent);
    FrSetAlpha(f, 0.5f);
    EXPECT_FALSE(FrLookup(f)->state & kFrStateTransparent);

    // An empty visible rectangle draws nothing either.
    const HFrame empty = Child(0, 0, FrRectF{5, 5, 5, 50});
    Pass();
    EXPECT_EQ(ModelCount(empty), 0u);
}

TEST_F(FrContent, AlphaMultipliesDownToTheFirstPopupOrOverlay) {
    const HFrame p = Child(0, 0, FrRectF{0, 0, 400, 400});
    const HFrame c = Child(p);
    const HFrame popup = Child(c, kFrStylePopup);
    // The overlay sits between c and the checked frame. Its child takes the overlay's alpha of 1,
    // and the walk up the parents ends there, so the 0.25 of c does not reach it.
    const HFrame overlayChild = Child(Child(c, kFrStyleOverlay));
    FrSetAlpha(p, 0.5f);
    FrSetAlpha(c, 0.5f);
    Pass();
    EXPECT_EQ(AlphaByte(c, 4), 64u) << "0.25 x 255 to the nearest integer";
    EXPECT_EQ(AlphaByte(popup, 4), 255u);
    EXPECT_EQ(AlphaByte(overlayChild, 4), 255u);
    EXPECT_EQ(FrGetAlpha(c), 0.5f) << "the own alpha, not the inherited one";
    // Changing an ancestor touches the existing models; nothing is redrawn.
    draws.clear();
    FrSetAlpha(p, 1.0f);
    // Checked before the next pass: the new alpha reaches the descendants' models inside
    // FrSetAlpha. 1.0 x 0.5 x 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(AlphaByte(c, 4), 128u);
    Pass();
    EXPECT_TRUE(draws.empty());
    EXPECT_ASSERTS(FrSetAlpha(c, 1.5f));
    EXPECT_ASSERTS(FrSetAlpha(c, -0.1f));

    // Custom alpha: message 33 with the effective alpha; models untouched.
    std::vector<float> custom;
    auto draw = script.on;
    script.on = [&](int n, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
        if (msg->id == kFrMsgAlpha && msg->frame == c)
            custom.push_back(*reinterpret_cast<const float *>(value));
        return draw(n, msg, value, out);
    };
    // From here c gets the product by message and its models keep the last colour written. Setting
    // p to 0.5 sends 0.25 once, while the model stays at 128. The switch itself sends nothing, or
    // the list would hold more than one value.
    FrSetCustomAlpha(c, 1);
    FrSetAlpha(p, 0.5f);
    EXPECT_EQ(custom, (std::vector<float>{0.25f}));
    EXPECT_EQ(AlphaByte(c, 4), 128u);
    FrSetCustomAlpha(c, 0);
    // With custom alpha off again the models follow once more: 0.2 x 0.5 x 255 is 25.5, rounded to
    // 26.
    FrSetAlpha(p, 0.2f);
    EXPECT_EQ(AlphaByte(c, 4), 26u);
}

TEST_F(FrContent, FadesRunFromWhereTheAlphaLiesAtTheFadesRate) {
    const HFrame f = Child(0);
    Pass();
    FrSetAlpha(f, 0.5f);
    // The fade goes from 0 to 1 in 2 s, so it gains 0.5 a second. The alpha is already 0.5, which
    // is where the fade would be after 1 s, so it starts from there and needs only the second
    // half: each step of 0.25 s adds 0.125.
    FrFadeAlpha(f, 0, 0.0f, 1.0f, 2.0f);
    EXPECT_EQ(FrGetAlpha(f), 0.5f) << "nothing is applied before the next pass";
    const float steps[] = {0.25f, 0.25f, 0.25f};
    const float alphas[] = {0.625f, 0.75f, 0.875f};
    for (int i = 0; i < 3; ++i) {
        Pass(steps[i]);
        EXPECT_EQ(FrGetAlpha(f), alphas[i]) << i;
    }
    Pass(0.25f);
    EXPECT_EQ(FrGetAlpha(f), 1.0f) << "reached after about 1 s";
    EXPECT_EQ(AlphaByte(f, 4), 255u);
    EXPECT_FALSE(ListLinkIsLinked(&FrLookup(f)->content.fadeLink)) << "the fade ended";

    // Flag 4 starts from the start alpha; setting the alpha meanwhile moves
    // the fade to where that alpha lies.
    FrFadeAlpha(f, kFrFadeFromStart, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(FrGetAlpha(f), 1.0f);
    // On a fade from 1 to 0 in 1 s, alpha 0.25 lies at 0.75 s. The pass of 0.25 s then reaches the
    // end, and alpha 0 makes the frame count as not shown.
    FrSetAlpha(f, 0.25f);
    Pass(0.25f);
    EXPECT_EQ(FrGetAlpha(f), 0.0f) << "0.75 s in plus 0.25";
    EXPECT_EQ(FrIsShown(f), 0u) << "faded to nothing";

    EXPECT_ASSERTS(FrFadeAlpha(f, 0, 0.0f, 1.0f, -1.0f));
    EXPECT_ASSERTS(FrFadeAlpha(f, 0, 1.5f, 1.0f, 1.0f));
}

// A length of 0 gives no rate to work with, so the fade goes straight to its end alpha at the next
// pass, however small the step. With kFrFadeDestroy the frame lives through that pass at its end
// alpha and goes in the following one.
TEST_F(FrContent, AZeroLengthFadeEndsAtTheNextPassAndDestroysOnePassLater) {
    const HFrame keep = Child(0), gone = Child(0);
    Pass();
    FrFadeAlpha(keep, 0, 1.0f, 0.5f, 0.0f);
    FrFadeAlpha(gone, kFrFadeDestroy, 1.0f, 0.5f, 0.0f);
    Pass(0.01f);
    EXPECT_EQ(FrGetAlpha(keep), 0.5f);
    EXPECT_EQ(FrGetAlpha(gone), 0.5f);
    EXPECT_FALSE(ListLinkIsLinked(&FrLookup(keep)->content.fadeLink));
    EXPECT_TRUE(FrIsValid(gone)) << "destroyed one pass later";
    Pass(0.01f);
    EXPECT_FALSE(FrIsValid(gone));
    EXPECT_TRUE(FrIsValid(keep));
}

TEST_F(FrContent, AFadeHandlerMayDestroyTheNextFadingFrame) {
    const HFrame a = Child(0), b = Child(0);
    // Custom alpha makes the fade step send message 33 to a, which lets the handler below run in
    // the middle of the walk over the fading frames.
    FrSetCustomAlpha(a, 1);
    auto draw = script.on;
    script.on = [&](int n, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
        // Destroying b takes it off the list while the tick is at a, so the tick must not rely on
        // a next frame it fetched before sending the message. The validity test keeps a second
        // message from destroying b twice.
        if (msg->id == kFrMsgAlpha && msg->frame == a && FrIsValid(b))
            FrDestroy(b);
        return draw(n, msg, value, out);
    };
    FrFadeAlpha(a, 0, 1.0f, 0.0f, 1.0f);
    FrFadeAlpha(b, 0, 1.0f, 0.0f, 1.0f);
    Pass(0.5f);
    EXPECT_FALSE(FrIsValid(b));
    EXPECT_EQ(FrGetAlpha(a), 0.5f);
}

TEST_F(FrContent, TheCaretLayerShowsOnlyWithTheFocusAndBlinks) {
    const HFrame f = Child(0);
    layers[f] = 1u << 7 | 1u << 4;
    Pass();
    EXPECT_EQ(Enabled(f, 7), 0u) << "unfocused";
    EXPECT_EQ(Enabled(f, 4), 1u);
    // The second argument holds the state bits to set and the third those to clear. The caret
    // models are switched on within this call, without waiting for a pass.
    FrStateChange(FrLookup(f), kFrStateFocus, 0, 0);
    EXPECT_EQ(Enabled(f, 7), 1u) << "at once";
    // The phase flips once the accumulated time exceeds 0.5 s.
    const struct {
        float dt;
        uint32_t enabled;
    } steps[] = {{0.25f, 1}, {0.25f, 1}, {0.25f, 0}, {0.25f, 0}, {0.25f, 0}, {0.3f, 1}};
    for (const auto &s : steps) {
        Pass(s.dt);
        EXPECT_EQ(Enabled(f, 7), s.enabled);
    }
    // Rebuilt while the phase is on: the new caret shows.
    FrInvalidateLayers(f, 1u << 7);
    Pass();
    EXPECT_EQ(Enabled(f, 7), 1u);
    FrStateChange(FrLookup(f), 0, kFrStateFocus, 0);
    EXPECT_EQ(Enabled(f, 7), 0u);
    Pass(0.6f);
    EXPECT_EQ(Enabled(f, 7), 0u) << "no caret frame blinks";
}

TEST_F(FrContent, ModelsJoinOnlyTheLayersBeingDrawn) {
    const HFrame f = Child(0);
    Pass();
    const FrQuadRect r{0, 0, 1, 1};
    const FrTexCoord c0{0, 0}, c1{1, 1};
    HGrModel model = FrBuildQuad(&r, &c0, &c1, material);
    EXPECT_ASSERTS(FrAddModels(f, 1, &model, 4)) << "outside the draw message";
    std::vector<bool> refused;
    onDraw = [&](HFrame h, const FrDrawParams *) {
        bool threw = false;
        // The outcome is stored and checked after the pass, so the test also fails when the draw
        // message never comes. An assertion inside the handler alone would go unnoticed then.
        try {
            FrAddModels(h, 1, &model, 5);
        } catch (const EdAssertError &) {
            threw = true;
        }
        refused.push_back(threw);
    };
    // Switches off the fixture's own quads, so that the count of 1 in layer 4 further down can
    // only be the model added by the test.
    layers[f] = 0;
    FrInvalidateLayers(f, 1u << 4);
    Pass();
    EXPECT_EQ(refused, std::vector<bool>{true}) << "layer 5 is not being rebuilt";
    onDraw = [&](HFrame h, const FrDrawParams *) { FrAddModels(h, 1, &model, 4); };
    FrInvalidateLayers(f, 1u << 4);
    Pass();
    ASSERT_EQ(LayerOf(f, 4)->count, 1u);
    EXPECT_NE(LayerOf(f, 4)->models[0], model) << "a duplicate of the caller's handle";
    EXPECT_EQ(GrModelFromHandle(LayerOf(f, 4)->models[0]), GrModelFromHandle(model));
    onDraw = [&](HFrame h, const FrDrawParams *) {
        EXPECT_ASSERTS(FrAddModels(h, 0, &model, 4));
        EXPECT_ASSERTS(FrAddModels(h, 1, nullptr, 4));
        EXPECT_ASSERTS(FrAddModels(h, 1, &model, 10));
    };
    FrInvalidateLayers(f, 1u << 4);
    Pass();
    // The layers hold handles of their own to the model, so the caller still owns this one and has
    // to close it.
    HandleClose(HandleOf(model));
}

TEST_F(FrContent, ASelfInvalidatingFrameIsRebuiltAgainAtMostOnceAPass) {
    const HFrame once = Child(0), always = Child(0), quiet = Child(0);
    Pass();
    LogCapture log;
    bool first = true;
    onDraw = [&](HFrame h, const FrDrawParams *) {
        if (h == once && first) {
            first = false;
            FrInvalidateLayers(h, 0x30);
        }
        if (h == always)
            FrInvalidateLayers(h, 0x10);
    };
    draws.clear();
    FrInvalidate(once);
    FrInvalidate(always);
    FrInvalidate(quiet);
    Pass();
    // The first round draws all three; the requests made meanwhile, 0x30 by once and 0x10 by
    // always, are served in a second round. There always asks again, and this third request is put
    // off, as a frame is rebuilt at most twice in a pass. The log has a line for each of the three
    // requests, with the mask in decimal.
    EXPECT_EQ(DrawnFrames(), (std::vector<HFrame>{once, always, quiet, once, always}));
    EXPECT_EQ(draws[3].second, 0x30u);
    EXPECT_EQ(log.Take(),
              "Frame: Cyclical model invalidation detected (layers:48)\n"
              "Frame: Cyclical model invalidation detected (layers:16)\n"
              "Frame: Cyclical model invalidation detected (layers:16)\n");
    // The one that keeps asking waits for each next pass.
    draws.clear();
    // The request put off is drawn first, asks again, is served once more and asks again, which
    // makes two draws in every pass.
    Pass();
    EXPECT_EQ(DrawnFrames(), (std::vector<HFrame>{always, always}));
    EXPECT_EQ(ModelCount(always), 10u);

    // Two frames that invalidate each other end the pass the same way.
    const HFrame a = Child(0), b = Child(0);
    // The old handler is still in place here, so always leaves this pass with one more request
    // waiting. That is why it leads the list below, though the new handler no longer touches it.
    Pass();
    onDraw = [&](HFrame h, const FrDrawParams *) {
        if (h == a || h == b)
            FrInvalidateLayers(h == a ? b : a, 0x10);
    };
    draws.clear();
    log.Take();
    // Drawing a queues b and drawing b queues a, until both have had their two rebuilds. The last
    // request, for a, is left for the next pass.
    FrInvalidate(a);
    Pass();
    EXPECT_EQ(DrawnFrames(), (std::vector<HFrame>{always, a, b, a, b})) << "each at most twice";
    EXPECT_EQ(log.Take(), "") << "neither invalidated itself";
}

TEST_F(FrContent, AMovedFrameIsRegroupedWithoutARedraw) {
    const HFrame f = Child(0);
    Pass();
    CGrModel *inner = Model(f, 4), *outer = Model(f, 0);
    ASSERT_TRUE(inner && outer);
    const GrFrustum *innerView = inner->view, *outerView = outer->view;
    EXPECT_TRUE(innerView && outerView);
    draws.clear();
    Place(f, FrRectF{300, 200, 400, 250});
    // A mask of 0 is accepted for a move or a resize, unlike for kFrInvalidateLayers. The models
    // change their view inside this call, so the pass after it has nothing to draw, whereas a
    // resize queues a rebuild.
    FrContentInvalidate(&FrLookup(f)->content, kFrInvalidateMoved, 0);
    EXPECT_NE(inner->view, innerView) << "grouped under the new place";
    EXPECT_NE(outer->view, outerView);
    Pass();
    EXPECT_TRUE(draws.empty());
    FrContentInvalidate(&FrLookup(f)->content, kFrInvalidateResized, 0);
    Pass();
    EXPECT_EQ(draws.size(), 1u);
}

TEST_F(FrContent, TheRenderPassLaysOutThenDrawsAndMovesWithoutRedrawing) {
    // Through the whole render pass: the layout queue tells the content
    // part what changed.
    const HFrame f = Create(0, kA);
    const FrPoint pos{40, 30};
    const FrSize size{120, 80};
    FrSetRect(f, &pos, &size);
    Frame(16);
    ASSERT_EQ(draws, (std::vector<std::pair<HFrame, uint32_t>>{{f, 0xFFFFFFFFu}}));
    // Compared by address after the move: another view shows that the models were regrouped, while
    // the count of draws shows that they were not built anew.
    const GrFrustum *view = Model(f, 4) ? Model(f, 4)->view : nullptr;
    const FrPoint moved{60, 35};
    FrSetPos(f, &moved);
    Frame(16);
    EXPECT_EQ(draws.size(), 1u) << "moved, not redrawn";
    EXPECT_NE(Model(f, 4)->view, view) << "regrouped at the new place";
    const FrSize bigger{150, 80};
    FrSetSize(f, &bigger);
    Frame(16);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].second, 0xFFFFFFFFu) << "resized: every layer";
}

TEST_F(FrContent, TheBackdropFadesInToAlpha51) {
    const HFrame modal = Child(0, kFrStyleModal);
    const HFrame plain = Child(0);
    Pass();  // layer 0 drawn: the backdrop's model
    FrContentPart *c = &FrLookup(modal)->content;
    ASSERT_TRUE(c->backdrop && c->backdrop->model);
    EXPECT_EQ(FrLookup(plain)->content.backdrop, nullptr);
    CArray<HGrModel> models;
    // The backdrop's model is kept outside the layer's array and put in front of it here, so it
    // lies behind the layer's content. The second model is the fixture's quad for layer 0.
    EXPECT_EQ(FrContentGetLayerModels(c, 0, &models), 1u);
    ASSERT_EQ(models.count, 2u);
    EXPECT_EQ(models.data[0], c->backdrop->model) << "before the layer's own";
    const struct {
        float dt;
        // The values fit 51 x (1 - (1 - t)^2), with t the time divided by 0.25 s and held at 1.
        // After 0.125 s that is 51 x 0.75 = 38.25, after 0.1875 s 51 x 0.9375 = 47.8, and from
        // 0.25 s on it stays at 51.
        uint32_t alpha;
    } steps[] = {{0.0f, 0}, {0.125f, 38}, {0.0625f, 48}, {0.0625f, 51}, {0.5f, 51}};
    for (const auto &s : steps) {
        Pass(s.dt);
        EXPECT_EQ(GrModelFromHandle(c->backdrop->model)->parts[0].color >> 24, s.alpha) << c->backdrop->time;
    }
    FrSetAlpha(modal, 0.5f);
    EXPECT_EQ(GrModelFromHandle(c->backdrop->model)->parts[0].color >> 24, 51u) << "not the frame's alpha";
    models.count = 0;
    EXPECT_EQ(FrContentGetLayerModels(c, 10, &models), 0u);
    // c points into the frame's record and must not be used after this. The extra pass runs the
    // tick once with the modal frame and its backdrop gone.
    FrDestroy(modal);
    Pass();
}

}  // namespace
